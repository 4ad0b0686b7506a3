// Font files: glyph indexes of the code pages, the glyph block of a bitmap
// font made from its font resource, the glyph cache, and the outline metric
// files. Font files come from disk: every count, offset and size is checked
// against the bytes actually there.
#include <string.h>

#include "font.h"
#include "gfx_internal.h"
#include "vu_codepage.h"
#include "vu_dos.h"
#include "vu_resource.h"

namespace {

// Turns the bytes of font resources and outline metric files into the glyph bitmaps and widths
// kept in a FontRec. FontGlyphIndex is the shared mapping: the bitmap builder and the outline
// parser both run the 256 character codes through it, so what they store is indexed by code and
// not by glyph. FontLoadGlyphs and FontLoadGlyphPair go through LoadGlyphs, which counts usage in
// g_font_table, reads missing glyphs with ReadGlyphs and then frees fonts ranked past
// cache_blocks. Outline faces bypass that cache: their widths are read once and stay.
uint16_t Rd16(const uint8_t* p) { return (uint16_t)(p[0] | p[1] << 8); }
// The top byte is widened before its shift, because a promoted int would be shifted into its sign
// bit. Bytes 78 56 34 12 give 0x12345678.
uint32_t Rd32(const uint8_t* p) {
    return (uint32_t)p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24;
}

// Code page 932: the control and graphic codes that the Japanese font draws
// with its own glyphs; 0 leaves the code as it is.
struct CodeMap {
    uint8_t code;
    uint16_t glyph;
};
// Glyph numbers can exceed a byte (codes 11 and 27), hence the 16-bit field. Codes without an
// entry, such as 9, 15 and 18, keep their own number.
constexpr CodeMap kMap932[] = {
    {1, 201},  {2, 187},  {3, 200},  {4, 188},  {5, 186},  {6, 205},   {7, 25},   {8, 255},
    {10, 255}, {11, 768}, {12, 255}, {13, 255}, {14, 254}, {16, 206},  {17, 255}, {19, 255},
    {20, 178}, {21, 202}, {22, 203}, {23, 185}, {24, 255}, {25, 204},  {26, 176}, {27, 769},
    {28, 24},  {29, 179}, {30, 26},  {31, 27},  {92, 190}, {126, 238},
};

// Read for code page 932 alone: nonzero makes code 126 draw glyph 126 instead of the table's 238.
int g_enable_tilde;

}  // namespace

void FontSetEnableTilde(int on) { g_enable_tilde = on; }

// Returns an absolute glyph number. last_glyph and default_glyph count from first_glyph, so the
// valid range is first to first + last, and FontBuildGlyphBlock subtracts first again to index the
// resource.
int32_t FontGlyphIndex(uint32_t code, const FontMetricsBlock* m, int32_t code_page) {
    code &= 0xFF;
    const int32_t first = m->first_glyph, last = m->last_glyph;
    // Code 0 gets the number just past the last glyph, which no font has. With first 1 and last
    // 382 that is 384, which FontParseOutlineMetrics gives width 0.
    if (code == 0) return first + last + 1;
    int32_t g = (int32_t)code;
    if (code_page == 850) {
        if (code == 20) g = 244;
        if (code == 21) g = 245;
    } else if (code_page == 932) {
        // The 63 half-width katakana codes map to glyphs 770 to 832; code 177 becomes 786.
        if (code >= 161 && code <= 223)
            g = (int32_t)code - 161 + 770;
        else if ((code >= 127 && code <= 160) || (code >= 224 && code <= 254))
            g = 255;
        else
            for (const CodeMap& e : kMap932)
                if (e.code == code) g = e.glyph;
        // Has to follow the table lookup, which has already turned 126 into 238.
        if (code == 126 && g_enable_tilde) g = 126;
    }
    // The range check comes after the mappings, so a mapped glyph the font lacks falls back too.
    // With first 0, last 255 and default 32, glyph 786 becomes 32.
    if (g < first || g > first + last) g = first + m->default_glyph;
    return g;
}

// Picks the double-byte glyph size that fits the cell. A fixed-pitch font must also be at least
// half that size wide: height 18 gives 16, but with fixed width 7 it gives 12. 0 means that no
// size fits.
int32_t FontGlyphSize(const FontMetricsBlock* m) {
    const int32_t h = m->cell_height, w = m->avg_width;
    const bool fixed = (m->type_flags & FONT_TYPE_FIXED) != 0;
    if (h < 12 || (fixed && w < 6)) return 0;
    if (h < 16 || (fixed && w < 8)) return 12;
    if (h < 20 || (fixed && w < 10)) return 16;
    if (h < 26 || (fixed && w < 12)) return 20;
    return 24;
}

