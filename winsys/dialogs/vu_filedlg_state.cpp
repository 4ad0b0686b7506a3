// The file dialog's drives, directories and lists. Every path is built into
// a buffer of the dialog's fixed size and refused whole when it would not
// fit: a cut path names another place.
#include <stdio.h>
#include <string.h>

#include <initializer_list>

#include "ctl.h"
#include "vu_codepage.h"
#include "vu_core_internal.h"
#include "vu_dos.h"
#include "vu_filedlg_internal.h"

// Turns choices made in the dialog into changes of the current DOS drive and directory, and shows
// the result in its lists. The shared state hangs on window word 0 of the dialog and reads as null
// once it has been released, so callers must test for that. A directory change first notes where
// that drive stood, and the restore at the end works from those notes. The lists are filled from
// the directory and name kept in the state, so both must be up to date before a refill.
FileDlgState* VuFileDlgState(VuHandle dialog) {
    return (FileDlgState*)(uintptr_t)VuQueryWindowWord32(dialog, 0);
}

// A null source counts as an empty text. The length must stay below size to leave room for the
// closing zero: 3 characters need a size of 4.
int VuFileDlgCopy(char* dest, uint32_t size, const char* src) {
    size_t n = src ? strlen(src) : 0;
    if (n >= size) {
        if (size) dest[0] = 0;
        return 0;
    }
    memmove(dest, src ? src : "", n + 1);
    return 1;
}

int VuFileDlgHasWildcard(const char* name) {
    // "*" and "?" lie below every second byte of a double-byte character.
    return strchr(name, '*') || strchr(name, '?');
}

namespace {

// Counts from 0, so "c" and "C" both give 2, and anything but a letter gives -1. The DOS calls
// count drives from 1, hence the + 1 in the callers.
int driveIndex(char letter) {
    if (letter >= 'a' && letter <= 'z') letter = (char)(letter - 32);
    return (letter >= 'A' && letter <= 'Z') ? letter - 'A' : -1;
}

// "X:\" and the drive's current directory.
bool currentDirOf(int index, char* out, uint32_t size) {
    char cur[VU_FD_PATH] = {};
    // Holds back 4 bytes for "X:\" and the closing zero, so the longest directory still fits in
    // VU_FD_PATH once the prefix is added.
    uint32_t len = sizeof cur - 4;
    if (VuQueryCurrentDir((uint32_t)index + 1, cur, &len)) return false;
    cur[sizeof cur - 4] = 0;
    int n = snprintf(out, size, "%c:\\%s", 'A' + index, cur);
    return n > 0 && (uint32_t)n < size;
}

void noteDrive(FileDlgState* s, int index) {
    FileDlgDrive& d = s->drives[index];
    // Only the first successful note counts, or a second change on the same drive would overwrite
    // the directory to go back to.
    if (!d.savedDir[0] && !currentDirOf(index, d.savedDir, sizeof d.savedDir)) d.savedDir[0] = 0;
}

}  // namespace

// A usable drive is left as the current one, so a caller that only wants the check must switch
// back, as OK does.
int VuFileDlgDriveUsable(FileDlgState* s, char letter) {
    int i = driveIndex(letter);
    if (i < 0 || s->drives[i].kind == VU_DRIVE_ABSENT) return 0;
    return VuSetDefaultDisk((uint32_t)i + 1) == 0;
}

int VuFileDlgSelectDrive(FileDlgState* s, char letter) {
    int i = driveIndex(letter);
    if (i < 0 || VuSetDefaultDisk((uint32_t)i + 1)) return 0;
    // Read into a local buffer so that D keeps its old text when the query fails.
    char dir[VU_FD_PATH];
    if (!currentDirOf(i, dir, sizeof dir)) return 0;
    memcpy(s->dir, dir, sizeof dir);
    return 1;
}

int VuFileDlgChangeDir(FileDlgState* s, const char* target) {
    int i = driveIndex(target[0]);
    if (i < 0 || target[1] != ':') return 0;
    // Must come before the change, or the new directory would be noted as the one to restore.
    noteDrive(s, i);
    if (VuSetCurrentDir(target)) return 0;
    return VuFileDlgCopy(s->dir, sizeof s->dir, target);
}

int VuFileDlgApplyDir(const FileDlgState* s, const char* entry, char* out, uint32_t size) {
    if (!VuFileDlgCopy(out, size, s->dir)) return 0;
    if (!entry[0]) return 1;
    if (strcmp(entry, "..") == 0) {
        // Cuts at the last separator: "C:\A\B" becomes "C:\A". In "C:\A" the separator is at
        // offset 2, so the cut falls one byte later and leaves "C:\".
        char* sep = VuFindLastByte(out, '\\');
        if (!sep) return 1;
        // A root keeps its "\".
        sep[sep - out == 2 ? 1 : 0] = 0;
        return 1;
    }
    size_t n = strlen(out);
    // "C:\" takes "A" without another separator, while "C:\A" needs one before "B". The second
    // test is for a double-byte character whose second byte equals "\".
    bool root = n && out[n - 1] == '\\' && VuFindLastByte(out, '\\') == out + n - 1;
    int w = snprintf(out + n, size - n, "%s%s", root ? "" : "\\", entry);
    if (w < 0 || (uint32_t)w >= size - n) {
        out[0] = 0;
        return 0;
    }
    return 1;
}

void VuFileDlgRestoreDrives(FileDlgState* s) {
    for (FileDlgDrive& d : s->drives)
        if (d.savedDir[0]) VuSetCurrentDir(d.savedDir);
    VuSetDefaultDisk(s->startDrive);
}

