// Character references and the code-page table, against the published
// sets: each reference name's character as the HTML entity set gives it,
// and code page 850's layout, for every name whose value is that
// character; the names the browser answers its own way are listed with
// their values.
#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "doc_parser.h"
#include "vu_codepage.h"
#include "vu_profile.h"

namespace {

// Code page 850's characters 128 to 255.
const char32_t kCodePage850[] =
    U"ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜø£Ø×ƒáíóúñÑªº¿®¬½¼¡«»░▒▓│┤ÁÂÀ©╣║╗╝¢¥┐└┴┬├─┼ãÃ╚╔╩╦╠═╬¤ðÐÊËÈıÍÎÏ┘┌█▄"
    U"¦Ì▀ÓßÔÒõÕµþÞÚÛÙýÝ¯´\u00AD±‗¾¶§÷¸°¨·¹³²■\u00A0";
static_assert(sizeof kCodePage850 / sizeof kCodePage850[0] == 129, "128 characters");

// The byte of code page 850 that shows a character (0 when none does).
int CodePage850Byte(char32_t c) {
    if (c < 128) return (int)c;
    for (int i = 0; i < 128; i++)
        if (kCodePage850[i] == c) return 128 + i;
    return 0;
}

char32_t FromUtf8(const char* s) {
    const unsigned char* u = (const unsigned char*)s;
    if (u[0] < 0x80) return u[0];
    if ((u[0] & 0xE0) == 0xC0) return (char32_t)((u[0] & 0x1F) << 6 | (u[1] & 0x3F));
    return (char32_t)((u[0] & 0x0F) << 12 | (u[1] & 0x3F) << 6 | (u[2] & 0x3F));
}

// Names whose value is the character the entity set gives them: under
// code page 932 an ASCII character stands for itself and any other is "*";
// under code page 850 it is that character's byte.
const struct {
    const char* name;
    const char* character;
} kStandard[] = {
    {"lt", "<"},     {"LT", "<"},     {"gt", ">"},     {"GT", ">"},     {"quot", "\""},
    {"QUOT", "\""},  {"amp", "&"},    {"AMP", "&"},    {"AElig", "Æ"},  {"Aacute", "Á"},
    {"Acirc", "Â"},  {"Agrave", "À"}, {"Aring", "Å"},  {"Atilde", "Ã"}, {"Auml", "Ä"},
    {"Ccedil", "Ç"}, {"ETH", "Ð"},    {"Eacute", "É"}, {"Ecirc", "Ê"},  {"Egrave", "È"},
    {"Euml", "Ë"},   {"Iacute", "Í"}, {"Icirc", "Î"},  {"Igrave", "Ì"}, {"Iuml", "Ï"},
    {"Ntilde", "Ñ"}, {"Oacute", "Ó"}, {"Ocirc", "Ô"},  {"Ograve", "Ò"}, {"Oslash", "Ø"},
    {"Otilde", "Õ"}, {"Ouml", "Ö"},   {"THORN", "Þ"},  {"Uacute", "Ú"}, {"Ucirc", "Û"},
    {"Ugrave", "Ù"}, {"Uuml", "Ü"},   {"Yacute", "Ý"}, {"aacute", "á"}, {"acirc", "â"},
    {"acute", "´"},  {"aelig", "æ"},  {"agrave", "à"}, {"apos", "'"},   {"aring", "å"},
    {"atilde", "ã"}, {"auml", "ä"},   {"brvbar", "¦"}, {"ccedil", "ç"}, {"cedil", "¸"},
    {"cent", "¢"},   {"colon", ":"},  {"comma", ","},  {"commat", "@"}, {"copy", "©"},
    {"curren", "¤"}, {"deg", "°"},    {"divide", "÷"}, {"dollar", "$"}, {"eacute", "é"},
    {"ecirc", "ê"},  {"egrave", "è"}, {"equals", "="}, {"eth", "ð"},    {"euml", "ë"},
    {"excl", "!"},   {"frac12", "½"}, {"frac14", "¼"}, {"frac34", "¾"}, {"grave", "`"},
    {"half", "½"},   {"iacute", "í"}, {"icirc", "î"},  {"iexcl", "¡"},  {"igrave", "ì"},
    {"iquest", "¿"}, {"iuml", "ï"},   {"laquo", "«"},  {"lowbar", "_"}, {"lpar", "("},
    {"lsqb", "["},   {"micro", "µ"},  {"middot", "·"}, {"not", "¬"},    {"ntilde", "ñ"},
    {"num", "#"},    {"oacute", "ó"}, {"ocirc", "ô"},  {"ograve", "ò"}, {"ordf", "ª"},
    {"ordm", "º"},   {"oslash", "ø"}, {"otilde", "õ"}, {"ouml", "ö"},   {"para", "¶"},
    {"percnt", "%"}, {"period", "."}, {"plusmn", "±"}, {"plus", "+"},   {"pound", "£"},
    {"quest", "?"},  {"raquo", "»"},  {"reg", "®"},    {"rpar", ")"},   {"rsqb", "]"},
    {"sect", "§"},   {"semi", ";"},   {"sup1", "¹"},   {"sup2", "²"},   {"sup3", "³"},
    {"szlig", "ß"},  {"thorn", "þ"},  {"times", "×"},  {"uacute", "ú"}, {"ucirc", "û"},
    {"ugrave", "ù"}, {"uml", "¨"},    {"uuml", "ü"},   {"verbar", "|"}, {"yacute", "ý"},
    {"yuml", "ÿ"},
};

// Names the browser answers its own way (932 value, 850 value).
const struct {
    const char* name;
    int japanese, western;
} kOwn[] = {
    {"Dstrok", 42, 209}, {"brkbar", 42, 221}, {"die", 42, 254},   {"emsp", 32, 32},
    {"ensp", 32, 32},    {"hellip", 42, 0},   {"hibar", 42, 238}, {"horbar", 42, 196},
    {"hyphen", 45, 45},  {"larr", 27, 27},    {"lcub", 42, 123},  {"ldquo", 34, 34},
    {"lsquo", 96, 96},   {"macr", 42, 254},   {"mdash", 42, 196}, {"nbsp", 32, 32},
    {"ndash", 45, 45},   {"rarr", 26, 26},    {"rcub", 42, 125},  {"rdquo", 34, 34},
    {"ring", 42, 9},     {"rsquo", 39, 39},   {"shy", 42, 254},   {"space", 32, 32},
    {"tilde", 126, 126}, {"trade", 42, 0},    {"uarr", 24, 24},   {"yen", 92, 190},
};

// Code page 932 with its lead bytes while it lives; 850 otherwise.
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

// The character a reference gives and how many bytes after the "&" it
// takes.
struct Decoded {
    int c;
    long taken;
};

Decoded Decode(const std::string& after) {
    const char* cursor = after.c_str();
    const int c = HtmlDecodeEntity(&cursor);
    return {c, cursor - after.c_str()};
}

std::string DecodedAttribute(const std::string& value) {
    std::string s = value;
    HtmlDecodeAttribute(s.data());
    return s.c_str();
}

TEST(HtmlDecodeEntity, EveryNameInBothCodePages) {
    EXPECT_EQ(sizeof kStandard / sizeof kStandard[0] + sizeof kOwn / sizeof kOwn[0], 149u);
    for (const int cp : {932, 850}) {
        CodePage page(cp);
        for (const auto& e : kStandard) {
            const char32_t c = FromUtf8(e.character);
            const int want = cp == 932 ? (c < 128 ? (int)c : '*') : CodePage850Byte(c);
            ASSERT_NE(want, 0) << e.name;
            const Decoded d = Decode(std::string(e.name) + ";x");
            EXPECT_EQ(d.c, want) << e.name << " " << cp;
            EXPECT_EQ(d.taken, (long)strlen(e.name) + 1) << e.name;
        }
        for (const auto& e : kOwn) {
            const Decoded d = Decode(std::string(e.name) + ";");
            EXPECT_EQ(d.c, cp == 932 ? e.japanese : e.western) << e.name << " " << cp;
            EXPECT_EQ(d.taken, (long)strlen(e.name) + 1) << e.name;
        }
    }
}

TEST(HtmlDecodeEntity, WhatIsTakenAndWhatIsNot) {
    const struct {
        const char* after;  // the text after the "&"
        int western, japanese;
        long taken;
    } cases[] = {
        {"amp;b", '&', '&', 4},  {"ampb", '&', '&', 0},     // a letter after the name: no reference
        {"amp1", '&', '&', 0},                              // nor a digit
        {"amp", '&', '&', 3},                               // the end of the text is not taken
        {"amp b", '&', '&', 4},                             // whatever ends the name goes with it
        {"Amp;", '&', '&', 0},                              // names are case-sensitive
        {"LT;", '<', '<', 3},    {"plusmn;", 241, '*', 7},  // the longer name is searched first
        {"plus;", '+', '+', 5},  {"frac34;", 243, '*', 7}, {"sup2;", 253, '*', 5},
        {"sup9;", '&', '&', 0},  {"#169;", 184, 169, 5},   {"#169", 184, 169, 4},
        {"#60;;", '<', '<', 4},                           // at most one ";"
        {"#0060x", '<', '<', 5}, {"#321;", 'A', 'A', 5},  // cut to 8 bits
        {"#130;", ',', '*', 5},  // a lead byte alone would take the next character
        {"#233;", 130, '*', 5},  {"#160;", 255, 160, 5},  // half-width katakana are single bytes
        {"#0;", 0, 0, 3},        {"#;", '&', '&', 0},      {"#x41;", '&', '&', 0},
        {"", '&', '&', 0},       {" amp;", '&', '&', 0},
    };
    for (const int cp : {850, 932}) {
        CodePage page(cp);
        for (const auto& c : cases) {
            const Decoded d = Decode(c.after);
            EXPECT_EQ(d.c, cp == 932 ? c.japanese : c.western) << c.after << " " << cp;
            EXPECT_EQ(d.taken, c.taken) << c.after << " " << cp;
        }
    }
}

TEST(HtmlDecodeAttribute, ReferencesAndBytesInPlace) {
    const struct {
        const char* value;
        const char* western;
        const char* japanese;
    } cases[] = {
        {"a&amp;b", "a&b", "a&b"},
        {"AT&T", "AT&T", "AT&T"},
        {"&ampx&lt;", "&ampx<", "&ampx<"},
        {"&copy;&#169;", "\xB8\xB8", "*\xA9"},
        {"caf\xE9", "caf\x82", "caf\xE9"},                  // translated only under 850
        {"\x93\xFA\x96{", "\"\xA3\xF0{", "\x93\xFA\x96{"},  // 850: the bytes of code page 1252
        {"&hellip;x", "x", "*x"},                           // no character under 850
        {"&#130;\x82\xA0", ",,\xFF", "*\x82\xA0"},
        {"&", "&", "&"},
        {"", "", ""},
    };
    for (const int cp : {850, 932}) {
        CodePage page(cp);
        for (const auto& c : cases)
            EXPECT_EQ(DecodedAttribute(c.value), cp == 932 ? c.japanese : c.western)
                << c.value << " " << cp;
    }
}

TEST(HtmlTranslateByte, LatinOneShowsInCodePage850) {
    for (int b = 0; b < 128; b++) EXPECT_EQ(HtmlTranslateByte((uint8_t)b), b);
    // The characters of code page 1252 that 850 lacks become the nearest
    // it has, or 254 (a small square).
    const uint8_t windows[32] = {128, 129, 44,  159, 34,  254, 254, 254, 94,  254, 254,
                                 60,  254, 141, 142, 143, 144, 39,  39,  34,  34,  7,
                                 240, 196, 126, 254, 254, 62,  254, 157, 158, 254};
    for (int b = 128; b < 160; b++) EXPECT_EQ(HtmlTranslateByte((uint8_t)b), windows[b - 128]) << b;
    for (int b = 160; b < 256; b++) {
        // Two of the browser's own: the currency sign and the small o with
        // a stroke.
        const int want = b == 164 ? 213 : b == 248 ? 157 : CodePage850Byte((char32_t)b);
        EXPECT_EQ(HtmlTranslateByte((uint8_t)b), want) << b;
    }
}

TEST(HtmlQuoteOpensValue, OnlyAfterAnEqualsSign) {
    const struct {
        const char* tag;
        size_t quote;  // where the quote stands
        bool opens;
    } cases[] = {
        {"a href=\"x\"", 7, true},  {"a href = 'x'", 9, true}, {"a href=\r\n\t'x'", 10, true},
        {"img alt=a'b'", 9, false}, {"a 'x'", 2, false},       {"'x'", 0, false},
        {"a b=\"\"\"", 5, false},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(c.tag[c.quote] == '"' || c.tag[c.quote] == '\'') << c.tag;
        EXPECT_EQ(HtmlQuoteOpensValue(c.tag, c.tag + c.quote), c.opens) << c.tag;
    }
}

}  // namespace
