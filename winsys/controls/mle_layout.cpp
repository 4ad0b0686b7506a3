// The multi-line edit control's rows: lines wrapped to the wrap width (or one
// row per line), text measured with tab stops, and the conversions between
// window points, row positions and absolute text offsets.
#include <string.h>

#include <initializer_list>

#include "font.h"
#include "mle_internal.h"

namespace {

// Splits the control's text lines into a doubly linked list of display rows and maps between
// window points, row positions and text offsets. A full layout walks the lines and reuses the row
// records already there, while a re-wrap after an edit redoes one line and leaves dead and new
// rows marked until the fix-up pass frees and renumbers them. Both go through the same fit, break
// and measure helpers. The first row's prev and the last row's next point to themselves, and
// offsets in rows and positions count from the start of the line. Position comparisons and lookups
// by number rely on the row numbers being in order.
const uint8_t kCR = 13, kTab = 9;

bool IsLast(const MleRow* r) { return r->next == r; }
bool IsFirst(const MleRow* r) { return r->prev == r; }
int32_t RowEnd(const MleRow* r) { return r->start + r->length; }

// A tab width of 0 becomes 1, because the callers divide by it.
int32_t TabWidth(const MleInstance* inst) { return inst->tabWidth ? inst->tabWidth : 1; }

// Bytes of the character starting at i (a character boundary) of a run that
// ends at end; a lead byte never takes a CR or a byte past the run.
int32_t CharLen(const MleInstance* inst, const char* t, int32_t i, int32_t end) {
    // A lead byte at the end of the run, or right before a CR, counts as one byte, so that the CR
    // is never swallowed as a second byte.
    return inst->leadTable[(uint8_t)t[i]] && i + 1 < end && (uint8_t)t[i + 1] != kCR ? 2 : 1;
}

// The end of a piece of at most limit bytes from i, on a character boundary.
int32_t PieceEnd(const MleInstance* inst, const char* t, int32_t i, int32_t end, int32_t limit) {
    if (end - i <= limit) return end;
    int32_t k = i;
    while (k < end) {
        const int32_t n = CharLen(inst, t, k, end);
        if (k + n - i > limit) break;
        k += n;
    }
    // When not even one character fits the limit, the piece still takes one byte; loops that step
    // from piece to piece would otherwise stand still.
    return k > i ? k : i + 1;
}

// The bytes of a row that are measured: the final CR of a line is not.
int32_t MeasuredEnd(const MleLine* line, const MleRow* r) {
    const int32_t end = RowEnd(r);
    // Only the row that reaches the line's end loses a byte here. The second test keeps an empty
    // row from ending before its own start.
    return end == line->length && end > r->start ? end - 1 : end;
}

MleLine* LineOf(MleInstance* inst, const MleRow* r) { return CtlMleFindLine(inst, r->line); }

// Fit and break of one row from its start: the row's new end and its width.
// A row always keeps at least one character.
int32_t WrapRow(MleInstance* inst, MleRow* row, MleLine* line, int32_t x, int32_t* width) {
    // The row is first stretched to the end of the line, since CtlMleFitInRow measures no further
    // than the row's current end. The caller stores the real length afterwards.
    row->length = (int16_t)(line->length - row->start);
    int32_t e, w;
    if (CtlMleWordWrap(inst) || (inst->formatFlags & MLE_FMT_EXPLICITWIDTH)) {
        e = CtlMleFitInRow(inst, x, row, &w, 0);
    } else {
        e = line->length;
        // Without wrapping nothing is measured and the width is a byte count, which
        // CtlMleLayoutAll later multiplies by widestChar.
        w = line->length;
    }
    int32_t b = line->length;
    if (e < line->length) {
        // Nothing fits, so one whole character is taken anyway; the row loops advance only because
        // each row consumes something.
        if (e <= row->start) {
            e = row->start + CharLen(inst, line->text, row->start, line->length);
            w = CtlMleTextWidth(inst, line->text + row->start, e - row->start);
            // The line end goes with the last character, never on a row alone.
            if (e >= line->length - 1) {
                *width = w;
                return line->length;
            }
        }
        b = CtlMleBreakPos(inst, line->text, row->start, line->length, e,
                           inst->formatFlags & MLE_FMT_HORZCHECK);
        // The width grows when the break lies past the fit point, but is not reduced when it lies
        // before it. It then remains the width up to the fit point.
        if (b > e) w += CtlMleTextWidth(inst, line->text + e, b - e);
    }
    *width = w;
    return b;
}

// Points every position held by the instance at dead away from it.
void ForgetRow(MleInstance* inst, MleRow* dead, MleRow* to) {
    // Must run before the row record is freed. A position on the dead row moves to the start of
    // the replacement row, or to a null row with offset 0 when there is none.
    MlePosition* ps[2] = {&inst->cursor, &inst->anchor};
    for (MlePosition* p : ps)
        if (p->row == dead) *p = {to, to ? to->start : (int16_t)0};
    if (inst->topRow == dead) inst->topRow = to;
    if (inst->bottomRow == dead) inst->bottomRow = to;
    if (inst->accRow == dead) inst->accRow = nullptr;
}

}  // namespace

