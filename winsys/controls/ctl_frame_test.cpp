// The frame window on the test display: creation by the frame-create flags,
// system commands, keyboard navigation and accelerators, the layout of the
// frame controls, rectangle conversion and the grid, positioning, border
// sizes, flashing on the virtual clock and the painted border.
#include <gtest/gtest.h>
#include <stdio.h>

#include <map>
#include <string>
#include <vector>

#include "ctl.h"
#include "ctl_frame.h"
#include "gfx_draw.h"
#include "ctl_test_spine.h"
#include "vu_resource.h"
#include <pc/pctest.h>

namespace {}  // namespace

// ---- creation ----

TEST(FrameCreate, EachFlagAndItsStyleBitAreBroughtInStep) {
    // A style of 0 stands for a flag that leaves no bit in the low style word; such a row runs the
    // forward half below and skips the reverse one.
    struct Row {
        uint32_t flag, style;
    };
    const Row rows[] = {
        {0x40000000, 0x1000}, {0x2, 0},       {0x8, 0x800},    {0x10, 0},        {0x20, 0},
        {0x100, 0x80},        {0x200, 0x100}, {0x400, 0x4},    {0x800, 0x8},     {0x1000, 0x10},
        {0x2000, 0x20},       {0x4000, 0x1},  {0x10000, 0x40}, {0x20000, 0x200}, {0x40000, 0x400},
    };
    for (const Row& r : rows) {
        FrameSpine s;
        // The flag adds the style bit...
        uint32_t out = 0;
        // The style passed in is 0, so a low style bit found on the frame afterwards can have come
        // from the flag alone. The last argument receives the flags as creation leaves them, which
        // here must be the one flag given.
        VuHandle f = s.Frame(0, r.flag, 0, 0, 0, 0, 0, &out);
        ASSERT_NE(f, 0u) << std::hex << r.flag;
        EXPECT_EQ(out, V(r.flag)) << std::hex << r.flag;
        EXPECT_EQ(V(s.Rec(f)->style & 0xFFFF), V(r.style)) << std::hex << r.flag;
        // Being a dialog frame is kept in the frame's data and not in the low style word, so it is
        // checked apart from the table. The comparison works both ways: the other flags must leave
        // FRAME_DIALOG clear.
        EXPECT_EQ(V((s.Data(f)->flags & FRAME_DIALOG) != 0), V(r.flag == FRM_DIALOGFRAME));
        // ...and the style bit the flag (the two style bits that refuse a
        // frame have no flag row of their own).
        if (r.style && r.style != 0x1000 && r.style != 0x4000) {
            // The reverse half passes no flags at all. For the row {0x8, 0x800} the style 0x800
            // goes in alone and 0x8 must come back.
            uint32_t back = 0;
            VuHandle g = s.Frame(r.style, 0, 0, 0, 0, 0, 0, &back);
            ASSERT_NE(g, 0u) << std::hex << r.style;
            EXPECT_EQ(back, V(r.flag)) << std::hex << r.style;
        }
    }
}

// Asks for a style that creation must partly drop and for flags that it must complete: the
// minimised and maximised bits do not survive, while FS_SIZING brings FRM_SIZING into the returned
// flags although the title flag was the one passed.
TEST(FrameCreate, StartingValuesAndTheTitleBar) {
    FrameSpine s;
    uint32_t out = 0;
    VuHandle f =
        s.Frame(VU_STYLE_MINIMIZED | FS_MAXIMIZED | FS_SIZING, FRM_TITLE, 0, 0, 0, 0, 0, &out);
    ASSERT_NE(f, 0u);
    FrameData* fd = s.Data(f);
    EXPECT_EQ(V(fd->result), 1);
    // CtlFrameOwnerMoved compares this pair as a whole with the owner's x and y. Starting at -1, 0
    // it does not match an owner placed at 0,0, so frames owned by such an owner still follow its
    // first move. A start of 0, 0 would hold them back.
    EXPECT_EQ(V(fd->ownerCompareX), -1);
    EXPECT_EQ(V(fd->ownerCompareY), 0);
    EXPECT_EQ(V(fd->frameControlCount), 20);
    EXPECT_EQ(V(fd->borderCx), 4);
    EXPECT_EQ(V(fd->borderCy), 4);
    EXPECT_EQ(out, FRM_TITLE | FRM_SIZING);
    EXPECT_EQ(V(s.Rec(f)->style & (VU_STYLE_MINIMIZED | FS_MAXIMIZED)), 0u);
    VuHandle title = VuWindowFromId(f, FID_TITLEBAR);
    ASSERT_NE(title, 0u);
    EXPECT_EQ(VuIsWindowOfClass(title, 9), 1);
    // The title bar starts invisible; it is a later layout pass that shows it, as
    // TitleMenuBothScrollBarsAndClient checks after a size change.
    EXPECT_FALSE(s.Rec(title)->style & VU_STYLE_VISIBLE);
    EXPECT_EQ(V(s.Rec(title)->owner), V(s.Rec(f)));
    char text[16] = {};
    EXPECT_EQ(VuQueryWindowText(f, sizeof text, text), 5);  // the frame answers for its title
    EXPECT_STREQ(text, "Title");
    EXPECT_EQ(VuSetWindowText(f, "New"), 1);
    // Asking the title bar itself shows where the text set through the frame went: the frame's
    // text and its title bar's text are one.
    EXPECT_EQ(VuQueryWindowText(title, sizeof text, text), 3);
    // Without a title bar there is no text to give.
    VuHandle bare = s.Frame(0, 0);
    EXPECT_EQ(VuSetWindowText(bare, "x"), 0);
    EXPECT_EQ(VuQueryWindowText(bare, sizeof text, text), 0);
}

// Mask 0x180 covers the style bits of both borders, 0x80 for the dialog border and 0x100 for the
// thin one. The losing border must vanish from the returned flags as well as from the style, or
// the two would be out of step.
TEST(FrameCreate, DialogBorderWinsOverThinBorder) {
    FrameSpine s;
    uint32_t out = 0;
    VuHandle f = s.Frame(0, FRM_DIALOGBORDER | FRM_THINBORDER, 0, 0, 0, 0, 0, &out);
    ASSERT_NE(f, 0u);
    EXPECT_EQ(V(s.Rec(f)->style & 0x180), 0x80u);
    EXPECT_EQ(out, FRM_DIALOGBORDER);
}

TEST(FrameCreate, RefusedStylesLengthsAndControlsThatCannotBeMade) {
    FrameSpine s;
    // These are the two bits that the reverse half of EachFlagAndItsStyleBitAreBroughtInStep
    // leaves out. As a style they refuse the frame, although flag 0x40000000 may itself put 0x1000
    // on a frame that is made.
    EXPECT_EQ(V(s.Frame(0x1000, 0)), 0u);
    EXPECT_EQ(V(s.Frame(0x4000, 0)), 0u);
    // The first field is the length of the structure. 11 is refused here, while the accelerator
    // test further down passes 12 and gets its frame.
    FrameCreateData bad = {11, 0, nullptr, 0};
    EXPECT_EQ(VuCreateWindow(1, VuClassId(1), "", 0, 0, 0, 0, 0, 0, VU_HWND_TOP, 0, &bad, nullptr),
              0u);
    // No accelerator table in no module.
    EXPECT_EQ(V(s.Frame(0, FRM_ACCELERATORS)), 0u);
    s.ScrollBars();
    VuHandle f = s.Frame(0, FRM_VSCROLL | FRM_HSCROLL);
    ASSERT_NE(f, 0u);
    ASSERT_NE(VuWindowFromId(f, FID_VERTSCROLL), 0u);
    // Vertical and horizontal; the bars add their live-thumb bit 4.
    EXPECT_EQ(V(s.Rec(VuWindowFromId(f, FID_VERTSCROLL))->style & 0xFFFF), 5u);
    EXPECT_EQ(V(s.Rec(VuWindowFromId(f, FID_HORZSCROLL))->style & 0xFFFF), 4u);
    // A null create data stands for no flags: the style's own bits count.
    VuHandle n = VuCreateWindow(1, VuClassId(1), "", FS_SIZING, 0, 0, 0, 0, 0, VU_HWND_TOP, 0,
                                nullptr, nullptr);
    ASSERT_NE(n, 0u);
    EXPECT_EQ(VuWindowFromId(n, FID_TITLEBAR), 0u);
}

// Sends VM_DESTROY straight to the frame procedure instead of destroying the window, so the handle
// can still be used afterwards on a frame whose data is gone. This is the state in which a late
// message must find no data and answer 0.
TEST(FrameCreate, AfterDestroyEveryMessageAnswersZero) {
    FrameSpine s;
    VuHandle f = s.Frame(0, 0);
    // The record is fetched before the destroy message so that its data pointer can be looked at
    // afterwards without asking for the window again.
    WindowRec* w = s.Rec(f);
    // Owned windows among the siblings and in the object window go too.
    VuHandle owned = VuCreateWindow(1, VuClassName("Item"), "", 0, 0, 0, 5, 5, f, VU_HWND_TOP, 0,
                                    nullptr, nullptr);
    VuHandle ownedFrame = s.Frame(0, 0, 0, 0, 0, 0, f);
    VuHandle hidden = VuCreateWindow(VU_HWND_OBJECT, VuClassName("Item"), "", 0, 0, 0, 5, 5, f,
                                     VU_HWND_TOP, 0, nullptr, nullptr);
    // This frame has no owner and is the control case: the sweep for owned windows must take the
    // three above it and leave this one alive.
    VuHandle other = s.Frame(0, 0);
    EXPECT_EQ(CtlFrameProc(f, FM_SETUSERVALUE, 7, 0), 1);
    EXPECT_EQ(CtlFrameProc(f, FM_QUERYUSERVALUE, 0, 0), 7);
    EXPECT_EQ(CtlFrameProc(f, VM_DESTROY, 0, 0), 0);
    EXPECT_EQ(V(w->data), nullptr);
    EXPECT_EQ(CtlFrameProc(f, FM_QUERYUSERVALUE, 0, 0), 0);
    EXPECT_EQ(CtlFrameProc(f, VM_FRAMECONTROLCOUNT, 0, 0), 0);
    EXPECT_FALSE(VuWindowOf(owned));
    EXPECT_FALSE(VuWindowOf(ownedFrame));
    EXPECT_FALSE(VuWindowOf(hidden));
    EXPECT_TRUE(VuWindowOf(other));
}

