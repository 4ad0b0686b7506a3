// Character strings: positions, fitting, and drawing through a one-bit glyph
// strip on the screen and in print bands; drawing orders on printers.
#include <string.h>

#include "font.h"
#include "gfx_bitmap.h"
#include "gfx_colour.h"
#include "gfx_draw.h"
#include "gfx_internal.h"
#include "vu_codepage.h"

namespace {

#pragma pack(push, 1)
// Packed so that the colour bytes follow the record with no padding between them.
struct StripBitmap {
    BitmapRec rec;
    uint8_t colours[8];
};
#pragma pack(pop)
// One record shared by each strip draw. FontInitGlyphCache fills in the constant fields and
// StripBitmapOf changes just the bits pointer, width and height, so initialisation must come
// before the first string is drawn.
StripBitmap g_strip;

bool IsOutlineFace(const FontRec* f) {
    return (f->metrics.def_flags & FONT_DEF_OUTLINE_FACE) == FONT_DEF_OUTLINE_FACE;
}
// True for a lead byte that has its second byte inside the string. A lead byte in the last place
// gives false, so the loops that use this test for that case separately before treating the byte
// as a character.
bool IsLead(const char* s, int32_t i, int32_t count) {
    return i + 1 < count && VuIsLeadByte((uint8_t)s[i]);
}
// Returns 1 or 0 so that the result can be added straight to an advance: a bold bitmap character
// is one pixel wider. Bold may come from the font itself or from the current selection.
int32_t BoldOf(PresSpace* ps, const FontRec* f) {
    return ((f->metrics.sel_flags | FontCurrentSelFlags(ps)) & FONT_SEL_BOLD) ? 1 : 0;
}
// The font whose glyphs and widths a bitmap font uses.
FontRec* GlyphFont(FontRec* f) { return f->scale == 2 && f->sb_source ? f->sb_source : f; }

// Advance of a double-byte character in a bitmap font.
int32_t DbcsAdvance(const FontRec* m, int32_t b) {
    // Without double-byte glyphs the pair is given the width of one space, which is also what
    // FontDrawString places for it.
    if ((m->metrics.type_flags & FONT_TYPE_DBCS) != FONT_TYPE_DBCS || !m->glyph_size)
        return m->widths[32] + b;
    // A pair fills two fixed cells, and bold widens both: average width 9 with bold gives (9 + 1)
    // * 2 = 20. FontDrawString must step by the same amount, or the glyphs drift away from the
    // measured positions.
    if (m->metrics.type_flags & FONT_TYPE_FIXED) return (m->metrics.avg_width + b) * 2;
    return m->glyph_size + b;
}

// Positions of count bytes from x0 (count + 1 x values). 0 when the font's
// widths cannot be had.
int Positions(PresSpace* ps, FontRec* f, int32_t x0, int32_t count, const char* s, int32_t* xs) {
    if (IsOutlineFace(f)) {
        if (!f->widths) return 0;
        // cell_width is 16.16 fixed point, and the widths are in font units. A cell width of 12.0
        // (786432) at resolution 1000 gives a scale of 0.012, so a width of 500 becomes 6 pixels.
        // A zero resolution counts as 1000.
        double scale = (double)ps->chars.cell_width / 65536.0 /
                       (f->metrics.x_resolution ? f->metrics.x_resolution : 1000);
        // Bold outline text is spaced about one third wider (87381 / 65536 is roughly 1.333), in
        // place of the one extra pixel a bitmap font gets.
        if (BoldOf(ps, f)) scale = scale * 87381.0 / 65536.0;
        const bool dbcs = (f->metrics.type_flags & FONT_TYPE_DBCS) == FONT_TYPE_DBCS;
        // The sum stays in font units and each position is rounded from the total, so rounding
        // errors do not add up. Three widths of 333 at scale 0.012 end at 3, 7 and 11; rounding
        // each width first would give 3, 6 and 9.
        int64_t off = 0;
        for (int32_t i = 0; i < count;) {
            xs[i] = x0 + (int32_t)(off * scale);
            if (IsLead(s, i, count)) {
                // Both bytes of a pair get the same position, so xs has an entry for every byte
                // and can be indexed by byte offset.
                xs[i + 1] = xs[i];
                off += dbcs ? f->glyph_size : f->widths[32];
                i += 2;
            } else if (i + 1 == count && VuIsLeadByte((uint8_t)s[i])) {
                i++;
            } else {
                off += f->widths[(uint8_t)s[i]];
                i++;
            }
        }
        xs[count] = x0 + (int32_t)(off * scale);
        return 1;
    }
    FontRec* m = GlyphFont(f);
    if (!FontLoadGlyphs(m) || !m->widths) return 0;
    const int32_t b = BoldOf(ps, f);
    int32_t c = x0;
    for (int32_t i = 0; i < count;) {
        xs[i] = c;
        if (IsLead(s, i, count)) {
            xs[i + 1] = c;
            c += DbcsAdvance(m, b);
            i += 2;
        } else if (i + 1 == count && VuIsLeadByte((uint8_t)s[i])) {
            i++;  // a lone lead byte: a position, no advance
        } else {
            c += m->widths[(uint8_t)s[i]] + b;
            i++;
        }
    }
    xs[count] = c;
    // Doubles the distance from x0 but not x0 itself: with x0 = 100, a position of 108 becomes 2 *
    // 108 - 100 = 116. The loop includes xs[count], the end of the string.
    if (f->scale == 2)
        for (int32_t i = 0; i <= count; i++) xs[i] = 2 * xs[i] - x0;
    return 1;
}

// Positions into a buffer of the right size (heap beyond the usual limit).
struct PosBuffer {
    int32_t local[FONT_MEASURE_LIMIT + 1];
    int32_t* xs = local;
    // xs points either into the object itself or to a heap block it owns, so a PosBuffer must not
    // be copied.
    ~PosBuffer() {
        if (xs != local) GfxFree(xs);
    }
    // Must succeed before xs is used for count + 1 values. After a failed allocation xs goes back
    // to local, which keeps the destructor from freeing a block that was never obtained.
    bool Make(int32_t count) {
        if (count <= (int32_t)FONT_MEASURE_LIMIT) return true;
        xs = (int32_t*)GfxAlloc(((size_t)count + 1) * sizeof(int32_t));
        if (!xs) xs = local;
        return xs != local;
    }
};

// The glyph strip: static storage when it fits, else a heap block.
struct Strip {
    uint8_t* bits = nullptr;
    uint8_t* heap = nullptr;
    int32_t width = 0, height = 0;  // width in bits, a multiple of 32
    ~Strip() { GfxFree(heap); }
    bool Make(int32_t w, int32_t h) {
        // Rounds up to 32 bits and leaves at least 32 spare columns: 32 becomes 64 and 33 becomes
        // 96. The spare columns take the bits that shifting and bold push past the end of the last
        // glyph.
        width = (w + 63) / 32 * 32;
        height = h;
        const size_t n = (size_t)width / 8 * (size_t)h;
        if (n <= GFX_STRIP_STORAGE) {
            // The static storage is shared, so two strips that both fit in it cannot be in use at
            // once. heap stays null here, and the destructor has no block of its own to release.
            bits = g_gfx_strip_storage;
        } else {
            heap = (uint8_t*)GfxAlloc(n);
            bits = heap;
        }
        // The glyphs are merged with OR, so anything left from an earlier string would show
        // through.
        if (bits) memset(bits, 0, n);
        return bits != nullptr;
    }
};

// The glyph data begins with a table of 16-bit offsets, low byte first, indexed by character code
// and counted from the start of the data. Table bytes 00 02 give offset 512.
const uint8_t* BitmapGlyph(const FontRec* m, uint8_t code) {
    const uint16_t off = (uint16_t)(m->glyphs[2 * code] | m->glyphs[2 * code + 1] << 8);
    return m->glyphs + off;
}

// A double-byte glyph of size g for the font, from the preloaded cache or the
// font service; a failed request leaves the buffer blank.
const uint8_t* DbcsGlyph(uint32_t code, int32_t g, uint32_t face, uint8_t* buf) {
    // The result may point into the cache or into buf. A glyph in buf lasts until the next
    // request, so callers merge it into the strip at once. The cache is asked for size 16 alone.
    if (g == 16)
        if (const uint8_t* k = FontKanaGlyph(code)) return k;
    memset(buf, 0, 72);
    // Cleared a second time because a failed request may have written part of a glyph.
    if (FontGetDbcsGlyph(code, g, face, buf) != 0) memset(buf, 0, 72);
    return buf;
}

// Merges a glyph into the strip with its left edge at column x and its lowest line at strip row
// row, counted from the bottom.
void Place(Strip& st, const uint8_t* glyph, int32_t w, int32_t rows, int32_t x, int32_t row,
           uint16_t flags) {
    GlyphBlit g = {glyph, w, rows, st.bits, st.width, st.height, x, row, flags};
    VuMergeGlyphBits(&g);
}

// Points the shared record at the given bits without taking ownership. The next call overwrites
// the result, and the record must not be drawn from once the bits are freed.
BitmapRec* StripBitmapOf(uint8_t* bits, int32_t w, int32_t h) {
    BitmapRec& r = g_strip.rec;
    r.bits = bits;
    r.info.width = w;
    r.info.height = h;
    return &r;
}

// Height against which FontDrawString tests whether a string can be seen: the selected bitmap's
// for a memory device context, otherwise that of the context's bounds.
int32_t DeviceHeight(PresSpace* ps) {
    if (GfxIsMemoryDc(ps->dc) && ps->bitmap) return ps->bitmap->info.height;
    return ps->dc->bounds.top - ps->dc->bounds.bottom;
}

// Draws the strip's columns [0, w) x rows [0, h) with its bottom-left corner
// at (x, y), limited to clip when given.
int DrawStrip(PresSpace* ps, uint8_t* bits, int32_t sw, int32_t sh, int32_t w, int32_t h, int32_t x,
              int32_t y, const Rect* clip) {
    // sw and sh describe the stored strip, w and h the part that holds text; the spare columns on
    // the right are not drawn.
    Rect box = {x, y, x + w, y + h};
    if (clip) {
        if (clip->left > box.left) box.left = clip->left;
        if (clip->bottom > box.bottom) box.bottom = clip->bottom;
        if (clip->right < box.right) box.right = clip->right;
        if (clip->top < box.top) box.top = clip->top;
    }
    // A string clipped away completely counts as success.
    if (box.left >= box.right || box.bottom >= box.top) return 1;
    // Moves the clipped box back into strip coordinates. With x = 10 and a clip edge at 15,
    // drawing starts at strip column 5. Source and target keep the same size, so nothing is
    // stretched.
    Rect src = {box.left - x, box.bottom - y, box.right - x, box.top - y};
    Point at = {box.left, box.bottom};
    return GfxDrawBitmapMix(ps, StripBitmapOf(bits, sw, sh), &src, &at, ps->chars.colour,
                            ps->chars.back_colour, ps->chars.mix, ps->chars.back_mix, 0);
}

// A leave-alone background mix is replaced by overpaint for this fill, since an opaque rectangle
// was asked for. The mix stored in the presentation space is not changed.
void OpaqueFill(PresSpace* ps, const Rect* rect) {
    uint32_t mix =
        ps->chars.back_mix == MIX_LEAVEALONE ? (uint32_t)MIX_OVERPAINT : ps->chars.back_mix;
    GfxFillRectMix(ps, rect, ps->chars.back_colour, mix);
}

}  // namespace

