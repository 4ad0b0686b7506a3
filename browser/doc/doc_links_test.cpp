// Links, focus and image maps on the page view of a test PC: the areas of
// client-side maps, server-side map coordinates, the focus cross and the
// arrow keys, Tab and Shift-Tab along the focus chain and across frames,
// the pointer's hover, click and drag selection, line scrolling, a link
// broken over lines, and pictures of the focus highlight and the cross.
#include <gtest/gtest.h>

#include <set>

#include "br_main.h"
#include "doc_layout.h"
#include "doc_links.h"
#include "doc_display_fixture.h"
#include "gfx_colour.h"
#include "vu_dos.h"
#include "vu_mouse.h"
#include "vu_queue.h"

namespace {

void PutFile(const char* name, const std::string& bytes) {
    uint32_t f = 0, action = 0, written = 0;
    ASSERT_EQ(VuOpenFile(name, &f, &action, 0, 0, VU_CREATE_OR_TRUNCATE, VU_MODE_WRITE, 0), 0u);
    VuWriteFile(f, bytes.data(), (uint32_t)bytes.size(), &written);
    VuCloseFile(f);
}

// The page view on the display driver a test asks for ("VGA": 16
// colours, "VESA": 256).
struct LinkView : DisplayView {
    // The main window frees the status texts posted to it; so does this
    // client, for those a test does not take first.
    static int32_t LinkClientProc(VuHandle w, uint32_t msg, uint32_t p1, uint32_t p2) {
        if (msg == VM_BRSTATUSTEXT) {
            VuFree((void*)(uintptr_t)p1);
            return 0;
        }
        return ClientProc(w, msg, p1, p2);
    }
    void Start(const char* driver = "VGA") {
        DisplaySetup d;
        d.driver = driver;
        d.glyphAid = false;
        d.controlSizes = false;
        d.frameBorderColour = 0xFF0000;
        d.clientProc = LinkClientProc;
        StartDisplay(d);
    }

