// Colour reduction: the nearest-entry rule, the colour cube and the
// conversion of loaded bitmaps into device indexes.
#include "gfx_reduce.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "gfx_driver.h"

namespace {

// Squared distance over blue, green and red; the fourth byte takes no part.
uint32_t Dist(uint32_t a, uint32_t b) {
    uint32_t s = 0;
    for (int k = 0; k < 3; ++k) {
        int32_t d = (int32_t)((a >> (8 * k)) & 0xFF) - (int32_t)((b >> (8 * k)) & 0xFF);
        s += (uint32_t)(d * d);
    }
    return s;
}

// The rule written the other way round: the smallest distance, and of the
// entries at that distance the highest index.
uint32_t RuleNearest(uint32_t rgb) {
    uint32_t best = ~0u, idx = 0;
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t d = Dist(DevicePalette[i], rgb);
        if (d <= best) {
            best = d;
            idx = i;
        }
    }
    return idx;
}

void GreyRampPalette() {
    for (uint32_t i = 0; i < 256; ++i)
        DevicePalette[i] = (i / 2) * 0x010101u;  // pairs of equal greys
}

void MixedPalette() {
    std::mt19937 rng(77);
    for (uint32_t i = 0; i < 256; ++i) DevicePalette[i] = rng() & 0xFFFFFF;
    DevicePalette[3] = DevicePalette[200] = 0x336699;
    DevicePalette[10] = 0x000000;
    DevicePalette[20] = 0xF0F0F0;
}

TEST(ColourReduction, NearestFollowsTheRule) {
    MixedPalette();
    // Same colour at 3 and 200: the higher index wins.
    EXPECT_EQ(200u, GfxNearestPaletteIndex(0x336699));
    // The top byte of the value takes no part.
    EXPECT_EQ(200u, GfxNearestPaletteIndex(0xFF336699));
    std::vector<uint32_t> table = {0x000000, 0xFFFFFF, 0x808080, 0x336698, 0x0000FF,
                                   0xFF0000, 0x00FF00, 0x123456, 0xFEDCBA, 0x7F7F80,
                                   0x010101, 0xF0F0F0, 0xF1F0EF};
    std::mt19937 rng(5);
    for (int i = 0; i < 2000; ++i) table.push_back(rng() & 0xFFFFFF);
    for (uint32_t c : table) ASSERT_EQ(RuleNearest(c), GfxNearestPaletteIndex(c)) << std::hex << c;

    // Ties between different entries at the same distance.
    GreyRampPalette();
    for (uint32_t c :
         {0x000000u, 0x010101u, 0x7F7F7Fu, 0x808080u, 0xFFFFFFu, 0x000001u, 0x020100u}) {
        uint32_t got = GfxNearestPaletteIndex(c);
        EXPECT_EQ(RuleNearest(c), got) << std::hex << c;
        EXPECT_EQ(1u, got & 1) << "of two equal entries the higher index";
    }
    // Between greys 0x10 (entries 32, 33) and 0x11 (34, 35) with blue nearer
    // the lower one at equal total distance: (16,16,17) is 1 from 0x10 grey
    // and 2 from 0x11 grey.
    EXPECT_EQ(33u, GfxNearestPaletteIndex(0x101011));
}

TEST(ColourReduction, IndexToRgbReadsThePalette) {
    MixedPalette();
    for (uint32_t i = 0; i < 256; ++i) EXPECT_EQ(DevicePalette[i], GfxIndexToRgb(i));
}

