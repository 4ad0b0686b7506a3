// The item array against a plain model (a vector of byte strings and the
// pool's fill level) under random operations, and the fixed cases of the
// growth, write, pool, batch and sort rules.
#include "ctl_items.h"

#include <gtest/gtest.h>
#include <string.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::string;

// Takes the length from the array rather than stopping at a zero byte, since the random items
// contain zeros. A missing item reads as an empty string.
Bytes ItemBytes(ItemArray* a, int32_t i) {
    const char* d = (const char*)CtlItemData(a, i);
    return d ? Bytes(d, CtlItemLength(a, i)) : Bytes();
}

// The callback gets data pointers only, so the length is fetched from the word just in front of
// each. Equal items give 0 in both directions, as a strict order requires.
int Ascending(uint32_t, uint32_t, const void* x, const void* y) {
    uint32_t nx, ny;
    memcpy(&nx, (const uint8_t*)x - 4, 4);
    memcpy(&ny, (const uint8_t*)y - 4, 4);
    return Bytes((const char*)x, nx) < Bytes((const char*)y, ny);
}
// Swaps the arguments instead of negating the result, so equal items still give 0.
int Descending(uint32_t a, uint32_t b, const void* x, const void* y) {
    return Ascending(a, b, y, x);
}

// The model: the items, and the bytes of the pool in use.
struct Model {
    // Whole contents of each item, the inserted data and extra bytes joined.
    std::vector<Bytes> items;
    // Runs parallel to items: whether each one's block should lie in the pool. Both vectors must
    // be changed together.
    std::vector<bool> pooled;
    // poolUsed follows the cursor: it rises with each block placed, stays on a delete and returns
    // to 0 on a clear.
    int32_t poolSize = 0, poolUsed = 0;
    int32_t capacity = 0, step = 0;

    // Repeats the array's pool rule and tells whether a block of n bytes lands in the pool. A pool
    // size of 0 stands for no pool, so each block then goes to the heap.
    bool Place(uint32_t n) {
        if (poolSize && poolSize - poolUsed > (int32_t)n + 8) {
            poolUsed += (int32_t)((n + 4 + 3) & ~3u);
            return true;
        }
        return false;
    }
    // Adds whole steps until count fits. The step has to be above 0 or the loop would not end; the
    // random test draws it from 1 to 5.
    void Grow(int32_t count) {
        while (count > capacity) capacity += step;
    }
};

// The fatal checks leave only this helper, so the caller has to ask HasFatalFailure afterwards.
void ExpectSame(ItemArray* a, const Model& m) {
    ASSERT_EQ(a->count, (int32_t)m.items.size());
    EXPECT_EQ(a->capacity, m.capacity);
    // Without a pool both pointers are null and the difference is 0, which matches the model's
    // unused poolUsed.
    EXPECT_EQ(a->poolCursor - a->poolStart, m.poolUsed);
    for (int32_t i = 0; i < a->count; i++) {
        ASSERT_EQ(ItemBytes(a, i), m.items[(size_t)i]) << "item " << i;
        EXPECT_EQ(CtlItemIsPooled(a, a->slots[i]) != 0, (bool)m.pooled[(size_t)i]) << i;
        // Holds for pool blocks because their sizes are rounded up to a multiple of four.
        EXPECT_EQ((uintptr_t)a->slots[i] % 4, 0u);
    }
}

// Only the byte values 0 to 3 occur, so equal items, shared beginnings and embedded zeros turn up
// often, and lengths start at 0.
Bytes RandomBytes(std::mt19937& rng, int maxLen) {
    Bytes b(std::uniform_int_distribution<int>(0, maxLen)(rng), 0);
    for (char& c : b) c = (char)std::uniform_int_distribution<int>(0, 3)(rng);
    return b;
}

}  // namespace

