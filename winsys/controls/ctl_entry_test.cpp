// The entry field's messages, creation, text limit, clipboard and painting
// on a test PC with the build's fonts, drawn on the test display.
#include <stdio.h>

#include <fstream>
#include <sstream>

#include "ctl_entry_bench.h"

namespace {

using Entry = EntryBench;

std::string HostFile(const char* name) {
    std::ifstream in(std::string(PcTestDrivePath(2)) + "/" + name, std::ios::binary);
    if (!in) return "<none>";
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void PutHostFile(const char* name, const std::string& bytes) {
    std::ofstream out(std::string(PcTestDrivePath(2)) + "/" + name, std::ios::binary);
    out << bytes;
}

// "\x82\xA0" and friends: double-byte characters of code page 932.
const std::string kA = "\x82\xA0", kI = "\x82\xA2", kU = "\x82\xA4";

}  // namespace

TEST_F(Entry, CreationRefusesTheReservedStylesAndAlignmentThree) {
    struct Case {
        uint32_t style;
        bool made;
    } cases[] = {
        {0x0400, false}, {0x0800, false}, {0x4000, false}, {0x8000, false}, {0x0003, false},
        {0x0040, true},  {0x0100, true},  {0x0200, true},  {0x1000, true},  {0x2000, true},
        {0x0001, true},  {0x0002, true},  {0x00BE, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.style);
        VuHandle h = Field("abc", k.style);
        EXPECT_EQ(h != 0, k.made);
        if (h) VuDestroyWindow(h);
    }
}

TEST_F(Entry, WithoutControlDataTheLimitIs32AndTheTextIsCutWhole) {
    const std::string forty(40, 'x');
    VuHandle h = Field(forty.c_str());
    EXPECT_EQ(V(Data(h)->limit), 32);
    EXPECT_EQ(Text(h), std::string(32, 'x'));
    EXPECT_EQ(Sel(h), SelOf(32, 32));
    // A double-byte character over bytes 31 and 32 does not fit at all.
    std::string split = std::string(31, 'y') + kA + "zzzz";
    VuHandle g = Field(split.c_str());
    EXPECT_EQ(Text(g), std::string(31, 'y'));
    // A lead byte alone at the end is no character.
    EXPECT_EQ(Text(Field("ab\x82")), "ab");
    // One that ends at byte 32 does.
    std::string fits = std::string(30, 'y') + kA + "zzzz";
    VuHandle k = Field(fits.c_str());
    EXPECT_EQ(Text(k), std::string(30, 'y') + kA);
}

TEST_F(Entry, ControlDataGivesTheLimitAndTheSelection) {
    EntryCtlData ctl = {8, 10, 1, 3};
    VuHandle h = Field("abcdef", 0, 120, &ctl);
    EXPECT_EQ(V(Data(h)->limit), 10);
    EXPECT_EQ(Sel(h), SelOf(1, 3));
    // A first offset not below the last one leaves the caret at the end.
    EntryCtlData flat = {8, 10, 3, 3};
    EXPECT_EQ(Sel(Field("abcdef", 0, 120, &flat)), SelOf(6, 6));
}

TEST_F(Entry, ChangedIsAnsweredOnceAfterEachChange) {
    VuHandle h = Field("abc");
    EXPECT_EQ(VuSendMessage(h, VM_ENTRYQUERYCHANGED, 0, 0), 1);  // creation counts
    EXPECT_EQ(VuSendMessage(h, VM_ENTRYQUERYCHANGED, 0, 0), 0);
    VuSetWindowText(h, "new");
    EXPECT_EQ(Text(h), "new");
    // To the owner: the code over the field's id, and the field.
    EXPECT_EQ(Notices(), (std::vector<Notice>{{ENTRYN_CHANGE, 7, h}}));
    EXPECT_EQ(VuSendMessage(h, VM_ENTRYQUERYCHANGED, 0, 0), 1);
    EXPECT_EQ(VuSendMessage(h, VM_ENTRYQUERYCHANGED, 0, 0), 0);
}

TEST_F(Entry, SetSelectionAnswersAndRefusals) {
    const std::string text = "ab" + kA + "cd";  // bytes 2 and 3 one character
    VuHandle h = Field(text.c_str());
    struct Case {
        uint32_t p1;
        int32_t answer;
        uint32_t sel;  // afterwards
    } cases[] = {
        {0xFFFF0000u, 1, SelOf(0, 6)},                                   // the whole text
        {SelOf(1, 2), 1, SelOf(1, 2)},   {SelOf(4, 1), 0, SelOf(1, 2)},  // first above last
        {SelOf(3, 5), 0, SelOf(1, 2)},  // inside the double-byte character
        {SelOf(0, 3), 0, SelOf(1, 2)},   {SelOf(2, 4), 1, SelOf(2, 4)},
        {SelOf(5, 90), 1, SelOf(5, 6)},  // the last offset limited to the length
        {SelOf(90, 90), 1, SelOf(6, 6)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.p1);
        EXPECT_EQ(VuSendMessage(h, VM_ENTRYSETSEL, k.p1, 0), k.answer);
        EXPECT_EQ(Sel(h), k.sel);
    }
    // An empty text takes a reversed pair as 0..0.
    VuHandle e = Field("");
    EXPECT_EQ(VuSendMessage(e, VM_ENTRYSETSEL, SelOf(5, 1), 0), 1);
    EXPECT_EQ(Sel(e), SelOf(0, 0));
}

TEST_F(Entry, FirstCharacterReadOnlyAndOtherMessages) {
    const std::string text = "ab" + kA + "cd";
    VuHandle h = Field(text.c_str(), ENTRYS_AUTOSCROLL);
    struct Case {
        uint32_t offset;
        int32_t answer;
        int32_t first;
    } cases[] = {
        {2, 1, 2}, {3, 0, 2}, {6, 0, 2}, {0xFFFF, 0, 2}, {5, 1, 5}, {0, 1, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.offset);
        EXPECT_EQ(VuSendMessage(h, VM_ENTRYSETFIRSTCHAR, k.offset, 0), k.answer);
        EXPECT_EQ(VuSendMessage(h, VM_ENTRYQUERYFIRSTCHAR, 0, 0), k.first);
    }
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{ENTRYN_SCROLL, ENTRYN_SCROLL, ENTRYN_SCROLL}));
    // Without auto-scroll the offset is accepted and nothing scrolls.
    VuHandle fixed = Field(text.c_str());
    EXPECT_EQ(VuSendMessage(fixed, VM_ENTRYSETFIRSTCHAR, 2, 0), 1);
    EXPECT_EQ(VuSendMessage(fixed, VM_ENTRYQUERYFIRSTCHAR, 0, 0), 0);
    EXPECT_TRUE(Notices().empty());

    EXPECT_EQ(VuSendMessage(h, VM_ENTRYQUERYREADONLY, 0, 0), 0);
    EXPECT_EQ(VuSendMessage(h, VM_ENTRYSETREADONLY, 1, 0), 0);
    EXPECT_EQ(VuQueryWindowWord32(h, VU_QWL_STYLE) & ENTRYS_READONLY, ENTRYS_READONLY);
    EXPECT_EQ(VuSendMessage(h, VM_ENTRYQUERYREADONLY, 0, 0), 1);
    EXPECT_EQ(VuSendMessage(h, VM_ENTRYSETREADONLY, 0, 0), 1);
    EXPECT_EQ(VuSendMessage(h, VM_ENTRYQUERYREADONLY, 0, 0), 0);
    EXPECT_EQ(VuSendMessage(h, VM_QUERYDIALOGCODE, 0, 0), 1);
    EXPECT_EQ(VuSendMessage(h, 0x14C, 5, 5), 0);
    // The window text comes back through the query.
    char buf[16] = {};
    EXPECT_EQ(VuQueryWindowText(h, sizeof buf, buf), 6);
    EXPECT_EQ(std::string(buf), text);
    // The parameters give the text and the field's limit and selection.
    VuSendMessage(h, VM_ENTRYSETSEL, SelOf(1, 2), 0);
    uint16_t ctl[8] = {};
    char tb[4] = {};
    WindowParams wp = {
        VU_WPM_TEXT | VU_WPM_CTLDATA, sizeof tb, (uint32_t)(uintptr_t)tb, 0, 0, sizeof ctl,
        (uint32_t)(uintptr_t)ctl};
    EXPECT_EQ(VuSendMessage(h, VM_QUERYPARAMS, (uint32_t)(uintptr_t)&wp, 0), 1);
    EXPECT_EQ(std::string(tb), "ab");  // three bytes of room, no half character
    EXPECT_EQ(V(wp.ctlDataLength), 12u);
    EXPECT_EQ(ctl[1], 32);
    EXPECT_EQ(ctl[2], 1);
    EXPECT_EQ(ctl[3], 2);
}

