// Update regions, visible regions, invalidation and the synchronous paint
// pass. Regions are in screen coordinates throughout.
#include "vu_paint.h"

#include "gfx_dc.h"
#include "gfx_driver.h"
#include "gfx_internal.h"
#include "vu_core_internal.h"

// Turns window positions, styles and stacking order into regions that say what shows, what is
// stale and who paints next. Invalidation moves a rectangle or region to the screen, cuts it to
// the visible part and spreads it through the window tree, where pieces gather in each window's
// updateRegion. A synchronous pass then sends VM_PAINT from parent to child, while other windows
// keep their update region for the loop. The rest keeps cached screen state in step when windows
// move: pixels, update regions, DC bounds and presentation spaces.
static int visible(WindowRec* w) { return (w->style & VU_STYLE_VISIBLE) != 0; }

// Edges are half open, so rectangles that only touch do not meet: one ending at right 100 and one
// starting at left 100 give 0.
static int meets(const Rect& a, const Rect& b) {
    return a.left < b.right && b.left < a.right && a.bottom < b.top && b.bottom < a.top;
}

static int isEmpty(const Region* r) { return GfxRegionComplexity(r) == RGN_EMPTY; }

void VuFreeUpdateRegion(WindowRec* w) {
    Region* r = (Region*)w->updateRegion;
    if (r) GfxFreeRegion(&r, 0);
    w->updateRegion = 0;
}

// Climbs from w to the root, shifting the rectangle into each parent's coordinates and clipping it
// there. A 50 x 40 window at 20,30 in a parent at 100,100 becomes 20..70 x 30..70, then 120..170 x
// 130..170 on the screen. Failure has a side effect: w's update region is freed.
int VuClippedRect(WindowRec* w, Rect* out) {
    Rect r = {0, 0, w->cx, w->cy};
    WindowRec* v = w;
    for (; v->parent; v = v->parent) {
        if (!visible(v)) goto fail;
        VuRectOffset(&r, v->x, v->y);
        {
            Rect p = {0, 0, v->parent->cx, v->parent->cy};
            if (!VuRectIntersect(&r, &r, &p)) goto fail;
        }
    }
    VuRectOffset(&r, v->x, v->y);
    if (r.left >= r.right || r.bottom >= r.top) goto fail;
    *out = r;
    return 1;
fail:
    // A window that cannot be seen drops its pending paint.
    VuFreeUpdateRegion(w);
    *out = Rect{0, 0, 0, 0};
    return 0;
}

// out = out - the screen rectangle of c; answers whether out is still not empty.
static int subtract(Region* out, WindowRec* c, Region* tmp) {
    GfxSetRegionRects(tmp, 1, &c->screen);
    return GfxCombineRegion(out, out, tmp, CRGN_DIFF) != RGN_EMPTY;
}

// Starts from the clipped rectangle and cuts away visible windows that lie above, stopping as soon
// as nothing is left. Answers 0 with an empty region when nothing shows.
int VuVisibleRegion(WindowRec* w, Region* out, int excludeChildren, int excludeSiblings) {
    Rect clip;
    if (!visible(w) || !VuClippedRect(w, &clip)) {
        GfxSetRegionEmpty(out);
        return 0;
    }
    GfxSetRegionRects(out, 1, &clip);
    Region* tmp = GfxNewRegion(0, nullptr, 0);
    if (!tmp) return 1;  // out of memory: the region covers too much
    int answer = 1;
    if (excludeChildren)
        for (WindowRec* c = w->topChild; c && answer; c = c->nextSibling)
            if (visible(c) && meets(c->screen, clip)) answer = subtract(out, c, tmp);
    // Siblings are listed from the top down, so the walk stops at v: only those above it can cover
    // it. Ancestors' siblings cover w too, hence the climb.
    for (WindowRec* v = w; answer && v->parent; v = v->parent) {
        if (excludeSiblings)
            for (WindowRec* s = v->parent->topChild; s && s != v && answer; s = s->nextSibling)
                if (visible(s) && meets(s->screen, clip)) answer = subtract(out, s, tmp);
        // The caller's flag counts for w alone; from here on each ancestor's own style decides
        // whether its siblings are cut out.
        excludeSiblings = (v->parent->style & VU_STYLE_CLIPSIBLINGS) != 0;
    }
    GfxFreeRegion(&tmp, 0);
    if (answer && isEmpty(out)) answer = 0;
    return answer;
}

// Besides filling out, this passes the result to GfxSetWindowVisibleRegion, so a call made just to
// measure also updates the window's own record.
int VuStdVisibleRegion(WindowRec* w, Region* out) {
    int answer = VuVisibleRegion(w, out, (w->style & VU_STYLE_CLIPCHILDREN) != 0,
                                 (w->style & VU_STYLE_CLIPSIBLINGS) != 0);
    GfxSetWindowVisibleRegion(w, out);
    return answer;
}

Region* VuScreenRectRegion(WindowRec* w) { return GfxNewRegion(1, &w->screen, 0); }

