// 256-colour driver: bitmaps to and from the screen, the screen copy, the
// device-form conversion and the mouse pointer, through the bank window and
// the screen shadow.
#include <string.h>

#include "gfx_disp.h"
#include "gfx_internal.h"
#include "gfx_reduce.h"

namespace {

// Moves pixels between bitmaps, the screen and the shadow, through helpers that the driver entries
// call once they have checked the request. PutRows and DrawPointerImage write, GetRows reads.
// Drawing that belongs to the picture goes to both the adapter and the shadow; the mouse pointer
// goes to the adapter alone, so DispSvgaDrawPointer must save the background first and
// DispSvgaRemovePointer puts it back from the save buffer. The shadow, the line buffer and the
// saved rectangle are shared through g_disp_svga.
DispSvgaState& S() { return g_disp_svga; }

// Draws the request's bitmap on the screen and, when to_shadow, into the
// shadow first.
void PutRows(const DriverRequest* r, const uint8_t* bits_override, uint32_t override_stride,
             bool to_shadow) {
    DispSvgaState& s = S();
    int32_t sx = r->source_x, sy = r->source_y, tx = r->target_x, ty = r->target_y;
    int32_t w = r->width, h = r->height;
    if (!DispClipTransfer(S().width, S().height, sx, sy, tx, ty, w, h)) return;
    const BitmapRec* bm = r->source;
    // With override bytes the source is never looked at, and DispSvgaRemovePointer relies on that
    // because its request has none.
    const bool mono = !bits_override && bm->info.bit_count == 1;
    // Mix 5 leaves pixels alone, and since whole rows are written back, the old ones must be
    // fetched first.
    const bool reads = mono && (r->fg_mix == 5 || r->bg_mix == 5);
    uint8_t* line = s.line;
    static uint8_t old[1280];
    for (int32_t j = 0; j < h; j++) {
        int32_t row = s.height - 1 - (ty + j);
        uint8_t* sh = s.shadow ? s.shadow + (size_t)row * s.width + tx : nullptr;
        if (reads) {
            if (sh)
                memcpy(old, sh, (size_t)w);
            else
                DispSvgaReadRun(row, tx, old, w);
        }
        if (bits_override)
            memcpy(line, bits_override + (size_t)(sy + j) * override_stride + sx, (size_t)w);
        else
            DispComposeRow(r, sx, sy + j, w, line, old);
        // The pointer's background goes back with to_shadow false, as the shadow never lost those
        // pixels.
        if (to_shadow && sh) memcpy(sh, line, (size_t)w);
        DispSvgaWriteRun(row, tx, line, w);
    }
}

// Screen (or shadow) rows into an 8-bit bitmap-layout buffer.
void GetRows(int32_t sx, int32_t sy, int32_t w, int32_t h, uint8_t* out, uint32_t stride) {
    DispSvgaState& s = S();
    for (int32_t j = 0; j < h; j++) {
        int32_t row = s.height - 1 - (sy + j);
        uint8_t* o = out + (size_t)j * stride;
        // The shadow has no mouse pointer in it; a read from the adapter takes in whatever is
        // displayed, the pointer included.
        if (s.shadow)
            memcpy(o, s.shadow + (size_t)row * s.width + sx, (size_t)w);
        else
            DispSvgaReadRun(row, sx, o, w);
    }
}

void DrawPointerImage(const DriverRequest* r, bool to_shadow) {
    DispSvgaState& s = S();
    const BitmapRec* bm = r->source;
    if (!bm || bm == DRV_NO_BITMAP || !bm->bits) return;
    int32_t sx = r->source_x, sy = r->source_y, tx = r->target_x, ty = r->target_y;
    int32_t w = r->width, h = r->height;
    if (!DispClipTransfer(S().width, S().height, sx, sy, tx, ty, w, h)) return;
    // The bitmap is twice as high as the image, and its second half is the AND mask; the 4-bit
    // colours follow. For a 40 by 40 pointer iw is 40, ih 80, rb 8 and crb 20, so the mask starts
    // at byte 320 and the colours at 640.
    const int32_t iw = bm->info.width, ih = bm->info.height;
    const uint32_t rb = ((uint32_t)iw + 31) / 32 * 4;
    const uint8_t* and_half = bm->bits + rb * (uint32_t)ih / 2;
    const uint8_t* colours = bm->bits + rb * (uint32_t)ih;
    const uint32_t crb = ((uint32_t)iw + 7) / 8 * 4;
    for (int32_t j = 0; j < h; j++) {
        int32_t iy = sy + j;
        if (iy < 0 || iy >= ih / 2) continue;
        const uint8_t* arow = and_half + (size_t)iy * rb;
        const uint8_t* crow = colours + (size_t)iy * crb;
        int32_t row = s.height - 1 - (ty + j);
        for (int32_t i = 0; i < w; i++) {
            int32_t ic = sx + i;
            // A set mask bit leaves the screen as it is, so pixels go out one by one rather than
            // as a run.
            if (ic < 0 || ic >= iw || (arow[ic / 8] >> (7 - ic % 8) & 1)) continue;
            uint8_t v = (uint8_t)((ic & 1) ? crow[ic / 2] & 0x0F : crow[ic / 2] >> 4);
            uint8_t c = g_disp_pointer_colours[v];
            DispSvgaWriteRun(row, tx + i, &c, 1);
            if (to_shadow && s.shadow) s.shadow[(size_t)row * s.width + tx + i] = c;
        }
    }
}

}  // namespace

