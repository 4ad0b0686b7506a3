// Menu layout: item sizes from the menu's font, menu bars in rows that
// wrap at the given width, pull-downs in columns with a second column for
// accelerator texts, and the item under a point.
#include <string.h>

#include "font.h"
#include "gfx_bitmap.h"
#include "vu_codepage.h"
#include "vu_core_internal.h"
#include "vu_menu_internal.h"

namespace {

// Works out where the items of a menu lie and which item is under a point. VuMenuLayout measures
// the items and places them in rows for a bar or in columns for a pull-down, with y counted down
// from the top; at its end it turns y round to count up from the bottom. Measured text widths stay
// in the entries, where -1 means not yet measured, and a menu width of -1 forces the next layout
// to run. VuMenuRelayout sets that mark and, for a visible menu, has the window resized.
struct Sizes {
    int32_t cxb, cyb, t;
    int32_t aw, ah, cw, ch;  // cascade arrow and check mark
};

BitmapRec* systemBitmap(int id) {
    // The position in this table is the slot in g_vu.systemBitmaps: 6 is in slot 0 and 23 in slot
    // 1. Other ids give null.
    static const int kIds[2] = {6, 23};  // the first two of the start-up bitmaps
    for (int i = 0; i < 2; i++)
        if (kIds[i] == id) return (BitmapRec*)g_vu.systemBitmaps[i];
    return 0;
}

Sizes sizes() {
    Sizes s;
    s.cxb = g_vu.sysValues[26];
    s.cyb = g_vu.sysValues[27];
    s.t = g_vu.sysValues[30];
    BitmapRec* arrow = systemBitmap(23);
    BitmapRec* check = systemBitmap(6);
    // A missing bitmap counts as size 0, so the layout works without it and simply leaves no room.
    s.aw = arrow ? arrow->info.width : 0;
    s.ah = arrow ? arrow->info.height : 0;
    s.cw = check ? check->info.width : 0;
    s.ch = check ? check->info.height : 0;
    return s;
}

bool isBar(const MenuData* md) { return (md->style & MS_ACTIONBAR) != 0; }
bool isFrameBar(const MenuData* md) { return (md->style & (MS_ROOT | MS_POPUP)) == MS_ROOT; }

// Text widths in the menu's font; without a font, the average width a byte.
int32_t textWidth(PresSpace* ps, const MenuData* md, int32_t n, const char* s) {
    if (n <= 0) return 0;
    if (ps && FontCurrent(ps)) return FontTextWidth(ps, n, s);
    return n * md->avgWidth;
}

// The length of t when no character of set occurs, so a text without a tab is measured whole.
int32_t firstOf(const char* t, const char* set) { return (int32_t)strcspn(t, set); }

// Mnemonic offset and width, and the text width (the part before a tab
// when leftPart), measured once.
void measure(PresSpace* ps, MenuData* md, int32_t i, bool leftPart) {
    MenuItemEntry* e = VuMenuEntry(md, i);
    const char* t = VuMenuEntryText(md, i);
    int32_t n = (int32_t)strlen(t);
    // Done once, while mnemonicX is -1. A mnemonic position outside the text leaves it at -1.
    if (e->mnemonicX == -1 && e->mnemonicPos >= 0 && e->mnemonicPos < n) {
        int32_t pos = e->mnemonicPos;
        int32_t x = textWidth(ps, md, pos, t);
        // Tabs and backspaces before the mnemonic were counted in the width above; their widths
        // are taken out again.
        for (int32_t k = 0; k < pos; k++)
            if (t[k] == '\t' || t[k] == '\b') x -= textWidth(ps, md, 1, t + k);
        int32_t size = (VuIsLeadByte((uint8_t)t[pos]) && pos + 1 < n) ? 2 : 1;
        e->mnemonicX = (int16_t)x;
        e->mnemonicWidth = (int16_t)textWidth(ps, md, size, t + pos);
    }
    if (e->textWidth == -1) {
        // "Save\tF2" is measured over 4 bytes in a pull-down and over all 7 in a bar; the part
        // after the tab gets its own column in layPullDown.
        int32_t len = leftPart ? firstOf(t, "\t") : n;
        e->textWidth = (int16_t)textWidth(ps, md, len, t);
    }
}

// Width and height of item i with its spacing.
void itemSize(PresSpace* ps, MenuData* md, int32_t i, const Sizes& s, int32_t* w, int32_t* h) {
    MenuItemEntry* e = VuMenuEntry(md, i);
    bool bar = isBar(md);
    *w = *h = 0;
    // The styles are tested in this order, so an item with both bitmap and text style gets the
    // bitmap's size. A bitmap item without a handle has size 0 plus the spacing.
    if (e->style & MIS_BITMAP) {
        if (BitmapRec* bm = (BitmapRec*)(uintptr_t)e->handle) {
            *w = bm->info.width;
            *h = bm->info.height;
        }
    } else if (e->style & MIS_SEPARATOR) {
        *h = 5 * s.cyb;
    } else if (e->style & MIS_OWNERDRAW) {
        // Leaves at once with 0 by 0, without spacing or the minimum height below.
        return;
    } else {
        measure(ps, md, i, !bar);
        *w = e->textWidth + 2 * md->avgWidth;
        *h = md->maxBaselineExt + md->externalLeading;
        if (e->style & MIS_BUTTONSEPARATOR) {
            if (bar)
                *w += 2 * s.cxb;
            else
                *h += 2 * s.cyb;
        }
    }
    // With borders of 1, a bar text gains 4 in width and 3 in height. A pull-down item gains 1 and
    // 2, which makes a separator 5 + 2 = 7 high.
    if (!(md->style & MS_TITLEBUTTON)) {
        if (bar) {
            *w += 4 * s.cxb;
            *h += 2 * s.cxb + s.cyb;
        } else {
            *w += s.cxb;
            *h += 2 * s.cyb;
        }
    }
    // A frame's bar keeps a minimum height: with t 22 and cyb 1, at least 21.
    if (isFrameBar(md) && bar && *h < s.t - s.cyb) *h = s.t - s.cyb;
}

// Entries store 16-bit values, so coordinates must stay within that range.
void setRect(MenuItemEntry* e, int32_t x, int32_t y, int32_t cx, int32_t cy) {
    e->x = (int16_t)x;
    e->y = (int16_t)y;
    e->cx = (int16_t)cx;
    e->cy = (int16_t)cy;
}

// Rows from left to right; y counted from the top until the end.
void layBar(PresSpace* ps, MenuData* md, const Sizes& s, int32_t W, int32_t* outW, int32_t* outH) {
    bool frame = isFrameBar(md);
    // A frame's bar has no margins. The one cyb in *outH then lies below its last row, while in
    // other bars it is the margin above the first.
    int32_t ml = frame ? 0 : s.cxb, mr = ml, mt = frame ? 0 : s.cyb;
    // A negative W means no limit: rows then end only at break styles, and the width comes from
    // the items.
    bool unbounded = W < 0;
    int32_t right = W - mr;
    int32_t x = ml, y = mt, rowH = 0, rowStart = 0, used = ml, sum = 0;
    // Closes a row by giving its items the height of the tallest. It must run before rowStart and
    // rowH are reset for the next row.
    auto endRow = [&](int32_t upto) {
        for (int32_t k = rowStart; k < upto; k++) {
            MenuItemEntry* e = VuMenuEntry(md, k);
            e->cy = e->rowHeight = (int16_t)rowH;
        }
        sum += rowH;
        y += rowH;
    };
    int32_t lastButton = -1;
    for (int32_t i = 0; i < md->count; i++) {
        MenuItemEntry* e = VuMenuEntry(md, i);
        if ((e->style & MIS_BUTTONSEPARATOR) && lastButton < 0) lastButton = i;
        int32_t w, h;
        itemSize(ps, md, i, s, &w, &h);
        bool breaks =
            (e->style & (MIS_BREAK | MIS_BREAKSEPARATOR)) || (!unbounded && x + w > right);
        // The first item of a row never breaks, so one wider than the bar still gets a place and
        // no empty row arises.
        if (breaks && i > rowStart) {
            endRow(i);
            rowStart = i;
            rowH = 0;
            x = ml;
        }
        setRect(e, x, y, w, h);
        // Taken as the last of its row at first, its highlight runs to the right edge. With widths
        // 40, 40, 50 and W 129 the third item wraps (80 + 50 > 129), and the second keeps a
        // highlight of 129 - 40 = 89.
        e->highlightWidth = (int16_t)(unbounded ? w : right - x);
        // Another item follows in the same row, so the previous highlight shrinks to its own
        // width. Before an item of the button style it stays long.
        if (i > rowStart && !(e->style & MIS_BUTTONSEPARATOR)) {
            MenuItemEntry* prev = VuMenuEntry(md, i - 1);
            prev->highlightWidth = prev->cx;
        }
        x += w;
        if (x > used) used = x;
        if (h > rowH) rowH = h;
    }
    if (md->count) endRow(md->count);
    int32_t width = (unbounded || (md->style & MS_TITLEBUTTON)) ? used + mr : W;
    // The last item, when it is the first of style 200h, sits flush right.
    if (lastButton >= 0 && lastButton == md->count - 1 && !unbounded) {
        MenuItemEntry* e = VuMenuEntry(md, lastButton);
        // Alone in its row it fills the whole width. Otherwise it moves to the right edge and the
        // previous item's highlight is stretched to meet it: with right 300 and a width of 40 it
        // starts at 260.
        bool alone = lastButton == 0 || VuMenuEntry(md, lastButton - 1)->y != e->y;
        if (alone) {
            e->x = (int16_t)ml;
            e->cx = e->highlightWidth = (int16_t)(right - ml);
        } else {
            e->x = (int16_t)(right - e->cx);
            e->highlightWidth = e->cx;
            MenuItemEntry* prev = VuMenuEntry(md, lastButton - 1);
            prev->highlightWidth = (int16_t)(e->x - prev->x);
        }
    }
    *outW = width;
    *outH = s.cyb + sum;
}

// Columns from top to bottom, y counted from the top until the end.
void layPullDown(PresSpace* ps, MenuData* md, const Sizes& s, int32_t* outW, int32_t* outH) {
    int32_t A = md->avgWidth;
    int32_t x = s.cxb, tallest = 0;
    // One pass per column. The search for the end starts after the first item, so a break style on
    // that item does not make an empty column.
    for (int32_t first = 0; first < md->count;) {
        int32_t last = first + 1;
        while (last < md->count &&
               !(VuMenuEntry(md, last)->style & (MIS_BREAK | MIS_BREAKSEPARATOR)))
            last++;
        int32_t left = 0, rightW = 0;
        bool wide = false;
        int32_t y = s.cyb;
        for (int32_t i = first; i < last; i++) {
            MenuItemEntry* e = VuMenuEntry(md, i);
            int32_t w, h;
            itemSize(ps, md, i, s, &w, &h);
            // The left part has room for the check mark, the right part for the arrow. Each column
            // takes the widest of both, which is what lines up the accelerator texts.
            int32_t l = w + s.cw, r = s.aw;
            if (e->style & MIS_TEXT) {
                const char* t = VuMenuEntryText(md, i);
                const char* tab = strchr(t, '\t');
                if (tab) r += textWidth(ps, md, (int32_t)strlen(tab + 1), tab + 1);
            }
            if (e->style & MIS_SUBMENU) {
                r += A / 2 + s.aw;
                wide = true;
            }
            if (r > s.aw) wide = true;
            if (l > left) left = l;
            if (r > rightW) rightW = r;
            if ((e->style & MIS_BUTTONSEPARATOR) && i > first &&
                !(VuMenuEntry(md, i - 1)->style & MIS_BUTTONSEPARATOR)) {
                bool firstButton = true;
                for (int32_t k = first; k < i; k++)
                    if (VuMenuEntry(md, k)->style & MIS_BUTTONSEPARATOR) firstButton = false;
                // The first button-style item after ordinary ones gets a gap of five borders above
                // it. The gap is added to the previous item's rowHeight, so that item's row covers
                // the space.
                if (firstButton) {
                    VuMenuEntry(md, i - 1)->rowHeight += (int16_t)(5 * s.cyb);
                    y += 5 * s.cyb;
                }
            }
            setRect(e, x, y, 0, h);
            e->rowHeight = (int16_t)h;
            y += h;
        }
        // One average width of air between the parts, needed only when some right part holds more
        // than the arrow's room.
        if (wide) left += A;
        // A second pass, because the column's width is known only after its last item was
        // measured.
        for (int32_t i = first; i < last; i++) {
            MenuItemEntry* e = VuMenuEntry(md, i);
            e->cx = e->highlightWidth = (int16_t)(left + rightW);
            e->leftWidth = (int16_t)left;
        }
        if (y > tallest) tallest = y;
        x += left + rightW + s.cxb;
        first = last;
    }
    int32_t height = tallest + s.cyb;
    // The last item of each column reaches down to the bottom border.
    for (int32_t i = 0; i < md->count; i++) {
        MenuItemEntry* e = VuMenuEntry(md, i);
        MenuItemEntry* n = VuMenuEntry(md, i + 1);
        // With a two-item column of 18 each, the height is 1 + 36 + 1 = 38. A lone item in the
        // next column, at y 1, gets rowHeight 38 - 1 - 1 = 36.
        if (!n || (n->style & (MIS_BREAK | MIS_BREAKSEPARATOR)))
            e->rowHeight = (int16_t)(height - s.cyb - e->y);
    }
    *outW = md->count ? x : s.cxb * 2;
    *outH = md->count ? height : s.cyb * 2;
}

}  // namespace

