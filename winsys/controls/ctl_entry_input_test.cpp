// The entry field's keys, insert and overwrite mode, caret, focus,
// scrolling and mouse selection on a test PC with the build's fonts.
#include "ctl_entry_bench.h"
#include "vu_dialog.h"

namespace {

struct EntryInput : EntryBench {
    // A focused field.
    VuHandle Focused(const char* text, uint32_t style = 0, int32_t cx = 120,
                     const EntryCtlData* ctl = nullptr) {
        VuHandle h = Field(text, style, cx, ctl);
        VuSetFocus(VU_HWND_DESKTOP, h);
        Drain();
        Notices().clear();
        return h;
    }
    static void Overwrite() { g_vu.sysValues[59] = 0; }
    static uint32_t MouseP1(int32_t x, int32_t y) {
        return (uint32_t)(y & 0xFFFF) << 16 | (uint32_t)(x & 0xFFFF);
    }
    // The pointer's place for the messages the loop takes next (screen).
    void PointerAt(int32_t x, int32_t y) {
        g_vu.pointerX = x;
        g_vu.pointerY = y;
        spine->app->x = x;
        spine->app->y = y;
    }
};

const std::string kA = "\x82\xA0", kI = "\x82\xA2";

}  // namespace

TEST_F(EntryInput, TypingInsertsAndTellsTheOwner) {
    VuHandle h = Focused("ac");
    VuSendMessage(h, VM_ENTRYSETSEL, SelOf(1, 1), 0);
    EXPECT_EQ(Type(h, 'b'), 1);
    EXPECT_EQ(Text(h), "abc");
    EXPECT_EQ(Sel(h), SelOf(2, 2));
    EXPECT_EQ(Codes(), std::vector<uint32_t>{ENTRYN_CHANGE});
    // A double-byte character goes in low byte first.
    EXPECT_EQ(Type(h, 0xA082), 1);
    EXPECT_EQ(Text(h), "ab" + kA + "c");
    EXPECT_EQ(Sel(h), SelOf(4, 4));
    // Half a character is refused with the alarm: it would pair with the
    // character behind the caret.
    VuSendMessage(h, VM_ENTRYSETSEL, SelOf(2, 2), 0);
    PcClearBeeps();
    EXPECT_EQ(Type(h, 0x82), 1);
    EXPECT_EQ(Type(h, 0x8241), 1);
    EXPECT_EQ(Text(h), "ab" + kA + "c");
    EXPECT_EQ(Beeps(), 2u);
    // A selection is replaced.
    VuSendMessage(h, VM_ENTRYSETSEL, SelOf(0, 4), 0);
    Type(h, 'z');
    EXPECT_EQ(Text(h), "zc");
}

TEST_F(EntryInput, BackspaceAndDeleteNeverSplitACharacter) {
    const std::string text = "a" + kA + "b" + kI;  // a あ b い: offsets 0 1 3 4 6
    struct Case {
        uint32_t sel;
        uint32_t vk, mods;
        std::string after;
        uint32_t selAfter;
    } cases[] = {
        {SelOf(3, 3), VU_VK_BACKSPACE, 0, "ab" + kI, SelOf(1, 1)},
        {SelOf(1, 1), VU_VK_BACKSPACE, 0, kA + "b" + kI, SelOf(0, 0)},
        {SelOf(0, 0), VU_VK_BACKSPACE, 0, text, SelOf(0, 0)},
        {SelOf(1, 1), VU_VK_DELETE, 0, "ab" + kI, SelOf(1, 1)},
        {SelOf(4, 4), VU_VK_DELETE, 0, "a" + kA + "b", SelOf(4, 4)},
        {SelOf(6, 6), VU_VK_DELETE, 0, text, SelOf(6, 6)},
        {SelOf(1, 1), VU_VK_DELETE, VU_KC_CTRL, "a", SelOf(1, 1)},
        {SelOf(1, 3), VU_VK_DELETE, 0, "ab" + kI, SelOf(1, 1)},
        {SelOf(1, 3), VU_VK_DELETE, VU_KC_CTRL, "a", SelOf(1, 1)},
        {SelOf(3, 4), VU_VK_BACKSPACE, 0, "a" + kA + kI, SelOf(3, 3)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.after);
        VuHandle h = Focused(text.c_str());
        VuSendMessage(h, VM_ENTRYSETSEL, k.sel, 0);
        EXPECT_EQ(Key(h, k.vk, k.mods), 1);
        EXPECT_EQ(Text(h), k.after);
        EXPECT_EQ(Sel(h), k.selAfter);
        VuDestroyWindow(h);
    }
}

