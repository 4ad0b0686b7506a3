// Text runs: colour, blinking, highlight, the link underline, the frame
// around a find hit and the inverted selection.
#include <string.h>

#include "br_settings.h"
#include "doc_layout.h"
#include "doc_paint.h"
#include "font.h"
#include "gfx_colour.h"
#include "gfx_draw.h"

enum : uint32_t { BLINK_PERIOD = 18, BLINK_SHOWN = 9 };

static bool marked(const LayoutElement* e) {
    return e && LeIsText(e) && ((const TextElement*)e)->findLength > 0;
}

// A text run with text (the run made for a link's tag has none).
static bool holdsText(const LayoutElement* e) {
    const char* t = LeIsText(e) ? ((const TextElement*)e)->text : nullptr;
    return t && *t;
}

// The text runs before and after an element, other kinds and empty runs
// passed over (a hit runs on through them, as find reads the text).
static const LayoutElement* textBefore(const LayoutElement* e) {
    for (e = e->previous; e && !holdsText(e); e = e->previous) {}
    return e;
}

static const LayoutElement* textAfter(const LayoutElement* e) {
    for (e = e->next; e && !holdsText(e); e = e->next) {}
    return e;
}

static int32_t widthOf(PresSpace* ps, const char* text, int32_t length) {
    if (length <= 0) return 0;
    Point p[5] = {};
    GfxQueryTextBox(ps, length, text, 5, p);
    return p[2].x - p[0].x;
}

// The hit's part of the element framed: the left side where the hit begins,
// the right side where it ends.
static void frameHit(PresSpace* ps, const TextElement* t, const Rect* rect, int32_t length) {
    int32_t start = t->findStart, count = t->findLength;
    if (start < 0) start = 0;
    if (start > length) start = length;
    if (count > length - start) count = length - start;
    Rect r = *rect;
    r.left += widthOf(ps, t->text, start);
    r.right = r.left + widthOf(ps, t->text + start, count);
    const bool first = start > 0 || !marked(textBefore(t));
    const bool last = start + count < length || !marked(textAfter(t));
    LayoutInvertFrame(ps, &r, first, last);
}

void LayoutPaintText(PresSpace* ps, LayoutElement* e, const Rect* rect, Frame* f) {
    if (!ps || !e || !rect || !f || !LeIsText(e)) return;
    const TextElement* t = (const TextElement*)e;
    const char* text = t->text ? t->text : "";
    const int32_t length = (int32_t)strlen(text);
    LayoutSelectFont(ps, f, t->style);
    const bool link = LeKind(e) == LEK_LINK_TEXT;
    int32_t colour = link ? PAINT_LINK_COLOUR : PAINT_TEXT_COLOUR;
    const uint32_t rgb = t->bits >> TEXT_COLOUR_SHIFT;
    if (rgb != TEXT_COLOUR_DEFAULT) colour = LayoutScratchColour(ps, (int32_t)rgb);
    const bool hit = t->findLength > 0;
    if (hit && colour == PAINT_TEXT_COLOUR)
        colour = PAINT_LINK_COLOUR;
    else if (hit && colour == PAINT_LINK_COLOUR)
        colour = PAINT_TEXT_COLOUR;
    if ((t->bits & TEXT_BLINK_MASK) && f->animationTick % BLINK_PERIOD > BLINK_SHOWN) return;
    const bool printing = LayoutPrinting();
    if (printing) colour = CLR_DEFAULT_FG;
    const Point at = {rect->left, rect->bottom + LayoutDescender(ps) + 1};
    if (!(e->kind & (LEK_FOCUS_BIT | LEK_HIGHLIGHT_BIT)) || printing) {
        GfxSetColor(ps, colour);
        GfxDrawCharStringAt(ps, &at, length, text);
        if (link && g_Settings.anchorunderline) {
            const Rect line = {rect->left, rect->bottom, rect->right, rect->bottom + 1};
            LayoutFill(ps, &line, colour);
        }
    } else {
        GfxFillRect(ps, rect, colour);
        GfxSetColor(ps, PAINT_BACKGROUND_COLOUR);
        GfxDrawCharStringAt(ps, &at, length, text);
    }
    if (hit) frameHit(ps, t, rect, length);
    if (t->bits & TEXT_SELECTION_MASK) GfxInvertRect(ps, rect);
}
