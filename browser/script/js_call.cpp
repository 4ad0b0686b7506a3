// Calls, construction and return. Arguments, parameters and local variables
// are properties of the called function object; a call of a function whose
// call is in progress first saves them on a backup object, chained on the
// window as "##FunctionBackup", and its return puts them back.
#include <stdio.h>
#include <string.h>

#include "doc_frame.h"
#include "js.h"
#include "js_run_internal.h"
#include "vu_heap.h"

namespace {

// The name links at two levels: on the window it leads to the backup of the innermost open call,
// on a backup to that of the call around it. Together they form a stack that JsEnterCall pushes
// and JsLeaveCall pops.
const char kBackup[] = "##FunctionBackup";
const char kCalled[] = "##Called";  // the backup's called function object

// JsReturn points the run here when no call frame is on the stack or the frame kept no return
// cell, so the run always has a cell to stop at.
CodeNode s_endCell = {JSC_END, nullptr, {}};

void IndexName(char* buffer, size_t size, int32_t i) { snprintf(buffer, size, "%ld", (long)i); }

// Looks at the object's own properties, with no search further out. An absent property and one
// with a null value both give null.
JsObject* Own(const JsObject* object, const char* name) {
    JsProperty* p = JsFindOwnProperty(object, name);
    return p ? p->value : nullptr;
}

// Gives 0 when the length is missing, not a number, negative or above 1e6; the test written as !(d
// >= 0) also catches NaN. A fraction is cut, so 2.9 gives 2. Loops over the indexed arguments
// therefore stay bounded whatever the property holds.
int32_t LengthOf(JsContext* context, const JsObject* function) {
    JsObject* length = Own(function, "length");
    double d = 0;
    if (!length || !JsNumberOf(context, length, &d) || !(d >= 0) || d > 1e6) return 0;
    return (int32_t)d;
}

// Null means a function without a compiled body, which the callers take as native.
const JsFunctionRecord* CompiledRecord(const JsObject* function) {
    return JsIsCompiledFunction(function) ? (const JsFunctionRecord*)function->value.pointer
                                          : nullptr;
}

bool IsParameter(const JsFunctionRecord* record, const char* name) {
    for (const JsNameNode* n = record->parameters; n; n = n->next)
        if (n->name && strcmp(n->name, name) == 0) return true;
    return false;
}

// An absent member counts as success and leaves nothing on the backup, so after the inner call it
// is simply gone again from the function.
bool CopyOwn(JsContext* context, JsObject* to, const JsObject* from, const char* name) {
    JsObject* value = Own(from, name);
    return !value || JsSetPropertyNoCheck(context, to, name, value);
}

// The members a call in progress keeps on the function, saved on the backup.
bool SaveMembers(JsContext* context, JsObject* backup, JsObject* function) {
    static const char* const kMembers[] = {"this", "length", "arguments", "caller"};
    bool ok = true;
    for (const char* name : kMembers) ok = ok && CopyOwn(context, backup, function, name);
    // This must run before the new call stores its own length: the number read here is still the
    // interrupted call's and tells how many indexed arguments to save.
    const int32_t length = LengthOf(context, function);
    for (int32_t i = 0; i < length && ok; i++) {
        char index[16];
        IndexName(index, sizeof index, i);
        ok = CopyOwn(context, backup, function, index);
    }
    if (const JsFunctionRecord* record = CompiledRecord(function)) {
        for (const JsNameNode* n = record->parameters; n && ok; n = n->next)
            ok = CopyOwn(context, backup, function, n->name);
        for (const JsNameNode* n = record->locals; n && ok; n = n->next)
            ok = CopyOwn(context, backup, function, n->name);
    }
    return ok;
}

// A null value stands for an object that could not be made and is reported here, so callers can
// pass the result of JsNewNumber or JsNewUndefined straight in.
bool Put(JsContext* context, JsObject* function, const char* name, JsObject* value) {
    if (!value) {
        JsReportCreationFailure();
        return false;
    }
    return JsPutPropertyWithFlags(context, function, name, value, 0) != 0;
}

// The position of the nearest call or construction frame slot, 0 when none.
int32_t FrameSlot(JsContext* context) {
    // Positions count down from the top of the stack: -1 is the top slot, -depth the bottom one.
    for (int32_t p = -1; - p <= context->depth; p--) {
        const uint8_t kind = JsSlotKind(context, p);
        if (kind == JSS_CALL || kind == JSS_CONSTRUCT) return p;
    }
    return 0;
}

// Removes the scopes of one call, down to and including the "#FD" marker, which is the scope
// pushed with no object. The caller's scopes below it stay.
void PopToMarker(JsContext* context) {
    while (JsScopeNode* n = context->scopes) {
        const bool marker = !n->object;
        JsPopScope(context);
        if (marker) break;
    }
}

// Takes back one SwitchWindow; with nothing saved it does nothing.
void RestoreWindow(JsContext* context) {
    if (JsWindowNode* node = context->savedWindows) {
        context->savedWindows = node->next;
        JsSetCurrentWindow(context, node->window);
        VuFree(node);
    }
}

// The frame's window while a compiled function runs is that of the frame
// that defined it; the caller's is saved for the return.
bool SwitchWindow(JsContext* context, const JsFunctionRecord* record) {
    // The node is allocated before anything changes, so a failure needs no RestoreWindow. It is
    // pushed even when the defining frame has no window, which keeps one saved node for each
    // successful switch.
    JsWindowNode* node = (JsWindowNode*)JsAlloc(sizeof(JsWindowNode));
    if (!node) {
        JsReportCreationFailure();
        return false;
    }
    node->window = JsCurrentWindow(context);
    node->next = context->savedWindows;
    context->savedWindows = node;
    JsObject* defining = record->frame ? JsWindowOf(record->frame) : nullptr;
    if (defining) JsSetCurrentWindow(context, defining);
    return true;
}

// The count below the function slot.
bool CountOf(JsContext* context, int32_t* count) {
    JsObject* n = JsSlotValue(context, -2, false);
    double d = 0;
    // The count and the function take two slots, so at depth 5 a count of 3 is the largest
    // accepted. This keeps JsEnterCall from reading arguments below the bottom of the stack.
    if (!n || !JsNumberOf(context, n, &d) || !(d >= 0) || d > context->depth - 2) return false;
    *count = (int32_t)d;
    return true;
}

// Names the culprit by the slot's name or, failing that, by the text of self. It returns false in
// every case so that callers can return its result directly.
bool NotAFunction(JsContext* context, JsObject* self) {
    const char* name = JsSlotName(context, -1);
    const char* text = nullptr;
    if ((!name || !*name) && self && JsToString(context, self, &text) == 1) name = text;
    JsReportError(JSE_NOT_FUNCTION, name);
    return false;
}

// Runs a native method; false ends the run (an error code told first).
bool CallNative(JsContext* context, JsObject* function, JsObject* self) {
    const JsNativeFunction* native = (const JsNativeFunction*)function->value.pointer;
    JsHold hold = {};
    hold.objects[0] = function;
    hold.objects[1] = self;
    JsHoldPush(&hold);
    // Depth after the arguments were popped: whatever a failed method leaves above it belongs to
    // calls it started itself.
    const int32_t floor = context->depth;
    JsObject* out = nullptr;
    const uint32_t status = native && native->function
                                ? native->function(context, self, native->method, function, &out)
                                : 0;
    JsHoldPop(&hold);
    const bool ok = status == 1 && out;
    // The nested calls are closed first, so that the window's newest backup is this function's own
    // again when JsLeaveCall takes it.
    if (!ok) JsUnwindCalls(context, floor);
    JsLeaveCall(context);
    if (status >= JSE_GENERIC) {
        // After a bound was told the run only unwinds: no box per level.
        if (!JsBoundReported()) JsReportError(status, nullptr);
        return false;
    }
    if (!ok) return false;
    // JS_OUT_NONE is a success that pushes no value.
    return out == JS_OUT_NONE || JsPushValue(context, out);
}

}  // namespace

