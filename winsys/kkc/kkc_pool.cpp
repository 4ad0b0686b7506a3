// The engine's memory pool: cells of 64 size classes for small records and
// first-fit blocks carved from tagged chunks for the larger ones.
#include <stdlib.h>
#include <string.h>

#include "kkc_internal.h"

namespace {

// Each cell is preceded by four bytes (its slot offset, or FFFFh for a heap
// block) so that every cell starts on a four-byte boundary.
constexpr uint32_t kCellPrefix = 4;
// Slot offsets cannot reach this value, since the slots of a chunk take up at most 8174 bytes.
constexpr uint32_t kHeapMark = 0xFFFF;

// Header of one allocation: count slots follow it, then the stack of free slot indices that
// freeStack points to. A single free() therefore releases all of it.
struct CellChunk {
    uint16_t count, cellSize, inUse, freeTop;
    CellChunk *prev, *next;
    uint16_t* freeStack;
    uint32_t reserved;
};
// Slots start right behind the header, and their stride is a multiple of 16 plus 4, so a header
// that is a multiple of four keeps them aligned.
static_assert(sizeof(CellChunk) % 4 == 0);

// chain links the chunks of one size. current is where the next cell is taken from; it may be null
// or full, and then a new chunk is made.
struct CellClass {
    CellChunk* chain;
    CellChunk* current;
};
// Entry i serves cells of (i + 1) * 16 bytes, from 16 up to 1024.
CellClass g_classes[64];
uint32_t g_cellChunks;

uint8_t* CellsOf(CellChunk* c) { return (uint8_t*)(c + 1); }
uint32_t Stride(const CellChunk* c) { return c->cellSize + kCellPrefix; }

CellChunk* NewCellChunk(uint32_t cellSize) {
    // For 16-byte cells this is 8174 / 20 = 408.
    uint32_t count = 8174 / (cellSize + 4);
    uint32_t bytes = sizeof(CellChunk) + count * (cellSize + kCellPrefix) + count * 2;
    CellChunk* c = (CellChunk*)malloc(bytes);
    if (!c) return nullptr;
    c->count = (uint16_t)count;
    c->cellSize = (uint16_t)cellSize;
    c->inUse = 0;
    c->prev = c->next = nullptr;
    c->freeStack = (uint16_t*)(CellsOf(c) + count * (cellSize + kCellPrefix));
    // Indices are pushed from high to low, so slot 0 is handed out first.
    for (uint32_t i = 0; i < count; i++) c->freeStack[i] = (uint16_t)(count - 1 - i);
    c->freeTop = (uint16_t)count;
    g_cellChunks++;
    return c;
}

struct Block;
struct BlockChunk {
    uint16_t tag;
    uint16_t reserved;
    uint32_t size;
    BlockChunk *prev, *next;
    Block* first;
};
// The blocks of a chunk cover it without gaps and are linked in address order. Merging in PoolFree
// relies on prev and next being the direct neighbours in memory.
struct Block {
    uint32_t size;  // bytes including this header
    uint32_t inUse;
    Block *prev, *next;
    BlockChunk* owner;
};
static_assert(sizeof(Block) % 4 == 0 && sizeof(BlockChunk) % 4 == 0);
constexpr uint16_t kChunkTag = 0x626C;
BlockChunk* g_blockChunks;
uint32_t g_blockChunkCount;

}  // namespace

uint32_t PoolCellChunkCount(void) { return g_cellChunks; }
uint32_t PoolBlockChunkCount(void) { return g_blockChunkCount; }
uint32_t PoolCellChunkCapacity(uint32_t size) { return 8174 / (((size + 15) / 16) * 16 + 4); }

// Sizes round up to the next 16: 17 bytes give (17 + 15) / 16 - 1 = 1, the class of 32-byte cells.
// Above 1024 the cell is a heap block of its own, marked so that PoolFreeCell can tell.
void* PoolAllocCell(uint32_t size) {
    if (size == 0) return nullptr;
    if (size > 1024) {
        uint8_t* p = (uint8_t*)malloc(size + kCellPrefix);
        if (!p) return nullptr;
        *(uint32_t*)p = kHeapMark;
        return p + kCellPrefix;
    }
    CellClass& k = g_classes[(size + 15) / 16 - 1];
    CellChunk* c = k.current;
    if (!c || c->freeTop == 0) {
        c = NewCellChunk((size + 15) / 16 * 16);
        if (!c) return nullptr;
        c->next = k.chain;
        if (k.chain) k.chain->prev = c;
        k.chain = c;
        k.current = c;
    }
    uint16_t index = c->freeStack[--c->freeTop];
    c->inUse++;
    if (c->freeTop == 0) {
        // The chunk just gave its last cell, so look for another with room. If there is none,
        // current stays on the full chunk and the next call adds a new one.
        for (CellChunk* o = k.chain; o; o = o->next)
            if (o->freeTop) {
                k.current = o;
                break;
            }
    }
    // The prefix records the distance from the first slot, which is all PoolFreeCell has to find
    // the chunk again. Writing in front of a cell breaks its release.
    uint8_t* slot = CellsOf(c) + index * Stride(c);
    *(uint32_t*)slot = index * Stride(c);
    return slot + kCellPrefix;
}

