// pc-mkkanji: builds the glyphs of the DOS font service from X11 bitmap
// fonts (PCF) of the JIS X 0208 set at 12, 16 and 24 dots.
//
//   pc-mkkanji OUT KANJI12.pcf KANJI16.pcf [unicode:]KANJI24.pcf
//
// A font named with "unicode:" is indexed by Unicode (ISO 10646) rather than
// by JIS code; its glyphs are found through the C library's EUC-JP converter.
// Output: "NPCKANJ1", then for 12, 16 and 24 dots the 94 x 94 cells of JIS X
// 0208 in row order (row 1 cell 1 first); each glyph N rows top first of 2
// bytes (12 and 16 dots) or 3 bytes (24 dots), bit 7 the leftmost pixel.
// A 24-dot cell that the 24-dot font lacks is the 16-dot glyph enlarged;
// other missing cells stay blank.
#include <iconv.h>

#include "pcf_read.h"

namespace {

using pcf::Font;
using pcf::Glyph;

void Blit(const Font& f, const Glyph& g, uint8_t* cell, int n, int bpr) {
    const int h = g.ascent + g.descent;
    for (int r = 0; r < h; r++) {
        const int y = f.ascent - g.ascent + r;
        if (y < 0 || y >= n) continue;
        for (int c = 0; c < g.rsb - g.lsb; c++) {
            const int x = g.lsb + c;
            if (x < 0 || x >= n) continue;
            if (g.rows[(size_t)r * g.row_bytes + c / 8] & (0x80 >> (c % 8)))
                cell[y * bpr + x / 8] |= (uint8_t)(0x80 >> (x % 8));
        }
    }
}

// Unicode of a JIS X 0208 row and cell, 0 when the converter knows none.
uint32_t UnicodeOf(iconv_t cd, int row, int col) {
    char in[2] = {(char)(row + 0xA0), (char)(col + 0xA0)};
    uint8_t out[8] = {};
    char* ip = in;
    char* op = (char*)out;
    size_t il = 2, ol = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &ip, &il, &op, &ol) == (size_t)-1 || ol != 4) return 0;
    return (uint32_t)out[0] | out[1] << 8 | out[2] << 16 | (uint32_t)out[3] << 24;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        fprintf(stderr, "usage: pc-mkkanji OUT KANJI12.pcf KANJI16.pcf KANJI24.pcf\n");
        return 2;
    }
    const int sizes[3] = {12, 16, 24}, bprs[3] = {2, 2, 3};
    std::vector<uint8_t> out(8, 0);
    memcpy(out.data(), "NPCKANJ1", 8);
    for (int k = 0; k < 3; k++) {
        Font f;
        const char* path = argv[2 + k];
        const bool unicode = strncmp(path, "unicode:", 8) == 0;
        if (unicode) path += 8;
        std::vector<uint8_t> d = pcf::ReadAll(path);
        if (d.empty() || !pcf::ParsePcf(d, &f)) {
            fprintf(stderr, "pc-mkkanji: cannot read font %s\n", path);
            return 1;
        }
        iconv_t cd = unicode ? iconv_open("UTF-32LE", "EUC-JP") : (iconv_t)-1;
        if (unicode && cd == (iconv_t)-1) {
            fprintf(stderr, "pc-mkkanji: no EUC-JP converter\n");
            return 1;
        }
        const int n = sizes[k], bpr = bprs[k];
        const size_t cell = (size_t)n * bpr;
        const size_t base = out.size();
        out.resize(base + 94 * 94 * cell, 0);
        int have = 0, scaled = 0;
        const size_t base16 = 8 + 94 * 94 * 24;
        for (int row = 1; row <= 94; row++)
            for (int col = 1; col <= 94; col++) {
                const size_t i = (size_t)(row - 1) * 94 + (col - 1);
                uint8_t* dst = out.data() + base + i * cell;
                const int code =
                    unicode ? (int)UnicodeOf(cd, row, col) : (row + 0x20) << 8 | (col + 0x20);
                if (const Glyph* g = code ? f.ByCode(code) : nullptr) {
                    Blit(f, *g, dst, n, bpr);
                    have++;
                } else if (n == 24) {
                    const uint8_t* src = out.data() + base16 + i * 32;
                    bool any = false;
                    for (int y = 0; y < 24; y++)
                        for (int x = 0; x < 24; x++) {
                            const int sx = x * 16 / 24, sy = y * 16 / 24;
                            if (src[sy * 2 + sx / 8] & (0x80 >> (sx % 8))) {
                                dst[y * 3 + x / 8] |= (uint8_t)(0x80 >> (x % 8));
                                any = true;
                            }
                        }
                    scaled += any;
                }
            }
        if (unicode) iconv_close(cd);
        fprintf(stderr, "pc-mkkanji: %d dots: %d glyphs, %d enlarged\n", n, have, scaled);
    }
    FILE* o = fopen(argv[1], "wb");
    if (!o || fwrite(out.data(), 1, out.size(), o) != out.size() || fclose(o) != 0) {
        fprintf(stderr, "pc-mkkanji: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
