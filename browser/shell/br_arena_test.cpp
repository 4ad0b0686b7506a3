// The best-fit allocator on the cases that show its splitting and joining.
#include "br_arena.h"

#include <gtest/gtest.h>

namespace {

// Pins down where the allocator places data by comparing returned pointers on small arenas. The
// fixture starts each of its tests without memory and destroys the arena afterwards; a test may
// create it again midway, because ArenaCreate first releases the old block. The last test works on
// the global arenas instead.
struct ArenaTest : ::testing::Test {
    Arena a{};
    void TearDown() override { ArenaDestroy(&a); }
    uint8_t* Base() { return a.start + sizeof(ArenaBlock); }
};

TEST_F(ArenaTest, ZeroBytesGivesNoArena) {
    EXPECT_FALSE(ArenaCreate(&a, 0));
    EXPECT_EQ(ArenaAlloc(&a, 1), nullptr);
}

TEST_F(ArenaTest, WholeBlockOrSplit) {
    // 1000 bytes: one free block of 995 data bytes.
    for (uint32_t n : {995u, 994u, 990u}) {
        ASSERT_TRUE(ArenaCreate(&a, 1000));
        EXPECT_EQ(ArenaAlloc(&a, n), Base()) << n;
        // Even a zero-byte request needs a free block, so null proves that no remainder was split
        // off.
        EXPECT_EQ(ArenaAlloc(&a, 0), nullptr) << n;  // given whole, nothing left
    }
    ASSERT_TRUE(ArenaCreate(&a, 1000));
    EXPECT_EQ(ArenaAlloc(&a, 996), nullptr);
    EXPECT_EQ(ArenaAlloc(&a, 989), Base());
    EXPECT_EQ(ArenaAlloc(&a, 1), Base() + 989 + 5);  // the split-off block of 1 byte
    EXPECT_EQ(ArenaAlloc(&a, 1), nullptr);
}

TEST_F(ArenaTest, FreedNeighboursJoin) {
    ASSERT_TRUE(ArenaCreate(&a, 1000));
    void* p = ArenaAlloc(&a, 100);
    void* q = ArenaAlloc(&a, 200);
    void* r = ArenaAlloc(&a, 300);
    ASSERT_TRUE(p && q && r);
    ArenaFree(p);
    ArenaFree(q);
    // The joined data is 100 + 5 + 200 = 305 bytes, an exact fit that beats the 380-byte tail.
    EXPECT_EQ(ArenaAlloc(&a, 305), p);
}

TEST_F(ArenaTest, BestFitTakesTheSmallestThatFits) {
    ASSERT_TRUE(ArenaCreate(&a, 1000));
    void* b100 = ArenaAlloc(&a, 100);
    void* k1 = ArenaAlloc(&a, 10);
    void* b50 = ArenaAlloc(&a, 50);
    void* k2 = ArenaAlloc(&a, 10);
    void* b60 = ArenaAlloc(&a, 60);
    // This asks for 735 of the 740 bytes left; 5 spare bytes cannot form a block, so no free tail
    // competes below.
    void* k3 = ArenaAlloc(&a, 1000 - 5 * 6 - 230 - 5);  // the rest, whole
    ASSERT_TRUE(b100 && k1 && b50 && k2 && b60 && k3);
    ArenaFree(b100);
    ArenaFree(b50);
    ArenaFree(b60);
    EXPECT_EQ(ArenaAlloc(&a, 40), b50);
    EXPECT_EQ(ArenaAlloc(&a, 60), b60);
    EXPECT_EQ(ArenaAlloc(&a, 60), b100);
}

TEST(ArenaGlobals, HistoryIsClearedBeforeItsMemoryGoes) {
    static int cleared;
    // Records whether the memory still stood when the hook ran.
    g_ArenaHistoryClear = [] { cleared = g_ArenaHistory.start != nullptr; };
    ASSERT_TRUE(ArenaCreateHistory(64));
    EXPECT_NE(ArenaAllocHistory(10), nullptr);
    ArenaDestroyHistory();
    EXPECT_EQ(cleared, 1);
    EXPECT_EQ(ArenaAllocHistory(1), nullptr);
    // The hook is global and would otherwise outlast this test.
    g_ArenaHistoryClear = nullptr;
    ASSERT_TRUE(ArenaCreateCache(64));
    EXPECT_NE(ArenaAllocCache(10), nullptr);
    ArenaDestroyCache();
    EXPECT_EQ(ArenaAllocCache(1), nullptr);
}

}  // namespace
