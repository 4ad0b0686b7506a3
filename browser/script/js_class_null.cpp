// The null and undefined values' classes.
#include "js.h"

// Gives null and undefined one shared behaviour: the two handlers and two method entries at the
// end differ only in the type and text they pass on. What the shared functions don't answer goes
// to JsObjectHandler or JsGenericMethods.
static uintptr_t NothingHandler(JsContext* context, JsObject* object, uint32_t op, void* argument,
                                void* out, uint32_t type, const char* text) {
    switch (op) {
        case JSOP_CONSTRUCT: JsSetValueByType(object, type, 0, 0); return 1;
        case JSOP_INIT_PROTOTYPE: return JsDefineValueMethods(context, object);
        case JSOP_TO_STRING: return (uintptr_t)JsNewString(text);
        case JSOP_VALUE_OF: return (uintptr_t)JsNewNumber(0, JSF_NAN);
        case JSOP_TO_BOOLEAN: return (uintptr_t)JsFalse();
        // For this operation out carries the value to store, not a place for a result. Null hands
        // it back, or 1 for a null pointer, so the dropped store never returns the 0 of a failure.
        case JSOP_PUT_PROPERTY:
            // The null value is one object for every page: nothing is stored
            // on it.
            if (object == JsNull()) return out ? (uintptr_t)out : 1;
            // Undefined values do take the ordinary store.
            return JsObjectHandler(context, object, op, argument, out);
        default: return JsObjectHandler(context, object, op, argument, out);
    }
}

static uint32_t NothingMethods(JsContext* context, JsObject* self, uint32_t method,
                               JsObject* arguments, JsObject** out, const char* text) {
    *out = nullptr;
    switch (method) {
        // The text follows the method's class, not self: lent to another object, or called without
        // one, it still gives "null" or "undefined".
        case JSM_TO_STRING: return JsMade(JsNewString(text), out);
        // Without a self, *out stays null beside the error code.
        case JSM_VALUE_OF: *out = self; return self ? 1u : (uint32_t)JSE_GENERIC;
        default: return JsGenericMethods(context, self, method, arguments, out);
    }
}

uintptr_t JsNullHandler(JsContext* context, JsObject* object, uint32_t op, void* argument,
                        void* out) {
    return NothingHandler(context, object, op, argument, out, JST_NULL, "null");
}

uint32_t JsNullMethods(JsContext* context, JsObject* self, uint32_t method, JsObject* arguments,
                       JsObject** out) {
    return NothingMethods(context, self, method, arguments, out, "null");
}

uintptr_t JsUndefinedHandler(JsContext* context, JsObject* object, uint32_t op, void* argument,
                             void* out) {
    return NothingHandler(context, object, op, argument, out, JST_UNDEFINED, "undefined");
}

uint32_t JsUndefinedMethods(JsContext* context, JsObject* self, uint32_t method,
                            JsObject* arguments, JsObject** out) {
    return NothingMethods(context, self, method, arguments, out, "undefined");
}
