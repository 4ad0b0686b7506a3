// Tables in the parser: the table levels with their open row and cell,
// the implicit rows and cell ends that keep the element list well formed,
// and the chaining of a map's areas.
#include "doc_element.h"
#include "doc_parser.h"
#include "doc_tag_internal.h"

namespace {

// Restores the tag's end-tag flag when it goes out of scope.
struct EndFlag {
    TagRecord* tag;
    int32_t saved;
    // HtmlPushAlign, HtmlPushFont and HtmlPushBackground choose between push and pop by endTag, so
    // a start tag that closes an open cell must pass for an end tag meanwhile.
    EndFlag(TagRecord* t, int32_t value) : tag(t), saved(t->endTag) { t->endTag = value; }
    ~EndFlag() { tag->endTag = saved; }
};

}  // namespace

// Null outside a table and beyond the kept levels, which makes row and cell tags do nothing there.
// Kept levels run from 1, so entry 0 stays unused.
ParserTableLevel* TagTableLevel(ParserState* p) {
    if (p->tableDepth <= 0 || p->tableDepth >= PARSER_STACK) return nullptr;
    return &p->tables[p->tableDepth];
}

int HtmlCloseCell(PresSpace* ps, TagRecord* tag, ParserState* p, Frame* frame) {
    ParserTableLevel* level = TagTableLevel(p);
    // A nonzero cellAlignDepth marks the cell as open, so closing it twice is harmless.
    if (!level || !level->cellAlignDepth) return 0;
    EndFlag end(tag, 1);
    const TagContext c = {ps, tag, p, frame};
    // A failed add does not stop the steps after it, so the stacks stay balanced.
    int failed = 0;
    p->inLink = 0;
    p->blink = 0;
    if (level->nowrapCell) {
        failed |= TagAdd(c, LEK_NOBR_END);
        level->nowrapCell = 0;
    }
    // Whatever the cell's content pushed goes with it, a paragraph's too.
    p->alignDepth = level->cellAlignDepth;
    // Left set, it would make HtmlPushAlign pop a second level. With the cell's level at 3 and
    // content up to 5, the depth goes back to 3, CELL_END is added, and the pop leaves 2.
    p->paragraphAlignPushed = 0;
    level->cellAlignDepth = 0;
    failed |= TagAdd(c, LEK_CELL_END);
    HtmlPushAlign(tag, p);
    HtmlPushFont(tag, p);
    HtmlPushBackground(tag, p);
    return failed;
}

int HtmlOpenRow(PresSpace* ps, TagRecord* tag, ParserState* p, Frame* frame) {
    ParserTableLevel* level = TagTableLevel(p);
    if (!level) return 0;
    EndFlag start(tag, 0);
    const TagContext c = {ps, tag, p, frame};
    // The row takes the valign of the tag that caused it.
    const int failed = TagAdd(c, LEK_ROW);
    // Pushed after LEK_ROW is added: the row element bears the table's alignment, its cells the
    // row's own.
    HtmlPushAlign(tag, p);
    HtmlPushBackground(tag, p);
    level->rowAlignDepth = (int16_t)(p->alignDepth < 1 ? 1 : p->alignDepth);
    return failed;
}

// An open cell has to be closed first, or its end would follow the row's. No font is popped
// because HtmlOpenRow pushes none.
int HtmlCloseRow(PresSpace* ps, TagRecord* tag, ParserState* p, Frame* frame) {
    ParserTableLevel* level = TagTableLevel(p);
    if (!level || !level->rowAlignDepth) return 0;
    EndFlag end(tag, 1);
    const TagContext c = {ps, tag, p, frame};
    p->alignDepth = level->rowAlignDepth;
    p->paragraphAlignPushed = 0;
    level->rowAlignDepth = 0;
    const int failed = TagAdd(c, LEK_ROW_END);
    HtmlPushAlign(tag, p);
    HtmlPushBackground(tag, p);
    return failed;
}

