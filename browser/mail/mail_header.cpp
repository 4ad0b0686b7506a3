// A stored header parsed into its index record, and the header-value
// helpers the rest of the mail client shares.
#include "mail.h"

void MailParseHeader(int32_t position, const char* text, bool idOnly) {}
void MailCopyHeaderValue(char* destination, const char* source, int32_t limit) {}
void MailSplitAddress(const char* text, char* name, char* address) {}
void MailCopySubject(char* destination, const char* subject, int32_t limit) {}
