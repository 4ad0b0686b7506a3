// The entry field's interaction: keys, insert and overwrite mode, the caret,
// the focus, and selecting with the mouse with scrolling while the pointer
// is dragged outside the text.
#include "ctl_entry.h"
#include "vu_dialog.h"

namespace {

// VM_CHAR flags a sender may set beyond the keyboard's own.
constexpr uint32_t KC_DEADKEY = 0x200, KC_COMPOSITE = 0x400, KC_INVALIDCOMP = 0x800;

// A read-only field still moves its caret, selects and copies. Each editing path tests this
// itself.
bool ReadOnly(const EntryFieldData* d) { return (d->style & ENTRYS_READONLY) != 0; }

// True for the one-character highlight of overwrite mode, as opposed to a selection the user made
// longer. The anchor stands behind the character, so the caret is in front of it: with "b" of
// "abc" highlighted, selStart is 1, selEnd and anchor are 2 and the caret is at 1.
bool IsHighlight(const EntryFieldData* d) {
    return (d->state & EF_OVERWRITE) && d->selStart < d->selEnd && d->anchor == d->selEnd &&
           CtlEntryNext(d, d->selStart) == d->selEnd;
}

// Without a presentation space x stays 0, so the callers always get a usable point.
void CaretPoint(EntryField f, int32_t* x, int32_t* y) {
    *x = 0;
    if (PresSpace* ps = VuGetPresSpace(f.window)) {
        const int32_t c = CtlEntryCaret(f.d);
        *x = CtlEntryXOf(f, ps, c > 0 ? c : 0);
        VuReleasePresSpace(ps);
    }
    *y = (f.d->style & ENTRYS_MARGIN) ? 3 * g_vu.metrics.sysValues[1] : 0;
}

// Sets the range without drawing it and leaves the anchor alone: CtlEntryReplaceSelection clamps
// the range and collapses selection and anchor to its start, and CtlEntryTextChanged repaints.
void Delete(EntryField f, int32_t from, int32_t to) {
    f.d->selStart = from;
    f.d->selEnd = to;
    CtlEntryReplaceSelection(f, "", 0);
    CtlEntryTextChanged(f);
}

void Backspace(EntryField f) {
    EntryFieldData* d = f.d;
    // The overwrite highlight does not count as a selection here. With "b" of "abc" highlighted
    // the caret is at 1, so "a" goes, and CtlEntryTextChanged highlights "b" again at 0 to 1. A
    // real selection is deleted whole.
    if (d->selStart == d->selEnd || IsHighlight(d)) {
        int32_t c = CtlEntryCaret(d);
        if (c <= 0) return;
        Delete(f, CtlEntryPrev(d, c), c);
        return;
    }
    Delete(f, d->selStart, d->selEnd);
}

// Moves the caret to p, which the caller has already put on a character's first byte or the text's
// end. Without Shift the selection collapses there; with Shift the anchor stays and the selection
// stretches to p.
void Movement(EntryField f, uint32_t vk, int32_t p, bool shift, bool ctrl) {
    EntryFieldData* d = f.d;
    const bool overwrite = (d->state & EF_OVERWRITE) != 0;
    if (!shift) {
        d->anchor = p;
        if (overwrite) {
            // A step right from the right end of a longer selection stops at that end. With 2 to 5
            // selected and the caret at 5, Right asks for 6 but gets 5, and the character at 5 is
            // highlighted next. End and Ctrl+Right are meant to go further and are exempt.
            if (p > d->selEnd && vk != VU_VK_END && !(vk == VU_VK_RIGHT && ctrl)) p = d->selEnd;
            if (p < d->length) d->anchor = CtlEntryNext(d, p);
        }
    } else if (overwrite && p == d->anchor) {
        // The highlight keeps at least one character: crossing the anchor
        // moves it to the other side of that character.
        if (vk == VU_VK_LEFT) {
            // Example in "abcde" with anchor 2 and caret 3: Shift+Left gives p 2, the anchor
            // becomes 3 and p 1, so "bc" is selected. For a two-byte character the anchor steps
            // over the second byte too.
            d->anchor = p + 1;
            if (p < d->length && CtlEntryIsTrail(d, p + 1)) d->anchor++;
            p = CtlEntryPrev(d, p);
        } else if (vk == VU_VK_RIGHT) {
            // The mirror case: "c" of "abcde" is highlighted with anchor 3 and caret 2.
            // Shift+Right gives p 3, the anchor goes back to 2 and p on to 4, so "cd" is selected
            // and "c" is not lost.
            d->anchor = p > 0 ? CtlEntryPrev(d, p) : p - 1;
            p = CtlEntryNext(d, p);
        }
        if (d->anchor < 0) d->anchor = 0;
    }
    CtlEntryShowSelection(f, d->anchor, p);
    CtlEntryReadMetrics(f);
    // The caret is placed after any scrolling, because its x is measured from the text as it then
    // stands.
    if (CtlEntryScrollToCaret(f)) CtlEntryRepaintText(f);
    CtlEntryMoveCaret(f);
}

// The keys of the field's own; false for keys it leaves to others.
bool VirtualKey(EntryField f, uint32_t flags, uint32_t vk) {
    EntryFieldData* d = f.d;
    const bool shift = (flags & VU_KC_SHIFT) != 0, ctrl = (flags & VU_KC_CTRL) != 0;
    const int32_t c = CtlEntryCaret(d);
    switch (vk) {
        case VU_VK_BACKSPACE:
            // A read-only field swallows the key instead of passing it on, and does the same for
            // Shift+Insert and Delete.
            if (!ReadOnly(d)) Backspace(f);
            return true;
        case VU_VK_END: Movement(f, vk, d->length, shift, ctrl); return true;
        case VU_VK_HOME: Movement(f, vk, 0, shift, ctrl); return true;
        case VU_VK_LEFT: {
            int32_t p = ctrl || c <= 0 ? 0 : c - 1;
            // With a two-byte character at 3 and 4 and the caret at 5, one byte back is 4, its
            // second byte, so the caret goes to 3. Right does the reverse, from 3 over 4 to 5.
            if (CtlEntryIsTrail(d, p)) p--;
            Movement(f, vk, p, shift, ctrl);
            return true;
        }
        case VU_VK_RIGHT: {
            int32_t p = ctrl || c >= d->length ? d->length : c + 1;
            if (CtlEntryIsTrail(d, p)) p++;
            Movement(f, vk, p, shift, ctrl);
            return true;
        }
        case VU_VK_INSERT:
            if (shift) {
                if (!ReadOnly(d)) VuSendMessage(f.window, VM_ENTRYPASTE, 0, 0);
            } else if (ctrl) {
                VuSendMessage(f.window, VM_ENTRYCOPY, 0, 0);
            } else {
                // Plain Insert does not switch the mode itself; the field takes over whatever the
                // system value says by now.
                CtlEntryInsertSync(f);
            }
            return true;
        case VU_VK_DELETE:
            if (ReadOnly(d)) return true;
            // The overwrite highlight counts as a selection here, unlike in Backspace, so Delete
            // removes the highlighted character. Ctrl widens the cut to the end of the text: with
            // 2 to 4 selected in 8 bytes, bytes 2 to 8 go.
            if (d->selStart < d->selEnd) {
                if (shift) {
                    VuSendMessage(f.window, VM_ENTRYCUT, 0, 0);
                } else {
                    Delete(f, d->selStart, ctrl ? d->length : d->selEnd);
                }
            } else if (c < d->length) {
                Delete(f, c, ctrl ? d->length : CtlEntryNext(d, c));
            }
            return true;
    }
    return false;
}

// The focus goes on to the next tab stop of the field's parent.
void AutoTab(EntryField f) {
    VuSetFocus(VU_HWND_DESKTOP, VuEnumDialogItem(VuQueryWindow(f.window, VU_QW_PARENT), f.window,
                                                 VU_EDI_NEXTTABITEM));
}

// Presses a key message stands for.
uint32_t RepeatCount(uint32_t p1, uint32_t flags, uint32_t vk) {
    // The count sits in bits 16 to 23 of p1, and a sender that leaves it 0 still means one press.
    // Of the pure virtual keys, Backspace, Left, Right and Delete repeat; Home or End would gain
    // nothing from a second press.
    const uint32_t count = (p1 >> 16) & 0xFF;
    if (!count || (flags & (KC_DEADKEY | KC_COMPOSITE | KC_INVALIDCOMP))) return 1;
    if ((flags & VU_KC_VIRTUALKEY) && !(flags & VU_KC_CHAR) && vk != VU_VK_BACKSPACE &&
        vk != VU_VK_LEFT && vk != VU_VK_RIGHT && vk != VU_VK_DELETE)
        return 1;
    return count;
}

// Typed characters; false when the key is not the field's.
bool CharInput(EntryField f, uint32_t flags, uint32_t ch, uint32_t vk, int32_t* answer) {
    EntryFieldData* d = f.d;
    *answer = 1;
    // Backspace arrives here when its message also carries a character and no Shift, since
    // CtlEntryChar then does not try VirtualKey. Virtual keys outside the listed codes are
    // refused, so that the caller can try its remaining cases.
    if ((flags & VU_KC_VIRTUALKEY) && !(flags & KC_INVALIDCOMP)) {
        if (vk == VU_VK_BACKSPACE) {
            Backspace(f);
            return true;
        }
        if (!((vk >= 16 && vk <= 24) || vk == 26 || vk == 27)) return false;
    }
    bool grew = false;
    // A dead key leaves the caret in front of its character, so the composition must take that
    // byte into the selection to replace it. In overwrite mode the highlight already covers it and
    // nothing needs to grow.
    if ((flags & (KC_COMPOSITE | KC_INVALIDCOMP)) && d->selStart == d->selEnd &&
        d->selStart < d->length) {
        d->selEnd++;
        grew = true;
    }
    // An invalid composition removes the selected byte or selection and inserts nothing. Backspace
    // and Delete are a deliberate way to drop a pending accent, so they sound no alarm.
    if (flags & KC_INVALIDCOMP) {
        CtlEntryReplaceSelection(f, "", 0);
        if (vk != VU_VK_BACKSPACE && vk != VU_VK_DELETE) VuAlarm(VU_HWND_DESKTOP, 0);
        CtlEntryTextChanged(f);
        return true;
    }
    const char bytes[2] = {(char)(ch & 0xFF), (char)(ch >> 8)};
    // The low byte comes first in the text; a zero high byte means a one-byte character, so 0x0041
    // inserts just "A".
    const int32_t n = (ch >> 8) & 0xFF ? 2 : 1;
    // Half a character would pair with the one behind the caret.
    if (CtlEntryWholeBytes(bytes, n) != n) {
        if (grew) d->selEnd--;
        VuAlarm(VU_HWND_DESKTOP, 0);
        return true;
    }
    // The selection's bytes count as free. With limit and length both 5, typing over a one-byte
    // highlight gives 5 - 1 + 1 = 5 and fits, while a bare caret overflows. A refused key is still
    // reported as handled.
    if (!CtlEntryFits(d, n) && !CtlEntryOverflow(f, n, 0)) {
        if (grew) d->selEnd--;
        return true;
    }
    CtlEntryReplaceSelection(f, bytes, n);
    // The caret goes back in front of the accent: after "ab" the accent occupies 2 to 3 and the
    // caret returns to 2, where the composed character will replace it.
    if ((flags & KC_DEADKEY) && n <= d->selEnd) d->selStart = d->selEnd = d->anchor = d->selEnd - n;
    CtlEntryTextChanged(f);
    // The caret itself must have reached the limit, so typing in the middle of a full field does
    // not tab away. A dead key waits for its composition.
    if (!(flags & KC_DEADKEY) && (d->style & ENTRYS_AUTOTAB) && d->selStart == d->limit) AutoTab(f);
    return true;
}

// The timer runs just while the pointer is outside, so it needs stopping only then. A plain click
// leaves an empty selection, which overwrite mode turns into its highlight before the caret is
// made.
void EndMouseSelection(EntryField f) {
    EntryFieldData* d = f.d;
    VuSetCapture(VU_HWND_DESKTOP, 0);
    d->state &= ~EF_MOUSESEL;
    if (!d->pointerInside) VuStopTimer(g_vu.anchor, f.window, EF_TIMER);
    CtlEntryOverwriteHighlight(f);
    CtlEntryMakeCaret(f);
}

// The anchor stays where the button went down; the offset under x becomes the moving end.
void SelectTo(EntryField f, int32_t x) {
    PresSpace* ps = VuGetPresSpace(f.window);
    if (!ps) return;
    int32_t o = CtlEntryOffsetAt(f, ps, x);
    VuReleasePresSpace(ps);
    CtlEntryShowSelection(f, f.d->anchor, o);
}

}  // namespace

