// The viewer as a page makes it: a viewer page from the host's web server
// whose applet becomes the viewer element, connected to the host; the
// applet's parameters and the toolbar they choose; the texts shown when the
// connection fails; every way the page's life ends the connection; the
// pointer and keys of the page window going to the host; the page painted
// with the remote screen.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "br_setdlg.h"
#include "doc_display_fixture.h"
#include "doc_page.h"
#include "br_arena.h"
#include "br_main.h"
#include "doc_memcache.h"
#include "gfx_bitmap.h"
#include "gfx_internal.h"
#include "rdv_fixture.h"
#include "test_picture.h"

// The network stub of a local network: the dial-up disconnect only hangs up.
const int g_StubDialUp = 0;

namespace {

using RdvPage = RdvTest;

int Count(const Frame* f, uint8_t kind) {
    int n = 0;
    for (const LayoutElement* e = f ? f->elements : nullptr; e; e = e->next) n += LeKind(e) == kind;
    return n;
}

const LayoutElement* FirstOf(const Frame* f, uint8_t kind) {
    for (const LayoutElement* e = f ? f->elements : nullptr; e; e = e->next)
        if (LeKind(e) == kind) return e;
    return nullptr;
}

// The toolbar as the page holds it: for each one-button form its action and
// its button's label, "action=label"; "bad" for a form that is not one
// submit button alone.
std::vector<std::string> Toolbar(const Frame* f) {
    std::vector<std::string> out;
    for (const LayoutElement* e = f->elements; e; e = e->next) {
        if (LeKind(e) != LEK_FORM_START) continue;
        const FormElement* form = (const FormElement*)e;
        const LayoutElement* c = e->next;
        const ControlElement* button =
            c && LeKind(c) == LEK_CONTROL ? (const ControlElement*)c : nullptr;
        const bool alone = button && c->next && LeKind(c->next) == LEK_FORM_END;
        if (!alone || button->type != FCT_SUBMIT || button->form != form || button->name) {
            out.push_back("bad");
            continue;
        }
        out.push_back(std::string(form->action) + "=" + (button->value ? button->value : ""));
    }
    return out;
}

// The page around the applet: text before it is shown, text after it is
// not (the viewer page shows the remote screen and its toolbar).
std::string Around(const std::string& applet) { return "<p>before</p>" + applet + "<p>after</p>"; }

RdvScenario Screen(int width = 96, int height = 64) {
    RdvScenario s;
    s.width = width;
    s.height = height;
    return s;
}

// ---- Which applet becomes the viewer ----

TEST_F(RdvPage, AnAppletBecomesTheViewerOnAViewerPageWithTheViewersCode) {
    Page("away.html", "<p>away</p>");
    const std::string applet = Applet();
    const struct {
        const char* what;
        std::string url;
        bool viewer;
        uint8_t quorra;
    } cases[] = {
        {"the page's URL names the code word", ViewerPage(Around(applet)), true, 1},
        {"its HTTP answer names it", HostPage("plain.html", Around(applet), "X-Desk: keyCoral"),
         true, 1},
        // After a viewer page: the mark was that page's.
        {"neither does", HostPage("other.html", Around(applet)), false, 1},
        {"another code",
         ViewerPage(Around(RdvTest::Applet({}, "jdkcheck2.class")), "keyCoral2.html"), false, 1},
        {"the code in other letters",
         ViewerPage(Around(RdvTest::Applet({}, "JdkCheck.class")), "keyCoral3.html"), false, 1},
        {"the setting off", ViewerPage(Around(applet)), false, 0},
        {"the setting on again", ViewerPage(Around(applet)), true, 1},
    };
    Scenario(Screen());
    int connections = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g_Settings.quorra = c.quorra;
        ASSERT_EQ(Navigate(c.url), LOAD_DONE);
        Frame* f = g_TopFrame;
        if (!c.viewer) {
            EXPECT_EQ(Count(f, LEK_VIEWER), 0);
            EXPECT_EQ(Viewer(f), nullptr);
            EXPECT_EQ(NavWords(f), "before after");
            EXPECT_EQ(Toolbar(f).size(), 0u);
            EXPECT_EQ(Record(connections + 1).count, connections) << "no connection";
            continue;
        }
        ++connections;
        ViewerElement* v = Viewer(f);
        ASSERT_NE(v, nullptr);
        EXPECT_TRUE(DocViewerActive(f));
        EXPECT_EQ(FirstOf(f, LEK_VIEWER), v);
        EXPECT_EQ(std::string(v->host), host.address);
        EXPECT_EQ(+v->port, 25345);
        EXPECT_GE(+v->connection, 0);
        // An inline box of the remote screen's size.
        EXPECT_EQ(+v->width, 96);
        EXPECT_EQ(+v->height, 64);
        EXPECT_TRUE(f->viewerPage);
        // The text after the applet is not made; the toolbar is.
        EXPECT_EQ(NavWords(f), "before");
        EXPECT_EQ(Toolbar(f).size(), 7u);
        const RdvRecord r = WaitEvents(connections, 2);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.events[0], "offer 2 80");
        EXPECT_EQ(r.events[1], "update");
        // Leaving the page ends the connection.
        ASSERT_EQ(Navigate(Url("away.html")), LOAD_DONE);
        EXPECT_EQ(NavWords(g_TopFrame), "away");
        EXPECT_TRUE(WaitClosed(connections).ok);
    }
    EXPECT_EQ(connections, 3);
}

