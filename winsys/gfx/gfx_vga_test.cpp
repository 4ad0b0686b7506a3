// The VGA 16-colour driver drawn through the PC's VGA model: every entry
// against a reference screen kept here, the picture read back as the display
// shows it.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "disp_fixture.h"
#include "gfx_disp.h"
#include "gfx_kva.h"
#include "gfx_internal.h"

namespace {

// The tests make the same change twice, once through a driver entry and once in the reference
// screen ref, then DispTestMatches compares the displayed picture with ref seen through the
// palette in colours. A test that loads the DAC must therefore update colours as well. Reference
// pixels are VGA indices 0 to 15 and y counts from the bottom, as in the requests. Random data
// comes from fixed seeds, so a failure repeats, but an added or removed draw shifts all that
// follow it. Colour matching, driver choice and bit alignment are tested without the reference
// screen.
const uint32_t* const kVga = kDispTestVga;

struct VgaTest : DispVgaTest {
    void Fill(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t c, int32_t mix) {
        DispTestFill(ref, x, y, w, h, c, mix, 15);
    }
    // A random picture of w x h at (x, y), drawn as a planar 8-bit bitmap.
    void Scatter(int32_t x, int32_t y, int32_t w, int32_t h, std::mt19937& rng) {
        // Rows are padded to four bytes: w = 77 gives a stride of 80.
        uint32_t stride = ((uint32_t)w + 3) & ~3u;
        std::vector<uint8_t> src(stride * h);
        TestBm b(w, h, 8, GfxScanSize(w, h, 8));
        // The 16 colours repeat through the table, so source byte v must appear as index v & 15,
        // which is what the reference stores below.
        for (int i = 0; i < 256; i++) b.SetColour(i, kVga[i & 15]);
        for (auto& v : src) v = (uint8_t)rng();
        DriverRequest q = {};
        q.source = b.bm();
        q.width = w;
        q.height = h;
        q.bits = src.data();
        // Two steps, as a caller would do: convert the chunky pixels into the bitmap's planar
        // form, then draw that bitmap.
        ASSERT_EQ(DispSetBitmapBits(&q), 0);
        DriverRequest p = DispTestRequest(b.bm(), 0, 0, x, y, w, h);
        ASSERT_EQ(DispPutBitmap(&p), 0);
        for (int32_t j = 0; j < h; j++)
            for (int32_t i = 0; i < w; i++) ref.At(x + i, y + j) = src[j * stride + i] & 15;
    }
};

TEST_F(VgaTest, OpenForcesTheModeAndClears) {
    EXPECT_TRUE(DispTestMatches(ref, colours));
    EXPECT_EQ(g_display_config.bits_per_pixel, 4);
    EXPECT_EQ(DevicePalette[255], 0xFFFFFFu);
    EXPECT_EQ(DevicePalette[182], 0xAAB6AAu);
    // Too large a size and three planes: the open call must correct the caller's structure, not
    // just the screen.
    DisplayConfig big = {DispDriverId('V', 'G'), 3, 8, {}, 1024, 768, {}, 0};
    ASSERT_EQ(DispSelectDriver(&big), 0);
    EXPECT_EQ(big.screen_width, 640);
    EXPECT_EQ(big.screen_height, 480);
    EXPECT_EQ(big.planes, 1);
    // A size that fits is left as asked.
    DisplayConfig small = {DispDriverId('V', 'G'), 1, 8, {}, 320, 200, {}, 0};
    ASSERT_EQ(DispSelectDriver(&small), 0);
    EXPECT_EQ(small.screen_width, 320);
    EXPECT_EQ(small.screen_height, 200);
}

TEST_F(VgaTest, FillsAtEveryAlignmentAndMix) {
    // The cases cover the paths of the driver's fill: full-width rows, one byte with a one-sided
    // or two-sided mask (x = 3, w = 2 is mask 0x18), partial edges with and without whole bytes
    // between them, and whole bytes alone. Mix 4 is XOR and mix 12 inversion; the last two pairs
    // repeat a rectangle, so the second fill restores the first.
    struct Case {
        int32_t x, y, w, h;
        uint32_t c;
        int32_t mix;
    } cases[] = {
        {0, 0, 640, 480, 9, 2},    {7, 10, 1, 5, 3, 2},       {3, 20, 2, 3, 14, 2},
        {5, 30, 100, 7, 6, 2},     {8, 40, 16, 2, 12, 2},     {1, 50, 638, 1, 5, 4},
        {2, 60, 13, 9, 0, 4},      {0, 0, 9, 479, 7, 12},     {631, 470, 9, 10, 2, 2},
        {100, 100, 50, 50, 11, 4}, {100, 100, 50, 50, 11, 4}, {300, 200, 33, 20, 1, 12},
        {300, 200, 33, 20, 1, 12},
    };
    // The fills pile up and are compared once at the end, so XOR and inversion act on what earlier
    // cases left.
    for (const Case& c : cases) Fill(c.x, c.y, c.w, c.h, c.c, c.mix);
    EXPECT_TRUE(DispTestMatches(ref, colours));
    DriverRequest px = {};
    // The top right corner: the last pixel of the first row in video memory.
    px.target_x = 639;
    px.target_y = 479;
    px.fg_colour = 13;
    px.fg_mix = 2;
    DispSetPixel(&px);
    ref.At(639, 479) = 13;
    EXPECT_TRUE(DispTestMatches(ref, colours));
    // The entries must have released the busy flag, or later pointer events would be refused.
    EXPECT_EQ(DriverBusyFlag, 0);
}

// A pure function, so no machine or fixture is needed. 0x7F7F7F and 0x808080 lie on either side of
// a ramp step (127 / 32 = 3, 128 / 32 = 4) and both give 7. 0x008080 is no grey: its quarters are
// 0, 1, 1, so hue entry 5 gives 6.
TEST(VgaColours, RgbToIndexRule) {
    struct {
        uint32_t rgb, index;
    } cases[] = {{0x808080, 7}, {0x7F7F7F, 7},  {0x202020, 0}, {0xFFFFFF, 15},
                 {0xC0C0C0, 8}, {0xFF0000, 9},  {0x800000, 1}, {0x0000FF, 12},
                 {0xFF8000, 9}, {0x00FF00, 10}, {0x008080, 6}, {0xFFFF00, 11}};
    for (auto& c : cases) EXPECT_EQ(DispVgaRgbToIndex(c.rgb), c.index) << std::hex << c.rgb;
}

TEST_F(VgaTest, OneBitBitmapsOpaqueAndTransparent) {
    std::mt19937 rng(5);
    Fill(0, 0, 640, 480, 4, 2);
    const int32_t W = 45, H = 7;
    // 1-bit rows are padded to 32 bits: 45 pixels take 8 bytes.
    const uint32_t stride = ((W + 31) / 32) * 4;
    TestBm b(W, H, 1, stride * H);
    for (auto& v : b.bits) v = (uint8_t)rng();
    std::vector<uint8_t> before = b.bits;
    // Source and target bit offsets agree in some cases and differ in others. Four pixels from 9
    // to 3 stay within one byte on each side, and x = 600 leaves only 40 of the 45 columns on the
    // screen.
    struct Case {
        int32_t sx, tx, ty, w;
        int32_t bg_mix;
    } cases[] = {{0, 16, 10, 45, 2},  {0, 17, 20, 45, 2},  {3, 5, 30, 40, 2},   {9, 3, 40, 4, 2},
                 {0, 600, 50, 45, 2}, {1, 200, 60, 44, 5}, {0, 208, 70, 16, 5}, {4, 2, 80, 3, 5}};
    for (const Case& c : cases) {
        DriverRequest r = {};
        r.source = b.bm();
        r.source_x = c.sx;
        // Starting at row 1 shows that source_y is honoured; the height is one less to stay inside
        // the bitmap.
        r.source_y = 1;
        r.target_x = c.tx;
        r.target_y = c.ty;
        r.width = c.w;
        r.height = H - 1;
        r.fg_colour = 14;
        r.bg_colour = 1;
        r.bg_mix = c.bg_mix;
        ASSERT_EQ(DispPutBitmap(&r), 0);
        int32_t w = c.tx + c.w >= 640 ? 640 - c.tx : c.w;
        for (int32_t j = 0; j < H - 1; j++)
            for (int32_t i = 0; i < w; i++) {
                int32_t s = c.sx + i;
                // The leftmost pixel is the high bit of its byte.
                bool one = b.bits[(1 + j) * stride + s / 8] >> (7 - s % 8) & 1;
                // One bits take fg_colour. Zero bits take bg_colour, except with background mix 5,
                // which leaves the screen as it was.
                if (one)
                    ref.At(c.tx + i, c.ty + j) = 14;
                else if (c.bg_mix != 5)
                    ref.At(c.tx + i, c.ty + j) = 1;
            }
    }
    EXPECT_TRUE(DispTestMatches(ref, colours));
    EXPECT_EQ(before, b.bits);  // the source is unchanged
}

TEST_F(VgaTest, PlanarBitmapsFromFourAndEightBits) {
    std::mt19937 rng(11);
    Fill(0, 0, 640, 480, 8, 2);
    // 4 bits: colour-table entry v is the VGA colour 15 - v.
    const int32_t W = 27, H = 6;
    // 27 pixels of 4 bits are 108 bits, padded to 16 bytes.
    const uint32_t srow = ((W * 4 + 31) / 32) * 4;
    std::vector<uint8_t> src(srow * H);
    for (auto& v : src) v = (uint8_t)rng();
    TestBm b(W, H, 4, 2 * GfxScanSize(W, H, 4));
    // The reversed table makes the test fail if source values are used as screen indices without
    // going through the colours.
    for (int i = 0; i < 16; i++) b.SetColour(i, kVga[15 - i]);
    DriverRequest q = {};
    q.source = b.bm();
    q.width = W;
    q.height = H;
    q.bits = src.data();
    ASSERT_EQ(DispSetBitmapBits(&q), 0);
    int32_t row = 0;
    // Offsets 0 and 8 start on a source byte of a plane, 3 and 13 inside one. At x = 619 only 21
    // columns are left, so the wider puts are clipped.
    for (int32_t sx : {0, 3, 8, 13})
        for (int32_t tx : {0, 5, 64, 619}) {
            // Each put is five rows high, so steps of seven keep the sixteen puts apart.
            row += 7;
            DriverRequest p = {};
            p.source = b.bm();
            p.source_x = sx;
            p.source_y = 1;
            p.target_x = tx;
            p.target_y = row;
            p.width = W - sx;
            p.height = H - 1;
            ASSERT_EQ(DispPutBitmap(&p), 0);
            int32_t w = GfxMin(W - sx, 640 - tx);
            for (int32_t j = 0; j < H - 1; j++)
                for (int32_t i = 0; i < w; i++) {
                    int32_t s = sx + i;
                    uint8_t v = src[(1 + j) * srow + s / 2];
                    // The even pixel is in the high half of the byte.
                    v = (s & 1) ? v & 15 : v >> 4;
                    ref.At(tx + i, p.target_y + j) = (uint8_t)(15 - v);
                }
        }
    EXPECT_TRUE(DispTestMatches(ref, colours));
    // The same path from 8-bit pixels, with both ends inside a byte: columns 101 to 177.
    Scatter(101, 301, 77, 40, rng);
    EXPECT_TRUE(DispTestMatches(ref, colours));
    // Other bit counts and planes: refused by slot 8, not drawn by slot 4.
    TestBm odd(8, 8, 24, 256);
    // Only the bitmap changes in the request, so the refusal comes from its format.
    q.source = odd.bm();
    EXPECT_EQ(DispSetBitmapBits(&q), 1);
    odd.bm()->info.bit_count = 8;
    odd.bm()->info.planes = 2;
    EXPECT_EQ(DispSetBitmapBits(&q), 1);
}

TEST_F(VgaTest, ScreenCopiesInEveryDirection) {
    std::mt19937 rng(3);
    // Shifts of 0, 8 and 16 keep the bit position within the byte; the others need realigning.
    // Both signs occur on each axis, because source and target overlap and a copy in the wrong
    // direction would read pixels it has already overwritten.
    int32_t moves[][2] = {{0, 1},  {3, 1},   {-3, -1}, {5, -2},  {-8, 0}, {8, 3},
                          {-1, 4}, {16, -5}, {0, -1},  {-13, 2}, {1, 0},  {-2, 0}};
    for (auto& m : moves) {
        // A new picture for each move, so that one copy's result cannot hide a fault in the next.
        // It leaves a margin of at least five pixels round the source rectangle.
        Scatter(200, 200, 90, 40, rng);
        ASSERT_NO_FATAL_FAILURE(DispTestCopy(ref, 205, 205, 205 + m[0], 205 + m[1], 70, 25));
        ASSERT_TRUE(DispTestMatches(ref, colours)) << m[0] << "," << m[1];
    }
    // Along the screen's edges.
    Scatter(0, 0, 640, 8, rng);
    // 3 + 637 = 640 and 472 + 8 = 480: the target ends exactly at the right and top edges.
    ASSERT_NO_FATAL_FAILURE(DispTestCopy(ref, 0, 0, 3, 472, 637, 8));
    EXPECT_TRUE(DispTestMatches(ref, colours));
}

// Bitmaps (8-bit and 1-bit, opaque and transparent) put and rectangles
// copied whole planes at a time, at random places, sizes and overlaps (the
// screen's edges included), against the reference screen after every step.
TEST_F(VgaTest, RandomPutsAndCopiesMatchTheReference) {
    std::mt19937 rng(29);
    Scatter(0, 0, 640, 480, rng);
    ASSERT_TRUE(DispTestMatches(ref, colours));
    const int32_t W = 123, H = 37;
    const uint32_t stride = ((uint32_t)W + 3) & ~3u;
    std::vector<uint8_t> src(stride * H);
    for (auto& v : src) v = (uint8_t)rng();
    TestBm b(W, H, 8, GfxScanSize(W, H, 8));
    for (int i = 0; i < 256; i++) b.SetColour(i, kVga[i & 15]);
    DriverRequest q = {};
    q.source = b.bm();
    q.width = W;
    q.height = H;
    q.bits = src.data();
    ASSERT_EQ(DispSetBitmapBits(&q), 0);
    // Gives 0 to n - 1, so n must be above zero.
    auto pick = [&](int32_t n) { return (int32_t)(rng() % (uint32_t)n); };
    const int32_t MW = 301, MH = 50;
    const uint32_t mstride = ((MW + 31) / 32) * 4;
    TestBm mono(MW, MH, 1, mstride * MH);
    for (auto& v : mono.bits) v = (uint8_t)rng();
    for (int step = 0; step < 60; step++) {
        DriverRequest r = {};
        // Even steps put bitmaps, odd steps copy on the screen.
        if (step % 2 == 0) {
            r.source = b.bm();
            r.source_x = pick(W);
            r.source_y = pick(H);
            // The size is drawn after the origin, so the source rectangle stays inside the bitmap;
            // only the target may run off the screen.
            r.width = 1 + pick(W - r.source_x);
            r.height = 1 + pick(H - r.source_y);
            // Every sixth step starts in the last 20 columns, so that clipping at the right edge
            // is certain to be tried often; the next line does the same for the top rows.
            r.target_x = step % 6 == 0 ? 640 - pick(20) - 1 : pick(640);
            r.target_y = step % 8 == 0 ? 480 - pick(20) - 1 : pick(480);
            ASSERT_EQ(DispPutBitmap(&r), 0);
            int32_t w = GfxMin(r.width, 640 - r.target_x), h = GfxMin(r.height, 480 - r.target_y);
            for (int32_t j = 0; j < h; j++)
                for (int32_t i = 0; i < w; i++)
                    ref.At(r.target_x + i, r.target_y + j) =
                        src[(size_t)(r.source_y + j) * stride + r.source_x + i] & 15;
            // And a 1-bit bitmap, opaque or transparent, somewhere else.
            DriverRequest m = r;
            // The copied request still describes the 8-bit put, so each field that the 1-bit put
            // depends on is set again below.
            m.source = mono.bm();
            m.source_x = pick(MW);
            m.source_y = pick(MH);
            m.width = 1 + pick(MW - m.source_x);
            m.height = 1 + pick(MH - m.source_y);
            m.target_x = pick(640);
            m.target_y = pick(480);
            m.fg_colour = (uint32_t)pick(16);
            m.bg_colour = (uint32_t)pick(16);
            m.bg_mix = step % 4 == 0 ? 5 : 2;
            ASSERT_EQ(DispPutBitmap(&m), 0);
            w = GfxMin(m.width, 640 - m.target_x);
            h = GfxMin(m.height, 480 - m.target_y);
            for (int32_t j = 0; j < h; j++)
                for (int32_t i = 0; i < w; i++) {
                    const int32_t x = m.source_x + i;
                    const bool one =
                        mono.bits[(size_t)(m.source_y + j) * mstride + x / 8] >> (7 - x % 8) & 1;
                    if (one || m.bg_mix != 5)
                        ref.At(m.target_x + i, m.target_y + j) =
                            (uint8_t)(one ? m.fg_colour : m.bg_colour);
                }
        } else {
            // With this value as source the request means the screen itself.
            r.source = DRV_NO_BITMAP;
            r.width = 1 + pick(step % 5 == 1 ? 640 : 200);
            r.height = 1 + pick(step % 7 == 1 ? 480 : 120);
            // At most 640 - width: copies are kept wholly on the screen, unlike the puts.
            r.source_x = pick(641 - r.width);
            r.source_y = pick(481 - r.height);
            // Near the source half the time, so that the two overlap.
            r.target_x = step % 4 == 1
                             ? GfxMax(0, GfxMin(640 - r.width, r.source_x + pick(33) - 16))
                             : pick(641 - r.width);
            r.target_y = step % 4 == 1 ? GfxMax(0, GfxMin(480 - r.height, r.source_y + pick(9) - 4))
                                       : pick(481 - r.height);
            ASSERT_EQ(DispCopyScreenRect(&r), 0);
            // The reference has to give the result of a copy through a separate buffer, even where
            // the rectangles overlap.
            ref.Copy(r.source_x, r.source_y, r.target_x, r.target_y, r.width, r.height);
        }
        // Comparing after each step names the first one that goes wrong. On an even step the
        // message shows the 8-bit put, though the 1-bit put may be the cause.
        ASSERT_TRUE(DispTestMatches(ref, colours))
            << "step " << step << ": " << r.source_x << "," << r.source_y << " -> " << r.target_x
            << "," << r.target_y << " " << r.width << "x" << r.height;
        // And read back into an 8-bit bitmap, the rest of which stays as it was.
        if (step % 3 == 0) {
            const int32_t bw = 1 + pick(260), bh = 1 + pick(90);
            const uint32_t bs = ((uint32_t)bw + 3) & ~3u;
            TestBm g(bw, bh, 8, bs * (uint32_t)bh);
            // Screen pixels are 0 to 15, so 0xEE cannot be mistaken for one that was read.
            memset(g.bits.data(), 0xEE, g.bits.size());
            DriverRequest q = {};
            q.source = g.bm();
            q.source_x = step % 2 ? 640 - pick(40) - 1 : pick(640);
            q.source_y = pick(480);
            q.target_x = pick(bw);
            q.target_y = pick(bh);
            // The size ignores the target offset, so the request may run past the bitmap as well
            // as the screen.
            q.width = 1 + pick(bw);
            q.height = 1 + pick(bh);
            ASSERT_EQ(DispGetBitmap(&q), 0);
            // What is transferred is limited by the request, the screen and the bitmap, whichever
            // is smallest.
            const int32_t w = std::min({q.width, 640 - q.source_x, bw - q.target_x});
            const int32_t h = std::min({q.height, 480 - q.source_y, bh - q.target_y});
            // The whole bitmap is walked, so a write outside the target rectangle is caught too.
            for (int32_t j = 0; j < bh; j++)
                for (int32_t i = 0; i < bw; i++) {
                    const bool in = i >= q.target_x && i < q.target_x + w && j >= q.target_y &&
                                    j < q.target_y + h;
                    const uint8_t want =
                        in ? ref.At(q.source_x + i - q.target_x, q.source_y + j - q.target_y)
                           : 0xEE;
                    ASSERT_EQ(want, g.bits[(size_t)j * bs + i])
                        << "step " << step << " read " << i << "," << j;
                }
        }
    }
}

TEST_F(VgaTest, ScreenIntoAnEightBitBitmap) {
    std::mt19937 rng(8);
    Scatter(0, 0, 64, 16, rng);
    TestBm b(20, 6, 8, 20 * 6);
    DriverRequest r = {};
    r.source = b.bm();
    r.source_x = 5;  // the first pixel read is pixel 5 of the first byte
    r.source_y = 3;
    r.target_x = 2;
    r.target_y = 1;
    // Columns 2 to 18 of a 20-pixel row: there is untouched space on both sides.
    r.width = 17;
    r.height = 4;
    ASSERT_EQ(DispGetBitmap(&r), 0);
    for (int32_t j = 0; j < 4; j++)
        for (int32_t i = 0; i < 17; i++)
            ASSERT_EQ(b.bits[(1 + j) * 20 + 2 + i], ref.At(5 + i, 3 + j)) << i << "," << j;
    EXPECT_EQ(b.bits[0], 0);
    // Table entries are four bytes in the order blue, green, red, so offset 2 is red.
    EXPECT_EQ(b.table()[4 * 9 + 2], 0xFF);  // entry 9: red
    EXPECT_EQ(b.table()[4 * 16 + 2], 0);    // the rest of the table is zero
    // A 24-bit target has no colour table: nothing is written behind its
    // header, and no pixels either.
    TestBm t(4, 4, 24, 64);
    // Takes the byte where a colour table would start, to show that the call leaves it alone.
    uint8_t guard = t.table()[0];
    r.source = t.bm();
    ASSERT_EQ(DispGetBitmap(&r), 0);
    EXPECT_EQ(t.table()[0], guard);
    EXPECT_EQ(t.bits[0], 0);
}

TEST_F(VgaTest, PalettesAndTheGreyTranslation) {
    // Pixels of colour 3 on the screen let a DAC change show without drawing again.
    Fill(0, 0, 100, 100, 3, 2);
    DriverRequest e = {};
    e.fg_colour = 3;
    e.bg_colour = 0x123456;
    DispSetPaletteEntry(&e);
    colours[3] = 0x123456;
    EXPECT_TRUE(DispTestMatches(ref, colours));
    // The value must come back whole, though the DAC keeps only six bits of each channel.
    EXPECT_EQ(DispIndexToRgb(3), 0x123456u);
    DispLoadGrayPalette();
    const uint8_t greys[16] = {0x00, 0x11, 0x22, 0x55, 0x33, 0x66, 0x88, 0xAA,
                               0xCC, 0x44, 0x77, 0xBB, 0x99, 0xDD, 0xEE, 0xFF};
    // The grey load replaces all 16 entries, including the one changed above.
    for (int i = 0; i < 16; i++) colours[i] = greys[i] * 0x010101u;
    EXPECT_TRUE(DispTestMatches(ref, colours));
    // With the greys loaded, white converts to 15 and mid grey to 6.
    TestBm b(8, 1, 8, 8);
    b.SetColour(0, 0xFFFFFF);
    b.SetColour(1, 0x808080);
    // The white pixels are 0, 2, 6 and 7, so their bits make 10100011 = 0xA3. Planes 2 and 1 are
    // set in both 15 and 6, hence 0xFF there.
    uint8_t src[8] = {0, 1, 0, 1, 1, 1, 0, 0};
    DriverRequest q = {};
    q.source = b.bm();
    q.width = 8;
    q.height = 1;
    q.bits = src;
    ASSERT_EQ(DispSetBitmapBits(&q), 0);
    // Planes 3..0 of the 8 pixels: 15 = 1111, 6 = 0110.
    EXPECT_EQ(b.bits[0], 0xA3);  // plane 3: only the 15s
    EXPECT_EQ(b.bits[1], 0xFF);  // plane 2
    EXPECT_EQ(b.bits[2], 0xFF);  // plane 1
    EXPECT_EQ(b.bits[3], 0xA3);  // plane 0
    // Loading the colours again also undoes the change to entry 3.
    DispLoadColorPalette();
    for (int i = 0; i < 16; i++) colours[i] = kVga[i];
    EXPECT_TRUE(DispTestMatches(ref, colours));
}

TEST_F(VgaTest, PointerDrawnAndPutBackAtTheEdges) {
    std::mt19937 rng(21);
    // Random pixels in the two corners where the pointer is cut off, so that a badly restored
    // background shows up.
    Scatter(560, 400, 80, 80, rng);
    Scatter(0, 0, 60, 60, rng);
    TestPointer ptr(40, 40, rng);
    // A 40 x 40 pointer drawn whole, then cut off at the right and top, at the left and bottom,
    // down to 3 x 3 in the corner, and at the left alone. Where the left or bottom is cut, the
    // source offset makes up the difference: 7 + 33 = 40.
    struct Case {
        int32_t sx, sy, tx, ty, w, h;
    } cases[] = {{0, 0, 300, 200, 40, 40},
                 {0, 0, 603, 440, 37, 40},
                 {7, 3, 0, 0, 33, 37},
                 {0, 0, 637, 477, 3, 3},
                 {5, 0, 0, 100, 35, 40}};
    for (const Case& c : cases) {
        const DriverRequest r = DispTestRequest(nullptr, c.sx, c.sy, c.tx, c.ty, c.w, c.h);
        ASSERT_NO_FATAL_FAILURE(DispTestPointerRoundTrip(ref, ptr, r, colours, nullptr));
    }
    // An icon through slot 6 draws the same pixels and saves nothing.
    DriverRequest icon = {};
    icon.source = ptr.b->bm();
    icon.target_x = 100;
    icon.target_y = 100;
    icon.width = 40;
    icon.height = 40;
    ASSERT_EQ(DispDrawPointerImage(&icon), 0);
    // The icon stays on the screen, so it is drawn into the reference for good.
    ptr.Draw(ref, 0, 0, 100, 100, 40, 40);
    EXPECT_TRUE(DispTestMatches(ref, colours));
}

// The mouse handler moves the pointer at interrupt time. An event that comes
// while an entry runs is refused (the entry holds the busy flag); the screen
// and the saved background stay as they were, and the next event moves it.
TEST_F(VgaTest, MouseEventsDuringAnEntryLeaveThePointerWhole) {
    std::mt19937 rng(4);
    Scatter(0, 0, 640, 480, rng);
    TestPointer ptr(40, 40, rng);
    DriverRequest q;
    ASSERT_NO_FATAL_FAILURE(DispTestMouse::Show(&ptr, 100, 100, &q));
    // Keeps the screen without the pointer. The expected picture is built from it each time, since
    // the pointer must not become part of the background.
    RefScreen under = ref;
    auto with_pointer = [&](int32_t x, int32_t y) {
        RefScreen s = under;
        ptr.Draw(s, 0, 0, x, y, 40, 40);
        return s;
    };
    // The event waits for the next call with interrupts on: inside the fill
    // they are off, and the busy flag is still set when they come back on.
    PcTestMouse(300, 200, 640, 480, 0);
    // The fill is well clear of the pointer at (100, 100), so the background saved under it stays
    // valid.
    ASSERT_NO_FATAL_FAILURE(DispTestFill(under, 400, 0, 10, 10, 2, 2, 15));
    // One refusal and no move: the event did arrive, and was turned away instead of being lost.
    EXPECT_EQ(DispTestMouse::refused, 1);
    EXPECT_EQ(DispTestMouse::moved, 0);
    EXPECT_TRUE(DispTestMatches(with_pointer(100, 100), colours));
    PcTestMouse(310, 220, 640, 480, 0);
    // No entry is running now, so the handler can take the event.
    PcPoll();
    // The count may exceed one; what matters is where the pointer ends up.
    EXPECT_GE(DispTestMouse::moved, 1);
    EXPECT_EQ(DispTestMouse::x, 310);
    EXPECT_TRUE(DispTestMatches(with_pointer(DispTestMouse::x, DispTestMouse::y), colours));
    // Uses the request filled in when the pointer was shown, and must restore the background at
    // the new place, with the fill still there.
    ASSERT_EQ(DispRemovePointer(&q), 0);
    EXPECT_TRUE(DispTestMatches(under, colours));
    DispTestMouse::Unhook();
}

TEST(Driver, ChoiceByTheFirstTwoCharacters) {
    PcTestMachine pc;
    ASSERT_TRUE(pc.ok);
    struct {
        char a, b;
        int rc;
        int (*open)(DisplayConfig*);
        // The expected flat panel flag; -1 means it is not checked.
        int flat;
    } cases[] = {
        {'V', 'G', 0, DispVgaOpen, -1}, {'V', 'E', 0, DispSvgaOpen, 0},
        {'C', 'T', 0, DispSvgaOpen, 1}, {'c', 't', 0, DispVgaOpen, -1},
        {'X', 'Y', 0, DispVgaOpen, -1}, {'K', 'V', 1, DispKvaOpen, -1}};  // no adapter fitted
    for (auto& c : cases) {
        DisplayConfig cfg = {};
        cfg.driver_id = DispDriverId(c.a, c.b);
        cfg.screen_width = 640;
        cfg.screen_height = 480;
        cfg.bits_per_pixel = 8;
        EXPECT_EQ(DispSelectDriver(&cfg), c.rc) << c.a << c.b;
        EXPECT_EQ(g_driver_table.open, c.open) << c.a << c.b;
        if (c.flat >= 0) {
            EXPECT_EQ(g_disp_flat_panel, c.flat) << c.a << c.b;
        }
        if (c.open == DispSvgaOpen) {
            EXPECT_EQ(g_driver_table.put_bitmap, DispSvgaPutBitmap);
        }
        if (c.open == DispVgaOpen) {
            EXPECT_EQ(g_driver_table.put_bitmap, DispVgaPutBitmap);
        }
        // Closed before the next choice, after a failed open as well.
        DispCloseDriver();
    }
    // The table is global; clearing it keeps this test's last driver from reaching later tests.
    memset(&g_driver_table, 0, sizeof g_driver_table);
}

}  // namespace