TEST_F(EntryInput, ArrowsHomeEndAndShiftSelectionStepWholeCharacters) {
    const std::string text = "a" + kA + "b";  // offsets 0 1 3 4
    VuHandle h = Focused(text.c_str());
    struct Step {
        uint32_t vk, mods;
        uint32_t sel;
    } steps[] = {
        {VU_VK_HOME, 0, SelOf(0, 0)},
        {VU_VK_RIGHT, 0, SelOf(1, 1)},
        {VU_VK_RIGHT, 0, SelOf(3, 3)},  // over both bytes
        {VU_VK_LEFT, 0, SelOf(1, 1)},
        {VU_VK_RIGHT, VU_KC_SHIFT, SelOf(1, 3)},
        {VU_VK_RIGHT, VU_KC_SHIFT, SelOf(1, 4)},
        {VU_VK_RIGHT, VU_KC_SHIFT, SelOf(1, 4)},  // at the end
        {VU_VK_HOME, VU_KC_SHIFT, SelOf(0, 1)},   // the anchor stays
        {VU_VK_END, 0, SelOf(4, 4)},
        {VU_VK_LEFT, VU_KC_CTRL, SelOf(0, 0)},
        {VU_VK_RIGHT, VU_KC_CTRL, SelOf(4, 4)},
        {VU_VK_LEFT, VU_KC_SHIFT, SelOf(3, 4)},
        {VU_VK_LEFT, VU_KC_SHIFT, SelOf(1, 4)},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.vk);
        EXPECT_EQ(Key(h, s.vk, s.mods), 1);
        EXPECT_EQ(Sel(h), s.sel);
    }
    EXPECT_TRUE(Notices().empty());
}

TEST_F(EntryInput, OverwriteHighlightMovesAndCoversDoubleByteCharacters) {
    Overwrite();
    const std::string text = "ab" + kA + "cd";  // offsets 0 1 2 4 5 6
    VuHandle h = Focused(text.c_str());
    EXPECT_EQ(Codes(), std::vector<uint32_t>{});  // the mode changed at focus gain, before
    EXPECT_NE(Data(h)->state & EF_OVERWRITE, 0u);
    struct Step {
        uint32_t vk, mods;
        uint32_t sel;
    } steps[] = {
        {VU_VK_HOME, 0, SelOf(0, 1)},
        {VU_VK_RIGHT, 0, SelOf(1, 2)},
        {VU_VK_RIGHT, 0, SelOf(2, 4)},  // both bytes highlighted
        {VU_VK_RIGHT, 0, SelOf(4, 5)},
        {VU_VK_END, 0, SelOf(6, 6)},  // nothing to highlight at the end
        {VU_VK_LEFT, 0, SelOf(5, 6)},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.vk);
        Key(h, s.vk, s.mods);
        EXPECT_EQ(Sel(h), s.sel);
    }
}

TEST_F(EntryInput, ShiftFromAnOverwriteHighlightKeepsOneCharacter) {
    Overwrite();
    VuHandle h = Focused("abcdef");
    VuSendMessage(h, VM_ENTRYSETSEL, SelOf(3, 3), 0);  // k = 3
    EXPECT_EQ(Sel(h), SelOf(3, 4));
    Key(h, VU_VK_RIGHT, VU_KC_SHIFT);
    EXPECT_EQ(Sel(h), SelOf(3, 5));
    Key(h, VU_VK_LEFT, VU_KC_SHIFT);
    EXPECT_EQ(Sel(h), SelOf(3, 4));
    Key(h, VU_VK_LEFT, VU_KC_SHIFT);
    EXPECT_EQ(Sel(h), SelOf(2, 4));
    EXPECT_EQ(V(Data(h)->anchor), 4);
}

TEST_F(EntryInput, OverwriteTypingReplacesAndBackspaceDeletesBehind) {
    Overwrite();
    const std::string text = "a" + kA + "bc";  // offsets 0 1 3 4 5
    VuHandle h = Focused(text.c_str());
    VuSendMessage(h, VM_ENTRYSETSEL, SelOf(1, 1), 0);
    EXPECT_EQ(Sel(h), SelOf(1, 3));
    Type(h, 'x');
    EXPECT_EQ(Text(h), "axbc");
    EXPECT_EQ(Sel(h), SelOf(2, 3));  // the next character is highlighted
    // Backspace deletes the character before the caret, with a one-byte or
    // a two-byte highlight alike.
    Key(h, VU_VK_BACKSPACE);
    EXPECT_EQ(Text(h), "abc");
    EXPECT_EQ(Sel(h), SelOf(1, 2));
    VuSetWindowText(h, ("z" + kA + kI).c_str());
    VuSendMessage(h, VM_ENTRYSETSEL, SelOf(3, 3), 0);
    EXPECT_EQ(Sel(h), SelOf(3, 5));
    Key(h, VU_VK_BACKSPACE);
    EXPECT_EQ(Text(h), "z" + kI);
    EXPECT_EQ(Sel(h), SelOf(1, 3));
    Key(h, VU_VK_HOME);
    Key(h, VU_VK_BACKSPACE);  // at offset 0 nothing
    EXPECT_EQ(Text(h), "z" + kI);
    EXPECT_EQ(Sel(h), SelOf(0, 1));
}

