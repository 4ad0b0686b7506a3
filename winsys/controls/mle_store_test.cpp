// The multi-line edit control's private heap: the first segment, first fit,
// merging inside 64 KB windows only, reallocation, the record caches and
// destruction, and a random workload checked against a plain model of which
// bytes are handed out.
#include <gtest/gtest.h>
#include <malloc.h>
#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <map>
#include <random>
#include <vector>

#include "mle_internal.h"
#include "vu_test_value.h"

namespace {

uintptr_t Addr(const void* p) { return (uintptr_t)p; }
uint32_t Low16(const void* p) { return (uint32_t)(Addr(p) & 0xFFFF); }

std::vector<MleChunkDesc*> Chunks(const MleStore& s) {
    std::vector<MleChunkDesc*> v;
    for (MleChunkDesc* d = s.freeHead; d; d = d->next) v.push_back(d);
    return v;
}

int Segments(const MleStore& s) {
    int n = 0;
    for (MleSegmentDesc* d = s.segHead; d; d = d->next) n++;
    return n;
}

uint32_t FreeBytes(const MleStore& s) {
    uint32_t n = 0;
    for (MleChunkDesc* d : Chunks(s)) n += d->size;
    return n;
}

// Every chunk keeps inside its 64 KB window without its last byte, the list
// links agree, and no two chunks overlap.
void ExpectSound(const MleStore& s) {
    std::vector<std::pair<uintptr_t, uintptr_t>> ranges;
    MleChunkDesc* prev = nullptr;
    for (MleChunkDesc* d = s.freeHead; d; d = d->next) {
        EXPECT_EQ(V(d->prev), prev);
        prev = d;
        if (!d->size) {
            EXPECT_EQ(V(d->address), nullptr);
            continue;
        }
        EXPECT_LE(V(Low16(d->address) + d->size), 0x10000u);
        ranges.push_back({Addr(d->address), Addr(d->address) + d->size});
        // A descriptor is never inside the chunk it describes.
        EXPECT_TRUE(Addr(d) + 14 <= Addr(d->address) || Addr(d) >= Addr(d->address) + d->size);
    }
    std::sort(ranges.begin(), ranges.end());
    for (size_t i = 1; i < ranges.size(); i++)
        EXPECT_LE(V(ranges[i - 1].second), V(ranges[i].first));
}

struct Store : ::testing::Test {
    MleInstance* inst = nullptr;
    void SetUp() override {
        inst = CtlMleCreateInstance(0);
        ASSERT_TRUE(inst);
    }
    void TearDown() override {
        if (inst) {
            EXPECT_EQ(V(CtlMleStoreDestroy(inst->store.segHead, 0)), 1);
        }
    }
    MleStore* S() { return &inst->store; }
    void* Alloc(uint32_t n) { return CtlMleStoreAlloc(n, S(), 0); }
    int Free(void* p, uint32_t n) { return CtlMleStoreFree(p, n, S(), 0); }
};

TEST_F(Store, NewControlHasItsInstanceBlockAsOneChunk) {
    ASSERT_EQ(V(Chunks(*S()).size()), 1u);
    MleChunkDesc* c = S()->freeHead;
    EXPECT_EQ(c, V(&inst->firstChunk));
    EXPECT_EQ(V(c->address), V((uint8_t*)(&inst->firstChunk + 1)));
    EXPECT_EQ(V(Addr(c->address) + c->size), Addr(inst) + 16384);
    EXPECT_EQ(Addr(inst) % 16384, 0u);
    EXPECT_EQ(Segments(*S()), 1);
    EXPECT_EQ(V(S()->segHead->kind), 0x4000);
    // A request larger than the chunk adds a 64 KB segment; the instance
    // chunk stays as it was.
    const uint16_t before = c->size;
    uint8_t* p = (uint8_t*)Alloc(before + 1u);
    ASSERT_TRUE(p);
    EXPECT_EQ(Segments(*S()), 2);
    EXPECT_EQ(Addr(p) % 65536, 0u) << "the segment starts a 64 KB window";
    EXPECT_EQ(V(S()->segHead->kind), 0xFFFF);
    // Its descriptor came from the instance chunk (14 bytes), the rest of
    // the segment (65535 bytes, the last byte never used) is free.
    EXPECT_EQ(V(c->size), before - 28);  // segment and chunk descriptors
    EXPECT_EQ(FreeBytes(*S()), (uint32_t)(before - 28) + 65535 - (before + 1u));
    ExpectSound(*S());
}

TEST_F(Store, ExactRequestConsumesTheChunkAndItsDescriptorReturns) {
    // Split the instance chunk: [a][b][rest]; free b, so b has its own
    // descriptor carved from the end of the rest.
    uint8_t* a = (uint8_t*)Alloc(100);
    uint8_t* b = (uint8_t*)Alloc(50);
    ASSERT_EQ(b, a + 100);
    ASSERT_EQ(Free(b, 50), 1);
    // b merged with the rest (it touches it): no new descriptor.
    EXPECT_EQ(V(Chunks(*S()).size()), 1u);
    uint8_t* b2 = (uint8_t*)Alloc(50);
    EXPECT_EQ(b2, b);
    // Free a: it does not touch the free chunk (b2 is between): a new
    // descriptor carved from the free chunk's end.
    ASSERT_EQ(Free(a, 100), 1);
    std::vector<MleChunkDesc*> v = Chunks(*S());
    ASSERT_EQ(V(v.size()), 2u);
    MleChunkDesc* ad = v[0]->address == a ? v[0] : v[1];
    ASSERT_EQ(V(ad->address), a);
    // A request of exactly 100 bytes takes a's chunk whole; its descriptor's
    // 14 bytes sit at the end of the big chunk and merge back into it.
    const uint32_t freeBefore = FreeBytes(*S());
    EXPECT_EQ(Alloc(100), a);
    EXPECT_EQ(V(Chunks(*S()).size()), 1u);
    EXPECT_EQ(FreeBytes(*S()), freeBefore - 100 + 14);
    ExpectSound(*S());
}

TEST_F(Store, ADescriptorWithNoNeighbourBecomesEmpty) {
    // [x][gap-owner][y]: free x and y separately (each its own chunk), then
    // consume x exactly: its descriptor, carved far away and touching no
    // chunk, becomes an empty descriptor at the front of the list.
    uint8_t* x = (uint8_t*)Alloc(30);
    uint8_t* g = (uint8_t*)Alloc(30);
    uint8_t* y = (uint8_t*)Alloc(30);
    uint8_t* h = (uint8_t*)Alloc(30);  // keeps y away from the rest
    ASSERT_TRUE(x && g && y && h);
    ASSERT_EQ(Free(x, 30), 1);  // descriptor carved from the end of the rest
    ASSERT_EQ(Free(y, 30), 1);  // a second carved descriptor, just below
    ASSERT_EQ(Alloc(30), x);
    // x's descriptor lay right below... its neighbours are descriptors, not
    // chunks, unless it touched the rest; either way the heap stays sound
    // and the bytes are accounted for.
    ExpectSound(*S());
    bool sawEmpty = false;
    for (MleChunkDesc* d : Chunks(*S()))
        if (!d->size) sawEmpty = true;
    // The y descriptor sits between x's and the rest, so x's could not merge.
    EXPECT_TRUE(sawEmpty);
    EXPECT_EQ(V(S()->freeHead->size), 0) << "empty descriptors gather at the front";
    // The empty descriptor is reused by the next free that needs one.
    const size_t n = Chunks(*S()).size();
    ASSERT_EQ(Free(g, 30), 1);
    EXPECT_EQ(V(Chunks(*S()).size()), n) << "g merged with y's chunk";
    ExpectSound(*S());
}

TEST_F(Store, MiddleSliceFreedAloneThenBothSidesMergeIntoOne) {
    uint8_t* p = (uint8_t*)Alloc(60000);  // a 64 KB segment of its own
    ASSERT_TRUE(p);
    uint8_t* keep = (uint8_t*)Alloc(5535);  // the rest of that segment
    ASSERT_EQ(keep, p + 60000);
    const size_t base = Chunks(*S()).size();
    ASSERT_EQ(Free(p + 20000, 20000), 1);
    EXPECT_EQ(V(Chunks(*S()).size()), base + 1);
    ASSERT_EQ(Free(p, 20000), 1);  // grows the middle chunk downwards
    EXPECT_EQ(V(Chunks(*S()).size()), base + 1);
    ASSERT_EQ(Free(p + 40000, 20000), 1);  // and upwards
    std::vector<MleChunkDesc*> v = Chunks(*S());
    ASSERT_EQ(V(v.size()), base + 1);
    bool found = false;
    for (MleChunkDesc* d : v)
        if (d->address == p) {
            EXPECT_EQ(V(d->size), 60000);
            found = true;
        }
    EXPECT_TRUE(found);
    // With the rest back too, the whole segment is one 65535-byte chunk again
    // (this needs the segment to start a 64 KB window).
    ASSERT_EQ(Free(keep, 5535), 1);
    found = false;
    for (MleChunkDesc* d : Chunks(*S()))
        if (d->address == p) {
            EXPECT_EQ(V(d->size), 65535);
            found = true;
        }
    EXPECT_TRUE(found);
    ExpectSound(*S());
}

TEST(StoreWindows, ChunksTouchingAcrossA64KBoundaryNeverMerge) {
    // A hand-made free list over a buffer that spans a window boundary.
    std::vector<uint8_t> buf(3 * 65536);
    uint8_t* w = (uint8_t*)((Addr(buf.data()) + 0xFFFF) & ~(uintptr_t)0xFFFF) + 65536;
    MleChunkDesc descs[2] = {};
    MleStore s = {&descs[0], nullptr};
    // descs[0]: a chunk at the start of the upper window; descs[1]: empty.
    descs[0] = {100, w, &descs[1], nullptr};
    descs[1] = {0, nullptr, nullptr, &descs[0]};
    // A block ending exactly at the boundary, below the chunk.
    ASSERT_EQ(CtlMleStoreFree(w - 200, 200, &s, 0), 1);
    EXPECT_EQ(V(descs[0].address), w);
    EXPECT_EQ(V(descs[0].size), 100);
    EXPECT_EQ(V(descs[1].address), w - 200) << "the block took the empty descriptor";
    EXPECT_EQ(V(descs[1].size), 200);
    // And upwards: a chunk ending at the boundary does not grow across it.
    MleChunkDesc e[2] = {};
    MleStore t = {&e[0], nullptr};
    e[0] = {200, w - 200, &e[1], nullptr};
    e[1] = {0, nullptr, nullptr, &e[0]};
    ASSERT_EQ(CtlMleStoreFree(w, 50, &t, 0), 1);
    EXPECT_EQ(V(e[0].size), 200);
    EXPECT_EQ(V(e[1].address), w);
    // Inside one window the same blocks do merge.
    MleChunkDesc f[1] = {};
    MleStore u = {&f[0], nullptr};
    f[0] = {200, w + 1000, nullptr, nullptr};
    ASSERT_EQ(CtlMleStoreFree(w + 800, 200, &u, 0), 1);
    EXPECT_EQ(V(f[0].address), w + 800);
    EXPECT_EQ(V(f[0].size), 400);
}

TEST_F(Store, ShrinkKeepsTheAddressGrowMoves) {
    uint8_t* p = (uint8_t*)Alloc(300);
    memset(p, 'x', 300);
    EXPECT_EQ(CtlMleStoreRealloc(p, 300, 100, S(), 0), p);
    uint8_t* q = (uint8_t*)CtlMleStoreRealloc(p, 100, 400, S(), 0);
    ASSERT_TRUE(q);
    EXPECT_NE(q, p);
    for (int i = 0; i < 100; i++) ASSERT_EQ(q[i], 'x');
    ExpectSound(*S());
}

TEST_F(Store, SizesAbove16BitsAreRefusedNotCutShort) {
    const uint32_t freeBefore = FreeBytes(*S());
    EXPECT_EQ(Alloc(65536 + 10), nullptr);
    EXPECT_EQ(Alloc(0x10000), nullptr);
    EXPECT_EQ(FreeBytes(*S()), freeBefore);
    EXPECT_EQ(Segments(*S()), 1);
    EXPECT_NE(Alloc(65535), nullptr) << "the largest size still fits a segment";
}

TEST_F(Store, RecordCachesHoldUpTo5000) {
    std::vector<MleLine*> lines;
    for (int i = 0; i < 5001; i++) {
        MleLine* l = CtlMleAllocLineRec(inst);
        ASSERT_TRUE(l);
        lines.push_back(l);
    }
    for (int i = 0; i < 5000; i++) CtlMleFreeLineRec(inst, lines[i]);
    EXPECT_EQ(V(inst->idleLineCount), 5000);
    const uint32_t freeBefore = FreeBytes(*S());
    CtlMleFreeLineRec(inst, lines[5000]);
    EXPECT_EQ(V(inst->idleLineCount), 5000);
    EXPECT_EQ(FreeBytes(*S()), freeBefore + 20) << "the 5001st went back to the store";
    // Popping clears the link and takes the most recent record.
    MleLine* l = CtlMleAllocLineRec(inst);
    EXPECT_EQ(l, lines[4999]);
    EXPECT_EQ(V(l->next), nullptr);
    EXPECT_EQ(V(inst->idleLineCount), 4999);
    // Rows alike, 22 bytes.
    MleRow* r = CtlMleAllocRowRec(inst);
    uint8_t* before = (uint8_t*)r;
    CtlMleFreeRowRec(inst, r);
    EXPECT_EQ(V(inst->idleRowCount), 1);
    EXPECT_EQ((uint8_t*)CtlMleAllocRowRec(inst), before);
    ExpectSound(*S());
}

TEST(StoreDestroy, FreesEverySegmentOnceTheInstanceBlockLast) {
    void* ps[40];
    struct mallinfo2 m0 = mallinfo2();
    MleInstance* inst = CtlMleCreateInstance(0);
    ASSERT_TRUE(inst);
    for (int i = 0; i < 40; i++) ps[i] = CtlMleStoreAlloc(30000, &inst->store, 0);
    for (int i = 0; i < 40; i += 2) CtlMleStoreFree(ps[i], 30000, &inst->store, 0);
    EXPECT_GE(V(Segments(inst->store)), 20);
    MleSegmentDesc* last = inst->store.segHead;
    while (last->next) last = last->next;
    EXPECT_EQ(V(last->kind), 0x4000) << "the instance block is freed last";
    EXPECT_EQ(last, V(&inst->firstSegment));
    ASSERT_EQ(V(CtlMleStoreDestroy(inst->store.segHead, 0)), 1);
    struct mallinfo2 m1 = mallinfo2();
    EXPECT_EQ(m1.uordblks + m1.hblkhd, m0.uordblks + m0.hblkhd);
}

TEST(StoreSelf, ASelfDescribingSegmentWhenNoDescriptorCanBeFound) {
    // A store with no free memory at all: a freed block needs a descriptor,
    // and only a new self-describing segment can give one.
    std::vector<uint8_t> buf(64);
    MleStore s = {nullptr, nullptr};
    ASSERT_EQ(V(CtlMleStoreFree(buf.data() + 20, 10, &s, 0)), 1);
    ASSERT_EQ(Segments(s), 1);
    EXPECT_EQ(V(s.segHead->kind), 0xFFFF);
    uint8_t* block = (uint8_t*)s.segHead - 14;
    EXPECT_EQ(Addr(block) % 65536, 0u) << "the segment starts a 64 KB window";
    const MleChunkDesc* self = (const MleChunkDesc*)block;
    // Its chunk starts at byte 29; the new descriptor is its first 14 bytes.
    EXPECT_EQ(V(self->address), block + 29 + 14);
    EXPECT_EQ(V(self->size), 65507 - 14);
    std::vector<MleChunkDesc*> v = Chunks(s);
    ASSERT_EQ(V(v.size()), 2u);
    EXPECT_TRUE(v[0]->address == buf.data() + 20 || v[1]->address == buf.data() + 20);
    ExpectSound(s);
    EXPECT_EQ(V(CtlMleStoreDestroy(s.segHead, 0)), 1);
}

// Random allocations and frees (whole blocks and slices of them) against a
// model of the bytes handed out: no two live blocks overlap, no free chunk
// covers a live byte, and contents survive.
TEST(StoreRandom, AllocationsNeverOverlapAndFreedBytesComeBack) {
    for (uint32_t seed = 1; seed <= 40; seed++) {
        std::mt19937 rng(seed);
        MleInstance* inst = CtlMleCreateInstance(0);
        ASSERT_TRUE(inst);
        std::map<uintptr_t, std::pair<uint32_t, uint8_t>> live;  // start -> size, fill
        for (int step = 0; step < 1500; step++) {
            const uint32_t r = rng() % 10;
            if (r < 5 || live.empty()) {
                const uint32_t n = rng() % 4 == 0 ? 1 + rng() % 20000 : 1 + rng() % 300;
                uint8_t* p = (uint8_t*)CtlMleStoreAlloc(n, &inst->store, 0);
                ASSERT_TRUE(p) << seed;
                const uint8_t fill = (uint8_t)rng();
                memset(p, fill, n);
                auto it = live.upper_bound(Addr(p));
                if (it != live.end()) {
                    ASSERT_LE(Addr(p) + n, V(it->first)) << seed;
                }
                if (it != live.begin()) {
                    --it;
                    ASSERT_LE(V(it->first + it->second.first), Addr(p)) << seed;
                }
                live[Addr(p)] = {n, fill};
            } else {
                auto it = live.begin();
                std::advance(it, rng() % live.size());
                const uintptr_t p = it->first;
                const auto [n, fill] = it->second;
                for (uint32_t i = 0; i < n; i++) ASSERT_EQ(((uint8_t*)p)[i], fill) << seed;
                live.erase(it);
                if (r < 8 || n < 3) {
                    ASSERT_EQ(V(CtlMleStoreFree((void*)p, n, &inst->store, 0)), 1);
                } else {
                    // Free a middle slice; the two ends stay live.
                    const uint32_t a = 1 + rng() % (n - 2), b = a + 1 + rng() % (n - a - 1);
                    ASSERT_EQ(V(CtlMleStoreFree((void*)(p + a), b - a, &inst->store, 0)), 1);
                    live[p] = {a, fill};
                    if (b < n) live[p + b] = {n - b, fill};
                }
            }
        }
        ExpectSound(inst->store);
        for (MleChunkDesc* d = inst->store.freeHead; d; d = d->next) {
            if (!d->size) continue;
            auto it = live.upper_bound(Addr(d->address));
            if (it != live.end()) {
                ASSERT_LE(V(Addr(d->address) + d->size), V(it->first));
            }
            if (it != live.begin()) {
                --it;
                ASSERT_LE(V(it->first + it->second.first), V(Addr(d->address)));
            }
        }
        ASSERT_EQ(V(CtlMleStoreDestroy(inst->store.segHead, 0)), 1);
    }
}

}  // namespace
