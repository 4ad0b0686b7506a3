// Clip regions of presentation spaces. A selected clip region is held in
// device coordinates (presentation-space coordinates plus the device
// context's origin) and handed back in presentation-space coordinates.
#include <string.h>

#include "gfx_colour.h"
#include "gfx_dc.h"
#include "gfx_internal.h"
#include "gfx_region.h"

namespace {

// Escape sub-codes of a clip change on a printer.
enum : uint8_t {
    CLIP_ESC_RECTS = 16,
    CLIP_ESC_NONE = 17,
};

void Put32(uint8_t* p, uint32_t v) { memcpy(p, &v, 4); }

// Records the new clip (in presentation-space coordinates) as escape 65237:
// byte 0, the sub-code, a 32-bit count and the rectangles; an empty list
// still carries one all-zero rectangle. 1 recorded, 0 failed.
// A region already selected is in device coordinates: shift it by minus
// the origin on the way out.
int RecordClip(PresSpace* ps, Region* rgn, int32_t dx, int32_t dy) {
    uint32_t count = 0;
    if (rgn && !GfxForEachRect(rgn, nullptr, [&](const Rect&) { count++; })) return 0;
    uint32_t slots = count ? count : 1;
    uint32_t len = 6 + 16 * slots;
    uint8_t* buf = (uint8_t*)GfxAllocZero(len);
    if (!buf) return 0;
    buf[1] = rgn ? CLIP_ESC_RECTS : CLIP_ESC_NONE;
    Put32(buf + 2, count);
    if (count) {
        uint8_t* out = buf + 6;
        uint32_t left = count;
        GfxForEachRect(rgn, nullptr, [&](const Rect& c) {
            if (!left) return;
            Rect r = {c.left - dx, c.bottom - dy, c.right - dx, c.top - dy};
            memcpy(out, &r, 16);
            out += 16;
            left--;
        });
    }
    int rc = GfxRecordOrder(GfxPsJournal(ps), ORD_ESCAPE, len, buf);
    GfxFree(buf);
    return rc;
}

}  // namespace

uint32_t GfxSetClipRegion(PresSpace* ps, uint32_t handle, uint32_t* previous) {
    if (!ps || !ps->dc) return 0;
    // A handle that names no region is refused: the current clip stays.
    Region* rgn = nullptr;
    if (handle) {
        rgn = GfxRegionFromHandle(handle);
        if (!rgn) return 0;
    }
    int32_t origin[2] = {ps->dc->bounds.left, ps->dc->bounds.bottom};
    bool selected = rgn && rgn == ps->clip;
    if (GfxIsPrinterDc(ps->dc) &&
        !RecordClip(ps, rgn, selected ? origin[0] : 0, selected ? origin[1] : 0))
        return 0;
    int32_t back[2] = {-origin[0], -origin[1]};
    if (ps->clip) GfxOffsetRegion(ps->clip, back);
    if (previous) *previous = ps->clip ? ps->clip->handle : 0;
    ps->clip = rgn;
    if (!rgn) return RGN_EMPTY;
    if (GfxRegionComplexity(rgn) != RGN_EMPTY) GfxOffsetRegion(rgn, origin);
    return GfxRegionComplexity(rgn);
}

uint32_t GfxQueryClipRegion(PresSpace* ps) { return (ps && ps->clip) ? ps->clip->handle : 0; }

Region* GfxEffectiveClipRegion(PresSpace* ps) {
    if (!ps || !ps->visible) return nullptr;
    Region* r = GfxNewRegion(0, nullptr, 0);
    if (!r) return nullptr;
    uint32_t rc = ps->clip ? GfxCombineRegion(r, ps->visible, ps->clip, CRGN_AND)
                           : GfxCombineRegion(r, ps->visible, nullptr, CRGN_COPY);
    if (rc == RGN_ERROR) GfxFreeRegion(&r, 0);
    return r;
}
