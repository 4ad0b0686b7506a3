// Window destruction: VM_DESTROY top-down while every record still exists,
// then the records are freed children first.
#include "vu_core_internal.h"
#include "vu_paint.h"
#include "vu_pos.h"

void VuFreeWindowRecord(WindowRec* w);

static void markDestroying(WindowRec* w) {
    w->state |= VU_STATE_DESTROYING;
    for (WindowRec* c = w->topChild; c; c = c->nextSibling) markDestroying(c);
}

// VM_DESTROY to w, then to each child, top child first. A procedure may
// destroy or move windows meanwhile, so handles are re-checked after sends.
static void sendDestroy(WindowRec* w) {
    VuHandle h = w->handle;
    VuSendToRec(w, VM_DESTROY, 0, 0);
    if (VuWindowOf(h) != w) return;
    WindowRec* c = w->topChild;
    while (c) {
        VuHandle next = c->nextSibling ? c->nextSibling->handle : 0;
        sendDestroy(c);
        WindowRec* n = VuWindowOf(next);
        c = (n && n->parent == w) ? n : 0;
    }
}

static void clearSemaphores(QueueRec* q, WindowRec* w) {
    if (!q) return;
    for (int i = 0; i < 4; i++)
        if (q->semWindow[i] && VuSameHandle(q->semWindow[i], w->handle)) {
            q->semWindow[i] = 0;
            q->semValue[i] = 0;
        }
}

// Every record that points at w forgets it, so no pointer outlives the record.
static void forgetReferences(WindowRec* w) {
    for (WindowRec* o = g_vu.firstWindow; o; o = o->nextInList) {
        if (o->owner == w) o->owner = 0;
        if (o->savedFocus == w) o->savedFocus = 0;
    }
    if (g_vu.focusWindow == w) g_vu.focusWindow = 0;
    if (g_vu.captureWindow == w) g_vu.captureWindow = 0;
    if (g_vu.sysModalWindow == w) g_vu.sysModalWindow = 0;
}

static void freeTree(WindowRec* w) {
    while (w->topChild) freeTree(w->topChild);
    w->style &= ~VU_STYLE_VISIBLE;
    if (g_vu.cursorOwner == w) VuDestroyCursorOf(w);
    if (g_vu.cursorOwner == w) g_vu.cursorOwner = 0;
    VuQueueRemoveWindow(w->queue, w);
    if (g_vu.sysQueue != w->queue) VuQueueRemoveWindow(g_vu.sysQueue, w);
    VuHandleRelease(w->handle);
    if (w->presParams) VuFreePresParams(w->presParams);
    w->presParams = 0;
    if (w->parent)
        VuUnlinkChild(w);
    else if (w == g_vu.desktop)
        g_vu.desktop = 0;
    else if (w == g_vu.objectWindow)
        g_vu.objectWindow = 0;
    if (w == g_vu.imeWindow) g_vu.imeWindow = 0;
    forgetReferences(w);
    VuStopTimersOf(w);
    clearSemaphores(w->queue, w);
    VuDestroyPresSpacesOf(w);
    if (w->windowDc) VuCloseWindowDc(w->windowDc);
    w->windowDc = 0;
    VuFreeUpdateRegion(w);
    VuForgetListedWindow(w);
    VuFreeWindowRecord(w);
}

// Frees w and its subtree without VM_DESTROY (also used for a refused VM_CREATE).
int VuDestroyRec(WindowRec* w) {
    freeTree(w);
    return 1;
}

int VuDestroyWindow(VuHandle window) {
    WindowRec* w = VuWindowOf(window);
    if (!w) return 0;
    if (w->state & VU_STATE_DESTROYING)
        return 1;  // already on its way out; the outer call frees it
    VuHandle h = w->handle;
    w->style |= VU_STYLE_DISABLED;
    if (w->style & VU_STYLE_VISIBLE) VuShowRec(w, 0);
    if (VuWindowOf(h) != w) return 1;
    if (g_vu.focusWindow && VuIsInside(g_vu.focusWindow, w)) {
        VuMoveFocusFrom(w);
    }
    if (VuWindowOf(h) != w || (w->state & VU_STATE_DESTROYING)) return 1;
    markDestroying(w);
    sendDestroy(w);
    if (VuWindowOf(h) == w) freeTree(w);
    return 1;
}
