// The KVA driver's processor paths through the aperture: fills and screen
// copies when the engine is not used, bitmaps to and from the screen, the
// pointer image, and the device-form conversion (8-bit bits always go
// through the nearest-colour table).
#include <string.h>

#include "gfx_disp.h"
#include "gfx_internal.h"
#include "gfx_kva.h"
#include "gfx_reduce.h"

namespace {

// Moves 8-bit pixels between memory and the screen in runs, through DispKvaReadRun and
// DispKvaWriteRun. Fills, copies and bitmap output build each row in the line buffer of the one
// shared DispKvaState, so its contents last only until the next row. Callers count y up from the
// bottom, while the runs count rows down from the top, hence row = height - 1 - y throughout.
// Routines that touch the screen call DispKvaWaitIdle first, so the engine's drawing is finished
// before the processor reads or writes.
DispKvaState& S() { return g_disp_kva; }

}  // namespace

void DispKvaCpuFill(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour, int32_t mix) {
    DispKvaState& s = S();
    // Cutting the left or bottom edge shrinks the size before the origin becomes 0: x = -3, w = 10
    // leaves x = 0, w = 7.
    if (x < 0) w += x, x = 0;
    if (y < 0) h += y, y = 0;
    w = GfxMin(w, s.width - x);
    h = GfxMin(h, s.height - y);
    if (w <= 0 || h <= 0) return;
    DispKvaWaitIdle();
    uint8_t pat = (uint8_t)colour;
    // Mix 4 XORs the colour into the screen and mix 12 inverts every bit by XORing with FFh; other
    // mixes store the colour plainly.
    const bool xor_fill = mix == 4 || mix == 12;
    if (mix == 12) pat = 0xFF;
    uint8_t* line = s.line;
    const int32_t top = s.height - y - h;
    // A plain fill prepares the line once and writes it to each row; an XOR fill has to reload it
    // from the screen every time.
    if (!xor_fill) memset(line, pat, (size_t)w);
    for (int32_t row = top; row < top + h; row++) {
        if (xor_fill) {
            DispKvaReadRun(row, x, line, w);
            for (int32_t i = 0; i < w; i++) line[i] ^= pat;
        }
        DispKvaWriteRun(row, x, line, w);
    }
}

// Does not clip: both rectangles must already lie on the screen. Each row is read whole before it
// is written, so a sideways overlap does no harm.
void DispKvaCpuCopy(int32_t sx, int32_t sy, int32_t tx, int32_t ty, int32_t w, int32_t h) {
    DispKvaState& s = S();
    if (w <= 0 || h <= 0) return;
    DispKvaWaitIdle();
    // Level or higher: from the top row of the rectangle down.
    const bool from_top = ty >= sy;
    for (int32_t k = 0; k < h; k++) {
        const int32_t j = from_top ? h - 1 - k : k;
        DispKvaReadRun(s.height - 1 - (sy + j), sx, s.line, w);
        DispKvaWriteRun(s.height - 1 - (ty + j), tx, s.line, w);
    }
}

// Answers 1 for a missing bitmap or a depth other than 1, 4 or 8, and 0 when drawn or clipped away
// entirely.
int DispKvaPutBitmap(DriverRequest* r) {
    DispEntryGuard g;
    const BitmapRec* bm = r->source;
    if (!bm || bm == DRV_NO_BITMAP || !bm->bits) return 1;
    const uint32_t bits = bm->info.bit_count;
    if (bits != 1 && bits != 4 && bits != 8) return 1;
    DispKvaWaitIdle();
    int32_t sx = r->source_x, sy = r->source_y, tx = r->target_x, ty = r->target_y;
    int32_t w = r->width, h = r->height;
    if (!DispClipTransfer(S().width, S().height, sx, sy, tx, ty, w, h)) return 0;
    DispKvaState& s = S();
    // The old screen row is fetched only for a 1-bit source with mix 5 on either side; otherwise
    // old holds stale data.
    const bool reads = bits == 1 && (r->fg_mix == 5 || r->bg_mix == 5);
    static uint8_t old[1280];
    for (int32_t j = 0; j < h; j++) {
        const int32_t row = s.height - 1 - (ty + j);
        if (reads) DispKvaReadRun(row, tx, old, w);
        DispComposeRow(r, sx, sy + j, w, s.line, old);
        DispKvaWriteRun(row, tx, s.line, w);
    }
    return 0;
}

