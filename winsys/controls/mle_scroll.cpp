// The multi-line edit control's view: vertical scrolling by rows, horizontal
// scrolling by pixels, the two scroll bars and the owner's scroll
// notifications, the first visible character, and the hit tests of the
// margins.
#include "mle_internal.h"
#include "vu_mouse.h"
#include "vu_paint.h"
#include "vu_pos.h"

namespace {

// Scroll commands and requests to show a position both end in two values, topRow for the vertical
// view and hscroll in pixels for the horizontal one. A change of topRow is followed by
// CtlMleBottomRow, since the page-down target and the vertical thumb are read from bottomRow. Most
// changes only set a notify flag in state; the matching scroll bar update later clears it and
// tells the owner. CtlMleScrollTo uses the same line steps as the scroll bars for small moves and
// sets the view directly for larger ones.
enum : uint32_t {
    VM_SCROLLSETPOS = 0x1A1,
    VM_SCROLLSETTHUMBSIZE = 0x1A6,
};

// One set of codes serves both directions: in CtlMleHScroll the up codes go left and the down
// codes go right.
enum : uint16_t {
    SB_LINEUP = 1,
    SB_LINEDOWN = 2,
    SB_PAGEUP = 3,
    SB_PAGEDOWN = 4,
    SB_SLIDERPOSITION = 6,
    SB_ENDSCROLL = 7,
};

// The ends of the row list link to themselves, not to null, so a walk has to test for the end
// before it steps.
bool IsLast(const MleRow* r) { return r->next == r; }
bool IsFirst(const MleRow* r) { return r->prev == r; }
bool DrawingOn(const MleInstance* inst) { return !(inst->state & MLE_ST_DRAWINGOFF); }
int32_t TextWidth(const MleInstance* inst) { return inst->textRect.right - inst->textRect.left; }
int32_t TextHeight(const MleInstance* inst) { return inst->textRect.top - inst->textRect.bottom; }

// Stops at the first or last row when n reaches too far, so callers may pass any distance and
// compare the result with the row they started from.
MleRow* StepRows(MleRow* r, int32_t n) {
    for (; n > 0 && !IsLast(r); n--) r = r->next;
    for (; n < 0 && !IsFirst(r); n++) r = r->prev;
    return r;
}

}  // namespace

// The parameters run left, bottom, top, right, while a braced Rect runs left, bottom, right, top;
// a swap of the last two compiles unnoticed.
void CtlMleSetRect(Rect* r, int32_t left, int32_t bottom, int32_t top, int32_t right) {
    r->left = left;
    r->bottom = bottom;
    r->top = top;
    r->right = right;
}

// Left and bottom edges are inside, right and top edges outside, so a point on the border of two
// touching rectangles belongs to just one.
int CtlMlePtInRect(const Rect* r, int32_t x, int32_t y) {
    return r->left <= x && x < r->right && r->bottom <= y && y < r->top;
}

int CtlMlePointerInText(MleInstance* inst) {
    Point p;
    if (!VuQueryPointerPos(VU_HWND_DESKTOP, &p)) return 0;
    if (!VuMapWindowPoints(VU_HWND_DESKTOP, inst->window, &p, 1)) return 0;
    return CtlMlePtInRect(&inst->textRect, p.x, p.y);
}

// typingHidPointer pairs each hide with one show in CtlMleUnhidePointer, however many keys are
// typed in between.
void CtlMleHidePointerOverText(MleInstance* inst) {
    if (inst->typingHidPointer || CtlSysValue(44) != 0 || !CtlMlePointerInText(inst)) return;
    VuShowPointer(VU_HWND_DESKTOP, 0);
    inst->typingHidPointer = 1;
}

void CtlMleUnhidePointer(MleInstance* inst) {
    if (!inst->typingHidPointer) return;
    inst->typingHidPointer = 0;
    VuShowPointer(VU_HWND_DESKTOP, 1);
}

