// Layout of small pages parsed through the real document builder into the
// top frame of the page view: where lines break (widths, no-break runs, the
// Japanese rules of code page 932), floats and clears, list and block-quote
// indents, alignment on and across the line, tables (column and row passes,
// spans, nesting, percentages, targets, the per-table cache against a table
// laid out afresh), the limits of a table, stray table tags, tables taller
// than 16-bit sizes, the print scale and running out of memory. Positions
// are read from the elements and the frame's line list.
#include <malloc.h>

#include <functional>
#include <map>

#include "doc_element_dump.h"
#include "doc_layout_state.h"
#include "doc_page_fixture.h"
#include "doc_parser.h"

#if !defined(__SANITIZE_ADDRESS__)
// Allocation failure on demand: the count of allocations still allowed,
// -1 for no limit.
static int s_allocationsLeft = -1;
extern "C" void* __libc_malloc(size_t);
extern "C" void* malloc(size_t n) {
    if (s_allocationsLeft == 0) return nullptr;
    if (s_allocationsLeft > 0) s_allocationsLeft--;
    return __libc_malloc(n);
}
#endif

namespace {

// Shift-JIS characters used below.
const char kKanji[] = "\x8a\xbf";     // a kanji, an ordinary character
const char kOpen[] = "\x81\x75";      // opening corner bracket: never ends a line
const char kClose[] = "\x81\x76";     // closing corner bracket: never starts a line
const char kStop[] = "\x81\x42";      // ideographic full stop: never starts a line
const char kParen[] = "\x81\x69";     // full-width opening parenthesis
const char kQuestion[] = "\x81\x48";  // full-width question mark

std::string Trimmed(const char* s) {
    std::string t = s ? s : "";
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return t;
}

struct Layout : ::testing::Test {
    PageView v;
    Frame* f = nullptr;

