// The button's colours, font values, caption placement, focus cursor and
// painting.
#include <string.h>

#include "ctl.h"
#include "ctl_button.h"
#include "font.h"
#include "gfx_bitmap.h"
#include "gfx_colour.h"
#include "gfx_draw.h"

namespace {

// Measures, places and draws the button. ButtonPaint finds a presentation space, lets
// ButtonRefresh bring font values, colours and caption position up to date, and then chooses the
// owner-drawn, the push button or the check box painter. The painters read what ButtonRefresh left
// in ButtonData, so it has to run first; ButtonMakeFocusCursor calls it for the same reason.
// Coordinates start at the bottom left, so bottom is the smaller value and moving down means
// subtracting.
constexpr int32_t kDisabledText = 8;  // colour index
constexpr int32_t kCheckedImageFace = -41;
constexpr int32_t kDefaultRing = -38;

int32_t ThinX() { return g_vu.sysValues[26]; }
int32_t ThinY() { return g_vu.sysValues[27]; }

// Takes n thin lines off each side: with lines one unit thick and n of 2, {0, 0, 80, 24} becomes
// {2, 2, 78, 22}.
void Shrink(Rect& r, int32_t n = 1) {
    r.left += n * ThinX();
    r.right -= n * ThinX();
    r.bottom += n * ThinY();
    r.top -= n * ThinY();
}

// The check-image sheet, system bitmap 48: the last of the kept bitmaps.
BitmapRec* CheckSheet() { return (BitmapRec*)g_vu.systemBitmaps[VU_SYSTEM_BITMAPS - 1]; }

void ReadColours(WindowRec* w, ButtonData* d, PresSpace* ps) {
    uint32_t selector = (w->style & VU_STYLE_DISABLED) ? 9 : 1;
    int32_t background = VuIsParentDialog(w->handle) ? -34 : -20;
    if (ButtonIsPush(d->style)) {
        VuQueryControlColors(w->handle, ps, 13, &d->borderColour, 0, -19, 0, 0x100);
        VuQueryControlColors(w->handle, ps, selector, &d->textColour, &d->faceColour, -18, -40,
                             0x101);
    } else {
        VuQueryControlColors(w->handle, ps, selector, &d->textColour, &d->faceColour, -18,
                             background, 0x100);
    }
    VuHandle parent = w->parent ? w->parent->handle : 0;
    // Asked of the parent, so that the outer edge of a push button matches the window behind it.
    VuQueryControlColors(parent, ps, 3, &d->parentBackground, 0, background, 0, 0x100);
    // Text and background are passed the other way round than for a normal check box, which makes
    // the highlighted box come out inverted.
    VuQueryControlColors(w->handle, ps, 5, &d->hiliteText, &d->hiliteBackground, background, -18,
                         0);
}

// Runs f with the text's mnemonic marker taken out.
template <class F>
void WithoutMarker(ButtonData* d, F f) {
    // The stored caption is changed while f runs and restored afterwards, so f must not keep the
    // pointer. Measuring with the marker in place would make the caption too wide.
    int32_t pos = d->mnemonicPos;
    size_t len = strlen(d->text);
    bool cut = pos >= 0 && (size_t)pos < len;
    if (cut) memmove(d->text + pos, d->text + pos + 1, len - (size_t)pos);
    f(d->text, (int32_t)strlen(d->text));
    if (cut) {
        memmove(d->text + pos + 1, d->text + pos, len - (size_t)pos);
        d->text[pos] = '~';
    }
}

}  // namespace

// Works out where the caption starts, taking an unknown width as 0. For a caption on its own,
// textY is the baseline: height 30, character height 16 and descender 3 give 15 / 2 + 3 = 10. For
// one below an image, textY is the bottom of the text cell: height 60, character height 16 and
// image height 32 give (60 - 50) / 2 = 5.
void ButtonPlaceText(WindowRec* w, ButtonData* d) {
    int32_t width = d->textWidth < 0 ? 0 : d->textWidth;
    int32_t lineY = (w->cy - d->charHeight + 1) / 2 + d->descender;
    if (ButtonIsPush(d->style)) {
        d->textX = (w->cx - width) / 2;
        if ((d->style & BTN_IMAGEBITS) && (d->style & BS_TEXTBELOW)) {
            d->textY = (w->cy - (d->charHeight + 2 + d->imageHeight)) / 2;
            if (d->textY < d->descender) d->textY = d->descender;
        } else {
            d->textY = lineY;
        }
    } else {
        d->textY = lineY;
        // The caption starts to the right of the check image, with half an average character as
        // the gap.
        d->textX = d->avgWidth / 2 + g_vu.metrics.cellCx;
    }
}

