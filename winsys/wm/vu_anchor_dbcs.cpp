// Start-up's fill of the double-byte tables from the message module.
#include "vu_codepage.h"
#include "vu_core_internal.h"
#include "vu_resource.h"

// Reads strings 128 to 130 of the current message module into zeroed buffers and installs them as
// tables; with no module loaded, all three go in empty.
void VuInitDbcsTables(void) {
    char ranges[10] = {};
    char lineEnd[256] = {};
    char lineStart[256] = {};
    ResourceModule* m = (ResourceModule*)g_vu.messageModule;
    if (m) {
        VuLoadString(nullptr, m, 128, sizeof ranges, ranges);
        VuLoadString(nullptr, m, 129, sizeof lineEnd, lineEnd);
        VuLoadString(nullptr, m, 130, sizeof lineStart, lineStart);
    }
    VuSetDbcsTables(ranges, lineEnd, lineStart);
}
