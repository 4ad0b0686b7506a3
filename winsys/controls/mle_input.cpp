// The multi-line edit control's keyboard and mouse: key bindings, typing
// with its checks, and mouse selection that scrolls on timer 1 while the
// pointer is outside the text.
#include "mle_internal.h"
#include "vu_anchor.h"
#include "vu_focus.h"
#include "vu_keyboard.h"
#include "vu_mouse.h"
#include "vu_pos.h"
#include "vu_queue.h"
#include "vu_services.h"

namespace {

// Turns key and mouse messages into cursor moves, selections and edits of a multi-line edit
// control. CtlMleKey sorts a key into text or a command, runs the matching handler, and then
// compares the edit counter to decide whether to tell the owner of a change. CtlMleMouse keeps a
// drag going from press to release through a state flag, the mouse capture and a timer. The last
// command is remembered across calls: it lets runs of vertical moves keep their column and marks
// where a run of typing begins. The text cursor is hidden while a key is handled or a drag goes
// on, and put back at the end.
enum : uint16_t {
    KC_CHAR = 0x0001,
    KC_VIRTUALKEY = 0x0002,
    KC_SCANCODE = 0x0004,
    KC_SHIFT = 0x0008,
    KC_CTRL = 0x0010,
    KC_ALT = 0x0020,
    KC_DEADKEY = 0x0200,
    KC_COMPOSITE = 0x0400,
    KC_INVALIDCOMP = 0x0800,
};

// Kept in lastCommand after a typed character, where otherwise a virtual key code or 0 stands. The
// next character sees from it that typing goes on.
const uint16_t kCharCommand = 0xFFFF;

bool IsLast(const MleRow* r) { return r->next == r; }
bool IsFirst(const MleRow* r) { return r->prev == r; }
int32_t RowEnd(const MleRow* r) { return r->start + r->length; }
bool ReadOnly(const MleInstance* inst) { return (inst->state & MLE_ST_READONLY) != 0; }

void Alarm() { VuAlarm(VU_HWND_DESKTOP, VU_ALARM_WARNING); }

// The last offset of a row a cursor may take: before a line's CR.
int32_t RowLast(MleInstance* inst, MleRow* r) {
    MleLine* line = CtlMleFindLine(inst, r->line);
    // A row starting at 10 with length 5 gives 14 if it closes its line, since the CR is at 14,
    // and 15 if the line goes on in the next row.
    return RowEnd(r) == line->length ? RowEnd(r) - 1 : RowEnd(r);
}

bool Visible(MleInstance* inst, const MleRow* r) {
    return r->number >= inst->topRow->number && r->number <= inst->bottomRow->number;
}

MlePosition SelStart(MleInstance* inst) {
    // Orders copies, so the control's own anchor and cursor keep their direction.
    MlePosition a = inst->anchor, c = inst->cursor;
    CtlMleOrderPos(&a, &c);
    return a;
}

// The position nearest x on row r (never after the line's CR).
MlePosition AtX(MleInstance* inst, MleRow* r, int32_t x) {
    int32_t o = CtlMleFitInRow(inst, x, r, nullptr, 1);
    if (o > RowLast(inst, r)) o = RowLast(inst, r);
    return {r, (int16_t)o};
}

}  // namespace

