// The candidate list: a list box beside the bar with one clause's
// candidates, opened above the bar at the line's cursor and never given the
// focus, so that every key keeps arriving through the input hook.
#include <string.h>

#include "ctl.h"
#include "gfx_draw.h"
#include "ime.h"
#include "ime_convert.h"
#include "kkc.h"
#include "kkc_internal.h"
#include "vu_anchor.h"
#include "vu_paint.h"
#include "vu_queue.h"
#include "vu_pos.h"
#include "vu_services.h"
#include "vu_window.h"

namespace {

ImeConversionState& G() { return g_ImeConversion; }

int32_t Measure(PresSpace* ps, const char* text, int length) {
    int n = ImeWholeChars(text, length, IME_MEASURED_BYTES);
    return n > 0 ? VuQueryTextWidth(ps, text, n) : 0;
}

int32_t Send(uint32_t msg, uint32_t p1, uint32_t p2) {
    return VuSendMessage(G().list, msg, p1, p2);
}

// Beside the clause at the cursor, and on the screen: a list that would
// pass the right edge ends at it. With offScreenOnly, a list that fits
// where it stands is left for the bar's paint to move.
void PlaceList(bool offScreenOnly) {
    ImeConversionState& g = G();
    Rect screen{};
    VuQueryWindowRect(VU_HWND_DESKTOP, &screen);
    const int32_t screenWidth = screen.right - screen.left;
    PositionRec list{};
    VuQueryWindowPos(g.list, &list);
    if (list.cx > screenWidth) {
        VuSetWindowPos(g.list, VU_HWND_TOP, 0, g.listY, screenWidth, IME_LIST_HEIGHT,
                       VU_POS_SIZE | VU_POS_MOVE | VU_POS_SHOW);
        return;
    }
    int32_t x = g.listX + 4;
    if (x + list.cx > screenWidth)
        x = screenWidth - list.cx;
    else if (offScreenOnly)
        return;
    VuSetWindowPos(g.list, VU_HWND_TOP, x, g.listY, 0, 0, VU_POS_MOVE | VU_POS_SHOW);
}

}  // namespace

int ImeCharBytes(const char* s, uint32_t left) {
    const uint8_t a = (uint8_t)s[0];
    if (left < 2 || !((a >= 0x81 && a <= 0x9F) || (a >= 0xE0 && a <= 0xFC))) return 1;
    const uint8_t b = (uint8_t)s[1];
    return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC) ? 2 : 1;
}

int ImeWholeChars(const char* text, int length, int max) {
    int at = 0;
    while (at < length) {
        int n = ImeCharBytes(text + at, (uint32_t)(length - at));
        if (at + n > max) break;
        at += n;
    }
    return at;
}

int ImeClauseReading(const ClauseNode* clause, char* out, int size) {
    int n = 0;
    for (uint16_t i = 0; clause && i < clause->cellCount; i++) {
        const char* ch = clause->cells[i].ch;
        int cl = ch[0] ? (ch[1] ? 2 : 1) : 0;
        if (n + cl > size - 1) break;
        memcpy(out + n, ch, (size_t)cl);
        n += cl;
    }
    out[n] = 0;
    return n;
}

int ImeClauseText(const ClauseNode* clause, char* out, int size) {
    if (!clause || !clause->text || !clause->textLength) return ImeClauseReading(clause, out, size);
    int n = ImeWholeChars(clause->text, clause->textLength, size - 1);
    memcpy(out, clause->text, (size_t)n);
    out[n] = 0;
    return n;
}

ClauseNode* ImeClauseAt(uint16_t index) {
    ClauseNode* c = G().clauses;
    for (uint16_t i = 0; c && i < index; i++) c = c->next;
    return c;
}

ClauseNode* ImeClauseCandidates(ClauseNode* clause) {
    ImeConversionState& g = G();
    if (!clause) return nullptr;
    ClauseNode* first = nullptr;
    ClauseNode* second = nullptr;
    uint16_t count = 512, longest = 0;
    if (KkcConvertClause(g.context, clause, g.dictionaries, KKC_BROWSE_FIRST, 1, &count, 0, &first,
                         &longest))
        first = nullptr;
    count = 512;
    if (KkcConvertClause(g.context, clause, g.dictionaries, KKC_BROWSE_FIRST, 2, &count, 0, &second,
                         &longest))
        second = nullptr;
    if (first) {
        ClauseNode* tail = first;
        while (tail->next) tail = tail->next;
        tail->next = second;
        if (second) second->previous = tail;
        return first;
    }
    if (second) return second;
    // Nothing in the dictionaries: the reading, converted as typed.
    char* reading = (char*)PoolAlloc(IME_CHOICE_SIZE);
    if (!reading) return nullptr;
    int n = ImeClauseReading(clause, reading, IME_CHOICE_SIZE);
    ClauseNode* list = ImeConvertText(reading, (uint32_t)n);
    PoolFree(reading);
    return list;
}

