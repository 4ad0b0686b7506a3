// The multi-line edit control's painting: the frame and margins, the visible
// rows with tab stops, characters scrolled far to the left skipped before any
// text call, and the selection shown by inverting rectangles.
#include "font.h"
#include "gfx_draw.h"
#include "gfx_region.h"
#include "mle_internal.h"

namespace {

const uint8_t kCR = 13, kTab = 9;

// The last row links to itself, not to null, so each walk over the rows has to test this before it
// follows next.
bool IsLast(const MleRow* r) { return r->next == r; }
// An unset width of 0 becomes 1 because NextStop divides by it.
int32_t TabWidth(const MleInstance* inst) { return inst->tabWidth ? inst->tabWidth : 1; }

// Bytes of the character at i of a run of end bytes (never a CR taken along).
int32_t CharLen(const MleInstance* inst, const char* t, int32_t i, int32_t end) {
    // A lead byte that ends the run, or stands before a CR, counts as one byte, so a walk moves on
    // at each step without passing end.
    return inst->leadTable[(uint8_t)t[i]] && i + 1 < end && (uint8_t)t[i + 1] != kCR ? 2 : 1;
}

// The row's bytes that are drawn: a line's final CR is not.
int32_t DrawnLength(MleInstance* inst, const MleRow* r, const MleLine* line) {
    // Row starts count from the start of the line, so the row that reaches line->length holds the
    // CR. An empty line has length 1 and draws 0 bytes.
    const int32_t end = r->start + r->length;
    return end == line->length ? r->length - 1 : r->length;
}

// The next tab stop after x (window coordinates).
int32_t NextStop(MleInstance* inst, int32_t x) {
    const int32_t left = inst->textRect.left, tab = TabWidth(inst);
    // Stops belong to the text, not the window, so hscroll is added before the division and taken
    // off after it. With left 4, tab 30, hscroll 10 and x 24 the text is at 30, exactly on a stop,
    // and moves on to 60, window x 54.
    return left + tab * ((inst->hscroll + x - left) / tab + 1) - inst->hscroll;
}

bool Visible(MleInstance* inst, const MleRow* r) {
    return inst->topRow && inst->bottomRow && r->number >= inst->topRow->number &&
           r->number <= inst->bottomRow->number;
}

}  // namespace

void CtlMleSetClip(MleInstance* inst, const Rect* rect) {
    if (!inst->ps) return;
    // The region is deselected before its rectangle is changed. A null rect stops here and leaves
    // drawing unclipped, which the margins outside the text rectangle need.
    GfxSetClipRegion(inst->ps, 0, nullptr);
    if (!rect || !inst->clipRegion) return;
    GfxSetRegion(inst->ps, inst->clipRegion, 1, rect);
    GfxSetClipRegion(inst->ps, inst->clipRegion, nullptr);
}

// Measures characters from *x on and returns the first whose right edge passes the text
// rectangle's left, with *x and *count moved to match. When none reaches the view, *count becomes
// 0.
const char* CtlMleSkipHidden(MleInstance* inst, const char* text, int32_t* count, int32_t* x) {
    const int32_t left = inst->textRect.left;
    int32_t i = 0, at = *x;
    while (i < *count) {
        // A piece of at most 255 bytes on a character boundary.
        int32_t end = i;
        while (end < *count) {
            const int32_t n = CharLen(inst, text, end, *count);
            // Positions are read up to index end - i, so charPos needs one entry more than the
            // piece has bytes.
            if (end + n - i > (int32_t)MLE_POS_PIECE) break;
            end += n;
        }
        const Point origin = {0, 0};
        if (!GfxQueryCharStringPosAt(inst->ps, &origin, 0, end - i, text + i, nullptr,
                                     inst->charPos))
            break;
        for (int32_t j = 0; j < end - i;) {
            const int32_t n = CharLen(inst, text + i, j, end - i);
            // Only differences between positions are used, so each piece can be measured from 0
            // while at carries the true x. A tab's width in the font is ignored.
            const int32_t next = (uint8_t)text[i + j] == kTab
                                     ? NextStop(inst, at)
                                     : at + inst->charPos[j + n].x - inst->charPos[j].x;
            // A character cut by the left edge counts as visible: with left 4, at 1 and next 6 it
            // is returned with *x = 1, and the clip region trims it.
            if (next > left) {
                *count -= i + j;
                *x = at;
                return text + i + j;
            }
            at = next;
            j += n;
        }
        i = end;
    }
    *x = at;
    *count = 0;
    return text + i;
}