// FontInitFontTable later walks the entries by this count without another check. An empty
// directory passes, and count is written on success only.
int FontCheckDirectory(const uint8_t* dir, uint32_t size, uint16_t* count) {
    if (!dir || size < FONT_DIR_HEADER) return 0;
    const uint16_t n = Rd16(dir + 2);
    // Summed in 64 bits, so that a large count cannot wrap below size.
    if ((uint64_t)FONT_DIR_HEADER + (uint64_t)n * FONT_DIR_ENTRY > size) return 0;
    *count = n;
    return 1;
}

// Returns a block the caller owns, or null: 256 little-endian 16-bit offsets, then the bitmaps
// stored row by row. widths needs room for 256 entries and is left untouched on failure.
uint8_t* FontBuildGlyphBlock(const FontMetricsBlock* m, const uint8_t* res, uint32_t size,
                             int32_t code_page, uint16_t* widths) {
    const int32_t h = m->cell_height, first = m->first_glyph, last = m->last_glyph;
    if (!res || h <= 0 || first < 0 || last < 0 || size < FONT_RES_CHARS) return nullptr;
    // last_glyph is relative and inclusive, so the resource holds last + 1 definitions.
    const uint32_t defs = (uint32_t)last + 1;
    if ((uint64_t)FONT_RES_CHARS + (uint64_t)defs * FONT_CHAR_DEF > size) return nullptr;
    uint32_t offs[256];
    uint16_t w[256];
    uint64_t total = 512;
    for (uint32_t c = 0; c < 256; c++) {
        const int32_t k = FontGlyphIndex(c, m, code_page) - first;
        offs[c] = 0;
        w[c] = 0;
        if (k < 0 || (uint32_t)k >= defs) continue;  // code 0 maps past the table: blank
        const uint8_t* d = res + FONT_RES_CHARS + (uint32_t)k * FONT_CHAR_DEF;
        offs[c] = Rd32(d);
        w[c] = Rd16(d + 4);
        // Rows are padded to whole bytes: width 9 at height 16 takes 2 * 16 = 32 bytes.
        const uint64_t bytes = (uint64_t)(w[c] + 7) / 8 * (uint32_t)h;
        // Comparing with size - offs avoids an overflowing sum. Offset 0 means no bitmap: the
        // space is still reserved and stays blank.
        if (offs[c] && (offs[c] > size || bytes > size - offs[c])) return nullptr;
        // Codes that share a glyph each get a copy, so the default glyph may be counted many
        // times.
        total += bytes;
    }
    // The glyph offsets are 16-bit: a block that would not fit is refused
    // rather than wrapping around onto other glyphs.
    if (total > 0xFFFF) return nullptr;
    uint8_t* block = (uint8_t*)GfxAllocZero((size_t)total);
    if (!block) return nullptr;
    uint32_t at = 512;
    for (uint32_t c = 0; c < 256; c++) {
        const uint32_t bpr = (w[c] + 7u) / 8;
        block[2 * c] = (uint8_t)at;
        block[2 * c + 1] = (uint8_t)(at >> 8);
        // The resource stores a glyph in byte columns, h rows at a time, and the block stores it
        // in rows. For width 9 and height 16, the byte of column 1, row 2 moves from offset 18 to
        // offset 5.
        if (offs[c])
            for (uint32_t col = 0; col < bpr; col++)
                for (int32_t row = 0; row < h; row++)
                    block[at + (uint32_t)row * bpr + col] = res[offs[c] + col * (uint32_t)h + row];
        at += bpr * (uint32_t)h;
        widths[c] = w[c];
    }
    return block;
}