// Puts one character into the text, replacing the selection or, in overtype mode, the next
// character. It does not ask about the text limit; CtlMleKey does that first.
int CtlMleTypeChar(MleInstance* inst, uint16_t flags, uint16_t ch, int32_t repeat) {
    if ((inst->state & MLE_ST_OVERTYPE) || CtlMleLimitsActive(inst)) repeat = 1;
    // In overtype mode the next character is selected so that the deletion below removes it. Enter
    // is left out, or a new line would swallow a character. At a line's end nothing gets selected
    // and the character is simply added.
    if (ch != 13 && CtlMleSamePos(&inst->cursor, &inst->anchor)) CtlMleOvertypeSel(inst);
    if (flags & KC_INVALIDCOMP) {
        // An invalid composition inserts nothing and sounds the alarm, except for character 8.
        if (ch != 8) Alarm();
        return 1;
    }
    if ((flags & KC_COMPOSITE) && !(inst->state & MLE_ST_OVERTYPE) &&
        CtlMleSamePos(&inst->cursor, &inst->anchor)) {
        // The dead key's character typed before is replaced.
        MlePosition back = inst->cursor;
        if (CtlMleStepChar(inst, &back, 0)) inst->anchor = back;
    }
    if ((inst->state & MLE_ST_OVERTYPE) || (flags & KC_COMPOSITE) ||
        inst->lastCommand != kCharCommand)
        CtlMleDeleteSelection(inst);
    if (ch == 13) {
        CtlMleNewLine(inst);
    } else {
        char bytes[2] = {(char)(ch & 0xFF), (char)(ch >> 8)};
        // The low byte comes first. The high byte counts only if the low one is marked as a lead
        // byte and the high one is not 0, so 0x0041 is one byte long.
        const int32_t n = inst->leadTable[(uint8_t)bytes[0]] && bytes[1] ? 2 : 1;
        if (!CtlMleSamePos(&inst->cursor, &inst->anchor)) CtlMleDeleteSelection(inst);
        // Stops at the first refusal and keeps the characters already inserted.
        for (int32_t i = 0; i < repeat; i++)
            if (CtlMleInsertRun(inst, bytes, n) != n) break;
        if (flags & KC_DEADKEY) {
            // The cursor steps back before the character while the anchor stays behind it. The
            // accent is thus left selected, and the composite character that follows replaces it.
            MlePosition back = inst->cursor;
            if (CtlMleStepChar(inst, &back, 0)) inst->cursor = back;
        }
    }
    CtlMleScrollTo(inst, &inst->cursor, 0);
    if (ch < 256 && ch != 13 && !(flags & KC_SCANCODE) && !(inst->state & MLE_ST_DRAWINGOFF))
        VuInvalidateRect(inst->window, &inst->textRect, 0);  // text from the input method
    return 1;
}

// With Ctrl it goes to the start or end of the whole text, otherwise of the cursor's row, which in
// a wrapped line may be just a part of the line.
void CtlMleKeyHomeEnd(MleInstance* inst, uint16_t flags, int end) {
    MlePosition to;
    if (flags & KC_CTRL)
        to = end ? MlePosition{inst->lastRow, (int16_t)RowLast(inst, inst->lastRow)}
                 : MlePosition{inst->firstRow, 0};
    else
        to = {inst->cursor.row,
              (int16_t)(end ? RowLast(inst, inst->cursor.row) : inst->cursor.row->start)};
    CtlMleMoveTo(inst, &to, (flags & KC_SHIFT) != 0, 1);
}

// Scrolls by a page and puts the cursor on the new top row. Ctrl pages sideways. Shift is not
// looked at: both ends are set to the same place, so a selection ends.
void CtlMleKeyPage(MleInstance* inst, uint16_t flags, int down) {
    // The column is measured only when a run of page keys begins. Within the run the first value
    // is kept, so passing a short row does not pull the cursor to the left for good.
    if (inst->lastCommand != VU_VK_PAGEUP && inst->lastCommand != VU_VK_PAGEDOWN) {
        CtlMleScrollTo(inst, &inst->cursor, 2);
        inst->rememberedX = CtlMlePositionX(inst, &inst->cursor);
    }
    MlePosition a = inst->anchor, c = inst->cursor;
    // The old highlight must go before the scroll, as the ends that describe it are replaced
    // below.
    CtlMleInvertRange(inst, &a, &c);
    const int moved = (flags & KC_CTRL) ? CtlMleHScroll(inst, 0, down ? 4 : 3)
                                        : CtlMleVScroll(inst, 0, down ? 4 : 3);
    if (!moved) {
        Alarm();
        // With nothing left to scroll, the column is reset to the left edge, which takes the
        // cursor to the left of the top row.
        inst->rememberedX = inst->textRect.left;
    }
    inst->cursor = inst->anchor = AtX(inst, inst->topRow, inst->rememberedX);
    inst->cachedLine = CtlMleFindLine(inst, inst->cursor.row->line);
}

void CtlMleKeyUpDown(MleInstance* inst, uint16_t flags, int down) {
    // As with paging, the column is measured at the start of a run of up and down keys. From
    // column x through a short row, the cursor returns to x on the next long one.
    if (inst->lastCommand != VU_VK_UP && inst->lastCommand != VU_VK_DOWN) {
        CtlMleScrollTo(inst, &inst->cursor, 2);
        inst->rememberedX = CtlMlePositionX(inst, &inst->cursor);
    }
    MleRow* r = inst->cursor.row;
    if (down ? IsLast(r) : IsFirst(r)) {
        Alarm();
        return;
    }
    MleRow* to = down ? r->next : r->prev;
    // The scroll comes before the position is worked out, so the target row is in view when
    // CtlMleMoveTo paints the selection.
    if (!Visible(inst, to)) {
        // One row, whatever the last scroll command was.
        inst->lastCommand = 0;
        CtlMleVScroll(inst, 0, down ? 2 : 1);
    }
    const MlePosition p = AtX(inst, to, inst->rememberedX);
    CtlMleMoveTo(inst, &p, (flags & KC_SHIFT) != 0, 0);
}