int CtlMleInitRows(MleInstance* inst) {
    MleRow* r = CtlMleAllocRowRec(inst);
    if (!r) return 0;
    r->start = 0;
    r->length = inst->firstLine->length;
    r->state = MLE_ROW_SAME;
    r->number = 0;
    r->line = 0;
    // The self-links make this single row both first and last, as the list walks expect.
    r->prev = r->next = r;
    inst->rowCount = 1;
    inst->widestRow = 1;
    inst->cursor = inst->anchor = {r, 0};
    inst->topRow = inst->bottomRow = inst->firstRow = inst->lastRow = r;
    return 1;
}

int CtlMleFontMetrics(MleInstance* inst) {
    FontMetrics m;
    if (!inst->ps || !GfxQueryFontMetrics(inst->ps, sizeof m, &m)) return 0;
    inst->lineHeight = m.max_ascender + m.max_descender + m.external_leading;
    inst->descender = m.max_descender;
    inst->externalLeading = m.external_leading;
    inst->tabWidth = (uint16_t)(8 * m.avg_width);
    inst->widestChar = m.avg_width;
    inst->narrowestChar = 1;
    // The byte limit is twice the text rectangle's right edge, held between 0 and
    // MLE_MEASURE_PIECE: a right edge of 60 gives 120 when the piece limit allows it.
    int32_t most = 2 * inst->textRect.right;
    if (most > (int32_t)MLE_MEASURE_PIECE) most = MLE_MEASURE_PIECE;
    inst->maxTextBytes = (uint16_t)(most > 0 ? most : 0);
    // The stored row breaks were measured with the earlier metrics, so a new layout is requested.
    inst->formatFlags |= MLE_FMT_LAYOUTPENDING;
    return 1;
}

int32_t CtlMleRunWidth(MleInstance* inst, const char* text, int32_t count) {
    int32_t width = 0;
    for (int32_t i = 0; i < count;) {
        const int32_t end = PieceEnd(inst, text, i, count, MLE_MEASURE_PIECE);
        Point box[5];
        // The x of the fifth box point is added as the piece's advance. Without a presentation
        // space, or when the query fails, the piece adds nothing.
        if (inst->ps && GfxQueryTextBox(inst->ps, end - i, text + i, 5, box)) width += box[4].x;
        i = end;
    }
    return width;
}

int32_t CtlMleTextWidth(MleInstance* inst, const char* text, int32_t count) {
    const int32_t tab = TabWidth(inst);
    int32_t result = 0, run = 0;
    for (int32_t i = 0; i < count; i++) {
        if ((uint8_t)text[i] != kTab) continue;
        const int32_t w = CtlMleRunWidth(inst, text + run, i - run);
        // A tab moves to the next stop strictly beyond the current width. With stops every 40, a
        // width of 25 goes to 40, and a width of exactly 40 goes to 80.
        result = tab * ((result + w) / tab + 1);
        run = i + 1;
    }
    return result + CtlMleRunWidth(inst, text + run, count - run);
}

int32_t CtlMleRowWidth(MleInstance* inst, MleRow* row) {
    MleLine* line = LineOf(inst, row);
    return CtlMleTextWidth(inst, line->text + row->start, MeasuredEnd(line, row) - row->start);
}

