// Tag handling: tag texts read into tag records (names, quotes, "=",
// values, colours, sizes and percentages), the colour names, and small
// pages parsed on a frame of the page view, checked as element lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doc_element_dump.h"
#include "doc_page_fixture.h"
#include "doc_parser.h"
#include "vu_codepage.h"
#include "vu_profile.h"

namespace {

// The fields of a tag record that differ from a freshly cleared one, in
// the record's order.
std::string Describe(const TagRecord& t) {
    std::string out;
    auto number = [&](const char* key, long v, long absent = 0) {
        if (v == absent) return;
        out += ' ';
        out += key;
        out += '=';
        out += std::to_string(v);
    };
    auto hex = [&](const char* key, long v, long absent) {
        if (v == absent) return;
        char b[32];
        snprintf(b, sizeof b, " %s=%06lX", key, v);
        out += b;
    };
    auto text = [&](const char* key, const char* v) {
        if (!*v) return;
        out += ' ';
        out += key;
        out += "=\"";
        out += v;
        out += '"';
    };
    number("pending", t.pendingAttribute);
    number("id", t.id);
    if (t.endTag) out += " end";
    number("size", t.size);
    number("width", t.width);
    number("width%", t.widthPercent);
    number("height", t.height);
    number("height%", t.heightPercent);
    hex("align", t.align, 0);
    hex("valign", t.valign, 0);
    number("type", t.inputType);
    number("method", t.method);
    number("maxlength", t.maxLength);
    number("border", t.border);
    text("text", t.text);
    text("value", t.value);
    text("map", t.map);
    text("name", t.name);
    hex("color", t.color, -1);
    hex("textcolour", t.textColour, -1);
    hex("bgcolor", t.bgcolor, -1);
    hex("linkcolour", t.linkColour, -1);
    hex("vlink", t.vlink, 0);
    if (t.flag) out += " flag";
    number("cols", t.cols);
    number("rows", t.rows);
    number("colspan", t.colspan);
    number("rowspan", t.rowspan);
    number("cellspacing", t.cellspacing, 2);
    number("cellpadding", t.cellpadding, 2);
    if (t.hrefPresent) out += " href";
    text("colstext", t.colsText);
    text("rowstext", t.rowsText);
    text("target", t.target);
    number("scrolling", t.scrolling);
    number("resize", t.resize);
    number("marginheight", t.marginHeight, -1);
    number("marginwidth", t.marginWidth, -1);
    number("shape", t.shape);
    number("vspace", t.vspace);
    number("hspace", t.hspace);
    if (t.valuePresent) out += " valuegiven";
    number("frameborder", t.frameborder, -1);
    number("start", t.start);
    number("clear", t.clear);
#ifndef NIMBRO_REDUCED_BUILD
    if (t.viewerCode) out += " viewercode";
    number("language", t.language);
    for (int i = 0; i < TAG_SCRIPT_SLOTS; i++) {
        const std::string key = "script" + std::to_string(i);
        text(key.c_str(), t.scripts[i]);
    }
#endif
    return out.empty() ? out : out.substr(1);
}

std::string Parsed(const std::string& text) {
    static TagRecord t;
    HtmlParseTag(text.c_str(), &t);
    return Describe(t);
}

struct TagCase {
    const char* text;
    const char* expected;
};

TEST(TagParse, NamesAndAttributes) {
    const TagCase cases[] = {
        // Names in any case, cut at the first blank, tab, CR or LF.
        {"TD", "id=82"},
        {"h7", "id=41"},
        {"/TABLE", "id=81 end"},
        {"noframe", "id=98"},
        {"noframes", "id=98"},
        {"!--", "id=95"},
        {"param\tname=x", "id=108 name=\"x\""},
        {"br\r\nclear", "pending=30 id=14 clear=1"},
        {"blockquotes", ""},
        {"/", "end"},
        // Values without quotes, with blanks around "=".
        {"img src=a.gif width=100 height=50%", "id=48 width=100 height%=50 text=\"a.gif\""},
        {"img alt = x", "id=48 value=\"x\" valuegiven"},
        {"a href=a=b", "id=1 text=\"a=b\" href"},
        {"a href", "pending=1 id=1"},
        // Quotes: blanks kept, CR and LF dropped, "=" ordinary, the
        // closing quote ends the value.
        {"a href='x y.html' target=\"_top\"", "id=1 text=\"x y.html\" href target=\"_top\""},
        {"a href=\"a\r\nb c\"", "id=1 text=\"ab c\" href"},
        {"a href=\"q=1\"name=n", "id=1 text=\"q=1\" name=\"n\" href"},
        {"img alt=\"\"", "id=48 valuegiven"},
        {"img alt=\"abc", "id=48 value=\"abc\" valuegiven"},
        {"img alt='it\"s'", "id=48 value=\"it\"s\" valuegiven"},
        // A quote inside a word is kept with the text up to the next one.
        {"img alt=a\"b c\"d src=s", "id=48 text=\"s\" value=\"a\"b c\"d\" valuegiven"},
        // A name waiting without "=" takes an empty value when the next word
        // starts.
        {"table border width=5", "id=81 width=5 border=1"},
        {"table border=3", "id=81 border=3"},
        {"table border=\"\"", "id=81 border=1"},
        {"input checked value=on", "id=49 value=\"on\" flag valuegiven"},
        {"input type=PassWord name=pw maxlength=8", "id=49 type=2 maxlength=8 name=\"pw\""},
        {"input type=image", "id=49 type=5"},
        {"input type=button", "id=49 type=14"},
        {"input type=nothing", "id=49"},
        {"form method=POST action=/cgi", "id=33 method=10 text=\"/cgi\""},
        // Unknown names expect no value: the next word is a name again.
        {"p style=x align=center", "id=66 align=000003"},
    };
    for (const TagCase& c : cases) EXPECT_EQ(Parsed(c.text), c.expected) << c.text;
}

TEST(TagParse, NumbersSizesAndPercentages) {
    const TagCase cases[] = {
        {"font size=+1", "id=31 size=5"},
        {"font size=-1", "id=31 size=3"},
        {"font size=-5", "id=31"},
        {"font size=9", "id=31 size=9"},
        {"font size=3", "id=31 size=3"},
        {"td width=150% height=-5", "id=82 width%=100"},
        {"td width=-3% height=7", "id=82 height=7"},
        {"hr size=4 width=50%", "id=43 size=4 width%=50"},
        {"td colspan=2 rowspan=3 nowrap", "id=82 flag colspan=2 rowspan=3"},
        {"table cellspacing=0 cellpadding=-1", "id=81 cellspacing=0 cellpadding=0"},
        {"img hspace=3 vspace=-2 usemap=#m ismap", "id=48 map=\"#m\" flag hspace=3"},
        {"ol start=-3", "id=63"},
        {"ol start=7", "id=63 start=7"},
        {"li value=-2", "id=53 value=\"-2\" valuegiven"},
        {"textarea rows=4 cols=-30", "id=83 rows=4 colstext=\"-30\" rowstext=\"4\""},
        {"frameset cols=\"20%,*\" rows=100,*",
         "id=97 cols=20 rows=100 colstext=\"20%,*\" rowstext=\"100,*\""},
        {"frame noresize scrolling=NO marginheight=0",
         "id=34 scrolling=2 resize=2 marginheight=0 marginwidth=0"},
        {"frame resize scrolling=yes marginwidth=-4",
         "id=34 scrolling=1 resize=1 marginheight=0 "
         "marginwidth=0"},
        {"frame marginheight=20 marginwidth=5 scrolling=auto",
         "id=34 marginheight=20 marginwidth=5"},
        {"frameset frameborder=no", "id=97 frameborder=0"},
        {"frameset frameborder=YES", "id=97 frameborder=1"},
        {"frameset frameborder=\"\"", "id=97 frameborder=1"},
        {"frameset frameborder=2", "id=97 frameborder=2"},
        {"br clear=left", "id=14 clear=3"},
        {"br clear=RIGHT", "id=14 clear=2"},
        {"br clear=all", "id=14 clear=1"},
        {"area shape=circ coords=\"1,2,3\" href=x", "id=102 text=\"x\" map=\"1,2,3\" href shape=1"},
        {"area shape=POLY", "id=102 shape=3"},
        {"area shape=default", "id=102 shape=4"},
        {"area shape=star", "id=102"},
        {"meta http-equiv=Refresh content=\"5; URL=next.html\"",
         "id=103 text=\"Refresh\" value=\"5; URL=next.html\" valuegiven"},
    };
    for (const TagCase& c : cases) EXPECT_EQ(Parsed(c.text), c.expected) << c.text;
}

TEST(TagParse, AlignmentValuesMerge) {
    const TagCase cases[] = {
        {"p align=center", "id=66 align=000003"},
        {"img align=middle", "id=48 align=000030"},
        {"img align=left align=top", "id=48 align=000012"},
        {"img align=top align=right", "id=48 align=000011"},
        {"img align=bleedleft", "id=48 align=000004"},
        {"img align=BASELINE", "id=48 align=000006"},
        {"img align=nowhere", "id=48"},
        {"td valign=bottom align=right", "id=82 align=000001 valign=000020"},
        {"td valign=top valign=middle", "id=82 valign=000030"},
    };
    for (const TagCase& c : cases) EXPECT_EQ(Parsed(c.text), c.expected) << c.text;
}

TEST(TagParse, Colours) {
    const TagCase cases[] = {
        {"body bgcolor=#FF8000 text=white link=\"#00f\"", "id=12 textcolour=FFFFFF bgcolor=FF8000"},
        {"font color=Yellowgreen", "id=31 color=9ACD32"},
        {"font color=yellow", "id=31 color=FFFF00"},
        {"font color=whitesmoke", "id=31 color=F5F5F5"},
        {"font color=LightGrey", "id=31 color=D3D3D3"},
        {"font color=gray", "id=31 color=808080"},
        {"font color=black", "id=31 color=000000"},
        // A value that begins with a name is that colour.
        {"font color=reddish", "id=31 color=FF0000"},
        // Hexadecimal: the last six of the leading run of hex digits, "#",
        // blanks, CR and LF; a blank among them counts as 0.
        {"font color=abcdef12", "id=31 color=CDEF12"},
        {"font color=\"# 12 34 56\"", "id=31 color=034056"},
        {"font color=00ff00zz", "id=31 color=00FF00"},
        {"font color=12345g7", "id=31"},
        {"font color=#fff", "id=31"},
        {"body vlink=blue alink=red", "id=12 vlink=0000FF"},
    };
    for (const TagCase& c : cases) EXPECT_EQ(Parsed(c.text), c.expected) << c.text;
}

TEST(TagParse, ScriptsAndTheViewerCode) {
    if (BR_REDUCED) GTEST_SKIP() << "no script or viewer attributes in the reduced build";
    const TagCase cases[] = {
        {"script language=JavaScript1.1", "id=96 language=100"},
        {"script language=javascript", "id=96 language=100"},
        {"script language=vbscript", "id=96 language=101"},
        {"applet code=jdkcheck.class", "id=107 viewercode"},
        {"applet code=JdkCheck.class", "id=107"},
        // An event handler keeps its CR and LF.
        {"a onclick=\"x\r\ny\" href=h", "id=1 text=\"h\" href script3=\"x\r\ny\""},
        {"body onload=a() onunload=b()", "id=12 script7=\"a()\" script13=\"b()\""},
        {"img onmouseover=o onmouseout=u", "id=48 script8=\"o\" script9=\"u\""},
    };
    for (const TagCase& c : cases) EXPECT_EQ(Parsed(c.text), c.expected) << c.text;
}

// Every text slot keeps at most 1023 characters, however long the value.
TEST(TagParse, SlotsKeepAtMost1023Characters) {
    const std::string longText(5000, 'q');
    static TagRecord t;
    HtmlParseTag(("img alt=\"" + longText + "\" src=" + longText + " name=n").c_str(), &t);
    EXPECT_EQ(strlen(t.value), 1023u);
    EXPECT_EQ(strlen(t.text), 1023u);
    EXPECT_STREQ(t.name, "n");
    // A record used before is cleared by the next tag.
    HtmlParseTag("br", &t);
    EXPECT_EQ(Describe(t), "id=14");
}

// Code page 932 (with its lead bytes) while it lives; 850 otherwise.
struct CodePage {
    ProfileHandle* saved = g_vuUserProfile;
    explicit CodePage(int cp) {
        const std::string panel = "[VU_ControlPanel]\r\nCodePage=" + std::to_string(cp) + "\r\n";
        g_vuUserProfile = VuProfileFromText("MVU.INI", panel.data(), (uint32_t)panel.size());
        VuSetDbcsTables(cp == 932 ? "\x81\x9F\xE0\xFC" : nullptr, nullptr, nullptr);
    }
    ~CodePage() {
        VuSetDbcsTables(nullptr, nullptr, nullptr);
        if (g_vuUserProfile) {
            g_vuUserProfile->changed = 0;
            VuCloseProfile(g_vuUserProfile);
        }
        g_vuUserProfile = saved;
    }
};

// Values are decoded: references, and under code page 850 the page's
// bytes translated; under 932 a double-byte text stays as it is.
TEST(TagParse, ValuesDecodedInEitherCodePage) {
    const struct {
        int cp;
        const char* text;
        const char* expected;
    } cases[] = {
        {850, "img alt=\"caf\xE9 &copy;\" src=a&amp;b",
         "id=48 text=\"a&b\" value=\"caf\x82 \xB8\" valuegiven"},
        {932, "img alt=\"caf\xE9 &copy;\" src=a&amp;b",
         "id=48 text=\"a&b\" value=\"caf\xE9 *\" valuegiven"},
        {932, "img alt=\"\x93\xFA\x96\x7B\"", "id=48 value=\"\x93\xFA\x96\x7B\" valuegiven"},
        {850, "a href=\"?a=1&amp;b=2\"", "id=1 text=\"?a=1&b=2\" href"},
    };
    for (const auto& c : cases) {
        CodePage page(c.cp);
        EXPECT_EQ(Parsed(c.text), c.expected) << c.text << " " << c.cp;
    }
}

TEST(TagColours, NamesInAnyCaseWithTheirValues) {
    const struct {
        const char* name;
        int32_t rgb;
    } samples[] = {
        {"aliceblue", 0xF0F8FF},     {"antiquewhite", 0xFAEBD7},
        {"darkgoldenrod", 0xB8860B}, {"lightgoldenrodyellow", 0xFAFAD2},
        {"mediumpurple", 0x9370DB},  {"navajowhite", 0xFFDEAD},
        {"rosybrown", 0xBC8F8F},     {"yellowgreen", 0x9ACD32},
        {"lightgrey", 0xD3D3D3},     {"gray", 0x808080},
        {"fuchsia", 0xFF00FF},       {"magenta", 0xFF00FF},
        {"aqua", 0x00FFFF},          {"cyan", 0x00FFFF},
        {"teal", 0x008080},          {"tan", 0xD2B48C},
        {"white", 0xFFFFFF},         {"BLUE", 0x0000FF},
        {"blueviolet", 0x8A2BE2},
    };
    for (const auto& s : samples) EXPECT_EQ(HtmlColourByName(s.name), s.rgb) << s.name;
    for (const char* none : {"", "grey", "lightgray", "rebeccapurple", "#ff0000", "ff0000"})
        EXPECT_EQ(HtmlColourByName(none), -1) << none;
}

}  // namespace

