// The multi-line edit control's text in bulk: export into and import from
// the caller's transfer buffer with CR LF, LF or CR line ends, the lengths a
// caller sizes its buffers by, the selected text, deleting by offsets, and
// cut, copy and paste through the clipboard.
#include <string.h>

#include "mle_internal.h"
#include "vu_clipboard.h"
#include "vu_keyboard.h"
#include "vu_mouse.h"
#include "vu_paint.h"

namespace {

// Moves text in bulk between the control's line list and a caller's buffer, turning stored CRs
// into the line ends of the transfer format and back. Positions are byte offsets in which a line
// end counts as one, so offsets and transferred bytes differ once CR LF is written. Export and
// import work through xferBuffer, xferSize and xferFormat of the instance; functions that need
// another buffer or format borrow these fields and put them back. Copy measures the selection,
// exports it and hands it to the clipboard, while deleting by offsets goes through the window's
// own messages.
const uint8_t kCR = 13, kLF = 10, kEOF = 26;

// The last line points to itself, so loops over the lines test this before stepping on and never
// meet a null.
bool IsLast(const MleLine* l) { return l->next == l; }
int32_t Off(MleInstance* inst, const MlePosition& p) {
    return CtlMleOffsetOfPosition(inst, p.row, p.offset);
}
// Anchor and cursor may stand in either order; the smaller offset becomes the start, and equal
// offsets mean an empty selection.
void SelRange(MleInstance* inst, int32_t* start, int32_t* end) {
    const int32_t a = Off(inst, inst->anchor), c = Off(inst, inst->cursor);
    *start = a < c ? a : c;
    *end = a < c ? c : a;
}

// System pointer 3 while a transfer runs with the focus.
struct BusyPointer {
    BitmapRec* old = nullptr;
    bool set = false;
    explicit BusyPointer(MleInstance* inst) {
        if (!(inst->state & MLE_ST_FOCUS)) return;
        old = VuQueryPointer(VU_HWND_DESKTOP);
        set = VuSetPointer(VU_HWND_DESKTOP, VuQuerySysPointer(VU_HWND_DESKTOP, 3, 0)) != 0;
    }
    // Runs on whichever return leaves the caller, and puts the old pointer back only if the busy
    // one was really set.
    ~BusyPointer() {
        if (set) VuSetPointer(VU_HWND_DESKTOP, old);
    }
};

// Whether a byte ends a line of imported data in the format.
bool EndsLine(uint8_t c, uint16_t format) {
    // LF and 26 end a line in either import format, but CR does so only in format 0.
    return c == kLF || c == kEOF || (format == 0 && c == kCR);
}

// A scanned piece of b bytes at t: its text length, and whether a line end
// closes it (the scanners never let a character take a line end along).
int32_t PieceText(const char* t, int32_t b, uint16_t format, bool* ended) {
    *ended = b > 0 && EndsLine((uint8_t)t[b - 1], format);
    return *ended ? b - 1 : b;
}

// A CR (or 26) followed by LF is one line end in the CR LF format: the
// bytes to step over after the piece that ended at i.
int32_t LineEndTail(const char* data, int32_t i, int32_t count, uint16_t format) {
    // Reads data[i - 1], so i must be at least 1. After a piece closed by LF nothing is skipped: a
    // second LF is an empty line of its own.
    if (format != 0 || (uint8_t)data[i - 1] == kLF || i >= count) return 0;
    return (uint8_t)data[i] == kLF ? 1 : 0;
}

// The line text bytes of [a, end) plus each line end in the range counted
// lineEnd bytes; the text's final CR is never in a range.
int32_t RangeBytes(MleInstance* inst, int32_t a, int32_t end, int32_t lineEnd) {
    int32_t total = 0, base = 0;
    // Example: lines "ab" and "cd" hold 3 bytes each with their CR. For the range 1 to 4 and
    // lineEnd 2, the first line gives 2 bytes plus 1 extra, the second gives 1, in all 4: b, CR,
    // LF, c.
    for (MleLine* l = inst->firstLine;; l = l->next) {
        const int32_t lo = a > base ? a : base;
        const int32_t hi = end < base + l->length ? end : base + l->length;
        if (hi > lo) {
            total += hi - lo;
            if (hi == base + l->length) total += lineEnd - 1;  // the CR is in the range
        }
        base += l->length;
        if (IsLast(l) || base >= end) break;
    }
    return total;
}

// The length of count bytes from offset as plain text (format 0: CR LF
// line ends), whatever transfer format the control is set to.
int32_t PlainTextLength(MleInstance* inst, int32_t offset, int32_t count) {
    const uint16_t format = inst->xferFormat;
    // The format is borrowed because CtlMleTransferLength answers 0 for formats above 1 and counts
    // one byte per line end in format 1.
    inst->xferFormat = 0;
    const int32_t length = CtlMleTransferLength(inst, offset, count);
    inst->xferFormat = format;
    return length;
}

}  // namespace

