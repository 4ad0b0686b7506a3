// Presentation parameters: tagged values of a window, inherited through its
// owners. A window's own block is always well formed: blocks from outside
// are checked before they are copied, and entries are only added here.
#include <string.h>

#include "vu_core_internal.h"

namespace {

const uint32_t kEntryHead = sizeof(PresParamEntry);

const uint8_t* entries(const PresParams* b) { return (const uint8_t*)(b + 1); }

const PresParamEntry* entryAt(const PresParams* b, uint32_t offset) {
    return (const PresParamEntry*)(entries(b) + offset);
}

// The first entry of w's own block with either id, or null.
const PresParamEntry* ownEntry(WindowRec* w, uint32_t id, uint32_t altId) {
    const PresParams* b = (const PresParams*)w->presParams;
    if (!b) return nullptr;
    for (uint32_t at = 0; at < b->byteCount; at += kEntryHead + entryAt(b, at)->length) {
        const PresParamEntry* e = entryAt(b, at);
        if (e->id == id || e->id == altId) return e;
    }
    return nullptr;
}

// Owners may form a ring (VuSetOwner does not stop one); a chain of
// distinct windows is never longer than the handle table.
int ownedThrough(WindowRec* s, WindowRec* w) {
    WindowRec* o = s->owner;
    for (int steps = 0; o && steps < VU_HANDLE_SLOTS; o = o->owner, steps++) {
        if (o == w) return 1;
        if (o->owner == o) break;
    }
    return 0;
}

// One level of the notification: the windows from `first` on (its next
// siblings too when `siblings`), each concerned one after its children.
void notifyLevel(WindowRec* first, int siblings, WindowRec* w, uint32_t id) {
    if (!first) return;
    VuHandle wh = w->handle;
    WindowList* l = VuBeginWindowList(first, siblings ? 2 : 0);
    if (!l) return;
    for (WindowRec** p = VuWindowListItems(l); *p != (WindowRec*)(uintptr_t)1; p++) {
        WindowRec* s = *p;
        if (VuWindowOf(wh) != w) break;  // the changed window has gone
        if (!s || (s != w && !ownedThrough(s, w))) continue;
        if (s != w && ownEntry(s, id, id)) continue;  // its own value hides the change
        VuHandle sh = s->handle;
        if (s->topChild) notifyLevel(s->topChild, 1, s, id);
        if (VuWindowOf(sh) == s) VuSendToRec(s, VM_PRESPARAMCHANGED, id, 0);
    }
    VuEndWindowList(l);
}

void notifyChange(WindowRec* w, uint32_t id) {
    WindowRec* obj = g_vu.objectWindow;
    // Windows owned by w may live under the object window (menus). When w
    // is at that level itself the second walk covers it; walking it twice
    // would tell every window of it twice.
    if (obj && w != obj && w->parent != obj) notifyLevel(obj->topChild, 1, w, id);
    if (VuWindowOf(w->handle) != w) return;
    if (w->parent)
        notifyLevel(w->parent->topChild, 1, w, id);
    else
        notifyLevel(w, 0, w, id);
}

}  // namespace

uint32_t VuCheckPresParams(const void* block, uint32_t available) {
    if (!block || available < sizeof(PresParams)) return 0;
    const PresParams* b = (const PresParams*)block;
    uint32_t count = b->byteCount;
    if (count > available - sizeof(PresParams)) return 0;
    for (uint32_t at = 0; at < count;) {
        if (count - at < kEntryHead) return 0;  // a head cut off by the count
        uint32_t length = entryAt(b, at)->length;
        at += kEntryHead;
        if (length > count - at) return 0;  // data running past the count
        at += length;
    }
    return (uint32_t)sizeof(PresParams) + count;
}

void* VuCopyPresParams(const void* block) {
    uint32_t size = VuCheckPresParams(block, 0xFFFFFFFFu);
    if (size <= sizeof(PresParams)) return nullptr;  // refused, or no entries
    void* copy = VuAlloc(size);
    if (copy) memcpy(copy, block, size);
    return copy;
}

void VuFreePresParams(void* block) { VuFree(block); }

int VuSetPresParamBlock(WindowRec* w, const void* block) {
    if (!w) return 0;
    void* copy = nullptr;
    if (block) {
        if (!VuCheckPresParams(block, 0xFFFFFFFFu)) return 0;
        copy = VuCopyPresParams(block);
        if (!copy && ((const PresParams*)block)->byteCount) return 0;  // no memory
    }
    if (w->presParams) VuFreePresParams(w->presParams);
    w->presParams = copy;
    notifyChange(w, 0);
    return 1;
}

int32_t VuQueryPresParam(VuHandle window, uint32_t id, uint32_t altId, uint32_t* foundId,
                         uint32_t bufferSize, void* buffer, uint32_t options) {
    WindowRec* w = VuWindowOf(window);
    for (int steps = 0; w && steps < VU_HANDLE_SLOTS; steps++) {
        if (const PresParamEntry* e = ownEntry(w, id, altId)) {
            uint32_t n = e->length < bufferSize ? e->length : bufferSize;
            if (!buffer) n = 0;
            if (n) memcpy(buffer, e + 1, n);
            if (foundId) *foundId = e->id;
            return (int32_t)n;
        }
        if (options & VU_QPF_NOINHERIT) break;
        w = w->owner == w ? w->parent : w->owner;
    }
    return 0;
}

int VuSetPresParam(VuHandle window, uint32_t id, uint32_t length, const void* data) {
    WindowRec* w = VuWindowOf(window);
    if (!w || (length && !data)) return 0;
    const PresParams* old = (const PresParams*)w->presParams;
    // The new block holds the old entries of other ids, then the new entry.
    uint64_t size = sizeof(PresParams) + (uint64_t)kEntryHead + length;
    if (old) size += old->byteCount;
    if (size > 0xFFFFFFFFu) return 0;
    PresParams* b = (PresParams*)VuAlloc((uint32_t)size);
    if (!b) return 0;
    uint8_t* put = (uint8_t*)(b + 1);
    if (old)
        for (uint32_t at = 0; at < old->byteCount;) {
            const PresParamEntry* e = entryAt(old, at);
            uint32_t bytes = kEntryHead + e->length;
            if (e->id != id) {
                memcpy(put, e, bytes);
                put += bytes;
            }
            at += bytes;
        }
    PresParamEntry head = {id, length};
    memcpy(put, &head, kEntryHead);
    if (length) memcpy(put + kEntryHead, data, length);
    put += kEntryHead + length;
    b->byteCount = (uint32_t)(put - (uint8_t*)(b + 1));
    if (w->presParams) VuFreePresParams(w->presParams);
    w->presParams = b;
    notifyChange(w, id);
    return 1;
}
