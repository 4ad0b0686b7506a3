// The lexer's scanners of names, numbers and string literals, the token text
// buffer, the character table and the line count.
#include <string.h>

#include "doc_frame.h"
#include "doc_parser.h"
#include "js.h"
#include "js_parse_internal.h"
#include "vu_codepage.h"
#include "vu_heap.h"

// The 32 characters that the scan tells apart; every other byte is "other".
static const char kTable[32] = {0,   '\t', '\n', '\r', 0x1A, ' ', '!', '"', '%', '&', '\'',
                                '(', ')',  '*',  '+',  ',',  '-', '.', '/', ':', ';', '<',
                                '=', '>',  '?',  '[',  ']',  '^', '{', '}', '|', '~'};

// The table holds the zero byte and memchr covers all 32 entries, so the text's terminator is a
// delimiter too. The period is left out because its meaning depends on what surrounds it: callers
// test for it themselves.
bool JsLexIsDelimiter(uint8_t byte) { return byte != '.' && memchr(kTable, byte, 32) != nullptr; }

bool JsLexIsLead(uint8_t byte) { return VuIsLeadByte(byte) != 0; }

// Frees what t held first, so t must start out zeroed and from must not point into t's own heap
// text. The comparison leaves room for the terminator: with a 64-byte buffer, 63 characters stay
// local and 64 go to the heap. On failure t->text stays null.
bool JsTokenSet(JsTokenText* t, const char* from, uint32_t n) {
    JsTokenFree(t);
    if (n < sizeof t->local) {
        t->text = t->local;
    } else {
        t->heap = (char*)VuAlloc(n + 1);
        if (!t->heap) return false;
        t->text = t->heap;
    }
    memcpy(t->text, from, n);
    t->text[n] = 0;
    return true;
}

// Clearing both pointers makes a repeated call harmless, also on a token that was never set.
void JsTokenFree(JsTokenText* t) {
    if (t->heap) VuFree(t->heap);
    t->heap = nullptr;
    t->text = nullptr;
}

// Two line starts are kept so that an error box can quote the previous line with the current one.
void JsLexCountLine(JsCompiler* compiler, const char* afterFeed) {
    compiler->previousLineStart = compiler->lineStart;
    compiler->lineStart = afterFeed;
    if (compiler->frame && compiler->frame->parserState) compiler->frame->parserState->lineNumber++;
}