// Returns the line offset of the first character whose right edge reaches x, or the row's end when
// none does. A character that ends exactly on the target therefore does not fit. The width
// returned is the distance from the row's start to that offset. With nearest set, the offset after
// the character is chosen if x lies past its middle.
int32_t CtlMleFitInRow(MleInstance* inst, int32_t x, MleRow* row, int32_t* width, int nearest) {
    // The target is turned into a distance from the row's start, with the horizontal scroll
    // undone.
    const int32_t t = x + inst->hscroll - inst->textRect.left;
    const int32_t tab = TabWidth(inst);
    MleLine* line = LineOf(inst, row);
    const char* text = line->text;
    const int32_t end = MeasuredEnd(line, row);
    int32_t f = 0;
    for (int32_t i = row->start; i < end;) {
        const int32_t pieceEnd = PieceEnd(inst, text, i, end, MLE_POS_PIECE);
        const int32_t n = pieceEnd - i;
        const Point origin = {0, 0};
        // On failure the positions are zeroed, so that those left by an earlier query are not
        // used. The buffer needs n + 1 entries, as the last character's right edge is read at
        // index n.
        if (!inst->ps ||
            !GfxQueryCharStringPosAt(inst->ps, &origin, 0, n, text + i, nullptr, inst->charPos))
            memset(inst->charPos, 0, sizeof(Point) * (size_t)(n + 1));
        for (int32_t j = 0; j < n;) {
            const int32_t len = CharLen(inst, text + i, j, n);
            // Tab stops count from the row's start, so f carries across pieces. Other characters
            // add only the difference of two positions, which makes the zero origin of each piece
            // harmless.
            const int32_t nf = (uint8_t)text[i + j] == kTab
                                   ? tab * (f / tab + 1)
                                   : f + inst->charPos[j + len].x - inst->charPos[j].x;
            if (nf >= t) {
                // For a character from 10 to 18 the middle is 14: a target of 15 gives the offset
                // after it, while 14 still gives the one before it.
                const bool after = nearest && (f + nf) / 2 < t;
                if (width) *width = after ? nf : f;
                return i + j + (after ? len : 0);
            }
            f = nf;
            j += len;
        }
        i = pieceEnd;
    }
    if (width) *width = f;
    // This end includes the unmeasured CR on a line's last row; CtlMlePointToPosition steps back
    // over it.
    return RowEnd(row);
}

int32_t CtlMleFormatWidth(MleInstance* inst) {
    // The explicit width counts only while word wrap is on; otherwise a fixed 1000 is returned.
    if (!CtlMleWordWrap(inst)) return 1000;
    if (inst->formatFlags & MLE_FMT_EXPLICITWIDTH) return inst->formatWidth;
    return inst->textRect.right - inst->textRect.left - 2;
}

// The result depends on history: lastWrapWidth holds the last width that exceeded both the tab and
// the widest character. If the tab is 64 and the window allows 8, the result is 64 while no wider
// width was ever seen, but 8 once 198 has been used. A result of 0 makes CtlMleLayoutAll postpone
// its work.
int32_t CtlMleWrapWidth(MleInstance* inst) {
    const int32_t w = CtlMleFormatWidth(inst);
    const int32_t m = inst->tabWidth > inst->widestChar ? inst->tabWidth : inst->widestChar;
    if (m < w) {
        inst->lastWrapWidth = w;
        return w;
    }
    if (CtlMleWordWrap(inst) && w > 0) return m <= inst->lastWrapWidth ? w : m;
    return m > inst->lastWrapWidth ? m : 0;
}

int32_t CtlMleBreakPos(MleInstance* inst, const char* text, int32_t s, int32_t length, int32_t e,
                       uint32_t) {
    int32_t start = 0, end = 0, next = 0;
    // The hook works with offsets relative to s. Without a hook, or when it finds nothing, the row
    // is cut at the fit point e.
    if (!inst->wordBreak || !inst->wordBreak(0, text + s, length - s, e - s, &start, &end, &next))
        return e;
    // If the hook reports start 6 and end 12 while 8 bytes fit, the end is too far and the break
    // goes to s + 6. A start of 0 means the word began the row, so it is cut at e instead.
    if (end <= e - s) return s + end;
    if (start == 0) return e;
    return s + start;
}

