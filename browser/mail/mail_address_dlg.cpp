// The address book's two dialogs: the list of entries (205), from which
// addresses are chosen for a form field and where entries are added,
// changed and deleted, and the entry dialog (206) for one name and address.
// Every change is written at once; one that cannot be written is taken back
// by reading the book again, so that the dialog shows what the file holds.
#include <stdio.h>
#include <string.h>

#include <initializer_list>

#include "br_msg.h"
#include "ctl.h"
#include "mail.h"
#include "vu.h"
#include "vu_keyboard.h"
#include "vu_msgbox.h"

namespace {

// Items of dialog 206.
enum : uint32_t { kEntryOk = 1, kEntryCancel = 2, kNameLabel = 3, kAddrLabel = 4 };
enum : uint32_t { kNameField = 5, kAddrField = 6 };
// Items of dialog 205.
enum : uint32_t { kOk = 1, kCancel = 2, kList = 3, kAdd = 4, kDelete = 5, kChange = 6 };
// The field's text and the joined addresses may make 253 characters together, which leaves two for
// the ", " that MailAddressPage puts between them: 253 + 2 = 255.
enum : int32_t { kFieldRoom = 253, kTextRoom = 255 };

// Set by InitEntry and read by EntryOk, since a dialog procedure is given the record with
// VM_INITDIALOG and not with later messages.
MailAddressEntryDlg* s_entry;  // the entry dialog's record
MailAddressBookDlg* s_book;    // the address-book dialog's record
// Owned here: replaced by Fill and Reload, freed by End. An entry's position in this chain is its
// index in the list control, so both must be changed alike.
MailAddressEntry* s_first;     // the book the list shows
bool s_asking;                 // a deletion is being confirmed
// Set anew by each read. While it is true s_first is null though the file may hold entries, so
// Add, Change and Delete stop before they write.
bool s_unread;                 // the book is there but could not be read

uint32_t Ask(VuHandle owner, uint32_t text, uint32_t title, uint32_t style) {
    return VuMessageBox(VU_HWND_DESKTOP, owner, BrGetMessageText(text), BrGetMessageText(title), 1,
                        style);
}

// ---- the entry dialog ----

void InitEntry(VuHandle dialog, MailAddressEntryDlg* record) {
    s_entry = record;
    char title[600];
    const char* head = BrGetMessageText(215);
    // Either part may be null and then counts as empty; a title too long for the buffer is cut.
    snprintf(title, sizeof title, "%s%s", head ? head : "", record->title ? record->title : "");
    VuSetWindowText(dialog, title);
    VuSetDialogItemText(dialog, kNameLabel, BrGetMessageText(216));
    VuSetDialogItemText(dialog, kAddrLabel, BrGetMessageText(217));
    VuSetDialogItemText(dialog, kEntryOk, BrGetMessageText(208));
    VuSetDialogItemText(dialog, kEntryCancel, BrGetMessageText(209));
    for (uint32_t id : {kNameField, kAddrField})
        VuSendItemMessage(dialog, id, VM_ENTRYSETTEXTLIMIT, MAIL_ADDRESS_FIELD - 1, 0);
    VuSetDialogItemText(dialog, kNameField, record->name);
    VuSetDialogItemText(dialog, kAddrField, record->address);
    BrCenterWindow(dialog);
}

void EntryOk(VuHandle dialog) {
    char name[MAIL_ADDRESS_FIELD], address[MAIL_ADDRESS_FIELD];
    // Read into locals first, so that an OK refused for an empty field leaves the caller's record
    // as it was and the dialog open.
    VuQueryDialogItemText(dialog, kNameField, sizeof name, name);
    VuQueryDialogItemText(dialog, kAddrField, sizeof address, address);
    if (!name[0] || !address[0]) {
        Ask(dialog, 16, 17, VU_MB_OK | VU_MB_WARNING);
        return;
    }
    memcpy(s_entry->name, name, sizeof name);
    memcpy(s_entry->address, address, sizeof address);
    VuDismissDialog(dialog, 1);
}

// ---- the address-book dialog ----

VuHandle Item(VuHandle dialog, uint32_t id) { return VuWindowFromId(dialog, id); }

// Gives the next selected index after the given one, or a negative value when there is none.
// LIST_FIRST starts the walk.
int32_t NextSelected(VuHandle dialog, int32_t after) {
    return VuSendItemMessage(dialog, kList, VM_LISTQUERYSELECTION, (uint32_t)after, 0);
}

int32_t SelectedCount(VuHandle dialog) {
    int32_t n = 0;
    for (int32_t i = NextSelected(dialog, LIST_FIRST); i >= 0; i = NextSelected(dialog, i)) n++;
    return n;
}

// Walks the chain to the entry shown at that index. A negative index, as NextSelected gives for no
// selection, and one past the end both give null; callers use that as their stop.
MailAddressEntry* EntryAt(int32_t index) {
    MailAddressEntry* e = s_first;
    for (int32_t i = 0; e && i < index; i++) e = e->next;
    return index >= 0 ? e : nullptr;
}

// OK and Delete take any number of entries, Change exactly one. The default button follows too:
// Enter means OK once something is selected, and Add before that.
void UpdateButtons(VuHandle dialog) {
    const int32_t selected = SelectedCount(dialog);
    VuEnableWindow(Item(dialog, kOk), selected > 0);
    VuEnableWindow(Item(dialog, kDelete), selected > 0);
    VuEnableWindow(Item(dialog, kChange), selected == 1);
    VuSendMessage(Item(dialog, selected ? kOk : kAdd), VM_BUTTONSETDEFAULT, 1, 0);
}

// Empty book: the list off, the focus on Add; else the list on, and the
// focus on it when nothing is selected.
void PlaceFocus(VuHandle dialog) {
    const bool any = s_first != nullptr;
    VuEnableWindow(Item(dialog, kList), any);
    if (!any)
        VuSetFocus(VU_HWND_DESKTOP, Item(dialog, kAdd));
    else if (!SelectedCount(dialog))
        VuSetFocus(VU_HWND_DESKTOP, Item(dialog, kList));
}

// Reads the file into a new chain and rebuilds the list control from it in the same order. The old
// chain is freed first, so s_first must be null or a live chain on entry.
void Fill(VuHandle dialog) {
    MailFreeAddressBook(s_first);
    s_first = MailReadAddressBook(s_book->path, &s_unread);
    VuSendItemMessage(dialog, kList, VM_LISTDELETEALL, 0, 0);
    for (const MailAddressEntry* e = s_first; e; e = e->next)
        VuSendItemMessage(dialog, kList, VM_LISTINSERTITEM, (uint32_t)LIST_END,
                          (uint32_t)(uintptr_t)MailEntryName(e));
}

void InitBook(VuHandle dialog) {
    s_asking = false;
    VuSetWindowText(dialog, BrGetMessageText(218));
    VuSetDialogItemText(dialog, kOk, BrGetMessageText(208));
    VuSetDialogItemText(dialog, kChange, BrGetMessageText(219));
    VuSetDialogItemText(dialog, kAdd, BrGetMessageText(220));
    VuSetDialogItemText(dialog, kDelete, BrGetMessageText(221));
    VuSetDialogItemText(dialog, kCancel, BrGetMessageText(222));
    // The buttons and the focus depend on the entries and the selection, so Fill comes before
    // UpdateButtons and PlaceFocus.
    Fill(dialog);
    BrCenterWindow(dialog);
    UpdateButtons(dialog);
    PlaceFocus(dialog);
}

// The book read again from the file after a write failed.
void Reload(VuHandle dialog) {
    // The list control is not touched. Add and Change write before they alter it, so after a
    // failed write its rows are still those from before the change.
    MailFreeAddressBook(s_first);
    s_first = MailReadAddressBook(s_book->path, &s_unread);
}

void End(VuHandle dialog, uint32_t result) {
    MailFreeAddressBook(s_first);
    s_first = nullptr;
    VuDismissDialog(dialog, result);
}

// Joins the selected addresses in list order with ", " and hands them over in the record's output.
// If they do not fit, nothing is handed over and the dialog stays open for a smaller choice.
void Choose(VuHandle dialog) {
    char out[kTextRoom + 1] = "";
    int32_t length = 0;
    for (int32_t i = NextSelected(dialog, LIST_FIRST); i >= 0; i = NextSelected(dialog, i)) {
        const MailAddressEntry* e = EntryAt(i);
        if (!e) break;
        const char* address = MailEntryAddress(e);
        // The separator counts from the second address on: addresses of 5 characters bring length
        // to 5, 12, 19.
        const int32_t add = (length ? 2 : 0) + (int32_t)strlen(address);
        // The first test keeps room in the form field, the second keeps out within its buffer
        // whatever fieldLength is. With 240 characters in the field, addresses of 5 characters
        // give 245, then 252, and the third is refused at 259.
        if (length + add + s_book->fieldLength > kFieldRoom || length + add > kTextRoom) {
            Ask(dialog, 12, 13, VU_MB_OK | VU_MB_WARNING);
            return;
        }
        if (length) memcpy(out + length, ", ", 2);
        // The terminator is copied with each address, so out is a whole string after every round;
        // the next separator overwrites it.
        memcpy(out + length + (length ? 2 : 0), address, strlen(address) + 1);
        length += add;
    }
    memcpy(s_book->output, out, (size_t)length + 1);
    End(dialog, 1);
}

// After a read that failed the list is not the book: nothing is written.
bool Unread(VuHandle dialog) {
    if (s_unread) Ask(dialog, 18, 20, VU_MB_OK | VU_MB_ERROR);
    return s_unread;
}

void Add(VuHandle dialog) {
    MailAddressEntryDlg record = {};
    record.title = BrGetMessageText(10);
    if (!MailEditAddressEntry(dialog, &record)) return;
    // Adding to a book that could not be read would write the one entry
    // over the whole book.
    if (Unread(dialog)) return;
    // Nothing is linked yet, so running out of memory here leaves the book and the list as they
    // were.
    MailAddressEntry* e = MailNewAddressEntry(record.name, record.address);
    if (!e) return;
    // The entry goes to the end of the chain to match LIST_END below; elsewhere the list's indexes
    // would no longer lead EntryAt to the right entries.
    MailAddressEntry* last = s_first;
    while (last && last->next) last = last->next;
    e->previous = last;
    if (last)
        last->next = e;
    else
        s_first = e;
    // Written before the list control is touched. On failure Reload frees the chain with the new
    // entry in it, so e must not be used after that.
    if (!MailWriteAddressBook(dialog, s_book->path, s_first)) {
        Reload(dialog);
        return;
    }
    VuSendItemMessage(dialog, kList, VM_LISTINSERTITEM, (uint32_t)LIST_END,
                      (uint32_t)(uintptr_t)MailEntryName(e));
    // PlaceFocus turns the list off for an empty book; the first entry added has to turn it on
    // again.
    VuEnableWindow(Item(dialog, kList), true);
    UpdateButtons(dialog);
}

void Change(VuHandle dialog) {
    if (Unread(dialog)) return;
    // The Change button is enabled for a single selection, so the first selected entry is the one
    // meant.
    const int32_t index = NextSelected(dialog, LIST_FIRST);
    MailAddressEntry* old = EntryAt(index);
    if (!old) return;
    MailAddressEntryDlg record = {};
    record.title = BrGetMessageText(11);
    snprintf(record.name, sizeof record.name, "%s", MailEntryName(old));
    snprintf(record.address, sizeof record.address, "%s", MailEntryAddress(old));
    if (!MailEditAddressEntry(dialog, &record)) return;
    // The new entry is made before the old one is unlinked, so a failed allocation changes
    // nothing. The entry is replaced and not edited in place because its block is sized for its
    // two strings.
    MailAddressEntry* e = MailNewAddressEntry(record.name, record.address);
    if (!e) return;
    e->previous = old->previous;
    e->next = old->next;
    if (old->previous)
        old->previous->next = e;
    else
        s_first = e;
    if (old->next) old->next->previous = e;
    VuFree(old);
    if (!MailWriteAddressBook(dialog, s_book->path, s_first)) {
        Reload(dialog);
        return;
    }
    // The row is taken out and put back at the same index, which keeps the list in step with the
    // chain.
    VuSendItemMessage(dialog, kList, VM_LISTDELETEITEM, (uint32_t)index, 0);
    VuSendItemMessage(dialog, kList, VM_LISTINSERTITEM, (uint32_t)index,
                      (uint32_t)(uintptr_t)MailEntryName(e));
    UpdateButtons(dialog);
}

// Removes the selected entries from the control and the chain together, then writes the book once
// for all of them.
void Delete(VuHandle dialog) {
    if (!SelectedCount(dialog) || Unread(dialog)) return;
    // The flag keeps the Delete key and the Delete button from starting a second deletion while
    // the question is up.
    s_asking = true;
    const uint32_t answer = Ask(dialog, 14, 15, VU_MB_OKCANCEL | VU_MB_QUERY);
    s_asking = false;
    if (answer != VU_MBID_OK) return;
    // From the last selected to the first, so that the indexes stay right.
    for (;;) {
        // Each round finds the highest index still selected. With 0 and 2 selected it takes 2,
        // then 0; then last stays -1, EntryAt gives null and the loop ends.
        int32_t last = -1;
        for (int32_t i = NextSelected(dialog, LIST_FIRST); i >= 0; i = NextSelected(dialog, i))
            last = i;
        MailAddressEntry* e = EntryAt(last);
        if (!e) break;
        VuSendItemMessage(dialog, kList, VM_LISTDELETEITEM, (uint32_t)last, 0);
        if (e->previous)
            e->previous->next = e->next;
        else
            s_first = e->next;
        if (e->next) e->next->previous = e->previous;
        VuFree(e);
    }
    if (!MailWriteAddressBook(dialog, s_book->path, s_first)) {
        // Reload would not do here: the rows have already left the control, so the whole dialog is
        // filled again from the file.
        InitBook(dialog);
        return;
    }
    UpdateButtons(dialog);
    PlaceFocus(dialog);
}

}  // namespace

