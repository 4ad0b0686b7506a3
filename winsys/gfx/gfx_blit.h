// The memory-bitmap block-transfer engine of the printing path: transfers,
// fills and bitmap drawing into 8-bit indexed and 24-bit band bitmaps, with
// one of ten raster operations.
#pragma once
#include <stdint.h>

#include "gfx_bitmap.h"
#include "gfx_driver.h"

// Raster-operation codes the engine carries out (bits 0-7 of the request's
// raster-operation word). D target, S source, P pattern.
enum : uint32_t {
    MEMROP_D_AND_NOT_S = 0x22,
    MEMROP_NOT_S = 0x33,
    MEMROP_D_XOR_P = 0x5A,
    MEMROP_D_XOR_S = 0x66,
    MEMROP_D_AND_S = 0x88,
    MEMROP_D_XOR_S_XOR_P = 0x96,
    MEMROP_S = 0xCC,
    MEMROP_P_WHERE_S = 0xE2,
    MEMROP_D_OR_S = 0xEE,
    MEMROP_P = 0xF0,
    // Bit 8: the source is read mirrored vertically.
    MEMROP_MIRROR = 0x100,
};

// Sizes of the work buffers a print job holds while it runs.
enum {
    MEMBLT_ROW_BUFFER_BYTES = 13500,
    MEMBLT_PATTERN_ROW_BYTES = 13500,
    MEMBLT_EXPANSION_BYTES = 6144,
    // Converted and expanded rows start this far into the row buffer.
    MEMBLT_ROW_START = 32,
};

// 0 done (also for a foreground mix of 5 and an empty clipped rectangle), -1
// refused with the target untouched. Runs with interrupts disabled.
int32_t GfxMemBlt(DriverRequest* r);

// The print job's work buffers: the row buffer, the pattern row, the
// expansion table and the colour cube (built from the current palette). 1
// done, 0 out of memory (nothing held).
int GfxMemBltAllocBuffers(void);
void GfxMemBltFreeBuffers(void);
// 1 while the buffers are held.
int GfxMemBltHasBuffers(void);
// The row loops use vectors up to the given width (0 none, 1 SSE2, 2 AVX2),
// no wider than the processor has; they start with the widest. Returns the
// width in use. Tests compare the widths with each other.
int GfxMemBltUseVectors(int level);
