// Presentation spaces for windows: painting between VuBeginPaint and
// VuEndPaint, cached ones from VuGetPresSpace, the window's own device
// context.
#include <string.h>

#include "font.h"
#include "gfx_dc.h"
#include "gfx_internal.h"
#include "vu_core_internal.h"
#include "vu_paint.h"

// What VuBeginPaint remembers of a presentation space until VuEndPaint:
// whether it made it and whether it hid the pointer and the text cursor.
struct PaintRecord {
    PresSpace* ps;
    int made;
    int pointerHidden;
    int cursorHidden;
    PaintRecord* next;
};
// Paints still open, newest first. VuBeginPaint pushes a record, and VuEndPaint or
// VuDestroyPresSpacesOf takes it off again.
static PaintRecord* s_paints;

// Unlinks the record of ps and hands it to the caller, who must free it. The result is null for a
// presentation space with no open paint, such as one from VuGetPresSpace that was never passed to
// VuBeginPaint.
static PaintRecord* takeRecord(PresSpace* ps) {
    for (PaintRecord** l = &s_paints; *l; l = &(*l)->next)
        if ((*l)->ps == ps) {
            PaintRecord* r = *l;
            *l = r->next;
            return r;
        }
    return nullptr;
}

void* VuCreateWindowDc(WindowRec* w) {
    DeviceContext* dc = GfxOpenDeviceContext(g_vu.anchor, DC_SCREEN, 0, 0, nullptr, nullptr);
    if (dc) dc->bounds = w->screen;
    return dc;
}

void VuCloseWindowDc(void* dc) { GfxCloseDeviceContext((DeviceContext*)dc); }

// Destroys the presentation spaces owned by w and ends their open paints. The next link is read
// first because p is gone after GfxDestroyPresSpace.
void VuDestroyPresSpacesOf(WindowRec* w) {
    for (PresSpace* p = g_ps_head; p;) {
        PresSpace* next = p->next;
        if (p->owner == w) {
            // A paint cut short by the window's destruction: its VuEndPaint
            // finds nothing, so the pointer it hid is shown here.
            PaintRecord* r = takeRecord(p);
            DeviceContext* dc = p->dc;
            GfxDestroyPresSpace(p);
            // Only a device context made by VuBeginPaint is closed here; otherwise it belongs to
            // the window or the caller.
            if (r && r->made) GfxCloseDeviceContext(dc);
            if (r && r->pointerHidden) g_gfx_links.restore_pointer();
            VuFree(r);
        }
        p = next;
    }
}

static Region* newRegion(void) { return GfxNewRegion(0, nullptr, 0); }

// The font of presentation parameter 15 ("size.face", found through the
// window and its owners) becomes local font 0 of a window's new
// presentation space, with the character box of that point size.
static void applyFontParam(WindowRec* w, PresSpace* ps) {
    char text[64];
    // One byte of the buffer is held back for the terminator written below.
    int32_t n = VuQueryPresParam(w->handle, VU_PP_FONTNAMESIZE, VU_PP_FONTNAMESIZE, nullptr,
                                 sizeof text - 1, text, 0);
    if (n <= 0) return;
    text[n] = 0;
    int32_t size = 0;
    const char* p = text;
    // For "12.Face" size becomes 12 and p ends at "Face". Once size reaches 10000 further digits
    // are skipped without being added, so it cannot overflow.
    for (; *p >= '0' && *p <= '9'; p++)
        if (size < 10000) size = size * 10 + (*p - '0');
    while ((*p >= '0' && *p <= '9') || *p == '.') p++;
    // Without a face name the presentation space keeps the font it was created with.
    if (!*p) return;
    int k = FontFindFace(p, size);
    if (k < 0 || !ps->font_ids) return;
    uint16_t count;
    memcpy(&count, ps->font_ids, 2);
    for (uint16_t i = 0; i < count; i++) {
        // The table is a 16-bit count followed by 6-byte entries, so entry 1 starts at byte 8 and
        // its font index at byte 12.
        uint8_t* e = ps->font_ids + 2 + 6 * i;  // {local id, flags, font index}
        uint16_t id;
        memcpy(&id, e, 2);
        if (id != 0) continue;
        uint16_t index = (uint16_t)k;
        memcpy(e + 4, &index, 2);
        int32_t res[2] = {0, 0};
        GfxQueryDeviceCaps(ps->dc, CAPS_FONT_HRES, 1, &res[0]);
        GfxQueryDeviceCaps(ps->dc, CAPS_FONT_VRES, 1, &res[1]);
        // The cell is 16.16 fixed point and a point is 1/72 inch: size 12 at a resolution of 96
        // gives 16 * 65536 = 1048576. The product is 64-bit because size 400 at 96 would already
        // overflow 32 bits before the division.
        ps->chars.cell_width = (int32_t)((int64_t)size * 65536 * res[0] / 72);
        ps->chars.cell_height = (int32_t)((int64_t)size * 65536 * res[1] / 72);
        FontMatchBitmapSize(ps, 0);
        return;
    }
}

