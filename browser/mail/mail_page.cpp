// The mail: pages: the page table and its dispatch, the return pages of
// the form actions, and the small helpers every page file shares.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "br_load.h"
#include "br_main.h"
#include "br_msg.h"
#include "doc_element.h"
#include "doc_page.h"
#include "mail_page_internal.h"
#include "vu_codepage.h"
#include "vu_heap.h"
#include "vu_msgbox.h"

namespace {

// The row functions from here to ImageRow give the page functions the one signature that the
// tables call through. Those that need a slot number read it from the argument first.
ResponseRec* ListRow(Frame* frame, const char* url, const char* argument) {
    return MailListPage(frame, url, argument);
}
ResponseRec* ViewHeaderRow(Frame* frame, const char* url, const char* argument) {
    const int32_t slot = MailSlotOf(argument);
    return slot < 0 ? nullptr : MailViewPage(frame, url, slot, true);
}
ResponseRec* NewRow(Frame* frame, const char* url, const char* argument) {
    return MailComposePage(frame, url, argument, -1, MCM_NEW);
}
// Without four leading digits there is no message to start from, so no compose page is made. The
// address is left empty because the slot, not the URL, names the message.
ResponseRec* ComposeOf(Frame* frame, const char* url, const char* argument, int mode) {
    const int32_t slot = MailSlotOf(argument);
    return slot < 0 ? nullptr : MailComposePage(frame, url, "", slot, mode);
}
ResponseRec* ReplyRow(Frame* frame, const char* url, const char* argument) {
    return ComposeOf(frame, url, argument, MCM_REPLY);
}
ResponseRec* ForwardRow(Frame* frame, const char* url, const char* argument) {
    return ComposeOf(frame, url, argument, MCM_FORWARD);
}
ResponseRec* EditRow(Frame* frame, const char* url, const char* argument) {
    return ComposeOf(frame, url, argument, MCM_EDIT);
}
ResponseRec* DeleteRow(Frame* frame, const char* url, const char* argument) {
    return MailDeletePage(frame, url, argument);
}
ResponseRec* SendRow(Frame* frame, const char* url, const char*) {
    return MailDispatchFormAction(frame, url);
}
// The list is built after sending, so it shows the index as SmtpSendAll left it.
ResponseRec* SendAllRow(Frame* frame, const char* url, const char* argument) {
    SmtpSendAll(frame);
    return MailListPage(frame, url, argument);
}
ResponseRec* AddAttachmentRow(Frame* frame, const char*, const char*) {
    return MailAddAttachment(frame);
}
ResponseRec* ImageRow(Frame*, const char* url, const char*) { return MimeServeImage(url); }

bool StartsWith(const char* text, const char* prefix) {
    return strncmp(text, prefix, strlen(prefix)) == 0;
}

}  // namespace

const MailPageRow g_MailPageTable[] = {
    {"mail://list/", ListRow},
    {"mail://view/", MailViewHandler},
    {"mail://viewheader/", ViewHeaderRow},
    {"mail://get/", Pop3Retrieve},
    {"mail://new/", NewRow},
    {"mail://archive/", MailArchivePage},
    {"mail://delete/", DeleteRow},
    {"mail://reply/", ReplyRow},
    {"mail://forward/", ForwardRow},
    {"mail://addaddress/", MailAddSender},
    {"mail://address/", MailAddressPage},
    {"mail://edit/", EditRow},
    {"mail://send/", SendRow},
    {"mail://sendall/", SendAllRow},
    {"mail://addattachment/", AddAttachmentRow},
    {"mail://image/", ImageRow},
    {"mail://attachment/", MimeSaveAttachment},
    {"mail://export/", MailExportPage},
    {"", nullptr},
};

// Names are compared by four letters only, so each must have exactly four. The format takes the
// box name and then the text that followed the name in the page id.
const MailReturnRow g_MailReturnPageTable[] = {
    {"list", "mail://list/%s/%s", ListRow},
    {"view", "mail://view/%s/%s", MailViewHandler},
    {"edit", "mail://list/%s/%s", ListRow},
    {"", "", nullptr},
};

