// A frame's script state: made on first use, the frame's window object,
// the detaching of a frame's element objects when its window is replaced,
// and the release of everything when the frame's document is reset: its
// timers, declared names and written text go with it, and no frame keeps a
// window that went as its opener.
#include <string.h>

#include "br_frame.h"
#include "br_settings.h"
#include "doc_element.h"
#include "doc_frame.h"
#include "js.h"
#include "js_browser.h"
#include "js_entry_internal.h"
#include "vu_heap.h"

namespace {

void freeNames(JsNameNode* n) {
    while (n) {
        JsNameNode* next = n->next;
        VuFree(n->name);
        VuFree(n);
        n = next;
    }
}

// The element objects of the frame no longer stand for its elements: the
// elements forget them, and they forget the elements (their data would
// point at freed records).
void forgetElementObjects(Frame* f) {
    for (LayoutElement* e = f->elements; e; e = e->next) {
        if (JsObject* o = e->scriptObject) {
            if (JsElementData* d = (JsElementData*)o->value.pointer) {
                d->frame = nullptr;
                d->element = nullptr;
            }
            e->scriptObject = nullptr;
        }
        LinkRecord* link = nullptr;
        if (LeKind(e) == LEK_LINK_TEXT) link = ((LinkTextElement*)e)->link;
        if (LeKind(e) == LEK_IMAGE) link = ((ImageElement*)e)->link;
        if (link) link->scriptObject = nullptr;
    }
}

// The frame's document object no longer names the frame: a script may
// keep it after the frame has gone.
void forgetDocument(JsFrameState* s) {
    if (s->document)
        if (JsElementData* d = (JsElementData*)s->document->value.pointer) d->frame = nullptr;
    // The window's location names the frame the same way.
    JsProperty* p = s->window ? JsFindOwnProperty(s->window, "location") : nullptr;
    if (p && p->value && JsIsExactType(p->value, JST_LOCATION))
        if (JsElementData* d = (JsElementData*)p->value->value.pointer) d->frame = nullptr;
}

// The object pointers of a frame's state: every object has gone.
void forgetObjects(JsFrameState* s) {
    s->window = nullptr;
    s->document = nullptr;
    s->forms = s->images = s->links = s->anchors = nullptr;
    s->mouseElement = nullptr;
    s->mouseHandler = nullptr;
}

// What a reset frees beside the objects.
void freeFrameTexts(Frame* frame, JsFrameState* s) {
    JsFreeFrameTimers(frame);
    JsFreeDeclaredNames(frame);
    VuFree(s->writtenText);
    s->writtenText = nullptr;
    VuFree(s->cookie);
    s->cookie = nullptr;
}

}  // namespace

bool JsIsDeclaredName(Frame* frame, const char* name) {
    if (!frame || !frame->script || !name) return false;
    for (JsNameNode* n = frame->script->declaredNames; n; n = n->next)
        if (n->name && !strcmp(n->name, name)) return true;
    return false;
}

void JsFreeDeclaredNames(Frame* frame) {
    if (!frame || !frame->script) return;
    freeNames(frame->script->declaredNames);
    frame->script->declaredNames = nullptr;
}

JsContext JsFrameContext(Frame* frame) {
    JsContext c = {};
    c.frame = frame;
    return c;
}

bool JsFrameAlive(const Frame* frame) {
    for (Frame* f = g_TopFrame; f; f = BrNextFrame(f))
        if (f == frame) return true;
    return false;
}

JsFrameState* JsFrameScript(Frame* frame) {
    if (!frame) return nullptr;
    if (!frame->script) frame->script = (JsFrameState*)JsAlloc(sizeof(JsFrameState));
    return frame->script;
}

