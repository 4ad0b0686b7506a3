// The mouse through the DOS mouse driver (int 33h): set-up and shut-down,
// the interrupt-time event handler, the hand-over of its record to the loop,
// and the mouse poll that turns the events into mouse messages.
#include <string.h>

#include "vu_mouse_internal.h"

MouseState g_mouse;

namespace {

PcRegs MouseCall(uint16_t function, uint32_t bx = 0, uint32_t cx = 0, uint32_t dx = 0) {
    PcRegs r = {};
    r.eax = function;
    r.ebx = bx;
    r.ecx = cx;
    r.edx = dx;
    PcInt86(0x33, &r);
    return r;
}

int32_t Abs(int32_t v) { return v < 0 ? -v : v; }

// The message numbers of a physical button, swapped by system value 0.
struct ButtonMessages {
    uint32_t down, up, dbl, click;
};
const ButtonMessages kButton1 = {VM_MOUSE1DOWN, VM_MOUSE1UP, VM_MOUSE1DOUBLE, VM_MOUSE1CLICK};
const ButtonMessages kButton2 = {VM_MOUSE2DOWN, VM_MOUSE2UP, VM_MOUSE2DOUBLE, VM_MOUSE2CLICK};

// The target of a mouse message at screen point (x, y) and the point in its
// coordinates: the capture window, else the window under the point.
WindowRec* MouseTarget(int32_t x, int32_t y, Point* pt) {
    WindowRec* w = g_vu.captureWindow;
    if (!w) {
        pt->x = x;
        pt->y = y;
        w = g_vu.desktop ? VuHitTest(g_vu.desktop, pt) : 0;
        if (!w) return 0;
    }
    pt->x = x - w->screen.left;
    pt->y = y - w->screen.bottom;
    return w;
}

// The queue's only waiting move makes way for the new one.
void RemoveWaitingMoves(QueueRec* q) {
    int16_t kept = 0;
    for (int16_t i = 0; i < q->count; i++)
        if (q->msgs[i].msg != VM_MOUSEMOVE) q->msgs[kept++] = q->msgs[i];
    q->count = kept;
}

}  // namespace

void VuMouseEventHandler(PcRegs* r) {
    MouseRecord& m = g_mouse.rec;
    uint16_t x = (uint16_t)(r->cx / 4), y = (uint16_t)(m.screenHeight - 1 - r->dx);
    m.events |= (uint16_t)(r->ax & VU_MOUSE_BUTTONBITS);
    g_mouse.reportedX = x;
    g_mouse.reportedY = y;
    VuPointerSettle();
}

int32_t VuMouseSetUp(int32_t cx, int32_t cy) {
    memset(&g_mouse, 0, sizeof g_mouse);
    MouseRecord& m = g_mouse.rec;
    m.screenWidth = (uint16_t)cx;
    m.screenHeight = (uint16_t)cy;
    m.hideCount = 1;
    g_vu.sysValues[44] = 1;
    PcRegs r = MouseCall(0x00);
    if (r.ax == 0) return 0;
    uint16_t buttons = r.bx;
    if (MouseCall(0x26).bx != 0) return 0;          // the driver reports itself disabled
    MouseCall(0x07, 0, 0, (uint32_t)(cx * 4 - 1));  // quarter pixels across
    MouseCall(0x08, 0, 0, (uint32_t)(cy - 1));
    MouseCall(0x0F, 0, (uint32_t)(2560 / (cx ? cx : 1)), (uint32_t)(5760 / (cy ? cy : 1)));
    MouseCall(0x04, 0, (uint32_t)(cx / 2 * 4), (uint32_t)(cy - 1 - cy / 2));
    r = MouseCall(0x03);
    m.x = g_mouse.reportedX = (uint16_t)(r.cx / 4);
    m.y = g_mouse.reportedY = (uint16_t)(cy - 1 - r.dx);
    m.buttons = buttons;
    r = {};
    r.eax = 0x14;
    r.ecx = 0x1F;
    r.es = 0;  // a protected-mode handler: a host function in EDX
    r.edx = (uint32_t)(uintptr_t)&VuMouseEventHandler;
    PcInt86(0x33, &r);
    g_mouse.previousMask = r.cx;
    g_mouse.previousEs = r.es;
    g_mouse.previousEdx = r.edx;
    g_mouse.handlerInstalled = 1;
    return buttons;
}

