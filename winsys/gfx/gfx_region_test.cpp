// Regions: band format, set operations checked against pixman's 32-bit regions
// (its y grows downward, so y is flipped on the way in), offset, bounding box
// and batch enumeration.
#include "gfx_region.h"

#include <gtest/gtest.h>

#include "gfx_internal.h"
#include <pixman.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Made before any test runs, so it is the first region of the process.
const uint32_t g_firstHandle = GfxCreateRegion(nullptr, 0, nullptr);

bool operator==(const Rect& a, const Rect& b) {
    return a.left == b.left && a.bottom == b.bottom && a.right == b.right && a.top == b.top;
}

std::string Str(const Rect& r) {
    return "(" + std::to_string(r.left) + "," + std::to_string(r.bottom) + "," +
           std::to_string(r.right) + "," + std::to_string(r.top) + ")";
}

// Lists of rectangles are compared through this string, so a mismatch prints both lists in full
// and the order counts as well as the content. An empty list gives "".
std::string Str(const std::vector<Rect>& v) {
    std::string s;
    for (const Rect& r : v) s += Str(r);
    return s;
}

// Checks everything the band format promises; returns "" when well formed.
std::string CheckBands(const Region* r) {
    // One band without x values takes four words, so 8 bytes is the smallest region there is: the
    // empty one.
    if (r->dataSize < 8) return "data size below 8";
    const int16_t* b = r->bands;
    uint32_t words = r->dataSize / 2, pos = 0, bands = 0;
    // Starting at the lowest 16-bit value makes the first band pass the same "starts at the
    // previous top" check as the others.
    int32_t lastTop = -32768;
    const int16_t* prev = nullptr;
    while (pos < words) {
        // A band is n, bottom, top, n x values, then n again, 4 + n words in all. The cast keeps a
        // large count from turning negative.
        uint32_t n = (uint16_t)b[pos];
        if (n & 1) return "odd x count";
        // This has to come before the trailing count is read: band[3 + n] is the band's last word
        // and lies inside the data only if this check passes.
        if (pos + 4 + n > words) return "band runs past the data";
        const int16_t* band = b + pos;
        if ((uint16_t)band[3 + n] != n) return "trailing count differs";
        if (band[1] != lastTop) return "band does not start at the previous top";
        if (band[2] <= band[1]) return "band of no height";
        // The x values are left and right edges in turn. Strict increase rules out empty
        // intervals, and also intervals that touch, since those would repeat an x and should have
        // been merged.
        for (uint32_t k = 1; k < n; ++k)
            if (band[3 + k] <= band[2 + k]) return "x values not increasing";
        // Two neighbours with equal lists cover the same columns and should be one band. With n at
        // 0 the memcmp compares nothing and counts as equal, so two empty bands in a row are
        // rejected too.
        if (prev && (uint16_t)prev[0] == n && memcmp(prev + 3, band + 3, 2 * n) == 0)
            return "neighbouring bands hold the same x list";
        lastTop = band[2];
        prev = band;
        pos += 4 + n;
        ++bands;
    }
    if (b[1] != -32768) return "first band does not start at -32768";
    if (lastTop != 32767) return "last band does not end at 32767";
    if (bands != r->bandCount) return "band count differs";
    return "";
}

// All rectangles through batches of 8, the way drawing calls walk a region.
std::vector<Rect> Enumerate(const Region* r, uint32_t order, const Rect* bound = nullptr) {
    std::vector<Rect> all;
    // The index of the first rectangle wanted counts from 1, not 0.
    RegionEnumControl ctl{1, 8, 0, order};
    for (;;) {
        Rect batch[8];
        EXPECT_EQ(1u, GfxEnumRegionRects(r, bound, &ctl, batch));
        EXPECT_LE(ctl.returned, 8u);
        all.insert(all.end(), batch, batch + ctl.returned);
        // A batch that is not full is the last one. With exactly 8 rectangles the first batch is
        // full, so a second call is made and ends the loop by returning none.
        if (ctl.returned != 8) break;
        ctl.first += 8;
    }
    return all;
}

// pixman's rectangles in our coordinates, in pixman's own order (top row of
// ours first, left to right), which is enumeration order 1.
std::vector<Rect> PixmanRects(pixman_region32_t* p) {
    int n = 0;
    pixman_box32_t* boxes = pixman_region32_rectangles(p, &n);
    std::vector<Rect> v;
    // Flipping y also swaps the edges: pixman's lower edge y2 becomes our bottom. Our (0,0,10,5)
    // goes in with y from -5 to 0 and comes back with bottom 0 and top 5.
    for (int i = 0; i < n; ++i) v.push_back({boxes[i].x1, -boxes[i].y2, boxes[i].x2, -boxes[i].y1});
    return v;
}

