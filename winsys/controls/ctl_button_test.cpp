// The button control on the test display: creation, dialog codes and the
// message answers; presses with the mouse (in, out, back in, release) and
// the space bar; check boxes of two and three states, radio groups, the
// default push button, mnemonics, the focus cursor, owner-drawn buttons,
// and the pictures of push buttons and check images in their states.
#include "ctl_test_bench.h"

namespace {

constexpr uint32_t kVis = VU_STYLE_VISIBLE;
constexpr uint32_t kTabStop = 0x20000, kGroup = 0x10000;
// The picture tests compare dots read back with At against these palette indexes. A pressed button
// swaps kLight and kDark on its bevel, so the pair shows which way a button is drawn.
constexpr uint8_t kParentBack = SysIndex(-20), kBorder = SysIndex(-19), kFace = SysIndex(-40);
constexpr uint8_t kText = SysIndex(-18), kLight = SysIndex(-41), kDark = SysIndex(-39);
constexpr uint8_t kDefaultRing = SysIndex(-38);

// Packs a point for the mouse messages, y in the high word and x in the low. The cast to 16 bits
// keeps a negative x from filling the y half: Pt(-1, 5) gives 0005FFFFh.
uint32_t Pt(int32_t x, int32_t y) { return (uint32_t)y << 16 | (uint16_t)x; }

// Fixture that turns what the bench recorded into comparable lists. A test acts on a button
// through Send, then reads Notices for what the owner was told and Commands for what was posted.
// Reading uses a log up, so a second read shows just what came after the first, and a test that
// wants to ignore earlier traffic calls Told and drops the result.
struct Button : CtlBench {
    WindowRec* Rec(VuHandle h) { return VuWindowOf(h); }
    Rect ScreenOf(VuHandle h) { return Rec(h)->screen; }
    int32_t Send(VuHandle h, uint32_t msg, uint32_t p1 = 0, uint32_t p2 = 0) {
        return VuSendMessage(h, msg, p1, p2);
    }
    int32_t Hilite(VuHandle h) { return Send(h, VM_BUTTONQUERYHILITE); }
    int32_t Check(VuHandle h) { return Send(h, VM_BUTTONQUERYCHECK); }
    // Key flags for the space bar. A release carries VU_KC_PREVDOWN as well as VU_KC_KEYUP, since
    // the key was down before it; a first press carries neither.
    static uint32_t Space(bool up) {
        return VU_KC_VIRTUALKEY | (up ? VU_KC_KEYUP | VU_KC_PREVDOWN : 0);
    }
    // Measures in a presentation space got from the window itself, so the numbers belong to the
    // font that window draws with. The space is released before returning.
    FontMetrics Metrics(VuHandle h) {
        FontMetrics fm = {};
        PresSpace* ps = VuGetPresSpace(h);
        GfxQueryFontMetrics(ps, (int32_t)sizeof fm, &fm);
        VuReleasePresSpace(ps);
        return fm;
    }
    int32_t Width(VuHandle h, const char* s) {
        PresSpace* ps = VuGetPresSpace(h);
        int32_t w = FontTextWidth(ps, (int32_t)strlen(s), s);
        VuReleasePresSpace(ps);
        return w;
    }
    // The expected form of a notification: the code in the high word of p1, the control's id in
    // the low word, and the sending button's handle as p2. The first field is 0 because Notices
    // blanks the receiver.
    static Trace Notice(VuHandle from, uint32_t id, uint32_t code) {
        return {0, VM_CONTROLNOTIFY, code << 16 | id, from};
    }
    // The notifications the owner got, with the owner's handle left out.
    std::vector<Trace> Notices() {
        // Told hands over everything the owner received, so messages other than VM_CONTROLNOTIFY
        // are used up here too. A test that needs them has to call Told itself.
        std::vector<Trace> out;
        for (Trace t : Told())
            if (t.msg == VM_CONTROLNOTIFY) out.push_back({0, t.msg, t.p1, t.p2});
        return out;
    }
    // The expected form of a posted command. The low word of p2 is 1 and the high word is 1 for
    // the mouse, so a mouse click gives 10001h and the space bar gives 1.
    static Trace Command(uint32_t msg, uint32_t id, bool mouse) {
        return {0, msg, id, 1u | (mouse ? 0x10000u : 0)};
    }
    // Nothing is filtered by message, so the lists compared with this one also fail on a posted
    // message of an unexpected kind.
    std::vector<Trace> Commands() {
        std::vector<Trace> out;
        for (Trace t : Posted()) out.push_back({0, t.msg, t.p1, t.p2});
        return out;
    }
};

TEST_F(Button, CreationAndItsRefusals) {
    // The first field is the length in bytes. Six bytes end before the image, so this record
    // carries a check of 2 and a highlight of 1 and nothing else; the ten-byte record reaches to
    // the image.
    ButtonCtlData six = {6, 2, 1, 0};
    ButtonCtlData ten = {10, 1, 0, 0};
    // The presentation space is needed just to load the bitmap. The bitmap outlives it and is
    // handed to a button further down.
    PresSpace* ps = GfxCreatePresSpace(g_vu.anchor, (DeviceContext*)g_vu.memoryDc);
    BitmapRec* given = GfxLoadBitmap(ps, systemModule, 31, 0, 0);
    GfxDestroyPresSpace(ps);
    // The image travels as a 32-bit value in the record, so the pointer must fit in 32 bits.
    ten.image = (uint32_t)(uintptr_t)given;
    struct Case {
        const char* what;
        const char* text;
        uint32_t style;
        ButtonCtlData* data;
        bool made;
    } cases[] = {
        {"push button", "OK", 0, nullptr, true},
        {"kind 8", "x", 8, nullptr, false},
        {"kind 15", "x", 15, nullptr, false},
        {"style 8000h", "x", 0x8000, nullptr, false},
        {"owner-drawn", "x", 7 | 0x4000, nullptr, true},
        {"pointer image", "#20", BS_ICON, nullptr, true},
        {"half-size pointer", "#20", BS_MINIICON, nullptr, true},
        {"bitmap image", "#30", BS_BITMAP, nullptr, true},
        {"image with caption", "#30\tSave", BS_BITMAP | BS_TEXTBELOW, nullptr, true},
        {"missing image", "#60", BS_ICON, nullptr, false},
        {"image without id", "Save", BS_BITMAP, nullptr, false},
        {"numeric id form refused", "\xFF\x14\x00", BS_ICON, nullptr, false},
        {"image from control data", "Save", BS_BITMAP, &ten, true},
        {"check and highlight from data", "Check", BS_CHECKBOX, &six, true},
    };
    for (const Case& k : cases) {
        VuHandle h = Make(3, k.text, kVis | k.style, 10, 10, 60, 40, 1, k.data);
        EXPECT_EQ(h != 0, k.made) << k.what;
        if (!h) continue;
        // Bit 4000h does not make creation fail, but it must be gone from the style the window
        // keeps.
        if (k.style & 0x4000) {
            EXPECT_EQ(Rec(h)->style & 0x4000, 0u) << k.what;
        }
        // The check and the highlight must be in place as soon as creation returns, with no
        // message sent to set them.
        if (k.data == &six) {
            EXPECT_EQ(Check(h), 2);
            EXPECT_EQ(Hilite(h), 1);
        }
        VuDestroyWindow(h);
    }
    // The button made with this bitmap is already destroyed. The bitmap was given and not loaded
    // by the button, so freeing it falls to the test.
    GfxDeleteBitmap(given);
}

// Ownership is checked by counting live blocks. An image the button loaded from its text must be
// freed on destruction or replacement, while one passed in control data must survive both and be
// deleted by its giver.
TEST_F(Button, ImagesItLoadsItFreesAndGivenOnesItLeaves) {
    // The first paint fills the font layer's caches.
    VuDestroyWindow(Make(3, "Warm", kVis, 10, 10, 60, 40));
    // The baseline for the whole test: the count has to be back at this number after each loaded
    // image and again at the very end.
    uint32_t live = GfxLiveBlocks();
    for (const char* text : {"#30", "#20"}) {
        // The character after the # picks the style, so "#30" is loaded as a bitmap and "#20" as
        // an icon.
        VuHandle h = Make(3, text, kVis | (text[1] == '3' ? BS_BITMAP : BS_ICON), 10, 10, 60, 40);
        ASSERT_NE(h, 0u);
        EXPECT_GT(GfxLiveBlocks(), live);
        VuDestroyWindow(h);
        EXPECT_EQ(GfxLiveBlocks(), live) << text;
    }
    PresSpace* ps = GfxCreatePresSpace(g_vu.anchor, (DeviceContext*)g_vu.memoryDc);
    BitmapRec* given = GfxLoadBitmap(ps, systemModule, 31, 0, 0);
    BitmapRec* later = GfxLoadBitmap(ps, systemModule, 31, 0, 0);
    GfxDestroyPresSpace(ps);
    ButtonCtlData ten = {10, 0, 0, (uint32_t)(uintptr_t)given};
    VuHandle h = Make(3, "Save", kVis | BS_BITMAP, 10, 10, 60, 40, 1, &ten);
    ASSERT_NE(h, 0u);
    // Replacing a loaded image frees it; the given ones stay alive.
    VuHandle own = Make(3, "#30", kVis | BS_BITMAP, 80, 10, 60, 40, 2);
    // The image loaded for the second button and both given bitmaps are in this count. Putting one
    // given bitmap in place of the loaded one therefore allocates no new image, and freeing the
    // loaded one must bring the count down.
    uint32_t before = GfxLiveBlocks();
    ButtonCtlData swap = {10, 0, 0, (uint32_t)(uintptr_t)later};
    WindowParams wp = {};
    // Flag 2 selects the control data in a WindowParams record, where flag 1 selects the text.
    wp.flags = 2;
    wp.ctlDataLength = 10;
    wp.ctlData = (uint32_t)(uintptr_t)&swap;
    EXPECT_EQ(Send(own, VM_SETPARAMS, (uint32_t)(uintptr_t)&wp), 1);
    EXPECT_LT(GfxLiveBlocks(), before);
    VuDestroyWindow(own);
    VuDestroyWindow(h);
    // Both windows are gone by now. Reading the widths and then deleting with an answer of 1 shows
    // that neither window had freed a bitmap it was given.
    EXPECT_EQ(V(given->info.width), 8);
    EXPECT_EQ(V(later->info.width), 8);
    EXPECT_EQ(GfxDeleteBitmap(given), 1);
    EXPECT_EQ(GfxDeleteBitmap(later), 1);
    EXPECT_EQ(GfxLiveBlocks(), live);
}

// The text of an image button holds the image id, a tab and the caption, and a text query gives
// back the caption alone. The split is at the first tab, so "#20\tOpen\tnow" yields "Open\tnow",
// and without a tab the caption is empty rather than "#30".
TEST_F(Button, ImageCaptionIsTheTextAfterTheTab) {
    char buffer[32];
    struct Case {
        const char* text;
        uint32_t style;
        const char* caption;
    } cases[] = {
        {"#30\tSave", BS_BITMAP | BS_TEXTBELOW, "Save"},
        {"#30", BS_BITMAP | BS_TEXTBELOW, ""},
        {"#20\tOpen\tnow", BS_ICON | BS_TEXTBELOW, "Open\tnow"},
    };
    for (const Case& k : cases) {
        VuHandle h = Make(3, k.text, kVis | k.style, 10, 10, 60, 60);
        ASSERT_NE(h, 0u) << k.text;
        WindowParams q = {};
        q.flags = 1;
        q.textLength = sizeof buffer;
        q.text = (uint32_t)(uintptr_t)buffer;
        EXPECT_EQ(Send(h, VM_QUERYPARAMS, (uint32_t)(uintptr_t)&q), 1);
        EXPECT_STREQ(buffer, k.caption);
        VuDestroyWindow(h);
    }
}

// The default mark trades bit 20h for bit 10h and leaves bit 2 alone, so 22h turns into 12h. This
// holds for kind 0 and for kind 7. The dialog manager tests further down depend on these codes.
TEST_F(Button, DialogCodesByKind) {
    struct Case {
        uint32_t style;
        int32_t code;
    } cases[] = {
        {0, 0x22}, {BS_DEFAULT, 0x12},     {1, 0x42}, {2, 0x42}, {3, 6}, {4, 6}, {5, 0}, {6, 0},
        {7, 0x22}, {7 | BS_DEFAULT, 0x12},
    };
    for (const Case& k : cases) {
        VuHandle h = Make(3, "B", kVis | k.style, 10, 10, 60, 20);
        EXPECT_EQ(Send(h, VM_QUERYDIALOGCODE), k.code) << k.style;
        VuDestroyWindow(h);
    }
}

// One table run from top to bottom on two windows. A row can depend on the rows above it, because
// several setters answer with the state they replace, so neither the order nor a single row can be
// changed alone.
TEST_F(Button, MessagesAndAnswers) {
    VuHandle push = Make(3, "OK", kVis, 10, 10, 60, 24, 1);
    VuHandle box = Make(3, "Box", kVis | BS_CHECKBOX, 80, 10, 80, 20, 2);
    struct Case {
        const char* what;
        // The window is chosen per row, as the same message may answer differently by kind:
        // setting the default mark gives 1 on the push button and 0 on the check box.
        VuHandle window;
        uint32_t msg, p1;
        int32_t answer;
    } cases[] = {
        {"highlight off", push, VM_BUTTONQUERYHILITE, 0, 0},
        {"set highlight: was off", push, VM_BUTTONSETHILITE, 1, 0},
        {"set highlight: was on", push, VM_BUTTONSETHILITE, 0x10000, 1},
        {"only the low word counts", push, VM_BUTTONQUERYHILITE, 0, 0},
        {"set check: was 0", box, VM_BUTTONSETCHECK, 2, 0},
        {"check 2", box, VM_BUTTONQUERYCHECK, 0, 2},
        {"set check: was 2", box, VM_BUTTONSETCHECK, 1, 2},
        {"text alignment out of range", push, VM_BUTTONSETTEXTALIGN, 3, 0},
        {"text alignment clears the check", box, VM_BUTTONSETTEXTALIGN, 1, 1},
        {"check cleared", box, VM_BUTTONQUERYCHECK, 0, 0},
        {"default: not a push button", box, VM_BUTTONSETDEFAULT, 1, 0},
        {"default: already not default", push, VM_BUTTONSETDEFAULT, 0, 1},
        {"check index of a push button", push, VM_BUTTONQUERYCHECKINDEX, 0, -1},
        {"check index of a check box", box, VM_BUTTONQUERYCHECKINDEX, 0, -1},
        {"cursor point", push, VM_QUERYCURSORPOINT, 0, 0},
        {"mouse move", push, VM_MOUSEMOVE, 0, 1},
        {"release without a press", push, VM_MOUSE1UP, 0, 0},
        {"enable", push, VM_ENABLE, 1, 0},
        {"system value change", push, VM_SYSVALUECHANGE, 60, 0},
    };
    // Tracing the check box: setting 2 answers 0, the query gives 2, setting 1 answers the old 2,
    // and the alignment message then leaves a check of 0. Each row sends 70 as p2, whatever its
    // message.
    for (const Case& k : cases) EXPECT_EQ(Send(k.window, k.msg, k.p1, 70), k.answer) << k.what;
    // The table includes a mouse release with no press before it, and that must not count as a
    // click.
    EXPECT_TRUE(Commands().empty());
}

// Press inside, then moves and the release: a click only when the pointer
// is inside at the release.
TEST_F(Button, MousePressMoveAndRelease) {
    // Points are relative to the button, which is 60 by 24. The dots inside run from 0 to 59 and
    // from 0 to 23, so (30, 23) and (59, 0) are inside, while x = -1 and y = 24 are just outside.
    struct Step {
        uint32_t msg;
        int32_t x, y;
        int32_t hilite;  // after the step
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        bool click;
    } cases[] = {
        {"press, release", {{VM_MOUSE1DOWN, 5, 5, 1}, {VM_MOUSE1UP, 5, 5, 0}}, true},
        {"press, move out, release",
         {{VM_MOUSE1DOWN, 5, 5, 1}, {VM_MOUSEMOVE, 70, 5, 0}, {VM_MOUSE1UP, 70, 5, 0}},
         false},
        {"press, out, back in, release",
         {{VM_MOUSE1DOWN, 5, 5, 1},
          {VM_MOUSEMOVE, -1, 5, 0},
          {VM_MOUSEMOVE, 30, 23, 1},
          {VM_MOUSE1UP, 30, 23, 0}},
         true},
        {"out below and above",
         {{VM_MOUSE1DOWN, 5, 5, 1},
          {VM_MOUSEMOVE, 5, -1, 0},
          {VM_MOUSEMOVE, 5, 24, 0},
          {VM_MOUSEMOVE, 59, 0, 1},
          {VM_MOUSE1UP, 59, 0, 0}},
         true},
    };
    for (const Case& k : cases) {
        VuHandle h = Make(3, "OK", kVis, 20, 20, 60, 24, 5);
        for (const Step& s : k.steps) {
            Send(h, s.msg, Pt(s.x, s.y));
            EXPECT_EQ(Hilite(h), s.hilite) << k.what << " after " << s.msg;
            // The press must take the capture at once, because a real pointer's moves beyond the
            // edge reach the button only through it.
            if (s.msg == VM_MOUSE1DOWN) {
                EXPECT_EQ(VuQueryCapture(VU_HWND_DESKTOP), h);
            }
        }
        // The capture is given back at the release whether or not it counted as a click.
        EXPECT_EQ(VuQueryCapture(VU_HWND_DESKTOP), 0u) << k.what;
        std::vector<Trace> want;
        if (k.click) want.push_back(Command(VM_COMMAND, 5, true));
        EXPECT_EQ(Commands(), want) << k.what;
        // Push buttons tell their owner only by the command.
        EXPECT_TRUE(Notices().empty()) << k.what;
        // A click with the mouse gives the button the focus.
        EXPECT_EQ(VuQueryFocus(VU_HWND_DESKTOP) == h, k.click) << k.what;
        // The focus goes back to the owner before the window is destroyed, so the next case starts
        // with no button focused and its focus check means something.
        VuSetFocus(VU_HWND_DESKTOP, owner);
        VuDestroyWindow(h);
    }
}

// The button is held for 20 steps of 100 on the fake clock while the queue is pumped, so a timer
// that repeated the click would have its chance to run. The one command must come from the
// release.
TEST_F(Button, HeldButtonDoesNotRepeat) {
    VuHandle h = Make(3, "OK", kVis, 20, 20, 60, 24, 5);
    Send(h, VM_MOUSE1DOWN, Pt(5, 5));
    for (int i = 0; i < 20; i++) {
        FakeTimeOfDay() += 100;
        // The pointer moves between x = 5 and x = 7, inside the button, so the press stays on
        // throughout.
        Send(h, VM_MOUSEMOVE, Pt(5 + i % 3, 5));
        MessageRec m;
        while (VuPeekMessage(g_vu.anchor, &m, 0, 0, 0, 1)) VuDispatchMessage(g_vu.anchor, &m);
    }
    EXPECT_TRUE(Commands().empty());
    Send(h, VM_MOUSE1UP, Pt(5, 5));
    EXPECT_EQ(Commands(), std::vector<Trace>{Command(VM_COMMAND, 5, true)});
}

// The second press of a pair arrives as VM_MOUSE1DOUBLE. A push button treats it as another press
// and posts a second command; a check box posts nothing and reports the second click with a code
// of its own.
TEST_F(Button, DoubleClickPostsTwice) {
    VuHandle push = Make(3, "OK", kVis, 20, 20, 60, 24, 5);
    VuHandle box = Make(3, "Box", kVis | BS_CHECKBOX, 100, 20, 60, 24, 6);
    for (VuHandle h : {push, box}) {
        Send(h, VM_MOUSE1DOWN, Pt(5, 5));
        Send(h, VM_MOUSE1UP, Pt(5, 5));
        Send(h, VM_MOUSE1DOUBLE, Pt(5, 5));
        Send(h, VM_MOUSE1UP, Pt(5, 5));
    }
    EXPECT_EQ(Commands(),
              (std::vector<Trace>{Command(VM_COMMAND, 5, true), Command(VM_COMMAND, 5, true)}));
    EXPECT_EQ(Notices(), (std::vector<Trace>{Notice(box, 6, BUTTONN_CLICKED),
                                             Notice(box, 6, BUTTONN_DBLCLICKED)}));
}

// Both style bits together give VM_HELP, so the help style wins over the system command style.
// VM_BUTTONCLICK posts with the mouse flag although no mouse message was sent.
TEST_F(Button, CommandKindsByStyle) {
    struct Case {
        uint32_t style;
        uint32_t msg;
    } cases[] = {
        {0, VM_COMMAND},
        {BS_HELP, VM_HELP},
        {BS_SYSCOMMAND, VM_SYSCOMMAND},
        {BS_HELP | BS_SYSCOMMAND, VM_HELP},
        {BS_USERBUTTON, VM_COMMAND},
    };
    for (const Case& k : cases) {
        VuHandle h = Make(3, "OK", kVis | k.style, 20, 20, 60, 24, 9);
        Send(h, VM_BUTTONCLICK);
        EXPECT_EQ(Commands(), std::vector<Trace>{Command(k.msg, 9, true)}) << k.style;
        // Discards what the owner was told in this case, such as the notices of the owner-drawn
        // kind, before the next one starts.
        Told();
        VuDestroyWindow(h);
    }
}

// A click needs the capture. When another window holds it the message must change nothing: no
// highlight, no command, and the capture stays with its holder.
TEST_F(Button, ClickWhileAnotherHoldsTheCaptureDoesNothing) {
    VuHandle h = Make(3, "OK", kVis, 20, 20, 60, 24, 5);
    VuHandle other = Make(3, "Other", kVis, 100, 20, 60, 24, 6);
    ASSERT_EQ(VuSetCapture(VU_HWND_DESKTOP, other), 1);
    EXPECT_EQ(Send(h, VM_BUTTONCLICK), 0);
    EXPECT_EQ(Hilite(h), 0);
    EXPECT_TRUE(Commands().empty());
    EXPECT_EQ(VuQueryCapture(VU_HWND_DESKTOP), other);
    // The failed press leaves no mouse mode behind: the space bar still works.
    VuSetCapture(VU_HWND_DESKTOP, 0);
    // In VM_CHAR the high word of p2 is the virtual key and the low word the character. An answer
    // of 1 means the button used the key itself.
    EXPECT_EQ(Send(h, VM_CHAR, Space(false), VU_VK_SPACE << 16 | ' '), 1);
    EXPECT_EQ(Hilite(h), 1);
    EXPECT_EQ(Send(h, VM_CHAR, Space(true), VU_VK_SPACE << 16 | ' '), 1);
    EXPECT_EQ(Commands(), std::vector<Trace>{Command(VM_COMMAND, 5, false)});
}

// A press by key follows the mouse pattern: highlight and capture on the way down, both dropped
// and the command posted on the way up. The command differs in p2, which is 1 without the mouse
// flag.
TEST_F(Button, SpaceBar) {
    VuHandle h = Make(3, "OK", kVis, 20, 20, 60, 24, 5);
    VuSetFocus(VU_HWND_DESKTOP, h);
    // Held down, the key repeats; the click comes once, at the release.
    for (int i = 0; i < 3; i++) {
        // The first round is a fresh press; the next two carry VU_KC_PREVDOWN, as the keyboard's
        // repeat does. None of them may post a command or drop the capture.
        EXPECT_EQ(Send(h, VM_CHAR, Space(false) | (i ? (uint32_t)VU_KC_PREVDOWN : 0u),
                       VU_VK_SPACE << 16 | ' '),
                  1);
        EXPECT_EQ(Hilite(h), 1);
        EXPECT_EQ(VuQueryCapture(VU_HWND_DESKTOP), h);
    }
    EXPECT_TRUE(Commands().empty());
    EXPECT_EQ(Send(h, VM_CHAR, Space(true), VU_VK_SPACE << 16 | ' '), 1);
    EXPECT_EQ(Hilite(h), 0);
    EXPECT_EQ(VuQueryCapture(VU_HWND_DESKTOP), 0u);
    EXPECT_EQ(Commands(), std::vector<Trace>{Command(VM_COMMAND, 5, false)});
    // Other keys go on to the owner when down, or when the button is
    // pressed; a release of another key is dropped.
    Told();
    // Flags for an ordinary character key, without VU_KC_VIRTUALKEY, so the button cannot take it
    // for the space bar.
    uint32_t a = VU_KC_CHAR, aUp = VU_KC_CHAR | VU_KC_KEYUP;
    EXPECT_EQ(Send(h, VM_CHAR, aUp, 'a'), 0);
    EXPECT_TRUE(Told().empty());
    Send(h, VM_CHAR, a, 'a');
    std::vector<Trace> told = Told();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].msg, (uint32_t)VM_CHAR);
    EXPECT_EQ(told[0].p2, (uint32_t)'a');
    // The highlight set by message is enough to count as pressed here, and the same release that
    // was dropped a moment ago now reaches the owner.
    Send(h, VM_BUTTONSETHILITE, 1);
    Send(h, VM_CHAR, aUp, 'a');
    EXPECT_EQ(Told().size(), 1u);
}

