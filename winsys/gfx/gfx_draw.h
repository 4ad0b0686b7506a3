// Drawing: rectangle fills, boxes, borders, pointer images, bitmap drawing
// and block transfers, on the screen, into print bands, and on printers.
#pragma once
#include <stdint.h>

#include "gfx_dc.h"

struct BitmapRec;
struct DriverRequest;

// Fills.
int GfxFillRectMix(PresSpace* ps, const Rect* r, int32_t colour, uint32_t mix);
int GfxFillRect(PresSpace* ps, const Rect* r, int32_t colour);
int GfxInvertRect(PresSpace* ps, const Rect* r);

// GfxDrawBox control bits.
enum : uint32_t { BOX_FILL = 1, BOX_OUTLINE = 2 };
int GfxDrawBox(PresSpace* ps, uint32_t control, const Point* corner, int32_t round_x,
               int32_t round_y);

// GfxDrawBorder flags.
enum : uint32_t {
    BDR_XOR = 0x0001,
    BDR_INVERT = 0x0002,
    BDR_FILL = 0x0008,
    BDR_CHAR_COLOURS = 0x0010,
    BDR_UNITS = 0x0100,
    BDR_DIALOG = 0x0200,
    BDR_BEVEL_RAISED = 0x0400,
    BDR_BEVEL_SUNKEN = 0x0800,
    BDR_OUTLINE_RAISED = 0x1000,
    BDR_OUTLINE_SUNKEN = 0x2000,
};
int GfxDrawBorder(PresSpace* ps, const Rect* r, int32_t wx, int32_t wy, int32_t colour,
                  int32_t interior, uint32_t flags);

// Pointer and icon images.
int GfxDrawPointer(PresSpace* ps, int32_t x, int32_t y, BitmapRec* pointer, uint32_t flags);

// Print bands: colours made RGB, then the memory blitter. Always 1.
int GfxBandBlit(PrintJob* job, DriverRequest* r);

// Bitmap drawing.
enum : uint32_t { DBM_IMAGE_COLOURS = 8 };
int GfxDrawBitmap(PresSpace* ps, BitmapRec* bm, const Rect* src, const Point* at, int32_t fg,
                  int32_t bg, uint32_t flags);
int GfxDrawBitmapMix(PresSpace* ps, BitmapRec* bm, const Rect* src, const Point* at, int32_t fg,
                     int32_t bg, uint32_t mix, uint32_t back_mix, uint32_t flags);

// Block transfer. points: target (x0, y0), (x1, y1), source (x0, y0)[, (x1, y1)].
// Fewer than 3 points name no source and are refused (0).
int GfxBitBlt(PresSpace* target, PresSpace* source, int32_t count, const Point* points,
              uint32_t rop, uint32_t options);

// Transfer rectangle: target x0, y0, x1, y1, source x0, y0, x1, y1.
struct BlitRect {
    int32_t tx0, ty0, tx1, ty1;
    int32_t sx0, sy0, sx1, sy1;
};
int GfxBlitToScreen(PresSpace* ps, BitmapRec* bm, BlitRect* r, uint32_t rop, int stretch);
int GfxBlitToMemory(PresSpace* ps, BitmapRec* target, BitmapRec* source, BlitRect* r, uint32_t rop,
                    uint32_t options, int stretch);
int GfxBlitToBand(PresSpace* ps, BitmapRec* target, BitmapRec* source, BlitRect* r, uint32_t rop,
                  int stretch);
// Fills the row bitmap's bits for one target row (rect: the clipping
// rectangle in presentation-space coordinates; u: the source row).
void GfxStretchRow(BitmapRec* row, const BitmapRec* source, const BlitRect* r, const Rect* rect,
                   int32_t u);
// The static row bitmap set up for a row of width pixels in the source's
// format; null when it does not fit into the shared storage.
BitmapRec* GfxRowBitmap(const BitmapRec* source, int32_t width);

// Static storage shared by the row bitmap and the text layer's glyph strip.
enum { GFX_STRIP_STORAGE = 6336 };
extern uint8_t g_gfx_strip_storage[GFX_STRIP_STORAGE];

// Screen paths: the clipping region of a presentation space (the visible
// region, or a new region of visible AND clip that *made receives and the
// caller frees); null when there is no visible region.
Region* GfxScreenClip(PresSpace* ps, Region** made);

// Blocks transferred to a printer so far (the image number of order 214).
extern uint32_t g_gfx_image_counter;
