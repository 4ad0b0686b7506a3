// The list box's geometry, painting, row drawing and focus frame.
#include <string.h>

#include "ctl_list.h"
#include "font.h"
#include "gfx_colour.h"
#include "gfx_draw.h"

namespace {

// Hides of the text cursor made by row drawing that are still to be undone,
// and the list box whose cursor is parked (one extra hide) because the row
// it marks is out of view. One thread, one cursor: plain statics.
int s_hideDepth;
WindowRec* s_parkedFor;

void DrawItem(WindowRec* w, ListBoxData* d, PresSpace* ps, int32_t i, int32_t margin) {
    Rect row = ListRowRect(w, d, i);
    Rect clip = row;
    Point at;
    // A scrolled row starts left of the window, so the text follows it while the clip stays at the
    // border. Unscrolled text is indented by half a character.
    if (ListHasHorz(d) && d->hpos > 0) {
        at.x = row.left;
        clip.left = 2 * ListBcx();
    } else {
        at.x = d->avgWidth / 2;
    }
    at.y = row.bottom + d->descender;
    // Keeps a partial bottom row off the horizontal bar or the border; a row wholly below the
    // margin leaves an empty clip and is not drawn.
    if (clip.bottom < margin) clip.bottom = margin;
    if (VuRectIsEmpty(&clip)) return;
    const bool selected = ListSelected(d, i);
    int32_t fg = selected ? d->hiliteTextColour : d->textColour;
    int32_t bg = selected ? d->hiliteBackColour : d->backColour;
    if (!selected && (d->style & VU_STYLE_DISABLED)) fg = 15;
    GfxFillRect(ps, &clip, bg);
    GfxSetColor(ps, fg);
    const char* t = ListText(d, i);
    int32_t n = (int32_t)strlen(t);
    if (n > LIST_DRAW_LIMIT) {
        n = LIST_DRAW_LIMIT;
        // If the first byte cut off is a trail byte, its lead byte would end the string alone, so
        // that one is dropped too.
        if (VuIsDbcsTrailByte(g_vu.anchor, t, t + n)) n--;
    }
    GfxDrawCharStringPosAt(ps, &at, &clip, CHS_CLIP, n, t, nullptr);
}

// After the last item: the partial row, or everything down to the margin.
void FillBelowLast(WindowRec* w, ListBoxData* d, PresSpace* ps) {
    const int32_t margin = ListHasHorz(d) ? ListSbh() + 1 : 2 * ListBcy();
    const int32_t left = 2 * ListBcx();
    Rect r;
    if (d->extra) {
        if (!ListRowInView(d, d->count)) return;
        r = ListRowRect(w, d, d->count);
        if (r.bottom < margin) r.bottom = margin;
    } else {
        // With no items this asks for row -1, whose bottom is the top edge of the items, so the
        // whole area is filled.
        Rect last = ListRowRect(w, d, d->count - 1);
        r = Rect{left, margin, last.right, last.bottom};
        if (r.top > w->cy - 2 * ListBcy()) r.top = w->cy - 2 * ListBcy();
    }
    r.left = left;
    if (!VuRectIsEmpty(&r)) GfxFillRect(ps, &r, d->backColour);
}

}  // namespace

// Works for items out of view too, giving rectangles beyond the window. With cy 100, a border of
// 1, height 10 and top 3, item 5 is row 2 and spans y 68 to 78.
Rect ListRowRect(WindowRec* w, ListBoxData* d, int32_t item) {
    const int32_t r = item - d->top;
    Rect row;
    row.top = w->cy - 2 * ListBcy() - r * d->itemHeight;
    row.bottom = row.top - d->itemHeight;
    row.left = 2 * ListBcx() - (ListHasHorz(d) ? d->hpos * d->avgWidth : 0);
    row.right = w->cx - ListBcx() - ListSbw();
    return row;
}

// Counts a partial bottom row as in view and does not check the item against count, which lets
// FillBelowLast ask about the row after the last item.
bool ListRowInView(ListBoxData* d, int32_t item) {
    const int32_t r = item - d->top;
    return r >= 0 && r < d->visible + d->extra;
}

Rect ListFocusClip(WindowRec* w) {
    const int32_t bcx = ListBcx(), bcy = ListBcy();
    return Rect{2 * bcx, 2 * bcy, w->cx - (ListSbw() - bcx) - 2 * bcx, w->cy - 2 * bcy};
}

Rect ListScrollArea(WindowRec* w, ListBoxData* d) {
    Rect r = ListFocusClip(w);
    if (ListHasHorz(d)) r.bottom += ListSbh() - ListBcy();
    return r;
}