// Font values and text width go out of date separately: a style change makes the button stale but
// keeps the width, a new caption loses the width. Placement needs both, so it comes last.
void ButtonRefresh(WindowRec* w, ButtonData* d, PresSpace* ps) {
    if (!(d->state & BTN_STALE) && d->textWidth >= 0) return;
    if (d->state & BTN_STALE) {
        FontMetrics fm;
        memset(&fm, 0, sizeof fm);
        GfxQueryFontMetrics(ps, (int32_t)sizeof fm, &fm);
        d->avgWidth = fm.avg_width;
        d->charHeight = fm.cell_height;
        d->ascender = fm.max_ascender;
        d->descender = fm.max_descender;
        ReadColours(w, d, ps);
    }
    if (d->textWidth < 0) {
        // Without a text the width stays 0, which counts as known and is not measured again.
        d->textWidth = 0;
        if (d->text)
            WithoutMarker(
                d, [&](const char* t, int32_t n) { d->textWidth = VuQueryTextWidth(ps, t, n); });
    }
    ButtonPlaceText(w, d);
    d->state &= ~BTN_STALE;
}

void ButtonMakeFocusCursor(WindowRec* w, ButtonData* d) {
    if (d->state & BTN_STALE || d->textWidth < 0) {
        PresSpace* ps = VuGetPresSpace(w->handle);
        if (!ps) return;
        ButtonRefresh(w, d, ps);
        VuReleasePresSpace(ps);
    }
    Rect r = {0, 0, w->cx, w->cy};
    bool image = (d->style & BTN_IMAGEBITS) != 0;
    if (ButtonKind(d->style) == BS_USERBUTTON) {
        // the whole button
    } else if (!image || (d->style & BS_TEXTBELOW)) {
        // The frame goes around the text cell, and textY means different things here. With
        // ascender 13 and descender 3, a baseline of 10 gives 7 to 23, while a caption below an
        // image with textY 5 gives 5 to 21. One thin line is then added on each side.
        r = {d->textX, d->textY, d->textX + d->textWidth, d->textY + d->ascender};
        if (image)
            r.top += d->descender;
        else
            r.bottom -= d->descender;
        r.left -= ThinX();
        r.right += ThinX();
        r.bottom -= ThinY();
        r.top += ThinY();
    } else {
        r.left += 3 * ThinX();
        r.top -= 3 * ThinY();
        r.right -= 4 * ThinX();
        r.bottom += 4 * ThinY();
    }
    VuCreateCursor(w->handle, r.left, r.bottom, r.right - r.left, r.top - r.bottom,
                   VU_CURSOR_FRAME | 1, 0);
    VuShowCursor(w->handle, 1);
}

