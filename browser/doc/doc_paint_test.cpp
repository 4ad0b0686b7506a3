// Painting on a test PC with the window system up: pages of our own (fonts,
// colours, rules, lists, tables, backgrounds, images and form controls)
// parsed, laid out and painted through the VGA and the 256-colour drivers
// and compared whole with stored pictures; the repaint of a page arriving
// piece by piece against a full repaint; and the painters' edge cases.
#include <gtest/gtest.h>

#include <functional>

#include "doc_display_fixture.h"
#include "doc_paint.h"
#include "doc_parser.h"
#include "font.h"
#include "gfx_bitmap.h"
#include "gfx_colour.h"
#include "gfx_print.h"

namespace {

// The window system with the page view, on the code page and display
// driver a test asks for.
struct PaintView : DisplayView {
    void Start(int codePage, const char* driver) {
        DisplaySetup d;
        d.codePage = codePage;
        d.driver = driver;
        StartDisplay(d);
    }

    // A document as the load manager gives it, with the layout and repaint
    // after every piece (piece 0: one piece).
    void Arrive(Frame* f, const std::string& text, size_t piece) {
        ASSERT_EQ(HtmlBeginDocument(f, 0), 1);
        if (!piece) piece = text.size() ? text.size() : 1;
        std::string pending;
        for (size_t at = 0; at < text.size(); at += piece) {
            pending += text.substr(at, piece);
            const bool last = at + piece >= text.size();
            const char* rest = nullptr;
            ASSERT_EQ(HtmlParse(f, pending.data(), (int32_t)pending.size(), &rest, last), 0);
            pending = rest && !last ? pending.substr((size_t)(rest - pending.data())) : "";
            DocReformatFrame(f);
            DocFlushRepaint(f);
            s.Drain();
        }
        ASSERT_EQ(HtmlEndDocument(f, 0), 1);
        DocReformatFrame(f);
        DocFlushRepaint(f);
        s.Drain();
    }
};

// The text run whose text is the given one.
TextElement* TextRun(Frame* f, const char* text) {
    for (LayoutElement* e = f->elements; e; e = e->next)
        if (LeIsText(e) && !strcmp(((TextElement*)e)->text, text)) return (TextElement*)e;
    return nullptr;
}

// A pixel of the screen shot at page-window coordinates (y upward).
struct Pixels {
    std::vector<uint32_t> px;
    int width = 0, height = 0;
    Point origin = {0, 0};  // the page window's lower-left corner in the client
    uint32_t At(int32_t x, int32_t y) const {
        const int32_t cx = origin.x + x, cy = origin.y + y;
        return px[(size_t)(height - 1 - cy) * width + cx];
    }
};

Pixels Take(PaintView& v, Frame* f) {
    Pixels p;
    p.px = v.Shot(v.client, &p.width, &p.height);
    Point o = {0, 0};
    VuMapWindowPoints(f->pageWindow, v.client, &o, 1);
    p.origin = o;
    return p;
}

// An RGB colour as the display shows it: the palette holds six bits a
// component.
uint32_t Shown(uint32_t rgb) {
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t c = (rgb >> shift & 0xFF) >> 2;
        out |= (c << 2 | c >> 4) << shift;
    }
    return out;
}

const uint32_t kGrey = Shown(0xC0C0C0);  // the default page background

// How many pixels of a window rectangle differ from a colour.
int Ink(const Pixels& p, const Rect& r, uint32_t background) {
    int n = 0;
    for (int32_t y = r.bottom; y < r.top; y++)
        for (int32_t x = r.left; x < r.right; x++) n += p.At(x, y) != background;
    return n;
}

// ---- The pages and their pictures ----

struct PaintPage {
    const char* name;
    int codePage;
    const char* html;
};

