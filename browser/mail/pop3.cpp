// Fetching new mail from the POP3 server into free slots of the inbox.
#include "mail.h"

ResponseRec* Pop3Retrieve(Frame* frame, const char* url, const char* argument) { return nullptr; }
int32_t Pop3ReadReply(char* buffer, int32_t size) { return -1; }
int Pop3CheckReply(const char* buffer, const char* errorText) { return 0; }
int Pop3Command(const char* command, char* buffer, const char* errorText) { return 0; }
bool Pop3StoreMessage(const char* firstReply, int32_t length, MailIndexEntry* entry, bool idOnly) {
    return false;
}
