// A table: its cache, the walks over its rows and cells (measuring the
// columns, measuring the rows, placing the cells and their content) and
// the state it saves around itself.
//
// A table computed for placing is kept with the position it was placed at;
// asked again for the same width and pass at another position, its laid-out
// elements are moved there instead of being laid out again, which is what a
// new layout would give (nothing in a table depends on where it stands).
#include "doc_layout_table.h"

namespace {

LayoutTableWork s_work[LAYOUT_TABLE_DEPTH];

enum WalkMode { WALK_MEASURE, WALK_HEIGHT, WALK_PLACE };

struct SavedState {
    int32_t leftBottom, leftWidth, rightBottom, rightWidth;
    int32_t quoteDepth, listDepth;
    uint8_t noBreak;
};

SavedState saveState() {
    const LayoutRunState& s = g_LayoutState;
    return {s.leftBottom, s.leftWidth, s.rightBottom, s.rightWidth,
            s.quoteDepth, s.listDepth, s.noBreak};
}

void restoreState(const SavedState& v) {
    LayoutRunState& s = g_LayoutState;
    s.leftBottom = v.leftBottom;
    s.leftWidth = v.leftWidth;
    s.rightBottom = v.rightBottom;
    s.rightWidth = v.rightWidth;
    s.quoteDepth = v.quoteDepth;
    s.listDepth = v.listDepth;
    s.noBreak = v.noBreak;
}

// Each walk starts a new indent level 0 on both stacks, without floats or
// a no-break run.
void openLevel(const SavedState& v) {
    LayoutRunState& s = g_LayoutState;
    s.quoteDepth = v.quoteDepth;
    s.listDepth = v.listDepth;
    LayoutPushIndent(s.quoteIndent, &s.quoteDepth, 0);
    LayoutPushIndent(s.listIndent, &s.listDepth, 0);
    s.noBreak = 0;
}

void clearFloats() {
    LayoutRunState& s = g_LayoutState;
    s.leftBottom = s.leftWidth = s.rightBottom = s.rightWidth = 0;
}

struct Content {
    int32_t minimum, maximum;  // column pass measures
    int32_t width;             // widest line with its indents
    int32_t height;            // down to the lowest line or float
    LayoutElement* last;       // last element laid out
};

// Lays lines out from first up to the next table-structure element, which
// it answers (null at the end of the list).
LayoutElement* layoutContent(LayoutElement* first, int32_t avail, int32_t availHeight, int32_t x,
                             int32_t y, int16_t pass, bool markLines, Content* c) {
    *c = Content{};
    const LayoutRunState& s = g_LayoutState;
    int32_t at = y, bottom = y;
    LayoutElement* e = first;
    while (e && !LayoutIsTableStructure(LeKind(e))) {
        LayoutLineInfo info;
        int32_t minimum = 0, width = 0, height = 0, next = at;
        LayoutElement* last = LayoutLineEx(e, avail, availHeight, x, at, &minimum, &width, &height,
                                           &next, pass, &info);
        if (!last) break;
        const int32_t sides = LayoutAdd(info.leftFloat, info.rightFloat);
        c->minimum = LayoutMax(c->minimum, LayoutMax(LayoutAdd(minimum, sides), info.floatsAfter));
        const int32_t natural = LayoutAdd(width, info.indent);
        c->maximum = LayoutMax(c->maximum, LayoutMax(LayoutAdd(natural, sides), info.floatsAfter));
        c->width = LayoutMax(c->width, natural);
        bottom = LayoutMax(bottom, LayoutAdd(at, height));
        // Lines inside a table are found again through their first
        // element; a nested table's lines come from the table itself.
        if (markLines && LeKind(e) != LEK_TABLE) e->lineEnd = last;
        c->last = last;
        at = LayoutMax(next, at);
        e = last->next;
    }
    bottom = LayoutMax(bottom, at);
    bottom = LayoutMax(bottom, LayoutMax(s.leftBottom, s.rightBottom));
    c->height = bottom - y;
    return e;
}

// A cell's width attribute: pixels (scaled for the printer), or a share of
// the table's available width; 0 when none.
int32_t cellWidthAttribute(const CellElement* cell, int32_t available) {
    if (cell->widthValue <= 0) return 0;
    return cell->widthPercent ? LayoutMulDiv(available, cell->widthValue, 100)
                              : LayoutScaled(cell->widthValue);
}

void place(LayoutElement* e, int32_t x, int32_t y) {
    e->x = LayoutClamp16(x);
    e->y = y;
    e->lineEnd = nullptr;
}

// The walk over the table's own elements, from the element after the
// table up to its LEK_TABLE_END (or the end of the list while the page is
// still arriving). Nested tables are passed over by the line layout, which
// hands them to LayoutTable. Answers the table's last element.
LayoutElement* walkTable(TableElement* table, LayoutTableWork& w, WalkMode mode,
                         const SavedState& saved, int32_t x, int32_t y) {
    const int16_t pass = mode == WALK_MEASURE ? LAYOUT_MEASURE : LAYOUT_PLACE;
    openLevel(saved);
    for (int32_t c = 0; c <= LAYOUT_COLUMNS + 1; c++) w.coveredTo[c] = 0;
    int32_t row = 0, column = 1;
    bool rowOpen = false;
    const RowElement* rowElement = nullptr;
    int32_t aboveY = y;
    LayoutElement* tail = table;
    LayoutElement* e = table->next;
    while (e) {
        const uint8_t k = LeKind(e);
        if (k == LEK_TABLE_END) {
            if (mode == WALK_PLACE)
                place(e, x, LayoutAdd(y, LayoutAdd(w.outsideHeight, w.rowsTotal)));
            return e;
        }
        if (k == LEK_ROW || k == LEK_ROW_END || k == LEK_CELL_END) {
            if (k == LEK_ROW) {
                if (row < LAYOUT_ROWS) row++;
                column = 1;
                rowOpen = true;
                rowElement = (const RowElement*)e;
                if (mode == WALK_MEASURE) w.rows = LayoutMax(w.rows, row);
            } else if (k == LEK_ROW_END)
                rowOpen = false;
            if (mode == WALK_PLACE)
                place(e, x, row >= 1 ? w.rowY[row] : LayoutAdd(y, w.outsideHeight));
            tail = e;
            e = e->next;
            continue;
        }
        Content c;
        if (k != LEK_CELL) {
            // Content standing in the table outside any cell: stacked above
            // the first row.
            clearFloats();
            if (mode == WALK_MEASURE) {
                e = layoutContent(e, w.available, w.availableHeight, 0, 0, pass, false, &c);
                w.outsideMin = LayoutMax(w.outsideMin, c.minimum);
                w.outsideMax = LayoutMax(w.outsideMax, c.maximum);
            } else if (mode == WALK_HEIGHT) {
                e = layoutContent(e, w.width, w.availableHeight, 0, 0, pass, false, &c);
                w.outsideHeight = LayoutAdd(w.outsideHeight, c.height);
                w.outsideWidth = LayoutMax(w.outsideWidth, c.width);
            } else {
                e = layoutContent(e, w.width, w.availableHeight, x, aboveY, pass, true, &c);
                aboveY = LayoutAdd(aboveY, c.height);
            }
            if (c.last) tail = c.last;
            continue;
        }

        CellElement* cell = (CellElement*)e;
        if (!rowOpen) {  // a cell with no row open starts one
            if (row < LAYOUT_ROWS) row++;
            column = 1;
            rowOpen = true;
            rowElement = nullptr;
            if (mode == WALK_MEASURE) w.rows = LayoutMax(w.rows, row);
        }
        // Columns still covered by row spans from above are passed over.
        while (column <= LAYOUT_COLUMNS && w.coveredTo[column] >= row) column++;
        // Beyond the last column or row a cell shares the last one.
        const int32_t col = LayoutMin(column, LAYOUT_COLUMNS);
        const int32_t colSpan = LayoutMin(LayoutMax(cell->colspan, 1), LAYOUT_COLUMNS - col + 1);
        const int32_t rowSpan = LayoutMin(LayoutMax(cell->rowspan, 1), LAYOUT_ROWS - row + 1);
        if (rowSpan > 1)
            for (int32_t j = col; j < col + colSpan; j++)
                w.coveredTo[j] = LayoutMax(w.coveredTo[j], row + rowSpan - 1);
        column = col + colSpan;
        clearFloats();
        LayoutElement* stop = nullptr;
        if (mode == WALK_MEASURE) {
            w.columns = LayoutMax(w.columns, col + colSpan - 1);
            w.rows = LayoutMax(w.rows, row + rowSpan - 1);
            const int32_t attribute = cellWidthAttribute(cell, w.available);
            stop = layoutContent(cell->next, attribute ? attribute : w.available, w.availableHeight,
                                 0, 0, pass, false, &c);
            const int32_t maximum = LayoutMax(c.maximum, attribute);
            if (colSpan == 1) {
                w.columnMin[col] = LayoutMax(w.columnMin[col], c.minimum);
                w.columnMax[col] = LayoutMax(w.columnMax[col], maximum);
            }
            if ((colSpan > 1 || rowSpan > 1) && w.spanCount < LAYOUT_SPANS)
                w.spans[w.spanCount++] = {row, col, colSpan, rowSpan, c.minimum, maximum, cell};
        } else if (mode == WALK_HEIGHT) {
            stop = layoutContent(cell->next, LayoutSpannedWidth(w, col, colSpan), w.availableHeight,
                                 0, 0, pass, false, &c);
            // A height attribute counts as pixels, even when given in percent.
            const int32_t h = LayoutMax(c.height, cell->heightValue);
            cell->boxHeight = h;
            if (rowSpan == 1) w.rowHeight[row] = LayoutMax(w.rowHeight[row], h);
        } else {
            const int32_t p = w.padding;
            const int32_t bx = w.columnX[col], by = w.rowY[row];
            const int32_t bw = w.columnX[col + colSpan] - bx - w.spacing;
            const int32_t bh = w.rowY[row + rowSpan] - by - w.spacing;
            place(cell, bx, by);
            cell->lineEnd = cell;
            cell->boxWidth = bw;
            cell->boxHeight = bh;
            cell->width = LayoutClamp16(bw);
            cell->height = LayoutClamp16(bh);
            cell->tableHasBorder = w.border > 0;
            stop = layoutContent(cell->next, bw - 2 * p, w.availableHeight, LayoutAdd(bx, p),
                                 LayoutAdd(by, p), pass, true, &c);
            const uint8_t valign = cell->valign ? cell->valign
                                   : rowElement ? rowElement->valign
                                                : 0;
            const int32_t free = bh - 2 * p - c.height;
            const int32_t code = valign & 0xF0;
            const int32_t down = code == 0x20 ? free : code == 0x30 ? free / 2 : 0;
            if (down > 0 && c.last) LayoutTranslate(cell->next, c.last, 0, down);
        }
        tail = c.last ? c.last : cell;
        e = stop;
        if (e && LeKind(e) == LEK_CELL_END) {
            if (mode == WALK_PLACE) place(e, cell->x, LayoutAdd(cell->y, cell->boxHeight));
            tail = e;
            e = e->next;
        }
    }
    return tail;
}

// Tables nested too deep are not laid out: everything up to the matching
// end keeps the table's position and gets no line.
LayoutElement* hideTable(TableElement* table, int32_t x, int32_t y) {
    int32_t depth = 0;
    LayoutElement* last = table;
    for (LayoutElement* e = table; e; e = e->next) {
        place(e, x, y);
        last = e;
        if (LeKind(e) == LEK_TABLE) {
            depth++;
            ((TableElement*)e)->width = 0;
        } else if (LeKind(e) == LEK_TABLE_END && --depth == 0)
            break;
    }
    table->contentWidth = table->contentHeight = 0;
    table->columnTotal = table->aboveHeight = 0;
    return last;
}

void storeCache(TableElement* t, int32_t offered, int32_t minWidth, int32_t width, int32_t height,
                LayoutElement* last, int32_t x, int32_t y, int16_t pass) {
    t->width = LayoutClamp16(width);
    t->cacheOffered = offered;
    t->cacheMinWidth = minWidth;
    t->contentWidth = width;
    t->contentHeight = height;
    t->cacheLast = last;
    t->cacheX = x;
    t->cacheY = y;
    t->cachePass = pass;
}

}  // namespace

