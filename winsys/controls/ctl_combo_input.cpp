// The combo box's keyboard, mouse, pointer tracking over an open list, its
// auto-scroll and its painting.
#include <string.h>

#include "ctl.h"
#include "ctl_combo.h"
#include "gfx_bitmap.h"
#include "gfx_dc.h"
#include "gfx_draw.h"

namespace {

// Turns keys, pointer events and timer ticks into messages for the combo box's list and entry
// field, and draws its frame and button. ComboKey sorts the keys and hands the arrows and F4 to
// ArrowKey. A press captures the pointer and sets CB_TRACKING, ComboTrack selects the row under
// the pointer, ComboAutoScroll takes over above or below the list, and ComboMouseUp ends the
// gesture. The handlers share the bits in d->state. A sent message can end with the window
// destroyed, so d is fetched again through the saved handle and a null stops the work.
constexpr uint32_t kTextMax = 256;
constexpr int kArrowBitmap = 14;  // system bitmap 47 among the kept ones

bool DropDown(const ComboBoxData* d) { return d->kind != CBS_SIMPLE; }
// With no list the answer is 0, which a caller asking for the selection reads as item 0.
int32_t ToList(ComboBoxData* d, uint32_t msg, uint32_t p1, uint32_t p2) {
    return d->list ? VuSendMessage(d->list, msg, p1, p2) : 0;
}
int32_t ToEntry(ComboBoxData* d, uint32_t msg, uint32_t p1, uint32_t p2) {
    return d->entry ? VuSendMessage(d->entry, msg, p1, p2) : 0;
}
bool In(const Rect& r, Point pt) { return VuIsPointInRect(g_vu.anchor, &r, pt) != 0; }

// Type-ahead of the drop-down list kind: the item whose whole text is the
// typed character, after the selected one.
int32_t TypeAhead(WindowRec* w, ComboBoxData* d, uint32_t p1, uint32_t p2) {
    VuHandle self = w->handle;
    uint32_t ch = p2 & 0xFFFF;
    // The low byte comes first, so a double-byte character keeps its order and a single byte ends
    // early: 0x0062 gives 'b', 0, 0.
    char typed[3] = {(char)(ch & 0xFF), (char)(ch >> 8), 0};
    int32_t sel = ToList(d, VM_LISTQUERYSELECTION, (uint32_t)-1, 0);
    // 0xFFFF starts the search at the first item. With item 1 selected it starts after that item,
    // so the same letter typed again moves on.
    uint32_t start = sel < 0 ? 0xFFFFu : (uint32_t)sel;
    int32_t found =
        ToList(d, VM_LISTSEARCHSTRING, (start << 16) | 0x8002, (uint32_t)(uintptr_t)typed);
    (void)p1;
    if (found >= 0 && ch != 0) {
        char text[kTextMax];
        text[0] = 0;
        ToList(d, VM_LISTQUERYITEMTEXT, (uint32_t)found | (kTextMax << 16),
               (uint32_t)(uintptr_t)text);
        if (d->entry) VuSetWindowText(d->entry, text);
        if (!(d = ComboDataOf(VuWindowOf(self)))) return 1;
        ToEntry(d, VM_ENTRYSETFIRSTCHAR, 0, 0);
        ToEntry(d, VM_ENTRYSETSEL, 0, 0);
        ToList(d, VM_LISTSELECTITEM, (uint32_t)found, 1);
    }
    // The key counts as used even when no item matched.
    return 1;
}

// F4 and Alt+Down toggle the list and answer 1; a plain arrow moves the selection and answers 0.
// The selection and the entry's text are read first, so the choices below rest on the state before
// the list opened.
int32_t ArrowKey(WindowRec* w, ComboBoxData* d, uint32_t p1, uint32_t p2, uint32_t vk) {
    VuHandle self = w->handle;
    int32_t cur = ToList(d, VM_LISTQUERYSELECTION, (uint32_t)-1, 0);
    char text[kTextMax];
    text[0] = 0;
    if (d->entry) VuQueryWindowText(d->entry, kTextMax, text);
    ComboRelayout(w, d, false);
    if (!(d = ComboDataOf(VuWindowOf(self)))) return 1;
    bool alt = (p1 & VU_KC_ALT) != 0;
    if (vk == VU_VK_F1 + 3 || (vk == VU_VK_DOWN && alt)) {
        if (!DropDown(d)) return 1;
        uint32_t open = (d->state & CB_SHOWN) ? 0 : 1;
        VuSendMessage(self, VM_COMBOSETHILITE, open, 0);
        VuSendMessage(self, VM_COMBOSHOWLIST, open, 0);
        // A list just opened gets its first item selected when nothing was selected and the entry
        // field was empty.
        if (open && (d = ComboDataOf(VuWindowOf(self))) && cur < 0 && !text[0]) ComboSelect(d, 0);
        return 1;
    }
    // -3 is below zero too, so it has to be caught before the branch for no selection.
    if (cur == -3) {
        VuDefWindowProc(self, VM_CHAR, p1, p2);
        return 1;
    }
    if (cur < 0) {
        // Without a selection the entry's text is looked up from the first item on, and item 0
        // serves when nothing matches.
        int32_t found = ToList(d, VM_LISTSEARCHSTRING, 0xFFFF0000u | 2, (uint32_t)(uintptr_t)text);
        ToList(d, VM_LISTSELECTITEM, (uint32_t)(found >= 0 ? found : 0), 1);
    } else if (vk == VU_VK_UP) {
        if (cur > 0) ToList(d, VM_LISTSELECTITEM, (uint32_t)(cur - 1), 1);
    } else if (cur < d->itemCount) {
        // On the last of three items cur is 2, the request is for item 3, and the list refuses it,
        // so the selection stays.
        ToList(d, VM_LISTSELECTITEM, (uint32_t)(cur + 1), 1);
    }
    return 0;
}

}  // namespace

