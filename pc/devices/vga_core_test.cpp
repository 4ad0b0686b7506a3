// Register-level tests of the VGA model: every write mode and read mode
// against hand-computed plane contents, latches, set/reset with the bit mask,
// the DAC, the attribute controller and the picture path.
#include <gtest/gtest.h>

#include <string.h>

#include <memory>
#include <random>

#include "dev_api.h"

namespace {

struct Vga {
    std::unique_ptr<PcVgaState> v{new PcVgaState};
    Vga() {
        VgaReset(v.get());
        VgaSetMode(v.get(), 0x12, 1);
    }
    void Gc(uint8_t i, uint8_t x) {
        VgaPortOut(v.get(), 0x3CE, i);
        VgaPortOut(v.get(), 0x3CF, x);
    }
    void Seq(uint8_t i, uint8_t x) {
        VgaPortOut(v.get(), 0x3C4, i);
        VgaPortOut(v.get(), 0x3C5, x);
    }
    void SetPlanes(uint32_t off, uint8_t p0, uint8_t p1, uint8_t p2, uint8_t p3) {
        v->planes[0][off] = p0;
        v->planes[1][off] = p1;
        v->planes[2][off] = p2;
        v->planes[3][off] = p3;
    }
    void ExpectPlanes(uint32_t off, uint8_t p0, uint8_t p1, uint8_t p2, uint8_t p3) {
        EXPECT_EQ(v->planes[0][off], p0) << "plane 0 at " << off;
        EXPECT_EQ(v->planes[1][off], p1) << "plane 1 at " << off;
        EXPECT_EQ(v->planes[2][off], p2) << "plane 2 at " << off;
        EXPECT_EQ(v->planes[3][off], p3) << "plane 3 at " << off;
    }
    uint8_t Rd(uint32_t off) { return VgaMemRead(v.get(), off); }
    void Wr(uint32_t off, uint8_t x) { VgaMemWrite(v.get(), off, x); }
};

TEST(VgaWriteMode0, MapMaskSelectsPlanes) {
    Vga g;
    g.SetPlanes(10, 0x11, 0x22, 0x33, 0x44);
    g.Seq(2, 0x05);
    g.Wr(10, 0xA5);
    g.ExpectPlanes(10, 0xA5, 0x22, 0xA5, 0x44);
}

TEST(VgaWriteMode0, SetResetWithBitMaskKeepsLatchedBits) {
    Vga g;
    g.SetPlanes(7, 0x11, 0x22, 0x33, 0x44);
    g.Gc(0, 0x0A);  // set/reset: planes 1 and 3 ones
    g.Gc(1, 0x0F);
    g.Gc(8, 0xF0);
    g.Rd(7);  // latches
    g.Wr(7, 0x00);
    g.ExpectPlanes(7, 0x01, 0xF2, 0x03, 0xF4);
}

TEST(VgaWriteMode0, EnableSetResetOnlyForSomePlanes) {
    Vga g;
    g.Gc(0, 0x01);
    g.Gc(1, 0x03);  // planes 0, 1 from set/reset; 2, 3 from the data
    g.Wr(3, 0x5A);
    g.ExpectPlanes(3, 0xFF, 0x00, 0x5A, 0x5A);
}

TEST(VgaWriteMode0, RotateAndFunctions) {
    struct Case {
        uint8_t gc3, data, latch, want;
    } cases[] = {
        {0x03, 0x81, 0x0F, 0x30},  // rotate 3, replace: 81h ror 3 = 30h
        {0x0B, 0x81, 0x0F, 0x00},  // rotate 3, AND
        {0x13, 0x81, 0x0F, 0x3F},  // rotate 3, OR
        {0x18, 0xFF, 0x0F, 0xF0},  // XOR, no rotation
        {0x1F, 0x02, 0x01, 0x05},  // rotate 7 (= rol 1), XOR
    };
    for (const Case& c : cases) {
        Vga g;
        g.SetPlanes(100, c.latch, c.latch, c.latch, c.latch);
        g.Gc(3, c.gc3);
        g.Rd(100);
        g.Wr(100, c.data);
        SCOPED_TRACE(c.gc3);
        g.ExpectPlanes(100, c.want, c.want, c.want, c.want);
    }
}

TEST(VgaWriteMode1, CopiesLatchesToAnotherByte) {
    Vga g;
    g.SetPlanes(0x1234, 0x12, 0x34, 0x56, 0x78);
    g.SetPlanes(0x2000, 0xEE, 0xEE, 0xEE, 0xEE);
    g.Gc(5, 0x01);
    g.Gc(8, 0x0F);  // the bit mask does not apply in write mode 1
    g.Rd(0x1234);
    g.Wr(0x2000, 0x00);
    g.ExpectPlanes(0x2000, 0x12, 0x34, 0x56, 0x78);
    // The map mask does.
    g.SetPlanes(0x2001, 0xEE, 0xEE, 0xEE, 0xEE);
    g.Seq(2, 0x0A);
    g.Wr(0x2001, 0x00);
    g.ExpectPlanes(0x2001, 0xEE, 0x34, 0xEE, 0x78);
}

TEST(VgaWriteMode2, ColourBitsThroughBitMask) {
    Vga g;
    g.SetPlanes(50, 0xC3, 0xC3, 0xC3, 0xC3);
    g.Gc(5, 0x02);
    g.Gc(8, 0x3C);
    g.Rd(50);
    g.Wr(50, 0x05);
    g.ExpectPlanes(50, 0xFF, 0xC3, 0xFF, 0xC3);
    // With exclusive or: colour 0Fh inverts the masked bits.
    g.Gc(3, 0x18);
    g.Gc(8, 0x81);
    g.Rd(50);
    g.Wr(50, 0x0F);
    g.ExpectPlanes(50, 0x7E, 0x42, 0x7E, 0x42);
}

TEST(VgaWriteMode3, DataAndBitMaskGiveTheMaskSetResetTheColour) {
    Vga g;
    g.SetPlanes(9, 0x81, 0x81, 0x81, 0x81);
    g.Gc(5, 0x03);
    g.Gc(0, 0x06);
    g.Gc(8, 0x3C);
    g.Rd(9);
    g.Wr(9, 0xF0);  // effective mask F0h & 3Ch = 30h
    g.ExpectPlanes(9, 0x81, 0xB1, 0xB1, 0x81);
    // Rotation applies to the data before masking.
    g.SetPlanes(10, 0, 0, 0, 0);
    g.Gc(3, 0x04);  // rotate 4
    g.Gc(8, 0xFF);
    g.Rd(10);
    g.Wr(10, 0x0F);  // ror 4 = F0h
    g.ExpectPlanes(10, 0x00, 0xF0, 0xF0, 0x00);
}

TEST(VgaWriteMode3, OffScreenLatchPreloadGivesTwoColours) {
    // The driver's opaque 1-bit transfer: fill the latches with the
    // background from an off-screen byte, then write source bytes with the
    // foreground in set/reset.
    Vga g;
    g.Gc(5, 0x03);
    g.Gc(8, 0xFF);
    g.Gc(0, 0x09);  // background 9
    g.Wr(0xFFFE, 0xFF);
    EXPECT_EQ(g.Rd(0xFFFE), 0xFF);  // read map 0: plane 0 of colour 9 is set
    g.ExpectPlanes(0xFFFE, 0xFF, 0x00, 0x00, 0xFF);
    g.Gc(0, 0x06);  // foreground 6
    g.Wr(0x0000, 0xA0);
    g.ExpectPlanes(0x0000, 0x5F, 0xA0, 0xA0, 0x5F);
}

TEST(VgaReadModes, ReadMapSelectAndColourCompare) {
    Vga g;
    g.SetPlanes(20, 0xF0, 0xCC, 0xAA, 0x00);
    for (int p = 0; p < 4; p++) {
        g.Gc(4, (uint8_t)p);
        EXPECT_EQ(g.Rd(20), g.v->planes[p][20]);
    }
    g.Gc(5, 0x08);
    g.Gc(2, 0x03);  // colour 3: planes 0, 1 set
    g.Gc(7, 0x0F);
    EXPECT_EQ(g.Rd(20), 0x40);
    g.Gc(7, 0x03);  // planes 2, 3 don't care
    EXPECT_EQ(g.Rd(20), 0xC0);
    g.Gc(7, 0x00);  // nothing counts: every pixel matches
    EXPECT_EQ(g.Rd(20), 0xFF);
    // A read in mode 1 still loads the latches.
    EXPECT_EQ(g.v->latch[1], 0xCC);
}

TEST(VgaPorts, DacRoundTripAndIndexes) {
    Vga g;
    PcVgaState* v = g.v.get();
    VgaPortOut(v, 0x3C8, 5);
    const uint8_t in[6] = {0x3F, 0x20, 0x01, 0xFF, 0x40, 0x15};
    for (uint8_t c : in) VgaPortOut(v, 0x3C9, c);
    EXPECT_EQ(VgaPortIn(v, 0x3C8), 7);  // write index moved on after two entries
    VgaPortOut(v, 0x3C7, 5);
    EXPECT_EQ(VgaPortIn(v, 0x3C7), 3);
    const uint8_t want[6] = {0x3F, 0x20, 0x01, 0x3F, 0x00, 0x15};  // 6 bits kept
    for (uint8_t w : want) EXPECT_EQ(VgaPortIn(v, 0x3C9), w);
    EXPECT_EQ(VgaDacRgb(v, 5), 0xFF8204u);
    VgaPortOut(v, 0x3C6, 0x0F);
    EXPECT_EQ(VgaPortIn(v, 0x3C6), 0x0F);
}

TEST(VgaPorts, AttributeFlipFlopAndRetrace) {
    Vga g;
    PcVgaState* v = g.v.get();
    VgaPortIn(v, 0x3DA);
    VgaPortOut(v, 0x3C0, 0x03);  // index
    VgaPortOut(v, 0x3C0, 0x2A);  // data
    VgaPortOut(v, 0x3C0, 0x20);  // index again, display on
    EXPECT_EQ(VgaPortIn(v, 0x3C0), 0x20);
    VgaPortIn(v, 0x3DA);
    VgaPortOut(v, 0x3C0, 0x03);
    EXPECT_EQ(VgaPortIn(v, 0x3C1), 0x2A);
    // A read of 3DAh in the middle resets the flip-flop to "index".
    VgaPortIn(v, 0x3DA);
    VgaPortOut(v, 0x3C0, 0x04);
    EXPECT_EQ(v->attr[3], 0x2A);
    EXPECT_EQ(v->attr_index, 0x04);
    // The retrace bit changes from read to read.
    const uint8_t a = VgaPortIn(v, 0x3DA) & 8, b = VgaPortIn(v, 0x3DA) & 8;
    EXPECT_NE(a, b);
}

TEST(VgaPicture, PixelThroughAttributePaletteAndDac) {
    Vga g;
    PcVgaState* v = g.v.get();
    // Pixel 0 of row 1 gets value 5 (planes 0 and 2).
    g.SetPlanes(80, 0x80, 0x00, 0x80, 0x00);
    VgaPortIn(v, 0x3DA);
    VgaPortOut(v, 0x3C0, 0x05);
    VgaPortOut(v, 0x3C0, 0x21);  // palette 5 -> DAC 21h
    VgaPortOut(v, 0x3C8, 0x21);
    VgaPortOut(v, 0x3C9, 0x3F);
    VgaPortOut(v, 0x3C9, 0x00);
    VgaPortOut(v, 0x3C9, 0x10);
    std::unique_ptr<uint32_t[]> rgb(new uint32_t[640 * 480]);
    VgaRenderPlanar(v, rgb.get(), 640, 480);
    EXPECT_EQ(rgb[640], 0xFF0041u);
    EXPECT_EQ(rgb[641], VgaDacRgb(v, 0));
    // The CRTC start address moves the picture: start at byte 80 puts row 1
    // at the top.
    VgaPortOut(v, 0x3D4, 0x0D);
    VgaPortOut(v, 0x3D5, 80);
    VgaRenderPlanar(v, rgb.get(), 640, 480);
    EXPECT_EQ(rgb[0], 0xFF0041u);
    // The pixel mask applies before the DAC; with attribute 10h bit 7 the
    // colour select register gives DAC index bits 5-4, bits 3-2 give 7-6.
    EXPECT_EQ(VgaAttrToDac(v, 5), 0x21);
    VgaPortOut(v, 0x3C6, 0x0F);
    EXPECT_EQ(VgaAttrToDac(v, 5), 0x01);
    VgaPortOut(v, 0x3C6, 0xFF);
    VgaPortIn(v, 0x3DA);
    VgaPortOut(v, 0x3C0, 0x10);
    VgaPortOut(v, 0x3C0, 0x81);
    VgaPortOut(v, 0x3C0, 0x14);
    VgaPortOut(v, 0x3C0, 0x0E);  // bits 3-2 = 3, bits 1-0 = 2
    EXPECT_EQ(VgaAttrToDac(v, 5), 0xE1);
}

TEST(VgaModes, Mode12StandardPalette) {
    Vga g;
    std::unique_ptr<uint32_t[]> rgb(new uint32_t[640 * 480]);
    const uint32_t want[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                               0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                               0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
    for (int c = 0; c < 16; c++)
        EXPECT_EQ(VgaDacRgb(g.v.get(), VgaAttrToDac(g.v.get(), (uint8_t)c)), want[c]) << c;
}

// Runs of bytes take fast paths for the common register settings; against
// the byte-at-a-time model they must leave the same planes, latches and data
// under any setting, with the plain settings drawn often.
TEST(VgaBlocks, SameAsByteByByteUnderRandomSettings) {
    std::mt19937 rng(1234);
    auto a = std::make_unique<PcVgaState>();
    auto b = std::make_unique<PcVgaState>();
    VgaReset(a.get());
    VgaSetMode(a.get(), 0x12, 1);
    for (int p = 0; p < 4; p++)
        for (auto& x : a->planes[p]) x = (uint8_t)rng();
    std::vector<uint8_t> src(700), da(700), db(700);
    for (int trial = 0; trial < 600; trial++) {
        bool plain = rng() % 2;
        a->seq[2] = (uint8_t)(rng() & 0x0F);
        a->gc[5] = (uint8_t)((rng() & 3) | ((rng() % 4 == 0) ? 0x08 : 0));
        a->gc[3] = plain ? 0 : (uint8_t)(rng() & 0x1F);
        a->gc[8] = plain ? 0xFF : (uint8_t)rng();
        a->gc[0] = (uint8_t)(rng() & 0x0F);
        a->gc[1] = (uint8_t)(rng() & 0x0F);
        a->gc[2] = (uint8_t)(rng() & 0x0F);
        a->gc[7] = (uint8_t)(rng() & 0x0F);
        a->gc[4] = (uint8_t)(rng() & 3);
        for (auto& l : a->latch) l = (uint8_t)rng();
        size_t n = rng() % src.size();
        uint32_t off = (trial % 7 == 0) ? 0x10000 - (uint32_t)(rng() % 300) : rng() % 0x10000;
        for (auto& x : src) x = (uint8_t)rng();
        if (trial % 3 == 0) memset(src.data(), (int)(rng() & 0xFF), src.size());  // a fill
        memcpy(b.get(), a.get(), sizeof(PcVgaState));
        if (trial % 2) {
            VgaMemWriteBlock(a.get(), off, src.data(), n);
            for (size_t i = 0; i < n; i++) VgaMemWrite(b.get(), (uint32_t)(off + i), src[i]);
        } else {
            VgaMemReadBlock(a.get(), off, da.data(), n);
            for (size_t i = 0; i < n; i++) db[i] = VgaMemRead(b.get(), (uint32_t)(off + i));
            ASSERT_EQ(0, memcmp(da.data(), db.data(), n)) << "read, trial " << trial;
        }
        ASSERT_EQ(0, memcmp(a.get(), b.get(), sizeof(PcVgaState))) << "trial " << trial;
    }
}

// String moves in the window: write mode 1 moves every enabled plane at
// once; against byte after byte they leave the same planes and latches in
// either direction and with any overlap.
TEST(VgaBlocks, MovesSameAsByteByByte) {
    std::mt19937 rng(99);
    auto a = std::make_unique<PcVgaState>();
    auto b = std::make_unique<PcVgaState>();
    VgaReset(a.get());
    VgaSetMode(a.get(), 0x12, 1);
    for (int trial = 0; trial < 400; trial++) {
        for (int p = 0; p < 4; p++)
            for (uint32_t i = 0; i < 2048; i++) a->planes[p][i] = (uint8_t)rng();
        a->seq[2] = (uint8_t)(rng() & 0x0F);
        a->gc[5] = (uint8_t)((trial % 4) ? 1 : rng() & 3);
        a->gc[8] = (uint8_t)rng();
        a->gc[4] = (uint8_t)(rng() & 3);
        uint32_t src = rng() % 1000, dst = src + (uint32_t)(rng() % 41) - 20;
        if (dst > 1500) dst = 0;
        size_t n = rng() % 500;
        int backward = (int)(rng() & 1);
        memcpy(b.get(), a.get(), sizeof(PcVgaState));
        VgaMemMoveBlock(a.get(), dst, src, n, backward);
        for (size_t k = 0; k < n; k++) {
            uint32_t i = (uint32_t)(backward ? n - 1 - k : k);
            VgaMemWrite(b.get(), dst + i, VgaMemRead(b.get(), src + i));
        }
        ASSERT_EQ(0, memcmp(a.get(), b.get(), sizeof(PcVgaState)))
            << "trial " << trial << " dst " << dst << " src " << src << " n " << n << " back "
            << backward;
    }
}

}  // namespace
