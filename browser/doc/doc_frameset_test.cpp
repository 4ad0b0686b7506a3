// Frames and framesets on a test PC with the window system up: the frameset
// geometry as a table of cases, the windows a frame makes and gives back,
// and the frames of a FRAMESET document.
#include <gtest/gtest.h>

#include "doc_page_fixture.h"
#include "doc_parser.h"
#include "vu_dos.h"

namespace {

struct Cell {
    int32_t left, bottom, right, top;
};

bool operator==(const Cell& a, const Rect& b) {
    return a.left == b.left && a.bottom == b.bottom && a.right == b.right && a.top == b.top;
}

std::string Show(const Rect& r) {
    return "{" + std::to_string(r.left) + "," + std::to_string(r.bottom) + "," +
           std::to_string(r.right) + "," + std::to_string(r.top) + "}";
}

struct Geometry {
    const char* name;
    const char* cols;
    const char* rows;
    int32_t width, height;
    std::vector<Cell> cells;  // row-major
};

struct Framesets : ::testing::Test {
    PageView v;
    void SetUp() override { v.Start(); }
    void TearDown() override { BrFreeAllRequests(); }

    static std::string Url(const char* s) { return s ? s : "(none)"; }
    // A link as the frames' URLs hold it: resolved against the document.
    std::string Resolved(const char* link) {
        char* r = BrResolveFrameUrl(g_TopFrame, link);
        std::string out = Url(r);
        VuFree(r);
        return out;
    }

