// The text cursor: one for the program, drawn with exclusive or and blinking
// through a timer of its window. Drawing and erasing are the same operation,
// so the image is only ever drawn while its state says it is off the screen
// and erased while it says it is on: the picture never gets out of step.
#include "gfx_colour.h"
#include "gfx_draw.h"
#include "gfx_region.h"
#include "vu_core_internal.h"
#include "vu_paint.h"

namespace {

// The image as it was drawn, so that it is erased exactly: the clip may
// change while it is on the screen (a move to the same place), and the
// window's size with it.
struct Image {
    Rect rect;    // window coordinates
    Rect clip;    // window coordinates, enlarged by one at the right and top
    int clipped;  // the rectangle does not lie wholly inside the clip
    int32_t wx, wy;
};

struct Cursor {
    int32_t x, y, cx, cy;
    uint32_t flags;
    Rect clip;  // window coordinates; empty for the whole window
    int onScreen;
    int phaseOn;
    Image image;
};
Cursor s_cursor;

// The hide count is system value 45: the image is on the screen only while
// it is 0.
int32_t& hideCount() { return g_vu.sysValues[45]; }

int inside(const Rect& r, const Rect& c) {
    return r.left >= c.left && r.bottom >= c.bottom && r.right <= c.right && r.top <= c.top;
}

Image imageOf(const Cursor& c, WindowRec* w) {
    Image m;
    VuRectSet(&m.rect, c.x, c.y, c.x + c.cx, c.y + c.cy);
    m.wx = c.cx;
    m.wy = c.cy;
    if (c.flags & VU_CURSOR_FRAME) {
        m.wx = g_vu.sysValues[26];
        m.wy = g_vu.sysValues[27];
    }
    m.clip = c.clip;
    if (VuRectIsEmpty(&m.clip)) VuRectSet(&m.clip, 0, 0, w->cx, w->cy);
    m.clipped = !inside(m.rect, m.clip);
    m.clip.right++;
    m.clip.top++;
    return m;
}

// Draws the image in the owner's visible region, or erases it.
void toggleImage() {
    WindowRec* w = g_vu.cursorOwner;
    if (!w) return;
    if (!s_cursor.onScreen) s_cursor.image = imageOf(s_cursor, w);
    const Image& m = s_cursor.image;
    PresSpace* ps = VuGetPresSpace(w->handle);
    if (!ps) return;
    if (m.clipped) {
        Rect clip = m.clip;
        VuRectOffset(&clip, w->screen.left, w->screen.bottom);
        Region* cr = GfxNewRegion(1, &clip, 0);
        if (!cr) {
            VuReleasePresSpace(ps);
            return;  // drawn unclipped it could land where no erase would reach
        }
        if (ps->clip) {
            GfxCombineRegion(ps->clip, ps->clip, cr, CRGN_AND);
            GfxFreeRegion(&cr, 0);
        } else {
            ps->clip = cr;
        }
    }
    GfxDrawBorder(ps, &m.rect, m.wx, m.wy, CLR_WHITE, CLR_BLACK, BDR_XOR);
    VuReleasePresSpace(ps);
    s_cursor.onScreen = !s_cursor.onScreen;
}

void hide() {
    if (s_cursor.onScreen) toggleImage();
    hideCount()++;
}

}  // namespace

int VuCreateCursor(VuHandle window, int32_t x, int32_t y, int32_t cx, int32_t cy, uint32_t flags,
                   const Rect* clip) {
    WindowRec* w = VuWindowOf(window);
    if (!w) return 0;
    Cursor& c = s_cursor;
    if (flags & VU_CURSOR_MOVE) {
        if (g_vu.cursorOwner != w) return 0;
        if (x == c.x && y == c.y) {
            if (clip) c.clip = *clip;
            return 1;
        }
        if (c.onScreen) toggleImage();
    } else {
        if (!cx) cx = g_vu.sysValues[26];
        if (!cy) cy = g_vu.sysValues[27];
        if (g_vu.cursorOwner == w && flags == c.flags && x == c.x && y == c.y && cx == c.cx &&
            cy == c.cy && (!clip || VuRectEqual(clip, &c.clip)))
            return 1;
        if (g_vu.cursorOwner) VuDestroyCursor(g_vu.cursorOwner->handle);
        g_vu.cursorOwner = w;
        c.cx = cx;
        c.cy = cy;
        c.flags = flags;
        c.onScreen = 0;
        hideCount() = 1;
    }
    if (clip)
        c.clip = *clip;
    else
        VuRectSetEmpty(&c.clip);
    c.x = x;
    c.y = y;
    if (!(flags & VU_CURSOR_MOVE)) {
        if (flags & VU_CURSOR_BLINK)
            VuStartTimer(g_vu.anchor, w->handle, VU_CURSOR_TIMER, (uint32_t)g_vu.sysValues[9]);
        c.phaseOn = 1;
    }
    if (hideCount() == 0) toggleImage();
    return 1;
}

int VuShowCursor(VuHandle window, int show) {
    WindowRec* w = VuWindowOf(window);
    if (!w || g_vu.cursorOwner != w) return 0;
    if (!show) {
        hide();
        return 1;
    }
    if (hideCount() <= 0) return 0;
    if (--hideCount() == 0 && s_cursor.phaseOn && !s_cursor.onScreen) toggleImage();
    return 1;
}

int VuDestroyCursor(VuHandle window) {
    WindowRec* w = VuWindowOf(window);
    if (!w || g_vu.cursorOwner != w) return 0;
    hide();
    VuStopTimer(g_vu.anchor, w->handle, VU_CURSOR_TIMER);
    g_vu.cursorOwner = 0;
    return 1;
}

int VuQueryCursorInfo(AnchorBlock*, CursorInfo* out) {
    WindowRec* w = g_vu.cursorOwner;
    if (!w || !out) return 0;
    const Cursor& c = s_cursor;
    *out = CursorInfo{w->handle, c.x, c.y, c.cx, c.cy, c.flags, c.clip};
    return 1;
}

void VuDestroyCursorOf(WindowRec* w) {
    if (w && g_vu.cursorOwner == w) VuDestroyCursor(w->handle);
}

void VuBlinkCursor(WindowRec* w) {
    if (!w || g_vu.cursorOwner != w) return;
    s_cursor.phaseOn = !s_cursor.phaseOn;
    if (hideCount() == 0) toggleImage();
}

void VuOffsetCursor(int32_t dx, int32_t dy, int withClip) {
    if (!g_vu.cursorOwner) return;
    Cursor& c = s_cursor;
    c.x += dx;
    c.y += dy;
    if (withClip && !VuRectIsEmpty(&c.clip)) VuRectOffset(&c.clip, dx, dy);
    if (c.onScreen) {
        // The pixels it is on moved the same way.
        VuRectOffset(&c.image.rect, dx, dy);
        VuRectOffset(&c.image.clip, dx, dy);
    }
}
