// The multi-line edit control's private heap: 64 KB blocks from the system
// carved without per-block headers (callers state the size they free), and
// the caches of idle line and row records.
//
// A chunk never crosses a 64 KB window of the address space, so its size and
// the window offset of its end fit in 16 bits; the merge rule relies on that.
// The system allocator gives no such alignment, so each block is taken with
// room to spare and used from its first suitably aligned byte on.
#include <string.h>

#include "mle_internal.h"
#include "vu_anchor.h"
#include "vu_dos.h"

namespace {

uint32_t Low16(const void* p) { return (uint32_t)(uintptr_t)p & 0xFFFFu; }

// Whether a chunk starting at p of n bytes stays inside its 64 KB window
// without touching its last byte.
bool InWindow(const void* p, uint32_t n) { return Low16(p) + n <= 0xFFFFu; }

uint8_t* AlignUp(uint8_t* p, uint32_t unit) {
    return (uint8_t*)(((uintptr_t)p + unit - 1) & ~(uintptr_t)(unit - 1));
}

// A 64 KB window of its own: base receives what VuFree takes back.
uint8_t* AllocAlignedSegment(uint8_t** base) {
    uint8_t* raw = (uint8_t*)VuAlloc(2 * MLE_SEGMENT_SIZE - 1);
    *base = raw;
    return raw ? AlignUp(raw, MLE_SEGMENT_SIZE) : nullptr;
}

void Unlink(MleStore* store, MleChunkDesc* d) {
    if (d->prev)
        d->prev->next = d->next;
    else
        store->freeHead = d->next;
    if (d->next) d->next->prev = d->prev;
    d->next = d->prev = nullptr;
}

void LinkFront(MleStore* store, MleChunkDesc* d) {
    d->prev = nullptr;
    d->next = store->freeHead;
    if (d->next) d->next->prev = d;
    store->freeHead = d;
}

MleChunkDesc* FirstFit(MleStore* store, uint32_t n) {
    for (MleChunkDesc* d = store->freeHead; d; d = d->next)
        if (d->size && d->size >= n) return d;
    return nullptr;
}

// First fit without growing the store.
uint8_t* TakeFirstFit(MleStore* store, uint32_t n) {
    MleChunkDesc* d = FirstFit(store, n);
    return d ? CtlMleStoreTrimChunk(store, d, n) : nullptr;
}

}  // namespace

int32_t CtlMleNotify(VuHandle window, uint16_t code, uint32_t p2) {
    WindowRec* w = VuWindowOf(window);
    if (!w || !w->owner) return 0;
    return VuSendMessage(w->owner->handle, VM_CONTROLNOTIFY, (uint32_t)w->id | (uint32_t)code << 16,
                         p2);
}

MleInstance* CtlMleCreateInstance(VuHandle window) {
    uint8_t* raw = (uint8_t*)VuAlloc(MLE_SEGMENT_SIZE);
    if (!raw) {
        CtlMleNotify(window, MLEN_NOMEMORY, 0);
        return nullptr;
    }
    // Of the three 16 KB-aligned spans inside the block, the first that does
    // not end on a 64 KB boundary: its free chunk then keeps the merge rule.
    uint8_t* at = AlignUp(raw, MLE_INSTANCE_SPAN);
    if (Low16(at) == 0x10000u - MLE_INSTANCE_SPAN) at += MLE_INSTANCE_SPAN;
    MleInstance* inst = (MleInstance*)at;
    memset(inst, 0, sizeof *inst);
    inst->window = window;
    inst->firstSegment.base = raw;
    inst->firstSegment.kind = MLE_FIRST_SEGMENT_KIND;
    uint8_t* chunk = (uint8_t*)(&inst->firstChunk + 1);
    inst->firstChunk.address = chunk;
    inst->firstChunk.size = (uint16_t)(at + MLE_INSTANCE_SPAN - chunk);
    inst->store.freeHead = &inst->firstChunk;
    inst->store.segHead = &inst->firstSegment;
    return inst;
}

uint8_t* CtlMleStoreTrimChunk(MleStore* store, MleChunkDesc* d, uint32_t n) {
    uint8_t* p = d->address;
    if (d->size > n) {
        d->address += n;
        d->size = (uint16_t)(d->size - n);
    } else {
        d->size = 0;
        d->address = nullptr;
        CtlMleStoreReleaseDesc(store, d);
    }
    return p;
}