static void toWindow(WindowRec* w, Rect* r) {
    if (VuRectIsEmpty(r))
        VuRectSetEmpty(r);
    else
        VuRectOffset(r, -w->screen.left, -w->screen.bottom);
}

// Moves the window's update region into the presentation space as its clip, cut to what is
// visible, and records what VuEndPaint must undo. With no update region the clip is empty, so the
// caller still gets a presentation space but paints nothing.
PresSpace* VuBeginPaint(VuHandle window, PresSpace* given, Rect* out) {
    WindowRec* w = VuWindowOf(window);
    if (!w) return nullptr;
    Region* update = (Region*)w->updateRegion;
    if (!update) update = newRegion();
    // Detached before anything can fail, so the window is valid on every return below. From here
    // this function owns the region.
    w->updateRegion = 0;
    Region* vis = newRegion();
    if (!update || !vis) {
        if (update) GfxFreeRegion(&update, 0);
        if (vis) GfxFreeRegion(&vis, 0);
        return nullptr;
    }
    VuStdVisibleRegion(w, vis);
    GfxCombineRegion(update, update, vis, CRGN_AND);
    Rect box;
    GfxQueryRegionBox(update, &box);
    if (out) {
        *out = box;
        toWindow(w, out);
    }
    // Allocated before the caller's presentation space is touched, so a failure leaves that one
    // unchanged.
    PaintRecord* rec = (PaintRecord*)VuAlloc(sizeof(PaintRecord));
    PresSpace* ps = given;
    DeviceContext* made = nullptr;
    if (!given && rec) {
        made = (DeviceContext*)VuCreateWindowDc(w);
        ps = made ? GfxCreatePresSpace(g_vu.anchor, made) : nullptr;
        if (ps) applyFontParam(w, ps);
    }
    if (!ps || !rec) {
        // The window is valid without painting, so the loop does not spin.
        if (made) GfxCloseDeviceContext(made);
        VuFree(rec);
        GfxFreeRegion(&update, 0);
        GfxFreeRegion(&vis, 0);
        return nullptr;
    }
    DeviceContext* wdc = (DeviceContext*)w->windowDc;
    if (given) {
        if (ps->clip) GfxFreeRegion(&ps->clip, 0);
        // The caller's visible region is parked in the window DC, which has room for one; a region
        // already there is freed. Without a window DC it is freed, and VuEndPaint makes a new one.
        if (wdc) {
            // The caller's own visible region waits in the window DC.
            if (wdc->region) GfxFreeRegion(&wdc->region, 0);
            wdc->region = ps->visible;
            ps->visible = nullptr;
        } else if (ps->visible) {
            GfxFreeRegion(&ps->visible, 0);
        }
    }
    // Both regions now belong to the presentation space and must not be freed here.
    ps->visible = vis;
    ps->clip = update;
    ps->owner = w;
    rec->ps = ps;
    rec->made = made != nullptr;
    // box is still in screen coordinates, as the pointer needs; only the copy in out was made
    // relative to the window.
    rec->pointerHidden = VuRectIsEmpty(&box) ? 0 : g_gfx_links.exclude_pointer(&box);
    rec->cursorHidden = g_vu.cursorOwner == w && VuShowCursor(w->handle, 0);
    rec->next = s_paints;
    s_paints = rec;
    return ps;
}

