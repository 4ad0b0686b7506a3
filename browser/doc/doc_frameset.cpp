// Frames and their windows: making and destroying frames, turning a frame
// into a frameset from its ROWS and COLS lists, the frameset geometry, and
// placing every window of the tree.
#include "doc_frameset.h"

#include <stdlib.h>
#include <string.h>

#include "br_build.h"
#include "br_frame.h"
#include "br_main.h"
#include "br_url.h"
#include "ctl.h"
#include "doc_html.h"
#include "doc_image.h"
#include "doc_parser.h"
#include "doc_script.h"
#include "doc_nav.h"
#include "doc_page.h"
#include "doc_rdv.h"
#include "gfx_bitmap.h"
#include "vu_heap.h"
#include "vu_msgs.h"
#include "vu_paint.h"
#include "vu_pos.h"
#include "vu_queue.h"
#include "vu_focus.h"
#include "vu_window.h"

Rect g_PageArea;
FrameDragState g_FrameDrag;

static const char kBorderClass[] = "frame borderp";
static const char kPageClass[] = "presentation space window";

enum : uint32_t {
    FRAME_WINDOW_STYLE = 0xB2000000u,
    FRAME_CLASS_STYLE = 0x2000004u,
    FRAME_VBAR_STYLE = 0x80000001u,
    FRAME_MAX_CELLS = 100,
    FRAME_POS_FLAGS = 11,  // size, move, show
};

static bool ensureClass(const char* name, VuWindowProc proc) {
    AnchorBlock* anchor = g_PageView.anchor;
    ClassInfo info;
    if (VuQueryClassInfo(anchor, VuClassName(name), &info)) return true;
    return VuRegisterClass(anchor, VuClassName(name), proc, FRAME_CLASS_STYLE, 0) != 0;
}

int32_t FrameCountTree(Frame* frame) {
    int32_t n = 0;
    for (Frame* f = frame; f; f = f->nextSibling) n += 1 + FrameCountTree(f->firstChild);
    return n;
}

static void destroyWindows(Frame* f) {
    if (f->horizontalBar) VuDestroyWindow(f->horizontalBar);
    if (f->verticalBar) VuDestroyWindow(f->verticalBar);
    if (f->pageWindow) VuDestroyWindow(f->pageWindow);
    if (f->borderWindow) VuDestroyWindow(f->borderWindow);
}

Frame* FrameCreate(Frame* parent) {
    const int32_t n = g_TopFrame ? FrameCountTree(g_TopFrame) : 0;
    Frame* f = (Frame*)VuAlloc(sizeof(Frame));
    if (!f) return nullptr;
    memset(f, 0, sizeof(Frame));
    f->fileTransferSocket = -1;  // no remote-desktop file transfer
    const VuHandle client = g_PageView.mainClient;
    bool ok = true;
    if (g_TopFrame) {
        ok = ensureClass(kBorderClass, FrameBorderProc);
        if (ok)
            f->borderWindow = VuCreateWindow(client, VuClassName(kBorderClass), nullptr,
                                             FRAME_WINDOW_STYLE, 0, 0, 0, 0, client, VU_HWND_TOP,
                                             (uint32_t)(4 * n + 301), nullptr, nullptr);
        ok = ok && f->borderWindow;
    }
    if (ok) ok = ensureClass(kPageClass, DocPageProc);
    if (ok)
        f->pageWindow =
            VuCreateWindow(client, VuClassName(kPageClass), nullptr, FRAME_WINDOW_STYLE, 0, 0, 0, 0,
                           client, VU_HWND_TOP, (uint32_t)(4 * n + 300), nullptr, nullptr);
    ok = ok && f->pageWindow;
    if (ok)
        f->verticalBar =
            VuCreateWindow(client, VuClassId(8), nullptr, FRAME_VBAR_STYLE, 0, 0, 0, 0,
                           f->pageWindow, VU_HWND_TOP, (uint32_t)(4 * n + 302), nullptr, nullptr);
    ok = ok && f->verticalBar;
    if (ok)
        f->horizontalBar =
            VuCreateWindow(client, VuClassId(8), nullptr, 0, 0, 0, 0, 0, f->pageWindow, VU_HWND_TOP,
                           (uint32_t)(4 * n + 303), nullptr, nullptr);
    ok = ok && f->horizontalBar;
    if (!ok) {
        destroyWindows(f);
        VuFree(f);
        return nullptr;
    }
    f->textColour = 0x000000;
    f->backgroundColour = 0xC0C0C0;
    f->linkColour = 0x0000FF;
    f->marginHeight = 10;
    f->marginWidth = 10;
    f->parent = parent;
    if (parent) {
        Frame** tail = &parent->firstChild;
        while (*tail) tail = &(*tail)->nextSibling;
        *tail = f;
    }
    return f;
}

