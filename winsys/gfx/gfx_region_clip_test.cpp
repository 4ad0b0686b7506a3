// Clip regions of presentation spaces: selection moves the region into
// device coordinates and back, unknown handles are refused, printers record
// the change as an escape order.
#include <gtest/gtest.h>

#include <vector>

#include "gfx_colour.h"
#include "gfx_dc.h"
#include "gfx_internal.h"
#include "gfx_region.h"

namespace {

bool Same(const Rect& a, const Rect& b) {
    return a.left == b.left && a.bottom == b.bottom && a.right == b.right && a.top == b.top;
}

// Looks the region up by handle on each call, so the box shows where the region is held at that
// moment: device coordinates while selected, presentation-space coordinates otherwise.
Rect Box(uint32_t handle) {
    Rect r = {0, 0, 0, 0};
    GfxQueryRegionBox(GfxRegionFromHandle(handle), &r);
    return r;
}

// A presentation space on a device context whose origin is (100, 50), the left and bottom of its
// bounds. Selecting a clip adds that origin. ps.dc points into the same object, so a copied
// fixture would still refer to the first one's context.
struct Fixture {
    DeviceContext dc{};
    PresSpace ps{};
    Fixture(int32_t type = DC_SCREEN) {
        dc.type = type;
        dc.bounds = {100, 50, 300, 250};
        ps.dc = &dc;
    }
    // Frees what is still attached, for instance after a failed ASSERT. Tests that destroy a
    // region by handle deselect it first, so ps.clip is null here and the region is not freed
    // twice.
    ~Fixture() {
        if (ps.clip) GfxFreeRegion(&ps.clip, 0);
        if (ps.visible) GfxFreeRegion(&ps.visible, 0);
    }
};

TEST(ClipRegion, SelectMovesToDeviceCoordinatesAndBack) {
    Fixture f;
    Rect r = {0, 0, 10, 10};
    uint32_t h = GfxCreateRegion(nullptr, 1, &r);
    // A nonzero start value, so the 0 expected below proves that previous was written.
    uint32_t prev = 77;
    EXPECT_EQ(2u, GfxSetClipRegion(&f.ps, h, &prev));
    EXPECT_EQ(0u, prev);
    EXPECT_EQ(h, GfxQueryClipRegion(&f.ps));
    // 0 + 100 and 0 + 50 give the lower corner, 10 + 100 and 10 + 50 the upper one.
    EXPECT_TRUE(Same(Box(h), Rect{100, 50, 110, 60}));

    EXPECT_EQ(1u, GfxSetClipRegion(&f.ps, 0, &prev));
    EXPECT_EQ(h, prev);
    EXPECT_EQ(0u, GfxQueryClipRegion(&f.ps));
    EXPECT_TRUE(Same(Box(h), Rect{0, 0, 10, 10}));

    // Replacing one clip with another hands the first back unshifted.
    Rect r2[] = {{0, 0, 5, 5}, {20, 20, 30, 30}};
    uint32_t h2 = GfxCreateRegion(nullptr, 2, r2);
    EXPECT_EQ(2u, GfxSetClipRegion(&f.ps, h, nullptr));
    EXPECT_EQ(3u, GfxSetClipRegion(&f.ps, h2, &prev));
    EXPECT_EQ(h, prev);
    EXPECT_TRUE(Same(Box(h), Rect{0, 0, 10, 10}));
    EXPECT_TRUE(Same(Box(h2), Rect{100, 50, 130, 80}));
    // Selecting the selected region again keeps it where it is.
    EXPECT_EQ(3u, GfxSetClipRegion(&f.ps, h2, &prev));
    EXPECT_EQ(h2, prev);
    // Reselecting shifts by (-100, -50) and then by (100, 50), a net move of nothing. Without the
    // first shift the box would be {200, 100, 230, 130}.
    EXPECT_TRUE(Same(Box(h2), Rect{100, 50, 130, 80}));
    EXPECT_EQ(1u, GfxSetClipRegion(&f.ps, 0, nullptr));
    EXPECT_TRUE(Same(Box(h2), Rect{0, 0, 30, 30}));
    GfxDestroyRegion(nullptr, h);
    GfxDestroyRegion(nullptr, h2);
}

TEST(ClipRegion, UnknownHandleKeepsTheClip) {
    Fixture f;
    Rect r = {0, 0, 10, 10};
    uint32_t h = GfxCreateRegion(nullptr, 1, &r);
    ASSERT_EQ(2u, GfxSetClipRegion(&f.ps, h, nullptr));
    // The refusal returns before previous is stored, so this value must survive.
    uint32_t prev = 55;
    EXPECT_EQ(0u, GfxSetClipRegion(&f.ps, 0x7FFFFFF0, &prev));
    EXPECT_EQ(55u, prev);
    EXPECT_EQ(h, GfxQueryClipRegion(&f.ps));
    EXPECT_TRUE(Same(Box(h), Rect{100, 50, 110, 60}));
    EXPECT_EQ(0u, GfxSetClipRegion(nullptr, h, &prev));
    EXPECT_EQ(0u, GfxQueryClipRegion(nullptr));
    // Deselect before destroying: ps.clip is a plain pointer, which the fixture's destructor would
    // otherwise free again.
    GfxSetClipRegion(&f.ps, 0, nullptr);
    GfxDestroyRegion(nullptr, h);
}

TEST(ClipRegion, EmptyClipStaysPut) {
    Fixture f;
    // A selected empty region and no clip both answer 1, so only the queried handle tells them
    // apart.
    uint32_t h = GfxCreateRegion(nullptr, 0, nullptr);
    EXPECT_EQ(1u, GfxSetClipRegion(&f.ps, h, nullptr));
    EXPECT_EQ(h, GfxQueryClipRegion(&f.ps));
    // One band without x values: n, bottom, top and n again, four 16-bit values or 8 bytes.
    // Selection skips the shift for an empty region.
    EXPECT_EQ(8, GfxRegionFromHandle(h)->dataSize);
    GfxSetClipRegion(&f.ps, 0, nullptr);
    GfxDestroyRegion(nullptr, h);
}

TEST(ClipRegion, EffectiveRegionIsVisibleAndClip) {
    Fixture f;
    Rect vis[] = {{100, 50, 160, 90}, {100, 120, 200, 130}};
    // Given directly in device coordinates, since only the clip is shifted on selection. The
    // fixture frees it.
    f.ps.visible = GfxNewRegion(2, vis, 0);
    Region* e = GfxEffectiveClipRegion(&f.ps);
    ASSERT_NE(nullptr, e);
    Rect box;
    EXPECT_EQ(3u, GfxQueryRegionBox(e, &box));
    EXPECT_TRUE(Same(box, Rect{100, 50, 200, 130}));
    GfxFreeRegion(&e, 0);

    Rect c = {20, 0, 80, 100};  // presentation-space coordinates
    uint32_t h = GfxCreateRegion(nullptr, 1, &c);
    GfxSetClipRegion(&f.ps, h, nullptr);
    // The clip is now {120, 50, 180, 150}. It cuts the first visible rectangle to x 120..160 and
    // the second to x 120..180, leaving their y ranges whole.
    e = GfxEffectiveClipRegion(&f.ps);
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(3u, GfxQueryRegionBox(e, &box));
    EXPECT_TRUE(Same(box, Rect{120, 50, 180, 130}));
    RegionEnumControl ctl{1, 8, 0, 3};
    Rect out[8];
    GfxEnumRegionRects(e, nullptr, &ctl, out);
    ASSERT_EQ(2u, ctl.returned);
    EXPECT_TRUE(Same(out[0], Rect{120, 50, 160, 90}));
    EXPECT_TRUE(Same(out[1], Rect{120, 120, 180, 130}));
    GfxFreeRegion(&e, 0);
    GfxSetClipRegion(&f.ps, 0, nullptr);
    GfxDestroyRegion(nullptr, h);

    PresSpace none{};
    EXPECT_EQ(nullptr, GfxEffectiveClipRegion(&none));
    EXPECT_EQ(nullptr, GfxEffectiveClipRegion(nullptr));
}

// A page journal that keeps what is recorded.
std::vector<std::vector<uint8_t>> g_recorded;
uint32_t g_recordedCode = 0;
// What Record answers; 0 makes a clip change on the printer fail.
int g_recordResult = 1;
int HasPage(OrderJournal*) { return 1; }
// Copies the bytes, because RecordClip frees its buffer as soon as the call returns.
int Record(OrderJournal*, uint32_t code, uint32_t length, const void* data) {
    g_recordedCode = code;
    const uint8_t* p = (const uint8_t*)data;
    g_recorded.emplace_back(p, p + length);
    return g_recordResult;
}

// A printer context with the journal calls routed to the functions above. They ignore the journal
// pointer, so the address of an int is enough. The recording globals are reset here because they
// outlive each test.
struct PrinterFixture : Fixture {
    int journal = 0;
    PrinterFixture() : Fixture(DC_PRINTER) {
        dc.journal = (OrderJournal*)&journal;
        GfxLinks l{};
        l.journal_has_page = HasPage;
        l.journal_record = Record;
        GfxSetLinks(&l);
        g_recorded.clear();
        g_recordResult = 1;
    }
    ~PrinterFixture() { GfxResetLinks(); }
};

// Uses memcpy because the fields sit at offsets such as 2 and 6, which are not multiples of 4.
int32_t Get32(const std::vector<uint8_t>& v, size_t at) {
    int32_t x;
    memcpy(&x, v.data() + at, 4);
    return x;
}

TEST(ClipRegion, PrinterRecordsTheRectangles) {
    PrinterFixture f;
    Rect rs[] = {{0, 0, 5, 5}, {20, 20, 30, 30}};
    uint32_t h = GfxCreateRegion(nullptr, 2, rs);
    EXPECT_EQ(3u, GfxSetClipRegion(&f.ps, h, nullptr));
    ASSERT_EQ(1u, g_recorded.size());
    EXPECT_EQ((uint32_t)ORD_ESCAPE, g_recordedCode);
    const auto& d = g_recorded[0];
    // 6 bytes of header plus 16 for each of the two rectangles. The second starts at 22, so its
    // top is at 34.
    ASSERT_EQ(6u + 32u, d.size());
    EXPECT_EQ(0, d[0]);
    EXPECT_EQ(16, d[1]);
    EXPECT_EQ(2, Get32(d, 2));
    // In presentation-space coordinates, top band first.
    EXPECT_EQ(20, Get32(d, 6));
    EXPECT_EQ(20, Get32(d, 10));
    EXPECT_EQ(30, Get32(d, 14));
    EXPECT_EQ(30, Get32(d, 18));
    EXPECT_EQ(0, Get32(d, 22));
    EXPECT_EQ(5, Get32(d, 34));

    // No clip: sub-code 17, count 0 and one zero rectangle.
    EXPECT_EQ(1u, GfxSetClipRegion(&f.ps, 0, nullptr));
    ASSERT_EQ(2u, g_recorded.size());
    const auto& n = g_recorded[1];
    ASSERT_EQ(22u, n.size());
    EXPECT_EQ(17, n[1]);
    EXPECT_EQ(0, Get32(n, 2));
    for (size_t i = 6; i < 22; ++i) EXPECT_EQ(0, n[i]);

    // A recording that fails changes nothing.
    g_recordResult = 0;
    // Recording comes before any shift or change of ps.clip, so on failure h stays unselected and
    // unshifted.
    EXPECT_EQ(0u, GfxSetClipRegion(&f.ps, h, nullptr));
    EXPECT_EQ(0u, GfxQueryClipRegion(&f.ps));
    EXPECT_TRUE(Same(Box(h), Rect{0, 0, 30, 30}));
    GfxDestroyRegion(nullptr, h);
}

}  // namespace
