// The message table from the modules the build compiles, module names, and
// the small helpers.
#include "br_msg.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "br_settings.h"
#include "pc/pctest.h"
#include "vu_profile.h"

namespace {

// Fixture tests call Boot, which writes a profile naming the country into a scratch directory,
// mounts that as C: and the compiled modules as D:, and starts a test PC. A test then points
// g_Settings.nimbrodir at a local array, which picks the directory the loaders use. TearDown gives
// back table, module and profile while the machine still exists. The helper test at the end needs
// no machine.
struct Msg : ::testing::Test {
    std::string dir, env;
    PcTestMachine* pc = nullptr;
    void Boot(const char* country) {
        char tmpl[] = "/tmp/brmsg-XXXXXX";
        dir = mkdtemp(tmpl);
        FILE* f = fopen((dir + "/MVU.INI").c_str(), "wb");
        fprintf(f, "[VU_ControlPanel]\r\nCountry=%s\r\n", country);
        fclose(f);
        PcTestConfig c{};
        c.drives[2] = dir.c_str();
        c.drives[3] = NIMBRO_MODULE_DIR;
        // The block is a run of terminated strings closed by an empty one, hence two zero bytes.
        env = std::string("MVU_INI=C:\\MVU.INI") + '\0' + '\0';
        c.environment = env.data();
        pc = new PcTestMachine(&c);
        ASSERT_TRUE(pc->ok);
        ASSERT_TRUE(VuOpenUserProfile());
        // A nimbrodir left by an earlier test points at its local array, so it is cleared, not
        // freed.
        memset(&g_Settings, 0, sizeof g_Settings);
    }
    void TearDown() override {
        BrFreeMessageTable();
        BrFreeDialogModule();
        VuCloseUserProfile();
        delete pc;
        system(("rm -rf '" + dir + "'").c_str());
    }
};

TEST_F(Msg, ModuleNames) {
    Boot("JPN");
    char path[256];
    char d1[] = "C:\\NQ", d2[] = "C:\\NQ\\";
    g_Settings.nimbrodir = d1;
    ASSERT_EQ(BrMakeResourcePath(nullptr, path), 1);
    EXPECT_STREQ(path, "C:\\NQ\\NQRESJP");
    ASSERT_EQ(BrMakeResourcePath("NQDLG", path), 1);
    EXPECT_STREQ(path, "C:\\NQ\\NQDLGJPP");
    // A backslash is added just when the directory lacks one, so both spellings give the same
    // path.
    g_Settings.nimbrodir = d2;
    BrMakeResourcePath("NQRES", path);
    EXPECT_STREQ(path, "C:\\NQ\\NQRESJP");
    g_Settings.nimbrodir = nullptr;
    BrMakeResourcePath("NQRES", path);
    EXPECT_STREQ(path, "NQRESJP");
}

TEST_F(Msg, LoadsTheCompiledModules) {
    for (const char* country : {"US", "JPN"}) {
        Boot(country);
        char d[] = "D:\\";
        g_Settings.nimbrodir = d;
        ASSERT_EQ(BrLoadMessageTable(), 1) << country;
        EXPECT_STREQ(BrGetMessageText(208), "OK");
        EXPECT_STREQ(BrGetMessageText(0), "");  // no text for that id
        EXPECT_GT(strlen(BrGetMessageText(173)), 5u);
        EXPECT_GT(strlen(BrGetMessageText(295)), 255u);  // longer than one piece
        // 299 equals BR_MESSAGE_SLOTS, the first number past the table; an empty slot inside it
        // gives "" instead.
        EXPECT_EQ(BrGetMessageText(299), nullptr);
        EXPECT_EQ(BrLoadDialogModule(), 1);
        TearDown();
    }
    // The framework runs TearDown once more after the body, and a stale pc would be deleted twice.
    dir.clear();
    pc = nullptr;
}

TEST_F(Msg, NoCountryOrNoModule) {
    Boot("");
    char path[256];
    // An empty country yields no module name, so both loaders fail too.
    EXPECT_EQ(BrMakeResourcePath("NQRES", path), 0);
    EXPECT_EQ(BrLoadMessageTable(), 0);
    EXPECT_EQ(BrLoadDialogModule(), 0);
    EXPECT_EQ(g_BrDialogModule, nullptr);
}

TEST(BrUtil, Helpers) {
    EXPECT_TRUE(BrIsGeneratedUrl("about:blank"));
    EXPECT_TRUE(BrIsGeneratedUrl("mailto:x"));
    EXPECT_FALSE(BrIsGeneratedUrl("About:"));
    EXPECT_FALSE(BrIsGeneratedUrl("http://x/"));
    EXPECT_EQ(BrMergeStyle(0x41, 0x00), 0x41);
    // Each half of the style byte is replaced only by a nonzero half of the change.
    EXPECT_EQ(BrMergeStyle(0x41, 0x02), 0x42);
    EXPECT_EQ(BrMergeStyle(0x41, 0x70), 0x71);
    EXPECT_EQ(BrHexDigitValue('g'), 0);
    EXPECT_EQ(BrHexDigitValue('f'), 15);
    EXPECT_EQ(BrHexDigitValue('C'), 12);
    // Red is cut to its low byte, 0x12.
    EXPECT_EQ(BrMakeRgb(0x112, 0x34, 0x56), 0x123456u);
    char s19[] = "abcdefghijklmnopqrs", s20[] = "abcdefghijklmnopqrst";
    BrShortenText(s19);
    BrShortenText(s20);
    EXPECT_STREQ(s19, "abcdefghijklmnopqrs");
    // Twenty characters become 8 + 3 dots + 8 = 19.
    EXPECT_STREQ(s20, "abcdefgh...mnopqrst");
    struct {
        const char* url;
        const char* file;
        const char* image;
        const char* page;
    } cases[] = {
        {"http://h/dir/seg/", "seg", "SEG", "SEG.HTM"},
        {"http://h/a/my%20file.txt?x=1", "my file.txt", "MY FILE.TXT", "MY FILE_TXT.HTM"},
        {"http://h/p/pic.v1.jpeg", "pic.v1.jpeg", "PIC_V1.JPG", "PIC_V1_JPEG.HTM"},
        {"http://h/p/a.b.gif", "a.b.gif", "A_B.GIF", "A_B_GIF.HTM"},
        {"http://h/index.html", "index.html", "INDEX.HTML", "INDEX.HTM"},
        {"http://h/x.y.htm", "x.y.htm", "X.Y.HTM", "X_Y.HTM"},
    };
    for (const auto& c : cases) {
        char b[256];
        BrUrlToFileName(c.url, b);
        EXPECT_STREQ(b, c.file) << c.url;
        // For .jpeg and .gif, earlier dots turn into underscores.
        BrImageFileName(c.url, b);
        EXPECT_STREQ(b, c.image) << c.url;
        // A final .htm or .html becomes .HTM; .txt is folded into the name as _TXT first.
        BrPageFileName(c.url, b);
        EXPECT_STREQ(b, c.page) << c.url;
    }
}

}  // namespace