// The viewer keeps one connection at a time: a second applet while one
// runs, on the same page or in another frame, makes no second viewer.
TEST_F(RdvPage, OneViewerAtATime) {
    Page("away.html", "<p>away</p>");
    Scenario(Screen());
    ASSERT_EQ(Navigate(ViewerPage(Around(Applet({{"Keyboard", "ZEK"}})) +
                                  Applet({{"Keyboard", "ZEK101"}}))),
              LOAD_DONE);
    Frame* f = g_TopFrame;
    ASSERT_TRUE(DocViewerActive(f));
    EXPECT_EQ(Count(f, LEK_VIEWER), 1);
    EXPECT_EQ(Viewer(f)->keyboard, 1);
    EXPECT_EQ(Toolbar(f).size(), 11u) << "one toolbar";
    ASSERT_TRUE(WaitEvents(1, 1).ok);
    ASSERT_EQ(Navigate(Url("away.html")), LOAD_DONE);
    EXPECT_TRUE(WaitClosed(1).ok);

    HostPage("keyCoral2.html", "<html><body>" + Applet() + "</body></html>");
    ASSERT_EQ(Navigate(HostPage("fs.html",
                                "<frameset cols=\"*,*\"><frame src=\"keyCoral.html\">"
                                "<frame src=\"keyCoral2.html\"></frameset>")),
              LOAD_DONE);
    Frame* first = g_TopFrame->firstChild;
    ASSERT_NE(first, nullptr);
    Frame* second = first->nextSibling;
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(Count(first, LEK_VIEWER) + Count(second, LEK_VIEWER), 1);
    EXPECT_NE(DocViewerActive(first), DocViewerActive(second));
    const RdvRecord r = Record(2);
    EXPECT_EQ(r.count, 2) << "one connection more";
    ASSERT_EQ(Navigate(Url("away.html")), LOAD_DONE);
    EXPECT_TRUE(WaitClosed(2).ok);
    EXPECT_EQ(g_SockOpenCount, 0);
}

// Back to a viewer page that only its HTTP answer named as one: the page
// comes from the memory cache and is a viewer page again.
TEST_F(RdvPage, BackToAViewerPageFromTheCacheConnectsAgain) {
    g_Settings.memorycachesize = 64;
    ASSERT_TRUE(ArenaCreateCache(64 * 1024));
    Page("away.html", "<p>away</p>");
    Scenario(Screen());
    const std::string page = HostPage("desk.html", Around(Applet()), "X-Desk: keyCoral");
    ASSERT_EQ(Navigate(page), LOAD_DONE);
    ASSERT_TRUE(DocViewerActive(g_TopFrame));
    ASSERT_EQ(Navigate(Url("away.html")), LOAD_DONE);
    EXPECT_TRUE(WaitClosed(1).ok);
    ASSERT_NE(MemCacheFind(page.c_str()), nullptr);
    // The host's copy is gone: only the cache has the page now.
    PcTestWriteFile(host.dir + "/desk.html", "<p>changed</p>");
    ASSERT_EQ(Back(), 1);
    EXPECT_EQ(std::string(g_TopFrame->url), page);
    EXPECT_EQ(NavWords(g_TopFrame), "before");
    EXPECT_TRUE(DocViewerActive(g_TopFrame));
    EXPECT_TRUE(WaitEvents(2, 1).ok);
}

// ---- The applet's parameters and the toolbar ----

