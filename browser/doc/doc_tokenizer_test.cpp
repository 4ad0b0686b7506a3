// The tokenizer through the real wiring: small pages begun, parsed and
// ended on the top frame of the page view on a test PC (code page 932, or
// 850), checked as the element lists they make; the same pages fed in
// pieces of every size, as the load manager hands rests back; Japanese
// pages in the three encodings (their bytes made with Python's codecs)
// against their Shift-JIS form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "br_kanji.h"
#include "doc_element_dump.h"
#include "doc_page_fixture.h"
#include "doc_parser.h"

#if !defined(__SANITIZE_ADDRESS__)
// Allocation failure on demand: the count of allocations still allowed,
// -1 for no limit; and the count made.
static int s_allocationsLeft = -1;
static int s_allocations;
extern "C" void* __libc_malloc(size_t);
extern "C" void* malloc(size_t n) {
    s_allocations++;
    if (s_allocationsLeft == 0) return nullptr;
    if (s_allocationsLeft > 0) s_allocationsLeft--;
    return __libc_malloc(n);
}
#endif

namespace {

// One Japanese page in the three encodings.
const char kShiftJis[] =
    "<title>\x93\xFA\x96{\x8C\xEA\x82\xCC\x83y\x81[\x83W</title><p>\x93\xFA\x96{\x8C\xEA "
    "\x82\xCC\x83y\x81[\x83W\x81"
    "A&amp; <b>\x8A\xBF\x8E\x9A</b> text \x95\\\x8E\xA6</p>\x0D\x0A<pre>\x88\xEA\x8Ds\x96\xDA"
    "\x09\x83^\x83u\x0D\x0A\x93\xF1\x8Ds\x96\xDA</pre>";
const char kEuc[] =
    "<title>\xC6\xFC\xCB\xDC\xB8\xEC\xA4\xCE\xA5\xDA\xA1\xBC\xA5\xB8</title><p>\xC6\xFC\xCB\xDC"
    "\xB8\xEC \xA4\xCE\xA5\xDA\xA1\xBC\xA5\xB8\xA1\xA2&amp; <b>\xB4\xC1\xBB\xFA</b> text "
    "\xC9\xBD\xBC\xA8</p>\x0D\x0A<pre>\xB0\xEC\xB9\xD4\xCC\xDC\x09\xA5\xBF\xA5\xD6\x0D\x0A\xC6"
    "\xF3\xB9\xD4\xCC\xDC</pre>";
const char kJis[] =
    "<title>\x1B$BF|K\\8l$N%Z!<%8\x1B(B</title><p>\x1B$BF|K\\8l\x1B(B \x1B$B$N%Z!<%8!\"\x1B(B&amp; "
    "<b>\x1B$B4A;z\x1B(B</b> text \x1B$BI=<(\x1B(B</p>\x0D\x0A<pre>\x1B$B0l9TL\\\x1B(B\x09\x1B$B%?"
    "%V\x1B(B\x0D\x0A\x1B$BFs9TL\\\x1B(B</pre>";
// Half-width katakana (one byte in Shift-JIS, two in EUC-JP).
const char kKatakanaShiftJis[] = "<p>\xB6\xC0\xB6\xC5 \x82\xC6 \x83J\x83i</p>";
const char kKatakanaEuc[] = "<p>\x8E\xB6\x8E\xC0\x8E\xB6\x8E\xC5 \xA4\xC8 \xA5\xAB\xA5\xCA</p>";

int g_clearUrl;

int32_t CountingClientProc(VuHandle w, uint32_t msg, uint32_t p1, uint32_t p2) {
    if (msg == VM_BRCLEARURL) ++g_clearUrl;
    return VuDefWindowProc(w, msg, p1, p2);
}

struct Tokenizer : ::testing::Test {
    PageView v;