// The button still answers 1 to both halves of the key stroke, so neither is passed on, and each
// half beeps once: two beeps in all.
TEST_F(Button, SpaceOnADisabledButtonOnlyBeeps) {
    VuHandle h = Make(3, "OK", kVis | VU_STYLE_DISABLED, 20, 20, 60, 24, 5);
    PcClearBeeps();
    EXPECT_EQ(Send(h, VM_CHAR, Space(false), VU_VK_SPACE << 16 | ' '), 1);
    EXPECT_EQ(Send(h, VM_CHAR, Space(true), VU_VK_SPACE << 16 | ' '), 1);
    // There is room for more beeps than expected, so that a third could be reported instead of
    // being cut off at two.
    PcBeep beeps[4];
    EXPECT_EQ(PcGetBeeps(beeps, 4), 2u);
    EXPECT_EQ(Hilite(h), 0);
    EXPECT_TRUE(Commands().empty());
    // The mouse neither.
    Send(h, VM_MOUSE1DOWN, Pt(5, 5));
    EXPECT_EQ(Hilite(h), 0);
    EXPECT_EQ(VuQueryCapture(VU_HWND_DESKTOP), 0u);
}

// A press that has begun must always be undone, even if the button is disabled meanwhile.
// Otherwise the capture and the highlight would stay behind.
TEST_F(Button, ReleaseWhileDisabledEndsThePressWithoutClick) {
    VuHandle h = Make(3, "OK", kVis, 20, 20, 60, 24, 5);
    Send(h, VM_MOUSE1DOWN, Pt(5, 5));
    // The bit is set directly in the window record, so the button gets no message about it and has
    // to notice at the release.
    Rec(h)->style |= VU_STYLE_DISABLED;
    EXPECT_EQ(Send(h, VM_MOUSE1UP, Pt(5, 5)), 0);
    EXPECT_EQ(Hilite(h), 0);
    EXPECT_EQ(VuQueryCapture(VU_HWND_DESKTOP), 0u);
    EXPECT_TRUE(Commands().empty());
}

