// The toolkit's memory hooks over the program heap. A block carries its
// size in front so that a resize knows how much to keep.
#include <vu_heap.h>

#include "crypt.h"

namespace {
struct CryptBlockHead {
    uint32_t size;
    uint32_t reserved;  // keeps the block 8-byte aligned
};
static_assert(sizeof(CryptBlockHead) == 8, "the block head");
}  // namespace

static CryptBlockHead* CryptHead(void* block) { return (CryptBlockHead*)block - 1; }

void* CryptAlloc(uint32_t size) {
    if (size == 0) size = 1;
    if (size > 0xFFFFFFFFu - sizeof(CryptBlockHead)) return nullptr;
    CryptBlockHead* head = (CryptBlockHead*)VuAlloc(size + sizeof(CryptBlockHead));
    if (!head) return nullptr;
    head->size = size;
    head->reserved = 0;
    return head + 1;
}

void CryptFree(void* block) {
    if (!block) return;
    CryptBlockHead* head = CryptHead(block);
    // Toolkit blocks hold digest input and state: none is left on the heap.
    CryptFill(block, 0, head->size);
    VuFree(head);
}

void* CryptRealloc(void* block, uint32_t size) {
    if (!block) return CryptAlloc(size);
    if (size == 0) size = 1;
    void* grown = CryptAlloc(size);
    if (grown) {
        const uint32_t old = CryptHead(block)->size;
        CryptCopy(grown, block, old < size ? old : size);
    }
    // The old block goes in either case: a caller whose resize failed owns
    // nothing any more.
    CryptFree(block);
    return grown;
}

void CryptCopy(void* target, const void* source, uint32_t length) {
    uint8_t* t = (uint8_t*)target;
    const uint8_t* s = (const uint8_t*)source;
    for (uint32_t i = 0; i < length; ++i) t[i] = s[i];
}

// Through a volatile pointer, so that clearing a secret just before its
// block is freed or goes out of scope is never left out by the compiler.
void CryptFill(void* block, uint8_t value, uint32_t length) {
    volatile uint8_t* p = (volatile uint8_t*)block;
    for (uint32_t i = 0; i < length; ++i) p[i] = value;
}
