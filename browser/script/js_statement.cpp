// Jumps, the short-circuit operators and the end of a statement: the last
// value for eval, the stack cut back to the running call, and the periodic
// collection.
#include <stdio.h>

#include "js.h"
#include "js_run_internal.h"

namespace {

// Carries out jump, logical and statement-end cells on the evaluation stack, steering the run by
// writing the next cell through a pointer; left alone, the run goes on in sequence. Jumps and
// logical operators expect the target on top and the tested value under it. A false return means
// the step failed, here also when the value has no truth.
bool Truth(JsContext* context, int32_t position, bool* truth) {
    JsObject* value = JsSlotValue(context, position, true);
    int32_t word = 0;
    if (!value || JsToBoolean(context, value, &word) != 1) return false;
    *truth = word != 0;
    return true;
}

bool IsFrameOrMark(uint8_t kind) {
    return kind == JSS_CONSTRUCT || kind == JSS_CALL || kind == JSS_EVAL;
}

// The window's "##LastFullName" names the last statement's value, the name
// string's "##" holds the object it lives in (eval reads them back).
bool RememberLast(JsContext* context) {
    const uint8_t kind = JsSlotKind(context, -1);
    if (kind != JSS_NAME && kind != JSS_VALUE && kind != JSS_EVAL) return true;
    JsObject* window = JsCurrentWindow(context);
    if (!window) return true;
    JsObject* name;
    JsObject* value;
    if (kind == JSS_EVAL) {
        char text[32];
        // The counter, raised first and written in hexadecimal, makes each name new: a count of 26
        // gives "window.#1a".
        snprintf(text, sizeof text, "window.#%lx", (unsigned long)++g_Js.evalCounter);
        name = JsNewString(text);
        value = JsNewUndefined();
    } else {
        const char* text = JsSlotName(context, -1);
        name = JsNewString(text ? text : "");
        value = JsSlotObject(context, -1);
        if (!value) value = JsNewUndefined();
    }
    if (!name || !value) {
        JsReportCreationFailure();
        return false;
    }
    JsHold hold = {};
    hold.objects[0] = name;
    hold.objects[1] = value;
    JsHoldPush(&hold);
    // The name gets its object before the window gets the name, so a failure of the first leaves
    // the window's old entry in place.
    const bool ok = JsSetPropertyNoCheck(context, name, "##", value) &&
                    JsSetPropertyNoCheck(context, window, "##LastFullName", name);
    JsHoldPop(&hold);
    if (!ok) JsReportCreationFailure();
    return ok;
}

}  // namespace

bool JsOpJump(JsContext* context, uint16_t op, CodeNode** next) {
    CodeNode* target = (CodeNode*)JsSlotPointer(context, -1);
    if (op == 667) {
        JsPop(context, 1);
        *next = target;
        return true;
    }
    bool truth = false;
    if (!Truth(context, -2, &truth)) return false;
    JsPop(context, 2);
    // Op 666 jumps on true, the other conditional op on false; otherwise the run falls through.
    if (truth == (op == 666)) *next = target;
    return true;
}

bool JsOpLogical(JsContext* context, uint16_t op, CodeNode** next) {
    CodeNode* target = (CodeNode*)JsSlotPointer(context, -1);
    bool truth = false;
    if (!Truth(context, -2, &truth)) return false;
    JsObject* value = JsSlotValue(context, -2, true);
    if (!value) return false;
    JsPop(context, 2);
    // Op 610 is decided by true, the other op by false. The operand itself is pushed, not its
    // truth; undecided, it is dropped and the run goes on to the next cell.
    if (truth == (op == 610)) {  // decided: the operand is the result
        *next = target;
        return JsPushValue(context, value);
    }
    return true;
}

bool JsOpStatementEnd(JsContext* context, uint16_t, CodeNode** next) {
    while (*next && (*next)->kind == JSC_OP &&
           ((*next)->operand.op == 677 || (*next)->operand.op == 681))
        *next = (*next)->next;
    // Must come before the stack is cut, since it reads the top slot. A name holding boolean false
    // gives 0, any other name 1; a top slot of another kind leaves the result untouched.
    if (context->result && context->depth > 0 && JsSlotKind(context, -1) == JSS_NAME) {
        JsObject* value = JsSlotValue(context, -1, false);
        int32_t truth = 0;
        if (value && JsIsType(value, JST_BOOLEAN) && JsToBoolean(context, value, &truth) == 1)
            *context->result = truth ? 1 : 0;
        else
            *context->result = 1;
    }
    if (context->depth > 0 && !RememberLast(context)) return false;
    while (context->depth > 0 && !IsFrameOrMark(JsSlotKind(context, -1))) JsPop(context, 1);
    JsKeyRelease(context, context->depth);
    const uint32_t garbage = g_Js.garbage > 0 ? (uint32_t)g_Js.garbage : 100u;
    // With a setting of 100 this collects at statements 100, 200 and so on; the fallback above
    // also keeps the divisor from being zero.
    if (++g_Js.statements % garbage == 0) JsCollectStatement(context);
    return true;
}
