// The memory blitter against a per-pixel reference computed here: every
// raster operation, 8- and 24-bit targets, every source format, clipping at
// each edge, overlapping transfers within one bitmap and the mirror bit.
#include "gfx_blit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "gfx_reduce.h"

namespace {

const uint32_t kRops[] = {0x22, 0x33, 0x5A, 0x66, 0x88, 0x96, 0xCC, 0xE2, 0xEE, 0xF0};

// A bitmap record with a 40-byte info header and a 256-entry colour table.
struct TestBitmap {
    std::vector<uint8_t> rec;
    std::vector<uint8_t> bits;
    uint32_t stride = 0;
    BitmapRec* bm() { return (BitmapRec*)rec.data(); }
    int32_t width() { return bm()->info.width; }
    int32_t height() { return bm()->info.height; }
    uint32_t bpp() { return bm()->info.bit_count; }
};

uint32_t TestStride(int32_t w, uint32_t bits) {
    switch (bits) {
        case 1: return 4 * ((w + 31) / 32);
        case 4: return (w + 7) & ~7;
        case 8: return (w + 3) & ~3;
        default: return (3 * w + 3) & ~3;
    }
}

std::unique_ptr<TestBitmap> MakeBitmap(int32_t w, int32_t h, uint32_t bits, std::mt19937* rng) {
    auto t = std::make_unique<TestBitmap>();
    t->rec.assign(sizeof(BitmapRec) + 24 + 1024, 0);
    t->stride = TestStride(w, bits);
    t->bits.assign(t->stride * h + 1, 0);
    if (rng)
        for (auto& b : t->bits) b = (uint8_t)(*rng)();
    BitmapRec* b = t->bm();
    b->kind = BMK_MEMORY;
    b->bits = t->bits.data();
    b->info.length = 40;
    b->info.width = w;
    b->info.height = h;
    b->info.planes = 1;
    b->info.bit_count = (uint16_t)bits;
    return t;
}

// An 8-bit palette with all colours different, some of them near each other.
void SetTestPalette() {
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t r = (i * 37) & 0xFF, g = (i * 101 + 17) & 0xFF, b = (i * 53 + 200) & 0xFF;
        DevicePalette[i] = r << 16 | g << 8 | b;
    }
    DevicePalette[0] = 0x000000;
    DevicePalette[255] = 0xFFFFFF;
}

// The nearest entry by brute force; equal distances go to the highest index.
uint32_t RefNearest(uint32_t rgb) {
    int64_t best = -1;
    uint32_t bi = 0;
    for (uint32_t i = 0; i < 256; ++i) {
        int32_t db = (int32_t)(DevicePalette[i] & 0xFF) - (int32_t)(rgb & 0xFF);
        int32_t dg = (int32_t)((DevicePalette[i] >> 8) & 0xFF) - (int32_t)((rgb >> 8) & 0xFF);
        int32_t dr = (int32_t)((DevicePalette[i] >> 16) & 0xFF) - (int32_t)((rgb >> 16) & 0xFF);
        int64_t d = db * db + dg * dg + dr * dr;
        if (best < 0 || d <= best) {
            best = d;
            bi = i;
        }
    }
    return bi;
}

uint32_t RefTargetColour(uint32_t c, bool t8) {
    if (t8) return (c >> 24) ? RefNearest(c & 0xFFFFFF) : (c & 0xFF);
    return (c >> 24) ? (c & 0xFFFFFF) : (DevicePalette[c & 0xFF] & 0xFFFFFF);
}

uint8_t RefOp(uint32_t rop, uint8_t d, uint8_t s, uint8_t p) {
    switch (rop) {
        case 0x22: return d & ~s;
        case 0x33: return ~s;
        case 0x5A: return d ^ p;
        case 0x66: return d ^ s;
        case 0x88: return d & s;
        case 0x96: return d ^ s ^ p;
        case 0xCC: return s;
        case 0xE2: return ((d ^ p) & s) ^ d;
        case 0xEE: return d | s;
        case 0xF0: return p;
    }
    return 0;
}

