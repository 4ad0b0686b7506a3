// The VESA adapter model: mode set and information blocks, and bank
// switching through int 10h 4F05h and through the flat-panel controller's
// extension register reaching the right pixels.
#include <gtest/gtest.h>

#include <memory>
#include <string.h>

#include "dev_api.h"
#include "pc/pc.h"

namespace {

struct Adapter {
    std::unique_ptr<PcVesaState> s{new PcVesaState};
    std::unique_ptr<PcVgaState> v{new PcVgaState};
    Adapter(int gran, int flat) {
        VgaReset(v.get());
        VesaReset(s.get(), gran, flat);
    }
    PcRegs Call(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0,
                uint8_t* buf = nullptr) {
        PcRegs r{};
        r.ax = ax;
        r.bx = bx;
        r.cx = cx;
        r.dx = dx;
        r.eflags = PC_FLAG_CF;  // must come back clear on success
        VesaBios(s.get(), v.get(), &r, buf);
        return r;
    }
    // The driver's bank selection: value = (64 / granularity) * bank.
    void BankVesa(int bank, int gran) { Call(0x4F05, 0, 0, (uint16_t)(64 / gran * bank)); }
    void BankPanel(int bank, int gran) {
        // A word write to 3D6h: index 10h in the low byte, value in the high.
        const uint16_t w = (uint16_t)(0x10 | ((64 / gran * bank) & 0xFF) << 8);
        VesaExtOut(s.get(), 0x3D6, (uint8_t)w);
        VesaExtOut(s.get(), 0x3D7, (uint8_t)(w >> 8));
    }
    // Pixel (x, row) of a W-wide screen as the driver addresses it.
    void PutPixel(int x, int row, int w, uint8_t c, bool panel, int gran) {
        const uint32_t off = (uint32_t)row * w + x;
        if (panel)
            BankPanel(off >> 16, gran);
        else
            BankVesa(off >> 16, gran);
        VesaMemWrite(s.get(), off & 0xFFFF, c);
    }
};

TEST(VesaBios, ModeSetSucceedsOnlyForTheListedModes) {
    Adapter a(64, 0);
    for (uint16_t m : {0x100, 0x101, 0x103, 0x105, 0x107}) {
        PcRegs r = a.Call(0x4F02, m);
        EXPECT_EQ(r.ax, 0x004F) << m;
        EXPECT_FALSE(r.eflags & PC_FLAG_CF) << m;
        EXPECT_EQ(a.s->mode, m);
    }
    EXPECT_EQ(a.s->width, 1280);
    EXPECT_EQ(a.s->height, 1024);
    for (uint16_t m : {0x102, 0x104, 0x13, 0x4101}) {
        PcRegs r = a.Call(0x4F02, m);
        EXPECT_NE(r.ax, 0x004F) << m;
        EXPECT_TRUE(r.eflags & PC_FLAG_CF) << m;
    }
}

TEST(VesaBios, ModeInformationGivesTheConfiguredGranularity) {
    for (int gran : {4, 64}) {
        Adapter a(gran, 0);
        uint8_t buf[256];
        memset(buf, 0xCC, sizeof buf);
        PcRegs r = a.Call(0x4F01, 0, 0x101, 0, buf);
        EXPECT_EQ(r.ax, 0x004F);
        EXPECT_EQ(buf[4] | buf[5] << 8, gran);
        EXPECT_EQ(buf[6] | buf[7] << 8, 64);      // window size
        EXPECT_EQ(buf[8] | buf[9] << 8, 0xA000);  // window A segment
        EXPECT_EQ(buf[16] | buf[17] << 8, 640);   // bytes a line
        EXPECT_EQ(buf[18] | buf[19] << 8, 640);
        EXPECT_EQ(buf[20] | buf[21] << 8, 480);
        EXPECT_EQ(buf[25], 8);     // bits a pixel
        EXPECT_EQ(buf[2] & 7, 7);  // window A readable, writable
    }
    Adapter a(64, 0);
    uint8_t buf[256];
    EXPECT_TRUE(a.Call(0x4F01, 0, 0x102, 0, buf).eflags & PC_FLAG_CF);
}

TEST(VesaBios, InformationBlockAndRomTexts) {
    for (int flat : {0, 1}) {
        Adapter a(64, flat);
        uint8_t buf[256], rom[512];
        memset(rom, 0, sizeof rom);
        VesaWriteRom(a.s.get(), rom);
        PcRegs r = a.Call(0x4F00, 0, 0, 0, buf);
        EXPECT_EQ(r.ax, 0x004F);
        EXPECT_EQ(memcmp(buf, "VESA", 4), 0);
        const uint16_t oem_off = buf[6] | buf[7] << 8, oem_seg = buf[8] | buf[9] << 8;
        const uint16_t ml_off = buf[14] | buf[15] << 8, ml_seg = buf[16] | buf[17] << 8;
        ASSERT_EQ(oem_seg, PC_VIDEO_ROM_SEG);
        ASSERT_EQ(ml_seg, PC_VIDEO_ROM_SEG);
        const char* oem = (const char*)rom + oem_off;
        if (flat)
            EXPECT_STREQ(oem, "CHIPS 65535 Flat Panel VGA");
        else
            EXPECT_STRNE(oem, "CHIPS 65535 Flat Panel VGA");
        std::vector<uint16_t> modes;
        for (const uint8_t* p = rom + ml_off; (p[0] | p[1] << 8) != 0xFFFF; p += 2)
            modes.push_back(p[0] | p[1] << 8);
        EXPECT_EQ(modes, (std::vector<uint16_t>{0x100, 0x101, 0x103, 0x105, 0x107}));
    }
}

// A full row at memory row 102 of a 640-pixel screen crosses from bank 0 into
// bank 1 at x = 256; every pixel must land at row * 640 + x of the linear
// memory, whichever way the bank is switched and whatever the granularity.
TEST(VesaBanks, RowAcrossABankBoundaryLandsInLinearMemory) {
    for (bool panel : {false, true}) {
        for (int gran : {4, 64}) {
            SCOPED_TRACE(testing::Message() << "panel " << panel << " gran " << gran);
            Adapter a(gran, panel ? 1 : 0);
            a.Call(0x4F02, 0x101);
            for (int x = 0; x < 640; x++)
                a.PutPixel(x, 102, 640, (uint8_t)(x * 7 + 1), panel, gran);
            a.PutPixel(639, 479, 640, 0xEE, panel, gran);
            for (int x = 0; x < 640; x++)
                ASSERT_EQ(a.s->mem[102 * 640 + x], (uint8_t)(x * 7 + 1)) << x;
            EXPECT_EQ(a.s->mem[479 * 640 + 639], 0xEE);
            EXPECT_EQ(a.s->mem[101 * 640 + 639], 0);
            EXPECT_EQ(a.s->mem[103 * 640], 0);
            // Reading through the window sees the same bytes.
            a.BankVesa(1, gran);
            EXPECT_EQ(VesaMemRead(a.s.get(), 102 * 640 + 300 - 65536), (uint8_t)(300 * 7 + 1));
        }
    }
}

TEST(VesaBanks, GetWindowAndPanelRegisterShareThePosition) {
    Adapter a(4, 1);
    a.Call(0x4F02, 0x101);
    a.BankPanel(3, 4);  // value 48
    EXPECT_EQ(a.s->win_pos, 48);
    PcRegs r = a.Call(0x4F05, 0x0100);
    EXPECT_EQ(r.ax, 0x004F);
    EXPECT_EQ(r.dx, 48);
    a.Call(0x4F05, 0, 0, 5);
    VesaExtOut(a.s.get(), 0x3D6, 0x10);
    EXPECT_EQ(VesaExtIn(a.s.get(), 0x3D7), 5);
    EXPECT_EQ(VesaWindowOffset(a.s.get(), 0x10), 5 * 4096 + 0x10);
    // Window B does not exist.
    EXPECT_TRUE(a.Call(0x4F05, 0x0001, 0, 1).eflags & PC_FLAG_CF);
}

TEST(VesaBanks, NoFlatPanelControllerIgnoresItsPorts) {
    Adapter a(64, 0);
    a.Call(0x4F02, 0x101);
    a.BankPanel(2, 64);
    EXPECT_EQ(a.s->win_pos, 0);
    EXPECT_EQ(VesaExtIn(a.s.get(), 0x3D7), 0xFF);
}

TEST(VesaBanks, WindowPastTheMemoryReadsOnes) {
    Adapter a(64, 0);
    a.Call(0x4F02, 0x101);
    a.Call(0x4F05, 0, 0, 200);
    VesaMemWrite(a.s.get(), 0, 0x12);  // dropped
    EXPECT_EQ(VesaMemRead(a.s.get(), 0), 0xFF);
}

}  // namespace
