// The keyboard BIOS over the BIOS data area's buffer, the equipment word and
// memory size, the multiplex queries, and the speaker's recorded beeps.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "dev_api.h"
#include "machine.h"
#include "pc/pctest.h"
#include "pc/pctest_regs.h"

namespace {

// Drives the emulated PC through its software interrupts and I/O ports, then checks the registers,
// data area words and recorded beeps that come back. Tests on the fixture each start with a fresh
// machine in its default configuration, while those that need diskette drives or a profile build
// their own from a PcTestConfig. Keys go in through PcKeyPush or INT 16h function 05h and come out
// through Key, which runs one INT 16h function; Ready adds the reading of the zero flag. Time
// moves by PcClockAdvance, so the tone lengths can be compared exactly.
struct Bios : ::testing::Test {
    PcTestMachine pc;
    void SetUp() override { ASSERT_TRUE(pc.ok); }
    static PcRegs Key(uint8_t fn) {
        PcRegs r = PcTestRegs((uint32_t)fn << 8);
        PcInt86(0x16, &r);
        return r;
    }
    // Meant for the peek functions 01h and 11h, which set the zero flag when no key waits. The
    // word in w is a key only when this returns true.
    static bool Ready(uint8_t fn, uint16_t* w) {
        PcRegs r = Key(fn);
        *w = r.ax;
        return !(r.eflags & PC_FLAG_ZF);
    }
};

TEST_F(Bios, KeyboardBufferPeekReadAndOrder) {
    uint16_t w;
    EXPECT_FALSE(Ready(0x01, &w));
    ASSERT_TRUE(PcKeyPush(0x1E61));  // a
    ASSERT_TRUE(PcKeyPush(0x3062));  // b
    EXPECT_TRUE(Ready(0x01, &w));
    EXPECT_EQ(w, 0x1E61);
    EXPECT_TRUE(Ready(0x01, &w)) << "peeking leaves the key";
    EXPECT_EQ(Key(0x00).ax, 0x1E61);
    EXPECT_EQ(Key(0x10).ax, 0x3062);
    EXPECT_FALSE(Ready(0x11, &w));
    // The head and tail words in the data area moved round the buffer.
    EXPECT_EQ(PcPeek16(0x41A), PcPeek16(0x41C));
}

TEST_F(Bios, BufferHoldsFifteenKeysAndWraps) {
    for (int round = 0; round < 3; ++round) {
        int stored = 0;
        // Twenty attempts overfill the buffer on purpose. Equal head and tail mean empty, so one
        // of the 16 words must stay free and only 15 keys fit; the last five calls answer AL = 1.
        for (int i = 0; i < 20; ++i) {
            PcRegs r = PcTestRegs(0x0500);
            r.cx = (uint16_t)(0x1000 + i);
            PcInt86(0x16, &r);
            if (r.al == 0)
                ++stored;
            else
                EXPECT_EQ(r.al, 1);
        }
        EXPECT_EQ(stored, 15);
        EXPECT_FALSE(PcKeyPush(0x2020));
        for (int i = 0; i < 15; ++i) EXPECT_EQ(Key(0x10).ax, 0x1000 + i);
        uint16_t w;
        EXPECT_FALSE(Ready(0x11, &w));
        // Leave the head somewhere else for the next round.
        PcKeyPush(0x0101);
        Key(0x10);
    }
}

TEST_F(Bios, StandardFunctionsTranslateOrDropExtendedKeys) {
    struct Case {
        uint16_t pushed;
        uint16_t standard;  // 0: dropped by functions 00h/01h
        uint16_t extended;
    } cases[] = {
        {0x4BE0, 0x4B00, 0x4BE0},  // grey Left
        {0xE00D, 0x1C0D, 0xE00D},  // keypad Enter
        {0xE02F, 0x352F, 0xE02F},  // keypad /
        {0x8500, 0, 0x8500},       // F11
        {0x8D00, 0, 0x8D00},       // Ctrl+Up
        {0x1C0D, 0x1C0D, 0x1C0D},  // Enter
        {0x0082, 0x0082, 0x0082},  // a Shift-JIS lead byte typed as text
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(PcKeyPush(c.pushed));
        uint16_t w;
        // The extended peek has to come first: for a key with no standard form, the standard peek
        // below takes it out of the buffer.
        EXPECT_TRUE(Ready(0x11, &w));
        EXPECT_EQ(w, c.extended) << std::hex << c.pushed;
        if (c.standard) {
            EXPECT_TRUE(Ready(0x01, &w));
            EXPECT_EQ(w, c.standard) << std::hex << c.pushed;
            // Reading the key, not just peeking, leaves the buffer empty for the next case.
            EXPECT_EQ(Key(0x00).ax, c.standard);
        } else {
            EXPECT_FALSE(Ready(0x01, &w)) << std::hex << c.pushed;
            EXPECT_FALSE(Ready(0x11, &w)) << "the standard peek removed it";
        }
    }
}

TEST_F(Bios, ShiftFlags) {
    PcKeySetShiftFlags(0x0C, 0x05);  // Ctrl+Alt; left Ctrl and SysReq down
    PcPoke8(0x496, 0x10 | 0x08);     // right Alt down
    EXPECT_EQ(Key(0x02).al, 0x0C);
    PcRegs r = Key(0x12);
    EXPECT_EQ(r.al, 0x0C);
    // AH gathers both sources: left Ctrl (01h) and SysReq from the second argument, where SysReq
    // is 04h but is reported as 80h, and right Alt (08h) from the byte at 496h. The 10h bit poked
    // there does not show up.
    EXPECT_EQ(r.ah, 0x01 | 0x08 | 0x80);
}

TEST_F(Bios, EquipmentMemoryAndSystemServices) {
    PcRegs r = PcTestRegs(0);
    PcInt86(0x11, &r);
    EXPECT_EQ(r.ax & 0x30, 0x20) << "80 x 25 colour";
    EXPECT_EQ(r.ax & 0x01, 0) << "no diskette drive configured";
    EXPECT_EQ(r.ax, PcPeek16(0x410));
    r = PcTestRegs(0);
    PcInt86(0x12, &r);
    EXPECT_EQ(r.ax, 640);
    r = PcTestRegs(0xC000);
    PcInt86(0x15, &r);
    EXPECT_TRUE(r.eflags & PC_FLAG_CF);
    EXPECT_EQ(r.ah, 0x86);
}

TEST(BiosDrives, EquipmentCountsDisketteDrives) {
    char a[] = "/tmp/pcdrvA-XXXXXX", b[] = "/tmp/pcdrvB-XXXXXX";
    ASSERT_TRUE(mkdtemp(a));
    ASSERT_TRUE(mkdtemp(b));
    PcTestConfig cfg{};
    cfg.drives[0] = a;
    cfg.drives[1] = b;
    {
        // The inner block ends the machine before the directories it uses as drives are removed.
        PcTestMachine pc(&cfg);
        ASSERT_TRUE(pc.ok);
        PcRegs r = PcTestRegs(0);
        PcInt86(0x11, &r);
        EXPECT_EQ(r.ax & 0x01, 1);
        // Bits 6 and 7 hold the number of drives less one, so two drives read as 1.
        EXPECT_EQ((r.ax >> 6) & 3, 1) << "two drives";
    }
    rmdir(a);
    rmdir(b);
}

// The code page query as the suite makes it: through DPMI 0300h.
uint16_t CodePage() {
    // The structure carries the registers of the simulated interrupt both ways. The registers in r
    // only tell DPMI which interrupt to run (BL = 2Fh) and where the structure lies.
    PcRmcs c{};
    c.eax = 0xAD80;
    PcRegs r = PcTestRegs(0x0300);
    r.ebx = 0x2F;
    r.edi = (uint32_t)(uintptr_t)&c;
    PcInt86(0x31, &r);
    // Any answer but FFFFh in AX counts as code page 437; otherwise ES:DI points to a table with
    // the code page in the word at offset 24.
    if ((c.eax & 0xFFFF) != 0xFFFF) return 437;
    return PcPeek16(PcSegOff(c.es, (uint16_t)c.edi) + 24);
}

TEST_F(Bios, MultiplexQueriesByDefault) {
    EXPECT_EQ(CodePage(), 932);
    PcRegs r = PcTestRegs(0x1500);
    r.ebx = 0;
    PcInt86(0x2F, &r);
    EXPECT_EQ(r.bx, 0) << "no CD-ROM drive";
    r = PcTestRegs(0x1600);
    PcInt86(0x2F, &r);
    // The mask accepts both 00h and 80h as the answer that no Windows is running.
    EXPECT_EQ(r.al & 0x7F, 0) << "no Windows";
}

void MuxC0(PcRegs* r, int) { r->al = 0xFF; }

TEST_F(Bios, DriversAddMultiplexFunctions) {
    PcRegisterMultiplex(0xC0, MuxC0);
    PcRegs r = PcTestRegs(0xC000);
    PcInt86(0x2F, &r);
    EXPECT_EQ(r.al, 0xFF);
    r = PcTestRegs(0xC100);
    PcInt86(0x2F, &r);
    EXPECT_EQ(r.al, 0x00) << "nobody answers C1h";
}

TEST(BiosProfile, ProfileSetsCodePageCdromAndVersion) {
    PcTestConfig cfg{};
    cfg.profile_text = "; the PC's profile\n[DOS]\nCodePage = 437\ncdrom=E\nVersion=5.0\n";
    {
        PcTestMachine pc(&cfg);
        ASSERT_TRUE(pc.ok);
        // Section and key are found whatever their letter case: the text has [DOS] and CodePage.
        EXPECT_STREQ(PcProfileValue("dos", "codepage"), "437");
        EXPECT_EQ(PcProfileValue("dos", "missing"), nullptr);
        EXPECT_EQ(CodePage(), 437);
        PcRegs r = PcTestRegs(0x1500);
        PcInt86(0x2F, &r);
        EXPECT_EQ(r.bx, 1);
        // CX is the first CD-ROM drive counted from A = 0, so E gives 4.
        EXPECT_EQ(r.cx, 4);
        r = PcTestRegs(0x3000);
        PcInt86(0x21, &r);
        EXPECT_EQ(r.al, 5);
        EXPECT_EQ(r.ah, 0);
    }
    // Without a profile: the default DOS version.
    PcTestMachine pc;
    PcRegs r = PcTestRegs(0x3000);
    PcInt86(0x21, &r);
    EXPECT_EQ(r.al, 6);
    EXPECT_EQ(r.ah, 20);
}

TEST_F(Bios, BeepsAreRecordedWithFrequencyAndDuration) {
    PcClearBeeps();
    PcClockAdvance(1000000);
    const uint32_t t0 = (uint32_t)(PcClockPeek() / 1000);
    PcOutPort8(0x43, 0xB6);  // channel 2, low then high byte, square wave
    // The timer's 1193182 Hz input divided by 1193 gives about 1000 Hz; the later divisor 2386
    // gives 500 Hz.
    PcOutPort8(0x42, 1193 & 0xFF);
    PcOutPort8(0x42, 1193 >> 8);
    PcOutPort8(0x61, PcInPort8(0x61) | 3);
    PcClockAdvance(250000);
    // A new divisor while sounding is a new tone.
    PcOutPort8(0x42, 2386 & 0xFF);
    // The channel still takes a low and a high byte from the earlier command, so the pitch changes
    // without touching port 43h or the gate. The first tone ends here, 250 ms after t0.
    PcOutPort8(0x42, 2386 >> 8);
    PcClockAdvance(100000);
    PcBeep b[4];
    ASSERT_EQ(PcGetBeeps(b, 4), 2u);
    EXPECT_EQ(b[1].duration_ms, 0u) << "still sounding";
    // Clearing both bits stops the speaker and fixes the second tone's length at 100 ms; the
    // silent time that follows must not add to it.
    PcOutPort8(0x61, PcInPort8(0x61) & ~3);
    PcClockAdvance(100000);
    ASSERT_EQ(PcGetBeeps(b, 4), 2u);
    EXPECT_EQ(b[0].frequency, 1000u);
    EXPECT_EQ(b[0].start_ms, t0);
    EXPECT_EQ(b[0].duration_ms, 250u);
    EXPECT_EQ(b[1].frequency, 500u);
    EXPECT_EQ(b[1].start_ms, t0 + 250);
    EXPECT_EQ(b[1].duration_ms, 100u);
    // The gate alone (no speaker data bit) is silent.
    PcOutPort8(0x61, 0x01);
    PcClockAdvance(1000);
    PcOutPort8(0x61, 0x00);
    EXPECT_EQ(PcGetBeeps(b, 4), 2u);
    PcClearBeeps();
    EXPECT_EQ(PcGetBeeps(b, 4), 0u);
}

TEST_F(Bios, TimerCounterCountsDownAndLatches) {
    PcOutPort8(0x43, 0x00);  // latch channel 0
    const uint16_t a = (uint16_t)(PcInPort8(0x40) | PcInPort8(0x40) << 8);
    PcClockAdvance(1000);  // 1193 counts
    PcOutPort8(0x43, 0x00);
    const uint16_t b = (uint16_t)(PcInPort8(0x40) | PcInPort8(0x40) << 8);
    // The counter runs down, and the cast keeps the difference right across a wrap: from 100 down
    // to 64443 is -64343, which is 1193 in 16 bits.
    EXPECT_NEAR((uint16_t)(a - b), 1193, 1);
    // Bit 4 of port 61h toggles, so that refresh waits end.
    const uint8_t x = PcInPort8(0x61) & 0x10, y = PcInPort8(0x61) & 0x10;
    EXPECT_NE(x, y);
}

}  // namespace
