// The compiler's own calls between its files: the lexer's scanners, the
// token text buffer, and the parser's grammar levels.
#pragma once
#include <stdint.h>

#include "js.h"

// Token ids the lexer and the parser test (the predefined table's ids).
enum : uint16_t {
    JSTOK_FUNCTION = 122,
    JSTOK_THIS = 128,
    JSTOK_INC = 602,
    JSTOK_MINUS = 603,
    JSTOK_DEC = 604,
    JSTOK_AND = 609,
    JSTOK_OR = 610,
    JSTOK_NOT = 611,
    JSTOK_BIT_AND = 612,
    JSTOK_BIT_NOT = 613,
    JSTOK_BIT_OR = 614,
    JSTOK_BIT_XOR = 615,
    JSTOK_EQ = 630,
    JSTOK_NE = 631,
    JSTOK_GT = 632,
    JSTOK_GE = 633,
    JSTOK_LT = 634,
    JSTOK_LE = 635,
    JSTOK_NEW = 636,
    JSTOK_DELETE = 637,
    JSTOK_TYPEOF = 638,
    JSTOK_VOID = 639,
    JSTOK_LPAREN = 640,
    JSTOK_RPAREN = 641,
    JSTOK_QUESTION = 642,
    JSTOK_COLON = 643,
    JSTOK_SEMICOLON = 644,
    JSTOK_DOT = 645,
    JSTOK_COMMA = 646,
    JSTOK_LBRACKET = 647,
    JSTOK_RBRACKET = 648,
    JSTOK_LBRACE = 649,
    JSTOK_RBRACE = 650,
    JSTOK_VAR = 651,
    JSTOK_WHILE = 652,
    JSTOK_IF = 653,
    JSTOK_ELSE = 654,
    JSTOK_WITH = 655,
    JSTOK_CONTINUE = 657,
    JSTOK_RETURN = 658,
    JSTOK_FOR = 659,
    JSTOK_IN = 660,
    JSTOK_BREAK = 662,
};

// Operation codes only the parser emits.
enum : uint16_t {
    JSOPC_END_WITH = 656,
    JSOPC_RETURN = 658,
    JSOPC_FOR_IN_STEP = 660,
    JSOPC_FOR_IN_START = 661,
    JSOPC_BREAK = 662,
    JSOPC_CALL = 663,
    JSOPC_JUMP_FALSE = 665,
    JSOPC_JUMP_TRUE = 666,
    JSOPC_JUMP = 667,
    JSOPC_INDEX = 668,
    JSOPC_MEMBER = 669,
    JSOPC_NEGATE = 670,
    JSOPC_PRE_INC = 671,
    JSOPC_PRE_DEC = 672,
    JSOPC_END_STATEMENT = 677,
    JSOPC_END_SCRIPT = 681,
};

// A token's text: short ones in the record itself, longer ones on the heap.
struct JsTokenText {
    char local[64];
    char* heap;
    char* text;  // local or heap; null when the heap had no room
};
// Copies n bytes (and a terminator) into the buffer; false when out of memory.
bool JsTokenSet(JsTokenText* t, const char* from, uint32_t n);
void JsTokenFree(JsTokenText* t);

// Whether the byte starts a double-byte character of the page's code page.
bool JsLexIsLead(uint8_t byte);
// Whether the byte ends a name or number (the 32-character table, less the
// full stop).
bool JsLexIsDelimiter(uint8_t byte);

// A name or number from p: its class (800 name, 801 to 805 numbers, 809 an
// error already reported) and *end behind it.
uint16_t JsLexScanWord(JsCompiler* compiler, const char* p, const char** end);
// A string literal whose opening quote is at p: its text unescaped in t,
// *end behind the closing quote; 806, or 809 after an error was reported.
uint16_t JsLexScanString(JsCompiler* compiler, const char* p, const char** end, JsTokenText* t);
// A line feed at p was passed: the line starts move and the page's line
// number is counted.
void JsLexCountLine(JsCompiler* compiler, const char* afterFeed);

// The parser's levels. Each starts at the current token and leaves the one
// behind what it parsed current; false when it failed (with a message when
// the compiler's state is 8, else nothing was emitted).
bool JsParseFunction(JsCompiler* compiler);
bool JsParseStatement(JsCompiler* compiler);
bool JsParseExpression(JsCompiler* compiler);  // the comma list
bool JsParseAssignment(JsCompiler* compiler);
bool JsParseVarList(JsCompiler* compiler, JsAtom** single);

// The current token and whether it names something (a predefined name or a
// name of 810 and up, not a keyword, operator or literal).
static inline uint16_t JsToken(void) { return g_Js.token; }
static inline bool JsIsNameToken(uint16_t id) { return id < 600 || id >= JSTOK_FIRST_NAME; }
static inline bool JsIsLiteralToken(uint16_t id) {
    return id >= JSTOK_DECIMAL_POINT && id <= JSTOK_STRING;
}
// Shows the message unless the compile has already stopped; always false.
bool JsParseFail(JsCompiler* compiler, const char* message);

// Nesting of the grammar (parentheses, unary operators, right-recursive
// operators, statements): a page cannot run the host's stack out.
enum : int32_t { JS_PARSE_DEPTH_LIMIT = 200 };
struct JsParseDepth {
    JsCompiler* compiler;
    bool ok;
    explicit JsParseDepth(JsCompiler* c);
    ~JsParseDepth();
};

// A function statement's finished unit made a compiled function on the
// frame's window under its name, with its prototype; false (and the box
// shown) when memory is short.
bool JsRegisterFunction(JsCompiler* compiler, CompileUnit* unit, const char* name);

// The loop being parsed: where "continue" jumps; null outside loops.
struct JsLoop {
    CodeNode* continueAt;
    JsLoop* outer;
};
extern JsLoop* g_JsLoop;