// Expects the arguments, their count and the function on top of the stack, and pops them only on
// success; after a failure they are left for the caller to unwind. For a recursive f(1) that calls
// f(2), the backup of the second call holds "0" = 1 while the function itself gets "0" = 2.
bool JsEnterCall(JsContext* context, JsObject* function, JsObject* self, int32_t count) {
    JsObject* window = JsCurrentWindow(context);
    if (!window) return false;
    JsObject* backup = JsNewObjectByType(context, JST_OBJECT, 0, 0, 0);
    if (!backup) {
        JsReportCreationFailure();
        return false;
    }
    JsHold hold = {};
    hold.objects[0] = backup;
    JsHoldPush(&hold);
    bool ok = JsSetPropertyNoCheck(context, backup, kCalled, function);
    // These three members together mark a call in progress. Without them there is nothing to save,
    // and the backup just records the function.
    if (ok && Own(function, "arguments") && Own(function, "length") && Own(function, "caller"))
        ok = SaveMembers(context, backup, function);
    // The newest backup before this one belongs to the calling function, which becomes "caller";
    // at the outermost call there is none and "caller" is null.
    JsObject* previous = Own(window, kBackup);
    JsObject* caller = previous ? Own(previous, kCalled) : nullptr;
    if (ok && previous) ok = JsSetPropertyNoCheck(context, backup, kBackup, previous);
    // Linking the backup to the window opens the call. Up to here a failure returns without
    // JsLeaveCall, which would otherwise close the call around this one.
    if (ok) ok = JsSetPropertyNoCheck(context, window, kBackup, backup);
    JsHoldPop(&hold);
    if (!ok) {
        JsReportCreationFailure();
        return false;
    }

    // From here the call is open: a failure still leaves through JsLeaveCall.
    // The arguments are read before any member is stored: a name among them
    // may live on this very function.
    JsObject** values = count ? (JsObject**)JsAlloc((uint32_t)count * sizeof(JsObject*)) : nullptr;
    if (count && !values) {
        JsReportCreationFailure();
        ok = false;
    }
    // The function is at -1 and the count at -2, so with two arguments the first is at -4 and the
    // last at -3.
    for (int32_t i = 0; i < count && ok; i++)
        ok = (values[i] = JsSlotValue(context, -(count + 2) + i, true)) != nullptr;
    if (ok && self) ok = Put(context, function, "this", self);
    ok = ok && Put(context, function, "arguments", function);
    // This is the number of arguments passed, not of parameters declared; JsLeaveCall relies on it
    // to find the indexed members.
    ok = ok && Put(context, function, "length", JsNewNumber(count, 0));
    ok = ok && Put(context, function, "caller", caller ? caller : JsNull());
    for (int32_t i = 0; i < count && ok; i++) {
        char index[16];
        IndexName(index, sizeof index, i);
        ok = Put(context, function, index, values[i]);
    }
    if (const JsFunctionRecord* record = CompiledRecord(function)) {
        int32_t i = 0;
        // Parameters without an argument become undefined. Arguments beyond the parameters can be
        // reached by index alone: f(a) called with 5 and 6 has a = 5, "0" = 5 and "1" = 6.
        for (const JsNameNode* n = record->parameters; n && ok; n = n->next, i++)
            ok = Put(context, function, n->name, i < count ? values[i] : JsNewUndefined());
        // A local declared again under a parameter's name is skipped, or undefined would overwrite
        // the argument just stored.
        for (const JsNameNode* n = record->locals; n && ok; n = n->next)
            if (!IsParameter(record, n->name))
                ok = Put(context, function, n->name, JsNewUndefined());
    }
    if (values) VuFree(values);
    if (!ok) {
        JsLeaveCall(context);
        return false;
    }
    JsPop(context, count + 2);
    return true;
}