void* CtlMleStoreAlloc(uint32_t size, MleStore* store, VuHandle window) {
    // Sizes are 16-bit; a larger request is refused rather than cut short.
    if (size > 0xFFFFu) return nullptr;
    MleChunkDesc* d = FirstFit(store, size);
    if (!d) {
        if (!CtlMleStoreAddSegment(store, window)) return nullptr;
        d = FirstFit(store, size);
        if (!d) return nullptr;
    }
    return CtlMleStoreTrimChunk(store, d, size);
}

int CtlMleStoreMerge(MleStore* store, uint8_t* p, uint32_t n) {
    for (MleChunkDesc* d = store->freeHead; d; d = d->next) {
        if (!d->size) continue;
        if (p + n == d->address && InWindow(p, n + d->size)) {
            d->address = p;
            d->size = (uint16_t)(d->size + n);
            return 1;
        }
        if (p == d->address + d->size && InWindow(d->address, d->size + n)) {
            d->size = (uint16_t)(d->size + n);
            return 1;
        }
    }
    return 0;
}

void CtlMleStoreReleaseDesc(MleStore* store, MleChunkDesc* d) {
    uint8_t* self = (uint8_t*)d;
    for (MleChunkDesc* c = store->freeHead; c; c = c->next) {
        if (c == d || !c->size) continue;
        // The window test also keeps a descriptor at the end of one block
        // from joining a chunk that starts the next.
        if (c->address == self + MLE_DESC && InWindow(self, MLE_DESC + c->size)) {
            Unlink(store, d);
            c->address = self;
            c->size = (uint16_t)(c->size + MLE_DESC);
            return;
        }
        if (c->address + c->size == self && InWindow(c->address, c->size + MLE_DESC)) {
            Unlink(store, d);
            c->size = (uint16_t)(c->size + MLE_DESC);
            return;
        }
    }
    d->size = 0;
    d->address = nullptr;
    if (d->prev && d->prev->size) {
        Unlink(store, d);
        LinkFront(store, d);
    }
}

MleChunkDesc* CtlMleStoreTakeEmptyDesc(MleStore* store) {
    for (MleChunkDesc* d = store->freeHead; d; d = d->next)
        if (!d->size && !d->address) {
            Unlink(store, d);
            return d;
        }
    return nullptr;
}

MleChunkDesc* CtlMleStoreFindChunk(MleStore* store, uint32_t size, int carve) {
    MleChunkDesc* d = store->freeHead;
    if (!d) return nullptr;
    while (d->next) d = d->next;
    for (; d; d = d->prev) {
        if (!d->size || d->size < size) continue;
        if (!carve) return d;
        if (d->size == size) {
            MleChunkDesc* fresh = (MleChunkDesc*)d->address;
            d->size = 0;
            d->address = nullptr;
            CtlMleStoreReleaseDesc(store, d);
            return fresh;
        }
        d->size = (uint16_t)(d->size - size);
        return (MleChunkDesc*)(d->address + d->size);
    }
    return nullptr;
}

void CtlMleStoreInsertDesc(MleStore* store, MleChunkDesc* d) {
    MleChunkDesc* c = store->freeHead;
    if (!c) {
        d->next = d->prev = nullptr;
        store->freeHead = d;
        return;
    }
    while (c->address < d->address && c->next) c = c->next;
    d->next = c;
    d->prev = c->prev;
    if (c->prev)
        c->prev->next = d;
    else
        store->freeHead = d;
    c->prev = d;
}

void CtlMleStorePushSegment(MleStore* store, MleSegmentDesc* s) {
    s->prev = nullptr;
    s->next = store->segHead;
    if (s->next) s->next->prev = s;
    store->segHead = s;
}

int CtlMleStoreFree(void* ptr, uint32_t size, MleStore* store, VuHandle window) {
    uint8_t* p = (uint8_t*)ptr;
    if (!p || size > 0xFFFFu) return 0;
    if (!size) return 1;
    if (CtlMleStoreMerge(store, p, size)) return 1;
    MleChunkDesc* d = CtlMleStoreTakeEmptyDesc(store);
    if (!d) d = CtlMleStoreFindChunk(store, MLE_DESC, 1);
    if (!d && CtlMleStoreAddSelfSegment(store, window))
        d = (MleChunkDesc*)CtlMleStoreAlloc(MLE_DESC, store, window);
    if (!d) return 0;
    d->size = (uint16_t)size;
    d->address = p;
    CtlMleStoreInsertDesc(store, d);
    return 1;
}

