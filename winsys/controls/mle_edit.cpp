// The multi-line edit control's editor: the selection between anchor and
// cursor, the text cursor, typing, new lines, text with line ends, deleting,
// the limit and format checks around edits, and the overtype selection.
#include <string.h>

#include "mle_internal.h"
#include "vu_anchor.h"
#include "vu_cursor.h"
#include "vu_keyboard.h"

namespace {

// Changes the text, the selection and the text cursor of a multi-line edit control. The text is
// held in lines whose length counts the closing CR; rows are the pieces of a line as laid out, so
// a position is a row plus an offset into its line. An edit changes the bytes first, then lays out
// the rows, repaints, fixes the rows and looks the cursor's row up afresh, each step relying on
// those before. The highlight is made by inverting a range, so the old range has to be inverted
// back before either end of the selection moves.
const uint8_t kCR = 13, kLF = 10;

// The row list has no null ends: the last row's next and the first row's prev point to the row
// itself, so walks must stop on these tests.
bool IsLast(const MleRow* r) { return r->next == r; }
bool IsFirst(const MleRow* r) { return r->prev == r; }
int32_t RowEnd(const MleRow* r) { return r->start + r->length; }
bool Wraps(const MleInstance* inst) {
    return (inst->formatFlags & (MLE_FMT_WORDWRAP | MLE_FMT_EXPLICITWIDTH)) != 0;
}

// The row to re-wrap from: the one before the cursor's row when it shows the
// same line (a shorter word may now fit there).
MleRow* WrapStart(MleRow* row) {
    return !IsFirst(row) && row->prev->line == row->line ? row->prev : row;
}

// Lays the edited line out again from p; d is the line's change in bytes.
void Relayout(MleInstance* inst, MleRow* p, MleLine* line, int32_t d) {
    // A change of 0 reaches the unwrapped branch as 1. This happens when CtlMleNewLine splits at a
    // line's end: n is 1, so it passes 1 - 1.
    if (Wraps(inst))
        CtlMleRewrapLine(inst, p, line, d);
    else
        CtlMleRowWholeLine(inst, p, line, (int16_t)(d ? d : 1));
}

// The first row whose look changed: the re-wrap may start one row early.
MleRow* FirstChanged(MleRow* p, MleRow* cursorRow) {
    // Reads the state that the new layout left on p, so it has to run after Relayout.
    return p != cursorRow && p->state == MLE_ROW_SAME ? cursorRow : p;
}

// Takes a line and an offset, not a row, because after a new layout the offset may lie on another
// row. Anchor and cursor become equal, so the selection ends here.
void PlaceCursor(MleInstance* inst, int32_t line, int32_t offset) {
    MleRow* r = CtlMleRowOfLineOffset(inst, line, offset);
    inst->cursor = inst->anchor = {r, (int16_t)offset};
    inst->cachedLine = CtlMleFindLine(inst, line);
}

int32_t SelLength(MleInstance* inst) {
    // Both ends are turned into offsets in the whole text, so the order does not matter: anchor 12
    // and cursor 5 give 7.
    const int32_t a = CtlMleOffsetOfPosition(inst, inst->anchor.row, inst->anchor.offset);
    const int32_t c = CtlMleOffsetOfPosition(inst, inst->cursor.row, inst->cursor.offset);
    return a > c ? a - c : c - a;
}

void SendOverflow(MleInstance* inst, uint32_t errors, int32_t bytes, int32_t h, int32_t v) {
    // The block is on this stack frame, so the address sent is good only until the notification
    // returns.
    MleOverflowInfo info = {errors, bytes, h, v};
    CtlMleNotify(inst->window, MLEN_OVERFLOW, (uint32_t)(uintptr_t)&info);
}

}  // namespace

// Goes up by one for each insert, deletion or new line that succeeds. It is shared by all
// controls, so only a difference across a call has meaning; CtlMleKey uses it that way to learn
// whether a key changed the text.
uint32_t g_mleEdits;

