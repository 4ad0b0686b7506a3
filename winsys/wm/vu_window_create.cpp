// Window creation.
#include <string.h>

#include "vu_core_internal.h"
#include "vu_paint.h"
#include "vu_pos.h"

// Creates a window by allocating a zeroed record, listing it, giving it a handle, filling it in
// and linking it under its parent before its procedure hears of it. VM_CREATE comes first and can
// refuse the window, then VM_ADJUSTPOSITION can change its placement, and showing comes last. The
// procedure may destroy the window during any of these steps, so the handle is looked up again
// before the record is used further. The global list kept here holds every record, whatever its
// parent, and destruction walks it to clear pointers to a dying window.
static void appendToList(WindowRec* w) {
    w->prevInList = g_vu.lastWindow;
    w->nextInList = 0;
    if (g_vu.lastWindow)
        g_vu.lastWindow->nextInList = w;
    else
        g_vu.firstWindow = w;
    g_vu.lastWindow = w;
}

static void removeFromList(WindowRec* w) {
    if (w->prevInList)
        w->prevInList->nextInList = w->nextInList;
    else
        g_vu.firstWindow = w->nextInList;
    if (w->nextInList)
        w->nextInList->prevInList = w->prevInList;
    else
        g_vu.lastWindow = w->prevInList;
}

// Releases just the list links and the memory; handle, parent link and other resources must
// already be gone or never have been attached.
void VuFreeWindowRecord(WindowRec* w) {
    removeFromList(w);
    VuFree(w);
}

// Resolve the parent and check insert-behind. Before both roots exist the
// parent is none.
static int resolveParent(VuHandle parent, VuHandle insertBehind, WindowRec** out) {
    *out = 0;
    if (!g_vu.desktop || !g_vu.objectWindow) return 1;
    WindowRec* p = VuWindowOf(parent);
    if (!p) return 0;
    if (insertBehind != VU_HWND_TOP && insertBehind != VU_HWND_BOTTOM) {
        WindowRec* s = VuWindowOf(insertBehind);
        // A sibling to insert behind must share the new window's parent, or creation fails.
        if (!s || s->parent != p) return 0;
    }
    *out = p;
    return 1;
}

static void fill(WindowRec* w, ClassRec* c, WindowRec* parent, uint32_t style, int32_t x, int32_t y,
                 int32_t cx, int32_t cy, VuHandle owner, uint32_t id, void* presParams) {
    w->cls = c;
    // Just the upper 16 bits of the class style carry over into the window's style.
    w->style = style | (c->style & 0xFFFF0000u);
    // Position and size are stored as signed 16-bit values: 40000 would become -25536.
    w->x = (int16_t)x;
    w->y = (int16_t)y;
    w->cx = (int16_t)cx;
    w->cy = (int16_t)cy;
    w->id = (uint16_t)id;
    w->proc = c->proc;
    w->parent = parent;
    w->owner = VuWindowOf(owner);
    VuRecomputeScreenRects(w);
    if (presParams) w->presParams = VuCopyPresParams(presParams);
}

VuHandle VuCreateWindow(VuHandle parent, uint32_t cls, const char* text, uint32_t style, int32_t x,
                        int32_t y, int32_t cx, int32_t cy, VuHandle owner, VuHandle insertBehind,
                        uint32_t id, void* ctlData, void* presParams) {
    ClassRec* c = VuFindClass(VuClassFromText(cls));
    if (!c) return 0;
    WindowRec* p;
    if (!resolveParent(parent, insertBehind, &p)) return 0;
    uint32_t size = (uint32_t)sizeof(WindowRec) + c->dataBytes;
    WindowRec* w = (WindowRec*)VuAlloc(size);
    if (!w) return 0;
    memset(w, 0, size);
    appendToList(w);
    if (c->style & VU_CLASS_FRAME) w->data = VuWindowData(w) + 4;
    w->queue = g_vu.currentQueue;
    if (w->queue) w->handle = VuHandleAlloc(w);
    // With no current queue the handle is still 0 from the memset, and either lack ends creation.
    if (!w->queue || !w->handle) {
        VuFreeWindowRecord(w);
        return 0;
    }
    fill(w, c, p, style, x, y, cx, cy, owner, id, presParams);
    if (p) VuLinkChild(p, w, insertBehind);
    // Creation order decides the roots: the first window becomes the object window, the second the
    // desktop.
    if (!g_vu.objectWindow)
        g_vu.objectWindow = w;
    else if (!g_vu.desktop)
        g_vu.desktop = w;
    w->windowDc = VuCreateWindowDc(w);

    int wantVisible = (w->style & VU_STYLE_VISIBLE) != 0;
    // The window stays hidden while VM_CREATE runs, and the wish to show it is kept in
    // wantVisible.
    w->style &= ~VU_STYLE_VISIBLE;
    VuUpdateShowing(w);

    VuHandle h = w->handle;
    CreateParams cp = {(uint32_t)(uintptr_t)presParams,
                       (uint32_t)(uintptr_t)ctlData,
                       id,
                       insertBehind,
                       owner,
                       cy,
                       cx,
                       y,
                       x,
                       style,
                       (uint32_t)(uintptr_t)text,
                       cls,
                       parent};
    if (VuSendToRec(w, VM_CREATE, (uint32_t)(uintptr_t)ctlData, (uint32_t)(uintptr_t)&cp)) {
        if (VuWindowOf(h) == w) VuDestroyRec(w);  // refused: freed without VM_DESTROY
        return 0;
    }
    // Even an accepting procedure may have destroyed the window, leaving w dangling.
    if (VuWindowOf(h) != w) return 0;

    if (!g_vu.sysModalWindow && (c->style & VU_CLASS_FRAME) && (w->style & 0x40))
        g_vu.sysModalWindow = w;

    // 0x4F is 0x47 plus bit 8, which carries the wish to be visible.
    PositionRec pr = {wantVisible ? 0x4Fu : 0x47u, cy, cx, y, x, insertBehind, h, {0, 0}};
    int32_t adjust = VuSendToRec(w, VM_ADJUSTPOSITION, (uint32_t)(uintptr_t)&pr, 0);
    if (VuWindowOf(h) != w) return 0;
    if (adjust & 0xFFFF) {
        VuApplyPositions(&pr, 1);
    } else if (wantVisible) {
        // Under a hidden parent the visible bit is set without going through VuShowRec.
        if (w->parent && !(w->parent->style & VU_STYLE_VISIBLE))
            w->style |= VU_STYLE_VISIBLE;
        else
            VuShowRec(w, 1);
    }
    return VuWindowOf(h) == w ? h : 0;
}