    // The page view as PageView::Start makes it, on a PC of the given code
    // page.
    void Start(int codePage = 932) {
        v.s.Start([&](std::string& ini) {
            ASSERT_TRUE(GaSetUp(false));
            if (codePage != 932) {
                VuSystemPc::SetKey(ini, "CodePage", std::to_string(codePage));
                VuSystemPc::SetKey(ini, "Country", "US");
            }
        });
        ASSERT_NE(v.s.anchor, nullptr);
        VuShowPointer(VU_HWND_DESKTOP, 0);
        memset(&g_Settings, 0, sizeof g_Settings);
        g_Settings.nimbrodir = PageHeapText("D:\\NIMBRO");
        g_Settings.timezone = PageHeapText("+0900");
        g_Settings.historysize = 16;
        VuRegisterClass(v.s.anchor, VuClassName("PageTestClient"), PageView::ClientProc, 0, 0);
        v.client = VuCreateWindow(VU_HWND_DESKTOP, VuClassName("PageTestClient"), nullptr,
                                  VU_STYLE_VISIBLE | VU_STYLE_CLIPCHILDREN, 0, 440, 640, 440, 0,
                                  VU_HWND_TOP, 0x8008, nullptr, nullptr);
        ASSERT_NE(v.client, 0u);
        g_BrMain.client = v.client;
        g_BrMain.view = v.pageArea;
        g_BrMain.viewSourceOnce = 0;
        g_LoadStatus = LS_DONE;
        ASSERT_TRUE(DocStartSession());
        v.s.Drain();
        ASSERT_EQ(VuQueryCodePage(v.s.anchor), codePage);
    }

    // The page's elements (kinds and what they show; with their places and
    // sizes when geometry is asked), the page cleared afterwards.
    std::string Elements(const std::string& page, size_t piece = 0, int plain = 0,
                         bool geometry = false) {
        v.Load(g_TopFrame, page, plain, piece);
        std::string out = LeDumpElements(g_TopFrame, geometry);
        DocClear(g_TopFrame);
        return out;
    }

    // Every piece size from 1 byte gives what the whole page gives, places
    // and sizes included.
    void ExpectSameInPieces(const std::string& page, int plain = 0) {
        const std::string whole = Elements(page, 0, plain, true);
        for (size_t piece = 1; piece < page.size(); piece++)
            ASSERT_EQ(Elements(page, piece, plain, true), whole) << "pieces of " << piece;
    }