    void SetUp() override {
        v.Start();
        f = g_TopFrame;
    }
    void TearDown() override {
        g_LayoutPrintScaleNum = g_LayoutPrintScaleDen = 1;
#if !defined(__SANITIZE_ADDRESS__)
        s_allocationsLeft = -1;
#endif
    }
    // The frame's content (the width layout fills) made width pixels wide.
    void Width(int32_t width) {
        FrameSetRect(f, 0, 0, width + 2 * f->marginWidth, 420);
        ASSERT_EQ(+f->contentWidth, width);
    }
    void Show(const std::string& html) {
        DocClear(f);
        v.Load(f, html, 0);
        ASSERT_NE(+f->elements, nullptr);
    }
    std::vector<LayoutElement*> All(uint8_t kind) const {
        std::vector<LayoutElement*> out;
        for (LayoutElement* e = f->elements; e; e = e->next)
            if (LeKind(e) == kind) out.push_back(e);
        return out;
    }
    // The n-th text run whose text is text (trailing blanks aside).
    LayoutElement* Text(const std::string& text, int nth = 0) const {
        for (LayoutElement* e = f->elements; e; e = e->next)
            if (LeIsText(e) && Trimmed(((TextElement*)e)->text) == text && nth-- == 0) return e;
        ADD_FAILURE() << "no text " << text << "\n" << LeDumpElements(f);
        static LayoutElement none = {};
        return &none;
    }
    TableElement* Table(int nth = 0) const {
        const std::vector<LayoutElement*> t = All(LEK_TABLE);
        EXPECT_LT((size_t)nth, t.size()) << LeDumpElements(f);
        return (size_t)nth < t.size() ? (TableElement*)t[(size_t)nth] : nullptr;
    }
    CellElement* Cell(int nth) const {
        const std::vector<LayoutElement*> c = All(LEK_CELL);
        EXPECT_LT((size_t)nth, c.size()) << LeDumpElements(f);
        return (size_t)nth < c.size() ? (CellElement*)c[(size_t)nth] : nullptr;
    }
    // The line record whose first element is e.
    const LineRecord* LineOf(const LayoutElement* e) const {
        for (const LineRecord* l = f->lines; l; l = l->next)
            if (l->first == e) return l;
        return nullptr;
    }
    // Whether some line record holds e (from its first to its last element).
    bool InSomeLine(const LayoutElement* e) const {
        for (const LineRecord* l = f->lines; l; l = l->next)
            for (const LayoutElement* x = l->first; x; x = x->next) {
                if (x == e) return true;
                if (x == l->last) break;
            }
        return false;
    }
    // Every element with its place and size, one per line.
    std::string Geometry(const LayoutElement* from = nullptr, const LayoutElement* to = nullptr) {
        std::string out;
        for (const LayoutElement* e = from ? from : f->elements; e; e = e->next) {
            out += LeDumpElement(e) + "\n";
            if (e == to) break;
        }
        return out;
    }
};

// ---- lines ----

TEST_F(Layout, WordsFillTheLineAndAWordWiderThanTheLineStandsAlone) {
    Width(200);
    Show("aaaa aaaa aaaa aaaa aaaa aaaa aaaa aaaa aaaa bb " + std::string(30, 'x') + " cc");
    const int32_t word = Text("aaaa")->width;
    ASSERT_GT(word, 0);
    const int32_t perLine = 200 / word;
    const int32_t top = f->marginHeight, h = Text("aaaa")->height;
    for (int i = 0; i < 9; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(+Text("aaaa", i)->x, (i % perLine) * word);
        EXPECT_EQ(+Text("aaaa", i)->y, top + (i / perLine) * h);
    }
    // The long word is the first element of its own line and overflows.
    const LayoutElement* x = Text(std::string(30, 'x'));
    EXPECT_GT(+x->width, 200);
    EXPECT_EQ(+x->x, 0);
    EXPECT_EQ(+x->y, Text("bb")->y + h);
    EXPECT_EQ(+Text("cc")->x, 0);
    EXPECT_EQ(+Text("cc")->y, x->y + h);
    const LineRecord* l = LineOf(x);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(+l->last, x);
    EXPECT_EQ(+l->width, +x->width);
}

// Code page 932: each double-byte character is a run of its own; a line is
// five characters wide.
TEST_F(Layout, JapaneseLineStartAndLineEndRules) {
    ASSERT_TRUE(HtmlIsDbcs(f));
    const std::string K = kKanji, O = kOpen, C = kClose, S = kStop, P = kParen, Q = kQuestion;
    const struct {
        const char* what;
        int chars;  // line width in characters
        std::vector<std::string> text;
        std::vector<int> line;  // each character's line
    } cases[] = {
        {"plain characters fill the line", 5, {K, K, K, K, K, K}, {0, 0, 0, 0, 0, 1}},
        {"a closing bracket takes the character before along",
         5,
         {K, K, K, K, K, C},
         {0, 0, 0, 0, 1, 1}},
        {"an opening bracket at the end goes down with the next",
         5,
         {K, K, K, K, O, K},
         {0, 0, 0, 0, 1, 1}},
        {"a full stop does not start a line", 5, {K, K, K, K, K, S}, {0, 0, 0, 0, 1, 1}},
        {"a question mark does not start a line", 5, {K, K, K, K, K, Q}, {0, 0, 0, 0, 1, 1}},
        {"a parenthesis does not end a line", 5, {K, K, K, K, P, K}, {0, 0, 0, 0, 1, 1}},
        {"one step back only", 5, {K, K, K, O, O, K}, {0, 0, 0, 0, 1, 1}},
        {"two closing marks: the first goes down and starts the line",
         5,
         {K, K, K, K, C, C},
         {0, 0, 0, 0, 1, 1}},
        {"the first element of a line is never moved", 1, {K, C}, {0, 1}},
        {"a line never ends before its first element", 1, {O, K}, {0, 1}},
        {"a closing bracket that fits stays", 5, {K, K, K, K, C, K}, {0, 0, 0, 0, 0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int32_t w = 0;
        std::string page;
        for (const std::string& t : c.text) page += t;
        Width(c.chars * 18);
        Show(page);
        std::vector<LayoutElement*> runs = All(LEK_TEXT);
        ASSERT_EQ(runs.size(), c.text.size()) << LeDumpElements(f);
        w = runs[0]->width;
        ASSERT_EQ(w * c.chars, +f->contentWidth) << "a double-byte character is 18 pixels";
        const int32_t top = f->marginHeight, h = runs[0]->height;
        int32_t x = 0;
        for (size_t i = 0; i < runs.size(); i++) {
            EXPECT_EQ(+((TextElement*)runs[i])->text, c.text[i]) << i;
            EXPECT_EQ(+runs[i]->y, top + c.line[i] * h) << i;
            if (i && c.line[i] != c.line[i - 1]) x = 0;
            EXPECT_EQ(+runs[i]->x, x) << i;
            x += runs[i]->width;
        }
    }
}

// Code page 850: a run whose two bytes spell a closing bracket of code page
// 932 (u-umlaut and "v" after the translation of the page's bytes) is an
// ordinary word; the one before it stays on its line.
TEST_F(Layout, JapaneseRulesOnlyUnderCodePage932) {
    ASSERT_EQ(VuWriteProfileString(VU_USER_PROFILE, "VU_ControlPanel", "CodePage", "850"), 1);
    ASSERT_FALSE(HtmlIsDbcs(f));
    Show("aa aa aa aa \xFCv<br>");
    const LayoutElement* run = f->lastElement->previous;
    ASSERT_TRUE(LeIsText(run));
    ASSERT_STREQ(((TextElement*)run)->text, "\x81v");
    const int32_t before = Text("aa", 3)->x + Text("aa", 3)->width;
    Width(before + run->width - 1);
    Show("aa aa aa aa \xFCv<br>");
    run = f->lastElement->previous;
    EXPECT_EQ(+Text("aa", 3)->y, +Text("aa")->y);
    EXPECT_EQ(+run->y, Text("aa")->y + Text("aa")->height);
    EXPECT_EQ(+run->x, 0);
}

TEST_F(Layout, NoBreakRunIsNotBrokenAndCountsWholeAsMinimumWidth) {
    Width(200);
    Show("aaaa aaaa aaaa aaaa <nobr>bbbb cccc dddd eeee ffff</nobr> gggg");
    const int32_t top = f->marginHeight, h = Text("aaaa")->height;
    EXPECT_EQ(+Text("aaaa", 3)->y, top);
    // The line may end before the run's first element, never inside it.
    for (const char* w : {"bbbb", "cccc", "dddd", "eeee", "ffff"}) {
        SCOPED_TRACE(w);
        EXPECT_EQ(+Text(w)->y, top + h);
    }
    EXPECT_EQ(+Text("bbbb")->x, 0);
    EXPECT_GT(Text("ffff")->x + Text("ffff")->width, 200) << "the run overflows";
    EXPECT_EQ(+Text("gggg")->x, 0);
    EXPECT_EQ(+Text("gggg")->y, top + 2 * h);

    // In a cell the run's whole width is the column's minimum.
    Width(100);
    Show("<table><tr><td><nobr>aaaa bbbb cccc</nobr></td></tr></table>");
    const int32_t run = Text("aaaa")->width + Text("bbbb")->width + Text("cccc")->width;
    EXPECT_EQ(+Table()->width, run + 2 * 2 + 2 * 2);
    EXPECT_EQ(+Text("cccc")->y, +Text("aaaa")->y);
}

TEST_F(Layout, LeftFloatPushesLinesRightUntilItsBottomAndClearMovesBelowIt) {
    Show(
        "<img width=100 height=60 align=left>one<br>two<br>three<br>four<br>"
        "<img width=100 height=60 align=left>beside<br clear=left>below");
    const int32_t top = f->marginHeight, h = Text("one")->height;
    const LayoutElement* image = All(LEK_IMAGE)[0];
    EXPECT_EQ(+image->x, 0);
    EXPECT_EQ(+image->y, top);
    EXPECT_EQ(+image->height, 60);
    // Lines beside it start 100 pixels further right while above its bottom.
    const struct {
        const char* text;
        int32_t x, y;
    } lines[] = {{"one", 100, top},
                 {"two", 100, top + h},
                 {"three", 100, top + 2 * h},
                 {"four", 0, top + 3 * h}};
    for (const auto& l : lines) {
        SCOPED_TRACE(l.text);
        EXPECT_EQ(+Text(l.text)->x, l.x);
        EXPECT_EQ(+Text(l.text)->y, l.y);
    }
    // The float's own line record covers it; the next line stands at its top.
    const LineRecord* fl = LineOf(image);
    ASSERT_NE(fl, nullptr);
    EXPECT_EQ(+fl->last, image);
    EXPECT_EQ(+fl->width, 100);
    EXPECT_EQ(+fl->height, 60);
    // clear=left: the next line starts below the second image.
    const LayoutElement* second = All(LEK_IMAGE)[1];
    EXPECT_EQ(+Text("beside")->x, 100);
    EXPECT_EQ(+Text("beside")->y, +second->y);
    EXPECT_EQ(+Text("below")->x, 0);
    EXPECT_EQ(+Text("below")->y, second->y + 60);
}

TEST_F(Layout, RightFloatsNarrowTheLineAndWhatDoesNotFitBesideAFloatGoesBelow) {
    Show(
        "<img width=100 height=60 align=right>"
        "aaaa aaaa aaaa aaaa aaaa aaaa aaaa aaaa aaaa aaaa aaaa aaaa aaaa aaaa");
    const LayoutElement* image = All(LEK_IMAGE)[0];
    EXPECT_EQ(+image->x, 620 - 100);
    const int32_t word = Text("aaaa")->width;
    const int32_t perLine = (620 - 100) / word;
    EXPECT_EQ(+Text("aaaa", perLine - 1)->y, +Text("aaaa")->y);
    EXPECT_EQ(+Text("aaaa", perLine)->y, Text("aaaa")->y + Text("aaaa")->height);
    EXPECT_EQ(+Text("aaaa", perLine)->x, 0);

    // An image too wide to stand beside a left float starts below it; a
    // float that is not first on its line starts the next line.
    Show(
        "<img width=100 height=60 align=left><img width=600 height=10 name=wide>"
        "<br>word <img width=50 height=30 align=left name=late>after");
    const std::vector<LayoutElement*> images = All(LEK_IMAGE);
    ASSERT_EQ(images.size(), 3u);
    EXPECT_EQ(+images[1]->x, 0);
    EXPECT_EQ(+images[1]->y, images[0]->y + 60);
    const LineRecord* gap = LineOf(images[1]);
    ASSERT_NE(gap, nullptr);
    EXPECT_EQ(+gap->y, +images[0]->y) << "the line covers the gap beside the float";
    EXPECT_EQ(+gap->height, 60 + 10);
    EXPECT_EQ(+images[2]->x, 0);
    EXPECT_EQ(+images[2]->y, Text("word")->y + Text("word")->height);
    EXPECT_EQ(+Text("after")->x, 50);
    EXPECT_EQ(+Text("after")->y, +images[2]->y);
}

TEST_F(Layout, ListsIndentFortyPerLevelAndBlockQuotesBothMargins) {
    Show("<ul><li>one<ul><li>two<ul><li>three</ul></ul></ul>back");
    EXPECT_EQ(+Text("one")->x, 40);
    EXPECT_EQ(+Text("two")->x, 80);
    EXPECT_EQ(+Text("three")->x, 120);
    EXPECT_EQ(+Text("back")->x, 0);
    // The markers hang left of the text.
    for (LayoutElement* item : All(LEK_LIST_ITEM)) {
        const LayoutElement* text = item->next;
        EXPECT_EQ(item->x + item->width, +text->x);
        EXPECT_EQ(+item->y, +text->y);
        const LineRecord* l = LineOf(item);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->x + l->width, text->x + text->width) << "the line covers its marker";
    }

    std::string words;
    for (int i = 0; i < 12; i++) words += "w" + std::to_string(i % 10) + "aa ";
    Show("<blockquote><blockquote>" + words + "</blockquote></blockquote>out");
    const int32_t word = Text("w0aa")->width;
    const int32_t perLine = (620 - 2 * 80) / word;
    ASSERT_LT(perLine, 12);
    EXPECT_EQ(+Text("w0aa")->x, 80);
    const LayoutElement* last = Text("w" + std::to_string((perLine - 1) % 10) + "aa");
    EXPECT_EQ(+last->y, +Text("w0aa")->y);
    EXPECT_LE(last->x + last->width, 620 - 80);
    const LayoutElement* next = Text("w" + std::to_string(perLine % 10) + "aa", perLine >= 10);
    EXPECT_EQ(+next->x, 80);
    EXPECT_GT(+next->y, +last->y);
    EXPECT_EQ(+Text("out")->x, 0);

    // In a cell the indents count in the minimum width.
    Width(60);
    Show("<table><tr><td><blockquote>aaaa</blockquote></td></tr></table>");
    EXPECT_EQ(+Table()->width, Text("aaaa")->width + 2 * 40 + 2 * 2 + 2 * 2);
}

// More levels than the stacks hold keep the deepest indent, and the pops
// still balance the pushes.
TEST_F(Layout, IndentsBeyondTheStackKeepTheLastLevelAndPopsBalance) {
    std::string page;
    for (int i = 0; i < 300; i++) page += "<ul>";
    page += "deep";
    for (int i = 0; i < 250; i++) page += "</ul>";
    page += "mid";
    for (int i = 0; i < 50; i++) page += "</ul>";
    page += "back";
    std::string quotes;
    for (int i = 0; i < 200; i++) quotes += "<blockquote>";
    quotes += "q";
    for (int i = 0; i < 150; i++) quotes += "</blockquote>";
    Show(page + quotes + "qmid");
    EXPECT_EQ(+Text("deep")->x, 127 * 40);
    EXPECT_EQ(+Text("mid")->x, 50 * 40);
    EXPECT_EQ(+Text("back")->x, 0);
    EXPECT_EQ(+Text("q")->x, 127 * 40);
    EXPECT_EQ(+Text("qmid")->x, 50 * 40);
}

TEST_F(Layout, LinesAlignHorizontallyAndElementsOnTheBaseline) {
    Show("<center>abc</center><p align=right>abc</p>abc");
    const int32_t w = Text("abc")->width;
    EXPECT_EQ(+Text("abc", 0)->x, (620 - w) / 2);
    EXPECT_EQ(+Text("abc", 1)->x, 620 - w);
    EXPECT_EQ(+Text("abc", 2)->x, 0);

    // Text of height 20 beside an image of height 40.
    const struct {
        const char* align;
        int32_t text, image, line;  // tops below the line top; line height
    } cases[] = {
        {"", 20, 0, 41},
        {"align=bottom", 20, 0, 41},
        {"align=top", 0, 0, 40},
        {"align=middle", 1, 0, 41},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.align);
        Show(std::string("abc <img width=10 height=40 ") + c.align + "> def");
        const LayoutElement* text = Text("abc");
        ASSERT_EQ(+text->height, 20);
        const LineRecord* l = LineOf(text);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(text->y - l->y, c.text);
        EXPECT_EQ(All(LEK_IMAGE)[0]->y - l->y, c.image);
        EXPECT_EQ(+Text("def")->y, +text->y);
        EXPECT_EQ(+l->height, c.line);
    }
}

// ---- tables ----

// Two unbreakable cells of 300 and 100 pixels in a 350-pixel frame, with
// the default spacing and padding of 2 and no border.
TEST_F(Layout, TableTooWideForTheFrameTakesItsColumnMinimums) {
    Width(350);
    Show(
        "<table><tr><td><img width=300 height=20></td><td><img width=100 height=20></td>"
        "</tr></table>after");
    TableElement* t = Table();
    EXPECT_EQ(+t->width, 414);
    EXPECT_EQ(+t->contentWidth, 414);
    const LineRecord* l = LineOf(t);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(+l->width, 414);
    EXPECT_EQ(+Cell(0)->x, 2);
    EXPECT_EQ(+Cell(0)->boxWidth, 304);
    EXPECT_EQ(+Cell(1)->x, 2 + 304 + 2);
    EXPECT_EQ(+Cell(1)->boxWidth, 104);
    EXPECT_EQ(+Text("after")->y, t->y + t->contentHeight);
}

TEST_F(Layout, FullWidthTableSharesTheExtraWidthByNaturalWidths) {
    Show("<table width=100%><tr><td>aa</td><td>aaaa</td></tr></table>");
    const int32_t a = Text("aa")->width, b = Text("aaaa")->width;
    const int32_t maxTotal = a + 6 + b + 6 + 2;
    const int32_t first = a + (620 - maxTotal) * a / (a + b);
    const int32_t second = b + (620 - maxTotal) - (first - a);
    EXPECT_EQ(+Table()->width, 620);
    EXPECT_EQ(+Cell(0)->boxWidth, first + 4);
    EXPECT_EQ(+Cell(1)->boxWidth, second + 4);
    EXPECT_EQ(+Cell(1)->x, 2 + first + 4 + 2);
    EXPECT_EQ(+Text("aaaa")->x, Cell(1)->x + 2);
}

// A row made tall by an image of 100: where each vertical alignment puts
// the other cell's text.
TEST_F(Layout, CellContentTakesItsVerticalAlignmentInATallRow) {
    const struct {
        const char* attributes;
        int32_t down;  // below the content box's top
    } cases[] = {
        {"valign=bottom", 80},
        {"valign=middle", 40},
        {"valign=top", 0},
        {"", 40},  // a row without valign is middle
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attributes);
        Show(std::string("<table><tr><td ") + c.attributes +
             ">a</td><td><img width=10 height=100></td></tr></table>");
        const CellElement* cell = Cell(0);
        EXPECT_EQ(+cell->boxHeight, 104);
        EXPECT_EQ(+Text("a")->y, cell->y + 2 + c.down);
    }
    Show("<table><tr valign=bottom><td>a</td><td><img width=10 height=100></td></tr></table>");
    EXPECT_EQ(Text("a")->y + Text("a")->height, Cell(0)->y + Cell(0)->boxHeight - 2)
        << "the row's valign when the cell has none";
}

