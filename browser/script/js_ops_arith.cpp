// Arithmetic, bitwise and unary operations. Operands are read as IEEE
// doubles (NaN and the infinities as such), the result is computed by the
// floating-point rules and stored back with its special state in the flags.
#include <math.h>
#include <string.h>

#include "js.h"
#include "js_run_internal.h"
#include "vu_heap.h"

namespace {

// Evaluates the binary and unary operators on script values. JsBinaryOperation turns null and
// flagged numbers into plain number objects, sends 601 to Add, and otherwise reads both operands
// with JsNumberOf, feeds them to Compute and boxes the double with JsNewNumberIeee. JsOpArithmetic
// and JsOpUnary take their operands from the stack and pop them only once a result exists, so a
// failure leaves the stack as it was. Binary operands sit in a JsHold while they are converted, as
// a conversion may run script.
bool Finite(double d) { return isfinite(d) != 0; }

// "+" concatenates when either side is a String, a Function, a plain Object
// or undefined.
bool Concatenates(const JsObject* value) {
    // A null operand was already made the number 0 by JsBinaryOperation, so null + 1 takes the
    // numeric path.
    return JsIsType(value, JST_STRING) || JsIsType(value, JST_FUNCTION) ||
           JsIsExactType(value, JST_OBJECT) || JsIsUndefined(value);
}

// The caller releases the copy with VuFree; null means the allocation failed. The terminator is
// copied too, so "ab" takes 3 bytes.
char* CopyText(const char* text) {
    const size_t length = strlen(text);
    char* copy = (char*)JsAlloc((uint32_t)length + 1);
    if (copy) memcpy(copy, text, length + 1);
    return copy;
}

// An object with its own "valueOf" function gives that function's result.
bool OwnValueOf(JsContext* context, JsObject** value) {
    if (!JsIsObjectValue(*value)) return true;
    // Only the object's own property counts. Without one the operand stays as it is and the answer
    // is still true; false means the call failed.
    JsProperty* own = JsFindOwnProperty(*value, "valueOf");
    if (!own || !JsIsType(own->value, JST_FUNCTION)) return true;
    JsObject* out = nullptr;
    if (!JsCallFunction(context, *value, own->value, nullptr, 0, &out) || !out) return false;
    *value = out;
    return true;
}

// Converts a before b and copies a's text in between, because converting b may run script and the
// pointer JsToString hands out is not owned here.
JsObject* Concatenate(JsContext* context, JsObject* a, JsObject* b) {
    JsHold hold = {};
    hold.objects[0] = a;
    hold.objects[1] = b;
    JsHoldPush(&hold);
    JsObject* result = nullptr;
    const char* text = nullptr;
    char* left = nullptr;
    if (JsToString(context, a, &text) == 1 && text && (left = CopyText(text)) &&
        JsToString(context, b, &text) == 1 && text) {
        const size_t la = strlen(left), lb = strlen(text);
        // "ab" and "c" give la 2 and lb 1, so 4 bytes; the second memcpy brings the terminator
        // along.
        char* joined = (char*)JsAlloc((uint32_t)(la + lb + 1));
        if (joined) {
            memcpy(joined, left, la);
            memcpy(joined + la, text, lb + 1);
            result = JsNewString(joined);
            VuFree(joined);
        }
        if (!result) JsReportCreationFailure();
    }
    if (left) VuFree(left);
    JsHoldPop(&hold);
    return result;
}

JsObject* Add(JsContext* context, JsObject* a, JsObject* b) {
    JsHold hold = {};
    hold.objects[0] = a;
    hold.objects[1] = b;
    JsHoldPush(&hold);
    // The results replace the operands inside the hold itself, so the first result stays held
    // while the second operand's valueOf runs.
    bool ok = OwnValueOf(context, &hold.objects[0]) && OwnValueOf(context, &hold.objects[1]);
    a = hold.objects[0];
    b = hold.objects[1];
    JsObject* result = nullptr;
    if (ok) {
        // Tested after valueOf, so an object whose valueOf gives 2 adds to 3 as the number 5
        // instead of joining texts.
        if (Concatenates(a) || Concatenates(b)) {
            result = Concatenate(context, a, b);
        } else {
            double x, y;
            if (JsNumberOf(context, a, &x) && JsNumberOf(context, b, &y))
                result = JsNewNumberIeee(x + y);
            if (!result) JsReportCreationFailure();
        }
    }
    JsHoldPop(&hold);
    return result;
}

double Compute(uint16_t op, double x, double y) {
    switch (op) {
        case 603: return x - y;
        case 605: return x * y;
        case 606: return x / y;  // IEEE: 1/0 Infinity, -1/0 -Infinity, 0/0 and NaN/0 NaN
        // fmod keeps the sign of the dividend: -7 and 3 give -1. A zero divisor gives NaN.
        case 607: return Finite(x) && Finite(y) ? fmod(x, y) : NAN;
        default: break;
    }
    // The bitwise operators answer NaN here, so the 0 that JsToInt32 gives for such numbers is not
    // used by them.
    if (!Finite(x) || !Finite(y)) return NAN;
    const int32_t a = JsToInt32(x), b = JsToInt32(y);
    switch (op) {
        case 612: return a & b;
        case 614: return a | b;
        case 615: return a ^ b;
        // Only the low five bits of the count matter: 1 shifted by 33 shifts by 1 and gives 2. The
        // shift is done unsigned because shifting a negative int left may be undefined.
        case 616: return (int32_t)((uint32_t)a << ((uint32_t)b & 31));
        case 617: return a >> ((uint32_t)b & 31);
        case 618:
            if (y == 0) return x;  // a zero shift leaves the value as it was
            // The unsigned result goes back as a double, so it may exceed the int32 range: -1
            // shifted by 1 gives 2147483647, and by 32, a count of 0 after masking, 4294967295.
            return (double)((uint32_t)a >> ((uint32_t)b & 31));
        default: return NAN;
    }
}

}  // namespace