ResponseRec* MailHandleUrl(Frame* frame, const char* url) {
    const MailPageRow* row = g_MailPageTable;
    while (row->prefix[0] && !StartsWith(url, row->prefix)) row++;
    if (!row->prefix[0]) {
        g_LoadStatus = LS_SAVED;
        return nullptr;
    }
    const char* argument = url + strlen(row->prefix);
    // An image URL is passed on whole: its remainder is not read as a box name, and the current
    // box and its index stay as they are.
    if (row->handler != ImageRow) {
        // The box the page belongs to becomes the current one.
        char box[5] = {0};
        // At most four characters are copied, so the fifth byte stays zero and ends the name.
        // MailUseBox accepts only "mail" and "send", so past that check the argument has at least
        // four characters and can be advanced by four.
        strncpy(box, argument, 4);
        if (!MailUseBox(box, false, frame)) {
            g_LoadStatus = LS_SAVED;
            return nullptr;
        }
        argument += 4;
        // Steps over the separator, but stays on the terminator when the URL ends right after the
        // box name.
        if (*argument) argument++;
    }
    ResponseRec* page = row->handler(frame, url, argument);
    if (!page) g_LoadStatus = LS_SAVED;
    return page;
}

ResponseRec* MailReturnPage(Frame* frame, const char* pageId) {
    if (!pageId) return nullptr;
    for (const MailReturnRow* row = g_MailReturnPageTable; row->name[0]; row++) {
        if (strncmp(pageId, row->name, 4) != 0) continue;
        char rest[5] = {0};
        // The four letters of the name have matched, so this offset is at worst the terminator,
        // and the rest is then empty.
        strncpy(rest, pageId + 4, 4);
        char* url = MailFormat(row->format, g_MailBox.boxName, rest);
        if (!url) return nullptr;
        ResponseRec* page = row->handler(frame, url, rest);
        VuFree(url);
        return page;
    }
    return nullptr;
}

ResponseRec* MailMakePage(char* text, const char* url) {
    ResponseRec* page = BrMakePageBuffer(text, url);
    if (page) page->kind = CK_HTML;
    return page;
}

// Returns the first match in the order of the frame's element list. With prefix set, a control
// matches when its name merely begins with the given one.
ControlElement* MailFindControl(Frame* frame, const char* name, bool prefix) {
    if (!frame || !name) return nullptr;
    const size_t n = strlen(name);
    for (LayoutElement* e = frame->elements; e; e = e->next) {
        if ((e->kind & LEK_KIND_MASK) != LEK_CONTROL) continue;
        // The cast holds only because the kind was checked just above.
        ControlElement* c = static_cast<ControlElement*>(e);
        if (!c->name) continue;
        if (prefix ? strncmp(c->name, name, n) == 0 : strcmp(c->name, name) == 0) return c;
    }
    return nullptr;
}

// ---- Shared helpers ----------------------------------------------------------

void MailAppend(MailText* t, const char* piece) {
    // Failure sticks: after one failed append the later ones do nothing, so callers can check
    // once, at the end.
    if (t->failed || !piece) return;
    const size_t n = strlen(piece);
    // The length leaves out the terminator, hence the extra byte here and in the copy below.
    if (t->length + n + 1 > t->room) {
        // Doubles until the piece fits: with 1000 characters held and 1500 to add, 2501 bytes are
        // needed and room goes from 1024 through 2048 to 4096.
        size_t room = t->room ? t->room : 1024;
        while (t->length + n + 1 > room) room *= 2;
        char* grown = static_cast<char*>(VuAlloc((uint32_t)room));
        if (!grown) {
            MailDropText(t);
            t->failed = true;
            return;
        }
        if (t->text) memcpy(grown, t->text, t->length);
        VuFree(t->text);
        t->text = grown;
        t->room = room;
    }
    memcpy(t->text + t->length, piece, n + 1);
    t->length += n;
}

namespace {

// Formats twice, first to measure and then to write, so the text has no fixed limit. Measuring
// uses up an argument list, so it works on a copy. Returns null on a format error or when memory
// runs out.
char* FormatList(const char* format, va_list ap) {
    va_list copy;
    va_copy(copy, ap);
    const int n = vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n < 0) return nullptr;
    char* text = static_cast<char*>(VuAlloc((uint32_t)n + 1));
    if (text) vsnprintf(text, (size_t)n + 1, format, ap);
    return text;
}

}  // namespace