namespace {

// One element as the tag tests read it: the builder's dump without
// geometry, with a break's gap, the alignment when not the empty stack's,
// a run's style and colour when not the defaults, a row's and a cell's
// vertical alignment and background.
std::string Line(const LayoutElement* e) {
    std::string base = LeDumpElement(e, false);
    const size_t kindEnd = base.find(' ');
    std::string kind = base.substr(0, kindEnd);
    std::string rest = kindEnd == std::string::npos ? "" : base.substr(kindEnd);
    char b[64];
    std::string extra;
    if (LeKind(e) == LEK_BREAK) extra += " " + std::to_string(e->height);
    if (e->align != ALIGN_EMPTY) {
        snprintf(b, sizeof b, " a%02X", (unsigned)e->align);
        extra += b;
    }
    if (LeIsText(e)) {
        const TextElement* t = (const TextElement*)e;
        if (t->style != 64) {
            snprintf(b, sizeof b, " s%02X", (unsigned)t->style);
            extra += b;
        }
        const uint32_t colour = t->bits >> TEXT_COLOUR_SHIFT;
        if (colour != TEXT_COLOUR_DEFAULT) {
            snprintf(b, sizeof b, " c%06X", (unsigned)colour);
            extra += b;
        }
        if (t->bits & TEXT_BLINK_MASK) extra += " blink";
    }
    if (LeKind(e) == LEK_ROW && ((const RowElement*)e)->valign) {
        snprintf(b, sizeof b, " v%02X", (unsigned)((const RowElement*)e)->valign);
        extra += b;
    }
    if (LeKind(e) == LEK_CELL) {
        const CellElement* c = (const CellElement*)e;
        if (c->valign) {
            snprintf(b, sizeof b, " v%02X", (unsigned)c->valign);
            extra += b;
        }
        if (c->background != -1) {
            snprintf(b, sizeof b, " bg%06X", (unsigned)c->background);
            extra += b;
        }
    }
    return kind + extra + rest;
}

std::string Lines(const Frame* f) {
    std::string out;
    for (const LayoutElement* e = f->elements; e; e = e->next) out += Line(e) + "\n";
    return out;
}

struct TagPages : ::testing::Test {
    PageView v;
    void SetUp() override { v.Start(); }
    void TearDown() override { BrFreeAllRequests(); }
    std::string Page(const std::string& html, size_t piece = 0) {
        DocClear(g_TopFrame);
        v.Load(g_TopFrame, html, 0, piece);
        return Lines(g_TopFrame);
    }
};

struct PageCase {
    const char* page;
    const char* elements;
};

void CheckPages(TagPages& t, const std::vector<PageCase>& cases) {
    for (const PageCase& c : cases) EXPECT_EQ(t.Page(c.page), c.elements) << c.page;
}

TEST_F(TagPages, BreaksParagraphsAndAlignment) {
    CheckPages(
        *this,
        {
            // A break right after a break is an empty line.
            {"a<br>b<br><br>c",
             "TEXT \"a\"\nBREAK 0\nTEXT \"b\"\nBREAK 0\nBREAK 10\nTEXT \"c \"\n"},
            {"<br clear=left>x<br clear>",
             "CLEAR clear=3\nBREAK 0\nTEXT \"x\"\nCLEAR clear=1\nBREAK 0\n"},
            // The end tag of a centred paragraph pops its alignment; a new
            // paragraph pops the previous paragraph's first.
            {"<p align=center>x</p>y<p align=right>z<p>w",
             "BREAK 0\nBREAK 8\nTEXT a23 \"x\"\nBREAK 0 a23\nTEXT \"y\"\nBREAK 0\nBREAK 8\n"
             "TEXT a21 \"z\"\nBREAK 0 a21\nBREAK 8 a21\nTEXT \"w \"\n"},
            {"<center>c</center><div align=right>d<div align=center>e</div></div>f",
             "BREAK 0\nTEXT a23 \"c\"\nBREAK 0 a23\nBREAK 0\nTEXT a21 \"d\"\nBREAK 0 a21\n"
             "TEXT a23 \"e\"\nBREAK 0 a23\nBREAK 0 a21\nTEXT \"f \"\n"},
            // A table pops a paragraph's alignment.
            {"<p align=right>p<table></table>q",
             "BREAK 0\nBREAK 8\nTEXT a21 \"p\"\nBREAK 0 a21\nTABLE\nTABLE_END\nBREAK 0\n"
             "TEXT \"q \"\n"},
            {"<blockquote>q</blockquote><nobr>n</nobr><hr>",
             "QUOTE_START\nBREAK 0\nBREAK 8\nTEXT \"q\"\nQUOTE_END\nBREAK 0\nBREAK 4\n"
             "NOBR_START\nTEXT \"n\"\nNOBR_END\nBREAK 0\nBREAK 4\nRULE a33\nBREAK 0\nBREAK 4\n"},
        });
}

TEST_F(TagPages, FontsAndColours) {
    CheckPages(*this,
               {
                   // size +1 is level 5, 9 is held at 7; tt is the fixed-pitch face.
                   {"<b>b</b><font size=+1 color=red>big</font><font size=9>n</font><tt>t</tt>x",
                    "TEXT s41 \"b\"\nTEXT s50 cFF0000 \"big\"\nTEXT s70 \"n\"\nTEXT s80 \"t\"\n"
                    "TEXT \"x \"\n"},
                   {"<h1>1</h1><h3>3</h3><h7>7</h7>",
                    "BREAK 0\nBREAK 4\nTEXT s70 \"1\"\nBREAK 0\nBREAK 4\nBREAK 0\nBREAK 4\n"
                    "TEXT s50 \"3\"\nBREAK 0\nBREAK 4\nBREAK 0\nBREAK 4\nTEXT s10 \"7\"\nBREAK 0\n"
                    "BREAK 4\n"},
                   // Link text takes the frame's link colour; bold keeps the colour.
                   {"<font color=#102030>r<a href=h>l</a><strong>s</strong></font>",
                    "TEXT c102030 \"r\"\nLINK_TEXT \"\" href=\"h\"\nLINK_TEXT \"l\" href=\"h\"\n"
                    "TEXT s41 c102030 \"s\"\n"},
                   // A cell's text is of the normal size, bold kept.
                   {"<font size=7><b><table><td>x</table></b></font>",
                    "BREAK 0\nTABLE\nROW\nCELL\nTEXT s41 \"x\"\nCELL_END\nROW_END\nTABLE_END\n"
                    "BREAK 0\n"},
                   {"<blink>bl</blink>n", "TEXT blink \"bl\"\nTEXT \"n \"\n"},
               });
}

TEST_F(TagPages, Lists) {
    CheckPages(*this,
               {
                   // start 3: the first item is 3; value 5 numbers the next ones 6...
                   {"<ol start=3><li>a<li value=5>b<li>c</ol>",
                    "BREAK 0\nLIST_START type=2\nBREAK 0\nBREAK 0\nLIST_ITEM type=2 number=3\n"
                    "TEXT \"a\"\nBREAK 0\nLIST_ITEM type=2 number=5\nTEXT \"b\"\nBREAK 0\n"
                    "LIST_ITEM type=2 number=6\nTEXT \"c\"\nBREAK 0\nLIST_END\nBREAK 0\n"},
                   // An inner list keeps its own numbers; the outer one goes on.
                   {"<ol><li>a<ul><li>b</ul><li>c</ol>",
                    "BREAK 0\nLIST_START type=2\nBREAK 0\nBREAK 0\nLIST_ITEM type=2 number=1\n"
                    "TEXT \"a\"\nBREAK 0\nLIST_START type=1\nBREAK 0\nBREAK 0\n"
                    "LIST_ITEM type=1 number=1\nTEXT \"b\"\nBREAK 0\nLIST_END\nBREAK 0\nBREAK 0\n"
                    "LIST_ITEM type=2 number=2\nTEXT \"c\"\nBREAK 0\nLIST_END\nBREAK 0\n"},
                   {"<dir><li>d</dir><menu><li>m</menu>",
                    "BREAK 0\nLIST_START type=1\nBREAK 0\nBREAK 0\nLIST_ITEM type=1 number=1\n"
                    "TEXT \"d\"\nBREAK 0\nLIST_END\nBREAK 0\nBREAK 0\nLIST_START type=1\nBREAK 0\n"
                    "BREAK 0\nLIST_ITEM type=1 number=1\nTEXT \"m\"\nBREAK 0\nLIST_END\nBREAK 0\n"},
                   // Each definition is an indent of its own, ended by the next term,
                   // definition or the list's end.
                   {"<dl><dt>t<dd>d<dd>e<dt>u</dl>",
                    "BREAK 0\nLIST_START type=3\nBREAK 0\nBREAK 0\nTEXT \"t\"\nLIST_START type=3\n"
                    "BREAK 0\nTEXT \"d\"\nLIST_END\nLIST_START type=3\nBREAK 0\nTEXT \"e\"\n"
                    "LIST_END\nBREAK 0\nTEXT \"u\"\nBREAK 0\nLIST_END\nBREAK 0\n"},
                   // Inside a list a heading has no gaps of its own.
                   {"<ul><li><h2>h</h2></ul>",
                    "BREAK 0\nLIST_START type=1\nBREAK 0\nBREAK 0\nLIST_ITEM type=1 number=1\n"
                    "TEXT s60 \"h\"\nBREAK 0\nBREAK 4\nBREAK 0\nLIST_END\nBREAK 0\n"},
               });
}

TEST_F(TagPages, Tables) {
    CheckPages(
        *this,
        {
            // th is centred even with align=left and sits in the middle; td
            // with align=right is right-aligned.
            {"<table border><tr><th align=left>h<td align=right>d</table>",
             "BREAK 0\nTABLE\nROW v30\nCELL v30\nTEXT a23 \"h\"\nCELL_END a23\nCELL\n"
             "TEXT a21 \"d\"\nCELL_END a21\nROW_END\nTABLE_END\nBREAK 0\n"},
            // A td outside any table is ignored; one with no tr opens a row,
            // which takes the cell's valign.
            {"<td>x<table><td valign=top>y</table>",
             "TEXT \"x\"\nBREAK 0\nTABLE\nROW v10\nCELL v10\nTEXT \"y\"\nCELL_END\nROW_END\n"
             "TABLE_END\nBREAK 0\n"},
            // Rows and cells left open are closed by the next row and the
            // table's end; a row's content does not take the table's
            // alignment.
            {"<table align=center><tr valign=bottom><td>a<tr><td>b</table>",
             "BREAK 0\nTABLE\nROW a23 v20\nCELL\nTEXT \"a\"\nCELL_END\nROW_END\nROW a23 v30\n"
             "CELL\nTEXT \"b\"\nCELL_END\nROW_END\nTABLE_END\nBREAK 0\n"},
            // A nowrap cell without a width keeps its text on one line.
            {"<table><tr><td nowrap>a b<td nowrap width=5>c</table>",
             "BREAK 0\nTABLE\nROW v30\nCELL\nNOBR_START\nTEXT \"a \"\nTEXT \"b\"\nNOBR_END\n"
             "CELL_END\nCELL\nTEXT \"c\"\nCELL_END\nROW_END\nTABLE_END\nBREAK 0\n"},
            // A cell's background: its own, else the row's, else the table's.
            {"<table bgcolor=red><tr bgcolor=blue><td>a<td bgcolor=lime>b</table>"
             "<table bgcolor=red><td>c</table>",
             "BREAK 0\nTABLE\nROW v30\nCELL bg0000FF\nTEXT \"a\"\nCELL_END\nCELL bg00FF00\n"
             "TEXT \"b\"\nCELL_END\nROW_END\nTABLE_END\nBREAK 0\nBREAK 0\nTABLE\nROW\n"
             "CELL bgFF0000\nTEXT \"c\"\nCELL_END\nROW_END\nTABLE_END\nBREAK 0\n"},
            {"<table><td>a<table><td>b</table>c</table>",
             "BREAK 0\nTABLE\nROW\nCELL\nTEXT \"a\"\nBREAK 0\nTABLE\nROW\nCELL\nTEXT \"b\"\n"
             "CELL_END\nROW_END\nTABLE_END\nBREAK 0\nTEXT \"c\"\nCELL_END\nROW_END\nTABLE_END\n"
             "BREAK 0\n"},
            // Stray end tags: a cell's does nothing, a table's ends no table.
            {"</td></tr>x</table>y", "TEXT \"x\"\nTABLE_END\nBREAK 0\nTEXT \"y \"\n"},
            // Preformatted text open at the table's end is ended with it.
            {"<table><td><pre>p</table>q",
             "BREAK 0\nTABLE\nROW\nCELL\nNOBR_START\nBREAK 0\nBREAK 4\nTEXT s80 \"p\"\n"
             "CELL_END\nROW_END\nNOBR_END\nTABLE_END\nBREAK 0\nTEXT \"q \"\n"},
        });
}

TEST_F(TagPages, HeadingsAndPreformattedText) {
    CheckPages(
        *this,
        {
            {"<h2 align=center>Sub</h2>t",
             "BREAK 0\nBREAK 4\nTEXT a23 s60 \"Sub\"\nBREAK 0\nBREAK 4\nTEXT \"t \"\n"},
            {"<pre>a\nb</pre><xmp>x</xmp><listing>l</listing>",
             "NOBR_START\nBREAK 0\nBREAK 4\nTEXT s80 \"a\"\nBREAK 0\nTEXT s80 \"b\"\nNOBR_END\n"
             "BREAK 0\nBREAK 4\nNOBR_START\nBREAK 0\nBREAK 4\nTEXT s80 \"x\"\nNOBR_END\nBREAK 0\n"
             "BREAK 4\nNOBR_START\nBREAK 0\nBREAK 4\nTEXT s80 \"l\"\nNOBR_END\nBREAK 0\n"
             "BREAK 4\n"},
            // A heading's end also ends a link left open in it.
            {"<h4><a href=h>l</h4>t",
             "BREAK 0\nBREAK 4\nLINK_TEXT \"\" href=\"h\"\nLINK_TEXT \"l\" href=\"h\"\nBREAK 0\n"
             "BREAK 4\nTEXT \"t \"\n"},
        });
}

TEST_F(TagPages, LinksAnchorsImagesAndForms) {
    CheckPages(
        *this,
        {
            {"<a name=top>n</a><a href=x.html target=t>link text</a><a href=y>y<a href=z>z</a>",
             "ANCHOR name=\"top\"\nTEXT \"n\"\nLINK_TEXT \"\" href=\"x.html\" target=\"t\"\n"
             "LINK_TEXT \"link \" href=\"x.html\" target=\"t\"\n"
             "LINK_TEXT \"text\" href=\"x.html\" target=\"t\"\nLINK_TEXT \"\" href=\"y\"\n"
             "LINK_TEXT \"y\" href=\"y\"\nLINK_TEXT \"\" href=\"z\"\nLINK_TEXT \"z\" href=\"z\"\n"},
            {"<a href=\" a&amp;b\"><img src=i alt=pic></a>",
             "LINK_TEXT \"\" href=\"a&b\"\nIMAGE alt=\"pic\" href=\"a&b\"\n"},
            // An image input is a submit button inside a form and an ordinary
            // image outside one.
            {"<form action=/c method=post><input name=q value=v><input type=image src=i.gif>"
             "<select name=s><option>o</select><textarea name=t>tt</textarea></form>"
             "<input type=image src=j.gif><input name=out>",
             "BREAK 0\nFORM_START action=\"/c\" post\nCONTROL text name=\"q\" value=\"v\"\n"
             "IMAGE submit\nCONTROL select name=\"s\"\nOPTION_TEXT\nOPTION option text=\"o\"\n"
             "OPTION_TEXT\nSELECT_END\nCONTROL textarea name=\"t\" value=\"tt\"\nTEXTAREA_TEXT\n"
             "FORM_END\nBREAK 0\nIMAGE\nNONE\n"},
            // A form is ended by the next one.
            {"<form action=a><form action=b></form>",
             "BREAK 0\nFORM_START action=\"a\"\nFORM_END\nBREAK 0\nFORM_START action=\"b\"\n"
             "FORM_END\nBREAK 0\n"},
            {"<map name=m><area href=a coords=1,2,3,4><area href=b shape=circle></map>"
             "<area href=c><img src=p usemap=#m>",
             "MAP name=\"m\"\nAREA href=\"a\" shape=2\nAREA href=\"b\" shape=1\n"
             "IMAGE usemap=\"#m\"\n"},
        });
}

// Content of style, noframes and animate is never shown, and with
// scripting off neither is a script's; noscript content is shown.
TEST_F(TagPages, SkippedContent) {
    CheckPages(*this,
               {
                   {"<style>s</style><noframes>n</noframes><noframe>m</noframe><animate>a</animate>"
                    "<script>x</script><noscript>shown</noscript>",
                    "TEXT \"shown\"\n"},
                   {"a<applet code=jdkcheck.class><param name=Keyboard value=ZEK>b</applet>",
                    "TEXT \"a\"\nTEXT \"b\"\n"},
                   {"<title>T</title><head>h</head>", "TEXT \"h\"\n"},
               });
}

// The map's end chains its areas in document order; an area after it
// belongs to no map.
TEST_F(TagPages, MapAreasAreChainedAtTheMapsEnd) {
    Page("<map name=m><area href=a>x<area href=b><area href=c></map><area href=d>");
    const MapElement* map = (const MapElement*)g_TopFrame->elements;
    ASSERT_EQ(LeKind(map), LEK_MAP);
    std::string chain;
    const AreaElement* previous = nullptr;
    for (const AreaElement* a = map->firstArea; a; a = a->nextArea) {
        EXPECT_EQ(+a->previousArea, previous);
        EXPECT_EQ(+a->map, map);
        chain += a->href;
        previous = a;
    }
    EXPECT_EQ(chain, "abc");
}

TEST_F(TagPages, DocumentSettings) {
    Frame* f = g_TopFrame;
    Page("<body text=#102030 bgcolor=yellow link=green><base href=http://h/d/ target=side>");
    EXPECT_EQ(+f->textColour, 0x102030u);
    EXPECT_EQ(+f->backgroundColour, 0xFFFF00u);
    EXPECT_EQ(+f->backgroundGiven, 1);
    EXPECT_EQ(+f->linkColour, 0x008000u);
    EXPECT_STREQ(f->baseUrl, "http://h/d/");
    EXPECT_STREQ(f->baseTarget, "side");
    // Without the attributes the frame's colours stay.
    Page("<body><base>x");
    EXPECT_EQ(+f->textColour, 0u);
    EXPECT_EQ(+f->backgroundColour, 0xC0C0C0u);
    EXPECT_EQ(+f->backgroundGiven, 0);
    EXPECT_EQ(+f->linkColour, 0x0000FFu);
    EXPECT_EQ(+f->baseUrl, nullptr);
    EXPECT_EQ(+f->baseTarget, nullptr);

    const struct {
        const char* meta;
        int32_t delay;
        const char* url;
    } refreshes[] = {
        // Only a number: the document itself, after that many seconds.
        {"<meta http-equiv=refresh content=5>", 5, "http://h/page.html"},
        // A quoted URL after the "=" loses its quotes; 0 waits 1 second.
        {"<meta http-equiv=\"Refresh\" content=\"0; URL='next.html'\">", 1, "next.html"},
        {"<meta http-equiv=REFRESH content='3;url=\"a b.html\"'>", 3, "a b.html"},
        {"<meta http-equiv=refresh content=\"x; url=u=v\">", 1, "u=v"},
        {"<meta http-equiv=expires content=5>", 0, nullptr},
        {"<meta content=5>", 0, nullptr},
    };
    for (const auto& r : refreshes) {
        SCOPED_TRACE(r.meta);
        DocClear(f);
        VuFree(f->url);
        f->url = PageHeapText("http://h/page.html");
        v.Load(f, r.meta, 0);
        EXPECT_EQ(+f->refreshDelay, r.delay);
        EXPECT_EQ(+f->refreshCounter, 0);
        if (r.url)
            EXPECT_STREQ(f->refreshUrl, r.url);
        else
            EXPECT_EQ(+f->refreshUrl, nullptr);
    }
}

// Writes a file on the test PC's drive C.
void PutFile(const char* name, const std::string& bytes) {
    uint32_t f = 0, action = 0, written = 0;
    ASSERT_EQ(VuOpenFile(name, &f, &action, 0, 0, VU_CREATE_OR_TRUNCATE, VU_MODE_WRITE, 0), 0u);
    VuWriteFile(f, bytes.data(), (uint32_t)bytes.size(), &written);
    VuCloseFile(f);
}

// The frameset's border flag: frameborder=1 when given, else the flag of
// the frameset before it (1 for the first).
TEST_F(TagPages, FrameBordersFollowTheFramesetBefore) {
    v.Load(g_TopFrame,
           "<frameset cols=*,* frameborder=0><frame><frameset rows=*,*><frame><frame>"
           "</frameset></frameset>",
           0);
    Frame* a = g_TopFrame->firstChild;
    ASSERT_NE(a, nullptr);
    ASSERT_NE(+a->nextSibling, nullptr);
    Frame* inner = a->nextSibling->firstChild;
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(+a->border, 0);
    EXPECT_EQ(+inner->border, 0);
    EXPECT_EQ(+inner->nextSibling->border, 0);
    FrameDestroyTree(g_TopFrame->firstChild);
    g_TopFrame->firstChild = nullptr;
    v.Load(g_TopFrame, "<frameset cols=*,*><frame><frameset rows=*,* frameborder=yes><frame>", 0);
    a = g_TopFrame->firstChild;
    ASSERT_NE(a, nullptr);
    ASSERT_NE(+a->nextSibling, nullptr);
    ASSERT_NE(+a->nextSibling->firstChild, nullptr);
    EXPECT_EQ(+a->border, 1);
    EXPECT_EQ(+a->nextSibling->firstChild->border, 1);
}

// A frameset reloaded from the history keeps its frames: the document is
// read again without dividing the frame a second time.
TEST_F(TagPages, AFramesetReloadedKeepsItsFrames) {
    PutFile("C:\\FS.HTM",
            "<frameset rows=40,*><frame src=ONE.TXT name=a><frame src=TWO.TXT>"
            "</frameset>");
    PutFile("C:\\ONE.TXT", "one\r\n");
    PutFile("C:\\TWO.TXT", "two\r\n");
    ASSERT_EQ(BrLoadUrl("file:///C:\\FS.HTM", g_TopFrame), LOAD_DONE);
    v.s.Drain();
    Frame* a = g_TopFrame->firstChild;
    ASSERT_NE(a, nullptr);
    Frame* b = a->nextSibling;
    ASSERT_NE(b, nullptr);
    ASSERT_NE(+b->elements, nullptr);
    EXPECT_EQ(FrameCountTree(g_TopFrame), 3);
    EXPECT_EQ(DocReload(1), LOAD_DONE);
    v.s.Drain();
    EXPECT_EQ(+g_TopFrame->firstChild, a);
    EXPECT_EQ(+a->nextSibling, b);
    EXPECT_EQ(FrameCountTree(g_TopFrame), 3);
    EXPECT_STREQ(a->name, "a");
    ASSERT_NE(+b->elements, nullptr);
    EXPECT_EQ(LeDumpElement(b->elements, false), "NOBR_START");
}

// A frame whose page is its own frameset (or one around it) stays empty
// instead of dividing frames without end.
TEST_F(TagPages, AFramesetNamingItselfLeavesThatFrameEmpty) {
    PutFile("C:\\SELF.HTM",
            "<frameset cols=*,*><frame src=SELF.HTM><frame src=ONE.TXT>"
            "</frameset>");
    PutFile("C:\\FA.HTM", "<frameset cols=*,*><frame src=FB.HTM><frame src=ONE.TXT></frameset>");
    PutFile("C:\\FB.HTM", "<frameset rows=*,*><frame src=FA.HTM><frame src=ONE.TXT></frameset>");
    PutFile("C:\\ONE.TXT", "one\r\n");
    ASSERT_EQ(BrLoadUrl("file:///C:\\SELF.HTM", g_TopFrame), LOAD_DONE);
    EXPECT_EQ(FrameCountTree(g_TopFrame), 3);
    Frame* first = g_TopFrame->firstChild;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(+first->firstChild, nullptr);
    EXPECT_EQ(+first->elements, nullptr);
    ASSERT_NE(+first->nextSibling, nullptr);
    EXPECT_NE(+first->nextSibling->elements, nullptr);
    ASSERT_EQ(BrLoadUrl("file:///C:\\FA.HTM", g_TopFrame), LOAD_DONE);
    // FA: FB and ONE; FB: an empty frame and ONE.
    EXPECT_EQ(FrameCountTree(g_TopFrame), 5);
}
}  // namespace