TEST_F(RdvPage, TheParametersChooseTheToolbar) {
    using Params = std::vector<std::pair<std::string, std::string>>;
    struct Button {
        const char* url;
        uint32_t message;
    };
    const Button kanji{"qrra://kanji/", 130}, hanzen{"qrra://hanzen/", 131},
        muhenkan{"qrra://muhenkan/", 132}, henkan{"qrra://henkan/", 133}, kana{"qrra://kana/", 134},
        xfer{"qrra://xfer/", 135}, nfer{"qrra://nfer/", 136}, magnify{"qrra://magnify/", 138},
        reduce{"qrra://reduce/", 139}, antialias{"qrra://antialias/", 140},
        colours{"qrra://256/", 141}, disconnect{"qrra://disconnect/", 143},
        file{"qrra://file/", 144}, ctrlaltdel{"qrra://ctrlaltdel/", 145};
    const struct {
        Params params;
        uint8_t keyboard, events, transfer;
        std::vector<Button> buttons;
    } cases[] = {
        {{}, 0, 1, 1, {magnify, reduce, antialias, colours, disconnect, file, ctrlaltdel}},
        {{{"Keyboard", "ZEK"}},
         1,
         1,
         1,
         {kanji, hanzen, muhenkan, henkan, magnify, reduce, antialias, colours, disconnect, file,
          ctrlaltdel}},
        {{{"Keyboard", "ZEK106"}, {"EventReport", "disable"}},
         1,
         0,
         1,
         {hanzen, muhenkan, henkan, magnify, reduce, antialias, colours, disconnect, file}},
        {{{"Keyboard", "ZEK101"}, {"FileTransfer", "off"}},
         0,
         1,
         0,
         {magnify, reduce, antialias, colours, disconnect, ctrlaltdel}},
        {{{"Keyboard", "OADG109"}, {"EventReport", "enable"}, {"FileTransfer", "enable"}},
         2,
         1,
         1,
         {kanji, kana, nfer, xfer, magnify, reduce, antialias, colours, disconnect, file,
          ctrlaltdel}},
        {{{"Keyboard", "zek"}, {"EventReport", "no"}, {"FileTransfer", "no"}},
         2,
         0,
         0,
         {kana, nfer, xfer, magnify, reduce, antialias, colours, disconnect}},
        // A later parameter overrides an earlier one.
        {{{"Keyboard", "ZEK"},
          {"Keyboard", "ZEK101"},
          {"EventReport", "disable"},
          {"EventReport", "enable"}},
         0,
         1,
         1,
         {magnify, reduce, antialias, colours, disconnect, file, ctrlaltdel}},
    };
    Page("away.html", "<p>away</p>");
    Scenario(Screen());
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << n);
        ASSERT_EQ(Navigate(ViewerPage(Around(RdvTest::Applet(c.params)))), LOAD_DONE);
        ++n;
        const ViewerElement* v = Viewer();
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(+v->keyboard, +c.keyboard);
        EXPECT_EQ(+v->eventReport, +c.events);
        EXPECT_EQ(+v->fileTransfer, +c.transfer);
        std::vector<std::string> want;
        for (const Button& b : c.buttons)
            want.push_back(std::string(b.url) + "=" + Message(b.message));
        EXPECT_EQ(Toolbar(g_TopFrame), want);
        ASSERT_EQ(Navigate(Url("away.html")), LOAD_DONE);
        EXPECT_TRUE(WaitClosed(n).ok);
    }
}

TEST_F(RdvPage, ControlPortMovesThePortButNotTheConnectionMadeBeforeIt) {
    Scenario(Screen());
    ASSERT_EQ(Navigate(ViewerPage(Applet({{"ControlPort", "6001"}}))), LOAD_DONE);
    const ViewerElement* v = Viewer();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(+v->port, 6001);
    // The applet's start tag connected at the default port, where the host
    // listens.
    EXPECT_TRUE(DocViewerActive(g_TopFrame));
    EXPECT_TRUE(WaitEvents(1, 1).ok);
}

// Parameters outside a connected viewer set nothing and add nothing.
TEST_F(RdvPage, ParametersAndTheEndTagOfAnOrdinaryAppletDoNothing) {
    ASSERT_EQ(Navigate(ViewerPage(Around(
                  RdvTest::Applet({{"Keyboard", "ZEK"}, {"ControlPort", "1"}}, "game.class")))),
              LOAD_DONE);
    EXPECT_EQ(Count(g_TopFrame, LEK_VIEWER), 0);
    EXPECT_EQ(Toolbar(g_TopFrame).size(), 0u);
    EXPECT_EQ(NavWords(g_TopFrame), "before after");
}

// The viewer's timers and a key reaching a page that has no viewer, and
// one whose viewer has ended, change nothing and send nothing.
TEST_F(RdvPage, TheViewersTimersWithoutARunningViewerDoNothing) {
    Page("plain.html", "<p>plain</p>");
    Scenario(Screen());
    for (const bool ended : {false, true}) {
        SCOPED_TRACE(ended ? "an ended viewer" : "no viewer");
        if (ended) {
            ASSERT_EQ(Navigate(ViewerPage(Around(Applet()))), LOAD_DONE);
            ASSERT_TRUE(WaitEvents(1, 1).ok);
            Navigate("qrra://disconnect/");
            ASSERT_FALSE(DocViewerActive(g_TopFrame));
            ASSERT_NE(Viewer(), nullptr) << "the element stays with its last screen";
        } else {
            ASSERT_EQ(Navigate(Url("plain.html")), LOAD_DONE);
        }
        const std::string words = NavWords(g_TopFrame);
        for (const uint32_t id : {RDV_TIMER_REFRESH, RDV_TIMER_RECEIVE, RDV_TIMER_FILE}) Tick(id);
        VuSendMessage(g_TopFrame->pageWindow, VM_CHAR, VU_KC_CHAR | (1u << 16), 'a');
        v.s.Drain();
        EXPECT_EQ(NavWords(g_TopFrame), words);
        EXPECT_EQ(ViewerTimers(), 0);
        EXPECT_EQ(g_SockOpenCount, 0);
    }
    const RdvRecord r = WaitClosed(1);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(Input(r), (std::vector<std::string>{"disconnect", "closed"}));
    EXPECT_EQ(Record(2).count, 1) << "no connection more";
}

