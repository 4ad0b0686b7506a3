// The multi-line edit control's lines: a doubly linked list of line records
// over text in the control's store, the split of the initial text, lookup by
// number, the primitive edits and the double-byte stepping rules.
#include <string.h>

#include "mle_internal.h"
#include "vu_keyboard.h"
#include "vu_codepage.h"

namespace {

// A record's stored text is closed with CR whatever ended it in the source, so LF and 26 matter
// only while text is being cut up.
const uint8_t kCR = 13, kLF = 10, kEOF = 26;

// The ends of the list link to themselves and not to null: the last line's next is itself, as the
// first line's prev is. A walk must make this test before it follows next, or it circles on the
// last line for ever.
bool IsLastLine(const MleLine* l) { return l->next == l; }

// Scans one line; stop tells the terminators. A lead byte takes the byte
// after it unless that is the last of the count or a terminator: no
// character ever swallows a line end.
template <typename Stop>
int32_t Scan(const uint8_t* lead, const char* text, int32_t count, Stop stop) {
    // The bytes are read unsigned because they index the 256-entry lead table; as a signed char
    // 0x81 would give a negative index.
    const uint8_t* t = (const uint8_t*)text;
    int32_t i = 0;
    while (i < count && !stop(t[i])) {
        if (lead[t[i]] && i + 1 < count && !stop(t[i + 1]))
            i += 2;
        else
            i++;
    }
    // The terminator is counted in, so "ab\rcd" gives 3. With no terminator the result is the
    // whole count, and a positive count yields at least 1, which the loops built on this need to
    // move forward.
    return i < count ? i + 1 : count;
}

}  // namespace

void CtlMleLeadRanges(int32_t codePage, uint8_t* table) {
    // Clearing first lets one table be refilled for another code page. A page not in the switch
    // keeps n at 0, so its bytes all count as single.
    memset(table, 0, 256);
    struct Range {
        uint8_t first, last;
    };
    static const Range k932[] = {{0x81, 0x9F}, {0xE0, 0xFC}};
    static const Range k949[] = {{0x8F, 0xFE}};
    static const Range k950[] = {{0x81, 0xFE}};
    static const Range k1381[] = {{0x8C, 0xFE}};
    const Range* r = nullptr;
    int n = 0;
    switch (codePage) {
        case 932: r = k932, n = 2; break;
        case 949: r = k949, n = 1; break;
        case 950: r = k950, n = 1; break;
        case 1381: r = k1381, n = 1; break;
        default: break;
    }
    for (int i = 0; i < n; i++)
        for (uint32_t b = r[i].first; b <= r[i].last; b++) table[b] = 1;
}

int CtlMleSetLeadBytes(MleInstance* inst) {
    CtlMleLeadRanges(VuQueryCodePage(g_vu.anchor), inst->leadTable);
    inst->wordBreak = VuWordBreakProc;
    return 1;
}

// Returns 1 for the first byte of a pair, -1 for the second and 0 for a single byte. It needs the
// text from the start of the line, since the answer depends on the bytes before pos.
int CtlMleCharAt(const uint8_t* lead, const char* text, int32_t pos) {
    const uint8_t* t = (const uint8_t*)text;
    // A line end is never part of a character.
    if (t[pos] == kCR) return 0;
    // A byte without a lead value ends a character, so pairing starts afresh after it and the
    // parity of the lead values in between decides. In "a 81 81 82 A0" position 2 has a run of 1
    // and is a second byte; position 3 has a run of 2 and starts a pair.
    int32_t run = 0;
    for (int32_t i = pos - 1; i >= 0 && lead[t[i]]; i--) run++;
    if (run & 1) return -1;
    return lead[t[pos]] ? 1 : 0;
}

// Reads the byte after a lead byte, so pos must lie before the line's closing CR. A lead byte
// right before that CR advances by one, which keeps the CR reachable.
int32_t CtlMleNextChar(const uint8_t* lead, const char* text, int32_t pos) {
    return CtlMleCharAt(lead, text, pos) == 1 && (uint8_t)text[pos + 1] != kCR ? pos + 2 : pos + 1;
}