// One wrapping cell and one fixed: the table at its natural widths, shrunk
// between, and at its minimums; the fixed column is the last, so the shrink
// has nothing left to take from it.
TEST_F(Layout, ColumnsTakeMaximumsShrinkTowardsMinimumsOrTakeMinimums) {
    const std::string page =
        "<table><tr><td>aaaa aaaa aaaa aaaa</td><td><img width=18 height=20></td></tr></table>";
    Show(page);
    const int32_t word = Text("aaaa")->width, last = Text("aaaa", 3)->width;
    const int32_t natural = 3 * word + last, minimum = word;
    // The fixed column and the table's spacing take 32 pixels; the first
    // column is measured at the width the table is offered.
    const int32_t fixed = 6 + 18 + 6 + 2;
    const int32_t maxTotal = natural + fixed, minTotal = minimum + fixed;
    const struct {
        int32_t frame;
        int32_t table, first;
    } cases[] = {
        {620, maxTotal, natural},
        {maxTotal, maxTotal, natural},
        {maxTotal - 30, maxTotal - 30, natural - 30},
        {150, 150, 150 - fixed},  // measured at 150: three words, shrunk
        {minTotal, minTotal, minimum},
        {40, minTotal, minimum},
    };
    ASSERT_GT(3 * word + fixed, 150);
    ASSERT_LT(minTotal, 150);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame);
        Width(c.frame);
        Show(page);
        EXPECT_EQ(+Table()->width, c.table);
        EXPECT_EQ(+Cell(0)->boxWidth, c.first + 4);
        EXPECT_EQ(+Cell(1)->boxWidth, 18 + 4);
    }

    // A percentage rule measures 0 in the column pass: it takes the width
    // the columns get, never widens them.
    Width(620);
    Show("<table><tr><td><hr></td><td>x</td></tr></table>");
    EXPECT_EQ(+Table()->width, 0 + 6 + Text("x")->width + 6 + 2);
}