// ---- A connection that fails ----

TEST_F(RdvPage, AFailedConnectionShowsWhyInPlaceOfTheViewer) {
    Page("away.html", "<p>away</p>");
    RdvScenario refused = Screen();
    refused.version = {2, 81};
    RdvScenario cut = Screen();
    cut.close = "size";
    const struct {
        const char* what;
        RdvScenario scenario;
        uint32_t message;
    } cases[] = {
        {"the host's version refused", refused, RDV_MSG_VERSION},
        {"the connection cut in the handshake", cut, RDV_MSG_FAILED},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Scenario(c.scenario);
        ASSERT_EQ(Navigate(ViewerPage(Around(RdvTest::Applet({{"Keyboard", "ZEK"}})))), LOAD_DONE);
        ++n;
        Frame* f = g_TopFrame;
        EXPECT_FALSE(DocViewerActive(f));
        EXPECT_EQ(+f->viewerElement, nullptr);
        // The element stays, of no size; the text stands where it was.
        const LayoutElement* e = FirstOf(f, LEK_VIEWER);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(+e->width, 0);
        EXPECT_EQ(+e->height, 0);
        const LayoutElement* text = e->next;
        ASSERT_NE(text, nullptr);
        ASSERT_TRUE(LeIsText(text));
        EXPECT_EQ(std::string(((const TextElement*)text)->text), Message(c.message));
        // The rest of the page stays hidden; no toolbar.
        EXPECT_EQ(NavWords(f), "before " + Message(c.message));
        EXPECT_EQ(Toolbar(f).size(), 0u);
        EXPECT_EQ(ViewerTimers(), 0);
        const RdvRecord r = WaitClosed(n);
        EXPECT_TRUE(r.ok);
        if (c.message == RDV_MSG_VERSION) {
            EXPECT_EQ(r.events, (std::vector<std::string>{"offer 2 80", "disconnect", "closed"}));
        }
        // The next page's text is made again.
        ASSERT_EQ(Navigate(Url("away.html")), LOAD_DONE);
        EXPECT_EQ(NavWords(g_TopFrame), "away");
    }
}

// ---- Every end of the page ends the connection ----

TEST_F(RdvPage, EveryEndOfThePageEndsTheConnection) {
    Page("away.html", "<p>away</p>");
    Page("first.html", "<p>first</p>");
    const std::string viewer = ViewerPage(Around(RdvTest::Applet()));
    const std::string away = Url("away.html");
    // Framesets on the host, the viewer in the first or in the second frame.
    HostPage("fs1.html",
             "<frameset rows=\"*,*\"><frame src=\"keyCoral.html\"><frame src=\"side.html\">"
             "</frameset>");
    HostPage("fs2.html",
             "<frameset rows=\"*,*\"><frame src=\"side.html\"><frame src=\"keyCoral.html\">"
             "</frameset>");
    HostPage("side.html", "<p>side</p>");
    // Each: where the viewer page goes, then what ends it.
    const struct {
        const char* what;
        std::string page;
        int frame;  // 0 the top frame, else the child frame n
        void (*end)(RdvTest&);
        bool kept;        // the viewer stays
        bool reconnects;  // the page that follows is the viewer page again
    } cases[] = {
        {"navigating away", viewer, 0, [](RdvTest& t) { t.Navigate(t.Url("away.html")); }, false,
         false},
        {"back", viewer, 0, [](RdvTest& t) { EXPECT_EQ(t.Back(), 1); }, false, false},
        {"reload", viewer, 0, [](RdvTest& t) { EXPECT_EQ(t.Reload(), 1); }, false, true},
        {"the first frame replaced", HostUrl("fs1.html"), 1,
         [](RdvTest& t) { t.Navigate(t.Url("away.html")); }, false, false},
        {"the second frame replaced", HostUrl("fs2.html"), 2,
         [](RdvTest& t) { t.Navigate(t.Url("away.html")); }, false, false},
        {"a navigation that fails", viewer, 0,
         [](RdvTest& t) { EXPECT_EQ(t.Navigate("http://127.0.0.1:1/none.html"), LOAD_FAILED); },
         false, false},
        {"a qrra: command is no page: it keeps the viewer", viewer, 0,
         [](RdvTest& t) { t.Navigate("qrra://nothing/"); }, true, false},
    };
    Scenario(Screen());
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(Navigate(Url("first.html")), LOAD_DONE);
        ASSERT_EQ(Navigate(c.page), LOAD_DONE);
        ++n;
        Frame* f = g_TopFrame;
        for (int i = 0; i < c.frame; ++i) f = i ? f->nextSibling : f->firstChild;
        ASSERT_NE(f, nullptr);
        ASSERT_TRUE(DocViewerActive(f));
        EXPECT_EQ(ViewerTimers(f), 2);
        ASSERT_TRUE(WaitEvents(n, 2).ok);
        c.end(*this);
        if (c.kept) {
            EXPECT_TRUE(DocViewerActive(f));
            EXPECT_FALSE(Record(n).closed);
            Navigate(away);
        }
        const RdvRecord r = WaitClosed(n);
        ASSERT_TRUE(r.ok);
        ASSERT_GE(r.events.size(), 2u);
        EXPECT_EQ(r.events[r.events.size() - 2], "disconnect");
        EXPECT_EQ(g_SockOpenCount, 0);
        if (c.reconnects) {
            // The reloaded page is a viewer page again: a new connection.
            ++n;
            ASSERT_TRUE(DocViewerActive(g_TopFrame));
            EXPECT_TRUE(WaitEvents(n, 1).ok);
            Navigate(away);
            EXPECT_TRUE(WaitClosed(n).ok);
        }
        EXPECT_FALSE(DocViewerActive(g_TopFrame));
        EXPECT_EQ(ViewerTimers(g_TopFrame), 0);
        EXPECT_EQ(g_SockOpenCount, 0);
    }
}

