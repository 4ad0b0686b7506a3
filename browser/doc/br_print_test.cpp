// Page printing on a test PC: pages of our own (text in several fonts, a
// table, a picture, a rule and a list; Japanese text; a long page) printed
// through BrPrintPage to LPT1 (the port written to a host file) or to a
// print file, decoded with the printing tests' decoders and compared pixel
// for pixel with the same pages drawn directly at the printer's resolution
// in every printer language, and checked apart from the painters against
// where the print layout placed the words, the picture (its cells, at its
// scaled size inside its scaled spaces), the table's border and a grey
// cell; the page ranges and the line across a page's bottom; header and
// footer; text the printer's own fonts serve sent as text; a cancelled
// print, a port failing before the document or after its first page and a
// range beyond the document; the print command from the main window's
// menu through its dialogs; and what a print leaves behind.
#include <fcntl.h>
#include <gif_lib.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "br_print_fixture.h"
#include "br_program_fixture.h"
#include "br_msg.h"
#include "br_settings.h"
#include "gfx_internal.h"

// The program's build: the LAN stub.
extern const int g_StubDialUp;
const int g_StubDialUp = 0;

namespace {

int AppendBytes(GifFileType* g, const GifByteType* b, int n) {
    ((std::string*)g->UserData)->append((const char*)b, (size_t)n);
    return n;
}

// A black and white GIF written by giflib: cells of the given size in a
// checker, a black frame around them.
std::string CheckerGif(int width, int height, int cell) {
    std::string out;
    int error = 0;
    GifFileType* g = EGifOpen(&out, AppendBytes, &error);
    EXPECT_NE(g, nullptr);
    if (!g) return out;
    GifColorType c[2] = {{0, 0, 0}, {255, 255, 255}};
    ColorMapObject* map = GifMakeMapObject(2, c);
    EGifPutScreenDesc(g, width, height, 1, 1, map);
    EGifPutImageDesc(g, 0, 0, width, height, false, nullptr);
    std::vector<GifPixelType> row((size_t)width);
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            const bool edge = x == 0 || y == 0 || x == width - 1 || y == height - 1;
            row[(size_t)x] = edge || ((x / cell + y / cell) % 2) ? 0 : 1;
        }
        EGifPutLine(g, row.data(), width);
    }
    EGifCloseFile(g, &error);
    GifFreeMapObject(map);
    return out;
}

// A page of numbered lines over several sheets.
std::string LongPage(int lines) {
    std::string html = "<h2>A long page</h2>";
    for (int i = 1; i <= lines; i++) html += "Line " + std::to_string(i) + " of the long page<br>";
    return html;
}

// Text in several sizes and faces, a bordered table, a picture, a rule and
// a list.
const char kMixedPage[] =
    "<h1>Printed page</h1><h3>A smaller heading</h3>"
    "<p>Plain text on paper with <b>bold</b> and <tt>fixed pitch</tt> words, "
    "<font size=1>small</font> and <font size=6>large</font> ones."
    "<table border=1 cellpadding=3><tr><th>Head</th><th>cells</th></tr>"
    "<tr><td>one</td><td bgcolor=#c0c0c0>two and three</td></tr></table>"
    "<p><img src=\"checker.gif\" width=60 height=40> beside a picture"
    "<hr><ul><li>first item<li>second item</ul><ol><li>numbered</ol>"
    "<form><input name=t value=\"typed text\" size=12> <input type=checkbox checked> "
    "<input type=submit value=Send></form>";

// A rectangle of the print layout in document coordinates (x from the
// paper's left, y down from the document's top; right and bottom
// exclusive).
struct DocBox {
    int32_t left, top, right, bottom;
};

// Where the print layout put an element: its kind and rectangle; a
// table's rows (its content above the first row left out), a cell's box,
// a cell's background, an image's spaces and a text's characters.
struct PlacedElement {
    uint8_t kind;
    DocBox box, inner;
    int32_t background = -1, hspace = 0, vspace = 0;
    std::string text;
};

// The print layout's lines (each one's document y, height and text) and
// the elements it placed, with the page geometry, from the steps of a
// print on a direct page.
struct PrintGeometry {
    int32_t pageWidth = 0, pageHeight = 0, margin = 0, view = 0, charWidth = 0;
    std::vector<std::pair<int32_t, int32_t>> lines;  // y, height
    std::vector<std::string> lineTexts;
    std::vector<PlacedElement> elements;
};
PrintGeometry Geometry(PrintView& v) {
    PrintGeometry g;
    int32_t w = 0, h = 0, dpi = 0;
    v.PageSize(&w, &h, &dpi);
    PrnDirectPage page;
    page.Make(w, h);
    g_BrPrint.pageWidth = w;
    g_BrPrint.pageHeight = h;
    g_BrPrint.resolution = dpi;
    Frame* f = g_TopFrame;
    BrSetupPrinterFonts(page.ps, f);
    BrBeginPrintLayout(page.ps, f);
    g.pageWidth = w;
    g.pageHeight = h;
    g.charWidth = g_BrPrint.charWidth;
    g.margin = f->marginHeight;
    g.view = f->viewHeight;
    for (LineRecord* l = f->lines; l; l = l->next) {
        g.lines.push_back({+l->y, +l->height});
        std::string text;
        for (LayoutElement* e = l->first; e; e = e->next) {
            if ((LeKind(e) == LEK_TEXT || LeKind(e) == LEK_LINK_TEXT) && ((TextElement*)e)->text)
                text += ((TextElement*)e)->text;
            if (e == l->last) break;
        }
        g.lineTexts.push_back(text);
    }
    for (LayoutElement* e = f->elements; e; e = e->next) {
        PlacedElement p;
        p.kind = LeKind(e);
        const int32_t x = e->x + f->marginWidth;
        p.box = {x, e->y, x + e->width, e->y + e->height};
        p.inner = p.box;
        if (p.kind == LEK_TEXT || p.kind == LEK_LINK_TEXT) {
            if (((TextElement*)e)->text) p.text = ((TextElement*)e)->text;
        } else if (p.kind == LEK_IMAGE) {
            p.hspace = ((ImageElement*)e)->hspace;
            p.vspace = ((ImageElement*)e)->vspace;
        } else if (p.kind == LEK_TABLE) {
            const TableElement* t = (const TableElement*)e;
            p.inner = {x, e->y + t->aboveHeight, x + t->columnTotal, e->y + t->contentHeight};
        } else if (p.kind == LEK_CELL) {
            const CellElement* c = (const CellElement*)e;
            p.inner = {x, e->y, x + c->boxWidth, e->y + c->boxHeight};
            p.background = c->background;
        } else {
            continue;
        }
        g.elements.push_back(p);
    }
    BrEndPrintLayout(f);
    BrDeletePrinterFonts(page.ps);
    page.Free();
    return g;
}

