// The script timers of setTimeout on the test PC's virtual clock: the order
// and time timeouts run in, identifiers taken lowest first, clearTimeout, a
// full timer table of the window system, the postponement while a script
// runs and the pause during a load, and the timers stopped, started again
// and freed with the frame's state.
#include <string>
#include <vector>

#include "br_load.h"
#include "doc_frame.h"
#include "js_browser.h"
#include "js_fixture.h"

namespace {

// The window system's clock is the PC's time of day: it moves in ticks of
// about 55 ms, so a timer runs up to a tick late.
enum : uint32_t { kTick = 55 };

struct Timers : JsTest {
    // Milliseconds the test moved the virtual clock on by.
    uint32_t now = 0;
    // What print() was given, each with the time it ran at.
    std::vector<std::pair<std::string, uint32_t>> trace;

    void SetUp() override {
        // The clock moves by the test's steps, hardly by its reads.
        v.s.cfg.clock_step_us = 10;
        JsTest::SetUp();
        ASSERT_TRUE(DefinePrint());
        onPrint = [this](const std::string& s) { trace.push_back({s, now}); };
    }
    // The clock moves on in steps of 5 ms, each step's messages dispatched.
    void Pass(uint32_t ms) {
        for (uint32_t t = 0; t < ms; t += 5) {
            PcTestAdvanceClock(5);
            now += 5;
            Drain();
        }
    }
    uint32_t Pending() const {
        uint32_t n = 0;
        for (uint32_t id = JS_TIMER_FIRST; id <= JS_TIMER_LAST; id++)
            if (JsFindTimer(Top(), id)) n++;
        return n;
    }
};

// Timeouts run once each, in the order of their times, about when due.
TEST_F(Timers, TimeoutsRunOnceInTheOrderOfTheirTimes) {
    const uint32_t start = now;
    ASSERT_TRUE(
        Run("a = setTimeout(\"print('slow')\", 900); b = setTimeout(\"print('fast')\", "
            "500); c = setTimeout(\"print('zero')\", 0); d = setTimeout(\"print('part')\", "
            "200.9)"));
    EXPECT_EQ(Value("a + ',' + b + ',' + c + ',' + d"), "256,257,258,259");
    EXPECT_TRUE(trace.empty());
    Pass(1200);
    ASSERT_EQ(trace.size(), 4u);
    const char* const order[] = {"zero", "part", "fast", "slow"};
    const uint32_t due[] = {0, 200, 500, 900};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(trace[i].first, order[i]);
        // Each runs when due, up to a tick of the clock and a step late.
        EXPECT_GE(trace[i].second - start + 5, due[i]) << order[i];
        EXPECT_LE(trace[i].second - start, due[i] + kTick + 10) << order[i];
    }
    EXPECT_EQ(Pending(), 0u);
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// Identifiers are taken lowest first: one freed by clearTimeout or by its
// run is taken again, also by the code of the timeout itself.
TEST_F(Timers, IdentifiersAreReusedLowestFirst) {
    ASSERT_TRUE(
        Run("a = setTimeout('print(1)', 1000); b = setTimeout('print(2)', 1000); "
            "c = setTimeout('print(3)', 1000); clearTimeout(b); d = setTimeout('print(4)', "
            "1000)"));
    EXPECT_EQ(Value("a + ',' + b + ',' + c + ',' + d"), "256,257,258,257");
    ASSERT_TRUE(Run("clearTimeout(a); clearTimeout(c); clearTimeout(d)"));
    EXPECT_EQ(Pending(), 0u);
    // The running timeout's record has gone when its code runs.
    ASSERT_TRUE(Run("e = setTimeout(\"again = setTimeout('print(again)', 10)\", 10)"));
    EXPECT_EQ(Property("e"), "256");
    Pass(4 * kTick);
    ASSERT_EQ(trace.size(), 1u);
    EXPECT_EQ(trace[0].first, "256");
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// clearTimeout stops a pending timeout; its arguments' rules.
TEST_F(Timers, ClearTimeoutStopsAPendingTimeout) {
    struct Case {
        const char* script;
        const char* value;  // of the script's last expression, through __value
    };
    const Case cases[] = {
        {"setTimeout()", "undefined"},
        {"clearTimeout()", "undefined"},
        {"clearTimeout('no number')", "undefined"},
        {"clearTimeout(99999)", "undefined"},
        {"clearTimeout(setTimeout('print(1)', 20))", "undefined"},
    };
    for (const Case& c : cases) EXPECT_EQ(Value(c.script), c.value) << c.script;
    Pass(100);
    EXPECT_TRUE(trace.empty());
    EXPECT_EQ(Pending(), 0u);
    // A missing interval is a missing argument.
    EXPECT_FALSE(Run("setTimeout('print(1)')"));
    EXPECT_EQ(boxes, (std::vector<std::string>{"Missing argument."}));
    EXPECT_EQ(Pending(), 0u);
}

// The window system's timer table is small: the call that finds it full
// fails with its box and leaves no record that would never run; every
// identifier given runs once the frame's timers start again (a failed run
// stops them).
TEST_F(Timers, AFullTimerTableFailsTheCallAndLeavesNoDeadRecord) {
    EXPECT_FALSE(
        Run("n = 0; given = 0; for (i = 0; i < 300; i++) { setTimeout('n++', 50); "
            "given++ }"));
    EXPECT_EQ(boxes, (std::vector<std::string>{"Too many timers."}));
    const int given = atoi(Property("given").c_str());
    EXPECT_GT(given, 0);
    EXPECT_LT(given, 40);
    EXPECT_EQ(Pending(), (uint32_t)given);
    // The failed run stopped the frame's timers (records kept); started
    // again, every one given runs.
    Pass(100);
    EXPECT_EQ(Property("n"), "0");
    JsRestartFrameTimers(Top());
    Pass(50 + 2 * kTick);
    EXPECT_EQ(Property("n"), std::to_string(given));
    EXPECT_EQ(Pending(), 0u);
    // The table has room again.
    boxes.clear();
    EXPECT_EQ(Value("setTimeout('n = -1', 5)"), "256");
    Pass(2 * kTick);
    EXPECT_EQ(Property("n"), "-1");
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// A frame holds at most 256 timeouts (identifiers 256 to 511): records kept
// while their timers are stopped count, and the 257th call fails.
TEST_F(Timers, The257thTimeoutOfAFrameFails) {
    for (int i = 0; i < 256; i++) {
        ASSERT_TRUE(Run("last = setTimeout('n++', 1000)")) << i;
        JsStopFrameTimers(Top());
    }
    EXPECT_EQ(Property("last"), "511");
    EXPECT_EQ(Pending(), 256u);
    EXPECT_FALSE(Run("setTimeout('n++', 1000)"));
    EXPECT_EQ(boxes, (std::vector<std::string>{"Too many timers."}));
    EXPECT_EQ(Pending(), 256u);
    // One freed, its identifier is taken again.
    ASSERT_TRUE(Run("clearTimeout(300)"));
    EXPECT_EQ(Value("setTimeout('n++', 1000)"), "300");
}

// A timeout never runs inside a running script (the box of an alert waits
// in its own loop): it comes back 100 ms later, once.
TEST_F(Timers, ATimeoutDueWhileAScriptRunsWaits) {
    ASSERT_TRUE(Run("setTimeout(\"print('late')\", 5); alert('wait'); print('after box')"));
    ASSERT_EQ(boxes, (std::vector<std::string>{"wait"}));
    ASSERT_EQ(trace.size(), 1u);
    EXPECT_EQ(trace[0].first, "after box");
    Pass(300);
    ASSERT_EQ(trace.size(), 2u);
    EXPECT_EQ(trace[1].first, "late");
    EXPECT_EQ(Pending(), 0u);
}

// During a page load a timeout due does not run; it runs once after.
TEST_F(Timers, NoTimeoutRunsDuringAPageLoad) {
    g_LoadStatus = LS_LOADING;
    ASSERT_TRUE(Run("setTimeout(\"print('zero')\", 0)"));
    Pass(100);
    EXPECT_TRUE(trace.empty());
    EXPECT_EQ(Pending(), 1u);
    g_LoadStatus = LS_DONE;
    Pass(10);
    ASSERT_EQ(trace.size(), 1u);
    EXPECT_EQ(trace[0].first, "zero");
    Pass(100);
    EXPECT_EQ(trace.size(), 1u);
}

// Leaving a page stops its timers with their records kept; showing it
// again starts them with their intervals; Esc's stop takes every frame.
TEST_F(Timers, StoppedTimersKeepTheirRecordsAndStartAgain) {
    ASSERT_TRUE(Run("setTimeout(\"print('kept')\", 300)"));
    JsStopFrameTimers(Top());
    Pass(500);
    EXPECT_TRUE(trace.empty());
    EXPECT_EQ(Pending(), 1u);
    const uint32_t restarted = now;
    JsRestartFrameTimers(Top());
    Pass(500);
    ASSERT_EQ(trace.size(), 1u);
    EXPECT_GE(trace[0].second + 5, restarted + 300);
    EXPECT_LE(trace[0].second, restarted + 300 + kTick + 10);
    ASSERT_TRUE(Run("setTimeout(\"print('esc')\", 30)"));
    JsStopAllTimers(Top());
    Pass(100);
    EXPECT_EQ(trace.size(), 1u);
}

// A reset of the frame's state frees its timers: none runs after it.
TEST_F(Timers, ResetFreesTheFramesTimers) {
    ASSERT_TRUE(Run("setTimeout(\"print('gone')\", 30); setTimeout(\"print('gone')\", 0)"));
    EXPECT_EQ(Pending(), 2u);
    JsResetFrame(Top());
    EXPECT_EQ(Pending(), 0u);
    ASSERT_NE(JsNewWindowObject(Top()), nullptr);
    ASSERT_TRUE(DefinePrint());
    Pass(100);
    EXPECT_TRUE(trace.empty());
}

}  // namespace
