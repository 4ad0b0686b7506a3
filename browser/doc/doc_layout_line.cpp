// One line of elements: where it breaks (widths, no-break runs, the
// Japanese rules, floats), then the baseline, the vertical placement of
// each element and the line's horizontal alignment.
//
// The line is laid out in two walks over its elements: the first decides
// where it ends and gives each element its x, the second (over exactly the
// elements that stayed on the line) measures heights and the minimum width,
// moves the elements to the baseline and applies the indent changes, which
// take effect from the next line.
#include "doc_layout_state.h"

namespace {

// The line's start: indents and the floats still beside it.
struct LineStart {
    int32_t top;
    int32_t quote, list;
    int32_t start;  // offset of the first element
    int32_t avail;
    int32_t leftAtStart, rightAtStart;
};

void beginLine(LineStart& l, int32_t width, int32_t top) {
    LayoutRunState& s = g_LayoutState;
    l.top = top;
    l.quote = LayoutIndent(s.quoteIndent, s.quoteDepth);
    l.list = LayoutIndent(s.listIndent, s.listDepth);
    l.start = l.quote + l.list;
    l.avail = width - 2 * l.quote - l.list;
    if (top < s.leftBottom) {
        l.start += s.leftWidth;
        l.avail -= s.leftWidth;
    } else
        s.leftWidth = 0;
    if (top < s.rightBottom)
        l.avail -= s.rightWidth;
    else
        s.rightWidth = 0;
    l.leftAtStart = s.leftWidth;
    l.rightAtStart = s.rightWidth;
}

// 1 top, 3 middle, 2 bottom (everything else).
int32_t verticalCode(const LayoutElement* e) {
    uint8_t align = 0x20;
    if (LeKind(e) == LEK_IMAGE) align = ((const ImageElement*)e)->imageAlign;
    if (LeKind(e) == LEK_CONTROL) align = ((const ControlElement*)e)->controlAlign;
    const int32_t code = align >> 4;
    return code == 1 || code == 3 ? code : 2;
}

bool isPercentRule(const LayoutElement* e) {
    return LeKind(e) == LEK_RULE && ((const RuleElement*)e)->widthPercent;
}

bool isFloatingItem(const LayoutElement* e) {
    return (LeKind(e) == LEK_IMAGE || LeKind(e) == LEK_CONTROL) && LayoutFloatSide(e);
}

void setX(LayoutElement* e, int32_t x) { e->x = LayoutClamp16(x); }

// The width and height a table is offered: its width and height attributes
// (pixels, or a share of what the line has), else all of it.
int32_t tableOffer(int32_t value, uint8_t percent, int32_t avail) {
    if (value <= 0) return avail;
    return percent ? LayoutMulDiv(avail, value, 100) : value;
}

}  // namespace