int16_t ImeInitialCandidate(const ClauseNode* clause, const ClauseNode* candidates) {
    char want[256], item[256];
    int wl = ImeClauseText(clause, want, sizeof want);
    int16_t i = 0;
    for (const ClauseNode* c = candidates; c; c = c->next, i++) {
        int il = ImeClauseText(c, item, sizeof item);
        if (il == wl && memcmp(item, want, (size_t)wl) == 0) return i;
    }
    return 0;
}

bool ImeShowCandidates(VuHandle window, ImeWindowData* data, ClauseNode* candidates) {
    ImeConversionState& g = G();
    if (g.list) ImeDestroyList();
    // No candidates at all: no list, so that the callers give the reading
    // back rather than open an empty box that refuses every choice.
    if (!candidates) return false;
    char text[256];
    int32_t width = 0;
    // Measured in the window's own font, which is the one the list box
    // draws its items in (the bar's font is narrower and would cut them).
    if (PresSpace* ps = VuGetPresSpace(window)) {
        for (const ClauseNode* c = candidates; c; c = c->next) {
            int32_t w = Measure(ps, text, ImeClauseText(c, text, sizeof text));
            if (w > width) width = w;
        }
        VuReleasePresSpace(ps);
    }
    width += VuQuerySysValue(VuQueryAnchor(window), 22) + 8;
    if (width < 100) width = 100;
    // The bar sits lower than the list is high: the list opens above it.
    PositionRec bar{};
    VuQueryWindowPos(window, &bar);
    const int32_t y = bar.y > (int32_t)IME_LIST_HEIGHT ? bar.y - 146 : bar.y + bar.cy;
    const int32_t x = bar.x + data->compositionArea.left + ImeCursorX(window, data);
    g.list = VuCreateWindow(VU_HWND_DESKTOP, VuClassId(7), "", 0, x, y, width, IME_LIST_HEIGHT, 0,
                            VU_HWND_TOP, IME_LIST_ID, nullptr, nullptr);
    if (!g.list) return false;
    g.listX = x;
    g.listY = y;
    for (const ClauseNode* c = candidates; c; c = c->next) {
        ImeClauseText(c, text, sizeof text);
        Send(VM_LISTINSERTITEM, (uint32_t)LIST_END, (uint32_t)(uintptr_t)text);
    }
    g.shown = 1;
    g.selection = ImeInitialCandidate(ImeClauseAt(g.clauseIndex), candidates);
    Send(VM_LISTSELECTITEM, (uint16_t)g.selection, 1);
    // Brought onto the screen now, not only at the bar's next paint, so that
    // it is never seen past the edge.
    PlaceList(true);
    return true;
}

void ImeMoveSelection(int16_t index) {
    ImeConversionState& g = G();
    Send(VM_LISTSELECTITEM, (uint16_t)g.selection, 0);
    Send(VM_LISTSELECTITEM, (uint16_t)index, 1);
    g.selection = index;
}

bool ImeStoreChoice(uint16_t index, const char* text) {
    ClauseNode* c = ImeClauseAt(index);
    if (!c) return false;
    char* block = (char*)PoolAlloc(IME_CHOICE_SIZE);
    if (!block) return false;
    int n = ImeWholeChars(text, (int)strlen(text), IME_CHOICE_SIZE - 1);
    memcpy(block, text, (size_t)n);
    block[n] = 0;
    PoolFree(c->text);
    c->text = block;
    c->textLength = (uint16_t)n;
    return true;
}

void ImeDestroyList(void) {
    ImeConversionState& g = G();
    g.shown = 0;
    if (g.list) VuDestroyWindow(g.list);
    g.list = 0;
}

void ImePaintCandidates(VuHandle window, ImeWindowData* data, PresSpace* ps) {
    ImeConversionState& g = G();
    if (!g.shown || !g.list) return;
    // The current clause stands first in the composition, at the cursor.
    char text[256];
    const int n = ImeClauseText(ImeClauseAt(g.clauseIndex), text, sizeof text);
    const Rect& area = data->compositionArea;
    Rect clause = {area.left + ImeCursorX(window, data), area.bottom, 0, area.top};
    clause.right = clause.left + Measure(ps, text, n);
    if (clause.right > area.right) clause.right = area.right;
    if (clause.left < clause.right) GfxInvertRect(ps, &clause);
    PlaceList(false);
}