TEST_F(EntryInput, InsertKeySwitchesTheFocusedFieldAtOnceAndOthersLater) {
    VuHandle other = Field("other", 0, 120, nullptr, 8, 10, 60);
    VuHandle h = Focused("abc");
    VuSendMessage(h, VM_ENTRYSETSEL, SelOf(1, 1), 0);
    // The keyboard layer flips system value 59, then the key arrives.
    g_vu.sysValues[59] = 0;
    EXPECT_EQ(Key(h, VU_VK_INSERT), 1);
    EXPECT_EQ(Codes(), std::vector<uint32_t>{ENTRYN_INSERTMODE});
    EXPECT_EQ(Sel(h), SelOf(1, 2));
    EXPECT_EQ(Data(other)->state & EF_OVERWRITE, 0u);
    Notices().clear();
    VuSetFocus(VU_HWND_DESKTOP, other);
    EXPECT_NE(Data(other)->state & EF_OVERWRITE, 0u);
    EXPECT_EQ(Codes(),
              (std::vector<uint32_t>{ENTRYN_KILLFOCUS, ENTRYN_SETFOCUS, ENTRYN_INSERTMODE}));
    EXPECT_EQ(Sel(other), SelOf(5, 5));  // at the end: nothing to highlight
    // Back to insert mode: the highlight goes.
    g_vu.sysValues[59] = 1;
    VuSetFocus(VU_HWND_DESKTOP, h);
    EXPECT_EQ(Data(h)->state & EF_OVERWRITE, 0u);
    EXPECT_EQ(Sel(h), SelOf(1, 1));
}

TEST_F(EntryInput, TheLimitAsksTheOwnerAndSoundsTheAlarm) {
    EntryCtlData ctl = {8, 3, 0, 0};
    VuHandle h = Focused("ab", 0, 120, &ctl);
    Type(h, 'c');
    EXPECT_EQ(Text(h), "abc");
    Notices().clear();
    EXPECT_EQ(Type(h, 'd'), 1);
    EXPECT_EQ(Text(h), "abc");
    EXPECT_EQ(Codes(), std::vector<uint32_t>{ENTRYN_OVERFLOW});
    PcBeep b[2];
    ASSERT_EQ(PcGetBeeps(b, 2), 1u);
    EXPECT_NEAR((double)b[0].frequency, 400.0, 3.0);  // type 0
    // A double-byte character never goes in half.
    VuSendMessage(h, VM_ENTRYSETSEL, SelOf(3, 3), 0);
    VuSendMessage(h, VM_ENTRYSETTEXTLIMIT, 4, 0);
    Type(h, 0xA082);
    EXPECT_EQ(Text(h), "abc");
    // The owner raises the limit: the character goes in.
    OverflowRaise() = 10;
    OverflowAnswer() = 1;
    Type(h, 0xA082);
    EXPECT_EQ(Text(h), "abc" + kA);
}

TEST_F(EntryInput, ReadOnlyFieldsCopyButChangeNothing) {
    VuHandle h = Focused("hello", ENTRYS_READONLY);
    VuSendMessage(h, VM_ENTRYSETSEL, SelOf(1, 3), 0);
    // Ctrl+C copies.
    EXPECT_EQ(VuSendMessage(h, VM_CHAR, KeyP1(VU_KC_CTRL | VU_KC_SCANCODE, 0x2E), KeyP2('c')), 1);
    EXPECT_EQ(HostFileText(), std::string("el\0", 3));
    // Ctrl+V, Ctrl+X, shift+Delete, Delete, Backspace: answered, no change.
    EXPECT_EQ(VuSendMessage(h, VM_CHAR, KeyP1(VU_KC_CTRL | VU_KC_SCANCODE, 0x2F), KeyP2('v')), 1);
    EXPECT_EQ(VuSendMessage(h, VM_CHAR, KeyP1(VU_KC_CTRL | VU_KC_SCANCODE, 0x2D), KeyP2('X')), 1);
    EXPECT_EQ(Key(h, VU_VK_DELETE, VU_KC_SHIFT), 1);
    EXPECT_EQ(Key(h, VU_VK_DELETE), 1);
    EXPECT_EQ(Key(h, VU_VK_BACKSPACE, VU_KC_SHIFT), 1);
    EXPECT_EQ(Text(h), "hello");
    EXPECT_TRUE(OwnerKeys().empty());
    // Plain typing and plain Backspace go to the owner.
    Type(h, 'q');
    VuSendMessage(h, VM_CHAR, KeyP1(VU_KC_VIRTUALKEY | VU_KC_CHAR | VU_KC_SCANCODE, 0x0E),
                  KeyP2(8, VU_VK_BACKSPACE));
    EXPECT_EQ(Text(h), "hello");
    EXPECT_EQ(OwnerKeys().size(), 2u);
    // In an editable field the same Backspace deletes.
    VuSendMessage(h, VM_ENTRYSETREADONLY, 0, 0);
    VuSendMessage(h, VM_ENTRYSETSEL, SelOf(5, 5), 0);
    VuSendMessage(h, VM_CHAR, KeyP1(VU_KC_VIRTUALKEY | VU_KC_CHAR | VU_KC_SCANCODE, 0x0E),
                  KeyP2(8, VU_VK_BACKSPACE));
    EXPECT_EQ(Text(h), "hell");
}