// Consumes r as it goes: windows that clip take their visible part out of it, so the caller must
// pass a region it can spare. Children go before w, topmost first, so that lower windows and the
// parent receive only what is left.
uint32_t VuInvalidateIn(WindowRec* w, Region* r, int descend) {
    Rect box;
    if (!visible(w) || GfxQueryRegionBox(r, &box) == RGN_EMPTY || !meets(w->screen, box)) return 0;
    uint32_t answer = 0;
    if (descend)
        for (WindowRec* c = w->topChild; c; c = c->nextSibling) answer |= VuInvalidateIn(c, r, 1);
    // Only the part inside the window is kept, so that a window is never
    // asked to paint for pixels outside it.
    Region* part = GfxNewRegion(1, &w->screen, 0);
    if (part) {
        GfxCombineRegion(part, part, r, CRGN_AND);
        Region* u = (Region*)w->updateRegion;
        // Ownership of part ends here: it is either merged into the existing update region and
        // freed, or becomes the update region itself.
        if (u) {
            GfxCombineRegion(u, u, part, CRGN_OR);
            GfxFreeRegion(&part, 0);
        } else {
            u = part;
        }
        if (isEmpty(u)) {
            // u is stored in updateRegion just below, so this depends on GfxFreeRegion clearing
            // the pointer it is given; no pending paint is represented by 0, not by an empty
            // region.
            GfxFreeRegion(&u, 0);
        } else if (w->style & VU_STYLE_SYNCPAINT) {
            answer |= VU_INVALID_SYNCPAINT;
        }
        w->updateRegion = u;
    }
    // Windows below w and w's parent keep what w covers.
    if ((w->style & VU_STYLE_CLIPSIBLINGS) ||
        (w->parent && (w->parent->style & VU_STYLE_CLIPCHILDREN))) {
        Region* v = GfxNewRegion(0, nullptr, 0);
        if (v) {
            VuStdVisibleRegion(w, v);
            GfxCombineRegion(r, r, v, CRGN_DIFF);
            GfxFreeRegion(&v, 0);
        }
    }
    return answer;
}

// Region of a rectangle or region given in window coordinates (0: the whole
// window), moved to the screen.
static Region* screenRegionOf(WindowRec* w, const Rect* rect, Region* region) {
    Region* r;
    if (region) {
        r = GfxNewRegion(0, nullptr, 0);
        // Works on a copy, because the offset below and later invalidation change the region while
        // the caller's must stay as it was.
        if (r) GfxCombineRegion(r, region, nullptr, CRGN_COPY);
    } else {
        Rect whole = {0, 0, w->cx, w->cy};
        r = GfxNewRegion(1, rect ? rect : &whole, 0);
    }
    if (r) {
        const int32_t off[2] = {w->screen.left, w->screen.bottom};
        GfxOffsetRegion(r, off);
    }
    return r;
}

// Answers 0 only for an unknown window; when memory runs out nothing is added, yet the paint pass
// still runs and the answer is 1.
static int invalidate(VuHandle window, const Rect* rect, Region* region, int children) {
    WindowRec* w = VuWindowOf(window);
    if (!w) return 0;
    Region* r = screenRegionOf(w, rect, region);
    Region* v = GfxNewRegion(0, nullptr, 0);
    if (r && v) {
        // The area under the children must stay in r for them to receive it, so they are not cut
        // out here. VuVisibleRegion is called directly to avoid recording this wider region as the
        // window's own.
        if (children && (w->style & VU_STYLE_CLIPCHILDREN))
            VuVisibleRegion(w, v, 0, (w->style & VU_STYLE_CLIPSIBLINGS) != 0);
        else
            VuStdVisibleRegion(w, v);
        GfxCombineRegion(r, r, v, CRGN_AND);
        // A window that does not clip its children paints over them: they
        // are invalidated with it, or their pixels would be lost.
        VuInvalidateIn(w, r, children || !(w->style & VU_STYLE_CLIPCHILDREN));
    }
    if (r) GfxFreeRegion(&r, 0);
    if (v) GfxFreeRegion(&v, 0);
    VuSyncPaintPass(w);
    return 1;
}

int VuInvalidateRect(VuHandle window, const Rect* rect, int includeChildren) {
    return invalidate(window, rect, nullptr, includeChildren);
}

int VuInvalidateRegion(VuHandle window, Region* region, int includeChildren) {
    return invalidate(window, nullptr, region, includeChildren);
}

int VuInvalidateWindow(VuHandle window) { return VuInvalidateRect(window, nullptr, 1); }

// Whether an ancestor that paints over its children still has to paint:
// it goes first, from the loop.
static int ancestorPending(WindowRec* w) {
    for (WindowRec* a = w->parent; a; a = a->parent)
        if (!(a->style & VU_STYLE_CLIPCHILDREN) && a->updateRegion) return 1;
    return 0;
}