// Returns the byte index within the line and stores the line in out. A negative offset is
// replaced, also for the caller, by the cursor's. With two lines of 3 bytes, offset 3 is index 0
// of the second line; an offset past the end is held at the final CR.
int32_t CtlMleLineOfOffset(MleInstance* inst, int32_t* offset, MleLine** out) {
    if (*offset < 0) *offset = Off(inst, inst->cursor);
    int32_t p = *offset;
    MleLine* l = inst->firstLine;
    while (!IsLast(l) && p >= l->length) {
        p -= l->length;
        l = l->next;
    }
    if (p > l->length - 1) p = l->length - 1;
    *out = l;
    return p;
}

// A negative offset exports the selection and ignores the count passed in. On return offset and
// count describe what remains, so a caller can repeat the call with the same variables until the
// count is 0. The early returns leave both unchanged.
int32_t CtlMleExport(MleInstance* inst, int32_t* offset, int32_t* count) {
    if (!inst->xferBuffer || !inst->xferSize) return 0;
    int32_t p = *offset, n = *count;
    if (p < 0) {
        int32_t e;
        SelRange(inst, &p, &e);
        n = e - p;
    }
    // The final CR is not part of the exportable text.
    const int32_t total = inst->textLength - 1;
    if (n <= 0 || p >= total) return 0;
    if (n > total - p) n = total - p;
    MleLine* line;
    int32_t q = p;
    int32_t lo = CtlMleLineOfOffset(inst, &q, &line);
    // A start on the second byte of a double-byte character moves back to its first; n grows by
    // one so that the end stays where it was.
    if (lo > 0 && CtlMleCharAt(inst->leadTable, line->text, lo) == -1) {
        lo--;
        p--;
        n++;
    }
    char* out = inst->xferBuffer;
    const int32_t size = inst->xferSize;
    // w counts bytes written, taken counts text offsets. With "ab", a line end and "c", size 3 and
    // format 0, the first call writes "ab" and stops before the pair; offset and count are then
    // both 2, and the next call writes CR LF and "c".
    int32_t w = 0, taken = 0;
    bool lastLead = false;
    while (taken < n && w < size) {
        if (lo == line->length - 1) {
            if (inst->xferFormat == 0) {
                if (w + 2 > size) break;  // the pair is never split
                out[w++] = (char)kCR;
                out[w++] = (char)kLF;
            } else {
                out[w++] = (char)(inst->xferFormat == 1 ? kLF : kCR);
            }
            line = line->next;
            lo = 0;
            lastLead = false;
        } else {
            // A lead byte directly before the line's CR has no second byte, so it is exported as
            // it stands.
            lastLead = CtlMleCharAt(inst->leadTable, line->text, lo) == 1 &&
                       (uint8_t)line->text[lo + 1] != kCR;
            out[w++] = line->text[lo++];
        }
        taken++;
    }
    // Never half of a double-byte character at the end.
    if (lastLead) {
        // The lead byte is taken back, and the next call begins with the whole character.
        w--;
        taken--;
    }
    *offset = p + taken;
    *count = n - taken;
    return w;
}

