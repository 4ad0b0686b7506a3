// Equality and the relational operators.
#include <math.h>
#include <string.h>

#include "js.h"
#include "js_run_internal.h"
#include "vu_heap.h"

namespace {

// Decides the equality and relational operators and pushes a boolean. JsOpCompare holds both
// operands, asks Equal for 630 and 631 and Relation for the other codes, and pops the operands
// only after success. Both helpers return whether the comparison could be made and hand the answer
// back through a pointer. A number or boolean on either side leads to a comparison as doubles;
// what is left for text goes through CompareTexts.
bool IsNanValue(const JsObject* v) {
    return JsIsExactType(v, JST_NUMBER_VALUE) && (v->valueFlags & JSF_NAN);
}

bool IsNumberOrBoolean(const JsObject* v) {
    return JsIsExactType(v, JST_NUMBER_VALUE) || JsIsExactType(v, JST_BOOLEAN_VALUE);
}

// Null is one shared object, so comparing its address is enough.
bool IsNullOrUndefined(const JsObject* v) { return v == JsNull() || JsIsUndefined(v); }

// Byte order of the two texts; the first is copied, since making the
// second may run script.
bool CompareTexts(JsContext* context, JsObject* a, JsObject* b, int* order) {
    const char* text = nullptr;
    if (JsToString(context, a, &text) != 1 || !text) return false;
    const size_t length = strlen(text);
    char* left = (char*)JsAlloc((uint32_t)length + 1);
    if (!left) {
        JsReportCreationFailure();
        return false;
    }
    memcpy(left, text, length + 1);
    bool ok = JsToString(context, b, &text) == 1 && text;
    // strcmp goes byte by byte, so "10" sorts before "9" and "B" before "a".
    if (ok) *order = strcmp(left, text);
    VuFree(left);
    return ok;
}

// False means that a conversion or an allocation failed; an unequal pair returns true with *equal
// false. The order of the tests matters, as each one relies on the cases before it being gone.
bool Equal(JsContext* context, JsObject* a, JsObject* b, bool* equal) {
    const uint32_t ka = JsPrimitiveKind(a), kb = JsPrimitiveKind(b);
    *equal = false;
    // Two objects, or two functions, are equal only when they are the same one; no conversion is
    // run.
    if (ka == kb && (ka == JSK_OBJECT || ka == JSK_FUNCTION)) {
        *equal = a == b;
        return true;
    }
    if (IsNanValue(a) || IsNanValue(b)) return true;
    if (IsNullOrUndefined(a) && IsNullOrUndefined(b)) {
        *equal = true;
        return true;
    }
    if (!IsNumberOrBoolean(a) && !IsNumberOrBoolean(b)) {
        // Without a number or boolean, at least one side must be a string for the texts to be
        // compared; null against an object is unequal at once.
        if (!JsIsExactType(a, JST_STRING_VALUE) && !JsIsExactType(b, JST_STRING_VALUE)) return true;
        int order = 0;
        if (!CompareTexts(context, a, b, &order)) return false;
        *equal = order == 0;
        return true;
    }
    // At least one side is a number or boolean here, so "1" against 1 compares 1 with 1.
    double x, y;
    if (!JsNumberOf(context, a, &x) || !JsNumberOf(context, b, &y)) return false;
    *equal = x == y;  // NaN is unequal to all, an infinity equal only to itself
    return true;
}

bool Relation(JsContext* context, uint16_t op, JsObject* a, JsObject* b, bool* truth) {
    *truth = false;
    // Null counts as 0, so null < 1 holds. Only null is sent through JsMaterialise: a flagged
    // number would come back without the flags IsNanValue reads.
    if (a == JsNull()) a = JsMaterialise(a);
    if (b == JsNull()) b = JsMaterialise(b);
    if (!a || !b) {
        JsReportCreationFailure();
        return false;
    }
    if (IsNanValue(a) || IsNanValue(b)) return true;
    // One number or boolean is enough: "10" < 9 compares 10 with 9 and is false, while "10" < "9"
    // goes to the texts and is true.
    if (IsNumberOrBoolean(a) || IsNumberOrBoolean(b)) {
        JsHold hold = {};  // null made into a number
        hold.objects[0] = a;
        hold.objects[1] = b;
        JsHoldPush(&hold);
        double x, y;
        const bool ok = JsNumberOf(context, a, &x) && JsNumberOf(context, b, &y);
        JsHoldPop(&hold);
        if (!ok) return false;
        switch (op) {  // IEEE order: NaN compares false, the infinities at the ends
            case 632: *truth = x > y; break;
            case 633: *truth = x >= y; break;
            case 634: *truth = x < y; break;
            default: *truth = x <= y; break;
        }
        return true;
    }
    int order = 0;
    if (!CompareTexts(context, a, b, &order)) return false;
    switch (op) {
        case 632: *truth = order > 0; break;
        case 633: *truth = order >= 0; break;
        case 634: *truth = order < 0; break;
        default: *truth = order <= 0; break;
    }
    return true;
}

}  // namespace

bool JsOpCompare(JsContext* context, uint16_t op, CodeNode**) {
    JsObject* a = JsSlotValue(context, -2, true);
    if (!a) return false;
    JsObject* b = JsSlotValue(context, -1, true);
    if (!b) return false;
    // A conversion may run script, whose collections must spare both.
    JsHold hold = {};
    hold.objects[0] = a;
    hold.objects[1] = b;
    JsHoldPush(&hold);
    bool truth = false;
    bool ok;
    if (op == 630 || op == 631) {
        ok = Equal(context, a, b, &truth);
        // NaN against NaN leaves truth false, so 631 makes it true. After a failure the flipped
        // value goes unused, since ok is tested first.
        if (op == 631) truth = !truth;
    } else {
        ok = Relation(context, op, a, b, &truth);
    }
    JsHoldPop(&hold);
    if (!ok) return false;
    JsPop(context, 2);
    return JsPushValue(context, JsBoolean(truth));
}
