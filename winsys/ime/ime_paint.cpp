// The bar: its place at the bottom of the screen, the status indicator in
// its first 64 pixels, and the line with the composition at its cursor.
#include <stdio.h>
#include <string.h>

#include "ctl.h"
#include "font.h"
#include "gfx_colour.h"
#include "gfx_draw.h"
#include "ime.h"
#include "vu_codepage.h"
#include "vu_msgs.h"
#include "vu_paint.h"
#include "vu_pos.h"
#include "vu_queue.h"
#include "vu_services.h"
#include "vu_window.h"
#include "vu_words.h"

namespace {

constexpr int32_t kStatusWidth = 64;
constexpr int32_t kBarHeight = 16;
constexpr int32_t kCellWidth = 8;  // the cursor's cell at the end of the text
constexpr int32_t kScrollMargin = 20;
constexpr uint32_t kScrollStep = 10;  // characters, double-byte ones counting 2
constexpr int32_t kForeground = CLR_BLACK;
constexpr int32_t kBackground = CLR_WHITE;

const char* const kKindText[] = {"\x82\xA0", "\x83\x41", "\x82\x60"};  // あ ア Ａ
const char* const kRomajiText[] = {"\x82\x71", "  "};                  // Ｒ
const char* const kWidthText[] = {"\x91\x53", "\x94\xBC"};             // 全 半

struct LineView {
    char line[256];
    uint32_t lineLength;
    uint32_t cursor;  // in the line
    char composition[IME_COMPOSITION_LIMIT + 2];
    uint32_t compositionLength;
    uint32_t compositionCursor;
};

uint32_t CharLength(const char* text, uint32_t at, uint32_t length) {
    return at + 1 < length && VuIsLeadByte((uint8_t)text[at]) ? 2 : 1;
}

// The start of the character holding byte `at`, or `at` at a boundary.
uint32_t CharStart(const char* text, uint32_t at) {
    uint32_t p = 0;
    while (p < at) {
        uint32_t n = VuIsLeadByte((uint8_t)text[p]) ? 2 : 1;
        if (p + n > at) break;
        p += n;
    }
    return p;
}

// Moves `from` by `step` bytes towards the end of the text, never into a
// character.
uint32_t StepRight(const char* text, uint32_t from, uint32_t step, uint32_t limit) {
    uint32_t p = from;
    while (p < limit && p - from < step) p += CharLength(text, p, limit);
    return p < limit ? p : limit;
}

uint32_t QueryCaret(VuHandle field) {
    return (uint32_t)VuSendMessage(field, VM_ENTRYQUERYSEL, 0, 0) >> 16;
}

void ReadView(ImeWindowData* d, LineView* v) {
    memset(v, 0, sizeof *v);
    int32_t n = VuQueryWindowText(d->lineField, (int32_t)sizeof d->lineCopy, d->lineCopy);
    v->lineLength = n > 0 ? (uint32_t)n : 0;
    if (v->lineLength > 255) v->lineLength = 255;
    memcpy(v->line, d->lineCopy, v->lineLength);
    // A hidden-text field shows nothing of what is typed for it.
    if (g_Ime.targetStyle & ENTRYS_UNREADABLE) memset(v->line, '*', v->lineLength);
    v->cursor = QueryCaret(d->lineField);
    if (v->cursor > v->lineLength) v->cursor = v->lineLength;
    n = VuQueryWindowText(d->compositionField, (int32_t)sizeof v->composition, v->composition);
    v->compositionLength = n > 0 ? (uint32_t)n : 0;
    v->compositionCursor = QueryCaret(d->compositionField);
    if (v->compositionCursor > v->compositionLength) v->compositionCursor = v->compositionLength;
}

int32_t Width(PresSpace* ps, const char* text, uint32_t length) {
    return length ? VuQueryTextWidth(ps, text, (int32_t)length) : 0;
}

// Keeps the line's cursor (and the composition after it) in view.
void Scroll(PresSpace* ps, const LineView& v, const Rect& area) {
    uint32_t offset = g_Ime.scrollOffset;
    if (offset > v.cursor) {
        offset = offset < kScrollStep ? 0 : offset - kScrollStep;
        if (offset > v.cursor) offset = v.cursor;
    }
    offset = CharStart(v.line, offset);
    const int32_t room = area.right - area.left - kScrollMargin;
    const int32_t composition = Width(ps, v.composition, v.compositionLength);
    auto fits = [&](uint32_t from) {
        return Width(ps, v.line + from, v.cursor - from) + composition < room;
    };
    while (offset < v.cursor && !fits(offset))
        offset = StepRight(v.line, offset, kScrollStep, v.cursor);
    // A composition that shrank leaves room: more of the line comes back
    // into view, in the same steps.
    while (offset > 0) {
        const uint32_t back = offset < kScrollStep ? 0 : CharStart(v.line, offset - kScrollStep);
        if (!fits(back)) break;
        offset = back;
    }
    g_Ime.scrollOffset = (uint16_t)offset;
}

void DrawText(PresSpace* ps, int32_t x, int32_t baseline, const char* text, uint32_t length) {
    if (!length) return;
    Point at = {x, baseline};
    GfxDrawCharStringAt(ps, &at, (int32_t)length, text);
}

// Inverts the character at `at` of a text drawn from x, or an empty cell
// at its end.
void InvertCell(PresSpace* ps, const Rect& area, int32_t x, const char* text, uint32_t at,
                uint32_t length) {
    const int32_t left = x + Width(ps, text, at);
    const int32_t width =
        at < length ? Width(ps, text + at, CharLength(text, at, length)) : kCellWidth;
    Rect cell = {left, area.bottom, left + width, area.top};
    if (cell.right > area.right) cell.right = area.right;
    if (cell.left < cell.right) GfxInvertRect(ps, &cell);
}

constexpr int32_t kBarFont = 1;  // local font identifier while painting

}  // namespace

