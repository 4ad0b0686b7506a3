// The Document class, as far as the page's scripts need it now: the arrays
// of the frame's forms, images, links and anchors (where the element
// builder places their objects), and write and writeln while the frame's
// page is being parsed: the text goes straight into the HTML parser at the
// script's position. Writing after the page has been parsed, the other
// properties and methods come with the rest of the browser objects.
#include <string.h>

#include "doc_frame.h"
#include "doc_html.h"
#include "doc_parser.h"
#include "js.h"
#include "js_browser.h"
#include "vu_heap.h"

namespace {

enum : uint32_t { kWrite = 1004, kWriteln = 1005 };

Frame* frameOf(JsObject* document) {
    JsElementData* d = document ? (JsElementData*)document->value.pointer : nullptr;
    return d ? d->frame : nullptr;
}

// One array property of the document, kept in the frame's slot too.
bool defineArray(JsContext* c, JsObject* document, const char* name, uint32_t type,
                 JsObject** slot) {
    JsObject* array = JsNewObject(c, nullptr, type, 0, 0, 0);
    if (!array || !JsDefineProperty(c, document, name, array, JSP_READONLY)) return false;
    *slot = array;
    return true;
}

bool construct(JsContext* c, JsObject* document) {
    Frame* frame = frameOf(document);
    // The class's prototype has no frame.
    if (!frame) return true;
    JsFrameState* s = JsFrameScript(frame);
    if (!s) return false;
    s->document = document;
    return defineArray(c, document, "anchors", JST_ANCHOR_ARRAY, &s->anchors) &&
           defineArray(c, document, "forms", JST_FORM_ARRAY, &s->forms) &&
           defineArray(c, document, "images", JST_IMAGE_ARRAY, &s->images) &&
           defineArray(c, document, "links", JST_LINK_ARRAY, &s->links);
}

// The frame's parser takes the text now; what it cannot take yet (a tag
// cut short) waits in front of the rest of the page.
uint32_t writeWhileParsing(JsContext* c, Frame* frame, JsObject* arguments, bool newline) {
    const uint32_t count = JsArgCount(c, arguments);
    if (!count) return 1;
    ParserState* p = frame->parserState;
    size_t total = p->pendingWritten ? strlen(p->pendingWritten) : 0;
    for (uint32_t i = 0; i < count; i++) {
        const char* text = nullptr;
        if (JsGetArgString(c, arguments, i, &text) == 1 && text) total += strlen(text);
    }
    if (newline) total++;
    char* buffer = (char*)VuAlloc((uint32_t)total + 1);
    if (!buffer) return JSE_NO_MEMORY;
    size_t n = 0;
    if (p->pendingWritten) {
        n = strlen(p->pendingWritten);
        memcpy(buffer, p->pendingWritten, n);
        VuFree(p->pendingWritten);
        p->pendingWritten = nullptr;
    }
    for (uint32_t i = 0; i < count; i++) {
        const char* text = nullptr;
        if (JsGetArgString(c, arguments, i, &text) != 1 || !text) continue;
        const size_t k = strlen(text);
        if (n + k > total) break;  // a conversion that gives another text the second time
        memcpy(buffer + n, text, k);
        n += k;
    }
    if (newline && n < total) buffer[n++] = '\n';
    buffer[n] = 0;
    const char* rest = nullptr;
    const int failed = HtmlParse(frame, buffer, (int32_t)n, &rest, 0);
    p = frame->parserState;
    if (failed || !p) {
        VuFree(buffer);
        return failed ? (uint32_t)JSE_NO_MEMORY : 1u;
    }
    if (rest && *rest) {
        // Written text the parser left waiting comes before this rest.
        const size_t a = p->pendingWritten ? strlen(p->pendingWritten) : 0;
        const size_t k = strlen(rest);
        char* keep = (char*)VuAlloc((uint32_t)(a + k) + 1);
        if (!keep) {
            VuFree(buffer);
            return JSE_NO_MEMORY;
        }
        if (a) memcpy(keep, p->pendingWritten, a);
        memcpy(keep + a, rest, k + 1);
        VuFree(p->pendingWritten);
        p->pendingWritten = keep;
    }
    VuFree(buffer);
    return 1;
}

}  // namespace

uintptr_t JsDocumentHandler(JsContext* context, JsObject* object, uint32_t op, void* argument,
                            void* out) {
    switch (op) {
        case JSOP_CONSTRUCT: return construct(context, object) ? 1 : 0;
        case JSOP_DESTROY: {
            Frame* frame = frameOf(object);
            if (frame && frame->script && frame->script->document == object)
                frame->script->document = nullptr;
            break;
        }
        case JSOP_INIT_PROTOTYPE:
            return JsDefineMethod(context, object, "write", kWrite, JsDocumentMethod) &&
                   JsDefineMethod(context, object, "writeln", kWriteln, JsDocumentMethod);
        case JSOP_TO_STRING: return (uintptr_t)JsNewString("");
        case JSOP_VALUE_OF: return (uintptr_t)JsNewNumber(0, 0);
        case JSOP_TO_BOOLEAN: return (uintptr_t)JsTrue();
        default: break;
    }
    return JsObjectHandler(context, object, op, argument, out);
}

uint32_t JsDocumentMethod(JsContext* context, JsObject* self, uint32_t method, JsObject* arguments,
                          JsObject** out) {
    if (method == JSM_CALLED) {
        *out = JsNewUndefined();
        return 1;
    }
    if (method < JSM_OWN) return JsGenericMethods(context, self, method, arguments, out);
    if (!JsIsExactType(self, JST_DOCUMENT)) {
        const char* name = method == kWrite ? "Document.write" : "Document.writeln";
        JsReportError(JSE_INCOMPATIBLE, name);
        return JSE_GENERIC;
    }
    uint32_t status = 1;
    Frame* frame = frameOf(self);
    if (frame && frame->parserState && (method == kWrite || method == kWriteln))
        status = writeWhileParsing(context, frame, arguments, method == kWriteln);
    *out = JsNewUndefined();
    return status;
}

// (Being written.)
ResponseRec* JsSchemeHandler(Frame*, const char*) { return nullptr; }
void JsOpenDocument(Frame*) {}
void JsShowWrittenText(Frame*) {}
void JsKeepHostName(Frame*) {}
void JsFrameCleared(Frame* frame) { JsDropQueuedActions(frame); }
