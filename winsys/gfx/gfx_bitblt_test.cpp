// Bitmap drawing and block transfers: through the test display, clipped to
// visible regions, and into print bands through the memory blitter.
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

// Rectangles are half-open: left and bottom belong to them, right and top do not. With y growing
// from bottom to top, {0, 4, 3, 8} holds (2, 7) but neither (3, 7) nor (2, 8).
bool InRects(int32_t x, int32_t y, std::initializer_list<Rect> rs) {
    for (const Rect& r : rs)
        if (x >= r.left && x < r.right && y >= r.bottom && y < r.top) return true;
    return false;
}

// An 8-bit memory bitmap whose pixel (x, y) is palette-independent: the
// colour table maps value v to the test palette's entry v, so the driver's
// conversion gives back v itself.
BitmapRec* Ramp(int32_t w, int32_t h) {
    BitmapRec* bm = TestBitmap(w, h, 8);
    uint32_t stride = GfxRowBytes(w, 8);
    // Values start at 1, so a drawn pixel can be told from the cleared 0. Rows are found by
    // stride, not width: a 6-pixel row takes 8 bytes. Within a row, widths up to 16 give distinct
    // values.
    for (int32_t y = 0; y < h; y++)
        for (int32_t x = 0; x < w; x++) bm->bits[y * stride + x] = (uint8_t)(1 + x + 16 * y);
    return bm;
}
// Repeats Ramp's formula with the same cast, so expectations wrap at 256 exactly as the bitmap
// does.
uint8_t RampAt(int32_t x, int32_t y) { return (uint8_t)(1 + x + 16 * y); }

// Gives a test a fresh 48 by 32 display of 8 bits a pixel and a fully visible window over it. The
// presentation space is freed before the display it was made on is removed.
struct BlitTest : ::testing::Test {
    PresSpace* screen = nullptr;
    void SetUp() override {
        TestDisplayInstall(48, 32, 8);
        screen = TestScreenPs({0, 0, 48, 32}, {{0, 0, 48, 32}});
    }
    void TearDown() override {
        TestScreenPsFree(screen);
        GfxResetLinks();
        TestDisplayRemove();
    }
    uint8_t At(int32_t x, int32_t y) { return g_test_display.At(x, y); }
};

TEST_F(BlitTest, DrawBitmapIsClippedAndLeavesTheBitmapAlone) {
    // The visible region is L-shaped: 8 columns wide for rows 0 to 3, then 3 columns wide for rows
    // 4 to 7. The 6 by 6 bitmap placed at (1, 1) crosses its inner corner.
    PresSpace* w = TestScreenPs({0, 0, 48, 32}, {{0, 0, 8, 4}, {0, 4, 3, 8}});
    BitmapRec* bm = Ramp(6, 6);
    uint8_t* own = bm->bits;
    // Six pixels of 8 bits pad to 8 bytes a row, hence 8 * 6 bytes for six rows.
    uint8_t copy[8 * 6];
    memcpy(copy, own, sizeof copy);
    Point at = {1, 1};
    ASSERT_EQ(GfxDrawBitmap(w, bm, nullptr, &at, 0, 0, 0), 1);
    for (int32_t y = 0; y < 10; y++)
        for (int32_t x = 0; x < 10; x++) {
            bool in =
                x >= 1 && x < 7 && y >= 1 && y < 7 && InRects(x, y, {{0, 0, 8, 4}, {0, 4, 3, 8}});
            // Pixel (2, 5) lies in the lower arm's columns and takes RampAt(1, 4), which is 66.
            // Pixel (5, 5) is inside the bitmap but outside both rectangles, so it must stay 0.
            EXPECT_EQ(At(x, y), in ? RampAt(x - 1, y - 1) : 0) << x << "," << y;
        }
    // Compares the pointer as well as the contents: the bitmap must end up owning its original
    // block, still in memory form, however the drawing converted it.
    EXPECT_TRUE(bm->bits == own);
    EXPECT_EQ(0, memcmp(own, copy, sizeof copy));
    EXPECT_EQ(bm->kind, BMK_MEMORY);
    GfxDeleteBitmap(bm);
    TestScreenPsFree(w);
}

