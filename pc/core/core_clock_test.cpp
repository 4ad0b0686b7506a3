// PC time, the timer tick chain, the interrupt flag and the clock BIOS.
#include <gtest/gtest.h>
#include <time.h>

#include "machine.h"
#include "pc/pctest.h"
#include "pc/pctest_regs.h"

namespace {

constexpr uint64_t kTickUs = 54925;  // 65536 / 1193182 s, rounded down

TEST(Clock, VirtualClockStepsAtEachReadAndAdvancesOnRequest) {
    PcTestConfig cfg{};
    cfg.clock_step_us = 500;
    PcTestMachine pc(&cfg);
    ASSERT_TRUE(pc.ok);
    const uint64_t a = PcClockMicros();
    const uint64_t b = PcClockMicros();
    EXPECT_EQ(b - a, 500u);
    EXPECT_EQ(PcClockPeek(), b);
    EXPECT_EQ(PcClockPeek(), b);
    PcTestAdvanceClock(100);
    EXPECT_EQ(PcClockPeek(), b + 100000);
}

// A paced run: granted time passes only at the foreground program's wait
// points, one step each, and never beyond the grant; without pacing a grant
// does nothing.
TEST(Clock, GrantedTimePassesInStepsAtWaitPoints) {
    PcTestMachine pc;
    ASSERT_TRUE(pc.ok);
    PcClockGrant(25000);
    EXPECT_FALSE(PcClockTakeGrant());  // not paced
    PcClockPace(1);
    ASSERT_TRUE(PcClockPaced());
    PcClockGrant(25000);
    const uint64_t t0 = PcClockPeek();
    // (One step more would stop there until a script's next step.)
    for (uint64_t w : {10000u, 20000u, 25000u}) {
        PcWaitStep(PcDoorbellSeen(), 5);
        EXPECT_EQ(PcClockPeek() - t0, w);
    }
    EXPECT_EQ(PcClockGranted(), 0u);
    PcClockMicros();  // a clock read still steps by itself
    EXPECT_EQ(PcClockPeek() - t0, 26000u);
    PcClockPace(0);
    EXPECT_FALSE(PcClockPaced());
}

TEST(Clock, RealClockRuns) {
    PcTestConfig cfg{};
    cfg.real_clock = 1;
    PcTestMachine pc(&cfg);
    ASSERT_TRUE(pc.ok);
    const uint64_t a = PcClockMicros();
    struct timespec ts = {0, 20 * 1000000};
    nanosleep(&ts, nullptr);
    const uint64_t b = PcClockMicros();
    EXPECT_GE(b - a, 20000u);
    PcTestAdvanceClock(10000);  // no effect on the real clock
    EXPECT_LT(PcClockPeek() - b, 5000000u);
}

int g_ticks;
int g_tick_iflag;
void TickTrap(PcRegs*, void*) {
    ++g_ticks;
    g_tick_iflag = PcInterruptsEnabled();
}

struct Tick : ::testing::Test {
    PcTestMachine pc;
    void SetUp() override {
        ASSERT_TRUE(pc.ok);
        g_ticks = 0;
        PcPoll();  // whatever is due from the boot
        ASSERT_TRUE(PcSetTrap(0x6000, TickTrap, nullptr));
        PcRegs r = PcTestRegs(0x0201);
        r.bl = 0x1C;
        r.cx = 0x0600;
        r.dx = 0;
        PcInt86(0x31, &r);
        g_ticks = 0;
    }
};

TEST_F(Tick, OneCallOfInt1ChPerTickAtDeliveryPoints) {
    const uint64_t start = PcClockPeek();
    // Up to just before the tenth tick from here.
    const uint64_t tenth =
        ((start * 1193182ull / 65536 / 1000000) + 10) * 65536000000ull / 1193182 + 1;
    PcClockAdvance(tenth - start - 2000);
    PcPoll();
    EXPECT_EQ(g_ticks, 9);
    PcTestAdvanceClock(3);
    PcPoll();
    EXPECT_EQ(g_ticks, 10);
    EXPECT_EQ(g_tick_iflag, 0);
    PcPoll();
    EXPECT_EQ(g_ticks, 10) << "a tick is delivered once";
}

TEST_F(Tick, NothingIsDeliveredWhileInterruptsAreDisabled) {
    PcCli();
    const uint32_t flags = PcSaveFlags();
    EXPECT_FALSE(flags & PC_FLAG_IF);
    PcClockAdvance(5 * kTickUs + 100);
    PcPoll();
    PcRegs r = PcTestRegs(0x0200);
    PcInt86(0x16, &r);  // a call into the PC is a delivery point only with IF
    uint8_t v = PcInPort8(0x61);
    (void)v;
    EXPECT_EQ(g_ticks, 0);
    PcSti();
    EXPECT_EQ(g_ticks, 5);
    // Restoring saved flags with IF set delivers as well.
    PcCli();
    PcClockAdvance(2 * kTickUs + 100);
    PcRestoreFlags(PC_FLAG_IF);
    EXPECT_EQ(g_ticks, 7);
    EXPECT_TRUE(PcSaveFlags() & PC_FLAG_IF);
}

TEST_F(Tick, BiosTickCountFollowsTheTimeOfDay) {
    PcRegs t = PcTestRegs(0x0000);
    PcInt86(0x1A, &t);
    PcRegs d = PcTestRegs(0x2C00);
    PcInt86(0x21, &d);
    const uint32_t ticks = (uint32_t)t.cx << 16 | t.dx;
    const double secs = ticks * 65536.0 / 1193182.0;
    const double dos = d.ch * 3600.0 + d.cl * 60 + d.dh + d.dl / 100.0;
    EXPECT_NEAR(secs, dos, 0.2);
    EXPECT_NEAR(PcPeek32(0x46C), ticks, 1);  // each read steps the clock
    // Setting the count moves the time of day with it.
    t = PcTestRegs(0x0100);
    t.cx = 0x0001;
    t.dx = 0x0008;  // 65544 ticks: just past 1 o'clock
    PcInt86(0x1A, &t);
    d = PcTestRegs(0x2C00);
    PcInt86(0x21, &d);
    EXPECT_EQ(d.ch, 1);
    EXPECT_EQ(d.cl, 0);
    // The real-time clock says the same time, in BCD.
    t = PcTestRegs(0x0200);
    PcInt86(0x1A, &t);
    EXPECT_EQ(t.ch, 0x01);
    EXPECT_EQ(t.cl, 0x00);
}

TEST_F(Tick, BusyWaitOnTheTickCountEnds) {
    const uint32_t t0 = PcPeek32(0x46C);
    int n = 0;
    while (PcPeek32(0x46C) == t0 && n < 1000000) ++n;
    EXPECT_LT(n, 1000000);
}

TEST_F(Tick, RealTimeClockDateIsTheDosDate) {
    PcRegs t = PcTestRegs(0x0400);
    PcInt86(0x1A, &t);
    PcRegs d = PcTestRegs(0x2A00);
    PcInt86(0x21, &d);
    auto bcd = [](uint8_t b) { return (b >> 4) * 10 + (b & 15); };
    EXPECT_EQ(bcd(t.ch) * 100 + bcd(t.cl), d.cx);
    EXPECT_EQ(bcd(t.dh), d.dh);
    EXPECT_EQ(bcd(t.dl), d.dl);
    // Setting the date through the BIOS: 2040-02-29 (past 2038).
    t = PcTestRegs(0x0500);
    t.ch = 0x20;
    t.cl = 0x40;
    t.dh = 0x02;
    t.dl = 0x29;
    PcInt86(0x1A, &t);
    EXPECT_FALSE(t.eflags & PC_FLAG_CF);
    d = PcTestRegs(0x2A00);
    PcInt86(0x21, &d);
    EXPECT_EQ(d.cx, 2040);
    EXPECT_EQ(d.dh, 2);
    EXPECT_EQ(d.dl, 29);
}

TEST_F(Tick, MidnightSetsTheRolloverFlagOnce) {
    // 23:59:59 by the tick count, then two seconds on.
    PcRegs t = PcTestRegs(0x0100);
    const uint32_t late = 0x1800B0 - 19;
    t.cx = (uint16_t)(late >> 16);
    t.dx = (uint16_t)late;
    PcInt86(0x1A, &t);
    PcClockAdvance(2000000);
    t = PcTestRegs(0x0000);
    PcInt86(0x1A, &t);
    EXPECT_EQ(t.al, 1);
    EXPECT_LT((uint32_t)t.cx << 16 | t.dx, 40u);
    t = PcTestRegs(0x0000);
    PcInt86(0x1A, &t);
    EXPECT_EQ(t.al, 0);
}

}  // namespace