// One entry of a COLS or ROWS list.
struct FrameCell {
    int32_t size;
    int16_t weight;
    uint8_t percent;
};

static bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Splits the list at commas and blanks; an empty or missing list is one
// cell of weight 1. Entries beyond the hundredth are ignored.
static int32_t splitCells(const char* text, FrameCell* cells) {
    int32_t n = 0;
    const char* p = text ? text : "";
    for (;;) {
        while (isBlank(*p)) p++;
        const char* start = p;
        while (*p && *p != ',' && !isBlank(*p)) p++;
        const int32_t len = (int32_t)(p - start);
        FrameCell c = {0, 0, 0};
        // Sizes beyond the 16-bit coordinates of the window system are held
        // at its limits, so that the geometry's products stay in range.
        long parsed = strtol(start, nullptr, 10);
        const int32_t value = parsed > 32767 ? 32767 : parsed < -32768 ? -32768 : (int32_t)parsed;
        if (len == 0 || *start == '*')
            c.weight = 1;
        else if (start[len - 1] == '*')
            c.weight = (int16_t)value;
        else if (start[len - 1] == '%') {
            c.size = value < 0 ? 0 : value > 100 ? 100 : value;
            c.percent = 1;
        } else
            c.size = value;
        cells[n++] = c;
        while (isBlank(*p)) p++;
        if (*p != ',' || n == FRAME_MAX_CELLS) break;
        p++;
    }
    return n;
}

Frame* FrameExpandFrameset(Frame* frame, ParserState* parser) {
    FrameCell cols[FRAME_MAX_CELLS], rows[FRAME_MAX_CELLS];
    // The lists and the border flag of the FRAMESET tag being handled.
    const TagRecord* tag = parser ? parser->tag : nullptr;
    const int32_t nc = splitCells(tag ? tag->colsText : nullptr, cols);
    const int32_t nr = splitCells(tag ? tag->rowsText : nullptr, rows);
    Frame* last = nullptr;
    for (int32_t j = 0; j < nr; j++)
        for (int32_t k = 0; k < nc; k++) {
            Frame* c = FrameCreate(frame);
            if (!c) return last;
            c->columnSize = cols[k].size;
            c->columnPercent = cols[k].percent;
            c->columnWeight = cols[k].weight;
            c->rowSize = rows[j].size;
            c->rowPercent = rows[j].percent;
            c->rowWeight = rows[j].weight;
            c->columnIndex = (int16_t)k;
            c->rowIndex = (int16_t)j;
            c->border = tag && tag->frameborder > 0 ? (int16_t)tag->frameborder : 0;
            last = c;
        }
    return last;
}

void FrameSetRect(Frame* f, int32_t left, int32_t bottom, int32_t right, int32_t top) {
    f->cellRect = {left, bottom, right, top};
    f->windowRect = f->cellRect;
    if (f != g_TopFrame && f->border) {
        f->windowRect.left += 2;
        f->windowRect.bottom += 2;
        f->windowRect.right -= 2;
        f->windowRect.top -= 2;
    }
    f->viewLeft = 0;
    f->viewBottom = 0;
    f->viewWidth = f->windowRect.right - f->windowRect.left;
    f->viewHeight = f->windowRect.top - f->windowRect.bottom;
    f->contentWidth = f->viewWidth - 2 * f->marginWidth;
    f->contentHeight = f->viewHeight;
}

