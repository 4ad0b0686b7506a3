// The text cursor: one for the program, drawn with exclusive or and blinking
// through a timer of its window.
#include "vu_core_internal.h"

void VuDestroyCursorOf(WindowRec*) {}
void VuBlinkCursor(WindowRec*) {}
