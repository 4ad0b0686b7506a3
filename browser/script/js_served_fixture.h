// Test support for pages that scripts read and navigate: pages of the
// test's own served on loopback by two web servers of two hosts (127.0.0.1
// and 127.0.0.2: two origins), loaded through the document engine with
// scripts on, files on the machine's drive C, the paths each server
// answered, a trace of the actions the page windows took from their queues,
// and the pointer on the PC's screen.
//
//   struct MyPages : JsServed {};       // or, for a server of its own ways:
//   struct MyPages : JsServed {
//       static void SetUpTestSuite() { StartServers(kMyHandler); }
//   };
//   TEST_F(MyPages, Reads) {
//       ASSERT_EQ(Show("a.html", "<html><body>a</body></html>"), 1);
//       EXPECT_EQ(Paths(), (std::vector<std::string>{"/a.html"}));
//   }
#pragma once
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "doc_element.h"
#include "doc_layout.h"
#include "doc_nav.h"
#include "doc_nav_fixture.h"
#include "js_browser.h"
#include "js_entry_internal.h"
#include "js_fixture.h"
#include "stub.h"
#include "vu_dos.h"
#include "vu_heap.h"
#include "vu_pos.h"

// One action a page window took from its queue (a re-queued one shows
// again when it comes back).
struct JsTracedAction {
    std::string frame;  // "top", or the frame's name
    uint32_t message;
    std::string data;  // the URL of a navigation
    bool loading;      // a load was running when it arrived
    bool operator==(const JsTracedAction& o) const {
        return frame == o.frame && message == o.message && data == o.data && loading == o.loading;
    }
};
inline std::ostream& operator<<(std::ostream& os, const JsTracedAction& a) {
    return os << "{" << a.frame << " " << std::hex << a.message << std::dec << " " << a.data
              << (a.loading ? " loading" : "") << "}";
}

struct JsServed : ::testing::Test, JsPage {
    using JsPage::Run;
    static inline std::string dir;
    static inline PcTestPythonServers* server = nullptr;
    static inline int ports[2] = {0, 0};
    std::string profile;
    bool hooked = false;
    std::vector<JsTracedAction> trace;
    std::vector<uint32_t> commands;  // the main window's commands, as they arrived

