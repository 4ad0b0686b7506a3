// Fills, boxes, borders and pointer images through the test display, clipped
// to visible regions that are not rectangles; fills into print bands through
// the memory blitter.
#include <gtest/gtest.h>

#include <string.h>

#include "gfx_bitmap.h"
#include "gfx_blit.h"
#include "gfx_colour.h"
#include "gfx_dc.h"
#include "gfx_draw.h"
#include "gfx_internal.h"
#include "gfx_region.h"
#include "test_display.h"

namespace {

bool InRects(int32_t x, int32_t y, std::initializer_list<Rect> rs) {
    for (const Rect& r : rs)
        if (x >= r.left && x < r.right && y >= r.bottom && y < r.top) return true;
    return false;
}

int g_hidden, g_restored;
Rect g_hide_rect;
int Exclude(const Rect* r) {
    g_hidden++;
    g_hide_rect = *r;
    return 1;
}
void Restore(void) { g_restored++; }
uint32_t SysColour(int32_t k) { return 100 + (uint32_t)k; }

struct FillTest : ::testing::Test {
    PresSpace* ps = nullptr;
    // An L-shaped visible area: the bottom strip and the left column.
    const Rect a = {0, 0, 40, 10}, b = {0, 10, 10, 30};
    void SetUp() override {
        TestDisplayInstall(40, 30, 8);
        GfxLinks l = {};
        l.exclude_pointer = Exclude;
        l.restore_pointer = Restore;
        l.sys_colour = SysColour;
        GfxSetLinks(&l);
        g_hidden = g_restored = 0;
        ps = TestScreenPs({0, 0, 40, 30}, {a, b});
    }
    void TearDown() override {
        TestScreenPsFree(ps);
        GfxResetLinks();
        TestDisplayRemove();
    }
    uint8_t At(int32_t x, int32_t y) { return g_test_display.At(x, y); }
};

TEST_F(FillTest, FillStaysInsideTheVisibleRegion) {
    Rect r = {5, 5, 25, 25};
    ASSERT_EQ(GfxFillRect(ps, &r, 1), 1);
    for (int32_t y = 0; y < 30; y++)
        for (int32_t x = 0; x < 40; x++) {
            bool want = InRects(x, y, {r}) && InRects(x, y, {a, b});
            EXPECT_EQ(At(x, y), want ? 160 : 0) << x << "," << y;
        }
    EXPECT_EQ(g_test_display.Count(1), 2);  // one call per clipping rectangle
    EXPECT_EQ(g_hidden, 1);
    EXPECT_EQ(g_restored, 1);
    EXPECT_EQ(g_hide_rect.left, 5);
    EXPECT_EQ(g_hide_rect.top, 25);
}

TEST_F(FillTest, FillInWindowCoordinatesAndWithAClipRegion) {
    // A window at (10, 5) on the screen: visible where it is not covered.
    PresSpace* w = TestScreenPs({10, 5, 30, 25}, {{10, 5, 30, 15}, {10, 15, 15, 25}});
    Rect clip = {2, -5, 30, 25};  // presentation-space coordinates
    uint32_t h = GfxCreateRegion(w, 1, &clip);
    ASSERT_EQ(GfxSetClipRegion(w, h, nullptr), (uint32_t)RGN_RECT);
    Rect r = {0, 0, 20, 20};
    ASSERT_EQ(GfxFillRect(w, &r, 4), 1);
    for (int32_t y = 0; y < 30; y++)
        for (int32_t x = 0; x < 40; x++) {
            bool want = InRects(x, y, {{10, 5, 30, 15}, {10, 15, 15, 25}}) && x >= 12;
            EXPECT_EQ(At(x, y), want ? 20 : 0) << x << "," << y;
        }
    TestScreenPsFree(w);
}

TEST_F(FillTest, MixesAndNoOps) {
    Rect r = {0, 0, 40, 10};
    GfxFillRect(ps, &r, 1);
    ASSERT_EQ(GfxInvertRect(ps, &r), 1);
    EXPECT_EQ(At(3, 3), (uint8_t)~160);
    ASSERT_EQ(GfxInvertRect(ps, &r), 1);
    EXPECT_EQ(At(3, 3), 160);
    size_t calls = g_test_display.calls.size();
    EXPECT_EQ(GfxFillRectMix(ps, &r, 2, MIX_LEAVEALONE), 1);
    EXPECT_EQ(g_test_display.calls.size(), calls);
    EXPECT_EQ(At(3, 3), 160);
    Rect empty = {5, 5, 5, 9};
    EXPECT_EQ(GfxFillRect(ps, &empty, 1), 0);
    EXPECT_EQ(GfxFillRect(ps, nullptr, 1), 0);
    EXPECT_EQ(GfxFillRect(nullptr, &r, 1), 0);
    GfxFillRectMix(ps, &r, 2, MIX_XOR);
    EXPECT_EQ(At(3, 3), 160 ^ 2);
}

TEST_F(FillTest, NoVisibleRegionOrPrinterDrawsNothing) {
    DeviceContext* pdc = GfxOpenDeviceContext(nullptr, DC_PRINTER, 0, 0, nullptr, nullptr);
    PresSpace* p = GfxCreatePresSpace(nullptr, pdc);
    Rect r = {0, 0, 4, 4};
    EXPECT_EQ(GfxFillRect(p, &r, 1), 0);
    Point corner = {3, 3};
    EXPECT_EQ(GfxDrawBox(p, 3, &corner, 0, 0), 1);  // recorded (no journal: nothing kept)
    EXPECT_EQ(GfxDrawBox(p, 3, &corner, 1, 0), 0);
    EXPECT_TRUE(g_test_display.calls.empty());
    GfxDestroyPresSpace(p);
    GfxCloseDeviceContext(pdc);
}

TEST_F(FillTest, BoxOutlineAndFill) {
    GfxSetColor(ps, 1);  // line and area colour 1 (160)
    Point from = {10, 0};
    GfxMoveTo(ps, &from);
    Point to = {12, 1};
    ASSERT_EQ(GfxDrawBox(ps, BOX_OUTLINE, &to, 0, 0), 1);
    for (int32_t y = 0; y <= 1; y++)
        for (int32_t x = 10; x <= 12; x++) EXPECT_EQ(At(x, y), 160) << x << "," << y;
    EXPECT_EQ(At(13, 0), 0);
    EXPECT_EQ(At(10, 2), 0);
    Point cp;
    GfxQueryCurrentPosition(ps, &cp);
    EXPECT_EQ(cp.x, 10);

    g_test_display.Clear(0);
    from = {12, 2};
    GfxMoveTo(ps, &from);
    to = {10, 0};
    ASSERT_EQ(GfxDrawBox(ps, BOX_OUTLINE, &to, 0, 0), 1);
    int lit = 0;
    for (int32_t y = 0; y <= 2; y++)
        for (int32_t x = 10; x <= 12; x++) lit += At(x, y) == 160;
    EXPECT_EQ(lit, 8);
    EXPECT_EQ(At(11, 1), 0);
    GfxSetColor(ps, 2);
    ps->line.colour = 1;
    ASSERT_EQ(GfxDrawBox(ps, BOX_FILL | BOX_OUTLINE, &to, 0, 0), 1);
    EXPECT_EQ(At(11, 1), 2);
    EXPECT_EQ(At(10, 0), 160);
    EXPECT_EQ(GfxDrawBox(ps, BOX_FILL, &to, 0, 2), 0);
}

TEST_F(FillTest, BevelMeetsAlongTheDiagonals) {
    Rect r = {0, 0, 10, 10};
    ASSERT_EQ(GfxDrawBorder(ps, &r, 2, 2, 0, 0, BDR_BEVEL_RAISED), 1);
    const uint8_t light = 100 + 31, dark = 100 + 29;
    EXPECT_EQ(At(0, 5), light);  // left
    EXPECT_EQ(At(1, 5), light);
    EXPECT_EQ(At(5, 9), light);  // top
    EXPECT_EQ(At(5, 8), light);
    EXPECT_EQ(At(9, 5), dark);  // right
    EXPECT_EQ(At(8, 5), dark);
    EXPECT_EQ(At(5, 0), dark);  // bottom
    EXPECT_EQ(At(5, 1), dark);
    EXPECT_EQ(At(0, 0), dark);  // corners split along the diagonal
    EXPECT_EQ(At(0, 1), light);
    EXPECT_EQ(At(1, 1), dark);
    EXPECT_EQ(At(9, 9), light);
    EXPECT_EQ(At(8, 8), light);
    EXPECT_EQ(At(9, 8), dark);
    EXPECT_EQ(At(5, 5), 0);  // interior untouched without flag 8
    ASSERT_EQ(GfxDrawBorder(ps, &r, 2, 2, 0, 3, BDR_BEVEL_SUNKEN | BDR_FILL), 1);
    EXPECT_EQ(At(0, 5), dark);
    EXPECT_EQ(At(5, 0), light);
    EXPECT_EQ(At(5, 5), 162);
}

TEST_F(FillTest, PlainAndDialogBorders) {
    Rect r = {0, 0, 8, 8};
    ASSERT_EQ(GfxDrawBorder(ps, &r, 1, 2, 1, 4, BDR_FILL), 1);
    EXPECT_EQ(At(0, 4), 160);
    EXPECT_EQ(At(7, 4), 160);
    EXPECT_EQ(At(4, 1), 160);
    EXPECT_EQ(At(4, 6), 160);
    EXPECT_EQ(At(4, 4), 20);
    // Too narrow for an interior: all in the border colour.
    Rect thin = {20, 0, 23, 8};
    GfxDrawBorder(ps, &thin, 2, 1, 2, 4, BDR_FILL);
    EXPECT_EQ(At(21, 4), 2);
    // Dialog border: thin border (1) in -19, then thick - thin (3) in -23.
    g_test_display.Clear(0);
    Rect d = {0, 0, 10, 10};
    GfxDrawBorder(ps, &d, 0, 0, 0, 4, BDR_DIALOG | BDR_FILL);
    EXPECT_EQ(At(0, 5), 100 + 9);
    EXPECT_EQ(At(1, 5), 100 + 13);
    EXPECT_EQ(At(3, 5), 100 + 13);
    EXPECT_EQ(At(4, 5), 20);
    // Border units multiply the widths by the thin border size.
    g_test_display.Clear(0);
    GfxDrawBorder(ps, &d, 2, 2, 1, 0, BDR_UNITS);
    EXPECT_EQ(At(1, 5), 160);
    EXPECT_EQ(At(2, 5), 0);
}

TEST_F(FillTest, PointerImageClippedAndMasked) {
    // A 4 x 2 pointer: mask rows (1 bit, 4 rows), then 4-bit colour rows.
    BitmapRec* p = TestBitmap(4, 4, 1);
    uint8_t* bits = (uint8_t*)calloc(1, 4 * 4 + 2 * 4);
    GfxFree(p->bits);  // replace the bits with the pointer layout
    p->bits = bits;
    bits[2 * 4] = 0x40;  // AND row 0: pixel 1 stays
    bits[3 * 4] = 0x00;  // AND row 1: all drawn
    uint8_t* colour = bits + 16;
    colour[0] = 0xCC;  // row 0: value 12 -> 160
    colour[1] = 0xCC;
    colour[4] = 0x99;  // row 1: value 9 -> 2
    colour[5] = 0x99;
    g_test_display.Clear(7);
    ASSERT_EQ(GfxDrawPointer(ps, 8, 9, p, 0), 1);
    EXPECT_EQ(At(8, 9), 160);
    EXPECT_EQ(At(9, 9), 7);     // AND bit set
    EXPECT_EQ(At(10, 9), 160);  // the bottom strip is visible
    EXPECT_EQ(At(8, 10), 2);
    EXPECT_EQ(At(9, 10), 2);
    EXPECT_EQ(At(10, 10), 7);  // clipped away
    free(bits);
    p->bits = nullptr;
    GfxDeleteBitmap(p);
}

TEST_F(FillTest, MovePointerRestoresThenDraws) {
    BitmapRec* p = TestBitmap(2, 4, 1);
    uint8_t* own = p->bits;
    uint8_t pointer_bits[64] = {};  // mask and colour image
    p->bits = pointer_bits;
    DriverRequest q = {};
    q.source = p;
    q.target_x = 3;
    q.target_y = 3;
    q.width = 2;
    q.height = 2;
    DispDrawPointer(&q);
    q.target_x = 20;
    EXPECT_EQ(DispMovePointer(&q), 0);
    ASSERT_GE(g_test_display.calls.size(), 3u);
    size_t n = g_test_display.calls.size();
    EXPECT_EQ(g_test_display.calls[n - 2].slot, 11);
    EXPECT_EQ(g_test_display.calls[n - 1].slot, 10);
    // While another entry runs the pointer entries refuse.
    DriverBusyFlag = 1;
    EXPECT_EQ(DispRemovePointer(&q), 1);
    DriverBusyFlag = 0;
    p->bits = own;
    GfxDeleteBitmap(p);
}

// Print bands: an 8-bit band bitmap behind a printer-compatible memory
// device context, filled through the memory blitter.
TEST_F(FillTest, BandFillThroughTheMemoryBlitter) {
    // A clip region of two rectangles (a notch out of the band).
    Rect c1 = {0, 0, 16, 4}, c2 = {0, 4, 6, 8};
    TestBand tb(16, 8, {c1, c2});
    ASSERT_TRUE(tb.ok);
    BitmapRec* band = tb.bm;
    PresSpace* bp = tb.ps;
    Rect r = {-3, 2, 12, 20};
    ASSERT_EQ(GfxFillRect(bp, &r, 1), 1);  // colour index 1: blue
    uint32_t stride = 16;
    for (int32_t y = 0; y < 8; y++)
        for (int32_t x = 0; x < 16; x++) {
            bool want = x < 12 && y >= 2 && InRects(x, y, {c1, c2});
            EXPECT_EQ(band->bits[y * stride + x], want ? 160 : 0) << x << "," << y;
        }
    // Exclusive or through the pattern.
    Rect two = {0, 1, 1, 3};
    GfxFillRectMix(bp, &two, 1, MIX_XOR);
    EXPECT_EQ(band->bits[1 * stride], 160);
    EXPECT_EQ(band->bits[2 * stride], 0);
    EXPECT_TRUE(g_test_display.calls.empty());  // nothing reached the screen
}

TEST_F(FillTest, PlainMemoryFillDrawsNothing) {
    BitmapRec* bm = TestBitmap(8, 8, 8);
    PresSpace* mp = TestMemoryPs(bm);
    Rect r = {-2, -2, 20, 20};
    EXPECT_EQ(GfxFillRect(mp, &r, 1), 1);
    Rect outside = {8, 0, 9, 1};
    EXPECT_EQ(GfxFillRect(mp, &outside, 1), 0);
    for (int i = 0; i < 64; i++) EXPECT_EQ(bm->bits[i], 0);
    EXPECT_TRUE(g_test_display.calls.empty());
    TestMemoryPsFree(mp);
    GfxDeleteBitmap(bm);
}

// The transfer routine chooses the driver slot by which bitmaps a request
// names; "no bitmap" (-1) alone names none and reaches no slot.
TEST_F(FillTest, TransferWithoutBitmapsCallsNoSlot) {
    BitmapRec* bm = TestBitmap(4, 4, 8);
    DriverRequest q;
    memset(&q, 0, sizeof q);
    q.width = 4;
    q.height = 4;
    q.source = DRV_NO_BITMAP;
    EXPECT_EQ(DispTransferBitmap(&q), 1);
    q.source = nullptr;
    EXPECT_EQ(DispTransferBitmap(&q), 1);
    q.source = DRV_NO_BITMAP;
    q.target = bm;
    EXPECT_EQ(DispTransferBitmap(&q), 1);
    EXPECT_TRUE(g_test_display.calls.empty());
    EXPECT_TRUE(q.source == DRV_NO_BITMAP);
    GfxDeleteBitmap(bm);
}

}  // namespace
