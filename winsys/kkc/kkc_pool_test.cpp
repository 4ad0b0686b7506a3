// The engine's pool: size classes, chunk capacity and release, alignment,
// the heap path above 1024 bytes and the block pool's limits and merging.
#include <gtest/gtest.h>
#include <stdint.h>

#include <vector>

#include "kkc_internal.h"

TEST(Pool, SizeClassesAndTheHeapAbove1024) {
    EXPECT_EQ(PoolAllocCell(0), nullptr);
    void* big = PoolAllocCell(1024);
    uint32_t chunks = PoolCellChunkCount();
    void* heap = PoolAllocCell(1025);
    ASSERT_TRUE(big && heap);
    EXPECT_EQ(PoolCellChunkCount(), chunks);  // 1025 bytes come from the heap
    PoolFreeCell(heap);
    PoolFreeCell(big);
    PoolFreeCell(nullptr);
}

TEST(Pool, ChunkOfSixteenByteCellsHolds408AndIsReleasedWhenEmpty) {
    EXPECT_EQ(PoolCellChunkCapacity(16), 408u);
    uint32_t before = PoolCellChunkCount();
    std::vector<void*> cells;
    for (int i = 0; i < 408; i++) cells.push_back(PoolAllocCell(16));
    EXPECT_EQ(PoolCellChunkCount(), before + 1);
    void* more = PoolAllocCell(16);
    EXPECT_EQ(PoolCellChunkCount(), before + 2);
    PoolFreeCell(more);
    EXPECT_EQ(PoolCellChunkCount(), before + 1);
    for (void* c : cells) PoolFreeCell(c);
    EXPECT_EQ(PoolCellChunkCount(), before);
    void* again = PoolAllocCell(16);
    EXPECT_EQ(PoolCellChunkCount(), before + 1);
    PoolFreeCell(again);
}

TEST(Pool, CellsAreAlignedForFourByteFields) {
    // Cells carry pointers and 32-bit attributes: every one starts on a
    // four-byte boundary, in every size class.
    std::vector<void*> cells;
    for (uint32_t size = 1; size <= 1100; size += 7) {
        void* c = PoolAllocCell(size);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ((uintptr_t)c % 4, 0u) << size;
        *(uint32_t*)c = size;
        cells.push_back(c);
    }
    for (void* c : cells) PoolFreeCell(c);
}

TEST(Pool, CellsDoNotOverlap) {
    std::vector<uint8_t*> cells;
    for (int i = 0; i < 1000; i++) {
        uint8_t* c = (uint8_t*)PoolAllocCell(48);
        memset(c, i & 0xFF, 48);
        cells.push_back(c);
    }
    for (int i = 0; i < 1000; i += 2) PoolFreeCell(cells[i]);
    for (int i = 1; i < 1000; i += 2)
        for (int k = 0; k < 48; k++) ASSERT_EQ(cells[i][k], i & 0xFF);
    for (int i = 1; i < 1000; i += 2) PoolFreeCell(cells[i]);
}

TEST(Pool, BlocksHaveTheirLimitsAndMergeWhenFreed) {
    EXPECT_EQ(PoolAlloc(0), nullptr);
    EXPECT_EQ(PoolAlloc(65481), nullptr);
    void* max = PoolAlloc(65480);
    ASSERT_NE(max, nullptr);
    memset(max, 1, 65480);
    PoolFree(max);
    uint32_t chunks = PoolBlockChunkCount();
    void* a = PoolAlloc(3000);
    void* b = PoolAlloc(3000);
    ASSERT_TRUE(a && b);
    EXPECT_EQ((uintptr_t)a % 4, 0u);
    EXPECT_EQ(PoolBlockChunkCount(), chunks + 1);
    PoolFree(a);
    PoolFree(b);
    // Both freed: the neighbours merged and the chunk went back to the heap.
    EXPECT_EQ(PoolBlockChunkCount(), chunks);
    // A block whose chunk lacks the tag is ignored.
    static uint8_t fake[64] = {};
    PoolFree(fake + 32);
}
