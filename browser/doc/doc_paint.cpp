// Painting a frame: the laid-out lines that meet the dirty rectangle, over
// the background colour or the tiled background picture. Consecutive text
// runs that look alike are drawn as one text.
#include <string.h>

#include "br_frame.h"
#include "doc_layout.h"
#include "doc_paint.h"
#include "doc_rdv.h"
#include "gfx_bitmap.h"
#include "gfx_draw.h"

// The joined texts of one run of alike text elements.
static char s_joined[PAINT_JOIN_LIMIT + 1];

// C++ division truncates toward zero, but a tile index has to round down. For a rectangle starting
// 5 pixels left of the origin with tiles 100 wide, -5 / 100 gives 0 and the correction makes it
// -1, the tile that covers that strip.
static int32_t floorDiv(int32_t a, int32_t b) {
    const int32_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Tiles of the picture's size from document (0, 0) on, moving with the
// scroll position; each drawn clipped to the rectangle. False for a
// picture without pixels.
static bool tileBackground(PresSpace* ps, Frame* f, BitmapRec* picture, const Rect* r) {
    BmpInfoHeader info = {};
    info.length = sizeof info;
    // Sizes of zero or less must stop here: width and height become the divisors in floorDiv and
    // the steps of both loops, which would otherwise never advance.
    if (!GfxQueryBitmapInfoHeader(picture, &info) || info.width <= 0 || info.height <= 0)
        return false;
    const int32_t w = info.width, h = info.height;
    const int32_t originX = f->marginWidth - f->scrollX;  // document x 0
    const int32_t originTop = BrDocToWindowY(0, f);       // document y 0
    const int32_t firstColumn = floorDiv(r->left - originX, w);
    // Rows count downward while window y grows upward, hence the swapped subtraction. With
    // originTop 500, r->top 430 and h 50, 70 / 50 gives row 1, which spans 400 to 450 and so
    // covers the rectangle's top edge.
    const int32_t firstRow = floorDiv(originTop - r->top, h);
    for (int32_t row = firstRow;; row++) {
        const int32_t top = originTop - row * h;
        if (top <= r->bottom) break;
        for (int32_t column = firstColumn;; column++) {
            const int32_t left = originX + column * w;
            if (left >= r->right) break;
            // LayoutDrawBitmap places a picture by its lower-left corner, so the tile's height
            // comes off its top.
            const Point at = {left, top - h};
            LayoutDrawBitmap(ps, picture, nullptr, r, &at);
        }
    }
    return true;
}

// The plain colour is the fallback both for a frame without a picture and for a picture that
// tileBackground refuses, so the old pixels are covered either way.
static void paintBackground(PresSpace* ps, Frame* f, const Rect* r) {
    if (!f->backgroundBitmap || !tileBackground(ps, f, f->backgroundBitmap, r))
        GfxFillRect(ps, r, PAINT_BACKGROUND_COLOUR);
}

// Whatever the joined copy takes from its first element must be equal here, or the later texts
// would be drawn with the wrong look. Link texts never join, and an element with a positive
// findLength is always painted by itself.
static bool alike(const LayoutElement* a, const LayoutElement* b) {
    if (LeKind(a) != LEK_TEXT || LeKind(b) != LEK_TEXT) return false;
    const TextElement* x = (const TextElement*)a;
    const TextElement* y = (const TextElement*)b;
    return x->style == y->style && x->bits == y->bits &&
           (a->kind & ~LEK_KIND_MASK) == (b->kind & ~LEK_KIND_MASK) && a->y == b->y &&
           x->findLength <= 0 && y->findLength <= 0;
}

static size_t textLength(const LayoutElement* e) {
    const char* t = ((const TextElement*)e)->text;
    return t ? strlen(t) : 0;
}

static void paintElement(PresSpace* ps, LayoutElement* e, const Rect* r, Frame* f) {
    switch (LeKind(e)) {
        case LEK_TEXT:
        case LEK_LINK_TEXT: LayoutPaintText(ps, e, r, f); break;
        case LEK_IMAGE: LayoutPaintImage(ps, e, r, f); break;
        case LEK_RULE: LayoutPaintRule(ps, e, r, f); break;
        case LEK_LIST_ITEM: LayoutPaintListMarker(ps, e, r, f); break;
        case LEK_TABLE: LayoutPaintTable(ps, e, r, f); break;
        case LEK_CELL: LayoutPaintCell(ps, e, r, f); break;
        case LEK_CONTROL: LayoutPaintControl(ps, e, r, f); break;
#if !BR_REDUCED
        case LEK_VIEWER: {
            // The remote screen, also the last one after the connection
            // ended.
            ViewerElement* v = (ViewerElement*)e;
            // The paintScreen hook may be unset and the bitmap may not exist yet; in both cases
            // nothing is drawn over the background.
            if (v->bitmap && g_DocRdv.paintScreen)
                g_DocRdv.paintScreen(ps, v, r->left, r->bottom, r->right, r->top, f);
            break;
        }
#endif
        default: break;
    }
}

// A run of alike text elements from first on within the line, as one
// text; answers the run's last element.
static LayoutElement* paintRun(PresSpace* ps, LayoutElement* first, const LineRecord* line,
                               Frame* f) {
    size_t length = textLength(first);
    LayoutElement* last = first;
    // Each candidate is compared with the first element, and the run never passes the line's last
    // one. A first text already over the limit joins nothing and is painted from its own memory,
    // so s_joined cannot overflow.
    while (last != line->last && last->next && alike(first, last->next) &&
           length + textLength(last->next) <= PAINT_JOIN_LIMIT) {
        length += textLength(last->next);
        last = last->next;
    }
    Rect r = LayoutElementRect(first, f);
    if (last == first) {
        paintElement(ps, first, &r, f);
        return first;
    }
    r.right = LayoutElementRect(last, f).right;
    size_t at = 0;
    for (LayoutElement* e = first;; e = e->next) {
        const size_t n = textLength(e);
        memcpy(s_joined + at, ((TextElement*)e)->text, n);
        at += n;
        if (e == last) break;
    }
    s_joined[at] = 0;
    // The copy carries the first element's style and flags, while its text points into the shared
    // buffer. The page's own elements stay unchanged, and the text holds only until the next run
    // is joined.
    TextElement joined = *(TextElement*)first;
    joined.text = s_joined;
    // The width field has 16 bits: 40000 would wrap to -25536, so it stops at 32767. The rectangle
    // r keeps the full width.
    joined.width = (int16_t)(r.right - r.left > 32767 ? 32767 : r.right - r.left);
    LayoutPaintText(ps, &joined, &r, f);
    return last;
}

void LayoutPaintLine(PresSpace* ps, const LineRecord* line, Frame* f) {
    for (LayoutElement* e = line->first; e; e = e->next) {
        if (LeKind(e) == LEK_TEXT) {
            // paintRun answers the last element it drew, so the loop's step goes on behind the
            // whole run and the test for the line's end still meets line->last.
            e = paintRun(ps, e, line, f);
        } else {
            const Rect r = LayoutElementRect(e, f);
            paintElement(ps, e, &r, f);
        }
        if (e == line->last) break;
    }
}

void LayoutPaintFrame(PresSpace* ps, Frame* f, const Rect* dirty) {
    if (!ps || !f || !dirty) return;
    const LineRecord* line = BrFindLineAtY(BrWindowToDocY(dirty->top, f), f);
    if (!LayoutSetDefaultColors(ps, f)) return;
    if (!LayoutCreateFonts(ps, f)) {
        // Font creation can fail halfway, so the fonts already made for this space are deleted
        // before leaving.
        LayoutDeleteFonts(ps);
        return;
    }
    paintBackground(ps, f, dirty);
    LayoutForgetStyle();
    for (; line; line = line->next) {
        const int32_t top = BrDocToWindowY(line->y, f);
        const int32_t bottom = BrDocToWindowY(line->y + line->height, f);
        // Window y grows upward, so a line's top is the larger value. Lines that merely touch the
        // dirty rectangle are skipped: one from 100 to 120 has no pixel in a rectangle from 120 to
        // 200.
        if (bottom < dirty->top && top > dirty->bottom) LayoutPaintLine(ps, line, f);
    }
    LayoutDeleteFonts(ps);
    LayoutForgetScratchColour();
}
