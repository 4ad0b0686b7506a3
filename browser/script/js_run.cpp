// A script run: the context's set-up and tear-down, the cell loop, the
// progress tick with the run's time bound, and the table of operations.
#include <string.h>

#include "br_main.h"
#include "br_settings.h"
#include "doc_frame.h"
#include "doc_load.h"
#include "js.h"
#include "js_browser.h"
#include "js_run_internal.h"
#include "vu_dos.h"
#include "vu_heap.h"
#include "vu_pos.h"
#include "vu_queue.h"

namespace {

const JsContext kZeroContext = {};

int32_t s_executeDepth;  // nested cell loops of all runs
bool s_boundReported;    // the outermost run told a bound or heap failure
uint32_t s_clockSteps;   // cells of all runs, for the clock's reads

enum : uint32_t { kClockSteps = 65536 };  // cells between two reads of the clock

enum : uint32_t { kDayMs = 24u * 60u * 60u * 1000u };

int32_t SettingOr(int32_t value, int32_t fallback) { return value > 0 ? value : fallback; }

// The swinging bar: ProgField draws the load counts, so they are lent to it
// for the one message and given back.
void ProgressTick() {
    const uint32_t t = ++g_Js.ticks;
    VuHandle field = g_BrMain.progField;
    if (!field) return;
    Rect r = {};
    VuQueryWindowRect(field, &r);
    const int32_t range = r.right - r.left - 1;
    if (range <= 0) return;
    const uint32_t phase = t % 200;
    const int32_t position =
        (int32_t)((phase < 100 ? phase : 200 - phase) * (uint32_t)range / 100u);
    const int32_t current = g_LoadCurrentBytes, total = g_LoadTotalBytes;
    g_LoadCurrentBytes = position;
    g_LoadTotalBytes = range;
    VuSendMessage(field, VM_BRFIELDUPDATE, 1, 0);
    g_LoadCurrentBytes = current;
    g_LoadTotalBytes = total;
}

bool WithinTime() {
    uint32_t now = JsClockMs();
    if (now < g_Js.runStart) now += kDayMs;  // past midnight
    return now - g_Js.runStart < JS_RUN_LIMIT_MS;
}

bool PushConstant(JsContext* context, const CodeNode* cell) {
    JsObject* value;
    switch (cell->operand.constant.subkind) {
        case JSK_CONST_INTEGER: value = JsNewNumber(cell->operand.constant.integer, 0); break;
        case JSK_CONST_NUMBER: value = JsNewNumberIeee(cell->operand.constant.number); break;
        case JSK_CONST_BOOLEAN: value = JsBoolean(cell->operand.constant.truth != 0); break;
        case JSK_CONST_STRING: value = JsNewString(cell->operand.constant.text); break;
        case JSK_CONST_NULL: value = JsNull(); break;
        default: value = JsNewUndefined(); break;
    }
    if (!value) {
        JsReportCreationFailure();
        return false;
    }
    return JsPushValue(context, value);
}

// One cell; *next is the cell to run after it.
bool Step(JsContext* context, CodeNode* cell, CodeNode** next) {
    *next = cell->next;
    switch (cell->kind) {
        case JSC_NAME: {
            const bool member =
                cell->next && cell->next->kind == JSC_OP && cell->next->operand.op == 669;
            return JsPushSlot(context, member ? JSS_MEMBER : JSS_NAME, cell->operand.atom->text);
        }
        case JSC_LABEL: return JsPushSlot(context, JSS_LABEL, cell->operand.target);
        case JSC_CONST: return PushConstant(context, cell);
        case JSC_OP: {
            JsOperation operation = JsOperationOf(cell->operand.op);
            return operation && operation(context, cell->operand.op, next);
        }
        default: return false;
    }
}

// Restores what a failed run leaves behind: open calls, and the window a
// call of another frame's function put in place.
void TearDown(JsContext* context, bool failed) {
    if (failed) JsUnwindCalls(context, 0);
    JsPop(context, context->depth);
    JsPopAllScopes(context);
    JsWindowNode* last = nullptr;
    while (JsWindowNode* node = context->savedWindows) {
        context->savedWindows = node->next;
        if (last) VuFree(last);
        last = node;
    }
    if (last) {
        JsSetCurrentWindow(context, last->window);
        VuFree(last);
    }
    VuFree(context->stack);
    context->stack = nullptr;
    JsKeyRelease(context, -1);
}

}  // namespace