    // Expands f with the lists (null: the attribute is absent).
    Frame* Expand(Frame* f, const char* cols, const char* rows, int16_t border = 0) {
        static ParserState p;
        static TagRecord t;
        p = {};
        t = {};
        p.tag = &t;
        if (cols) snprintf(t.colsText, sizeof t.colsText, "%s", cols);
        if (rows) snprintf(t.rowsText, sizeof t.rowsText, "%s", rows);
        t.frameborder = border;
        return FrameExpandFrameset(f, &p);
    }
    void DropChildren(Frame* f) {
        FrameDestroyTree(f->firstChild);
        EXPECT_EQ(+f->firstChild, nullptr);
    }
};

TEST_F(Framesets, GeometryCases) {
    const std::vector<Geometry> cases = {
        {"both star", "*", "*", 500, 400, {{0, 0, 500, 400}}},
        {"both empty", "", "", 500, 400, {{0, 0, 500, 400}}},
        {"both absent", nullptr, nullptr, 500, 400, {{0, 0, 500, 400}}},
        {"fixed and star", "100,*", "*", 500, 400, {{0, 0, 100, 400}, {100, 0, 500, 400}}},
        {"blanks separate", " 100 , * ", nullptr, 500, 400, {{0, 0, 100, 400}, {100, 0, 500, 400}}},
        // 200 pixels left over with no weighted column: each grows by 200 x w / 300.
        {"two fixed stretched", "100,200", "", 500, 400, {{0, 0, 166, 400}, {166, 0, 499, 400}}},
        {"fixed shrunk", "400,200", "", 500, 400, {{0, 0, 334, 400}, {334, 0, 501, 400}}},
        {"halves of 501", "50%,50%", "", 501, 400, {{0, 0, 250, 400}, {250, 0, 500, 400}}},
        {"weights 3:1",
         "100,3*,1*",
         "",
         500,
         400,
         {{0, 0, 100, 400}, {100, 0, 400, 400}, {400, 0, 500, 400}}},
        {"weights after percent",
         "20%,3*,*",
         "",
         500,
         400,
         {{0, 0, 100, 400}, {100, 0, 400, 400}, {400, 0, 500, 400}}},
        {"percent above 100", "150%,*", "", 500, 400, {{0, 0, 500, 400}, {500, 0, 500, 400}}},
        {"negative percent", "-20%,*", "", 500, 400, {{0, 0, 0, 400}, {0, 0, 500, 400}}},
        {"rows from the top", "*", "100,*", 500, 400, {{0, 300, 500, 400}, {0, 0, 500, 300}}},
        {"rows and columns",
         "200,*",
         "25%,*",
         500,
         400,
         {{0, 300, 200, 400}, {200, 300, 500, 400}, {0, 0, 200, 300}, {200, 0, 500, 300}}},
        {"missing token",
         "100,,",
         "",
         500,
         400,
         {{0, 0, 100, 400}, {100, 0, 300, 400}, {300, 0, 500, 400}}},
        // Sizes far beyond the frame: the products of the shrinking step do
        // not overflow.
        {"huge fixed sizes",
         "32767,32767,32767",
         "",
         500,
         400,
         {{0, 0, 167, 400}, {167, 0, 334, 400}, {334, 0, 501, 400}}},
        {"size beyond 16 bits", "99999,*", "", 500, 400, {{0, 0, 500, 400}, {500, 0, 500, 400}}},
        // A zero weight sum shares nothing out of the weights.
        {"zero weight", "0*", "", 500, 400, {{0, 0, 0, 400}}},
        {"zero weight beside fixed", "0*,100", "", 500, 400, {{0, 0, 0, 400}, {0, 0, 500, 400}}},
        // A negative weight counts as 0.
        {"negative weight", "-1*,1*", "", 500, 400, {{0, 0, 0, 400}, {0, 0, 500, 400}}},
        {"negative rows", "*", "-1*,1*", 500, 400, {{0, 400, 500, 400}, {0, 0, 500, 400}}},
    };
    for (const Geometry& c : cases) {
        SCOPED_TRACE(c.name);
        g_PageArea = {0, 0, c.width, c.height};
        Expand(g_TopFrame, c.cols, c.rows);
        FrameLayoutWindows(g_TopFrame, 1);
        size_t i = 0;
        for (Frame* f = g_TopFrame->firstChild; f; f = f->nextSibling, i++) {
            ASSERT_LT(i, c.cells.size());
            EXPECT_TRUE(c.cells[i] == f->cellRect) << i << " " << Show(f->cellRect);
            EXPECT_TRUE(c.cells[i] == f->windowRect) << "no border, no inset";
        }
        EXPECT_EQ(i, c.cells.size());
        DropChildren(g_TopFrame);
    }
}

TEST_F(Framesets, BordersInsetEveryFrameButTheTop) {
    g_PageArea = {0, 0, 500, 400};
    Expand(g_TopFrame, "*,*", nullptr, 1);
    FrameLayoutWindows(g_TopFrame, 1);
    EXPECT_TRUE((Cell{0, 0, 500, 400}) == g_TopFrame->windowRect);
    EXPECT_EQ(+g_TopFrame->borderWindow, 0u);
    Frame* a = g_TopFrame->firstChild;
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE((Cell{0, 0, 250, 400}) == a->cellRect);
    EXPECT_TRUE((Cell{2, 2, 248, 398}) == a->windowRect) << Show(a->windowRect);
    EXPECT_EQ(+a->viewWidth, 246);
    EXPECT_EQ(+a->viewHeight, 396);
    EXPECT_EQ(+a->contentWidth, 246 - 20);
    EXPECT_EQ(+a->contentHeight, 396);
    // The windows take the rectangles.
    PositionRec pos;
    ASSERT_TRUE(VuQueryWindowPos(a->borderWindow, &pos));
    EXPECT_EQ(pos.x, 0);
    EXPECT_EQ(pos.cx, 250);
    ASSERT_TRUE(VuQueryWindowPos(a->pageWindow, &pos));
    EXPECT_EQ(pos.x, 2);
    EXPECT_EQ(pos.y, 2);
    EXPECT_EQ(pos.cx, 246);
    EXPECT_EQ(pos.cy, 396);
    // The frameset's own page window is out of the way.
    ASSERT_TRUE(VuQueryWindowPos(g_TopFrame->pageWindow, &pos));
    EXPECT_EQ(pos.cx, 0);
    EXPECT_EQ(pos.cy, 0);
}

TEST_F(Framesets, NestedFramesetInsideItsCell) {
    g_PageArea = {0, 0, 500, 400};
    Expand(g_TopFrame, "*,*", nullptr);
    Frame* right = g_TopFrame->firstChild->nextSibling;
    ASSERT_NE(right, nullptr);
    Expand(right, "100,*", "50%,*");
    FrameLayoutWindows(g_TopFrame, 1);
    std::vector<Cell> want = {
        {250, 200, 350, 400}, {350, 200, 500, 400}, {250, 0, 350, 200}, {350, 0, 500, 200}};
    size_t i = 0;
    for (Frame* f = right->firstChild; f; f = f->nextSibling, i++) {
        ASSERT_LT(i, want.size());
        EXPECT_TRUE(want[i] == f->cellRect) << i << " " << Show(f->cellRect);
    }
    EXPECT_EQ(i, want.size());
    EXPECT_EQ(FrameCountTree(g_TopFrame), 1 + 2 + 4);
}

TEST_F(Framesets, AtMostAHundredColumnsAndRows) {
    std::string many;
    for (int i = 0; i < 150; i++) many += i ? ",*" : "*";
    Expand(g_TopFrame, many.c_str(), "*");
    EXPECT_EQ(FrameCountTree(g_TopFrame->firstChild), 100);
    DropChildren(g_TopFrame);
    Expand(g_TopFrame, "*", many.c_str());
    EXPECT_EQ(FrameCountTree(g_TopFrame->firstChild), 100);
    DropChildren(g_TopFrame);
}

TEST_F(Framesets, WindowsOfAFrameAndTheirReturn) {
    const int windowsBefore = PageCountWindows(v.client);
    ClassInfo info;
    EXPECT_EQ(VuQueryClassInfo(v.s.anchor, VuClassName("frame borderp"), &info), 0);
    // The first round registers the border class; the window system's
    // scratch regions (made at its start, kept for the program) keep the
    // rectangle storage of their last use, which settles after the second
    // round: rounds after it give back every byte.
    for (int i = 0; i < 2; i++) {
        Expand(g_TopFrame, "*,*", "*,*");
        FrameLayoutWindows(g_TopFrame, 1);
        DropChildren(g_TopFrame);
        v.s.Drain();
    }
    const size_t heapBefore = PageHeapBytes();
    const uint32_t gfxBefore = GfxLiveBlocks();
    Expand(g_TopFrame, "*,*", "*,*");
    FrameLayoutWindows(g_TopFrame, 1);
    ASSERT_EQ(VuQueryClassInfo(v.s.anchor, VuClassName("frame borderp"), &info), 1);
    EXPECT_EQ(info.proc, FrameBorderProc);
    ASSERT_EQ(VuQueryClassInfo(v.s.anchor, VuClassName("presentation space window"), &info), 1);
    EXPECT_EQ(info.proc, DocPageProc);
    EXPECT_EQ(PageCountWindows(v.client), windowsBefore + 16);
    // Window ids 4n + 300 to 303, n the frames there were before.
    int n = 1;
    for (Frame* f = g_TopFrame->firstChild; f; f = f->nextSibling, n++) {
        EXPECT_EQ(VuWindowFromId(v.client, 4 * n + 300), +f->pageWindow);
        EXPECT_EQ(VuWindowFromId(v.client, 4 * n + 301), +f->borderWindow);
        EXPECT_EQ(VuWindowFromId(v.client, 4 * n + 302), +f->verticalBar);
        EXPECT_EQ(VuWindowFromId(v.client, 4 * n + 303), +f->horizontalBar);
        EXPECT_EQ(FrameFromPageWindow(f->pageWindow), f);
        EXPECT_EQ(FrameFromBorderWindow(f->borderWindow), f);
        EXPECT_EQ(+f->parent, g_TopFrame);
        EXPECT_EQ(+f->marginWidth, 10);
        EXPECT_EQ(+f->backgroundColour, 0xC0C0C0u);
    }
    EXPECT_EQ(VuWindowFromId(v.client, 300), +g_TopFrame->pageWindow);
    EXPECT_EQ(VuWindowFromId(v.client, 301), 0u);  // the top frame has no border
    DropChildren(g_TopFrame);
    v.s.Drain();
    EXPECT_EQ(PageCountWindows(v.client), windowsBefore);
    EXPECT_EQ(PageHeapBytes(), heapBefore);
    EXPECT_EQ(GfxLiveBlocks(), gfxBefore);
}

// A file on the machine's drive C.
void PutFile(const char* name, const std::string& bytes) {
    uint32_t f = 0, action = 0, written = 0;
    ASSERT_EQ(VuOpenFile(name, &f, &action, 0, 0, VU_CREATE_OR_TRUNCATE, VU_MODE_WRITE, 0), 0u);
    VuWriteFile(f, bytes.data(), (uint32_t)bytes.size(), &written);
    VuCloseFile(f);
}

// The response a frame's document was parsed from goes with the document:
// replaced by the next page, dropped when the frames go (each exactly once).
TEST_F(Framesets, AFramesResponseGoesWithItsDocument) {
    PutFile("C:\\ONE.TXT", "the first page\r\n");
    PutFile("C:\\TWO.TXT", std::string(3000, 'x') + "\r\n");
    auto round = [&] {
        Expand(g_TopFrame, "*,*", nullptr);
        FrameLayoutWindows(g_TopFrame, 1);
        Frame* a = g_TopFrame->firstChild;
        Frame* b = a->nextSibling;
        EXPECT_EQ(BrLoadUrl("file:///C:\\ONE.TXT", a), LOAD_DONE);
        EXPECT_EQ(BrLoadUrl("file:///C:\\TWO.TXT", a), LOAD_DONE);
        EXPECT_EQ(BrLoadUrl("file:///C:\\ONE.TXT", b), LOAD_DONE);
        EXPECT_NE(+a->response, nullptr);
        EXPECT_NE(+b->response, nullptr);
        DocClear(b);
        EXPECT_EQ(+b->response, nullptr);
        EXPECT_EQ(BrLoadUrl("file:///C:\\TWO.TXT", b), LOAD_DONE);
        DropChildren(g_TopFrame);
        v.s.Drain();
    };
    round();  // the window system's scratch regions settle
    const size_t heapBefore = PageHeapBytes();
    round();
    EXPECT_EQ(PageHeapBytes(), heapBefore);
    // The top frame's goes when the page view ends.
    EXPECT_EQ(BrLoadUrl("file:///C:\\TWO.TXT", g_TopFrame), LOAD_DONE);
    EXPECT_NE(+g_TopFrame->response, nullptr);
}

// A frameset reloaded keeps its document while its frames load again; the
// response of its page is replaced, never lost.
TEST_F(Framesets, AReloadedFramesetReplacesItsResponse) {
    PutFile("C:\\FS.HTM", "<frameset cols=*,*><frame src=ONE.TXT><frame src=TWO.TXT></frameset>");
    PutFile("C:\\ONE.TXT", "the first page\r\n");
    PutFile("C:\\TWO.TXT", "the second page\r\n");
    ASSERT_EQ(BrLoadUrl("file:///C:\\FS.HTM", g_TopFrame), LOAD_DONE);
    v.s.Drain();
    ASSERT_NE(+g_TopFrame->firstChild, nullptr);
    ASSERT_NE(+g_TopFrame->firstChild->nextSibling, nullptr);
    EXPECT_NE(+g_TopFrame->firstChild->nextSibling->response, nullptr);
    EXPECT_EQ(DocReload(1), LOAD_DONE);
    v.s.Drain();
    const size_t heapBefore = PageHeapBytes();
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(DocReload(1), LOAD_DONE);
        v.s.Drain();
    }
    EXPECT_NE(+g_TopFrame->response, nullptr);
    EXPECT_NE(+g_TopFrame->firstChild->response, nullptr);
    EXPECT_EQ(PageHeapBytes(), heapBefore);
}