namespace {

std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; i++) out += s;
    return out;
}

// The elements of the given kind, and the deepest nesting of kind open
// within kind close.
int Count(const Frame* f, uint8_t kind) {
    int n = 0;
    for (const LayoutElement* e = f->elements; e; e = e->next) n += LeKind(e) == kind;
    return n;
}

int Nesting(const Frame* f, uint8_t open, uint8_t close, bool* balanced) {
    int depth = 0, deepest = 0;
    *balanced = true;
    for (const LayoutElement* e = f->elements; e; e = e->next) {
        if (LeKind(e) == open && ++depth > deepest) deepest = depth;
        if (LeKind(e) == close && --depth < 0) *balanced = false;
    }
    *balanced = *balanced && depth == 0;
    return deepest;
}

const LayoutElement* LastOf(const Frame* f, uint8_t kind) {
    const LayoutElement* found = nullptr;
    for (const LayoutElement* e = f->elements; e; e = e->next)
        if (LeKind(e) == kind) found = e;
    return found;
}

TEST_F(TagPages, DeepNestingBalancesItsStacks) {
    Frame* f = g_TopFrame;
    // Pops balance pushes beyond the kept levels: 50 centres stay open.
    EXPECT_EQ(Page(Repeat("<center>", 200) + "deep" + Repeat("</center>", 150) + "m"),
              "BREAK 0\n" + Repeat("BREAK 0 a23\n", 199) + "TEXT a23 \"deep\"\n" +
                  Repeat("BREAK 0 a23\n", 150) + "TEXT a23 \"m \"\n");

    // Tables deeper than the levels kept are read as their content.
    Page(Repeat("<table bgcolor=red><tr><td>", 200) + "deep" + Repeat("</td></tr></table>", 200) +
         "<table><td>after</table>");
    bool balanced = false;
    EXPECT_EQ(Nesting(f, LEK_TABLE, LEK_TABLE_END, &balanced), 127);
    EXPECT_TRUE(balanced);
    EXPECT_EQ(Count(f, LEK_TABLE), 128);
    EXPECT_EQ(Nesting(f, LEK_CELL, LEK_CELL_END, &balanced), 127);
    EXPECT_TRUE(balanced);
    EXPECT_EQ(Nesting(f, LEK_ROW, LEK_ROW_END, &balanced), 127);
    EXPECT_TRUE(balanced);
    const CellElement* last = (const CellElement*)LastOf(f, LEK_CELL);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(+last->background, -1) << "the page's own background again";
    EXPECT_EQ(Line(last->next), "TEXT \"after\"");
    const TextElement* deep = nullptr;
    for (const LayoutElement* e = f->elements; e; e = e->next)
        if (LeIsText(e) && !strcmp(((const TextElement*)e)->text, "deep"))
            deep = (const TextElement*)e;
    ASSERT_NE(deep, nullptr);
    EXPECT_EQ(+deep->style, 64);

    // Lists: the depth comes back to the outer list.
    Page("<ol>" + Repeat("<ul>", 199) + "<li>i" + Repeat("</ul>", 199) + "<li>o</ol>");
    const ListItemElement* item = (const ListItemElement*)LastOf(f, LEK_LIST_ITEM);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(Line(item), "LIST_ITEM type=2 number=1");
    EXPECT_EQ(Nesting(f, LEK_LIST_START, LEK_LIST_END, &balanced), 200);
    EXPECT_TRUE(balanced);
}

