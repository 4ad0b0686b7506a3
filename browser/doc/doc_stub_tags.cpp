// Placeholder of the tag handler until it lands (deleted by it).
#include "doc_parser.h"
// Empty definitions of the tag handler's entry points, so that their callers link: the record and
// the parser's stacks stay as they were, and the int results are 0, which callers take as no
// failure.
void HtmlParseTag(const char*, TagRecord*) {}
void HtmlSetAttribute(TagRecord*, char*) {}
int HtmlHandleTag(PresSpace*, TagRecord*, ParserState*, Frame*) { return 0; }
void HtmlPushAlign(TagRecord*, ParserState*) {}
void HtmlPushFont(TagRecord*, ParserState*) {}
void HtmlPushBackground(TagRecord*, ParserState*) {}
void HtmlPushList(TagRecord*, ParserState*) {}
int HtmlOpenRow(PresSpace*, TagRecord*, ParserState*, Frame*) { return 0; }
int HtmlCloseRow(PresSpace*, TagRecord*, ParserState*, Frame*) { return 0; }
int HtmlCloseCell(PresSpace*, TagRecord*, ParserState*, Frame*) { return 0; }
void HtmlChainMapAreas(MapElement*, Frame*) {}
// A result below 0 means no such colour name, after which Colour reads the text as hex digits.
int32_t HtmlColourByName(const char*) { return -1; }
uint8_t HtmlTopAlign(const ParserState*) { return ALIGN_EMPTY; }
uint8_t HtmlTopStyle(const ParserState*) { return 64; }
int32_t HtmlTopColour(const ParserState*) { return -1; }
int32_t HtmlTopBackground(const ParserState*) { return -1; }
