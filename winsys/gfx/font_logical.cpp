// Logical fonts: requests matched against the font table, the font-id table
// of a presentation space, the character box, metrics, widths and text boxes.
#include <string.h>

#include "font.h"
#include "gfx_internal.h"

namespace {

// Keeps the logical fonts of a presentation space in ps->font_ids, a packed block of a 16-bit
// count and 6-byte entries that link an id and its selection flags to an index in g_font_table.
// Creating a font matches the request and enters the result; selecting it sets char_set, and the
// queries go back from char_set to a FontRec through FontOfLocalId. On a printer DC with a
// journal, creation, deletion, selection and box changes are recorded as orders too. On other DCs
// outline faces are drawn with bitmap fonts, which FontMatchBitmapSize picks again whenever a font
// is created or the box changes.
struct IdEntry {
    uint16_t id, flags, index;
};

// A space without a table counts as empty, so the search loops need no null check of their own.
uint16_t IdCount(const PresSpace* ps) {
    uint16_t n = 0;
    if (ps && ps->font_ids) memcpy(&n, ps->font_ids, 2);
    return n;
}
// i must be below IdCount. Entry 2 starts at byte 2 + 6 * 2 = 14; copying bytewise avoids
// alignment demands on the block.
IdEntry IdAt(const PresSpace* ps, int i) {
    IdEntry e;
    memcpy(&e, ps->font_ids + 2 + 6 * i, 6);
    return e;
}
// Writes in place and does not touch the count; the block must already have room for slot i.
void IdPut(PresSpace* ps, int i, const IdEntry& e) { memcpy(ps->font_ids + 2 + 6 * i, &e, 6); }

bool IsOutlineFace(const FontRec* f) {
    return f && (f->metrics.def_flags & FONT_DEF_OUTLINE_FACE) == FONT_DEF_OUTLINE_FACE;
}

// Band DCs match fonts like the printer, but the journal code below tests for the printer DC
// alone.
bool PrinterSide(const PresSpace* ps) { return GfxIsPrinterDc(ps->dc) || GfxIsBandDc(ps->dc); }

// The font table's font for the request (steps of FontMatchRequest before
// the id is entered): 2 exact, 1 the default font, 0 without a table.
int MatchTable(PresSpace* ps, const FontAttrs* a, uint16_t* index) {
    FontTable* t = g_font_table;
    if (!t) return 0;
    *index = (uint16_t)t->default_font;
    // An empty face name means the default font, even if a match number is given.
    if (!a->face[0]) return 1;
    // The name may fill its 32 bytes without a terminator; the extra byte supplies one.
    char face[33] = {};
    memcpy(face, a->face, 32);
    // A match number decides alone: if it is unknown, the default font is taken and the name is
    // not tried.
    if (a->match) {
        for (uint16_t i = 0; i < t->count; i++)
            if (t->fonts[i].font_id == a->match) {
                *index = i;
                return 2;
            }
        return 1;
    }
    // Without bit 4 in font_use a bitmap font is wanted, and both cell height and average width
    // must agree exactly. There is no search for the nearest size.
    if (!(a->font_use & 4)) {
        for (uint16_t i = 0; i < t->count; i++) {
            const FontMetricsBlock& m = t->fonts[i].metrics;
            if (!(m.def_flags & FONT_DEF_OUTLINE) && m.avg_width == a->avg_width &&
                m.cell_height == a->height && strcmp(m.face, face) == 0) {
                *index = i;
                return 2;
            }
        }
        return 1;
    }
    uint16_t need = FONT_DEV_SCREEN;
    // The printer marks are refreshed right before use, as they depend on the printer set up at
    // the moment.
    if (PrinterSide(ps)) {
        FontMarkPrinterFaces(ps);
        need = FONT_DEV_PRINTER;
    }
    // Sizes are not compared here, since an outline face takes its size from the character box.
    for (uint16_t i = 0; i < t->count; i++) {
        const FontRec& f = t->fonts[i];
        if ((f.metrics.def_flags & FONT_DEF_OUTLINE) && (f.device_flags & need) &&
            strcmp(f.metrics.face, face) == 0) {
            *index = i;
            return 2;
        }
    }
    return 1;
}

// Ids are unique in the table: a known id is overwritten in its slot, a new one is appended.
int Enter(PresSpace* ps, int32_t id, uint16_t flags, uint16_t index) {
    const int at = GfxFindLocalFont(ps, id);
    IdEntry e = {(uint16_t)id, flags, index};
    if (at >= 0) {
        IdPut(ps, at, e);
        return 1;
    }
    const uint16_t n = IdCount(ps);
    // The old block is freed after the copy, so a failed allocation leaves the table as it was.
    // Going from 3 entries to 4 takes 2 + 6 * 4 = 26 bytes.
    uint8_t* grown = (uint8_t*)GfxAlloc(2 + 6 * (size_t)(n + 1));
    if (!grown) return 0;
    if (ps->font_ids) memcpy(grown, ps->font_ids, 2 + 6 * (size_t)n);
    const uint16_t m = (uint16_t)(n + 1);
    // The copy brought the old count along, or none for a first entry, so the new one is written
    // over it.
    memcpy(grown, &m, 2);
    GfxFree(ps->font_ids);
    ps->font_ids = grown;
    IdPut(ps, n, e);
    return 1;
}

// Escape order 65237 sub-code 2: the logical font's request under its id.
int RecordCreate(OrderJournal* j, int32_t id, const FontAttrs* a) {
    // Bytes 2 to 9 are blanks, 10 to 13 the id and 14 to 69 the 56 bytes of the request.
    uint8_t d[70] = {};
    d[1] = 2;
    memset(d + 2, ' ', 8);
    const uint32_t lid = (uint32_t)id;
    memcpy(d + 10, &lid, 4);
    memcpy(d + 14, a, 56);
    return GfxRecordOrder(j, 65237, sizeof d, d);
}

// A page replays on its own: a font it uses that was made before the page
// began (before the document started, or on an earlier page) is recorded on
// the page first, as a request for that very font.
int DefineOnPage(PresSpace* ps, OrderJournal* j, int32_t id) {
    if (g_gfx_links.journal_knows_font(j, id)) return 1;
    FontAttrs a;
    // The query puts the font's number into match, so the recorded request names the font by
    // number and not by size.
    if (!GfxQueryLogicalFont(ps, id, nullptr, &a, sizeof a)) return 0;
    return RecordCreate(j, id, &a);
}

// The outline face's scale in 1/65536 pixels per em unit.
double Scale(int32_t box, int32_t resolution) {
    // box is 16.16 fixed point, so 20 << 16 at resolution 1000 gives 0.02, and a width of 500
    // units becomes 10 pixels. Resolution 0 gives scale 0 instead of a division by zero.
    return resolution ? (double)box / 65536.0 / resolution : 0.0;
}
int32_t Scaled(int32_t v, double s) { return (int32_t)(v * s + 0.5); }

}  // namespace

