// The item array: a growable array of pointers to variable-length items
// (a 32-bit length, then that many bytes the owner lays out), with an
// optional byte pool and batch insertion. The list box and the menu keep
// their items in one.
#pragma once
#include <stdint.h>

#pragma pack(push, 1)
struct ItemArray {
    int32_t count;
    int32_t capacity;
    int32_t step;    // slots added when the slots run out
    uint32_t flags;  // ITEMARRAY_BATCH
    uint8_t* poolStart;
    uint8_t* poolCursor;
    uint8_t* poolEnd;
    uint8_t* slots[];  // capacity slots; 0 .. count-1 hold items in order
};
#pragma pack(pop)
static_assert(sizeof(ItemArray) == 16 + 3 * sizeof(void*), "header, then the slots");

enum : uint32_t { ITEMARRAY_BATCH = 1 };

// Nonzero when the item with data x must come before the one with data y;
// a and b are handed through from the sort call.
typedef int (*ItemCompareFn)(uint32_t a, uint32_t b, const void* x, const void* y);

ItemArray* CtlItemArrayCreate(int32_t capacity, int32_t step, int32_t poolSize);
int CtlItemArrayAllocPool(ItemArray* array, int32_t size);
int32_t CtlItemInsert(ItemArray** array, int32_t index, const void* data, uint32_t length,
                      const void* extra, uint32_t extraLength);
int32_t CtlItemWrite(ItemArray* array, int32_t index, uint32_t offset, uint32_t length,
                     const void* source, int grow);
uint32_t CtlItemRead(ItemArray* array, int32_t index, uint32_t offset, uint32_t length,
                     void* destination);
int CtlItemDelete(ItemArray* array, int32_t index);
uint32_t CtlItemLength(ItemArray* array, int32_t index);
void* CtlItemData(ItemArray* array, int32_t index);
void CtlItemArrayClear(ItemArray* array);
void CtlItemArrayDestroy(ItemArray* array);
int32_t CtlItemArrayReserve(ItemArray** array, int32_t number, int32_t index);
void CtlItemArrayEndBatch(ItemArray* array, int32_t reserved, int32_t index, int32_t inserted,
                          ItemCompareFn compare);
void CtlItemArraySort(uint32_t a, uint32_t b, uint8_t** slots, int32_t count,
                      ItemCompareFn compare);
// Whether an item block lies in the array's pool (and so is never freed
// singly).
int CtlItemIsPooled(const ItemArray* array, const void* block);
