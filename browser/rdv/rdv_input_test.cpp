// Pointer and key events from the page window to the host: the key table,
// the modifier flags, characters, the input flag, the pointer's point and
// clamping, the button state rules, a failed send, and the PC's own mouse
// and keyboard over the page. The host records what arrives; the expected
// events are written from the wire's tables.
#include <stdio.h>

#include "doc_layout.h"
#include "js_test_box.h"
#include "rdv_fixture.h"
#include "vu_window.h"

const int g_StubDialUp = 0;

namespace {

const int kW = 400, kH = 300;

std::string KeyEvent(int flags, int code) {
    char b[32];
    snprintf(b, sizeof b, "key 0x%02x %d", flags, code);
    return b;
}
std::string PointerEvent(int x, int y) {
    return "pointer " + std::to_string(x) + " " + std::to_string(y);
}

struct InputTest : RdvTest {
    ViewerElement* viewer = nullptr;

    // A viewer page whose applet has the parameters; the screen is kW x kH.
    void Connect(const std::vector<std::pair<std::string, std::string>>& params = {}) {
        RdvScenario s;
        s.width = kW;
        s.height = kH;
        Scenario(s);
        Navigate(ViewerPage(Applet(params)));
        viewer = Viewer();
        ASSERT_NE(viewer, nullptr);
        ASSERT_TRUE(DocViewerActive(g_TopFrame));
        // The PC's pointer away from the page: the window system's own
        // pointer messages (at a capture's end) are not over the viewer.
        v.Mouse(0, 0, 0);
        ASSERT_EQ(LayoutElementRect(viewer, g_TopFrame).right -
                      LayoutElementRect(viewer, g_TopFrame).left,
                  kW);
    }
    // The host's record once n events other than update requests and the
    // handshake's have come (or the time is up).
    static RdvRecord WaitInput(size_t n) {
        RdvRecord r = Record(1);
        for (int i = 0; i < 50 && Input(r).size() < n; ++i)
            r = host.Wait(1, (int)r.events.size() + 1, false, 0, "viewer", 5);
        return r;
    }
    // Runs the PC (its keyboard's releases come with time) until the host
    // has n events other than update requests and the handshake's.
    RdvRecord DrainUntil(size_t n) {
        RdvRecord r = Record(1);
        for (int i = 0; i < 400 && Input(r).size() < n; ++i) {
            v.s.Drain();
            r = host.Wait(1, (int)r.events.size() + 1, false, 0, "viewer", 0.025);
        }
        return r;
    }
    // Nothing more arrives: an update request sent after whatever was sent
    // before reaches the host behind it.
    static std::vector<std::string> InputSoFar(RdvTest& t) {
        const int updates = Updates(Record(1));
        t.Tick(RDV_TIMER_REFRESH);
        RdvRecord r = Record(1);
        for (int i = 0; i < 50 && Updates(r) <= updates; ++i)
            r = host.Wait(1, (int)r.events.size() + 1, false, 0, "viewer", 5);
        EXPECT_GT(Updates(r), updates);
        return Input(r);
    }
    static int Updates(const RdvRecord& r) {
        return (int)std::count(r.events.begin(), r.events.end(), std::string("update"));
    }