// Returns the slot for IdAt and IdPut, or -1.
int32_t GfxFindLocalFont(PresSpace* ps, int32_t id) {
    const uint16_t n = IdCount(ps);
    for (int i = 0; i < n; i++)
        if (IdAt(ps, i).id == id) return i;
    return -1;
}

FontRec* FontOfLocalId(PresSpace* ps, int32_t id) {
    const int i = GfxFindLocalFont(ps, id);
    if (i < 0 || !g_font_table) return nullptr;
    // The index is checked again, because the font table can be rebuilt with fewer fonts while a
    // space keeps its entries.
    const uint16_t k = IdAt(ps, i).index;
    return k < g_font_table->count ? &g_font_table->fonts[k] : nullptr;
}

FontRec* FontCurrent(PresSpace* ps) { return ps ? FontOfLocalId(ps, ps->char_set) : nullptr; }

// These are the flags of the request, not those of the font it was matched to.
uint16_t FontCurrentSelFlags(PresSpace* ps) {
    const int i = ps ? GfxFindLocalFont(ps, ps->char_set) : -1;
    return i < 0 ? 0 : IdAt(ps, i).flags;
}

int VuOutlineMetricsStub(void*) { return 0; }

// Returns 2 for an exact match and 1 for the default font. The id is entered in both cases, so a
// request without a match still gives a usable font.
int FontMatchRequest(PresSpace* ps, int32_t id, const FontAttrs* a) {
    if (!ps || !a) return 0;
    uint16_t index = 0;
    const int rc = MatchTable(ps, a, &index);
    if (!rc || !Enter(ps, id, a->sel_flags, index)) return 0;
    return rc;
}

