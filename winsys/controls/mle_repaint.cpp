// The multi-line edit control's repaint after an edit: changed rows are drawn
// again from the edited offset, and new or removed rows move the pixels of
// the rows below with one block transfer, so that only the rows that come
// into view are drawn. Rows still carry the states the re-wrap left (dead
// rows take no room any more, new rows do).
#include "gfx_draw.h"
#include "mle_internal.h"
#include "vu_paint.h"

namespace {

bool IsLast(const MleRow* r) { return r->next == r; }
bool Drawing(const MleInstance* inst) { return inst->ps && !(inst->state & MLE_ST_DRAWINGOFF); }
int32_t RowEnd(const MleRow* r) { return r->start + r->length; }

// The bottom edge of r in the edited layout; false when r lies outside the
// view below (rows above the top row are never asked for).
bool RowBottom(MleInstance* inst, const MleRow* r, int32_t* bottom) {
    int32_t y = inst->textRect.top;
    for (MleRow* q = inst->topRow;; q = q->next) {
        if (q == r) {
            *bottom = y - inst->lineHeight;
            return y > inst->textRect.bottom;
        }
        if (q->state != MLE_ROW_DEAD) y -= inst->lineHeight;
        if (y <= inst->textRect.bottom || IsLast(q)) return false;
    }
}

// Row r drawn with its bottom edge at bottom, from a line offset on.
void DrawAt(MleInstance* inst, MleRow* r, int32_t bottom, int32_t offset) {
    MleLine* line = CtlMleFindLine(inst, r->line);
    if (offset <= r->start) {
        const Rect box = {inst->textRect.left, bottom, inst->textRect.right,
                          bottom + inst->lineHeight};
        GfxFillRect(inst->ps, &box, inst->backColour);
        const Point at = {inst->textRect.left - inst->hscroll, bottom + inst->descender};
        CtlMleDrawRow(inst, &at, r, line->text);
        return;
    }
    const MlePosition p = {r, (int16_t)offset};
    Point pt = {CtlMlePositionX(inst, &p), bottom + inst->descender};
    Rect box = {pt.x, bottom, inst->textRect.right, bottom + inst->lineHeight};
    if (box.left < inst->textRect.left) box.left = inst->textRect.left;
    if (box.left < box.right) GfxFillRect(inst->ps, &box, inst->backColour);
    int32_t end = RowEnd(r);
    if (end == line->length) end--;  // a line's CR is not drawn
    if (end > offset) CtlMleDrawRun(inst, &pt, end - offset, line->text + offset);
}

// Moves the text rectangle's pixels below top by dy (negative: down); what
// could not be moved is given to the next paint.
void MovePixels(MleInstance* inst, int32_t top, int32_t dy) {
    const Rect area = {inst->textRect.left, inst->textRect.bottom, inst->textRect.right, top};
    if (area.top <= area.bottom) return;
    Rect exposed;
    const int32_t kind =
        VuScrollWindow(inst->window, 0, dy, &area, &inst->textRect, nullptr, &exposed, 0);
    if (kind == RGN_COMPLEX) {
        VuInvalidateRect(inst->window, &exposed, 0);
    } else if (exposed.left < exposed.right && exposed.bottom < exposed.top) {
        GfxFillRect(inst->ps, &exposed, inst->backColour);
    }
}

// Draws every row from r on whose box meets the strip [from, to) of the
// view. With skipNew, new rows further down are not on the screen yet (their
// own step moves the pixels for them), so they take no room.
void DrawStrip(MleInstance* inst, MleRow* r, int32_t bottom, int32_t from, int32_t to,
               bool skipNew) {
    for (;;) {
        if (r->state != MLE_ROW_DEAD && !(skipNew && r->state == MLE_ROW_NEW)) {
            if (bottom < to && bottom + inst->lineHeight > from) DrawAt(inst, r, bottom, r->start);
            bottom -= inst->lineHeight;
        }
        if (IsLast(r) || bottom + inst->lineHeight <= inst->textRect.bottom) return;
        r = r->next;
    }
}

}  // namespace