void MailAppendFormat(MailText* t, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    char* piece = FormatList(format, ap);
    va_end(ap);
    if (!piece) {
        // A missing piece would leave a hole in the page, so the whole text is given up.
        MailDropText(t);
        t->failed = true;
        return;
    }
    MailAppend(t, piece);
    VuFree(piece);
}

// Hands the buffer to the caller, who frees it with VuFree, and leaves the MailText empty. The
// failed mark is not cleared, so a failed text gives null each time.
char* MailTakeText(MailText* t) {
    if (t->failed) {
        MailDropText(t);
        return nullptr;
    }
    char* text = t->text;
    if (!text) {
        // Nothing appended: an empty text.
        text = static_cast<char*>(VuAlloc(1));
        if (text) *text = 0;
    }
    t->text = nullptr;
    t->length = t->room = 0;
    return text;
}

void MailDropText(MailText* t) {
    VuFree(t->text);
    t->text = nullptr;
    t->length = t->room = 0;
}

// The caller frees the result with VuFree and must expect null.
char* MailFormat(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    char* text = FormatList(format, ap);
    va_end(ap);
    return text;
}

// Never returns null, so the result can go straight into a format or serve as one.
const char* MailMessage(uint32_t n) {
    const char* text = BrGetMessageText(n);
    return text ? text : "";
}

namespace {

uint32_t ShowBox(const char* text, uint32_t title, uint32_t style) {
    // Owned by the main window; a box whose parent is its owner never shows.
    const VuHandle owner = g_BrMain.frame ? g_BrMain.frame : g_PageView.topPageWindow;
    return VuMessageBox(VU_HWND_DESKTOP, owner, text, MailMessage(title), 1, style);
}

}  // namespace

uint32_t MailBox(uint32_t text, uint32_t title, uint32_t style) {
    return ShowBox(MailMessage(text), title, style);
}

uint32_t MailAsk(uint32_t text, uint32_t title) {
    return MailBox(text, title, VU_MB_OKCANCEL | VU_MB_QUERY);
}

// For a question already put together, such as one naming an address; MailAsk takes a message
// number instead. The result is the button chosen, to be compared with VU_MBID_OK.
uint32_t MailAskText(const char* text, uint32_t title) {
    return ShowBox(text, title, VU_MB_OKCANCEL | VU_MB_QUERY);
}

void MailReport(uint32_t text, uint32_t title) { MailBox(text, title, VU_MB_OK | VU_MB_WARNING); }

// Reads exactly four digits and ignores what follows: "0012/x" gives 12, while "12" gives -1
// because its terminator is no digit. The result may still lie beyond the slots of the index.
int32_t MailSlotOf(const char* text) {
    if (!text) return -1;
    int32_t slot = 0;
    for (int i = 0; i < 4; i++) {
        if (text[i] < '0' || text[i] > '9') return -1;
        slot = slot * 10 + (text[i] - '0');
    }
    return slot;
}

// Slot and position differ once the index is sorted by date, so a slot must be looked up here
// before it is used as an array index. The position holds until the next sort.
int32_t MailPositionOf(int32_t slot) {
    if (!g_MailBox.index || slot < 0) return -1;
    const int32_t slots = MailIndexSlots();
    // The last record stands for no slot of the box.
    if (slot >= slots) return -1;
    for (int32_t i = 0; i <= slots; i++)
        if (g_MailBox.index[i].slot == slot) return i;
    return -1;
}

// Neighbours are those of the present sort order: after MailSortByDate the previous message is the
// newer one. That sort puts free records last, so no gap parts two messages. The position must
// come from the current order and not exceed the slot count.
void MailNeighbours(int32_t position, int32_t* previous, int32_t* next) {
    *previous = *next = -1;
    if (!g_MailBox.index || position < 0) return;
    const MailIndexEntry* index = g_MailBox.index;
    const int32_t slots = MailIndexSlots();
    if (position > 0 && (index[position - 1].flags & MIF_PRESENT))
        *previous = index[position - 1].slot;
    // The last record sits at index slots, so only positions below it have a following record to
    // read.
    if (position < slots && (index[position + 1].flags & MIF_PRESENT))
        *next = index[position + 1].slot;
}

// Code page 932 is the Japanese Shift-JIS one.
bool MailJapanese(void) { return VuQueryCodePage(nullptr) == 932; }