void CtlEntryMakeCaret(EntryField f) {
    // A field without the focus must not touch the cursor, which belongs to the window that has
    // it.
    if (!CtlEntryHasFocus(f.window)) return;
    CtlEntryReadMetrics(f);
    Rect r;
    CtlEntryTextRect(f, &r);
    int32_t x, y;
    CaretPoint(f, &x, &y);
    int32_t h = r.top - r.bottom;
    // The caret is never taller than the text rectangle, even in a field lower than its font.
    if (f.d->caretHeight < h) h = f.d->caretHeight;
    VuCreateCursor(f.window, x, y, 0, h, VU_CURSOR_BLINK, &r);
    VuShowCursor(f.window, 1);
}

void CtlEntryMoveCaret(EntryField f) {
    if (!CtlEntryHasFocus(f.window)) return;
    Rect r;
    CtlEntryTextRect(f, &r);
    int32_t x, y;
    CaretPoint(f, &x, &y);
    VuCreateCursor(f.window, x, y, 0, 0, VU_CURSOR_MOVE, &r);
}

void CtlEntryInsertSync(EntryField f) {
    EntryFieldData* d = f.d;
    const bool overwrite = CtlSysValue(59) == 0;
    // Nothing happens, and the owner hears nothing, when the field already agrees with the system
    // value, so calling this at every focus change is harmless.
    if (overwrite == ((d->state & EF_OVERWRITE) != 0)) return;
    if (overwrite) {
        d->state |= EF_OVERWRITE;
        CtlEntryOverwriteHighlight(f);
    } else {
        d->state &= ~EF_OVERWRITE;
        // Leaving overwrite mode collapses a one-character highlight to a caret in front of it: 1
        // to 2 with anchor 2 becomes 1 to 1. Longer selections stay.
        if (d->selStart < d->limit && d->anchor == CtlEntryNext(d, d->selStart) &&
            d->anchor != d->selStart) {
            d->anchor = d->selStart;
            CtlEntryShowSelection(f, d->selStart, d->selStart);
        }
    }
    CtlEntryNotify(f, ENTRYN_INSERTMODE);
}

