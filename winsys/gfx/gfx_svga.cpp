// 256-colour driver for VESA adapters and the flat-panel controller: the mode
// set through the video BIOS, banks through the VESA window function or the
// controller's extension register, the screen shadow in main memory, fills,
// pixels, palettes and colour matching. The transfers are in
// gfx_svga_xfer.cpp.
#include <string.h>

#include "gfx_disp.h"
#include "gfx_internal.h"
#include "gfx_reduce.h"

// Sets a 256-colour mode, loads the DAC together with DevicePalette, and draws by splitting runs
// of bytes at 64 KB bank boundaries. DispInstallSvga puts the entries into the driver table, and
// DispSvgaOpen must succeed before drawing, because it sets the width, height and window
// granularity that the others read. Fills go row by row through the shared line buffer to
// DispSvgaWriteRun, which has DispSvgaSetBank move the window for each piece. Where a shadow was
// allocated, fills read and update it as well. Requests count rows from the bottom of the screen,
// memory counts them from the top.
DispSvgaState g_disp_svga;

namespace {

const uint8_t kR[4] = {0x00, 0x55, 0xFF, 0xAA};
const uint8_t kG[8] = {0x00, 0x24, 0x49, 0x6D, 0x92, 0xFF, 0xDB, 0xB6};
const uint8_t kB[8] = {0x00, 0x2B, 0x55, 0x80, 0x00, 0xFF, 0xD5, 0xAA};
// Entry n belongs to index 112 + n. DispSvgaGreyPalette reuses these bytes as levels, so they must
// stay distinct from each other and from the levels in kPinned.
const uint8_t kGreys[32] = {0x08, 0x0F, 0x17, 0x1F, 0x27, 0x2E, 0x7C, 0x8B, 0x46, 0x4D, 0x55,
                            0x5D, 0x64, 0x6C, 0x74, 0x9B, 0x83, 0x3E, 0x93, 0x36, 0xA2, 0xAA,
                            0xB2, 0xB9, 0xC1, 0xCC, 0xD1, 0xD8, 0xE0, 0xE8, 0xF0, 0xF7};

struct ModeRow {
    int32_t width, height;  // height 0: any
    uint16_t mode;
};
const ModeRow kModes[] = {
    {1280, 0, 0x107}, {1024, 0, 0x105}, {800, 0, 0x103}, {640, 480, 0x101}, {640, 400, 0x100},
};

// The DAC entry of one palette entry (6-bit components).
void DacEntry(uint32_t i, uint8_t r, uint8_t g, uint8_t b) {
    // The index write selects the entry, and the three data writes must then follow as red, green,
    // blue.
    PcOutPort8(0x3C8, (uint8_t)i);
    PcOutPort8(0x3C9, r);
    PcOutPort8(0x3C9, g);
    PcOutPort8(0x3C9, b);
}

void LoadPalette(const uint32_t* pal) {
    for (uint32_t i = 0; i < 256; i++) {
        uint32_t c = pal[i] & 0xFFFFFF;
        DacEntry(i, (uint8_t)((c >> 16 & 0xFF) >> 2), (uint8_t)((c >> 8 & 0xFF) >> 2),
                 (uint8_t)((c & 0xFF) >> 2));
        DevicePalette[i] = c;
    }
}

void LoadStartupPalette(void) {
    uint32_t pal[256];
    DispSvgaStartupPalette(pal);
    LoadPalette(pal);
}

// The window granularity of mode 101h, read through the video BIOS from real
// mode into a conventional-memory block; 0 when it cannot be read.
uint8_t ReadGranularity(void) {
    PcRegs r = {};
    // DPMI function 0100h allocates conventional memory: 16 paragraphs are 256 bytes, the size of
    // the VESA mode information block. It returns the real-mode segment in AX and the selector in
    // DX.
    r.ax = 0x0100;
    r.bx = 16;
    PcInt86(0x31, &r);
    if (r.eflags & PC_FLAG_CF) return 0;
    uint16_t seg = r.ax, sel = r.dx;
    PcRmcs c;
    memset(&c, 0, sizeof c);
    c.eax = 0x4F01;
    c.ecx = 0x101;
    c.es = seg;
    c.edi = 0;
    PcRegs d = {};
    d.ax = 0x0300;
    d.bx = 0x10;
    d.es = 0;
    d.edi = (uint32_t)(uintptr_t)&c;
    PcInt86(0x31, &d);
    uint16_t gran = 0;
    // The call has worked only when AX is 004Fh, whatever the carry says.
    if (!(d.eflags & PC_FLAG_CF) && (c.eax & 0xFFFF) == 0x004F) gran = PcPeek16(PcSegOff(seg, 4));
    PcRegs f = {};
    f.ax = 0x0101;
    f.dx = sel;
    PcInt86(0x31, &f);
    // DispSvgaSetBank divides 64 by this value, so 0 would trap and more than 64 would give a step
    // of 0.
    return gran > 0 && gran <= 64 ? (uint8_t)gran : 0;
}

// A fill's rows: colour stored, or combined by exclusive or with the pattern.
void Fill(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour, int32_t mix) {
    DispSvgaState& s = g_disp_svga;
    if (x < 0) w += x, x = 0;
    if (y < 0) h += y, y = 0;
    w = GfxMin(w, s.width - x);
    h = GfxMin(h, s.height - y);
    if (w <= 0 || h <= 0) return;
    uint8_t pat = (uint8_t)colour;
    // Mix 4 combines with the colour, mix 12 inverts with 0xFF whatever the colour, and any other
    // mix stores the colour.
    bool xor_fill = mix == 4 || mix == 12;
    if (mix == 12) pat = 0xFF;
    uint8_t* line = s.line;
    // The highest row of the rectangle comes first in memory: on 480 lines, y = 377 with h = 1
    // gives row 102.
    const int32_t top = s.height - y - h;
    if (!xor_fill) memset(line, pat, (size_t)w);
    for (int32_t row = top; row < top + h; row++) {
        uint8_t* sh = s.shadow ? s.shadow + (size_t)row * s.width + x : nullptr;
        if (xor_fill) {
            if (sh)
                memcpy(line, sh, (size_t)w);
            else
                DispSvgaReadRun(row, x, line, w);
            for (int32_t i = 0; i < w; i++) line[i] ^= pat;
        }
        DispSvgaWriteRun(row, x, line, w);
        // Without this the next read from the shadow would bring back the pixels from before the
        // fill.
        if (sh) memcpy(sh, line, (size_t)w);
    }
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

int QueryPixel(DriverRequest* r) {
    DispCliGuard cli;
    DispSvgaState& s = g_disp_svga;
    if (r->source_x < 0 || r->source_y < 0 || r->source_x >= s.width || r->source_y >= s.height)
        return 0;
    uint8_t v;
    DispSvgaReadRun(s.height - 1 - r->source_y, r->source_x, &v, 1);
    r->fg_colour = v;
    return 0;
}

int Close(void) {
    DispEntryGuard g(false);
    GfxFree(g_disp_svga.shadow);
    g_disp_svga.shadow = nullptr;
    PcRegs r = {};
    r.ax = 0x0003;
    PcInt86(0x10, &r);
    return 0;
}

void SetPaletteEntry(DriverRequest* r) {
    DispCliGuard cli;
    // The request carries the index in fg_colour and the RGB value in bg_colour.
    uint32_t i = r->fg_colour & 0xFF, c = r->bg_colour & 0xFFFFFF;
    DevicePalette[i] = c;
    DacEntry(i, (uint8_t)((c >> 16 & 0xFF) >> 2), (uint8_t)((c >> 8 & 0xFF) >> 2),
             (uint8_t)((c & 0xFF) >> 2));
}

void LoadGreyPalette(void) {
    uint32_t pal[256];
    DispSvgaGreyPalette(pal);
    // The DAC's 6 bits get a slight tint so that neighbouring levels differ.
    for (uint32_t i = 0; i < 256; i++) {
        // A level is split into its 6-bit part and the remainder that the DAC would lose. Levels
        // 80h to 83h all have q = 32 and come out as (32, 32, 33), (32, 32, 32), (33, 32, 33) and
        // (33, 32, 32).
        uint8_t b = (uint8_t)pal[i], q = (uint8_t)(b / 4), rem = (uint8_t)(b % 4);
        uint8_t R = q, G = q, B = q;
        // From 252 on q is 63, the largest 6-bit value, so there is no room for q + 1.
        if (b <= 251) {
            if (rem == 0) B = (uint8_t)(q + 1);
            if (rem == 2) R = (uint8_t)(q + 1), B = (uint8_t)(q + 1);
            if (rem == 3) R = (uint8_t)(q + 1);
        }
        DacEntry(i, R, G, B);
        DevicePalette[i] = pal[i];
    }
}

uint32_t IndexToRgb(uint32_t index) { return DevicePalette[index & 0xFF] & 0xFFFFFF; }

}  // namespace

void DispSvgaStartupPalette(uint32_t out[256]) {
    for (uint32_t i = 0; i < 256; i++) {
        // Red changes with each index, green with every fourth and blue with every 32nd: index 20
        // takes kR[0], kG[5] and kB[0], which is 0x00FF00.
        uint32_t r = kR[i % 4], g, b;
        if (i >= 112 && i < 144) {
            r = g = b = kGreys[i - 112];
        } else if (i >= 144 && i < 160) {
            static const uint8_t kG2[4] = {0x92, 0xFF, 0xDB, 0xB6};
            g = kG2[(i - 144) / 4];
            b = 0x80;
        } else {
            g = kG[(i / 4) % 8];
            b = kB[i / 32];
        }
        out[i] = r << 16 | g << 8 | b;
    }
    // By the formula 182 would be 0xFFFFFF and 255 would be 0xAAB6AA. The two are exchanged, which
    // makes white the last index.
    out[182] = 0xAAB6AA;
    out[255] = 0xFFFFFF;
}

void DispSvgaGreyPalette(uint32_t out[256]) {
    // Every index its own level: 0, 255 and the 32 greys keep theirs, a few
    // colours have levels of their own, and the rest take the remaining
    // levels in the order of their brightness.
    static const struct {
        uint8_t index, level;
    } kPinned[] = {{1, 0x03},  {2, 0x20},   {3, 0x0D},   {4, 0x01},   {20, 0x41}, {22, 0xBD},
                   {96, 0x0E}, {144, 0x4E}, {160, 0x42}, {162, 0xBE}, {180, 0xDE}};
    uint32_t pal[256];
    DispSvgaStartupPalette(pal);
    int32_t level[256];
    bool used[256] = {};
    for (int i = 0; i < 256; i++) level[i] = -1;
    auto pin = [&](int i, int l) {
        level[i] = l;
        used[l] = true;
    };
    pin(0, 0);
    pin(255, 255);
    for (int i = 112; i < 144; i++) pin(i, kGreys[i - 112]);
    for (const auto& p : kPinned) pin(p.index, p.level);
    // 45 indexes are pinned, which leaves 211 to sort and exactly 211 free levels, so next cannot
    // run past 255 below.
    int order[256], n = 0;
    for (int i = 0; i < 256; i++)
        if (level[i] < 0) order[n++] = i;
    auto bright = [&](int i) {
        uint32_t c = pal[i];
        return (int)((c >> 16 & 0xFF) + (c >> 8 & 0xFF) + (c & 0xFF));
    };
    for (int a = 1; a < n; a++)  // stable insertion sort by brightness
        for (int b = a; b > 0 && bright(order[b]) < bright(order[b - 1]); b--) {
            int t = order[b];
            order[b] = order[b - 1];
            order[b - 1] = t;
        }
    int next = 0;
    for (int k = 0; k < n; k++) {
        while (used[next]) next++;
        level[order[k]] = next;
        used[next] = true;
    }
    for (int i = 0; i < 256; i++) out[i] = (uint32_t)level[i] * 0x010101u;
}

void DispSvgaSetBank(int32_t bank) {
    DispSvgaState& s = g_disp_svga;
    s.bank_wanted = bank;
    if (bank == s.bank_hw) return;
    s.bank_hw = bank;
    // Converts a 64 KB bank into granularity units: at 4 KB bank 3 becomes 16 * 3 = 48, at 64 KB
    // it stays 3.
    uint16_t value = (uint16_t)((uint8_t)(64 / s.granularity) * (uint8_t)bank);
    if (g_disp_flat_panel) {
        PcOutPort16(0x3D6, (uint16_t)(0x10 | (value & 0xFF) << 8));
    } else {
        PcRegs r = {};
        r.ax = 0x4F05;
        r.bx = 0;
        r.dx = value;
        PcInt86(0x10, &r);
    }
}

void DispSvgaWriteRun(int32_t row, int32_t x, const uint8_t* data, int32_t n) {
    uint32_t off = (uint32_t)row * (uint32_t)g_disp_svga.width + (uint32_t)x;
    while (n > 0) {
        DispSvgaSetBank((int32_t)(off >> 16));
        // A piece ends with the window. On a 640-pixel screen row 102 at x = 250 is offset 65530,
        // so 20 bytes from there are 6 in bank 0, then 14 at the start of bank 1.
        int32_t piece = GfxMin(n, (int32_t)(0x10000 - (off & 0xFFFF)));
        PcMemWrite(0xA0000 + (off & 0xFFFF), data, (size_t)piece);
        data += piece;
        off += (uint32_t)piece;
        n -= piece;
    }
}

void DispSvgaReadRun(int32_t row, int32_t x, uint8_t* data, int32_t n) {
    uint32_t off = (uint32_t)row * (uint32_t)g_disp_svga.width + (uint32_t)x;
    while (n > 0) {
        DispSvgaSetBank((int32_t)(off >> 16));
        int32_t piece = GfxMin(n, (int32_t)(0x10000 - (off & 0xFFFF)));
        PcMemRead(0xA0000 + (off & 0xFFFF), data, (size_t)piece);
        data += piece;
        off += (uint32_t)piece;
        n -= piece;
    }
}

uint32_t DispSvgaNearestIndex(uint32_t rgb) { return GfxNearestPaletteIndex(rgb); }

int DispSvgaOpen(DisplayConfig* cfg) {
    DispEntryGuard g(false);
    DispSvgaState& s = g_disp_svga;
    uint16_t mode = 0;
    for (const ModeRow& m : kModes)
        if (cfg->screen_width == m.width && (!m.height || cfg->screen_height == m.height)) {
            mode = m.mode;
            break;
        }
    if (!mode) return 1;
    PcRegs r = {};
    r.ax = 0x4F02;
    r.bx = mode;
    PcInt86(0x10, &r);
    // Only AX = 004Fh means the mode is set.
    if ((r.eflags & PC_FLAG_CF) || r.ax != 0x004F) return 1;
    GfxFree(s.shadow);
    s.shadow = nullptr;
    s.width = cfg->screen_width;
    s.height = cfg->screen_height;
    s.mode = mode;
    s.bank_wanted = 0;
    // Differs from the bank of the first run (1280 by 1024 ends in bank 19), so the first
    // DispSvgaSetBank reaches the hardware instead of returning early.
    s.bank_hw = 0xF6;
    // An empty saved rectangle makes DispSvgaRemovePointer do nothing until a pointer has been
    // drawn.
    s.save_w = s.save_h = 0;
    s.restoring = 0;
    // 786432 bytes is 768 KB. The probe checks that the whole cache size can be had before the
    // shadow takes width times height; if either allocation fails, drawing works from the adapter
    // alone.
    if (g_disp_video_cache_bytes >= 786432u) {
        void* probe = GfxAlloc(g_disp_video_cache_bytes);
        if (probe) {
            GfxFree(probe);
            s.shadow = (uint8_t*)GfxAllocZero((size_t)s.width * (size_t)s.height);
        }
    }
    // A BIOS mode set loads its own palette, so this has to come after it.
    LoadStartupPalette();
    s.granularity = ReadGranularity();
    // Without a readable granularity the common 64 KB is assumed.
    if (!s.granularity) s.granularity = 64;
    return 0;
}

void DispInstallSvga(void) {
    DriverTable& t = g_driver_table;
    t.open = DispSvgaOpen;
    t.fill_rect = FillRect;
    t.set_pixel = SetPixel;
    t.query_pixel = QueryPixel;
    t.put_bitmap = DispSvgaPutBitmap;
    t.get_bitmap = DispSvgaGetBitmap;
    t.draw_pointer_image = DispSvgaDrawPointerImage;
    t.copy_screen_rect = DispSvgaCopyScreenRect;
    t.set_bitmap_bits = DispSvgaSetBitmapBits;
    t.close = Close;
    t.draw_pointer = DispSvgaDrawPointer;
    t.remove_pointer = DispSvgaRemovePointer;
    t.set_palette_entry = SetPaletteEntry;
    t.reset_palette = LoadStartupPalette;
    t.load_colour_palette = LoadStartupPalette;
    t.load_grey_palette = LoadGreyPalette;
    t.index_to_rgb = IndexToRgb;
    t.rgb_to_index = DispSvgaNearestIndex;
    t.nearest_colour = DispSvgaNearestIndex;
}