// p2 of VM_INITDIALOG carries the record given to BrRunDialog. The dialog ends with 1 from a valid
// OK and with 0 from Cancel.
int32_t MailAddressEntryDlgProc(VuHandle dialog, uint32_t msg, uint32_t p1, uint32_t p2) {
    switch (msg) {
        case VM_INITDIALOG: InitEntry(dialog, (MailAddressEntryDlg*)(uintptr_t)p2); return 0;
        case VM_COMMAND:
            switch (p1 & 0xFFFF) {
                case kEntryOk: EntryOk(dialog); return 0;
                case kEntryCancel: VuDismissDialog(dialog, 0); return 0;
                default: return 0;
            }
        default: break;
    }
    return VuDefDlgProc(dialog, msg, p1, p2);
}

// Runs the entry dialog on the caller's record, whose name and address are the initial text. True
// means OK was accepted and the record holds the new values; otherwise they are unchanged.
bool MailEditAddressEntry(VuHandle owner, MailAddressEntryDlg* record) {
    // The record of an entry dialog already running is kept and put back, so that its OK still
    // writes to its own record.
    MailAddressEntryDlg* outer = s_entry;
    const uint32_t r =
        BrRunDialog(VU_HWND_DESKTOP, owner, MailAddressEntryDlgProc, 206, (void*)record);
    s_entry = outer;
    return r == 1;
}

