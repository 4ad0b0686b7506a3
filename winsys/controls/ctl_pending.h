// Calls of the focus layer and the dialog manager that the static control
// and the button make, declared as those layers declare them. Until a layer
// is linked in, ctl_pending.cpp gives a minimal body (weak, so the layer's
// own definition wins).
#pragma once
#include "vu_types.h"

int VuSetFocus(VuHandle desktop, VuHandle window);
VuHandle VuQueryFocus(VuHandle desktop);
int VuIsWindowEnabled(VuHandle window);
VuHandle VuEnumDialogItem(VuHandle dialog, VuHandle item, uint32_t code);
