// The window system on the VGA driver: start-up, overlapping windows that
// repaint after moves, a resize and a z-order change, and shut-down to text
// mode. The script takes a screenshot at each key wait; make_refs.py
// computes the pictures from the layout printed here on its own.
#include <pc/dosrt.h>
#include <pc/pc.h>

#include "gfx_draw.h"
#include "vu.h"
#include "vu_paint.h"
#include "vu_pos.h"
#include "wstest_loop.h"

namespace {

AnchorBlock* g_anchor;

// Each window fills itself with the colour of its id (colour-table index).
int32_t BoxProc(VuHandle w, uint32_t msg, uint32_t p1, uint32_t p2) {
    if (msg != VM_PAINT) return VuDefWindowProc(w, msg, p1, p2);
    PresSpace* ps = VuBeginPaint(w, nullptr, nullptr);
    if (!ps) return 0;
    Rect r;
    VuQueryWindowRect(w, &r);
    GfxFillRect(ps, &r, (int32_t)(VuLookupHandle(w)->id));
    VuEndPaint(ps);
    return 0;
}

// Delivers every pending message; the loop has no idle state.
void Settle() {
    MessageRec m;
    while (VuPeekMessage(g_anchor, &m, 0, 0, 0, 1)) VuDispatchMessage(g_anchor, &m);
}

void WaitKey() {
    PcRegs r = {};
    r.ah = 0x00;
    r.eflags = PC_FLAG_IF;
    PcInt86(0x16, &r);
}

uint32_t VideoMode() {
    PcRegs r = {};
    r.eax = 0x0F00;
    PcInt86(0x10, &r);
    return r.eax & 0x7F;
}

const uint32_t kStyle = VU_STYLE_VISIBLE | VU_STYLE_CLIPSIBLINGS | VU_STYLE_CLIPCHILDREN;

}  // namespace

int dos_main(int, char**) {
    g_anchor = WsTestStart();
    if (!g_anchor) return 1;
    dos_printf("screen %dx%d mode %02Xh\n", (int)VuQuerySysValue(g_anchor, 20),
               (int)VuQuerySysValue(g_anchor, 21), (unsigned)VideoMode());
    QueueRec* q = VuCreateQueue(g_anchor, 20);
    VuRegisterClass(g_anchor, VuClassName("Box"), BoxProc, 0, 0);
    auto make = [](VuHandle parent, int x, int y, int cx, int cy, uint32_t id) {
        return VuCreateWindow(parent, VuClassName("Box"), "", kStyle, x, y, cx, cy, 0, VU_HWND_TOP,
                              id, 0, 0);
    };
    VuHandle a = make(1, 50, 50, 200, 150, 2);    // red
    VuHandle b = make(1, 150, 100, 200, 150, 4);  // green, above a
    VuHandle c = make(b, 20, 20, 60, 40, 1);      // blue, inside b
    if (!a || !b || !c) dos_printf("FAILED: windows\n");
    Settle();
    dos_printf("shown\n");
    WaitKey();

    // a comes to the top and grows; b moves right with c inside it.
    VuSetWindowPos(a, VU_HWND_TOP, 0, 0, 0, 0, VU_POS_ZORDER);
    VuSetWindowPos(b, 0, 300, 120, 0, 0, VU_POS_MOVE);
    VuSetWindowPos(a, 0, 40, 60, 240, 180, VU_POS_MOVE | VU_POS_SIZE);
    Settle();
    dos_printf("moved\n");
    WaitKey();

    VuDestroyQueue(q);
    VuTerminate(g_anchor);
    dos_printf("text mode %02Xh\n", (unsigned)VideoMode());
    return 0;
}
