// The entry field's text store: copying a text in, replacing the selection,
// the steps after every change, the text limit, the selection, the
// clipboard and the overflow protocol.
#include <string.h>

#include "ctl_entry.h"

namespace {

// The end of a cut at n bytes that does not split a character.
int32_t WholeChars(const char* text, int32_t n, int32_t available) {
    if (n >= available) return available;
    if (n > 0 && VuIsDbcsTrailByte(g_vu.anchor, text, text + n)) n--;
    return n;
}

}  // namespace

void CtlEntryCopyIn(EntryField f, const char* text) {
    EntryFieldData* d = f.d;
    int32_t n = 0;
    if (text) {
        const char* end = (const char*)memchr(text, 0, (size_t)d->limit + 1);
        int32_t available = end ? (int32_t)(end - text) : d->limit + 1;
        n = WholeChars(text, d->limit < available ? d->limit : available, available);
        n = CtlEntryWholeBytes(text, n);
        memcpy(d->text, text, (size_t)n);
    }
    d->text[n] = 0;
    d->length = n;
    d->first = 0;
    d->selStart = d->selEnd = d->anchor = n;
}

void CtlEntryReplaceSelection(EntryField f, const char* bytes, int32_t n) {
    EntryFieldData* d = f.d;
    int32_t s = d->selStart < 0 ? 0 : d->selStart > d->length ? d->length : d->selStart;
    int32_t e = d->selEnd < s ? s : d->selEnd > d->length ? d->length : d->selEnd;
    int32_t room = (e - s) + (d->limit - d->length);
    if (room < 0) room = 0;
    if (n > room) n = CtlEntryWholeBytes(bytes, room);
    memmove(d->text + s + n, d->text + e, (size_t)(d->length - e));
    if (n) memcpy(d->text + s, bytes, (size_t)n);
    d->length += n - (e - s);
    d->text[d->length] = 0;
    d->selStart = d->selEnd = d->anchor = s + n;
    // The first visible offset stays inside the text and on a character's
    // first byte, also when no scrolling to the caret follows (without the
    // focus).
    if (d->first > d->length) d->first = d->length;
    if (CtlEntryIsTrail(d, d->first)) d->first--;
}

void CtlEntryOverwriteHighlight(EntryField f) {
    EntryFieldData* d = f.d;
    if (!(d->state & EF_OVERWRITE) || d->selStart != d->selEnd || d->selStart >= d->length) return;
    int32_t next = CtlEntryNext(d, d->selStart);
    int32_t start = d->selStart;
    CtlEntryShowSelection(f, start, next);
    d->anchor = next;
}

void CtlEntryTextChanged(EntryField f) {
    EntryFieldData* d = f.d;
    CtlEntryOverwriteHighlight(f);
    CtlEntryReadMetrics(f);
    if (CtlEntryHasFocus(f.window)) CtlEntryScrollToCaret(f);
    CtlEntryRepaintText(f);
    CtlEntryMoveCaret(f);
    CtlEntryNotify(f, ENTRYN_CHANGE);
    d->state |= EF_CHANGED;
}

int CtlEntryFits(const EntryFieldData* d, int32_t n) {
    return d->length - (d->selEnd - d->selStart) + n <= d->limit;
}

int CtlEntryOverflow(EntryField f, int32_t n, uint32_t alarm) {
    // The owner may raise the limit (or change the text) before it answers.
    if (CtlEntryNotify(f, ENTRYN_OVERFLOW) && CtlEntryFits(f.d, n)) return 1;
    VuAlarm(VU_HWND_DESKTOP, alarm);
    return 0;
}

int32_t CtlEntrySetSel(EntryField f, uint32_t p1) {
    EntryFieldData* d = f.d;
    int32_t a = (int32_t)(p1 & 0xFFFF), b = (int32_t)(p1 >> 16);
    if (a > b) {
        if (d->length) return 0;
        a = b = 0;
    }
    if (b > d->length) b = d->length;
    if (a > b) a = b;
    if (CtlEntryIsTrail(d, a) || CtlEntryIsTrail(d, b)) return 0;
    d->anchor = a;
    // Equal offsets in overwrite mode: the one-character highlight, whose
    // anchor stands behind it so that the caret stays in front.
    if ((d->state & EF_OVERWRITE) && a == b && a < d->length) d->anchor = b = CtlEntryNext(d, a);
    CtlEntryShowSelection(f, a, b);
    CtlEntryMoveCaret(f);
    return 1;
}

