// Queues, the peek order, semaphore messages, timers and the default window
// procedure, checked as message traces.
#include <gtest/gtest.h>

#include "vu_test_spine.h"
#include "vu_test_value.h"

static Trace T4(const MessageRec& m) { return {m.window, m.msg, m.p1, m.p2}; }

// Takes messages with VuGetMessage until none is left (peeked first so the
// loop never waits) and dispatches each; the trace of what was taken.
static std::vector<Trace> Drain(AnchorBlock* a, int max = 50) {
    std::vector<Trace> got;
    MessageRec m;
    while (max-- > 0 && VuPeekMessage(a, &m, 0, 0, 0, 0)) {
        VuGetMessage(a, &m, 0, 0, 0);
        got.push_back(T4(m));
        VuDispatchMessage(a, &m);
    }
    return got;
}

static std::vector<Trace> Only(uint32_t msg) {
    std::vector<Trace> out;
    for (auto& t : TraceLog())
        if (t.msg == msg) out.push_back(t);
    return out;
}

TEST(Queue, PeekOrderAcrossAllSources) {
    BareSpine s;
    VuHandle w = s.Make(1, 0, 0, 50, 50);
    VuHandle v = s.Make(1, 60, 0, 50, 50);
    MessageRec m;
    ASSERT_EQ(VuPeekMessage(&s.anchor, &m, 0, 0, 0, 1), 0);  // starts the clock
    // Arranged in reverse of the order they must come out.
    VuPostMessage(w, VM_SEMAPHORE4, 4, 0);
    ASSERT_EQ(VuStartTimer(&s.anchor, w, 7, 100), 7u);
    FakeTimeOfDay() += 100;
    VuPostMessage(w, VM_SEMAPHORE3, 3, 0);
    Rect part = {60, 0, 70, 10};
    VuLookupHandle(v)->updateRegion = GfxNewRegion(1, &part, 0);
    VuPostMessage(w, VM_SEMAPHORE2, 2, 0);
    VuQueuePut(g_vu.sysQueue, w, VM_CHAR, 0x41, 0);  // input
    VuPostMessage(w, 0x9001, 1, 2);
    VuPostMessage(v, VM_SEMAPHORE1, 1, 0);
    std::vector<Trace> got = Drain(&s.anchor, 8);
    std::vector<Trace> want = {
        {v, VM_SEMAPHORE1, 1, 0}, {w, 0x9001, 1, 2},        {w, VM_CHAR, 0x41, 0},
        {w, VM_SEMAPHORE2, 2, 0}, {v, VM_PAINT, 0, 0},      {w, VM_SEMAPHORE3, 3, 0},
        {w, VM_TIMER, 7, 0},      {w, VM_SEMAPHORE4, 4, 0},
    };
    EXPECT_EQ(got, want);
    EXPECT_EQ(V(VuLookupHandle(v)->updateRegion), nullptr);  // the default paint validated it
}

TEST(Queue, SemaphoreValuesAccumulateAndIgnoreTheFilter) {
    BareSpine s;
    VuHandle a = s.Make(1, 0, 0, 5, 5);
    VuHandle b = s.Make(1, 0, 0, 5, 5);
    EXPECT_EQ(VuPostMessage(a, VM_SEMAPHORE1, 1, 99), 1);
    EXPECT_EQ(VuPostMessage(a, VM_SEMAPHORE1, 4, 0), 1);
    EXPECT_EQ(VuPostMessage(b, 0x9002, 0, 0), 1);
    EXPECT_EQ(s.app->count, 1);  // semaphores are not queued
    MessageRec m;
    // Filtered on b, still the semaphore for a comes first.
    ASSERT_EQ(VuPeekMessage(&s.anchor, &m, b, 0, 0, 0), 1);
    EXPECT_EQ(T4(m), (Trace{a, VM_SEMAPHORE1, 5, 0}));
    ASSERT_EQ(VuPeekMessage(&s.anchor, &m, b, 0, 0, 1), 1);  // seen again, then taken
    EXPECT_EQ(T4(m), (Trace{a, VM_SEMAPHORE1, 5, 0}));
    ASSERT_EQ(VuPeekMessage(&s.anchor, &m, b, 0, 0, 1), 1);
    EXPECT_EQ(T4(m), (Trace{b, 0x9002, 0, 0}));
    EXPECT_EQ(VuPeekMessage(&s.anchor, &m, 0, 0, 0, 1), 0);
    // After the removing peek the value starts again from 0.
    VuPostMessage(a, VM_SEMAPHORE1, 2, 0);
    ASSERT_EQ(VuPeekMessage(&s.anchor, &m, 0, 0, 0, 1), 1);
    EXPECT_EQ(m.p1, 2u);
}