TEST(ColourReduction, CubeAtTheLowCornerOfEachCell) {
    MixedPalette();
    std::vector<uint8_t> cube(COLOR_CUBE_BYTES, 0xEE);
    ColorCube = cube.data();
    GfxBuildColorCube();
    EXPECT_EQ(10, cube[0]);     // nearest to black
    EXPECT_EQ(20, cube[4095]);  // nearest to (240, 240, 240)
    for (uint32_t r = 0; r < 16; ++r)
        for (uint32_t g = 0; g < 16; ++g)
            for (uint32_t b = 0; b < 16; ++b)
                ASSERT_EQ(RuleNearest((r * 16) << 16 | (g * 16) << 8 | b * 16),
                          cube[r * 256 + g * 16 + b]);
    // A pixel's bytes blue, green, red select ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4).
    EXPECT_EQ(cube[0x3A7], GfxCubeIndex(cube.data(), 0x7F, 0xA0, 0x3C));
    ColorCube = nullptr;
    GfxBuildColorCube();  // nothing to fill
}

// A bitmap record with a 40-byte header and room for a 256-entry table.
struct Dib {
    std::vector<uint8_t> rec = std::vector<uint8_t>(sizeof(BitmapRec) + 24 + 1024, 0);
    std::vector<uint8_t> bits;
    BitmapRec* bm() { return (BitmapRec*)rec.data(); }
    uint8_t* table() { return (uint8_t*)&bm()->info + 40; }
    Dib(int32_t w, int32_t h, uint16_t bitCount, size_t bytes) {
        bm()->info.length = 40;
        bm()->info.width = w;
        bm()->info.height = h;
        bm()->info.planes = 1;
        bm()->info.bit_count = bitCount;
        bits.assign(bytes, 0);
        bm()->bits = bits.data();
    }
};

TEST(ColourReduction, EightBitWithTheDevicePaletteCopies) {
    MixedPalette();
    Dib d(5, 3, 8, 8 * 3);
    memcpy(d.table(), DevicePalette, 1024);
    std::vector<uint8_t> src(8 * 3);
    for (size_t i = 0; i < src.size(); ++i) src[i] = (uint8_t)(i * 11);
    ConvertRequest req{d.bm(), src.data(), (uint32_t)d.bits.size()};
    EXPECT_EQ(0, GfxConvertToDevicePalette(&req));
    EXPECT_EQ(src, d.bits);
    EXPECT_EQ(0, memcmp(d.table(), DevicePalette, 1024));
}

TEST(ColourReduction, EightBitWithItsOwnTableTranslates) {
    MixedPalette();
    Dib d(6, 2, 8, 8 * 2);
    std::mt19937 rng(9);
    for (int i = 0; i < 256; ++i) {
        uint8_t* e = d.table() + 4 * i;
        e[0] = (uint8_t)rng();
        e[1] = (uint8_t)rng();
        e[2] = (uint8_t)rng();
        e[3] = 0;
    }
    std::vector<uint32_t> tableRgb(256);
    for (int i = 0; i < 256; ++i) {
        const uint8_t* e = d.table() + 4 * i;
        tableRgb[i] = e[2] << 16 | e[1] << 8 | e[0];
    }
    std::vector<uint8_t> src(16);
    for (size_t i = 0; i < src.size(); ++i) src[i] = (uint8_t)(rng());
    ConvertRequest req{d.bm(), src.data(), (uint32_t)d.bits.size()};
    EXPECT_EQ(0, GfxConvertToDevicePalette(&req));
    for (size_t i = 0; i < src.size(); ++i)
        EXPECT_EQ(RuleNearest(tableRgb[src[i]]), d.bits[i]) << i;
    EXPECT_EQ(0, memcmp(d.table(), DevicePalette, 1024));
}

