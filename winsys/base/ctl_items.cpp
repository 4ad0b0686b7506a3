// The item array. Item blocks come from the pool while it has room (a bump
// allocator emptied only as a whole), else from the heap.
#include "ctl_items.h"

#include <string.h>

#include "vu_heap.h"

// A block is a 32-bit length followed by that many data bytes; a slot points at the length word,
// so the data starts at block + 4.
static uint32_t blockLength(const uint8_t* block) {
    uint32_t n;
    memcpy(&n, block, 4);
    return n;
}

static void setBlockLength(uint8_t* block, uint32_t n) { memcpy(block, &n, 4); }

// Compares with the cursor, not the pool's end: only room already handed out counts, so moving the
// cursor back changes the answer for the blocks behind it.
int CtlItemIsPooled(const ItemArray* a, const void* block) {
    const uint8_t* p = (const uint8_t*)block;
    return a->poolStart && p >= a->poolStart && p < a->poolCursor;
}

// A block of n data bytes (with its length word in front), from the pool
// while more than n + 8 bytes are left in it.
static uint8_t* placeBlock(ItemArray* a, uint32_t n) {
    // The cap keeps n + 8 from wrapping in 32 bits.
    if (n > 0x7FFFFFF0u) return nullptr;
    if (a->poolStart && (uint32_t)(a->poolEnd - a->poolCursor) > n + 8) {
        uint8_t* block = a->poolCursor;
        // Length word and data, rounded up to four: 10 bytes take (10 + 7) & ~3 = 16. That is at
        // most n + 7, which the test for n + 8 covers.
        a->poolCursor += (n + 4 + 3) & ~3u;
        return block;
    }
    return (uint8_t*)VuAlloc(n + 4);
}

// Gives a block just placed back: the heap block is freed, a pool block
// taken last returns its room.
static void unplaceBlock(ItemArray* a, uint8_t* block, uint8_t* cursorBefore) {
    if (CtlItemIsPooled(a, block))
        a->poolCursor = cursorBefore;
    else
        VuFree(block);
}

// A pool block stays where it is, and its room stays used until the array is cleared.
static void freeBlock(ItemArray* a, uint8_t* block) {
    if (block && !CtlItemIsPooled(a, block)) VuFree(block);
}

static ItemArray* allocHeader(int32_t capacity) {
    // The slot limit keeps the byte size within the 32 bits it is cast to.
    if (capacity < 0 || capacity > 0x1000000) return nullptr;
    return (ItemArray*)VuAlloc((uint32_t)(sizeof(ItemArray) + (size_t)capacity * sizeof(uint8_t*)));
}

// A copy of the array with the given number of slots; the old block is
// freed and *array updated. 0 when the block cannot be had.
static int resize(ItemArray** array, int32_t capacity) {
    ItemArray* old = *array;
    ItemArray* a = allocHeader(capacity);
    if (!a) return 0;
    // The header goes along with its pool pointers and flags, and the slots still point at the
    // same blocks: only the array itself moves, not the items.
    memcpy(a, old, sizeof(ItemArray) + (size_t)old->capacity * sizeof(uint8_t*));
    a->capacity = capacity;
    VuFree(old);
    *array = a;
    return 1;
}

ItemArray* CtlItemArrayCreate(int32_t capacity, int32_t step, int32_t poolSize) {
    ItemArray* a = allocHeader(capacity);
    if (!a) return nullptr;
    // Only the header is zeroed. The slots hold nothing usable until an insert fills them, which
    // is why the item functions check the index against count.
    memset(a, 0, sizeof *a);
    a->capacity = capacity;
    a->step = step;
    if (poolSize > 0 && !CtlItemArrayAllocPool(a, poolSize)) {
        VuFree(a);
        return nullptr;
    }
    return a;
}

int CtlItemArrayAllocPool(ItemArray* a, int32_t size) {
    // One pool per array: a second would overwrite the only pointers to the first.
    if (!a || a->poolStart || size <= 0) return 0;
    uint8_t* pool = (uint8_t*)VuAlloc((uint32_t)size);
    if (!pool) return 0;
    a->poolStart = a->poolCursor = pool;
    a->poolEnd = pool + size;
    return 1;
}