TEST_F(EntryInput, ClipboardKeysCutCopyAndPaste) {
    VuHandle h = Focused("hello");
    VuSendMessage(h, VM_ENTRYSETSEL, SelOf(0, 2), 0);
    VuSendMessage(h, VM_CHAR, KeyP1(VU_KC_CTRL | VU_KC_SCANCODE, 0x2D), KeyP2('x'));
    EXPECT_EQ(Text(h), "llo");
    EXPECT_EQ(HostFileText(), std::string("he\0", 3));
    Key(h, VU_VK_END);
    VuSendMessage(h, VM_CHAR, KeyP1(VU_KC_CTRL | VU_KC_SCANCODE, 0x2F), KeyP2('V'));
    EXPECT_EQ(Text(h), "llohe");
    VuSendMessage(h, VM_ENTRYSETSEL, SelOf(0, 3), 0);
    Key(h, VU_VK_INSERT, VU_KC_CTRL);
    EXPECT_EQ(HostFileText(), std::string("llo\0", 4));
    Key(h, VU_VK_DELETE, VU_KC_SHIFT);
    EXPECT_EQ(Text(h), "he");
    Key(h, VU_VK_INSERT, VU_KC_SHIFT);
    EXPECT_EQ(Text(h), "llohe");
}

TEST_F(EntryInput, KeysNotItsOwnReachTheOwner) {
    VuHandle h = Focused("abc");
    struct Case {
        uint32_t flags, ch, vk;
    } cases[] = {
        {VU_KC_VIRTUALKEY | VU_KC_CHAR, 9, VU_VK_TAB},
        {VU_KC_VIRTUALKEY | VU_KC_CHAR, 13, VU_VK_NEWLINE},
        {VU_KC_VIRTUALKEY | VU_KC_CHAR | VU_KC_SHIFT, 13, VU_VK_ENTER},
        {VU_KC_VIRTUALKEY, 27, VU_VK_ESC},
        {VU_KC_VIRTUALKEY, 0, VU_VK_UP},
        {VU_KC_VIRTUALKEY, 0, VU_VK_DOWN},
        {VU_KC_VIRTUALKEY | VU_KC_KEYUP, 0, VU_VK_LEFT},  // a release
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.vk);
        OwnerKeys().clear();
        VuSendMessage(h, VM_CHAR, KeyP1(k.flags | VU_KC_SCANCODE, 0x20), KeyP2(k.ch, k.vk));
        EXPECT_EQ(OwnerKeys().size(), 1u);
        EXPECT_EQ(Text(h), "abc");
    }
    // Alt with an arrow and a low scan code goes nowhere.
    OwnerKeys().clear();
    EXPECT_EQ(VuSendMessage(h, VM_CHAR, KeyP1(VU_KC_VIRTUALKEY | VU_KC_SCANCODE | VU_KC_ALT, 0x4B),
                            KeyP2(0, VU_VK_LEFT)),
              0);
    EXPECT_TRUE(OwnerKeys().empty());
}

TEST_F(EntryInput, ADisabledFieldSoundsTheAlarmForTyping) {
    VuHandle h = Focused("abc");
    VuEnableWindow(h, 0);
    PcClearBeeps();
    EXPECT_EQ(Type(h, 'x'), 0);
    EXPECT_EQ(Text(h), "abc");
    EXPECT_EQ(Beeps(), 1u);
}

TEST_F(EntryInput, ComposedCharactersFromOtherSenders) {
    VuHandle h = Focused("ab");
    VuSendMessage(h, VM_ENTRYSETSEL, SelOf(1, 1), 0);
    // A dead key shows its character and keeps the caret in front of it.
    VuSendMessage(h, VM_CHAR, KeyP1(0x200), KeyP2('^'));
    EXPECT_EQ(Text(h), "a^b");
    EXPECT_EQ(Sel(h), SelOf(1, 1));
    // The composite character replaces it.
    VuSendMessage(h, VM_CHAR, KeyP1(0x400 | VU_KC_CHAR), KeyP2(0xA2));
    EXPECT_EQ(Text(h),
              "a\xA2"
              "b");
    EXPECT_EQ(Sel(h), SelOf(2, 2));
    // An invalid composition deletes the byte after the caret and beeps.
    PcClearBeeps();
    VuSendMessage(h, VM_CHAR, KeyP1(0x800 | VU_KC_CHAR), KeyP2('z'));
    EXPECT_EQ(Text(h), "a\xA2");
    EXPECT_EQ(Beeps(), 1u);
}

