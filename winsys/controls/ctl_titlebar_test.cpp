// The title bar: its text cleaned of line breaks and drawn in the font (on a
// test PC with the font files the build makes), measured again after a new
// title, its highlight, its margin, and the mouse.
#include <gtest/gtest.h>
#include <limits.h>
#include <stdio.h>
#include <unistd.h>

#include <pc/pctest.h>

#include "ctl_test_spine.h"
#include "font.h"
#include "vu_profile.h"

namespace {

// The title bar's data as it keeps it (window word -8).
struct TitleFields {
    char* text;
    int32_t textWidth;
    uint32_t flags;
    int32_t charHeight, avgWidth, descender;
};

TitleFields* Fields(VuHandle title) { return (TitleFields*)VuWindowOf(title)->data; }

std::string BuildDir() {
    char exe[PATH_MAX] = {};
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string p(exe, n > 0 ? (size_t)n : 0);
    return p.substr(0, p.rfind('/')) + "/../../";
}

struct TitleSpine : FrameSpine {
    VuHandle owner = 0;
    TitleSpine() {
        owner = VuCreateWindow(1, VuClassName("Item"), "", VU_STYLE_VISIBLE, 0, 0, kW, kH, 0,
                               VU_HWND_TOP, 0, nullptr, nullptr);
    }
    // A title bar of its own, shown, owned by the stand-in owner.
    VuHandle Title(const char* text, int32_t x, int32_t y, int32_t cx, int32_t cy = 22) {
        return VuCreateWindow(owner, VuClassId(9), text, VU_STYLE_VISIBLE, x, y, cx, cy, owner,
                              VU_HWND_TOP, FID_TITLEBAR, nullptr, nullptr);
    }
    // The pixels of a screen rectangle, rows top first.
    static std::vector<uint8_t> Pixels(int32_t x, int32_t y, int32_t cx, int32_t cy) {
        std::vector<uint8_t> out;
        for (int32_t j = y + cy - 1; j >= y; j--)
            for (int32_t i = x; i < x + cx; i++) out.push_back(g_test_display.At(i, j));
        return out;
    }
};

// With the font table the build makes, on a PC of its own.
struct FontTitleSpine : TitleSpine {
    PcTestConfig cfg{};
    PcTestMachine* pc = nullptr;
    bool ok = false;
    FontTitleSpine() {
        static std::string fonts = BuildDir() + "pc/C/NIMBRO";
        cfg.drives[3] = fonts.c_str();
        pc = new PcTestMachine(&cfg);
        if (!pc->ok) return;
        std::string ini = std::string(PcTestDrivePath(2)) + "/MICROVU.INI";
        FILE* f = fopen(ini.c_str(), "wb");
        fprintf(f, "[VU_ControlPanel]\r\nFontPath=D:\\\r\n");
        fclose(f);
        ok = VuOpenUserProfile() == 1 && VuAllocTransferBuffer() != 0 && FontInitFontTable() == 1 &&
             FontInitGlyphCache() == 1;
    }
    ~FontTitleSpine() {
        FontFreeFontTable();
        VuFreeTransferBuffer();
        VuCloseUserProfile();
        delete pc;
    }
};

}  // namespace

TEST(TitleBar, LineBreaksShowAsOneSpace) {
    FontTitleSpine s;
    ASSERT_TRUE(s.ok);
    struct Case {
        const char* title;
        const char* plain;
    } cases[] = {
        {"Two\r\nWords", "Two Words"},
        {"End\r\n", "End"},
        {"\nLead", "Lead"},
        {"A\n\nB", "A B"},
        {"A \r\nB", "A B"},
        {"A\r\n B", "A B"},
    };
    int32_t y = 10;
    for (const Case& c : cases) {
        VuHandle a = s.Title(c.title, 10, y, 140), b = s.Title(c.plain, 160, y, 140);
        s.Drain();
        EXPECT_EQ(V(Fields(a)->textWidth), V(Fields(b)->textWidth)) << c.plain << " " << y;
        EXPECT_GT(V(Fields(b)->textWidth), 0) << c.plain;
        EXPECT_EQ(V(s.Pixels(10, y, 140, 22)), V(s.Pixels(160, y, 140, 22))) << c.plain;
        y += 25;
    }
    // And the text really is drawn: an empty title leaves the bar plain.
    VuHandle e = s.Title("", 10, y, 140);
    s.Drain();
    EXPECT_NE(V(s.Pixels(10, y, 140, 22)), V(s.Pixels(10, 10, 140, 22)));
    (void)e;
}