int32_t CtlItemInsert(ItemArray** array, int32_t index, const void* data, uint32_t length,
                      const void* extra, uint32_t extraLength) {
    ItemArray* a = *array;
    if (index == -1) index = a->count;
    if (index < 0 || index > a->count || length > 0x7FFFFFF0u - extraLength) return -1;
    uint8_t* cursorBefore = a->poolCursor;
    uint8_t* block = placeBlock(a, length + extraLength);
    if (!block) return -1;
    // The block is placed before the slots grow, so a failed growth has to hand it back; a refused
    // insert then leaves the array as it was. A successful growth changes *array, and the caller's
    // old pointer is dead.
    if (a->count == a->capacity && (a->step <= 0 || !resize(array, a->capacity + a->step))) {
        unplaceBlock(a, block, cursorBefore);
        return -1;
    }
    a = *array;
    setBlockLength(block, length + extraLength);
    if (length) memcpy(block + 4, data, length);
    if (extraLength) memcpy(block + 4 + length, extra, extraLength);
    // In a batch CtlItemArrayReserve has already opened the gap; moving the items again for each
    // insert would push them out of their places.
    if (!(a->flags & ITEMARRAY_BATCH))
        memmove(&a->slots[index + 1], &a->slots[index],
                (size_t)(a->count - index) * sizeof(uint8_t*));
    a->slots[index] = block;
    a->count++;
    return index;
}

// Without grow the write must fit the item and its length stays. With grow the item ends at offset
// + length, which may also shorten it: 5 bytes at 8 turn 20 bytes into 13.
int32_t CtlItemWrite(ItemArray* a, int32_t index, uint32_t offset, uint32_t length,
                     const void* source, int grow) {
    if (!a || index < 0 || index >= a->count || !a->slots[index]) return -1;
    uint8_t* block = a->slots[index];
    uint32_t have = blockLength(block);
    if (offset > 0x7FFFFFF0u || length > 0x7FFFFFF0u - offset) return -1;
    uint32_t end = offset + length;
    if (!grow) {
        if (end > have) return -1;
    } else {
        if (end > have) {
            // The new block is had before the old one is given up, so a failure leaves the item
            // unchanged.
            uint8_t* bigger = placeBlock(a, end);
            if (!bigger) return -1;
            memcpy(bigger, block, 4 + (size_t)have);
            freeBlock(a, block);
            a->slots[index] = block = bigger;
        }
        setBlockLength(block, end);
    }
    if (length) memcpy(block + 4 + offset, source, length);
    return (int32_t)length;
}

uint32_t CtlItemRead(ItemArray* a, int32_t index, uint32_t offset, uint32_t length,
                     void* destination) {
    if (!a || index < 0 || index >= a->count || !a->slots[index]) return 0;
    const uint8_t* block = a->slots[index];
    uint32_t have = blockLength(block);
    if (offset >= have) return 0;
    // Clips to the item's end without adding offset and length, which could wrap: from 10 bytes, 8
    // asked at offset 7 give 3.
    uint32_t n = have - offset < length ? have - offset : length;
    memcpy(destination, block + 4 + offset, n);
    return n;
}

int CtlItemDelete(ItemArray* a, int32_t index) {
    if (!a || index < 0 || index >= a->count) return 1;
    freeBlock(a, a->slots[index]);
    memmove(&a->slots[index], &a->slots[index + 1],
            (size_t)(a->count - index - 1) * sizeof(uint8_t*));
    a->count--;
    return 1;
}

// An empty item and a missing one both give 0; CtlItemData tells them apart by returning null only
// for the missing one.
uint32_t CtlItemLength(ItemArray* a, int32_t index) {
    if (!a || index < 0 || index >= a->count || !a->slots[index]) return 0;
    return blockLength(a->slots[index]);
}