TEST(FrameMessages, SmallAnswers) {
    FrameSpine s;
    VuHandle f = s.Frame(0, 0);
    // The message answers 8 although the frame's data starts with 20 in frameControlCount. The
    // field takes over the message's answer when a layout pass runs, as the subclassed frame that
    // answers 1 shows further down.
    EXPECT_EQ(VuSendMessage(f, VM_FRAMECONTROLCOUNT, 0, 0), 8);
    EXPECT_EQ(VuSendMessage(f, FM_FRAMEINFO, 0, 0), 7);
    VuWindowOf(f)->style |= VU_STYLE_DISABLED;
    s.Data(f)->flags |= FRAME_OWNER_DISABLED;
    // Disabling the frame and marking its owner disabled turns 7 into 11: the value 4 goes out of
    // the sum and 8 comes in, while 1 and 2 stay.
    EXPECT_EQ(VuSendMessage(f, FM_FRAMEINFO, 0, 0), 11);
    EXPECT_EQ(VuSendMessage(f, FM_SETUSERVALUE2, 9, 0), 1);
    EXPECT_EQ(VuSendMessage(f, FM_QUERYUSERVALUE2, 0, 0), 9);
    EXPECT_EQ(VuSendMessage(f, VM_MOVE, 0, 0), 1);
    EXPECT_EQ(VuSendMessage(f, FM_ERASEBACKGROUND, 0, 0), 1);
    // The menu pair: each id names the other.
    VuHandle menu = s.Child(f, FID_MENU), other = s.Child(f, FID_OTHERMENU);
    EXPECT_EQ(V(VuSendMessage(f, VM_OTHERMENU, menu, 0)), (int32_t)other);
    EXPECT_EQ(V(VuSendMessage(f, VM_OTHERMENU, other, 0)), (int32_t)menu);
    EXPECT_EQ(V(VuSendMessage(f, VM_OTHERMENU, s.Child(f, 5), 0)), 0);
}

// The same command takes two paths. A frame without a client ends as a dialog: its result becomes
// the command, it is marked dismissed and it is hidden. A frame with a client passes the command
// on and its own result keeps the starting value 1.
TEST(FrameMessages, CommandGoesToTheClientOrDismissesTheDialog) {
    FrameSpine s;
    VuHandle dialog = s.Frame(VU_STYLE_VISIBLE, 0);
    // The command number is the low word of the first parameter, so 0x50007 must leave 7 in the
    // result.
    EXPECT_EQ(VuSendMessage(dialog, VM_COMMAND, 0x50007, 0), 0);
    EXPECT_EQ(V(s.Data(dialog)->result), 7);
    EXPECT_TRUE(s.Data(dialog)->flags & FRAME_DISMISSED);
    EXPECT_FALSE(s.Rec(dialog)->style & VU_STYLE_VISIBLE);
    VuHandle f = s.Frame(VU_STYLE_VISIBLE, 0);
    VuHandle client = s.Child(f, FID_CLIENT);
    TraceLog().clear();
    VuSendMessage(f, VM_COMMAND, 7, 3);
    EXPECT_EQ(V(Sent(VM_COMMAND, client).size()), 1u);
    EXPECT_EQ(V(s.Data(f)->result), 1);
    // Unknown messages reach the client; swallowed ones do not.
    VuSendMessage(f, 0x9001, 1, 2);
    VuSendMessage(f, 1043, 1, 2);
    VuSendMessage(f, VM_QUERYCURSORPOINT, 0, 0);
    EXPECT_EQ(V(Sent(0x9001, client).size()), 1u);
    // Without a window argument the count covers every window in the log. It is 0 although the
    // frame itself was just sent the message, so what the log holds here is what reached the
    // children.
    EXPECT_EQ(V(Sent(1043).size()), 0u);
    EXPECT_EQ(V(Sent(VM_QUERYCURSORPOINT).size()), 0u);
}

// ---- system commands ----

TEST(FrameSysCommand, NeedTheCheckControlsConsent) {
    FrameSpine s;
    VuHandle f = s.Frame(VU_STYLE_VISIBLE, 0);
    VuHandle below = s.Frame(VU_STYLE_VISIBLE, 0);
    VuSetWindowPos(f, VU_HWND_TOP, 0, 0, 0, 0, VU_POS_ZORDER);
    // No 0x8004 child: minimise, maximise, restore and hide do nothing.
    for (uint32_t cmd : {0x8002u, 0x8003u, 0x8008u, 0x802Au}) {
        VuSendMessage(f, VM_SYSCOMMAND, cmd, 0);
        EXPECT_EQ(V(g_vu.desktop->topChild), V(s.Rec(f))) << std::hex << cmd;
        EXPECT_TRUE(s.Rec(f)->style & VU_STYLE_VISIBLE);
    }
    EXPECT_EQ(V(s.Data(f)->commandState), 0);
    VuHandle check = s.Child(f, FID_SYSMENU);
    Ans().allow = 0;
    TraceLog().clear();
    VuSendMessage(f, VM_SYSCOMMAND, 0x8002, 0);
    ASSERT_EQ(V(Sent(FM_ITEMENABLED, check).size()), 1u);
    // The question carries the command in the low word and 1 in the high word: 0x8002 is asked as
    // 0x18002. A refusal must leave z-order as it was.
    EXPECT_EQ(V(Sent(FM_ITEMENABLED, check)[0].p1), 0x18002u);
    EXPECT_EQ(V(g_vu.desktop->topChild), V(s.Rec(f)));
    Ans().allow = 1;
    // Minimise: to the bottom, the command state 1.
    VuSendMessage(f, VM_SYSCOMMAND, 0x8002, 0);
    EXPECT_EQ(V(g_vu.desktop->topChild), V(s.Rec(below)));
    EXPECT_EQ(V(s.Data(f)->commandState), 1);
    // While a window holds the capture nothing happens.
    VuSetWindowPos(f, VU_HWND_TOP, 0, 0, 0, 0, VU_POS_ZORDER);
    // The capture is written straight into the shared state, without the messages of a real
    // capture. It must be cleared again before the next command, which is expected to work.
    g_vu.captureWindow = s.Rec(below);
    VuSendMessage(f, VM_SYSCOMMAND, 0x802A, 0);
    EXPECT_TRUE(s.Rec(f)->style & VU_STYLE_VISIBLE);
    g_vu.captureWindow = nullptr;
    // Hide: hidden and to the bottom.
    VuSendMessage(f, VM_SYSCOMMAND, 0x802A, 0);
    EXPECT_FALSE(s.Rec(f)->style & VU_STYLE_VISIBLE);
    EXPECT_EQ(V(g_vu.desktop->topChild), V(s.Rec(below)));
}

TEST(FrameSysCommand, MaximiseAndRestoreLayTheFrameOut) {
    FrameSpine s;
    VuHandle f = s.Frame(VU_STYLE_VISIBLE, 0);
    VuHandle client = s.Child(f, FID_CLIENT, VU_STYLE_VISIBLE, 0, 0, 0, 0);
    s.Child(f, FID_SYSMENU, VU_STYLE_VISIBLE, 0, 0, 0, 0);
    for (uint32_t cmd : {0x8003u, 0x8008u}) {
        // The client is squashed to 1 by 1 before each command, so the expected rectangle cannot
        // be left over from the previous round: it has to come from a layout that the command
        // itself brought about.
        VuSetWindowPos(client, 0, 0, 0, 1, 1, VU_POS_SIZE);
        VuSendMessage(f, VM_SYSCOMMAND, cmd, 0);
        EXPECT_EQ(Str(RectOf(client)), "0,0,200,128") << std::hex << cmd;  // below the title row
    }
}

// Closing is posted and not sent, so it is read back from the queue. The first close goes to the
// frame; with a client present and commandState 1 the second goes to the client, and the state
// must drop back to 0 with it.
TEST(FrameSysCommand, CloseMenuKeysAndSwitching) {
    FrameSpine s;
    VuHandle f = s.Frame(VU_STYLE_VISIBLE, 0);
    VuSendMessage(f, VM_SYSCOMMAND, 0x8004, 0);
    MessageRec m;
    ASSERT_EQ(V(VuPeekMessage(&s.anchor, &m, 0, 0, 0, 1)), 1);
    EXPECT_EQ(V(m.window), f);
    EXPECT_EQ(V(m.msg), V(VM_CLOSE));
    VuHandle client = s.Child(f, FID_CLIENT);
    s.Data(f)->commandState = 1;
    VuSendMessage(f, VM_SYSCOMMAND, 0x8004, 0);
    ASSERT_EQ(V(VuPeekMessage(&s.anchor, &m, 0, 0, 0, 1)), 1);
    EXPECT_EQ(V(m.window), client);
    EXPECT_EQ(V(s.Data(f)->commandState), 0);
    // The menu starts keyboard selection, unless it is disabled.
    VuHandle menu = s.Child(f, FID_MENU);
    TraceLog().clear();
    VuSendMessage(f, VM_SYSCOMMAND, 0x8006, 0);
    VuSendMessage(f, VM_SYSCOMMAND, 0x8007, 0);
    EXPECT_EQ(V(Sent(FM_MENUACTIVATE, menu).size()), 2u);
    s.Rec(menu)->style |= VU_STYLE_DISABLED;
    VuSendMessage(f, VM_SYSCOMMAND, 0x8006, 0);
    // The log was not cleared after the first two commands, so a count that stays at 2 means that
    // the disabled menu was not started a third time.
    EXPECT_EQ(V(Sent(FM_MENUACTIVATE, menu).size()), 2u);
}

// ---- border size ----

