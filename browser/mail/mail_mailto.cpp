// mailto: URLs: a link opens the compose page for its address; a form
// whose action is a mailto: URL sends its query as the body of a message,
// once the user agreed.
#include <stdio.h>
#include <string.h>

#include "br_load.h"
#include "br_settings.h"
#include "mail_page_internal.h"
#include "vu_heap.h"
#include "vu_msgbox.h"

namespace {

// The question before a page's form goes out as mail, and its title.
enum : uint32_t { kAskPostText = 85, kAskPostTitle = 83 };

// The copy of slot parsed into the inbox's index, when that is the box shown.
void IndexCopy(int32_t slot) {
    if (!g_MailBox.index || g_MailBox.sendBox) return;
    MailSortBySlot();
    const int32_t position = MailPositionOf(slot);
    DOS_FILE* file = position >= 0 ? MailOpenMessage(slot, "rb") : nullptr;
    if (!file) return;
    char* header = MailReadHeaderBlock(file);
    dos_fclose(file);
    if (!header) return;
    const bool was = g_MailBox.index[position].flags & MIF_PRESENT;
    MailParseHeader(position, header, false);
    if (!was) g_MailBox.messageCount++;
    VuFree(header);
}

void PostForm(const char* to, const char* body) {
    g_LoadStatus = LS_MAIL_SENDING;
    const char* from = g_Settings.mailaddress ? g_Settings.mailaddress : "";
    bool sent = false, refused = true;
    if (SmtpOpen(g_Settings.smtpserver ? g_Settings.smtpserver : "",
                 g_Settings.timezone ? g_Settings.timezone : "",
                 g_Settings.domainname ? g_Settings.domainname : "")) {
        char path[MAIL_PATH_SIZE] = "";
        const int32_t slot = SmtpWriteCopy(from, to, "", "Posted from Nimbro", "", body, path);
        // A copy that could not be written has been reported already.
        refused = slot >= 0;
        if (slot >= 0) {
            sent = SmtpTransmit(from, to, "", path) == 0;
            if (sent)
                IndexCopy(slot);
            else
                dos_remove(path);
        }
    }
    SmtpClose();
    if (!sent && refused) SmtpShowError();
}

}  // namespace

ResponseRec* MailHandleMailto(Frame* frame, const char* url) {
    const char* address = url + strlen("mailto:");
    const char* query = strchr(address, '?');
    if (!query) {
        if (!g_MailBox.index && !MailUseBox("mail", false, frame)) {
            g_LoadStatus = LS_SAVED;
            return nullptr;
        }
        ResponseRec* page = MailComposePage(frame, url, address, -1, MCM_NEW);
        if (!page) g_LoadStatus = LS_SAVED;
        return page;
    }
    // A page's form would send mail in the user's name: it goes only when
    // the user says so, knowing to whom.
    char* to = MailFormat("%.*s", (int)(query - address), address);
    char* question = to ? MailFormat(MailMessage(kAskPostText), to) : nullptr;
    if (question && MailAskText(question, kAskPostTitle) == VU_MBID_OK) PostForm(to, query + 1);
    VuFree(question);
    VuFree(to);
    g_LoadStatus = LS_SAVED;
    return nullptr;
}
