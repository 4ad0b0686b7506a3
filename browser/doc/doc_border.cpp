// The border window around every frame below the top frame, and the drag
// window that moves a frame edge shared by neighbouring frames.
#include "br_frame.h"
#include "br_settings.h"
#include "doc_frameset.h"
#include "doc_html.h"
#include "doc_layout.h"
#include "doc_page.h"
#include "gfx_draw.h"
#include "vu_focus.h"
#include "vu_mouse.h"
#include "vu_msgs.h"
#include "vu_paint.h"
#include "vu_pos.h"
#include "vu_queue.h"
#include "vu_window.h"

// Lets the mouse resize neighbouring frames. A press near a cell edge in a border window calls
// startDrag, which lays a drag window over the page area, gives it the mouse capture and records
// the edge, its segment and its range in g_FrameDrag. FrameDragProc then moves an inverted line
// within that range, and the button's release has moveEdges shift the cells and reformat their
// pages. The helpers take the edge's direction from g_FrameDrag.mode, so it must be set before
// they are called.
static const char kDragClass[] = "frame dummy";

enum : int32_t {
    EDGE_NEAR = 2,   // pixels from an edge that grab it
    AREA_GUARD = 3,  // pixels along the page area's edge that never drag
    EDGE_ROOM = 7,   // pixels an edge keeps from the next edge
    DRAG_WINDOW_ID = 299,
};

// The order matters: vertical() and setDragPointer treat values up to DRAG_LEFT as edges that move
// sideways.
enum : int32_t { DRAG_NONE = 0, DRAG_RIGHT = 1, DRAG_LEFT = 2, DRAG_TOP = 3, DRAG_BOTTOM = 4 };

// Nonzero only during a drag. It is still zero while VuCreateWindow runs, so messages sent during
// creation get default processing.
static VuHandle s_dragWindow;

// The halves are signed, because a captured pointer can lie left of or below the window: 0xFFFF is
// -1.
static Point pointOf(uint32_t p1) { return {(int16_t)(p1 & 0xFFFF), (int16_t)(p1 >> 16)}; }

static void paintBorder(VuHandle window, Frame* f) {
    PresSpace* ps = VuBeginPaint(window, nullptr, nullptr);
    if (!ps) return;
    Rect r;
    VuQueryWindowRect(window, &r);
    GfxFillRect(ps, &r, 15);
    r.left += 1;
    r.bottom += 1;
    r.right -= 1;
    r.top -= 1;
    // The page's bevel, with no frame: the border keeps its colours
    // whatever the page's background.
    if (f == g_FocusedFrame)
        LayoutDrawBevel(ps, &r, 3, nullptr, 1, g_Settings.framebordercolor);
    else
        LayoutDrawBevel(ps, &r, 0, nullptr, 1, 0);
    VuEndPaint(ps);
}

// The edge of the cell within reach of a point in page-area coordinates.
static int32_t edgeAt(const Frame* f, Point p) {
    const Rect& c = f->cellRect;
    // Both ends count, so an edge at 100 is grabbed from 98 to 102.
    auto near = [](int32_t a, int32_t b) { return a - b <= EDGE_NEAR && b - a <= EDGE_NEAR; };
    // Side edges are tried first, so a corner drags sideways.
    if (near(p.x, c.right)) return DRAG_RIGHT;
    if (near(p.x, c.left)) return DRAG_LEFT;
    if (near(p.y, c.top)) return DRAG_TOP;
    if (near(p.y, c.bottom)) return DRAG_BOTTOM;
    return DRAG_NONE;
}

// The outer edges of the page area have no neighbour to share with. In an area from 0 to 640, x
// from 0 to 2 and from 637 to 639 is refused.
static bool nearAreaEdge(Point p) {
    const Rect& a = g_PageArea;
    return p.x < a.left + AREA_GUARD || p.x >= a.right - AREA_GUARD ||
           p.y < a.bottom + AREA_GUARD || p.y >= a.top - AREA_GUARD;
}

static void setDragPointer(int32_t mode) {
    // Pointer 1 is the left-right one, pointer 0 serves the top and bottom edges.
    BitmapRec* p = g_PageView.pointers[mode <= DRAG_LEFT ? 1 : 0];
    if (p) VuSetPointer(VU_HWND_DESKTOP, p);
}

static bool vertical() { return g_FrameDrag.mode <= DRAG_LEFT; }