const PaintPage kPages[] = {
    {"fonts", 850,
     "<h1>Heading 1</h1><h2>Heading 2</h2><h3>Heading 3</h3><h4>Heading 4</h4>"
     "<h5>Heading 5</h5><h6>Heading 6</h6>"
     "<p>Plain text with <b>bold</b>, <i>italic</i> and <tt>fixed pitch</tt> words."
     "<p><font size=1>one</font> <font size=2>two</font> <font size=3>three</font> "
     "<font size=4>four</font> <font size=5>five</font> <font size=6>six</font> "
     "<font size=7>seven</font>"
     "<pre>preformatted    text\n  its second line</pre>"},
    {"japanese", 932,
     "<h1>\x8c\xa9\x8f\x6f\x82\xb5</h1>"  // a heading in kanji and kana
     "<p>\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x95\xb6\x8f\xcd\x81\x42<b>\x91\xbe\x8e\x9a</b> "
     "and Latin words<p><tt>fixed \x82\xd0\x82\xe7\x82\xaa\x82\xc8</tt>"},
    {"colours", 850,
     "<body text=#000080 link=#c00000 bgcolor=#ffffc0>"
     "<p>Text in the page's colour, <a href=\"x.htm\">a link</a> and "
     "<font color=#008000>green</font>, <font color=red>red</font> and "
     "<font color=#0000ff>blue <a href=\"y.htm\">linked</a></font> words."
     "<p><blink>blinking</blink> text shown"},
    {"rules-lists", 850,
     "<hr><hr width=50% size=6><hr width=200 align=left><hr noshade size=1>"
     "<ul><li>first level<ul><li>second level<ul><li>third level<ul><li>fourth"
     "</ul></ul></ul><li>back</ul>"
     "<ol><li>one<li>two<li>three</ol>"
     "<dl><dt>term<dd>its definition</dl>"},
    {"tables", 850,
     "<table border=2 cellpadding=4><tr><th>head</th><th>cells</th><th></th></tr>"
     "<tr><td bgcolor=#ff8080>red cell</td><td bgcolor=#8080ff>blue</td><td></td></tr>"
     "<tr><td colspan=2>spanning two columns</td><td>"
     "<table border=1><tr><td>in</td><td>ner</td></tr></table></td></tr></table>"
     "<p><table border=0 cellspacing=4><tr><td bgcolor=#80ff80>no border</td>"
     "<td bgcolor=#ffff00>yellow</td></tr></table>"},
    {"white", 850,
     "<body bgcolor=#ffffff><p>A white page<hr>"
     "<table border=1><tr><td>cell</td><td>bevels</td></tr></table>"
     "<p><img alt=\"alt text\"> <img width=40 height=20></body>"},
    {"images", 850,
     "<p>Placeholder <img src=\"none.gif\"> and boxes: "
     "<img src=\"a.gif\" alt=\"Alternative\"> <a href=\"l.htm\"><img src=\"b.gif\" "
     "alt=\"In a link\"></a> <img src=\"c.gif\" width=60 height=30 hspace=5 vspace=3> "
     "<img src=\"d.gif\" width=30> end"},
    {"controls", 850,
     "<form action=\"f\">Text <input name=t size=10> check <input type=checkbox name=c> "
     "radio <input type=radio name=r value=1><p><input type=submit value=\"Send it\"> "
     "<input type=reset value=Reset> <input type=button value=Push> "
     "<input type=submit> <input type=hidden name=h value=v><p>"
     "<select name=s><option>one<option>two</select> "
     "<textarea name=a rows=2 cols=12>text</textarea></form>"},
};

struct Display {
    const char* name;
    const char* driver;
};
const Display kDisplays[] = {{"vga", "VGA"}, {"256", "VESA"}};

struct PageOnDisplay {
    const PaintPage* page;
    const Display* display;
};

std::vector<PageOnDisplay> AllPagesOnAllDisplays() {
    std::vector<PageOnDisplay> out;
    for (const PaintPage& p : kPages)
        for (const Display& d : kDisplays) out.push_back({&p, &d});
    return out;
}

struct PaintPages : ::testing::TestWithParam<PageOnDisplay> {
    PaintView v;
};

TEST_P(PaintPages, MatchTheirPicturesAndLeaveNothingBehind) {
    const PaintPage& page = *GetParam().page;
    const Display& display = *GetParam().display;
    v.Start(page.codePage, display.driver);
    Frame* f = g_TopFrame;
    v.Load(f, page.html, 0);
    const std::string picture = std::string("paint-") + page.name + "-" + display.name + ".png";
    EXPECT_TRUE(MatchesPicture(v, picture));
    // Painting again leaves no region, presentation space or heap block.
    EXPECT_TRUE(v.RepaintLeavesNothing());
    EXPECT_TRUE(MatchesPicture(v, picture));
}

INSTANTIATE_TEST_SUITE_P(Paint, PaintPages, ::testing::ValuesIn(AllPagesOnAllDisplays()),
                         [](const ::testing::TestParamInfo<PageOnDisplay>& i) {
                             std::string n =
                                 std::string(i.param.page->name) + "_" + i.param.display->name;
                             for (char& c : n)
                                 if (c == '-') c = '_';
                             return n;
                         });

