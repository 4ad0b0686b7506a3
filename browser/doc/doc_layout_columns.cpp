// Table sizing on the working record: spanning cells shared among their
// columns and rows, the columns fitted into the offered width, the rows
// stretched to the height target. Every share is worked out in 64 bits and
// no division is made by a sum that can be 0.
#include <stddef.h>
#include <string.h>

#include "doc_layout_table.h"

void LayoutTableClear(LayoutTableWork& w) {
    // The row arrays are large; they are cleared as rows come into use.
    memset(&w, 0, offsetof(LayoutTableWork, rowHeight));
    w.rowsCleared = 0;
    w.spanCount = 0;
    w.outsideMin = w.outsideMax = w.outsideHeight = w.outsideWidth = 0;
    w.targetWidth = w.targetHeight = 0;
    w.available = w.availableHeight = 0;
    w.minTotal = w.columnsTotal = w.rowsTotal = 0;
}

void LayoutTableUseRow(LayoutTableWork& w, int32_t row) {
    if (row > LAYOUT_ROWS) row = LAYOUT_ROWS;
    while (w.rowsCleared < row) w.rowHeight[++w.rowsCleared] = 0;
}

void LayoutShareSpannedWidths(LayoutTableWork& w) {
    const int32_t g = LayoutTableGap(w);
    for (int32_t i = 0; i < w.spanCount; i++) {
        const LayoutSpan& sp = w.spans[i];
        if (sp.columnSpan <= 1) continue;
        const int32_t s = sp.column, e = LayoutMin(sp.column + sp.columnSpan - 1, w.columns);
        if (e < s) continue;
        const int32_t n = e - s + 1;
        const int32_t X = sp.maximum, M = sp.minimum;
        int64_t sumMax = 0, sumMin = 0;
        for (int32_t j = s; j <= e; j++) {
            sumMax += w.columnMax[j];
            sumMin += w.columnMin[j];
        }
        const int64_t maxGaps = sumMax + (int64_t)(n - 1) * g;
        if (maxGaps < X) {
            for (int32_t j = s; j <= e; j++) {
                if (sumMax > 0)
                    w.columnMax[j] = LayoutClampGeometry(
                        w.columnMax[j] + (int64_t)w.columnMax[j] * (X - maxGaps) / sumMax + 1);
                else  // n columns hold n - 1 gaps between them
                    w.columnMax[j] = LayoutClampGeometry((X - (int64_t)g * (n - 1)) / n + 1);
            }
        }
        const int64_t minGaps = sumMin + (int64_t)(n - 1) * g;
        if (minGaps < M) {
            int64_t divisor = (X > maxGaps ? X : maxGaps) - minGaps + 1;
            if (divisor < 1) divisor = 1;
            for (int32_t j = s; j <= e; j++) {
                if (sumMin > 0) {
                    const int64_t flex = w.columnMax[j] > w.columnMin[j]
                                             ? (int64_t)w.columnMax[j] - w.columnMin[j]
                                             : 0;
                    w.columnMin[j] =
                        LayoutClampGeometry(w.columnMin[j] + flex * (M - sumMin) / divisor + 1);
                } else  // as for the maximums: the gaps between them count
                    w.columnMin[j] = LayoutClampGeometry((M - (int64_t)g * (n - 1)) / n + 1);
            }
        }
    }
}

