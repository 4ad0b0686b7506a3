// The accelerated adapter model: configuration bytes behind the set-up ports,
// indexed registers and palette, the aperture's banks, the drawing engine's
// fills and copies in all four directions against a reference computed here,
// the busy bit, and the machine's wiring (int 15h, int 10h, ports, the engine
// block and the A0000h window) only when the profile fits the adapter.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "dev_api.h"
#include "kva_api.h"
#include "machine.h"
#include "pc/pc.h"
#include "pc/pctest.h"
#include "pc/pctest_files.h"

namespace {

struct Kva {
    std::unique_ptr<PcKvaState> k{new PcKvaState};
    PcKvaConfig c;
    explicit Kva(void (*tweak)(PcKvaConfig*) = nullptr) {
        KvaDefaultConfig(&c);
        c.busy_polls = 0;
        if (tweak) tweak(&c);
        KvaReset(k.get(), &c);
    }
    void Direct(int r, uint8_t v) { KvaPortOut(k.get(), (uint16_t)(k->io_base + r), v); }
    // Index and value as one word write: index at the index port, value next.
    void Indexed(uint8_t i, uint8_t v) {
        KvaPortOut(k.get(), (uint16_t)(k->io_base + 0x0A), i);
        KvaPortOut(k.get(), (uint16_t)(k->io_base + 0x0B), v);
    }
    uint8_t ReadIndexed(uint8_t i) {
        KvaPortOut(k.get(), (uint16_t)(k->io_base + 0x0A), i);
        return KvaPortIn(k.get(), (uint16_t)(k->io_base + 0x0B));
    }
    void E8(uint32_t off, uint8_t v) { KvaEngineWrite(k.get(), off, v); }
    void E16(uint32_t off, uint16_t v) {
        E8(off, (uint8_t)v);
        E8(off + 1, (uint8_t)(v >> 8));
    }
    void E32(uint32_t off, uint32_t v) {
        E16(off, (uint16_t)v);
        E16(off + 2, (uint16_t)(v >> 16));
    }
    void Map(uint8_t n, uint32_t base, uint16_t w, uint16_t h) {
        E8(0x12, n);
        E32(0x14, base);
        E16(0x18, (uint16_t)(w - 1));
        E16(0x1A, (uint16_t)(h - 1));
        E8(0x1C, 3);
    }
    void Op(uint32_t word, int sx, int sy, int dx, int dy, int w, int h, uint8_t fg, uint8_t mix) {
        E8(0x48, mix);
        E8(0x49, mix);
        E32(0x58, fg);
        E32(0x5C, 0);
        E16(0x60, (uint16_t)(w - 1));
        E16(0x62, (uint16_t)(h - 1));
        E16(0x70, (uint16_t)sx);
        E16(0x72, (uint16_t)sy);
        E16(0x78, (uint16_t)dx);
        E16(0x7A, (uint16_t)dy);
        E32(0x7C, word);
    }
};

TEST(KvaModel, ConfigurationBytesShowOnlyForTheUnitInSetup) {
    Kva slot3([](PcKvaConfig* c) {
        c->slot = 3;
        c->id = 0x8FD9;
        c->instance = 2;
        c->rom = 3;
    });
    PcKvaState* k = slot3.k.get();
    EXPECT_EQ(KvaPortIn(k, 0x100), 0xFF);
    KvaPortOut(k, 0x96, 0x08 | 1);  // slot 2
    EXPECT_EQ(KvaPortIn(k, 0x100), 0xFF);
    KvaPortOut(k, 0x96, 0x08 | 2);  // slot 3
    EXPECT_EQ(KvaPortIn(k, 0x100), 0xD9);
    EXPECT_EQ(KvaPortIn(k, 0x101), 0x8F);
    EXPECT_EQ(KvaPortIn(k, 0x102), 0x35);  // ROM 3, instance 2, enabled
    EXPECT_EQ(KvaPortIn(k, 0x104), 0xC0);
    EXPECT_EQ(k->io_base, 0x2120);
    EXPECT_EQ(k->engine_addr, 0xC7D00u);
    // The system board's set-up hides the slots.
    KvaPortOut(k, 0x94, 0xDF);
    EXPECT_EQ(KvaPortIn(k, 0x100), 0xFF);

    Kva board([](PcKvaConfig* c) { c->slot = PC_KVA_BOARD; });
    k = board.k.get();
    for (int s = 0; s < 8; s++) {
        KvaPortOut(k, 0x96, (uint8_t)(0x08 | s));
        EXPECT_EQ(KvaPortIn(k, 0x100), 0xFF) << s;
    }
    KvaPortOut(k, 0x96, 0);
    KvaPortOut(k, 0x94, 0xDF);
    EXPECT_EQ(KvaPortIn(k, 0x100), 0xDB);
    KvaPortOut(k, 0x94, 0xFF);
    EXPECT_EQ(KvaPortIn(k, 0x100), 0xFF);
}

TEST(KvaModel, IndexedRegistersAndPalette) {
    Kva a;
    a.Indexed(0x43, 0x50);
    EXPECT_EQ(a.ReadIndexed(0x43), 0x50);
    a.Indexed(0x66, 0);
    a.Indexed(0x60, 7);
    a.Indexed(0x61, 0);
    for (uint8_t v : {0x13, 0x57, 0xFF, 0x01, 0x02, 0x03}) a.Indexed(0x65, v);
    EXPECT_EQ(a.k->pal[7][0], 0x10);  // low two bits dropped
    EXPECT_EQ(a.k->pal[7][1], 0x54);
    EXPECT_EQ(a.k->pal[7][2], 0xFC);
    EXPECT_EQ(a.k->pal[8][0], 0x00);
    a.Indexed(0x60, 7);
    EXPECT_EQ(a.ReadIndexed(0x65), 0x10);
    EXPECT_EQ(a.ReadIndexed(0x65), 0x54);
    // Interrupt status: a 1 written clears the bit.
    a.k->direct[5] = 0x0F;
    a.Direct(5, 0x05);
    EXPECT_EQ(a.k->direct[5], 0x0A);
}

TEST(KvaModel, ApertureBanksReachVideoMemory) {
    Kva a([](PcKvaConfig* c) { c->mem_kb = 512; });
    EXPECT_FALSE(KvaApertureOn(a.k.get()));
    a.Direct(1, 1);
    EXPECT_TRUE(KvaApertureOn(a.k.get()));
    a.Direct(8, 3);
    KvaMemWrite(a.k.get(), 0xFFFF, 0x42);
    EXPECT_EQ(a.k->mem[3 * 0x10000 + 0xFFFF], 0x42);
    EXPECT_EQ(KvaMemRead(a.k.get(), 0xFFFF), 0x42);
    a.Direct(8, 8);  // past 512 KB: nothing there
    KvaMemWrite(a.k.get(), 0, 0x42);
    EXPECT_EQ(KvaMemRead(a.k.get(), 0), 0xFF);
}

// Reference block transfer on a plain copy of memory, pixel by pixel in the
// direction the operation names.
void RefCopy(std::vector<uint8_t>& m, int W, int sx, int sy, int dx, int dy, int w, int h, bool rl,
             bool bt) {
    for (int j = 0; j < h; j++)
        for (int i = 0; i < w; i++) {
            const int ii = rl ? -i : i, jj = bt ? -j : j;
            m[(size_t)(dy + jj) * W + dx + ii] = m[(size_t)(sy + jj) * W + sx + ii];
        }
}

TEST(KvaModel, EngineFillsAndCopiesInAllDirections) {
    Kva a;
    const int W = 64, H = 48;
    a.Map(1, a.k->mem_addr, W, H);
    // Fill, then exclusive or over part of it.
    a.Op(0x08118000, 0, 0, 3, 4, 10, 5, 0x5A, 3);
    a.Op(0x08118000, 0, 0, 5, 6, 10, 5, 0xFF, 6);
    std::vector<uint8_t> ref((size_t)W * H, 0);
    for (int y = 4; y < 9; y++)
        for (int x = 3; x < 13; x++) ref[(size_t)y * W + x] = 0x5A;
    for (int y = 6; y < 11; y++)
        for (int x = 5; x < 15; x++) ref[(size_t)y * W + x] ^= 0xFF;
    EXPECT_EQ(0, memcmp(ref.data(), a.k->mem, ref.size()));
    // A pattern everywhere, then overlapping copies each way.
    for (size_t i = 0; i < ref.size(); i++) ref[i] = a.k->mem[i] = (uint8_t)(i * 7 + i / W);
    struct Case {
        int dx, dy;
        bool rl, bt;
    } cases[] = {
        {3, 2, true, true}, {-3, 2, false, true}, {3, -2, true, false}, {-3, -2, false, false}};
    for (const Case& c : cases) {
        const int w = 20, h = 15, sx0 = 20, sy0 = 20;
        int sx = sx0, sy = sy0, dx = sx0 + c.dx, dy = sy0 + c.dy;
        if (c.rl) sx += w - 1, dx += w - 1;
        if (c.bt) sy += h - 1, dy += h - 1;
        uint32_t op = 0xA8119000u + (c.rl ? 4 : 0) + (c.bt ? 2 : 0);
        a.Op(op, sx, sy, dx, dy, w, h, 0, 3);
        RefCopy(ref, W, sx, sy, dx, dy, w, h, c.rl, c.bt);
        EXPECT_EQ(0, memcmp(ref.data(), a.k->mem, ref.size())) << c.dx << "," << c.dy;
    }
    // The wrong direction for an overlap smears: the model copies pixel by
    // pixel as the hardware does.
    std::vector<uint8_t> exact(ref);
    a.Op(0xA8119000, 10, 10, 12, 10, 8, 1, 0, 3);
    RefCopy(ref, W, 10, 10, 12, 10, 8, 1, false, false);
    EXPECT_EQ(0, memcmp(ref.data(), a.k->mem, ref.size()));
    EXPECT_EQ(ref[10 * W + 14], exact[10 * W + 10]);  // smeared from two to the left
    // Pixels past the map are left alone.
    const uint8_t edge = a.k->mem[(size_t)5 * W + 63];
    a.Op(0x08118000, 0, 0, 60, 5, 10, 1, 0x11, 3);
    EXPECT_EQ(a.k->mem[(size_t)5 * W + 63], 0x11);
    EXPECT_EQ(a.k->mem[(size_t)6 * W + 0], ref[(size_t)6 * W + 0]);
    (void)edge;
}

TEST(KvaModel, BusyBitClearsAfterThePollsAndTheOperationLandsThen) {
    for (int level : {5, 2}) {
        Kva a([](PcKvaConfig* c) { c->busy_polls = 3; });
        a.k->level = (uint8_t)level;
        const uint32_t busy = level >= 5 ? 0x09 : 0x11, other = level >= 5 ? 0x11 : 0x09;
        a.Map(1, a.k->mem_addr, 64, 8);
        a.Op(0x08118000, 0, 0, 0, 0, 4, 1, 0x77, 3);
        EXPECT_EQ(a.k->mem[0], 0);  // not yet
        EXPECT_FALSE(KvaEngineRead(a.k.get(), other) & 0x80);
        for (int i = 0; i < 3; i++) EXPECT_TRUE(KvaEngineRead(a.k.get(), busy) & 0x80) << i;
        EXPECT_FALSE(KvaEngineRead(a.k.get(), busy) & 0x80);
        EXPECT_EQ(a.k->mem[0], 0x77);
        EXPECT_EQ(a.k->overruns, 0u);
        // Touching memory while it runs is an overrun that sees the old pixels.
        a.Direct(1, 1);
        a.Op(0x08118000, 0, 0, 0, 0, 4, 1, 0x12, 3);
        EXPECT_EQ(KvaMemRead(a.k.get(), 0), 0x77);
        EXPECT_EQ(a.k->overruns, 1u);
        while (KvaEngineRead(a.k.get(), busy) & 0x80) {}
        EXPECT_EQ(KvaMemRead(a.k.get(), 0), 0x12);
    }
    Kva stuck([](PcKvaConfig* c) {
        c->busy_polls = -1;
        c->level = 5;
    });
    stuck.Map(1, stuck.k->mem_addr, 64, 8);
    stuck.Op(0x08118000, 0, 0, 0, 0, 4, 1, 0x77, 3);
    for (int i = 0; i < 1000; i++) ASSERT_TRUE(KvaEngineRead(stuck.k.get(), 0x09) & 0x80);
    EXPECT_EQ(stuck.k->mem[0], 0);
}

TEST(KvaModel, PictureOfTheAdaptersModeAndTheVgaSwitch) {
    Kva a;
    std::vector<uint32_t> rgb(1280 * 1024);
    int w = 0, h = 0;
    EXPECT_FALSE(KvaRender(a.k.get(), rgb.data(), &w, &h));
    EXPECT_FALSE(KvaVgaOff(a.k.get()));
    a.Indexed(0x12, 0x4F);  // 640 wide
    a.Indexed(0x22, 0xDF);  // 480 high
    a.Indexed(0x23, 0x01);
    a.Indexed(0x43, 640 / 8);
    a.Indexed(0x60, 9);
    for (uint8_t v : {0xFF, 0x80, 0x40}) a.Indexed(0x65, v);
    a.k->mem[479 * 640 + 639] = 9;
    a.Direct(0, 4);
    EXPECT_TRUE(KvaVgaOff(a.k.get()));
    ASSERT_TRUE(KvaRender(a.k.get(), rgb.data(), &w, &h));
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    EXPECT_EQ(rgb[479 * 640 + 639], 0xFF8241u);  // widened as the DAC shows 6 bits
    EXPECT_EQ(rgb[0], 0u);
    a.Direct(0, 1);  // back to the VGA's mode: the VGA stays off until 3C3h
    EXPECT_FALSE(KvaRender(a.k.get(), rgb.data(), &w, &h));
    EXPECT_TRUE(KvaVgaOff(a.k.get()));
    KvaPortOut(a.k.get(), 0x3C3, KvaPortIn(a.k.get(), 0x3C3) | 1);
    EXPECT_FALSE(KvaVgaOff(a.k.get()));
}

PcRegs Int(int n, uint16_t ax, uint16_t bx = 0) {
    PcRegs r{};
    r.ax = ax;
    r.bx = bx;
    PcInt86(n, &r);
    return r;
}

TEST(KvaMachine, FittedOnlyWhenTheProfileSaysSo) {
    {
        PcTestMachine pc;
        ASSERT_TRUE(pc.ok);
        EXPECT_NE(Int(0x10, 0x1F00).al, 0x1F);
        PcRegs r = Int(0x15, 0xC400);
        EXPECT_TRUE(r.eflags & PC_FLAG_CF);
        EXPECT_EQ(PcInPort8(0x2100), 0xFF);
    }
    PcTestTextFile prof("kvaprof",
                        "[KVA]\nPresent=yes\nSlot=4\nInstance=1\nRom=2\nMemory=512\nMonitor=1A2B\n"
                        "BusyPolls=0\n");
    PcTestConfig cfg{};
    cfg.profile = prof.path;
    PcTestMachine pc(&cfg);
    ASSERT_TRUE(pc.ok);
    PcRegs r = Int(0x10, 0x1F00);
    EXPECT_EQ(r.al, 0x1F);
    EXPECT_EQ(r.bx, PC_KVA_INFO_BYTES);
    static uint8_t info[0x80];
    r = {};
    r.ax = 0x1F01;
    r.edi = (uint32_t)(uintptr_t)info;
    PcInt86(0x10, &r);
    EXPECT_EQ(r.al, 0x1F);
    EXPECT_EQ(info[0x02], 1);
    EXPECT_EQ(info[0x09] | info[0x0A] << 8, 0x2110);
    const uint32_t engine = 0xC0000 + 0x4000 + 0x1C00 + 0x80;
    EXPECT_EQ((uint32_t)(info[0x0B] | info[0x0C] << 8) * 16, engine);
    EXPECT_EQ(info[0x13] | info[0x14] << 8, 0x1A2B);
    EXPECT_EQ(info[0x15], 2);                    // 512 KB in 256 KB units
    EXPECT_EQ(info[0x18] | info[0x19] << 8, 0);  // end of the chain
    // Other BIOS functions still reach the BIOS.
    EXPECT_EQ(Int(0x10, 0x0F00).al, 3);
    r = Int(0x15, 0xC400);
    EXPECT_FALSE(r.eflags & PC_FLAG_CF);
    EXPECT_EQ(r.dx, 0x100);
    Int(0x15, 0xC401, 4);
    EXPECT_EQ(PcInPort8(0x100) | PcInPort8(0x101) << 8, 0x8FDB);
    Int(0x15, 0xC402, 4);
    EXPECT_EQ(PcInPort8(0x100), 0xFF);
    EXPECT_TRUE(Int(0x15, 0xC401, 9).eflags & PC_FLAG_CF);
    EXPECT_TRUE(Int(0x15, 0x8800).eflags & PC_FLAG_CF);  // passed on to the BIOS
    // The engine's block and the aperture, through the PC's memory calls.
    PcPoke8(engine + 0x12, 2);
    EXPECT_EQ(PcPeek8(engine + 0x12), 2);
    PcPoke8(0xA0000, 0x33);  // the VGA's window while the aperture is off
    EXPECT_EQ(PcM()->dev.kva.mem[0], 0);
    PcOutPort8(0x2110 + 1, 1);
    PcOutPort8(0x2110 + 8, 1);
    PcPoke8(0xA0004, 0x44);
    uint8_t got[4];
    PcMemRead(0xA0003, got, 2);
    EXPECT_EQ(got[1], 0x44);
    EXPECT_EQ(PcM()->dev.kva.mem[0x10004], 0x44);
    PcOutPort8(0x2110 + 1, 0);
    EXPECT_NE(PcPeek8(0xA0004), 0x44);
}

}  // namespace