// Draws an outline face with the glyphs of its bitmap substitutes, sb_source and db_source, while
// the spacing comes from the outline font's own scaled widths. Each glyph is centred in its
// advance. The glyphs are collected in one strip, which is then drawn in a single operation.
int FontDrawOutlineString(PresSpace* ps, const Point* p, const Rect* rect, uint32_t options,
                          int32_t count, const char* s) {
    if (!ps || !p || !s || !ps->dc || count < 0) return 0;
    if (!GfxIsMemoryDc(ps->dc) && !ps->visible) return 0;
    if ((options & (CHS_OPAQUE | CHS_CLIP)) && !rect) return 0;
    FontRec* f = FontCurrent(ps);
    if (!f || !IsOutlineFace(f)) return 0;
    FontRec* sb = f->sb_source;
    FontRec* db = f->db_source;
    const bool dbcs_face = (f->metrics.type_flags & FONT_TYPE_DBCS) == FONT_TYPE_DBCS;
    // Both substitutes stay loaded for the whole string.
    if (!sb || !FontLoadGlyphPair(sb, db)) return 0;
    PosBuffer pb;
    // Measured from 0, so the positions serve directly as strip columns; p->x is added when the
    // strip is drawn.
    if (!pb.Make(count) || !Positions(ps, f, 0, count, s, pb.xs)) return 0;
    const int32_t* xs = pb.xs;
    // The strip takes the height of the taller substitute, so glyphs from either one fit.
    int32_t h = sb->metrics.cell_height;
    if (dbcs_face && db && db->metrics.cell_height > h) h = db->metrics.cell_height;
    // Comes after loading and measuring, so a failure there leaves the rectangle unpainted, and
    // before the strip, which would otherwise be covered.
    if (options & CHS_OPAQUE) OpaqueFill(ps, rect);
    const int32_t w = xs[count];
    Strip st;
    if (!st.Make(w > 0 ? w : 1, h)) return 0;
    const uint16_t bold = BoldOf(ps, f) ? (uint16_t)FONT_SEL_BOLD : (uint16_t)0;
    uint8_t buf[72];
    for (int32_t i = 0; i < count;) {
        const uint8_t c = (uint8_t)s[i];
        if (IsLead(s, i, count)) {
            const int32_t adv = xs[i + 2 <= count ? i + 2 : count] - xs[i];
            FontRec* src = db ? db : sb;
            const int32_t g = src->glyph_size;
            // With no double-byte glyphs available the pair stays blank, but the following text
            // keeps its place because the columns come from xs.
            if (g && (src->metrics.type_flags & FONT_TYPE_DBCS) == FONT_TYPE_DBCS) {
                const uint8_t* gl =
                    DbcsGlyph((uint32_t)c << 8 | (uint8_t)s[i + 1], g, src->glyph_face, buf);
                // With an advance of 20 and a 16-pixel glyph, 2 columns are left on each side. A
                // glyph wider than its advance starts at the advance's left edge and runs into the
                // next one.
                const int32_t dx = adv - g > 0 ? (adv - g) / 2 : 0;
                Place(st, gl, g, g, xs[i] + dx, (h - g) / 2, bold);
            }
            i += 2;
            continue;
        }
        if (i + 1 == count && VuIsLeadByte(c)) break;
        // In a double-byte face, single-byte codes from 0x80 up are taken from the double-byte
        // substitute when there is one.
        FontRec* src = dbcs_face && c >= 0x80 && db ? db : sb;
        const int32_t gw = src->widths[c];
        const int32_t adv = xs[i + 1] - xs[i];
        const int32_t dx = adv - gw > 0 ? (adv - gw) / 2 : 0;
        Place(st, BitmapGlyph(src, c), gw, src->metrics.cell_height, xs[i] + dx, 0, bold);
        i++;
    }
    // p->y is the baseline and the strip is placed by its bottom edge, so the descender is
    // subtracted: baseline 100 with descender 4 puts the strip at 96.
    const int32_t base = p->y - sb->metrics.max_descender;
    int rc = DrawStrip(ps, st.bits, st.width, st.height, w, h, p->x, base,
                       (options & CHS_CLIP) ? rect : nullptr);
    if ((options & CHS_UNDERSCORE) ||
        ((f->metrics.sel_flags | FontCurrentSelFlags(ps)) & FONT_SEL_UNDERSCORE)) {
        const double sy = (double)ps->chars.cell_height / 65536.0 /
                          (f->metrics.y_resolution ? f->metrics.y_resolution : 1000);
        int32_t us = (int32_t)(f->metrics.underscore_size * sy);
        // Keeps a thin line visible at small sizes: 50 units at a scale of 0.012 is 0.6, which
        // truncates to 0.
        if (us < 1) us = 1;
        const int32_t up = (int32_t)(f->metrics.underscore_pos * sy);
        Rect u = {p->x, p->y - up - us, p->x + w, p->y - up};
        GfxFillRectMix(ps, &u, ps->chars.colour, MIX_OVERPAINT);
    }
    if (!(options & CHS_LEAVEPOS)) ps->position = {p->x + w, p->y};
    return rc;
}

