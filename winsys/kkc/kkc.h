// The kana-kanji conversion engine as the input method's front end uses it:
// the records it exchanges, the engine calls and the romaji converter.
// Every engine call answers 0 or an error number (see KkcFilterError).
#pragma once
#include <stdint.h>

#pragma pack(push, 1)
// One character of a reading: Shift-JIS text with its NUL in bytes 0-2; the
// rest belongs to the caller and travels with the cell.
struct CharCell {
    char ch[3];
    uint8_t user[23];
};
static_assert(sizeof(CharCell) == 26);

// A clause of a conversion or a candidate of one clause.
struct ClauseNode {
    ClauseNode* previous;
    ClauseNode* next;
    CharCell* cells;  // cellCount + 1 cells from the pool
    uint16_t cellCount;
    uint16_t stemCount;  // cells of the word's own reading
    char* text;          // converted text (pool block), null without one
    uint16_t textLength;
    uint16_t wordTextLength;
    uint16_t wordClass;
    uint16_t connectionType;
    uint16_t kind;  // 0 no text, 2 clause, 3 candidate of kind 1, 5 of kind 2
    uint32_t learnedMark;
    uint8_t reserved[10];
};
static_assert(sizeof(ClauseNode) == 44);
#pragma pack(pop)

struct KkcContext;
struct KkcDictionarySet;

enum : uint32_t {
    KKC_ERR_HANDLE = 6,
    KKC_ERR_MEMORY = 8,
    KKC_ERR_FORMAT = 11,
    KKC_ERR_DATA = 13,
    KKC_ERR_OTHER = 31,
    KKC_ERR_PARAMETER = 87,
    KKC_ERR_TOO_LONG = 111,
    KKC_ERR_WRITE = 112,
    KKC_ERR_NO_DICTIONARY = 515,
    KKC_ERR_SOME_DICTIONARIES = 516,
};

// Browse operations and candidate kinds of KkcConvertClause.
enum : uint16_t {
    KKC_BROWSE_FIRST = 1,
    KKC_BROWSE_LAST = 2,
    KKC_BROWSE_NEXT = 3,
    KKC_BROWSE_PREV = 4
};

uint32_t KkcFilterError(uint32_t error);
uint32_t KkcInitialize(void);
uint32_t KkcCreateContext(KkcContext** context);
uint32_t KkcCreateDictionarySet(KkcDictionarySet** set);
// Arguments in this order: the set, the profile (".PRO", or one ".DCT"), the
// learning dictionary, the user word list (".WLD"); null names are skipped.
uint32_t KkcLoadProfile(KkcDictionarySet* set, const char* profile, const char* learning,
                        const char* userWords);
uint32_t KkcOpenDictionaries(KkcDictionarySet* set);
uint32_t KkcCloseDictionaries(KkcDictionarySet* set);
uint32_t KkcConvertString(KkcContext* context, ClauseNode* input, KkcDictionarySet* set,
                          uint16_t options, uint32_t reserved1, uint16_t cursorCell, uint16_t final,
                          uint32_t reserved2, ClauseNode** result);
uint32_t KkcConvertClause(KkcContext* context, ClauseNode* clause, KkcDictionarySet* set,
                          uint16_t browse, uint16_t kind, uint16_t* count, uint32_t reserved,
                          ClauseNode** result, uint16_t* longest);
// Records that the reading was converted to the text, so that the text comes
// first for that reading from now on (written back when the set is closed).
uint32_t KkcLearn(KkcDictionarySet* set, const char* reading, uint16_t readingLength,
                  const char* text, uint16_t textLength);
// Frees a list made by the engine.
void KkcFreeClauses(ClauseNode* list);

// Romaji to kana: 0 with kana in out (NUL-terminated Shift-JIS, at most six
// bytes), or 3000h when the letter is held back. Kind 0 hiragana, 1
// full-width katakana, 2 half-width katakana.
enum : uint32_t { ROMAJI_HELD = 0x3000 };
uint32_t RomajiToKana(uint32_t letter, uint32_t kind, char* out);
void ImeResetRomaji(void);
