// Text styles to fonts. A style's high nibble is its size code (1-7, 8 for
// fixed pitch), its low nibble the face bits; the font set maps each style
// to a logical font of the presentation space.
#include "br_font.h"

#include <string.h>

#include "font.h"
#include "gfx_dc.h"

int32_t BrStylePoints(uint8_t style) {
    switch (style) {
        case 16:
        case 17: return 7;
        case 32:
        case 33: return 8;
        case 48:
        case 49: return 9;
        case 64:
        case 65:
        case 128:
        case 129: return 10;
        case 80:
        case 81: return 12;
        case 96:
        case 97: return 15;
        case 112:
        case 113: return 19;
        default: return 0;
    }
}

int BrSetFontSize(PresSpace* ps, const BrFontSet*, uint8_t style) {
    int32_t dpi = 0;
    if (!GfxQueryDeviceCaps(GfxQueryDeviceContext(ps), CAPS_FONT_HRES, 1, &dpi)) return 0;
    const int32_t size = (int32_t)(((int64_t)BrStylePoints(style) * dpi << 16) / 72);
    const int32_t box[2] = {size, size};
    return GfxSetCharBox(ps, box);
}

int32_t BrMeasureText(const BrFontSet* fonts, PresSpace* ps, const char* text, uint8_t style,
                      Rect* box) {
    // A style beyond the table takes the default font rather than a stray id.
    const uint16_t id = style && style < FRAME_FONT_STYLES ? fonts->fontIds[style] : 0;
    GfxSetCharSet(ps, id);
    if (fonts->scalable) BrSetFontSize(ps, fonts, style);
    Point p[5] = {};
    GfxQueryTextBox(ps, text ? (int32_t)strlen(text) : 0, text, 5, p);
    box->left = p[0].x;
    box->bottom = p[1].y;
    box->right = p[2].x;
    box->top = p[0].y;
    return box->right - box->left;
}
