// The scroll bar on a test PC: its messages and the commands it posts to its
// owner, presses through the PC's mouse driver with the repeat on the
// virtual clock, the thumb drag, keys, and its pictures on the test display
// against pixels worked out here from the bar's measures.
#include <gtest/gtest.h>
#include <pc/pc.h>
#include <pc/pctest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ctl_scroll.h"
#include "gfx_bitmap.h"
#include "gfx_colour.h"
#include "gfx_draw.h"
#include "test_display.h"
#include "vu_keyboard.h"
#include "vu_mouse_fixture.h"
#include "vu_mouse_internal.h"
#include "vu_test_spine.h"
#include "vu_words.h"

namespace {

// Measures of the test set-up: thin borders of 1, arrows of 16 x 10 (vertical)
// and 10 x 16 (horizontal), minimum thumb 22.
enum { kArrowW = 16, kArrowH = 10, kMinThumb = 22, kRepeatDelay = 300, kRepeatPeriod = 50 };
// Device colours of the system colours: 64 + k for system colour -(10 + k).
uint8_t Sys(int32_t colour) { return (uint8_t)(64 + (-colour - 10)); }

// One scroll message as the owner would receive it, taken apart by Pump(): id from the first
// parameter, code and value from the high and low halves of the second.
struct Command {
    uint32_t msg, id, code;
    int32_t value;
    uint32_t at;  // ms since the fixture's clock mark
    // The time is left out, so expected commands can be written without one; the repeat tests
    // compare the times separately.
    bool operator==(const Command& o) const {
        return msg == o.msg && id == o.id && code == o.code && value == o.value;
    }
};
void PrintTo(const Command& c, std::ostream* os) {
    *os << "{" << c.msg << ", id " << c.id << ", code " << c.code << ", value " << c.value
        << ", at " << c.at << "}";
}
// The default id 7 is the window id that Bar() gives its bars, and value 0 is what arrow, page and
// end-of-press commands carry.
Command V(uint32_t code, int32_t value = 0, uint32_t id = 7) {
    return {VM_VSCROLL, id, code, value, 0};
}
Command H(uint32_t code, int32_t value = 0, uint32_t id = 7) {
    return {VM_HSCROLL, id, code, value, 0};
}

// A frame as far as focus goes: VM_FOCUSNOTIFY through VuFrameFocusChange
// (which tells the focus window with VM_SETFOCUS), VM_ACTIVATE in its flags.
int32_t TestFrameProc(VuHandle w, uint32_t m, uint32_t p1, uint32_t p2) {
    WindowRec* r = VuWindowOf(w);
    // A window without a record or frame data falls through to the default procedure.
    FrameData* fd = r ? VuFrameDataOf(r) : nullptr;
    if (fd) {
        switch (m) {
            case VM_FOCUSNOTIFY: {
                // The frame remembers its focus window inside its own data, and VuFrameFocusChange
                // gets a pointer to that field so that it can update it.
                VuHandle* saved = (VuHandle*)((uint8_t*)fd + offsetof(FrameData, focusChild));
                return VuFrameFocusChange(w, p1, saved, fd, p2 >> 16, p2 & 0xFFFF);
            }
            case VM_ACTIVATE:
                // Only the low half of the first parameter tells whether the frame becomes active.
                if (p1 & 0xFFFF)
                    fd->flags |= FRAME_ACTIVE;
                else
                    fd->flags &= (uint16_t)~FRAME_ACTIVE;
                return 0;
            case VM_CHAINQUERY: return (int32_t)VuQueryChainWindow(w, p1 & 0xFFFF, p2);
        }
    }
    return VuDefWindowProc(w, m, p1, p2);
}

// Packed fields are compared through a copy.
template <class T>
T Copy(T v) {
    // The expectation macros bind their arguments to references, which a packed field does not
    // allow; a returned value can be bound.
    return v;
}

// The screen place of a test bar.
enum { kX = 100, kY = 100 };

// Each test gets a fresh machine, spine and display. Commands to the owner gather in cmds until
// Take() empties it, and imageIds leads from an arrow bitmap back to its system id.
struct ScrollBarTest : ::testing::Test {
    std::unique_ptr<PcTestMachine> pc;
    std::unique_ptr<BareSpine> spine;
    VuHandle owner = 0;
    std::vector<Command> cmds;
    std::map<BitmapRec*, int> imageIds;
    uint32_t mark = 0;

    void SetUp() override {
        pc = std::make_unique<PcTestMachine>();
        ASSERT_TRUE(pc->ok);
        spine = std::make_unique<BareSpine>();
        // The class record is global and would otherwise carry state from the test before.
        g_scrollClass = {};
        TestDisplayInstall(640, 480, 8);
        g_test_display.Clear(0);
        VuWireLayers();
        VuCreateScratchRegions();
        // A distinct device colour for each system colour lets one pixel tell what was painted:
        // Sys(-25) is 64 + 15 = 79.
        for (int k = 0; k < VU_SYSTEM_COLOURS; k++) g_vu.sysColourIndex[k] = (uint32_t)(64 + k);
        g_vu.sysValues[1] = 500;
        g_vu.sysValues[2] = g_vu.sysValues[3] = 4;
        g_vu.sysValues[10] = kRepeatDelay;
        g_vu.sysValues[11] = kRepeatPeriod;
        g_vu.sysValues[26] = g_vu.sysValues[27] = 1;
        g_vu.sysValues[31] = g_vu.sysValues[32] = kMinThumb;
        ControlMetrics& m = g_vu.metrics;
        m.thinBorder[0] = m.thinBorder[1] = 1;
        m.sysValues[0] = m.sysValues[1] = 1;
        // ScrollComputeGeometry reads the minimum thumb length from these two entries, 7 for
        // vertical bars and 6 for horizontal ones.
        m.sysValues[6] = m.sysValues[7] = kMinThumb;
        // The horizontal pair is the vertical one turned round, so both kinds of bar get an arrow
        // length of 10 + 1 = 11 and the same numbers serve both.
        m.bitmapSize[0][0] = kArrowW;
        m.bitmapSize[0][1] = kArrowH;
        m.bitmapSize[1][0] = kArrowH;
        m.bitmapSize[1][1] = kArrowW;
        // Arrow images 35 to 46: mono bitmaps, all ones.
        for (int id = 35; id <= 46; id++) {
            const bool vertical =
                id == 35 || id == 36 || id == 39 || id == 40 || id == 43 || id == 44;
            const int32_t w = vertical ? kArrowW : kArrowH, h = vertical ? kArrowH : kArrowW;
            BitmapRec* bm = TestBitmap(w, h, 1);
            memset(bm->bits, 0xFF, GfxRowBytes(w, 1) * h);
            // Slot id - 33 is where the painting looks for ids 35 to 48, so image 35 goes into
            // slot 2.
            g_vu.systemBitmaps[id - 33] = bm;
            imageIds[bm] = id;
        }
        ASSERT_EQ(CtlRegisterClasses(), 1);
        // The bars' parent and owner: a frame over the whole screen.
        VuRegisterClass(&spine->anchor, VuClassName("Frm"), TestFrameProc, VU_CLASS_FRAME,
                        VU_FRAME_WINDOW_BYTES);
        owner = VuCreateWindow(1, VuClassName("Frm"), "", VU_STYLE_VISIBLE, 0, 0, 640, 480, 0,
                               VU_HWND_TOP, 0, 0, 0);
        ASSERT_NE(owner, 0u);
        SetGraphicsMode();
        ASSERT_EQ(VuMouseSetUp(640, 480), 2);
        // The pointer starts far from where the bars are put, so creating a bar does not place it
        // under the pointer.
        Mouse(600, 20, 0);
        cmds.clear();
    }
    void TearDown() override {
        VuMouseShutDown();
        for (auto& [bm, id] : imageIds) {
            // The global slot is emptied before its bitmap is deleted, so it does not keep a
            // dangling pointer for the next test.
            g_vu.systemBitmaps[id - 33] = nullptr;
            GfxDeleteBitmap(bm);
        }
        VuFreeScratchRegions();
        VuUnwireLayers();
        TestDisplayRemove();
        DriverBusyFlag = 0;
        // The spine goes before the machine, the reverse of the order in which SetUp made them.
        spine.reset();
        pc.reset();
    }

