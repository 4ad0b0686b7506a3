// The dialog manager's item navigation, which the button's radio groups
// use, declared as the dialog manager declares it. Until that layer is
// linked in, ctl_pending.cpp gives a minimal body (weak, so the layer's own
// definition wins).
#pragma once
#include "vu_types.h"

VuHandle VuEnumDialogItem(VuHandle dialog, VuHandle item, uint32_t code);
