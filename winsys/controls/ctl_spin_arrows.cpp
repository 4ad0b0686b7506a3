// The spin button's arrows (class #57): two halves that step the value of
// the spin button the master serves, once on a press and then repeatedly
// while the mouse button is held.
#include <string.h>

#include "ctl_internal.h"
#include "ctl_spin.h"
#include "gfx_bitmap.h"
#include "gfx_draw.h"
#include "vu_dos.h"
#include "vu_paint.h"

namespace {

constexpr int32_t kFaceColour = -34;
constexpr uint32_t kRepeatPeriodMs = 25, kDoublingSteps = 200;
constexpr int32_t kFirstDelayValue = 10;
// Doubling stops once this value is reached, far below the point where a signed 32-bit number
// would overflow.
constexpr int32_t kMaxMultiplier = 0x10000000;

// Rounds down for negative values too, where plain division rounds toward zero: 3 gives 1 and -3
// gives -2. DrawArrow gets negative differences when an image is larger than its half.
int32_t FloorHalf(int32_t v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); }

struct Halves {
    Rect upper, lower;
    int32_t h;
};

// For an odd height the halves share the middle row. A height of 21 gives h = 10, the upper half
// from 10 to 21 and the lower from 0 to 11. Press gives that row to the down arrow.
Halves HalvesOf(VuHandle arrows) {
    WindowRec* w = VuWindowOf(arrows);
    int32_t h = FloorHalf(w->cy);
    return {{0, h, w->cx, w->cy}, {0, 0, w->cx, w->cy - h}, h};
}

// The servant with the focus if there is one, otherwise the spin button that the arrows belong to.
VuHandle Target(SpinData* parent, VuHandle parentWindow) {
    return parent->servant ? parent->servant : parentWindow;
}

// Steps the target by the multiplier of the arrows' parent, not the target's own. A target marked
// SPIN_NOMASTER is not stepped, but its owner still hears of the arrow. The owner's handler runs
// inside this call.
void StepTarget(VuHandle parentWindow, SpinData* parent, int up) {
    VuHandle target = Target(parent, parentWindow);
    SpinData* td = CtlSpinDataOf(target);
    if (td && !(td->flags & SPIN_NOMASTER))
        VuSendMessage(target, up ? VM_SPINUP : VM_SPINDOWN, (uint32_t)parent->multiplier, 0);
    VuHandle owner = VuQueryWindow(target, VU_QW_OWNER);
    if (owner)
        VuSendMessage(owner, VM_CONTROLNOTIFY,
                      (VuWindowOf(target)->id & 0xFFFF) | (up ? SPINN_UPARROW : SPINN_DOWNARROW)
                                                              << 16,
                      target);
}

// Without an image the sizes stay 0 and only the button frame is drawn. An image 8 wide in a half
// 14 wide starts 3 from the left.
void DrawArrow(PresSpace* ps, const Rect& b, BitmapRec* image, int pressed) {
    BitmapParameters bp = {};
    bp.length = sizeof bp;
    if (image) GfxQueryBitmapParameters(image, &bp);
    int32_t x = b.left + FloorHalf(b.right - b.left - bp.width);
    int32_t y = b.bottom + FloorHalf(b.top - b.bottom - bp.height) + 1;
    Rect button = {b.left + 1, b.bottom + 1, b.right - 2, b.top - 1};
    GfxDrawBorder(ps, &button, 1, 1, 0, 15, pressed ? 0x908 : 0x508);
    // The y axis points up, so a smaller y moves the image down.
    if (pressed) {
        x += 1;
        y -= 1;
    }
    if (!image) return;
    Rect src = {0, 0, bp.width, bp.height};
    Point at = {x, y};
    GfxDrawBitmap(ps, image, &src, &at, 7, 0, 0);
}

void Paint(VuHandle arrows, VuHandle parentWindow, SpinData* d) {
    Rect u = {};
    PresSpace* ps = VuBeginPaint(arrows, nullptr, &u);
    if (!ps) return;
    Halves hv = HalvesOf(arrows);
    WindowRec* w = VuWindowOf(arrows);
    Rect all = {0, 0, w->cx, w->cy};
    GfxFillRect(ps, &all, kFaceColour);
    int second = (VuWindowOf(parentWindow)->style & SPBS_SECONDIMAGES) ? 2 : 0;
    // Draws only the halves that the update rectangle touches. With a height of 21, repainting 10
    // to 21 leaves the lower half alone, while 0 to 11 covers the shared row and draws both.
    if (u.top == w->cy || u.top > hv.h)
        DrawArrow(ps, hv.upper, CtlSpinImage(second), d && (d->flags & SPIN_UPPRESSED));
    if (u.bottom == 0 || u.bottom < hv.h)
        DrawArrow(ps, hv.lower, CtlSpinImage(second + 1), d && (d->flags & SPIN_DOWNPRESSED));
    VuEndPaint(ps);
}

