// The help window on the real window system: each page's help text in
// dialog 257 (placed over the desktop, the end-of-file byte left out, the
// close button labelled by the window system's message module, the help
// title), a missing text, a refused request, Esc, and the dialog's picture.
#include <string>

#include "setup_test_fixture.h"
#include "test_files.h"
#include "test_picture.h"

using namespace setuptest;

namespace {

const uint32_t kHelpIds[] = {550, 551, 552, 553, 554, 555, 556, 557, 566};

struct HelpWindow : SetupPages {
    VuHandle help = 0;
    void Open(const char* country) {
        Start(country);
        // The fixture's help sink gives way to the real help window.
        VuDestroyWindow(g_Setup.help);
        g_Setup.help = 0;
        help = SetupCreateHelpWindow();
        ASSERT_NE(help, 0u);
        g_Setup.help = help;
    }
    void TearDown() override {
        if (help) SetupDestroyHelpWindow(help);
        g_Setup.help = 0;
        SetupPages::TearDown();
    }
};

struct Seen {
    std::string title, text, close;
    Rect dialog = {}, item = {};
};

Seen Look(VuHandle d) {
    Seen s;
    char t[256] = "";
    VuQueryWindowText(d, sizeof t, t);
    s.title = t;
    // The edit's whole text through its export.
    std::string text(8192, '\0');
    const VuHandle item = VuWindowFromId(d, 258);
    int32_t at = 0, count = (int32_t)text.size() - 1;
    VuSendMessage(item, 0x1C2, (uint32_t)(uintptr_t)&text[0], (uint32_t)text.size());
    VuSendMessage(item, 0x1C4, (uint32_t)(uintptr_t)&at, (uint32_t)(uintptr_t)&count);
    VuSendMessage(item, 0x1C2, 0, 0);
    s.text = text.c_str();
    s.close = ItemText(d, 2);
    PositionRec p{};
    VuQueryWindowPos(d, &p);
    s.dialog = {p.x, p.y, p.x + p.cx, p.y + p.cy};
    VuQueryWindowPos(VuWindowFromId(d, 258), &p);
    s.item = {p.x, p.y, p.x + p.cx, p.y + p.cy};
    return s;
}

// The help file as the edit holds it: without its end-of-file byte.
std::string HelpText(const char* country, uint32_t id) {
    std::string t = TestReadFile(std::string(NIMBRO_SETUP_DATA) + "/../res/" + country + "/help_" +
                                 std::to_string(id) + ".txt");
    EXPECT_FALSE(t.empty());
    EXPECT_EQ(t.back(), '\x1A');
    t.pop_back();
    return t;
}

// Line ends as the edit gives them back.
std::string Lines(std::string s) {
    for (size_t at; (at = s.find("\r\n")) != std::string::npos;) s.erase(at, 1);
    return s;
}

TEST_F(HelpWindow, EveryPageTextInBothModules) {
    for (const char* country : {"US", "JP"}) {
        SCOPED_TRACE(country);
        Open(country);
        Rect desk;
        VuQueryWindowRect(VU_HWND_DESKTOP, &desk);
        for (uint32_t id : kHelpIds) {
            SCOPED_TRACE(id);
            Seen seen;
            driver.On(257, [&seen](VuHandle d) {
                seen = Look(d);
                Type({KEY_ESC});
            });
            EXPECT_EQ(VuSendMessage(help, SETUP_WM_HELP, id, 0), 0);
            Drain();
            EXPECT_TRUE(driver.steps.empty());
            driver.steps.clear();
            EXPECT_EQ(seen.title, Sjis("Nimbroインスト－ルのヘルプ"));
            EXPECT_EQ(Lines(seen.text), Lines(HelpText(country, id)));
            EXPECT_EQ(seen.close, strcmp(country, "JP") ? "Close" : Sjis("閉じる"));
            EXPECT_EQ(seen.dialog.left, 16);
            EXPECT_EQ(seen.dialog.bottom, 16);
            EXPECT_EQ(seen.dialog.right, desk.right - 16);
            EXPECT_EQ(seen.dialog.top, desk.top - 16);
            EXPECT_EQ(seen.item.left, 16);
            EXPECT_EQ(seen.item.bottom, 48);
            EXPECT_EQ(seen.item.right - seen.item.left, desk.right - 32 - 32);
            EXPECT_EQ(seen.item.top - seen.item.bottom, desk.top - 32 - 88);
        }
        TearDown();
        help = 0;
    }
}

TEST_F(HelpWindow, MissingTextLeavesTheDialogEmptyAndUntitled) {
    Open("US");
    Seen seen;
    driver.On(257, [&seen](VuHandle d) {
        seen = Look(d);
        Type({KEY_ESC});
    });
    EXPECT_EQ(VuSendMessage(help, SETUP_WM_HELP, 999, 0), 0);
    Drain();
    EXPECT_TRUE(driver.steps.empty());
    EXPECT_EQ(seen.title, "");
    EXPECT_EQ(seen.text, "");
}

TEST_F(HelpWindow, RequestWithAFlagIsRefusedWithoutADialog) {
    Open("US");
    const VuHandle active = VuQueryActiveWindow(VU_HWND_DESKTOP);
    EXPECT_EQ(VuSendMessage(help, SETUP_WM_HELP, 552, 1), 0x2006);
    EXPECT_EQ(VuSendMessage(help, SETUP_WM_HELP, 552, 0xFFFF0001u), 0x2006);
    EXPECT_EQ(VuQueryActiveWindow(VU_HWND_DESKTOP), active);
}

TEST_F(HelpWindow, TheCloseButtonEndsTheDialogToo) {
    Open("US");
    bool shown = false;
    driver.On(257, [&shown](VuHandle) { shown = true; });
    // The button has the focus: Enter presses it.
    driver.Keys(257, {KEY_ENTER});
    EXPECT_EQ(VuSendMessage(help, SETUP_WM_HELP, 550, 0), 0);
    Drain();
    EXPECT_TRUE(shown);
    EXPECT_TRUE(driver.steps.empty());
}

// The whole dialog, border included, for one page in each module.
TEST_F(HelpWindow, Picture) {
    for (const char* country : {"US", "JP"}) {
        SCOPED_TRACE(country);
        Open(country);
        std::vector<uint32_t> shot;
        int w = 0, h = 0;
        driver.On(257, [&](VuHandle d) {
            MouseAway();
            shot = Shot(d, &w, &h);
            Type({KEY_ESC});
        });
        VuSendMessage(help, SETUP_WM_HELP, 554, 0);
        Drain();
        EXPECT_TRUE(TestMatchesPicture(shot, w, h, NIMBRO_SETUP_DATA,
                                       std::string("help-554-") + country + ".png"));
        TearDown();
        help = 0;
    }
}

}  // namespace