    // A pointer message sent to a frame's page window at a window point.
    void Mouse(Frame* f, uint32_t msg, int32_t x, int32_t y) {
        VuSendMessage(f->pageWindow, msg, (uint32_t)(y << 16) | (uint32_t)(x & 0xFFFF), 0);
    }
    void MouseAt(Frame* f, uint32_t msg, const LayoutElement* e) {
        const Rect r = LayoutElementRect(e, f);
        Mouse(f, msg, (r.left + r.right) / 2, (r.bottom + r.top) / 2);
    }
    // The status texts posted to the main window since the last call, the
    // last one first taken (each freed as the main window frees it).
    std::vector<std::string> StatusTexts() {
        std::vector<std::string> out;
        MessageRec m;
        while (VuPeekMessage(s.anchor, &m, client, VM_BRSTATUSTEXT, VM_BRSTATUSTEXT, 1)) {
            char* text = (char*)(uintptr_t)m.p1;
            out.push_back(text ? text : "(null)");
            VuFree(text);
        }
        return out;
    }
};

// The first text element (plain or link) whose text is the word.
LayoutElement* Word(Frame* f, const char* word) {
    for (LayoutElement* e = f->elements; e; e = e->next)
        if (LeIsText(e) && ((TextElement*)e)->text) {
            std::string t = ((TextElement*)e)->text;
            while (!t.empty() && t.back() == ' ') t.pop_back();
            if (t == word) return e;
        }
    return nullptr;
}

const char* HrefOf(const LayoutElement* e) {
    if (!e) return "(none)";
    if (LeKind(e) == LEK_LINK_TEXT) return ((const LinkTextElement*)e)->link->href;
    if (LeKind(e) == LEK_IMAGE) {
        const ImageElement* i = (const ImageElement*)e;
        return i->link ? i->link->href : i->usemap;
    }
    return "(other)";
}

std::string LinkUrl(int hovered) {
    char buf[256];
    memset(buf, 'x', sizeof buf);
    const int r = DocGetLinkUrl(buf, hovered, sizeof buf);
    return r ? buf : "(" + std::string(buf) + ")";
}

struct Links : ::testing::Test {
    LinkView v;
};

// ---- client-side image maps ----

const char kMaps[] =
    "<map name=\"m\">"
    "<area shape=circle coords=\"50,50,10\" href=\"circle.html\">"
    "<area shape=rect coords=\"100,10,120,30\" href=\"rect.html\">"
    "<area shape=poly coords=\"200,10,240,10,240,50,200,50\" href=\"clockwise.html\">"
    "<area shape=poly coords=\"300,10,300,50,340,50,340,10\" href=\"anticlockwise.html\">"
    "<area shape=poly coords=\"500,20\" href=\"onepoint.html\">"
    "<area shape=poly coords=\"700,10,724,82,662,38,738,38,676,82\" href=\"star.html\">"
    "<area shape=rect coords=\"0,70,20,90\" nohref>"
    "</map>"
    "<map name=\"d\"><area shape=rect coords=\"0,0,10,10\" href=\"first.html\">"
    "<area shape=default href=\"default.html\"></map>"
    "<img src=\"m.gif\" usemap=\"#m\" width=100 height=60>"
    "<img src=\"d.gif\" usemap=\"#d\" width=100 height=60>"
    "<img src=\"n.gif\" usemap=\"#nothing\" width=100 height=60>";

TEST_F(Links, ImageMapAreasHitAsTheirShapesSay) {
    v.Start();
    Frame* f = g_TopFrame;
    v.Load(f, kMaps, 0);
    ImageElement* m = (ImageElement*)Nth(f, LEK_IMAGE, 0);
    ImageElement* d = (ImageElement*)Nth(f, LEK_IMAGE, 1);
    ImageElement* none = (ImageElement*)Nth(f, LEK_IMAGE, 2);
    ASSERT_NE(none, nullptr);
    struct Case {
        ImageElement* image;
        int32_t x, y;
        const char* hit;  // the area's URL, "(nohref)" or null for no area
    } cases[] = {
        {m, 50, 50, "circle.html"},
        {m, 60, 50, "circle.html"},  // on the rim
        {m, 50, 40, "circle.html"},
        {m, 57, 57, "circle.html"},  // 49 + 49 <= 100
        {m, 58, 58, nullptr},        // 64 + 64 > 100
        {m, 100, 10, "rect.html"},
        {m, 120, 30, "rect.html"},  // the right and bottom edges
        {m, 121, 30, nullptr},
        {m, 120, 31, nullptr},
        {m, 220, 30, "clockwise.html"},
        {m, 320, 30, "anticlockwise.html"},
        {m, 250, 30, nullptr},
        {m, 500, 20, nullptr},        // a polygon of one point
        {m, 700, 50, "star.html"},    // the star's middle: winding number 2
        {m, 700, 15, "star.html"},    // its upper tip: 1
        {m, 700, 5, nullptr},         // above the tip
        {m, 10, 80, "(nohref)"},      // an area without URL still hits
        {m, 740, 50, nullptr},        // beyond the map's largest x
        {d, 5, 5, "first.html"},      // document order: the rectangle first
        {d, 11, 11, "default.html"},  // inside the map's extent
        {d, 12, 5, nullptr},          // beyond it even the default misses
        {none, 5, 5, nullptr},        // a map name matching no map
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << (c.hit ? c.hit : "-"));
        const AreaElement* a = DocHitImageMap(f, c.image, c.x, c.y);
        if (!c.hit) {
            EXPECT_EQ(a, nullptr);
            continue;
        }
        ASSERT_NE(a, nullptr);
        EXPECT_STREQ(a->href && a->href[0] ? a->href : "(nohref)", c.hit);
    }
}

// Coordinates at the ends of their 16-bit range: the circle's differences
// wrap in 16 bits but their squares add up exactly, and a polygon edge's
// crossing is worked out in full, whatever the point.
TEST_F(Links, ImageMapAreasAtTheEndsOfTheCoordinateRange) {
    v.Start();
    Frame* f = g_TopFrame;
    v.Load(f,
           "<map name=\"c\"><area shape=circle coords=\"32767,32767,5\" href=\"c.html\"></map>"
           "<map name=\"p\"><area shape=poly coords=\"-32768,-32768,32767,32767,-32768,32767\" "
           "href=\"p.html\"></map>"
           "<img src=\"c.gif\" usemap=\"#c\" width=10 height=10>"
           "<img src=\"p.gif\" usemap=\"#p\" width=10 height=10>",
           0);
    ImageElement* c = (ImageElement*)Nth(f, LEK_IMAGE, 0);
    ImageElement* p = (ImageElement*)Nth(f, LEK_IMAGE, 1);
    ASSERT_NE(p, nullptr);
    struct Case {
        ImageElement* image;
        int32_t x, y;
        const char* hit;
    } cases[] = {
        {c, 32767, 32762, "c.html"},    // on the rim
        {c, -1, -1, nullptr},           // both differences -32768: far away
        {p, -30000, -20000, "p.html"},  // left of the long edge
        {p, 0, -20000, nullptr},        // right of it
        {p, 0, 10000, "p.html"},        // left of it
        {p, 20000, 10000, nullptr},     // right of it
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.x << "," << k.y);
        const AreaElement* a = DocHitImageMap(f, k.image, k.x, k.y);
        if (!k.hit) {
            EXPECT_EQ(a, nullptr);
            continue;
        }
        ASSERT_NE(a, nullptr);
        EXPECT_STREQ(a->href, k.hit);
    }
}