uint8_t* PixelAt(TestBitmap& b, int32_t x, int32_t y) {
    if (b.bpp() == 24) return b.bits.data() + y * b.stride + 3 * x;
    return b.bits.data() + y * b.stride + x;
}

// The expected target after one request, computed pixel by pixel from a
// snapshot of the source (so that transfers within one bitmap read the
// original pixels, as a copy through a separate bitmap would).
std::vector<uint8_t> Reference(TestBitmap& tgt, TestBitmap* src, const DriverRequest& r) {
    std::vector<uint8_t> out = tgt.bits;
    if (r.fg_mix == 5) return out;
    std::vector<uint8_t> srcBits = src ? src->bits : std::vector<uint8_t>();
    bool t8 = tgt.bpp() == 8;
    uint32_t tb = t8 ? 1 : 3;
    uint32_t rop = r.rop & 0xFF;
    bool mirror = r.rop & 0x100;
    uint32_t p = RefTargetColour(r.pattern_colour, t8);
    uint32_t fg = RefTargetColour(r.fg_colour, t8), bg = RefTargetColour(r.bg_colour, t8);
    for (int32_t j = 0; j < r.height; ++j) {
        for (int32_t i = 0; i < r.width; ++i) {
            int32_t x = r.target_x + i, y = r.target_y + j;
            if (x < 0 || y < 0 || x >= tgt.width() || y >= tgt.height()) continue;
            uint32_t s = 0;
            bool transparentZero = false, transparent = false;
            if (src) {
                int32_t u = r.source_x + i, v = r.source_y + j;
                if (u < 0 || v < 0 || u >= src->width() || v >= src->height()) continue;
                int32_t mv = mirror ? src->height() - 1 - v : v;
                const uint8_t* row = srcBits.data() + mv * src->stride;
                switch (src->bpp()) {
                    case 1: {
                        bool bit = row[u / 8] & (0x80 >> (u % 8));
                        if (r.bg_mix == 5) {
                            transparent = true;
                            transparentZero = !bit;
                        }
                        s = bit ? fg : bg;
                        break;
                    }
                    case 4:
                    case 8: s = t8 ? row[u] : (DevicePalette[row[u]] & 0xFFFFFF); break;
                    case 24: {
                        uint32_t c = row[3 * u] | row[3 * u + 1] << 8 | row[3 * u + 2] << 16;
                        s = t8 ? RefNearest(c & 0xF0F0F0) : c;
                        break;
                    }
                }
            }
            uint8_t* d = out.data() + y * tgt.stride + x * tb;
            if (transparent) {
                if (!transparentZero)
                    for (uint32_t k = 0; k < tb; ++k) d[k] = (uint8_t)(fg >> (8 * k));
                continue;
            }
            for (uint32_t k = 0; k < tb; ++k)
                d[k] = RefOp(rop, d[k], (uint8_t)(s >> (8 * k)), (uint8_t)(p >> (8 * k)));
        }
    }
    return out;
}

class MemBlt : public ::testing::Test {
  protected:
    void SetUp() override {
        SetTestPalette();
        ASSERT_EQ(1, GfxMemBltAllocBuffers());
    }
    void TearDown() override { GfxMemBltFreeBuffers(); }
};

DriverRequest Request(TestBitmap* src, TestBitmap& tgt, int32_t sx, int32_t sy, int32_t tx,
                      int32_t ty, int32_t w, int32_t h, uint32_t rop) {
    DriverRequest r{};
    r.source = src ? src->bm() : DRV_NO_BITMAP;
    r.source_x = sx;
    r.source_y = sy;
    r.target_x = tx;
    r.target_y = ty;
    r.width = w;
    r.height = h;
    r.fg_mix = 2;
    r.bg_mix = 2;
    r.rop = rop;
    r.target = tgt.bm();
    return r;
}

std::string Describe(uint32_t tbits, uint32_t sbits, const DriverRequest& r) {
    char buf[200];
    snprintf(buf, sizeof buf,
             "target %u source %u rop %03X src (%d,%d) dst (%d,%d) size %dx%d fg %08X bg %08X pat "
             "%08X bgmix %d",
             tbits, sbits, r.rop, r.source_x, r.source_y, r.target_x, r.target_y, r.width, r.height,
             r.fg_colour, r.bg_colour, r.pattern_colour, r.bg_mix);
    return buf;
}

