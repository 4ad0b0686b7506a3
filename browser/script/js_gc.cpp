// The mark-and-sweep collector. Marking keeps an explicit stack (reference
// graphs can be as deep as a script likes); when the stack cannot grow, the
// objects it could not take stay marked and a rescan of the list finds
// their unmarked values, so a collection never needs memory it cannot get.
#include <string.h>

#include "doc_frame.h"
#include "js.h"
#include "js_run_internal.h"
#include "vu_heap.h"

JsHold* g_JsHolds;

namespace {

JsObject** s_markStack;
uint32_t s_markCapacity;
uint32_t s_markTop;
bool s_markOverflow;

bool Grow() {
    const uint32_t capacity = s_markCapacity ? s_markCapacity * 2 : 1024;
    if (capacity < s_markCapacity) return false;
    JsObject** stack = (JsObject**)VuAlloc(capacity * (uint32_t)sizeof(JsObject*));
    if (!stack) return false;
    if (s_markTop) memcpy(stack, s_markStack, s_markTop * sizeof(JsObject*));
    if (s_markStack) VuFree(s_markStack);
    s_markStack = stack;
    s_markCapacity = capacity;
    return true;
}

void Push(JsObject* object) {
    if (!object || (object->gcFlags & JSGC_MARKED)) return;
    object->gcFlags |= JSGC_MARKED;
    if (s_markTop == s_markCapacity && !Grow()) {
        s_markOverflow = true;  // its values wait for the rescan
        return;
    }
    s_markStack[s_markTop++] = object;
}

void PushValues(const JsObject* object) {
    for (JsProperty* p = object->properties; p; p = p->next) Push(p->value);
}

void Drain() {
    while (s_markTop) PushValues(s_markStack[--s_markTop]);
}

bool HasUnmarkedValue(const JsObject* object) {
    for (JsProperty* p = object->properties; p; p = p->next)
        if (p->value && !(p->value->gcFlags & JSGC_MARKED)) return true;
    return false;
}

// Objects that are not on the list: the three singletons.
JsObject* Singleton(int i) { return i == 0 ? JsNull() : i == 1 ? JsTrue() : JsFalse(); }

void Finish() {
    Drain();
    while (s_markOverflow) {
        s_markOverflow = false;
        for (JsObject* o = g_Js.head; o; o = o->next) {
            if ((o->gcFlags & JSGC_MARKED) && HasUnmarkedValue(o)) {
                PushValues(o);
                Drain();
            }
        }
        for (int i = 0; i < 3; i++) {
            JsObject* o = Singleton(i);
            if ((o->gcFlags & JSGC_MARKED) && HasUnmarkedValue(o)) {
                PushValues(o);
                Drain();
            }
        }
    }
}

void MarkFrames(Frame* frame) {
    for (; frame; frame = frame->nextSibling) {
        if (JsFrameState* s = frame->script) {
            JsMark(s->window);
            JsMark(s->document);
            JsMark(s->forms);
            JsMark(s->images);
            JsMark(s->links);
            JsMark(s->anchors);
            JsMark(s->mouseHandler);
        }
        MarkFrames(frame->firstChild);
    }
}

// Everything a run still reaches: its stack, scopes, saved windows and
// window; its activation object unless the statement end marks it itself.
void MarkContext(JsContext* context) {
    JsMark(context->activation);
    for (int32_t i = 0; i < context->depth && context->stack; i++) {
        const JsStackSlot& slot = context->stack[i];
        if (slot.kind == JSS_NAME || slot.kind == JSS_MEMBER || slot.kind == JSS_VALUE)
            JsMark(slot.object);
    }
    for (JsScopeNode* n = context->scopes; n; n = n->next) JsMark(n->object);
    for (JsWindowNode* n = context->savedWindows; n; n = n->next) JsMark(n->window);
    JsMark(JsCurrentWindow(context));
}

void MarkRoots() {
    JsMark(g_Js.head);
    if (g_TopFrame) MarkFrames(g_TopFrame);
    for (JsContext* c = g_Js.active; c; c = c->outer) MarkContext(c);
    for (int32_t i = 0;
         i < g_Js.rootCount && i < (int32_t)(sizeof g_Js.roots / sizeof g_Js.roots[0]); i++)
        JsMark(g_Js.roots[i]);
    for (JsHold* h = g_JsHolds; h; h = h->outer)
        for (JsObject* o : h->objects) JsMark(o);
    JsKeyMarkAll();
}

JsObject* TopWindow() {
    return g_TopFrame && g_TopFrame->script ? g_TopFrame->script->window : nullptr;
}

// Objects older than the top frame's window object are never swept; their
// marks are cleared all the same, so that the next collection walks them.
void Sweep(JsContext* context) {
    JsObject* start = TopWindow();
    bool sweeping = false;
    for (JsObject* o = g_Js.head; o;) {
        JsObject* next = o->next;
        if (o == start) sweeping = true;
        if (o->gcFlags & JSGC_MARKED)
            o->gcFlags &= (uint8_t)~JSGC_MARKED;
        else if (sweeping && !(o->gcFlags & (JSGC_KEEP | JSGC_KEEP_IMAGE)))
            JsDestroyObject(context, o);
        o = next;
    }
    for (int i = 0; i < 3; i++) Singleton(i)->gcFlags &= (uint8_t)~JSGC_MARKED;
}

// A property of the activation object that a dotted name on the stack
// names after its first full stop.
bool NamedOnStack(const JsContext* context, const char* name) {
    for (int32_t i = 0; i < context->depth && context->stack; i++) {
        const JsStackSlot& slot = context->stack[i];
        if (slot.kind != JSS_NAME || !slot.name) continue;
        const char* dot = strchr(slot.name, '.');
        if (dot && strcmp(dot + 1, name) == 0) return true;
    }
    return false;
}

}  // namespace

