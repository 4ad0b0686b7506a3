// Bitmap font files: a resource file with the font directory (type 6, id 1)
// and one font resource (type 7) per size, in the layout the window system's
// font manager reads.
//
//   fontmake fon OUT.FON CODEPAGE FAMILY:FACE:CELL[/AVG[x2][p]]:LATIN.pcf[:KANA.pcf] ...
//
// Each spec makes one font of cell height CELL from the X11 bitmap font
// LATIN (ISO 8859-1; glyph indexes are code page 850 codes). With KANA (a
// JIS X 0201 font) the font carries the Japanese single-byte glyphs: the
// half-width katakana at 770 to 832 and, in a fixed-pitch font, the yen sign
// at 190 and the overline at 238 (a proportional font keeps the Latin
// font's yen sign and macron there). Rows the sources lack for the cell go
// above them as internal leading.
//
// The average width is the weighted average of the glyphs, or AVG when
// given: the width the font answers to in a set of sizes whose widths the
// glyphs at hand do not measure. Fonts are matched by it, but a fixed-pitch
// font is also measured and drawn by it, so there AVG must be the advance.
//
// For sizes no source has: with x2 every glyph of the sources is taken at
// twice its size (each dot two by two); with p a fixed-pitch font's glyphs
// stand centred in the wider advance AVG.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "fontmake.h"
#include "pcf_read.h"

