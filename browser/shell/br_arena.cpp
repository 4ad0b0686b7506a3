// Best-fit allocation inside a fixed block.
#include "br_arena.h"

#include <new>

// Carves one heap block into a chain of headers and data that tile it without gaps. Allocation
// walks the chain, joins free neighbours on the way and takes the smallest free block that fits,
// while freeing only clears a flag. The cache and history arenas share this allocator, and their
// hooks let the owners drop entries while the memory still stands.
Arena g_ArenaCache;
Arena g_ArenaHistory;
void (*g_ArenaHistoryClear)(void);
void (*g_ArenaCacheClear)(void);

namespace {

ArenaBlock* At(uint32_t addr) { return (ArenaBlock*)(uintptr_t)addr; }
uint32_t Addr(const void* p) { return (uint32_t)(uintptr_t)p; }

uint32_t DataSize(const Arena* a, const ArenaBlock* b) {
    const uint32_t end = b->next ? b->next : Addr(a->end);
    return end - Addr(b) - (uint32_t)sizeof(ArenaBlock);
}

}  // namespace

bool ArenaCreate(Arena* a, uint32_t bytes) {
    if (a->start) ArenaDestroy(a);
    // The first header must fit with at least one data byte behind it, so 5 bytes are refused and
    // 6 give a block of 1.
    if (bytes <= sizeof(ArenaBlock)) return false;
    uint8_t* m = new (std::nothrow) uint8_t[bytes];
    if (!m) return false;
    a->start = m;
    a->end = m + bytes;
    ArenaBlock* b = (ArenaBlock*)m;
    b->next = 0;
    b->used = 0;
    return true;
}

void* ArenaAlloc(Arena* a, uint32_t n) {
    if (!a->start) return nullptr;
    ArenaBlock* best = nullptr;
    uint32_t bestSize = 0;
    // Joining waits until this walk, so ArenaFree needs no arena; an absorbed header turns into
    // data.
    for (ArenaBlock* b = (ArenaBlock*)a->start; b; b = b->next ? At(b->next) : nullptr) {
        if (b->used) continue;
        while (b->next && !At(b->next)->used) b->next = At(b->next)->next;
        const uint32_t size = DataSize(a, b);
        if (size >= n && (!best || size < bestSize)) {
            best = b;
            bestSize = size;
        }
    }
    if (!best) return nullptr;
    uint8_t* data = (uint8_t*)best + sizeof(ArenaBlock);
    // Split only if a header and at least one byte remain; otherwise the caller gets the whole
    // block, slack included.
    if (bestSize > n + sizeof(ArenaBlock)) {
        ArenaBlock* rest = (ArenaBlock*)(data + n);
        rest->next = best->next;
        rest->used = 0;
        best->next = Addr(rest);
    }
    best->used = 1;
    return data;
}

void ArenaFree(void* data) {
    if (data) ((ArenaBlock*)((uint8_t*)data - sizeof(ArenaBlock)))->used = 0;
}

void ArenaDestroy(Arena* a) {
    delete[] a->start;
    // A null start makes later allocations fail and a second destroy harmless.
    a->start = a->end = nullptr;
}

bool ArenaCreateCache(uint32_t bytes) {
    if (g_ArenaCacheClear) g_ArenaCacheClear();
    return ArenaCreate(&g_ArenaCache, bytes);
}
bool ArenaCreateHistory(uint32_t bytes) { return ArenaCreate(&g_ArenaHistory, bytes); }
void* ArenaAllocCache(uint32_t n) { return ArenaAlloc(&g_ArenaCache, n); }
void* ArenaAllocHistory(uint32_t n) { return ArenaAlloc(&g_ArenaHistory, n); }
void ArenaDestroyCache(void) {
    if (g_ArenaCacheClear) g_ArenaCacheClear();
    ArenaDestroy(&g_ArenaCache);
}
void ArenaDestroyHistory(void) {
    if (g_ArenaHistoryClear) g_ArenaHistoryClear();
    ArenaDestroy(&g_ArenaHistory);
}