TEST_F(Layout, SpanningCellsShareTheirWidthAndHeight) {
    // Two columns of 9 under a cell of 200 spanning both.
    Show(
        "<table><tr><td colspan=2><img width=200 height=10></td></tr>"
        "<tr><td>a</td><td>b</td></tr></table>");
    const int32_t a = Text("a")->width;
    ASSERT_EQ(a, +Text("b")->width);
    EXPECT_EQ(+Cell(1)->boxWidth, +Cell(2)->boxWidth);
    EXPECT_GE(+Cell(0)->boxWidth, 200 + 4);
    EXPECT_EQ(+Cell(0)->boxWidth, Cell(1)->boxWidth + 2 + Cell(2)->boxWidth);
    EXPECT_EQ(+Table()->width, 2 + Cell(0)->boxWidth + 2);
    EXPECT_EQ(+Cell(2)->x, Cell(1)->x + Cell(1)->boxWidth + 2);

    // A cell spanning two rows of 20 with an image of 100: each row grows by
    // its share; the next row's cell goes to the column the span leaves.
    Show(
        "<table><tr><td rowspan=2><img width=10 height=100></td><td>a</td></tr>"
        "<tr><td>b</td></tr></table>after");
    EXPECT_EQ(+Cell(0)->boxHeight, 104);
    EXPECT_EQ(+Cell(1)->boxHeight, 47 + 4);
    EXPECT_EQ(+Cell(2)->boxHeight, 47 + 4);
    EXPECT_EQ(+Cell(2)->x, +Cell(1)->x);
    EXPECT_EQ(+Cell(2)->y, Cell(1)->y + 51 + 2);
    EXPECT_EQ(+Table()->contentHeight, 2 + 51 + 2 + 51 + 2);
    EXPECT_EQ(+Text("after")->y, Table()->y + Table()->contentHeight);
}

