// The tree-only stand-in for the positioning engine: applies size, move,
// z-order, show and hide to the records, keeps screen rectangles and the
// showing bit right, and sends nothing. The full engine replaces it through
// the applyPositions seam.
#include "vu_core_internal.h"

static void applyOne(PositionRec* r) {
    WindowRec* w = VuWindowOf(r->window);
    if (!w) return;
    int geometry = 0;
    if (r->flags & VU_POS_SIZE) {
        w->cx = (int16_t)r->cx;
        w->cy = (int16_t)r->cy;
        geometry = 1;
    }
    if (r->flags & VU_POS_MOVE) {
        w->x = (int16_t)r->x;
        w->y = (int16_t)r->y;
        geometry = 1;
    }
    if ((r->flags & VU_POS_ZORDER) && w->parent && !VuSameHandle(r->insertBehind, w->handle)) {
        WindowRec* p = w->parent;
        WindowRec* behind = VuWindowOf(r->insertBehind);
        if (r->insertBehind == VU_HWND_TOP || r->insertBehind == VU_HWND_BOTTOM ||
            (behind && behind->parent == p)) {
            VuUnlinkChild(w);
            VuLinkChild(p, w, r->insertBehind);
        }
    }
    if (geometry) VuRecomputeScreenRects(w);
    if (r->flags & VU_POS_SHOW)
        w->style |= VU_STYLE_VISIBLE;
    else if (r->flags & VU_POS_HIDE)
        w->style &= ~VU_STYLE_VISIBLE;
    VuUpdateShowing(w);
}

int VuMinimalPositions(PositionRec* recs, int count) {
    for (int i = 0; i < count; i++) applyOne(&recs[i]);
    return 1;
}

int VuSetWindowPosInternal(VuHandle window, VuHandle insertBehind, int32_t x, int32_t y, int32_t cx,
                           int32_t cy, uint32_t flags) {
    if (!VuWindowOf(window)) return 0;
    PositionRec r = {flags, cy, cx, y, x, insertBehind, window, {0, 0}};
    return g_vu.seams.applyPositions ? g_vu.seams.applyPositions(&r, 1) : VuMinimalPositions(&r, 1);
}

int VuShowRec(WindowRec* w, int show) {
    return VuSetWindowPosInternal(w->handle, 0, 0, 0, 0, 0, show ? VU_POS_SHOW : VU_POS_HIDE);
}