// Must run before any string is drawn: it clears the whole shared record and then sets the fields
// that StripBitmapOf leaves alone.
int FontInitGlyphCache(void) {
    BitmapRec& r = g_strip.rec;
    memset(&g_strip, 0, sizeof g_strip);
    r.kind = BMK_MEMORY;
    r.file.magic[0] = 'B';
    r.file.magic[1] = 'M';
    r.file.bits_offset = 38;
    r.info.length = 16;
    r.info.planes = 1;
    r.info.bit_count = 1;
    // The first four colour bytes stay zero and the next three are 0xFF, one group of four for
    // each value of a bit.
    g_strip.colours[4] = g_strip.colours[5] = g_strip.colours[6] = 0xFF;
    if (FontIsDbcsSystem()) FontPreloadKana();
    return 1;
}

int FontTermGlyphCache(void) { return 1; }

// Merges a one-bit glyph into the strip at any bit column. Glyph rows start on a byte boundary,
// and their padding bits must be zero because they are merged as well. Parts beyond the top,
// bottom or right edge are dropped; a negative column draws nothing.
void VuMergeGlyphBits(const GlyphBlit* g) {
    if (!g || !g->glyph || !g->strip || g->width <= 0 || g->x < 0) return;
    const int32_t bpr = (g->width + 7) / 8;
    const int32_t stride = g->strip_width / 8;
    // Column 13 means byte 1 and a right shift of 5.
    const int32_t shift = g->x % 8;
    const int32_t first = g->x / 8;
    const bool bold = (g->flags & FONT_SEL_BOLD) != 0;
    uint8_t p[40], q[40];
    // The work rows hold 40 bytes, so a glyph wider than 296 pixels (37 bytes) is not drawn.
    if (bpr + 3 > (int32_t)sizeof p) return;
    for (int32_t r = 0; r < g->rows; r++) {
        // Glyphs are stored top row first and the strip bottom row first, so the rows are
        // reversed: in a 16-row glyph placed at row 0, glyph row 0 goes to strip row 15.
        const int32_t srow = g->row + (g->rows - 1 - r);
        if (srow < 0 || srow >= g->strip_height) continue;
        const uint8_t* in = g->glyph + (size_t)r * bpr;
        // Two bytes more than the glyph has, to take the bits carried over by the shift and by
        // bold.
        const int32_t n = bpr + 2;
        for (int32_t k = 0; k < n; k++) {
            const uint8_t cur = k < bpr ? in[k] : 0;
            const uint8_t prev = k > 0 && k - 1 < bpr ? in[k - 1] : 0;
            p[k] = (uint8_t)(cur >> shift | (shift ? prev << (8 - shift) : 0));
        }
        if (bold) {
            for (int32_t k = 0; k < n; k++) {
                const uint8_t prev = k > 0 ? p[k - 1] : 0;
                const uint8_t s1 = (uint8_t)(p[k] >> 1 | prev << 7);
                const uint8_t s2 = (uint8_t)(p[k] >> 2 | prev << 6);
                // Widens strokes by one pixel to the right but keeps one-pixel gaps open. A single
                // pixel 1000 becomes 1100. For 1010 the result is 1101, where a plain smear would
                // give 1111 and close the gap.
                q[k] = (uint8_t)((p[k] & ~s2) | s1);
            }
            // The result is built in q because each byte still needs the unchanged byte to its
            // left.
            for (int32_t k = 0; k < n; k++) p[k] = q[k];
        }
        uint8_t* out = g->strip + (size_t)srow * stride;
        // OR keeps the pixels of neighbouring glyphs that share a byte. The stride test stops a
        // glyph at the right edge from running into the next row.
        for (int32_t k = 0; k < n && first + k < stride; k++) out[first + k] |= p[k];
    }
}