void PixmanFromRect(pixman_region32_t* p, const Rect& r) {
    // An empty or reversed rectangle becomes an empty pixman region, matching what GfxNewRegion
    // makes of it. In both branches p ends up initialised, so the caller owes it a
    // pixman_region32_fini.
    if (r.left < r.right && r.bottom < r.top)
        pixman_region32_init_rect(p, r.left, -r.top, r.right - r.left, r.top - r.bottom);
    else
        pixman_region32_init(p);
}

// One area held in both forms; a test must apply each change to both. ref has no default value, so
// it has to be initialised before any other pixman call uses it.
struct Pair {
    Region* mine = nullptr;
    pixman_region32_t ref;
};

// The arguments run left, bottom, right, top. The caller owns the region and releases it with
// GfxFreeRegion.
Region* MakeRect(int l, int b, int r, int t) {
    Rect rc = {l, b, r, t};
    return GfxNewRegion(1, &rc, 0);
}

TEST(Region, FirstHandleIsOneAndHandlesAreNotReused) {
    EXPECT_EQ(1u, g_firstHandle);
    uint32_t a = GfxCreateRegion(nullptr, 0, nullptr);
    ASSERT_NE(0u, a);
    EXPECT_EQ(1u, GfxDestroyRegion(nullptr, a));
    // A handle that is already destroyed is refused with 0, and the lookup below then gives null
    // for it.
    EXPECT_EQ(0u, GfxDestroyRegion(nullptr, a));
    EXPECT_EQ(nullptr, GfxRegionFromHandle(a));
    EXPECT_EQ(nullptr, GfxRegionFromHandle(0));
    uint32_t b = GfxCreateRegion(nullptr, 0, nullptr);
    // Region a is gone by now, yet the new handle is still larger than a's: a freed number is not
    // handed out again.
    EXPECT_GT(b, a);
    EXPECT_NE(nullptr, GfxRegionFromHandle(b));
    EXPECT_NE(nullptr, GfxRegionFromHandle(g_firstHandle));
    GfxDestroyRegion(nullptr, b);
}

TEST(Region, EmptyAndRectangleLayout) {
    // In turn: no width, no height, left beyond right, bottom beyond top. Each still yields a
    // valid handle, but to an empty region.
    Rect bad[] = {{5, 0, 5, 10}, {0, 10, 10, 10}, {8, 0, 2, 10}, {0, 9, 10, 1}};
    for (const Rect& r : bad) {
        uint32_t h = GfxCreateRegion(nullptr, 1, &r);
        Region* rg = GfxRegionFromHandle(h);
        ASSERT_NE(nullptr, rg);
        EXPECT_EQ(8, rg->dataSize) << Str(r);
        EXPECT_EQ(1, rg->bandCount);
        // Filled with other values first, so the zeros checked below must have been written by the
        // query.
        Rect box = {1, 2, 3, 4};
        EXPECT_EQ(1u, GfxQueryRegionBox(rg, &box));
        EXPECT_TRUE(box == Rect({0, 0, 0, 0}));
        GfxDestroyRegion(nullptr, h);
    }
    Region* r = MakeRect(3, -7, 20, 11);
    ASSERT_NE(nullptr, r);
    // Three bands: an empty one from -32768 up to -7, the rectangle's from -7 to 11 with x values
    // 3 and 20, and an empty one from 11 to 32767. That is 4 + 6 + 4 = 14 words, or 28 bytes.
    const int16_t want[14] = {0, -32768, -7, 0, 2, -7, 11, 3, 20, 2, 0, 11, 32767, 0};
    ASSERT_EQ(28, r->dataSize);
    EXPECT_EQ(3, r->bandCount);
    EXPECT_EQ(0, memcmp(want, r->bands, 28));
    Rect box;
    // The answer is the region's complexity: 1 for empty, 2 for a single rectangle, 3 for anything
    // more.
    EXPECT_EQ(2u, GfxQueryRegionBox(r, &box));
    EXPECT_TRUE(box == Rect({3, -7, 20, 11}));
    // Freeing takes the pointer's address and sets the pointer to null, so the second call below
    // sees null and answers 0.
    GfxFreeRegion(&r, 0);
    EXPECT_EQ(nullptr, r);
    EXPECT_EQ(0u, GfxFreeRegion(&r, 0));
}

TEST(Region, StackedRectanglesWithGap) {
    Rect rs[] = {{0, 0, 10, 5}, {2, 8, 6, 12}};
    Region* r = GfxNewRegion(2, rs, 0);
    ASSERT_NE(nullptr, r);
    EXPECT_EQ("", CheckBands(r));
    // The bands run from -32768 to 0, 0 to 5, 5 to 8, 8 to 12 and 12 to 32767. The gap gets an
    // empty band of its own because bands must follow on without a break.
    EXPECT_EQ(5, r->bandCount);
    EXPECT_EQ(3u, GfxRegionComplexity(r));
    Rect box;
    EXPECT_EQ(3u, GfxQueryRegionBox(r, &box));
    EXPECT_TRUE(box == Rect({0, 0, 10, 12})) << Str(box);
    GfxFreeRegion(&r, 0);
}

