// Hook chains by type; the loop calls chain 1, the input hook, with every
// message it takes.
#include "vu_core_internal.h"

namespace {

// The marker is resolved at the time of the call, so a hook set with it stays tied to the queue
// current then, and releasing it through the marker works only while that queue is current.
QueueRec* FilterOf(QueueRec* queue) {
    return queue == VU_HOOK_CURRENT_QUEUE ? g_vu.currentQueue : queue;
}

// h must be on this chain. Where it has no neighbour, the chain's own end moves instead; h is
// freed and must not be used afterwards.
void Unlink(HookChain& chain, HookRec* h) {
    if (h->prev)
        h->prev->next = h->next;
    else
        chain.head = h->next;
    if (h->next)
        h->next->prev = h->prev;
    else
        chain.tail = h->prev;
    VuFree(h);
}

}  // namespace

int VuSetHook(AnchorBlock*, QueueRec* queue, uint32_t type, VuHookProc proc, uint32_t module) {
    if (type >= VU_HOOK_TYPES || !proc) return 0;
    HookRec* h = (HookRec*)VuAlloc(sizeof(HookRec));
    if (!h) return 0;
    h->proc = proc;
    h->module = module;
    h->queue = g_vu.currentQueue;
    h->filter = FilterOf(queue);
    HookChain& chain = g_vu.hooks[type];
    h->prev = 0;
    h->next = chain.head;
    if (chain.head)
        chain.head->prev = h;
    else
        chain.tail = h;
    chain.head = h;
    return 1;
}

int VuReleaseHook(AnchorBlock*, QueueRec* queue, uint32_t type, VuHookProc proc, uint32_t module) {
    if (type >= VU_HOOK_TYPES) return 0;
    QueueRec* filter = FilterOf(queue);
    HookChain& chain = g_vu.hooks[type];
    // Takes out only the newest match, so a hook set twice needs two releases.
    for (HookRec* h = chain.head; h; h = h->next) {
        if (h->proc == proc && h->filter == filter && h->module == module) {
            Unlink(chain, h);
            return 1;
        }
    }
    return 0;
}

int VuCallInputHooks(AnchorBlock* anchor, MessageRec* msg, uint32_t remove) {
    HookRec* h = g_vu.hooks[VU_HOOK_INPUT].head;
    while (h) {
        // Taken before the call: a hook may release itself while it runs.
        HookRec* next = h->next;
        // A null filter accepts any queue. The first nonzero answer ends the walk, so hooks set
        // earlier never see that message.
        if ((!h->filter || h->filter == g_vu.currentQueue) && h->proc(anchor, msg, remove))
            return 1;
        h = next;
    }
    return 0;
}

void VuFreeAllHooks(void) {
    // Unlink moves head on each time, leaving both ends null.
    for (HookChain& chain : g_vu.hooks)
        while (chain.head) Unlink(chain, chain.head);
}
