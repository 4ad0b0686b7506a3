// The frame's line list: the layout run over the whole element list, one
// line record per line, and a table's own lines (the table, each cell, each
// line of content inside it) found again through the line ends that table
// layout leaves on each line's first element.
#include <string.h>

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
    s.linesRight = LayoutMax(s.linesRight, LayoutAdd(x, l->width));
    s.linesBottom = LayoutMax(s.linesBottom, LayoutAdd(y, height));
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

// What a rebuild takes over: the state of the run at the start of the
// previous run's last top-level line, and the lines made before it.
struct LayoutResume {
    int32_t width, height, marginHeight;
    int32_t scaleNum, scaleDen;
    LineRecord* head;        // the frame's lines the record belongs to
    LineRecord* keptLast;    // the last line before the resume point
    LayoutElement* element;  // the first element of the last top-level line
    int32_t x, y;
    int32_t leftBottom, leftWidth, rightBottom, rightWidth;
    int32_t quoteDepth, listDepth;
    int32_t quoteIndent[LAYOUT_STACK], listIndent[LAYOUT_STACK];
    uint8_t noBreak;
    int32_t linesRight, linesBottom;
    int32_t tallWidth;  // the width the document was found taller than its view at
};

namespace {

struct Checkpoint {
    LineRecord* keptLast;
    LayoutElement* element;
    int32_t x, y;
};

int32_t Stored(int32_t depth) {
    return depth < 0 ? 0 : depth > LAYOUT_STACK ? LAYOUT_STACK : depth;
}

void Save(LayoutResume* r, const LayoutRunState& s) {
    r->leftBottom = s.leftBottom;
    r->leftWidth = s.leftWidth;
    r->rightBottom = s.rightBottom;
    r->rightWidth = s.rightWidth;
    r->quoteDepth = s.quoteDepth;
    r->listDepth = s.listDepth;
    memcpy(r->quoteIndent, s.quoteIndent, sizeof(int32_t) * (size_t)Stored(s.quoteDepth + 1));
    memcpy(r->listIndent, s.listIndent, sizeof(int32_t) * (size_t)Stored(s.listDepth + 1));
    r->noBreak = s.noBreak;
    r->linesRight = s.linesRight;
    r->linesBottom = s.linesBottom;
}

void Restore(LayoutRunState& s, const LayoutResume* r) {
    s.leftBottom = r->leftBottom;
    s.leftWidth = r->leftWidth;
    s.rightBottom = r->rightBottom;
    s.rightWidth = r->rightWidth;
    s.quoteDepth = r->quoteDepth;
    s.listDepth = r->listDepth;
    memcpy(s.quoteIndent, r->quoteIndent, sizeof(int32_t) * (size_t)Stored(r->quoteDepth + 1));
    memcpy(s.listIndent, r->listIndent, sizeof(int32_t) * (size_t)Stored(r->listDepth + 1));
    s.noBreak = r->noBreak;
    s.linesRight = r->linesRight;
    s.linesBottom = r->linesBottom;
}

int32_t LayoutHeightOf(const Frame* f) { return f->viewHeight - 2 * f->marginHeight; }

// Lays the elements out from e on; *at gets the state at the start of the
// last top-level line.
int32_t s_lastRight, s_lastBottom;

LineRecord* Run(Frame* frame, LayoutElement* e, int32_t x, int32_t y, Checkpoint* at,
                LayoutResume* startOfLast) {
    LayoutRunState& s = g_LayoutState;
    const int32_t width = frame->contentWidth;
    const int32_t height = LayoutHeightOf(frame);
    for (LayoutElement* t = e; t; t = t->next)
        if (LeKind(t) == LEK_TABLE) t->width = 0;
    while (e && !s.outOfMemory) {
        *at = {s.tail, e, x, y};
        Save(startOfLast, s);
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
    s_lastRight = s.linesRight;
    s_lastBottom = s.linesBottom;
    return lines;
}

// Notes where the next rebuild may start, for the list just made.
void Record(Frame* frame, LineRecord* lines, const Checkpoint& at, const LayoutResume& start) {
    LayoutResume* r = frame->layoutResume;
    if (!lines) {
        LayoutForgetResume(frame);
        return;
    }
    if (!r) {
        r = (LayoutResume*)VuAlloc(sizeof(LayoutResume));
        if (!r) return;
        r->tallWidth = 0;
        frame->layoutResume = r;
    }
    r->width = frame->contentWidth;
    r->height = LayoutHeightOf(frame);
    r->marginHeight = frame->marginHeight;
    r->scaleNum = g_LayoutPrintScaleNum;
    r->scaleDen = g_LayoutPrintScaleDen;
    r->head = lines;
    r->keptLast = at.keptLast;
    r->element = at.element;
    r->x = at.x;
    r->y = at.y;
    r->leftBottom = start.leftBottom;
    r->leftWidth = start.leftWidth;
    r->rightBottom = start.rightBottom;
    r->rightWidth = start.rightWidth;
    r->quoteDepth = start.quoteDepth;
    r->listDepth = start.listDepth;
    memcpy(r->quoteIndent, start.quoteIndent, sizeof r->quoteIndent);
    memcpy(r->listIndent, start.listIndent, sizeof r->listIndent);
    r->noBreak = start.noBreak;
    r->linesRight = start.linesRight;
    r->linesBottom = start.linesBottom;
}

LineRecord* Build(Frame* frame, LineRecord* present, LineRecord** replaced, LineRecord** firstNew) {
    LayoutRunState& s = g_LayoutState;
    s = LayoutRunState{};
    if (replaced) *replaced = present;
    if (firstNew) *firstNew = nullptr;
    if (!frame) return nullptr;
    s.frame = frame;
    s.dbcs = HtmlIsDbcs(frame);
    Checkpoint at = {nullptr, nullptr, 0, 0};
    static LayoutResume start;  // the state at the start of the last line
    LayoutResume* r = frame->layoutResume;
    LineRecord* lines;
    if (replaced && r && r->keptLast && present && present == r->head &&
        r->width == frame->contentWidth && r->height == LayoutHeightOf(frame) &&
        r->marginHeight == frame->marginHeight && r->scaleNum == g_LayoutPrintScaleNum &&
        r->scaleDen == g_LayoutPrintScaleDen) {
        // The lines before the resume point stay; the rest of the present
        // list is the caller's to free.
        Restore(s, r);
        s.head = r->head;
        s.tail = r->keptLast;
        *replaced = r->keptLast->next;
        r->keptLast->next = nullptr;
        LineRecord* kept = r->keptLast;
        lines = Run(frame, r->element, r->x, r->y, &at, &start);
        if (firstNew) *firstNew = lines ? kept->next : nullptr;
    } else {
        lines = Run(frame, frame->elements, 0, frame->marginHeight, &at, &start);
        if (firstNew) *firstNew = lines;
    }
    Record(frame, lines, at, start);
    return lines;
}

}  // namespace

LineRecord* LayoutBuildLines(Frame* frame) { return Build(frame, nullptr, nullptr, nullptr); }

LineRecord* LayoutRebuildLines(Frame* frame, LineRecord* present, LineRecord** replaced,
                               LineRecord** firstNew) {
    return Build(frame, present, replaced, firstNew);
}

void LayoutLinesExtent(int32_t* right, int32_t* bottom) {
    *right = s_lastRight;
    *bottom = s_lastBottom;
}

void LayoutForgetResume(Frame* frame) {
    if (!frame || !frame->layoutResume) return;
    VuFree(frame->layoutResume);
    frame->layoutResume = nullptr;
}

bool LayoutKnownTaller(const Frame* frame, int32_t width) {
    const LayoutResume* r = frame ? frame->layoutResume : nullptr;
    return r && r->tallWidth && r->tallWidth == width && r->head == frame->lines &&
           r->height == LayoutHeightOf(frame) && r->marginHeight == frame->marginHeight;
}

void LayoutNoteTaller(Frame* frame, int32_t width) {
    if (frame && frame->layoutResume) frame->layoutResume->tallWidth = width;
}