TEST(Region, SideBySideAndTouching) {
    // Both share the same rows, so they become one band with the x values 0, 4, 6, 9 between the
    // two empty outer bands.
    Rect apart[] = {{0, 0, 4, 5}, {6, 0, 9, 5}};
    Region* r = GfxNewRegion(2, apart, 0);
    ASSERT_EQ(3, r->bandCount);
    EXPECT_EQ(4, r->bands[4]);  // the middle band's x count
    EXPECT_EQ(3u, GfxRegionComplexity(r));
    GfxFreeRegion(&r, 0);

    // The shared edge at x = 4 vanishes: the band holds just 0 and 9, and the region is a plain
    // rectangle of 28 bytes again.
    Rect touch[] = {{0, 0, 4, 5}, {4, 0, 9, 5}};
    r = GfxNewRegion(2, touch, 0);
    EXPECT_EQ(28, r->dataSize);
    Rect box;
    EXPECT_EQ(2u, GfxQueryRegionBox(r, &box));
    EXPECT_TRUE(box == Rect({0, 0, 9, 5}));
    GfxFreeRegion(&r, 0);
}

TEST(Region, IntersectionOfRectangles) {
    Region* a = MakeRect(0, 0, 10, 10);
    Region* b = MakeRect(20, 20, 30, 30);
    Region* c = MakeRect(5, -5, 15, 7);
    Region* d = MakeRect(0, 0, 0, 0);
    EXPECT_EQ(1u, GfxCombineRegion(d, a, b, CRGN_AND));
    EXPECT_EQ(8, d->dataSize);
    // (0,0,10,10) and (5,-5,15,7) share the larger left and bottom and the smaller right and top:
    // (5,0,10,7).
    EXPECT_EQ(2u, GfxCombineRegion(d, a, c, CRGN_AND));
    Rect box;
    GfxQueryRegionBox(d, &box);
    EXPECT_TRUE(box == Rect({5, 0, 10, 7}));
    // Into one of the sources.
    EXPECT_EQ(2u, GfxCombineRegion(a, a, c, CRGN_AND));
    GfxQueryRegionBox(a, &box);
    EXPECT_TRUE(box == Rect({5, 0, 10, 7}));
    EXPECT_EQ(1u, GfxCombineRegion(a, a, b, CRGN_AND));
    EXPECT_EQ(8, a->dataSize);
    // Each call clears only the loop's copy of the pointer; a to d themselves still hold the old
    // addresses and must not be used afterwards.
    for (Region* r : {a, b, c, d}) GfxFreeRegion(&r, 0);
}

TEST(Region, DifferenceWithHole) {
    Region* a = MakeRect(0, 0, 10, 10);
    Region* b = MakeRect(3, 3, 6, 6);
    EXPECT_EQ(3u, GfxCombineRegion(a, a, b, CRGN_DIFF));
    EXPECT_EQ("", CheckBands(a));
    // The hole cuts the square at y = 3 and y = 6: rows 0 to 3 and 6 to 10 keep the x values 0 and
    // 10, rows 3 to 6 hold 0, 3, 6, 10. With the two empty outer bands that makes five.
    ASSERT_EQ(5, a->bandCount);
    // The empty first band is 4 words long and the lower band, with its two x values, is 4 + 2.
    const int16_t* mid = a->bands + 4 + 4 + 2;  // sentinel, lower band, then the hole band
    EXPECT_EQ(4, mid[0]);
    EXPECT_EQ(3, mid[1]);
    EXPECT_EQ(6, mid[2]);
    GfxFreeRegion(&a, 0);
    GfxFreeRegion(&b, 0);
}

TEST(Region, UnknownModesGiveEmptyAndMissingArgumentsChangeNothing) {
    Region* a = MakeRect(0, 0, 10, 10);
    Region* b = MakeRect(5, 5, 15, 15);
    Region* d = MakeRect(1, 1, 2, 2);
    for (uint32_t mode : {0u, 3u, 5u, 8u, 99u}) {
        EXPECT_EQ(1u, GfxCombineRegion(d, a, b, mode)) << mode;
        EXPECT_EQ(8, d->dataSize);
        // Refilling d from a gives the next mode something to clear. It also leaves d as
        // (0,0,10,10) after the last round, which the box check below relies on.
        GfxCombineRegion(d, a, nullptr, CRGN_COPY);
    }
    // With an argument missing the answer is 1, the same number as for an empty result, so the
    // return value alone does not tell whether the destination was emptied or left alone.
    EXPECT_EQ(1u, GfxCombineRegion(nullptr, a, b, CRGN_OR));
    EXPECT_EQ(1u, GfxCombineRegion(d, nullptr, b, CRGN_OR));
    EXPECT_EQ(1u, GfxCombineRegion(d, a, nullptr, CRGN_OR));
    Rect box;
    EXPECT_EQ(2u, GfxQueryRegionBox(d, &box));
    EXPECT_TRUE(box == Rect({0, 0, 10, 10}));
    // COPY onto itself and from a larger source.
    EXPECT_EQ(2u, GfxCombineRegion(d, d, nullptr, CRGN_COPY));
    // Here the destination is the second source. The squares overlap in (5,5,10,10), and leaving
    // that out gives more than one rectangle.
    EXPECT_EQ(3u, GfxCombineRegion(b, a, b, CRGN_XOR));
    EXPECT_EQ(3u, GfxCombineRegion(d, b, nullptr, CRGN_COPY));
    EXPECT_EQ(Str(Enumerate(b, 1)), Str(Enumerate(d, 1)));
    for (Region* r : {a, b, d}) GfxFreeRegion(&r, 0);
}