// Ink of a picture in rows [top, bottom) (rows counted from the top).
size_t InkRows(const PrnPicture& p, int32_t top, int32_t bottom) {
    size_t n = 0;
    for (int32_t y = top < 0 ? 0 : top; y < bottom && y < p.h; y++)
        for (int32_t x = 0; x < p.w; x++) n += p.At(x, y);
    return n;
}

// Paper (the decoded page) seen in document coordinates of page 1: x from
// the paper's left plus the printable area's offset, y below the header
// band.
struct PaperPage {
    const PrnPicture& p;
    int32_t ox, oy, margin;
    bool At(int32_t x, int32_t y) const { return p.At(x + ox, y + oy + margin); }
    size_t Ink(const DocBox& b) const {
        size_t n = 0;
        for (int32_t y = b.top; y < b.bottom; y++)
            for (int32_t x = b.left; x < b.right; x++) n += At(x, y);
        return n;
    }
};
PaperPage PaperOf(const PrnPicture& p, const PrintView& v, const PrintGeometry& g) {
    int32_t ox = 0, oy = 0;
    PrintView::Offset(v.setup.type, &ox, &oy);
    return PaperPage{p, ox, oy, g.margin};
}

// The checker picture of CheckerGif(w, h, cell) stretched into box: its
// frame along the box's edges and every inner cell's middle inked as the
// picture has it; the given spaces around it (the element's box less the
// picture's) without ink.
::testing::AssertionResult CheckerAt(const PaperPage& page, const DocBox& box, int32_t w, int32_t h,
                                     int32_t cell, const DocBox& element) {
    const int32_t bw = box.right - box.left, bh = box.bottom - box.top;
    size_t wrong = 0;
    for (int32_t x = box.left; x < box.right; x++)
        wrong += !page.At(x, box.top) + !page.At(x, box.bottom - 1);
    for (int32_t y = box.top; y < box.bottom; y++)
        wrong += !page.At(box.left, y) + !page.At(box.right - 1, y);
    if (wrong)
        return ::testing::AssertionFailure() << wrong << " pixels of the picture's frame missing";
    int cells = 0;
    for (int32_t sy = cell / 2; sy < h - 1; sy += cell)
        for (int32_t sx = cell / 2; sx < w - 1; sx += cell) {
            const bool black = (sx / cell + sy / cell) % 2 == 1;
            const int32_t x = box.left + (2 * sx + 1) * bw / (2 * w);
            const int32_t y = box.top + (2 * sy + 1) * bh / (2 * h);
            wrong += page.At(x, y) != black;
            cells++;
        }
    if (wrong) return ::testing::AssertionFailure() << wrong << " of " << cells << " cells wrong";
    const DocBox spaces[4] = {{element.left, element.top, element.right, box.top},
                              {element.left, box.bottom, element.right, element.bottom},
                              {element.left, box.top, box.left, box.bottom},
                              {box.right, box.top, element.right, box.bottom}};
    for (const DocBox& b : spaces)
        if (size_t n = page.Ink(b))
            return ::testing::AssertionFailure() << n << " pixels inked in the picture's spaces";
    return ::testing::AssertionSuccess();
}

// Page 1 of a page holds what the print layout placed on it, seen without
// the painters: the 60 x 40 checker picture (cells of 5) at its element's
// scaled rectangle, each bordered table's border along its rows'
// rectangle, a grey cell's halftone in its box beside its words, and ink
// in every word's rectangle.
::testing::AssertionResult HoldsTheLayout(const PrnPicture& picture, const PrintView& v,
                                          const PrintGeometry& g, int32_t dpi) {
    const PaperPage page = PaperOf(picture, v, g);
    int images = 0, tables = 0, greys = 0, words = 0;
    for (const PlacedElement& e : g.elements) {
        if (e.box.bottom > g.view) continue;  // not on page 1
        if (e.kind == LEK_IMAGE) {
            const int32_t hs = e.hspace * dpi / 100, vs = e.vspace * dpi / 100;
            const DocBox box = {e.box.left + hs, e.box.top + vs, e.box.right - hs,
                                e.box.bottom - vs};
            if (std::abs(box.right - box.left - 60 * dpi / 100) > 1 ||
                std::abs(box.bottom - box.top - 40 * dpi / 100) > 1)
                return ::testing::AssertionFailure()
                       << "the picture's box is " << box.right - box.left << " x "
                       << box.bottom - box.top;
            ::testing::AssertionResult r = CheckerAt(page, box, 60, 40, 5, e.box);
            if (!r) return r << " (picture " << images << ")";
            images++;
        } else if (e.kind == LEK_TABLE) {
            const DocBox& b = e.inner;
            size_t missing = 0;
            for (int32_t x = b.left; x < b.right; x++)
                missing += !page.At(x, b.top) + !page.At(x, b.bottom - 1);
            for (int32_t y = b.top; y < b.bottom; y++)
                missing += !page.At(b.left, y) + !page.At(b.right - 1, y);
            if (missing)
                return ::testing::AssertionFailure()
                       << missing << " pixels of table " << tables << "'s border missing";
            tables++;
        } else if (e.kind == LEK_CELL && e.background != -1) {
            // Inside the cell's border, apart from its words.
            size_t area = 0, ink = 0;
            for (int32_t y = e.inner.top + 2; y < e.inner.bottom - 2; y++)
                for (int32_t x = e.inner.left + 2; x < e.inner.right - 2; x++) {
                    bool word = false;
                    for (const PlacedElement& t : g.elements)
                        word |= (t.kind == LEK_TEXT || t.kind == LEK_LINK_TEXT) &&
                                x >= t.box.left && x < t.box.right && y >= t.box.top &&
                                y < t.box.bottom;
                    if (word) continue;
                    area++;
                    ink += page.At(x, y);
                }
            if (area == 0 || ink < area / 10 || ink > area / 2)
                return ::testing::AssertionFailure()
                       << "the grey cell took " << ink << " ink on " << area << " pixels";
            greys++;
        } else if ((e.kind == LEK_TEXT || e.kind == LEK_LINK_TEXT) &&
                   e.text.find_first_not_of(' ') != std::string::npos) {
            if (!page.Ink(e.box))
                return ::testing::AssertionFailure() << "no ink for \"" << e.text << "\"";
            words++;
        }
    }
    if (!images || !tables || !greys || !words)
        return ::testing::AssertionFailure()
               << images << " pictures, " << tables << " tables, " << greys << " grey cells, "
               << words << " words on page 1";
    return ::testing::AssertionSuccess();
}

