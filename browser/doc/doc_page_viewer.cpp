// The page window's share of a remote-desktop viewer running in its frame:
// the viewer's timers, and the pointer and keys that go to the remote
// desktop instead of the page.
#include "br_build.h"
#include "br_frame.h"
#include "doc_element.h"
#include "doc_frame.h"
#include "doc_page.h"
#include "doc_rdv.h"
#include "vu_focus.h"
#include "vu_mouse.h"
#include "vu_msgs.h"
#include "vu_queue.h"
#include "vu_window.h"

#if !BR_REDUCED

namespace {

// Buttons pressed over the viewer: until they are released the pointer
// stays the remote desktop's wherever it goes.
struct HeldButtons {
    bool left = false;
    bool right = false;
};
HeldButtons s_held;

// The viewer's pointer action for a page-window message, or -1.
int32_t ActionOf(uint32_t msg) {
    switch (msg) {
        case VM_MOUSEMOVE: return 0;
        case VM_MOUSE1DOWN: return 1;
        case VM_MOUSE1UP: return 2;
        case VM_MOUSE2DOWN: return 3;
        case VM_MOUSE2UP: return 4;
        default: return -1;
    }
}

}  // namespace

bool DocViewerHeld(const Frame* f) {
    if (!f || !f->viewerElement || !g_DocRdv.disconnect) return false;
    const ViewerElement* v = (const ViewerElement*)f->viewerElement;
    return f->viewerActive || v->connection >= 0 || v->frameBuffer || v->header || v->pending;
}

bool DocViewerTimer(Frame* f, uint32_t id) {
    switch (id) {
        case 700:
            if (!g_DocRdv.requestRefresh) return false;
            g_DocRdv.requestRefresh(f);
            return true;
        case 701:
            if (!g_DocRdv.receiveUpdates) return false;
            g_DocRdv.receiveUpdates(f);
            return true;
        case 702:
            if (!g_DocRdv.fileTimerTick) return false;
            g_DocRdv.fileTimerTick(f);
            return true;
        default: return false;
    }
}

bool DocViewerPointer(Frame* f, VuHandle window, uint32_t msg, uint32_t p1) {
    const int32_t action = ActionOf(msg);
    if (action < 0) return false;
    if (!DocViewerActive(f) || !g_DocRdv.sendMouse) {
        s_held = HeldButtons{};
        return false;
    }
    const LayoutElement* v = f->viewerElement;
    const int32_t x = (int16_t)(p1 & 0xFFFF), y = (int16_t)(p1 >> 16);
    const bool over = DocElementAtPoint(x, y, f) == v;
    if (!over && !s_held.left && !s_held.right) return false;
    switch (action) {
        case 1: s_held.left = true; break;
        case 2: s_held.left = false; break;
        case 3: s_held.right = true; break;
        case 4: s_held.right = false; break;
        default: break;
    }
    if (action == 1 || action == 3) {
        VuSetFocus(VU_HWND_DESKTOP, window);
        VuSetCapture(VU_HWND_DESKTOP, window);
    } else if (action == 2 || action == 4) {
        VuSetCapture(VU_HWND_DESKTOP, 0);
    }
    // The page window counts y upward from its bottom; the remote screen
    // counts from the element's top-left pixel downward. A pixel row's
    // document y is its lower edge, so the element's top row is 0.
    const int32_t relX = x - f->marginWidth + f->scrollX - v->x;
    const int32_t relY = BrWindowToDocY(y, f) - 1 - v->y;
    g_DocRdv.sendMouse(f, action, relX, relY);
    // Over the remote screen the pointer is the arrow, not a link's.
    if (action == 0) VuDefWindowProc(window, msg, p1, 0);
    return true;
}

bool DocViewerKey(Frame* f, uint32_t p1, uint32_t p2) {
    if (!DocViewerActive(f) || !g_DocRdv.sendKey) return false;
    g_DocRdv.sendKey(f, p1, p2);
    return true;
}

#else

bool DocViewerHeld(const Frame*) { return false; }
bool DocViewerTimer(Frame*, uint32_t) { return false; }
bool DocViewerPointer(Frame*, VuHandle, uint32_t, uint32_t) { return false; }
bool DocViewerKey(Frame*, uint32_t, uint32_t) { return false; }

#endif
