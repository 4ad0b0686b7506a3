// The list box's keyboard and mouse: cursor keys in the three selection
// models, clicks and drags with the capture, auto-scroll while the pointer
// is outside the items, and the subclass of its scroll bars.
#include "ctl_list.h"

namespace {

// Whether the pointer was inside the items area at the last movement of a
// drag. Only the list box holding the capture tracks, so one flag serves all.
bool s_pointerInside;

bool KeyDown(uint32_t vk) { return (VuQueryKeyState(g_vu.anchor, vk) & 0x8000) != 0; }

Rect ItemsArea(WindowRec* w, ListBoxData* d) {
    Rect r = {ListBcx(), ListBcy(), w->cx - ListBcx() - ListSbw(), w->cy - ListBcy()};
    if (ListHasHorz(d)) r.bottom += ListSbh();
    return r;
}

// Coordinates grow upward, so bottom is the smaller y. The left and bottom edges belong to the
// rectangle, the right and top edges do not.
bool Inside(const Rect& r, int32_t x, int32_t y) {
    return x >= r.left && x < r.right && y >= r.bottom && y < r.top;
}

int32_t ItemAt(WindowRec* w, int32_t y) {
    return VuSendToRec(w, VM_LISTITEMFROMY, (uint32_t)(uint16_t)y << 16, 0);
}

// Moves the horizontal position by delta columns when the bar is usable.
int32_t HorzMove(WindowRec* w, ListBoxData* d, int32_t delta) {
    VuHandle bar = VuWindowFromId(w->handle, LIST_HSCROLL_ID);
    // Without a usable bar the position stays, yet the answer is 1: the key counts as handled.
    if (!ListHasHorz(d) || !bar || !VuIsWindowEnabled(bar)) return 1;
    int32_t x = d->hpos + delta, limit = ListHorzLimit(w, d);
    if (x > limit) x = limit;
    if (x < 0) x = 0;
    if (x != d->hpos) ListSetHpos(w, d, x, true);
    return 1;
}

// Here ctrl is the add mode state, not the Ctrl key. In add mode without Shift no selection or
// anchor changes, and CursorTarget moves the cursor alone.
void ExtendedKeyMove(WindowRec* w, ListBoxData* d, int32_t t, bool shift, bool ctrl) {
    if (shift) {
        if (!ctrl) ListDeselectOutside(w, d, t);
        ListExtendTo(w, d, t);
    } else if (!ctrl) {
        ListDeselectAll(w, d);
        ListSelect(w, d, t, true);
        ListSetAnchor(d, t);
    }
}

// Space in an extended list, and a click (which keeps a selection it lands on).
void ExtendedSelection(WindowRec* w, ListBoxData* d, int32_t c, bool shift, bool ctrl, bool click) {
    if (shift) {
        // With Ctrl, folding the range end back to the anchor makes ListExtendTo leave the old
        // range selected: with anchor 2 and range end 5, a Ctrl+Shift click on 0 adds 1 and 0 and
        // keeps 3 to 5.
        if (!ctrl)
            ListDeselectOutside(w, d, c);
        else
            d->rangeEnd = d->anchor;
        ListExtendTo(w, d, c);
    } else if (ctrl) {
        // Toggled first, because ListSetAnchor records whether the item is selected and later
        // extensions copy that state.
        ListToggle(w, d, c);
        ListSetAnchor(d, c);
    } else {
        if (!click || !ListSelected(d, c)) {
            ListDeselectAll(w, d);
            ListSelect(w, d, c, true);
        }
        ListSetAnchor(d, c);
    }
}

int32_t CursorTarget(WindowRec* w, ListBoxData* d, int32_t t, bool moved, bool shift) {
    const int32_t c = d->cursor;
    // Tested before the clamping, so Up with no cursored item asks for -2, passes and lands on
    // item 0.
    if (t == c) return 1;
    if (t > d->count - 1) t = d->count - 1;
    if (t < 0) t = 0;
    // Read before the cursor moves, since it concerns the row being left.
    const bool wasShown = c >= 0 && ListRowInView(d, c);
    if (ListIsExtended(d)) {
        ExtendedKeyMove(w, d, t, shift, (d->state & LIST_ST_ADDMODE) != 0);
        ListMoveCursor(w, d, t);
    } else if (ListIsMultiple(d)) {
        ListMoveCursor(w, d, t);
    } else {
        ListSelect(w, d, t, true);
    }
    // With both the old and the new row out of view, single steps and End let ListMakeVisible
    // place the item. Home and full pages pass moved as false and use the edge rules below.
    if (!wasShown && !ListRowInView(d, t) && moved) {
        ListMakeVisible(w, d, t);
        return 1;
    }
    int32_t top = d->top;
    // A target above the view becomes its first row, one below it the last, and a partial row
    // counts as shown: with 4 full rows, going from item 3 to 4 gives top 4 - 3 = 1. The last item
    // is set against the full rows only: 20 items give top 16.
    if (t < d->top)
        top = t;
    else if (t == d->count - 1)
        top = d->count - d->visible;
    else if (t >= d->top + d->visible + d->extra)
        top = t - (d->visible + d->extra - 1);
    ListSetTop(w, d, top, true);
    return 1;
}

// Answers 1 for a key that is used up and 0 for one that goes on. Page Up and Page Down go on,
// unlike F7 and F8.
int32_t KeyWithoutItems(ListBoxData* d, WindowRec* w, uint32_t vk) {
    switch (vk) {
        case VU_VK_UP:
        case VU_VK_DOWN:
        case VU_VK_HOME:
        case VU_VK_END:
        case VU_VK_SPACE:
        case VU_VK_F1 + 6:
        case VU_VK_F1 + 7: return 1;
        case VU_VK_LEFT:
        case VU_VK_RIGHT: return ListHasHorz(d) ? 1 : 0;
        case VU_VK_ENTER:
        case VU_VK_NEWLINE: ListNotify(w, LISTN_ENTER); return 0;
    }
    return 0;
}

}  // namespace

