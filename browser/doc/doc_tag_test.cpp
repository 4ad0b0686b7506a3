// Tag handling: tag texts read into tag records (names, quotes, "=",
// values, colours, sizes and percentages), the colour names, and small
// pages parsed on a frame of the page view, checked as element lists.
#include <gtest/gtest.h>

#include <string>

#include "doc_element_dump.h"
#include "doc_page_fixture.h"
#include "doc_parser.h"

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
