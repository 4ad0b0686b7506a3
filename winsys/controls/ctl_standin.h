// The dialog manager's calls the frame makes, declared as its own header will
// declare them; ctl_standin.cpp gives them a minimal body until it is built.
#pragma once
#include "vu_types.h"

VuHandle VuEnumDialogItem(VuHandle dialog, VuHandle item, uint32_t code);
int32_t VuFocusDialogItem(VuHandle item);
VuHandle VuFindDefaultButton(VuHandle dialog);
VuHandle VuSelectMnemonicItem(VuHandle dialog, VuHandle current, uint32_t character);
int VuDismissDialog(VuHandle dialog, int32_t result);