    static void SetUpTestSuite() { StartServers(""); }
    // Starts both servers. handler is Python run before the servers' own
    // code; it may define a class QuietHandler of its own, derived from the
    // one before, for a suite whose pages need a server behaviour of their
    // own (the servers' handler derives from it).
    static void StartServers(const std::string& handler) {
        dir = PcTestTempDir("brjsnav");
        ASSERT_FALSE(dir.empty());
        TestDirsRemovedAtEnd::dirs.push_back(dir);
        // Both hosts serve the folder (with a folder "dir" for pages one
        // level down); each request is noted as the host's number (1 or 2)
        // and the path. A path under /stall answers after a long while. A
        // POST is noted as its path, a blank and its body, and answered
        // with the body as text.
        static const char kServers[] = R"(
import io, os, threading, time
os.makedirs(root + '/dir', exist_ok=True)
class Logged(QuietHandler):
    def do_GET(self):
        if self.path.startswith('/stall'):
            time.sleep(5)
        return super().do_GET()
    def log_request(self, code='-', size='-'):
        host = '1' if self.server.server_address[0] == '127.0.0.1' else '2'
        with io.open(root + '/log', 'a') as f:
            f.write(host + ' ' + self.path + '\n')
class Quiet(http.server.ThreadingHTTPServer):
    def handle_error(self, *a):
        pass
webs = [Quiet((h, 0), Logged) for h in ('127.0.0.1', '127.0.0.2')]
for w in webs:
    threading.Thread(target=w.serve_forever, daemon=True).start()
print(' '.join(str(w.server_address[1]) for w in webs), flush=True)
while True:
    time.sleep(3600)
)";
        server = new PcTestPythonServers(
            std::string(PcTestQuietHandlerPython()) + NavPostPython() + handler + kServers, dir);
        ASSERT_EQ(server->ports.size(), 2u);
        ports[0] = server->ports[0];
        ports[1] = server->ports[1];
    }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }

    void SetUp() override {
        ASSERT_GT(ports[1], 0) << "python3 did not start";
        profile = PcTestNetProfile("[net]\nConnectTimeout=2\n");
        v.s.cfg.profile_text = profile.c_str();
        v.s.cfg.real_clock = 1;
        Start();
        ASSERT_TRUE(hooked = BrTestHookStub());
        BrMeasureStatusFont(v.client);
        g_Settings.maxconnection = 4;
        g_Settings.drawinterval = 1;
        g_Settings.userAgent = PageHeapText("Nimbro/4.00");
        g_LoadStatus = LS_DONE;
        g_DocNextHistoryMode = g_DocHistoryMode = 0;
        g_DocNextPostMarker = 0;
        PcTestWriteFile(dir + "/log", "");
        Traced() = this;
        VuSetHook(v.s.anchor, nullptr, VU_HOOK_INPUT, TraceHook, 0);
    }
    void TearDown() override {
        VuReleaseHook(v.s.anchor, nullptr, VU_HOOK_INPUT, TraceHook, 0);
        Traced() = nullptr;
        g_ProgressCallback = nullptr;
        EXPECT_EQ(g_LoadHead, nullptr);
        EXPECT_FALSE(JsActionsQueued());
        if (hooked) StubUnhookVectors();
        Stop();
    }

    // A page's address on host 1 or 2.
    static std::string Url(const std::string& path, int host = 1) {
        return "http://127.0.0." + std::to_string(host) + ":" + std::to_string(ports[host - 1]) +
               "/" + path;
    }
    static void Page(const std::string& name, const std::string& html) {
        PcTestWriteFile(dir + "/" + name, html);
    }
    // Serves a page under the name and loads it from host 1 or 2 into the
    // top frame.
    int Show(const std::string& name, const std::string& html, int host = 1) {
        Page(name, html);
        return Navigate(Url(name, host));
    }
    // A file on the machine's drive C.
    static void PutFile(const char* name, const std::string& bytes) {
        uint32_t f = 0, action = 0, written = 0;
        ASSERT_EQ(VuOpenFile(name, &f, &action, 0, 0, VU_CREATE_OR_TRUNCATE, VU_MODE_WRITE, 0), 0u);
        VuWriteFile(f, bytes.data(), (uint32_t)bytes.size(), &written);
        VuCloseFile(f);
    }
    // The requests the servers answered since the test began, in order:
    // the host's number, a blank and the path.
    static std::vector<std::string> Requests() {
        std::vector<std::string> out;
        const std::string log = PcTestReadFile(dir + "/log");
        for (size_t at = 0; at < log.size();) {
            const size_t end = log.find('\n', at);
            out.push_back(log.substr(at, end - at));
            at = end == std::string::npos ? log.size() : end + 1;
        }
        return out;
    }
    // The same without the hosts' numbers: the paths either server
    // answered, in order.
    static std::vector<std::string> Paths() {
        std::vector<std::string> out = Requests();
        for (std::string& r : out) r.erase(0, r.find(' ') + 1);
        return out;
    }
    // A navigation of the top frame (or of another frame) as the URL field
    // starts one, and what it leaves posted.
    int Navigate(const std::string& url, Frame* into = nullptr) {
        g_DocTargetFrame = into ? into : g_TopFrame;
        g_DocNextPostMarker = 0;
        const int r = DocNavigate(url.c_str());
        Drain();
        return r;
    }
    // An expression's value as a string, run on a frame (see Value);
    // "#failed" when the run failed.
    std::string ValueOn(Frame* f, const std::string& expression) {
        if (!RunOn(f, "__value = \"\" + (" + expression + ")")) return "#failed";
        JsObject* value = nullptr;
        const char* text = nullptr;
        JsContext c = JsFrameContext(f);
        if (!JsGetProperty(&c, JsWindowOf(f), "__value", &value) || !value ||
            !JsToString(&c, value, &text) || !text)
            return "#missing";
        return text;
    }
    // The frame's text runs joined, without the blank the last one ends in.
    static std::string Words(const Frame* f) {
        std::string out;
        for (LayoutElement* e = f ? f->elements : nullptr; e; e = e->next) {
            if (!LeIsText(e)) continue;
            const TextElement* t = (const TextElement*)e;
            if (t->text && t->text[0]) out += t->text;
        }
        while (!out.empty() && out.back() == ' ') out.pop_back();
        return out;
    }
    // The text runs of a frame's page (the top frame's by default), each
    // with a star when bold.
    static std::string Styled(const Frame* f = nullptr) {
        std::string out;
        for (LayoutElement* e = (f ? f : g_TopFrame)->elements; e; e = e->next) {
            if (!LeIsText(e)) continue;
            const TextElement* t = (const TextElement*)e;
            if (!t->text || !t->text[0]) continue;
            out += t->text;
            if (t->style & 1) out += "*";
        }
        return out;
    }
    // The first text run of the top frame's page that begins with word.
    static LayoutElement* Word(const char* word) {
        for (LayoutElement* e = g_TopFrame->elements; e; e = e->next)
            if (LeIsText(e) && ((TextElement*)e)->text &&
                !strncmp(((TextElement*)e)->text, word, strlen(word)))
                return e;
        return nullptr;
    }
    static Frame* Named(const char* name) {
        for (Frame* f = g_TopFrame; f; f = BrNextFrame(f))
            if (f->name && !strcmp(f->name, name)) return f;
        return nullptr;
    }
    // The controls of a frame's page (the top frame's by default).
    static std::vector<ControlElement*> Controls(Frame* f = nullptr) {
        std::vector<ControlElement*> out;
        for (LayoutElement* e = (f ? f : g_TopFrame)->elements; e; e = e->next)
            if (LeKind(e) == LEK_CONTROL) out.push_back((ControlElement*)e);
        return out;
    }
    // The page fonts' sizes the display tests take (bold shows); after
    // SetUp.
    static void DisplayFontSizes() {
        const uint8_t hsize[16] = {1, 2, 2, 3, 4, 5, 5, 5, 6, 7, 7, 8, 9, 10, 10, 10};
        memcpy(g_Settings.hsize, hsize, sizeof hsize);
    }
    // The element activated as a click with the pointer activates it.
    void Click(LayoutElement* e) {
        g_TopFrame->hoveredElement = e;
        DocActivateFocus(g_TopFrame, 1, 0, 1);
        Drain();
    }
    // Clicks the middle of a control window with the PC's pointer.
    void ClickWindow(VuHandle w) {
        Rect r;
        ASSERT_TRUE(VuQueryWindowRect(w, &r));
        Point p = {(r.left + r.right) / 2, (r.bottom + r.top) / 2};
        VuMapWindowPoints(w, VU_HWND_DESKTOP, &p, 1);
        v.Mouse(p.x, p.y, 0);
        v.Mouse(p.x, p.y, 1);
        v.Mouse(p.x, p.y, 0);
    }

  private:
    static JsServed*& Traced() {
        static JsServed* t;
        return t;
    }
    static int32_t TraceHook(AnchorBlock*, MessageRec* m, uint32_t remove) {
        JsServed* t = Traced();
        if (!t || !remove) return 0;
        if (m->msg == VM_COMMAND && m->window == g_BrMain.client) t->commands.push_back(m->p1);
        if (m->msg < VM_BRDOCOPEN || m->msg > VM_BRNAVIGATE) return 0;
        for (Frame* f = g_TopFrame; f; f = BrNextFrame(f)) {
            if (f->pageWindow != m->window) continue;
            const char* data = (const char*)(uintptr_t)m->p1;
            t->trace.push_back({f == g_TopFrame ? "top"
                                : f->name       ? f->name
                                                : "?",
                                m->msg, data ? data : "", g_LoadStatus == LS_LOADING});
            break;
        }
        return 0;
    }
};
