// Activation: the order in which the frames of one parent take turns, the
// active frame, and the choice of the next frame when the active one goes.
#include "vu_core_internal.h"

static int activatable(WindowRec* w) {
    return (w->style & VU_STYLE_VISIBLE) && !(w->style & VU_STYLE_DISABLED) && VuIsFrameRec(w);
}

static int minimised(WindowRec* w) { return (w->style & VU_STYLE_MINIMIZED) != 0; }

// First child of p after `after` (from the top when 0) whose owner sibling is o.
static WindowRec* firstOwnedBy(WindowRec* p, WindowRec* after, WindowRec* o) {
    for (WindowRec* c = after ? after->nextSibling : p->topChild; c; c = c->nextSibling)
        if (VuOwnerSiblingOf(c) == o) return c;
    return 0;
}

// A depth-first walk of the ownership forest in z-order, wrapping around.
// With stop set, the walk ends at the root of w's ownership tree instead of
// moving on to the next tree.
WindowRec* VuActivationNext(WindowRec* w, int stop) {
    WindowRec* p = w->parent;
    if (!p) return 0;
    WindowRec* prev = 0;
    WindowRec* cur = w;
    for (int guard = 0; guard < VU_HANDLE_SLOTS; guard++) {
        WindowRec* c = firstOwnedBy(p, prev, cur);
        if (c) return c;
        if (!cur) return firstOwnedBy(p, 0, 0);
        WindowRec* up = VuOwnerSiblingOf(cur);
        if (!up && stop) return cur;
        prev = cur;
        cur = up;
    }
    return 0;
}

WindowRec* VuActivationPrev(WindowRec* w) {
    if (!w->parent) return 0;
    WindowRec* x = firstOwnedBy(w->parent, 0, 0);
    for (int guard = 0; x && guard < VU_HANDLE_SLOTS; guard++) {
        WindowRec* n = VuActivationNext(x, 0);
        if (n == w) return x;
        x = n;
    }
    return 0;
}

WindowRec* VuNextActivatable(WindowRec* x, int skipMinimised, int forward, int stop) {
    WindowRec* first = 0;
    WindowRec* w = x;
    for (int guard = 0; guard < VU_HANDLE_SLOTS; guard++) {
        w = forward ? VuActivationNext(w, stop) : VuActivationPrev(w);
        if (!w) return 0;
        if (w == x || w == first) return skipMinimised ? w : 0;
        if (!first) first = w;
        if (activatable(w) && !(skipMinimised && minimised(w))) return w;
    }
    return 0;
}

// The ancestor whose parent is the desktop; under the object window, the
// desktop's top child.
static WindowRec* topLevel(WindowRec* w) {
    WindowRec* d = g_vu.desktop;
    for (WindowRec* a = w; a; a = a->parent)
        if (a->parent == d) return a;
    return d ? d->topChild : 0;
}

WindowRec* VuNextFrame(WindowRec* w, int forward) {
    WindowRec* t = topLevel(w);
    return t ? VuNextActivatable(t, 0, forward, 0) : 0;
}

int VuSetActiveWindow(VuHandle, VuHandle window) {
    WindowRec* w = VuWindowOf(window);
    if (!w) return 0;
    WindowRec* frame = VuIsFrameRec(w) ? w : VuAskChainWindow(w, VU_CHAIN_FRAME, 0);
    if (!frame) return 0;
    return VuSetWindowPos(frame->handle, VU_HWND_TOP, 0, 0, 0, 0, VU_POS_ACTIVATE | VU_POS_ZORDER);
}

VuHandle VuQueryActiveWindow(VuHandle parent) {
    WindowRec* p = VuWindowOf(parent);
    if (!p) return 0;
    for (WindowRec* c = p->topChild; c; c = c->nextSibling) {
        FrameData* fd = VuFrameDataOf(c);
        if (fd && (fd->flags & FRAME_ACTIVE)) return c->handle;
    }
    return 0;
}

// The frame to take over from w among its siblings; 0 sends the search up.
static WindowRec* candidateAtLevel(WindowRec* w, int flag) {
    WindowRec* top = w->parent ? w->parent->topChild : 0;
    if (top && activatable(top) && !minimised(top)) return top;
    WindowRec* c = VuNextActivatable(w, 1, 1, 0);
    if (c != w) return c;
    return flag ? w : VuNextActivatable(w, 0, 1, 0);
}

int VuActivateNextWindow(VuHandle window, int flag) {
    WindowRec* w = VuWindowOf(window);
    if (!w) return 0;
    WindowRec* cand = VuOwnerSiblingOf(w);
    if (cand && (cand == w || !activatable(cand))) cand = 0;
    // Every window the walks find is a sibling of w, so a candidate ends the
    // search; without one, the search goes on from w's frame.
    while (!cand) {
        cand = candidateAtLevel(w, flag);
        if (cand) break;
        VuHandle wh = w->handle;
        WindowRec* f = VuAskChainWindow(w, VU_CHAIN_FRAME, 0);
        if (VuWindowOf(wh) != w || !f) break;
        if (FrameData* fd = VuFrameDataOf(f)) fd->focusChild = 0;
        f->savedFocus = 0;
        if (activatable(f))
            cand = f;
        else
            w = f;
    }
    if (!cand) return VuChangeFocus(0, 0);
    VuHandle wh = w->handle;
    VuHandle ch = cand->handle;
    // The candidate may have handed its focus to a window it owns.
    WindowRec* q = VuAskChainWindow(cand, VU_CHAIN_FOCUSATTOP, 0);
    if (q && !VuSameHandle(q->handle, wh)) ch = q->handle;
    uint32_t flags =
        VuSameHandle(ch, wh) ? (uint32_t)VU_POS_FRAMEACTIVE : (uint32_t)VU_POS_ACTIVATE;
    return VuSetWindowPos(ch, 0, 0, 0, 0, 0, flags);
}

int VuSwitchToNextWindow(VuHandle window, int flag) {
    WindowRec* w = VuWindowOf(window);
    if (!w) return 0;
    WindowRec* n = VuNextActivatable(w, 0, 1, flag);
    if (!n || n == w) return 0;
    PositionRec recs[2] = {};
    recs[0] = {VU_POS_ACTIVATE | VU_POS_ZORDER, 0, 0, 0, 0, VU_HWND_TOP, n->handle, {0, 0}};
    uint32_t count = 1;
    // An unrelated window steps back to the bottom; a related one (its owner
    // or a window it owns) stays with it.
    if (!VuIsRelatedWindow(n->handle, w->handle) && !VuIsRelatedWindow(w->handle, n->handle))
        recs[count++] = {VU_POS_ZORDER, 0, 0, 0, 0, VU_HWND_BOTTOM, w->handle, {0, 0}};
    return VuSetMultWindowPos(g_vu.anchor, recs, count);
}