// Fills the measures used for item sizes and clears the stale mark, whether they came from the
// font or from the fallback.
void VuMenuRefreshMetrics(WindowRec* w, MenuData* md) {
    FontMetrics m;
    PresSpace* ps = VuGetPresSpace(w->handle);
    bool got = ps && GfxQueryFontMetrics(ps, sizeof m, &m);
    if (ps) VuReleasePresSpace(ps);
    if (got) {
        md->avgWidth = m.avg_width;
        md->maxBaselineExt = m.cell_height;
        md->maxDescender = m.max_descender;
        md->externalLeading = m.external_leading;
        md->underscoreSize = m.underscore_size;
        md->underscorePos = m.underscore_pos;
    } else {
        // No font layer: the system font's measures from start-up.
        md->avgWidth = g_vu.metrics.charWidth ? g_vu.metrics.charWidth : 8;
        // Zero start-up values are replaced, so texts never get a height of 0; from 16 the
        // descender becomes 4.
        md->maxBaselineExt = g_vu.metrics.lineHeight ? g_vu.metrics.lineHeight : 16;
        md->maxDescender = md->maxBaselineExt / 4;
        md->externalLeading = g_vu.metrics.externalLeading;
        md->underscoreSize = 1;
        md->underscorePos = 1;
    }
    md->state &= ~MD_METRICS_STALE;
}

