// Menu painting: the menu's border, then every item (background, 3-D
// look, separators, bitmaps, texts with their mnemonic underline, cascade
// arrows, check marks and frames); one item alone when its highlight or
// attributes change.
#include <string.h>

#include "font.h"
#include "gfx_bitmap.h"
#include "gfx_draw.h"
#include "vu_core_internal.h"
#include "vu_menu_internal.h"

namespace {

// The slots are read on each call, and a slot can be empty, so callers test the result for null
// before they use its size.
BitmapRec* systemBitmap(int index) { return (BitmapRec*)g_vu.systemBitmaps[index]; }
BitmapRec* checkMark() { return systemBitmap(0); }     // system bitmap 6
BitmapRec* cascadeArrow() { return systemBitmap(1); }  // system bitmap 23

int32_t cxb() { return g_vu.sysValues[26]; }
int32_t cyb() { return g_vu.sysValues[27]; }

// The rectangle is given as left, bottom, right, top, with y growing upwards. Callers may pass
// limits that have crossed or met after clipping, and then nothing is drawn.
void fill(PresSpace* ps, int32_t l, int32_t b, int32_t r, int32_t t, int32_t colour) {
    Rect rc = {l, b, r, t};
    if (l < r && b < t) GfxFillRect(ps, &rc, colour);
}

// Whether the menu, or a menu above it, or the item above that holds it,
// is disabled.
bool chainDisabled(WindowRec* w) {
    // The walk follows the owners and ends at the first one that is not a menu. The limit of 64
    // levels ends it even if the owners form a ring, and the answer is then false.
    for (int depth = 0; w && depth < 64; depth++) {
        if (w->style & VU_STYLE_DISABLED) return true;
        WindowRec* owner = w->owner;
        MenuData* omd = VuMenuDataOf(owner);
        if (!omd || owner == w) return false;
        for (int32_t i = 0; i < omd->count; i++) {
            MenuItemEntry* e = VuMenuEntry(omd, i);
            if (VuSameHandle(e->submenu, w->handle) && (e->attribute & MIA_DISABLED)) return true;
        }
        w = owner;
    }
    return false;
}

void drawBitmapAt(PresSpace* ps, BitmapRec* bm, int32_t x, int32_t y, int32_t fg, int32_t bg) {
    if (!bm) return;
    Point at = {x, y};
    GfxDrawBitmap(ps, bm, nullptr, &at, fg, bg, 0);
}

// The colour and both mixes stay set in the presentation space afterwards, so each text sets them
// anew. A count of zero or less leaves them untouched.
void drawText(PresSpace* ps, int32_t x, int32_t y, int32_t n, const char* s, int32_t colour) {
    if (n <= 0) return;
    ps->chars.colour = colour;
    ps->chars.mix = 2;
    ps->chars.back_mix = 5;
    Point p = {x, y};
    GfxDrawCharStringAt(ps, &p, n, s);
}

// The part of a pull-down's top border under the bar's selected item, in
// the background colour, so that item and pull-down look joined.
void joinToBar(WindowRec* w, MenuData* md, PresSpace* ps) {
    WindowRec* owner = w->owner;
    MenuData* omd = VuMenuDataOf(owner);
    if (!omd || !(omd->style & MS_ACTIONBAR)) return;
    MenuItemEntry* sel = VuMenuEntry(omd, omd->selected);
    // With nothing selected in the bar, or another item selected, the border stays whole.
    if (!sel || !VuSameHandle(sel->submenu, w->handle)) return;
    // The bar item's left edge is turned from bar to pull-down coordinates by way of the screen.
    // With the bar at screen x 50, the item at 10 and the pull-down at 58, left is 50 + 10 - 58 =
    // 2.
    int32_t left = owner->screen.left + sel->x - w->screen.left;
    int32_t right = left + sel->highlightWidth;
    // Clipping keeps the joint off the pull-down's own side borders. If the pull-down lies
    // entirely beside the item, the range is empty and fill draws nothing.
    int32_t l = left > cxb() ? left : cxb(), r = right < w->cx - cxb() ? right : w->cx - cxb();
    fill(ps, l, w->cy - cyb(), r, w->cy, md->colours[MC_BACK]);
    if (left <= 0 && right > 0) fill(ps, 0, w->cy - 2, cxb(), w->cy, -41);
}

}  // namespace