TEST_F(Button, FocusLossAndEndOfModesEndThePressWithoutClick) {
    // Round 0 takes the focus away; round 1 leaves it and sends message 90 with p1 = 8001h. Both
    // must clear the highlight and the capture by themselves, before any release arrives.
    for (int how = 0; how < 2; how++) {
        VuHandle h = Make(3, "OK", kVis, 20, 20, 60, 24, 5);
        VuSetFocus(VU_HWND_DESKTOP, h);
        Send(h, VM_MOUSE1DOWN, Pt(5, 5));
        EXPECT_EQ(Hilite(h), 1);
        if (how == 0)
            VuSetFocus(VU_HWND_DESKTOP, owner);
        else
            EXPECT_EQ(Send(h, 90, 0x8001, 0), 0);
        EXPECT_EQ(Hilite(h), 0) << how;
        EXPECT_EQ(VuQueryCapture(VU_HWND_DESKTOP), 0u) << how;
        // The press is over by now, so this late release finds nothing to finish and answers 0.
        EXPECT_EQ(Send(h, VM_MOUSE1UP, Pt(5, 5)), 0) << how;
        EXPECT_TRUE(Commands().empty()) << how;
        VuSetFocus(VU_HWND_DESKTOP, owner);
        VuDestroyWindow(h);
    }
}

