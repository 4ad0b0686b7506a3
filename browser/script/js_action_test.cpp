// The browser actions page scripts queue, traced as the page windows take
// them, with pages served on loopback: navigations one after the other,
// nothing posted while a load runs, the queue dropped by a navigation that
// starts during a load, reload and replace, the history's commands, and a
// network page's script that never opens a local file in any frame.
#include <algorithm>
#include <string>
#include <vector>

#include "br_main.h"
#include "doc_hist.h"
#include "js_served_fixture.h"

// The stub's server answers in this process, as a LAN stub.
const int g_StubDialUp = 0;

namespace {

struct Actions : JsServed {
    void SetUp() override {
        JsServed::SetUp();
        Page("start.html", "<title>start</title>page start");
        Page("a.html", "<title>a</title>page a");
        Page("b.html", "<title>b</title>page b");
        Page("c.html", "<title>c</title>page c");
        Page("red.gif", PcTestReadFile(std::string(NIMBRO_SCRIPT_DATA) + "/red.gif"));
    }
    // A script run on the top frame as an event handler runs, then what it
    // left posted.
    bool Script(const std::string& code) {
        const bool ok = Run(code);
        Drain();
        return ok;
    }
};

const uint32_t kNavigate = VM_BRNAVIGATE;

// Two stores into location.href in one script queue two navigations: the
// first is taken when the script has ended, the second once the first load
// has ended; each page is loaded and kept in the history.
TEST_F(Actions, TwoStoresIntoHrefLoadOneAfterTheOther) {
    ASSERT_EQ(Navigate(Url("start.html")), 1);
    ASSERT_TRUE(Run("location.href = 'a.html'; location.href = 'b.html'"));
    // The first went to the page window when the run ended; one waits.
    EXPECT_TRUE(JsActionsQueued());
    EXPECT_TRUE(trace.empty());
    Drain();
    EXPECT_EQ(trace, (std::vector<JsTracedAction>{{"top", kNavigate, Url("a.html"), false},
                                                  {"top", kNavigate, Url("b.html"), false}}));
    EXPECT_EQ(Requests(), (std::vector<std::string>{"1 /start.html", "1 /a.html", "1 /b.html"}));
    EXPECT_EQ(Words(g_TopFrame), "page b");
    EXPECT_EQ(HistLength(), 3);
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// A script of a page being loaded queues its navigation; it is posted when
// the load, the page's picture included, has ended.
TEST_F(Actions, NothingIsPostedWhileALoadRuns) {
    Page("wait.html", "<script>location.href = 'a.html'</script>page wait <img src=red.gif>");
    ASSERT_EQ(Navigate(Url("wait.html")), 1);
    EXPECT_EQ(trace, (std::vector<JsTracedAction>{{"top", kNavigate, Url("a.html"), false}}));
    EXPECT_EQ(Requests(), (std::vector<std::string>{"1 /wait.html", "1 /red.gif", "1 /a.html"}));
    EXPECT_EQ(Words(g_TopFrame), "page a");
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// A navigation started while a load runs drops what the scripts queued:
// neither of the two stores of the page being loaded is ever posted.
TEST_F(Actions, ANavigationStartedDuringALoadDropsTheQueue) {
    Page("two.html",
         "<script>location.href = 'a.html'; location.href = 'b.html'</script>"
         "page two <img src=red.gif>");
    // Once the script's actions wait, the user asks for page c.
    static std::string other;
    other = Url("c.html");
    g_ProgressCallback = [](int) {
        if (JsActionsQueued() && g_LoadStatus == LS_LOADING) {
            g_DocTargetFrame = g_TopFrame;
            DocNavigate(other.c_str());
        }
        return 1;
    };
    Navigate(Url("two.html"));
    g_ProgressCallback = nullptr;
    EXPECT_TRUE(trace.empty()) << trace[0];
    EXPECT_FALSE(JsActionsQueued());
    const std::vector<std::string> requests = Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.front(), "1 /two.html");
    // The picture's request may reach the server's log after the next page's.
    EXPECT_NE(std::find(requests.begin(), requests.end(), "1 /c.html"), requests.end());
    for (const std::string& r : requests) EXPECT_TRUE(r != "1 /a.html" && r != "1 /b.html") << r;
    EXPECT_EQ(Words(g_TopFrame), "page c");
}

// reload loads the frame's own address again as a new navigation; replace
// loads its argument as written, resolved by the page window, and the
// history keeps the page it left.
TEST_F(Actions, ReloadAndReplaceQueueTheirAddresses) {
    ASSERT_EQ(Navigate(Url("a.html")), 1);
    ASSERT_TRUE(Script("location.reload()"));
    EXPECT_EQ(trace, (std::vector<JsTracedAction>{{"top", kNavigate, Url("a.html"), false}}));
    EXPECT_EQ(Words(g_TopFrame), "page a");
    trace.clear();
    ASSERT_TRUE(Script("location.replace('b.html')"));
    EXPECT_EQ(trace, (std::vector<JsTracedAction>{{"top", kNavigate, "b.html", false}}));
    EXPECT_EQ(Words(g_TopFrame), "page b");
    const HistoryEntry* current = HistCurrent();
    ASSERT_NE(current, nullptr);
    ASSERT_NE(+current->older, nullptr);
    EXPECT_EQ(std::string(current->url), Url("b.html"));
    EXPECT_EQ(std::string(current->older->url), Url("a.html"));
    // replace without an address does nothing.
    trace.clear();
    ASSERT_TRUE(Script("location.replace()"));
    EXPECT_TRUE(trace.empty());
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// history.go posts the main window's Back (1010), Forward (1020) or Reload
// (1040) commands, a count limited to the history's length.
TEST_F(Actions, HistoryGoPostsTheMainWindowsCommands) {
    ASSERT_EQ(Navigate(Url("a.html")), 1);
    ASSERT_EQ(Navigate(Url("b.html")), 1);
    ASSERT_EQ(HistLength(), 2);
    struct Row {
        const char* script;
        bool ok;
        std::vector<uint32_t> commands;
    };
    const Row rows[] = {
        {"history.go(-3)", true, {1010, 1010}},
        {"history.go(0)", true, {1040}},
        {"history.go(1)", true, {1020}},
        {"history.go(7)", true, {1020, 1020}},
        {"history.go(-1.8)", true, {1010}},  // whole steps
        {"history.go(0.5)", true, {1040}},
        {"history.go('-2')", true, {1010, 1010}},
        {"history.go()", true, {}},
        {"history.back()", true, {1010}},
        {"history.forward()", true, {1020}},
        {"history.go('x')", false, {}},
        {"history.go(1 / 0)", false, {}},
    };
    for (const Row& row : rows) {
        commands.clear();
        EXPECT_EQ(Script(row.script), row.ok) << row.script;
        EXPECT_EQ(commands, row.commands) << row.script;
    }
    // Nothing went to the page windows.
    EXPECT_TRUE(trace.empty()) << trace[0];
}

// Where a script of a page sends a frame to a local file: the frameset is
// a local page with a frame that shows a local page (the target, B) and a
// frame that shows a network page or a local one (the script's, A). The
// network page's script opens no local file, however it asks, not even
// B's own page again; a local page's script does. B counts its loads in
// the frameset's window.
TEST_F(Actions, ANetworkPagesScriptOpensNoLocalFile) {
    ASSERT_TRUE(LoadDialogs());  // the refusal's box tells its text
    PutFile("C:\\SECRET.HTM", "secret page");
    PutFile("C:\\LOCAL.HTM", "<script>parent.loads = parent.loads + 1</script>local page");
    struct Row {
        const char* how;
        const char* script;  // run in frame A while the frameset loads
        bool reload;         // B loads its own page again, else the secret one
    };
    const Row rows[] = {
        {"store", "parent.B.location.href = 'file:///C:\\\\SECRET.HTM'", false},
        {"part", "parent.B.location.pathname = '/C:\\\\SECRET.HTM'", false},
        {"window", "parent.B.location = 'file:///C:\\\\SECRET.HTM'", false},
        {"replace", "parent.B.location.replace('file:///C:\\\\SECRET.HTM')", false},
        {"reload", "parent.B.location.reload()", true},
        {"open", "open('file:///C:\\\\SECRET.HTM', 'B')", false},
        {"submit", "document.forms[0].submit()", false},
    };
    const std::string form = "<form action='file:///C:\\SECRET.HTM' target=B method=post></form>";
    for (const Row& row : rows)
        for (bool network : {true, false}) {
            SCOPED_TRACE(std::string(row.how) + (network ? " from network" : " from local"));
            const std::string a = form + "<script>" + row.script + "</script>page A";
            Page("a-frame.html", a);
            PutFile("C:\\A.HTM", a);
            const std::string src = network ? Url("a-frame.html") : "A.HTM";
            PutFile("C:\\FS.HTM",
                    "<html><script>loads = 0</script><frameset cols=*,*>"
                    "<frame name=B src=LOCAL.HTM><frame name=A src='" +
                        src + "'></frameset></html>");
            boxes.clear();
            trace.clear();
            ASSERT_EQ(Navigate("file:///C:\\FS.HTM"), 1);
            Frame* b = Named("B");
            ASSERT_NE(b, nullptr);
            ASSERT_EQ(Words(Named("A")), "page A");
            // What A asked for reached B's page window either way.
            ASSERT_FALSE(trace.empty());
            EXPECT_EQ(trace.back().frame, "B");
            const bool opened = !network;
            if (row.reload) {
                EXPECT_EQ(Value("loads"), opened ? "2" : "1");
                EXPECT_EQ(Words(b), "local page");
            } else {
                EXPECT_EQ(Words(b), opened ? "secret page" : "local page");
                EXPECT_EQ(Value("loads"), "1");
            }
            // The refused page fails as a missing file does.
            if (opened)
                EXPECT_TRUE(boxes.empty()) << boxes[0];
            else
                EXPECT_EQ(boxes.size(), 1u) << ::testing::PrintToString(boxes);
        }
}

// A network page's navigation that arrives while another script runs (a
// box's loop dispatches it) waits at the end of the queue and is still
// refused when it comes back, though the script that runs then is a local
// page's.
TEST_F(Actions, AWaitingNavigationKeepsItsNetworkOrigin) {
    ASSERT_TRUE(LoadDialogs());
    PutFile("C:\\SECRET.HTM", "secret page");
    PutFile("C:\\LOCAL.HTM", "local page");
    Page("a-frame.html",
         "<script>parent.B.location.href = 'file:///C:\\\\SECRET.HTM'</script>page A");
    PutFile("C:\\FS.HTM", "<frameset cols=*,*><frame name=B src=LOCAL.HTM><frame name=A src='" +
                              Url("a-frame.html") + "'></frameset>");
    g_DocTargetFrame = g_TopFrame;
    ASSERT_EQ(DocNavigate("file:///C:\\FS.HTM"), 1);
    // The navigation is posted; the frameset page's script shows a box
    // before it is taken.
    ASSERT_TRUE(Run("alert('first')"));
    Drain();
    ASSERT_EQ(trace.size(), 2u);
    EXPECT_EQ(trace[0], (JsTracedAction{"B", VM_BRNAVIGATE, "file:///C:\\SECRET.HTM", false}));
    EXPECT_EQ(trace[1], trace[0]);
    EXPECT_EQ(Words(Named("B")), "local page");
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], "first");
}

// A page in the top frame: its script's navigation to a local file is
// refused when the page came over the network, and loads from a local page.
TEST_F(Actions, ATopPagesNavigationToALocalFile) {
    ASSERT_TRUE(LoadDialogs());
    PutFile("C:\\SECRET.HTM", "secret page");
    PutFile("C:\\START.HTM", "local start");
    for (const char* script : {"location.href = 'file:///C:\\\\SECRET.HTM'",
                               "location.replace('file:///C:\\\\SECRET.HTM')"})
        for (bool network : {true, false}) {
            SCOPED_TRACE(std::string(script) + (network ? " from network" : " from local"));
            ASSERT_EQ(Navigate(network ? Url("start.html") : "file:///C:\\START.HTM"), 1);
            boxes.clear();
            EXPECT_TRUE(Script(script));
            EXPECT_EQ(Words(g_TopFrame), network ? "page start" : "secret page");
            EXPECT_EQ(boxes.size(), network ? 1u : 0u);
        }
}

// The frame's own page is reloaded from a network page's script as from a
// local one's: the address is the page it shows.
TEST_F(Actions, ReloadOfTheScriptsOwnNetworkPageLoadsIt) {
    ASSERT_EQ(Navigate(Url("a.html")), 1);
    Page("a.html", "<title>a</title>page a again");
    ASSERT_TRUE(Script("location.reload()"));
    EXPECT_EQ(Words(g_TopFrame), "page a again");
}

// The main window's own procedure takes its commands.
int32_t MainCommands(VuHandle window, uint32_t msg, uint32_t p1, uint32_t p2) {
    if (msg == VM_COMMAND) return BrMainWindowProc(window, msg, p1, p2);
    return PageView::ClientProc(window, msg, p1, p2);
}

// A box of the script dispatches the main window's messages while the
// script runs: the history's commands (and the user's own Back, Forward and
// Reload) wait until the run has ended, so the page the script runs on stays.
TEST_F(Actions, TheHistorysCommandsWaitForTheRunsEnd) {
    ASSERT_TRUE(LoadDialogs());  // the prompt dialog
    VuSubclassWindow(v.client, MainCommands);
    struct Row {
        const char* script;
        std::vector<std::string> requests;  // once the commands have run
        const char* words;
    };
    const Row rows[] = {
        {"history.go(0); alert('x'); done = 1", {"1 /a.html", "1 /b.html", "1 /b.html"}, "page b"},
        {"history.back(); alert('x'); done = 1", {"1 /a.html", "1 /b.html", "1 /a.html"}, "page a"},
        {"history.back(); confirm('x'); done = 1",
         {"1 /a.html", "1 /b.html", "1 /a.html"},
         "page a"},
        {"history.back(); prompt('x', ''); done = 1",
         {"1 /a.html", "1 /b.html", "1 /a.html"},
         "page a"},
        {"alert('x'); done = 1", {"1 /a.html", "1 /b.html", "1 /b.html"}, "page b"},
    };
    for (const Row& row : rows) {
        PcTestWriteFile(dir + "/log", "");
        boxes.clear();
        prompts.clear();
        HistClear();
        ASSERT_EQ(Navigate(Url("a.html")), 1);
        ASSERT_EQ(Navigate(Url("b.html")), 1);
        // The last row's Reload comes from the user while the box is up.
        if (!strstr(row.script, "history")) VuPostMessage(v.client, VM_COMMAND, 1040, 0);
        EXPECT_TRUE(Run(row.script)) << row.script;
        EXPECT_EQ(Property("done"), "1") << row.script;
        EXPECT_EQ(boxes.size() + prompts.size(), 1u) << row.script;
        EXPECT_EQ(Words(g_TopFrame), "page b") << row.script;
        // Nothing was loaded while the script ran.
        EXPECT_EQ(Requests().size(), 2u) << row.script;
        Drain();
        EXPECT_EQ(Requests(), row.requests) << row.script;
        EXPECT_EQ(Words(g_TopFrame), row.words) << row.script;
    }
}

}  // namespace
