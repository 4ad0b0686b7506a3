// Outline metric files: face and family names, the vertical metrics and the
// advance widths (em = 1000) by glyph index, in the layout the window
// system's font manager reads.
//
//   fontmake ofm OUT.ofm FACE FAMILY FONT.afm
//   fontmake ofm OUT.ofm FACE FAMILY fixed:ASCENT:DESCENT
//
// From an AFM file the widths of glyph indexes 1 to 255 (code page 850
// codes) come from its character metrics by glyph name; "fixed" makes a
// fixed-pitch face whose every character is half an em wide.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <map>

#include "fontmake.h"

namespace {

// Builds an outline metric file in memory and writes it out in one go. The advance widths and
// vertical metrics come either from an AFM file or from a "fixed:" specification, and both routes
// fill the same Afm record and width list, so the layout code after them does not care which was
// used. On the AFM route a glyph index goes to Unicode, then to a glyph name, then to a width.
// This table serves the middle step for U+00A0 to U+00FF, so its order is fixed: U+00E9 is entry
// 73, "eacute".
const char* const kLatin1[96] = {"space",
                                 "exclamdown",
                                 "cent",
                                 "sterling",
                                 "currency",
                                 "yen",
                                 "brokenbar",
                                 "section",
                                 "dieresis",
                                 "copyright",
                                 "ordfeminine",
                                 "guillemotleft",
                                 "logicalnot",
                                 "hyphen",
                                 "registered",
                                 "macron",
                                 "degree",
                                 "plusminus",
                                 "twosuperior",
                                 "threesuperior",
                                 "acute",
                                 "mu",
                                 "paragraph",
                                 "periodcentered",
                                 "cedilla",
                                 "onesuperior",
                                 "ordmasculine",
                                 "guillemotright",
                                 "onequarter",
                                 "onehalf",
                                 "threequarters",
                                 "questiondown",
                                 "Agrave",
                                 "Aacute",
                                 "Acircumflex",
                                 "Atilde",
                                 "Adieresis",
                                 "Aring",
                                 "AE",
                                 "Ccedilla",
                                 "Egrave",
                                 "Eacute",
                                 "Ecircumflex",
                                 "Edieresis",
                                 "Igrave",
                                 "Iacute",
                                 "Icircumflex",
                                 "Idieresis",
                                 "Eth",
                                 "Ntilde",
                                 "Ograve",
                                 "Oacute",
                                 "Ocircumflex",
                                 "Otilde",
                                 "Odieresis",
                                 "multiply",
                                 "Oslash",
                                 "Ugrave",
                                 "Uacute",
                                 "Ucircumflex",
                                 "Udieresis",
                                 "Yacute",
                                 "Thorn",
                                 "germandbls",
                                 "agrave",
                                 "aacute",
                                 "acircumflex",
                                 "atilde",
                                 "adieresis",
                                 "aring",
                                 "ae",
                                 "ccedilla",
                                 "egrave",
                                 "eacute",
                                 "ecircumflex",
                                 "edieresis",
                                 "igrave",
                                 "iacute",
                                 "icircumflex",
                                 "idieresis",
                                 "eth",
                                 "ntilde",
                                 "ograve",
                                 "oacute",
                                 "ocircumflex",
                                 "otilde",
                                 "odieresis",
                                 "divide",
                                 "oslash",
                                 "ugrave",
                                 "uacute",
                                 "ucircumflex",
                                 "udieresis",
                                 "yacute",
                                 "thorn",
                                 "ydieresis"};

// Metrics in thousandths of an em, with y growing upwards from the baseline, so depths are
// negative. The initial values stand for whatever the source does not give; the fixed route relies
// on them for the underline.
struct Afm {
    std::map<std::string, int> width;
    std::map<std::string, int> top, bottom;
    std::map<int, std::string> by_code;
    int llx = 0, lly = -200, urx = 1000, ury = 800;
    int xheight = 500, upos = -100, uthick = 50;
    bool fixed = false;
};

// Tries each line against the known keys and ignores the rest, so the order of lines in the file
// does not matter. It fails when the file cannot be opened or yields no character line at all. If
// a glyph name occurs twice, the later line wins.
bool ReadAfm(const char* path, Afm* a) {
    FILE* f = fopen(path, "r");
    if (!f) return false;
    char line[512];
    while (fgets(line, sizeof line, f)) {
        if (sscanf(line, "FontBBox %d %d %d %d", &a->llx, &a->lly, &a->urx, &a->ury) == 4) continue;
        if (sscanf(line, "XHeight %d", &a->xheight) == 1) continue;
        if (sscanf(line, "UnderlinePosition %d", &a->upos) == 1) continue;
        if (sscanf(line, "UnderlineThickness %d", &a->uthick) == 1) continue;
        if (strncmp(line, "IsFixedPitch true", 17) == 0) a->fixed = true;
        int code, wx, bx0, by0, bx1, by1;
        char name[64];
        // All seven conversions must succeed, so a line with its fields in another order, or
        // without a bounding box, is skipped. The 63 in the name conversion leaves room for the
        // terminator in name[64].
        if (sscanf(line, "C %d ; WX %d ; N %63s ; B %d %d %d %d", &code, &wx, name, &bx0, &by0,
                   &bx1, &by1) == 7) {
            a->width[name] = wx;
            a->top[name] = by1;
            a->bottom[name] = by0;
            // An unencoded glyph has code -1; it stays reachable by name, as accented letters
            // need.
            if (code >= 0) a->by_code[code] = name;
        }
    }
    fclose(f);
    return !a->width.empty();
}

std::string GlyphName(uint32_t u, const Afm& a) {
    // These two come before the by_code lookup because Adobe's standard encoding puts the curly
    // quotes quoteright and quoteleft at 39 and 96, where ASCII has the straight quote and the
    // grave accent.
    if (u == 39) return "quotesingle";
    if (u == 96) return "grave";
    if (u == 0x192) return "florin";
    if (u >= 0x20 && u < 0x7F) {
        // The remaining printable ASCII codes agree with the standard encoding, so the font's own
        // codes supply the names. An empty result means the character gets no width entry.
        auto it = a.by_code.find((int)u);
        return it == a.by_code.end() ? "" : it->second;
    }
    if (u >= 0xA0 && u <= 0xFF) return kLatin1[u - 0xA0];
    return "";
}

}  // namespace