bool JsBoundReported(void) { return s_boundReported || g_Js.heapReported; }
void JsSetBoundReported(void) { s_boundReported = true; }

// Past the heap bound the creation call has told it already.
void JsReportCreationFailure(void) {
    if (JsBoundReported()) return;
    s_boundReported = true;
    JsReportError(JSE_NO_MEMORY, nullptr);
}

uint32_t JsClockMs(void) {
    DateTimeRec dt = {};
    VuGetDateTime(&dt);
    return ((dt.hours * 60u + dt.minutes) * 60u + dt.seconds) * 1000u + dt.hundredths * 10u;
}

JsObject* JsCurrentWindow(JsContext* context) {
    JsFrameState* state = context->frame ? context->frame->script : nullptr;
    return state ? state->window : nullptr;
}

void JsSetCurrentWindow(JsContext* context, JsObject* window) {
    JsFrameState* state = context->frame ? context->frame->script : nullptr;
    if (state) state->window = window;
}

bool JsExecute(JsContext* context, CodeNode* first, JsObject* self, int32_t* result) {
    if (s_executeDepth >= JS_EXECUTE_DEPTH_LIMIT) {
        if (!JsBoundReported()) JsReportError(JSE_RECURSION, nullptr);
        s_boundReported = true;
        return false;
    }
    if (self && !JsSetPropertyNoCheck(context, JsCurrentWindow(context), "this", self)) {
        JsReportCreationFailure();
        return false;
    }
    if (result) context->result = result;
    const int32_t garbage = g_Js.garbage > 0 ? g_Js.garbage : 100;
    s_executeDepth++;
    bool ok = true;
    for (CodeNode* cell = first; cell && cell->kind != JSC_END;) {
        CodeNode* next = nullptr;
        if (!Step(context, cell, &next)) {
            ok = false;
            break;
        }
        cell = next;
        context->steps = (int32_t)((uint32_t)context->steps + 1u);  // wraps, never traps
        if ((uint32_t)context->steps % (uint32_t)garbage == 0) {
            ProgressTick();
            if (JsBoundReported()) {
                ok = false;
                break;
            }
        }
        // The clock is read seldom: a test machine's clock moves with each
        // read, and a read costs two DOS calls.
        if ((++s_clockSteps & (kClockSteps - 1)) == 0 && !WithinTime()) {
            if (!JsBoundReported()) JsReportError(JSE_TOO_LONG, nullptr);
            s_boundReported = true;
            ok = false;
            break;
        }
    }
    s_executeDepth--;
    return ok;
}

bool JsRun(Frame* frame, CompileUnit* unit, int32_t* result) {
    if (!frame || !unit) return false;
    JsFrameState* state = JsFrameScript(frame);
    if (!state || !state->window) return false;
    if (g_Js.runDepth == 0) {
        g_Js.stackSize = SettingOr(g_Settings.javascriptstacksize, 256);
        g_Js.garbage = SettingOr(g_Settings.javascriptgarbage, 100);
        g_Js.runStart = JsClockMs();
        g_Js.allDestroyed = 0;
        g_Js.heapReported = 0;
        s_boundReported = false;
    } else if (JsBoundReported()) {
        return false;  // the outermost run is ending: nothing more starts
    }
    if (s_executeDepth >= JS_EXECUTE_DEPTH_LIMIT) {
        if (!JsBoundReported()) JsReportError(JSE_RECURSION, nullptr);
        s_boundReported = true;
        return false;
    }

    JsContext context = kZeroContext;
    context.frame = frame;
    context.result = result;
    context.stackSize = g_Js.stackSize;
    g_Js.runDepth++;
    context.outer = g_Js.active;
    g_Js.active = &context;

    bool ok = false;
    context.stack = (JsStackSlot*)JsAlloc((uint32_t)context.stackSize * sizeof(JsStackSlot));
    if (!context.stack) {
        JsReportCreationFailure();
    } else if (!JsPushScope(&context, "window", state->window)) {
        JsReportCreationFailure();
    } else {
        // An owner that cannot be placed adds no scopes; its handler still runs.
        if (unit->owner) JsPushOwnerScopes(&context, unit->owner);
        context.activation =
            JsNewObjectByType(&context, JST_OBJECT, 0, JS_FLAGS_WORD(0, JSGC_KEEP), 0);
        if (!context.activation) {
            JsReportCreationFailure();
        } else {
            ok = true;
            if (unit->name && strcmp(unit->name, "##nimbro") == 0 && unit->locals) {
                JsNameNode** tail = &state->declaredNames;
                while (*tail) tail = &(*tail)->next;
                *tail = unit->locals;
                unit->locals = nullptr;
                for (JsNameNode* n = *tail; n && ok; n = n->next) {
                    if (JsFindOwnProperty(state->window, n->name)) continue;  // keeps its value
                    JsObject* undefined = JsNewUndefined();
                    ok = undefined &&
                         JsSetPropertyNoCheck(&context, state->window, n->name, undefined);
                    if (!ok) JsReportCreationFailure();
                }
            }
            if (ok) ok = JsExecute(&context, unit->first, unit->owner, result);
        }
    }

    TearDown(&context, !ok);
    g_Js.active = context.outer;  // the sweep sees the runs this one is nested in
    JsCollect(&context);
    if (context.activation && !g_Js.allDestroyed) JsDestroyObject(&context, context.activation);
    g_Js.runDepth--;
    // A failed run leaves no timer of its frame running.
    if (!ok && JsFrameAlive(frame)) JsStopFrameTimers(frame);
    // What the scripts asked of the browser goes out once the outermost run
    // has ended, unless a load runs (its end posts it).
    if (g_Js.runDepth == 0 && g_LoadStatus != LS_LOADING) JsPostNextAction();
    // So do the main window's commands its boxes held.
    if (g_Js.runDepth == 0) BrPostHeldCommands();
    return ok;
}