int DispKvaGetBitmap(DriverRequest* r) {
    DispEntryGuard g;
    BitmapRec* bm = r->source;
    if (!bm || bm == DRV_NO_BITMAP) return 1;
    // Happens before the depth check, so the bitmap's colour table is replaced even when the
    // answer is 1.
    memcpy(GfxBitmapColours(bm), DevicePalette, DispColourTableBytes(bm));
    if (bm->info.bit_count != 8 || !bm->bits) return 1;
    DispKvaWaitIdle();
    DispKvaState& s = S();
    int32_t sx = r->source_x, sy = r->source_y, tx = r->target_x, ty = r->target_y;
    int32_t w = r->width, h = r->height;
    // Each cut moves the opposite origin by the same amount, keeping pixels paired: sx = -3, tx =
    // 0, w = 10 becomes sx = 0, tx = 3, w = 7.
    if (sx < 0) tx -= sx, w += sx, sx = 0;
    if (sy < 0) ty -= sy, h += sy, sy = 0;
    if (tx < 0) sx -= tx, w += tx, tx = 0;
    if (ty < 0) sy -= ty, h += ty, ty = 0;
    w = GfxMin(w, GfxMin(s.width - sx, bm->info.width - tx));
    h = GfxMin(h, GfxMin(s.height - sy, bm->info.height - ty));
    if (w <= 0 || h <= 0) return 0;
    const uint32_t stride = GfxDeviceStride(bm->info.width, 8);
    for (int32_t j = 0; j < h; j++)
        DispKvaReadRun(s.height - 1 - (sy + j), sx, bm->bits + (size_t)(ty + j) * stride + tx, w);
    return 0;
}

int DispKvaDrawPointerImage(DriverRequest* r) {
    DispEntryGuard g;
    const BitmapRec* bm = r->source;
    if (!bm || bm == DRV_NO_BITMAP || !bm->bits) return 0;
    int32_t sx = r->source_x, sy = r->source_y, tx = r->target_x, ty = r->target_y;
    int32_t w = r->width, h = r->height;
    if (!DispClipTransfer(S().width, S().height, sx, sy, tx, ty, w, h)) return 0;
    DispKvaWaitIdle();
    DispKvaState& s = S();
    const int32_t iw = bm->info.width, ih = bm->info.height;
    // The bits hold two 1-bit masks of ih / 2 rows each, then the 4-bit colours, with rows padded
    // to 4 bytes. For iw = 32, ih = 64, rb is 4, the second mask starts at byte 128, the colours
    // at 256, and crb is 16.
    const uint32_t rb = ((uint32_t)iw + 31) / 32 * 4;
    const uint8_t* and_half = bm->bits + rb * (uint32_t)ih / 2;
    const uint8_t* colours = bm->bits + rb * (uint32_t)ih;
    const uint32_t crb = ((uint32_t)iw + 7) / 8 * 4;
    for (int32_t j = 0; j < h; j++) {
        const int32_t iy = sy + j;
        if (iy < 0 || iy >= ih / 2) continue;
        const uint8_t* arow = and_half + (size_t)iy * rb;
        const uint8_t* crow = colours + (size_t)iy * crb;
        const int32_t row = s.height - 1 - (ty + j);
        for (int32_t i = 0; i < w; i++) {
            const int32_t ic = sx + i;
            // A set mask bit leaves the screen pixel alone. Writing single pixels means skipped
            // ones never need reading back.
            if (ic < 0 || ic >= iw || (arow[ic / 8] >> (7 - ic % 8) & 1)) continue;
            // The even column is in the high nibble: columns 4 and 5 share byte 2.
            const uint8_t v = (uint8_t)((ic & 1) ? crow[ic / 2] & 0x0F : crow[ic / 2] >> 4);
            const uint8_t c = g_disp_pointer_colours[v];
            DispKvaWriteRun(row, tx + i, &c, 1);
        }
    }
    return 0;
}

int DispKvaSetBitmapBits(DriverRequest* r) {
    BitmapRec* bm = r->source;
    if (!bm || bm == DRV_NO_BITMAP || !bm->bits || !r->bits) return 1;
    if (bm->info.planes != 1) return 1;
    const uint32_t bits = bm->info.bit_count;
    if (bits != 1 && bits != 4 && bits != 8) return 1;
    if (bits == 8) {
        // Always through the nearest-colour table, even for a colour table
        // equal to the palette.
        const uint32_t bytes = GfxDeviceStride(bm->info.width, 8) * (uint32_t)bm->info.height;
        uint8_t* table = GfxBitmapColours(bm);
        // The map must be built from the bitmap's own colours before the palette overwrites the
        // table below; afterwards the translated bits and the table agree.
        GfxBuildIndexMap(table, 256);
        GfxTranslateIndexedBits(bm->bits, r->bits, bytes);
        memcpy(table, DevicePalette, 1024);
        return 0;
    }
    uint32_t capacity = GfxScanSize(bm->info.width, bm->info.height, bits);
    if (bits == 4) capacity *= 2;
    ConvertRequest c = {bm, r->bits, capacity};
    GfxConvertToDevicePalette(&c);
    return 0;
}
