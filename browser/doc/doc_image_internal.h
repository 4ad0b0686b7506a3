// What the image modules share among themselves: the display's depth, the
// bitmaps made and read back through the memory presentation space, and
// the rendering steps behind ImgPrepareElement.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "doc_image.h"
#include "gfx_bitmap.h"
#include "vu_types.h"

struct Frame;

// A bitmap header of 16 bytes followed by room for 256 colour entries.
struct ImgHeader {
    BmpInfoHeader info;
    uint8_t colours[256][4];  // blue, green, red, 0
};
static_assert(sizeof(ImgHeader) == 16 + 1024, "header and a full colour table");

// Pixels of a picture read back or being composed, rows bottom-up, each
// padded to 4 bytes.
struct ImgBits {
    int32_t width, height;
    uint16_t bitCount;  // 8 or 24
    uint32_t stride;
    uint8_t* bits;     // heap
    ImgHeader header;  // the colour table of 8-bit bits
};

// Nearest entry of the 256-colour palette by a search over all entries.
uint8_t ImgNearestColourFull(uint8_t red, uint8_t green, uint8_t blue);
// Entries listed in the candidate cube, all cells together.
uint32_t ImgCubeCandidates(void);

// The display shows more than 256 colours: pictures are composed in 24 bits.
bool ImgDeepDisplay(void);
bool ImgSixteenColours(void);
bool ImgScriptingOn(void);
// Bytes of one row of 8- or 24-bit bits.
uint32_t ImgStride(int32_t width, uint32_t bitCount);
// Zero-filled bits of the given size; false when the size is absurd or
// memory runs out.
bool ImgAllocBits(ImgBits* out, int32_t width, int32_t height, uint16_t bitCount);
void ImgFreeBits(ImgBits* bits);
// Reads a bitmap back as 8-bit bits (24-bit ones stay 24-bit) with its
// colour table.
bool ImgReadBitmap(BitmapRec* bitmap, ImgBits* out);
// A bitmap of the bits; in the memory presentation space or for ps.
BitmapRec* ImgMakeBitmap(PresSpace* ps, bool memory, const ImgBits* bits);
// The presentation space element bitmaps are made for: the memory one on
// 16-colour displays (not in the reduced build), else ps.
PresSpace* ImgElementPs(PresSpace* ps, bool* memory);

void ImgScaleStill(PresSpace* ps, ImageElement* element, Frame* frame);
void ImgRenderAnimation(PresSpace* ps, ImageElement* element, Frame* frame);
void ImgRenderStill(PresSpace* ps, ImageElement* element, Frame* frame);
// Fills a rectangle of the bits (left, bottom, right, top in the bits'
// columns and bottom-up rows) with colour (RGB), or with -1 with the
// page's background behind it, the bits' top-left corner standing at the
// document point (x, y).
void ImgFillBackground(ImgBits* target, const Rect& region, int32_t colour, Frame* frame, int32_t x,
                       int32_t y);
// Draws a picture scaled from the logical screen into the bits; the
// rectangle drawn.
Rect ImgDrawFrame(const ImageFrame* picture, ImgBits* target, int32_t logicalWidth,
                  int32_t logicalHeight);
// The size an element's bitmap gets.
void ImgTargetSize(const ImageElement* element, int32_t naturalWidth, int32_t naturalHeight,
                   int32_t* width, int32_t* height);
// A JPEG picture's bits as the page shows them on this display (the
// decoder behind ImgDecodeJpeg); false when the library refuses the data.
bool ImgDecodeJpegBits(const uint8_t* data, size_t size, ImgBits* out);