// Steps back two when the byte before pos is a second byte. Position 0 gives -1, so the caller has
// to stop at the line start itself.
int32_t CtlMlePrevChar(const uint8_t* lead, const char* text, int32_t pos) {
    return pos >= 2 && CtlMleCharAt(lead, text, pos - 1) == -1 ? pos - 2 : pos - 1;
}

// Shortens a count that would cut a pair in half. It looks at text[count], the first byte left
// out, so that byte must be readable: with "a 81 81", a count of 2 becomes 1 and the pair stays
// whole.
int32_t CtlMleClipToChar(const uint8_t* lead, const char* text, int32_t count, uint32_t) {
    return count > 0 && CtlMleCharAt(lead, text, count) == -1 ? count - 1 : count;
}

// For CR LF the count ends at the CR; the LF is left for the caller to deal with, as
// CtlMleSplitText does.
int32_t CtlMleScanLine(const uint8_t* lead, const char* text, int32_t count) {
    return Scan(lead, text, count, [](uint8_t b) { return b == kCR || b == kLF || b == kEOF; });
}

int32_t CtlMleScanLineLf(const uint8_t* lead, const char* text, int32_t count) {
    return Scan(lead, text, count, [](uint8_t b) { return b == kLF || b == kEOF; });
}

namespace {

// The owner hears that the initial text was refused; the control starts empty.
void RefuseInitialText(MleInstance* inst, uint32_t errors, int32_t excess) {
    // The record lives on this stack frame, so whoever receives its address must copy what it
    // wants to keep before this function returns.
    MleOverflowInfo info = {errors, excess, 0, 0};
    CtlMleNotify(inst->window, MLEN_OVERFLOW, (uint32_t)(uintptr_t)&info);
}

// The longest line of a text, its terminator counted.
int32_t LongestLine(const uint8_t* lead, const char* t, int32_t n) {
    int32_t longest = 0;
    while (n > 0) {
        int32_t b = CtlMleScanLine(lead, t, n);
        if (b > longest) longest = b;
        t += b, n -= b;
    }
    return longest;
}

}  // namespace

// Refuses or accepts the text as a whole, copies it into one block of the store and has that block
// split into lines. A refusal is not a failure: it leaves an empty text and goes on, while 0 means
// that memory ran out.
int CtlMleInitText(MleInstance* inst, const MleControlData* data, const CreateParams* cp) {
    inst->xferBuffer = nullptr;
    inst->textLength = 0;
    inst->xferFormat = data ? data->format : 0;
    // A negative limit means no limit, which is also the case without control data.
    int32_t limit = data ? data->textLimit : -1;
    inst->idleLineCount = 0;
    const char* text = cp && cp->text ? (const char*)(uintptr_t)cp->text : "";
    const uint32_t len = (uint32_t)strlen(text);
    // The closing zero is counted because its byte becomes the CR of the last line. An empty text
    // therefore still has c = 1 and yields one line.
    uint32_t c = len + 1;
    // The store's sizes are 16-bit and a line holds at most 32766 bytes: a
    // larger text would wrap the counts, so it is refused whole.
    if (c > 0xFFFFu) {
        RefuseInitialText(inst, MLE_OVF_TEXT, (int32_t)(c - 0xFFFFu));
        text = "", c = 1;
    } else if (LongestLine(inst->leadTable, text, (int32_t)c) > (int32_t)MLE_MAX_LINE) {
        RefuseInitialText(inst, MLE_OVF_TEXT,
                          LongestLine(inst->leadTable, text, (int32_t)c) - (int32_t)MLE_MAX_LINE);
        text = "", c = 1;
    }
    // The limit is compared with the zero included: "abcdef" under a limit of 4 is 7 bytes and
    // reports an excess of 3, while "abc" just fits.
    if (limit >= 0 && (int32_t)c > limit) {
        RefuseInitialText(inst, MLE_OVF_TEXTLIMIT, (int32_t)c - limit);
        text = "", c = 1;
    }
    inst->textLimit = limit;
    char* block = (char*)CtlMleStoreAlloc(c, &inst->store, inst->window);
    if (!block) return 0;
    memcpy(block, text, c - 1);
    block[c - 1] = 0;
    return CtlMleSplitText(inst, block, (int32_t)c);
}

