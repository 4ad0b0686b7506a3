// The list box (class #7): its record, the item messages, sorted insertion,
// searching, scrolling, layout and its scroll bars.
#include <stdlib.h>
#include <string.h>

#include <initializer_list>

#include "ctl_list.h"
#include "font.h"
#include "gfx_dc.h"
#include "vu_codepage.h"

namespace {

// The cast to int16_t extends the sign, so an index of -1 packed into half of a message parameter
// as 0xFFFF comes out as -1 again and not as 65535. The negative special indexes depend on this.
int32_t Lo16(uint32_t v) { return (int16_t)(v & 0xFFFF); }
int32_t Hi16(uint32_t v) { return (int16_t)(v >> 16); }

int32_t HorzBand(const ListBoxData* d) { return ListHasHorz(d) ? ListSbh() : 0; }

// Whole rows in a height.
int32_t RowsIn(const ListBoxData* d, int32_t cy) {
    // Four border heights and the horizontal bar are not available for rows. With cy 100, a border
    // of 1, no horizontal bar and rows of 16 this gives 96 / 16 = 6. A very small window can give
    // a negative result, so callers clamp it to 0. itemHeight must already be nonzero.
    return (cy - HorzBand(d) - 4 * ListBcy()) / d->itemHeight;
}

VuHandle Bar(WindowRec* w, uint32_t id) { return VuWindowFromId(w->handle, id); }

// The callers rely on three results: 1 for equal, 2 when a sorts before b, 3 when a sorts after b.
// The order follows the code page in use, not the byte values.
uint32_t Compare(const char* a, const char* b) {
    return VuCompareStrings(g_vu.anchor, (uint32_t)VuQueryCodePage(g_vu.anchor), 0, a, b);
}

// Comparison for an ascending batch. x and y point at whole items, so the header is skipped to
// reach the text.
int SortsBefore(uint32_t, uint32_t, const void* x, const void* y) {
    return Compare((const char*)x + LIST_HEADER, (const char*)y + LIST_HEADER) == 2;
}
int SortsAfter(uint32_t, uint32_t, const void* x, const void* y) {
    return Compare((const char*)x + LIST_HEADER, (const char*)y + LIST_HEADER) == 3;
}

// Gives 0 when no presentation space can be had; Insert then leaves the extent as it was.
int32_t TextWidth(WindowRec* w, const char* text) {
    PresSpace* ps = VuGetPresSpace(w->handle);
    if (!ps) return 0;
    int32_t width = VuQueryTextWidth(ps, text, (int32_t)strlen(text));
    VuReleasePresSpace(ps);
    return width;
}

// Measures every item again, which is needed when the widest text may have gone or the font has
// changed. The result replaces whatever extent was stored, including one set by
// VM_LISTSETHORZEXTENT.
void RecomputeExtent(WindowRec* w, ListBoxData* d) {
    d->extent = 0;
    PresSpace* ps = VuGetPresSpace(w->handle);
    if (!ps) return;
    for (int32_t i = 0; i < d->count; i++) {
        const char* t = ListText(d, i);
        int32_t width = VuQueryTextWidth(ps, t, (int32_t)strlen(t));
        if (width > (int32_t)d->extent) d->extent = (uint32_t)width;
    }
    VuReleasePresSpace(ps);
}

// Fonts and colours; a font that gives no metrics still leaves rows and
// columns of one pixel, so that no division fails.
void ReadMetrics(WindowRec* w, ListBoxData* d) {
    // Zeroed first, so that a failed query leaves zeros, which the tests below turn into 1.
    FontMetrics fm = {};
    PresSpace* ps = VuGetPresSpace(w->handle);
    if (ps) {
        GfxQueryFontMetrics(ps, (int32_t)sizeof fm, &fm);
        VuQueryControlColors(w->handle, ps, 1, &d->textColour, &d->backColour, -17, -47, 0);
        VuQueryControlColors(w->handle, ps, 7, &d->hiliteTextColour, &d->hiliteBackColour, -33, -32,
                             0);
        VuQueryControlColors(w->handle, ps, 13, &d->borderColour, nullptr, -19, 0, 0);
        VuReleasePresSpace(ps);
    } else {
        // The same defaults that are handed to the colour queries above, so a list box without a
        // presentation space still has a usable set.
        d->textColour = -17;
        d->backColour = -47;
        d->hiliteTextColour = -33;
        d->hiliteBackColour = -32;
        d->borderColour = -19;
    }
    d->avgWidth = fm.avg_width > 0 ? fm.avg_width : 1;
    d->descender = fm.max_descender;
    int32_t h = fm.cell_height + fm.external_leading;
    d->itemHeight = h > 0 ? h : 1;
}

// The cursor is shared through g_vu, so it is destroyed only while this window owns it; otherwise
// another window would lose its cursor.
void DestroyCursor(WindowRec* w) {
    if (g_vu.cursorOwner == w) VuDestroyCursor(w->handle);
}

void Invalidate(WindowRec* w, const Rect& r) {
    if (!VuRectIsEmpty(&r)) VuInvalidateRect(w->handle, &r, 0);
}

// The rows from first to the bottom of the view, after the items changed.
void RedrawFrom(WindowRec* w, ListBoxData* d, int32_t first) {
    // The cursor goes before the rows are drawn and ListFocusFrame runs after them, so neither is
    // mixed up with the new row contents.
    DestroyCursor(w);
    int32_t end = d->top + d->visible + d->extra;
    // The range includes the partly visible row counted by extra. A first row above the view draws
    // nothing here.
    if (first >= d->top && first < end && VuIsWindowVisible(w->handle))
        ListDrawRows(w, d, nullptr, first, end - first, true);
    ListFocusFrame(w, d);
}

// Binary search for the insertion index; the items must already be in the requested order. With
// "a", "c", "e" and the new text "d", mid 1 sorts before it, so lo becomes 2; mid 2 sorts after
// it, so the search ends with right false and returns 2. A text equal to an existing item goes in
// at that item's index, ahead of it.
int32_t SortedPosition(ListBoxData* d, const char* text, bool ascending) {
    if (d->count == 0) return d->count;
    int32_t lo = 0, hi = d->count - 1, mid = 0;
    bool right = false;
    for (;;) {
        mid = (lo + hi) / 2;
        uint32_t c = Compare(ListText(d, mid), text);
        if (c == 1) {
            right = false;
            break;
        }
        right = ascending ? c == 2 : c == 3;
        if (right)
            lo = mid + 1;
        else
            hi = mid - 1;
        if (lo > hi) break;
    }
    return right ? mid + 1 : mid;
}

// One insertion; a batch asks for no drawing and no scroll bar update.
int32_t Insert(WindowRec* w, ListBoxData* d, int32_t index, const char* text, bool single) {
    if (d->count >= LIST_MAX_ITEMS || !text) return LIST_ERROR;
    // LIST_SORTDESCENDING is the lowest special index accepted. An index equal to count is valid
    // and appends.
    if (index < LIST_SORTDESCENDING || index > d->count) return LIST_ERROR;
    int32_t pos = index;
    if (index == LIST_END)
        pos = d->count;
    else if (index < 0)
        pos = SortedPosition(d, text, index == LIST_SORTASCENDING);
    const uint8_t header[LIST_HEADER] = {};
    // The length includes the terminating zero, since ListText is read back as a C string.
    if (CtlItemInsert(&d->items, pos, header, LIST_HEADER, text, (uint32_t)strlen(text) + 1) < 0)
        return LIST_MEMERROR;
    // Keeps the cursor on the same item when that item moves up by one index. A cursor of -1 is
    // below any position and stays as it is.
    if (d->cursor >= pos) d->cursor++;
    d->count++;
    // An insertion above the view moves top along, so the same items stay on screen and nothing
    // has to be drawn. With top 5 and an insertion at 2, the old item 5 is now item 6 and top is
    // 6.
    if (pos < d->top)
        d->top++;
    else if (single)
        RedrawFrom(w, d, pos);
    if (ListHasHorz(d)) {
        int32_t width = TextWidth(w, text);
        if (width > (int32_t)d->extent) d->extent = (uint32_t)width;
    }
    if (single) ListUpdateScrollBars(w, d, true);
    return pos;
}

// Inserts a whole batch, with one redraw and one scroll bar update at the end. Returns how many
// items went in, which is fewer than asked when an insertion fails. A null texts array gives empty
// items, while a null entry inside the array stops the batch.
int32_t InsertMultiple(WindowRec* w, ListBoxData* d, const ListInsertMultiple* rec,
                       const char* const* texts) {
    if (!rec || rec->count <= 0) return 0;
    int32_t index = rec->index, n = rec->count;
    if (index < LIST_SORTDESCENDING || index > d->count) return 0;
    // A failed reservation does not end the call: reserved becomes 0 and the items are still
    // inserted one by one.
    int32_t reserved = CtlItemArrayReserve(&d->items, n, index) >= 0 ? n : 0;
    bool sorted = index == LIST_SORTASCENDING || index == LIST_SORTDESCENDING;
    int32_t inserted = 0;
    for (; inserted < n; inserted++) {
        const char* t = texts ? texts[inserted] : "";
        // A sorted batch is appended first and ordered by CtlItemArrayEndBatch through the
        // comparison function, which avoids a search for each item. An unsorted batch at index 3
        // goes to 3, 4, 5 and so keeps the order of the array.
        int32_t at = sorted || index == LIST_END ? LIST_END : index + inserted;
        if (Insert(w, d, at, t, false) < 0) break;
    }
    ItemCompareFn compare = nullptr;
    if (index == LIST_SORTASCENDING) compare = SortsBefore;
    if (index == LIST_SORTDESCENDING) compare = SortsAfter;
    CtlItemArrayEndBatch(d->items, reserved, index, inserted, compare);
    d->count = d->items->count;
    RedrawFrom(w, d, d->top);
    ListUpdateScrollBars(w, d, true);
    return inserted;
}

// Returns the number of items left; an invalid index changes nothing and returns the present
// count.
int32_t Delete(WindowRec* w, ListBoxData* d, int32_t i) {
    if (!ListValid(d, i)) return d->count;
    // The text width and the row rectangle must be taken before the item is deleted, because both
    // depend on the item and on the old top.
    bool widest = ListHasHorz(d) && TextWidth(w, ListText(d, i)) >= (int32_t)d->extent;
    Rect row = ListRowRect(w, d, i);
    CtlItemDelete(d->items, i);
    d->count--;
    if (d->cursor == i)
        d->cursor = -1;
    else if (d->cursor > i)
        d->cursor--;
    const int32_t bcy = ListBcy();
    // An item above the view is gone: lowering top keeps the same items on screen, so no row needs
    // painting.
    if (i < d->top) {
        d->top--;
    } else if (d->count + 1 - d->top <= d->visible && d->top > 0) {
        // The class paints synchronously: the rows are drawn at once, from
        // the new top index.
        d->top--;
        // This branch runs when the end of the list was in view. With 10 items, 4 visible and top
        // 6, top becomes 5 and items 5 to 8 of the remaining 9 fill the view. Rows below the
        // deleted one stay in place, so only the part from that row up to the top border is
        // invalidated; y grows upwards.
        Invalidate(w, Rect{row.left, row.bottom, row.right, w->cy - 2 * bcy});
    } else {
        // Here the later items move up, so the part from the deleted row down to the bottom border
        // is invalidated.
        Invalidate(w, Rect{row.left, 2 * bcy, row.right, row.top});
    }
    ListFocusFrame(w, d);
    // Only the loss of a text at least as wide as the extent can shrink it, so other deletions
    // avoid measuring all items.
    if (widest) {
        RecomputeExtent(w, d);
        d->hpos = 0;
    }
    ListUpdateScrollBars(w, d, true);
    return d->count;
}

int32_t DeleteAll(WindowRec* w, ListBoxData* d) {
    CtlItemArrayClear(d->items);
    d->count = 0;
    d->cursor = -1;
    d->top = 0;
    d->extent = 0;
    ListFocusFrame(w, d);
    VuInvalidateRect(w->handle, nullptr, 0);
    if (ListHasHorz(d)) d->hpos = 0;
    ListUpdateScrollBars(w, d, true);
    return 1;
}

// Writes after the header, so the header bytes of the item are kept. A null text is stored as an
// empty string.
int32_t SetItemText(WindowRec* w, ListBoxData* d, int32_t i, const char* text) {
    if (!ListValid(d, i)) return 0;
    if (!text) text = "";
    if (CtlItemWrite(d->items, i, LIST_HEADER, (uint32_t)strlen(text) + 1, text, 1) < 0) return 0;
    if (ListRowInView(d, i)) Invalidate(w, ListRowRect(w, d, i));
    ListUpdateScrollBars(w, d, true);
    return 1;
}

// Returns the number of bytes copied without the terminating zero. An invalid index yields an
// empty string and 0, the same result as an empty item.
int32_t QueryItemText(ListBoxData* d, int32_t i, int32_t size, char* buffer) {
    if (size <= 0 || !buffer) return 0;
    if (!ListValid(d, i)) {
        buffer[0] = 0;
        return 0;
    }
    const char* t = ListText(d, i);
    int32_t length = (int32_t)strlen(t);
    int32_t kept = length;
    if (length + 1 > size) {
        kept = size - 1;
        // A cut must not leave half of a double-byte character. With size 4 and "abcdef" three
        // bytes are kept; if the byte at offset 3 were a trail byte, its lead byte at offset 2
        // would be dropped as well.
        if (VuIsDbcsTrailByte(g_vu.anchor, t, t + kept)) kept--;
    }
    memcpy(buffer, t, (size_t)kept);
    buffer[kept] = 0;
    return kept;
}

// Looks through the items circularly, starting after start; a start of -1 begins at item 0.
// Returns -1 when nothing matches and LIST_ERROR for a start that is no item.
int32_t Search(ListBoxData* d, uint32_t options, int32_t start, const char* text) {
    if (d->count == 0) return -1;
    if (start != -1 && !ListValid(d, start)) return LIST_ERROR;
    if (!text) return -1;
    const uint32_t order = options & (LIST_SEARCH_BEFORE | LIST_SEARCH_AFTER);
    int32_t n = d->count;
    // Leaves the start item itself out. With 5 items and start 2 the order is 3, 4, 0, 1, and item
    // 2 is tried last only with LIST_SEARCH_STARTLAST.
    if (!(options & LIST_SEARCH_STARTLAST) && start != -1) n--;
    int32_t i = (start + 1) % d->count;
    for (; n > 0; n--, i = (i + 1) % d->count) {
        uint32_t c = Compare(ListText(d, i), text);
        // Without an order option the item must equal the text. With both options set, anything
        // but an equal item matches.
        bool match = order == 0                    ? c == 1
                     : order == LIST_SEARCH_BEFORE ? c == 2
                     : order == LIST_SEARCH_AFTER  ? c == 3
                                                   : c != 1;
        if (match) return i;
    }
    return -1;
}

void Layout(WindowRec* w, ListBoxData* d, int32_t cy);

int32_t SetItemHeight(WindowRec* w, ListBoxData* d, int32_t n) {
    d->state |= LIST_ST_HEIGHTSET;
    if (n == d->itemHeight) return 1;
    const bool keep = (d->style & LIST_NOADJUSTPOS) != 0;
    const int32_t bcx = ListBcx(), bcy = ListBcy();
    int32_t inner = keep ? w->cy : w->cy - 2 * bcy;
    // A row has to fit inside the window, so a height that is not positive or is too large is
    // refused and the old height stays.
    if (n <= 0 || n > inner) return 0;
    d->itemHeight = n;
    int32_t cx = w->cx, cy = w->cy;
    VuHandle h = w->handle;
    VuSetWindowPos(h, 0, 0, 0, keep ? cx : cx - 2 * bcx, keep ? cy : cy - 2 * bcy, VU_POS_SIZE);
    // The window may have been destroyed while it was resized; w and d may be used only if the
    // handle still leads to the same record.
    if (VuWindowOf(h) != w) return 1;
    // When the size did change, the VM_POSITIONCHANGED handler does the layout; with an unchanged
    // size it has to be done here for the new row height.
    if (w->cx == cx && w->cy == cy) Layout(w, d, w->cy);
    VuInvalidateRect(h, nullptr, 0);
    return 1;
}

// Changes a proposed position in place and returns 1 if it altered anything. LIST_NOADJUSTPOS
// leaves the proposal alone.
int32_t AdjustPosition(ListBoxData* d, PositionRec* r) {
    if ((d->style & LIST_NOADJUSTPOS) || !r) return 0;
    int32_t changed = 0;
    if (r->flags & VU_POS_MOVE) {
        r->x -= ListBcx();
        r->y -= ListBcy();
        changed = 1;
    }
    if (r->flags & VU_POS_SIZE) {
        const int32_t s = HorzBand(d);
        r->cx += 4 * ListBcx();
        // Rounds the rows down to whole ones and then adds the borders and the bar, which is the
        // reverse of RowsIn. With rows of 16, a border of 1 and no bar, a request of 105 becomes 6
        // * 16 + 4 = 100, and RowsIn(100) gives 6 again.
        r->cy = ((r->cy - s) / d->itemHeight) * d->itemHeight + 4 * ListBcy() + s;
        changed = 1;
    }
    return changed;
}

// Maps a y coordinate, counted from the bottom of the window, to an item. A point above the view
// gives an earlier item, limited to 0; a point below the last item, or an empty list, gives -1.
int32_t ItemFromY(WindowRec* w, ListBoxData* d, int32_t y) {
    int32_t num = w->cy - ListBcy() - 1 - y;
    // Plain division would round -1 / 16 to 0 and report the first row. The second form rounds
    // away from zero, so one pixel above the rows gives row -1.
    int32_t row = num >= 0 ? num / d->itemHeight : -((-num + d->itemHeight - 1) / d->itemHeight);
    int32_t index = d->top + row;
    if (index < 0) index = 0;
    return index >= d->count ? -1 : index;
}

// The origin is at the bottom left: the horizontal bar lies at y 0 and the vertical one starts
// above it. The horizontal bar ends where the vertical one begins.
void PlaceBars(WindowRec* w, ListBoxData* d) {
    const int32_t sbw = ListSbw(), sbh = ListSbh(), cx = w->cx, cy = w->cy;
    const uint32_t flags = VU_POS_SIZE | VU_POS_MOVE | VU_POS_NOADJUST;
    if (ListHasHorz(d)) {
        VuSetWindowPos(Bar(w, LIST_VSCROLL_ID), 0, cx - sbw, sbh, sbw, cy - sbh, flags);
        VuSetWindowPos(Bar(w, LIST_HSCROLL_ID), 0, 0, 0, cx - sbw, sbh, flags);
    } else {
        VuSetWindowPos(Bar(w, LIST_VSCROLL_ID), 0, cx - sbw, 0, sbw, cy, flags);
    }
}

// Recomputes all that depends on the window size or the row height. ReadMetrics must have run
// before, since the divisions use itemHeight and avgWidth.
void Layout(WindowRec* w, ListBoxData* d, int32_t cy) {
    DestroyCursor(w);
    d->visible = RowsIn(d, cy);
    if (d->visible < 0) d->visible = 0;
    if (ListHasHorz(d)) {
        // The horizontal position counts average character widths, not pixels. With an extent of
        // 300, a width of 6 and 240 pixels beside the bar, most is 50 - 40 = 10.
        int32_t most = (int32_t)d->extent / d->avgWidth - (w->cx - ListSbw()) / d->avgWidth;
        if (most < 0) most = 0;
        if (d->hpos > most) {
            d->hpos = most;
            ListDrawRows(w, d, nullptr, d->top, d->visible + d->extra, false);
        }
    }
    const bool keep = (d->style & LIST_NOADJUSTPOS) != 0;
    // With LIST_NOADJUSTPOS the height need not be a multiple of the row height. If 101 pixels
    // remain for rows of 16, six rows use 96 and one cut row is drawn below them.
    d->extra = keep && d->visible * d->itemHeight < cy - HorzBand(d) - 4 * ListBcy() ? 1 : 0;
    // Too few items are left below top to fill the view, so top moves back. The bars are not
    // updated by that call because they are placed and updated right after it.
    if (d->count - d->top < d->visible) {
        int32_t t = d->count - d->visible - d->extra;
        ListSetTop(w, d, t < 0 ? 0 : t, false);
    }
    PlaceBars(w, d);
    ListUpdateScrollBars(w, d, true);
    ListFocusFrame(w, d);
}

void MetricsChanged(WindowRec* w, ListBoxData* d) {
    // The metrics come first: both the extent and the layout are computed from the new font.
    ReadMetrics(w, d);
    if (ListHasHorz(d)) RecomputeExtent(w, d);
    Layout(w, d, w->cy);
    VuInvalidateRect(w->handle, nullptr, 0);
}

void DestroyBars(WindowRec* w) {
    if (VuHandle v = Bar(w, LIST_VSCROLL_ID)) VuDestroyWindow(v);
    if (VuHandle hb = Bar(w, LIST_HSCROLL_ID)) VuDestroyWindow(hb);
}

// Creates one bar as a child of the list box, disabled if the list box is, and puts
// ListScrollBarSubclass in front of its procedure. The previous procedure is kept in
// d->scrollProc, one field for both bars. Returns 0 on failure.
VuHandle MakeBar(WindowRec* w, ListBoxData* d, uint32_t id, uint32_t style, int32_t x, int32_t y,
                 int32_t cx, int32_t cy) {
    VuHandle bar = VuCreateWindow(w->handle, VuClassId(8), nullptr,
                                  VU_STYLE_VISIBLE | style | (w->style & VU_STYLE_DISABLED), x, y,
                                  cx, cy, w->handle, VU_HWND_BOTTOM, id, nullptr, nullptr);
    if (!bar) return 0;
    d->scrollProc = VuSubclassWindow(bar, ListScrollBarSubclass);
    return bar;
}

// Also serves a record that is only partly built, hence the test of items. w->data is cleared so
// that the window does not keep a pointer to freed memory.
void FreeRecord(WindowRec* w, ListBoxData* d) {
    if (d->items) CtlItemArrayDestroy(d->items);
    w->data = nullptr;
    VuFree(d);
}

// Returns 0 on success and 1 to refuse the window. Each failure releases what was made up to that
// point.
int32_t Create(WindowRec* w) {
    if (w->style & 0xFFC0) return 1;
    ListBoxData* d = (ListBoxData*)VuAlloc(sizeof(ListBoxData));
    if (!d) return 1;
    memset(d, 0, sizeof *d);
    w->data = d;
    d->style = w->style;
    d->items = CtlItemArrayCreate(512, 512, 0);
    if (!d->items) {
        FreeRecord(w, d);
        return 1;
    }
    // Must come before RowsIn: the cleared record has a row height of 0, which would be a division
    // by zero.
    ReadMetrics(w, d);
    // -1 stands for no item; the 0 left by memset would name the first item.
    d->cursor = d->anchor = d->rangeEnd = -1;
    d->visible = RowsIn(d, w->cy);
    if (d->visible < 0) d->visible = 0;
    const int32_t s = HorzBand(d), sbw = ListSbw(), sbh = ListSbh(), cx = w->cx, cy = w->cy;
    d->extra = (d->style & LIST_NOADJUSTPOS) && d->visible * d->itemHeight < cy - s - 2 * ListBcy()
                   ? 1
                   : 0;
    bool made;
    if (ListHasHorz(d)) {
        made = MakeBar(w, d, LIST_VSCROLL_ID, 1, cx - sbw, sbh, sbw, cy - sbh) &&
               MakeBar(w, d, LIST_HSCROLL_ID, 0, 0, 0, cx - sbw, sbh);
    } else {
        made = MakeBar(w, d, LIST_VSCROLL_ID, 1, cx - sbw, 0, sbw, cy) != 0;
    }
    if (!made) {
        // Either bar may be absent here, as the second is not tried when the first fails;
        // DestroyBars skips a bar it does not find.
        DestroyBars(w);
        FreeRecord(w, d);
        return 1;
    }
    ListUpdateScrollBars(w, d, true);
    return 0;
}

void Destroy(WindowRec* w, ListBoxData* d) {
    CtlItemArrayDestroy(d->items);
    // Cleared so that FreeRecord does not destroy the item array a second time.
    d->items = nullptr;
    // The window tree tells the bars of their end only after this record
    // is gone; their own procedure must hear it, or their state stays
    // allocated.
    for (uint32_t id : {LIST_VSCROLL_ID, LIST_HSCROLL_ID})
        if (VuHandle b = Bar(w, id))
            if (d->scrollProc) VuSubclassWindow(b, d->scrollProc);
    DestroyBars(w);
    FreeRecord(w, d);
}

int32_t ScrollCommand(WindowRec* w, ListBoxData* d, uint32_t msg, uint32_t p2) {
    const int32_t code = (int32_t)(p2 >> 16), slider = Lo16(p2);
    if (msg == VM_VSCROLL) {
        // A page is one row less than the view, so one row stays visible as context, but it is at
        // least 1 so that a tiny list box still moves.
        const int32_t page = d->visible < 2 ? 1 : d->visible - 1;
        int32_t t;
        switch (code) {
            case 1: t = d->top - 1; break;
            case 2: t = d->top + 1; break;
            case 3: t = d->top - page; break;
            case 4: t = d->top + page; break;
            case 5:
            case 6: t = slider; break;
            default: return 0;
        }
        // t may be out of range here; ListSetTop limits it. Code 5 scrolls without updating the
        // bars, unlike code 6, though both take the slider position from the message.
        ListSetTop(w, d, t, code != 5);
        return 0;
    }
    const int32_t width = w->cx - ListSbw();
    // A page leaves four columns of the old view in sight.
    const int32_t page = width / d->avgWidth - 4;
    int32_t x;
    switch (code) {
        case 1: x = d->hpos - 4; break;
        case 2: x = d->hpos + 4; break;
        case 3: x = d->hpos - page; break;
        case 4: x = d->hpos + page; break;
        case 5:
        case 6: x = slider; break;
        default: return 0;
    }
    int32_t limit = ListHorzLimit(w, d);
    // The upper limit is applied first and 0 last, because the limit is negative when the text is
    // much narrower than the view; x then ends at 0.
    if (x > limit) x = limit;
    if (x < 0) x = 0;
    ListSetHpos(w, d, x, code != 5);
    return 0;
}

// The low half of p2 is nonzero when the focus arrives. On loss, the cursor and any tracking end
// before the owner is told.
int32_t FocusChange(WindowRec* w, ListBoxData* d, uint32_t p2) {
    if (p2 & 0xFFFF) {
        ListFocusFrame(w, d);
        ListNotify(w, LISTN_SETFOCUS);
    } else {
        DestroyCursor(w);
        ListEndTracking(w, d);
        ListNotify(w, LISTN_KILLFOCUS);
    }
    return 0;
}

}  // namespace

