// The wizard's first pages and its last, on the real window system of a
// test PC, driven by the PC's keys and mouse: what each page shows, what it
// stores, where Next, Back, Cancel and Help lead, and that nothing reaches
// the drive before the copying page.
#include <malloc.h>
#include <string.h>
#include <sys/stat.h>

#include "gfx_internal.h"
#include "setup_test_fixture.h"
#include "test_picture.h"
#include "test_files.h"

namespace {

using namespace setuptest;

// The expected texts have bare line feeds, so carriage returns in a page's text are dropped before
// comparing. std::remove only moves the kept characters forward; erase then cuts off the tail. The
// text comes by value, so the caller's stays as it is.
std::string NoCr(std::string s) {
    s.erase(std::remove(s.begin(), s.end(), '\r'), s.end());
    return s;
}

// ---- the opening banner ----

TEST_F(SetupPages, TheOpeningLeadsOnAfterThreeTicksOrAtOnceOnAKey) {
    // Whether an installation exists decides the page that follows, and the key only decides how
    // soon. Each outcome is therefore reached once by the timer and once by a key.
    struct Case {
        const char* name;
        uint32_t existing;
        uint16_t key;  // 0: waits for the timer
        uint32_t next;
    } cases[] = {
        {"new, timer", 0, 0, SETUP_PAGE_WELCOME},
        {"existing, timer", 1, 0, SETUP_PAGE_EDITION},
        {"new, Enter", 0, KEY_ENTER, SETUP_PAGE_WELCOME},
        {"existing, Esc", 1, KEY_ESC, SETUP_PAGE_EDITION},
    };
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_SetupState.existing = c.existing;
        // One Start serves all rows, so the sink is emptied to make the counts below those of this
        // row.
        TheSink() = Sink{};
        if (c.key) driver.Keys(SETUP_PAGE_OPENING, {c.key});
        EXPECT_EQ(Run(SETUP_PAGE_OPENING), c.next);
        // Exactly one page: after a key the timer must not post a second one.
        EXPECT_EQ(Posted().pages.size(), 1u);
        EXPECT_EQ(+Posted().openingOver, 1);
        // Esc is no Cancel on the banner. It leads on as Enter does, with no quit and the exit
        // code still 0.
        EXPECT_EQ(Posted().quits, 0);
        EXPECT_EQ(+g_Setup.exitCode, 0u);
    }
}

// ---- pages 516 and 517 ----

TEST_F(SetupPages, TheTextPagesShowTheirTextsAndLeadOn) {
    const std::string welcome = Sjis(
        "これから、Nimbro "
        "のインストールを開始します。\n各画面の指示にしたがって進んでください。\n\n\n"
        "キーボードまたはマウスを使用して画面上のリスト項目やボタンを選択することができます。マウス"
        "を"
        "使用するには、あらかじめマウス・ドライバーをインストールしておく必要があります。\n\n\n各画"
        "面に"
        "関する情報が必要な場合は、F1キーを押すかヘルプボタンをクリックするとヘルプが表示されます"
        "。");
    const std::string list = Sjis(
        "Nimbro のインストールでは、以下の画面が表示され、必要な設定を行います。\n  \n　* "
        "機能の選択画面\n　* ビデオの設定画面\n　* 接続の設定画面\n　* "
        "LAN接続の設定画面(LAN接続の場合)"
        "\n　* ダイアルアップ接続の設定画面(ダイアルアップ接続の場合)\n　* "
        "モデムの設定画面(ダイアルアップ接続の場合)\n　* "
        "辞書ファイルのディレクトリーの設定画面(必要な場合)\n  \nNimbro for DOS "
        "インストール・ガイド第1章\"インストールを開始する前に\"にはインストールを開始するにあたっ"
        "ての基本"
        "事項が説明されています。\nまた、ディスケット1に入っているREADME."
        "TXTファイルにはインストールに関する注意事項など重要な最新情報が含まれていますので、ぜひお"
        "読みくだ"
        "さい。");
    struct Case {
        uint32_t page;
        std::string text;
        uint32_t next;
    } cases[] = {{SETUP_PAGE_WELCOME, welcome, SETUP_PAGE_LIST},
                 {SETUP_PAGE_LIST, list, SETUP_PAGE_EDITION}};
    // Both countries have to show the same texts, so the expected strings stand outside this loop.
    for (const char* country : {"US", "JP"}) {
        SCOPED_TRACE(country);
        Start(country);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.page);
            std::string shown;
            bool readOnly = false;
            driver.On(c.page, [&](VuHandle d) {
                shown = MleText(d, 1);
                readOnly = VuSendItemMessage(d, 1, 0x1B9, 0, 0) != 0;
                // The text field and the Next button share the id 1, so the button is looked up as
                // a button. It has to hold the focus from the start, although the text field has
                // the same number.
                EXPECT_EQ(VuQueryFocus(VU_HWND_DESKTOP), Button(d, 1));
            });
            driver.Press(c.page, 1);
            EXPECT_EQ(Run(c.page), c.next);
            EXPECT_EQ(NoCr(shown), c.text);
            EXPECT_TRUE(readOnly);
        }
        TearDown();
    }
}

