// The window handle table: 4092 slots in a 32 KB block. A freed slot waits on
// a delayed list behind at least 256 later releases before it is reused, so a
// stale handle keeps looking up as 0 for a while.
#include "vu_core_internal.h"

static const uint32_t RESERVED = 0xFFFFFFFFu;
static const uint32_t DELAY_LIMIT = 272;  // more than this moves the oldest on
static const uint32_t DELAY_KEEP = 257;

static HandleSlot* slot(uint32_t i) { return &g_vu.handles->slots[i]; }

void VuHandleTableInit(HandleTable* t) {
    uint8_t* block = (uint8_t*)t;
    for (uint32_t i = 0; i < VU_HANDLE_BLOCK; i++) block[i] = 0;
    t->end = block + VU_HANDLE_BLOCK;
    t->slots[0].object = 0;
    t->slots[0].link = RESERVED;
    t->inUse = 1;
    t->nextNew = &t->slots[1];
}

static uint32_t slotCount(HandleTable* t) {
    return (uint32_t)((t->end - (uint8_t*)t->slots) / sizeof(HandleSlot));
}

WindowRec* VuLookupHandle(VuHandle handle) {
    HandleTable* t = g_vu.handles;
    if (!t) return 0;
    uint32_t i = handle & 0x7FFFFFFFu;
    if (i >= t->inUse) return 0;
    return (WindowRec*)t->slots[i].object;
}

WindowRec* VuWindowOf(VuHandle handle) {
    WindowRec* w = VuLookupHandle(handle);
    if ((uintptr_t)w <= VU_HWND_BOTTOM) return 0;
    return w;
}

VuHandle VuHandleAlloc(void* object) {
    HandleTable* t = g_vu.handles;
    if (!t) return 0;
    if (t->inUse == 1) {
        // The first window is the object window: slot 2. Slots 1, 3 and 4
        // are held for the desktop and the two insert-behind markers.
        for (uint32_t i = 1; i <= 4; i++) t->slots[i].link = RESERVED;
        t->slots[1].object = 0;
        t->slots[3].object = (void*)(uintptr_t)3;
        t->slots[4].object = (void*)(uintptr_t)4;
        t->slots[2].object = object;
        t->inUse = 4;
        t->nextNew = &t->slots[5];
        return 0x80000002u;
    }
    if (t->inUse == 4) {
        t->slots[1].object = object;
        t->inUse = 5;
        return 0x80000001u;
    }
    uint32_t i;
    if (t->reuseCount) {
        i = t->reuseHead;
        t->reuseHead = slot(i)->link;
        t->reuseCount--;
    } else {
        i = (uint32_t)(t->nextNew - t->slots);
        if (i >= slotCount(t)) return 0;
        t->nextNew++;
        t->inUse++;
    }
    slot(i)->link = 0;
    slot(i)->object = object;
    return 0x80000000u | i;
}

static void insertReuse(HandleTable* t, uint32_t i) {
    uint32_t* link = &t->reuseHead;
    while (*link && *link < i) link = &slot(*link)->link;
    slot(i)->link = *link;
    *link = i;
    t->reuseCount++;
}

void VuHandleRelease(VuHandle handle) {
    HandleTable* t = g_vu.handles;
    if (!t) return;
    uint32_t i = handle & 0x7FFFFFFFu;
    if (i >= t->inUse || !slot(i)->object) return;  // out of range or already free
    if (slot(i)->link == RESERVED) {
        // The roots' slots are never listed, but a destroyed root must not
        // keep looking up as its freed record.
        if (i == VU_HWND_DESKTOP || i == VU_HWND_OBJECT) slot(i)->object = 0;
        return;
    }
    slot(i)->object = 0;
    slot(i)->link = t->delayedHead;
    t->delayedHead = i;
    t->delayedCount++;
    if (t->delayedCount <= DELAY_LIMIT) return;
    // Keep the most recent ones waiting; the older ones become reusable.
    uint32_t last = t->delayedHead;
    for (uint32_t n = 1; n < DELAY_KEEP; n++) last = slot(last)->link;
    uint32_t old = slot(last)->link;
    slot(last)->link = 0;
    t->delayedCount = DELAY_KEEP;
    while (old) {
        uint32_t next = slot(old)->link;
        insertReuse(t, old);
        old = next;
    }
}