int CtlMleMarginAt(MleInstance* inst, int32_t x, int32_t y) {
    // The order decides the corners, where margins may overlap: left wins over bottom, and right
    // over top. The result is the index plus one, as 0 means no margin.
    const Rect* margins[4] = {&inst->leftMargin, &inst->bottomMargin, &inst->rightMargin,
                              &inst->topMargin};
    for (int i = 0; i < 4; i++)
        if (CtlMlePtInRect(margins[i], x, y)) return i + 1;
    return 0;
}

void CtlMleUpdateHScrollBar(MleInstance* inst) {
    if (inst->hscrollBar) {
        const int32_t widest = inst->widestRow, offset = inst->hscroll;
        // An empty text has no widest row: the whole of it is in view.
        int32_t pos = 1000, thumb = 1000;
        // Positions are in thousandths of the widest row: offset 50 of 200 gives 250. At or past
        // the widest row it stays 1000.
        if (widest > 0 && offset < widest) pos = offset * 1000 / widest;
        if (widest > 0) {
            int32_t visible = TextWidth(inst);
            // Near the right end less text than the window's width is left: at offset 150 of 200
            // only 50 pixels count, a thumb of 250.
            if (widest - offset < visible) visible = widest - offset;
            thumb = visible * 1000 / widest;
            if (thumb > 1000) thumb = 1000;
            if (thumb < 0) thumb = 0;
        }
        VuSendMessage(inst->hscrollBar, VM_SCROLLSETPOS, (uint32_t)pos, 0);
        VuSendMessage(inst->hscrollBar, VM_SCROLLSETTHUMBSIZE, (uint32_t)thumb | 1000u << 16, 0);
    }
    if (inst->state & MLE_ST_HSCROLLNOTIFY) {
        // Cleared before the call, so that a scroll made while the owner handles the notification
        // can set it again without losing it.
        inst->state &= ~MLE_ST_HSCROLLNOTIFY;
        CtlMleNotify(inst->window, MLEN_SHIFT, (uint32_t)inst->hscroll);
    }
}

void CtlMleUpdateVScrollBar(MleInstance* inst) {
    if (inst->vscrollBar && inst->topRow) {
        const int32_t top = inst->topRow->number, count = inst->rowCount;
        int32_t pos = 1000;
        if (inst->topRow != inst->lastRow && count > 1) {
            pos = top * 1000 / (count - 1);
            // A long text would round to 0 after a small scroll (row 1 of 2000 is 1000 / 1999),
            // which would look like the very top.
            if (pos < 1 && top > 0) pos = 1;
        }
        const MleRow* bottom = inst->bottomRow ? inst->bottomRow : inst->topRow;
        int32_t v = bottom->number - top + 1;
        // All rows shown, but the last only in part: it does not count.
        if (IsFirst(inst->topRow) && bottom == inst->lastRow &&
            v * inst->lineHeight > TextHeight(inst))
            v--;
        const int32_t thumb = v >= count ? 1000 : (v < 0 ? 0 : v) * 1000 / count;
        VuSendMessage(inst->vscrollBar, VM_SCROLLSETPOS, (uint32_t)pos, 0);
        VuSendMessage(inst->vscrollBar, VM_SCROLLSETTHUMBSIZE, (uint32_t)thumb | 1000u << 16, 0);
    }
    if (inst->state & MLE_ST_VSCROLLNOTIFY) {
        inst->state &= ~MLE_ST_VSCROLLNOTIFY;
        CtlMleNotify(inst->window, MLEN_TOPROW, (uint32_t)inst->topRow->number);
    }
}

