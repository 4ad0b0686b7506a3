// The script timers of setTimeout: one record per pending timeout in the
// frame's list, each with a window timer of the frame's page window under
// the same identifier.
#include "br_frame.h"
#include "br_load.h"
#include "doc_frame.h"
#include "doc_page.h"
#include "js.h"
#include "js_browser.h"
#include "js_entry_internal.h"
#include "vu_heap.h"
#include "vu_queue.h"

namespace {

// An expiry while a script runs comes back this much later.
enum : uint32_t { kPostponeMs = 100 };

Frame* frameOf(JsObject* window) { return window ? (Frame*)window->value.pointer : nullptr; }

bool numberRead(uint32_t status) { return status >= JSV_FINITE && status <= JSV_POS_INFINITY; }

// A window timer's period: 0 would never be told from no timer.
uint32_t periodOf(uint32_t interval) { return interval ? interval : 1; }

// The requested milliseconds truncated toward zero into 32 unsigned bits.
uint32_t intervalOf(double ms) {
    if (!(ms > 0)) return 0;  // NaN and what lies at or below 0
    if (ms >= 4294967295.0) return 0xFFFFFFFFu;
    return (uint32_t)ms;
}

bool scriptRunning(void) { return g_Js.runDepth > 0 || JsCompiling(); }

void freeRecord(ScriptTimer* t) {
    VuFree(t->code);
    VuFree(t);
}

void unlinkRecord(Frame* frame, ScriptTimer* t) {
    if (t->prev)
        t->prev->next = t->next;
    else
        frame->script->timers = t->next;
    if (t->next) t->next->prev = t->prev;
}

uint32_t undefinedResult(JsObject** out) {
    *out = JsNewUndefined();
    return *out ? 1u : (uint32_t)JSE_NO_MEMORY;
}

}  // namespace

ScriptTimer* JsFindTimer(Frame* frame, uint32_t id) {
    if (!frame || !frame->script) return nullptr;
    for (ScriptTimer* t = frame->script->timers; t; t = t->next)
        if (t->id == id) return t;
    return nullptr;
}

void JsRemoveTimer(Frame* frame, uint32_t id) {
    ScriptTimer* t = JsFindTimer(frame, id);
    if (!t) return;
    unlinkRecord(frame, t);
    freeRecord(t);
}

void JsFreeFrameTimers(Frame* frame) {
    if (!frame || !frame->script) return;
    ScriptTimer* t = frame->script->timers;
    frame->script->timers = nullptr;
    while (t) {
        ScriptTimer* next = t->next;
        if (frame->pageWindow) VuStopTimer(g_PageView.anchor, frame->pageWindow, t->id);
        freeRecord(t);
        t = next;
    }
}

void JsStopFrameTimers(Frame* frame) {
    if (!frame || !frame->script || !frame->pageWindow) return;
    for (ScriptTimer* t = frame->script->timers; t; t = t->next)
        VuStopTimer(g_PageView.anchor, frame->pageWindow, t->id);
}

void JsRestartFrameTimers(Frame* frame) {
    if (!frame || !frame->script || !frame->pageWindow) return;
    for (ScriptTimer* t = frame->script->timers; t; t = t->next)
        VuStartTimer(g_PageView.anchor, frame->pageWindow, t->id, periodOf(t->interval));
}

void JsStopAllTimers(Frame* frame) {
    for (Frame* f = frame; f; f = BrNextFrame(f)) JsStopFrameTimers(f);
}

void JsTimerExpired(Frame* frame, uint32_t id) {
    if (!frame || !frame->pageWindow) return;
    if (scriptRunning()) {
        VuStartTimer(g_PageView.anchor, frame->pageWindow, id, kPostponeMs);
        return;
    }
    // A load under way: the timer fires again after its interval.
    if (g_LoadStatus == LS_LOADING) return;
    VuStopTimer(g_PageView.anchor, frame->pageWindow, id);
    ScriptTimer* t = JsFindTimer(frame, id);
    if (!t) return;
    CompileUnit* unit = JsWindowOf(frame) ? JsRunText(frame, t->code) : nullptr;
    // A timeout runs once: its record goes before its code runs, so that
    // the code may take the same identifier again.
    JsRemoveTimer(frame, id);
    if (!unit) return;
    JsRun(frame, unit, nullptr);
    JsFreeCode(frame, unit);
}

uint32_t JsSetTimeout(JsContext* context, JsObject* self, JsObject* arguments, JsObject** out) {
    Frame* frame = frameOf(self);
    JsFrameState* s = JsFrameScript(frame);
    if (!s) return JSE_GENERIC;
    if (!JsArgCount(context, arguments)) return undefinedResult(out);
    const char* code = nullptr;
    uint32_t status = JsGetArgString(context, arguments, 0, &code);
    if (status != 1) return status;
    // The code's text may go with the next conversion: copy it first.
    ScriptTimer* t = (ScriptTimer*)JsAlloc(sizeof(ScriptTimer));
    char* copy = JsStrDup(code ? code : "");
    if (!t || !copy) {
        VuFree(t);
        VuFree(copy);
        return JSE_NO_MEMORY;
    }
    t->code = copy;
    double ms = 0;
    status = JsGetArgNumber(context, arguments, 1, &ms);
    if (!numberRead(status)) {
        freeRecord(t);
        return status;
    }
    t->interval = intervalOf(ms);
    // The lowest identifier no record of the frame holds.
    uint32_t id = JS_TIMER_FIRST;
    while (id <= JS_TIMER_LAST && JsFindTimer(frame, id)) id++;
    if (id > JS_TIMER_LAST) {
        freeRecord(t);
        return JSE_TIMERS;
    }
    t->id = id;
    ScriptTimer** link = &s->timers;
    ScriptTimer* last = nullptr;
    while (*link) {
        last = *link;
        link = &last->next;
    }
    t->prev = last;
    *link = t;
    // A full timer table of the window system would leave a record that
    // never fires: the call fails instead.
    if (!frame->pageWindow ||
        !VuStartTimer(g_PageView.anchor, frame->pageWindow, id, periodOf(t->interval))) {
        JsRemoveTimer(frame, id);
        return JSE_TIMERS;
    }
    JsObject* result = JsNewNumber(id, 0);
    if (!result) {
        VuStopTimer(g_PageView.anchor, frame->pageWindow, id);
        JsRemoveTimer(frame, id);
        return JSE_NO_MEMORY;
    }
    *out = result;
    return 1;
}

uint32_t JsClearTimeout(JsContext* context, JsObject* self, JsObject* arguments, JsObject** out) {
    Frame* frame = frameOf(self);
    if (!frame) return JSE_GENERIC;
    if (JsArgCount(context, arguments)) {
        double number = 0;
        uint32_t status = JsGetArgNumber(context, arguments, 0, &number);
        if (!numberRead(status)) return status;
        const uint32_t id = (uint32_t)JsTruncate(number);
        // Only the script timers' identifiers: the page window's own timers
        // are not a script's to stop.
        if (id >= JS_TIMER_FIRST && id <= JS_TIMER_LAST) {
            if (frame->pageWindow) VuStopTimer(g_PageView.anchor, frame->pageWindow, id);
            JsRemoveTimer(frame, id);
        }
    }
    return undefinedResult(out);
}
