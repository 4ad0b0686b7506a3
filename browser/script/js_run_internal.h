// The interpreter's and the collector's own calls: the operation table, the
// call activation, the statement end, and the values native code holds on
// the host stack while script runs.
#pragma once
#include "js.h"

// Native-to-script nesting (eval, comparators, handlers, JsCallFunction):
// each nested cell loop costs host stack, so their depth is bounded.
enum : int32_t { JS_EXECUTE_DEPTH_LIMIT = 32 };

// One operation cell: pops its operands, pushes its result, may redirect the
// walk through *next. False ends the run.
typedef bool (*JsOperation)(JsContext* context, uint16_t op, CodeNode** next);
JsOperation JsOperationOf(uint16_t op);

// Operations, by file.
bool JsOpArithmetic(JsContext* context, uint16_t op, CodeNode** next);    // 601 603 605-607 612-618
bool JsOpUnary(JsContext* context, uint16_t op, CodeNode** next);         // 611 613 670 639
bool JsOpLogical(JsContext* context, uint16_t op, CodeNode** next);       // 609 610
bool JsOpJump(JsContext* context, uint16_t op, CodeNode** next);          // 665 666 667
bool JsOpCompare(JsContext* context, uint16_t op, CodeNode** next);       // 630-635
bool JsOpAssign(JsContext* context, uint16_t op, CodeNode** next);        // 619 608 620-629
bool JsOpIncrement(JsContext* context, uint16_t op, CodeNode** next);     // 602 604 671-674
bool JsOpMember(JsContext* context, uint16_t op, CodeNode** next);        // 668 669
bool JsOpTypeof(JsContext* context, uint16_t op, CodeNode** next);        // 638
bool JsOpForIn(JsContext* context, uint16_t op, CodeNode** next);         // 660 661
bool JsOpWith(JsContext* context, uint16_t op, CodeNode** next);          // 655 656
bool JsOpCall(JsContext* context, uint16_t op, CodeNode** next);          // 663 636 658
bool JsOpStatementEnd(JsContext* context, uint16_t op, CodeNode** next);  // 677 681

// The binary operation of an arithmetic code on two values: a new,
// normalised number (or string for "+"); null when it cannot be made (the
// failure reported).
JsObject* JsBinaryOperation(JsContext* context, uint16_t op, JsObject* a, JsObject* b);
// A new number value for an IEEE double, its special state in the flags.
JsObject* JsNewNumberIeee(double number);
// The IEEE double of a value (NaN and the infinities as such); false when
// the conversion failed.
bool JsNumberOf(JsContext* context, JsObject* value, double* out);
int32_t JsToInt32(double number);

// A value could not be made: JSE_HEAP when the page's scripts hold too much,
// else "Out of Memory."; told once per outermost run.
void JsReportCreationFailure(void);
// The outermost run's bounds were passed: later steps fail without a word.
bool JsBoundReported(void);
void JsSetBoundReported(void);

// Call activation and clean-up on the called function object.
bool JsEnterCall(JsContext* context, JsObject* function, JsObject* self, int32_t count);
void JsLeaveCall(JsContext* context);
// The frame's current window object (a call of a function of another frame
// replaces it while it runs).
JsObject* JsCurrentWindow(JsContext* context);
void JsSetCurrentWindow(JsContext* context, JsObject* window);
// Ends the calls still open on the stack above the depth (a failed run's or
// native call's) and cuts the stack there.
void JsUnwindCalls(JsContext* context, int32_t floor);

// Values native code holds on the host stack while it runs script: roots of
// every collection while linked.
struct JsHold {
    JsHold* outer;
    JsObject* objects[4];
};
void JsHoldPush(JsHold* hold);
void JsHoldPop(JsHold* hold);
extern JsHold* g_JsHolds;

// Index keys that references on a run's stack name (their texts must live
// as long as the references).
bool JsKeyHold(JsContext* context, JsObject* key);
// Those of the context (every context: null) above the depth (all: -1).
void JsKeyRelease(JsContext* context, int32_t depth);
void JsKeyMarkAll(void);

// The statement-end collection of the current run.
void JsCollectStatement(JsContext* context);

// The machine's time of day in milliseconds.
uint32_t JsClockMs(void);