// Takes all the steps on a copy of the cursor and moves once at the end, so a repeated key inverts
// and scrolls only once. A repeat of 0 or less counts as one step.
void CtlMleKeyLeftRight(MleInstance* inst, uint16_t flags, int32_t repeat, int right) {
    MlePosition p = inst->cursor;
    bool moved = false;
    for (int32_t i = 0; i < (repeat > 0 ? repeat : 1); i++) {
        if (flags & KC_CTRL) {
            const MlePosition before = p;
            CtlMleWordAt(inst, &p, right);
            // CtlMleWordAt gives no answer of its own; an unchanged position means the end of the
            // text was reached.
            if (CtlMleSamePos(&before, &p)) {
                Alarm();
                break;
            }
        } else if (!CtlMleStepChar(inst, &p, right)) {
            Alarm();
            break;
        }
        moved = true;
    }
    // Steps made before the end was reached still count: a repeat of 5 with 3 steps left moves by
    // 3 and sounds the alarm.
    if (moved) CtlMleMoveTo(inst, &p, (flags & KC_SHIFT) != 0, 0);
}

void CtlMleKeyRight(MleInstance* inst, uint16_t flags, int32_t repeat) {
    CtlMleKeyLeftRight(inst, flags, repeat, 1);
}
void CtlMleKeyLeft(MleInstance* inst, uint16_t flags, int32_t repeat) {
    CtlMleKeyLeftRight(inst, flags, repeat, 0);
}

// Shift pastes, Ctrl copies, and the plain key switches between insert and overtype. A read-only
// text still allows the copy.
void CtlMleKeyInsert(MleInstance* inst, uint16_t flags) {
    CtlMleScrollTo(inst, &inst->cursor, 2);
    if (flags & KC_SHIFT) {
        if (!ReadOnly(inst)) VuSendMessage(inst->window, VM_MLEPASTE, 0, 0);
    } else if (flags & KC_CTRL) {
        VuSendMessage(inst->window, VM_MLECOPY, 0, 0);
    } else if (!ReadOnly(inst)) {
        // Has to come before the switch: once the overtype flag is off, CtlMleDropOvertypeSel no
        // longer recognises the selection and would leave it highlighted.
        CtlMleDropOvertypeSel(inst);
        inst->state ^= MLE_ST_OVERTYPE;
    }
}

// Without a selection it selects what follows the cursor and lets CtlMleDeleteSelection do the
// work. An overtype selection already covers that one character, so it needs no step of its own.
void CtlMleKeyDelete(MleInstance* inst, uint16_t flags) {
    if (flags & KC_SHIFT) {
        VuSendMessage(inst->window, VM_MLECUT, 0, 0);
        return;
    }
    if (CtlMleSamePos(&inst->cursor, &inst->anchor)) {
        MleLine* line = CtlMleFindLine(inst, inst->cursor.row->line);
        const int32_t o = inst->cursor.offset;
        if (o >= line->length - 1) {
            if (line->next == line) {
                Alarm();
                return;
            }
            // Selecting from before the CR to the start of the next line removes just the line
            // end, which joins the two lines.
            inst->anchor = {CtlMleLineFirstRow(inst, line->number + 1), 0};
        } else {
            const int32_t n = CtlMleNextChar(inst->leadTable, line->text, o);
            inst->anchor = {CtlMleRowOfLineOffset(inst, line->number, n), (int16_t)n};
        }
    }
    CtlMleDeleteSelection(inst);
}

void CtlMleKeyBackspace(MleInstance* inst) {
    if (CtlMleSamePos(&inst->cursor, &inst->anchor) || CtlMleIsOvertypeSel(inst)) {
        // The overtype selection covers the character after the cursor, while this key deletes the
        // one before, so it is dropped first.
        CtlMleDropOvertypeSel(inst);
        MleLine* line = CtlMleFindLine(inst, inst->cursor.row->line);
        const int32_t o = inst->cursor.offset;
        if (o == 0) {
            if (line->prev == line) {
                Alarm();
                return;
            }
            MleLine* prev = line->prev;
            // The offset of the previous line's CR. With "abc" plus CR the length is 4 and the
            // anchor goes to 3, so only the CR is deleted and the lines join.
            const int32_t at = prev->length - 1;
            inst->anchor = {CtlMleRowOfLineOffset(inst, prev->number, at), (int16_t)at};
        } else {
            const int32_t p = CtlMlePrevChar(inst->leadTable, line->text, o);
            inst->anchor = {CtlMleRowOfLineOffset(inst, line->number, p), (int16_t)p};
        }
    }
    CtlMleDeleteSelection(inst);
}

