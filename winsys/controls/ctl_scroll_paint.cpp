// The scroll bar's geometry, cached in its record, and its painting: the
// border, the two arrow boxes, the track and the thumb with its grip.
#include <stdlib.h>

#include "ctl_scroll.h"
#include "gfx_bitmap.h"
#include "gfx_draw.h"

namespace {

const ControlMetrics& Metrics() { return g_vu.metrics; }
int32_t ThinWidth() { return Metrics().thinBorder[0]; }
int32_t ThinHeight() { return Metrics().thinBorder[1]; }

// System bitmaps the window system keeps for the controls: 6, 23, 35 to 48.
BitmapRec* SystemBitmap(int id) {
    // Ids 35 to 48 take slots 2 to 15, id 6 takes slot 0 and id 23 slot 1. For another id the
    // answer is null, as it is for a slot that holds no bitmap.
    int slot = id >= 35 && id <= 48 ? id - 33 : id == 6 ? 0 : id == 23 ? 1 : -1;
    return slot < 0 ? nullptr : (BitmapRec*)g_vu.systemBitmaps[slot];
}

// Rectangles run with y upward, so top is the larger edge; zero width or height counts as empty.
bool IsEmpty(const Rect& r) { return r.left >= r.right || r.bottom >= r.top; }

}  // namespace

// Halves go away from zero: 5 / 2 gives (5 + 1) / 2 = 3 and -5 / 2 gives (-5 - 1) / 2 = -3. The
// divisor must be positive, which is why ScrollComputeGeometry tests its range for zero before
// calling.
int32_t ScrollRoundDiv(int64_t n, int32_t r) {
    const int64_t half = r / 2;
    return (int32_t)(n >= 0 ? (n + half) / r : (n - half) / r);
}

// "Along" is y on a vertical bar and x on a horizontal one, so the painting below can work with
// one pair of coordinates. The result is in the order left, bottom, right, top.
Rect ScrollRect(const ScrollBarData* d, int32_t alongLow, int32_t alongHigh, int32_t acrossLow,
                int32_t acrossHigh) {
    if (d->vertical) return {acrossLow, alongLow, acrossHigh, alongHigh};
    return {alongLow, acrossLow, alongHigh, acrossHigh};
}

void ScrollComputeGeometry(WindowRec* w, ScrollBarData* d) {
    const ControlMetrics& m = Metrics();
    const int32_t thinW = ThinWidth(), thinH = ThinHeight();
    if (d->vertical) {
        d->low = thinH;
        d->high = w->cy - thinH;
        d->crossLow = 0;
        d->crossHigh = w->cx;
        d->thumbLength = m.sysValues[7];  // system value 31
        d->arrowLength = m.bitmapSize[0][1] + thinH;
        d->thinAcross = thinW;
        d->thinAlong = thinH;
    } else {
        d->low = thinW;
        d->high = w->cx - thinW;
        d->crossLow = 0;
        d->crossHigh = w->cy;
        d->thumbLength = m.sysValues[6];  // system value 32
        d->arrowLength = m.bitmapSize[1][0] + thinW;
        d->thinAlong = thinW;
        d->thinAcross = thinH;
    }
    const int32_t len = d->high - d->low;
    // On a short bar both arrows are cut to half the length inside the border, so they meet but do
    // not overlap.
    const int32_t a = len / 2 < d->arrowLength ? len / 2 : d->arrowLength;
    const int32_t room = len - 2 * a;
    // The thumb keeps its minimum length unless both counts are set, total is not below visible
    // and some room is left between the arrows. The test on total also guards the division.
    if (d->total != 0 && d->visible != 0 && d->total >= d->visible && room > 0) {
        // This is the visible share of the room, rounded: 1 of 3 in a room of 176 gives (176 + 1)
        // / 3 = 59. The product is formed in 64 bits.
        const int32_t p = (int32_t)(((int64_t)d->visible * room + d->total / 2) / d->total);
        if (p > d->thumbLength) d->thumbLength = p;
    }
    d->trackLow = d->low + a;
    d->trackHigh = d->high - a;
    // The thumb may overlap the arrow boxes by one border width at either end. A track from 12 to
    // 188, a thumb of 22 and a border of 1 give 188 - 22 + 2 - 12 = 156, counted from origin 11.
    d->travel = d->trackHigh - d->thumbLength + 2 * d->thinAlong - d->trackLow;
    d->origin = d->trackLow - d->thinAlong;
    // Two arrows that meet: the track's low edge steps back onto the seam.
    const int32_t halfFloor = len >= 0 ? len / 2 : (len - 1) / 2;
    // Travel and origin are already set and keep the old edge; only trackLow and the middle
    // derived from it change. The halving rounds down for negative lengths too, which a bar 1
    // pixel long produces.
    if (halfFloor <= d->arrowLength && len % 2 == 0) d->trackLow--;
    // During a live drag the thumb's place belongs to the drag, so a position set meanwhile must
    // not move it.
    if (!ScrollInLiveDrag(w, d)) {
        const int32_t r = d->last - d->first;
        const int64_t n = (int64_t)d->position - d->first;
        // An empty range has nothing to divide by; position then normally equals first and the
        // thumb sits at the origin.
        const int32_t offset = r != 0 ? ScrollRoundDiv(n * d->travel, r) : (int32_t)n;
        d->thumbLow = d->origin + offset;
        d->thumbHigh = d->thumbLow + d->thumbLength;
    }
    d->middle = (d->trackHigh + d->trackLow) / 2;
    d->geometryValid = 1;
}

