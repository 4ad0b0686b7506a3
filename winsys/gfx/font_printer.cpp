// The printer's own fonts: the fonts the printer-language driver of the
// chosen printer can use (none while printer fonts are off), as font metrics
// records, matched against a font request and marked on the outline faces
// of the font table.
#include <string.h>

#include "font.h"
#include "gfx_internal.h"
#include "gfx_print.h"
#include "vu_profile.h"

int32_t PrnQueryPrinterFonts(uint32_t flags, const char* face, int32_t* count, FontMetrics* out) {
    if (!count) return 0;
    const int32_t room = out && *count > 0 ? *count : 0;
    *count = 0;
    if (flags & 4) return 0;
    PrintJob job;
    memset(&job, 0, sizeof job);
    job.size = sizeof job;
    PrnLoadSettings(&job.settings);
    // The code page the driver decides by, as a job would read it.
    g_prn_code_page = VuQueryProfileInt(VU_USER_PROFILE, "VU_ControlPanel", "CodePage", 932);
    const uint32_t usable = (uint32_t)PrnDriver(&job)->caps(&job);
    int32_t n = 0, missed = 0;
    for (int32_t i = 0; i < 7; i++) {
        if (!(usable & (1u << i))) continue;
        if (face && *face && strcmp(face, g_printer_font_names[i]) != 0) continue;
        if (n == room) {
            missed++;
            continue;
        }
        FontMetrics& m = out[n++];
        memset(&m, 0, sizeof m);
        strcpy(m.face, g_printer_font_names[i]);
        strcpy(m.family, g_printer_font_names[i]);
        m.def_flags = FONT_DEF_OUTLINE_FACE;
    }
    *count = n;
    return missed;
}

namespace {

int32_t PrinterFonts(FontMetrics* fonts) {
    int32_t n = 7;
    PrnQueryPrinterFonts(0, "", &n, fonts);
    return n;
}

}  // namespace

int FontMatchPrinterFont(PresSpace*, int32_t, const FontAttrs* a) {
    if (!a) return 1;
    FontMetrics fonts[7];
    const int32_t n = PrinterFonts(fonts);
    char face[33] = {};
    memcpy(face, a->face, 32);
    const bool outline = (a->font_use & 4) != 0;
    bool found = false;
    if (a->match) {
        for (int32_t i = 0; i < n && !found; i++) found = fonts[i].match == a->match;
    } else if (face[0]) {
        for (int32_t i = 0; i < n && !found && !outline; i++)
            found = !(fonts[i].def_flags & FONT_DEF_OUTLINE) && strcmp(fonts[i].face, face) == 0 &&
                    fonts[i].cell_height == a->height && fonts[i].avg_width == a->avg_width;
        for (int32_t i = 0; i < n && !found; i++)
            found = (fonts[i].def_flags & FONT_DEF_OUTLINE) && strcmp(fonts[i].face, face) == 0;
    } else {
        found = n > 0;
    }
    return found ? 2 : 1;
}

void FontMarkPrinterFaces(PresSpace*) {
    FontTable* t = g_font_table;
    if (!t) return;
    FontMetrics fonts[7];
    const int32_t n = PrinterFonts(fonts);
    for (uint16_t i = 0; i < t->count; i++) {
        FontRec& f = t->fonts[i];
        if (!(f.metrics.def_flags & FONT_DEF_OUTLINE)) continue;
        f.device_flags &= (uint16_t)~FONT_DEV_PRINTER;
        for (int32_t k = 0; k < n; k++)
            if (strcmp(f.metrics.face, fonts[k].face) == 0) f.device_flags |= FONT_DEV_PRINTER;
    }
}
