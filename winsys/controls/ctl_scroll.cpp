// The scroll bar (class #8): a value in a range shown as the place of a
// thumb between two arrows. Presses and keys become scroll commands posted
// to the owner, which sets the new value; the bar moves its thumb itself
// only at the end of a live thumb drag.
#include <string.h>

#include "ctl_scroll.h"
#include "vu_keyboard.h"
#include "vu_words.h"

// Handles a scroll bar window's messages through CtlScrollBarProc, which fetches the bar's
// ScrollBarData and passes most work to a helper. Create allocates that data and Destroy frees it,
// so the other handlers run only between the two. New positions from parameters or messages meet
// in ScrollSetPosition, which clamps, stores and redraws. A press goes to ScrollPress; the moves
// and the release after it go to the bar's tracker while the bar holds the capture. All bars share
// g_scrollClass, so one press at a time is followed across them.
ScrollBarClassState g_scrollClass;

namespace {

int32_t ThinWidth() { return g_vu.metrics.thinBorder[0]; }
int32_t ThinHeight() { return g_vu.metrics.thinBorder[1]; }
// Both halves are signed, so coordinates left of or above the bar stay negative: 0xFFF60005 gives
// 5 from Low16 and -10 from High16.
int32_t Low16(uint32_t v) { return (int16_t)(v & 0xFFFF); }
int32_t High16(uint32_t v) { return (int16_t)(v >> 16); }
Point PointOf(uint32_t p1) { return {Low16(p1), High16(p1)}; }

int32_t Create(WindowRec* w, const ScrollBarCtlData* ctl) {
    w->style |= SCROLL_LIVETHUMB;
    // Any other low style bit refuses creation, before anything is allocated.
    if ((w->style & 0xFFFF) & ~(0x1u | 0x2u | 0x4u | 0x2000u)) return 1;
    ScrollBarData* d = (ScrollBarData*)VuAlloc(sizeof(ScrollBarData));
    if (!d) return 1;
    memset(d, 0, sizeof *d);
    w->data = d;
    if (ctl) {
        d->first = ctl->first;
        d->last = ctl->last;
        d->position = ctl->position;
        // The length tells whether the caller's block has the thumb sizes; without them both stay
        // 0 from the memset.
        if (ctl->length == sizeof(ScrollBarCtlData)) {
            d->visible = ctl->visible;
            d->total = ctl->total;
        }
    } else {
        d->last = 100;
    }
    d->vertical = (w->style & SCROLL_VERTICAL) ? 1 : 0;
    // Mirrors the value once the range is known: 30 in 0..100 is stored as 70. With no control
    // data, 0 becomes 100, which ScrollValue reads back as 0.
    if (d->vertical) d->position = d->first + d->last - d->position;
    d->trackColour = -25;
    d->disabledColour = -42;
    d->borderColour = -19;
    d->thumbColour = -40;
    ScrollComputeGeometry(w, d);
    return 0;
}

void Destroy(WindowRec* w, ScrollBarData* d) {
    // A bar destroyed during its press never sees the release (the capture
    // goes with it): other bars must not wait for it.
    if (g_scrollClass.pressedBar == w->handle) {
        g_scrollClass.pendingRelease = 0;
        g_scrollClass.pressedBar = 0;
    }
    d->geometryValid = 0;
    VuFree(d);
    // Messages that still arrive after this find no data and return 0.
    w->data = nullptr;
}

int32_t SetParams(WindowRec* w, ScrollBarData* d, const WindowParams* wp) {
    if (!wp || !(wp->flags & VU_WPM_CTLDATA)) return 0;
    const ScrollBarCtlData* ctl = (const ScrollBarCtlData*)(uintptr_t)wp->ctlData;
    if (!ctl) return 1;
    // A negative first becomes 0 and a last below first becomes first, so 10..5 turns into the
    // empty range 10..10.
    const int32_t f = ctl->first > 0 ? ctl->first : 0;
    const int32_t l = ctl->last > f ? ctl->last : f;
    const bool sized = ctl->length == sizeof(ScrollBarCtlData);
    d->visible = sized ? ctl->visible : 0;
    d->total = sized ? ctl->total : 0;
    ScrollSetPosition(w, d, ctl->position, f, l);
    return 1;
}

int32_t QueryParams(WindowRec* w, ScrollBarData* d, WindowParams* wp) {
    ScrollBarCtlData ctl = {};
    ctl.length = sizeof ctl;
    ctl.first = (int16_t)d->first;
    ctl.last = (int16_t)d->last;
    // Reports the value as the owner knows it, not the mirrored one stored for a vertical bar.
    ctl.position = (int16_t)ScrollValue(d);
    ctl.visible = (int16_t)d->visible;
    ctl.total = (int16_t)d->total;
    return VuFillWindowParams(w->handle, wp, nullptr, 0, &ctl, sizeof ctl);
}

void SetThumbSize(WindowRec* w, ScrollBarData* d, int32_t visible, int32_t total) {
    if (visible == d->visible && total == d->total) return;
    // Stored before the window is enabled, because Enable refuses to enable a bar whose stored
    // sizes leave nothing to scroll.
    d->visible = visible;
    d->total = total;
    const VuHandle bar = w->handle;
    if (visible >= total) {
        VuEnableWindow(bar, 0);
        return;
    }
    VuEnableWindow(bar, 1);
    // Enabling can run other code that destroys the bar, so the handle is looked up again before w
    // is used.
    if (!VuWindowOf(bar) || !w->data) return;
    ScrollComputeGeometry(w, d);
    ScrollWithPs(w, [&](PresSpace* ps) { ScrollPaint(w, d, ps); });
}

int32_t Enable(WindowRec* w, ScrollBarData* d, bool enabling) {
    // With everything visible, such as 10 of 10, the bar is switched off again. A total of 0 means
    // no sizes were given and does not block enabling.
    if (enabling && d->total != 0 && d->visible >= d->total) {
        VuEnableWindow(w->handle, 0);
        return 0;
    }
    if (!enabling) ScrollEndPress(w, d, false);
    VuInvalidateRect(w->handle, nullptr, 1);
    return 0;
}

// The text cursor is a block on the thumb, made when the bar gains the focus.
void MakeCursor(WindowRec* w, ScrollBarData* d) {
    const ControlMetrics& m = g_vu.metrics;
    int32_t cx, cy;
    if (d->vertical) {
        cx = w->cx - 5 * ThinWidth();
        cy = (m.sysValues[7] > d->thumbLength ? m.sysValues[7] : d->thumbLength) - 5 * ThinHeight();
    } else {
        cx = (m.sysValues[6] > d->thumbLength ? m.sysValues[6] : d->thumbLength) - 5 * ThinWidth();
        cy = w->cy - 5 * ThinHeight();
    }
    // The extents are clamped at 0: a bar 3 wide with a thin border of 1 would give -2. The cursor
    // starts at 0,0 and is then moved to the thumb.
    VuCreateCursor(w->handle, 0, 0, cx > 0 ? cx : 0, cy > 0 ? cy : 0, 3, nullptr);
    ScrollMoveCursorToThumb(w, d);
}

void SetFocus(WindowRec* w, ScrollBarData* d, bool gained) {
    if (gained) {
        ScrollComputeGeometry(w, d);
        MakeCursor(w, d);
        // Without room to move the thumb the cursor exists but stays hidden; PositionChanged shows
        // it if the bar grows enough.
        if (ScrollHasRoom(d)) {
            VuShowCursor(w->handle, 1);
            g_scrollClass.cursorShown = 1;
        }
        return;
    }
    const VuHandle bar = w->handle;
    ScrollEndPress(w, d, true);
    // Ending the press may destroy the bar, so only the saved handle is used from here on.
    if (!VuWindowOf(bar)) return;
    g_scrollClass.cursorShown = 0;
    VuDestroyCursor(bar);
}

void PositionChanged(WindowRec* w, ScrollBarData* d, const PositionRec* two) {
    // cursorShown is shared by all bars, so only the bar that owns the text cursor may go on to
    // change it.
    if (!two || !(two[0].flags & VU_POS_SIZE) || !ScrollOwnsCursor(w)) return;
    ScrollComputeGeometry(w, d);
    MakeCursor(w, d);
    // Shows or hides only when the state really changes, which keeps the show and hide calls
    // paired.
    if (g_scrollClass.cursorShown == 1 && !ScrollHasRoom(d)) {
        VuShowCursor(w->handle, 0);
        g_scrollClass.cursorShown = 0;
    } else if (g_scrollClass.cursorShown == 0 && ScrollHasRoom(d)) {
        VuShowCursor(w->handle, 1);
        g_scrollClass.cursorShown = 1;
    }
}

int32_t FocusNotify(WindowRec* w, ScrollBarData* d, uint32_t p1, uint32_t p2) {
    const VuHandle borrowed = d->borrowedFocus;
    // With no borrowed focus, or when that window is gone, the default handling applies. Otherwise
    // the notice is passed to the borrowed window as if it were about that window.
    if (!borrowed || !VuIsWindow(g_vu.anchor, borrowed))
        return VuDefWindowProc(w->handle, VM_FOCUSNOTIFY, p1, p2);
    if ((p2 & 0xFFFF) != 0 || VuSameHandle(borrowed, w->handle)) return 0;
    return VuSendMessage(borrowed, VM_FOCUSNOTIFY, borrowed, p2);
}

uint32_t ReleaseOf(uint32_t press) {
    switch (press) {
        case VM_MOUSE1DOWN:
        case VM_MOUSE1DOUBLE: return VM_MOUSE1UP;
        case VM_MOUSE2DOWN:
        case VM_MOUSE2DOUBLE: return VM_MOUSE2UP;
        default: return VM_MOUSE3UP;
    }
}

bool Tracks(WindowRec* w, ScrollBarData* d) {
    // Both are needed: a tracker left set after the capture has moved elsewhere must not get this
    // bar's mouse messages.
    return d->tracker && VuQueryCapture(VU_HWND_DESKTOP) == w->handle;
}

int32_t Key(WindowRec* w, uint32_t p1, uint32_t p2) {
    const uint32_t flags = p1 & 0xFFFF, vk = p2 >> 16;
    const bool pageKey = vk == VU_VK_PAGEUP || vk == VU_VK_PAGEDOWN;
    uint32_t code = 0;
    // Only plain key presses count. Ctrl is accepted with the page keys alone, so Ctrl+PageUp
    // pages while Ctrl+Left goes to the default procedure.
    if ((flags & VU_KC_VIRTUALKEY) && !(flags & (VU_KC_CHAR | VU_KC_ALT | VU_KC_KEYUP)) &&
        (!(flags & VU_KC_CTRL) || pageKey)) {
        switch (vk) {
            case VU_VK_PAGEUP: code = SCROLL_PAGEUP; break;
            case VU_VK_PAGEDOWN: code = SCROLL_PAGEDOWN; break;
            case VU_VK_LEFT:
            case VU_VK_UP: code = SCROLL_LINEUP; break;
            case VU_VK_RIGHT:
            case VU_VK_DOWN: code = SCROLL_LINEDOWN; break;
        }
    }
    if (!code) return VuDefWindowProc(w->handle, VM_CHAR, p1, p2);
    ScrollPost(w, ScrollDataOf(w), code, 0);
    return 1;
}

}  // namespace