void CtlMleDrawRun(MleInstance* inst, Point* pt, int32_t count, const char* text) {
    if (!inst->ps || count <= 0) return;
    // Skipping costs a measurement, so it waits until the hidden part is wider than the right
    // edge; less than that is left to clipping. With left 4, right 200 and hscroll 900, pt->x is
    // -896 and 900 > 200 skips.
    if (inst->textRect.left - pt->x > inst->textRect.right) {
        text = CtlMleSkipHidden(inst, text, &count, &pt->x);
        if (count <= 0) return;
    }
    // The limit, set in Size, applies after the skip, so it counts from the first visible
    // character.
    if (count > inst->maxTextBytes)
        count = CtlMleClipToChar(inst->leadTable, text, inst->maxTextBytes, 0);
    for (int32_t i = 0; i < count;) {
        if ((uint8_t)text[i] == kTab) {
            pt->x = NextStop(inst, pt->x);
            i++;
            continue;
        }
        int32_t end = i;
        while (end < count && (uint8_t)text[end] != kTab) end++;
        for (int32_t k = i; k < end;) {
            int32_t n = end - k;
            if (n > (int32_t)MLE_MEASURE_PIECE)
                n = CtlMleClipToChar(inst->leadTable, text + k, MLE_MEASURE_PIECE, 0);
            GfxDrawCharStringAt(inst->ps, pt, n, text + k);
            // The next piece starts where the font ended this one.
            GfxQueryCurrentPosition(inst->ps, pt);
            k += n;
        }
        i = end;
    }
}

void CtlMleDrawRow(MleInstance* inst, const Point* at, MleRow* row, const char* text) {
    MleLine* line = CtlMleFindLine(inst, row->line);
    // A copy, as CtlMleDrawRun moves the point and at->y is still needed for the selection box.
    Point pt = *at;
    CtlMleDrawRun(inst, &pt, DrawnLength(inst, row, line), text + row->start);
    if (!(inst->state & MLE_ST_SELSHOWN) || CtlMleSamePos(&inst->cursor, &inst->anchor)) return;
    MlePosition a = inst->anchor, b = inst->cursor;
    CtlMleOrderPos(&a, &b);
    if (row->number < a.row->number || row->number > b.row->number) return;
    // For a selection from row 0 offset 2 to row 2 offset 3, row 0 is inverted from 2 to its drawn
    // end, row 1 whole, and row 2 up to 3. A row where only the CR is selected gives an empty
    // span.
    const int32_t from = a.row == row ? a.offset : row->start;
    const int32_t to = b.row == row ? b.offset : row->start + DrawnLength(inst, row, line);
    if (to <= from) return;
    const MlePosition pf = {row, (int16_t)from}, pt2 = {row, (int16_t)to};
    Rect r;
    r.left = CtlMlePositionX(inst, &pf);
    r.right = CtlMlePositionX(inst, &pt2);
    if (r.left < inst->textRect.left) r.left = inst->textRect.left;
    if (r.right > inst->textRect.right) r.right = inst->textRect.right;
    // y is the baseline and grows upwards: at y 100 with descender 4 and line height 16 the box
    // runs from 96 to 112.
    r.bottom = at->y - inst->descender;
    r.top = r.bottom + inst->lineHeight;
    if (r.left < r.right) GfxInvertRect(inst->ps, &r);
}

int CtlMleDrawFrom(MleInstance* inst, MleRow* row, const char* text, int32_t offset) {
    if (!inst->ps) return 0;
    MleLine* line = CtlMleFindLine(inst, row->line);
    const MlePosition p = {row, (int16_t)offset};
    Point pt;
    CtlMlePositionPoint(inst, &p, &pt);
    Rect r = {pt.x, pt.y - inst->descender, inst->textRect.right,
              pt.y - inst->descender + inst->lineHeight};
    // Only the fill is cut to the text rectangle; the text still starts at its true x, which may
    // lie left of it.
    if (r.left < inst->textRect.left) r.left = inst->textRect.left;
    if (r.left < r.right) GfxFillRect(inst->ps, &r, inst->backColour);
    const int32_t end = row->start + DrawnLength(inst, row, line);
    if (end > offset) CtlMleDrawRun(inst, &pt, end - offset, text + offset);
    return 1;
}

// Inverting is its own inverse, so the same call shows and hides a range. The ends may come in
// either order.
void CtlMleInvertRange(MleInstance* inst, const MlePosition* pa, const MlePosition* pb) {
    if (!(inst->state & MLE_ST_SELSHOWN) || !inst->ps) return;
    MlePosition a = *pa, b = *pb;
    CtlMleOrderPos(&a, &b);
    if (CtlMleSamePos(&a, &b)) return;
    const int32_t topN = inst->topRow->number, bottomN = inst->bottomRow->number;
    if ((a.row->number < topN && b.row->number < topN) ||
        (a.row->number > bottomN && b.row->number > bottomN))
        return;
    for (MleRow* r = a.row;; r = r->next) {
        if (Visible(inst, r) && r->state != MLE_ROW_DEAD) {
            MleLine* line = CtlMleFindLine(inst, r->line);
            const int32_t rowLeft = inst->textRect.left - inst->hscroll;
            Rect box;
            if (r == a.row) {
                box.left = CtlMlePositionX(inst, &a);
            } else {
                box.left = rowLeft;
            }
            if (r == b.row) {
                box.right = CtlMlePositionX(inst, &b);
            } else {
                const MlePosition e = {r, (int16_t)(r->start + DrawnLength(inst, r, line))};
                box.right = CtlMlePositionX(inst, &e);
            }
            if (box.left < inst->textRect.left) box.left = inst->textRect.left;
            if (box.right > inst->textRect.right) box.right = inst->textRect.right;
            const MlePosition rp = {r, r->start};
            box.bottom = CtlMleRowY(inst, &rp, 1) - inst->descender;
            box.top = box.bottom + inst->lineHeight;
            if (box.left < box.right) GfxInvertRect(inst->ps, &box);
        }
        if (r == b.row || IsLast(r)) break;
    }
    if (inst->state & MLE_ST_HSCROLLNOTIFY) {
        // Cleared before the owner is told, so a call back into here from its handler does not
        // notify twice.
        inst->state &= ~MLE_ST_HSCROLLNOTIFY;
        CtlMleNotify(inst->window, MLEN_SHIFT, (uint32_t)inst->hscroll);
    }
    if (inst->state & MLE_ST_VSCROLLNOTIFY) {
        inst->state &= ~MLE_ST_VSCROLLNOTIFY;
        CtlMleNotify(inst->window, MLEN_TOPROW, (uint32_t)inst->topRow->number);
    }
}