// Closes the innermost call of the current window, so the window that was current at JsEnterCall
// must be back in place first. It strips the finished call's members from the function, then puts
// back those the backup saved. With no backup on the window it does nothing.
void JsLeaveCall(JsContext* context) {
    JsObject* window = JsCurrentWindow(context);
    JsObject* backup = window ? Own(window, kBackup) : nullptr;
    if (!backup) return;
    JsObject* function = Own(backup, kCalled);
    if (function) {
        // Read before the deletions, since the loop below needs it to name the indexed arguments.
        const int32_t length = LengthOf(context, function);
        JsDeleteProperty(function, "caller");
        JsDeleteProperty(function, "this");
        JsDeleteProperty(function, "arguments");
        for (int32_t i = 0; i < length; i++) {
            char index[16];
            IndexName(index, sizeof index, i);
            JsDeleteProperty(function, index);
        }
        JsDeleteProperty(function, "length");
        if (const JsFunctionRecord* record = CompiledRecord(function)) {
            for (const JsNameNode* n = record->parameters; n; n = n->next)
                JsDeleteProperty(function, n->name);
            for (const JsNameNode* n = record->locals; n; n = n->next)
                JsDeleteProperty(function, n->name);
        }
        // The backup's two link entries are skipped; anything else on it is a member of the
        // interrupted call. For a function that was not already running, nothing else is there and
        // it ends up without call members.
        for (JsProperty* p = backup->properties; p; p = p->next) {
            if (!p->name || strcmp(p->name, kCalled) == 0 || strcmp(p->name, kBackup) == 0)
                continue;
            JsSetPropertyNoCheck(context, function, p->name, p->value);
        }
    }
    JsObject* previous = Own(backup, kBackup);
    if (previous)
        JsSetPropertyNoCheck(context, window, kBackup, previous);
    else
        JsDeleteProperty(window, kBackup);
}