TEST(ItemArray, MatchesAPlainModelUnderRandomOperations) {
    // Each seed starts a fresh array and model, and the trace names it, so a failing run can be
    // repeated alone.
    for (uint32_t seed = 1; seed <= 300; seed++) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        std::mt19937 rng(seed);
        auto rnd = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        Model m;
        m.capacity = rnd(0, 6);
        m.step = rnd(1, 5);
        // About one run in four has no pool; the others have 1 to 200 bytes, small enough to run
        // full and spill to the heap.
        m.poolSize = rnd(0, 3) ? rnd(1, 200) : 0;
        ItemArray* a = CtlItemArrayCreate(m.capacity, m.step, m.poolSize);
        ASSERT_NE(a, nullptr);
        for (int op = 0; op < 200; op++) {
            int n = (int)m.items.size();
            // Kind 12 does nothing, and neither do write, read and delete on an empty array.
            int kind = rnd(0, 12);
            if (kind <= 3) {  // insert
                // One insert in five passes -1, which appends; the others may also name the
                // position just past the last item.
                int32_t index = rnd(0, 4) ? rnd(0, n) : -1;
                Bytes d = RandomBytes(rng, 12), e = RandomBytes(rng, 6);
                ASSERT_EQ(CtlItemInsert(&a, index, d.data(), (uint32_t)d.size(), e.data(),
                                        (uint32_t)e.size()),
                          index < 0 ? n : index);
                size_t at = index < 0 ? (size_t)n : (size_t)index;
                m.Grow(n + 1);
                bool p = m.Place((uint32_t)(d.size() + e.size()));
                m.items.insert(m.items.begin() + (ptrdiff_t)at, d + e);
                m.pooled.insert(m.pooled.begin() + (ptrdiff_t)at, p);
            } else if (kind <= 5 && n) {  // write
                int32_t i = rnd(0, n - 1);
                Bytes& it = m.items[(size_t)i];
                // The offset may lie up to three bytes past the end, to reach the gap case of a
                // growing write.
                uint32_t off = (uint32_t)rnd(0, (int)it.size() + 3);
                Bytes src = RandomBytes(rng, 8);
                int grow = rnd(0, 1);
                uint32_t end = off + (uint32_t)src.size();
                // Only a write past the end without the grow flag is refused, even when it has no
                // bytes to write.
                int32_t want = (!grow && end > it.size()) ? -1 : (int32_t)src.size();
                ASSERT_EQ(CtlItemWrite(a, i, off, (uint32_t)src.size(), src.data(), grow), want);
                if (want >= 0) {
                    size_t oldSize = it.size();
                    // A new block is placed only when the item gets longer; otherwise it stays in
                    // its block and keeps its pool mark. This has to be decided before the model's
                    // item is resized.
                    if (grow && end > oldSize) m.pooled[(size_t)i] = m.Place(end);
                    // Cuts the item as well as extending it, since a growing write sets the end in
                    // both directions.
                    if (grow) it.resize(end, 0);
                    it.replace(off, src.size(), src);
                    // Bytes between the old end and the offset are not defined.
                    Bytes got = ItemBytes(a, i);
                    // Takes those bytes over from the array so that later comparisons agree: with
                    // an old size of 4 and an offset of 6, bytes 4 and 5.
                    for (size_t k = oldSize; k < off && k < got.size(); k++) it[k] = got[k];
                }
            } else if (kind == 6 && n) {  // read
                int32_t i = rnd(0, n - 1);
                const Bytes& it = m.items[(size_t)i];
                uint32_t off = (uint32_t)rnd(0, (int)it.size() + 2);
                uint32_t len = (uint32_t)rnd(0, 10);
                char buf[16];
                uint32_t want = off >= it.size() ? 0 : std::min<uint32_t>(len, it.size() - off);
                ASSERT_EQ(CtlItemRead(a, i, off, len, buf), want);
                // substr throws for a start beyond the end, so such an offset is replaced by 0;
                // the wanted length is 0 then anyway.
                EXPECT_EQ(Bytes(buf, want), it.substr(off < it.size() ? off : 0, want));
            } else if (kind <= 8 && n) {  // delete
                int32_t i = rnd(0, n - 1);
                EXPECT_EQ(CtlItemDelete(a, i), 1);
                // poolUsed is left alone on purpose: deleting a pool item does not give its room
                // back.
                m.items.erase(m.items.begin() + i);
                m.pooled.erase(m.pooled.begin() + i);
            } else if (kind == 9) {  // sort
                bool up = rnd(0, 1);
                // The two numbers are only handed through; both callbacks ignore them.
                CtlItemArraySort(7, 9, a->slots, a->count, up ? Ascending : Descending);
                std::vector<size_t> order(m.items.size());
                for (size_t k = 0; k < order.size(); k++) order[k] = k;
                std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) {
                    return up ? m.items[x] < m.items[y] : m.items[y] < m.items[x];
                });
                std::vector<Bytes> items;
                for (size_t k : order) items.push_back(m.items[k]);
                m.items = items;
                // Equal items may swap: the pool marks follow the array.
                for (size_t k = 0; k < m.items.size(); k++)
                    m.pooled[k] = CtlItemIsPooled(a, a->slots[k]);
            } else if (kind == 10) {  // batch
                // One batch in four appends with -1, where no gap is opened; the others open one
                // at index.
                int32_t index = rnd(0, 3) ? rnd(0, n) : -1;
                int32_t reserved = rnd(0, 5), inserted = rnd(0, reserved);
                // Sorting is tried only for appending batches, the case in which
                // CtlItemArrayEndBatch has no gap to close and goes on to the callback.
                bool sorted = index < 0 && rnd(0, 1);
                m.Grow(n + reserved);
                ASSERT_EQ(CtlItemArrayReserve(&a, reserved, index), m.capacity);
                EXPECT_TRUE(a->flags & ITEMARRAY_BATCH);
                for (int32_t k = 0; k < inserted; k++) {
                    Bytes d = RandomBytes(rng, 10);
                    // Inserts into the gap must follow one another from index on, because during a
                    // batch nothing is moved aside for them.
                    int32_t at = index < 0 ? -1 : index + k;
                    ASSERT_EQ(CtlItemInsert(&a, at, d.data(), (uint32_t)d.size(), nullptr, 0),
                              index < 0 ? n + k : index + k);
                    size_t pos = index < 0 ? m.items.size() : (size_t)(index + k);
                    bool p = m.Place((uint32_t)d.size());
                    m.items.insert(m.items.begin() + (ptrdiff_t)pos, d);
                    m.pooled.insert(m.pooled.begin() + (ptrdiff_t)pos, p);
                }
                CtlItemArrayEndBatch(a, reserved, index, inserted, sorted ? Ascending : nullptr);
                EXPECT_FALSE(a->flags & ITEMARRAY_BATCH);
                if (sorted) {
                    std::vector<Bytes> items = m.items;
                    // The whole array is sorted at the end of the batch, the items from before it
                    // included.
                    std::stable_sort(items.begin(), items.end());
                    m.items = items;
                    for (size_t k = 0; k < m.items.size(); k++)
                        m.pooled[k] = CtlItemIsPooled(a, a->slots[k]);
                }
            } else if (kind == 11 && rnd(0, 3) == 0) {  // clear
                CtlItemArrayClear(a);
                m.items.clear();
                m.pooled.clear();
                // A clear is what makes the pool's whole room available again; the capacity stays.
                m.poolUsed = 0;
            }
            ExpectSame(a, m);
            // Leaves only the loop over the operations, so the array is still destroyed.
            if (HasFatalFailure()) break;
        }
        CtlItemArrayDestroy(a);
    }
}