// An area's target names the frame the link goes to; a link made from the
// area is resolved against the page.
TEST_F(Links, AnAreasUrlIsResolvedAndItsTargetChosen) {
    v.Start();
    Frame* f = g_TopFrame;
    f->url = PageHeapText("http://host/dir/page.html");
    v.Load(f,
           "<map name=\"m\"><area shape=rect coords=\"0,0,40,40\" href=\"a.html\" target=_top>"
           "<area shape=rect coords=\"41,0,80,40\" nohref></map>"
           "<img src=\"m.gif\" usemap=\"#m\" width=100 height=60>",
           0);
    LayoutElement* image = Nth(f, LEK_IMAGE);
    ASSERT_EQ(DocKeyCommand(12), 1);
    ASSERT_EQ(+f->focusedElement, image);
    g_DocTargetFrame = nullptr;
    char* url = DocBuildLinkUrl(image, f, 0);
    ASSERT_NE(url, nullptr);
    EXPECT_STREQ(url, "http://host/dir/a.html");
    EXPECT_EQ(g_DocTargetFrame, g_TopFrame);
    VuFree(url);
    EXPECT_EQ(LinkUrl(0), "a.html");
    // The cross moved onto the area without URL: no link.
    for (int i = 0; i < 6; i++) ASSERT_EQ(DocKeyCommand(17), 1);
    EXPECT_EQ(+f->focusInnerX, 48);
    EXPECT_EQ(DocBuildLinkUrl(image, f, 0), nullptr);
    EXPECT_EQ(LinkUrl(0), "()");
}

// ---- server-side maps and the focus cross ----

TEST_F(Links, AServerSideMapFromTheKeyboardGivesTheCrossPoint) {
    v.Start();
    Frame* f = g_TopFrame;
    f->url = PageHeapText("http://host/dir/page.html");
    v.Load(f,
           "<a href=\"map.cgi\"><img src=\"s.gif\" ismap width=50 height=40></a> "
           "<a href=\"spaced.cgi\"><img src=\"t.gif\" ismap width=50 height=40 hspace=5 "
           "vspace=3></a> <a href=\"plain.html\"><img src=\"p.gif\" width=20 height=20></a>",
           0);
    ASSERT_EQ(DocKeyCommand(12), 1);
    EXPECT_EQ(LinkUrl(0), "map.cgi?0,0") << "the picture starts at the element's corner";
    char* url = DocBuildLinkUrl(Nth(f, LEK_IMAGE), f, 0);
    ASSERT_NE(url, nullptr);
    EXPECT_STREQ(url, "http://host/dir/map.cgi?0,0");
    VuFree(url);
    ASSERT_EQ(DocKeyCommand(12), 1);
    EXPECT_EQ(LinkUrl(0), "spaced.cgi?-5,-3") << "the picture offsets negated";
    ASSERT_EQ(DocKeyCommand(17), 1);
    ASSERT_EQ(DocKeyCommand(16), 1);
    EXPECT_EQ(LinkUrl(0), "spaced.cgi?3,5");
    ASSERT_EQ(DocKeyCommand(12), 1);
    EXPECT_EQ(LinkUrl(0), "plain.html") << "no query without ISMAP";
    // The buffer is cut and terminated at its last byte.
    ASSERT_EQ(DocKeyCommand(13), 1);
    char small[8];
    EXPECT_EQ(DocGetLinkUrl(small, 0, sizeof small), 1);
    EXPECT_STREQ(small, "spaced.");
    EXPECT_EQ(DocGetLinkUrl(small, 0, 1), 0);
    EXPECT_STREQ(small, "");
}