// Each case sets a starting check and sends one click. The plain kinds keep their check and leave
// any change to the owner, who hears BUTTONN_CLICKED. An automatic check box goes from 0 to 1 and
// from 1 or 2 to 0.
TEST_F(Button, CheckBoxesOfTwoAndThreeStates) {
    struct Case {
        uint32_t kind;
        uint32_t start;
        uint32_t after;
    } cases[] = {
        {BS_CHECKBOX, 0, 0},     {BS_CHECKBOX, 1, 1},     {BS_AUTOCHECKBOX, 0, 1},
        {BS_AUTOCHECKBOX, 1, 0}, {BS_AUTOCHECKBOX, 2, 0}, {BS_3STATE, 2, 2},
        {BS_AUTO3STATE, 1, 1},   {BS_RADIOBUTTON, 0, 0},
    };
    for (const Case& k : cases) {
        VuHandle h = Make(3, "Box", kVis | k.kind, 20, 20, 80, 20, 7);
        Send(h, VM_BUTTONSETCHECK, k.start);
        Send(h, VM_BUTTONCLICK);
        EXPECT_EQ(Check(h), (int32_t)k.after) << k.kind << " from " << k.start;
        EXPECT_EQ(Notices(), std::vector<Trace>{Notice(h, 7, BUTTONN_CLICKED)}) << k.kind;
        EXPECT_TRUE(Commands().empty());
        VuDestroyWindow(h);
    }
    // With the space bar too, and without the mouse flag.
    VuHandle h = Make(3, "Box", kVis | BS_AUTOCHECKBOX, 20, 20, 80, 20, 7);
    Send(h, VM_CHAR, Space(false), VU_VK_SPACE << 16 | ' ');
    Send(h, VM_CHAR, Space(true), VU_VK_SPACE << 16 | ' ');
    EXPECT_EQ(Check(h), 1);
}

// A group: r1 (starts the group), r2 disabled, a static, r3 hidden, a check
// box; then r4 starts the next group.
struct RadioGroup : Button {
    VuHandle r1 = 0, r2 = 0, label = 0, r3 = 0, box = 0, r4 = 0;
    void SetUp() override {
        // A fatal failure in the base set-up ends only that function, so it has to be tested for
        // here before any window is made.
        Button::SetUp();
        if (HasFatalFailure()) return;
        // The order of creation is the order in the group, and the index test counts on it. r1 and
        // r4 carry the group bit, so whatever is made between them belongs to the first group.
        r1 = Make(3, "One", kVis | BS_AUTORADIOBUTTON | kGroup, 10, 150, 80, 16, 1);
        r2 = Make(3, "Two", kVis | BS_AUTORADIOBUTTON | VU_STYLE_DISABLED, 10, 130, 80, 16, 2);
        label = Make(5, "Note", kVis | SS_TEXT, 10, 110, 80, 16, 3);
        r3 = Make(3, "Three", BS_AUTORADIOBUTTON, 10, 90, 80, 16, 4);
        box = Make(3, "Box", kVis | BS_AUTOCHECKBOX, 10, 70, 80, 16, 5);
        r4 = Make(3, "Four", kVis | BS_AUTORADIOBUTTON | kGroup, 10, 50, 80, 16, 6);
        ASSERT_TRUE(r1 && r2 && label && r3 && box && r4);
    }
    // The order is r1, r2, r3, the check box, r4. The static is left out because it has no check
    // to ask for.
    std::vector<int32_t> Checks() {
        return {Check(r1), Check(r2), Check(r3), Check(box), Check(r4)};
    }
    // Four entries, for the radio buttons alone, so r4 is at position 3 here but at position 4 in
    // Checks.
    std::vector<bool> TabStops() {
        std::vector<bool> v;
        for (VuHandle h : {r1, r2, r3, r4}) v.push_back((Rec(h)->style & kTabStop) != 0);
        return v;
    }
};

// Checking an automatic radio button clears the other radio buttons of its group and hands it the
// tab stop. The check box in the same group and r4 in the next one keep their state, which is why
// both are checked first.
TEST_F(RadioGroup, CheckingOneClearsTheRestOfItsGroupAndMovesTheTabStop) {
    Send(box, VM_BUTTONSETCHECK, 1);
    Send(r4, VM_BUTTONSETCHECK, 1);
    // This sets up something to clear: the next line must take the check away from r2 although r2
    // is disabled.
    Send(r2, VM_BUTTONSETCHECK, 1);  // disabled, still checked by message
    Send(r3, VM_BUTTONSETCHECK, 2);  // an automatic radio button takes 1
    EXPECT_EQ(Checks(), (std::vector<int32_t>{0, 0, 1, 1, 1}));
    EXPECT_EQ(TabStops(), (std::vector<bool>{false, false, true, true}));
    Send(r1, VM_BUTTONCLICK);
    EXPECT_EQ(Checks(), (std::vector<int32_t>{1, 0, 0, 1, 1}));
    EXPECT_EQ(TabStops(), (std::vector<bool>{true, false, false, true}));
    // A single notice for the whole sequence. The checks set by message tell the owner nothing,
    // and neither does r3 when the click on r1 clears it.
    EXPECT_EQ(Notices(), std::vector<Trace>{Notice(r1, 1, BUTTONN_CLICKED)});
    // Clearing takes the tab stop away.
    Send(r1, VM_BUTTONSETCHECK, 0);
    EXPECT_EQ(TabStops(), (std::vector<bool>{false, false, false, true}));
}

// The index is the position in the whole group, counting disabled, hidden and non-button items, so
// r3 is 3 and not 2.
TEST_F(RadioGroup, CheckIndexCountsEveryItemOfTheGroup) {
    EXPECT_EQ(Send(r1, VM_BUTTONQUERYCHECKINDEX), -1);
    Send(r3, VM_BUTTONSETCHECK, 1);
    // r1 0, r2 1, the static 2, r3 3: asked of any member.
    for (VuHandle h : {r1, r2, r3}) EXPECT_EQ(Send(h, VM_BUTTONQUERYCHECKINDEX), 3) << h;
    // The check moves from r3 to r2, and the index follows to 1 even though the question goes to
    // r1.
    Send(r2, VM_BUTTONSETCHECK, 1);
    EXPECT_EQ(Send(r1, VM_BUTTONQUERYCHECKINDEX), 1);
    Send(r4, VM_BUTTONSETCHECK, 1);
    // Counting starts again at each group, so r4 is item 0 of its own.
    EXPECT_EQ(Send(r4, VM_BUTTONQUERYCHECKINDEX), 0);
    // The check box lies in a group with a checked radio button and still answers -1, because it
    // is not a radio button itself.
    EXPECT_EQ(Send(box, VM_BUTTONQUERYCHECKINDEX), -1);
}

