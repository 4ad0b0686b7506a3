// The painters of the elements other than text: images (with their alt
// box and placeholders), rules, list markers, tables, cells and the boxes
// that stand for form controls.
#include <stdio.h>
#include <string.h>

#include "br_frame.h"
#include "doc_form.h"
#include "doc_image.h"
#include "doc_layout.h"
#include "doc_layout_state.h"
#include "doc_links_paint.h"
#include "doc_paint.h"
#include "font.h"
#include "gfx_bitmap.h"
#include "gfx_colour.h"
#include "gfx_draw.h"

static bool highlighted(const LayoutElement* e) {
    return (e->kind & (LEK_FOCUS_BIT | LEK_HIGHLIGHT_BIT)) != 0;
}

static bool referenceHasBitmap(const ImageRef* image) { return image && image->firstBitmap; }
static bool referenceFailed(const ImageRef* image) {
    return image && image->state != IMGREF_LOADING && image->state != IMGREF_ARRIVED;
}

// An animation shows its current picture (the first one on paper).
static BitmapRec* currentBitmap(const ImageElement* im, bool printing) {
    if (!im->frames || !im->frames->next) return im->bitmap;
    const ImageFrame* p = im->frames;
    for (int32_t i = 0; !printing && i < im->currentFrame && p->next; i++) p = p->next;
    return p->bitmap;
}

static int32_t bitmapHeight(BitmapRec* bitmap) {
    BmpInfoHeader info = {};
    info.length = sizeof info;
    return GfxQueryBitmapInfoHeader(bitmap, &info) ? info.height : 0;
}

// A bitmap with its top-left corner at the box's. A printer takes it
// stretched to the print layout's scale, clipped to the box.
static void drawAtTopLeft(PresSpace* ps, BitmapRec* bitmap, const Rect& box, bool printing) {
    if (!bitmap) return;
    if (printing) {
        BmpInfoHeader info = {};
        info.length = sizeof info;
        if (!GfxQueryBitmapInfoHeader(bitmap, &info)) return;
        const int32_t w = LayoutScaled(info.width), h = LayoutScaled(info.height);
        const Rect target = {box.left, box.top - h, box.left + w, box.top};
        LayoutStretchBitmap(ps, bitmap, &target, &box);
        return;
    }
    const Point at = {box.left, box.top - bitmapHeight(bitmap)};
    LayoutDrawBitmap(ps, bitmap, nullptr, nullptr, &at);
}

static void paintAlt(PresSpace* ps, const ImageElement* im, const Rect& box, Frame* f) {
    LayoutDrawBevel(ps, &box, 0, f, 1, 0);
    LayoutSelectFont(ps, f, PAINT_ALT_STYLE);
    int32_t colour = im->link ? PAINT_LINK_COLOUR : PAINT_TEXT_COLOUR;
    if (LayoutPrinting()) colour = CLR_DEFAULT_FG;
    GfxSetColor(ps, colour);
    // The natural size leaves two pixels around the text.
    const Point at = {box.left + 2, box.bottom + 2 + LayoutDescender(ps)};
    GfxDrawCharStringPosAt(ps, &at, &box, CHS_CLIP, (int32_t)strlen(im->alt), im->alt, nullptr);
}

void LayoutPaintImage(PresSpace* ps, LayoutElement* e, const Rect* rect, Frame* f) {
    if (!ps || !e || !rect || !f || LeKind(e) != LEK_IMAGE) return;
    const ImageElement* im = (const ImageElement*)e;
    const bool printing = LayoutPrinting();
    // The print layout scaled the element, its spaces included: on paper
    // they take the scaled size too.
    const int32_t hspace = printing ? LayoutScaled(im->hspace) : im->hspace;
    const int32_t vspace = printing ? LayoutScaled(im->vspace) : im->vspace;
    const Rect box = {rect->left + hspace, rect->bottom + vspace, rect->right - hspace,
                      rect->top - vspace};
    if (BitmapRec* bitmap = currentBitmap(im, printing)) {
        // On paper the picture fills the box the print layout scaled.
        if (printing)
            LayoutStretchBitmap(ps, bitmap, &box, nullptr);
        else
            drawAtTopLeft(ps, bitmap, box, false);
    } else if (im->alt && im->alt[0]) {
        paintAlt(ps, im, box, f);
    } else if (im->widthValue || im->heightValue || referenceHasBitmap(im->image)) {
        LayoutDrawBevel(ps, &box, 0, f, 1, 0);
    } else {
        // 107 waiting, 106 failed inside a link, 105 failed elsewhere.
        BitmapRec* placeholder = g_PageView.bitmaps[2];
        if (referenceFailed(im->image)) placeholder = g_PageView.bitmaps[im->link ? 1 : 0];
        drawAtTopLeft(ps, placeholder, box, printing);
    }
    if (printing) return;
    if (DocDrawsCross(e, f))
        DocDrawFocusCross(ps, e, rect, f);
    else if (highlighted(e))
        LayoutInvertFrame(ps, &box, true, true);
}

