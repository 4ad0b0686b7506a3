// The Number class: number objects and values, their constants on the
// constructor, and the text of a number in any radix.
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "js.h"

// Turns doubles into script number objects and back into text, and answers the operations and
// script methods of numbers. NaN and the infinities travel as value flags beside a stored 0, so
// code that needs the real double goes through NumberOf first. JsNumberHandler serves the engine's
// own operations, such as construction, conversion and destruction, while JsNumberMethods serves
// calls made by script; both read a first argument through ArgumentNumber and format through
// JsNumberToString. Results that may be null for lack of memory pass through JsMade, which chooses
// the status.
JsObject* JsNumberValue(double number) {
    if (isnan(number)) return JsNewNumber(0, JSF_NAN);
    if (isinf(number)) return JsNewNumber(0, number > 0 ? JSF_POS_INFINITY : JSF_NEG_INFINITY);
    return JsNewNumber(number, 0);
}

// Clamps before the cast, because converting a double outside the int32_t range is undefined in
// C++. The fraction is dropped toward zero, so -2.7 gives -2, and NaN gives 0.
int32_t JsTruncate(double number) {
    if (isnan(number)) return 0;
    if (number >= 2147483647.0) return INT32_MAX;
    if (number <= -2147483648.0) return INT32_MIN;
    return (int32_t)number;
}

// The low 32 bits of a number truncated toward zero (0 when it has none).
static uint32_t Low32(double number) {
    // The bound keeps the cast to int64_t defined. Going through the signed type gives negative
    // numbers their two's complement pattern: -1 becomes 0xFFFFFFFF.
    if (!isfinite(number) || fabs(number) >= 9.2e18) return 0;
    return (uint32_t)(uint64_t)(int64_t)number;
}

// A special number's double as the arithmetic sees it.
static double NumberOf(const JsObject* number) {
    if (number->valueFlags & JSF_NAN) return NAN;
    if (number->valueFlags & JSF_POS_INFINITY) return INFINITY;
    if (number->valueFlags & JSF_NEG_INFINITY) return -INFINITY;
    return number->value.number;
}

uint32_t JsNumberToString(JsContext* context, JsObject* number, int32_t radix, JsObject** out) {
    (void)context;
    *out = nullptr;
    // The formatter is never given a radix it cannot write.
    if (radix == 0) radix = 10;
    // Radix 1 has an error code of its own, so it must be tested before the general range check.
    if (radix == 1) return JSE_RADIX_ONE;
    if (radix < 2 || radix > 36) return JSE_RADIX;
    double d = number ? NumberOf(number) : NAN;
    char text[48];
    if (isnan(d))
        strcpy(text, "NaN");
    else if (isinf(d))
        strcpy(text, d > 0 ? "Infinity" : "-Infinity");
    else if (radix == 10)
        snprintf(text, sizeof(text), "%.21g", d);
    else {
        // Other radices show the 32-bit pattern, so a negative number has no sign.
        uint32_t n = Low32(d);
        // Radix 2 needs the most room: 32 digits for a full 32-bit pattern.
        char digits[33];
        int i = 0;
        // Digits come out lowest first and are reversed below. For 255 in radix 16, 255 % 16 gives
        // f and leaves 15, which gives f again: "ff". The test stands at the end so that 0 still
        // writes one digit.
        do {
            uint32_t digit = n % (uint32_t)radix;
            digits[i++] = (char)(digit < 10 ? '0' + digit : 'a' + digit - 10);
            n /= (uint32_t)radix;
        } while (n);
        for (int j = 0; j < i; j++) text[j] = digits[i - 1 - j];
        text[i] = 0;
    }
    return JsMade(JsNewString(text), out);
}

// The number of the first argument, 0 without one; special numbers as
// value flags.
static uint32_t ArgumentNumber(JsContext* context, JsObject* arguments, double* number,
                               uint32_t* flags) {
    *number = 0;
    *flags = 0;
    if (JsArgCount(context, arguments) == 0) return 1;
    uint32_t status = JsGetArgNumber(context, arguments, 0, number);
    // Special numbers are successes here: they become a flag with the number set to 0, and the
    // caller sees status 1. Other codes are errors and go back unchanged.
    switch (status) {
        case JSV_FINITE: return 1;
        case JSV_NAN: *flags = JSF_NAN; break;
        case JSV_POS_INFINITY: *flags = JSF_POS_INFINITY; break;
        case JSV_NEG_INFINITY: *flags = JSF_NEG_INFINITY; break;
        case JSE_MISSING_ARGUMENT: return 1;
        default: return status;
    }
    *number = 0;
    return 1;
}

