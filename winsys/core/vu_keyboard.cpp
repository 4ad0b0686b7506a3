// The keyboard poll: BIOS keys to character messages for the focus window.
#include "vu_core_internal.h"

void VuKeyboardPoll(QueueRec*) {}