// ---- A page arriving piece by piece ----

// After every piece only what changed is painted again; the end result is
// what a full repaint shows.
TEST(PaintArrival, RepaintAfterEachPieceEqualsAFullRepaint) {
    for (const char* name : {"fonts", "tables", "controls"}) {
        const PaintPage* page = nullptr;
        for (const PaintPage& p : kPages)
            if (!strcmp(p.name, name)) page = &p;
        ASSERT_NE(page, nullptr);
        for (size_t piece : {(size_t)1, (size_t)7, (size_t)50}) {
            SCOPED_TRACE(std::string(name) + " in pieces of " + std::to_string(piece));
            PaintView v;
            v.Start(page->codePage, "VESA");
            v.Arrive(g_TopFrame, page->html, piece);
            const std::vector<uint32_t> arrived = v.Screen();
            v.RepaintAll();
            EXPECT_TRUE(arrived == v.Screen());
        }
    }
}

// ---- Edge cases ----

struct PaintCase : ::testing::Test {
    PaintView v;
    Frame* f = nullptr;
    void Page(const char* html, int codePage = 850) {
        v.Start(codePage, "VESA");
        f = g_TopFrame;
        v.Load(f, html, 0);
    }
};

// A rule is a bevel: grey above and left, the default background colour
// (white) below and right; on a white page that side is light grey.
TEST(PaintBevel, WhitePageDrawsTheDarkSideInColour15) {
    const struct {
        const char* page;
        uint32_t top, bottom;
    } cases[] = {
        {"<hr>", Shown(0x808080), Shown(0xFFFFFF)},
        {"<body bgcolor=#ffffff><hr>", Shown(0x808080), Shown(0xC0C0C0)},
        {"<body bgcolor=#fffffe><hr>", Shown(0x808080), Shown(0xFFFFFF)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        PaintView v;
        v.Start(850, "VESA");
        Frame* f = g_TopFrame;
        v.Load(f, c.page, 0);
        LayoutElement* rule = Nth(f, LEK_RULE);
        ASSERT_NE(rule, nullptr);
        const Rect r = LayoutElementRect(rule, f);
        const Pixels p = Take(v, f);
        const int32_t mid = (r.left + r.right) / 2;
        EXPECT_EQ(p.At(mid, r.top - 1), c.top);
        EXPECT_EQ(p.At(r.left, (r.bottom + r.top) / 2), c.top);
        EXPECT_EQ(p.At(mid, r.bottom), c.bottom);
        EXPECT_EQ(p.At(r.right - 1, (r.bottom + r.top) / 2), c.bottom);
    }
}

// A cell without content shows neither its background nor its border; the
// cell beside it shows both.
TEST_F(PaintCase, EmptyCellPaintsNothing) {
    Page(
        "<table border=1><tr><td bgcolor=#ff0000></td>"
        "<td bgcolor=#ff0000>full</td></tr></table>");
    const CellElement* empty = (const CellElement*)Nth(f, LEK_CELL, 0);
    const CellElement* full = (const CellElement*)Nth(f, LEK_CELL, 1);
    ASSERT_NE(empty, nullptr);
    ASSERT_NE(full, nullptr);
    const Rect e = LayoutBoxRect(empty, f, empty->boxWidth, empty->boxHeight);
    const Rect g = LayoutBoxRect(full, f, full->boxWidth, full->boxHeight);
    ASSERT_GT(e.right - e.left, 0);
    ASSERT_GT(e.top - e.bottom, 0);
    const Pixels p = Take(v, f);
    EXPECT_EQ(Ink(p, e, kGrey), 0) << "the empty cell's box is the page's background";
    EXPECT_EQ(p.At((g.left + g.right) / 2, g.bottom + 1), Shown(0xFF0000));
    EXPECT_EQ(p.At(g.left, (g.bottom + g.top) / 2), Shown(0x808080)) << "the full cell's bevel";
}

// An ordered list's item numbers stop at 999: left of the item's text
// nothing is drawn for the thousandth.
TEST_F(PaintCase, ItemNumberedAThousandShowsNoNumber) {
    Page("<ol start=998><li>a<li>b<li>c</ol>");
    const Pixels p = Take(v, f);
    for (int i = 0; i < 3; i++) {
        const ListItemElement* li = (const ListItemElement*)Nth(f, LEK_LIST_ITEM, i);
        ASSERT_NE(li, nullptr);
        ASSERT_NE(+li->next, nullptr);
        EXPECT_EQ(+li->number, 998 + i);
        Rect marker = LayoutElementRect(li, f);
        marker.right = LayoutElementRect(li->next, f).left;
        ASSERT_GT(marker.right, marker.left);
        EXPECT_EQ(Ink(p, marker, kGrey) > 0, li->number < 1000) << +li->number;
    }
}

// Blinking text is hidden on 8 of every 18 ticks of the animation timer
// (ticks 10 to 17), plain text never.
TEST_F(PaintCase, BlinkingTextHiddenForEightOfEighteenTicks) {
    Page("<blink>blink</blink> steady");
    const TextElement* blink = TextRun(f, "blink");
    const TextElement* steady = TextRun(f, "steady ");
    ASSERT_NE(blink, nullptr);
    ASSERT_NE(steady, nullptr);
    std::vector<uint32_t> hidden;
    for (int i = 0; i < 36; i++) {
        DocAnimateFrame(f);
        v.RepaintAll();
        const Pixels p = Take(v, f);
        if (!Ink(p, LayoutElementRect(blink, f), kGrey)) hidden.push_back(+f->animationTick);
        EXPECT_GT(Ink(p, LayoutElementRect(steady, f), kGrey), 0);
    }
    const std::vector<uint32_t> want = {10, 11, 12, 13, 14, 15, 16, 17,
                                        28, 29, 30, 31, 32, 33, 34, 35};
    EXPECT_EQ(hidden, want);
}

// A find hit from the last letter of one run over a whole run into the
// next is one frame: its top and bottom run through, its left side stands
// where the hit begins and its right side where it ends, none between.
TEST_F(PaintCase, FindHitOverThreeRunsIsOneFrame) {
    Page("abc def hik lmn");
    TextElement* runs[3] = {TextRun(f, "abc "), TextRun(f, "def "), TextRun(f, "hik ")};
    for (TextElement* t : runs) ASSERT_NE(t, nullptr);
    const Pixels before = Take(v, f);
    // Marked as find marks "c def hi".
    runs[0]->findStart = 2;
    runs[0]->findLength = 2;
    runs[1]->findStart = 0;
    runs[1]->findLength = 4;
    runs[2]->findStart = 0;
    runs[2]->findLength = 2;
    v.RepaintAll();
    const Pixels after = Take(v, f);
    const Rect r0 = LayoutElementRect(runs[0], f);
    const Rect r2 = LayoutElementRect(runs[2], f);
    // Where the hit begins and ends, measured in the runs' font.
    PresSpace* ps = VuGetPresSpace(f->pageWindow);
    ASSERT_EQ(LayoutCreateFonts(ps, f), 1);
    const BrFontSet fonts = {f->fontTable, 0};
    Rect box;
    const int32_t left = r0.left + BrMeasureText(&fonts, ps, "ab", runs[0]->style, &box);
    const int32_t right = r2.left + BrMeasureText(&fonts, ps, "hi", runs[2]->style, &box);
    LayoutDeleteFonts(ps);
    VuReleasePresSpace(ps);
    auto changed = [&](int32_t x, int32_t y) { return before.At(x, y) != after.At(x, y); };
    // The top row of the boxes: inverted exactly from left to right.
    for (int32_t x = r0.left; x < r2.right; x++)
        EXPECT_EQ(changed(x, r0.top - 1), x >= left && x < right) << x;
    // A row of the sides below the letters (none of them has a
    // descender): two strips of two pixels, at the hit's two ends.
    std::vector<int32_t> sides;
    for (int32_t x = r0.left; x < r2.right; x++)
        if (changed(x, r0.bottom + 2)) sides.push_back(x);
    EXPECT_EQ(sides, (std::vector<int32_t>{left, left + 1, right - 2, right - 1}));
}

// With anchorunderline on, link text has a line of the link colour along
// its bottom; plain text never, and links without the setting neither.
TEST(PaintLinks, UnderlinedWithTheSettingOnly) {
    for (uint8_t on : {0, 1}) {
        SCOPED_TRACE(on);
        PaintView v;
        v.Start(850, "VESA");
        g_Settings.anchorunderline = on;
        Frame* f = g_TopFrame;
        v.Load(f, "<body link=#ff0000>plain <a href=\"x.htm\">link</a>", 0);
        const TextElement* plain = TextRun(f, "plain ");
        const TextElement* link = TextRun(f, "link");
        ASSERT_NE(plain, nullptr);
        ASSERT_NE(link, nullptr);
        const Pixels p = Take(v, f);
        auto bottomRow = [&](const TextElement* t) {
            Rect r = LayoutElementRect(t, f);
            r.top = r.bottom + 1;
            return r;
        };
        const Rect l = bottomRow(link);
        EXPECT_EQ(Ink(p, l, kGrey), on ? l.right - l.left : 0);
        EXPECT_EQ(p.At(l.left, l.bottom), on ? Shown(0xFF0000) : kGrey);
        EXPECT_EQ(Ink(p, bottomRow(plain), kGrey), 0);
    }
}

// The focus outline of form controls: one pixel inside the rectangle's
// right and top edges, and with the double outline a second ring one pixel
// outside the first.
TEST(PaintOutline, OneAndTwoRings) {
    PaintView v;
    v.Start(850, "VGA");
    Frame* f = g_TopFrame;
    v.Load(f, "", 0);
    const Rect box = {20, 30, 60, 50};
    for (bool twice : {false, true}) {
        SCOPED_TRACE(twice);
        v.RepaintAll();
        PresSpace* ps = VuGetPresSpace(f->pageWindow);
        ASSERT_NE(ps, nullptr);
        if (twice)
            LayoutDrawOutline2(ps, &box, CLR_DEFAULT_FG);
        else
            LayoutDrawOutline(ps, &box, CLR_DEFAULT_FG);
        VuReleasePresSpace(ps);
        const Pixels p = Take(v, f);
        auto onRing = [](const Rect& r, int32_t x, int32_t y) {
            const bool inside = x >= r.left && x < r.right && y >= r.bottom && y < r.top;
            return inside && (x == r.left || x == r.right - 1 || y == r.bottom || y == r.top - 1);
        };
        const Rect outer = {box.left - 1, box.bottom - 1, box.right + 1, box.top + 1};
        int bad = 0;
        for (int32_t y = box.bottom - 5; y < box.top + 5; y++)
            for (int32_t x = box.left - 5; x < box.right + 5; x++) {
                const bool want = onRing(box, x, y) || (twice && onRing(outer, x, y));
                bad += (p.At(x, y) == 0) != want;
            }
        EXPECT_EQ(bad, 0);
    }
}

// ---- Text calls ----

// The texts drawn while a frame is painted into a presentation space of the
// printer (without printing: the document is abandoned), as the printer's
// page records them.
std::vector<std::string> TextsDrawn(Frame* f) {
    std::vector<std::string> out;
    const void* open[7] = {"PLEX", "MVQPLEX", nullptr, "VU_Q_STD", nullptr, nullptr, "COP=1"};
    DeviceContext* dc = GfxOpenDeviceContext(g_PageView.anchor, DC_PRINTER, 0, 7, open, nullptr);
    EXPECT_NE(dc, nullptr);
    if (!dc) return out;
    PresSpace* ps = GfxCreatePresSpace(g_PageView.anchor, dc);
    EXPECT_NE(ps, nullptr);
    EXPECT_EQ(GfxDeviceEscape(dc, ESC_START_DOC, 8, "texts", nullptr, nullptr), 1);
    const Rect all = {0, 0, f->contentWidth + 2 * f->marginWidth, f->contentHeight};
    LayoutPaintFrame(ps, f, &all);
    if (OrderJournal* j = GfxPsJournal(ps))
        for (const JournalOrder* o = j->block->order_head; o; o = o->next) {
            PrnStringOrder s;
            if ((o->code == 241 || o->code == 65264) && PrnParseStringOrder(o, &s) && s.count)
                out.emplace_back((const char*)s.chars, s.count);
        }
    GfxDeviceEscape(dc, ESC_ABORT_DOC, 0, nullptr, nullptr, nullptr);
    GfxDestroyPresSpace(ps);
    GfxCloseDeviceContext(dc);
    return out;
}

// Alike words are one text; a link's word, a word in another style or
// colour, and a find hit are texts of their own.
TEST(PaintTexts, AlikeWordsAreDrawnWithOneTextCall) {
    const struct {
        const char* page;
        std::vector<std::string> texts;
    } cases[] = {
        {"two words <a href=\"x.htm\">link</a> after", {"two words ", "link", " after "}},
        {"<a href=\"x.htm\">linked words</a> plain", {"linked ", "words", " plain "}},
        {"plain <b>bold words</b> plain", {"plain ", "bold words", " plain "}},
        {"<font color=red>red words</font> black", {"red words", " black "}},
        {"<pre>one line\nnext line</pre>", {"one line", "next line"}},
    };
    // The printer port writes to a file of the test, so that the printer
    // is ready.
    char dir[] = "/tmp/paint-lpt-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string profile = std::string("[Printer]\nLPT1=") + dir + "/lpt1\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        PaintView v;
        v.s.cfg.profile_text = profile.c_str();
        v.Start(850, "VGA");
        Frame* f = g_TopFrame;
        v.Load(f, c.page, 0);
        EXPECT_EQ(TextsDrawn(f), c.texts);
    }
    ASSERT_EQ(system((std::string("rm -rf ") + dir).c_str()), 0);
}

