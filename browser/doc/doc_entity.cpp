// Character references of a page and the code-page table: "&name;" and
// "&#nnn;" in text and attribute values, and the bytes of pages written in
// code page 1252 or ISO 8859-1 shown in code page 850.
#include <string.h>

#include "doc_page.h"
#include "doc_parser.h"
#include "doc_tokenizer_internal.h"
#include "vu_codepage.h"

namespace {

// Turns character references and page bytes into single bytes of the code page in use.
// HtmlDecodeEntity and HtmlDecodeEntityIn both end in decode and differ only in where the choice
// of code page comes from; decode tries a number first, then the names. HtmlDecodeAttribute runs
// the same decode over a whole string and puts the bytes outside references through
// HtmlTranslateByte. Values in the name table are already in the target code page, while a number
// under code page 850 still has to pass through kWestern.
struct Entity {
    const char* name;
    uint8_t japanese;  // the value under code page 932
    uint8_t western;   // under code page 850
};

// Searched in this order: the first name the text starts with wins.
const Entity kEntities[] = {
    {"lt", 60, 60},      {"LT", 60, 60},       {"gt", 62, 62},      {"GT", 62, 62},
    {"quot", 34, 34},    {"QUOT", 34, 34},     {"amp", 38, 38},     {"AMP", 38, 38},
    {"AElig", 42, 146},  {"Aacute", 42, 181},  {"Acirc", 42, 182},  {"Agrave", 42, 183},
    {"Aring", 42, 143},  {"Atilde", 42, 199},  {"Auml", 42, 142},   {"Ccedil", 42, 128},
    {"Dstrok", 42, 209}, {"ETH", 42, 209},     {"Eacute", 42, 144}, {"Ecirc", 42, 210},
    {"Egrave", 42, 212}, {"Euml", 42, 211},    {"Iacute", 42, 214}, {"Icirc", 42, 215},
    {"Igrave", 42, 222}, {"Iuml", 42, 216},    {"Ntilde", 42, 165}, {"Oacute", 42, 224},
    {"Ocirc", 42, 226},  {"Ograve", 42, 227},  {"Oslash", 42, 157}, {"Otilde", 42, 229},
    {"Ouml", 42, 153},   {"THORN", 42, 232},   {"Uacute", 42, 233}, {"Ucirc", 42, 234},
    {"Ugrave", 42, 235}, {"Uuml", 42, 154},    {"Yacute", 42, 237}, {"aacute", 42, 160},
    {"acirc", 42, 131},  {"acute", 42, 239},   {"aelig", 42, 145},  {"agrave", 42, 133},
    {"apos", 39, 39},    {"aring", 42, 134},   {"atilde", 42, 198}, {"auml", 42, 132},
    {"brkbar", 42, 221}, {"brvbar", 42, 221},  {"ccedil", 42, 135}, {"cedil", 42, 247},
    {"cent", 42, 189},   {"colon", 58, 58},    {"comma", 44, 44},   {"commat", 64, 64},
    {"copy", 42, 184},   {"curren", 42, 207},  {"deg", 42, 248},    {"die", 42, 254},
    {"divide", 42, 246}, {"dollar", 36, 36},   {"eacute", 42, 130}, {"ecirc", 42, 136},
    {"egrave", 42, 138}, {"emsp", 32, 32},     {"ensp", 32, 32},    {"equals", 61, 61},
    {"eth", 42, 208},    {"euml", 42, 137},    {"excl", 33, 33},    {"frac12", 42, 171},
    {"frac14", 42, 172}, {"frac34", 42, 243},  {"grave", 96, 96},   {"half", 42, 171},
    {"hellip", 42, 0},   {"hibar", 42, 238},   {"horbar", 42, 196}, {"hyphen", 45, 45},
    {"iacute", 42, 161}, {"icirc", 42, 140},   {"iexcl", 42, 173},  {"igrave", 42, 141},
    {"iquest", 42, 168}, {"iuml", 42, 139},    {"laquo", 42, 174},  {"larr", 27, 27},
    {"lcub", 42, 123},   {"ldquo", 34, 34},    {"lowbar", 95, 95},  {"lpar", 40, 40},
    {"lsqb", 91, 91},    {"lsquo", 96, 96},    {"macr", 42, 254},   {"mdash", 42, 196},
    {"micro", 42, 230},  {"middot", 42, 250},  {"nbsp", 32, 32},    {"ndash", 45, 45},
    {"not", 42, 170},    {"ntilde", 42, 164},  {"num", 35, 35},     {"oacute", 42, 162},
    {"ocirc", 42, 147},  {"ograve", 42, 149},  {"ordf", 42, 166},   {"ordm", 42, 167},
    {"oslash", 42, 155}, {"otilde", 42, 228},  {"ouml", 42, 148},   {"para", 42, 244},
    {"percnt", 37, 37},  {"period", 46, 46},   {"plusmn", 42, 241}, {"plus", 43, 43},
    {"pound", 42, 156},  {"quest", 63, 63},    {"raquo", 42, 175},  {"rarr", 26, 26},
    {"rcub", 42, 125},   {"rdquo", 34, 34},    {"reg", 42, 169},    {"ring", 42, 9},
    {"rpar", 41, 41},    {"rsqb", 93, 93},     {"rsquo", 39, 39},   {"sect", 42, 245},
    {"semi", 59, 59},    {"shy", 42, 254},     {"space", 32, 32},   {"sup1", 42, 251},
    {"sup2", 42, 253},   {"sup3", 42, 252},    {"szlig", 42, 225},  {"thorn", 42, 231},
    {"tilde", 126, 126}, {"times", 42, 158},   {"trade", 42, 0},    {"uacute", 42, 163},
    {"uarr", 24, 24},    {"ucirc", 42, 150},   {"ugrave", 42, 151}, {"uml", 42, 249},
    {"uuml", 42, 129},   {"verbar", 124, 124}, {"yacute", 42, 236}, {"yen", 92, 190},
    {"yuml", 42, 152},
};

// Code page 1252 / ISO 8859-1 to code page 850: the lower half stays; the
// upper half shows the same character where code page 850 has it.
const uint8_t kWestern[128] = {
    128, 129, 44,  159, 34,  254, 254, 254, 94,  254, 254, 60,  254, 141, 142, 143, 144, 39,  39,
    34,  34,  7,   240, 196, 126, 254, 254, 62,  254, 157, 158, 254, 255, 173, 189, 156, 213, 190,
    221, 245, 249, 184, 166, 174, 170, 240, 169, 238, 248, 241, 253, 252, 239, 230, 244, 250, 247,
    251, 167, 175, 172, 171, 243, 168, 183, 181, 182, 199, 142, 143, 146, 128, 212, 144, 210, 211,
    222, 214, 215, 216, 209, 165, 227, 224, 226, 229, 153, 158, 157, 235, 233, 234, 154, 237, 232,
    225, 133, 160, 131, 198, 132, 134, 145, 135, 138, 130, 136, 137, 141, 161, 140, 139, 208, 164,
    149, 162, 147, 228, 148, 246, 157, 151, 163, 150, 129, 236, 231, 152,
};

// Setting bit 0x20 folds upper case onto lower, so 'A' (65) tests as 'a' (97); bytes from 128 up
// stay outside both ranges.
bool isLetterOrDigit(uint8_t c) {
    return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
}

// Every code page other than 932 is handled as the western case.
bool pageIsJapanese(void) { return VuQueryCodePage(g_PageView.anchor) == 932; }

// The cursor comes in just after the "&". On a match it moves past the reference; otherwise it
// stays and '&' is returned, so the caller goes on with the following text as plain characters.
// "amp;" returns '&' too, and only the moved cursor tells the two apart.
int decode(const char** cursor, bool japanese) {
    const char* text = *cursor;
    // A digit must follow the "#": "#;" and "#x41;" match no name either and come out as a plain
    // '&'.
    if (text[0] == '#' && text[1] >= '0' && text[1] <= '9') {
        uint32_t value = 0;
        const char* p = text + 1;
        while (*p >= '0' && *p <= '9') value = value * 10 + (uint32_t)(*p++ - '0');
        if (*p == ';') p++;
        *cursor = p;
        // Only the low 8 bits count: 321 gives 65, 'A'. Overflow of the sum in a long number does
        // not disturb them, since it wraps modulo 2 to the 32nd.
        const uint8_t byte = (uint8_t)value;
        if (!japanese) return HtmlTranslateByte(byte);
        // A lead byte cut out of a larger number would take the next
        // character as its trail byte.
        return HtmlIsLeadByte(byte) ? '*' : byte;
    }
    for (const Entity& e : kEntities) {
        const size_t n = strlen(e.name);
        // The name must end here, so "plusmn;" is not taken for "plus" and "ampb" is no reference.
        // text[n] is read only after the whole name matched, which keeps it inside the string.
        // Whatever character ends the name is consumed with it, except the terminating zero.
        if (strncmp(text, e.name, n) || isLetterOrDigit((uint8_t)text[n])) continue;
        *cursor = text + n + (text[n] ? 1 : 0);
        return japanese ? e.japanese : e.western;
    }
    return '&';
}

}  // namespace