// Drops slots down to the given depth and closes each compiled call met on the way. The window
// goes back first because the call's backup hangs on the caller's window, not on the defining
// frame's.
void JsUnwindCalls(JsContext* context, int32_t floor) {
    while (context->depth > floor) {
        const uint8_t kind = JsSlotKind(context, -1);
        if (kind == JSS_CALL || kind == JSS_CONSTRUCT) {
            RestoreWindow(context);
            JsLeaveCall(context);
            PopToMarker(context);
        }
        JsPop(context, 1);
    }
}

// A native function runs to its end here and leaves its result on the stack with next unchanged. A
// compiled one is only set up: next moves to its body, and JsReturn finishes the call later.
bool JsStartCall(JsContext* context, CodeNode** next, JsObject* self) {
    JsObject* function = JsSlotValue(context, -1, true);
    if (!function) return false;
    // Without a given self, the object the function was reached through becomes "this".
    if (!self) self = JsSlotObject(context, -1);
    if (!JsIsType(function, JST_FUNCTION)) return NotAFunction(context, self);
    int32_t count = 0;
    if (!CountOf(context, &count)) return false;
    JsHold hold = {};
    hold.objects[0] = function;
    hold.objects[1] = self;
    JsHoldPush(&hold);
    const bool entered = JsEnterCall(context, function, self, count);
    JsHoldPop(&hold);
    if (!entered) return false;
    const JsFunctionRecord* record = CompiledRecord(function);
    if (!record) return CallNative(context, function, self);

    JsObject* window = JsCurrentWindow(context);
    // Kept so that a failure halfway through the pushes removes exactly the scopes added here.
    JsScopeNode* const callerScopes = context->scopes;
    // The marker goes in first, below the scopes of this call, so that PopToMarker ends there.
    bool ok = JsPushScope(context, "#FD", nullptr);
    if (ok && self && self != window && JsIsExactType(self, JST_WINDOW))
        ok = JsPushScope(context, "window", self);
    ok = ok && JsPushScope(context, record->name ? record->name : "", function);
    if (!ok) {
        JsReportCreationFailure();
        while (context->scopes != callerScopes) JsPopScope(context);
        JsLeaveCall(context);
        return false;
    }
    if (self) JsPushOwnerScopes(context, self);  // an owner that cannot be placed adds none
    // The call slot keeps the cell to continue at after the return. It goes in before the window
    // switch, so if the switch fails the slot is taken off again, while no window has to be
    // restored.
    if (!JsPushSlot(context, JSS_CALL, *next) || !SwitchWindow(context, record)) {
        if (JsSlotKind(context, -1) == JSS_CALL) JsPop(context, 1);
        PopToMarker(context);
        JsLeaveCall(context);
        return false;
    }
    *next = record->body;
    return true;
}

