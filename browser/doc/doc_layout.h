// Layout (positions and line records of a frame's elements) and painting
// (the laid-out lines into a presentation space, and the page fonts).
#pragma once
#include <stdint.h>

#include "doc_element.h"
#include "doc_frame.h"
#include "vu_types.h"

enum : int32_t {
    LAYOUT_INDENT = 40,
    LAYOUT_STACK = 128,
    LAYOUT_COLUMNS = 100,
    LAYOUT_ROWS = 999,
    LAYOUT_SPANS = 200,
};

enum : int16_t { LAYOUT_MEASURE = 1, LAYOUT_PLACE = 2 };

// Printing scales pixel sizes by this factor (1 on the screen).
extern int32_t g_LayoutPrintScaleNum, g_LayoutPrintScaleDen;

// The frame's new line list, or null after running out of memory.
LineRecord* LayoutBuildLines(Frame* frame);
// Lays one line out from first; answers its last element.
LayoutElement* LayoutLine(LayoutElement* first, int32_t width, int32_t height, int32_t x, int32_t y,
                          int32_t* minWidth, int32_t* lineWidth, int32_t* lineHeight,
                          int32_t* nextY, int16_t pass);
// Answers the table's LEK_TABLE_END.
LayoutElement* LayoutTable(TableElement* table, int32_t* minWidth, int32_t* width, int32_t* height,
                           int32_t x, int32_t y, int16_t pass);
LayoutElement* LayoutAddLine(LayoutElement* first, LayoutElement* last, int32_t* x, int32_t* y,
                             int32_t width, int32_t height);

// Painting. dirty is in page-window coordinates.
void LayoutPaintFrame(PresSpace* ps, Frame* frame, const Rect* dirty);
int LayoutCreateFonts(PresSpace* ps, Frame* frame);
void LayoutDeleteFonts(PresSpace* ps);
void LayoutSelectFont(PresSpace* ps, Frame* frame, uint8_t style);
int LayoutSetDefaultColors(PresSpace* ps, Frame* frame);
// style 0 light top-left, 1 the reverse, 2 flat in the text colour, 3 flat in
// colour (RGB).
void LayoutDrawBevel(PresSpace* ps, const Rect* rect, int32_t style, Frame* frame, int32_t width,
                     int32_t colour);
void LayoutDrawBitmap(PresSpace* ps, BitmapRec* bitmap, const Rect* source, const Rect* clip,
                      const Point* at);
void LayoutDrawOutline(PresSpace* ps, const Rect* rect, int32_t colour);
void LayoutDrawOutline2(PresSpace* ps, const Rect* rect, int32_t colour);
// An element's rectangle in page-window coordinates.
Rect LayoutElementRect(const LayoutElement* element, const Frame* frame);
void LayoutPaintText(PresSpace* ps, LayoutElement* element, const Rect* rect, Frame* frame);
void LayoutPaintImage(PresSpace* ps, LayoutElement* element, const Rect* rect, Frame* frame);
void LayoutPaintRule(PresSpace* ps, LayoutElement* element, const Rect* rect, Frame* frame);
void LayoutPaintListMarker(PresSpace* ps, LayoutElement* element, const Rect* rect, Frame* frame);
void LayoutPaintTable(PresSpace* ps, LayoutElement* element, const Rect* rect, Frame* frame);
void LayoutPaintCell(PresSpace* ps, LayoutElement* element, const Rect* rect, Frame* frame);
// Form controls until the forms module draws them: their box.
void LayoutPaintControl(PresSpace* ps, LayoutElement* element, const Rect* rect, Frame* frame);
