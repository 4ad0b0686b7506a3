// The Boolean class: Boolean objects and the true and false values.
#include <string.h>

#include "js.h"

// The truth of the first argument; false without one.
static uint32_t ArgumentTruth(JsContext* context, JsObject* arguments, int32_t* truth) {
    *truth = 0;
    if (JsArgCount(context, arguments) == 0) return 1;
    uint32_t status = JsGetArgBoolean(context, arguments, 0, truth);
    if (status == JSE_MISSING_ARGUMENT) *truth = 0;
    return status == JSE_MISSING_ARGUMENT ? 1 : status;
}

uintptr_t JsBooleanHandler(JsContext* context, JsObject* object, uint32_t op, void* argument,
                           void* out) {
    switch (op) {
        case JSOP_CONSTRUCT: {
            int32_t truth;
            uint32_t status = ArgumentTruth(context, (JsObject*)argument, &truth);
            if (status != 1) {
                JsReportError(status, nullptr);
                return 0;
            }
            JsSetValueByType(object, JST_BOOLEAN, truth ? 1 : 0, 0);
            return 1;
        }
        case JSOP_DESTROY:
            memset(&object->value, 0, sizeof(object->value));
            return JsObjectHandler(context, object, op, argument, out);
        case JSOP_INIT_PROTOTYPE: return JsDefineValueMethods(context, object);
        case JSOP_TO_STRING: return (uintptr_t)JsNewString(object->value.truth ? "true" : "false");
        case JSOP_VALUE_OF: return (uintptr_t)JsNewNumber(object->value.truth ? 1 : 0, 0);
        case JSOP_TO_BOOLEAN: return (uintptr_t)JsBoolean(object->value.truth != 0);
        case JSOP_PUT_PROPERTY:
            // true and false are one object each for every page: nothing is
            // stored on them (it would outlive the page and show in others).
            if (object == JsTrue() || object == JsFalse()) return out ? (uintptr_t)out : 1;
            return JsObjectHandler(context, object, op, argument, out);
        default: return JsObjectHandler(context, object, op, argument, out);
    }
}

uint32_t JsBooleanMethods(JsContext* context, JsObject* self, uint32_t method, JsObject* arguments,
                          JsObject** out) {
    *out = nullptr;
    switch (method) {
        case JSM_TO_STRING:
            // The handler of the object it was called on: a method lent to
            // another object never reads that object's cell as a truth.
            if (!self || !self->handler) return JSE_GENERIC;
            return JsMade((JsObject*)self->handler(context, self, JSOP_TO_STRING, nullptr, nullptr),
                          out);
        case JSM_VALUE_OF: {
            int32_t truth = 0;
            uint32_t status = JsToBoolean(context, self, &truth);
            if (status != 1) return status;
            *out = JsBoolean(truth != 0);
            return 1;
        }
        case JSM_CALLED: {
            int32_t truth;
            uint32_t status = ArgumentTruth(context, arguments, &truth);
            if (status != 1) return status;
            *out = JsBoolean(truth != 0);
            return 1;
        }
        default: return JsGenericMethods(context, self, method, arguments, out);
    }
}