// Largest horizontal position, in average character widths. With an extent of 300, 200 pixels of
// view and a width of 6 it is 16 + 2 = 18; the extra columns make up for the rounded division. The
// result can be negative when the text fits.
int32_t ListHorzLimit(WindowRec* w, ListBoxData* d) {
    return ((int32_t)d->extent - (w->cx - ListSbw())) / d->avgWidth + 2;
}

// Tells the owner, with the window id in the low half and the code in the high half. The owner may
// destroy the list box while handling it, so callers that go on using w check the handle again.
void ListNotify(WindowRec* w, uint32_t code) {
    if (!w->owner) return;
    VuSendToRec(w->owner, VM_CONTROLNOTIFY, (uint32_t)w->id | code << 16, w->handle);
}

// Brings both bars in line with the record. thumbs is true when the number of rows, the number of
// items or a width may have changed; a mere scroll passes false.
void ListUpdateScrollBars(WindowRec* w, ListBoxData* d, bool thumbs) {
    const bool enabled = !(d->style & VU_STYLE_DISABLED);
    // The thumb size goes first: the bar enables itself for a thumb that
    // fits, which must not undo a disabled list box.
    VuHandle v = Bar(w, LIST_VSCROLL_ID);
    if (v) {
        if (thumbs)
            VuSendMessage(v, VM_SCROLLSETTHUMBSIZE,
                          (uint32_t)(uint16_t)d->visible | (uint32_t)(uint16_t)d->count << 16, 0);
        int32_t range = d->count - d->visible;
        // A list that fits but is still scrolled keeps its bar, so that the user can get back.
        // With 8 items, 10 visible rows and top 3, the range is -2 and the last position becomes
        // 3.
        if (range > 0 || d->top > 0) {
            int32_t last = range > 0 ? range : d->top;
            VuSendMessage(v, VM_SCROLLSETSCROLLBAR, (uint32_t)(uint16_t)d->top,
                          (uint32_t)(uint16_t)last << 16);
            VuEnableWindow(v, enabled);
        } else {
            VuEnableWindow(v, 0);
        }
    }
    VuHandle hb = ListHasHorz(d) ? Bar(w, LIST_HSCROLL_ID) : 0;
    if (!hb) return;
    const int32_t width = w->cx - ListSbw();
    if (thumbs)
        VuSendMessage(hb, VM_SCROLLSETTHUMBSIZE,
                      (uint32_t)(uint16_t)width | (uint32_t)(uint16_t)d->extent << 16, 0);
    if (d->extent == 0) {
        VuEnableWindow(hb, 0);
    } else if (width < (int32_t)d->extent) {
        VuSendMessage(hb, VM_SCROLLSETSCROLLBAR, (uint32_t)(uint16_t)d->hpos,
                      (uint32_t)(uint16_t)ListHorzLimit(w, d) << 16);
        VuEnableWindow(hb, enabled);
    } else {
        // All text fits, so a leftover horizontal offset would only hide its beginning.
        d->hpos = 0;
        VuEnableWindow(hb, 0);
    }
}