static bool DefineConstant(JsContext* context, JsObject* constructor, const char* name,
                           double number, uint32_t flags) {
    JsObject* value = JsNewNumber(number, flags);
    // A failed allocation gives false, which stops the && chain in JSOP_INIT_CONSTRUCTOR at that
    // constant.
    return value && JsDefineProperty(context, constructor, name, value, JSP_READONLY);
}

static double FromBits(uint64_t bits) {
    double d;
    // Copying the bytes gives exactly this bit pattern, with no decimal text to round.
    memcpy(&d, &bits, sizeof(d));
    return d;
}

uintptr_t JsNumberHandler(JsContext* context, JsObject* object, uint32_t op, void* argument,
                          void* out) {
    switch (op) {
        case JSOP_CONSTRUCT: {
            double number;
            uint32_t flags;
            uint32_t status = ArgumentNumber(context, (JsObject*)argument, &number, &flags);
            if (status != 1) {
                JsReportError(status, nullptr);
                return 0;
            }
            JsSetNumber(object, JST_NUMBER, number, flags);
            return 1;
        }
        case JSOP_DESTROY:
            // The value shares its storage with a pointer that JsObjectHandler frees on
            // destruction. Without the clearing, the bits of the number would be freed as an
            // address.
            memset(&object->value, 0, sizeof(object->value));
            return JsObjectHandler(context, object, op, argument, out);
        case JSOP_INIT_CONSTRUCTOR:
            return DefineConstant(context, object, "MAX_VALUE", FromBits(0x7FEFFFFFFFFFFFFBull),
                                  0) &&
                   DefineConstant(context, object, "MIN_VALUE", FromBits(0x0010000000000001ull),
                                  0) &&
                   DefineConstant(context, object, "NaN", 0, JSF_NAN) &&
                   DefineConstant(context, object, "NEGATIVE_INFINITY", 0, JSF_NEG_INFINITY) &&
                   DefineConstant(context, object, "POSITIVE_INFINITY", 0, JSF_POS_INFINITY);
        case JSOP_INIT_PROTOTYPE: return JsDefineValueMethods(context, object);
        case JSOP_TO_STRING: {
            JsObject* text = nullptr;
            JsNumberToString(context, object, 10, &text);
            return (uintptr_t)text;
        }
        case JSOP_VALUE_OF: return (uintptr_t)JsNewNumber(object->value.number, object->valueFlags);
        case JSOP_TO_BOOLEAN:
            // NaN is tested first because its flag would otherwise count as true below. A Number
            // object is true even when it holds 0; a plain value is true when it is an infinity or
            // not 0.
            if (object->valueFlags & JSF_NAN) return (uintptr_t)JsFalse();
            return (uintptr_t)JsBoolean(object->type == JST_NUMBER || object->valueFlags ||
                                        object->value.number != 0);
        default: return JsObjectHandler(context, object, op, argument, out);
    }
}

uint32_t JsNumberMethods(JsContext* context, JsObject* self, uint32_t method, JsObject* arguments,
                         JsObject** out) {
    switch (method) {
        case JSM_TO_STRING: {
            int32_t radix = 10;
            if (JsArgCount(context, arguments) > 0) {
                double d = 0;
                uint32_t status = JsGetArgNumber(context, arguments, 0, &d);
                // A missing argument keeps radix 10. NaN and the infinities are no errors to
                // JsGetArgNumber, but they are refused below as a radix.
                if (status >= JSE_GENERIC && status != JSE_MISSING_ARGUMENT) return status;
                if (status == JSV_FINITE)
                    radix = JsTruncate(d);
                else if (status != JSE_MISSING_ARGUMENT)
                    return JSE_RADIX;
            }
            // A method lent to another object formats that object's number.
            JsObject* number = self;
            if (!JsIsType(self, JST_NUMBER)) {
                double d = 0;
                uint32_t status = JsToNumber(context, self, &d);
                if (status >= JSE_GENERIC) return status;
                number = JsNumberValue(d);
                // JsMade turns the null into the out-of-memory status, or into 1 without a value
                // when the heap bound was already reported.
                if (!number) return JsMade(nullptr, out);
            }
            return JsNumberToString(context, number, radix, out);
        }
        case JSM_VALUE_OF:
            // For another kind of object the generic method hands back the object itself; a number
            // gives a new number with the same value and flags.
            if (!JsIsType(self, JST_NUMBER))
                return JsGenericMethods(context, self, method, arguments, out);
            return JsMade(JsNewNumber(self->value.number, self->valueFlags), out);
        // Number(x) called without new makes a fresh number and leaves self alone.
        case JSM_CALLED: {
            double number;
            uint32_t flags;
            uint32_t status = ArgumentNumber(context, arguments, &number, &flags);
            if (status != 1) return status;
            return JsMade(JsNewNumber(number, flags), out);
        }
        default: return JsGenericMethods(context, self, method, arguments, out);
    }
}
