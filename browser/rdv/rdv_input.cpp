// Pointer and key events to the host. (Being written.)
#include "rdv.h"

bool RdvSendMouse(Frame*, int32_t, int32_t, int32_t) { return false; }
bool RdvSendKey(Frame*, uint32_t, uint32_t) { return false; }
void RdvResetInput(void) {}
