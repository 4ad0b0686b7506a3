// The view page of a message and the deletion of a message from it.
#include <stdio.h>
#include <string.h>

#include "mail_page_internal.h"
#include "vu_heap.h"
#include "vu_msgbox.h"

namespace {

// The link to a neighbour (template 201 or 202), or the empty cell that
// holds its place.
char* NeighbourLink(uint32_t text, int32_t slot) {
    // A negative slot means that there is no neighbour on that side. Both branches return a string
    // from MailFormat, so the caller can free either result the same way.
    if (slot >= 0) return MailFormat(MailMessage(text), g_MailBox.boxName, (int)slot);
    return MailFormat("%s", MailJapanese() ? "<td width=36></td>\n" : "<td width=28></td>\n");
}

}  // namespace

ResponseRec* MailViewHandler(Frame* frame, const char* url, const char* argument) {
    const int32_t slot = MailSlotOf(argument);
    if (slot < 0) return nullptr;
    // A message in the outbox is still waiting to be sent, so it opens in the compose page for
    // editing.
    if (g_MailBox.sendBox) return MailComposePage(frame, url, "", slot, MCM_EDIT);
    return MailViewPage(frame, url, slot, false);
}

ResponseRec* MailViewPage(Frame*, const char* url, int32_t slot, bool header) {
    const int32_t position = MailPositionOf(slot);
    if (position < 0) return nullptr;
    MailIndexEntry& e = g_MailBox.index[position];
    // A slot whose message is gone gives an empty page, while a slot without a record gives none.
    if (!(e.flags & MIF_PRESENT)) {
        char* empty = MailFormat("%s", "");
        return empty ? MailMakePage(empty, url) : nullptr;
    }
    int32_t previous, next;
    MailNeighbours(position, &previous, &next);
    // The file's marker becomes the read one as the message is shown.
    e.flags &= (uint8_t)~MIF_UNREAD;
    DOS_FILE* file = MailOpenMarkRead(slot, "rb");
    if (!file) return nullptr;
    char* body = MimeRenderMessage(file, slot, header, 0);
    dos_fclose(file);
    if (!body) return nullptr;
    char* previousLink = NeighbourLink(201, previous);
    char* nextLink = NeighbourLink(202, next);
    char* subject = MimeEscapeHtml(e.subject);
    char* text = nullptr;
    // If one of the three strings could not be made, text stays null and the code below still
    // frees the others.
    if (previousLink && nextLink && subject) {
        const char* box = g_MailBox.boxName;
        const int n = (int)slot;
        // The arguments must follow the order of the placeholders in template 297. The "header"
        // argument and texts 95 and 96 depend on the current view, so that the link leads to the
        // other one.
        text = MailFormat(MailMessage(297), subject, previousLink, nextLink, box, n, box, n, box, n,
                          header ? "" : "header", box, n, MailMessage(header ? 95 : 96), box, n,
                          box, (int)e.year, (int)e.month, (int)e.day, (int)e.hour, (int)e.minute,
                          box, n, e.correspondent, subject, body);
    }
    VuFree(previousLink);
    VuFree(nextLink);
    VuFree(subject);
    VuFree(body);
    return text ? MailMakePage(text, url) : nullptr;
}

ResponseRec* MailDeletePage(Frame* frame, const char*, const char* slotText) {
    const int32_t slot = MailSlotOf(slotText);
    const int32_t position = MailPositionOf(slot);
    if (position < 0 || !(g_MailBox.index[position].flags & MIF_PRESENT)) return nullptr;
    // Any answer but OK leaves before anything is changed.
    if (MailAsk(66, 67) != VU_MBID_OK) return nullptr;
    int32_t previous, next;
    // The neighbours are taken while the record still has its place in the order. They are slot
    // numbers, so they stay valid when the sort below moves records.
    MailNeighbours(position, &previous, &next);
    MailDeleteSlot(slot);
    // A deleted record has no date, so that it sorts after every message.
    MailIndexEntry& e = g_MailBox.index[position];
    e.year = 0;
    e.month = e.day = e.hour = e.minute = 0;
    e.flags &= (uint8_t)~MIF_PRESENT;
    MailSortByDate();
    // The previous message is preferred, then the next, and with neither left the list is shown.
    const int32_t shown = previous >= 0 ? previous : next;
    if (shown < 0) return MailListPage(frame, "", "");
    char url[48], argument[12];
    // Slot 7 becomes "0007", the form used in the page addresses.
    snprintf(argument, sizeof argument, "%04d", (int)shown);
    snprintf(url, sizeof url, "mail://view/%s/%s", g_MailBox.boxName, argument);
    return MailViewHandler(frame, url, argument);
}