TEST(TitleBar, ANewTitleIsMeasuredAgain) {
    FontTitleSpine s;
    ASSERT_TRUE(s.ok);
    VuHandle f = s.Frame(VU_STYLE_VISIBLE | FS_SIZING, FRM_TITLE, 10, 10, 200, 100);
    VuSetWindowPos(f, 0, 0, 0, 200, 101, VU_POS_SIZE);
    VuHandle title = VuWindowFromId(f, FID_TITLEBAR);
    s.Drain();
    const int32_t before = Fields(title)->textWidth;
    EXPECT_GT(before, 0);
    // The title bar paints at once (its class paints synchronously), so the
    // new width is there when the call returns.
    EXPECT_EQ(VuSetWindowText(f, "A much longer title"), 1);
    EXPECT_GT(V(Fields(title)->textWidth), before);
    // Anything but the text is refused, and measures again all the same.
    WindowParams wp = {VU_WPM_TEXT | VU_WPM_CTLDATA, 1, (uint32_t)(uintptr_t) "x", 0, 0, 0, 0};
    EXPECT_EQ(VuSendMessage(f, VM_SETPARAMS, (uint32_t)(uintptr_t)&wp, 0), 0);
    EXPECT_EQ(V(Fields(title)->textWidth), -1);  // refused, so not painted
    char text[40];
    EXPECT_EQ(VuQueryWindowText(f, sizeof text, text), 19);
}

TEST(TitleBar, TheMarginIsAQuarterOfTheWidthAtMostOneCharacter) {
    TitleSpine s;
    struct Case {
        int32_t cx, avg, margin;
    } cases[] = {{40, 12, 10}, {200, 12, 12}, {20, 8, 5}};
    int32_t y = 10;
    for (const Case& c : cases) {
        VuHandle t = s.Title("T", 10, y, c.cx);
        Fields(t)->avgWidth = c.avg;
        VuInvalidateRect(t, nullptr, 0);
        s.Drain();
        // Inactive: the bar's background, then the text box from the margin.
        EXPECT_EQ(V(g_test_display.At(10 + c.margin - 1, y + 10)), Sys(-22)) << c.cx;
        EXPECT_EQ(V(g_test_display.At(10 + c.margin, y + 10)), Sys(-31)) << c.cx;
        y += 25;
    }
}

TEST(TitleBar, HighlightRepaintsOnlyOnAChange) {
    TitleSpine s;
    VuHandle t = s.Title("T", 10, 10, 100);
    s.Drain();
    // Without a font the text box is 2 x 4 thin lines wide at the left edge.
    EXPECT_EQ(V(g_test_display.At(12, 20)), Sys(-31));
    EXPECT_EQ(V(g_test_display.At(60, 20)), Sys(-22));
    const size_t calls = g_test_display.calls.size();
    EXPECT_EQ(VuSendMessage(t, VM_TITLEBARSETHILITE, 0, 0), 1);
    EXPECT_EQ(V(g_test_display.calls.size()), calls);
    EXPECT_EQ(VuSendMessage(t, VM_TITLEBARSETHILITE, 0x10000, 0), 1);  // the low word counts
    EXPECT_EQ(V(g_test_display.calls.size()), calls);
    EXPECT_EQ(VuSendMessage(t, VM_TITLEBARSETHILITE, 1, 0), 1);
    EXPECT_GT(V(g_test_display.calls.size()), calls);
    EXPECT_EQ(VuSendMessage(t, VM_TITLEBARQUERYHILITE, 0, 0), 1);
    EXPECT_EQ(V(g_test_display.At(12, 20)), Sys(-30));  // active text background
    EXPECT_EQ(V(g_test_display.At(60, 20)), Sys(-23));  // active background
    EXPECT_EQ(V(g_test_display.At(60, 10)), Sys(-23));  // no line
    const size_t lit = g_test_display.calls.size();
    EXPECT_EQ(VuSendMessage(t, VM_TITLEBARSETHILITE, 1, 0), 1);
    EXPECT_EQ(V(g_test_display.calls.size()), lit);
    // Hidden, the state changes without painting.
    VuShowWindow(t, 0);
    const size_t hidden = g_test_display.calls.size();
    EXPECT_EQ(VuSendMessage(t, VM_TITLEBARSETHILITE, 0, 0), 1);
    EXPECT_EQ(V(g_test_display.calls.size()), hidden);
    EXPECT_EQ(VuSendMessage(t, VM_TITLEBARQUERYHILITE, 0, 0), 0);
}