// A depth counter of 16 bits never wraps: 33000 bold tags still give bold
// text, and the end tags after them nothing below the base.
TEST_F(TagPages, ThousandsOfOpenTagsKeepTheirStyle) {
    EXPECT_EQ(Page(Repeat("<b>", 33000) + "x" + Repeat("</b>", 40000) + "y"),
              "TEXT s41 \"x\"\nTEXT \"y \"\n");
    EXPECT_EQ(Page(Repeat("<div align=right>", 33000) + "r"),
              "BREAK 0\n" + Repeat("BREAK 0 a21\n", 32999) + "TEXT a21 \"r \"\n");
}

// Framesets nested deeper than the levels kept: each divides the frame of
// the one around it, a border flag given deep down holds for the framesets
// after it, and the outermost one's end finishes them.
TEST_F(TagPages, DeeplyNestedFramesets) {
    v.Load(g_TopFrame,
           "<frameset rows=* frameborder=0>" + Repeat("<frameset rows=*>", 129) +
               "<frameset rows=* frameborder=1>" + Repeat("<frameset rows=*>", 9) +
               "<frame name=deep>" + Repeat("</frameset>", 140) +
               "<frameset cols=*,*><frame name=late></frameset>",
           0);
    int depth = 0;
    Frame* f = g_TopFrame;
    while (f->firstChild) {
        f = f->firstChild;
        depth++;
        EXPECT_EQ(+f->nextSibling, nullptr);
        EXPECT_EQ(+f->border, depth > 130 ? 1 : 0) << depth;
    }
    EXPECT_EQ(depth, 140);
    EXPECT_STREQ(f->name, "deep");
    EXPECT_EQ(FrameCountTree(g_TopFrame), 141);
}

}  // namespace