int32_t ListChar(WindowRec* w, ListBoxData* d, uint32_t p1, uint32_t p2) {
    const uint32_t flags = p1 & 0xFFFF, vk = p2 >> 16;
    if ((d->state & LIST_ST_TRACKING) || (flags & VU_KC_KEYUP)) return 0;
    bool asKey = (flags & VU_KC_VIRTUALKEY) != 0;
    // A key that also carries a character counts as a character, which is swallowed without
    // effect. Space, Enter, newline and Tab stay keys.
    if (asKey && (flags & VU_KC_CHAR) && vk != VU_VK_SPACE && vk != VU_VK_ENTER &&
        vk != VU_VK_NEWLINE && vk != VU_VK_TAB)
        asKey = false;
    if (!asKey) return (flags & VU_KC_CHAR) ? 1 : 0;
    if (d->count == 0) return KeyWithoutItems(d, w, vk);
    const bool shift = flags & VU_KC_SHIFT, ctrl = flags & VU_KC_CTRL;
    if ((flags & VU_KC_ALT) && vk != VU_VK_BACKSPACE) return 0;
    // Downward moves count from base, so with no cursored item the first Down lands on item 1.
    const int32_t c = d->cursor, base = c < 0 ? 0 : c;
    // Successive pages share a row: 4 full rows give a step of 3, from item 4 to 7. With a single
    // row the step could be 0 and the cursor would stick, so small lists move by one item.
    const int32_t page = d->visible + d->extra - 1;
    const int32_t columns = (w->cx - ListSbw()) / d->avgWidth - 4;
    const bool extended = ListIsExtended(d), small = d->visible < 2;
    switch (vk) {
        case VU_VK_BACKSPACE: return 1;
        case VU_VK_ENTER:
        case VU_VK_NEWLINE:
            if (d->state & LIST_ST_ADDMODE) ListSetAddMode(w, d, false);
            ListNotify(w, LISTN_ENTER);
            return 0;
        case VU_VK_SPACE:
            if (c < 0) {
                ListSelect(w, d, 0, true);
                return 1;
            }
            ListMakeVisible(w, d, c);
            if (extended)
                ExtendedSelection(w, d, c, shift, (d->state & LIST_ST_ADDMODE) != 0, false);
            else if (ListIsMultiple(d))
                ListToggle(w, d, c);
            else
                ListSelect(w, d, c, true);
            return 1;
        case VU_VK_HOME: return CursorTarget(w, d, 0, false, shift);
        case VU_VK_END: return CursorTarget(w, d, d->count - 1, true, shift);
        case VU_VK_UP:
            if (ctrl && !extended) return CursorTarget(w, d, 0, false, shift);
            return CursorTarget(w, d, c - 1, true, shift);
        case VU_VK_DOWN:
            if (ctrl && !extended) return CursorTarget(w, d, d->count - 1, true, shift);
            return CursorTarget(w, d, base + 1, true, shift);
        case VU_VK_PAGEUP:
        case VU_VK_F1 + 6:
            if (ctrl && ListHasHorz(d)) return HorzMove(w, d, -columns);
            if (small) return CursorTarget(w, d, c - 1, true, shift);
            return CursorTarget(w, d, c - page, false, shift);
        case VU_VK_PAGEDOWN:
        case VU_VK_F1 + 7:
            // Without a cursored item, or outside the extended model, Shift+F8 pages down like F8
            // alone.
            if (vk == VU_VK_F1 + 7 && shift && extended && c >= 0) {
                ListSetAddMode(w, d, !(d->state & LIST_ST_ADDMODE));
                return 1;
            }
            if (ctrl && ListHasHorz(d)) return HorzMove(w, d, columns);
            if (small) return CursorTarget(w, d, base + 1, true, shift);
            return CursorTarget(w, d, base + page, false, shift);
        case VU_VK_LEFT:
        case VU_VK_RIGHT:
            if (!ListHasHorz(d)) return 0;
            return HorzMove(w, d, vk == VU_VK_LEFT ? -4 : 4);
    }
    return 0;
}