TEST(FrameBorder, SetBorderKeepsTheClientInPlace) {
    FrameSpine s;
    VuHandle f = s.Frame(VU_STYLE_VISIBLE | FS_SIZING, 0, 50, 40, 200, 150);
    // The border shrinks from 4 to 2, so CtlFrameSetBorder works with a change of -2: x goes from
    // 50 to 52 and the width from 200 to 196, which puts the right edge at 248. The inside of the
    // border, 54 to 246, stays where it was.
    EXPECT_EQ(VuSendMessage(f, VM_SETBORDER, 2, 2), 1);
    EXPECT_EQ(Str(RectOf(f)), "52,42,248,188");
    Point b;
    VuSendMessage(f, VM_QUERYBORDER, (uint32_t)(uintptr_t)&b, 0);
    EXPECT_EQ(V(b.x), 2);
    EXPECT_EQ(V(b.y), 2);
    // Below a thin line the size is raised to one; the same size again is 1.
    EXPECT_EQ(VuSendMessage(f, VM_SETBORDER, 0xFFFF, 0), 1);
    EXPECT_EQ(Str(RectOf(f)), "53,43,247,187");
    // An unchanged size returns before the window is placed, so the rectangle must be the same as
    // after the call above.
    EXPECT_EQ(VuSendMessage(f, VM_SETBORDER, 1, 1), 1);
    EXPECT_EQ(Str(RectOf(f)), "53,43,247,187");
    // Without a sizing border the size is stored, nothing moves.
    VuHandle g = s.Frame(VU_STYLE_VISIBLE | FS_DIALOGBORDER, 0, 50, 40, 200, 150);
    // The 0 comes from the branch for frames without FS_SIZING, which is reached after both fields
    // have been written. That is why the new size can be read back although the frame did not
    // move.
    EXPECT_EQ(VuSendMessage(g, VM_SETBORDER, 7, 6), 0);
    EXPECT_EQ(V(s.Data(g)->borderCx), 7);
    EXPECT_EQ(V(s.Data(g)->borderCy), 6);
    EXPECT_EQ(Str(RectOf(g)), "50,40,250,190");
    VuSendMessage(g, VM_QUERYBORDER, (uint32_t)(uintptr_t)&b, 0);
    EXPECT_EQ(V(b.x), 4);  // the dialog border's own size
    // A change of system values 4 and 5 reaches the border.
    g_vu.sysValues[4] = 6;
    g_vu.sysValues[5] = 5;
    // The frame stands at 53,43 with border 1. Widths 6 and 5 are changes of 5 and 4, so the left
    // edge goes to 48 and the bottom to 39, and the right and top edges move out to 252 and 191.
    VuSendMessage(f, VM_SYSVALUECHANGE, 4, 5);
    EXPECT_EQ(V(s.Data(f)->borderCx), 6);
    EXPECT_EQ(Str(RectOf(f)), "48,39,252,191");
    VuSendMessage(f, VM_SYSVALUECHANGE, 6, 9);  // other values: nothing
    EXPECT_EQ(V(s.Data(f)->borderCx), 6);
}

TEST(FrameBorder, QueryBorderByStyle) {
    FrameSpine s;
    struct Case {
        uint32_t style;
        int32_t x, y;
    } cases[] = {{FS_SIZING, 4, 4}, {FS_DIALOGBORDER, 4, 4}, {FS_THINBORDER, 1, 1}, {0, 0, 0}};
    // System value 28 must show in the width of the dialog border and nowhere else in this table:
    // its height stays 4, and so do both sizes of the sizing border. It is set before the frames
    // of the loop are made.
    g_vu.sysValues[28] = 5;
    s.Remeasure();
    cases[1].x = 5;
    for (const Case& c : cases) {
        VuHandle f = s.Frame(c.style, 0);
        // The point starts at -1,-1 so that the answer 0,0 of a borderless frame is seen to have
        // been written and was not there before.
        Point b = {-1, -1};
        EXPECT_EQ(VuSendMessage(f, VM_QUERYBORDER, (uint32_t)(uintptr_t)&b, 0), 1);
        EXPECT_EQ(V(b.x), V(c.x)) << std::hex << c.style;
        EXPECT_EQ(V(b.y), V(c.y)) << std::hex << c.style;
    }
}

// ---- keys ----

namespace {

// A dialog frame with three items and a plain window as its owner. Keys that the frame does not
// use show up in the log as VM_CHAR at the owner, which is how the key tests tell a key that was
// passed on from one that was swallowed.
struct DialogSpine : FrameSpine {
    VuHandle owner = 0, f = 0, a = 0, b = 0, c = 0;
    DialogSpine() {
        owner = VuCreateWindow(1, VuClassName("Item"), "", VU_STYLE_VISIBLE, 0, 0, 5, 5, 0,
                               VU_HWND_TOP, 0, nullptr, nullptr);
        f = Frame(VU_STYLE_VISIBLE | FS_DIALOGBORDER, FRM_DIALOGFRAME, 10, 10, 200, 150, owner);
        a = Child(f, 1, VU_STYLE_VISIBLE | 0x30000);
        b = Child(f, 2, VU_STYLE_VISIBLE | 0x20000);
        c = Child(f, 3, VU_STYLE_VISIBLE | 0x20000);
        // The focus is written directly, so no activation takes place on the way. The log is
        // cleared last, so the windows' creation does not count in a test.
        g_vu.focusWindow = Rec(a);
        TraceLog().clear();
    }
    // Packs a key as VM_CHAR carries it: flags in the first parameter, the virtual key in the high
    // word of the second and the character in the low word. A mnemonic test passes 0 for the
    // virtual key, a Tab test leaves the character 0.
    int32_t Key(uint32_t flags, uint32_t vk, uint32_t ch = 0) {
        return VuSendMessage(f, VM_CHAR, flags, vk << 16 | ch);
    }
    VuHandle Focus() { return g_vu.focusWindow ? g_vu.focusWindow->handle : 0; }
};

}  // namespace

// Each step starts from the item that the step before left focused: a, b, a, c, a, b, a, c. Three
// of the steps wrap: Back Tab and Up from the first item to the last, and Down from the last to
// the first. Inserting or dropping a step changes every expectation after it.
TEST(FrameKeys, TabBackTabAndArrowsMoveAmongTheItems) {
    DialogSpine s;
    EXPECT_EQ(V(s.Key(VU_KC_VIRTUALKEY, VU_VK_TAB)), 1);
    EXPECT_EQ(V(s.Focus()), V(s.b));
    EXPECT_EQ(V(s.Key(VU_KC_VIRTUALKEY, VU_VK_BACKTAB)), 1);
    EXPECT_EQ(V(s.Focus()), V(s.a));
    EXPECT_EQ(V(s.Key(VU_KC_VIRTUALKEY, VU_VK_BACKTAB)), 1);  // wraps to the last
    EXPECT_EQ(V(s.Focus()), V(s.c));
    EXPECT_EQ(V(s.Key(VU_KC_VIRTUALKEY, VU_VK_DOWN)), 1);
    EXPECT_EQ(V(s.Focus()), V(s.a));
    EXPECT_EQ(V(s.Key(VU_KC_VIRTUALKEY, VU_VK_RIGHT)), 1);
    EXPECT_EQ(V(s.Focus()), V(s.b));
    EXPECT_EQ(V(s.Key(VU_KC_VIRTUALKEY, VU_VK_LEFT)), 1);
    EXPECT_EQ(V(s.Focus()), V(s.a));
    EXPECT_EQ(V(s.Key(VU_KC_VIRTUALKEY, VU_VK_UP)), 1);
    EXPECT_EQ(V(s.Focus()), V(s.c));
    // An arrow that comes as a character too is the owner's.
    EXPECT_EQ(V(s.Key(VU_KC_VIRTUALKEY | VU_KC_CHAR, VU_VK_UP)), 0);
    EXPECT_EQ(V(s.Focus()), V(s.c));
    EXPECT_EQ(V(Sent(VM_CHAR, s.owner).size()), 1u);
}

// The key is neither used nor passed on: the answer is 0 and the owner sees nothing, unlike the
// unused keys of a dialog that has the focus inside. A focus that is null altogether must take the
// same path without being followed.
TEST(FrameKeys, FocusOutsideTheFrameMovesNothing) {
    DialogSpine s;
    g_vu.focusWindow = s.Rec(s.owner);
    EXPECT_EQ(V(s.Key(VU_KC_VIRTUALKEY, VU_VK_TAB)), 0);
    EXPECT_EQ(V(s.Focus()), V(s.owner));
    EXPECT_EQ(V(Sent(VM_CHAR, s.owner).size()), 0u);
    g_vu.focusWindow = nullptr;
    EXPECT_EQ(V(s.Key(VU_KC_VIRTUALKEY, VU_VK_TAB)), 0);
}

TEST(FrameKeys, EnterClicksTheDefaultButtonEscapeCancels) {
    DialogSpine s;
    // Enter counts as handled, with answer 1, even when no item says it is a default button. From
    // the next step on, b answers 0x10 when asked for its dialog code, and it is then the one that
    // gets the click.
    EXPECT_EQ(V(s.Key(VU_KC_VIRTUALKEY, VU_VK_NEWLINE)), 1);  // no default button: nothing
    EXPECT_EQ(V(Sent(FM_BUTTONCLICK).size()), 0u);
    Ans().dialogCode[s.b] = 0x10;
    EXPECT_EQ(V(s.Key(VU_KC_VIRTUALKEY, VU_VK_ENTER)), 1);
    ASSERT_EQ(V(Sent(FM_BUTTONCLICK).size()), 1u);
    EXPECT_EQ(V(Sent(FM_BUTTONCLICK)[0].window), V(s.b));
    // Escape posts a command to the frame itself with 2 and 1 as its parameters; the owner is not
    // involved unless Alt or flag 0x80 is set.
    EXPECT_EQ(V(s.Key(VU_KC_VIRTUALKEY, VU_VK_ESC)), 1);
    MessageRec m;
    ASSERT_EQ(V(VuPeekMessage(&s.anchor, &m, 0, 0, 0, 1)), 1);
    EXPECT_EQ(V(m.window), V(s.f));
    EXPECT_EQ(V(m.msg), V(VM_COMMAND));
    EXPECT_EQ(V(m.p1), 2u);
    EXPECT_EQ(V(m.p2), 1u);
    // With Alt (or flag 0x80) Escape is the owner's.
    EXPECT_EQ(V(s.Key(VU_KC_VIRTUALKEY | VU_KC_ALT, VU_VK_ESC)), 0);
    EXPECT_EQ(V(s.Key(VU_KC_VIRTUALKEY | 0x80, VU_VK_ESC)), 0);
    EXPECT_EQ(V(VuPeekMessage(&s.anchor, &m, 0, VM_COMMAND, VM_COMMAND, 1)), 0);
    EXPECT_EQ(V(Sent(VM_CHAR, s.owner).size()), 2u);
    // Key releases go to the owner too.
    s.Key(VU_KC_VIRTUALKEY | VU_KC_KEYUP, VU_VK_TAB);
    EXPECT_EQ(V(s.Focus()), V(s.a));
    EXPECT_EQ(V(Sent(VM_CHAR, s.owner).size()), 3u);
}

TEST(FrameKeys, MnemonicsSelectTheirItem) {
    DialogSpine s;
    Ans().mnemonic[s.c] = 'x';
    EXPECT_EQ(V(s.Key(VU_KC_CHAR, 0, 'x')), 1);
    EXPECT_EQ(V(s.Focus()), V(s.c));
    // No item has it: the owner decides.
    EXPECT_EQ(V(s.Key(VU_KC_CHAR, 0, 'y')), 0);
    EXPECT_EQ(V(Sent(VM_CHAR, s.owner).size()), 1u);
}