TEST(Queue, PostingToBadWindowsFails) {
    BareSpine s;
    VuHandle w = s.Make(1, 0, 0, 5, 5);
    VuDestroyWindow(w);
    for (uint32_t msg : {(uint32_t)VM_SEMAPHORE1, (uint32_t)VM_SEMAPHORE4, 0x9001u}) {
        EXPECT_EQ(VuPostMessage(w, msg, 1, 0), 0) << msg;
        EXPECT_EQ(VuPostMessage(3, msg, 1, 0), 0) << msg;
    }
    // A semaphore for window 0 could never be taken: refused, not lost.
    EXPECT_EQ(VuPostMessage(0, VM_SEMAPHORE2, 1, 0), 0);
    EXPECT_EQ(VuPostMessage(0, 0x9001, 1, 0), 1);
    for (int i = 0; i < 4; i++) EXPECT_EQ(s.app->semWindow[i], 0u);
}

TEST(Queue, RangeTest) {
    struct Case {
        uint32_t first, last, msg;
        int match;
    } cases[] = {
        {40, 36, 35, 1}, {40, 36, 41, 1}, {40, 36, 36, 0},
        {40, 36, 40, 0}, {40, 36, 38, 0}, {36, 40, 36, 1},
        {36, 40, 40, 1}, {36, 40, 41, 0}, {0, 0xFFFFFFFF, 0x9001, 1},
    };
    for (auto& c : cases)
        EXPECT_EQ(VuRangeMatches(c.msg, c.first, c.last), c.match)
            << c.first << " " << c.last << " " << c.msg;

    BareSpine s;
    VuHandle w = s.Make(1, 0, 0, 5, 5);
    for (uint32_t msg : {36u, 40u, 35u, 41u})
        VuQueuePut(s.app, w, msg, 0, 0);  // 40 would go to a semaphore slot if posted
    MessageRec m;
    std::vector<uint32_t> taken;
    while (VuPeekMessage(&s.anchor, &m, 0, 40, 36, 1)) taken.push_back(m.msg);
    EXPECT_EQ(taken, (std::vector<uint32_t>{35, 41}));
    EXPECT_EQ(s.app->count, 2);
}

TEST(Queue, WindowFilterTakesDescendantsOnly) {
    BareSpine s;
    VuHandle p = s.Make(1, 0, 0, 50, 50);
    VuHandle c = s.Make(p, 0, 0, 5, 5);
    VuHandle o = s.Make(1, 0, 0, 5, 5);
    VuPostMessage(o, 0x9001, 1, 0);
    VuPostMessage(c, 0x9001, 2, 0);
    VuPostMessage(0, 0x9001, 3, 0);
    MessageRec m;
    ASSERT_EQ(VuPeekMessage(&s.anchor, &m, p, 0, 0, 1), 1);
    EXPECT_EQ(m.p1, 2u);
    EXPECT_EQ(VuPeekMessage(&s.anchor, &m, p, 0, 0, 1), 0);
    EXPECT_EQ(VuPeekMessage(&s.anchor, &m, 0x80000FFF, 0, 0, 1), 0);  // bad filter
    EXPECT_EQ(VuPeekMessage(&s.anchor, nullptr, 0, 0, 0, 1), 0);
    // Removal only with remove == 1 exactly.
    ASSERT_EQ(VuPeekMessage(&s.anchor, &m, 0, 0, 0, 3), 1);
    EXPECT_EQ(s.app->count, 2);
}

