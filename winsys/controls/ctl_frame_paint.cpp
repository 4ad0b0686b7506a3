// The frame's painting (background, scroll-bar corner, border and the
// activation highlight), flashing, hit testing and mouse clicks.
#include "ctl.h"
#include "ctl_frame.h"
#include "gfx_draw.h"

namespace {

struct Colours {
    int32_t background, border;
};

// The background query differs for a FRAME_DIALOG frame; the border query is the same for both
// kinds.
Colours ColoursOf(WindowRec* w, FrameData* fd, PresSpace* ps) {
    Colours c = {0, 0};
    const int32_t back = (fd->flags & FRAME_DIALOG) ? -34 : -20;
    VuQueryControlColors(w->handle, ps, 1, nullptr, &c.background, 0, back, 0x100);
    VuQueryControlColors(w->handle, ps, 13, &c.border, nullptr, -19, 0, 0x100);
    return c;
}

// The flash phase inverts the look without touching FRAME_ACTIVE, so clearing the phase brings the
// true state back.
bool Highlighted(FrameData* fd) {
    const bool active = (fd->flags & FRAME_ACTIVE) != 0;
    return (fd->flags & FRAME_FLASH_PHASE) ? !active : active;
}

Rect FrameRectOf(WindowRec* child) {
    return {child->x, child->y, child->x + child->cx, child->y + child->cy};
}

// Draws three rings from the outside in: a thin line, the band that shows the highlight, and
// another thin line. A border of 4 with thin lines of 1 leaves a band of 2; a border no thicker
// than the thin line in both directions gets the outer line alone.
void SizingBorder(WindowRec* w, FrameData* fd, PresSpace* ps, Rect r, const Colours& c) {
    const FrameValues v = CtlFrameValues();
    GfxDrawBorder(ps, &r, v.thinX, v.thinY, c.border, 0, 0x8520);
    if (fd->borderCx <= v.thinX && fd->borderCy <= v.thinY) return;
    VuRectInflate(&r, -v.thinX, -v.thinY);
    int32_t bandX = fd->borderCx - 2 * v.thinX, bandY = fd->borderCy - 2 * v.thinY;
    // A border may be thick in one direction only, and the other would then give a negative band.
    if (bandX < 0) bandX = 0;
    if (bandY < 0) bandY = 0;
    int32_t band = 0;
    if (Highlighted(fd)) {
        VuQueryControlColors(w->handle, ps, 18, &band, nullptr, -15, 0, 0x101);
    } else {
        VuQueryControlColors(w->handle, ps, 20, &band, nullptr, -14, 0, 0x101);
        int32_t active = 0;
        VuQueryControlColors(w->handle, ps, 18, &active, nullptr, -15, 0, 0x101);
        // If the active and inactive colours are equal, flashing would not show, so the
        // unhighlighted phase flips the top bit of each colour byte: 0x404040 becomes 0xC0C0C0.
        if ((fd->flags & FRAME_FLASHING) && band == active) band ^= 0x808080;
    }
    GfxDrawBorder(ps, &r, bandX, bandY, band, 0, 0);
    VuRectInflate(&r, -bandX, -bandY);
    GfxDrawBorder(ps, &r, v.thinX, v.thinY, c.border, 0, 0x8920);
}

// Shared by full painting and CtlFrameRedrawHighlight. The thin border looks the same whether
// highlighted or not.
void Border(WindowRec* w, FrameData* fd, PresSpace* ps, const Colours& c) {
    if (w->style & VU_STYLE_MINIMIZED) return;
    const Rect r = {0, 0, w->cx, w->cy};
    const FrameValues v = CtlFrameValues();
    if (w->style & FS_SIZING)
        SizingBorder(w, fd, ps, r, c);
    else if (w->style & FS_DIALOGBORDER)
        GfxDrawBorder(ps, &r, 0, 0, c.border, c.background, Highlighted(fd) ? 0x200 : 0x201);
    else if (w->style & FS_THINBORDER)
        GfxDrawBorder(ps, &r, v.thinX, v.thinY, c.border, 0, 0);
}

}  // namespace

