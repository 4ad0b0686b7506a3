// The list page of a box: its commands and one row per message, newest
// first.
#include <stdio.h>
#include <string.h>

#include "mail_page_internal.h"
#include "vu_heap.h"

// Needs an index already made, and returns null without one. It sorts the index itself, so record
// positions change here, and a position found before this call no longer fits. Slot numbers travel
// with their records, so the links stay right.
ResponseRec* MailListPage(Frame*, const char*, const char*) {
    if (!g_MailBox.index) return nullptr;
    MailSortByDate();
    const char* box = g_MailBox.boxName;
    // "!" after a "<" turns the links for whole-box commands into inert
    // markup while the box is empty.
    const char* flag = g_MailBox.messageCount > 0 ? "" : "!";
    MailText page;
    // The message text is itself the format, so texts 295 and 296 must both take these strings in
    // this order.
    MailAppendFormat(&page, MailMessage(g_MailBox.sendBox ? 295 : 296), box, flag, box, flag, flag,
                     box);
    // The array holds one record more than there are slots, and the sort moves that one too. The
    // walk therefore runs up to and including this count and leaves it to the flag to pass over
    // free records.
    const int32_t slots = MailIndexSlots();
    for (int32_t i = 0; i <= slots && !page.failed; i++) {
        const MailIndexEntry& e = g_MailBox.index[i];
        if (!(e.flags & MIF_PRESENT)) continue;
        char* label = nullptr;
        // Sent wins over unread when a record has both flags.
        if (e.flags & MIF_SENT)
            label = MailFormat("<br><font color=\"#00c000\">%s</font>", MailMessage(108));
        else if (e.flags & MIF_UNREAD)
            label = MailFormat("<br><font color=blue>%s</font>", MailMessage(109));
        else
            label = MailFormat("%s", "");
        char* subject = MimeEscapeHtml(e.subject);
        const bool read = !(e.flags & MIF_UNREAD);
        if (label && subject)
            MailAppendFormat(&page,
                             "<tr><td valign=top>%02d/%02d%s</td>\n<td valign=top>%02d:%02d</td>\n"
                             "<td valign=top></td>\n<td valign=top>%s<br>\n"
                             "<a href=\"mail://view/%s/%04d\">%s%s%s</a></td></tr>",
                             e.month, e.day, label, e.hour, e.minute, e.correspondent, box, e.slot,
                             read ? "<font color=\"#0000a0\">" : "", subject,
                             read ? "</font>" : "");
        else
            page.failed = true;
        VuFree(label);
        VuFree(subject);
    }
    MailAppend(&page, "</table></body></html>");
    // Gives null if any row failed, so a partly built list is never shown.
    char* text = MailTakeText(&page);
    if (!text) return nullptr;
    char url[32];
    snprintf(url, sizeof url, "mail://list/%s/", box);
    return MailMakePage(text, url);
}