// Columns with nothing in them share a spanning cell equally: n columns
// hold n - 1 gaps between them, which the wide spacing makes visible.
TEST_F(Layout, SpanOverEmptyColumnsCountsTheGapsBetweenThem) {
    Show(
        "<table cellspacing=20 cellpadding=0><tr><td colspan=2><img width=200 height=10></td>"
        "</tr></table>");
    // (200 - 20) / 2 + 1 = 91 a column.
    EXPECT_EQ(+Table()->width, 20 + 91 + 20 + 91 + 20);
    EXPECT_EQ(+Cell(0)->boxWidth, 91 + 20 + 91);
    Show(
        "<table cellspacing=20 cellpadding=0><tr><td colspan=3><img width=200 height=10></td>"
        "</tr></table>");
    // (200 - 40) / 3 + 1 = 54 a column.
    EXPECT_EQ(+Table()->width, 20 + 3 * (54 + 20));
}

// A width target over columns that are all empty: shared equally, the last
// taking what is left.
TEST_F(Layout, WidthTargetOverEmptyColumnsIsSharedEqually) {
    Show("<table width=300><tr><td></td><td></td><td></td></tr></table>");
    EXPECT_EQ(+Table()->width, 300);
    EXPECT_EQ(+Cell(0)->boxWidth, 93 + 4);
    EXPECT_EQ(+Cell(1)->boxWidth, 93 + 4);
    EXPECT_EQ(+Cell(2)->boxWidth, 94 + 4);
}

TEST_F(Layout, HeightTargetStretchesTheRowsByTheirHeights) {
    Show(
        "<table height=200><tr><td>a</td></tr><tr><td><img width=10 height=60></td></tr>"
        "</table>after");
    // Rows of 20 and 60: 200 - (26 + 66 + 2) = 106 more, a quarter and
    // three quarters.
    EXPECT_EQ(+Table()->contentHeight, 200);
    EXPECT_EQ(+Cell(0)->boxHeight, 20 + 26 + 4);
    EXPECT_EQ(+Cell(1)->boxHeight, 60 + 80 + 4);
    EXPECT_EQ(+Text("after")->y, Table()->y + 200);
    // A percentage of the frame's height (420 less the margins) in pass 2.
    Show("<table height=50%><tr><td>a</td></tr></table>");
    EXPECT_EQ(+Table()->contentHeight, (420 - 20) / 2);
    // Rows that are all empty are not stretched.
    Show("<table height=200><tr><td></td></tr></table>");
    EXPECT_EQ(+Table()->contentHeight, 6 + 2);
}

TEST_F(Layout, NestedTablesAndPercentagesOfTheCellTheyStandIn) {
    Show(
        "<table width=80%><tr><td><table width=50%><tr><td>x</td></tr></table></td>"
        "<td>y</td></tr></table>");
    TableElement* outer = Table(0);
    TableElement* inner = Table(1);
    EXPECT_EQ(+outer->width, 620 * 80 / 100);
    // The inner table is half of its cell's content width.
    const int32_t cellContent = Cell(0)->boxWidth - 4;
    EXPECT_EQ(+inner->width, cellContent * 50 / 100);
    EXPECT_EQ(+inner->x, Cell(0)->x + 2);
    EXPECT_EQ(+inner->y, Cell(0)->y + 2);
    EXPECT_EQ(+Text("x")->x, inner->x + 2 + 2);
    // Lines: the outer table, its cells, the inner table with its cell and
    // line, and each cell's content.
    std::vector<const LayoutElement*> firsts;
    for (const LineRecord* l = f->lines; l; l = l->next) firsts.push_back(+l->first);
    const std::vector<LayoutElement*> breaks = All(LEK_BREAK);
    ASSERT_EQ(breaks.size(), 4u);
    const std::vector<const LayoutElement*> want = {breaks[0], outer,     Cell(0),   breaks[1],
                                                    inner,     Cell(1),   Text("x"), breaks[2],
                                                    Cell(2),   Text("y"), breaks[3]};
    EXPECT_EQ(firsts, want) << Geometry();
    const LineRecord* l = LineOf(inner);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(+l->width, +inner->contentWidth);
    EXPECT_EQ(+l->height, +inner->contentHeight);
}

