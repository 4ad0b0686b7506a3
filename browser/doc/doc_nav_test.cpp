// The navigation entry through real navigations from a web server on
// loopback: frame targets, requests that arrive while a load runs, going to
// an anchor and the current URL the shell reads.
#include "doc_nav.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <string>

#include "doc_element.h"
#include "doc_links.h"
#include "doc_nav_fixture.h"

const int g_StubDialUp = 0;

namespace {

using Nav = NavTest;

TEST_F(Nav, TargetNamesOfAFrameset) {
    Page("fs.html",
         "<frameset cols=\"50%,*\"><frame name=\"Main\" src=\"a.html\">"
         "<frameset rows=\"*,*\"><frame name=\"up\" src=\"a.html\"><frame name=\"down\" "
         "src=\"a.html\"></frameset></frameset>");
    Page("a.html", "<p>a</p>");
    // Without frames every name is the top frame.
    ASSERT_EQ(Navigate(Url("a.html")), LOAD_DONE);
    for (const char* name : {"Main", "_parent", "anything"})
        EXPECT_EQ(DocTargetFrame(name), g_TopFrame) << name;
    ASSERT_EQ(Navigate(Url("fs.html")), LOAD_DONE);
    Frame* main = g_TopFrame->firstChild;
    ASSERT_NE(main, nullptr);
    Frame* inner = main->nextSibling;
    ASSERT_NE(inner, nullptr);
    Frame* up = inner->firstChild;
    ASSERT_NE(up, nullptr);
    Frame* down = up->nextSibling;
    ASSERT_NE(down, nullptr);
    g_FocusedFrame = up;
    const struct {
        const char* name;
        Frame* frame;
    } cases[] = {
        {"", up},
        {nullptr, up},
        {"_SELF", up},
        {"_TOP", g_TopFrame},
        {"_Blank", g_TopFrame},
        {"_top", g_TopFrame},
        {"_Parent", inner},
        {"Main", main},
        {"main", g_TopFrame},
        {"down", down},
        {"DOWN", g_TopFrame},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DocTargetFrame(c.name), +c.frame) << (c.name ? c.name : "(null)");
    // A navigation into a named frame loads there only.
    ASSERT_EQ(Navigate("a.html?down", DocTargetFrame("down")), LOAD_DONE);
    EXPECT_STREQ(down->url, Url("a.html?down").c_str());
    EXPECT_STREQ(up->url, Url("a.html").c_str());
    EXPECT_STREQ(g_TopFrame->url, Url("fs.html").c_str());
}

// Requests made from the progress callback while the load runs, as a
// click on a link would make them.
void TwoRequests() {
    g_DocTargetFrame = g_TopFrame;
    EXPECT_EQ(DocNavigate(NavTest::Url("b.html").c_str()), 1);
    EXPECT_EQ(g_LoadStatus, LS_QUEUED);
    EXPECT_EQ(DocNavigate(NavTest::Url("c.html").c_str()), 1);
}
void EmptyRequest() { EXPECT_EQ(DocNavigate(""), 1); }

TEST_F(Nav, OfTwoNavigationsDuringALoadOnlyTheSecondIsLoaded) {
    for (const char* p : {"a.html", "b.html", "c.html"}) Page(p, TallPage(p, 3));
    g_NavProgress.hookCode = PC_CONNECTING;
    g_NavProgress.hook = TwoRequests;
    EXPECT_EQ(Navigate(Url("a.html")), LOAD_DONE);
    EXPECT_EQ(g_LoadStatus, LS_DONE);
    EXPECT_STREQ(g_TopFrame->url, Url("c.html").c_str());
    // The first load stopped at its next step (its request may have gone
    // out); the first request made during it was never loaded.
    const std::vector<std::string> got = Requests();
    EXPECT_EQ(std::count(got.begin(), got.end(), "/c.html"), 1);
    EXPECT_EQ(std::count(got.begin(), got.end(), "/b.html"), 0);
    EXPECT_EQ(Entries(), "c.html*");
    // Busy begins for each load, ends once.
    int begun = 0, ended = 0;
    for (int c : g_NavProgress.codes) {
        begun += c == PC_BUSY_BEGIN;
        ended += c == PC_BUSY_END;
    }
    EXPECT_EQ(begun, 2);
    EXPECT_EQ(ended, 1);
}

TEST_F(Nav, AnEmptyNavigationDuringALoadEndsItWithSeven) {
    Page("a.html", "<p>a</p>");
    Page("b.html", "<p>b</p>");
    g_NavProgress.hookCode = PC_CONNECTING;
    g_NavProgress.hook = EmptyRequest;
    EXPECT_EQ(Navigate(Url("a.html")), LOAD_QUEUED);
    EXPECT_EQ(g_LoadStatus, LS_DONE);
    EXPECT_EQ(Navigate(Url("b.html")), LOAD_DONE);
    EXPECT_STREQ(g_TopFrame->url, Url("b.html").c_str());
    EXPECT_EQ(Navigate(""), 0);
    EXPECT_STREQ(g_TopFrame->url, Url("b.html").c_str());
}

TEST(NavHeap, RequestsDroppedDuringALoadAreFreed) {
    EXPECT_TRUE(NavHeapSettles([](NavTest& t) {
        for (const char* p : {"a.html", "b.html", "c.html"}) NavTest::Page(p, "<p>x</p>");
        g_NavProgress.hookCode = PC_CONNECTING;
        g_NavProgress.hook = TwoRequests;
        EXPECT_EQ(t.Navigate(NavTest::Url("a.html")), LOAD_DONE);
        g_NavProgress.hookCode = PC_CONNECTING;
        g_NavProgress.hook = EmptyRequest;
        EXPECT_EQ(t.Navigate(NavTest::Url("a.html")), LOAD_QUEUED);
    }));
}

// A page element's one-fetch call (as the tag handler makes one) during
// which a navigation is requested: the fetch gives the load its status
// back, so the load ends normally and the request is dropped with it.
void RequestDuringFetch() {
    g_DocTargetFrame = g_TopFrame;
    EXPECT_EQ(DocNavigate(NavTest::Url("c.html").c_str()), 1);
}
bool s_requestInFetch;
void Fetch() {
    g_NavProgress.hookCode = PC_CONNECTING;
    g_NavProgress.hook = s_requestInFetch ? RequestDuringFetch : nullptr;
    if (ResponseRec* r = BrFetchSync(NavTest::Url("b.html").c_str(), g_TopFrame))
        BrFreePageBuffer(r);
}

// A page view of its own: the heap it leaves behind when it ends.
size_t HeapAfterPageView(bool fetch, bool request = false) {
    struct Run : NavTest {
        void TestBody() override {}
    } t;
    t.SetUp();
    for (const char* p : {"a.html", "b.html", "c.html"}) NavTest::Page(p, "<p>x</p>");
    s_requestInFetch = request;
    if (fetch) {
        g_NavProgress.hookCode = PC_CONNECTING;
        g_NavProgress.hook = Fetch;
    }
    EXPECT_EQ(t.Navigate(NavTest::Url("a.html")), LOAD_DONE);
    EXPECT_STREQ(g_TopFrame->url, NavTest::Url("a.html").c_str());
    EXPECT_EQ(g_LoadStatus, LS_DONE);
    t.TearDown();
    return PageHeapBytes();
}

TEST(NavHeap, ARequestLostInAOneFetchCallIsFreedWithTheLoad) {
    // The same page view after one whose load dropped the request leaves
    // what it left after one that had none.
    // The first runs leave what the machine keeps for good.
    NavTest::SetUpTestSuite();
    for (int i = 0; i < 3; ++i) HeapAfterPageView(true);
    const size_t plain = HeapAfterPageView(false);
    HeapAfterPageView(true, true);
    EXPECT_EQ(HeapAfterPageView(false), plain);
    NavTest::TearDownTestSuite();
}

// The line holding the element, or null.
const LineRecord* LineOf(const Frame* f, const LayoutElement* e) {
    for (const LineRecord* l = f->lines; l; l = l->next)
        for (const LayoutElement* x = l->first; x; x = x->next) {
            if (x == e) return l;
            if (x == l->last) break;
        }
    return nullptr;
}

const LayoutElement* AnchorNamed(const Frame* f, const char* name) {
    for (const LayoutElement* e = f->elements; e; e = e->next)
        if (LeKind(e) == LEK_ANCHOR && !strcmp(((const AnchorElement*)e)->name, name)) return e;
    return nullptr;
}

TEST_F(Nav, AFragmentScrollsToItsAnchor) {
    std::string html = "<a name=\"first\">first line</a>";
    for (int i = 1; i < 80; ++i) {
        if (i == 40) html += "<p><a name=\"mid\">middle</a></p>";
        html += "<p>line " + std::to_string(i) + "</p>";
    }
    html += "<p><a name=\"last\">last line</a></p>";
    Page("anchors.html", html);
    ASSERT_EQ(Navigate(Url("anchors.html#mid")), LOAD_DONE);
    const LayoutElement* mid = AnchorNamed(g_TopFrame, "mid");
    ASSERT_NE(mid, nullptr);
    const LineRecord* line = LineOf(g_TopFrame, mid);
    ASSERT_NE(line, nullptr);
    // The line before the anchor's comes to the top of the view.
    const LineRecord* before = g_TopFrame->lines;
    while (before && before->next != line) before = before->next;
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(+g_TopFrame->scrollY, +before->y);
    EXPECT_LT(+g_TopFrame->scrollY, +mid->y);
    // A jump inside the page: to the first line is to the top.
    ASSERT_EQ(Navigate("#first"), LOAD_DONE);
    EXPECT_EQ(+g_TopFrame->scrollY, 0);
    EXPECT_STREQ(g_TopFrame->url, Url("anchors.html#first").c_str());
    // Never beyond the end of the document.
    ASSERT_EQ(Navigate("#last"), LOAD_DONE);
    EXPECT_EQ(+g_TopFrame->scrollY, g_TopFrame->documentHeight - g_TopFrame->contentHeight);
    // A name that is not there, or differs in case, is the top.
    for (const char* fragment : {"#nowhere", "#MID"}) {
        PageDown(g_TopFrame);
        ASSERT_GT(+g_TopFrame->scrollY, 0);
        ASSERT_EQ(Navigate(fragment), LOAD_DONE);
        EXPECT_EQ(+g_TopFrame->scrollY, 0) << fragment;
    }
    // Each jump was a page of the history.
    EXPECT_EQ(HistLength(), 5);
}

// A followed link sends the page it was on as Referer, for that navigation
// only: a link answered without HTTP leaves nothing for a later request.
TEST_F(Nav, TheRefererIsThatOfTheLinkFollowedOnly) {
    Page("a.html", "<p>a</p>");
    Page("b.html", "<p>b</p>");
    ASSERT_EQ(Navigate(Url("a.html")), LOAD_DONE);
    g_DocTargetFrame = g_TopFrame;
    EXPECT_EQ(DocFollowLink(Url("ref/b.html").c_str()), 1);
    v.s.Drain();
    g_DocTargetFrame = g_TopFrame;
    EXPECT_EQ(DocFollowLink("about:"), 1);
    v.s.Drain();
    ASSERT_EQ(Navigate(Url("ref/b.html")), LOAD_DONE);
    const std::vector<std::string> want = {"/a.html", "/ref/b.html referer=" + Url("a.html"),
                                           "/ref/b.html referer=-"};
    EXPECT_EQ(Requests(), want);
}

TEST_F(Nav, TheCurrentUrlOfAMailPageIsMailOnly) {
    Page("m.html", "<p>mail</p>");
    char buffer[256];
    EXPECT_EQ(DocGetCurrentUrl(buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "");
    const struct {
        std::string url, shown;
    } cases[] = {
        {Url("m.html?box=mail:inbox"), "mail:"},
        {Url("m.html?to=mailto:me"), "mailto:"},
        {Url("m.html"), Url("m.html")},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(Navigate(c.url), LOAD_DONE);
        EXPECT_EQ(DocGetCurrentUrl(buffer, sizeof buffer), 1);
        EXPECT_EQ(buffer, c.shown);
    }
    EXPECT_EQ(DocGetCurrentUrl(buffer, 1), 0);
    EXPECT_EQ(DocGetCurrentUrl(buffer, 8), 1);
    EXPECT_STREQ(buffer, "http://");
}

TEST_F(Nav, AViewerPageIsAnOrdinaryPageWhileTheProgramHasNoViewer) {
    if (BR_REDUCED) GTEST_SKIP() << "no applet handling in the reduced build";
    // Everything that would make the applet a remote-desktop viewer but the
    // viewer itself: the page's URL names the code word, the code is the
    // viewer's, the setting is on.
    Page("keyCoral.html",
         "<p>before</p><applet code=jdkcheck.class><param name=Keyboard value=ZEK>"
         "<param name=ControlPort value=7000>inside</applet><p>after</p>");
    for (const uint8_t quorra : {1, 0}) {
        g_Settings.quorra = quorra;
        ASSERT_EQ(Navigate(Url("keyCoral.html")), LOAD_DONE);
        Frame* f = g_TopFrame;
        EXPECT_EQ(NavWords(f), "before inside after") << +quorra;
        EXPECT_EQ(+f->viewerElement, nullptr);
        EXPECT_FALSE(f->viewerPending);
        EXPECT_FALSE(f->viewerPage);
        for (const LayoutElement* e = f->elements; e; e = e->next) {
            EXPECT_NE(LeKind(e), LEK_VIEWER);
            EXPECT_NE(LeKind(e), LEK_FORM_START) << "no toolbar";
        }
        // The viewer's timers and the keys reach the page window as they
        // would any page's: nothing takes them.
        for (const uint32_t id : {700u, 701u, 702u}) VuSendMessage(f->pageWindow, VM_TIMER, id, 0);
        VuSendMessage(f->pageWindow, VM_CHAR, VU_KC_CHAR | (1u << 16), 'a');
        v.s.Drain();
        EXPECT_EQ(NavWords(f), "before inside after");
    }
}

}  // namespace