// Draws in layers, later ones over earlier ones: background, content, 3-D look, arrow and marks,
// frame. A nonzero fullRepaint means that VuMenuPaint has just painted the whole menu, so a
// background fill may be left out. With zero the old picture of the item is still there and must
// be covered. An index without an entry draws nothing.
void VuMenuDrawItem(WindowRec* w, PresSpace* ps, int32_t i, int fullRepaint) {
    MenuData* md = VuMenuDataOf(w);
    MenuItemEntry* e = VuMenuEntry(md, i);
    if (!e) return;
    bool bar = (md->style & MS_ACTIONBAR) != 0;
    bool titleButton = (md->style & MS_TITLEBUTTON) != 0;
    bool hilite = (e->attribute & MIA_HILITED) != 0;
    bool disabled = (e->attribute & MIA_DISABLED) || chainDisabled(w);
    const int32_t* c = md->colours;
    int32_t fg = disabled ? c[MC_DISABLED_TEXT] : c[MC_TEXT];
    int32_t bg = disabled ? c[MC_DISABLED_BACK] : c[MC_BACK];
    // A disabled item can be highlighted too: it takes the highlight background but keeps the
    // disabled text colour.
    if (hilite) {
        fg = disabled ? c[MC_DISABLED_TEXT] : c[MC_HILITE_TEXT];
        bg = c[MC_HILITE_BACK];
    }
    const int32_t A = md->avgWidth, X = cxb(), Y = cyb();
    int32_t x = e->x, y = e->y, cx = e->cx, cy = e->cy;
    Rect hl = VuMenuHighlightRect(md, i);
    int32_t insetL = bar ? 2 * X : X + 1;
    BitmapRec* check = checkMark();
    int32_t cw = check ? check->info.width : 0;
    // A pull-down reserves the check mark's width for items without a mark as well, so that their
    // texts line up. With x 0, a border of 1 and a mark 10 wide, the text starts at 0 + 2 + 10 =
    // 12. A bar item leaves two borders and one average character instead.
    int32_t start = x + insetL + (bar ? A : cw);

    // Background.
    if (bar) {
        if (hilite || !fullRepaint || bg != c[MC_BACK])
            fill(ps, hl.left, hl.bottom, hl.right, hl.top, bg);
    } else {
        if (!fullRepaint || bg != c[MC_BACK]) fill(ps, hl.left, hl.bottom, hl.right, hl.top, bg);
        // The column line stands just left of the item that starts the column, and runs the full
        // height of the window inside its borders, not just the item's height.
        if (e->style & MIS_BREAKSEPARATOR) fill(ps, x - X, Y, x, w->cy - Y, c[MC_LINES]);
    }

    if (e->style & MIS_SEPARATOR) {
        fill(ps, x + 3 * X, y + 3 * Y, x + cx - 2 * X, y + 4 * Y, c[MC_LINES]);
    } else if (e->style & MIS_BITMAP) {
        // Highlighted content moves one unit right and one down. Since y grows upwards, down is a
        // subtraction.
        int32_t d = hilite ? 1 : 0;
        // The owner is asked last, so message 72 is sent for this one item of a title-button menu
        // and for no other item. A nonzero answer selects a drawn button in place of the item's
        // bitmap.
        bool sysButton =
            titleButton && e->id == 0x8002 && w->owner && VuSendToRec(w->owner, 72, 0, 0) != 0;
        if (sysButton) {
            Rect r = {x, y, x + cx, y + cy};
            GfxDrawBorder(ps, &r, 1, 1, 0, bg, hilite ? 0x8908 : 0x8508);
        } else {
            drawBitmapAt(ps, (BitmapRec*)(uintptr_t)e->handle, x + d, y - d, fg, bg);
        }
    } else if (e->style & MIS_TEXT) {
        const char* t = VuMenuEntryText(md, i);
        int32_t n = (int32_t)strlen(t);
        // The text is split at its first tab or backspace. Without either, end equals n and there
        // is no second part.
        int32_t end = (int32_t)strcspn(t, "\t\b");
        // A bar item centres its text in its height. With y 0, cy 22, maxBaselineExt 16 and
        // maxDescender 3, the baseline is (22 - 16 + 1) / 2 + 1 + 3 = 7. A pull-down item measures
        // from its bottom edge.
        int32_t base = bar ? y + (cy - md->maxBaselineExt + 1) / 2 + 1 + md->maxDescender
                           : y + Y + md->maxDescender;
        int32_t tx = start;
        if (e->style & MIS_STATIC || (bar && (e->style & MIS_BUTTONSEPARATOR)))
            tx = x + (cx - e->textWidth) / 2;
        int32_t d = hilite ? 1 : 0;
        drawText(ps, tx + d, base - d, end, t, fg);
        // For "Open\tF3", n is 7 and end is 4, so the rest is the two characters "F3". After a tab
        // the rest starts at leftWidth, which makes a column; after a backspace it is aligned to
        // the right edge of the window.
        if (end < n) {
            const char* rest = t + end + 1;
            int32_t rn = n - end - 1;
            if (t[end] == '\t') {
                drawText(ps, x + e->leftWidth + d, base - d, rn, rest, fg);
            } else {
                // Without a current font the width is estimated from the average character width.
                int32_t rw = FontCurrent(ps) ? FontTextWidth(ps, rn, rest) : rn * A;
                drawText(ps, w->cx - A - rw + d, base - d, rn, rest, fg);
            }
        }
        // The underline is a filled bar, drawn only for a mnemonic in the first part of the text.
        // It takes the same shift as the text, or it would slip out from under its letter when
        // highlighted.
        if (e->mnemonicPos >= 0 && e->mnemonicPos < end && e->mnemonicWidth > 0) {
            int32_t ux = tx + d + e->mnemonicX, top = base - d - md->underscorePos - 1;
            fill(ps, ux, top - md->underscoreSize, ux + e->mnemonicWidth, top, fg);
        }
        if (bar && (e->style & MIS_BUTTONSEPARATOR)) {
            fill(ps, x, y, x + X, y + cy, c[MC_LINES]);
            fill(ps, x + cx - X, y, x + cx, y + cy, c[MC_LINES]);
        }
    }

    // 3-D look.
    if (!(e->style & MIS_OWNERDRAW) && !titleButton) {
        if (hilite)
            GfxDrawBorder(ps, &hl, 1, 1, -39, 0, 0x8900);
        else if (bar)
            fill(ps, x, y, x + cx, y + Y, -39);
        else
            fill(ps, x, hl.bottom, x + X, hl.top, -41);
    }

    if (!bar) {
        int32_t d = hilite ? 1 : 0;
        if (e->style & MIS_SUBMENU) {
            BitmapRec* arrow = cascadeArrow();
            if (arrow) {
                // The arrow keeps A / 2 + 2 free at the right. With x 1, cx 100, A 6 and an arrow
                // 8 wide, it starts at 1 + 100 - 5 - 8 = 88 when not highlighted.
                int32_t ax = x + cx - (A / 2 + 2) - arrow->info.width + d;
                int32_t ay = y + (cy - arrow->info.height) / 2;
                drawBitmapAt(ps, arrow, ax, ay, fg, bg);
            }
        }
        // A checked item without a bitmap of its own falls back to the system check mark. An
        // unchecked one has no fallback and shows nothing unless it brings its own bitmap.
        BitmapRec* mark = (e->attribute & MIA_CHECKED) ? (e->markBitmap ? e->markBitmap : check)
                                                       : e->noMarkBitmap;
        if (mark) drawBitmapAt(ps, mark, x + insetL, y + (cy - mark->info.height) / 2, fg, bg);
    }

    // A zero thickness leaves out one pair of sides: a bar item gets its left and right edges, a
    // pull-down item its top and bottom.
    if ((e->attribute & MIA_FRAMED) && !titleButton) {
        Rect r = {x, y, x + cx, y + cy};
        if (bar)
            GfxDrawBorder(ps, &r, X, 0, 0, 0, BDR_INVERT);
        else
            GfxDrawBorder(ps, &r, 0, Y, 0, 0, BDR_INVERT);
    }
}