struct Language {
    const char* name;
    int type, dpi;
};
const Language kLanguages[] = {
    {"lips", 0, 150},        {"pcl", 1, 150},     {"pcl_pjl", 2, 150},     {"pcl_300", 3, 300},
    {"maker_page", 4, 240},  {"escpage", 5, 150}, {"escpage_300", 6, 300}, {"maker_dot", 7, 180},
    {"maker_kanji", 8, 180}, {"escp24", 9, 180},
};

struct PrintLanguages : ::testing::TestWithParam<Language> {};

// Every printer language: the page decodes to the page drawn directly, and
// the drawing holds the text, the table's border, the grey cell and the
// picture's cells where the print layout placed them; a sheet of a long
// page decodes as drawn too.
TEST_P(PrintLanguages, MixedPagePrintsAsDrawn) {
    PrintView v;
    v.StartPrint(PrintSetup::Of(GetParam().type, GetParam().dpi));
    v.PutDos("C:\\CHECKER.GIF", CheckerGif(60, 40, 5));
    v.Open(kMixedPage);
    EXPECT_TRUE(v.PrintsAsDrawn(1));
    // What the paper holds, against the print layout's places.
    PrnPicture got;
    ASSERT_TRUE(v.Decode(v.Print(1, 1), v.Direct(1), &got));
    EXPECT_TRUE(HoldsTheLayout(got, v, Geometry(v), v.setup.dpi));
    v.Open(LongPage(100));
    EXPECT_TRUE(v.PrintsAsDrawn(2));
    EXPECT_TRUE(v.driver.unexpected.empty());
}

INSTANTIATE_TEST_SUITE_P(Print, PrintLanguages, ::testing::ValuesIn(kLanguages),
                         [](const ::testing::TestParamInfo<Language>& i) {
                             return std::string(i.param.name);
                         });

// Japanese text on code page 932, on the shipped printer's language and on
// a page printer's.
TEST(PrintJapanese, KanjiAndKanaPrintAsDrawn) {
    for (const Language& l : {Language{"escp24", 9, 180}, Language{"pcl_300", 3, 300}}) {
        SCOPED_TRACE(l.name);
        PrintView v;
        PrintSetup p;
        p.type = l.type;
        p.dpi = l.dpi;
        p.codePage = 932;
        v.StartPrint(p);
        v.Open(
            "<h1>\x8c\xa9\x8f\x6f\x82\xb5</h1>"
            "<p>\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x95\xb6\x8f\xcd\x81\x42<b>\x91\xbe\x8e\x9a</b> "
            "and Latin words<p><tt>fixed \x82\xd0\x82\xe7\x82\xaa\x82\xc8</tt>");
        EXPECT_TRUE(v.PrintsAsDrawn(1));
        EXPECT_GT(v.Direct(1).Count(), 800u);
        EXPECT_TRUE(v.driver.unexpected.empty());
    }
}

// The form feeds of PCL output outside its commands and their data: the
// pages it printed.
int PclPages(const std::vector<uint8_t>& d) {
    int pages = 0;
    for (size_t i = 0; i < d.size();) {
        const uint8_t c = d[i];
        if (c == 0x0C) {
            pages++;
            i++;
            continue;
        }
        if (c != 0x1B || i + 1 >= d.size()) {
            i++;
            continue;
        }
        const uint8_t k = d[i + 1];
        i += 2;
        if (k < 0x21 || k > 0x2F) continue;  // a two-character command
        // A parameterised command: a group character, then values each
        // ended by a parameter character; "W" carries that many bytes.
        if (i < d.size() && d[i] >= 0x60 && d[i] <= 0x7E) i++;
        for (;;) {
            long value = 0;
            while (i < d.size() && (isdigit(d[i]) || d[i] == '+' || d[i] == '-' || d[i] == '.')) {
                if (isdigit(d[i])) value = value * 10 + (d[i] - '0');
                i++;
            }
            if (i >= d.size()) return pages;
            const uint8_t term = d[i++];
            if (term == 'W' || term == 'w') i += (size_t)value;
            if (term >= 0x40 && term <= 0x5E) break;
            if (term < 0x60 || term > 0x7E) break;
        }
    }
    return pages;
}

struct PrintRanges : ::testing::Test {
    PrintView v;
    void SetUp() override {
        PrintSetup p;  // PCL at 150 dpi
        v.StartPrint(p);
        // Three sheets.
        v.Open(LongPage(120));
    }
};

// The default range prints the three pages and no empty fourth; each page
// alone decodes to the page drawn directly; a range from page 5 prints
// nothing and says so.
TEST_F(PrintRanges, ThreePagesAndNoFourth) {
    const std::vector<uint8_t> all = v.Print(1, 9999);
    EXPECT_EQ(PclPages(all), 3);
    for (int32_t n = 1; n <= 3; n++) {
        SCOPED_TRACE(n);
        EXPECT_TRUE(v.PrintsAsDrawn(n));
        EXPECT_EQ(PclPages(v.Print(n, n)), 1);
    }
    // Pages 2 to 3, and 2 to a last page beyond the document.
    EXPECT_EQ(PclPages(v.Print(2, 3)), 2);
    EXPECT_EQ(PclPages(v.Print(2, 9999)), 2);
    EXPECT_TRUE(v.driver.unexpected.empty());
}