int CtlMleLimitsActive(const MleInstance* inst) {
    // A negative textLimit means no limit, while 0 is a real one. The width check does not count
    // under word wrap.
    return inst->textLimit >= 0 || (inst->formatFlags & MLE_FMT_VERTCHECK) ||
           ((inst->formatFlags & MLE_FMT_HORZCHECK) && !CtlMleWordWrap(inst));
}

// ---- text cursor and selection ----

void CtlMleHideCursor(MleInstance* inst) {
    if (!(inst->state & MLE_ST_CURSORSHOWN)) return;
    VuDestroyCursor(inst->window);
    inst->state &= ~MLE_ST_CURSORSHOWN;
}

// Brings the text cursor in line with the present focus, mode and scroll position. It may be
// called when the cursor is already up, and it takes the cursor down when the focus is gone or the
// position is out of view.
void CtlMleShowCursor(MleInstance* inst) {
    if (!(inst->state & MLE_ST_FOCUS)) {
        CtlMleHideCursor(inst);
    } else {
        if ((inst->state & MLE_ST_OVERTYPE) && CtlMleSamePos(&inst->cursor, &inst->anchor) &&
            CtlMleOvertypeSel(inst)) {
            // CtlMleOvertypeSel only moves the anchor and paints nothing, so the new one-character
            // range is inverted here.
            const MlePosition c = inst->cursor, a = inst->anchor;
            CtlMleInvertRange(inst, &c, &a);
        }
        Point p;
        CtlMlePositionPoint(inst, &inst->cursor, &p);
        const Rect& t = inst->textRect;
        // y grows upwards: the cursor's lower edge, one descender below the point, must lie from
        // the bottom of the text up to, but not at, its top.
        if (!(inst->state & MLE_ST_DRAWINGOFF) && p.x >= t.left && p.x <= t.right &&
            p.y - inst->descender >= t.bottom && p.y - inst->descender < t.top) {
            const uint32_t flags =
                (inst->state & MLE_ST_CURSORSHOWN) ? VU_CURSOR_MOVE : VU_CURSOR_BLINK;
            VuCreateCursor(inst->window, p.x, p.y - inst->descender, 1, inst->lineHeight, flags,
                           &inst->textRect);
            VuShowCursor(inst->window, 1);
            inst->state |= MLE_ST_CURSORSHOWN;
        } else {
            CtlMleHideCursor(inst);
        }
    }
    inst->cachedLine = CtlMleFindLine(inst, inst->cursor.row->line);
}

// Selects the character after the cursor by moving the anchor past it; the cursor stays in front.
// In "ab" plus CR the length is 3: at offset 1 the anchor goes to 2, while at offset 2 only the CR
// follows and the answer is 0.
int CtlMleOvertypeSel(MleInstance* inst) {
    if (!(inst->state & MLE_ST_OVERTYPE) || !CtlMleSamePos(&inst->cursor, &inst->anchor)) return 0;
    MleLine* line = CtlMleFindLine(inst, inst->cursor.row->line);
    const int32_t o = inst->cursor.offset;
    if (o >= line->length - 1) return 0;  // never over a line end
    const int32_t n = CtlMleNextChar(inst->leadTable, line->text, o);
    inst->anchor = {CtlMleRowOfLineOffset(inst, line->number, n), (int16_t)n};
    return 1;
}

// Recognises the overtype selection by its shape, as no flag marks it: the anchor lies exactly one
// character after the cursor on the same line.
int CtlMleIsOvertypeSel(MleInstance* inst) {
    if (!(inst->state & MLE_ST_OVERTYPE)) return 0;
    const MlePosition& c = inst->cursor;
    const MlePosition& a = inst->anchor;
    if (a.row->line != c.row->line || a.offset <= c.offset) return 0;
    MleLine* line = CtlMleFindLine(inst, c.row->line);
    return c.offset < line->length - 1 &&
           CtlMleNextChar(inst->leadTable, line->text, c.offset) == a.offset;
}

