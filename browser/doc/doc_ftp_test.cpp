// The FTP client through the load manager, against real servers on
// loopback: Debian's pyftpdlib serving a folder the test fills, and raw
// servers of the test's own for the answers a server should not give
// (testdata/ftp_server.py). The browser's page view runs on a test PC whose
// interrupt 7Ah the stub's server answers in this process; the save dialog
// is answered with keys, as the user would.
#include "doc_ftp.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "br_msg.h"
#include "br_settings.h"
#include "br_sock.h"
#include "br_test_net.h"
#include "doc_frame.h"
#include "doc_load.h"
#include "doc_page_fixture.h"
#include "pc/pctest_files.h"
#include "vu.h"
#include "vu_keyboard.h"
#include "vu_msgbox.h"

const int g_StubDialUp = 0;

namespace {

enum {
    ANON,
    FULLPATH,
    PRIVATE,
    LIAR,
    PORT0,
    MALFORMED,
    STALL,
    ENDLESS,
    NOEND,
    USER230,
    ABORT,
    DATASTALL,
    NO226,
    PROXY,
    NPORTS
};
const char* const kLogs[NPORTS] = {"anon",      "fullpath",  "private", "liar",  "port0",
                                   "malformed", "stall",     "endless", "noend", "user230",
                                   "abort",     "datastall", "no226",   "proxy"};

std::string g_dir;
int g_ports[NPORTS];
pid_t g_server = -1;

// The servers' script under Debian's python3, which has pyftpdlib; the
// ports it prints on its first line.
void StartServers() {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    g_server = fork();
    if (g_server == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        const std::string script = NIMBRO_PAGE_DATA "/ftp_server.py";
        const std::string root = g_dir + "/root", work = g_dir + "/work";
        execl("/usr/bin/python3", "python3", script.c_str(), root.c_str(), work.c_str(),
              (char*)nullptr);
        _exit(127);
    }
    close(fds[1]);
    FILE* f = fdopen(fds[0], "r");
    char line[512] = {0};
    int n = 0;
    if (f && fgets(line, sizeof line, f)) {
        char* p = line;
        for (char* end; n < NPORTS; p = end) {
            const long port = strtol(p, &end, 10);
            if (end == p) break;
            g_ports[n++] = (int)port;
        }
    }
    if (f) fclose(f);
    ASSERT_EQ(n, NPORTS) << "the FTP servers did not start";
}

std::string Bytes(int n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::string s((size_t)n, 0);
    for (char& c : s) c = (char)rng();  // CR, LF and zero bytes among them
    return s;
}

struct File {
    const char* name;
    std::string bytes;
};
std::vector<File> g_files;

std::vector<int> g_trace;
int g_cancelCode = -1, g_cancelAfter = 0;
uint32_t g_advanceMs = 0;   // PC time moved at each wait for a reply
uint32_t g_advancedMs = 0;  // PC time moved in all
int Record(int code) {
    g_trace.push_back(code);
    if (code == PC_RECEIVING && g_advanceMs) {
        PcTestAdvanceClock(g_advanceMs);
        g_advancedMs += g_advanceMs;
    }
    if (code == g_cancelCode && g_cancelAfter-- <= 0) return 0;
    return 1;
}

// A navigation that never came back would hang the test: it fails instead.
void NoReturn(int) {
    const char m[] = "the navigation did not end\n";
    write(2, m, sizeof m - 1);
    if (g_server > 0) kill(g_server, SIGTERM);
    _exit(1);
}

// Keys into the BIOS keyboard buffer, as the keyboard would store them.
void Type(const std::string& text) {
    const uint32_t bda = 0x400;
    const uint16_t start = PcPeek16(bda + 0x80), end = PcPeek16(bda + 0x82);
    uint16_t tail = PcPeek16(bda + 0x1C);
    for (char c : text) {
        const uint16_t w = c == '\r' ? 0x1C0D : c == '\t' ? 0x0F09 : 0x011B;  // Enter, Tab, Esc
        const uint16_t next = (uint16_t)(tail + 2 >= end ? start : tail + 2);
        ASSERT_NE(next, PcPeek16(bda + 0x1A)) << "keyboard buffer full";
        PcPoke16(bda + tail, w);
        tail = next;
    }
    PcPoke16(bda + 0x1C, tail);
}
bool KeysTaken() { return PcPeek16(0x41A) == PcPeek16(0x41C); }
void ForgetKeys() { PcPoke16(0x41A, PcPeek16(0x41C)); }

// Keys for the next message box, typed from the input hook once the box is
// on top (a timer keeps the hook fed while the box waits): keys typed
// before it came would go to the window beneath.
std::string g_boxKeys;
int g_cancelOnBox = -1;  // the progress code that cancels once the box was answered
int32_t BoxTypist(AnchorBlock*, MessageRec*, uint32_t) {
    VuHandle top = 0;
    for (VuHandle w = VuQueryWindow(VU_HWND_DESKTOP, VU_QW_TOP); w && !top;
         w = VuQueryWindow(w, VU_QW_NEXT))
        if ((uint32_t)VuQueryWindowWord32(w, -2) & VU_STYLE_VISIBLE) top = w;
    if (!g_boxKeys.empty() && KeysTaken() && top &&
        (uint16_t)VuQueryWindowWord16(top, -1) == VU_MSGBOX_DIALOG) {
        Type(g_boxKeys);
        g_boxKeys.clear();
        g_cancelCode = g_cancelOnBox;
    }
    return 0;
}

struct Ftp : ::testing::Test {
    PageView v;
    std::string profile;
    bool hooked = false;
    char password[32] = "tester@nimbro.test";

