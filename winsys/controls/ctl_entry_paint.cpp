// The entry field's measuring and drawing: fonts and colours, the x of an
// offset and back, scrolling, painting and the selection's highlight.
#include <string.h>

#include <algorithm>

#include "ctl_entry.h"
#include "font.h"
#include "gfx_draw.h"
#include "vu_paint.h"

namespace {

// Measures and paints the entry field's text, and chooses which offset is shown first. Offsets
// become x positions by adding the width of the bytes since d->first to the place where the
// drawing starts; clicks, scrolling and highlighting all build on that. Colours and font sizes are
// cached in the field's data, so the drawing entry points call CtlEntryReadMetrics before they
// draw. WindowPs holds a presentation space for one scope, and its ps can be null, which each user
// tests.
struct WindowPs {
    PresSpace* ps;
    explicit WindowPs(VuHandle w) : ps(VuGetPresSpace(w)) {}
    ~WindowPs() {
        if (ps) VuReleasePresSpace(ps);
    }
};

// The bytes the field shows from offset o: the text, or asterisks.
const char* Shown(const EntryFieldData* d, int32_t o) {
    // The mask looks the same from each offset, so o is ignored; lengths still count text bytes,
    // and a double-byte character therefore shows as two asterisks.
    return (d->state & EF_UNREADABLE) ? d->mask : d->text + o;
}

int32_t Width(const EntryFieldData* d, PresSpace* ps, int32_t from, int32_t to) {
    if (to <= from) return 0;
    if (!(d->state & EF_UNREADABLE)) return VuQueryTextWidth(ps, d->text + from, to - from);
    int32_t w = 0;
    // The mask holds only EF_MASK_BYTES bytes, so a longer range is measured in pieces: twice that
    // plus 5 takes two full pieces and one of 5.
    for (int32_t n = to - from; n > 0; n -= EF_MASK_BYTES)
        w += VuQueryTextWidth(ps, d->mask, n < EF_MASK_BYTES ? n : EF_MASK_BYTES);
    return w;
}

uint32_t DrawFlags(const EntryFieldData* d) {
    uint32_t flags = (d->style & VU_STYLE_DISABLED) ? 0x9800 : 0x8800;
    // The alignment style counts only while EF_ALIGNED is set; CtlEntryScrollToCaret switches that
    // off when the text has to scroll instead.
    if (d->state & EF_ALIGNED) {
        if ((d->style & ENTRYS_ALIGNMASK) == ENTRYS_CENTER) flags |= DT_CENTER;
        if ((d->style & ENTRYS_ALIGNMASK) == ENTRYS_RIGHT) flags |= DT_RIGHT;
    }
    return flags;
}

// Bytes from the first shown one to the end, not the number that fit the field. Callers rely on
// first not exceeding length.
int32_t Visible(const EntryFieldData* d) {
    int32_t n = d->length - d->first;
    return n < EF_DRAW_MAX ? n : EF_DRAW_MAX;
}

// Where the shown text starts: the text rectangle's left edge, or for an
// aligned text the place the drawing puts it.
int32_t TextLeft(EntryField f, PresSpace* ps) {
    Rect r;
    CtlEntryTextRect(f, &r);
    if (!(f.d->style & ENTRYS_ALIGNMASK)) return r.left;
    // Uses the same bytes, count and alignment flags as DrawText, so the left edge read back from
    // r agrees with what is painted.
    GfxDrawText(ps, Visible(f.d), Shown(f.d, f.d->first), &r, 0, 0, DrawFlags(f.d) | 0x42);
    return r.left;
}

void DrawText(EntryField f, PresSpace* ps, int highlighted) {
    EntryFieldData* d = f.d;
    Rect r;
    CtlEntryTextRect(f, &r);
    int32_t fg = highlighted ? d->hiliteTextColour : d->textColour;
    int32_t bg = highlighted ? d->hiliteBackColour : d->backColour;
    if (!highlighted && (d->style & VU_STYLE_DISABLED)) fg = 15;
    GfxDrawText(ps, Visible(d), Shown(d, d->first), &r, fg, bg, DrawFlags(d));
}

// Draws bytes lo..hi in the highlight or normal colours, clipped to the
// text rectangle.
void DrawRange(EntryField f, PresSpace* ps, int32_t lo, int32_t hi, int highlighted) {
    EntryFieldData* d = f.d;
    // Bytes before first lie left of the shown text; cutting them here is why only the right edge
    // needs clipping below.
    if (lo < d->first) lo = d->first;
    if (hi > d->length) hi = d->length;
    if (hi <= lo) return;
    Rect text;
    CtlEntryTextRect(f, &text);
    Rect r = text;
    r.left = CtlEntryXOf(f, ps, lo);
    r.right = CtlEntryXOf(f, ps, hi);
    if (r.left >= text.right || r.right <= text.left) return;
    int32_t n = hi - lo;
    if (n > EF_DRAW_MAX) n = EF_DRAW_MAX;
    if (r.right > text.right) r.right = text.right;
    int32_t fg = highlighted ? d->hiliteTextColour : d->textColour;
    int32_t bg = highlighted ? d->hiliteBackColour : d->backColour;
    if (!highlighted && (d->style & VU_STYLE_DISABLED)) fg = 15;
    VuShowCursor(f.window, 0);
    // No alignment flags: r.left already comes from CtlEntryXOf, which includes the alignment, so
    // the piece lands on the letters painted before.
    GfxDrawText(ps, n, Shown(d, lo), &r, fg, bg, (d->style & VU_STYLE_DISABLED) ? 0x9800 : 0x8800);
    VuShowCursor(f.window, 1);
}

void PaintWith(EntryField f, PresSpace* ps, int border) {
    EntryFieldData* d = f.d;
    CtlEntryReadMetrics(f);
    if (border && (d->style & ENTRYS_MARGIN)) {
        WindowRec* w = VuWindowOf(f.window);
        Rect all = {0, 0, w->cx, w->cy};
        GfxDrawBorder(ps, &all, g_vu.metrics.sysValues[0], g_vu.metrics.sysValues[1],
                      d->borderColour, d->backColour, 0x1028);
    }
    // The whole text goes first in normal colours and the selection is drawn over it, so the order
    // matters.
    DrawText(f, ps, 0);
    if (CtlEntryHasFocus(f.window) && d->selStart < d->selEnd)
        DrawRange(f, ps, d->selStart, d->selEnd, 1);
}

}  // namespace

