// The static control on the test display: its messages and answers, the
// refused creations, the focus it hands on, mnemonics in single- and
// double-byte text, and the pictures of every kind: text alignment, word
// break, mnemonic underline, group boxes, rectangles, frames, icons and
// bitmaps.
#include "ctl_test_bench.h"

namespace {

constexpr uint8_t kText = SysIndex(-26), kBack = SysIndex(-20), kLine = SysIndex(-19);
constexpr uint8_t kLight = SysIndex(-19), kDark = SysIndex(-41);
constexpr uint32_t kVis = VU_STYLE_VISIBLE;
constexpr uint32_t kTabStop = 0x20000;

struct Static : CtlBench {
    WindowRec* Rec(VuHandle h) { return VuWindowOf(h); }
    Rect ScreenOf(VuHandle h) { return Rec(h)->screen; }
    // The font values the control reads, taken from a presentation space of
    // the window as the font layer answers.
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
};

TEST_F(Static, MessagesAndAnswers) {
    VuHandle text = Make(5, "Name", kVis | SS_TEXT, 10, 10, 60, 20);
    VuHandle icon = Make(5, "#20", kVis | SS_ICON, 80, 10, 40, 40);
    ASSERT_NE(text, 0u);
    ASSERT_NE(icon, 0u);
    struct Case {
        const char* what;
        VuHandle window;
        uint32_t msg, p1, p2;
        int32_t answer;
    } cases[] = {
        {"dialog code", text, VM_QUERYDIALOGCODE, 0, 0, 0x208},
        {"mnemonic without marker", text, VM_MNEMONICTEST, 'N', 0, 0},
        {"mnemonic of an icon", icon, VM_MNEMONICTEST, '#', 0, 0},
        {"position changed", text, VM_POSITIONCHANGED, 0, 0, 0},
        {"cursor point", text, VM_QUERYCURSORPOINT, 0, 0, 0},
        {"mouse move", text, VM_MOUSEMOVE, 0, 0, 1},
        {"hit test of a text", text, VM_HITTEST, 0, 0, 0},
        {"colours changed", text, 43, 0, 0, 0},
        {"enable", text, VM_ENABLE, 1, 0, 0},
        {"losing the focus", text, VM_SETFOCUS, 0, 0, 0},
    };
    for (const Case& k : cases)
        EXPECT_EQ(VuSendMessage(k.window, k.msg, k.p1, k.p2), k.answer) << k.what;
}

TEST_F(Static, HitTestLetsThroughWhereOnlyAFrameOrFillLies) {
    for (uint32_t kind = 0; kind < 16; kind++) {
        const char* text = (kind == SS_ICON || kind == SS_SYSICON) ? "#20"
                           : kind == SS_BITMAP                     ? "#30"
                                                                   : "x";
        VuHandle h = Make(5, text, kVis | kind, 0, 0, 40, 40);
        ASSERT_NE(h, 0u) << kind;
        bool through = kind == SS_GROUPBOX || (kind >= 5 && kind <= 10);
        EXPECT_EQ(VuSendMessage(h, VM_HITTEST, 0, 0), through ? -1 : 0) << kind;
        // Disabled, the default answer refuses.
        if (!through) {
            Rec(h)->style |= VU_STYLE_DISABLED;
            EXPECT_EQ(VuSendMessage(h, VM_HITTEST, 0, 0), -3) << kind;
        }
        VuDestroyWindow(h);
    }
}

TEST_F(Static, CreationRefusedWithoutAnImage) {
    struct Case {
        uint32_t kind;
        const char* text;
        bool made;
    } cases[] = {
        {SS_ICON, "#20", true},     {SS_ICON, "#0", false},       {SS_ICON, "20", false},
        {SS_ICON, "#99", false},    {SS_ICON, nullptr, false},    {SS_ICON, "\xFF\x14\x00", true},
        {SS_SYSICON, "#5", true},   {SS_SYSICON, "#40", false},   {SS_BITMAP, "#30", true},
        {SS_BITMAP, "#32", false},  {SS_BITMAP, "#", false},      {SS_TEXT, nullptr, true},
        {SS_GROUPBOX, "Box", true}, {SS_FGNDRECT, nullptr, true},
    };
    for (const Case& k : cases) {
        VuHandle h = Make(5, k.text, kVis | k.kind, 0, 0, 40, 40);
        EXPECT_EQ(h != 0, k.made) << k.kind << " " << (k.text ? k.text : "(none)");
        if (h) VuDestroyWindow(h);
    }
}

TEST_F(Static, TextIsSetAndQueriedOnlyForTextKinds) {
    VuHandle text = Make(5, "Old", kVis | SS_TEXT, 0, 0, 40, 20);
    VuHandle rect = Make(5, "ignored", kVis | SS_FGNDRECT, 50, 0, 40, 20);
    char buffer[32];
    WindowParams wp = {};
    wp.flags = 1;
    wp.text = (uint32_t)(uintptr_t) "New text";
    EXPECT_EQ(VuSendMessage(text, VM_SETPARAMS, (uint32_t)(uintptr_t)&wp, 0), 1);
    EXPECT_EQ(VuSendMessage(rect, VM_SETPARAMS, (uint32_t)(uintptr_t)&wp, 0), 0);
    WindowParams q = {};
    q.flags = 1;
    q.textLength = sizeof buffer;
    q.text = (uint32_t)(uintptr_t)buffer;
    EXPECT_EQ(VuSendMessage(text, VM_QUERYPARAMS, (uint32_t)(uintptr_t)&q, 0), 1);
    EXPECT_STREQ(buffer, "New text");
    q.textLength = sizeof buffer;
    EXPECT_EQ(VuSendMessage(rect, VM_QUERYPARAMS, (uint32_t)(uintptr_t)&q, 0), 0);
}

TEST_F(Static, SetHandleKeepsThePreviousImageAlive) {
    VuHandle h = Make(5, "#30", kVis | SS_BITMAP, 0, 0, 40, 40);
    ASSERT_NE(h, 0u);
    BitmapRec* first = (BitmapRec*)(uintptr_t)VuSendMessage(h, VM_STATICQUERYHANDLE, 0, 0);
    ASSERT_NE(first, nullptr);
    PresSpace* ps = GfxCreatePresSpace(g_vu.anchor, (DeviceContext*)g_vu.memoryDc);
    BitmapRec* second = GfxLoadBitmap(ps, systemModule, 31, 0, 0);
    GfxDestroyPresSpace(ps);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(VuSendMessage(h, VM_STATICSETHANDLE, (uint32_t)(uintptr_t)second, 0),
              (int32_t)(uintptr_t)second);
    EXPECT_EQ(VuSendMessage(h, VM_STATICQUERYHANDLE, 0, 0), (int32_t)(uintptr_t)second);
    Drain();
    // The caller still owns the first: it can be read and freed.
    EXPECT_EQ(V(first->info.width), 20);
    EXPECT_EQ(GfxDeleteBitmap(first), 1);
    VuDestroyWindow(h);  // frees the second
}

TEST_F(Static, AdjustPositionSizesImagesOnly) {
    struct Case {
        uint32_t kind;
        const char* text;
        int32_t answer, cx, cy;
    } cases[] = {
        {SS_ICON, "#20", 1, 40, 40},
        {SS_SYSICON, "#1", 1, 40, 40},
        {SS_BITMAP, "#30", 1, 20, 12},
        {SS_TEXT, "x", 0, 5, 6},
    };
    for (const Case& k : cases) {
        VuHandle h = Make(5, k.text, kVis | k.kind, 0, 0, 40, 40);
        PositionRec pos = {};
        pos.flags = VU_POS_SIZE;
        pos.cx = 5;
        pos.cy = 6;
        EXPECT_EQ(VuSendMessage(h, VM_ADJUSTPOSITION, (uint32_t)(uintptr_t)&pos, 0), k.answer);
        EXPECT_EQ(V(pos.cx), k.cx) << k.kind;
        EXPECT_EQ(V(pos.cy), k.cy) << k.kind;
        pos.flags = VU_POS_MOVE;
        EXPECT_EQ(VuSendMessage(h, VM_ADJUSTPOSITION, (uint32_t)(uintptr_t)&pos, 0), 0);
        VuDestroyWindow(h);
    }
}

TEST_F(Static, MnemonicTestInSingleAndDoubleByteText) {
    VuSetDbcsTables("\x81\x9F\xE0\xFC", nullptr, nullptr);
    struct Case {
        const char* text;
        uint32_t ch;
        int32_t answer;
    } cases[] = {
        {"~File", 'f', 1},
        {"~File", 'F', 1},
        {"E~xit", 'X', 1},
        {"E~xit", 'E', 0},
        {"No marker", 'N', 0},
        {"\x1E"
         "Alt",
         'a', 1},
        // The second byte of a double-byte character is no marker.
        {"\x81\x7E"
         "A~B",
         'A', 0},
        {"\x81\x7E"
         "A~B",
         'b', 1},
        {"\x82\xA0~C", 'c', 1},
        {"", 'x', 0},
    };
    for (const Case& k : cases) {
        VuHandle h = Make(5, k.text, kVis | SS_TEXT | 0x2000, 0, 0, 40, 20);
        ASSERT_NE(h, 0u);
        EXPECT_EQ(VuSendMessage(h, VM_MNEMONICTEST, k.ch, 0), k.answer) << k.text << " " << k.ch;
        VuDestroyWindow(h);
    }
}

// The focus goes to the next sibling that is shown, a tab stop, enabled and
// not a static item; "shown or a tab stop" would hand it to a hidden tab
// stop or to a plain window the keyboard never reaches.
TEST_F(Static, FocusPassesToTheNextShownEnabledTabStop) {
    struct Case {
        const char* what;
        uint32_t styles[3];  // of the siblings after the static
        int expected;        // index of the sibling that gets the focus, -1 the static's own
    } cases[] = {
        {"first after it", {kVis | kTabStop, kVis | kTabStop, kVis | kTabStop}, 0},
        {"hidden tab stop skipped", {kTabStop, kVis | kTabStop, kVis}, 1},
        {"shown window without tab stop skipped", {kVis, kVis | kTabStop, kVis}, 1},
        {"disabled skipped", {kVis | kTabStop | VU_STYLE_DISABLED, kVis, kVis | kTabStop}, 2},
    };
    for (const Case& k : cases) {
        VuHandle s = Make(5, "Label", kVis | SS_TEXT, 0, 0, 40, 20, 10);
        VuHandle sib[3];
        for (int i = 0; i < 3; i++)
            sib[i] = Make(3, "B", k.styles[i], 50 + 40 * i, 0, 40, 20, (uint32_t)(11 + i));
        VuSetFocus(VU_HWND_DESKTOP, s);
        // Told while the focus change runs, the static moves the focus when
        // it is over.
        EXPECT_EQ(VuQueryFocus(VU_HWND_DESKTOP), s) << k.what;
        Drain(VM_SETFOCUS, VM_SETFOCUS);
        EXPECT_EQ(VuQueryFocus(VU_HWND_DESKTOP), sib[k.expected]) << k.what;
        VuSetFocus(VU_HWND_DESKTOP, owner);
        VuDestroyWindow(s);
        for (VuHandle b : sib) VuDestroyWindow(b);
    }
}

TEST_F(Static, FocusOnTheLastStaticWrapsToTheFirstSuitableSibling) {
    VuHandle label1 = Make(5, "One", kVis | SS_TEXT | kTabStop, 0, 0, 40, 20, 1);
    VuHandle button = Make(3, "OK", kVis | kTabStop, 50, 0, 40, 20, 2);
    VuHandle hidden = Make(3, "No", kTabStop, 100, 0, 40, 20, 3);
    VuHandle label2 = Make(5, "Two", kVis | SS_TEXT, 150, 0, 40, 20, 4);
    (void)hidden;
    // A tab-stop static is still a static: never a focus target.
    VuSetFocus(VU_HWND_DESKTOP, label2);
    Drain(VM_SETFOCUS, VM_SETFOCUS);
    EXPECT_EQ(VuQueryFocus(VU_HWND_DESKTOP), button);
    VuSetFocus(VU_HWND_DESKTOP, label1);
    Drain(VM_SETFOCUS, VM_SETFOCUS);
    EXPECT_EQ(VuQueryFocus(VU_HWND_DESKTOP), button);
    // Told outside a focus change, it moves the focus at once.
    VuSetFocus(VU_HWND_DESKTOP, owner);
    g_vu.focusWindow = Rec(label2);
    VuSendMessage(label2, VM_SETFOCUS, owner, 1);
    EXPECT_EQ(VuQueryFocus(VU_HWND_DESKTOP), button);
    // A repeat that finds the focus gone elsewhere does nothing.
    VuSetFocus(VU_HWND_DESKTOP, label2);
    VuSetFocus(VU_HWND_DESKTOP, owner);
    Drain(VM_SETFOCUS, VM_SETFOCUS);
    EXPECT_EQ(VuQueryFocus(VU_HWND_DESKTOP), owner);
}

TEST_F(Static, FocusWithNoSiblingGoesToTheOwnersOwner) {
    VuHandle top = VuCreateWindow(VU_HWND_DESKTOP, VuClassId(3), "Top", kVis | kTabStop, 0, 100, 40,
                                  20, 0, VU_HWND_TOP, 9, 0, 0);
    VuHandle box = VuCreateWindow(VU_HWND_DESKTOP, VuClassName("Owner"), "", kVis, 100, 100, 100,
                                  60, top, VU_HWND_TOP, 8, 0, 0);
    VuHandle s = VuCreateWindow(box, VuClassId(5), "Alone", kVis | SS_TEXT, 0, 0, 40, 20, box,
                                VU_HWND_TOP, 1, 0, 0);
    ASSERT_NE(s, 0u);
    VuSetFocus(VU_HWND_DESKTOP, s);
    Drain(VM_SETFOCUS, VM_SETFOCUS);
    EXPECT_EQ(VuQueryFocus(VU_HWND_DESKTOP), top);
    VuDestroyWindow(box);
    VuDestroyWindow(top);
}

// In a dialog frame: a click on a static focuses the tab stop after it, and
// a focus given to the static moves on; the static never keeps it.
TEST_F(Static, InADialogFrameTheStaticNeverHoldsTheFocus) {
    VuHandle dlg = DialogFrame(100, 40, 200, 120);
    ASSERT_NE(dlg, 0u);
    VuHandle label = Make(5, "~Name", kVis | SS_TEXT | 0x2000, 10, 80, 60, 16, 1, nullptr, dlg);
    VuHandle entry = Make(3, "Field", kVis | kTabStop, 80, 80, 60, 24, 2, nullptr, dlg);
    VuHandle ok = Make(3, "OK", kVis | kTabStop | BS_DEFAULT, 10, 10, 60, 24, 3, nullptr, dlg);
    ASSERT_TRUE(label && entry && ok);
    VuSetFocus(VU_HWND_DESKTOP, ok);
    Drain(VM_SETFOCUS, VM_SETFOCUS);
    ASSERT_EQ(VuQueryFocus(VU_HWND_DESKTOP), ok);
    // The click reaches the frame: the static lets it through (class style 8).
    WindowRec* l = Rec(label);
    uint32_t at = (uint32_t)(l->y + 5) << 16 | (uint32_t)(l->x + 5);
    VuSendMessage(dlg, VM_MOUSE1DOWN, at, 0);
    Drain(VM_SETFOCUS, VM_SETFOCUS);
    EXPECT_EQ(VuQueryFocus(VU_HWND_DESKTOP), entry);
    // Given the focus, it hands it on after the focus change.
    VuSetFocus(VU_HWND_DESKTOP, label);
    Drain(VM_SETFOCUS, VM_SETFOCUS);
    EXPECT_EQ(VuQueryFocus(VU_HWND_DESKTOP), entry);
    // In a dialog the text's background is the dialog's.
    Rect r = ScreenOf(label);
    EXPECT_GT(Count(r, SysIndex(-34)), 0);
    EXPECT_EQ(Count(r, kBack), 0);
    VuDestroyWindow(dlg);
}

TEST_F(Static, EmptyTextPaintsOnlyItsBackground) {
    VuHandle h = Make(5, "", kVis | SS_TEXT, 20, 20, 50, 20);
    Rect r = ScreenOf(h);
    EXPECT_EQ(Count(r, kBack), 50 * 20);
}

TEST_F(Static, TextAlignment) {
    const char* s = "Ab";
    struct Case {
        uint32_t flags;
        bool right, centre, vcentre, bottom;
    } cases[] = {
        {0, false, false, false, false},    {0x100, false, true, false, false},
        {0x200, true, false, false, false}, {0x400, false, false, true, false},
        {0x800, false, false, false, true}, {0x500, false, true, true, false},
    };
    for (const Case& k : cases) {
        VuHandle h = Make(5, s, kVis | SS_TEXT | k.flags, 20, 20, 100, 50);
        Rect r = ScreenOf(h);
        FontMetrics fm = Metrics(h);
        int32_t w = Width(h, s);
        Rect ink = Bounds(r, kText);
        ASSERT_GT(ink.right, ink.left) << k.flags;
        // Every pixel is the text or its background.
        EXPECT_EQ(Count(r, kText) + Count(r, kBack), 100 * 50) << k.flags;
        int32_t x0 = k.right ? 100 - w : k.centre ? (100 - w) / 2 : 0;
        EXPECT_GE(ink.left - r.left, x0) << k.flags;
        EXPECT_LE(ink.right - r.left, x0 + w) << k.flags;
        EXPECT_LT(ink.left - r.left, x0 + 3) << k.flags;
        // The character cell lies where the alignment puts it.
        int32_t h0 = fm.max_ascender + fm.max_descender;
        int32_t cellBottom = k.bottom ? 0 : k.vcentre ? (50 - h0 + 1) / 2 : 50 - h0;
        EXPECT_GE(ink.bottom - r.bottom, cellBottom) << k.flags;
        EXPECT_LE(ink.top - r.bottom, cellBottom + h0) << k.flags;
        VuDestroyWindow(h);
        Drain();
    }
}

TEST_F(Static, WordBreakDrawsEveryLineThatStartsInside) {
    const char* s = "one two three four five six";
    VuHandle probe = Make(5, "x", SS_TEXT, 0, 0, 10, 10);
    FontMetrics fm = Metrics(probe);
    int32_t lh = fm.cell_height;
    ASSERT_GT(lh, 0);
    VuDestroyWindow(probe);
    // Narrow enough for about one word a line, two and a half lines high.
    int32_t cx = Width(owner, "three ") + 2, cy = 2 * lh + lh / 2;
    VuHandle h = Make(5, s, kVis | SS_TEXT | 0x4000, 20, 20, cx, cy);
    Rect r = ScreenOf(h);
    for (int line = 0; line < 3; line++) {
        Rect band = {r.left, r.top - (line + 1) * lh, r.right, r.top - line * lh};
        if (band.bottom < r.bottom) band.bottom = r.bottom;
        EXPECT_GT(Count(band, kText), 0) << "line " << line;
    }
    // Nothing outside the control.
    Rect below = {r.left, r.bottom - 20, r.right, r.bottom};
    EXPECT_EQ(Count(below, kText), 0);
    // Without word break only the first line is drawn: one line of ink.
    VuHandle flat = Make(5, s, kVis | SS_TEXT, 200, 20, cx, cy);
    Rect f = ScreenOf(flat);
    Rect ink = Bounds(f, kText);
    EXPECT_LE(ink.top - ink.bottom, lh);
}

TEST_F(Static, MnemonicUnderlinesItsCharacter) {
    VuHandle with = Make(5, "~Hello", kVis | SS_TEXT | 0x2000, 20, 20, 100, 30);
    VuHandle without = Make(5, "Hello", kVis | SS_TEXT, 20, 60, 100, 30);
    VuHandle raw = Make(5, "~Hello", kVis | SS_TEXT, 20, 100, 100, 30);
    Rect a = Bounds(ScreenOf(with), kText), b = Bounds(ScreenOf(without), kText);
    Rect c = Bounds(ScreenOf(raw), kText);
    // Same text; the underline adds ink below the baseline under the H.
    EXPECT_LE(a.left - ScreenOf(with).left, b.left - ScreenOf(without).left);
    EXPECT_LT(a.bottom - ScreenOf(with).bottom, b.bottom - ScreenOf(without).bottom);
    EXPECT_EQ(a.right - ScreenOf(with).left, b.right - ScreenOf(without).left);
    int32_t hWidth = Width(with, "H");
    int extra = Count(ScreenOf(with), kText) - Count(ScreenOf(without), kText);
    EXPECT_GT(extra, 0);
    EXPECT_LE(extra, 2 * hWidth);
    // Without the flag the tilde is drawn: the text is wider.
    EXPECT_GT(c.right - c.left, b.right - b.left);
}

TEST_F(Static, DisabledTextIsGrey) {
    VuHandle h = Make(5, "Grey", kVis | SS_TEXT | VU_STYLE_DISABLED, 20, 20, 60, 20);
    Rect r = ScreenOf(h);
    EXPECT_EQ(Count(r, kText), 0);
    int other = 60 * 20 - Count(r, kBack);
    EXPECT_GT(other, 0);
}

TEST_F(Static, RectanglesAndFrames) {
    struct Case {
        uint32_t kind;
        uint8_t colour;
        bool filled;
    } cases[] = {
        {SS_FGNDRECT, kLine, true},
        {SS_HALFTONERECT, SysIndex(-24), true},
        {SS_BKGNDRECT, kBack, true},
        {SS_FGNDFRAME, kLine, false},
        {SS_HALFTONEFRAME, SysIndex(-24), false},
        {SS_BKGNDFRAME, kBack, false},
    };
    for (const Case& k : cases) {
        VuHandle h = Make(5, nullptr, kVis | k.kind, 30, 30, 40, 30);
        Rect r = ScreenOf(h);
        int ring = 2 * 40 + 2 * 28;
        EXPECT_EQ(Count(r, k.colour), k.filled ? 40 * 30 : ring) << k.kind;
        if (!k.filled) {
            EXPECT_EQ(At(r.left, r.bottom), k.colour);
            EXPECT_EQ(At(r.right - 1, r.top - 1), k.colour);
            // The inside is left as it was: the owner's colour.
            Rect inside = {r.left + 1, r.bottom + 1, r.right - 1, r.top - 1};
            EXPECT_EQ(Count(inside, ownerColour), 38 * 28) << k.kind;
        }
        VuDestroyWindow(h);
        Drain();
    }
    VuHandle none = Make(5, nullptr, kVis | 12, 30, 30, 40, 30);
    EXPECT_EQ(Count(ScreenOf(none), ownerColour), 40 * 30);
}

TEST_F(Static, GroupBoxFrameAndCaption) {
    VuHandle h = Make(5, "Group", kVis | SS_GROUPBOX, 20, 20, 200, 80);
    Rect r = ScreenOf(h);
    FontMetrics fm = Metrics(h);
    int32_t ch = fm.cell_height, avg = fm.avg_width, w = Width(h, "Group");
    int32_t frameTop = r.top - ch / 2;  // exclusive
    // A raised outline: left and top light, right and bottom dark; the top
    // line also beside the caption.
    EXPECT_EQ(At(r.left, r.bottom + 5), kLight);
    EXPECT_EQ(At(r.right - 1, r.bottom + 5), kDark);
    EXPECT_EQ(At(r.left + 50, r.bottom), kDark);
    EXPECT_EQ(At(r.right - 10, frameTop - 1), kLight);
    EXPECT_EQ(At(r.left + avg / 2, frameTop - 1), kLight);
    // The caption's background hides the line under it.
    Rect caption = {r.left + avg, r.top - ch, r.left + w + 3 * avg / 2, r.top};
    EXPECT_EQ(Count({caption.left, frameTop - 1, caption.right, frameTop}, kLight), 0);
    Rect ink = Bounds(r, kText);
    EXPECT_GE(ink.left, caption.left);
    EXPECT_LE(ink.right, caption.right);
    EXPECT_GE(ink.bottom, caption.bottom);
    // The inside is not painted.
    EXPECT_EQ(At(r.left + 100, r.bottom + 20), ownerColour);
    // A shorter caption first wipes the old one: the line comes back.
    WindowParams wp = {};
    wp.flags = 1;
    wp.text = (uint32_t)(uintptr_t) "G";
    VuSendMessage(h, VM_SETPARAMS, (uint32_t)(uintptr_t)&wp, 0);
    Drain();
    int32_t g = Width(h, "G");
    EXPECT_EQ(At(r.left + w, frameTop - 1), kLight);
    EXPECT_EQ(Count({r.left + g + 2 * avg, r.top - ch, r.right, r.top}, kText), 0);
}

TEST_F(Static, GroupBoxCaptionTooLongIsClippedShortOfTheRightEdge) {
    const char* s = "A caption far too long for its box";
    VuHandle h = Make(5, s, kVis | SS_GROUPBOX, 20, 20, 90, 60);
    Rect r = ScreenOf(h);
    FontMetrics fm = Metrics(h);
    int32_t avg = fm.avg_width, ch = fm.cell_height;
    Rect ink = Bounds(r, kText);
    ASSERT_GT(ink.right, ink.left);
    // Left-aligned after one average width, cut 1.5 average widths short.
    EXPECT_LT(ink.left - r.left, avg + 3);
    EXPECT_LE(ink.right, r.right - 3 * avg / 2);
    // The caption's background runs to that edge; the line resumes after it.
    EXPECT_EQ(At(r.right - 3 * avg / 2 - 1, r.top - ch / 2 - 1), kBack);
    EXPECT_EQ(At(r.right - 3 * avg / 2, r.top - ch / 2 - 1), kLight);
}

TEST_F(Static, GroupBoxRightAlignedCaption) {
    VuHandle h = Make(5, "Right", kVis | SS_GROUPBOX | 0x200, 20, 20, 200, 60);
    Rect r = ScreenOf(h);
    FontMetrics fm = Metrics(h);
    int32_t avg = fm.avg_width, w = Width(h, "Right");
    Rect ink = Bounds(r, kText);
    EXPECT_LE(ink.right, r.right - avg);
    EXPECT_GE(ink.left, r.right - w - 3 * avg / 2);
}

TEST_F(Static, IconsAndBitmapsTakeTheirSizeAndAreCentred) {
    VuHandle icon = Make(5, "#20", kVis | SS_ICON, 10, 10, 60, 50);
    VuHandle sys = Make(5, "#5", kVis | SS_SYSICON, 80, 10, 60, 50);
    VuHandle bmp = Make(5, "#30", kVis | SS_BITMAP, 150, 10, 60, 50);
    ASSERT_NE(icon, 0u);
    ASSERT_NE(sys, 0u);
    ASSERT_NE(bmp, 0u);
    // Creation sizes them to the image.
    EXPECT_EQ(V(Rec(icon)->cx), 40);
    EXPECT_EQ(V(Rec(sys)->cy), 40);
    EXPECT_EQ(V(Rec(bmp)->cx), 20);
    EXPECT_EQ(V(Rec(bmp)->cy), 12);
    // Made larger without adjustment, they centre the image.
    for (VuHandle h : {icon, sys, bmp}) {
        WindowRec* w = Rec(h);
        VuSetWindowPos(h, 0, w->x, w->y, 60, 50, VU_POS_SIZE | VU_POS_NOADJUST);
    }
    Drain();
    PointerArt art = TestArt(20, 3);
    for (VuHandle h : {icon, sys}) {
        // The pointer's lower-left corner at ((60 - 40) / 2, (50 - 40) / 2):
        // one device colour per pointer colour. (Its transparent dots keep
        // what lay below, the image of the first paint at the smaller size.)
        Rect r = ScreenOf(h);
        int32_t x0 = r.left + 10, y0 = r.bottom + 5;
        int wrong = 0;
        uint8_t seen[16] = {};
        for (int32_t y = 0; y < 40; y++)
            for (int32_t x = 0; x < 40; x++) {
                uint8_t got = At(x0 + x, y0 + y);
                if (art.clear(x, y)) continue;
                uint8_t& s = seen[art.colour(x, y) & 15];
                if (!s) s = got;
                wrong += got != s;
            }
        EXPECT_EQ(wrong, 0) << h;
        int distinct = 0;
        for (int i = 0; i < 16; i++)
            for (int j = 0; j < i; j++) distinct += seen[i] && seen[j] && seen[i] != seen[j];
        EXPECT_GT(distinct, 50);
    }
    // The bitmap: 20 x 12 centred, its dots in the two colours, the rest of
    // the control in the background.
    Rect r = ScreenOf(bmp);
    int32_t x0 = r.left + 20, y0 = r.bottom + 19;
    uint8_t on = At(x0, y0), off = 0;
    for (int32_t x = 0; x < 20 && !off; x++)
        if (!BitmapDot(x, 0)) off = At(x0 + x, y0);
    EXPECT_TRUE((on == kLine && off == kBack) || (on == kBack && off == kLine));
    int wrong = 0;
    for (int32_t y = 0; y < 12; y++)
        for (int32_t x = 0; x < 20; x++)
            wrong += At(x0 + x, y0 + y) != (BitmapDot(x, y) ? on : off);
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(Count(r, kBack) + Count(r, kLine), 60 * 50);
}

// A frame-class parent made by hand: a dialog whose module holds only
// pointer 21.
FrameData g_fakeFrame;
int32_t FakeFrameProc(VuHandle w, uint32_t msg, uint32_t p1, uint32_t p2) {
    if (msg == VM_CREATE) VuWindowOf(w)->data = &g_fakeFrame;
    if (msg == VM_DESTROY) VuWindowOf(w)->data = nullptr;
    if (msg == VM_CREATE || msg == VM_DESTROY) return 0;
    return OwnerProc(w, msg, p1, p2);
}

TEST_F(Static, DialogIconsComeFromItsModuleElseFromTheSystem) {
    VuRegisterClass(g_vu.anchor, VuClassName("FakeFrame"), FakeFrameProc, VU_CLASS_FRAME, 8);
    memset(&g_fakeFrame, 0, sizeof g_fakeFrame);
    g_fakeFrame.flags = 0x100;
    g_fakeFrame.dialogModule = dialogModule;
    VuHandle dlg = VuCreateWindow(VU_HWND_DESKTOP, VuClassName("FakeFrame"), "", kVis, 0, 0, 200,
                                  100, 0, VU_HWND_TOP, 5, 0, 0);
    ASSERT_NE(dlg, 0u);
    VuHandle own = Make(5, "#21", kVis | SS_ICON, 0, 0, 32, 32, 1, nullptr, dlg);
    VuHandle fallback = Make(5, "#20", kVis | SS_ICON, 40, 0, 32, 32, 2, nullptr, dlg);
    VuHandle missing = Make(5, "#60", kVis | SS_ICON, 80, 0, 32, 32, 3, nullptr, dlg);
    ASSERT_NE(own, 0u);
    ASSERT_NE(fallback, 0u);
    EXPECT_EQ(missing, 0u);
    auto hot = [&](VuHandle h) {
        return ((BitmapRec*)(uintptr_t)VuSendMessage(h, VM_STATICQUERYHANDLE, 0, 0))
            ->file.reserved1;
    };
    EXPECT_EQ(hot(own), 21);
    EXPECT_EQ(hot(fallback), 20);
    // In a dialog the background is the dialog's.
    VuHandle text = Make(5, "", kVis | SS_TEXT, 120, 0, 30, 20, 4, nullptr, dlg);
    EXPECT_EQ(Count(ScreenOf(text), SysIndex(-34)), 30 * 20);
    VuDestroyWindow(dlg);
}

}  // namespace