namespace {

int32_t item(FileDlgState* s, uint32_t id, uint32_t msg, uint32_t p1, uint32_t p2) {
    return VuSendMessage(VuWindowFromId(s->dialog, id), msg, p1, p2);
}

void insertSorted(FileDlgState* s, uint32_t id, const char* text) {
    item(s, id, VM_LISTINSERTITEM, (uint16_t)LIST_SORTASCENDING, (uint32_t)(uintptr_t)text);
}

// Inserts every entry of the pattern that the mask lets through, names
// starting with "." left out. The name field comes from the drive: it is
// taken up to its own size only.
void fillFrom(FileDlgState* s, uint32_t id, const char* pattern, uint32_t mask) {
    // The search calls want room for 286 bytes.
    union {
        FindRec rec;
        uint8_t room[VU_FINDREC_MIN_SIZE];
    } found;
    FindRec& rec = found.rec;
    uint32_t search = 0, count = 1;
    uint32_t err = VuFindFirst(pattern, &search, mask, &rec, sizeof found, &count, 1);
    while (!err) {
        char name[sizeof rec.name + 1];
        size_t n = strnlen(rec.name, sizeof rec.name);
        memcpy(name, rec.name, n);
        name[n] = 0;
        // Drops "." and ".." too, which is why the parent entry is added separately.
        if (name[0] && name[0] != '.') insertSorted(s, id, name);
        count = 1;
        err = VuFindNext(search, &rec, sizeof found, &count);
    }
    if (search) VuFindClose(search);
}

bool join(char* out, uint32_t size, const char* dir, const char* name) {
    size_t n = strlen(dir);
    // Always counts a separator, even when dir already ends in one, so the check may refuse a path
    // that would just fit.
    if (n + 1 + strlen(name) + 1 > size) return false;
    VuJoinPath(out, dir, name);
    return true;
}

}  // namespace

void VuFileDlgFillDrives(FileDlgState* s) {
    item(s, VU_FDID_DRIVES, VM_LISTDELETEALL, 0, 0);
    for (int i = 0; i < 26; i++) {
        // Relies on the order of the drive kinds: those above VU_DRIVE_REMOTE get no entry.
        if (s->drives[i].kind > VU_DRIVE_REMOTE) continue;
        char text[3] = {(char)('A' + i), ':', 0};
        item(s, VU_FDID_DRIVES, VM_LISTINSERTITEM, (uint16_t)LIST_END, (uint32_t)(uintptr_t)text);
    }
}

// Both patterns are built in scratch, one after the other, so it must hold nothing a caller still
// needs. An empty D leaves both lists empty.
void VuFileDlgFillLists(FileDlgState* s) {
    VuShowPointer(VU_HWND_DESKTOP, 0);
    item(s, VU_FDID_DIRS, VM_LISTDELETEALL, 0, 0);
    item(s, VU_FDID_FILES, VM_LISTDELETEALL, 0, 0);
    char* pattern = s->scratch;
    if (s->dir[0] && join(pattern, sizeof s->scratch, s->dir, "*.*")) {
        fillFrom(s, VU_FDID_DIRS, pattern, 0x1010);
        // The root's pattern, "C:\*.*", is exactly 6 characters long, so only deeper directories
        // get a parent entry, placed first.
        if (strlen(pattern) > 6)
            item(s, VU_FDID_DIRS, VM_LISTINSERTITEM, 0, (uint32_t)(uintptr_t) "..");
    }
    // A plain file name is no filter: all files are listed and the name goes into the entry field
    // below.
    const char* files = VuFileDlgHasWildcard(s->name) ? s->name : "*.*";
    if (s->dir[0] && join(pattern, sizeof s->scratch, s->dir, files))
        fillFrom(s, VU_FDID_FILES, pattern, 0x25);
    if (s->name[0] && !VuFileDlgHasWildcard(s->name))
        VuSetDialogItemText(s->dialog, VU_FDID_NAME, s->name);
    VuSetDialogItemText(s->dialog, VU_FDID_CURDIR, s->dir);
    VuShowPointer(VU_HWND_DESKTOP, 1);
}

void VuFileDlgListSelection(FileDlgState* s, uint32_t id, char* out, uint32_t size) {
    out[0] = 0;
    int32_t i = item(s, id, VM_LISTQUERYSELECTION, (uint16_t)LIST_FIRST, 0);
    if (i < 0) return;
    // The index goes in the low half and the buffer size in the high half: item 2 with a size of 4
    // gives 0x00040002.
    item(s, id, VM_LISTQUERYITEMTEXT, (uint32_t)(uint16_t)i | size << 16, (uint32_t)(uintptr_t)out);
}

int32_t VuFileDlgListProc(VuHandle list, uint32_t msg, uint32_t p1, uint32_t p2) {
    FileDlgState* s = VuFileDlgState(VuQueryWindow(list, VU_QW_OWNER));
    WindowRec* w = VuWindowOf(list);
    if (!w) return 0;
    // Without a state or a saved procedure, as while the dialog is ending, the window class's own
    // procedure takes over.
    VuWindowProc own = (s && s->listProc) ? s->listProc : w->cls->proc;
    uint32_t flags = p1 & 0xFFFF, vk = p2 >> 16;
    if (s && msg == VM_CHAR && (flags & VU_KC_VIRTUALKEY) && !(flags & VU_KC_KEYUP) &&
        (vk == VU_VK_NEWLINE || vk == VU_VK_ENTER)) {
        // Enter clicks the default push button, whose OK then finds the
        // list's own action done. A disabled button sends no OK.
        VuHandle ok = VuFindDefaultButton(s->dialog);
        // Set before the list sees the key, because its notification may already need the flag.
        // With a disabled button no OK would come to clear it, and the next real OK would be
        // swallowed.
        if (ok && VuIsWindowEnabled(ok)) s->enterInList = 1;
    }
    return own(list, msg, p1, p2);
}