// Every table of a page laid out again at its place, its width and those
// of the tables in it cleared so that nothing comes from the cache, gives
// the elements the same places and sizes; asked again unchanged it answers
// from the cache and moves nothing; asked elsewhere it comes out moved, the
// same as laid out there afresh.
TEST_F(Layout, TableCacheGivesWhatATableLaidOutAfreshGives) {
    Show(
        "<center><table border=1 cellpadding=4><tr><td rowspan=2 valign=bottom>left "
        "side</td><td colspan=2><table width=100%><tr><td>inner a</td><td>inner "
        "b</td></tr></table></td></tr><tr><td>x</td><td><table><tr><td><table "
        "cellspacing=5><tr><td>deep</td></tr></table></td></tr></table></td></tr></table>"
        "</center><table><tr><td width=30%>p</td><td>q <img width=50 height=50 align=left> "
        "text beside <table align=right><tr><td>r</td></tr></table></td></tr></table>");
    const int32_t availHeight = f->viewHeight - 2 * f->marginHeight;
    // Each table's end, its enclosing table and the cell it stands in.
    struct Place {
        TableElement* table;
        LayoutElement* end;
        int32_t offered;
    };
    std::vector<Place> tables;
    std::vector<std::pair<size_t, CellElement*>> open;  // table index, current cell
    for (LayoutElement* e = f->elements; e; e = e->next) {
        if (LeKind(e) == LEK_TABLE) {
            TableElement* t = (TableElement*)e;
            int32_t avail = 620;
            if (!open.empty()) {
                const TableElement* parent = tables[open.back().first].table;
                avail = open.back().second->boxWidth - 2 * parent->cellpadding;
            }
            const int32_t offered = t->widthValue <= 0 ? avail
                                    : t->widthPercent  ? avail * t->widthValue / 100
                                                       : t->widthValue;
            open.push_back({tables.size(), nullptr});
            tables.push_back({t, nullptr, offered});
        } else if (LeKind(e) == LEK_CELL && !open.empty())
            open.back().second = (CellElement*)e;
        else if (LeKind(e) == LEK_TABLE_END && !open.empty()) {
            tables[open.back().first].end = e;
            open.pop_back();
        }
    }
    ASSERT_EQ(tables.size(), 6u);
    const std::string page = Geometry();
    for (const Place& p : tables) {
        SCOPED_TRACE(LeDumpElement(p.table));
        ASSERT_NE(p.end, nullptr);
        const std::string before = Geometry(p.table, p.end);
        const int32_t x = p.table->cacheX, y = p.table->cacheY;
        ASSERT_EQ(x, +p.table->x);
        ASSERT_EQ(y, +p.table->y);
        int32_t min = 0, w = p.offered, h = availHeight;
        EXPECT_EQ(LayoutTable(p.table, &min, &w, &h, x, y, LAYOUT_PLACE), p.end);
        const int32_t cachedMin = min, cachedWidth = w, cachedHeight = h;
        EXPECT_EQ(cachedWidth, +p.table->contentWidth);
        EXPECT_EQ(Geometry(), page) << "answered from the cache";
        // Afresh.
        for (LayoutElement* e = p.table; e != p.end->next; e = e->next)
            if (LeKind(e) == LEK_TABLE) e->width = 0;
        min = 0, w = p.offered, h = availHeight;
        EXPECT_EQ(LayoutTable(p.table, &min, &w, &h, x, y, LAYOUT_PLACE), p.end);
        EXPECT_EQ(min, cachedMin);
        EXPECT_EQ(w, cachedWidth);
        EXPECT_EQ(h, cachedHeight);
        EXPECT_EQ(Geometry(p.table, p.end), before);
        EXPECT_EQ(Geometry(), page);
        // Moved: from the cache, then afresh at the new place.
        min = 0, w = p.offered, h = availHeight;
        LayoutTable(p.table, &min, &w, &h, x + 7, y + 11, LAYOUT_PLACE);
        const std::string moved = Geometry(p.table, p.end);
        for (LayoutElement* e = p.table; e != p.end->next; e = e->next)
            if (LeKind(e) == LEK_TABLE) e->width = 0;
        min = 0, w = p.offered, h = availHeight;
        LayoutTable(p.table, &min, &w, &h, x + 7, y + 11, LAYOUT_PLACE);
        EXPECT_EQ(Geometry(p.table, p.end), moved);
        EXPECT_NE(moved, before);
        min = 0, w = p.offered, h = availHeight;
        LayoutTable(p.table, &min, &w, &h, x, y, LAYOUT_PLACE);
        EXPECT_EQ(Geometry(), page);
    }
    // And the whole page laid out again comes out the same.
    DocReformatFrame(f);
    EXPECT_EQ(Geometry(), page);
}

// A table that does not fit beside a float is laid out again below it at
// the full width: a table squeezed to its minimum beside the float widens
// to its natural width there, as it would laid out afresh.
TEST_F(Layout, TableMovedBelowAFloatGetsTheWidthOfferedThere) {
    std::string text;
    for (int i = 0; i < 40; i++) text += "word ";
    Show("<img width=300 height=50 align=left><table><tr><td><img width=350 height=10> " + text +
         "</td></tr></table>");
    TableElement* t = Table();
    EXPECT_EQ(+t->y, All(LEK_IMAGE)[0]->y + 50);
    EXPECT_EQ(+t->x, 0);
    EXPECT_EQ(+t->width, 620);
    const std::string page = Geometry();
    t->width = 0;
    int32_t min = 0, w = 620, h = f->viewHeight - 2 * f->marginHeight;
    LayoutTable(t, &min, &w, &h, t->x, t->y, LAYOUT_PLACE);
    EXPECT_EQ(Geometry(), page);
}

