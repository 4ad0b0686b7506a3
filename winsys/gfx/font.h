// The font manager: the font table built from the bitmap font files and the
// outline metric files, double-byte glyphs from the DOS font service, logical
// fonts of presentation spaces and character string output.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "gfx_dc.h"

struct ResourceModule;

#pragma pack(push, 1)
// The metrics block as stored in font files (directory entries and font
// resources), little-endian.
struct FontMetricsBlock {
    uint8_t unused0[8];
    char family[32];
    char face[32];
    uint16_t registry;
    uint16_t code_page;
    int16_t em_height;
    int16_t x_height;
    int16_t max_ascender;
    int16_t max_descender;
    int16_t lc_ascent;
    int16_t lc_descent;
    int16_t internal_leading;
    int16_t external_leading;
    int16_t avg_width;
    int16_t max_increment;
    int16_t em_increment;
    int16_t cell_height;  // maximum baseline extent
    uint16_t slope, direction, rotation, weight_class, width_class;
    int16_t x_resolution;
    int16_t y_resolution;
    int16_t first_glyph;
    int16_t last_glyph;  // counted from the first
    int16_t default_glyph;
    int16_t break_char;
    int16_t point_size;  // x 10
    int16_t min_point_size, max_point_size;
    uint16_t type_flags;
    uint16_t def_flags;
    uint16_t sel_flags;
    uint16_t capabilities;
    int16_t sub_super[8];
    int16_t underscore_size;
    int16_t underscore_pos;
    int16_t strikeout_size, strikeout_pos;
    uint16_t kerning_pairs, family_class;
    uint32_t unused164;
};
static_assert(sizeof(FontMetricsBlock) == 168, "font metrics block is 168 bytes");

struct FontRec {
    FontMetricsBlock metrics;
    uint16_t glyph_size;  // double-byte dot size (bitmap fonts), 1000 (outline faces)
    uint16_t glyph_face;  // 0 or 2
    uint32_t font_id;
    uint16_t* widths;  // 256 advance widths
    uint8_t* glyphs;   // glyph block of a loaded bitmap font
    ResourceModule* file;
    uint16_t resource_id;
    uint16_t device_flags;  // FONT_DEV_
    uint16_t usage;
    uint16_t scale;  // 1, or 2 for a double-size copy
    FontRec* sb_source;
    FontRec* db_source;
};

struct FontTable {
    int16_t default_font;
    char font_path[260];
    uint16_t* ranking;
    uint16_t count;
    uint16_t cache_blocks;
    uint16_t pad;      // keeps the records' 32-bit fields aligned
    FontRec fonts[1];  // room for 2 x bitmap fonts + 7
};
static_assert(__builtin_offsetof(FontTable, fonts) % 4 == 0, "font records aligned");
static_assert(sizeof(FontRec) % 4 == 0, "font records aligned");

// The request of a logical font.
struct FontAttrs {
    uint16_t length;  // 56
    uint16_t sel_flags;
    uint32_t match;
    char face[32];
    uint16_t registry;
    uint16_t code_page;
    int32_t height;
    int32_t avg_width;
    uint16_t type;
    uint16_t font_use;  // bit 2: an outline face
};
static_assert(sizeof(FontAttrs) == 56, "logical font request is 56 bytes");

// The metrics record GfxQueryFontMetrics writes.
struct FontMetrics {
    char family[32];
    char face[32];
    uint16_t registry;
    uint16_t code_page;
    int32_t em_height, x_height, max_ascender, max_descender, lc_ascent, lc_descent;
    int32_t internal_leading, external_leading, avg_width, max_increment, em_increment, cell_height;
    uint16_t slope, direction, rotation, weight_class, width_class, x_resolution, y_resolution;
    uint16_t first_glyph, last_glyph, default_glyph, break_char, point_size, min_point_size,
        max_point_size, type_flags, def_flags, sel_flags, capabilities;
    int32_t sub_width, sub_height, sub_x, sub_y, super_width, super_height, super_x, super_y;
    int32_t underscore_size, underscore_pos, strikeout_size, strikeout_pos;
    uint16_t kerning_pairs, family_class;
    uint32_t match;
    uint8_t zero[20];
};
static_assert(sizeof(FontMetrics) == 228, "font metrics record is 228 bytes");