// Stores a value and range and moves the thumb to match. The value is clamped to last, then to
// first, so first wins if the two are crossed.
void ScrollSetPosition(WindowRec* w, ScrollBarData* d, int32_t value, int32_t first, int32_t last) {
    if (value > last) value = last;
    if (value < first) value = first;
    const int32_t stored = d->vertical ? first + last - value : value;
    const bool rangeChanged = first != d->first || last != d->last;
    if (!d->geometryValid || rangeChanged) ScrollComputeGeometry(w, d);
    d->position = stored;
    if (rangeChanged) {
        d->first = first;
        d->last = last;
        // The recomputed geometry would replace the thumb's old place, but the comparison and
        // drawing below need where it still stands on the screen.
        const int32_t low = d->thumbLow, high = d->thumbHigh;
        ScrollComputeGeometry(w, d);
        d->thumbLow = low;
        d->thumbHigh = high;
    }
    // A disabled bar keeps the new value and range but draws no thumb.
    if (ScrollIsDisabled(w)) return;
    const int32_t r = last - first;
    const int64_t n = (int64_t)stored - first;
    // Scales the stored position to the travel. With origin 20, travel 80 and range 0..100, value
    // 25 lands at 40 on a horizontal bar and at 80 on a vertical one, where 75 is stored. An empty
    // range gives the origin. The product is 64-bit so that it cannot overflow.
    const int32_t at = d->origin + (r != 0 ? ScrollRoundDiv(n * d->travel, r) : (int32_t)n);
    if (at == d->thumbLow) return;
    // During a live drag the thumb follows the mouse, so an owner that answers with a new position
    // must not pull it away; the position is already stored.
    if (VuQueryCapture(VU_HWND_DESKTOP) == w->handle && d->part == (int32_t)SCROLL_THUMB &&
        (w->style & SCROLL_LIVETHUMB))
        return;
    const bool owner = ScrollOwnsCursor(w);
    if (owner) VuShowCursor(w->handle, 0);
    ScrollWithPs(w, [&](PresSpace* ps) {
        const bool outline = ScrollInOutlineDrag(w, d);
        // Drawing the outline a second time removes it, so it is taken off before the thumb moves
        // and put back afterwards.
        if (outline) ScrollDrawOutline(d, ps);
        ScrollDrawThumb(w, d, ps, at, at + d->thumbLength);
        const bool pressedArea = ScrollTracking(w, d) && d->part >= 3;
        if (!pressedArea) ScrollDrawArrows(w, d, ps);
        if (outline) ScrollDrawOutline(d, ps);
        ScrollMoveCursorToThumb(w, d);
    });
    if (owner) VuShowCursor(w->handle, 1);
}