// On entry cx and cy hold the size offered, on return the size needed. For a bar the returned
// height may exceed the one offered, which is how it asks for more room.
void VuMenuLayout(WindowRec* w, MenuData* md, int32_t* cx, int32_t* cy) {
    bool bar = isBar(md);
    bool kindSame = ((md->state & MD_LAID_OUT_AS_BAR) != 0) == bar;
    // Nothing is done when the kind and the size match the last layout; the entries are then
    // already turned round and must not be turned twice.
    if (md->width != -1 && kindSame && *cx == md->width && *cy == md->height) return;
    if (md->state & MD_METRICS_STALE) VuMenuRefreshMetrics(w, md);
    if (!kindSame)  // a text is measured whole in bars, up to its tab in pull-downs
        for (int32_t i = 0; i < md->count; i++) VuMenuEntry(md, i)->textWidth = -1;
    Sizes s = sizes();
    PresSpace* ps = VuGetPresSpace(w->handle);
    int32_t width, height;
    if (bar)
        layBar(ps, md, s, *cx, &width, &height);
    else
        layPullDown(ps, md, s, &width, &height);
    if (ps) VuReleasePresSpace(ps);
    // A bar given less height than it needs keeps its rows against the top
    // of what it has.
    int32_t convert = (bar && *cy >= 0 && *cy < height) ? *cy : height;
    for (int32_t i = 0; i < md->count; i++) {
        MenuItemEntry* e = VuMenuEntry(md, i);
        e->y = (int16_t)(convert - e->y - e->cy);
    }
    md->state = bar ? md->state | MD_LAID_OUT_AS_BAR : md->state & ~MD_LAID_OUT_AS_BAR;
    *cx = width;
    *cy = height;
    md->width = width;
    // Keeps the height the rectangles were turned round for, not the one returned, so the early
    // exit compares with what was really used.
    md->height = convert;
}

