// The address book file: "address.dat" in the mail folder, name and
// address lines in pairs, read into a doubly linked list in file order and
// written back whole through the safe rewrite.
#include <string.h>

#include "br_msg.h"
#include "mail.h"
#include "vu_codepage.h"
#include "vu_heap.h"
#include "vu_msgbox.h"

namespace {

const char kName[] = "[name]";
const char kAddr[] = "[addr]";
enum : int { kLine = 1024 };  // a line of at most 1023 characters

// Trailing CR, LF and tab removed.
void Strip(char* text) {
    size_t n = strlen(text);
    while (n && (text[n - 1] == '\r' || text[n - 1] == '\n' || text[n - 1] == '\t')) text[--n] = 0;
}

bool Begins(const char* text, const char* prefix) { return !strncmp(text, prefix, strlen(prefix)); }

void Tell(VuHandle owner, uint32_t text) {
    VuMessageBox(VU_HWND_DESKTOP, owner, BrGetMessageText(text), BrGetMessageText(20), 1,
                 VU_MB_OK | VU_MB_ERROR);
}

bool Put(BrSaveFile* file, const char* text) {
    return BrSaveWrite(file, text, (uint32_t)strlen(text));
}

// One line of the file: the prefix and as much of the value as keeps the
// line, with its CR LF, within what the reader takes as one line (a value
// from an edited file may be longer), never splitting a double-byte
// character.
bool PutLine(BrSaveFile* file, const char* prefix, const char* value) {
    const size_t room = kLine - 1 - 2 - strlen(prefix);
    const bool dbcs = VuQueryCodePage(nullptr) == 932;
    size_t n = 0;
    while (value[n]) {
        const size_t w = dbcs && VuIsLeadByte((uint8_t)value[n]) && value[n + 1] ? 2 : 1;
        if (n + w > room) break;
        n += w;
    }
    return Put(file, prefix) && BrSaveWrite(file, value, (uint32_t)n) && Put(file, "\r\n");
}

}  // namespace

const char* MailEntryAddress(const MailAddressEntry* e) { return e->text + strlen(e->text) + 1; }

MailAddressEntry* MailNewAddressEntry(const char* name, const char* address) {
    if (!name) name = "";
    if (!address) address = "";
    const size_t n = strlen(name), a = strlen(address);
    MailAddressEntry* e =
        (MailAddressEntry*)VuAlloc((uint32_t)(offsetof(MailAddressEntry, text) + n + a + 2));
    if (!e) return nullptr;
    e->previous = e->next = nullptr;
    memcpy(e->text, name, n + 1);
    memcpy(e->text + n + 1, address, a + 1);
    return e;
}

void MailFreeAddressBook(MailAddressEntry* first) {
    while (first) {
        MailAddressEntry* next = first->next;
        VuFree(first);
        first = next;
    }
}

MailAddressEntry* MailReadAddressBook(const char* path, bool* failed) {
    bool dummy;
    if (!failed) failed = &dummy;
    *failed = false;
    if (!path || !*path) return nullptr;
    MailRecoverFile(path);
    DOS_FILE* f = dos_fopen(path, "rb");
    if (!f) {
        // No book yet is an empty one; a book that is there but cannot be
        // opened is not.
        *failed = dos_errno != DOS_ENOENT;
        return nullptr;
    }
    char* name = (char*)VuAlloc(kLine);
    char* addr = (char*)VuAlloc(kLine);
    MailAddressEntry *first = nullptr, *last = nullptr;
    bool ok = name && addr;
    while (ok && dos_fgets(name, kLine, f)) {
        if (!dos_fgets(addr, kLine, f)) break;
        // A pair out of step is passed over whole.
        if (!Begins(name, kName) || !Begins(addr, kAddr)) continue;
        Strip(name);
        Strip(addr);
        MailAddressEntry* e = MailNewAddressEntry(name + strlen(kName), addr + strlen(kAddr));
        if (!e) {
            ok = false;
            break;
        }
        e->previous = last;
        if (last)
            last->next = e;
        else
            first = e;
        last = e;
    }
    // A read that failed on the way is no end of the book.
    if (dos_ferror(f)) ok = false;
    dos_fclose(f);
    VuFree(name);
    VuFree(addr);
    if (!ok) {
        // Short of memory or of the disk: no half book.
        MailFreeAddressBook(first);
        *failed = true;
        return nullptr;
    }
    return first;
}

bool MailWriteAddressBook(VuHandle owner, const char* path, MailAddressEntry* first) {
    BrSaveFile* file = MailOpenTempFile(path, "wb");
    if (!file) {
        Tell(owner, 19);
        return false;
    }
    bool ok = true;
    for (const MailAddressEntry* e = first; e && ok; e = e->next)
        ok = PutLine(file, kName, MailEntryName(e)) && PutLine(file, kAddr, MailEntryAddress(e));
    if (!ok) {
        MailDropTempFile(file);
        Tell(owner, 18);
        return false;
    }
    if (MailCommitTempFile(file, path)) {
        Tell(owner, 18);
        return false;
    }
    return true;
}
