// Pointer images: loading, the current pointer, showing and hiding.
#include "vu_core_internal.h"

void VuSetSystemPointer(uint32_t) {}
BitmapRec* VuQuerySysPointer(VuHandle, uint32_t, uint32_t) { return 0; }
int VuSetPointer(VuHandle, BitmapRec*) { return 1; }
