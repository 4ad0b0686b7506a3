// The table of the mail client's calls: empty until the client fills it.
#include "doc_mail.h"

#include <strings.h>

DocMailCalls g_DocMail;

bool DocIsMailUrl(const char* url) { return url && !strncasecmp(url, "mail:", 5); }

bool DocIsMailPage(const char* url) {
    return DocIsMailUrl(url) || (url && !strncasecmp(url, "mailto:", 7));
}