int CtlMleVScroll(MleInstance* inst, int32_t pos, uint16_t command) {
    MleRow* top = inst->topRow;
    MleRow* to = top;
    const int32_t perPage = inst->lineHeight > 0 ? TextHeight(inst) / inst->lineHeight : 1;
    bool slider = false;
    switch (command) {
        // A line command that directly repeats the last one moves two rows. Any other command in
        // between, such as the end of the scroll, brings back the single step.
        case SB_LINEUP: to = StepRows(top, inst->lastCommand == SB_LINEUP ? -2 : -1); break;
        case SB_LINEDOWN: to = StepRows(top, inst->lastCommand == SB_LINEDOWN ? 2 : 1); break;
        case SB_PAGEUP: to = StepRows(top, -(perPage > 0 ? perPage : 1)); break;
        // The bottom row may be cut off or just beyond the view, so making it the top row skips no
        // text.
        case SB_PAGEDOWN: to = inst->bottomRow ? inst->bottomRow : top; break;
        case SB_SLIDERPOSITION:
            to = CtlMleRowByNumber(inst, pos * inst->rowCount / 1000);
            slider = true;
            break;
        default: inst->lastCommand = command; return 0;
    }
    inst->lastCommand = command;
    if (to == top) return 0;
    const int32_t rows = to->number - top->number;
    inst->topRow = to;
    CtlMleBottomRow(inst);
    inst->state |= MLE_ST_VSCROLLNOTIFY;
    if (DrawingOn(inst)) {
        if (slider)
            VuInvalidateWindow(inst->window);
        else
            VuScrollWindow(inst->window, 0, rows * inst->lineHeight, &inst->textRect,
                           &inst->textRect, nullptr, nullptr, 2);
    }
    inst->repaintAll = 1;
    return 1;
}

int CtlMleHScroll(MleInstance* inst, int32_t pos, uint16_t command) {
    // A line step is a third of the right edge, not of the width: for a text rectangle from 2 to
    // 92 it is 30 pixels, and a page is 90.
    const int32_t old = inst->hscroll, r = inst->textRect.right, w = TextWidth(inst);
    int32_t to = old;
    switch (command) {
        case SB_LINEUP: to = old - r / 3; break;
        case SB_LINEDOWN: to = old + r / 3; break;
        case SB_PAGEUP: to = old - w; break;
        case SB_PAGEDOWN: to = old + w; break;
        case SB_SLIDERPOSITION: to = pos * inst->widestRow / 1000; break;
        default: inst->lastCommand = command; return 0;
    }
    inst->lastCommand = command;
    if (to > inst->widestRow) to = inst->widestRow;
    if (to < 0) to = 0;
    if (to == old) return 0;
    inst->hscroll = to;
    inst->state |= MLE_ST_HSCROLLNOTIFY;
    if (DrawingOn(inst)) {
        if (command == SB_SLIDERPOSITION)
            VuInvalidateRect(inst->window, &inst->textRect, 0);
        else
            VuScrollWindow(inst->window, old - to, 0, &inst->textRect, &inst->textRect, nullptr,
                           nullptr, 2);
    }
    inst->repaintAll = 1;
    return 1;
}

int32_t CtlMleFirstChar(MleInstance* inst) {
    MleRow* top = inst->topRow;
    int32_t o =
        inst->hscroll ? CtlMleFitInRow(inst, inst->textRect.left, top, nullptr, 0) : top->start;
    const bool lastOfLine = IsLast(top) || top->next->line != top->line;
    // The end of a line's last row lies past its last character, so it steps back by one; an empty
    // row has nothing to step back to. In a wrapped row the end is kept, being where the next row
    // starts.
    if (o == top->start + top->length && lastOfLine && o > top->start) o--;
    return CtlMleOffsetOfPosition(inst, top, o);
}

int CtlMleSetFirstChar(MleInstance* inst, int32_t offset) {
    int16_t o;
    MleRow* row = CtlMlePositionOfOffset(inst, offset, &o);
    bool changed = false;
    if (row != inst->topRow) {
        inst->topRow = row;
        CtlMleBottomRow(inst);
        if (inst->vscrollBar)
            inst->state |= MLE_ST_VSCROLLNOTIFY;
        else
            CtlMleNotify(inst->window, MLEN_TOPROW, 0);
        changed = true;
    }
    const MlePosition p = {row, o};
    // dx is how far the character is from the left edge on screen; adding it to hscroll puts the
    // character exactly there.
    const int32_t dx = CtlMlePositionX(inst, &p) - inst->textRect.left;
    if (dx) {
        inst->hscroll += dx;
        if (inst->hscrollBar)
            inst->state |= MLE_ST_HSCROLLNOTIFY;
        else
            CtlMleNotify(inst->window, MLEN_SHIFT, 0);
        changed = true;
    }
    if (changed) VuInvalidateWindow(inst->window);
    return 1;
}