namespace {

// Bit runs realigned against a bit-by-bit reference.
TEST(VgaBits, AlignBitsMatchesBitByBit) {
    std::mt19937 rng(17);
    uint8_t src[16], out[20], want[20];
    for (int trial = 0; trial < 2000; trial++) {
        for (auto& b : src) b = (uint8_t)rng();
        int32_t sbit = (int32_t)(rng() % 40), dbit = (int32_t)(rng() % 8);
        // Keeps sbit + n at 127 or less, inside the 128 source bits. With dbit at most 7 the
        // output needs up to 134 bits, 17 of the 20 bytes.
        int32_t n = 1 + (int32_t)(rng() % (128 - sbit - 1));
        int32_t bytes = (dbit + n + 7) / 8;
        // Bits outside the run are expected to be zero, so the function must clear the rest of the
        // first and last bytes. out is not cleared, so leftovers from an earlier trial would show.
        memset(want, 0, sizeof want);
        for (int32_t i = 0; i < n; i++)
            if (src[(sbit + i) / 8] >> (7 - (sbit + i) % 8) & 1)
                want[(dbit + i) / 8] |= (uint8_t)(0x80 >> ((dbit + i) % 8));
        DispAlignBits(src, sbit, dbit, n, out);
        // Only the bytes that the run touches are compared; what lies behind them is left open.
        ASSERT_EQ(0, memcmp(out, want, (size_t)bytes)) << sbit << " " << dbit << " " << n;
    }
}

}  // namespace
