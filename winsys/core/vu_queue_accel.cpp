// Accelerator tables as the queues need them: loaded from a resource module,
// attached to a queue or a window, and freed. Translation of keys through a
// table is the keyboard layer's.
#include <string.h>

#include "vu_core_internal.h"
#include "vu_resource.h"

static const uint32_t HEADER = 16;  // four reserved words; the third points to the table

void* VuLoadAccelTable(AnchorBlock*, void* module, uint32_t id) {
    ResourceModule* mod = (ResourceModule*)module;
    uint32_t size = 0;
    if (VuQueryResourceSize(mod, VU_RT_ACCELTABLE, id, &size) != 0 || size < 4) return 0;
    void* data = 0;
    if (VuGetResource(mod, VU_RT_ACCELTABLE, id, &data) != 0 || !data) return 0;
    // The count comes from the file: it must fit in what the resource holds.
    uint16_t count;
    memcpy(&count, data, 2);
    uint32_t bytes = 4u + 6u * count;
    uint8_t* table = 0;
    if (bytes <= size) table = (uint8_t*)VuAlloc(HEADER + bytes);
    if (table) {
        memset(table, 0, HEADER);
        uint32_t self = (uint32_t)(uintptr_t)table;
        memcpy(table + 8, &self, 4);
        memcpy(table + HEADER, data, bytes);
    }
    VuFreeResource(data);
    return table;
}

int VuDestroyAccelTable(void* table) {
    if (!table) return 0;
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