TEST(Region, SetRectsKeepsHandleAndSetEmpty) {
    Rect rs[] = {{0, 0, 4, 4}, {10, 10, 14, 14}};
    uint32_t h = GfxCreateRegion(nullptr, 1, rs);
    // The handle was made with one rectangle; the same number must now lead to a region with both.
    EXPECT_EQ(1u, GfxSetRegion(nullptr, h, 2, rs));
    Region* r = GfxRegionFromHandle(h);
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(h, r->handle);
    EXPECT_EQ(2u, Enumerate(r, 3).size());
    EXPECT_EQ(0u, GfxSetRegion(nullptr, 0xFFFFFF, 1, rs));
    EXPECT_EQ(0u, GfxSetRegionRects(nullptr, 1, rs));
    EXPECT_EQ(1u, GfxSetRegionEmpty(r));
    EXPECT_EQ(8, r->dataSize);
    EXPECT_EQ("", CheckBands(r));
    EXPECT_TRUE(Enumerate(r, 1).empty());
    GfxDestroyRegion(nullptr, h);
}

TEST(Region, OffsetKeepsSentinels) {
    Rect rs[] = {{0, 0, 10, 5}, {2, 8, 6, 12}};
    Region* r = GfxNewRegion(2, rs, 0);
    // The offsets are x, then y: the box (0,0,10,12) moves to (-7,100,3,112).
    int32_t off[2] = {-7, 100};
    EXPECT_EQ(1u, GfxOffsetRegion(r, off));
    EXPECT_EQ("", CheckBands(r));
    EXPECT_EQ(-32768, r->bands[1]);
    // The last band has no x values, so its four words are 0, bottom, top, 0, and its top is the
    // second word from the end. It must stay 32767 whatever the y offset.
    EXPECT_EQ(32767, r->bands[r->dataSize / 2 - 2]);
    Rect box;
    GfxQueryRegionBox(r, &box);
    EXPECT_TRUE(box == Rect({-7, 100, 3, 112})) << Str(box);
    EXPECT_EQ(0u, GfxOffsetRegion(nullptr, off));
    EXPECT_EQ(1u, GfxOffsetRegionHandle(nullptr, r->handle, off));
    EXPECT_EQ(0u, GfxOffsetRegionHandle(nullptr, 0, off));
    GfxQueryRegionBox(r, &box);
    // The move through the handle adds to the earlier one: twice (-7, 100) is (-14, 200).
    EXPECT_TRUE(box == Rect({-14, 200, -4, 212})) << Str(box);
    GfxFreeRegion(&r, 0);
}

// Eight disjoint rectangles in a column, numbered bottom to top, each split in
// two intervals when wide is set.
Region* Ladder(int rungs) {
    // Rung i covers y from 10i to 10i + 5, so no two rungs touch and each stays a rectangle of its
    // own. The region holds as many as asked for, and the caller frees it.
    std::vector<Rect> rs;
    for (int i = 0; i < rungs; ++i) rs.push_back({0, i * 10, 5, i * 10 + 5});
    return GfxNewRegion(rs.size(), rs.data(), 0);
}

TEST(Region, EnumerationBatches) {
    Region* r = Ladder(8);
    RegionEnumControl ctl{1, 8, 0, 1};
    Rect out[8];
    EXPECT_EQ(1u, GfxEnumRegionRects(r, nullptr, &ctl, out));
    EXPECT_EQ(8u, ctl.returned);
    // Asking beyond the last rectangle is no failure: the call still answers 1, with a count of 0.
    // Enumerate depends on this when the number of rectangles is a multiple of 8.
    ctl.first = 9;
    EXPECT_EQ(1u, GfxEnumRegionRects(r, nullptr, &ctl, out));
    EXPECT_EQ(0u, ctl.returned);
    GfxFreeRegion(&r, 0);

    r = Ladder(19);
    std::vector<Rect> all = Enumerate(r, 3);
    // 19 takes batches of 8, 8 and 3, so both full batches and a partial last one are covered.
    ASSERT_EQ(19u, all.size());
    for (int i = 0; i < 19; ++i) EXPECT_TRUE(all[i] == Rect({0, i * 10, 5, i * 10 + 5})) << i;
    // Top down gives the reverse.
    std::vector<Rect> down = Enumerate(r, 1);
    ASSERT_EQ(19u, down.size());
    for (int i = 0; i < 19; ++i) EXPECT_TRUE(down[i] == all[18 - i]);
    // The middle batch alone.
    ctl = {9, 8, 0, 3};
    // Index 9 counted from 1 is element 8 of the full list, so this batch holds elements 8 to 15.
    EXPECT_EQ(1u, GfxEnumRegionRects(r, nullptr, &ctl, out));
    EXPECT_EQ(8u, ctl.returned);
    EXPECT_TRUE(out[0] == all[8]);
    EXPECT_TRUE(out[7] == all[15]);
    GfxFreeRegion(&r, 0);

    EXPECT_EQ(0u, GfxEnumRegionRects(nullptr, nullptr, &ctl, out));
    EXPECT_EQ(0u, GfxEnumRegionRects(r, nullptr, nullptr, out));
}