// Answers 1 if the key was used and 0 if the caller should treat it as not handled. A used key
// need not change anything: one refused by the text limit check or answered with an alarm gives 1
// as well.
int CtlMleKey(MleInstance* inst, uint16_t flags, int32_t repeat, uint16_t ch, uint16_t vk) {
    uint8_t low = (uint8_t)flags;
    // The mapping may change the key, the character and the low flag byte. The dead key and
    // composite flags sit in the high byte, which is carried over as it was.
    VuMapClipboardKey(&low, &ch, &vk);
    flags = (uint16_t)((flags & 0xFF00) | low);
    // Each way out below calls CtlMleShowCursor, and a new early return must do so too.
    CtlMleHideCursor(inst);
    const uint32_t editsBefore = g_mleEdits;
    const bool enter = (flags & KC_VIRTUALKEY) && (vk == VU_VK_NEWLINE || vk == VU_VK_ENTER);
    // Besides plain characters, Enter and dead or composite keys, a virtual key counts as text if
    // it carries a character other than 0 and 8 and Shift is up. Shift with such a key goes to the
    // switch below, which is how Shift+Space gets to its own case.
    const bool isChar = !(flags & KC_VIRTUALKEY) || enter ||
                        (flags & (KC_DEADKEY | KC_COMPOSITE)) ||
                        ((flags & KC_CHAR) && !(flags & KC_SHIFT) && ch != 8 && ch != 0);
    int result = 1;
    if (isChar) {
        if (ReadOnly(inst) || (!enter && !(flags & (KC_CHAR | KC_COMPOSITE | KC_INVALIDCOMP)))) {
            CtlMleShowCursor(inst);
            return 0;
        }
        if (ch == 9 && (inst->state & MLE_ST_IGNORETAB)) {
            CtlMleShowCursor(inst);
            return 0;
        }
        // A tab nearly as wide as the text area or wider is swallowed: nothing is inserted, but
        // the key counts as used.
        if ((flags & KC_VIRTUALKEY) && vk == VU_VK_TAB &&
            inst->tabWidth >= inst->textRect.right - 7) {
            CtlMleHidePointerOverText(inst);
            CtlMleShowCursor(inst);
            return 1;
        }
        if (enter) {
            // Checked apart from the other characters and reported as an overflow. With textLength
            // 11 and a limit of 10 the text is full, and the excess sent is 1, for the CR that
            // would be added.
            if (inst->textLimit >= 0 && inst->textLength - 1 >= inst->textLimit) {
                MleOverflowInfo info = {MLE_OVF_TEXTLIMIT, inst->textLength - inst->textLimit, 0,
                                        0};
                CtlMleNotify(inst->window, MLEN_OVERFLOW, (uint32_t)(uintptr_t)&info);
                CtlMleShowCursor(inst);
                return 0;
            }
            // Both Enter keys become 13, the value on which CtlMleTypeChar starts a new line.
            ch = 13;
        }
        // The first character after some other command brings the start of the selection into
        // view, since the text will go there. Further characters skip this.
        if (inst->lastCommand != kCharCommand) {
            const MlePosition s = SelStart(inst);
            CtlMleScrollTo(inst, &s, 2);
        }
        bool typed = true;
        if (CtlMleLimitsActive(inst)) {
            const int32_t bytes = inst->leadTable[ch & 0xFF] && (ch >> 8) ? 2 : 1;
            // Only 0 stops the typing. An answer of -1 means the owner accepted the excess, so the
            // character goes in.
            if (CtlMleGrowCheck(inst, repeat * bytes, 1) == 0) typed = false;
        }
        if (typed) CtlMleTypeChar(inst, flags, ch, repeat);
        inst->lastCommand = kCharCommand;
    } else {
        const bool alt = (flags & KC_ALT) != 0;
        switch (vk) {
            case VU_VK_BACKSPACE:
                if (ReadOnly(inst))
                    result = 0;
                else
                    CtlMleKeyBackspace(inst);
                break;
            case VU_VK_SPACE:
                if ((flags & KC_CTRL) || ReadOnly(inst)) {
                    result = 0;
                } else if (!CtlMleLimitsActive(inst) || CtlMleGrowCheck(inst, 1, 1) != 0) {
                    CtlMleTypeChar(inst, flags, ' ', repeat);
                }
                break;
            case VU_VK_PAGEUP:
            case VU_VK_PAGEDOWN:
                if (alt)
                    result = 0;
                else
                    CtlMleKeyPage(inst, flags, vk == VU_VK_PAGEDOWN);
                break;
            case VU_VK_END:
            case VU_VK_HOME:
                if (alt)
                    result = 0;
                else
                    CtlMleKeyHomeEnd(inst, flags, vk == VU_VK_END);
                break;
            case VU_VK_LEFT:
                if (alt)
                    result = 0;
                else
                    CtlMleKeyLeft(inst, flags, repeat);
                break;
            case VU_VK_RIGHT:
                if (alt)
                    result = 0;
                else
                    CtlMleKeyRight(inst, flags, repeat);
                break;
            case VU_VK_UP:
            case VU_VK_DOWN:
                if (alt)
                    result = 0;
                else
                    CtlMleKeyUpDown(inst, flags, vk == VU_VK_DOWN);
                break;
            case VU_VK_DELETE:
                // In a read-only text only Shift+Delete gets through; it is sent on as a cut
                // message.
                if (alt || (ReadOnly(inst) && !(flags & KC_SHIFT)))
                    result = 0;
                else
                    CtlMleKeyDelete(inst, flags);
                break;
            case VU_VK_INSERT:
                if ((flags & KC_CTRL) || (!alt && !ReadOnly(inst)))
                    CtlMleKeyInsert(inst, flags);
                else
                    result = 0;
                break;
            default: result = 0; break;
        }
        // Unused keys leave the last command alone, so they do not break a run of moves or typing.
        if (result) inst->lastCommand = vk;
    }
    // Cut and paste keys go through the control's messages, which tell the
    // owner themselves.
    const bool byMessage =
        !isChar && (vk == VU_VK_INSERT || vk == VU_VK_DELETE) && (flags & (KC_SHIFT | KC_CTRL));
    // The pointer does not cover what is typed; mouse input, a timer away
    // from the text, the loss of the focus and the control's end bring it
    // back.
    if (result) CtlMleHidePointerOverText(inst);
    if (result && !byMessage) {
        // The counter differs only if an insert, deletion or new line succeeded, so a refused key
        // or a mere move sends no change notice.
        if (g_mleEdits != editsBefore) {
            inst->state |= MLE_ST_MODIFIED;
            CtlMleNotify(inst->window, MLEN_CHANGED, 0);
            CtlMleScrollTo(inst, &inst->cursor, 0);
            // The owner's acceptance of an excess lets the edit stand; the key
            // is not applied again.
            if (CtlMleLimitsActive(inst)) CtlMleOverflowCheck(inst, 4, 1);
        }
    }
    CtlMleShowCursor(inst);
    return result;
}