int DispSvgaPutBitmap(DriverRequest* r) {
    if (DispBusy()) return 1;
    DispEntryGuard g;
    const BitmapRec* bm = r->source;
    if (!bm || bm == DRV_NO_BITMAP || !bm->bits) return 1;
    uint32_t bits = bm->info.bit_count;
    if (bits != 1 && bits != 4 && bits != 8) return 1;
    PutRows(r, nullptr, 0, !S().restoring);
    return 0;
}

int DispSvgaGetBitmap(DriverRequest* r) {
    if (DispBusy()) return 1;
    DispEntryGuard g;
    BitmapRec* bm = r->source;
    if (!bm || bm == DRV_NO_BITMAP) return 1;
    // The palette goes into the colour table the bitmap has, no further: a
    // 24-bit bitmap has none.
    memcpy(GfxBitmapColours(bm), DevicePalette, DispColourTableBytes(bm));
    // By now the palette has been copied, so a 1-bit bitmap is refused with its table already
    // filled.
    if (bm->info.bit_count != 8 || !bm->bits) return 1;
    int32_t sx = r->source_x, sy = r->source_y, tx = r->target_x, ty = r->target_y;
    int32_t w = r->width, h = r->height;
    // A cut on one side moves the other by the same amount: source -3, target 1 and width 10
    // become 0, 4 and 7.
    if (sx < 0) tx -= sx, w += sx, sx = 0;
    if (sy < 0) ty -= sy, h += sy, sy = 0;
    if (tx < 0) sx -= tx, w += tx, tx = 0;
    if (ty < 0) sy -= ty, h += ty, ty = 0;
    w = GfxMin(w, GfxMin(S().width - sx, bm->info.width - tx));
    h = GfxMin(h, GfxMin(S().height - sy, bm->info.height - ty));
    if (w <= 0 || h <= 0) return 0;
    const uint32_t stride = GfxDeviceStride(bm->info.width, 8);
    GetRows(sx, sy, w, h, bm->bits + (size_t)ty * stride + tx, stride);
    return 0;
}

int DispSvgaDrawPointerImage(DriverRequest* r) {
    if (DispBusy()) return 1;
    DispEntryGuard g;
    DrawPointerImage(r, true);
    return 0;
}