bool JsCallMethodByName(Frame* frame, JsObject* object, const char* method, int32_t* result) {
    if (!frame || !object || !method) return false;
    const size_t length = strlen(method);
    char* text = (char*)JsAlloc((uint32_t)length + 16);
    if (!text) return false;
    strcpy(text, "this.");
    strcat(text, method);
    strcat(text, "()");
    for (char* p = text; *p; p++)
        if (*p >= 'A' && *p <= 'Z') *p = (char)(*p - 'A' + 'a');
    // A handler fired from a script may come while a compile is under way.
    const char* cursor = g_Js.cursor;
    const uint16_t token = g_Js.token;
    CompileUnit* unit = JsRunText(frame, text);
    g_Js.cursor = cursor;
    g_Js.token = token;
    VuFree(text);
    if (!unit) return false;
    unit->owner = object;
    const bool ok = JsRun(frame, unit, result);
    JsFreeCode(frame, unit);
    return ok;
}

namespace {

// The operation codes and what runs them; codes without a row are not
// executable and end the run.
struct OperationRow {
    uint16_t first, last;
    JsOperation run;
};
constexpr OperationRow kOperationRows[] = {
    {601, 601, JsOpArithmetic},   {602, 602, JsOpIncrement},    {603, 603, JsOpArithmetic},
    {604, 604, JsOpIncrement},    {605, 607, JsOpArithmetic},   {608, 608, JsOpAssign},
    {609, 610, JsOpLogical},      {611, 611, JsOpUnary},        {612, 612, JsOpArithmetic},
    {613, 613, JsOpUnary},        {614, 618, JsOpArithmetic},   {619, 629, JsOpAssign},
    {630, 635, JsOpCompare},      {636, 636, JsOpCall},         {638, 638, JsOpTypeof},
    {639, 639, JsOpUnary},        {655, 656, JsOpWith},         {658, 658, JsOpCall},
    {660, 661, JsOpForIn},        {663, 663, JsOpCall},         {665, 667, JsOpJump},
    {668, 669, JsOpMember},       {670, 670, JsOpUnary},        {671, 674, JsOpIncrement},
    {677, 677, JsOpStatementEnd}, {681, 681, JsOpStatementEnd},
};

enum : uint16_t { kFirstOperation = 601, kLastOperation = 681 };

struct OperationTable {
    JsOperation run[kLastOperation - kFirstOperation + 1];
};

constexpr OperationTable MakeOperationTable() {
    OperationTable table{};
    for (const OperationRow& row : kOperationRows)
        for (uint16_t op = row.first; op <= row.last; op++)
            table.run[op - kFirstOperation] = row.run;
    return table;
}

constexpr OperationTable kOperations = MakeOperationTable();

}  // namespace

JsOperation JsOperationOf(uint16_t op) {
    if (op < kFirstOperation || op > kLastOperation) return nullptr;
    return kOperations.run[op - kFirstOperation];
}
