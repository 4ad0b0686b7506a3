// The pointer over a page: hovering shows the link's URL in the status
// line and the link pointer; button 1 pressed and released over the same
// element clicks it; dragging with button 1 selects text and scrolls the
// view when the pointer nears an edge.
#include <string.h>

#include "br_frame.h"
#include "br_main.h"
#include "doc_layout.h"
#include "doc_links.h"
#include "doc_links_internal.h"
#include "doc_nav.h"
#include "doc_page.h"
#include "doc_parser.h"
#include "doc_frameset.h"
#include "doc_rdv.h"
#include "doc_script.h"
#include "gfx_draw.h"
#include "vu.h"
#include "vu_focus.h"
#include "vu_heap.h"
#include "vu_mouse.h"
#include "vu_msgs.h"
#include "vu_paint.h"
#include "vu_queue.h"
#include "vu_pos.h"
#include "vu_window.h"

namespace {

enum : int32_t { kEdge = 15, kLinkTextSize = 1024 };

struct PointerState {
    int32_t lastX = -1, lastY = -1;
    bool held = false;
    LayoutElement* pressed = nullptr;
    Frame* pressedIn = nullptr;  // the frame whose document holds pressed
    char linkText[kLinkTextSize];
};
PointerState s_pointer;

// Sets each text run's selection to whether it lies between a and b (both
// included) and inverts every run whose selection changed.
void Select(Frame* f, VuHandle window, const LayoutElement* a, const LayoutElement* b) {
    PresSpace* ps = VuGetPresSpace(window);
    bool inside = false;
    for (LayoutElement* e = f->elements; e; e = e->next) {
        const bool edge = a && (e == a || e == b);
        const bool entering = edge && !inside;
        if (entering) inside = true;
        if (LeIsText(e)) {
            TextElement* t = (TextElement*)e;
            const bool was = (t->bits & TEXT_SELECTION_MASK) != 0;
            if (was != inside) {
                t->bits = (t->bits & ~TEXT_SELECTION_MASK) | (inside ? 1u : 0u);
                const Rect r = LayoutElementRect(e, f);
                if (ps) GfxInvertRect(ps, &r);
            }
        }
        // The range ends after the second edge (or the only one).
        if (edge && (!entering || a == b)) inside = false;
    }
    if (ps) VuReleasePresSpace(ps);
}

void AutoScroll(Frame* f, VuHandle window, int32_t x, int32_t y) {
    Rect view = {0, 0, 0, 0};
    VuQueryWindowRect(window, &view);
    if (y < view.bottom + kEdge)
        DocScrollLineDown(f);
    else if (y >= view.top - kEdge)
        DocScrollLineUp(f);
    if (x < view.left + kEdge)
        DocScrollLineLeft(f);
    else if (x >= view.right - kEdge)
        DocScrollLineRight(f);
}

void PostStatusText(const char* text) {
    if (!g_BrMain.client) return;
    const size_t n = strlen(text);
    char* copy = (char*)VuAlloc((uint32_t)n + 1);
    if (!copy) return;
    memcpy(copy, text, n + 1);
    if (!VuPostMessage(g_BrMain.client, VM_BRSTATUSTEXT, (uint32_t)(uintptr_t)copy, 0))
        VuFree(copy);
}

// The caption of an image under the pointer while the top frame's
// remote-desktop file transfer is open, or null.
const char* TransferCaption(const LayoutElement* e) {
    if (BR_REDUCED || !e || !g_TopFrame || !g_TopFrame->fileTransferOpen || LeKind(e) != LEK_IMAGE)
        return nullptr;
    const char* alt = ((const ImageElement*)e)->alt;
    return alt && alt[0] ? alt : nullptr;
}

void ClearSelection(Frame* f, VuHandle window) { Select(f, window, nullptr, nullptr); }

void StoreOffset(Frame* f, LayoutElement* e, int32_t x, int32_t y) {
    if (!DocShowsCross(e)) return;
    f->pointerOffsetX = x - f->marginWidth + f->scrollX - e->x;
    // A pixel row's document y is its lower edge (window y runs upward):
    // the element's first row is offset 0, as its first column is.
    f->pointerOffsetY = BrWindowToDocY(y, f) - 1 - e->y;
}

int32_t Move(Frame* f, VuHandle window, uint32_t p1, uint32_t p2, int32_t x, int32_t y) {
    if (s_pointer.held) {
        AutoScroll(f, window, x, y);
        LayoutElement* under = DocElementAtPoint(x, y, f);
        if (under && s_pointer.pressed && s_pointer.pressedIn == f)
            Select(f, window, under, s_pointer.pressed);
    }
    DocActivateFrame(f);
    if (x == s_pointer.lastX && y == s_pointer.lastY) return 0;
    s_pointer.lastX = x;
    s_pointer.lastY = y;
    LayoutElement* previous = f->hoveredElement;
    LayoutElement* e = DocElementAtPoint(x, y, f);
    f->hoveredElement = e;
    StoreOffset(f, e, x, y);
    const int overLink = DocGetLinkUrl(s_pointer.linkText, 1, kLinkTextSize);
    // While a remote-desktop file transfer runs the transfer page's images
    // tell what they are in the status line.
    if (e != previous) PostStatusText(TransferCaption(e) ? TransferCaption(e) : s_pointer.linkText);
    if (overLink && g_PageView.pointers[2]) {
        // The link's onmouseover (after the onmouseout of the one left).
        if (HtmlScriptingOn()) g_DocScript.fireMouseOverOut(f, e);
        VuSetPointer(VU_HWND_DESKTOP, g_PageView.pointers[2]);
        return 0;
    }
    if (HtmlScriptingOn()) g_DocScript.fireMouseOverOut(f, nullptr);
    return VuDefWindowProc(window, VM_MOUSEMOVE, p1, p2);
}

int32_t Press(Frame* f, VuHandle window, int32_t x, int32_t y) {
    s_pointer.held = true;
    ClearSelection(f, window);
    VuSetCapture(VU_HWND_DESKTOP, window);
    LayoutElement* e = DocElementAtPoint(x, y, f);
    s_pointer.pressedIn = f;
    if (!e) {
        s_pointer.pressed = nullptr;
        VuSetFocus(VU_HWND_DESKTOP, window);
        return 0;
    }
    f->hoveredElement = e;
    s_pointer.pressed = e;
    StoreOffset(f, e, x, y);
    if (LeKind(e) == LEK_CONTROL)
        s_pointer.held = false;  // the control keeps the keyboard focus
    else
        VuSetFocus(VU_HWND_DESKTOP, window);
    if (e != f->focusedElement) {
        LayoutElement* item = DocFocusableOf(e, f);
        if (item != f->focusedElement) {
            LayoutElement* old = f->focusedElement;
            if (old) DocUnhighlightLink(old);
            DocSetFocused(f, item);
            f->focusAnchor = item;
            if (item) DocHighlightLink(item);
            DocRepaintFocus(old, f);
            DocRepaintFocus(item, f);
        }
    }
    return 0;
}

int32_t Release(Frame* f, VuHandle window, uint32_t p1, uint32_t p2, int32_t x, int32_t y) {
    VuSetCapture(VU_HWND_DESKTOP, 0);
    s_pointer.held = false;
    LayoutElement* e = DocElementAtPoint(x, y, f);
    LayoutElement* pressed = s_pointer.pressed;
    s_pointer.pressed = nullptr;
    if (!e || e != pressed) return VuDefWindowProc(window, VM_MOUSE1UP, p1, p2);
    f->hoveredElement = e;
    StoreOffset(f, e, x, y);
    DocActivateFocus(f, 1, 0, 1);
    // On a page with a running remote-desktop viewer (a link of its qrra:
    // commands, say) the keys go back to the remote desktop; the activation
    // may have replaced the frame.
    if (FrameFromPageWindow(window) == f && DocViewerActive(f)) VuSetFocus(VU_HWND_DESKTOP, window);
    return 0;
}

}  // namespace

void DocForgetPointer(Frame* frame) {
    if (frame && frame == s_pointer.pressedIn) {
        s_pointer.pressed = nullptr;
        s_pointer.pressedIn = nullptr;
    }
}

int32_t DocPointerMessage(Frame* f, VuHandle window, uint32_t msg, uint32_t p1, uint32_t p2) {
    if (!f) return VuDefWindowProc(window, msg, p1, p2);
    const int32_t x = (int16_t)(p1 & 0xFFFF), y = (int16_t)(p1 >> 16);
    switch (msg) {
        case VM_MOUSEMOVE: return Move(f, window, p1, p2, x, y);
        case VM_MOUSE1DOWN: return Press(f, window, x, y);
        case VM_MOUSE1UP: return Release(f, window, p1, p2, x, y);
        default: return VuDefWindowProc(window, msg, p1, p2);
    }
}
