// The browser program's main window on a test PC: the start-up order and
// its failure texts, the status fields' places, the progress callback's
// status line and busy greying, commands and keys through real messages,
// the typed-URL and home-page rules, the menu-less layout and the lock.
// The program starts as it does on the ready drive: its profile named by
// LW_INI, the window system's by MVU_INI, modules and fonts on drive D.
#include <gtest/gtest.h>
#include <malloc.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "br_frame.h"
#include "br_main.h"
#include "br_program_fixture.h"
#include "br_settings.h"
#include "br_sock.h"
#include "br_stub.h"
#include "ctl.h"
#include "doc_load.h"
#include "doc_nav.h"
#include "doc_page.h"
#include "gfx_draw.h"
#include "gfx_internal.h"
#include "glyphaid.h"
#include "pc/pc.h"
#include "pc/pctest.h"
#include "test_files.h"
#include "pc/pctest_net.h"
#include "stub.h"
#include "vu.h"
#include "vu_paint.h"
#include "vu_pos.h"

const int g_StubDialUp = 0;

namespace {

// A test PC with the browser's files: drive C a fresh folder holding the two
// profiles (and whatever a test adds), drive D the build's drive tree; lan:
// the LAN stub answers in this process, on the PC's network kit.
struct BrowserPc : brtest::BrowserPc {
    bool Boot(const std::string& browser, const std::string& country = "JP", bool lan = false,
              bool withLwIni = true) {
        return brtest::BrowserPc::Boot(browser, country, lan, lan, withLwIni);
    }
};

// What the program prints on the console while it runs to its end.
std::string RunToEnd(int* exitCode) {
    testing::internal::CaptureStdout();
    *exitCode = BrRunProgram(nullptr);
    return testing::internal::GetCapturedStdout();
}

struct Program : ::testing::Test {
    BrowserPc pc;
    bool started = false;