TEST(Queue, FullQueueRefusesAndStaysUnchanged) {
    BareSpine s;
    VuHandle w = s.Make(1, 0, 0, 5, 5);
    for (uint32_t i = 0; i < 10; i++) ASSERT_EQ(VuPostMessage(w, 0x9000 + i, i, 0), 1);
    EXPECT_EQ(VuPostMessage(w, 0x9100, 0, 0), 0);
    EXPECT_EQ(VuPostMessage(w, VM_SEMAPHORE1, 1, 0), 1);  // slots still work
    std::vector<Trace> got = Drain(&s.anchor);
    ASSERT_EQ(got.size(), 11u);
    EXPECT_EQ(got[0].msg, (uint32_t)VM_SEMAPHORE1);
    for (uint32_t i = 0; i < 10; i++) EXPECT_EQ(got[i + 1].msg, 0x9000 + i);
}

TEST(Queue, SendCallsAtOnceWithTheCallersHandle) {
    BareSpine s;
    TraceLog().clear();
    EXPECT_EQ(VuSendMessage(1, 52, 0, 0), 1);  // desktop: default answers 1
    VuHandle w = s.Make(1, 0, 0, 5, 5);
    TraceLog().clear();
    uint32_t plain = w & 0x7FFFFFFF;
    EXPECT_EQ(VuSendMessage(plain, 9, 0, 0), 9);
    EXPECT_EQ(TraceLog(), (std::vector<Trace>{{plain, 9, 0, 0}}));
    EXPECT_EQ(VuSendMessage(0x80000FFF, 9, 0, 0), 0);
    VuSubclassWindow(w, nullptr);
    EXPECT_EQ(VuSendMessage(w, 9, 0, 0), 0);
}

TEST(Queue, CloseEndsTheLoop) {
    BareSpine s;
    VuRegisterClass(&s.anchor, VuClassName("Def"), VuDefWindowProc, 0, 0);
    VuHandle w = VuCreateWindow(1, VuClassName("Def"), "", 0, 0, 0, 5, 5, 0, VU_HWND_TOP, 0, 0, 0);
    VuPostMessage(w, 0x9001, 0, 0);
    VuPostMessage(w, VM_CLOSE, 0, 0);
    MessageRec m;
    std::vector<uint32_t> seen;
    while (VuGetMessage(&s.anchor, &m, 0, 0, 0)) {
        seen.push_back(m.msg);
        VuDispatchMessage(&s.anchor, &m);
    }
    EXPECT_EQ(m.msg, (uint32_t)VM_QUIT);
    EXPECT_EQ(seen, (std::vector<uint32_t>{0x9001, VM_CLOSE}));
}

TEST(Queue, TimerFiresOnceAfterALongGapAndRestarts) {
    BareSpine s;
    VuHandle w = s.Make(1, 0, 0, 5, 5);
    MessageRec m;
    EXPECT_EQ(VuPeekMessage(&s.anchor, &m, 0, 0, 0, 1), 0);  // first clock reading
    ASSERT_EQ(VuStartTimer(&s.anchor, w, 5, 100), 5u);
    FakeTimeOfDay() += 90;
    EXPECT_EQ(VuPeekMessage(&s.anchor, &m, 0, 0, 0, 1), 0);
    FakeTimeOfDay() += 260;  // 350 ms in all
    ASSERT_EQ(VuPeekMessage(&s.anchor, &m, 0, 0, 0, 1), 1);
    EXPECT_EQ(T4(m), (Trace{w, VM_TIMER, 5, 0}));
    EXPECT_EQ(m.time, 350u);
    EXPECT_EQ(VuPeekMessage(&s.anchor, &m, 0, 0, 0, 1), 0);  // one message only
    EXPECT_EQ(g_vu.timers[0].remaining, 100u);
    FakeTimeOfDay() += 99;
    EXPECT_EQ(VuPeekMessage(&s.anchor, &m, 0, 0, 0, 1), 0);
    FakeTimeOfDay() += 1;
    EXPECT_EQ(VuPeekMessage(&s.anchor, &m, 0, 0, 0, 0), 1);  // not removed: stays due
    EXPECT_EQ(VuPeekMessage(&s.anchor, &m, 0, 0, 0, 1), 1);
    // Out of range, the timer step is skipped.
    FakeTimeOfDay() += 100;
    EXPECT_EQ(VuPeekMessage(&s.anchor, &m, 0, 1, 35, 1), 0);
    EXPECT_EQ(VuStopTimer(&s.anchor, w, 5), 1);
    EXPECT_EQ(VuStopTimer(&s.anchor, w, 5), 0);
    EXPECT_EQ(VuPeekMessage(&s.anchor, &m, 0, 0, 0, 1), 0);
}

