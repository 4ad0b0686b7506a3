// Accelerator tables (loaded from resources, attached to a queue or a
// window, and the translation of key messages through them) and the alarm.
#include <string.h>

#include "vu_core_internal.h"
#include "vu_dos.h"
#include "vu_resource.h"

// A table starts as a module resource, is copied into a block of its own and then travels as an
// untyped pointer: the current queue keeps it in a field, while a window receives and reports it
// by message. Translation takes the table as an argument instead of looking it up, and rewrites a
// matching key message in place. The alarm shares only the global state with this, taking its
// tones from the system values.
void* VuLoadAccelTable(AnchorBlock*, void* module, uint32_t id) {
    ResourceModule* mod = (ResourceModule*)module;
    uint32_t size = 0;
    if (VuQueryResourceSize(mod, VU_RT_ACCELTABLE, id, &size) != 0 || size < 4) return 0;
    void* data = 0;
    if (VuGetResource(mod, VU_RT_ACCELTABLE, id, &data) != 0 || !data) return 0;
    // The count comes from the file: it must fit in what the resource holds.
    uint16_t count;
    memcpy(&count, data, 2);
    uint32_t bytes = (uint32_t)sizeof(AccelResourceData) + (uint32_t)sizeof(AccelEntry) * count;
    AccelTableBlock* table = 0;
    // A count too large for the resource leaves the table null, so the resource is still freed
    // below and the caller gets 0. Two 6-byte entries after the 4-byte header need 16 bytes.
    if (bytes <= size) table = (AccelTableBlock*)VuAlloc(offsetof(AccelTableBlock, data) + bytes);
    if (table) {
        memset(table, 0, offsetof(AccelTableBlock, data));
        table->self = table;
        memcpy(&table->data, data, bytes);
    }
    VuFreeResource(data);
    return table;
}

int VuDestroyAccelTable(void* table) {
    if (!table) return 0;
    // The current queue lets go of the table before the block is freed, so a later query answers
    // 0, not a dangling pointer.
    if (g_vu.currentQueue && g_vu.currentQueue->accelTable == table)
        g_vu.currentQueue->accelTable = 0;
    VuFree(table);
    return 1;
}

int VuSetAccelTable(AnchorBlock*, void* table, VuHandle window) {
    if (window) {
        WindowRec* w = VuWindowOf(window);
        if (!w) return 0;
        VuSendToRec(w, VM_SETACCELERATORS, (uint32_t)(uintptr_t)table, 0);
        return 1;
    }
    if (!g_vu.currentQueue) return 0;
    g_vu.currentQueue->accelTable = table;
    return 1;
}

void* VuQueryAccelTable(AnchorBlock*, VuHandle window) {
    if (window) {
        WindowRec* w = VuWindowOf(window);
        if (!w) return 0;
        return (void*)(uintptr_t)(uint32_t)VuSendToRec(w, VM_QUERYACCELERATORS, 0, 0);
    }
    return g_vu.currentQueue ? g_vu.currentQueue->accelTable : 0;
}

namespace {

const uint32_t kKinds = VU_KC_CHAR | VU_KC_VIRTUALKEY | VU_KC_SCANCODE;
const uint32_t kModifiers = VU_KC_SHIFT | VU_KC_CTRL | VU_KC_ALT;
const uint32_t kLoneRelease = VU_KC_KEYUP | VU_KC_PREVDOWN;

bool Matches(const AccelEntry& e, const MessageRec& m) {
    uint32_t kinds = m.p1 & kKinds;
    if (m.p2 & 0xFFFF) kinds |= VU_KC_CHAR;
    uint32_t shared = kinds & e.flags & kKinds;
    if (!shared) return false;
    // Both bits must be set; a release with only one of them is not a lone key.
    bool lone = (m.p1 & kLoneRelease) == kLoneRelease;
    if (((e.flags & VU_AF_LONEKEY) != 0) != lone) return false;
    uint32_t key;
    // One kind decides, virtual key before scan code before character: with p2 = 0x000F0061, an
    // entry of both kinds compares 15, not 'a'.
    if (shared & VU_KC_VIRTUALKEY)
        key = m.p2 >> 16;
    else if (shared & VU_KC_SCANCODE)
        key = m.p1 >> 24;
    else
        key = m.p2 & 0xFFFF;
    // Entry bits 8h, 10h and 20h are the message's shift, ctrl and alt flags.
    return e.key == key && (e.flags & kModifiers) == (m.p1 & kModifiers);
}

}  // namespace

int VuTranslateAccel(AnchorBlock*, VuHandle window, void* table, MessageRec* msg) {
    if (!VuWindowOf(window) || !table || !msg) return 0;
    if (msg->msg != VM_CHAR) return 0;
    // Of the releases only those of keys pressed alone.
    if ((msg->p1 & VU_KC_KEYUP) && !(msg->p1 & VU_KC_PREVDOWN)) return 0;
    const AccelResourceData& t = ((AccelTableBlock*)table)->data;
    for (uint32_t i = 0; i < t.count; i++) {
        const AccelEntry& e = t.entries[i];
        if (!Matches(e, *msg)) continue;
        msg->window = window;
        if (e.flags & VU_AF_HELP) {
            msg->msg = VM_HELP;
            if (VuHandle active = VuQueryActiveWindow(VU_HWND_DESKTOP)) msg->window = active;
        } else if (e.flags & VU_AF_SYSCOMMAND) {
            if (e.command >= 0x8020 && e.command <= 0x8028) {
                // The menu's own keys (1056 to 1064).
                msg->msg = (e.command & 0x7FFFu) | 0x400u;
                msg->p1 = 0;
                msg->p2 = 0x10000;
                return 1;
            }
            msg->msg = VM_SYSCOMMAND;
        } else {
            msg->msg = VM_COMMAND;
        }
        msg->p1 = e.command;
        msg->p2 = 3;  // source: accelerator
        return 1;
    }
    return 0;
}

// Type 1 takes its frequency from value 14 and its duration from value 17. The answer is 1 even
// when nothing sounds.
int VuAlarm(VuHandle, uint32_t type) {
    if (g_vu.sysValues[6] && type <= VU_ALARM_ERROR)
        VuBeep((uint32_t)g_vu.sysValues[13 + type], (uint32_t)g_vu.sysValues[16 + type]);
    return 1;
}
