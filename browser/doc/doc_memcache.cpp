// The memory cache: copies of recent responses in the memory-cache arena, a
// list from the least recently used entry to the most recently used one.
#include "doc_memcache.h"

#include <stddef.h>
#include <string.h>

#include "br_arena.h"
#include "vu_heap.h"

namespace {

// Least recently used entry, null when the cache is empty. Entries link from here towards the most
// recently used one; no tail is kept, so finding the newest means walking the list.
MemCacheEntry* g_oldest;

// The list goes with its arena.
void Forget() { g_oldest = nullptr; }

// Both URLs up to their first '#'.
bool SameUrl(const char* a, const char* b) {
    const size_t n = strcspn(a, "#");
    return n == strcspn(b, "#") && !memcmp(a, b, n);
}

MemCacheEntry* Newest() {
    MemCacheEntry* e = g_oldest;
    while (e && e->next) e = e->next;
    return e;
}

void Unlink(MemCacheEntry* e) {
    if (e->previous)
        e->previous->next = e->next;
    else
        g_oldest = e->next;
    if (e->next) e->next->previous = e->previous;
    e->previous = e->next = nullptr;
}

void Append(MemCacheEntry* e) {
    MemCacheEntry* last = Newest();
    e->previous = last;
    e->next = nullptr;
    if (last)
        last->next = e;
    else
        g_oldest = e;
}

}  // namespace

// Evicts from the old end until the block fits, so a request larger than the arena empties the
// cache before null is returned. Entry pointers held across this call may be stale.
void* MemCacheAlloc(uint32_t bytes) {
    for (;;) {
        if (void* p = ArenaAllocCache(bytes)) {
            memset(p, 0, bytes);
            return p;
        }
        if (MemCacheDropOldest() < 0) return nullptr;
    }
}

int MemCacheDropOldest(void) {
    MemCacheEntry* e = g_oldest;
    if (!e) return -1;
    // Unlinking comes first because it reads the links stored inside the block.
    Unlink(e);
    ArenaFree(e);
    return 0;
}

MemCacheEntry* MemCacheFind(const char* url) {
    if (!url) return nullptr;
    for (MemCacheEntry* e = g_oldest; e; e = e->next)
        if (SameUrl(e->url, url)) return e;
    return nullptr;
}

void MemCacheAdd(const ResponseRec* response) {
    if (!response || !response->data || response->size < 0) return;
    const int64_t header = response->body ? response->body - response->data : 0;
    if (header < 0 || header > response->size) return;
    const size_t n = strlen(response->url);
    // Summed in 64 bits so that an oversized total is caught before it is narrowed for the
    // allocator.
    const uint64_t bytes = offsetof(MemCacheEntry, url) + n + 1 + (uint64_t)response->size;
    if (bytes > UINT32_MAX) return;
    // Registered before the first entry exists, so that destroying the arena also clears the list
    // head.
    g_ArenaCacheClear = Forget;
    MemCacheEntry* e = (MemCacheEntry*)MemCacheAlloc((uint32_t)bytes);
    if (!e) return;
    memcpy(e->url, response->url, n + 1);
    e->data = e->url + n + 1;
    memcpy(e->data, response->data, (size_t)response->size);
    e->size = response->size;
    e->kind = response->kind;
    e->headerLength = (int32_t)header;
    Append(e);
}

// The caller owns the returned heap copy, which later evictions leave intact.
ResponseRec* MemCacheLookup(const char* url) {
    MemCacheEntry* e = MemCacheFind(url);
    if (!e) return nullptr;
    ResponseRec* r = BrNewResponse(url);
    char* data = r ? (char*)VuAlloc((uint32_t)e->size + 1) : nullptr;
    if (!data) {
        VuFree(r);
        return nullptr;
    }
    memcpy(data, e->data, (size_t)e->size);
    data[e->size] = 0;
    r->size = e->size;
    r->kind = e->kind;
    r->data = data;
    r->body = data + e->headerLength;
    // With a, b, c stored, a hit on a gives b, c, a, and b is dropped next. The newest entry is
    // already in place.
    if (e->next) {
        Unlink(e);
        Append(e);
    }
    return r;
}

void MemCacheRemove(const char* url) {
    MemCacheEntry* e = MemCacheFind(url);
    if (!e) return;
    Unlink(e);
    ArenaFree(e);
}
