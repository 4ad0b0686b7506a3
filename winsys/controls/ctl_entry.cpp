// The entry field: a one-line text editor. Its record, creation, the
// messages of its own and the window messages it answers.
#include <string.h>

#include "ctl_entry.h"

namespace {

// Style bits that no entry field accepts.
constexpr uint32_t kRefusedStyles = 0x0400 | 0x0800 | 0x4000 | 0x8000;

// Also takes a half-built record: Create zeroes the record before it allocates the buffers, so a
// buffer not yet made is null here.
void FreeField(EntryFieldData* d) {
    if (!d) return;
    VuFree(d->text);
    VuFree(d->mask);
    VuFree(d);
}

// Returns 0 when the field is made and 1 to refuse it. Both structures are optional: without cp
// the style is read from the window and the text starts from null, without ctl the limit is 32.
int32_t Create(VuHandle window, const EntryCtlData* ctl, const CreateParams* cp) {
    uint32_t style = cp ? cp->style : VuQueryWindowWord32(window, VU_QWL_STYLE);
    // Alignment is a value within the mask, not separate flags, so a style with all of its bits
    // set is refused too.
    if ((style & kRefusedStyles) || (style & ENTRYS_ALIGNMASK) == ENTRYS_ALIGNMASK) return 1;
    EntryFieldData* d = (EntryFieldData*)VuAlloc(sizeof(EntryFieldData));
    if (!d) return 1;
    memset(d, 0, sizeof *d);
    d->style = style;
    d->limit = ctl ? ctl->textLimit : 32;
    // One byte more than the limit: the zero behind the text lets the code
    // page's stepping calls walk it.
    d->text = (char*)VuAlloc((uint32_t)d->limit + 1);
    if (!d->text) {
        FreeField(d);
        return 1;
    }
    d->text[0] = 0;
    if (style & ENTRYS_UNREADABLE) {
        d->state |= EF_UNREADABLE;
        d->mask = (char*)VuAlloc(EF_MASK_BYTES);
        if (!d->mask) {
            FreeField(d);
            return 1;
        }
        // No zero follows the mask characters, so whoever uses them must pass a count of at most
        // EF_MASK_BYTES.
        memset(d->mask, '*', EF_MASK_BYTES);
    }
    d->state |= EF_ALIGNED;
    d->metricsFlags |= EF_METRICS_STALE;
    // The record is attached only once its buffers exist, so the failure paths above can free it
    // without leaving the window a stale pointer.
    WindowRec* w = VuWindowOf(window);
    w->data = d;
    EntryField f = {window, d};
    CtlEntryCopyIn(f, cp ? (const char*)(uintptr_t)cp->text : nullptr);
    // An empty or reversed range is skipped. The start goes in the low half and the end in the
    // high half: 2 and 5 become 0x00050002.
    if (ctl && ctl->firstSel < ctl->lastSel)
        CtlEntrySetSel(f, (uint32_t)ctl->firstSel | (uint32_t)ctl->lastSel << 16);
    // Set last, so the first VM_ENTRYQUERYCHANGED after creation answers 1.
    d->state |= EF_CHANGED;
    return 0;
}

// Grows the window outward by the margin that CtlEntryTextRect later takes off, so the text area
// keeps the size asked for. With both system values at 1, x 10 and cx 100 become 7 and 106. The
// result is nonzero only if something moved or grew.
int32_t AdjustPosition(EntryFieldData* d, PositionRec* pos) {
    if (!(d->style & ENTRYS_MARGIN) || !pos) return 0;
    const int32_t bcx = g_vu.metrics.sysValues[0], bcy = g_vu.metrics.sysValues[1];
    int changed = 0;
    if (pos->flags & VU_POS_MOVE) {
        pos->x -= 3 * bcx;
        pos->y -= 3 * bcy;
        changed |= bcx || bcy;
    }
    if (pos->flags & VU_POS_SIZE) {
        pos->cx += 6 * bcx;
        pos->cy += 6 * bcy;
        changed |= bcx || bcy;
    }
    return changed;
}

}  // namespace

// Offset 0 and the end of the text are character boundaries, so they are answered without asking
// the code page.
int CtlEntryIsTrail(const EntryFieldData* d, int32_t o) {
    if (o <= 0 || o >= d->length) return 0;
    return VuIsDbcsTrailByte(g_vu.anchor, d->text, d->text + o);
}