// The dialog manager drives the buttons by their dialog codes and messages.
TEST_F(RadioGroup, DialogManagerFocusingARadioButtonClicksIt) {
    // r4 is checked first to show that the click on r1 stays within its own group.
    Send(r4, VM_BUTTONSETCHECK, 1);
    EXPECT_EQ(VuFocusDialogItem(r1), 0u);  // the click's answer
    EXPECT_EQ(VuQueryFocus(VU_HWND_DESKTOP), r1);
    EXPECT_EQ(Checks(), (std::vector<int32_t>{1, 0, 0, 0, 1}));
    // Style 2000h: focused only.
    VuHandle quiet = Make(3, "Quiet", kVis | BS_AUTORADIOBUTTON | BS_NOCURSORSELECT | kGroup, 120,
                          150, 60, 16, 20);
    // The 6 is the button's dialog code, returned because no click was made. For r1 above the
    // result was the 0 that the click answered.
    EXPECT_EQ(VuFocusDialogItem(quiet), 6u);
    EXPECT_EQ(Check(quiet), 0);
    // The arrow keys' walk skips the disabled, hidden and static items.
    EXPECT_EQ(VuEnumDialogItem(owner, r1, VU_EDI_NEXTGROUPITEM), box);
}

// The static is made just before the entry field's button on purpose: its mnemonic acts on the tab
// stop that follows it in this order.
TEST_F(Button, DialogManagerFindsTheDefaultAndMnemonics) {
    VuHandle label = Make(5, "~Name", kVis | SS_TEXT | 0x2000, 10, 60, 60, 16, 1);
    VuHandle entry = Make(3, "Field", kVis | kTabStop, 80, 60, 60, 24, 2);
    VuHandle ok = Make(3, "~OK", kVis | kTabStop | BS_DEFAULT, 10, 10, 60, 24, 3);
    VuHandle cancel = Make(3, "~Cancel", kVis | kTabStop, 80, 10, 60, 24, 4);
    (void)label;
    EXPECT_EQ(VuFindDefaultButton(owner), ok);
    // A static's mnemonic takes the focus to the tab stop after it.
    VuSelectMnemonicItem(owner, cancel, 'n');
    // The drain is limited to VM_SETFOCUS, so a command posted by mistake would still be there for
    // the check that follows.
    Drain(VM_SETFOCUS, VM_SETFOCUS);
    EXPECT_EQ(VuQueryFocus(VU_HWND_DESKTOP), entry);
    EXPECT_TRUE(Commands().empty());
    // A button's own mnemonic, unique, clicks it.
    VuSelectMnemonicItem(owner, entry, 'c');
    // The command carries the mouse flag, the same as a VM_BUTTONCLICK sent directly.
    EXPECT_EQ(Commands(), std::vector<Trace>{Command(VM_COMMAND, 4, true)});
}

// Only the automatic kind manages its group. Two plain radio buttons can both be checked, and
// clearing the others is left to the owner.
TEST_F(RadioGroup, PlainRadioButtonsLeaveTheirSiblings) {
    VuHandle a = Make(3, "A", kVis | BS_RADIOBUTTON | kGroup, 120, 150, 60, 16, 11);
    VuHandle b = Make(3, "B", kVis | BS_RADIOBUTTON, 120, 130, 60, 16, 12);
    Send(a, VM_BUTTONSETCHECK, 1);
    Send(b, VM_BUTTONSETCHECK, 1);
    EXPECT_EQ(Check(a), 1);
    EXPECT_EQ(Check(b), 1);
    Send(b, VM_BUTTONCLICK);
    EXPECT_EQ(Check(b), 1);  // a plain radio button does not check itself
    EXPECT_EQ(Notices(), std::vector<Trace>{Notice(b, 12, BUTTONN_CLICKED)});
}

// At most one sibling carries the mark: giving it to one button takes it from the previous holder,
// whose dialog code changes with it. Clearing it on the holder gives it to nobody else, so at the
// end no button has it.
TEST_F(Button, DefaultPushButtonMovesBetweenSiblings) {
    VuHandle a = Make(3, "Yes", kVis | BS_DEFAULT, 10, 10, 60, 24, 1);
    VuHandle b = Make(3, "No", kVis, 80, 10, 60, 24, 2);
    VuHandle c = Make(3, "Help", kVis | BS_HELP, 150, 10, 60, 24, 3);
    EXPECT_EQ(Send(b, VM_BUTTONSETDEFAULT, 1), 1);
    EXPECT_EQ(Rec(a)->style & BS_DEFAULT, 0u);
    EXPECT_EQ(Rec(b)->style & BS_DEFAULT, (uint32_t)BS_DEFAULT);
    EXPECT_EQ(Send(a, VM_QUERYDIALOGCODE), 0x22);
    EXPECT_EQ(Send(b, VM_QUERYDIALOGCODE), 0x12);
    EXPECT_EQ(Send(b, VM_BUTTONSETDEFAULT, 1), 1);  // already
    // The help style does not matter here: it changes which message is posted, not whether the
    // button can be the default.
    EXPECT_EQ(Send(c, VM_BUTTONSETDEFAULT, 1), 1);
    EXPECT_EQ(Rec(b)->style & BS_DEFAULT, 0u);
    EXPECT_EQ(Send(c, VM_BUTTONSETDEFAULT, 0), 1);
    for (VuHandle h : {a, b, c}) EXPECT_EQ(Rec(h)->style & BS_DEFAULT, 0u);
}

// The marker is the byte 7Eh, which can also be the second byte of a double-byte character. Both
// the mnemonic test and the removal of the marker must walk whole characters to tell the two
// apart.
TEST_F(Button, MnemonicsInSingleAndDoubleByteText) {
    VuSetDbcsTables("\x81\x9F\xE0\xFC", nullptr, nullptr);
    // In the text 81h 7Eh A ~ B the first 7Eh belongs to the character begun by 81h, so the
    // mnemonic is B, not A, and that 7Eh stays in the shown text. The literals are split because a
    // hex escape would otherwise take the A after it as another digit.
    struct Case {
        const char* text;
        uint32_t ch;
        int32_t answer;
        const char* shown;  // the text without its marker
    } cases[] = {
        {"~Open", 'o', 1, "Open"},
        {"~Open", 'O', 1, "Open"},
        {"Save ~as", 'A', 1, "Save as"},
        {"Save ~as", 'S', 0, "Save as"},
        {"Plain", 'P', 0, "Plain"},
        {"\x81\x7E"
         "A~B",
         'A', 0,
         "\x81\x7E"
         "AB"},
        {"\x81\x7E"
         "A~B",
         'b', 1,
         "\x81\x7E"
         "AB"},
        {"\x82\xA0~X\x82\xA2", 'x', 1, "\x82\xA0X\x82\xA2"},
    };
    for (const Case& k : cases) {
        VuHandle h = Make(3, k.text, kVis, 10, 10, 100, 24);
        ASSERT_NE(h, 0u);
        // Case is ignored in both directions, and a text with no marker has no mnemonic: "Plain"
        // answers 0 to its own first letter.
        EXPECT_EQ(Send(h, VM_MNEMONICTEST, k.ch), k.answer) << k.text << " " << k.ch;
        // The query takes the marker out of the copy and leaves the text.
        for (int i = 0; i < 2; i++) {
            char buffer[32] = {};
            WindowParams q = {};
            q.flags = 1;
            q.textLength = sizeof buffer;
            q.text = (uint32_t)(uintptr_t)buffer;
            EXPECT_EQ(Send(h, VM_QUERYPARAMS, (uint32_t)(uintptr_t)&q), 1);
            EXPECT_STREQ(buffer, k.shown) << k.text;
        }
        VuDestroyWindow(h);
    }
}

TEST_F(Button, ControlDataQueriedAndSet) {
    VuHandle h = Make(3, "Box", kVis | BS_CHECKBOX, 10, 10, 80, 20);
    // With a length of 6 the image field is not part of the record, so setting it changes the
    // check and the highlight alone.
    ButtonCtlData set = {6, 2, 1, 0};
    WindowParams wp = {};
    wp.flags = 2;
    wp.ctlDataLength = 6;
    wp.ctlData = (uint32_t)(uintptr_t)&set;
    EXPECT_EQ(Send(h, VM_SETPARAMS, (uint32_t)(uintptr_t)&wp), 1);
    EXPECT_EQ(Check(h), 2);
    EXPECT_EQ(Hilite(h), 1);
    ButtonCtlData got = {};
    WindowParams q = {};
    q.flags = 2;
    q.ctlDataLength = sizeof got;
    q.ctlData = (uint32_t)(uintptr_t)&got;
    EXPECT_EQ(Send(h, VM_QUERYPARAMS, (uint32_t)(uintptr_t)&q), 1);
    // The query fills in the length of the full record, 10, whatever length was used for setting.
    // No image was given, so that field is 0.
    EXPECT_EQ(V(got.length), 10);
    EXPECT_EQ(V(got.check), 2);
    EXPECT_EQ(V(got.hilite), 1);
    EXPECT_EQ(V(got.image), 0u);
}

