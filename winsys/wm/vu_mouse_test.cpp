// Mouse input on a test PC: scripted host pointer events through the PC's
// mouse driver and the window system's handler, against the messages the
// loop delivers (window, number, point), and the pointer on the screen when
// the display driver refuses to move it.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <map>
#include <string>

#include "vu_mouse_fixture.h"

namespace {

uint32_t P(int32_t x, int32_t y) { return (uint32_t)y << 16 | ((uint32_t)x & 0xFFFF); }

// Refuses VM_HITTEST (answers nonzero) and records its point.
uint32_t g_hitTestPoint;
int32_t RefusingProc(VuHandle w, uint32_t msg, uint32_t p1, uint32_t p2) {
    if (msg == VM_HITTEST) {
        g_hitTestPoint = p1;
        return 1;
    }
    return VuDefWindowProc(w, msg, p1, p2);
}
// Takes every point, though disabled.
int32_t AcceptingProc(VuHandle w, uint32_t msg, uint32_t p1, uint32_t p2) {
    if (msg == VM_HITTEST) return 0;
    return VuDefWindowProc(w, msg, p1, p2);
}

struct Input : MouseFixture {
    VuHandle A = 0, B = 0, C = 0, D = 0, E = 0, F = 0;
    std::map<VuHandle, std::string> names;

