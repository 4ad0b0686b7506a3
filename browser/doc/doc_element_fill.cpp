// The builder's fillers of text runs, map areas and the kinds whose tails
// are a few values of the tag and the parser's stacks (breaks, rules, list
// markers, tables, rows, cells).
#include <stdio.h>
#include <string.h>

#include "br_msg.h"
#include "doc_element_internal.h"
#include "vu_heap.h"

namespace {

// Text runs: the 32-bit word of selection mark, blink flag and colour.
uint32_t textBits(int32_t colour, bool blink) {
    // The value -1 means that no colour was given. It has to be tested before the mask, which
    // would turn it into 0xFFFFFF, a real colour.
    const uint32_t c = colour == -1 ? TEXT_COLOUR_DEFAULT : (uint32_t)colour & 0xFFFFFF;
    return c << TEXT_COLOUR_SHIFT | (blink ? 1u << TEXT_BLINK_SHIFT : 0u);
}

// A size attribute given in pixels or in percent (the elements' fields are
// packed: they are given values, never pointed at).
struct SizeValue {
    int32_t value;
    uint8_t percent;
};
// Percent wins when both are given: (200, 50) becomes 50 with the flag set, (200, 0) becomes 200
// pixels, and with neither the value is 0 without the flag.
SizeValue sizeOf(int32_t pixels, int32_t percent) {
    return {percent ? percent : pixels, (uint8_t)(percent != 0)};
}

void fillRule(LeBuild& b, RuleElement* e) {
    const TagRecord* t = b.tag;
    // A missing, zero or negative size gives a rule 3 high.
    e->size = LeClamp16(t->size > 0 ? t->size : 3);
    e->height = e->size;
    if (t->widthPercent) {
        e->widthValue = LeClamp16(t->widthPercent);
        e->widthPercent = 1;
    } else if (t->width) {
        e->widthValue = LeClamp16(t->width);
    } else {
        // A rule without a width spans 100 percent.
        e->widthValue = 100;
        e->widthPercent = 1;
    }
    e->ruleAlign = BrMergeStyle(0x33, t->align);
    e->align = e->ruleAlign;
    // The element itself takes the view's width; the width asked for is kept apart in widthValue
    // and widthPercent.
    e->width = LeClamp16(b.frame->viewWidth);
}

void fillListItem(LeBuild& b, ListItemElement* e) {
    const ParserState* p = b.parser;
    e->listType = p->listType;
    e->depth = p->listDepth;
    e->number = p->itemNumber;
    int32_t h = 0;
    // Only the height is wanted here, so the returned width is dropped. The bullet is a quarter of
    // it (16 gives 4) and must be worked out before h is passed to the second measurement.
    LeMeasureText(b.ps, b.frame, "00", 64, &h);
    e->bulletSize = h / 4;
    const uint8_t style = HtmlTopStyle(p);
    e->style = style;
    e->colour = HtmlTopColour(p);
    // The longest int, -2147483648, takes 13 characters with its dot and blank and 14 with the
    // terminator, so 16 hold any number.
    char number[16];
    snprintf(number, sizeof number, "%d. ", (int)e->number);
    const int32_t w = LeMeasureText(b.ps, b.frame, number, style, &h);
    // The number is measured for unnumbered items too, because their height comes from the same
    // call; only their width is fixed at 10.
    e->width = LeClamp16(e->listType == LIST_NUMBERED ? w : 10);
    e->height = LeClamp16(h + 2);
}

void fillTable(LeBuild& b, TableElement* e) {
    const TagRecord* t = b.tag;
    const SizeValue w = sizeOf(t->width, t->widthPercent), h = sizeOf(t->height, t->heightPercent);
    e->widthValue = w.value;
    e->widthPercent = w.percent;
    e->heightValue = h.value;
    e->heightPercent = h.percent;
    e->border = t->border;
    e->cellspacing = t->cellspacing;
    // A bordered table gets one more unit of padding: cellpadding 2 with border 1 is stored as 3.
    e->cellpadding = t->cellpadding + (t->border > 0 ? 1 : 0);
    const uint8_t horizontal = t->align & 0x0F;
    e->tableAlign = BrMergeStyle(horizontal == 1 || horizontal == 2 ? 0x13 : 0x23, t->align);
    e->height = 0;
}

void fillCell(LeBuild& b, CellElement* e) {
    const TagRecord* t = b.tag;
    e->valign = t->valign;
    // A span of one is no span.
    e->rowspan = t->rowspan > 1 ? t->rowspan : 0;
    e->colspan = t->colspan > 1 ? t->colspan : 0;
    const SizeValue w = sizeOf(t->width, t->widthPercent), h = sizeOf(t->height, t->heightPercent);
    e->widthValue = w.value;
    e->widthPercent = w.percent;
    e->heightValue = h.value;
    e->heightPercent = h.percent;
    e->background = HtmlTopBackground(b.parser);
}

// The terminating zero is no separator, so loops that skip separators stop at the end of the text.
bool isCoordSeparator(char c) {
    return c == ' ' || c == ',' || c == '\t' || c == '\r' || c == '\n';
}

// One number of a coordinate list: an optional sign and digits; the rest of
// the word is skipped.
int32_t coordNumber(const char** p) {
    const char* s = *p;
    bool negative = false;
    if (*s == '-' || *s == '+') negative = *s++ == '-';
    int32_t v = 0;
    // Digits are still consumed but no longer added once the value reaches 1000000, so it stays
    // below 10000000 and cannot overflow. In "12.5" the digits give 12 and the loop below skips
    // ".5"; a word without digits counts as 0.
    for (; *s >= '0' && *s <= '9'; s++)
        if (v < 1000000) v = v * 10 + (*s - '0');
    while (*s && !isCoordSeparator(*s)) s++;
    *p = s;
    return negative ? -v : v;
}

// The coordinate list as pairs; a pair missing its second number has 0.
bool parseCoords(const char* text, AreaElement* e) {
    CoordNode* last = nullptr;
    bool haveX = false;
    int32_t x = 0;
    // x is held until its partner arrives. "10,20,30" makes (10,20), then the end of the text
    // finds 30 waiting and makes (30,0). An empty list makes no node and succeeds.
    for (const char* p = text;;) {
        while (isCoordSeparator(*p)) p++;
        const bool end = !*p;
        int32_t v = 0;
        if (!end) v = coordNumber(&p);
        if (!end && !haveX) {
            x = v;
            haveX = true;
            continue;
        }
        if (end && !haveX) return true;
        CoordNode* n = (CoordNode*)VuAlloc(sizeof(CoordNode));
        // Pairs already made stay linked from e->coords, where LeFreeElement finds them.
        if (!n) return false;
        n->x = LeClamp16(x);
        n->y = LeClamp16(v);
        n->next = nullptr;
        // Appending keeps the order of the text, which growMap needs: a circle's first pair is its
        // centre and the second pair's x its radius.
        if (last)
            last->next = n;
        else
            e->coords = n;
        last = n;
        haveX = false;
        if (end) return true;
    }
}

void growMap(MapElement* map, const AreaElement* a) {
    // The map's extent only grows, so it ends up covering the areas added one after another.
    auto cover = [map](int64_t x, int64_t y) {
        if (x > map->maxX) map->maxX = LeClamp16(x);
        if (y > map->maxY) map->maxY = LeClamp16(y);
    };
    const CoordNode* c = a->coords;
    if (a->shape == SHAPE_CIRCLE) {
        if (!c) return;
        const int32_t r = c->next ? c->next->x : 0;
        // The circle "50,50,20" is stored as (50,50) and (20,0), so r is 20 and the map reaches at
        // least 71 by 71. Without a second pair the radius is 0.
        cover((int64_t)c->x + r + 1, (int64_t)c->y + r + 1);
        return;
    }
    for (; c; c = c->next) cover((int64_t)c->x + 1, (int64_t)c->y + 1);
}

}  // namespace

