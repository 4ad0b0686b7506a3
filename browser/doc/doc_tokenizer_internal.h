// What the tokenizer's files share: one call of HtmlParse on its working
// copy of a piece, and the steps the plain-text and HTML readers take.
#pragma once
#include <stdint.h>

#include "br_kanji.h"
#include "doc_parser.h"

enum : int32_t {
    TOKENIZER_TITLE_LIMIT = 499,       // a title keeps at most this many bytes
    TOKENIZER_TEXTAREA_LIMIT = 29999,  // and a textarea's text this many
    TOKENIZER_OPTION_LIMIT = 1023,     // and an option's text this many
    TOKENIZER_TAB = 8,
};

// One call of HtmlParse: the piece, converted to Shift-JIS under code page
// 932, in a zero-terminated working copy the readers may write into.
struct TokenizerRun {
    Frame* frame;
    ParserState* parser;
    TagRecord* tag;
    PresSpace* ps;
    char* text;
    int32_t length;
    bool last;
    bool japanese;  // code page 932
    bool stopped;   // a script left written text that goes before the rest
};

static inline bool HtmlIsLeadByte(uint8_t b) { return KanjiIsClass(b, KANJI_SJIS_FIRST) != 0; }

// HtmlDecodeEntity for a known code page.
int HtmlDecodeEntityIn(const char** cursor, bool japanese);

// The readers answer where they stopped (the length when everything was
// consumed), or -1 when memory ran out.
int32_t HtmlReadPlainText(TokenizerRun* run);
int32_t HtmlReadMarkup(TokenizerRun* run);

// The collected text as a text run (nothing when none was collected), and a
// line break with no gap; 0 ok, 1 out of memory.
int HtmlFlushText(Frame* frame, PresSpace* ps);
int HtmlAddLineBreak(Frame* frame, PresSpace* ps);
// The end of a line of preformatted text: its run and a break.
int HtmlEndPreformattedLine(Frame* frame, PresSpace* ps);
// Adds one character, or a double-byte one as two calls (the lead byte's
// call clears the double-byte position when the pair does not fit: the
// trail byte is then not added either). 0 ok, 1 out of memory.
int HtmlAddChar(TokenizerRun* run, uint8_t c);
int HtmlAddPair(TokenizerRun* run, uint8_t lead, uint8_t trail);

// Converts the working copy of a piece to Shift-JIS (code page 932). Answers
// false when the piece ends inside a sequence and must be handed back whole
// (never on the last piece, whose unfinished sequence is closed or dropped).
// Nothing is converted while the page's encoding is unknown and the piece
// is all 7-bit text without escapes.
struct TokenizerConversion {
    uint8_t encoding;  // 0 none, else KANJI_
    bool droppedLast;  // a lone EUC first byte ended the last piece
};
bool HtmlConvertPiece(TokenizerRun* run, TokenizerConversion* conversion);
// Where a position of the converted copy lies in the caller's data; -1
// when memory ran out.
int32_t HtmlUnconvertedOffset(const char* data, int32_t length, const TokenizerConversion* c,
                              int32_t offset);