// Mode 0 moves by single steps where it can, mode 1 just far enough vertically, and mode 2 centres
// the row. The result is nonzero when the view moved or a pending full repaint was passed on.
int CtlMleScrollTo(MleInstance* inst, const MlePosition* pos, int mode) {
    Point p;
    CtlMlePositionPoint(inst, pos, &p);
    const int32_t r = inst->textRect.right, lh = inst->lineHeight;
    const int32_t perPage = lh > 0 ? TextHeight(inst) / lh : 1;
    const bool tall = (inst->formatFlags & MLE_FMT_VERTCHECK) && CtlMleHeightExcess(inst) > 0;
    const bool wide = (inst->formatFlags & MLE_FMT_HORZCHECK) && !CtlMleWordWrap(inst) &&
                      CtlMleWidestExcess(inst) > 0;
    MleRow* top = inst->topRow;
    int32_t offset = inst->hscroll;
    bool stepped = false;
    if (p.y >= inst->textRect.top) {
        if (tall) return 0;
        if (mode == 2) {
            top = StepRows(pos->row, -(perPage / 2));
        } else if (mode == 1) {
            top = pos->row;
        } else {
            stepped |= CtlMleVScroll(inst, 0, SB_LINEUP) != 0;
            top = inst->topRow;
        }
    } else if (p.y < inst->textRect.bottom + inst->descender) {
        if (tall) return 0;
        if (mode == 2) {
            top = StepRows(pos->row, -(perPage / 2));
        } else if (mode == 1) {
            // With five rows a page, row 20 gets row 16 as the top row and so becomes the last
            // full row; mode 2 would give row 18.
            top = StepRows(pos->row, -(perPage > 1 ? perPage - 1 : 0));
        } else if (p.y - inst->descender + lh <= inst->textRect.bottom) {
            // Mode 0 steps only when the row is wholly below the view; a row cut by the bottom
            // edge stays as it is. The step changes topRow itself, so top is read again to keep
            // the comparison below from seeing a second move.
            stepped |= CtlMleVScroll(inst, 0, SB_LINEDOWN) != 0;
            top = inst->topRow;
        }
    }
    if (p.x >= inst->textRect.right) {
        if (wide) return stepped;
        // Within a third of the right edge one line step is enough to bring the position in.
        // Farther out it lands at half the right edge: x 200 with no scroll and a right edge of 92
        // gives offset 154, and x becomes 46.
        if (mode != 0 || p.x - inst->textRect.right >= r / 3) {
            offset = p.x + inst->hscroll - r / 2;
            if (offset > inst->widestRow) offset = inst->widestRow;
        } else {
            stepped |= CtlMleHScroll(inst, 0, SB_LINEDOWN) != 0;
            offset = inst->hscroll;
        }
    } else if (p.x < inst->textRect.left) {
        if (mode != 0 || inst->textRect.left - p.x >= r / 3) {
            offset = inst->hscroll + p.x - r / 2;
            if (offset < 0) offset = 0;
        } else {
            stepped |= CtlMleHScroll(inst, 0, SB_LINEUP) != 0;
            offset = inst->hscroll;
        }
    }
    if (mode == 0 && top == inst->topRow && offset == inst->hscroll) return stepped;
    // In modes 1 and 2 a pending full repaint goes on even with the view unchanged, so that the
    // bottom row is found again and the text rectangle invalidated.
    if (top == inst->topRow && offset == inst->hscroll && !(inst->state & MLE_ST_FULLREPAINT))
        return stepped;
    if (top != inst->topRow) inst->state |= MLE_ST_VSCROLLNOTIFY;
    if (offset != inst->hscroll) inst->state |= MLE_ST_HSCROLLNOTIFY;
    inst->topRow = top;
    inst->hscroll = offset;
    CtlMleBottomRow(inst);
    if (!(inst->state & MLE_ST_DRAWINGOFF)) VuInvalidateRect(inst->window, &inst->textRect, 0);
    return 1;
}