TEST_F(EntryInput, AutoTabMovesTheFocusWhenTheLimitIsReached) {
    // Two tab stops in the owner, the second below the first.
    EntryCtlData ctl = {8, 3, 0, 0};
    const uint32_t tabStop = VU_STYLE_TABSTOP;
    VuHandle first = VuCreateWindow(owner, VuClassId(6), "",
                                    (uint32_t)VU_STYLE_VISIBLE | ENTRYS_AUTOTAB | tabStop, 0, 0, 60,
                                    20, owner, VU_HWND_BOTTOM, 1, &ctl, nullptr);
    VuHandle second = VuCreateWindow(owner, VuClassId(6), "", VU_STYLE_VISIBLE | tabStop, 0, 30, 60,
                                     20, owner, VU_HWND_BOTTOM, 2, nullptr, nullptr);
    VuSetFocus(VU_HWND_DESKTOP, first);
    TypeText(first, "ab");
    EXPECT_EQ(VuQueryFocus(VU_HWND_DESKTOP), first);
    Type(first, 'c');
    EXPECT_EQ(Text(first), "abc");
    EXPECT_EQ(VuQueryFocus(VU_HWND_DESKTOP), second);
    // Typing into the middle up to the limit moves nothing.
    VuSetFocus(VU_HWND_DESKTOP, first);
    Key(first, VU_VK_BACKSPACE);
    Key(first, VU_VK_HOME);
    Type(first, 'z');
    EXPECT_EQ(VuQueryFocus(VU_HWND_DESKTOP), first);
}

TEST_F(EntryInput, FocusMakesTheCaretAndLosingItDestroysIt) {
    VuHandle h = Field("abc", ENTRYS_MARGIN);
    VuHandle other = Field("x", 0, 40, nullptr, 8, 10, 60);
    VuSendMessage(h, VM_ENTRYSETSEL, SelOf(2, 2), 0);
    VuSetFocus(VU_HWND_DESKTOP, h);
    EXPECT_EQ(Codes(), std::vector<uint32_t>{ENTRYN_SETFOCUS});
    CursorInfo ci = {};
    ASSERT_EQ(VuQueryCursorInfo(nullptr, &ci), 1);
    EXPECT_EQ(V(ci.window), h);
    EXPECT_EQ(V(ci.x), 3 + Width(h, "ab"));
    EXPECT_EQ(V(ci.y), 3);
    EXPECT_EQ(V(ci.cy), std::min<int32_t>(20, V(Data(h)->caretHeight)));
    EXPECT_GT(V(Data(h)->caretHeight), 0);
    EXPECT_NE(ci.flags & VU_CURSOR_BLINK, 0u);
    EXPECT_EQ(V(ci.clip.left), 3);
    EXPECT_EQ(V(ci.clip.right), 126 - 3);  // the margin grew the window by 6
    // A key movement moves it.
    Key(h, VU_VK_HOME);
    ASSERT_EQ(VuQueryCursorInfo(nullptr, &ci), 1);
    EXPECT_EQ(V(ci.x), 3);
    // The caret blinks on the text cursor's timer.
    const std::vector<uint8_t> before = g_test_display.fb;
    EXPECT_EQ(Tick(500), std::vector<uint32_t>{VU_CURSOR_TIMER});
    EXPECT_NE(g_test_display.fb, before);
    Tick(500);
    EXPECT_EQ(g_test_display.fb, before);
    Notices().clear();
    VuSetFocus(VU_HWND_DESKTOP, other);
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{ENTRYN_KILLFOCUS, ENTRYN_SETFOCUS}));
    ASSERT_EQ(VuQueryCursorInfo(nullptr, &ci), 1);
    EXPECT_EQ(V(ci.window), other);
}

TEST_F(EntryInput, TheSelectionIsHighlightedOnlyWithTheFocus) {
    VuHandle h = Field("abcdef", 0, 120, nullptr, 7, 10, 10);
    VuHandle other = Field("x", 0, 40, nullptr, 8, 10, 60);
    const uint8_t hiBack = (uint8_t)g_vu.sysColourIndex[32 - 10];
    auto hiColumns = [&](int32_t* lo, int32_t* hi) {
        *lo = 1000;
        *hi = -1;
        for (int32_t x = 10; x < 130; x++)
            if (g_test_display.At(x, 12) == hiBack) {
                *lo = std::min(*lo, x);
                *hi = std::max(*hi, x);
            }
    };
    VuSendMessage(h, VM_ENTRYSETSEL, SelOf(1, 3), 0);
    int32_t lo, hi;
    hiColumns(&lo, &hi);
    EXPECT_EQ(hi, -1);  // without the focus nothing shows
    VuSetFocus(VU_HWND_DESKTOP, h);
    hiColumns(&lo, &hi);
    EXPECT_EQ(lo, 10 + Width(h, "a"));
    EXPECT_EQ(hi, 10 + Width(h, "abc") - 1);
    // Extending redraws to the new end.
    Key(h, VU_VK_RIGHT, VU_KC_SHIFT);
    hiColumns(&lo, &hi);
    EXPECT_EQ(lo, 10 + Width(h, "a"));
    EXPECT_EQ(hi, 10 + Width(h, "abcd") - 1);
    // The screen matches a fresh paint of the same state.
    const std::vector<uint8_t> drawn = g_test_display.fb;
    VuShowCursor(h, 0);
    VuInvalidateRect(h, nullptr, 0);
    Drain();
    VuShowCursor(h, 1);
    EXPECT_EQ(g_test_display.fb, drawn);
    VuSetFocus(VU_HWND_DESKTOP, other);
    hiColumns(&lo, &hi);
    EXPECT_EQ(hi, -1);
}