TEST(Queue, TimeBeforeATimerStartsIsNotCounted) {
    BareSpine s;
    VuHandle w = s.Make(1, 0, 0, 5, 5);
    MessageRec m;
    EXPECT_EQ(VuPeekMessage(&s.anchor, &m, 0, 0, 0, 1), 0);
    FakeTimeOfDay() += 500;  // busy, no check meanwhile
    ASSERT_EQ(VuStartTimer(&s.anchor, w, 5, 100), 5u);
    EXPECT_EQ(VuPeekMessage(&s.anchor, &m, 0, 0, 0, 1), 0);
    FakeTimeOfDay() += 99;
    EXPECT_EQ(VuPeekMessage(&s.anchor, &m, 0, 0, 0, 1), 0);
    FakeTimeOfDay() += 1;
    ASSERT_EQ(VuPeekMessage(&s.anchor, &m, 0, 0, 0, 1), 1);
    EXPECT_EQ(T4(m), (Trace{w, VM_TIMER, 5, 0}));
    // Restarting a running timer starts its period again from now.
    FakeTimeOfDay() += 60;
    ASSERT_EQ(VuStartTimer(&s.anchor, w, 5, 100), 5u);
    FakeTimeOfDay() += 60;
    EXPECT_EQ(VuPeekMessage(&s.anchor, &m, 0, 0, 0, 1), 0);
}

TEST(Queue, TimerTableRules) {
    BareSpine s;
    VuHandle a = s.Make(1, 0, 0, 5, 5);
    VuHandle b = s.Make(1, 0, 0, 5, 5);
    // Id 0 would answer 0 like a refusal: refused, and nothing is started.
    EXPECT_EQ(VuStartTimer(&s.anchor, a, 0, 10), 0u);
    EXPECT_EQ(g_vu.timerCount, 0);
    EXPECT_EQ(VuStartTimer(&s.anchor, 0x80000FFF, 1, 10), 0u);
    EXPECT_EQ(VuStartTimer(&s.anchor, 3, 1, 10), 0u);
    for (uint32_t id = 1; id <= 40; id++) ASSERT_EQ(VuStartTimer(&s.anchor, a, id, 1000), id);
    EXPECT_EQ(VuStartTimer(&s.anchor, b, 41, 10), 0u);  // a 41st is refused
    EXPECT_EQ(VuStartTimer(&s.anchor, a, 3, 0), 3u);    // same id: updated in place
    EXPECT_EQ(g_vu.timerCount, 40);
    MessageRec m;
    VuPeekMessage(&s.anchor, &m, 0, 0, 0, 1);
    ASSERT_EQ(VuPeekMessage(&s.anchor, &m, a, 0, 0, 1), 1);
    EXPECT_EQ(m.p1, 3u);
    EXPECT_EQ(VuPeekMessage(&s.anchor, &m, b, 0, 0, 1), 0);  // filter excludes a's timers
    // A destroyed window takes its timers with it.
    VuDestroyWindow(a);
    EXPECT_EQ(g_vu.timerCount, 0);
}

TEST(Queue, MessageTimeStaysMonotonicAcrossMidnights) {
    BareSpine s;
    VuHandle w = s.Make(1, 0, 0, 5, 5);
    const uint32_t day = 86400000;
    FakeTimeOfDay() = day - 30;
    MessageRec m;
    VuPeekMessage(&s.anchor, &m, 0, 0, 0, 1);
    VuStartTimer(&s.anchor, w, 1, 50);
    uint32_t last = 0;
    uint32_t fired = 0;
    // Two days and a bit in 10 ms steps of the DOS clock would be slow; step
    // over the two midnights in coarse jumps, with small steps around them.
    uint32_t steps[] = {10, 10, 10, 10, 10, 3600000, 40000000, 46799970, 10, 10, 10, 10};
    for (uint32_t st : steps) {
        FakeTimeOfDay() = (FakeTimeOfDay() + st) % day;
        if (VuPeekMessage(&s.anchor, &m, 0, 0, 0, 1)) {
            fired++;
            EXPECT_GE(m.time, last);
            last = m.time;
        }
        VuPostMessage(w, 0x9001, 0, 0);
        ASSERT_EQ(VuPeekMessage(&s.anchor, &m, 0, 0x9001, 0x9001, 1), 1);
        EXPECT_GE(m.time, last);
        last = m.time;
    }
    EXPECT_EQ(last, 90400060u);  // the sum of the steps: every one counted once
    EXPECT_GE(fired, 3u);
}

