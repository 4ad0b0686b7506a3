// The layout run's state and the helpers the line and table code share:
// indent stacks, the print scale, floating sides, moving laid-out elements.
#include "doc_layout_state.h"

#include "br_build.h"

// Holds the single layout state that line, table and line-list code all work on, so runs cannot
// overlap. Build clears it before each run, and a table puts back its floats and depths
// afterwards.
int32_t g_LayoutPrintScaleNum = 1, g_LayoutPrintScaleDen = 1;
LayoutRunState g_LayoutState;

int32_t LayoutScaled(int32_t pixels) {
    // Without a positive ratio, pixels pass unscaled; otherwise 5 at 3/2 gives 7, the fraction
    // dropped.
    if (BR_REDUCED || g_LayoutPrintScaleDen <= 0 || g_LayoutPrintScaleNum <= 0) return pixels;
    return LayoutMulDiv(pixels, g_LayoutPrintScaleNum, g_LayoutPrintScaleDen);
}

int32_t LayoutIndent(const int32_t* stack, int32_t depth) {
    if (depth < 0) depth = 0;
    return stack[depth < LAYOUT_STACK ? depth : LAYOUT_STACK - 1];
}

void LayoutPushIndent(int32_t* stack, int32_t* depth, int32_t step) {
    // Writes only above the current level, so outer indents survive and a table need restore just
    // the depth.
    const int32_t d = *depth < 0 ? 0 : *depth;
    // A step of 0 opens a table's level at indent 0.
    if (d + 1 < LAYOUT_STACK) stack[d + 1] = step ? stack[d] + step : 0;
    if (d < LAYOUT_GEOMETRY_LIMIT) *depth = d + 1;
}

void LayoutPopIndent(int32_t* depth) {
    if (*depth > 0) --*depth;
}

uint8_t LayoutFloatSide(const LayoutElement* e) {
    uint8_t align = 0;
    switch (LeKind(e)) {
        case LEK_IMAGE: align = ((const ImageElement*)e)->imageAlign; break;
        case LEK_CONTROL: align = ((const ControlElement*)e)->controlAlign; break;
        case LEK_TABLE: align = ((const TableElement*)e)->tableAlign; break;
        default: return 0;
    }
    // The upper four bits are ignored: 0x21 counts as 1.
    align &= 0x0F;
    return align == 1 || align == 2 ? align : 0;
}

void LayoutTranslate(LayoutElement* first, LayoutElement* last, int32_t dx, int32_t dy) {
    if (!dx && !dy) return;
    for (LayoutElement* e = first; e; e = e->next) {
        e->x = LayoutClamp16(e->x + dx);
        e->y = LayoutAdd(e->y, dy);
        if (LeKind(e) == LEK_TABLE) {
            TableElement* t = (TableElement*)e;
            // LayoutTable moves a cached table by its distance from this position; left stale, a
            // nested table would be shifted twice.
            t->cacheX = LayoutAdd(t->cacheX, dx);
            t->cacheY = LayoutAdd(t->cacheY, dy);
        }
        if (e == last) break;
    }
}