namespace {

void PaintCheck(WindowRec* w, ButtonData* d, PresSpace* ps, bool stateOnly) {
    const Rect r = {0, 0, w->cx, w->cy};
    bool disabled = (w->style & VU_STYLE_DISABLED) != 0;
    if (!stateOnly) {
        GfxFillRect(ps, &r, d->faceColour);
        if (d->text) {
            Rect t = r;
            t.left += d->textX;
            GfxDrawText(ps, -1, d->text, &t, disabled ? kDisabledText : d->textColour,
                        d->faceColour, DT_MNEMONIC | DT_VCENTER);
        }
    }
    BitmapRec* sheet = CheckSheet();
    int32_t cw = g_vu.metrics.cellCx, ch = g_vu.metrics.cellCy;
    // Without the sheet or a cell size the caption is still drawn, just without its box.
    if (!sheet || cw <= 0 || ch <= 0) return;
    bool hilite = (d->state & BTN_HILITE) != 0;
    // Columns run plain, checked, highlighted, checked and highlighted; check values 1 and 2 look
    // the same. The rows are turned into bottom-up coordinates: with cells 10 high, radio buttons
    // use 10 to 20 and check boxes 0 to 10.
    int32_t column = (hilite ? 2 : 0) + ((d->state & BTN_CHECKMASK) ? 1 : 0);
    int32_t row = ButtonIsRadio(d->style) ? 1 : 2;  // counted from the sheet's top
    Rect cell = {column * cw, (2 - row) * ch, (column + 1) * cw, (3 - row) * ch};
    Point at = {r.left, (w->cy - d->charHeight) / 2 + (d->charHeight - ch) / 2};
    GfxDrawBitmap(ps, sheet, &cell, &at, hilite ? d->hiliteBackground : d->textColour,
                  hilite ? d->hiliteText : d->faceColour, 0);
}

void DrawImage(WindowRec* w, ButtonData* d, PresSpace* ps, const Rect& b, bool pressed) {
    if (!d->image) return;
    bool caption = (d->style & BS_TEXTBELOW) != 0;
    // A pressed image moves one thin line right and down, hence the negative dy.
    int32_t dx = pressed ? ThinX() : 0, dy = pressed ? -ThinY() : 0;
    if (d->style & (BS_MINIICON | BS_ICON)) {
        int32_t y = caption ? d->textY + d->charHeight + 1 : (w->cy - d->imageHeight) / 2;
        GfxDrawPointer(ps, (w->cx - d->imageWidth) / 2 + dx, y + dy, (BitmapRec*)d->image, 0);
        return;
    }
    BitmapRec* bm = (BitmapRec*)d->image;
    int32_t bw = bm->info.width, bh = bm->info.height;
    int32_t x = (w->cx - bw) / 2 + dx;
    int32_t y = (caption ? d->textY + d->charHeight + 2 : (w->cy - bh) / 2) + dy;
    // Only the part inside the bevel is drawn.
    Rect src = {0, 0, bw, bh};
    // An example: a bitmap 50 wide in a window 40 wide starts at x = -5. With the inside running
    // from 4 to 36, src.left becomes 9 and src.right 41, and those 32 columns are drawn from 4.
    if (x < b.left) src.left += b.left - x;
    if (y < b.bottom) src.bottom += b.bottom - y;
    if (x + bw > b.right) src.right -= x + bw - b.right;
    if (y + bh > b.top) src.top -= y + bh - b.top;
    if (src.right <= src.left || src.top <= src.bottom) return;
    Point at = {x + src.left, y + src.bottom};
    GfxDrawBitmap(ps, bm, &src, &at, 7, 0, 0);
}

void PaintPush(WindowRec* w, ButtonData* d, PresSpace* ps, bool stateOnly) {
    bool image = (d->style & BTN_IMAGEBITS) != 0;
    bool isDefault = (d->style & BS_DEFAULT) != 0;
    bool check = !ButtonIsPush(d->style);
    // Image check boxes and radio buttons come here too and look pressed while they are checked,
    // not while they are highlighted.
    bool pressed = check ? (d->state & BTN_CHECKMASK) != 0 : (d->state & BTN_HILITE) != 0;
    int32_t face = check && pressed ? kCheckedImageFace : d->faceColour;
    const Rect r = {0, 0, w->cx, w->cy};
    Rect b = r;
    if (!stateOnly) {
        int32_t e = isDefault ? 1 : 2;
        GfxDrawBorder(ps, &b, e, e, d->parentBackground, d->parentBackground, 0x100);
        if (isDefault) {
            // The strips leave out the four corners, which keep the parent's background and make
            // the ring look rounded.
            const int32_t tx = ThinX(), ty = ThinY();
            const Rect strips[4] = {{b.left, b.bottom + ty, b.left + tx, b.top - ty},
                                    {b.right - tx, b.bottom + ty, b.right, b.top - ty},
                                    {b.left + tx, b.bottom, b.right - tx, b.bottom + ty},
                                    {b.left + tx, b.top - ty, b.right - tx, b.top}};
            for (const Rect& s : strips) GfxFillRect(ps, &s, kDefaultRing);
            Shrink(b);
            GfxDrawBorder(ps, &b, 1, 1, d->borderColour, 0, 0x100);
            Shrink(b);
        } else {
            if (!image) Shrink(b);
            GfxDrawBorder(ps, &b, ThinX(), ThinY(), d->borderColour, 0, 0);
            Shrink(b);
        }
    } else {
        // The outer edge is left alone, but b has to end up where the full painting leaves it: one
        // step in for an image button that is not the default, two for the others.
        Shrink(b);
        if (isDefault || !image) Shrink(b);
    }
    GfxDrawBorder(ps, &b, ThinX(), ThinY(), 0, face, pressed ? 0x8928 : 0x8528);
    Shrink(b, 2);
    if (image) DrawImage(w, d, ps, b, pressed);
    // An image button without BS_TEXTBELOW may still hold its resource id as text, which must not
    // show.
    if ((image && !(d->style & BS_TEXTBELOW)) || !d->text) return;
    Rect t = b;
    if (image) {
        t.bottom = d->textY;
        t.top = d->textY + d->charHeight;
    }
    uint32_t flags = 0x2500;
    // The alignment matters just when the caption is too wide; one that fits is centred whatever
    // was set.
    if (b.right - b.left < d->textWidth) {
        if (d->state & BTN_ALIGNLEFT)
            flags = 0x2400;
        else if (d->state & BTN_ALIGNRIGHT)
            flags = 0x2600;
    }
    if ((d->state & BTN_HILITE) && !(d->style & BS_NOMOVETEXT)) {
        t.left += ThinX();
        t.right += ThinX();
        t.bottom -= ThinY();
        t.top -= ThinY();
    }
    bool disabled = (w->style & VU_STYLE_DISABLED) != 0;
    GfxDrawText(ps, -1, d->text, &t, disabled ? kDisabledText : d->textColour, face, flags);
}

void PaintOwnerDrawn(WindowRec* w, ButtonData* d, PresSpace* ps) {
    uint32_t now = ((d->state & BTN_HILITE) ? (uint32_t)BUTTON_DRAW_HILITE : 0u) |
                   ((w->style & VU_STYLE_DISABLED) ? (uint32_t)BUTTON_DRAW_DISABLED : 0u) |
                   ((d->style & BS_DEFAULT) ? (uint32_t)BUTTON_DRAW_DEFAULT : 0u);
    // Filled before the state is overwritten, so the owner gets both the new drawing state and the
    // one last drawn. For this kind the bits of BTN_DRAWNMASK hold that state, not the text
    // alignment.
    ButtonOwnerDraw rec = {w->handle, (uint32_t)(uintptr_t)ps, now, d->state & BTN_DRAWNMASK};
    d->state = (d->state & ~BTN_DRAWNMASK) | now;
    VuHandle owner = VuQueryWindow(w->handle, VU_QW_OWNER);
    // The owner may destroy the window here, so the record is already up to date and is not used
    // afterwards.
    if (owner)
        VuSendMessage(owner, VM_CONTROLNOTIFY, (BUTTONN_PAINT << 16) | w->id,
                      (uint32_t)(uintptr_t)&rec);
}

}  // namespace

