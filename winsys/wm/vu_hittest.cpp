// Hit testing: the window under a point, from a given window down.
#include "vu_mouse_internal.h"

WindowRec* VuHitTest(WindowRec* w, Point* pt) {
    if (!(w->style & VU_STYLE_VISIBLE)) return 0;
    if (pt->x < 0 || pt->y < 0 || pt->x >= w->cx || pt->y >= w->cy) return 0;
    int refuses;
    if (w->cls && (w->cls->style & VU_CLASS_HITTEST)) {
        VuHandle h = w->handle;
        uint32_t p1 = (uint32_t)pt->y << 16 | ((uint32_t)pt->x & 0xFFFF);
        refuses = (VuSendToRec(w, VM_HITTEST, p1, 0) & 0xFFFF) != 0;
        if (VuWindowOf(h) != w) return 0;  // it went away while answering
    } else {
        refuses = (w->style & VU_STYLE_DISABLED) != 0;
    }
    if (refuses) return 0;
    // Children from the top. A child's VM_HITTEST may change the tree, so
    // the next sibling is looked up again by its handle.
    WindowRec* c = w->topChild;
    while (c) {
        VuHandle next = c->nextSibling ? c->nextSibling->handle : 0;
        Point cp = {pt->x - c->x, pt->y - c->y};
        WindowRec* hit = VuHitTest(c, &cp);
        if (hit) {
            *pt = cp;
            return hit;
        }
        WindowRec* n = VuWindowOf(next);
        c = n && n->parent == w ? n : 0;
    }
    return w;
}

VuHandle VuWindowFromPoint(VuHandle window, const Point* point, uint32_t descend) {
    WindowRec* w = VuWindowOf(window);
    if (!w || !point) return 0;
    Point pt = *point;
    WindowRec* hit = VuHitTest(w, &pt);
    if (!hit) return 0;
    if (!descend)
        while (hit != w && hit->parent && hit->parent != w) hit = hit->parent;
    return hit->handle;
}
