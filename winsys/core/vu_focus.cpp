// Focus, activation and enabling.
#include "vu_core_internal.h"

// Until the focus moves by its own rules, the desktop takes it.
void VuMoveFocusFrom(WindowRec*) { g_vu.focusWindow = g_vu.desktop; }
uint32_t VuDefChainQuery(VuHandle, uint32_t, uint32_t) { return 0; }
int VuSetActiveWindow(VuHandle, VuHandle) { return 0; }
