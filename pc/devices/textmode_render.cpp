// Text mode 3 as the display shows it: 80 x 25 cells of 8 x 16 pixels, the
// attribute's colours through the attribute controller and the DAC, and
// Shift-JIS double-byte characters drawn across two cells from the Japanese
// font (each half in the colours of its own cell).
#include "dev_api.h"

void TextRender(const PcVgaState* v, const uint8_t* page, uint32_t* rgb, int cursor_col,
                int cursor_row, int cursor_on) {
    uint32_t lut[16];
    for (int i = 0; i < 16; i++) lut[i] = VgaDacRgb(v, VgaAttrToDac(v, (uint8_t)i));
    const bool blink = (v->attr[0x10] & 0x08) != 0;
    for (int row = 0; row < 25; row++) {
        const uint8_t* cells = page + row * 160;
        for (int col = 0; col < 80; col++) {
            const uint8_t ch = cells[col * 2], at = cells[col * 2 + 1];
            const uint8_t* dbl = nullptr;
            if (col < 79 && PcSjisLead(ch) && PcSjisTrail(cells[col * 2 + 2]))
                dbl = PcFontDouble((uint16_t)(ch << 8 | cells[col * 2 + 2]));
            const int ncell = dbl ? 2 : 1;
            for (int half = 0; half < ncell; half++) {
                const uint8_t a = cells[(col + half) * 2 + 1];
                const uint32_t fg = lut[a & 0x0F], bg = lut[(a >> 4) & (blink ? 7 : 15)];
                const uint8_t* single = dbl ? nullptr : PcFontSingle(ch);
                for (int y = 0; y < 16; y++) {
                    const uint8_t bits = dbl ? dbl[y * 2 + half] : single[y];
                    uint32_t* out = rgb + (row * 16 + y) * 640 + (col + half) * 8;
                    for (int x = 0; x < 8; x++) out[x] = (bits & (0x80 >> x)) ? fg : bg;
                }
            }
            (void)at;
            col += ncell - 1;
        }
    }
    // The cursor: scan lines CRTC 0Ah to 0Bh of its cell, in the cell's
    // foreground colour; bit 5 of 0Ah turns it off. It does not blink here,
    // so that pictures repeat exactly.
    const int cs = v->crtc[0x0A] & 0x1F, ce = v->crtc[0x0B] & 0x1F;
    if (cursor_on && !(v->crtc[0x0A] & 0x20) && cursor_col >= 0 && cursor_col < 80 &&
        cursor_row >= 0 && cursor_row < 25 && cs <= ce) {
        const uint32_t fg = lut[page[(cursor_row * 80 + cursor_col) * 2 + 1] & 0x0F];
        for (int y = cs; y <= ce && y < 16; y++)
            for (int x = 0; x < 8; x++) rgb[(cursor_row * 16 + y) * 640 + cursor_col * 8 + x] = fg;
    }
}