// ---- The background picture ----

// A picture behind the page (as the image decoder hands it to the frame)
// lies in tiles from the document's top-left corner on, margins included,
// and moves with the scroll position; a repaint of a part draws the same.
TEST(PaintBackground, PictureTiledFromTheDocumentCorner) {
    PaintView v;
    v.Start(850, "VGA");
    Frame* f = g_TopFrame;
    std::string page;
    for (int i = 0; i < 60; i++) page += "<br>";
    v.Load(f, page, 0);
    ASSERT_GT(+f->documentHeight, +f->contentHeight);
    // Three by two pixels of the default colours, the top row first.
    const int32_t w = 3, h = 2;
    const uint32_t picture[h][w] = {{0xFF0000, 0x00FF00, 0x0000FF}, {0xFFFFFF, 0x000000, 0xFFFF00}};
    // An 8-bit picture: each pixel its own entry of the colour table.
    struct {
        BmpInfoHeader info;
        uint8_t colours[256][4];  // blue, green, red, 0
    } header = {{sizeof(BmpInfoHeader), w, h, 1, 8}, {}};
    uint8_t bits[h][4] = {};
    for (int32_t row = 0; row < h; row++)
        for (int32_t x = 0; x < w; x++) {
            const uint32_t c = picture[h - 1 - row][x];  // bottom row first
            const int entry = row * w + x;
            bits[row][x] = (uint8_t)entry;
            header.colours[entry][0] = (uint8_t)c;
            header.colours[entry][1] = (uint8_t)(c >> 8);
            header.colours[entry][2] = (uint8_t)(c >> 16);
        }
    PresSpace* ps = VuGetPresSpace(f->pageWindow);
    BitmapRec* bm = GfxCreateBitmap(ps, &header.info, BM_INIT, bits, &header.info);
    VuReleasePresSpace(ps);
    ASSERT_NE(bm, nullptr);
    f->backgroundBitmap = bm;
    Rect window;
    VuQueryWindowRect(f->pageWindow, &window);
    auto check = [&](const char* what) {
        SCOPED_TRACE(what);
        const Pixels p = Take(v, f);
        int bad = 0;
        for (int32_t y = window.bottom; y < window.top; y++)
            for (int32_t x = window.left; x < window.right; x++) {
                const int32_t column = x - f->marginWidth + f->scrollX;
                const int32_t row = BrDocToWindowY(0, f) - 1 - y;  // document rows downward
                const uint32_t want = Shown(picture[((row % h) + h) % h][((column % w) + w) % w]);
                if (p.At(x, y) != want && bad++ < 3)
                    ADD_FAILURE() << "(" << x << "," << y << ") " << std::hex << p.At(x, y)
                                  << " instead of " << want << std::dec;
            }
        EXPECT_EQ(bad, 0);
    };
    v.RepaintAll();
    check("at the top");
    DocScrollTo(f, 0, 7);
    v.s.Drain();
    ASSERT_EQ(+f->scrollY, 7);
    check("scrolled by 7");
    const Rect part = {13, 101, 58, 163};
    VuInvalidateRect(f->pageWindow, &part, 1);
    v.s.Drain();
    check("a part repainted");
    f->backgroundBitmap = nullptr;
    GfxDeleteBitmap(bm);
}