void* CtlMleStoreRealloc(void* p, uint32_t oldSize, uint32_t newSize, MleStore* store,
                         VuHandle window) {
    if (newSize < oldSize) {
        CtlMleStoreFree((uint8_t*)p + newSize, oldSize - newSize, store, window);
        return p;
    }
    void* q = CtlMleStoreAlloc(newSize, store, window);
    if (!q) return nullptr;
    if (p && oldSize) memcpy(q, p, oldSize);
    if (p) CtlMleStoreFree(p, oldSize, store, window);
    return q;
}

int CtlMleStoreAddSegment(MleStore* store, VuHandle window) {
    uint8_t* base;
    uint8_t* block = AllocAlignedSegment(&base);
    if (!block) {
        CtlMleNotify(window, MLEN_NOMEMORY, 0);
        return 0;
    }
    MleSegmentDesc* s = (MleSegmentDesc*)TakeFirstFit(store, MLE_DESC);
    if (!s && CtlMleStoreAddSelfSegment(store, window))
        s = (MleSegmentDesc*)TakeFirstFit(store, MLE_DESC);
    if (!s) {
        // Not yet on the segment list, so nothing else would ever free it.
        VuFree(base);
        return 0;
    }
    s->base = base;
    s->kind = MLE_SEGMENT_KIND;
    CtlMleStorePushSegment(store, s);
    // The last byte stays unused, so the chunk never reaches the next window.
    CtlMleStoreFree(block, MLE_SEGMENT_SIZE - 1, store, window);
    return 1;
}

int CtlMleStoreAddSelfSegment(MleStore* store, VuHandle window) {
    uint8_t* base;
    uint8_t* block = AllocAlignedSegment(&base);
    if (!block) {
        CtlMleNotify(window, MLEN_NOMEMORY, 0);
        return 0;
    }
    MleChunkDesc* c = (MleChunkDesc*)block;
    c->size = MLE_SELF_CHUNK_SIZE;
    c->address = block + MLE_SELF_CHUNK_OFFSET;
    LinkFront(store, c);
    MleSegmentDesc* s = (MleSegmentDesc*)(block + MLE_DESC);
    s->base = base;
    s->kind = MLE_SEGMENT_KIND;
    CtlMleStorePushSegment(store, s);
    return 1;
}

int CtlMleStoreDestroy(MleSegmentDesc* segments, VuHandle window) {
    uint32_t count = 0;
    for (MleSegmentDesc* s = segments; s; s = s->next) count++;
    // The descriptors live in the blocks being freed: collect first, on the
    // stack for the usual few segments, so that an instance can always be
    // given back (also when its window is refused for want of memory).
    uint8_t* few[16];
    uint8_t** bases = count <= 16 ? few : (uint8_t**)VuAlloc(count * sizeof(uint8_t*));
    if (!bases) {
        CtlMleNotify(window, MLEN_NOMEMORY, 0);
        return 0;
    }
    uint32_t i = 0;
    for (MleSegmentDesc* s = segments; s; s = s->next) bases[i++] = s->base;
    for (i = 0; i < count; i++) VuFree(bases[i]);
    if (bases != few) VuFree(bases);
    return 1;
}

MleLine* CtlMleAllocLineRec(MleInstance* inst) {
    if (inst->idleLineCount > 0) {
        MleLine* l = inst->idleLines;
        inst->idleLines = l->next;
        inst->idleLineCount--;
        l->next = nullptr;
        return l;
    }
    return (MleLine*)CtlMleStoreAlloc(MLE_LINE_REC, &inst->store, inst->window);
}

void CtlMleFreeLineRec(MleInstance* inst, MleLine* line) {
    if (!line) return;
    if (inst->idleLineCount < (int16_t)MLE_CACHE_LIMIT) {
        line->next = inst->idleLines;
        inst->idleLines = line;
        inst->idleLineCount++;
        return;
    }
    CtlMleStoreFree(line, MLE_LINE_REC, &inst->store, inst->window);
}

MleRow* CtlMleAllocRowRec(MleInstance* inst) {
    if (inst->idleRowCount > 0) {
        MleRow* r = inst->idleRows;
        inst->idleRows = r->next;
        inst->idleRowCount--;
        r->next = nullptr;
        return r;
    }
    return (MleRow*)CtlMleStoreAlloc(MLE_ROW_REC, &inst->store, inst->window);
}

void CtlMleFreeRowRec(MleInstance* inst, MleRow* row) {
    if (!row) return;
    if (inst->idleRowCount < (int16_t)MLE_CACHE_LIMIT) {
        row->next = inst->idleRows;
        inst->idleRows = row;
        inst->idleRowCount++;
        return;
    }
    CtlMleStoreFree(row, MLE_ROW_REC, &inst->store, inst->window);
}