// Random transfers over every pair of formats and every operation, with
// rectangles that reach past each edge of the source and the target.
TEST_F(MemBlt, EveryOperationAndFormatMatchesReference) {
    std::mt19937 rng(4242);
    const uint32_t sourceFormats[] = {0, 1, 4, 8, 24};
    std::uniform_int_distribution<int> pos(-12, 40), size(0, 45), any(0, 3);
    int checked = 0;
    for (uint32_t tbits : {8u, 24u}) {
        for (uint32_t sbits : sourceFormats) {
            for (uint32_t rop : kRops) {
                if (sbits == 0 && rop != 0x5A && rop != 0xF0) continue;
                for (int trial = 0; trial < 12; ++trial) {
                    auto tgt = MakeBitmap(29 + any(rng), 23 + any(rng), tbits, &rng);
                    auto src =
                        sbits ? MakeBitmap(31 + any(rng), 19 + any(rng), sbits, &rng) : nullptr;
                    if (sbits == 4)
                        for (auto& b : src->bits)
                            b &= 0x0F;  // 4-bit images are held one pixel a byte
                    DriverRequest r =
                        Request(src.get(), *tgt, pos(rng), pos(rng), pos(rng), pos(rng), size(rng),
                                size(rng), rop | (trial % 4 == 3 ? 0x100 : 0));
                    // Colours as indexes or as RGB values with the top byte set.
                    auto colour = [&]() -> uint32_t {
                        return any(rng) < 2 ? (uint32_t)(rng() & 0xFF)
                                            : (0xFF000000u | (rng() & 0xFFFFFF));
                    };
                    r.fg_colour = colour();
                    r.bg_colour = colour();
                    r.pattern_colour = trial == 5 ? 0xFFFFFFFFu : colour();
                    if (sbits == 1 && trial % 2) r.bg_mix = 5;
                    std::vector<uint8_t> want = Reference(*tgt, src.get(), r);
                    DriverRequest copy = r;
                    ASSERT_EQ(0, GfxMemBlt(&copy)) << Describe(tbits, sbits, r);
                    ASSERT_EQ(want, tgt->bits) << Describe(tbits, sbits, r);
                    ++checked;
                }
            }
        }
    }
    EXPECT_GT(checked, 500);
}

// Rows long enough for the vector loops (several vectors, a head before the
// first vector boundary and a tail after the last), at every vector width
// the processor has, against the same reference.
TEST_F(MemBlt, WideRowsAtEveryVectorWidthMatchReference) {
    std::mt19937 rng(77);
    std::uniform_int_distribution<int> pos(-9, 70), size(100, 330), any(0, 3);
    const int widest = GfxMemBltUseVectors(2);
    int checked = 0;
    for (int level = 0; level <= widest; ++level) {
        ASSERT_EQ(level, GfxMemBltUseVectors(level));
        for (uint32_t tbits : {8u, 24u})
            for (uint32_t sbits : {0u, 8u, 24u})
                for (uint32_t rop : kRops) {
                    if ((sbits == 0) != (rop == 0x5A || rop == 0xF0)) continue;
                    for (int trial = 0; trial < 3; ++trial) {
                        auto tgt = MakeBitmap(301 + any(rng), 5, tbits, &rng);
                        auto src = sbits ? MakeBitmap(297 + any(rng), 6, sbits, &rng) : nullptr;
                        DriverRequest r =
                            Request(src.get(), *tgt, pos(rng), 0, pos(rng), 1, size(rng), 4, rop);
                        r.pattern_colour = 0xFF000000u | (rng() & 0xFFFFFF);
                        std::vector<uint8_t> want = Reference(*tgt, src.get(), r);
                        DriverRequest copy = r;
                        ASSERT_EQ(0, GfxMemBlt(&copy)) << level << " " << Describe(tbits, sbits, r);
                        ASSERT_EQ(want, tgt->bits) << level << " " << Describe(tbits, sbits, r);
                        ++checked;
                    }
                }
    }
    GfxMemBltUseVectors(2);
    EXPECT_GT(checked, 50);
}

