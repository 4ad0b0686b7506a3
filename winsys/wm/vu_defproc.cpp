// The default window procedure: what every window procedure falls back on.
#include "vu_core_internal.h"
#include "vu_paint.h"
#include "vu_pos.h"

// Answers messages a window procedure passes on, either with a fixed reply or by handing them to a
// related window. Listed key messages and mouse buttons go to the owner, help and key translation
// to the parent, and focus notices to the owner or else the parent. A missing target ends the trip
// with 0. Since a sent message can destroy the window, the handle is looked up again before the
// record is used further.
static int isRoot(WindowRec* w) { return w == g_vu.desktop || w == g_vu.objectWindow; }

static int32_t toParent(WindowRec* w, uint32_t msg, uint32_t p1, uint32_t p2) {
    WindowRec* p = w->parent;
    if (!p || isRoot(p)) return 0;
    return VuSendToRec(p, msg, p1, p2);
}

// A window that is its own owner would get the same message back without end, so it counts as
// having none.
static int32_t toOwner(WindowRec* w, uint32_t msg, uint32_t p1, uint32_t p2) {
    if (!w->owner || w->owner == w) return 0;
    return VuSendToRec(w->owner, msg, p1, p2);
}

// Mouse messages carry a point (x low, y high, signed 16-bit) in the
// receiver's coordinates; the owner gets it in its own.
static int32_t mouseToOwner(WindowRec* w, uint32_t msg, uint32_t p1, uint32_t p2) {
    WindowRec* o = w->owner;
    if (!o || o == w) return 0;
    // Goes through screen coordinates: point (5, 6) in a window at screen (40, 30) becomes (15,
    // 26) for an owner at (30, 10). The int16_t casts keep the sign of points left of or below the
    // window.
    int32_t x = (int16_t)(p1 & 0xFFFF) + w->screen.left - o->screen.left;
    int32_t y = (int16_t)(p1 >> 16) + w->screen.bottom - o->screen.bottom;
    // The casts to uint16_t keep a negative x from spilling its sign bits into the y half.
    uint32_t pt = ((uint32_t)(uint16_t)y << 16) | (uint16_t)x;
    return VuSendToRec(o, msg, pt, p2);
}

static int32_t focusNotify(WindowRec* w, uint32_t p1, uint32_t p2) {
    WindowRec* to = (w->owner && w->owner != w) ? w->owner : w->parent;
    if (!to || to == g_vu.desktop) return 0;
    return VuPassFocusNotify(to, p1, p2);
}

// p1 points to two records in a row, the new position first and the old one second.
static int32_t positionChanged(WindowRec* w, uint32_t p1) {
    const PositionRec* recs = (const PositionRec*)(uintptr_t)p1;
    if (!recs) return 0;
    const PositionRec* nw = &recs[0];
    const PositionRec* old = &recs[1];
    VuHandle h = w->handle;
    if (nw->flags & VU_POS_SIZE) {
        // Width goes in the low half and height in the high half: growing from 60x40 to 60x50
        // sends 0x0028003C and 0x0032003C.
        uint32_t o = ((uint32_t)(uint16_t)old->cy << 16) | (uint16_t)old->cx;
        uint32_t n = ((uint32_t)(uint16_t)nw->cy << 16) | (uint16_t)nw->cx;
        VuSendToRec(w, VM_SIZE, o, n);
        // The VM_SIZE handler may have destroyed the window; w is used again only if the handle
        // still leads to it.
        if (VuWindowOf(h) != w) return 0;
    }
    if (nw->flags & (VU_POS_SHOW | VU_POS_HIDE))
        VuSendToRec(w, VM_SHOW, (nw->flags & VU_POS_SHOW) ? 1 : 0, 0);
    return 0;
}

static int isOwnerKeyMessage(uint32_t msg) {
    return msg == VM_CHAR || msg == 1040 || (msg >= 1056 && msg <= 1060) ||
           (msg >= 1062 && msg <= 1064) || msg == 3074;
}

int32_t VuDefWindowProc(VuHandle window, uint32_t msg, uint32_t p1, uint32_t p2) {
    WindowRec* w = VuWindowOf(window);
    if (!w) return 0;
    if (isOwnerKeyMessage(msg)) return toOwner(w, msg, p1, p2);
    switch (msg) {
        case VM_VALIDBITS: return 9;
        case VM_QUERYPARAMS: {
            WindowParams* wp = (WindowParams*)(uintptr_t)p1;
            if (wp) {
                wp->textLength = 0;
                wp->presParamLength = 0;
                wp->ctlDataLength = 0;
            }
            return 0;
        }
        case VM_HITTEST: return (w->style & VU_STYLE_DISABLED) ? -3 : 0;
        case VM_HELP:
        case VM_TRANSLATEKEY: return toParent(w, msg, p1, p2);
        case VM_PAINT: VuValidateRec(w); return 0;
        case VM_TIMER:
            // The owner test drops a tick that arrives after the cursor has gone to another
            // window.
            if ((p1 & 0xFFFF) == 0xFFFF && g_vu.cursorOwner == w) VuBlinkCursor(w);
            return 0;
        // Closing destroys nothing here: it queues VM_QUIT, and ending is left to whoever reads
        // the queue.
        case VM_CLOSE: VuQueuePut(w->queue, w->handle, VM_QUIT, 0, 0); return 0;
        case 52: return 1;
        case VM_QUERYCONTROLPOINTER: return (int32_t)p2;
        case VM_FOCUSNOTIFY: return focusNotify(w, p1, p2);
        case VM_CHAINQUERY: return (int32_t)VuDefChainQuery(window, p1 & 0xFFFF, p2);
        case VM_POSITIONCHANGED: return positionChanged(w, p1);
        case VM_MOUSEMOVE: VuSetSystemPointer(1); return 0;
        case VM_MOUSE1DOWN:
        case VM_MOUSE2DOWN:
        case VM_MOUSE3DOWN: {
            // The handle is saved first because activation sends messages that may free w, after
            // which w->handle could not be read.
            VuHandle h = w->handle;
            VuSetActiveWindow(VU_HWND_DESKTOP, window);
            if (VuWindowOf(h) != w) return 0;
            return mouseToOwner(w, msg, p1, p2);
        }
        case VM_MOUSE1UP:
        case VM_MOUSE1DOUBLE:
        case VM_MOUSE2UP:
        case VM_MOUSE2DOUBLE:
        case VM_MOUSE3UP:
        case VM_MOUSE3DOUBLE: return mouseToOwner(w, msg, p1, p2);
        case VM_QUERYCURSORPOINT: {
            int32_t* out = (int32_t*)(uintptr_t)p1;
            if (out) {
                out[0] = -1;
                out[1] = -1;
                out[2] = 0;
                out[3] = 0;
            }
            return 1;
        }
    }
    return 0;
}
