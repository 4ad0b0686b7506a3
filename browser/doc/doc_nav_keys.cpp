// The page commands the main window hands to the focused frame: back,
// forward and reload through the history, Tab and Shift-Tab along the
// focus chain and on to the next or previous frame, and the arrow keys,
// which move the focus cross of a focused image map or scroll by a line.
#include <stdint.h>

#include "br_frame.h"
#include "br_load.h"
#include "doc_frame.h"
#include "doc_hist.h"
#include "doc_links.h"
#include "doc_links_internal.h"
#include "doc_nav.h"
#include "doc_page.h"
#include "doc_rdv.h"
#include "vu.h"
#include "vu_paint.h"

int32_t g_DocLineStepX = 16, g_DocLineStepY = 8;

namespace {

enum : int32_t { kCrossHalf = 10 };

int History(int command) {
    // A remote-desktop viewer running in the frame ends first, quietly.
    Frame* f = g_FocusedFrame ? g_FocusedFrame : g_TopFrame;
    if (DocViewerActive(f)) g_DocRdv.disconnect(f, 0);
    const int mode = command == 4 ? HistBack() : command == 5 ? HistForward() : HistReload();
    if (mode == HIST_NONE) {
        if (g_TopFrame && g_TopFrame->pageWindow)
            VuInvalidateRect(g_TopFrame->pageWindow, nullptr, 1);
        return 0;
    }
    BrReportProgress(PC_BUSY_BEGIN);
    g_DocNextPostMarker = g_TopFrame ? g_TopFrame->postMarker : 0;
    DocReload(mode);
    return 1;
}

// Moves the focus from the anchor to item, scrolling it into view.
void FocusItem(Frame* f, LayoutElement* item) {
    LayoutElement* anchor = f->focusAnchor;
    if (anchor) DocUnhighlightLink(anchor);
    DocSetFocused(f, item);
    DocHighlightLink(item);
    DocScrollToElement(item, anchor, f, 0);
    f->focusAnchor = item;
}

// Into the next (or previous) leaf frame: its first visible (or last) item.
int FocusFrame(Frame* from, bool forward) {
    Frame* to = forward ? DocNextLeafFrame(from) : DocPrevLeafFrame(from);
    if (!to) return 0;
    LayoutElement* item = forward ? DocNextFocusable(nullptr, to) : DocPrevFocusable(nullptr, to);
    // Scrolling the frame while another had the focus may have lit an item
    // of it; only the one the focus lands on stays lit.
    if (to->focusedElement && to->focusedElement != item) {
        DocUnhighlightLink(to->focusedElement);
        DocRepaintFocus(to->focusedElement, to);
    }
    DocSetFocused(to, item);
    to->focusAnchor = item;
    DocActivateFrame(to);
    return 1;
}

int Tab(Frame* f, bool forward) {
    LayoutElement* item =
        forward ? DocNextFocusable(f->focusAnchor, f) : DocPrevFocusable(f->focusAnchor, f);
    if (item) {
        FocusItem(f, item);
        return 1;
    }
    DocSetFocused(f, f->focusAnchor);
    return FocusFrame(f, forward);
}

// The 20 x 20 box of the cross around a document point, in the window.
Rect CrossBox(const Frame* f, int32_t docX, int32_t docY) {
    const int32_t x = docX + f->marginWidth - f->scrollX, y = BrDocToWindowY(docY, f);
    return Rect{x - kCrossHalf, y - kCrossHalf, x + kCrossHalf, y + kCrossHalf};
}

// 0 at a border (the offset is put on it), 1 when the cross moved.
int MoveCross(Frame* f, ImageElement* image, int32_t dx, int32_t dy) {
    int32_t x = f->focusInnerX + dx, y = f->focusInnerY + dy;
    const int32_t w = image->width, h = image->height;
    const bool atBorder = (dx < 0 && f->focusInnerX <= 0) || (dx > 0 && f->focusInnerX >= w) ||
                          (dy < 0 && f->focusInnerY <= 0) || (dy > 0 && f->focusInnerY >= h);
    if (x < 0) x = 0;
    if (x > w) x = w;
    if (y < 0) y = 0;
    if (y > h) y = h;
    if (atBorder) {
        f->focusInnerX = x;
        f->focusInnerY = y;
        return 0;
    }
    const int32_t oldX = image->x + f->focusInnerX, oldY = image->y + f->focusInnerY;
    f->focusInnerX = x;
    f->focusInnerY = y;
    // The point stays inside the view.
    const int32_t px = image->x + x, py = image->y + y;
    int32_t sx = f->scrollX, sy = f->scrollY;
    if (py < sy) sy = py;
    if (py > sy + f->contentHeight) sy = py - f->contentHeight;
    if (px < sx) sx = px;
    if (px > sx + f->contentWidth) sx = px - f->contentWidth;
    DocFlushRepaint(f);
    DocScrollTo(f, sx, sy);
    Rect box = CrossBox(f, px, py);
    const Rect was = CrossBox(f, oldX, oldY);
    if (was.left < box.left) box.left = was.left;
    if (was.bottom < box.bottom) box.bottom = was.bottom;
    if (was.right > box.right) box.right = was.right;
    if (was.top > box.top) box.top = was.top;
    VuInvalidateRect(f->pageWindow, &box, 1);
    return 1;
}

int Arrow(Frame* f, int command) {
    LayoutElement* e = DocItemLead(f->focusedElement);
    const bool vertical = command == 15 || command == 16;
    if (DocShowsCross(e) && (!vertical || DocElementVisible(e, f))) {
        const int32_t step = g_DocLineStepY;
        switch (command) {
            case 15: return MoveCross(f, (ImageElement*)e, 0, -step);
            case 16: return MoveCross(f, (ImageElement*)e, 0, step);
            case 17: return MoveCross(f, (ImageElement*)e, step, 0);
            default: return MoveCross(f, (ImageElement*)e, -step, 0);
        }
    }
    switch (command) {
        case 15: return DocScrollLineUp(f);
        case 16: return DocScrollLineDown(f);
        case 17: return DocScrollLineRight(f);
        default: return DocScrollLineLeft(f);
    }
}

}  // namespace

int DocKeyCommand(int command) {
    if (command == 4 || command == 5 || command == 6) return History(command);
    Frame* f = g_FocusedFrame ? g_FocusedFrame : g_TopFrame;
    if (!f || !f->pageWindow) return 0;
    int result = 1;
    switch (command) {
        case 12: result = Tab(f, true); break;
        case 13: result = Tab(f, false); break;
        case 15:
        case 16:
        case 17:
        case 18: result = Arrow(f, command); break;
        default: break;
    }
    DocFocusWindow(g_FocusedFrame ? g_FocusedFrame : f);
    return result;
}
