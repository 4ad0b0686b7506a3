// The engine's compile entries: a frame's compiler prepared for a script
// element, a handler or a text, texts compiled into units, the Function
// constructor's parameter texts, and a page's script element run at once.
#include <string.h>

#include "br_frame.h"
#include "doc_frame.h"
#include "js.h"
#include "js_entry_internal.h"
#include "vu_heap.h"

namespace {

const char kScriptName[] = "##nimbro";  // the units of a page's script elements
const char kTextName[] = "##text";      // "javascript:" URLs, timers, eval, Function

uint8_t lower(uint8_t c) { return c >= 'A' && c <= 'Z' ? (uint8_t)(c | 0x20) : c; }

// The "</script" end tag in the text, followed by ">", a blank, CR or LF:
// null when the text ends first. The nine characters are read only while
// the text goes on.
const char* findEndTag(const char* text) {
    static const char kTag[] = "</script";
    for (const char* p = strstr(text, "</"); p; p = strstr(p + 2, "</")) {
        int32_t k = 0;
        while (k < 8 && p[k] && lower((uint8_t)p[k]) == (uint8_t)kTag[k]) k++;
        if (k < 8) {
            if (!p[k]) return nullptr;
            continue;
        }
        const char c = p[8];
        if (!c) return nullptr;
        if (c == '>' || c == ' ' || c == '\r' || c == '\n') return p;
    }
    return nullptr;
}

void forgetUnit(Frame* frame, CompileUnit* unit) {
    JsFrameState* s = frame->script;
    if (!s || !unit) return;
    // The units are packed: the walk keeps the unit before.
    CompileUnit* before = nullptr;
    for (CompileUnit* u = s->units; u; before = u, u = u->next)
        if (u == unit) {
            if (before)
                before->next = unit->next;
            else
                s->units = unit->next;
            unit->next = nullptr;
            return;
        }
}

// Tokens until the end of the text, an end tag or an error.
void compileTokens(JsCompiler* c) {
    for (;;) {
        JsNextToken(c);
        if (g_Js.token == JSTOK_EOF || c->state >= JSCS_END_TAG) break;
        JsParseProgram(c);
        if (c->state >= JSCS_BEYOND_END) break;
    }
}

// A token that may name a parameter: a predefined name ("name", "value",
// "length"...) or a name of its own, not a keyword, reserved word,
// operator or literal.
bool isParameterName(uint16_t id) {
    enum : uint16_t { kFunction = 122, kThis = 128 };
    if (id >= JSTOK_FIRST_NAME) return true;
    return id < JSTOK_NAME_RESERVED - 1 && id != kFunction && id != kThis;
}

void setSource(JsCompiler* c, const char* text, const char* end) {
    c->state = JSCS_NORMAL;
    c->sourceStart = text;
    c->tokenStart = text;
    c->sourceEnd = end;
    c->previousLineStart = text;
    c->lineStart = text;
    c->previousToken = JSTOK_START;
    g_Js.cursor = text;
}

CompileUnit* endCompile(Frame* frame, JsCompiler* c, bool valueFlag) {
    return JsEndUnit(frame, c, valueFlag, false);
}

}  // namespace

// A compile is under way while a frame's compiler has a unit begun (a
// compile error's box runs a modal loop, in which timers and change events
// must not start another on the same compiler).
bool JsCompiling(void) {
    for (Frame* f = g_TopFrame; f; f = BrNextFrame(f))
        if (f->script && f->script->compiler && f->script->compiler->unit) return true;
    return false;
}

bool JsBeginCompile(Frame* frame, LayoutElement* element, bool firstCompile, bool returnAllowed,
                    uint8_t mode, const char* name, JsObject* owner, const char* source) {
    // The heap bound is told once per outermost run, and a compile outside
    // any run is one.
    if (g_Js.runDepth == 0) g_Js.heapReported = 0;
    JsFrameState* s = JsFrameScript(frame);
    if (!s) {
        JsReportError(JSE_NO_MEMORY, nullptr);
        return false;
    }
    if (!s->compiler) {
        s->compiler = (JsCompiler*)JsAlloc(sizeof(JsCompiler));
        if (!s->compiler) {
            JsReportError(JSE_NO_MEMORY, nullptr);
            return false;
        }
    }
    // The frame's names are the top frame's atoms.
    if ((firstCompile || !s->atoms) && !JsInitAtoms(frame)) return false;
    JsCompiler* c = s->compiler;
    c->mode = mode;
    c->frame = frame;
    c->element = element;
    c->returnAllowed = returnAllowed ? 1 : 0;
    c->parameterCounter = 0;
    c->name = name;
    c->atom = nullptr;
    if (!source) source = "";
    setSource(c, source, source + strlen(source));
    if (!JsBeginUnit(c, name, owner)) {
        JsReportError(JSE_NO_MEMORY, nullptr);
        return false;
    }
    if (mode == JSCM_SCRIPT && c->unit) {
        c->unit->next = s->units;
        s->units = c->unit;
    }
    return true;
}