// Every code from 0 to 255 at every vector width, on short rows of every
// width from 1 to 67 pixels that start at every alignment: the ten codes
// against the reference (sources in another bitmap, on the same row of the
// target left or right of it, or converted from the other depth), all the
// others refused with the target untouched.
TEST_F(MemBlt, EveryCodeAtEveryWidthAndOffsetMatchesReference) {
    std::mt19937 rng(2024);
    std::uniform_int_distribution<int> offset(0, 40), shift(-6, 6), kind(0, 3), any(0, 3);
    const int widest = GfxMemBltUseVectors(2);
    int checked = 0;
    for (int level = 0; level <= widest; ++level) {
        ASSERT_EQ(level, GfxMemBltUseVectors(level));
        for (uint32_t tbits : {8u, 24u})
            for (uint32_t rop = 0; rop < 256; ++rop)
                for (int32_t w = 1; w <= 67; ++w) {
                    auto tgt = MakeBitmap(120, 3, tbits, &rng);
                    int32_t tx = offset(rng);
                    std::unique_ptr<TestBitmap> other;
                    TestBitmap* src = nullptr;
                    int32_t sx = offset(rng), sy = any(rng) % 3, ty = any(rng) % 2;
                    int k = kind(rng);
                    if (k == 0 || k == 3) {
                        other = MakeBitmap(120, 3, k == 0 ? tbits : 32 - tbits, &rng);
                        src = other.get();
                    } else {
                        src = tgt.get();
                        sx = std::max(0, tx + shift(rng));
                        if (k == 1) sy = ty;
                    }
                    if ((rop == 0x5A || rop == 0xF0) && any(rng) == 0) src = nullptr;
                    int32_t h = 1 + any(rng) % 2;
                    bool mirror = any(rng) == 0;
                    DriverRequest r =
                        Request(src, *tgt, sx, sy, tx, ty, w, h, rop | (mirror ? 0x100 : 0));
                    r.pattern_colour = any(rng) < 2 ? (uint32_t)(rng() & 0xFF)
                                                    : (0xFF000000u | (rng() & 0xFFFFFF));
                    bool known = false;
                    for (uint32_t c : kRops) known |= c == rop;
                    std::vector<uint8_t> want = known ? Reference(*tgt, src, r) : tgt->bits;
                    DriverRequest copy = r;
                    ASSERT_EQ(known ? 0 : -1, GfxMemBlt(&copy))
                        << level << " " << Describe(tbits, src ? src->bpp() : 0, r);
                    ASSERT_EQ(want, tgt->bits)
                        << level << " " << Describe(tbits, src ? src->bpp() : 0, r);
                    checked += known;
                }
    }
    GfxMemBltUseVectors(2);
    EXPECT_GT(checked, 1000);
}

// The clipped rectangle reaches exactly to each edge: left, right, bottom and
// top of the target, and of the source.
TEST_F(MemBlt, ClipsAtEachEdge) {
    std::mt19937 rng(7);
    struct Case {
        int32_t sx, sy, tx, ty, w, h;
    } cases[] = {
        {0, 0, -5, 3, 20, 10},    // target left
        {0, 0, 20, 3, 20, 10},    // target right
        {0, 0, 3, -6, 20, 10},    // target bottom
        {0, 0, 3, 15, 20, 10},    // target top
        {-4, 2, 5, 5, 20, 10},    // source left
        {18, 2, 5, 5, 20, 10},    // source right
        {2, -3, 5, 5, 10, 10},    // source bottom
        {2, 14, 5, 5, 10, 10},    // source top
        {-100, 0, 0, 0, 20, 20},  // nothing left
        {0, 0, 30, 0, 20, 20},    // wholly right of the target
    };
    for (uint32_t tbits : {8u, 24u}) {
        for (uint32_t sbits : {1u, 8u, 24u}) {
            for (const Case& c : cases) {
                auto tgt = MakeBitmap(30, 20, tbits, &rng);
                auto src = MakeBitmap(25, 18, sbits, &rng);
                DriverRequest r = Request(src.get(), *tgt, c.sx, c.sy, c.tx, c.ty, c.w, c.h, 0x66);
                r.fg_colour = 0xFF102030;
                r.bg_colour = 7;
                std::vector<uint8_t> want = Reference(*tgt, src.get(), r);
                uint8_t guard = tgt->bits.back();
                ASSERT_EQ(0, GfxMemBlt(&r)) << Describe(tbits, sbits, r);
                ASSERT_EQ(want, tgt->bits) << Describe(tbits, sbits, r);
                EXPECT_EQ(guard, tgt->bits.back());
            }
        }
    }
}

