// The parser's style stacks: alignment, font and colour, background colour
// and lists. A start tag pushes a level, an end tag pops one. The depth
// counters go on counting past the 127 levels their arrays hold, so that
// the pops of a deeply nested page still balance its pushes; the levels
// beyond are not kept, and the top of a stack then reads its last kept
// level.
#include "br_msg.h"
#include "doc_parser.h"
#include "doc_tag_internal.h"

namespace {

int32_t Kept(int32_t depth) { return depth < PARSER_STACK - 1 ? depth : PARSER_STACK - 1; }

// The records are packed: depths are read and written as values.
int32_t Raised(int32_t depth) { return depth < TAG_DEPTH_LIMIT ? depth + 1 : depth; }
int32_t Lowered(int32_t depth) { return depth > 0 ? depth - 1 : 0; }

uint8_t WithSize(uint8_t style, int32_t level) { return (uint8_t)(level << 4 | (style & 0x0F)); }

}  // namespace

uint8_t HtmlTopAlign(const ParserState* p) {
    return p->alignDepth > 0 ? p->alignStack[Kept(p->alignDepth)] : (uint8_t)ALIGN_EMPTY;
}
uint8_t HtmlTopStyle(const ParserState* p) { return p->fontStack[Kept(p->fontDepth)]; }
int32_t HtmlTopColour(const ParserState* p) { return p->colourStack[Kept(p->fontDepth)]; }
int32_t HtmlTopBackground(const ParserState* p) {
    return p->backgroundStack[Kept(p->backgroundDepth)];
}

void HtmlPushAlign(TagRecord* tag, ParserState* p) {
    if (p->paragraphAlignPushed) {
        p->paragraphAlignPushed = 0;
        p->alignDepth = Lowered(p->alignDepth);
    }
    if (tag->endTag) {
        p->alignDepth = Lowered(p->alignDepth);
        return;
    }
    const uint8_t top = HtmlTopAlign(p);
    uint8_t align = top;
    switch (tag->id) {
        case TAG_CENTER:
        case TAG_TH: align = BrMergeStyle(top, 3); break;  // th ignores its align
        case TAG_H1:
        case TAG_H2:
        case TAG_H3:
        case TAG_H4:
        case TAG_H5:
        case TAG_H6:
        case TAG_H7:
        case TAG_P:
        case TAG_TD:
        case TAG_DIV:
            if (tag->align) align = BrMergeStyle(top, tag->align);
            break;
        case TAG_TABLE:
        case TAG_TR:
            align = tag->align ? BrMergeStyle(top, tag->align) : (uint8_t)ALIGN_EMPTY;
            break;
        default: break;
    }
    p->alignDepth = Raised(p->alignDepth);
    if (p->alignDepth < PARSER_STACK) p->alignStack[p->alignDepth] = align;
}

void HtmlPushFont(TagRecord* tag, ParserState* p) {
    if (tag->endTag) {
        p->fontDepth = (int16_t)Lowered(p->fontDepth);
        return;
    }
    p->fontDepth = (int16_t)Raised(p->fontDepth);
    const int32_t d = p->fontDepth;
    if (d >= PARSER_STACK) return;
    uint8_t style = p->fontStack[d - 1];
    int32_t colour = p->colourStack[d - 1];
    switch (tag->id) {
        case TAG_A: colour = -1; break;  // link text takes the frame's link colour
        case TAG_B:
        case TAG_STRONG: style = (uint8_t)((style & 0xF0) | 1); break;
        case TAG_CODE:
        case TAG_KBD:
        case TAG_LISTING:
        case TAG_PRE:
        case TAG_SAMP:
        case TAG_TT:
        case TAG_VAR:
        case TAG_XMP: style = WithSize(style, 8); break;
        case TAG_FONT:
            if (tag->color != -1) colour = tag->color;
            if (tag->size)
                style = WithSize(style, tag->size < 1 ? 1 : tag->size > 7 ? 7 : tag->size);
            break;
        case TAG_H1:
        case TAG_H2:
        case TAG_H3:
        case TAG_H4:
        case TAG_H5:
        case TAG_H6:
        case TAG_H7: style = WithSize(style, 7 - (tag->id - TAG_H1)); break;
        case TAG_TD:
        case TAG_TH: style = WithSize(style, 4); break;
        default: break;
    }
    p->fontStack[d] = style;
    p->colourStack[d] = colour;
}

void HtmlPushBackground(TagRecord* tag, ParserState* p) {
    if (tag->endTag) {
        p->backgroundDepth = (int16_t)Lowered(p->backgroundDepth);
        return;
    }
    p->backgroundDepth = (int16_t)Raised(p->backgroundDepth);
    const int32_t d = p->backgroundDepth;
    if (d >= PARSER_STACK) return;
    int32_t colour = p->backgroundStack[d - 1];
    switch (tag->id) {
        case TAG_TABLE:
        case TAG_TR:
        case TAG_TD:
        case TAG_TH:
            if (tag->bgcolor != -1) colour = tag->bgcolor;
            break;
        default: break;
    }
    p->backgroundStack[d] = colour;
}

void HtmlPushList(TagRecord* tag, ParserState* p) {
    if (tag->endTag) {
        if (p->listDepth >= PARSER_STACK) {
            // A level that was never opened: the current one stays.
            p->listDepth--;
        } else if (p->listDepth > 1) {
            p->listDepth--;
            p->listType = p->lists[p->listDepth].type;
            p->itemNumber = p->lists[p->listDepth].number;
        } else {
            p->listDepth = 0;
        }
        return;
    }
    if (p->listDepth >= PARSER_STACK - 1) {
        p->listDepth = Raised(p->listDepth);
        return;
    }
    uint8_t type = LIST_BULLET;
    if (tag->id == TAG_OL) type = LIST_NUMBERED;
    if (tag->id == TAG_DL) type = LIST_DEFINITION;
    p->lists[p->listDepth].number = p->itemNumber;
    p->listDepth++;
    p->lists[p->listDepth].type = type;
    p->lists[p->listDepth].number = 0;
    p->listType = type;
    p->itemNumber = 0;
}