    void SetUp() override {
        MouseFixture::SetUp();
        if (HasFatalFailure()) return;
        AnchorBlock* a = &spine->anchor;
        VuRegisterClass(a, VuClassName("Refuse"), RefusingProc, VU_CLASS_HITTEST, 0);
        VuRegisterClass(a, VuClassName("Accept"), AcceptingProc, VU_CLASS_HITTEST, 0);
        A = spine->Make(1, 100, 100, 200, 150);  // screen 100..300 x 100..250
        B = spine->Make(A, 20, 30, 50, 40);      // screen 120..170 x 130..170
        C = spine->Make(1, 400, 100, 100, 100);  // screen 400..500 x 100..200
        D = spine->Make(C, 10, 10, 30, 30, VU_STYLE_VISIBLE | VU_STYLE_DISABLED);
        E = VuCreateWindow(C, VuClassName("Refuse"), "", VU_STYLE_VISIBLE, 50, 50, 30, 30, 0,
                           VU_HWND_TOP, 0, 0, 0);
        F = VuCreateWindow(C, VuClassName("Accept"), "", VU_STYLE_VISIBLE | VU_STYLE_DISABLED, 10,
                           60, 20, 20, 0, VU_HWND_TOP, 0, 0, 0);
        BareSpine::Validate(g_vu.desktop);
        names = {{A, "A"}, {B, "B"}, {C, "C"}, {D, "D"}, {E, "E"}, {F, "F"}, {0, "none"}};
        const VuHandle desktop = g_vu.desktop->handle;  // a copy: the record is packed
        names[desktop] = "desktop";
    }
    std::string Name(VuHandle h) { return names.count(h) ? names[h] : "?"; }
    // The mouse messages the loop takes now, as "window number x,y".
    std::vector<std::string> Take() {
        std::vector<std::string> got;
        MessageRec m;
        while (VuPeekMessage(&spine->anchor, &m, 0, 0, 0, 1))
            got.push_back(Name(m.window) + " " + std::to_string(m.msg) + " " +
                          std::to_string((int16_t)(m.p1 & 0xFFFF)) + "," +
                          std::to_string((int16_t)(m.p1 >> 16)));
        return got;
    }
    // A later script starts far from the last click, over the desktop.
    void Rest() {
        FakeTimeOfDay() += 10000;
        VuSetCapture(1, 0);
        g_vu.sysValues[0] = 0;
        HostMouse(600, 20, 0);
        Take();
    }
};

struct Ev {
    int32_t x, y;
    unsigned buttons;
    uint32_t after;  // ms since the previous event
};

TEST_F(Input, ScriptedEventsGiveTheirMessages) {
    struct Case {
        const char* name;
        std::function<void(Input&)> setup;
        std::vector<Ev> events;
        std::vector<std::string> want;
    } cases[] = {
        {"a move over a window", nullptr, {{150, 200, 0, 0}}, {"A 112 50,100"}},
        {"a click",
         nullptr,
         {{150, 200, 0, 0}, {150, 200, 1, 10}, {150, 200, 0, 100}},
         {"A 112 50,100", "A 113 50,100", "A 114 50,100", "A 1043 50,100"}},
        {"a double click: no click message after the second release",
         nullptr,
         {{150, 200, 0, 0},
          {150, 200, 1, 10},
          {150, 200, 0, 100},
          {150, 200, 1, 100},
          {150, 200, 0, 100}},
         {"A 112 50,100", "A 113 50,100", "A 114 50,100", "A 1043 50,100", "A 115 50,100",
          "A 114 50,100"}},
        {"a second press after 501 ms is no double click",
         nullptr,
         {{150, 200, 0, 0},
          {150, 200, 1, 10},
          {150, 200, 0, 100},
          {150, 200, 1, 401},
          {150, 200, 0, 100}},
         {"A 112 50,100", "A 113 50,100", "A 114 50,100", "A 1043 50,100", "A 113 50,100",
          "A 114 50,100", "A 1043 50,100"}},
        {"a second press 4 units away is a double click",
         nullptr,
         {{150, 200, 0, 0},
          {150, 200, 1, 10},
          {150, 200, 0, 10},
          {154, 196, 0, 10},
          {154, 196, 1, 10},
          {154, 196, 0, 10}},
         {"A 112 50,100", "A 113 50,100", "A 114 50,100", "A 1043 50,100", "A 112 54,96",
          "A 115 54,96", "A 114 54,96"}},
        {"a second press 5 units away is not",
         nullptr,
         {{150, 200, 0, 0},
          {150, 200, 1, 10},
          {150, 200, 0, 10},
          {155, 200, 0, 10},
          {155, 200, 1, 10},
          {155, 200, 0, 10}},
         {"A 112 50,100", "A 113 50,100", "A 114 50,100", "A 1043 50,100", "A 112 55,100",
          "A 113 55,100", "A 114 55,100", "A 1043 55,100"}},
        {"a release after 500 ms gives no click",
         nullptr,
         {{150, 200, 0, 0}, {150, 200, 1, 10}, {150, 200, 0, 501}},
         {"A 112 50,100", "A 113 50,100", "A 114 50,100"}},
        {"button 2",
         nullptr,
         {{150, 200, 0, 0},
          {150, 200, 2, 10},
          {150, 200, 0, 10},
          {150, 200, 2, 10},
          {150, 200, 0, 10}},
         {"A 112 50,100", "A 116 50,100", "A 117 50,100", "A 1046 50,100", "A 118 50,100",
          "A 117 50,100"}},
        {"swapped buttons: the left one gives 116, 117, 1046, 118",
         [](Input&) { g_vu.sysValues[0] = 1; },
         {{150, 200, 0, 0},
          {150, 200, 1, 10},
          {150, 200, 0, 10},
          {150, 200, 1, 10},
          {150, 200, 0, 10}},
         {"A 112 50,100", "A 116 50,100", "A 117 50,100", "A 1046 50,100", "A 118 50,100",
          "A 117 50,100"}},
        {"swapped buttons: the right one gives 113, 114, 1043",
         [](Input&) { g_vu.sysValues[0] = 1; },
         {{150, 200, 0, 0}, {150, 200, 2, 10}, {150, 200, 0, 10}},
         {"A 112 50,100", "A 113 50,100", "A 114 50,100", "A 1043 50,100"}},
        {"a press after a press of the other button is no double click",
         nullptr,
         {{150, 200, 0, 0},
          {150, 200, 1, 10},
          {150, 200, 0, 10},
          {150, 200, 2, 10},
          {150, 200, 0, 10}},
         {"A 112 50,100", "A 113 50,100", "A 114 50,100", "A 1043 50,100", "A 116 50,100",
          "A 117 50,100", "A 1046 50,100"}},
        {"a child takes its part of the parent",
         nullptr,
         {{130, 140, 0, 0}, {130, 140, 1, 10}},
         {"B 112 10,10", "B 113 10,10"}},
        {"a disabled child of class style 0 is skipped: its parent gets the message",
         nullptr,
         {{415, 115, 0, 0}},
         {"C 112 15,15"}},
        {"a child that refuses VM_HITTEST is skipped; one that accepts is not",
         nullptr,
         {{455, 155, 0, 0}, {415, 165, 0, 10}},
         {"C 112 55,55", "F 112 5,5"}},
        {"the capture window gets every message, in its own coordinates",
         [](Input& t) { EXPECT_EQ(VuSetCapture(1, t.A), 1); },
         {{450, 150, 0, 0}, {450, 150, 1, 10}, {50, 50, 1, 10}, {50, 50, 0, 10}},
         {"A 112 350,50", "A 113 350,50", "A 112 -50,-50", "A 114 -50,-50"}},
        {"outside every window the desktop gets it",
         nullptr,
         {{610, 30, 0, 0}},
         {"desktop 112 610,30"}},
        {"a press that comes with a move: the press first, then the move",
         nullptr,
         {{150, 200, 0, 0}, {160, 210, 1, 10}},
         {"A 112 50,100", "A 113 60,110", "A 112 60,110"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Rest();
        if (k.setup) k.setup(*this);
        std::vector<std::string> got;
        for (const Ev& e : k.events) {
            FakeTimeOfDay() += e.after;
            HostMouse(e.x, e.y, e.buttons);
            for (auto& s : Take()) got.push_back(s);
        }
        EXPECT_EQ(got, k.want);
    }
    EXPECT_EQ(g_hitTestPoint, P(5, 5));  // E's own coordinates
}

// Many moves between two polls leave one VM_MOUSEMOVE, the latest; the
// messages carry the pointer's screen position.
TEST_F(Input, MovesBetweenPollsLeaveOneMoveWithTheLatestPosition) {
    MessageRec m;
    for (int i = 0; i < 5; i++) HostMouse(150 + i, 200, 0);
    EXPECT_EQ(VuPeekMessage(&spine->anchor, &m, 0, 0, 0, 0), 1);  // polls, leaves it queued
    for (int i = 0; i < 5; i++) HostMouse(160 + i, 190, 0);
    EXPECT_EQ(VuPeekMessage(&spine->anchor, &m, 0, 0, 0, 0), 1);
    QueueRec* sys = g_vu.sysQueue;
    ASSERT_EQ(sys->count, 1);
    EXPECT_EQ(sys->msgs[0].msg, VM_MOUSEMOVE);
    EXPECT_EQ(sys->msgs[0].window, A);
    EXPECT_EQ(sys->msgs[0].p1, P(64, 90));
    EXPECT_EQ(sys->msgs[0].x, 164u);
    EXPECT_EQ(sys->msgs[0].y, 190u);
    Point pt;
    ASSERT_EQ(VuQueryPointerPos(1, &pt), 1);
    EXPECT_EQ(pt.x, 164);
    EXPECT_EQ(pt.y, 190);
    EXPECT_TRUE(ShowsPointerAt(164, 190));
    Point at;
    ASSERT_EQ(VuQueryMsgPos(&spine->anchor, &at), 1);
    EXPECT_EQ(at.x, 164);
}

// An event still waiting in the PC reaches the handler only when the
// hand-over lets interrupts on again, after the bits were taken: it stays
// for the next poll, never lost and never taken twice.
TEST_F(Input, AnEventDuringTheHandOverWaitsForTheNextPoll) {
    HostMouse(150, 200, 0);
    Take();
    PcTestMouse(150, 479 - 200, 640, 480, 1);  // no delivery point yet
    std::vector<std::string> got;
    for (int i = 0; i < 3; i++)
        for (auto& s : Take()) got.push_back(s);
    EXPECT_EQ(got, std::vector<std::string>{"A 113 50,100"});
}

// A full system input queue stops the translation; what did not fit is
// dropped, and later input comes through again.
TEST_F(Input, AFullInputQueueDropsTheRest) {
    QueueRec* sys = g_vu.sysQueue;
    HostMouse(150, 200, 0);
    Take();
    while (sys->size - sys->count > 2) VuQueuePut(sys, C, 0x9000, 0, 0);
    HostMouse(150, 200, 1);
    MessageRec m;
    VuPeekMessage(&spine->anchor, &m, 0, 0, 0, 0);
    EXPECT_EQ(sys->count, sys->size - 2);  // the press is gone
    sys->count = 0;
    HostMouse(150, 200, 0);
    // The dropped press never became the last button: no click.
    EXPECT_EQ(Take(), std::vector<std::string>{"A 114 50,100"});
}

TEST_F(Input, CaptureRules) {
    EXPECT_EQ(VuQueryCapture(1), 0u);
    // A handle that names no window is looked up as none: answered 1 while
    // no capture is in force, and nobody holds the capture.
    EXPECT_EQ(VuSetCapture(1, 0x80000FFFu), 1);
    EXPECT_EQ(VuSetCapture(1, VU_HWND_TOP), 1);
    EXPECT_EQ(VuQueryCapture(1), 0u);
    EXPECT_EQ(VuSetCapture(1, A), 1);
    EXPECT_EQ(VuSetCapture(1, C), 0);
    EXPECT_EQ(VuSetCapture(1, 0x80000FFFu), 0);  // nor does it take it from A
    EXPECT_EQ(VuQueryCapture(1), A);             // still A's
    // Releasing reports the pointer again to the window under it.
    HostMouse(450, 150, 0);
    EXPECT_EQ(Take(), std::vector<std::string>{"A 112 350,50"});
    EXPECT_EQ(VuSetCapture(1, 0), 1);
    EXPECT_EQ(VuSetCapture(1, 0), 1);
    EXPECT_EQ(Take(), std::vector<std::string>{"C 112 50,50"});
    // Destroying the capture window releases it.
    EXPECT_EQ(VuSetCapture(1, B), 1);
    VuDestroyWindow(B);
    EXPECT_EQ(VuQueryCapture(1), 0u);
    EXPECT_EQ(VuSetCapture(1, C), 1);
}

TEST_F(Input, WindowFromPoint) {
    VuHandle G = spine->Make(B, 5, 5, 10, 10);  // grandchild of A
    Point over = {30, 40};                      // in A: inside G
    EXPECT_EQ(VuWindowFromPoint(A, &over, 1), G);
    EXPECT_EQ(VuWindowFromPoint(A, &over, 0), B);
    EXPECT_EQ(VuWindowFromPoint(B, &over, 0), 0u);  // outside B's own rectangle
    Point inB = {10, 10};
    EXPECT_EQ(VuWindowFromPoint(B, &inB, 0), G);
    Point onA = {150, 10};
    EXPECT_EQ(VuWindowFromPoint(A, &onA, 0), A);
    Point outside = {200, 10};  // right edge excluded
    EXPECT_EQ(VuWindowFromPoint(A, &outside, 1), 0u);
    Point desk = {130, 140};
    EXPECT_EQ(VuWindowFromPoint(1, &desk, 0), A);
    EXPECT_EQ(VuWindowFromPoint(1, &desk, 1), G);
    EXPECT_EQ(VuWindowFromPoint(0x80000FFFu, &desk, 1), 0u);
    VuShowWindow(A, 0);
    EXPECT_EQ(VuWindowFromPoint(A, &over, 1), 0u);
}

// ---- the display driver refusing pointer work ----

int (*g_realDraw)(DriverRequest*);
int g_refuseDraw;
int DrawUnlessRefused(DriverRequest* r) { return g_refuseDraw ? 1 : g_realDraw(r); }

// A move refused while another driver entry runs (the busy flag set, and
// interrupts on) loses neither the move the loop has not yet taken nor the
// new position: the next poll moves the pointer and reports it.
TEST_F(Input, ARefusedMoveIsMadeLaterAndNotLost) {
    HostMouse(150, 200, 0);  // not yet taken by the loop
    EXPECT_TRUE(ShowsPointerAt(150, 200));
    DriverBusyFlag = 1;
    HostMouse(160, 190, 0);
    EXPECT_TRUE(ShowsPointerAt(150, 200));  // refused: it stays whole where it was
    Point pt;
    VuQueryPointerPos(1, &pt);
    EXPECT_EQ(pt.x, 150);
    DriverBusyFlag = 0;
    EXPECT_EQ(Take(), std::vector<std::string>{"A 112 60,90"});
    EXPECT_TRUE(ShowsPointerAt(160, 190));
    VuQueryPointerPos(1, &pt);
    EXPECT_EQ(pt.x, 160);
    EXPECT_EQ(pt.y, 190);
    // A press while busy still arrives, at the place the pointer reached.
    DriverBusyFlag = 1;
    HostMouse(170, 180, 1);
    DriverBusyFlag = 0;
    EXPECT_EQ(Take(), (std::vector<std::string>{"A 113 70,80", "A 112 70,80"}));
    EXPECT_TRUE(ShowsPointerAt(170, 180));
    // The next event takes the refused move along too.
    DriverBusyFlag = 1;
    HostMouse(180, 180, 1);
    DriverBusyFlag = 0;
    HostMouse(190, 170, 1);
    EXPECT_TRUE(ShowsPointerAt(190, 170));
    EXPECT_EQ(Take(), std::vector<std::string>{"A 112 90,70"});
}

// The driver takes the pointer off but refuses to draw it at the new place:
// it is drawn there later, and its old place is never put back twice.
TEST_F(Input, APointerTakenOffButNotDrawnIsDrawnLater) {
    g_realDraw = g_driver_table.draw_pointer;
    g_driver_table.draw_pointer = DrawUnlessRefused;
    g_refuseDraw = 1;
    HostMouse(200, 100, 0);
    EXPECT_TRUE(ShowsNoPointer());
    Point pt;
    VuQueryPointerPos(1, &pt);
    EXPECT_EQ(pt.x, 200);  // the position is the new one already
    // Hidden and shown meanwhile: nothing is put back that was not saved.
    VuShowPointer(1, 0);
    EXPECT_TRUE(ShowsNoPointer());
    VuShowPointer(1, 1);
    g_refuseDraw = 0;
    EXPECT_EQ(Take(), std::vector<std::string>{"A 112 100,0"});
    EXPECT_TRUE(ShowsPointerAt(200, 100));
    VuShowPointer(1, 0);
    EXPECT_TRUE(ShowsNoPointer());
    VuShowPointer(1, 1);
    g_driver_table.draw_pointer = g_realDraw;
}

// The handler alone, as the driver calls it: equal positions (in pixels)
// add only the button bits.
TEST_F(Input, HandlerRecordsEventsAndThePosition) {
    g_mouse.rec.events = 0;
    PcRegs r = {};
    r.ax = 0x03;  // moved and pressed, but within the same pixel
    r.cx = 320 * 4 + 3;
    r.dx = 479 - 240;
    uint32_t flags = PcSaveFlags();
    PcCli();
    VuMouseEventHandler(&r);
    EXPECT_EQ(g_mouse.rec.events, VU_MOUSE_B1DOWN);
    r.ax = 0x05;
    r.cx = 10 * 4;
    r.dx = 479 - 5;
    VuMouseEventHandler(&r);
    PcRestoreFlags(flags);
    EXPECT_EQ(g_mouse.rec.events, VU_MOUSE_B1DOWN | VU_MOUSE_B1UP | VU_MOUSE_MOVED);
    EXPECT_EQ(g_mouse.rec.x, 10);
    EXPECT_EQ(g_mouse.rec.y, 5);
    EXPECT_TRUE(ShowsPointerAt(10, 5));
}

TEST(MouseSetUp, NoMouseDriverMeansNoButtonsAndNoHandler) {
    char ini[] = "/tmp/nimbro-mouse-XXXXXX";
    int fd = mkstemp(ini);
    ASSERT_GE(fd, 0);
    const char text[] = "[Mouse]\nPresent=no\n";
    ASSERT_EQ(write(fd, text, sizeof text - 1), (ssize_t)(sizeof text - 1));
    close(fd);
    PcTestConfig cfg = {};
    cfg.profile = ini;
    {
        PcTestMachine pc(&cfg);
        ASSERT_TRUE(pc.ok);
        BareSpine spine;
        BareSpine::Validate(g_vu.desktop);
        EXPECT_EQ(VuMouseSetUp(640, 480), 0);
        EXPECT_EQ(g_mouse.handlerInstalled, 0);
        EXPECT_EQ(g_vu.sysValues[44], 1);
        VuMouseRefresh();
        MessageRec m;
        EXPECT_EQ(VuPeekMessage(&spine.anchor, &m, 0, 0, 0, 1), 0);
    }
    unlink(ini);
}

// Set-up programs the driver's ranges and ratio for the screen, centres the
// pointer, and shut-down gives the driver its previous handler back.
TEST(MouseSetUp, RangesCentreAndHandlerExchange) {
    PcTestMachine pc;
    ASSERT_TRUE(pc.ok);
    BareSpine spine;
    SetGraphicsMode();
    ASSERT_EQ(VuMouseSetUp(800, 600), 2);
    EXPECT_EQ(g_mouse.rec.x, 400);
    EXPECT_EQ(g_mouse.rec.y, 300);
    PcRegs r = {};
    r.eax = 0x03;
    PcInt86(0x33, &r);
    EXPECT_EQ(r.cx, 1600);
    EXPECT_EQ(r.dx, 299);
    // The host's far right corner is the range's end.
    PcTestMouse(799, 0, 800, 600, 0);
    PcPoll();
    EXPECT_EQ(g_mouse.reportedX, 799);
    EXPECT_EQ(g_mouse.reportedY, 599);
    VuMouseShutDown();
    r = {};
    r.eax = 0x14;
    PcInt86(0x33, &r);  // swaps in nothing, shows what was there
    EXPECT_EQ(r.cx, 0);
    EXPECT_EQ(r.edx, 0u);
}

}  // namespace
