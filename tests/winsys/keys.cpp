// The keyboard on the ready drive tree: a window holds the focus while the
// input script types letters, shifted and control keys, escape, arrows and
// a held key; every key message the window gets is logged. The typematic
// timing is set in the profile before the first poll reads it.
#include <pc/dosrt.h>

#include "vu.h"

namespace {

int32_t LogProc(VuHandle w, uint32_t msg, uint32_t p1, uint32_t p2) {
    if (msg != VM_CHAR) return VuDefWindowProc(w, msg, p1, p2);
    dos_printf("char flags=%03X repeat=%u scan=%02X vk=%u ch=%04X\n", (unsigned)(p1 & 0xFFFF),
               (unsigned)((p1 >> 16) & 0xFF), (unsigned)(p1 >> 24), (unsigned)(p2 >> 16),
               (unsigned)(p2 & 0xFFFF));
    if ((p1 & VU_KC_CHAR) && (p2 & 0xFFFF) == '.') VuPostMessage(w, VM_QUIT, 0, 0);
    return 0;
}

int Fail(const char* what) {
    dos_printf("FAILED: %s\n", what);
    return 1;
}

}  // namespace

int dos_main(int, char**) {
    AnchorBlock* a = VuInitialize(0);
    if (!a) return Fail("VuInitialize");
    // A key counts as released 501 ms after it was pressed, 101 ms after
    // the BIOS last repeated it.
    VuWriteProfileString(VU_USER_PROFILE, "VU_ControlPanel", "KeyboardDelay", "500");
    VuWriteProfileString(VU_USER_PROFILE, "VU_ControlPanel", "KeyboardRate", "100");
    QueueRec* q = VuCreateQueue(a, 20);
    if (!q) return Fail("VuCreateQueue");
    VuRegisterClass(a, VuClassName("KeyLog"), LogProc, 0, 0);
    VuHandle w = VuCreateWindow(1, VuClassName("KeyLog"), "", VU_STYLE_VISIBLE, 0, 0, 200, 100, 0,
                                VU_HWND_TOP, 1, 0, 0);
    if (!w) return Fail("window");
    if (!VuSetFocus(VU_HWND_DESKTOP, w)) return Fail("focus");
    dos_printf("ready\n");
    MessageRec m;
    while (VuGetMessage(a, &m, 0, 0, 0)) VuDispatchMessage(a, &m);
    dos_printf("done\n");
    VuDestroyQueue(q);
    VuTerminate(a);
    return 0;
}