// Drops the overtype selection (back to an empty one at the cursor).
void CtlMleDropOvertypeSel(MleInstance* inst) {
    if (!CtlMleIsOvertypeSel(inst)) return;
    const MlePosition c = inst->cursor, a = inst->anchor;
    // Inverting the same range again removes the highlight, which must happen while the anchor
    // still marks its end.
    CtlMleInvertRange(inst, &c, &a);
    inst->anchor = inst->cursor;
}

// Moves the cursor and, unless extending, the anchor with it. The old range is inverted back
// before the ends change, and the new one is inverted after the scroll, when the rows are at their
// final place.
void CtlMleMoveTo(MleInstance* inst, const MlePosition* to, int extend, int mode) {
    MlePosition a = inst->anchor, c = inst->cursor;
    CtlMleInvertRange(inst, &a, &c);
    inst->cursor = *to;
    if (!extend) inst->anchor = *to;
    inst->cachedLine = CtlMleFindLine(inst, to->row->line);
    CtlMleScrollTo(inst, &inst->cursor, mode);
    a = inst->anchor;
    c = inst->cursor;
    CtlMleInvertRange(inst, &a, &c);
}

// A negative anchor or cursor leaves that end as it is, so (-1, 5) moves only the cursor.
int CtlMleSetSel(MleInstance* inst, int32_t anchor, int32_t cursor, int show) {
    MlePosition a = inst->anchor, c = inst->cursor;
    CtlMleInvertRange(inst, &a, &c);
    int16_t o;
    if (anchor >= 0) {
        MleRow* r = CtlMlePositionOfOffset(inst, anchor, &o);
        inst->anchor = {r, o};
    }
    if (cursor >= 0) {
        MleRow* r = CtlMlePositionOfOffset(inst, cursor, &o);
        inst->cursor = {r, o};
    }
    inst->cachedLine = CtlMleFindLine(inst, inst->cursor.row->line);
    // The new range is inverted here only if no scroll was asked for or CtlMleScrollTo returned 0.
    if (!show || !CtlMleScrollTo(inst, &inst->cursor, 1)) {
        a = inst->anchor;
        c = inst->cursor;
        CtlMleInvertRange(inst, &a, &c);
    }
    return 1;
}

// ---- checks around edits ----

int CtlMleGrowCheck(MleInstance* inst, int32_t added, int interactive) {
    // Answers 1 if the text will fit, 0 if it is refused, and -1 if it is too long but the owner
    // accepted that. Callers must therefore compare with 0 and not treat the answer as a plain yes
    // or no.
    if (inst->textLimit < 0) return 1;
    // The final CR is not counted, and the selection is, since the new text replaces it. With
    // textLength 11, 3 bytes added and 2 selected, after is 12 - 1 + 1 - 1 + 0 = 11 + 0, so a
    // limit of 10 is exceeded by 1.
    const int32_t after = inst->textLength - 1 + added - SelLength(inst);
    if (inst->textLimit >= after) return 1;
    const int32_t excess = after - inst->textLimit;
    if (interactive) {
        if (CtlMleNotify(inst->window, MLEN_LIMITEXCESS, (uint32_t)excess)) return -1;
        VuAlarm(VU_HWND_DESKTOP, VU_ALARM_WARNING);
        return 0;
    }
    SendOverflow(inst, MLE_OVF_TEXTLIMIT, 0, 0, 0);
    return 0;
}