// Undoes VuBeginPaint. Validation comes first because ps may have been destroyed together with its
// window during the paint; the answer is then 0.
int VuEndPaint(PresSpace* ps) {
    if (!ps || !GfxValidatePresSpace(ps)) return 0;
    PaintRecord* rec = takeRecord(ps);
    WindowRec* w = ps->owner;
    // The text cursor may have passed to another window during the paint, so it is shown again
    // only if w still owns it.
    if (rec && rec->cursorHidden && w && g_vu.cursorOwner == w) VuShowCursor(w->handle, 1);
    if (rec && rec->pointerHidden) g_gfx_links.restore_pointer();
    if (rec && rec->made) {
        // Read before ps is destroyed, and closed only after the presentation space that uses it.
        DeviceContext* dc = ps->dc;
        GfxDestroyPresSpace(ps);
        GfxCloseDeviceContext(dc);
    } else {
        if (ps->clip) GfxFreeRegion(&ps->clip, 0);
        DeviceContext* wdc =
            w && VuWindowOf(w->handle) == w ? (DeviceContext*)w->windowDc : nullptr;
        if (ps->visible) GfxFreeRegion(&ps->visible, 0);
        // The parked region returns as the container, but its contents are computed afresh below,
        // since the window may have moved or been covered meanwhile.
        if (wdc && wdc->region) {
            ps->visible = wdc->region;
            wdc->region = nullptr;
        } else {
            ps->visible = newRegion();
        }
        if (w && ps->visible) VuStdVisibleRegion(w, ps->visible);
    }
    VuFree(rec);
    return 1;
}

// Unlike VuBeginPaint, this draws through the window's own device context, so releasing the
// presentation space leaves that context open. A window without one gets null.
PresSpace* VuGetPresSpace(VuHandle window) {
    WindowRec* w = VuWindowOf(window);
    if (!w || !w->windowDc) return nullptr;
    PresSpace* ps = GfxCreatePresSpace(g_vu.anchor, (DeviceContext*)w->windowDc);
    if (!ps) return nullptr;
    applyFontParam(w, ps);
    // The owner lets VuDestroyPresSpacesOf find the presentation space when the window goes.
    ps->owner = w;
    ps->visible = newRegion();
    if (!ps->visible) {
        GfxDestroyPresSpace(ps);
        return nullptr;
    }
    VuStdVisibleRegion(w, ps->visible);
    return ps;
}

// One that went with its window's destruction is no longer there to free.
int VuReleasePresSpace(PresSpace* ps) { return GfxDestroyPresSpace(GfxValidatePresSpace(ps)); }

DeviceContext* VuQueryWindowDC(VuHandle window) {
    WindowRec* w = VuWindowOf(window);
    return w ? (DeviceContext*)w->windowDc : nullptr;
}

// Answers 1 whenever an update region exists, even if nothing of it is visible and out comes back
// empty. The window stays invalid.
int VuQueryUpdateRect(VuHandle window, Rect* out) {
    WindowRec* w = VuWindowOf(window);
    if (!w || !out) return 0;
    Region* u = (Region*)w->updateRegion;
    if (!u) {
        VuRectSetEmpty(out);
        return 0;
    }
    Region* vis = newRegion();
    if (vis) {
        VuStdVisibleRegion(w, vis);
        // This trims the stored region itself, not a copy, so hidden parts are dropped from the
        // window's pending update.
        GfxCombineRegion(u, u, vis, CRGN_AND);
        GfxFreeRegion(&vis, 0);
    }
    GfxQueryRegionBox(u, out);
    toWindow(w, out);
    return 1;
}

// VuBeginPaint detaches the update region even when it returns null, and VuEndPaint accepts null,
// so w is validated either way.
void VuValidateRec(WindowRec* w) { VuEndPaint(VuBeginPaint(w->handle, nullptr, nullptr)); }
