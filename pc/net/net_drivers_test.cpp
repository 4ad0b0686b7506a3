// The stand-in driver table, far entries of drivers and far calls with their
// arguments on the stack.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "crt_local.h"
#include "net_local.h"
#include "pc/pctest.h"
#include "pc/pctest_regs.h"

namespace {

struct Drivers : ::testing::Test {
    PcTestMachine pc;
    void SetUp() override { ASSERT_TRUE(pc.ok); }
};

uint16_t DosAllocParas(uint16_t paras) {
    PcRegs r = PcTestRegs(0x4800);
    r.ebx = paras;
    PcInt86(0x21, &r);
    return (r.eflags & PC_FLAG_CF) ? 0 : r.ax;
}

// The multiplex installation check of the link driver, as a program makes it.
bool LinkAnswers() {
    for (int ah = 0xC0; ah <= 0xFF; ++ah) {
        PcRegs r = PcTestRegs((uint32_t)ah << 8);
        PcInt86Real(0x2F, &r);
        if (r.al == 0xFF) return true;
    }
    return false;
}

TEST_F(Drivers, TableLoadsKnownNamesOnceAndIgnoresOthers) {
    EXPECT_FALSE(NetDriverLoaded(PC_DRV_LINK));
    EXPECT_FALSE(LinkAnswers());
    EXPECT_EQ(PcDeviceLoad("C:\\NIMBRO\\NTSDOS\\BIN\\ZODAVA.EXE", ""), 1);
    EXPECT_TRUE(NetDriverLoaded(PC_DRV_LINK));
    EXPECT_TRUE(LinkAnswers());
    EXPECT_EQ(PcDeviceLoad("zodava.exe", ""), 1);  // a second line: still the one driver
    EXPECT_EQ(PcDeviceLoad("C:\\DOS\\EMM386.EXE", "NOEMS"), 0);
    EXPECT_EQ(PcDeviceLoad("ZODAVA.SYS", ""), 0);
    EXPECT_FALSE(NetDriverLoaded(PC_DRV_TCPIP));
}

TEST_F(Drivers, ConfigSysSaysWhichLinesDidNothing) {
    const std::string c = PcTestDrivePath(2);
    FILE* f = fopen((c + "/CONFIG.SYS").c_str(), "w");
    fputs(
        "DEVICE=C:\\NTSDOS\\BIN\\PROTMAN.DOS /I:C:\\NTSDOS\nDEVICE=C:\\DRV\\NOSUCH.SYS /X\n"
        "DEVICEHIGH=/L:1 C:\\NTSDOS\\BIN\\DARAR.URI\n",
        f);
    fclose(f);
    testing::internal::CaptureStderr();
    PcShellBoot(nullptr);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("NOSUCH.SYS"), std::string::npos) << err;
    EXPECT_EQ(err.find("PROTMAN"), std::string::npos) << err;
    EXPECT_TRUE(NetDriverLoaded(PC_DRV_PROTMAN));
    EXPECT_TRUE(NetDriverLoaded(PC_DRV_TCPIP));
}

// A program killed while it holds the drivers' lock (inside a port access,
// say) does not leave every other program waiting for ever.
TEST_F(Drivers, LockHeldByADeadProgramIsTakenOver) {
    for (int round = 0; round < 3; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            NetLock();
            _exit(0);  // dies holding it
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        NetLock();  // would wait for ever on a lock that does not survive its holder
        NetUnlock();
    }
}

TEST_F(Drivers, AProcessThatAttachesRegistersTheLoadedDrivers) {
    ASSERT_EQ(PcDeviceLoad("ZODAVA.EXE", ""), 1);
    ASSERT_EQ(PcDeviceLoad("DARAR.URI", ""), 1);
    // What a program process starts with: no registrations of its own,
    // then the attach of the device parts.
    PcCoreResetLocal();
    PcBiosRegister();
    EXPECT_FALSE(LinkAnswers());
    PcDosInit(0);
    PcDevInit(0);
    EXPECT_TRUE(LinkAnswers());
    EXPECT_TRUE(PcServiceOf(0x5C) != nullptr);
    EXPECT_TRUE(NetDriverLoaded(PC_DRV_LINK));  // state was not reset
}

// ---- far entries ----

int32_t g_entry_pid;
void Entry7(PcRegs* r) {
    g_entry_pid = getpid();
    PcPoke32(0x600, (uint32_t)getpid());
    r->bx = (uint16_t)(r->ax + 1);
}

