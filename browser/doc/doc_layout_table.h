// The working record of one table being laid out, and the sizing steps
// that work on it alone: sharing a spanning cell's widths and heights among
// its columns and rows, fitting the columns into the offered width, and
// stretching the rows to a height target.
#pragma once
#include <stdint.h>

#include "doc_layout_state.h"

struct LayoutSpan {
    int32_t row, column;  // from 1
    int32_t columnSpan, rowSpan;
    int32_t minimum, maximum;  // of the cell's content
    CellElement* cell;
};

struct LayoutTableWork {
    int32_t width;  // the table's width once the columns are fitted
    int32_t height;
    int32_t rows, columns;
    int32_t spacing, padding, border;
    // Columns and rows are numbered from 1.
    int32_t columnMin[LAYOUT_COLUMNS + 2];
    int32_t columnMax[LAYOUT_COLUMNS + 2];
    int32_t columnWidth[LAYOUT_COLUMNS + 2];
    int32_t rowHeight[LAYOUT_ROWS + 2];
    int32_t rowsCleared;  // rowHeight is zero-filled up to here
    LayoutSpan spans[LAYOUT_SPANS];
    int32_t spanCount;
    // Content standing in the table outside any cell.
    int32_t outsideMin, outsideMax;
    int32_t outsideHeight, outsideWidth;
    int32_t targetWidth, targetHeight;  // 0: none
    int32_t available, availableHeight;
    int32_t minTotal;
    int32_t columnsTotal;  // the columns with their spacing and the border
    int32_t rowsTotal;
    // Working state of a walk over the table's cells.
    int32_t coveredTo[LAYOUT_COLUMNS + 2];  // last row a row span covers
    int32_t columnX[LAYOUT_COLUMNS + 2];
    int32_t rowY[LAYOUT_ROWS + 2];
};

// The gap a column or row boundary inside a spanning cell adds.
inline int32_t LayoutTableGap(const LayoutTableWork& w) {
    return LayoutAdd(w.spacing, LayoutAdd(w.padding, w.padding));
}

void LayoutTableClear(LayoutTableWork& w);
// Makes rowHeight valid (zero) up to row.
void LayoutTableUseRow(LayoutTableWork& w, int32_t row);
// Column pass 2: the spanning cells' widths shared among their columns.
void LayoutShareSpannedWidths(LayoutTableWork& w);
// Fits the columns into the offered width; sets columnWidth, width,
// minTotal and columnsTotal.
void LayoutFitColumns(LayoutTableWork& w);
// The content width of a cell over columns column .. column + span - 1.
int32_t LayoutSpannedWidth(const LayoutTableWork& w, int32_t column, int32_t span);
// Row pass 2 for the cells spanning rows (their heights are in the cells'
// box heights), then the height target; sets rowsTotal.
void LayoutShareSpannedHeights(LayoutTableWork& w);
void LayoutStretchRows(LayoutTableWork& w);
