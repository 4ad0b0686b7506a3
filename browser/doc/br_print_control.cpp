// Form controls drawn on paper: the real controls are child windows, which
// a printer never sees, so each one is drawn as boxes and text in its place.
// Only moves and boxes are used: a printer records no rectangle fills.
#include "br_print.h"

#include "br_build.h"

#if !BR_REDUCED

#include <string.h>

#include "ctl.h"
#include "doc_element.h"
#include "doc_layout.h"
#include "doc_paint.h"
#include "font.h"
#include "gfx_colour.h"
#include "gfx_draw.h"
#include "vu_codepage.h"
#include "vu_queue.h"

namespace {

enum : int32_t {
    TEXT_INSET = 5,       // the text's start and base line inside the box
    TEXT_MAX = 511,       // characters of one printed line
    ITEM_BUFFER = 1024,   // a list item's text
    BUTTON_FILL = 15,     // light grey
    BUTTON_OUTLINE = 16,  // the page's text colour
    FIRST_UNDRAWN = 11,   // no picture (no form makes these types)
};

// The painters remember the style they selected last; the printer's
// presentation space may have been given another font since (measuring
// selects fonts too), so style 64 is always selected afresh.
void selectLabelStyle(PresSpace* ps, Frame* frame) {
    LayoutForgetStyle();
    LayoutSelectFont(ps, frame, BR_PRINT_STYLE);
}

// A box from one corner to the other, both corners inside it.
void box(PresSpace* ps, uint32_t control, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    const Point from = {x0, y0}, to = {x1, y1};
    GfxMoveTo(ps, &from);
    GfxDrawBox(ps, control, &to, 0, 0);
}

bool lineEnd(char c) { return c == '\r' || c == '\n'; }

// The value a control shows: what the user had entered (restored from the
// saved form state before printing), else the page's own value.
const char* shownValue(const ControlElement* c) {
    return c->restoredValue ? c->restoredValue : c->value;
}

void printTextField(PresSpace* ps, ControlElement* c, const Rect& r, Frame* frame) {
    box(ps, BOX_OUTLINE, r.left + 2, r.bottom + 2, r.right - 2, r.top - 4);
    const char* text = shownValue(c);
    if (!text) return;
    if (!c->password) {
        BrPrintTextLine(ps, frame, c, &r, text);
        return;
    }
    // The screen's field masks every byte; no more than one line's worth
    // is ever printed.
    char stars[TEXT_MAX + 1];
    size_t n = strlen(text);
    if (n > (size_t)TEXT_MAX) n = TEXT_MAX;
    memset(stars, '*', n);
    stars[n] = 0;
    BrPrintTextLine(ps, frame, c, &r, stars);
}

void printCheck(PresSpace* ps, ControlElement* c, const Rect& r) {
    const int32_t top = c->type == FCT_RADIO ? r.top - 1 : r.top - 2;
    box(ps, BOX_OUTLINE, r.left + 2, r.bottom + 2, r.right - 2, top);
    if (!c->window || VuSendMessage(c->window, VM_BUTTONQUERYCHECK, 0, 0) != 1) return;
    const int32_t w = r.right - r.left, h = r.top - r.bottom;
    box(ps, BOX_FILL, r.left + w / 3, r.bottom + h / 3, r.left + 2 * w / 3, r.bottom + 2 * h / 3);
}

void printButton(PresSpace* ps, ControlElement* c, const Rect& r, Frame* frame) {
    if (!c->value || !c->value[0]) return;
    GfxSetColor(ps, BUTTON_FILL);
    box(ps, BOX_FILL, r.left + 2, r.bottom + 2, r.right - 2, r.top - 4);
    GfxSetColor(ps, BUTTON_OUTLINE);
    box(ps, BOX_OUTLINE, r.left + 2, r.bottom + 2, r.right - 2, r.top - 4);
    GfxSetColor(ps, CLR_DEFAULT_FG);
    BrPrintTextLine(ps, frame, c, &r, c->value);
}

// Row i (from 0 at the top) of a box split into rows of equal height.
Rect rowOf(const Rect* box, int32_t rows, int32_t i) {
    const int32_t h = (box->top - box->bottom) / rows;
    Rect r = *box;
    r.top = box->top - i * h;
    r.bottom = r.top - h;
    return r;
}

int32_t rowCount(const ControlElement* c) { return c->rows > 0 ? c->rows : 1; }

}  // namespace