void ListSetTop(WindowRec* w, ListBoxData* d, int32_t t, bool updateBars) {
    const int32_t old = d->top;
    // The limit is the larger of the last full page and the present top. With 20 items and 6 rows,
    // going from 5 to 18 stops at 14, but going from 16 to 15 is allowed.
    if (t > (d->count - d->visible > old ? d->count - d->visible : old)) t = d->count - d->visible;
    if (t < 0) t = 0;
    if (t == old) {
        if (updateBars) ListUpdateScrollBars(w, d, false);
        return;
    }
    const int32_t rows = d->visible + d->extra;
    auto shown = [&](int32_t top, int32_t i) { return i >= top && i < top + rows; };
    // The cursor item is about to leave the view, so the cursor is parked before the rows move.
    if (d->cursor >= 0 && shown(old, d->cursor) && !shown(t, d->cursor)) ListParkCursor(w);
    VuHandle h = w->handle;
    ListNotify(w, LISTN_SCROLL);
    // The owner was just notified and may have destroyed the window; top is not changed until this
    // is known.
    if (VuWindowOf(h) != w) return;
    int hidden = ListHideCursor(w);
    const int32_t delta = t - old;
    d->top = t;
    // Moving pixels pays only if enough rows remain in view. With 7 rows, a move of 3 scrolls and
    // a move of 6 draws everything.
    if (abs(delta) < rows - 1) {
        const int32_t h8 = d->itemHeight, n = abs(delta);
        Rect area = ListScrollArea(w, d);
        Rect update = {};
        VuScrollWindow(h, 0, delta * h8, &area, &area, nullptr, &update, 0);
        Rect strip = area;
        // y grows upwards, so a positive delta moves the picture up and uncovers n rows at the
        // bottom; a negative one uncovers them at the top.
        if (delta > 0)
            strip.top = area.bottom + n * h8;
        else
            strip.bottom = area.top - n * h8;
        // If exactly the uncovered strip needs painting, its rows are drawn directly. Any other
        // area is left to a normal paint.
        if (VuRectEqual(&strip, &update)) {
            if (delta > 0) {
                // The bottom row may have been cut before the scroll, so its moved image is
                // incomplete and it is drawn again. Going from top 3 to 5 with 7 rows draws 9, 10
                // and 11, where 9 was the old bottom row.
                int32_t more = (d->style & LIST_NOADJUSTPOS) ? 1 : 0;
                ListDrawRows(w, d, nullptr, t + rows - n - more, n + more, true);
            } else {
                ListDrawRows(w, d, nullptr, t, n, true);
            }
        } else {
            Invalidate(w, update);
        }
    } else {
        ListDrawRows(w, d, nullptr, t, rows, true);
    }
    if (updateBars) ListUpdateScrollBars(w, d, false);
    ListRestoreCursor(w, hidden);
    ListFocusFrame(w, d);
}