// Looks at the text as it stands after a change and reports the first excess found: length, then
// height, then width. Without interaction an excess gives 0. With it, -1 means the owner accepted;
// otherwise the alarm sounds and the answer is 1, with the text left as it is.
int CtlMleOverflowCheck(MleInstance* inst, int kind, int interactive) {
    uint16_t code;
    int32_t excess;
    if (inst->textLimit < 0 || inst->textLimit >= inst->textLength - 1) {
        int32_t h = 0, w = 0;
        if ((inst->formatFlags & MLE_FMT_VERTCHECK) && (h = CtlMleHeightExcess(inst)) > 0) {
            code = MLEN_HEIGHTEXCESS;
            excess = h;
        } else if ((inst->formatFlags & MLE_FMT_HORZCHECK) && !CtlMleWordWrap(inst) &&
                   (w = CtlMleWidestExcess(inst)) > 0) {
            code = MLEN_WIDTHEXCESS;
            excess = w;
        } else {
            return 1;
        }
    } else {
        code = MLEN_LIMITEXCESS;
        // Leaves out the final CR: textLength 14 with a limit of 10 gives 3.
        excess = inst->textLength - inst->textLimit - 1;
    }
    if (!interactive) {
        // Indexed by kind, where 1 to 5 name what caused the excess; other kinds are sent as 0. A
        // length excess does not use the table.
        static const uint32_t kBits[6] = {
            0, MLE_OVF_RESIZE, MLE_OVF_FONT, MLE_OVF_WORDWRAP, MLE_OVF_TEXT, MLE_OVF_TABWIDTH};
        if (code == MLEN_LIMITEXCESS)
            SendOverflow(inst, MLE_OVF_TEXTLIMIT, excess, 0, 0);
        else
            SendOverflow(inst, kind >= 1 && kind <= 5 ? kBits[kind] : 0, 0,
                         code == MLEN_WIDTHEXCESS ? excess : 0,
                         code == MLEN_HEIGHTEXCESS ? excess : 0);
        return 0;
    }
    if (CtlMleNotify(inst->window, code, (uint32_t)excess)) return -1;
    VuAlarm(VU_HWND_DESKTOP, VU_ALARM_WARNING);
    return 1;
}

// ---- edits ----

int32_t CtlMleInsertRun(MleInstance* inst, const char* bytes, int32_t count) {
    // Inserts at the cursor and takes no notice of a selection, which PlaceCursor then ends, so
    // callers delete the selected text first. The bytes must hold no line ends; CtlMleInsertText
    // splits at them. The answer is count or 0.
    if (count <= 0) return 0;
    MleRow* row = inst->cursor.row;
    const int32_t lineNo = row->line, o = inst->cursor.offset;
    if (CtlMleInsertBytes(inst, lineNo, o, bytes, count) != count) return 0;
    MleLine* line = CtlMleFindLine(inst, lineNo);
    MleRow* p = Wraps(inst) ? WrapStart(row) : row;
    Relayout(inst, p, line, count);
    CtlMleRepaintEdit(inst, FirstChanged(p, row), line, 0, o);
    CtlMleFixRows(inst, p, 0, lineNo);
    PlaceCursor(inst, lineNo, o + count);
    CtlMleFinishEdit(inst);
    g_mleEdits++;
    return count;
}

// Deletes what lies between anchor and cursor, whichever comes first. The delete and backspace
// keys use it for one character by first setting the anchor on its far side.
int CtlMleDeleteSelection(MleInstance* inst) {
    if (CtlMleSamePos(&inst->cursor, &inst->anchor)) return 0;
    MlePosition s = inst->anchor, e = inst->cursor;
    // The highlight comes off while the rows still describe the old text.
    CtlMleInvertRange(inst, &s, &e);
    CtlMleOrderPos(&s, &e);
    const int32_t a = s.row->line, c = e.row->line;
    MleLine* line = CtlMleFindLine(inst, a);
    const int32_t before = line->length;
    const int32_t emptied = CtlMleDeleteRange(inst, a, s.offset, c, e.offset);
    line = CtlMleFindLine(inst, a);
    // Tells failure from success: across lines, no line was emptied; within one line, its length
    // is unchanged. The highlight is already gone by then, so the selection is closed at the
    // cursor.
    if (c != a ? emptied == 0 : line->length == before) {
        inst->anchor = inst->cursor;
        return 0;
    }
    // Both ends move to the start before the layout changes, so neither stays on a row of a line
    // about to be removed.
    inst->cursor = inst->anchor = s;
    MleRow* p = Wraps(inst) ? WrapStart(s.row) : s.row;
    Relayout(inst, p, line, line->length - before);
    CtlMleRepaintEdit(inst, FirstChanged(p, s.row), line, c != a, s.offset);
    if (c != a) CtlMleRemoveEmptiedLines(inst, a, c);
    CtlMleFixRows(inst, p, a - c, a);
    PlaceCursor(inst, a, s.offset);
    CtlMleFinishEdit(inst);
    g_mleEdits++;
    return 1;
}

