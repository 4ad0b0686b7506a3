// pc-mkfont: builds the PC's screen font from X11 bitmap fonts (PCF, plain or
// gzip-compressed): 8 x 16 single-byte glyphs and 16 x 16 double-byte glyphs
// indexed by Shift-JIS code.
//
//   pc-mkfont OUT LATIN8x16.pcf KANA8x16.pcf KANJI16.pcf
//
// LATIN gives 20h-7Eh (by ISO 8859-1 code), KANA the half-width katakana
// A1h-DFh (JIS X 0201), KANJI the JIS X 0208 set, stored at its Shift-JIS
// code. Output layout (all glyph rows top first, leftmost pixel in bit 7):
//   8 bytes  "NPCFONT1"
//   256 x 16 bytes   single-byte glyphs
//   60 x 189 x 32 bytes   double-byte glyphs: lead bytes 81h-9Fh, E0h-FCh,
//                         trail bytes 40h-FCh, two bytes a row
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "pcf_read.h"

namespace {

using pcf::Font;
using pcf::Glyph;
using pcf::ParsePcf;
using pcf::ReadAll;

// Draws a glyph into a cell of cw x 16 pixels (rows of cw / 8 bytes).
void Blit(const Font& f, const Glyph& g, uint8_t* cell, int cw) {
    const int bpr = cw / 8;
    const int h = g.ascent + g.descent;
    for (int r = 0; r < h; r++) {
        const int y = f.ascent - g.ascent + r;
        if (y < 0 || y >= 16) continue;
        for (int c = 0; c < g.rsb - g.lsb; c++) {
            const int x = g.lsb + c;
            if (x < 0 || x >= cw) continue;
            if (g.rows[(size_t)r * g.row_bytes + c / 8] & (0x80 >> (c % 8)))
                cell[y * bpr + x / 8] |= (uint8_t)(0x80 >> (x % 8));
        }
    }
}

int SjisLeadIndex(int lead) {
    if (lead >= 0x81 && lead <= 0x9F) return lead - 0x81;
    if (lead >= 0xE0 && lead <= 0xFC) return lead - 0xE0 + 31;
    return -1;
}

// JIS X 0208 row/cell code to Shift-JIS.
int JisToSjis(int jis) {
    const int j1 = jis >> 8, j2 = jis & 0xFF;
    if (j1 < 0x21 || j1 > 0x7E || j2 < 0x21 || j2 > 0x7E) return -1;
    const int s1 = ((j1 + 1) >> 1) + (j1 <= 0x5E ? 0x70 : 0xB0);
    const int s2 = j2 + ((j1 & 1) ? (j2 >= 0x60 ? 0x20 : 0x1F) : 0x7E);
    return s1 << 8 | s2;
}

bool Load(const char* path, Font* f) {
    std::vector<uint8_t> d = ReadAll(path);
    if (d.empty() || !ParsePcf(d, f)) {
        fprintf(stderr, "pc-mkfont: cannot read font %s\n", path);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        fprintf(stderr, "usage: pc-mkfont OUT LATIN8x16.pcf KANA8x16.pcf KANJI16.pcf\n");
        return 2;
    }
    Font latin, kana, kanji;
    if (!Load(argv[2], &latin) || !Load(argv[3], &kana) || !Load(argv[4], &kanji)) return 1;
    std::vector<uint8_t> out(8 + 256 * 16 + 60 * 189 * 32, 0);
    memcpy(out.data(), "NPCFONT1", 8);
    uint8_t* single = out.data() + 8;
    uint8_t* dbl = single + 256 * 16;
    for (int c = 0x20; c <= 0x7E; c++)
        if (const Glyph* g = latin.ByCode(c)) Blit(latin, *g, single + c * 16, 8);
    for (int c = 0xA1; c <= 0xDF; c++)
        if (const Glyph* g = kana.ByCode(c)) Blit(kana, *g, single + c * 16, 8);
    int nd = 0;
    for (int j1 = 0x21; j1 <= 0x7E; j1++)
        for (int j2 = 0x21; j2 <= 0x7E; j2++) {
            const Glyph* g = kanji.ByCode(j1 << 8 | j2);
            const int s = JisToSjis(j1 << 8 | j2);
            if (!g || s < 0) continue;
            const int li = SjisLeadIndex(s >> 8), t = (s & 0xFF) - 0x40;
            if (li < 0 || t < 0 || t >= 189) continue;
            Blit(kanji, *g, dbl + ((size_t)li * 189 + t) * 32, 16);
            nd++;
        }
    FILE* f = fopen(argv[1], "wb");
    if (!f || fwrite(out.data(), 1, out.size(), f) != out.size() || fclose(f) != 0) {
        fprintf(stderr, "pc-mkfont: cannot write %s\n", argv[1]);
        return 1;
    }
    fprintf(stderr, "pc-mkfont: %s: %d double-byte glyphs\n", argv[1], nd);
    return 0;
}
