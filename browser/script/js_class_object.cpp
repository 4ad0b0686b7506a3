// The Object class: the handler every class falls back to, and the generic
// method function (toString, valueOf, eval, Object called as a function).
#include <stdio.h>
#include <string.h>

#include "js.h"
#include "vu_heap.h"

uint32_t JsMade(JsObject* made, JsObject** out) {
    *out = made;
    if (made) return 1;
    // Past the heap bound the box is shown already: the run just ends.
    return g_Js.heapReported ? 1u : (uint32_t)JSE_NO_MEMORY;
}

// "[object Class]" for an object of any class.
bool JsDefineValueMethods(JsContext* context, JsObject* prototype) {
    return JsDefineMethod(context, prototype, "toString", JSM_TO_STRING, nullptr) &&
           JsDefineMethod(context, prototype, "valueOf", JSM_VALUE_OF, nullptr);
}

static JsObject* ObjectText(const JsObject* object) {
    const char* name = JsClassName(object);
    if (!name) name = "Object";
    char text[96];
    snprintf(text, sizeof(text), "[object %.80s]", name);
    return JsNewString(text);
}

// The new object takes over the primitive value of the first argument.
static uintptr_t Construct(JsContext* context, JsObject* object, JsObject* arguments) {
    if (JsArgCount(context, arguments) == 0) return 1;
    JsObject* first = nullptr;
    if (JsGetArg(context, arguments, 0, &first) != 1 || !first) return 1;
    if (JsIsType(first, JST_NUMBER)) {
        JsSetNumber(object, JST_NUMBER, first->value.number, first->valueFlags);
    } else if (JsIsType(first, JST_BOOLEAN)) {
        JsSetValueByType(object, JST_BOOLEAN, first->value.truth ? 1 : 0, 0);
    } else if (JsIsType(first, JST_STRING)) {
        char* copy = JsStrDup(first->value.text);
        if (!copy) {
            JsReportError(JSE_NO_MEMORY, nullptr);
            return 0;
        }
        JsSetValueByType(object, JST_STRING, (uintptr_t)copy, 0);
    }
    return 1;
}

static void Destroy(JsObject* object) {
    VuFree(object->value.pointer);
    for (JsProperty* p = object->properties; p;) {
        JsProperty* next = p->next;
        VuFree(p);
        p = next;
    }
    VuFree(object->name);
    VuFree(object);
}

// The first enumerable property after the one named (or the first of all);
// a name no longer there ends the walk.
static uintptr_t NextProperty(JsObject* object, const char* previous, JsObject** out) {
    *out = nullptr;
    JsProperty* p = object->properties;
    if (previous) {
        p = JsFindOwnProperty(object, previous);
        if (!p) return 1;
        p = p->next;
    }
    while (p && (p->flags & JSP_HIDDEN)) p = p->next;
    if (!p) return 1;
    *out = JsNewString(p->name);
    return *out ? 1 : 0;
}

uintptr_t JsObjectHandler(JsContext* context, JsObject* object, uint32_t op, void* argument,
                          void* out) {
    switch (op) {
        case JSOP_CONSTRUCT: return Construct(context, object, (JsObject*)argument);
        case JSOP_DESTROY: Destroy(object); return 1;
        case JSOP_INIT_PROTOTYPE:
            return JsDefineMethod(context, object, "toString", JSM_TO_STRING, nullptr) &&
                   JsDefineMethod(context, object, "valueOf", JSM_VALUE_OF, nullptr) &&
                   JsDefineMethod(context, object, "eval", JSM_EVAL, nullptr);
        case JSOP_INIT_CONSTRUCTOR: return 0;
        case JSOP_NEXT_PROPERTY:
            return NextProperty(object, (const char*)argument, (JsObject**)out);
        case JSOP_TO_STRING: return (uintptr_t)ObjectText(object);
        case JSOP_VALUE_OF: return (uintptr_t)JsNewNumber(0, JSF_NAN);
        case JSOP_TO_BOOLEAN: return (uintptr_t)JsTrue();
        case JSOP_GET_PROPERTY: {
            JsProperty* p = JsFindProperty(context, object, (const char*)argument);
            *(JsObject**)out = p ? p->value : nullptr;
            return p && p->value ? 1 : 0;
        }
        case JSOP_PUT_PROPERTY:
            return JsSetProperty(context, object, (const char*)argument, (JsObject*)out);
        default: return 0;
    }
}

uint32_t JsGenericMethods(JsContext* context, JsObject* self, uint32_t method, JsObject* arguments,
                          JsObject** out) {
    *out = nullptr;
    switch (method) {
        case JSM_TO_STRING:
            if (!self) return JSE_GENERIC;
            // A primitive value answers with its own class's text.
            if (!JsIsObjectValue(self) && self->methods && self->methods != JsGenericMethods)
                return self->methods(context, self, method, arguments, out);
            return JsMade(ObjectText(self), out);
        case JSM_VALUE_OF: *out = self; return self ? 1u : (uint32_t)JSE_GENERIC;
        case JSM_EVAL: return JsEval(context, self, arguments, out);
        case JSM_CALLED:
            if (JsArgCount(context, arguments) == 0 || JsGetArg(context, arguments, 0, out) != 1 ||
                !*out)
                *out = self;
            return 1;
        default: return 1;  // no value: the calling run ends
    }
}
