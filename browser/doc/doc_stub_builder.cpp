// Placeholder of the element builder until it lands (deleted by it).
#include "doc_element.h"
#include "doc_html.h"
// Answers the element builder's calls without making any elements, links or focus chain, and the
// freeing calls release nothing.
uint32_t LeRecordSize(uint8_t) { return sizeof(LayoutElement); }
// Empties the caller's buffer in place, so the same text is not there to be added again.
int LayoutAddElement(PresSpace*, char* text, uint8_t, TagRecord*, Frame*, ParserState*) {
    if (text) text[0] = 0;
    return 0;
}
int LayoutAddAnimated(LayoutElement*, Frame*) { return 1; }
bool FormMatchSavedValue(const ControlElement*, char* const*) { return false; }
void HtmlBuildFocusChain(Frame*) {}
void HtmlFreeElements(Frame*) {}
void LayoutFreeLines(Frame*) {}
void LayoutFreeLineList(LineRecord*) {}
void FormFreeSavedValues(Frame*) {}
void HtmlResetDocument(Frame*) {}
LinkRecord* HtmlNewLinkRecord(const char*, const char*) { return nullptr; }
void ImgSizeElement(PresSpace*, ImageElement*, ImageRef*, Frame*) {}
