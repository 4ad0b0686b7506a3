// Programs as processes: PSP and environment, exit codes, calls between
// programs (a child calling its parent's trap, a resident serving later
// programs, callbacks in both directions), and what is left of a program
// that has ended. Child programs are forked from the test process and
// attached to its machine as exec attaches them.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "machine.h"
#include "pc/pctest.h"
#include "pc/pctest_regs.h"

namespace {

bool Dos(PcRegs& r) {
    r.eflags &= ~PC_FLAG_CF;
    PcInt86(0x21, &r);
    return !(r.eflags & PC_FLAG_CF);
}

uint16_t Alloc(uint16_t paras) {
    PcRegs r = PcTestRegs(0x4800);
    r.ebx = paras;
    return Dos(r) ? r.ax : 0;
}

void Hook(uint8_t n, uint16_t seg, uint16_t off) {
    PcRegs r = PcTestRegs(0x2500u | n);
    r.ds = seg;
    r.edx = off;
    PcInt86Real(0x21, &r);
}

struct Proc : ::testing::Test {
    PcTestMachine pc;
    void SetUp() override { ASSERT_TRUE(pc.ok); }
};

// ---- a child calls its parent's hooked vector and shares its buffer ----
struct Shared {
    uint16_t seg;
    int calls;
    int iflag;
};
Shared g_shared;

void ParentTrap(PcRegs* r, void* ctx) {
    Shared* s = (Shared*)ctx;
    s->calls++;
    s->iflag = PcInterruptsEnabled();
    PcMemWrite(PcSegOff(s->seg, 16), "from parent", 12);
    r->bx = (uint16_t)(r->ax * 2);
}

int ChildUsesParentVector(void*) {
    PcRegs r = PcTestRegs(0x3562);
    PcInt86(0x21, &r);
    char sig[5] = {};
    PcMemRead(PcSegOff(r.es, r.bx) + 2, sig, 4);
    if (strcmp(sig, "NPCS") != 0) return 1;
    r = PcTestRegs(21);
    PcInt86Real(0x62, &r);
    if (r.bx != 42) return 2;
    char buf[12];
    PcMemRead(PcSegOff(g_shared.seg, 16), buf, 12);
    if (memcmp(buf, "from parent", 12) != 0) return 3;
    PcMemWrite(PcSegOff(g_shared.seg, 32), "from child", 11);
    return 0;
}

TEST_F(Proc, ChildCallsParentTrapAndSharesConventionalMemory) {
    const uint16_t seg = Alloc(4);
    ASSERT_NE(seg, 0);
    PcMemWrite(PcSegOff(seg, 0), "\xEB\x04NPCS", 6);
    g_shared = Shared{seg, 0, -1};
    ASSERT_TRUE(PcSetTrap(PcSegOff(seg, 0), ParentTrap, &g_shared));
    Hook(0x62, seg, 0);
    EXPECT_EQ(PcProcForkProgram(ChildUsesParentVector, nullptr), 0);
    EXPECT_EQ(g_shared.calls, 1);
    EXPECT_EQ(g_shared.iflag, 0);
    char buf[11];
    PcMemRead(PcSegOff(seg, 32), buf, 11);
    EXPECT_STREQ(buf, "from child");
}

// ---- PSP, environment, exit code, memory given back ----
int ChildChecksPsp(void* arg) {
    const uint16_t parent = *(uint16_t*)arg;
    PcRegs r = PcTestRegs(0x6200);
    PcInt86(0x21, &r);
    const uint16_t psp = r.bx;
    if (psp == parent || !psp) return 1;
    const uint32_t b = (uint32_t)psp * 16;
    if (PcPeek8(b) != 0xCD || PcPeek8(b + 1) != 0x20) return 2;
    if (PcPeek16(b + 0x16) != parent) return 3;
    if (PcPeek8(b + 0x80) != 0 || PcPeek8(b + 0x81) != '\r') return 4;
    const uint32_t env = (uint32_t)PcPeek16(b + 0x2C) * 16;
    char e[64];
    PcMemRead(env, e, sizeof e);
    static const char kWant[] = "A=1\0BB=22\0\0\x01\0C:\\FORKED.EXE";
    if (memcmp(e, kWant, sizeof kWant) != 0) return 5;
    // The memory control block of the PSP belongs to the program itself.
    if (PcPeek16(b - 16 + 1) != psp) return 6;
    // Memory a program leaves allocated is given back when it ends.
    if (!Alloc(0x100)) return 7;
    return 0x2A;
}

TEST(ProcMachine, ChildGetsItsPspEnvironmentAndExitCode) {
    PcTestConfig cfg{};
    cfg.environment = "A=1\0BB=22\0";
    PcTestMachine pc(&cfg);
    ASSERT_TRUE(pc.ok);
    uint16_t parent = PcCurrentPsp();
    PcRegs r = PcTestRegs(0x48FF);
    r.ebx = 0xFFFF;
    Dos(r);
    const uint16_t largest = r.bx;
    EXPECT_EQ(PcProcForkProgram(ChildChecksPsp, &parent), 0x2A);
    EXPECT_EQ(PcCurrentPsp(), parent);
    r = PcTestRegs(0x4800);
    r.ebx = 0xFFFF;
    Dos(r);
    EXPECT_EQ(r.bx, largest);
}

int ChildExits7(void*) { return 7; }

TEST_F(Proc, ReturnCodeIsReadOnceThroughFunction4Dh) {
    // The runtime's spawn reads it through 4Dh; PcProcForkProgram does too,
    // so the code is gone after it.
    EXPECT_EQ(PcProcForkProgram(ChildExits7, nullptr), 7);
    PcRegs r = PcTestRegs(0x4D00);
    ASSERT_TRUE(Dos(r));
    EXPECT_EQ(r.ax, 0);
}

// ---- a resident serves later programs, callbacks across programs ----
struct ResidentArgs {
    uint16_t seg;
};

void ResidentTrap(PcRegs* r, void*) {
    if (r->ah == 1) {
        // Calls back into whoever hooked int 65h (the test process).
        PcRegs q = PcTestRegs(r->al);
        PcInt86Real(0x65, &q);
        r->bx = (uint16_t)(q.bx + 1);
    } else {
        r->bx = 0x7E57;
    }
    r->ecx = (uint32_t)getpid();
}

int ChildGoesResident(void* arg) {
    ResidentArgs* a = (ResidentArgs*)arg;
    if (!PcSetTrap(PcSegOff(a->seg, 0), ResidentTrap, nullptr)) return 1;
    Hook(0x64, a->seg, 0);
    PcRegs r = PcTestRegs(0x3109);
    r.edx = 0x10;
    PcInt86(0x21, &r);
    return 2;  // never reached
}

void CallbackTrap(PcRegs* r, void*) { r->bx = (uint16_t)(r->ax * 10); }

int ChildCallsResident(void*) {
    PcRegs r = PcTestRegs(0);
    PcInt86Real(0x64, &r);
    return r.bx == 0x7E57 ? 0 : 1;
}

TEST_F(Proc, ResidentServesLaterProgramsAndCallsBack) {
    ResidentArgs a{Alloc(2)};
    ASSERT_NE(a.seg, 0);
    EXPECT_EQ(PcProcForkProgram(ChildGoesResident, &a), 0x0309);
    PcRegs r = PcTestRegs(0);
    PcInt86Real(0x64, &r);
    EXPECT_EQ(r.bx, 0x7E57);
    const pid_t resident = (pid_t)r.ecx;
    EXPECT_NE(resident, getpid());
    EXPECT_EQ(PcTrapOwner(PcSegOff(a.seg, 0)), resident);
    // A later program reaches it too.
    EXPECT_EQ(PcProcForkProgram(ChildCallsResident, nullptr), 0);
    // The resident calls back into this process while this one waits for it.
    const uint16_t cb = Alloc(1);
    ASSERT_TRUE(PcSetTrap(PcSegOff(cb, 0), CallbackTrap, nullptr));
    Hook(0x65, cb, 0);
    r = PcTestRegs(0x0104);
    PcInt86Real(0x64, &r);
    EXPECT_EQ(r.bx, 41);
    // Power-off ends the resident.
    PcTestShutdown();
    EXPECT_NE(kill(resident, 0), 0);
}

TEST_F(Proc, CallToAnEndedResidentFailsAsAnUnusedVector) {
    ResidentArgs a{Alloc(2)};
    ASSERT_EQ(PcProcForkProgram(ChildGoesResident, &a), 0x0309);
    PcRegs r = PcTestRegs(0);
    PcInt86Real(0x64, &r);
    const pid_t resident = (pid_t)r.ecx;
    ASSERT_EQ(r.bx, 0x7E57);
    kill(resident, SIGKILL);
    r = PcTestRegs(0x0200);
    r.ebx = 0x1111;
    r.ecx = 0x2222;
    r.eflags = PC_FLAG_CF;
    PcInt86Real(0x64, &r);
    EXPECT_EQ(r.bx, 0x1111);
    EXPECT_EQ(r.cx, 0x2222);
    EXPECT_TRUE(r.eflags & PC_FLAG_CF);
}

int ChildHooksAndEnds(void* arg) {
    ResidentArgs* a = (ResidentArgs*)arg;
    PcSetTrap(PcSegOff(a->seg, 0), ResidentTrap, nullptr);
    Hook(0x64, a->seg, 0);
    return 0;
}

int ChildHooksAndCrashes(void* arg) {
    ChildHooksAndEnds(arg);
    signal(SIGABRT, SIG_DFL);
    abort();
}

// Ends through the host, never telling DOS: the code it gives is not one.
int ChildHooksAndExitsThroughTheHost(void* arg) {
    ChildHooksAndEnds(arg);
    _exit(7);
}

TEST_F(Proc, TrapsOfAnEndedProgramAreGone) {
    ResidentArgs a{Alloc(2)};
    for (auto body : {ChildHooksAndEnds, ChildHooksAndCrashes, ChildHooksAndExitsThroughTheHost}) {
        const int rc = PcProcForkProgram(body, &a);
        EXPECT_EQ(rc, body == ChildHooksAndEnds ? 0 : 0xFF);
        EXPECT_EQ(PcTrapOwner(PcSegOff(a.seg, 0)), 0);
        PcRegs r = PcTestRegs(0);
        r.ebx = 0x1111;
        PcInt86Real(0x64, &r);
        EXPECT_EQ(r.bx, 0x1111);
    }
}

// ---- protected-mode handlers of another process, the wait hook ----
int g_handler_calls;
pid_t g_handler_pid;
void PmHandler(PcRegs* r) {
    ++g_handler_calls;
    g_handler_pid = getpid();
    r->ax = (uint16_t)(r->ax + 1);
}

int ChildCallsParentHandler(void* arg) {
    const pid_t parent = *(pid_t*)arg;
    PcRegs r = PcTestRegs(99);
    if (!PcCallHandlerIn(parent, PmHandler, &r)) return 1;
    if (r.ax != 100) return 2;
    // A process that does not exist: nothing runs.
    r = PcTestRegs(5);
    if (PcCallHandlerIn(0x7FFFFFF0, PmHandler, &r) || r.ax != 5) return 3;
    return 0;
}

int g_hook_runs;
void WaitHook() { ++g_hook_runs; }

int ChildSleeps(void*) {
    struct timespec ts = {0, 60 * 1000000};
    nanosleep(&ts, nullptr);
    return 0;
}

TEST_F(Proc, HandlersRunInTheirOwnProcessAndTheWaitHookRunsWhileWaiting) {
    pid_t me = getpid();
    g_handler_calls = 0;
    EXPECT_EQ(PcProcForkProgram(ChildCallsParentHandler, &me), 0);
    EXPECT_EQ(g_handler_calls, 1);
    EXPECT_EQ(g_handler_pid, me);
    g_hook_runs = 0;
    PcSetWaitHook(WaitHook);
    EXPECT_EQ(PcProcForkProgram(ChildSleeps, nullptr), 0);
    PcSetWaitHook(nullptr);
    EXPECT_GT(g_hook_runs, 2);
}

// ---- exec of program files ----
struct Exec : Proc {
    std::string c = PcTestDrivePath(2) ? PcTestDrivePath(2) : "";
    void Put(const std::string& name, const std::string& data) {
        std::ofstream(c + "/" + name, std::ios::binary) << data;
    }
    // Answers the DOS error, or 0.
    uint16_t Run(const char* name) {
        const uint16_t seg = Alloc(8);
        PcMemWrite(PcSegOff(seg, 0), name, strlen(name) + 1);
        // Parameter block at 20h: environment 0 (the parent's), tail at 40h.
        uint8_t pb[14] = {};
        pb[2] = 0x40;
        pb[4] = (uint8_t)seg;
        pb[5] = (uint8_t)(seg >> 8);
        PcMemWrite(PcSegOff(seg, 0x20), pb, sizeof pb);
        PcMemWrite(PcSegOff(seg, 0x40), "\x03 /X\r", 5);
        PcRegs r = PcTestRegs(0x4B00);
        r.ds = seg;
        r.edx = 0;
        r.es = seg;
        r.ebx = 0x20;
        PcInt86Real(0x21, &r);
        const uint16_t err = (r.eflags & PC_FLAG_CF) ? r.ax : 0;
        PcRegs f = PcTestRegs(0x4900);
        f.es = seg;
        Dos(f);
        return err;
    }
};

TEST_F(Exec, OnlyProgramsBuiltForThePcRun) {
    // A record naming a host script: refused, and the script never runs.
    char dir[] = "/tmp/pcexec-XXXXXX";
    ASSERT_TRUE(mkdtemp(dir));
    const std::string script = std::string(dir) + "/x.sh", mark = std::string(dir) + "/ran";
    std::ofstream(script) << "#!/bin/sh\ntouch " << mark << "\n";
    chmod(script.c_str(), 0755);
    Put("SCRIPT.EXE", "NIMBRO-PC PROGRAM\r\nHOST=" + script + "\r\n");
    Put("SHELL.EXE", "NIMBRO-PC PROGRAM\r\nHOST=/bin/sh\r\n");
    Put("RELATIVE.EXE", "NIMBRO-PC PROGRAM\r\nHOST=x.sh\r\n");
    EXPECT_EQ(Run("C:\\SCRIPT.EXE"), 11);
    EXPECT_EQ(Run("C:\\SHELL.EXE"), 11);
    EXPECT_EQ(Run("C:\\RELATIVE.EXE"), 11);
    EXPECT_NE(access(mark.c_str(), F_OK), 0);
    unlink(script.c_str());
    rmdir(dir);
}

// A refusal says why: the interpreter's message and the trace show it.
TEST_F(Exec, RefusalsSayWhy) {
    char dir[] = "/tmp/pcexec-XXXXXX";
    ASSERT_TRUE(mkdtemp(dir));
    // Looks built for the PC (ELF, the marker) but is no program the host
    // can start.
    const std::string fake = std::string("\x7F") + "ELF" + kPcProgramMarker;
    const std::string out = std::string(dir) + "/fake", in = c + "/FAKE.ELF";
    std::ofstream(out, std::ios::binary) << fake;
    std::ofstream(in, std::ios::binary) << fake;
    chmod(out.c_str(), 0755);
    chmod(in.c_str(), 0755);
    const std::string plain = std::string(dir) + "/plain";
    std::ofstream(plain) << "plain";
    chmod(plain.c_str(), 0644);
    struct {
        const char* name;
        std::string record, why;
    } cases[] = {
        {"C:\\NOTREC.EXE", "MZ not a record", "not a program-file record"},
        {"C:\\RELATIVE.EXE", "NIMBRO-PC PROGRAM\r\nHOST=x\r\n", "not named by an absolute path"},
        {"C:\\GONE.EXE", "NIMBRO-PC PROGRAM\r\nHOST=/nonexistent/x\r\n", "does not exist"},
        {"C:\\PLAIN.EXE", "NIMBRO-PC PROGRAM\r\nHOST=" + plain + "\r\n", "not executable"},
        {"C:\\SHELL.EXE", "NIMBRO-PC PROGRAM\r\nHOST=/bin/sh\r\n", "not built for the PC"},
        {"C:\\INSIDE.EXE", "NIMBRO-PC PROGRAM\r\nHOST=" + in + "\r\n", "inside a drive"},
        {"C:\\NOSTART.EXE", "NIMBRO-PC PROGRAM\r\nHOST=" + out + "\r\n", "could not be started"},
    };
    for (auto& k : cases) {
        Put(k.name + 3, k.record);
        EXPECT_EQ(Run(k.name), 11) << k.name;
        EXPECT_NE(std::string(PcExecRefusal()).find(k.why), std::string::npos)
            << k.name << ": " << PcExecRefusal();
    }
    unlink(out.c_str());
    unlink(plain.c_str());
    rmdir(dir);
}

TEST_F(Exec, ErrorsOfProgramFiles) {
    const uint16_t psp = PcCurrentPsp();
    Put("NOTAPROG.EXE", "MZ this is not a program file record");
    Put("NOSTART.EXE", "NIMBRO-PC PROGRAM\r\nHOST=/bin/true\r\n");
    Put("MISSING.EXE", "NIMBRO-PC PROGRAM\r\nHOST=/nonexistent/program\r\n");
    EXPECT_EQ(Run("C:\\NOSUCH.EXE"), 2);
    EXPECT_EQ(Run("C:\\NODIR\\X.EXE"), 3);
    EXPECT_EQ(Run("C:\\NOTAPROG.EXE"), 11);
    EXPECT_EQ(Run("C:\\MISSING.EXE"), 11);
    // A host program that never attaches to the machine: no hang, and
    // nothing of the attempt is left.
    EXPECT_EQ(Run("C:\\NOSTART.EXE"), 11);
    EXPECT_EQ(PcCurrentPsp(), psp);
    PcRegs r = PcTestRegs(0x4B03);
    EXPECT_FALSE(Dos(r));
    EXPECT_EQ(r.ax, 1);
}

}  // namespace
