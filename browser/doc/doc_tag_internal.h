// What the tag handler's files share: adding an element for the tag being
// handled, a break with its gap, running a stack operation as a pop, and
// the handlers of the document-level tags.
#pragma once
#include <stdint.h>

#include "doc_parser.h"

// The depth counters stop here, well inside their 16-bit fields.
enum : int32_t { TAG_DEPTH_LIMIT = 30000 };

// The context of one tag being handled.
struct TagContext {
    PresSpace* ps;
    TagRecord* tag;
    ParserState* parser;
    Frame* frame;
};

// 0 made (or not made by the builder's rules), 1 out of memory.
int TagAdd(const TagContext& c, uint8_t kind);
// A LEK_BREAK of gap g.
int TagBreak(const TagContext& c, int32_t gap);
// Two breaks in turn (the paragraph and heading gaps).
int TagGaps(const TagContext& c, int32_t first, int32_t second);
// Runs op with the tag record read as an end tag (a pop).
void TagPop(TagRecord* tag, ParserState* parser, void (*op)(TagRecord*, ParserState*));

// The open table level, or null outside tables (and beyond the levels the
// parser keeps).
ParserTableLevel* TagTableLevel(ParserState* parser);

int TagStartTable(const TagContext& c);
int TagEndTable(const TagContext& c);
int TagStartRow(const TagContext& c);
int TagEndRow(const TagContext& c);
int TagStartCell(const TagContext& c);
int TagEndCell(const TagContext& c);

// base, body, meta refresh.
int TagBase(const TagContext& c);
int TagBody(const TagContext& c);
int TagMeta(const TagContext& c);

// frameset and frame.
int TagStartFrameset(const TagContext& c);
void TagEndFrameset(const TagContext& c);
int TagFrame(const TagContext& c);

// The applet that becomes the remote-desktop viewer, its param tags and
// its end tag (the toolbar).
int TagApplet(const TagContext& c);
int TagParam(const TagContext& c);
int TagEndApplet(const TagContext& c);