TEST_F(Links, TheArrowsMoveTheCrossInStepsOfEightAndStopAtTheBorders) {
    v.Start();
    Frame* f = g_TopFrame;
    v.Load(f,
           "<map name=\"m\"><area shape=default href=\"a.html\"></map>"
           "<img src=\"m.gif\" usemap=\"#m\" width=20 height=12>",
           0);
    ImageElement* image = (ImageElement*)Nth(f, LEK_IMAGE);
    ASSERT_EQ(DocKeyCommand(12), 1);
    ASSERT_EQ(+f->focusedElement, image);
    const int32_t w = image->width, h = image->height;
    ASSERT_EQ(w, 20);
    ASSERT_EQ(h, 12);
    struct Step {
        int command;
        int answer;
        int32_t x, y;
    } steps[] = {
        {18, 0, 0, 0},   {15, 0, 0, 0},                   // at the left and top borders
        {17, 1, 8, 0},   {17, 1, 16, 0}, {17, 1, 20, 0},  // the last step is cut
        {17, 0, 20, 0},  {16, 1, 20, 8}, {16, 1, 20, 12}, {16, 0, 20, 12},
        {18, 1, 12, 12}, {15, 1, 12, 4}, {15, 1, 12, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.command << " to " << s.x << "," << s.y);
        EXPECT_EQ(DocKeyCommand(s.command), s.answer);
        EXPECT_EQ(+f->focusInnerX, s.x);
        EXPECT_EQ(+f->focusInnerY, s.y);
    }
    // Another focused element starts the cross at its corner again.
    v.Load(f,
           "<map name=\"m\"><area shape=default href=\"a.html\"></map><a href=x>x</a> "
           "<img src=\"m.gif\" usemap=\"#m\" width=20 height=12>",
           0);
    ASSERT_EQ(DocKeyCommand(12), 1);
    ASSERT_EQ(DocKeyCommand(12), 1);
    ASSERT_EQ(DocKeyCommand(17), 1);
    ASSERT_EQ(DocKeyCommand(13), 1);
    ASSERT_EQ(DocKeyCommand(12), 1);
    EXPECT_EQ(+f->focusInnerX, 0);
}

// ---- Tab and Shift-Tab ----

TEST_F(Links, TabWalksLinksAndMapsAndGoesOnToTheNextFrame) {
    v.Start();
    v.Load(g_TopFrame, "<frameset cols=\"50%,50%\"><frame name=a><frame name=b></frameset>", 0);
    BrFreeAllRequests();
    Frame* a = g_TopFrame->firstChild;
    ASSERT_NE(a, nullptr);
    Frame* b = a->nextSibling;
    ASSERT_NE(b, nullptr);
    v.Load(a,
           "<map name=\"m\"><area shape=default href=\"m.html\"></map>"
           "<a href=\"a1.html\">a1</a> <img src=\"m.gif\" usemap=\"#m\" width=30 height=20> "
           "<a href=\"a2.html\">a2 <b>bold</b></a>",
           0);
    v.Load(b, "<a href=\"b1.html\">b1</a> plain", 0);
    DocActivateFrame(a);
    ASSERT_EQ(g_FocusedFrame, a);
    auto at = [] { return std::string(HrefOf(g_FocusedFrame->focusedElement)); };
    EXPECT_EQ(DocKeyCommand(12), 1);
    EXPECT_EQ(at(), "a1.html");
    EXPECT_EQ(DocKeyCommand(12), 1);
    EXPECT_EQ(at(), "#m");
    EXPECT_EQ(DocKeyCommand(12), 1);
    EXPECT_EQ(at(), "a2.html");
    // Only the focused item carries the focus bit, on every element of it.
    for (LayoutElement* e = a->elements; e; e = e->next) {
        const bool inLink =
            LeKind(e) == LEK_LINK_TEXT && !strcmp(((LinkTextElement*)e)->link->href, "a2.html");
        EXPECT_EQ((e->kind & LEK_FOCUS_BIT) != 0, inLink) << HrefOf(e);
    }
    // The last item of a frame: on to the next frame's first item.
    EXPECT_EQ(DocKeyCommand(12), 1);
    EXPECT_EQ(g_FocusedFrame, b);
    EXPECT_EQ(at(), "b1.html");
    EXPECT_EQ(+a->focusedElement, +a->focusAnchor) << "the left frame keeps its place";
    EXPECT_EQ(+a->focusedElement->kind & LEK_FOCUS_BIT, 0) << "and shows no highlight";
    // The last item of the last frame: the focus stays, the answer is 0.
    EXPECT_EQ(DocKeyCommand(12), 0);
    EXPECT_EQ(g_FocusedFrame, b);
    EXPECT_EQ(at(), "b1.html");
    // Shift-Tab: back into the previous frame at its last item, then on.
    EXPECT_EQ(DocKeyCommand(13), 1);
    EXPECT_EQ(g_FocusedFrame, a);
    EXPECT_EQ(at(), "a2.html");
    EXPECT_NE(+a->focusedElement->kind & LEK_FOCUS_BIT, 0);
    EXPECT_EQ(DocKeyCommand(13), 1);
    EXPECT_EQ(at(), "#m");
    EXPECT_EQ(DocKeyCommand(13), 1);
    EXPECT_EQ(at(), "a1.html");
    EXPECT_EQ(DocKeyCommand(13), 0) << "no frame before the first";
    EXPECT_EQ(at(), "a1.html");
    // Moving between frames keeps each frame's item.
    EXPECT_EQ(DocFocusNextFrame(), 1);
    EXPECT_EQ(g_FocusedFrame, b);
    EXPECT_EQ(DocFocusNextFrame(), 0);
    EXPECT_EQ(DocFocusPrevFrame(), 1);
    EXPECT_EQ(g_FocusedFrame, a);
    EXPECT_EQ(at(), "a1.html");
    BrFreeAllRequests();
}