TEST_F(Button, FocusCursorFramesTheCaptionOrTheImageOrTheButton) {
    VuHandle text = Make(3, "Caption", kVis, 20, 20, 100, 30, 1);
    VuHandle image = Make(3, "#30", kVis | BS_BITMAP, 140, 20, 40, 30, 2);
    VuHandle drawn = Make(3, "x", kVis | BS_USERBUTTON, 200, 20, 40, 30, 3);
    FontMetrics fm = Metrics(text);
    int32_t w = Width(text, "Caption");
    // The base line of a caption centred in 30 dots, with an odd dot going below it. With a cell
    // 13 high, 17 dots are free and (17 + 1) / 2 = 9 of them lie under the cell; the descender is
    // then added to reach the base line.
    int32_t ty = (30 - fm.cell_height + 1) / 2 + fm.max_descender;
    struct Case {
        VuHandle h;
        Rect want;
    } cases[] = {
        {text,
         {(100 - w) / 2 - 1, ty - fm.max_descender - 1, (100 - w) / 2 + w + 1,
          ty + fm.max_ascender + 1}},
        {image, {3, 4, 36, 27}},
        {drawn, {0, 0, 40, 30}},
    };
    for (const Case& k : cases) {
        VuSetFocus(VU_HWND_DESKTOP, k.h);
        CursorInfo ci = {};
        ASSERT_EQ(VuQueryCursorInfo(nullptr, &ci), 1);
        EXPECT_EQ(V(ci.window), k.h);
        // The cursor is reported as a corner and a size. Adding them gives a rectangle with right
        // and top just past the last dot, the form the table uses. A caption w wide gets a frame w
        // + 2 wide.
        Rect got = {ci.x, ci.y, ci.x + ci.cx, ci.y + ci.cy};
        EXPECT_EQ(got, k.want) << k.h;
        EXPECT_EQ(V(ci.flags), 3u);
        EXPECT_EQ(g_vu.sysValues[45], 0);  // shown
        // A press hides it; the click shows it again.
        Send(k.h, VM_MOUSE1DOWN, Pt(1, 1));
        EXPECT_EQ(g_vu.sysValues[45], 1);
        Send(k.h, VM_MOUSE1UP, Pt(1, 1));
        // The value has to come back to exactly 0 after the click, because the next case expects
        // it to be 0 as soon as its own button has the focus.
        EXPECT_EQ(g_vu.sysValues[45], 0);
    }
    VuSetFocus(VU_HWND_DESKTOP, owner);
    CursorInfo ci = {};
    // The owner has no cursor, so once the focus is with it the query must fail; the button's
    // cursor may not outlive its focus.
    EXPECT_EQ(VuQueryCursorInfo(nullptr, &ci), 0);
}

// Holds the paint requests that DrawingOwnerProc receives. The list is shared by the tests and
// lasts from one to the next, so a test must clear it before the paints it wants to count.
std::vector<ButtonOwnerDraw>& Drawn() {
    static std::vector<ButtonOwnerDraw> v;
    return v;
}
// Window procedure for an owner that paints its buttons. It keeps each paint request and stops it
// there; everything else goes to OwnerProc and is recorded by the bench as usual.
int32_t DrawingOwnerProc(VuHandle w, uint32_t msg, uint32_t p1, uint32_t p2) {
    if (msg == VM_CONTROLNOTIFY && (p1 >> 16) == BUTTONN_PAINT) {
        // In a paint notice p2 is the address of a draw record, not the button's handle as in
        // other notices. The record is copied, so the tests can look at it after the send has
        // returned.
        ButtonOwnerDraw rec = *(ButtonOwnerDraw*)(uintptr_t)p2;
        Drawn().push_back(rec);
        return 0;
    }
    return OwnerProc(w, msg, p1, p2);
}

TEST_F(Button, OwnerDrawnButtonsAskTheirOwnerToPaint) {
    VuRegisterClass(g_vu.anchor, VuClassName("Drawer"), DrawingOwnerProc, 0, 0);
    // This window is the button's owner but not its parent, which is still the bench's own window.
    // The paint requests must go to the owner.
    VuHandle drawer = VuCreateWindow(VU_HWND_DESKTOP, VuClassName("Drawer"), "", kVis, 0, 0, 10, 10,
                                     0, VU_HWND_BOTTOM, 0, 0, 0);
    Drawn().clear();
    VuHandle h = VuCreateWindow(owner, VuClassId(3), "Own", kVis | BS_USERBUTTON | BS_DEFAULT, 20,
                                20, 60, 24, drawer, VU_HWND_TOP, 4, 0, 0);
    Drain();
    Send(h, VM_BUTTONSETHILITE, 1);
    Send(h, VM_BUTTONSETHILITE, 0);
    // One request from the first paint and one for each change of the highlight. The state of one
    // request is the previous state of the next: default, then default with highlight, then
    // default again.
    ASSERT_EQ(Drawn().size(), 3u);
    EXPECT_EQ(V(Drawn()[0].window), h);
    // The owner needs a presentation space to draw in, so each request brings one along; the first
    // is checked here.
    EXPECT_NE(V(Drawn()[0].ps), 0u);
    EXPECT_EQ(V(Drawn()[0].state), (uint32_t)BUTTON_DRAW_DEFAULT);
    EXPECT_EQ(V(Drawn()[0].previous), 0u);
    EXPECT_EQ(V(Drawn()[1].state), (uint32_t)(BUTTON_DRAW_DEFAULT | BUTTON_DRAW_HILITE));
    EXPECT_EQ(V(Drawn()[1].previous), (uint32_t)BUTTON_DRAW_DEFAULT);
    EXPECT_EQ(V(Drawn()[2].previous), (uint32_t)(BUTTON_DRAW_DEFAULT | BUTTON_DRAW_HILITE));
    VuDestroyWindow(h);
    VuDestroyWindow(drawer);
}

// What the frame does on Enter: VM_BUTTONCLICK to the default button,
// whichever button has the focus.
TEST_F(Button, ClickMessageWorksWhicheverButtonHasTheFocus) {
    VuHandle other = Make(3, "Other", kVis | kTabStop, 10, 10, 60, 24, 1);
    VuHandle def = Make(3, "OK", kVis | kTabStop | BS_DEFAULT, 80, 10, 60, 24, 2);
    VuSetFocus(VU_HWND_DESKTOP, other);
    EXPECT_EQ(Send(def, VM_BUTTONCLICK), 0);
    EXPECT_EQ(Commands(), std::vector<Trace>{Command(VM_COMMAND, 2, true)});
    // The click took the focus along, away from the button that had it before the message.
    EXPECT_EQ(VuQueryFocus(VU_HWND_DESKTOP), def);
    // A disabled default button takes no click.
    Rec(def)->style |= VU_STYLE_DISABLED;
    Send(def, VM_BUTTONCLICK);
    EXPECT_TRUE(Commands().empty());
}

TEST_F(Button, EnterInADialogClicksTheDefaultButtonWhateverHasTheFocus) {
    // The buttons here are children of a dialog frame, not of the bench's owner window, because
    // the frame is what turns Enter into a click on the default button.
    VuHandle dlg = DialogFrame(100, 40, 200, 120);
    ASSERT_NE(dlg, 0u);
    // A focused push button takes the default mark (the dialog manager's
    // rule); a focused check box leaves it.
    VuHandle other =
        Make(3, "Other", kVis | kTabStop | BS_CHECKBOX, 10, 10, 60, 24, 1, nullptr, dlg);
    VuHandle def = Make(3, "OK", kVis | kTabStop | BS_DEFAULT, 80, 10, 60, 24, 2, nullptr, dlg);
    VuSetFocus(VU_HWND_DESKTOP, other);
    ASSERT_EQ(VuQueryFocus(VU_HWND_DESKTOP), other);
    // The key goes from the focus window to its owner, the frame.
    VuSendMessage(other, VM_CHAR, VU_KC_VIRTUALKEY, VU_VK_NEWLINE << 16);
    MessageRec m;
    // The search is limited to the frame and to VM_COMMAND, since the frame is the owner of these
    // buttons and other messages may be waiting as well.
    ASSERT_TRUE(VuPeekMessage(g_vu.anchor, &m, dlg, VM_COMMAND, VM_COMMAND, 1));
    EXPECT_EQ(V(m.p1), 2u);
    // The mouse flag is set although a key started it: the frame clicks the button with
    // VM_BUTTONCLICK.
    EXPECT_EQ(V(m.p2), 0x10001u);
    EXPECT_EQ(Check(other), 0);
    // Focusing a push button moves the mark to it.
    VuHandle third = Make(3, "Third", kVis | kTabStop, 150, 10, 40, 24, 3, nullptr, dlg);
    VuSetFocus(VU_HWND_DESKTOP, third);
    // The two codes swap as in the sibling test: 12h for the new holder of the mark and 22h for
    // the button that lost it.
    EXPECT_EQ(Send(third, VM_QUERYDIALOGCODE), 0x12);
    EXPECT_EQ(Send(def, VM_QUERYDIALOGCODE), 0x22);
    VuDestroyWindow(dlg);
}

