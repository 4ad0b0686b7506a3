// Painting of the static control, with the colours and font values read
// lazily before the first paint and after a colour change.
#include <string.h>

#include "ctl.h"
#include "ctl_static.h"
#include "font.h"
#include "gfx_bitmap.h"
#include "gfx_draw.h"

namespace {

constexpr int32_t kDisabledText = 8;  // colour index
// Style bits 7 to 15 go straight to the text drawing as its flags; the kind in the low four bits
// is masked off.
constexpr uint32_t kDrawFlags = 0xFF80;
constexpr uint32_t kLeadingFlag = 0x80;
constexpr uint32_t kGreyFlag = 0x1000;

// Fills the cached values that the painters use. The rectangle and frame kinds get their one
// colour in foreground, so StaticPaint needs no colour choice of its own; icons use neither
// colour.
void ReadValues(WindowRec* w, StaticData* d, PresSpace* ps) {
    int32_t background = VuIsParentDialog(w->handle) ? -34 : -20;
    d->lineColour = -19;
    switch (StaticKind(w)) {
        case SS_TEXT:
        case SS_GROUPBOX:
            d->foreground = -26;
            d->background = background;
            break;
        case SS_ICON:
        case SS_SYSICON: break;
        case SS_HALFTONERECT:
        case SS_HALFTONEFRAME: d->foreground = d->background = -24; break;
        case SS_BKGNDRECT:
        case SS_BKGNDFRAME: d->foreground = d->background = background; break;
        default:
            d->foreground = -19;
            d->background = background;
            break;
    }
    if (StaticKind(w) == SS_TEXT || StaticKind(w) == SS_GROUPBOX) {
        FontMetrics fm;
        // Zeroed first, so a failed query leaves zero metrics instead of stack contents.
        memset(&fm, 0, sizeof fm);
        GfxQueryFontMetrics(ps, (int32_t)sizeof fm, &fm);
        d->avgWidth = fm.avg_width;
        d->externalLeading = fm.external_leading;
        d->charHeight = fm.cell_height;
    }
}

void PaintText(WindowRec* w, StaticData* d, PresSpace* ps, Rect r) {
    uint32_t flags = (w->style & kDrawFlags) | DT_ERASERECT;
    int32_t fg = (w->style & VU_STYLE_DISABLED) ? kDisabledText : d->foreground;
    int32_t lineHeight = d->charHeight + ((w->style & kLeadingFlag) ? d->externalLeading : 0);
    int32_t length = d->text ? (int32_t)strlen(d->text) : 0;
    if (!length) {
        GfxFillRect(ps, &r, d->background);
        return;
    }
    // The first call erases the whole rectangle and returns how many characters it used, which is
    // where the next line starts.
    int32_t drawn = GfxDrawText(ps, length, d->text, &r, fg, d->background, flags);
    // Vertically centred or bottom-aligned text gets this one call even with word break; the loop
    // below can only move down from the top.
    if (!(flags & DT_WORDBREAK) || (flags & (DT_VCENTER | DT_BOTTOM))) return;
    while (drawn < length) {
        r.top -= lineHeight;
        // A line is drawn as long as its top lies inside. With a height of 50 and lines of 20, the
        // tops are 50, 30 and 10, so the third line is cut off; -10 ends the loop.
        if (r.top <= r.bottom) break;
        drawn += GfxDrawText(ps, length - drawn, d->text + drawn, &r, fg, d->background,
                             flags & ~DT_ERASERECT);
    }
}

void PaintGroupBox(WindowRec* w, StaticData* d, PresSpace* ps, const Rect& r) {
    uint32_t flags = (w->style & kDrawFlags) | DT_ERASERECT;
    if (w->style & VU_STYLE_DISABLED) flags |= kGreyFlag;
    // A nonzero captionEnd is the right edge of the caption last painted. It is reset here because
    // the early returns below draw no new one.
    if (d->captionEnd) {
        // The old caption goes before a new one is drawn.
        Rect old = {r.left, r.top - d->charHeight, d->captionEnd, r.top};
        GfxFillRect(ps, &old, d->background);
        d->captionEnd = 0;
    }
    Rect frame = r;
    // Lowers the top line to the middle of the caption: with r.top 80 and charHeight 16 it lies at
    // 72, while the caption spans 64 to 80.
    frame.top -= d->charHeight / 2;
    GfxDrawBorder(ps, &frame, 1, 1, d->lineColour, 0, 0x1120);
    if (!d->text || !*d->text) return;
    Rect box = r;
    // Measures without drawing: box shrinks to the extent of the text.
    GfxDrawText(ps, -1, d->text, &box, d->foreground, d->background, flags | DT_QUERYEXTENT);
    if (box.right <= box.left || box.top <= box.bottom) return;
    box.bottom = box.top - d->charHeight;
    const int32_t margin = 3 * d->avgWidth / 2;
    // Pads the caption by half an average width in total. With avgWidth 6 and text from 0 to 40,
    // margin is 9 and box becomes 6 to 49, three units wider than the text, which centring shares
    // out. A box that would pass the margin at the far side is cut there and not centred.
    if (!(flags & DT_RIGHT)) {
        box.left += d->avgWidth;
        box.right += margin;
        if (box.right > frame.right - margin)
            box.right = frame.right - margin;
        else
            flags |= DT_CENTER;
    } else {
        box.left -= margin;
        box.right -= d->avgWidth;
        if (box.left < frame.left + margin)
            box.left = frame.left + margin;
        else
            flags |= DT_CENTER;
    }
    // Must follow the border: erasing box removes the piece of the top line behind the caption.
    GfxDrawText(ps, -1, d->text, &box, d->foreground, d->background, flags);
    d->captionEnd = box.right;
}

void PaintBitmap(StaticData* d, PresSpace* ps, const Rect& r) {
    BitmapRec* bm = (BitmapRec*)d->handle;
    if (!bm) return;
    int32_t bw = bm->info.width, bh = bm->info.height;
    // The fill is needed only where the control is larger than the bitmap and would show around
    // it.
    if (r.right > bw || r.top > bh) GfxFillRect(ps, &r, d->background);
    Rect whole = {0, 0, bw, bh};
    // Centres the image: 20 x 12 in a 60 x 50 control goes to (20, 19). In a smaller control the
    // offsets turn negative and the edges fall outside.
    Point at = {(r.right - bw) / 2, (r.top - bh) / 2};
    GfxDrawBitmap(ps, bm, &whole, &at, d->foreground, d->background, 0);
}

}  // namespace

