// Placeholder of the tokenizer until it lands (deleted by it).
#include "doc_html.h"
#include "doc_parser.h"
// Fixed answers for the tokenizer's entry points: a document begins with 1, parsing takes in
// nothing and returns 0, bytes pass through unchanged and scripting reads as off.
int HtmlBeginDocument(Frame*, int) { return 1; }
int HtmlParse(Frame*, const char*, int32_t, const char** rest, int) {
    if (rest) *rest = nullptr;
    return 0;
}
// The sense is turned round: failed 0 gives 1.
int HtmlEndDocument(Frame*, int failed) { return failed ? 0 : 1; }
int HtmlCharToText(Frame*, PresSpace*, uint8_t) { return 0; }
int HtmlDecodeEntity(const char** cursor) {
    return '&';
    (void)cursor;
}
void HtmlDecodeAttribute(char*) {}
bool HtmlQuoteOpensValue(const char*, const char*) { return false; }
uint8_t HtmlTranslateByte(uint8_t b) { return b; }
bool HtmlIsDbcs(const Frame*) { return false; }
bool HtmlScriptingOn(void) { return false; }