namespace {

struct Spec {
    std::string family, face;
    int cell = 0;
    int avg = 0;  // 0: the measured average width
    int scale = 1;
    bool pad = false;
    std::string latin, kana;
};

bool ParseSpec(const char* s, Spec* out) {
    std::vector<std::string> parts;
    std::string cur;
    for (const char* p = s;; p++) {
        if (*p == ':' || !*p) {
            parts.push_back(cur);
            cur.clear();
            if (!*p) break;
        } else {
            cur += *p;
        }
    }
    if (parts.size() < 4 || parts.size() > 5) return false;
    out->family = parts[0];
    out->face = parts[1];
    char* end = nullptr;
    out->cell = (int)strtol(parts[2].c_str(), &end, 10);
    if (*end == '/') out->avg = (int)strtol(end + 1, &end, 10);
    if (out->avg && end[0] == 'x' && end[1] == '2') {
        out->scale = 2;
        end += 2;
    }
    if (out->avg && *end == 'p') {
        out->pad = true;
        end++;
    }
    if (*end || out->avg < 0 || out->avg >= 100) return false;
    out->latin = parts[3];
    if (parts.size() == 5) out->kana = parts[4];
    return out->cell > 0 && out->cell < 200 && out->family.size() < 32 && out->face.size() < 32;
}

// Every glyph at twice its size.
void Double(pcf::Font* f) {
    f->ascent *= 2;
    for (pcf::Glyph& g : f->glyphs) {
        const int w = g.rsb - g.lsb, rows = g.ascent + g.descent;
        const int bytes = (2 * w + 7) / 8;
        std::vector<uint8_t> out((size_t)bytes * 2 * rows, 0);
        for (int r = 0; r < rows; r++)
            for (int k = 0; k < w; k++)
                if (g.rows[(size_t)r * g.row_bytes + k / 8] & (0x80 >> (k % 8)))
                    for (int dy = 0; dy < 2; dy++)
                        for (int dx = 0; dx < 2; dx++) {
                            const int x = 2 * k + dx;
                            out[(size_t)(2 * r + dy) * bytes + x / 8] |= (uint8_t)(0x80 >> (x % 8));
                        }
        g.rows = std::move(out);
        g.row_bytes = bytes;
        g.lsb *= 2;
        g.rsb = g.lsb + 2 * w;
        g.width *= 2;
        g.ascent *= 2;
        g.descent *= 2;
    }
}

bool Load(const std::string& path, int scale, pcf::Font* f) {
    Bytes d = pcf::ReadAll(path.c_str());
    if (d.empty() || !pcf::ParsePcf(d, f)) {
        fprintf(stderr, "fontmake: cannot read font %s\n", path.c_str());
        return false;
    }
    if (scale == 2) Double(f);
    return true;
}

// One glyph of the new font: advance and the column-ordered bitmap.
struct Cell {
    int width = 0;
    Bytes columns;  // ceil(width / 8) columns of cell-height bytes
};

// shift: where the glyph stands in a fixed-pitch font's wider advance.
Cell Render(const pcf::Font& f, const pcf::Glyph* g, int cell, int ascent, int fixed_width,
            int shift) {
    Cell c;
    if (!g) return c;
    c.width = fixed_width ? fixed_width : g->width;
    if (c.width <= 0) return c;
    const int cols = (c.width + 7) / 8;
    c.columns.assign((size_t)cols * cell, 0);
    for (int r = 0; r < g->ascent + g->descent; r++) {
        const int y = ascent - g->ascent + r;
        if (y < 0 || y >= cell) continue;
        for (int k = 0; k < g->rsb - g->lsb; k++) {
            const int x = shift + g->lsb + k;
            if (x < 0 || x >= c.width) continue;
            if (g->rows[(size_t)r * g->row_bytes + k / 8] & (0x80 >> (k % 8)))
                c.columns[(size_t)(x / 8) * cell + y] |= (uint8_t)(0x80 >> (x % 8));
        }
    }
    return c;
}

struct Made {
    Bytes metrics;  // 168 bytes
    Bytes resource;
};

bool MakeFont(const Spec& s, int code_page, Made* out) {
    pcf::Font latin, kana;
    if (!Load(s.latin, s.scale, &latin)) return false;
    const bool jp = !s.kana.empty();
    if (jp && !Load(s.kana, s.scale, &kana)) return false;
    auto glyph = [](const pcf::Font& f, int code) { return f.ByCode(code); };
    int descent = 0, widest = 0;
    for (int c = 0x20; c < 0x7F; c++)
        if (const pcf::Glyph* g = glyph(latin, c)) {
            descent = std::max(descent, g->descent);
            widest = std::max(widest, (int)g->width);
        }
    // Fonts whose printable glyphs all advance alike are fixed pitch.
    bool fixed = true;
    for (int c = 0x20; c < 0x7F; c++)
        if (const pcf::Glyph* g = glyph(latin, c))
            if (g->width != widest) fixed = false;
    // The Japanese glyphs taken from the kana font, on the same baseline.
    std::vector<int> kana_codes;
    if (jp) {
        if (fixed) kana_codes = {0x5C, 0x7E};
        for (int k = 0xA1; k <= 0xDF; k++) kana_codes.push_back(k);
    }
    int top = latin.ascent;
    for (int k : kana_codes)
        if (const pcf::Glyph* g = glyph(kana, k)) {
            descent = std::max(descent, g->descent);
            top = std::max(top, g->ascent);
        }
    const int natural = top + descent;
    if (natural > s.cell) {
        fprintf(stderr, "fontmake: %s is %d rows, more than the cell %d\n", s.latin.c_str(),
                natural, s.cell);
        return false;
    }
    // Glyphs padded to a wider advance, centred in it.
    int shift = 0;
    if (s.pad) {
        if (!fixed || s.avg <= widest) {
            fprintf(stderr, "fontmake: %s is not a fixed-pitch font narrower than %d\n",
                    s.latin.c_str(), s.avg);
            return false;
        }
        shift = (s.avg - widest) / 2;
        widest = s.avg;
    }
    if (fixed && s.avg && s.avg != widest) {
        fprintf(stderr, "fontmake: %s advances %d, not the average width %d\n", s.latin.c_str(),
                widest, s.avg);
        return false;
    }
    const int ascent = s.cell - descent;
    const pcf::Glyph* m = glyph(latin, 'M');
    const int last = jp ? 832 : 255;
    std::vector<Cell> cells((size_t)last + 1);
    for (int i = 0; i < 256; i++) {
        const uint32_t u = Cp850ToUnicode(i);
        if (u && u < 256)
            cells[i] =
                Render(latin, glyph(latin, (int)u), s.cell, ascent, fixed ? widest : 0, shift);
    }
    for (int k : kana_codes) {
        const int at = k == 0x5C ? 190 : k == 0x7E ? 238 : 770 + k - 0xA1;
        cells[at] = Render(kana, glyph(kana, k), s.cell, ascent, fixed ? widest : 0, shift);
    }
    // Codes without a glyph draw as a blank of the space's width.
    for (Cell& c : cells)
        if (!c.width) c.width = cells[32].width;
    auto w = [&](int code) { return cells[code].width; };
    static const uint8_t kWeights[26] = {64, 14, 27, 35, 100, 20, 14, 42, 63, 3,  6, 35, 20,
                                         56, 56, 17, 4,  49,  56, 71, 31, 10, 18, 3, 18, 2};
    int avg = w(32) * 166;
    for (int i = 0; i < 26; i++) avg += w('a' + i) * kWeights[i];
    avg = s.avg ? s.avg : fixed ? widest : avg / 1000;
    const int internal = s.cell - natural;
    Bytes& mb = out->metrics;
    mb.assign(168, 0);
    memcpy(&mb[8], s.family.c_str(), s.family.size());
    memcpy(&mb[40], s.face.c_str(), s.face.size());
    Put16(mb, 74, code_page);
    Put16(mb, 76, s.cell - internal);
    const pcf::Glyph* gx = glyph(latin, 'x');
    const pcf::Glyph* gd = glyph(latin, 'd');
    const pcf::Glyph* gp = glyph(latin, 'p');
    Put16(mb, 78, gx ? gx->ascent : ascent / 2);
    Put16(mb, 80, ascent);
    Put16(mb, 82, descent);
    Put16(mb, 84, gd ? gd->ascent : ascent);
    Put16(mb, 86, gp ? gp->descent : descent);
    Put16(mb, 88, internal);
    Put16(mb, 90, 0);
    Put16(mb, 92, avg);
    int maxinc = 0;
    for (const Cell& c : cells) maxinc = std::max(maxinc, c.width);
    Put16(mb, 94, maxinc);
    Put16(mb, 96, m && !s.pad ? m->width : widest);
    Put16(mb, 98, s.cell);
    Put16(mb, 106, 5);  // weight class: medium
    Put16(mb, 108, 5);  // width class: normal
    Put16(mb, 110, 96);
    Put16(mb, 112, 96);
    Put16(mb, 114, 0);
    Put16(mb, 116, last);
    Put16(mb, 118, 32);
    Put16(mb, 120, 32);
    const int points = ((s.cell - internal) * 72 + 48) / 96;
    Put16(mb, 122, points * 10);
    Put16(mb, 124, points * 10);
    Put16(mb, 126, points * 10);
    Put16(mb, 128, fixed ? 1 : 0);
    Put16(mb, 152, 1);
    Put16(mb, 154, 1);
    Put16(mb, 156, 1);
    Put16(mb, 158, (ascent - internal) / 3);
    // The font resource: header, metrics, definition header, character
    // definitions, then the bitmaps.
    Bytes& r = out->resource;
    const size_t defs = 216 + (size_t)(last + 1) * 6;
    r.assign(defs, 0);
    memcpy(&r[20], mb.data(), 168);
    for (int i = 0; i <= last; i++) {
        const Cell& c = cells[i];
        uint32_t at = 0;
        if (!c.columns.empty()) {
            at = (uint32_t)r.size();
            r.insert(r.end(), c.columns.begin(), c.columns.end());
        }
        Put32(r, 216 + (size_t)i * 6, at);
        Put16(r, 216 + (size_t)i * 6 + 4, c.width);
    }
    return true;
}

void AddResource(Bytes& file, int type, int id, const Bytes& data) {
    const size_t at = file.size();
    file.resize(at + 12);
    file[at] = 0xFF;
    Put16(file, at + 1, type);
    file[at + 3] = 0xFF;
    Put16(file, at + 4, id);
    Put16(file, at + 6, 0);
    Put32(file, at + 8, (uint32_t)data.size());
    file.insert(file.end(), data.begin(), data.end());
}

}  // namespace

int MakeFon(int argc, char** argv) {
    if (argc < 3) return 2;
    const char* out = argv[0];
    const int cp = atoi(argv[1]);
    std::vector<Made> fonts;
    for (int i = 2; i < argc; i++) {
        Spec s;
        if (!ParseSpec(argv[i], &s)) {
            fprintf(stderr, "fontmake: bad font spec %s\n", argv[i]);
            return 2;
        }
        Made m;
        if (!MakeFont(s, cp, &m)) return 1;
        fonts.push_back(std::move(m));
    }
    Bytes dir(6 + fonts.size() * 182, 0);
    Put16(dir, 2, (int)fonts.size());
    for (size_t i = 0; i < fonts.size(); i++) {
        Put16(dir, 6 + i * 182, (int)i + 1);
        memcpy(&dir[6 + i * 182 + 2], fonts[i].metrics.data(), 168);
    }
    Bytes file;
    AddResource(file, 6, 1, dir);
    for (size_t i = 0; i < fonts.size(); i++) AddResource(file, 7, (int)i + 1, fonts[i].resource);
    if (!WriteFile(out, file)) {
        fprintf(stderr, "fontmake: cannot write %s\n", out);
        return 1;
    }
    return 0;
}