// Links a row in after r, or makes it the sole row when r is null. The parameter l is the end
// offset in the line, not a length. Later rows keep their old numbers and rowCount is not changed;
// CtlMleFixRows brings both up to date.
MleRow* CtlMleNewRow(MleInstance* inst, int32_t line, MleRow* r, int32_t l) {
    MleRow* row = CtlMleAllocRowRec(inst);
    if (!row) return nullptr;
    row->line = line;
    if (!r) {
        row->start = 0;
        row->length = (int16_t)l;
        row->number = 0;
        row->state = MLE_ROW_SAME;
        row->prev = row->next = row;
        inst->firstRow = inst->lastRow = row;
        return row;
    }
    row->start = r->line == line ? (int16_t)RowEnd(r) : (int16_t)0;
    row->length = (int16_t)(l - row->start);
    row->prev = r;
    // The successor is read before r->next is overwritten, and a new last row points to itself.
    row->next = IsLast(r) ? row : r->next;
    if (!IsLast(r)) r->next->prev = row;
    r->next = row;
    if (inst->lastRow == r) inst->lastRow = row;
    row->number = r->number + 1;
    row->state = MLE_ROW_NEW;
    return row;
}

int CtlMleLayoutAll(MleInstance* inst) {
    inst->hscroll = 0;
    const int32_t w = CtlMleWrapWidth(inst);
    if (!w) {
        inst->formatFlags |= MLE_FMT_LAYOUTPENDING;
        return 0;
    }
    const bool saved = inst->firstRow != nullptr;
    int32_t cursor = 0, anchor = 0, top = 0;
    // The offsets are taken while the old rows are intact, because the loop below overwrites the
    // same records and the row pointers then stand for other text.
    if (saved) CtlMleSaveOffsets(inst, &cursor, &anchor, &top);
    int32_t widest = 0;
    MleRow* row = inst->firstRow;
    MleRow* prev = nullptr;
    for (MleLine* line = inst->firstLine;; line = line->next) {
        int32_t start = 0;
        for (;;) {
            if (!row) {
                row = CtlMleAllocRowRec(inst);
                if (!row) return 0;
                if (prev) {
                    prev->next = row;
                    row->prev = prev;
                } else {
                    row->prev = row;
                    inst->firstRow = row;
                }
                row->next = row;
            }
            row->start = (int16_t)start;
            row->state = MLE_ROW_SAME;
            row->line = line->number;
            row->number = prev ? prev->number + 1 : 0;
            int32_t width = 0;
            const int32_t b = WrapRow(inst, row, line, w, &width);
            row->length = (int16_t)(b - start);
            // An empty row would leave start where it is and the loop would never end.
            if (row->length < 1) return 0;
            if (width > widest) widest = width;
            prev = row;
            row = IsLast(row) ? nullptr : row->next;
            if (b >= line->length) break;
            start = b;
        }
        if (line->next == line) break;
    }
    // Here widest is a byte count, so this yields an estimate: a longest line of 38 bytes, CR
    // included, gives 38 times widestChar.
    if (!CtlMleWordWrap(inst) && !(inst->formatFlags & MLE_FMT_EXPLICITWIDTH))
        widest *= inst->widestChar;
    inst->widestRow = widest;
    // Rows left over are freed.
    while (row) {
        MleRow* next = IsLast(row) ? nullptr : row->next;
        // Positions on a surplus row move to the last row kept before the record is freed; the
        // restore below then sets the final ones.
        ForgetRow(inst, row, prev);
        CtlMleFreeRowRec(inst, row);
        row = next;
    }
    prev->next = prev;
    inst->lastRow = prev;
    inst->rowCount = prev->number + 1;
    if (saved) {
        // Restoring walks the row lengths, so it needs the finished list, and the bottom row is
        // found only after the top row is back.
        CtlMleRestoreOffsets(inst, cursor, anchor, top);
    } else {
        inst->cursor = inst->anchor = {inst->firstRow, 0};
        inst->topRow = inst->firstRow;
    }
    CtlMleBottomRow(inst);
    inst->formatFlags &= ~MLE_FMT_LAYOUTPENDING;
    CtlMleUpdateVScrollBar(inst);
    return 1;
}