TEST_F(BlitTest, DrawBitmapSourceRectangleAndColours) {
    // A 1-bit bitmap: column 0 set in every row.
    BitmapRec* bm = TestBitmap(8, 2, 1);
    // The leftmost pixel is the top bit of a byte. Rows are padded to 4 bytes, so row 1 starts at
    // byte 4.
    bm->bits[0] = 0x80;
    bm->bits[4] = 0x80;
    // The source rectangle starts four columns left of the bitmap. Column -4 maps to x = 10, so
    // columns 0 and 1 land at 14 and 15, and x = 13 has no source pixel and stays untouched.
    Rect src = {-4, 0, 8, 2};
    Point at = {10, 10};
    ASSERT_EQ(GfxDrawBitmap(screen, bm, &src, &at, 1, 2, 0), 1);
    EXPECT_EQ(At(14, 10), 160);  // column 0 lands 4 pixels to the right
    EXPECT_EQ(At(15, 10), 2);    // background colour
    EXPECT_EQ(At(13, 10), 0);
    // Transparent background and image-bundle colours.
    g_test_display.Clear(7);
    // The colour arguments below are 0; the set bit must take its colour from this bundle instead,
    // while clear bits leave the 7 already on the display.
    screen->image.colour = 4;
    ASSERT_EQ(
        GfxDrawBitmapMix(screen, bm, nullptr, &at, 0, 0, 0, MIX_LEAVEALONE, DBM_IMAGE_COLOURS), 1);
    EXPECT_EQ(At(10, 10), 20);
    EXPECT_EQ(At(11, 10), 7);
    GfxDeleteBitmap(bm);
}

TEST_F(BlitTest, DrawBitmapExclusiveOr) {
    BitmapRec* bm = Ramp(2, 1);
    g_test_display.Clear(0x0F);
    Point at = {0, 0};
    ASSERT_EQ(GfxDrawBitmapMix(screen, bm, nullptr, &at, 0, 0, MIX_XOR, 0, 0), 1);
    // With 0x0F underneath, source values 1 and 2 give 0x0E and 0x0D. Pixel (2, 0) lies past the
    // 2-pixel bitmap and keeps 0x0F.
    EXPECT_EQ(At(0, 0), 0x0F ^ RampAt(0, 0));
    EXPECT_EQ(At(1, 0), 0x0F ^ RampAt(1, 0));
    EXPECT_EQ(At(2, 0), 0x0F);
    for (const auto& c : g_test_display.calls)
        if (c.slot == 4) {
            // 0x66 is the raster operation for source XOR destination, so the mix has to reach the
            // driver as that code.
            EXPECT_EQ(c.req.rop, 0x66u);
            EXPECT_EQ(c.req.bg_mix, 0);
        }
    GfxDeleteBitmap(bm);
}

TEST_F(BlitTest, DrawBitmapRefusals) {
    BitmapRec* bm = Ramp(4, 4);
    Point at = {0, 0};
    DeviceContext* pdc = GfxOpenDeviceContext(nullptr, DC_PRINTER, 0, 0, nullptr, nullptr);
    PresSpace* p = GfxCreatePresSpace(nullptr, pdc);
    EXPECT_EQ(GfxDrawBitmap(p, bm, nullptr, &at, 0, 0, 0), 0);
    EXPECT_EQ(GfxDrawBitmap(screen, nullptr, nullptr, &at, 0, 0, 0), 0);
    EXPECT_EQ(GfxDrawBitmap(screen, bm, nullptr, nullptr, 0, 0, 0), 0);
    // Out of memory for the device form: nothing drawn, bitmap unchanged.
    uint8_t* own = bm->bits;
    // The failure is armed after the bitmap exists, so it strikes inside the draw call. It is
    // switched off again straight afterwards, so that later allocations succeed.
    GfxFailAllocAfter(1);
    EXPECT_EQ(GfxDrawBitmap(screen, bm, nullptr, &at, 0, 0, 0), 0);
    GfxFailAllocAfter(0);
    EXPECT_TRUE(bm->bits == own);
    EXPECT_EQ(At(0, 0), 0);
    GfxDestroyPresSpace(p);
    GfxCloseDeviceContext(pdc);
    GfxDeleteBitmap(bm);
}

// Owns a bitmap together with a memory presentation space that has it selected, and serves as blit
// target as well as source. The destructor frees the space first, because it still refers to the
// bitmap.
struct MemSource {
    BitmapRec* bm;
    PresSpace* ps;
    explicit MemSource(BitmapRec* b) : bm(b), ps(TestMemoryPs(b)) {}
    ~MemSource() {
        TestMemoryPsFree(ps);
        GfxDeleteBitmap(bm);
    }
};

