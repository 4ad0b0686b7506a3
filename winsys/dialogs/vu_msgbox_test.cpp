// The message box: dialog 65500 of the system module with the labels of the
// message module, run over the dialog manager's stand-in classes.
#include <unistd.h>

#include "vu_dialog_fixture.h"
#include "vu_msgbox.h"

namespace {

// Takes the running program's directory and goes two levels up: /b/x/y/test gives /b/x/y/../../,
// which is /b.
std::string BuildDir() {
    char exe[4096] = {};
    // readlink does not end the text with a zero, so the string is built from the returned length,
    // or is empty on failure.
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string p(exe, n > 0 ? (size_t)n : 0);
    return p.substr(0, p.rfind('/')) + "/../../";
}

// Copies a host file into the root of the test PC's drive C, which has index 2. A failed ASSERT
// leaves only this function; the caller goes on.
void CopyToDrive(const std::string& from, const char* to) {
    FILE* in = fopen(from.c_str(), "rb");
    ASSERT_TRUE(in) << from;
    FILE* out = fopen((std::string(PcTestDrivePath(2)) + "/" + to).c_str(), "wb");
    ASSERT_TRUE(out);
    // An int keeps the byte 0xFF apart from EOF.
    int c;
    while ((c = fgetc(in)) != EOF) fputc(c, out);
    fclose(in);
    fclose(out);
}

// The system module and the message module of the ready drive tree.
struct BoxSpine : DialogSpine {
    ResourceModule* system = nullptr;
    ResourceModule* messages = nullptr;
    // The files must be on drive C before they can be loaded from there. The checks are EXPECT
    // because GoogleTest's ASSERT cannot be used in a constructor.
    BoxSpine() {
        VuAllocTransferBuffer();
        CopyToDrive(BuildDir() + "pc/C/NIMBRO/MVU.RES", "MVU.RES");
        CopyToDrive(BuildDir() + "pc/C/NIMBRO/MVU850US.RES", "MVU850US.RES");
        EXPECT_EQ(VuLoadResourceModule(nullptr, 0, "C:\\MVU.RES", &system), 0u);
        EXPECT_EQ(VuLoadResourceModule(nullptr, 0, "C:\\MVU850US.RES", &messages), 0u);
        g_vu.systemModule = system;
        g_vu.messageModule = messages;
        // A reserve must exist beforehand, or a box would have nothing to give up and take again.
        g_vu.scratch = (uint8_t*)VuAlloc(VU_SCRATCH_BLOCK);
        g_vu.sysValues[6] = 1;  // the alarm on, at its default tones
        g_vu.sysValues[13] = 1760, g_vu.sysValues[14] = 880, g_vu.sysValues[15] = 440;
        g_vu.sysValues[16] = 40, g_vu.sysValues[17] = 40, g_vu.sysValues[18] = 110;
    }
    // Frees whatever block g_vu.scratch holds now, since each box replaces it. The modules are
    // freed through the spine's own pointers, so a test may clear those in g_vu.
    ~BoxSpine() {
        VuFree(g_vu.scratch);
        g_vu.scratch = nullptr;
        if (system) VuFreeResourceModule(system);
        if (messages) VuFreeResourceModule(messages);
        VuFreeTransferBuffer();
    }
};

// What a running box shows, seen from inside its loop.
struct BoxView {
    std::vector<std::string> labels;  // buttons 9901.. that exist
    uint16_t focus = 0;
    std::string title, text;
    std::string icon;
    // Stays -1 until a box has been looked at, then 1 if the reserve was gone and 0 if not.
    int scratchFreed = -1;
};

// Runs one box with fixed text and title. The start hook first records what the box shows, then
// calls act, which has to post whatever ends the box; without that the call would not return.
uint32_t RunBox(uint32_t style, std::function<void(VuHandle)> act, BoxView* view = nullptr,
                VuHandle owner = 0) {
    static BoxView* seen;
    seen = view;
    OnStart() = [act](VuHandle dlg) {
        if (seen) {
            BoxView& v = *seen;
            // Buttons outside the set have been destroyed, so the number of labels is also the
            // number of buttons.
            for (uint32_t id = 9901; id <= 9904; id++)
                if (VuHandle b = VuWindowFromId(dlg, id)) v.labels.push_back(Texts()[b]);
            VuHandle f = VuQueryFocus(1);
            v.focus = f ? W(f)->id : 0;
            v.title = Texts()[dlg];
            v.text = Texts()[VuWindowFromId(dlg, 9906)];
            // The icon is the item with id 0; a box without one leaves the string empty.
            if (VuHandle i = VuWindowFromId(dlg, 0)) v.icon = Texts()[i];
            v.scratchFreed = g_vu.scratch == nullptr;
        }
        // Comes after the view is filled, because act may run a second box, which changes the
        // static pointer.
        act(dlg);
    };
    uint32_t r = VuMessageBox(1, owner, "Some text", "A title", 5, style);
    // The hook is cleared so that a dialog opened later does not run this act.
    OnStart() = nullptr;
    return r;
}

// The command is posted, not sent, so the box handles it in its own loop once its start is
// complete. Index 0 is the leftmost button.
std::function<void(VuHandle)> Press(uint32_t index) {
    return [index](VuHandle dlg) { VuPostMessage(dlg, VM_COMMAND, 9901 + index, 1); };
}
// The button command comes last so that a set without Cancel, which ignores Escape, still ends.
std::function<void(VuHandle)> EscapeThenPress(uint32_t index) {
    return [index](VuHandle dlg) {
        VuPostMessage(dlg, VM_CHAR, 0x02 | 0x40, 15u << 16);  // a release does nothing
        VuPostMessage(dlg, VM_CHAR, 0x02, 15u << 16);
        VuPostMessage(dlg, VM_COMMAND, 9901 + index, 1);
    };
}

// Every button of every set is pressed in a box of its own, and the labels are compared each time.
// Escape and commands from outside the set follow in further boxes.
TEST(MessageBox, EachButtonSetItsLabelsAnswersAndEscape) {
    struct Case {
        uint32_t style;
        std::vector<std::string> labels;
        std::vector<uint32_t> answers;
        uint32_t escape;  // what Escape answers, 0 for nothing
    };
    const std::vector<Case> cases = {
        {0, {"Ok"}, {1}, 0},
        {1, {"Ok", "Cancel"}, {1, 2}, 2},
        {2, {"~Retry", "Cancel"}, {4, 2}, 2},
        {3, {"~Abort", "~Retry", "~Ignore"}, {3, 4, 5}, 0},
        {4, {"~Yes", "~No"}, {6, 7}, 0},
        {5, {"~Yes", "~No", "Cancel"}, {6, 7, 2}, 2},
        {6, {"Cancel"}, {2}, 2},
        {7, {"Enter"}, {9}, 0},
        {8, {"Enter", "Cancel"}, {9, 2}, 2},
        {0x2001, {"Ok", "Cancel", "~Help"}, {1, 2, 8}, 2},
        {0x2003, {"~Abort", "~Retry", "~Ignore", "~Help"}, {3, 4, 5, 8}, 0},
        {0x0F, {"Ok"}, {1}, 0},  // the sets past 8 are not defined: the Ok box
    };
    for (auto& c : cases) {
        BoxSpine s;
        for (uint32_t i = 0; i < c.answers.size(); i++) {
            BoxView v;
            EXPECT_EQ(RunBox(c.style, Press(i), &v), c.answers[i]) << c.style << " button " << i;
            EXPECT_EQ(v.labels, c.labels) << c.style;
        }
        // Where Escape does nothing, the first button's command ends the box, so its answer is
        // expected: 3 for Abort, Retry, Ignore.
        uint32_t afterEscape = c.escape ? c.escape : c.answers[0];
        EXPECT_EQ(RunBox(c.style, EscapeThenPress(0)), afterEscape) << c.style;
        // Commands from elsewhere are not buttons of the set.
        EXPECT_EQ(RunBox(c.style,
                         [](VuHandle dlg) {
                             // Id 2 lies below the buttons, although it equals the Cancel answer,
                             // and 9905 lies just above them. Both must leave the box running
                             // until 9901 arrives.
                             VuPostMessage(dlg, VM_COMMAND, 2, 1);
                             VuPostMessage(dlg, VM_COMMAND, 9904 + 1, 1);
                             VuPostMessage(dlg, VM_COMMAND, 9901, 1);
                         }),
                  c.answers[0])
            << c.style;
    }
}

// Help counts as a button here: 0x2201 has Ok, Cancel and Help, so the third, 9903, gets the
// focus. 0x200 has only Ok and falls back to 9901.
TEST(MessageBox, FocusFollowsTheDefaultButtonBits) {
    BoxSpine s;
    struct Case {
        uint32_t style;
        uint16_t focus;
    };
    for (Case c : {Case{0x000, 9901}, Case{0x004, 9901}, Case{0x104, 9902}, Case{0x105, 9902},
                   Case{0x205, 9903}, Case{0x2101, 9902}, Case{0x2201, 9903}, Case{0x200, 9901},
                   Case{0x301, 9901}}) {  // past the last button: the first
        BoxView v;
        RunBox(c.style, Press(0), &v);
        EXPECT_EQ(v.focus, c.focus) << std::hex << c.style;
    }
}

TEST(MessageBox, TitleTextScratchAndCentring) {
    BoxSpine s;
    BoxView v;
    // Static, so that the lambda can fill it without a capture.
    static Rect placed;
    RunBox(
        0,
        [](VuHandle dlg) {
            WindowRec* w = W(dlg);
            // The rectangle's fields run left, bottom, right, top, with the origin at the lower
            // left, so the height is top less bottom.
            placed = {w->x, w->y, w->x + w->cx, w->y + w->cy};
            VuPostMessage(dlg, VM_COMMAND, 9901, 1);
        },
        &v);
    EXPECT_EQ(v.title, "A title");
    EXPECT_EQ(v.text, "Some text");
    EXPECT_EQ(v.scratchFreed, 1);
    EXPECT_NE(g_vu.scratch, nullptr);  // taken again afterwards
    int32_t cx = placed.right - placed.left, cy = placed.top - placed.bottom;
    // The desktop of the test display is 640 by 480.
    EXPECT_EQ(placed.left, (640 - cx) / 2);
    EXPECT_EQ(placed.bottom, (480 - cy) / 2);
}

TEST(MessageBox, LabelsFallBackWithoutTheMessageModule) {
    BoxSpine s;
    // Clearing the pointer sends the labels to the built-in table. The spine keeps its own pointer
    // and still frees the module.
    g_vu.messageModule = nullptr;
    BoxView v;
    EXPECT_EQ(RunBox(5, Press(2), &v), 2u);
    EXPECT_EQ(v.labels, (std::vector<std::string>{"~Yes", "~No", "Cancel"}));
}

TEST(MessageBox, IconsAreShownBesideTheText) {
    struct Case {
        uint32_t style;
        const char* icon;
    };
    for (Case c : {Case{0x10, "#12"}, Case{0x20, "#14"}, Case{0x30, "#11"}, Case{0x40, "#13"},
                   Case{0x00, ""}}) {
        BoxSpine s;
        BoxView v;
        static int textRight, textLeft, iconRight;
        // Reset for each case, since statics would otherwise carry the last box's values over.
        textRight = textLeft = iconRight = -1;
        RunBox(
            c.style,
            [](VuHandle dlg) {
                WindowRec* t = W(VuWindowFromId(dlg, 9906));
                textLeft = t->x;
                textRight = t->x + t->cx;
                if (VuHandle i = VuWindowFromId(dlg, 0)) iconRight = W(i)->x + W(i)->cx;
                VuPostMessage(dlg, VM_COMMAND, 9901, 1);
            },
            &v);
        EXPECT_EQ(v.icon, c.icon) << c.style;
        // The gap is checked only with an icon; without one iconRight is still -1.
        if (*c.icon) EXPECT_EQ(textLeft, iconRight + 8) << c.style;
    }
}

// The alarm of an icon reaches the speaker (the PC records its tones).
TEST(MessageBox, ErrorIconSoundsTheErrorAlarm) {
    BoxSpine s;
    // Forgets earlier tones, so the single one counted below belongs to this box.
    PcClearBeeps();
    RunBox(0x40, Press(0));
    PcBeep beeps[4];
    ASSERT_EQ(PcGetBeeps(beeps, 4), 1u);
    // Style 0x40 sounds alarm 2, whose tone is the 440 and 110 the spine put in system values 15
    // and 18.
    EXPECT_EQ(beeps[0].frequency, 440u);
    // The alarm sleeps on the DOS clock, which moves in timer ticks.
    EXPECT_GE(beeps[0].duration_ms, 110u);
    // A timer tick lasts about 55 ms, so the sleep may run over by about one tick.
    EXPECT_LT(beeps[0].duration_ms, 110u + 60u);
}

// The inner box runs to its end inside the outer one's start hook. If the two shared their
// buttons, 9902 would afterwards answer Retry, 4, from the inner set in place of No, 7.
TEST(MessageBox, ASecondBoxOpenedWhileTheFirstRunsKeepsTheirButtonsApart) {
    BoxSpine s;
    static uint32_t inner;
    inner = 0;
    uint32_t outer = RunBox(VU_MB_YESNO, [](VuHandle dlg) {
        inner = RunBox(VU_MB_ABORTRETRYIGNORE, Press(2));
        VuPostMessage(dlg, VM_COMMAND, 9902, 1);
        VuPostMessage(dlg, VM_CHAR, 0x02, 15u << 16);  // still a set without Escape
    });
    EXPECT_EQ(inner, (uint32_t)VU_MBID_IGNORE);
    EXPECT_EQ(outer, (uint32_t)VU_MBID_NO);
}

TEST(MessageBox, ParentEqualToOwnerShowsNothing) {
    BoxSpine s;
    VuHandle app = s.Make(1, 0, 0, 100, 100);
    // The window count and the empty trace together show that the call returned before it built or
    // sent anything.
    int before = DialogSpine::Windows();
    TraceLog().clear();
    EXPECT_EQ(VuMessageBox(app, app, "t", "t", 0, 0), 0xFFFFu);
    EXPECT_EQ(DialogSpine::Windows(), before);
    EXPECT_TRUE(TraceLog().empty());
}

TEST(MessageBox, OwnedBoxDisablesItsOwnerWhileItRuns) {
    BoxSpine s;
    VuHandle app = s.Make(1, 0, 0, 100, 100);
    static int enabledInBox;
    static VuHandle appH;
    // The owner's handle goes through a static because the lambda has no capture.
    appH = app;
    EXPECT_EQ(RunBox(
                  1,
                  [](VuHandle dlg) {
                      enabledInBox = VuIsWindowEnabled(appH);
                      VuPostMessage(dlg, VM_COMMAND, 9902, 1);
                  },
                  nullptr, app),
              2u);
    // The owner is disabled while the box runs and must be enabled again once it has returned.
    EXPECT_EQ(enabledInBox, 0);
    EXPECT_EQ(VuIsWindowEnabled(app), 1);
}

TEST(MessageBox, WithoutItsDialogTheBoxAnswersFFFF) {
    BoxSpine s;
    // Without the system module there is no template to build from. The reserve must be taken back
    // on this path too.
    g_vu.systemModule = nullptr;
    EXPECT_EQ(VuMessageBox(1, 0, "t", "t", 0, 0), 0xFFFFu);
    EXPECT_NE(g_vu.scratch, nullptr);
}

// With the font of the ready drive tree: a text longer than the text item
// grows the item and the box by the missing lines, and the box stays centred.
struct FontBoxSpine : BoxSpine {
    // Tells the test whether the fonts came up. The constructor returns early on a failure, and
    // the test must check this before it measures.
    bool ok = false;
    FontBoxSpine() {
        // The fonts come from the build's drive tree, read as drive D.
        static std::string fonts = BuildDir() + "pc/C/NIMBRO";
        std::string ini = std::string(PcTestDrivePath(2)) + "/MICROVU.INI";
        FILE* f = fopen(ini.c_str(), "wb");
        // The font path names the root of drive C, where the two fonts are copied. The file has to
        // be written before the profile is opened.
        fprintf(f, "[VU_ControlPanel]\r\nFontPath=C:\\\r\nCodePage=850\r\n");
        fclose(f);
        for (const char* font : {"HELV.FON", "COURIER.FON"}) CopyToDrive(fonts + "/" + font, font);
        if (VuOpenUserProfile() != 1) return;
        TestDisplayInstall(640, 480, 8);
        if (FontInitFontTable() != 1) return;
        FontInitGlyphCache();
        ok = true;
    }
    // Undoes the constructor's steps before the base class frees the modules. It also runs when
    // the constructor returned early with ok false.
    ~FontBoxSpine() {
        FontTermGlyphCache();
        FontFreeFontTable();
        GfxResetLinks();
        TestDisplayRemove();
        VuCloseUserProfile();
    }
};

// A first box with a short text gives the item's size and the font's measures. From these the test
// builds a text with a known number of lines, shows it in a second box and compares the two.
TEST(MessageBox, ALongTextGrowsTheBoxByItsExtraLinesAndKeepsItCentred) {
    FontBoxSpine s;
    ASSERT_TRUE(s.ok);
    struct Seen {
        int32_t lineHeight = 0, wordWidth = 0, itemCx = 0, itemCy = 0, boxCx = 0, boxCy = 0;
        int32_t textTop = 0, boxX = 0, boxY = 0;
    };
    static Seen plain, grown;
    static std::string text;
    // Words that fit one to a line: wider than half the text item.
    auto measure = [](VuHandle dlg, Seen& v) {
        VuHandle item = VuWindowFromId(dlg, 9906);
        WindowRec* t = W(item);
        WindowRec* d = W(dlg);
        PresSpace* ps = VuGetPresSpace(item);
        FontMetrics fm;
        GfxQueryFontMetrics(ps, sizeof fm, &fm);
        // The same sum linesNeeded uses for the height of a line.
        v.lineHeight = fm.max_ascender + fm.max_descender;
        v.wordWidth = FontTextWidth(ps, 1, "W");
        VuReleasePresSpace(ps);
        v.itemCx = t->cx, v.itemCy = t->cy, v.textTop = t->y + t->cy;
        v.boxCx = d->cx, v.boxCy = d->cy, v.boxX = d->x, v.boxY = d->y;
        VuPostMessage(dlg, VM_COMMAND, 9901, 1);
    };
    // The hook refers to measure by reference, so it must be cleared before the test ends.
    OnStart() = [&](VuHandle dlg) { measure(dlg, plain); };
    VuMessageBox(1, 0, "Short", "T", 0, 0);
    ASSERT_GT(plain.lineHeight, 0);
    ASSERT_GT(plain.wordWidth, 0);
    // With an item 200 wide and a W of 12 this gives 8 + 1 letters, 108 wide: one word fits on a
    // line, two do not.
    int32_t letters = plain.itemCx / 2 / plain.wordWidth + 1;  // more than half a line
    ASSERT_LT(letters * plain.wordWidth, plain.itemCx);
    std::string word(letters, 'W');
    // Three more than the whole lines that fit. An item 60 high with lines of 16 holds 3, so the
    // text has 6, needs 96 and grows the item by 36.
    const int lines = (int)(plain.itemCy / plain.lineHeight) + 3;
    text.clear();
    // Single spaces between the words are the places where a line can break.
    for (int i = 0; i < lines; i++) text += (i ? " " : "") + word;
    OnStart() = [&](VuHandle dlg) { measure(dlg, grown); };
    VuMessageBox(1, 0, text.c_str(), "T", 0, 0);
    OnStart() = nullptr;
    int32_t extra = lines * plain.lineHeight - plain.itemCy;
    EXPECT_EQ(grown.itemCy, plain.itemCy + extra);
    EXPECT_EQ(grown.boxCy, plain.boxCy + extra);
    EXPECT_EQ(grown.textTop, plain.textTop + extra);  // grown upward
    EXPECT_EQ(grown.boxX, (640 - grown.boxCx) / 2);
    EXPECT_EQ(grown.boxY, (480 - grown.boxCy) / 2);
    // A short text keeps the item as the template made it.
    EXPECT_EQ(plain.itemCy, 30 * 16 / 8);
}

// A template the resource compiler made (an independent writer of the
// layout), loaded from its module.
TEST(MessageBox, DialogFromACompiledModule) {
    BoxSpine s;
    CopyToDrive(BuildDir() + "data/test/rctest.RES", "RCTEST.RES");
    ResourceModule* m = nullptr;
    ASSERT_EQ(VuLoadResourceModule(nullptr, 0, "C:\\RCTEST.RES", &m), 0u);
    // The class must exist before the dialog is loaded, as one of its items is made from it. The 8
    // is the class's extra window bytes.
    VuRegisterClass(&s.anchor, VuClassName("MyClass"), EntryProc, 0, 8);
    // Cleared so that the values checked below come from this load.
    EntryCreated() = {};
    VuHandle dlg = VuLoadDialog(1, 0, nullptr, m, 40, nullptr);
    ASSERT_NE(dlg, 0u);
    EXPECT_EQ(EntryCreated().module, m);     // items are made while the module is known
    EXPECT_EQ(EntryCreated().ctlLength, 8);  // the entry's control data
    // The frame knows the module only while its items are made; afterwards the pointer is null
    // again.
    EXPECT_EQ(V(FD(dlg)->dialogModule), nullptr);
    EXPECT_EQ(Texts()[dlg], "Title");
    EXPECT_EQ(LastFrameFlags(), 0x40000101u);
    std::vector<uint16_t> ids;
    for (VuHandle h : ChildrenOf(dlg)) ids.push_back(V(W(h)->id));
    EXPECT_EQ(ids, (std::vector<uint16_t>{11, 12, 13, 15}));
    // Item 14 is a child of item 13, not of the dialog. That is why the list of direct children
    // goes from 13 to 15.
    VuHandle in = VuWindowFromId(VuWindowFromId(dlg, 13), 14);
    ASSERT_NE(in, 0u);
    EXPECT_EQ(Texts()[in], "In");
    WindowRec* last = W(VuWindowFromId(dlg, 15));
    EXPECT_EQ(V(last->x), -5 * 8 / 4 + BORDER);  // negative units truncate toward zero
    EXPECT_EQ(V(last->y), -6 * 16 / 8 + BORDER);
    EXPECT_EQ(VuQueryFocus(1), VuWindowFromId(dlg, 12));
    // The dialog is destroyed before the module it was loaded from is freed.
    VuDestroyWindow(dlg);
    EXPECT_EQ(VuLoadDialog(1, 0, nullptr, m, 41, nullptr), 0u);  // no such dialog
    VuFreeResourceModule(m);
}

}  // namespace
