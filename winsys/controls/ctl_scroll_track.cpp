// A press on the scroll bar: the arrow and page presses with their repeat
// timer, the thumb drag, and the end of a press, which gives back a
// borrowed focus.
#include "ctl_scroll.h"
#include "gfx_draw.h"

namespace {

int32_t ThinWidth() { return g_vu.metrics.thinBorder[0]; }
int32_t ThinHeight() { return g_vu.metrics.thinBorder[1]; }
int32_t Along(const ScrollBarData* d, Point pt) { return d->vertical ? pt.y : pt.x; }
// Compares handles, so it is true only while this very bar has the desktop's capture;
// ScrollEndPress relies on that to ignore a release belonging to nobody.
bool HoldsCapture(const WindowRec* w) { return VuQueryCapture(VU_HWND_DESKTOP) == w->handle; }

void ArrowAndPage(WindowRec* w, ScrollBarData* d, uint32_t msg, Point pt);

// Follows the pointer while StartThumbDrag has this installed as the tracker. The fresh geometry
// is overridden with dragLow at once, so the thumb stays where the drag left it rather than where
// the position puts it.
void ThumbDrag(WindowRec* w, ScrollBarData* d, uint32_t msg, Point pt) {
    if (msg == VM_CHAR) return;
    ScrollComputeGeometry(w, d);
    d->thumbLow = d->dragLow;
    d->thumbHigh = d->dragLow + d->thumbLength;
    // dragOffset keeps the grabbed point under the pointer: a thumb at 40 pressed at 46 gives -6,
    // so a pointer at 60 puts the low edge at 54. The clamps then hold it between origin and
    // origin + travel.
    int32_t at = Along(d, pt) + d->dragOffset;
    if (at > d->origin + d->travel) at = d->origin + d->travel;
    if (at < d->origin) at = d->origin;
    if (at != d->dragLow) {
        const int32_t by = at - d->dragLow;
        ScrollWithPs(w, [&](PresSpace* ps) {
            // This must draw at the old place, before outlineRect shifts; the drag image below
            // uses the new one.
            if (!d->live) ScrollDrawOutline(d, ps);
            if (d->vertical)
                VuOffsetRect(g_vu.anchor, &d->outlineRect, 0, by);
            else
                VuOffsetRect(g_vu.anchor, &d->outlineRect, by, 0);
            ScrollDrawDragImage(w, d, ps);
        });
        const int32_t range = d->last - d->first;
        // The product is taken in 64 bits so a large range cannot overflow. With travel 100, range
        // 50 and the thumb 20 past origin, v is 10. Vertical coordinates grow upward while values
        // grow downward, hence last - v there and first + v otherwise.
        const int32_t v =
            d->travel != 0 ? ScrollRoundDiv((int64_t)range * (at - d->origin), d->travel) : range;
        const int32_t value = d->vertical ? d->last - v : d->first + v;
        // Several pixels can map to one value, so the owner hears only of real changes.
        if (value != d->dragValue) {
            d->dragValue = value;
            ScrollPost(w, d, SCROLL_THUMBMOVING, value);
        }
    }
    if (msg == VM_MOUSE1UP) ScrollEndPress(w, d, false);
    // The end of the press may have freed nothing; the record stays.
    d->dragLow = at;
}

void ShowPressedLook(WindowRec* w, ScrollBarData* d) {
    if (d->part == 1 || d->part == 2) {
        ScrollComputeGeometry(w, d);
        ScrollWithPs(w, [&](PresSpace* ps) { ScrollDrawArrows(w, d, ps); });
        return;
    }
    // Inverting twice restores the pixels; pressedLook records whether the page area is inverted
    // now, so ScrollEndPress knows if it has to undo it.
    ScrollWithPs(w, [&](PresSpace* ps) { GfxInvertRect(ps, &d->pressRect); });
    d->pressedLook = !d->pressedLook;
}

void ArrowAndPage(WindowRec* w, ScrollBarData* d, uint32_t msg, Point pt) {
    if (msg != VM_TIMER && (msg < VM_MOUSEMOVE || msg > VM_MOUSE3DOUBLE)) return;
    // Slack around the pressed part, so a slightly drifting pointer does not interrupt the repeat.
    // With a border of 1, a pressRect of 101 to 115 is tested as 99 to 117.
    Rect near = d->pressRect;
    near.left -= 2 * ThinWidth();
    near.right += 2 * ThinWidth();
    near.bottom -= 2 * ThinHeight();
    near.top += 2 * ThinHeight();
    const int32_t now = VuIsPointInRect(g_vu.anchor, &near, pt) ? 1 : 0;
    if (now != d->inside) ShowPressedLook(w, d);
    // The press is turned into a move, so pressing and sliding back in share the step below that
    // starts the timer and posts the first command. ScrollPress has set inside to 0, which makes a
    // new press count as an entry.
    if (msg == VM_MOUSE1DOWN) {
        d->timer = 0;
        d->period = VuQuerySysValue(g_vu.anchor, 10);
        msg = VM_MOUSEMOVE;
    }
    if (msg == VM_MOUSEMOVE && now && !d->inside) {
        d->timer =
            (int32_t)VuStartTimer(g_vu.anchor, w->handle, SCROLL_REPEAT_TIMER, (uint32_t)d->period);
        ScrollPost(w, d, (uint32_t)d->part, 0);
    }
    d->inside = now;
    if (msg == VM_MOUSE1UP) ScrollEndPress(w, d, false);
}

void StartThumbDrag(WindowRec* w, ScrollBarData* d, int32_t c, Point pt) {
    d->part = SCROLL_THUMB;
    // dragStart and startValue stay fixed for the whole drag, for a cancel to return to; dragLow
    // and dragValue follow the pointer.
    d->dragStart = d->dragLow = d->thumbLow;
    d->startValue = d->dragValue = ScrollValue(d);
    d->dragOffset = d->thumbLow - c;
    d->outlineRect = ScrollRect(d, d->thumbLow, d->thumbHigh, d->crossLow, d->crossHigh);
    d->trackingWindow = w->handle;
    d->live = (w->style & SCROLL_LIVETHUMB) ? 1 : 0;
    d->tracker = ThumbDrag;
    VuSetCapture(VU_HWND_DESKTOP, w->handle);
    ScrollWithPs(w, [&](PresSpace* ps) { ScrollDrawDragImage(w, d, ps); });
    ScrollPost(w, d, SCROLL_THUMBMOVING, d->startValue);
    // By now all drag fields are set. Within the travel limits this first call yields the thumb's
    // present place and moves nothing.
    d->tracker(w, d, VM_MOUSE1DOWN, pt);
}

void GiveBackFocus(WindowRec* w, ScrollBarData* d) {
    const VuHandle borrowed = d->borrowedFocus;
    if (borrowed && VuIsWindow(g_vu.anchor, borrowed)) {
        // Cleared before the focus call, so a nested call finds nothing left to give back.
        d->borrowedFocus = 0;
        VuSetFocusFlags(VU_HWND_DESKTOP, borrowed, 0x3C);
    }
    if (d->trackingWindow == w->handle) d->trackingWindow = 0;
}

}  // namespace