TEST_F(PrintRanges, RangeBeyondTheDocumentAbortsWithMessage54) {
    std::string text, title;
    v.driver.AnswerBox(&text, &title);
    const std::vector<uint8_t> out = v.Print(5, 9999);
    EXPECT_EQ(text, BrGetMessageText(54));
    EXPECT_EQ(title, BrGetMessageText(49));
    EXPECT_EQ(PclPages(out), 0);
    PrnPicture got, like;
    like.Make(1300, 1800);
    v.Decode(out, like, &got);
    EXPECT_EQ(got.Count(), 0u);
    EXPECT_TRUE(v.driver.steps.empty());
    EXPECT_TRUE(v.driver.unexpected.empty());
}

// A document whose lines end in the bottom margin's reach of a sheet's end
// takes no blank sheet after it: 65 lines of the largest size fill two
// sheets (the line across the first one's bottom moved to the second) and
// end above the second sheet's band bottom, while the document's height,
// its bottom margin included, reaches below it. Page 3 is beyond the
// document.
TEST(PrintRangesCut, NoBlankSheetForTheBottomMargin) {
    PrintView v;
    v.StartPrint(PrintSetup{});
    std::string html;
    for (int i = 1; i <= 65; i++) html += "<font size=7>Big " + std::to_string(i) + "</font><br>";
    v.Open(html);
    const PrintGeometry g = Geometry(v);
    const int32_t end = g.lines.back().first + g.lines.back().second;
    int32_t second = -1;  // the second sheet's top: the line across the first one's bottom
    for (auto& l : g.lines)
        if (l.first < g.view && l.first + l.second > g.view) second = l.first;
    ASSERT_GE(second, 0);
    ASSERT_LE(end, second + g.view);
    ASSERT_GT(end + g.margin, second + g.view);
    EXPECT_EQ(PclPages(v.Print(1, 9999)), 2);
    std::string text;
    v.driver.AnswerBox(&text);
    EXPECT_EQ(PclPages(v.Print(3, 3)), 0);
    EXPECT_EQ(text, BrGetMessageText(54));
    EXPECT_TRUE(v.PrintsAsDrawn(2));
    EXPECT_TRUE(v.driver.unexpected.empty()) << v.driver.unexpected[0];
}

// The line across the first page's printable bottom is printed whole at
// the top of the second page, and nothing of it on the first: page 2's
// first rows are those of a page whose text begins with that line.
TEST_F(PrintRanges, LineAcrossThePageBottomPrintsWholeOnTheNextPage) {
    const PrintGeometry g = Geometry(v);
    ASSERT_GT(g.view, 0);
    // Page 1's band ends at document y view.
    int32_t y = -1, height = 0;
    std::string text;
    for (size_t i = 0; i < g.lines.size(); i++)
        if (g.lines[i].first < g.view && g.lines[i].first + g.lines[i].second > g.view) {
            y = g.lines[i].first;
            height = g.lines[i].second;
            text = g.lineTexts[i];
        }
    ASSERT_GE(y, 0) << "no line crosses the first page's bottom";
    int n = 0;
    ASSERT_EQ(sscanf(text.c_str(), "Line %d", &n), 1) << text;
    int32_t ox = 0, oy = 0;
    PrintView::Offset(v.setup.type, &ox, &oy);
    // Page rows (from the paper's top) of document y on page 1.
    const int32_t row = oy + g.margin + y, bandBottom = oy + g.margin + g.view;
    PrnPicture first, second;
    ASSERT_TRUE(v.Decode(v.Print(1, 1), v.Direct(1), &first));
    ASSERT_TRUE(v.Decode(v.Print(2, 2), v.Direct(2), &second));
    EXPECT_EQ(InkRows(first, row, bandBottom), 0u);
    EXPECT_GT(InkRows(first, row - height, row), 50u);  // the line before it
    EXPECT_EQ(InkRows(second, 0, oy + g.margin), 0u);
    // A page beginning with that line.
    std::string html;
    for (int i = n; i <= 120; i++) html += "Line " + std::to_string(i) + " of the long page<br>";
    v.Open(html);
    const PrintGeometry h = Geometry(v);
    ASSERT_FALSE(h.lines.empty());
    ASSERT_EQ(h.lines[0].second, height);
    ASSERT_EQ(h.lineTexts[0], text);
    PrnPicture alone;
    ASSERT_TRUE(v.Decode(v.Print(1, 1), v.Direct(1), &alone));
    const int32_t from = oy + h.margin + h.lines[0].first;
    size_t diff = 0;
    for (int32_t r = 0; r < height; r++)
        for (int32_t x = 0; x < second.w; x++)
            diff += second.At(x, oy + g.margin + r) != alone.At(x, from + r);
    EXPECT_EQ(diff, 0u);
    EXPECT_GT(InkRows(second, oy + g.margin, oy + g.margin + height), 50u);
    EXPECT_TRUE(v.driver.unexpected.empty());
}

