// Test support for navigations: the page view on a test PC whose network
// stub answers inside the test process, and a web server on loopback
// (Python's http.server) serving a folder of pages the tests write; it notes
// the path of every request it answers in the folder's "log" (and a POST's
// body after it, which it answers with).
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "br_main_internal.h"
#include "br_test_net.h"
#include "doc_hist.h"
#include "doc_page_fixture.h"
#include "pc/pctest_files.h"
#include "test_dirs.h"
#include "vu_focus.h"
#include "vu_keyboard.h"
#include "vu_msgs.h"

// A layer over the quiet handler: a POST answers with its body as text, and
// a log of the requests made below it sees the POST's path, a space and
// its body.
inline const char* NavPostPython() {
    return R"(
class QuietHandler(QuietHandler):
    def do_POST(self):
        body = self.rfile.read(int(self.headers.get('Content-Length', '0')))
        self.path += ' ' + body.decode('latin-1')
        self.send_response(200)
        self.send_header('Content-Type', 'text/plain')
        self.send_header('Content-Length', str(len(body)))
        self.end_headers()
        self.wfile.write(body)
)";
}

inline std::string NavServerPython() {
    return NavPostPython() + std::string(R"(
import io, threading, time
class Logged(QuietHandler):
    def log_request(self, code='-', size='-'):
        # A path under /ref/ is logged with the Referer the request sent.
        line = self.path
        if line.startswith('/ref/'):
            line += ' referer=' + self.headers.get('Referer', '-')
        with io.open(root + '/log', 'a') as f:
            f.write(line + '\n')
class Quiet(http.server.ThreadingHTTPServer):
    def handle_error(self, *a):
        pass
web = Quiet(('127.0.0.1', 0), Logged)
threading.Thread(target=web.serve_forever, daemon=True).start()
print(web.server_address[1], flush=True)
while True:
    time.sleep(3600)
)");
}

// Codes the progress callback saw; a test may hook a step of its own on
// the first report of a code.
struct NavProgress {
    std::vector<int> codes;
    int hookCode = -1;
    void (*hook)(void) = nullptr;
};
inline NavProgress g_NavProgress;
inline int NavRecordProgress(int code) {
    g_NavProgress.codes.push_back(code);
    if (code == g_NavProgress.hookCode && g_NavProgress.hook) {
        void (*hook)(void) = g_NavProgress.hook;
        g_NavProgress.hook = nullptr;
        hook();
    }
    return 1;
}

struct NavTest : ::testing::Test {
    static inline std::string dir;
    static inline PcTestPythonServers* server = nullptr;
    static inline int port = 0;

    PageView v;
    std::string profile;
    bool hooked = false;

