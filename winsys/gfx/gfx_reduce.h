// Colour reduction to the device palette: nearest palette entry, the 16 x 16
// x 16 colour cube of the printing path, and the conversion of a loaded
// device-independent bitmap into device indexes.
#pragma once
#include <stdint.h>

#include "gfx_bitmap.h"

enum { COLOR_CUBE_BYTES = 4096 };

// The cube: entry (r << 8 | g << 4 | b) is the palette index nearest to
// (r x 16, g x 16, b x 16). Present only while a print job holds the blitter's
// work buffers (null otherwise).
extern uint8_t* ColorCube;

// Palette index 0-255 nearest to an RGB value 00RRGGBBh (equal distances: the
// highest index).
uint32_t GfxNearestPaletteIndex(uint32_t rgb);
// The device-palette entry of an index as 00RRGGBBh.
uint32_t GfxIndexToRgb(uint32_t index);
// Fills ColorCube from the current device palette (nothing when absent).
void GfxBuildColorCube(void);
// Index of a 24-bit pixel's bytes through the cube.
inline uint8_t GfxCubeIndex(const uint8_t* cube, uint8_t blue, uint8_t green, uint8_t red) {
    return cube[((red >> 4) << 8) | ((green >> 4) << 4) | (blue >> 4)];
}

// A loaded device-independent bitmap to turn into device indexes: the record
// to fill (its bits block receives the result) and the packed source bits
// (rows bottom first, each padded to 4 bytes); the two may be the same block.
struct ConvertRequest {
    BitmapRec* bitmap;
    const uint8_t* source;
    uint32_t capacity;  // bytes the bitmap's bits block holds
};

// 0 converted, 1 refused (planes other than 1, bit count other than 1, 4, 8
// or 24, or a bits block smaller than the result; the bits are left alone).
// A 4-bit image comes out one byte a pixel in rows of the width padded to 8:
// its bits block must hold twice the packed size, as a device-format 4-bit
// block does; a memory-format block of the packed size is refused.
int GfxConvertToDevicePalette(ConvertRequest* req);

// Steps of the conversion. The index map holds, for each colour-table entry,
// the nearest palette index.
extern uint8_t g_index_map[256];
void GfxBuildIndexMap(const uint8_t* colour_table, uint32_t entries);
void GfxCopyIndexedBits(uint8_t* target, const uint8_t* source, uint32_t bytes);
void GfxTranslateIndexedBits(uint8_t* target, const uint8_t* source, uint32_t bytes);
