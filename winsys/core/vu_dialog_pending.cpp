// Stand-ins until the focus, mouse and alarm layers land.
#include "vu_core_internal.h"
#include "vu_dialog_pending.h"

// Keeps the focus as a single window record in g_vu, where the desktop stands for no focus and is
// reported as 0, and gives simple answers for activation, enabling, alarm and pointer position.
int VuSetFocus(VuHandle, VuHandle window) {
    WindowRec* w = window ? VuWindowOf(window) : g_vu.desktop;
    if (!w) return 0;
    g_vu.focusWindow = w;
    return 1;
}
VuHandle VuQueryFocus(VuHandle) {
    WindowRec* w = g_vu.focusWindow;
    return w && w != g_vu.desktop ? w->handle : 0;
}
VuHandle VuQueryActiveWindow(VuHandle) { return 0; }
int VuIsWindowEnabled(VuHandle window) {
    WindowRec* w = VuWindowOf(window);
    return w && !(w->style & VU_STYLE_DISABLED);
}
int VuEnableWindow(VuHandle window, int enable) {
    WindowRec* w = VuWindowOf(window);
    if (!w) return 0;
    if (enable != 0 && enable != 1) return 1;
    if (VuIsWindowEnabled(window) == enable) return 1;
    // Flipping the bit is right only because the unchanged state has already returned; the window
    // hears of real changes only.
    w->style ^= VU_STYLE_DISABLED;
    VuSendToRec(w, VM_ENABLE, (uint32_t)enable, 0);
    return 1;
}
int VuAlarm(VuHandle, uint32_t) { return 1; }
int VuQueryPointerPos(VuHandle, Point* out) {
    out->x = g_vu.pointerX;
    out->y = g_vu.pointerY;
    return 1;
}