namespace {

// Builds an accelerator table in memory: a block header of 16 bytes, the entry count at 16, two
// bytes left 0, and the entries of 6 bytes each from 20 on. Two entries make 32 bytes.
std::vector<uint8_t> AccelTable(std::vector<AccelEntry> entries) {
    std::vector<uint8_t> t(16 + 4 + 6 * entries.size());
    uint16_t n = (uint16_t)entries.size();
    memcpy(&t[16], &n, 2);
    memcpy(&t[20], entries.data(), 6 * entries.size());
    void* self = t.data();
    // The header holds the address of the block itself. It stays right on return because the
    // vector is moved or built in place, which keeps its buffer. A copy of the vector would carry
    // the address of the other one's buffer, so callers must keep the vector they are given and
    // not let it grow.
    memcpy(&t[8], &self, sizeof self);
    return t;
}

}  // namespace

// Follows one key through the places that may claim it, in order: the frame's own table, the
// menu's mnemonics, then the queue's table. The message is rewritten in place, so each round
// builds it anew.
TEST(FrameKeys, AcceleratorsOfTheFrameThenTheQueue) {
    DialogSpine s;
    auto own = AccelTable({{VU_AF_CHAR | VU_AF_CTRL, 'q', 0x77}});
    auto queue = AccelTable({{VU_AF_CHAR, 'z', 0x78}});
    EXPECT_EQ(V(VuSendMessage(s.f, VM_SETACCELERATORS, (uint32_t)(uintptr_t)own.data(), 0)), 0);
    EXPECT_EQ(V(VuSendMessage(s.f, VM_QUERYACCELERATORS, 0, 0)), V((int32_t)(uintptr_t)own.data()));
    MessageRec m = {s.a, VM_CHAR, VU_KC_CHAR | VU_KC_CTRL, 'q', 0, 0, 0, 0};
    // The key was meant for item a. A match changes the window to the frame, the message to
    // VM_COMMAND and the first parameter to the entry's command 0x77.
    EXPECT_EQ(V(VuSendMessage(s.f, VM_TRANSLATEKEY, (uint32_t)(uintptr_t)&m, 0)), 1);
    EXPECT_EQ(V(m.window), V(s.f));
    EXPECT_EQ(V(m.msg), V(VM_COMMAND));
    EXPECT_EQ(V(m.p1), 0x77u);
    // A menu that refuses the command keeps the key a key.
    VuHandle menu = s.Child(s.f, FID_MENU);
    Ans().allow = 0;
    m = {s.a, VM_CHAR, VU_KC_CHAR | VU_KC_CTRL, 'q', 0, 0, 0, 0};
    EXPECT_EQ(V(VuSendMessage(s.f, VM_TRANSLATEKEY, (uint32_t)(uintptr_t)&m, 0)), 0);
    EXPECT_EQ(V(m.msg), V(VM_CHAR));
    EXPECT_EQ(V(m.window), V(s.a));
    auto asked = Sent(FM_ITEMENABLED, menu);
    ASSERT_EQ(V(asked.size()), 1u);
    // The menu is asked with the command in the low word and 1 in the high word, 0x77 becoming
    // 0x10077. Its refusal must leave both the message and its window untouched.
    EXPECT_EQ(V(asked[0].p1), 0x10077u);
    EXPECT_EQ(V(asked[0].p2), 1u);
    EXPECT_EQ(V(Sent(FM_MENUMNEMONIC, menu).size()), 1u);  // the menu's mnemonics came next
    Ans().allow = 1;
    // The queue's table comes last.
    VuSetAccelTable(&s.anchor, queue.data(), 0);
    m = {s.a, VM_CHAR, VU_KC_CHAR, 'z', 0, 0, 0, 0};
    EXPECT_EQ(V(VuSendMessage(s.f, VM_TRANSLATEKEY, (uint32_t)(uintptr_t)&m, 0)), 1);
    EXPECT_EQ(V(m.p1), 0x78u);
    // With the queue's table taken away the same key finds no taker, which shows that the
    // translation just before came from that table and not from the frame or the menu.
    VuSetAccelTable(&s.anchor, nullptr, 0);
    m = {s.a, VM_CHAR, VU_KC_CHAR, 'z', 0, 0, 0, 0};
    EXPECT_EQ(V(VuSendMessage(s.f, VM_TRANSLATEKEY, (uint32_t)(uintptr_t)&m, 0)), 0);
    EXPECT_EQ(V(m.msg), V(VM_CHAR));
}

// ---- layout ----

namespace {

// A frame 200 wide at 10,10 with title, menu and both scroll bars. The menu and the client are
// made with no size, so a place they have later was given to them by the layout.
struct LayoutSpine : FrameSpine {
    VuHandle f = 0;
    // Passing false for client leaves the client's slot empty, for a test that puts a window of
    // its own class there.
    void Make(int32_t cy, bool client = true) {
        ScrollBars();
        Ans().menuHeight = 20;
        f = Frame(VU_STYLE_VISIBLE | FS_SIZING, FRM_TITLE | FRM_VSCROLL | FRM_HSCROLL, 10, 10, 200,
                  cy);
        Child(f, FID_MENU, 0, 0, 0, 0, 0);
        if (client) Child(f, FID_CLIENT, 0, 0, 0, 0, 0);
    }
};

// The place expected for one control, in the frame's coordinates as left, bottom, right, top.
struct Want {
    uint32_t id;
    const char* rect;
    uint32_t flags;
};

// Asks the frame for its layout without applying it and compares the records in the order in which
// they were filled, so the order of want matters. The answer to the message is the number of
// records; it is asserted first because entries past it are still zero. The client's rectangle
// comes back separately through the second parameter.
void ExpectLayout(VuHandle f, const std::vector<Want>& want, const char* client) {
    PositionRec recs[11] = {};
    Rect c = {};
    ASSERT_EQ(VuSendMessage(f, VM_LAYOUTFRAME, (uint32_t)(uintptr_t)recs, (uint32_t)(uintptr_t)&c),
              V((int32_t)want.size()));
    for (size_t i = 0; i < want.size(); i++) {
        const PositionRec& r = recs[i];
        EXPECT_EQ(V(r.window), V(VuWindowFromId(f, want[i].id))) << i;
        EXPECT_EQ(V(Str({r.x, r.y, r.x + r.cx, r.y + r.cy})), V(want[i].rect))
            << std::hex << want[i].id;
        EXPECT_EQ(V(r.flags), V(want[i].flags)) << std::hex << want[i].id;
        EXPECT_EQ(V(r.insertBehind), 0u);
    }
    EXPECT_EQ(Str(c), client);
}

}  // namespace

TEST(FrameLayout, TitleMenuBothScrollBarsAndClient) {
    LayoutSpine s;
    // From the top the title row takes 146 to 124 and the menu 124 to 104. The horizontal bar ends
    // at 17 and the vertical one begins at 183, which leaves the client 179 wide and 87 high.
    // Flags 0x4B go with a control that is to be shown, 0x51 with one that is to be hidden.
    s.Make(150);
    // Border 4: inner 4..196 x 4..146; the title row 22 high, the menu asks
    // 20; the scroll bars overlap the inner line and the client by one.
    ExpectLayout(s.f,
                 {{FID_TITLEBAR, "4,124,196,146", 0x4B},
                  {FID_MENU, "4,104,196,124", 0x4B},
                  {FID_VERTSCROLL, "183,16,197,105", 0x4B},
                  {FID_HORZSCROLL, "3,3,184,17", 0x4B},
                  {FID_CLIENT, "4,17,183,104", 0x4B}},
                 "4,17,183,104");
    // The menu was asked for the width of the row and the height left.
    bool asked = false;
    // The record's address travels in the first parameter but its contents are not compared, so
    // this loop establishes just that the menu was asked at least once.
    for (auto& t : Sent(VM_ADJUSTPOSITION, VuWindowFromId(s.f, FID_MENU))) {
        PositionRec* r = (PositionRec*)(uintptr_t)t.p1;
        (void)r;
        asked = true;
    }
    EXPECT_TRUE(asked);
    // A size change lays the controls out.
    VuSetWindowPos(s.f, 0, 0, 0, 200, 150, VU_POS_SIZE);
    // One pixel more in width is a real change of size and brings on a layout: the client's right
    // edge goes from 183 to 184, and the title bar, invisible since creation, is shown.
    VuSetWindowPos(s.f, 0, 0, 0, 201, 150, VU_POS_SIZE);
    EXPECT_EQ(V(Str(RectOf(VuWindowFromId(s.f, FID_CLIENT)))), "4,17,184,104");
    EXPECT_TRUE(s.Rec(VuWindowFromId(s.f, FID_TITLEBAR))->style & VU_STYLE_VISIBLE);
}

TEST(FrameLayout, ASqueezedFrameHidesClientAndScrollBars) {
    LayoutSpine s;
    // The inner height is 36 - 4 = 32. The title takes 22 of it, and the menu, which asks for 20,
    // gets the 10 that are left. The client ends up with bottom and top both at 4, and a client
    // without height is hidden together with the scroll bars.
    s.Make(40);
    ExpectLayout(s.f,
                 {{FID_TITLEBAR, "4,14,196,36", 0x4B},
                  {FID_MENU, "4,4,196,14", 0x4B},
                  {FID_VERTSCROLL, "183,3,197,3", 0x51},
                  {FID_HORZSCROLL, "184,4,184,17", 0x51},
                  {FID_CLIENT, "4,4,183,4", 0x51}},
                 "4,4,183,4");
}

TEST(FrameLayout, TheClientMayLayTheFrameOutItself) {
    LayoutSpine s;
    s.Make(150, false);
    // The class answers VM_LAYOUTFRAME with 1 and touches nothing. The frame must hand on that
    // answer as the count and leave the records alone, which is why the first record's window is
    // still 0 afterwards.
    VuRegisterClass(
        &s.anchor, VuClassName("Own"),
        [](VuHandle w, uint32_t msg, uint32_t p1, uint32_t p2) -> int32_t {
            if (msg == VM_LAYOUTFRAME) return 1;
            return VuDefWindowProc(w, msg, p1, p2);
        },
        0, 0);
    VuCreateWindow(s.f, VuClassName("Own"), "", 0, 0, 0, 0, 0, 0, VU_HWND_TOP, FID_CLIENT, nullptr,
                   nullptr);
    PositionRec recs[11] = {};
    EXPECT_EQ(V(VuSendMessage(s.f, VM_LAYOUTFRAME, (uint32_t)(uintptr_t)recs, 0)), 1);
    EXPECT_EQ(V(recs[0].window), 0u);
}

// ---- rectangle conversion and the grid ----

