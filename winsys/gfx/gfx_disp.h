// Internals shared by the display drivers: the entry guard that keeps the
// interrupt-time pointer out, the bit helpers of the planar driver, the
// drivers' state and their entry points.
#pragma once
#include <stdint.h>
#include <string.h>

#include "gfx_bitmap.h"
#include "gfx_driver.h"
#include "pc/pc.h"

// A drawing entry: busy flag set, then interrupts off; on the way out the
// caller's interrupt flag comes back, then the busy flag clears.
struct DispEntryGuard {
    uint32_t flags;
    explicit DispEntryGuard(bool cli = true) {
        DriverBusyFlag = (uint8_t)(DriverBusyFlag | 1);
        flags = PcSaveFlags();
        if (cli) PcCli();
    }
    ~DispEntryGuard() {
        PcRestoreFlags(flags);
        DriverBusyFlag = (uint8_t)(DriverBusyFlag & ~1);
    }
    DispEntryGuard(const DispEntryGuard&) = delete;
    DispEntryGuard& operator=(const DispEntryGuard&) = delete;
};

// Interrupts off for the life of the object, the flag left alone.
struct DispCliGuard {
    uint32_t flags;
    DispCliGuard() : flags(PcSaveFlags()) { PcCli(); }
    ~DispCliGuard() { PcRestoreFlags(flags); }
    DispCliGuard(const DispCliGuard&) = delete;
    DispCliGuard& operator=(const DispCliGuard&) = delete;
};

inline bool DispBusy(void) { return (DriverBusyFlag & 1) != 0; }

// Bits src[sbit .. sbit + n) (bit 7 of a byte first) copied so that they
// start at bit dbit of out[0]; bits outside the run are 0. out receives
// (dbit + n + 7) / 8 bytes.
void DispAlignBits(const uint8_t* src, int32_t sbit, int32_t dbit, int32_t n, uint8_t* out);

// The colour table of a bitmap (after its info header) and how many bytes it
// holds (none for 24 bits).
inline uint32_t DispColourTableBytes(const BitmapRec* bm) {
    return GfxColourTableSize(bm->info.bit_count);
}

// Clips a transfer of w x h from (sx, sy) to (tx, ty) to the right and top
// of a width x height screen as the byte-a-pixel drivers' entries do (and to
// the left and bottom, which callers never pass); false when nothing is left.
inline bool DispClipTransfer(int32_t width, int32_t height, int32_t& sx, int32_t& sy, int32_t& tx,
                             int32_t& ty, int32_t& w, int32_t& h) {
    if (w <= 0 || h <= 0) return false;
    if (tx < 0) sx -= tx, w += tx, tx = 0;
    if (ty < 0) sy -= ty, h += ty, ty = 0;
    if (ty + h >= height) h = height - ty;
    if (tx + w >= width) w = width - tx;
    return w > 0 && h > 0;
}

// One row of a byte-a-pixel bitmap transfer composed in out; old holds what
// the row shows now (read only for transparent 1-bit sources).
inline void DispComposeRow(const DriverRequest* r, int32_t sx, int32_t sy_row, int32_t w,
                           uint8_t* out, const uint8_t* old) {
    const BitmapRec* bm = r->source;
    const uint32_t bits = bm->info.bit_count;
    if (bits == 1) {
        const uint8_t* row = bm->bits + (size_t)sy_row * GfxDeviceStride(bm->info.width, 1);
        const bool keep1 = r->fg_mix == 5, keep0 = r->bg_mix == 5;
        for (int32_t i = 0; i < w; i++) {
            const int32_t b = sx + i;
            const bool one = row[b / 8] >> (7 - b % 8) & 1;
            if (one)
                out[i] = keep1 ? old[i] : (uint8_t)r->fg_colour;
            else
                out[i] = keep0 ? old[i] : (uint8_t)r->bg_colour;
        }
        return;
    }
    memcpy(out, bm->bits + (size_t)sy_row * GfxDeviceStride(bm->info.width, bits) + sx, (size_t)w);
}

// The 256-colour driver's start-up palette (00RRGGBBh entries).
void DispSvgaStartupPalette(uint32_t out[256]);
// The grey palette of the 256-colour driver.
void DispSvgaGreyPalette(uint32_t out[256]);

// ---- VGA 16-colour planar driver ----
struct DispVgaState {
    uint32_t palette[256];     // 16 live entries (00RRGGBBh), then zeros
    int grey;                  // the grey palette is loaded
    uint8_t xlat[256];         // colour-table entry -> VGA index (slot 8)
    uint8_t save[4 * 40 * 5];  // pointer save area: plane 3 first, 5 bytes a row
    int32_t save_x, save_y, save_w, save_h;
    uint8_t line[4 * 80];  // one screen row, plane 3 first
};
extern DispVgaState g_disp_vga;

void DispVgaResetRegisters(void);
void DispVgaIdentityAttributes(void);
void DispVgaLoadDac(uint32_t first, uint32_t count, const uint32_t* entries);
uint32_t DispVgaRgbToIndex(uint32_t rgb);
int DispVgaOpen(DisplayConfig* cfg);
int DispVgaClose(void);
int DispVgaPutBitmap(DriverRequest* r);
int DispVgaGetBitmap(DriverRequest* r);
int DispVgaDrawPointerImage(DriverRequest* r);
int DispVgaCopyScreenRect(DriverRequest* r);
int DispVgaSetBitmapBits(DriverRequest* r);
int DispVgaDrawPointer(DriverRequest* r);
int DispVgaRemovePointer(DriverRequest* r);
// Grey step s (level 11h x s) -> the index that shows it.
extern const uint8_t g_disp_vga_grey_step[16];

// ---- 256-colour VESA / flat-panel driver ----
struct DispSvgaState {
    int32_t width, height;
    uint16_t mode;
    uint8_t granularity;  // window granularity in KB
    int32_t bank_wanted, bank_hw;
    uint8_t* shadow;  // width x height bytes, top row first, or null
    uint8_t xlat[256];
    uint8_t line[1280];
    uint8_t save[40 * 40];  // pointer save area, 40 bytes a row, bottom row first
    int32_t save_x, save_y, save_w, save_h;
    int restoring;  // slot 11 is putting the save area back
};
extern DispSvgaState g_disp_svga;

// Programs the bank when it differs from the one set last.
void DispSvgaSetBank(int32_t bank);
// One run of a screen row (memory row, top first) to and from the frame
// buffer, bank switched where it crosses a bank boundary.
void DispSvgaWriteRun(int32_t row, int32_t x, const uint8_t* data, int32_t n);
void DispSvgaReadRun(int32_t row, int32_t x, uint8_t* data, int32_t n);
uint32_t DispSvgaNearestIndex(uint32_t rgb);
int DispSvgaOpen(DisplayConfig* cfg);
int DispSvgaPutBitmap(DriverRequest* r);
int DispSvgaGetBitmap(DriverRequest* r);
int DispSvgaDrawPointerImage(DriverRequest* r);
int DispSvgaCopyScreenRect(DriverRequest* r);
int DispSvgaSetBitmapBits(DriverRequest* r);
int DispSvgaDrawPointer(DriverRequest* r);
int DispSvgaRemovePointer(DriverRequest* r);
