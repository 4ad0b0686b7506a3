// Message queues: creation, posting, sending and removal.
#include <string.h>

#include "vu_core_internal.h"

// Creates and destroys message queues, and brings messages into them or straight to window
// procedures. A queue is one block with a fixed array of messages in order of arrival, beside
// semaphore slots that take no room in that array. Posting picks the window's own queue, or the
// current one for window 0, while sending and dispatching call the window procedure at once. The
// current queue is shared through g_vu, so creating a queue also redirects later posts to window
// 0.
QueueRec* VuCreateQueue(AnchorBlock* anchor, int32_t size) {
    if (size < 0) return 0;
    if (size == 0) size = 10;
    if (size > 0x7FFF) return 0;
    uint32_t bytes = (uint32_t)sizeof(QueueRec) + (uint32_t)size * sizeof(MessageRec);
    QueueRec* q = (QueueRec*)VuAlloc(bytes);
    if (!q) return 0;
    memset(q, 0, bytes);
    q->size = (int16_t)size;
    g_vu.currentQueue = q;
    void* table = VuLoadAccelTable(anchor, g_vu.systemModule, 1);
    if (!table) {
        VuDestroyQueue(q);
        return 0;
    }
    VuSetAccelTable(anchor, table, 0);
    return q;
}

// The first window of the tree (window before children) that belongs to q.
static WindowRec* findOwnedBy(WindowRec* w, QueueRec* q) {
    for (; w; w = w->nextSibling) {
        if (w->queue == q) return w;
        WindowRec* inner = findOwnedBy(w->topChild, q);
        if (inner) return inner;
    }
    return 0;
}

// Searches afresh from the root after each destruction, since the tree has changed by then.
// Finding a window that is already being destroyed ends the loop, which could otherwise meet the
// same one forever.
static void destroyWindowsOf(QueueRec* q, int desktopTree) {
    for (;;) {
        WindowRec* root = desktopTree ? g_vu.desktop : g_vu.objectWindow;
        if (!root) return;
        WindowRec* w = root->queue == q ? root : findOwnedBy(root->topChild, q);
        if (!w || (w->state & VU_STATE_DESTROYING)) return;
        VuDestroyWindow(w->handle);
    }
}

int VuDestroyQueue(QueueRec* q) {
    if (!q) return 0;
    // Windows go before the queue is freed, because their records point to it.
    destroyWindowsOf(q, 1);
    destroyWindowsOf(q, 0);
    if (q->accelTable) VuDestroyAccelTable(q->accelTable);
    VuFree(q);
    if (g_vu.currentQueue == q) g_vu.currentQueue = 0;
    if (g_vu.sysQueue == q) g_vu.sysQueue = 0;
    return 1;
}

int VuQueuePut(QueueRec* q, VuHandle window, uint32_t msg, uint32_t p1, uint32_t p2) {
    // A full queue refuses the new message and keeps the old ones; its time and position stay as
    // they were.
    if (!q || q->count >= q->size) return 0;
    MessageRec* m = &q->msgs[q->count++];
    m->window = window;
    m->msg = msg;
    m->p1 = p1;
    m->p2 = p2;
    m->time = VuMessageTime();
    m->x = (uint16_t)g_vu.pointerX;
    m->y = (uint16_t)g_vu.pointerY;
    m->reserved = 0;
    q->time = m->time;
    q->x = (int32_t)m->x;
    q->y = (int32_t)m->y;
    return 1;
}

// Compacts in place and keeps the order: with messages for windows A, B, A, removing A moves B to
// slot 0 and leaves a count of 1.
void VuQueueRemoveWindow(QueueRec* q, WindowRec* w) {
    if (!q) return;
    int16_t kept = 0;
    for (int16_t i = 0; i < q->count; i++)
        if (!VuSameHandle(q->msgs[i].window, w->handle)) q->msgs[kept++] = q->msgs[i];
    q->count = kept;
}

int VuPostMessage(VuHandle window, uint32_t msg, uint32_t p1, uint32_t p2) {
    QueueRec* q;
    if (window) {
        WindowRec* w = VuWindowOf(window);
        if (!w) return 0;
        q = w->queue;
    } else {
        q = g_vu.currentQueue;
    }
    if (!q) return 0;
    if (msg >= VM_SEMAPHORE1 && msg <= VM_SEMAPHORE4) {
        // A semaphore slot names its window; with none it would read as
        // "nothing pending", so window 0 is refused rather than lost.
        if (!window) return 0;
        uint32_t i = msg - VM_SEMAPHORE1;
        q->semWindow[i] = window;
        // Posts merge until the slot is taken: p1 of 1 and then 4 arrive as one message with 5. p2
        // is dropped, and a full array does not matter here.
        q->semValue[i] |= p1;
        return 1;
    }
    return VuQueuePut(q, window, msg, p1, p2);
}

// Runs the procedure on the caller's stack. A result of 0 can also mean that the window has gone
// or has no procedure.
int32_t VuSendMessage(VuHandle window, uint32_t msg, uint32_t p1, uint32_t p2) {
    WindowRec* w = VuWindowOf(window);
    if (!w || !w->proc) return 0;
    return w->proc(window, msg, p1, p2);
}

int32_t VuDispatchMessage(AnchorBlock*, const MessageRec* m) {
    if (!m) return 0;
    return VuSendMessage(m->window, m->msg, m->p1, m->p2);
}

int VuQueryMsgPos(AnchorBlock*, Point* out) {
    QueueRec* q = g_vu.currentQueue;
    if (!q || !out) return 0;
    out->x = q->x;
    out->y = q->y;
    return 1;
}