TEST_F(BlitTest, ThreePointCopyClipsTheSource) {
    MemSource s(Ramp(16, 12));
    // Two target corners followed by the source origin. Source column -5 falls on x = 10, so
    // column 0 lands on x = 15 and column 14 on x = 29; x = 10 to 14 have no source and stay 0.
    Point pts[3] = {{10, 10}, {30, 20}, {-5, 0}};
    ASSERT_EQ(GfxBitBlt(screen, s.ps, 3, pts, 0xCC, 0), 1);
    for (int32_t x = 0; x < 48; x++) {
        uint8_t want = (x >= 15 && x < 30) ? RampAt(x - 15, 0) : 0;
        EXPECT_EQ(At(x, 10), want) << x;
    }
    // The last covered pixel: column 29 - 15 = 14, row 19 - 10 = 9. Row 20 is the exclusive top
    // edge.
    EXPECT_EQ(At(29, 19), RampAt(14, 9));
    EXPECT_EQ(At(29, 20), 0);
}

TEST_F(BlitTest, StretchAndMirror) {
    MemSource s(Ramp(10, 2));
    // 10 source columns to 20 target columns: each column twice.
    Point wide[4] = {{0, 0}, {20, 2}, {0, 0}, {10, 2}};
    ASSERT_EQ(GfxBitBlt(screen, s.ps, 4, wide, 0xCC, 0), 1);
    for (int32_t x = 0; x < 20; x++) EXPECT_EQ(At(x, 0), RampAt(x / 2, 0)) << x;
    // Rows are not stretched here, so (5, 1) takes column 5 / 2 = 2 of row 1, value 19.
    EXPECT_EQ(At(5, 1), RampAt(2, 1));
    // Target running right to left: column x takes source column 9 - x.
    g_test_display.Clear(0);
    Point mirror[4] = {{10, 0}, {0, 2}, {0, 0}, {10, 2}};
    ASSERT_EQ(GfxBitBlt(screen, s.ps, 4, mirror, 0xCC, 0), 1);
    for (int32_t x = 0; x < 10; x++) EXPECT_EQ(At(x, 0), RampAt(9 - x, 0)) << x;
}

TEST_F(BlitTest, UpsideDownSameSizeIsAMirroredCopy) {
    MemSource s(Ramp(10, 20));
    Point pts[4] = {{0, 20}, {10, 0}, {0, 0}, {10, 20}};
    ASSERT_EQ(GfxBitBlt(screen, s.ps, 4, pts, 0xCC, 0), 1);
    // Screen row y shows source row 19 - y.
    for (int32_t y = 0; y < 20; y++)
        for (int32_t x = 0; x < 10; x++) ASSERT_EQ(At(x, y), RampAt(x, 19 - y)) << x << "," << y;
    EXPECT_EQ(At(10, 0), 0);
    EXPECT_EQ(At(0, 20), 0);
}

TEST_F(BlitTest, ScreenCopyStaysInsideTheTargetsVisibleRegion) {
    for (int32_t y = 0; y < 8; y++)
        for (int32_t x = 0; x < 8; x++) g_test_display.Set(x, y, 9);
    // Target window at (20, 0), partly covered: only its left half shows.
    PresSpace* t = TestScreenPs({20, 0, 36, 16}, {{20, 0, 28, 16}});
    // Points are relative to each window: the target corner (0, 0) of t is display column 20,
    // while the source origin is display column 0.
    Point pts[3] = {{0, 0}, {8, 8}, {0, 0}};
    ASSERT_EQ(GfxBitBlt(t, screen, 3, pts, 0xCC, 0), 1);
    for (int32_t x = 20; x < 36; x++) EXPECT_EQ(At(x, 3), x < 28 ? 9 : 0) << x;
    // A clip region narrows it further.
    g_test_display.Clear(0);
    // Clearing wiped the source block too, so it is drawn again before the second copy.
    for (int32_t y = 0; y < 8; y++)
        for (int32_t x = 0; x < 8; x++) g_test_display.Set(x, y, 9);
    // The clip region is in display coordinates: it cuts off columns 20 and 21 and rows 4 and up,
    // leaving columns 22 to 27 of rows 0 to 3.
    Rect clip = {22, 0, 40, 4};
    t->clip = GfxNewRegion(1, &clip, 0);
    ASSERT_EQ(GfxBitBlt(t, screen, 3, pts, 0xCC, 0), 1);
    for (int32_t y = 0; y < 8; y++)
        for (int32_t x = 20; x < 36; x++)
            EXPECT_EQ(At(x, y), (x >= 22 && x < 28 && y < 4) ? 9 : 0) << x << "," << y;
    TestScreenPsFree(t);
}