// Cuts the block in place: the line records point into it and no text is copied. The last byte of
// the count is overwritten with CR when no terminator stands there, so the caller must supply a
// byte to spare, as the closing zero is.
int CtlMleSplitText(MleInstance* inst, char* t, int32_t n) {
    if (n <= 0) return 0;
    MleLine* prev = nullptr;
    int32_t number = 0, total = 0;
    int32_t b = CtlMleScanLine(inst->leadTable, t, n);
    for (;;) {
        MleLine* l = CtlMleAllocLineRec(inst);
        if (!l) return 0;
        if (prev) {
            prev->next = l;
            l->prev = prev;
        } else {
            l->prev = l;
            inst->firstLine = l;
        }
        // Each new record is the last line until another follows, so the self-link is set here and
        // replaced when the next record is hung on.
        l->next = l;
        // Saved before the CR overwrites it, since the test for a following LF needs to know what
        // really ended the line.
        const uint8_t terminator = (uint8_t)t[b - 1];
        t[b - 1] = (char)kCR;
        l->text = t;
        l->capacity = (uint16_t)b;
        l->length = (int16_t)b;
        l->number = number++;
        total += b;
        prev = l;
        if (b >= n) break;
        t += b, n -= b;
        // An LF after CR or 26 belongs to the same line end, but after another LF it is an empty
        // line of its own. It goes into the capacity and not the length: "abc\r\n" has length 4
        // and capacity 5. The capacities so add up to the whole block, which matters because
        // CtlMleRemoveLine frees each line by its capacity.
        if ((uint8_t)t[0] == kLF && terminator != kLF) {
            l->capacity = (uint16_t)(b + 1);
            t++, n--;
        }
        if (n <= 0) break;
        b = CtlMleScanLine(inst->leadTable, t, n);
    }
    inst->lineCount = number;
    inst->lastLine = prev;
    inst->cachedLine = inst->firstLine;
    inst->textLength = total;
    return 1;
}

// Numbers out of range are clamped to the first or last line, so the result is not null and a
// caller that cares must compare the number. The walks rely on numbers rising along the list.
MleLine* CtlMleFindLine(MleInstance* inst, int32_t a) {
    MleLine* first = inst->firstLine;
    MleLine* last = inst->lastLine;
    MleLine* cached = inst->cachedLine ? inst->cachedLine : first;
    const int32_t h = first->number, t = last->number, k = cached->number;
    MleLine* l;
    if (a <= h) {
        l = first;
    } else if (a >= t) {
        l = last;
    } else if (a == k) {
        return cached;
    } else if (a < k) {
        if (a < (h + k) / 2)
            for (l = first; l->number < a; l = l->next) {}
        else
            for (l = cached; l->number > a; l = l->prev) {}
    } else {
        if (a < (k + t) / 2)
            for (l = cached; l->number < a; l = l->next) {}
        else
            for (l = last; l->number > a; l = l->prev) {}
    }
    inst->cachedLine = l;
    return l;
}

// Shifts the numbers from l to the end. As the walk ends on the last line anyway, it also sets
// lastLine and moves lineCount by the same delta, so callers must not adjust these again.
void CtlMleRenumberLines(MleInstance* inst, MleLine* l, int32_t delta) {
    if (!delta || !l) return;
    for (;; l = l->next) {
        l->number += delta;
        if (IsLastLine(l)) break;
    }
    inst->lastLine = l;
    inst->lineCount += delta;
}

