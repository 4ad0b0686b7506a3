// The Link class: a link or an image-map area of the page, its address
// read and changed by parts and its target frame's name. A change only
// alters what a later click loads.
#include <string.h>

#include "doc_element.h"
#include "doc_frame.h"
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

// The URL properties with their part numbers, then the target (part 0).
struct LinkProperty {
    const char* name;
    uint32_t part;
};
const LinkProperty kProperties[] = {{"hash", 1},     {"host", 2},     {"hostname", 3},
                                    {"href", 4},     {"pathname", 5}, {"port", 6},
                                    {"protocol", 7}, {"search", 8},   {"target", 0}};

const LinkProperty* propertyOf(const char* name) {
    if (!name) return nullptr;
    for (const LinkProperty& p : kProperties)
        if (!strcmp(p.name, name)) return &p;
    return nullptr;
}

// The slots are fields of packed records: read and written a byte at a time.
char* load(char** slot) {
    char* text = nullptr;
    if (slot) memcpy(&text, slot, sizeof text);
    return text;
}

JsElementData* dataOf(JsObject* link) {
    return link ? (JsElementData*)link->value.pointer : nullptr;
}

// Where the element keeps its address and its target: a link's text and
// images share the link's record, an area holds its own. Null slots for an
// element that has neither.
void slotsOf(LayoutElement* e, char*** href, char*** target) {
    *href = *target = nullptr;
    if (!e) return;
    LinkRecord* link = nullptr;
    switch (LeKind(e)) {
        case LEK_LINK_TEXT: link = ((LinkTextElement*)e)->link; break;
        case LEK_IMAGE: link = ((ImageElement*)e)->link; break;
        case LEK_AREA:
            *href = &((AreaElement*)e)->href;
            *target = &((AreaElement*)e)->target;
            return;
        default: return;
    }
    if (!link) return;
    *href = &link->href;
    *target = &link->target;
}

uintptr_t get(JsContext* context, JsObject* object, const char* name, JsObject** out) {
    const LinkProperty* p = propertyOf(name);
    if (!p) return JsObjectHandler(context, object, JSOP_GET_PROPERTY, (void*)name, out);
    JsElementData* d = dataOf(object);
    Frame* frame = d ? d->frame : nullptr;
    if (frame && !allowed(context, frame, JS_ACCESS_READ)) return 0;
    char** href = nullptr;
    char** target = nullptr;
    slotsOf(d ? d->element : nullptr, &href, &target);
    const char* targetText = load(target);
    if (!p->part)
        *out = JsNewString(targetText ? targetText : "");
    else if (load(href))
        *out = JsGetUrlPartText(frame, href, p->part);
    else
        *out = JsNewString("");
    if (!*out) JsReportCreationFailure();
    return *out ? 1 : 0;
}

uintptr_t put(JsContext* context, JsObject* object, const char* name, JsObject* value) {
    const LinkProperty* p = propertyOf(name);
    JsElementData* d = dataOf(object);
    char** href = nullptr;
    char** target = nullptr;
    slotsOf(d ? d->element : nullptr, &href, &target);
    if (!p || !href) return JsObjectHandler(context, object, JSOP_PUT_PROPERTY, (void*)name, value);
    if (d->frame && !allowed(context, d->frame, JS_ACCESS_WRITE)) return 0;
    const char* text = nullptr;
    if (JsToString(context, value, &text) != 1 || !text) return 0;
    if (p->part) {
        // Kept as written: the click resolves it against the page.
        if (!JsSetUrlPart(nullptr, href, p->part, text)) return 0;
        return (uintptr_t)value;
    }
    char* copy = JsStrDup(text);
    if (!copy) {
        JsReportError(JSE_NO_MEMORY, nullptr);
        return 0;
    }
    VuFree(load(target));
    memcpy(target, &copy, sizeof copy);
    return (uintptr_t)value;
}

}  // namespace

uintptr_t JsLinkHandler(JsContext* context, JsObject* object, uint32_t op, void* argument,
                        void* out) {
    switch (op) {
        case JSOP_CONSTRUCT:
            for (const LinkProperty& p : kProperties)
                if (!JsDefineProperty(context, object, p.name, nullptr, 0)) return 0;
            return 1;
        case JSOP_VALUE_OF: return (uintptr_t)JsNewNumber(0, 0);
        case JSOP_TO_BOOLEAN: return (uintptr_t)JsTrue();
        case JSOP_GET_PROPERTY: return get(context, object, (const char*)argument, (JsObject**)out);
        case JSOP_PUT_PROPERTY: return put(context, object, (const char*)argument, (JsObject*)out);
        default: break;
    }
    return JsObjectHandler(context, object, op, argument, out);
}