// A frame scrolled by its bar while another has the focus moves its own
// focus into the view; Shift-Tab into it then lights only the item it
// lands on.
TEST_F(Links, TabIntoAFrameScrolledByItsBarLightsOneItem) {
    v.Start();
    v.Load(g_TopFrame, "<frameset cols=\"50%,50%\"><frame name=b><frame name=a></frameset>", 0);
    BrFreeAllRequests();
    Frame* b = g_TopFrame->firstChild;
    ASSERT_NE(b, nullptr);
    Frame* a = b->nextSibling;
    ASSERT_NE(a, nullptr);
    std::string page;
    for (int i = 0; i < 40; i++) page += "<a href=\"b" + std::to_string(i) + ".html\">b</a><br>";
    v.Load(b, page, 0);
    v.Load(a, "<a href=\"a1.html\">a1</a>", 0);
    ASSERT_GT(+b->documentHeight, +b->contentHeight);
    DocActivateFrame(b);
    ASSERT_EQ(DocKeyCommand(12), 1);
    ASSERT_STREQ(HrefOf(b->focusedElement), "b0.html");
    DocActivateFrame(a);
    ASSERT_EQ(DocKeyCommand(12), 1);
    ASSERT_STREQ(HrefOf(a->focusedElement), "a1.html");
    VuSendMessage(b->pageWindow, VM_VSCROLL, 0, 4u << 16);  // page down
    ASSERT_GT(+b->scrollY, 0);
    ASSERT_STRNE(HrefOf(b->focusedElement), "b0.html") << "the focus followed into the view";
    ASSERT_EQ(DocKeyCommand(13), 1);
    ASSERT_EQ(g_FocusedFrame, b);
    EXPECT_STREQ(HrefOf(b->focusedElement), "b39.html");
    std::set<std::string> lit;
    for (LayoutElement* e = b->elements; e; e = e->next)
        if (e->kind & LEK_FOCUS_BIT) lit.insert(HrefOf(e));
    EXPECT_EQ(lit, std::set<std::string>{"b39.html"});
    BrFreeAllRequests();
}

TEST_F(Links, TabFromNothingTakesTheFirstVisibleItem) {
    v.Start();
    Frame* f = g_TopFrame;
    std::string page = "<a href=\"top.html\">top</a>";
    for (int i = 0; i < 60; i++) page += "<br>line " + std::to_string(i);
    page += "<br><a href=\"low.html\">low</a>";
    for (int i = 0; i < 60; i++) page += "<br>more " + std::to_string(i);
    v.Load(f, page, 0);
    ASSERT_GT(+f->documentHeight, +f->contentHeight);
    // Scrolled down by pages: the link above goes out of view and the focus
    // follows to an item that shows.
    LayoutElement* low = Word(f, "low");
    ASSERT_NE(low, nullptr);
    while (!DocElementVisible(low, f)) ASSERT_EQ(DocScrollPageDown(f), 1);
    EXPECT_EQ(+f->focusedElement, nullptr) << "no item was focused, so none follows";
    EXPECT_EQ(DocKeyCommand(12), 1);
    EXPECT_STREQ(HrefOf(f->focusedElement), "low.html");
    // Back to the top: the focused link is out of view and the focus moves
    // to the visible one.
    ASSERT_EQ(DocScrollToTop(f), 1);
    EXPECT_STREQ(HrefOf(f->focusedElement), "top.html");
    EXPECT_EQ(+f->focusAnchor, +f->focusedElement);
    EXPECT_EQ(low->kind & LEK_FOCUS_BIT, 0);
    EXPECT_NE(+f->focusedElement->kind & LEK_FOCUS_BIT, 0);
}

