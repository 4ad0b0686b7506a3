// The quicklist dialog (503): opens, adds and deletes entries. The list
// box shows the entries in file order; every change is saved at once, and
// a change that cannot be saved is taken back, so that the dialog always
// shows what the file holds.
#include <string.h>

#include <initializer_list>

#include "br_frame.h"
#include "br_main.h"
#include "br_msg.h"
#include "br_quick.h"
#include "br_settings.h"
#include "ctl.h"
#include "doc_nav.h"
#include "vu.h"
#include "vu_keyboard.h"
#include "vu_msgbox.h"

namespace {

// kList has to equal kListBox in br_quick_file.cpp, because QuickAppendCurrent adds its row to
// this dialog's list box by that number.
enum : uint32_t { kOpen = 1, kClose = 2, kList = 4, kAdd = 5, kDelete = 6 };

// Owned here. Row i of the list box is the i-th entry of this chain, so each change must be made
// to both.
QuickEntry* s_list;  // the entries the list box shows
// May be null; Open then closes the dialog without copying a URL.
char* s_buffer;      // the caller's 1024-byte URL buffer
bool s_asking;       // the deletion is being confirmed

VuHandle Item(VuHandle dialog, uint32_t id) { return VuWindowFromId(dialog, id); }

int32_t Count(VuHandle dialog) { return VuSendItemMessage(dialog, kList, VM_LISTQUERYCOUNT, 0, 0); }

// A negative answer means no row is selected; Open and Delete then do nothing.
int32_t Selected(VuHandle dialog) {
    return VuSendItemMessage(dialog, kList, VM_LISTQUERYSELECTION, (uint32_t)LIST_FIRST, 0);
}

void Select(VuHandle dialog, int32_t index) {
    VuSendItemMessage(dialog, kList, VM_LISTSELECTITEM, (uint32_t)index, 1);
}

// Both strings keep their file prefixes, "[title]" (7 characters) and "[url]" (5). For the title
// "[title]" alone, title[7] is the terminating zero, so the URL after its prefix is shown instead.
const char* Shown(const QuickEntry* e) { return e->title[7] ? e->title + 7 : e->url + 5; }

// Open, Delete and the list are there only while the list has entries.
void EnableForEntries(VuHandle dialog, bool on) {
    for (uint32_t id : {kOpen, kDelete, kList}) VuEnableWindow(Item(dialog, id), on);
}

void FocusAddOrClose(VuHandle dialog) {
    VuHandle add = Item(dialog, kAdd);
    VuSetFocus(VU_HWND_DESKTOP, VuIsWindowEnabled(add) ? add : Item(dialog, kClose));
}

// Refuses a page with neither URL nor title, which QuickAppendCurrent would not append either.
// Only the first byte of the URL is tested, hence the tiny buffer.
bool PageCanBeAdded(void) {
    if (BrIsGeneratedPage()) return false;
    char url[8];
    DocGetCurrentUrl(url, sizeof url);
    return url[0] || (g_TopFrame && BrHasText(g_TopFrame->title));
}

// Unlinks the index-th entry and answers it, or null.
QuickEntry* Unlink(int32_t index) {
    // Walking the links rather than the entries makes the head no special case. With A, B, C and
    // index 1, at ends on A's next, which is then set to C. The entry's own next still points into
    // the list.
    QuickEntry** at = &s_list;
    for (int32_t i = 0; *at && i < index; i++) at = &(*at)->next;
    QuickEntry* e = index >= 0 ? *at : nullptr;
    if (e) *at = e->next;
    return e;
}

// Undoes Unlink when given the same index; an index past the end appends.
void Relink(int32_t index, QuickEntry* e) {
    QuickEntry** at = &s_list;
    for (int32_t i = 0; *at && i < index; i++) at = &(*at)->next;
    e->next = *at;
    *at = e;
}

void Init(VuHandle dialog, char* buffer) {
    s_buffer = buffer;
    s_asking = false;
    // End leaves null here, so this frees something only if an earlier list was never ended.
    QuickFree(s_list);
    VuSetWindowText(dialog, BrGetMessageText(231));
    VuSetDialogItemText(dialog, kOpen, BrGetMessageText(232));
    VuSetDialogItemText(dialog, kAdd, BrGetMessageText(233));
    VuSetDialogItemText(dialog, kDelete, BrGetMessageText(234));
    VuSetDialogItemText(dialog, kClose, BrGetMessageText(235));
    s_list = QuickLoad();
    VuSendItemMessage(dialog, kList, VM_LISTDELETEALL, 0, 0);
    for (const QuickEntry* e = s_list; e; e = e->next)
        VuSendItemMessage(dialog, kList, VM_LISTINSERTITEM, (uint32_t)LIST_END,
                          (uint32_t)(uintptr_t)Shown(e));
    VuEnableWindow(Item(dialog, kAdd), PageCanBeAdded());
    if (s_list) Select(dialog, 0);
    EnableForEntries(dialog, s_list != nullptr);
    BrCenterWindow(dialog);
}

// The menu is rebuilt from the file, not from s_list, so it shows what was really saved.
void End(VuHandle dialog, uint32_t result) {
    QuickRebuildMenu();
    QuickFree(s_list);
    s_list = nullptr;
    VuDismissDialog(dialog, result);
}

// Fetches the entry from the file again by its row number, which works because rows and file pairs
// have the same order.
void Open(VuHandle dialog) {
    const int32_t index = Selected(dialog);
    if (index < 0) return;
    if (s_buffer) {
        // Emptied first, so an entry that can't be read leaves an empty string rather than old
        // text.
        s_buffer[0] = 0;
        if (QuickEntry* e = QuickGet(index)) {
            const char* url = e->url + 5;
            const size_t n = strnlen(url, BR_URL_BUFFER - 1);
            memcpy(s_buffer, url, n);
            s_buffer[n] = 0;
            QuickFree(e);
        }
    }
    End(dialog, 1);
}

// QuickAppendCurrent does not say whether it appended, so the row count before and after tells.
void Add(VuHandle dialog) {
    const int32_t before = Count(dialog);
    s_list = QuickAppendCurrent(dialog, s_list);
    const int32_t after = Count(dialog);
    if (after == before) return;
    if (QuickSave(dialog, s_list)) {
        Select(dialog, after - 1);
        EnableForEntries(dialog, true);
        return;
    }
    // The new entry is last in both places: with two rows before and three after, index 2 goes
    // from the list box and from the chain. QuickSave has already told the user why.
    VuSendItemMessage(dialog, kList, VM_LISTDELETEITEM, (uint32_t)(after - 1), 0);
    QuickFree(Unlink(after - 1));
}

void Delete(VuHandle dialog) {
    const int32_t index = Selected(dialog);
    if (index < 0) return;
    // The message box runs its own message loop, in which another Delete key or command can reach
    // QuickDlgProc; the flag keeps a second question from starting.
    s_asking = true;
    const uint32_t answer =
        VuMessageBox(VU_HWND_DESKTOP, dialog, BrGetMessageText(195), BrGetMessageText(196), 1, 273);
    s_asking = false;
    if (answer != 1) return;
    // Unlinked before saving because QuickSave writes the whole chain, but not freed until the
    // save succeeds, so that it can be put back.
    QuickEntry* e = Unlink(index);
    if (!e) return;
    VuSendItemMessage(dialog, kList, VM_LISTDELETEITEM, (uint32_t)index, 0);
    if (!QuickSave(dialog, s_list)) {
        // The file keeps the entry: so does the dialog.
        Relink(index, e);
        VuSendItemMessage(dialog, kList, VM_LISTINSERTITEM, (uint32_t)index,
                          (uint32_t)(uintptr_t)Shown(e));
        Select(dialog, index);
        return;
    }
    // QuickFree follows next, so without this it would free the entries still in s_list.
    e->next = nullptr;
    QuickFree(e);
    const int32_t left = Count(dialog);
    if (left > 0) {
        // Deleting row 1 of 3 leaves 2 and selects row 1, the entry that moved up; deleting row 2
        // of 3 selects row 1, the new last.
        Select(dialog, index < left ? index : left - 1);
        return;
    }
    EnableForEntries(dialog, false);
    // The controls just disabled may have held the focus.
    VuSetFocus(VU_HWND_DESKTOP, Item(dialog, kClose));
}

}  // namespace