bool JsBeginWindowHandler(Frame* frame, const char* attribute, JsObject* window) {
    return JsBeginCompile(frame, nullptr, false, true, JSCM_WINDOW_HANDLER, attribute, window, "");
}

bool JsBeginElementHandler(Frame* frame, LayoutElement* element, const char* attribute,
                           JsObject* object) {
    return JsBeginCompile(frame, element, false, true, JSCM_ELEMENT_HANDLER, attribute, object, "");
}

CompileUnit* JsCompileText(Frame* frame, const char* text, bool valueFlag) {
    JsFrameState* s = frame ? frame->script : nullptr;
    if (!s || !s->compiler) return nullptr;
    JsCompiler* c = s->compiler;
    if (!text) text = "";
    setSource(c, text, text + strlen(text));
    compileTokens(c);
    return endCompile(frame, c, valueFlag);
}

CompileUnit* JsRunText(Frame* frame, const char* text) {
    if (!JsBeginCompile(frame, nullptr, false, false, JSCM_TEXT, kTextName, nullptr, text))
        return nullptr;
    return JsCompileText(frame, text, false);
}

CompileUnit* JsCompileTexts(Frame* frame, const char* const* texts, uint32_t count,
                            bool returnAllowed) {
    const char* body = count ? texts[count - 1] : "";
    if (!body) body = "";
    if (!JsBeginCompile(frame, nullptr, false, returnAllowed, JSCM_TEXT, kTextName, nullptr, body))
        return nullptr;
    JsCompiler* c = frame->script->compiler;
    uint32_t parameters = 0;
    for (uint32_t i = 0; i + 1 < count; i++) {
        const char* text = texts[i] ? texts[i] : "";
        // One name token, nothing else: a parameter.
        setSource(c, text, text + strlen(text));
        c->state = JSCS_PARAMETERS;
        JsNextToken(c);
        JsAtom* atom = c->atom;
        const uint16_t id = g_Js.token;
        if (c->state == JSCS_ERROR) break;
        // What follows is only looked at: two names in a row are no error
        // here.
        c->previousToken = JSTOK_START;
        JsNextToken(c);
        const bool single = g_Js.token == JSTOK_EOF && c->state != JSCS_ERROR;
        if (c->state == JSCS_ERROR) break;
        if (single && atom && isParameterName(id)) {
            if (!JsAddParameter(c, atom)) {
                c->state = JSCS_ERROR;
                break;
            }
            parameters++;
        }
    }
    if (c->state == JSCS_ERROR) return endCompile(frame, c, returnAllowed);
    c->parameterCounter = parameters;
    JsSetParameterCount(c, parameters);
    setSource(c, body, body + strlen(body));
    compileTokens(c);
    return endCompile(frame, c, returnAllowed);
}

bool JsRunScriptBlock(const char* text, Frame* frame, const char** position) {
    if (position) *position = nullptr;
    if (!text || !frame) return false;
    // A frame without a window object (it could not be made) runs nothing:
    // the script is passed over.
    if (!JsWindowOf(frame)) {
        const char* end = findEndTag(text);
        if (position) *position = end;
        return end != nullptr;
    }
    if (!JsBeginCompile(frame, nullptr, false, false, JSCM_SCRIPT, kScriptName, nullptr, text))
        return false;
    JsCompiler* c = frame->script->compiler;
    CompileUnit* begun = c->unit;
    const char* end = findEndTag(text);
    if (!end) {
        // Not run: the parser reads the script again when more has come.
        forgetUnit(frame, begun);
        c->state = JSCS_ERROR;
        endCompile(frame, c, false);
        return false;
    }
    setSource(c, text, end);
    compileTokens(c);
    const bool beyond = c->state == JSCS_BEYOND_END;
    if (beyond) c->state = JSCS_ERROR;
    forgetUnit(frame, begun);
    CompileUnit* unit = endCompile(frame, c, false);
    if (beyond) {
        if (unit) JsFreeUnit(unit);
        return false;
    }
    if (unit) {
        // The units being run, newest first, while this one runs.
        JsFrameState* s = frame->script;
        unit->next = s->units;
        s->units = unit;
        JsRun(frame, unit, nullptr);
        // The run may have released the frame's state (the page went).
        if (JsFrameAlive(frame) && frame->script) forgetUnit(frame, unit);
        JsFreeUnit(unit);
    }
    if (position) *position = end;
    return true;
}

void JsFreeCode(Frame* frame, CompileUnit* unit) {
    (void)frame;
    if (unit) JsFreeUnit(unit);
}
