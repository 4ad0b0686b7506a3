// The 256-colour driver drawn through the PC's VESA adapter and flat-panel
// controller: every entry against a reference screen kept here, with and
// without the screen shadow, across bank boundaries, at 4 and 64 KB window
// granularity.
#include <gtest/gtest.h>

#include <random>
#include <stdio.h>
#include <unistd.h>

#include <string>

#include "disp_fixture.h"
#include "gfx_disp.h"
#include "gfx_internal.h"

namespace {

// Draws through the driver on an emulated PC, repeats the expected result by plain arithmetic on a
// RefScreen, and compares the two pictures. SvgaTest runs its cases for several setups: SetUp
// builds the machine from the parameter, opens the driver and sizes the reference, and the helpers
// then change screen and reference together. The later tests build their own machine where they
// need one and look at mode choice, palettes, a refused mode set, agreement with the VGA driver,
// and mouse events during a drawing call. Many coordinates lie around x = 256 of memory row 102,
// where a 640-pixel screen passes 64 KB.
struct SvgaSetup {
    int shadow;
    int gran;
    int flat;
    int32_t w, h;
};

struct SvgaTest : ::testing::TestWithParam<SvgaSetup> {
    std::unique_ptr<PcTestMachine> pc;
    RefScreen ref;
    void SetUp() override {
        const SvgaSetup& s = GetParam();
        std::string text = "[Display]\nWindowGranularity=" + std::to_string(s.gran) +
                           "\nFlatPanel=" + (s.flat ? "yes" : "no") + "\n";
        PcTestConfig c = {};
        c.profile_text = text.c_str();
        pc = std::make_unique<PcTestMachine>(&c);
        ASSERT_TRUE(pc->ok);
        // DispSvgaOpen allocates a shadow from 768 KB of cache upwards, so 767 KB is just too
        // little and turns it off.
        g_disp_video_cache_bytes = s.shadow ? 3072u * 1024u : 767u * 1024u;
        DisplayConfig cfg = {};
        cfg.driver_id = s.flat ? DispDriverId('C', 'T') : DispDriverId('V', 'E');
        cfg.screen_width = s.w;
        cfg.screen_height = s.h;
        cfg.bits_per_pixel = 8;
        ASSERT_EQ(DispSelectDriver(&cfg), 0);
        ASSERT_EQ(g_disp_svga.shadow != nullptr, s.shadow != 0);
        // A setup with 4 passes only if ReadGranularity worked, since the fallback is 64.
        ASSERT_EQ(g_disp_svga.granularity, s.gran);
        ref.Reset(s.w, s.h);
    }
    void TearDown() override {
        DispTestCloseDriver();
        // The size is global, and tests that open the driver without this fixture can count on a
        // shadow, as SvgaMouse does.
        g_disp_video_cache_bytes = 3072u * 1024u;
        // Closing the driver calls the video BIOS, so the machine has to go last.
        pc.reset();
    }
    int32_t W() const { return ref.w; }
    int32_t H() const { return ref.h; }
    ::testing::AssertionResult Matches() { return DispTestMatches(ref, DevicePalette); }
    void Fill(int32_t x, int32_t y, int32_t w, int32_t h, uint8_t c, int32_t mix) {
        DispTestFill(ref, x, y, w, h, c, mix);
    }
    // Random device indexes drawn as an 8-bit bitmap whose colour table is the
    // device palette (so slot 8 copies them unchanged).
    void Scatter(int32_t x, int32_t y, int32_t w, int32_t h, std::mt19937& rng) {
        uint32_t stride = ((uint32_t)w + 3) & ~3u;
        TestBm b(w, h, 8, stride * h);
        memcpy(b.table(), DevicePalette, 1024);
        std::vector<uint8_t> src(stride * h);
        // The padding gets random bytes too, so the comparison of b.bits with src covers whole
        // rows.
        for (auto& v : src) v = (uint8_t)rng();
        DriverRequest q = {};
        q.source = b.bm();
        q.bits = src.data();
        ASSERT_EQ(DispSetBitmapBits(&q), 0);
        ASSERT_EQ(b.bits, src);
        DriverRequest p = DispTestRequest(b.bm(), 0, 0, x, y, w, h);
        ASSERT_EQ(DispPutBitmap(&p), 0);
        for (int32_t j = 0; j < h; j++)
            for (int32_t i = 0; i < w; i++) ref.At(x + i, y + j) = src[j * stride + i];
    }
};

TEST_P(SvgaTest, FillsAcrossBanksWithEveryMix) {
    Fill(0, 0, W(), H(), 19, 2);
    // Memory row 102 of a 640-pixel screen crosses into bank 1 at x = 256.
    int32_t y102 = H() - 1 - 102;
    Fill(0, y102, W(), 1, 200, 2);
    // Columns 250 to 269 lie on both sides of x = 256, and the seven rows have memory row 102 in
    // the middle.
    Fill(250, y102 - 3, 20, 7, 77, 4);
    Fill(250, y102 - 3, 20, 7, 77, 4);  // twice: as it was
    // Mix 12 inverts whatever the colour, which is why 0 will do here.
    Fill(1, 3, W() - 2, 5, 0, 12);
    // Ends exactly at the right edge and the top row, the last positions that clipping may keep.
    Fill(W() - 3, H() - 9, 3, 9, 250, 2);
    Fill(100, 100, 301, 200, 0x5A, 4);
    EXPECT_TRUE(Matches());
    DriverRequest q = {};
    q.source_x = 260;
    q.source_y = y102;
    ASSERT_EQ(DispQueryPixel(&q), 0);
    EXPECT_EQ(q.fg_colour, ref.At(260, y102));
    DriverRequest px = {};
    px.target_x = W() - 1;
    px.target_y = H() - 1;
    px.fg_colour = 7;
    px.fg_mix = 2;
    DispSetPixel(&px);
    ref.At(W() - 1, H() - 1) = 7;
    EXPECT_TRUE(Matches());
}

TEST_P(SvgaTest, BitmapsInEveryFormat) {
    std::mt19937 rng(12);
    Fill(0, 0, W(), H(), 3, 2);
    // 1 bit: both colours, each mix 5 leaving its pixels alone.
    const int32_t W1 = 70, H1 = 9;
    // 70 bits need three 32-bit words, so a row is 12 bytes.
    const uint32_t s1 = ((W1 + 31) / 32) * 4;
    TestBm one(W1, H1, 1, s1 * H1);
    for (auto& v : one.bits) v = (uint8_t)rng();
    // The second case starts in memory row 102 and runs over x = 256. The third leaves the clear
    // bits alone, the fourth the set bits. The last has room for 20 of the 70 columns and 8 of the
    // 9 rows.
    struct Case {
        int32_t sx, tx, ty, fg_mix, bg_mix;
    } cases[] = {{0, 0, 0, 2, 2},
                 {5, 250, H() - 103, 2, 2},
                 {3, 600, 40, 2, 5},
                 {0, 10, 60, 5, 2},
                 {0, W() - 20, H() - 8, 2, 2}};
    for (const Case& c : cases) {
        // Mix 5 keeps what was there. Over a plain background a pixel put back wrongly could go
        // unseen; random pixels show it.
        Scatter(c.tx, c.ty, GfxMin(W1, W() - c.tx), GfxMin(H1, H() - c.ty), rng);
        DriverRequest r = {};
        r.source = one.bm();
        r.source_x = c.sx;
        r.target_x = c.tx;
        r.target_y = c.ty;
        r.width = W1 - c.sx;
        r.height = H1;
        r.fg_colour = 250;
        r.bg_colour = 12;
        r.fg_mix = c.fg_mix;
        r.bg_mix = c.bg_mix;
        ASSERT_EQ(DispPutBitmap(&r), 0);
        // The request went out unclipped, so the driver has to reach this same size by itself.
        int32_t w = GfxMin(W1 - c.sx, W() - c.tx), h = GfxMin(H1, H() - c.ty);
        for (int32_t j = 0; j < h; j++)
            for (int32_t i = 0; i < w; i++) {
                int32_t s = c.sx + i;
                // The leftmost pixel is the highest bit: with s = 5 the first byte is shifted
                // right by 2.
                bool b = one.bits[j * s1 + s / 8] >> (7 - s % 8) & 1;
                if (b && c.fg_mix != 5) ref.At(c.tx + i, c.ty + j) = 250;
                if (!b && c.bg_mix != 5) ref.At(c.tx + i, c.ty + j) = 12;
            }
        ASSERT_TRUE(Matches()) << c.tx << "," << c.ty;
    }
    // 4 bits: width 5 becomes rows of 8 bytes; entry v is palette colour 16 v.
    TestBm four(5, 3, 4, 2 * GfxScanSize(5, 3, 4));
    for (int i = 0; i < 16; i++) four.SetColour(i, DevicePalette[16 * i]);
    uint8_t nib[12] = {0x12, 0x34, 0x50, 0, 0x67, 0x89, 0xA0, 0, 0xBC, 0xDE, 0xF0, 0};
    DriverRequest q = {};
    q.source = four.bm();
    q.bits = nib;
    ASSERT_EQ(DispSetBitmapBits(&q), 0);
    // Nibble v becomes index 16 v, one byte per pixel, with three zero bytes of padding up to 8.
    const uint8_t want_row0[8] = {16, 32, 48, 64, 80, 0, 0, 0};
    for (int i = 0; i < 5; i++) EXPECT_EQ(four.bits[i], want_row0[i]) << i;
    EXPECT_EQ(four.bits[8], 6 * 16);
    DriverRequest p = {};
    p.source = four.bm();
    // Skips one column, hence the + 1 in the expected index. The four target columns 254 to 257
    // again cross x = 256.
    p.source_x = 1;
    p.target_x = 254;
    p.target_y = H() - 103;
    p.width = 4;
    p.height = 3;
    ASSERT_EQ(DispPutBitmap(&p), 0);
    for (int32_t j = 0; j < 3; j++)
        for (int32_t i = 0; i < 4; i++) ref.At(254 + i, H() - 103 + j) = four.bits[j * 8 + 1 + i];
    EXPECT_TRUE(Matches());
    // 8 bits with a table that differs from the palette only in entry 200:
    // translated, not copied.
    TestBm eight(4, 1, 8, 4);
    memcpy(eight.table(), DevicePalette, 1024);
    // Colour 0x000001 is nearest to black, so index 200 must turn into 0 while 5 and 255 find
    // themselves.
    eight.SetColour(200, 0x000001);
    uint8_t px[4] = {200, 5, 200, 255};
    q.source = eight.bm();
    q.bits = px;
    ASSERT_EQ(DispSetBitmapBits(&q), 0);
    EXPECT_EQ(eight.bits[0], 0);
    EXPECT_EQ(eight.bits[1], 5);
    EXPECT_EQ(eight.bits[3], 255);
    // After the conversion the bytes are device indexes, so the table must have become the device
    // palette as well.
    EXPECT_EQ(0, memcmp(eight.table(), DevicePalette, 1024));
    // Other formats are refused.
    TestBm rgb(4, 4, 24, 64);
    p.source = rgb.bm();
    EXPECT_EQ(DispPutBitmap(&p), 1);
    q.source = rgb.bm();
    EXPECT_EQ(DispSetBitmapBits(&q), 1);
    EXPECT_TRUE(Matches());
}

TEST_P(SvgaTest, ScreenCopiesInEveryDirection) {
    std::mt19937 rng(31);
    // Level and upward moves take the copy loop from the top row, downward ones from the bottom.
    // With a 100 by 20 rectangle each move overlaps its source, so a wrong order would spread rows
    // already copied.
    int32_t moves[][2] = {{0, 1}, {0, -1}, {3, 1}, {-3, -1}, {5, -2}, {-7, 4}, {1, 0}, {-1, 0}};
    // Across the bank boundary of memory row 102 (and more at larger widths).
    int32_t y0 = H() - 115;
    for (auto& m : moves) {
        Scatter(200, y0, 120, 30, rng);
        ASSERT_NO_FATAL_FAILURE(DispTestCopy(ref, 205, y0 + 5, 205 + m[0], y0 + 5 + m[1], 100, 20));
        ASSERT_TRUE(Matches()) << m[0] << "," << m[1];
    }
}

TEST_P(SvgaTest, ScreenIntoBitmapsAndPalettes) {
    std::mt19937 rng(2);
    Scatter(240, H() - 110, 40, 20, rng);
    TestBm b(12, 5, 8, 12 * 5);
    DriverRequest r = {};
    r.source = b.bm();
    // The rectangle covers memory rows 104 down to 101 from x = 250, so in row 102 it crosses the
    // boundary.
    r.source_x = 250;
    r.source_y = H() - 105;
    r.target_x = 1;
    r.target_y = 1;
    r.width = 11;
    r.height = 4;
    ASSERT_EQ(DispGetBitmap(&r), 0);
    for (int32_t j = 0; j < 4; j++)
        for (int32_t i = 0; i < 11; i++)
            ASSERT_EQ(b.bits[(1 + j) * 12 + 1 + i], ref.At(250 + i, H() - 105 + j));
    EXPECT_EQ(0, memcmp(b.table(), DevicePalette, 1024));
    // 24-bit and 1-bit targets are refused; no table is written behind a
    // 24-bit header, and a 1-bit table gets its two entries only.
    TestBm t(4, 4, 24, 64);
    uint8_t guard = t.table()[0];
    r.source = t.bm();
    EXPECT_EQ(DispGetBitmap(&r), 1);
    EXPECT_EQ(t.table()[0], guard);
    TestBm m(4, 4, 1, 16);
    r.source = m.bm();
    EXPECT_EQ(DispGetBitmap(&r), 1);
    EXPECT_EQ(0, memcmp(m.table(), DevicePalette, 8));
    // Two entries of 4 bytes end at byte 7, so the next byte must still have the value it had
    // before the call.
    EXPECT_EQ(m.table()[8], 0xEE);
    // Palette entries, the grey palette and back.
    DriverRequest e = {};
    e.fg_colour = 77;
    e.bg_colour = 0x102030;
    DispSetPaletteEntry(&e);
    EXPECT_EQ(DispIndexToRgb(77), 0x102030u);
    EXPECT_TRUE(Matches());
    DispLoadGrayPalette();
    EXPECT_EQ(DevicePalette[22], 0xBDBDBDu);
    // The DAC gets the grey with a slight tint: level 82h is (33, 32, 33),
    // 83h (33, 32, 32).
    uint32_t dac[256];
    for (int i = 0; i < 256; i++) {
        uint32_t b = DevicePalette[i] & 0xFF, q = b / 4, rem = b % 4;
        uint32_t R = q, G = q, B = q;
        if (b <= 251 && rem == 0) B = q + 1;
        if (b <= 251 && rem == 2) R = B = q + 1;
        if (b <= 251 && rem == 3) R = q + 1;
        // The 6-bit values go back to 8 bits with zeros below, so the tint shows up as steps of 4.
        dac[i] = (R << 2) << 16 | (G << 2) << 8 | (B << 2);
        if (b == 0x82) {
            EXPECT_EQ(dac[i], (33u << 2) << 16 | (32u << 2) << 8 | (33u << 2));
        }
    }
    // The reference holds indexes, so the same pixels are now looked up in the tinted colours;
    // DevicePalette keeps the plain greys and is not what the DAC shows.
    EXPECT_TRUE(DispTestMatches(ref, dac));
    DispResetPalette();
    uint32_t start[256];
    DispSvgaStartupPalette(start);
    EXPECT_EQ(0, memcmp(start, DevicePalette, sizeof start));
    EXPECT_TRUE(Matches());
}

TEST_P(SvgaTest, PointerOverAnIconLeavesItWhole) {
    std::mt19937 rng(6);
    Scatter(0, 0, 120, 90, rng);
    Scatter(W() - 60, H() - 120, 60, 120, rng);
    TestPointer icon(32, 32, rng), ptr(40, 40, rng);
    DriverRequest ic = {};
    ic.source = icon.b->bm();
    ic.source_x = 1;  // an odd column starts in the low half of a byte
    ic.target_x = 20;
    ic.target_y = 20;
    ic.width = 31;
    ic.height = 32;
    ASSERT_EQ(DispDrawPointerImage(&ic), 0);
    icon.Draw(ref, 1, 0, 20, 20, 31, 32, g_disp_pointer_colours);
    ASSERT_TRUE(Matches());
    // The second pointer ends exactly in the top right corner, the third leaves out its first 9
    // columns and 4 rows, and the last has 7 columns left and passes memory row 102.
    struct Case {
        int32_t sx, sy, tx, ty, w, h;
    } cases[] = {{0, 0, 30, 30, 40, 40},
                 {0, 0, W() - 40, H() - 40, 40, 40},
                 {9, 4, 0, 0, 31, 36},
                 {0, 0, W() - 7, H() - 103, 7, 40}};
    for (const Case& c : cases) {
        const DriverRequest r = DispTestRequest(nullptr, c.sx, c.sy, c.tx, c.ty, c.w, c.h);
        ASSERT_NO_FATAL_FAILURE(
            DispTestPointerRoundTrip(ref, ptr, r, DevicePalette, g_disp_pointer_colours));
    }
    // The shadow never holds the mouse pointer: a copy after the pointer left
    // shows the icon, not the pointer.
    DriverRequest r = {};
    r.source = ptr.b->bm();
    r.target_x = 25;
    r.target_y = 25;
    r.width = 40;
    r.height = 40;
    ASSERT_EQ(DispDrawPointer(&r), 0);
    ASSERT_EQ(DispRemovePointer(&r), 0);
    ASSERT_NO_FATAL_FAILURE(DispTestCopy(ref, 0, 0, 300, 200, 90, 90));
    EXPECT_TRUE(Matches());
}

// Shadow and no shadow, VESA and panel banking, and both granularities each occur. At 4 KB one
// bank is 16 window steps, so a driver that mixed up the two units would fail there.
INSTANTIATE_TEST_SUITE_P(Setups, SvgaTest,
                         ::testing::Values(SvgaSetup{1, 64, 0, 640, 480},
                                           SvgaSetup{0, 64, 0, 640, 480},
                                           SvgaSetup{0, 4, 1, 640, 480},
                                           SvgaSetup{1, 4, 0, 800, 600},
                                           SvgaSetup{0, 64, 1, 640, 400}),
                         [](const ::testing::TestParamInfo<SvgaSetup>& i) {
                             const SvgaSetup& s = i.param;
                             return std::string(s.shadow ? "Shadow" : "NoShadow") + "Gran" +
                                    std::to_string(s.gran) + (s.flat ? "Panel" : "Vesa") +
                                    std::to_string(s.w) + "x" + std::to_string(s.h);
                         });

TEST(Svga, ModesAndRefusals) {
    PcTestMachine pc;
    ASSERT_TRUE(pc.ok);
    // 640 by 350 has a known width, but the two rows for 640 ask for 480 or 400 lines.
    struct {
        int32_t w, h;
        int rc;
        uint16_t mode;
    } cases[] = {{640, 400, 0, 0x100},  {640, 480, 0, 0x101},   {800, 600, 0, 0x103},
                 {1024, 768, 0, 0x105}, {1280, 1024, 0, 0x107}, {640, 350, 1, 0}};
    for (auto& c : cases) {
        DisplayConfig cfg = {DispDriverId('V', 'E'), 1, 8, {}, c.w, c.h, {}, 0};
        EXPECT_EQ(DispSelectDriver(&cfg), c.rc) << c.w << "x" << c.h;
        if (!c.rc) {
            EXPECT_EQ(g_disp_svga.mode, c.mode);
            EXPECT_EQ(cfg.bits_per_pixel, 8);
            DispCloseDriver();
        }
    }
    // The machine ends with the test, so no entry of its driver may stay in the table.
    memset(&g_driver_table, 0, sizeof g_driver_table);
}

TEST(Svga, NearestIndexAndGreyPalette) {
    DispSvgaStartupPalette(DevicePalette);
    EXPECT_EQ(DispSvgaNearestIndex(0x000000), 0u);
    EXPECT_EQ(DispSvgaNearestIndex(0xFFFFFF), 255u);
    // The nearest grey is 0x83, off by 3 in each component, against 4 for 0x7C.
    EXPECT_EQ(DispSvgaNearestIndex(0x808080), 128u);
    EXPECT_EQ(DevicePalette[128], 0x838383u);
    EXPECT_EQ(DispSvgaNearestIndex(0xFF0000), 2u);
    uint32_t grey[256];
    DispSvgaGreyPalette(grey);
    bool seen[256] = {};
    // 256 levels below 256 without a repeat mean that each level occurs exactly once.
    for (int i = 0; i < 256; i++) {
        uint32_t l = grey[i] & 0xFF;
        EXPECT_EQ(grey[i], l * 0x010101u);
        EXPECT_FALSE(seen[l]) << i;
        seen[l] = true;
    }
    const struct {
        int i;
        uint32_t level;
    } rows[] = {{0, 0},     {255, 0xFF}, {112, 0x08}, {143, 0xF7}, {1, 0x03},
                {2, 0x20},  {3, 0x0D},   {4, 0x01},   {20, 0x41},  {22, 0xBD},
                {96, 0x0E}, {144, 0x4E}, {160, 0x42}, {162, 0xBE}, {180, 0xDE}};
    for (auto& r : rows) EXPECT_EQ(grey[r.i] & 0xFF, r.level) << r.i;
}

// Only AX = 004Fh is success: a BIOS that clears the carry but answers
// another AX has not set the mode.
void FakeVesa(PcRegs* r) {
    if (r->ax == 0x4F02) {
        // In the VESA convention AL = 4Fh says the function is known and AH = 01h that it failed;
        // the carry says nothing of it.
        r->ax = 0x014F;
        r->eflags &= ~PC_FLAG_CF;
        return;
    }
    PcInt86Real(0x10, r);
}

TEST(Svga, AModeSetWithoutAx4FhFails) {
    PcTestMachine pc;
    ASSERT_TRUE(pc.ok);
    PcRegs r = {};
    // DPMI function 0205h sets the protected-mode handler of the interrupt in BL; its address goes
    // in CX:EDX.
    r.ax = 0x0205;
    r.bl = 0x10;
    r.cx = 0;
    r.edx = (uint32_t)(uintptr_t)FakeVesa;
    PcInt86(0x31, &r);
    DisplayConfig cfg = {DispDriverId('V', 'E'), 1, 8, {}, 640, 480, {}, 0};
    EXPECT_EQ(DispSelectDriver(&cfg), 1);
    memset(&g_driver_table, 0, sizeof g_driver_table);
}

}  // namespace