// One glyph put into the glyph strip.
struct GlyphBlit {
    const uint8_t* glyph;  // rows top to bottom, ceil(width / 8) bytes each
    int32_t width;
    int32_t rows;
    uint8_t* strip;       // bottom row first
    int32_t strip_width;  // bits
    int32_t strip_height;
    int32_t x;
    int32_t row;     // strip row of the glyph's bottom row
    uint16_t flags;  // bit 5 bold
};

struct GlyphDoubling {
    const uint8_t* source;
    int32_t width;
    int32_t rows;
    uint8_t* target;
};
#pragma pack(pop)

enum : uint16_t {
    FONT_DEV_SCREEN = 1,
    FONT_DEV_PRINTER = 2,
    FONT_TYPE_FIXED = 0x0001,
    FONT_TYPE_DBCS = 0x0018,
    FONT_DEF_OUTLINE = 0x0001,
    FONT_DEF_OUTLINE_FACE = 0x8001,
    FONT_SEL_UNDERSCORE = 0x0002,
    FONT_SEL_BOLD = 0x0020,
    FONT_JAPANESE_LAST = 832,
};

// Font file layout.
enum : uint32_t {
    FONT_DIR_HEADER = 6,
    FONT_DIR_ENTRY = 182,
    FONT_RES_METRICS = 20,
    FONT_RES_CHARS = 216,
    FONT_CHAR_DEF = 6,
    FONT_MAX_FILES = 16,
    FONT_OUTLINE_FACES = 7,
    FONT_LADDER_STEPS = 6,
    FONT_MEASURE_LIMIT = 512,
};

extern FontTable* g_font_table;

// Font table and files.
int FontInitFontTable(void);
int FontFreeFontTable(void);
int FontFindFace(const char* face, int32_t point_size);
int FontLoadGlyphs(FontRec* font);
// Loads the glyphs of two fonts drawn with together (an outline face's
// substitutes): neither pushes the other out of the cache. b may be null.
int FontLoadGlyphPair(FontRec* a, FontRec* b);
int FontFreeGlyphs(FontRec* font);
int32_t FontGlyphIndex(uint32_t code, const FontMetricsBlock* m, int32_t code_page);
int32_t FontGlyphSize(const FontMetricsBlock* m);
int FontLoadOutlineMetrics(FontRec* font, const char* file_name);
// The byte readers behind the file calls (checked against the size; 0 when
// the bytes are damaged).
int FontParseOutlineMetrics(FontRec* font, const uint8_t* data, uint32_t size, int32_t code_page);
int FontCheckDirectory(const uint8_t* dir, uint32_t size, uint16_t* count);
uint8_t* FontBuildGlyphBlock(const FontMetricsBlock* m, const uint8_t* res, uint32_t size,
                             int32_t code_page, uint16_t* widths);
// Resolved outline ladders: font ids per step (0: none), single-byte then
// double-byte, and the ladder's step limits.
struct FontLadder {
    int32_t limit[FONT_LADDER_STEPS];
    uint32_t id[FONT_LADDER_STEPS];
    int steps;
};
const FontLadder* FontFaceLadder(const FontRec* face, int dbcs);
FontRec* FontById(uint32_t id);
// The active code page and the double-byte test, read at table build.
int32_t FontCodePage(void);
int FontIsDbcsSystem(void);

// Double-byte glyphs.
int32_t FontGetDbcsGlyph(uint32_t code, int32_t size, uint32_t face, uint8_t* buffer);
void VuShrinkGlyph24To20(uint8_t* glyph);
int FontHasDbcsGlyphs(const FontMetricsBlock* m);
void FontPreloadKana(void);
// The preloaded 16-dot glyph of code, or null.
const uint8_t* FontKanaGlyph(uint32_t code);

