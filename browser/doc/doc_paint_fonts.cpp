// The page fonts: the logical fonts every frame's presentation space gets
// while a document is parsed or painted, and the frame's font table that
// maps text styles to them through the hsize setting.
#include <string.h>

#include "br_font.h"
#include "br_settings.h"
#include "doc_layout.h"
#include "doc_paint.h"
#include "doc_parser.h"
#include "font.h"
#include "gfx_dc.h"

namespace {

struct PageFont {
    const char* face;
    int16_t height;
    int16_t averageWidth;
    uint16_t registry;  // the word after the face name
};

// In id order; the bold ones follow with the same faces and sizes.
const PageFont kJapaneseFonts[] = {
    {"MINCHO System", 20, 9, 0},        {"MINCHO Proportional", 26, 12, 0},
    {"MINCHO Proportional", 24, 11, 0}, {"MINCHO Proportional", 18, 8, 0},
    {"MINCHO System", 14, 6, 0},
};
const PageFont kWesternFonts[] = {
    {"Courier", 16, 9, 416},  {"Tms Rmn", 35, 13, 2308}, {"Tms Rmn", 27, 10, 2308},
    {"Tms Rmn", 21, 7, 2308}, {"Tms Rmn", 19, 6, 2308},  {"Tms Rmn", 16, 5, 2308},
    {"Tms Rmn", 13, 4, 2308},
};

constexpr int32_t kMostFonts = 2 * (int32_t)(sizeof kWesternFonts / sizeof kWesternFonts[0]);

// The styles the 16 numbers of hsize stand for, in the setting's order.
constexpr uint8_t kHsizeStyles[16] = {0x80, 0x70, 0x60, 0x50, 0x40, 0x30, 0x20, 0x10,
                                      0x81, 0x71, 0x61, 0x51, 0x41, 0x31, 0x21, 0x11};

int s_selectedStyle = -1;

}  // namespace

void LayoutForgetStyle(void) { s_selectedStyle = -1; }

int LayoutCreateFonts(PresSpace* ps, Frame* f) {
    LayoutForgetStyle();
    if (!ps || !f) return 0;
    const bool dbcs = HtmlIsDbcs(f);
    const PageFont* table = dbcs ? kJapaneseFonts : kWesternFonts;
    const int32_t sizes = dbcs ? (int32_t)(sizeof kJapaneseFonts / sizeof kJapaneseFonts[0])
                               : (int32_t)(sizeof kWesternFonts / sizeof kWesternFonts[0]);
    const int32_t count = 2 * sizes;
    for (int32_t id = 1; id <= count; id++) {
        const bool bold = id > sizes;
        const PageFont& p = table[(id - 1) % sizes];
        FontAttrs a = {};
        a.length = sizeof a;
        a.sel_flags = bold ? FONT_SEL_BOLD : 0;
        strncpy(a.face, p.face, sizeof a.face);
        a.registry = p.registry;
        a.height = p.height;
        a.avg_width = p.averageWidth;
        a.font_use = 2;
        if (!GfxCreateLogicalFont(ps, nullptr, id, &a)) return 0;
    }
    memset(f->fontTable, 0, sizeof f->fontTable);
    // A number beyond the fonts made would name no font of this space.
    for (int i = 0; i < 16; i++) {
        const uint8_t n = g_Settings.hsize[i];
        f->fontTable[kHsizeStyles[i]] = n <= count ? n : 0;
    }
    return 1;
}

void LayoutDeleteFonts(PresSpace* ps) {
    LayoutForgetStyle();
    if (!ps) return;
    // The font in use cannot be deleted.
    GfxSetCharSet(ps, 0);
    for (int32_t id = 1; id <= kMostFonts; id++) GfxDeleteLogicalFont(ps, id);
}

void LayoutSelectFont(PresSpace* ps, Frame* f, uint8_t style) {
    if (!ps || !f || style == s_selectedStyle) return;
    s_selectedStyle = style;
    GfxSetCharSet(ps, style < FRAME_FONT_STYLES ? f->fontTable[style] : 0);
    if (LayoutScalableFonts()) {
        const BrFontSet fonts = {f->fontTable, 1};
        BrSetFontSize(ps, &fonts, style);
    }
}

int32_t LayoutDescender(PresSpace* ps) {
    FontMetrics m = {};
    if (!GfxQueryFontMetrics(ps, sizeof m, &m)) return 0;
    return m.max_descender;
}