void BrPrintControl(PresSpace* ps, ControlElement* c, int32_t left, int32_t bottom, int32_t right,
                    int32_t top, Frame* frame) {
    if (!ps || !c || !frame || c->type >= FIRST_UNDRAWN) return;
    selectLabelStyle(ps, frame);
    GfxSetColor(ps, CLR_DEFAULT_FG);
    const Rect r = {left, bottom, right, top};
    switch (c->type) {
        case FCT_TEXT: printTextField(ps, c, r, frame); break;
        case FCT_CHECKBOX:
        case FCT_RADIO: printCheck(ps, c, r); break;
        case FCT_SUBMIT:
        case FCT_RESET: printButton(ps, c, r, frame); break;
        case FCT_TEXTAREA:
            box(ps, BOX_OUTLINE, left + 2, bottom + 2, right - 2, top - 2);
            BrPrintTextArea(ps, frame, c, &r, shownValue(c));
            break;
        case FCT_SELECT:
            box(ps, BOX_OUTLINE, left + 2, bottom + 2, right - 2, top - 2);
            BrPrintSelect(ps, frame, c, &r);
            break;
        default: break;  // hidden fields, options and push buttons leave no mark
    }
}

void BrPrintTextLine(PresSpace* ps, Frame* frame, ControlElement* c, const Rect* box,
                     const char* text) {
    if (!ps || !frame || !c || !box || !text) return;
    selectLabelStyle(ps, frame);
    // Characters are taken while they fit the control, up to the line's
    // end; a double-byte character is one character. A lead byte with the
    // line's end after it is a stray byte of its own: the line end is not
    // taken into the line.
    const int32_t room = c->width - TEXT_INSET;
    int32_t n = 0, width = 0;
    while (n < TEXT_MAX && text[n] && !lineEnd(text[n])) {
        const bool pair = VuIsLeadByte((uint8_t)text[n]) && text[n + 1] && !lineEnd(text[n + 1]);
        const int32_t size = pair ? 2 : 1;
        if (n + size > TEXT_MAX) break;
        Point pts[5] = {};
        if (!GfxQueryTextBox(ps, size, text + n, 5, pts)) break;
        width += pts[2].x - pts[0].x;  // as the layout measures text
        if (width > room) break;
        n += size;
    }
    if (!n) return;
    const Point at = {box->left + TEXT_INSET, box->bottom + TEXT_INSET};
    GfxDrawCharStringAt(ps, &at, n, text);
}

void BrPrintTextArea(PresSpace* ps, Frame* frame, ControlElement* c, const Rect* box,
                     const char* text) {
    if (!ps || !frame || !c || !box || !text) return;
    // One line per row: a line ends at any run of carriage returns and line
    // feeds, so a value typed on either kind of machine prints the same.
    const int32_t rows = rowCount(c);
    const char* p = text;
    for (int32_t i = 0; i < rows; i++) {
        while (lineEnd(*p)) p++;
        if (!*p) break;
        const Rect row = rowOf(box, rows, i);
        BrPrintTextLine(ps, frame, c, &row, p);
        while (*p && !lineEnd(*p)) p++;
    }
}

void BrPrintSelect(PresSpace* ps, Frame* frame, ControlElement* c, const Rect* box) {
    if (!ps || !frame || !c || !box || !c->window) return;
    char item[ITEM_BUFFER];
    const int32_t rows = rowCount(c);
    const uint32_t query = (uint32_t)ITEM_BUFFER << 16;
    if (rows == 1) {
        // One row shows the chosen item.
        const int32_t at = VuSendMessage(c->window, VM_LISTQUERYSELECTION, (uint32_t)LIST_FIRST, 0);
        if (at < 0) return;
        item[0] = 0;
        VuSendMessage(c->window, VM_LISTQUERYITEMTEXT, (uint32_t)at | query,
                      (uint32_t)(uintptr_t)item);
        item[ITEM_BUFFER - 1] = 0;
        BrPrintTextLine(ps, frame, c, box, item);
        return;
    }
    // Several rows show the list from its first item, as far as it goes.
    const int32_t count = VuSendMessage(c->window, VM_LISTQUERYCOUNT, 0, 0);
    for (int32_t i = 0; i < rows && i < count; i++) {
        item[0] = 0;
        VuSendMessage(c->window, VM_LISTQUERYITEMTEXT, (uint32_t)i | query,
                      (uint32_t)(uintptr_t)item);
        item[ITEM_BUFFER - 1] = 0;
        const Rect row = rowOf(box, rows, i);
        BrPrintTextLine(ps, frame, c, &row, item);
    }
}

#endif