// Logical fonts.
int GfxCreateLogicalFont(PresSpace* ps, const char* name, int32_t id, const FontAttrs* attrs);
// Binds local id to the font table's font for the request: 2 exact match,
// 1 the default font, 0 when the id cannot be entered.
int FontMatchRequest(PresSpace* ps, int32_t id, const FontAttrs* attrs);
int GfxDeleteLogicalFont(PresSpace* ps, int32_t id);
int GfxSetCharSet(PresSpace* ps, int32_t id);
int32_t GfxQueryCharSet(PresSpace* ps);
int GfxSetCharBox(PresSpace* ps, const int32_t* box);
int GfxQueryCharBox(PresSpace* ps, int32_t* box);
int FontMatchBitmapSize(PresSpace* ps, int32_t id);
int GfxQueryFontMetrics(PresSpace* ps, int32_t length, FontMetrics* out);
int GfxQueryLogicalFont(PresSpace* ps, int32_t id, const char* unused, FontAttrs* out,
                        int32_t length);
int GfxQueryCharWidths(PresSpace* ps, uint32_t first, int32_t count, int32_t* out);
int GfxQueryTextBox(PresSpace* ps, int32_t length, const char* text, int32_t n, Point* out);
int32_t GfxFindLocalFont(PresSpace* ps, int32_t id);
FontRec* FontOfLocalId(PresSpace* ps, int32_t id);
FontRec* FontCurrent(PresSpace* ps);
// Before a string is recorded on a printer: a page that has not selected a
// character set records the current one (with its font, when made before
// the page), so that the page draws in it. 1, or 0 when recording failed.
int FontRecordPageFont(PresSpace* ps);
// The selection flags stored with the current character set.
uint16_t FontCurrentSelFlags(PresSpace* ps);
int FontMatchPrinterFont(PresSpace* ps, int32_t id, const FontAttrs* attrs);
void FontMarkPrinterFaces(PresSpace* ps);
// The printer's usable fonts (face name, outline definition flags) into
// out, up to *count (set to the number filled); answers how many did not
// fit. A face name other than "" asks for that face only; flag 4 for none.
int32_t PrnQueryPrinterFonts(uint32_t flags, const char* face, int32_t* count, FontMetrics* out);
int VuOutlineMetricsStub(void* request);

// String options.
enum : uint32_t {
    CHS_OPAQUE = 0x0001,
    CHS_LEAVEPOS = 0x0008,
    CHS_CLIP = 0x0010,
    CHS_UNDERSCORE = 0x0200,
    CHS_STRIKEOUT = 0x0400,
};

// Text output.
int GfxQueryCharStringPos(PresSpace* ps, uint32_t options, int32_t count, const char* s,
                          const int32_t* increments, Point* out);
int GfxQueryCharStringPosAt(PresSpace* ps, const Point* start, uint32_t options, int32_t count,
                            const char* s, const int32_t* increments, Point* out);
int32_t FontTextWidth(PresSpace* ps, int32_t count, const char* s);
int32_t FontFitText(PresSpace* ps, int32_t count, const char* s, int32_t width, int32_t* fitting);
int32_t FontGetCharHeight(PresSpace* ps);
int GfxDrawCharStringAt(PresSpace* ps, const Point* p, int32_t count, const char* s);
int GfxDrawCharStringPosAt(PresSpace* ps, const Point* p, const Rect* rect, uint32_t options,
                           int32_t count, const char* s, const int32_t* increments);
int FontDrawString(PresSpace* ps, const Point* p, const Rect* rect, uint32_t options, int32_t count,
                   const char* s, const int32_t* increments);
// A string in the current outline face, drawn with its bitmap substitutes.
int FontDrawOutlineString(PresSpace* ps, const Point* p, const Rect* rect, uint32_t options,
                          int32_t count, const char* s);
void VuMergeGlyphBits(const GlyphBlit* g);
void FontDoubleGlyphs(const GlyphDoubling* r);
int FontInitGlyphCache(void);
int FontTermGlyphCache(void);

// GfxDrawText flags.
enum : uint32_t {
    DT_QUERYEXTENT = 0x0002,
    DT_UNDERSCORE = 0x0010,
    DT_STRIKEOUT = 0x0020,
    DT_TEXTATTRS = 0x0040,
    DT_CENTER = 0x0100,
    DT_RIGHT = 0x0200,
    DT_VCENTER = 0x0400,
    DT_BOTTOM = 0x0800,
    DT_MNEMONIC = 0x2000,
    DT_WORDBREAK = 0x4000,
    DT_ERASERECT = 0x8000,
};
int32_t GfxDrawText(PresSpace* ps, int32_t length, const char* text, Rect* rect, int32_t fg,
                    int32_t bg, uint32_t flags);
