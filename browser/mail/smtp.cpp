// Sending a message to the SMTP server and the outbox's send-all run.
#include "mail.h"

bool SmtpSendMessage(Frame* frame, const char* to, const char* cc, const char* subject,
                     const char* attachment, const char* body, int32_t outboxSlot) {
    return false;
}
bool SmtpSendAll(Frame* frame) { return false; }
bool SmtpOpen(const char* server, const char* timeZone, const char* heloDomain) { return false; }
int32_t SmtpTransmit(const char* from, const char* to, const char* cc, const char* path) {
    return -1;
}
bool SmtpRecipients(const char* list) { return false; }
int32_t SmtpReadReply(char* buffer) { return -1; }
void SmtpClose(void) {}
void SmtpShowError(void) {}