// Because it draws with XOR, a second call with an unchanged outlineRect removes what the first
// one drew.
void ScrollDrawOutline(ScrollBarData* d, PresSpace* ps) {
    GfxDrawBorder(ps, &d->outlineRect, ThinWidth(), ThinHeight(), -4, -5, BDR_XOR);
}

void ScrollDrawDragImage(WindowRec* w, ScrollBarData* d, PresSpace* ps) {
    if (!d->live) {
        ScrollDrawOutline(d, ps);
        return;
    }
    const Rect& o = d->outlineRect;
    if (d->vertical)
        ScrollDrawThumb(w, d, ps, o.bottom, o.top);
    else
        ScrollDrawThumb(w, d, ps, o.left, o.right);
}

// Only the strip the thumb leaves is repainted, so thumbLow and thumbHigh must still hold the old
// place on entry. Passing the present place gives e = 0 and simply redraws the thumb.
void ScrollDrawThumb(WindowRec* w, ScrollBarData* d, PresSpace* ps, int32_t low, int32_t high) {
    if (d->low >= d->high) return;
    const int32_t acrossLow = d->crossLow + d->thinAcross;
    const int32_t acrossHigh = d->crossHigh - d->thinAcross;
    const bool pagePart = ScrollTracking(w, d) && (d->part == 3 || d->part == 4);
    const int32_t e = low - d->thumbLow;
    int32_t g = abs(e);
    // Normally no more than the old thumb's own area needs track colour. With a page pressed, the
    // whole distance moved changes sides, so the band keeps its full length and can be inverted or
    // cleared.
    if (!pagePart && g > d->thumbLength) g = d->thumbLength;
    if (e != 0) {
        const Rect band = e < 0
                              ? ScrollRect(d, d->thumbHigh - g, d->thumbHigh, acrossLow, acrossHigh)
                              : ScrollRect(d, d->thumbLow, d->thumbLow + g, acrossLow, acrossHigh);
        GfxFillRect(ps, &band, d->trackColour);
        // The band joins the pressed page: above (left of) the thumb for
        // part 3, below (right of) it for part 4.
        const bool bandAbove = d->vertical ? e < 0 : e > 0;
        if (pagePart && bandAbove == (d->part == 3)) GfxInvertRect(ps, &band);
    }
    d->thumbLow = low;
    d->thumbHigh = high;
    // The new place is recorded even when the bar is too short to show a thumb.
    if (!ScrollHasRoom(d)) return;
    const Rect thumb = ScrollRect(d, low, high, acrossLow, acrossHigh);
    GfxDrawBorder(ps, &thumb, ThinWidth(), ThinHeight(), d->borderColour, d->thumbColour,
                  ScrollInLiveDrag(w, d) ? 0x8928 : 0x8528);
    // The grip is 12 one-pixel lines from mid - 6 to mid + 5, kept 3 pixels inside the thumb on
    // both sides.
    const int32_t mid = (low + high) / 2;
    for (int32_t i = 0; i < 12; i++) {
        const int32_t at = mid - 6 + i;
        const Rect line = ScrollRect(d, at, at + 1, acrossLow + 3, acrossHigh - 3);
        const bool white = d->vertical ? i % 2 == 0 : i % 2 == 1;
        GfxFillRect(ps, &line, white ? -2 : 8);
    }
    if (!ScrollTracking(w, d)) return;
    // The pressed page area follows the thumb.
    if (d->vertical) {
        if (d->part == 3) d->pressRect.bottom = d->thumbHigh;
        if (d->part == 4) d->pressRect.top = d->thumbLow;
    } else {
        if (d->part == 3) d->pressRect.right = d->thumbLow;
        if (d->part == 4) d->pressRect.left = d->thumbHigh;
    }
}