TEST_F(Framesets, FramesetDocumentGivesTheFramesTheirPages) {
    g_TopFrame->url = PageHeapText("http://host/index.html");
    const std::string doc =
        "  <!-- a comment <frameset> -->\r\n"
        "<FRAMESET COLS=\"120,*\" FRAMEBORDER=1>\r\n"
        " <FRAME SRC=\"menu.html\" NAME=menu SCROLLING=no MARGINWIDTH=4>\r\n"
        " <frameset rows='50%,50%'>\r\n"
        "  <frame src=top.html name=\"upper\" marginheight=0>\r\n"
        "  <frame src=\"bottom.txt\">\r\n"
        " </frameset>\r\n"
        "</FRAMESET>\r\n";
    for (size_t piece : {doc.size(), (size_t)1, (size_t)7}) {
        SCOPED_TRACE(piece);
        v.Load(g_TopFrame, doc, 0, piece);
        Frame* menu = g_TopFrame->firstChild;
        ASSERT_NE(menu, nullptr);
        Frame* rest = menu->nextSibling;
        ASSERT_NE(rest, nullptr);
        EXPECT_EQ(+rest->nextSibling, nullptr);
        EXPECT_STREQ(menu->name, "menu");
        EXPECT_EQ(Url(menu->url), Resolved("menu.html"));
        EXPECT_EQ(+menu->scrolling, 2);
        EXPECT_EQ(+menu->marginWidth, 4);
        EXPECT_EQ(+menu->marginHeight, 0) << "one margin given makes the other 0";
        EXPECT_EQ(+menu->border, 1);
        EXPECT_TRUE((Cell{0, 0, 120, 420}) == menu->cellRect) << Show(menu->cellRect);
        Frame* upper = rest->firstChild;
        ASSERT_NE(upper, nullptr);
        ASSERT_NE(+upper->nextSibling, nullptr);
        EXPECT_STREQ(upper->name, "upper");
        EXPECT_EQ(Url(upper->url), Resolved("top.html"));
        EXPECT_EQ(+upper->marginHeight, 0);
        EXPECT_EQ(+upper->marginWidth, 0);
        EXPECT_EQ(+upper->nextSibling->marginHeight, 10);
        EXPECT_EQ(+upper->nextSibling->marginWidth, 10);
        EXPECT_EQ(Url(upper->nextSibling->url), Resolved("bottom.txt"));
        EXPECT_EQ(+upper->nextSibling->name, nullptr);
        EXPECT_TRUE((Cell{120, 210, 640, 420}) == upper->cellRect) << Show(upper->cellRect);
        EXPECT_EQ(+g_TopFrame->lines, nullptr) << "a frameset shows no text";
        BrFreeAllRequests();
        DropChildren(g_TopFrame);
        DocClear(g_TopFrame);
    }
}