// Drops the fraction and wraps modulo 2^32 into the signed range: 4294967297.5 becomes 1, and -1
// becomes 4294967295 and then -1 again. NaN and the infinities give 0.
int32_t JsToInt32(double number) {
    if (!Finite(number)) return 0;
    double m = fmod(trunc(number), 4294967296.0);
    if (m < 0) m += 4294967296.0;
    return (int32_t)(uint32_t)m;
}

// NaN and the infinities are stored as 0 with a flag, so a reader must look at valueFlags before
// trusting value.number.
JsObject* JsNewNumberIeee(double number) {
    if (isnan(number)) return JsNewNumber(0, JSF_NAN);
    if (isinf(number)) return JsNewNumber(0, number > 0 ? JSF_POS_INFINITY : JSF_NEG_INFINITY);
    return JsNewNumber(number, 0);
}

// False means the conversion itself failed, and *out is then unset; NaN is a successful answer.
bool JsNumberOf(JsContext* context, JsObject* value, double* out) {
    double d = 0;
    switch (JsToNumber(context, value, &d)) {
        case JSV_FINITE: *out = d; return true;
        case JSV_NAN: *out = NAN; return true;
        case JSV_POS_INFINITY: *out = INFINITY; return true;
        case JSV_NEG_INFINITY: *out = -INFINITY; return true;
        default: return false;
    }
}

// Gives a form whose value.number can be used directly: null becomes a new 0, and a flagged number
// a new object holding the real IEEE value with no flags. The original is not changed, and other
// values pass through. Null for a non-null input means the allocation failed.
JsObject* JsMaterialise(JsObject* value) {
    if (!value) return value;
    if (value == JsNull()) return JsNewNumber(0, 0);
    if (JsIsType(value, JST_NUMBER) && value->valueFlags) {
        const uint8_t f = value->valueFlags;
        JsObject* n = JsNewNumber(0, 0);
        if (n)
            n->value.number = (f & JSF_NAN) ? NAN : (f & JSF_POS_INFINITY) ? INFINITY : -INFINITY;
        return n;
    }
    return value;
}

// The reverse of JsMaterialise, done in place: a raw NaN or infinity in value.number becomes a
// flag with the number set to 0.
JsObject* JsNormalise(JsObject* number) {
    if (!number || !JsIsType(number, JST_NUMBER)) return number;
    const double d = number->value.number;
    if (isnan(d)) {
        number->valueFlags = JSF_NAN;
        number->value.number = 0;
    } else if (isinf(d)) {
        number->valueFlags = d > 0 ? JSF_POS_INFINITY : JSF_NEG_INFINITY;
        number->value.number = 0;
    }
    return number;
}

JsObject* JsBinaryOperation(JsContext* context, uint16_t op, JsObject* a, JsObject* b) {
    a = JsMaterialise(a);
    b = JsMaterialise(b);
    if (!a || !b) {
        JsReportCreationFailure();
        return nullptr;
    }
    // Add pushes a hold of its own, so the one below serves the numeric operators only.
    if (op == 601) return Add(context, a, b);
    JsHold hold = {};
    hold.objects[0] = a;
    hold.objects[1] = b;
    JsHoldPush(&hold);
    double x, y;
    JsObject* result = nullptr;
    if (JsNumberOf(context, a, &x) && JsNumberOf(context, b, &y))
        result = JsNewNumberIeee(Compute(op, x, y));
    JsHoldPop(&hold);
    if (!result) JsReportCreationFailure();
    return result;
}

// The left operand lies deeper: for 7 - 2 the slot at -2 holds 7 and the one at -1 holds 2.
bool JsOpArithmetic(JsContext* context, uint16_t op, CodeNode**) {
    JsObject* a = JsSlotValue(context, -2, true);
    if (!a) return false;
    JsObject* b = JsSlotValue(context, -1, true);
    if (!b) return false;
    JsObject* result = JsBinaryOperation(context, op, a, b);
    if (!result) return false;
    JsPop(context, 2);
    return JsPushValue(context, result);
}

bool JsOpUnary(JsContext* context, uint16_t op, CodeNode**) {
    JsObject* result = nullptr;
    if (op == 639) {  // void: the operand is not read
        result = JsNewUndefined();
    } else {
        JsObject* a = JsSlotValue(context, -1, true);
        if (!a) return false;
        if (op == 611) {
            int32_t truth = 0;
            if (JsToBoolean(context, a, &truth) != 1) return false;
            result = JsBoolean(!truth);
        } else {
            double x;
            if (!JsNumberOf(context, JsMaterialise(a), &x)) return false;
            // For 613, 5 gives -6, and NaN gives -1 because JsToInt32 makes it 0 first. Any other
            // code reaching this line negates.
            result = JsNewNumberIeee(op == 613 ? (double)~JsToInt32(x) : -x);
        }
    }
    if (!result) {
        JsReportCreationFailure();
        return false;
    }
    JsPop(context, 1);
    return JsPushValue(context, result);
}