// Tells how many bytes an export of n offsets from a would write, given room enough. A negative n
// means up to the end of the text.
int32_t CtlMleTransferLength(MleInstance* inst, int32_t a, int32_t n) {
    if (inst->xferFormat > 1 || n == 0) return 0;
    const int32_t total = inst->textLength - 1;
    if (a < 0) a = 0;
    if (a > total) a = total;
    // Comparing n with the room left, before adding, keeps a + n from overflowing when n is very
    // large.
    int32_t end = n < 0 || n > total - a ? total : a + n;
    MleLine* line;
    int32_t q = a;
    int32_t lo = CtlMleLineOfOffset(inst, &q, &line);
    if (lo > 0 && CtlMleCharAt(inst->leadTable, line->text, lo) == -1) a--;
    q = end;
    lo = CtlMleLineOfOffset(inst, &q, &line);
    // An end between the two bytes of a character drops its first byte, as the export does.
    if (lo > 0 && lo < line->length && CtlMleCharAt(inst->leadTable, line->text, lo) == -1) end--;
    if (end <= a) return 0;
    return RangeBytes(inst, a, end, inst->xferFormat == 0 ? 2 : 1);
}

// Counts from the offset to the end of its line, not merely of a wrapped row, and adds the line
// end. At index 2 of "abcde" in format 0 that is 3 + 2 = 5. On the last row no line end is added.
int32_t CtlMleTransferRowLength(MleInstance* inst, int32_t a) {
    if (a < 0) a = Off(inst, inst->cursor);
    int16_t lo;
    MleRow* row = CtlMlePositionOfOffset(inst, a, &lo);
    if (row == inst->lastRow) return row->start + row->length - 1 - lo;
    MleLine* line = CtlMleFindLine(inst, row->line);
    return line->length - 1 - lo + (inst->xferFormat == 1 ? 1 : 2);
}

