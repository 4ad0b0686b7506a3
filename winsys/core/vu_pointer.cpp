// Pointer images: loading, the current pointer, showing and hiding.
#include "vu_core_internal.h"

void VuSetSystemPointer(uint32_t) {}
