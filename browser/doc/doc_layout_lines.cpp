// The frame's line list: the layout run over the whole element list, one
// line record per line, and a table's own lines (the table, each cell, each
// line of content inside it) found again through the line ends that table
// layout leaves on each line's first element.
#include "br_load.h"
#include "doc_frameset.h"
#include "doc_layout_state.h"
#include "doc_parser.h"
#include "vu_heap.h"

namespace {

// Line records are the run's only allocation; running out clears the
// document, so nothing is touched after a failure.
bool appendLine(LayoutElement* first, LayoutElement* last, int32_t x, int32_t y, int32_t width,
                int32_t height) {
    LayoutRunState& s = g_LayoutState;
    if (s.outOfMemory) return false;
    LineRecord* l = (LineRecord*)VuAlloc(sizeof(LineRecord));
    if (!l) {
        s.outOfMemory = 1;
        g_LoadStatus = LS_NO_MEMORY;
        if (s.frame) {
            DocClear(s.frame);
            FormFreeSavedValues(s.frame);
        }
        return false;
    }
    l->next = nullptr;
    l->height = height;
    l->width = LayoutClamp16(width);
    l->x = x;
    l->y = y;
    l->first = first;
    l->last = last;
    if (s.tail)
        s.tail->next = l;
    else
        s.head = l;
    s.tail = l;
    return true;
}

// The box of a line inside a table: from its first element to its line
// end, the smallest y, the summed widths, the lowest bottom. Answers the
// element it stopped at.
LayoutElement* lineBox(LayoutElement* first, LayoutElement* end, int32_t* y, int32_t* width,
                       int32_t* height) {
    int32_t top = first->y, bottom = first->y, sum = 0;
    LayoutElement* e = first;
    for (;; e = e->next) {
        top = LayoutMin(top, e->y);
        bottom = LayoutMax(bottom, LayoutAdd(e->y, e->height));
        sum = LayoutAdd(sum, e->width);
        if (e == end || !e->next) break;
    }
    *y = top;
    *width = sum;
    *height = bottom - top;
    return e;
}

// A table too deep to be laid out: passed over up to its matching end.
LayoutElement* skipTable(LayoutElement* table) {
    int32_t depth = 0;
    for (LayoutElement* e = table; e; e = e->next) {
        if (LeKind(e) == LEK_TABLE)
            depth++;
        else if (LeKind(e) == LEK_TABLE_END && --depth == 0)
            return e;
    }
    return nullptr;
}

// Adds the lines of a laid-out table; answers its LEK_TABLE_END, or null
// at the end of the list or after running out of memory.
LayoutElement* addTableLines(TableElement* table, int32_t* x, int32_t* y, int32_t depth) {
    if (depth > LAYOUT_TABLE_DEPTH) return skipTable(table);
    if (!appendLine(table, table, table->x, table->y, table->contentWidth, table->contentHeight))
        return nullptr;
    for (LayoutElement* e = table->next; e;) {
        const uint8_t k = LeKind(e);
        if (k == LEK_TABLE_END) {
            *x = LayoutAdd(*x, table->contentWidth);
            *y = LayoutAdd(*y, table->contentHeight);
            return e;
        }
        if (k == LEK_CELL) {
            CellElement* cell = (CellElement*)e;
            cell->width = LayoutClamp16(cell->boxWidth);
            cell->height = LayoutClamp16(cell->boxHeight);
            LayoutElement* end = cell->lineEnd ? cell->lineEnd : cell;
            if (!appendLine(cell, end, cell->x, cell->y, cell->boxWidth, cell->boxHeight))
                return nullptr;
            e = e->next;
            continue;
        }
        if (k == LEK_TABLE) {
            int32_t nx = 0, ny = 0;
            LayoutElement* end = addTableLines((TableElement*)e, &nx, &ny, depth + 1);
            if (!end) return nullptr;
            e = end->next;
            continue;
        }
        if (e->lineEnd) {
            int32_t ly = 0, lw = 0, lh = 0;
            LayoutElement* stop = lineBox(e, e->lineEnd, &ly, &lw, &lh);
            if (!appendLine(e, stop, e->x, ly, lw, lh)) return nullptr;
            e = stop->next;
            continue;
        }
        e = e->next;
    }
    return nullptr;
}

}  // namespace

LayoutElement* LayoutAddLine(LayoutElement* first, LayoutElement* last, int32_t* x, int32_t* y,
                             int32_t width, int32_t height) {
    LayoutRunState& s = g_LayoutState;
    if (!first || !last || s.outOfMemory) return nullptr;
    if (LeKind(first) == LEK_TABLE) {
        addTableLines((TableElement*)first, x, y, 1);
        if (s.outOfMemory) return nullptr;
        *x = 0;
        return last->next;
    }
    // A hanging list marker stands left of where the line's width counts
    // from; the record covers it too.
    const int32_t recorded =
        LeKind(first) == LEK_LIST_ITEM ? LayoutAdd(width, first->width) : width;
    if (!appendLine(first, last, first->x, *y, recorded, height)) return nullptr;
    *x = 0;
    *y = LayoutAdd(*y, height);
    return last->next;
}

LineRecord* LayoutBuildLines(Frame* frame) {
    LayoutRunState& s = g_LayoutState;
    s = LayoutRunState{};
    if (!frame) return nullptr;
    s.frame = frame;
    s.dbcs = HtmlIsDbcs(frame);
    for (LayoutElement* e = frame->elements; e; e = e->next)
        if (LeKind(e) == LEK_TABLE) e->width = 0;
    const int32_t width = frame->contentWidth;
    const int32_t height = frame->viewHeight - 2 * frame->marginHeight;
    int32_t x = 0, y = frame->marginHeight;
    for (LayoutElement* e = frame->elements; e && !s.outOfMemory;) {
        int32_t minWidth = 0, lineWidth = 0, lineHeight = 0, nextY = y;
        LayoutElement* last = LayoutLine(e, width, height, 0, y, &minWidth, &lineWidth, &lineHeight,
                                         &nextY, LAYOUT_PLACE);
        if (!last) break;
        int32_t lineY = y;
        e = LayoutAddLine(e, last, &x, &lineY, lineWidth, lineHeight);
        y = LayoutMax(nextY, y);
    }
    if (s.outOfMemory) {
        LayoutFreeLineList(s.head);
        s.head = s.tail = nullptr;
        return nullptr;
    }
    LineRecord* lines = s.head;
    s.head = s.tail = nullptr;
    return lines;
}