TEST(ColourReduction, FourBitExpandsInPlaceToPaddedRows) {
    MixedPalette();
    // 3 pixels wide, 2 rows: packed rows of 4 bytes (8 pixels), expanded rows of 8 bytes.
    Dib d(3, 2, 4, 16);
    for (int i = 0; i < 16; ++i) {
        uint8_t* e = d.table() + 4 * i;
        uint32_t c = DevicePalette[i * 13];
        e[0] = (uint8_t)c;
        e[1] = (uint8_t)(c >> 8);
        e[2] = (uint8_t)(c >> 16);
    }
    std::vector<uint8_t> tableBefore(d.table(), d.table() + 64);
    const uint8_t packed[8] = {0x12, 0x3F, 0x00, 0x00, 0xAB, 0xC0, 0x00, 0x00};
    memcpy(d.bits.data(), packed, 8);
    ConvertRequest req{d.bm(), d.bits.data(), (uint32_t)d.bits.size()};  // in place
    EXPECT_EQ(0, GfxConvertToDevicePalette(&req));
    const uint8_t nib[16] = {1, 2, 3, 15, 0, 0, 0, 0, 10, 11, 12, 0, 0, 0, 0, 0};
    for (int i = 0; i < 16; ++i) {
        uint32_t want = RuleNearest(DevicePalette[nib[i] * 13]);
        EXPECT_EQ(want, d.bits[i]) << i;
    }
    EXPECT_EQ(4, d.bm()->info.bit_count);
    EXPECT_EQ(0, memcmp(tableBefore.data(), d.table(), 64));
}

// A memory-format 4-bit block holds only the packed rows: converting it in
// place would write twice its size, so the conversion refuses.
TEST(ColourReduction, FourBitIntoAPackedSizeBlockIsRefused) {
    MixedPalette();
    Dib d(3, 2, 4, 8);
    const uint8_t packed[8] = {0x12, 0x3F, 0x00, 0x00, 0xAB, 0xC0, 0x00, 0x00};
    memcpy(d.bits.data(), packed, 8);
    ConvertRequest req{d.bm(), d.bits.data(), (uint32_t)d.bits.size()};
    EXPECT_EQ(1, GfxConvertToDevicePalette(&req));
    EXPECT_EQ(0, memcmp(d.bits.data(), packed, 8));
    Dib small(6, 2, 8, 15);  // one byte short of two 8-byte rows
    req = {small.bm(), d.bits.data(), (uint32_t)small.bits.size()};
    EXPECT_EQ(1, GfxConvertToDevicePalette(&req));
}

TEST(ColourReduction, OneAndTwentyFourBitCopy) {
    Dib mono(40, 2, 1, 16);
    std::vector<uint8_t> src(16);
    for (int i = 0; i < 16; ++i) src[i] = (uint8_t)(0xA0 + i);
    ConvertRequest req{mono.bm(), src.data(), (uint32_t)mono.bits.size()};
    EXPECT_EQ(0, GfxConvertToDevicePalette(&req));
    EXPECT_EQ(src, mono.bits);

    Dib rgb(3, 2, 24, 24);
    std::vector<uint8_t> s24(24);
    for (int i = 0; i < 24; ++i) s24[i] = (uint8_t)(i + 1);
    req = {rgb.bm(), s24.data(), (uint32_t)rgb.bits.size()};
    EXPECT_EQ(0, GfxConvertToDevicePalette(&req));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 9; ++x) EXPECT_EQ(s24[y * 12 + x], rgb.bits[y * 12 + x]);
    EXPECT_EQ(0, rgb.bits[9]);  // padding is not copied
}

TEST(ColourReduction, RefusesOtherFormats) {
    std::vector<uint8_t> src(64, 0x55);
    Dib planes(4, 4, 8, 16);
    planes.bm()->info.planes = 2;
    ConvertRequest req{planes.bm(), src.data(), (uint32_t)planes.bits.size()};
    EXPECT_EQ(1, GfxConvertToDevicePalette(&req));
    EXPECT_EQ(0, planes.bits[0]);
    for (uint16_t bits : {2, 16, 32}) {
        Dib d(4, 4, bits, 64);
        req = {d.bm(), src.data(), (uint32_t)d.bits.size()};
        EXPECT_EQ(1, GfxConvertToDevicePalette(&req)) << bits;
        EXPECT_EQ(0, d.bits[0]);
    }
}

}  // namespace