TEST_F(Entry, LoweringTheLimitCutsTheTextWhole) {
    const std::string text = "abc" + kA + "def";
    VuHandle h = Field(text.c_str());
    VuSendMessage(h, VM_ENTRYSETSEL, 0xFFFF0000u, 0);
    EXPECT_EQ(VuSendMessage(h, VM_ENTRYSETTEXTLIMIT, 4, 0), 1);  // byte 4 is a second byte
    EXPECT_EQ(Text(h), "abc");
    EXPECT_EQ(Sel(h), SelOf(0, 3));
    EXPECT_EQ(Codes(), std::vector<uint32_t>{ENTRYN_CHANGE});
    Notices().clear();
    // Raising it keeps the text and tells nobody.
    EXPECT_EQ(VuSendMessage(h, VM_ENTRYSETTEXTLIMIT, 100, 0), 1);
    EXPECT_EQ(Text(h), "abc");
    EXPECT_TRUE(Notices().empty());
    // A limit of 0 empties the field.
    EXPECT_EQ(VuSendMessage(h, VM_ENTRYSETTEXTLIMIT, 0, 0), 1);
    EXPECT_EQ(Text(h), "");
    EXPECT_EQ(Sel(h), SelOf(0, 0));
}

TEST_F(Entry, CopyCutAndPasteGoThroughTheClipboardFile) {
    VuHandle h = Field("hello world");
    VuSendMessage(h, VM_ENTRYSETSEL, SelOf(0, 5), 0);
    EXPECT_EQ(VuSendMessage(h, VM_ENTRYCOPY, 0, 0), 1);
    EXPECT_EQ(HostFile("MVU.CLP"), std::string("hello\0", 6));
    EXPECT_EQ(Text(h), "hello world");
    VuSendMessage(h, VM_ENTRYSETSEL, SelOf(5, 11), 0);
    EXPECT_EQ(VuSendMessage(h, VM_ENTRYCUT, 0, 0), 1);
    EXPECT_EQ(HostFile("MVU.CLP"), std::string(" world\0", 7));
    EXPECT_EQ(Text(h), "hello");
    EXPECT_EQ(Codes(), std::vector<uint32_t>{ENTRYN_CHANGE});
    VuSendMessage(h, VM_ENTRYSETSEL, SelOf(0, 0), 0);
    EXPECT_EQ(VuSendMessage(h, VM_ENTRYPASTE, 0, 0), 1);
    EXPECT_EQ(Text(h), " worldhello");
    EXPECT_EQ(Sel(h), SelOf(6, 6));
    // An empty selection copies an empty text.
    EXPECT_EQ(VuSendMessage(h, VM_ENTRYCOPY, 0, 0), 1);
    EXPECT_EQ(HostFile("MVU.CLP"), std::string("\0", 1));
    // A read-only field still answers the messages.
    VuSendMessage(h, VM_ENTRYSETREADONLY, 1, 0);
    VuSendMessage(h, VM_ENTRYSETSEL, SelOf(0, 1), 0);
    EXPECT_EQ(VuSendMessage(h, VM_ENTRYCLEAR, 0, 0), 1);
    EXPECT_EQ(Text(h), "worldhello");
}

