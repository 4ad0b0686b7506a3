// The font table: the bitmap fonts of the font files in FontPath, their
// double-size copies, the outline faces with the bitmap fonts that draw them
// on the screen, and the default font.
#include <stdlib.h>
#include <string.h>

#include "font.h"
#include "gfx_internal.h"
#include "vu_heap.h"
#include "vu_codepage.h"
#include "vu_dos.h"
#include "vu_profile.h"
#include "vu_resource.h"

// Builds g_font_table as a single block and frees it again. FontInitFontTable reads the profile,
// loads the font modules, keeps the usable entries, appends a double-size copy of each, then the
// outline faces, and finally resolves the ladders that lead from a box width to a bitmap font.
// Font ids are table index plus one, so the order of these steps fixes the ids. sb_source,
// db_source and g_faces point into the block, which therefore must not move and takes them with it
// when freed.
void FontSetEnableTilde(int on);

FontTable* g_font_table;

namespace {

constexpr const char* kPanel = "VU_ControlPanel";

int32_t g_code_page = 850;

// One rung of a ladder: up to limit pixels of box width, the bitmap font with this face and cell
// height is used. Height 0 would accept any height.
struct Step {
    int32_t limit;
    const char* face;
    int32_t height;
};
// Limits must rise within a ladder, because FontMatchBitmapSize stops at the first one that is
// large enough.
constexpr Step kCourier[] = {{12, "Courier", 13}, {15, "Courier", 16}, {256, "Courier", 20}};
constexpr Step kHelv[] = {{12, "Helv", 13}, {15, "Helv", 16}, {17, "Helv", 20},
                          {23, "Helv", 24}, {31, "Helv", 29}, {256, "Helv", 37}};
constexpr Step kTms[] = {{12, "Tms Rmn", 13}, {15, "Tms Rmn", 16}, {17, "Tms Rmn", 19},
                         {23, "Tms Rmn", 21}, {31, "Tms Rmn", 27}, {256, "Tms Rmn", 35}};
constexpr Step kGothic[] = {{12, "GOTHIC System", 14}, {15, "GOTHIC System", 16},
                            {17, "GOTHIC System", 18}, {19, "GOTHIC System", 20},
                            {23, "GOTHIC System", 24}, {256, "GOTHIC System", 28}};
constexpr Step kMincho[] = {{12, "MINCHO System", 14}, {15, "MINCHO System", 16},
                            {17, "MINCHO System", 18}, {19, "MINCHO System", 20},
                            {23, "MINCHO System", 24}, {256, "MINCHO System", 28}};

struct LadderDef {
    const Step* steps;
    int n;
};
constexpr LadderDef C = {kCourier, 3}, H = {kHelv, 6}, T = {kTms, 6}, G = {kGothic, 6},
                    M = {kMincho, 6};

struct OutlineFace {
    const char* file;
    LadderDef sb, db;
};
constexpr OutlineFace kOutline[FONT_OUTLINE_FACES] = {
    {"cour.ofm", C, G},   {"helv.ofm", H, G}, {"tnr.ofm", T, M},    {"got.ofm", G, G},
    {"gotpro.ofm", H, G}, {"min.ofm", M, M},  {"minpro.ofm", T, M},
};

// Ties a loaded face to its ladders. kind is stored because a face whose metric file fails to load
// leaves no gap here, so positions differ from kOutline. The first g_face_count entries are valid.
struct FaceLadders {
    const FontRec* face;
    int kind;  // index in kOutline
    FontLadder sb, db;
};
FaceLadders g_faces[FONT_OUTLINE_FACES];
int g_face_count;

// dir is a private copy of the font directory, needed just while the table is built. module passes
// to the FontRecs made from it.
struct FontFile {
    ResourceModule* module;
    uint8_t* dir;
    uint16_t count;
};

void ProfileString(const char* key, const char* dflt, char* buf, uint32_t size) {
    VuQueryProfileString(VU_USER_PROFILE, kPanel, key, dflt, buf, size);
}

// An entry whose values cannot describe a drawable font is left out.
bool SaneMetrics(const FontMetricsBlock& m) {
    // default_glyph counts from first_glyph as last_glyph does, so the two compare directly.
    return m.cell_height > 0 && m.cell_height <= 255 && m.first_glyph >= 0 && m.last_glyph >= 0 &&
           m.default_glyph >= 0 && m.default_glyph <= m.last_glyph && m.avg_width >= 0 &&
           m.max_ascender >= 0 && m.max_descender >= 0;
}

// Fills files with the modules that have a well-formed font directory and returns their number, at
// most FONT_MAX_FILES. Unusable files are skipped.
int LoadFiles(const char* dir, FontFile* files) {
    char pattern[300];
    VuJoinPath(pattern, dir, "*.FON");
    uint8_t recbuf[VU_FINDREC_MIN_SIZE] = {};
    FindRec* rec = (FindRec*)recbuf;
    uint32_t search = 0xFFFFFFFFu, count = 1;
    int n = 0;
    if (VuFindFirst(pattern, &search, 0x25, rec, sizeof recbuf, &count, 1)) return 0;
    do {
        if (n >= (int)FONT_MAX_FILES) break;
        char path[300];
        VuJoinPath(path, dir, rec->name);
        ResourceModule* m = nullptr;
        char err[2];
        // continue still runs the loop condition, so the search moves on to the next file.
        if (VuLoadResourceModule(err, sizeof err, path, &m) || !m) continue;
        uint32_t size = 0;
        void* data = nullptr;
        uint16_t fonts = 0;
        if (VuQueryResourceSize(m, VU_RT_FONTDIR, 1, &size) == 0 &&
            VuGetResource(m, VU_RT_FONTDIR, 1, &data) == 0 && data &&
            FontCheckDirectory((const uint8_t*)data, size, &fonts)) {
            uint8_t* copy = (uint8_t*)GfxAlloc(size ? size : 1);
            if (copy) {
                memcpy(copy, data, size);
                files[n].module = m;
                files[n].dir = copy;
                files[n].count = fonts;
                n++;
                // The module now belongs to files[n]; clearing m keeps the cleanup below from
                // freeing it.
                m = nullptr;
            }
        }
        if (data) VuFreeResource(data);
        if (m) VuFreeResourceModule(m);
        // count is the number wanted on the way in and the number found on the way out, so it is
        // set again for each search.
        count = 1;
    } while (VuFindNext(search, rec, sizeof recbuf, &count) == 0 && count);
    VuFindClose(search);
    return n;
}

// Used both to count the fonts and to fill the table; the two passes must agree or the allocation
// would not fit.
bool Kept(const FontMetricsBlock& m) {
    if (!SaneMetrics(m)) return false;
    if (FontIsDbcsSystem() && m.last_glyph == FONT_JAPANESE_LAST && !FontHasDbcsGlyphs(&m))
        return false;
    return true;
}

// Font i gets its copy at n + i: of 3 fonts, the one at index 1 with id 2 is copied to index 4
// with id 5. The table must have room for 2 * n entries.
void AddDoubleSize(FontTable* t, uint16_t n) {
    for (uint16_t i = 0; i < n; i++) {
        FontRec& c = t->fonts[n + i];
        c = t->fonts[i];
        c.font_id += n;
        c.scale = 2;
        // A copy owns nothing. Without a file it cannot load glyphs itself, and its glyphs and
        // widths come from the source font.
        c.file = nullptr;
        c.widths = nullptr;
        c.glyphs = nullptr;
        c.sb_source = c.db_source = &t->fonts[i];
        // Doubles 12 neighbouring fields from em_height on, so their order in the structure
        // matters.
        int16_t* v = &c.metrics.em_height;
        for (int k = 0; k < 12; k++) v[k] = (int16_t)(v[k] * 2);
        c.metrics.point_size = (int16_t)(c.metrics.point_size * 2);
        c.metrics.min_point_size = (int16_t)(c.metrics.min_point_size * 2);
        c.metrics.max_point_size = (int16_t)(c.metrics.max_point_size * 2);
        int16_t* s = c.metrics.sub_super;  // subscript through strikeout: 12 values
        for (int k = 0; k < 12; k++) s[k] = (int16_t)(s[k] * 2);
        c.glyph_size = (uint16_t)(c.glyph_size * 2);
    }
    t->count = (uint16_t)(2 * n);
}

void Resolve(const FontTable* t, const LadderDef& def, FontLadder* l) {
    l->steps = def.n;
    for (int i = 0; i < def.n; i++) {
        l->limit[i] = def.steps[i].limit;
        l->id[i] = 0;
        // The first hit wins, and originals stand before the double-size copies, so a true font of
        // that height is preferred.
        for (uint16_t k = 0; k < t->count; k++) {
            const FontMetricsBlock& m = t->fonts[k].metrics;
            if (strcmp(m.face, def.steps[i].face) == 0 &&
                (def.steps[i].height == 0 || m.cell_height == def.steps[i].height)) {
                l->id[i] = t->fonts[k].font_id;
                break;
            }
        }
    }
    // Fills gaps from the step below, then leading gaps from the step above: ids 0, 5, 0, 7 become
    // 0, 5, 5, 7 and then 5, 5, 5, 7. Afterwards id[0] is 0 only if no step was found.
    for (int i = 1; i < def.n; i++)
        if (!l->id[i]) l->id[i] = l->id[i - 1];
    for (int i = def.n - 2; i >= 0; i--)
        if (!l->id[i]) l->id[i] = l->id[i + 1];
}

}  // namespace

