// The find cursor: one character at a time through the text runs of a
// frame as if they were one text, never stopping inside a double-byte
// character.
#include <string.h>

#include "doc_find_internal.h"
#include "vu_codepage.h"

FindSearch g_FindSearch;

namespace {

bool Lead(const char* text, int32_t at) {
    return g_FindSearch.dbcs && VuIsLeadByte((uint8_t)text[at]);
}

// The start of the character that ends right before a character start.
// The bytes before it that can lead are counted back to one that cannot:
// a character starts right after that one, and from there the lead bytes
// pair up, so an odd count puts the last of them at the start of a
// character of two bytes.
int32_t PrevStart(const char* text, int32_t at) {
    const int32_t last = at - 1;
    if (!g_FindSearch.dbcs || last == 0) return last;
    int32_t leads = 0;
    for (int32_t i = last - 1; i >= 0 && Lead(text, i); i--) leads++;
    return leads % 2 ? last - 1 : last;
}

}  // namespace

const char* FindTextOf(const LayoutElement* e) {
    const char* t = e && LeIsText(e) ? ((const TextElement*)e)->text : nullptr;
    return t ? t : "";
}

int32_t FindLengthOf(const LayoutElement* e) { return (int32_t)strlen(FindTextOf(e)); }

LayoutElement* FindTextAtOrAfter(LayoutElement* e) {
    for (; e; e = e->next)
        if (LeIsText(e) && FindLengthOf(e) > 0) return e;
    return nullptr;
}

LayoutElement* FindTextAtOrBefore(LayoutElement* e) {
    for (; e; e = e->previous)
        if (LeIsText(e) && FindLengthOf(e) > 0) return e;
    return nullptr;
}

int32_t FindCharBytes(const char* text, int32_t length, int32_t at) {
    return at + 1 < length && Lead(text, at) ? 2 : 1;
}

bool FindOnChar(const FindCursor* c) {
    return c->element && c->offset >= 0 && c->offset < FindLengthOf(c->element);
}

bool FindNextChar(FindCursor* c) {
    if (!c->element) return false;
    const char* text = FindTextOf(c->element);
    const int32_t length = (int32_t)strlen(text);
    if (c->offset >= length) return false;
    c->offset += FindCharBytes(text, length, c->offset);
    if (c->offset < length) return true;
    if (LayoutElement* n = FindTextAtOrAfter(c->element->next)) {
        c->element = n;
        c->offset = 0;
        return true;
    }
    c->offset = length;
    return false;
}

bool FindPrevChar(FindCursor* c) {
    if (!c->element) return false;
    if (c->offset > 0) {
        const int32_t length = FindLengthOf(c->element);
        if (c->offset > length) c->offset = length;
        c->offset = PrevStart(FindTextOf(c->element), c->offset);
        return true;
    }
    c->element = FindTextAtOrBefore(c->element->previous);
    if (!c->element) return false;
    c->offset = PrevStart(FindTextOf(c->element), FindLengthOf(c->element));
    return true;
}
