// What the files of find in page share: the cursor over the text runs of a
// frame, seen as one stream, and the search under way.
#pragma once
#include <stdint.h>

#include "doc_element.h"

// A place in the text stream: on a character of a text run (offset below
// the run's length), at the end of the stream (the last run with non-empty
// text and its length), or before its start (no element).
struct FindCursor {
    LayoutElement* element;
    int32_t offset;
};

// The search FindMatch runs: the text, the direction, whether double-byte
// characters count (code page 932), the cursor it starts from and leaves
// after a hit, and the run where a hit ended.
struct FindSearch {
    const char* text;
    bool backward;
    bool dbcs;
    FindCursor cursor;
    LayoutElement* endElement;
};

extern FindSearch g_FindSearch;

// The text of a text run ("" for none) and its length.
const char* FindTextOf(const LayoutElement* element);
int32_t FindLengthOf(const LayoutElement* element);
// The first text run with text at or after (before) an element, other
// kinds and empty runs passed over; null when there is none.
LayoutElement* FindTextAtOrAfter(LayoutElement* element);
LayoutElement* FindTextAtOrBefore(LayoutElement* element);
// Bytes of the character at an offset of a text: 2 for a lead byte with a
// byte after it (in code page 932), else 1.
int32_t FindCharBytes(const char* text, int32_t length, int32_t offset);
// On a character (not at the end, not before the start).
bool FindOnChar(const FindCursor* cursor);
// One character on (back); false when the cursor left the stream (it then
// stands at its end, or before its start).
bool FindNextChar(FindCursor* cursor);
bool FindPrevChar(FindCursor* cursor);

// From the search's cursor: the run where the next hit (in the search's
// direction) starts, with the hit marked, or null.
LayoutElement* FindMatch(void);
// Every mark of the frame taken away; false when it has no elements.
bool FindClearMarks(Frame* frame);
// A new search from the top of the view.
LayoutElement* FindFrom(Frame* frame);
// Finds (with the start flag, anew), removes the older marks, scrolls the
// hit into view and repaints what is marked; the hit or null.
LayoutElement* FindShowHit(LayoutElement* lastHit, int start, Frame* frame);