// Help: the F1 key and the Help button send the page's help id; the page
// stays until Next.
TEST_F(SetupPages, HelpSendsThePagesHelpIdAndKeepsThePage) {
    struct Case {
        uint32_t page, helpButton, helpId, next;
    } cases[] = {
        {SETUP_PAGE_WELCOME, 3, 550, SETUP_PAGE_LIST},
        {SETUP_PAGE_LIST, 3, 551, SETUP_PAGE_EDITION},
        {SETUP_PAGE_EDITION, 5, 566, SETUP_PAGE_VIDEO},
        {SETUP_PAGE_VIDEO, 6, 552, SETUP_PAGE_CONNECTION},
        {SETUP_PAGE_CONNECTION, 4, 553, SETUP_PAGE_LAN},
    };
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        TheSink() = Sink{};
        driver.Keys(c.page, {KEY_F1});
        // Pressing Help and then Next works only if F1 has left the page up; otherwise these steps
        // would find no page.
        driver.Press(c.page, c.helpButton);
        driver.Press(c.page, 1);
        EXPECT_EQ(Run(c.page), c.next);
        // Two equal ids, one from the key and one from the button: both ways have to ask for the
        // same help.
        EXPECT_EQ(Posted().helps, (std::vector<uint32_t>{c.helpId, c.helpId}));
        EXPECT_EQ(Posted().pages.size(), 1u);
    }
}

// ---- Back and Cancel ----

TEST_F(SetupPages, BackLeadsToThePageBefore) {
    struct Case {
        uint32_t page, backButton, back;
    } cases[] = {{SETUP_PAGE_VIDEO, 5, SETUP_PAGE_EDITION},
                 {SETUP_PAGE_CONNECTION, 3, SETUP_PAGE_VIDEO}};
    // One Start for both rows, so the empty strings expected in the second row also depend on the
    // first row having stored nothing.
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        driver.Press(c.page, c.backButton);
        EXPECT_EQ(Run(c.page), c.back);
        // Back stores nothing.
        EXPECT_STREQ(g_SetupState.video, "");
        EXPECT_STREQ(g_SetupState.connection, "");
    }
}

// Cancel asks; No keeps the page, Yes ends the run with exit code 1, no
// page after it and nothing written to the drive.
TEST_F(SetupPages, CancelAsksAndYesEndsTheRunWritingNothing) {
    const std::string question = Sjis("インストール／構成を終了します。よろしいですか?");
    const std::string title = Sjis("終了");
    struct Case {
        uint32_t page;
        uint16_t cancelKey;
    } cases[] = {
        {SETUP_PAGE_WELCOME, KEY_ESC},    {SETUP_PAGE_LIST, KEY_ESC},
        {SETUP_PAGE_EDITION, KEY_ESC},    {SETUP_PAGE_VIDEO, KEY_ESC},
        {SETUP_PAGE_CONNECTION, KEY_ESC}, {SETUP_PAGE_FONTS, KEY_ESC},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        // Without Glyph Aid the font page stays up to tell so.
        Start("US", c.page != SETUP_PAGE_FONTS);
        // Listed after Start, so that whatever the fixture itself puts on the drive is not taken
        // for the wizard's doing.
        const std::string drive = DriveListing();
        std::string text1, title1, text2;
        driver.Keys(c.page, {c.cancelKey});
        // The 1 picks the second button, No. The page has to be there still for the press that
        // follows.
        driver.Answer(&text1, &title1, 1);
        // The second way to cancel, by the button this time. It has to ask again rather than
        // remember the earlier answer, which text2 shows.
        driver.Press(c.page, 2);
        driver.Answer(&text2, nullptr, 0);
        EXPECT_EQ(Run(c.page), 0u);
        EXPECT_EQ(text1, question);
        EXPECT_EQ(title1, title);
        EXPECT_EQ(text2, question);
        EXPECT_EQ(Posted().quits, 1);
        // A run that ends here must not lead anywhere either, so next to the quit no page may be
        // posted.
        EXPECT_TRUE(Posted().pages.empty());
        EXPECT_EQ(+g_Setup.exitCode, 1u);
        EXPECT_EQ(DriveListing(), drive);
        TearDown();
    }
}