int32_t CtlFramePaint(WindowRec* w, FrameData* fd) {
    VuHandle h = w->handle;
    PresSpace* ps = VuBeginPaint(h, nullptr, nullptr);
    if (!ps) return 0;
    const Rect r = {0, 0, w->cx, w->cy};
    Point b = {0, 0};
    CtlFrameQueryBorder(w, &b);
    Rect in = r;
    VuRectInflate(&in, -b.x, -b.y);
    const Colours c = ColoursOf(w, fd, ps);
    WindowRec* client = CtlFrameChild(w, FID_CLIENT);
    // The client, if there is one, decides about the background; a nonzero answer leaves the
    // filling to the code below.
    const int32_t erase = VuSendToRec(client ? client : w, FM_ERASEBACKGROUND,
                                      (uint32_t)(uintptr_t)ps, (uint32_t)(uintptr_t)&in);
    if (VuWindowOf(h) != w) return 0;
    const FrameValues v = CtlFrameValues();
    WindowRec* hs = CtlFrameChild(w, FID_HORZSCROLL);
    if (CtlFrameChild(w, FID_VERTSCROLL) && hs && (hs->style & VU_STYLE_VISIBLE)) {
        // The square that neither scroll bar covers. It starts where the layout ends the
        // horizontal bar: with a vertical bar 20 wide and thinX 1, that is 18 left of in.right.
        Rect corner = {in.right - (v.vscrollWidth - 2 * v.thinX), in.bottom, in.right,
                       in.bottom + v.hscrollHeight - 2 * v.thinY};
        GfxFillRect(ps, &corner, c.background);
    }
    // The row of a 0x8004 control without title bar: the layout never moves
    // the control while it has no width, so the row is taken from the layout.
    if (!CtlFrameChild(w, FID_TITLEBAR) && CtlFrameChild(w, FID_SYSMENU)) {
        const Rect cr = CtlFrameControlRect(w, FID_SYSMENU);
        // Only the height comes from the control; the band spans the whole inside width.
        Rect band = {in.left, cr.bottom, in.right, cr.top};
        GfxFillRect(ps, &band, c.background);
    }
    if (erase) {
        Rect fill = client ? FrameRectOf(client) : in;
        GfxFillRect(ps, &fill, c.background);
    }
    Border(w, fd, ps, c);
    VuEndPaint(ps);
    return 0;
}

// Shows a changed active state or flash phase without a full repaint: the title bar is told by
// message, and the border is drawn directly.
void CtlFrameRedrawHighlight(WindowRec* w, FrameData* fd) {
    VuHandle h = w->handle;
    if (WindowRec* title = CtlFrameChild(w, FID_TITLEBAR))
        VuSendToRec(title, VM_TITLEBARSETHILITE, Highlighted(fd) ? 1 : 0, 0);
    // The title bar's handling may have destroyed the frame, so w is checked before its style is
    // read.
    if (VuWindowOf(h) != w) return;
    // Only the sizing and dialog borders change with the highlight, so other frames are finished
    // once the title bar knows.
    if (!(w->style & VU_STYLE_VISIBLE) || (w->style & VU_STYLE_MINIMIZED) ||
        !(w->style & (FS_SIZING | FS_DIALOGBORDER)))
        return;
    PresSpace* ps = VuGetPresSpace(h);
    if (!ps) return;
    Border(w, fd, ps, ColoursOf(w, fd, ps));
    VuReleasePresSpace(ps);
}