void CtlMleShowSel(MleInstance* inst) {
    // The flag goes up before inverting, and in CtlMleHideSel comes down after it, because
    // CtlMleInvertRange does nothing without it.
    inst->state |= MLE_ST_SELSHOWN;
    CtlMleInvertRange(inst, &inst->anchor, &inst->cursor);
}

void CtlMleHideSel(MleInstance* inst) {
    CtlMleInvertRange(inst, &inst->anchor, &inst->cursor);
    inst->state &= ~MLE_ST_SELSHOWN;
}

void CtlMleDrawBorder(MleInstance* inst) {
    WindowRec* w = VuWindowOf(inst->window);
    if (!w || !inst->ps) return;
    const Rect all = {0, 0, w->cx, w->cy};
    GfxDrawBorder(inst->ps, &all, 1, 1, -19, inst->backColour, BDR_OUTLINE_RAISED);
}

void CtlMleDrawFrame(MleInstance* inst) {
    if (!inst->ps) return;
    CtlMleSetClip(inst, nullptr);
    CtlMleFillFrame(inst);
    CtlMleSetClip(inst, &inst->textRect);
}

void CtlMleFillFrame(MleInstance* inst) {
    if (!inst->ps) return;
    const Rect* margins[4] = {&inst->leftMargin, &inst->bottomMargin, &inst->rightMargin,
                              &inst->topMargin};
    // A margin can be empty, as the side ones are when hMargin is 0.
    for (const Rect* m : margins)
        if (m->left < m->right && m->bottom < m->top) GfxFillRect(inst->ps, m, inst->backColour);
    const Rect& c = inst->cornerBox;
    if (c.left < c.right && c.bottom < c.top) GfxFillRect(inst->ps, &c, -42);
    if (inst->state & MLE_ST_BORDER) CtlMleDrawBorder(inst);
}

void CtlMleFinishPaint(MleInstance* inst, int full) {
    CtlMleBottomRow(inst);
    inst->state &= ~MLE_ST_FULLREPAINT;
    if (full || (inst->state & MLE_ST_VSCROLLNOTIFY)) CtlMleUpdateVScrollBar(inst);
    if (full || (inst->state & MLE_ST_HSCROLLNOTIFY)) CtlMleUpdateHScrollBar(inst);
}

void CtlMlePaint(MleInstance* inst, const Rect* u, int full) {
    if (inst->state & MLE_ST_DRAWINGOFF) {
        CtlMleFinishPaint(inst, full);
        return;
    }
    // Layout put off by a size or format change has to be done before rows are looked up by their
    // y.
    if (inst->formatFlags & MLE_FMT_LAYOUTPENDING) CtlMleLayoutAll(inst);
    if (full) {
        CtlMleHideCursor(inst);
        CtlMleDrawFrame(inst);
    }
    if (inst->ps) GfxFillRect(inst->ps, u, inst->backColour);
    // The top edge is exclusive, so the topmost pixel row is top - 1.
    MleRow* r = CtlMleRowAtY(inst, u->top - 1);
    while (r->state == MLE_ROW_DEAD && !IsLast(r)) r = r->next;
    if (r->state != MLE_ROW_DEAD && inst->ps) {
        const MlePosition p = {r, r->start};
        int32_t y = CtlMleRowY(inst, &p, 1);
        MleLine* line = CtlMleFindLine(inst, r->line);
        for (;;) {
            if (r->state != MLE_ROW_DEAD) {
                if (r->line != line->number) line = CtlMleFindLine(inst, r->line);
                const Point at = {inst->textRect.left - inst->hscroll, y};
                CtlMleDrawRow(inst, &at, r, line->text);
                y -= inst->lineHeight;
            }
            // y is already the next row's baseline. With bottom 4 and line height 16 the walk
            // stops at -12 or below, so a row whose baseline is under the edge but whose upper
            // part still shows is drawn. Dead rows take no height.
            if (IsLast(r) || y <= u->bottom - inst->lineHeight) break;
            r = r->next;
        }
    }
    CtlMleFinishPaint(inst, full);
}
