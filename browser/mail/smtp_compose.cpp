// The message as it is sent: the copy in the inbox with its header, the
// MIME parts and the attachments in Base64.
#include "mail.h"

int32_t SmtpWriteCopy(const char* from, const char* to, const char* cc, const char* subject,
                      const char* attachment, const char* body, char* path) {
    return -1;
}
void MailAttachmentType(const char* path, char* type, char* name, char* disposition) {}
void MailMakeBoundary(char* boundary, const char* body) {}
void MailParseServer(const char* server, char* host, uint16_t* port) {}
char* MailDotStuffing(const char* text, int mode) { return nullptr; }