void JsForgetElements(Frame* frame) {
    JsFrameState* s = frame ? frame->script : nullptr;
    if (!s) return;
    // The pictures a src swap left belong to the elements.
    JsFreeSavedImages(frame);
    forgetElementObjects(frame);
    s->mouseElement = nullptr;
    s->mouseHandler = nullptr;
    JsContext c = JsFrameContext(frame);
    JsObject* const arrays[] = {s->forms, s->images, s->links, s->anchors};
    for (JsObject* array : arrays) {
        JsObject* zero = array ? JsNewNumber(0, 0) : nullptr;
        if (zero) JsDefineProperty(&c, array, "length", zero, JSP_HIDDEN);
    }
}

void JsNumberFrame(Frame* frame, int32_t number) {
    if (JsFrameState* s = JsFrameScript(frame)) s->frameIndex = number;
}

JsObject* JsWindowOf(Frame* frame) {
    return frame && frame->script ? frame->script->window : nullptr;
}

JsObject* JsNewWindowObject(Frame* frame) {
    JsFrameState* s = JsFrameScript(frame);
    if (!s) return nullptr;
    // The run's bounds come from the settings read at start-up.
    if (!g_Js.stackSize)
        g_Js.stackSize = g_Settings.javascriptstacksize > 0 ? g_Settings.javascriptstacksize : 256;
    if (!g_Js.garbage)
        g_Js.garbage = g_Settings.javascriptgarbage > 0 ? g_Settings.javascriptgarbage : 100;
    // Property names are the shared atoms' texts: the table comes first.
    if (!JsInitAtoms(frame)) return nullptr;
    JsContext c = JsFrameContext(frame);
    // The Window class's construction sets the frame's link to it first.
    if (!JsNewObject(&c, nullptr, JST_WINDOW, (uintptr_t)frame, 0, 0)) s->window = nullptr;
    return s->window;
}

void JsDetachFrameObjects(Frame* frame) {
    if (!frame || !frame->script) return;
    JsFireOnUnload(frame);
    if (!frame->script) return;
    forgetElementObjects(frame);
    if (JsObject* w = frame->script->window) w->value.pointer = nullptr;
    forgetDocument(frame->script);
    forgetObjects(frame->script);
}

void JsResetFrame(Frame* frame) {
    if (!frame) return;
    JsDropFrameEvents(frame);
    JsFrameState* s = frame->script;
    if (!s) return;
    JsFreeSavedImages(frame);
    const bool top = !g_TopFrame || frame == g_TopFrame;
    if (top && s->window) {
        // Every object of the page goes: no frame keeps a pointer to one.
        for (Frame* f = g_TopFrame; f; f = BrNextFrame(f)) {
            JsFreeSavedImages(f);
            forgetElementObjects(f);
            if (f->script) forgetObjects(f->script);
        }
        if (frame != g_TopFrame) forgetElementObjects(frame);
        JsDestroyAllObjects(frame);
        forgetObjects(s);
    } else {
        // A sub-frame keeps its window object (a load gives it a new one
        // when it starts); the elements go.
        forgetElementObjects(frame);
        s->mouseElement = nullptr;
        s->mouseHandler = nullptr;
    }
    if (frame == g_TopFrame && s->atoms) {
        JsFreeAtoms();
        s->units = nullptr;
    }
    freeFrameTexts(frame, s);
    if (s->compiler) {
        VuFree(s->compiler);
        s->compiler = nullptr;
    }
}

void JsForgetFrame(Frame* frame) {
    if (!frame) return;
    // Events and actions are queued for frames without script state too.
    JsDropFrameEvents(frame);
    JsDropQueuedActions(frame);
    JsFrameState* s = frame->script;
    if (!s) return;
    // With the top frame every object and name of the page goes.
    if (frame == g_TopFrame) JsResetFrame(frame);
    forgetElementObjects(frame);
    // Its window and document objects outlive it until the collector finds
    // them: they no longer name it.
    if (s->window) s->window->value.pointer = nullptr;
    forgetDocument(s);
    freeFrameTexts(frame, s);
    JsFreeSavedImages(frame);
    VuFree(s->compiler);
    if (frame == g_TopFrame && s->atoms) JsFreeAtoms();
    VuFree(s);
    frame->script = nullptr;
}