    static void SetUpTestSuite() {
        char tmpl[] = "/tmp/brftp-XXXXXX";
        g_dir = mkdtemp(tmpl);
        for (const char* d :
             {"/C", "/root", "/work", "/root/sub", "/root/sub/deeper", "/root/odd",
              "/root/odd/a b#c?d%e&f<g>\"h\"", "/root/odd/javascript:x(1)", "/root/odd/<b>"})
            mkdir((g_dir + d).c_str(), 0755);
        g_files = {{"F0.BIN", ""},
                   {"F1.BIN", Bytes(1, 1)},
                   {"F2047.BIN", Bytes(2047, 2)},
                   {"F2048.BIN", Bytes(2048, 3)},
                   {"F100K.BIN", Bytes(100003, 4)},
                   {"TEXT.TXT", "one\r\ntwo\nthree\r\n\x1a"}};
        for (const File& f : g_files) PcTestWriteFile(g_dir + "/root/" + f.name, f.bytes);
        PcTestWriteFile(g_dir + "/root/sub/IN.TXT", "in sub\n");
        PcTestWriteFile(g_dir + "/root/odd/a b#c?d%e&f<g>\"h\"/INSIDE.TXT", "x");
        PcTestWriteFile(g_dir + "/root/odd/javascript:x(1)/INSIDE.TXT", "x");
        PcTestWriteFile(g_dir + "/root/odd/<b>/INSIDE.TXT", "x");
        PcTestWriteFile(g_dir + "/root/odd/...", "dots");
        StartServers();
    }
    static void TearDownTestSuite() {
        if (g_server > 0) {
            kill(g_server, SIGTERM);
            waitpid(g_server, nullptr, 0);
        }
        g_server = -1;
        system(("rm -rf '" + g_dir + "'").c_str());
    }