// ---- The page fonts ----

// Ten fonts under code page 932, fourteen under the others, the second half
// bold; the font table takes the 16 numbers of hsize for the styles 0x80
// down to 0x10 and then their bold ones, every other style the default
// font, and a number beyond the fonts made the default font too.
TEST(PaintFonts, MadeInIdOrderAndMappedThroughHsize) {
    const struct {
        int codePage;
        int32_t count;
    } cases[] = {{850, 14}, {932, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codePage);
        PaintView v;
        v.Start(c.codePage, "VGA");
        Frame* f = g_TopFrame;
        const uint8_t hsize[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0};
        memcpy(g_Settings.hsize, hsize, sizeof hsize);
        PresSpace* ps = VuGetPresSpace(f->pageWindow);
        ASSERT_NE(ps, nullptr);
        memset(f->fontTable, 0x77, sizeof f->fontTable);
        ASSERT_EQ(LayoutCreateFonts(ps, f), 1);
        for (int32_t id = 1; id <= 16; id++) {
            FontAttrs a = {};
            const bool made = GfxQueryLogicalFont(ps, id, nullptr, &a, sizeof a) != 0;
            EXPECT_EQ(made, id <= c.count) << id;
            if (made) {
                EXPECT_EQ(a.sel_flags, id > c.count / 2 ? 32 : 0) << id;
            }
        }
        const uint8_t styles[16] = {0x80, 0x70, 0x60, 0x50, 0x40, 0x30, 0x20, 0x10,
                                    0x81, 0x71, 0x61, 0x51, 0x41, 0x31, 0x21, 0x11};
        std::vector<uint16_t> want(FRAME_FONT_STYLES, 0);
        for (int i = 0; i < 16; i++) want[styles[i]] = hsize[i] <= c.count ? hsize[i] : 0;
        EXPECT_EQ(std::vector<uint16_t>(f->fontTable, f->fontTable + FRAME_FONT_STYLES), want);
        // The western table's faces that the ready drive holds in the
        // sizes asked for are the fonts made.
        if (c.codePage == 850) {
            const struct {
                int32_t id;
                const char* face;
                int32_t height;
            } exact[] = {{1, "Courier", 16}, {8, "Courier", 16},  {6, "Tms Rmn", 16},
                         {7, "Tms Rmn", 13}, {13, "Tms Rmn", 16}, {14, "Tms Rmn", 13}};
            for (const auto& e : exact) {
                FontAttrs a = {};
                ASSERT_TRUE(GfxQueryLogicalFont(ps, e.id, nullptr, &a, sizeof a));
                EXPECT_STREQ(a.face, e.face) << e.id;
                EXPECT_EQ(a.height, e.height) << e.id;
            }
        }
        GfxSetCharSet(ps, 1);
        LayoutDeleteFonts(ps);
        EXPECT_EQ(GfxQueryCharSet(ps), 0);
        for (int32_t id = 1; id <= 16; id++) {
            FontAttrs a = {};
            EXPECT_EQ(GfxQueryLogicalFont(ps, id, nullptr, &a, sizeof a), 0) << id;
        }
        VuReleasePresSpace(ps);
    }
}

