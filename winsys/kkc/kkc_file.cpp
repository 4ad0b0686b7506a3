// The engine's file layer: full paths, opening through the window system's
// file service, buffered text files for the profile, and block files shared
// by path for the dictionaries.
#include <stdlib.h>
#include <string.h>

#include "kkc_internal.h"
#include "vu_dos.h"

namespace {

// ASCII letters only: bytes of 0x80 and above pass through unchanged, whether char is signed or
// not.
char Upper(char c) { return (c >= 'a' && c <= 'z') ? (char)(c - 32) : c; }

// Open block files, newest first, one entry for each path; BlockFileOpen shares an entry by
// raising its refs.
BlockFile* g_blockFiles;

}  // namespace

// Writes buffer only on success. With "KKC" as the current directory of drive C, "c:dict\..\a.dic"
// is joined to "\KKC"-style components and comes out as "C:\KKC\A.DIC".
uint32_t FileFullPath(char* buffer, const char* path, uint32_t size) {
    if (!buffer || !path || size < 3) return KKC_ERR_TOO_LONG;
    char* work = (char*)malloc(520);
    if (!work) return KKC_ERR_MEMORY;
    uint32_t drive = 0;
    const char* p = path;
    if (((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z')) && p[1] == ':') {
        drive = (uint32_t)(Upper(p[0]) - 'A' + 1);
        p += 2;
    } else {
        VuQueryCurrentDisk(&drive, nullptr);
    }
    // Components as one string of "\"-separated names, then "." and "..".
    size_t w = 0;
    // A path without a leading separator is relative to the drive's current directory; if that
    // can't be read, the root is used.
    if (*p != '\\' && *p != '/') {
        char cur[68] = {0};
        uint32_t len = sizeof cur;
        if (VuQueryCurrentDir(drive, cur, &len)) cur[0] = 0;
        size_t cl = strlen(cur);
        memcpy(work, cur, cl);
        w = cl;
    }
    size_t pl = strlen(p);
    if (w + pl + 2 > 519) {
        free(work);
        return KKC_ERR_TOO_LONG;
    }
    // Added even when the path starts with a separator itself, because the loop below skips whole
    // runs of them.
    work[w++] = '\\';
    memcpy(work + w, p, pl + 1);
    // Rebuild from the components.
    char out[264];
    size_t o = 0;
    out[o++] = (char)('A' + drive - 1);
    out[o++] = ':';
    const char* s = work;
    uint32_t err = 0;
    while (*s && !err) {
        while (*s == '\\' || *s == '/') s++;
        if (!*s) break;
        // Two-byte characters are stepped over as a unit, since their second byte may have the
        // value of a backslash.
        const char* e = s;
        while (*e && *e != '\\' && *e != '/') e += KkcIsLead((uint8_t)*e) && e[1] ? 2 : 1;
        size_t n = (size_t)(e - s);
        if (n > 255)
            err = KKC_ERR_TOO_LONG;
        else if (n == 1 && s[0] == '.') {
        } else if (n == 2 && s[0] == '.' && s[1] == '.') {
            while (o > 2 && out[o - 1] != '\\') o--;
            // The bound of 2 protects the drive prefix, so ".." at the root stays at the root.
            if (o > 2) o--;
        } else if (o + 1 + n >= sizeof out) {
            err = KKC_ERR_TOO_LONG;
        } else {
            out[o++] = '\\';
            for (size_t i = 0; i < n; i++) {
                // The second byte of a two-byte character can fall in the a-z range, so pairs are
                // copied as they are.
                if (KkcIsLead((uint8_t)s[i]) && i + 1 < n) {
                    out[o++] = s[i++];
                    out[o++] = s[i];
                } else {
                    out[o++] = Upper(s[i]);
                }
            }
        }
        s = e;
    }
    free(work);
    if (err) return err;
    // No component was left. A bare "C:" would mean the drive's current directory, so the root
    // needs its backslash.
    if (o == 2) out[o++] = '\\';
    if (o + 1 > size) return KKC_ERR_TOO_LONG;
    memcpy(buffer, out, o);
    buffer[o] = 0;
    return 0;
}

// Access 1 reads, 2 writes, 3 does both; action 1 creates or truncates, 2 needs an existing file.
// Access 3 with sharing 0 gives mode 2 | 0x10 | 0x80 = 0x92.
uint32_t FileOpen(uint32_t* handle, const char* name, uint32_t access, uint32_t action,
                  uint32_t sharing) {
    if (!handle || !name || access < 1 || access > 3 || action < 1 || action > 2 || sharing > 3)
        return KKC_ERR_PARAMETER;
    static const uint32_t kShare[4] = {0x10, 0x20, 0x30, 0x40};
    uint32_t mode = (access - 1) | kShare[sharing] | 0x80;  // no inherit
    uint32_t flags = action == 1 ? VU_CREATE_OR_TRUNCATE : VU_OPEN_EXISTING;
    uint32_t got = 0;
    uint32_t err = VuOpenFile(name, handle, &got, 0, 0, flags, mode, 0);
    // A read-only open that failed for another reason is checked by a search: if no such name
    // exists, the caller gets "not found" instead of the first error.
    if (err && access == 1 && action == 2 && err != VUERR_FILE_NOT_FOUND) {
        FindRec rec;
        uint32_t search = 0, count = 1;
        if (VuFindFirst(name, &search, 0x27, &rec, sizeof rec + 300, &count, 1) ==
            VUERR_NO_MORE_FILES)
            err = VUERR_FILE_NOT_FOUND;
        else if (search)
            VuFindClose(search);
    }
    return KkcFilterError(err);
}

// The first letter must be r or w; later letters other than b and + are ignored. "r+" keeps the
// contents, "w+" truncates. *file stays null on failure.
uint32_t FileOpenText(BufferedFile** file, const char* name, const char* mode) {
    if (!file || !name || !mode) return KKC_ERR_PARAMETER;
    *file = nullptr;
    uint8_t rd = 0, wr = 0, bin = 0, upd = 0;
    if (mode[0] == 'r')
        rd = 1;
    else if (mode[0] == 'w')
        wr = 1;
    else
        return KKC_ERR_PARAMETER;
    for (const char* m = mode + 1; *m; m++) {
        if (*m == 'b')
            bin = 1;
        else if (*m == '+')
            upd = 1;
    }
    BufferedFile* f = (BufferedFile*)PoolAlloc(sizeof(BufferedFile));
    if (!f) return KKC_ERR_MEMORY;
    memset(f, 0, sizeof *f);
    uint32_t access = upd ? 3 : (rd ? 1 : 2);
    uint32_t err = FileOpen(&f->handle, name, access, wr ? 1 : 2, 3);
    if (err) {
        PoolFree(f);
        return err;
    }
    f->read = rd || upd;
    f->write = wr || upd;
    f->binary = bin;
    f->update = upd;
    *file = f;
    return 0;
}

namespace {

// Refills the buffer: 1 with data, 0 at the end.
int Refill(BufferedFile* f) {
    // Once set, eof stops further reads until FileSeek clears it.
    if (f->eof) return 0;
    uint32_t got = 0;
    uint32_t err = VuReadFile(f->handle, f->buffer, sizeof f->buffer, &got);
    if (err || got == 0) {
        // A failed read ends the data like a real end of file; only error tells them apart, being
        // 0 at a real end.
        f->error = (uint16_t)err;
        f->eof = 1;
        return 0;
    }
    f->count = (uint16_t)got;
    f->position = 0;
    if (!f->binary) {
        // Ctrl-Z ends the text.
        for (uint32_t i = 0; i < got; i++)
            if (f->buffer[i] == 0x1A) {
                // Text before the mark is still delivered. A mark in the first byte leaves count
                // at 0, which reports the end at once.
                f->count = (uint16_t)i;
                f->eof = 1;
                break;
            }
    }
    return f->count > 0;
}

}  // namespace

// Keeps the newline and returns at most size - 1 bytes; a longer line continues in the next call.
// With size 4, "abcdef\n" arrives as "abc", "def", "\n". Null means nothing was read.
char* FileReadLine(char* buffer, uint32_t size, BufferedFile* f) {
    if (!buffer || !f || size == 0) return nullptr;
    uint32_t n = 0;
    while (n + 1 < size) {
        if (f->position >= f->count && !Refill(f)) break;
        char c = (char)f->buffer[f->position++];
        if (!f->binary && c == '\r') {
            // The line feed may be the first byte of the next buffer, so that is fetched before
            // deciding. A carriage return is dropped only when a line feed follows.
            if (f->position >= f->count) Refill(f);
            if (f->position < f->count && f->buffer[f->position] == '\n') continue;
        }
        buffer[n++] = c;
        if (c == '\n') break;
    }
    buffer[n] = 0;
    return n ? buffer : nullptr;
}

// The buffer is emptied even when the write fails, so the same bytes are not tried again by a
// later flush or by FileClose.
uint32_t FileFlush(BufferedFile* f) {
    if (!f) return KKC_ERR_PARAMETER;
    if (!f->dirty || f->count == 0) return 0;
    uint32_t done = 0;
    uint32_t err = VuWriteFile(f->handle, f->buffer, f->count, &done);
    uint32_t want = f->count;
    f->count = 0;
    f->dirty = 0;
    if (err) return KkcFilterError(err);
    return done < want ? (uint32_t)KKC_ERR_WRITE : 0u;
}

// Outside binary mode a newline becomes two bytes, so "a\n" stores 61 0D 0A. Room is checked
// before each byte, and the pair may be split over two flushes.
uint32_t FileWriteText(BufferedFile* f, const void* data, uint32_t length) {
    if (!f || !f->write) return KKC_ERR_PARAMETER;
    const uint8_t* p = (const uint8_t*)data;
    for (uint32_t i = 0; i < length; i++) {
        if (!f->binary && p[i] == '\n') {
            if (f->count >= sizeof f->buffer)
                if (uint32_t e = FileFlush(f)) return e;
            f->buffer[f->count++] = '\r';
            f->dirty = 1;
        }
        if (f->count >= sizeof f->buffer)
            if (uint32_t e = FileFlush(f)) return e;
        f->buffer[f->count++] = p[i];
        f->dirty = 1;
    }
    return 0;
}

// Pending output must go out before the pointer moves. Reading and writing share one buffer and
// count, so an update file needs this call when switching between them.
uint32_t FileSeek(BufferedFile* f, uint32_t offset) {
    if (!f) return KKC_ERR_PARAMETER;
    if (uint32_t e = FileFlush(f)) return e;
    f->count = f->position = 0;
    f->eof = 0;
    return KkcFilterError(VuSetFilePointer(f->handle, (int32_t)offset, 0, nullptr));
}

// The handle and the object are released even if the flush fails, so f is invalid afterwards and
// the result is the only sign of lost output.
uint32_t FileClose(BufferedFile* f) {
    if (!f) return KKC_ERR_PARAMETER;
    uint32_t err = FileFlush(f);
    VuCloseFile(f->handle);
    PoolFree(f);
    return err;
}

// ---- Block files -------------------------------------------------------------

uint32_t BlockFileOpen(BlockFile** out, const char* path, uint16_t mode) {
    // Modes are the access codes of FileOpen: 1 to read, 3 to read and write. A path that is
    // already open must be asked for in the same mode.
    if (!out || !path || (mode != 1 && mode != 3)) return KKC_ERR_PARAMETER;
    *out = nullptr;
    char full[260];
    if (uint32_t e = FileFullPath(full, path, sizeof full)) return e;
    for (BlockFile* f = g_blockFiles; f; f = f->next) {
        // Both sides are full paths, so different spellings of one file find the same entry.
        if (KkcStrICmp(f->path, full) == 0) {
            if (f->mode != mode) return KKC_ERR_PARAMETER;
            f->refs++;
            *out = f;
            return 0;
        }
    }
    BlockFile* f = (BlockFile*)PoolAlloc(sizeof(BlockFile));
    if (!f) return KKC_ERR_MEMORY;
    memset(f, 0, sizeof *f);
    strcpy(f->path, full);
    if (uint32_t e = FileOpen(&f->handle, full, mode, 2, mode == 3 ? 0 : 3)) {
        PoolFree(f);
        return e;
    }
    f->mode = mode;
    // The entry joins the list only after the open succeeded, so the list holds usable handles.
    f->refs = 1;
    f->next = g_blockFiles;
    g_blockFiles = f;
    *out = f;
    return 0;
}

uint32_t BlockFileClose(BlockFile* f) {
    if (!f) return KKC_ERR_PARAMETER;
    // The last close frees the blocks without writing them; changed ones need BlockWrite first.
    if (--f->refs) return 0;
    for (BlockFile** p = &g_blockFiles; *p; p = &(*p)->next)
        if (*p == f) {
            *p = f->next;
            break;
        }
    while (f->blocks) {
        BlockBuffer* b = f->blocks;
        f->blocks = b->next;
        free(b->data);
        PoolFree(b);
    }
    VuCloseFile(f->handle);
    PoolFree(f);
    return 0;
}

// This moves the file pointer to the end, which is harmless because BlockRead and BlockWrite both
// set it first.
uint32_t BlockFileSize(BlockFile* f, uint32_t* size) {
    uint32_t end = 0;
    if (uint32_t e = VuSetFilePointer(f->handle, 0, 2, &end)) return KkcFilterError(e);
    *size = end;
    return 0;
}

// The data starts uninitialized with length 0. The file's list links the block, and BlockRelease
// or the last BlockFileClose frees it.
uint32_t BlockCreate(BlockFile* f, const char* name, uint32_t size, BlockBuffer** out) {
    if (!f || !out || size == 0) return KKC_ERR_PARAMETER;
    BlockBuffer* b = (BlockBuffer*)PoolAlloc(sizeof(BlockBuffer));
    if (!b) return KKC_ERR_MEMORY;
    memset(b, 0, sizeof *b);
    b->data = (uint8_t*)malloc(size);
    if (!b->data) {
        PoolFree(b);
        return KKC_ERR_MEMORY;
    }
    strncpy(b->name, name ? name : "", sizeof b->name - 1);
    b->capacity = size;
    b->refs = 1;
    b->next = f->blocks;
    f->blocks = b;
    *out = b;
    return 0;
}

uint32_t BlockRead(BlockFile* f, BlockBuffer* b, uint32_t offset, uint32_t size, uint8_t** data) {
    if (!f || !b) return KKC_ERR_PARAMETER;
    // Changes belong to the old offset, so they are written before the block is reused for another
    // range.
    if (b->changed && f->mode == 3)
        if (uint32_t e = BlockWrite(f, b)) return e;
    if (size > b->capacity) {
        // Growing can move the data, so pointers handed out by earlier reads of this block become
        // invalid.
        uint8_t* bigger = (uint8_t*)realloc(b->data, size);
        if (!bigger) return KKC_ERR_MEMORY;
        b->data = bigger;
        b->capacity = size;
    }
    if (uint32_t e = VuSetFilePointer(f->handle, (int32_t)offset, 0, nullptr))
        return KkcFilterError(e);
    uint32_t got = 0;
    if (uint32_t e = VuReadFile(f->handle, b->data, size, &got)) return KkcFilterError(e);
    // What the file lacks reads as zero; the readers check the counts.
    if (got < size) memset(b->data + got, 0, size - got);
    b->offset = offset;
    // Counts only what the file supplied, without the zero fill, and is the size BlockWrite will
    // write.
    b->length = got;
    if (data) *data = b->data;
    return 0;
}

uint32_t BlockWrite(BlockFile* f, BlockBuffer* b) {
    if (!f || !b) return KKC_ERR_PARAMETER;
    if (uint32_t e = VuSetFilePointer(f->handle, (int32_t)b->offset, 0, nullptr))
        return KkcFilterError(e);
    uint32_t done = 0;
    if (uint32_t e = VuWriteFile(f->handle, b->data, b->length, &done)) return KkcFilterError(e);
    if (done < b->length) return KKC_ERR_WRITE;
    // Reached only after a complete write; after a failure the block stays marked and can be
    // written again.
    b->changed = 0;
    return 0;
}

uint32_t BlockRelease(BlockFile* f, BlockBuffer* b) {
    if (!f || !b) return KKC_ERR_PARAMETER;
    if (--b->refs) return 0;
    for (BlockBuffer** p = &f->blocks; *p; p = &(*p)->next)
        if (*p == b) {
            *p = b->next;
            break;
        }
    free(b->data);
    PoolFree(b);
    return 0;
}

// ---- Small strings -------------------------------------------------------------

int KkcStrNCmp(const char* a, const char* b, size_t n) {
    // Bytes compare as unsigned, so two-byte characters sort after ASCII. A zero in both strings
    // ends the comparison early.
    for (size_t i = 0; i < n; i++) {
        uint8_t x = (uint8_t)a[i], y = (uint8_t)b[i];
        if (x != y) return x < y ? -1 : 1;
        if (!x) return 0;
    }
    return 0;
}

int KkcIsBlank(const char* s) {
    uint8_t c = (uint8_t)s[0];
    // Besides ASCII white space, the Shift-JIS full-width space 0x8140 counts as blank.
    if ((c >= 0x09 && c <= 0x0D) || c == 0x20) return 1;
    return c == 0x81 && (uint8_t)s[1] == 0x40;
}

// A lead byte right before the terminator counts as one byte, so stepping by this length cannot
// jump over the end.
int KkcCharLen(const char* s) {
    if (!*s) return 0;
    return KkcIsLead((uint8_t)*s) && s[1] ? 2 : 1;
}

// A two-byte character is sought as lead byte << 8 | second byte. Whole characters are compared,
// so a plain code never matches a second byte. Searching for 0 returns null.
const char* KkcStrChr(const char* s, int ch) {
    for (; *s; s += KkcCharLen(s)) {
        int c = KkcCharLen(s) == 2 ? ((uint8_t)s[0] << 8 | (uint8_t)s[1]) : (uint8_t)s[0];
        if (c == ch) return s;
    }
    return nullptr;
}

namespace {
// Moves s past the character it returns, even at the terminator, so the caller must stop there.
int FoldChar(const char*& s) {
    int c;
    if (KkcCharLen(s) == 2) {
        c = (uint8_t)s[0] << 8 | (uint8_t)s[1];
        if (c >= 0x8281 && c <= 0x829A) c -= 0x21;  // full-width a-z to A-Z
        s += 2;
    } else {
        c = (uint8_t)*s++;
        if (c >= 'a' && c <= 'z') c -= 32;
    }
    return c;
}
}  // namespace

// When one string ends first, its 0 differs from the other's character and the loop returns, so
// FoldChar never goes on beyond a terminator. Full-width letters fold among themselves but don't
// equal ASCII ones.
int KkcStrICmp(const char* a, const char* b) {
    while (*a || *b) {
        int x = FoldChar(a), y = FoldChar(b);
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}