int32_t MailAddressBookDlgProc(VuHandle dialog, uint32_t msg, uint32_t p1, uint32_t p2) {
    switch (msg) {
        case VM_INITDIALOG:
            s_book = (MailAddressBookDlg*)(uintptr_t)p2;
            // The chain must be null before InitBook, because Fill frees whatever s_first points
            // to.
            s_first = nullptr;
            InitBook(dialog);
            return 1;
        case VM_CONTROLNOTIFY:
            // The low word of p1 is the item and the high word the notification.
            if ((p1 & 0xFFFF) == kList && (p1 >> 16 == LISTN_SELECT || p1 >> 16 == LISTN_SETFOCUS))
                UpdateButtons(dialog);
            return 0;
        case VM_CHAR:
            // Acts on the key going down, not on its release. The Delete button's state stands for
            // "something is selected", so the key and the button obey the same rule.
            if ((p1 & VU_KC_VIRTUALKEY) && !(p1 & VU_KC_KEYUP) && p2 >> 16 == VU_VK_DELETE &&
                !s_asking && VuIsWindowEnabled(Item(dialog, kDelete))) {
                Delete(dialog);
                return 1;
            }
            break;
        case VM_COMMAND:
            switch (p1 & 0xFFFF) {
                case kOk: Choose(dialog); return 0;
                case kCancel: End(dialog, 0); return 0;
                case kAdd: Add(dialog); return 0;
                case kChange: Change(dialog); return 0;
                case kDelete:
                    if (!s_asking) Delete(dialog);
                    return 0;
                default: return 0;
            }
        default: break;
    }
    return VuDefDlgProc(dialog, msg, p1, p2);
}