TEST(ItemArray, InsertIntoAFullArrayGrowsByOneStepAndKeepsTheItems) {
    ItemArray* a = CtlItemArrayCreate(512, 512, 0);
    // Each item holds the four raw bytes of its own number, so its origin can be read back after
    // the move.
    for (int32_t i = 0; i < 512; i++) ASSERT_EQ(CtlItemInsert(&a, -1, &i, 4, nullptr, 0), i);
    EXPECT_EQ(a->capacity, 512);
    int32_t v = 9999;
    ASSERT_EQ(CtlItemInsert(&a, 100, &v, 4, nullptr, 0), 100);
    EXPECT_EQ(a->capacity, 1024);
    EXPECT_EQ(a->count, 513);
    for (int32_t i = 0; i < 513; i++) {
        int32_t got;
        ASSERT_EQ(CtlItemRead(a, i, 0, 4, &got), 4u);
        // Items before 100 stay, and those from 100 on sit one slot higher: slot 101 holds 100,
        // slot 512 holds 511.
        EXPECT_EQ(got, i < 100 ? i : i == 100 ? 9999 : i - 1);
    }
    CtlItemArrayDestroy(a);
}

TEST(ItemArray, WritesWithAndWithoutTheGrowFlag) {
    ItemArray* a = CtlItemArrayCreate(4, 4, 0);
    Bytes twenty(20, 'a');
    CtlItemInsert(&a, 0, twenty.data(), 20, nullptr, 0);
    // Without the flag a write past the end fails and changes nothing.
    EXPECT_EQ(CtlItemWrite(a, 0, 18, 5, "xyzzy", 0), -1);
    EXPECT_EQ(ItemBytes(a, 0), twenty);
    // 15 + 5 = 20 reaches the end exactly, which still fits.
    EXPECT_EQ(CtlItemWrite(a, 0, 15, 5, "xyzzy", 0), 5);
    EXPECT_EQ(ItemBytes(a, 0), Bytes(15, 'a') + "xyzzy");
    // With the flag the item ends exactly at the write: shorter here.
    EXPECT_EQ(CtlItemWrite(a, 0, 8, 5, "12345", 1), 5);
    // 8 + 5 = 13, so the seven bytes behind the write are gone although the item had 20.
    EXPECT_EQ(ItemBytes(a, 0), "aaaaaaaa12345");
    // And longer, the old bytes kept.
    EXPECT_EQ(CtlItemWrite(a, 0, 13, 3, "XYZ", 1), 3);
    EXPECT_EQ(ItemBytes(a, 0), "aaaaaaaa12345XYZ");
    CtlItemArrayDestroy(a);
}