void ScrollPost(WindowRec* w, ScrollBarData* d, uint32_t code, int32_t value) {
    const VuHandle owner = VuQueryWindow(w->handle, VU_QW_OWNER);
    if (!owner) return;
    // The code fills the upper 16 bits and the value the lower 16: code 2 with value 5 gives
    // 0x00020005. Only the low half of the value survives, so 70000 arrives as 4464.
    VuPostMessage(owner, d->vertical ? VM_VSCROLL : VM_HSCROLL, w->id,
                  code << 16 | ((uint32_t)value & 0xFFFF));
}

void ScrollMoveCursorToThumb(WindowRec* w, ScrollBarData* d) {
    if (!ScrollOwnsCursor(w)) return;
    const int32_t thinW = ThinWidth(), thinH = ThinHeight();
    if (d->vertical)
        VuCreateCursor(w->handle, d->crossLow + 2 * thinW, d->thumbLow + 3 * thinH, 0, 0,
                       VU_CURSOR_MOVE, nullptr);
    else
        VuCreateCursor(w->handle, d->thumbLow + 2 * thinW, d->crossLow + 3 * thinH, 0, 0,
                       VU_CURSOR_MOVE, nullptr);
}

void ScrollPress(WindowRec* w, ScrollBarData* d, Point pt) {
    const VuHandle bar = w->handle;
    VuSetActiveWindow(VU_HWND_DESKTOP, bar);
    // Activation can run other window code that destroys the bar. The saved handle is looked up
    // before w is touched, and the focus change below needs the same test.
    if (!VuWindowOf(bar) || !w->data) return;
    if (ScrollIsDisabled(w)) {
        VuAlarm(VU_HWND_DESKTOP, VU_ALARM_WARNING);
        return;
    }
    // A further press during a running one goes to its tracker, leaving the borrowed focus and the
    // start values alone.
    if (d->tracker && HoldsCapture(w)) {
        d->tracker(w, d, VM_MOUSE1DOWN, pt);
        return;
    }
    if (!(w->style & 0x20000)) {
        // Borrowed for the press only: no activation, selection or focus
        // messages follow.
        d->borrowedFocus = VuQueryFocus(VU_HWND_DESKTOP);
        VuSetFocusFlags(VU_HWND_DESKTOP, bar, 0x3F);
    } else {
        d->borrowedFocus = 0;
        VuSetFocus(VU_HWND_DESKTOP, bar);
    }
    if (!VuWindowOf(bar) || !w->data) return;
    // Hidden for the length of the press; every path out that hid it must show it once again.
    if (ScrollOwnsCursor(w) && ScrollHasRoom(d)) VuShowCursor(bar, 0);
    ScrollComputeGeometry(w, d);
    d->timer = 0;
    d->inside = 0;
    const int32_t c = (int16_t)Along(d, pt);
    int32_t part = 0, alongLow = 0, alongHigh = 0;
    bool refused = false;
    const int32_t highSidePage = d->vertical ? 3 : 4, lowSidePage = d->vertical ? 4 : 3;
    if (c >= d->trackHigh) {
        part = d->vertical ? 1 : 2;
        // The high end is refused at last in both orientations, so position grows with the
        // coordinate, unlike the vertical value computed in ThumbDrag.
        refused = d->position == d->last;
        alongLow = d->trackHigh;
        alongHigh = d->high;
    } else if (c < d->trackLow) {
        part = d->vertical ? 2 : 1;
        refused = d->position == d->first;
        alongLow = d->low;
        alongHigh = d->trackLow;
    } else if (c >= d->thumbHigh) {
        part = highSidePage;
        alongLow = d->thumbHigh - d->thinAlong;
        alongHigh = d->trackHigh + d->thinAlong;
    } else if (c < d->thumbLow) {
        part = lowSidePage;
        alongLow = d->trackLow - d->thinAlong;
        alongHigh = d->thumbLow + d->thinAlong;
    } else if (!ScrollHasRoom(d)) {
        // Without room to scroll, the area splits at middle into two page halves. With middle 50
        // and thinAlong 1, 49 pages to the low side, 50 is the separator and 51 pages to the high
        // side.
        if (c < d->middle) {
            part = lowSidePage;
            alongLow = d->trackLow - d->thinAlong;
            alongHigh = d->middle + d->thinAlong;
        } else if (c >= d->middle + d->thinAlong) {
            part = highSidePage;
            alongLow = d->middle;
            alongHigh = d->trackHigh + d->thinAlong;
        } else {
            // On the separator line: nothing to track.
            d->trackingWindow = 0;
            GiveBackFocus(w, d);
            return;
        }
    } else {
        StartThumbDrag(w, d, c, pt);
        return;
    }
    if (refused) {
        VuAlarm(VU_HWND_DESKTOP, VU_ALARM_WARNING);
        // No tracker was installed for this press, so ScrollEndPress will only return the focus
        // and the cursor must be shown here.
        if (ScrollOwnsCursor(w) && ScrollHasRoom(d)) VuShowCursor(bar, 1);
        ScrollEndPress(w, d, true);
        return;
    }
    d->part = part;
    d->tracker = ArrowAndPage;
    d->trackingWindow = bar;
    VuSetCapture(VU_HWND_DESKTOP, bar);
    Rect p = ScrollRect(d, alongLow, alongHigh, d->crossLow, d->crossHigh);
    p.left += ThinWidth();
    p.right -= ThinWidth();
    p.bottom += ThinHeight();
    p.top -= ThinHeight();
    d->pressRect = p;
    d->tracker(w, d, VM_MOUSE1DOWN, pt);
}