bool LeFillText(LeBuild& b, TextElement* e) {
    ParserState* p = b.parser;
    e->text = LeCopyText(b.text);
    if (!e->text) return false;
    e->style = HtmlTopStyle(p);
    e->bits = textBits(HtmlTopColour(p), p->blink != 0);
    int32_t h = 0;
    e->width = LeClamp16(LeMeasureText(b.ps, b.frame, e->text, e->style, &h));
    // An empty run has no height, not even the 2 added to the measured one.
    e->height = e->text[0] ? LeClamp16(h + 2) : 0;
    if (p->blink && !LayoutAddAnimated(e, b.frame)) return false;
    if (LeKind(e) == LEK_LINK_TEXT && p->link) {
        LinkTextElement* l = (LinkTextElement*)e;
        // The run made for the "a" tag itself, the first to hold the link,
        // stands for the link in the script link list.
        const bool first = p->link->useCount == 0;
        // Pointer and count are set together, after the last step that can fail, so that each run
        // holding the link matches one decrement in releaseLink.
        l->link = p->link;
        p->link->useCount++;
        // Later runs of the same link, and a run made for the end tag, are not chained, so the
        // link is listed once.
        if (first && b.tag->id == TAG_A && !b.tag->endTag) LeChainLink(b, e);
    }
    return true;
}

bool LeFillArea(LeBuild& b, AreaElement* e) {
    const TagRecord* t = b.tag;
    bool ok = true;
    e->href = LeCopyText(t->text);
    // A missing target is allowed, so a failed copy is told through ok and not by a null result.
    e->target = LeCopyOptional(t->target, &ok);
    e->shape = t->shape ? t->shape : (uint8_t)SHAPE_RECT;
    // The coordinates and the shape must be in place before growMap reads them below.
    if (!e->href || !ok || !parseCoords(t->map, e)) return false;
    e->map = b.parser->map;
    // An area outside a map has no extent to grow but is still chained as a link.
    if (e->map) growMap(e->map, e);
    LeChainLink(b, e);
    return true;
}

// False means that a text could not be copied; kinds that only take over values succeed.
bool LeFillOther(LeBuild& b, LayoutElement* e) {
    switch (LeKind(e)) {
        case LEK_BREAK:
            e->width = 0;
            e->height = LeClamp16(b.parser->pendingGap);
            return true;
        case LEK_CLEAR: ((ClearElement*)e)->clear = b.tag->clear; return true;
        case LEK_MAP: {
            MapElement* m = (MapElement*)e;
            m->name = LeCopyText(b.tag->name);
            if (!m->name) return false;
            // From here on LeFillArea attaches areas to this map. The parser learns of it only
            // once the name is copied, so a map that failed is not left there.
            b.parser->map = m;
            return true;
        }
        case LEK_ANCHOR: {
            AnchorElement* a = (AnchorElement*)e;
            a->name = LeCopyText(b.tag->name);
            return a->name != nullptr;
        }
        case LEK_RULE: fillRule(b, (RuleElement*)e); return true;
        case LEK_LIST_ITEM: fillListItem(b, (ListItemElement*)e); return true;
        case LEK_LIST_START: {
            ListStartElement* l = (ListStartElement*)e;
            l->listType = b.parser->listType;
            l->depth = b.parser->listDepth;
            return true;
        }
        case LEK_TABLE: fillTable(b, (TableElement*)e); return true;
        case LEK_ROW: ((RowElement*)e)->valign = b.tag->valign; return true;
        case LEK_CELL: fillCell(b, (CellElement*)e); return true;
        default: return true;  // the kinds without a tail
    }
}
