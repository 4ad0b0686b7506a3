// Windows' enhanced mode with the drivers' virtual devices: the version
// check, the device entries and what they answer, and the link driver found
// only through its device.
#include <gtest/gtest.h>
#include <string.h>

#include "net_local.h"
#include "net_test_machine.h"
#include "pc/pctest.h"

namespace {

// Boots a PC with different profiles and asks it, over real-mode int 2Fh, whether enhanced mode
// runs and which virtual devices it has. Mux issues the interrupt, Device turns its answer into a
// far entry, and Call enters that address with chosen registers. Each test must call Boot first,
// which also sets seg, the memory that the NetBIOS request uses.
struct Windows : NetTestMachine {
    Windows() : NetTestMachine(0x40) {}
    PcRegs Mux(uint16_t ax, uint16_t bx = 0) {
        PcRegs r{};
        r.ax = ax;
        r.bx = bx;
        PcInt86Real(0x2F, &r);
        return r;
    }
    // Mux starts from zeroed registers, so a handler that leaves ES:DI as given yields 0, which
    // the tests read as "no such device".
    uint32_t Device(uint16_t id) {
        const PcRegs r = Mux(0x1684, id);
        return (uint32_t)r.es << 16 | r.di;
    }
    PcRegs Call(uint32_t far, uint16_t ax, uint16_t bx = 0, uint16_t es = 0) {
        PcRegs r{};
        r.ax = ax;
        r.bx = bx;
        r.es = es;
        PcFarCallReal((uint16_t)(far >> 16), (uint16_t)far, &r);
        return r;
    }
    // Tries each multiplex number C0h to FFh with AL 0; AL FFh means someone answers, and the
    // signature at ES:SI tells whether it is the link driver.
    bool DosCheckAnswers() {
        for (int ah = 0xC0; ah <= 0xFF; ++ah) {
            PcRegs r = Mux((uint16_t)(ah << 8));
            if (r.al != 0xFF) continue;
            char sig[8] = {0};
            PcMemRead(PcSegOff(r.es, r.si), sig, 7);
            if (strcmp(sig, "ZODAVA$") == 0) return true;
        }
        return false;
    }
};

TEST_F(Windows, NotRunning) {
    Boot("[drivers]\nLoad=ZODAVA.EXE DARAR.URI\n");
    EXPECT_EQ(Mux(0x1600).al, 0);
    EXPECT_EQ(Device(0x3235), 0u);
    EXPECT_EQ(Device(0x2973), 0u);
    EXPECT_TRUE(DosCheckAnswers());
}

TEST_F(Windows, DevicesOfTheLoadedDrivers) {
    Boot(
        "[windows]\nEnhanced=yes\n[drivers]\nLoad=ZODAVA.EXE DARAR.URI\n"
        "[netbios]\nAdapters=LAN0, REMOTE\n[ppp]\nDosDriver=no\n");
    const PcRegs v = Mux(0x1600);
    EXPECT_EQ(v.al, 3);
    EXPECT_EQ(v.ah, 10);
    EXPECT_EQ(Device(0x1234), 0u);
    EXPECT_FALSE(DosCheckAnswers());  // only the device finds the driver

    const uint32_t link = Device(0x3235);
    ASSERT_NE(link, 0u);
    const PcRegs b = Call(link, 0x14);
    const uint32_t lcb = PcSegOff(b.ax, b.cx);
    char sig[8] = {0};
    PcMemRead(lcb, sig, 7);
    EXPECT_STREQ(sig, "ZODAVA$");
    EXPECT_EQ(Call(link, 1, 1).ax, 0);  // the driver's own functions
    EXPECT_EQ(PcPeek16(lcb + 0x32), 1);

    const uint32_t nb = Device(0x2973);
    ASSERT_NE(nb, 0u);
    const PcRegs lanas = Call(nb, 0);
    EXPECT_EQ(lanas.ax, 1);
    EXPECT_EQ(lanas.cx, 3);  // LANA 0 and 1
    // The request lies at seg:0000 and its buffer right behind it at seg:0040. Byte 9 makes the
    // little-endian length 0200h, so the 512 bytes end at 240h, inside the 400h bytes that 40h
    // paragraphs give. Byte 48 picks LANA 1, the second adapter listed.
    uint8_t ncb[64] = {0};
    ncb[0] = 0x50;
    ncb[3] = 4;
    ncb[4] = 0x40;
    ncb[6] = (uint8_t)seg;
    ncb[7] = (uint8_t)(seg >> 8);
    ncb[9] = 2;
    ncb[48] = 1;
    PcMemWrite(PcSegOff(seg, 0), ncb, sizeof ncb);
    EXPECT_EQ(Call(nb, 0x100, 0, seg).al, 0);
    char name[7] = {0};
    PcMemRead(PcSegOff(seg, 0x40 + 0x136), name, 6);
    EXPECT_STREQ(name, "REMOTE");
}

TEST_F(Windows, NoDeviceWithoutItsDriver) {
    Boot("[windows]\nEnhanced=yes\n");
    EXPECT_EQ(Mux(0x1600).al, 3);
    EXPECT_EQ(Device(0x3235), 0u);
    EXPECT_EQ(Device(0x2973), 0u);
}

}  // namespace