void VuMenuPaint(WindowRec* w) {
    MenuData* md = VuMenuDataOf(w);
    VuHandle h = w->handle;
    PresSpace* ps = VuBeginPaint(h, nullptr, nullptr);
    if (!ps) return;
    // Metrics are refreshed before any layout, since both the layout and the drawing below use
    // them.
    if (md->state & MD_METRICS_STALE) VuMenuRefreshMetrics(w, md);
    // A width of -1 marks a layout that is out of date. The layout works on copies of the size, so
    // painting does not write the result back to the window.
    if (md->width == -1) {
        int32_t cx = w->cx, cy = w->cy;
        VuMenuLayout(w, md, &cx, &cy);
    }
    Rect all = {0, 0, w->cx, w->cy};
    if (md->style & MS_ACTIONBAR) {
        GfxDrawBorder(ps, &all, 1, 1, 0, md->colours[MC_BACK], 0x8528);
    } else {
        // The filled border comes before the items, which rely on this background, and before
        // joinToBar, which paints over part of the top edge.
        GfxDrawBorder(ps, &all, cxb(), cyb(), md->colours[MC_LINES], md->colours[MC_BACK],
                      BDR_FILL);
        joinToBar(w, md, ps);
    }
    for (int32_t i = 0; i < md->count; i++) VuMenuDrawItem(w, ps, i, 1);
    VuEndPaint(ps);
}

// Draws at once, outside the paint cycle, and passes zero for fullRepaint so that the item's old
// look is covered.
void VuMenuRedrawItem(WindowRec* w, int32_t i) {
    MenuData* md = VuMenuDataOf(w);
    if (!md || !VuMenuEntry(md, i) || !(w->style & VU_STYLE_VISIBLE)) return;
    // Without a valid layout the item's position is unknown, so the whole menu is invalidated and
    // VuMenuPaint does the layout first.
    if (md->width == -1) {
        VuInvalidateRect(w->handle, nullptr, 0);
        return;
    }
    PresSpace* ps = VuGetPresSpace(w->handle);
    if (!ps) return;
    VuMenuDrawItem(w, ps, i, 0);
    VuReleasePresSpace(ps);
}