// Nested tables wider than what they are offered (half of a cell that is
// only as wide as the table's minimum): each is laid out once for its row
// and moved to its place, not laid out again at every level, which would
// double the work with each level.
TEST_F(Layout, NestedTablesWiderThanTheirOfferAreFoundInTheCache) {
    std::string page;
    for (int i = 0; i < 30; i++) page += "<table width=50%><tr><td>";
    page += "<img width=2000 height=10>";
    for (int i = 0; i < 30; i++) page += "</td></tr></table>";
    Show(page + "after");
    EXPECT_EQ(+Table(0)->width, 2000 + 30 * 8);
    EXPECT_EQ(+Table(29)->width, 2000 + 8);
    EXPECT_EQ(+Text("after")->y, Table(0)->y + Table(0)->contentHeight);
}

// The page is laid out again after every piece as it arrives: what was
// laid out before (positions, sizes, line ends, table caches) never shows
// in the layout of the whole.
TEST_F(Layout, LaidOutAfterEveryPieceAsWhenLaidOutWhole) {
    const std::string pages[] = {
        "<img width=80 height=90 align=left>text <center><table border=1 width=60%><tr><td "
        "rowspan=2>a b c<td colspan=2><table width=50%><tr><td nowrap>x y z</table><tr><td>q"
        "<td><img width=30 height=40 align=right>r s t</table></center><br clear=all>end",
        "<ul><li>one<blockquote>two <nobr>three four five</nobr></blockquote><li>six</ul>"
        "<table height=120 cellspacing=9><tr valign=bottom><td width=90>u<td>v</tr>"
        "<tr><td><hr width=50%><td>w</table>\x8a\xbf\x8a\xbf\x81\x76 tail",
        // The first column widens when the second row arrives: lines of the
        // first cell that started a line before no longer do.
        "<table><tr><td>aa bb cc dd ee ff gg hh ii jj kk ll mm nn oo pp qq rr</td><td><img "
        "width=200 height=5></td></tr><tr><td><img width=250 height=5></td></tr></table>",
    };
    auto lines = [&] {
        std::string out;
        for (const LineRecord* l = f->lines; l; l = l->next)
            out += LeDumpElement(l->first) + " .. " + LeDumpElement(l->last) + " | " +
                   std::to_string(l->x) + " " + std::to_string(l->y) + " " +
                   std::to_string(l->width) + " " + std::to_string(l->height) + "\n";
        return out;
    };
    Width(300);
    for (const std::string& page : pages) {
        SCOPED_TRACE(page);
        Show(page);
        const std::string whole = Geometry(), wholeLines = lines();
        for (size_t piece : {(size_t)7, (size_t)50}) {
            SCOPED_TRACE(piece);
            DocClear(f);
            v.LoadGrowing(f, page, piece);
            ASSERT_FALSE(HasFatalFailure());
            EXPECT_EQ(Geometry(), whole);
            EXPECT_EQ(lines(), wholeLines);
        }
    }
}

// A select list closed after the table it stands in has ended: the list's
// size is known only at its end, when the table's line is no longer the
// last one, and the table is laid out again with it.
TEST_F(Layout, SelectListClosedBelowItsTableIsLaidOutAgainWithItsSize) {
    const std::string page =
        "<form><table border=1><tr><td><select><option>a long option text here</td></tr>"
        "</table><option>b<option>c</select>after words</form>";
    Width(300);
    Show(page);
    const std::string whole = Geometry();
    const LayoutElement* select = All(LEK_CONTROL)[0];
    ASSERT_GT(+select->width, 50);
    EXPECT_GT(+Table()->width, +select->width);
    for (size_t piece = 1; piece < page.size(); piece++) {
        SCOPED_TRACE(piece);
        DocClear(f);
        v.LoadGrowing(f, page, piece);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(Geometry(), whole);
    }
}

// Spans and counts beyond what a table holds: 100 columns, 999 rows, 200
// recorded spans.
TEST_F(Layout, SpansAndCountsAreClampedToTheTableLimits) {
    // A span of 5000 columns covers 100; the columns it adds are empty.
    Show("<table><tr><td colspan=5000>x</td></tr><tr><td>a</td></tr></table>after");
    EXPECT_EQ(+Table()->width, Text("a")->width + 100 * 6 + 2);
    EXPECT_EQ(+Cell(0)->boxWidth, Table()->width - 4);
    // A span of 2000000000 rows covers 999.
    Show("<table><tr><td rowspan=2000000000>x</td></tr></table>after");
    EXPECT_EQ(+Table()->contentHeight, 999 * 6 + 2);
    EXPECT_EQ(+Text("after")->y, Table()->y + Table()->contentHeight);
    // 150 cells in a row: those past the 100th share the last column.
    std::string row = "<table><tr>";
    for (int i = 0; i < 150; i++) row += "<td>c" + std::to_string(i) + "</td>";
    Show(row + "</tr></table>");
    EXPECT_EQ(+Cell(149)->x, +Cell(99)->x);
    EXPECT_GT(+Cell(99)->x, +Cell(98)->x);
    // 1005 rows: those past the 999th share the last row.
    std::string rows = "<table>";
    for (int i = 0; i < 1005; i++) rows += "<tr><td>r</td></tr>";
    Show(rows + "</table>");
    EXPECT_EQ(+Cell(1004)->y, +Cell(998)->y);
    EXPECT_GT(+Cell(998)->y, +Cell(997)->y);
    // 201 spanning cells: the 201st is not recorded and widens nothing.
    std::string spans = "<table>";
    for (int i = 0; i < 200; i++) spans += "<tr><td colspan=2>s</td></tr>";
    spans += "<tr><td colspan=2><img width=300 height=10></td></tr><tr><td>a</td><td>b</td></tr>";
    Show(spans + "</table>");
    EXPECT_LT(+Table()->width, 300);
    Show(
        "<table><tr><td colspan=2><img width=300 height=10></td></tr><tr><td>a</td><td>b</td>"
        "</tr></table>");
    EXPECT_GE(+Table()->width, 300);
}