// Measured down from the item's top edge, so an enlarged rowHeight grows downwards: y 19, cy 18
// and rowHeight 36 give top 37 and bottom 1. An unknown index gives an empty rectangle.
Rect VuMenuHighlightRect(MenuData* md, int32_t i) {
    MenuItemEntry* e = VuMenuEntry(md, i);
    if (!e) return {0, 0, 0, 0};
    int32_t top = e->y + e->cy;
    return {e->x, top - e->rowHeight, e->x + e->highlightWidth, top};
}

void VuMenuRelayout(WindowRec* w) {
    MenuData* md = VuMenuDataOf(w);
    if (!md) return;
    md->width = -1;
    // A hidden menu only gets the mark; its new layout waits for the next VuMenuLayout.
    if (!(w->style & VU_STYLE_VISIBLE)) return;
    VuHandle h = w->handle;
    // The size of a frame's bar depends on the frame, so the owner is asked to arrange its parts
    // again.
    if (isFrameBar(md) && isBar(md)) {
        if (w->owner) VuSendToRec(w->owner, VM_REFORMATFRAME, 4, 0);
    } else {
        PositionRec r;
        memset(&r, 0, sizeof r);
        r.flags = VU_POS_SIZE | VU_POS_MOVE | VU_POS_SHOW;
        r.cx = w->cx;
        r.cy = w->cy;
        r.x = w->x;
        r.y = w->y;
        r.window = h;
        // The menu's own answer to this message puts the new size into r. The window is looked up
        // again afterwards because it may be gone.
        VuSendToRec(w, VM_ADJUSTPOSITION, (uint32_t)(uintptr_t)&r, 0);
        if (!(w = VuWindowOf(h))) return;
        // The edge facing away from the owner stays where it is.
        int32_t x = (md->state & MD_FLIPPED_LEFT) ? w->x + w->cx - r.cx : w->x;
        // With y counted upwards, the top stays put by default: y 100, height 50 and new height 70
        // give y 80, and the top remains at 150. Opened upwards, the bottom stays instead.
        int32_t y = (md->state & MD_OPENED_UP) ? w->y : w->y + w->cy - r.cy;
        // VU_POS_NOADJUST, since the size has already been through the adjustment above.
        VuSetWindowPos(h, 0, x, y, r.cx, r.cy, VU_POS_MOVE | VU_POS_SIZE | VU_POS_NOADJUST);
    }
    if (VuWindowOf(h)) VuInvalidateRect(h, nullptr, 0);
}

// Returns -1 when the window is not a menu or is hidden, and -2 when no item lies under the point.
// Separators and disabled items are returned like others, so the caller must check the kind.
int32_t VuMenuItemAt(WindowRec* w, int32_t x, int32_t y) {
    MenuData* md = VuMenuDataOf(w);
    if (!md || !(w->style & VU_STYLE_VISIBLE)) return -1;
    if (x < 0 || y < 0 || x >= w->cx || y >= w->cy) return -2;
    Sizes s = sizes();
    for (int32_t i = 0; i < md->count; i++) {
        MenuItemEntry* e = VuMenuEntry(md, i);
        // An item's area is widened by one border to the right and the top. Where that overlaps
        // the item above it in a column, the lower index wins.
        if (x >= e->x && x < e->x + e->cx + s.cxb && y >= e->y && y < e->y + e->cy + s.cyb)
            return i;
    }
    return -2;
}