int GfxCreateLogicalFont(PresSpace* ps, const char*, int32_t id, const FontAttrs* a) {
    // Ids stop at 254, so they fit the one-byte selection order.
    if (!ps || !a || id < 0 || id > 254) return 0;
    int printer = 0;
    if (PrinterSide(ps)) printer = FontMatchPrinterFont(ps, id, a);
    int rc = FontMatchRequest(ps, id, a);
    if (!rc) return 0;
    // A font the printer has itself counts as exact, even where the font table could offer just
    // its default.
    if (printer == 2) rc = 2;
    if (GfxIsPrinterDc(ps->dc)) {
        if (OrderJournal* j = GfxPsJournal(ps))
            if (!RecordCreate(j, id, a)) rc = 0;
    }
    // Picks the screen bitmaps for the current box, which may have been set before this font
    // existed.
    FontMatchBitmapSize(ps, id);
    return rc;
}

int GfxDeleteLogicalFont(PresSpace* ps, int32_t id) {
    // Font 0 and the selected font cannot be deleted, so char_set does not lose its entry here.
    if (!ps || id < 1 || id > 254 || id == ps->char_set) return 0;
    const int at = GfxFindLocalFont(ps, id);
    if (at < 0) return 0;
    int rc = 1;
    // A font the page never had is nothing to delete there.
    if (GfxIsPrinterDc(ps->dc))
        if (OrderJournal* j = GfxPsJournal(ps); j && g_gfx_links.journal_knows_font(j, id)) {
            // Sub-code 3 deletes, with the id in bytes 2 to 5.
            uint8_t d[6] = {0, 3};
            const uint32_t lid = (uint32_t)id;
            memcpy(d + 2, &lid, 4);
            if (!GfxRecordOrder(j, 65237, sizeof d, d)) rc = 0;
        }
    const uint16_t n = IdCount(ps);
    // Closes the gap: deleting slot 1 of 4 moves 12 bytes from offset 14 down to 8.
    memmove(ps->font_ids + 2 + 6 * at, ps->font_ids + 2 + 6 * (at + 1), 6 * (size_t)(n - at - 1));
    const uint16_t m = (uint16_t)(n - 1);
    memcpy(ps->font_ids, &m, 2);
    // The table shrinks with its entries, so that a long-lived space (a
    // window's cached one) holds no more than its fonts need between uses;
    // without memory for the smaller copy the larger block stays.
    if (uint8_t* smaller = (uint8_t*)GfxAlloc(2 + 6 * (size_t)m)) {
        memcpy(smaller, ps->font_ids, 2 + 6 * (size_t)m);
        GfxFree(ps->font_ids);
        ps->font_ids = smaller;
    }
    return rc;
}

int GfxSetCharSet(PresSpace* ps, int32_t id) {
    if (!ps || id < 0 || id > 254 || GfxFindLocalFont(ps, id) < 0) return 0;
    ps->char_set = id;
    if (GfxIsPrinterDc(ps->dc))
        if (OrderJournal* j = GfxPsJournal(ps)) {
            // The definition has to stand on the page before the order that selects it.
            if (!DefineOnPage(ps, j, id)) return 0;
            const uint8_t b = (uint8_t)id;
            return GfxRecordOrder(j, 56, 1, &b);
        }
    return 1;
}

// Brings the current font onto a page that has not been given it, definition first and selection
// second. Nothing is recorded off the printer, without a journal, for font 0, or when the journal
// answers yes for id -1.
int FontRecordPageFont(PresSpace* ps) {
    if (!ps || !GfxIsPrinterDc(ps->dc)) return 1;
    OrderJournal* j = GfxPsJournal(ps);
    if (!j || ps->char_set == 0 || g_gfx_links.journal_knows_font(j, -1)) return 1;
    if (!DefineOnPage(ps, j, ps->char_set)) return 0;
    const uint8_t b = (uint8_t)ps->char_set;
    return GfxRecordOrder(j, 56, 1, &b);
}

int32_t GfxQueryCharSet(PresSpace* ps) { return ps ? ps->char_set : -1; }

int GfxSetCharBox(PresSpace* ps, const int32_t* box) {
    if (!ps || !box) return 0;
    if (GfxIsPrinterDc(ps->dc))
        if (OrderJournal* j = GfxPsJournal(ps)) {
            uint8_t d[14];
            // The order holds the whole parts in four bytes each and the fractions in two: 10.5,
            // stored as 0xA8000, splits into 10 and 0x8000.
            const int32_t wi = box[0] >> 16, hi = box[1] >> 16;
            const uint16_t wf = (uint16_t)box[0], hf = (uint16_t)box[1];
            memcpy(d, &wi, 4);
            memcpy(d + 4, &hi, 4);
            memcpy(d + 8, &wf, 2);
            memcpy(d + 10, &hf, 2);
            d[12] = 128;
            d[13] = 0;
            // Recording comes first, so on failure the space keeps its old box and still agrees
            // with the page.
            if (!GfxRecordOrder(j, 51, sizeof d, d)) return 0;
        }
    ps->chars.cell_width = box[0];
    ps->chars.cell_height = box[1];
    FontMatchBitmapSize(ps, ps->char_set);
    return 1;
}