TEST_F(RdvPage, TheSessionsEndEndsTheConnection) {
    Scenario(Screen());
    ASSERT_EQ(Navigate(ViewerPage()), LOAD_DONE);
    ASSERT_TRUE(DocViewerActive(g_TopFrame));
    ASSERT_TRUE(WaitEvents(1, 1).ok);
    EXPECT_TRUE(DocEndSession());
    const RdvRecord r = WaitClosed(1);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.events, (std::vector<std::string>{"offer 2 80", "update", "disconnect", "closed"}));
    EXPECT_EQ(g_SockOpenCount, 0);
    EXPECT_TRUE(boxes.empty()) << "no message at the end";
}

TEST_F(RdvPage, TheDialUpDisconnectEndsTheSessionWithTheMessage) {
    Scenario(Screen());
    ASSERT_EQ(Navigate(ViewerPage()), LOAD_DONE);
    ASSERT_TRUE(DocViewerActive(g_TopFrame));
    ASSERT_TRUE(WaitEvents(1, 1).ok);
    BrDisconnectDialup();
    v.s.Drain();
    EXPECT_FALSE(DocViewerActive(g_TopFrame));
    const RdvRecord r = WaitClosed(1);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.events, (std::vector<std::string>{"offer 2 80", "update", "disconnect", "closed"}));
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes[0], Message(RDV_MSG_ENDED));
    EXPECT_EQ(titles[0], Message(RDV_MSG_TITLE));
    EXPECT_EQ(ViewerTimers(), 0);
}

// ---- The pointer and the keys ----

// A pixel of a window's picture (rows top first) as a point of the screen
// (y upward), where the mouse is put.
Point ScreenPoint(VuHandle window, int x, int row, int height) {
    Point p = {0, 0};
    VuMapWindowPoints(window, VU_HWND_DESKTOP, &p, 1);
    return Point{(int16_t)(p.x + x), (int16_t)(p.y + height - 1 - row)};
}

// The one pixel of the colour whose left (or right) and upper (or lower)
// neighbours have the other colour: a corner of the remote screen.
bool FindCorner(const std::vector<uint32_t>& rgb, int w, int h, uint32_t colour, uint32_t around,
                int dx, int dy, int* x, int* y) {
    int found = 0;
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col) {
            const int nx = col + dx, ny = row + dy;
            if (nx < 0 || nx >= w || ny < 0 || ny >= h) continue;
            if (rgb[(size_t)row * w + col] == colour && rgb[(size_t)row * w + nx] == around &&
                rgb[(size_t)ny * w + col] == around) {
                *x = col;
                *y = row;
                ++found;
            }
        }
    return found == 1;
}