// Adds a line behind line number after. With take set the text itself becomes the line's, so it
// must be a store block of n + 1 bytes; a return of 0 then leaves that block with the caller, as
// the refusals come before it is used.
int CtlMleInsertLine(MleInstance* inst, int32_t after, char* s, int32_t n, int take) {
    if (n < 0) return 0;
    const bool ended = n > 0 && ((uint8_t)s[n - 1] == kCR || (uint8_t)s[n - 1] == kLF);
    // The CR that will be added counts too: 32766 bytes are accepted with a line end of their own,
    // but only 32765 without.
    if ((ended ? n : n + 1) > (int32_t)MLE_MAX_LINE) {
        VuAlarm(VU_HWND_DESKTOP, VU_ALARM_WARNING);
        return 0;
    }
    MleLine* rec = CtlMleAllocLineRec(inst);
    if (!rec) return 0;
    // A row record for the new line's row is made sure of now.
    MleRow* row = CtlMleAllocRowRec(inst);
    if (!row) {
        CtlMleFreeLineRec(inst, rec);
        return 0;
    }
    CtlMleFreeRowRec(inst, row);
    char* text = s;
    if (!take) {
        text = (char*)CtlMleStoreAlloc((uint32_t)n + 1, &inst->store, inst->window);
        if (!text) {
            CtlMleFreeLineRec(inst, rec);
            return 0;
        }
        memcpy(text, s, (size_t)n);
    }
    rec->text = text;
    rec->capacity = (uint16_t)(n + 1);
    inst->textLength += n;
    if (n > 0 && (uint8_t)text[n - 1] == kLF) text[n - 1] = (char)kCR;
    if (n == 0 || (uint8_t)text[n - 1] != kCR) {
        text[n] = (char)kCR;
        rec->length = (int16_t)(n + 1);
        inst->textLength++;
    } else {
        rec->length = (int16_t)n;
    }
    MleLine* a = CtlMleFindLine(inst, after);
    rec->prev = a;
    // The links of a are read before a->next is changed. If a was the last line, rec takes over
    // the self-link that marks the end.
    rec->next = IsLastLine(a) ? rec : a->next;
    if (!IsLastLine(a)) a->next->prev = rec;
    a->next = rec;
    rec->number = a->number;
    CtlMleRenumberLines(inst, rec, 1);
    return 1;
}

// Returns the bytes inserted, or 0 when nothing was changed. The source must not lie in the line's
// own text, which is shifted and possibly reallocated before the copy.
int32_t CtlMleInsertBytes(MleInstance* inst, int32_t line, int32_t o, const char* s, int32_t n) {
    if (n <= 0) return 0;
    MleLine* l = CtlMleFindLine(inst, line);
    // The highest offset allowed is that of the closing CR, so inserted bytes land before it and
    // the CR stays last.
    if (o < 0 || o >= l->length) return 0;
    // Counted in 32 bits: a long paste must not wrap round to a small size.
    const int32_t c = l->length + n + 1;
    if (c > (int32_t)MLE_MAX_CAPACITY) {
        VuAlarm(VU_HWND_DESKTOP, VU_ALARM_WARNING);
        return 0;
    }
    // Growth adds slack so that typing does not reallocate at each key. "abc" with its CR plus 2
    // bytes needs 7 and gets 87; near the top the capacity is cut to the cap.
    if (c > l->capacity) {
        int32_t cap = c + (int32_t)MLE_LINE_SLACK;
        if (cap > (int32_t)MLE_MAX_CAPACITY) cap = MLE_MAX_CAPACITY;
        char* t = (char*)CtlMleStoreRealloc(l->text, l->capacity, (uint32_t)cap, &inst->store,
                                            inst->window);
        if (!t) return 0;
        l->text = t;
        l->capacity = (uint16_t)cap;
    }
    memmove(l->text + o + n, l->text + o, (size_t)(l->length - o));
    memcpy(l->text + o, s, (size_t)n);
    l->length = (int16_t)(l->length + n);
    inst->textLength += n;
    return n;
}