// p1 carries the flags; p2 holds the virtual key in its high half and the character in its low
// half.
int32_t ComboKey(WindowRec* w, ComboBoxData* d, uint32_t p1, uint32_t p2) {
    VuHandle self = w->handle;
    if (!(p1 & VU_KC_VIRTUALKEY)) {
        if (d->kind == CBS_DROPDOWNLIST && (p1 & VU_KC_CHAR)) return TypeAhead(w, d, p1, p2);
        return VuDefWindowProc(self, VM_CHAR, p1, p2);
    }
    uint32_t vk = p2 >> 16;
    bool withChar = (p1 & VU_KC_CHAR) != 0;
    switch (vk) {
        case VU_VK_NEWLINE:
        case VU_VK_ENTER:
            // The owner hears Enter before the list closes, and also when it was closed already.
            ComboNotify(w, COMBON_ENTER);
            if ((d = ComboDataOf(VuWindowOf(self))) && (d->state & CB_SHOWN)) {
                VuSendMessage(self, VM_COMBOSHOWLIST, 0, 0);
                return 1;
            }
            return VuDefWindowProc(self, VM_CHAR, p1, p2);
        case VU_VK_PAGEUP:
        case VU_VK_PAGEDOWN:
            if (p1 & VU_KC_ALT) return VuDefWindowProc(self, VM_CHAR, p1, p2);
            return ToList(d, VM_CHAR, p1, p2);
        case VU_VK_END:
        case VU_VK_HOME:
        case VU_VK_LEFT:
        case VU_VK_RIGHT:
        case VU_VK_INSERT:
        case VU_VK_DELETE:
            if (withChar) return ToList(d, VM_CHAR, p1, p2);
            return VuDefWindowProc(self, VM_CHAR, p1, p2);
        case VU_VK_UP:
        case VU_VK_DOWN:
        case VU_VK_F1 + 3:
            // Tested before ArrowKey, so that keys carrying a character do not move the selection.
            if (withChar) return ToList(d, VM_CHAR, p1, p2);
            return ArrowKey(w, d, p1, p2, vk);
    }
    return VuDefWindowProc(self, VM_CHAR, p1, p2);
}