// Doubles a one-bit image in both directions. The width must be a multiple of 8, and the target
// needs four times the source's bytes and must not overlap it.
void FontDoubleGlyphs(const GlyphDoubling* r) {
    static uint16_t table[256];
    static bool made;
    if (!made) {
        // Each bit of a byte becomes two equal bits of a 16-bit value: 0xA0 (10100000) becomes
        // 0xCC00.
        for (int b = 0; b < 256; b++) {
            uint16_t v = 0;
            for (int i = 0; i < 8; i++)
                if (b & (0x80 >> i)) v |= (uint16_t)(0xC000 >> (2 * i));
            table[b] = v;
        }
        made = true;
    }
    const int32_t n = r->width / 8;
    for (int32_t y = 0; y < r->rows; y++) {
        const uint8_t* in = r->source + (size_t)y * n;
        uint8_t* out = r->target + (size_t)y * 2 * 2 * n;
        for (int32_t k = 0; k < n; k++) {
            // High byte first, so the left half of the doubled pixels stays on the left.
            out[2 * k] = (uint8_t)(table[in[k]] >> 8);
            out[2 * k + 1] = (uint8_t)table[in[k]];
        }
        memcpy(out + 2 * n, out, (size_t)2 * n);
    }
}

// Writes count + 1 points, the last being the end of the string, so out must have room for one
// more than count. An empty string may have a null s and gives just the start point. The options
// and increments are not used.
int GfxQueryCharStringPosAt(PresSpace* ps, const Point* start, uint32_t, int32_t count,
                            const char* s, const int32_t*, Point* out) {
    if (!ps || !start || count < 0 || (count && !s) || !out) return 0;
    FontRec* f = FontCurrent(ps);
    if (!f) return 0;
    PosBuffer pb;
    if (!pb.Make(count) || !Positions(ps, f, start->x, count, s, pb.xs)) return 0;
    for (int32_t i = 0; i <= count; i++) out[i] = {pb.xs[i], start->y};
    return 1;
}