TEST_F(Links, ALinkBrokenOverLinesIsHighlightedAndScrolledIntoViewAsAWhole) {
    v.Start();
    Frame* f = g_TopFrame;
    std::string page;
    for (int i = 0; i < 40; i++) page += "line " + std::to_string(i) + "<br>";
    page += "<a href=\"long.html\">";
    for (int i = 0; i < 40; i++) page += "word" + std::to_string(i) + " ";
    page += "</a> after";
    v.Load(f, page, 0);
    LayoutElement* first = Word(f, "word0");
    LayoutElement* last = Word(f, "word39");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(last, nullptr);
    ASSERT_GT(+last->y, +first->y) << "the link is broken over lines";
    ASSERT_FALSE(DocElementVisible(first, f));
    EXPECT_EQ(DocKeyCommand(12), 1);
    EXPECT_STREQ(HrefOf(f->focusedElement), "long.html");
    // Its last line is in view, and its first.
    EXPECT_LE(last->y + last->height, f->scrollY + f->contentHeight);
    EXPECT_GE(+first->y, +f->scrollY);
    int lit = 0;
    for (LayoutElement* e = f->elements; e; e = e->next) {
        const bool inLink = LeKind(e) == LEK_LINK_TEXT;
        EXPECT_EQ((e->kind & LEK_FOCUS_BIT) != 0, inLink);
        lit += inLink;
    }
    EXPECT_GE(lit, 40);
    // The highlight as painted: the last word drawn inverted too.
    v.RepaintAll();
    Rect focus;
    ASSERT_EQ(DocFocusRect(f->focusedElement, f, &focus), 0);
    const Rect lastRect = LayoutElementRect(last, f);
    EXPECT_LE(focus.bottom, lastRect.bottom);
    EXPECT_GE(focus.top, LayoutElementRect(first, f).top);
}

// ---- scrolling ----

TEST_F(Links, LineScrollingOfAShortDocumentDoesNothing) {
    v.Start();
    Frame* f = g_TopFrame;
    v.Load(f, "<a href=\"a.html\">a link</a> on a short page", 0);
    ASSERT_LE(+f->documentHeight, +f->contentHeight);
    EXPECT_EQ(DocKeyCommand(16), 0);
    EXPECT_EQ(DocKeyCommand(15), 0);
    EXPECT_EQ(DocScrollLineDown(f), 0);
    EXPECT_EQ(DocScrollPageDown(f), 0);
    EXPECT_EQ(DocScrollToEnd(f), 0);
    EXPECT_EQ(+f->scrollY, 0);
    // A long one scrolls by 16 pixels a line, and no further than its end.
    std::string page;
    for (int i = 0; i < 80; i++) page += "line " + std::to_string(i) + "<br>";
    v.Load(f, page, 0);
    EXPECT_EQ(DocKeyCommand(16), 1);
    EXPECT_EQ(+f->scrollY, 16);
    EXPECT_EQ(DocScrollToEnd(f), 1);
    EXPECT_EQ(+f->scrollY, f->documentHeight - f->contentHeight);
    EXPECT_EQ(DocKeyCommand(16), 0);
}

// The horizontal bar's page commands scroll as the page keys do: the focus
// follows to a link that can be seen.
TEST_F(Links, TheHorizontalBarsPageCommandsMoveTheFocusIntoView) {
    v.Start();
    Frame* f = g_TopFrame;
    std::string page = "<pre><a href=\"left.html\">left</a>";
    page += std::string(150, '-');
    page += "<a href=\"right.html\">right</a></pre>";
    v.Load(f, page, 0);
    ASSERT_GT(+f->documentWidth, 2 * f->contentWidth);
    ASSERT_EQ(DocKeyCommand(12), 1);
    ASSERT_STREQ(HrefOf(f->focusedElement), "left.html");
    LayoutElement* right = Word(f, "right");
    ASSERT_NE(right, nullptr);
    for (int i = 0; i < 20 && !DocElementVisible(right, f); i++)
        VuSendMessage(f->pageWindow, VM_HSCROLL, 0, 4u << 16);  // page right
    ASSERT_TRUE(DocElementVisible(right, f));
    EXPECT_STREQ(HrefOf(f->focusedElement), "right.html");
    EXPECT_EQ(+f->focusAnchor, +f->focusedElement);
    for (int i = 0; i < 20 && f->scrollX > 0; i++)
        VuSendMessage(f->pageWindow, VM_HSCROLL, 0, 3u << 16);  // page left
    EXPECT_EQ(+f->scrollX, 0);
    EXPECT_STREQ(HrefOf(f->focusedElement), "left.html");
}

// ---- the pointer ----

TEST_F(Links, ThePointerOverALinkShowsItsUrlAndTheLinkPointer) {
    v.Start();
    Frame* f = g_TopFrame;
    v.Load(f, "plain <a href=\"next.html\">link</a> text", 0);
    ASSERT_NE(g_PageView.pointers[2], nullptr);
    LayoutElement* link = Word(f, "link");
    LayoutElement* plain = Word(f, "plain");
    ASSERT_NE(link, nullptr);
    ASSERT_NE(plain, nullptr);
    v.MouseAt(f, VM_MOUSEMOVE, link);
    EXPECT_EQ(v.StatusTexts(), std::vector<std::string>{"next.html"});
    EXPECT_EQ(VuQueryPointer(VU_HWND_DESKTOP), g_PageView.pointers[2]);
    EXPECT_EQ(+f->hoveredElement, link);
    // Moving inside the same element posts nothing new.
    const Rect r = LayoutElementRect(link, f);
    v.Mouse(f, VM_MOUSEMOVE, r.left + 1, r.bottom + 1);
    EXPECT_TRUE(v.StatusTexts().empty());
    v.MouseAt(f, VM_MOUSEMOVE, plain);
    EXPECT_EQ(v.StatusTexts(), std::vector<std::string>{""});
    EXPECT_NE(VuQueryPointer(VU_HWND_DESKTOP), g_PageView.pointers[2]);
    v.s.Drain();
}

