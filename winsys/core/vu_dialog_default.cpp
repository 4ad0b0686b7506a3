// The default push button of a dialog follows the focus.
#include "vu_core_internal.h"
#include "vu_frame.h"

// Without the dialog manager there is no default button to move.
void VuUpdateDefaultButton(VuHandle, VuHandle, uint32_t) {}
