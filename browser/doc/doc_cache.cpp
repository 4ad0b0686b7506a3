// The disk cache: 1000 slots held in memory while the page view runs, the
// index file "nqcache.lst" that keeps them between runs, and one file per
// entry with the raw response.
//
// Slots never move once the index is open: the HTTP client holds on to a
// CacheEntry while it revalidates, so orders by age or by number are found
// by scans, never by sorting the slots.
#include "doc_cache.h"

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "br_msg.h"
#include "br_settings.h"
#include "pc/dosrt.h"
#include "vu_codepage.h"
#include "vu_dos.h"
#include "vu_heap.h"

namespace {

// A DOS path holds at most 79 characters.
enum : uint32_t { CACHE_PATH = 80 };
enum : int { CACHE_LINE = 1023 };

struct CacheState {
    CacheEntry* slots;  // null: the cache is off
    int64_t limit;
    int64_t total;
    char folder[CACHE_PATH];  // the folder with its separator
    char index[CACHE_PATH];
    char indexTemp[CACHE_PATH];
    char indexBackup[CACHE_PATH];
};
CacheState g_cache;

// folder + leaf into out; false when it does not fit a DOS path.
bool MakePath(char (&out)[CACHE_PATH], const char* leaf) {
    const int n = snprintf(out, sizeof out, "%s%s", g_cache.folder, leaf);
    return n >= 0 && (uint32_t)n < sizeof out;
}

bool EntryPath(char (&out)[CACHE_PATH], int32_t number) {
    char leaf[16];
    snprintf(leaf, sizeof leaf, "nq%04d.cch", (int)number);
    return MakePath(out, leaf);
}

int32_t Now() { return (int32_t)dos_time(nullptr); }

bool IsUsed(const CacheEntry& e) { return e.lastUse != CACHE_FREE && e.url && *e.url; }

bool IsSlot(const CacheEntry* e) {
    return g_cache.slots && e >= g_cache.slots && e < g_cache.slots + CACHE_SLOTS;
}

// A decimal value of a line, up to its terminator; false when it is none
// or leaves 32 bits.
bool ReadNumber(const char*& p, char end, int32_t* value) {
    bool negative = *p == '-';
    if (negative) ++p;
    if (*p < '0' || *p > '9') return false;
    int64_t v = 0;
    while (*p >= '0' && *p <= '9') {
        v = v * 10 + (*p++ - '0');
        if (v > (int64_t)INT32_MAX + 1) return false;
    }
    if (negative) v = -v;
    if (*p++ != end || v > INT32_MAX || v < INT32_MIN) return false;
    *value = (int32_t)v;
    return true;
}

// One line of the index into e (its URL a heap copy); false for a line that
// names no entry the cache can trust.
bool ParseLine(const char* line, const bool* taken, CacheEntry* e) {
    const char* p = line;
    int32_t number, lastUse, size, kind, header;
    if (!ReadNumber(p, ',', &number) || !ReadNumber(p, ',', &lastUse) ||
        !ReadNumber(p, ',', &size) || !ReadNumber(p, ',', &kind) || !ReadNumber(p, ',', &header))
        return false;
    // Two slots never share an entry file.
    if (number < 0 || number >= CACHE_SLOTS || taken[number]) return false;
    if (size < 0 || header < 0 || header > size || kind < 0 || kind > 255) return false;
    if (lastUse == CACHE_FREE || !*p) return false;
    const size_t n = strlen(p);
    char* url = (char*)VuAlloc((uint32_t)n + 1);
    if (!url) return false;
    memcpy(url, p, n + 1);
    *e = CacheEntry{number, url, size, lastUse, (uint8_t)kind, header};
    return true;
}

// The next line of the index without its line end (CR LF or LF) into
// line; 0 at the end of the file, -1 for a line that is skipped whole
// (longer than CACHE_LINE characters, or holding a zero byte).
int ReadLine(DOS_FILE* f, char (&line)[CACHE_LINE + 2]) {
    int n = 0, c;
    bool bad = false;
    while ((c = dos_fgetc(f)) != DOS_EOF && c != '\n') {
        if (n <= CACHE_LINE)
            line[n++] = (char)c;
        else
            bad = true;
        if (c == 0) bad = true;
    }
    if (c == DOS_EOF && n == 0 && !bad) return 0;
    if (n && line[n - 1] == '\r') --n;
    if (n > CACHE_LINE) bad = true;
    line[n] = 0;
    return bad ? -1 : 1;
}

// Reads the index file into the slots; the slots it fills come first.
int ReadIndex(bool* taken) {
    DOS_FILE* f = dos_fopen(g_cache.index, "rb");
    if (!f) return 0;
    static char line[CACHE_LINE + 2];
    int filled = 0, got;
    while (filled < CACHE_SLOTS && (got = ReadLine(f, line)) != 0) {
        CacheEntry* e = &g_cache.slots[filled];
        if (got < 0 || !ParseLine(line, taken, e)) continue;
        taken[e->number] = true;
        g_cache.total += e->size;
        ++filled;
    }
    if (dos_ferror(f)) {
        // An index that cannot be read whole is not trusted at all.
        for (int i = 0; i < filled; ++i) {
            VuFree(g_cache.slots[i].url);
            g_cache.slots[i] = CacheEntry{};
        }
        // Nor are the numbers it named: the free slots take all 1000.
        memset(taken, 0, CACHE_SLOTS);
        g_cache.total = 0;
        filled = 0;
    }
    dos_fclose(f);
    return filled;
}

void FreeSlot(CacheEntry* e) {
    VuFree(e->url);
    e->url = nullptr;
    e->lastUse = CACHE_FREE;
    g_cache.total -= e->size;
    e->size = 0;
}

CacheEntry* Oldest() {
    CacheEntry* oldest = nullptr;
    for (int i = 0; i < CACHE_SLOTS; ++i) {
        CacheEntry* e = &g_cache.slots[i];
        if (IsUsed(*e) && (!oldest || e->lastUse < oldest->lastUse)) oldest = e;
    }
    return oldest;
}

CacheEntry* FirstFree() {
    for (int i = 0; i < CACHE_SLOTS; ++i)
        if (!IsUsed(g_cache.slots[i])) return &g_cache.slots[i];
    return nullptr;
}

// A URL goes into the index as the rest of one line, which must read back
// whatever the five numbers before it.
bool StorableUrl(const char* url) {
    return url && *url && !strchr(url, '\r') && !strchr(url, '\n') &&
           strlen(url) + 5 * 12 <= (size_t)CACHE_LINE;
}

}  // namespace