TEST(FrameRects, ClientToFrameKeepsSixteenCharactersAndBack) {
    FrameSpine s;
    VuHandle f = s.Frame(FS_SIZING, FRM_TITLE);
    // 100 is raised to 128, sixteen characters of 8, and the border adds 4 on each side: -4 to
    // 132. Upwards 50 grows by the title row of 22 and the border of 4 to 76. The way back takes
    // off border and row but not the widening, so it gives 128 and not the 100 it began with.
    Rect r = {0, 0, 100, 50};
    EXPECT_EQ(VuSendMessage(f, VM_FRAMERECTCONVERT, (uint32_t)(uintptr_t)&r, 0), 1);
    EXPECT_EQ(Str(r), "-4,-4,132,76");  // 128 wide inside, 136 outside
    EXPECT_EQ(VuSendMessage(f, VM_FRAMERECTCONVERT, (uint32_t)(uintptr_t)&r, 1), 1);
    EXPECT_EQ(Str(r), "0,0,128,50");
    // Without a title row no minimum applies.
    VuHandle g = s.Frame(FS_SIZING, 0);
    r = {0, 0, 100, 50};
    VuSendMessage(g, VM_FRAMERECTCONVERT, (uint32_t)(uintptr_t)&r, 0);
    EXPECT_EQ(Str(r), "-4,-4,104,54");
    // An empty result answers 0.
    r = {0, 0, 6, 6};
    // Taking 4 off each side of a 6 by 6 rectangle puts the left edge at 4 and the right one at 2.
    // That is the empty result for which the message answers 0.
    EXPECT_EQ(VuSendMessage(g, VM_FRAMERECTCONVERT, (uint32_t)(uintptr_t)&r, 1), 0);
}

TEST(FrameRects, GridAlignment) {
    FrameSpine s;
    VuHandle f = s.Frame(0, 0);
    VuHandle free = s.Frame(FS_NOGRID, 0);
    // The left edge and the top edge go to the nearest grid line (halves
    // up); the rectangle keeps its size.
    struct Case {
        int32_t grid, left, top, wantLeft, wantTop;
    } cases[] = {
        {8, 12, 40, 16, 40}, {8, 11, 40, 8, 40},  {8, 3, 37, 0, 40},
        {8, -5, 44, -8, 48}, {1, 11, 37, 11, 37}, {3, 4, 37, 3, 36},
    };
    // The expected values agree with GridShift's arithmetic. With grid 8, edge 12 gives (12 + 4) %
    // 8 - 4 = -4 and goes up to 16. Edge -5 gives the remainder -1, which is negative, so half the
    // grid is added instead: the shift is 3 and the edge goes down to -8. Grid 1 shifts nothing.
    for (const Case& c : cases) {
        s.Grid(c.grid);
        Rect r = {c.left, c.top - 40, c.left + 50, c.top};
        CtlFrameAlignRect(f, &r);
        EXPECT_EQ(Str(r), V(Str({c.wantLeft, c.wantTop - 40, c.wantLeft + 50, c.wantTop})))
            << c.grid << " " << c.left << "," << c.top;
        Rect r2 = {c.left, c.top - 40, c.left + 50, c.top};
        // FS_NOGRID exempts a frame, so the same rectangle must come back unchanged whatever the
        // grid is.
        CtlFrameAlignRect(free, &r2);
        EXPECT_EQ(Str(r2), V(Str({c.left, c.top - 40, c.left + 50, c.top})));
    }
}

// ---- positioning ----

TEST(FramePos, FullScreenOnTheFirstShowOnly) {
    FrameSpine s;
    VuHandle f = s.Frame(FS_FULLSCREENFIRST, 0, 30, 20, 100, 80);
    VuHandle client = s.Child(f, FID_CLIENT, VU_STYLE_VISIBLE, 0, 0, 0, 0);
    VuShowWindow(f, 1);
    // The show carried neither size nor position, so CtlFrameAdjustPosition filled in both: 0,0
    // and the two system values for the screen. It clears the style bit in the same pass, and that
    // is what makes the second show below keep the frame's own rectangle.
    EXPECT_EQ(Str(RectOf(f)), "0,0,320,240");
    EXPECT_EQ(V(s.Rec(f)->style & FS_FULLSCREENFIRST), 0u);
    EXPECT_EQ(V(g_vu.focusWindow), V(s.Rec(client)));  // activated: the focus went in
    EXPECT_EQ(Str(RectOf(client)), "0,0,320,240");
    VuShowWindow(f, 0);
    VuSetWindowPos(f, 0, 30, 20, 100, 80, VU_POS_SIZE | VU_POS_MOVE);
    VuShowWindow(f, 1);
    EXPECT_EQ(Str(RectOf(f)), "30,20,130,100");
}

TEST(FramePos, TheGridMovesTheFrameSoTheClientIsAligned) {
    FrameSpine s;
    s.Grid(8);
    VuHandle f = s.Frame(FS_SIZING, 0, 0, 0, 100, 100);
    // The client's left edge is 4 in from the frame's: x 12 puts it on 16.
    VuSetWindowPos(f, 0, 12, 10, 0, 0, VU_POS_MOVE);
    EXPECT_EQ(V(s.Rec(f)->x), 12);
    EXPECT_EQ(V(s.Rec(f)->y), 8);  // client top 10 + 96 = 106 goes to 104
    // Sizing alone moves too when the new client top is off the grid:
    // 8 + 97 = 105 goes to 104.
    VuSetWindowPos(f, 0, 0, 0, 100, 101, VU_POS_SIZE);
    // The pass has no move flag, so the adjustment first takes x and y from the window and then
    // adds the flag because the top edge needs a shift. That shift is 1, and since the size is
    // kept it is y that goes from 8 to 7.
    EXPECT_EQ(V(s.Rec(f)->y), 7);
    VuHandle free = s.Frame(FS_SIZING | FS_NOGRID, 0, 0, 0, 100, 100);
    VuSetWindowPos(free, 0, 13, 10, 0, 0, VU_POS_MOVE);
    EXPECT_EQ(V(s.Rec(free)->x), 13);
}

TEST(FramePos, ValidBitsKeepTheClientsTopEdge) {
    FrameSpine s;
    VuHandle f = s.Frame(VU_STYLE_VISIBLE | FS_SIZING, 0, 10, 10, 200, 150);
    PositionRec pr = {};
    // The old frame rectangle comes first and the new one second. In this pair the width is the
    // same and the new frame reaches 10 further down.
    Rect two[2] = {{10, 10, 210, 160}, {10, 0, 210, 160}};
    EXPECT_EQ(VuSendMessage(f, VM_VALIDBITS, (uint32_t)(uintptr_t)two, (uint32_t)(uintptr_t)&pr),
              0x10);  // no client
    VuHandle client = s.Child(f, FID_CLIENT, VU_STYLE_VISIBLE, 0, 0, 0, 0);
    VuSetWindowPos(f, 0, 0, 0, 200, 151, VU_POS_SIZE);
    // The size is changed and changed back to bring on a layout, which puts the client where the
    // conversions below expect it.
    VuSetWindowPos(f, 0, 0, 0, 200, 150, VU_POS_SIZE);
    EXPECT_EQ(Str(RectOf(client)), "4,4,196,146");
    // Same width: both shrink by the border; the new one keeps the old height.
    EXPECT_EQ(VuSendMessage(f, VM_VALIDBITS, (uint32_t)(uintptr_t)two, (uint32_t)(uintptr_t)&pr),
              0);
    EXPECT_EQ(Str(two[0]), "14,14,206,156");
    // The shrunk new rectangle is 14,4,206,156. Its bottom is then set from its top and the old
    // height, 156 - 142 = 14, so what stays valid hangs from the top edge.
    EXPECT_EQ(Str(two[1]), "14,14,206,156");
    // Other width: the client as it is, and the new frame's client.
    two[0] = {10, 10, 210, 160};
    two[1] = {10, 10, 260, 170};
    EXPECT_EQ(VuSendMessage(f, VM_VALIDBITS, (uint32_t)(uintptr_t)two, (uint32_t)(uintptr_t)&pr),
              0);
    EXPECT_EQ(Str(two[0]), "14,14,206,156");
    // The new frame's client is 14,14,256,166. Keeping the old height of 142 below its top edge
    // lifts the bottom to 24.
    EXPECT_EQ(Str(two[1]), "14,24,256,166");
    // A client that is repainted whole on size keeps nothing.
    VuRegisterClass(&s.anchor, VuClassName("Whole"), ItemProc, VU_CLASS_SIZEREDRAW, 0);
    // The old client has to go first, so that looking up FID_CLIENT finds the window of the
    // redrawing class.
    VuDestroyWindow(client);
    VuCreateWindow(f, VuClassName("Whole"), "", VU_STYLE_VISIBLE, 0, 0, 5, 5, 0, VU_HWND_TOP,
                   FID_CLIENT, nullptr, nullptr);
    EXPECT_EQ(VuSendMessage(f, VM_VALIDBITS, (uint32_t)(uintptr_t)two, (uint32_t)(uintptr_t)&pr),
              0x10);
}

