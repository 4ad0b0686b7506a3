// The layout engine's own state for one run (floats, indents, the no-break
// flag, the line list being built) and the small helpers its line, table
// and line-list code share.
#pragma once
#include <stdint.h>

#include "doc_layout.h"

enum : int32_t {
    // Tables nested deeper than this are not laid out: their content keeps
    // the position of the table element and gets no lines.
    LAYOUT_TABLE_DEPTH = 32,
    // Geometry saturates here instead of wrapping on pathological pages.
    LAYOUT_GEOMETRY_LIMIT = 0x3FFFFFFF,
};

struct LayoutRunState {
    LineRecord* head;
    LineRecord* tail;
    int32_t leftBottom, leftWidth;
    int32_t rightBottom, rightWidth;
    // Depths count every push, so that pops balance; levels beyond the
    // stack keep the indent of its last entry.
    int32_t quoteIndent[LAYOUT_STACK];
    int32_t quoteDepth;
    int32_t listIndent[LAYOUT_STACK];
    int32_t listDepth;
    uint8_t noBreak;
    Frame* frame;
    // Whether the page is read as code page 932 (the line-break rules).
    uint8_t dbcs;
    int32_t tableDepth;
    uint8_t outOfMemory;
    // The farthest right edge and bottom of the lines made so far.
    int32_t linesRight, linesBottom;
};

extern LayoutRunState g_LayoutState;

// What a table's column pass needs beside LayoutLine's results: the
// indents and float widths at the line's start, the float widths after it.
struct LayoutLineInfo {
    int32_t indent;  // twice the block-quote indent plus the list indent
    int32_t leftFloat, rightFloat;
    int32_t floatsAfter;
};

LayoutElement* LayoutLineEx(LayoutElement* first, int32_t width, int32_t height, int32_t x,
                            int32_t y, int32_t* minWidth, int32_t* lineWidth, int32_t* lineHeight,
                            int32_t* nextY, int16_t pass, LayoutLineInfo* info);

// The Japanese line-break rules on a text run's whole text.
bool LayoutNoLineEnd(const LayoutElement* element);
bool LayoutNoLineStart(const LayoutElement* element);

// Moves every element from first to last (inclusive), and the cached
// positions of the tables among them, by dx and dy.
void LayoutTranslate(LayoutElement* first, LayoutElement* last, int32_t dx, int32_t dy);

// Indent stacks: the indent in force, a push of one step (or of a new level
// 0 for a table), a pop.
int32_t LayoutIndent(const int32_t* stack, int32_t depth);
void LayoutPushIndent(int32_t* stack, int32_t* depth, int32_t step);
void LayoutPopIndent(int32_t* depth);

// A pixel size given by the page, scaled for the printer while printing.
int32_t LayoutScaled(int32_t pixels);

inline int32_t LayoutClampGeometry(int64_t v) {
    return v > LAYOUT_GEOMETRY_LIMIT    ? LAYOUT_GEOMETRY_LIMIT
           : v < -LAYOUT_GEOMETRY_LIMIT ? -LAYOUT_GEOMETRY_LIMIT
                                        : (int32_t)v;
}
inline int32_t LayoutAdd(int32_t a, int32_t b) { return LayoutClampGeometry((int64_t)a + b); }
inline int16_t LayoutClamp16(int32_t v) {
    return (int16_t)(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
}
inline int32_t LayoutMax(int32_t a, int32_t b) { return a > b ? a : b; }
inline int32_t LayoutMin(int32_t a, int32_t b) { return a < b ? a : b; }
// a * b / c in 64 bits; 0 when c is 0.
inline int32_t LayoutMulDiv(int32_t a, int32_t b, int32_t c) {
    return c ? LayoutClampGeometry((int64_t)a * b / c) : 0;
}

inline bool LayoutIsTableStructure(uint8_t kind) {
    return kind == LEK_TABLE_END || kind == LEK_ROW || kind == LEK_ROW_END || kind == LEK_CELL ||
           kind == LEK_CELL_END;
}

// Floating side of an image, control or table: 1 right, 2 left, 0 none.
uint8_t LayoutFloatSide(const LayoutElement* element);