// Keeps an arrow or page press repeating. The tracker first refreshes inside from the pointer's
// place without posting for VM_TIMER; the command is posted at the end, and only while the pointer
// is over the part.
void ScrollRepeatTick(WindowRec* w, ScrollBarData* d) {
    if (d->tracker != ArrowAndPage) return;
    const VuHandle bar = w->handle;
    Point pt = {};
    VuQueryMsgPos(g_vu.anchor, &pt);
    VuMapWindowPoints(VU_HWND_DESKTOP, bar, &pt, 1);
    d->tracker(w, d, VM_TIMER, pt);
    // The tracker call may have ended the press or the window.
    if (!VuWindowOf(bar) || !w->data || d->tracker != ArrowAndPage) return;
    const int32_t p = VuQuerySysValue(g_vu.anchor, 11);
    // The press began with system value 10 as its period; the first tick changes to value 11 if
    // they differ, and later ticks restart the timer only when that setting changes.
    if (p != d->period) {
        d->period = p;
        d->timer = (int32_t)VuStartTimer(g_vu.anchor, bar, SCROLL_REPEAT_TIMER, (uint32_t)p);
    }
    // The value has reached the end on the pointer's side of the thumb.
    const int32_t c = Along(d, pt);
    if ((d->position == d->first && c < d->thumbLow) ||
        (d->position == d->last && c > d->thumbHigh))
        VuStopTimer(g_vu.anchor, bar, SCROLL_REPEAT_TIMER);
    if (d->inside) ScrollPost(w, d, (uint32_t)d->part, 0);
}