void CacheOpenIndex(void) {
    if (g_cache.slots || g_Settings.diskcachesize < 100) return;
    const char* folder = g_Settings.diskcachefolder ? g_Settings.diskcachefolder : "";
    const char* separator = BrEndsWithBackslash(folder) ? "" : "\\";
    const int n = snprintf(g_cache.folder, sizeof g_cache.folder, "%s%s", folder, separator);
    if (n < 0 || (uint32_t)n >= sizeof g_cache.folder || !MakePath(g_cache.index, "nqcache.lst") ||
        !MakePath(g_cache.indexTemp, "nqcache.ls$") ||
        !MakePath(g_cache.indexBackup, "nqcache.ls~"))
        return;
    CacheEntry* slots = (CacheEntry*)VuAlloc(CACHE_SLOTS * sizeof(CacheEntry));
    bool* taken = (bool*)VuAlloc(CACHE_SLOTS);
    if (!slots || !taken) {
        VuFree(slots);
        VuFree(taken);
        return;
    }
    memset(slots, 0, CACHE_SLOTS * sizeof(CacheEntry));
    memset(taken, 0, CACHE_SLOTS);
    g_cache.slots = slots;
    g_cache.limit = (int64_t)g_Settings.diskcachesize * 1024;
    g_cache.total = 0;
    // A rewrite of the index cut short is finished or undone first.
    VuRecoverReplacedFile(g_cache.index, g_cache.indexTemp, g_cache.indexBackup);
    const int filled = ReadIndex(taken);
    // Free slots take the numbers no read entry uses.
    int32_t number = 0;
    for (int i = filled; i < CACHE_SLOTS; ++i) {
        while (taken[number]) ++number;
        slots[i] = CacheEntry{number++, nullptr, 0, CACHE_FREE, 0, 0};
    }
    VuFree(taken);
}

CacheEntry* CacheFind(const char* url) {
    if (!g_cache.slots || !url) return nullptr;
    for (int i = 0; i < CACHE_SLOTS; ++i) {
        CacheEntry* e = &g_cache.slots[i];
        if (IsUsed(*e) && !strcmp(e->url, url)) return e;
    }
    return nullptr;
}