// Takes x as it is; the caller must have limited it, as ScrollCommand does.
void ListSetHpos(WindowRec* w, ListBoxData* d, int32_t x, bool updateBars) {
    if (x == d->hpos) {
        if (updateBars) ListUpdateScrollBars(w, d, false);
        return;
    }
    d->hpos = x;
    if (updateBars) ListUpdateScrollBars(w, d, false);
    int hidden = ListHideCursor(w);
    VuHandle h = w->handle;
    ListNotify(w, LISTN_SCROLL);
    if (VuWindowOf(h) != w) return;
    ListDrawRows(w, d, nullptr, d->top, d->visible + d->extra, true);
    ListRestoreCursor(w, hidden);
    ListFocusFrame(w, d);
}

void ListMakeVisible(WindowRec* w, ListBoxData* d, int32_t i) {
    if (d->visible <= 0) return;
    bool shown = ListValid(d, i) && i >= d->top && i < d->top + d->visible;
    // Puts the item in the middle of the view: with 7 rows, item 20 gives top 17, three rows above
    // it and three below. An item in the cut row does not count as shown. For -1 the computed top
    // is negative and ListSetTop makes it 0.
    if (i == -1 || (ListValid(d, i) && !shown)) ListSetTop(w, d, i - (d->visible - 1) / 2, true);
}

