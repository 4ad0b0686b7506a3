// The list box's three selection models: single, multiple and extended
// (ranges from an anchor), the add mode and the cursored item.
#include <initializer_list>

#include "ctl_list.h"

namespace {

int32_t Step(int32_t from, int32_t to) { return to > from ? 1 : -1; }

// Sets the items from a through b (a may lie on either side of b) to s.
void SetSpan(WindowRec* w, ListBoxData* d, int32_t a, int32_t b, bool s) {
    // Both ends are included and the direction is fixed by a and b, so a equal to b handles one
    // item. Only items that change are redrawn.
    for (int32_t i = a;; i += Step(a, b)) {
        if (ListValid(d, i) && ListSelected(d, i) != s) {
            ListStoreSelected(d, i, s);
            ListDrawRow(w, d, i);
        }
        if (i == b) break;
    }
}

}  // namespace

int32_t ListSelect(WindowRec* w, ListBoxData* d, int32_t i, bool s) {
    if (i != -1 && !ListValid(d, i)) return 0;
    int hidden = ListHideCursor(w);
    const bool single = ListIsSingle(d);
    // The old item is deselected without a notification, so the owner hears once about a change
    // from 1 to 3.
    if (single && s && d->cursor >= 0 && d->cursor != i) {
        if (ListValid(d, d->cursor) && ListSelected(d, d->cursor)) {
            ListStoreSelected(d, d->cursor, false);
            ListDrawRow(w, d, d->cursor);
        }
        d->cursor = -1;
    }
    if ((d->style & LIST_MULTIPLESEL) && i == -1)
        for (int32_t k = 0; k < d->count; k++)
            if (ListSelected(d, k)) {
                ListStoreSelected(d, k, false);
                ListDrawRow(w, d, k);
            }
    // In single selection, deselecting -1 means the cursored item and does notify; the multiple
    // case above leaves i at -1 and stays silent.
    if (single && !s && i == -1) i = d->cursor;
    if (i != -1 && ListSelected(d, i) != s) {
        ListStoreSelected(d, i, s);
        ListDrawRow(w, d, i);
        d->cursor = s || !single ? i : -1;
        ListFocusFrame(w, d);
        // The cursor is restored before the owner is told, as the owner may destroy the list box
        // in answer. Zeroing hidden keeps the second restore from repeating it.
        ListRestoreCursor(w, hidden);
        hidden = 0;
        VuHandle h = w->handle;
        ListNotify(w, LISTN_SELECT);
        if (VuWindowOf(h) != w) return 1;
    }
    ListRestoreCursor(w, hidden);
    return 1;
}

int32_t ListQuerySelection(ListBoxData* d, int32_t j) {
    int32_t from = 0;
    if (!ListIsSingle(d)) {
        if (j == LIST_CURSORED) return d->cursor;
        // The search starts after j: with 1, 4 and 7 selected, 1 gives 4 and 7 gives -1. Single
        // selection ignores j.
        if (j >= 0 && j <= d->count)
            from = j + 1;
        else if (j != LIST_FIRST)
            return -1;
    }
    for (int32_t i = from; i < d->count; i++)
        if (ListSelected(d, i)) return i;
    return -1;
}

void ListSetAnchor(ListBoxData* d, int32_t a) {
    d->anchor = d->rangeEnd = a;
    if (!ListValid(d, a)) return;
    if (ListSelected(d, a))
        d->state |= LIST_ST_ANCHORSELECTED;
    else
        d->state &= ~LIST_ST_ANCHORSELECTED;
}

void ListSetRange(WindowRec* w, ListBoxData* d, int32_t p, int32_t q, bool s) {
    // Rejecting a bad end makes empty spans harmless, such as 0 to -1 when ListDeselectOutside has
    // nothing below its range.
    if (!ListValid(d, p) || !ListValid(d, q)) return;
    SetSpan(w, d, p, q, s);
}

void ListDeselectAll(WindowRec* w, ListBoxData* d) {
    if (d->count) ListSetRange(w, d, 0, d->count - 1, false);
}

void ListDeselectOutside(WindowRec* w, ListBoxData* d, int32_t i) {
    int32_t lo = -1, hi = -1;
    for (int32_t v : {d->anchor, d->rangeEnd, i}) {
        if (v == -1) continue;
        if (lo == -1 || v < lo) lo = v;
        if (hi == -1 || v > hi) hi = v;
    }
    if (lo == -1) return;
    ListSetRange(w, d, 0, lo - 1, false);
    ListSetRange(w, d, hi + 1, d->count - 1, false);
}

void ListExtendTo(WindowRec* w, ListBoxData* d, int32_t i) {
    if (i == -1) return;
    // Without an anchor, i becomes one, and neither the selection nor the cursor changes.
    if (d->anchor == -1 || d->rangeEnd == -1) {
        ListSetAnchor(d, i);
        return;
    }
    const int32_t e = d->rangeEnd, a = d->anchor;
    if (i == e) return;
    const bool state = (d->state & LIST_ST_ANCHORSELECTED) != 0;
    int hidden = ListHideCursor(w);
    // Both ends on one side of the anchor: with anchor 2 and end 5, going to 7 sets 6 and 7, and
    // going to 3 clears 4 and 5. Crossing to 0 clears 3 to 5 and sets 1 and 0. The anchor item
    // itself is left as it is.
    if ((i >= a) == (e >= a)) {
        if ((i > e) == (e >= a))
            SetSpan(w, d, e + Step(e, i), i, state);  // the range grows
        else
            SetSpan(w, d, i + Step(i, e), e, false);  // it shrinks
    } else {
        if (e != a) SetSpan(w, d, a + Step(a, e), e, false);
        if (i != a) SetSpan(w, d, a + Step(a, i), i, state);
    }
    d->rangeEnd = i;
    d->cursor = i;
    ListFocusFrame(w, d);
    ListRestoreCursor(w, hidden);
    ListNotify(w, LISTN_SELECT);
}

void ListToggle(WindowRec* w, ListBoxData* d, int32_t i) {
    if (ListValid(d, i)) ListSelect(w, d, i, !ListSelected(d, i));
}

void ListSetAddMode(WindowRec* w, ListBoxData* d, bool on) {
    int hidden = ListHideCursor(w);
    if (on)
        d->state |= LIST_ST_ADDMODE;
    else
        d->state &= ~LIST_ST_ADDMODE;
    // The frame's flags depend on add mode, so it is renewed after the change.
    ListFocusFrame(w, d);
    ListRestoreCursor(w, hidden);
}

void ListMoveCursor(WindowRec* w, ListBoxData* d, int32_t i) {
    int hidden = ListHideCursor(w);
    d->cursor = i;
    ListFocusFrame(w, d);
    ListRestoreCursor(w, hidden);
}
