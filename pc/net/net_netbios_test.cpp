// NetBIOS command 50h (the TCP/IP driver's configuration records) and the
// input-assist device "$ZEKOXMS".
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "net_local.h"
#include "net_test_machine.h"
#include "pc/pctest.h"

namespace {

// Drives interrupt 5Ch and the device "$ZEKOXMS" as a DOS program would, through registers and
// blocks laid out in the machine's segment seg. A fixture boots from a profile text, its helpers
// build the block or the stack and make the call, and the tests then read memory or the shared
// state. The blocks share that one segment at fixed offsets, so a buffer keeps what the last call
// left there until something overwrites it. Tests that need another profile delete pc before they
// call Boot again.
struct Machine : NetTestMachine {
    Machine() : NetTestMachine(0x80) {}
};

// The order in Adapters gives the LANA numbers: LAN0 is 0 and REMOTE is 1. REMOTE has no Version
// and so gets 2.10, while LAN0's 1.5 is too old for the gateway list.
struct NetBios : Machine {
    void SetUp() override {
        Boot(
            "[drivers]\nLoad=DARAR.URI\n"
            "[netbios]\nAdapters=LAN0, REMOTE\n"
            "[netbios.REMOTE]\nAddress=10.0.0.2\nMask=255.255.255.0\nGateway=10.0.0.1\n"
            "DNS1=10.0.0.53\nDomain=a.bc\nServer2=10.9.9.9\n"
            "[netbios.LAN0]\nVersion=1.5\nGateway=192.168.1.1\n");
    }
    // NCB at seg:0, buffer at seg:100h.
    uint8_t Call(uint8_t cmd, uint8_t sub, uint8_t lana, uint16_t len) {
        // Bytes 4-7 hold the buffer's far pointer, offset first, and bytes 8-9 its length, low
        // byte first. The return code must agree in three places: AL, byte 1 and byte 49.
        uint8_t ncb[64] = {0};
        ncb[0] = cmd;
        ncb[3] = sub;
        ncb[4] = 0x00;
        ncb[5] = 0x01;
        ncb[6] = (uint8_t)seg;
        ncb[7] = (uint8_t)(seg >> 8);
        ncb[8] = (uint8_t)len;
        ncb[9] = (uint8_t)(len >> 8);
        ncb[48] = lana;
        PcMemWrite(PcSegOff(seg, 0), ncb, sizeof ncb);
        PcRegs r{};
        r.ax = 0x100;
        r.es = seg;
        r.bx = 0;
        PcInt86Real(0x5C, &r);
        EXPECT_EQ(PcPeek8(PcSegOff(seg, 1)), r.al);
        EXPECT_EQ(PcPeek8(PcSegOff(seg, 49)), r.al);
        return r.al;
    }
    // Copies all 512 bytes whatever length the call asked for, so after a shorter read the tail is
    // older buffer contents.
    void Record(uint8_t* out) { PcMemRead(PcSegOff(seg, 0x100), out, 512); }
};

void Put32(uint8_t* p, uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    p[0] = a;
    p[1] = b;
    p[2] = c;
    p[3] = d;
}

// Every byte is compared, so keys the profile leaves out, such as DNS2 and Server1, must read as
// zero.
TEST_F(NetBios, RemoteRecordByteForByte) {
    ASSERT_EQ(Call(0x50, 4, 1, 512), 0);
    uint8_t got[512];
    Record(got);
    uint8_t want[512] = {0};
    want[0] = 0x00;
    want[1] = 0x02;  // 512
    want[2] = 2;
    want[3] = 10;
    want[5] = 'T';
    Put32(want + 0x0E, 10, 0, 0, 2);
    Put32(want + 0x12, 255, 255, 255, 0);
    Put32(want + 0x16, 10, 0, 0, 1);
    Put32(want + 0x1E, 10, 0, 0, 53);
    // "a.bc" becomes length 1, a, length 2, b, c and the closing zero: six bytes, the count kept
    // at 26h.
    const uint8_t domain[] = {1, 'a', 2, 'b', 'c', 0};
    want[0x26] = sizeof domain;
    memcpy(want + 0x27, domain, sizeof domain);
    Put32(want + 0x7C, 10, 9, 9, 9);
    want[0x135] = 6;
    memcpy(want + 0x136, "REMOTE", 6);
    // The gateway appears twice, at 16h and in the list at 148h; the list is filled only for a
    // major version above 1 with a minor above 9.
    want[0x147] = 1;
    Put32(want + 0x148, 10, 0, 0, 1);
    for (int i = 0; i < 512; ++i) EXPECT_EQ(got[i], want[i]) << "offset " << std::hex << i;
}

// LAN0 does have a gateway, so it is version 1.5 alone that keeps 147h at zero.
TEST_F(NetBios, OldRecordHasNoGatewayList) {
    ASSERT_EQ(Call(0x50, 4, 0, 512), 0);
    uint8_t got[512];
    Record(got);
    EXPECT_EQ(got[2], 1);
    EXPECT_EQ(got[3], 5);
    EXPECT_EQ(got[0x147], 0);
    EXPECT_EQ(got[0x26], 2);  // empty domain: an empty label and the end
    EXPECT_EQ(got[0x135], 4);
    EXPECT_EQ(memcmp(got + 0x136, "LAN0", 4), 0);
}

TEST_F(NetBios, WrittenRecordReadsBack) {
    ASSERT_EQ(Call(0x50, 4, 1, 512), 0);
    uint8_t rec[512];
    Record(rec);
    Put32(rec + 0x0E, 172, 16, 0, 9);
    PcMemWrite(PcSegOff(seg, 0x100), rec, 512);
    ASSERT_EQ(Call(0x50, 5, 1, 512), 0);
    // Clears the buffer so that the comparison can't pass on the bytes just written. With no
    // Rebind key the wait is 0 ms, and the next read gives the true major version at once.
    PcMemWrite(PcSegOff(seg, 0x100), std::string(512, '\0').data(), 512);
    ASSERT_EQ(Call(0x50, 4, 1, 512), 0);
    uint8_t back[512];
    Record(back);
    EXPECT_EQ(memcmp(back, rec, 512), 0);
}

// While the driver rebinds after a write, reads give the record with major
// version 0: for Rebind milliseconds of PC time, or for good.
TEST_F(NetBios, RebindAfterAWrite) {
    delete pc;
    Boot(
        "[drivers]\nLoad=DARAR.URI\n[netbios]\nAdapters=REMOTE, SLOW\n"
        "[netbios.REMOTE]\nRebind=2000\n[netbios.SLOW]\nRebind=never\n");
    for (uint8_t lana : {0, 1}) {
        ASSERT_EQ(Call(0x50, 4, lana, 512), 0);
        uint8_t rec[512];
        Record(rec);
        ASSERT_EQ(rec[2], 2);  // whole before any write
        // The buffer still holds the record from the read above, so this writes it back unchanged
        // and starts the rebind time.
        ASSERT_EQ(Call(0x50, 5, lana, 512), 0);
        // The steps add up to 0, 1000, 1990, 2010 and 102010 ms after the write, which puts the
        // third and fourth reads on either side of REMOTE's 2000 ms.
        const uint32_t steps[] = {0, 1000, 990, 20, 100000};
        const uint8_t major[2][5] = {{0, 0, 0, 2, 2}, {0, 0, 0, 0, 0}};
        for (int i = 0; i < 5; ++i) {
            PcTestAdvanceClock(steps[i]);
            ASSERT_EQ(Call(0x50, 4, lana, 512), 0);
            uint8_t back[512];
            Record(back);
            EXPECT_EQ(back[2], major[lana][i]) << (int)lana << " step " << i;
            // The zero is put only into the caller's copy; with the major version restored, the
            // rest must match the stored record.
            back[2] = rec[2];
            EXPECT_EQ(memcmp(back, rec, 512), 0);  // the rest as written
        }
    }
}

// The handler checks the command and sub-function first, then the LANA, then the length, so each
// call here has just one thing wrong with it.
TEST_F(NetBios, Failures) {
    EXPECT_EQ(Call(0x50, 4, 2, 512), 0x23);  // no third adapter
    EXPECT_EQ(Call(0x50, 4, 9, 512), 0x23);
    EXPECT_EQ(Call(0x50, 7, 1, 512), 0x03);  // unknown sub-function
    EXPECT_EQ(Call(0x33, 4, 1, 512), 0x03);
    EXPECT_EQ(Call(0x50, 4, 1, 513), 0x01);
    EXPECT_EQ(Call(0x50, 4, 1, 0), 0x01);
}

// Naming adapters in the profile is not enough without the driver loaded. AX must keep its value,
// and byte 5, 'T' in a real record, must stay zero.
TEST_F(NetBios, AbsentWithoutTheTcpipDriver) {
    delete pc;
    Boot("[netbios]\nAdapters=REMOTE\n");
    PcMemWrite(PcSegOff(seg, 0x100), std::string(512, '\0').data(), 512);
    PcRegs r{};
    r.ax = 0x100;
    r.es = seg;
    PcInt86Real(0x5C, &r);
    EXPECT_EQ(r.ax, 0x100);  // an unused vector
    uint8_t got[512];
    Record(got);
    EXPECT_EQ(got[5], 0);
}

TEST_F(NetBios, ABlockNotWhollyInRamIsRefused) {
    // In the ROM area; the last one runs past the end of the first megabyte.
    const struct {
        uint16_t es, bx;
    } kCases[] = {{0xF000, 0x0000}, {0xF000, 0xFFF0}, {0x9000, 0xFFF0}};
    // F000:FFF0 is linear FFFF0h, so its 64 bytes end at 1002Fh past the first megabyte's start of
    // F0000h; 9000:FFF0 starts at 9FFF0h, below A0000h, and ends at A002Fh. The code is read from
    // AL alone, since a refused block is not written.
    for (const auto& c : kCases) {
        PcRegs r{};
        r.ax = 0x100;
        r.es = c.es;
        r.bx = c.bx;
        PcInt86Real(0x5C, &r);
        EXPECT_EQ(r.al, 0x01) << std::hex << c.es << ":" << c.bx;
    }
}

// ---- the input-assist device ----

struct InputAssist : Machine {
    void SetUp() override { Boot("[drivers]\nLoad=$ZEKOXMS.SYS\n"); }
    // Opens the device as the switches do: handle, or -error.
    int Open() {
        // The name goes in EDX as a flat pointer, not as a segment and offset. On carry AX holds
        // the DOS error, so error 2 comes back as -2.
        PcRegs r{};
        r.ax = 0x3D02;
        r.edx = (uint32_t)(uintptr_t) "$ZEKOXMS";
        PcInt86(0x21, &r);
        return (r.eflags & PC_FLAG_CF) ? -(int)r.ax : r.ax;
    }
    // Function 4402h reads from the device's control channel; success gives the number of bytes
    // read, 4 for one far pointer.
    int IoctlRead(int h, uint32_t* out) {
        PcRegs r{};
        r.ax = 0x4402;
        r.bx = (uint16_t)h;
        r.cx = 4;
        r.edx = (uint32_t)(uintptr_t)out;
        PcInt86(0x21, &r);
        return (r.eflags & PC_FLAG_CF) ? -(int)r.ax : r.ax;
    }
    void Close(int h) {
        PcRegs r{};
        r.ah = 0x3E;
        r.bx = (uint16_t)h;
        PcInt86(0x21, &r);
    }
    static uint32_t Lin(uint32_t far) { return PcSegOff((uint16_t)(far >> 16), (uint16_t)far); }
    // Calls a procedure with one far pointer on the stack.
    uint16_t Proc(uint32_t proc, uint16_t arg_off) {
        // The segment is pushed before the offset, so the pointer lies in memory offset first. The
        // two pushes take SP from 800h to 7FCh, and the procedure must take those four bytes off
        // again.
        PcRegs r{};
        r.ss = seg;
        r.sp = 0x800;
        PcPush16(&r, seg);
        PcPush16(&r, arg_off);
        PcFarCallReal((uint16_t)(proc >> 16), (uint16_t)proc, &r);
        EXPECT_EQ(r.sp, 0x800);  // the procedure removed its argument
        return r.ax;
    }
};

TEST_F(InputAssist, PointerChainAndFunctions) {
    const int h = Open();
    ASSERT_GT(h, 0);
    uint32_t entry = 0;
    ASSERT_EQ(IoctlRead(h, &entry), 4);
    Close(h);
    // The device hands out only the first pointer. The procedure at entry+4 stores the interface's
    // address in the slot, the interface holds the table's address at 18h, and the table holds the
    // three procedures.
    const uint32_t get_interface = PcPeek32(Lin(entry) + 4);
    EXPECT_EQ(Proc(get_interface, 0x100), 0);  // the slot at seg:100h
    const uint32_t iface = PcPeek32(PcSegOff(seg, 0x100));
    const uint32_t table = PcPeek32(Lin(iface) + 0x18);
    const uint32_t status = PcPeek32(Lin(table) + 0x0A);
    const uint32_t inactive = PcPeek32(Lin(table) + 0x0E);
    const uint32_t active = PcPeek32(Lin(table) + 0x12);
    // Status block at 200h, its result word at 220h.
    const uint32_t sb = PcSegOff(seg, 0x200);
    PcPoke16(sb, 10);
    PcPoke16(sb + 2, 0x23);
    PcPoke32(sb + 4, (uint32_t)seg << 16 | 0x220);
    PcPoke16(sb + 8, 2);
    // Starts as FFFFh so that the 0 expected below must have been stored by the call.
    PcPoke16(PcSegOff(seg, 0x220), 0xFFFF);
    EXPECT_EQ(Proc(status, 0x200), 0);
    EXPECT_EQ(PcPeek16(PcSegOff(seg, 0x220)), 0);
    // Switch block at 300h: NLS byte at 320h, flags at 322h.
    const uint32_t wb = PcSegOff(seg, 0x300);
    // The first word equals the length of the block laid out here, 12 bytes; the NLS byte and the
    // flags are passed by far pointer.
    PcPoke16(wb, 12);
    PcPoke16(wb + 2, 0);
    PcPoke32(wb + 4, (uint32_t)seg << 16 | 0x320);
    PcPoke32(wb + 8, (uint32_t)seg << 16 | 0x322);
    PcPoke8(PcSegOff(seg, 0x320), 0x1A);
    PcPoke16(PcSegOff(seg, 0x322), 0x0007);
    EXPECT_EQ(Proc(active, 0x300), 0);
    EXPECT_EQ(NetDrv()->oxms.active, 1);
    EXPECT_EQ(NetDrv()->oxms.nls, 0x1A);
    EXPECT_EQ(NetDrv()->oxms.info, 0x0007);
    EXPECT_EQ(Proc(status, 0x200), 0);
    EXPECT_EQ(PcPeek16(PcSegOff(seg, 0x220)), 1);
    PcPoke8(PcSegOff(seg, 0x320), 0);
    PcPoke16(PcSegOff(seg, 0x322), 0);
    EXPECT_EQ(Proc(inactive, 0x300), 0);
    EXPECT_EQ(NetDrv()->oxms.active, 0);
    // A block of the wrong shape is refused.
    PcPoke16(wb, 10);
    EXPECT_EQ(Proc(active, 0x300), 1);
    EXPECT_EQ(NetDrv()->oxms.active, 0);
}

// The same name is tried first with nothing there and then as an ordinary file, which opens but
// fails the control read with DOS error 1.
TEST_F(InputAssist, APlainFileOfThatNameIsNotTheDevice) {
    delete pc;
    Boot("");
    EXPECT_EQ(Open(), -2);  // file not found
    FILE* f = fopen((std::string(PcTestDrivePath(2)) + "/$ZEKOXMS").c_str(), "wb");
    ASSERT_TRUE(f);
    fputs("not a driver", f);
    fclose(f);
    const int h = Open();
    ASSERT_GT(h, 0);
    uint32_t entry = 0;
    EXPECT_EQ(IoctlRead(h, &entry), -1);  // a file has no control channel
    Close(h);
}

}  // namespace
