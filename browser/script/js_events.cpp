// The events a page load leaves to fire when it has ended: the window's
// onload and each image's load event, newest first.
#include "br_load.h"
#include "doc_element.h"
#include "js.h"
#include "js_entry_internal.h"
#include "vu_heap.h"

void JsQueueEvent(uint8_t kind, Frame* frame, LayoutElement* element) {
    PendingEvent* n = (PendingEvent*)JsAlloc(sizeof(PendingEvent));
    if (!n) return;
    n->kind = kind;
    n->frame = frame;
    n->element = element;
    n->next = g_Js.pending;
    g_Js.pending = n;
    // The image's object must be there when its event fires.
    if (kind == JSEV_IMAGE_LOAD && element && element->scriptObject)
        element->scriptObject->gcFlags |= JSGC_KEEP_IMAGE;
}

void JsFlushPendingEvents(void) {
    if (g_Js.runningPending) return;
    g_Js.runningPending = 1;
    while (PendingEvent* n = g_Js.pending) {
        g_Js.pending = n->next;
        // A handler may have taken the frame away.
        if (JsFrameAlive(n->frame)) {
            if (n->kind == JSEV_WINDOW_LOAD) {
                if (g_LoadStatus == LS_DONE)
                    JsFireHandler(n->frame, JsWindowOf(n->frame), "onload", 0);
            } else if (n->kind == JSEV_IMAGE_LOAD) {
                JsFireImageLoad(n->frame, n->element);
            }
        }
        VuFree(n);
    }
    g_Js.runningPending = 0;
}

void JsDropPendingEvents(void) {
    while (PendingEvent* n = g_Js.pending) {
        g_Js.pending = n->next;
        VuFree(n);
    }
}

void JsDropFrameEvents(Frame* frame) {
    // The nodes are packed: the walk keeps the node before, not a link's
    // address.
    PendingEvent* before = nullptr;
    for (PendingEvent* n = g_Js.pending; n;) {
        PendingEvent* next = n->next;
        if (n->frame != frame) {
            before = n;
        } else {
            if (before)
                before->next = next;
            else
                g_Js.pending = next;
            VuFree(n);
        }
        n = next;
    }
}