// "new a.K(...)" leaves the names a and K above the count: the constructor
// is K's property of a's value.
// The class a native constructor makes: the class of its name, or, for a
// constructor stored under another name, the class whose own method
// function it is.
static JsClassHandler ConstructorClass(const JsObject* function, const char* name) {
    const JsNativeFunction* native = (const JsNativeFunction*)function->value.pointer;
    // When the name's own class uses this very method function, or the native record is missing,
    // the name decides.
    if (!native || JsMethodsByName(name) == native->function) return JsHandlerByName(name);
    // Rows that use JsGenericMethods are passed over, so a match on them never picks the class;
    // the name decides then too.
    for (const JsClassRow& row : ClassTable)
        if (row.methods == native->function && row.methods != JsGenericMethods) return row.handler;
    return JsHandlerByName(name);
}

// Replaces the two name slots by one reference, which puts the count at -2 where CountOf reads it.
// For a plain "new K(1)" slot -2 is already the count and the stack stays as it is.
static bool DottedConstructor(JsContext* context) {
    if (JsSlotKind(context, -1) != JSS_NAME || JsSlotKind(context, -2) != JSS_NAME) return true;
    JsObject* holder = JsSlotValue(context, -2, true);
    if (!holder) return false;
    if (holder == JsNull() || JsIsUndefined(holder)) {
        JsReportError(JSE_NO_PROPERTIES, JsSlotName(context, -2));
        return false;
    }
    const char* name = JsSlotName(context, -1);
    JsPop(context, 2);
    return JsPushReference(context, holder, name);
}

bool JsConstruct(JsContext* context, CodeNode** next) {
    if (!DottedConstructor(context)) return false;
    JsObject* function = JsSlotValue(context, -1, true);
    if (!function) return false;
    if (!JsIsType(function, JST_FUNCTION)) return NotAFunction(context, nullptr);
    int32_t count = 0;
    if (!CountOf(context, &count)) return false;
    const JsFunctionRecord* record = CompiledRecord(function);
    const char* name = JsSlotName(context, -1);
    if ((!name || !*name) && record) name = record->name;
    if (!name) name = "";
    // A compiled constructor gets an object of its name and fills it through "this". A native one
    // gets a plain object that the class handler sets up below.
    JsObject* made = record ? JsNewObjectByName(context, name, 0, 0, 0)
                            : JsNewObjectByType(context, JST_OBJECT, 0, 0, 0);
    if (!made) {
        JsReportCreationFailure();
        return false;
    }
    JsHold hold = {};
    hold.objects[0] = function;
    hold.objects[1] = made;
    JsHoldPush(&hold);
    JsScopeNode* const callerScopes = context->scopes;
    // Unlike in JsStartCall, the scopes are in place before the call is entered, so a failed entry
    // must remove them here.
    bool ok = JsPushScope(context, "#FD", nullptr) && JsPushScope(context, name, function);
    if (!ok) JsReportCreationFailure();
    ok = ok && JsEnterCall(context, function, made, count);
    if (!ok) {
        while (context->scopes != callerScopes) JsPopScope(context);
        JsHoldPop(&hold);
        return false;
    }
    if (record) {
        // The construct slot makes JsReturn hand back the new object in place of the returned
        // value.
        ok = JsPushSlot(context, JSS_CONSTRUCT, *next) && SwitchWindow(context, record);
        JsHoldPop(&hold);
        if (!ok) {
            if (JsSlotKind(context, -1) == JSS_CONSTRUCT) JsPop(context, 1);
            PopToMarker(context);
            JsLeaveCall(context);
            return false;
        }
        *next = record->body;
        return true;
    }

    JsClassHandler handler = ConstructorClass(function, name);
    JsObject* out = nullptr;
    const uintptr_t status = handler ? handler(context, made, JSOP_CONSTRUCT, function, &out) : 0;
    // The call is closed before the status is looked at, so success and failure leave the same
    // scopes and backups behind.
    JsLeaveCall(context);
    PopToMarker(context);
    JsHoldPop(&hold);
    // Zero and the codes from JSE_GENERIC to 255 are failures, a zero without a message; larger
    // values count as success. The half-made object is destroyed since it never reaches the stack.
    if (status == 0 || (status >= JSE_GENERIC && status < 256)) {
        if (status) JsReportError((uint32_t)status, nullptr);
        JsDestroyObject(context, made);
        return false;
    }
    return JsPushValue(context, made);
}

