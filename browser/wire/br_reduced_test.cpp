// The reduced browser, linked as NIMBROST.EXE is: its settings know no
// script or viewer keys; pages parsed on its page view keep no script, show
// what "noscript" holds and make no viewer of an applet; its graphics
// engine starts no print job and writes no print file, every call of the
// printing chain it lacks answering 0.
#include <gtest/gtest.h>
#include <pc/pctest.h>
#include <string.h>

#include <string>

#include "br_build.h"
#include "br_settings.h"
#include "br_settings_io.h"
#include "doc_element_dump.h"
#include "doc_page_fixture.h"
#include "font.h"
#include "gfx_dc.h"
#include "gfx_internal.h"
#include "gfx_print.h"
#include "pc/pctest_files.h"
#include "prn_fixture.h"
#include "test_display.h"
#include "vu_dos.h"

namespace {

static_assert(BR_REDUCED, "these tests are built against the reduced libraries");

// The browser's profile on drive C of a test PC.
struct ReducedSettings : ::testing::Test {
    std::string dir, env;
    PcTestMachine* pc = nullptr;
    void Boot(const std::string& profile) {
        char tmpl[] = "/tmp/brreduced-XXXXXX";
        dir = mkdtemp(tmpl);
        PcTestWriteFile(dir + "/MVU.INI", "[VU_ControlPanel]\r\nCountry=JPN\r\n");
        if (!profile.empty()) PcTestWriteFile(dir + "/NQ.INI", profile);
        PcTestConfig c{};
        c.drives[2] = dir.c_str();
        env = std::string("LW_INI=C:\\NQ.INI") + '\0' + "MVU_INI=C:\\MVU.INI" + '\0' + '\0';
        c.environment = env.data();
        pc = new PcTestMachine(&c);
        ASSERT_TRUE(pc->ok);
        memset(&g_Settings, 0, sizeof g_Settings);
        g_SettingFlags1 = g_SettingFlags2 = 0;
    }
    std::string Saved() { return PcTestReadFile(dir + "/NQ.INI"); }
    void TearDown() override {
        if (pc) {
            CfgFreeSettings();
            delete pc;
        }
        system(("rm -rf '" + dir + "'").c_str());
    }
};

const char* const kScriptAndViewerKeys[] = {"javascript",        "js_ns30", "javascriptstacksize",
                                            "javascriptgarbage", "quorra",  "qrraversion2",
                                            "qrraforcehost"};

// What the profile says of scripts and the viewer is neither taken nor
// written back: of the second flags only initialhotspot is read.
TEST_F(ReducedSettings, ScriptAndViewerKeysAreNeitherReadNorWritten) {
    const std::string profile =
        "[Nimbro]\r\nhomepage=hp\r\njavascript=on\r\njs_ns30=on\r\njavascriptstacksize=512\r\n"
        "javascriptgarbage=50\r\nquorra=on\r\nqrraversion2=on\r\nqrraforcehost=qh\r\n"
        "initialhotspot=on\r\n";
    Boot(profile);
    ASSERT_TRUE(CfgReadSettings());
    EXPECT_STREQ(g_Settings.homepage, "hp");
    EXPECT_EQ(g_SettingFlags2, SF2_INITIALHOTSPOT);
    EXPECT_EQ(g_Settings.javascriptstacksize, 0);
    EXPECT_EQ(g_Settings.javascriptgarbage, 0);
    EXPECT_EQ(g_Settings.quorra, 0);
    EXPECT_EQ(g_Settings.qrraversion2, 0);
    EXPECT_EQ(g_Settings.qrraforcehost, nullptr);
    ASSERT_TRUE(CfgWriteSettings());
    // Each such line stays as the file had it.
    const std::string saved = Saved();
    for (const char* line : {"javascript=on\r\n", "js_ns30=on\r\n", "javascriptstacksize=512\r\n",
                             "javascriptgarbage=50\r\n", "quorra=on\r\n", "qrraversion2=on\r\n",
                             "qrraforcehost=qh\r\n"})
        EXPECT_NE(saved.find(line), std::string::npos) << line << saved;
}

TEST_F(ReducedSettings, AnEmptyProfileIsSavedWithoutThem) {
    Boot("");
    ASSERT_TRUE(CfgReadSettings());
    ASSERT_TRUE(CfgWriteSettings());
    const std::string saved = Saved();
    EXPECT_NE(saved.find("anchorunderline=off\r\n[Print]"), std::string::npos) << saved;
    EXPECT_NE(saved.find("imageinhibit=off\r\nhsize="), std::string::npos) << saved;
    for (const char* key : kScriptAndViewerKeys)
        EXPECT_EQ(saved.find(std::string("\n") + key + "="), std::string::npos) << key;
}

// Scripts and the viewer switched on in the settings: the reduced build
// must still have neither.
struct ReducedPages : ::testing::Test {
    PageView v;
    void SetUp() override {
        v.Start();
        g_SettingFlags2 |= SF2_JAVASCRIPT;
        g_Settings.quorra = 1;
    }
    void TearDown() override {
        g_SettingFlags2 = 0;
        BrFreeAllRequests();
    }
    std::string Page(const std::string& html) {
        DocClear(g_TopFrame);
        v.Load(g_TopFrame, html, 0);
        return LeDumpElements(g_TopFrame, false);
    }
};

TEST_F(ReducedPages, ScriptsAppletsAndTheirAttributesDoNothing) {
    struct Case {
        const char* page;
        const char* shown;   // in the element list
        const char* absent;  // nowhere in it
    };
    const Case cases[] = {
        // A script's text is skipped up to its end tag, whatever it says.
        {"<p>before<script>document.write('written')</script>after", "after", "written"},
        {"<script language=JavaScript>var a = '<b>bold</b>'</script>end", "end", "bold"},
        // An unended script hides the rest, as an unended style does.
        {"shown<script>if (a < b) x()", "shown", "x()"},
        // What a page offers browsers without scripts is shown.
        {"<noscript>without scripts</noscript>", "without", "NONE"},
        // An applet is no viewer, its parameters nothing, its content text.
        {"<!-- keyCoral --><applet code=jdkcheck.class width=320 height=200>"
         "<param name=Keyboard value=ZEK106>inside</applet>",
         "inside", "VIEWER"},
        // A script URL is a link like any other; handlers are unknown
        // attributes.
        {"<a href=\"javascript:go()\" onclick=\"return false\">go</a>", "javascript:go()",
         "return false"},
        {"<body onload=\"alert(1)\">loaded", "loaded", "alert"},
    };
    for (const Case& c : cases) {
        const std::string list = Page(c.page);
        EXPECT_NE(list.find(c.shown), std::string::npos) << c.page << "\n" << list;
        EXPECT_EQ(list.find(c.absent), std::string::npos) << c.page << "\n" << list;
    }
}

// A script is skipped as the content of "style" is: the same elements.
TEST_F(ReducedPages, AScriptIsSkippedAsAStyleIs) {
    const std::string script = Page("<p>one<script>document.write('two')</script>three</p>");
    const std::string style = Page("<p>one<style>two</style>three</p>");
    EXPECT_EQ(script, style);
    EXPECT_NE(script.find("TEXT \"three\""), std::string::npos) << script;
}

// A printer of its own, printing to a file; the print-file dialog would
// name C:\OUT.PRN.
int g_fileDialogs;
int SaveToOutPrn(const char*, const char*, char* buf, uint32_t size) {
    ++g_fileDialogs;
    snprintf(buf, size, "C:\\OUT.PRN");
    return 1;
}

struct ReducedPrinting : ::testing::Test {
    void SetUp() override {
        TestDisplayInstall(64, 48, 8);
        PrnTestProfile(PrnTestProfileText(1, 150, 1, 0, 64));
        g_fileDialogs = 0;
    }
    void TearDown() override {
        PrnResetUi();
        PrnFreePrinterTable();
        PrnTestProfileFree();
        GfxResetLinks();
        TestDisplayRemove();
    }
};

TEST_F(ReducedPrinting, APrinterPageRecordsButNoDocumentStarts) {
    PcTestMachine pc;
    ASSERT_TRUE(pc.ok);
    g_prn_ui.file_dialog = SaveToOutPrn;
    PrnLoadPrinterTable(3);
    const uint32_t live = GfxLiveBlocks();
    // The printer list is there: the device context opens at the page size.
    const void* open[1] = {"PLEX"};
    DeviceContext* dc = GfxOpenDeviceContext(nullptr, DC_PRINTER, 0, 1, open, nullptr);
    ASSERT_TRUE(dc);
    EXPECT_EQ(dc->bounds.right, 928);
    EXPECT_EQ(dc->bounds.top, 1320);
    PresSpace* ps = GfxCreatePresSpace(nullptr, dc);
    ASSERT_TRUE(ps);
    // No job can start: the document is refused and nothing is left open.
    EXPECT_EQ(GfxDeviceEscape(dc, ESC_START_DOC, 0, nullptr, nullptr, nullptr), -1);
    EXPECT_FALSE(dc->journal);
    EXPECT_FALSE(dc->print_job);
    for (int32_t code : {ESC_NEW_PAGE, ESC_END_DOC, ESC_ABORT_DOC})
        EXPECT_EQ(GfxDeviceEscape(dc, code, 0, nullptr, nullptr, nullptr), -1) << code;
    GfxDestroyPresSpace(ps);
    GfxCloseDeviceContext(dc);
    EXPECT_EQ(GfxLiveBlocks(), live);
    // No print file was asked for or written.
    EXPECT_EQ(g_fileDialogs, 0);
    uint32_t f, action;
    EXPECT_NE(VuOpenFile("C:\\OUT.PRN", &f, &action, 0, 0, VU_OPEN_EXISTING, VU_MODE_READ, 0), 0);
}

TEST_F(ReducedPrinting, TheJobLanguageAndFileCallsAnswerZero) {
    PcTestMachine pc;
    ASSERT_TRUE(pc.ok);
    PrnLoadPrinterTable(3);
    const void* open[1] = {"PLEX"};
    DeviceContext* dc = GfxOpenDeviceContext(nullptr, DC_PRINTER, 0, 1, open, nullptr);
    ASSERT_TRUE(dc);
    EXPECT_EQ(PrnStartJob(dc, 64 * 1024, "PLEX", PrnFindPrinter("PLEX")), nullptr);
    OrderJournal* j = PrnCreateJournal(928, 1320, 10, 20);
    ASSERT_TRUE(j);
    PrintJob job{};
    EXPECT_EQ(PrnPrintPage(&job, j), 0);
    EXPECT_EQ(PrnEndJob(&job), 0);
    EXPECT_EQ(PrnAbortJob(&job), 0);
    PrnFreeJournal(j);
    // The printer holds no usable fonts of its own.
    FontMetrics fonts[7];
    int32_t count = 7;
    EXPECT_EQ(PrnQueryPrinterFonts(0, "", &count, fonts), 0);
    EXPECT_EQ(count, 0);
    // No print file name is accepted, none recovered, no port buffer made.
    EXPECT_EQ(PrnFileDlgHook("C:\\OUT.PRN"), 0);
    EXPECT_EQ(PrnPrintFileNameFits("C:\\OUT.PRN"), 0);
    PrnRecoverPrintFile("C:\\OUT.PRN");
    EXPECT_EQ(PrnAllocPortBuffer(), 0);
    PrnFreePortBuffer();
    GfxCloseDeviceContext(dc);
}

}  // namespace