// Leaves the capture alone; the button release gives that up itself.
void ListEndTracking(WindowRec* w, ListBoxData* d) {
    d->state &= ~LIST_ST_TRACKING;
    VuStopTimer(g_vu.anchor, w->handle, LIST_TIMER);
}

void ListMouse(WindowRec* w, ListBoxData* d, uint32_t msg, uint32_t p1) {
    // Sign-extended because, under the capture, the pointer can be left of the window or below it.
    const int32_t x = (int16_t)(p1 & 0xFFFF), y = (int16_t)(p1 >> 16);
    VuHandle h = w->handle;
    switch (msg) {
        case VM_MOUSEMOVE: {
            VuSetControlPointer(h, 1);
            if (!(d->state & LIST_ST_TRACKING)) return;
            int32_t i = ItemAt(w, y);
            if (i == -1) i = d->count - 1;
            // The timer changes only when the pointer crosses the edge, so further moves outside
            // leave it running. This must precede the early return for an unchanged item, or a
            // crossing could be missed.
            const bool inside = Inside(ItemsArea(w, d), x, y);
            if (!inside && s_pointerInside)
                VuStartTimer(g_vu.anchor, h, LIST_TIMER, (uint32_t)g_vu.sysValues[11]);
            else if (inside && !s_pointerInside)
                VuStopTimer(g_vu.anchor, h, LIST_TIMER);
            s_pointerInside = inside;
            if (i < 0 || i == d->cursor) return;
            if (ListIsExtended(d))
                ListExtendTo(w, d, i);
            else if (ListIsMultiple(d))
                ListMoveCursor(w, d, i);
            else
                ListSelect(w, d, i, true);
            return;
        }
        case VM_MOUSE1DOWN:
        case VM_MOUSE1DOUBLE: {
            if (!Inside(ItemsArea(w, d), x, y)) return;
            const int32_t i = ItemAt(w, y);
            if (i < 0) return;
            if (d->state & LIST_ST_ADDMODE) ListSetAddMode(w, d, false);
            // A double click selects nothing and takes no capture; it only marks the coming
            // release as the one that sends Enter.
            if (msg == VM_MOUSE1DOUBLE) {
                d->state |= LIST_ST_DOUBLECLICK;
                return;
            }
            d->state &= ~LIST_ST_DOUBLECLICK;
            VuSetFocus(VU_HWND_DESKTOP, h);
            // The focus change notifies the owner, which may destroy the list box, so w and d are
            // used again only if the handle still leads to the same record.
            if (VuWindowOf(h) != w) return;
            d->state |= LIST_ST_TRACKING;
            VuSetCapture(VU_HWND_DESKTOP, h);
            s_pointerInside = true;
            if (ListIsExtended(d)) {
                ExtendedSelection(w, d, i, KeyDown(VU_VK_SHIFT), KeyDown(VU_VK_CTRL), true);
                // A plain click on a selected item changes no selection, so the cursor needs its
                // own move.
                ListMoveCursor(w, d, i);
            } else if (ListIsMultiple(d)) {
                ListToggle(w, d, i);
            } else {
                ListSelect(w, d, i, true);
            }
            return;
        }
        case VM_MOUSE1UP: {
            if (VuQueryCapture(VU_HWND_DESKTOP) == h) VuSetCapture(VU_HWND_DESKTOP, 0);
            ListEndTracking(w, d);
            // Rows are counted down from the top edge. With 3 items and top 0, a release just
            // below the last one gives row 3, and no Enter is sent.
            const int32_t row = d->top + (w->cy - 2 * ListBcy() - y) / d->itemHeight;
            const bool enter = (d->state & LIST_ST_DOUBLECLICK) && row < d->count;
            d->state &= ~LIST_ST_DOUBLECLICK;
            if (enter) ListNotify(w, LISTN_ENTER);
            return;
        }
        case VM_MOUSE2DOWN:
        case VM_MOUSE3DOWN: VuSetActiveWindow(VU_HWND_DESKTOP, h); return;
    }
}

