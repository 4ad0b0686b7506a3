// Presentation spaces for windows: painting between VuBeginPaint and
// VuEndPaint, cached ones from VuGetPresSpace, the window's own device
// context.
#include "gfx_dc.h"
#include "gfx_internal.h"
#include "vu_core_internal.h"
#include "vu_paint.h"

// What VuBeginPaint remembers of a presentation space until VuEndPaint:
// whether it made it and whether it hid the pointer.
struct PaintRecord {
    PresSpace* ps;
    int made;
    int pointerHidden;
    PaintRecord* next;
};
// Paints begun and not yet ended, newest first. VuBeginPaint adds a record, and VuEndPaint or
// VuDestroyPresSpacesOf takes it out and frees it.
static PaintRecord* s_paints;

// Unlinks the record and hands it to the caller, who must free it. Walking by the address of each
// link lets the head be removed like any other. Null means ps has no paint under way, as with a
// space from VuGetPresSpace.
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

void VuDestroyPresSpacesOf(WindowRec* w) {
    for (PresSpace* p = g_ps_head; p;) {
        // Read before p may be destroyed below.
        PresSpace* next = p->next;
        if (p->owner == w) {
            PaintRecord* r = takeRecord(p);
            DeviceContext* dc = p->dc;
            GfxDestroyPresSpace(p);
            // Only a DC that VuBeginPaint opened is closed here; a space from VuGetPresSpace sits
            // on the window's own DC, which must stay open.
            if (r && r->made) GfxCloseDeviceContext(dc);
            VuFree(r);
        }
        p = next;
    }
}

static Region* newRegion(void) { return GfxNewRegion(0, nullptr, 0); }

// Screen to window coordinates: with the window's screen left 100 and bottom 50, a rectangle
// starting at 120, 60 becomes 20, 10. An empty one is normalized instead of shifted.
static void toWindow(WindowRec* w, Rect* r) {
    if (VuRectIsEmpty(r))
        VuRectSetEmpty(r);
    else
        VuRectOffset(r, -w->screen.left, -w->screen.bottom);
}

// Detaches the window's update region, cuts it to what is visible and makes it the clip of the
// space. Without an update region the clip is empty, but a space is still returned. The box in out
// is in window coordinates.
PresSpace* VuBeginPaint(VuHandle window, PresSpace* given, Rect* out) {
    WindowRec* w = VuWindowOf(window);
    if (!w) return nullptr;
    Region* update = (Region*)w->updateRegion;
    if (!update) update = newRegion();
    // From here the local pointer owns the region, so each exit must free it or pass it on to
    // ps->clip.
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
    PaintRecord* rec = (PaintRecord*)VuAlloc(sizeof(PaintRecord));
    PresSpace* ps = given;
    DeviceContext* made = nullptr;
    // No DC is opened unless there is a record to remember it by; VuEndPaint could not tell that
    // it has to close it.
    if (!given && rec) {
        made = (DeviceContext*)VuCreateWindowDc(w);
        ps = made ? GfxCreatePresSpace(g_vu.anchor, made) : nullptr;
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
        if (wdc) {
            // The caller's own visible region waits in the window DC.
            if (wdc->region) GfxFreeRegion(&wdc->region, 0);
            wdc->region = ps->visible;
            ps->visible = nullptr;
        } else if (ps->visible) {
            GfxFreeRegion(&ps->visible, 0);
        }
    }
    ps->visible = vis;
    ps->clip = update;
    ps->owner = w;
    rec->ps = ps;
    rec->made = made != nullptr;
    // The box is still in screen coordinates here. For an empty box the pointer is left alone and
    // 0 is recorded, so VuEndPaint does not restore it.
    rec->pointerHidden = VuRectIsEmpty(&box) ? 0 : g_gfx_links.exclude_pointer(&box);
    rec->next = s_paints;
    s_paints = rec;
    return ps;
}

int VuEndPaint(PresSpace* ps) {
    if (!ps || !GfxValidatePresSpace(ps)) return 0;
    PaintRecord* rec = takeRecord(ps);
    if (rec && rec->pointerHidden) g_gfx_links.restore_pointer();
    WindowRec* w = ps->owner;
    if (rec && rec->made) {
        // Fetched first, because the space is gone by the time its DC is closed.
        DeviceContext* dc = ps->dc;
        GfxDestroyPresSpace(ps);
        GfxCloseDeviceContext(dc);
    } else {
        if (ps->clip) GfxFreeRegion(&ps->clip, 0);
        DeviceContext* wdc =
            w && VuWindowOf(w->handle) == w ? (DeviceContext*)w->windowDc : nullptr;
        if (ps->visible) GfxFreeRegion(&ps->visible, 0);
        if (wdc && wdc->region) {
            ps->visible = wdc->region;
            wdc->region = nullptr;
        } else {
            ps->visible = newRegion();
        }
        // Recomputed for the window as it is now, since it may have been moved or covered while
        // painting.
        if (w && ps->visible) VuStdVisibleRegion(w, ps->visible);
    }
    VuFree(rec);
    return 1;
}

PresSpace* VuGetPresSpace(VuHandle window) {
    WindowRec* w = VuWindowOf(window);
    if (!w || !w->windowDc) return nullptr;
    // Shares the window's own DC, so releasing the space must not close it.
    PresSpace* ps = GfxCreatePresSpace(g_vu.anchor, (DeviceContext*)w->windowDc);
    if (!ps) return nullptr;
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

// Answers 0 with an empty rectangle when nothing awaits painting. Otherwise it answers 1, even if
// the visible part turns out empty.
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
        // The result goes back into the window's stored region, so this query also trims hidden
        // parts from the pending update.
        GfxCombineRegion(u, u, vis, CRGN_AND);
        GfxFreeRegion(&vis, 0);
    }
    GfxQueryRegionBox(u, out);
    toWindow(w, out);
    return 1;
}

// Beginning a paint already detaches the update region, so nothing needs drawing. If no space
// could be made, VuEndPaint gets null and just answers 0.
void VuValidateRec(WindowRec* w) { VuEndPaint(VuBeginPaint(w->handle, nullptr, nullptr)); }