// The remote screen painted black with its top-left pixel white and its
// bottom-right one red; a click on the pixel that shows either corner
// reaches the host as that corner's point.
TEST_F(RdvPage, APointOfTheRemoteScreenIsThePixelThatShowsIt) {
    RdvScenario s = Screen(96, 64);
    s.updates = {std::string("\x03\x00\x00\x00\x60\x40\x00", 7) +
                 std::string("\xF2\x00\x00\x00", 4) + std::string("\x92\x5F\x3F\x00", 4)};
    Scenario(s);
    ASSERT_EQ(Navigate(ViewerPage(Around(RdvTest::Applet()))), LOAD_DONE);
    Frame* f = g_TopFrame;
    ASSERT_TRUE(DocViewerActive(f));
    ASSERT_TRUE(Show(1));
    v.s.Drain();
    int w = 0, h = 0;
    const std::vector<uint32_t> shot = v.Shot(f->pageWindow, &w, &h);
    int wx = 0, wy = 0, rx = 0, ry = 0;
    ASSERT_TRUE(FindCorner(shot, w, h, 0xFFFFFF, 0x000000, 1, 1, &wx, &wy)) << "top-left";
    ASSERT_TRUE(FindCorner(shot, w, h, 0xFF0000, 0x000000, -1, -1, &rx, &ry)) << "bottom-right";
    EXPECT_EQ(rx - wx, 95);
    EXPECT_EQ(ry - wy, 63);
    const Point bottomRight = ScreenPoint(f->pageWindow, rx, ry, h);
    const Point topLeft = ScreenPoint(f->pageWindow, wx, wy, h);
    VuSetFocus(VU_HWND_DESKTOP, v.client);
    for (const Point& p : {bottomRight, topLeft}) {
        v.Mouse(p.x, p.y, 0);
        v.Mouse(p.x, p.y, 1);
        v.Mouse(p.x, p.y, 0);
    }
    // The button pressed gave the page window the keys.
    EXPECT_EQ(VuQueryFocus(VU_HWND_DESKTOP), +f->pageWindow);
    // Right button at the top-left point; then a drag from it with the left
    // button held, out past the right edge: the point stays the viewer's,
    // clamped to the screen; moving on with no button held sends nothing.
    v.Mouse(topLeft.x, topLeft.y, 2);
    v.Mouse(topLeft.x, topLeft.y, 0);
    v.Mouse(topLeft.x, topLeft.y, 1);
    v.Mouse(topLeft.x + 130, topLeft.y, 1);
    v.Mouse(topLeft.x + 130, topLeft.y, 0);
    v.Mouse(topLeft.x + 140, topLeft.y, 0);
    const std::vector<std::string> want = {
        "pointer 95 63", "left down", "left up",   "pointer 0 0",  "left down", "left up",
        "right down",    "right up",  "left down", "pointer 95 0", "left up"};
    const RdvRecord r = WaitEvents(1, 2 + (int)want.size());
    EXPECT_EQ(Input(r), want);
    // A key typed now goes to the host too.
    JsTestTypeKey(KeyOf('a'));
    PcPoll();
    v.s.Drain();
    const RdvRecord keys = WaitEvents(1, 3 + (int)want.size());
    ASSERT_GT(Input(keys).size(), want.size());
    EXPECT_EQ(Input(keys)[want.size()], "key 0x08 97");
}

// The same on pages scrolled down and to the right: a screen below a long
// text, and one wider than the page; each corner clicked where the scrolled
// page shows it.
TEST_F(RdvPage, OnAScrolledPageAClickReachesThePointItShows) {
    std::string text;
    for (int i = 0; i < 40; ++i) text += "<p>line " + std::to_string(i) + "</p>";
    const struct {
        const char* what;
        int width, height;
        std::string before;
        bool across;  // scrolled right for the bottom-right corner, back for the other
    } cases[] = {
        {"below a long text", 96, 64, text, false},
        {"wider than the page", 800, 64, "", true},
    };
    Page("away.html", "<p>away</p>");
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RdvScenario s = Screen(c.width, c.height);
        const int w = c.width - 1, h = c.height - 1;
        const char fill[] = {
            3, 0, 0, 0, (char)(c.width & 0xFF), (char)c.height, (char)(c.width >> 8)};
        const char corner[] = {(char)0x92, (char)(w & 0xFF), (char)h, (char)(w >> 8)};
        s.updates = {std::string(fill, 7) + std::string("\xF2\x00\x00\x00", 4) +
                     std::string(corner, 4)};
        Scenario(s);
        ASSERT_EQ(Navigate(ViewerPage(c.before + Applet())), LOAD_DONE);
        ++n;
        Frame* f = g_TopFrame;
        ASSERT_TRUE(DocViewerActive(f));
        ASSERT_TRUE(Show(1, n));
        DocScrollTo(f, c.across ? 100000 : 0, 100000);
        v.s.Drain();
        ASSERT_GT(f->scrollX + f->scrollY, 0) << "the page scrolled";
        for (const bool topLeft : {false, true}) {
            if (topLeft && c.across) {
                DocScrollTo(f, 0, f->scrollY);
                v.s.Drain();
            }
            int sw = 0, sh = 0, x = 0, y = 0;
            const std::vector<uint32_t> shot = v.Shot(f->pageWindow, &sw, &sh);
            ASSERT_TRUE(topLeft ? FindCorner(shot, sw, sh, 0xFFFFFF, 0, 1, 1, &x, &y)
                                : FindCorner(shot, sw, sh, 0xFF0000, 0, -1, -1, &x, &y));
            const Point p = ScreenPoint(f->pageWindow, x, y, sh);
            v.Mouse(p.x, p.y, 0);
            v.Mouse(p.x, p.y, 1);
            v.Mouse(p.x, p.y, 0);
        }
        const std::vector<std::string> want = {
            "pointer " + std::to_string(w) + " " + std::to_string(h),
            "left down",
            "left up",
            "pointer 0 0",
            "left down",
            "left up"};
        EXPECT_EQ(Input(WaitEvents(n, 2 + (int)want.size())), want);
        ASSERT_EQ(Navigate(Url("away.html")), LOAD_DONE);
        EXPECT_TRUE(WaitClosed(n).ok);
    }
}