int TagStartTable(const TagContext& c) {
    ParserState* p = c.parser;
    int failed = TagBreak(c, 0);
    // Done after the break, which still bears the paragraph's alignment, and before LEK_TABLE,
    // which must not.
    if (p->paragraphAlignPushed) {
        p->paragraphAlignPushed = 0;
        if (p->alignDepth > 0) p->alignDepth--;
    }
    // With 127 tables open the next only raises the count to 128. Nothing is pushed, and
    // TagEndTable pops nothing for it.
    if (p->tableDepth >= PARSER_STACK - 1) {
        // Tables nested deeper than the levels kept are read as their
        // content alone; the count keeps their end tags apart.
        if (p->tableDepth < TAG_DEPTH_LIMIT) p->tableDepth++;
        return failed;
    }
    failed |= TagAdd(c, LEK_TABLE);
    p->tableDepth++;
    // An earlier table at this depth may have used the entry.
    p->tables[p->tableDepth] = ParserTableLevel{0, 0, 0};
    HtmlPushAlign(c.tag, p);
    HtmlPushBackground(c.tag, p);
    return failed;
}

int TagEndTable(const TagContext& c) {
    ParserState* p = c.parser;
    if (p->tableDepth >= PARSER_STACK) {
        p->tableDepth--;
        return 0;
    }
    // Cell before row, and both before tableDepth drops, since they find their level through it.
    int failed = HtmlCloseCell(c.ps, c.tag, p, c.frame);
    failed |= HtmlCloseRow(c.ps, c.tag, p, c.frame);
    if (p->inPreformatted) {
        p->inPreformatted = 0;
        failed |= TagAdd(c, LEK_NOBR_END);
    }
    // Popped first, so that the table's end and the break bear the surrounding alignment.
    HtmlPushAlign(c.tag, p);
    failed |= TagAdd(c, LEK_TABLE_END);
    failed |= TagBreak(c, 0);
    if (p->tableDepth > 0) p->tableDepth--;
    HtmlPushBackground(c.tag, p);
    return failed;
}

int TagStartRow(const TagContext& c) {
    ParserState* p = c.parser;
    if (!TagTableLevel(p)) return 0;
    int failed = HtmlCloseCell(c.ps, c.tag, p, c.frame);
    failed |= HtmlCloseRow(c.ps, c.tag, p, c.frame);
    // A row opened by a cell gets no such default.
    if (!c.tag->valign) c.tag->valign = 48;  // middle
    failed |= HtmlOpenRow(c.ps, c.tag, p, c.frame);
    return failed;
}

int TagEndRow(const TagContext& c) {
    if (!TagTableLevel(c.parser)) return 0;
    int failed = HtmlCloseCell(c.ps, c.tag, c.parser, c.frame);
    failed |= HtmlCloseRow(c.ps, c.tag, c.parser, c.frame);
    return failed;
}

int TagStartCell(const TagContext& c) {
    ParserState* p = c.parser;
    TagRecord* t = c.tag;
    if (t->id == TAG_TH && !t->valign) t->valign = 48;  // middle
    ParserTableLevel* level = TagTableLevel(p);
    if (!level) return 0;
    int failed = HtmlCloseCell(c.ps, t, p, c.frame);
    if (!level->rowAlignDepth) failed |= HtmlOpenRow(c.ps, t, p, c.frame);
    // The background goes before LEK_CELL so that the cell element has it; alignment and font
    // follow, for the content alone.
    HtmlPushBackground(t, p);
    failed |= TagAdd(c, LEK_CELL);
    HtmlPushAlign(t, p);
    HtmlPushFont(t, p);
    if (t->flag && !t->width && !t->widthPercent) {
        failed |= TagAdd(c, LEK_NOBR_START);
        level->nowrapCell = 1;
    }
    // Taken after the push, so it names the cell's own level; 0 would mean no open cell.
    level->cellAlignDepth = (int16_t)(p->alignDepth < 1 ? 1 : p->alignDepth);
    return failed;
}

int TagEndCell(const TagContext& c) {
    if (!TagTableLevel(c.parser)) return 0;
    return HtmlCloseCell(c.ps, c.tag, c.parser, c.frame);
}

void HtmlChainMapAreas(MapElement* map, Frame* frame) {
    (void)frame;
    if (!map) return;
    // The chain is rebuilt from nothing, in list order, from areas already naming this map.
    map->firstArea = nullptr;
    AreaElement* previous = nullptr;
    for (LayoutElement* e = map->next; e; e = e->next) {
        if (LeKind(e) != LEK_AREA) continue;
        AreaElement* a = (AreaElement*)e;
        if (a->map != map) continue;
        a->previousArea = previous;
        a->nextArea = nullptr;
        if (previous)
            previous->nextArea = a;
        else
            map->firstArea = a;
        previous = a;
    }
}