// Descends through synchronous windows and those that clip their children; any other window ends
// the pass for its subtree. Only windows on the current queue are painted here.
void VuSyncPaintPass(WindowRec* w) {
    VuHandle h = w->handle;
    if (w->style & VU_STYLE_SYNCPAINT) {
        if (w->updateRegion && w->queue == g_vu.currentQueue &&
            (w == g_vu.desktop || !ancestorPending(w))) {
            VuSendToRec(w, VM_PAINT, 0, 0);
            // The paint procedure may have destroyed w, so the saved handle is looked up again
            // before w is touched.
            if (VuWindowOf(h) != w) return;
        }
    } else if (!(w->style & VU_STYLE_CLIPCHILDREN)) {
        return;
    }
    for (WindowRec* c = w->topChild; c;) {
        // The next sibling is remembered by handle, since painting c may destroy it; if it is
        // gone, the loop ends.
        VuHandle next = c->nextSibling ? c->nextSibling->handle : 0;
        VuSyncPaintPass(c);
        if (VuWindowOf(h) != w) return;
        c = next ? VuWindowOf(next) : 0;
    }
}

void VuRefreshPresSpaces(WindowRec* w, int skipSelf) {
    for (PresSpace* p = g_ps_head; p; p = p->next) {
        WindowRec* o = p->owner;
        if (!o || !p->visible || (skipSelf && o == w) || !VuIsInside(o, w)) continue;
        VuStdVisibleRegion(o, p->visible);
    }
}

// m holds the destination, already on the screen; the source is found by stepping back. With dx
// 10, a target starting at 30 is copied from 20.
void VuMovePixels(Region* m, int32_t dx, int32_t dy) {
    Rect dst;
    if (GfxQueryRegionBox(m, &dst) == RGN_EMPTY) return;
    Rect src = dst;
    VuRectOffset(&src, -dx, -dy);
    int hidden = g_gfx_links.exclude_pointer(&src);
    // The second exclusion is tried only if the first hid nothing, so one restore at the end is
    // enough.
    if (!hidden) hidden = g_gfx_links.exclude_pointer(&dst);
    // Source and target may overlap, so the rectangle order follows the direction of the move,
    // lest one copy overwrite pixels a later one still needs. For example, dx -5, dy 0 gives 1 and
    // dx 5, dy -3 gives 4.
    uint32_t order = dx < 0 ? (dy >= 0 ? 1 : 3) : (dy >= 0 ? 2 : 4);
    Rect rects[8];
    for (uint32_t first = 1;; first += 8) {
        RegionEnumControl ctl = {first, 8, 0, order};
        GfxEnumRegionRects(m, &dst, &ctl, rects);
        for (uint32_t i = 0; i < ctl.returned; i++) {
            DriverRequest q = {};
            q.source = DRV_NO_BITMAP;
            q.source_x = rects[i].left - dx;
            q.source_y = rects[i].bottom - dy;
            q.target_x = rects[i].left;
            q.target_y = rects[i].bottom;
            q.width = rects[i].right - rects[i].left;
            q.height = rects[i].top - rects[i].bottom;
            DispCopyScreenRect(&q);
        }
        // A short batch is the last. With exactly 16 rectangles, a third call starting at 17
        // returns none and ends the loop.
        if (ctl.returned < 8) break;
    }
    if (hidden) g_gfx_links.restore_pointer();
}

// Shifts only what is held in screen coordinates; x and y, relative to the parent, are left alone.
static void offsetOne(WindowRec* w, int32_t dx, int32_t dy) {
    VuRectOffset(&w->screen, dx, dy);
    const int32_t off[2] = {dx, dy};
    if (w->updateRegion) GfxOffsetRegion((Region*)w->updateRegion, off);
    if (w->windowDc) ((DeviceContext*)w->windowDc)->bounds = w->screen;
    GfxOffsetWindowRegions(w, off);
}

void VuOffsetSubtree(WindowRec* w, int32_t dx, int32_t dy, int includeSelf) {
    if (includeSelf) offsetOne(w, dx, dy);
    for (WindowRec* c = w->topChild; c; c = c->nextSibling) VuOffsetSubtree(c, dx, dy, 1);
}

void VuUpdateDcBounds(WindowRec* w) {
    if (w->windowDc) ((DeviceContext*)w->windowDc)->bounds = w->screen;
    for (WindowRec* c = w->topChild; c; c = c->nextSibling) VuUpdateDcBounds(c);
}

// ---- the scratch regions ----

static Region* s_scratch[VU_SCRATCH_REGIONS];

// Fills only empty slots, so it can be called again after a failure; regions already made are kept
// even when the answer is 0.
int VuCreateScratchRegions(void) {
    int ok = 1;
    for (Region*& r : s_scratch)
        if (!r && !(r = GfxNewRegion(0, nullptr, 0))) ok = 0;
    return ok;
}

void VuFreeScratchRegions(void) {
    for (Region*& r : s_scratch)
        if (r) GfxFreeRegion(&r, 0);
}

// The regions are shared and stay owned by this table: callers must not free them, and i must be
// below VU_SCRATCH_REGIONS.
Region* VuScratchRegion(int i) { return s_scratch[i]; }