// Re-wraps one line from row p after an edit that changed its length by d bytes; MLE_ROW_NEW as d
// marks the rows it visits as new. It returns 1 when rows were added, marked dead, or the walk
// stopped early at an unmoved break. Run CtlMleFixRows afterwards, as dead rows are still linked
// and numbers may be out of order.
int CtlMleRewrapLine(MleInstance* inst, MleRow* p, MleLine* line, int32_t d) {
    int32_t w = CtlMleWrapWidth(inst);
    if (!w) w = inst->tabWidth > inst->widestChar ? inst->tabWidth : inst->widestChar;
    // CtlMleFitInRow adds hscroll back, so the wrap width does not change with scrolling.
    const int32_t x = w - inst->hscroll;
    const bool fresh = d == MLE_ROW_NEW;
    const int32_t cursorRow = inst->cursor.row ? inst->cursor.row->number : 0;
    int changed = 0;
    int32_t carried = -1;  // the old end of a row whose start was just moved
    for (MleRow* row = p;;) {
        const int32_t oldEnd = carried >= 0 ? carried : RowEnd(row);
        carried = -1;
        const bool added = row->state == MLE_ROW_NEW;
        int32_t width = 0;
        const int32_t b = WrapRow(inst, row, line, x, &width);
        if (width > inst->widestRow) inst->widestRow = width;
        row->length = (int16_t)(b - row->start);
        if (fresh || added) {
            row->state = MLE_ROW_NEW;
        } else {
            // The state records how far the row's end moved against the text. A row that ended at
            // 6 and ends at 7 after one inserted byte gives 6 + 1 - 7 = 0: it breaks at the same
            // text as before.
            int32_t state = oldEnd + d - b;
            if (row->number < cursorRow) {
                // Rows above the cursor's row lie before the edit, so their old ends are compared
                // without the shift.
                state -= d;
            } else {
                // With d 0 the state is forced to 1, so the early stop is not taken and the walk
                // goes on to the line's end.
                if (d == 0) state = 1;
                if (state == 0) {
                    row->state = 0;
                    // The following rows hold the same bytes as before and need only their starts
                    // moved by d; their lengths stay.
                    for (MleRow* r = row; !IsLast(r) && r->next->line == line->number;) {
                        r = r->next;
                        r->start = (int16_t)(r->start + d);
                    }
                    return 1;
                }
            }
            row->state = (int16_t)state;
        }
        if (b < line->length) {
            if (IsLast(row) || row->next->line != line->number) {
                if (!CtlMleNewRow(inst, line->number, row, line->length)) return 0;
                changed = 1;
            }
            row = row->next;
            // The old end has to be read before start changes, since it is computed as start plus
            // length.
            if (row->state != MLE_ROW_NEW) carried = RowEnd(row);
            row->start = (int16_t)b;
            continue;
        }
        for (MleRow* r = row; !IsLast(r) && r->next->line == line->number;) {
            r = r->next;
            // Surplus rows are only marked, so that CtlMleRowY can still count their height until
            // CtlMleFixRows frees them.
            r->state = MLE_ROW_DEAD;
            changed = 1;
        }
        return changed;
    }
}

int32_t CtlMleRowWholeLine(MleInstance* inst, MleRow* row, MleLine* line, int16_t state) {
    row->start = 0;
    row->length = line->length;
    row->state = state;
    // One number serves as both line and row number, which holds only while every line has exactly
    // one row.
    row->line = row->number = line->number;
    const int32_t width = CtlMleTextWidth(inst, line->text, line->length - 1);
    if (width > inst->widestRow) inst->widestRow = width;
    return width;
}

void CtlMleShiftRowLines(MleRow* row, int32_t delta) {
    for (MleRow* r = row;; r = r->next) {
        r->line += delta;
        if (IsLast(r)) break;
    }
}