int32_t CtlEntrySetLimit(EntryField f, int32_t limit) {
    EntryFieldData* d = f.d;
    int32_t size = limit > 1 ? limit : 1;
    char* buffer = (char*)VuAlloc((uint32_t)size + 1);
    if (!buffer) {
        CtlEntryNotify(f, ENTRYN_MEMERROR);
        return 0;
    }
    int32_t keep = d->length < limit ? d->length : limit;
    keep = WholeChars(d->text, keep, d->length);
    memcpy(buffer, d->text, (size_t)keep);
    buffer[keep] = 0;
    VuFree(d->text);
    d->text = buffer;
    d->limit = limit;
    if (keep < d->length) {
        d->length = keep;
        if (d->selStart > keep) d->selStart = keep;
        if (d->selEnd > keep) d->selEnd = keep;
        if (d->anchor > keep) d->anchor = keep;
        if (d->first > keep) d->first = keep;
        CtlEntryTextChanged(f);
    }
    return 1;
}

int32_t CtlEntryCopy(EntryField f) {
    EntryFieldData* d = f.d;
    if (d->state & EF_UNREADABLE) return 0;
    if (!VuOpenClipboard(g_vu.anchor)) return 0;
    if (!VuEmptyClipboard(g_vu.anchor)) {
        VuCloseClipboard(g_vu.anchor);
        return 0;
    }
    int32_t n = d->selEnd - d->selStart;
    char* copy = (char*)VuAlloc((uint32_t)n + 1);
    if (!copy) {
        VuCloseClipboard(g_vu.anchor);
        return 0;
    }
    memcpy(copy, d->text + d->selStart, (size_t)n);
    copy[n] = 0;
    int ok = VuSetClipboardData(g_vu.anchor, copy, VU_CF_TEXT, VU_CFI_POINTER);
    VuCloseClipboard(g_vu.anchor);
    VuFree(copy);
    return ok ? 1 : 0;
}

int32_t CtlEntryClear(EntryField f) {
    CtlEntryReplaceSelection(f, "", 0);
    CtlEntryTextChanged(f);
    return 1;
}

int32_t CtlEntryPaste(EntryField f) {
    EntryFieldData* d = f.d;
    if (!VuOpenClipboard(g_vu.anchor)) return 0;
    const char* clip = VuQueryClipboardData(g_vu.anchor, VU_CF_TEXT);
    if (!clip) {
        VuCloseClipboard(g_vu.anchor);
        return 0;
    }
    // The first line, taken whole characters at a time; a line end behind a
    // lead byte still ends it, and that lead byte, which would pair with the
    // character behind the insertion, is left out.
    int32_t n = 0;
    while (clip[n] && clip[n] != '\r') {
        if (VuIsLeadByte((uint8_t)clip[n]) && clip[n + 1] && clip[n + 1] != '\r')
            n += 2;
        else
            n++;
    }
    n = CtlEntryWholeBytes(clip, n);
    const bool highlight = (d->state & EF_OVERWRITE) && d->anchor == d->selEnd &&
                           d->selStart < d->selEnd && CtlEntryNext(d, d->selStart) == d->selEnd;
    const int32_t hiEnd = d->selEnd;
    if (highlight) d->selEnd = d->anchor = d->selStart;
    if (!CtlEntryFits(d, n) && !CtlEntryOverflow(f, n, 2)) {
        if (highlight) d->selEnd = d->anchor = hiEnd;
        VuCloseClipboard(g_vu.anchor);
        return 0;
    }
    CtlEntryReplaceSelection(f, clip, n);
    VuCloseClipboard(g_vu.anchor);
    CtlEntryTextChanged(f);
    return 1;
}