void PoolFreeCell(void* cell) {
    if (!cell) return;
    uint8_t* slot = (uint8_t*)cell - kCellPrefix;
    uint32_t offset = *(uint32_t*)slot;
    if (offset == kHeapMark) {
        free(slot);
        return;
    }
    // Going back by the offset reaches the first slot, and one header before that is the chunk.
    CellChunk* c = (CellChunk*)(slot - offset) - 1;
    CellClass& k = g_classes[c->cellSize / 16 - 1];
    bool wasFull = c->freeTop == 0;
    c->freeStack[c->freeTop++] = (uint16_t)(offset / Stride(c));
    c->inUse--;
    // An empty chunk is returned to the heap at once. It must leave the chain, and current must
    // move off it, before free().
    if (c->inUse == 0) {
        if (c->prev)
            c->prev->next = c->next;
        else
            k.chain = c->next;
        if (c->next) c->next->prev = c->prev;
        if (k.current == c) k.current = c->next ? c->next : k.chain;
        free(c);
        g_cellChunks--;
        return;
    }
    // A full chunk that regains a cell moves to the front of the chain, where the search for room
    // starts. It is not the head here, so c->prev is set.
    if (wasFull && k.chain != c) {
        c->prev->next = c->next;
        if (c->next) c->next->prev = c->prev;
        c->prev = nullptr;
        c->next = k.chain;
        k.chain->prev = c;
        k.chain = c;
    }
    if (!k.current || k.current->freeTop == 0) k.current = c;
}

void* PoolAlloc(uint32_t size) {
    if (size == 0 || size > 65480) return nullptr;
    // need covers the header and is rounded up to a multiple of four, which keeps the following
    // block aligned.
    uint32_t need = (size + sizeof(Block) + 3) & ~3u;
    for (BlockChunk* c = g_blockChunks; c; c = c->next) {
        for (Block* b = c->first; b; b = b->next) {
            if (b->inUse || b->size < need) continue;
            // Split only when the rest can hold a header and at least four bytes; otherwise the
            // caller gets the whole block, so no unusable scrap is left in the list.
            if (b->size - need >= sizeof(Block) + 4) {
                Block* rest = (Block*)((uint8_t*)b + need);
                rest->size = b->size - need;
                rest->inUse = 0;
                rest->owner = c;
                rest->prev = b;
                rest->next = b->next;
                if (b->next) b->next->prev = rest;
                b->next = rest;
                b->size = need;
            }
            b->inUse = 1;
            return b + 1;
        }
    }
    // Chunks are 8192 bytes unless a single request needs more; that one gets a chunk of exactly
    // its size.
    uint32_t chunkSize = need + sizeof(BlockChunk) > 8192 ? need + sizeof(BlockChunk) : 8192;
    BlockChunk* c = (BlockChunk*)malloc(chunkSize);
    if (!c) return nullptr;
    c->tag = kChunkTag;
    c->size = chunkSize;
    c->prev = nullptr;
    c->next = g_blockChunks;
    if (g_blockChunks) g_blockChunks->prev = c;
    g_blockChunks = c;
    g_blockChunkCount++;
    Block* b = (Block*)(c + 1);
    b->size = chunkSize - sizeof(BlockChunk);
    b->inUse = 0;
    b->prev = b->next = nullptr;
    b->owner = c;
    c->first = b;
    // The new chunk is first in the list and its one free block is large enough, so this second
    // pass succeeds without going deeper.
    return PoolAlloc(size);
}

void PoolFree(void* p) {
    if (!p) return;
    Block* b = (Block*)p - 1;
    BlockChunk* c = b->owner;
    // Leaves the pool alone when the owner is null or untagged, or when the block is already
    // marked free.
    if (!c || c->tag != kChunkTag || !b->inUse) return;
    b->inUse = 0;
    if (b->next && !b->next->inUse) {
        Block* n = b->next;
        b->size += n->size;
        b->next = n->next;
        if (n->next) n->next->prev = b;
    }
    // The following block was absorbed above, so its size is carried along here. Merging both ways
    // on each free means that two free blocks never lie side by side.
    if (b->prev && !b->prev->inUse) {
        Block* q = b->prev;
        q->size += b->size;
        q->next = b->next;
        if (b->next) b->next->prev = q;
        b = q;
    }
    // With no neighbours left, the block spans the whole chunk, which can go back to the heap.
    if (!b->prev && !b->next) {
        if (c->prev)
            c->prev->next = c->next;
        else
            g_blockChunks = c->next;
        if (c->next) c->next->prev = c->prev;
        c->tag = 0;
        free(c);
        g_blockChunkCount--;
    }
}

// The record is cleared because a reused cell still holds its old bytes. Returns null when no
// memory is left.
KkcWord* KkcNewWord(void) {
    KkcWord* w = (KkcWord*)PoolAllocCell(sizeof(KkcWord));
    if (w) memset(w, 0, sizeof *w);
    return w;
}

// next is read before the cell is released. Only the records themselves are freed, not what their
// fields may point to.
void KkcFreeWords(KkcWord* list) {
    while (list) {
        KkcWord* n = list->next;
        PoolFreeCell(list);
        list = n;
    }
}
