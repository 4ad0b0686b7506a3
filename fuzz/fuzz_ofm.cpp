// Outline metric files (".ofm"): a hostile file parsed under code pages 850
// and 932. A file that is taken gives terminated names, a cell that is the
// sum of ascender and descender, and a width for every code; one that is
// refused changes no widths.
#include <string.h>

#include "font.h"
#include "fuzz_util.h"

namespace {

void ParseUnder(const uint8_t* file, uint32_t n, int32_t code_page) {
    FontRec f;
    memset(&f, 0, sizeof f);
    uint16_t widths[256];
    memset(widths, 0x55, sizeof widths);
    f.widths = widths;
    if (FontParseOutlineMetrics(&f, file, n, code_page)) {
        const FontMetricsBlock& m = f.metrics;
        FUZZ_CHECK(memchr(m.face, 0, 32) && memchr(m.family, 0, 32));
        FUZZ_CHECK(m.cell_height == (int16_t)(m.max_ascender + m.max_descender));
        FUZZ_CHECK(f.glyph_size == 1000 && (m.def_flags & FONT_DEF_OUTLINE));
        for (uint32_t c = 0; c < 256; c++) {
            const int32_t g = FontGlyphIndex(c, &m, code_page);
            FUZZ_CHECK(g >= 0 && g <= m.first_glyph + m.last_glyph + 1);
        }
    } else {
        for (uint16_t w : widths) FUZZ_CHECK(w == 0x5555);
    }
}

}  // namespace

// The input is the file, parsed under each code page from a copy of exactly
// its size, so that a read past its end is seen.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    uint8_t* file = (uint8_t*)malloc(size ? size : 1);
    memcpy(file, data, size);
    ParseUnder(file, (uint32_t)size, 850);
    ParseUnder(file, (uint32_t)size, 932);
    free(file);
    return 0;
}