// Walks from r to the end of the list, frees dead rows, and renumbers and clears the state of the
// rest. The row before r must already have the right number. A nonzero a is then added to the line
// numbers of rows whose line is greater than n.
void CtlMleFixRows(MleInstance* inst, MleRow* r, int32_t a, int32_t n) {
    MleRow* survivor = nullptr;
    MleRow* row = r;
    for (;;) {
        // The successor is fetched first because the row may be freed below.
        MleRow* next = IsLast(row) ? nullptr : row->next;
        // The text keeps one row, even when every row was marked dead.
        if (row->state == MLE_ROW_DEAD && !(IsFirst(row) && IsLast(row))) {
            MleRow* before = IsFirst(row) ? nullptr : row->prev;
            if (before)
                before->next = next ? next : before;
            else if (next)
                inst->firstRow = next;
            if (next) next->prev = before ? before : next;
            if (inst->lastRow == row) inst->lastRow = before;
            // Positions prefer the row before the dead one and take the next only when the first
            // row dies.
            ForgetRow(inst, row, before ? before : next);
            CtlMleFreeRowRec(inst, row);
        } else {
            row->state = MLE_ROW_SAME;
            row->number = IsFirst(row) ? 0 : row->prev->number + 1;
            if (!survivor) survivor = row;
            inst->lastRow = row;
        }
        if (!next) break;
        row = next;
    }
    if (!survivor) survivor = inst->lastRow;
    if (a && survivor) {
        MleRow* s = survivor;
        while (s->line <= n && !IsLast(s)) s = s->next;
        if (s->line > n)
            CtlMleShiftRowLines(s, a);
        else if (s->start == 0 && !IsFirst(s))
            s->line = s->prev->line + 1;
    }
    CtlMleBottomRow(inst);
    // The scroll bar is updated only when the count really changed.
    if (inst->lastRow && inst->rowCount != inst->lastRow->number + 1) {
        inst->rowCount = inst->lastRow->number + 1;
        CtlMleUpdateVScrollBar(inst);
    }
}

void CtlMleKillLineRows(MleInstance* inst, int32_t line) {
    if (!inst->firstRow) return;
    // CtlMleLineFirstRow limits the line number to the existing lines, so the loop condition also
    // covers a line that has no rows.
    for (MleRow* r = CtlMleLineFirstRow(inst, line); r->line == line; r = r->next) {
        r->state = MLE_ROW_DEAD;
        if (IsLast(r)) break;
    }
}

int32_t CtlMleWidestExcess(MleInstance* inst) {
    int32_t widest = 0;
    for (MleLine* l = inst->firstLine;; l = l->next) {
        // Lines are measured unwrapped and without their CR, so the excess is the same however the
        // text is currently wrapped.
        const int32_t w = CtlMleTextWidth(inst, l->text, l->length - 1);
        if (w > widest) widest = w;
        if (l->next == l) break;
    }
    const int32_t excess = widest - CtlMleFormatWidth(inst);
    return excess > 0 ? excess : 0;
}

int32_t CtlMleHeightExcess(MleInstance* inst) {
    const int32_t excess = inst->lineHeight * inst->rowCount - inst->formatHeight;
    return excess > 0 ? excess : 0;
}

// ---- positions ----

MleRow* CtlMleRowAtY(MleInstance* inst, int32_t y) {
    MleRow* r = inst->topRow;
    int32_t b = inst->textRect.top;
    inst->state &= ~MLE_ST_BELOWLAST;
    if (y >= b) {
        while (y >= b && !IsFirst(r)) {
            r = r->prev;
            b += inst->lineHeight;
        }
        return r;
    }
    for (;;) {
        b -= inst->lineHeight;
        if (y >= b) return r;
        if (IsLast(r)) {
            inst->state |= MLE_ST_BELOWLAST;
            return r;
        }
        r = r->next;
    }
}