int32_t QuickDlgProc(VuHandle dialog, uint32_t msg, uint32_t p1, uint32_t p2) {
    switch (msg) {
        case VM_INITDIALOG:
            Init(dialog, (char*)(uintptr_t)p2);
            // Answers 1 only when the focus was set here, which happens for an empty list.
            if (s_list) return 0;
            FocusAddOrClose(dialog);
            return 1;
        case VM_CONTROLNOTIFY:
            if ((p1 & 0xFFFF) == kList && p1 >> 16 == LISTN_ENTER) Open(dialog);
            return 0;
        case VM_CHAR:
            // Acts on the key going down, not on its release, and only while the Delete button is
            // enabled. Otherwise the key goes on to the default procedure.
            if ((p1 & VU_KC_VIRTUALKEY) && !(p1 & VU_KC_KEYUP) && p2 >> 16 == VU_VK_DELETE &&
                !s_asking && VuIsWindowEnabled(Item(dialog, kDelete))) {
                Delete(dialog);
                return 1;
            }
            break;
        case VM_COMMAND:
            switch (p1 & 0xFFFF) {
                case kOpen: Open(dialog); return 0;
                case kClose: End(dialog, 0); return 0;
                case kAdd: Add(dialog); return 0;
                case kDelete:
                    if (!s_asking) Delete(dialog);
                    return 0;
                default: return 0;
            }
        default: break;
    }
    return VuDefDlgProc(dialog, msg, p1, p2);
}