TEST_F(MemBlt, OverlappingMovesWithinOneBitmap) {
    std::mt19937 rng(99);
    struct Move {
        int32_t dx, dy;
    } moves[] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}, {3, 2}, {-5, -3}, {7, 0}};
    for (uint32_t bits : {8u, 24u}) {
        for (const Move& m : moves) {
            for (uint32_t rop : {0xCCu, 0x66u}) {
                auto b = MakeBitmap(33, 21, bits, &rng);
                DriverRequest r = Request(b.get(), *b, 4, 3, 4 + m.dx, 3 + m.dy, 22, 14, rop);
                std::vector<uint8_t> want = Reference(*b, b.get(), r);
                ASSERT_EQ(0, GfxMemBlt(&r));
                ASSERT_EQ(want, b->bits)
                    << bits << " move " << m.dx << "," << m.dy << " rop " << rop;
            }
        }
    }
}

TEST_F(MemBlt, MirrorBitCopiesUpsideDown) {
    auto src = MakeBitmap(4, 3, 8, nullptr);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) *PixelAt(*src, x, y) = (uint8_t)(y * 16 + x);
    auto tgt = MakeBitmap(4, 3, 8, nullptr);
    DriverRequest r = Request(src.get(), *tgt, 0, 0, 0, 0, 4, 3, 0xCC | 0x100);
    ASSERT_EQ(0, GfxMemBlt(&r));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ((2 - y) * 16 + x, *PixelAt(*tgt, x, y)) << x << "," << y;
}

// A mirrored copy within one bitmap: the source rows step against the target
// rows, so where a row is read and written at once it must go through the
// row buffer.
TEST_F(MemBlt, MirroredCopyWithinOneBitmap) {
    auto b = MakeBitmap(8, 1, 8, nullptr);
    for (int x = 0; x < 8; ++x) *PixelAt(*b, x, 0) = (uint8_t)(10 + x);
    DriverRequest r = Request(b.get(), *b, 0, 0, 1, 0, 4, 1, 0xCC | 0x100);
    ASSERT_EQ(0, GfxMemBlt(&r));
    const uint8_t want[8] = {10, 10, 11, 12, 13, 15, 16, 17};
    for (int x = 0; x < 8; ++x) EXPECT_EQ(want[x], *PixelAt(*b, x, 0)) << x;
    std::mt19937 rng(7);
    // One-row rectangles in the middle of taller bitmaps: the mirrored source
    // row is the target row itself.
    for (uint32_t bits : {8u, 24u})
        for (int32_t dx : {-3, -1, 1, 2, 5, 9})
            for (uint32_t rop : {0xCCu, 0x66u}) {
                auto m = MakeBitmap(37, 7, bits, &rng);
                DriverRequest q = Request(m.get(), *m, 11, 3, 11 + dx, 3, 19, 1, rop | 0x100);
                std::vector<uint8_t> ref = Reference(*m, m.get(), q);
                ASSERT_EQ(0, GfxMemBlt(&q));
                ASSERT_EQ(ref, m->bits) << bits << " move " << dx << " rop " << rop;
            }
}

