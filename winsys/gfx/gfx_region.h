// Regions: sets of pixels kept as horizontal bands of x intervals, the set
// operations on them, enumeration of their rectangles and the handle-based
// calls other programs use.
#pragma once
#include <stdint.h>

#include "vu_types.h"  // Rect

// Band data: bands in increasing y, each
//   n, y bottom (inclusive), y top (exclusive), n x values, n again
// as 16-bit values. The first band starts at -32768, the last ends at 32767.
struct Region {
    uint16_t dataSize;  // bytes of band data in use
    uint16_t bandCount;
    int16_t* bands;   // owned by the region
    uint32_t handle;  // never reused; 0 means no region
    Region* next;     // global list of all regions
    Region* prev;
};

// Batch enumeration record: callers ask for 8 at a time.
struct RegionEnumControl {
    uint32_t first;     // 1-based index of the first rectangle wanted (low 16 bits)
    uint32_t count;     // rectangles wanted (low 16 bits)
    uint32_t returned;  // out
    uint32_t order;     // 1..4, see GfxEnumRegionRects
};

// Complexity codes.
enum {
    RGN_ERROR = 0,
    RGN_EMPTY = 1,
    RGN_RECT = 2,
    RGN_COMPLEX = 3,
};

// Combine modes.
enum {
    CRGN_OR = 1,
    CRGN_COPY = 2,
    CRGN_XOR = 4,
    CRGN_AND = 6,
    CRGN_DIFF = 7,
};

// Flags of GfxNewRegion: 0 and 1 are plain; 2 puts the band data in the shared
// scratch block (only the combine's own work region does that).
enum { RGN_NEW_SCRATCH = 2 };

struct PresSpace;

Region* GfxNewRegion(uint32_t count, const Rect* rects, uint32_t flags);
uint32_t GfxCombineRegion(Region* dst, Region* src1, Region* src2, uint32_t mode);
uint32_t GfxSetRegionRects(Region* rgn, uint32_t count, const Rect* rects);
uint32_t GfxSetRegionEmpty(Region* rgn);
uint32_t GfxFreeRegion(Region** rgn, uint32_t flags);
uint32_t GfxOffsetRegion(Region* rgn, const int32_t offset[2]);
uint32_t GfxQueryRegionBox(const Region* rgn, Rect* out);
uint32_t GfxEnumRegionRects(const Region* rgn, const Rect* bound, RegionEnumControl* ctl,
                            Rect* out);
Region* GfxRegionFromHandle(uint32_t handle);
// Complexity of a region derived from its data size (1 for null).
uint32_t GfxRegionComplexity(const Region* rgn);

// Handle-based calls; the presentation space is accepted and not used.
uint32_t GfxCreateRegion(PresSpace* ps, uint32_t count, const Rect* rects);
uint32_t GfxDestroyRegion(PresSpace* ps, uint32_t handle);
uint32_t GfxSetRegion(PresSpace* ps, uint32_t handle, uint32_t count, const Rect* rects);
uint32_t GfxOffsetRegionHandle(PresSpace* ps, uint32_t handle, const int32_t offset[2]);

// Clipping. The clip region of a presentation space is held in device
// coordinates while selected.
// Selects the region named by handle (0: none) as the clip region; the
// previous one comes back through previous in presentation-space
// coordinates. Answers the new clip's complexity (1 for none), or 0 for a
// null presentation space, a handle that names no region (the clip stays),
// or a printer recording that could not be made.
uint32_t GfxSetClipRegion(PresSpace* ps, uint32_t handle, uint32_t* previous);
uint32_t GfxQueryClipRegion(PresSpace* ps);
// A new region: the visible region AND the clip region (null without a
// visible region or memory).
Region* GfxEffectiveClipRegion(PresSpace* ps);