int CtlMleNewLine(MleInstance* inst) {
    CtlMleDeleteSelection(inst);
    MleRow* row = inst->cursor.row;
    const int32_t a = row->line, o = inst->cursor.offset;
    MleLine* line = CtlMleFindLine(inst, a);
    // For "Hello" plus CR split at offset 2, n is 4: "llo" and the CR move to the new line. The
    // deletion below takes only "llo", so the old line keeps its own CR and changes by 1 - 4 = -3
    // bytes.
    const int32_t n = line->length - o;  // the tail with its CR
    char* tail = (char*)CtlMleStoreAlloc((uint32_t)n + 1, &inst->store, inst->window);
    if (!tail) return 0;
    memcpy(tail, line->text + o, (size_t)n);
    if (n > 1) CtlMleDeleteRange(inst, a, o, a, line->length - 1);
    // Once this succeeds the buffer belongs to the new line; on failure it is freed here with the
    // same size it was allocated with.
    if (!CtlMleInsertLine(inst, a, tail, n, 1)) {
        CtlMleStoreFree(tail, (uint32_t)n + 1, &inst->store, inst->window);
        return 0;
    }
    MleRow* last = CtlMleLastRowOfLine(row);
    // Must come before the new row is linked in. Afterwards last->next would be the new row, and
    // its number a + 1 would be raised too.
    if (!IsLast(last)) CtlMleShiftRowLines(last->next, 1);
    MleRow* fresh = CtlMleNewRow(inst, a + 1, last, n);
    if (!fresh) return 0;
    line = CtlMleFindLine(inst, a);
    MleLine* next = CtlMleFindLine(inst, a + 1);
    MleRow* p = Wraps(inst) ? WrapStart(row) : row;
    Relayout(inst, p, line, 1 - n);
    if (Wraps(inst))
        CtlMleRewrapLine(inst, fresh, next, MLE_ROW_NEW);
    else
        CtlMleRowWholeLine(inst, fresh, next, MLE_ROW_NEW);
    CtlMleRepaintEdit(inst, FirstChanged(p, row), line, 1, o);
    CtlMleFixRows(inst, p, 0, a);
    PlaceCursor(inst, a + 1, 0);
    CtlMleFinishEdit(inst);
    g_mleEdits++;
    return 1;
}

int32_t CtlMleInsertText(MleInstance* inst, const char* text, int32_t count) {
    // A first byte of a double-byte character at the very end has no second byte, so it is left
    // out.
    if (count > 0 && CtlMleCharAt(inst->leadTable, text, count - 1) == 1) count--;
    int32_t i = 0;
    while (i < count) {
        int32_t j = i;
        while (j < count && (uint8_t)text[j] != kCR && (uint8_t)text[j] != kLF) j++;
        // A run in pieces the line can take; a refusal ends the insertion.
        if (j > i && CtlMleInsertRun(inst, text + i, j - i) != j - i) return i;
        i = j;
        if (i >= count) break;
        if (!CtlMleNewLine(inst)) return i;
        // A pair counts as one end only if its bytes differ, so CR CR makes two new lines. "a",
        // CR, LF, "b" takes one run, one new line and one run, and returns 4.
        const uint8_t end = (uint8_t)text[i++];
        // CR LF and LF CR are one line end each.
        if (i < count && (uint8_t)text[i] == (end == kCR ? kLF : kCR)) i++;
    }
    CtlMleScrollTo(inst, &inst->cursor, 0);
    return i;
}

