// The script objects of a page's elements: made by the element builder for
// every form, form control, option, link, anchor and image, and placed in
// the document's arrays (or their form's, or their select's options).
#include <stdio.h>

#include "doc_element.h"
#include "doc_frame.h"
#include "js.h"
#include "js_entry_internal.h"
#include "vu_heap.h"

namespace {

// The array's "length" as a count (0 when it has none).
uint32_t lengthOf(JsContext* c, JsObject* array) {
    JsProperty* p = JsFindOwnProperty(array, "length");
    double n = 0;
    if (!p || !p->value || JsToNumber(c, p->value, &n) != JSV_FINITE || n < 0) return 0;
    return (uint32_t)n;
}

// The entry at an index of an array, or null.
JsObject* entryAt(JsObject* array, uint32_t index) {
    char name[12];
    snprintf(name, sizeof name, "%u", (unsigned)index);
    JsProperty* p = array ? JsFindOwnProperty(array, name) : nullptr;
    return p ? p->value : nullptr;
}

// Appends the object under the next index; false when it cannot be stored.
bool append(JsContext* c, JsObject* array, JsObject* object) {
    if (!array) return false;
    const uint32_t n = lengthOf(c, array);
    char name[12];
    snprintf(name, sizeof name, "%u", (unsigned)n);
    if (!JsSetPropertyNoCheck(c, array, name, object)) return false;
    JsObject* length = JsNewNumber((double)(n + 1), 0);
    return length && JsDefineProperty(c, array, "length", length, JSP_HIDDEN);
}

// The form the next form element belongs to: the last of the document's.
JsObject* lastForm(JsContext* c, JsFrameState* s) {
    if (!s->forms) return nullptr;
    const uint32_t n = lengthOf(c, s->forms);
    return entryAt(s->forms, n ? n - 1 : 0);
}

// An object that could not be made whole. Its construction may have stored
// it already (under its name on the document, its form, an array): it is not
// destroyed here but loses its element and frame, so that it stands as a
// plain object while stored and the collector takes it when it is not.
void forsake(JsObject* object, LayoutElement* element, JsElementData* data) {
    if (element->scriptObject == object) element->scriptObject = nullptr;
    if (object->value.pointer != data) return;
    data->frame = nullptr;
    data->element = nullptr;
}

}  // namespace

JsObject* JsCreateElementObject(JsObject* window, uint32_t classCode, Frame* frame,
                                LayoutElement* element) {
    JsFrameState* s = frame ? frame->script : nullptr;
    if (!window || !s || !element) return nullptr;
    JsElementData* data = (JsElementData*)JsAlloc(sizeof(JsElementData));
    if (!data) return nullptr;
    data->frame = frame;
    data->element = element;
    JsContext c = JsFrameContext(frame);
    // Made first, then constructed: an object that could not be made leaves
    // the data here; one whose construction fails keeps it (forsake).
    JsObject* object = JsNewValue(&c, nullptr, classCode, (uintptr_t)data, 0, 0);
    if (!object) {
        VuFree(data);
        return nullptr;
    }
    if (object->handler && !object->handler(&c, object, JSOP_CONSTRUCT, nullptr, nullptr)) {
        forsake(object, element, data);
        return nullptr;
    }
    bool placed = false;
    switch (classCode) {
        case JST_FORM: placed = append(&c, s->forms, object); break;
        case JST_ANCHOR: placed = append(&c, s->anchors, object); break;
        case JST_LINK: placed = append(&c, s->links, object); break;
        case JST_IMAGE: placed = append(&c, s->images, object); break;
        case JST_ELEMENT: placed = append(&c, lastForm(&c, s), object); break;
        case JST_OPTION_ARRAY: {
            JsObject* form = lastForm(&c, s);
            placed = append(&c, form, object);
            // The owner scopes of its handlers find the form through it.
            if (placed) JsDefineProperty(&c, object, "form", form, JSP_HIDDEN);
            break;
        }
        // The Option class stores it under its place in its select.
        case JST_OPTION: placed = true; break;
        default: break;
    }
    if (!placed) {
        forsake(object, element, data);
        return nullptr;
    }
    element->scriptObject = object;
    if (LeKind(element) == LEK_LINK_TEXT) {
        if (LinkRecord* link = ((LinkTextElement*)element)->link) link->scriptObject = object;
    }
    return object;
}
