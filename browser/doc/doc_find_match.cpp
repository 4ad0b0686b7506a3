// Matching the search text against the text stream from the cursor on:
// character by character (letters in either case, double-byte characters
// byte for byte), a hit marked in every text run it covers.
#include <string.h>

#include "doc_find_internal.h"

namespace {

// The marks are 16-bit: a hit can only start where its offset fits.
enum : int32_t { kMostMark = 32767 };

char Fold(char c) { return c >= 'A' && c <= 'Z' ? (char)(c + 32) : c; }

// Whether the search text stands at the candidate; last: the cursor on its
// last character.
bool MatchesAt(const FindCursor& candidate, const char* search, FindCursor* last) {
    const int32_t searchLength = (int32_t)strlen(search);
    FindCursor at = candidate;
    for (int32_t i = 0; i < searchLength;) {
        if (!FindOnChar(&at)) return false;
        const char* text = FindTextOf(at.element);
        const int32_t length = (int32_t)strlen(text);
        const int32_t bytes = FindCharBytes(text, length, at.offset);
        if (FindCharBytes(search, searchLength, i) != bytes) return false;
        if (bytes == 2) {
            if (memcmp(text + at.offset, search + i, 2)) return false;
        } else if (Fold(text[at.offset]) != Fold(search[i])) {
            return false;
        }
        i += bytes;
        *last = at;
        FindNextChar(&at);
    }
    return searchLength > 0;
}

void Mark(LayoutElement* e, int32_t start, int32_t length) {
    TextElement* t = (TextElement*)e;
    t->findStart = (int16_t)start;
    t->findLength = (int16_t)(length > kMostMark ? kMostMark : length);
}

void MarkHit(const FindCursor& candidate, const FindCursor& last, int32_t searchLength) {
    const int32_t rest = FindLengthOf(candidate.element) - candidate.offset;
    Mark(candidate.element, candidate.offset, rest < searchLength ? rest : searchLength);
    if (last.element == candidate.element) return;
    for (LayoutElement* e = candidate.element->next; e && e != last.element; e = e->next)
        if (LeIsText(e)) Mark(e, 0, FindLengthOf(e));
    const char* text = FindTextOf(last.element);
    Mark(last.element, 0, last.offset + FindCharBytes(text, (int32_t)strlen(text), last.offset));
}

}  // namespace

LayoutElement* FindMatch(void) {
    FindSearch& s = g_FindSearch;
    if (!s.text || !*s.text) return nullptr;
    FindCursor candidate = s.cursor;
    // Backward the cursor stands one character after the last hit's start.
    if (s.backward && (!FindPrevChar(&candidate) || !FindPrevChar(&candidate))) return nullptr;
    for (;;) {
        if (!FindOnChar(&candidate)) return nullptr;
        FindCursor last = candidate;
        if (candidate.offset <= kMostMark && MatchesAt(candidate, s.text, &last)) {
            MarkHit(candidate, last, (int32_t)strlen(s.text));
            s.endElement = last.element;
            s.cursor = candidate;
            FindNextChar(&s.cursor);
            return candidate.element;
        }
        if (s.backward ? !FindPrevChar(&candidate) : !FindNextChar(&candidate)) return nullptr;
    }
}
