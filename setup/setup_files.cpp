// Text buffers and whole-file calls of the start-up file, protocol.ini and
// copy steps: every file they save is replaced whole, so that a writer
// stopped at any moment leaves the old or the new content.
#include "setup_files.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "pc/pc.h"
#include "vu_dos.h"
#include "vu_heap.h"

const char kSetupFileLetters[] = "TB";
const char kSetupBackupLetters[] = "UV";
const char kSetupCopyLetters[] = "CD";

void SetupTextInit(SetupText* t) {
    t->data = nullptr;
    t->size = t->room = 0;
    t->ok = 1;
}

void SetupTextFree(SetupText* t) {
    if (t->data) VuFree(t->data);
    SetupTextInit(t);
}

void SetupTextAdd(SetupText* t, const void* bytes, uint32_t n) {
    if (!t->ok || !n) return;
    if (t->size + n + 1 > t->room) {
        uint32_t room = t->room ? t->room : 256;
        while (room < t->size + n + 1) room *= 2;
        char* data = (char*)VuAlloc(room);
        if (!data) {
            t->ok = 0;
            return;
        }
        if (t->size) memcpy(data, t->data, t->size);
        if (t->data) VuFree(t->data);
        t->data = data;
        t->room = room;
    }
    memcpy(t->data + t->size, bytes, n);
    t->size += n;
    t->data[t->size] = 0;
}

void SetupTextPuts(SetupText* t, const char* s) { SetupTextAdd(t, s, (uint32_t)strlen(s)); }

void SetupTextPrintf(SetupText* t, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    va_list again;
    va_copy(again, ap);
    char small[512];
    const int n = vsnprintf(small, sizeof small, fmt, ap);
    va_end(ap);
    if (n < 0) {
        t->ok = 0;
    } else if ((size_t)n < sizeof small) {
        SetupTextAdd(t, small, (uint32_t)n);
    } else {
        char* big = (char*)VuAlloc((uint32_t)n + 1);
        if (!big) {
            t->ok = 0;
        } else {
            vsnprintf(big, (size_t)n + 1, fmt, again);
            SetupTextAdd(t, big, (uint32_t)n);
            VuFree(big);
        }
    }
    va_end(again);
}

int SetupFormat(char* out, size_t room, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    const int n = vsnprintf(out, room, fmt, ap);
    va_end(ap);
    return n >= 0 && (size_t)n < room;
}

uint32_t SetupReadBytes(const char* path, SetupText* out) {
    SetupTextInit(out);
    uint32_t f = 0, action = 0;
    uint32_t err = VuOpenFile(path, &f, &action, 0, 0, VU_OPEN_EXISTING, VU_MODE_READ, 0);
    if (err) return err;
    char block[2048];
    for (;;) {
        uint32_t got = 0;
        err = VuReadFile(f, block, sizeof block, &got);
        if (err || !got) break;
        SetupTextAdd(out, block, got);
    }
    VuCloseFile(f);
    if (!err && !out->ok) err = VUERR_NO_MEMORY;
    if (err) SetupTextFree(out);
    return err;
}

uint32_t SetupReadText(const char* path, SetupText* out) {
    SetupText raw;
    const uint32_t err = SetupReadBytes(path, &raw);
    SetupTextInit(out);
    if (err) return err;
    // Whole lines of any length: the text is kept in one piece.
    for (uint32_t i = 0; i < raw.size && raw.data[i] != 0x1A; i++) {
        if (raw.data[i] == '\r' && i + 1 < raw.size && raw.data[i + 1] == '\n') continue;
        SetupTextAdd(out, raw.data + i, 1);
    }
    SetupTextFree(&raw);
    if (!out->ok) {
        SetupTextFree(out);
        return VUERR_NO_MEMORY;
    }
    return 0;
}

int SetupNextLine(const SetupText* t, uint32_t* at, const char** line, uint32_t* length,
                  int* hadFeed) {
    if (*at >= t->size) return 0;
    const char* start = t->data + *at;
    const char* feed = (const char*)memchr(start, '\n', t->size - *at);
    *line = start;
    *length = feed ? (uint32_t)(feed - start) : t->size - *at;
    *hadFeed = feed != nullptr;
    *at += *length + (feed ? 1 : 0);
    return 1;
}

void SetupTextAddLines(SetupText* out, const char* bytes, uint32_t n) {
    uint32_t from = 0;
    for (uint32_t i = 0; i < n; i++) {
        if (bytes[i] != '\n') continue;
        SetupTextAdd(out, bytes + from, i - from);
        SetupTextAdd(out, "\r\n", 2);
        from = i + 1;
    }
    SetupTextAdd(out, bytes + from, n - from);
}