// Three frames with one owner differ in one style bit each, so the steps show which rule a bit
// touches: FS_STAYPUT stops the following but not the hiding, and FS_KEEPSHOWN stops the hiding
// but not the following. The steps build on one another's positions.
TEST(FramePos, OwnedFramesFollowHideAndComeBackWithTheirOwner) {
    FrameSpine s;
    VuHandle owner = s.Frame(VU_STYLE_VISIBLE, 0, 0, 0, 100, 80);
    VuHandle follows = s.Frame(VU_STYLE_VISIBLE, 0, 40, 40, 50, 30, owner);
    VuHandle stays = s.Frame(VU_STYLE_VISIBLE | FS_STAYPUT, 0, 60, 10, 50, 30, owner);
    VuHandle shown = s.Frame(VU_STYLE_VISIBLE | FS_KEEPSHOWN, 0, 80, 10, 50, 30, owner);
    // The owner at 0,0 moves: the plain one follows, the stay-put one not.
    VuSetWindowPos(owner, 0, 20, 5, 0, 0, VU_POS_MOVE);
    EXPECT_EQ(Str(RectOf(follows)), "60,45,110,75");
    EXPECT_EQ(Str(RectOf(stays)), "60,10,110,40");
    EXPECT_EQ(Str(RectOf(shown)), "100,15,150,45");
    // Growing taller moves the owned ones up with its top edge.
    VuSetWindowPos(owner, 0, 0, 0, 100, 90, VU_POS_SIZE);
    // The owner's y stays and its height goes from 80 to 90. CtlFrameOwnerMoved adds that
    // difference of 10 to y, taking 45 to 55.
    EXPECT_EQ(Str(RectOf(follows)), "60,55,110,85");
    // Minimised, the owned frames hide (the keep-shown one stays); restored
    // they come back.
    VuSetWindowPos(owner, 0, 0, 0, 0, 0, 0x400);
    EXPECT_FALSE(s.Rec(follows)->style & VU_STYLE_VISIBLE);
    EXPECT_FALSE(s.Rec(stays)->style & VU_STYLE_VISIBLE);
    EXPECT_TRUE(s.Rec(shown)->style & VU_STYLE_VISIBLE);
    EXPECT_TRUE(s.Data(follows)->flags & FRAME_HIDDEN_WITH_OWNER);
    // The keep-shown frame is marked as well although it stayed visible. The mark records that the
    // owner's hiding was dealt with, and it is cleared on the owner's return in the same way as
    // for the others.
    EXPECT_TRUE(s.Data(shown)->flags & FRAME_HIDDEN_WITH_OWNER);
    VuSetWindowPos(owner, 0, 0, 0, 0, 0, 0x1000);
    EXPECT_TRUE(s.Rec(follows)->style & VU_STYLE_VISIBLE);
    EXPECT_TRUE(s.Rec(stays)->style & VU_STYLE_VISIBLE);
    EXPECT_FALSE(s.Data(follows)->flags & FRAME_HIDDEN_WITH_OWNER);
    EXPECT_FALSE(s.Data(shown)->flags & FRAME_HIDDEN_WITH_OWNER);
    // The owner's remembered point stops the following.
    s.Data(owner)->ownerCompareX = s.Rec(owner)->x;
    // Both words must equal the owner's present position for the following to stop; x alone would
    // not do.
    s.Data(owner)->ownerCompareY = s.Rec(owner)->y;
    VuSetWindowPos(owner, 0, 30, 5, 0, 0, VU_POS_MOVE);
    EXPECT_EQ(Str(RectOf(follows)), "60,55,110,85");
    // Owners in a ring: each moves with the other once, and the pass ends.
    VuHandle ring = s.Frame(VU_STYLE_VISIBLE, 0, 200, 100, 20, 20, follows);
    // Now each of the two frames owns the other. Family does not enter a window that is already on
    // its path, so the ring is walked once, giving follows and then ring. Both then move right by
    // 10, once.
    VuSetOwner(follows, ring);
    EXPECT_EQ(VuSetWindowPos(ring, VU_HWND_TOP, 210, 100, 0, 0, VU_POS_MOVE | VU_POS_ZORDER), 1);
    EXPECT_EQ(Str(RectOf(ring)), "210,100,230,120");
    EXPECT_EQ(Str(RectOf(follows)), "70,55,120,85");
}

// The last frame made starts on top. Raising the owner has to carry its whole chain above that
// frame, with the deepest owned window uppermost.
TEST(FramePos, AnOwnerBroughtToTheTopBringsItsFamilyAboveIt) {
    FrameSpine s;
    VuHandle owner = s.Frame(VU_STYLE_VISIBLE, 0, 0, 0, 100, 80);
    VuHandle dialog = s.Frame(VU_STYLE_VISIBLE, 0, 10, 10, 50, 30, owner);
    VuHandle sub = s.Frame(VU_STYLE_VISIBLE, 0, 20, 20, 20, 20, dialog);
    VuHandle other = s.Frame(VU_STYLE_VISIBLE, 0, 0, 0, 300, 200);
    EXPECT_EQ(V(g_vu.desktop->topChild), V(s.Rec(other)));
    // MoveFamily chains the records: sub goes to the top, dialog behind sub, owner behind dialog.
    // The walk from the top child down must therefore give exactly that order, with the unrelated
    // frame last.
    VuSetWindowPos(owner, VU_HWND_TOP, 0, 0, 0, 0, VU_POS_ZORDER);
    std::vector<VuHandle> order;
    for (WindowRec* c = g_vu.desktop->topChild; c; c = c->nextSibling)
        order.push_back(V(c->handle));
    EXPECT_EQ(order, (std::vector<VuHandle>{sub, dialog, owner, other}));
    // Frame flag 0x80 (a focus restore pending) keeps an activation from
    // moving it.
    VuSetWindowPos(other, VU_HWND_TOP, 0, 0, 0, 0, VU_POS_ZORDER);
    // With this flag set CtlFramePositioning returns before it turns the activation into a z-order
    // change, so the frame's family is not gathered either. Once the flag is cleared, the same
    // call raises all three.
    s.Data(owner)->flags |= FRAME_RESTORE_FOCUS;
    VuSetWindowPos(owner, 0, 0, 0, 0, 0, VU_POS_FRAMEACTIVE);
    EXPECT_EQ(V(g_vu.desktop->topChild), V(s.Rec(other)));
    s.Data(owner)->flags &= ~FRAME_RESTORE_FOCUS;
    VuSetWindowPos(owner, 0, 0, 0, 0, 0, VU_POS_FRAMEACTIVE);
    EXPECT_EQ(V(g_vu.desktop->topChild), V(s.Rec(sub)));
}

// ---- flashing ----

namespace {
// Counts the flash timers of one frame in the shared timer table. More than 1 would mean that a
// repeated request had started a second timer, and anything above 0 after stopping that one was
// left running.
int FlashTimers(VuHandle f) {
    int n = 0;
    for (int i = 0; i < g_vu.timerCount; i++)
        if (g_vu.timers[i].window == VuWindowOf(f) && g_vu.timers[i].id == FRAME_FLASH_TIMER) n++;
    return n;
}
}  // namespace

TEST(FrameFlash, TheHighlightBlinksOnTheClockUntilStopped) {
    FrameSpine s;
    VuHandle f = s.Frame(VU_STYLE_VISIBLE | FS_DIALOGBORDER, FRM_TITLE, 10, 10, 100, 60);
    VuHandle title = VuWindowFromId(f, FID_TITLEBAR);
    FrameData* fd = s.Data(f);
    EXPECT_EQ(VuSendMessage(f, FM_FLASH, 1, 0), 1);
    EXPECT_EQ(FlashTimers(f), 1);
    EXPECT_EQ(V(fd->flags & (FRAME_FLASHING | FRAME_FLASH_PHASE)),
              FRAME_FLASHING | FRAME_FLASH_PHASE);
    EXPECT_EQ(V(fd->flashCount), 4);  // one beep with the first step
    EXPECT_EQ(VuSendMessage(title, VM_TITLEBARQUERYHILITE, 0, 0), 1);
    // Asked again: five beeps again, still one timer.
    EXPECT_EQ(VuSendMessage(f, FM_FLASH, 1, 0), 1);
    EXPECT_EQ(FlashTimers(f), 1);
    EXPECT_EQ(V(fd->flashCount), 5);
    int steps = 0;
    // Seven steps of 300 on the fake clock, each followed by emptying the queue of timer messages.
    // The check asks for at least six steps and not a fixed number, which is enough to use up the
    // five beeps of the second request.
    for (int i = 0; i < 7; i++) {
        FakeTimeOfDay() += 300;
        MessageRec m;
        while (VuPeekMessage(&s.anchor, &m, 0, VM_TIMER, VM_TIMER, 1)) {
            VuDispatchMessage(&s.anchor, &m);
            steps++;
        }
    }
    EXPECT_GE(steps, 6);
    EXPECT_EQ(V(fd->flashCount), 0);  // the beeps end, the blinking goes on
    // Which phase the blinking ends in is not fixed, so the title bar is compared with the frame's
    // own flag. The two must agree at any moment.
    EXPECT_EQ(VuSendMessage(title, VM_TITLEBARQUERYHILITE, 0, 0),
              V((fd->flags & FRAME_FLASH_PHASE) ? 1 : 0));
    // The phase is forced on so that stopping has something to undo: the frame is not active, so
    // its title bar must go back to no highlight.
    fd->flags |= FRAME_FLASH_PHASE;
    EXPECT_EQ(VuSendMessage(f, FM_FLASH, 0, 0), 1);
    EXPECT_EQ(FlashTimers(f), 0);
    EXPECT_EQ(V(fd->flags & (FRAME_FLASHING | FRAME_FLASH_PHASE)), 0);
    EXPECT_EQ(VuSendMessage(title, VM_TITLEBARQUERYHILITE, 0, 0), 0);
    EXPECT_EQ(VuSendMessage(f, FM_FLASH, 0, 0), 1);  // not flashing: nothing to stop
}

// ---- painting ----

TEST(FramePaint, DialogBorderAndItsHighlight) {
    FrameSpine s;
    VuHandle f = s.Frame(VU_STYLE_VISIBLE | FS_DIALOGBORDER, 0, 20, 20, 100, 60);
    s.Drain();
    const TestDisplay& d = g_test_display;
    EXPECT_EQ(V(d.At(20, 50)), Sys(-19));  // the outer line
    EXPECT_EQ(V(d.At(22, 50)), Sys(-22));  // the band, inactive
    EXPECT_EQ(V(d.At(70, 50)), Sys(-20));  // the background
    VuSendMessage(f, VM_ACTIVATE, 1, f);
    EXPECT_TRUE(s.Data(f)->flags & FRAME_ACTIVE);
    // There is no drain between the activation and this look at the display, so the highlight must
    // be painted while the message is handled and not left to a later paint.
    EXPECT_EQ(V(d.At(22, 50)), Sys(-23));
    EXPECT_EQ(V(d.At(119, 79)), Sys(-19));
    VuSendMessage(f, VM_ACTIVATE, 0, f);
    EXPECT_EQ(V(d.At(22, 50)), Sys(-22));
    // A dialog frame's background.
    VuHandle g = s.Frame(VU_STYLE_VISIBLE | FS_THINBORDER, FRM_DIALOGFRAME, 150, 20, 60, 60);
    s.Drain();
    EXPECT_EQ(V(d.At(150, 50)), Sys(-19));
    // One pixel in from the thin border the dialog frame already shows its background, and the
    // colour is -34 where the ordinary frame above has -20.
    EXPECT_EQ(V(d.At(151, 50)), Sys(-34));
    (void)g;
}

