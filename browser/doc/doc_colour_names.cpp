// The colour names a page may give instead of a hexadecimal colour: the
// 140 keywords of the X11 colour set as web pages use them, with their RGB
// values.
#include <ctype.h>
#include <stdint.h>

#include "doc_parser.h"

namespace {

// Looks up a colour word by walking a constant table from its top and returning the number beside
// the first name that matches. HtmlColourByName drives the walk and BeginsWith judges each entry,
// so the order of the table decides the result whenever two names share a beginning. The match
// covers only the start of the value and ignores its letter case. Nothing is allocated or changed
// between calls.
struct ColourName {
    // Must be lower case: BeginsWith lowers the page's text but not this name, so a capital here
    // could never match.
    const char* name;
    // Packed as 0xRRGGBB: tomato, 0xFF6347, is red 0xFF, green 0x63 and blue 0x47. Every value
    // lies between 0 and 0xFFFFFF, which leaves -1 free to mean no match.
    int32_t rgb;
};

// In reverse alphabetical order, so that of two names where one begins the
// other ("yellowgreen", "yellow") the longer is tried first.
const ColourName kColours[] = {
    {"yellowgreen", 0x9ACD32},
    {"yellow", 0xFFFF00},
    {"whitesmoke", 0xF5F5F5},
    {"white", 0xFFFFFF},
    {"wheat", 0xF5DEB3},
    {"violet", 0xEE82EE},
    {"turquoise", 0x40E0D0},
    {"tomato", 0xFF6347},
    {"thistle", 0xD8BFD8},
    {"teal", 0x008080},
    {"tan", 0xD2B48C},
    {"steelblue", 0x4682B4},
    {"springgreen", 0x00FF7F},
    {"snow", 0xFFFAFA},
    {"slategray", 0x708090},
    {"slateblue", 0x6A5ACD},
    {"skyblue", 0x87CEEB},
    {"silver", 0xC0C0C0},
    {"sienna", 0xA0522D},
    {"seashell", 0xFFF5EE},
    {"seagreen", 0x2E8B57},
    {"sandybrown", 0xF4A460},
    {"salmon", 0xFA8072},
    {"saddlebrown", 0x8B4513},
    {"royalblue", 0x4169E1},
    {"rosybrown", 0xBC8F8F},
    {"red", 0xFF0000},
    {"purple", 0x800080},
    {"powderblue", 0xB0E0E6},
    {"plum", 0xDDA0DD},
    {"pink", 0xFFC0CB},
    {"peru", 0xCD853F},
    {"peachpuff", 0xFFDAB9},
    {"papayawhip", 0xFFEFD5},
    {"palevioletred", 0xDB7093},
    {"paleturquoise", 0xAFEEEE},
    {"palegreen", 0x98FB98},
    {"palegoldenrod", 0xEEE8AA},
    {"orchid", 0xDA70D6},
    {"orangered", 0xFF4500},
    {"orange", 0xFFA500},
    {"olivedrab", 0x6B8E23},
    {"olive", 0x808000},
    {"oldlace", 0xFDF5E6},
    {"navy", 0x000080},
    {"navajowhite", 0xFFDEAD},
    {"moccasin", 0xFFE4B5},
    {"mistyrose", 0xFFE4E1},
    {"mintcream", 0xF5FFFA},
    {"midnightblue", 0x191970},
    {"mediumvioletred", 0xC71585},
    {"mediumturquoise", 0x48D1CC},
    {"mediumspringgreen", 0x00FA9A},
    {"mediumslateblue", 0x7B68EE},
    {"mediumseagreen", 0x3CB371},
    {"mediumpurple", 0x9370DB},
    {"mediumorchid", 0xBA55D3},
    {"mediumblue", 0x0000CD},
    {"mediumaquamarine", 0x66CDAA},
    {"maroon", 0x800000},
    {"magenta", 0xFF00FF},
    {"linen", 0xFAF0E6},
    {"limegreen", 0x32CD32},
    {"lime", 0x00FF00},
    {"lightyellow", 0xFFFFE0},
    {"lightsteelblue", 0xB0C4DE},
    {"lightslategray", 0x778899},
    {"lightskyblue", 0x87CEFA},
    {"lightseagreen", 0x20B2AA},
    {"lightsalmon", 0xFFA07A},
    {"lightpink", 0xFFB6C1},
    {"lightgrey", 0xD3D3D3},
    {"lightgreen", 0x90EE90},
    {"lightgoldenrodyellow", 0xFAFAD2},
    {"lightcyan", 0xE0FFFF},
    {"lightcoral", 0xF08080},
    {"lightblue", 0xADD8E6},
    {"lemonchiffon", 0xFFFACD},
    {"lawngreen", 0x7CFC00},
    {"lavenderblush", 0xFFF0F5},
    {"lavender", 0xE6E6FA},
    {"khaki", 0xF0E68C},
    {"ivory", 0xFFFFF0},
    {"indigo", 0x4B0082},
    {"indianred", 0xCD5C5C},
    {"hotpink", 0xFF69B4},
    {"honeydew", 0xF0FFF0},
    {"greenyellow", 0xADFF2F},
    {"green", 0x008000},
    {"gray", 0x808080},
    {"goldenrod", 0xDAA520},
    {"gold", 0xFFD700},
    {"ghostwhite", 0xF8F8FF},
    {"gainsboro", 0xDCDCDC},
    {"fuchsia", 0xFF00FF},
    {"forestgreen", 0x228B22},
    {"floralwhite", 0xFFFAF0},
    {"firebrick", 0xB22222},
    {"dodgerblue", 0x1E90FF},
    {"dimgray", 0x696969},
    {"deepskyblue", 0x00BFFF},
    {"deeppink", 0xFF1493},
    {"darkviolet", 0x9400D3},
    {"darkturquoise", 0x00CED1},
    {"darkslategray", 0x2F4F4F},
    {"darkslateblue", 0x483D8B},
    {"darkseagreen", 0x8FBC8F},
    {"darksalmon", 0xE9967A},
    {"darkred", 0x8B0000},
    {"darkorchid", 0x9932CC},
    {"darkorange", 0xFF8C00},
    {"darkolivegreen", 0x556B2F},
    {"darkmagenta", 0x8B008B},
    {"darkkhaki", 0xBDB76B},
    {"darkgreen", 0x006400},
    {"darkgray", 0xA9A9A9},
    {"darkgoldenrod", 0xB8860B},
    {"darkcyan", 0x008B8B},
    {"darkblue", 0x00008B},
    {"cyan", 0x00FFFF},
    {"crimson", 0xDC143C},
    {"cornsilk", 0xFFF8DC},
    {"cornflowerblue", 0x6495ED},
    {"coral", 0xFF7F50},
    {"chocolate", 0xD2691E},
    {"chartreuse", 0x7FFF00},
    {"cadetblue", 0x5F9EA0},
    {"burlywood", 0xDEB887},
    {"brown", 0xA52A2A},
    {"blueviolet", 0x8A2BE2},
    {"blue", 0x0000FF},
    {"blanchedalmond", 0xFFEBCD},
    {"black", 0x000000},
    {"bisque", 0xFFE4C4},
    {"beige", 0xF5F5DC},
    {"azure", 0xF0FFFF},
    {"aquamarine", 0x7FFFD4},
    {"aqua", 0x00FFFF},
    {"antiquewhite", 0xFAEBD7},
    {"aliceblue", 0xF0F8FF},
};
// Stops the build when an entry is lost or added. It checks the count alone, so a misplaced name
// still compiles: with "blue" above "blueviolet", the longer name would give 0x0000FF.
static_assert(sizeof kColours / sizeof kColours[0] == 140, "the X11 colour set");

// True when text begins with name, the text compared in lower case.
bool BeginsWith(const char* text, const char* name) {
    // A text shorter than the name ends the loop too, since its closing zero differs from the
    // name's next character; nothing beyond it is read. The cast is needed because tolower takes
    // only unsigned char values or EOF, and a page byte above 127 may be negative as a plain char.
    for (; *name; name++, text++)
        if (tolower((uint8_t)*text) != *name) return false;
    // The whole name has matched, and what follows it in the text is not looked at: "Red;" and
    // "redder" both count as "red".
    return true;
}

}  // namespace

// The colour of the first name the value begins with, or -1.
int32_t HtmlColourByName(const char* value) {
    // A null value gets the same answer as an unknown name.
    if (!value) return -1;
    // "YellowGreen" matches the first entry and gives 0x9ACD32. "yellow" fails there, where its
    // end meets the "g", and the second entry gives 0xFFFF00. Leading blanks are not skipped, so "
    // red" matches nothing.
    for (const ColourName& c : kColours)
        if (BeginsWith(value, c.name)) return c.rgb;
    // An empty value also ends here, as no name in the table is empty. Callers must test for -1
    // and not for zero, because black is 0.
    return -1;
}