// Once the outermost frameset has ended, later frameset and frame tags are
// ignored: a cell left without a frame tag stays empty.
TEST_F(Framesets, TagsAfterTheOutermostFramesetAreIgnored) {
    g_TopFrame->url = PageHeapText("http://host/index.html");
    v.Load(g_TopFrame,
           "<frameset cols=*,*><frame src=a.html></frameset>"
           "<frameset rows=*,*><frame src=b.html name=late></frameset>",
           0);
    Frame* a = g_TopFrame->firstChild;
    ASSERT_NE(a, nullptr);
    Frame* b = a->nextSibling;
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(+b->nextSibling, nullptr);
    EXPECT_EQ(Url(a->url), Resolved("a.html"));
    EXPECT_EQ(Url(b->url), "(none)");
    EXPECT_EQ(Url(b->name), "(none)");
    EXPECT_EQ(+b->firstChild, nullptr);
    BrFreeAllRequests();
}

// A FRAMESET tag divides the frame wherever it stands in an HTML document;
// a tag of another name, or a plain-text document, never does.
TEST_F(Framesets, OnlyAFramesetTagOfAnHtmlDocumentMakesAFrameset) {
    const struct {
        const char* doc;
        int plainText;
        bool frameset;
    } cases[] = {
        {"<html><frameset cols=*,*></frameset>", 0, true},
        {"text <frameset cols=*,*>", 0, true},
        {"<framesets cols=*,*>", 0, false},
        {"<frameset cols=*,*>", 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.doc);
        v.Load(g_TopFrame, c.doc, c.plainText);
        EXPECT_EQ(g_TopFrame->firstChild != nullptr, c.frameset);
        DropChildren(g_TopFrame);
        DocClear(g_TopFrame);
    }
}

}  // namespace