// A picture with spaces around it prints at its own size scaled, inside
// its spaces scaled alike: 60 x 40 with spaces of 20 at 180 dpi is 108 x
// 72 at 36 from its element's edges, the spaces blank.
TEST(PrintPicture, SpacesScaleWithThePicture) {
    PrintView v;
    v.StartPrint(PrintSetup::Of(9, 180));
    v.PutDos("C:\\CHECKER.GIF", CheckerGif(60, 40, 5));
    const struct { int hspace, vspace; } cases[] = {{0, 0}, {20, 0}, {0, 20}, {20, 20}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.hspace) + " " + std::to_string(c.vspace));
        v.Open("<img src=\"checker.gif\" width=60 height=40 hspace=" + std::to_string(c.hspace) +
               " vspace=" + std::to_string(c.vspace) + ">");
        const PrintGeometry g = Geometry(v);
        const PlacedElement* image = nullptr;
        for (const PlacedElement& e : g.elements)
            if (e.kind == LEK_IMAGE) image = &e;
        ASSERT_NE(image, nullptr);
        ASSERT_EQ(image->box.right - image->box.left, (60 + 2 * c.hspace) * 180 / 100);
        ASSERT_EQ(image->box.bottom - image->box.top, (40 + 2 * c.vspace) * 180 / 100);
        const int32_t hs = c.hspace * 180 / 100, vs = c.vspace * 180 / 100;
        const DocBox box = {image->box.left + hs, image->box.top + vs, image->box.left + hs + 108,
                            image->box.top + vs + 72};
        PrnPicture got;
        ASSERT_TRUE(v.Decode(v.Print(1, 1), v.Direct(1), &got));
        const PaperPage page = PaperOf(got, v, g);
        EXPECT_TRUE(CheckerAt(page, box, 60, 40, 5, image->box));
        // Nothing else on the sheet.
        EXPECT_EQ(page.Ink(box), got.Count());
        EXPECT_TRUE(v.PrintsAsDrawn(1));
    }
    EXPECT_TRUE(v.driver.unexpected.empty());
}

// Header and footer: the URL at the top left, "- n -" centred at the
// bottom, each in its band; the pages as drawn directly.
TEST_F(PrintRanges, HeaderAndFooter) {
    const PrintGeometry g = Geometry(v);
    const uint8_t flags = g_SettingFlags1;
    const int32_t ox = g_printer_caps[1][5], oy = g_printer_caps[1][6];
    for (int n = 1; n <= 2; n++) {
        SCOPED_TRACE(n);
        PrnPicture none, both;
        g_SettingFlags1 = (uint8_t)(flags & ~(SF1_PRINTURL | SF1_PRINTPAGE));
        ASSERT_TRUE(v.Decode(v.Print(n, n), v.Direct(n), &none));
        EXPECT_EQ(InkRows(none, 0, oy + g.margin), 0u);
        EXPECT_EQ(InkRows(none, oy + g.pageHeight - g.margin, none.h), 0u);
        g_SettingFlags1 = (uint8_t)(flags | SF1_PRINTURL | SF1_PRINTPAGE);
        EXPECT_TRUE(v.PrintsAsDrawn(n));
        ASSERT_TRUE(v.Decode(v.Print(n, n), v.Direct(n), &both));
        EXPECT_GT(InkRows(both, oy, oy + g.margin), 100u);
        EXPECT_GT(InkRows(both, oy + g.pageHeight - g.margin, both.h), 20u);
        // Between the bands the page is the same.
        int32_t minX = both.w, maxX = 0, headMin = both.w;
        for (int32_t y = oy + g.margin; y < oy + g.pageHeight - g.margin; y++)
            for (int32_t x = 0; x < both.w; x++) ASSERT_EQ(both.At(x, y), none.At(x, y));
        for (int32_t y = oy + g.pageHeight - g.margin; y < both.h; y++)
            for (int32_t x = 0; x < both.w; x++)
                if (both.At(x, y)) {
                    minX = std::min(minX, x);
                    maxX = std::max(maxX, x);
                }
        for (int32_t y = oy; y < oy + g.margin; y++)
            for (int32_t x = 0; x < both.w; x++)
                if (both.At(x, y)) headMin = std::min(headMin, x);
        // The footer five character widths left of the page's middle, the
        // header at its left edge (a glyph's bearing aside).
        EXPECT_LE(std::abs(minX - (ox + (g.pageWidth - 5 * g.charWidth) / 2)), 3)
            << minX << ".." << maxX;
        EXPECT_GT(maxX, ox + g.pageWidth / 2);
        EXPECT_LE(headMin - ox, 3);
    }
    g_SettingFlags1 = flags;
    EXPECT_TRUE(v.driver.unexpected.empty());
}

// The header's URL is the document's, the footers' numbers the pages':
// the footers of pages 1 and 2 differ, the headers do not.
TEST_F(PrintRanges, FooterNumbersThePages) {
    const PrintGeometry g = Geometry(v);
    const uint8_t flags = g_SettingFlags1;
    g_SettingFlags1 = (uint8_t)(flags | SF1_PRINTURL | SF1_PRINTPAGE);
    const int32_t oy = g_printer_caps[1][6];
    PrnPicture p1, p2, again;
    ASSERT_TRUE(v.Decode(v.Print(1, 1), v.Direct(1), &p1));
    ASSERT_TRUE(v.Decode(v.Print(2, 2), v.Direct(2), &p2));
    ASSERT_TRUE(v.Decode(v.Print(1, 2), v.Direct(1), &again));
    g_SettingFlags1 = flags;
    size_t headDiff = 0, footDiff = 0;
    for (int32_t y = 0; y < p1.h; y++)
        for (int32_t x = 0; x < p1.w; x++) {
            if (y < oy + g.margin) headDiff += p1.At(x, y) != p2.At(x, y);
            if (y >= oy + g.pageHeight - g.margin) footDiff += p1.At(x, y) != p2.At(x, y);
        }
    EXPECT_EQ(headDiff, 0u);
    EXPECT_GT(footDiff, 10u);
    // Page 1 of the range 1 to 2 is page 1 printed alone.
    EXPECT_EQ(PrnPictureDiff(p1, again, 0, 0), 0u);
}

// The text a printer font serves reaches the printer as text: PCL cursor
// moves each followed by a character, spelling the page's words; the raster
// carries no ink for it.
TEST(PrintText, PrinterFontsTakeTheTextAsText) {
    PrintView v;
    PrintSetup p;
    p.printerFonts = true;
    v.StartPrint(p);
    v.Open("<p>Plain words<p><tt>Fixed</tt>");
    const std::vector<uint8_t> out = v.Print(1, 1);
    std::string chars;
    const std::string o(out.begin(), out.end());
    for (size_t at = o.find("\x1b*p"); at != std::string::npos; at = o.find("\x1b*p", at + 3)) {
        int x = 0, y = 0, used = 0;
        if (sscanf(o.c_str() + at + 3, "%dx%dY%n", &x, &y, &used) == 2 && used > 0 &&
            at + 3 + used < o.size() && o[at + 3 + used] != 0x1B)
            chars += o[at + 3 + used];
    }
    EXPECT_NE(chars.find("Plain words"), std::string::npos) << chars;
    EXPECT_NE(chars.find("Fixed"), std::string::npos) << chars;
    PrnPicture got, like;
    like.Make(1300, 1800);
    ASSERT_TRUE(v.Decode(out, like, &got));
    EXPECT_EQ(got.Count(), 0u);
}