// Inverts the drag line at its current place on the drag window.
static void invertLine() {
    // Inverting twice restores the picture, so the same call draws and erases. The line and
    // segment must not change between the two.
    PresSpace* ps = VuGetPresSpace(s_dragWindow);
    if (!ps) return;
    // The drag window starts at the page area's lower left corner, so that corner is subtracted
    // from the page-area coordinates. The line is three pixels thick: at 100 it covers 99 to 101.
    const int32_t ox = g_PageArea.left, oy = g_PageArea.bottom;
    Rect r;
    if (vertical())
        r = {g_FrameDrag.line - 1 - ox, g_FrameDrag.segmentLow - oy, g_FrameDrag.line + 2 - ox,
             g_FrameDrag.segmentHigh - oy};
    else
        r = {g_FrameDrag.segmentLow - ox, g_FrameDrag.line - 1 - oy, g_FrameDrag.segmentHigh - ox,
             g_FrameDrag.line + 2 - oy};
    GfxInvertRect(ps, &r);
    VuReleasePresSpace(ps);
}

// A frame's extent along the dragged edge, and whether its cell lies on the
// edge from the near (left or below) or the far side.
static void extentOf(const Frame* f, int32_t* low, int32_t* high) {
    if (vertical()) {
        *low = f->cellRect.bottom;
        *high = f->cellRect.top;
    } else {
        *low = f->cellRect.left;
        *high = f->cellRect.right;
    }
}

static bool endsAt(const Frame* f, int32_t edge) {  // its right or top edge
    return vertical() ? f->cellRect.right == edge : f->cellRect.top == edge;
}

static bool beginsAt(const Frame* f, int32_t edge) {  // its left or bottom edge
    return vertical() ? f->cellRect.left == edge : f->cellRect.bottom == edge;
}

static void startDrag(Frame* f, Point p) {
    const int32_t mode = edgeAt(f, p);
    if (mode == DRAG_NONE) return;
    ClassInfo info;
    // The class is registered at the first drag and found again at later ones.
    if (!VuQueryClassInfo(g_PageView.anchor, VuClassName(kDragClass), &info) &&
        !VuRegisterClass(g_PageView.anchor, VuClassName(kDragClass), FrameDragProc, 0x2000004, 0))
        return;
    const Rect& a = g_PageArea;
    s_dragWindow =
        VuCreateWindow(g_PageView.mainClient, VuClassName(kDragClass), nullptr, 0xB2000000u, a.left,
                       a.bottom, a.right - a.left, a.top - a.bottom, g_PageView.mainClient,
                       VU_HWND_TOP, DRAG_WINDOW_ID, nullptr, nullptr);
    if (!s_dragWindow) return;
    // The capture brings moves and the release here even when the pointer leaves the page area.
    VuSetCapture(VU_HWND_DESKTOP, s_dragWindow);
    FrameDragState& d = g_FrameDrag;
    // Set before extentOf and vertical() are used below, as both depend on it.
    d.mode = mode;
    d.start = p;
    const Rect& c = f->cellRect;
    d.edge = mode == DRAG_RIGHT  ? c.right
             : mode == DRAG_LEFT ? c.left
             : mode == DRAG_TOP  ? c.top
                                 : c.bottom;
    d.line = d.edge;
    extentOf(f, &d.segmentLow, &d.segmentHigh);
    const int32_t at = vertical() ? p.y : p.x;
    // Starts with the whole page area less 7 pixels at each end; the frames touching the edge
    // narrow it in the loop.
    d.minimum = (vertical() ? a.left : a.bottom) + EDGE_ROOM;
    d.maximum = (vertical() ? a.right : a.top) - EDGE_ROOM;
    for (Frame* q = BrNextFrame(g_TopFrame); q; q = BrNextFrame(q)) {
        const bool before = endsAt(q, d.edge), after = beginsAt(q, d.edge);
        int32_t low, high;
        extentOf(q, &low, &high);
        // Skips frames that do not touch the edge or do not reach the point where it was pressed.
        if ((!before && !after) || at < low || at > high) continue;
        // The longest frame touching the edge sets the segment, so a tall frame beside two stacked
        // ones moves the edge for both.
        if (high - low > d.segmentHigh - d.segmentLow) {
            d.segmentLow = low;
            d.segmentHigh = high;
        }
        // The frame beyond the edge keeps room up to its far edge, the one
        // before it from its near edge.
        if (after) {
            const int32_t far = vertical() ? q->cellRect.right : q->cellRect.top;
            // With cells 0 to 100 and 100 to 200 and the edge at 100, the line may go from 7 to
            // 193.
            if (far - EDGE_ROOM < d.maximum) d.maximum = far - EDGE_ROOM;
        }
        if (before) {
            const int32_t nearEdge = vertical() ? q->cellRect.left : q->cellRect.bottom;
            if (nearEdge + EDGE_ROOM > d.minimum) d.minimum = nearEdge + EDGE_ROOM;
        }
    }
    d.segmentLength = d.segmentHigh - d.segmentLow;
    // The first inversion shows the line at the edge's present place.
    invertLine();
}

