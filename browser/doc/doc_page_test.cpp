// The page view on a test PC with the window system up: a plain-text page
// painted into the top frame's window and compared with a stored picture,
// the scroll bars of a large document, the pending repaint rectangles, a
// frameset with its borders, the time zone, and a start without the
// resource module.
#include <gtest/gtest.h>
#include <pc/dosrt.h>

#include <sstream>

#include "ctl.h"
#include "vu_menu.h"
#include "doc_page_fixture.h"
#include "test_picture.h"

namespace {

// Compares a window's pixels with a stored picture.
::testing::AssertionResult PageMatchesPicture(PageView& v, VuHandle w, const char* name) {
    int width = 0, height = 0;
    const std::vector<uint32_t> got = v.Shot(w, &width, &height);
    return TestMatchesPicture(got, width, height, NIMBRO_PAGE_DATA, name);
}

struct Page : ::testing::Test {
    PageView v;
};

// Shift-JIS text: "nihongo" in kanji, then hiragana.
const char kJapanese[] = "\x93\xfa\x96\x7b\x8c\xea \x82\xd0\x82\xe7\x82\xaa\x82\xc8";

std::string Lines(int count, int width) {
    std::string text;
    for (int i = 0; i < count; i++) {
        std::string line = "line " + std::to_string(i) + " ";
        while ((int)line.size() < width) line += (char)('a' + line.size() % 26);
        text += line + "\n";
    }
    return text;
}

TEST_F(Page, PlainTextPaintedIntoTheTopFrame) {
    v.Start();
    Frame* f = g_TopFrame;
    const std::string text = std::string("Plain text\r\n\tafter a tab|\r\nx\ty\tz|\n\n") +
                             kJapanese + "\r\nlast line without an end";
    v.Load(f, text, 1, 5);
    EXPECT_EQ(+f->verticalBarShown, 0);
    EXPECT_EQ(+f->horizontalBarShown, 0);
    // One line record a text line, empty lines included (the breaks that
    // open the implicit "pre" stand on lines of their own).
    int lines = 0;
    for (LineRecord* l = f->lines; l; l = l->next) lines += LeIsText(l->first);
    EXPECT_EQ(lines, 6);
    EXPECT_TRUE(PageMatchesPicture(v, f->pageWindow, "plain_text.png"));
    // Painting again leaves no region, presentation space or heap block.
    VuInvalidateRect(f->pageWindow, nullptr, 1);
    v.s.Drain();
    const uint32_t gfx = GfxLiveBlocks();
    const size_t heap = PageHeapBytes();
    VuInvalidateRect(f->pageWindow, nullptr, 1);
    v.s.Drain();
    EXPECT_EQ(GfxLiveBlocks(), gfx);
    EXPECT_EQ(PageHeapBytes(), heap);
    EXPECT_TRUE(PageMatchesPicture(v, f->pageWindow, "plain_text.png"));
}

// The presentation space the builder measures text with is the parse's
// own: a finished document keeps none.
TEST_F(Page, AFinishedDocumentHoldsNoPresentationSpace) {
    v.Start();
    Frame* f = g_TopFrame;
    v.Load(f, "settle\n");
    DocClear(f);
    v.s.Drain();
    const uint32_t gfx = GfxLiveBlocks();
    for (int plainText : {1, 0}) {
        SCOPED_TRACE(plainText);
        v.Load(f, "a short page\nof two lines\n", plainText);
        EXPECT_EQ(GfxLiveBlocks(), gfx);
        DocClear(f);
        v.s.Drain();
    }
}

TEST_F(Page, PiecesOfAnySizeGiveTheSameLines) {
    v.Start();
    Frame* f = g_TopFrame;
    const std::string text = std::string("a\r\nbc\rdef\n\tg\x1Ah\n") + kJapanese + "\r\n\r\nend";
    std::vector<int32_t> want;
    for (size_t piece : {text.size(), (size_t)1, (size_t)2, (size_t)3, (size_t)7}) {
        SCOPED_TRACE(piece);
        v.Load(f, text, 1, piece);
        std::vector<int32_t> got;
        const LineRecord* first = nullptr;
        for (LineRecord* l = f->lines; l; l = l->next) {
            if (!LeIsText(l->first)) continue;  // the breaks opening the "pre"
            if (!first) first = l;
            got.push_back(+l->width);
            EXPECT_EQ(+l->x, 0);
            EXPECT_EQ(+l->height, +first->height);
        }
        if (want.empty()) {
            want = got;
            ASSERT_EQ(want.size(), 7u);
            const int32_t w = want[0];  // one character of the fixed-pitch font
            ASSERT_GT(w, 0);
            EXPECT_EQ(want[1], 2 * w);
            EXPECT_EQ(want[2], 3 * w);
            EXPECT_EQ(want[3], 10 * w) << "a tab to 8, the Ctrl-Z dropped";
            EXPECT_EQ(want[4], 15 * w) << "seven double-byte characters and a blank";
            EXPECT_EQ(want[5], w) << "an empty line keeps a blank";
            EXPECT_EQ(want[6], 3 * w);
        }
        EXPECT_EQ(got, want);
        DocClear(f);
    }
}

TEST_F(Page, LargeDocumentShowsBothScrollBars) {
    v.Start();
    Frame* f = g_TopFrame;
    v.Load(f, Lines(60, 120));
    ASSERT_EQ(+f->verticalBarShown, 1);
    ASSERT_EQ(+f->horizontalBarShown, 1);
    EXPECT_EQ(+f->viewWidth, 640 - 14);
    EXPECT_EQ(+f->viewHeight, 420 - 14);
    EXPECT_EQ(+f->contentWidth, 640 - 14 - 20);
    EXPECT_GT(+f->documentHeight, +f->contentHeight);
    EXPECT_GT(+f->documentWidth, +f->contentWidth);
    // The bars stand right of and below the page window.
    PositionRec pos;
    ASSERT_TRUE(VuQueryWindowPos(f->verticalBar, &pos));
    EXPECT_EQ(pos.x, 626);
    EXPECT_EQ(pos.y, 14);
    EXPECT_EQ(pos.cx, 14);
    EXPECT_EQ(pos.cy, 406);
    ASSERT_TRUE(VuQueryWindowPos(f->horizontalBar, &pos));
    EXPECT_EQ(pos.x, 0);
    EXPECT_EQ(pos.y, 0);
    EXPECT_EQ(pos.cx, 626);
    EXPECT_EQ(pos.cy, 14);
    ASSERT_TRUE(VuQueryWindowPos(f->pageWindow, &pos));
    EXPECT_EQ(pos.y, 14);
    EXPECT_EQ(pos.cx, 626);
    EXPECT_EQ(pos.cy, 406);
    EXPECT_EQ((uint32_t)VuSendMessage(f->verticalBar, VM_SCROLLQUERYRANGE, 0, 0),
              (uint32_t)(f->documentHeight - f->contentHeight) << 16);
    EXPECT_EQ((uint32_t)VuSendMessage(f->horizontalBar, VM_SCROLLQUERYRANGE, 0, 0),
              (uint32_t)(f->documentWidth - f->contentWidth) << 16);
    EXPECT_EQ(+f->scrolled, 1u);
    EXPECT_TRUE(PageMatchesPicture(v, v.client, "scroll_bars.png"));
    // The horizontal slider moves the view; the picture follows.
    VuSendMessage(f->pageWindow, VM_HSCROLL, 0, 6u << 16 | 40);
    VuSendMessage(f->pageWindow, VM_VSCROLL, 0, 6u << 16 | 25);
    v.s.Drain();
    EXPECT_EQ(+f->scrollX, 40);
    EXPECT_EQ(+f->scrollY, 25);
    EXPECT_EQ(VuSendMessage(f->horizontalBar, VM_SCROLLQUERYPOS, 0, 0), 40);
    EXPECT_TRUE(PageMatchesPicture(v, v.client, "scroll_bars_moved.png"));
    // Line and page steps of the bars reach the page commands.
    VuSendMessage(f->pageWindow, VM_VSCROLL, 0, 2u << 16);
    EXPECT_GT(+f->scrollY, 25);
    const int32_t y = f->scrollY;
    VuSendMessage(f->pageWindow, VM_VSCROLL, 0, 4u << 16);
    EXPECT_EQ(+f->scrollY, y + f->contentHeight);
    VuSendMessage(f->pageWindow, VM_HSCROLL, 0, 3u << 16);
    EXPECT_EQ(+f->scrollX, 0);
}

TEST_F(Page, NoBarsForAShortDocumentOrWithoutScrolling) {
    v.Start();
    Frame* f = g_TopFrame;
    v.Load(f, Lines(3, 10));
    EXPECT_EQ(+f->verticalBarShown, 0);
    EXPECT_EQ(+f->horizontalBarShown, 0);
    EXPECT_EQ(+f->scrolled, 0u);
    PositionRec pos;
    ASSERT_TRUE(VuQueryWindowPos(f->verticalBar, &pos));
    EXPECT_EQ(pos.cx, 0);
    DocClear(f);
    f->scrolling = FRAME_SCROLLING_NO;
    v.Load(f, Lines(60, 120));
    EXPECT_EQ(+f->verticalBarShown, 0);
    EXPECT_EQ(+f->horizontalBarShown, 0);
}

TEST_F(Page, VeryTallDocumentScrollsInUnitsOf21) {
    v.Start();
    Frame* f = g_TopFrame;
    std::string text;
    while ((int32_t)text.size() < 26000 * 2) text += "x\n";
    v.Load(f, text);
    ASSERT_GT(+f->documentHeight, 400000);
    ASSERT_EQ(+f->verticalBarShown, 1);
    const int32_t k = f->documentHeight / 20000 + 1;
    EXPECT_GE(k, 21);
    EXPECT_EQ((uint32_t)VuSendMessage(f->verticalBar, VM_SCROLLQUERYRANGE, 0, 0),
              (uint32_t)((f->documentHeight - f->contentHeight) / k) << 16);
    VuSendMessage(f->pageWindow, VM_VSCROLL, 0, 6u << 16 | 1000);
    EXPECT_EQ(+f->scrollY, 1000 * k);
    EXPECT_EQ(VuSendMessage(f->verticalBar, VM_SCROLLQUERYPOS, 0, 0), 1000);
}

struct Dirty {
    const char* name;
    int32_t x, y, h, w;
    bool stored;
    Rect want;
};

TEST_F(Page, DirtyRectanglesClippedToTheView) {
    v.Start();
    Frame* f = g_TopFrame;
    v.Load(f, Lines(60, 120));
    DocScrollTo(f, 30, 100);
    ASSERT_EQ(+f->scrollX, 30);
    ASSERT_EQ(+f->scrollY, 100);
    v.s.Drain();
    // View 626 x 406 with both bars, margins of 10: content 606 x 406.
    const std::vector<Dirty> cases = {
        {"inside", 50, 150, 20, 100, true, {30, 336, 130, 356}},
        {"wholly above", 0, 10, 20, 100, false, {}},
        {"ending at the top: empty once clipped", 0, 80, 20, 100, false, {}},
        {"below", 0, 100 + 406 + 15, 20, 100, false, {}},
        {"right of it", 30 + 626 + 15, 150, 20, 100, false, {}},
        {"left of it", 0, 150, 20, 29, false, {}},
        // Straddling the left margin: clipped to the margin area.
        {"straddling the left margin", 10, 150, 20, 40, true, {0, 336, 30, 356}},
        {"over the top edge", 100, 90, 30, 10, true, {80, 386, 90, 406}},
        {"beyond the right margin", 600, 150, 20, 100, true, {580, 336, 626, 356}},
        {"empty", 100, 150, 20, 0, false, {}},
    };
    for (const Dirty& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t before = f->dirtyCount;
        DocAddDirtyRect(f, c.x, c.y, c.h, c.w);
        if (!c.stored) {
            EXPECT_EQ(+f->dirtyCount, before);
            continue;
        }
        ASSERT_EQ(+f->dirtyCount, before + 1);
        const Rect& r = f->dirtyRects[before];
        EXPECT_EQ(+r.left, +c.want.left);
        EXPECT_EQ(+r.bottom, +c.want.bottom);
        EXPECT_EQ(+r.right, +c.want.right);
        EXPECT_EQ(+r.top, +c.want.top);
        EXPECT_EQ(+f->repaintState, FRAME_REPAINT_RECTS);
    }
    // The list grows beyond 64 entries.
    for (int i = 0; i < 70; i++) DocAddDirtyRect(f, 50, 150, 20, 100);
    EXPECT_GE(+f->dirtyCapacity, +f->dirtyCount);
    EXPECT_GT(+f->dirtyCount, 64);
    // The flush repaints them and empties the list.
    DocFlushRepaint(f);
    EXPECT_EQ(+f->dirtyRects, nullptr);
    EXPECT_EQ(+f->dirtyCount, 0);
    EXPECT_EQ(+f->repaintState, FRAME_REPAINT_NONE);
    v.s.Drain();
}

TEST_F(Page, OnlyChangedLinesAreQueued) {
    v.Start();
    Frame* f = g_TopFrame;
    // A page arriving in two pieces: the second adds one line (the first
    // piece's unfinished line waits in the parser).
    ASSERT_EQ(HtmlBeginDocument(f, 1), 1);
    const char* rest = nullptr;
    ASSERT_EQ(HtmlParse(f, "one\ntwo\nthr", 11, &rest, 0), 0);
    EXPECT_EQ(rest, nullptr);
    // A new document paints the whole view (what stood there goes).
    DocReformatFrame(f);
    EXPECT_EQ(+f->repaintState, FRAME_REPAINT_ALL);
    DocFlushRepaint(f);
    // Laid out again unchanged: nothing to repaint.
    DocReformatFrame(f);
    EXPECT_EQ(+f->dirtyCount, 0);
    EXPECT_EQ(+f->repaintState, FRAME_REPAINT_NONE);
    ASSERT_EQ(HtmlParse(f, "ee\n", 3, &rest, 1), 0);
    EXPECT_EQ(rest, nullptr);
    HtmlEndDocument(f, 0);
    DocReformatFrame(f);
    EXPECT_EQ(+f->dirtyCount, 1);
    EXPECT_EQ(+f->repaintState, FRAME_REPAINT_RECTS);
    DocFlushRepaint(f);
    v.s.Drain();
    // A shorter document in place of it: the whole view is painted again.
    DocClear(f);
    EXPECT_EQ(+f->repaintState, FRAME_REPAINT_ALL);
    v.Load(f, "1\n2\n3\n4\n");
    EXPECT_EQ(+f->repaintState, FRAME_REPAINT_NONE);
    EXPECT_TRUE(PageMatchesPicture(v, f->pageWindow, "four_lines.png"));
}

TEST_F(Page, FramesetOfTwoFramesWithBorders) {
    v.Start();
    v.Load(g_TopFrame, "<frameset cols=\"200,*\" frameborder=1><frame><frame></frameset>", 0);
    Frame* a = g_TopFrame->firstChild;
    ASSERT_NE(a, nullptr);
    Frame* b = a->nextSibling;
    ASSERT_NE(b, nullptr);
    g_FocusedFrame = b;
    v.Load(a, "left frame\n");
    v.Load(b, Lines(40, 80));
    VuInvalidateRect(v.client, nullptr, 1);
    v.s.Drain();
    EXPECT_TRUE(PageMatchesPicture(v, v.client, "two_frames.png"));
}

TEST(PageTimeZone, SettingToTz) {
    PageView v;
    v.Start();
    const struct {
        const char* setting;
        const char* tz;
    } cases[] = {
        {"0", "NQT0"},       {"+0900", "NQT-9"},    {"-0330", "NQT3:30"}, {"+0530", "NQT-5:30"},
        {"-0500", "NQT5"},   {"+0030", "NQT-0:30"}, {"-0030", "NQT0:30"}, {"", "NQT0"},
        {"+1200", "NQT-12"}, {"-1100", "NQT11"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        VuFree(g_Settings.timezone);
        g_Settings.timezone = PageHeapText(c.setting);
        DocSetTimeZone();
        const char* tz = dos_getenv("TZ");
        ASSERT_NE(tz, nullptr);
        EXPECT_STREQ(tz, c.tz);
    }
    // The run-time clock reads it: half an hour east is 1800 seconds.
    VuFree(g_Settings.timezone);
    g_Settings.timezone = PageHeapText("+0030");
    DocSetTimeZone();
    EXPECT_EQ(dos_timezone, -1800);
    VuFree(g_Settings.timezone);
    g_Settings.timezone = PageHeapText("-0030");
    DocSetTimeZone();
    EXPECT_EQ(dos_timezone, 1800);
}

TEST(PageStart, WithoutTheResourceModule) {
    PageView v;
    v.Start("D:\\NOWHERE");
    ASSERT_NE(g_TopFrame, nullptr);
    EXPECT_EQ(g_FocusedFrame, g_TopFrame);
    EXPECT_EQ(g_PageView.popupMenu, 0u);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(g_PageView.bitmaps[i], nullptr);
        EXPECT_EQ(g_PageView.pointers[i], nullptr);
    }
    EXPECT_EQ(g_PageView.topPageWindow, +g_TopFrame->pageWindow);
    EXPECT_EQ(g_PageView.bevelLight, 8);
    EXPECT_EQ(g_PageView.bevelDark, -2);
    EXPECT_GT(g_PageView.colours, 0);
    // The page window still shows a page, and button 2 finds no menu.
    v.Load(g_TopFrame, "still a page\n");
    VuSendMessage(g_TopFrame->pageWindow, VM_MOUSE2DOWN, 20 | 20 << 16, 0);
    EXPECT_TRUE(DocEndSession());
    EXPECT_EQ(g_TopFrame, nullptr);
    EXPECT_EQ(g_PageView.anchor, nullptr);
}

TEST(PageStart, WithTheResourceModule) {
    PageView v;
    v.Start();
    ASSERT_NE(g_PageView.popupMenu, 0u);
    for (int i = 0; i < 3; i++) {
        EXPECT_NE(g_PageView.bitmaps[i], nullptr) << i;
        EXPECT_NE(g_PageView.pointers[i], nullptr) << i;
    }
    // The pop-up menu's dynamic items for a page without images: the
    // separator and the print item, once however often it pops up.
    const VuHandle menu = g_PageView.popupMenu;
    const int32_t before = VuSendMessage(menu, VM_MENUQUERYITEMCOUNT, 0, 0);
    for (int i = 0; i < 2; i++) DocShowPopupMenu(g_TopFrame->pageWindow, {20, 20}, g_TopFrame);
    EXPECT_EQ(VuSendMessage(menu, VM_MENUQUERYITEMCOUNT, 0, 0), before + 2);
    MenuItem item = {};
    ASSERT_TRUE(VuSendMessage(menu, VM_MENUQUERYITEM, 1118, (uint32_t)(uintptr_t)&item));
    EXPECT_EQ(+item.position, before + 1);
    ASSERT_TRUE(VuSendMessage(menu, VM_MENUQUERYITEM, 1122, (uint32_t)(uintptr_t)&item));
    EXPECT_EQ(item.style & MIS_SEPARATOR, MIS_SEPARATOR);
    EXPECT_FALSE(VuSendMessage(menu, VM_MENUQUERYITEM, 1112, (uint32_t)(uintptr_t)&item));
    VuSendMessage(menu, VM_MENUDELETEITEM, 1118, 0);
    VuSendMessage(menu, VM_MENUDELETEITEM, 1122, 0);
}

TEST(PageStart, EndGivesBackEveryWindowAndBlock) {
    PageView v;
    v.Start();
    const int windows = PageCountWindows(v.client);
    EXPECT_GE(windows, 3);
    v.Load(g_TopFrame, "<frameset rows=*,*><frame><frame></frameset>", 0);
    v.Load(g_TopFrame->firstChild, Lines(50, 100));
    EXPECT_TRUE(DocEndSession());
    v.s.Drain();
    EXPECT_EQ(PageCountWindows(v.client), 0);
}

}  // namespace