int GfxQueryCharStringPos(PresSpace* ps, uint32_t options, int32_t count, const char* s,
                          const int32_t* increments, Point* out) {
    if (!ps) return 0;
    return GfxQueryCharStringPosAt(ps, &ps->position, options, count, s, increments, out);
}

// Returns 0 for a string longer than FONT_MEASURE_LIMIT as well as for an empty string or a
// failure, so 0 does not always mean that the text has no width.
int32_t FontTextWidth(PresSpace* ps, int32_t count, const char* s) {
    if (!ps || count <= 0 || !s || count > (int32_t)FONT_MEASURE_LIMIT) return 0;
    FontRec* f = FontCurrent(ps);
    int32_t xs[FONT_MEASURE_LIMIT + 1];
    if (!f || !Positions(ps, f, 0, count, s, xs)) return 0;
    return xs[count];
}

// Returns the width of the part that fits and stores its length in bytes. With characters 8 wide
// and a width of 20, the ends are 8, 16 and 24, so two fit and the result is 16. A double-byte
// character is never split.
int32_t FontFitText(PresSpace* ps, int32_t count, const char* s, int32_t width, int32_t* fitting) {
    if (fitting) *fitting = 0;
    FontRec* f = FontCurrent(ps);
    if (!f || count <= 0 || !s) return 0;
    PosBuffer pb;
    if (!pb.Make(count) || !Positions(ps, f, 0, count, s, pb.xs)) return 0;
    // Whole characters whose end is within the width fit (one that ends
    // exactly at the width too).
    int32_t i = 0;
    while (i < count) {
        const int32_t len = IsLead(s, i, count) ? 2 : 1;
        if (pb.xs[i + len] > width) break;
        i += len;
    }
    if (fitting) *fitting = i;
    return pb.xs[i];
}

