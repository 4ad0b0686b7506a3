// The scroll bar's state and the operations its files share.
#pragma once
#include "ctl.h"
#include "ctl_internal.h"
#include "vu_paint.h"

struct PresSpace;
struct ScrollBarData;

// Gets the press's mouse messages (and the repeat tick as VM_TIMER) while
// the bar tracks a press; pt in the bar's coordinates.
typedef void (*ScrollTracker)(WindowRec* w, ScrollBarData* d, uint32_t msg, Point pt);

#pragma pack(push, 1)
struct ScrollBarData {
    int32_t position;  // mirrored on a vertical bar: first + last - value
    int32_t first, last;
    uint32_t vertical;
    VuHandle borrowedFocus;  // given back at the end of a press
    int32_t visible, total;  // proportional thumb; visible 0: none
    int32_t trackColour, disabledColour, borderColour, thumbColour;
    Rect pressRect;    // the pressed arrow or page area
    Rect outlineRect;  // the thumb's moving rectangle during a drag
    int32_t startValue, dragValue;
    int32_t pressedLook;  // the pressed page area is shown inverted
    ScrollTracker tracker;
    int32_t part;  // SCROLL_ code of the part tracked, 0 when none
    int32_t thumbLength, arrowLength, travel, origin;
    int32_t thinAcross, thinAlong;
    uint32_t geometryValid;
    VuHandle trackingWindow;  // the bar itself while it tracks a press
    int32_t crossLow, thumbHigh, trackHigh, trackLow, thumbLow;
    int32_t dragOffset, dragStart, dragLow;
    int32_t middle, high, crossHigh, low;
    int32_t timer, period, inside;
    int32_t live;  // a thumb drag that moves the thumb itself
};
#pragma pack(pop)
static_assert(sizeof(ScrollBarData) == 188 + sizeof(void*), "ScrollBarData field order is fixed");

// State shared by every scroll bar.
struct ScrollBarClassState {
    uint32_t pendingRelease;  // the button release that ends the current press
    int32_t cursorShown;      // a focused bar shows the text cursor
    VuHandle pressedBar;      // the bar that set the pending release
};
extern ScrollBarClassState g_scrollClass;

enum : uint32_t { SCROLL_REPEAT_TIMER = 0xFFFE, SCROLL_THUMB = 6 };

static inline ScrollBarData* ScrollDataOf(WindowRec* w) { return (ScrollBarData*)w->data; }
static inline int32_t ScrollValue(const ScrollBarData* d) {
    return d->vertical ? d->first + d->last - d->position : d->position;
}
static inline bool ScrollHasRoom(const ScrollBarData* d) {
    return d->trackHigh - d->trackLow > d->thumbLength;
}
static inline bool ScrollIsDisabled(const WindowRec* w) {
    return (w->style & VU_STYLE_DISABLED) != 0;
}
static inline bool ScrollOwnsCursor(const WindowRec* w) { return g_vu.cursorOwner == w; }
// (n + r / 2) / r, rounding half away from zero; r is not 0.
int32_t ScrollRoundDiv(int64_t n, int32_t r);
// A rectangle from its extents along and across the bar.
Rect ScrollRect(const ScrollBarData* d, int32_t alongLow, int32_t alongHigh, int32_t acrossLow,
                int32_t acrossHigh);
// A part tracked by this bar now.
static inline bool ScrollTracking(const WindowRec* w, const ScrollBarData* d) {
    return d->trackingWindow == w->handle;
}
static inline bool ScrollInLiveDrag(const WindowRec* w, const ScrollBarData* d) {
    return ScrollTracking(w, d) && d->live == 1 && d->part == (int32_t)SCROLL_THUMB;
}
static inline bool ScrollInOutlineDrag(const WindowRec* w, const ScrollBarData* d) {
    return ScrollTracking(w, d) && !d->live && d->part == (int32_t)SCROLL_THUMB;
}

// Geometry and painting (ctl_scroll_paint.cpp).
void ScrollComputeGeometry(WindowRec* w, ScrollBarData* d);
void ScrollPaint(WindowRec* w, ScrollBarData* d, PresSpace* ps);
void ScrollDrawThumb(WindowRec* w, ScrollBarData* d, PresSpace* ps, int32_t low, int32_t high);
void ScrollDrawArrows(WindowRec* w, ScrollBarData* d, PresSpace* ps);
// The outline or live thumb at the outline rectangle; an outline drawn
// twice is gone again.
void ScrollDrawDragImage(WindowRec* w, ScrollBarData* d, PresSpace* ps);
void ScrollDrawOutline(ScrollBarData* d, PresSpace* ps);
// Runs draw on a presentation space of its own.
template <class F>
void ScrollWithPs(WindowRec* w, F draw) {
    PresSpace* ps = VuGetPresSpace(w->handle);
    if (!ps) return;
    draw(ps);
    VuReleasePresSpace(ps);
}

// Commands to the owner, the press and its tracking (ctl_scroll_track.cpp).
void ScrollPost(WindowRec* w, ScrollBarData* d, uint32_t code, int32_t value);
void ScrollPress(WindowRec* w, ScrollBarData* d, Point pt);
void ScrollRepeatTick(WindowRec* w, ScrollBarData* d);
void ScrollEndPress(WindowRec* w, ScrollBarData* d, bool cancel);
void ScrollMoveCursorToThumb(WindowRec* w, ScrollBarData* d);

// Set position (ctl_scroll.cpp).
void ScrollSetPosition(WindowRec* w, ScrollBarData* d, int32_t value, int32_t first, int32_t last);