// Flips the look once. flashCount limits the alarms, not the flashing: at zero the steps go on
// silently until CtlFrameFlash turns them off.
void CtlFrameFlashStep(WindowRec* w, FrameData* fd) {
    fd->flags ^= FRAME_FLASH_PHASE;
    VuHandle h = w->handle;
    CtlFrameRedrawHighlight(w, fd);
    // fd is touched again only if the frame outlived the redraw.
    if (VuWindowOf(h) != w || !fd->flashCount) return;
    fd->flashCount--;
    VuAlarm(VU_HWND_DESKTOP, VU_ALARM_NOTE);
}

int32_t CtlFrameFlash(WindowRec* w, FrameData* fd, uint32_t on) {
    if (on) {
        // Asking again while flashing only renews the five alarms; the running timer and the phase
        // stay as they are.
        fd->flashCount = 5;
        if (fd->flags & FRAME_FLASHING) return 1;
        const uint32_t period = (uint32_t)VuQuerySysValue(g_vu.anchor, 9);
        if (!VuStartTimer(g_vu.anchor, w->handle, FRAME_FLASH_TIMER, period)) return 0;
        // Flags change only once the timer runs, so a failed start leaves no trace. The phase
        // starts clear, so the first step below shows the inverted look at once and sounds the
        // first of the five alarms.
        fd->flags = (uint16_t)((fd->flags | FRAME_FLASHING) & ~FRAME_FLASH_PHASE);
        CtlFrameFlashStep(w, fd);
        return 1;
    }
    if (!(fd->flags & FRAME_FLASHING)) return 1;
    // If the timer can't be stopped, the frame still counts as flashing and the caller gets 0.
    if (!VuStopTimer(g_vu.anchor, w->handle, FRAME_FLASH_TIMER)) return 0;
    if (fd->flags & FRAME_FLASH_PHASE) {
        fd->flags &= ~FRAME_FLASH_PHASE;
        CtlFrameRedrawHighlight(w, fd);
    }
    fd->flags &= ~FRAME_FLASHING;
    return 1;
}

namespace {

// A click on a static item gives the focus to the next tab stop after it.
void ClickFocus(WindowRec* w, uint32_t p1) {
    // The casts keep the sign of points left of or below the frame: p1 0xFFFE0003 is (3, -2).
    const Point pt = {(int16_t)(p1 & 0xFFFF), (int16_t)(p1 >> 16)};
    VuHandle hit = VuWindowFromPoint(w->handle, &pt, 1);
    if (!hit || VuSameHandle(hit, w->handle)) return;
    if (!(VuSendMessage(hit, VM_QUERYDIALOGCODE, 0, 0) & 0x200)) return;
    // Uses the same search code, 2, as the Tab key in CtlFrameChar, but starts from the item
    // clicked instead of the one with the focus.
    if (VuHandle next = VuEnumDialogItem(w->handle, hit, 2)) VuFocusDialogItem(next);
}

}  // namespace

int32_t CtlFrameMouse(WindowRec* w, uint32_t msg, uint32_t p1, uint32_t p2) {
    VuHandle h = w->handle;
    switch (msg) {
        case VM_HITTEST:
            return (w->style & VU_STYLE_DISABLED) ? VuDefWindowProc(h, msg, p1, p2) : 0;
        case VM_MOUSEMOVE: VuSetControlPointer(h, 1); return 0;
        case VM_MOUSE1DOWN:
        case VM_MOUSE2DOWN:
            // A positive low word in p2 ends the click here, without activation or a change of
            // focus.
            if ((int16_t)(p2 & 0xFFFF) > 0) return (w->style & VU_STYLE_MINIMIZED) ? 0 : 1;
            VuSetActiveWindow(VU_HWND_DESKTOP, h);
            // Activation can run other window code, so the frame is looked up again before the
            // focus moves.
            if (VuWindowOf(h) == w && !(w->style & VU_STYLE_MINIMIZED)) ClickFocus(w, p1);
            return 0;
        case VM_MOUSE1DOUBLE: ClickFocus(w, p1); return 0;
        case VM_MOUSE3DOWN: VuSetActiveWindow(VU_HWND_DESKTOP, h); return 0;
    }
    return 0;
}