// Drawing over the exclusive-or frame would leave remains of it, so drawing is bracketed by this
// and ListRestoreCursor. The answer must be handed to that call once: it is 1 only if this call
// hid the cursor.
int ListHideCursor(WindowRec* w) {
    if (g_vu.cursorOwner != w || !VuShowCursor(w->handle, 0)) return 0;
    s_hideDepth++;
    return 1;
}

void ListRestoreCursor(WindowRec* w, int hidden) {
    if (!hidden) return;
    // Undone even if another window has taken the cursor since, or the depth would stay above zero
    // and later frames would not be shown here.
    s_hideDepth--;
    if (g_vu.cursorOwner == w) VuShowCursor(w->handle, 1);
}

void ListParkCursor(WindowRec* w) {
    // At most one extra hide is made for a list box, because ListFocusFrame undoes just one.
    if (g_vu.cursorOwner != w || s_parkedFor == w) return;
    VuShowCursor(w->handle, 0);
    s_parkedFor = w;
}

void ListFocusFrame(WindowRec* w, ListBoxData* d) {
    VuHandle h = w->handle;
    if (VuQueryFocus(VU_HWND_DESKTOP) != h) return;
    const int32_t item = d->cursor >= 0 ? d->cursor : 0;
    if (!ListRowInView(d, item)) {
        ListParkCursor(w);
        return;
    }
    const Rect r = ListRowRect(w, d, item);
    const Rect clip = ListFocusClip(w);
    // Add mode makes the frame blink, so switching it changes the flags and forces a new cursor
    // below.
    const uint32_t flags = (d->state & LIST_ST_ADDMODE) ? 7 : 3;
    CursorInfo ci = {};
    const bool same = g_vu.cursorOwner == w && VuQueryCursorInfo(g_vu.anchor, &ci) &&
                      ci.x == r.left && ci.y == r.bottom && ci.cx == r.right - r.left &&
                      ci.cy == r.top - r.bottom && ci.flags == flags &&
                      VuRectEqual(&ci.clip, &clip);
    if (!same) {
        if (s_parkedFor == w) s_parkedFor = nullptr;
        VuCreateCursor(h, r.left, r.bottom, r.right - r.left, r.top - r.bottom, flags, &clip);
        // While a hide is outstanding, showing is left to the matching ListRestoreCursor.
        if (s_hideDepth == 0) VuShowCursor(h, 1);
    } else if (s_parkedFor == w) {
        s_parkedFor = nullptr;
        VuShowCursor(h, 1);
    } else if (s_hideDepth == 0) {
        VuShowCursor(h, 1);  // refused when it shows already
    }
}

void ListDrawRows(WindowRec* w, ListBoxData* d, PresSpace* ps, int32_t first, int32_t n,
                  bool focusFrame) {
    const bool own = !ps;
    if (own) ps = VuGetPresSpace(w->handle);
    if (!ps) return;
    int hidden = ListHideCursor(w);
    const int32_t margin = ListHasHorz(d) ? ListSbh() + ListBcy() : 2 * ListBcy();
    // In an empty list last is -1: the loop is skipped, but the fill below still runs and clears
    // the items area.
    int32_t last = (first + n < d->count ? first + n : d->count) - 1;
    bool reached = true;
    for (int32_t i = first; i <= last; i++) {
        if (!ListRowInView(d, i)) {
            reached = false;
            break;
        }
        DrawItem(w, d, ps, i, margin);
        if (focusFrame && i == d->cursor) ListFocusFrame(w, d);
    }
    // Skipped when the loop stopped at the edge of the view or other items follow, since there is
    // then no space after the last item to clear.
    if (reached && last == d->count - 1) FillBelowLast(w, d, ps);
    ListRestoreCursor(w, hidden);
    if (own) VuReleasePresSpace(ps);
}

void ListDrawRow(WindowRec* w, ListBoxData* d, int32_t item) {
    if (!ListValid(d, item) || !ListRowInView(d, item)) return;
    PresSpace* ps = VuGetPresSpace(w->handle);
    if (!ps) return;
    int hidden = ListHideCursor(w);
    DrawItem(w, d, ps, item, ListHasHorz(d) ? ListSbh() : 2 * ListBcy());
    ListRestoreCursor(w, hidden);
    VuReleasePresSpace(ps);
}

void ListPaint(WindowRec* w, ListBoxData* d) {
    PresSpace* ps = VuBeginPaint(w->handle, nullptr, nullptr);
    if (!ps) return;
    Rect all = {0, 0, w->cx, w->cy};
    GfxDrawBorder(ps, &all, ListBcx(), ListBcy(), d->borderColour, d->backColour, 0x1028);
    if (ListHasHorz(d)) {
        Rect corner = {w->cx - ListSbw(), 0, w->cx, ListSbh()};
        GfxFillRect(ps, &corner, -42);
    }
    ListDrawRows(w, d, ps, d->top, d->visible + d->extra, false);
    VuEndPaint(ps);
}