    // The control element of a kind (the first one).
    static ControlElement* Control(uint8_t type) {
        for (LayoutElement* e = g_TopFrame->elements; e; e = e->next)
            if ((LeKind(e) == LEK_CONTROL || LeKind(e) == LEK_OPTION) &&
                ((ControlElement*)e)->type == type)
                return (ControlElement*)e;
        return nullptr;
    }
};

// Lines of the dump that are text runs, joined by "|".
std::string Runs(const std::string& dump) {
    std::string out;
    size_t at = 0;
    while (at < dump.size()) {
        const size_t end = dump.find('\n', at);
        const std::string line = dump.substr(at, end - at);
        if (line.rfind("TEXT \"", 0) == 0) {
            if (!out.empty()) out += '|';
            out += line.substr(6, line.size() - 7);
        }
        at = end + 1;
    }
    return out;
}

TEST_F(Tokenizer, PlainTextThroughTheImplicitPre) {
    Start(850);
    const std::string longLine(1000, 'x');
    const struct {
        const char* what;
        std::string text;
        std::string elements;
    } cases[] = {
        // An empty line is a blank run, so that it keeps a line's height.
        {"tabs to multiples of 8 of the line, CR LF, a lone CR, an empty line, Ctrl-Z",
         "a\tb\r\nabcdefgh\tx\rline\x1A\n\n\tend",
         "NOBR_START\nBREAK\nBREAK\n"
         "TEXT \"a       b\"\nBREAK\nTEXT \"abcdefgh        x\"\nBREAK\nTEXT \"line\"\nBREAK\n"
         "TEXT \" \"\nBREAK\nTEXT \"        end\"\n"
         "NOBR_END\nBREAK\nBREAK\n"},
        {"markup is text", "<b>&amp;</b>",
         "NOBR_START\nBREAK\nBREAK\nTEXT \"<b>&amp;</b>\"\nNOBR_END\nBREAK\nBREAK\n"},
        {"bytes of code page 1252", "caf\xE9 \x93q\x94",
         "NOBR_START\nBREAK\nBREAK\nTEXT \"caf\x82 \"q\"\"\nNOBR_END\nBREAK\nBREAK\n"},
        {"a line of 1000 bytes: runs of 499", longLine,
         "NOBR_START\nBREAK\nBREAK\n"
         "TEXT \"" +
             std::string(499, 'x') + "\"\nBREAK\nTEXT \"" + std::string(499, 'x') +
             "\"\nBREAK\nTEXT \"xx\"\n"
             "NOBR_END\nBREAK\nBREAK\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(Elements(c.text, 0, 1), c.elements) << c.what;
}

TEST_F(Tokenizer, ViewSourceShowsAnHtmlPageAsPlainText) {
    Start(850);
    g_BrMain.viewSourceOnce = 1;
    EXPECT_EQ(Elements("<p>a &amp; b</p>\n<hr>", 0, 0),
              "NOBR_START\nBREAK\nBREAK\nTEXT \"<p>a &amp; b</p>\"\nBREAK\nTEXT \"<hr>\"\n"
              "NOBR_END\nBREAK\nBREAK\n");
    g_BrMain.viewSourceOnce = 0;
    EXPECT_EQ(Elements("<p>a &amp; b</p>\n<hr>", 0, 0),
              "BREAK\nBREAK\nTEXT \"a \"\nTEXT \"& \"\nTEXT \"b\"\nBREAK\nBREAK\nBREAK\nRULE\n"
              "BREAK\nBREAK\n");
}

TEST_F(Tokenizer, PlainJapaneseTextKeepsItsCharactersWhole) {
    Start(932);
    // 498 bytes and a double-byte character: the line's run takes the
    // whole character (500 bytes) before it is cut.
    const std::string text = std::string(498, 'x') + "\x82\xA0y\x82\xA0";
    EXPECT_EQ(Elements(text, 0, 1),
              "NOBR_START\nBREAK\nBREAK\nTEXT \"" + std::string(498, 'x') +
                  "\x82\xA0\"\nBREAK\nTEXT \"y\x82\xA0\"\nNOBR_END\nBREAK\nBREAK\n");
}

TEST_F(Tokenizer, ReferencesInText) {
    const struct {
        const char* page;
        const char* western;   // the text runs under code page 850
        const char* japanese;  // and under 932
    } cases[] = {
        {"a &amp;b &ampb c", "a |&b |&ampb |c ", "a |&b |&ampb |c "},
        {"&lt;b&gt; AT&T", "<b> |AT&T ", "<b> |AT&T "},
        {"&#169; &copy;", "\xB8 |\xB8 ", "\xA9 |* "},
        {"x&hellip;y", "xy ", "x*y "},
        {"&nbsp; a", "a ", "a "},
        // A number whose low byte is a lead byte stands alone as "*".
        {"&#130;\x82\xA0", ",,\xFF ", "*|\x82\xA0"},
        {"&#331;x", "Kx ", "Kx "},
        {"&", "& ", "& "},
        {"a&#", "a&# ", "a&# "},
    };
    for (const int cp : {850, 932}) {
        Start(cp);
        for (const auto& c : cases)
            EXPECT_EQ(Runs(Elements(c.page)), cp == 932 ? c.japanese : c.western)
                << c.page << " " << cp;
        v.Stop();
    }
}

TEST_F(Tokenizer, CommentsTagsAndQuotes) {
    Start(850);
    const struct {
        const char* page;
        const char* elements;
    } cases[] = {
        {"x<!-- <b>y</b> -- > -->z", "TEXT \"xz \"\n"},
        {"x<!---->y<!-- a -- b -->z", "TEXT \"xyz \"\n"},
        // The last piece ends inside a comment: read like a tag to its ">".
        {"x<!-- a > y", "TEXT \"x\"\nTEXT \" \"\nTEXT \"y \"\n"},
        {"x<!-- a", "TEXT \"x<!-- \"\nTEXT \"a \"\n"},
        {"<!doctype html>x", "TEXT \"x \"\n"},
        // A ">" inside a quoted value after "=" does not end the tag.
        {"<a href='x>y'>L</a>", "LINK_TEXT \"\" href=\"x>y\"\nLINK_TEXT \"L\" href=\"x>y\"\n"},
        {"<a href=\"x'>\">L</a>", "LINK_TEXT \"\" href=\"x'>\"\nLINK_TEXT \"L\" href=\"x'>\"\n"},
        // A quote that does not follow "=" is an ordinary character.
        {"<img alt=a'b>c'>", "IMAGE alt=\"a'b\"\nTEXT \"c'> \"\n"},
        // Nor does an opening quote without its closing one.
        {"<img alt='b>c", "IMAGE alt=\"b\"\nTEXT \"c \"\n"},
        {"a < b", "TEXT \"a \"\nTEXT \"< \"\nTEXT \"b \"\n"},
        {"a<3 b<", "TEXT \"a<3 \"\nTEXT \"b< \"\n"},
        {"a<b", "TEXT \"a<b \"\n"},
        {"a</", "TEXT \"a</ \"\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(Elements(c.page), c.elements) << c.page;
}

TEST_F(Tokenizer, BlanksAndLineEnds) {
    Start(850);
    const struct {
        const char* page;
        const char* elements;
    } cases[] = {
        {"a  \r\n \t b", "TEXT \"a \"\nTEXT \"b \"\n"},
        // The blank before a tag counts: the one after it is dropped.
        {"a <b> c</b>", "TEXT \"a \"\nTEXT \"c\"\n"},
        {"a<b> c</b>", "TEXT \"a\"\nTEXT \" \"\nTEXT \"c\"\n"},
        // A blank after a break makes no run.
        {"a<br> b", "TEXT \"a\"\nBREAK\nTEXT \"b \"\n"},
        {"x\x1Ay", "TEXT \"xy \"\n"},
        {"<pre>a  b\tc\r\nd\re\n</pre>",
         "NOBR_START\nBREAK\nBREAK\nTEXT \"a  b    c\"\nBREAK\nTEXT \"d\"\nBREAK\nTEXT \"e\"\n"
         "BREAK\nNOBR_END\nBREAK\nBREAK\n"},
        // A tab counts the columns from the last tag.
        {"<pre>ab<b>c\td</b></pre>",
         "NOBR_START\nBREAK\nBREAK\nTEXT \"ab\"\nTEXT \"c       d\"\nNOBR_END\nBREAK\nBREAK\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(Elements(c.page), c.elements) << c.page;
}

TEST_F(Tokenizer, NoBlankBetweenTwoJapaneseCharacters) {
    Start(932);
    const struct {
        const char* page;
        const char* runs;
    } cases[] = {
        {"\x8A\xBF \x8E\x9A", "\x8A\xBF|\x8E\x9A"},
        {"\x8A\xBF\r\n\x8E\x9A", "\x8A\xBF|\x8E\x9A"},
        {"\x8A\xBF a", "\x8A\xBF| |a "},
        {"a \x8A\xBF", "a |\x8A\xBF"},
        {"ab \x8A\xBF", "ab |\x8A\xBF"},
        {"\x8A\xBF\x8E\x9A", "\x8A\xBF|\x8E\x9A"},
        // Half-width katakana are single bytes: words of their own.
        {"\xB6\xC0 \xB6", "\xB6\xC0 |\xB6 "},
        // The row-13 symbols show as their standard codes.
        {"\x87\x54", "\xFA\x4A"},
    };
    for (const auto& c : cases) EXPECT_EQ(Runs(Elements(c.page)), c.runs) << c.page;
}

TEST_F(Tokenizer, WordsAreCutAt499Bytes) {
    Start(850);
    const std::string word(1200, 'w');
    EXPECT_EQ(Runs(Elements(word + " x")), std::string(499, 'w') + "|" + std::string(499, 'w') +
                                               "|" + std::string(202, 'w') + " |x ");
    EXPECT_EQ(Runs(Elements(std::string(498, 'w') + " x")), std::string(498, 'w') + " |x ");
}

TEST_F(Tokenizer, TheTitleGoesToTheFrameAndTheMainWindowHearsOfIt) {
    Start(932);
    VuRegisterClass(v.s.anchor, VuClassName("CountingClient"), CountingClientProc, 0, 0);
    const VuHandle main = VuCreateWindow(VU_HWND_DESKTOP, VuClassName("CountingClient"), nullptr, 0,
                                         0, 0, 10, 10, 0, VU_HWND_TOP, 1, nullptr, nullptr);
    ASSERT_NE(main, 0u);
    g_BrMain.client = main;
    g_clearUrl = 0;
    v.Load(g_TopFrame, "<title>  My  page </title><title>two</title>text", 0);
    EXPECT_STREQ(+g_TopFrame->title, "My page ");
    EXPECT_EQ(g_clearUrl, 1);
    // A title taken once: the second one shows as text.
    EXPECT_EQ(Runs(LeDumpElements(g_TopFrame, false)), "two|text ");
    DocClear(g_TopFrame);

    // A title of 300 double-byte characters keeps 249 of them: the 499th
    // byte would be a lead byte without its trail byte.
    std::string page = "<title>";
    for (int i = 0; i < 300; i++) page += "\x82\xA0";
    v.Load(g_TopFrame, page + "</title>", 0);
    ASSERT_NE(+g_TopFrame->title, nullptr);
    EXPECT_EQ(std::string(g_TopFrame->title), page.substr(7, 498));
    EXPECT_EQ(g_clearUrl, 2);
    DocClear(g_TopFrame);
    g_BrMain.client = v.client;
    VuDestroyWindow(main);
}

TEST_F(Tokenizer, OptionsAndTextareas) {
    Start(932);
    EXPECT_EQ(Elements("<form><select name=s><option value=1> One <option>Two</select>"
                       "<textarea name=t>\r\nl1\r\n  l2</textarea></form>"),
              "BREAK\nFORM_START\nCONTROL select name=\"s\"\nOPTION_TEXT\n"
              "OPTION option value=\"1\" text=\"One\"\nOPTION_TEXT\n"
              "OPTION option text=\"Two\"\nOPTION_TEXT\nSELECT_END\n"
              "CONTROL textarea name=\"t\" value=\"l1\r\n  l2\"\nTEXTAREA_TEXT\nFORM_END\nBREAK\n");

    // A textarea keeps 29999 characters, an option 1023; neither ends in
    // half a double-byte character.
    const std::string big(30010, 'x');
    v.Load(g_TopFrame, "<form><textarea>" + big + "</textarea></form>", 0);
    ControlElement* area = Control(FCT_TEXTAREA);
    ASSERT_NE(area, nullptr);
    ASSERT_NE(+area->value, nullptr);
    EXPECT_EQ(std::string(area->value), big.substr(0, 29999));
    DocClear(g_TopFrame);
    std::string pairs;
    for (int i = 0; i < 15005; i++) pairs += "\x82\xA0";
    v.Load(g_TopFrame, "<form><textarea>" + pairs + "</textarea></form>", 0);
    area = Control(FCT_TEXTAREA);
    ASSERT_NE(area, nullptr);
    ASSERT_NE(+area->value, nullptr);
    EXPECT_EQ(std::string(area->value), pairs.substr(0, 29998));
    DocClear(g_TopFrame);
    v.Load(g_TopFrame, "<form><select><option>" + pairs.substr(0, 1100) + "</select></form>", 0);
    ControlElement* option = Control(FCT_OPTION);
    ASSERT_NE(option, nullptr);
    ASSERT_NE(+option->optionText, nullptr);
    EXPECT_EQ(std::string(option->optionText), pairs.substr(0, 1022));
    DocClear(g_TopFrame);
}

TEST_F(Tokenizer, SkippedContent) {
    Start(850);
    const struct {
        const char* page;
        const char* runs;
    } cases[] = {
        {"a<style>b { x }</style>c", "a|c "},
        {"a<STYLE>b</Style >c", "a|c "},
        {"a<script>if (a<b && c>d) x();</script>c", "a|c "},
        {"a<script language=vbscript>x</script>c", "a|c "},
        {"a<noframes>b</noframes>c", "a|c "},
        {"a<animate>b</animate>c", "a|c "},
        {"a<noscript>b</noscript>c", "a|b|c "},
    };
    for (const auto& c : cases) EXPECT_EQ(Runs(Elements(c.page)), c.runs) << c.page;

    // A skip whose end tag never comes hands its rest back, on the last
    // piece too.
    ASSERT_EQ(HtmlBeginDocument(g_TopFrame, 0), 1);
    const std::string page = "a<style>b";
    const char* rest = nullptr;
    EXPECT_EQ(HtmlParse(g_TopFrame, page.data(), (int32_t)page.size(), &rest, 1), 0);
    EXPECT_EQ(rest, page.data() + 1);
    EXPECT_EQ(HtmlEndDocument(g_TopFrame, 0), 1);
    EXPECT_EQ(Runs(LeDumpElements(g_TopFrame, false)), "a");
    DocClear(g_TopFrame);
}

TEST_F(Tokenizer, WhatAPieceHandsBack) {
    const struct {
        int codePage;
        const char* piece;
        int rest;  // where the caller resumes, -1 when everything was taken
    } cases[] = {
        {850, "abc", -1},
        {850, "x<ta", 1},  // a tag cut in its name is read once, with the next piece
        {850, "x<", 1},
        {850, "x</", 1},
        {850, "x<hr", 1},
        {850, "x<hr>y", -1},
        {850, "x&am", 1},
        {850, "x&amp", 1},  // "&ampb" would be no reference
        {850, "x&amp;", -1},
        {850, "x&#16", 1},
        {850, "x&#169;", -1},
        {850, "x& y", -1},
        {850, "x&", 1},
        {850, "x<!", 1},
        {850, "x<!-", 1},
        {850, "x<!-- y -", 1},
        {850, "x<!-- y -->", -1},
        {850, "x<a href='>y", 1},  // the value's closing quote may come
        {850, "x<a b=c'>y", -1},
        {850, "x\r", 1},
        {850, "x\r\n", -1},
        {850, "<pre>x\r", 6},
        {850, "<form><textarea>", 6},  // a CR or CR LF after it is dropped
        {850, "<form><textarea>\r", 6},
        {850, "<form><textarea>\r\n", -1},
        {850, "<style>x</sty", 0},
        {850, "<style>x</style", 0},
        {850, "<style>x</style>", -1},
        {932, "x\x82", 1},
        {932, "x\x82\xA0", -1},
        {932, "\x82\xA0 ", 2},  // a blank after a Japanese character waits for the next byte
        {932, "\x82\xA0 a", -1},
        {932, "a ", -1},
        {932, "<p>\x1B$B$\"", 0},  // inside a two-byte run: the whole piece
        {932, "<p>\x1B$", 0},      // inside an escape sequence
        {932, "<p>\x1B$B$\"\x1B(B<a", 8},
        {932, "<p>\x1B$B$\"\x1B(B\x1B$B$\"\x1B(B<a", 16},
    };
    int started = 0;
    for (const auto& c : cases) {
        if (c.codePage != started) {
            if (started) v.Stop();
            Start(c.codePage);
            started = c.codePage;
            g_Settings.encoding = 1;
        }
        ASSERT_EQ(HtmlBeginDocument(g_TopFrame, 0), 1);
        const std::string piece = c.piece;
        const char* rest = nullptr;
        EXPECT_EQ(HtmlParse(g_TopFrame, piece.data(), (int32_t)piece.size(), &rest, 0), 0);
        EXPECT_EQ(rest ? (int)(rest - piece.data()) : -1, c.rest) << c.piece;
        EXPECT_EQ(HtmlEndDocument(g_TopFrame, 0), 1);
        DocClear(g_TopFrame);
    }
}

// Pages whose every construct can be cut by the end of a piece.
const char* const kPieces[] = {
    "<html><head><title>A  page</title><style>p { }</style></head>\r\n"
    "<body bgcolor=#ffffff><h1 align=center>Head&amp;ing</h1>\r\n"
    "<p>Some <b>bold</b> and <i>it</i>, a <a href=\"x.html\" target='t'>link</a>.<br>\r\n"
    "AT&T &copy; &#169; &#x &ampb &lt;tag&gt; a < b <!-- a <comment> -->end\r\n",
    "<ul><li>one<li>two</ul><ol start=3><li>three</ol><hr size=4>\r\n"
    "<pre>\tpre  text\r\n\ttwo\rthree\n</pre><blockquote>quote</blockquote>\r\n"
    "<table border=1><tr><td>a<td colspan=2>b</tr><tr><th>c</table>\r\n",
    "<form action=/go method=post><input name=q value='a > b'><select name=s>"
    "<option selected>One<option value=2>Two</select>\r\n<textarea name=t>\r\nline\r\n"
    "two</textarea><input type=submit></form><img src=a.gif alt=\"pic\" width=20 height=10>",
    "words  and\tblanks\r\n\r\n  <br>  <br> x<br clear=all><nobr>no break</nobr>"
    "<script>document.write('<b>')</script><noscript>shown</noscript>",
};

TEST_F(Tokenizer, PiecesOfEverySizeGiveTheSameElements) {
    for (const int cp : {850, 932}) {
        Start(cp);
        for (const char* page : kPieces) {
            SCOPED_TRACE(page);
            ExpectSameInPieces(page);
        }
        ExpectSameInPieces("plain\ttext\r\nline two\r\rthree\x1A\n", 1);
        v.Stop();
    }
}

TEST_F(Tokenizer, JapanesePagesInPiecesOfEverySize) {
    Start(932);
    g_Settings.encoding = KANJI_SJIS;
    ExpectSameInPieces(kShiftJis);
    ExpectSameInPieces(
        "\x8A\xBF \x8E\x9A \x8A\xBF a b\x8A\xBF&amp;\x87\x54<b>\x82\xA0</b>"
        " \x82\xA0\r\n\x82\xA0");
    ExpectSameInPieces("\x82\xA0\t\x82\xA0\r\n", 1);
    g_Settings.encoding = KANJI_JIS;
    ExpectSameInPieces(kJis);
    g_Settings.encoding = KANJI_EUC;
    ExpectSameInPieces(kEuc);
    ExpectSameInPieces(kKatakanaEuc);
}

TEST_F(Tokenizer, JisAndEucPagesReadAsShiftJis) {
    Start(932);
    const std::string want = Elements(kShiftJis);
    EXPECT_EQ(Runs(want),
              "\x93\xFA|\x96{|\x8C\xEA|\x82\xCC|\x83y|\x81[|\x83W|\x81"
              "A|& |\x8A\xBF|\x8E\x9A| |text |\x95\\|\x8E\xA6|\x88\xEA\x8Ds\x96\xDA  "
              "\x83^\x83u|\x93\xF1\x8Ds\x96\xDA");
    for (const int setting : {0, (int)KANJI_JIS, (int)KANJI_EUC}) {
        g_Settings.encoding = setting;
        if (setting != KANJI_EUC) {
            EXPECT_EQ(Elements(kJis), want) << setting;
        }
        if (setting != KANJI_JIS) {
            EXPECT_EQ(Elements(kEuc), want) << setting;
        }
    }
    g_Settings.encoding = 0;
    EXPECT_EQ(Elements(kKatakanaEuc), Elements(kKatakanaShiftJis));
    // The page's title comes converted, too.
    v.Load(g_TopFrame, kJis, 0);
    EXPECT_STREQ(+g_TopFrame->title, "\x93\xFA\x96{\x8C\xEA\x82\xCC\x83y\x81[\x83W");
    EXPECT_EQ(+g_TopFrame->documentEncoding, KANJI_JIS);
    DocClear(g_TopFrame);
}

TEST_F(Tokenizer, APageEndingInsideATwoByteRunShowsConverted) {
    Start(932);
    g_Settings.encoding = 0;
    const std::string open = "<p>\x1B$BF|K\\8l";  // no ESC ( B at the end
    for (size_t piece : {open.size(), (size_t)1, (size_t)4})
        EXPECT_EQ(Runs(Elements(open, piece)), "\x93\xFA|\x96{|\x8C\xEA") << piece;
}

TEST_F(Tokenizer, AShiftJisPageWhoseFirstPieceIsAllAscii) {
    Start(932);
    g_Settings.encoding = 0;
    // The load manager's pieces of 5000 bytes: the first one holds no
    // Japanese character to judge the encoding by.
    const std::string page = "<p>" + std::string(6000, 'a') + " " + kShiftJis;
    const std::string whole = Elements(page);
    EXPECT_NE(whole.find("\x8A\xBF"), std::string::npos);
    EXPECT_EQ(Elements(page, 5000), whole);
}

// The encoding is judged once a piece shows enough of the page: a piece
// that ends inside its first Japanese character waits for the rest.
TEST_F(Tokenizer, TheJudgedEncodingDoesNotDependOnThePieces) {
    Start(932);
    g_Settings.encoding = 0;
    const std::string sjis = Runs(Elements(kShiftJis));
    EXPECT_NE(sjis.find("\x8A\xBF|\x8E\x9A"), std::string::npos);
    for (const char* page : {kShiftJis, kEuc, kJis}) {
        SCOPED_TRACE(page);
        EXPECT_EQ(Runs(Elements(page)), sjis);
        ExpectSameInPieces(page);
    }
    for (const char* page : {"ab \x8A\xBF", "\x8A\xBF", "\x8A\xBF\x8E\x9A x"}) {
        SCOPED_TRACE(page);
        EXPECT_NE(Runs(Elements(page)).find("\x8A\xBF"), std::string::npos);
        ExpectSameInPieces(page);
    }
}

TEST_F(Tokenizer, TheDocumentsEndClosesWhatIsOpen) {
    Start(850);
    // A form left open is ended (its radio buttons get their windows then).
    EXPECT_EQ(Elements("<form><input name=a>x"),
              "BREAK\nFORM_START\nCONTROL text name=\"a\"\nTEXT \"x \"\nFORM_END\nBREAK\n");
    // The load manager ends a document once more when its load is over.
    v.Load(g_TopFrame, "x", 0);
    EXPECT_EQ(HtmlEndDocument(g_TopFrame, 1), 0);
    EXPECT_EQ(HtmlEndDocument(g_TopFrame, 0), 1);
    EXPECT_EQ(+g_TopFrame->parserState, nullptr);
    EXPECT_EQ(+g_TopFrame->parserPs, nullptr);
    DocClear(g_TopFrame);
    // Begun again before it ended: the earlier parse and document go.
    const size_t heap = PageHeapBytes();
    for (int i = 0; i < 3; i++) {
        ASSERT_EQ(HtmlBeginDocument(g_TopFrame, 0), 1);
        const char* rest = nullptr;
        ASSERT_EQ(HtmlParse(g_TopFrame, "<b>x y</b>", 10, &rest, 0), 0);
        EXPECT_NE(+g_TopFrame->elements, nullptr);
    }
    EXPECT_EQ(HtmlEndDocument(g_TopFrame, 0), 1);
    DocClear(g_TopFrame);
    EXPECT_EQ(PageHeapBytes(), heap);
}

// The line number counts each line end of the page once, however the
// page was cut: a line end the parse stops at (a blank between Japanese
// characters is not known until the next byte comes) is counted when it is
// read again with the next piece.
TEST_F(Tokenizer, LineEndsAreCountedOnceInPiecesOfEverySize) {
    Start(932);
    g_Settings.encoding = 1;
    const std::string page = "\x8A\xBF\n\x8E\x9A\r\n<b>x</b>\r\x8A\xBF\n\x8E\x9A\ny";
    for (size_t piece = 1; piece <= page.size(); piece++) {
        SCOPED_TRACE(piece);
        ASSERT_EQ(HtmlBeginDocument(g_TopFrame, 0), 1);
        std::string pending;
        for (size_t at = 0; at < page.size(); at += piece) {
            pending += page.substr(at, piece);
            const bool last = at + piece >= page.size();
            const char* rest = nullptr;
            ASSERT_EQ(HtmlParse(g_TopFrame, pending.data(), (int32_t)pending.size(), &rest, last),
                      0);
            pending = rest && !last ? pending.substr((size_t)(rest - pending.data())) : "";
        }
        const ParserState* parser = g_TopFrame->parserState;
        ASSERT_NE(parser, nullptr);
        EXPECT_EQ(+parser->lineNumber, 6);
        EXPECT_EQ(HtmlEndDocument(g_TopFrame, 0), 1);
        DocClear(g_TopFrame);
    }
}

#if !defined(__SANITIZE_ADDRESS__)
// Each allocation of a page's parse that cannot be had: the parse answers
// out of memory with the load status saying so, the document ends as far
// as it was built, and once it is cleared nothing is left behind.
TEST_F(Tokenizer, RunningOutOfMemoryAnywhereLeavesNothingBehind) {
    Start(932);
    g_Settings.encoding = KANJI_EUC;
    Frame* f = g_TopFrame;
    const std::string page =
        "<title>t</title><p>one <b>two</b> &amp; \xA4\xA2<table><tr><td>x</table>"
        "<form><select><option>o</select><textarea>t</textarea><input></form><style>s";
    const auto parse = [&]() {
        const char* rest = nullptr;
        return HtmlParse(f, page.data(), (int32_t)page.size(), &rest, 1);
    };
    ASSERT_EQ(HtmlBeginDocument(f, 0), 1);
    s_allocations = 0;
    ASSERT_EQ(parse(), 0);
    const int needed = s_allocations;
    ASSERT_GT(needed, 10);
    HtmlEndDocument(f, 0);
    DocClear(f);
    v.s.Drain();
    const size_t heap = PageHeapBytes();
    for (int allowed = 0; allowed < needed; allowed++) {
        ASSERT_EQ(HtmlBeginDocument(f, 0), 1);
        g_LoadStatus = LS_LOADING;
        s_allocationsLeft = allowed;
        const int failed = parse();
        s_allocationsLeft = -1;
        EXPECT_EQ(failed, 1) << allowed;
        EXPECT_EQ(g_LoadStatus, LS_NO_MEMORY) << allowed;
        EXPECT_EQ(HtmlEndDocument(f, failed), failed ? 0 : 1) << allowed;
        EXPECT_EQ(+f->parserState, nullptr) << allowed;
        DocClear(f);
        v.s.Drain();
        EXPECT_EQ(PageHeapBytes(), heap) << allowed;
    }
    // A document that cannot be begun keeps neither parser nor
    // presentation space.
    s_allocations = 0;
    ASSERT_EQ(HtmlBeginDocument(f, 1), 1);
    const int begin = s_allocations;
    HtmlEndDocument(f, 1);
    DocClear(f);
    for (int allowed = 0; allowed < begin; allowed++) {
        s_allocationsLeft = allowed;
        const int begun = HtmlBeginDocument(f, 1);
        s_allocationsLeft = -1;
        if (begun) {
            HtmlEndDocument(f, 1);
        } else {
            EXPECT_EQ(+f->parserState, nullptr) << allowed;
            EXPECT_EQ(+f->parserPs, nullptr) << allowed;
        }
        DocClear(f);
        v.s.Drain();
        EXPECT_EQ(PageHeapBytes(), heap) << allowed;
    }
    g_LoadStatus = LS_DONE;
}
#endif

}  // namespace
