// Japanese code conversion: Shift-JIS, EUC-JP and ISO-2022-JP, the guess of
// a text's encoding, the remap of the vendor symbol row, and the byte classes
// every double-byte aware string operation of the browser uses.
#pragma once
#include <stddef.h>
#include <stdint.h>

// Byte classes, two bytes per value (the first holds the bits).
enum : uint8_t {
    KANJI_EUC_FIRST = 0x01,
    KANJI_EUC_SECOND = 0x02,
    KANJI_SJIS_FIRST = 0x04,
    KANJI_SJIS_SECOND = 0x08,
    KANJI_KATAKANA = 0x10,
};
extern const uint8_t g_KanjiClassTable[512];
static inline int KanjiIsClass(uint8_t b, uint8_t cls) { return g_KanjiClassTable[b * 2] & cls; }

// Encodings KanjiDetectEncoding answers.
enum : int { KANJI_SJIS = 1, KANJI_JIS = 2, KANJI_EUC = 3 };

// In-place converters of a zero-terminated text. Each answers the text, or
// null, and then leaves the text as it was: a text that would not convert
// whole is never half converted. A pair whose conversion would give a 00
// byte has no code in the target encoding: it is copied as it stands, and
// the text after it converts as usual (KanjiSjisToJis copies it outside a
// two-byte run).
char* KanjiSjisToEuc(char* text);  // null: a first byte ends the text
char* KanjiEucToSjis(char* text);  // null: a first byte ends the text
char* KanjiJisToSjis(char* text);  // null: two-byte mode still on at the end
// A new heap text (free with delete[]), or null when memory is short.
char* KanjiSjisToJis(const char* text);
int KanjiDetectEncoding(const char* text, size_t n);
void KanjiRemapRow13(uint8_t* first, uint8_t* second);

void KanjiSjisPairToJis(uint8_t* first, uint8_t* second);
void KanjiJisPairToSjis(uint8_t* first, uint8_t* second);
void KanjiSjisPairToEuc(uint8_t* first, uint8_t* second);
// A half-width katakana pair (8Eh xx) becomes the one byte xx in *first;
// answers the number of bytes of the result (1 or 2).
int KanjiEucPairToSjis(uint8_t* first, uint8_t* second);
