// What the painters share among themselves: the colour-table entries of a
// page, the scratch colour, the style cache and the line painter.
#pragma once
#include <stdint.h>

#include "br_build.h"
#include "doc_frame.h"
#include "doc_page.h"
#include "vu_types.h"

struct BitmapRec;

// Logical colour-table entries of a page.
enum : int32_t {
    PAINT_TEXT_COLOUR = 16,
    PAINT_LINK_COLOUR = 17,
    PAINT_BACKGROUND_COLOUR = 18,
    PAINT_SCRATCH_COLOUR = 19,
};

enum : int32_t {
    PAINT_JOIN_LIMIT = 30000,  // bytes of joined text runs drawn as one text
    PAINT_ALT_STYLE = 48,      // alt texts of images
    PAINT_LABEL_STYLE = 64,    // labels of reset and push buttons
};

// Printing takes the printer's colours and fonts; the reduced build never
// prints.
inline bool LayoutPrinting() { return !BR_REDUCED && g_DocPrinting; }
inline bool LayoutScalableFonts() { return !BR_REDUCED && g_PageView.printerFonts; }

// Loads an RGB colour into the scratch entry unless it already holds it;
// answers the entry.
int32_t LayoutScratchColour(PresSpace* ps, int32_t rgb);
// Forgets what the scratch entry holds (the next request loads it).
void LayoutForgetScratchColour(void);
// Forgets the style selected last (the next LayoutSelectFont selects).
void LayoutForgetStyle(void);
// The largest descender of the selected font.
int32_t LayoutDescender(PresSpace* ps);
// A two-pixel frame inverted inside a rectangle; the left and right sides
// only when asked for.
void LayoutInvertFrame(PresSpace* ps, const Rect* rect, bool left, bool right);
// Fills a rectangle (right and top exclusive) in a colour. A printer records
// no filled rectangles, only boxes: while printing the fill is a box drawn
// in the colour, which then stays the current one.
void LayoutFill(PresSpace* ps, const Rect* rect, int32_t colour);
// Draws the whole bitmap stretched into the target rectangle, clipped to
// clip when given (printing: a printer takes pictures only by block
// transfer, at the size the print layout gave them).
void LayoutStretchBitmap(PresSpace* ps, BitmapRec* bitmap, const Rect* target, const Rect* clip);
// A rectangle of an element with 32-bit sizes, in page-window coordinates.
Rect LayoutBoxRect(const LayoutElement* element, const Frame* frame, int32_t width, int32_t height);
void LayoutPaintLine(PresSpace* ps, const LineRecord* line, Frame* frame);