TEST_F(Layout, StrayTableTagsOutsideATableAreLaidOutAsOrdinaryLines) {
    Show("a</td>b</tr>c</table>d<tr>e<td>f</table></table>g");
    for (const char* t : {"a", "b", "c", "d", "e", "f", "g"}) {
        SCOPED_TRACE(t);
        EXPECT_TRUE(InSomeLine(Text(t)));
    }
    for (LayoutElement* e : All(LEK_TABLE_END)) EXPECT_TRUE(InSomeLine(e));
    EXPECT_GT(+Text("g")->y, +Text("a")->y);
}

// Sizes beyond 16 bits: the tail's 32-bit sizes place what follows and
// make the line records.
TEST_F(Layout, TablesAndCellsTallerThan32767Pixels) {
    std::string rows = "<table>";
    for (int i = 0; i < 40; i++) rows += "<tr><td><img width=10 height=1000></td></tr>";
    Show(rows + "</table>after");
    TableElement* t = Table();
    EXPECT_EQ(+t->contentHeight, 40 * (1000 + 6) + 2);
    EXPECT_EQ(+t->height, 32767);
    const LineRecord* l = LineOf(t);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(+l->height, +t->contentHeight);
    EXPECT_EQ(+Text("after")->y, t->y + t->contentHeight);
    EXPECT_EQ(+Cell(39)->y, t->y + 2 + 39 * 1006);
    EXPECT_GT(+f->documentHeight, 40 * 1006);

    std::string cell = "<table><tr><td>";
    for (int i = 0; i < 40; i++) cell += "<img width=10 height=1000><br>";
    Show(cell + "</td><td>x</td></tr></table>after");
    const CellElement* c = Cell(0);
    EXPECT_EQ(+c->boxHeight, 40 * 1000 + 4);
    EXPECT_EQ(+c->height, 32767);
    const LineRecord* cl = LineOf(c);
    ASSERT_NE(cl, nullptr);
    EXPECT_EQ(+cl->height, +c->boxHeight);
    // The other cell is centred in the tall row.
    EXPECT_EQ(+Text("x")->y, Cell(1)->y + 2 + (40000 - Text("x")->height) / 2);
    EXPECT_EQ(+Text("after")->y, Table()->y + 40000 + 4 + 4);
}

// Tables nested deeper than layout goes keep their content at the table's
// place without lines; the rest of the page is laid out.
TEST_F(Layout, TablesNestedTooDeepAreNotLaidOut) {
    std::string page;
    for (int i = 0; i < 40; i++) page += "<table><tr><td>d" + std::to_string(i) + " ";
    page += "deepest";
    for (int i = 0; i < 40; i++) page += "</td></tr></table>";
    Show(page + "after");
    EXPECT_TRUE(InSomeLine(Text("d31")));
    EXPECT_FALSE(InSomeLine(Text("d32")));
    EXPECT_FALSE(InSomeLine(Text("deepest")));
    EXPECT_TRUE(InSomeLine(Text("after")));
    EXPECT_GT(+Text("after")->y, +Text("d0")->y);
}

TEST_F(Layout, PrintScaleScalesTheRuleAndCellWidthsGivenInPixels) {
    const std::string page = "<hr width=100><table><tr><td width=50>a</td></tr></table>";
    Show(page);
    EXPECT_EQ(+All(LEK_RULE)[0]->width, 100);
    EXPECT_EQ(+Cell(0)->boxWidth, 50 + 4);
    g_LayoutPrintScaleNum = 3;
    g_LayoutPrintScaleDen = 1;
    DocReformatFrame(f);
    if (BR_REDUCED) {
        EXPECT_EQ(+All(LEK_RULE)[0]->width, 100);
        EXPECT_EQ(+Cell(0)->boxWidth, 50 + 4);
    } else {
        EXPECT_EQ(+All(LEK_RULE)[0]->width, 300);
        EXPECT_EQ(+Cell(0)->boxWidth, 150 + 4);
    }
}

#if !defined(__SANITIZE_ADDRESS__)
// Each line record that cannot be had: the load status says so, the
// document is cleared, no line list is kept and nothing is left behind.
TEST_F(Layout, RunningOutOfMemoryForALineClearsTheDocument) {
    const std::string page =
        "one two<br>three<table><tr><td>a</td><td>b<table><tr><td>c</td></tr></table></td>"
        "</tr></table>four";
    Show(page);
    int lines = 0;
    for (LineRecord* l = f->lines; l; l = l->next) lines++;
    ASSERT_GT(lines, 8);
    DocClear(f);
    v.s.Drain();
    // The heap to come back to, once a trace (whose stack keeps its room)
    // has been shown.
    { SCOPED_TRACE("warm-up"); }
    const size_t heap = PageHeapBytes();
    for (int allowed = 0; allowed <= lines; allowed++) {
        // The heap is read outside the trace's scope, which holds a block.
        {
            SCOPED_TRACE(allowed);
            v.Load(f, page, 0);
            LayoutFreeLineList(f->lines);
            f->lines = nullptr;
            g_LoadStatus = LS_DONE;
            s_allocationsLeft = allowed;
            DocLayoutDocument(f);
            s_allocationsLeft = -1;
            if (allowed < lines) {
                EXPECT_EQ(g_LoadStatus, LS_NO_MEMORY);
                EXPECT_EQ(+f->lines, nullptr);
                EXPECT_EQ(+f->elements, nullptr);
            } else {
                EXPECT_EQ(g_LoadStatus, LS_DONE);
                EXPECT_NE(+f->lines, nullptr);
            }
            g_LoadStatus = LS_DONE;
            DocClear(f);
            v.s.Drain();
        }
        ASSERT_EQ(PageHeapBytes(), heap) << allowed << " line records";
    }
}
#endif

}  // namespace