LayoutElement* LayoutLineEx(LayoutElement* first, int32_t width, int32_t height, int32_t x0,
                            int32_t y, int32_t* minWidth, int32_t* lineWidth, int32_t* lineHeight,
                            int32_t* nextY, int16_t pass, LayoutLineInfo* info) {
    LayoutRunState& s = g_LayoutState;
    LayoutLineInfo unused;
    if (!info) info = &unused;
    if (!first) {
        if (minWidth) *minWidth = 0;
        if (lineWidth) *lineWidth = 0;
        if (lineHeight) *lineHeight = 0;
        if (nextY) *nextY = y;
        *info = LayoutLineInfo{};
        return nullptr;
    }
    if (height < 0) height = 0;
    const int32_t origTop = y;
    const uint8_t noBreakAtStart = s.noBreak;
    LineStart l;
    beginLine(l, width, y);

    // First walk: where the line ends, and each element's x.
    int32_t offset = l.start;
    LayoutElement* last = nullptr;
    bool clearBoth = false;  // an element did not fit beside a float
    int32_t floatHeight = 0, rightFloatMax = 0;
    int32_t tableMin = 0, tableHeight = 0;
    for (;;) {
        offset = l.start;
        last = nullptr;
        bool below = false;
        uint8_t prevNoBreak = s.noBreak;
        int32_t prevAdvance = 0;
        for (LayoutElement* e = first; e; e = e->next) {
            const uint8_t k = LeKind(e);
            const bool isFirst = e == first;
            const uint8_t side = LayoutFloatSide(e);
            // Table structure belongs to the table; floats and tables start
            // a line of their own.
            if (!isFirst && (LayoutIsTableStructure(k) || k == LEK_TABLE || side)) break;
            if (pass == LAYOUT_PLACE && k != LEK_TABLE) e->lineEnd = nullptr;
            if (LayoutIsTableStructure(k)) {  // stray, outside any table
                setX(e, x0 + offset);
                e->y = l.top;
                last = e;
                break;
            }
            int32_t w = e->width;
            TableElement* table = k == LEK_TABLE ? (TableElement*)e : nullptr;
            LayoutElement* tableEnd = nullptr;
            int32_t tableOfferWidth = 0, tableOfferHeight = 0, tableWidth = 0;
            if (k == LEK_RULE) {
                const RuleElement* r = (const RuleElement*)e;
                w = r->widthPercent ? LayoutMulDiv(l.avail, r->widthValue, 100)
                                    : LayoutScaled(r->widthValue);
                if (w < 0) w = 0;
                e->width = LayoutClamp16(w);
            } else if (k == LEK_IMAGE) {
                const ImageElement* im = (const ImageElement*)e;
                if (im->widthPercent) {
                    w = LayoutMax(0, LayoutMulDiv(l.avail, im->widthValue, 100));
                    e->width = LayoutClamp16(w);
                }
                if (im->heightPercent)
                    e->height =
                        LayoutClamp16(LayoutMax(0, LayoutMulDiv(height, im->heightValue, 100)));
            } else if (table) {
                // Measured where it stands; placed below once it is known
                // where it goes.
                tableOfferWidth = tableOffer(table->widthValue, table->widthPercent, l.avail);
                tableOfferHeight = tableOffer(table->heightValue, table->heightPercent, height);
                int32_t tw = tableOfferWidth, th = tableOfferHeight;
                const bool placing = pass == LAYOUT_PLACE;
                tableEnd = LayoutTable(table, &tableMin, &tw, &th, placing ? x0 + offset : 0,
                                       placing ? l.top : 0, pass);
                tableWidth = w = tw;
                tableHeight = th;
            }
            const bool fits = (int64_t)offset - l.start + w <= l.avail;
            if (offset > l.start && !fits && k != LEK_BREAK &&
                (!s.noBreak || (e->previous && LeKind(e->previous) == LEK_NOBR_START))) {
                // Japanese rules: an opening bracket does not end the line,
                // a closing one does not start it; the character before
                // goes down with this one.
                LayoutElement* p = e->previous;
                if (s.dbcs && LeIsText(e) && p != first &&
                    (LayoutNoLineEnd(p) || LayoutNoLineStart(e))) {
                    last = p->previous;
                    offset -= prevAdvance;
                    s.noBreak = prevNoBreak;
                }
                break;
            }
            if (!fits && (s.leftWidth || s.rightWidth) && k != LEK_RULE) {
                // Not beside the floats: below them.
                if (isFirst)
                    below = true;
                else
                    clearBoth = true;
                break;
            }
            prevNoBreak = s.noBreak;
            prevAdvance = 0;
            last = e;
            // A table's own position (and its cache) is the table layout's.
            if (!table) e->y = l.top;
            if (table) {
                int32_t tx = x0 + offset;
                if (side == 1)
                    tx = x0 + l.start + l.avail - tableWidth;
                else if (!side && (e->align & 0x0F) == 3)
                    tx += LayoutMax(0, (l.avail - tableWidth) / 2);
                if (pass == LAYOUT_PLACE) {
                    int32_t tw = tableOfferWidth, th = tableOfferHeight;
                    tableEnd = LayoutTable(table, &tableMin, &tw, &th, tx, l.top, pass);
                }
                if (side == 2) {
                    s.leftWidth = LayoutAdd(s.leftWidth, tableWidth);
                    s.leftBottom = LayoutMax(s.leftBottom, LayoutAdd(l.top, tableHeight));
                    floatHeight = tableHeight;
                    offset = LayoutAdd(offset, tableWidth);
                } else if (side == 1) {
                    s.rightWidth = LayoutAdd(s.rightWidth, tableWidth);
                    s.rightBottom = LayoutMax(s.rightBottom, LayoutAdd(l.top, tableHeight));
                    floatHeight = tableHeight;
                    rightFloatMax = tableWidth;
                } else
                    offset = LayoutAdd(offset, tableWidth);
                if (tableEnd) last = tableEnd;
                break;
            }
            if (k == LEK_BREAK) {
                setX(e, x0 + offset);
                break;
            }
            if (side) {  // a floating image or control, first on its line
                const int32_t h = e->height;
                if (side == 2) {
                    setX(e, x0 + offset);
                    s.leftWidth = LayoutAdd(s.leftWidth, w);
                    s.leftBottom = LayoutMax(s.leftBottom, LayoutAdd(l.top, h));
                    offset = LayoutAdd(offset, w);
                } else {
                    setX(e, x0 + l.start + l.avail - w);
                    s.rightWidth = LayoutAdd(s.rightWidth, w);
                    s.rightBottom = LayoutMax(s.rightBottom, LayoutAdd(l.top, h));
                    rightFloatMax = LayoutMax(rightFloatMax, w);
                }
                floatHeight = LayoutMax(floatHeight, h);
                break;
            }
            if (k == LEK_NOBR_START) s.noBreak = 1;
            if (k == LEK_NOBR_END) s.noBreak = 0;
            if (k == LEK_LIST_ITEM) {
                // A hanging marker left of the text.
                setX(e, x0 + LayoutMax(0, offset - w));
                continue;
            }
            setX(e, x0 + offset);
            offset = LayoutAdd(offset, w);
            prevAdvance = w;
        }
        if (!below) break;
        // The first element does not fit beside the floats: the line starts
        // again below both, and the floats are forgotten.
        const int32_t bottom = LayoutMax(s.leftBottom, s.rightBottom);
        s.leftWidth = s.leftBottom = s.rightWidth = s.rightBottom = 0;
        s.noBreak = noBreakAtStart;
        beginLine(l, width, LayoutMax(bottom, l.top));
    }

    // Second walk: heights, baseline, minimum width, indents and clears.
    const uint8_t firstKind = LeKind(first);
    int32_t base = 0, baseHeight = 0, tallest = 0, minimum = 0, run = 0;
    bool clearLeft = clearBoth, clearRight = clearBoth;
    if (firstKind == LEK_TABLE) {
        if (LayoutFloatSide(first))
            floatHeight = tableHeight;
        else {
            tallest = tableHeight;
            minimum = tableMin;
        }
    } else {
        uint8_t noBreak = noBreakAtStart;
        for (LayoutElement* e = first;; e = e->next) {
            const uint8_t k = LeKind(e);
            switch (k) {
                case LEK_NOBR_START:
                    noBreak = 1;
                    run = 0;
                    break;
                case LEK_NOBR_END: noBreak = 0; break;
                case LEK_LIST_START:
                    LayoutPushIndent(s.listIndent, &s.listDepth, LAYOUT_INDENT);
                    break;
                case LEK_LIST_END: LayoutPopIndent(&s.listDepth); break;
                case LEK_QUOTE_START:
                    LayoutPushIndent(s.quoteIndent, &s.quoteDepth, LAYOUT_INDENT);
                    break;
                case LEK_QUOTE_END: LayoutPopIndent(&s.quoteDepth); break;
                case LEK_CLEAR: {
                    const uint8_t code = ((const ClearElement*)e)->clear;
                    if (code == 1 || code == 3) clearLeft = true;
                    if (code == 1 || code == 2) clearRight = true;
                    break;
                }
                default: break;
            }
            if (!isFloatingItem(e)) {
                const int32_t h = e->height, w = e->width;
                tallest = LayoutMax(tallest, h);
                const int32_t v = verticalCode(e);
                if (v == 2) {
                    if (h > 0 && h - 1 > base) {
                        baseHeight += h - base;
                        base = h - 1;
                    }
                } else if (v == 3) {
                    const int32_t m = h / 2;
                    if (base < m) {
                        baseHeight += m - base + 2;
                        base = m;
                    }
                    baseHeight = LayoutMax(baseHeight, m + base + 1);
                } else
                    baseHeight = LayoutMax(baseHeight, h);
                if (!isPercentRule(e)) {
                    if (noBreak) {
                        run = LayoutAdd(run, w);
                        minimum = LayoutMax(minimum, run);
                    } else
                        minimum = LayoutMax(minimum, w);
                }
            }
            if (e == last) break;
        }
        if (firstKind != LEK_BREAK && !LayoutIsTableStructure(firstKind)) {
            const int32_t align = first->align & 0x0F;
            const int32_t free = l.start + l.avail - offset;
            int32_t shift = align == 1 ? free : align == 3 ? free / 2 : 0;
            if (shift < 0) shift = 0;
            shift += s.leftWidth - l.leftAtStart;
            for (LayoutElement* e = first;; e = e->next) {
                if (!isFloatingItem(e)) {
                    const int32_t h = e->height;
                    const int32_t v = verticalCode(e);
                    e->y = v == 1   ? l.top
                           : v == 3 ? LayoutAdd(l.top, base - h / 2)
                                    : LayoutAdd(l.top, base - h + 1);
                    if (shift) setX(e, e->x + shift);
                }
                if (e == last) break;
            }
        }
    }

    const int32_t own = LayoutMax(tallest, baseHeight);
    int32_t reported = LayoutMax(own, floatHeight);
    if (clearLeft && s.leftBottom > l.top) reported = LayoutMax(reported, s.leftBottom - l.top);
    if (clearRight && s.rightBottom > l.top) reported = LayoutMax(reported, s.rightBottom - l.top);
    if (clearLeft) s.leftWidth = s.leftBottom = 0;
    if (clearRight) s.rightWidth = s.rightBottom = 0;
    const bool cleared = clearLeft || clearRight;

    int32_t natural = offset - l.start;
    if (pass == LAYOUT_MEASURE && isPercentRule(first)) natural = 0;
    natural = LayoutMax(natural, rightFloatMax);
    const int32_t indent = 2 * l.quote + l.list;
    if (minWidth) *minWidth = LayoutAdd(minimum, indent);
    if (lineWidth) *lineWidth = natural;
    // A line that had to start below the floats covers the gap above it.
    if (lineHeight) *lineHeight = LayoutAdd(reported, l.top - origTop);
    if (nextY) *nextY = LayoutAdd(l.top, cleared ? reported : own);
    info->indent = indent;
    info->leftFloat = l.leftAtStart;
    info->rightFloat = l.rightAtStart;
    info->floatsAfter = LayoutAdd(s.leftWidth, s.rightWidth);
    return last;
}

LayoutElement* LayoutLine(LayoutElement* first, int32_t width, int32_t height, int32_t x, int32_t y,
                          int32_t* minWidth, int32_t* lineWidth, int32_t* lineHeight,
                          int32_t* nextY, int16_t pass) {
    return LayoutLineEx(first, width, height, x, y, minWidth, lineWidth, lineHeight, nextY, pass,
                        nullptr);
}