namespace {

// One drawing sequence on a driver: fills with each mix, a two-colour bitmap
// at odd alignments, transparent and opaque, and overlapping screen copies.
// Colours are given as (VGA index, 256-colour index) pairs that show the same
// RGB on both.
std::vector<uint32_t> DrawSequence(int vga) {
    PcTestMachine pc;
    EXPECT_TRUE(pc.ok);
    DisplayConfig cfg = {
        vga ? DispDriverId('V', 'G') : DispDriverId('V', 'E'), 1, 8, {}, 640, 480, {}, 0};
    EXPECT_EQ(DispSelectDriver(&cfg), 0);
    // The right-hand indexes have only 00 and FF as components in the startup palette, such as 2
    // for red and 20 for green.
    const uint8_t pairs[][2] = {{0, 0},   {15, 255}, {12, 160}, {9, 2},
                                {10, 20}, {11, 22},  {13, 162}, {14, 180}};
    auto colour = [&](int k) { return (uint32_t)pairs[k][vga ? 0 : 1]; };
    auto fill = [&](int32_t x, int32_t y, int32_t w, int32_t h, int k) {
        DriverRequest r = {};
        r.target_x = x;
        r.target_y = y;
        r.width = w;
        r.height = h;
        r.fg_colour = colour(k);
        r.fg_mix = 2;
        DispFillRect(&r);
    };
    fill(0, 0, 640, 480, 1);
    for (int k = 0; k < 8; k++) fill(13 + 70 * k, 17 + 40 * k, 61 + k, 33, k);
    std::mt19937 rng(77);
    TestBm one(53, 11, 1, 8 * 11);
    for (auto& v : one.bits) v = (uint8_t)rng();
    for (int k = 0; k < 6; k++) {
        DriverRequest r = {};
        r.source = one.bm();
        r.source_x = k;
        r.target_x = 101 + 83 * k;
        r.target_y = 300 + 7 * k;
        r.width = 53 - k;
        r.height = 11;
        // k + 2 and 7 - k are never equal for a whole k, so the two colours always differ. Odd k
        // leaves the clear bits alone.
        r.fg_colour = colour(k + 2);
        r.bg_colour = colour(7 - k);
        r.bg_mix = (k & 1) ? 5 : 2;
        DispPutBitmap(&r);
    }
    int32_t moves[][2] = {{3, 1}, {-5, -2}, {8, 0}, {0, -3}};
    // Each copy works on the result of the one before, so an early error can carry on into the
    // final picture.
    for (auto& m : moves) {
        DriverRequest c = {};
        c.source_x = 90;
        c.source_y = 290;
        c.target_x = 90 + m[0];
        c.target_y = 290 + m[1];
        c.width = 400;
        c.height = 40;
        DispCopyScreenRect(&c);
    }
    std::vector<uint32_t> rgb(1280 * 1024);
    int w = 0, h = 0;
    EXPECT_TRUE(PcTestScreen(rgb.data(), &w, &h));
    rgb.resize((size_t)w * h);
    DispTestCloseDriver();
    return rgb;
}

TEST(Drivers, SameSequenceSamePicture) {
    std::vector<uint32_t> a = DrawSequence(1), b = DrawSequence(0);
    ASSERT_EQ(a.size(), b.size());
    size_t bad = 0;
    for (size_t i = 0; i < a.size(); i++)
        if (a[i] != b[i]) bad++;
    EXPECT_EQ(bad, 0u);
}

}  // namespace