// The status texts the page window posted to the main window since the
// last call (each freed, as the main window frees them).
std::vector<std::string> StatusTexts(RdvTest& t) {
    std::vector<std::string> out;
    MessageRec m;
    while (VuPeekMessage(t.v.s.anchor, &m, t.v.client, VM_BRSTATUSTEXT, VM_BRSTATUSTEXT, 1)) {
        char* text = (char*)(uintptr_t)m.p1;
        out.push_back(text ? text : "(null)");
        VuFree(text);
    }
    return out;
}

// While the remote-desktop file transfer is open the transfer page's
// images tell their captions in the status line instead of their links.
TEST_F(RdvPage, TheTransferPagesImagesShowTheirCaptions) {
    Scenario(Screen());
    // The transfer page names the code word: the transfer stays open.
    const std::string update =
        HostPage("update.html",
                 "<!-- keyCoral --><a href=\"report.txt\"><img src=\"report.gif\" "
                 "alt=\"Report of the day\" width=40 height=40></a>");
    auto hover = [&]() {
        Frame* f = g_TopFrame;
        const LayoutElement* image = FirstOf(f, LEK_IMAGE);
        EXPECT_NE(image, nullptr);
        if (!image) return std::vector<std::string>{};
        StatusTexts(*this);
        const Rect r = LayoutElementRect(image, f);
        const int32_t x = (r.left + r.right) / 2, y = (r.bottom + r.top) / 2;
        // Off the image first, so that the image is a new hovered element.
        VuSendMessage(f->pageWindow, VM_MOUSEMOVE, (uint32_t)(1 << 16) | 1u, 0);
        StatusTexts(*this);
        VuSendMessage(f->pageWindow, VM_MOUSEMOVE, (uint32_t)(y << 16) | (uint32_t)x, 0);
        return StatusTexts(*this);
    };
    // No transfer: the link.
    ASSERT_EQ(Navigate(update), LOAD_DONE);
    EXPECT_EQ(hover(), std::vector<std::string>{"report.txt"});
    // The transfer opened from the viewer page: the caption.
    ASSERT_EQ(Navigate(ViewerPage(Around(Applet()))), LOAD_DONE);
    ASSERT_TRUE(DocViewerActive(g_TopFrame));
    Navigate("qrra://file/");
    {
        std::string seen;
        for (const std::string& e : FileRecord(1).events) seen += " [" + e + "]";
        ASSERT_TRUE(g_TopFrame->fileTransferOpen) << "the host's transfer saw:" << seen;
    }
    ASSERT_NE(+g_TopFrame->url, nullptr);
    EXPECT_EQ(std::string(g_TopFrame->url), update);
    EXPECT_EQ(hover(), std::vector<std::string>{"Report of the day"});
}

// ---- The page painted ----

// The whole main client window (page, margins and the strip above) against
// a stored picture.
::testing::AssertionResult PagePicture(PageView& v, const std::string& name) {
    int w = 0, h = 0;
    const std::vector<uint32_t> shot = v.Shot(v.client, &w, &h);
    return TestMatchesPicture(shot, w, h, NIMBRO_RDV_DATA, name);
}