    void SetUp() override {
        ASSERT_GT(g_ports[PROXY], 0) << "the FTP servers did not start";
        profile = PcTestNetProfile("[net]\nConnectTimeout=2\n");
        v.s.cfg.profile_text = profile.c_str();
        // The virtual clock: PC time moves only where a test moves it, so
        // the replies' time-out is reached without waiting for it.
        v.s.cfg.real_clock = 0;
        drive = g_dir + "/C";
        v.s.cfg.drives[2] = drive.c_str();
        v.Start();
        ASSERT_NE(g_TopFrame, nullptr);
        ASSERT_TRUE(hooked = BrTestHookStub());
        ASSERT_EQ(BrLoadMessageTable(), 1);
        ASSERT_EQ(BrLoadDialogModule(), 1);
        g_Settings.maxconnection = 4;
        g_Settings.drawinterval = 1;
        g_Settings.ftppassword = PageHeapText(password);
        g_trace.clear();
        g_cancelCode = -1;
        g_advanceMs = g_advancedMs = 0;
        g_ProgressCallback = Record;
        for (const char* log : kLogs) unlink((g_dir + "/work/" + log + ".log").c_str());
        unlink((g_dir + "/work/trap.log").c_str());
        system(("rm -rf '" + drive + "'/*").c_str());
        g_LoadStatus = LS_DONE;
        signal(SIGALRM, NoReturn);
        alarm(60);
    }
    void TearDown() override {
        alarm(0);
        g_ProgressCallback = nullptr;
        EXPECT_EQ(g_LoadHead, nullptr);
        EXPECT_EQ(g_SockOpenCount, 0);
        BrFreeDialogModule();
        BrFreeMessageTable();
        if (hooked) StubUnhookVectors();
        v.Stop();
    }
    std::string drive;