// Returns the baseline: with a top of 100, line height 16 and descender 4, the top row gives 88
// and the next one 72. New rows add no height, and dead rows add none if skipDead is set. The walk
// stops once it leaves the window, so a far row's result only says that it is outside.
int32_t CtlMleRowY(MleInstance* inst, const MlePosition* pos, int skipDead) {
    int32_t y = inst->textRect.top - inst->lineHeight;
    MleRow* r = inst->topRow;
    MleRow* target = pos->row;
    auto counts = [&](const MleRow* x) {
        return x->state != MLE_ROW_NEW && !(skipDead && x->state == MLE_ROW_DEAD);
    };
    if (target->number < r->number) {
        while (r != target && !IsFirst(r)) {
            r = r->prev;
            // Going up, the row just entered adds its height; going down, the row being left does.
            if (counts(r)) y += inst->lineHeight;
            if (y > inst->clientRect.top) break;
        }
    } else {
        while (r != target && !IsLast(r)) {
            if (counts(r)) y -= inst->lineHeight;
            r = r->next;
            if (y + inst->lineHeight <= 0) break;  // wholly below the window
        }
    }
    return y + inst->descender;
}

int32_t CtlMlePositionX(MleInstance* inst, const MlePosition* pos) {
    MleLine* line = LineOf(inst, pos->row);
    int32_t n = pos->offset - pos->row->start;
    // An offset before the row's start is treated as the start.
    if (n < 0) n = 0;
    return CtlMleTextWidth(inst, line->text + pos->row->start, n) + inst->textRect.left -
           inst->hscroll;
}

void CtlMlePositionPoint(MleInstance* inst, const MlePosition* pos, Point* out) {
    out->x = CtlMlePositionX(inst, pos);
    out->y = CtlMleRowY(inst, pos, 1);
}

void CtlMlePointToPosition(MleInstance* inst, int32_t x, int32_t y, MlePosition* out) {
    MleRow* row = CtlMleRowAtY(inst, y);
    int32_t off = CtlMleFitInRow(inst, x, row, nullptr, 1);
    // The end of a line's last row lies after its CR: the position is before it.
    if (off == RowEnd(row) && off == LineOf(inst, row)->length) off--;
    *out = {row, (int16_t)off};
}

// The absolute offset is the sum of the lengths of all earlier rows plus the part within this one,
// so each line's CR counts as one byte.
int32_t CtlMleOffsetOfPosition(MleInstance* inst, MleRow* row, int32_t o) {
    int32_t sum = 0;
    for (MleRow* r = inst->firstRow; r != row; r = r->next) {
        sum += r->length;
        if (IsLast(r)) break;
    }
    int32_t in = o - row->start;
    if (in > row->length) in = row->length;
    if (in < 0) in = 0;
    return sum + in;
}

// An offset on a row boundary belongs to the later row, so a position at the end of a wrapped row
// comes back as the start of the next one. Offsets past the text stop at the last row's last byte.
MleRow* CtlMlePositionOfOffset(MleInstance* inst, int32_t a, int16_t* lineOffset) {
    MleRow* r = inst->firstRow;
    if (a < 0) a = 0;
    while (a >= r->length && !IsLast(r)) {
        a -= r->length;
        r = r->next;
    }
    int32_t o = r->start + (a < r->length - 1 ? a : r->length - 1);
    if (o < r->start) o = r->start;
    MleLine* line = LineOf(inst, r);
    // A result of -1 marks the second byte of a character; stepping back keeps the position on a
    // character boundary.
    if (o > 0 && CtlMleCharAt(inst->leadTable, line->text, o) == -1) o--;
    if (lineOffset) *lineOffset = (int16_t)o;
    return r;
}

void CtlMleSaveOffsets(MleInstance* inst, int32_t* cursor, int32_t* anchor, int32_t* top) {
    *cursor = CtlMleOffsetOfPosition(inst, inst->cursor.row, inst->cursor.offset);
    *anchor = CtlMleOffsetOfPosition(inst, inst->anchor.row, inst->anchor.offset);
    *top = CtlMleOffsetOfPosition(inst, inst->topRow, inst->topRow->start);
}

void CtlMleRestoreOffsets(MleInstance* inst, int32_t cursor, int32_t anchor, int32_t top) {
    int16_t o;
    inst->cursor.row = CtlMlePositionOfOffset(inst, cursor, &o);
    inst->cursor.offset = o;
    inst->anchor.row = CtlMlePositionOfOffset(inst, anchor, &o);
    inst->anchor.offset = o;
    inst->topRow = CtlMlePositionOfOffset(inst, top, &o);
}

