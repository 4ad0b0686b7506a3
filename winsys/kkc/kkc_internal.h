// Inside the conversion engine: pool, file layer, reading key codes,
// dictionaries, word records, grammar tables and the conversion core.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "kkc.h"

// ---- Memory pool -----------------------------------------------------------
void* PoolAllocCell(uint32_t size);
void PoolFreeCell(void* cell);
void* PoolAlloc(uint32_t size);
void PoolFree(void* block);
// Counters for tests: chunks of the cell pool and of the block pool alive.
uint32_t PoolCellChunkCount(void);
uint32_t PoolBlockChunkCount(void);
uint32_t PoolCellChunkCapacity(uint32_t size);

// ---- Small strings ---------------------------------------------------------
int KkcStrNCmp(const char* a, const char* b, size_t n);
int KkcIsBlank(const char* s);  // 1 for 09h-0Dh, 20h and 8140h
int KkcCharLen(const char* s);  // 2, 1, or 0 at the NUL
const char* KkcStrChr(const char* s, int ch);
int KkcStrICmp(const char* a, const char* b);
static inline int KkcIsLead(uint8_t b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// ---- Files -----------------------------------------------------------------
uint32_t FileFullPath(char* buffer, const char* path, uint32_t size);
uint32_t FileOpen(uint32_t* handle, const char* name, uint32_t access, uint32_t action,
                  uint32_t sharing);

struct BufferedFile {
    uint32_t handle;
    uint8_t read, write, binary, update;
    uint8_t buffer[512];
    uint16_t count, position;
    uint8_t eof, dirty;
    uint16_t error;
};
static_assert(sizeof(BufferedFile) == 528);
uint32_t FileOpenText(BufferedFile** file, const char* name, const char* mode);
char* FileReadLine(char* buffer, uint32_t size, BufferedFile* file);
uint32_t FileWriteText(BufferedFile* file, const void* data, uint32_t length);
uint32_t FileFlush(BufferedFile* file);
uint32_t FileSeek(BufferedFile* file, uint32_t offset);
uint32_t FileClose(BufferedFile* file);

struct BlockBuffer;
struct BlockFile {
    BlockFile* next;
    char path[260];
    uint32_t handle;
    uint16_t mode;  // 1 read, 3 read and write
    uint16_t refs;
    BlockBuffer* blocks;
};
struct BlockBuffer {
    BlockBuffer* next;
    char name[12];
    uint8_t* data;
    uint32_t capacity;
    uint16_t refs;
    uint8_t changed;
    uint32_t offset, length;  // of the data last read
};
uint32_t BlockFileOpen(BlockFile** file, const char* path, uint16_t mode);
uint32_t BlockFileClose(BlockFile* file);
uint32_t BlockCreate(BlockFile* file, const char* name, uint32_t size, BlockBuffer** block);
uint32_t BlockRead(BlockFile* file, BlockBuffer* block, uint32_t offset, uint32_t size,
                   uint8_t** data);
uint32_t BlockWrite(BlockFile* file, BlockBuffer* block);
uint32_t BlockRelease(BlockFile* file, BlockBuffer* block);
uint32_t BlockFileSize(BlockFile* file, uint32_t* size);
static inline uint32_t KkcLockHook(void) { return 0; }

// ---- Reading key codes -----------------------------------------------------
enum : uint8_t { KEY_DAKUTEN = 114, KEY_HANDAKUTEN = 115, KEY_VU = 180 };
// One character of Shift-JIS text (with a following small ゃゅょ or ゛ when
// they combine) to its code: bytes used, or 0 when it has none. system maps
// ぢ to じ and づ to ず as the system dictionaries key them.
int KeyCodeOf(const uint8_t* s, int length, uint8_t* code, int system);
// A whole reading; the number of codes, or -1 when a character has none or
// more than capacity codes would be needed.
int KeyFromText(const char* text, int length, uint8_t* codes, int capacity, int system);
// Codes back to Shift-JIS: bytes written (at most 4 per code), -1 for a code
// without a character.
int KeyToText(const uint8_t* codes, int count, char* out, int capacity);

// ---- Words -----------------------------------------------------------------
enum : uint16_t { SRC_KANA = 0, SRC_SYSTEM = 1, SRC_USER = 2, SRC_LEARN1 = 3, SRC_LEARN2 = 4 };
enum : uint32_t { KKC_TEXT_MAX = 64, KKC_BMAX = 8, KKC_CMAX = 4 };
struct KkcBItem {
    uint8_t code;
    uint8_t pad;
    uint16_t value;
};
struct KkcCItem {
    uint8_t flags;  // bits 2 and 4
    uint8_t kase;
    uint16_t value;
};
struct KkcWord {
    KkcWord* next;
    uint32_t attributes;  // types 1-24 in the first three bytes
    uint8_t cls;
    uint8_t priority;
    uint16_t attrWord;
    uint16_t source;
    uint16_t start;          // character index (set by the engine)
    uint16_t length;         // characters (set by the engine)
    uint16_t readingLength;  // bytes of reading
    uint16_t textLength;
    uint16_t bCount, cCount;
    char text[KKC_TEXT_MAX];
    KkcBItem b[KKC_BMAX];
    KkcCItem c[KKC_CMAX];
};
KkcWord* KkcNewWord(void);
void KkcFreeWords(KkcWord* list);
// Connection type t (1-24) in a word's attributes.
static inline int KkcHasType(uint32_t attributes, int t) {
    return (attributes >> ((t - 1) / 8 * 8 + 7 - (t - 1) % 8)) & 1;
}
static inline uint32_t KkcTypeBit(int t) { return 1u << ((t - 1) / 8 * 8 + 7 - (t - 1) % 8); }

enum : uint32_t { MATCH_EXACT = 0x10000000, MATCH_PREFIX = 0x20000000, MATCH_BEGINS = 0x80000000 };

// ---- System dictionaries ---------------------------------------------------
enum : uint32_t { DICT_MAX = 16, DICT_KEY_MAX = 31, DICT_FIXED = 3 };
struct DictProfileEntry {
    uint32_t reserved;
    char* path;
};
struct DictProfile {
    char* description;
    uint16_t count;
    DictProfileEntry* entries;
};
struct SysDict {
    char* path;
    BlockFile* file;
    BlockBuffer* indexBlock;
    uint8_t* index;
    uint32_t indexSize;
    BlockBuffer* monoBlock;
    uint8_t* mono;
    BlockBuffer* polyBlock;
    uint8_t* poly;
    int32_t polyLoaded;  // block number in the buffer, -1 none
    uint32_t blockSize;
    uint8_t priority;  // 0 = entries carry their own
    uint8_t open;
    // From the INDEX header and sections.
    uint8_t format, flags;
    uint16_t firstData, dataBlocks;
    uint16_t monoBlockNo, monoSize;
    uint16_t polyFirst, polyCount;
    uint8_t width;
    uint8_t monoMin, monoMax, polyMin, polyMax, longest;
    uint8_t monoNone[32], polyNone[32];
    uint32_t keyTableOffset;  // within index
};
struct SysDictTable {
    uint16_t count;
    SysDict dicts[DICT_MAX];
    DictProfile* profile;
};
struct LrnRecord;
struct UwlRecord;
#pragma pack(push, 1)
struct KkcDictionarySet {
    char tag[8];
    SysDictTable* system;
    LrnRecord* learning;
    UwlRecord* user;
};
static_assert(sizeof(KkcDictionarySet) == 20);
#pragma pack(pop)
int KkcCheckSet(const KkcDictionarySet* set);

uint32_t DictLoadProfile(const char* path, DictProfile** profile);
void DictFreeProfile(DictProfile* profile);
uint32_t DictSetProfile(KkcDictionarySet* set, DictProfile* profile);
uint32_t DictOpenSystem(KkcDictionarySet* set);
uint32_t DictCloseSystem(KkcDictionarySet* set);
// Appends word records for the reading (Shift-JIS) to *list. kind 1 or 2.
uint32_t DictLookup(KkcDictionarySet* set, const char* reading, int length, uint32_t match,
                    int kind, KkcWord** list);
// Checks a dictionary's INDEX (size bytes at index): 0 or 11.
uint32_t DictCheckIndex(const uint8_t* index, uint32_t size, SysDict* out);
// Decodes one entry at p (n bytes left) into a word; bytes used, 0 when damaged.
uint32_t DictDecodeEntry(const uint8_t* p, uint32_t n, KkcWord* word, int* usable, int kind);

// ---- Learning dictionary and user word list --------------------------------
uint32_t LrnOpen(KkcDictionarySet* set, const char* name);
uint32_t LrnClose(KkcDictionarySet* set);
uint32_t UwlOpen(KkcDictionarySet* set, const char* name);
uint32_t UwlClose(KkcDictionarySet* set);
uint32_t LrnLookup(KkcDictionarySet* set, const char* reading, int length, uint32_t match, int kind,
                   KkcWord** list);
uint32_t UwlLookup(KkcDictionarySet* set, const char* reading, int length, uint32_t match, int kind,
                   KkcWord** list);
uint32_t LrnAdd(KkcDictionarySet* set, const char* reading, int length, const char* text,
                int textLength);
// Name stored by KkcLoadProfile, opened by KkcOpenDictionaries.
// The learning file's replacement (lrn_save.cpp): LrnReplaceFile writes the
// whole new content beside the file and moves it into place; LrnRecover,
// before an open, puts back an old file left aside by a replacement that
// stopped. g_lrnSaveStopAfter >= 0 stops a replacement dead after that many
// file operations (for the tests of a writer killed at each step).
uint32_t LrnReplaceFile(const char* name, const uint8_t* data, uint32_t size);
void LrnRecover(const char* name);
extern int g_lrnSaveStopAfter;
uint32_t LrnSetName(KkcDictionarySet* set, const char* name);
uint32_t UwlSetName(KkcDictionarySet* set, const char* name);
int LrnHasName(KkcDictionarySet* set);
const char* LrnName(KkcDictionarySet* set);
const char* UwlName(KkcDictionarySet* set);
int UwlHasName(KkcDictionarySet* set);

// ---- Kanji numerals --------------------------------------------------------
uint32_t KkcNumeral(const char* number, int length, int style, char* out, int* outLength);
int KkcNumeralDigits(const char* s, int length, int style, char* out);
int KkcNumeralPositional(const char* digits, int length, int style, char* out);
// Checks a reading: 1 when it is a number (digits, "、", "，", "．").
int KkcIsNumber(const char* s, int length);
// Candidate texts of a number reading in the offered styles, each distinct
// once; out holds count texts of up to KKC_NUMERAL_MAX bytes.
enum : int { KKC_NUMERAL_MAX = 4 * 62 + 2 };
int KkcNumeralCandidates(const char* s, int length, char out[][KKC_NUMERAL_MAX], int* lengths);

// ---- Grammar ---------------------------------------------------------------
struct KkcEndingSource {
    uint8_t group;
    const char* text;
    uint8_t form, adjust;
};
extern const KkcEndingSource g_kkcEndingSource[];
extern const int g_kkcEndingSourceCount;
struct KkcEnding {
    uint8_t codes[6];  // key codes of its characters, first to last
    uint8_t count;
    uint8_t form;
    uint8_t adjust;
    uint8_t group;
    char text[16];  // Shift-JIS
    uint8_t textLength;
};
extern const KkcEnding* g_kkcEndings;
extern int g_kkcEndingCount;
// Endings whose last character has the key code: indexes into g_kkcEndings.
const uint16_t* KkcEndingsFor(uint8_t code, int* count);
int KkcGroupAccepts(int group, int code);
int KkcGroupCost(int group, int code);
int KkcWordCost(const KkcWord* w);
uint8_t KkcStartClassOf(int cls, int type);
uint8_t KkcEndClassOfWord(int cls, int type);
uint8_t KkcEndClassOfForm(int form);
uint8_t KkcParticleCode(int firstForm, int lastForm);
struct KkcNode;
int KkcConnectionCost(const KkcNode* x, const KkcNode* y);
int KkcCollocation(const KkcNode* x, const KkcNode* y, int adjacent);
int KkcEndValue(int endClass, int nextClass, int exact);
int KkcAcceptWord(const KkcWord* w, int t, int firstEnding);
// Start-context words for the class of the character before the input.
int KkcStartContext(int before, KkcWord* out /* [2] */);
int KkcCharClass(const char* s);

// ---- Conversion core -------------------------------------------------------
struct KkcNode {
    KkcNode* next;
    uint16_t start, length;
    uint8_t startClass, endClass;
    int16_t cost;
    uint16_t type;
    uint8_t particle;
    uint8_t voice;
    KkcWord* word;
    uint16_t endingTextSize;
    uint16_t endingChars;
    int16_t firstEnding;  // index, -1 none
    char endingText[48];
};
struct KkcResult {
    KkcResult* next;
    uint16_t readingLength, textLength, stemLength, wordTextLength, wordClass, type;
    char reading[256];
    char text[256];
};
struct KkcCandidate {
    char text[256];
    uint16_t textLength, wordTextLength, wordClass, type, stemLength;
    int rank, cost;
};
enum : int { KKC_INPUT_MAX = 240, KKC_CLAUSE_MAX = 62, KKC_PATH_MAX = 6 };
struct KkcEngine;
// The context a caller holds is a record of 1,092 bytes; what the engine
// keeps in it comes first and the rest is reserved.
struct KkcContextFields {
    KkcDictionarySet* set;
    uint16_t options;
    uint8_t keep;
    char reading[KKC_CLAUSE_MAX + 2];
    uint16_t readingLength;
    uint16_t cursor;
    uint8_t cursorSet;
    uint8_t final;
    uint8_t before, after;  // character classes around the text
    KkcResult* results;     // clauses found by the current conversion
    KkcResult* previous;    // clauses of the last conversion, for reuse
    KkcCandidate* candidates;
    int candidateCount;
    int browseKind;
    int browseIndex;
    char browseReading[KKC_CLAUSE_MAX + 2];
    // A conversion given in steps (calls that are not final): the text whose
    // clauses were fixed so far (they wait in results), and the last fixed
    // clause when it ends inside a kana run, which the next step goes on
    // after.
    char stepText[KKC_INPUT_MAX];
    uint16_t stepBytes;
    uint8_t stepHasNode;
    KkcNode stepNode;
    KkcWord stepWord;
};
enum : uint32_t { KKC_CONTEXT_SIZE = 1092 };
struct KkcContext : KkcContextFields {
    uint8_t reserved[KKC_CONTEXT_SIZE - sizeof(KkcContextFields)];
};
static_assert(sizeof(KkcContext) == KKC_CONTEXT_SIZE);
// Converts text (length bytes) into result clauses appended to context->results.
// A run that is not final fixes only the clauses the text known so far
// decides, and answers in *fixed the bytes they cover (2 when none).
uint32_t KkcConvertRun(KkcContext* context, const char* text, int length, int cursor, int final,
                       int* fixed);
uint32_t KkcClauseCandidates(KkcContext* context, const char* reading, int length, int kind,
                             KkcCandidate** out, int* count);
void KkcFreeResults(KkcResult* r);