TEST(Region, EnumerationOrdersAndBound) {
    // Two bands of two intervals each.
    Rect rs[] = {{0, 0, 2, 2}, {4, 0, 6, 2}, {0, 4, 2, 6}, {4, 4, 6, 6}};
    Region* r = GfxNewRegion(4, rs, 0);
    // y grows upward here, so the rectangles with the larger y, rs[2] and rs[3], are the top ones.
    const Rect bl = rs[0], br = rs[1], tl = rs[2], tr = rs[3];
    struct {
        uint32_t order;
        std::vector<Rect> want;
    } cases[] = {
        {1, {tl, tr, bl, br}}, {2, {tr, tl, br, bl}}, {3, {bl, br, tl, tr}},
        {4, {br, bl, tr, tl}}, {0, {tr, tl, br, bl}}, {7, {tr, tl, br, bl}},
    };
    // Orders 1 and 2 go from the top band down, 3 and 4 from the bottom up; odd ones run left to
    // right, even ones right to left. Values outside 1 to 4 behave like 2.
    for (auto& c : cases) EXPECT_EQ(Str(c.want), Str(Enumerate(r, c.order))) << c.order;

    // The bound trims what is returned instead of just selecting it: (0,0,2,2) comes back as
    // (1,1,2,2) and (4,4,6,6) as (4,4,5,5).
    Rect bound = {1, 1, 5, 5};
    std::vector<Rect> want = {{1, 1, 2, 2}, {4, 1, 5, 2}, {1, 4, 2, 5}, {4, 4, 5, 5}};
    EXPECT_EQ(Str(want), Str(Enumerate(r, 3, &bound)));
    Rect gap = {0, 2, 6, 4};  // between the bands
    EXPECT_TRUE(Enumerate(r, 3, &gap).empty());
    Rect emptyBound = {3, 3, 3, 9};
    EXPECT_TRUE(Enumerate(r, 3, &emptyBound).empty());
    GfxFreeRegion(&r, 0);

    // A rectangle region answers only for the first index.
    r = MakeRect(0, 0, 10, 10);
    Rect out[8];
    RegionEnumControl ctl{1, 8, 0, 1};
    Rect b2 = {5, -5, 20, 5};
    GfxEnumRegionRects(r, &b2, &ctl, out);
    ASSERT_EQ(1u, ctl.returned);
    EXPECT_TRUE(out[0] == Rect({5, 0, 10, 5}));
    ctl.first = 2;
    GfxEnumRegionRects(r, nullptr, &ctl, out);
    EXPECT_EQ(0u, ctl.returned);
    // Right edges are exclusive, so a bound starting at x = 10 shares nothing with a rectangle
    // that ends there.
    Rect away = {10, 0, 20, 10};
    // Back to the first index; left at 2, the call would return nothing whatever the bound was.
    ctl.first = 1;
    GfxEnumRegionRects(r, &away, &ctl, out);
    EXPECT_EQ(0u, ctl.returned);
    GfxFreeRegion(&r, 0);
}

Rect RandomRect(std::mt19937& rng) {
    // Mostly a small grid so that edges coincide often, sometimes wide.
    std::uniform_int_distribution<int> pick(0, 9);
    // One rectangle in ten gets the wide span. The farthest edge is then 2000 + 1000 = 3000, well
    // inside 16 bits, so clamping never makes our result differ from pixman's.
    int span = pick(rng) == 0 ? 2000 : 40;
    std::uniform_int_distribution<int> c(-span, span);
    std::uniform_int_distribution<int> sz(0, span / 2);
    int l = c(rng), b = c(rng);
    // Now and then a degenerate one.
    int w = pick(rng) == 0 ? 0 : sz(rng), h = sz(rng);
    return {l, b, l + w, b + h};
}

