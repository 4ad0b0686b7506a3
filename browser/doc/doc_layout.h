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
// A page grows piece by piece and is laid out again after each: as
// LayoutBuildLines, taking the present lines (the frame's previous run's,
// no longer held by the frame) over up to the start of their last line when
// the frame's elements are the same but for those appended since, at the
// same width and height. *replaced gets the present lines that were not
// taken over (all of them when none were), which the caller frees; the
// others belong to the new list from then on. *firstNew is the first line
// of the new list that is not one of the present ones.
LineRecord* LayoutRebuildLines(Frame* frame, LineRecord* present, LineRecord** replaced,
                               LineRecord** firstNew);
// Whatever changes the size or place of an element already laid out (a
// select list's end, an image's size), or frees the frame's elements or
// lines, makes the frame forget what a rebuild would take over.
void LayoutForgetResume(Frame* frame);
// Whether the frame's document, unchanged but for appended elements, was
// found taller than its view at this layout width; noted by the page view.
bool LayoutKnownTaller(const Frame* frame, int32_t width);
void LayoutNoteTaller(Frame* frame, int32_t width);
// The farthest right edge (x + width) and bottom (y + height) of the lines
// the last layout run made (0 when it made none).
void LayoutLinesExtent(int32_t* right, int32_t* bottom);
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