TEST_F(Links, AClickIsOnlyAPressAndAReleaseOverTheSameElement) {
    v.Start();
    PutFile("C:\\NEXT.TXT", "the next page\r\n");
    Frame* f = g_TopFrame;
    v.Load(f,
           "<a href=\"file:///C:\\NEXT.TXT\">go</a> between "
           "<a href=\"file:///C:\\OTHER.TXT\">other</a>",
           0);
    LayoutElement* go = Word(f, "go");
    LayoutElement* other = Word(f, "other");
    ASSERT_NE(go, nullptr);
    ASSERT_NE(other, nullptr);
    v.MouseAt(f, VM_MOUSE1DOWN, go);
    EXPECT_EQ(+f->focusedElement, DocFocusableOf(go, f)) << "the press focuses the link";
    EXPECT_STREQ(HrefOf(f->focusedElement), "file:///C:\\NEXT.TXT");
    v.MouseAt(f, VM_MOUSE1UP, other);
    v.s.Drain();
    EXPECT_EQ(+f->url, nullptr) << "released elsewhere: no click";
    v.MouseAt(f, VM_MOUSE1DOWN, go);
    v.MouseAt(f, VM_MOUSE1UP, go);
    v.s.Drain();
    ASSERT_NE(+f->url, nullptr);
    EXPECT_STREQ(f->url, "file:///C:\\NEXT.TXT");
    EXPECT_NE(Word(f, "the next page"), nullptr) << "the page arrived";
    v.StatusTexts();
}

TEST_F(Links, ADragSelectsTheTextBetweenPressAndPointerAndInvertsIt) {
    v.Start();
    Frame* f = g_TopFrame;
    v.Load(f, "one two three four five", 0);
    const char* words[] = {"one", "two", "three", "four", "five"};
    LayoutElement* e[5];
    for (int i = 0; i < 5; i++) {
        e[i] = Word(f, words[i]);
        ASSERT_NE(e[i], nullptr) << words[i];
    }
    int w = 0, h = 0;
    const std::vector<uint32_t> before = v.Shot(f->pageWindow, &w, &h);
    auto selected = [&] {
        std::string s;
        for (LayoutElement* x : e) s += (((TextElement*)x)->bits & TEXT_SELECTION_MASK) ? '1' : '0';
        return s;
    };
    // How many pixels of an element's box differ from the picture before.
    auto changed = [&](const LayoutElement* x) {
        const std::vector<uint32_t> now = v.Shot(f->pageWindow, &w, &h);
        const Rect r = LayoutElementRect(x, f);
        int n = 0, all = 0;
        for (int y = r.bottom; y < r.top; y++)
            for (int xx = r.left; xx < r.right; xx++, all++) {
                const size_t i = (size_t)(h - 1 - y) * w + xx;
                n += now[i] != before[i];
            }
        return n == all ? 2 : n ? 1 : 0;  // 2 every pixel, 0 none
    };
    v.MouseAt(f, VM_MOUSE1DOWN, e[3]);
    v.MouseAt(f, VM_MOUSEMOVE, e[1]);
    EXPECT_EQ(selected(), "01110");
    EXPECT_EQ(changed(e[0]), 0);
    EXPECT_EQ(changed(e[1]), 2);
    EXPECT_EQ(changed(e[2]), 2);
    EXPECT_EQ(changed(e[3]), 2);
    EXPECT_EQ(changed(e[4]), 0);
    // Back toward the press: what is left behind is no longer selected.
    v.MouseAt(f, VM_MOUSEMOVE, e[2]);
    EXPECT_EQ(selected(), "00110");
    EXPECT_EQ(changed(e[1]), 0);
    EXPECT_EQ(changed(e[2]), 2);
    v.MouseAt(f, VM_MOUSE1UP, e[2]);
    // Painting again shows the same selection.
    const std::vector<uint32_t> shown = v.Shot(f->pageWindow, &w, &h);
    v.RepaintAll();
    EXPECT_TRUE(v.Shot(f->pageWindow, &w, &h) == shown);
    // A new press clears it.
    v.MouseAt(f, VM_MOUSE1DOWN, e[0]);
    EXPECT_EQ(selected(), "00000");
    EXPECT_TRUE(v.Shot(f->pageWindow, &w, &h) == before);
    v.MouseAt(f, VM_MOUSE1UP, e[0]);
    v.s.Drain();
    v.StatusTexts();
}