TEST_F(EntryInput, TypingPastTheRightEdgeScrollsAndHomeScrollsBack) {
    VuHandle h = Focused("", ENTRYS_AUTOSCROLL, 60);
    TypeText(h, std::string(30, 'm'));
    const int32_t first = (int32_t)VuSendMessage(h, VM_ENTRYQUERYFIRSTCHAR, 0, 0);
    EXPECT_GT(first, 0);
    int scrolls = 0;
    for (uint32_t c : Codes()) scrolls += c == ENTRYN_SCROLL;
    EXPECT_GT(scrolls, 0);
    // The caret stays inside the field.
    CursorInfo ci = {};
    ASSERT_EQ(VuQueryCursorInfo(nullptr, &ci), 1);
    EXPECT_GE(V(ci.x), 0);
    EXPECT_LE(V(ci.x), 60);
    Key(h, VU_VK_HOME);
    EXPECT_EQ(VuSendMessage(h, VM_ENTRYQUERYFIRSTCHAR, 0, 0), 0);
    // Without auto-scroll the first character stays the first one.
    VuHandle fixed = Focused("", 0, 60);
    TypeText(fixed, std::string(30, 'm'));
    EXPECT_EQ(VuSendMessage(fixed, VM_ENTRYQUERYFIRSTCHAR, 0, 0), 0);
}

TEST_F(EntryInput, ScrollingNeverStartsInsideADoubleByteCharacter) {
    VuHandle h = Focused("", ENTRYS_AUTOSCROLL, 50);
    std::string text;
    for (int i = 0; i < 12; i++) {
        text += i % 3 ? kA : "x";
        TypeText(h, i % 3 ? kA : "x");
        const int32_t f = (int32_t)VuSendMessage(h, VM_ENTRYQUERYFIRSTCHAR, 0, 0);
        EXPECT_EQ(CtlEntryIsTrail(Data(h), f), 0) << f;
    }
    EXPECT_EQ(Text(h), text);
    EXPECT_GT(VuSendMessage(h, VM_ENTRYQUERYFIRSTCHAR, 0, 0), 0);
    for (int i = 0; i < 12; i++) {
        Key(h, VU_VK_LEFT);
        const int32_t f = (int32_t)VuSendMessage(h, VM_ENTRYQUERYFIRSTCHAR, 0, 0);
        EXPECT_EQ(CtlEntryIsTrail(Data(h), f), 0) << f;
    }
}

TEST_F(EntryInput, ARightAlignedFieldSwitchesToScrolledDisplay) {
    VuHandle h = Focused("ab", ENTRYS_RIGHT | ENTRYS_AUTOSCROLL, 60);
    EXPECT_NE(Data(h)->state & EF_ALIGNED, 0u);
    CursorInfo ci = {};
    ASSERT_EQ(VuQueryCursorInfo(nullptr, &ci), 1);
    EXPECT_EQ(V(ci.x), 60);  // flush right, the caret behind the text
    // Typing past the right edge keeps the end of the text in view.
    TypeText(h, std::string(30, 'w'));
    ASSERT_EQ(VuQueryCursorInfo(nullptr, &ci), 1);
    EXPECT_EQ(V(ci.x), 60);
    // The caret leaving the field switches to scrolled display from the start.
    Key(h, VU_VK_HOME);
    EXPECT_EQ(Data(h)->state & EF_ALIGNED, 0u);
    EXPECT_EQ(VuSendMessage(h, VM_ENTRYQUERYFIRSTCHAR, 0, 0), 0);
    ASSERT_EQ(VuQueryCursorInfo(nullptr, &ci), 1);
    EXPECT_EQ(V(ci.x), 0);
    const uint8_t ink = (uint8_t)g_vu.sysColourIndex[17 - 10];
    int inkNearLeft = 0;
    for (int32_t y = 10; y < 30; y++)
        for (int32_t x = 10; x < 14; x++) inkNearLeft += g_test_display.At(x, y) == ink;
    EXPECT_GT(inkNearLeft, 0);
    // At the end again the text is aligned once more.
    Key(h, VU_VK_END);
    EXPECT_NE(Data(h)->state & EF_ALIGNED, 0u);
}