int32_t CtlEntryNext(const EntryFieldData* d, int32_t o) {
    if (o >= d->length) return d->length;
    if (o < 0) return 0;
    int32_t n = (int32_t)(VuNextChar(g_vu.anchor, 0, 0, d->text + o) - d->text);
    // The result is always beyond o, even if the stepping call does not advance, so a loop over
    // the text cannot stall.
    return n > o ? n : o + 1;
}

int32_t CtlEntryPrev(const EntryFieldData* d, int32_t o) {
    if (o <= 0) return 0;
    if (o > d->length) o = d->length;
    int32_t p = o - 1;
    // With a two-byte character at 3 and 4, stepping back from 5 lands on 4, a trail byte, and
    // moves on to 3.
    if (CtlEntryIsTrail(d, p)) p--;
    return p;
}

// Gives the longest length up to n that does not split a two-byte character. For one single byte
// and then a lead byte, n = 2 gives 1, while n = 3 gives 3. The scan must start at a character
// boundary, because a trail byte can have the same value as a lead byte.
int32_t CtlEntryWholeBytes(const char* bytes, int32_t n) {
    int32_t i = 0;
    while (i < n) {
        if (!VuIsLeadByte((uint8_t)bytes[i])) {
            i++;
        } else if (i + 1 < n) {
            i += 2;
        } else {
            return i;
        }
    }
    return n;
}

// The caret is the end of the selection opposite the anchor: for 2 to 5 it is 5 when the anchor is
// 2, and 2 when the anchor is 5.
int32_t CtlEntryCaret(const EntryFieldData* d) {
    return d->anchor == d->selStart ? d->selEnd : d->selStart;
}

int CtlEntryHasFocus(VuHandle window) {
    VuHandle focus = VuQueryFocus(VU_HWND_DESKTOP);
    return focus && VuSameHandle(focus, window);
}

// The owner gets the code in the high half and the field's id in the low half; without an owner
// the answer is 0.
int32_t CtlEntryNotify(EntryField f, uint32_t code) {
    WindowRec* w = VuWindowOf(f.window);
    if (!w || !w->owner) return 0;
    return VuSendToRec(w->owner, VM_CONTROLNOTIFY, code << 16 | w->id, f.window);
}

void CtlEntryTextRect(EntryField f, Rect* out) {
    WindowRec* w = VuWindowOf(f.window);
    *out = {0, 0, w ? w->cx : 0, w ? w->cy : 0};
    if (f.d->style & ENTRYS_MARGIN)
        VuRectInflate(out, -3 * g_vu.metrics.sysValues[0], -3 * g_vu.metrics.sysValues[1]);
}