void VuMouseShutDown(void) {
    if (g_mouse.handlerInstalled) {
        PcRegs r = {};
        r.eax = 0x14;
        r.ecx = g_mouse.previousMask;
        r.es = g_mouse.previousEs;
        r.edx = g_mouse.previousEdx;
        PcInt86(0x33, &r);
        g_mouse.handlerInstalled = 0;
    }
    MouseCall(0x00);
    g_mouse.rec.buttons = 0;
}

void VuMouseRefresh(void) {
    if (!g_mouse.rec.buttons) return;
    uint32_t flags = PcSaveFlags();
    PcCli();
    g_mouse.rec.events |= VU_MOUSE_MOVED;
    PcRestoreFlags(flags);
}

void VuMousePoll(QueueRec* q) {
    if (!q || !g_mouse.rec.buttons) return;
    // The hand-over: bits and position together, and the bits cleared in
    // the same step, so that nothing the handler records meanwhile is lost.
    // A move the driver refused at interrupt time is made first.
    uint32_t flags = PcSaveFlags();
    PcCli();
    VuPointerSettle();
    uint16_t events = g_mouse.rec.events;
    int32_t x = g_mouse.rec.x, y = g_mouse.rec.y;
    g_mouse.rec.events = 0;
    PcRestoreFlags(flags);
    if (!events) return;

    VuClockRead();
    uint32_t now = VuMessageTime();
    q->x = g_vu.pointerX = x;
    q->y = g_vu.pointerY = y;
    Point pt;
    WindowRec* target = MouseTarget(x, y, &pt);
    VuHandle window = target ? target->handle : 0;
    uint32_t p1 = (uint32_t)pt.y << 16 | ((uint32_t)pt.x & 0xFFFF);

    int near = 0;
    if (events & VU_MOUSE_BUTTONBITS) {
        near = now - q->lastClickTime <= (uint32_t)g_vu.sysValues[1] &&
               Abs(pt.x - q->lastClickX) <= g_vu.sysValues[2] &&
               Abs(pt.y - q->lastClickY) <= g_vu.sysValues[3];
        if (!near) q->doubleClickSent = 0;
        if (events & (VU_MOUSE_B1DOWN | VU_MOUSE_B2DOWN)) {
            q->lastClickTime = now;
            q->lastClickX = pt.x;
            q->lastClickY = pt.y;
        }
    }
    const int swapped = g_vu.sysValues[0] != 0;
    const ButtonMessages& b1 = swapped ? kButton2 : kButton1;
    const ButtonMessages& b2 = swapped ? kButton1 : kButton2;
    auto put = [&](uint32_t msg) { VuQueuePut(q, window, msg, p1, 0); };
    auto press = [&](const ButtonMessages& b, uint32_t button) {
        if (near && q->lastButton == button) {
            put(b.dbl);
            q->doubleClickSent = 1;
        } else {
            put(b.down);
        }
        q->lastButton = button;
    };
    auto release = [&](const ButtonMessages& b, uint32_t button) {
        put(b.up);
        if (near && q->lastButton == button && !q->doubleClickSent) put(b.click);
    };
    // One bit at a time while the queue has room for a press or release with
    // its click; what does not fit is dropped.
    static const uint16_t kOrder[] = {VU_MOUSE_B1DOWN, VU_MOUSE_B2DOWN, VU_MOUSE_B1UP,
                                      VU_MOUSE_B2UP, VU_MOUSE_MOVED};
    for (uint16_t bit : kOrder) {
        if (!(events & bit)) continue;
        if (q->size - q->count < 3) break;
        events = (uint16_t)(events & ~bit);
        switch (bit) {
            case VU_MOUSE_B1DOWN: press(b1, 1); break;
            case VU_MOUSE_B2DOWN: press(b2, 2); break;
            case VU_MOUSE_B1UP: release(b1, 1); break;
            case VU_MOUSE_B2UP: release(b2, 2); break;
            default:
                RemoveWaitingMoves(q);
                put(VM_MOUSEMOVE);
                break;
        }
    }
}
