// Laying a frame out again and repainting only what changed: the pending
// rectangle list, the comparison of old and new lines, and the fitting of
// the two scroll bars.
#include <string.h>

#include "br_frame.h"
#include "br_load.h"
#include "ctl.h"
#include "doc_frameset.h"
#include "doc_html.h"
#include "doc_form.h"
#include "doc_page.h"
#include "gfx_region.h"
#include "vu_heap.h"
#include "vu_paint.h"
#include "vu_pos.h"
#include "vu_queue.h"
#include "vu_window.h"

static const int32_t kBar = FRAME_BAR_SIZE;

static void setBarPos(VuHandle bar, int32_t x, int32_t y, int32_t cx, int32_t cy) {
    VuSetWindowPos(bar, VU_HWND_TOP, x, y, cx, cy, 11);
}

void DocShowVertBar(Frame* f) {
    if (f->viewWidth < kBar || f->verticalBarShown) return;
    f->verticalBarShown = 1;
    f->viewWidth -= kBar;
    f->windowRect.right -= kBar;
    f->contentWidth -= kBar;
    LayoutFreeLineList(f->lines);
    f->lines = nullptr;
    DocLayoutDocument(f);
}

void DocHideVertBar(Frame* f) {
    if (!f->verticalBarShown) return;
    f->verticalBarShown = 0;
    f->viewWidth += kBar;
    f->windowRect.right += kBar;
    f->contentWidth += kBar;
}

void DocShowHorzBar(Frame* f) {
    if (f->viewHeight < kBar || f->horizontalBarShown) return;
    f->horizontalBarShown = 1;
    f->viewHeight -= kBar;
    f->contentHeight -= kBar;
    f->windowRect.bottom += kBar;
}

void DocHideHorzBar(Frame* f) {
    if (!f->horizontalBarShown) return;
    f->horizontalBarShown = 0;
    f->viewHeight += kBar;
    f->contentHeight += kBar;
    f->windowRect.bottom -= kBar;
}

// The document's size from the lines just laid out.
static void documentSize(Frame* f) {
    int32_t right = 0, bottom = 0;
    LayoutLinesExtent(&right, &bottom);
    f->documentWidth = f->lines ? right - f->marginWidth : 0;
    f->documentHeight = f->lines ? bottom + f->marginHeight : 0;
}

void DocLayoutDocument(Frame* f) {
    f->lines = LayoutBuildLines(f);
    documentSize(f);
}

// DocLayoutDocument over the present lines: what a page that grew keeps of
// them stays (see LayoutRebuildLines).
static void rebuildDocument(Frame* f, LineRecord* present, LineRecord** replaced,
                            LineRecord** firstNew) {
    f->lines = LayoutRebuildLines(f, present, replaced, firstNew);
    documentSize(f);
}

void DocReformatFrame(Frame* f) {
    if (!f) return;
    if (f->firstChild) {
        setBarPos(f->verticalBar, 0, 0, 0, 0);
        setBarPos(f->horizontalBar, 0, 0, 0, 0);
        return;
    }
    const bool barShown = f->verticalBarShown;
    DocHideVertBar(f);
    DocHideHorzBar(f);
    const bool scrolls = f->scrolling != FRAME_SCROLLING_NO;
    const bool taller = barShown && scrolls && LayoutKnownTaller(f, f->contentWidth);
    LineRecord* present = f->lines;
    f->lines = nullptr;
    LineRecord *old = present, *fresh = nullptr;
    if (taller) {
        // The document is the one found taller than the view at this width
        // but for what was appended since: laid out at this width it would
        // be taller again, and the vertical bar would come back. It takes
        // its place at once, and the document is laid out once, beside it.
        f->verticalBarShown = 1;
        f->viewWidth -= kBar;
        f->windowRect.right -= kBar;
        f->contentWidth -= kBar;
        rebuildDocument(f, present, &old, &fresh);
    } else {
        rebuildDocument(f, present, &old, &fresh);
        if (f->contentHeight < f->documentHeight && scrolls && g_LoadStatus != LS_NO_MEMORY) {
            LayoutNoteTaller(f, f->contentWidth);
            // The bar takes its width and the document is laid out anew
            // beside it: what the present lines shared with the wide
            // layout is gone, so the view is painted whole.
            DocFreeDirtyRects(f);
            f->repaintState = FRAME_REPAINT_ALL;
            DocShowVertBar(f);
            fresh = f->lines;
        }
    }
    if (g_LoadStatus == LS_NO_MEMORY) {
        LayoutFreeLineList(old);
        old = nullptr;
        fresh = f->lines;
    }
    if (f->contentWidth < f->documentWidth && scrolls) DocShowHorzBar(f);
    DocDiffLines(f, old, fresh);
    LayoutFreeLineList(old);
    FrameLayoutWindows(f, 0);
    if (f->verticalBarShown) {
        const int32_t k = f->documentHeight / 20000 + 1;
        setBarPos(f->verticalBar, f->windowRect.left + f->viewWidth, f->windowRect.bottom, kBar,
                  f->viewHeight);
        VuSendMessage(f->verticalBar, VM_SCROLLSETSCROLLBAR, (uint32_t)(f->scrollY / k),
                      (uint32_t)((f->documentHeight - f->contentHeight) / k) << 16);
        VuSendMessage(
            f->verticalBar, VM_SCROLLSETTHUMBSIZE,
            (uint32_t)(f->documentHeight / k) << 16 | ((uint32_t)(f->contentHeight / k) & 0xFFFF),
            0);
        VuInvalidateRect(f->verticalBar, nullptr, 1);
    } else
        setBarPos(f->verticalBar, 0, 0, 0, 0);
    if (f->horizontalBarShown) {
        setBarPos(f->horizontalBar, f->windowRect.left, f->windowRect.bottom - kBar, f->viewWidth,
                  kBar);
        VuSendMessage(f->horizontalBar, VM_SCROLLSETSCROLLBAR, (uint32_t)f->scrollX & 0xFFFF,
                      (uint32_t)(f->documentWidth - f->contentWidth) << 16);
        VuSendMessage(f->horizontalBar, VM_SCROLLSETTHUMBSIZE,
                      (uint32_t)f->documentWidth << 16 | ((uint32_t)f->contentWidth & 0xFFFF), 0);
        VuInvalidateRect(f->horizontalBar, nullptr, 1);
    } else
        setBarPos(f->horizontalBar, 0, 0, 0, 0);
    // Next and previous start again from a new search.
    f->findElement = nullptr;
    f->lastHitElement = nullptr;
    f->scrolled = f->contentHeight < f->documentHeight;
}