LayoutElement* LayoutTable(TableElement* table, int32_t* minWidth, int32_t* width, int32_t* height,
                           int32_t x, int32_t y, int16_t pass) {
    LayoutRunState& s = g_LayoutState;
    const int32_t offered = *width;
    const int32_t offeredHeight = *height;
    if (pass != LAYOUT_MEASURE) pass = LAYOUT_PLACE;

    // The cache: the same pass, the same offered width, and the same
    // position or none in particular. (A wider offer can widen a table that
    // was squeezed, and a table wider than its offer must be found again
    // too, or nested tables are measured again at every level.)
    const bool here = (x == 0 && y == 0) || (x == table->cacheX && y == table->cacheY);
    if (table->width != 0 && offered == table->cacheOffered && pass == table->cachePass &&
        table->cacheLast && (here || pass == LAYOUT_PLACE)) {
        if (!here) {  // laid out elsewhere for placing: moved here
            LayoutTranslate(table, table->cacheLast, x - table->cacheX, y - table->cacheY);
            table->cacheX = x;
            table->cacheY = y;
        }
        *minWidth = table->cacheMinWidth;
        *width = table->contentWidth;
        *height = table->contentHeight;
        return table->cacheLast;
    }
    if (s.tableDepth >= LAYOUT_TABLE_DEPTH) {
        *minWidth = *width = *height = 0;
        return hideTable(table, x, y);
    }

    const SavedState saved = saveState();
    s.noBreak = 0;
    LayoutTableWork& w = s_work[s.tableDepth++];
    LayoutTableClear(w);
    w.available = offered;
    w.availableHeight = offeredHeight;
    if (table->widthValue > 0 && (pass == LAYOUT_PLACE || !table->widthPercent))
        w.targetWidth = offered;
    if (table->heightValue > 0 && (pass == LAYOUT_PLACE || !table->heightPercent))
        w.targetHeight = offeredHeight;
    w.spacing = LayoutMin(LayoutMax(table->cellspacing, 0), 10000);
    w.padding = LayoutMin(LayoutMax(table->cellpadding, 0), 10000);
    w.border = LayoutMin(LayoutMax(table->border, 0), 10000);

    // Columns: measured, the spanning cells shared out, fitted.
    LayoutElement* last = walkTable(table, w, WALK_MEASURE, saved, 0, 0);
    LayoutTableUseRow(w, w.rows);
    LayoutShareSpannedWidths(w);
    LayoutFitColumns(w);
    const int32_t reportedMin = LayoutMax(w.minTotal, w.outsideMin);

    if (pass == LAYOUT_MEASURE) {
        storeCache(table, offered, reportedMin, w.width, 0, last, x, y, pass);
        *minWidth = reportedMin;
        *width = w.width;
        *height = 0;
        s.tableDepth--;
        restoreState(saved);
        return last;
    }

    // Rows: every cell at its final width, then the spanning cells and the
    // height target.
    walkTable(table, w, WALK_HEIGHT, saved, 0, 0);
    LayoutShareSpannedHeights(w);
    LayoutStretchRows(w);

    // Placement.
    const int32_t g = LayoutTableGap(w);
    w.columnX[1] = LayoutAdd(x, LayoutAdd(w.border, w.spacing));
    for (int32_t j = 1; j <= LAYOUT_COLUMNS; j++)
        w.columnX[j + 1] =
            LayoutAdd(w.columnX[j], j <= w.columns ? LayoutAdd(w.columnWidth[j], g) : 0);
    w.rowY[1] = LayoutAdd(y, LayoutAdd(w.outsideHeight, LayoutAdd(w.border, w.spacing)));
    for (int32_t r = 1; r <= w.rows; r++)
        w.rowY[r + 1] = LayoutAdd(w.rowY[r], LayoutAdd(w.rowHeight[r], g));
    table->x = LayoutClamp16(x);
    table->y = y;
    table->lineEnd = nullptr;
    walkTable(table, w, WALK_PLACE, saved, x, y);

    const int32_t tableHeight = LayoutAdd(w.rowsTotal, w.outsideHeight);
    const int32_t contentWidth = LayoutMax(w.columnsTotal, w.outsideWidth);
    table->height = LayoutClamp16(tableHeight);
    table->columnTotal = w.columnsTotal;
    table->aboveHeight = w.outsideHeight;
    storeCache(table, offered, reportedMin, contentWidth, tableHeight, last, x, y, pass);
    // The element's own width is the columns'; non-zero keeps the cache.
    table->width = LayoutClamp16(w.columnsTotal ? w.columnsTotal : contentWidth);
    *minWidth = reportedMin;
    *width = contentWidth;
    *height = tableHeight;
    s.tableDepth--;
    restoreState(saved);
    return last;
}
