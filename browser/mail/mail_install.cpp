// The mail client's place in the browser: the scheme rows and the
// document engine's calls.
#include <string.h>

#include "doc_mail.h"
#include "doc_scheme.h"
#include "mail.h"

void MailInstall(void) {
    for (UrlSchemeRow* row = g_UrlSchemeTable; row->prefix[0]; ++row) {
        if (!strcmp(row->prefix, "mail:")) row->handler = MailHandleUrl;
        if (!strcmp(row->prefix, "mailto:")) row->handler = MailHandleMailto;
    }
    g_DocMail.resetIndex = MailResetIndex;
}