TEST_F(Entry, PasteTakesTheFirstLineWholeCharactersAtATime) {
    struct Case {
        std::string clip;
        std::string pasted;
    } cases[] = {
        {std::string("one\r\ntwo\r\nthree\0", 16), "one"},
        {std::string("x") + kA + "\r\ny" + '\0', "x" + kA},
        // A line end behind a lead byte still ends the line; the lone lead
        // byte is no character and stays out.
        {std::string("x\x82\ry") + '\0', "x"},
        {std::string("ab\x82") + '\0', "ab"},
        {std::string("\0", 1), ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.pasted);
        PutHostFile("MVU.CLP", k.clip);
        VuHandle h = Field("");
        EXPECT_EQ(VuSendMessage(h, VM_ENTRYPASTE, 0, 0), 1);
        EXPECT_EQ(Text(h), k.pasted);
        VuDestroyWindow(h);
    }
    // Pasted in front of a character, a lone lead byte would have paired
    // with it and left the caret inside the pair.
    PutHostFile("MVU.CLP", std::string("\x82\r\0", 3));
    VuHandle b = Field("b");
    VuSendMessage(b, VM_ENTRYSETSEL, 0, 0);
    EXPECT_EQ(VuSendMessage(b, VM_ENTRYPASTE, 0, 0), 1);
    EXPECT_EQ(Text(b), "b");
    EXPECT_EQ(Sel(b), SelOf(0, 0));
    // No clipboard file: nothing to paste.
    remove((std::string(PcTestDrivePath(2)) + "/MVU.CLP").c_str());
    VuHandle h = Field("a");
    EXPECT_EQ(VuSendMessage(h, VM_ENTRYPASTE, 0, 0), 0);
    EXPECT_EQ(Text(h), "a");
}