// A document written anew while button 1 is held has no element the button
// went down on: the drag selects nothing in it and the release clicks
// nothing, whatever element the new page puts where the old one was.
TEST_F(Links, ANewDocumentUnderAHeldButtonIsNeitherSelectedNorClicked) {
    v.Start();
    PutFile("C:\\NEXT.TXT", "the next page\r\n");
    Frame* f = g_TopFrame;
    const std::string page = "<a href=\"file:///C:\\NEXT.TXT\">go</a> one two three";
    v.Load(f, page, 0);
    v.MouseAt(f, VM_MOUSE1DOWN, Word(f, "go"));
    // The same page again: its elements may well stand where the old ones
    // stood, in the heap too.
    v.Load(f, page, 0);
    LayoutElement* go = Word(f, "go");
    ASSERT_NE(go, nullptr);
    v.MouseAt(f, VM_MOUSEMOVE, Word(f, "three"));
    for (LayoutElement* e = f->elements; e; e = e->next)
        if (LeIsText(e)) EXPECT_EQ(((TextElement*)e)->bits & TEXT_SELECTION_MASK, 0u) << HrefOf(e);
    v.MouseAt(f, VM_MOUSEMOVE, go);
    v.MouseAt(f, VM_MOUSE1UP, go);
    v.s.Drain();
    EXPECT_EQ(+f->url, nullptr) << "pressed on the old page, released on the new: no click";
    // A press and release on the new page click as ever.
    v.MouseAt(f, VM_MOUSE1DOWN, go);
    v.MouseAt(f, VM_MOUSE1UP, go);
    v.s.Drain();
    EXPECT_NE(+f->url, nullptr);
    v.StatusTexts();
}

TEST_F(Links, ADragNearTheBottomEdgeScrollsByALine) {
    v.Start();
    Frame* f = g_TopFrame;
    std::string page;
    for (int i = 0; i < 80; i++) page += "line " + std::to_string(i) + "<br>";
    v.Load(f, page, 0);
    LayoutElement* start = Word(f, "line");
    ASSERT_NE(start, nullptr);
    v.MouseAt(f, VM_MOUSE1DOWN, start);
    v.Mouse(f, VM_MOUSEMOVE, 100, 5);
    EXPECT_EQ(+f->scrollY, 16);
    v.Mouse(f, VM_MOUSEMOVE, 100, 200);
    EXPECT_EQ(+f->scrollY, 16) << "away from the edges nothing scrolls";
    v.Mouse(f, VM_MOUSE1UP, 100, 200);
    // Without the button held the edge does not scroll.
    v.Mouse(f, VM_MOUSEMOVE, 100, 5);
    EXPECT_EQ(+f->scrollY, 16);
    v.s.Drain();
    v.StatusTexts();
}

// ---- pictures ----

struct LinkPictures : ::testing::TestWithParam<const char*> {
    LinkView v;
};

TEST_P(LinkPictures, TheFocusHighlightAndTheFocusCross) {
    const std::string display = GetParam();
    v.Start(display == "vga" ? "VGA" : "VESA");
    Frame* f = g_TopFrame;
    v.Load(f,
           "<map name=\"m\"><area shape=default href=\"m.html\"></map>"
           "<p>Before <a href=\"a.html\">the first link</a> and "
           "<a href=\"b.html\">a second one</a>.<p>"
           "<img src=\"m.gif\" usemap=\"#m\" width=80 height=50> after the map",
           0);
    ASSERT_EQ(DocKeyCommand(12), 1);
    v.RepaintAll();
    EXPECT_TRUE(MatchesPicture(v, "links-highlight-" + display + ".png"));
    ASSERT_EQ(DocKeyCommand(12), 1);
    ASSERT_EQ(DocKeyCommand(12), 1);
    for (int i = 0; i < 3; i++) ASSERT_EQ(DocKeyCommand(17), 1);
    for (int i = 0; i < 2; i++) ASSERT_EQ(DocKeyCommand(16), 1);
    v.s.Drain();
    EXPECT_TRUE(MatchesPicture(v, "links-cross-" + display + ".png")) << "as the keys left it";
    // Painting again leaves no region, presentation space or heap block.
    EXPECT_TRUE(v.RepaintLeavesNothing());
    EXPECT_TRUE(MatchesPicture(v, "links-cross-" + display + ".png"));
}

INSTANTIATE_TEST_SUITE_P(Displays, LinkPictures, ::testing::Values("vga", "256"));

}  // namespace
