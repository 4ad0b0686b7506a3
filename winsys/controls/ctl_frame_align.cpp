// Snapping a frame's rectangle to the alignment grid (system values 49, 50).
#include "ctl_internal.h"

// Returns how far edge lies past the nearest grid line, so subtracting it snaps: with grid 8, edge
// 13 gives -3 and lands on 16.
static int32_t gridShift(int32_t edge, int32_t grid) {
    int32_t h = grid / 2;
    int32_t m = (edge + h) % grid;
    return m >= 0 ? m - h : m + h;
}

void CtlFrameAlignRect(VuHandle frame, Rect* rect) {
    WindowRec* w = VuWindowOf(frame);
    if (!w || !rect || (w->style & (0x10u | VU_STYLE_MINIMIZED))) return;
    int32_t gx = VuQuerySysValue(g_vu.anchor, 49), gy = VuQuerySysValue(g_vu.anchor, 50);
    // Both edges move by the left edge's shift, so the width survives; a step of 1 or less, zero
    // included, is skipped.
    if (gx > 1) {
        int32_t d = gridShift(rect->left, gx);
        rect->left -= d;
        rect->right -= d;
    }
    if (gy > 1) {
        int32_t d = gridShift(rect->top, gy);
        rect->top -= d;
        rect->bottom -= d;
    }
}
