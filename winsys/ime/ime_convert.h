// What the conversion driving (ime_convert.cpp) and the candidate list
// (ime_candidates.cpp) share.
#pragma once
#include <stdint.h>

#include "ime.h"

enum : uint32_t {
    IME_CHOICE_SIZE = 100,    // a chosen text and its NUL
    IME_MEASURED_BYTES = 41,  // what of a text is measured for the list
    IME_LIST_HEIGHT = 150,
};

// Bytes of the character at s (left bytes remain): 2 for a lead byte
// 81h-9Fh or E0h-FCh followed by a trail byte 40h-7Eh or 80h-FCh, else 1.
int ImeCharBytes(const char* s, uint32_t left);
// A clause's text: its converted text, or its reading when it has none.
// Answers the length; out gets at most size - 1 bytes, never half a
// character, and a NUL.
int ImeClauseText(const ClauseNode* clause, char* out, int size);
int ImeClauseReading(const ClauseNode* clause, char* out, int size);
// Bytes of text that may be shown or measured: at most max bytes, never
// ending inside a character.
int ImeWholeChars(const char* text, int length, int max);
ClauseNode* ImeClauseAt(uint16_t index);

// The candidates of a clause: kind 1 and then kind 2 of the engine, or the
// conversion of its reading when the engine has none. The caller frees them.
ClauseNode* ImeClauseCandidates(ClauseNode* clause);
// Creates the list box for the current clause and fills it; shown flag set
// and the initial candidate selected. False when there are no candidates or
// the list cannot be made.
bool ImeShowCandidates(VuHandle window, ImeWindowData* data, ClauseNode* candidates);
int16_t ImeInitialCandidate(const ClauseNode* clause, const ClauseNode* candidates);
void ImeMoveSelection(int16_t index);
// The clause at index gets text (at most 99 bytes) as its converted text;
// false when the pool has no block for it.
bool ImeStoreChoice(uint16_t index, const char* text);
// Destroys the list box; the shown flag goes to 0.
void ImeDestroyList(void);