TEST(ItemArray, PoolTakesRoundedBlocksWhileRoomIsLeft) {
    ItemArray* a = CtlItemArrayCreate(30, 20, 100);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(CtlItemArrayAllocPool(a, 50), 0);  // one pool only
    // Nine letters and the terminating zero make ten bytes.
    char ten[10] = "ninechars";
    for (int i = 0; i < 8; i++) CtlItemInsert(&a, -1, ten, 10, nullptr, 0);
    // 16 bytes each while more than 18 are left: six fit, the rest are heap.
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(CtlItemIsPooled(a, a->slots[i]) != 0, i < 6) << i;
        if (i < 6) {
            EXPECT_EQ(a->slots[i], a->poolStart + 16 * i);
        }
    }
    // Room before each pooled insert is 100, 84, 68, 52, 36 and 20, all above 18. The 4 bytes left
    // after the sixth are too few for the seventh.
    EXPECT_EQ(a->poolCursor - a->poolStart, 96);
    CtlItemDelete(a, 2);  // a pool item: the pool keeps its room
    EXPECT_EQ(a->poolCursor - a->poolStart, 96);
    CtlItemInsert(&a, -1, ten, 10, nullptr, 0);
    // Seven items were left after the delete, so the new one is in slot 7. It comes from the heap
    // although a pool item was deleted.
    EXPECT_FALSE(CtlItemIsPooled(a, a->slots[7]));
    CtlItemArrayClear(a);
    EXPECT_EQ(a->count, 0);
    EXPECT_EQ(a->poolCursor, a->poolStart);
    CtlItemInsert(&a, -1, ten, 10, nullptr, 0);
    EXPECT_EQ(a->slots[0], a->poolStart);
    CtlItemArrayDestroy(a);
}