int32_t FrameBorderProc(VuHandle window, uint32_t msg, uint32_t p1, uint32_t p2) {
    Frame* f = FrameFromBorderWindow(window);
    if (!f) return VuDefWindowProc(window, msg, p1, p2);
    switch (msg) {
        case VM_PAINT: paintBorder(window, f); return 0;
        case VM_MOUSEMOVE:
        case VM_MOUSE1DOWN: {
            Point p = pointOf(p1);
            // The pointer comes relative to the border window, which lies on the cell; adding the
            // cell's corner gives page-area coordinates.
            p.x += f->cellRect.left;
            p.y += f->cellRect.bottom;
            if (nearAreaEdge(p)) return VuDefWindowProc(window, msg, p1, p2);
            if (msg == VM_MOUSE1DOWN) {
                startDrag(f, p);
                return VuDefWindowProc(window, msg, p1, p2);
            }
            const int32_t mode = edgeAt(f, p);
            if (mode != DRAG_NONE) g_FrameDrag.mode = mode;
            if (g_FrameDrag.mode != DRAG_NONE) setDragPointer(g_FrameDrag.mode);
            return 0;
        }
        default: return VuDefWindowProc(window, msg, p1, p2);
    }
}

// Moves every frame edge on the dragged edge within the segment to the
// line; the frames on both sides change size.
static void moveEdges() {
    FrameDragState& d = g_FrameDrag;
    const int32_t delta = d.line - d.edge;
    for (Frame* q = BrNextFrame(g_TopFrame); q; q = BrNextFrame(q)) {
        // Done for every frame, even when the edge ends where it began.
        DocFreeDirtyRects(q);
        if (!delta) continue;
        int32_t low, high;
        extentOf(q, &low, &high);
        // Just frames lying wholly within the dragged segment are resized.
        if (low < d.segmentLow || high > d.segmentHigh) continue;
        const bool before = endsAt(q, d.edge), after = beginsAt(q, d.edge);
        if (!before && !after) continue;
        // Moving the edge from 100 to 150 makes the frame before it 50 wider and the one after it
        // 50 narrower.
        const int32_t grow = before ? delta : -delta;
        if (vertical()) {
            if (before) {
                q->cellRect.right = d.line;
                // Shifted by delta, not set to the line, because the page window keeps its inset
                // from the cell: cell edge 150, window edge 148.
                q->windowRect.right += delta;
            } else {
                q->cellRect.left = d.line;
                q->windowRect.left += delta;
            }
            q->viewWidth += grow;
            q->contentWidth += grow;
        } else {
            if (before) {
                q->cellRect.top = d.line;
                q->windowRect.top += delta;
            } else {
                q->cellRect.bottom = d.line;
                q->windowRect.bottom += delta;
            }
            q->viewHeight += grow;
            q->contentHeight += grow;
        }
        // The lines were laid out for the old size. The pointer is cleared before DocReformatFrame
        // so that it cannot reach freed lines.
        LayoutFreeLineList(q->lines);
        q->lines = nullptr;
        DocReformatFrame(q);
    }
}

int32_t FrameDragProc(VuHandle window, uint32_t msg, uint32_t p1, uint32_t p2) {
    FrameDragState& d = g_FrameDrag;
    // Messages outside a drag, such as those sent while the window is being created or destroyed,
    // get default processing.
    if (window != s_dragWindow || d.mode == DRAG_NONE) return VuDefWindowProc(window, msg, p1, p2);
    switch (msg) {
        case VM_MOUSEMOVE: {
            const Point p = pointOf(p1);
            int32_t at = vertical() ? p.x + g_PageArea.left : p.y + g_PageArea.bottom;
            // The pointer may go past the range; the line stops at its end.
            if (at < d.minimum) at = d.minimum;
            if (at > d.maximum) at = d.maximum;
            if (at != d.line) {
                // Erases the line at its old place before d.line changes, then the second call
                // draws it at the new one.
                invertLine();
                d.line = at;
                invertLine();
            }
            setDragPointer(d.mode);
            return 0;
        }
        case VM_MOUSE1UP: {
            // Takes the line off the screen before the frames beneath it move.
            invertLine();
            moveEdges();
            VuSetCapture(VU_HWND_DESKTOP, 0);
            // Handle and mode are cleared before the window is destroyed, so messages from its
            // destruction no longer act as part of a drag.
            s_dragWindow = 0;
            d.mode = DRAG_NONE;
            VuDestroyWindow(window);
            // Gives the main window the focus if none has it once the drag window is gone.
            if (!VuQueryFocus(VU_HWND_DESKTOP)) VuSetFocus(VU_HWND_DESKTOP, g_PageView.mainClient);
            return 0;
        }
        default: return VuDefWindowProc(window, msg, p1, p2);
    }
}
