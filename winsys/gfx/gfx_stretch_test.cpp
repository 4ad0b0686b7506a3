// Four-point block transfers from an 8-bit bitmap, stretched and not: onto a
// window of the 16-colour VGA display of a PC of the test's own, and into
// 8-bit memory bitmaps. Each whole picture is compared with a model of the
// stretch rule worked out here, pixel by pixel.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "disp_fixture.h"
#include "gfx_bitmap.h"
#include "gfx_blit.h"
#include "gfx_dc.h"
#include "gfx_draw.h"
#include "gfx_internal.h"
#include "gfx_region.h"
#include "test_display.h"

namespace {

const uint32_t* const kVga = kDispTestVga;

// A 4 x 4 checker of distinct palette values: cell k = x + 4y holds the
// value base + k, base 40 in an 8-bit bitmap and 0 in a 4-bit one.
const int32_t kSide = 4;
uint8_t Base(uint16_t bits) { return bits == 8 ? 40 : 0; }
// The VGA colour of cell k's palette entry: every one but the background
// grey (7), cell 15 black like cell 0.
uint32_t CellVga(int k) { return (uint32_t)((k < 7 ? k : k + 1) % 16); }

BitmapRec* Checker(uint16_t bits) {
    BitmapRec* bm = TestBitmap(kSide, kSide, bits);
    uint32_t stride = GfxRowBytes(kSide, bits);
    uint8_t* table = GfxBitmapColours(bm);
    memset(table, 0, GfxColourTableSize(bits));  // value 0 of an 8-bit bitmap is black
    memset(bm->bits, 0, (size_t)stride * kSide);
    for (int32_t y = 0; y < kSide; y++)
        for (int32_t x = 0; x < kSide; x++) {
            int k = x + kSide * y;
            uint8_t v = (uint8_t)(Base(bits) + k);
            if (bits == 8)
                bm->bits[y * stride + x] = v;
            else
                bm->bits[y * stride + x / 2] |= (uint8_t)(x % 2 ? v : v << 4);
            uint32_t rgb = kVga[CellVga(k)];
            table[4 * v] = (uint8_t)rgb;
            table[4 * v + 1] = (uint8_t)(rgb >> 8);
            table[4 * v + 2] = (uint8_t)(rgb >> 16);
        }
    return bm;
}

// Target corners, then source corners, as the four points of the request.
struct Case {
    const char* name;
    int32_t tx0, ty0, tx1, ty1, sx0, sy0, sx1, sy1;
};

// The source cell the rule puts at target pixel (x, y), kNothing where the
// transfer leaves the pixel alone, kOutside for value 0. Rows and columns are taken by truncating
// division from the target's start corner; a target running backwards
// counts from the pixel before its start; a source column outside the
// bitmap gives value 0.
const int kNothing = -1, kOutside = -2;
int ModelAt(const Case& c, int32_t x, int32_t y) {
    int32_t sx0 = std::min(c.sx0, c.sx1), sx1 = std::max(c.sx0, c.sx1);
    int32_t sy0 = std::min(c.sy0, c.sy1), sy1 = std::max(c.sy0, c.sy1);
    if (x < std::min(c.tx0, c.tx1) || x >= std::max(c.tx0, c.tx1)) return kNothing;
    if (y < std::min(c.ty0, c.ty1) || y >= std::max(c.ty0, c.ty1)) return kNothing;
    int32_t a0 = c.ty0, a1 = c.ty1;
    if (a0 > a1) a0--, a1--;
    int32_t u = sy0 + ((y - a0) * (sy1 - sy0)) / (a1 - a0);
    if (u < 0 || u >= kSide) return kNothing;
    int32_t x0 = c.tx1 < c.tx0 ? c.tx0 - 1 : c.tx0;
    int32_t o = sx0 + ((x - x0) * (sx1 - sx0)) / (c.tx1 - c.tx0);
    return o < 0 || o >= kSide ? kOutside : o + kSide * u;
}

// Each kind of request, in places of its own on a 200 x 160 target.
const Case kCases[] = {
    {"twice", 10, 10, 18, 18, 0, 0, 4, 4},
    {"three times as high", 30, 10, 34, 22, 0, 0, 4, 4},
    {"same size", 50, 10, 54, 14, 0, 0, 4, 4},
    {"source points reversed", 60, 10, 64, 14, 4, 4, 0, 0},
    {"shrunk", 70, 10, 72, 12, 0, 0, 4, 4},
    {"uneven factors", 80, 10, 91, 17, 1, 1, 3, 4},
    {"right to left", 108, 10, 100, 18, 0, 0, 4, 4},
    {"upside down", 120, 18, 128, 10, 0, 0, 4, 4},
    {"upside down at the same size", 140, 14, 144, 10, 0, 0, 4, 4},
    {"source reaching past the bitmap", 150, 10, 162, 16, 2, 0, 6, 4},
    {"across the clipping edges", 100, 100, 140, 140, 0, 0, 4, 4},
    {"past the target's corner", 185, 145, 215, 175, 0, 0, 4, 4},
};

std::vector<Point> PointsOf(const Case& c) {
    return {{c.tx0, c.ty0}, {c.tx1, c.ty1}, {c.sx0, c.sy0}, {c.sx1, c.sy1}};
}

// Writes the display's picture (binary PPM) for a look when
// NIMBRO_TEST_PICTURES names a directory.
void KeepPicture(const char* name) {
    const char* dir = getenv("NIMBRO_TEST_PICTURES");
    if (!dir) return;
    static std::vector<uint32_t> rgb(1280 * 1024);
    int w = 0, h = 0;
    if (!PcTestScreen(rgb.data(), &w, &h)) return;
    std::string path = std::string(dir) + "/" + name + ".ppm";
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return;
    fprintf(f, "P6 %d %d 255\n", w, h);
    for (int i = 0; i < w * h; i++) {
        uint8_t px[3] = {(uint8_t)(rgb[i] >> 16), (uint8_t)(rgb[i] >> 8), (uint8_t)rgb[i]};
        fwrite(px, 1, 3, f);
    }
    fclose(f);
}

struct VgaStretchTest : DispVgaTest {
    void SetUp() override {
        DispVgaTest::SetUp();
        DispTestFill(ref, 0, 0, 640, 480, 7, 2, 15);
    }
    void TearDown() override {
        GfxResetLinks();
        DispVgaTest::TearDown();
    }
};

// Cell m of the model as a value of a bitmap of the given bit count.
uint8_t ValueOf(int m, uint16_t bits) { return m == kOutside ? 0 : (uint8_t)(Base(bits) + m); }
uint8_t VgaOf(int m) { return m == kOutside ? 0 : (uint8_t)CellVga(m); }

const uint16_t kSourceBits[] = {8, 4};

// The window at (40, 30) on the screen, 200 x 160, is covered on its upper
// right by another one: two visible rectangles.
TEST_F(VgaStretchTest, WindowGetsTheWholeStretchedPicture) {
    const Rect window = {40, 30, 240, 190};
    const std::vector<Rect> visible = {{40, 30, 240, 120}, {40, 120, 150, 190}};
    PresSpace* win = TestScreenPs(window, visible);
    for (uint16_t bits : kSourceBits) {
        SCOPED_TRACE(bits);
        DispTestFill(ref, 0, 0, 640, 480, 7, 2, 15);
        BitmapRec* bm = Checker(bits);
        PresSpace* mem = TestMemoryPs(bm);
        std::vector<uint8_t> before(bm->bits, bm->bits + GfxScanSize(kSide, kSide, bits));
        uint8_t* colours_of_bm = GfxBitmapColours(bm);
        std::vector<uint8_t> table(colours_of_bm, colours_of_bm + GfxColourTableSize(bits));
        uint8_t* own = bm->bits;
        uint32_t blocks = GfxLiveBlocks();
        for (const Case& c : kCases) {
            std::vector<Point> pts = PointsOf(c);
            ASSERT_EQ(GfxBitBlt(win, mem, 4, pts.data(), 0xCC, 0), 1) << c.name;
            for (const Rect& v : visible)
                for (int32_t y = v.bottom; y < v.top; y++)
                    for (int32_t x = v.left; x < v.right; x++) {
                        int m = ModelAt(c, x - window.left, y - window.bottom);
                        if (m != kNothing) ref.At(x, y) = VgaOf(m);
                    }
            KeepPicture(bits == 8 ? "stretch_window_8" : "stretch_window_4");
            ASSERT_TRUE(DispTestMatches(ref, colours)) << c.name;
        }
        EXPECT_EQ(GfxLiveBlocks(), blocks);
        // The bitmap is as it was: its bits, their place and its colour table.
        EXPECT_TRUE(bm->bits == own);
        EXPECT_EQ(0, memcmp(bm->bits, before.data(), before.size()));
        EXPECT_EQ(0, memcmp(GfxBitmapColours(bm), table.data(), table.size()));
        EXPECT_EQ(bm->kind, BMK_MEMORY);
        TestMemoryPsFree(mem);
        GfxDeleteBitmap(bm);
    }
    TestScreenPsFree(win);
}

// Into 8-bit bitmaps of memory device contexts of their own: each case into
// a fresh target, and one after another into the same target.
TEST(MemoryStretch, TargetBitmapGetsTheWholeStretchedPicture) {
    const int32_t W = 200, H = 160;
    const uint8_t kBackground = 3;
    const uint32_t stride = GfxRowBytes(W, 8);
    auto compare = [&](const BitmapRec* t, const std::vector<uint8_t>& model, const char* what) {
        int bad = 0;
        for (int32_t y = 0; y < H; y++)
            for (int32_t x = 0; x < W; x++) {
                uint8_t got = t->bits[y * stride + x], want = model[y * stride + x];
                if (got != want && bad++ < 5)
                    ADD_FAILURE() << what << ": (" << x << "," << y << ") want " << (int)want
                                  << " got " << (int)got;
            }
        return bad == 0;
    };
    auto draw = [&](std::vector<uint8_t>& model, const Case& c, uint16_t bits) {
        for (int32_t y = 0; y < H; y++)
            for (int32_t x = 0; x < W; x++) {
                int m = ModelAt(c, x, y);
                if (m != kNothing) model[y * stride + x] = ValueOf(m, bits);
            }
    };
    for (uint16_t bits : kSourceBits) {
        SCOPED_TRACE(bits);
        BitmapRec* bm = Checker(bits);
        PresSpace* mem = TestMemoryPs(bm);
        std::vector<uint8_t> before(bm->bits, bm->bits + GfxScanSize(kSide, kSide, bits));
        BitmapRec* shared = TestBitmap(W, H, 8);
        PresSpace* shared_ps = TestMemoryPs(shared);
        memset(shared->bits, kBackground, (size_t)stride * H);
        std::vector<uint8_t> shared_model((size_t)stride * H, kBackground);
        uint32_t blocks = GfxLiveBlocks();
        for (const Case& c : kCases) {
            std::vector<Point> pts = PointsOf(c);
            BitmapRec* t = TestBitmap(W, H, 8);
            memset(t->bits, kBackground, (size_t)stride * H);
            PresSpace* tps = TestMemoryPs(t);
            ASSERT_EQ(GfxBitBlt(tps, mem, 4, pts.data(), 0xCC, 0), 1) << c.name;
            std::vector<uint8_t> model((size_t)stride * H, kBackground);
            draw(model, c, bits);
            EXPECT_TRUE(compare(t, model, c.name));
            TestMemoryPsFree(tps);
            GfxDeleteBitmap(t);

            ASSERT_EQ(GfxBitBlt(shared_ps, mem, 4, pts.data(), 0xCC, 0), 1) << c.name;
            draw(shared_model, c, bits);
            ASSERT_TRUE(compare(shared, shared_model, c.name)) << "one target";
        }
        EXPECT_EQ(GfxLiveBlocks(), blocks);
        EXPECT_FALSE(GfxMemBltHasBuffers());
        EXPECT_EQ(0, memcmp(bm->bits, before.data(), before.size()));
        TestMemoryPsFree(shared_ps);
        GfxDeleteBitmap(shared);
        TestMemoryPsFree(mem);
        GfxDeleteBitmap(bm);
    }
}

}  // namespace
