// The printer's own fonts (PrnQueryPrinterFonts, with the printer-language
// drivers) matched against a font request and marked on the outline faces
// of the font table.
#include <string.h>

#include "font.h"
#include "gfx_internal.h"
#include "gfx_print.h"
#include "vu_profile.h"

namespace {

// Compares a font request, or the outline faces of g_font_table, with the fonts the printer driver
// reports. Both entry points fetch the list again through PrinterFonts into room for seven fonts,
// so a changed printer setting counts from the next call on.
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
    // As in the font table, a match number overrides the name.
    if (a->match) {
        for (int32_t i = 0; i < n && !found; i++) found = fonts[i].match == a->match;
    } else if (face[0]) {
        // Bitmap fonts must fit in size too; if none does, or an outline is wanted, the name alone
        // finds an outline font.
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
        // Cleared first, so a face the printer no longer offers loses its mark.
        f.device_flags &= (uint16_t)~FONT_DEV_PRINTER;
        for (int32_t k = 0; k < n; k++)
            if (strcmp(f.metrics.face, fonts[k].face) == 0) f.device_flags |= FONT_DEV_PRINTER;
    }
}