TEST(FramePaint, SizingBorderBandFollowsTheHighlight) {
    FrameSpine s;
    VuHandle f = s.Frame(VU_STYLE_VISIBLE | FS_SIZING, 0, 20, 20, 100, 60);
    s.Drain();
    const TestDisplay& d = g_test_display;
    // The 4 pixels of the border are read one by one: an outer line, two of band and an inner
    // line, with the background beginning at 24. The band alone changes with activation.
    EXPECT_EQ(V(d.At(20, 50)), Sys(-41));  // raised outer line
    EXPECT_EQ(V(d.At(21, 50)), Sys(-14));  // band, inactive
    EXPECT_EQ(V(d.At(22, 50)), Sys(-14));
    EXPECT_EQ(V(d.At(23, 50)), Sys(-39));  // sunken inner line
    EXPECT_EQ(V(d.At(24, 50)), Sys(-20));
    VuSendMessage(f, VM_ACTIVATE, 1, f);
    EXPECT_EQ(V(d.At(21, 50)), Sys(-15));
    // The flash phase shows the other state.
    s.Data(f)->flags |= FRAME_FLASH_PHASE;
    CtlFrameRedrawHighlight(s.Rec(f), s.Data(f));
    // The frame is active, so the phase turns its band back to the inactive colour. The flag is
    // only read when the highlight is drawn again, hence the explicit call.
    EXPECT_EQ(V(d.At(21, 50)), Sys(-14));
    // A border no wider than the lines has no band.
    VuSendMessage(f, VM_SETBORDER, 1, 1);
    s.Drain();
    // Going from 4 to 1 moves the frame's left edge from 20 to 23, so the column is taken from the
    // record and not written as a number.
    EXPECT_EQ(V(d.At(s.Rec(f)->x + 1, 50)), Sys(-20));
}

TEST(FramePaint, ScrollBarCornerAndNoErase) {
    FrameSpine s;
    s.ScrollBars();
    VuHandle f = s.Frame(VU_STYLE_VISIBLE | FS_SIZING, FRM_VSCROLL | FRM_HSCROLL, 10, 10, 200, 150);
    s.Child(f, FID_CLIENT, VU_STYLE_VISIBLE, 0, 0, 0, 0);
    VuSetWindowPos(f, 0, 0, 0, 200, 151, VU_POS_SIZE);
    VuSetWindowPos(f, 0, 0, 0, 200, 150, VU_POS_SIZE);
    // Cleared to 0 after the layout and before the whole display is repainted: a pixel that still
    // reads 0 afterwards was painted by nobody.
    g_test_display.Clear(0);
    VuInvalidateRect(1, nullptr, 1);
    s.Drain();
    const TestDisplay& d = g_test_display;
    // Corner box {184, 4, 196, 16} in the frame; the client (which asked
    // for no erasing) keeps what was there.
    EXPECT_EQ(V(d.At(10 + 185, 10 + 5)), Sys(-20));
    EXPECT_EQ(V(d.At(10 + 195, 10 + 15)), Sys(-20));
    EXPECT_EQ(V(d.At(10 + 100, 10 + 80)), 0);
    EXPECT_NE(V(d.At(10 + 10, 10 + 10)), 0);  // the horizontal bar paints itself
}

// ---- focus, help, menus and the mouse ----

TEST(FrameFocus, TheFocusComingInActivatesAndHighlights) {
    FrameSpine s;
    VuHandle a = s.Frame(VU_STYLE_VISIBLE | FS_SIZING, FRM_TITLE, 10, 10, 100, 80);
    VuHandle b = s.Frame(VU_STYLE_VISIBLE | FS_SIZING, FRM_TITLE, 150, 10, 100, 80);
    VuHandle ca = s.Child(a, FID_CLIENT), cb = s.Child(b, FID_CLIENT);
    VuHandle ta = VuWindowFromId(a, FID_TITLEBAR), tb = VuWindowFromId(b, FID_TITLEBAR);
    TraceLog().clear();
    EXPECT_EQ(VuSetFocus(VU_HWND_DESKTOP, ca), 1);
    EXPECT_TRUE(s.Data(a)->flags & FRAME_ACTIVE);
    EXPECT_EQ(V(s.Data(a)->focusChild), ca);
    EXPECT_EQ(VuSendMessage(ta, VM_TITLEBARQUERYHILITE, 0, 0), 1);
    EXPECT_EQ(V(Sent(VM_ACTIVATE, ca).size()), 1u);  // passed on to the client
    EXPECT_EQ(V(VuQueryActiveWindow(VU_HWND_DESKTOP)), a);
    EXPECT_EQ(VuSetFocus(VU_HWND_DESKTOP, cb), 1);
    EXPECT_FALSE(s.Data(a)->flags & FRAME_ACTIVE);
    EXPECT_TRUE(s.Data(b)->flags & FRAME_ACTIVE);
    EXPECT_EQ(VuSendMessage(ta, VM_TITLEBARQUERYHILITE, 0, 0), 0);
    EXPECT_EQ(VuSendMessage(tb, VM_TITLEBARQUERYHILITE, 0, 0), 1);
    // Help goes to the active frame as message 1080.
    TraceLog().clear();
    EXPECT_EQ(VuSendMessage(a, VM_HELP, 0, 0), 1);
    // The help message was sent to a, but b is the active frame by now, so it is b's client that
    // has to receive the request.
    EXPECT_EQ(V(Sent(FM_HELPREQUEST, cb).size()), 1u);  // b passes it to its client
    // Destroyed with the focus inside, the frame hands it to its parent.
    VuDestroyWindow(b);
    EXPECT_NE(V(g_vu.focusWindow), nullptr);
    // Fails on one combination: a focus that lies outside a, is not the desktop and whose handle
    // no longer names a live window. Where exactly the focus lands is left open.
    EXPECT_FALSE(g_vu.focusWindow && VuIsInside(g_vu.focusWindow, s.Rec(a)) == 0 &&
                 g_vu.focusWindow != g_vu.desktop && !VuWindowOf(g_vu.focusWindow->handle));
}

// Whether a menu is the frame's own is decided through ownership, since a submenu is no child of
// the frame. The submenu here is owned by the frame's menu, the stranger by nobody.
TEST(FrameMenus, NoticesOfItsOwnMenusReachTheClient) {
    FrameSpine s;
    VuHandle f = s.Frame(VU_STYLE_VISIBLE, 0);
    VuHandle client = s.Child(f, FID_CLIENT);
    VuHandle menu = s.Child(f, FID_MENU);
    // A submenu lives in the object window, owned by the menu.
    VuHandle sub = VuCreateWindow(VU_HWND_OBJECT, VuClassName("Item"), "", 0, 0, 0, 5, 5, menu,
                                  VU_HWND_TOP, 0, nullptr, nullptr);
    VuHandle stranger = VuCreateWindow(VU_HWND_OBJECT, VuClassName("Item"), "", 0, 0, 0, 5, 5, 0,
                                       VU_HWND_TOP, 0, nullptr, nullptr);
    TraceLog().clear();
    for (uint32_t msg : {51u, 53u}) EXPECT_EQ(VuSendMessage(f, msg, 7, sub), 0);
    EXPECT_EQ(V(Sent(51, client).size() + Sent(53, client).size()), 2u);
    // The stranger's notice is answered with 1 and goes no further: the client's count for 51 is
    // still the one from the loop.
    EXPECT_EQ(VuSendMessage(f, 51, 7, stranger), 1);
    EXPECT_EQ(V(Sent(51, client).size()), 1u);
    // 52 with a high word asks the menu first; a refusal beeps, then the
    // notice still goes on.
    Ans().allow = 0;
    TraceLog().clear();
    // The item is the low word, so the menu is asked about 7, with 0x10000 as the second
    // parameter. The refusal does not stop the notice on its way to the client.
    VuSendMessage(f, FM_MENUCHOSEN, 0x10007, menu);
    auto asked = Sent(FM_ITEMENABLED, menu);
    ASSERT_EQ(V(asked.size()), 1u);
    EXPECT_EQ(V(asked[0].p1), 7u);
    EXPECT_EQ(V(asked[0].p2), 0x10000u);
    EXPECT_EQ(V(Sent(FM_MENUCHOSEN, client).size()), 1u);
    // Mnemonics go to the menu; 54, 55 and 94 to the client.
    VuSendMessage(f, FM_MENUMNEMONIC, 0, 0);
    EXPECT_EQ(V(Sent(FM_MENUMNEMONIC, menu).size()), 1u);
    for (uint32_t msg : {54u, 55u, 94u}) VuSendMessage(f, msg, 1, 2);
    EXPECT_EQ(V(Sent(54, client).size() + Sent(55, client).size() + Sent(94, client).size()), 3u);
    // A frame-create menu needs its template.
    EXPECT_EQ(V(s.Frame(0, FRM_MENU)), 0u);
}

TEST(FrameMouse, PressesActivateAndClicksOnStaticItemsFocusTheNext) {
    FrameSpine s;
    VuHandle f = s.Frame(VU_STYLE_VISIBLE | FS_DIALOGBORDER, FRM_DIALOGFRAME, 10, 10, 200, 150);
    VuHandle label = s.Child(f, 1, VU_STYLE_VISIBLE, 10, 10, 40, 10);
    VuHandle field = s.Child(f, 2, VU_STYLE_VISIBLE | 0x20000, 60, 10, 40, 10);
    Ans().dialogCode[label] = 0x200 | 8;
    EXPECT_EQ(VuSendMessage(f, VM_HITTEST, 0, 0), 0);
    // The point is packed with y in the high word: 20,15, which is inside the label. The label
    // answers as a static item and cannot take the focus, so it goes to the item after it.
    EXPECT_EQ(VuSendMessage(f, VM_MOUSE1DOWN, 15 << 16 | 20, 0), 0);
    EXPECT_TRUE(s.Data(f)->flags & FRAME_ACTIVE);
    EXPECT_EQ(V(g_vu.focusWindow), V(s.Rec(field)));
    // A press that says it was handled below (p2 above 0) does nothing more.
    VuSetFocus(VU_HWND_DESKTOP, f);
    EXPECT_EQ(VuSendMessage(f, VM_MOUSE1DOWN, 15 << 16 | 20, 1), 1);
    EXPECT_EQ(V(g_vu.focusWindow), V(s.Rec(f)));
    EXPECT_EQ(VuSendMessage(f, VM_MOUSE1DOUBLE, 15 << 16 | 20, 0), 0);
    EXPECT_EQ(V(g_vu.focusWindow), V(s.Rec(field)));
    // Elsewhere nothing moves the focus.
    VuSetFocus(VU_HWND_DESKTOP, f);
    // The point 150,100 lies on neither item, so the focus stays with the frame.
    VuSendMessage(f, VM_MOUSE2DOWN, 100 << 16 | 150, 0);
    EXPECT_EQ(V(g_vu.focusWindow), V(s.Rec(f)));
    VuWindowOf(f)->style |= VU_STYLE_DISABLED;
    EXPECT_EQ(VuSendMessage(f, VM_HITTEST, 0, 0), -3);
}