void ImeSelectBarFont(PresSpace* ps) {
    // The bar's cells are 8 x 16 whatever the program's default font.
    FontAttrs a{};
    a.length = sizeof a;
    strcpy(a.face, "MINCHO System");
    a.height = 16;
    a.avg_width = 8;
    a.font_use = 2;
    if (GfxCreateLogicalFont(ps, nullptr, kBarFont, &a)) GfxSetCharSet(ps, kBarFont);
}

void ImeReleaseBarFont(PresSpace* ps) {
    GfxSetCharSet(ps, 0);
    GfxDeleteLogicalFont(ps, kBarFont);
}

void ImeFitBar(VuHandle window) {
    Rect desk{};
    VuQueryWindowRect(VU_HWND_DESKTOP, &desk);
    PositionRec pos{};
    VuQueryWindowPos(window, &pos);
    const int32_t cx = desk.right - desk.left - 160, cy = kBarHeight;
    int32_t x = pos.x < 160 ? pos.x : 160;
    int32_t y =
        pos.y < desk.top - desk.bottom - kBarHeight ? pos.y : desk.top - desk.bottom - kBarHeight;
    VuSetWindowPos(window, 0, x, y, cx, cy, VU_POS_SIZE | VU_POS_MOVE | VU_POS_SHOW);
    if (pos.cx == cx && pos.cy == cy) VuInvalidateWindow(window);
}

void ImePaintBar(VuHandle window, ImeWindowData* data, PresSpace* ps) {
    Rect r{};
    VuQueryWindowRect(window, &r);
    data->compositionArea = Rect{r.left + kStatusWidth, r.top - kBarHeight, r.right, r.top};
    GfxSetColor(ps, kForeground);
    ImePaintLine(window, data, ps);
    Rect status = {r.left, r.top - kBarHeight, r.left + kStatusWidth, r.top};
    GfxFillRect(ps, &status, kBackground);
    char text[16];
    snprintf(text, sizeof text, "%s%s%s", kKindText[g_Ime.kind % 3],
             kRomajiText[g_Ime.romajiOff ? 1 : 0], kWidthText[g_Ime.width ? 1 : 0]);
    FontMetrics fm{};
    GfxQueryFontMetrics(ps, (int32_t)sizeof fm, &fm);
    GfxSetColor(ps, kForeground);
    DrawText(ps, status.left, status.bottom + fm.max_descender, text, (uint32_t)strlen(text));
}

void ImePaintLine(VuHandle window, ImeWindowData* data, PresSpace* ps) {
    (void)window;
    const Rect area = data->compositionArea;
    GfxFillRect(ps, &area, kBackground);
    LineView v;
    ReadView(data, &v);
    Scroll(ps, v, area);
    FontMetrics fm{};
    GfxQueryFontMetrics(ps, (int32_t)sizeof fm, &fm);
    const int32_t baseline = area.bottom + fm.max_descender;
    const uint32_t offset = g_Ime.scrollOffset;
    const char* shown = v.line + offset;
    const uint32_t before = v.cursor - offset;
    GfxSetColor(ps, kForeground);
    int32_t x = area.left;
    DrawText(ps, x, baseline, shown, before);
    x += Width(ps, shown, before);
    const int32_t compositionX = x;
    DrawText(ps, x, baseline, v.composition, v.compositionLength);
    x += Width(ps, v.composition, v.compositionLength);
    DrawText(ps, x, baseline, v.line + v.cursor, v.lineLength - v.cursor);
    // The cursor: in the composition while one is typed (a conversion marks
    // its clause instead), else in the line.
    if (v.compositionLength) {
        if (g_Ime.state != IME_CONVERTING)
            InvertCell(ps, area, compositionX, v.composition, v.compositionCursor,
                       v.compositionLength);
    } else {
        InvertCell(ps, area, area.left, shown, before, v.lineLength - offset);
    }
}

int32_t ImeCursorX(VuHandle window, ImeWindowData* data) {
    PresSpace* ps = VuGetPresSpace(window);
    if (!ps) return 0;
    ImeSelectBarFont(ps);
    LineView v;
    ReadView(data, &v);
    uint32_t offset = g_Ime.scrollOffset;
    if (offset > v.cursor) offset = v.cursor;
    const int32_t x = Width(ps, v.line + offset, v.cursor - offset);
    ImeReleaseBarFont(ps);
    VuReleasePresSpace(ps);
    return x;
}
