// Scrolling a page by lines and pages, to its ends and to an element; after
// scrolling, the focus moves to an item that can be seen.
#include "br_frame.h"
#include "doc_links.h"
#include "doc_links_internal.h"
#include "doc_nav.h"
#include "doc_page.h"

namespace {

enum : int32_t { kHorizontalGrain = 8 };

int32_t Max(int32_t a, int32_t b) { return a > b ? a : b; }
int32_t Min(int32_t a, int32_t b) { return a < b ? a : b; }

int32_t EndY(const Frame* f) { return f->documentHeight - f->contentHeight; }
int32_t EndX(const Frame* f) { return f->documentWidth - f->contentWidth; }

}  // namespace

int DocScrollToY(Frame* f, int32_t y, int focus) {
    if (!f || f->documentHeight <= f->contentHeight || y == f->scrollY) return 0;
    DocScrollTo(f, f->scrollX, y);
    DocFocusVisibleLink(f, focus);
    return 1;
}

int DocScrollToX(Frame* f, int32_t x, int focus) {
    if (!f || f->documentWidth <= f->contentWidth || x == f->scrollX) return 0;
    DocScrollTo(f, x, f->scrollY);
    DocFocusVisibleLink(f, focus);
    return 1;
}

int DocScrollLineUp(Frame* f) {
    return f ? DocScrollToY(f, Max(0, f->scrollY - g_DocLineStepX), 1) : 0;
}
int DocScrollLineDown(Frame* f) {
    return f ? DocScrollToY(f, Min(f->scrollY + g_DocLineStepX, EndY(f)), 1) : 0;
}
int DocScrollPageUp(Frame* f) {
    return f ? DocScrollToY(f, Max(0, f->scrollY - f->contentHeight), 1) : 0;
}
int DocScrollPageDown(Frame* f) {
    return f ? DocScrollToY(f, Min(f->scrollY + f->contentHeight, EndY(f)), 1) : 0;
}
int DocScrollLineLeft(Frame* f) {
    return f ? DocScrollToX(f, Max(0, f->scrollX - g_DocLineStepX), 1) : 0;
}
int DocScrollLineRight(Frame* f) {
    return f ? DocScrollToX(f, Min(f->scrollX + g_DocLineStepX, EndX(f)), 1) : 0;
}
int DocScrollPageLeft(Frame* f) {
    return f ? DocScrollToX(f, Max(0, f->scrollX - f->contentWidth), 1) : 0;
}
int DocScrollPageRight(Frame* f) {
    return f ? DocScrollToX(f, Min(f->scrollX + f->contentWidth, EndX(f)), 1) : 0;
}
int DocScrollToTop(Frame* f) { return f ? DocScrollToY(f, 0, 1) : 0; }
int DocScrollToEnd(Frame* f) { return f ? DocScrollToY(f, EndY(f), 1) : 0; }

void DocScrollToElement(LayoutElement* e, LayoutElement* previous, Frame* f, int find) {
    if (!e || !f) return;
    // A find hit inside a text run is brought into view by find in page.
    (void)find;
    DocFlushRepaint(f);
    // A link broken over lines comes into view as a whole.
    const int32_t top = e->y;
    int32_t bottom = e->y + e->height;
    for (LayoutElement* n = e; n; n = DocNextOfItem(n, e)) bottom = Max(bottom, n->y + n->height);
    int32_t y = f->scrollY, x = f->scrollX;
    if (bottom > f->scrollY + f->contentHeight)
        y = Max(0, bottom - f->contentHeight);
    else if (top < f->scrollY)
        y = Min(top + f->contentHeight, f->documentHeight) - f->contentHeight;
    const int32_t left = e->x, right = e->x + e->width;
    if (right > f->scrollX + f->contentWidth)
        x = Max(0, right - f->contentWidth);
    else if (left < f->scrollX)
        x = Max(0, left);
    // Horizontal moves go in steps of 8 pixels, rounded toward where the
    // view was.
    x = f->scrollX + (x - f->scrollX) / kHorizontalGrain * kHorizontalGrain;
    if (x != f->scrollX || y != f->scrollY) DocScrollTo(f, x, y);
    if (previous) DocRepaintFocus(previous, f);
    DocRepaintFocus(e, f);
}