// f->widths must already hold 256 entries. A failure can leave the metrics partly filled.
int FontParseOutlineMetrics(FontRec* f, const uint8_t* d, uint32_t size, int32_t code_page) {
    // 0xAC is where the width entries start, so this one check covers the fixed-offset reads
    // below.
    if (!d || size < 0xAC) return 0;
    FontMetricsBlock& m = f->metrics;
    // Copies the name that starts two bytes into its record, cut to 31 characters and zero-filled
    // to 32.
    auto name = [&](uint32_t rec, char* out) {
        if (rec > size || size - rec < 3) return false;
        const uint8_t* s = d + rec + 2;
        const uint32_t room = size - rec - 2;
        uint32_t n = 0;
        while (n < room && s[n]) n++;
        if (n == room) return false;  // not terminated inside the file
        memset(out, 0, 32);
        memcpy(out, s, n < 31 ? n : 31);
        return true;
    };
    const uint32_t n = Rd32(d + 0x90);
    if ((uint64_t)0xAC + (uint64_t)n * 8 > size) return 0;
    if (!name(Rd32(d + 0x14), m.face) || !name(Rd32(d + 0x18), m.family)) return 0;
    m.em_height = 1000;
    m.x_height = (int16_t)Rd16(d + 0x60);
    m.max_ascender = (int16_t)Rd16(d + 0x30);
    m.lc_ascent = (int16_t)Rd16(d + 0x64);
    // The file gives descents as signed heights, and the metrics hold them as positive depths:
    // -207 becomes 207.
    m.max_descender = (int16_t) - (int16_t)Rd16(d + 0x28);
    m.lc_descent = (int16_t) - (int16_t)Rd16(d + 0x68);
    m.cell_height = (int16_t)(m.max_ascender + m.max_descender);
    m.em_increment = 1000;
    m.internal_leading = (int16_t)(m.cell_height - 1000);
    m.external_leading = 0;
    uint16_t tmp[384] = {};
    int32_t widest = 0;
    for (uint32_t i = 0; i < n; i++) {
        const uint8_t* e = d + 0xAC + i * 8;
        const uint16_t g = Rd16(e), w = Rd16(e + 2);
        // Skipped before it can index past tmp; such an entry does not count for the widest
        // either.
        if (g > 383) continue;
        tmp[g] = w;
        if (w > widest) widest = w;
    }
    m.max_increment = (int16_t)widest;
    // These glyphs take the width of another one, overriding what the file gave. 244 and 245 match
    // the code page 850 mapping of codes 20 and 21.
    tmp[240] = tmp[45];
    tmp[244] = tmp[20];
    tmp[245] = tmp[21];
    tmp[255] = tmp[32];
    tmp[314] = tmp[94];
    tmp[315] = tmp[126];
    // The weights of a to z and the 166 of the blank add up to 1000, so the division yields a
    // weighted mean: widths of 600 throughout give 600.
    static const uint8_t kWeights[26] = {64, 14, 27, 35, 100, 20, 14, 42, 63, 3,  6, 35, 20,
                                         56, 56, 17, 4,  49,  56, 71, 31, 10, 18, 3, 18, 2};
    int32_t sum = tmp[32] * 166;
    for (int i = 0; i < 26; i++) sum += tmp[97 + i] * kWeights[i];
    m.avg_width = (int16_t)(sum / 1000);
    const bool jp = strcmp(m.family, "GOTHIC") == 0 || strcmp(m.family, "MINCHO") == 0;
    if (jp) {
        m.first_glyph = 0;
        m.last_glyph = FONT_JAPANESE_LAST;
        m.default_glyph = 32;
        if (code_page == 932) m.type_flags |= FONT_TYPE_DBCS;
    } else {
        // Glyphs 1 to 383, as last is relative; default 31 is therefore glyph 32, the same as in
        // the Japanese faces.
        m.first_glyph = 1;
        m.last_glyph = 382;
        m.default_glyph = 31;
    }
    m.x_resolution = m.y_resolution = 1000;
    if (Rd32(d + 0x80)) m.type_flags |= FONT_TYPE_FIXED;
    m.point_size = 120;
    m.def_flags = FONT_DEF_OUTLINE_FACE;
    m.underscore_size = (int16_t)Rd16(d + 0x70);
    m.underscore_pos = (int16_t) - (int16_t)Rd16(d + 0x6C);
    f->glyph_size = 1000;
    // Must follow the setting of the glyph range, which FontGlyphIndex reads.
    for (uint32_t c = 0; c < 256; c++) {
        const int32_t g = FontGlyphIndex(c, &m, code_page);
        // Glyphs past 384, such as the katakana from 770, count as half an em.
        f->widths[c] = g <= 383 ? tmp[g] : g == 384 ? 0 : 500;
    }
    return 1;
}

