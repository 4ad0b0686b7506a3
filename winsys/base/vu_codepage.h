// Code pages and double-byte text: the lead-byte table, byte kinds inside a
// string, character stepping, comparison and upper-casing, the Japanese
// line-breaking (kinsoku) rules and the double-byte-aware path helpers.
#pragma once
#include <stdint.h>

#include "vu_types.h"

// Lead-byte table (nonzero marks a lead byte) and the two line-break tables:
// characters that may not end a line, characters that may not begin one.
// All empty until start-up fills them (VuInitDbcsTables).
extern uint8_t g_vuLeadByteTable[256];
extern char g_vuLineEndTable[256];
extern char g_vuLineStartTable[256];

static inline int VuIsLeadByte(uint8_t b) { return g_vuLeadByteTable[b] != 0; }

// Byte kinds (VuQueryByteKind).
enum : int32_t {
    VU_BYTE_END = 0,     // the terminating zero
    VU_BYTE_SINGLE = 1,  // a single-byte character
    VU_BYTE_LEAD = 2,    // a lead byte that starts a character
    VU_BYTE_TRAIL = 3,   // the second byte of a double-byte character
};

// Code-page calls (anchor, code page and reserved arguments are not used).
int32_t VuQueryCodePage(AnchorBlock* anchor);
uint32_t VuCompareStrings(AnchorBlock* anchor, uint32_t codepage, uint32_t reserved, const char* s1,
                          const char* s2);
char* VuPrevChar(AnchorBlock* anchor, uint32_t codepage, uint32_t reserved, const char* start,
                 const char* pos);
char* VuNextChar(AnchorBlock* anchor, uint32_t codepage, uint32_t reserved, const char* pos);
uint32_t VuUpperChar(AnchorBlock* anchor, uint32_t codepage, uint32_t reserved, uint32_t ch);
uint32_t VuUpperString(AnchorBlock* anchor, uint32_t codepage, uint32_t reserved, char* s);

// Double-byte routines.
// Fills the tables from the three strings as they come from the message
// module (range pairs ended by a zero; the two kinsoku texts). Null strings
// leave their table empty. Start-up uses it; so do tests.
void VuSetDbcsTables(const char* ranges, const char* lineEnd, const char* lineStart);
int32_t VuQueryByteKind(const char* s, int32_t pos);
int32_t VuCanBreakLine(const char* s, int32_t pos);
int32_t VuFindLineBreak(const char* s, int32_t pos);
int32_t VuWordBreakProc(uint32_t reserved, const char* text, int32_t length, int32_t pos,
                        int32_t* start, int32_t* end, int32_t* next);
int32_t VuCopyWholeChars(uint32_t reserved, const char* src, int32_t srcLength, char* dst,
                         int32_t dstSize);
char* VuFindLastByte(const char* s, uint8_t byte);
char* VuFindDbcsChar(const char* table, uint32_t ch);
void VuSplitPath(const char* path, char* dir, char* name);
void VuJoinPath(char* dest, const char* dir, const char* name);