int GfxQueryCharBox(PresSpace* ps, int32_t* box) {
    if (!ps || !box) return 0;
    box[0] = ps->chars.cell_width;
    box[1] = ps->chars.cell_height;
    return 1;
}

// Chooses the bitmap fonts that stand in for an outline face. The choice is stored in the shared
// FontRec and not in the space, so it reflects the box matched last. Bitmap fonts and printer DCs
// need none.
int FontMatchBitmapSize(PresSpace* ps, int32_t id) {
    FontRec* f = FontOfLocalId(ps, id);
    if (!IsOutlineFace(f) || GfxIsPrinterDc(ps->dc)) return 1;
    const int32_t w = ps->chars.cell_width >> 16;
    for (int dbcs = 0; dbcs < 2; dbcs++) {
        const FontLadder* l = FontFaceLadder(f, dbcs);
        FontRec* pick = nullptr;
        // Takes the first step whose limit reaches the box width; the last step serves wider
        // boxes. On the Helv ladder, with limits 12, 15, 17 and up, a width of 14 picks height 16.
        if (l)
            for (int i = 0; i < l->steps; i++)
                if (l->limit[i] >= w || i == l->steps - 1) {
                    // An unresolved step has id 0, for which FontById returns null.
                    pick = FontById(l->id[i]);
                    break;
                }
        if (dbcs)
            f->db_source = pick;
        else
            f->sb_source = pick;
    }
    return 1;
}

int GfxQueryFontMetrics(PresSpace* ps, int32_t length, FontMetrics* out) {
    if (!GfxValidatePresSpace(ps) || length < (int32_t)sizeof(FontMetrics) || !out) return 0;
    FontRec* f = FontCurrent(ps);
    if (!f) return 0;
    const FontMetricsBlock& m = f->metrics;
    memset(out, 0, sizeof *out);
    memcpy(out->family, m.family, 32);
    memcpy(out->face, m.face, 32);
    out->registry = m.registry;
    out->code_page = m.code_page;
    // Widens 12 neighbouring fields in one go, so both structures must keep them in the same order
    // from em_height on. The runs from slope and sub_width below depend on order in the same way.
    int32_t* v = &out->em_height;
    const int16_t* s = &m.em_height;
    for (int i = 0; i < 12; i++) v[i] = s[i];
    uint16_t* u = &out->slope;
    const uint16_t* su = &m.slope;
    for (int i = 0; i < 5; i++) u[i] = su[i];
    out->x_resolution = (uint16_t)m.x_resolution;
    out->y_resolution = (uint16_t)m.y_resolution;
    out->first_glyph = (uint16_t)m.first_glyph;
    out->last_glyph = (uint16_t)m.last_glyph;
    out->default_glyph = (uint16_t)m.default_glyph;
    out->break_char = (uint16_t)m.break_char;
    out->point_size = (uint16_t)m.point_size;
    out->min_point_size = (uint16_t)m.min_point_size;
    out->max_point_size = (uint16_t)m.max_point_size;
    out->type_flags = m.type_flags;
    out->def_flags = m.def_flags;
    out->sel_flags = m.sel_flags;
    out->capabilities = m.capabilities;
    int32_t* w = &out->sub_width;
    for (int i = 0; i < 8; i++) w[i] = m.sub_super[i];
    out->underscore_size = m.underscore_size;
    out->underscore_pos = m.underscore_pos;
    out->strikeout_size = m.strikeout_size;
    out->strikeout_pos = m.strikeout_pos;
    out->kerning_pairs = m.kerning_pairs;
    out->family_class = m.family_class;
    // Passed back as match in a request, this number selects the same font again.
    out->match = f->font_id;
    // Outline metrics are in em units. Widths follow the box width and heights the box height:
    // em_height 1000 with a box 20 pixels high is reported as 20.
    if (m.def_flags & FONT_DEF_OUTLINE) {
        const double sx = Scale(ps->chars.cell_width, m.y_resolution);
        const double sy = Scale(ps->chars.cell_height, m.y_resolution);
        out->avg_width = Scaled(out->avg_width, sx);
        out->max_increment = Scaled(out->max_increment, sx);
        out->em_increment = Scaled(out->em_increment, sx);
        out->em_height = Scaled(out->em_height, sy);
        out->x_height = Scaled(out->x_height, sy);
        out->max_ascender = Scaled(out->max_ascender, sy);
        out->max_descender = Scaled(out->max_descender, sy);
        out->cell_height = Scaled(out->cell_height, sy);
        out->underscore_size = Scaled(out->underscore_size, sy);
        out->underscore_pos = Scaled(out->underscore_pos, sy);
    }
    return 1;
}

