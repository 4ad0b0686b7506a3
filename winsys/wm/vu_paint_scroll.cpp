// Scrolling a window: the pixels that stay visible are moved on the screen,
// only what cannot be moved is exposed.
#include "vu_core_internal.h"
#include "vu_paint.h"

static void sendMoveToDescendants(WindowRec* w) {
    WindowList* l = VuBeginWindowList(w->topChild, 1 | 2);
    if (!l) return;
    for (WindowRec** p = VuWindowListItems(l); *p != (WindowRec*)(uintptr_t)1; p++)
        if (*p && ((*p)->cls->style & VU_CLASS_MOVENOTIFY)) VuSendToRec(*p, VM_MOVE, 0, 0);
    VuEndWindowList(l);
}

int32_t VuScrollWindow(VuHandle window, int32_t dx, int32_t dy, const Rect* scroll,
                       const Rect* clip, Region* update, Rect* updateRect, uint32_t flags) {
    WindowRec* w = VuWindowOf(window);
    if (!w) return 0;
    if (dx == 0 && dy == 0) {
        if (update) GfxSetRegionEmpty(update);
        if (updateRect) VuRectSetEmpty(updateRect);
        return 1;
    }
    // The cursor's pixels move with the others; erased first, it is drawn
    // again where they went.
    int cursorHidden = g_vu.cursorOwner == w && VuShowCursor(w->handle, 0);
    if (cursorHidden) VuOffsetCursor(dx, dy, 0);
    Rect whole = {0, 0, w->cx, w->cy};
    Rect src, dst, c = clip ? *clip : whole;
    VuRectIntersect(&src, scroll ? scroll : &whole, &c);
    Rect moved = src;
    VuRectOffset(&moved, dx, dy);
    VuRectIntersect(&dst, &c, &moved);
    VuRectOffset(&src, w->screen.left, w->screen.bottom);
    VuRectOffset(&dst, w->screen.left, w->screen.bottom);

    Region* v = GfxNewRegion(0, nullptr, 0);
    Region* s = GfxNewRegion(1, &src, 0);
    Region* d = GfxNewRegion(1, &dst, 0);
    Region* m = GfxNewRegion(0, nullptr, 0);
    uint32_t complexity = RGN_EMPTY;
    if (v && s && d && m) {
        VuVisibleRegion(w, v, !(flags & 1), (w->style & VU_STYLE_CLIPSIBLINGS) != 0);
        GfxCombineRegion(s, s, v, CRGN_AND);
        GfxCombineRegion(d, d, v, CRGN_AND);
        const int32_t off[2] = {dx, dy};
        GfxCombineRegion(m, s, nullptr, CRGN_COPY);
        GfxOffsetRegion(m, off);
        GfxCombineRegion(m, m, d, CRGN_AND);
        VuMovePixels(m, dx, dy);
        // s becomes the exposed area: what was scrolled away, and the part of
        // the destination that no moved pixel reached (its source could not
        // be seen, or lay outside a scroll rectangle smaller than the clip).
        GfxCombineRegion(s, s, d, CRGN_OR);
        complexity = GfxCombineRegion(s, s, m, CRGN_DIFF);
        if (w->updateRegion) GfxOffsetRegion((Region*)w->updateRegion, off);
        const int32_t back[2] = {-w->screen.left, -w->screen.bottom};
        if (update) {
            GfxCombineRegion(update, s, nullptr, CRGN_COPY);
            GfxOffsetRegion(update, back);
        }
        if (updateRect) {
            GfxQueryRegionBox(s, updateRect);
            if (VuRectIsEmpty(updateRect))
                VuRectSetEmpty(updateRect);
            else
                VuRectOffset(updateRect, back[0], back[1]);
        }
        if (flags & 1) {
            for (WindowRec* ch = w->topChild; ch; ch = ch->nextSibling) {
                ch->x = (int16_t)(ch->x + dx);
                ch->y = (int16_t)(ch->y + dy);
                VuOffsetSubtree(ch, dx, dy, 1);
            }
            VuRefreshPresSpaces(w, !(w->style & VU_STYLE_CLIPCHILDREN));
        }
    }
    uint32_t hit = 0;
    if (s && (flags & 2)) hit = VuInvalidateIn(w, s, flags & 1);
    if (v) GfxFreeRegion(&v, 0);
    if (s) GfxFreeRegion(&s, 0);
    if (d) GfxFreeRegion(&d, 0);
    if (m) GfxFreeRegion(&m, 0);
    VuHandle h = w->handle;
    if (flags & 1) sendMoveToDescendants(w);
    if ((hit & VU_INVALID_SYNCPAINT) && VuWindowOf(h) == w) VuSyncPaintPass(w);
    if (cursorHidden && VuWindowOf(h) == w && g_vu.cursorOwner == w) VuShowCursor(h, 1);
    return (int32_t)complexity;
}