int32_t ComboMouseDown(WindowRec* w, ComboBoxData* d, Point pt) {
    VuHandle self = w->handle;
    if (w->style & VU_STYLE_DISABLED) {
        VuAlarm(VU_HWND_DESKTOP, 0);
        return 0;
    }
    if (d->entry) VuSetFocus(VU_HWND_DESKTOP, d->entry);
    if (!(d = ComboDataOf(VuWindowOf(self)))) return 0;
    if (d->kind == CBS_DROPDOWNLIST) ToEntry(d, VM_ENTRYSETSEL, 0, 0);
    if (!(d = ComboDataOf(VuWindowOf(self))) || In(d->entryRect, pt)) return 0;
    if (DropDown(d) && In(d->buttonRect, pt)) {
        if (d->state & CB_SHOWN) {
            // The list was open before this press, so a release over the button has to close it;
            // the cleared bit tells ComboMouseUp so.
            d->state &= ~CB_OPENEDBYPRESS;
            VuSetCapture(VU_HWND_DESKTOP, self);
            d->state |= CB_TRACKING;
            return 0;
        }
        VuSetCapture(VU_HWND_DESKTOP, self);
        // Opens the list by the same path as the F4 key.
        VuSendMessage(self, VM_CHAR, VU_KC_VIRTUALKEY, (uint32_t)(VU_VK_F1 + 3) << 16);
        if (!(d = ComboDataOf(VuWindowOf(self)))) return 0;
        d->state |= CB_TRACKING | CB_OPENEDBYPRESS;
    }
    if (!DropDown(d) || (d->state & CB_SHOWN)) {
        VuSetCapture(VU_HWND_DESKTOP, self);
        d->state |= CB_TRACKING;
        // The row under the pointer is selected at once, without waiting for a move.
        if (In(d->listRect, pt)) ComboTrack(w, d, pt);
    }
    return 0;
}

int32_t ComboMouseUp(WindowRec* w, ComboBoxData* d, Point pt) {
    VuHandle self = w->handle;
    VuStopTimer(g_vu.anchor, self, CB_TIMER);
    VuSetCapture(VU_HWND_DESKTOP, 0);
    if (!(d = ComboDataOf(VuWindowOf(self)))) return 0;
    d->state &= ~(CB_TRACKING | CB_INSIDE);
    if (In(d->buttonRect, pt) && (d->state & CB_OPENEDBYPRESS)) {
        d->state &= ~CB_OPENEDBYPRESS;
        return 0;
    }
    // Closing comes before the copy; listRect still tells whether the release was over the list.
    if (d->state & CB_SHOWN) VuSendMessage(self, VM_COMBOSHOWLIST, 0, 0);
    if (!(d = ComboDataOf(VuWindowOf(self)))) return 0;
    if (In(d->listRect, pt)) {
        ComboCopySelection(w, d);
        if ((d = ComboDataOf(VuWindowOf(self))) && DropDown(d)) ComboNotify(w, COMBON_ENTER);
    }
    return 0;
}

void ComboTrack(WindowRec* w, ComboBoxData* d, Point pt) {
    VuHandle self = w->handle;
    if (DropDown(d) && In(d->buttonRect, pt)) return;
    if (In(d->listRect, pt)) {
        if (!(d->state & CB_INSIDE)) VuStopTimer(g_vu.anchor, self, CB_TIMER);
        d->state |= CB_INSIDE;
        if (!d->list) return;
        Point at = pt;
        VuMapWindowPoints(self, d->list, &at, 1);
        // The mask keeps a negative x from spilling into y's half.
        int32_t item =
            ToList(d, VM_LISTITEMFROMY, ((uint32_t)at.y << 16) | ((uint32_t)at.x & 0xFFFF), 0);
        if (item != -1 && (d = ComboDataOf(VuWindowOf(self)))) ComboSelect(d, item);
        return;
    }
    if ((d->state & CB_INSIDE) && pt.x > d->listRect.left && pt.x < d->listRect.right) {
        // Leaving through the top or bottom starts the ticks once: with CB_INSIDE cleared, further
        // moves outside do not restart the timer.
        VuStartTimer(g_vu.anchor, self, CB_TIMER, (uint32_t)g_vu.sysValues[11]);
        d->state &= ~CB_INSIDE;
    }
}