void JsHoldPush(JsHold* hold) {
    hold->outer = g_JsHolds;
    g_JsHolds = hold;
}

void JsHoldPop(JsHold* hold) {
    if (g_JsHolds == hold) g_JsHolds = hold->outer;
}

void JsMark(JsObject* object) {
    Push(object);
    Finish();
}

void JsCollect(JsContext* context) {
    MarkRoots();
    Sweep(context);
}

void JsCollectStatement(JsContext* context) {
    JsObject* activation = context->activation;
    if (activation) {
        activation->gcFlags |= JSGC_MARKED;
        for (JsProperty* p = activation->properties; p; p = p->next)
            if (p->name && NamedOnStack(context, p->name)) JsMark(p->value);
    }
    MarkRoots();
    Sweep(context);
    if (!activation) return;
    for (JsProperty* p = activation->properties; p;) {
        JsProperty* next = p->next;
        if (!p->name || !NamedOnStack(context, p->name)) JsDeleteProperty(activation, p->name);
        p = next;
    }
}

namespace {

// Runs under way when every object goes hold nothing any more: their
// stacks, scopes and saved windows are emptied, and they end at the next
// step without a word.
void ForgetRuns() {
    for (JsContext* c = g_Js.active; c; c = c->outer) {
        c->depth = 0;
        c->activation = nullptr;
        JsPopAllScopes(c);
        while (JsWindowNode* n = c->savedWindows) {
            c->savedWindows = n->next;
            VuFree(n);
        }
    }
    for (JsHold* h = g_JsHolds; h; h = h->outer)
        for (JsObject*& o : h->objects) o = nullptr;
    g_Js.rootCount = 0;
    if (g_Js.active) JsSetBoundReported();
}

}  // namespace

void JsDestroyAllObjects(Frame* frame) {
    ForgetRuns();
    JsContext context = {};
    context.frame = frame;
    JsFrameState* state = frame ? frame->script : nullptr;
    JsPushScope(&context, "window", state ? state->window : nullptr);
    while (JsObject* o = g_Js.head) JsDestroyObject(&context, o);
    JsPopAllScopes(&context);
    JsKeyRelease(nullptr, -1);
    g_Js.allDestroyed = 1;
}
