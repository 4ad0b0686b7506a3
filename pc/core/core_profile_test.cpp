// The machine the PC's profile makes: a VGA without VESA, no mouse driver,
// the boot drive, a drive's free space, a network drive.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "internal.h"
#include "machine.h"
#include "pc/dosrt.h"
#include "pc/pctest.h"

namespace {

// A scratch directory with the profile and two drive directories, A and D.
struct Scratch {
    std::string dir;
    Scratch() {
        char t[] = "/tmp/pcprofXXXXXX";
        dir = mkdtemp(t) ? t : "";
        (void)system(("mkdir -p '" + dir + "/A' '" + dir + "/D'").c_str());
    }
    ~Scratch() { (void)system(("rm -rf '" + dir + "'").c_str()); }
    std::string Profile(const std::string& text) {
        const std::string p = dir + "/pc.ini";
        std::ofstream(p) << text;
        return p;
    }
};

// Registers other than EAX and EBX go in as zero, so the flags start clear too; the set as the
// interrupt left it is returned by value.
PcRegs Call(int intno, uint32_t eax, uint32_t ebx = 0) {
    PcRegs r{};
    r.eax = eax;
    r.ebx = ebx;
    PcInt86(intno, &r);
    return r;
}

// The order of the members matters: s must exist before prof, whose initialiser writes the file
// through it. cfg.profile points into prof's own characters, so the pointer has to be taken again
// whenever prof is assigned.
struct Machine {
    Scratch s;
    std::string prof;
    PcTestConfig cfg{};
    explicit Machine(const std::string& text) : prof(s.Profile(text)) {
        cfg.profile = prof.c_str();
    }
};

TEST(ProfileMachine, VgaWithoutVesa) {
    struct {
        const char* profile;
        // AX after function 4F00h: 004Fh is the VESA answer for success, while 4F00h is the
        // request's own value, left unchanged because nothing answered.
        uint16_t ax;
    } cases[] = {{"", 0x004F}, {"[Display]\nVESA=no\n", 0x4F00}, {"[display]\nvesa=yes\n", 0x004F}};
    for (auto& k : cases) {
        Machine m(k.profile);
        // Declared after m and so destroyed before it: the scratch directory outlives the machine
        // that uses it.
        PcTestMachine pc(&m.cfg);
        ASSERT_TRUE(pc.ok);
        uint8_t info[512] = {};
        PcRegs r{};
        r.eax = 0x4F00;
        r.edi = (uint32_t)(uintptr_t)info;
        PcInt86(0x10, &r);
        EXPECT_EQ(r.ax, k.ax) << k.profile;
        r = PcRegs{};
        r.eax = 0x4F02;
        r.ebx = 0x101;
        PcInt86(0x10, &r);
        EXPECT_EQ(r.ax, k.ax == 0x004F ? 0x004F : 0x4F02) << "no VESA mode without VESA";
    }
}

TEST(ProfileMachine, NoMouseDriver) {
    struct {
        const char* profile;
        uint16_t ax;
    } cases[] = {{"", 0xFFFF}, {"[Mouse]\nPresent=no\n", 0x0000}};
    for (auto& k : cases) {
        Machine m(k.profile);
        PcTestMachine pc(&m.cfg);
        ASSERT_TRUE(pc.ok);
        // Function 0 answers FFFFh in AX when a driver is there. Without one the zero passed in
        // simply comes back.
        EXPECT_EQ(Call(0x33, 0).ax, k.ax) << k.profile;
    }
}

TEST(ProfileMachine, BootDrive) {
    Machine m("[dos]\nBootDrive=A\n");
    std::ofstream(m.s.dir + "/A/CONFIG.SYS") << "SET FROM=A\r\n";
    std::ofstream(m.s.dir + "/A/AUTOEXEC.BAT") << "@SET AUTO=A\r\n";
    const std::string a = m.s.dir + "/A";
    m.cfg.drives[0] = a.c_str();
    {
        PcTestMachine pc(&m.cfg);
        ASSERT_TRUE(pc.ok);
        // Function 3305h counts drives from 1 (A is 1), function 19h on the next line from 0 (A is
        // 0).
        EXPECT_EQ(Call(0x21, 0x3305).dl, 1);
        EXPECT_EQ(Call(0x21, 0x1900).al, 0);
        EXPECT_STREQ(dos_getenv("COMSPEC"), "A:\\COMMAND.COM");
        PcShellBoot(nullptr);
        EXPECT_STREQ(dos_getenv("FROM"), "A");
        EXPECT_STREQ(dos_getenv("AUTO"), "A");
    }
    // A drive that is not there: DOS starts from C as before.
    m.prof = m.s.Profile("[dos]\nBootDrive=Q\n");
    // Profile() wrote the same pc.ini again, but the assignment may have moved prof's characters,
    // so the old pointer can't be kept.
    m.cfg.profile = m.prof.c_str();
    PcTestMachine pc(&m.cfg);
    ASSERT_TRUE(pc.ok);
    EXPECT_EQ(Call(0x21, 0x3305).dl, 3);
}

TEST(ProfileMachine, FreeSpaceOfADrive) {
    struct {
        const char* profile;
        // Free space is counted in whole clusters, so the answer may fall short by up to 32 KB:
        // for 1000 KB anything from 991232 to 1024000 bytes passes.
        uint64_t lo, hi;  // free bytes reported
    } cases[] = {
        {"[drives]\nC.FreeKB=0\n", 0, 0},
        {"[drives]\nc.freekb=1000\n", 1000 * 1024 - 32768, 1000 * 1024},
        {"[drives]\nC.FreeKB=2000000\n", 2000000ull * 1024 - 32768, 2000000ull * 1024},
    };
    for (auto& k : cases) {
        Machine m(k.profile);
        PcTestMachine pc(&m.cfg);
        ASSERT_TRUE(pc.ok);
        PcRegs r{};
        r.eax = 0x3600;
        r.edx = 3;
        PcInt86(0x21, &r);
        // AX is sectors per cluster, CX bytes per sector, BX free clusters and DX all clusters.
        // The cast keeps the product in 64 bits.
        const uint64_t cluster = (uint64_t)r.ax * r.cx, free = cluster * r.bx;
        EXPECT_GE(free, k.lo) << k.profile;
        EXPECT_LE(free, k.hi) << k.profile;
        EXPECT_GE(r.dx, r.bx) << "no more free than there is";
    }
}

TEST(ProfileMachine, NetworkDrive) {
    Machine m("[drives]\nD.Remote=yes\n");
    const std::string d = m.s.dir + "/D";
    m.cfg.drives[3] = d.c_str();
    PcTestMachine pc(&m.cfg);
    ASSERT_TRUE(pc.ok);
    PcRegs r = Call(0x21, 0x4409, 4);
    EXPECT_FALSE(r.eflags & PC_FLAG_CF);
    // Bit 12 of DX marks a remote drive. BL counts from 1, so 4 is D, set above as drives[3]; C,
    // asked next, has no Remote key and must stay local.
    EXPECT_EQ(r.dx & 0x1000, 0x1000);
    r = Call(0x21, 0x4409, 3);
    EXPECT_EQ(r.dx & 0x1000, 0);
    // The removable-media query is not for remote drives.
    r = Call(0x21, 0x4408, 4);
    EXPECT_TRUE(r.eflags & PC_FLAG_CF);
}

}  // namespace
