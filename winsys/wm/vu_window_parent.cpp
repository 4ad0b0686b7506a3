// Re-parenting.
#include "vu_core_internal.h"

int VuSetParent(VuHandle window, VuHandle newParent, int redraw) {
    WindowRec* w = VuWindowOf(window);
    WindowRec* np = VuWindowOf(newParent);
    if (!newParent || !w || !np) return 0;
    if (w->parent == np) return 1;
    if (VuIsInside(np, w)) return 0;  // a window cannot become its own descendant
    VuHandle h = w->handle;
    VuHandle nph = np->handle;
    int wasVisible = (w->style & VU_STYLE_VISIBLE) != 0;
    if (!wasVisible) redraw = 0;
    if (redraw && (w->state & VU_STATE_SHOWING)) {
        VuShowRec(w, 0);
        if (VuWindowOf(h) != w || VuWindowOf(nph) != np) return 0;
    }
    w->style &= ~VU_STYLE_VISIBLE;
    VuUpdateShowing(w);
    // Keep the window where it is on the screen: its lower-left corner in the
    // new parent's coordinates.
    int16_t nx = (int16_t)(w->screen.left - np->screen.left);
    int16_t ny = (int16_t)(w->screen.bottom - np->screen.bottom);
    VuUnlinkChild(w);
    VuLinkChild(np, w, VU_HWND_TOP);
    if (!redraw && wasVisible) w->style |= VU_STYLE_VISIBLE;
    VuUpdateShowing(w);
    uint32_t flags = redraw ? (VU_POS_MOVE | VU_POS_SHOW) : (VU_POS_MOVE | VU_POS_NOREDRAW);
    return VuSetWindowPosInternal(h, 0, nx, ny, 0, 0, flags);
}