void CtlEntryReadMetrics(EntryField f) {
    EntryFieldData* d = f.d;
    if (!(d->metricsFlags & EF_METRICS_STALE)) return;
    WindowPs wps(f.window);
    FontMetrics fm;
    if (wps.ps && GfxQueryFontMetrics(wps.ps, sizeof fm, &fm)) {
        d->caretHeight = fm.cell_height;
        d->avgWidth = fm.avg_width;
        d->maxIncrement = fm.max_increment;
    }
    // The ink depends on the read-only style, so a style change shows only after EF_METRICS_STALE
    // is set again. Negative values stand for system colours; the test looks up -17 at
    // sysColourIndex[17 - 10].
    d->textColour = (d->style & ENTRYS_READONLY) ? -27 : -17;
    d->backColour = -47;
    d->hiliteTextColour = -33;
    d->hiliteBackColour = -32;
    d->borderColour = -19;
    d->metricsFlags &= ~EF_METRICS_STALE;
}

// An offset before first gives an x left of the text's start, which is how CtlEntryScrollToCaret
// notices a caret hidden on the left.
int32_t CtlEntryXOf(EntryField f, PresSpace* ps, int32_t o) {
    const EntryFieldData* d = f.d;
    int32_t left = TextLeft(f, ps);
    if (o > d->first) return left + Width(d, ps, d->first, o);
    return left - Width(d, ps, o, d->first);
}