    int Navigate(const std::string& url) {
        const int r = BrLoadUrl(url.c_str(), g_TopFrame);
        v.s.Drain();
        return r;
    }
    static std::string Url(int which, const std::string& path) {
        return "ftp://127.0.0.1:" + std::to_string(g_ports[which]) + path;
    }
    static std::string Document() {
        const ResponseRec* r = g_TopFrame->response;
        if (!r) return "(none)";
        const char* body = r->body ? r->body : r->data;
        return std::string(body, (size_t)(r->size - (body - r->data)));
    }
    static std::string Log(int which) {
        return PcTestReadFile(g_dir + "/work/" + kLogs[which] + ".log");
    }
    // The log once the server has taken the last session's QUIT, which the
    // client sends without waiting for its answer (at most 5 s).
    static std::string LogAfterQuit(int which) {
        std::string log = Log(which);
        for (int i = 0; i < 500; ++i) {
            const size_t user = log.rfind("b'USER");
            if (user != std::string::npos && log.find("b'QUIT'", user) != std::string::npos) break;
            usleep(10000);
            log = Log(which);
        }
        return log;
    }
    std::string Saved(const std::string& name) const { return PcTestReadFile(drive + "/" + name); }
    bool Exists(const std::string& name) const {
        return access((drive + "/" + name).c_str(), F_OK) == 0;
    }
    // The names on drive C.
    std::string DriveFiles() const {
        std::string names;
        FILE* p = popen(("LC_ALL=C ls -A '" + drive + "'").c_str(), "r");
        char line[512];
        while (p && fgets(line, sizeof line, p)) names += line;
        if (p) pclose(p);
        return names;
    }
    static std::string Heading(const std::string& url) {
        return "<hr><h3>FTP Directory: " + url + "</h3>";
    }
    static std::string Entry(const std::string& href, const std::string& text) {
        return "<a href=\"" + href + "\">" + text + "</a><br>";
    }
    static constexpr const char* kWelcome =
        "Welcome to &lt;Nimbro&gt; &amp; &quot;friends&quot;<br>second line<br>";
    static constexpr const char* kParent = "<a href=\"../\">Parent Directory</a><br>";
};

TEST_F(Ftp, TheRootIsListedWithTheWelcomeTextAndNoParentLink) {
    const std::string url = Url(ANON, "/");
    ASSERT_EQ(Navigate(url), LOAD_DONE);
    std::string expected = Heading(url) + kWelcome;
    for (const char* name :
         {"F0.BIN", "F1.BIN", "F100K.BIN", "F2047.BIN", "F2048.BIN", "TEXT.TXT", "odd", "sub"})
        expected += Entry(name, name);
    EXPECT_EQ(Document(), expected + "<hr>");
    EXPECT_EQ(g_TopFrame->response->kind, CK_HTML);
    EXPECT_STREQ(g_TopFrame->url, url.c_str());
    // Anonymous, with the password of the settings; the directory asked
    // for in text mode; the session ended.
    const std::string log = LogAfterQuit(ANON);
    for (const char* line : {"b'USER anonymous'", "b'PASS tester@nimbro.test'", "b'TYPE I'",
                             "b'PASV'", "b'RETR /'", "b'TYPE A'", "b'CWD /'", "b'NLST'", "b'QUIT'"})
        EXPECT_NE(log.find(std::string(line) + "\n"), std::string::npos) << line << "\n" << log;
}

TEST_F(Ftp, PlainNamesAndFullPathsGiveTheSamePage) {
    for (int server : {ANON, FULLPATH}) {
        // Without its '/': listed as the directory, under its URL with one.
        ASSERT_EQ(Navigate(Url(server, "/sub")), LOAD_DONE) << server;
        const std::string url = Url(server, "/sub/");
        const std::string welcome = server == ANON ? kWelcome : "";
        EXPECT_EQ(Document(), Heading(url) + welcome + kParent + Entry("IN.TXT", "IN.TXT") +
                                  Entry("deeper", "deeper") + "<hr>")
            << server;
        EXPECT_STREQ(g_TopFrame->url, url.c_str());
        // A link leads below the directory.
        ASSERT_EQ(Navigate("deeper"), LOAD_DONE) << server;
        EXPECT_STREQ(g_TopFrame->url, Url(server, "/sub/deeper/").c_str());
        EXPECT_EQ(Document(), Heading(Url(server, "/sub/deeper/")) + welcome + kParent + "<hr>");
        ASSERT_EQ(Navigate("../"), LOAD_DONE) << server;
        EXPECT_STREQ(g_TopFrame->url, url.c_str());
    }
    // The full paths the second server gave.
    EXPECT_NE(Log(FULLPATH).find("b'CWD /sub/'"), std::string::npos);
}

TEST_F(Ftp, FilesOfEverySizeAreSavedByteForByte) {
    for (const File& f : g_files) {
        g_trace.clear();
        Type("\r");  // the proposed name, in the dialog's folder
        ASSERT_EQ(Navigate(Url(ANON, std::string("/") + f.name)), LOAD_SAVED) << f.name;
        EXPECT_TRUE(KeysTaken()) << f.name;
        EXPECT_EQ(g_LoadStatus, LS_SAVED);
        ASSERT_TRUE(Exists(f.name)) << f.name << ": " << DriveFiles();
        EXPECT_TRUE(Saved(f.name) == f.bytes) << f.name << ": " << Saved(f.name).size();
        EXPECT_EQ(g_LoadCurrentBytes, 0);
    }
    // Nothing but the files themselves is left on the drive.
    EXPECT_EQ(DriveFiles(), "F0.BIN\nF1.BIN\nF100K.BIN\nF2047.BIN\nF2048.BIN\nTEXT.TXT\n");
    EXPECT_NE(Log(ANON).find("b'RETR /F100K.BIN'"), std::string::npos);
}

TEST_F(Ftp, AServerThatAsksNoPasswordIsUsedWithoutOne) {
    Type("\r");
    ASSERT_EQ(Navigate(Url(USER230, "/ANY.BIN")), LOAD_SAVED);
    EXPECT_EQ(Saved("ANY.BIN"), "raw data\n");
    const std::string log = Log(USER230);
    EXPECT_EQ(log.find("PASS"), std::string::npos) << log;
    EXPECT_NE(log.find("b'RETR /ANY.BIN'"), std::string::npos) << log;
}

TEST_F(Ftp, RefusalsAndMissingFilesAreShownAsTheServersReply) {
    struct {
        int server;
        std::string path, page;
    } cases[] = {
        {PRIVATE, "/", "<pre>530 Anonymous access not allowed.\r\n</pre><br>"},
        {ANON, "/NOPE.BIN", "<pre>550 No such file or directory.\r\n</pre><br>"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(Navigate(Url(c.server, c.path)), LOAD_DONE) << c.path;
        EXPECT_EQ(Document(), c.page) << c.path;
        EXPECT_EQ(g_TopFrame->response->kind, CK_HTML);
    }
    EXPECT_EQ(DriveFiles(), "");
}

TEST_F(Ftp, CancellingTheSaveDialogSavesNothing) {
    Type("\x1b");
    EXPECT_EQ(Navigate(Url(ANON, "/F2048.BIN")), LOAD_CANCELLED);
    EXPECT_TRUE(KeysTaken());
    EXPECT_EQ(g_LoadStatus, LS_CANCELLED);
    EXPECT_EQ(DriveFiles(), "");
}

// A transfer that does not end with the server's word that it is complete
// leaves nothing under the chosen name.
TEST_F(Ftp, ATransferCutOffOrNeverConfirmedSavesNothing) {
    struct {
        int server;
        int result;
        bool cancel, advance;
    } cases[] = {
        {ABORT, LOAD_FAILED, false, false},        // 426 instead of 226
        {NO226, LOAD_FAILED, false, true},         // no word at all: timed out
        {DATASTALL, LOAD_CANCELLED, true, false},  // cancelled while waiting
    };
    for (const auto& c : cases) {
        g_trace.clear();
        g_cancelCode = c.cancel ? PC_RECEIVING : -1;
        g_cancelAfter = 3;
        g_advanceMs = c.advance ? 10000 : 0;
        Type("\r");
        EXPECT_EQ(Navigate(Url(c.server, "/F100K.BIN")), c.result) << kLogs[c.server];
        EXPECT_TRUE(KeysTaken());
        EXPECT_EQ(g_LoadStatus, c.result == LOAD_FAILED ? LS_FAILED : LS_CANCELLED);
        EXPECT_EQ(DriveFiles(), "") << kLogs[c.server];
        EXPECT_EQ(g_LoadCurrentBytes, 0);
    }
}

// A file already under the chosen name keeps what it held, byte for byte,
// when the transfer that was to replace it comes to nothing: an empty one
// too.
TEST_F(Ftp, AnOldFileSurvivesATransferThatCameToNothing) {
    struct {
        int server;
        int result;
        bool cancel, advance;
    } cases[] = {
        {ABORT, LOAD_FAILED, false, false},
        {NO226, LOAD_FAILED, false, true},
        {DATASTALL, LOAD_CANCELLED, true, false},
    };
    VuSetHook(v.s.anchor, nullptr, VU_HOOK_INPUT, BoxTypist, 0);
    VuStartTimer(v.s.anchor, g_PageView.topPageWindow, 99, 20);
    for (const std::string& old : {std::string("old\r\ncontents\r\n"), std::string()}) {
        for (const auto& c : cases) {
            PcTestWriteFile(drive + "/F100K.BIN", old);
            g_trace.clear();
            g_cancelCode = -1;
            g_cancelOnBox = c.cancel ? PC_RECEIVING : -1;
            g_cancelAfter = 3;
            g_advanceMs = c.advance ? 10000 : 0;
            Type("\r");          // the proposed name
            g_boxKeys = "\t\r";  // OK (Tab to it) to replacing the old file
            EXPECT_EQ(Navigate(Url(c.server, "/F100K.BIN")), c.result) << kLogs[c.server];
            EXPECT_TRUE(KeysTaken() && g_boxKeys.empty()) << kLogs[c.server];
            EXPECT_EQ(DriveFiles(), "F100K.BIN\n") << kLogs[c.server] << " " << old.size();
            EXPECT_TRUE(Saved("F100K.BIN") == old) << kLogs[c.server] << " " << old.size();
        }
        // And when the save dialog is cancelled.
        g_cancelCode = g_cancelOnBox = -1;
        Type("\x1b");
        EXPECT_EQ(Navigate(Url(ANON, "/F100K.BIN")), LOAD_CANCELLED);
        EXPECT_TRUE(Saved("F100K.BIN") == old) << old.size();
    }
    VuStopTimer(v.s.anchor, g_PageView.topPageWindow, 99);
    VuReleaseHook(v.s.anchor, nullptr, VU_HOOK_INPUT, BoxTypist, 0);
}

TEST_F(Ftp, TheDataConnectionGoesOnlyToTheControlConnectionsHost) {
    // Named another host: the data still comes from the server's own (a
    // connection to the other would leave the server waiting: the replies
    // time out).
    g_advanceMs = 1000;
    Type("\r");
    ASSERT_EQ(Navigate(Url(LIAR, "/F2047.BIN")), LOAD_SAVED);
    EXPECT_TRUE(Saved("F2047.BIN") == g_files[2].bytes);
    EXPECT_EQ(PcTestReadFile(g_dir + "/work/trap.log"), "");
    // Port 0 and a reply without six numbers: nothing is asked for.
    for (int server : {PORT0, MALFORMED}) {
        EXPECT_EQ(Navigate(Url(server, "/F1.BIN")), LOAD_FAILED) << kLogs[server];
        EXPECT_EQ(g_LoadStatus, LS_FAILED);
        EXPECT_NE(Log(server).find("b'PASV'"), std::string::npos) << kLogs[server];
        EXPECT_EQ(Log(server).find("RETR"), std::string::npos) << kLogs[server];
    }
    EXPECT_TRUE(KeysTaken());
}

TEST_F(Ftp, APathWithALineBreakSendsNoCommand) {
    for (const std::string path :
         {"/F1.BIN\r\nDELE F1.BIN", "/F1.BIN\nDELE F1.BIN", "/F1.BIN%0D%0ADELE%20F1.BIN",
          "/sub%0aDELE%20F1.BIN/", "/a%00b", "/a\tb"}) {
        Type("\x1b");  // a save dialog, should one come, is cancelled
        EXPECT_EQ(Navigate(Url(ANON, path)), LOAD_FAILED) << path;
        EXPECT_EQ(g_LoadStatus, LS_FAILED);
        EXPECT_FALSE(KeysTaken());
        ForgetKeys();
    }
    EXPECT_EQ(Log(ANON), "") << "not even a connection was made";
    EXPECT_EQ(DriveFiles(), "");
}

TEST_F(Ftp, NamesAreShownAsTextAndLinkToThemselves) {
    const std::string url = Url(ANON, "/odd/");
    ASSERT_EQ(Navigate(url), LOAD_DONE);
    const char* odd = "a b#c?d%e&f<g>\"h\"";
    EXPECT_EQ(Document(), Heading(url) + kWelcome + kParent + Entry("%2E%2E%2E", "...") +
                              Entry("%3Cb%3E", "&lt;b&gt;") +
                              Entry("a%20b%23c%3Fd%25e%26f%3Cg%3E%22h%22",
                                    "a b#c?d%e&amp;f&lt;g&gt;&quot;h&quot;") +
                              Entry("javascript%3Ax%281%29", "javascript:x(1)") + "<hr>");
    // Every link opens the directory it names, by its own name.
    for (const std::string& name :
         {std::string("<b>"), std::string(odd), std::string("javascript:x(1)")}) {
        ASSERT_EQ(Navigate(url), LOAD_DONE);
        std::string href;
        const std::string page = Document();
        const std::string text = name == odd     ? "a b#c?d%e&amp;f&lt;g&gt;&quot;h&quot;"
                                 : name == "<b>" ? "&lt;b&gt;"
                                                 : name;
        const size_t at = page.find("\">" + text + "</a>");
        ASSERT_NE(at, std::string::npos) << name;
        href = page.substr(page.rfind("href=\"", at) + 6, at - page.rfind("href=\"", at) - 6);
        ASSERT_EQ(Navigate(href), LOAD_DONE) << name;
        EXPECT_NE(Document().find(Entry("INSIDE.TXT", "INSIDE.TXT")), std::string::npos)
            << name << ": " << Document();
        EXPECT_NE(Log(ANON).find("CWD /odd/" + name + "/'"), std::string::npos) << name << "\n"
                                                                                << Log(ANON);
    }
    // A name of dots is a name, not a step up.
    Type("\x1b");
    ASSERT_EQ(Navigate(url + "%2E%2E%2E"), LOAD_CANCELLED);
    EXPECT_TRUE(KeysTaken()) << "the file was offered for saving";
    EXPECT_NE(Log(ANON).find("b'RETR /odd/...'"), std::string::npos);
    // The URL in the heading is text too.
    ASSERT_EQ(Navigate(Url(ANON, "/odd/<b>/")), LOAD_DONE);
    EXPECT_EQ(Document().substr(0, Heading(Url(ANON, "/odd/&lt;b&gt;/")).size()),
              Heading(Url(ANON, "/odd/&lt;b&gt;/")));
}

TEST_F(Ftp, TheProposedSaveNameIsTheLastComponentOnly) {
    struct {
        const char* path;
        const char* saved;
    } cases[] = {
        {"/..%5C..%5CAUTO.BAT", "AUTO.BAT"},
        {"/D:EVIL.BIN", "EVIL.BIN"},
        {"/dir/C:%5CTOP.BIN", "TOP.BIN"},
        {"/a%2F..%2FSLASH.BIN", "SLASH.BIN"},
    };
    for (const auto& c : cases) {
        system(("rm -rf '" + drive + "'/*").c_str());
        Type("\r");
        ASSERT_EQ(Navigate(Url(USER230, c.path)), LOAD_SAVED) << c.path;
        EXPECT_TRUE(KeysTaken()) << c.path;
        EXPECT_EQ(DriveFiles(), std::string(c.saved) + "\n") << c.path;
        EXPECT_EQ(Saved(c.saved), "raw data\n") << c.path;
    }
}

TEST_F(Ftp, RepliesThatNeverEndFail) {
    struct {
        int server;
        bool advance;
    } cases[] = {
        {ENDLESS, false},  // more than a reply's room
        {NOEND, true},     // a line without its end, then silence
        {STALL, true},     // not a word
    };
    for (const auto& c : cases) {
        g_trace.clear();
        g_advancedMs = 0;
        g_advanceMs = c.advance ? 10000 : 0;
        EXPECT_EQ(Navigate(Url(c.server, "/")), LOAD_FAILED) << kLogs[c.server];
        EXPECT_EQ(g_LoadStatus, LS_FAILED);
        if (c.advance) {
            // Failed once the time-out passed, not before.
            EXPECT_GT(g_advancedMs, FTP_REPLY_TIMEOUT * 10u);
            EXPECT_LE(g_advancedMs, FTP_REPLY_TIMEOUT * 10u + 2 * 10000u);
        }
    }
    // While it waits the user may stop it.
    g_advanceMs = 0;
    g_cancelCode = PC_RECEIVING;
    g_cancelAfter = 2;
    EXPECT_EQ(Navigate(Url(STALL, "/")), LOAD_CANCELLED);
    EXPECT_EQ(g_LoadStatus, LS_CANCELLED);
}

TEST_F(Ftp, WithAProxyTheHttpClientFetchesFtpUrls) {
    char proxy[32];
    snprintf(proxy, sizeof proxy, "127.0.0.1:%d", g_ports[PROXY]);
    g_Settings.proxyserver = PageHeapText(proxy);
    const std::string url = Url(ANON, "/F1.BIN");
    ASSERT_EQ(Navigate(url), LOAD_DONE);
    EXPECT_EQ(Document(), "<p>via proxy: " + url + "</p>");
    EXPECT_EQ(Log(PROXY), "b'GET " + url + " HTTP/1.0'\n");
    EXPECT_EQ(Log(ANON), "");
}

}  // namespace