TEST(FramePaint, WithoutTitleTheCheckControlsRowIsFilled) {
    FrameSpine s;
    VuHandle f = s.Frame(VU_STYLE_VISIBLE | FS_THINBORDER, 0, 20, 20, 100, 60);
    VuHandle client = s.Child(f, FID_CLIENT, VU_STYLE_VISIBLE, 0, 0, 0, 0);
    s.Child(f, FID_SYSMENU, VU_STYLE_VISIBLE, 0, 0, 0, 0);
    VuSetWindowPos(f, 0, 0, 0, 100, 61, VU_POS_SIZE);
    VuSetWindowPos(f, 0, 0, 0, 100, 60, VU_POS_SIZE);
    // The inner area ends at 59 and the row of 22 is kept free even without a title bar, because
    // the frame has the 0x8004 control. That leaves 37 as the client's top. Row 36 is then the
    // last of the client's and 37 the first that the frame must fill, which the pixels below check
    // on both sides.
    EXPECT_EQ(Str(RectOf(client)), "1,1,99,37");
    g_test_display.Clear(0);
    VuInvalidateRect(1, nullptr, 1);
    s.Drain();
    // The 0x8004 slot has no width; its row {1, 37, 99, 59} is the frame's
    // background; the client (which asked for no erasing) keeps what was there.
    const TestDisplay& d = g_test_display;
    EXPECT_EQ(V(d.At(20 + 50, 20 + 50)), Sys(-20));
    EXPECT_EQ(V(d.At(20 + 1, 20 + 37)), Sys(-20));
    EXPECT_EQ(V(d.At(20 + 98, 20 + 58)), Sys(-20));
    EXPECT_EQ(V(d.At(20 + 50, 20 + 36)), 0);
    EXPECT_EQ(V(d.At(20, 20 + 50)), Sys(-19));  // the thin border
}

TEST(FrameKeys, ADisabledTargetTakesOnlyHelp) {
    DialogSpine s;
    // The two entries differ in the help flag. With the frame disabled, 'q' must stay a key
    // although the table has it, and 'h' must become VM_HELP with the entry's number 6.
    auto table = AccelTable({{VU_AF_CHAR, 'q', 5}, {VU_AF_CHAR | VU_AF_HELP, 'h', 6}});
    VuSendMessage(s.f, VM_SETACCELERATORS, (uint32_t)(uintptr_t)table.data(), 0);
    s.Rec(s.f)->style |= VU_STYLE_DISABLED;
    MessageRec m = {s.a, VM_CHAR, VU_KC_CHAR, 'q', 0, 0, 0, 0};
    EXPECT_EQ(V(VuSendMessage(s.f, VM_TRANSLATEKEY, (uint32_t)(uintptr_t)&m, 0)), 0);
    EXPECT_EQ(V(m.msg), V(VM_CHAR));
    m = {s.a, VM_CHAR, VU_KC_CHAR, 'h', 0, 0, 0, 0};
    EXPECT_EQ(V(VuSendMessage(s.f, VM_TRANSLATEKEY, (uint32_t)(uintptr_t)&m, 0)), 1);
    EXPECT_EQ(V(m.msg), V(VM_HELP));
    EXPECT_EQ(V(m.p1), 6u);
}

TEST(FrameLayout, ReformatLeavesAFrameThatFitsItsClientAloneButShowsTheMenu) {
    FrameSpine s;
    VuHandle f = s.Frame(VU_STYLE_VISIBLE, 0, 10, 10, 200, 150);
    // The client where the layout puts it below a 20-pixel menu, the menu
    // not yet placed: the frame around the client is the frame itself.
    VuHandle client = s.Child(f, FID_CLIENT, VU_STYLE_VISIBLE, 0, 0, 200, 130);
    VuHandle menu = s.Child(f, FID_MENU, 0, 0, 0, 0, 0);
    Ans().menuHeight = 20;
    // With bit 4 set the frame is compared with what its client needs: 130 plus the menu's 20 is
    // the 150 it already has. Nothing is moved; the menu becomes visible but keeps its empty
    // rectangle, and is placed by the second call, which passes 0.
    EXPECT_EQ(VuSendMessage(f, VM_REFORMATFRAME, 0x10, 0), 1);
    EXPECT_EQ(Str(RectOf(client)), "0,0,200,130");
    EXPECT_TRUE(s.Rec(menu)->style & VU_STYLE_VISIBLE);
    EXPECT_EQ(Str(RectOf(menu)), "0,0,0,0");
    // Without bit 4 the layout is applied.
    VuShowWindow(menu, 0);
    EXPECT_EQ(VuSendMessage(f, VM_REFORMATFRAME, 0, 0), 1);
    EXPECT_TRUE(s.Rec(menu)->style & VU_STYLE_VISIBLE);
    EXPECT_EQ(Str(RectOf(menu)), "0,130,200,150");
    EXPECT_EQ(Str(RectOf(client)), "0,0,200,130");
}

TEST(FrameLayout, AFrameAnsweringFewerControlsStillHasRoomForTheLayout) {
    FrameSpine s;
    s.ScrollBars();
    // Static so that the lambda can use it without capturing; a lambda with a capture could not be
    // passed as a window procedure.
    static VuWindowProc frameProc;
    VuHandle f = s.Frame(VU_STYLE_VISIBLE | FS_SIZING, FRM_TITLE | FRM_VSCROLL | FRM_HSCROLL);
    s.Child(f, FID_CLIENT, VU_STYLE_VISIBLE, 0, 0, 0, 0);
    frameProc = VuSubclassWindow(f, [](VuHandle w, uint32_t msg, uint32_t p1, uint32_t p2) {
        return msg == VM_FRAMECONTROLCOUNT ? 1 : frameProc(w, msg, p1, p2);
    });
    VuSetWindowPos(f, 0, 0, 0, 200, 151, VU_POS_SIZE);
    // The count of 1 is taken over into the frame's data, yet four controls have to be laid out.
    // The room for the records must therefore not rest on that answer alone, and all four are
    // checked for having been shown.
    EXPECT_EQ(V(s.Data(f)->frameControlCount), 1);
    for (uint32_t id : {FID_TITLEBAR, FID_VERTSCROLL, FID_HORZSCROLL, FID_CLIENT})
        EXPECT_TRUE(s.Rec(VuWindowFromId(f, id))->style & VU_STYLE_VISIBLE) << std::hex << id;
}

// ---- an accelerator table from a resource module, on a test PC ----

TEST(FrameCreatePc, AcceleratorTableLoadedAtCreationAndDestroyedWithTheFrame) {
    FrameSpine s;
    PcTestMachine pc;
    ASSERT_TRUE(pc.ok);
    // The transfer buffer is there before the module is loaded and is released as the very last
    // step, after the frame and the module.
    ASSERT_NE(VuAllocTransferBuffer(), 0u);
    // One resource of type 8, id 5: {count 1, code page 850, 'q' -> 100}.
    const uint8_t res[] = {0xFF, 8, 0, 0xFF, 5, 0, 0, 0,   10, 0,   0,
                           0,    1, 0, 0x52, 3, 1, 0, 'q', 0,  100, 0};
    // The file is written on the host, in the directory that stands for the test machine's drive.
    // The loader then asks for it as C:\FRAME, without the extension.
    std::string path = std::string(PcTestDrivePath(2)) + "/FRAME.RES";
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(res, 1, sizeof res, f);
    fclose(f);
    ResourceModule* mod = nullptr;
    ASSERT_EQ(VuLoadResourceModule(nullptr, 0, "C:\\FRAME", &mod), 0u);
    FrameCreateData cd = {12, FRM_ACCELERATORS, mod, 5};
    VuHandle frame = VuCreateWindow(1, VuClassId(1), "", VU_STYLE_VISIBLE, 0, 0, 50, 50, 0,
                                    VU_HWND_TOP, 0, &cd, nullptr);
    ASSERT_NE(frame, 0u);
    EXPECT_EQ(V(s.Rec(frame)->style & FS_ACCELERATORS), FS_ACCELERATORS);
    void* table = VuQueryAccelTable(&s.anchor, frame);
    ASSERT_NE(table, nullptr);
    // The loaded block holds its own address, as the tables that AccelTable builds by hand do.
    EXPECT_EQ(V(((AccelTableBlock*)table)->self), table);
    g_vu.focusWindow = s.Rec(frame);
    MessageRec m = {frame, VM_CHAR, VU_KC_CHAR, 'q', 0, 0, 0, 0};
    EXPECT_EQ(VuSendMessage(frame, VM_TRANSLATEKEY, (uint32_t)(uintptr_t)&m, 0), 1);
    EXPECT_EQ(V(m.msg), V(VM_COMMAND));
    EXPECT_EQ(V(m.p1), 100u);
    // A missing table fails the creation.
    cd = {12, FRM_ACCELERATORS, mod, 6};
    EXPECT_EQ(VuCreateWindow(1, VuClassId(1), "", 0, 0, 0, 5, 5, 0, VU_HWND_TOP, 0, &cd, nullptr),
              0u);
    // The frame is destroyed while the module its table came from is still loaded; the module is
    // freed after it.
    EXPECT_EQ(VuDestroyWindow(frame), 1);
    VuFreeResourceModule(mod);
    VuFreeTransferBuffer();
}

TEST(FrameLayout, AMinimisedFrameHidesItsControlsAndConvertsRectanglesToThemselves) {
    FrameSpine s;
    VuHandle f = s.Frame(VU_STYLE_VISIBLE | FS_SIZING, FRM_TITLE, 10, 10, 200, 150);
    s.Child(f, FID_CLIENT, VU_STYLE_VISIBLE, 0, 0, 0, 0);
    // The bit is set directly in the record, so no minimising pass runs and the answers depend on
    // the style alone. The two records are those of the title bar and the client, both with the
    // hiding flags 0x51.
    s.Rec(f)->style |= VU_STYLE_MINIMIZED;
    PositionRec recs[11] = {};
    ASSERT_EQ(VuSendMessage(f, VM_LAYOUTFRAME, (uint32_t)(uintptr_t)recs, 0), 2);
    EXPECT_EQ(V(recs[0].flags), 0x51u);
    EXPECT_EQ(V(recs[1].flags), 0x51u);
    // Both directions are tried because a minimised frame takes off and adds nothing: no border,
    // no title row and no least width.
    for (int toClient : {0, 1}) {
        Rect r = {3, 4, 50, 60};
        EXPECT_EQ(VuSendMessage(f, VM_FRAMERECTCONVERT, (uint32_t)(uintptr_t)&r, toClient), 1);
        EXPECT_EQ(Str(r), "3,4,50,60") << toClient;
    }
}