    // A key message as the window system gives it to the page window.
    void Key(uint32_t p1, uint32_t p2) {
        VuSendMessage(g_TopFrame->pageWindow, VM_CHAR, p1 | 1u << 16, p2);
        v.s.Drain();
    }
    // A pointer message at the element's point (x right, y down from its
    // top-left pixel), which may lie outside it.
    void Pointer(uint32_t msg, int x, int y) {
        const Rect at = LayoutElementRect(viewer, g_TopFrame);
        const int wx = at.left + x, wy = at.top - 1 - y;
        VuSendMessage(g_TopFrame->pageWindow, msg, (uint32_t)(uint16_t)wx | (uint32_t)wy << 16, 0);
        v.s.Drain();
    }
};

// The host's key code of each virtual key: every other sends nothing, with
// or without a character beside it.
TEST_F(InputTest, EveryVirtualKeySendsItsCode) {
    Connect();
    const std::vector<std::pair<int, int>> table = {
        {5, 8},   {6, 9},   {7, 9},   {8, 10},  {15, 27}, {16, 32}, {17, 2},  {18, 3},
        {19, 1},  {20, 0},  {21, 6},  {22, 4},  {23, 7},  {24, 5},  {26, 14}, {27, 127},
        {30, 10}, {32, 17}, {33, 18}, {34, 19}, {35, 20}, {36, 21}, {37, 22}, {38, 23},
        {39, 24}, {40, 25}, {41, 26}, {42, 28}, {43, 29}};
    std::vector<std::string> want;
    for (uint32_t vk = 0; vk < 64; ++vk) {
        Key(VU_KC_VIRTUALKEY | VU_KC_CHAR, vk << 16 | 'q');
        for (const auto& row : table)
            if ((uint32_t)row.first == vk) want.push_back(KeyEvent(8, row.second));
    }
    EXPECT_EQ(InputSoFar(*this), want);
}

// Press or release, Shift, Ctrl and Alt: on a virtual key and on a
// character.
TEST_F(InputTest, TheFlagsByteHoldsTheReleaseAndTheModifiers) {
    Connect();
    // Ctrl+Alt with virtual key 27: 0x68, 127 pressed, 0x69, 127 released.
    Key(VU_KC_CTRL | VU_KC_ALT | VU_KC_VIRTUALKEY, 27u << 16);
    Key(VU_KC_CTRL | VU_KC_ALT | VU_KC_VIRTUALKEY | VU_KC_KEYUP, 27u << 16);
    std::vector<std::string> want = {KeyEvent(0x68, 127), KeyEvent(0x69, 127)};
    for (uint32_t m = 0; m < 16; ++m) {
        const uint32_t p1 = (m & 1 ? VU_KC_KEYUP : 0) | (m & 2 ? VU_KC_SHIFT : 0) |
                            (m & 4 ? VU_KC_CTRL : 0) | (m & 8 ? VU_KC_ALT : 0);
        const int flags =
            (m & 1 ? 9 : 8) | (m & 2 ? 0x10 : 0) | (m & 4 ? 0x20 : 0) | (m & 8 ? 0x40 : 0);
        Key(p1 | VU_KC_VIRTUALKEY | VU_KC_SCANCODE, 27u << 16);
        want.push_back(KeyEvent(flags, 127));
        Key(p1 | (m & 1 ? 0 : VU_KC_CHAR), 'k');
        want.push_back(KeyEvent(flags, 'k'));
    }
    EXPECT_EQ(InputSoFar(*this), want);
    const std::string raw = Record(1).raw;
    EXPECT_EQ(raw.substr(3, 4), std::string("\x68\x7f\x69\x7f", 4));
}

// Characters 32 to 126 are sent, nothing else: control characters, bytes
// above 126, double-byte characters.
TEST_F(InputTest, OnlyPrintableCharactersAreSent) {
    Connect();
    std::vector<std::string> want;
    for (uint32_t c = 0; c < 256; ++c) {
        Key(VU_KC_CHAR, c);
        if (c >= 32 && c <= 126) want.push_back(KeyEvent(8, (int)c));
    }
    // Double-byte characters: the lead byte low, the second byte above it.
    for (uint32_t dbcs : {0x4082u, 0xA082u, 0x4081u, 0x9FE0u, 0x40FCu}) Key(VU_KC_CHAR, dbcs);
    Key(VU_KC_CHAR | VU_KC_KEYUP, 0xA082u);
    // The release the window system makes of a key: no character flag, the
    // scan code above the character.
    Key(VU_KC_KEYUP | VU_KC_PREVDOWN | VU_KC_SCANCODE, 0x1E << 8 | 'a');
    want.push_back(KeyEvent(9, 'a'));
    EXPECT_EQ(InputSoFar(*this), want);
}

// Without EventReport=enable the page's pointer and keys send nothing.
TEST_F(InputTest, NothingIsSentWithoutTheInputFlag) {
    Connect({{"EventReport", "disable"}});
    ASSERT_EQ(+viewer->eventReport, 0);
    Pointer(VM_MOUSEMOVE, 30, 40);
    Pointer(VM_MOUSE1DOWN, 30, 40);
    Pointer(VM_MOUSE1UP, 31, 41);
    Pointer(VM_MOUSE2DOWN, 31, 41);
    Pointer(VM_MOUSE2UP, 31, 41);
    Key(VU_KC_CHAR, 'x');
    Key(VU_KC_VIRTUALKEY, 27u << 16);
    EXPECT_EQ(InputSoFar(*this), std::vector<std::string>{});
    EXPECT_TRUE(DocViewerActive(g_TopFrame));
}

// The point: 4, x low, y low, then the high nibbles; sent only when it
// moved from the last one sent (which starts at 0, 0).
TEST_F(InputTest, ThePointIsSentWhenItMoves) {
    Connect();
    Pointer(VM_MOUSEMOVE, 0, 0);  // where the last point starts
    Pointer(VM_MOUSEMOVE, 300, 260);
    Pointer(VM_MOUSEMOVE, 300, 260);
    Pointer(VM_MOUSEMOVE, 255, 256);
    Pointer(VM_MOUSEMOVE, kW - 1, kH - 1);
    EXPECT_EQ(InputSoFar(*this),
              (std::vector<std::string>{PointerEvent(300, 260), PointerEvent(255, 256),
                                        PointerEvent(kW - 1, kH - 1)}));
    const std::string raw = Record(1).raw;
    EXPECT_NE(raw.find(std::string("\x04\x2c\x04\x11", 4)), std::string::npos);
    EXPECT_NE(raw.find(std::string("\x04\xff\x00\x10", 4)), std::string::npos);
}

// A button held down over the viewer keeps the pointer the remote desktop's
// outside it: the point is clamped into the screen.
TEST_F(InputTest, APointOutsideTheScreenIsClamped) {
    Connect();
    const Rect at = LayoutElementRect(viewer, g_TopFrame);
    ASSERT_GT(at.left, 2);
    Pointer(VM_MOUSE1DOWN, 5, 6);
    Pointer(VM_MOUSEMOVE, -at.left, kH + 20);
    Pointer(VM_MOUSEMOVE, kW + 30, -2);
    Pointer(VM_MOUSEMOVE, kW, kH);
    Pointer(VM_MOUSE1UP, -1, 100);
    EXPECT_EQ(InputSoFar(*this),
              (std::vector<std::string>{PointerEvent(5, 6), "left down", PointerEvent(0, kH - 1),
                                        PointerEvent(kW - 1, 0), PointerEvent(kW - 1, kH - 1),
                                        PointerEvent(0, 100), "left up"}));
}

// Each button's state is kept: a press while it is down first releases it,
// a release while it is up first presses it.
TEST_F(InputTest, TheHostSeesEveryPressWithItsRelease) {
    Connect();
    Pointer(VM_MOUSE1DOWN, 10, 10);
    Pointer(VM_MOUSE1DOWN, 10, 10);
    Pointer(VM_MOUSE1UP, 10, 10);
    Pointer(VM_MOUSE1UP, 10, 10);
    Pointer(VM_MOUSE2UP, 11, 10);
    Pointer(VM_MOUSE2DOWN, 11, 10);
    Pointer(VM_MOUSE2DOWN, 11, 10);
    Pointer(VM_MOUSE2UP, 11, 10);
    EXPECT_EQ(InputSoFar(*this),
              (std::vector<std::string>{PointerEvent(10, 10), "left down", "left up", "left down",
                                        "left up", "left down", "left up", PointerEvent(11, 10),
                                        "right down", "right up", "right down", "right up",
                                        "right down", "right up"}));
}

// A pointer message whose send fails closes the socket; the next timer
// ends the connection with the message.
TEST_F(InputTest, AFailedPointerSendEndsTheConnectionAtTheNextTimer) {
    Connect();
    host.Close(1);
    ASSERT_TRUE(WaitClosed(1).ok);
    for (int i = 0; i < 200 && DocViewerActive(g_TopFrame); ++i)
        Pointer(VM_MOUSEMOVE, 1 + i % 2, 1);
    ASSERT_FALSE(DocViewerActive(g_TopFrame));
    EXPECT_EQ(+viewer->connection, -1);
    EXPECT_TRUE(boxes.empty());
    Tick(RDV_TIMER_REFRESH);
    EXPECT_EQ(boxes, std::vector<std::string>{Message(RDV_MSG_ENDED)});
    EXPECT_EQ(titles, std::vector<std::string>{Message(RDV_MSG_TITLE)});
    EXPECT_TRUE(viewer->frameBuffer == nullptr);
    EXPECT_EQ(ViewerTimers(), 0);
}

// A key whose send fails ends the connection with the message at once.
TEST_F(InputTest, AFailedKeySendEndsTheConnection) {
    Connect();
    host.Close(1);
    ASSERT_TRUE(WaitClosed(1).ok);
    for (int i = 0; i < 200 && DocViewerActive(g_TopFrame); ++i) Key(VU_KC_CHAR, 'z');
    ASSERT_FALSE(DocViewerActive(g_TopFrame));
    EXPECT_EQ(boxes, std::vector<std::string>{Message(RDV_MSG_ENDED)});
    EXPECT_TRUE(viewer->frameBuffer == nullptr);
    EXPECT_EQ(ViewerTimers(), 0);
}

// The PC's own mouse and keyboard over the page: a click on the remote
// screen, then keys typed; the host receives them in order.
TEST_F(InputTest, ThePCsMouseAndKeyboardReachTheHost) {
    Connect();
    const Rect at = LayoutElementRect(viewer, g_TopFrame);
    Point p = {at.left + 20, at.top - 1 - 30};  // the element's (20, 30)
    VuMapWindowPoints(g_TopFrame->pageWindow, VU_HWND_DESKTOP, &p, 1);
    v.Mouse(p.x, p.y, 0);
    v.Mouse(p.x, p.y, 1);
    v.Mouse(p.x + 5, p.y - 7, 1);
    v.Mouse(p.x + 5, p.y - 7, 0);
    ASSERT_EQ(VuQueryFocus(VU_HWND_DESKTOP), g_TopFrame->pageWindow);
    RdvRecord r = WaitInput(4);
    EXPECT_EQ(Input(r), (std::vector<std::string>{PointerEvent(20, 30), "left down",
                                                  PointerEvent(25, 37), "left up"}));
    // "a", then F1; each release follows from the keyboard's timing.
    JsTestTypeKey(KeyOf('a'));
    DrainUntil(6);
    JsTestTypeKey(0x3B00);
    DrainUntil(8);
    r = WaitInput(8);
    EXPECT_EQ(Input(r), (std::vector<std::string>{
                            PointerEvent(20, 30), "left down", PointerEvent(25, 37), "left up",
                            KeyEvent(8, 'a'), KeyEvent(9, 'a'), KeyEvent(8, 17), KeyEvent(9, 17)}));
}

// While a send waits for a host that stopped reading, the messages that the
// wait lets run -- the update timer, pointer moves, keys -- start no send of
// their own: the wait is never entered again from inside itself.
struct Stall {
    static inline int depth, deepest, polls;
    static inline VuHandle window;
    static inline uint32_t point;
    static int Progress(int code) {
        if (code != PC_POLL) return NavRecordProgress(code);
        ++polls;
        ++depth;
        deepest = depth > deepest ? depth : deepest;
        if (depth < 4) {
            VuSendMessage(window, VM_TIMER, RDV_TIMER_REFRESH, 0);
            point ^= 1;  // a point one pixel beside the last
            VuSendMessage(window, VM_MOUSEMOVE, point, 0);
            VuSendMessage(window, VM_CHAR, VU_KC_CHAR | 1u << 16, 'q');
        }
        --depth;
        return polls < 4 ? 1 : 0;  // then the user gives up the wait
    }
};

struct StallTest : InputTest {
    // The send that waits is a key's or a pointer move's.
    void Run(bool keys) {
        RdvScenario s;
        s.width = kW;
        s.height = kH;
        s.stall = true;
        Scenario(s);
        Navigate(ViewerPage());
        viewer = Viewer();
        ASSERT_NE(viewer, nullptr);
        ASSERT_TRUE(DocViewerActive(g_TopFrame));
        v.Mouse(0, 0, 0);
        ASSERT_TRUE(host.Wait(1, 2).ok);  // the offer and the first update request
        const Rect at = LayoutElementRect(viewer, g_TopFrame);
        Stall::window = g_TopFrame->pageWindow;
        Stall::point = (uint32_t)(uint16_t)(at.left + 1) | (uint32_t)(at.top - 2) << 16;
        Stall::depth = Stall::deepest = Stall::polls = 0;
        g_ProgressCallback = Stall::Progress;
        // Keys or moves until one of them has to wait.
        for (long i = 0; i < 4000000 && !Stall::polls && DocViewerActive(g_TopFrame); ++i) {
            if (keys) {
                VuSendMessage(g_TopFrame->pageWindow, VM_CHAR, VU_KC_CHAR | 1u << 16, 'k');
            } else {
                Stall::point ^= 1;
                VuSendMessage(g_TopFrame->pageWindow, VM_MOUSEMOVE, Stall::point, 0);
            }
        }
        g_ProgressCallback = NavRecordProgress;
        EXPECT_EQ(Stall::polls, 4);
        EXPECT_EQ(Stall::deepest, 1);
        // The wait given up ended the connection, with the message once.
        if (DocViewerActive(g_TopFrame)) ADD_FAILURE() << "still connected";
        Tick(RDV_TIMER_REFRESH);
        EXPECT_EQ(boxes, std::vector<std::string>{Message(RDV_MSG_ENDED)});
        EXPECT_EQ(ViewerTimers(), 0);
    }
};

TEST_F(StallTest, APointerSendWaitingForTheHostIsNotEnteredAgain) { Run(false); }
TEST_F(StallTest, AKeySendWaitingForTheHostIsNotEnteredAgain) { Run(true); }

}  // namespace
