// The element arrays of a document and a form (anchors, applets, embeds,
// forms, images, inputs, links, plugins): ordinary objects whose length
// follows the highest index stored and cannot be stored itself, read and
// written only by scripts of the array's own origin. Also the naming of a
// page's objects on its document, and the repaint a script's change asks.
#include <stdio.h>
#include <string.h>

#include "br_frame.h"
#include "doc_frame.h"
#include "doc_nav.h"
#include "doc_page.h"
#include "js.h"
#include "js_browser.h"
#include "js_entry_internal.h"

namespace {

// The frame whose document holds the array: one of the frame's own arrays,
// else the frame of the array's pair while that frame stands; null for an
// array of a page that has gone.
Frame* frameOfArray(const JsObject* array) {
    for (Frame* f = g_TopFrame; f; f = BrNextFrame(f)) {
        const JsFrameState* s = f->script;
        if (s &&
            (array == s->forms || array == s->images || array == s->links || array == s->anchors))
            return f;
    }
    const JsElementData* d = (const JsElementData*)array->value.pointer;
    return d && JsFrameAlive(d->frame) ? d->frame : nullptr;
}

// Whether the running script may reach the array: image and plugin arrays
// are anyone's; the others are checked against their frame unless it is
// the running frame (a page without a host, a local file, reaches its own
// arrays after its load too).
bool reachable(JsContext* c, const JsObject* array, uint32_t access) {
    if (array->type == JST_IMAGE_ARRAY || array->type == JST_PLUGIN_ARRAY) return true;
    Frame* frame = frameOfArray(array);
    return (c && c->frame == frame) || JsCheckSameOrigin(c, frame, access, access);
}

double lengthOf(JsContext* c, JsObject* array) {
    const JsProperty* p = JsFindOwnProperty(array, "length");
    double n = 0;
    if (!p || !p->value || JsToNumber(c, p->value, &n) != JSV_FINITE) return 0;
    return n;
}

bool setLength(JsContext* c, JsObject* array, double n) {
    JsObject* length = JsNewNumber(n, 0);
    return length && JsDefineProperty(c, array, "length", length, JSP_HIDDEN);
}

uintptr_t put(JsContext* c, JsObject* array, const char* name, JsObject* value) {
    if (strcmp(name, "length") == 0) {
        JsReportError(JSE_READ_ONLY, name);
        return 0;
    }
    const uintptr_t result = JsObjectHandler(c, array, JSOP_PUT_PROPERTY, (void*)name, value);
    if (!result) return result;
    // A name that reads as one number and nothing else is an index.
    double index = 0;
    if (JsReadsAsNumber(name, &index) && index >= lengthOf(c, array) &&
        !setLength(c, array, index + 1))
        return 0;
    return result;
}

bool allDigits(const char* name) {
    if (!*name) return false;
    for (const char* p = name; *p; ++p)
        if (*p < '0' || *p > '9') return false;
    return true;
}

// Whether a property is one of the holder's own class (a document's arrays,
// its computed rows, its location): a page's object does not take its name.
bool classOwned(const JsProperty* p) {
    if (!p) return false;
    if ((p->flags & (JSP_READONLY | JSP_HIDDEN)) || !p->value) return true;
    switch (p->value->type) {
        case JST_ANCHOR_ARRAY:
        case JST_APPLET_ARRAY:
        case JST_EMBED_ARRAY:
        case JST_FORM_ARRAY:
        case JST_IMAGE_ARRAY:
        case JST_LINK_ARRAY:
        case JST_PLUGIN_ARRAY:
        case JST_LOCATION: return true;
        default: return false;
    }
}

}  // namespace

uintptr_t JsArrayHandler(JsContext* context, JsObject* object, uint32_t op, void* argument,
                         void* out) {
    switch (op) {
        case JSOP_CONSTRUCT: return setLength(context, object, 0) ? 1 : 0;
        case JSOP_GET_PROPERTY:
            if (!reachable(context, object, JS_ACCESS_READ)) return 0;
            break;
        case JSOP_PUT_PROPERTY:
            if (!reachable(context, object, JS_ACCESS_WRITE)) return 0;
            return put(context, object, (const char*)argument, (JsObject*)out);
        default: break;
    }
    return JsObjectHandler(context, object, op, argument, out);
}

bool JsStoreObjectName(JsContext* context, JsObject* holder, const char* name, JsObject* object) {
    if (!holder || classOwned(JsFindOwnProperty(holder, name))) return true;
    return JsSetPropertyNoCheck(context, holder, name, object) != 0;
}

bool JsRegisterNamedObject(JsContext* context, uint32_t classCode, JsObject* object,
                           const char* name) {
    Frame* frame = context ? context->frame : nullptr;
    JsFrameState* s = frame ? frame->script : nullptr;
    if (!s || !object || !name || !*name) return false;
    if (!JsStoreObjectName(context, s->document, name, object)) return false;
    if (classCode == JST_IMAGE && !allDigits(name) &&
        !JsStoreObjectName(context, s->images, name, object))
        return false;
    return true;
}

void JsRefreshFrame(Frame* frame) {
    if (!frame) return;
    DocStopTimers(frame);
    DocFlushRepaint(frame);
    DocStartTimers(frame);
}
