// The message files of the mail folder: their paths, reading them and
// marking a message read.
#include "mail.h"

void MailFolderPath(char* buffer, int32_t size, const char* name) {}
void MailMessagePath(char* buffer, int32_t slot) {}
DOS_FILE* MailOpenMessage(int32_t slot, const char* mode) { return nullptr; }
char* MailReadMessage(int32_t slot) { return nullptr; }
DOS_FILE* MailOpenMarkRead(int32_t slot, const char* mode) { return nullptr; }
char* MailReadHeaderBlock(DOS_FILE* file) { return nullptr; }
const char* MailSkipMarker(const char* text) { return nullptr; }
void MailFormatDate(char* buffer, int32_t size) {}