// Deletes from byte b of line a up to, but not including, byte e of line c, and joins what is left
// into line a. Lines a + 1 to c stay in the list with length 0; their number is returned so the
// caller can finish with CtlMleRemoveEmptiedLines. Within one line the result is 0, the same as
// for a refusal.
int32_t CtlMleDeleteRange(MleInstance* inst, int32_t a, int32_t b, int32_t c, int32_t e) {
    MleLine* start = CtlMleFindLine(inst, a);
    MleLine* end = c == a ? start : CtlMleFindLine(inst, c);
    if (c < a || b < 0 || b >= start->length || e < 0 || e >= end->length || (c == a && e < b))
        return 0;
    // The joined line is sized (and refused when too long) before anything
    // changes, so a refusal leaves the text as it was.
    const int32_t d = b + (end->length - e);
    if (d > (int32_t)MLE_MAX_LINE) {
        VuAlarm(VU_HWND_DESKTOP, VU_ALARM_WARNING);
        return 0;
    }
    if (d >= start->capacity) {
        char* t = (char*)CtlMleStoreRealloc(start->text, start->capacity, (uint32_t)d + 1,
                                            &inst->store, inst->window);
        if (!t) return 0;
        start->text = t;
        start->capacity = (uint16_t)(d + 1);
    }
    int32_t removed = 0, emptied = 0;
    if (c == a) {
        // Source and target overlap within one line, hence memmove; the join below copies between
        // two lines.
        memmove(start->text + b, start->text + e, (size_t)(start->length - e));
        removed = e - b;
    } else {
        for (MleLine* l = start->next; l != end; l = l->next) {
            CtlMleKillLineRows(inst, l->number);
            removed += l->length;
            l->length = 0;
            emptied++;
        }
        removed += (start->length - b) + e;
        memcpy(start->text + b, end->text + e, (size_t)(end->length - e));
        emptied++;
        CtlMleKillLineRows(inst, end->number);
        end->length = 0;
    }
    // Set only now because the moves and the count of removed bytes above still need the old
    // length.
    start->length = (int16_t)d;
    inst->textLength -= removed;
    return emptied;
}

// Unlinks one line and frees its text and record. Numbers, lineCount and textLength are left
// alone, so the caller has to settle them afterwards.
void CtlMleRemoveLine(MleInstance* inst, MleLine* l) {
    MleLine* prev = l->prev;
    MleLine* next = l->next;
    const bool first = prev == l, last = next == l;
    if (first && last) return;  // the list always keeps one line
    if (first) {
        next->prev = next;
        inst->firstLine = next;
    } else {
        prev->next = last ? prev : next;
    }
    if (last) {
        inst->lastLine = prev;
    } else if (!first) {
        next->prev = prev;
    }
    // The cache must not keep a freed record, as the next lookup starts by reading its number.
    if (inst->cachedLine == l) inst->cachedLine = first ? next : prev;
    l->prev = l->next = nullptr;
    CtlMleStoreFree(l->text, l->capacity, &inst->store, inst->window);
    l->text = nullptr;
    CtlMleFreeLineRec(inst, l);
}

// Second half of a deletion across lines: takes out the emptied lines a + 1 to b and closes the
// gap in the numbers. The renumbering assumes that all b - a of them were empty.
void CtlMleRemoveEmptiedLines(MleInstance* inst, int32_t a, int32_t b) {
    MleLine* start = CtlMleFindLine(inst, a);
    MleLine* l = IsLastLine(start) ? nullptr : start->next;
    while (l && l->number < b) {
        // The successor is fetched first, since removal clears the links. Removal leaves the
        // numbers as they were, so the comparison with b holds throughout the loop.
        MleLine* next = IsLastLine(l) ? nullptr : l->next;
        if (l->length == 0) CtlMleRemoveLine(inst, l);
        l = next;
    }
    if (l && l->length == 0) CtlMleRemoveLine(inst, l);
    if (!IsLastLine(start)) {
        CtlMleRenumberLines(inst, start->next, a - b);
    } else {
        // No line follows to be renumbered, so the last line and the count are set by hand.
        inst->lastLine = start;
        inst->lineCount -= b - a;
    }
}
