// Scrolling a page by lines and pages, to its ends and to an element; after
// scrolling, the focus moves to an item that can be seen.
#include <string.h>

#include "br_frame.h"
#include "doc_layout.h"
#include "doc_links.h"
#include "doc_links_internal.h"
#include "doc_nav.h"
#include "doc_page.h"
#include "font.h"
#include "vu_paint.h"

namespace {

enum : int32_t { kHorizontalGrain = 8 };

int32_t Max(int32_t a, int32_t b) { return a > b ? a : b; }
int32_t Min(int32_t a, int32_t b) { return a < b ? a : b; }

int32_t EndY(const Frame* f) { return f->documentHeight - f->contentHeight; }
int32_t EndX(const Frame* f) { return f->documentWidth - f->contentWidth; }

int32_t TextWidth(PresSpace* ps, const char* text, int32_t length) {
    if (length <= 0) return 0;
    Point p[5] = {};
    GfxQueryTextBox(ps, length, text, 5, p);
    return p[2].x - p[0].x;
}

// Where the find hit of a text run lies across the document, measured in
// the run's font; false when the element holds no hit.
bool HitExtent(const LayoutElement* e, Frame* f, int32_t* left, int32_t* right) {
    if (!LeIsText(e) || !f->pageWindow) return false;
    const TextElement* t = (const TextElement*)e;
    const char* text = t->text;
    if (!text || t->findLength <= 0) return false;
    const int32_t length = (int32_t)strlen(text);
    int32_t start = t->findStart, count = t->findLength;
    if (start < 0 || start >= length) return false;
    if (count > length - start) count = length - start;
    PresSpace* ps = VuGetPresSpace(f->pageWindow);
    if (!ps) return false;
    const bool fonts = LayoutCreateFonts(ps, f) != 0;
    if (fonts) {
        LayoutSelectFont(ps, f, t->style);
        *left = e->x + TextWidth(ps, text, start);
        *right = *left + TextWidth(ps, text + start, count);
    }
    LayoutDeleteFonts(ps);
    VuReleasePresSpace(ps);
    return fonts;
}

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
    // A find hit: its own part of the run comes into view.
    int32_t hitLeft = 0, hitRight = 0;
    if (find && HitExtent(e, f, &hitLeft, &hitRight)) {
        if (hitRight > x + f->contentWidth)
            x = Max(0, hitRight - f->contentWidth);
        else if (hitLeft < x)
            x = Max(0, hitLeft);
    }
    // Horizontal moves go in steps of 8 pixels, rounded toward where the
    // view was.
    x = f->scrollX + (x - f->scrollX) / kHorizontalGrain * kHorizontalGrain;
    if (x != f->scrollX || y != f->scrollY) DocScrollTo(f, x, y);
    if (previous) DocRepaintFocus(previous, f);
    DocRepaintFocus(e, f);
}