TEST(Region, RandomCombinesMatchPixman) {
    // The fixed seed repeats the same sequence on each run, so the step number in a failure
    // message is enough to find the case again.
    std::mt19937 rng(20261221);
    constexpr int kSlots = 6;
    Pair slots[kSlots];
    for (auto& s : slots) {
        Rect r = RandomRect(rng);
        s.mine = GfxNewRegion(1, &r, 0);
        PixmanFromRect(&s.ref, r);
    }
    const uint32_t modes[] = {CRGN_OR, CRGN_AND, CRGN_DIFF, CRGN_XOR, CRGN_COPY};
    std::uniform_int_distribution<int> slot(0, kSlots - 1), m(0, 9);
    for (int step = 0; step < 4000; ++step) {
        // The three are drawn independently, so the destination is often one of the sources, or
        // all three are the same slot.
        int d = slot(rng), a = slot(rng), b = slot(rng);
        int k = m(rng);
        if (k >= 8) {
            // Refill a slot with a fresh rectangle or a few of them.
            int n = 1 + k - 8 + (int)(rng() % 4);
            std::vector<Rect> rs;
            for (int i = 0; i < n; ++i) rs.push_back(RandomRect(rng));
            ASSERT_EQ(1u, GfxSetRegionRects(slots[d].mine, n, rs.data()));
            // The reference is emptied before the new rectangles are added, because setting our
            // region replaces its old contents.
            pixman_region32_fini(&slots[d].ref);
            pixman_region32_init(&slots[d].ref);
            for (const Rect& r : rs) {
                pixman_region32_t one;
                PixmanFromRect(&one, r);
                pixman_region32_union(&slots[d].ref, &slots[d].ref, &one);
                pixman_region32_fini(&one);
            }
        } else {
            // k is 0 to 7 here, so OR, AND and DIFF come up twice as often as XOR and COPY.
            uint32_t mode = modes[k % 5];
            uint32_t got = GfxCombineRegion(slots[d].mine, slots[a].mine, slots[b].mine, mode);
            // The reference result is built apart from the slots, since slot d may also be a or b
            // and must stay intact until the operation is finished.
            pixman_region32_t res;
            pixman_region32_init(&res);
            switch (mode) {
                case CRGN_OR: pixman_region32_union(&res, &slots[a].ref, &slots[b].ref); break;
                case CRGN_AND: pixman_region32_intersect(&res, &slots[a].ref, &slots[b].ref); break;
                case CRGN_DIFF: pixman_region32_subtract(&res, &slots[a].ref, &slots[b].ref); break;
                // XOR is put together from the two differences, a without b and b without a.
                case CRGN_XOR: {
                    pixman_region32_t x, y;
                    pixman_region32_init(&x);
                    pixman_region32_init(&y);
                    pixman_region32_subtract(&x, &slots[a].ref, &slots[b].ref);
                    pixman_region32_subtract(&y, &slots[b].ref, &slots[a].ref);
                    pixman_region32_union(&res, &x, &y);
                    pixman_region32_fini(&x);
                    pixman_region32_fini(&y);
                    break;
                }
                case CRGN_COPY: pixman_region32_copy(&res, &slots[a].ref); break;
            }
            pixman_region32_copy(&slots[d].ref, &res);
            pixman_region32_fini(&res);
            int n = pixman_region32_n_rects(&slots[d].ref);
            // pixman's rectangle count is turned into our complexity: none is 1, one is 2, more is
            // 3.
            uint32_t want = n == 0 ? 1u : (n == 1 ? 2u : 3u);
            ASSERT_EQ(want, got) << "step " << step << " mode " << mode;
        }
        Region* r = slots[d].mine;
        ASSERT_EQ("", CheckBands(r)) << "step " << step;
        ASSERT_EQ(Str(PixmanRects(&slots[d].ref)), Str(Enumerate(r, 1))) << "step " << step;
        Rect box;
        uint32_t c = GfxQueryRegionBox(r, &box);
        pixman_box32_t* e = pixman_region32_extents(&slots[d].ref);
        // For an empty region only the emptiness is compared, not the extents.
        if (c == 1) {
            ASSERT_FALSE(pixman_region32_not_empty(&slots[d].ref));
        } else {
            ASSERT_TRUE(box == Rect({e->x1, -e->y2, e->x2, -e->y1})) << "step " << step;
        }
    }
    for (auto& s : slots) {
        GfxFreeRegion(&s.mine, 0);
        pixman_region32_fini(&s.ref);
    }
}