MleRow* CtlMleShiftRows(MleInstance* inst, MleRow* p, MleLine* line, int32_t dy) {
    (void)line;
    MleRow* r = p;
    int32_t bottom;
    if (!RowBottom(inst, p, &bottom)) return p;
    const int32_t top = bottom + inst->lineHeight;
    if (dy < 0) {
        // New rows: the pixels from p's top down move down, the new rows fill the gap.
        MovePixels(inst, top, dy);
        for (int32_t n = -dy / inst->lineHeight; n > 0; n--) {
            DrawAt(inst, r, bottom, r->start);
            bottom -= inst->lineHeight;
            if (IsLast(r) || bottom + inst->lineHeight <= inst->textRect.bottom) break;
            r = r->next;
        }
        CtlMleBottomRow(inst);
        return r;
    }
    // Removed rows: the pixels below them move up over them; what comes into
    // view at the bottom is drawn.
    const int32_t b = inst->textRect.bottom;
    int32_t from = b, to;
    if (top - dy > b) {
        MovePixels(inst, top - dy, dy);
        // What the moved pixels did not cover comes from the rows below.
        to = b + dy < top ? b + dy : top;
        const Rect gap = {inst->textRect.left, b, inst->textRect.right, to};
        GfxFillRect(inst->ps, &gap, inst->backColour);
    } else {
        to = top;
        const Rect gap = {inst->textRect.left, b, inst->textRect.right, top};
        GfxFillRect(inst->ps, &gap, inst->backColour);
    }
    while (r->state == MLE_ROW_DEAD && !IsLast(r)) r = r->next;
    if (r->state != MLE_ROW_DEAD) DrawStrip(inst, r, bottom, from, to, true);
    CtlMleBottomRow(inst);
    return r;
}

MleRow* CtlMleRedrawDeadTail(MleInstance* inst, MleRow* r) {
    int32_t rows = 0;
    MleRow* q = r;
    for (; q->state == MLE_ROW_DEAD; q = q->next) {
        rows++;
        if (IsLast(q)) break;
    }
    CtlMleShiftRows(inst, r, nullptr, rows * inst->lineHeight);
    return q;
}

void CtlMleRedrawDown(MleInstance* inst, MleRow* r) {
    int32_t bottom;
    if (Drawing(inst) && RowBottom(inst, r, &bottom))
        DrawStrip(inst, r, bottom, inst->textRect.bottom, inst->textRect.top, false);
}

MleRow* CtlMleRepaintFrom(MleInstance* inst, MleRow* p, MleLine* line, int follow, int32_t offset) {
    MleRow* r = p;
    bool first = true;
    for (;;) {
        if (!follow && r->line != line->number && r->state != MLE_ROW_DEAD) return r;
        int32_t bottom;
        if (!RowBottom(inst, r, &bottom)) return r;  // below the view: nothing more shows
        if (r->state == MLE_ROW_NEW) {
            int32_t n = 0;
            MleRow* q = r;
            for (; q->state == MLE_ROW_NEW; q = q->next) {
                n++;
                if (IsLast(q)) break;
            }
            CtlMleShiftRows(inst, r, line, -n * inst->lineHeight);
            if (q->state == MLE_ROW_NEW) return q;
            r = q;
        } else if (r->state == MLE_ROW_DEAD) {
            MleRow* q = CtlMleRedrawDeadTail(inst, r);
            if (q->state == MLE_ROW_DEAD) return q;
            r = q;
        } else {
            int32_t from = r->start;
            if (first) {
                const int32_t moved = r->state < 0 ? -r->state : r->state;
                from = offset;
                if (from > RowEnd(r) - moved) from = RowEnd(r) - moved;
                if (from < r->start) from = r->start;
            }
            DrawAt(inst, r, bottom, from);
            if (IsLast(r)) return r;
            // An unchanged row ends the repaint, unless rows were added or
            // removed right after it.
            const int16_t next = r->next->state;
            if (r->state == MLE_ROW_SAME && next != MLE_ROW_NEW && next != MLE_ROW_DEAD) {
                if (!follow) return r;
                // Past the edited line: unchanged rows keep their pixels up
                // to the lines that were removed.
                while (!IsLast(r) && r->next->state == MLE_ROW_SAME) r = r->next;
                if (IsLast(r)) return r;
            }
            r = r->next;
        }
        first = false;
    }
}

int CtlMleRepaintDeleted(MleInstance* inst) {
    // The top row removed: the view starts again at the cursor's line.
    if (inst->topRow->state != MLE_ROW_DEAD) return 0;
    inst->state |= MLE_ST_FULLREPAINT;
    inst->topRow = inst->cursor.row;
    return 1;
}

MleRow* CtlMleRepaintEdit(MleInstance* inst, MleRow* r, MleLine* line, int follow, int32_t offset) {
    if (!Drawing(inst)) return r;
    // Pixels waiting for a paint would move with the rows: paint all instead.
    Rect pending;
    const bool waiting = VuQueryUpdateRect(inst->window, &pending) &&
                         pending.left < pending.right && pending.bottom < pending.top;
    if (CtlMleRepaintDeleted(inst) || waiting || r->number < inst->topRow->number) {
        inst->state |= MLE_ST_FULLREPAINT;
        return r;
    }
    return CtlMleRepaintFrom(inst, r, line, follow, offset);
}

void CtlMleFinishEdit(MleInstance* inst) {
    if (!(inst->state & MLE_ST_FULLREPAINT)) return;
    CtlMleBottomRow(inst);
    if (!(inst->state & MLE_ST_DRAWINGOFF)) VuInvalidateRect(inst->window, &inst->textRect, 0);
}
