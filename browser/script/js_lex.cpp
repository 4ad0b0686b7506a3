// The lexer: the next token of a page script at the engine's cursor,
// interned in the page's atom table. Blanks, line ends and comments are
// passed over (line ends counted), operators are read longest first, and
// the script element's end tag ends the text.
#include <string.h>

#include "js.h"
#include "js_parse_internal.h"

static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A comment to the end of its line or of the source, whichever comes
// first: p is left there. A script element's source ends at its end tag, so
// "//--></SCRIPT>" on one line still ends the script.
static const char* SkipLineComment(const JsCompiler* compiler, const char* p) {
    const char* end =
        compiler->sourceEnd && compiler->sourceEnd >= p ? compiler->sourceEnd : nullptr;
    while (*p && *p != '\r' && *p != '\n' && *p != 0x1A && p != end) p++;
    return p;
}

// A comment from behind its "/*" to behind its "*/", or to a 1Ah or the end
// of the text; its line feeds are counted.
static const char* SkipBlockComment(JsCompiler* compiler, const char* p) {
    for (;;) {
        if (!*p || *p == 0x1A) return p;
        if (p[0] == '*' && p[1] == '/') return p + 2;
        if (*p++ == '\n') JsLexCountLine(compiler, p);
    }
}

// An operator or punctuation token at p, longest first: its length.
static uint32_t OperatorLength(const char* p) {
    const char c = p[0], d = p[1];
    switch (c) {
        case '!':
        case '%':
        case '*':
        case '=':
        case '^':
        case '/': return d == '=' ? 2 : 1;
        case '&':
        case '|':
        case '+':
        case '-': return d == c || d == '=' ? 2 : 1;
        case '<':
            if (d == '=') return 2;
            if (d == '<') return p[2] == '=' ? 3 : 2;
            return 1;
        case '>':
            if (d == '=') return 2;
            if (d != '>') return 1;
            if (p[2] == '=') return 3;
            if (p[2] == '>') return p[3] == '=' ? 4 : 3;
            return 2;
        default: return 1;
    }
}

// The end tag behind "</" at p: the seven characters after it (fewer when
// the text or the script's source ends first) must be "script" in any case
// and a ">", blank or line end.
static bool IsScriptEndTag(const JsCompiler* compiler, const char* p) {
    const char* limit = nullptr;
    if (compiler->sourceEnd && p < compiler->sourceEnd) limit = compiler->sourceEnd;
    char seven[8] = {0};
    const char* s = p + 2;
    for (int i = 0; i < 7; i++) {
        if ((limit && s + i >= limit) || !s[i]) break;
        char ch = s[i];
        if (ch >= 'A' && ch <= 'Z') ch = (char)(ch - 'A' + 'a');
        seven[i] = ch;
    }
    const char last = seven[6];
    return memcmp(seven, "script", 6) == 0 &&
           (last == '>' || last == ' ' || last == '\r' || last == '\n');
}

static JsAtom* InternLiteral(Frame* frame, const char* text, uint32_t kind, uint16_t cls) {
    JsHashTable* table = JsAtomTable(frame);
    if (!table) {
        if (!JsInitAtoms(frame)) return nullptr;
        table = JsAtomTable(frame);
        if (!table) return nullptr;
    }
    if (JsAtom* atom = JsAtomLookup(table, text, kind)) return atom;
    JsAtom* atom = JsAtomAdd(frame, table, text, kind);
    if (atom) atom->id = cls;  // a literal's id is its class
    return atom;
}

