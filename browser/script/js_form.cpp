// The Form class: the script object of an HTML form. It reads and changes
// the form's layout element (action, method, target, name) on every access;
// its controls are stored on it under their indices and names, so that the
// form is its own `elements` array. Also the calls the element builder's
// objects use to find and fill the form being built.
#include <stdio.h>
#include <string.h>

#include "doc_element.h"
#include "doc_form.h"
#include "doc_frame.h"
#include "doc_nav.h"
#include "doc_page.h"
#include "js.h"
#include "js_browser.h"
#include "js_run_internal.h"
#include "vu_heap.h"

namespace {

enum : uint32_t { kSubmit = JSM_OWN, kReset = JSM_OWN + 1 };

const char* const kTableNames[] = {"action", "encoding", "length",  "method",
                                   "name",   "target",   "elements"};

JsElementData* dataOf(const JsObject* object) {
    return object ? (JsElementData*)object->value.pointer : nullptr;
}

Frame* frameOf(const JsObject* object) {
    JsElementData* d = dataOf(object);
    return d ? d->frame : nullptr;
}

// The form's layout element, or null (a prototype, a form whose page went).
FormElement* formOf(const JsObject* object) {
    JsElementData* d = dataOf(object);
    if (!d || !d->frame || !d->element || LeKind(d->element) != LEK_FORM_START) return nullptr;
    return (FormElement*)d->element;
}

// The check guards the forms of other frames: a frame's own scripts reach
// its own forms whatever its address (a local file's page has no host).
bool sameOrigin(JsContext* c, const JsObject* object, uint32_t access) {
    Frame* frame = frameOf(object);
    if (c && c->frame == frame) return true;
    return JsCheckSameOrigin(c, frame, JS_ACCESS_BOTH, access);
}

bool named(const char* name, const char* table) { return strcmp(name, table) == 0; }

// The array's "length" as a count (0 when it has none).
uint32_t countOf(JsContext* c, JsObject* array) {
    JsProperty* p = JsFindOwnProperty(array, "length");
    double n = 0;
    if (!p || !p->value || JsToNumber(c, p->value, &n) != JSV_FINITE || n < 1) return 0;
    return (uint32_t)n;
}

JsObject* entryAt(JsObject* array, uint32_t index) {
    char name[12];
    snprintf(name, sizeof name, "%u", (unsigned)index);
    JsProperty* p = array ? JsFindOwnProperty(array, name) : nullptr;
    return p ? p->value : nullptr;
}

// The frame a new object of the page belongs to: its own data's, else the
// context's.
Frame* frameFor(JsContext* c, JsObject* object) {
    Frame* f = frameOf(object);
    return f ? f : c ? c->frame : nullptr;
}

// A heap copy of a text to replace one of the page's element (the old one
// freed); null when out of memory, and the text is then missing. The
// element is packed: its fields are assigned, never pointed at.
char* replacement(char* old, const char* text) {
    char* copy = JsStrDup(text);
    VuFree(old);
    return copy;
}

// A store under a name that reads entirely as one number at or past the
// length makes the length that number + 1.
void followLength(JsContext* c, JsObject* object, const char* name) {
    double n = 0;
    if (!JsReadsAsNumber(name, &n)) return;
    JsProperty* length = JsFindOwnProperty(object, "length");
    double current = 0;
    if (length && length->value) JsToNumber(c, length->value, &current);
    if (n < current) return;
    if (JsObject* next = JsNumberValue(n + 1))
        JsDefineProperty(c, object, "length", next, JSP_HIDDEN);
}

uintptr_t construct(JsContext* c, JsObject* object) {
    FormElement* form = formOf(object);
    if (!form) return 1;
    for (const char* name : kTableNames)
        if (!JsDefineProperty(c, object, name, nullptr, 0)) return 0;
    JsObject* zero = JsNewNumber(0, 0);
    if (!zero || !JsDefineProperty(c, object, "length", zero, JSP_HIDDEN)) return 0;
    if (!JsSetPropertyNoCheck(c, object, "elements", object)) return 0;
    if (form->name && form->name[0] && !JsRegisterForm(c, object, form->name)) return 0;
    return JsDefineMethod(c, object, "submit", kSubmit, JsFormMethod) &&
           JsDefineMethod(c, object, "reset", kReset, JsFormMethod);
}

uintptr_t get(JsContext* c, JsObject* object, const char* name, JsObject** out) {
    FormElement* form = formOf(object);
    if (!form) return JsObjectHandler(c, object, JSOP_GET_PROPERTY, (void*)name, out);
    if (!sameOrigin(c, object, JS_ACCESS_READ)) return 0;
    JsObject* value = nullptr;
    if (named(name, "action"))
        value = JsStringOrBlank(form->action && form->action[0] ? form->action : nullptr);
    else if (named(name, "name"))
        value = JsStringOrBlank(form->name);
    else if (named(name, "target"))
        value = JsStringOrBlank(form->target);
    else if (named(name, "encoding"))
        value = JsStringOrBlank(nullptr);
    else if (named(name, "method"))
        value = JsNewString(form->isPost ? "post" : "get");
    else
        return JsObjectHandler(c, object, JSOP_GET_PROPERTY, (void*)name, out);
    *out = value;
    return value ? 1 : 0;
}

uintptr_t put(JsContext* c, JsObject* object, const char* name, JsObject* value) {
    FormElement* form = formOf(object);
    if (form) {
        if (!sameOrigin(c, object, JS_ACCESS_WRITE)) return 0;
        if (named(name, "encoding")) return 1;
        const bool isText = named(name, "action") || named(name, "name") || named(name, "target") ||
                            named(name, "method");
        const char* string = nullptr;
        if (isText && (JsToString(c, value, &string) != 1 || !string)) return 0;
        if (named(name, "action")) return form->action = replacement(form->action, string), 1;
        if (named(name, "name")) return form->name = replacement(form->name, string), 1;
        if (named(name, "target")) return form->target = replacement(form->target, string), 1;
        if (named(name, "method")) {
            const char* text = string;
            char method[5] = "";
            const size_t n = strlen(text);
            if (n > 4) return 0;
            for (size_t i = 0; i <= n; i++)
                method[i] = (char)(text[i] >= 'A' && text[i] <= 'Z' ? text[i] + 32 : text[i]);
            if (!strcmp(method, "get"))
                form->isPost = 0;
            else if (!strcmp(method, "post"))
                form->isPost = 1;
            else
                return 0;
            return 1;
        }
    }
    if (named(name, "length") || named(name, "elements")) {
        JsReportError(JSE_READ_ONLY, name);
        return 0;
    }
    const uintptr_t stored = JsObjectHandler(c, object, JSOP_PUT_PROPERTY, (void*)name, value);
    if (stored) followLength(c, object, name);
    return stored;
}

}  // namespace