// The wizard's first half in one go, as the main window runs it: each
// page the one before posted, moved on with the keys (Enter on the default
// button, arrows in the lists and choices), Back once from the video page.
TEST_F(SetupPages, TheFirstHalfRunsPageAfterPageWithTheKeys) {
    Start("JP");
    g_Setup.listAllDrivers = 1;
    // The starting values differ from where the script ends, module 0 against 1 and LAN against
    // dial-up, so both changed flags have to become 1.
    g_SetupPaths.module = 0;
    strcpy(g_SetupPaths.connection, "LAN");
    strcpy(g_SetupState.connection, "LAN");
    // Entries 4 and 6, the two visits to the video page, get one more step in the loop below,
    // chosen by their position. An entry inserted before them shifts those numbers.
    const std::vector<std::pair<uint32_t, std::vector<uint16_t>>> script = {
        {SETUP_PAGE_OPENING, {KEY_ENTER}},
        {SETUP_PAGE_WELCOME, {KEY_ENTER}},
        {SETUP_PAGE_LIST, {KEY_ENTER}},
        {SETUP_PAGE_EDITION, {KEY_DOWN, KEY_ENTER}},
        {SETUP_PAGE_VIDEO, {KEY_DOWN}},  // then Back, below
        {SETUP_PAGE_EDITION, {KEY_ENTER}},
        {SETUP_PAGE_VIDEO, {KEY_TAB, KEY_DOWN}},
        {SETUP_PAGE_CONNECTION, {KEY_DOWN, KEY_ENTER}},
    };
    std::vector<uint32_t> ran;
    uint32_t page = SETUP_PAGE_OPENING;
    for (size_t i = 0; i < script.size(); i++) {
        // The page is the one the run before has posted. Stopping at a mismatch keeps keys meant
        // for one page from being queued for another.
        ASSERT_EQ(page, script[i].first) << "step " << i;
        ran.push_back(page);
        for (uint16_t k : script[i].second) driver.Keys(page, {k});
        // Back comes after Down has moved the driver selection, and that move has to be forgotten.
        if (i == 4) driver.Press(page, 5);
        if (i == 6) driver.Keys(page, {KEY_ENTER});
        page = Run(page);
    }
    EXPECT_EQ(page, (uint32_t)SETUP_PAGE_DIALUP);
    EXPECT_EQ(+Posted().openingOver, 1);
    EXPECT_EQ(Posted().quits, 0);
    EXPECT_EQ(+g_SetupPaths.module, 1u);
    // The edition page is passed twice, the second time with Enter alone. The flag set on the
    // first visit has to outlast that visit without a change.
    EXPECT_EQ(+g_SetupState.moduleChanged, 1u);
    // The driver is still the first one, so the move given up with Back has left no trace. The 1
    // in mono comes from the second visit, where Tab leads to the modes and Down to the second of
    // them, the monochrome one.
    EXPECT_STREQ(g_SetupState.video, "VGA");
    EXPECT_EQ(+g_SetupValues.mono, 1u);
    EXPECT_EQ(std::string(g_SetupState.connection), Sjis("ダイアルアップ"));
    EXPECT_EQ(+g_SetupState.connectionChanged, 1u);
    EXPECT_EQ(+g_Setup.exitCode, 0u);
}

// ---- page 518 ----

TEST_F(SetupPages, TheEditionPageStoresTheModuleAndWhetherItChanged) {
    struct Case {
        const char* name;
        uint32_t module;
        uint32_t click;  // 0 none, else the radio button clicked
        uint32_t stored, changed;
    } cases[] = {
        {"full kept", 1, 0, 1, 0},
        {"reduced kept", 0, 0, 0, 0},
        {"full to reduced", 1, 1, 0, 1},
        {"reduced to full", 0, 2, 1, 1},
    };
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_SetupPaths.module = c.module;
        // Set back by hand, since one Start serves all rows and a visit without a change does not
        // clear the flag.
        g_SetupState.moduleChanged = 0;
        // Radio button 1 stands for module 0 and button 2 for module 1. The two numbers add up to
        // 3, so 3 - current below is the other button: 3 - 2 = 1.
        const uint32_t current = c.module == 1 ? 2 : 1;
        // Each value starts as the opposite of what is expected, so the test fails if the step
        // that sets them does not run.
        bool checked = false, focused = false, other = true;
        // Queued before the click, so it sees the choice as the page opened with it.
        driver.On(SETUP_PAGE_EDITION, [&](VuHandle d) {
            checked = Checked(d, current);
            other = Checked(d, 3 - current);
            focused = Focused(d, current);
        });
        if (c.click) driver.Click(SETUP_PAGE_EDITION, c.click);
        driver.Press(SETUP_PAGE_EDITION, 1);
        EXPECT_EQ(Run(SETUP_PAGE_EDITION), (uint32_t)SETUP_PAGE_VIDEO);
        EXPECT_TRUE(checked);
        EXPECT_FALSE(other);
        EXPECT_TRUE(focused);
        EXPECT_EQ(+g_SetupPaths.module, c.stored);
        EXPECT_EQ(+g_SetupState.moduleChanged, c.changed);
    }
}

// ---- page 506 ----

const char kNoVesa[] = "[Display]\nVESA=no\n";
// With this profile the CT driver is expected in the list in addition to the two an ordinary test
// PC offers.
const char kFlatPanel[] = "[Display]\nFlatPanel=yes\n";

// Only the last character needs converting to the page's code page; the size and number in front
// are plain ASCII and are the same in both encodings.
std::string Colours(const char* mode) { return mode + Sjis("色"); }