void LayoutFitColumns(LayoutTableWork& w) {
    const int32_t n = w.columns;
    const int32_t g = LayoutTableGap(w);
    int64_t maxTotal = 0, minTotal = 0;
    for (int32_t j = 1; j <= n; j++) {
        // A column is never narrower at its widest than at its narrowest.
        if (w.columnMax[j] < w.columnMin[j]) w.columnMax[j] = w.columnMin[j];
        maxTotal += (int64_t)w.columnMax[j] + g;
        minTotal += (int64_t)w.columnMin[j] + g;
    }
    const int64_t frame = 2 * (int64_t)w.border + w.spacing;
    maxTotal += frame;
    minTotal += frame;
    const int64_t W = w.available;
    int64_t width;
    if (W >= maxTotal) {
        int64_t rest = 0;
        for (int32_t j = 1; j <= n; j++) {
            w.columnWidth[j] = w.columnMax[j];
            rest += w.columnMax[j];
        }
        if (w.targetWidth && w.targetWidth > maxTotal) {
            // The excess goes to the columns in proportion to their widths,
            // the last share taking what rounding left over.
            int64_t excess = w.targetWidth - maxTotal;
            for (int32_t j = 1; j <= n; j++) {
                const int64_t share =
                    rest > 0 ? excess * w.columnMax[j] / rest : excess / (n - j + 1);
                w.columnWidth[j] = LayoutClampGeometry(w.columnWidth[j] + share);
                excess -= share;
                rest -= w.columnMax[j];
            }
            width = W;
        } else
            width = maxTotal;
    } else if (minTotal < W) {
        int64_t excess = maxTotal - W, flex = 0;
        for (int32_t j = 1; j <= n; j++) flex += (int64_t)w.columnMax[j] - w.columnMin[j];
        for (int32_t j = 1; j <= n; j++) {
            const int64_t f = (int64_t)w.columnMax[j] - w.columnMin[j];
            // Once the flexible columns have given up the excess, the rest
            // keep their widths.
            const int64_t loss = flex > 0 ? excess * f / flex : 0;
            w.columnWidth[j] = LayoutClampGeometry(w.columnMax[j] - loss);
            excess -= loss;
            flex -= f;
        }
        width = W;
    } else {
        for (int32_t j = 1; j <= n; j++) w.columnWidth[j] = w.columnMin[j];
        width = minTotal;
    }
    w.minTotal = LayoutClampGeometry(minTotal);
    int64_t total = frame;
    for (int32_t j = 1; j <= n; j++) total += (int64_t)w.columnWidth[j] + g;
    w.columnsTotal = LayoutClampGeometry(total);
    w.width = LayoutClampGeometry(width);
    // Content outside the cells widens the table up to the offered width.
    if (w.width < w.outsideMax) w.width = LayoutMax(w.width, LayoutMin(w.outsideMax, w.available));
}

int32_t LayoutSpannedWidth(const LayoutTableWork& w, int32_t column, int32_t span) {
    int64_t sum = 0;
    const int32_t end = LayoutMin(column + span - 1, LAYOUT_COLUMNS);
    for (int32_t j = column; j <= end; j++) sum += w.columnWidth[j];
    if (end > column) sum += (int64_t)(end - column) * LayoutTableGap(w);
    return LayoutClampGeometry(sum);
}

void LayoutShareSpannedHeights(LayoutTableWork& w) {
    const int32_t g = LayoutTableGap(w);
    for (int32_t i = 0; i < w.spanCount; i++) {
        const LayoutSpan& sp = w.spans[i];
        if (sp.rowSpan <= 1) continue;
        const int32_t s = sp.row, e = LayoutMin(sp.row + sp.rowSpan - 1, w.rows);
        if (e < s) continue;
        const int32_t n = e - s + 1;
        const int64_t H = sp.cell->boxHeight;
        int64_t sum = 0;
        for (int32_t r = s; r <= e; r++) sum += w.rowHeight[r];
        const int64_t total = sum + (int64_t)(n - 1) * g;
        if (total >= H) continue;
        for (int32_t r = s; r <= e; r++)
            w.rowHeight[r] =
                LayoutClampGeometry(sum > 0 ? w.rowHeight[r] + w.rowHeight[r] * (H - total) / sum
                                            : (H - (int64_t)g * (n - 1)) / n);
        // What rounding left over goes to the last row, so that the rows
        // hold the cell.
        int64_t now = (int64_t)(n - 1) * g;
        for (int32_t r = s; r <= e; r++) now += w.rowHeight[r];
        if (now < H) w.rowHeight[e] = LayoutClampGeometry(w.rowHeight[e] + (H - now));
    }
}

void LayoutStretchRows(LayoutTableWork& w) {
    const int32_t g = LayoutTableGap(w);
    int64_t sum = 0, total = 2 * (int64_t)w.border + w.spacing;
    for (int32_t r = 1; r <= w.rows; r++) {
        sum += w.rowHeight[r];
        total += (int64_t)w.rowHeight[r] + g;
    }
    if (w.targetHeight > total && sum > 0) {
        const int64_t extra = w.targetHeight - total;
        int64_t given = 0;
        for (int32_t r = 1; r <= w.rows; r++) {
            const int64_t grow = extra * w.rowHeight[r] / sum;
            w.rowHeight[r] = LayoutClampGeometry(w.rowHeight[r] + grow);
            given += grow;
        }
        w.rowHeight[w.rows] = LayoutClampGeometry(w.rowHeight[w.rows] + (extra - given));
        total = w.targetHeight;
    }
    w.rowsTotal = LayoutClampGeometry(total);
}
