// Local files: DOS device names and file-name characters refused by the file
// dialogs, and the reader behind "file:" URLs.
#include "br_file.h"

#include <stddef.h>
#include <string.h>

#include <initializer_list>

#include "pc/dosrt.h"
#include "vu_codepage.h"
#include "vu_heap.h"

namespace {

// With the terminating zero added to it, a block takes 2048 bytes of a chunk.
enum : int32_t { FILE_BLOCK = 2047 };

// In code page 932 (Shift-JIS) the second byte of a character can have the value of a backslash.
bool DoubleByteText() { return VuQueryCodePage(nullptr) == 932; }

// The next byte that starts a character: a trail byte is never a separator.
const char* NextChar(const char* p, bool dbcs) {
    // A lead byte just before the terminator advances by one only, so the walk can't step over the
    // end of the string.
    return dbcs && VuIsLeadByte((uint8_t)*p) && p[1] ? p + 2 : p + 1;
}

// The name is a slice without a terminator, so lengths are compared first: "CONSOLE" has 7
// characters and never matches "CON".
bool IsDevice(const char* name, size_t n) {
    for (const char* d : {"CLOCK$", "CON", "AUX", "COM1", "COM2", "COM3", "COM4", "LPT1", "LPT2",
                          "LPT3", "NUL", "PRN"}) {
        if (strlen(d) != n) continue;
        size_t i = 0;
        while (i < n && (name[i] >= 'a' && name[i] <= 'z' ? name[i] - 32 : name[i]) == d[i]) ++i;
        if (i == n) return true;
    }
    return false;
}

}  // namespace

bool BrIsDeviceName(const char* path) {
    if (!path) return false;
    const bool dbcs = DoubleByteText();
    const char* start = path;
    // A colon ends a name too: DOS opens the device for "C:CON" and "CON:".
    for (const char* p = path;; p = NextChar(p, dbcs)) {
        if (!*p || *p == '.' || *p == '\\' || *p == '/' || *p == ':') {
            // Tested before the end check, so that the last component counts too.
            // "C:\TEMP\CON.TXT" is refused at the dot, after "C" and "TEMP" have passed.
            if (IsDevice(start, (size_t)(p - start))) return true;
            if (!*p) return false;
            start = p + 1;
        }
    }
}

bool BrIsValidFileName(const char* path) {
    if (!path || BrIsDeviceName(path)) return false;
    const bool dbcs = DoubleByteText();
    bool first = true;
    for (const char* p = path; *p; p = NextChar(p, dbcs)) {
        if (*p == '\\') {
            // Characters are checked only after the first backslash, which lets the colon of "C:\"
            // through. "A+B.HTM" therefore passes and "C:\A+B.HTM" does not.
            first = false;
        } else if (!first && !(dbcs && VuIsLeadByte((uint8_t)*p)) && strchr("[]:*<>|+;,?", *p)) {
            return false;
        }
    }
    return true;
}

bool BrLocalFilePath(const char* urlPath, char* out, size_t size) {
    if (!urlPath || !out || !size) return false;
    size_t n = 0;
    for (const char* p = urlPath; *p; ++p, ++n) {
        // Keeps one byte for the terminator: a size of 4 takes 3 characters. On this return out is
        // left unterminated, so it may be used only after true.
        if ((uint8_t)*p < 0x20 || *p == 0x7F || n + 1 >= size) return false;
        out[n] = *p == '/' ? '\\' : *p;
    }
    out[n] = 0;
    return n && BrIsValidFileName(out);
}

ResponseRec* BrReadLocalFile(const char* path, const char* url) {
    if (!path || BrIsDeviceName(path)) return nullptr;
    const int fd = dos_open(path, DOS_O_RDONLY | DOS_O_BINARY);
    if (fd < 0) return nullptr;
    ReceiveChunk *chunks = nullptr, *last = nullptr;
    int32_t total = 0;
    for (bool first = true;; first = false) {
        // Asked before each block but the first. Only a refusal here changes g_LoadStatus; the
        // other failures leave it alone.
        if (!first && BrReportProgress(PC_READING_FILE) != 1) {
            BrFreeChunks(chunks);
            dos_close(fd);
            g_LoadStatus = LS_CANCELLED;
            return nullptr;
        }
        // A chunk of the load manager's kind with room for one block.
        const uint32_t room = (uint32_t)offsetof(ReceiveChunk, data) + FILE_BLOCK + 1;
        ReceiveChunk* c = (ReceiveChunk*)VuAlloc(room);
        if (!c) {
            BrFreeChunks(chunks);
            dos_close(fd);
            return nullptr;
        }
        // Clearing the chunk also makes its next pointer null, which ends the list.
        memset(c, 0, room);
        const int got = dos_read(fd, c->data, FILE_BLOCK);
        if (got <= 0) {
            // This chunk is not linked yet, so BrFreeChunks would miss it.
            VuFree(c);
            if (got == 0) break;
            BrFreeChunks(chunks);
            dos_close(fd);
            return nullptr;
        }
        c->used = got;
        c->data[got] = 0;
        if (last)
            last->next = c;
        else
            chunks = c;
        last = c;
        total += got;
        // A short block is the last. A file of exactly 2047 bytes needs another round, whose read
        // returns 0.
        if (got < FILE_BLOCK) break;
    }
    dos_close(fd);
    if (!total) {
        BrFreeChunks(chunks);
        return nullptr;
    }
    return BrJoinChunks(total, chunks, url);
}