ResponseRec* CacheLoad(CacheEntry* entry) {
    if (!IsSlot(entry) || !IsUsed(*entry)) return nullptr;
    char path[CACHE_PATH];
    if (!EntryPath(path, entry->number)) return nullptr;
    ResponseRec* r = BrNewResponse(entry->url);
    char* data = r ? (char*)VuAlloc((uint32_t)entry->size + 1) : nullptr;
    const int fd = data ? dos_open(path, DOS_O_RDONLY | DOS_O_BINARY) : -1;
    if (fd < 0) {
        VuFree(data);
        VuFree(r);
        return nullptr;
    }
    const int got = dos_read(fd, data, (unsigned)entry->size);
    dos_close(fd);
    if (got != entry->size) {
        VuFree(data);
        VuFree(r);
        return nullptr;
    }
    data[got] = 0;
    r->size = entry->size;
    r->kind = entry->kind;
    r->data = data;
    r->body = data + entry->headerLength;
    entry->lastUse = Now();
    return r;
}

int32_t CacheEntryTime(const CacheEntry* entry) { return entry ? entry->lastUse : 0; }

void CacheEvict(CacheEntry* entry) {
    if (!IsSlot(entry)) return;
    FreeSlot(entry);
    char path[CACHE_PATH];
    if (EntryPath(path, entry->number)) VuDeleteFile(path);
    VuDeleteFile(g_cache.index);
}

CacheEntry* CacheEvictOldest(void) {
    if (!g_cache.slots) return nullptr;
    CacheEntry* oldest = Oldest();
    if (oldest) CacheEvict(oldest);
    return oldest;
}

void CacheStore(const ResponseRec* response) {
    if (!g_cache.slots || g_Settings.disablediskcachewrite || !response || !response->data) return;
    const int32_t size = response->size;
    const int64_t header = response->body ? response->body - response->data : 0;
    if (size < 0 || header < 0 || header > size || !StorableUrl(response->url)) return;
    if (CacheEntry* old = CacheFind(response->url)) CacheEvict(old);
    if (!FirstFree()) CacheEvictOldest();
    if (size > g_cache.limit / 2) return;
    while (g_cache.total + size > g_cache.limit)
        if (!CacheEvictOldest()) return;
    CacheEntry* e = FirstFree();
    char path[CACHE_PATH];
    if (!e || !EntryPath(path, e->number)) return;
    const size_t n = strlen(response->url);
    char* url = (char*)VuAlloc((uint32_t)n + 1);
    if (!url) return;
    const int fd = dos_open(path, DOS_O_WRONLY | DOS_O_CREAT | DOS_O_TRUNC | DOS_O_BINARY);
    if (fd < 0) {
        VuFree(url);
        return;
    }
    const int wrote = size ? dos_write(fd, response->data, (unsigned)size) : 0;
    const int closed = dos_close(fd);
    if (wrote != size || closed != 0) {
        VuDeleteFile(path);
        VuFree(url);
        return;
    }
    memcpy(url, response->url, n + 1);
    e->url = url;
    e->size = size;
    e->lastUse = Now();
    e->kind = response->kind;
    e->headerLength = (int32_t)header;
    g_cache.total += size;
}

void CacheSaveIndex(void) {
    if (!g_cache.slots) return;
    // The slots by entry number: numbers are unique and below the slot count.
    static CacheEntry* byNumber[CACHE_SLOTS];
    memset(byNumber, 0, sizeof byNumber);
    uint32_t length = 0;
    for (int i = 0; i < CACHE_SLOTS; ++i) {
        CacheEntry* e = &g_cache.slots[i];
        if (!IsUsed(*e) || e->number < 0 || e->number >= CACHE_SLOTS) continue;
        byNumber[e->number] = e;
        length += 5 * 12 + (uint32_t)strlen(e->url) + 2;
    }
    char* text = (char*)VuAlloc(length + 1);
    if (!text) return;
    uint32_t n = 0;
    for (CacheEntry* e : byNumber) {
        if (!e) continue;
        n += (uint32_t)snprintf(text + n, length + 1 - n, "%d,%d,%d,%d,%d,%s\r\n", (int)e->number,
                                (int)e->lastUse, (int)e->size, (int)e->kind, (int)e->headerLength,
                                e->url);
    }
    VuReplaceFile(g_cache.index, g_cache.indexTemp, g_cache.indexBackup, text, n, nullptr);
    VuFree(text);
}

void CacheCloseIndex(void) {
    if (!g_cache.slots) return;
    CacheSaveIndex();
    for (int i = 0; i < CACHE_SLOTS; ++i) VuFree(g_cache.slots[i].url);
    VuFree(g_cache.slots);
    g_cache.slots = nullptr;
    g_cache.total = 0;
}