int32_t CtlEntryFieldProc(VuHandle window, uint32_t msg, uint32_t p1, uint32_t p2) {
    WindowRec* w = VuWindowOf(window);
    if (!w) return 0;
    // Handled ahead of the record check below, since no record exists yet.
    if (msg == VM_CREATE)
        return Create(window, (const EntryCtlData*)(uintptr_t)p1,
                      (const CreateParams*)(uintptr_t)p2);
    EntryFieldData* d = (EntryFieldData*)w->data;
    if (!d) return VuDefWindowProc(window, msg, p1, p2);
    // The window's style is the master copy and is taken over at each message, so a change made
    // there takes effect with the next one.
    d->style = w->style;
    EntryField f = {window, d};
    switch (msg) {
        case VM_DESTROY:
            // Detached before it is freed, so a later message finds no record and goes to the
            // default procedure.
            w->data = nullptr;
            FreeField(d);
            return 0;
        case VM_ENTRYQUERYCHANGED: {
            int32_t changed = (d->state & EF_CHANGED) ? 1 : 0;
            // Asking resets the flag: a second query with no change between answers 0.
            d->state &= ~EF_CHANGED;
            return changed;
        }
        case VM_ENTRYQUERYSEL:
            return (int32_t)((uint32_t)(d->selEnd & 0xFFFF) << 16 | (d->selStart & 0xFFFF));
        case VM_ENTRYSETSEL: return CtlEntrySetSel(f, p1);
        case VM_ENTRYSETTEXTLIMIT: return CtlEntrySetLimit(f, (int32_t)(p1 & 0xFFFF));
        case VM_ENTRYCUT:
            // Nothing is deleted unless the copy succeeded, so a failed cut does not lose the
            // text.
            if (!CtlEntryCopy(f)) return 0;
            return CtlEntryClear(f);
        case VM_ENTRYCOPY: return CtlEntryCopy(f);
        case VM_ENTRYCLEAR: return CtlEntryClear(f);
        case VM_ENTRYPASTE: return CtlEntryPaste(f);
        case VM_ENTRYQUERYFIRSTCHAR: return d->first;
        case VM_ENTRYSETFIRSTCHAR: {
            // Sign extension turns 0xFFFF into -1, which is refused below. An empty field refuses
            // even offset 0.
            int32_t o = (int16_t)(p1 & 0xFFFF);
            if (o < 0 || o >= d->length || CtlEntryIsTrail(d, o)) return 0;
            CtlEntrySetFirst(f, o);
            return 1;
        }
        case VM_ENTRYQUERYREADONLY: return (d->style & ENTRYS_READONLY) ? 1 : 0;
        case VM_ENTRYSETREADONLY: {
            int32_t was = (d->style & ENTRYS_READONLY) ? 1 : 0;
            // Written to the window first, because a change to d->style alone would be overwritten
            // at the next message.
            w->style = p1 ? (w->style | ENTRYS_READONLY) : (w->style & ~ENTRYS_READONLY);
            d->style = w->style;
            if (was != (p1 ? 1 : 0)) {
                // The text colour follows the state: read again and shown.
                d->metricsFlags |= EF_METRICS_STALE;
                VuInvalidateRect(window, nullptr, 0);
            }
            return was;
        }
        case VM_ENABLE:
        case VM_PRESPARAMCHANGED:
            d->metricsFlags |= EF_METRICS_STALE;
            VuInvalidateRect(window, nullptr, 0);
            return 0;
        case VM_ADJUSTPOSITION: return AdjustPosition(d, (PositionRec*)(uintptr_t)p1);
        case VM_POSITIONCHANGED: {
            const PositionRec* pos = (const PositionRec*)(uintptr_t)p1;
            // The message carries two position records; the caret is remade only if their sizes
            // differ and this window owns the cursor.
            const bool resized = pos && (pos[0].flags & VU_POS_SIZE) &&
                                 (pos[0].cx != pos[1].cx || pos[0].cy != pos[1].cy);
            if (resized && g_vu.cursorOwner == w) CtlEntryMakeCaret(f);
            return 0;
        }
        case VM_SETPARAMS: {
            const WindowParams* wp = (const WindowParams*)(uintptr_t)p1;
            if (wp && (wp->flags & VU_WPM_TEXT)) {
                CtlEntryCopyIn(f, (const char*)(uintptr_t)wp->text);
                CtlEntryTextChanged(f);
            }
            return 1;
        }
        case VM_QUERYPARAMS: {
            // The control data a field like this one would be made with, in
            // the 12 bytes the combo box passes.
            uint16_t ctl[6] = {
                12, (uint16_t)d->limit, (uint16_t)d->selStart, (uint16_t)d->selEnd, 0, 0};
            return VuFillWindowParams(window, (WindowParams*)(uintptr_t)p1, d->text,
                                      (uint32_t)d->length, ctl, sizeof ctl);
        }
        case VM_SETFOCUS: CtlEntryFocus(f, (p2 & 0xFFFF) != 0); return 0;
        case VM_SELECTION: CtlEntryDrawSelection(f, p1 != 0); return 0;
        case VM_CHAR: return CtlEntryChar(f, p1, p2);
        case VM_TIMER:
            // Timers with another id are left to the default procedure.
            if (p1 == EF_TIMER) return CtlEntryTimer(f);
            return VuDefWindowProc(window, msg, p1, p2);
        case VM_MOUSEMOVE:
        case VM_MOUSE1DOWN:
        case VM_MOUSE1UP:
        case VM_MOUSE1DOUBLE:
        case VM_MOUSE2DOWN:
        case VM_MOUSE2UP:
        case VM_MOUSE2DOUBLE:
        case VM_MOUSE3DOWN:
        case VM_MOUSE3UP:
        case VM_MOUSE3DOUBLE: return CtlEntryMouse(f, msg, p1, p2);
        case VM_PAINT: CtlEntryPaint(f); return 0;
        case VM_QUERYDIALOGCODE: return 1;
    }
    return VuDefWindowProc(window, msg, p1, p2);
}