// A cell without a fixed size or a percentage shares what is left by its
// weight.
static bool isWeighted(int32_t size, uint8_t percent, int16_t weight) {
    return !percent && (weight != 0 || size == 0);
}

// a x b / c, truncated toward zero, without overflowing on the way.
static int32_t scaled(int32_t a, int32_t b, int32_t c) { return (int32_t)((int64_t)a * b / c); }

// A weight below 0 counts as 0.
static int32_t weightOf(int16_t weight) { return weight < 0 ? 0 : weight; }

// One row's height or one column's width before the overflow step. With no
// weight to share by, weighted cells get nothing here (the overflow step
// then stretches the fixed ones).
static int32_t cellExtent(int32_t total, int32_t remaining, int32_t sumWeight, int32_t size,
                          uint8_t percent, int16_t weight) {
    if (percent) return scaled(total, size, 100);
    if (isWeighted(size, percent, weight)) {
        if (sumWeight <= 0) return 0;
        const int32_t v = scaled(weightOf(weight), remaining, sumWeight);
        return v < 0 ? 0 : v;
    }
    return size;
}

void FrameLayoutFrameset(Frame* f, int32_t left, int32_t bottom, int32_t right, int32_t top) {
    DocHideVertBar(f);
    DocHideHorzBar(f);
    FrameSetRect(f, left, bottom, right, top);
    if (!f->firstChild) return;
    const int32_t W = right - left, H = top - bottom;
    int32_t remainingW = W, remainingH = H, sumColWeight = 0, sumRowWeight = 0;
    for (Frame* c = f->firstChild; c; c = c->nextSibling) {
        if (c->columnIndex == 0) {
            if (c->rowPercent)
                remainingH -= scaled(H, c->rowSize, 100);
            else if (isWeighted(c->rowSize, 0, c->rowWeight))
                sumRowWeight += weightOf(c->rowWeight);
            else
                remainingH -= c->rowSize;
        }
        if (c->rowIndex == 0) {
            if (c->columnPercent)
                remainingW -= scaled(W, c->columnSize, 100);
            else if (isWeighted(c->columnSize, 0, c->columnWeight))
                sumColWeight += weightOf(c->columnWeight);
            else
                remainingW -= c->columnSize;
        }
    }
    const int32_t overflowH = (remainingH < 0 || sumRowWeight == 0) ? -remainingH : 0;
    const int32_t overflowW = (remainingW < 0 || sumColWeight == 0) ? -remainingW : 0;
    int32_t usedH = 0, rowTop = 0, x = 0;
    for (Frame* c = f->firstChild; c; c = c->nextSibling) {
        if (c->columnIndex == 0) {
            rowTop = usedH;
            x = 0;
            int32_t h =
                cellExtent(H, remainingH, sumRowWeight, c->rowSize, c->rowPercent, c->rowWeight);
            if (overflowH != 0 && H + overflowH != 0) h -= scaled(overflowH, h, H + overflowH);
            usedH += h;
        }
        int32_t w = cellExtent(W, remainingW, sumColWeight, c->columnSize, c->columnPercent,
                               c->columnWeight);
        if (overflowW != 0 && W + overflowW != 0) w -= scaled(overflowW, w, W + overflowW);
        const int32_t cl = left + x, cr = left + x + w, ct = top - rowTop, cb = top - usedH;
        x += w;
        FrameSetRect(c, cl, cb, cr, ct);
        if (c->firstChild) FrameLayoutFrameset(c, cl, cb, cr, ct);
    }
}

static void placeWindow(VuHandle w, const Rect& r) {
    VuSetWindowPos(w, VU_HWND_BOTTOM, r.left, r.bottom, r.right - r.left, r.top - r.bottom,
                   FRAME_POS_FLAGS);
}