// A page laid out again after every piece that arrives takes the earlier
// lines over; at the end it stands exactly as when laid out whole: the same
// lines, the same element places, the same document size and bars.
TEST(PageGrowth, LaidOutPieceByPieceAsWhole) {
    PageView v;
    v.Start();
    Frame* f = g_TopFrame;
    std::string page = "<body><h1>Growth</h1>";
    for (int i = 0; i < 40; i++) {
        page += "<p>Paragraph " + std::to_string(i) +
                " with words enough to wrap across the width of the view more than once, "
                "<b>bold</b> and <a href=x.htm>a link</a>.";
        if (i % 7 == 1) page += "<img src=p.gif width=60 height=80 align=left>";
        if (i % 7 == 3) page += "<br clear=left>";
        if (i % 5 == 2)
            page +=
                "<table border=1 cellpadding=3><tr><td>cell<td>another cell with more text"
                "<tr><td colspan=2>spanning</table>";
        if (i % 6 == 4) page += "<ul><li>item<li>item<ul><li>inner</ul></ul>";
        if (i % 8 == 5) page += "<blockquote>quoted <nobr>no break here at all</nobr></blockquote>";
        if (i % 9 == 6) page += "<pre>pre one\n\npre three\n</pre>";
    }
    const auto snapshot = [&] {
        std::ostringstream s;
        s << f->documentWidth << "x" << f->documentHeight << " bars " << f->verticalBarShown
          << f->horizontalBarShown << "\n";
        for (LineRecord* l = f->lines; l; l = l->next)
            s << l->x << "," << l->y << " " << l->width << "x" << l->height << "\n";
        for (LayoutElement* e = f->elements; e; e = e->next)
            s << (int)LeKind(e) << " " << e->x << "," << e->y << " " << e->width << "x" << e->height
              << "\n";
        return s.str();
    };
    for (size_t piece : {(size_t)97, (size_t)1000}) {
        SCOPED_TRACE(piece);
        DocClear(f);
        g_LoadStatus = LS_LOADING;
        v.LoadGrowing(f, page, piece, true);
        ASSERT_FALSE(HasFatalFailure());
        g_LoadStatus = LS_DONE;
        const std::string grown = snapshot();
        ASSERT_EQ(+f->verticalBarShown, 1);
        // The same document laid out from nothing.
        LayoutFreeLines(f);
        DocReformatFrame(f);
        EXPECT_EQ(grown, snapshot());
        v.s.Drain();
    }
}