bool JsReturn(JsContext* context, CodeNode** next, int32_t* result) {
    // The caller's window must be current before JsLeaveCall and the lookup of "this" below, as
    // both find the backup through it.
    RestoreWindow(context);
    const int32_t frame = FrameSlot(context);
    // A frame slot on top means that the body left no value, so the call gives undefined.
    const uint8_t top = JsSlotKind(context, -1);
    JsObject* value =
        top == JSS_CALL || top == JSS_CONSTRUCT ? JsNewUndefined() : JsSlotValue(context, -1, true);
    if (!value) return false;
    JsHold hold = {};
    hold.objects[0] = value;
    JsHoldPush(&hold);
    CodeNode* back = &s_endCell;  // a return outside any call ends the code
    if (frame) {
        const uint8_t kind = JsSlotKind(context, frame);
        back = (CodeNode*)JsSlotPointer(context, frame);
        // Drops what lies above the frame slot: with the frame at -3, two slots go and the frame
        // becomes the top.
        JsPop(context, -frame - 1);
        if (kind == JSS_CONSTRUCT) {
            // "this" has to be read before JsLeaveCall deletes it from the function. The hold is
            // moved to it as well, since the call's own members are about to go.
            JsObject* window = JsCurrentWindow(context);
            JsObject* backup = window ? Own(window, kBackup) : nullptr;
            JsObject* called = backup ? Own(backup, kCalled) : nullptr;
            JsObject* self = called ? Own(called, "this") : nullptr;
            if (self) value = hold.objects[0] = self;
        }
        JsLeaveCall(context);
        JsPop(context, 1);
        PopToMarker(context);
    } else {
        JsPop(context, context->depth);
    }
    const bool ok = JsPushValue(context, value);
    JsHoldPop(&hold);
    // Reduces the value to a number for native callers: undefined gives JS_RESULT_NONE, a boolean
    // 0 or 1, a number its 32-bit integer, and anything else, such as a string or an object, 1.
    if (result) {
        int32_t truth = 0;
        double d = 0;
        if (JsIsUndefined(value))
            *result = JS_RESULT_NONE;
        else if (JsIsType(value, JST_BOOLEAN) && JsToBoolean(context, value, &truth) == 1)
            *result = truth ? 1 : 0;
        else if (JsIsType(value, JST_NUMBER) && JsNumberOf(context, value, &d))
            *result = JsToInt32(d);
        else
            *result = 1;
    }
    *next = back ? back : &s_endCell;
    return ok;
}

// Calls a script or native function from native code and waits for its result. The stack is back
// at its starting depth on success and on failure, and out, if given, is null whenever false is
// returned after it was cleared.
bool JsCallFunction(JsContext* context, JsObject* self, JsObject* function, JsObject** arguments,
                    uint32_t count, JsObject** out) {
    if (out) *out = nullptr;
    if (!context || !function) return false;
    const int32_t floor = context->depth;
    bool ok = true;
    // Builds the layout JsStartCall expects: arguments, count, function. A null argument is passed
    // as undefined.
    for (uint32_t i = 0; i < count && ok; i++)
        ok = JsPushValue(context, arguments[i] ? arguments[i] : JsNewUndefined());
    JsObject* n = ok ? JsNewNumber(count, 0) : nullptr;
    ok = ok && n && JsPushValue(context, n) && JsPushValue(context, function);
    // This cell is the return address of the call, so the nested run stops when the body returns.
    // It lives in this function's frame and must outlast JsExecute.
    CodeNode end = {JSC_END, nullptr, {}};
    CodeNode* next = &end;
    ok = ok && JsStartCall(context, &next, self ? self : JsCurrentWindow(context));
    // If next still points at the end cell, the function was native and has already run.
    if (ok && next != &end) ok = JsExecute(context, next, nullptr, nullptr);
    if (!ok) {
        JsUnwindCalls(context, floor);
        return false;
    }
    JsObject* result = context->depth > floor ? JsSlotValue(context, -1, false) : nullptr;
    JsPop(context, context->depth - floor);
    if (out) *out = result ? result : JsNewUndefined();
    return true;
}

bool JsOpCall(JsContext* context, uint16_t op, CodeNode** next) {
    // Any code other than the two named here is handled as a return.
    switch (op) {
        case 663: return JsStartCall(context, next, nullptr);
        case 636: return JsConstruct(context, next);
        default: return JsReturn(context, next, context->result);
    }
}
