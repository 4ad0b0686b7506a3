// The navigation history through real navigations: pages loaded from a web
// server on loopback by DocNavigate, then back, forward and reload as the
// page keys run them.
#include "doc_hist.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "br_arena.h"
#include "doc_element.h"
#include "doc_nav_fixture.h"

const int g_StubDialUp = 0;

namespace {

using History = NavTest;

bool Requested(const std::vector<std::string>& got, const std::string& path) {
    for (const std::string& p : got)
        if (p == "/" + path) return true;
    return false;
}

TEST_F(History, VisitingAfterGoingBackDropsTheNewerEntries) {
    for (const char* p : {"a.html", "b.html", "c.html", "d.html"}) Page(p, TallPage(p, 3));
    EXPECT_EQ(HistLength(), 0);
    for (const char* p : {"a.html", "b.html", "c.html"}) ASSERT_EQ(Navigate(Url(p)), LOAD_DONE);
    EXPECT_EQ(Entries(), "a.html b.html c.html*");
    EXPECT_EQ(Back(), 1);
    EXPECT_STREQ(g_TopFrame->url, Url("b.html").c_str());
    EXPECT_EQ(Back(), 1);
    EXPECT_STREQ(g_TopFrame->url, Url("a.html").c_str());
    EXPECT_EQ(Entries(), "a.html* b.html c.html");
    // At the oldest end there is nothing to go back to.
    EXPECT_EQ(HistBack(), HIST_NONE);
    ASSERT_EQ(Navigate(Url("d.html")), LOAD_DONE);
    EXPECT_EQ(Entries(), "a.html d.html*");
    EXPECT_EQ(HistLength(), 2);
    EXPECT_EQ(HistForward(), HIST_NONE);
    EXPECT_EQ(Back(), 1);
    EXPECT_STREQ(g_TopFrame->url, Url("a.html").c_str());
    EXPECT_EQ(Forward(), 1);
    EXPECT_STREQ(g_TopFrame->url, Url("d.html").c_str());
    EXPECT_EQ(Entries(), "a.html d.html*");
}

TEST_F(History, BackAndForwardRestoreTheScrollPositionReloadForgetsIt) {
    Page("a.html", TallPage("a"));
    Page("b.html", TallPage("b"));
    ASSERT_EQ(Navigate(Url("a.html")), LOAD_DONE);
    PageDown(g_TopFrame, 2);
    const int32_t aY = g_TopFrame->scrollY;
    ASSERT_GT(aY, 0);
    ASSERT_EQ(Navigate(Url("b.html")), LOAD_DONE);
    EXPECT_EQ(+g_TopFrame->scrollY, 0);
    PageDown(g_TopFrame, 1);
    const int32_t bY = g_TopFrame->scrollY;
    ASSERT_GT(bY, 0);
    ASSERT_NE(aY, bY);
    EXPECT_EQ(Back(), 1);
    EXPECT_STREQ(g_TopFrame->url, Url("a.html").c_str());
    EXPECT_EQ(+g_TopFrame->scrollY, aY);
    EXPECT_EQ(Forward(), 1);
    EXPECT_STREQ(g_TopFrame->url, Url("b.html").c_str());
    EXPECT_EQ(+g_TopFrame->scrollY, bY);
    // A reload keeps the entry, starts at the top and was fetched again.
    PcTestWriteFile(dir + "/log", "");
    EXPECT_EQ(Reload(), 1);
    EXPECT_STREQ(g_TopFrame->url, Url("b.html").c_str());
    EXPECT_EQ(+g_TopFrame->scrollY, 0);
    EXPECT_EQ(Requests(), std::vector<std::string>{"/b.html"});
    EXPECT_EQ(Entries(), "a.html b.html*");
    // What was forgotten stays forgotten: back and forward again.
    EXPECT_EQ(Back(), 1);
    EXPECT_EQ(+g_TopFrame->scrollY, aY);
    EXPECT_EQ(Forward(), 1);
    EXPECT_EQ(+g_TopFrame->scrollY, 0);
}

TEST_F(History, TypedTextComesBackWithBackAndForwardNotWithReload) {
    Page("form.html",
         "<form><input type=text name=a value=\"given\"><input type=text name=b></form>" +
             TallPage("form", 40));
    Page("other.html", "<p>other</p>");
    ASSERT_EQ(Navigate(Url("form.html")), LOAD_DONE);
    std::vector<ControlElement*> c = Controls();
    ASSERT_EQ(c.size(), 2u);
    ASSERT_EQ(Text(c[0]->window), "given");
    Type(c[0]->window, " and typed");
    Type(c[1]->window, "second");
    ASSERT_EQ(Navigate(Url("other.html")), LOAD_DONE);
    EXPECT_TRUE(Controls().empty());
    EXPECT_EQ(Back(), 1);
    c = Controls();
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(Text(c[0]->window), "given and typed");
    EXPECT_EQ(Text(c[1]->window), "second");
    // Changed again, left forward and taken back: the newer text.
    Type(c[1]->window, "!");
    EXPECT_EQ(Forward(), 1);
    EXPECT_EQ(Back(), 1);
    c = Controls();
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(Text(c[0]->window), "given and typed");
    EXPECT_EQ(Text(c[1]->window), "second!");
    // A reload forgets what was typed.
    EXPECT_EQ(Reload(), 1);
    c = Controls();
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(Text(c[0]->window), "given");
    EXPECT_EQ(Text(c[1]->window), "");
    for (Frame* f = g_TopFrame; f; f = BrNextFrame(f))
        for (uint32_t i = 0; i < FRAME_SAVED_FORMS; i++) EXPECT_EQ(+f->savedFormValues[i], nullptr);
}

// Where the focused link of the top frame leads, or "".
std::string FocusedLink() {
    const LayoutElement* e = g_TopFrame->focusedElement;
    if (!e || LeKind(e) != LEK_LINK_TEXT) return "";
    const LinkRecord* l = ((const LinkTextElement*)e)->link;
    return l && l->href ? l->href : "";
}

TEST_F(History, TheFocusedLinkComesBackWithBackNotWithReload) {
    Page("links.html",
         "<p><a href=\"x1.html\">one</a> <a href=\"x2.html\">two</a> "
         "<a href=\"x3.html\">three</a></p>" +
             TallPage("links", 10));
    Page("other.html", "<p>other</p>");
    ASSERT_EQ(Navigate(Url("links.html")), LOAD_DONE);
    ASSERT_EQ(Key(12), 1);

    if (FocusedLink() != "x2.html") ASSERT_EQ(Key(12), 1);
    ASSERT_EQ(FocusedLink(), "x2.html");
    ASSERT_EQ(Navigate(Url("other.html")), LOAD_DONE);
    EXPECT_EQ(FocusedLink(), "");
    EXPECT_EQ(Back(), 1);
    EXPECT_EQ(FocusedLink(), "x2.html");
    ASSERT_NE(+g_TopFrame->focusedElement, nullptr);
    EXPECT_TRUE(g_TopFrame->focusedElement->kind & LEK_FOCUS_BIT);
    EXPECT_EQ(+g_TopFrame->focusAnchor, +g_TopFrame->focusedElement);
    EXPECT_EQ(Reload(), 1);
    EXPECT_NE(FocusedLink(), "x2.html");
}

// The area of the focused image map where its focus cross stands.
std::string FocusedArea() {
    char url[256];
    return DocGetLinkUrl(url, 0, sizeof url) ? url : "";
}

TEST_F(History, AMapImageFocusedAgainOnBackHasItsCrossAtTheCorner) {
    const std::string map =
        "<map name=\"m\"><area shape=rect coords=\"0,0,60,12\" href=\"top.html\">"
        "<area shape=rect coords=\"0,12,60,60\" href=\"low.html\"></map>"
        "<p><img src=\"none.gif\" width=60 height=60 usemap=\"#m\"></p>";
    Page("a.html", map);
    Page("b.html", map);
    ASSERT_EQ(Navigate(Url("a.html")), LOAD_DONE);
    ASSERT_EQ(Key(12), 1);
    ASSERT_EQ(FocusedArea(), "top.html");
    ASSERT_EQ(Navigate(Url("b.html")), LOAD_DONE);
    ASSERT_EQ(Key(12), 1);
    ASSERT_EQ(FocusedArea(), "top.html");
    // The cross moved down into the lower area on the second page.
    Key(16);
    Key(16);
    ASSERT_EQ(FocusedArea(), "low.html");
    EXPECT_EQ(Back(), 1);
    ASSERT_NE(+g_TopFrame->focusedElement, nullptr);
    EXPECT_EQ(FocusedArea(), "top.html");
    EXPECT_EQ(+g_TopFrame->focusInnerX, 0);
    EXPECT_EQ(+g_TopFrame->focusInnerY, 0);
}

TEST_F(History, ThePageVisitedAgainAtOnceAddsNoEntry) {
    Page("a.html", "<p>a</p>");
    Page("b.html", "<p>b</p>");
    ASSERT_EQ(Navigate(Url("a.html")), LOAD_DONE);
    ASSERT_EQ(Navigate(Url("a.html")), LOAD_DONE);
    EXPECT_EQ(Entries(), "a.html*");
    ASSERT_EQ(Navigate(Url("b.html")), LOAD_DONE);
    ASSERT_EQ(Navigate(Url("a.html")), LOAD_DONE);
    EXPECT_EQ(Entries(), "a.html b.html a.html*");
}

// A page of the given tag whose URL has exactly the given length (the
// server answers with the page whatever the query).
std::string UrlOfLength(const std::string& tag, size_t length) {
    NavTest::Page(tag + ".html", "<p>page</p>");
    std::string path = tag + ".html?";
    const size_t base = NavTest::Url("").size();
    return path + std::string(length - base - path.size(), 'x');
}

TEST_F(History, ASmallHistoryDropsFromTheOldestEndTheCurrentLast) {
    // One kilobyte, as the page view makes it for historysize 1. An entry
    // of a page without title takes 142 bytes and twice its URL: two pages
    // of 139-byte URLs fit, a third does not.
    ASSERT_TRUE(ArenaCreateHistory(1024));
    std::string names[5];
    for (int i = 0; i < 5; ++i) {
        names[i] = UrlOfLength("p" + std::to_string(i), 139);
        ASSERT_EQ(Navigate(Url(names[i])), LOAD_DONE);
    }
    EXPECT_EQ(Entries(), names[3] + " " + names[4] + "*");
    EXPECT_EQ(Back(), 1);
    EXPECT_STREQ(g_TopFrame->url, Url(names[3]).c_str());
    EXPECT_EQ(HistBack(), HIST_NONE);
    // After going back the newer entry goes first, then the oldest.
    const std::string next = UrlOfLength("q", 139);
    ASSERT_EQ(Navigate(Url(next)), LOAD_DONE);
    EXPECT_EQ(Entries(), names[3] + " " + next + "*");
}

TEST_F(History, WhenOnlyOnePageFitsTheCurrentEntryMakesRoomForTheNext) {
    // 300-byte URLs: one page takes 742 of the 1024 bytes; every new page
    // drops the current one, which must not be linked to the new entry.
    ASSERT_TRUE(ArenaCreateHistory(1024));
    std::string names[3];
    for (int i = 0; i < 3; ++i) {
        names[i] = UrlOfLength("p" + std::to_string(i), 300);
        ASSERT_EQ(Navigate(Url(names[i])), LOAD_DONE);
        ASSERT_NE(HistCurrent(), nullptr);
        ASSERT_EQ(+HistCurrent()->older, nullptr);
        ASSERT_EQ(+HistCurrent()->newer, nullptr);
        EXPECT_EQ(Entries(), names[i] + "*");
        EXPECT_EQ(HistLength(), 1);
    }
    EXPECT_EQ(HistBack(), HIST_NONE);
    // A page too large for the arena is not recorded, and the history is
    // left whole (the entries it dropped trying are gone).
    const std::string huge = UrlOfLength("huge", 600);
    ASSERT_EQ(Navigate(Url(huge)), LOAD_DONE);
    EXPECT_EQ(HistLength(), 0);
    EXPECT_EQ(HistCurrent(), nullptr);
    ASSERT_EQ(Navigate(Url(names[0])), LOAD_DONE);
    EXPECT_EQ(Entries(), names[0] + "*");
}

TEST_F(History, APostedPageIsPostedAgainOnBackAndReload) {
    Page("form.html",
         "<form action=\"answer\" method=post><input type=text name=q value=\"v w\"></form>");
    Page("other.html", "<p>other</p>");
    ASSERT_EQ(Navigate(Url("form.html")), LOAD_DONE);
    std::vector<ControlElement*> c = Controls();
    ASSERT_EQ(c.size(), 1u);
    PcTestWriteFile(dir + "/log", "");
    // Enter in the text field submits its form.
    VuSetFocus(VU_HWND_DESKTOP, c[0]->window);
    VuPostMessage(c[0]->window, VM_CHAR, VU_KC_VIRTUALKEY | (1u << 16), VU_VK_ENTER << 16);
    v.s.Drain();
    EXPECT_EQ(Requests(), std::vector<std::string>{"/answer q=v+w"});
    EXPECT_EQ(Entries(), "form.html answer?q=v+w*");
    ASSERT_EQ(Navigate(Url("other.html")), LOAD_DONE);
    PcTestWriteFile(dir + "/log", "");
    EXPECT_EQ(Back(), 1);
    EXPECT_EQ(Requests(), std::vector<std::string>{"/answer q=v+w"});
    PcTestWriteFile(dir + "/log", "");
    EXPECT_EQ(Reload(), 1);
    EXPECT_EQ(Requests(), std::vector<std::string>{"/answer q=v+w"});
    // The form page before it was got, not posted.
    PcTestWriteFile(dir + "/log", "");
    EXPECT_EQ(Back(), 1);
    EXPECT_EQ(Requests(), std::vector<std::string>{"/form.html"});
}

// A frameset of two rows and a page for each frame.
void WriteFrameset() {
    NavTest::Page("fs.html",
                  "<title>frames</title><frameset rows=\"40%,*\">"
                  "<frame name=\"Main\" src=\"a.html\"><frame name=\"side\" src=\"b.html\">"
                  "</frameset>");
    NavTest::Page("a.html", "<title>A</title><p>a</p>");
    NavTest::Page("b.html", "<title>B</title><p>b</p>");
    NavTest::Page("c.html", "<title>C</title><p>c</p>");
}

TEST_F(History, OneFrameNavigatedAddsAnEntryWithoutUrlAndBackRebuildsTheFrameset) {
    WriteFrameset();
    ASSERT_EQ(Navigate(Url("fs.html")), LOAD_DONE);
    Frame* main = g_TopFrame->firstChild;
    ASSERT_NE(main, nullptr);
    ASSERT_NE(+main->nextSibling, nullptr);
    const Frame rows[2] = {*main, *main->nextSibling};
    ASSERT_STREQ(main->nextSibling->url, Url("b.html").c_str());
    Frame* side = DocTargetFrame("side");
    ASSERT_EQ(side, +main->nextSibling);
    ASSERT_EQ(Navigate("c.html", side), LOAD_DONE);
    EXPECT_STREQ(side->url, Url("c.html").c_str());
    EXPECT_EQ(Entries(), "fs.html -*");
    EXPECT_STREQ(g_TopFrame->url, Url("fs.html").c_str());

    PcTestWriteFile(dir + "/log", "");
    EXPECT_EQ(HistBack(), HIST_FRAMESET);
    // The frames stand again before they are loaded, with the old URLs.
    ASSERT_NE(+g_TopFrame->firstChild, nullptr);
    EXPECT_STREQ(g_TopFrame->firstChild->nextSibling->url, Url("b.html").c_str());
    BrReportProgress(PC_BUSY_BEGIN);
    g_DocNextPostMarker = g_TopFrame->postMarker;
    EXPECT_EQ(DocReload(HIST_FRAMESET), LOAD_DONE);
    v.s.Drain();
    const std::vector<std::string> got = Requests();
    EXPECT_TRUE(Requested(got, "a.html")) << got.size();
    EXPECT_TRUE(Requested(got, "b.html")) << got.size();
    EXPECT_FALSE(Requested(got, "c.html"));
    EXPECT_EQ(Entries(), "fs.html* -");
    int n = 0;
    for (Frame* f = g_TopFrame->firstChild; f; f = f->nextSibling, ++n) {
        ASSERT_LT(n, 2);
        EXPECT_EQ(+f->rowSize, +rows[n].rowSize);
        EXPECT_EQ(+f->rowPercent, +rows[n].rowPercent);
        EXPECT_EQ(+f->rowWeight, +rows[n].rowWeight);
        EXPECT_EQ(+f->rowIndex, +rows[n].rowIndex);
        EXPECT_EQ(+f->columnSize, +rows[n].columnSize);
        EXPECT_EQ(+f->columnIndex, +rows[n].columnIndex);
        EXPECT_TRUE(f->firstChild == nullptr);
        Rect r, old = rows[n].windowRect;
        r = f->windowRect;
        EXPECT_EQ(+r.left, +old.left);
        EXPECT_EQ(+r.bottom, +old.bottom);
        EXPECT_EQ(+r.right, +old.right);
        EXPECT_EQ(+r.top, +old.top);
    }
    EXPECT_EQ(n, 2);
    EXPECT_STREQ(g_TopFrame->firstChild->name, "Main");
    EXPECT_STREQ(g_TopFrame->firstChild->url, Url("a.html").c_str());
    EXPECT_STREQ(g_TopFrame->firstChild->title, "A");
    EXPECT_STREQ(g_TopFrame->firstChild->nextSibling->url, Url("b.html").c_str());
    EXPECT_STREQ(g_TopFrame->firstChild->nextSibling->title, "B");
    // And forward shows the frame's second page again.
    EXPECT_EQ(Forward(), 1);
    ASSERT_NE(+g_TopFrame->firstChild, nullptr);
    ASSERT_NE(+g_TopFrame->firstChild->nextSibling, nullptr);
    EXPECT_STREQ(g_TopFrame->firstChild->nextSibling->url, Url("c.html").c_str());
    EXPECT_STREQ(g_TopFrame->firstChild->url, Url("a.html").c_str());
}

TEST_F(History, EveryFrameOfARebuiltFramesetGetsBackItsScrollPosition) {
    Page("fs.html",
         "<frameset cols=\"50%,*\"><frame name=\"left\" src=\"a.html\">"
         "<frame name=\"right\" src=\"b.html\"></frameset>");
    Page("a.html", TallPage("a"));
    Page("b.html", TallPage("b"));
    Page("c.html", "<p>c</p>");
    ASSERT_EQ(Navigate(Url("fs.html")), LOAD_DONE);
    Frame* left = g_TopFrame->firstChild;
    ASSERT_NE(left, nullptr);
    ASSERT_NE(+left->nextSibling, nullptr);
    PageDown(left, 1);
    PageDown(left->nextSibling, 3);
    const int32_t leftY = left->scrollY, rightY = left->nextSibling->scrollY;
    ASSERT_GT(leftY, 0);
    ASSERT_GT(rightY, leftY);
    ASSERT_EQ(Navigate(Url("c.html")), LOAD_DONE);
    ASSERT_EQ(+g_TopFrame->firstChild, nullptr);
    EXPECT_EQ(Back(), 1);
    left = g_TopFrame->firstChild;
    ASSERT_NE(left, nullptr);
    ASSERT_NE(+left->nextSibling, nullptr);
    EXPECT_EQ(+left->scrollY, leftY);
    EXPECT_EQ(+left->nextSibling->scrollY, rightY);
    EXPECT_EQ(+g_TopFrame->scrollY, 0);
}

TEST_F(History, APageAfterAFramesetReplacesTheFramesAndBackBringsThemBack) {
    WriteFrameset();
    ASSERT_EQ(Navigate(Url("fs.html")), LOAD_DONE);
    ASSERT_EQ(Navigate(Url("c.html")), LOAD_DONE);
    EXPECT_EQ(+g_TopFrame->firstChild, nullptr);
    EXPECT_EQ(Back(), 1);
    ASSERT_NE(+g_TopFrame->firstChild, nullptr);
    EXPECT_STREQ(g_TopFrame->firstChild->url, Url("a.html").c_str());
    EXPECT_EQ(Forward(), 1);
    EXPECT_EQ(+g_TopFrame->firstChild, nullptr);
    EXPECT_STREQ(g_TopFrame->url, Url("c.html").c_str());
    EXPECT_EQ(Entries(), "fs.html c.html*");
}

TEST_F(History, ACancelledPageFromTheHistoryLeavesTheHistoryWhereItWas) {
    Page("a.html", "<p>a</p>");
    Page("b.html", "<p>b</p>");
    ASSERT_EQ(Navigate(Url("a.html")), LOAD_DONE);
    ASSERT_EQ(Navigate(Url("b.html")), LOAD_DONE);
    // The user cancels at the first poll, before the page began.
    g_ProgressCallback = [](int code) { return code == PC_CONNECTING ? 0 : 1; };
    EXPECT_EQ(Back(), 1);
    g_ProgressCallback = NavRecordProgress;
    EXPECT_EQ(Entries(), "a.html b.html*");
    EXPECT_EQ(Back(), 1);
    EXPECT_EQ(Entries(), "a.html* b.html");
}

// Cancelled before the page began, Back leaves the page shown as it was:
// its URL, and nothing of the page it did not reach for the next one.
TEST_F(History, ACancelledBackLeavesTheShownPageItsUrlAndNoOtherFormValues) {
    Page("form.html", "<form><input type=text name=a></form>");
    Page("b.html", "<p>b</p>");
    Page("c.html", "<form><input type=text name=c></form>");
    ASSERT_EQ(Navigate(Url("form.html")), LOAD_DONE);
    std::vector<ControlElement*> c = Controls();
    ASSERT_EQ(c.size(), 1u);
    Type(c[0]->window, "typed on the form page");
    ASSERT_EQ(Navigate(Url("b.html")), LOAD_DONE);
    g_ProgressCallback = [](int code) { return code == PC_CONNECTING ? 0 : 1; };
    EXPECT_EQ(Back(), 1);
    g_ProgressCallback = NavRecordProgress;
    EXPECT_EQ(Entries(), "form.html b.html*");
    EXPECT_STREQ(g_TopFrame->url, Url("b.html").c_str());
    char shown[256];
    ASSERT_EQ(DocGetCurrentUrl(shown, sizeof shown), 1);
    EXPECT_EQ(shown, Url("b.html"));
    ASSERT_EQ(Navigate(Url("c.html")), LOAD_DONE);
    c = Controls();
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(Text(c[0]->window), "");
    EXPECT_EQ(Entries(), "form.html b.html c.html*");
    // The form page is still there behind them, with its text.
    EXPECT_EQ(Back(), 1);
    EXPECT_EQ(Back(), 1);
    c = Controls();
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(Text(c[0]->window), "typed on the form page");
}

}  // namespace