static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
static bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
static bool IsHexLetter(char c) { return (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

static uint16_t Fail(JsCompiler* compiler, const char* message) {
    JsCompileError(compiler, message);
    return JSTOK_ERROR;
}

// cls is both the scan's state and its result: each round takes a character the class allows,
// perhaps changing the class, then looks at the next one. "1.5" goes from integer to decimal point
// at the period. A name stays JSTOK_START; *end is written only on success.
uint16_t JsLexScanWord(JsCompiler* compiler, const char* p, const char** end) {
    const char* q = p;
    uint16_t cls = JSTOK_START;
    if (*q == '.') {  // a number that begins with its decimal point
        cls = JSTOK_DECIMAL_POINT;
        q++;
    }
    for (;;) {
        const char c = *q;
        // Behind a leading period this is already 1, so the 5 of ".5" is taken as a further digit
        // and the class stays.
        const uint32_t len = (uint32_t)(q - p);
        if (len == 0) {
            // A leading zero is octal only for now: a following 8, 9, x or period can still change
            // the class.
            if (c == '0')
                cls = JSTOK_OCTAL;
            else if (IsDigit(c))
                cls = JSTOK_INTEGER;
            else if (!(IsLetter(c) || c == '_' || c == '$'))
                return Fail(compiler, "invalid character");
            q++;
        } else if (cls == JSTOK_START) {
            // A name: letters, digits, the underscore and the dollar sign.
            if (!(IsLetter(c) || IsDigit(c) || c == '_' || c == '$'))
                return Fail(compiler, "invalid character");
            q++;
        } else if (c >= '0' && c <= '7') {
            q++;
        } else if (c == '8' || c == '9') {
            if (cls == JSTOK_OCTAL) {
                // In "078" the 8 comes at offset 2, behind a digit already taken as octal.
                if (len != 1) return Fail(compiler, "Invaid octal number");
                cls = JSTOK_INTEGER;  // 08 and 09 are decimal
            }
            q++;
        } else if (c == 'x') {
            if (cls != JSTOK_OCTAL || len != 1) return Fail(compiler, "get token error");
            cls = JSTOK_HEX;
            q++;
        } else if ((c == 'E' || c == 'e') && cls != JSTOK_HEX) {
            // c is not the terminator, so q[1] is still within the text.
            const char after = q[1];
            const bool signOrDigit = after == '+' || after == '-' || IsDigit(after);
            if (cls == JSTOK_DECIMAL_EXPONENT) return Fail(compiler, "get token error");
            if (signOrDigit &&
                (cls == JSTOK_INTEGER || cls == JSTOK_OCTAL || cls == JSTOK_DECIMAL_POINT)) {
                cls = JSTOK_DECIMAL_EXPONENT;
                // A sign must be taken here: it is a delimiter, and the check below would end
                // "1e+5" behind the e.
                q += 2;  // the sign or digit goes with it
            } else if (cls == JSTOK_INTEGER || cls == JSTOK_OCTAL) {
                return Fail(compiler, "get token error");
            } else {
                q++;
            }
        } else if (IsHexLetter(c)) {
            if (cls == JSTOK_INTEGER || cls == JSTOK_OCTAL || cls == JSTOK_DECIMAL_EXPONENT)
                return Fail(compiler, "Missing semicolon");
            q++;  // a digit of a hexadecimal number, else a letter
        } else if (IsLetter(c) || c == '_' || c == '$') {
            if (cls == JSTOK_INTEGER || cls == JSTOK_HEX || cls == JSTOK_OCTAL)
                return Fail(compiler, "get token error");
            q++;
        } else {
            return Fail(compiler, "invalid character");
        }
        // The next character decides whether the token goes on.
        const char next = *q;
        if (next == '.') {
            const uint32_t n = (uint32_t)(q - p);
            // "0." becomes a decimal, but a longer octal such as "017" ends before the period.
            if (cls == JSTOK_INTEGER || (cls == JSTOK_OCTAL && n == 1)) {
                cls = JSTOK_DECIMAL_POINT;
                q++;
                if (JsLexIsDelimiter((uint8_t)*q)) break;  // a semicolon among them
                if (*q == '.') return Fail(compiler, "get token error");
                continue;
            }
            if (cls == JSTOK_DECIMAL_POINT) return Fail(compiler, "get token error");
            break;
        }
        if (JsLexIsDelimiter((uint8_t)next)) break;
    }
    *end = q;
    return cls;
}

uint16_t JsLexScanString(JsCompiler* compiler, const char* p, const char** end, JsTokenText* t) {
    const char quote = *p;
    const char* s = p + 1;
    const char* q = s;
    for (;;) {
        const char c = *q;
        if (c == quote) break;
        // A literal cannot run over a line end, so a missing quote is noticed on its own line.
        if (c == 0 || c == '\r' || c == '\n' || c == 0x1A) return Fail(compiler, "Missing \"  ");
        // Tested before the backslash, since a second byte may equal a backslash or the quote. The
        // q[1] test keeps a lone lead byte from carrying the scan past the terminator.
        if (JsLexIsLead((uint8_t)c) && q[1]) {
            q += 2;
        } else if (c == '\\' && (q[1] == quote || q[1] == '\\')) {
            // Skipping backslash pairs whole lets the quote behind an escaped backslash close the
            // literal. Other escapes need no care here, as their next character cannot end it.
            q += 2;
        } else {
            q++;
        }
    }
    if (!JsTokenSet(t, s, (uint32_t)(q - s))) return Fail(compiler, "Out of Memory.");
    // Escapes are decoded in the token's copy, leaving the script's source untouched. On failure
    // the caller still frees that copy.
    if (!JsUnescape(t->text)) return Fail(compiler, "Octal escape too large");
    *end = q + 1;
    return JSTOK_STRING;
}
