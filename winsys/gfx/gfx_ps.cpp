// Presentation spaces: creation, copying, the global list, current position
// and the entries that draw nothing.
#include <string.h>

#include "gfx_colour.h"
#include "gfx_dc.h"
#include "gfx_draw.h"
#include "gfx_internal.h"

// Keeps presentation spaces on one doubly linked list, in order of creation, from
// GfxCreatePresSpace until they are freed. The window functions walk that list to reach the spaces
// of one owner, and GfxValidatePresSpace searches it. A space has its own font-id table, colour
// table and regions, but only points at its device context, whose bounds serve as the page size.
PresSpace* g_ps_head;
PresSpace* g_ps_tail;

namespace {

void Append(PresSpace* ps) {
    ps->prev = g_ps_tail;
    ps->next = nullptr;
    if (g_ps_tail)
        g_ps_tail->next = ps;
    else
        g_ps_head = ps;
    g_ps_tail = ps;
}

// Head and tail move only when they point at this space, so one with null links that is not listed
// leaves the list alone.
void Unlink(PresSpace* ps) {
    if (ps->prev)
        ps->prev->next = ps->next;
    else if (g_ps_head == ps)
        g_ps_head = ps->next;
    if (ps->next)
        ps->next->prev = ps->prev;
    else if (g_ps_tail == ps)
        g_ps_tail = ps->prev;
    ps->prev = ps->next = nullptr;
}

void SetBundle(AttrBundle* b) { *b = {7, 0, 2, 5}; }

// The table is a 16-bit count followed by 6-byte entries: one entry takes 8 bytes, three take 20.
// The count is read with memcpy because the byte pointer promises no alignment.
uint32_t FontTableBytes(const uint8_t* t) {
    uint16_t n;
    memcpy(&n, t, 2);
    return (uint32_t)n * 6 + 2;
}

// Falls back to 16 without a device context or when the query returns 0; the second assignment
// discards anything a failed query stored.
int32_t CellCap(DeviceContext* dc, int32_t index) {
    int32_t v = 16;
    if (dc && !GfxQueryDeviceCaps(dc, index, 1, &v)) v = 16;
    return v;
}

}  // namespace

PresSpace* GfxCreatePresSpace(AnchorBlock*, DeviceContext* dc) {
    PresSpace* ps = (PresSpace*)GfxAllocZero(sizeof(PresSpace));
    if (!ps) return nullptr;
    // The space is listed before its tables exist, so each failure path below must unlink it
    // before freeing the record.
    Append(ps);
    // The font-id table with the default logical font as local id 0.
    uint8_t* fonts = (uint8_t*)GfxAllocZero(2 + 6);
    if (!fonts) {
        Unlink(ps);
        GfxFree(ps);
        return nullptr;
    }
    uint16_t entry[3] = {0, 0, g_gfx_links.default_font_index()};
    uint16_t one = 1;
    memcpy(fonts, &one, 2);
    memcpy(fonts + 2, entry, 6);
    ps->font_ids = fonts;
    ps->dc = dc;
    SetBundle(&ps->line);
    ps->chars.colour = 7;
    ps->chars.back_colour = 0;
    ps->chars.mix = 2;
    ps->chars.back_mix = 5;
    // The cell size sits in the upper 16 bits: a width of 8 is stored as 0x80000.
    ps->chars.cell_width = CellCap(dc, CAPS_CHAR_WIDTH) << 16;
    ps->chars.cell_height = CellCap(dc, CAPS_CHAR_HEIGHT) << 16;
    SetBundle(&ps->marker);
    SetBundle(&ps->area);
    SetBundle(&ps->image);
    if (!GfxInitColourTable(ps)) {
        GfxFree(ps->font_ids);
        Unlink(ps);
        GfxFree(ps);
        return nullptr;
    }
    static const int32_t kParams[4] = {1, 1, 0, 0};
    GfxDefaultParamsNoOp(ps, kParams);
    return ps;
}

int GfxDestroyPresSpace(PresSpace* ps) {
    if (!ps) return 0;
    GfxFree(ps->colours);
    GfxFree(ps->font_ids);
    if (ps->visible) GfxFreeRegion(&ps->visible, 0);
    if (ps->clip) GfxFreeRegion(&ps->clip, 0);
    Unlink(ps);
    GfxFree(ps);
    return 1;
}

int GfxFreePresSpace(PresSpace* ps) {
    if (!ps) return 0;
    Unlink(ps);
    GfxFree(ps);
    return 1;
}

