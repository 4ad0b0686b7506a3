// Rectangle and point operations. Each exists as a primitive (no anchor) for
// use inside the window system and the graphics engine, and as a public call
// that takes an anchor first (ignored).
#pragma once
#include "vu_types.h"

// Primitives.
int VuRectSetEmpty(Rect* r);
int VuRectSet(Rect* r, int32_t left, int32_t bottom, int32_t right, int32_t top);
int VuRectOffset(Rect* r, int32_t dx, int32_t dy);
int VuRectInflate(Rect* r, int32_t dx, int32_t dy);
int VuRectIsEmpty(const Rect* r);
int VuRectIntersect(Rect* out, const Rect* a, const Rect* b);
int VuRectEqual(const Rect* a, const Rect* b);
int VuRectCopy(Rect* out, const Rect* in);
int VuRectContains(const Rect* a, const Rect* b);
int VuRectsOverlap(const Rect* a, const Rect* b);

// Public calls.
int VuSetRectEmpty(AnchorBlock* anchor, Rect* r);
int VuSetRect(AnchorBlock* anchor, Rect* r, int32_t left, int32_t bottom, int32_t right,
              int32_t top);
int VuOffsetRect(AnchorBlock* anchor, Rect* r, int32_t dx, int32_t dy);
int VuInflateRect(AnchorBlock* anchor, Rect* r, int32_t dx, int32_t dy);
int VuIsRectEmpty(AnchorBlock* anchor, const Rect* r);
int VuIntersectRect(AnchorBlock* anchor, Rect* out, const Rect* a, const Rect* b);
int VuEqualRect(AnchorBlock* anchor, const Rect* a, const Rect* b);
int VuCopyRect(AnchorBlock* anchor, Rect* out, const Rect* in);
int VuIsPointInRect(AnchorBlock* anchor, const Rect* r, Point pt);
int VuConvertRect(AnchorBlock* anchor, Rect* r);
int VuSubtractRect(AnchorBlock* anchor, Rect* out, const Rect* a, const Rect* b);