void ComboAutoScroll(WindowRec* w, ComboBoxData* d) {
    VuHandle self = w->handle;
    Point pt = {0, 0};
    // Asked for at each tick, since a pointer held still sends no moves.
    VuQueryMsgPos(g_vu.anchor, &pt);
    VuMapWindowPoints(VU_HWND_DESKTOP, self, &pt, 1);
    int32_t top = ToList(d, VM_LISTQUERYTOPINDEX, 0, 0);
    if (!(d = ComboDataOf(VuWindowOf(self)))) return;
    // y grows upward, so this is above the list: it scrolls one row up and the new top row is
    // selected.
    if (pt.y >= d->listRect.top) {
        if (top != -1 && top != 0) {
            ToList(d, VM_LISTSETTOPINDEX, (uint32_t)(top - 1), 0);
            if ((d = ComboDataOf(VuWindowOf(self)))) ComboSelect(d, top - 1);
        }
    } else if (pt.y < d->listRect.bottom) {
        int32_t pitch = d->fh + d->ext > 0 ? d->fh + d->ext : 1;
        int32_t rows = (d->listRect.top - d->listRect.bottom) / pitch;
        // With 20 items and 8 whole rows the top index stops at 12, while the selection goes on to
        // 19.
        if (top + rows < d->itemCount) ToList(d, VM_LISTSETTOPINDEX, (uint32_t)(top + 1), 0);
        if (!(d = ComboDataOf(VuWindowOf(self)))) return;
        // In unsigned arithmetic no selection (-1) becomes 0 and picks the first item, while -3
        // becomes a huge number and fails the test below.
        uint32_t next = (uint32_t)ToList(d, VM_LISTQUERYSELECTION, (uint32_t)-1, 0) + 1;
        if ((d = ComboDataOf(VuWindowOf(self))) && next < (uint32_t)d->itemCount)
            ComboSelect(d, (int32_t)next);
    }
}

void ComboPaint(WindowRec* w, ComboBoxData* d) {
    PresSpace* ps = VuBeginPaint(w->handle, 0, 0);
    if (!ps) return;
    d->borderColour = -19;
    d->backgroundColour = -47;
    int32_t bcx = g_vu.metrics.sysValues[0], bcy = g_vu.metrics.sysValues[1];
    // Height of the strip framed around the entry field: fh 10 with a border of 1 gives 16.
    int32_t band = 6 * bcy + d->fh;
    Rect area = {0, 0, w->cx, w->cy};
    if (d->state & CB_ABOVE)
        area.top = band < w->cy ? band : w->cy;
    else
        area.bottom = w->cy - band > 0 ? w->cy - band : 0;
    GfxDrawBorder(ps, &area, bcx, bcy, d->borderColour, d->backgroundColour, 0x1028);
    if (DropDown(d)) {
        Rect b = d->buttonRect;
        Rect wide = {b.left - 1, b.bottom, b.right, b.top + 1};
        GfxDrawBorder(ps, &wide, 1, 1, -19, 0, 0);
        wide.top = b.top;
        GfxDrawBorder(ps, &wide, 1, 1, -19, 0, 0);
        bool pressed = (d->state & CB_PRESSED) != 0;
        GfxDrawBorder(ps, &b, bcx, bcy, 0, -40, pressed ? 0x8928 : 0x8528);
        BitmapRec* arrow = (BitmapRec*)g_vu.systemBitmaps[kArrowBitmap];
        if (arrow) {
            int32_t aw = arrow->info.width, ah = arrow->info.height;
            // A 7 by 7 arrow in a 12 by 12 button sits 2 from the left and 3 from the bottom; the
            // added 1 rounds the height up.
            Point at = {b.left + (b.right - b.left - aw) / 2,
                        b.bottom + (b.top - b.bottom - ah + 1) / 2};
            if (pressed) {
                // y shrinks downward, so the pressed arrow moves right and down by one border.
                at.x += bcx;
                at.y -= bcy;
            }
            GfxDrawBitmap(ps, arrow, nullptr, &at, -39, -40, 0);
        }
    }
    VuEndPaint(ps);
}