// Inserts buffer data at the offset and moves the offset behind them, so successive imports follow
// one another. The result counts text offsets, not buffer bytes: "ab" CR LF "cd" gives 5.
int32_t CtlMleImport(MleInstance* inst, int32_t* offset, int32_t count) {
    if (!inst->xferBuffer || !inst->xferSize || count <= 0) return 0;
    const uint16_t format = inst->xferFormat;
    if (format == 0 && (count == 1 || inst->xferSize == 1) && (uint8_t)inst->xferBuffer[0] == kLF)
        return 1;  // the second half of a CR LF split between two imports
    if (format > 1) return 0;
    if (count > inst->xferSize) count = inst->xferSize;
    int32_t p = *offset;
    // Unlike in an export, a negative offset here means the start of the text.
    if (p < 0) p = 0;
    if (p > inst->textLength - 1) p = inst->textLength - 1;
    char* data = (char*)VuAlloc((uint32_t)count);
    if (!data) {
        CtlMleNotify(inst->window, MLEN_NOMEMORY, 0);
        return 0;
    }
    memcpy(data, inst->xferBuffer, (size_t)count);
    int32_t i = 0, n = count;
    // A leading LF is passed over as the second half of a pair whose CR came with the import
    // before.
    if (format == 0 && (uint8_t)data[0] == kLF) i = 1;
    // A lead byte at the very end has no partner in this buffer and is left out.
    if (n > i && CtlMleCharAt(inst->leadTable, data, n - 1) == 1) n--;
    if (n <= i) {
        VuFree(data);
        return 0;
    }
    int32_t selStart, selEnd;
    SelRange(inst, &selStart, &selEnd);
    const bool inSel = p >= selStart && p <= selEnd && selStart != selEnd;
    // The distance to the selection's end survives the insertion: with 2 to 6 selected and 3 bytes
    // imported at 4 it is 2, and the new end is 7 + 2 = 9.
    const int32_t toSelEnd = selEnd - p;

    MleLine* line;
    int32_t q = p;
    int32_t lo = CtlMleLineOfOffset(inst, &q, &line);
    if (lo > 0 && CtlMleCharAt(inst->leadTable, line->text, lo) == -1) {
        lo--;
        p--;
    }
    const int32_t lineNo = line->number;
    // The bytes after the offset are set aside and go after the import.
    const int32_t tailLen = line->length - 1 - lo;
    char* tail = tailLen > 0 ? (char*)VuAlloc((uint32_t)tailLen) : nullptr;
    if (tailLen > 0 && !tail) {
        VuFree(data);
        CtlMleNotify(inst->window, MLEN_NOMEMORY, 0);
        return 0;
    }
    if (tailLen > 0) {
        memcpy(tail, line->text + lo, (size_t)tailLen);
        // Deletes up to, but not including, the line's CR, so the line itself remains.
        CtlMleDeleteRange(inst, lineNo, lo, lineNo, line->length - 1);
    }
    // The first piece goes into the line at the offset, the rest become
    // new lines after it.
    const MleScanProc scan = format == 0 ? CtlMleScanLine : CtlMleScanLineLf;
    const int32_t b = scan(inst->leadTable, data + i, n - i);
    bool ended;
    const int32_t first = PieceText(data + i, b, format, &ended);
    // last and lastAt name the place where the tail goes back. They stay at the original offset if
    // the first piece cannot be inserted.
    int32_t inserted = 0, last = lineNo, lastAt = lo;
    // One byte of the line limit is kept for the CR.
    const bool fits = first <= (int32_t)MLE_MAX_LINE - 1;
    if (fits && (first == 0 || CtlMleInsertBytes(inst, lineNo, lo, data + i, first) == first)) {
        inserted = first;
        lastAt = lo + first;
        if (ended) {
            i += b;
            i += LineEndTail(data, i, n, format);
            const int32_t lines = inst->lineCount, length = inst->textLength;
            int32_t error;
            // If the data stop right after a line end, this still adds an empty line. Importing
            // "ab" CR LF inside "xyz" after the x leaves "xab", and the new line receives "yz".
            CtlMleImportLines(inst, data + i, n - i, lineNo, scan, &error);
            inserted += inst->textLength - length;  // each new line with its line end
            if (inst->lineCount > lines) {
                last = lineNo + inst->lineCount - lines;
                lastAt = CtlMleFindLine(inst, last)->length - 1;
            }
        }
    }
    if (tailLen > 0 && CtlMleInsertBytes(inst, last, lastAt, tail, tailLen) != tailLen) {
        CtlMleNotify(inst->window, MLEN_NOMEMORY, 0);
        inserted = 0;
    }
    VuFree(tail);
    VuFree(data);
    // The text length from the lines themselves.
    int32_t total = 0;
    for (MleLine* l = inst->firstLine;; l = l->next) {
        total += l->length;
        if (IsLast(l)) break;
    }
    inst->textLength = total;
    for (MleRow* r = inst->firstRow;; r = r->next) {
        r->state = MLE_ROW_SAME;
        if (r->next == r) break;
    }
    // The layout must precede setting the selection, because anchor and cursor are held as a row
    // and an offset.
    CtlMleLayoutAll(inst);
    if (!(inst->state & MLE_ST_DRAWINGOFF)) VuInvalidateWindow(inst->window);
    inst->state |= MLE_ST_MODIFIED;
    CtlMleNotify(inst->window, MLEN_CHANGED, 0);
    p += inserted;
    *offset = p;
    if (inSel)
        CtlMleSetSel(inst, selStart, p + toSelEnd, 0);
    else
        CtlMleOvertypeSel(inst);
    return inserted;
}

int32_t CtlMleImportLines(MleInstance* inst, const char* data, int32_t count, int32_t line,
                          MleScanProc scan, int32_t* error) {
    const uint16_t format = inst->xferFormat;
    *error = 0;
    int32_t i = 0;
    // Data that end with a line end are followed by an empty line.
    for (int32_t cur = line;; cur++) {
        const int32_t b = i < count ? scan(inst->leadTable, data + i, count - i) : 0;
        bool ended;
        const int32_t n = PieceText(data + i, b, format, &ended);
        char* piece = n <= (int32_t)MLE_MAX_LINE - 1 ? (char*)VuAlloc((uint32_t)n + 1) : nullptr;
        if (!piece) {
            *error = 1;  // too long for a line, or no memory: the import stops here
            break;
        }
        memcpy(piece, data + i, (size_t)n);
        piece[n] = (char)kCR;
        const int made = CtlMleInsertLine(inst, cur, piece, n + 1, 0);
        VuFree(piece);
        if (!made) {
            *error = 1;
            break;
        }
        i += b;
        if (!ended) break;
        i += LineEndTail(data, i, count, format);
    }
    return i;
}

