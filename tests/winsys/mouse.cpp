// Mouse and keyboard input on the ready drive tree: two windows (the right
// one with a child) log the mouse messages they get (number, window, point
// in their own coordinates) while the script clicks, double-clicks, drags
// and types. A press of button 1 gives a window the focus, and the
// characters typed are logged by the window that has it. The left window
// holds the capture while its button 1 is down; a click of button 2 ends
// the program.
#include <pc/dosrt.h>
#include <pc/pc.h>

#include "gfx_draw.h"
#include "vu.h"
#include "wstest_loop.h"
#include "vu_paint.h"
#include "vu_pos.h"

namespace {

AnchorBlock* g_anchor;
VuHandle g_left, g_right, g_inner;

const char* Name(VuHandle w) {
    return w == g_left ? "left" : w == g_right ? "right" : w == g_inner ? "inner" : "?";
}

bool IsMouseMessage(uint32_t msg) {
    return (msg >= VM_MOUSEMOVE && msg <= VM_MOUSE3DOUBLE) || msg == VM_MOUSE1CLICK ||
           msg == VM_MOUSE2CLICK;
}

int32_t PadProc(VuHandle w, uint32_t msg, uint32_t p1, uint32_t p2) {
    if (IsMouseMessage(msg))
        dos_printf("%s %u %d,%d\n", Name(w), (unsigned)msg, (int)(int16_t)(p1 & 0xFFFF),
                   (int)(int16_t)(p1 >> 16));
    switch (msg) {
        case VM_PAINT: {
            PresSpace* ps = VuBeginPaint(w, nullptr, nullptr);
            if (!ps) return 0;
            Rect r;
            VuQueryWindowRect(w, &r);
            GfxFillRect(ps, &r, (int32_t)(VuLookupHandle(w)->id));
            VuEndPaint(ps);
            return 0;
        }
        case VM_MOUSE1DOWN:
            if (!VuSetFocus(VU_HWND_DESKTOP, w)) dos_printf("focus refused\n");
            if (w == g_left) dos_printf("capture %d\n", VuSetCapture(VU_HWND_DESKTOP, w));
            return 0;
        case VM_FOCUSNOTIFY:
            dos_printf("%s %s the focus\n", Name(w), (p2 & 1) ? "gains" : "loses");
            return 0;
        case VM_CHAR:
            if ((p1 & VU_KC_CHAR) && !(p1 & VU_KC_KEYUP))
                dos_printf("%s typed %c\n", Name(w), (char)(p2 & 0xFF));
            return 0;
        case VM_MOUSE1UP:
            if (w == g_left) dos_printf("release %d\n", VuSetCapture(VU_HWND_DESKTOP, 0));
            return 0;
        case VM_MOUSE2CLICK: VuPostMessage(w, VM_QUIT, 0, 0); return 0;
    }
    return VuDefWindowProc(w, msg, p1, p2);
}

const uint32_t kStyle = VU_STYLE_VISIBLE | VU_STYLE_CLIPSIBLINGS | VU_STYLE_CLIPCHILDREN;

}  // namespace

int dos_main(int, char**) {
    g_anchor = VuInitialize(0);
    if (!g_anchor) {
        dos_printf("FAILED: VuInitialize\n");
        return 1;
    }
    dos_printf("buttons %d\n", (int)VuQuerySysValue(g_anchor, 43));
    QueueRec* q = VuCreateQueue(g_anchor, 20);
    VuRegisterClass(g_anchor, VuClassName("Pad"), PadProc, 0, 0);
    auto make = [](VuHandle parent, int x, int y, int cx, int cy, uint32_t id) {
        return VuCreateWindow(parent, VuClassName("Pad"), "", kStyle, x, y, cx, cy, 0, VU_HWND_TOP,
                              id, 0, 0);
    };
    g_left = make(1, 40, 200, 200, 150, 2);      // screen 40..240 x 200..350
    g_right = make(1, 360, 200, 200, 150, 4);    // screen 360..560 x 200..350
    g_inner = make(g_right, 50, 40, 60, 50, 1);  // screen 410..470 x 240..290
    if (!q || !g_left || !g_right || !g_inner) {
        dos_printf("FAILED: windows\n");
        return 1;
    }
    dos_printf("ready\n");
    WsTestLoop(g_anchor);
    VuDestroyQueue(q);
    VuTerminate(g_anchor);
    dos_printf("done\n");
    return 0;
}