// The scroll-bar thumbs follow the scroll position (the vertical bar counts
// in units that keep long documents inside its 16-bit range).
static void updateThumbs(Frame* f) {
    const int32_t k = f->documentHeight / 20000 + 1;
    if (f->verticalBarShown)
        VuSendMessage(f->verticalBar, VM_SCROLLSETPOS, (uint32_t)(f->scrollY / k), 0);
    if (f->horizontalBarShown)
        VuSendMessage(f->horizontalBar, VM_SCROLLSETPOS, (uint32_t)f->scrollX, 0);
}

void FrameLayoutWindows(Frame* f, int recompute) {
    if (!f) return;
    if (recompute) {
        const Rect& r = f == g_TopFrame ? g_PageArea : f->cellRect;
        FrameLayoutFrameset(f, r.left, r.bottom, r.right, r.top);
    }
    if (f->firstChild) {
        const Rect none = {0, 0, 0, 0};
        if (f != g_TopFrame && f->borderWindow) placeWindow(f->borderWindow, none);
        placeWindow(f->pageWindow, none);
        for (Frame* c = f->firstChild; c; c = c->nextSibling) FrameLayoutWindows(c, 0);
        return;
    }
    if (f != g_TopFrame && f->borderWindow) placeWindow(f->borderWindow, f->cellRect);
    // The page window does not paint while it moves (its geometry is not
    // settled yet); when it moved or changed size it is painted afterwards.
    PositionRec was = {};
    VuQueryWindowPos(f->pageWindow, &was);
    f->positioning = 1;
    placeWindow(f->pageWindow, f->windowRect);
    f->positioning = 0;
    const Rect& r = f->windowRect;
    if (was.x != r.left || was.y != r.bottom || was.cx != r.right - r.left ||
        was.cy != r.top - r.bottom)
        VuInvalidateRect(f->pageWindow, nullptr, 1);
    int32_t maxX = f->documentWidth - f->contentWidth, maxY = f->documentHeight - f->contentHeight;
    if (maxX < 0) maxX = 0;
    if (maxY < 0) maxY = 0;
    if (f->scrolling == FRAME_SCROLLING_NO || (f->scrollX <= maxX && f->scrollY <= maxY)) {
        // Form controls move with their elements here once forms exist.
        return;
    }
    DocFlushRepaint(f);
    const int32_t oldX = f->scrollX, oldY = f->scrollY;
    if (f->scrollX > maxX) f->scrollX = maxX;
    if (f->scrollY > maxY) f->scrollY = maxY;
    VuScrollWindow(f->pageWindow, oldX - f->scrollX, f->scrollY - oldY, nullptr, nullptr, nullptr,
                   nullptr, 3);
    updateThumbs(f);
    DocFocusVisibleLink(f, 1);
}

void FrameRelayoutAll(Frame* frame) {
    for (Frame* f = frame; f; f = BrNextFrame(f)) {
        FrameLayoutWindows(f, 1);
        LayoutFreeLineList(f->lines);
        f->lines = nullptr;
        DocReformatFrame(f);
        DocFreeDirtyRects(f);
    }
}

void DocFreeDirtyRects(Frame* f) {
    VuFree(f->dirtyRects);
    f->dirtyRects = nullptr;
    f->dirtyCount = 0;
    f->dirtyCapacity = 0;
}

Frame* FrameFromPageWindow(VuHandle window) {
    for (Frame* f = g_TopFrame; f; f = BrNextFrame(f))
        if (f->pageWindow == window) return f;
    return nullptr;
}

Frame* FrameFromBorderWindow(VuHandle window) {
    if (!window) return nullptr;
    for (Frame* f = g_TopFrame; f; f = BrNextFrame(f))
        if (f->borderWindow == window) return f;
    return nullptr;
}

void DocFreeImages(Frame* f) {
    ImgFreeReferences(f);
    GfxDeleteBitmap(f->backgroundBitmap);
    f->backgroundBitmap = nullptr;
    GfxDeleteBitmap(f->backgroundPicture);
    f->backgroundPicture = nullptr;
    f->paletteRealised = 0;
}

