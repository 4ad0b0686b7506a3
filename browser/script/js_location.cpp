// The Location class: a frame's document address, read by parts, and a
// store into any part, reload and replace queue the frame's navigation.
#include <stdio.h>
#include <string.h>

#include "doc_frame.h"
#include "doc_page.h"
#include "js.h"
#include "js_browser.h"
#include "js_entry_internal.h"
#include "js_run_internal.h"
#include "vu_heap.h"

namespace {

// The same-origin check for another frame's page; a frame's own scripts
// always reach its own (a local page has no host to compare).
bool allowed(JsContext* context, Frame* frame, uint32_t access) {
    return (context && context->frame == frame) ||
           JsCheckSameOrigin(context, frame, JS_ACCESS_BOTH, access);
}

enum : uint32_t { kToString = 1001, kReload = 1002, kReplace = 1003 };

// The URL properties with their part numbers (JsGetUrlPart).
struct UrlProperty {
    const char* name;
    uint32_t part;
};
const UrlProperty kParts[] = {{"hash", 1},     {"host", 2}, {"hostname", 3}, {"href", 4},
                              {"pathname", 5}, {"port", 6}, {"protocol", 7}, {"search", 8}};

uint32_t partOf(const char* name) {
    if (!name) return 0;
    for (const UrlProperty& p : kParts)
        if (!strcmp(p.name, name)) return p.part;
    return 0;
}

// The location's frame while it is still in the frame tree, else null.
Frame* frameOf(JsObject* location) {
    JsElementData* d = location ? (JsElementData*)location->value.pointer : nullptr;
    return d && d->frame && JsFrameAlive(d->frame) ? d->frame : nullptr;
}

bool hasUrl(const Frame* frame) { return frame && frame->url && frame->url[0]; }

// Queues the frame's navigation to the heap text (which passes to the
// queue; lost with it when the queue has no room).
void queueNavigation(Frame* frame, char* url) {
    if (!JsQueueAction(frame, VM_BRNAVIGATE, url)) VuFree(url);
}

uintptr_t get(JsContext* context, JsObject* location, const char* name, JsObject** out) {
    Frame* frame = frameOf(location);
    const uint32_t part = partOf(name);
    if (!frame || !part)
        return JsObjectHandler(context, location, JSOP_GET_PROPERTY, (void*)name, out);
    if (!allowed(context, frame, JS_ACCESS_READ)) return 0;
    *out = hasUrl(frame) ? JsGetUrlPartText(frame, &frame->url, part) : JsNewString("");
    if (!*out) JsReportCreationFailure();
    return *out ? 1 : 0;
}

uintptr_t put(JsContext* context, JsObject* location, const char* name, JsObject* value) {
    Frame* frame = frameOf(location);
    const uint32_t part = partOf(name);
    if (!frame || !part)
        return JsObjectHandler(context, location, JSOP_PUT_PROPERTY, (void*)name, value);
    if (!allowed(context, frame, JS_ACCESS_WRITE)) return 0;
    const char* text = nullptr;
    if (JsToString(context, value, &text) != 1 || !text) return 0;
    if (!hasUrl(frame)) return 0;
    char* url = JsStrDup(frame->url);
    if (!url) {
        JsReportError(JSE_NO_MEMORY, nullptr);
        return 0;
    }
    // The running script's frame is the base of a relative address.
    if (!JsSetUrlPart(context ? context->frame : nullptr, &url, part, text)) {
        VuFree(url);
        return 0;
    }
    queueNavigation(frame, url);
    // The assignment's value is what was stored, not the address still shown.
    return (uintptr_t)value;
}

uint32_t refuseIncompatible(const char* method) {
    char name[32];
    snprintf(name, sizeof name, "Location.%s", method);
    JsReportError(JSE_INCOMPATIBLE, name);
    return JSE_GENERIC;
}

}  // namespace

uintptr_t JsLocationHandler(JsContext* context, JsObject* object, uint32_t op, void* argument,
                            void* out) {
    switch (op) {
        case JSOP_CONSTRUCT:
            // The parts are computed on every access.
            for (const UrlProperty& p : kParts)
                if (!JsDefineProperty(context, object, p.name, nullptr, 0)) return 0;
            return 1;
        case JSOP_INIT_PROTOTYPE:
            return JsDefineMethod(context, object, "toString", kToString, JsLocationMethod) &&
                   JsDefineMethod(context, object, "reload", kReload, JsLocationMethod) &&
                   JsDefineMethod(context, object, "replace", kReplace, JsLocationMethod);
        case JSOP_TO_STRING: {
            Frame* frame = frameOf(object);
            return (uintptr_t)JsNewString(frame && frame->url ? frame->url : "");
        }
        case JSOP_VALUE_OF: return (uintptr_t)JsNewNumber(0, 0);
        case JSOP_TO_BOOLEAN: return (uintptr_t)JsTrue();
        case JSOP_GET_PROPERTY: return get(context, object, (const char*)argument, (JsObject**)out);
        case JSOP_PUT_PROPERTY: return put(context, object, (const char*)argument, (JsObject*)out);
        default: break;
    }
    return JsObjectHandler(context, object, op, argument, out);
}

uint32_t JsLocationMethod(JsContext* context, JsObject* self, uint32_t method, JsObject* arguments,
                          JsObject** out) {
    if (method == JSM_CALLED) return JsMade(JsNewUndefined(), out);
    if (method < JSM_OWN) return JsGenericMethods(context, self, method, arguments, out);
    const char* names[] = {"toString", "reload", "replace"};
    if (method > kReplace) return JsGenericMethods(context, self, method, arguments, out);
    if (!JsIsExactType(self, JST_LOCATION)) return refuseIncompatible(names[method - kToString]);
    Frame* frame = frameOf(self);
    if (method == kToString) {
        JsObject* href = nullptr;
        if (!JsGetProperty(context, self, "href", &href) || !href) return JSE_GENERIC;
        const char* text = nullptr;
        if (JsToString(context, href, &text) != 1 || !text) return JSE_GENERIC;
        return JsMade(JsNewString(text), out);
    }
    // Either loads the frame anew, as a store into its href would: the same
    // rule of origins holds.
    if (frame && !allowed(context, frame, JS_ACCESS_WRITE)) return JSE_GENERIC;
    if (method == kReload) {
        if (frame && hasUrl(frame)) {
            char* url = JsStrDup(frame->url);
            if (url) queueNavigation(frame, url);
        }
    } else if (frame && JsArgCount(context, arguments) >= 1) {
        const char* text = nullptr;
        const uint32_t status = JsGetArgString(context, arguments, 0, &text);
        if (status != 1) return status;
        // Loaded like any other navigation: the history gets a new entry.
        char* url = JsStrDup(text);
        if (url) queueNavigation(frame, url);
    }
    return JsMade(JsNewUndefined(), out);
}