void* CtlItemData(ItemArray* a, int32_t index) {
    if (!a || index < 0 || index >= a->count || !a->slots[index]) return nullptr;
    return a->slots[index] + 4;
}

void CtlItemArrayClear(ItemArray* a) {
    if (!a) return;
    // The blocks go before the cursor is reset, since CtlItemIsPooled needs the cursor to keep
    // pool blocks away from VuFree.
    for (int32_t i = a->count - 1; i >= 0; i--) freeBlock(a, a->slots[i]);
    a->count = 0;
    a->poolCursor = a->poolStart;
}

void CtlItemArrayDestroy(ItemArray* a) {
    if (!a) return;
    CtlItemArrayClear(a);
    VuFree(a->poolStart);
    VuFree(a);
}

int32_t CtlItemArrayReserve(ItemArray** array, int32_t number, int32_t index) {
    ItemArray* a = *array;
    if (number < 0 || number > 0x1000000) return -1;
    if (a->count + number > a->capacity) {
        if (a->step <= 0) return -1;
        int32_t need = a->count + number - a->capacity;
        // Whole steps, rounded up: 10 items in 10 slots, 5 more and a step of 4 need (5 + 3) / 4 =
        // 2 steps, so 18 slots.
        int32_t k = (need + a->step - 1) / a->step;
        if (!resize(array, a->capacity + k * a->step)) return -1;
        a = *array;
    }
    // Moves the items from index on up by number slots. The count stays, so the caller must fill
    // the gap in order from index and then call CtlItemArrayEndBatch.
    if (index >= 0 && index < a->count)
        memmove(&a->slots[index + number], &a->slots[index],
                (size_t)(a->count - index) * sizeof(uint8_t*));
    a->flags |= ITEMARRAY_BATCH;
    return a->capacity;
}

void CtlItemArrayEndBatch(ItemArray* a, int32_t reserved, int32_t index, int32_t inserted,
                          ItemCompareFn compare) {
    if (!a) return;
    int32_t countBefore = a->count - inserted;
    if (index >= 0 && index < countBefore && inserted < reserved) {
        int32_t behind = countBefore - index;
        // The items behind the gap come down to the last one inserted: with 10 items, 5 slots
        // reserved at 2 and 3 filled, the 8 items at slot 7 move to slot 5.
        memmove(&a->slots[index + inserted], &a->slots[index + reserved],
                (size_t)behind * sizeof(uint8_t*));
    } else if (compare) {
        CtlItemArraySort(0, 0, a->slots, a->count, compare);
    }
    a->flags &= ~ITEMARRAY_BATCH;
}

// Sift down position i (counted from 1) within m items; slot k - 1 holds
// position k.
static void siftDown(uint32_t a, uint32_t b, uint8_t** slots, int32_t i, int32_t m,
                     ItemCompareFn compare) {
    uint8_t* kept = slots[i - 1];
    while (i <= m / 2) {
        int32_t c = 2 * i;
        // Picks the child that comes later in the order, so the last item of all rises to position
        // 1.
        if (c < m && compare(a, b, slots[c - 1] + 4, slots[c] + 4)) c++;
        if (!compare(a, b, kept + 4, slots[c - 1] + 4)) break;
        slots[i - 1] = slots[c - 1];
        i = c;
    }
    slots[i - 1] = kept;
}

void CtlItemArraySort(uint32_t a, uint32_t b, uint8_t** slots, int32_t count,
                      ItemCompareFn compare) {
    if (!slots || !compare || count < 2) return;
    // Heap sort in place: positions above count / 2 have no children, so building starts there.
    // Each round then swaps the last item in order to the end and shrinks the heap by one. Equal
    // items may change places.
    for (int32_t i = count / 2; i >= 1; i--) siftDown(a, b, slots, i, count, compare);
    for (int32_t n = count; n > 1;) {
        uint8_t* t = slots[0];
        slots[0] = slots[n - 1];
        slots[n - 1] = t;
        n--;
        siftDown(a, b, slots, 1, n, compare);
    }
}