    static void SetUpTestSuite() {
        dir = PcTestTempDir("brnav");
        ASSERT_FALSE(dir.empty());
        TestDirsRemovedAtEnd::dirs.push_back(dir);  // the server's folder
        server = new PcTestPythonServers(PcTestQuietHandlerPython() + NavServerPython(), dir);
        ASSERT_EQ(server->ports.size(), 1u);
        port = server->ports[0];
    }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }

    void SetUp() override {
        ASSERT_GT(port, 0) << "python3 did not start";
        profile = PcTestNetProfile("[net]\nConnectTimeout=2\n");
        v.s.cfg.profile_text = profile.c_str();
        v.s.cfg.real_clock = 1;
        v.Start();
        ASSERT_NE(g_TopFrame, nullptr);
        ASSERT_TRUE(hooked = BrTestHookStub());
        BrMeasureStatusFont(v.client);  // the form controls' sizes
        g_Settings.maxconnection = 4;
        g_Settings.drawinterval = 1;
        // The page view frees the settings' strings when it ends.
        g_Settings.userAgent = PageHeapText("Nimbro/4.00");
        g_NavProgress = NavProgress{};
        g_ProgressCallback = NavRecordProgress;
        g_LoadStatus = LS_DONE;
        g_DocNextHistoryMode = g_DocHistoryMode = 0;
        g_DocNextPostMarker = 0;
        PcTestWriteFile(dir + "/log", "");
    }
    void TearDown() override {
        g_ProgressCallback = nullptr;
        g_NavProgress = NavProgress{};
        EXPECT_EQ(g_LoadHead, nullptr);
        EXPECT_EQ(g_SockOpenCount, 0);
        if (hooked) StubUnhookVectors();
        v.Stop();
    }

    static std::string Url(const std::string& path) {
        return "http://127.0.0.1:" + std::to_string(port) + "/" + path;
    }
    static void Page(const std::string& name, const std::string& html) {
        PcTestWriteFile(dir + "/" + name, html);
    }
    // A page of n numbered paragraphs, tall enough to scroll.
    static std::string TallPage(const std::string& title, int n = 120) {
        std::string s = "<title>" + title + "</title>";
        for (int i = 0; i < n; ++i) s += "<p>" + title + " line " + std::to_string(i) + "</p>";
        return s;
    }
    // The paths the server answered since the test began, in order.
    static std::vector<std::string> Requests() {
        std::vector<std::string> out;
        const std::string log = PcTestReadFile(dir + "/log");
        size_t at = 0;
        while (at < log.size()) {
            const size_t end = log.find('\n', at);
            out.push_back(log.substr(at, end - at));
            at = end == std::string::npos ? log.size() : end + 1;
        }
        return out;
    }

    // A navigation into a frame, as a link or the URL field starts one.
    int Navigate(const std::string& url, Frame* target = nullptr) {
        g_DocTargetFrame = target ? target : g_TopFrame;
        g_DocNextPostMarker = 0;
        const int r = DocNavigate(url.c_str());
        v.s.Drain();
        return r;
    }
    // Back, forward and reload by the page keys' commands: 1 when the
    // history had somewhere to go (and the page was loaded).
    int Key(int command) {
        const int r = DocKeyCommand(command);
        v.s.Drain();
        return r;
    }
    int Back() { return Key(4); }
    int Forward() { return Key(5); }
    int Reload() { return Key(6); }

    // The URLs of the history, oldest first ("" for an entry without one),
    // with the current one marked by a star.
    static std::string Entries() {
        std::string out;
        const HistoryEntry* e = HistCurrent();
        while (e && e->older) e = e->older;
        for (; e; e = e->newer) {
            if (!out.empty()) out += " ";
            std::string u = e->url;
            const size_t slash = u.rfind('/');
            out += u.empty() ? "-" : slash == std::string::npos ? u : u.substr(slash + 1);
            if (e == HistCurrent()) out += "*";
        }
        return out;
    }
    // Characters typed into a window that has the focus.
    void Type(VuHandle w, const std::string& text) {
        VuSetFocus(VU_HWND_DESKTOP, w);
        v.s.Drain();
        for (char c : text) {
            VuPostMessage(w, VM_CHAR, VU_KC_CHAR | (1u << 16), (uint8_t)c);
            v.s.Drain();
        }
    }
    static std::string Text(VuHandle w) {
        char b[1024] = {0};
        VuQueryWindowText(w, sizeof b, b);
        return b;
    }
    // The form-control elements of a frame in document order.
    static std::vector<ControlElement*> Controls(Frame* f = g_TopFrame) {
        std::vector<ControlElement*> out;
        for (LayoutElement* e = f ? f->elements : nullptr; e; e = e->next)
            if (LeKind(e) == LEK_CONTROL) out.push_back((ControlElement*)e);
        return out;
    }
    // Scrolls the frame's page by pages as its scroll bar does.
    void PageDown(Frame* f, int times = 1) {
        for (int i = 0; i < times; ++i) VuSendMessage(f->pageWindow, VM_VSCROLL, 0, 4u << 16);
        v.s.Drain();
    }
};

// Runs the steps on a page view of their own five times, with the fixture
// or one built on it. The first run leaves what the machine keeps for good
// (fonts, rectangle storage), and the machine may grow a table of its own
// once at any time; a leak takes bytes on every run. True when a run after
// the first gave back every byte.
template <class Fixture>
inline bool NavHeapSettlesOn(void (*steps)(Fixture&)) {
    struct Run : Fixture {
        void TestBody() override {}
    };
    Fixture::SetUpTestSuite();
    std::vector<size_t> heap;
    for (int round = 0; round < 5; ++round) {
        Run t;
        t.SetUp();
        steps(t);
        t.TearDown();
        heap.push_back(PageHeapBytes());
    }
    Fixture::TearDownTestSuite();
    std::string growth;
    for (size_t i = 1; i < heap.size(); ++i) {
        if (heap[i] == heap[i - 1]) return true;
        growth += " " + std::to_string((long)(heap[i] - heap[i - 1]));
    }
    ADD_FAILURE() << "every run kept bytes:" << growth;
    return false;
}
inline bool NavHeapSettles(void (*steps)(NavTest&)) { return NavHeapSettlesOn<NavTest>(steps); }

// The frame's text runs, each without its trailing blank, blank-separated.
inline std::string NavWords(const Frame* f) {
    std::string out;
    for (const LayoutElement* e = f ? f->elements : nullptr; e; e = e->next) {
        if (!LeIsText(e)) continue;
        std::string t = ((const TextElement*)e)->text;
        while (!t.empty() && t.back() == ' ') t.pop_back();
        if (t.empty()) continue;
        out += (out.empty() ? "" : " ") + t;
    }
    return out;
}