// Mirrored rows within one bitmap that cross each other: a rectangle turned
// upside down in place, and moved by a row or a pixel as it turns.
TEST_F(MemBlt, MirroredRowsCrossingWithinOneBitmap) {
    auto b = MakeBitmap(4, 6, 8, nullptr);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 4; ++x) *PixelAt(*b, x, y) = (uint8_t)(y * 16 + x);
    DriverRequest r = Request(b.get(), *b, 0, 1, 0, 1, 4, 4, 0xCC | 0x100);
    ASSERT_EQ(0, GfxMemBlt(&r));
    const int rows[6] = {0, 4, 3, 2, 1, 5};
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(rows[y] * 16 + x, *PixelAt(*b, x, y)) << x << "," << y;
    std::mt19937 rng(31);
    for (uint32_t bits : {8u, 24u})
        for (int32_t dy : {-2, -1, 0, 1, 3})
            for (int32_t dx : {-1, 0, 2})
                for (uint32_t rop : {0xCCu, 0x66u, 0x96u})
                    for (int32_t h : {2, 5, 8}) {
                        auto m = MakeBitmap(41, 12, bits, &rng);
                        DriverRequest q =
                            Request(m.get(), *m, 6, 2, 6 + dx, 2 + dy, 33, h, rop | 0x100);
                        q.pattern_colour = 0xFF5A3C1E;
                        std::vector<uint8_t> want = Reference(*m, m.get(), q);
                        ASSERT_EQ(0, GfxMemBlt(&q));
                        ASSERT_EQ(want, m->bits)
                            << bits << " move " << dx << "," << dy << " h " << h << " rop " << rop;
                    }
}

TEST_F(MemBlt, PatternWhiteXor) {
    std::mt19937 rng(1);
    auto t24 = MakeBitmap(17, 5, 24, &rng);
    std::vector<uint8_t> before = t24->bits;
    DriverRequest r = Request(nullptr, *t24, 0, 0, 0, 0, 17, 5, 0x5A);
    r.pattern_colour = 0xFFFFFFFF;
    ASSERT_EQ(0, GfxMemBlt(&r));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 17 * 3; ++x)
            ASSERT_EQ((uint8_t)~before[y * t24->stride + x], t24->bits[y * t24->stride + x]);

    // On an 8-bit target the pattern is the index nearest to white.
    DevicePalette[255] = 0x102030;
    DevicePalette[77] = 0xFEFEFE;
    auto t8 = MakeBitmap(13, 4, 8, &rng);
    before = t8->bits;
    r = Request(nullptr, *t8, 0, 0, 0, 0, 13, 4, 0x5A);
    r.pattern_colour = 0xFFFFFFFF;
    ASSERT_EQ(0, GfxMemBlt(&r));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 13; ++x)
            ASSERT_EQ(before[y * t8->stride + x] ^ 77, t8->bits[y * t8->stride + x]);
}

TEST_F(MemBlt, OneBitSourceTransparentAndOpaque) {
    auto src = MakeBitmap(16, 1, 1, nullptr);
    src->bits[0] = 0xA5;  // 1010 0101
    src->bits[1] = 0x0F;
    for (uint32_t rop : {0xCCu, 0x22u, 0x96u}) {
        auto tgt = MakeBitmap(16, 1, 8, nullptr);
        memset(tgt->bits.data(), 9, 16);
        DriverRequest r = Request(src.get(), *tgt, 0, 0, 0, 0, 16, 1, rop);
        r.fg_colour = 3;
        r.bg_colour = 4;
        r.bg_mix = 5;
        ASSERT_EQ(0, GfxMemBlt(&r));
        const uint8_t want[16] = {3, 9, 3, 9, 9, 3, 9, 3, 9, 9, 9, 9, 3, 3, 3, 3};
        EXPECT_EQ(0, memcmp(want, tgt->bits.data(), 16)) << rop;
    }
    auto tgt = MakeBitmap(16, 1, 8, nullptr);
    DriverRequest r = Request(src.get(), *tgt, 0, 0, 0, 0, 16, 1, 0xCC);
    r.fg_colour = 3;
    r.bg_colour = 4;
    r.bg_mix = 2;
    ASSERT_EQ(0, GfxMemBlt(&r));
    const uint8_t opaque[16] = {3, 4, 3, 4, 4, 3, 4, 3, 4, 4, 4, 4, 3, 3, 3, 3};
    EXPECT_EQ(0, memcmp(opaque, tgt->bits.data(), 16));

    // Source x 5 starts at bit 2 of the first byte.
    auto one = MakeBitmap(8, 1, 8, nullptr);
    r = Request(src.get(), *one, 5, 0, 0, 0, 1, 1, 0xCC);
    r.fg_colour = 1;
    r.bg_colour = 2;
    ASSERT_EQ(0, GfxMemBlt(&r));
    EXPECT_EQ(1, one->bits[0]);  // bit 2 of 0xA5 is set
    r = Request(src.get(), *one, 6, 0, 0, 0, 1, 1, 0xCC);
    r.fg_colour = 1;
    r.bg_colour = 2;
    ASSERT_EQ(0, GfxMemBlt(&r));
    EXPECT_EQ(2, one->bits[0]);
}