// Every language with printer fonts: the page's words reach the printer as
// characters (in their order, Japanese ones in the language's own code) and
// the raster holds no ink for them. The Western faces are LIPS's and PCL's;
// the maker's page printers and ESC/Page hold Japanese faces.
TEST(PrintText, EveryLanguageWithPrinterFontsTakesText) {
    const std::string kJapanese = "<p>\x93\xfa\x96\x7b";  // two kanji
    const struct {
        Language l;
        int codePage;
        std::string html;
        std::vector<std::string> sent;  // in this order
    } cases[] = {
        {{"lips", 0, 150},
         850,
         "<p>Plain words",
         {"P", "l", "a", "i", "n", "w", "o", "r", "d", "s"}},
        {{"pcl_300", 3, 300},
         850,
         "<p>Plain words",
         {"P", "l", "a", "i", "n", "w", "o", "r", "d", "s"}},
        {{"maker_page", 4, 240}, 932, kJapanese, {"\x93\xfa", "\x96\x7b"}},
        {{"escpage", 5, 150}, 932, kJapanese, {"F|", "K\\"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.l.name);
        PrintView v;
        PrintSetup p;
        p.type = c.l.type;
        p.dpi = c.l.dpi;
        p.codePage = c.codePage;
        p.printerFonts = true;
        v.StartPrint(p);
        v.Open(c.html);
        const std::vector<uint8_t> out = v.Print(1, 1);
        const std::string o(out.begin(), out.end());
        size_t at = 0;
        for (const std::string& piece : c.sent) {
            at = o.find(piece, at);
            ASSERT_NE(at, std::string::npos) << piece;
            at += piece.size();
        }
        PrnPicture got, like;
        like.Make(2600, 3600);
        ASSERT_TRUE(v.Decode(out, like, &got));
        EXPECT_EQ(got.Count(), 0u);
        EXPECT_TRUE(v.driver.unexpected.empty());
    }
}

// What a print leaves: no heap block, no graphics block, the screen's
// layout (every line and element where it was) and picture as before, the
// frame's font table and the painters' state.
struct LayoutShot {
    std::vector<int32_t> values;
    bool operator==(const LayoutShot& o) const { return values == o.values; }
};
LayoutShot ShotOf(Frame* f) {
    LayoutShot s;
    for (LineRecord* l = f->lines; l; l = l->next)
        for (int32_t v : {l->x, l->y, l->height, (int32_t)l->width}) s.values.push_back(v);
    for (LayoutElement* e = f->elements; e; e = e->next)
        for (int32_t v : {(int32_t)e->x, (int32_t)e->y, (int32_t)e->width, (int32_t)e->height})
            s.values.push_back(v);
    for (int32_t v :
         {f->documentWidth, f->documentHeight, f->viewWidth, f->viewHeight, f->contentWidth,
          f->contentHeight, (int32_t)f->marginHeight, f->scrollX, f->scrollY, f->viewBottom,
          (int32_t)f->textColour, (int32_t)f->backgroundColour, (int32_t)f->linkColour})
        s.values.push_back(v);
    for (uint16_t id : f->fontTable) s.values.push_back(id);
    return s;
}

TEST(PrintLeaves, NothingBehindAndTheScreenAsBefore) {
    PrintView v;
    v.StartPrint(PrintSetup::Of(9, 180));
    v.PutDos("C:\\CHECKER.GIF", CheckerGif(60, 40, 5));
    v.Open(std::string(kMixedPage) + LongPage(60) +
           "<form><input name=t value=typed size=8> <input type=checkbox checked>"
           "<select name=s><option>one<option selected>two</select></form>");
    Frame* f = g_TopFrame;
    DocScrollTo(f, 0, 40);
    v.s.Drain();
    const std::vector<uint32_t> before = v.Screen();
    const LayoutShot layout = ShotOf(f);
    const int32_t light = g_PageView.bevelLight, dark = g_PageView.bevelDark;
    v.Print();  // the first print settles what printing keeps
    v.s.Drain();
    const size_t heap = PageHeapBytes();
    const uint32_t gfx = GfxLiveBlocks();
    size_t printed = 0;
    {
        printed = v.Print().size();  // the bytes gone before the heap is weighed
        v.s.Drain();
    }
    EXPECT_GT(printed, 1000u);
    EXPECT_EQ(PageHeapBytes(), heap);
    EXPECT_EQ(GfxLiveBlocks(), gfx);
    EXPECT_EQ(g_BrPrint.printerList, nullptr);
    EXPECT_EQ(g_DocPrinting, 0);
    EXPECT_EQ(g_PageView.printerFonts, 0);
    EXPECT_EQ(g_PageView.bevelLight, light);
    EXPECT_EQ(g_PageView.bevelDark, dark);
    EXPECT_EQ(g_LayoutPrintScaleNum, 1);
    EXPECT_EQ(g_LayoutPrintScaleDen, 1);
    EXPECT_TRUE(ShotOf(f) == layout);
    EXPECT_TRUE(v.Screen() == before);
    EXPECT_TRUE(v.RepaintLeavesNothing());
    EXPECT_TRUE(v.Screen() == before);
    EXPECT_TRUE(v.driver.unexpected.empty());
}

// ---- Print files, a failing port and a cancelled print

struct PrintFiles : ::testing::Test {
    PrintView v;
    void SetUp() override {
        PrintSetup p;
        p.port = 0;
        v.StartPrint(p);
        v.PutDos("C:\\OUT.PRN", "the old print file");
    }
    // The print-file dialog answered with OUT.PRN, and the question whether
    // to replace it with OK.
    void ChooseOutPrn() {
        v.driver.On(VU_FILEDLG_DIALOG, [](VuHandle d) {
            VuSetWindowText(VuWindowFromId(d, VU_FDID_NAME), "");
            VuSetFocus(VU_HWND_DESKTOP, VuWindowFromId(d, VU_FDID_NAME));
        });
        std::vector<uint16_t> keys = brtest::Keys("C:\\OUT.PRN");
        keys.push_back(0x1C0D);
        v.driver.Keys(VU_FILEDLG_DIALOG, keys);
        v.driver.AnswerBox();  // replace it
    }
    std::string Old() {
        const std::vector<uint8_t> d = v.ReadDrive("OUT.PRN");
        return std::string(d.begin(), d.end());
    }
    // The names of drive C's root.
    std::vector<std::string> Files() {
        std::vector<std::string> out;
        for (const std::string& n : TestFindFiles(PcTestDrivePath(2), {""})) out.push_back(n);
        return out;
    }
};

// A finished print replaces the old file with the page as drawn.
TEST_F(PrintFiles, PrintFileHoldsThePageAsDrawn) {
    v.Open(LongPage(10));
    const PrnPicture want = v.Direct(1);
    const std::vector<std::string> files = Files();
    ChooseOutPrn();
    v.Range(1, 9999);
    BrPrintPage(v.client, g_TopFrame);
    v.s.Drain();
    PrnPicture got;
    ASSERT_TRUE(v.Decode(v.ReadDrive("OUT.PRN"), want, &got));
    EXPECT_EQ(PrnPictureDiff(want, got, 0, 0), 0u);
    EXPECT_EQ(Files(), files);  // no side file left
    EXPECT_TRUE(v.driver.steps.empty());
    EXPECT_TRUE(v.driver.unexpected.empty());
}

// A print file that does not end: the box's message, the job aborted, the
// old print file as it was and no side file left. A range beyond the
// document is refused (54); the progress window's Cancel during the second
// page reports the print as not ended (53).
struct KeptFileCase {
    const char* name;
    int lines;      // of the page printed
    int32_t first;  // page of the range
    bool cancel;    // Esc on the progress window
    int message;
};
const KeptFileCase kKeptFileCases[] = {
    {"RangeBeyondTheDocumentLeavesTheOldFile", 10, 5, false, 54},
    {"CancelLeavesTheOldFile", 120, 1, true, 53},
};
struct PrintFilesKept : PrintFiles, ::testing::WithParamInterface<KeptFileCase> {};
TEST_P(PrintFilesKept, OldFileAsItWas) {
    const KeptFileCase& c = GetParam();
    v.Open(LongPage(c.lines));
    const std::vector<std::string> files = Files();
    ChooseOutPrn();
    // The progress window (its frame 1201) takes Esc as Cancel.
    if (c.cancel) v.driver.Keys(1201, {0x011B});
    std::string text;
    v.driver.AnswerBox(&text);
    v.Range(c.first, 9999);
    BrPrintPage(v.client, g_TopFrame);
    v.s.Drain();
    EXPECT_EQ(text, BrGetMessageText(c.message));
    EXPECT_EQ(Old(), "the old print file");
    EXPECT_EQ(Files(), files);
    EXPECT_TRUE(v.driver.steps.empty());
    EXPECT_TRUE(v.driver.unexpected.empty());
}
INSTANTIATE_TEST_SUITE_P(PrintFiles, PrintFilesKept, ::testing::ValuesIn(kKeptFileCases),
                         [](const ::testing::TestParamInfo<KeptFileCase>& i) {
                             return std::string(i.param.name);
                         });

// A port that does not work: the printer's status box answered Cancel, the
// document not started (52), nothing held afterwards and the screen's
// layout back.
TEST(PrintPort, FailingPortEndsThePrintCleanly) {
    PrintView v;
    v.StartPrint(PrintSetup{});
    v.Open(LongPage(10));
    const LayoutShot layout = ShotOf(g_TopFrame);
    const std::vector<uint32_t> screen = v.Screen();
    std::vector<uint16_t> screenFonts(std::begin(g_TopFrame->fontTable),
                                      std::end(g_TopFrame->fontTable));
    // The port's host file is a folder: it cannot be opened.
    remove(v.lptPath.c_str());
    ASSERT_EQ(mkdir(v.lptPath.c_str(), 0700), 0);
    std::string status, notStarted;
    v.driver.CancelBox(&status);
    v.driver.AnswerBox(&notStarted);
    v.Range(1, 9999);
    BrPrintPage(v.client, g_TopFrame);
    // Before any paint: nothing of the printer's fonts in the frame.
    EXPECT_EQ(
        std::vector<uint16_t>(std::begin(g_TopFrame->fontTable), std::end(g_TopFrame->fontTable)),
        screenFonts);
    EXPECT_EQ(g_PageView.printerFonts, 0);
    v.s.Drain();
    EXPECT_NE(status.find("(09)"), std::string::npos) << status;
    EXPECT_EQ(notStarted, BrGetMessageText(52));
    EXPECT_EQ(g_BrPrint.printerList, nullptr);
    EXPECT_EQ(g_DocPrinting, 0);
    EXPECT_TRUE(ShotOf(g_TopFrame) == layout);
    // The page painted again under the boxes as it was.
    EXPECT_TRUE(v.Screen() == screen);
    EXPECT_TRUE(v.driver.steps.empty());
    EXPECT_TRUE(v.driver.unexpected.empty());
}

// LPT1 failing after pages have gone out: the port is a pipe whose reader
// takes the bytes of the first page and goes. The printer's status box is
// answered Cancel; the pages stop there (no later page tries the port: no
// second status box), the end of the document reports the print as not
// ended (53), and the screen's layout is back.
TEST(PrintPort, PortFailingAfterTheFirstPageStopsThePages) {
    size_t firstPage = 0;
    {
        PrintView m;
        m.StartPrint(PrintSetup{});
        m.Open(LongPage(400));
        firstPage = m.Print(1, 1).size();
    }
    ASSERT_GT(firstPage, 1000u);
    PrintView v;
    v.StartPrint(PrintSetup{});
    v.Open(LongPage(400));
    const LayoutShot layout = ShotOf(g_TopFrame);
    remove(v.lptPath.c_str());
    ASSERT_EQ(mkfifo(v.lptPath.c_str(), 0600), 0);
    // Opened for reading and writing, the reader is there before the port
    // opens; a small pipe holds little of what follows.
    const int fd = open(v.lptPath.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    fcntl(fd, F_SETPIPE_SZ, 4096);
    std::string taken;
    std::atomic<bool> done{false};
    std::thread reader([&] {
        char buf[4096];
        while (taken.size() < firstPage && !done) {
            pollfd p = {fd, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            const ssize_t n = read(fd, buf, std::min(sizeof buf, firstPage - taken.size()));
            if (n <= 0) break;
            taken.append(buf, (size_t)n);
        }
        close(fd);
    });
    std::string status, notEnded;
    v.driver.CancelBox(&status);
    v.driver.AnswerBox(&notEnded);
    v.Range(1, 9999);
    BrPrintPage(v.client, g_TopFrame);
    done = true;
    reader.join();
    v.s.Drain();
    EXPECT_EQ(taken.size(), firstPage);
    EXPECT_EQ(PclPages(std::vector<uint8_t>(taken.begin(), taken.end())), 1);
    // A write that fails is the port's time-out.
    EXPECT_NE(status.find("(01)"), std::string::npos) << status;
    EXPECT_EQ(notEnded, BrGetMessageText(53));
    EXPECT_LE(g_BrPrint.page, 3);
    EXPECT_EQ(g_DocPrinting, 0);
    EXPECT_TRUE(ShotOf(g_TopFrame) == layout);
    EXPECT_TRUE(v.driver.steps.empty());
    EXPECT_TRUE(v.driver.unexpected.empty()) << v.driver.unexpected[0];
}

// Without a printer list (no dialog ran): box 50 from opening the printer,
// then 51; nothing printed, the screen's layout untouched.
TEST(PrintPort, NoPrinterListShowsFiftyAndFiftyOne) {
    PrintView v;
    v.StartPrint(PrintSetup{});
    v.Open(LongPage(10));
    const LayoutShot layout = ShotOf(g_TopFrame);
    TestWriteFile(v.lptPath, "");
    std::string none, notOpened;
    v.driver.AnswerBox(&none);
    v.driver.AnswerBox(&notOpened);
    BrFreePrinterList();
    BrPrintPage(v.client, g_TopFrame);
    v.s.Drain();
    EXPECT_EQ(none, BrGetMessageText(50));
    EXPECT_EQ(notOpened, BrGetMessageText(51));
    EXPECT_EQ(TestReadFile(v.lptPath), "");
    EXPECT_EQ(g_DocPrinting, 0);
    EXPECT_TRUE(ShotOf(g_TopFrame) == layout);
    EXPECT_TRUE(v.driver.steps.empty());
    EXPECT_TRUE(v.driver.unexpected.empty());
}

// ---- The print command of the main window

// The whole program on a test PC with a PCL printer that prints to a file.
struct PrintCommand : brtest::Program {
    void SetUp() override {
        ASSERT_TRUE(pc.Boot("", "US", false));
        std::string ini = TestReadFile(pc.dir + "/MICROVU.INI");
        VuSystemPc::SetKey(ini, "PrinterID", "1");
        VuSystemPc::SetKey(ini, "DPI", "150");
        VuSystemPc::SetKey(ini, "Port", "0");
        VuSystemPc::SetKey(ini, "PrnDataPath", "C:\\");
        ASSERT_TRUE(TestWriteFile(pc.dir + "/MICROVU.INI", ini));
        ASSERT_TRUE(BrStartProgram(nullptr));
        started = true;
        Drain();
    }
};

// Menu command 1118: the frame timers stop while dialog 207 is up and run
// again afterwards; OK in the dialog, then the print-file dialog answered
// with the PC's keys, and the page is in the print file.
TEST_F(PrintCommand, MenuCommandPrintsThroughTheDialogs) {
    TestWriteFile(pc.dir + "/PAGE.HTM",
                  "<h1>From the menu</h1><p>A page printed by the print command, "
                  "<blink>blinking</blink> text.<table border=1><tr><td>a table"
                  "</td></tr></table>");
    BrOpenTypedUrl(g_BrMain.client, "file:///C:/PAGE.HTM");
    Drain();
    Frame* f = g_TopFrame;
    ASSERT_NE(+f->animations, nullptr);
    ASSERT_EQ(+f->timersRunning, 1u);
    brtest::DialogDriver d;
    d.Start();
    uint32_t runningInDialog = 99;
    d.On(BR_PRINT_DIALOG, [&](VuHandle) { runningInDialog = g_TopFrame->timersRunning; });
    d.Keys(BR_PRINT_DIALOG, {brtest::KEY_ENTER});
    d.On(VU_FILEDLG_DIALOG, [](VuHandle dlg) {
        VuSetWindowText(VuWindowFromId(dlg, VU_FDID_NAME), "");
        VuSetFocus(VU_HWND_DESKTOP, VuWindowFromId(dlg, VU_FDID_NAME));
    });
    std::vector<uint16_t> keys = brtest::Keys("C:\\OUT.PRN");
    keys.push_back(brtest::KEY_ENTER);
    d.Keys(VU_FILEDLG_DIALOG, keys);
    Command(BR_PRINT_COMMAND);
    d.Stop();
    EXPECT_EQ(d.ran, 4);
    EXPECT_EQ(runningInDialog, 0u);
    EXPECT_EQ(+g_TopFrame->timersRunning, 1u);
    EXPECT_EQ(g_BrPrint.printerList, nullptr);
    const std::string file = TestReadFile(pc.dir + "/OUT.PRN");
    const std::vector<uint8_t> out(file.begin(), file.end());
    EXPECT_EQ(PclPages(out), 1);
    PrnPicture got;
    got.Make(1300, 1800);
    std::string err;
    ASSERT_TRUE(PrnDecode(PrnLanguage::Pcl, out, &got, &err)) << err;
    EXPECT_GT(got.Count(), 3000u);
}

}  // namespace