// The page view ends with the history: nothing it held stays on the heap.
TEST(HistoryHeap, NoBlockOutlivesThePageView) {
    EXPECT_TRUE(NavHeapSettles([](NavTest& t) {
        NavTest::Page("a.html", NavTest::TallPage("a"));
        NavTest::Page("b.html", NavTest::TallPage("b"));
        WriteFrameset();
        NavTest::Page("form.html",
                      "<form><input type=text name=a><textarea name=t></textarea>"
                      "</form><form><input type=text name=b></form>");
        EXPECT_EQ(t.Navigate(NavTest::Url("form.html")), LOAD_DONE);
        for (ControlElement* c : NavTest::Controls()) t.Type(c->window, "typed");
        for (const char* p : {"a.html", "b.html", "fs.html", "a.html"})
            EXPECT_EQ(t.Navigate(NavTest::Url(p)), LOAD_DONE);
        t.PageDown(g_TopFrame, 1);
        EXPECT_EQ(t.Back(), 1);
        EXPECT_EQ(t.Back(), 1);
        EXPECT_EQ(t.Reload(), 1);
        EXPECT_EQ(t.Forward(), 1);
        EXPECT_EQ(HistLength(), 5);
    }));
    EXPECT_EQ(HistLength(), 0);
    EXPECT_EQ(HistCurrent(), nullptr);
}