// Apply it once per byte: 233 becomes 130, but a second pass would turn 130 into 44, a comma.
uint8_t HtmlTranslateByte(uint8_t byte) { return byte < 128 ? byte : kWestern[byte - 128]; }

int HtmlDecodeEntity(const char** cursor) { return decode(cursor, pageIsJapanese()); }

// For a caller that already knows the code page; nothing is looked up.
int HtmlDecodeEntityIn(const char** cursor, bool japanese) { return decode(cursor, japanese); }

// Works in place because a reference takes at least as many bytes as it writes, so w never
// overtakes r.
void HtmlDecodeAttribute(char* text) {
    if (!text) return;
    const bool japanese = pageIsJapanese();
    const char* r = text;
    char* w = text;
    while (*r) {
        // The result is not scanned again: "&amp;lt;" becomes "&lt;" and stays so.
        if (*r == '&') {
            const char* after = r + 1;
            const int c = decode(&after, japanese);
            r = after;
            // A reference with no character here (value 0) would end the
            // value: it is left out.
            if (c) *w++ = (char)c;
            // The decoded byte is final; translating it as well would turn 184 into 247.
            continue;
        }
        // Under code page 932 bytes are copied one at a time without splitting characters, since a
        // trail byte is at least 0x40 and cannot be mistaken for '&' (0x26).
        const uint8_t b = (uint8_t)*r++;
        *w++ = (char)(japanese ? b : HtmlTranslateByte(b));
    }
    *w = 0;
}