// Handles a button or move message at a point in the window. Outside a drag only presses get past
// the first block; during one, the moves and the release matter. It answers 0 only when the owner
// has taken a margin click for itself.
int CtlMleMouse(MleInstance* inst, uint32_t msg, int32_t x, int32_t y) {
    const bool selecting = (inst->state & MLE_ST_MOUSESEL) != 0;
    if (!selecting) {
        CtlMleUnhidePointer(inst);
        // A length of 1 is just the final CR, so in an empty text anything but a button 1 press
        // ends here.
        if (inst->textLength <= 1 && msg != VM_MOUSE1DOWN) return 1;
        const int margin = CtlMleMarginAt(inst, x, y);
        if (margin) {
            MlePosition p;
            CtlMlePointToPosition(inst, x, y, &p);
            MleMarginInfo info = {(uint16_t)margin, (uint16_t)msg,
                                  CtlMleOffsetOfPosition(inst, p.row, p.offset)};
            if (CtlMleNotify(inst->window, MLEN_MARGINCLICK, (uint32_t)(uintptr_t)&info)) return 0;
        }
        if (msg == VM_MOUSEMOVE || msg == VM_MOUSE1UP) return 1;
    }
    // Cleared first because it is read right after CtlMlePointToPosition, and an old value would
    // send the position to the end of the text.
    inst->state &= ~MLE_ST_BELOWLAST;
    MlePosition pos;
    CtlMlePointToPosition(inst, x, y, &pos);
    if (inst->state & MLE_ST_BELOWLAST)
        pos = {inst->lastRow, (int16_t)RowLast(inst, inst->lastRow)};
    // Ends a run of up, down or page keys, so the next one measures its column from where the
    // mouse put the cursor.
    inst->lastCommand = 0;
    switch (msg) {
        case VM_MOUSE1DOWN: {
            if (!(inst->state & MLE_ST_FOCUS)) VuSetFocus(VU_HWND_DESKTOP, inst->window);
            inst->state |= MLE_ST_MOUSESEL;
            inst->autoScrollTimer = 0;
            VuSetCapture(VU_HWND_DESKTOP, inst->window);
            CtlMleHideCursor(inst);
            const bool shift = g_vu.anchor && VuQueryKeyState(g_vu.anchor, VU_VK_SHIFT) != 0;
            if (pos.offset > RowLast(inst, pos.row)) pos.offset = (int16_t)RowLast(inst, pos.row);
            if (shift) {
                const MlePosition old = inst->cursor;
                // Only the stretch between the old and new cursor is inverted. With the anchor at
                // 2 and the cursor going from 6 to 9, 6 to 9 lights up and 2 to 6 stays lit; going
                // to 4 instead turns 4 to 6 off.
                CtlMleInvertRange(inst, &old, &pos);
                inst->cursor = pos;
            } else {
                const MlePosition a = inst->anchor, c = inst->cursor;
                CtlMleInvertRange(inst, &a, &c);
                inst->cursor = inst->anchor = pos;
            }
            inst->cachedLine = CtlMleFindLine(inst, pos.row->line);
            return 1;
        }
        case VM_MOUSEMOVE: {
            const bool inside = CtlMlePtInRect(&inst->textRect, x, y) != 0;
            // The flag keeps the timer to one start on leaving the text and one stop on coming
            // back, however many moves arrive in between.
            if (!inside && !inst->autoScrollTimer) {
                VuStartTimer(g_vu.anchor, inst->window, 1,
                             (uint32_t)VuQuerySysValue(g_vu.anchor, 11));
                inst->autoScrollTimer = 1;
            } else if (inside && inst->autoScrollTimer) {
                VuStopTimer(g_vu.anchor, inst->window, 1);
                inst->autoScrollTimer = 0;
            }
            // An overtype selection has its anchor after the character and its cursor before.
            // Swapping them makes the drag extend from the place where the cursor stood, and since
            // the range stays the same, nothing needs repainting.
            if (CtlMleIsOvertypeSel(inst) && CtlMleComparePos(&inst->anchor, &pos))
                CtlMleSwapPos(&inst->cursor, &inst->anchor);
            const MlePosition old = inst->cursor;
            CtlMleInvertRange(inst, &old, &pos);
            inst->cursor = pos;
            inst->cachedLine = CtlMleFindLine(inst, pos.row->line);
            if (!inside) CtlMleScrollTo(inst, &inst->cursor, 0);
            return 1;
        }
        case VM_MOUSE1UP:
            // Undoes what the press and the moves set up: the timer, the drag state and the
            // capture. The text cursor, hidden at the press, comes back last.
            if (inst->autoScrollTimer) VuStopTimer(g_vu.anchor, inst->window, 1);
            inst->autoScrollTimer = 0;
            inst->state &= ~MLE_ST_MOUSESEL;
            VuSetCapture(VU_HWND_DESKTOP, 0);
            CtlMleShowCursor(inst);
            return 1;
        default: return 1;
    }
}

void CtlMleSysValueChange(MleInstance* inst, int32_t first, int32_t last) {
    // Acts only if value 59 lies in the changed range and this control has the focus.
    if (59 < first || 59 > last || !(inst->state & MLE_ST_FOCUS) || !g_vu.anchor) return;
    const bool insert = VuQuerySysValue(g_vu.anchor, 59) != 0;
    // A nonzero value 59 means insert mode. If the control already agrees, the switch below would
    // turn it the wrong way.
    if (insert == !(inst->state & MLE_ST_OVERTYPE)) return;
    // Dropped while the overtype flag is still set, as in CtlMleKeyInsert. If overtype is now on,
    // CtlMleShowCursor selects the next character.
    CtlMleDropOvertypeSel(inst);
    inst->state ^= MLE_ST_OVERTYPE;
    CtlMleShowCursor(inst);
}
