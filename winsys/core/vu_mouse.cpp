// Mouse set-up, the interrupt-time event handler and the mouse poll.
#include "vu_core_internal.h"

int32_t VuMouseSetUp(int32_t, int32_t) { return 0; }
void VuMouseShutDown(void) {}
void VuMousePoll(QueueRec*) {}
void VuMouseRefresh(void) {}
