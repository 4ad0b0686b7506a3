// Enabling and disabling windows.
#include "vu_core_internal.h"

int VuIsWindowEnabled(VuHandle window) {
    WindowRec* w = VuWindowOf(window);
    return w && !(w->style & VU_STYLE_DISABLED);
}

int VuEnableWindow(VuHandle window, int enable) {
    WindowRec* w = VuWindowOf(window);
    if (!w) return 0;
    int enabled = !(w->style & VU_STYLE_DISABLED);
    // Only 1 and 0 are requests; any other value leaves the window as it is.
    if ((enable != 0 && enable != 1) || enable == enabled) return 1;
    w->style ^= VU_STYLE_DISABLED;
    // The window under the pointer may answer hit tests differently now.
    VuMouseRefresh();
    VuSendToRec(w, VM_ENABLE, (uint32_t)enable, 0);
    return 1;
}