TEST(ItemArray, BatchThatFillsLessThanItReservedClosesTheGap) {
    // Index 2 keeps two items in front of the gap; index 0 moves the whole array.
    for (int32_t index : {2, 0}) {
        SCOPED_TRACE(index);
        ItemArray* a = CtlItemArrayCreate(10, 4, 0);
        for (int32_t i = 0; i < 10; i++) CtlItemInsert(&a, -1, &i, 4, nullptr, 0);
        EXPECT_EQ(CtlItemArrayReserve(&a, 5, index), 18);  // 10 + 5 needs two steps
        for (int32_t k = 0; k < 3; k++) {
            int32_t v = 100 + k;
            ASSERT_EQ(CtlItemInsert(&a, index + k, &v, 4, nullptr, 0), index + k);
        }
        // Two of the five reserved slots stayed unused, so the items behind the gap must come down
        // by two.
        CtlItemArrayEndBatch(a, 5, index, 3, nullptr);
        ASSERT_EQ(a->count, 13);
        for (int32_t i = 0; i < 13; i++) {
            int32_t got = -1;
            CtlItemRead(a, i, 0, 4, &got);
            // Three ranges: the items in front unchanged, then 100 to 102, then the old items
            // three slots further up.
            int32_t want = i < index ? i : i < index + 3 ? 100 + i - index : i - 3;
            EXPECT_EQ(got, want) << i;
        }
        EXPECT_EQ(a->flags, 0u);
        CtlItemArrayDestroy(a);
    }
}

TEST(ItemArray, SortFollowsTheCallbackOrder) {
    const char* words[] = {"pear", "apple", "fig", "kiwi", "banana", "date", "cherry", "grape"};
    for (ItemCompareFn f : {Ascending, Descending}) {
        // Eight words make the four slots grow once. The 64-byte pool takes the first six blocks
        // (56 bytes), and "cherry" and "grape" go to the heap, so the sort mixes both kinds of
        // block.
        ItemArray* a = CtlItemArrayCreate(4, 4, 64);
        for (const char* w : words) CtlItemInsert(&a, -1, w, (uint32_t)strlen(w), nullptr, 0);
        CtlItemArraySort(1, 2, a->slots, a->count, f);
        std::vector<Bytes> want(std::begin(words), std::end(words));
        std::sort(want.begin(), want.end());
        if (f == Descending) std::reverse(want.begin(), want.end());
        for (int32_t i = 0; i < a->count; i++) EXPECT_EQ(ItemBytes(a, i), want[(size_t)i]);
        CtlItemArrayDestroy(a);
    }
}

TEST(ItemArray, SortHandsTheValuesThrough) {
    // Static because a lambda that captures locals does not convert to the plain function pointer
    // ItemCompareFn.
    static uint32_t seenA, seenB;
    ItemArray* a = CtlItemArrayCreate(4, 4, 0);
    CtlItemInsert(&a, -1, "b", 1, nullptr, 0);
    CtlItemInsert(&a, -1, "a", 1, nullptr, 0);
    // Two items are the fewest for which the sort calls the callback at all.
    CtlItemArraySort(0x1234, 0x5678, a->slots, a->count,
                     [](uint32_t x, uint32_t y, const void* p, const void* q) {
                         seenA = x;
                         seenB = y;
                         return (int)(*(const char*)p < *(const char*)q);
                     });
    EXPECT_EQ(seenA, 0x1234u);
    EXPECT_EQ(seenB, 0x5678u);
    EXPECT_EQ(ItemBytes(a, 0), "a");
    CtlItemArrayDestroy(a);
}
