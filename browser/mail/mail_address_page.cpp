// The address book's two mail: actions, neither of which makes a page:
// "mail://address/" box "/" field fills a field of the compose form with
// addresses chosen in the address-book dialog, and "mail://addaddress/"
// box "/" slot offers a message's sender for the book. The page dispatch
// has made the box the current one; the argument is what follows it.
#include <stdio.h>
#include <string.h>

#include "br_main.h"
#include "br_msg.h"
#include "br_kanji.h"
#include "doc_element.h"
#include "doc_page.h"
#include "mail.h"
#include "mail_page_internal.h"
#include "vu.h"
#include "vu_codepage.h"
#include "vu_heap.h"
#include "vu_msgbox.h"

namespace {

enum : int32_t { kHead = 4999, kFromLimit = 400 };

// The dialogs' owner: the main window, or the page window without one.
VuHandle Owner(void) { return g_BrMain.frame ? g_BrMain.frame : g_PageView.topPageWindow; }

void BookPath(char* path) { MailFolderPath(path, MAIL_PATH_SIZE, "address.dat"); }

// Text copied into a field of size bytes without splitting a double-byte
// character.
void CopyWhole(char* to, size_t size, const char* from) {
    const bool dbcs = VuQueryCodePage(nullptr) == 932;
    size_t n = 0;
    while (from[n]) {
        const size_t w = dbcs && VuIsLeadByte((uint8_t)from[n]) && from[n + 1] ? 2 : 1;
        if (n + w > size - 1) break;
        n += w;
    }
    memcpy(to, from, n);
    to[n] = 0;
}

}  // namespace

ResponseRec* MailAddressPage(Frame* frame, const char* url, const char* fieldName) {
    (void)url;
    ControlElement* control = MailFindControl(frame, fieldName ? fieldName : "", false);
    if (!control || !control->window) return nullptr;
    MailAddressBookDlg record = {};
    BookPath(record.path);
    char old[MAIL_ADDRESS_FIELD] = "";
    VuQueryWindowText(control->window, sizeof old, old);
    record.fieldLength = (int32_t)strlen(old);
    if (BrRunDialog(VU_HWND_DESKTOP, Owner(), MailAddressBookDlgProc, 205, &record) != 1)
        return nullptr;
    char text[MAIL_ADDRESS_FIELD * 2 + 2];
    snprintf(text, sizeof text, "%s%s%s", old, old[0] ? ", " : "", record.output);
    char field[MAIL_ADDRESS_FIELD];
    CopyWhole(field, sizeof field, text);
    VuSetWindowText(control->window, field);
    return nullptr;
}

ResponseRec* MailAddSender(Frame* frame, const char* url, const char* argument) {
    (void)url;
    (void)frame;
    const int32_t slot = MailSlotOf(argument);
    if (slot < 0) return nullptr;
    DOS_FILE* f = MailOpenMessage(slot, "rb");
    if (!f) return nullptr;
    char* head = (char*)VuAlloc(kHead + 1);
    if (!head) {
        dos_fclose(f);
        return nullptr;
    }
    const size_t n = dos_fread(head, 1, kHead, f);
    dos_fclose(f);
    head[n] = 0;
    // The sender is looked for in the header only: a quoted message in the
    // body is not the sender.
    char* end = strstr(head, "\r\n\r\n");
    if (end) end[2] = 0;
    const char* from = strstr(head, "\nFrom: ");
    char value[kFromLimit + 1], name[kFromLimit + 1], address[kFromLimit + 1];
    if (from) {
        MailCopyHeaderValue(value, from + 7, kFromLimit);
        MailSplitAddress(value, name, address);
    }
    VuFree(head);
    if (!from) return nullptr;
    MimeDecodeWords(name);
    MimeDecodeWords(address);
    if (!name[0])
        strcpy(name, address);
    else if (VuQueryCodePage(nullptr) == 932)
        KanjiJisToSjis(name);
    MailAddressEntryDlg record = {};
    record.title = BrGetMessageText(9);
    CopyWhole(record.name, sizeof record.name, name);
    CopyWhole(record.address, sizeof record.address, address);
    if (!MailEditAddressEntry(Owner(), &record)) return nullptr;
    char path[MAIL_PATH_SIZE];
    BookPath(path);
    bool failed;
    MailAddressEntry* first = MailReadAddressBook(path, &failed);
    if (failed) {
        // A book that cannot be read is not written over with one entry.
        VuMessageBox(VU_HWND_DESKTOP, Owner(), BrGetMessageText(18), BrGetMessageText(20), 1,
                     VU_MB_OK | VU_MB_ERROR);
        return nullptr;
    }
    MailAddressEntry* e = MailNewAddressEntry(record.name, record.address);
    if (!e) {
        MailFreeAddressBook(first);
        return nullptr;
    }
    MailAddressEntry* last = first;
    while (last && last->next) last = last->next;
    e->previous = last;
    if (last)
        last->next = e;
    else
        first = e;
    MailWriteAddressBook(Owner(), path, first);
    MailFreeAddressBook(first);
    return nullptr;
}