int32_t FontCodePage(void) { return g_code_page; }
int FontIsDbcsSystem(void) { return g_code_page == 932; }

// Returns null for a font that is not a loaded outline face.
const FontLadder* FontFaceLadder(const FontRec* face, int dbcs) {
    for (int i = 0; i < g_face_count; i++)
        if (g_faces[i].face == face) return dbcs ? &g_faces[i].db : &g_faces[i].sb;
    return nullptr;
}

FontRec* FontById(uint32_t id) {
    FontTable* t = g_font_table;
    if (!t || !id) return nullptr;
    for (uint16_t i = 0; i < t->count; i++)
        if (t->fonts[i].font_id == id) return &t->fonts[i];
    return nullptr;
}

int FontInitFontTable(void) {
    // The old table goes before the code page changes, because FontFreeFontTable decides by the
    // old page whether to free the transfer buffer.
    if (g_font_table) FontFreeFontTable();
    g_code_page = VuQueryCodePage(nullptr);
    char tilde[8];
    ProfileString("EnableTilde", "", tilde, sizeof tilde);
    // Set before the outline faces load, since their widths are computed once through
    // FontGlyphIndex.
    FontSetEnableTilde(strcmp(tilde, "On") == 0);
    char path[260];
    ProfileString("FontPath", ".", path, sizeof path);
    FontFile files[FONT_MAX_FILES] = {};
    const int nfiles = LoadFiles(path, files);
    uint32_t total = 0;
    for (int i = 0; i < nfiles; i++)
        for (uint16_t e = 0; e < files[i].count; e++) {
            // The metrics follow the two-byte resource id that opens a directory entry.
            const FontMetricsBlock* m =
                (const FontMetricsBlock*)(files[i].dir + FONT_DIR_HEADER + e * FONT_DIR_ENTRY + 2);
            if (Kept(*m)) total++;
        }
    // Modules are released here only until the table takes them over; later calls pass false and
    // drop just the directory copies.
    auto free_files = [&](bool modules) {
        for (int i = 0; i < nfiles; i++) {
            GfxFree(files[i].dir);
            files[i].dir = nullptr;
            if (modules) VuFreeResourceModule(files[i].module);
        }
    };
    // The limit keeps 2 * 0x7FF0 + 7 = 65511 fonts within the 16-bit count and indexes.
    if (total == 0 || total > 0x7FF0) {
        free_files(true);
        return 0;
    }
    // Two places per kept font, for original and copy, plus seven for the outline faces.
    const size_t bytes = sizeof(FontTable) + (2 * total + 7) * sizeof(FontRec);
    FontTable* t = (FontTable*)GfxAllocZero(bytes);
    if (!t) {
        free_files(true);
        return 0;
    }
    // Published while still incomplete, because FontLoadOutlineMetrics takes the font directory
    // from it.
    g_font_table = t;
    memcpy(t->font_path, path, sizeof t->font_path);
    const bool dbcs = FontIsDbcsSystem();
    uint16_t n = 0;
    for (int i = 0; i < nfiles; i++) {
        bool used = false;
        for (uint16_t e = 0; e < files[i].count; e++) {
            const uint8_t* ent = files[i].dir + FONT_DIR_HEADER + e * FONT_DIR_ENTRY;
            const FontMetricsBlock* m = (const FontMetricsBlock*)(ent + 2);
            if (!Kept(*m)) continue;
            FontRec& f = t->fonts[n];
            f.metrics = *m;
            // The names come from the file and may lack a terminator.
            f.metrics.family[31] = f.metrics.face[31] = 0;
            f.glyph_size = (uint16_t)FontGlyphSize(m);
            f.glyph_face = strcmp(m->family, "MINCHO") == 0 ? 0 : 2;
            if (dbcs && f.glyph_size) {
                // Room for the largest glyph size: 24 rows of 3 bytes.
                uint8_t probe[72];
                // If the chosen face has no glyph for the double-byte blank at this size, the
                // other face is taken, 2 turning into 0 or the reverse.
                if (FontGetDbcsGlyph(0x8140, f.glyph_size, f.glyph_face, probe) != 0)
                    f.glyph_face = f.glyph_face == 2 ? 0 : 2;
            }
            if (dbcs && m->last_glyph == FONT_JAPANESE_LAST) f.metrics.type_flags |= FONT_TYPE_DBCS;
            f.file = files[i].module;
            f.resource_id = (uint16_t)(ent[0] | ent[1] << 8);
            f.device_flags = FONT_DEV_SCREEN | FONT_DEV_PRINTER;
            f.scale = 1;
            f.font_id = (uint32_t)n + 1;
            n++;
            used = true;
        }
        if (!used) {
            // No FontRec refers to this module, so FontFreeFontTable would not find it.
            VuFreeResourceModule(files[i].module);
            files[i].module = nullptr;
        }
    }
    AddDoubleSize(t, n);
    // Outline faces, each followed by its ladders.
    g_face_count = 0;
    for (int i = 0; i < (int)FONT_OUTLINE_FACES; i++) {
        FontRec& f = t->fonts[t->count];
        // count advances on success only, so a failed face leaves its slot to the next one;
        // clearing removes what it wrote.
        memset(&f, 0, sizeof f);
        if (!FontLoadOutlineMetrics(&f, kOutline[i].file)) continue;
        f.device_flags = FONT_DEV_SCREEN;
        f.scale = 1;
        f.font_id = (uint32_t)t->count + 1;
        g_faces[g_face_count].face = &f;
        g_faces[g_face_count].kind = i;
        t->count++;
        g_face_count++;
    }
    for (int k = 0; k < g_face_count; k++) {
        FaceLadders& fl = g_faces[k];
        Resolve(t, kOutline[fl.kind].sb, &fl.sb);
        Resolve(t, kOutline[fl.kind].db, &fl.db);
        // With no bitmap font to draw it, the face is withdrawn from screen matching.
        if (!fl.sb.id[0] && !fl.db.id[0]) ((FontRec*)fl.face)->device_flags = 0;
    }
    // Default font: DefFontName at cell height DefFontSize.
    char name[32];
    ProfileString("DefFontName", "", name, sizeof name);
    const int32_t size = VuQueryProfileInt(VU_USER_PROFILE, kPanel, "DefFontSize", 0);
    auto find = [&](const char* face, int32_t h) -> int {
        for (uint16_t i = 0; i < t->count; i++)
            if (t->fonts[i].metrics.cell_height == h && strcmp(t->fonts[i].metrics.face, face) == 0)
                return i;
        return -1;
    };
    int d = find(name, size);
    // If the profile names no font in the table, the code page picks a fallback by cell height,
    // and failing that the first font is used.
    if (d < 0) d = dbcs ? find("MINCHO Proportional", 18) : find("Tms Rmn", 19);
    t->default_font = (int16_t)(d < 0 ? 0 : d);
    t->ranking = (uint16_t*)GfxAlloc((size_t)t->count * 2);
    if (!t->ranking) {
        // The modules belong to the fonts by now, so FontFreeFontTable releases them.
        free_files(false);
        FontFreeFontTable();
        return 0;
    }
    // Starts in table order; LoadGlyphs sorts it by usage.
    for (uint16_t i = 0; i < t->count; i++) t->ranking[i] = i;
    t->cache_blocks = (uint16_t)VuQueryProfileInt(VU_USER_PROFILE, kPanel, "FontCacheBlocks", 8);
    free_files(false);
    const GfxLinks& l = g_gfx_links;
    // The order counts: value 37 is computed from value 30 set here. A cell height of 19 makes
    // value 30 equal 25, and with value 21 at 480, value 37 becomes 455.
    l.set_sys_value(30, t->fonts[t->default_font].metrics.cell_height + 6);
    l.set_sys_value(36, l.sys_value(20));
    l.set_sys_value(37, l.sys_value(21) - l.sys_value(30));
    return 1;
}

