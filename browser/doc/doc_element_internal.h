// The document builder's own: what one LayoutAddElement call works with,
// the fillers of the kinds' tails and the helpers they share.
#pragma once
#include <stdint.h>

#include "doc_element.h"
#include "doc_parser.h"

// One element being made.
struct LeBuild {
    PresSpace* ps;  // measures text
    Frame* frame;
    ParserState* parser;
    TagRecord* tag;   // never null: an empty record stands in
    char* text;       // the caller's text, or null
    uint8_t request;  // the kind asked for (a select, option or textarea start)
};

// Fillers: each fills the kind's tail and, once nothing can fail any more,
// threads the element into its chains and the parser's state. false: memory
// ran out (or a control window could not be made); the element is then
// freed with what it already owns.
bool LeFillText(LeBuild& b, TextElement* e);
bool LeFillArea(LeBuild& b, AreaElement* e);
bool LeFillOther(LeBuild& b, LayoutElement* e);  // the kinds with fixed fields
bool LeFillImage(LeBuild& b, ImageElement* e);
bool LeFillFormStart(LeBuild& b, FormElement* e);
bool LeFillFormEnd(LeBuild& b, LayoutElement* e);
bool LeFillControl(LeBuild& b, ControlElement* e);
bool LeFillSelectEnd(LeBuild& b, LayoutElement* e);
bool LeFillOptionText(LeBuild& b, LayoutElement* e);
bool LeFillTextareaText(LeBuild& b, LayoutElement* e);

// Frees what an element owns (its link record's share included) and the
// element.
void LeFreeElement(Frame* frame, LayoutElement* e);

// A heap copy of a text ("" for null); null when memory ran out.
char* LeCopyText(const char* text);
// Like LeCopyText, but an empty or missing text stays null without failing:
// *ok becomes false only when memory ran out.
char* LeCopyOptional(const char* text, bool* ok);
// The width of a text in a style through the frame's font table; *height
// the height of its text box. Both 0 without text or presentation space.
int32_t LeMeasureText(PresSpace* ps, const Frame* frame, const char* text, uint8_t style,
                      int32_t* height);
int16_t LeClamp16(int64_t value);
// The next entry of the script link list (link text of an "a" tag, areas).
void LeChainLink(LeBuild& b, LayoutElement* e);