// A region built from a list of rectangles is their union, in canonical
// bands, however many and however they overlap.
TEST(Region, BuiltFromManyRectanglesIsTheirUnion) {
    std::mt19937 rng(77);
    for (int trial = 0; trial < 60; ++trial) {
        // The first 40 trials use 2 to 13 rectangles, the last 20 up to 301.
        int n = 2 + (int)(rng() % (trial < 40 ? 12 : 300));
        std::vector<Rect> rs;
        for (int i = 0; i < n; ++i) rs.push_back(RandomRect(rng));
        if (trial % 5 == 0) rs.push_back({0, 0, 0, 0});  // empty ones add nothing
        Region* mine = GfxNewRegion((uint32_t)rs.size(), rs.data(), 0);
        ASSERT_NE(mine, nullptr);
        pixman_region32_t ref;
        pixman_region32_init(&ref);
        for (const Rect& r : rs) {
            pixman_region32_t one;
            PixmanFromRect(&one, r);
            pixman_region32_union(&ref, &ref, &one);
            pixman_region32_fini(&one);
        }
        ASSERT_EQ("", CheckBands(mine)) << trial;
        ASSERT_EQ(Str(PixmanRects(&ref)), Str(Enumerate(mine, 1))) << trial;
        pixman_region32_fini(&ref);
        GfxFreeRegion(&mine, 0);
    }
}

// Edges at the ends of the coordinate range and on both sides of zero (every
// byte of the sort keys differs somewhere), including the pinned ones.
TEST(Region, BuiltFromRectanglesAtTheLimits) {
    std::mt19937 rng(5);
    const int xs[] = {-32768, -32767, -256, -255, -1, 0, 1, 255, 256, 32766, 32767};
    // Unlike xs, this list stops one short of both ends, because the empty outer bands start at
    // -32768 and end at 32767. Even the extreme values here leave those bands a height of 1.
    const int ys[] = {-32767, -32766, -257, -1, 0, 1, 256, 32765, 32766};
    for (int trial = 0; trial < 40; ++trial) {
        std::vector<Rect> rs;
        int n = 2 + (int)(rng() % 30);
        for (int i = 0; i < n; ++i) {
            // 11 and 9 are the lengths of xs and ys and must change along with them.
            int l = xs[rng() % 11], r = xs[rng() % 11], b = ys[rng() % 9], t = ys[rng() % 9];
            // Sorting the picks keeps the corners in order; when two picks are equal the rectangle
            // is empty and adds nothing to either side.
            rs.push_back({std::min(l, r), std::min(b, t), std::max(l, r), std::max(b, t)});
        }
        Region* mine = GfxNewRegion((uint32_t)rs.size(), rs.data(), 0);
        ASSERT_NE(mine, nullptr);
        pixman_region32_t ref;
        pixman_region32_init(&ref);
        for (const Rect& r : rs) {
            pixman_region32_t one;
            PixmanFromRect(&one, r);
            pixman_region32_union(&ref, &ref, &one);
            pixman_region32_fini(&one);
        }
        ASSERT_EQ("", CheckBands(mine)) << trial;
        ASSERT_EQ(Str(PixmanRects(&ref)), Str(Enumerate(mine, 1))) << trial;
        pixman_region32_fini(&ref);
        GfxFreeRegion(&mine, 0);
    }
}

TEST(Region, ManyRectanglesBeyondTheScratchBlock) {
    // A checkerboard is far larger than the 4096-byte work block.
    std::vector<Rect> rs;
    pixman_region32_t ref;
    pixman_region32_init(&ref);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            if ((x + y) & 1) {
                // Chosen cells meet only at their corners, so none merge. Each row has 20 of them,
                // or 40 x values, and neighbouring rows are shifted against each other, so their
                // bands stay apart as well.
                Rect r = {x * 3, y * 3, x * 3 + 3, y * 3 + 3};
                rs.push_back(r);
                pixman_region32_union_rect(&ref, &ref, r.left, -r.top, 3, 3);
            }
    Region* a = GfxNewRegion(rs.size(), rs.data(), 0);
    ASSERT_NE(nullptr, a);
    EXPECT_EQ("", CheckBands(a));
    EXPECT_EQ(Str(PixmanRects(&ref)), Str(Enumerate(a, 1)));
    Region* b = MakeRect(10, 10, 100, 100);
    EXPECT_EQ(3u, GfxCombineRegion(b, a, b, CRGN_XOR));
    pixman_region32_t box, res;
    // The same square as b before the XOR: its top, 100, becomes y = -100, and 90 is its width and
    // height.
    pixman_region32_init_rect(&box, 10, -100, 90, 90);
    pixman_region32_init(&res);
    pixman_region32_t x, y;
    pixman_region32_init(&x);
    pixman_region32_init(&y);
    pixman_region32_subtract(&x, &ref, &box);
    pixman_region32_subtract(&y, &box, &ref);
    pixman_region32_union(&res, &x, &y);
    EXPECT_EQ("", CheckBands(b));
    EXPECT_EQ(Str(PixmanRects(&res)), Str(Enumerate(b, 1)));
    for (pixman_region32_t* p : {&ref, &box, &res, &x, &y}) pixman_region32_fini(p);
    GfxFreeRegion(&a, 0);
    GfxFreeRegion(&b, 0);
}

