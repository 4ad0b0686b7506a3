// Taking messages: semaphores, posted messages, input, paint and timers, in a
// fixed order, then the input hooks.
#include "vu_core_internal.h"

// Picks the next message for the current queue from several sources and hands it to the caller.
// VuGetMessage repeats VuPeekMessage, which resolves the filter window, lets findMessage try the
// sources in order and then offers the result to the input hooks. Stored messages come from the
// queue's array, the system queue or semaphore slots, while paint messages are made up on the spot
// from the window tree.
int VuRangeMatches(uint32_t m, uint32_t first, uint32_t last) {
    if (first <= last) return first <= m && m <= last;
    // A reversed range selects what lies outside it, ends excluded: with first 0x20 and last 0x10,
    // 0x0F and 0x21 match but 0x10 to 0x20 do not.
    return m < last || m > first;
}

// With a filter, messages whose window no longer exists never match; without one they still do.
int VuFilterMatches(VuHandle window, WindowRec* filter) {
    if (!filter) return 1;
    WindowRec* w = VuWindowOf(window);
    return w && VuIsInside(w, filter);
}

int VuQueueSearch(QueueRec* q, MessageRec* out, WindowRec* filter, uint32_t first, uint32_t last,
                  uint32_t remove) {
    if (!q) return 0;
    for (int16_t i = 0; i < q->count; i++) {
        MessageRec* m = &q->msgs[i];
        if (!VuFilterMatches(m->window, filter) || !VuRangeMatches(m->msg, first, last)) continue;
        *out = *m;
        if (remove == 1) {
            // Closing the gap keeps the remaining messages in order of arrival.
            for (int16_t j = i + 1; j < q->count; j++) q->msgs[j - 1] = q->msgs[j];
            q->count--;
        }
        return 1;
    }
    return 0;
}

static void fillMessage(MessageRec* out, VuHandle window, uint32_t msg, uint32_t p1) {
    out->window = window;
    out->msg = msg;
    out->p1 = p1;
    out->p2 = 0;
    out->time = VuMessageTime();
    out->x = (uint16_t)g_vu.pointerX;
    out->y = (uint16_t)g_vu.pointerY;
    out->reserved = 0;
}

// A slot is pending while it names a window, so a value of 0 still counts as a message. Taking it
// clears the window and the merged value together.
static int takeSemaphore(QueueRec* q, int i, MessageRec* out, uint32_t remove) {
    if (!q->semWindow[i]) return 0;
    fillMessage(out, q->semWindow[i], VM_SEMAPHORE1 + (uint32_t)i, q->semValue[i]);
    if (remove & 1) {
        q->semWindow[i] = 0;
        q->semValue[i] = 0;
    }
    return 1;
}

// Depth first, a window before its children, children from the top; hidden
// windows are skipped with their subtrees.
static WindowRec* findPaint(WindowRec* w) {
    if (!(w->style & VU_STYLE_VISIBLE)) return 0;
    if (w->updateRegion) return w;
    for (WindowRec* c = w->topChild; c; c = c->nextSibling) {
        WindowRec* found = findPaint(c);
        if (found) return found;
    }
    return 0;
}

static int takeInput(QueueRec* q, MessageRec* out, WindowRec* filter, uint32_t first, uint32_t last,
                     uint32_t remove) {
    QueueRec* sys = g_vu.sysQueue;
    // When q is the system queue itself, findMessage has already searched it.
    if (!sys || q == sys) return 0;
    VuKeyboardPoll(sys);
    VuMousePoll(sys);
    if (!VuQueueSearch(sys, out, filter, first, last, remove)) return 0;
    // Copies the stamps over so that VuQueryMsgPos, which reads the current queue, reports the
    // input's position.
    q->time = sys->time;
    q->x = sys->x;
    q->y = sys->y;
    return 1;
}

static int findMessage(QueueRec* q, MessageRec* out, WindowRec* filter, uint32_t first,
                       uint32_t last, uint32_t remove) {
    if (takeSemaphore(q, 0, out, remove)) return 1;
    if (VuQueueSearch(q, out, filter, first, last, remove)) return 1;
    if (takeInput(q, out, filter, first, last, remove)) return 1;
    if (takeSemaphore(q, 1, out, remove)) return 1;
    // Nothing is removed for a paint message: it is found again on each call until the window's
    // update region is gone or the window is hidden. Input comes earlier and timers later, so a
    // window left unpainted holds back timers.
    if (VuRangeMatches(VM_PAINT, first, last)) {
        WindowRec* root = filter ? filter : g_vu.desktop;
        WindowRec* w = root ? findPaint(root) : 0;
        if (w) {
            fillMessage(out, w->handle, VM_PAINT, 0);
            return 1;
        }
    }
    if (takeSemaphore(q, 2, out, remove)) return 1;
    if (VuRangeMatches(VM_TIMER, first, last) && VuTimerCheck(out, filter, remove)) return 1;
    return takeSemaphore(q, 3, out, remove);
}

int VuPeekMessage(AnchorBlock* anchor, MessageRec* out, VuHandle filterWindow, uint32_t first,
                  uint32_t last, uint32_t remove) {
    QueueRec* q = g_vu.currentQueue;
    if (!out || !q) return 0;
    WindowRec* filter = 0;
    if (filterWindow) {
        filter = VuWindowOf(filterWindow);
        if (!filter) return 0;
    }
    // 0 and 0 mean no range limit, not message 0 alone.
    if (first == 0 && last == 0) last = 0xFFFFFFFFu;
    if (!findMessage(q, out, filter, first, last, remove)) return 0;
    // A message swallowed by a hook is reported as none, though with remove 1 it has already left
    // its queue.
    if (VuCallInputHooks(anchor, out, remove)) return 0;
    return 1;
}

int VuGetMessage(AnchorBlock* anchor, MessageRec* out, VuHandle filterWindow, uint32_t first,
                 uint32_t last) {
    if (!out) return 0;
    for (;;) {
        // Without a queue, or with a filter window that has gone, no message
        // can ever come: end the loop instead of spinning.
        if (!g_vu.currentQueue || (filterWindow && !VuWindowOf(filterWindow))) {
            *out = MessageRec{};
            return 0;
        }
        // A 0 from the peek just means another round. VM_QUIT ends the caller's loop with 0, but
        // out still holds that message.
        if (VuPeekMessage(anchor, out, filterWindow, first, last, 1)) return out->msg != VM_QUIT;
    }
}
