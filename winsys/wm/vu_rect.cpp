// Rectangles: y grows upward, right and top exclusive.
#include "vu_rect.h"

// Integer arithmetic on rectangles the caller owns, changed in place or written to an out
// parameter, with no state kept between calls. The operations share one idea of emptiness: sides
// that meet or cross enclose nothing, whatever their coordinates. Intersecting and subtracting
// turn such a result into four zeros and answer 0, so a caller can test the answer alone. Most
// calls that take an AnchorBlock forward to the primitive above them, while the point test and the
// subtraction do their own work.
int VuRectSetEmpty(Rect* r) {
    r->left = r->bottom = r->right = r->top = 0;
    return 1;
}

int VuRectSet(Rect* r, int32_t left, int32_t bottom, int32_t right, int32_t top) {
    r->left = left;
    r->bottom = bottom;
    r->right = right;
    r->top = top;
    return 1;
}

int VuRectOffset(Rect* r, int32_t dx, int32_t dy) {
    r->left += dx;
    r->right += dx;
    r->bottom += dy;
    r->top += dy;
    return 1;
}

// Both opposite sides move, so the width changes by twice dx. Negative amounts shrink and may
// leave the sides crossed, which VuRectIsEmpty still reports as empty.
int VuRectInflate(Rect* r, int32_t dx, int32_t dy) {
    r->left -= dx;
    r->bottom -= dy;
    r->right += dx;
    r->top += dy;
    return 1;
}

int VuRectIsEmpty(const Rect* r) { return r->left >= r->right || r->bottom >= r->top; }

int VuRectIntersect(Rect* out, const Rect* a, const Rect* b) {
    // Built in a local, so out may be the same rectangle as a or b.
    Rect i;
    i.left = a->left > b->left ? a->left : b->left;
    i.bottom = a->bottom > b->bottom ? a->bottom : b->bottom;
    i.right = a->right < b->right ? a->right : b->right;
    i.top = a->top < b->top ? a->top : b->top;
    if (VuRectIsEmpty(&i)) {
        VuRectSetEmpty(out);
        return 0;
    }
    *out = i;
    return 1;
}

int VuRectEqual(const Rect* a, const Rect* b) {
    // When just one of the two is empty, the comparison below cannot succeed, because equal sides
    // would make both empty.
    if (VuRectIsEmpty(a) && VuRectIsEmpty(b)) return 1;
    return a->left == b->left && a->bottom == b->bottom && a->right == b->right && a->top == b->top;
}

int VuRectCopy(Rect* out, const Rect* in) {
    *out = *in;
    return 1;
}

// Answers whether a lies inside b: cutting a down to b must leave it unchanged. An empty a counts
// as inside, since the empty intersection equals it.
int VuRectContains(const Rect* a, const Rect* b) {
    Rect i;
    VuRectIntersect(&i, a, b);
    return VuRectEqual(&i, a);
}

// Strict comparisons keep touching neighbours apart: with a ending at x 10 and b starting there,
// b->left < a->right is 10 < 10 and fails.
int VuRectsOverlap(const Rect* a, const Rect* b) {
    return a->left < b->right && a->bottom < b->top && b->left < a->right && b->bottom < a->top;
}

int VuSetRectEmpty(AnchorBlock*, Rect* r) { return VuRectSetEmpty(r); }
int VuSetRect(AnchorBlock*, Rect* r, int32_t l, int32_t b, int32_t rt, int32_t t) {
    return VuRectSet(r, l, b, rt, t);
}
int VuOffsetRect(AnchorBlock*, Rect* r, int32_t dx, int32_t dy) { return VuRectOffset(r, dx, dy); }
int VuInflateRect(AnchorBlock*, Rect* r, int32_t dx, int32_t dy) {
    return VuRectInflate(r, dx, dy);
}
int VuIsRectEmpty(AnchorBlock*, const Rect* r) { return VuRectIsEmpty(r); }
int VuIntersectRect(AnchorBlock*, Rect* out, const Rect* a, const Rect* b) {
    return VuRectIntersect(out, a, b);
}
int VuEqualRect(AnchorBlock*, const Rect* a, const Rect* b) { return VuRectEqual(a, b); }
int VuCopyRect(AnchorBlock*, Rect* out, const Rect* in) { return VuRectCopy(out, in); }

int VuIsPointInRect(AnchorBlock*, const Rect* r, Point pt) {
    return r->left <= pt.x && pt.x < r->right && r->bottom <= pt.y && pt.y < r->top;
}

int VuConvertRect(AnchorBlock*, Rect*) { return 1; }

// a less b, when the difference is a rectangle: b must cover three or four
// sides of a; otherwise a is kept whole.
int VuSubtractRect(AnchorBlock*, Rect* out, const Rect* a, const Rect* b) {
    Rect r = *a;
    Rect i;
    if (VuRectIntersect(&i, a, b)) {
        // The intersection never reaches beyond a, so each test holds only where b covers that
        // side of a.
        int covered = (i.left <= a->left) + (i.right >= a->right) + (i.bottom <= a->bottom) +
                      (i.top >= a->top);
        if (covered == 4) {
            VuRectSetEmpty(out);
            return 0;
        }
        if (covered == 3) {
            // One side is left uncovered, so one of these four assignments runs. For a = 0,0,10,10
            // and b = 5,-1,11,11 the intersection is 5,0,10,10; only the left side is free, and
            // r.right becomes 5.
            if (a->left < i.left)
                r.right = i.left;
            else if (a->right > i.right)
                r.left = i.right;
            if (a->bottom < i.bottom)
                r.top = i.bottom;
            else if (a->top > i.top)
                r.bottom = i.top;
        }
    }
    // An empty a intersects nothing and arrives here unchanged; this turns it into zeros and the
    // answer 0.
    if (VuRectIsEmpty(&r)) {
        VuRectSetEmpty(out);
        return 0;
    }
    *out = r;
    return 1;
}
