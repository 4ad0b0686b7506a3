// Arguments of native methods and the conversions of values to text, truth
// and number that every native method uses.
#include <math.h>
#include <stdio.h>

#include "js.h"

// The arguments object is read like an ordinary object: the index becomes a decimal property name,
// so index 2 looks up "2". Twelve bytes hold the ten digits of the largest 32-bit index and the
// terminator. A property that holds a null pointer counts as missing, and *out is then null.
uint32_t JsGetArg(JsContext* context, JsObject* arguments, uint32_t index, JsObject** out) {
    char name[12];
    snprintf(name, sizeof(name), "%lu", (unsigned long)index);
    JsObject* value = nullptr;
    if (!JsGetProperty(context, arguments, name, &value) || !value) {
        if (out) *out = nullptr;
        return JSE_MISSING_ARGUMENT;
    }
    if (out) *out = value;
    return 1;
}

// Only a finite, positive "length" counts. A missing property, NaN or an infinity gives 0, because
// JsGetPropertyNumber then returns something other than JSV_FINITE.
uint32_t JsArgCount(JsContext* context, JsObject* arguments) {
    double count = 0;
    if (JsGetPropertyNumber(context, arguments, "length", &count) != JSV_FINITE) return 0;
    return count > 0 ? (uint32_t)count : 0;
}

// When the property is missing, *out is left untouched, unlike a failed conversion, which sets it
// to null. Callers must initialise it or test the result first.
uint32_t JsGetPropertyString(JsContext* context, JsObject* object, const char* name,
                             const char** out) {
    JsObject* value = nullptr;
    if (!JsGetProperty(context, object, name, &value) || !value) return JSE_GENERIC;
    return JsToString(context, value, out);
}

uint32_t JsGetPropertyBoolean(JsContext* context, JsObject* object, const char* name,
                              int32_t* out) {
    JsObject* value = nullptr;
    if (!JsGetProperty(context, object, name, &value) || !value) return JSE_GENERIC;
    return JsToBoolean(context, value, out);
}

// On success the result is the kind of number (JSV_FINITE, JSV_NAN or an infinity), not 1, so it
// must not be tested like that of the string and boolean readers.
uint32_t JsGetPropertyNumber(JsContext* context, JsObject* object, const char* name, double* out) {
    JsObject* value = nullptr;
    if (!JsGetProperty(context, object, name, &value) || !value) return JSE_GENERIC;
    return JsToNumber(context, value, out);
}

uint32_t JsGetArgString(JsContext* context, JsObject* arguments, uint32_t index, const char** out) {
    JsObject* value = nullptr;
    uint32_t status = JsGetArg(context, arguments, index, &value);
    return status == 1 ? JsToString(context, value, out) : status;
}

uint32_t JsGetArgBoolean(JsContext* context, JsObject* arguments, uint32_t index, int32_t* out) {
    JsObject* value = nullptr;
    uint32_t status = JsGetArg(context, arguments, index, &value);
    return status == 1 ? JsToBoolean(context, value, out) : status;
}

// The result mixes two sets of codes: a JSV_ kind when the argument converts, a JSE_ code when it
// is missing or cannot be converted.
uint32_t JsGetArgNumber(JsContext* context, JsObject* arguments, uint32_t index, double* out) {
    JsObject* value = nullptr;
    uint32_t status = JsGetArg(context, arguments, index, &value);
    return status == 1 ? JsToNumber(context, value, out) : status;
}

// A compiled script method found on the object goes first, and if its call fails the result is
// null without trying the class. Otherwise the class handler answers the operation. Its answer may
// be the plain number 1 cast to a pointer, so callers must rule that out before using it as an
// object.
JsObject* JsCallConversion(JsContext* context, JsObject* object, const char* method, uint32_t op) {
    if (!object) return nullptr;
    // Script runs only on a run's context: outside one the class converts.
    JsProperty* p = context && context->stack ? JsFindProperty(context, object, method) : nullptr;
    if (p && JsIsCompiledFunction(p->value)) {
        JsObject* out = nullptr;
        if (!JsCallFunction(context, object, p->value, nullptr, 0, &out)) return nullptr;
        return out;
    }
    if (!object->handler) return nullptr;
    return (JsObject*)object->handler(context, object, op, nullptr, nullptr);
}