TEST_F(Entry, APasteBeyondTheLimitAsksTheOwner) {
    PutHostFile("MVU.CLP", std::string("12345\0", 6));
    EntryCtlData ctl = {8, 6, 0, 0};
    VuHandle h = Field("abc", 0, 120, &ctl);
    // The owner does nothing: the alarm (type 2) and no change.
    EXPECT_EQ(VuSendMessage(h, VM_ENTRYPASTE, 0, 0), 0);
    EXPECT_EQ(Text(h), "abc");
    EXPECT_EQ(Codes(), std::vector<uint32_t>{ENTRYN_OVERFLOW});
    PcBeep b[2];
    ASSERT_EQ(PcGetBeeps(b, 2), 1u);
    EXPECT_NEAR((double)b[0].frequency, 800.0, 3.0);
    // An owner that answers 1 without making room: still refused.
    Notices().clear();
    OverflowAnswer() = 1;
    EXPECT_EQ(VuSendMessage(h, VM_ENTRYPASTE, 0, 0), 0);
    // An owner that raises the limit gets the paste.
    OverflowRaise() = 20;
    EXPECT_EQ(VuSendMessage(h, VM_ENTRYPASTE, 0, 0), 1);
    EXPECT_EQ(Text(h), "abc12345");
    EXPECT_EQ(V(Data(h)->limit), 20);
    // A paste that fits replaces the selection without asking.
    Notices().clear();
    VuSendMessage(h, VM_ENTRYSETSEL, SelOf(0, 3), 0);
    EXPECT_EQ(VuSendMessage(h, VM_ENTRYPASTE, 0, 0), 1);
    EXPECT_EQ(Text(h), "1234512345");
    EXPECT_EQ(Codes(), std::vector<uint32_t>{ENTRYN_CHANGE});
}

TEST_F(Entry, UnreadableShowsAnAsteriskPerByteAndRefusesCopy) {
    const std::string secret = "ab" + kA;  // four bytes, three characters
    VuHandle h = Field(secret.c_str(), ENTRYS_UNREADABLE, 120, nullptr, 7, 10, 10);
    Field("****", 0, 120, nullptr, 8, 10, 50);
    // The two fields look alike, row for row.
    for (int32_t y = 0; y < 20; y++)
        for (int32_t x = 0; x < 120; x++)
            ASSERT_EQ(g_test_display.At(10 + x, 10 + y), g_test_display.At(10 + x, 50 + y))
                << x << "," << y;
    VuSendMessage(h, VM_ENTRYSETSEL, 0xFFFF0000u, 0);
    PutHostFile("MVU.CLP", std::string("old\0", 4));
    EXPECT_EQ(VuSendMessage(h, VM_ENTRYCOPY, 0, 0), 0);
    EXPECT_EQ(VuSendMessage(h, VM_ENTRYCUT, 0, 0), 0);
    EXPECT_EQ(Text(h), secret);
    EXPECT_EQ(HostFile("MVU.CLP"), std::string("old\0", 4));
}