int32_t FontGetCharHeight(PresSpace* ps) {
    FontRec* f = FontCurrent(ps);
    if (!f) return 0;
    if (IsOutlineFace(f)) {
        const int32_t yres = f->metrics.y_resolution ? f->metrics.y_resolution : 1000;
        // The product is formed in 64 bits because it can exceed 32. For 1200 units at a size of
        // 12.0 and resolution 1000 the height is 14.4, returned as 14.
        return (int32_t)((int64_t)f->metrics.cell_height * ps->chars.cell_height / 65536 / yres);
    }
    return f->metrics.cell_height;
}

int FontDrawString(PresSpace* ps, const Point* p, const Rect* rect, uint32_t options, int32_t count,
                   const char* s, const int32_t*) {
    if (!ps || !s || !p || !ps->dc || count < 0) return 0;
    if (!GfxIsMemoryDc(ps->dc) && !ps->visible) return 0;
    if ((options & (CHS_OPAQUE | CHS_CLIP)) && !rect) return 0;
    FontRec* f = FontCurrent(ps);
    if (!f) return 0;
    if (IsOutlineFace(f)) return FontDrawOutlineString(ps, p, rect, options, count, s);
    // Done before the test for an empty string, so opaque text with no characters still paints its
    // rectangle.
    if (options & CHS_OPAQUE) OpaqueFill(ps, rect);
    if (count == 0) return 1;
    const FontMetricsBlock& fm = f->metrics;
    // A string wholly below or above the device is skipped before any glyphs are loaded, and this
    // counts as success.
    if (p->y + fm.max_ascender <= 0 || p->y - fm.max_descender >= DeviceHeight(ps)) return 1;
    FontRec* m = GlyphFont(f);
    if (!FontLoadGlyphs(m)) return 0;
    // Measured without the 512-byte limit: a long string is drawn, not
    // silently dropped.
    PosBuffer pb;
    // Measured with the glyph font m, not f: for a doubled font f would give doubled positions,
    // but the strip is built at the original size and enlarged afterwards.
    if (!pb.Make(count) || !Positions(ps, m, 0, count, s, pb.xs)) return 0;
    const int32_t w = pb.xs[count];  // the glyph font's own size
    const int32_t h = m->metrics.cell_height;
    const int32_t b = BoldOf(ps, f);
    const uint16_t bold = b ? (uint16_t)FONT_SEL_BOLD : (uint16_t)0;
    Strip st;
    if (!st.Make(w > 0 ? w : 1, h)) return 0;
    const int32_t gsz = m->glyph_size;
    const bool dbcs_font = (m->metrics.type_flags & FONT_TYPE_DBCS) == FONT_TYPE_DBCS && gsz;
    const bool fixed = (m->metrics.type_flags & FONT_TYPE_FIXED) != 0;
    const int32_t v = (h - gsz) / 2;
    uint8_t buf[72];
    int32_t x = 0;
    for (int32_t i = 0; i < count;) {
        const uint8_t c = (uint8_t)s[i];
        if (IsLead(s, i, count)) {
            if (dbcs_font) {
                const uint8_t* gl =
                    DbcsGlyph((uint32_t)c << 8 | (uint8_t)s[i + 1], gsz, m->glyph_face, buf);
                if (fixed) {
                    // Centres the glyph in two fixed cells. With average width 9, glyph size 16
                    // and bold, x moves 1 before the glyph and 16 + 2 + 1 = 19 after it, 20 in
                    // all, as DbcsAdvance returns.
                    const int32_t avg = m->metrics.avg_width;
                    x += avg - gsz / 2;
                    Place(st, gl, gsz, gsz, x, v, bold);
                    x += gsz + 2 * b + avg - gsz / 2;
                } else {
                    Place(st, gl, gsz, gsz, x, v, bold);
                    x += gsz + b;
                }
            } else {
                Place(st, BitmapGlyph(m, 32), m->widths[32], h, x, 0, bold);
                x += m->widths[32] + b;
            }
            i += 2;
            continue;
        }
        if (i + 1 == count && VuIsLeadByte(c)) break;
        Place(st, BitmapGlyph(m, c), m->widths[c], h, x, 0, bold);
        x += m->widths[c] + b;
        i++;
    }
    // Uses the descender of f rather than of the glyph font, since this is the baseline offset at
    // the size finally drawn.
    const int32_t base = p->y - fm.max_descender;
    const Rect* clip = (options & CHS_CLIP) ? rect : nullptr;
    int rc = 1;
    int32_t full_w = w;
    if (f->scale == 2) {
        // The underscore and the new position use the doubled width, even when the enlarged copy
        // cannot be allocated and the text is drawn at its original size.
        full_w = 2 * w;
        // Twice the bytes per row and twice the rows, as FontDoubleGlyphs requires.
        const size_t n = (size_t)st.width / 8 * 2 * (size_t)h * 2;
        uint8_t* big = (uint8_t*)GfxAlloc(n);
        if (big) {
            GlyphDoubling d = {st.bits, st.width, h, big};
            FontDoubleGlyphs(&d);
            rc = DrawStrip(ps, big, 2 * st.width, 2 * h, 2 * w, 2 * h, p->x, base, clip);
            GfxFree(big);
        } else {
            rc = DrawStrip(ps, st.bits, st.width, h, w, h, p->x, base, clip);
        }
    } else {
        rc = DrawStrip(ps, st.bits, st.width, h, w, h, p->x, base, clip);
    }
    if ((options & CHS_UNDERSCORE) ||
        ((fm.sel_flags | FontCurrentSelFlags(ps)) & FONT_SEL_UNDERSCORE)) {
        Rect u = {p->x, p->y - fm.underscore_pos - fm.underscore_size, p->x + full_w,
                  p->y - fm.underscore_pos};
        GfxFillRectMix(ps, &u, ps->chars.colour, MIX_OVERPAINT);
    }
    if (!(options & CHS_LEAVEPOS)) ps->position = {p->x + full_w, p->y};
    return rc;
}