TEST_F(Button, ClickActivatesTheFrameInsteadOfFocusingWithStyle800) {
    VuHandle plain = Make(3, "Plain", kVis, 10, 10, 60, 24, 1);
    VuHandle keep = Make(3, "Keep", kVis | BS_NOPOINTERFOCUS, 80, 10, 60, 24, 2);
    VuSetFocus(VU_HWND_DESKTOP, owner);
    // The button with BS_NOPOINTERFOCUS goes first, while the owner still has the focus, so a
    // focus that stays put can be seen. Its command is posted all the same.
    Send(keep, VM_BUTTONCLICK);
    EXPECT_EQ(Commands(), std::vector<Trace>{Command(VM_COMMAND, 2, true)});
    EXPECT_EQ(VuQueryFocus(VU_HWND_DESKTOP), owner);
    Send(plain, VM_BUTTONCLICK);
    EXPECT_EQ(VuQueryFocus(VU_HWND_DESKTOP), plain);
}

// The cursor frame is worked out from the caption's width and place, so a change of size, text or
// font has to redo both. A stale frame would show as a wrong cursorX or cursorCx.
TEST_F(Button, FocusCursorFollowsSizeFontAndTextChanges) {
    VuHandle h = Make(3, "Go", kVis, 20, 20, 60, 24, 1);
    VuSetFocus(VU_HWND_DESKTOP, h);
    auto cursorX = [] {
        CursorInfo ci = {};
        VuQueryCursorInfo(nullptr, &ci);
        return ci.x;
    };
    auto cursorCx = [] {
        CursorInfo ci = {};
        VuQueryCursorInfo(nullptr, &ci);
        return ci.cx;
    };
    int32_t w = Width(h, "Go");
    // The frame starts one dot to the left of the centred caption, so its left edge is (60 - w) /
    // 2 - 1.
    EXPECT_EQ(cursorX(), (60 - w) / 2 - 1);
    // Wider: the caption is placed again.
    VuSetWindowPos(h, 0, 0, 0, 100, 24, VU_POS_SIZE);
    Drain();
    EXPECT_EQ(cursorX(), (100 - w) / 2 - 1);
    // A new text is measured again.
    WindowParams wp = {};
    wp.flags = 1;
    wp.text = (uint32_t)(uintptr_t) "Go on";
    EXPECT_EQ(Send(h, VM_SETPARAMS, (uint32_t)(uintptr_t)&wp), 1);
    int32_t w2 = Width(h, "Go on");
    // One dot is added on each side of the caption, which makes the cursor two dots wider than the
    // text.
    EXPECT_EQ(cursorCx(), w2 + 2);
    EXPECT_EQ(cursorX(), (100 - w2) / 2 - 1);
    // A presentation-parameter change measures again and keeps the cursor.
    EXPECT_EQ(Send(h, VM_PRESPARAMCHANGED, 1), 0);
    EXPECT_EQ(cursorCx(), w2 + 2);
    EXPECT_EQ(g_vu.sysValues[45], 0);
}

// The text is written as two literals because the escape would otherwise swallow the A of "Alt" as
// a third hex digit. The mnemonic must still answer after both system value changes, and in either
// case of the letter.
TEST_F(Button, EscapedMnemonicCharacterComesBackOnASystemValueChange) {
    // 1Eh marks the mnemonic and names its character.
    VuHandle h = Make(3,
                      "\x1E"
                      "Alt",
                      kVis, 20, 20, 60, 24, 1);
    EXPECT_EQ(Send(h, VM_MNEMONICTEST, 'a'), 1);
    EXPECT_EQ(Send(h, VM_SYSVALUECHANGE, 60, 70), 0);
    EXPECT_EQ(Send(h, VM_SYSVALUECHANGE, 67, 70), 0);
    EXPECT_EQ(Send(h, VM_MNEMONICTEST, 'A'), 1);
}

TEST_F(Button, OwnerDrawnPressStates) {
    VuRegisterClass(g_vu.anchor, VuClassName("Drawer2"), DrawingOwnerProc, 0, 0);
    VuHandle drawer = VuCreateWindow(VU_HWND_DESKTOP, VuClassName("Drawer2"), "", kVis, 0, 0, 10,
                                     10, 0, VU_HWND_BOTTOM, 0, 0, 0);
    VuHandle h = VuCreateWindow(owner, VuClassId(3), "Own", kVis | BS_USERBUTTON, 20, 20, 60, 24,
                                drawer, VU_HWND_TOP, 4, 0, 0);
    // The first paint is let through and then thrown away by the clear below, which leaves only
    // the paints caused by the press and the release.
    Drain();
    Drawn().clear();
    Send(h, VM_MOUSE1DOWN, Pt(3, 3));
    Send(h, VM_MOUSE1UP, Pt(3, 3));
    ASSERT_EQ(Drawn().size(), 2u);
    EXPECT_EQ(V(Drawn()[0].state), (uint32_t)BUTTON_DRAW_HILITE);
    EXPECT_EQ(V(Drawn()[1].state), 0u);
    // The owner-drawn button notifies and posts.
    std::vector<Trace> told;
    // Notices would drop the receiver's handle, and here it matters: the click must be reported to
    // the drawing window. Paint notices are skipped because the draw records cover them.
    for (Trace t : Told())
        if (t.msg == VM_CONTROLNOTIFY && (t.p1 >> 16) != BUTTONN_PAINT) told.push_back(t);
    EXPECT_EQ(told, (std::vector<Trace>{{drawer, VM_CONTROLNOTIFY, BUTTONN_CLICKED << 16 | 4, h}}));
    MessageRec m;
    // The command is looked for in the queue of the drawing window, which is the button's owner,
    // not in that of its parent.
    ASSERT_TRUE(VuPeekMessage(g_vu.anchor, &m, drawer, VM_COMMAND, VM_COMMAND, 1));
    EXPECT_EQ(V(m.p1), 4u);
    EXPECT_EQ(V(m.p2), 0x10001u);
    VuDestroyWindow(h);
    VuDestroyWindow(drawer);
}

// Pictures. A push button of 60 x 24 at (20, 20).
TEST_F(Button, PushButtonRaisedAndPressed) {
    VuHandle h = Make(3, "OK", kVis, 20, 20, 60, 24, 1);
    Rect r = ScreenOf(h);
    // Half the height of 24, so the row crosses the left and right edges well away from the
    // corners. Vertical positions grow upwards: bottom is the first row, and top and right lie one
    // past the last dot.
    int32_t my = r.bottom + 12;
    // Outer ring of the parent's background, the border ring, the bevel lit
    // from the top left, the face.
    EXPECT_EQ(At(r.left, my), kParentBack);
    EXPECT_EQ(At(r.left + 1, my), kBorder);
    EXPECT_EQ(At(r.left + 2, my), kLight);
    // Counting from the right, right - 1 is the outer ring, right - 2 the border and right - 3 the
    // bevel, the mirror of left + 2.
    EXPECT_EQ(At(r.right - 3, my), kDark);
    EXPECT_EQ(At(r.left + 30, r.top - 3), kLight);
    EXPECT_EQ(At(r.left + 30, r.bottom + 2), kDark);
    EXPECT_EQ(At(r.left + 4, my), kFace);
    Rect ink = Bounds(r, kText);
    ASSERT_GT(ink.right, ink.left);
    int32_t w = Width(h, "OK");
    // The ink must lie within the space a centred caption w wide takes up, since letters need not
    // fill their cells; one extra dot is allowed on the right.
    EXPECT_GE(ink.left, r.left + (60 - w) / 2);
    EXPECT_LE(ink.right, r.left + (60 - w) / 2 + w + 1);
    int raisedInk = Count(r, kText);
    Send(h, VM_BUTTONSETHILITE, 1);
    // Pressing swaps the bevel's colours and so turns the light around.
    EXPECT_EQ(At(r.left + 2, my), kDark);
    EXPECT_EQ(At(r.right - 3, my), kLight);
    EXPECT_EQ(At(r.left, my), kParentBack);  // the state paint leaves the rings
    EXPECT_EQ(At(r.left + 1, my), kBorder);
    // The caption moves one dot right and one down.
    Rect pressed = Bounds(r, kText);
    EXPECT_EQ(pressed, (Rect{ink.left + 1, ink.bottom - 1, ink.right + 1, ink.top - 1}));
    // The same number of caption dots shows that the raised caption was wiped and that the moved
    // one was not cut off.
    EXPECT_EQ(Count(r, kText), raisedInk);
    // With style 1000h it stays.
    VuHandle still = Make(3, "OK", kVis | BS_NOMOVETEXT, 100, 20, 60, 24, 2);
    Rect s = ScreenOf(still);
    Rect before = Bounds(s, kText);
    Send(still, VM_BUTTONSETHILITE, 1);
    EXPECT_EQ(Bounds(s, kText), before);
}

TEST_F(Button, DefaultPushButtonPicture) {
    VuHandle h = Make(3, "OK", kVis | BS_DEFAULT, 20, 20, 60, 24, 1);
    Rect r = ScreenOf(h);
    int32_t my = r.bottom + 12;
    EXPECT_EQ(At(r.left, my), kDefaultRing);
    EXPECT_EQ(At(r.left + 30, r.top - 1), kDefaultRing);
    // The ring leaves out the corner dots, so these keep the parent's background.
    EXPECT_EQ(At(r.left, r.bottom), kParentBack);  // the corners
    EXPECT_EQ(At(r.right - 1, r.top - 1), kParentBack);
    EXPECT_EQ(At(r.left + 1, my), kBorder);
    EXPECT_EQ(At(r.left + 2, my), kLight);
    // Losing the mark repaints it as a plain button.
    Send(h, VM_BUTTONSETDEFAULT, 0);
    EXPECT_EQ(At(r.left, my), kParentBack);
    EXPECT_EQ(At(r.left + 1, my), kBorder);
}

