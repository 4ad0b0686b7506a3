// Assignments, compound assignments, increments and decrements: each stores
// through the reference below (or at) the top of the stack.
#include <math.h>

#include "js.h"
#include "js_run_internal.h"

namespace {

// Runs the operators that store a value: JsOpAssign for plain and compound assignment,
// JsOpIncrement for stepping by one. Both resolve the target slot to an object and a property name
// through Reference, work out the new value, put it into the object, and only then replace the
// reference by the value of the expression. BinaryOf maps a compound code to the one
// JsBinaryOperation expects, so 620 runs as 603, a subtraction.
uint16_t BinaryOf(uint16_t op) {
    switch (op) {
        case 608: return 601;
        case 620: return 603;
        case 621: return 605;
        case 622: return 606;
        case 623: return 607;
        case 624: return 612;
        case 625: return 615;
        case 626: return 614;
        case 627: return 616;
        case 628: return 617;
        case 629: return 618;
        default: return 0;
    }
}

// The object and name a reference slot stores into; false for a plain
// value, which cannot be stored into.
bool Reference(JsContext* context, int32_t position, JsObject** object, const char** name) {
    const uint8_t kind = JsSlotKind(context, position);
    if (kind != JSS_NAME && kind != JSS_VALUE) return false;
    *name = JsSlotName(context, position);
    *object = JsSlotObject(context, position);
    return *name && *object;  // "" is a key like any other
}

// The flags are read first, since a flagged number holds 0 in value.number. Anything but a number
// counts as NaN.
double NumberValue(const JsObject* n) {
    if (!JsIsType(n, JST_NUMBER)) return NAN;
    if (n->valueFlags & JSF_NAN) return NAN;
    if (n->valueFlags & JSF_POS_INFINITY) return INFINITY;
    if (n->valueFlags & JSF_NEG_INFINITY) return -INFINITY;
    return n->value.number;
}

}  // namespace

bool JsOpAssign(JsContext* context, uint16_t op, CodeNode**) {
    JsObject* object = nullptr;
    const char* name = nullptr;
    if (!Reference(context, -2, &object, &name)) return false;
    JsObject* value = JsSlotValue(context, -1, true);
    if (!value) return false;
    // Plain assignment, 619, skips this block and so does not read the target's old value.
    if (op != 619) {
        JsObject* current = JsSlotValue(context, -2, true);
        if (!current) return false;
        value = JsBinaryOperation(context, BinaryOf(op), current, value);
        if (!value) return false;
        JsPop(context, 1);  // the operand; the result stands in its place
        // Keeps two slots in use, so the pop of 2 below fits both forms: with x at 5, x += 3 turns
        // [x, 3] into [x, 8].
        if (!JsPushValue(context, value)) return false;
    }
    JsObject* stored = nullptr;
    if (!JsPutAndRead(context, object, name, value, &stored)) return false;
    // The expression yields what was read back after the store, or the assigned value when nothing
    // came back.
    if (!stored) stored = value;
    JsPop(context, 2);
    return JsPushValue(context, stored);
}

bool JsOpIncrement(JsContext* context, uint16_t op, CodeNode**) {
    JsObject* object = nullptr;
    const char* name = nullptr;
    if (!Reference(context, -1, &object, &name)) return false;
    JsObject* value = JsSlotValue(context, -1, true);
    if (!value) return false;
    JsObject* number = (JsObject*)value->handler(context, value, JSOP_VALUE_OF, nullptr, nullptr);
    if (!number) return false;
    const double old = NumberValue(number);
    const bool up = op == 602 || op == 671 || op == 673;
    // With x at 5, 671 stores 6 and yields 6, while 673 stores 6 and yields 5.
    const bool prefix = op == 671 || op == 672;
    JsObject* changed = JsNewNumberIeee(up ? old + 1.0 : old - 1.0);
    // The postfix forms yield a new number made from the old value, not the stored object, so a
    // value that has no number yields NaN.
    JsObject* result = prefix ? changed : JsNewNumberIeee(old);
    if (!changed || !result) {
        JsReportCreationFailure();
        return false;
    }
    JsHold hold = {};
    // Neither number is on the stack yet, so the hold keeps both from a collection during the
    // store.
    hold.objects[0] = changed;
    hold.objects[1] = result;
    JsHoldPush(&hold);
    const bool ok = JsPutProperty(context, object, name, changed) != 0;
    JsHoldPop(&hold);
    if (!ok) return false;
    JsPop(context, 1);
    return JsPushValue(context, result);
}
