// FRAME: a standard window on the VGA driver: a frame with title bar and
// sizing border around a client. A press on the title bar reaches the
// client as a tracking request, and this client answers it by moving its
// frame; the script takes a screenshot before and after, Enter ends it.
#include <pc/dosrt.h>
#include <pc/pc.h>

#include "gfx_draw.h"
#include "vu.h"
#include "wstest_loop.h"
#include "vu_keyboard.h"
#include "vu_paint.h"
#include "vu_pos.h"

namespace {

AnchorBlock* g_anchor;

enum : uint32_t { VM_TRACKREQUEST = 69 };

int32_t ClientProc(VuHandle w, uint32_t msg, uint32_t p1, uint32_t p2) {
    switch (msg) {
        case VM_PAINT: {
            PresSpace* ps = VuBeginPaint(w, nullptr, nullptr);
            if (!ps) return 0;
            Rect r;
            VuQueryWindowRect(w, &r);
            GfxFillRect(ps, &r, 11);
            VuEndPaint(ps);
            return 0;
        }
        case VM_TRACKREQUEST: {
            VuHandle frame = VuQueryWindow(w, VU_QW_PARENT);
            PositionRec r;
            VuQueryWindowPos(frame, &r);
            dos_printf("tracking from the title bar\n");
            VuSetWindowPos(frame, 0, r.x + 120, r.y - 90, 0, 0, VU_POS_MOVE);
            return 1;
        }
        case VM_CHAR:
            if ((p1 & VU_KC_VIRTUALKEY) && !(p1 & VU_KC_KEYUP) && (p2 >> 16) == VU_VK_NEWLINE)
                VuPostMessage(w, VM_QUIT, 0, 0);
            return 0;
    }
    return VuDefWindowProc(w, msg, p1, p2);
}

}  // namespace

int dos_main(int, char**) {
    g_anchor = WsTestStart();
    if (!g_anchor) return 1;
    QueueRec* q = VuCreateQueue(g_anchor, 20);
    VuRegisterClass(g_anchor, VuClassName("Client"), ClientProc, 0, 0);
    const uint32_t flags = FRM_TITLE | FRM_SIZING;
    VuHandle client = 0;
    VuHandle frame =
        VuCreateStdWindow(VU_HWND_DESKTOP, VU_STYLE_CLIPCHILDREN, &flags, VuClassName("Client"),
                          "Nimbro frame", VU_STYLE_VISIBLE, 0, 1, &client);
    if (!q || !frame || !client) {
        dos_printf("FAILED: frame\n");
        return 1;
    }
    // Screen 100..400 x 130..330 (y from the top in the pictures).
    VuSetWindowPos(frame, VU_HWND_TOP, 100, 150, 300, 200,
                   VU_POS_SIZE | VU_POS_MOVE | VU_POS_ZORDER | VU_POS_SHOW);
    VuSetFocus(VU_HWND_DESKTOP, client);
    dos_printf("shown\n");
    WsTestLoop(g_anchor);
    VuDestroyWindow(frame);
    VuDestroyQueue(q);
    VuTerminate(g_anchor);
    dos_printf("done\n");
    return 0;
}