TEST_F(Entry, PaintDrawsTheTextTheBorderAndTheColours) {
    VuHandle h = Field("Hi", ENTRYS_MARGIN, 60, nullptr, 7, 20, 20, 20);
    // The margin moved the window out by 3 border widths and grew it by 6.
    WindowRec* w = VuWindowOf(h);
    EXPECT_EQ(V(w->x), 17);
    EXPECT_EQ(V(w->cx), 66);
    const uint8_t back = (uint8_t)g_vu.sysColourIndex[47 - 10];
    const uint8_t ink = (uint8_t)g_vu.sysColourIndex[17 - 10];
    const uint8_t border = (uint8_t)g_vu.sysColourIndex[19 - 10];
    ASSERT_NE(back, ink);
    // The border's outline in the border colour, the interior the background.
    EXPECT_EQ(g_test_display.At(17, 30), border);
    EXPECT_EQ(g_test_display.At(17 + 64, 30), border);
    EXPECT_EQ(g_test_display.At(40, 18), border);
    EXPECT_EQ(g_test_display.At(19, 19), back);
    // Ink only inside the text rectangle, left of the text's width.
    const int32_t tw = Width(h, "Hi");
    int inkInside = 0, inkOutside = 0;
    for (int32_t y = 18; y < 17 + 25; y++)
        for (int32_t x = 18; x < 17 + 65; x++) {
            if (g_test_display.At(x, y) != ink) continue;
            if (x >= 20 && x < 20 + tw && y >= 20 && y < 40)
                inkInside++;
            else
                inkOutside++;
        }
    EXPECT_GT(inkInside, 0);
    EXPECT_EQ(inkOutside, 0);
    // Read-only text and disabled text have their own colours. (The
    // default colours make both texts black: the read-only one gets its own.)
    ASSERT_NE(back, 0x30);
    g_vu.sysColourIndex[27 - 10] = 0x30;
    const uint8_t roInk = 0x30;
    Field("Hi", ENTRYS_READONLY, 60, nullptr, 8, 100, 60, 20);
    int roCount = 0;
    for (int32_t y = 60; y < 80; y++)
        for (int32_t x = 100; x < 160; x++) roCount += g_test_display.At(x, y) == roInk;
    EXPECT_GT(roCount, 0);
    // A disabled field draws the same letters in another colour.
    VuHandle off = Field("Hi", 0, 60, nullptr, 9, 200, 60, 20);
    auto inkAt = [&](int32_t x0) {
        std::vector<bool> v;
        for (int32_t y = 60; y < 80; y++)
            for (int32_t x = x0; x < x0 + 60; x++) v.push_back(g_test_display.At(x, y) != back);
        return v;
    };
    const std::vector<bool> shape = inkAt(200);
    VuEnableWindow(off, 0);
    Drain();
    EXPECT_EQ(inkAt(200), shape);
    int stillInk = 0;
    for (int32_t y = 60; y < 80; y++)
        for (int32_t x = 200; x < 260; x++) stillInk += g_test_display.At(x, y) == ink;
    EXPECT_EQ(stillInk, 0);
}