// A script's own toString or valueOf may give a value of another kind: its
// class handler then converts it, without running script again.
static JsObject* HandlerConversion(JsContext* context, JsObject* object, uint32_t op) {
    if (!object || !object->handler) return nullptr;
    uintptr_t r = object->handler(context, object, op, nullptr, nullptr);
    return r > 1 ? (JsObject*)r : nullptr;
}

// The text handed out is the string value's own buffer, not a copy: the caller must neither free
// nor change it. A string object is used directly, and others go through their toString and then,
// if that gave another kind, through that value's class handler.
uint32_t JsToString(JsContext* context, JsObject* object, const char** out) {
    JsObject* text = object;
    if (!JsIsType(text, JST_STRING)) {
        text = JsCallConversion(context, object, "toString", JSOP_TO_STRING);
        // A result of 1 is no object and has to be dropped before its type is looked at.
        if ((uintptr_t)text == 1) text = nullptr;
        if (text && !JsIsType(text, JST_STRING))
            text = HandlerConversion(context, text, JSOP_TO_STRING);
        if (!JsIsType(text, JST_STRING)) {
            if (out) *out = nullptr;
            return JSE_NO_MEMORY;
        }
    }
    if (out) *out = text->value.text ? text->value.text : "";
    return 1;
}

// Truth never runs script: a value that is not a boolean goes straight to its class handler, so an
// object's own valueOf has no say here.
uint32_t JsToBoolean(JsContext* context, JsObject* object, int32_t* out) {
    JsObject* truth = object;
    if (!JsIsType(truth, JST_BOOLEAN)) truth = HandlerConversion(context, object, JSOP_TO_BOOLEAN);
    if (!JsIsType(truth, JST_BOOLEAN)) {
        if (out) *out = 0;
        return JSE_NO_MEMORY;
    }
    if (out) *out = truth->value.truth ? 1 : 0;
    return 1;
}

// The result tells the kind of number, and *out gets the matching double. A failed conversion
// gives JSE_NO_MEMORY and 0.
uint32_t JsToNumber(JsContext* context, JsObject* object, double* out) {
    JsObject* number = object;
    if (!JsIsType(number, JST_NUMBER)) {
        number = JsCallConversion(context, object, "valueOf", JSOP_VALUE_OF);
        if ((uintptr_t)number == 1) number = nullptr;
        if (number && !JsIsType(number, JST_NUMBER))
            number = HandlerConversion(context, number, JSOP_VALUE_OF);
        if (!JsIsType(number, JST_NUMBER)) {
            if (out) *out = 0;
            return JSE_NO_MEMORY;
        }
    }
    // The flag alone tells a special number; a double that is NaN or an
    // infinity without its flag tells the same.
    double d = number->value.number;
    // Flags win over the stored double, which is looked at only when no flag is set. A value of 0
    // carrying JSF_NAN, as an invalid date gives, therefore comes out as JSV_NAN with NAN in *out.
    uint32_t result = JSV_FINITE;
    if ((number->valueFlags & JSF_NAN) || (!number->valueFlags && isnan(d))) {
        result = JSV_NAN;
        d = NAN;
    } else if ((number->valueFlags & JSF_POS_INFINITY) ||
               (!number->valueFlags && isinf(d) && d > 0)) {
        result = JSV_POS_INFINITY;
        d = INFINITY;
    } else if ((number->valueFlags & JSF_NEG_INFINITY) || (!number->valueFlags && isinf(d))) {
        result = JSV_NEG_INFINITY;
        d = -INFINITY;
    }
    if (out) *out = d;
    return result;
}