void StaticPaint(WindowRec* w, StaticData* d, PresSpace* ps) {
    // Values are read on the first paint and after a colour change has set the flag; other paints
    // reuse them.
    if (d->flags & STATIC_STALE) {
        ReadValues(w, d, ps);
        d->flags &= ~STATIC_STALE;
    }
    const Rect r = {0, 0, w->cx, w->cy};
    switch (StaticKind(w)) {
        case SS_TEXT: PaintText(w, d, ps, r); break;
        case SS_GROUPBOX: PaintGroupBox(w, d, ps, r); break;
        case SS_ICON:
        case SS_SYSICON:
            if (d->handle)
                GfxDrawPointer(ps, (w->cx - g_vu.metrics.sysValues[2]) / 2,
                               (w->cy - g_vu.metrics.sysValues[3]) / 2, (BitmapRec*)d->handle,
                               (w->style & VU_STYLE_DISABLED) ? 1 : 0);
            break;
        case SS_BITMAP: PaintBitmap(d, ps, r); break;
        case SS_FGNDRECT:
        case SS_HALFTONERECT:
        case SS_BKGNDRECT: GfxFillRect(ps, &r, d->foreground); break;
        case SS_FGNDFRAME:
        case SS_HALFTONEFRAME:
        case SS_BKGNDFRAME:
            // Draws just the outline, so what lies inside the frame stays as it was.
            GfxDrawBorder(ps, &r, g_vu.sysValues[26], g_vu.sysValues[27], d->foreground, 0, 0);
            break;
        default: break;
    }
}