int32_t CtlEntryChar(EntryField f, uint32_t p1, uint32_t p2) {
    EntryFieldData* d = f.d;
    uint32_t flags = p1 & 0xFFFF, ch = p2 & 0xFFFF, vk = p2 >> 16, scan = p1 >> 24;
    if (flags & VU_KC_KEYUP) return VuDefWindowProc(f.window, VM_CHAR, p1, p2);
    // The keyboard layer hands the same key read twice in one poll over as
    // one message with a repeat count: each press counts, or "KEEP" typed
    // quickly would become "KEP". Keys whose second press means something
    // else (dead keys, compositions, Insert) count once.
    const uint32_t presses = RepeatCount(p1, flags, vk);
    // The call at the end of this condition is the first press, so the loop below starts at 1.
    // Keys that also carry a character come here only with Shift; otherwise they go to CharInput.
    if ((flags & VU_KC_VIRTUALKEY) &&
        !(flags & (VU_KC_ALT | KC_DEADKEY | KC_COMPOSITE | KC_INVALIDCOMP)) &&
        (!(flags & VU_KC_CHAR) || (flags & VU_KC_SHIFT)) && VirtualKey(f, flags, vk)) {
        // Each press can notify the owner, which may destroy the field, so the window is looked up
        // again before the next one.
        for (uint32_t i = 1; i < presses && VuWindowOf(f.window); ++i) VirtualKey(f, flags, vk);
        return 1;
    }
    if (!ReadOnly(d) && (flags & (VU_KC_CHAR | KC_DEADKEY | KC_INVALIDCOMP))) {
        // A disabled field offers the key to the default procedure and sounds the alarm if that
        // does not take it.
        if (d->style & VU_STYLE_DISABLED) {
            if (!VuDefWindowProc(f.window, VM_CHAR, p1, p2)) VuAlarm(VU_HWND_DESKTOP, 0);
            return 0;
        }
        int32_t answer;
        const VuHandle focus = VuQueryFocus(VU_HWND_DESKTOP);
        if (CharInput(f, flags, ch, vk, &answer)) {
            // Further presses stop once one changes nothing (a full field
            // sounds its alarm once) or the field lost the focus (auto-tab).
            for (uint32_t i = 1;
                 i < presses && VuWindowOf(f.window) && VuQueryFocus(VU_HWND_DESKTOP) == focus;
                 ++i) {
                const int32_t length = d->length, caret = d->selEnd;
                CharInput(f, flags, ch, vk, &answer);
                if (d->length == length && d->selEnd == caret) break;
            }
            return answer;
        }
    }
    // Ctrl with X, C or V is translated in place into another key and its flags, then runs through
    // VirtualKey, so the read-only checks there hold for these keys too.
    if ((flags & VU_KC_CTRL) && !(flags & (VU_KC_VIRTUALKEY | VU_KC_SHIFT | VU_KC_ALT)) &&
        (ch == 'X' || ch == 'x' || ch == 'C' || ch == 'c' || ch == 'V' || ch == 'v')) {
        uint8_t mapped = (uint8_t)flags;
        uint16_t character = (uint16_t)ch, key = (uint16_t)vk;
        VuMapClipboardKey(&mapped, &character, &key);
        if (VirtualKey(f, mapped, key)) return 1;
    }
    // These Alt combinations are answered as not handled without reaching the default procedure;
    // the same keys with a higher scan code do reach it.
    if ((flags & VU_KC_SCANCODE) && (flags & VU_KC_ALT) && vk >= VU_VK_LEFT && vk <= VU_VK_DOWN &&
        scan <= 0x50)
        return 0;
    return VuDefWindowProc(f.window, VM_CHAR, p1, p2);
}