TEST_F(BlitTest, OverlappingScreenCopyInOneWindow) {
    // Move a ramp one pixel right and up within a window whose visible
    // region has several rectangles; the copy must read every source pixel
    // before it is overwritten.
    PresSpace* w = TestScreenPs({0, 0, 48, 32}, {{0, 0, 20, 6}, {0, 6, 12, 12}});
    // The largest value is 19 + 20 * 11 = 239, so no two pixels share one and a wrongly read pixel
    // shows up.
    for (int32_t y = 0; y < 12; y++)
        for (int32_t x = 0; x < 20; x++) g_test_display.Set(x, y, (uint8_t)(x + 20 * y));
    Point pts[3] = {{1, 1}, {20, 12}, {0, 0}};
    ASSERT_EQ(GfxBitBlt(w, w, 3, pts, 0xCC, 0), 1);
    for (int32_t y = 1; y < 12; y++)
        for (int32_t x = 1; x < 20; x++)
            if (InRects(x, y, {{0, 0, 20, 6}, {0, 6, 12, 12}})) {
                // Pixel (2, 2) must get 21, the old value of (1, 1). Copying upwards from (1, 1)
                // without care would have stored 0 there first and carried it along the diagonal.
                EXPECT_EQ(At(x, y), (uint8_t)(x - 1 + 20 * (y - 1))) << x << "," << y;
            }
    TestScreenPsFree(w);
}

TEST_F(BlitTest, ScreenIntoBitmap) {
    for (int32_t x = 0; x < 8; x++) g_test_display.Set(x + 4, 2, (uint8_t)(50 + x));
    MemSource t(TestBitmap(8, 4, 8));
    Point pts[3] = {{0, 1}, {8, 2}, {4, 2}};
    ASSERT_EQ(GfxBitBlt(t.ps, screen, 3, pts, 0xCC, 0), 1);
    // Display row 2 goes to bitmap row 1, which starts at byte 8 because a row of 8 pixels needs
    // no padding.
    for (int32_t x = 0; x < 8; x++) EXPECT_EQ(t.bm->bits[8 + x], 50 + x) << x;
    MemSource t4(TestBitmap(8, 4, 4));
    // The display has 8 bits a pixel, and a 4-bit target is refused rather than converted.
    EXPECT_EQ(GfxBitBlt(t4.ps, screen, 3, pts, 0xCC, 0), 0);
}

TEST_F(BlitTest, MemoryToPlainMemoryAnswers) {
    MemSource one(TestBitmap(4, 4, 1)), four(TestBitmap(4, 4, 4)), four2(TestBitmap(4, 4, 4));
    Point pts[3] = {{0, 0}, {4, 4}, {0, 0}};
    // A 4-bit source is refused for a 1-bit target but accepted for a target of its own depth. A
    // target without a bitmap fails too.
    EXPECT_EQ(GfxBitBlt(one.ps, four.ps, 3, pts, 0xCC, 0), 0);
    EXPECT_EQ(GfxBitBlt(four2.ps, four.ps, 3, pts, 0xCC, 0), 1);
    PresSpace* empty = TestMemoryPs(nullptr);
    EXPECT_EQ(GfxBitBlt(empty, four.ps, 3, pts, 0xCC, 0), 0);
    TestMemoryPsFree(empty);
    Point nothing[3] = {{0, 0}, {4, 4}, {10, 10}};  // source entirely outside
    // The 4 by 4 source has nothing at (10, 10), yet a copy with nothing to move counts as
    // success.
    EXPECT_EQ(GfxBitBlt(four2.ps, four.ps, 3, nothing, 0xCC, 0), 1);
}

TEST_F(BlitTest, PrinterTargetWithoutJournal) {
    DeviceContext* pdc = GfxOpenDeviceContext(nullptr, DC_PRINTER, 0, 0, nullptr, nullptr);
    // The bounds are larger than the 4 by 4 target, so clipping does not explain the refusal.
    pdc->bounds = {0, 0, 100, 100};
    PresSpace* p = GfxCreatePresSpace(nullptr, pdc);
    MemSource s(Ramp(4, 4));
    Point pts[3] = {{0, 0}, {4, 4}, {0, 0}};
    uint32_t counter = g_gfx_image_counter;
    EXPECT_EQ(GfxBitBlt(p, s.ps, 3, pts, 0xCC, 0), 0);
    // A refused blit must not use up an image number.
    EXPECT_EQ(g_gfx_image_counter, counter);
    GfxDestroyPresSpace(p);
    GfxCloseDeviceContext(pdc);
}