// Gives dst the attributes of src and its own copies of both tables, while dst keeps its place in
// the list and ends with no regions. The two must be different spaces, because dst's tables are
// freed before src's are read. If a table cannot be allocated the copy still runs to the end, but
// returns 0.
int GfxCopyPresSpace(PresSpace* dst, const PresSpace* src) {
    if (!dst || !src) return 0;
    int rc = 1;
    GfxFree(dst->font_ids);
    GfxFree(dst->colours);
    // The destination's own regions are not shared with the source; they
    // would be lost under the copy, so free them first.
    if (dst->visible && dst->visible != src->visible) GfxFreeRegion(&dst->visible, 0);
    if (dst->clip && dst->clip != src->clip) GfxFreeRegion(&dst->clip, 0);
    // The memcpy overwrites the links too; without these saved values dst's neighbours and dst
    // would disagree about the list.
    PresSpace* prev = dst->prev;
    PresSpace* next = dst->next;
    memcpy(dst, src, sizeof(PresSpace));
    dst->prev = prev;
    dst->next = next;
    // These four now hold src's pointers. Clearing them keeps a failed allocation from leaving
    // both spaces owning one block, which would then be freed twice.
    dst->visible = nullptr;
    dst->clip = nullptr;
    dst->font_ids = nullptr;
    dst->colours = nullptr;
    if (src->font_ids) {
        uint32_t n = FontTableBytes(src->font_ids);
        dst->font_ids = (uint8_t*)GfxAlloc(n);
        if (dst->font_ids)
            memcpy(dst->font_ids, src->font_ids, n);
        else
            rc = 0;
    }
    if (src->colours) {
        size_t n = (size_t)src->colour_count * sizeof(ColourEntry);
        dst->colours = (ColourEntry*)GfxAlloc(n);
        if (dst->colours)
            memcpy(dst->colours, src->colours, n);
        else
            rc = 0;
    }
    if (dst->dc) {
        Rect all = {0, 0, dst->dc->bounds.right - dst->dc->bounds.left,
                    dst->dc->bounds.top - dst->dc->bounds.bottom};
        // Clears the whole page, measured from 0,0, to the background; the colour mode tested is
        // the one just copied from src.
        GfxFillRect(dst, &all, dst->colour_mode == CT_MODE_RGB ? 0xFFFFFF : CLR_DEFAULT_BG);
    }
    return rc;
}

// A null space gives -1, while a space without a device context gives null, so callers must tell
// the two apart.
DeviceContext* GfxQueryDeviceContext(PresSpace* ps) {
    return ps ? ps->dc : (DeviceContext*)(intptr_t)-1;
}

// Success is 8, not 1; test the result against zero.
int GfxQueryPageSize(PresSpace* ps, int32_t* size) {
    if (!ps || !size || !ps->dc) return 0;
    size[0] = ps->dc->bounds.right - ps->dc->bounds.left;
    size[1] = ps->dc->bounds.top - ps->dc->bounds.bottom;
    return 8;
}

// Left and bottom stay fixed and the opposite edges move. The bounds belong to the device context,
// so other spaces using it see the new size as well.
int GfxSetPageSize(PresSpace* ps, const int32_t* size, uint32_t options) {
    if (!ps || !size || !ps->dc || !(options & 0x100)) return 0;
    ps->dc->bounds.right = ps->dc->bounds.left + size[0];
    ps->dc->bounds.top = ps->dc->bounds.bottom + size[1];
    return 1;
}

// Compares addresses without reading through ps, so a pointer to a space already freed can be
// tested.
PresSpace* GfxValidatePresSpace(PresSpace* ps) {
    if (!ps) return nullptr;
    for (PresSpace* p = g_ps_head; p; p = p->next)
        if (p == ps) return ps;
    return nullptr;
}

// Copies the region's bands into each space, so the caller keeps its region. Spaces that have no
// visible region do not gain one.
void GfxSetWindowVisibleRegion(WindowRec* window, Region* region) {
    for (PresSpace* p = g_ps_head; p; p = p->next)
        if (p->owner == window && p->visible)
            GfxCombineRegion(p->visible, region, nullptr, CRGN_COPY);
}

void GfxOffsetWindowRegions(WindowRec* window, const int32_t* offset) {
    for (PresSpace* p = g_ps_head; p; p = p->next) {
        if (p->owner != window) continue;
        if (p->visible) GfxOffsetRegion(p->visible, offset);
        if (p->clip) GfxOffsetRegion(p->clip, offset);
    }
}

int GfxQueryCurrentPosition(PresSpace* ps, Point* out) {
    if (!ps || !out) return 0;
    *out = ps->position;
    return 1;
}

int GfxMoveTo(PresSpace* ps, const Point* p) {
    if (!ps || !p) return 0;
    int rc = 1;
    // A printer context also gets the move as a recorded order. The position changes even if
    // recording fails; only the return value tells.
    if (GfxIsPrinterDc(ps->dc)) rc = GfxRecordPointOrder(ps, 33, p);
    ps->position = *p;
    return rc;
}

int GfxSetCurrentPosition(PresSpace* ps, const Point* p) { return GfxMoveTo(ps, p); }

// These entries ignore their arguments and return 0, so a caller cannot read that 0 as a sign that
// something went wrong.
int GfxOrder129NoOp(PresSpace*, int32_t, const Point*) { return 0; }
int GfxOrder243NoOp(PresSpace*, int32_t, const void*, uint32_t, uint32_t) { return 0; }
int GfxOrder34NoOp(PresSpace*, int32_t, int32_t, int32_t, int32_t) { return 0; }
int GfxOrder163NoOp(PresSpace*, const Point*, int32_t, int32_t, int32_t) { return 0; }
int GfxOrder135NoOp(void) { return 0; }
int GfxOrder20NoOp(PresSpace*, uint32_t, uint32_t, int32_t, const void*) { return 0; }
int GfxOrder96NoOp(PresSpace*) { return 0; }
int GfxOrder104NoOp(void) { return 0; }
int GfxDefaultParamsNoOp(PresSpace*, const int32_t*) { return 0; }
int GfxBitmapReleaseNoOp(PresSpace*, int32_t) { return 0; }