namespace {
// After a recorded string the current position moves as if it had been drawn.
void MoveAfterRecording(PresSpace* ps, const Point* p, uint32_t options, int32_t count,
                        const char* s) {
    if (options & CHS_LEAVEPOS) return;
    FontRec* f = FontCurrent(ps);
    PosBuffer pb;
    if (f && pb.Make(count) && Positions(ps, f, p->x, count, s, pb.xs))
        ps->position = {pb.xs[count], p->y};
}
}  // namespace

// On a printer the string is recorded instead of drawn: the point's two 4-byte coordinates, then
// the characters, so 5 characters make 13 bytes. The page font must be recorded successfully
// before the string order is.
int GfxDrawCharStringAt(PresSpace* ps, const Point* p, int32_t count, const char* s) {
    if (!ps || !p || !s || count < 0) return 0;
    if (GfxIsPrinterDc(ps->dc)) {
        OrderJournal* j = GfxPsJournal(ps);
        if (!FontRecordPageFont(ps)) return 0;
        uint8_t* d = (uint8_t*)GfxAlloc(8 + (size_t)count);
        if (!j || !d) {
            GfxFree(d);
            return 0;
        }
        memcpy(d, &p->x, 4);
        memcpy(d + 4, &p->y, 4);
        memcpy(d + 8, s, (size_t)count);
        const int ok = GfxRecordOrder(j, 241, 8 + (uint32_t)count, d);
        GfxFree(d);
        if (!ok) return 0;
        MoveAfterRecording(ps, p, 0, count, s);
        return 1;
    }
    return FontDrawString(ps, p, nullptr, 0, count, s, nullptr);
}