uintptr_t JsFormHandler(JsContext* context, JsObject* object, uint32_t op, void* argument,
                        void* out) {
    switch (op) {
        case JSOP_CONSTRUCT: return construct(context, object);
        case JSOP_TO_STRING: return (uintptr_t)JsNewString("[object Form]");
        case JSOP_VALUE_OF:
        case JSOP_TO_BOOLEAN:
            // Told here: the failing operation adds no box of its own.
            JsReportError(JSE_NOT_NUMBER, "[object Form]");
            if (g_Js.active) JsSetBoundReported();
            return 0;
        case JSOP_GET_PROPERTY: return get(context, object, (const char*)argument, (JsObject**)out);
        case JSOP_PUT_PROPERTY: return put(context, object, (const char*)argument, (JsObject*)out);
        default: return JsObjectHandler(context, object, op, argument, out);
    }
}

uint32_t JsFormMethod(JsContext* context, JsObject* self, uint32_t method, JsObject* arguments,
                      JsObject** out) {
    if (method != kSubmit && method != kReset)
        return JsGenericMethods(context, self, method, arguments, out);
    Frame* frame = frameOf(self);
    FormElement* form = formOf(self);
    if (form && method == kSubmit) {
        // The onsubmit handler may keep the form; its target names the frame.
        // The post marker goes with the queued navigation: the next load may
        // be another one.
        Frame* target = g_DocTargetFrame;
        const int16_t before = g_DocNextPostMarker;
        char* url = FormSubmit(frame, nullptr, form, nullptr);
        const int16_t marker = g_DocNextPostMarker;
        g_DocNextPostMarker = before;
        if (url) {
            if (form->target && form->target[0]) target = DocTargetFrame(form->target);
            if (!target || !JsFrameAlive(target)) target = frame;
            if (ActionNode* node = JsQueueAction(target, VM_BRNAVIGATE, url))
                node->postMarker = marker;
            else
                VuFree(url);
        }
    } else if (form) {
        FormReset(frame, form);
    }
    return JsMade(JsNewUndefined(), out);
}

bool JsRegisterForm(JsContext* context, JsObject* form, const char* name) {
    Frame* f = frameFor(context, form);
    JsFrameState* s = f ? f->script : nullptr;
    if (!s || !name) return false;
    // A name of the document's own (forms, title, write) is not taken.
    return JsStoreObjectName(context, s->document, name, form) &&
           JsStoreObjectName(context, s->forms, name, form);
}

JsObject* JsLastForm(JsContext* context, JsObject* control) {
    Frame* f = frameFor(context, control);
    JsFrameState* s = f ? f->script : nullptr;
    const uint32_t n = s && s->forms ? countOf(context, s->forms) : 0;
    JsObject* form = n ? entryAt(s->forms, n - 1) : nullptr;
    return form ? form : JsNewUndefined();
}

bool JsRegisterFormControl(JsContext* context, JsObject* control, const char* name) {
    JsObject* form = JsLastForm(context, control);
    if (!name || !form || JsIsUndefined(form)) return false;
    JsProperty* held = JsFindOwnProperty(form, name);
    if (!held || !held->value) return JsSetPropertyNoCheck(context, form, name, control) != 0;
    // The form's length, methods and elements stay: the control has its
    // index.
    if ((held->flags & JSP_HIDDEN) || held->value == form) return true;
    JsObject* holder = held->value;
    if (JsIsExactType(holder, JST_INPUT_ARRAY)) {
        char index[12];
        snprintf(index, sizeof index, "%u", (unsigned)countOf(context, holder));
        return JsPutProperty(context, holder, index, control) != 0;
    }
    // A second control of the name: both go into an array under it, in
    // page order. The array keeps its form's frame for the same-origin check.
    JsElementData* data = (JsElementData*)JsAlloc(sizeof(JsElementData));
    if (!data) return false;
    data->frame = frameFor(context, form);
    // Made, then constructed: the data is the array's from the moment it is
    // made, and goes with it when the construction fails.
    JsObject* array = JsNewValue(context, nullptr, JST_INPUT_ARRAY, (uintptr_t)data, 0, 0);
    if (!array) {
        VuFree(data);
        return false;
    }
    if (array->handler && !array->handler(context, array, JSOP_CONSTRUCT, nullptr, nullptr)) {
        JsDestroyObject(context, array);
        return false;
    }
    if (!JsSetPropertyNoCheck(context, form, name, array)) return false;
    return JsPutProperty(context, array, "0", holder) &&
           JsPutProperty(context, array, "1", control);
}

JsObject* JsStringOrBlank(const char* text) { return JsNewString(text ? text : " "); }