int DispSvgaCopyScreenRect(DriverRequest* r) {
    DispEntryGuard g;
    DispSvgaState& s = S();
    int32_t sx = r->source_x, sy = r->source_y, tx = r->target_x, ty = r->target_y;
    int32_t w = r->width, h = r->height;
    if (w <= 0 || h <= 0) return 0;
    if (sx < 0) tx -= sx, w += sx, sx = 0;
    if (sy < 0) ty -= sy, h += sy, sy = 0;
    if (tx < 0) sx -= tx, w += tx, tx = 0;
    if (ty < 0) sy -= ty, h += ty, ty = 0;
    w = GfxMin(w, GfxMin(s.width - sx, s.width - tx));
    h = GfxMin(h, GfxMin(s.height - sy, s.height - ty));
    if (w <= 0 || h <= 0) return 0;
    // Level or higher: from the top row of the rectangle down.
    const bool from_top = ty >= sy;
    // When the target is higher, the top row goes first, and when lower, the bottom row. The other
    // way round, a move by one row would overwrite each source row before it was read.
    for (int32_t k = 0; k < h; k++) {
        int32_t j = from_top ? h - 1 - k : k;
        int32_t srow = s.height - 1 - (sy + j), trow = s.height - 1 - (ty + j);
        if (s.shadow) {
            DispSvgaWriteRun(trow, tx, s.shadow + (size_t)srow * s.width + sx, w);
        } else {
            DispSvgaReadRun(srow, sx, s.line, w);
            DispSvgaWriteRun(trow, tx, s.line, w);
        }
    }
    if (s.shadow)
        for (int32_t k = 0; k < h; k++) {
            int32_t j = from_top ? h - 1 - k : k;
            int32_t srow = s.height - 1 - (sy + j), trow = s.height - 1 - (ty + j);
            // A level copy can overlap within one row, which memcpy does not allow.
            memmove(s.shadow + (size_t)trow * s.width + tx, s.shadow + (size_t)srow * s.width + sx,
                    (size_t)w);
        }
    return 0;
}

int DispSvgaSetBitmapBits(DriverRequest* r) {
    BitmapRec* bm = r->source;
    if (!bm || bm == DRV_NO_BITMAP) return 1;
    if (bm->info.planes != 1) return 1;
    uint32_t bits = bm->info.bit_count;
    if (bits != 1 && bits != 4 && bits != 8) return 1;
    DispEntryGuard g(false);
    // The device form needs what the engine allocates for it: the scan size,
    // twice that for 4 bits.
    uint32_t capacity = GfxScanSize(bm->info.width, bm->info.height, bits);
    // A 4-bit pixel grows to one byte, so a width of 5 goes from rows of 4 bytes to 8.
    if (bits == 4) capacity *= 2;
    ConvertRequest c = {bm, r->bits, capacity};
    GfxConvertToDevicePalette(&c);
    return 0;
}

int DispSvgaDrawPointer(DriverRequest* r) {
    if (DispBusy()) return 1;
    DispCliGuard cli;
    DispSvgaState& s = S();
    // The save buffer is used with 40 bytes per row, so no more than 40 columns are kept.
    int32_t x = r->target_x, y = r->target_y, w = GfxMin(r->width, 40), h = GfxMin(r->height, 40);
    if (x < 0 || y < 0) return 0;
    w = GfxMin(w, s.width - x);
    h = GfxMin(h, s.height - y);
    if (w <= 0 || h <= 0) return 0;
    s.save_x = x;
    s.save_y = y;
    s.save_w = w;
    s.save_h = h;
    {
        DispEntryGuard g;
        // Has to happen before the image is drawn. Without a shadow this reads the adapter, so an
        // earlier pointer must be off the screen by now.
        GetRows(x, y, w, h, s.save, 40);
    }
    {
        DispEntryGuard g;
        DrawPointerImage(r, false);
    }
    return 0;
}

int DispSvgaRemovePointer(DriverRequest*) {
    if (DispBusy()) return 1;
    DispEntryGuard g;
    DispSvgaState& s = S();
    if (s.save_w <= 0 || s.save_h <= 0) return 0;
    s.restoring = 1;
    DriverRequest q;
    // Also clears source_x and source_y, so PutRows starts at the first saved byte.
    memset(&q, 0, sizeof q);
    q.target_x = s.save_x;
    q.target_y = s.save_y;
    q.width = s.save_w;
    q.height = s.save_h;
    PutRows(&q, s.save, 40, false);
    s.restoring = 0;
    return 0;
}