TEST_F(SetupPages, TheVideoPageListsTheDriversTheHardwareHas) {
    // The hardware decides the list: without VESA only VGA is left, and a flat panel adds the CT
    // driver. The second row has the same plain hardware as the first and yet gets all four
    // drivers, through the switch alone.
    struct Case {
        const char* name;
        const char* profile;
        bool listAll;
        std::vector<std::string> drivers;
    } cases[] = {
        {"plain VGA", kNoVesa, false, {"VGA"}},
        {"plain VGA, iv", kNoVesa, true, {"VGA", "SVGA(VESA)", "KVA", "CT(MinibookM7)"}},
        {"VESA", nullptr, false, {"VGA", "SVGA(VESA)"}},
        {"flat panel", kFlatPanel, false, {"VGA", "SVGA(VESA)", "CT(MinibookM7)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start("US", true, c.profile);
        g_Setup.listAllDrivers = c.listAll;
        std::vector<std::string> drivers, modes;
        driver.On(SETUP_PAGE_VIDEO, [&](VuHandle d) {
            drivers = ListItems(d, 2);
            modes = ListItems(d, 4);
            // Nothing is stored yet, so the first entry of each list has to be selected.
            EXPECT_EQ(ListSelection(d, 2), 0);
            EXPECT_EQ(ListSelection(d, 4), 0);
        });
        driver.Press(SETUP_PAGE_VIDEO, 1);
        EXPECT_EQ(Run(SETUP_PAGE_VIDEO), (uint32_t)SETUP_PAGE_CONNECTION);
        EXPECT_EQ(drivers, c.drivers);
        EXPECT_EQ(modes,
                  (std::vector<std::string>{Sjis("640x480x16色"), Sjis("640x480x16階調モノクロ")}));
        // Next without any move stores what was selected on opening: the first driver at 640x480
        // in colour, hence mono 0.
        EXPECT_STREQ(g_SetupState.video, "VGA");
        EXPECT_EQ(+g_SetupState.screenWidth, 640);
        EXPECT_EQ(+g_SetupState.screenHeight, 480);
        EXPECT_EQ(+g_SetupValues.mono, 0u);
        TearDown();
    }
}

// The modes follow the driver chosen with the keys; Next stores the
// driver, the size and mono.
TEST_F(SetupPages, TheVideoPageStoresTheDriverAndModeChosen) {
    // The two counts are Down presses from the first entry. In the row for 800x600, one press
    // reaches SVGA(VESA) and one more in its modes goes from 640x480 to 800x600. Three presses
    // reach the CT driver, the fourth in the full list. An empty list of modes means that they are
    // not compared.
    struct Case {
        const char* name;
        bool listAll;
        int driverDowns, modeDowns;
        std::vector<std::string> modes;
        const char* video;
        int32_t width, height;
        uint32_t mono;
    } cases[] = {
        {"VGA colour", false, 0, 0, {}, "VGA", 640, 480, 0},
        {"VGA mono", false, 0, 1, {}, "VGA", 640, 480, 1},
        {"SVGA 800",
         false,
         1,
         1,
         {Colours("640x480x256"), Colours("800x600x256"), Colours("1024x768x256")},
         "SVGA(VESA)",
         800,
         600,
         0},
        {"iv CT", true, 3, 0, {Colours("640x480x256")}, "CT(MinibookM7)", 640, 480, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start();
        g_Setup.listAllDrivers = c.listAll;
        g_SetupValues.mono = 0;
        std::vector<std::string> modes;
        // One key a step: each move refills the mode list.
        for (int i = 0; i < c.driverDowns; i++) driver.Keys(SETUP_PAGE_VIDEO, {KEY_DOWN});
        // Tab comes after the driver has been chosen, since the modes to move through are those of
        // that driver.
        driver.Keys(SETUP_PAGE_VIDEO, {KEY_TAB});
        driver.On(SETUP_PAGE_VIDEO, [&](VuHandle d) {
            modes = ListItems(d, 4);
            EXPECT_TRUE(Focused(d, 4));
        });
        for (int i = 0; i < c.modeDowns; i++) driver.Keys(SETUP_PAGE_VIDEO, {KEY_DOWN});
        // Enter is pressed with the focus still in the mode list and has to work as Next from
        // there.
        driver.Keys(SETUP_PAGE_VIDEO, {KEY_ENTER});
        EXPECT_EQ(Run(SETUP_PAGE_VIDEO), (uint32_t)SETUP_PAGE_CONNECTION);
        if (!c.modes.empty()) {
            EXPECT_EQ(modes, c.modes);
        }
        EXPECT_STREQ(g_SetupState.video, c.video);
        EXPECT_EQ(+g_SetupState.screenWidth, c.width);
        EXPECT_EQ(+g_SetupState.screenHeight, c.height);
        EXPECT_EQ(+g_SetupValues.mono, +c.mono);
        TearDown();
    }
}

// The stored driver and width are selected when the page opens; the KVA
// driver's choice is told in a message box.
TEST_F(SetupPages, TheVideoPageSelectsTheStoredModeAndTellsOfKva) {
    Start();
    g_Setup.listAllDrivers = 1;
    strcpy(g_SetupState.video, "KVA");
    // The width alone is set to pick the mode: 1024 is the third of the widths 640, 800 and 1024,
    // hence index 2. Next then stores the height of 768 that belongs to it.
    g_SetupState.screenWidth = 1024;
    // Starts at -1, which is no list position, so a step that did not run cannot look like a
    // selection of the first entry.
    int32_t driverAt = -1, modeAt = -1;
    std::string text, title;
    driver.On(SETUP_PAGE_VIDEO, [&](VuHandle d) {
        driverAt = ListSelection(d, 2);
        modeAt = ListSelection(d, 4);
        // Enter is typed in the same step that has read the selections, so nothing can change them
        // in between.
        Type({KEY_ENTER});
    });
    driver.Answer(&text, &title);
    EXPECT_EQ(Run(SETUP_PAGE_VIDEO), (uint32_t)SETUP_PAGE_CONNECTION);
    // Third in the full list of VGA, SVGA(VESA), KVA and CT(MinibookM7), hence 2. The switch is on
    // because KVA is not offered on the ordinary test PC.
    EXPECT_EQ(driverAt, 2);
    EXPECT_EQ(modeAt, 2);
    EXPECT_EQ(text,
              Sjis("Nimbro KVA ドライバーが選択されました。\n\nNimbro オンライン・ヘルプ の FAQ "
                   "（よくある質問とその答え）内の KVA ドライバーに関する情報をご覧ください。\n"));
    EXPECT_EQ(title, Sjis("ビデオの設定"));
    EXPECT_STREQ(g_SetupState.video, "KVA");
    EXPECT_EQ(+g_SetupState.screenWidth, 1024);
    EXPECT_EQ(+g_SetupState.screenHeight, 768);
}

// Without the switch the KVA driver's modes follow what the start's probe
// found: 800x600 only through the adapter's BIOS, 1024x768 only with 1 MB.
TEST_F(SetupPages, TheKvaModesFollowTheProbe) {
    struct Case {
        const char* name;
        const char* profile;
        std::vector<std::string> modes;
    } cases[] = {
        {"BIOS, 1 MB",
         "[Display]\nVESA=no\n[KVA]\nPresent=yes\nMemory=1024\n",
         {Colours("640x480x256"), Colours("800x600x256"), Colours("1024x768x256")}},
        {"BIOS, 512 KB",
         "[Display]\nVESA=no\n[KVA]\nPresent=yes\nMemory=512\n",
         {Colours("640x480x256"), Colours("800x600x256")}},
        {"slot search only",
         "[Display]\nVESA=no\n[KVA]\nPresent=yes\nBIOS=no\nMemory=512\n",
         {Colours("640x480x256")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start("US", true, c.profile);
        // The page goes by what this call leaves in the records, so it has to come after Start has
        // set up the hardware and before the page is run.
        SetupProbeDisplay(&g_SetupValues, &g_SetupState, &g_SetupPaths);
        // With the driver stored beforehand, the page opens with KVA selected and its modes
        // listed, and no key is needed.
        strcpy(g_SetupState.video, "KVA");
        std::vector<std::string> drivers, modes;
        driver.On(SETUP_PAGE_VIDEO, [&](VuHandle d) {
            drivers = ListItems(d, 2);
            modes = ListItems(d, 4);
        });
        // Back rather than Next, because Next with KVA chosen brings up a message box that would
        // need an answer.
        driver.Press(SETUP_PAGE_VIDEO, 5);
        EXPECT_EQ(Run(SETUP_PAGE_VIDEO), (uint32_t)SETUP_PAGE_EDITION);
        // VESA=no takes SVGA(VESA) out of the list and the adapter that is present adds KVA, in
        // all three rows.
        EXPECT_EQ(drivers, (std::vector<std::string>{"VGA", "KVA"}));
        EXPECT_EQ(modes, c.modes);
        TearDown();
    }
}

// ---- page 507 ----

TEST_F(SetupPages, TheConnectionPageStoresTheTypeAndLeadsToItsPage) {
    const std::string dialUp = Sjis("ダイアルアップ");
    // The rows use this text both as input and as expected result, so the test stops here if the
    // program's own constant differs from it.
    ASSERT_EQ(std::string(kSetupDialUp), dialUp);
    // The moves count from the entry the page selects: with LAN stored, one Down reaches dial-up.
    // The last row has nothing stored and presses nothing, so the first entry has to be selected
    // by itself.
    struct Case {
        const char* name;
        std::string current, installed;
        int downs;  // from the selection
        std::string stored;
        uint32_t next, changed;
    } cases[] = {
        {"LAN kept", "LAN", "LAN", 0, "LAN", SETUP_PAGE_LAN, 0},
        {"LAN to dial-up", "LAN", "LAN", 1, dialUp, SETUP_PAGE_DIALUP, 1},
        {"dial-up kept", dialUp, dialUp, 0, dialUp, SETUP_PAGE_DIALUP, 0},
        {"none yet, first", "", "", 0, "LAN", SETUP_PAGE_LAN, 1},
    };
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        strcpy(g_SetupState.connection, c.current.c_str());
        strcpy(g_SetupPaths.connection, c.installed.c_str());
        g_SetupState.connectionChanged = 0;
        std::vector<std::string> items;
        driver.On(SETUP_PAGE_CONNECTION, [&](VuHandle d) { items = ListItems(d, 2); });
        // A count of 0 makes an empty list, so no key is sent.
        driver.Keys(SETUP_PAGE_CONNECTION, std::vector<uint16_t>(c.downs, KEY_DOWN));
        driver.Press(SETUP_PAGE_CONNECTION, 1);
        EXPECT_EQ(Run(SETUP_PAGE_CONNECTION), c.next);
        EXPECT_EQ(items, (std::vector<std::string>{"LAN", dialUp}));
        EXPECT_EQ(std::string(g_SetupState.connection), c.stored);
        // In the last row LAN is merely the entry that was selected already, and it still counts
        // as a change because there was no connection before.
        EXPECT_EQ(+g_SetupState.connectionChanged, c.changed);
    }
}

// ---- the glyph check and page 512 ----

// A program made resident after Glyph Aid hooks interrupt 15h in front of
// it and answers the 24-dot glyph request as Glyph Aid does when the DOS
// font's routine could not deliver the glyph: AH 0, AL the routine's code.
struct GlyphTap {
    // Segment of the DOS memory block that holds the handler. It is 0 as long as nothing is
    // installed, and Remove goes by that.
    uint16_t seg = 0;
    // The vector found on installing, with the segment in the upper 16 bits and the offset in the
    // lower. Tap passes requests on to it and Remove puts it back.
    uint32_t prev = 0;
    uint16_t answer24 = 0;  // 0 passes the request on

    // Runs on the host when the PC reaches the byte placed by Install. It is static because the
    // trap takes a plain function; the object it works for comes back through ctx.
    static void Tap(PcRegs* r, void* ctx) {
        GlyphTap* t = (GlyphTap*)ctx;
        // 0x18 is 24, so DX 0x1818 names the 24-dot size in both halves. Requests for other sizes
        // and other functions of interrupt 15h go on to the handler before, as everything does
        // while answer24 is 0.
        if (r->ax == 0x500A && r->dx == 0x1818 && t->answer24) {
            r->ax = t->answer24;
            // Carry clear says that the call as such went well, which leaves AX as the only sign
            // of the missing glyph. A check that looked at carry alone would take the glyph for
            // delivered.
            r->eflags &= ~PC_FLAG_CF;
            return;
        }
        // The earlier handler gets the caller's registers as they are and answers in the same
        // structure, so the caller cannot tell that the tap was in between.
        PcFarCallReal((uint16_t)(t->prev >> 16), (uint16_t)t->prev, r);
    }
    void Install() {
        PcRegs r = {};
        // DOS function 48h allocates memory in paragraphs of 16 bytes. One is plenty for a handler
        // of a single byte. Carry set would mean that there was no memory.
        r.ah = 0x48;
        r.bx = 1;
        PcInt86Real(0x21, &r);
        ASSERT_FALSE(r.eflags & PC_FLAG_CF);
        seg = r.ax;
        // The work is done by the trap at this address; the instruction below it returns to the
        // program that raised the interrupt.
        PcPoke8(PcSegOff(seg, 0), 0xCF);  // IRET
        ASSERT_TRUE(PcSetTrap(PcSegOff(seg, 0), Tap, this));
        r = {};
        // DOS function 35h returns the vector of interrupt 15h in ES:BX. It has to be read before
        // the call below replaces it, or there would be nothing to pass requests on to.
        r.ax = 0x3515;
        PcInt86Real(0x21, &r);
        prev = (uint32_t)r.es << 16 | r.bx;
        r = {};
        // DOS function 25h sets the vector to DS:DX, here seg:0, where the trap is already
        // waiting.
        r.ax = 0x2515;
        r.ds = seg;
        r.dx = 0;
        PcInt86Real(0x21, &r);
    }
    void Remove() {
        // Nothing to undo without a successful allocation or after an earlier Remove.
        if (!seg) return;
        PcRegs r = {};
        // The old vector goes back before the trap is cleared, so no interrupt 15h can arrive at
        // the handler while nothing answers there.
        r.ax = 0x2515;
        r.ds = (uint16_t)(prev >> 16);
        r.dx = (uint16_t)prev;
        PcInt86Real(0x21, &r);
        PcClearTrap(PcSegOff(seg, 0));
        seg = 0;
    }
};

TEST_F(SetupPages, TheGlyphCheckTakesTheWholeAnswer) {
    // The last row is the one that needs the whole answer: Glyph Aid is resident and the call
    // succeeds, but AX comes back as 1 instead of 0, and only the 24-dot size may count as
    // missing.
    struct Case {
        const char* name;
        bool glyphAid;
        uint16_t answer24;
        int at12, at24;
    } cases[] = {
        {"Glyph Aid resident", true, 0, 1, 1},
        {"no Glyph Aid", false, 0, 0, 0},
        {"24-dot glyph not delivered", true, 0x0001, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start("US", c.glyphAid);
        GlyphTap tap;
        tap.answer24 = c.answer24;
        // Installed after Start, because the tap has to sit in front of Glyph Aid. It is there in
        // every row, as it changes nothing while answer24 is 0.
        tap.Install();
        EXPECT_EQ(SetupGlyphAvailable(12), c.at12);
        EXPECT_EQ(SetupGlyphAvailable(24), c.at24);
        // Any size is not enough: 16 gets 0 even with Glyph Aid resident.
        EXPECT_EQ(SetupGlyphAvailable(16), 0);
        tap.Remove();
        TearDown();
    }
}

TEST_F(SetupPages, TheFontPageTellsOfMissingFontsAndLeadsToTheCopying) {
    const std::string told = Sjis(
        "ご使用の DOS の 12 ドットフォントおよび 24 ドットフォントが使用可能になっていません。DOS "
        "の 12 "
        "ドットフォント($DBCS12.FNT) および 24 ドットフォント($DBCS24.FNT) "
        "が使用可能になっているかどうかをインストール終了後に確認してください。\n\nご使用システムの"
        "メモリ容"
        "量に余裕がある場合にはこれらのフォントを使用可能にしておくことをお勧めします。\n\n設定の詳"
        "細につい"
        "ては、DOS ユーザーズ・ガイドおよびNimbro for DOS "
        "インストール・ガイドを参照してください。");
    // One missing size is enough for the page to appear, as the last row shows: its 12-dot glyph
    // is there and only the 24-dot one fails.
    struct Case {
        const char* name;
        bool glyphAid;
        uint16_t answer24;
        bool shown;
    } cases[] = {
        {"fonts there", true, 0, false},
        {"no Glyph Aid", false, 0, true},
        {"no 24-dot glyph", true, 0x0001, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start("US", c.glyphAid);
        GlyphTap tap;
        tap.answer24 = c.answer24;
        tap.Install();
        std::string shown;
        // With both fonts there the page must lead on by itself without coming up, so no steps are
        // queued for it.
        if (c.shown) {
            driver.On(SETUP_PAGE_FONTS, [&](VuHandle d) { shown = MleText(d, 3); });
            driver.Press(SETUP_PAGE_FONTS, 1);
        }
        EXPECT_EQ(Run(SETUP_PAGE_FONTS), (uint32_t)SETUP_PAGE_COPY);
        // If the page was not to appear, the text has stayed empty, since no step read it.
        EXPECT_EQ(NoCr(shown), c.shown ? told : "");
        EXPECT_EQ(Posted().pages.size(), 1u);
        tap.Remove();
        TearDown();
    }
}

// ---- page 515 ----

// A copy that fails (here a target no command line may take) is told as a
// failure, never as a completed install; the run ends with exit code 1.
TEST_F(SetupPages, AFailedCopyIsNotReportedComplete) {
    Start();
    strcpy(g_SetupPaths.sourceDir, "C:\\SOURCE");
    strcpy(g_SetupPaths.targetDir, "C:\\NIM|BRO");
    g_SetupPaths.numDisks = 1;
    strcpy(g_SetupState.connection, "LAN");
    strcpy(g_SetupState.video, "VGA");
    const std::string drive = DriveListing();
    std::vector<std::string> texts, titles;
    std::string copying;
    // Called for each message box that comes up, so the test does not depend on how many there
    // are. Enter closes each one, or the run would not end.
    driver.anyBox = [&](VuHandle box) {
        texts.push_back(ItemText(box, 9906));
        char t[256] = "";
        VuQueryWindowText(box, sizeof t, t);
        titles.push_back(t);
        // The copying page is looked up by its number under the desktop while the first box stands
        // over it. Its text is read once; later boxes find the string filled.
        if (!copying.size()) copying = ItemText(VuWindowFromId(VU_HWND_DESKTOP, 515), 1);
        Type({KEY_ENTER});
    };
    EXPECT_EQ(Run(SETUP_PAGE_COPY), 0u);
    EXPECT_EQ(copying, Sjis("　　ファイルをコピーしています。\n\n　　しばらくお待ちください。"));
    // Without any box the loop below would check nothing and back() would be called on an empty
    // list.
    ASSERT_FALSE(texts.empty());
    // Every box is searched, not just the last, as a completion told anywhere along the way would
    // be wrong.
    for (const std::string& t : texts)
        EXPECT_EQ(t.find(Sjis("完了しました")), std::string::npos) << t;
    EXPECT_EQ(titles.back(), Sjis("Nimbro のインストール"));
    EXPECT_EQ(+g_Setup.exitCode, 1u);
    EXPECT_EQ(Posted().quits, 1);
    EXPECT_TRUE(Posted().pages.empty());
    EXPECT_EQ(DriveListing(), drive);
}

// A copy that succeeds ends with the completion text (on the handheld
// model in two boxes), exit code 0 and the quit; for an existing
// installation the main window is hidden while the page works.
TEST_F(SetupPages, ACopyThatSucceedsIsToldCompleteAndEndsTheRun) {
    const std::string complete = Sjis(
        "Nimbro "
        "のインストールは完了しました。\nインストール・プログラムを終了します。終了後、設定を有効に"
        "する"
        "ため DOS を再起動してください。\n\nLAN 接続の場合は、DOS の再起動の前に "
        "CONFIG.SYS、PROTOCOL.INI "
        "を編集してネットワーク・ドライバーを有効にしてください。詳細については、ネットワーク・ドラ"
        "イバー付属"
        "の説明書および Nimbro for DOS インストール・ガイドを参照してください。\n\nNimbro "
        "を起動するには、'NIMBRO' と入力し、Enter "
        "キーを押してください。設定の変更をするには、'CONFIG' "
        "と入力し、Enter キーを押してください 。\n");
    const std::string last =
        Sjis("\n「了解」を選択すると、インストール・プログラムを終了します。\n");
    const std::string handheld = Sjis(
        "Minibook M7 の、工場出荷時の AUTOEXEC.BAT には次のような行が含まれています。\n\n     IF "
        "EXIST "
        "C:\\QK\\QK.BAT C:\\QK\\QK.BAT\n\nこのまま QK.BAT が実行されると、Nimbro "
        "のインスト－ル・プログラ"
        "ムが AUTOEXEC.BAT の最後尾に追加した行が実行されないため、Nimbro "
        "が起動できません。このような場合に"
        "は、上記の行を Nimbro "
        "のインストール・プログラムが追加した行よりも後尾に移動してください。\n");
    // The texts column has one entry for each box in the order they come. The sentence about
    // leaving the program closes the last box only, so on the handheld model it moves from the
    // completion text to the note. Rows that leave out listAll get 0.
    struct Case {
        const char* name;
        const char* profile;
        uint32_t existing;
        std::vector<std::string> texts;
        uint32_t listAll = 0;
    } cases[] = {
        {"new", nullptr, 0, {complete + last}},
        {"existing", nullptr, 1, {complete + last}},
        {"handheld", "[Display]\nFlatPanel=yes\n", 0, {complete, handheld + last}},
        // The handheld model's note follows the hardware, not the switch
        // that lists every driver.
        {"handheld with iv", "[Display]\nFlatPanel=yes\n", 0, {complete, handheld + last}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // This host directory becomes the PC's drive A, so the disk directory and the batch file
        // have to be in it before Start takes it.
        const std::string a = TestMakeDir("setupa");
        ASSERT_FALSE(a.empty());
        ASSERT_EQ(mkdir((a + "/DISK1").c_str(), 0755), 0);
        // The batch file only makes directories: the one given as its third parameter and DATA and
        // NTSDOS in it. With the target C:\NIMBRO this gives the DATA directory in which
        // NIMBRO.INI is looked for at the end.
        ASSERT_TRUE(TestWriteFile(a + "/NQCOPY.BAT",
                                  "@ECHO OFF\r\nMD %3\r\nMD %3\\DATA\r\nMD %3\\NTSDOS\r\n"));
        Start("US", true, c.profile, a.c_str());
        g_SetupState.mode = c.existing ? SETUP_MODE_OVERWRITE : SETUP_MODE_NEW;
        g_SetupState.existing = c.existing;
        strcpy(g_SetupState.connection, "LAN");
        strcpy(g_SetupPaths.connection, "LAN");
        strcpy(g_SetupState.video, "VGA");
        strcpy(g_SetupPaths.sourceDir, "A:\\");
        strcpy(g_SetupPaths.targetDir, "C:\\NIMBRO");
        g_SetupPaths.numDisks = 1;
        g_Setup.listAllDrivers = c.listAll;
        // Shown beforehand, so that a hidden window seen from a box can only mean that the run has
        // hidden it.
        VuShowWindow(g_Setup.main, 1);
        std::vector<std::string> texts;
        std::vector<int> mainShown;
        driver.anyBox = [&](VuHandle box) {
            texts.push_back(ItemText(box, 9906));
            mainShown.push_back(VuIsWindowVisible(g_Setup.main) ? 1 : 0);
            Type({KEY_ENTER});
        };
        EXPECT_EQ(Run(SETUP_PAGE_COPY), 0u);
        EXPECT_EQ(texts, c.texts);
        // One entry for each box: 0 throughout for an existing installation, 1 throughout for a
        // new one. The handheld model with its two boxes thus expects 1 and 1.
        EXPECT_EQ(mainShown, std::vector<int>(c.texts.size(), +c.existing ? 0 : 1));
        EXPECT_EQ(+g_Setup.exitCode, 0u);
        EXPECT_EQ(Posted().quits, 1);
        EXPECT_TRUE(Posted().pages.empty());
        // The exit code and the texts could be right with nothing written, so the target itself is
        // looked at too.
        EXPECT_NE(TestReadFile(std::string(PcTestDrivePath(2)) + "/NIMBRO/DATA/NIMBRO.INI"), "");
        TearDown();
        // Removed after TearDown, since the PC uses the directory as its drive A until then.
        TestRemoveDir(a);
    }
}

// ---- pictures ----

// Each page whole, margins included, in both modules (the Japanese one in
// the ready drive's fonts with Glyph Aid resident); a repaint leaves no
// graphics or heap block behind. The pointer waits in a corner.
TEST_F(SetupPages, ThePicturesOfThePages) {
    for (const char* country : {"US", "JP"}) {
        SCOPED_TRACE(country);
        Start(country);
        g_Setup.listAllDrivers = 1;
        GlyphTap tap;
        tap.answer24 = 1;  // so that the font page shows its text
        tap.Install();
        for (uint32_t page :
             {SETUP_PAGE_OPENING, SETUP_PAGE_WELCOME, SETUP_PAGE_LIST, SETUP_PAGE_EDITION,
              SETUP_PAGE_VIDEO, SETUP_PAGE_CONNECTION, SETUP_PAGE_FONTS}) {
            SCOPED_TRACE(page);
            uint32_t gfx = 0;
            size_t heap = 0;
            // The counts are taken when the page is already up, so what it holds for as long as it
            // lives is included in them. Then the whole window is marked for painting again, and
            // the next step sees the state after that.
            driver.On(page, [&](VuHandle d) {
                MouseAway();
                gfx = GfxLiveBlocks();
                heap = mallinfo2().uordblks;
                VuInvalidateRect(d, nullptr, 1);
            });
            driver.On(page, [&, page](VuHandle d) {
                // Both counts are compared before Shot is called, because the picture it returns
                // takes heap memory of its own.
                EXPECT_EQ(GfxLiveBlocks(), gfx) << "a graphics block outlived the paint";
                EXPECT_EQ(mallinfo2().uordblks, heap) << "a heap block outlived the paint";
                int w = 0, h = 0;
                const std::vector<uint32_t> got = Shot(d, &w, &h);
                EXPECT_TRUE(
                    TestMatchesPicture(got, w, h, NIMBRO_SETUP_DATA,
                                       "pages-" + std::to_string(page) + "-" + country + ".png"));
                // Ends the page: Esc leads on from the opening and brings up the Cancel question
                // on the others.
                Type({KEY_ESC});
            });
            // The opening asks nothing on Esc, so an answer queued for it would be left over for
            // the next page.
            if (page != SETUP_PAGE_OPENING) driver.Answer(nullptr, nullptr, 0);
            Run(page);
        }
        // Taken out while the PC is still there, since the interrupt vector is put back through
        // DOS.
        tap.Remove();
        TearDown();
    }
}

}  // namespace