int32_t CtlEntryOffsetAt(EntryField f, PresSpace* ps, int32_t x) {
    const EntryFieldData* d = f.d;
    Rect r;
    CtlEntryTextRect(f, &r);
    if (x <= r.left || d->length == 0) return CtlEntryPrev(d, d->first);
    int32_t dx = x - TextLeft(f, ps);
    int32_t lo = d->first, hi = d->length;
    // Halves the range while dx stays the distance from the start of lo. With 10-pixel characters,
    // 8 bytes and dx 34: 4 is too far, 2 leaves 14, 3 leaves 4, and the search ends with lo 3.
    while (hi - lo > 1) {
        int32_t mid = lo + (hi - lo) / 2;
        // A middle inside a double-byte character moves to the next one; reaching hi means lo..hi
        // is that single character.
        if (CtlEntryIsTrail(d, mid) && ++mid >= hi) break;
        int32_t w = Width(d, ps, lo, mid);
        if (w <= dx) {
            dx -= w;
            lo = mid;
        } else {
            hi = mid;
        }
    }
    if (lo >= d->length) return d->length;
    int32_t answer;
    // Picks the nearer side of the character, taking avgWidth as half of a double-byte one and
    // half of avgWidth for a single byte.
    if (CtlEntryNext(d, lo) - lo == 2)
        answer = dx < d->avgWidth ? lo : lo + 2;
    else
        answer = dx < d->avgWidth / 2 ? lo : lo + 1;
    return answer > d->length ? d->length : answer;
}

// Returns 1 when the first shown offset was set anew and 0 when the caret was already visible or
// nothing could be done.
int CtlEntryScrollToCaret(EntryField f) {
    EntryFieldData* d = f.d;
    if (!(d->style & ENTRYS_AUTOSCROLL)) {
        if (!d->first) return 0;
        d->first = 0;
        return 1;
    }
    WindowPs wps(f.window);
    PresSpace* ps = wps.ps;
    if (!ps) return 0;
    Rect r;
    CtlEntryTextRect(f, &r);
    const int32_t avgw = d->avgWidth > 0 ? d->avgWidth : 1;
    int32_t step = ((r.right - r.left) / avgw) / 3;
    if (step < 1) step = 1;
    const int32_t c = CtlEntryCaret(d);
    const uint32_t align = d->style & ENTRYS_ALIGNMASK;
    int32_t cx = CtlEntryXOf(f, ps, c);
    // Alignment returns once the text can be shown aligned again: when empty, when centred text
    // fits whole, or when the caret of right-aligned text is near or at the end.
    if (!(d->state & EF_ALIGNED)) {
        bool on = d->length == 0;
        if (align == ENTRYS_RIGHT)
            on = on || c == d->length || (d->length - c < step && cx > r.right) ||
                 CtlEntryXOf(f, ps, d->length) < r.right;
        if (align == ENTRYS_CENTER)
            on = on || (d->first == 0 && CtlEntryXOf(f, ps, d->length) <= r.right);
        if (on) d->state |= EF_ALIGNED;
    } else if (align && d->length > 0 && (cx < r.left || cx > r.right)) {
        d->state &= ~EF_ALIGNED;
    }
    // Measured again because a change of EF_ALIGNED moves the text's start.
    cx = CtlEntryXOf(f, ps, c);
    int32_t first;
    // A third of the field is left beyond the caret. With a field from 0 to 120, 8-pixel
    // characters and first 0, step is 5; a caret at offset 20 has x 160, 40 too far, so first
    // becomes 5 + 5 = 10.
    if (cx < r.left)
        first = c - step;
    else if (cx <= r.right)
        return 0;
    else
        first = step + CtlEntryOffsetAt(f, ps, cx - r.right);
    if (align == ENTRYS_RIGHT && (d->state & EF_ALIGNED)) {
        first = 0;
    } else {
        if (first < 0) first = 0;
        if (first > d->length) first = d->length;
        if (CtlEntryIsTrail(d, first)) first--;
    }
    d->first = first;
    CtlEntryNotify(f, ENTRYN_SCROLL);
    return 1;
}