void DocFreeAnimations(Frame* f) {
    for (AnimationNode* n = f->animations; n;) {
        AnimationNode* next = n->next;
        VuFree(n);
        n = next;
    }
    f->animations = nullptr;
    f->animationTick = 0;
}

// A remote-desktop connection of the frame ends before its element goes:
// one still running, or one a failed send left for the next timer to end.
static void EndViewer(Frame* f) {
    if (DocViewerHeld(f)) g_DocRdv.disconnect(f, 0);
}

void DocClear(Frame* f) {
    if (!f) return;
    if (HtmlScriptingOn() && g_TopFrame) g_DocScript.fireOnUnload(f);
    EndViewer(f);
    f->clearing = 1;
    HtmlResetDocument(f);
    // The response the document was parsed from goes with it.
    BrFreePageBuffer(f->response);
    f->response = nullptr;
    DocFreeImages(f);
    DocFreeAnimations(f);
    f->clearing = 0;
    f->focusedElement = nullptr;
    f->focusAnchor = nullptr;
    f->focusChain = nullptr;
    f->hoveredElement = nullptr;
    f->findElement = nullptr;
    f->lastHitElement = nullptr;
    f->reloading = 0;
    f->viewerPending = 0;
    // With the document gone (and its colours back to the defaults) the
    // whole view is painted again at the next flush.
    DocFreeDirtyRects(f);
    f->repaintState = FRAME_REPAINT_ALL;
    if (f == g_TopFrame) f->historyEntry = nullptr;
    if (!BR_REDUCED && f == g_TopFrame) {
        // The status texts scripts set go with the top document.
        VuFree(g_BrMain.scriptStatus);
        VuFree(g_BrMain.defaultStatus);
        g_BrMain.scriptStatus = g_BrMain.defaultStatus = nullptr;
        g_BrMain.scriptStatusFlag = 0;
    }
    // With scripting on the top frame's next document has a new window
    // object from the start.
    if (HtmlScriptingOn() && f == g_TopFrame) g_DocScript.newWindowObject(f);
    if (HtmlScriptingOn() && g_DocScript.frameCleared) g_DocScript.frameCleared(f);
}

void FrameDestroyTree(Frame* frame) {
    if (DocViewerActive(frame)) g_DocRdv.disconnect(frame, 0);
    AnchorBlock* anchor = g_PageView.anchor;
    for (Frame* q = frame; q;) {
        Frame* next = q->nextSibling;
        if (q->timersRunning && q->animations)
            VuStopTimer(anchor, q->pageWindow, DOC_TIMER_ANIMATION);
        // A remote-desktop file transfer outlives the viewer's page, not its
        // frame.
        if (!BR_REDUCED && g_DocRdv.closeFileTransfer) g_DocRdv.closeFileTransfer(q);
        MessageRec m;
        while (q->pageWindow && VuPeekMessage(anchor, &m, q->pageWindow, 0, 0, 1))
            VuDispatchMessage(anchor, &m);
        DocClear(q);
        FormFreeSavedValues(q);
        VuFree(q->name);
        q->name = nullptr;
        VuFree(q->url);
        q->url = nullptr;
        if (q != g_TopFrame && q->borderWindow) VuDestroyWindow(q->borderWindow);
        if (q->verticalBar) VuDestroyWindow(q->verticalBar);
        if (q->horizontalBar) VuDestroyWindow(q->horizontalBar);
        VuSetFocus(VU_HWND_DESKTOP, g_PageView.mainClient);
        if (q->pageWindow) VuDestroyWindow(q->pageWindow);
        if (q->firstChild) {
            g_FocusedFrame = g_TopFrame;
            Frame* children = q->firstChild;
            q->firstChild = nullptr;
            FrameDestroyTree(children);
        }
        if (g_DocScript.forgetFrame) g_DocScript.forgetFrame(q);
        if (q->parent && q->parent->firstChild == q) q->parent->firstChild = next;
        if (g_FocusedFrame == q) g_FocusedFrame = nullptr;
        if (g_TopFrame == q) g_TopFrame = nullptr;
        VuFree(q);
        q = next;
    }
}
