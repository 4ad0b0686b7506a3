// The seams' one install call, and the one place where start-up wires the
// layers above the core to it.
#include "vu_core_internal.h"

void VuInstallSeams(const VuCoreSeams* p) {
    if (!p) return;
    VuCoreSeams& s = g_vu.seams;
#define VU_TAKE(m) \
    if (p->m) s.m = p->m
    VU_TAKE(timeOfDay);
    VU_TAKE(registerControlClasses);
    VU_TAKE(imeWindowProc);
    VU_TAKE(buildFontTable);
    VU_TAKE(freeFontTable);
    VU_TAKE(systemFontMetrics);
    VU_TAKE(loadPrinters);
    VU_TAKE(freePrinters);
    VU_TAKE(allocPortBuffer);
    VU_TAKE(freePortBuffer);
    VU_TAKE(afterStartup);
    VU_TAKE(beforeShutdown);
#undef VU_TAKE
}
