// The memory-control-block arena on a plain image of conventional memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "dos_impl.h"

namespace {

struct Image {
    std::vector<uint8_t> mem = std::vector<uint8_t>(0x100000);
    DosArena a{mem.data(), 0x0200, 0xA000};
    Image() { DosArenaInit(&a); }
    uint8_t type(uint16_t seg) { return mem[(seg - 1) * 16u]; }
    uint16_t owner(uint16_t seg) {
        return (uint16_t)(mem[(seg - 1) * 16u + 1] | mem[(seg - 1) * 16u + 2] << 8);
    }
    uint16_t size(uint16_t seg) {
        return (uint16_t)(mem[(seg - 1) * 16u + 3] | mem[(seg - 1) * 16u + 4] << 8);
    }
};

constexpr uint16_t kTotal = 0xA000 - 0x0200 - 1;  // paragraphs of the one free block

TEST(DosArena, FirstFitWithRealMcbs) {
    Image m;
    uint16_t err = 99, largest = 0;
    uint16_t a = DosArenaAlloc(&m.a, 0x10, 0x1234, &err, &largest);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(a, 0x0201);
    EXPECT_EQ(m.type(a), 'M');
    EXPECT_EQ(m.owner(a), 0x1234);
    EXPECT_EQ(m.size(a), 0x10);
    uint16_t b = DosArenaAlloc(&m.a, 0x20, 0x1234, &err, &largest);
    EXPECT_EQ(b, a + 0x11);
    // The rest is one free 'Z' block reaching the end of conventional memory.
    uint16_t rest = b + 0x21;
    EXPECT_EQ(m.type(rest), 'Z');
    EXPECT_EQ(m.owner(rest), 0);
    EXPECT_EQ(rest + m.size(rest), 0xA000);
    EXPECT_EQ(DosArenaCheck(&m.a), 0);
}

TEST(DosArena, TooLargeAnswersEightAndTheLargestBlock) {
    Image m;
    uint16_t err, largest;
    EXPECT_EQ(DosArenaAlloc(&m.a, 0xFFFF, 1, &err, &largest), 0);
    EXPECT_EQ(err, DOSERR_NO_MEMORY);
    EXPECT_EQ(largest, kTotal);
    uint16_t a = DosArenaAlloc(&m.a, 0x100, 1, &err, &largest);
    ASSERT_NE(a, 0);
    EXPECT_EQ(DosArenaAlloc(&m.a, 0xFFFF, 1, &err, &largest), 0);
    EXPECT_EQ(largest, kTotal - 0x101);
    // Exactly the largest fits.
    EXPECT_NE(DosArenaAlloc(&m.a, largest, 1, &err, &largest), 0);
    EXPECT_EQ(DosArenaAlloc(&m.a, 1, 1, &err, &largest), 0);
    EXPECT_EQ(largest, 0);
    EXPECT_EQ(DosArenaCheck(&m.a), 0);
}

TEST(DosArena, FreedNeighboursJoin) {
    Image m;
    uint16_t e, l;
    uint16_t a = DosArenaAlloc(&m.a, 0x10, 1, &e, &l);
    uint16_t b = DosArenaAlloc(&m.a, 0x10, 1, &e, &l);
    uint16_t c = DosArenaAlloc(&m.a, 0x10, 1, &e, &l);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(DosArenaFree(&m.a, b), 0);
    EXPECT_EQ(DosArenaFree(&m.a, a), 0);
    // a and b with b's MCB make one block of 21h paragraphs at a.
    EXPECT_EQ(DosArenaAlloc(&m.a, 0x21, 2, &e, &l), a);
    EXPECT_EQ(m.size(a), 0x21);
    EXPECT_EQ(DosArenaFree(&m.a, c), 0);
    EXPECT_EQ(DosArenaFree(&m.a, a), 0);
    EXPECT_EQ(m.type(a), 'Z');
    EXPECT_EQ(m.size(a), kTotal);
}

TEST(DosArena, ResizeShrinksGrowsAndFailsCleanly) {
    Image m;
    uint16_t e, l;
    uint16_t a = DosArenaAlloc(&m.a, 0x40, 1, &e, &l);
    uint16_t b = DosArenaAlloc(&m.a, 0x10, 1, &e, &l);
    EXPECT_EQ(DosArenaResize(&m.a, a, 0x20, &l), 0);
    EXPECT_EQ(m.size(a), 0x20);
    EXPECT_EQ(m.owner(a + 0x21), 0);  // the cut-off part is free
    EXPECT_EQ(DosArenaResize(&m.a, a, 0x40, &l), 0);
    EXPECT_EQ(m.size(a), 0x40);
    EXPECT_EQ(m.owner(b), 1);
    // b is in the way: a cannot grow; the answer is what it could have.
    EXPECT_EQ(DosArenaResize(&m.a, a, 0x41, &l), DOSERR_NO_MEMORY);
    EXPECT_EQ(l, 0x40);
    EXPECT_EQ(m.size(a), 0x40);
    // b, the last used block, can grow up to the end.
    EXPECT_EQ(DosArenaResize(&m.a, b, 0xFFFF, &l), DOSERR_NO_MEMORY);
    EXPECT_EQ(l, kTotal - 0x41);  // past a (40h) and its own MCB
    EXPECT_EQ(m.size(b), 0x10);
    EXPECT_EQ(DosArenaResize(&m.a, b, l, &l), 0);
    EXPECT_EQ(m.type(b), 'Z');
    EXPECT_EQ(DosArenaCheck(&m.a), 0);
}

TEST(DosArena, BadBlocksAndBrokenChains) {
    Image m;
    uint16_t e, l;
    uint16_t a = DosArenaAlloc(&m.a, 0x10, 1, &e, &l);
    EXPECT_EQ(DosArenaFree(&m.a, a + 1), DOSERR_BAD_BLOCK);
    EXPECT_EQ(DosArenaFree(&m.a, 0x9000), DOSERR_BAD_BLOCK);
    EXPECT_EQ(DosArenaResize(&m.a, 0x1234, 1, &l), DOSERR_BAD_BLOCK);
    m.mem[(a - 1) * 16u] = 'X';  // a program wrote over its MCB
    EXPECT_EQ(DosArenaCheck(&m.a), DOSERR_MCB_DESTROYED);
    EXPECT_EQ(DosArenaFree(&m.a, a), DOSERR_MCB_DESTROYED);
    EXPECT_EQ(DosArenaAlloc(&m.a, 1, 1, &e, &l), 0);
    EXPECT_EQ(e, DOSERR_MCB_DESTROYED);
}

TEST(DosArena, ABlockClaimingMemoryPastTheEndIsNeitherSplitNorJoined) {
    Image m;
    uint16_t e, l;
    const uint16_t a = DosArenaAlloc(&m.a, 0x10, 1, &e, &l);
    const uint16_t b = DosArenaAlloc(&m.a, 0x10, 1, &e, &l);
    const std::vector<uint8_t> rom(m.mem.begin() + 0xA0000, m.mem.end());
    // A program wrote a size over its MCB that reaches into the ROMs.
    m.mem[(a - 1) * 16u + 3] = 0xFF;
    m.mem[(a - 1) * 16u + 4] = 0xFF;
    EXPECT_EQ(DosArenaResize(&m.a, a, 0xE000, &l), DOSERR_MCB_DESTROYED);
    EXPECT_EQ(DosArenaFree(&m.a, a), DOSERR_MCB_DESTROYED);
    // Nor is the free block after b, claiming as much, joined to b.
    m.mem[(a - 1) * 16u + 3] = 0x10;
    m.mem[(a - 1) * 16u + 4] = 0x00;
    const uint16_t rest = b + 0x11;
    m.mem[(rest - 1) * 16u + 3] = 0xFF;
    m.mem[(rest - 1) * 16u + 4] = 0xFF;
    EXPECT_EQ(DosArenaResize(&m.a, b, 0x8000, &l), DOSERR_NO_MEMORY);
    EXPECT_EQ(DosArenaResize(&m.a, b, 0x08, &l), 0);
    EXPECT_EQ(m.size(b), 0x08);
    EXPECT_TRUE(std::equal(rom.begin(), rom.end(), m.mem.begin() + 0xA0000));
}

TEST(DosArena, FreeOwnedByReleasesOneProgramsBlocks) {
    Image m;
    uint16_t e, l;
    uint16_t a = DosArenaAlloc(&m.a, 0x10, 0x500, &e, &l);
    uint16_t b = DosArenaAlloc(&m.a, 0x10, 0x600, &e, &l);
    uint16_t c = DosArenaAlloc(&m.a, 0x10, 0x500, &e, &l);
    DosArenaFreeOwnedBy(&m.a, 0x500);
    EXPECT_EQ(m.owner(a), 0);
    EXPECT_EQ(m.owner(b), 0x600);
    EXPECT_EQ(m.owner(c), 0);
    EXPECT_EQ(m.type(c), 'Z');  // joined with the free rest
    EXPECT_EQ(DosArenaCheck(&m.a), 0);
}

}  // namespace