void ScrollDrawArrows(WindowRec* w, ScrollBarData* d, PresSpace* ps) {
    const int32_t h2 = (d->high - d->low) / 2;
    if (h2 <= 0) return;
    const int32_t b = h2 < d->arrowLength - d->thinAlong ? h2 : d->arrowLength - d->thinAlong;
    const int32_t acrossLow = d->crossLow + d->thinAcross;
    const int32_t acrossHigh = d->crossHigh - d->thinAcross;
    const int32_t value = ScrollValue(d);
    const bool atFirst = value == d->first;
    // The last end also counts as reached when everything is visible, whatever the value is.
    const bool atLast = value == d->last || (d->total > 0 && d->visible >= d->total);
    const bool disabled = ScrollIsDisabled(w);
    const int32_t* size = Metrics().bitmapSize[d->vertical ? 0 : 1];
    const int32_t bw = size[0], bh = size[1];
    // Low box first: vertical bottom (part 2), horizontal left (part 1).
    for (int high = 0; high < 2; high++) {
        const int32_t part = d->vertical ? (high ? 1 : 2) : (high ? 2 : 1);
        const Rect box = high ? ScrollRect(d, d->high - b, d->high, acrossLow, acrossHigh)
                              : ScrollRect(d, d->low, d->low + b, acrossLow, acrossHigh);
        const bool off = disabled || (part == 1 ? atFirst : atLast);
        const bool pressed = ScrollTracking(w, d) && d->part == part;
        const int base = d->vertical ? (part == 1 ? 35 : 36) : (part == 1 ? 37 : 38);
        // The end state wins over the pressed one: the vertical part 1 is image 35, pressed 39,
        // off 43.
        const int image = base + (off ? 8 : pressed ? 4 : 0);
        GfxDrawBorder(ps, &box, 1, 1, 8, 15, pressed ? 0x808 : 0x408);
        // The unpressed arrow sits one pixel higher than the pressed one, and its source starts
        // one row later and ends one column sooner.
        const int32_t n = pressed ? 0 : 1;
        const int32_t v = d->vertical ? 1 : 0, k = d->vertical ? 0 : 1;
        Point at;
        at.x = box.left + (box.right - box.left - bw) / 2 + 1;
        Rect src;
        if (!high) {
            at.y = box.bottom + (box.top - box.bottom - bh) / 2 + n + v;
            src = {1, n + v, bw - n, bh - 1};
        } else {
            at.y = box.bottom + (box.top - box.bottom - bh) / 2 + n;
            src = {1, n, bw - n - k, bh - 1};
        }
        if (BitmapRec* bm = SystemBitmap(image))
            GfxDrawBitmap(ps, bm, &src, &at, d->borderColour, d->disabledColour, 4);
    }
}

void ScrollPaint(WindowRec* w, ScrollBarData* d, PresSpace* ps) {
    const bool outline = ScrollInOutlineDrag(w, d);
    // XOR takes the outline off here, so the fills below start from a picture without it.
    if (outline) ScrollDrawOutline(d, ps);
    const int32_t thinW = ThinWidth(), thinH = ThinHeight();
    const Rect track = ScrollRect(d, d->trackLow - thinW, d->trackHigh + thinW, d->crossLow + thinH,
                                  d->crossHigh - thinH);
    const Rect all = {0, 0, w->cx, w->cy};
    GfxDrawBorder(ps, &all, thinW, thinH, d->borderColour, 0, 0x8920);
    ScrollDrawArrows(w, d, ps);
    if (ScrollIsDisabled(w)) {
        GfxFillRect(ps, &track, d->disabledColour);
        return;
    }
    if (!ScrollHasRoom(d)) {
        GfxFillRect(ps, &track, d->trackColour);
        const Rect line = d->vertical ? Rect{track.left, d->middle, track.right, d->middle + thinH}
                                      : Rect{d->middle, track.bottom, d->middle + thinW, track.top};
        GfxFillRect(ps, &line, d->borderColour);
        return;
    }
    // The track is filled only beside the thumb, which avoids painting under it. With the thumb at
    // the low end, thumbLow equals the track's low edge and the strip is empty.
    Rect below = track, above = track;
    if (d->vertical) {
        below.top = d->thumbLow;
        above.bottom = d->thumbHigh;
    } else {
        below.right = d->thumbLow;
        above.left = d->thumbHigh;
    }
    if (!IsEmpty(below)) GfxFillRect(ps, &below, d->trackColour);
    if (!IsEmpty(above)) GfxFillRect(ps, &above, d->trackColour);
    if (outline) ScrollDrawOutline(d, ps);
    ScrollDrawThumb(w, d, ps, d->thumbLow, d->thumbHigh);
    // The fills above have wiped the inversion of a held page, so it is put back, but only while
    // the pointer is inside the pressed part.
    if (VuQueryCapture(VU_HWND_DESKTOP) == w->handle && d->tracker && d->part != SCROLL_THUMB &&
        d->inside && (d->part == 3 || d->part == 4))
        GfxInvertRect(ps, &d->pressRect);
    VuShowCursor(w->handle, 1);
}