// Ends a press by release or cancel. Without capture, a plain release skips the cleanup but still
// gives the focus back.
void ScrollEndPress(WindowRec* w, ScrollBarData* d, bool cancel) {
    if ((cancel || HoldsCapture(w)) && d->tracker) {
        const int32_t part = d->part;
        // Part and capture go first, so a plain release arriving during the drawing below fails
        // the HoldsCapture test.
        d->part = 0;
        VuSetCapture(VU_HWND_DESKTOP, 0);
        if (part == (int32_t)SCROLL_THUMB) {
            if (cancel) {
                d->dragValue = d->startValue;
                if (d->live) {
                    if (d->vertical) {
                        d->outlineRect.bottom = d->dragStart;
                        d->outlineRect.top = d->dragStart + d->thumbLength;
                    } else {
                        d->outlineRect.left = d->dragStart;
                        d->outlineRect.right = d->dragStart + d->thumbLength;
                    }
                }
            }
            ScrollWithPs(w, [&](PresSpace* ps) { ScrollDrawDragImage(w, d, ps); });
            if (d->live) {
                ScrollSetPosition(w, d, d->dragValue, d->first, d->last);
                d->live = 0;
            } else {
                // Without live dragging the bar does not move its own position: the thumb edges
                // return to dragStart, and the owner learns the chosen value from the message
                // below. After a cancel that is startValue.
                const int32_t length = d->thumbHigh - d->thumbLow;
                d->thumbLow = d->dragStart;
                d->thumbHigh = d->dragStart + length;
            }
            ScrollPost(w, d, SCROLL_THUMBRELEASED, d->dragValue);
        } else {
            if (d->timer) VuStopTimer(g_vu.anchor, w->handle, SCROLL_REPEAT_TIMER);
            if (d->pressedLook == 1) {
                if (part == 3 || part == 4)
                    ScrollWithPs(w, [&](PresSpace* ps) { GfxInvertRect(ps, &d->pressRect); });
                d->pressedLook = 0;
            }
            ScrollPost(w, d, SCROLL_ENDPRESS, 0);
        }
        if (!d->geometryValid) ScrollComputeGeometry(w, d);
        ScrollWithPs(w, [&](PresSpace* ps) { ScrollDrawArrows(w, d, ps); });
        if (ScrollOwnsCursor(w) && ScrollHasRoom(d)) {
            ScrollMoveCursorToThumb(w, d);
            VuShowCursor(w->handle, 1);
        }
        // Cleared last, since a set tracker is what marks a press as running for ScrollPress and
        // ScrollRepeatTick.
        d->tracker = nullptr;
    }
    GiveBackFocus(w, d);
}
