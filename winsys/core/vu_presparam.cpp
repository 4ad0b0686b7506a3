// Presentation parameters: tagged values of a window, inherited through its
// owners.
#include "vu_core_internal.h"

void* VuCopyPresParams(const void*) { return 0; }
void VuFreePresParams(void*) {}