int FontLoadOutlineMetrics(FontRec* f, const char* file_name) {
    f->widths = (uint16_t*)GfxAllocZero(512);
    if (!f->widths) return 0;
    char path[300];
    // FontInitFontTable publishes the table with its font_path before it loads faces, so the
    // configured directory is used here.
    VuJoinPath(path, g_font_table ? g_font_table->font_path : ".", file_name);
    uint32_t file = 0, action = 0, size = 0, got = 0;
    uint8_t* data = nullptr;
    int ok = 0;
    if (VuOpenFile(path, &file, &action, 0, 0, VU_OPEN_EXISTING, VU_MODE_READ, 0) == 0) {
        // Metric files are small; a size beyond any real one is damage.
        if (VuSetFilePointer(file, 0, 2, &size) == 0 && size <= (1u << 20) &&
            VuSetFilePointer(file, 0, 0, &got) == 0 && (data = (uint8_t*)GfxAlloc(size + 1)) &&
            VuReadFile(file, data, size, &got) == 0 && got == size)
            ok = FontParseOutlineMetrics(f, data, size, FontCodePage());
        VuCloseFile(file);
    }
    GfxFree(data);
    if (!ok) {
        GfxFree(f->widths);
        f->widths = nullptr;
    }
    return ok;
}

int FontFreeGlyphs(FontRec* f) {
    // Outline widths are kept, because LoadGlyphs has no way to read them again.
    if (!f || (f->metrics.def_flags & FONT_DEF_OUTLINE)) return 1;
    GfxFree(f->glyphs);
    f->glyphs = nullptr;
    GfxFree(f->widths);
    f->widths = nullptr;
    return 1;
}

namespace {
int ReadGlyphs(FontRec* f) {
    // Double-size copies have no file, so their source font must be loaded instead.
    if (!f->file) return 0;
    uint32_t size = 0;
    void* res = nullptr;
    if (VuQueryResourceSize(f->file, VU_RT_FONT, f->resource_id, &size) ||
        VuGetResource(f->file, VU_RT_FONT, f->resource_id, &res) || !res)
        return 0;
    uint16_t* widths = (uint16_t*)GfxAllocZero(512);
    uint8_t* block =
        widths ? FontBuildGlyphBlock(&f->metrics, (const uint8_t*)res, size, FontCodePage(), widths)
               : nullptr;
    // The block is a copy, so the resource can go at once.
    VuFreeResource(res);
    if (!block) {
        GfxFree(widths);
        return 0;
    }
    f->glyphs = block;
    f->widths = widths;
    return 1;
}
}  // namespace

namespace {
// Loads f's glyphs; the fonts ranked past the cache lose theirs, except f
// and keep (a font the caller is still drawing with).
int LoadGlyphs(FontRec* f, const FontRec* keep) {
    FontTable* t = g_font_table;
    if (!f || !t) return 0;
    if (f->metrics.def_flags & FONT_DEF_OUTLINE) return f->widths != nullptr;
    // Halving the counters before one wraps to 0 roughly keeps the ranking.
    if (++f->usage == 0xFFFF)
        for (uint16_t i = 0; i < t->count; i++) t->fonts[i].usage /= 2;
    if (f->glyphs) return 1;
    if (!ReadGlyphs(f)) return 0;
    // Sorts indexes by falling usage; the FontRecs stay put because others hold pointers to them.
    for (uint16_t i = 0; i < t->count; i++)
        for (uint16_t j = (uint16_t)(i + 1); j < t->count; j++)
            if (t->fonts[t->ranking[j]].usage > t->fonts[t->ranking[i]].usage) {
                const uint16_t x = t->ranking[i];
                t->ranking[i] = t->ranking[j];
                t->ranking[j] = x;
            }
    // A newly loaded font may rank low itself, hence the exemption for f.
    for (uint16_t i = t->cache_blocks; i < t->count; i++) {
        FontRec* r = &t->fonts[t->ranking[i]];
        if (r != f && r != keep) FontFreeGlyphs(r);
    }
    return 1;
}
}  // namespace

// May free another font's glyphs, so pointers to those must not be kept across the call.
int FontLoadGlyphs(FontRec* f) { return LoadGlyphs(f, nullptr); }

int FontLoadGlyphPair(FontRec* a, FontRec* b) {
    if (!LoadGlyphs(a, nullptr)) return 0;
    if (!b || b == a) return 1;
    // a may have pushed b out; b is loaded again without pushing a out.
    return LoadGlyphs(b, a);
}