void CtlEntryFocus(EntryField f, int gaining) {
    if (gaining) {
        CtlEntryMakeCaret(f);
        CtlEntryNotify(f, ENTRYN_SETFOCUS);
        // The system's insert mode may have changed while the focus was elsewhere.
        CtlEntryInsertSync(f);
    } else {
        // A drag cut short by losing the focus must give back the capture and stop its timer. This
        // comes before the cursor is destroyed, since ending the drag may make the caret anew.
        if (f.d->state & EF_MOUSESEL) EndMouseSelection(f);
        VuDestroyCursor(f.window);
        CtlEntryNotify(f, ENTRYN_KILLFOCUS);
    }
    VuSendMessage(f.window, VM_SELECTION, gaining ? 1 : 0, 0);
}

int32_t CtlEntryMouse(EntryField f, uint32_t msg, uint32_t p1, uint32_t p2) {
    EntryFieldData* d = f.d;
    // The coordinate is signed: during a drag the pointer can be left of the window, and 0xFFFB
    // must read as -5.
    const int32_t x = (int16_t)(p1 & 0xFFFF);
    switch (msg) {
        case VM_MOUSEMOVE: {
            if (!(d->style & VU_STYLE_DISABLED)) VuSetControlPointer(f.window, 2);
            if (!(d->state & EF_MOUSESEL)) return 1;
            Rect r;
            CtlEntryTextRect(f, &r);
            // The right edge is drawn in by half an average character: with right at 100 and a
            // width of 8, 95 is inside and 96 outside.
            const int32_t inside = x >= r.left && x < r.right - d->avgWidth / 2;
            // The timer is touched only when the pointer crosses the edge; restarting it at each
            // move would keep putting off the next tick. With a system value of 50 the first
            // period is 200, and 100 once a tick has come.
            if (inside != d->pointerInside) {
                if (!inside)
                    VuStartTimer(g_vu.anchor, f.window, EF_TIMER,
                                 (uint32_t)CtlSysValue(11) * (d->firstTick ? 4 : 2));
                else
                    VuStopTimer(g_vu.anchor, f.window, EF_TIMER);
                d->pointerInside = inside;
            }
            SelectTo(f, x);
            return 1;
        }
        case VM_MOUSE1DOWN:
        case VM_MOUSE1DOUBLE: {
            // The focus comes first, because CtlEntryMakeCaret below does nothing without it.
            VuSetFocus(VU_HWND_DESKTOP, f.window);
            VuSetCapture(VU_HWND_DESKTOP, f.window);
            // The drag starts inside with no timer running, and firstTick arms the longer first
            // delay.
            d->pointerInside = 1;
            d->firstTick = 1;
            d->state |= EF_MOUSESEL;
            CtlEntryReadMetrics(f);
            PresSpace* ps = VuGetPresSpace(f.window);
            if (ps) {
                int32_t o = CtlEntryOffsetAt(f, ps, x);
                VuReleasePresSpace(ps);
                d->anchor = o;
                CtlEntryShowSelection(f, o, o);
            }
            CtlEntryMakeCaret(f);
            break;
        }
        case VM_MOUSE1UP:
            if (d->state & EF_MOUSESEL) EndMouseSelection(f);
            break;
        case VM_MOUSE2DOWN:
        case VM_MOUSE2DOUBLE:
        case VM_MOUSE3DOWN:
        case VM_MOUSE3DOUBLE: VuSetActiveWindow(VU_HWND_DESKTOP, f.window); break;
    }
    return VuDefWindowProc(f.window, msg, p1, p2);
}