TEST_F(MemBlt, WideTwentyFourBitFills) {
    for (int32_t tx : {0, 1, 2, 3}) {
        auto tgt = MakeBitmap(4504 + tx, 2, 24, nullptr);
        DriverRequest r = Request(nullptr, *tgt, 0, 0, tx, 0, 4500, 2, 0xF0);
        r.pattern_colour = 0xFF123456;
        ASSERT_EQ(0, GfxMemBlt(&r)) << tx;
        EXPECT_EQ(0x56, PixelAt(*tgt, tx + 4499, 1)[0]);
        EXPECT_EQ(0x12, PixelAt(*tgt, tx + 4499, 1)[2]);
        EXPECT_EQ(0, PixelAt(*tgt, tx + 4500, 1)[0]);
    }
    auto tgt = MakeBitmap(4600, 2, 24, nullptr);
    std::vector<uint8_t> before = tgt->bits;
    DriverRequest r = Request(nullptr, *tgt, 0, 0, 0, 0, 4501, 2, 0xF0);
    r.pattern_colour = 0xFF123456;
    EXPECT_EQ(-1, GfxMemBlt(&r));
    EXPECT_EQ(before, tgt->bits);
}

// Converted rows begin 32 bytes (plus the alignment) into the row buffer, so
// a row can pass the 3 x width test and still not fit behind that start.
TEST_F(MemBlt, ConvertedRowsMustFitBehindTheirStart) {
    auto src = MakeBitmap(4500, 1, 8, nullptr);
    auto tgt = MakeBitmap(4500, 1, 24, nullptr);
    std::vector<uint8_t> before = tgt->bits;
    DriverRequest r = Request(src.get(), *tgt, 0, 0, 0, 0, 4490, 1, 0xCC);
    EXPECT_EQ(-1, GfxMemBlt(&r));
    EXPECT_EQ(before, tgt->bits);
    r = Request(src.get(), *tgt, 0, 0, 0, 0, 4488, 1, 0xCC);
    EXPECT_EQ(0, GfxMemBlt(&r));
    // A 1-bit expansion writes whole source bytes, starting (x mod 8) pixels
    // before the row's start.
    auto mono = MakeBitmap(4500, 1, 1, nullptr);
    before = tgt->bits;
    r = Request(mono.get(), *tgt, 7, 0, 1, 0, 4490, 1, 0xCC);
    EXPECT_EQ(-1, GfxMemBlt(&r));
    EXPECT_EQ(before, tgt->bits);
    r = Request(mono.get(), *tgt, 0, 0, 0, 0, 4480, 1, 0xCC);
    EXPECT_EQ(0, GfxMemBlt(&r));
}