TEST_F(BlitTest, IntoABandThroughTheMemoryBlitter) {
    // The clip region is full width for rows 0 to 2 and 5 columns wide for rows 3 to 7.
    Rect c1 = {0, 0, 12, 3}, c2 = {0, 3, 5, 8};
    TestBand tb(12, 8, {c1, c2});
    ASSERT_TRUE(tb.ok);
    BitmapRec* band = tb.bm;
    PresSpace* bp = tb.ps;
    MemSource s(Ramp(8, 8));
    // The target is 8 by 6, so the top two rows of the 8 by 8 source are not copied.
    Point pts[3] = {{2, 1}, {10, 7}, {0, 0}};
    ASSERT_EQ(GfxBitBlt(bp, s.ps, 3, pts, 0xCC, 0), 1);
    for (int32_t y = 0; y < 8; y++)
        for (int32_t x = 0; x < 12; x++) {
            bool in = x >= 2 && x < 10 && y >= 1 && y < 7 && InRects(x, y, {c1, c2});
            EXPECT_EQ(band->bits[y * 12 + x], in ? RampAt(x - 2, y - 1) : 0) << x << "," << y;
        }
    // Bitmap drawing into the band goes the same way.
    memset(band->bits, 0, 96);
    // Placed one column to the left, the bitmap loses column 0, and band column x shows bitmap
    // column x + 1.
    Point at = {-1, 0};
    ASSERT_EQ(GfxDrawBitmap(bp, s.bm, nullptr, &at, 0, 0, 0), 1);
    EXPECT_EQ(band->bits[0], RampAt(1, 0));
    EXPECT_EQ(band->bits[4 * 12 + 4], RampAt(5, 4));
    EXPECT_EQ(band->bits[4 * 12 + 5], 0);  // outside the clip region
    // Drawing into a band must not reach the display driver at all.
    EXPECT_TRUE(g_test_display.calls.empty());
}

TEST(StretchRow, OneBitRowsAndOutOfRangeColumns) {
    BitmapRec* src = TestBitmap(8, 1, 1);
    src->bits[0] = 0xA0;  // columns 0 and 2 set
    BitmapRec* row = GfxRowBitmap(src, 16);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->info.width, 16);
    EXPECT_EQ(row->info.height, 1);
    // The target rectangle comes first and the source rectangle second: 8 source columns spread
    // over 16.
    BlitRect r = {0, 0, 16, 1, 0, 0, 8, 1};
    Rect rect = {0, 0, 16, 1};
    GfxStretchRow(row, src, &r, &rect, 0);
    EXPECT_EQ(row->bits[0], 0xCC);  // 1100 1100: each column twice
    EXPECT_EQ(row->bits[1], 0x00);
    // Target column x reads source column x - 2, so set columns 0 and 2 move to 2 and 4, giving
    // 0010 1000. The bits left from the first call must be overwritten.
    BlitRect off = {0, 0, 8, 1, -2, 0, 6, 1};
    Rect r8 = {0, 0, 8, 1};
    GfxStretchRow(row, src, &off, &r8, 0);
    EXPECT_EQ(row->bits[0], 0x28);  // columns -2, -1 read as 0
    EXPECT_EQ(GfxRowBitmap(src, 100000), nullptr);
    GfxDeleteBitmap(src);
}

}  // namespace

namespace {

// Fewer than three points name no source origin: the request is refused,
// and nothing behind the given points is read as one.
TEST_F(BlitTest, FewerThanThreePointsAreRefused) {
    MemSource s(Ramp(8, 8));
    // The third point is valid, so code that ignored the count would draw the ramp, which has no 0
    // in it, and fail the check below.
    Point pts[3] = {{0, 0}, {8, 8}, {0, 0}};
    for (int32_t n : {0, 1, 2}) {
        EXPECT_EQ(GfxBitBlt(screen, s.ps, n, pts, 0xCC, 0), 0) << n;
        for (int32_t y = 0; y < 8; y++)
            for (int32_t x = 0; x < 8; x++) ASSERT_EQ(At(x, y), 0) << n << ": " << x << "," << y;
    }
    // The same points with the right count do draw, which shows that the count alone caused the
    // refusals.
    EXPECT_EQ(GfxBitBlt(screen, s.ps, 3, pts, 0xCC, 0), 1);
    EXPECT_EQ(At(3, 2), RampAt(3, 2));
}

}  // namespace