int MakeOfm(int argc, char** argv) {
    if (argc != 4) return 2;
    const char* out = argv[0];
    const std::string face = argv[1], family = argv[2], src = argv[3];
    Afm a;
    std::vector<std::pair<int, int>> widths;  // glyph index, width
    int lc_top, lc_bottom;
    // Searching backwards from position 0 can match just at the start, which makes this a prefix
    // test.
    if (src.rfind("fixed:", 0) == 0) {
        int asc = 800, desc = 200;
        // A number that does not parse keeps its default. "fixed:750:250" gives ury 750, lly -250,
        // x-height 412 (412.5 cut down) and lc_top 600.
        sscanf(src.c_str(), "fixed:%d:%d", &asc, &desc);
        a.ury = asc;
        a.lly = -desc;
        a.xheight = asc * 55 / 100;
        a.fixed = true;
        lc_top = asc * 80 / 100;
        lc_bottom = -desc;
        for (int i = 1; i < 256; i++) widths.push_back({i, 500});
    } else {
        if (!ReadAfm(src.c_str(), &a)) {
            fprintf(stderr, "fontmake: cannot read metrics %s\n", src.c_str());
            return 1;
        }
        // The lowercase extent is measured on "d" and "p", with the font's bounding box standing
        // in when either is absent.
        lc_top = a.top.count("d") ? a.top["d"] : a.ury;
        lc_bottom = a.bottom.count("p") ? a.bottom["p"] : a.lly;
        for (int i = 1; i < 256; i++) {
            // Code 130 becomes U+00E9, then "eacute", then its width. Codes without a name or a
            // width are left out, so the list ascends but may have gaps.
            const std::string n = GlyphName(Cp850ToUnicode(i), a);
            if (!n.empty() && a.width.count(n)) widths.push_back({i, a.width[n]});
        }
    }
    const size_t entries = 0xAC;
    // Names follow the 8-byte width entries. With 255 widths they begin at 172 + 2040 = 2212.
    const size_t names = entries + widths.size() * 8;
    Bytes b(names, 0);
    memcpy(&b[0], "OFM1", 4);
    // Appends a 16-bit length that counts the terminator, then the text and a zero byte, and
    // returns the record's offset from the start of the file. "Helv" is stored with length 5.
    auto name_record = [&](const std::string& s) {
        const uint32_t at = (uint32_t)b.size();
        b.push_back((uint8_t)(s.size() + 1));
        b.push_back(0);
        b.insert(b.end(), s.begin(), s.end());
        b.push_back(0);
        return at;
    };
    // The record is appended before Put32 indexes the buffer, so the growth cannot leave a stale
    // position behind.
    Put32(b, 0x14, name_record(face));
    Put32(b, 0x18, name_record(family));
    // Negative values are stored in two's complement, low byte first: -200 becomes 38 FF.
    Put16(b, 0x28, a.lly);
    Put16(b, 0x30, a.ury);
    Put16(b, 0x60, a.xheight);
    Put16(b, 0x64, lc_top);
    Put16(b, 0x68, lc_bottom);
    Put16(b, 0x6C, a.upos);
    Put16(b, 0x70, a.uthick);
    Put32(b, 0x80, a.fixed ? 1 : 0);
    Put32(b, 0x90, (uint32_t)widths.size());
    // Each entry holds the glyph index and the width; its last four bytes stay zero.
    for (size_t i = 0; i < widths.size(); i++) {
        Put16(b, entries + i * 8, widths[i].first);
        Put16(b, entries + i * 8 + 2, widths[i].second);
    }
    if (!WriteFile(out, b)) {
        fprintf(stderr, "fontmake: cannot write %s\n", out);
        return 1;
    }
    return 0;
}