// After the queue is gone, calls that need it answer failure.
TEST(Queue, NoCurrentQueueAfterDestroy) {
    BareSpine s;
    VuHandle w = s.Make(1, 0, 0, 5, 5);
    VuPostMessage(0, 0x9001, 0, 0);
    EXPECT_EQ(VuDestroyQueue(s.app), 1);
    s.app = nullptr;
    EXPECT_EQ(g_vu.currentQueue, nullptr);
    EXPECT_EQ(VuLookupHandle(w), nullptr);  // its windows went with it
    MessageRec m{};
    EXPECT_EQ(VuPeekMessage(&s.anchor, &m, 0, 0, 0, 1), 0);
    EXPECT_EQ(VuGetMessage(&s.anchor, &m, 0, 0, 0), 0);
    EXPECT_EQ(VuPostMessage(0, 0x9001, 0, 0), 0);
    Point pt;
    EXPECT_EQ(VuQueryMsgPos(&s.anchor, &pt), 0);
    EXPECT_EQ(VuSetAccelTable(&s.anchor, nullptr, 0), 0);
    EXPECT_EQ(s.Make(1, 0, 0, 5, 5), 0u);
    EXPECT_EQ(VuDestroyQueue(nullptr), 0);
    // Windows of the system input queue still take posts.
    EXPECT_EQ(VuPostMessage(1, 0x9001, 0, 0), 1);
}

TEST(Queue, DestroyedWindowLeavesNothingQueued) {
    BareSpine s;
    VuHandle w = s.Make(1, 0, 0, 5, 5);
    VuHandle keep = s.Make(1, 0, 0, 5, 5);
    VuPostMessage(w, 0x9001, 0, 0);
    VuPostMessage(keep, 0x9002, 0, 0);
    VuPostMessage(w & 0x7FFFFFFF, 0x9003, 0, 0);
    VuQueuePut(g_vu.sysQueue, w, VM_CHAR, 0, 0);
    VuPostMessage(w, VM_SEMAPHORE3, 1, 0);
    VuStartTimer(&s.anchor, w, 1, 0);
    VuDestroyWindow(w);
    // keep, uncovered where w lay over it, repaints.
    EXPECT_EQ(Drain(&s.anchor), (std::vector<Trace>{{keep, 0x9002, 0, 0}, {keep, VM_PAINT, 0, 0}}));
    EXPECT_EQ(g_vu.sysQueue->count, 0);
    EXPECT_EQ(s.app->semWindow[2], 0u);
}

