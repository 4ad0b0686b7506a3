// Ctrl-C and Ctrl-Break on a test machine: the keyboard raises int 1Bh, DOS
// raises int 23h at its console functions (and at every call with BREAK ON),
// a program's handler runs, and the default one ends the program.
#include <gtest/gtest.h>

#include "dev_api.h"
#include "internal.h"
#include "machine.h"
#include "pc/pctest.h"

namespace {

struct HandlerLog {
    int calls = 0;
    bool end = false;  // answer with carry set: end the program
};

void Handler(PcRegs* r, void* ctx) {
    auto* log = (HandlerLog*)ctx;
    ++log->calls;
    if (log->end)
        r->eflags |= PC_FLAG_CF;
    else
        r->eflags &= ~PC_FLAG_CF;
}

PcRegs R(uint32_t eax) {
    PcRegs r{};
    r.eax = eax;
    return r;
}

void Dos(PcRegs& r) { PcInt86(0x21, &r); }

// Hooks vector n with a trap in conventional memory.
void Hook(uint8_t n, HandlerLog* log) {
    PcRegs r = R(0x4800);
    r.ebx = 1;
    Dos(r);
    ASSERT_FALSE(r.eflags & PC_FLAG_CF);
    const uint16_t seg = r.ax;
    ASSERT_TRUE(PcSetTrap(PcSegOff(seg, 0), Handler, log));
    r = R(0x2500 | n);
    r.ds = seg;
    r.edx = 0;
    PcInt86Real(0x21, &r);
}

struct Break : ::testing::Test {
    PcTestMachine pc;
    void SetUp() override { ASSERT_TRUE(pc.ok); }
};

TEST_F(Break, CtrlBreakRaisesInt1BAndLeavesItsWord) {
    HandlerLog b;
    Hook(0x1B, &b);
    PcKeyPush(0x1E61);  // typed ahead: the BIOS drops it
    PcKeyPush(PcKeyWordOfCombo("Ctrl+Break"));
    EXPECT_EQ(PcPeek8(0x471) & 0x80, 0x80);
    PcPoll();
    EXPECT_EQ(b.calls, 1);
    PcPoll();
    EXPECT_EQ(b.calls, 1) << "raised once";
    PcRegs r = R(0x0100);
    PcInt86(0x16, &r);
    EXPECT_FALSE(r.eflags & PC_FLAG_ZF);
    EXPECT_EQ(r.ax, 0x0000);
}

int g_pm_breaks;
void PmBreak(PcRegs*) { ++g_pm_breaks; }

// A protected-mode program's handler (DPMI 0205h) gets the break first.
TEST_F(Break, CtrlBreakReachesAProtectedModeHandler) {
    PcRegs r = R(0x0205);
    r.bl = 0x1B;
    r.edx = (uint32_t)(uintptr_t)PmBreak;
    PcInt86(0x31, &r);
    ASSERT_FALSE(r.eflags & PC_FLAG_CF);
    g_pm_breaks = 0;
    PcKeyBreak();
    PcPoll();
    EXPECT_EQ(g_pm_breaks, 1);
    EXPECT_EQ(PcM()->dos.ctrl_break, 0) << "DOS's handler did not run";
}

TEST_F(Break, ConsoleFunctionsRaiseInt23) {
    HandlerLog c;
    Hook(0x23, &c);
    // Ctrl-Break through DOS's own int 1Bh handler, seen at a console output.
    PcKeyBreak();
    PcRegs r = R(0x0200);
    r.dl = 'x';
    Dos(r);
    EXPECT_EQ(c.calls, 1);
    EXPECT_EQ(r.al, 'x') << "the handler went on: the call is done";
    EXPECT_EQ(PcPeek16(0x41A), PcPeek16(0x41C)) << "the break's 0000h is taken";
    // Ctrl-C in the keyboard buffer, at the status check.
    PcKeyPush(PcKeyWordOfCombo("Ctrl+C"));
    r = R(0x0B00);
    Dos(r);
    EXPECT_EQ(c.calls, 2);
    EXPECT_EQ(r.al, 0x00) << "the ^C was taken";
    // A read skips the ^C and gives the next key; 07h reads it as it is.
    PcKeyPush(0x2E03);
    PcKeyPush(0x2D78);
    r = R(0x0800);
    Dos(r);
    EXPECT_EQ(c.calls, 3);
    EXPECT_EQ(r.al, 'x');
    PcKeyPush(0x2E03);
    r = R(0x0700);
    Dos(r);
    EXPECT_EQ(c.calls, 3);
    EXPECT_EQ(r.al, 0x03);
}

int g_hook_runs;
void PressBreakThenKey() {
    // While the program waits for a key: Ctrl-Break, later a key.
    if (++g_hook_runs == 2) PcKeyBreak();
    if (g_hook_runs == 6) PcKeyPush(0x1E61);
}

TEST_F(Break, CtrlBreakReachesAProgramWaitingForAKey) {
    HandlerLog c;
    Hook(0x23, &c);
    g_hook_runs = 0;
    PcSetWaitHook(PressBreakThenKey);
    PcRegs r = R(0x0100);
    Dos(r);
    PcSetWaitHook(nullptr);
    EXPECT_EQ(c.calls, 1);
    EXPECT_EQ(r.al, 'a');
}

// A program that calls DOS while another is current (a resident serving a
// call) is not interrupted: the ^C stays for the program in the foreground.
TEST_F(Break, OnlyTheForegroundProgramIsInterrupted) {
    HandlerLog c;
    Hook(0x23, &c);
    const uint16_t own = PcCurrentPsp();
    PcRegs r = R(0x5000);
    r.ebx = 0x0123;
    Dos(r);
    PcKeyPush(0x2E03);
    r = R(0x0200);
    r.dl = '.';
    Dos(r);
    EXPECT_EQ(c.calls, 0);
    r = R(0x5000);
    r.ebx = own;
    Dos(r);
    r = R(0x0200);
    r.dl = '.';
    Dos(r);
    EXPECT_EQ(c.calls, 1);
}

TEST_F(Break, OtherCallsLookOnlyWithBreakOn) {
    HandlerLog c;
    Hook(0x23, &c);
    PcKeyPush(0x2E03);
    PcRegs r = R(0x2A00);
    Dos(r);
    EXPECT_EQ(c.calls, 0);
    r = R(0x3301);
    r.dl = 1;
    Dos(r);
    r = R(0x2A00);
    Dos(r);
    EXPECT_EQ(c.calls, 1);
    r = R(0x3301);
    r.dl = 0;
    Dos(r);
}

struct EndCase {
    bool hook, end_from_handler;
};

int PressesCtrlC(void* arg) {
    auto* k = (EndCase*)arg;
    static HandlerLog log;
    log.end = k->end_from_handler;
    if (k->hook) Hook(0x23, &log);
    PcKeyPush(0x2E03);
    PcRegs r = R(0x0200);
    r.dl = '.';
    Dos(r);
    return 7;  // reached only when the program goes on
}

TEST_F(Break, DefaultHandlerOrCarrySetEndsTheProgram) {
    const EndCase cases[] = {{false, false}, {true, true}, {true, false}};
    const uint16_t want[] = {0x0100, 0x0100, 0x0007};
    for (int i = 0; i < 3; ++i) {
        EndCase k = cases[i];
        // The code as int 21h 4Dh gives it: AH 1 for an end by Ctrl-C.
        EXPECT_EQ(PcProcForkProgram(PressesCtrlC, &k), want[i]) << i;
    }
    // The PC's own interpreter (this test, the first program) goes on.
    PcKeyPush(0x2E03);
    PcRegs r = R(0x0200);
    r.dl = '.';
    Dos(r);
    EXPECT_EQ(PcPeek16(0x41A), PcPeek16(0x41C));
}

}  // namespace