    // glyphs: Glyph Aid resident, as AUTOEXEC.BAT makes it on the ready
    // drive, so that the Japanese fonts and their glyphs are there.
    void Start(const std::string& browser = "", bool lan = false, const char* country = "JP",
               bool glyphs = false) {
        ASSERT_TRUE(pc.Boot(browser, country, lan));
        if (glyphs) {
            ASSERT_NE(GaSetUp(false), 0);
        }
        ASSERT_TRUE(BrStartProgram(nullptr));
        started = true;
        Drain();
    }
    void TearDown() override {
        if (started) BrEndProgram();
    }
    void Drain() {
        MessageRec m;
        for (int n = 0; n < 2000 && VuPeekMessage(g_BrMain.anchor, &m, 0, 0, 0, 1); n++)
            VuDispatchMessage(g_BrMain.anchor, &m);
    }
    VuHandle Menu() { return VuWindowFromId(g_BrMain.frame, FID_MENU); }
    uint32_t Attr(uint32_t id) {
        return (uint32_t)VuSendMessage(Menu(), VM_MENUQUERYITEMATTR, id | 0x10000, 0xFFFF);
    }
    void Command(uint32_t id) {
        VuPostMessage(g_BrMain.client, VM_COMMAND, id, 0);
        Drain();
    }
    // A key press as the keyboard layer posts it: a virtual key or a character.
    void Key(uint32_t vk, uint32_t ch = 0, uint32_t mods = 0) {
        VuPostMessage(g_BrMain.client, VM_CHAR, (vk ? 0x02u : 0u) | mods, vk << 16 | ch);
        Drain();
    }
    std::string UrlText() {
        char buf[300] = "";
        VuQueryWindowText(g_BrMain.urlField, sizeof buf, buf);
        return buf;
    }
    size_t Beeps880() {
        PcBeep b[64];
        const size_t n = PcGetBeeps(b, 64);
        size_t k = 0;
        for (size_t i = 0; i < n; i++) k += b[i].frequency == 880;
        return k;
    }
    // Black pixels (the status line's text) of a client rectangle.
    int InkIn(const Rect& r) {
        static std::vector<uint32_t> rgb(1280 * 1024);
        int sw = 0, sh = 0;
        EXPECT_TRUE(PcTestScreen(rgb.data(), &sw, &sh));
        Point p = {0, 0};
        VuMapWindowPoints(g_BrMain.client, VU_HWND_DESKTOP, &p, 1);
        int ink = 0;
        for (int y = r.bottom; y < r.top; y++)
            for (int x = r.left; x < r.right; x++)
                ink += (rgb[(size_t)(sh - 1 - (p.y + y)) * sw + p.x + x] & 0xFFFFFF) == 0;
        return ink;
    }
    Rect StatusLine() {
        Rect c;
        VuQueryWindowRect(g_BrMain.client, &c);
        return BrComputeFieldPlaces(c.right, c.top).status;
    }
    // Fills the status line with its background colour.
    void WhitenStatusLine() {
        PresSpace* ps = VuGetPresSpace(g_BrMain.client);
        Rect r = StatusLine();
        GfxFillRect(ps, &r, 15);
        VuReleasePresSpace(ps);
    }
};

// Keys typed on the PC's keyboard: they wait in the BIOS buffer until a
// modal loop takes them.
void TypeKeys(const std::string& text) {
    static const uint8_t kLetterScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                            0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                            0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    const uint32_t bda = 0x400;
    const uint16_t start = PcPeek16(bda + 0x80), end = PcPeek16(bda + 0x82);
    uint16_t tail = PcPeek16(bda + 0x1C);
    for (char c : text) {
        uint8_t scan;
        switch (c) {
            case '\r': scan = 0x1C; break;
            case 27: scan = 0x01; break;
            case '.': scan = 0x34; break;
            case ':': scan = 0x27; break;
            case '\\': scan = 0x2B; break;
            default: scan = kLetterScan[(c | 0x20) - 'a']; break;
        }
        const uint16_t next = (uint16_t)(tail + 2 >= end ? start : tail + 2);
        PcPoke16(bda + tail, (uint16_t)(scan << 8 | (uint8_t)c));
        tail = next;
    }
    PcPoke16(bda + 0x1C, tail);
}

// ---- start-up ----

TEST(StartUp, WithoutTheBrowserProfileTellsToInstallAndEndsWithZero) {
    BrowserPc pc;
    ASSERT_TRUE(pc.Boot("", "JP", false, false));
    int code = -1;
    const std::string out = RunToEnd(&code);
    EXPECT_EQ(code, 0);
    EXPECT_NE(out.find("必要なファイルが見つかりません。INSTALLを実行してください。"),
              std::string::npos)
        << out;
    EXPECT_EQ(g_BrMain.anchor, nullptr) << "the window system is shut down";
}

TEST(StartUp, WithoutTheMessageModuleSaysSoAndEndsWithZero) {
    BrowserPc pc;
    ASSERT_TRUE(pc.Boot("", "XX"));
    int code = -1;
    const std::string out = RunToEnd(&code);
    EXPECT_EQ(code, 0);
    EXPECT_NE(out.find("Message file(D:\\NIMBRO\\NQRESXX) can't be loaded\n"), std::string::npos)
        << out;
    EXPECT_NE(out.find("Failed to load message resource.\n"), std::string::npos) << out;
}

TEST_F(Program, StartsTheMainWindowWithTheWindowSystemValueItKeeps) {
    Start();
    ASSERT_NE(g_BrMain.frame, 0u);
    ASSERT_NE(g_BrMain.client, 0u);
    EXPECT_EQ(VuQuerySysValue(g_BrMain.anchor, 35), 40);
    EXPECT_EQ(VuQueryFocus(VU_HWND_DESKTOP), g_BrMain.client);
    EXPECT_EQ(g_ProgressCallback, &BrProgressCallback);
    EXPECT_NE(g_TopFrame, nullptr) << "the page view runs";
    EXPECT_TRUE(g_BrMain.dialup) << "no stub answers: dial-up mode";
    // The toolbar's pictures are ours, handed to the menu-bar items.
    for (uint32_t i = 0; i < BR_TOOLBAR_BUTTONS; i++) {
        MenuItem item = {};
        ASSERT_TRUE(
            VuSendMessage(Menu(), VM_MENUQUERYITEM, 1000 + 10 * i, (uint32_t)(uintptr_t)&item));
        EXPECT_EQ(item.handle, (uint32_t)(uintptr_t)g_BrPictures.toolbar[i]) << i;
        EXPECT_NE(item.handle, 0u) << i;
    }
    EXPECT_EQ(g_BrPictures.animationCount, 15);
}

// An animation module of its own beside the message module: its frames
// and its colours replace the browser's.
TEST_F(Program, AnAnimationModuleGivesFramesAndColours) {
    ASSERT_TRUE(pc.Boot(""));
    // The message module and the animation module in C:\, made by the
    // resource compiler from a source of the test's own.
    const std::string nimbro = std::string(NIMBRO_DRIVE_C) + "/NIMBRO/";
    TestWriteFile(pc.dir + "/NQRESJP.RES", TestReadFile(nimbro + "NQRESJP.RES"));
    TestWriteFile(pc.dir + "/NIMBRO.INI", "[Nimbro]\r\nnimbrodir=C:\\\r\n");
    const uint16_t range[2] = {700, 702};
    TestWriteFile(pc.dir + "/range.bin", std::string((const char*)range, sizeof range));
    const int32_t colours[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    TestWriteFile(pc.dir + "/colours.bin", std::string((const char*)colours, sizeof colours));
    std::string source = "RESOURCE 9 399 \"range.bin\"\nRESOURCE 9 398 \"colours.bin\"\n";
    for (int i = 0; i < 3; i++) {
        const std::string png = "img10" + std::to_string(5 + i) + ".png";
        TestWriteFile(pc.dir + "/" + png, TestReadFile(std::string(NIMBRO_IMAGE_DIR) + "/" + png));
        source += "BITMAP " + std::to_string(700 + i) + " \"" + png + "\"\n";
    }
    TestWriteFile(pc.dir + "/custom.rc", source);
    ASSERT_EQ(system((std::string(NIMBRO_RC_TOOL) + " -o " + pc.dir + "/NQCUSTOM.RES " + pc.dir +
                      "/custom.rc")
                         .c_str()),
              0);
    ASSERT_TRUE(BrStartProgram(nullptr));
    started = true;
    Drain();
    EXPECT_EQ(g_BrPictures.animationCount, 3);
    // 20 pixels wide; the height at least twice the start height of 18.
    EXPECT_EQ(g_BrPictures.frameWidth, 20);
    EXPECT_EQ(g_BrPictures.frameHeight, 36);
    for (int i = 0; i < 10; i++) EXPECT_EQ(g_BrPictures.colours[i], i + 1) << i;
    BrEndProgram();
    started = false;
    // Without the module: the message module's fifteen frames, (2 x 18 + 4)
    // pixels square, and the default colours.
    remove((pc.dir + "/NQCUSTOM.RES").c_str());
    ASSERT_TRUE(BrStartProgram(nullptr));
    started = true;
    EXPECT_EQ(g_BrPictures.animationCount, 15);
    EXPECT_EQ(g_BrPictures.frameWidth, 40);
    EXPECT_EQ(g_BrPictures.frameHeight, 40);
    const int32_t kDefault[10] = {-1, 15, -1, 15, -1, 15, -1, 15, 8, 15};
    for (int i = 0; i < 10; i++) EXPECT_EQ(g_BrPictures.colours[i], kDefault[i]) << i;
}

// The colour switch reloads the toolbar's pictures; one that cannot be
// loaded again leaves the menu bar with the picture it had, never with a
// freed one.
TEST_F(Program, ToolbarPicturesThatCannotBeReloadedStayAsTheyWere) {
    ASSERT_TRUE(pc.Boot(""));
    const std::string nimbro = std::string(NIMBRO_DRIVE_C) + "/NIMBRO/";
    TestWriteFile(pc.dir + "/NQRESJP.RES", TestReadFile(nimbro + "NQRESJP.RES"));
    TestWriteFile(pc.dir + "/NIMBRO.INI", "[Nimbro]\r\nnimbrodir=C:\\\r\n");
    ASSERT_TRUE(BrStartProgram(nullptr));
    started = true;
    Drain();
    remove((pc.dir + "/NQRESJP.RES").c_str());
    TypeKeys("\r");  // the colour switch's notice
    Command(1101);
    for (uint32_t i = 0; i < BR_TOOLBAR_BUTTONS; i++) {
        MenuItem item = {};
        ASSERT_TRUE(
            VuSendMessage(Menu(), VM_MENUQUERYITEM, 1000 + 10 * i, (uint32_t)(uintptr_t)&item));
        EXPECT_NE(item.handle, 0u) << i;
        EXPECT_EQ(item.handle, (uint32_t)(uintptr_t)g_BrPictures.toolbar[i]) << i;
    }
    VuInvalidateRect(Menu(), nullptr, 1);
    Drain();
}

// ---- status fields ----

struct Placed {
    int32_t x, y, cx, cy;
};

Placed PlaceOf(VuHandle w) {
    PositionRec p = {};
    VuQueryWindowPos(w, &p);
    return {p.x, p.y, p.cx, p.cy};
}

void ExpectPlaced(VuHandle w, Placed want, const char* what) {
    const Placed got = PlaceOf(w);
    EXPECT_EQ(got.x, want.x) << what;
    EXPECT_EQ(got.y, want.y) << what;
    EXPECT_EQ(got.cx, want.cx) << what;
    EXPECT_EQ(got.cy, want.cy) << what;
}

TEST_F(Program, StatusFieldsLieWhereTheClientSizeSays) {
    Start();
    // "E" measures 7 by 13 pixels, so the character height is 19 (twice 13
    // plus 4 is below 40); the animation square was sized before, with the
    // start height 18: 40 pixels.
    ASSERT_EQ(g_BrMain.charWidth, 7);
    ASSERT_EQ(g_BrMain.charHeight, 19);
    ASSERT_EQ(g_BrPictures.frameWidth, 40);
    ASSERT_EQ(g_BrPictures.frameHeight, 40);
    struct Case {
        int32_t w, h;
        Placed url, title, anime, time, prog;
        Rect view;
    };
    const Case cases[] = {
        {640,
         440,
         {4, 396, 588, 18},
         {4, 418, 588, 18},
         {596, 396, 40, 40},
         {574, 4, 62, 19},
         {507, 4, 62, 19},
         {0, 27, 640, 392}},
        {400,
         300,
         {4, 256, 348, 18},
         {4, 278, 348, 18},
         {356, 256, 40, 40},
         {334, 4, 62, 19},
         {267, 4, 62, 19},
         {0, 27, 400, 252}},
    };
    for (const Case& c : cases) {
        VuSetWindowPos(g_BrMain.client, 0, 0, 0, c.w, c.h, VU_POS_SIZE);
        Drain();
        ExpectPlaced(g_BrMain.urlField, c.url, "URL field");
        ExpectPlaced(g_BrMain.titleField, c.title, "TitleField");
        ExpectPlaced(g_BrMain.animeField, c.anime, "AnimeField");
        ExpectPlaced(g_BrMain.timeField, c.time, "TimeField");
        ExpectPlaced(g_BrMain.progField, c.prog, "ProgField");
        EXPECT_EQ(g_BrMain.view.left, c.view.left) << c.w;
        EXPECT_EQ(g_BrMain.view.bottom, c.view.bottom) << c.w;
        EXPECT_EQ(g_BrMain.view.right, c.view.right) << c.w;
        EXPECT_EQ(g_BrMain.view.top, c.view.top) << c.w;
    }
}

TEST(ProgressBar, FillsItsShareOfTheFieldEvenForLargeCounts) {
    struct Case {
        int32_t width, current, total, fill;
    } cases[] = {
        {71, 0, 100, 0},
        {71, 50, 100, 36},
        {71, 100, 100, 71},
        {71, 200, 100, 71},  // more than announced: full
        {71, 300000000, 300000000, 71},
        {71, 150000000, 300000000, 36},
        {71, 2000000000, 2100000000, 67},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BrProgressFillWidth(c.width, c.current, c.total), c.fill)
            << c.current << " of " << c.total;
}

// ---- the progress callback ----

TEST_F(Program, TheSameProgressCodeTwiceDrawsItsTextOnce) {
    // The Japanese texts, in the default font of the ready drive's profile.
    Start("", false, "JP", true);
    // Each step: the code, whether the status line shows ink afterwards.
    struct Step {
        int code;
        int32_t current;
        bool drawn;
    } steps[] = {
        {PC_CONNECTING, 0, true},    {PC_CONNECTING, 0, false},    {PC_REQUEST_SENT, 0, true},
        {PC_RECEIVING, 10, true},    {PC_RECEIVING, 20, true},     {PC_RECEIVING, 20, false},
        {PC_CONNECT_ERROR, 0, true}, {PC_CONNECT_ERROR, 0, false},
    };
    g_LoadStatus = LS_LOADING;
    g_LoadTotalBytes = 100;
    int i = 0;
    for (const Step& s : steps) {
        WhitenStatusLine();
        EXPECT_EQ(InkIn(StatusLine()), 0) << "whitened " << i;
        g_LoadCurrentBytes = s.current;
        EXPECT_EQ(BrProgressCallback(s.code), 1);
        EXPECT_EQ(InkIn(StatusLine()) > 0, s.drawn) << "step " << i << " code " << s.code;
        i++;
    }
    g_LoadStatus = LS_DONE;
}

// The busy animation: every progress report moves it on by one picture, at
// most one every 20 hundredths of a second; with animatedindicator off it
// stands still.
TEST_F(Program, TheBusyAnimationMovesOnWithTheProgressReports) {
    for (const bool on : {true, false}) {
        BrowserPc one;
        ASSERT_TRUE(one.Boot(on ? "animatedindicator=on\r\n" : "animatedindicator=off\r\n"));
        ASSERT_TRUE(BrStartProgram(nullptr));
        Drain();
        Rect a;
        VuQueryWindowRect(g_BrMain.animeField, &a);
        VuMapWindowPoints(g_BrMain.animeField, g_BrMain.client, (Point*)&a, 2);
        auto picture = [&] {
            static std::vector<uint32_t> rgb(1280 * 1024);
            int sw = 0, sh = 0;
            EXPECT_TRUE(PcTestScreen(rgb.data(), &sw, &sh));
            Point p = {0, 0};
            VuMapWindowPoints(g_BrMain.client, VU_HWND_DESKTOP, &p, 1);
            std::vector<uint32_t> px;
            for (int y = a.bottom; y < a.top; y++)
                for (int x = a.left; x < a.right; x++)
                    px.push_back(rgb[(size_t)(sh - 1 - (p.y + y)) * sw + p.x + x] & 0xFFFFFF);
            return px;
        };
        std::vector<std::vector<uint32_t>> seen = {picture()};
        g_LoadStatus = LS_LOADING;
        for (int i = 0; i < 3; i++) {
            PcTestAdvanceClock(300);
            EXPECT_EQ(BrProgressCallback(PC_POLL), 1);
            Drain();
            seen.push_back(picture());
            // A second report at once is within the limit: no new picture.
            EXPECT_EQ(BrProgressCallback(PC_POLL), 1);
            Drain();
            EXPECT_EQ(picture(), seen.back()) << "report " << i << " repeated at once";
        }
        g_LoadStatus = LS_DONE;
        for (size_t i = 1; i < seen.size(); i++) {
            if (on)
                EXPECT_NE(seen[i], seen[i - 1]) << "picture " << i;
            else
                EXPECT_EQ(seen[i], seen[0]) << "picture " << i;
        }
        BrEndProgram();
    }
}

TEST_F(Program, BusyGreysTheCommandsThatCannotRunDuringALoad) {
    Start();
    const uint32_t greyed[] = {1063, 1064, 1066, 1067, 1068, 1069, 1118, 1114,
                               1115, 1116, 1117, 1101, 1105, 1091, 1092};
    BrProgressCallback(PC_BUSY_BEGIN);
    EXPECT_TRUE(g_BrMain.busy);
    for (uint32_t id : greyed) EXPECT_TRUE(Attr(id) & MIA_DISABLED) << id;
    EXPECT_FALSE(Attr(1061) & MIA_DISABLED) << "open location stays";
    BrProgressCallback(PC_BUSY_END);
    EXPECT_FALSE(g_BrMain.busy);
    for (uint32_t id : greyed) EXPECT_FALSE(Attr(id) & MIA_DISABLED) << id;
}

TEST_F(Program, ALanStubGreysTheDialUpCommandsAndKeepsThemSoWhenBusyEnds) {
    Start("", true);
    EXPECT_FALSE(g_BrMain.dialup);
    for (uint32_t id : {1091u, 1092u, 1104u}) EXPECT_TRUE(Attr(id) & MIA_DISABLED) << id;
    BrProgressCallback(PC_BUSY_BEGIN);
    BrProgressCallback(PC_BUSY_END);
    for (uint32_t id : {1091u, 1092u, 1104u}) EXPECT_TRUE(Attr(id) & MIA_DISABLED) << id;
}

TEST_F(Program, EscDuringALoadCancelsIt) {
    Start();
    // The pump of the callback dispatches the key: the answer is "cancel".
    VuPostMessage(g_BrMain.client, VM_CHAR, 0x02, 15u << 16);
    EXPECT_EQ(BrProgressCallback(PC_CONNECTING), 0);
    EXPECT_FALSE(g_BrMain.insideCallback);
    EXPECT_EQ(BrProgressCallback(PC_CONNECTING), 1) << "the next step goes on";
}

// ---- commands and keys ----

TEST_F(Program, SelectAllSelectsTheWholeEntryFieldText) {
    Start();
    VuSetWindowText(g_BrMain.urlField, "abcdef");
    VuSetFocus(VU_HWND_DESKTOP, g_BrMain.urlField);
    VuSendMessage(g_BrMain.urlField, VM_ENTRYSETSEL, 2u << 16 | 2, 0);
    Command(1117);
    EXPECT_EQ((uint32_t)VuSendMessage(g_BrMain.urlField, VM_ENTRYQUERYSEL, 0, 0), 6u << 16 | 0);
}

// The refusal of a name of no file, whose box waits for its own key, is
// tested with the other file commands (doc_file_test.cpp).
TEST_F(Program, OpenFileOpensTheChosenFile) {
    ASSERT_TRUE(pc.Boot(""));
    TestWriteFile(pc.dir + "/PAGE.TXT", "a page of the disk\r\n");
    ASSERT_TRUE(BrStartProgram(nullptr));
    started = true;
    Drain();
    TypeKeys("C:\\PAGE.TXT\r");
    Command(1062);
    const char* url = g_TopFrame->url;
    ASSERT_NE(url, nullptr);
    EXPECT_STREQ(url, "file:///C:\\PAGE.TXT");
}

// Saving and viewing the source of a generated page are greyed when its
// pull-down opens, and offered again for a page of the disk.
TEST_F(Program, APullDownGreysWhatAGeneratedPageCannotDo) {
    ASSERT_TRUE(pc.Boot(""));
    TestWriteFile(pc.dir + "/PAGE.TXT", "a page of the disk\r\n");
    ASSERT_TRUE(BrStartProgram("about:"));
    started = true;
    Drain();
    Command(662);
    EXPECT_TRUE(Attr(1063) & MIA_DISABLED);
    EXPECT_TRUE(Attr(1064) & MIA_DISABLED);
    Key(15);
    BrOpenTypedUrl(g_BrMain.client, "file:///C:\\PAGE.TXT");
    Drain();
    Command(662);
    EXPECT_FALSE(Attr(1063) & MIA_DISABLED);
    EXPECT_FALSE(Attr(1064) & MIA_DISABLED);
}

TEST_F(Program, ViewSourceTogglesItsCheckMarkAndANewNavigationClearsIt) {
    Start();
    Command(1064);
    EXPECT_TRUE(g_BrMain.viewSource);
    EXPECT_TRUE(g_BrMain.viewSourceOnce);
    EXPECT_TRUE(Attr(1064) & MIA_CHECKED);
    Command(1064);
    EXPECT_FALSE(g_BrMain.viewSource);
    EXPECT_FALSE(Attr(1064) & MIA_CHECKED);
    Command(1064);
    BrOpenTypedUrl(g_BrMain.client, "about:");
    Drain();
    EXPECT_FALSE(g_BrMain.viewSource);
    EXPECT_FALSE(Attr(1064) & MIA_CHECKED);
}

TEST_F(Program, EncodingCommandsCheckOneItem) {
    Start("encoding=7\r\n");
    EXPECT_EQ(g_Settings.encoding, 0) << "an unknown encoding becomes automatic";
    struct Case {
        uint32_t command;
        int32_t encoding;
        uint32_t checked;
    } cases[] = {{1107, 3, 1107}, {1108, 1, 1108}, {1109, 0, 1109}};
    for (const Case& c : cases) {
        Command(c.command);
        EXPECT_EQ(g_Settings.encoding, c.encoding);
        for (uint32_t id : {1107u, 1108u, 1109u})
            EXPECT_EQ((Attr(id) & MIA_CHECKED) != 0, id == c.checked) << c.command << " " << id;
    }
}

TEST_F(Program, LetterKeysStartAnAddressAndEscEmptiesIt) {
    Start();
    Key(0, 'h');
    EXPECT_EQ(UrlText(), "http://");
    EXPECT_EQ(VuQueryFocus(VU_HWND_DESKTOP), g_BrMain.urlField);
    VuSetFocus(VU_HWND_DESKTOP, g_BrMain.client);
    Key(0, 'F');
    EXPECT_EQ(UrlText(), "file:///");
    VuSetFocus(VU_HWND_DESKTOP, g_BrMain.client);
    Key(0, 'h', 0x10);  // Ctrl+H is not the key
    EXPECT_EQ(UrlText(), "file:///");
    Key(15);
    EXPECT_EQ(UrlText(), "");
    EXPECT_EQ(VuQueryFocus(VU_HWND_DESKTOP), g_BrMain.client);
}

TEST_F(Program, StopPostsEscAndEndsTheBusyState) {
    Start();
    VuSetWindowText(g_BrMain.urlField, "typed");
    g_BrMain.busy = 1;
    Command(1070);
    EXPECT_FALSE(g_BrMain.busy);
    EXPECT_EQ(UrlText(), "") << "Esc outside a load empties the URL field";
}

TEST_F(Program, ArrowAndPageKeysScrollTheFocusedFrame) {
    std::string text;
    for (int i = 0; i < 200; i++) text += "line " + std::to_string(i) + "\r\n";
    ASSERT_TRUE(pc.Boot(""));
    TestWriteFile(pc.dir + "/LONG.TXT", text);
    ASSERT_TRUE(BrStartProgram("file:///C:\\LONG.TXT"));
    started = true;
    Drain();
    Frame* f = g_TopFrame;
    // The frame record is packed: its fields are read by value.
    auto scrollY = [f] { return (int32_t)f->scrollY; };
    const int32_t documentHeight = f->documentHeight, contentHeight = f->contentHeight;
    ASSERT_GT(documentHeight, contentHeight) << "the page is taller than the view";
    PcClearBeeps();
    Key(22);  // Up at the top: refused
    EXPECT_EQ(scrollY(), 0);
    EXPECT_EQ(Beeps880(), 1u);
    Key(24);  // Down
    EXPECT_EQ(scrollY(), 16);
    Key(18);  // Page down
    EXPECT_EQ(scrollY(), 16 + contentHeight);
    Key(19);  // End
    EXPECT_EQ(scrollY(), documentHeight - contentHeight);
    PcClearBeeps();
    Key(24);  // Down at the end: refused
    EXPECT_EQ(Beeps880(), 1u);
    Key(20);  // Home
    EXPECT_EQ(scrollY(), 0);
}

TEST_F(Program, RepaintingTheMainWindowKeepsNothingBehind) {
    Start();
    BrProgressCallback(PC_CONNECTING);         // a status text to draw again
    for (int round = 0; round < 2; round++) {  // the first round warms caches up
        const size_t heap = mallinfo2().uordblks;
        const uint32_t blocks = GfxLiveBlocks();
        VuInvalidateRect(g_BrMain.client, nullptr, 1);
        Drain();
        Rect r = {};
        VuQueryUpdateRect(g_BrMain.client, &r);
        EXPECT_TRUE(r.left == r.right || r.bottom == r.top) << "all painted";
        if (round) {
            EXPECT_EQ(mallinfo2().uordblks, heap) << "no heap block outlives the paint";
            EXPECT_EQ(GfxLiveBlocks(), blocks) << "no region or presentation space either";
        }
    }
}

TEST_F(Program, PaintingUnderTheLockStillValidatesTheWindow) {
    Start();
    VuSendMessage(g_BrMain.client, VM_BRLOCK, 0, 0);
    VuInvalidateRect(g_BrMain.client, nullptr, 0);
    Drain();
    Rect r = {};
    VuQueryUpdateRect(g_BrMain.client, &r);
    EXPECT_TRUE(r.left == r.right || r.bottom == r.top) << "nothing left to paint";
    VuSendMessage(g_BrMain.client, VM_BRUNLOCK, 0, 0);
}

// ---- URLs: typed and the home page ----

TEST_F(Program, ATypedTextWithoutSchemeIsOpenedAsHttp) {
    char tmpl[] = "/tmp/brmain-web-XXXXXX";
    const std::string web = mkdtemp(tmpl);
    TestWriteFile(web + "/page.txt", "hello from the server\n");
    PcTestPythonServers server(std::string(PcTestQuietHandlerPython()) +
                                   "s = http.server.ThreadingHTTPServer(('127.0.0.1', 0), "
                                   "QuietHandler)\n"
                                   "print(s.server_address[1], flush=True)\n"
                                   "s.serve_forever()\n",
                               web);
    ASSERT_EQ(server.ports.size(), 1u);
    Start("", true);
    const std::string typed = "127.0.0.1:" + std::to_string(server.ports[0]) + "/page.txt";
    BrOpenTypedUrl(g_BrMain.client, typed.c_str());
    Drain();
    const char* url = g_TopFrame->url;
    ASSERT_NE(url, nullptr);
    EXPECT_STREQ(url, ("http://" + typed).c_str());
    // Texts with a scheme or a generated page's name are taken as they are.
    BrOpenTypedUrl(g_BrMain.client, "about:");
    Drain();
    url = g_TopFrame->url;
    EXPECT_STREQ(url, "about:");
    system(("rm -rf " + web).c_str());
}

TEST_F(Program, DialUpOpensOnlyAHomePageThatNeedsNoLink) {
    struct Case {
        const char* home;
        bool opened;
    } cases[] = {
        {"file:///C:\\HOME.TXT", true}, {"about:", true},           {"http://127.0.0.1/", false},
        {"HTTP://127.0.0.1/", false},   {"www.example.com", false},
    };
    for (const Case& c : cases) {
        BrowserPc one;
        ASSERT_TRUE(one.Boot(std::string("homepage=") + c.home + "\r\n"));
        TestWriteFile(one.dir + "/HOME.TXT", "home\r\n");
        ASSERT_TRUE(BrStartProgram(nullptr));
        Drain();
        const char* url = g_TopFrame->url;
        EXPECT_EQ(url != nullptr, c.opened) << c.home;
        BrEndProgram();
    }
}

// ---- the navigation entry ----

TEST_F(Program, TargetNamesFindFramesExactlyAndSpecialNamesInAnyCase) {
    ASSERT_TRUE(pc.Boot(""));
    TestWriteFile(pc.dir + "/SET.HTM",
                  "<frameset cols=\"50%,50%\"><frame src=\"A.TXT\" name=\"Main\">"
                  "<frame src=\"B.TXT\" name=\"side\"></frameset>");
    TestWriteFile(pc.dir + "/A.TXT", "left\r\n");
    TestWriteFile(pc.dir + "/B.TXT", "right\r\n");
    TestWriteFile(pc.dir + "/PLAIN.TXT", "no frames\r\n");
    ASSERT_TRUE(BrStartProgram("file:///C:\\PLAIN.TXT"));
    started = true;
    Drain();
    Frame* top = g_TopFrame;
    ASSERT_EQ(top->firstChild, nullptr);
    for (const char* name : {"Main", "_parent", "_top", "anything"})
        EXPECT_EQ(DocTargetFrame(name), top) << name << " in a page without frames";
    BrOpenTypedUrl(g_BrMain.client, "file:///C:\\SET.HTM");
    Drain();
    ASSERT_EQ(g_TopFrame, top);
    Frame* main = top->firstChild;
    ASSERT_NE(main, nullptr);
    Frame* side = main->nextSibling;
    ASSERT_NE(side, nullptr);
    struct Case {
        const char* name;
        Frame* frame;
    } cases[] = {
        {"Main", main},  {"side", side},   {"main", top},    {"_TOP", top},
        {"_Blank", top}, {"_PARENT", top}, {"nowhere", top},
    };
    for (const Case& c : cases) EXPECT_EQ(DocTargetFrame(c.name), c.frame) << c.name;
    char url[8];
    EXPECT_EQ(DocGetCurrentUrl(url, 1), 0) << "too small";
    EXPECT_EQ(DocGetCurrentUrl(url, sizeof url), 1);
    EXPECT_STREQ(url, "file://") << "cut to the buffer";
}

// Addresses asked for while a page loads wait for it; only the last one
// is opened afterwards, in the same navigation.
TEST_F(Program, OfTwoAddressesAskedForDuringALoadOnlyTheSecondIsOpened) {
    ASSERT_TRUE(pc.Boot(""));
    for (const char* name : {"FIRST", "SECOND", "THIRD"})
        TestWriteFile(pc.dir + "/" + name + ".TXT", std::string(name) + std::string(20000, '.'));
    ASSERT_TRUE(BrStartProgram(nullptr));
    started = true;
    Drain();
    // Waiting in the queue: the load's message pump hands them over (a
    // file longer than one block of the reader lets it pump).
    VuPostMessage(g_BrMain.client, VM_BROPENURL, (uint32_t)(uintptr_t) "file:///C:\\SECOND.TXT", 0);
    VuPostMessage(g_BrMain.client, VM_BROPENURL, (uint32_t)(uintptr_t) "file:///C:\\THIRD.TXT", 0);
    g_DocTargetFrame = g_TopFrame;
    // The first load gives way (7) to the last address asked for, whose
    // load answers for the navigation.
    EXPECT_EQ(DocNavigate("file:///C:\\FIRST.TXT"), 1);
    const char* url = g_TopFrame->url;
    ASSERT_NE(url, nullptr);
    EXPECT_STREQ(url, "file:///C:\\THIRD.TXT");
    EXPECT_EQ(g_LoadStatus, LS_DONE);
}

TEST_F(Program, WithoutTheMenuThereIsOnlyTheStatusLine) {
    Start("disablemenu=on\r\n");
    EXPECT_EQ(Menu(), 0u);
    EXPECT_EQ(g_BrMain.urlField, 0u);
    EXPECT_EQ(g_BrMain.titleField, 0u);
    EXPECT_EQ(g_BrMain.animeField, 0u);
    EXPECT_EQ(g_BrMain.timeField, 0u);
    EXPECT_EQ(g_BrMain.progField, 0u);
    Rect c;
    VuQueryWindowRect(g_BrMain.client, &c);
    EXPECT_EQ(g_BrMain.view.bottom, g_BrMain.charHeight + 8);
    EXPECT_EQ(g_BrMain.view.top, c.top) << "no top strip";
    Key(0, 'h');
    EXPECT_EQ(VuQueryFocus(VU_HWND_DESKTOP), g_BrMain.client);
    WhitenStatusLine();
    BrProgressCallback(PC_CONNECTING);
    EXPECT_GT(InkIn(StatusLine()), 0) << "the status line is still written";
}

}  // namespace