int FontFreeFontTable(void) {
    FontTable* t = g_font_table;
    if (!t) return 0;
    GfxFree(t->ranking);
    for (uint16_t i = 0; i < t->count; i++) {
        FontRec& f = t->fonts[i];
        GfxFree(f.glyphs);
        GfxFree(f.widths);
        f.glyphs = nullptr;
        f.widths = nullptr;
        if (f.file) {
            // Fonts of one file share its module, so it is freed with the last entry that refers
            // to it.
            bool later = false;
            for (uint16_t k = (uint16_t)(i + 1); k < t->count; k++)
                if (t->fonts[k].file == f.file) later = true;
            if (!later) VuFreeResourceModule(f.file);
        }
    }
    GfxFree(t);
    g_font_table = nullptr;
    // The ladders point to faces in the freed block and must not be found any more.
    g_face_count = 0;
    if (FontIsDbcsSystem()) VuFreeTransferBuffer();
    return 1;
}

// Returns a table index, not a font id, or -1. Bitmap fonts come first and must have the exact
// size; point_size is stored in tenths, so 8 looks for 80.
int FontFindFace(const char* face, int32_t point_size) {
    FontTable* t = g_font_table;
    if (!t || !face) return -1;
    for (uint16_t i = 0; i < t->count; i++) {
        const FontMetricsBlock& m = t->fonts[i].metrics;
        if (!(m.def_flags & FONT_DEF_OUTLINE) && strcmp(m.face, face) == 0 &&
            m.point_size == point_size * 10)
            return i;
    }
    // An outline face fits whatever the size, so the name is enough.
    for (uint16_t i = 0; i < t->count; i++) {
        const FontMetricsBlock& m = t->fonts[i].metrics;
        if ((m.def_flags & FONT_DEF_OUTLINE) && strcmp(m.face, face) == 0) return i;
    }
    return -1;
}