// ---- stepping ----

int CtlMleStepChar(MleInstance* inst, MlePosition* pos, int forward) {
    // Steps within a row, then across to its neighbour. Between two rows of one wrapped line the
    // step changes the row but not the offset: from the end of a row covering 0 to 3 it goes to
    // offset 3 on the next row.
    MleRow* r = pos->row;
    MleLine* line = CtlMleFindLine(inst, r->line);
    const bool lineEnd = RowEnd(r) == line->length;
    if (forward) {
        // A row that closes its line stops before the CR, other rows at their end.
        const int32_t stop = lineEnd ? RowEnd(r) - 1 : RowEnd(r);
        if (pos->offset < stop) {
            pos->offset = (int16_t)CtlMleNextChar(inst->leadTable, line->text, pos->offset);
            if (pos->offset > stop) pos->offset = (int16_t)stop;
            return 1;
        }
        if (IsLast(r)) return 0;
        *pos = {r->next, r->next->start};
        return 1;
    }
    if (pos->offset > r->start) {
        pos->offset = (int16_t)CtlMlePrevChar(inst->leadTable, line->text, pos->offset);
        return 1;
    }
    if (IsFirst(r)) return 0;
    MleRow* q = r->prev;
    MleLine* ql = CtlMleFindLine(inst, q->line);
    *pos = {q, (int16_t)(RowEnd(q) == ql->length ? RowEnd(q) - 1 : RowEnd(q))};
    return 1;
}

namespace {
bool Blank(uint8_t c) { return c == ' ' || c == 9; }
}  // namespace

// Works on lines, not rows, so a wrap does not interrupt a word. Forward goes past the word and
// the blanks after it; back goes to the start of a word. In "one  two", offset 1 goes forward to
// 5, and 5 goes back to 0. A double-byte character counts as a word by itself. At either end of
// the text pos stays unchanged, which is how CtlMleKeyLeftRight notices the end.
void CtlMleWordAt(MleInstance* inst, MlePosition* pos, int forward) {
    int32_t lineNo = pos->row->line, o = pos->offset;
    MleLine* line = CtlMleFindLine(inst, lineNo);
    const uint8_t* lead = inst->leadTable;
    // Captures line by reference, so it reads the neighbouring line once line has been moved
    // there.
    auto at = [&](int32_t i) { return (uint8_t)line->text[i]; };
    auto dbcs = [&](int32_t i) { return CtlMleCharAt(lead, line->text, i) == 1; };
    if (forward) {
        if (o >= line->length - 1) {
            if (line->next == line) return;
            line = line->next;
            lineNo = line->number;
            o = 0;
        } else if (dbcs(o)) {
            o = CtlMleNextChar(lead, line->text, o);
        } else {
            while (o < line->length - 1 && !Blank(at(o)) && !dbcs(o)) o++;
        }
        while (o < line->length - 1 && Blank(at(o))) o++;
    } else {
        if (o == 0) {
            if (line->prev == line) return;
            line = line->prev;
            lineNo = line->number;
            o = line->length - 1;
        }
        while (o > 0 && Blank(at(CtlMlePrevChar(lead, line->text, o))))
            o = CtlMlePrevChar(lead, line->text, o);
        if (o > 0) {
            const int32_t p = CtlMlePrevChar(lead, line->text, o);
            if (dbcs(p)) {
                o = p;
            } else {
                // Looks at the character before o each time and stops when that is a blank or
                // double-byte, leaving o on the word's first character.
                while (o > 0) {
                    const int32_t q = CtlMlePrevChar(lead, line->text, o);
                    if (Blank(at(q)) || dbcs(q)) break;
                    o = q;
                }
            }
        }
    }
    *pos = {CtlMleRowOfLineOffset(inst, lineNo, o), (int16_t)o};
}