void JsNextToken(JsCompiler* compiler) {
    if (!compiler) return;
    if (compiler->state == JSCS_END_TAG || compiler->state == JSCS_BEYOND_END ||
        compiler->state == JSCS_ERROR || !g_Js.cursor) {
        g_Js.token = JSTOK_EOF;
        return;
    }
    const char* p = g_Js.cursor;
    const char* end = p;
    uint16_t cls = JSTOK_START;
    uint32_t kind = JSA_NAME;
    JsTokenText text{};
    for (;;) {
        compiler->tokenStart = p;
        const char c = *p;
        if (!c) {
            cls = JSTOK_EOF;
            break;
        }
        if (c == '\t' || c == '\r') {
            p++;
            compiler->previousToken = JSTOK_START;
            continue;
        }
        if (c == '\n') {
            p++;
            JsLexCountLine(compiler, p);
            compiler->previousToken = JSTOK_START;
            continue;
        }
        if (c == ' ' || c == 0x1A) {
            p++;
            continue;
        }
        if (c == '/' && (p[1] == '/' || p[1] == '*')) {
            p = p[1] == '/' ? SkipLineComment(compiler, p) : SkipBlockComment(compiler, p + 2);
            compiler->previousToken = JSTOK_START;
            continue;
        }
        if (c == '<' && p[1] == '!' && p[2] == '-' && p[3] == '-') {
            p = SkipLineComment(compiler, p);
            compiler->previousToken = JSTOK_START;
            continue;
        }
        if (c == '<' && p[1] == '/') {
            if (IsScriptEndTag(compiler, p)) {
                compiler->state = JSCS_END_TAG;
                cls = JSTOK_EOF;
            } else {
                JsCompileError(compiler, "not an end script tag! ");
                cls = JSTOK_ERROR;
            }
            break;
        }
        if (c == '"' || c == '\'') {
            cls = JsLexScanString(compiler, p, &end, &text);
            kind = JSA_STRING;
            break;
        }
        if (c == '.' ? IsDigit(p[1]) : !JsLexIsDelimiter((uint8_t)c)) {
            cls = JsLexScanWord(compiler, p, &end);
            if (cls != JSTOK_ERROR) {
                kind = cls == JSTOK_START ? JSA_NAME : JSA_NUMBER;
                if (!JsTokenSet(&text, p, (uint32_t)(end - p))) {
                    JsCompileError(compiler, "Out of Memory.");
                    cls = JSTOK_ERROR;
                }
            }
            break;
        }
        const uint32_t n = OperatorLength(p);
        JsTokenSet(&text, p, n);  // fits the local buffer
        end = p + n;
        cls = JSTOK_OPERATOR;
        break;
    }

    JsAtom* atom = nullptr;
    uint16_t id = JSTOK_EOF;
    if (cls == JSTOK_EOF || cls == JSTOK_ERROR) {
        atom = JsAtomIntern(compiler->frame, "__EOF", JSA_NAME);
        end = p;
    } else if (cls == JSTOK_START || cls == JSTOK_OPERATOR) {
        atom = JsAtomIntern(compiler->frame, text.text, JSA_NAME);
        if (atom) id = atom->id;
    } else {
        atom = InternLiteral(compiler->frame, text.text, kind, cls);
        if (atom) id = cls;
    }
    JsTokenFree(&text);
    if (!atom && cls != JSTOK_EOF && cls != JSTOK_ERROR) {
        // The table had no room (the box is shown): the compile stops.
        if (compiler->state != JSCS_BEYOND_END) compiler->state = JSCS_ERROR;
        id = JSTOK_EOF;
        end = p;
    }
    compiler->atom = atom;
    if (id == JSTOK_NAME_RESERVED) {
        JsCompileError(compiler, "Reserved word!");
        id = JSTOK_EOF;
    }
    // Two names or literals with only blanks between them.
    const uint16_t previous = compiler->previousToken;
    const bool previousWord = (previous < 600 || previous > 800) && previous != JSTOK_FUNCTION;
    const bool newWord = (id < 600 || id > 800) && id != JSTOK_FUNCTION;
    if (previousWord && newWord && compiler->state != JSCS_ERROR &&
        compiler->state != JSCS_BEYOND_END) {
        JsCompileError(compiler, "Missing semicolon");
        id = JSTOK_EOF;
    }
    if (compiler->state == JSCS_ERROR || compiler->state == JSCS_BEYOND_END) {
        id = JSTOK_EOF;
        end = p;
    }
    compiler->previousToken = id;
    g_Js.token = id;
    g_Js.cursor = end;
}