void ButtonPaint(WindowRec* w, ButtonData* d, PresSpace* given, bool stateOnly) {
    // A hidden button keeps its stale mark, and the values are read when it is next painted or
    // given a focus cursor.
    if (!VuIsWindowVisible(w->handle)) return;
    PresSpace* ps = given ? given : VuGetPresSpace(w->handle);
    if (!ps) return;
    ButtonRefresh(w, d, ps);
    uint32_t kind = ButtonKind(d->style);
    if (kind == BS_USERBUTTON) {
        PaintOwnerDrawn(w, d, ps);
    } else {
        if (kind == 0 || (d->style & BTN_IMAGEBITS))
            PaintPush(w, d, ps, stateOnly);
        else
            PaintCheck(w, d, ps, stateOnly);
        // Has to come after the painting it covers. Owner-drawn buttons are left out; their owner
        // is told of the disabled state instead.
        if (w->style & VU_STYLE_DISABLED) {
            // Greyed over: a halftone of the face colour.
            GfxSetColor(ps, d->faceColour);
            GfxSetBackColor(ps, d->faceColour);
            const Point corners[2] = {{0, 0}, {w->cx, w->cy}};
            GfxBitBlt(ps, 0, 2, corners, 0x80CA, 0);
        }
    }
    // A space that was handed in remains the caller's to end, as in VM_PAINT.
    if (!given) VuReleasePresSpace(ps);
}
