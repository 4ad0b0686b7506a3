// VGA 16-colour planar driver: mode 12h (640 x 480, four bit planes) through
// the sequencer, graphics controller, attribute controller and DAC ports and
// the A0000h window. Open, close, fills, pixels, palettes and colour matching;
// the transfers are in gfx_vga_xfer.cpp.
#include <string.h>

#include "gfx_disp.h"

// Driver requests become port writes and bytes in the window. DispInstallVga only fills the driver
// table; DispVgaOpen then sets the mode, loads the DAC and clears the screen through Fill, which
// also serves rectangles and single pixels. Drawing code changes the graphics controller and must
// leave it as DispVgaResetRegisters does, since the next operation starts from that state.
// g_disp_vga.palette shadows the DAC, so colour queries do not read the hardware.
DispVgaState g_disp_vga;

// Inverse of kGreyLevels: entry s is the index whose grey is s * 0x11. Entry 4 is 9, and
// kGreyLevels[9] is 0x44. Change the two tables together.
const uint8_t g_disp_vga_grey_step[16] = {0, 1, 2, 4, 9, 3, 5, 10, 6, 12, 7, 11, 8, 13, 14, 15};

namespace {

// The order is fixed by kGreyRamp and kHue, whose values are indices into this table.
const uint32_t kColourTable[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                   0x008080, 0x808080, 0xC0C0C0, 0xFF0000, 0x00FF00, 0xFFFF00,
                                   0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
const uint8_t kGreyLevels[16] = {0x00, 0x11, 0x22, 0x55, 0x33, 0x66, 0x88, 0xAA,
                                 0xCC, 0x44, 0x77, 0xBB, 0x99, 0xDD, 0xEE, 0xFF};
// Indexed by a grey's brightness / 32: 0x80 gives entry 4, colour 7.
const uint8_t kGreyRamp[8] = {0, 0, 7, 7, 7, 8, 8, 15};
// Entry 16 q(R) + 4 q(G) + q(B).
const uint8_t kHue[64] = {
    0, 4, 4,  12, 2, 6, 6,  12, 2,  6,  6,  14, 10, 10, 14, 14,  // R 0
    1, 5, 5,  12, 3, 7, 4,  12, 3,  2,  6,  14, 10, 10, 14, 14,  // R 1
    1, 5, 5,  13, 3, 1, 5,  13, 3,  3,  8,  15, 11, 11, 15, 15,  // R 2
    9, 9, 13, 13, 9, 9, 13, 13, 11, 11, 15, 15, 11, 11, 15, 15,  // R 3
};

// One 16-bit write sets both ports: the low byte selects the register at 3CEh, the high byte is
// its data at 3CFh.
inline void Gc(uint8_t index, uint8_t value) { PcOutPort16(0x3CE, (uint16_t)(index | value << 8)); }
inline void MapMask(uint8_t planes) { PcOutPort16(0x3C4, (uint16_t)(0x02 | planes << 8)); }
// A read also loads the latches of all four planes, so it matters even where the value is dropped.
inline uint8_t Rd(uint32_t off) { return PcPeek8(0xA0000 + off); }
inline void Wr(uint32_t off, uint8_t v) { PcPoke8(0xA0000 + off, v); }

// Fill of the rectangle with write mode 2 (the colour goes to every plane
// through the bit mask). Registers are left at rest.
void Fill(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour, int32_t mix) {
    if (w <= 0 || h <= 0) return;
    if (x < 0) w += x, x = 0;
    if (y < 0) h += y, y = 0;
    if (x + w > 640) w = 640 - x;
    if (y + h > 480) h = 480 - y;
    // Clipping can leave nothing: x = 700 makes w = -60.
    if (w <= 0 || h <= 0) return;
    uint8_t c = (uint8_t)(colour & 0x0F);
    bool xor_fn = mix == 4 || mix == 12;
    // Inversion is XOR with all four planes set, whatever colour was asked for.
    if (mix == 12) c = 0x0F;
    Gc(5, 0x02);
    Gc(3, xor_fn ? 0x18 : 0x00);
    // y counts from the bottom and video memory from the top: y = 470 with h = 10 starts at row 0.
    const uint32_t top = (uint32_t)(480 - y - h) * 80;
    const int32_t first = x / 8, last = (x + w - 1) / 8;
    auto column = [&](int32_t b, uint8_t mask) {
        Gc(8, mask);
        for (uint32_t off = top + (uint32_t)b, j = 0; j < (uint32_t)h; j++, off += 80) {
            // The read must come first: pixels outside the mask are written back from the latches,
            // and XOR takes its old value from them.
            Rd(off);
            Wr(off, c);
        }
    };
    // Bit 7 is the leftmost pixel. For x = 3, w = 2 lead is 0x1F and trail 0xF8, and both ends
    // share byte 0, so the mask is 0x18.
    uint8_t lead = (uint8_t)(0xFF >> (x % 8));
    uint8_t trail = (uint8_t)(0xFF << (7 - (x + w - 1) % 8));
    if (first == last) {
        column(first, (uint8_t)(lead & trail));
    } else {
        int32_t whole0 = first, whole1 = last;  // whole bytes [whole0, whole1]
        // Partial edge bytes are drawn here and taken out of the whole range. x = 5, w = 100 spans
        // bytes 0 to 13 with masks 0x07 and 0x80, leaving 1 to 12; x = 7, w = 2 leaves none.
        if (lead != 0xFF) column(first, lead), whole0++;
        if (trail != 0xFF) column(last, trail), whole1--;
        if (whole0 <= whole1) {
            Gc(8, 0xFF);
            // Static because 38400 bytes is a lot of stack; two fills must therefore not overlap
            // in time.
            static uint8_t run[80 * 480];
            const size_t n = (size_t)(whole1 - whole0 + 1);
            if (!xor_fn && n == 80) {
                // Whole rows lie one after the other: one run for all.
                memset(run, c, 80 * (size_t)h);
                PcMemWrite(0xA0000 + top, run, 80 * (size_t)h);
                DispVgaResetRegisters();
                return;
            }
            memset(run, c, 80);
            for (uint32_t j = 0, row = top; j < (uint32_t)h; j++, row += 80) {
                if (!xor_fn) {
                    // Replaced whole bytes need no latches: one run a row.
                    PcMemWrite(0xA0000 + row + (uint32_t)whole0, run, n);
                    continue;
                }
                // XOR needs fresh latches for each byte, so a block write will not do.
                for (int32_t b = whole0; b <= whole1; b++) {
                    Rd(row + (uint32_t)b);
                    Wr(row + (uint32_t)b, c);
                }
            }
        }
    }
    DispVgaResetRegisters();
}

int FillRect(DriverRequest* r) {
    DispEntryGuard g;
    Fill(r->target_x, r->target_y, r->width, r->height, r->fg_colour, r->fg_mix);
    return 0;
}

int SetPixel(DriverRequest* r) {
    DispEntryGuard g;
    Fill(r->target_x, r->target_y, 1, 1, r->fg_colour, r->fg_mix);
    return 0;
}

int QueryPixel(DriverRequest*) { return 0; }

void SetPaletteEntry(DriverRequest* r) {
    DispEntryGuard g;
    // The request carries the index in fg_colour and the new RGB value in bg_colour.
    uint32_t i = r->fg_colour & 0x0F;
    DispVgaLoadDac(i, 1, &r->bg_colour);
}

void ResetPalette(void) {}

void LoadColourPalette(void) {
    // With the identity mapping, DAC entry i is what pixel value i shows.
    DispVgaIdentityAttributes();
    DispVgaLoadDac(0, 16, kColourTable);
    g_disp_vga.grey = 0;
}

void LoadGreyPalette(void) {
    uint32_t greys[16];
    for (int i = 0; i < 16; i++) greys[i] = kGreyLevels[i] * 0x010101u;
    DispVgaIdentityAttributes();
    DispVgaLoadDac(0, 16, greys);
    g_disp_vga.grey = 1;
}

// Gives back the full 8 bits a channel that were loaded, not the six the DAC holds.
uint32_t IndexToRgb(uint32_t index) { return g_disp_vga.palette[index & 0xFF] & 0xFFFFFF; }

}  // namespace

// Rest state: all planes and bits writable, set/reset off, plain replace, read and write mode 0.
void DispVgaResetRegisters(void) {
    MapMask(0x0F);
    Gc(8, 0xFF);
    Gc(1, 0x00);
    Gc(0, 0x00);
    Gc(3, 0x00);
    Gc(5, 0x00);
}

void DispVgaIdentityAttributes(void) {
    for (uint8_t i = 0; i < 16; i++) {
        // Port 3C0h takes index and data in turn; this read makes the next write an index.
        PcInPort8(0x3DA);
        PcOutPort8(0x3C0, i);
        PcOutPort8(0x3C0, i);
    }
    // Index writes with bit 5 clear blank the display; setting it turns the picture back on.
    PcOutPort8(0x3C0, 0x20);
}

void DispVgaLoadDac(uint32_t first, uint32_t count, const uint32_t* entries) {
    for (uint32_t k = 0; k < count; k++) {
        uint32_t rgb = entries[k] & 0xFFFFFF;
        uint32_t i = (first + k) & 0xFF;
        PcOutPort8(0x3C8, (uint8_t)i);
        // The DAC takes red, green, blue in that order, six bits each: 0xFF becomes 63.
        PcOutPort8(0x3C9, (uint8_t)((rgb >> 16 & 0xFF) >> 2));
        PcOutPort8(0x3C9, (uint8_t)((rgb >> 8 & 0xFF) >> 2));
        PcOutPort8(0x3C9, (uint8_t)((rgb & 0xFF) >> 2));
        g_disp_vga.palette[i] = rgb;
    }
}

uint32_t DispVgaRgbToIndex(uint32_t rgb) {
    int32_t R = (int32_t)(rgb >> 16 & 0xFF), G = (int32_t)(rgb >> 8 & 0xFF),
            B = (int32_t)(rgb & 0xFF);
    int32_t mx = R > G ? (R > B ? R : B) : (G > B ? G : B);
    int32_t mn = R < G ? (R < B ? R : B) : (G < B ? G : B);
    // Channels within 32 of each other count as grey, judged by the midpoint of the largest and
    // smallest.
    if (mx - mn <= 32) return kGreyRamp[(mn + (mx - mn) / 2) / 32];
    // Quarters run 0-64, 65-128, 129-192 and 193-255, so 0x80 falls in quarter 1. 0xFF8000 gives
    // 16 * 3 + 4 * 1 = 52, colour 9.
    auto q = [](int32_t c) { return c ? (c - 1) / 64 : 0; };
    return kHue[16 * q(R) + 4 * q(G) + q(B)];
}

int DispVgaOpen(DisplayConfig* cfg) {
    DispEntryGuard g;
    PcRegs r = {};
    r.ax = 0x0012;
    PcInt86(0x10, &r);
    DispVgaIdentityAttributes();
    // Entries 16 to 255 are never loaded here, so they read as black.
    memset(g_disp_vga.palette, 0, sizeof g_disp_vga.palette);
    DispVgaLoadDac(0, 16, kColourTable);
    g_disp_vga.grey = 0;
    DispSvgaStartupPalette(DevicePalette);
    DispVgaResetRegisters();
    Fill(0, 0, 640, 480, 0, 2);
    // A smaller size is kept, though the mode itself is still 640 x 480.
    if (cfg->screen_width > 640) cfg->screen_width = 640;
    if (cfg->screen_height > 480) cfg->screen_height = 480;
    cfg->planes = 1;
    cfg->bits_per_pixel = 4;
    return 0;
}

int DispVgaClose(void) {
    DispEntryGuard g;
    PcRegs r = {};
    r.ax = 0x0003;
    PcInt86(0x10, &r);
    return 0;
}

void DispInstallVga(void) {
    DriverTable& t = g_driver_table;
    t.open = DispVgaOpen;
    t.fill_rect = FillRect;
    t.set_pixel = SetPixel;
    t.query_pixel = QueryPixel;
    t.put_bitmap = DispVgaPutBitmap;
    t.get_bitmap = DispVgaGetBitmap;
    t.draw_pointer_image = DispVgaDrawPointerImage;
    t.copy_screen_rect = DispVgaCopyScreenRect;
    t.set_bitmap_bits = DispVgaSetBitmapBits;
    t.close = DispVgaClose;
    t.draw_pointer = DispVgaDrawPointer;
    t.remove_pointer = DispVgaRemovePointer;
    t.set_palette_entry = SetPaletteEntry;
    t.reset_palette = ResetPalette;
    t.load_colour_palette = LoadColourPalette;
    t.load_grey_palette = LoadGreyPalette;
    t.index_to_rgb = IndexToRgb;
    t.rgb_to_index = DispVgaRgbToIndex;
    t.nearest_colour = DispVgaRgbToIndex;
}