void ListAutoScroll(WindowRec* w, ListBoxData* d) {
    if (!(d->state & LIST_ST_TRACKING)) return;
    Point pt = {};
    VuQueryMsgPos(g_vu.anchor, &pt);
    pt.x -= w->screen.left;
    pt.y -= w->screen.bottom;
    if (ListHasHorz(d)) {
        const int32_t width = w->cx - ListSbw();
        int32_t x = d->hpos;
        if ((int32_t)d->extent >= width && pt.x >= w->cx) {
            const int32_t limit = ListHorzLimit(w, d);
            x = d->hpos + 4 > limit ? limit : d->hpos + 4;
        } else if (pt.x < 0) {
            x = d->hpos - 4 < 0 ? 0 : d->hpos - 4;
        }
        if (x != d->hpos) ListSetHpos(w, d, x, true);
    }
    int32_t i = ItemAt(w, pt.y);
    if (i == -1) i = d->count - 1;
    if (i < 0) return;
    int32_t top = d->top;
    // Unlike the keys, this counts only full rows as in view. With 4 of them, top 0 and item 4
    // under the pointer, top becomes 4 - 3 = 1.
    if (i < d->top)
        top = i;
    else if (i >= d->top + d->visible)
        top = i - (d->visible - 1);
    // The mouse move may have put the cursor on this item already, so an unchanged cursor alone is
    // no reason to stop: the item may still need scrolling into view.
    if (i == d->cursor && top == d->top) return;
    if (ListIsExtended(d)) ListExtendTo(w, d, i);
    if (ListIsSingle(d))
        ListSelect(w, d, i, true);
    else
        ListMoveCursor(w, d, i);
    ListSetTop(w, d, top, true);
}

int32_t ListScrollBarSubclass(VuHandle bar, uint32_t msg, uint32_t p1, uint32_t p2) {
    WindowRec* b = VuWindowOf(bar);
    WindowRec* owner = b ? b->owner : nullptr;
    if (!owner || owner->cls->name != VuClassId(7)) return 0;
    ListBoxData* d = ListDataOf(owner);
    if (!d || !d->scrollProc) return 0;
    if (msg == VM_MOUSE1DOWN && VuQueryCapture(VU_HWND_DESKTOP) != bar)
        VuSetFocus(VU_HWND_DESKTOP, owner->handle);
    // The bar's own procedure gets the message after any focus change, destruction included, so
    // the bar can free its state.
    return d->scrollProc(bar, msg, p1, p2);
}
