// The URL scheme table and the handlers that make no network traffic: the
// rows and their order, links resolved against a frame, the anchor jump,
// the about page under two code pages, and file: URLs on the PC's drive.
#include "doc_scheme.h"

#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "br_build.h"
#include "br_main.h"
#include "br_settings.h"
#include "doc_frame.h"
#include "vu_codepage.h"
#include "vu_heap.h"
#include "vu_profile.h"
#include "vu_test_machine.h"
#include "vu_test_system.h"
#include "pc/pctest_dos.h"

namespace {

// Calls the handlers directly, mostly on hand-built frames, and checks the returned page together
// with the globals they change. Frame URLs and the settings folder are made on the Vu heap by
// HeapText, because the handlers and the clean-up release them with VuFree. The table, resolution
// and fragment tests need no machine; the URL field test starts a window system, and the file
// tests boot a machine with a drive. Tests that replace the main window handle, the user profile
// or the DOS handler put them back, since later tests share them.
char* HeapText(const char* s) {
    char* t = (char*)VuAlloc((uint32_t)strlen(s) + 1);
    strcpy(t, s);
    return t;
}

TEST(UrlSchemeTable, RowsInOrder) {
    const char* full[] = {"http:",   "#",     "file:", "mailto:",     "mail:", "about:",
                          "gopher:", "news:", "ftp:",  "javascript:", "qrra:"};
    // The two rows with emptied prefixes are the last ones, so the reduced build sees 9 rows and
    // the table's end at index 9.
    const int rows = BR_REDUCED ? 9 : 11;
    for (int i = 0; i < rows; ++i) {
        EXPECT_STREQ(g_UrlSchemeTable[i].prefix, full[i]) << i;
        EXPECT_NE(g_UrlSchemeTable[i].handler, nullptr) << i;
        // Resolution knows the same prefixes in the same order.
        EXPECT_STREQ(g_UrlSchemePrefixes[i], full[i]) << i;
    }
    EXPECT_STREQ(g_UrlSchemeTable[rows].prefix, "");
    EXPECT_STREQ(g_UrlSchemePrefixes[rows], "");
    EXPECT_EQ(g_UrlSchemeTable[0].handler, HttpSchemeMarker);
    EXPECT_EQ(g_UrlSchemeTable[1].handler, BrAnchorHandler);
    EXPECT_EQ(g_UrlSchemeTable[2].handler, BrFileHandler);
    EXPECT_EQ(g_UrlSchemeTable[5].handler, BrAboutHandler);
    EXPECT_EQ(g_UrlSchemeTable[6].handler, BrUnsupportedSchemeHandler);
    EXPECT_EQ(g_UrlSchemeTable[7].handler, BrUnsupportedSchemeHandler);
}

TEST(BrFindScheme, FirstRowInAnyCase) {
    EXPECT_EQ(BrFindScheme("HTTP://h/"), &g_UrlSchemeTable[0]);
    EXPECT_EQ(BrFindScheme("#top"), &g_UrlSchemeTable[1]);
    EXPECT_EQ(BrFindScheme("File:///C:/X"), &g_UrlSchemeTable[2]);
    EXPECT_EQ(BrFindScheme("mailto:me@h"), &g_UrlSchemeTable[3]);
    EXPECT_EQ(BrFindScheme("MAIL:inbox"), &g_UrlSchemeTable[4]);
    EXPECT_EQ(BrFindScheme("ftp://f/"), &g_UrlSchemeTable[8]);
    // "https:" parts from "http:" at the fifth character, s against the colon, so it is not taken
    // for a plain http URL.
    EXPECT_EQ(BrFindScheme("https://h/"), nullptr);
    EXPECT_EQ(BrFindScheme("www.h.test"), nullptr);
    EXPECT_EQ(BrFindScheme(""), nullptr);
    EXPECT_EQ(BrFindScheme(nullptr), nullptr);
    // The reduced build knows no script and no remote-desktop URLs.
    if (BR_REDUCED) {
        EXPECT_EQ(BrFindScheme("javascript:void(0)"), nullptr);
        EXPECT_EQ(BrFindScheme("qrra:ctrlaltdel"), nullptr);
    } else {
        EXPECT_EQ(BrFindScheme("JavaScript:void(0)"), &g_UrlSchemeTable[9]);
        EXPECT_EQ(BrFindScheme("qrra:ctrlaltdel"), &g_UrlSchemeTable[10]);
    }
}

// Takes over a heap string: copies it, frees it and returns the copy, so a resolved URL can be
// compared in one expression without leaking. Null becomes "(null)", which fails the comparison
// readably instead of crashing.
std::string Take(char* s) {
    std::string r = s ? s : "(null)";
    VuFree(s);
    return r;
}

TEST(BrResolveFrameUrl, TheBaseElementWinsWhenItHasText) {
    Frame f{};
    f.url = HeapText("http://h/dir/page.html");
    EXPECT_EQ(Take(BrResolveFrameUrl(&f, "a.gif")), "http://h/dir/a.gif");
    // A base that is present but empty must count as no base, so the result still comes from the
    // frame's own URL.
    f.baseUrl = HeapText("");
    EXPECT_EQ(Take(BrResolveFrameUrl(&f, "a.gif")), "http://h/dir/a.gif");
    VuFree(f.baseUrl);
    f.baseUrl = HeapText("http://other/base/");
    EXPECT_EQ(Take(BrResolveFrameUrl(&f, "a.gif")), "http://other/base/a.gif");
    VuFree(f.baseUrl);
    VuFree(f.url);
    // Both strings are freed before the frame is zeroed, as the pointers are lost here. With
    // neither base nor URL the link comes back unchanged, the same as with no frame.
    f = Frame{};
    EXPECT_EQ(Take(BrResolveFrameUrl(&f, "a.gif")), "a.gif");
    EXPECT_EQ(Take(BrResolveFrameUrl(nullptr, "a.gif")), "a.gif");
}

TEST(BrAnchorHandler, ReplacesTheFragmentOfTheFramesUrl) {
    Frame f{};
    f.url = HeapText("http://h/p.html#old#older");
    // Starts from another status, so that LS_ANCHOR below can only come from the handler.
    g_LoadStatus = LS_LOADING;
    EXPECT_EQ(BrAnchorHandler(&f, "#new"), nullptr);
    EXPECT_STREQ(f.url, "http://h/p.html#old#new");
    EXPECT_EQ(g_LoadStatus, LS_ANCHOR);
    // A second jump works on the URL the first one left: "#new" is replaced and "#old" before it
    // stays.
    EXPECT_EQ(BrAnchorHandler(&f, "#x"), nullptr);
    EXPECT_STREQ(f.url, "http://h/p.html#old#x");
    VuFree(f.url);
    f.url = HeapText("http://h/p.html");
    BrAnchorHandler(&f, "#top");
    EXPECT_STREQ(f.url, "http://h/p.html#top");
    VuFree(f.url);
}

// The main window hears that the URL field is to be emptied.
int g_clearUrl;
// Counts the message and still passes it on, so the window otherwise behaves in the default way.
int32_t MainProc(VuHandle w, uint32_t msg, uint32_t p1, uint32_t p2) {
    if (msg == VM_BRCLEARURL) ++g_clearUrl;
    return VuDefWindowProc(w, msg, p1, p2);
}

TEST(BrAnchorHandler, EmptiesTheMainWindowsUrlField) {
    VuSystemPc s;
    s.Start();
    ASSERT_NE(s.anchor, nullptr);
    VuRegisterClass(s.anchor, VuClassName("SchemeTestMain"), MainProc, 0, 0);
    const VuHandle main = VuCreateWindow(VU_HWND_DESKTOP, VuClassName("SchemeTestMain"), nullptr, 0,
                                         0, 0, 100, 100, 0, VU_HWND_TOP, 1, nullptr, nullptr);
    ASSERT_NE(main, 0u);
    g_BrMain.client = main;
    Frame f{};
    f.url = HeapText("http://h/p.html");
    // Zeroed after the window exists, so only messages from the jump are counted. The count is
    // checked right after the call with no message loop run, which relies on the handler sending
    // the message rather than posting it.
    g_clearUrl = 0;
    EXPECT_EQ(BrAnchorHandler(&f, "#a"), nullptr);
    EXPECT_EQ(g_clearUrl, 1);
    VuFree(f.url);
    // The global handle is cleared before the window goes, so later anchor jumps do not send to a
    // destroyed window.
    g_BrMain.client = 0;
    VuDestroyWindow(main);
    s.Stop();
}

// The about page for a code page; the profile the window system reads it
// from.
struct About : ::testing::Test {
    ProfileHandle* saved = nullptr;
    // Call it once in a test: a second call would save the first test profile as the original, and
    // TearDown would then put back the wrong one.
    void CodePage(int cp) {
        const std::string panel = "[VU_ControlPanel]\r\nCodePage=" + std::to_string(cp) + "\r\n";
        saved = g_vuUserProfile;
        g_vuUserProfile = VuProfileFromText("MVU.INI", panel.data(), (uint32_t)panel.size());
        ASSERT_NE(g_vuUserProfile, nullptr);
    }
    void TearDown() override {
        // Closes only a profile the test made. When CodePage was not called, or could not make
        // one, there is nothing to close and only the saved pointer is put back.
        if (g_vuUserProfile && g_vuUserProfile != saved) {
            g_vuUserProfile->changed = 0;
            VuCloseProfile(g_vuUserProfile);
        }
        g_vuUserProfile = saved;
        // The folder is freed here, so a test must set it to heap text or null, not to a literal.
        VuFree(g_Settings.nimbrodir);
        g_Settings.nimbrodir = nullptr;
    }
    // Checks the record's fields, then copies the text before the record is freed. The size leaves
    // out the terminating zero, and the body begins at the first byte because the page has no
    // header before it.
    static std::string Page() {
        ResponseRec* r = BrAboutHandler(nullptr, "about:");
        if (!r) return "(null)";
        EXPECT_STREQ(r->url, "about:");
        EXPECT_EQ((char*)r->body, (char*)r->data);
        EXPECT_EQ(r->size, (int32_t)strlen(r->data));
        EXPECT_EQ(r->kind, CK_UNKNOWN);
        std::string s = r->data;
        BrFreePageBuffer(r);
        return s;
    }
};

TEST_F(About, WesternCodePageWholePage) {
    CodePage(850);
    g_Settings.nimbrodir = HeapText("C:\\NIMBRO");
    EXPECT_EQ(Page(),
              "<html><head><title>About Nimbro</title></head>\n"
              "<body bgcolor=\"#ffffff\">\n"
              "<hr>\n"
              "<img src=\"file:///C:\\NIMBRO\\html\\nimbro.gif\" align=right>\n"
              "<center>\n"
              "<img src=\"file:///C:\\NIMBRO\\html\\nqtitle1.gif\"><br>\n"
              "<img src=\"file:///C:\\NIMBRO\\html\\nqtitle2.gif\">"
              "<img src=\"file:///C:\\NIMBRO\\html\\nqtitle3.gif\">\n"
              "<h4>Version 4.00 (DOS; I)</h4>\n"
              "</center>\n"
              "<hr>\n"
              "<font size=3>Nimbro internet suite. Copyright &copy; the Nimbro developers. "
              "All rights reserved.</font>\n"
              "</body></html>\n");
}

// The folder with and without its closing backslash must give the same image URLs, and a null
// folder the same as an empty one.
TEST_F(About, JapaneseCodePageAndTheFolder) {
    CodePage(932);
    struct {
        const char* dir;
        const char* prefix;
    } cases[] = {
        {"C:\\NIMBRO\\", "file:///C:\\NIMBRO\\html\\"},
        {"C:\\NIMBRO", "file:///C:\\NIMBRO\\html\\"},
        {nullptr, "file:///\\html\\"},
        {"", "file:///\\html\\"},
    };
    for (const auto& c : cases) {
        VuFree(g_Settings.nimbrodir);
        g_Settings.nimbrodir = c.dir ? HeapText(c.dir) : nullptr;
        const std::string page = Page();
        EXPECT_NE(page.find("Copyright (C) the"), std::string::npos);
        EXPECT_EQ(page.find("&copy;"), std::string::npos);
        // The quotes on both sides make the whole src value match, so a doubled backslash or a
        // stray prefix would fail.
        for (const char* image : {"nimbro.gif", "nqtitle1.gif", "nqtitle2.gif", "nqtitle3.gif"})
            EXPECT_NE(page.find(std::string("\"") + c.prefix + image + "\""), std::string::npos)
                << (c.dir ? c.dir : "(null)") << " " << image;
    }
}

struct FileUrls : ::testing::Test, VuTestMachine {
    void SetUp() override { BootMachine(); }
    void TearDown() override { ShutdownMachine(); }
};

TEST_F(FileUrls, ThePathFollowsThreeSlashes) {
    Put("PAGE.HTM", "<p>local");
    // The page keeps the URL exactly as it was asked for, with its slashes and any view-source:
    // prefix, although the file is opened by a converted path.
    for (const char* url : {"file:///C:\\PAGE.HTM", "FILE:///C:\\PAGE.HTM", "file:///C:/PAGE.HTM",
                            "view-source:file:///C:\\PAGE.HTM"}) {
        ResponseRec* r = BrFileHandler(nullptr, url);
        ASSERT_NE(r, nullptr) << url;
        EXPECT_STREQ(r->data, "<p>local");
        EXPECT_STREQ(r->url, url);
        BrFreePageBuffer(r);
    }
    // In turn: two slashes only, a mixed-case scheme, a missing file, and device names, which are
    // refused even with an extension or in small letters.
    for (const char* url : {"file://C:\\PAGE.HTM", "File:///C:\\PAGE.HTM", "file:///C:\\NONE.HTM",
                            "file:///C:\\TEMP\\CON.TXT", "file:///LPT1", "file:///prn.htm"})
        EXPECT_EQ(BrFileHandler(nullptr, url), nullptr) << url;
}

// DOS opens seen while a handler runs.
PcHandlerFn g_dos;
int g_opens;
// Counts DOS open (3Dh) and extended open (6Ch) before passing the call on, so an open that fails
// is counted as well.
void CountingOpens(PcRegs* r) {
    if (r->ah == 0x3D || r->ah == 0x6C) ++g_opens;
    g_dos(r);
}

// A path DOS must not be given never reaches it: a device name in any
// component, a character DOS names cannot hold, a control character.
TEST_F(FileUrls, APathDosMustNotSeeIsNeverOpened) {
    Put("PAGE.HTM", "<p>local");
    for (const char* url :
         {"file:///C:/A+B.HTM", "file:///C:/A;B.HTM", "file:///C:/A[1].HTM", "file:///C:/A|B.HTM",
          "file:///C:/A\x01B.HTM", "file:///C:/PAGE.HT?", "file:///C:/PAGE.*", "file:///C:/X/CON",
          "file:///C:/TEMP/LPT1.TXT", "file:///C:/DIR,X/PAGE.HTM", "file:///C:/A:B.HTM"}) {
        g_opens = 0;
        // The hook returns the handler it replaces, which CountingOpens needs for passing calls on
        // and which is put back straight after the URL is handled.
        g_dos = PcTestHookDos(CountingOpens);
        ResponseRec* r = BrFileHandler(nullptr, url);
        PcTestHookDos(g_dos);
        EXPECT_EQ(r, nullptr) << url;
        // A null page alone would not prove the point, since a failed open gives null too; the
        // zero count shows that DOS was not asked.
        EXPECT_EQ(g_opens, 0) << url;
        BrFreePageBuffer(r);
    }
    // A name beside them is opened, its slashes made backslashes.
    g_opens = 0;
    g_dos = PcTestHookDos(CountingOpens);
    ResponseRec* r = BrFileHandler(nullptr, "file:///C:/PAGE.HTM");
    PcTestHookDos(g_dos);
    ASSERT_NE(r, nullptr);
    // Shows that the hook does see opens, without which the zeros above would prove nothing.
    EXPECT_EQ(g_opens, 1);
    BrFreePageBuffer(r);
}

}  // namespace