// Returns 1 when a lies after b. Rows are compared by number, so the numbers must be up to date.
int CtlMleComparePos(const MlePosition* a, const MlePosition* b) {
    if (b->row->number != a->row->number) return b->row->number < a->row->number;
    return b->offset < a->offset;
}

int CtlMleSamePos(const MlePosition* a, const MlePosition* b) {
    return a->row == b->row && a->offset == b->offset;
}

void CtlMleSwapPos(MlePosition* a, MlePosition* b) {
    const MlePosition t = *a;
    *a = *b;
    *b = t;
}

void CtlMleOrderPos(MlePosition* a, MlePosition* b) {
    if (CtlMleComparePos(a, b)) CtlMleSwapPos(a, b);
}

// A nearby row is used as the start only if its line is strictly earlier. One in line n itself
// could be a wrapped continuation, and the walk would stop there instead of at the line's first
// row.
MleRow* CtlMleLineFirstRow(MleInstance* inst, int32_t n) {
    MleRow* r = inst->firstRow;
    if (n <= 0) return r;
    if (n > inst->lineCount - 1) n = inst->lineCount - 1;
    // Any row of an earlier line is as good a start as the first row; the
    // cursor's and the top row are usually close.
    for (MleRow* near : {inst->cursor.row, inst->topRow})
        if (near && near->line < n && near->line > r->line) r = near;
    while (r->line < n && !IsLast(r)) r = r->next;
    return r;
}

// An offset on a row boundary gives the earlier row: if a line's first row ends at 3, offset 3 is
// in that row and 4 in the next.
MleRow* CtlMleRowOfLineOffset(MleInstance* inst, int32_t n, int32_t o) {
    MleRow* r = CtlMleLineFirstRow(inst, n);
    while (RowEnd(r) < o && !IsLast(r) && r->next->line == r->line) r = r->next;
    return r;
}

MleRow* CtlMleRowByNumber(MleInstance* inst, int32_t n) {
    if (n < 0) return inst->firstRow;
    if (n >= inst->rowCount) return inst->lastRow;
    // The search starts at the top row and goes either way, so rows near the visible part are
    // found quickly.
    MleRow* r = inst->topRow;
    while (r->number < n && !IsLast(r)) r = r->next;
    while (r->number > n && !IsFirst(r)) r = r->prev;
    return r;
}

MleRow* CtlMleLastRowOfLine(MleRow* row) {
    MleRow* r = row;
    while (!IsLast(r) && r->next->line == row->line) r = r->next;
    return r;
}

// In the last line there is no later row to go to, and that line's last row is returned.
MleRow* CtlMleNextLineRow(MleRow* row) {
    MleRow* r = CtlMleLastRowOfLine(row);
    return IsLast(r) ? r : r->next;
}

MleRow* CtlMleBottomRow(MleInstance* inst) {
    // Rows may have been removed above the old top row's place, so it is first brought back into
    // the list's range.
    if (inst->lastRow->number < inst->topRow->number) inst->topRow = inst->lastRow;
    const int32_t height = inst->textRect.top - inst->textRect.bottom;
    int32_t total = 0;
    MleRow* r = inst->topRow;
    for (;;) {
        if (r->state != MLE_ROW_DEAD) total += inst->lineHeight;
        // The first row that exceeds the height is the bottom row, so a row cut off by the edge
        // counts: a height of three rows plus 1 gives the fourth row.
        if (total > height || IsLast(r)) break;
        r = r->next;
    }
    inst->bottomRow = r;
    return r;
}

// Moves the cursor by delta within its line and drops the selection. With walk set the search goes
// only forward from the cursor's row; otherwise it starts at the line's first row, so it can also
// find an earlier row.
void CtlMleCollapseAt(MleInstance* inst, int32_t delta, int walk) {
    const int32_t off = inst->cursor.offset + delta;
    MleRow* r;
    if (walk) {
        if (off == -1) return;
        r = inst->cursor.row;
        while (RowEnd(r) < off && !IsLast(r)) r = r->next;
    } else {
        r = CtlMleRowOfLineOffset(inst, inst->cursor.row->line, off);
    }
    inst->cursor = inst->anchor = {r, (int16_t)off};
}