int32_t CtlEntryTimer(EntryField f) {
    EntryFieldData* d = f.d;
    // A tick still queued after the drag ended is ignored.
    if (!(d->state & EF_MOUSESEL)) return 0;
    if (d->firstTick) {
        // The first tick replaces the longer starting delay with the steady period.
        VuStartTimer(g_vu.anchor, f.window, EF_TIMER, (uint32_t)CtlSysValue(11) * 2);
        d->firstTick = 0;
    }
    if (d->style & ENTRYS_ALIGNMASK) return 1;
    CtlEntryReadMetrics(f);
    Rect r;
    CtlEntryTextRect(f, &r);
    const int32_t avgw = d->avgWidth > 0 ? d->avgWidth : 1;
    r.right -= d->avgWidth / 2;
    const int32_t w = r.right - r.left;
    // One tick scrolls by about a third of the visible characters, at least one: 120 wide with an
    // average of 8 shows 15, so the step is 5.
    int32_t step = (int16_t)((w / avgw) / 3);
    if (step == 0) step = 1;
    Point pt = {0, 0};
    // A pointer held still outside sends no moves, so its position is asked for here and mapped to
    // the field's coordinates.
    VuQueryMsgPos(g_vu.anchor, &pt);
    VuMapWindowPoints(VU_HWND_DESKTOP, f.window, &pt, 1);
    int32_t x = pt.x;
    if (x >= r.right) {
        const int32_t inc = d->maxIncrement > 0 ? d->maxIncrement : 1;
        // Scrolling right stops once the tail of the text is in view, reckoned with the widest
        // characters. With length 60, w 120 and a widest increment of 10 the last start is 60 - 12
        // + 1 = 49, so from 46 a step of 5 ends at 49. A field already further along stays put.
        int32_t most = d->length - w / inc + 1;
        if (most < d->first) most = d->first;
        int32_t to = d->first + step;
        CtlEntrySetFirst(f, to < most ? to : most);
        // Pulling x to the edge makes the selection end at the text now visible there.
        x = r.right;
    } else if (x < r.left) {
        CtlEntrySetFirst(f, d->first - step);
        x = r.left;
    }
    SelectTo(f, x);
    return 1;
}