    // Screen points, y upward.
    void Mouse(int32_t x, int32_t y, unsigned buttons) {
        // The driver counts rows downward, so y is turned round on the 480-line screen: kY + 5 =
        // 105 becomes row 374. By the time this returns, the resulting messages have been
        // dispatched.
        PcTestMouse(x, 479 - y, 640, 480, buttons);
        PcPoll();
        Pump();
    }
    VuHandle Bar(uint32_t style, int32_t cx, int32_t cy, const ScrollBarCtlData* ctl = nullptr,
                 int32_t x = kX, int32_t y = kY) {
        // The frame is both parent and owner, so the bar's commands go where Pump() looks for
        // them. A refused style shows up as handle 0.
        VuHandle h = VuCreateWindow(owner, VuClassId(8), "", VU_STYLE_VISIBLE | style, x, y, cx, cy,
                                    owner, VU_HWND_TOP, 7, (void*)ctl, nullptr);
        Pump();
        // Whatever creation may have posted is dropped, so a test sees only what it causes itself.
        cmds.clear();
        return h;
    }
    // Takes and dispatches what the loop has; the scroll commands to the
    // owner are noted instead.
    void Pump() {
        MessageRec m;
        // The limit of 2000 messages ends the loop even if dispatching keeps producing new ones.
        for (int n = 0; n < 2000 && VuPeekMessage(&spine->anchor, &m, 0, 0, 0, 1); n++) {
            if (m.msg == VM_VSCROLL || m.msg == VM_HSCROLL) {
                EXPECT_EQ(m.window, owner);
                // The value is the low half read as signed, and the time is counted from the last
                // MarkClock().
                cmds.push_back(
                    {m.msg, m.p1, m.p2 >> 16, (int16_t)(m.p2 & 0xFFFF), FakeTimeOfDay() - mark});
                continue;
            }
            VuDispatchMessage(&spine->anchor, &m);
        }
    }
    void MarkClock() { mark = FakeTimeOfDay(); }
    // The virtual clock moves on in 10 ms steps.
    void Tick(uint32_t ms) {
        // Pumping after each small step lets a timer tick be handled close to when it is due, so
        // the noted times are exact to 10 ms.
        for (uint32_t t = 0; t < ms; t += 10) {
            FakeTimeOfDay() += 10;
            Pump();
        }
    }
    std::vector<Command> Take() {
        std::vector<Command> c = cmds;
        cmds.clear();
        return c;
    }
    static int32_t Send(VuHandle h, uint32_t msg, uint32_t p1 = 0, uint32_t p2 = 0) {
        return VuSendMessage(h, msg, p1, p2);
    }
    static ScrollBarData* Data(VuHandle h) { return ScrollDataOf(VuWindowOf(h)); }
    static bool TimerRunning(VuHandle h) {
        // The timer table is searched by both window and id, so a timer of another window or
        // another id does not count.
        WindowRec* w = VuWindowOf(h);
        for (int i = 0; i < g_vu.timerCount; i++)
            if (g_vu.timers[i].window == w && g_vu.timers[i].id == SCROLL_REPEAT_TIMER) return true;
        return false;
    }
    static uint32_t Beeps() { return PcGetBeeps(nullptr, 0); }
};

// Packed as the range messages use it, last in the high half and first in the low one: Range(0,
// 100) is 100 x 65536. The masks keep a negative first from spilling into last.
uint32_t Range(int32_t first, int32_t last) {
    return ((uint32_t)last & 0xFFFF) << 16 | ((uint32_t)first & 0xFFFF);
}

// ---- messages ----

TEST_F(ScrollBarTest, MessagesAnswerAndKeepTheValueInItsRange) {
    // A message with its parameters, the answer it must give, and the value and range the bar must
    // report afterwards.
    struct Step {
        uint32_t msg, p1, p2;
        int32_t answer;
        int32_t value;  // VM_SCROLLQUERYPOS afterwards
        uint32_t range;
    };
    // The steps of a row run on one bar, so each starts from the state the step before left. The
    // masked -5 arrives as 0xFFFB and must be read as signed to count as below first. With
    // Range(12, 3), last is raised to 12 and the value 9 follows it.
    struct Case {
        const char* name;
        uint32_t style;
        std::vector<Step> steps;
    } cases[] = {
        {"no control data: 0 to 100 at 0",
         0,
         {{VM_SCROLLQUERYPOS, 0, 0, 0, 0, Range(0, 100)},
          {VM_SCROLLQUERYRANGE, 0, 0, (int32_t)Range(0, 100), 0, Range(0, 100)}}},
        {"a position beyond last is last; below first is first",
         0,
         {{VM_SCROLLSETPOS, 150, 0, 1, 100, Range(0, 100)},
          {VM_SCROLLSETPOS, (uint32_t)-5 & 0xFFFF, 0, 1, 0, Range(0, 100)},
          {VM_SCROLLSETPOS, 40, 0, 1, 40, Range(0, 100)}}},
        {"a negative first becomes 0, a last below first becomes first",
         0,
         {{VM_SCROLLSETSCROLLBAR, 5, Range(-10, 20), 1, 5, Range(0, 20)},
          {VM_SCROLLSETSCROLLBAR, 9, Range(12, 3), 1, 12, Range(12, 12)},
          {VM_SCROLLSETSCROLLBAR, 30000, Range(100, 32000), 1, 30000, Range(100, 32000)}}},
        {"a vertical bar answers the value, not its mirrored field",
         SCROLL_VERTICAL,
         {{VM_SCROLLSETSCROLLBAR, 30, Range(10, 90), 1, 30, Range(10, 90)},
          {VM_SCROLLSETPOS, 200, 0, 1, 90, Range(10, 90)},
          {VM_SCROLLSETPOS, 10, 0, 1, 10, Range(10, 90)}}},
        {"fixed answers",
         SCROLL_VERTICAL,
         {{VM_QUERYDIALOGCODE, 0, 0, 0x80, 0, Range(0, 100)},
          {VM_HITTEST, 0, 0, 0, 0, Range(0, 100)},
          {VM_QUERYCURSORPOINT, 0, 0, 0, 0, Range(0, 100)},
          {VM_SCROLLSETTHUMBSIZE, 10 | 100u << 16, 0, 1, 0, Range(0, 100)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VuHandle bar = Bar(c.style, c.style & SCROLL_VERTICAL ? 20 : 200,
                           c.style & SCROLL_VERTICAL ? 200 : 20);
        for (const Step& s : c.steps) {
            SCOPED_TRACE(s.msg);
            EXPECT_EQ(Send(bar, s.msg, s.p1, s.p2), s.answer);
            // Value and range are asked for again after every step, so a query that changed them
            // would show too.
            EXPECT_EQ(Send(bar, VM_SCROLLQUERYPOS), s.value);
            EXPECT_EQ((uint32_t)Send(bar, VM_SCROLLQUERYRANGE), s.range);
        }
        Pump();
        EXPECT_TRUE(Take().empty()) << "setting values posts nothing";
        VuDestroyWindow(bar);
    }
}

TEST_F(ScrollBarTest, CreationTakesControlDataAndRefusesForeignStyleBits) {
    // The fields are the length, one not checked here, then first 10, last 50, position 70,
    // visible 5 and total 20.
    ScrollBarCtlData ctl = {14, 0, 10, 50, 70, 5, 20};
    VuHandle bar = Bar(SCROLL_VERTICAL, 20, 200, &ctl);
    ASSERT_NE(bar, 0u);
    // No clamping at creation: the value stays outside the range.
    EXPECT_EQ(Send(bar, VM_SCROLLQUERYPOS), 70);
    EXPECT_EQ((uint32_t)Send(bar, VM_SCROLLQUERYRANGE), Range(10, 50));
    // A vertical bar stores first + last - value, so that a larger stored position means a higher
    // thumb. The value 70 is kept as 10 + 50 - 70 = -10.
    EXPECT_EQ(Copy(Data(bar)->position), 10 + 50 - 70);
    EXPECT_TRUE(VuWindowOf(bar)->style & SCROLL_LIVETHUMB);
    ScrollBarCtlData out = {};
    // The parameter query must write back the plain value, 70, and not the mirrored field.
    WindowParams wp = {VU_WPM_CTLDATA, 0, 0, 0, 0, sizeof out, (uint32_t)(uintptr_t)&out};
    EXPECT_EQ(Send(bar, VM_QUERYPARAMS, (uint32_t)(uintptr_t)&wp), 1);
    EXPECT_EQ(Copy(out.length), 14);
    EXPECT_EQ(Copy(out.first), 10);
    EXPECT_EQ(Copy(out.last), 50);
    EXPECT_EQ(Copy(out.position), 70);
    EXPECT_EQ(Copy(out.visible), 5);
    EXPECT_EQ(Copy(out.total), 20);

    // A short control data carries no thumb size.
    ScrollBarCtlData shortData = {10, 0, 0, 10, 3, 5, 20};
    VuHandle other = Bar(0, 200, 20, &shortData, 300, 100);
    EXPECT_EQ(Copy(Data(other)->visible), 0);
    EXPECT_EQ(Copy(Data(other)->total), 0);
    EXPECT_EQ(Send(other, VM_SCROLLQUERYPOS), 3);

    // Any one of these bits makes creation fail, while the bits in the next loop are accepted
    // alone and together.
    for (uint32_t style : {0x8u, 0x10u, 0x1000u, 0x8000u})
        EXPECT_EQ(Bar(style, 20, 100), 0u) << style;
    for (uint32_t style : {0x2u, 0x2000u, 0x2007u}) {
        VuHandle h = Bar(style, 20, 100, nullptr, 200, 200);
        EXPECT_NE(h, 0u) << style;
        VuDestroyWindow(h);
    }
}

TEST_F(ScrollBarTest, SetParamsNeedsControlDataAndClampsTheRange) {
    VuHandle bar = Bar(0, 200, 20);
    ScrollBarCtlData ctl = {14, 0, -4, -9, 3, 2, 8};
    // The flags say which members are meant. With none set the message answers 0 and the range
    // stays at 0 to 100, although control data is attached.
    WindowParams wp = {0, 0, 0, 0, 0, sizeof ctl, (uint32_t)(uintptr_t)&ctl};
    EXPECT_EQ(Send(bar, VM_SETPARAMS, (uint32_t)(uintptr_t)&wp), 0);
    EXPECT_EQ((uint32_t)Send(bar, VM_SCROLLQUERYRANGE), Range(0, 100));
    wp.flags = VU_WPM_CTLDATA;
    EXPECT_EQ(Send(bar, VM_SETPARAMS, (uint32_t)(uintptr_t)&wp), 1);
    // Here the range is clamped, unlike at creation: first -4 becomes 0, last -9 is raised to
    // first, and position 3 then has only 0 to go to.
    EXPECT_EQ((uint32_t)Send(bar, VM_SCROLLQUERYRANGE), Range(0, 0));
    EXPECT_EQ(Send(bar, VM_SCROLLQUERYPOS), 0);
    EXPECT_EQ(Copy(Data(bar)->visible), 2);
    EXPECT_EQ(Copy(Data(bar)->total), 8);
    // A length of 12 is still too short for the thumb size, and it clears the size set before:
    // total goes from 8 back to 0.
    ctl = {12, 0, 5, 60, 30, 2, 8};
    EXPECT_EQ(Send(bar, VM_SETPARAMS, (uint32_t)(uintptr_t)&wp), 1);
    EXPECT_EQ((uint32_t)Send(bar, VM_SCROLLQUERYRANGE), Range(5, 60));
    EXPECT_EQ(Send(bar, VM_SCROLLQUERYPOS), 30);
    EXPECT_EQ(Copy(Data(bar)->total), 0);
}

TEST_F(ScrollBarTest, AnEmptyRangePutsTheThumbAtTheStart) {
    for (uint32_t style : {0u, (uint32_t)SCROLL_VERTICAL}) {
        SCOPED_TRACE(style);
        VuHandle bar = style ? Bar(style, 20, 200) : Bar(style, 200, 20);
        // First equal to last takes the branch of ScrollComputeGeometry that does not divide; the
        // offset is 0 and the thumb lies at the origin.
        EXPECT_EQ(Send(bar, VM_SCROLLSETSCROLLBAR, 9, Range(9, 9)), 1);
        ScrollBarData* d = Data(bar);
        EXPECT_EQ(Copy(d->thumbLow), Copy(d->origin));
        EXPECT_EQ(Send(bar, VM_SCROLLSETPOS, 50), 1);
        // The message is answered as usual, but 50 is clamped to the only value there is.
        EXPECT_EQ(Send(bar, VM_SCROLLQUERYPOS), 9);
        // A drag over an empty range reports its one value.
        const int32_t mid = (d->thumbLow + d->thumbHigh) / 2;
        if (style) {
            // The drag runs toward larger values on both kinds of bar: down on the vertical one,
            // right on the horizontal one.
            Mouse(kX + 10, kY + mid, 1);
            Mouse(kX + 10, kY + mid - 40, 1);
            Mouse(kX + 10, kY + mid - 40, 0);
        } else {
            Mouse(kX + mid, kY + 10, 1);
            Mouse(kX + mid + 40, kY + 10, 1);
            Mouse(kX + mid + 40, kY + 10, 0);
        }
        for (const Command& c : Take()) EXPECT_EQ(c.value, 9) << c.code;
        EXPECT_EQ(Send(bar, VM_SCROLLQUERYPOS), 9);
        VuDestroyWindow(bar);
        Pump();
    }
}

// ---- keys ----

TEST_F(ScrollBarTest, KeysPostLineAndPageCommands) {
    // The table holds the key flags, the virtual key, the answer and the code expected. Ctrl is
    // accepted with the page keys but not with Up, and Alt, key releases and character keys are
    // refused.
    struct Case {
        uint32_t flags, vk;
        int32_t answer;
        uint32_t code;  // 0: nothing posted
    } cases[] = {
        {VU_KC_VIRTUALKEY, VU_VK_LEFT, 1, SCROLL_LINEUP},
        {VU_KC_VIRTUALKEY, VU_VK_UP, 1, SCROLL_LINEUP},
        {VU_KC_VIRTUALKEY, VU_VK_RIGHT, 1, SCROLL_LINEDOWN},
        {VU_KC_VIRTUALKEY, VU_VK_DOWN, 1, SCROLL_LINEDOWN},
        {VU_KC_VIRTUALKEY, VU_VK_PAGEUP, 1, SCROLL_PAGEUP},
        {VU_KC_VIRTUALKEY, VU_VK_PAGEDOWN, 1, SCROLL_PAGEDOWN},
        {VU_KC_VIRTUALKEY | VU_KC_CTRL, VU_VK_PAGEUP, 1, SCROLL_PAGEUP},
        {VU_KC_VIRTUALKEY | VU_KC_CTRL, VU_VK_PAGEDOWN, 1, SCROLL_PAGEDOWN},
        {VU_KC_VIRTUALKEY | VU_KC_SHIFT, VU_VK_DOWN, 1, SCROLL_LINEDOWN},
        {VU_KC_VIRTUALKEY | VU_KC_CTRL, VU_VK_UP, 0, 0},
        {VU_KC_VIRTUALKEY | VU_KC_ALT, VU_VK_UP, 0, 0},
        {VU_KC_VIRTUALKEY | VU_KC_KEYUP, VU_VK_DOWN, 0, 0},
        {VU_KC_VIRTUALKEY | VU_KC_CHAR, VU_VK_DOWN, 0, 0},
        {VU_KC_CHAR, 0, 0, 0},
        {VU_KC_VIRTUALKEY, 1, 0, 0},
    };
    for (uint32_t style : {0u, (uint32_t)SCROLL_VERTICAL}) {
        VuHandle bar = Bar(style | 0x20000, 40, 40);
        // The bar is given the focus as a window that takes keys would have it, and the next check
        // makes sure that it arrived.
        VuSetFocus(1, bar);
        Pump();
        EXPECT_EQ(VuQueryFocus(1), bar);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << style << " " << c.flags << " " << c.vk);
            // The key flags travel in the first parameter and the virtual key in the high half of
            // the second.
            EXPECT_EQ(Send(bar, VM_CHAR, c.flags, c.vk << 16), c.answer);
            Pump();
            // An accepted key gives exactly one command with value 0, and no end-of-press command
            // as the mouse does.
            std::vector<Command> want;
            if (c.code) want.push_back(style ? V(c.code) : H(c.code));
            EXPECT_EQ(Take(), want);
        }
        VuDestroyWindow(bar);
        Pump();
    }
}

TEST_F(ScrollBarTest, KeysAreRefusedWhileAPressIsTracked) {
    VuHandle bar = Bar(SCROLL_VERTICAL | 0x20000, 20, 200);
    Mouse(kX + 10, kY + 5, 1);  // bottom arrow
    // This drops the line command the press itself posted, so that the check after the key sees
    // only the key's effect.
    Take();
    EXPECT_EQ(Send(bar, VM_CHAR, VU_KC_VIRTUALKEY, VU_VK_DOWN << 16), 0);
    Pump();
    EXPECT_TRUE(Take().empty());
    Mouse(kX + 10, kY + 5, 0);
    EXPECT_EQ(Take(), (std::vector<Command>{V(SCROLL_ENDPRESS)}));
    // Once the press is over, the same key is taken again.
    EXPECT_EQ(Send(bar, VM_CHAR, VU_KC_VIRTUALKEY, VU_VK_DOWN << 16), 1);
}

// ---- thumb size and enabling ----

TEST_F(ScrollBarTest, ThumbSizeDisablesTheBarWhenAllIsVisible) {
    VuHandle bar = Bar(SCROLL_VERTICAL, 20, 200);
    EXPECT_EQ(Send(bar, VM_SCROLLSETTHUMBSIZE, 0), 1);  // 0 and 0 are unchanged
    EXPECT_TRUE(VuIsWindowEnabled(bar));
    struct Case {
        int32_t visible, total;
        bool enabled;
    } cases[] = {{10, 100, true},   {100, 100, false}, {30, 100, true},
                 {120, 100, false}, {0, 0, false},     {1, 2, true}};
    // The rows share one bar, so their order matters: 30 of 100 has to enable what 100 of 100
    // disabled, and 0 of 0 leaves the bar disabled only because 120 of 100 had just done so.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.visible << "/" << c.total);
        // Visible goes in the low half and total in the high half.
        EXPECT_EQ(Send(bar, VM_SCROLLSETTHUMBSIZE, (uint32_t)c.visible | (uint32_t)c.total << 16),
                  1);
        EXPECT_EQ(VuIsWindowEnabled(bar) != 0, c.enabled);
    }
    // Enabling again while visible >= total (total not 0) disables it again.
    Send(bar, VM_SCROLLSETTHUMBSIZE, 100 | 50u << 16);
    EXPECT_FALSE(VuIsWindowEnabled(bar));
    VuEnableWindow(bar, 1);
    EXPECT_FALSE(VuIsWindowEnabled(bar));
    // With 0 and 0 it may be enabled.
    Send(bar, VM_SCROLLSETTHUMBSIZE, 0);
    // Clearing the size does not enable the bar by itself; it only lifts the reason for refusing.
    EXPECT_FALSE(VuIsWindowEnabled(bar));
    VuEnableWindow(bar, 1);
    EXPECT_TRUE(VuIsWindowEnabled(bar));
}

TEST_F(ScrollBarTest, TheThumbGrowsWithTheVisibleShare) {
    // len = 198, arrows 11 each: a track of 176.
    struct Case {
        int32_t visible, total, length;
    } cases[] = {{1, 100, kMinThumb}, {50, 100, 88}, {1, 3, 59}, {99, 100, 174}};
    // By (visible x 176 + total / 2) / total, 1 of 100 gives 2 and is raised to the minimum of 22,
    // 50 of 100 gives 88, 1 of 3 gives 59 and 99 of 100 gives 174.
    for (const Case& c : cases) {
        VuHandle bar = Bar(SCROLL_VERTICAL, 20, 200);
        Send(bar, VM_SCROLLSETTHUMBSIZE, (uint32_t)c.visible | (uint32_t)c.total << 16);
        EXPECT_EQ(Copy(Data(bar)->thumbLength), c.length) << c.visible << "/" << c.total;
        VuDestroyWindow(bar);
    }
}

// ---- presses ----

TEST_F(ScrollBarTest, AnArrowAtItsEndSoundsTheAlarmAndPostsNothing) {
    const int32_t tones[][2] = {{13, 880}, {14, 1760}, {15, 440}, {16, 55}, {17, 110}, {18, 110}};
    // Each row is an index into the system values and the number to store there.
    for (auto& t : tones) g_vu.sysValues[t[0]] = t[1];
    g_vu.sysValues[6] = 1;
    VuHandle bar = Bar(SCROLL_VERTICAL, 20, 200);
    PcClearBeeps();
    // The top arrow box covers 189 to 199 of a 200 long bar, so 195 lies well inside it.
    Mouse(kX + 10, kY + 195, 1);  // the top arrow at value first
    Mouse(kX + 10, kY + 195, 0);
    EXPECT_EQ(Beeps(), 1u);
    EXPECT_TRUE(Take().empty());
    // A refused press must leave neither the capture nor a timer behind.
    EXPECT_EQ(VuQueryCapture(1), 0u);
    EXPECT_FALSE(TimerRunning(bar));
    // At last the bottom arrow is refused too; the top one works.
    Send(bar, VM_SCROLLSETPOS, 100);
    PcClearBeeps();
    Mouse(kX + 10, kY + 5, 1);
    Mouse(kX + 10, kY + 5, 0);
    EXPECT_EQ(Beeps(), 1u);
    Mouse(kX + 10, kY + 195, 1);
    Mouse(kX + 10, kY + 195, 0);
    // The count is not cleared before this press, so 1 is still the bottom arrow's sound and the
    // top arrow has added none.
    EXPECT_EQ(Beeps(), 1u);
    EXPECT_EQ(Take(), (std::vector<Command>{V(SCROLL_LINEUP), V(SCROLL_ENDPRESS)}));
    // A disabled bar sounds the alarm for every press.
    VuEnableWindow(bar, 0);
    Pump();
    PcClearBeeps();
    // The point lies on the track, where an enabled bar would page.
    Mouse(kX + 10, kY + 100, 1);
    Mouse(kX + 10, kY + 100, 0);
    EXPECT_EQ(Beeps(), 1u);
    EXPECT_TRUE(Take().empty());
}

TEST_F(ScrollBarTest, HoldingAnArrowRepeatsAfterTheDelayAtThePeriod) {
    VuHandle bar = Bar(SCROLL_VERTICAL, 20, 200);
    MarkClock();
    // The press comes right after the mark, so its own command carries time 0.
    Mouse(kX + 10, kY + 5, 1);  // the bottom arrow
    EXPECT_EQ(VuQueryCapture(1), bar);
    EXPECT_TRUE(TimerRunning(bar));
    // 460 ms covers the delay of 300 and three periods, to 450; the next repeat at 500 is not
    // reached.
    Tick(460);
    std::vector<Command> got = Take();
    std::vector<uint32_t> times;
    for (const Command& c : got) {
        EXPECT_EQ(c, V(SCROLL_LINEDOWN));
        times.push_back(c.at);
    }
    EXPECT_EQ(times, (std::vector<uint32_t>{0, 300, 350, 400, 450}));
    Mouse(kX + 10, kY + 5, 0);
    EXPECT_EQ(Take(), (std::vector<Command>{V(SCROLL_ENDPRESS)}));
    EXPECT_FALSE(TimerRunning(bar));
    EXPECT_EQ(VuQueryCapture(1), 0u);
    // Four more periods pass after the release, to show that the repeat really has stopped.
    Tick(200);
    EXPECT_TRUE(Take().empty());
    // The bar never moves its own value for an arrow.
    EXPECT_EQ(Send(bar, VM_SCROLLQUERYPOS), 0);
}

TEST_F(ScrollBarTest, ThePointerOutsideThePressedPartStopsTheRepeat) {
    VuHandle bar = Bar(0, 200, 20);  // horizontal: right arrow at x 188..199
    MarkClock();
    Mouse(kX + 195, kY + 10, 1);
    // The press posts at 0 and the first repeat at 300; the next one, at 350, is still to come.
    Tick(320);
    EXPECT_EQ(Take().size(), 2u);
    // Away from the arrow (beyond its grown rectangle): nothing more.
    Mouse(kX + 100, kY + 10, 1);
    Tick(300);
    EXPECT_TRUE(Take().empty());
    // Back on it: at once, then at the period.
    MarkClock();
    Mouse(kX + 194, kY + 12, 1);
    Tick(120);
    std::vector<uint32_t> times;
    for (const Command& c : Take()) {
        EXPECT_EQ(c, H(SCROLL_LINEDOWN));
        times.push_back(c.at);
    }
    // Without this the next line would read the first element of an empty list.
    ASSERT_FALSE(times.empty());
    EXPECT_EQ(times[0], 0u);
    // Only a lower limit is checked, so the test does not depend on how the ticks fall after the
    // return.
    EXPECT_GE(times.size(), 2u);
    // Released outside: only the end of the press.
    Mouse(kX + 100, kY + 10, 1);
    Mouse(kX + 100, kY + 10, 0);
    EXPECT_EQ(Take(), (std::vector<Command>{H(SCROLL_ENDPRESS)}));
    EXPECT_FALSE(TimerRunning(bar));
}

TEST_F(ScrollBarTest, TheRepeatStopsWhenTheValueReachesTheEnd) {
    VuHandle bar = Bar(SCROLL_VERTICAL, 20, 200);
    Mouse(kX + 10, kY + 5, 1);
    // The press and the first repeat are over after this, and the timer runs at its short period.
    Tick(310);
    Take();
    // The owner moves the value to last: the next tick stops the timer.
    Send(bar, VM_SCROLLSETPOS, 100);
    Tick(50);
    EXPECT_FALSE(TimerRunning(bar));
    // Whatever the tick that stopped the timer posted is not judged here; only the silence
    // afterwards is.
    Take();
    Tick(200);
    EXPECT_TRUE(Take().empty());
    Mouse(kX + 10, kY + 5, 0);
    // The press itself outlives its timer, so the release is still reported.
    EXPECT_EQ(Take(), (std::vector<Command>{V(SCROLL_ENDPRESS)}));
}

// Thumb places decide the points: at the low end of its travel the thumb covers 11 to 33, at the
// high end 167 to 189. A vertical bar has value 0 at the high end and a horizontal one at the low
// end, so 100 lies on a different side of it in each case.
TEST_F(ScrollBarTest, TrackPressesPageTowardTheirSide) {
    struct Case {
        const char* name;
        uint32_t style;
        int32_t value;
        int32_t x, y;  // in the bar
        Command want;
    } cases[] = {
        {"vertical below the thumb", SCROLL_VERTICAL, 0, 10, 100, V(SCROLL_PAGEDOWN)},
        {"vertical above the thumb", SCROLL_VERTICAL, 100, 10, 150, V(SCROLL_PAGEUP)},
        {"horizontal right of the thumb", 0, 0, 100, 10, H(SCROLL_PAGEDOWN)},
        {"horizontal left of the thumb", 0, 100, 100, 10, H(SCROLL_PAGEUP)},
        {"horizontal left arrow", 0, 50, 5, 10, H(SCROLL_LINEUP)},
        {"vertical top arrow", SCROLL_VERTICAL, 50, 10, 195, V(SCROLL_LINEUP)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VuHandle bar = c.style ? Bar(c.style, 20, 200) : Bar(c.style, 200, 20);
        Send(bar, VM_SCROLLSETPOS, (uint32_t)c.value);
        Mouse(kX + c.x, kY + c.y, 1);
        Mouse(kX + c.x, kY + c.y, 0);
        EXPECT_EQ(Take(), (std::vector<Command>{c.want, {c.want.msg, 7, SCROLL_ENDPRESS, 0, 0}}));
        // The bar only asks for the page; moving the value is left to the owner, and here nobody
        // does it.
        EXPECT_EQ(Send(bar, VM_SCROLLQUERYPOS), c.value);
        VuDestroyWindow(bar);
        Pump();
    }
}

TEST_F(ScrollBarTest, ALiveThumbDragReportsValuesAndKeepsTheFinalOne) {
    VuHandle bar = Bar(SCROLL_VERTICAL, 20, 200);
    ScrollBarData* d = Data(bar);
    // travel 156 for 0..100; value 0 puts the thumb's low edge at 167.
    ASSERT_EQ(Copy(d->travel), 156);
    ASSERT_EQ(Copy(d->thumbLow), 167);
    // Row 178 is 11 above the thumb's low edge at 167, and the drag keeps that distance. The press
    // alone already reports the present value.
    Mouse(kX + 10, kY + 178, 1);
    EXPECT_EQ(Take(), (std::vector<Command>{V(SCROLL_THUMBMOVING, 0)}));
    // 78 pixels down: half the travel.
    Mouse(kX + 10, kY + 100, 1);
    EXPECT_EQ(Take(), (std::vector<Command>{V(SCROLL_THUMBMOVING, 50)}));
    EXPECT_EQ(Copy(d->thumbLow), 167 - 78);
    // One row up puts the low edge at 90, and 100 x 79 / 156 = 50.6 rounds to 51, so the value is
    // 100 - 51 = 49.
    Mouse(kX + 10, kY + 101, 1);
    EXPECT_EQ(Take(), (std::vector<Command>{V(SCROLL_THUMBMOVING, 49)}));
    Mouse(kX + 10, kY + 101, 1);  // no move, no command
    EXPECT_TRUE(Take().empty());
    // Beyond the bottom the thumb stops at the travel's end.
    Mouse(kX + 10, kY + 2, 1);
    EXPECT_EQ(Take(), (std::vector<Command>{V(SCROLL_THUMBMOVING, 100)}));
    EXPECT_EQ(Copy(d->thumbLow), Copy(d->origin));
    Mouse(kX + 10, kY + 60, 1);
    const int32_t at = 60 + 167 - 178;  // pointer + drag offset
    // The low edge is at 49, and 100 x 38 / 156 rounds to 24. The vertical bar counts from the
    // top, which makes the value 100 - 24 = 76.
    const int32_t want = 100 - ScrollRoundDiv((int64_t)100 * (at - d->origin), 156);
    EXPECT_EQ(Take(), (std::vector<Command>{V(SCROLL_THUMBMOVING, want)}));
    Mouse(kX + 10, kY + 60, 0);
    EXPECT_EQ(Take(), (std::vector<Command>{V(SCROLL_THUMBRELEASED, want)}));
    // The bar shows the final value without being told.
    EXPECT_EQ(Send(bar, VM_SCROLLQUERYPOS), want);
    // The thumb goes to the final value's place.
    EXPECT_EQ(Copy(d->thumbLow), d->origin + ScrollRoundDiv((int64_t)(100 - want) * 156, 100));
    EXPECT_EQ(VuQueryCapture(1), 0u);
}

TEST_F(ScrollBarTest, LosingTheFocusDuringADragPutsTheThumbBack) {
    VuHandle bar = Bar(0x20000, 200, 20);  // horizontal, a tab stop
    VuHandle other = spine->Make(owner, 500, 10, 10, 10);
    Send(bar, VM_SCROLLSETPOS, 20);
    ScrollBarData* d = Data(bar);
    // Value 20 puts the thumb at 11 + 31 = 42, since 20 x 156 / 100 = 31.2 rounds down.
    const int32_t start = d->thumbLow;
    Mouse(kX + start + 5, kY + 10, 1);
    EXPECT_EQ(VuQueryFocus(1), bar);
    Mouse(kX + start + 65, kY + 10, 1);
    std::vector<Command> got = Take();
    // The press reports the value once and the move once more. The index used below needs both to
    // be there.
    ASSERT_EQ(got.size(), 2u);
    // 60 pixels right of the start: first + 100 x (42 + 60 - 11) / 156, rounded.
    EXPECT_EQ(start, 42);
    EXPECT_EQ(got[1], H(SCROLL_THUMBMOVING, 58));
    // Taking the focus away abandons the drag: the owner hears a release with the old value 20,
    // not the 58 last shown.
    VuSetFocus(1, other);
    Pump();
    EXPECT_EQ(Take(), (std::vector<Command>{H(SCROLL_THUMBRELEASED, 20)}));
    EXPECT_EQ(Copy(d->thumbLow), start);
    EXPECT_EQ(Send(bar, VM_SCROLLQUERYPOS), 20);
    EXPECT_EQ(VuQueryCapture(1), 0u);
    // The release afterwards posts nothing more.
    Mouse(kX + start + 65, kY + 10, 0);
    // The press ended with the focus, so this button release belongs to nothing.
    EXPECT_TRUE(Take().empty());
}

TEST_F(ScrollBarTest, AnotherButtonIsIgnoredUntilTheFirstIsReleased) {
    VuHandle bar = Bar(SCROLL_VERTICAL, 20, 200);
    // The last argument holds the buttons that are down, 1 for the left and 2 for the right, so 3
    // and then 2 press and release the left while the right stays held.
    Mouse(kX + 10, kY + 5, 2);  // right button on the bottom arrow
    EXPECT_EQ(Take(), (std::vector<Command>{V(SCROLL_LINEDOWN)}));
    Mouse(kX + 10, kY + 5, 3);  // left pressed too
    Mouse(kX + 10, kY + 5, 2);  // and released
    EXPECT_TRUE(Take().empty());
    // The capture must survive the other button's release, as the press still belongs to the first
    // one.
    EXPECT_EQ(VuQueryCapture(1), bar);
    Mouse(kX + 10, kY + 5, 0);
    EXPECT_EQ(Take(), (std::vector<Command>{V(SCROLL_ENDPRESS)}));
    EXPECT_EQ(VuQueryCapture(1), 0u);
    // Afterwards the left button works again.
    Mouse(kX + 10, kY + 5, 1);
    Mouse(kX + 10, kY + 5, 0);
    EXPECT_EQ(Take(), (std::vector<Command>{V(SCROLL_LINEDOWN), V(SCROLL_ENDPRESS)}));
}

TEST_F(ScrollBarTest, ABarWithoutTabStopBorrowsTheFocusForThePress) {
    VuHandle keeper = spine->Make(owner, 500, 10, 10, 10);
    VuSetFocus(1, keeper);
    Pump();
    VuHandle bar = Bar(SCROLL_VERTICAL, 20, 200);
    Mouse(kX + 10, kY + 5, 1);
    // The press needs the focus on the bar, and borrowedFocus remembers the window to give it back
    // to.
    EXPECT_EQ(VuQueryFocus(1), bar);
    EXPECT_EQ(Copy(Data(bar)->borrowedFocus), keeper);
    Mouse(kX + 10, kY + 5, 0);
    EXPECT_EQ(VuQueryFocus(1), keeper);
    // The field must be cleared after the focus is returned, or a later press could find an old
    // window in it.
    EXPECT_EQ(Copy(Data(bar)->borrowedFocus), 0u);
    // A tab-stop bar keeps it.
    VuHandle stop = Bar(SCROLL_VERTICAL | 0x20000, 20, 200, nullptr, 200, 100);
    // The second bar stands at x 200, beside the first, so the press reaches it alone.
    Mouse(200 + 10, kY + 5, 1);
    Mouse(200 + 10, kY + 5, 0);
    EXPECT_EQ(VuQueryFocus(1), stop);
}

TEST_F(ScrollBarTest, ATooShortBarPagesOnEitherSideOfItsSeparator) {
    // 44 long: the arrows take 2 x 11 of the 42 inside the border and leave
    // a track of 20, too short for a thumb of 22.
    struct Case {
        const char* name;
        uint32_t style;
        int32_t cx, cy;
    } cases[] = {{"vertical", SCROLL_VERTICAL, 20, 44}, {"horizontal", 0, 44, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VuHandle bar = Bar(c.style, c.cx, c.cy);
        ScrollBarData* d = Data(bar);
        // The press and picture checks below only hold for a bar without a thumb, so the test
        // stops if this one has room.
        ASSERT_FALSE(ScrollHasRoom(d));
        // The track runs from 12 to 32, so the separator is at (32 + 12) / 2 = 22, one pixel
        // thick.
        const int32_t mid = d->middle;
        // The separator line in the border colour, the track around it.
        if (c.style) {
            EXPECT_EQ(g_test_display.At(kX + 10, kY + mid), Sys(-19));
            EXPECT_EQ(g_test_display.At(kX + 10, kY + mid - 2), Sys(-25));
            EXPECT_EQ(g_test_display.At(kX + 10, kY + mid + 2), Sys(-25));
        } else {
            EXPECT_EQ(g_test_display.At(kX + mid, kY + 10), Sys(-19));
            EXPECT_EQ(g_test_display.At(kX + mid - 2, kY + 10), Sys(-25));
            EXPECT_EQ(g_test_display.At(kX + mid + 2, kY + 10), Sys(-25));
        }
        // Turns a place along the bar into a screen point across its middle, presses and releases
        // there, and returns the commands.
        auto press = [&](int32_t along) {
            const int32_t x = c.style ? kX + 10 : kX + along, y = c.style ? kY + along : kY + 10;
            Mouse(x, y, 1);
            Mouse(x, y, 0);
            return Take();
        };
        // Values grow downward on a vertical bar and to the right on a horizontal one, so the low
        // side pages down on the first and up on the second.
        const Command low = c.style ? V(SCROLL_PAGEDOWN) : H(SCROLL_PAGEUP);
        const Command high = c.style ? V(SCROLL_PAGEUP) : H(SCROLL_PAGEDOWN);
        const Command end = c.style ? V(SCROLL_ENDPRESS) : H(SCROLL_ENDPRESS);
        EXPECT_EQ(press(mid - 2), (std::vector<Command>{low, end}));
        EXPECT_EQ(press(mid + 2), (std::vector<Command>{high, end}));
        // The separator belongs to neither side, and a press on it must not leave a capture.
        EXPECT_TRUE(press(mid).empty());
        EXPECT_EQ(VuQueryCapture(1), 0u);
        VuDestroyWindow(bar);
        Pump();
    }
}

// ---- pictures ----

struct Picture {
    uint8_t track, disabled, border, thumb, white, grey;
};

// The system colours follow from the fixture's colour table, while the white and grey of the grip
// are resolved in the bar's own presentation space, which has to be released again.
Picture Colours(VuHandle bar) {
    PresSpace* ps = VuGetPresSpace(bar);
    Picture p = {Sys(-25),
                 Sys(-42),
                 Sys(-19),
                 Sys(-40),
                 (uint8_t)GfxResolveColor(ps, -2, 0),
                 (uint8_t)GfxResolveColor(ps, 8, 0)};
    VuReleasePresSpace(ps);
    return p;
}

// Along a vertical bar at screen x: the rows of the track hold the track
// colour outside the thumb, and the thumb has its grip of 12 lines.
void ExpectVerticalThumb(VuHandle bar, int32_t value, const Picture& c) {
    // These numbers hold only for a bar 200 long with the fixture's measures. They are worked out
    // here, apart from the cached geometry, so that a mistake there cannot hide itself.
    const int32_t travel = 200 - 44, origin = 11;
    // The place is measured from the bottom: value 37 gives 63 x 156 / 100 = 98.3, rounded to 98,
    // and a low edge at 109.
    const int32_t low = origin + ScrollRoundDiv((int64_t)(100 - value) * travel, 100);
    const int32_t high = low + kMinThumb;
    const int32_t x = kX + 10;
    // The loop starts and stops one row inside the track of 12 to 188, clear of the arrow boxes.
    for (int32_t y = 13; y < 187; y++) {
        const uint8_t px = g_test_display.At(x, kY + y);
        // The rows from low - 1 to high are not judged as track, which leaves out the thumb with
        // its border.
        if (y < low - 1 || y > high) {
            EXPECT_EQ(px, c.track) << "row " << y;
        }
    }
    const int32_t m = (low + high) / 2;
    for (int32_t i = 0; i < 12; i++)
        EXPECT_EQ(g_test_display.At(x, kY + m - 6 + i), i % 2 == 0 ? c.white : c.grey)
            << "grip row " << i;
    // The grip leaves 3 pixels on each side inside the thumb.
    EXPECT_NE(g_test_display.At(kX + 3, kY + m - 6), c.white);
    // Inside the one-pixel border and the 3-pixel inset, the grip covers columns 4 to 15 of a bar
    // 20 wide.
    EXPECT_EQ(g_test_display.At(kX + 4, kY + m - 6), c.white);
    EXPECT_EQ(g_test_display.At(kX + 15, kY + m - 6), c.white);
    EXPECT_NE(g_test_display.At(kX + 16, kY + m - 6), c.white);
    // Outside the grip the thumb's own colour.
    EXPECT_EQ(g_test_display.At(x, kY + m - 8), c.thumb);
    EXPECT_EQ(g_test_display.At(x, kY + m + 7), c.thumb);
    (void)bar;
}

TEST_F(ScrollBarTest, PicturesOfAVerticalBarAtItsValues) {
    VuHandle bar = Bar(SCROLL_VERTICAL, 20, 200);
    const Picture c = Colours(bar);
    // The values are taken in turn on the same bar, so the thumb moves down, down again and then
    // back up, over distances longer than itself.
    for (int32_t value : {0, 50, 100, 37}) {
        SCOPED_TRACE(value);
        Send(bar, VM_SCROLLSETPOS, (uint32_t)value);
        ExpectVerticalThumb(bar, value, c);
        // A full repaint draws the same picture.
        std::vector<uint8_t> moved = g_test_display.fb;
        VuInvalidateRect(bar, nullptr, 0);
        Pump();
        EXPECT_EQ(g_test_display.fb, moved);
    }
}

TEST_F(ScrollBarTest, PicturesOfAHorizontalBar) {
    VuHandle bar = Bar(0, 200, 20);
    const Picture c = Colours(bar);
    for (int32_t value : {0, 100, 50}) {
        SCOPED_TRACE(value);
        Send(bar, VM_SCROLLSETPOS, (uint32_t)value);
        // No mirroring on a horizontal bar: value 50 gives 11 + 78 = 89, measured from the left.
        const int32_t low = 11 + ScrollRoundDiv((int64_t)value * 156, 100);
        const int32_t high = low + kMinThumb;
        for (int32_t x = 13; x < 187; x++) {
            if (x < low - 1 || x > high)
                EXPECT_EQ(g_test_display.At(kX + x, kY + 10), c.track) << "column " << x;
        }
        const int32_t m = (low + high) / 2;
        // The grip starts with grey at the left, where the vertical one starts with white at the
        // bottom.
        for (int32_t i = 0; i < 12; i++)
            EXPECT_EQ(g_test_display.At(kX + m - 6 + i, kY + 10), i % 2 == 0 ? c.grey : c.white)
                << "grip column " << i;
        EXPECT_EQ(g_test_display.At(kX + m - 8, kY + 10), c.thumb);
    }
}

// The arrow images a paint draws, by system bitmap id, in drawing order.
std::vector<int> ImagesDrawn(ScrollBarTest& t) {
    std::vector<int> ids;
    for (const TestDisplayCall& call : g_test_display.calls) {
        BitmapRec* source = call.req.source;
        // Calls whose source is not one of the fixture's arrow bitmaps are passed over; testing
        // with count first keeps the lookup from adding them to the map.
        if (call.slot == 4 && t.imageIds.count(source)) ids.push_back(t.imageIds[source]);
    }
    return ids;
}

TEST_F(ScrollBarTest, ArrowImagesShowPressedAndDisabledStates) {
    struct Case {
        const char* name;
        uint32_t style;
        int32_t value;
        bool disabled;
        // The numbers are the base image plus 8 when the arrow is off. A vertical bar at value
        // first shows 36 at the bottom and 35 + 8 = 43 at the top.
        std::vector<int> images;  // low box, then high box
    } cases[] = {
        {"vertical at first: the top arrow is off", SCROLL_VERTICAL, 0, false, {36, 43}},
        {"vertical in the middle", SCROLL_VERTICAL, 50, false, {36, 35}},
        {"vertical at last", SCROLL_VERTICAL, 100, false, {44, 35}},
        {"horizontal at first", 0, 0, false, {45, 38}},
        {"horizontal at last", 0, 100, false, {37, 46}},
        {"disabled vertical", SCROLL_VERTICAL, 50, true, {44, 43}},
        {"disabled horizontal", 0, 50, true, {45, 46}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VuHandle bar = c.style ? Bar(c.style, 20, 200) : Bar(c.style, 200, 20);
        Send(bar, VM_SCROLLSETPOS, (uint32_t)c.value);
        if (c.disabled) VuEnableWindow(bar, 0);
        // Creation, the new value and the disabling may all have painted arrows, so the list is
        // emptied just before the one repaint that counts.
        g_test_display.calls.clear();
        VuInvalidateRect(bar, nullptr, 0);  // painted at once: the class paints synchronously
        Pump();
        EXPECT_EQ(ImagesDrawn(*this), c.images);
        if (c.disabled) {
            // The whole track in the disabled colour.
            const Picture col = Colours(bar);
            // Every fifth pixel from one end of the track to the other is probed; a disabled bar
            // shows no thumb, so none may differ.
            for (int32_t a = 12; a < 188; a += 5)
                EXPECT_EQ(c.style ? g_test_display.At(kX + 10, kY + a)
                                  : g_test_display.At(kX + a, kY + 10),
                          col.disabled)
                    << a;
        }
        VuDestroyWindow(bar);
        Pump();
    }
}

TEST_F(ScrollBarTest, APressedArrowAndAPressedPageShowWhileHeld) {
    VuHandle bar = Bar(SCROLL_VERTICAL, 20, 200);
    // In the middle of the range neither arrow is off, so the pressed state can show.
    Send(bar, VM_SCROLLSETPOS, 50);
    const Picture c = Colours(bar);
    g_test_display.calls.clear();
    Mouse(kX + 10, kY + 5, 1);  // bottom arrow
    // The pressed bottom arrow is 36 + 4 = 40, and the top one stays at 35.
    EXPECT_EQ(ImagesDrawn(*this), (std::vector<int>{40, 35}));
    g_test_display.calls.clear();
    Mouse(kX + 10, kY + 5, 0);
    EXPECT_EQ(ImagesDrawn(*this), (std::vector<int>{36, 35}));
    Take();

    // A page press inverts the track between the thumb and the arrow.
    const std::vector<uint8_t> before = g_test_display.fb;
    const int32_t low = Data(bar)->thumbLow;
    // Row 30 lies below the thumb, whose low edge is at 89 for value 50.
    Mouse(kX + 10, kY + 30, 1);
    const Rect press = Data(bar)->pressRect;
    // From the track's low end (inside the thin border) to the thumb.
    EXPECT_EQ(Copy(press.top), low);
    EXPECT_EQ(Copy(press.bottom), 12);
    // Inverting flips all eight bits of a pixel, so the track must read as its complement.
    for (int32_t y = press.bottom; y < press.top; y += 3)
        EXPECT_EQ(g_test_display.At(kX + 10, kY + y), (uint8_t)~c.track) << y;
    // Off the page the look goes back; on it again it comes back.
    Mouse(kX + 10, kY + 150, 1);
    EXPECT_EQ(g_test_display.At(kX + 10, kY + 30), c.track);
    Mouse(kX + 10, kY + 30, 1);
    EXPECT_EQ(g_test_display.At(kX + 10, kY + 30), (uint8_t)~c.track);
    Mouse(kX + 10, kY + 30, 0);
    // Inverting, restoring, inverting and restoring again has to leave the whole display as it was
    // before the press.
    EXPECT_EQ(g_test_display.fb, before);
}

TEST_F(ScrollBarTest, AnOutlineDragLeavesTheThumbUntilTheOwnerSetsTheValue) {
    VuHandle bar = Bar(SCROLL_VERTICAL, 20, 200);
    // The bar sets the live bit at creation; taking it away afterwards gives
    // the outline drag.
    VuWindowOf(bar)->style &= ~SCROLL_LIVETHUMB;
    const std::vector<uint8_t> before = g_test_display.fb;
    Mouse(kX + 10, kY + 178, 1);
    Mouse(kX + 10, kY + 100, 1);
    EXPECT_NE(g_test_display.fb, before);  // the outline shows
    Mouse(kX + 10, kY + 100, 0);
    // The press reports 0, the move of 78 rows reports 50 and the release repeats it, the same
    // commands as a live drag gives.
    EXPECT_EQ(Take(), (std::vector<Command>{V(SCROLL_THUMBMOVING, 0), V(SCROLL_THUMBMOVING, 50),
                                            V(SCROLL_THUMBRELEASED, 50)}));
    EXPECT_EQ(g_test_display.fb, before);  // outline gone, thumb in place
    // Unlike a live drag, the outline drag does not store its final value; the bar waits for the
    // owner to set it.
    EXPECT_EQ(Send(bar, VM_SCROLLQUERYPOS), 0);
    Send(bar, VM_SCROLLSETPOS, 50);
    ExpectVerticalThumb(bar, 50, Colours(bar));
}

}  // namespace

namespace {

TEST_F(ScrollBarTest, AFocusedBarShowsTheTextCursorOnItsThumb) {
    struct Case {
        const char* name;
        uint32_t style;
        int32_t cx, cy;
        // The expected places follow from the thumb: on the vertical bar it starts at 167 for
        // value 0 and at 11 for 100, and the cursor stands 3 rows above that, 2 columns in, 15
        // wide and 17 high. The window member is a filler and is not compared.
        CursorInfo at0, at100;  // window, x, y, cx, cy
    } cases[] = {
        {"vertical", SCROLL_VERTICAL, 20, 200, {0, 2, 167 + 3, 15, 17}, {0, 2, 11 + 3, 15, 17}},
        {"horizontal", 0, 200, 20, {0, 11 + 2, 3, 17, 15}, {0, 167 + 2, 3, 17, 15}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VuHandle bar = Bar(c.style | 0x20000, c.cx, c.cy);
        VuHandle other = spine->Make(owner, 500, 10, 10, 10);
        VuSetFocus(1, bar);
        Pump();
        CursorInfo ci = {};
        ASSERT_EQ(VuQueryCursorInfo(nullptr, &ci), 1);
        EXPECT_EQ(Copy(ci.window), bar);
        EXPECT_EQ(std::vector<int32_t>({ci.x, ci.y, ci.cx, ci.cy}),
                  std::vector<int32_t>({c.at0.x, c.at0.y, c.at0.cx, c.at0.cy}));
        EXPECT_EQ(g_scrollClass.cursorShown, 1);
        // It follows the thumb.
        Send(bar, VM_SCROLLSETPOS, 100);
        ASSERT_EQ(VuQueryCursorInfo(nullptr, &ci), 1);
        EXPECT_EQ(std::vector<int32_t>({ci.x, ci.y}), std::vector<int32_t>({c.at100.x, c.at100.y}));
        // Too short for a thumb: hidden; long again: shown.
        const bool vertical = c.style != 0;
        // At 44 long the arrows leave 20 pixels for a thumb of 22, so there is nothing for the
        // cursor to stand on.
        VuSetWindowPos(bar, 0, kX, kY, vertical ? 20 : 44, vertical ? 44 : 20, VU_POS_SIZE);
        Pump();
        EXPECT_EQ(g_scrollClass.cursorShown, 0);
        VuSetWindowPos(bar, 0, kX, kY, c.cx, c.cy, VU_POS_SIZE);
        Pump();
        EXPECT_EQ(g_scrollClass.cursorShown, 1);
        // Losing the focus takes the cursor away.
        VuSetFocus(1, other);
        Pump();
        // An answer of 0 means that there is no cursor at all, not just a hidden one.
        EXPECT_EQ(VuQueryCursorInfo(nullptr, &ci), 0);
        EXPECT_EQ(g_scrollClass.cursorShown, 0);
        VuDestroyWindow(bar);
        VuDestroyWindow(other);
        Pump();
    }
}

TEST_F(ScrollBarTest, ABorrowedFocusTellsNobody) {
    VuHandle keeper = spine->Make(owner, 500, 10, 10, 10);
    VuSetFocus(1, keeper);
    Pump();
    VuHandle bar = Bar(SCROLL_VERTICAL, 20, 200);
    // The keeper received focus messages when it was set up, and these must not be counted.
    TraceLog().clear();
    // Picks the focus, selection and activation messages out of the log and empties it, so each
    // call reports only what came since the last one.
    auto focusMessages = [] {
        std::vector<Trace> out;
        for (const Trace& t : TraceLog())
            if (t.msg == VM_SETFOCUS || t.msg == VM_SELECTION || t.msg == VM_ACTIVATE)
                out.push_back(t);
        TraceLog().clear();
        return out;
    };
    Mouse(kX + 10, kY + 5, 1);
    EXPECT_EQ(VuQueryFocus(1), bar);
    EXPECT_TRUE(focusMessages().empty()) << "the keeper is not told it lost the focus";
    Mouse(kX + 10, kY + 5, 0);
    EXPECT_EQ(VuQueryFocus(1), keeper);
    // Given back with the focus messages but no activation or selection.
    EXPECT_EQ(focusMessages(), (std::vector<Trace>{{keeper, VM_SETFOCUS, bar, 1}}));
    EXPECT_EQ(Take(), (std::vector<Command>{V(SCROLL_LINEDOWN), V(SCROLL_ENDPRESS)}));
}

TEST_F(ScrollBarTest, DisablingDuringAPressEndsIt) {
    VuHandle bar = Bar(SCROLL_VERTICAL, 20, 200);
    Mouse(kX + 10, kY + 5, 1);
    EXPECT_TRUE(TimerRunning(bar));
    // Disabling must do what a release does: end the press, stop the timer and let the capture go.
    VuEnableWindow(bar, 0);
    Pump();
    EXPECT_EQ(Take(), (std::vector<Command>{V(SCROLL_LINEDOWN), V(SCROLL_ENDPRESS)}));
    EXPECT_FALSE(TimerRunning(bar));
    EXPECT_EQ(VuQueryCapture(1), 0u);
    // This waits past the repeat delay and then lets the button go; neither may post for a press
    // that is already over.
    Tick(400);
    Mouse(kX + 10, kY + 5, 0);
    EXPECT_TRUE(Take().empty());
}

TEST_F(ScrollBarTest, TheOwnerCannotMoveTheThumbDuringALiveDrag) {
    VuHandle bar = Bar(SCROLL_VERTICAL, 20, 200);
    ScrollBarData* d = Data(bar);
    Mouse(kX + 10, kY + 178, 1);
    Mouse(kX + 10, kY + 100, 1);
    // The thumb's low edge is now at 89, the place for value 50.
    const int32_t dragged = d->thumbLow;
    // The message is answered with 1 as usual, but ScrollComputeGeometry leaves the thumb alone
    // while the live drag lasts.
    EXPECT_EQ(Send(bar, VM_SCROLLSETPOS, 10), 1);
    EXPECT_EQ(Copy(d->thumbLow), dragged);
    Mouse(kX + 10, kY + 100, 0);
    EXPECT_EQ(Take(), (std::vector<Command>{V(SCROLL_THUMBMOVING, 0), V(SCROLL_THUMBMOVING, 50),
                                            V(SCROLL_THUMBRELEASED, 50)}));
    // The release stores the dragged value over the 10 that the owner had set meanwhile.
    EXPECT_EQ(Send(bar, VM_SCROLLQUERYPOS), 50);
    ExpectVerticalThumb(bar, 50, Colours(bar));
}

TEST_F(ScrollBarTest, ABarWithoutOwnerPostsNothing) {
    // Created directly, because Bar() would name the frame as owner; here it is only the parent.
    VuHandle bar = VuCreateWindow(owner, VuClassId(8), "", VU_STYLE_VISIBLE | SCROLL_VERTICAL, kX,
                                  kY, 20, 200, 0, VU_HWND_TOP, 7, nullptr, nullptr);
    Pump();
    Mouse(kX + 10, kY + 5, 1);
    Mouse(kX + 10, kY + 5, 0);
    EXPECT_TRUE(Take().empty());
    // The press is still tracked to its end, so the capture has to be free afterwards.
    EXPECT_EQ(VuQueryCapture(1), 0u);
    VuDestroyWindow(bar);
}

}  // namespace

namespace {

TEST_F(ScrollBarTest, ABarDestroyedDuringItsPressLeavesOtherBarsWorking) {
    VuHandle bar = Bar(SCROLL_VERTICAL, 20, 200);
    Mouse(kX + 10, kY + 5, 1);
    // The bar goes away while the button is down and its press is being tracked.
    VuDestroyWindow(bar);
    Mouse(kX + 10, kY + 5, 0);
    Take();
    // The new bar takes the same place, and its press must give the usual capture and pair of
    // commands with nothing left over from the first one.
    VuHandle next = Bar(SCROLL_VERTICAL, 20, 200);
    Mouse(kX + 10, kY + 5, 1);
    EXPECT_EQ(VuQueryCapture(1), next);
    Mouse(kX + 10, kY + 5, 0);
    EXPECT_EQ(Take(), (std::vector<Command>{V(SCROLL_LINEDOWN), V(SCROLL_ENDPRESS)}));
}

TEST_F(ScrollBarTest, WithoutATimerThePressPostsOnce) {
    VuHandle bar = Bar(SCROLL_VERTICAL, 20, 200);
    // Every timer taken.
    std::vector<uint32_t> ids;
    // Timers are started until the call answers 0. Their period of 100000 ms is far longer than
    // the test, so none of them ticks.
    for (uint32_t id = 1; VuStartTimer(&spine->anchor, owner, id, 100000); id++) ids.push_back(id);
    ASSERT_FALSE(ids.empty());
    Mouse(kX + 10, kY + 5, 1);
    EXPECT_FALSE(TimerRunning(bar));
    Tick(500);
    Mouse(kX + 10, kY + 5, 0);
    // The first command comes from the press itself, so only the repeats are lost when no timer
    // can be had.
    EXPECT_EQ(Take(), (std::vector<Command>{V(SCROLL_LINEDOWN), V(SCROLL_ENDPRESS)}));
    // The table is given back so that the other code using timers finds room again.
    for (uint32_t id : ids) VuStopTimer(&spine->anchor, owner, id);
}

}  // namespace

namespace {

// The owner pages while the page stays pressed: the inverted area follows
// the thumb both ways, and the release leaves the picture a repaint gives.
TEST_F(ScrollBarTest, APressedPageFollowsTheThumbAsTheOwnerMovesIt) {
    // The values move the thumb away from the press and back toward it, but not as far as the
    // pressed point, which stays on its page throughout.
    struct Case {
        const char* name;
        uint32_t style;
        int32_t start;
        int32_t along;  // the press, along the bar
        std::vector<int32_t> values;
    } cases[] = {
        {"vertical, below the thumb", SCROLL_VERTICAL, 0, 30, {20, 10, 40}},
        {"vertical, above the thumb", SCROLL_VERTICAL, 100, 170, {80, 95, 60}},
        {"horizontal, right of the thumb", 0, 0, 170, {20, 10, 40}},
        {"horizontal, left of the thumb", 0, 100, 30, {80, 95, 60}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool vertical = c.style != 0;
        VuHandle bar = vertical ? Bar(c.style, 20, 200) : Bar(c.style, 200, 20);
        Send(bar, VM_SCROLLSETPOS, (uint32_t)c.start);
        const int32_t x = vertical ? kX + 10 : kX + c.along;
        const int32_t y = vertical ? kY + c.along : kY + 10;
        const uint8_t track = Colours(bar).track;
        Mouse(x, y, 1);
        // The press alone must already invert the page, before the owner moves anything.
        EXPECT_EQ(g_test_display.At(x, y), (uint8_t)~track);
        for (int32_t v : c.values) {
            Send(bar, VM_SCROLLSETPOS, (uint32_t)v);
            const ScrollBarData* d = Data(bar);
            const Rect& p = d->pressRect;
            // The pressed area reaches the thumb on the pointer's side.
            const int32_t toward = vertical ? (c.along < d->thumbLow ? p.top : p.bottom)
                                            : (c.along < d->thumbLow ? p.right : p.left);
            // For a press at 30 on the vertical bar, value 20 puts the low edge at 11 + 125 = 136,
            // and the pressed area must end exactly there.
            EXPECT_EQ(toward, Copy(c.along < d->thumbLow ? d->thumbLow : d->thumbHigh)) << v;
            // Between the press and the thumb everything is inverted.
            const int32_t from = c.along < d->thumbLow ? c.along : d->thumbHigh + 1;
            const int32_t to = c.along < d->thumbLow ? d->thumbLow - 1 : c.along;
            for (int32_t a = from; a < to; a++)
                EXPECT_EQ(vertical ? g_test_display.At(kX + 10, kY + a)
                                   : g_test_display.At(kX + a, kY + 10),
                          (uint8_t)~track)
                    << "value " << v << " at " << a;
        }
        Mouse(x, y, 0);
        // The picture after the release was built up from partial updates, so it is held against a
        // full repaint.
        const std::vector<uint8_t> released = g_test_display.fb;
        VuInvalidateRect(bar, nullptr, 0);
        Pump();
        EXPECT_EQ(g_test_display.fb, released);
        VuDestroyWindow(bar);
        Pump();
        Take();
    }
}

}  // namespace

namespace {

// The focus moves on during a press on a bar that borrowed it: the window
// it was borrowed from hears of the loss, and the press ends.
TEST_F(ScrollBarTest, LosingABorrowedFocusTellsTheWindowItCameFrom) {
    // The keeper lends its focus to the bar and the third window takes it from there, so the
    // keeper does not get it back.
    VuHandle keeper = spine->Make(owner, 500, 10, 10, 10);
    VuHandle third = spine->Make(owner, 520, 10, 10, 10);
    VuSetFocus(1, keeper);
    Pump();
    VuHandle bar = Bar(SCROLL_VERTICAL, 20, 200);
    Mouse(kX + 10, kY + 5, 1);
    ASSERT_EQ(VuQueryFocus(1), bar);
    TraceLog().clear();
    VuSetFocus(1, third);
    Pump();
    EXPECT_EQ(VuQueryFocus(1), third);
    // The flag is needed because a log without any matching entry would pass through the loop
    // without a single check.
    bool told = false;
    for (const Trace& t : TraceLog())
        if (t.window == keeper && t.msg == VM_FOCUSNOTIFY) {
            told = true;
            EXPECT_EQ(t.p1, keeper);
            // A low half of 0 says that the window is losing the focus.
            EXPECT_EQ(t.p2 & 0xFFFF, 0u);
        }
    EXPECT_TRUE(told);
    EXPECT_EQ(VuQueryCapture(1), 0u);
    EXPECT_EQ(Copy(Data(bar)->borrowedFocus), 0u);
    Mouse(kX + 10, kY + 5, 0);
    // There is exactly one end of the press in the list: it came with the loss of focus, and the
    // button's release added none.
    EXPECT_EQ(Take(), (std::vector<Command>{V(SCROLL_LINEDOWN), V(SCROLL_ENDPRESS)}));
    EXPECT_EQ(VuQueryFocus(1), third);
}

}  // namespace

namespace {

// Bars too small for anything still paint, take presses and values.
TEST_F(ScrollBarTest, TinyBarsPaintAndTakePresses) {
    // These sizes give negative, zero and odd lengths inside the border: 0 long leaves -2, 1
    // leaves -1, 2 leaves 0 and 23 leaves 21. The longest side, 23, is also the extent left out of
    // the check for stray pixels at the end.
    const int32_t sizes[][2] = {{0, 0}, {1, 1}, {3, 3}, {20, 2}, {2, 20}, {20, 23}, {23, 20}};
    for (uint32_t style : {0u, (uint32_t)SCROLL_VERTICAL})
        for (auto& s : sizes) {
            SCOPED_TRACE(testing::Message() << style << " " << s[0] << "x" << s[1]);
            VuHandle bar = Bar(style, s[0], s[1]);
            ASSERT_NE(bar, 0u);
            VuInvalidateRect(bar, nullptr, 0);
            // One of two visible keeps the bar enabled and asks for a thumb of half the room, even
            // where there is no room.
            Send(bar, VM_SCROLLSETTHUMBSIZE, 1 | 2u << 16);
            Send(bar, VM_SCROLLSETPOS, 60);
            Mouse(kX, kY, 1);
            // Longer than the repeat delay, so a press that was taken also goes through its
            // repeats at this size.
            Tick(400);
            Mouse(kX, kY, 0);
            EXPECT_EQ(VuQueryCapture(1), 0u);
            // The value has to be kept whether or not there is a thumb to show it.
            EXPECT_EQ(Send(bar, VM_SCROLLQUERYPOS), 60);
            VuDestroyWindow(bar);
            Pump();
            Take();
        }
    // Nothing was drawn outside the bars' places.
    for (int32_t y = 0; y < 480; y += 4)
        for (int32_t x = 0; x < 640; x += 4)
            if (x < kX || x >= kX + 23 || y < kY || y >= kY + 23)
                ASSERT_EQ(g_test_display.At(x, y), 0) << x << "," << y;
}

}  // namespace