namespace {

// The names beside path: its extension made the letter (the first for the
// temporary file, the second for the moved-aside copy) and the
// extension's first two characters, so that files of one name with other
// extensions in one directory never share them.
bool SideNames(const char* path, const char* letters, char* temp, char* backup, size_t room) {
    const size_t n = strlen(path);
    const char* slash = strrchr(path, '\\');
    const char* dot = strrchr(path, '.');
    const bool hasExt = dot && (!slash || dot > slash);
    const size_t base = hasExt ? (size_t)(dot - path) : n;
    const size_t ext = hasExt ? n - base - 1 : 0;
    const size_t keep = ext < 2 ? ext : 2;
    if (base + 3 + keep > room) return false;
    memcpy(temp, path, base);
    memcpy(backup, path, base);
    temp[base] = backup[base] = '.';
    temp[base + 1] = letters[0];
    backup[base + 1] = letters[1];
    memcpy(temp + base + 2, path + base + 1, keep);
    memcpy(backup + base + 2, path + base + 1, keep);
    temp[base + 2 + keep] = backup[base + 2 + keep] = 0;
    return true;
}

}  // namespace

namespace {

// The temporary file of the replacement under way and the attributes it
// takes once complete, before it is put in place.
const char* g_ReplaceTemp;
uint32_t g_ReplaceAttributes;

void MarkTemp(int step) {
    if (step == 3 && g_ReplaceTemp) SetupSetAttributes(g_ReplaceTemp, g_ReplaceAttributes);
}

}  // namespace

uint32_t SetupReplaceWhole(const char* path, const char* letters, const void* data, uint32_t size,
                           int attributes) {
    char temp[160], backup[160];
    if (!SideNames(path, letters, temp, backup, sizeof temp)) return VUERR_BUFFER_TOO_SMALL;
    SetupRecoverWhole(path, letters);
    // Renaming would get past a read-only file and leave the moved-aside
    // copy undeletable; hidden and system files keep what they were. The
    // new file takes its attributes before it gets the name, so that no
    // moment shows it without them.
    const int now = SetupGetAttributes(path);
    if (now >= 0 && (now & 1)) return VUERR_ACCESS_DENIED;
    uint32_t want = 0;
    if (attributes >= 0)
        want = (uint32_t)attributes & 7u;
    else if (now >= 0)
        want = (uint32_t)now & 6u;
    g_ReplaceTemp = want ? temp : nullptr;
    g_ReplaceAttributes = want | 0x20u;
    const uint32_t err = VuReplaceFile(path, temp, backup, data, size, want ? MarkTemp : nullptr);
    g_ReplaceTemp = nullptr;
    return err;
}

void SetupRecoverWhole(const char* path, const char* letters) {
    char temp[160], backup[160];
    if (!SideNames(path, letters, temp, backup, sizeof temp)) return;
    // A temporary file that already took a read-only attribute is removed
    // unless it is the new content waiting for the name.
    if (SetupFileExists(temp) && (SetupFileExists(path) || !SetupFileExists(backup))) {
        const int a = SetupGetAttributes(temp);
        if (a >= 0 && (a & 1)) SetupSetAttributes(temp, (uint32_t)a & ~1u);
    }
    VuRecoverReplacedFile(path, temp, backup);
}

int SetupFileExists(const char* path) {
    uint32_t f = 0, action = 0;
    if (VuOpenFile(path, &f, &action, 0, 0, VU_OPEN_EXISTING, VU_MODE_READ, 0)) return 0;
    VuCloseFile(f);
    return 1;
}

int SetupGetAttributes(const char* path) {
    PcRegs r{};
    r.ax = 0x4300;
    r.edx = (uint32_t)(uintptr_t)path;
    PcInt86(0x21, &r);
    return (r.eflags & PC_FLAG_CF) ? -1 : (int)r.cx;
}

uint32_t SetupSetAttributes(const char* path, uint32_t attributes) {
    PcRegs r{};
    r.ax = 0x4301;
    r.cx = (uint16_t)attributes;
    r.edx = (uint32_t)(uintptr_t)path;
    PcInt86(0x21, &r);
    return (r.eflags & PC_FLAG_CF) ? r.ax : 0;
}

uint32_t SetupCopyFile(const char* from, const char* to) {
    SetupText bytes;
    uint32_t err = SetupReadBytes(from, &bytes);
    if (err) return err;
    // A copy's own side names: the copied file may be one the start-up
    // steps replace too.
    err = SetupReplaceWhole(to, kSetupCopyLetters, bytes.data, bytes.size);
    SetupTextFree(&bytes);
    return err;
}

char SetupBootDrive(void) {
    PcRegs r{};
    r.ax = 0x3305;
    PcInt86(0x21, &r);
    return r.dl >= 1 && r.dl <= 26 ? (char)(r.dl + 0x40) : 'C';
}

int SetupDosMajor(void) {
    PcRegs r{};
    r.ax = 0x3000;
    PcInt86(0x21, &r);
    return r.al;
}