TEST(Queue, DefaultProcedureAnswers) {
    BareSpine s;
    VuHandle owner = s.Make(1, 100, 100, 50, 50);
    VuHandle w = s.Make(1, 110, 120, 10, 10, VU_STYLE_VISIBLE, 0, VU_HWND_TOP, owner);
    VuHandle child = s.Make(owner, 0, 0, 5, 5);
    EXPECT_EQ(VuDefWindowProc(w, 9, 0, 0), 9);
    EXPECT_EQ(VuDefWindowProc(w, 52, 0, 0), 1);
    EXPECT_EQ(VuDefWindowProc(w, VM_QUERYCONTROLPOINTER, 1, 77), 77);
    EXPECT_EQ(VuDefWindowProc(w, VM_HITTEST, 0, 0), 0);
    VuLookupHandle(w)->style |= VU_STYLE_DISABLED;
    EXPECT_EQ(VuDefWindowProc(w, VM_HITTEST, 0, 0), -3);
    int32_t four[4] = {9, 9, 9, 9};
    EXPECT_EQ(VuDefWindowProc(w, VM_QUERYCURSORPOINT, (uint32_t)(uintptr_t)four, 0), 1);
    EXPECT_EQ(four[0], -1);
    EXPECT_EQ(four[1], -1);
    EXPECT_EQ(four[2], 0);
    EXPECT_EQ(four[3], 0);
    WindowParams wp = {1, 5, 0, 6, 0, 7, 0};
    EXPECT_EQ(VuDefWindowProc(w, VM_QUERYPARAMS, (uint32_t)(uintptr_t)&wp, 0), 0);
    EXPECT_EQ(wp.textLength + wp.presParamLength + wp.ctlDataLength, 0u);

    TraceLog().clear();
    // Keys go to the owner; mouse points are converted to the owner's coordinates.
    VuDefWindowProc(w, VM_CHAR, 1, 2);
    VuDefWindowProc(w, 1060, 3, 4);
    VuDefWindowProc(w, VM_MOUSE1UP, (2u << 16) | 3u, 0);
    VuDefWindowProc(w, VM_MOUSE2DOUBLE, (0xFFFFu << 16) | 0xFFFEu, 0);  // (-2, -1)
    // Help goes to the parent unless it is the desktop.
    VuDefWindowProc(child, VM_HELP, 5, 6);
    VuDefWindowProc(w, VM_HELP, 5, 6);
    // Focus notices go to the owner, else the parent, never the desktop.
    VuDefWindowProc(w, VM_FOCUSNOTIFY, 7, 1);
    VuDefWindowProc(child, VM_FOCUSNOTIFY, 8, 0);
    VuDefWindowProc(owner, VM_FOCUSNOTIFY, 9, 0);
    std::vector<Trace> want = {
        {owner, VM_CHAR, 1, 2},
        {owner, 1060, 3, 4},
        {owner, VM_MOUSE1UP, (22u << 16) | 13u, 0},
        {owner, VM_MOUSE2DOUBLE, (19u << 16) | 8u, 0},
        {owner, VM_HELP, 5, 6},
        {owner, VM_FOCUSNOTIFY, 7, 1},
        {owner, VM_FOCUSNOTIFY, 8, 0},
    };
    EXPECT_EQ(TraceLog(), want);

    // Position changes turn into VM_SIZE and VM_SHOW.
    TraceLog().clear();
    PositionRec two[2] = {{VU_POS_SIZE | VU_POS_SHOW, 40, 30, 0, 0, 0, w, {0, 0}},
                          {0, 20, 10, 0, 0, 0, w, {0, 0}}};
    VuSendMessage(w, VM_POSITIONCHANGED, (uint32_t)(uintptr_t)two, 0);
    two[0].flags = VU_POS_HIDE;
    VuSendMessage(w, VM_POSITIONCHANGED, (uint32_t)(uintptr_t)two, 0);
    uint32_t pr = (uint32_t)(uintptr_t)two;
    want = {{w, VM_POSITIONCHANGED, pr, 0},
            {w, VM_SIZE, (20u << 16) | 10u, (40u << 16) | 30u},
            {w, VM_SHOW, 1, 0},
            {w, VM_POSITIONCHANGED, pr, 0},
            {w, VM_SHOW, 0, 0}};
    EXPECT_EQ(TraceLog(), want);
}

TEST(Queue, DestroyQueueTakesItsWindowsFromBothTrees) {
    BareSpine s;
    VuHandle a = s.Make(1, 0, 0, 5, 5);
    VuHandle b = s.Make(2, 0, 0, 5, 5);
    VuHandle a1 = s.Make(a, 0, 0, 5, 5);
    QueueRec* other = MakeBareQueue(4);
    g_vu.currentQueue = other;
    VuHandle c = s.Make(1, 0, 0, 5, 5);
    TraceLog().clear();
    EXPECT_EQ(VuDestroyQueue(s.app), 1);
    s.app = nullptr;
    for (VuHandle h : {a, b, a1}) EXPECT_EQ(VuLookupHandle(h), nullptr);
    EXPECT_NE(VuLookupHandle(c), nullptr);
    EXPECT_EQ(g_vu.currentQueue, other);  // another queue stays current
    EXPECT_EQ(Only(VM_DESTROY).size(), 3u);
    VuDestroyQueue(other);
}
