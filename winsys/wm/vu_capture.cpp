// The mouse capture: while a window holds it, every mouse message goes to
// that window.
#include "vu_mouse_internal.h"

VuHandle VuQueryCapture(VuHandle) { return g_vu.captureWindow ? g_vu.captureWindow->handle : 0; }

int VuSetCapture(VuHandle, VuHandle window) {
    if (!window) {
        g_vu.captureWindow = 0;
        VuMouseRefresh();  // the window under the pointer hears of it again
        return 1;
    }
    if (g_vu.captureWindow) return 0;
    // A handle that names no window is looked up as none: nobody holds the
    // capture.
    g_vu.captureWindow = VuWindowOf(window);
    return 1;
}