// A caption wider than its button, compared with the same caption in a
// button wide enough to show it whole: centred by default, else from the
// left or right edge inside the bevel (the face, 4 dots in).
TEST_F(Button, WideCaptionAlignment) {
    const char* s = "A caption far too wide";
    // The reference button is 300 wide, and it sits at y = 100, clear of the narrow buttons tested
    // at y = 20.
    VuHandle whole = Make(3, s, kVis, 0, 100, 300, 24, 9);
    Rect wr = ScreenOf(whole);
    int32_t w = Width(whole, s);
    // Where the reference caption begins: the face starts 4 dots in and is 300 - 8 = 292 wide,
    // with the caption centred in it.
    int32_t wholeStart = wr.left + 4 + (292 - w) / 2;
    auto inkAt = [&](int32_t x, int32_t y) { return At(x, y) == kText; };
    struct Case {
        uint32_t align;
        const char* what;
    } cases[] = {{0, "centred"}, {1, "left"}, {2, "right"}};
    for (const Case& k : cases) {
        VuHandle h = Make(3, s, kVis, 20, 20, 60, 24, 1);
        EXPECT_EQ(Send(h, VM_BUTTONSETTEXTALIGN, k.align), 1);
        VuInvalidateWindow(h);
        Drain();
        Rect r = ScreenOf(h);
        Rect b = {r.left + 4, r.bottom + 4, r.right - 4, r.top - 4};
        // The face is 52 wide. For a caption of 150 the centred start is (52 - 150) / 2 = -49 from
        // the face's left edge, so both ends are cut off. The division drops the fraction towards
        // zero, so 151 gives -49 too, and the button must round the same way.
        int32_t start = k.align == 1 ? b.left : k.align == 2 ? b.right - w : b.left + (52 - w) / 2;
        int wrong = 0, ink = 0;
        for (int32_t y = b.bottom; y < b.top; y++)
            for (int32_t x = b.left; x < b.right; x++) {
                // Takes the dot at the same distance from the start of the caption in the
                // reference button. Both buttons are 24 high, so rows match directly.
                bool want = inkAt(wholeStart + (x - start), wr.bottom + (y - r.bottom));
                wrong += inkAt(x, y) != want;
                ink += want;
            }
        // Guards against an empty comparison: a blank face matched with a blank stretch would
        // otherwise pass with no wrong dots.
        EXPECT_GT(ink, 20) << k.what;
        EXPECT_EQ(wrong, 0) << k.what;
        // Nothing of the caption outside the face.
        EXPECT_EQ(Count(r, kText), Count(b, kText)) << k.what;
        VuDestroyWindow(h);
        Drain();
    }
}

// The check image: which cell of system bitmap 48, where, in which colours.
TEST_F(Button, CheckImagesByKindAndState) {
    // The column is 1 for a check that is not 0, plus 2 for the highlight, so checked and
    // highlighted gives 3. A check of 2 uses the same cell as 1. Radio buttons use row 1 and check
    // boxes row 2.
    struct Case {
        uint32_t kind;
        uint32_t check;
        bool hilite;
        int32_t column, row;
    } cases[] = {
        {BS_CHECKBOX, 0, false, 0, 2},        {BS_CHECKBOX, 1, false, 1, 2},
        {BS_AUTO3STATE, 2, false, 1, 2},      {BS_CHECKBOX, 0, true, 2, 2},
        {BS_AUTOCHECKBOX, 1, true, 3, 2},     {BS_RADIOBUTTON, 0, false, 0, 1},
        {BS_AUTORADIOBUTTON, 1, false, 1, 1}, {BS_RADIOBUTTON, 1, true, 3, 1},
    };
    for (const Case& k : cases) {
        VuHandle h = Make(3, "Choice", kVis | k.kind, 20, 20, 100, 24, 1);
        Send(h, VM_BUTTONSETCHECK, k.check);
        Send(h, VM_BUTTONSETHILITE, k.hilite);
        Rect r = ScreenOf(h);
        FontMetrics fm = Metrics(h);
        int32_t ch = fm.cell_height;
        int32_t x0 = r.left, y0 = r.bottom + (24 - ch) / 2 + (ch - kCellH) / 2;
        // Compare with every cell; only the expected one matches, in the
        // text colour on the face (the defaults of the highlight colours
        // are the same pair).
        int best = -1;
        for (int row = 0; row < 3; row++)
            for (int column = 0; column < 4; column++) {
                int wrong = 0;
                for (int32_t y = 0; y < kCellH; y++)
                    for (int32_t x = 0; x < kCellW; x++) {
                        // Rows are counted from the top of the sheet but its dots from the bottom,
                        // hence 2 - row: row 2 begins at dot row 0.
                        bool dot = SheetDot(column * kCellW + x, (2 - row) * kCellH + y);
                        uint8_t got = At(x0 + x, y0 + y);
                        wrong += got != (dot ? kText : kParentBack);
                    }
                // A cell counts only if every dot agrees. With no match the value stays -1, which
                // fails the check below; row 2, column 1 gives 9.
                if (!wrong) best = row * 4 + column;
            }
        EXPECT_EQ(best, k.row * 4 + k.column) << k.kind << " " << k.check << " " << k.hilite;
        // The caption follows half an average width after the cell.
        Rect ink = Bounds({r.left + kCellW, r.bottom, r.right, r.top}, kText);
        EXPECT_GE(ink.left, r.left + kCellW + fm.avg_width / 2);
        // The two dots of slack allow for the gap a letter may have at its left side.
        EXPECT_LE(ink.left, r.left + kCellW + fm.avg_width / 2 + 2);
        VuDestroyWindow(h);
        Drain();
    }
}

TEST_F(Button, DisabledCaptionIsGrey) {
    VuHandle push = Make(3, "OK", kVis | VU_STYLE_DISABLED, 20, 20, 60, 24, 1);
    VuHandle box = Make(3, "Box", kVis | BS_CHECKBOX | VU_STYLE_DISABLED, 100, 20, 80, 24, 2);
    for (VuHandle h : {push, box}) {
        Rect r = ScreenOf(h);
        // Leaves out the check cell on the left and five dots on the other sides, so neither the
        // check image nor a push button's bevel is counted as caption.
        Rect inner = {r.left + kCellW + 2, r.bottom + 5, r.right - 5, r.top - 5};
        EXPECT_EQ(Count(inner, kText), 0) << h;
        // The absence of the normal text colour would also hold for a caption that is not drawn at
        // all. Some dots must therefore have a colour that is neither face nor background.
        int other = 0;
        for (int32_t y = inner.bottom; y < inner.top; y++)
            for (int32_t x = inner.left; x < inner.right; x++)
                other += At(x, y) != kFace && At(x, y) != kParentBack;
        EXPECT_GT(other, 0) << h;
    }
}

TEST_F(Button, ImageButtonsDrawTheirImageCentred) {
    VuHandle h = Make(3, "#31", kVis | BS_BITMAP, 20, 20, 40, 30, 1);
    ASSERT_NE(h, 0u);
    Rect r = ScreenOf(h);
    // The 8 x 6 bitmap at ((40 - 8) / 2, (30 - 6) / 2), in colours 7 and 0.
    int32_t x0 = r.left + 16, y0 = r.bottom + 12;
    // The two colours are not fixed in the test. The first set dot and the first clear dot of the
    // bitmap supply them, and the remaining dots of each sort must agree.
    uint8_t on = 0, off = 0;
    bool haveOn = false, haveOff = false;
    int wrong = 0;
    for (int32_t y = 0; y < 6; y++)
        for (int32_t x = 0; x < 8; x++) {
            uint8_t got = At(x0 + x, y0 + y);
            bool dot = BitmapDot(x, y);
            // References, so the first dot of a sort stores its colour straight into on or off,
            // and the pressed check below can use them again.
            uint8_t& want = dot ? on : off;
            bool& have = dot ? haveOn : haveOff;
            if (!have) {
                want = got;
                have = true;
            }
            wrong += got != want;
        }
    EXPECT_EQ(wrong, 0);
    // Without this an area of one single colour would pass as the image.
    EXPECT_NE(on, off);
    // Pressed, it moves one dot right and one down.
    Send(h, VM_BUTTONSETHILITE, 1);
    // The comparison is repeated with the colours learned from the raised button, at a place one
    // dot further right and one lower.
    wrong = 0;
    for (int32_t y = 0; y < 6; y++)
        for (int32_t x = 0; x < 8; x++)
            wrong += At(x0 + 1 + x, y0 - 1 + y) != (BitmapDot(x, y) ? on : off);
    EXPECT_EQ(wrong, 0);
}

}  // namespace