// Deletes n bytes from a, or the selection when a is -1, and returns how many went. The range is
// selected and cleared by messages, then the former selection is set again with its offsets
// adjusted.
int32_t CtlMleDeleteOffsets(MleInstance* inst, int32_t a, int32_t n) {
    if (a == -1) return VuSendMessage(inst->window, VM_MLECLEAR, 0, 0);
    if (n <= 0 || a < 0) return 0;
    int32_t s, e;
    SelRange(inst, &s, &e);
    const bool empty = s == e;
    int32_t cursor = Off(inst, inst->cursor);
    MleLine* line;
    int32_t q = a;
    int32_t lo = CtlMleLineOfOffset(inst, &q, &line);
    if (lo > 0 && CtlMleCharAt(inst->leadTable, line->text, lo) == -1) a--;
    int32_t end = a + n;
    if (end > inst->textLength - 1) end = inst->textLength - 1;
    // Looks at the last byte to be deleted: if it is a lead byte whose partner lies outside the
    // range, the character is kept. Deleting one byte at its start therefore deletes nothing.
    q = end - 1;
    if (q >= a) {
        lo = CtlMleLineOfOffset(inst, &q, &line);
        if (CtlMleCharAt(inst->leadTable, line->text, lo) == 1 && lo < line->length - 1 &&
            (uint8_t)line->text[lo + 1] != kCR)
            end--;
    }
    if (end <= a) return 0;
    const int32_t gone = end - a;
    // With 2 to 5 deleted, offset 7 becomes 4, offset 3 becomes 2, and offset 1 stays.
    auto shift = [&](int32_t o) { return o >= end ? o - gone : (o > a ? a : o); };
    if (empty && cursor >= end) cursor -= gone;
    VuSendMessage(inst->window, VM_MLESETSEL, (uint32_t)a, (uint32_t)end);
    if (!VuSendMessage(inst->window, VM_MLECLEAR, 0, 0)) return 0;
    if (empty)
        VuSendMessage(inst->window, VM_MLESETSEL, (uint32_t)cursor, (uint32_t)cursor);
    else
        VuSendMessage(inst->window, VM_MLESETSEL, (uint32_t)shift(s), (uint32_t)shift(e));
    return gone;
}

// Both results include the closing zero: the size needed when no buffer is given, otherwise the
// bytes written, which may be fewer if the buffer is small.
int32_t CtlMleSelText(MleInstance* inst, char* buffer, int32_t size) {
    int32_t s, e;
    SelRange(inst, &s, &e);
    const int32_t need = (e > s ? PlainTextLength(inst, s, e - s) : 0) + 1;
    if (!buffer || size <= 0) return need;  // nothing written: the size it takes
    char* savedBuf = inst->xferBuffer;
    const uint16_t savedSize = inst->xferSize, format = inst->xferFormat;
    int32_t written = 0;
    if (e > s && size > 1) {
        inst->xferBuffer = buffer;
        inst->xferFormat = 0;
        // xferSize has 16 bits, so a larger buffer is filled only up to 0xFFFF bytes; one byte is
        // held back for the zero.
        inst->xferSize = (uint16_t)(size - 1 > 0xFFFF ? 0xFFFF : size - 1);
        int32_t p = s, n = e - s;
        written = CtlMleExport(inst, &p, &n);
        inst->xferBuffer = savedBuf;
        inst->xferSize = savedSize;
        inst->xferFormat = format;
    }
    buffer[written] = 0;
    return written + 1;
}

