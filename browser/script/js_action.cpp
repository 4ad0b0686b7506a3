// The browser actions scripts ask for: queued while scripts and loads run,
// posted one at a time to the frame's page window afterwards.
#include "doc_frame.h"
#include "doc_load.h"
#include "doc_page.h"
#include "doc_script.h"
#include "js.h"
#include "js_browser.h"
#include "js_entry_internal.h"
#include "vu_heap.h"
#include "vu_queue.h"

namespace {

// Oldest first; global for the whole browser.
ActionNode* s_first;

// Whether a run under way, this one or one it is nested in, belongs to a
// page that came over the network.
bool runFromNetwork(void) {
    for (JsContext* c = g_Js.active; c; c = c->outer)
        if (c->frame && JsFrameAlive(c->frame) && BrIsNetworkUrl(c->frame->url)) return true;
    return false;
}

}  // namespace

ActionNode* JsQueueAction(Frame* frame, uint32_t message, char* data) {
    ActionNode* node = (ActionNode*)JsAlloc(sizeof(ActionNode));
    if (!node) return nullptr;
    node->frame = frame;
    node->message = message;
    node->data = data;
    node->fromNetwork = runFromNetwork() ? 1 : 0;
    node->postMarker = 0;
    ActionNode** link = &s_first;
    while (*link) link = &(*link)->next;
    *link = node;
    return node;
}

bool JsActionsQueued(void) { return s_first != nullptr; }

void JsPostNextAction(void) {
    ActionNode* node = s_first;
    if (!node) return;
    s_first = node->next;
    // The data passes to the page window, which frees it; a frame without a
    // page window cannot take it.
    Frame* frame = node->frame;
    const bool alive = frame && JsFrameAlive(frame) && frame->pageWindow;
    const uint32_t p2 = (node->fromNetwork ? (uint32_t)DOC_ACTION_FROM_NETWORK : 0u) |
                        (uint32_t)(uint16_t)node->postMarker << DOC_ACTION_MARKER_SHIFT;
    if (!alive ||
        !VuPostMessage(frame->pageWindow, node->message, (uint32_t)(uintptr_t)node->data, p2))
        VuFree(node->data);
    VuFree(node);
}

void JsDropQueuedActions(Frame* frame) {
    for (ActionNode** link = &s_first; *link;) {
        ActionNode* node = *link;
        if (frame && node->frame != frame) {
            link = &node->next;
            continue;
        }
        *link = node->next;
        VuFree(node->data);
        VuFree(node);
    }
}

void JsDropDocumentActions(Frame* frame) {
    if (!frame) return;
    for (ActionNode** link = &s_first; *link;) {
        ActionNode* node = *link;
        if (node->frame != frame || node->message == VM_BRNAVIGATE) {
            link = &node->next;
            continue;
        }
        *link = node->next;
        VuFree(node->data);
        VuFree(node);
    }
}