TEST(Region, ResultTooLargeFailsCleanly) {
    // More x values in one band than a 16-bit data size can hold.
    std::vector<Rect> cols;
    for (int i = 0; i < 20000; ++i) cols.push_back({i * 2, 0, i * 2 + 1, 1});
    // The first half needs 20000 x values, 40000 bytes, plus 24 for the band's other words and the
    // two empty bands. That still fits a 16-bit size.
    Region* a = GfxNewRegion(cols.size() / 2, cols.data(), 0);
    ASSERT_NE(nullptr, a);
    std::vector<Rect> rest(cols.begin() + cols.size() / 2, cols.end());
    Region* b = GfxNewRegion(rest.size(), rest.data(), 0);
    ASSERT_NE(nullptr, b);
    uint16_t before = a->dataSize;
    // Just the columns that end by x = 32767 number 16384. They need 32768 x values, or 65536
    // bytes, one more than 16 bits can count. The call must answer 0 and leave a, both source and
    // destination, as it was.
    EXPECT_EQ(0u, GfxCombineRegion(a, a, b, CRGN_OR));
    EXPECT_EQ(before, a->dataSize);
    EXPECT_EQ("", CheckBands(a));
    GfxFreeRegion(&a, 0);
    GfxFreeRegion(&b, 0);
}

TEST(Region, CoordinatesAtTheLimitsKeepTheBandsValid) {
    // All four edges lie outside the 16-bit range. They are pulled in, and the result must still
    // have valid bands and count as one rectangle.
    Rect huge = {-100000, -40000, 100000, 40000};
    Region* r = GfxNewRegion(1, &huge, 0);
    EXPECT_EQ("", CheckBands(r));
    Rect box;
    EXPECT_EQ(2u, GfxQueryRegionBox(r, &box));
    EXPECT_EQ(-32768, box.left);
    EXPECT_EQ(32767, box.right);
    Region* s = MakeRect(0, 0, 10, 10);
    EXPECT_EQ(3u, GfxCombineRegion(s, r, s, CRGN_DIFF));
    EXPECT_EQ("", CheckBands(s));
    GfxFreeRegion(&r, 0);
    GfxFreeRegion(&s, 0);
}

// Every allocation of a call failing in turn: the call answers 0 (or null),
// the destination keeps its contents and nothing is left allocated.
TEST(Region, AllocationFailuresChangeNothing) {
    Rect rs[] = {{0, 0, 10, 10}, {5, 5, 20, 20}, {30, 0, 40, 40}, {0, 50, 100, 60}};
    // n picks which allocation fails. For a large n the call may finish before reaching it, which
    // is why a region can come back and has to be checked and freed.
    for (uint32_t n = 1; n <= 12; ++n) {
        uint32_t before = GfxLiveBlocks();
        GfxFailAllocAfter(n);
        Region* r = GfxNewRegion(4, rs, 0);
        // Zero switches the failure off again, so that it cannot hit a later allocation.
        GfxFailAllocAfter(0);
        if (r) {
            EXPECT_EQ("", CheckBands(r));
            GfxFreeRegion(&r, 0);
        }
        EXPECT_EQ(before, GfxLiveBlocks()) << n;
    }

    Region* big = GfxNewRegion(4, rs, 0);
    Region* rect = MakeRect(2, 2, 8, 8);
    Region* other = MakeRect(1, 1, 3, 3);
    const struct {
        Region* s1;
        Region* s2;
        uint32_t mode;
    } cases[] = {
        {big, rect, CRGN_OR},     // band sweep
        {rect, other, CRGN_AND},  // rectangle fast path into a complex destination
        {big, nullptr, CRGN_COPY},
    };
    for (const auto& c : cases) {
        // The destination lies away from the area of rect and other and matches none of the
        // results, so any write into it would show.
        Region* dst = MakeRect(100, 100, 101, 101);
        std::vector<uint8_t> bytes((uint8_t*)dst->bands, (uint8_t*)dst->bands + dst->dataSize);
        if (c.mode == CRGN_AND) {
            // This case needs a destination of several bands, so dst is refilled from big and the
            // saved bytes are taken again.
            ASSERT_EQ(3u, GfxCombineRegion(dst, big, big, CRGN_COPY));
            bytes.assign((uint8_t*)dst->bands, (uint8_t*)dst->bands + dst->dataSize);
        }
        // Counted after dst and its refill, so that only blocks left behind by the failing call
        // make a difference.
        uint32_t before = GfxLiveBlocks();
        GfxFailAllocAfter(1);
        EXPECT_EQ(0u, GfxCombineRegion(dst, c.s1, c.s2, c.mode)) << c.mode;
        GfxFailAllocAfter(0);
        EXPECT_EQ(before, GfxLiveBlocks());
        // The size is asserted first, so the comparison below cannot read past the end of the
        // bands.
        ASSERT_EQ(bytes.size(), dst->dataSize);
        EXPECT_EQ(0, memcmp(bytes.data(), dst->bands, bytes.size()));
        GfxFreeRegion(&dst, 0);
    }
    for (Region* r : {big, rect, other}) GfxFreeRegion(&r, 0);
}

}  // namespace