int32_t CtlMleExportTo(MleInstance* inst, char* buffer, int32_t offset, int32_t count,
                       int32_t limit, int whole) {
    const uint16_t format = inst->xferFormat;
    char* savedBuf = inst->xferBuffer;
    const uint16_t savedSize = inst->xferSize;
    inst->xferFormat = 0;
    const int32_t length = CtlMleTransferLength(inst, offset, count);
    int32_t written = 0;
    if (length <= 0xFFFF && limit > 0) {
        // whole makes room for the expanded line ends; otherwise count limits the output bytes.
        // For "ab", a line end and "c" with count 4, whole gives 5 bytes, without it 4, ending at
        // CR LF.
        int32_t size = whole ? length + 1 : count + 1;
        if (size > limit) size = limit;
        inst->xferBuffer = buffer;
        inst->xferSize = (uint16_t)(size - 1);
        int32_t p = offset, n = count;
        written = CtlMleExport(inst, &p, &n);
        buffer[written < limit ? written : limit - 1] = 0;
    }
    inst->xferFormat = format;
    inst->xferBuffer = savedBuf;
    inst->xferSize = savedSize;
    return written;
}

int32_t CtlMleCopy(MleInstance* inst) {
    int32_t s, e;
    SelRange(inst, &s, &e);
    if (s == e) return 0;
    BusyPointer busy(inst);
    const int32_t length = PlainTextLength(inst, s, e - s);
    // A longer text would not fit the 16-bit transfer size, so it is refused before memory is
    // taken.
    if (length > 0xFFFF) {
        CtlMleNotify(inst->window, MLEN_CLIPBOARDFAIL, 1);
        return 0;
    }
    char* text = (char*)VuAlloc((uint32_t)length + 1);
    if (!text) {
        CtlMleNotify(inst->window, MLEN_NOMEMORY, 0);
        return 0;
    }
    CtlMleExportTo(inst, text, s, e - s, length + 1, 1);
    AnchorBlock* anchor = g_vu.anchor;
    int32_t result = 0;
    if (VuOpenClipboard(anchor)) {
        VuEmptyClipboard(anchor);
        // The result stays 0 if opening or setting fails, which leads to the one notification
        // below.
        if (VuSetClipboardData(anchor, text, VU_CF_TEXT, VU_CFI_POINTER)) result = length;
        VuCloseClipboard(anchor);
    }
    VuFree(text);
    if (!result) CtlMleNotify(inst->window, MLEN_CLIPBOARDFAIL, 1);
    return result;
}

int32_t CtlMleClear(MleInstance* inst) {
    int32_t s, e;
    SelRange(inst, &s, &e);
    if (s == e) return 0;
    BusyPointer busy(inst);
    // Measured before the deletion, while the selected text still exists; line ends count as two
    // bytes.
    const int32_t length = PlainTextLength(inst, s, e - s);
    if (!CtlMleDeleteSelection(inst)) return 0;
    inst->state |= MLE_ST_MODIFIED;
    inst->anchor = inst->cursor;
    CtlMleScrollTo(inst, &inst->cursor, 0);
    return length;
}

int32_t CtlMlePaste(MleInstance* inst) {
    BusyPointer busy(inst);
    AnchorBlock* anchor = g_vu.anchor;
    VuOpenClipboard(anchor);
    const char* text = VuQueryClipboardData(anchor, VU_CF_TEXT);
    if (!text || !*text) {
        VuCloseClipboard(anchor);
        CtlMleNotify(inst->window, MLEN_CLIPBOARDFAIL, 2);
        return 0;
    }
    const int32_t length = (int32_t)strlen(text);
    const bool overtype = CtlMleIsOvertypeSel(inst) != 0;
    // Checked only in the overtype case; a negative limit means none. One pasted byte is left out
    // of the sum: with limit 10 and 8 bytes of text, 3 bytes pass and 4 are refused.
    if (overtype && inst->textLimit >= 0 && inst->textLength - 1 + length - 1 > inst->textLimit) {
        VuAlarm(VU_HWND_DESKTOP, VU_ALARM_WARNING);
        VuCloseClipboard(anchor);
        return 0;
    }
    if (overtype) CtlMleDropOvertypeSel(inst);
    CtlMleDeleteSelection(inst);
    CtlMleInsertText(inst, text, length);
    inst->state |= MLE_ST_MODIFIED;
    CtlMleUpdateHScrollBar(inst);
    // The clipboard stays open until here because text points to its data during the insertion.
    VuCloseClipboard(anchor);
    if (overtype) CtlMleOvertypeSel(inst);
    return length;
}