// Does the first step at once and starts the timer for the rest. The mouse is captured so that the
// release arrives here even if the pointer has left the window.
void Press(VuHandle arrows, VuHandle parentWindow, SpinData* d, int32_t y) {
    Halves hv = HalvesOf(arrows);
    int up = y > hv.h;
    d->flags |= up ? SPIN_UPPRESSED : SPIN_DOWNPRESSED;
    d->multiplier = 1;
    VuSetCapture(VU_HWND_DESKTOP, arrows);
    VuSendMessage(Target(d, parentWindow), VM_SPINFOCUSENTRY, 0, 0);
    StepTarget(parentWindow, d, up);
    uint8_t drawn = up ? SPIN_UPDRAWN : SPIN_DOWNDRAWN;
    // The drawn flag limits a press to one repaint; Release clears it.
    if (!(d->flags & drawn)) {
        VuInvalidateRect(arrows, up ? &hv.upper : &hv.lower, 1);
        d->flags |= drawn;
    }
    VuStartTimer(g_vu.anchor, arrows, SPIN_ARROW_TIMER,
                 (uint32_t)VuQuerySysValue(g_vu.anchor, kFirstDelayValue));
}

// Runs when the first delay has passed. The timer is needed once only, because the loop below then
// keeps the pace itself until the release is queued.
void Repeat(VuHandle arrows, VuHandle parentWindow, SpinData* d) {
    int up = (d->flags & SPIN_UPPRESSED) != 0;
    VuStopTimer(g_vu.anchor, arrows, SPIN_ARROW_TIMER);
    // The button went up before the delay was over.
    if (!(d->flags & (SPIN_UPPRESSED | SPIN_DOWNPRESSED))) return;
    int fast = (VuWindowOf(parentWindow)->style & SPBS_FASTSPIN) != 0;
    MessageRec m;
    // The peek polls the mouse on each turn, so a release made meanwhile
    // reaches the queue and ends the loop; it stays queued for the
    // release handling.
    for (uint32_t k = 0; !VuPeekMessage(g_vu.anchor, &m, 0, VM_MOUSE1UP, VM_MOUSE1UP, 0);) {
        if (fast) {
            // Doubles on turns 0, 200, 400 and so on. The first repeat therefore already steps by
            // 2, and at 25 ms a turn the next doubling takes at least 5 seconds.
            if (k % kDoublingSteps == 0 && d->multiplier < kMaxMultiplier) d->multiplier *= 2;
            k++;
        }
        StepTarget(parentWindow, d, up);
        // The target may have gone with the steps' notifications.
        if (!VuWindowOf(arrows) || CtlSpinDataOf(parentWindow) != d) return;
        VuSleep(kRepeatPeriodMs);
    }
}

// Ends the press, whether the repeat loop has run or not. The timer is stopped here too, since
// after a short click it is still waiting.
void Release(VuHandle arrows, VuHandle parentWindow, SpinData* d) {
    Halves hv = HalvesOf(arrows);
    WindowRec* w = VuWindowOf(arrows);
    // The whole window is repainted if neither half was pressed.
    Rect r = {0, 0, w->cx, w->cy};
    if (d->flags & SPIN_UPPRESSED) {
        r = hv.upper;
        d->flags &= (uint8_t) ~(SPIN_UPPRESSED | SPIN_UPDRAWN);
    } else if (d->flags & SPIN_DOWNPRESSED) {
        r = hv.lower;
        d->flags &= (uint8_t) ~(SPIN_DOWNPRESSED | SPIN_DOWNDRAWN);
    }
    VuStopTimer(g_vu.anchor, arrows, SPIN_ARROW_TIMER);
    VuSetCapture(VU_HWND_DESKTOP, 0);
    // The end is reported for the same target rule as the steps, so the owner sees the servant's
    // id in both.
    VuHandle target = Target(d, parentWindow);
    VuHandle owner = VuQueryWindow(target, VU_QW_OWNER);
    if (owner)
        VuSendMessage(owner, VM_CONTROLNOTIFY,
                      (VuWindowOf(target)->id & 0xFFFF) | SPINN_ENDSPIN << 16, target);
    d->multiplier = 1;
    VuInvalidateRect(arrows, &r, 1);
}

}  // namespace

int32_t CtlSpinArrowProc(VuHandle w, uint32_t msg, uint32_t p1, uint32_t p2) {
    VuHandle parent = VuQueryWindow(w, VU_QW_PARENT);
    SpinData* d = parent ? CtlSpinDataOf(parent) : nullptr;
    switch (msg) {
        case VM_ENABLE: {
            WindowRec* r = VuWindowOf(w);
            Rect all = {0, 0, r->cx, r->cy};
            VuInvalidateRect(w, &all, 1);
            return 0;
        }
        case VM_PAINT:
            // Without a parent record the default procedure must handle the paint message.
            if (!d) break;
            Paint(w, parent, d);
            return 0;
        case VM_TIMER:
            if (d) Repeat(w, parent, d);
            return 0;
        case VM_MOUSE1DOWN:
        case VM_MOUSE1DOUBLE:
            // The upper half of the parameter is y, taken as a signed 16-bit number.
            if (d) Press(w, parent, d, (int16_t)(p1 >> 16));
            return 1;
        case VM_MOUSE1UP:
            if (d) Release(w, parent, d);
            return 1;
    }
    return VuDefWindowProc(w, msg, p1, p2);
}
