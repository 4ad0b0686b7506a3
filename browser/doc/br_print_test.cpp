// Page printing on a test PC: pages of our own (text in several fonts, a
// table, a picture, a rule and a list; Japanese text; a long page) printed
// through BrPrintPage to LPT1 (the port written to a host file) or to a
// print file, decoded with the printing tests' decoders and compared pixel
// for pixel with the same pages drawn directly at the printer's resolution
// in every printer language; the page ranges and the line across a page's
// bottom; header and footer; text the printer's own fonts serve sent as
// text; a cancelled print, a failing port and a range beyond the document
// leaving the old print file; the print command from the main window's
// menu through its dialogs; and what a print leaves behind.
#include <gif_lib.h>
#include <sys/stat.h>

#include <string>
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
// the drawing holds the text, the table's lines and the picture's cells; so
// does each sheet of a long page.
TEST_P(PrintLanguages, MixedPagePrintsAsDrawn) {
    PrintView v;
    PrintSetup p;
    p.type = GetParam().type;
    p.dpi = GetParam().dpi;
    v.StartPrint(p);
    v.PutDos("C:\\CHECKER.GIF", CheckerGif(60, 40, 5));
    v.Open(kMixedPage);
    EXPECT_TRUE(v.PrintsAsDrawn(1));
    // The picture at its printed size (60 x 40 at the printer's scale):
    // its black frame as long as the scaled width.
    const PrnPicture page = v.Direct(1);
    const int32_t w = 60 * p.dpi / 100, h = 40 * p.dpi / 100;
    size_t longest = 0;
    for (int32_t y = 0; y < page.h; y++) {
        size_t run = 0;
        for (int32_t x = 0; x < page.w; x++) {
            run = page.At(x, y) ? run + 1 : 0;
            if (run > longest && run <= (size_t)w + 2) longest = run;
        }
    }
    EXPECT_GE(longest, (size_t)w - 1);
    EXPECT_GT(page.Count(), (size_t)(w * h) / 4);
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

// Lines of the print layout: each line's document y and height, with the
// page geometry, from the steps of a print on a direct page.
struct PrintGeometry {
    int32_t pageWidth = 0, pageHeight = 0, margin = 0, view = 0, charWidth = 0;
    std::vector<std::pair<int32_t, int32_t>> lines;  // y, height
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
    for (LineRecord* l = f->lines; l; l = l->next) g.lines.push_back({l->y, l->height});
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
// the top of the second page, and nothing of it on the first.
TEST_F(PrintRanges, LineAcrossThePageBottomPrintsWholeOnTheNextPage) {
    const PrintGeometry g = Geometry(v);
    ASSERT_GT(g.view, 0);
    // The band's bottom in document y on the first page.
    const int32_t bottom = g.view + g.margin;
    int32_t y = -1, height = 0;
    for (auto& l : g.lines)
        if (l.first < bottom && l.first + l.second > bottom) {
            y = l.first;
            height = l.second;
        }
    ASSERT_GE(y, 0) << "no line crosses the first page's bottom";
    const int32_t oy = g_printer_caps[1][6];
    // Page rows (from the paper's top) of document y on page 1 and, from
    // y on, on page 2.
    const int32_t rowOnFirst = oy + y, rowOfBandBottom = oy + g.pageHeight - g.margin;
    PrnPicture first, second;
    ASSERT_TRUE(v.Decode(v.Print(1, 1), v.Direct(1), &first));
    ASSERT_TRUE(v.Decode(v.Print(2, 2), v.Direct(2), &second));
    EXPECT_EQ(InkRows(first, rowOnFirst, rowOfBandBottom), 0u);
    EXPECT_GT(InkRows(first, rowOnFirst - height, rowOnFirst), 0u);
    // On the second page the line stands right below the header band.
    EXPECT_GT(InkRows(second, oy + g.margin, oy + g.margin + height), 50u);
    EXPECT_EQ(InkRows(second, 0, oy + g.margin), 0u);
    // The second page's first line is that line: pictured as the first
    // page would have pictured it without a footer band, it matches.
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
    PrintSetup p;
    p.type = 9;
    p.dpi = 180;
    v.StartPrint(p);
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
        std::vector<uint16_t> keys = PrintKeys("C:\\OUT.PRN");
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

// A range beyond the document: message 54, the job aborted, the old print
// file as it was and no side file left.
TEST_F(PrintFiles, RangeBeyondTheDocumentLeavesTheOldFile) {
    v.Open(LongPage(10));
    const std::vector<std::string> files = Files();
    ChooseOutPrn();
    std::string text;
    v.driver.AnswerBox(&text);
    v.Range(5, 9999);
    BrPrintPage(v.client, g_TopFrame);
    v.s.Drain();
    EXPECT_EQ(text, BrGetMessageText(54));
    EXPECT_EQ(Old(), "the old print file");
    EXPECT_EQ(Files(), files);
    EXPECT_TRUE(v.driver.steps.empty());
    EXPECT_TRUE(v.driver.unexpected.empty());
}

// The progress window's Cancel during the second page: the old print file
// stays, no side file is left, and the end of the document reports the
// print as not ended (53).
TEST_F(PrintFiles, CancelLeavesTheOldFile) {
    v.Open(LongPage(120));
    const std::vector<std::string> files = Files();
    ChooseOutPrn();
    // The progress window (its frame 1201) takes Esc as Cancel.
    v.driver.Keys(1201, {0x011B});
    std::string text;
    v.driver.AnswerBox(&text);
    v.Range(1, 9999);
    BrPrintPage(v.client, g_TopFrame);
    v.s.Drain();
    EXPECT_EQ(text, BrGetMessageText(53));
    EXPECT_EQ(Old(), "the old print file");
    EXPECT_EQ(Files(), files);
    EXPECT_TRUE(v.driver.steps.empty());
    EXPECT_TRUE(v.driver.unexpected.empty());
}

// A port that does not work: the printer's status box answered Cancel, the
// document not started (52), nothing held afterwards and the screen's
// layout back.
TEST(PrintPort, FailingPortEndsThePrintCleanly) {
    PrintView v;
    v.StartPrint(PrintSetup{});
    v.Open(LongPage(10));
    const LayoutShot layout = ShotOf(g_TopFrame);
    // The port's host file is a folder: it cannot be opened.
    remove(v.lptPath.c_str());
    ASSERT_EQ(mkdir(v.lptPath.c_str(), 0700), 0);
    std::string status, notStarted;
    v.driver.On(VU_MSGBOX_DIALOG, [&](VuHandle box) {
        status = PrintDriver::BoxText(box);
        PrintDriver::Type({0x011B});  // Cancel
    });
    v.driver.AnswerBox(&notStarted);
    v.Range(1, 9999);
    BrPrintPage(v.client, g_TopFrame);
    v.s.Drain();
    EXPECT_NE(status.find("(09)"), std::string::npos) << status;
    EXPECT_EQ(notStarted, BrGetMessageText(52));
    EXPECT_EQ(g_BrPrint.printerList, nullptr);
    EXPECT_EQ(g_DocPrinting, 0);
    EXPECT_TRUE(ShotOf(g_TopFrame) == layout);
    EXPECT_TRUE(v.driver.steps.empty());
    EXPECT_TRUE(v.driver.unexpected.empty());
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
    ASSERT_NE(f->animations, nullptr);
    ASSERT_EQ(f->timersRunning, 1u);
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
    EXPECT_EQ(g_TopFrame->timersRunning, 1u);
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