void CtlEntrySetFirst(EntryField f, int32_t o) {
    EntryFieldData* d = f.d;
    if (!(d->style & ENTRYS_AUTOSCROLL) || (d->style & ENTRYS_ALIGNMASK)) return;
    if (o < 0) o = 0;
    if (o > d->length) o = d->length;
    if (CtlEntryIsTrail(d, o)) o--;
    if (o == d->first) return;
    int32_t dx;
    {
        WindowPs wps(f.window);
        if (!wps.ps) return;
        // Must be measured before first changes. Going from offset 2 to 5 with 8-pixel characters
        // gives -24, a shift to the left; the inner scope gives the presentation space back before
        // the scroll.
        dx = CtlEntryXOf(f, wps.ps, d->first) - CtlEntryXOf(f, wps.ps, o);
    }
    Rect r;
    CtlEntryTextRect(f, &r);
    VuShowCursor(f.window, 0);
    VuScrollWindow(f.window, dx, 0, &r, &r, nullptr, nullptr, 2);
    d->first = o;
    VuShowCursor(f.window, 1);
    CtlEntryNotify(f, ENTRYN_SCROLL);
}

void CtlEntryPaint(EntryField f) {
    PresSpace* ps = VuBeginPaint(f.window, nullptr, nullptr);
    if (!ps) return;
    VuShowCursor(f.window, 0);
    PaintWith(f, ps, 1);
    VuShowCursor(f.window, 1);
    VuEndPaint(ps);
}

void CtlEntryRepaintText(EntryField f) {
    WindowPs wps(f.window);
    if (!wps.ps) return;
    VuShowCursor(f.window, 0);
    PaintWith(f, wps.ps, 0);
    VuShowCursor(f.window, 1);
}

// Leaves the stored offsets alone and does not look at the focus; the caller decides which look is
// right.
void CtlEntryDrawSelection(EntryField f, int highlighted) {
    if (f.d->selStart >= f.d->selEnd) return;
    CtlEntryReadMetrics(f);
    WindowPs wps(f.window);
    if (wps.ps) DrawRange(f, wps.ps, f.d->selStart, f.d->selEnd, highlighted);
}

void CtlEntryShowSelection(EntryField f, int32_t a, int32_t b) {
    EntryFieldData* d = f.d;
    int32_t lo = a < b ? a : b, hi = a < b ? b : a;
    if (hi > d->length) hi = d->length;
    if (lo > hi) lo = hi;
    if (lo == d->selStart && hi == d->selEnd) return;
    // Without the focus no highlight is on the screen, so only the offsets change.
    if (CtlEntryHasFocus(f.window)) {
        CtlEntryReadMetrics(f);
        WindowPs wps(f.window);
        if (wps.ps) {
            // Only the pieces whose state changes: between the old and the
            // new start, and between the old and the new end.
            int32_t cuts[4] = {d->selStart, d->selEnd, lo, hi};
            // With 2..5 selected and 4..8 wanted, the cuts 2, 4, 5, 8 give 2..4 to clear, 4..5 to
            // leave and 5..8 to highlight.
            std::sort(cuts, cuts + 4);
            for (int i = 0; i < 3; i++) {
                int32_t p = cuts[i], q = cuts[i + 1];
                if (p == q) continue;
                bool was = p >= d->selStart && p < d->selEnd, now = p >= lo && p < hi;
                if (was != now) DrawRange(f, wps.ps, p, q, now);
            }
        }
    }
    // Stored last, because the loop above compares against the old selection.
    d->selStart = lo;
    d->selEnd = hi;
}