TEST_F(EntryInput, DraggingOutsideScrollsOnTheVirtualClock) {
    std::string text(60, 'n');
    VuHandle h = Field(text.c_str(), ENTRYS_AUTOSCROLL, 80, nullptr, 7, 10, 10);
    VuSendMessage(h, VM_ENTRYSETFIRSTCHAR, 0, 0);
    const int32_t avgw = V(Data(h)->avgWidth);
    ASSERT_GT(avgw, 0);
    VuSendMessage(h, VM_MOUSE1DOWN, MouseP1(1, 5), 0);
    EXPECT_EQ(VuQueryFocus(VU_HWND_DESKTOP), h);
    EXPECT_EQ(VuQueryCapture(VU_HWND_DESKTOP), h);
    EXPECT_EQ(Sel(h), SelOf(0, 0));
    Notices().clear();
    // Out to the right: the first tick after 4 x 50 ms, then every 2 x 50.
    PointerAt(10 + 100, 15);
    VuSendMessage(h, VM_MOUSEMOVE, MouseP1(100, 5), 0);
    EXPECT_EQ(Tick(199), std::vector<uint32_t>{});
    int32_t first = (int32_t)VuSendMessage(h, VM_ENTRYQUERYFIRSTCHAR, 0, 0);
    EXPECT_EQ(first, 0);
    std::vector<uint32_t> ids = Tick(1);
    EXPECT_NE(std::find(ids.begin(), ids.end(), EF_TIMER), ids.end());
    const int32_t w = 80 - avgw / 2;
    const int32_t step = std::max(1, (w / avgw) / 3);
    EXPECT_EQ(VuSendMessage(h, VM_ENTRYQUERYFIRSTCHAR, 0, 0), step);
    EXPECT_EQ(Codes(), std::vector<uint32_t>{ENTRYN_SCROLL});
    ids = Tick(99);
    EXPECT_EQ(std::find(ids.begin(), ids.end(), EF_TIMER), ids.end());
    ids = Tick(1);
    EXPECT_NE(std::find(ids.begin(), ids.end(), EF_TIMER), ids.end());
    EXPECT_EQ(VuSendMessage(h, VM_ENTRYQUERYFIRSTCHAR, 0, 0), 2 * step);
    // The selection reaches the right edge's offset.
    EXPECT_EQ(V(Data(h)->anchor), 0);
    EXPECT_GT((int32_t)(Sel(h) >> 16), 2 * step);
    // Back inside: the timer stops.
    PointerAt(10 + 20, 15);
    VuSendMessage(h, VM_MOUSEMOVE, MouseP1(20, 5), 0);
    ids = Tick(500);
    EXPECT_EQ(std::find(ids.begin(), ids.end(), EF_TIMER), ids.end());
    VuSendMessage(h, VM_MOUSE1UP, MouseP1(20, 5), 0);
    EXPECT_EQ(VuQueryCapture(VU_HWND_DESKTOP), 0u);
    EXPECT_EQ(Data(h)->state & EF_MOUSESEL, 0u);
}

TEST_F(EntryInput, ACentredFieldDoesNotScrollWhileDragging) {
    std::string text(60, 'n');
    VuHandle h = Field(text.c_str(), ENTRYS_AUTOSCROLL | ENTRYS_CENTER, 80, nullptr, 7, 10, 10);
    VuSendMessage(h, VM_MOUSE1DOWN, MouseP1(5, 5), 0);
    const int32_t first = (int32_t)VuSendMessage(h, VM_ENTRYQUERYFIRSTCHAR, 0, 0);
    PointerAt(10 + 100, 15);
    VuSendMessage(h, VM_MOUSEMOVE, MouseP1(100, 5), 0);
    std::vector<uint32_t> ids = Tick(200);
    EXPECT_NE(std::find(ids.begin(), ids.end(), EF_TIMER), ids.end());
    EXPECT_EQ(VuSendMessage(h, VM_ENTRYQUERYFIRSTCHAR, 0, 0), first);
    VuSendMessage(h, VM_MOUSE1UP, MouseP1(100, 5), 0);
}

TEST_F(EntryInput, ClickAndDoubleClickSelectTheSame) {
    VuHandle h = Field("abcdef", 0, 120, nullptr, 7, 10, 10);
    const int32_t x = Width(h, "abc") + 1;  // just right of the third character
    for (uint32_t down : {VM_MOUSE1DOWN, VM_MOUSE1DOUBLE}) {
        SCOPED_TRACE(down);
        VuSendMessage(h, VM_ENTRYSETSEL, 0xFFFF0000u, 0);
        VuSendMessage(h, down, MouseP1(x, 5), 0);
        VuSendMessage(h, VM_MOUSE1UP, MouseP1(x, 5), 0);
        EXPECT_EQ(Sel(h), SelOf(3, 3));
    }
    // A drag inside selects from the press to the pointer.
    VuSendMessage(h, VM_MOUSE1DOWN, MouseP1(Width(h, "a") + 1, 5), 0);
    VuSendMessage(h, VM_MOUSEMOVE, MouseP1(Width(h, "abcd") + 1, 5), 0);
    VuSendMessage(h, VM_MOUSE1UP, MouseP1(Width(h, "abcd") + 1, 5), 0);
    EXPECT_EQ(Sel(h), SelOf(1, 4));
    // Left of the text rectangle: the character before the first visible.
    VuSendMessage(h, VM_MOUSE1DOWN, MouseP1(0, 5), 0);
    VuSendMessage(h, VM_MOUSE1UP, MouseP1(0, 5), 0);
    EXPECT_EQ(Sel(h), SelOf(0, 0));
}

