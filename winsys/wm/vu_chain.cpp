// The chain query: how focus and activation find their way from a window up
// to the frames around it and the windows that own it.
#include "vu_core_internal.h"

static int isRoot(WindowRec* w) { return w == g_vu.desktop || w == g_vu.objectWindow; }
static VuHandle answer(WindowRec* w) { return (w && !isRoot(w)) ? w->handle : 0; }

// Owners may form a ring (VuSetOwner does not stop one), and the queries
// follow owners by sending to them: past this depth the chain is taken as
// ending. Real chains are a few windows long.
enum { kMaxChainDepth = 1024 };
static int s_chainDepth;

uint32_t VuAskChain(WindowRec* w, uint32_t code, VuHandle other) {
    return w ? (uint32_t)VuSendToRec(w, VM_CHAINQUERY, code, other) : 0;
}

WindowRec* VuAskChainWindow(WindowRec* w, uint32_t code, VuHandle other) {
    WindowRec* a = VuWindowOf(VuAskChain(w, code, other));
    return (a && !isRoot(a)) ? a : 0;
}

// The window a frame gives the focus to when nothing inside it is known to
// have had it: the frame itself, else the next frame that can take it; the
// client rather than the frame.
static WindowRec* focusCandidate(WindowRec* f) {
    WindowRec* c = f;
    if (!(f->style & VU_STYLE_VISIBLE) || (f->style & VU_STYLE_DISABLED))
        c = VuNextActivatable(f, 0, 1, 0);
    if (!c) return 0;
    WindowRec* client = VuWindowOf(VuWindowFromId(c->handle, FID_CLIENT));
    return client ? client : c;
}

static VuHandle nextUp(WindowRec* w) {
    WindowRec* up = (w->owner && w->owner != w) ? w->owner : w->parent;
    // A frame owned by another frame that is not its parent continues the
    // chain at the window that has the focus inside the owner.
    if (up && up == w->owner && up != w->parent && VuIsFrameRec(w) && VuIsFrameRec(up)) {
        CtlFrameFocusChild(up->handle);
        if (FrameData* fd = VuFrameDataOf(up)) return answer(VuWindowOf(fd->focusChild));
    }
    return answer(up);
}

// The window of w's chain whose parent is other.
static VuHandle atLevel(WindowRec* w, VuHandle other) {
    if (w->parent == VuWindowOf(other)) return answer(w);
    WindowRec* up = w->owner ? w->owner : w->parent;
    if (up == w) up = w->parent;  // a window that owns itself would ask itself for ever
    return up ? answer(VuWindowOf(VuAskChain(up, VU_CHAIN_ATLEVEL, other))) : 0;
}

static VuHandle nearestFrame(WindowRec* w) {
    for (WindowRec* a = w->parent; a; a = a->parent)
        if (VuIsFrameRec(a)) return answer(a);
    return 0;
}

// Where the focus of w's frame lies at the frame's own level (the frame, or
// a window it owns that had the focus).
static VuHandle focusAtTop(WindowRec* w) {
    if (VuIsFrameRec(w)) {
        if (!w->savedFocus) w->savedFocus = focusCandidate(w);
        WindowRec* s = w->savedFocus;
        if (!s) return 0;
        VuHandle parent = w->parent ? w->parent->handle : 0;
        return answer(VuWindowOf(VuAskChain(s, VU_CHAIN_ATLEVEL, parent)));
    }
    WindowRec* up = VuAskChainWindow(w, VU_CHAIN_NEXTUP, 0);
    return up ? answer(VuWindowOf(VuAskChain(up, VU_CHAIN_FOCUSATTOP, 0))) : 0;
}

static uint32_t isOnChain(WindowRec* w, VuHandle other) {
    if (w == VuWindowOf(other)) return 1;
    WindowRec* up = VuAskChainWindow(w, VU_CHAIN_NEXTUP, 0);
    return up ? VuAskChain(up, VU_CHAIN_ISONCHAIN, other) : 0;
}

VuHandle VuQueryChainWindow(VuHandle window, uint32_t code, VuHandle other) {
    WindowRec* w = VuWindowOf(window);
    if (!w || s_chainDepth >= kMaxChainDepth) return 0;
    s_chainDepth++;
    VuHandle r = 0;
    switch (code) {
        case VU_CHAIN_NEXTUP: r = nextUp(w); break;
        case VU_CHAIN_ATLEVEL: r = atLevel(w, other); break;
        case VU_CHAIN_FRAME: r = nearestFrame(w); break;
        case VU_CHAIN_FOCUSATTOP: r = focusAtTop(w); break;
        case VU_CHAIN_ISONCHAIN: r = isOnChain(w, other); break;
    }
    s_chainDepth--;
    return r;
}

uint32_t VuDefChainQuery(VuHandle window, uint32_t code, uint32_t other) {
    return VuQueryChainWindow(window, code, other);
}