int32_t CtlScrollBarProc(VuHandle window, uint32_t msg, uint32_t p1, uint32_t p2) {
    WindowRec* w = VuWindowOf(window);
    if (!w) return 0;
    // Creation comes before the data check, since the data does not exist yet.
    if (msg == VM_CREATE) return Create(w, (const ScrollBarCtlData*)(uintptr_t)p1);
    ScrollBarData* d = ScrollDataOf(w);
    if (!d) return 0;
    switch (msg) {
        case VM_DESTROY: Destroy(w, d); return 0;
        case VM_ENABLE: return Enable(w, d, (p1 & 0xFFFF) != 0);
        case VM_SETPARAMS: return SetParams(w, d, (const WindowParams*)(uintptr_t)p1);
        case VM_QUERYPARAMS: return QueryParams(w, d, (WindowParams*)(uintptr_t)p1);
        case VM_HITTEST: return 0;
        case VM_SETFOCUS: SetFocus(w, d, (p2 & 0xFFFF) != 0); return 0;
        case VM_PAINT: {
            PresSpace* ps = VuBeginPaint(window, nullptr, nullptr);
            if (!ps) return 0;
            ScrollComputeGeometry(w, d);
            ScrollPaint(w, d, ps);
            VuEndPaint(ps);
            return 0;
        }
        case VM_TIMER:
            if ((p1 & 0xFFFF) != SCROLL_REPEAT_TIMER) return VuDefWindowProc(window, msg, p1, p2);
            ScrollRepeatTick(w, d);
            return 0;
        case VM_QUERYDIALOGCODE: return 0x80;
        case VM_FOCUSNOTIFY: return FocusNotify(w, d, p1, p2);
        case VM_POSITIONCHANGED: PositionChanged(w, d, (const PositionRec*)(uintptr_t)p1); return 0;
        case VM_MOUSEMOVE:
            if (Tracks(w, d)) d->tracker(w, d, VM_MOUSEMOVE, PointOf(p1));
            VuSetControlPointer(window, 1);
            return 0;
        case VM_MOUSE1DOWN:
        case VM_MOUSE1DOUBLE:
        case VM_MOUSE2DOWN:
        case VM_MOUSE2DOUBLE:
        case VM_MOUSE3DOWN:
        case VM_MOUSE3DOUBLE:
            // While one button is held, further presses on any bar are dropped, so they cannot
            // replace the release being waited for.
            if (g_scrollClass.pendingRelease) return 0;
            g_scrollClass.pendingRelease = ReleaseOf(msg);
            g_scrollClass.pressedBar = w->handle;
            ScrollPress(w, d, PointOf(p1));
            return 0;
        case VM_MOUSE1UP:
        case VM_MOUSE2UP:
        case VM_MOUSE3UP:
            // Only the button that began the press ends it: after a button 2 press, VM_MOUSE1UP is
            // ignored here.
            if (msg == g_scrollClass.pendingRelease) {
                g_scrollClass.pendingRelease = 0;
                g_scrollClass.pressedBar = 0;
                // The tracker gets VM_MOUSE1UP whichever button was released, so it has a single
                // release message to handle.
                if (Tracks(w, d)) d->tracker(w, d, VM_MOUSE1UP, PointOf(p1));
            }
            // The tracker may have destroyed the window, so its handle is checked again.
            if (VuWindowOf(window)) VuSetControlPointer(window, 1);
            return 0;
        case VM_CHAR:
            // Keys are swallowed during a press, so they cannot post scroll commands in the middle
            // of a drag.
            if (Tracks(w, d)) return 0;
            return Key(w, p1, p2);
        case VM_QUERYCURSORPOINT: return 0;
        case VM_SCROLLSETSCROLLBAR: {
            const int32_t f = Low16(p2) > 0 ? Low16(p2) : 0;
            const int32_t l = High16(p2) > f ? High16(p2) : f;
            ScrollSetPosition(w, d, Low16(p1), f, l);
            return 1;
        }
        case VM_SCROLLSETPOS: ScrollSetPosition(w, d, Low16(p1), d->first, d->last); return 1;
        case VM_SCROLLQUERYPOS: return ScrollValue(d);
        case VM_SCROLLQUERYRANGE:
            // Last goes in the high half and first in the low half, the layout
            // VM_SCROLLSETSCROLLBAR takes in p2: 0..100 gives 0x00640000.
            return (int32_t)(((uint32_t)d->last & 0xFFFF) << 16 | ((uint32_t)d->first & 0xFFFF));
        case VM_SCROLLSETTHUMBSIZE: SetThumbSize(w, d, Low16(p1), High16(p1)); return 1;
    }
    return VuDefWindowProc(window, msg, p1, p2);
}