TEST(TitleBar, DoubleClickMaximisesOrRestoresTheOwner) {
    TitleSpine s;
    VuHandle t = s.Title("T", 10, 10, 100);
    for (uint32_t maximised : {0u, 0x800000u}) {
        VuWindowOf(s.owner)->style = (VuWindowOf(s.owner)->style & ~0x800000u) | maximised;
        EXPECT_EQ(VuSendMessage(t, VM_MOUSE1DOUBLE, 5 << 16 | 7, 0), 0);
        MessageRec m;
        ASSERT_EQ(V(VuPeekMessage(&s.anchor, &m, 0, VM_SYSCOMMAND, VM_SYSCOMMAND, 1)), 1);
        EXPECT_EQ(V(m.window), V(s.owner));
        EXPECT_EQ(V(m.p1), maximised ? 0x8008u : 0x8003u);
        EXPECT_EQ(V(m.p2), 0x10000u);
    }
    // Without an owner nothing is posted.
    VuHandle lone =
        VuCreateWindow(1, VuClassId(9), "x", 0, 0, 0, 50, 22, 0, VU_HWND_TOP, 0, nullptr, nullptr);
    EXPECT_EQ(VuSendMessage(lone, VM_MOUSE1DOUBLE, 0, 0), 0);
    MessageRec m;
    EXPECT_EQ(V(VuPeekMessage(&s.anchor, &m, 0, VM_SYSCOMMAND, VM_SYSCOMMAND, 1)), 0);
}

TEST(TitleBar, PressesAskTheOwnerToTrackUnlessDisabled) {
    TitleSpine s;
    VuHandle t = s.Title("T", 10, 10, 100);
    TraceLog().clear();
    VuSendMessage(t, VM_MOUSE1DOWN, 5 << 16 | 7, 0x12340);
    VuSendMessage(t, VM_MOUSE2DOWN, 5 << 16 | 7, 0);
    auto track = Sent(69, s.owner);
    ASSERT_EQ(V(track.size()), 2u);
    EXPECT_EQ(V(track[0].p1), 0x234Fu);
    EXPECT_EQ(V(track[1].p1), 0x000Fu);
    EXPECT_EQ(V(Sent(VM_MOUSE1DOWN, s.owner).size()), 0u);
    // Disabled: the default procedure passes the press to the owner.
    VuWindowOf(t)->style |= VU_STYLE_DISABLED;
    TraceLog().clear();
    VuSendMessage(t, VM_MOUSE1DOWN, 5 << 16 | 7, 0);
    EXPECT_EQ(V(Sent(69).size()), 0u);
    EXPECT_EQ(V(Sent(VM_MOUSE1DOWN, s.owner).size()), 1u);
}

TEST(TitleBar, RefusedStylesAndSmallAnswers) {
    TitleSpine s;
    EXPECT_EQ(V(VuCreateWindow(s.owner, VuClassId(9), "x", 1, 0, 0, 5, 5, s.owner, VU_HWND_TOP, 0,
                               nullptr, nullptr)),
              0u);
    VuHandle t = s.Title(nullptr, 0, 0, 50);
    ASSERT_NE(t, 0u);
    EXPECT_EQ(VuSendMessage(t, VM_QUERYDIALOGCODE, 0, 0), 8);
    EXPECT_EQ(VuSendMessage(t, VM_HITTEST, 0, 0), 0);
    char text[8] = "zz";
    EXPECT_EQ(VuQueryWindowText(t, sizeof text, text), 0);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(VuSendMessage(t, VM_DESTROY, 0, 0), 0);
    EXPECT_EQ(V(VuWindowOf(t)->data), nullptr);
    EXPECT_EQ(VuSendMessage(t, VM_TITLEBARQUERYHILITE, 0, 0), 0);  // no data: 0 to all
}
