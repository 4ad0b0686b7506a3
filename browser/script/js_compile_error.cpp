// The compile error box: the message with the page's line number and an
// excerpt of the source, shown once; the compile stops there.
#include <stdio.h>
#include <string.h>

#include "br_main.h"
#include "doc_frame.h"
#include "doc_parser.h"
#include "js.h"
#include "vu_heap.h"
#include "vu_msgbox.h"
#include "vu_types.h"

enum : uint32_t { EXCERPT_MAX = 80 };

// A line start the compiler keeps, when it lies inside this compile's source
// (a reused compiler may still hold one of an earlier text).
static const char* InSource(const JsCompiler* c, const char* p) {
    if (!p || !c->sourceStart || p < c->sourceStart) return c->sourceStart;
    if (c->sourceEnd && p > c->sourceEnd) return c->sourceStart;
    if (c->tokenStart && p > c->tokenStart) return c->sourceStart;
    return p;
}

// At most 80 bytes: for a script element the previous and the current line
// up to its line end, else the start of the source.
static void Excerpt(const JsCompiler* c, char* out) {
    out[0] = 0;
    const char* from = c->sourceStart;
    if (!from) return;
    const char* line = from;
    if (c->mode == JSCM_SCRIPT) {
        line = InSource(c, c->lineStart);
        from = InSource(c, c->previousLineStart);
        if (from > line) from = line;
    }
    uint32_t n = 0;
    for (const char* p = from; n < EXCERPT_MAX && *p; p++) {
        if (c->sourceEnd && p >= c->sourceEnd && c->mode != JSCM_SCRIPT) break;
        if (c->mode == JSCM_SCRIPT && p >= line && (*p == '\r' || *p == '\n')) break;
        out[n++] = *p;
    }
    out[n] = 0;
}

void JsCompileError(JsCompiler* compiler, const char* message) {
    if (!compiler || compiler->state == JSCS_BEYOND_END || compiler->state == JSCS_ERROR) return;
    g_Js.token = JSTOK_EOF;
    if (compiler->sourceEnd && compiler->tokenStart > compiler->sourceEnd) {
        compiler->state = JSCS_BEYOND_END;
        return;
    }
    char excerpt[EXCERPT_MAX + 1];
    Excerpt(compiler, excerpt);
    if (!message) message = "";
    const uint32_t size = (uint32_t)(strlen(message) + sizeof excerpt + 48);
    char* text = (char*)VuAlloc(size);
    if (text) {
        const ParserState* parser = compiler->frame ? compiler->frame->parserState : nullptr;
        if (compiler->mode == JSCM_TEXT)
            snprintf(text, size, "%s \n near :  %s\n", message, excerpt);
        else if (parser)
            snprintf(text, size, "%s \n near line %d : %s\n", message, (int)parser->lineNumber,
                     excerpt);
        else
            snprintf(text, size, "%s \n", message);
    }
    VuMessageBox(VU_HWND_DESKTOP, g_BrMain.frame, text ? text : message,
                 "Nimbro - JavaScript Error", 1, 0);
    VuFree(text);
    compiler->state = JSCS_ERROR;
    g_Js.token = JSTOK_EOF;
}