TEST_F(RdvPage, ThePageShowsTheRemoteScreenAndKeepsItAfterTheEnd) {
    // Sixteen bands of the 4-bit colours, each 6 pixels wide.
    RdvScenario s = Screen(96, 64);
    std::string bands;
    for (int c = 0; c < 16; ++c) {
        const char command[] = {(char)(c << 4 | 3), (char)(c * 6), 0, 0, 6, 64, 0};
        bands += std::string(command, 7);
    }
    s.updates = {bands};
    Scenario(s);
    ASSERT_EQ(Navigate(ViewerPage(Around(RdvTest::Applet({{"Keyboard", "ZEK"}})))), LOAD_DONE);
    ASSERT_TRUE(DocViewerActive(g_TopFrame));
    ASSERT_TRUE(Show(1));
    v.s.Drain();
    EXPECT_TRUE(PagePicture(v, "rdv-page.png"));
    // Painting again leaves no region, presentation space or heap block.
    EXPECT_TRUE(v.RepaintLeavesNothing());
    // The host ends the connection: the last screen is still the page's.
    host.Close(1);
    for (int i = 0; i < 200 && DocViewerActive(g_TopFrame); ++i) Tick(RDV_TIMER_RECEIVE);
    EXPECT_FALSE(DocViewerActive(g_TopFrame));
    VuInvalidateRect(v.client, nullptr, 1);
    v.s.Drain();
    EXPECT_TRUE(PagePicture(v, "rdv-page.png"));
}

// ---- Nothing outlives a connection ----

TEST(RdvPageHeap, AViewerPageShownAndLeftGivesBackEveryBlock) {
    EXPECT_TRUE(RdvHeapSettles([](RdvTest& t) {
        t.Page("away.html", "<p>away</p>");
        RdvScenario s = Screen();
        s.updates = {std::string("\x93\x00\x00\x00\x60\x40\x00", 7)};
        t.Scenario(s);
        ASSERT_EQ(t.Navigate(t.ViewerPage(Around(RdvTest::Applet({{"Keyboard", "ZEK"}})))),
                  LOAD_DONE);
        ASSERT_TRUE(DocViewerActive(g_TopFrame));
        ASSERT_TRUE(t.Show(1));
        ASSERT_EQ(t.Navigate(t.Url("away.html")), LOAD_DONE);
        EXPECT_TRUE(t.WaitClosed(1).ok);
        EXPECT_EQ(t.ViewerTimers(), 0);
    }));
}

TEST(RdvPageHeap, AViewerThatFailsGivesBackEveryBlock) {
    EXPECT_TRUE(RdvHeapSettles([](RdvTest& t) {
        RdvScenario s = Screen();
        s.version = {2, 81};
        t.Scenario(s);
        ASSERT_EQ(t.Navigate(t.ViewerPage(Around(RdvTest::Applet()))), LOAD_DONE);
        EXPECT_EQ(+g_TopFrame->viewerElement, nullptr);
        EXPECT_TRUE(t.WaitClosed(1).ok);
    }));
}

// A viewer still running when its frame goes, in the second frame of a
// frameset whose page is replaced.
TEST(RdvPageHeap, AViewerInAFrameThatGoesGivesBackEveryBlock) {
    EXPECT_TRUE(RdvHeapSettles([](RdvTest& t) {
        t.Page("away.html", "<p>away</p>");
        t.HostPage("side.html", "<p>side</p>");
        t.ViewerPage(Around(RdvTest::Applet()));
        const std::string frames = t.HostPage(
            "fs2.html",
            "<frameset rows=\"*,*\"><frame src=\"side.html\"><frame src=\"keyCoral.html\">"
            "</frameset>");
        t.Scenario(Screen());
        ASSERT_EQ(t.Navigate(frames), LOAD_DONE);
        Frame* second = g_TopFrame->firstChild ? g_TopFrame->firstChild->nextSibling : nullptr;
        ASSERT_NE(second, nullptr);
        ASSERT_TRUE(DocViewerActive(second));
        ASSERT_EQ(t.Navigate(t.Url("away.html")), LOAD_DONE);
        EXPECT_TRUE(t.WaitClosed(1).ok);
    }));
}

// Back, reload, and a viewer still running when the session ends.
TEST(RdvPageHeap, BackReloadAndTheSessionsEndGiveBackEveryBlock) {
    EXPECT_TRUE(RdvHeapSettles([](RdvTest& t) {
        t.Page("first.html", "<p>first</p>");
        RdvScenario s = Screen();
        s.updates = {std::string("\x93\x00\x00\x00\x60\x40\x00", 7)};
        t.Scenario(s);
        const std::string viewer = t.ViewerPage(Around(RdvTest::Applet()));
        ASSERT_EQ(t.Navigate(t.Url("first.html")), LOAD_DONE);
        ASSERT_EQ(t.Navigate(viewer), LOAD_DONE);
        ASSERT_TRUE(t.Show(1));
        EXPECT_EQ(t.Back(), 1);
        EXPECT_TRUE(t.WaitClosed(1).ok);
        ASSERT_EQ(t.Navigate(viewer), LOAD_DONE);
        EXPECT_EQ(t.Reload(), 1);
        EXPECT_TRUE(t.WaitClosed(2).ok);
        ASSERT_TRUE(DocViewerActive(g_TopFrame));
        EXPECT_TRUE(DocEndSession());
        EXPECT_TRUE(t.WaitClosed(3).ok);
    }));
}

}  // namespace