// Out of memory on any font: the call answers 0, and deleting the fonts
// leaves neither an id nor a block of the graphics heap behind.
TEST(PaintFonts, AFontThatCannotBeMadeLeavesNothingBehind) {
    PaintView v;
    v.Start(850, "VGA");
    Frame* f = g_TopFrame;
    PresSpace* ps = VuGetPresSpace(f->pageWindow);
    ASSERT_NE(ps, nullptr);
    const uint32_t blocks = GfxLiveBlocks();
    int failed = 0;
    for (uint32_t n = 1; n <= 40; n++) {
        SCOPED_TRACE(n);
        GfxFailAllocAfter(n);
        const int rc = LayoutCreateFonts(ps, f);
        GfxFailAllocAfter(0);
        failed += rc == 0;
        LayoutDeleteFonts(ps);
        for (int32_t id = 1; id <= 14; id++) {
            FontAttrs a = {};
            EXPECT_EQ(GfxQueryLogicalFont(ps, id, nullptr, &a, sizeof a), 0) << id;
        }
        EXPECT_EQ(GfxLiveBlocks(), blocks);
    }
    EXPECT_GE(failed, 14) << "every one of the fourteen fonts failed once";
    EXPECT_EQ(LayoutCreateFonts(ps, f), 1);
    LayoutDeleteFonts(ps);
    VuReleasePresSpace(ps);
}

}  // namespace