TEST_F(EntryInput, MouseOffsetsNeverSplitADoubleByteCharacter) {
    const std::string text = kA + kI + kA + "ab";
    VuHandle h = Field(text.c_str(), 0, 200, nullptr, 7, 10, 10);
    const int32_t full = Width(h, text);
    for (int32_t x = 1; x < full + 10; x++) {
        VuSendMessage(h, VM_MOUSE1DOWN, MouseP1(x, 5), 0);
        VuSendMessage(h, VM_MOUSE1UP, MouseP1(x, 5), 0);
        const int32_t c = (int32_t)(Sel(h) & 0xFFFF);
        EXPECT_EQ(CtlEntryIsTrail(Data(h), c), 0) << x;
        EXPECT_LE(c, (int32_t)text.size());
    }
}

TEST_F(EntryInput, WithoutAnOwnerNothingIsToldAndOverflowSoundsTheAlarm) {
    EntryCtlData ctl = {8, 2, 0, 0};
    VuHandle h = VuCreateWindow(owner, VuClassId(6), "", VU_STYLE_VISIBLE, 0, 0, 60, 20, 0,
                                VU_HWND_TOP, 3, &ctl, nullptr);
    VuSetFocus(VU_HWND_DESKTOP, h);
    Notices().clear();
    PcClearBeeps();
    TypeText(h, "xyz");
    EXPECT_EQ(Text(h), "xy");
    EXPECT_EQ(Beeps(), 1u);
    EXPECT_TRUE(Notices().empty());
    // Keys it leaves alone go nowhere either.
    EXPECT_EQ(Key(h, VU_VK_UP), 0);
}

TEST_F(EntryInput, ASizeChangeMakesTheCaretAgain) {
    VuHandle h = Field("abc", 0, 120, nullptr, 7, 10, 10, 6);
    VuSetFocus(VU_HWND_DESKTOP, h);
    const int32_t tall = V(Data(h)->caretHeight);
    ASSERT_GT(tall, 6);
    CursorInfo ci = {};
    ASSERT_EQ(VuQueryCursorInfo(nullptr, &ci), 1);
    EXPECT_EQ(V(ci.cy), 6);  // no taller than the field
    VuSetWindowPos(h, 0, 0, 0, 120, 40, VU_POS_SIZE);
    ASSERT_EQ(VuQueryCursorInfo(nullptr, &ci), 1);
    EXPECT_EQ(V(ci.cy), tall);
    EXPECT_EQ(V(ci.clip.top), 40);
}

// The keyboard layer hands one key read twice in a poll over as one message
// with a repeat count: every press counts where a second press means the
// same again, once where it would mean something else.
TEST_F(EntryInput, RepeatCountsAreEachAPress) {
    auto Repeat = [](uint32_t p1, uint32_t n) { return (p1 & ~0xFF0000u) | n << 16; };
    VuHandle h = Focused("");
    VuSendMessage(h, VM_CHAR, Repeat(KeyP1(VU_KC_CHAR | VU_KC_SCANCODE, 0x12), 2), KeyP2('E'));
    EXPECT_EQ(Text(h), "EE");
    TypeText(h, "abcd");
    VuSendMessage(h, VM_CHAR, Repeat(KeyP1(VU_KC_VIRTUALKEY | VU_KC_SCANCODE, 0x0E), 3),
                  KeyP2(8, VU_VK_BACKSPACE));
    EXPECT_EQ(Text(h), "EEa");
    VuSendMessage(h, VM_CHAR, Repeat(KeyP1(VU_KC_VIRTUALKEY | VU_KC_SCANCODE, 0x4B), 2),
                  KeyP2(0, VU_VK_LEFT));
    EXPECT_EQ(Sel(h), SelOf(1, 1));
    // A full field stops at its limit with one alarm, not one a press.
    EntryCtlData ctl = {8, 4, 0, 0};
    VuHandle g = Field("ab", 0, 120, &ctl, 8, 10, 40);
    VuSetFocus(VU_HWND_DESKTOP, g);
    Drain();
    PcClearBeeps();
    VuSendMessage(g, VM_CHAR, Repeat(KeyP1(VU_KC_CHAR | VU_KC_SCANCODE, 0x2D), 5), KeyP2('x'));
    EXPECT_EQ(Text(g), "abxx");
    EXPECT_EQ(Beeps(), 1u);
}

// Keys typed faster than the loop reads them reach the field whole.
TEST_F(EntryInput, DoubledLettersFromTheBiosKeyboardAreKept) {
    VuHandle h = Focused("");
    for (uint16_t w : {0x254B, 0x1245, 0x1245, 0x1950}) {  // K E E P
        PcRegs r{};
        r.ah = 0x05;
        r.cx = w;
        PcInt86(0x16, &r);
    }
    MessageRec m;
    for (int n = 0; n < 100 && VuPeekMessage(&spine->anchor, &m, 0, 0, 0, 1); n++)
        VuDispatchMessage(&spine->anchor, &m);
    EXPECT_EQ(Text(h), "KEEP");
}