// Window procedure of the class. Messages not handled here, and those that arrive while there is
// no record, go to VuDefWindowProc.
int32_t CtlListBoxProc(VuHandle window, uint32_t msg, uint32_t p1, uint32_t p2) {
    WindowRec* w = VuWindowOf(window);
    if (!w) return 0;
    if (msg == VM_CREATE) return Create(w);
    ListBoxData* d = ListDataOf(w);
    if (!d) return VuDefWindowProc(window, msg, p1, p2);
    // Refreshed at each message, because the helpers read styles from the record while the
    // window's own style can change.
    d->style = w->style;
    // Has meaning only for messages whose p2 is a text or buffer pointer; other cases must not use
    // it.
    const char* text = (const char*)(uintptr_t)p2;
    switch (msg) {
        case VM_DESTROY: Destroy(w, d); return 0;
        case VM_LISTQUERYCOUNT: return d->count;
        case VM_LISTINSERTITEM: return Insert(w, d, Lo16(p1), text, true);
        case VM_LISTSETTOPINDEX: ListSetTop(w, d, Lo16(p1), true); return 1;
        case VM_LISTDELETEITEM: return Delete(w, d, Lo16(p1));
        case VM_LISTSELECTITEM: {
            const int32_t i = Lo16(p1);
            if (!ListSelect(w, d, i, (p2 & 0xFFFF) != 0)) return 0;
            // An extended selection takes the item as its new anchor, and only a single selection
            // list scrolls it into view.
            if (ListIsExtended(d)) ListSetAnchor(d, i);
            if (ListIsSingle(d)) ListMakeVisible(w, d, i);
            return 1;
        }
        case VM_LISTQUERYSELECTION: return ListQuerySelection(d, Lo16(p1));
        case VM_LISTSETITEMTEXT: return SetItemText(w, d, Lo16(p1), text);
        case VM_LISTQUERYITEMTEXTLENGTH: {
            const int32_t i = Lo16(p1);
            return ListValid(d, i) ? (int32_t)strlen(ListText(d, i)) : LIST_ERROR;
        }
        case VM_LISTQUERYITEMTEXT: return QueryItemText(d, Lo16(p1), Hi16(p1), (char*)text);
        case VM_LISTSEARCHSTRING: return Search(d, p1 & 0xFFFF, Hi16(p1), text);
        case VM_LISTSETITEMHEIGHT: return SetItemHeight(w, d, Lo16(p1));
        case VM_LISTQUERYTOPINDEX: return d->count ? d->top : -1;
        case VM_LISTDELETEALL: return DeleteAll(w, d);
        case VM_LISTINSERTMULTIPLE:
            return InsertMultiple(w, d, (const ListInsertMultiple*)(uintptr_t)p1,
                                  (const char* const*)(uintptr_t)p2);
        case VM_LISTSETHORZEXTENT:
            if (!ListHasHorz(d)) return 0;
            d->extent = p1;
            ListUpdateScrollBars(w, d, true);
            return 1;
        case VM_LISTITEMFROMY: return ItemFromY(w, d, Hi16(p1));
        case VM_ENABLE:
            if (p1 == 0) {
                if (VuHandle v = Bar(w, LIST_VSCROLL_ID)) VuEnableWindow(v, 0);
                if (VuHandle hb = Bar(w, LIST_HSCROLL_ID)) VuEnableWindow(hb, 0);
            } else {
                ListUpdateScrollBars(w, d, false);
            }
            MetricsChanged(w, d);
            return 0;
        case VM_PRESPARAMCHANGED: MetricsChanged(w, d); return 0;
        case VM_ADJUSTPOSITION: return AdjustPosition(d, (PositionRec*)(uintptr_t)p1);
        case VM_POSITIONCHANGED: {
            const PositionRec* r = (const PositionRec*)(uintptr_t)p1;
            // The new height is taken from the position record handed over with the message.
            if (r && (r->flags & VU_POS_SIZE)) Layout(w, d, r->cy);
            return 0;
        }
        case VM_PAINT: ListPaint(w, d); return 0;
        case VM_SETFOCUS: return FocusChange(w, d, p2);
        case VM_TIMER:
            if ((p1 & 0xFFFF) != LIST_TIMER) break;
            ListAutoScroll(w, d);
            return 0;
        case VM_VSCROLL:
        case VM_HSCROLL: {
            const uint32_t from = msg == VM_VSCROLL ? LIST_VSCROLL_ID : LIST_HSCROLL_ID;
            // Each scroll message is accepted only from the bar that belongs to it.
            if ((p1 & 0xFFFF) != from) return 0;
            return ScrollCommand(w, d, msg, p2);
        }
        case VM_CHAR:
            if (ListChar(w, d, p1, p2)) return 1;
            break;
        case VM_MOUSEMOVE: ListMouse(w, d, msg, p1); return 0;
        case VM_MOUSE1DOWN:
        case VM_MOUSE1UP:
        case VM_MOUSE1DOUBLE:
        case VM_MOUSE2DOWN:
        case VM_MOUSE3DOWN: {
            ListMouse(w, d, msg, p1);
            // Mouse handling can notify the owner, which may destroy the list box; default
            // processing is skipped in that case.
            if (VuWindowOf(window) != w) return 0;
            break;
        }
        case VM_QUERYCURSORPOINT: return 0;
    }
    return VuDefWindowProc(window, msg, p1, p2);
}