namespace {

// The mouse handler moves the pointer at interrupt time; an event that comes
// while an entry runs is refused and leaves the screen, the shadow and the
// saved background as they were.

TEST(SvgaMouse, EventsDuringAnEntryLeaveThePointerWhole) {
    PcTestMachine pc;
    ASSERT_TRUE(pc.ok);
    DisplayConfig cfg = {DispDriverId('V', 'E'), 1, 8, {}, 640, 480, {}, 0};
    ASSERT_EQ(DispSelectDriver(&cfg), 0);
    ASSERT_NE(g_disp_svga.shadow, nullptr);
    std::mt19937 rng(41);
    RefScreen under;
    under.Reset(640, 480);
    TestPointer ptr(40, 40, rng);
    DriverRequest q;
    ASSERT_NO_FATAL_FAILURE(DispTestMouse::Show(&ptr, 100, 100, &q));
    // Draws the pointer on a copy, because under has to remain the picture without it.
    auto with_pointer = [&](int32_t x, int32_t y) {
        RefScreen s = under;
        ptr.Draw(s, 0, 0, x, y, 40, 40, g_disp_pointer_colours);
        return s;
    };
    // The event arrives while the fill below runs, hence one refusal and a pointer still at 100,
    // 100.
    PcTestMouse(300, 200, 640, 480, 0);
    ASSERT_NO_FATAL_FAILURE(DispTestFill(under, 400, 0, 10, 10, 77, 2));
    EXPECT_EQ(DispTestMouse::refused, 1);
    EXPECT_TRUE(DispTestMatches(with_pointer(100, 100), DevicePalette));
    PcTestMouse(310, 220, 640, 480, 0);
    // No entry is running now, so the polled event is accepted and the pointer moves.
    PcPoll();
    EXPECT_EQ(DispTestMouse::moved, 1);
    EXPECT_TRUE(DispTestMatches(with_pointer(DispTestMouse::x, DispTestMouse::y), DevicePalette));
    // What comes back is the background saved at the new position, and the fill made while the
    // pointer was up must still be there.
    ASSERT_EQ(DispRemovePointer(&q), 0);
    EXPECT_TRUE(DispTestMatches(under, DevicePalette));
    // The shadow never saw the pointer.
    for (int32_t y = 0; y < 480; y++)
        for (int32_t x = 0; x < 640; x++)
            ASSERT_EQ(g_disp_svga.shadow[(size_t)(479 - y) * 640 + x], under.At(x, y));
    // The handler goes first, so that no event can reach a driver that is closed.
    DispTestMouse::Unhook();
    DispTestCloseDriver();
}

}  // namespace