TEST_F(Drivers, FarEntryRunsInTheCallingProcess) {
    const uint32_t far = PcRegisterFarEntry(7, Entry7);
    ASSERT_NE(far, 0u);
    EXPECT_EQ(PcRegisterFarEntry(PC_FAR_ENTRY_MAX, Entry7), 0u);
    EXPECT_EQ(PcPeek8(PcSegOff((uint16_t)(far >> 16), (uint16_t)far)), 0xCB);  // RETF
    PcRegs r = PcTestRegs(41);
    PcFarCallReal((uint16_t)(far >> 16), (uint16_t)far, &r);
    EXPECT_EQ(r.bx, 42);
    EXPECT_EQ(g_entry_pid, getpid());
    // Through the DPMI host's real-mode far call.
    PcRmcs c{};
    c.eax = 9;
    c.cs = (uint16_t)(far >> 16);
    c.ip = (uint16_t)far;
    r = PcTestRegs(0x0301);
    r.edi = (uint32_t)(uintptr_t)&c;
    PcInt86(0x31, &r);
    EXPECT_FALSE(r.eflags & PC_FLAG_CF);
    EXPECT_EQ(c.ebx & 0xFFFF, 10u);
    // From another program: served there, not posted back to this one.
    struct Arg {
        uint32_t far;
    } a{far};
    auto child = [](void* p) -> int {
        const uint32_t f = ((Arg*)p)->far;
        PcRegs rr{};
        rr.eax = 1;
        PcFarCallReal((uint16_t)(f >> 16), (uint16_t)f, &rr);
        return rr.bx == 2 && PcPeek32(0x600) == (uint32_t)getpid() ? 0 : 1;
    };
    EXPECT_EQ(PcProcForkProgram(child, &a), 0);
    EXPECT_NE(PcPeek32(0x600), (uint32_t)getpid());
}

// ---- far calls with their arguments on the stack ----

// A procedure of the Pascal kind: one far pointer argument, removed by the
// callee; it adds the word the pointer points at to the word argument below.
void AddThroughPointer(PcRegs* r) {
    const uint32_t p = PcStackArgFar(r, 0);
    const uint16_t w = PcStackArg16(r, 2);
    r->ax = (uint16_t)(PcPeek16(p) + w);
    PcFarReturn(r, 6);
}
// One that leaves its arguments to the caller (a plain RETF).
void LeavesArguments(PcRegs* r) { r->ax = PcStackArg16(r, 0); }

TEST_F(Drivers, StackArgumentsAreFoundAboveTheReturnAddressAndPoppedByTheCallee) {
    const uint16_t seg = DosAllocParas(64);
    ASSERT_NE(seg, 0);
    PcPoke16(PcSegOff(seg, 0x10), 1000);
    const uint32_t add = PcRegisterFarEntry(8, AddThroughPointer);
    const uint32_t leave = PcRegisterFarEntry(9, LeavesArguments);
    PcRegs r{};
    r.ss = seg;
    r.sp = 0x400;
    PcPush16(&r, 234);   // word argument
    PcPush16(&r, seg);   // far pointer: segment first
    PcPush16(&r, 0x10);  // then offset
    EXPECT_EQ(r.sp, 0x400 - 6);
    PcFarCallReal((uint16_t)(add >> 16), (uint16_t)add, &r);
    EXPECT_EQ(r.ax, 1234);
    EXPECT_EQ(r.sp, 0x400);  // arguments and return address gone
    // The return address sits below the arguments, as CALL FAR leaves it.
    EXPECT_EQ(PcPeek16(PcSegOff(seg, 0x400 - 10)), 0);
    EXPECT_EQ(PcPeek16(PcSegOff(seg, 0x400 - 8)), PC_ROM_SEG);

    PcPush16(&r, 77);
    PcFarCallReal((uint16_t)(leave >> 16), (uint16_t)leave, &r);
    EXPECT_EQ(r.ax, 77);
    EXPECT_EQ(r.sp, 0x400 - 2);  // the caller removes its own argument
}

struct TrapArgs {
    uint16_t seg;
};
void ParentPopsTrap(PcRegs* r, void*) {
    r->ax = (uint16_t)(PcStackArg16(r, 0) * 2);
    PcFarReturn(r, 2);
}

TEST_F(Drivers, StackTravelsWithACallToAnotherProgramsTrap) {
    const uint16_t seg = DosAllocParas(64);
    ASSERT_NE(seg, 0);
    ASSERT_TRUE(PcSetTrap(PcSegOff(seg, 0), ParentPopsTrap, nullptr));
    TrapArgs a{seg};
    auto child = [](void* p) -> int {
        const uint16_t s = ((TrapArgs*)p)->seg;
        PcRegs r{};
        r.ss = s;
        r.sp = 0x300;
        PcPush16(&r, 21);
        PcFarCallReal(s, 0, &r);
        return r.ax == 42 && r.sp == 0x300 ? 0 : 1;
    };
    EXPECT_EQ(PcProcForkProgram(child, &a), 0);
    PcClearTrap(PcSegOff(seg, 0));
}

}  // namespace
