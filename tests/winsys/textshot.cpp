// TEXTSHOT: the window system's fonts on the ready drive tree, with Glyph Aid
// resident from AUTOEXEC.BAT: English and Japanese text in several fonts and
// sizes, white on black, for the screenshot. "TEXTSHOT" composes it through
// the font manager on the test display and copies that into mode 12h by hand;
// "TEXTSHOT VG" draws the same scene through the VGA driver, whose picture
// must be the test display's.
#include <pc/pc.h>
#include <string.h>

#include "font.h"
#include "gfx_colour.h"
#include "gfx_driver.h"
#include "gfx_internal.h"
#include "test_display.h"
#include "vu_anchor.h"
#include "vu_codepage.h"
#include "vu_profile.h"

namespace {

PresSpace* g_ps;

bool Select(const char* face, int32_t cell, int32_t scale) {
    FontTable* t = g_font_table;
    for (uint16_t i = 0; i < t->count; i++) {
        const FontRec& f = t->fonts[i];
        if (strcmp(f.metrics.face, face) == 0 && f.metrics.cell_height == cell &&
            f.scale == scale) {
            FontAttrs a = {};
            a.length = sizeof a;
            a.match = f.font_id;
            strcpy(a.face, face);
            return GfxCreateLogicalFont(g_ps, nullptr, 1, &a) == 2 && GfxSetCharSet(g_ps, 1);
        }
    }
    return false;
}

int Line(const char* face, int32_t cell, int32_t scale, const char* text, Rect r, uint32_t flags) {
    return Select(face, cell, scale) && GfxDrawText(g_ps, -1, text, &r, 0xFFFFFF, 0, flags) > 0;
}

// A paragraph broken into lines at the box's width, one line of cell height
// after the other from the top; every line must draw.
int Paragraph(const char* face, int32_t cell, const char* text, Rect r, uint32_t flags) {
    if (!Select(face, cell, 1)) return 0;
    int lines = 0;
    while (*text && r.top - r.bottom >= cell) {
        Rect line = {r.left, r.top - cell, r.right, r.top};
        const int32_t n = GfxDrawText(g_ps, -1, text, &line, 0xFFFFFF, 0, flags | DT_WORDBREAK);
        if (n <= 0) return 0;
        text += n;
        while (*text == ' ') text++;
        r.top -= cell;
        lines++;
    }
    return lines > 1 && !*text;
}

}  // namespace

int dos_main(int argc, char** argv) {
    const bool vga = argc >= 2 && strcmp(argv[1], "VG") == 0;
    if (!VuOpenUserProfile()) return 1;
    VuSetDbcsTables("\x81\x9F\xE0\xFC", nullptr, nullptr);
    if (!VuAllocTransferBuffer()) return 2;
    if (vga) {
        DisplayConfig cfg = {};
        cfg.driver_id = DispDriverId('V', 'G');
        cfg.planes = 1;
        cfg.bits_per_pixel = 4;
        cfg.screen_width = 640;
        cfg.screen_height = 480;
        if (DispOpenDriver(&cfg) != 0) return 5;
        DriverRequest r = {};
        r.source = DRV_NO_BITMAP;
        r.width = 640;
        r.height = 480;
        r.fg_colour = 0;
        r.fg_mix = 2;
        DispFillRect(&r);
    } else {
        TestDisplayInstall(640, 480, 8);
        g_test_display.Clear(0);
    }
    if (!FontInitFontTable()) return 3;
    FontInitGlyphCache();
    g_ps = TestScreenPs({0, 0, 640, 480}, {{0, 0, 640, 480}});
    g_ps->colour_mode = CT_MODE_RGB;
    int ok = 1;
    ok &= Line("Helv", 16, 1, "Nimbro: English and Japanese text", {8, 440, 632, 472}, DT_CENTER);
    ok &= Line("Tms Rmn", 19, 1, "Tms Rmn 19: The quick brown fox", {8, 410, 632, 436}, 0);
    ok &= Line("Courier", 16, 1, "Courier 16: 0123456789", {8, 386, 632, 408}, 0);
    ok &= Line("GOTHIC System", 12, 1,
               "\x83\x53\x83\x56\x83\x62\x83\x4E 12: \x93\xFA\x96\x7B\x8C\xEA", {8, 366, 632, 384},
               0);
    ok &= Line(
        "GOTHIC System", 16, 1,
        "\x83\x53\x83\x56\x83\x62\x83\x4E 16: \x93\xFA\x96\x7B\x8C\xEA\x82\xCC\x95\xB6\x8E\x9A",
        {8, 342, 632, 364}, 0);
    ok &= Line("MINCHO System", 18, 1,
               "\x96\xBE\x92\xA9 18: \x8A\xBF\x8E\x9A\x82\xC6\x82\xD0\x82\xE7\x82\xAA\x82\xC8 "
               "\xB6\xC0\xB6\xC5",
               {8, 316, 632, 340}, 0);
    ok &= Line("GOTHIC System", 24, 2,
               "\x83\x53\x83\x56\x83\x62\x83\x4E 24: \x91\xE5\x82\xAB\x82\xA2", {8, 282, 632, 314},
               0);
    ok &=
        Line("GOTHIC System", 28, 2, "28: \x83\x65\x83\x4C\x83\x58\x83\x67", {8, 244, 632, 280}, 0);
    ok &= Line("Helv", 20, 1, "~File  Right-aligned Helv 20", {8, 214, 632, 240},
               DT_MNEMONIC | DT_RIGHT);
    ok &= Paragraph("Tms Rmn", 16,
                    "Word breaking: this paragraph is broken into lines at the spaces "
                    "that fit the width of its box.",
                    {8, 110, 300, 206}, 0);
    ok &= Paragraph("GOTHIC System", 16,
                    "\x93\xFA\x96\x7B\x8C\xEA\x82\xCC\x95\xB6\x8F\xCD\x82\xCD\x81\x41\x94\xA0"
                    "\x82\xCC\x95\x9D\x82\xC5\x8D\x73\x82\xF0\x95\xAA\x82\xAF\x82\xC4\x95\x5C"
                    "\x8E\xA6\x82\xB3\x82\xEA\x82\xDC\x82\xB7\x81\x42",
                    {330, 110, 632, 206}, DT_CENTER);
    ok &= Line("Courier", 13, 1, "Bottom", {8, 20, 200, 100}, DT_BOTTOM);
    ok &= Line("Courier", 13, 1, "Centred both ways", {200, 20, 440, 100}, DT_VCENTER | DT_CENTER);
    ok &= Line("Helv", 13, 1, "E~xit (top right)", {440, 20, 632, 100}, DT_RIGHT | DT_MNEMONIC);
    if (!ok) return 4;
    if (vga) {
        // The driver's picture stays for the screenshot at power-off.
        TestScreenPsFree(g_ps);
        FontFreeFontTable();
        return 0;
    }
    // White on black in mode 12h: every plane takes the same bits.
    PcRegs r = {};
    r.ax = 0x0012;
    PcInt86Real(0x10, &r);
    PcOutPort16(0x3C4, 0x0F02);
    for (int32_t y = 0; y < 480; y++)
        for (int32_t b = 0; b < 80; b++) {
            uint8_t v = 0;
            for (int i = 0; i < 8; i++)
                if (g_test_display.fb[(size_t)y * 640 + b * 8 + i]) v |= (uint8_t)(0x80 >> i);
            PcPoke8(0xA0000u + (uint32_t)y * 80 + (uint32_t)b, v);
        }
    TestScreenPsFree(g_ps);
    FontFreeFontTable();
    return 0;
}