void LayoutPaintRule(PresSpace* ps, LayoutElement* e, const Rect* rect, Frame* f) {
    if (!e || LeKind(e) != LEK_RULE) return;
    LayoutDrawBevel(ps, rect, 0, f, 1, 0);
}

void LayoutPaintListMarker(PresSpace* ps, LayoutElement* e, const Rect* rect, Frame* f) {
    if (!ps || !e || !rect || !f || LeKind(e) != LEK_LIST_ITEM) return;
    const ListItemElement* li = (const ListItemElement*)e;
    if (li->listType == LIST_BULLET) {
        const int32_t size = li->bulletSize;
        if (size <= 0) return;
        const int32_t bottom = rect->bottom + (rect->top - rect->bottom - size) / 2;
        const Rect square = {rect->left, bottom, rect->left + size, bottom + size};
        switch (li->depth % 3) {
            case 1: LayoutFill(ps, &square, PAINT_TEXT_COLOUR); break;
            case 2: LayoutDrawBevel(ps, &square, 2, f, 1, 0); break;
            default: LayoutDrawBevel(ps, &square, 1, f, 1, 0); break;
        }
    } else if (li->listType == LIST_NUMBERED) {
        if (li->number >= 1000) return;
        char number[16];
        const int n = snprintf(number, sizeof number, "%d.", (int)li->number);
        LayoutSelectFont(ps, f, (uint8_t)(li->style & ~1));
        GfxSetColor(ps, LayoutPrinting() ? (int32_t)CLR_DEFAULT_FG : (int32_t)PAINT_TEXT_COLOUR);
        const Point at = {rect->left, rect->bottom + LayoutDescender(ps) + 1};
        GfxDrawCharStringAt(ps, &at, n, number);
    }
}

void LayoutPaintTable(PresSpace* ps, LayoutElement* e, const Rect*, Frame* f) {
    if (!ps || !e || !f || LeKind(e) != LEK_TABLE) return;
    const TableElement* t = (const TableElement*)e;
    if (!t->border) return;
    // Around the rows: the content standing above the first row is left
    // out. The 32-bit sizes hold tables taller than the header's 16 bits.
    Rect r = LayoutBoxRect(e, f, t->columnTotal, t->contentHeight);
    r.top = BrDocToWindowY(e->y + t->aboveHeight, f);
    LayoutDrawBevel(ps, &r, 1, f, t->border, 0);
}

void LayoutPaintCell(PresSpace* ps, LayoutElement* e, const Rect*, Frame* f) {
    if (!ps || !e || !f || LeKind(e) != LEK_CELL) return;
    if (!e->next || LeKind(e->next) == LEK_CELL_END) return;
    const CellElement* c = (const CellElement*)e;
    const Rect box = LayoutBoxRect(e, f, c->boxWidth, c->boxHeight);
    if (c->background != -1) {
        int32_t rgb = c->background;
        if (LayoutPrinting()) rgb &= 0xFCFCFC;
        LayoutFill(ps, &box, LayoutScratchColour(ps, rgb));
    }
    if (c->tableHasBorder) LayoutDrawBevel(ps, &box, 0, f, 1, 0);
}

void LayoutPaintControl(PresSpace* ps, LayoutElement* e, const Rect* rect, Frame* f) {
    if (!ps || !e || !rect || !f || LeKind(e) != LEK_CONTROL) return;
    ControlElement* c = (ControlElement*)e;
    if (c->type == FCT_HIDDEN || rect->right <= rect->left || rect->top <= rect->bottom) return;
    // On the screen a control is its own window; the page draws only its
    // focus frame. The printer gets boxes in the controls' places.
    if (!LayoutPrinting()) {
        FormDrawFocus(ps, c, rect);
        return;
    }
    const bool button = c->type == FCT_SUBMIT || c->type == FCT_RESET || c->type == FCT_BUTTON;
    LayoutDrawBevel(ps, rect, button ? 1 : 0, f, 1, 0);
    if (!button || !c->value || !c->value[0]) return;
    LayoutSelectFont(ps, f, c->type == FCT_SUBMIT ? 0 : PAINT_LABEL_STYLE);
    Rect inside = *rect;
    const int32_t colour = LayoutPrinting() ? (int32_t)CLR_DEFAULT_FG : (int32_t)PAINT_TEXT_COLOUR;
    GfxDrawText(ps, -1, c->value, &inside, colour, PAINT_BACKGROUND_COLOUR, DT_CENTER | DT_VCENTER);
}