TEST_F(MemBlt, Refusals) {
    std::mt19937 rng(3);
    auto tgt = MakeBitmap(10, 10, 8, &rng);
    auto src = MakeBitmap(10, 10, 8, &rng);
    std::vector<uint8_t> before = tgt->bits;
    for (uint32_t rop : {0x55u, 0x00u, 0xFFu, 0xB8u}) {
        DriverRequest r = Request(src.get(), *tgt, 0, 0, 0, 0, 10, 10, rop);
        EXPECT_EQ(-1, GfxMemBlt(&r)) << rop;
    }
    auto t16 = MakeBitmap(10, 10, 16, &rng);
    DriverRequest r = Request(src.get(), *t16, 0, 0, 0, 0, 10, 10, 0xCC);
    EXPECT_EQ(-1, GfxMemBlt(&r));
    auto s16 = MakeBitmap(10, 10, 16, &rng);
    r = Request(s16.get(), *tgt, 0, 0, 0, 0, 10, 10, 0xCC);
    EXPECT_EQ(-1, GfxMemBlt(&r));
    // A source-reading operation without a source.
    r = Request(nullptr, *tgt, 0, 0, 0, 0, 10, 10, 0xCC);
    EXPECT_EQ(-1, GfxMemBlt(&r));
    EXPECT_EQ(before, tgt->bits);
    // Foreground mix 5 draws nothing and succeeds.
    r = Request(nullptr, *tgt, 0, 0, 0, 0, 10, 10, 0xF0);
    r.fg_mix = 5;
    EXPECT_EQ(0, GfxMemBlt(&r));
    EXPECT_EQ(before, tgt->bits);
    // Empty after clipping.
    r = Request(src.get(), *tgt, 0, 0, 10, 0, 5, 5, 0xCC);
    EXPECT_EQ(0, GfxMemBlt(&r));
    EXPECT_EQ(0, r.width);
    EXPECT_EQ(before, tgt->bits);
}

TEST_F(MemBlt, WorkBuffersOnlyWhenNeeded) {
    GfxMemBltFreeBuffers();
    std::mt19937 rng(5);
    auto tgt = MakeBitmap(10, 10, 8, &rng);
    auto mono = MakeBitmap(10, 10, 1, &rng);
    auto src8 = MakeBitmap(10, 10, 8, &rng);
    std::vector<uint8_t> before = tgt->bits;
    DriverRequest r = Request(mono.get(), *tgt, 0, 0, 0, 0, 10, 10, 0xCC);
    EXPECT_EQ(-1, GfxMemBlt(&r));  // expansion needs the table and the row buffer
    EXPECT_EQ(before, tgt->bits);
    // In-place reads and 8-bit pattern fills need none.
    r = Request(src8.get(), *tgt, 0, 0, 0, 0, 10, 10, 0xCC);
    std::vector<uint8_t> want = Reference(*tgt, src8.get(), r);
    EXPECT_EQ(0, GfxMemBlt(&r));
    EXPECT_EQ(want, tgt->bits);
    r = Request(nullptr, *tgt, 0, 0, 0, 0, 10, 10, 0xF0);
    r.pattern_colour = 9;
    EXPECT_EQ(0, GfxMemBlt(&r));
    EXPECT_EQ(9, tgt->bits[0]);
}

// The 24-bit expansion table is kept for the next transfer with the same
// colours and rebuilt for others, also after an 8-bit table took its place.
TEST_F(MemBlt, ExpansionTableFollowsItsColours) {
    std::mt19937 rng(11);
    auto mono = MakeBitmap(24, 2, 1, &rng);
    const uint32_t colours[][2] = {
        {0xFF112233, 0xFF445566}, {0xFF112233, 0xFF445566}, {0xFFABCDEF, 0xFF445566}};
    for (int round = 0; round < 2; ++round) {
        for (const auto& c : colours) {
            auto t24 = MakeBitmap(24, 2, 24, &rng);
            DriverRequest r = Request(mono.get(), *t24, 0, 0, 0, 0, 24, 2, 0xCC);
            r.fg_colour = c[0];
            r.bg_colour = c[1];
            std::vector<uint8_t> want = Reference(*t24, mono.get(), r);
            ASSERT_EQ(0, GfxMemBlt(&r));
            ASSERT_EQ(want, t24->bits);
        }
        auto t8 = MakeBitmap(24, 2, 8, &rng);
        DriverRequest r = Request(mono.get(), *t8, 0, 0, 0, 0, 24, 2, 0xCC);
        r.fg_colour = 5;
        r.bg_colour = 6;
        std::vector<uint8_t> want = Reference(*t8, mono.get(), r);
        ASSERT_EQ(0, GfxMemBlt(&r));
        ASSERT_EQ(want, t8->bits);
    }
}

}  // namespace