// The printer order has a 28-byte header: the point at 0, option bits at 8, the rectangle at 10
// and the character count at 26, followed by the characters. Byte 9 stays zero. The increments are
// not put into the order.
int GfxDrawCharStringPosAt(PresSpace* ps, const Point* p, const Rect* rect, uint32_t options,
                           int32_t count, const char* s, const int32_t* increments) {
    if (!ps || !p || !s || count < 0) return 0;
    if (GfxIsPrinterDc(ps->dc)) {
        // The order's character count has 16 bits.
        if (count > 0xFFFF) return 0;
        OrderJournal* j = GfxPsJournal(ps);
        if (!FontRecordPageFont(ps)) return 0;
        uint8_t* d = (uint8_t*)GfxAlloc(28 + (size_t)count);
        if (!j || !d) {
            GfxFree(d);
            return 0;
        }
        memset(d, 0, 28);
        memcpy(d, &p->x, 4);
        memcpy(d + 4, &p->y, 4);
        // The order has its own option bits, so the CHS_ flags are translated one by one: opaque
        // with clipping gives 0xC0.
        uint8_t o = 0;
        if (options & CHS_OPAQUE) o |= 0x80;
        if (options & CHS_LEAVEPOS) o |= 0x10;
        if (options & CHS_CLIP) o |= 0x40;
        if (options & CHS_UNDERSCORE) o |= 0x08;
        if (options & CHS_STRIKEOUT) o |= 0x04;
        d[8] = o;
        // The rectangle field is filled in every order, with the device bounds standing in when
        // the caller gives none. FontDrawString, by contrast, refuses opaque or clipped text
        // without a rectangle.
        const Rect r = rect ? *rect : ps->dc->bounds;
        memcpy(d + 10, &r, sizeof r);
        // High byte first, unlike the coordinates, which are copied as they lie in memory: 300
        // characters are stored as 01 2C.
        d[26] = (uint8_t)(count >> 8);
        d[27] = (uint8_t)count;
        memcpy(d + 28, s, (size_t)count);
        const int ok = GfxRecordOrder(j, 65264, 28 + (uint32_t)count, d);
        GfxFree(d);
        if (!ok) return 0;
        MoveAfterRecording(ps, p, options, count, s);
        return 1;
    }
    return FontDrawString(ps, p, rect, options, count, s, increments);
}
