// The Window object: its properties as scripts read and store them, the
// status texts, the methods' argument rules, alert, confirm and prompt
// answered as a user would, open and scroll, and the windows of a frameset
// served on loopback (sub-frames by name and index, open into a frame, the
// other origin's frame refused).
#include <string.h>

#include <chrono>
#include <string>
#include <vector>

#include "br_main.h"
#include "doc_frame.h"
#include "doc_links.h"
#include "doc_nav_fixture.h"
#include "js_browser.h"
#include "js_fixture.h"
#include "stub.h"

const int g_StubDialUp = 0;

namespace {

struct WindowObject : JsTest {};

struct ValueCase {
    const char* script;  // run first (may be empty)
    const char* expression;
    const char* expected;
};

// The window's own properties and the registered classes, read by scripts.
TEST_F(WindowObject, PropertiesReadAsTheWindowDefinesThem) {
    const ValueCase cases[] = {
        {"", "window == self && self == frames && frames == top && top == parent", "true"},
        {"", "window.window == window", "true"},
        {"", "opener == null", "true"},
        {"", "length", "0"},
        {"", "status", ""},
        {"", "defaultStatus", "undefined"},
        {"", "typeof defaultStatus", "undefined"},
        {"", "closed", "false"},
        {"", "name", ""},
        {"", "typeof location + typeof document + typeof history + typeof navigator",
         "objectobjectobjectobject"},
        {"", "typeof alert + typeof setTimeout + typeof escape", "functionfunctionfunction"},
        {"status = 'busy'", "status", "busy"},
        {"status = 12", "status + 1", "121"},
        {"defaultStatus = 'idle'", "defaultStatus", "idle"},
        {"name = 'main'", "name + window.name", "mainmain"},
        // A top-level var of a script element is a plain property, even
        // under a name the window computes.
        {"", "close() + ',' + blur()", "undefined,false"},
        {"", "escape('a b') + unescape('%41')", "a%20bA"},
    };
    for (const ValueCase& c : cases) {
        if (c.script[0]) {
            EXPECT_TRUE(Run(c.script)) << c.script;
        }
        EXPECT_EQ(Value(c.expression), c.expected) << c.script << " / " << c.expression;
    }
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

TEST_F(WindowObject, EveryRegisteredClassIsAConstructorOfItsName) {
    const char* const classes[] = {"Array",  "Date",    "Document", "Object",   "String", "Math",
                                   "Number", "Boolean", "Function", "Location", "Image",  "Option"};
    for (const char* name : classes) {
        EXPECT_EQ(Value(std::string("typeof ") + name), "function") << name;
        EXPECT_EQ(Value(std::string(name) + ".prototype.constructor == " + name), "true") << name;
    }
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// A script element's top-level var is a plain property of the window, even
// under a name the window computes.
TEST_F(WindowObject, DeclaredNamesArePlainProperties) {
    ASSERT_TRUE(RunScript("var status = 5; var name = 'mine'"));
    EXPECT_EQ(Value("status + 1"), "6");
    EXPECT_EQ(Value("name"), "mine");
    EXPECT_EQ(g_BrMain.scriptStatus, nullptr);
    const char* frameName = Top()->name;  // a packed field: read by value
    EXPECT_EQ(frameName, nullptr);
    // Undeclared, the names are the window's own again for a new window.
    ASSERT_NE(JsNewWindowObject(Top()), nullptr);
    ASSERT_TRUE(Run("status = 'text'"));
    EXPECT_STREQ(g_BrMain.scriptStatus, "text");
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// Stores the window refuses, each with the box it shows.
TEST_F(WindowObject, ReadOnlyPropertiesRefuseStores) {
    struct Case {
        const char* script;
        const char* box;
    };
    const Case cases[] = {
        {"closed = true", "closed is read only."}, {"window = 1", "window is read only."},
        {"self = 1", "self is read only."},        {"frames = 1", "frames is read only."},
        {"top = 1", "top is read only."},          {"parent = 1", "parent is read only."},
        {"length = 3", "length is read only."},    {"document = 1", "document is read only."},
        {"history = 1", "history is read only."},
    };
    for (const Case& c : cases) {
        boxes.clear();
        EXPECT_FALSE(Run(c.script)) << c.script;
        ASSERT_FALSE(boxes.empty()) << c.script;
        EXPECT_EQ(boxes[0], c.box) << c.script;
    }
    // Nothing changed.
    EXPECT_EQ(Value("closed + ',' + length + ',' + (window == self)"), "false,0,true");
}

// A for-in over the window sees no engine name ("##...", such as the
// backup a function call leaves on the window) and no registered class.
TEST_F(WindowObject, EnumerationHidesEngineNamesAndClasses) {
    ASSERT_TRUE(
        Run("mine = 1; function names() { var s = ','; for (var n in window) s = s + n + ','; "
            "return s } seen = names()"));
    const std::string seen = Property("seen");
    EXPECT_NE(seen.find(",mine,"), std::string::npos) << seen;
    EXPECT_NE(seen.find(",status,"), std::string::npos) << seen;
    EXPECT_EQ(seen.find(",##"), std::string::npos) << seen;
    for (const char* name : {"Array", "Date", "Document", "Object", "String", "Math", "Number",
                             "Boolean", "Function", "Location", "Image", "Option"})
        EXPECT_EQ(seen.find(std::string(",") + name + ","), std::string::npos) << name;
    // The backup name stands on the window while a function runs.
    ASSERT_TRUE(
        Run("function has() { var p = window['##FunctionBackup']; return typeof p } "
            "kind = has()"));
    EXPECT_NE(Property("kind"), "undefined");
}

// The window's methods need a window as this; the global functions do not.
TEST_F(WindowObject, WindowMethodsOnAnotherObjectFail) {
    const char* const methods[] = {"alert", "blur", "clearTimeout", "close",  "confirm",
                                   "focus", "open", "prompt",       "scroll", "setTimeout"};
    for (const char* m : methods) {
        boxes.clear();
        EXPECT_FALSE(Run(std::string("o = new Object(); o.f = ") + m + "; o.f('x', 'y')")) << m;
        EXPECT_EQ(boxes, (std::vector<std::string>{
                             std::string("Window.") + m + " is called on incompatible object.",
                             "JavaScript error."}))
            << m;
    }
    boxes.clear();
    ASSERT_TRUE(Run("o = new Object(); o.g = escape"));
    EXPECT_EQ(Value("o.g('a b')"), "a%20b");
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// alert and confirm show message boxes of their titles; a missing message
// shows "undefined"; confirm answers with the button pressed.
TEST_F(WindowObject, AlertAndConfirmShowTheirBoxes) {
    EXPECT_EQ(Value("alert('hello')"), "undefined");
    EXPECT_EQ(Value("alert()"), "undefined");
    EXPECT_EQ(Value("confirm()"), "true");
    answers = {JS_TEST_ESCAPE};
    EXPECT_EQ(Value("confirm('sure?')"), "false");
    EXPECT_EQ(boxes, (std::vector<std::string>{"hello", "undefined", "undefined", "sure?"}));
    EXPECT_EQ(titles, (std::vector<std::string>{"JavaScript Alert", "JavaScript Alert",
                                                "JavaScript Confirm", "JavaScript Confirm"}));
}

// A box that cannot be shown fails the call (here the error box cannot be
// shown either: both have the desktop as parent and owner).
TEST_F(WindowObject, ABoxThatCannotBeShownFailsTheCall) {
    const VuHandle frame = g_BrMain.frame;
    g_BrMain.frame = VU_HWND_DESKTOP;
    EXPECT_FALSE(Run("alert('x'); after = 1"));
    EXPECT_FALSE(Run("confirm('x'); after = 1"));
    g_BrMain.frame = frame;
    EXPECT_EQ(Property("after"), "#missing");
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// The prompt dialog: its texts, the message's first three lines, the
// default entry, and the answer as typed, cut or refused.
TEST_F(WindowObject, PromptShowsItsDialogAndGivesTheEntry) {
    struct Case {
        const char* call;
        std::vector<uint16_t> keys;
        std::vector<std::string> typed;
        const char* result;
        const char* lines[3];
        const char* entry;
    };
    const std::string longEntry(300, 'w');
    // Without the dialog module the dialog cannot run: the call fails.
    EXPECT_EQ(Value("prompt('q', 'd')"), "#failed");
    EXPECT_EQ(boxes, (std::vector<std::string>{"Out of Memory."}));
    boxes.clear();
    ASSERT_TRUE(LoadDialogs());
    const Case cases[] = {
        {"prompt('Your name?', 'Ann')", {}, {}, "Ann", {"Your name?", "", ""}, "Ann"},
        {"prompt('one\\ntwo\\nthree\\nfour', '')",
         {},
         {"typed"},
         "typed",
         {"one", "two", "three"},
         ""},
        {"prompt()", {}, {}, "undefined", {"undefined", "", ""}, "undefined"},
        {"prompt('q', 'd') == null", {JS_TEST_ESCAPE}, {}, "true", {"q", "", ""}, "d"},
        {"prompt('q', 12) + 1", {}, {}, "121", {"q", "", ""}, "12"},
    };
    for (const Case& c : cases) {
        prompts.clear();
        answers.assign(c.keys.begin(), c.keys.end());
        entries.assign(c.typed.begin(), c.typed.end());
        EXPECT_EQ(Value(c.call), c.result) << c.call;
        ASSERT_EQ(prompts.size(), 1u) << c.call;
        const Prompt& p = prompts[0];
        EXPECT_EQ(p.title, "JavaScript Prompt");
        EXPECT_EQ(p.ok, BrGetMessageText(208));
        EXPECT_EQ(p.cancel, BrGetMessageText(209));
        for (int i = 0; i < 3; i++) EXPECT_EQ(p.lines[i], c.lines[i]) << c.call << " line " << i;
        EXPECT_EQ(p.entry, c.entry) << c.call;
    }
    // A longer entry comes back as far as the 255-byte buffer holds it.
    prompts.clear();
    entries = {longEntry};
    EXPECT_EQ(Value("prompt('long', '').length"), "254");
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// open reaches only frames that stand: anything else is refused with its
// box, then the generic one, and the script stops.
TEST_F(WindowObject, OpenWithoutATargetFrameIsRefused) {
    EXPECT_EQ(Value("open('a.html')"), "undefined");
    EXPECT_EQ(Value("open()"), "undefined");
    for (const char* call : {"open('a.html', '')", "open('a.html', 'nowhere')"}) {
        boxes.clear();
        EXPECT_FALSE(Run(std::string(call) + "; after = 1")) << call;
        EXPECT_EQ(boxes, (std::vector<std::string>{"Cannot open new window", "JavaScript error."}))
            << call;
        EXPECT_EQ(Property("after"), "#missing");
    }
}

// scroll keeps the view inside the document.
TEST_F(WindowObject, ScrollStaysInsideTheDocument) {
    std::string page = "<pre>";
    page += std::string(400, 'x') + "\n";
    for (int i = 0; i < 200; i++) page += "line " + std::to_string(i) + "\n";
    page += "</pre>";
    v.Load(Top(), page, 0);
    Frame* f = Top();
    // The frame record is packed: its fields are read by value.
    auto at = [f] { return std::vector<int32_t>{f->scrollX, f->scrollY}; };
    // The largest position: the document's size less the view's.
    const int32_t maxX = f->documentWidth - f->viewWidth;
    const int32_t maxY = f->documentHeight - f->viewHeight;
    ASSERT_GT(maxX, 0);
    ASSERT_GT(maxY, 0);
    EXPECT_EQ(Value("scroll(100000, -5)"), "undefined");
    EXPECT_EQ(at(), (std::vector<int32_t>{maxX, 0}));
    struct Case {
        const char* call;
        std::vector<int32_t> position;
    };
    const Case moves[] = {
        {"scroll(10, 30)", {10, 30}},
        {"scroll(-1, 1e9)", {0, maxY}},
        {"scroll()", {0, maxY}},
        {"scroll(12.9, '7')", {12, 7}},
    };
    for (const Case& c : moves) {
        ASSERT_TRUE(Run(c.call)) << c.call;
        EXPECT_EQ(at(), c.position) << c.call;
    }
    // A narrow document: x stays 0.
    v.Load(Top(), "<p>short</p>", 0);
    ASSERT_LE((int32_t)f->documentWidth, (int32_t)f->viewWidth);
    ASSERT_TRUE(Run("scroll(500, 0)"));
    EXPECT_EQ(at()[0], 0);
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// ---- windows of a frameset, served on loopback ----

struct FramePages : ::testing::Test, JsPage {
    using JsPage::Run;
    static inline std::string dir;
    static inline PcTestPythonServers* server = nullptr;
    static inline int port = 0, otherPort = 0;
    std::string profile;
    bool hooked = false;

    static void SetUpTestSuite() {
        dir = PcTestTempDir("brjswindow");
        ASSERT_FALSE(dir.empty());
        TestDirsRemovedAtEnd::dirs.push_back(dir);
        // Two servers: two origins.
        // A picture under /slow comes a while after it is asked for: the
        // page that shows it goes on loading meanwhile.
        static const char kTwoServers[] = R"(
import threading, time
class Slow(QuietHandler):
    def do_GET(self):
        if self.path.startswith('/slow'):
            time.sleep(0.5)
        return super().do_GET()
class Quiet(http.server.ThreadingHTTPServer):
    def handle_error(self, *a):
        pass
webs = [Quiet(('127.0.0.1', 0), Slow) for i in range(2)]
for w in webs:
    threading.Thread(target=w.serve_forever, daemon=True).start()
print(' '.join(str(w.server_address[1]) for w in webs), flush=True)
while True:
    time.sleep(3600)
)";
        server =
            new PcTestPythonServers(PcTestQuietHandlerPython() + std::string(kTwoServers), dir);
        ASSERT_EQ(server->ports.size(), 2u);
        PcTestWriteFile(dir + "/slow.gif",
                        PcTestReadFile(std::string(NIMBRO_SCRIPT_DATA) + "/red.gif"));
        port = server->ports[0];
        otherPort = server->ports[1];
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
        Start();
        ASSERT_TRUE(hooked = BrTestHookStub());
        g_Settings.maxconnection = 4;
        g_Settings.userAgent = PageHeapText("Nimbro/4.00");
        g_LoadStatus = LS_DONE;
        g_DocNextHistoryMode = g_DocHistoryMode = 0;
        g_DocNextPostMarker = 0;
    }
    void TearDown() override {
        EXPECT_EQ(g_LoadHead, nullptr);
        if (hooked) StubUnhookVectors();
        Stop();
    }
    static std::string Url(int p, const std::string& path) {
        return "http://127.0.0.1:" + std::to_string(p) + "/" + path;
    }
    static void Page(const std::string& name, const std::string& text) {
        PcTestWriteFile(dir + "/" + name, text);
    }
    int Navigate(const std::string& url) {
        g_DocTargetFrame = g_TopFrame;
        g_DocNextPostMarker = 0;
        const int r = DocNavigate(url.c_str());
        Drain();
        return r;
    }
    // Drains until no load runs and no action waits.
    void Settle() {
        for (int i = 0; i < 200 && (g_LoadHead || g_LoadStatus == LS_LOADING || JsActionsQueued());
             i++)
            Drain();
        Drain();
    }
};

// Sub-frames reach their parent by name and by index, and the parent
// counts each sub-frame window made.
TEST_F(FramePages, SubFramesArePropertiesOfTheirParentWindow) {
    Page("set.html",
         "<html><frameset cols=\"50%,50%\">"
         "<frame src=\"a.html\"><frame name=\"left\" src=\"b.html\"></frameset></html>");
    Page("a.html", "<html><body><script>side = 'a'</script>a</body></html>");
    Page("b.html", "<html><body><script>side = 'b'</script>b</body></html>");
    ASSERT_EQ(Navigate(Url(port, "set.html")), 1);
    Settle();
    const ValueCase cases[] = {
        {"", "length", "2"},
        {"", "left.side", "b"},
        {"", "window[1].side + frames[1].side + frames[0].side", "bba"},
        {"", "left == frames[1]", "true"},
        {"", "left.parent == window && left.top == window", "true"},
        {"", "left.name + ',' + frames[0].name", "left,"},
        {"", "left.navigator == navigator", "true"},
        {"", "left.length + ',' + left.closed", "0,false"},
    };
    for (const ValueCase& c : cases) EXPECT_EQ(Value(c.expression), c.expected) << c.expression;
    EXPECT_TRUE(boxes.empty()) << boxes[0];
    // focus makes the window's frame the focused one.
    Frame* left = g_TopFrame->firstChild->nextSibling;
    ASSERT_TRUE(Run("left.focus()"));
    EXPECT_EQ(g_FocusedFrame, left);
    // The status texts go with the top document.
    ASSERT_TRUE(Run("status = 's'; defaultStatus = 'd'"));
    ASSERT_EQ(Navigate(Url(port, "a.html")), 1);
    Settle();
    EXPECT_EQ(Value("status + ',' + defaultStatus"), ",undefined");
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// The status texts: the line is asked to redraw once until its painter has
// drawn, and it draws the script's text, else the default one; a default
// text asks for a refresh only while no status text is set, as after a new
// top document.
TEST_F(FramePages, StatusStoresAskTheStatusLineToRedrawOnce) {
    Page("a.html", "<html><body>a</body></html>");
    Page("b.html", "<html><body>b</body></html>");
    ASSERT_EQ(Navigate(Url(port, "a.html")), 1);
    Settle();
    auto posted = [&] {
        int n = 0;
        MessageRec m;
        while (VuPeekMessage(v.s.anchor, &m, v.client, VM_BRSTATUSTEXT, VM_BRSTATUSTEXT, 1)) {
            EXPECT_EQ(m.p1, 0u);
            n++;
        }
        return n;
    };
    // Whatever the load showed has been drawn.
    posted();
    BrShowStatusTextWnd(v.client, nullptr);
    ASSERT_TRUE(Run("status = 'one'; status = 'two'"));
    EXPECT_EQ(posted(), 1);
    EXPECT_EQ(g_BrMain.statusRefreshPending, 1);
    EXPECT_STREQ(g_BrMain.scriptStatus, "two");
    // The painter clears the mark: the next store asks again.
    BrShowStatusTextWnd(v.client, nullptr);
    EXPECT_EQ(g_BrMain.statusRefreshPending, 0);
    ASSERT_TRUE(Run("status = 'three'"));
    EXPECT_EQ(posted(), 1);
    BrShowStatusTextWnd(v.client, nullptr);
    // With a status text set, a default text asks nothing.
    ASSERT_TRUE(Run("defaultStatus = 'd1'"));
    EXPECT_EQ(posted(), 0);
    EXPECT_STREQ(g_BrMain.defaultStatus, "d1");
    // A new top document takes both texts away; a default text then asks.
    ASSERT_EQ(Navigate(Url(port, "b.html")), 1);
    Settle();
    EXPECT_EQ(Value("status + ',' + defaultStatus"), ",undefined");
    posted();
    BrShowStatusTextWnd(v.client, nullptr);
    ASSERT_TRUE(Run("defaultStatus = 'd2'"));
    EXPECT_EQ(posted(), 1);
    EXPECT_STREQ(g_BrMain.defaultStatus, "d2");
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// A timeout set while the page loads runs once, after the load (after the
// picture's and the page's onload), and a navigation it asks for loads;
// the frame's parent keeps the trace.
TEST_F(FramePages, ATimeoutOfTheLoadRunsAfterIt) {
    Page("set.html",
         "<html><script>order = ''; function log(what) { order = order + what + ' ' }</script>"
         "<frameset cols=\"50%,50%\"><frame name=\"one\" src=\"t.html\">"
         "<frame src=\"a.html\"></frameset></html>");
    Page("t.html",
         "<html><body onload=\"parent.log('load')\"><script>parent.log('parse');"
         "setTimeout(\"parent.log('timer'); location = 'b.html'\", 0)</script>t"
         "<img src=\"slow.gif\" onload=\"parent.log('img')\"></body></html>");
    Page("a.html", "<html><body>a</body></html>");
    Page("b.html", "<html><body><script>parent.log('b')</script>b</body></html>");
    ASSERT_EQ(Navigate(Url(port, "set.html")), 1);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (Property("order").find("b ") == std::string::npos &&
           std::chrono::steady_clock::now() < until)
        Drain();
    Settle();
    EXPECT_EQ(Property("order"), "parse img load timer b ");
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// A window whose frame has a new document is closed: the calls that need
// its frame fail, and each new window of a sub-frame counts in its
// parent's length.
TEST_F(FramePages, AWindowLeftByItsFrameIsClosed) {
    Page("set.html",
         "<html><frameset cols=\"50%,50%\"><frame name=\"one\" src=\"a.html\">"
         "<frame src=\"b.html\"></frameset></html>");
    Page("a.html", "<html><body><script>side = 'a'</script>a</body></html>");
    Page("b.html", "<html><body><script>side = 'b'</script>b</body></html>");
    ASSERT_EQ(Navigate(Url(port, "set.html")), 1);
    Settle();
    ASSERT_TRUE(Run("saved = one; one.location = 'b.html'"));
    Settle();
    EXPECT_EQ(Value("one.side"), "b");
    EXPECT_EQ(Value("saved.closed + ',' + one.closed"), "true,false");
    EXPECT_EQ(Value("length"), "3");
    EXPECT_TRUE(boxes.empty()) << boxes[0];
    for (const char* call : {"saved.setTimeout('x = 1', 10)", "saved.clearTimeout(256)",
                             "saved.scroll(1, 1)", "saved.focus()", "saved.name = 'x'"}) {
        boxes.clear();
        EXPECT_FALSE(Run(call)) << call;
        ASSERT_FALSE(boxes.empty()) << call;
        EXPECT_EQ(boxes.back(), "JavaScript error.") << call;
    }
}

// open into a named frame of the same origin loads the URL there, makes
// the caller its opener and gives the frame's window; another origin's
// frame (another host: the origin check compares host names) is refused.
TEST_F(FramePages, OpenLoadsIntoAFrameOfTheSameOriginOnly) {
    Page("set.html",
         "<html><frameset cols=\"50%,50%\"><frame name=\"one\" src=\"a.html\">"
         "<frame name=\"two\" src=\"http://localhost:" +
             std::to_string(otherPort) + "/b.html\"></frameset></html>");
    Page("a.html", "<html><body><script>side = 'a'</script>a</body></html>");
    Page("b.html", "<html><body><script>side = 'b'</script>b</body></html>");
    Page("c.html", "<html><body><script>side = 'c'</script>c</body></html>");
    ASSERT_EQ(Navigate(Url(port, "set.html")), 1);
    Settle();
    ASSERT_EQ(Value("one.side"), "a");
    // The frame's window as it stands; the load gives the frame a new one
    // that keeps the opener, and the old one reads closed.
    ASSERT_TRUE(Run("w = open('c.html', 'one'); same = (w == one) && w.opener == window"));
    EXPECT_EQ(Property("same"), "true");
    Settle();
    EXPECT_EQ(Value("one.side"), "c");
    EXPECT_EQ(Value("one.opener == window"), "true");
    EXPECT_EQ(Value("w.closed + ',' + one.closed"), "true,false");
    EXPECT_TRUE(boxes.empty()) << boxes[0];
    Frame* two = g_TopFrame->firstChild->nextSibling;
    ASSERT_NE(two, nullptr);
    const std::string before = two->url ? two->url : "";
    EXPECT_FALSE(Run("open('c.html', 'two'); after = 1"));
    Settle();
    ASSERT_GE(boxes.size(), 2u);
    EXPECT_NE(boxes[0].find("not allowed to access documents in other domains"), std::string::npos)
        << boxes[0];
    EXPECT_EQ(boxes[boxes.size() - 2], "Cannot open new window");
    EXPECT_EQ(boxes.back(), "JavaScript error.");
    EXPECT_EQ(two->url ? two->url : "", before);
}

}  // namespace