static int32_t clampTo(int32_t v, int32_t low, int32_t high) {
    return v < low ? low : v > high ? high : v;
}

void DocAddDirtyRect(Frame* f, int32_t x, int32_t y, int32_t h, int32_t w) {
    if (y + h < f->scrollY) return;
    if (y > f->scrollY + f->viewHeight + (f->horizontalBarShown ? kBar : 0)) return;
    if (x > f->scrollX + f->viewWidth + (f->verticalBarShown ? kBar : 0)) return;
    if (x + w < f->scrollX) return;
    if (f->repaintState == FRAME_REPAINT_ALL) return;
    if (!f->dirtyRects || f->dirtyCount >= f->dirtyCapacity) {
        const int32_t capacity = f->dirtyCapacity + (int32_t)FRAME_DIRTY_GROWTH;
        Rect* grown = (Rect*)VuAlloc((uint32_t)capacity * sizeof(Rect));
        if (!grown) {
            DocFreeDirtyRects(f);
            f->repaintState = FRAME_REPAINT_ALL;
            return;
        }
        if (f->dirtyRects) memcpy(grown, f->dirtyRects, (size_t)f->dirtyCount * sizeof(Rect));
        VuFree(f->dirtyRects);
        f->dirtyRects = grown;
        f->dirtyCapacity = capacity;
    }
    const int32_t m = f->marginWidth;
    Rect r;
    r.top = clampTo(BrDocToWindowY(y, f), 0, f->contentHeight);
    r.bottom = clampTo(BrDocToWindowY(y + h, f), 0, f->contentHeight);
    const int32_t left = x - f->scrollX;
    r.left = clampTo(left, -m, f->contentWidth + m) + m;
    r.right = clampTo(left + w, -m, f->contentWidth + m) + m;
    if (r.left == r.right || r.top == r.bottom) return;
    f->dirtyRects[f->dirtyCount++] = r;
    f->repaintState = FRAME_REPAINT_RECTS;
}

static void addLineRect(Frame* f, const LineRecord* l) {
    DocAddDirtyRect(f, l->x, l->y, l->height, l->width);
}

void DocDiffLines(Frame* f, LineRecord* a, LineRecord* b) {
    if (f->repaintState == FRAME_REPAINT_ALL) return;
    for (; a && b; a = a->next, b = b->next)
        if (a->height != b->height || a->width != b->width || a->x != b->x || a->y != b->y ||
            a->first != b->first || a->last != b->last) {
            addLineRect(f, a);
            addLineRect(f, b);
        }
    for (; a; a = a->next) addLineRect(f, a);
    for (; b; b = b->next) addLineRect(f, b);
}

// Images whose pictures arrived: state 2 (size may have changed) marks the
// arrival and becomes 3, state 3 (placed) is queued and becomes 4. A
// highlighted image is queued with room for its focus frame.
static bool queueArrivedImages(Frame* f) {
    bool arrived = false;
    for (LayoutElement* e = f->elements; e; e = e->next) {
        if (LeKind(e) != LEK_IMAGE) continue;
        ImageElement* im = (ImageElement*)e;
        const bool all = f->repaintState == FRAME_REPAINT_ALL;
        if (im->drawState == IMG_DRAW_ARRIVED) {
            arrived = true;
            if (!all) DocAddDirtyRect(f, e->x, e->y, e->height, e->width);
            im->drawState = IMG_DRAW_PLACED;
        } else if (im->drawState == IMG_DRAW_PLACED) {
            const int32_t grow = (e->kind & (LEK_FOCUS_BIT | LEK_HIGHLIGHT_BIT)) ? 10 : 0;
            if (!all)
                DocAddDirtyRect(f, e->x - grow, e->y - grow, e->height + 2 * grow,
                                e->width + 2 * grow);
            im->drawState = IMG_DRAW_PAINTED;
        }
    }
    return arrived;
}

void DocFlushRepaint(Frame* f) {
    if (!f) return;
    if (queueArrivedImages(f)) {
        // New sizes: lay out again, then the images at their new places.
        DocReformatFrame(f);
        queueArrivedImages(f);
    }
    if (f->repaintState == FRAME_REPAINT_RECTS && f->dirtyCount > 0) {
        Region* r = GfxNewRegion((uint32_t)f->dirtyCount, f->dirtyRects, 0);
        if (r) {
            VuInvalidateRegion(f->pageWindow, r, 1);
            GfxFreeRegion(&r, 0);
        } else
            VuInvalidateRect(f->pageWindow, nullptr, 1);
    } else if (f->repaintState == FRAME_REPAINT_ALL) {
        const Rect all = {0, 0, f->contentWidth + 2 * f->marginWidth, f->contentHeight};
        VuInvalidateRect(f->pageWindow, &all, 1);
    }
    FormPlaceControls(f);
    DocFreeDirtyRects(f);
    f->repaintState = FRAME_REPAINT_NONE;
}