// Read-only changed on a shown field: the next paint draws it as a field
// made with the new state draws, borders and margins included.
TEST_F(Entry, SettingReadOnlyRepaintsInTheReadOnlyColourAtOnce) {
    g_vu.sysColourIndex[27 - 10] = 0x30;  // by default both inks are black
    ASSERT_NE((uint8_t)g_vu.sysColourIndex[17 - 10], 0x30);
    auto picture = [](VuHandle h) {
        const Rect& r = VuWindowOf(h)->screen;
        std::vector<uint8_t> v;
        for (int32_t y = r.bottom; y < r.top; y++)
            for (int32_t x = r.left; x < r.right; x++) v.push_back(g_test_display.At(x, y));
        return v;
    };
    struct Case {
        uint32_t style, flag;
    } cases[] = {
        {0, 1}, {ENTRYS_READONLY, 0}, {ENTRYS_MARGIN, 1}, {ENTRYS_MARGIN | ENTRYS_READONLY, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        g_test_display.Clear(0);
        VuHandle h = Field("Hi", c.style, 60);
        const std::vector<uint8_t> before = picture(h);
        EXPECT_EQ(VuSendMessage(h, VM_ENTRYSETREADONLY, c.flag, 0), c.flag ? 0 : 1);
        Drain();
        const std::vector<uint8_t> after = picture(h);
        VuDestroyWindow(h);
        g_test_display.Clear(0);
        const uint32_t made = c.flag ? c.style | ENTRYS_READONLY : c.style & ~ENTRYS_READONLY;
        VuHandle want = Field("Hi", made, 60);
        EXPECT_NE(after, before);
        EXPECT_EQ(after, picture(want));
        VuDestroyWindow(want);
    }
}

TEST_F(Entry, ARightAlignedShortTextIsFlushRight) {
    VuHandle h = Field("ab", ENTRYS_RIGHT | ENTRYS_AUTOSCROLL, 100, nullptr, 7, 10, 10);
    const uint8_t ink = (uint8_t)g_vu.sysColourIndex[17 - 10];
    int32_t leftmost = 1000, rightmost = -1;
    for (int32_t y = 10; y < 30; y++)
        for (int32_t x = 10; x < 110; x++)
            if (g_test_display.At(x, y) == ink) {
                leftmost = std::min(leftmost, x);
                rightmost = std::max(rightmost, x);
            }
    const int32_t tw = Width(h, "ab");
    EXPECT_GE(leftmost, 110 - tw);
    EXPECT_GE(rightmost, 110 - 3);
    // Centred text sits in the middle.
    VuHandle c = Field("ab", ENTRYS_CENTER, 100, nullptr, 8, 10, 50);
    (void)c;
    leftmost = 1000;
    for (int32_t y = 50; y < 70; y++)
        for (int32_t x = 10; x < 110; x++)
            if (g_test_display.At(x, y) == ink) leftmost = std::min(leftmost, x);
    EXPECT_GE(leftmost, 10 + (100 - tw) / 2);
    EXPECT_LT(leftmost, 10 + (100 - tw) / 2 + 3);
}

TEST_F(Entry, DestroyFreesTheRecord) {
    VuHandle h = Field("abc", ENTRYS_UNREADABLE);
    EXPECT_NE(VuQueryWindowPointer(h, VU_QWP_DATA), nullptr);
    EXPECT_EQ(VuDestroyWindow(h), 1);
    EXPECT_EQ(VuWindowOf(h), nullptr);
}

TEST_F(Entry, TheFirstVisibleOffsetFollowsChangesMadeWithoutTheFocus) {
    // Cleared: the first visible offset would lie beyond the text.
    VuHandle h = Field("abcdefgh", ENTRYS_AUTOSCROLL);
    EXPECT_EQ(VuSendMessage(h, VM_ENTRYSETFIRSTCHAR, 5, 0), 1);
    VuSendMessage(h, VM_ENTRYSETSEL, 0xFFFF0000u, 0);
    EXPECT_EQ(VuSendMessage(h, VM_ENTRYCLEAR, 0, 0), 1);
    EXPECT_EQ(VuSendMessage(h, VM_ENTRYQUERYFIRSTCHAR, 0, 0), 0);
    // A byte pasted in front would leave it on a second byte.
    const std::string text = kA + "bc";
    VuHandle g = Field(text.c_str(), ENTRYS_AUTOSCROLL);
    EXPECT_EQ(VuSendMessage(g, VM_ENTRYSETFIRSTCHAR, 2, 0), 1);
    PutHostFile("MVU.CLP", std::string("x\0", 2));
    VuSendMessage(g, VM_ENTRYSETSEL, 0, 0);
    EXPECT_EQ(VuSendMessage(g, VM_ENTRYPASTE, 0, 0), 1);
    EXPECT_EQ(Text(g), "x" + text);
    EXPECT_EQ(VuSendMessage(g, VM_ENTRYQUERYFIRSTCHAR, 0, 0), 1);
}