// Builds a request that leads back to the same font through its match number, with the flags
// stored under the id.
int GfxQueryLogicalFont(PresSpace* ps, int32_t id, const char*, FontAttrs* out, int32_t length) {
    if (!ps || !out || id < 0 || id > 254 || length < (int32_t)sizeof(FontAttrs)) return 0;
    const int at = GfxFindLocalFont(ps, id);
    FontRec* f = FontOfLocalId(ps, id);
    if (at < 0 || !f) return 0;
    memset(out, 0, sizeof *out);
    out->length = sizeof(FontAttrs);
    out->sel_flags = IdAt(ps, at).flags;
    out->match = f->font_id;
    memcpy(out->face, f->metrics.face, 32);
    out->height = f->metrics.cell_height;
    out->avg_width = f->metrics.avg_width;
    return 1;
}

int GfxQueryCharWidths(PresSpace* ps, uint32_t first, int32_t count, int32_t* out) {
    FontRec* f = FontCurrent(ps);
    if (!f || !out || count < 0) return 0;
    if (f->font_id & 0x80000000u) return VuOutlineMetricsStub(nullptr), 1;
    // A double-size font has no widths of its own, so its source is loaded and the widths
    // multiplied: 7 becomes 14, or 15 when bold.
    FontRec* src = f->scale == 2 && f->sb_source ? f->sb_source : f;
    if (!(f->metrics.def_flags & FONT_DEF_OUTLINE) && !FontLoadGlyphs(src)) return 0;
    // A range that starts among the single-byte codes is cut at 256: first 250 with count 10 fills
    // 6 entries and leaves the rest of out alone.
    if (first < 256 && first + (uint32_t)count > 256) count = (int32_t)(256 - first);
    const int32_t bold = (f->metrics.sel_flags & FONT_SEL_BOLD) ? 1 : 0;
    const bool fixed = (f->metrics.type_flags & FONT_TYPE_FIXED) != 0;
    for (int32_t i = 0; i < count; i++) {
        const uint32_t c = first + (uint32_t)i;
        int32_t w;
        // Codes from 256 on are as wide as the double-byte glyph. glyph_size was already doubled
        // in a scaled copy, so it is not multiplied again.
        if (c >= 256)
            w = f->glyph_size;
        else if (fixed)
            w = f->metrics.avg_width;
        else
            w = src->widths ? src->widths[c] * f->scale : 0;
        out[i] = w + bold;
    }
    return 1;
}

// Gives the first n of five points: top left, bottom left, top right, bottom right and the end of
// the text on the baseline. Without a font the points are zeroed and the result is 0.
int GfxQueryTextBox(PresSpace* ps, int32_t length, const char* text, int32_t n, Point* out) {
    if (n < 1 || n > 5 || !out) return 0;
    FontRec* f = FontCurrent(ps);
    if (!f) {
        memset(out, 0, sizeof(Point) * (size_t)n);
        return 0;
    }
    const int32_t width = length > 0 && text ? FontTextWidth(ps, length, text) : 0;
    int32_t a = f->metrics.max_ascender, d = f->metrics.max_descender;
    if (f->metrics.def_flags & FONT_DEF_OUTLINE) {
        const double s = Scale(ps->chars.cell_height, f->metrics.y_resolution);
        a = (int32_t)(a * s);
        d = (int32_t)(d * s);
    }
    // y grows upward from the baseline: width 40, ascent 12 and descent 4 give (0,12), (0,-4),
    // (40,12), (40,-4) and (40,0).
    const Point pts[5] = {{0, a}, {0, -d}, {width, a}, {width, -d}, {width, 0}};
    memcpy(out, pts, sizeof(Point) * (size_t)n);
    return 1;
}
