// Calls of the layers that arrive beside the controls (focus, menus, dialog
// manager), declared as their own headers declare
// them; ctl_standin.cpp gives the ones not yet built a minimal body.
#pragma once
#include "vu_types.h"

struct FrameData;
struct PresSpace;
struct ResourceModule;
struct WindowParams;

int VuSetFocus(VuHandle desktop, VuHandle window);
VuHandle VuQueryChainWindow(VuHandle window, uint32_t code, VuHandle other);
int32_t VuFrameFocusChange(VuHandle frame, VuHandle other, VuHandle* savedFocus, FrameData* data,
                           uint32_t flags, uint32_t gaining);
VuHandle VuQueryActiveWindow(VuHandle parent);
int VuActivateNextWindow(VuHandle window, int flag);
int VuSwitchToNextWindow(VuHandle window, int flag);

VuHandle VuLoadMenu(VuHandle owner, ResourceModule* module, uint32_t id);

VuHandle VuEnumDialogItem(VuHandle dialog, VuHandle item, uint32_t code);
int32_t VuFocusDialogItem(VuHandle item);
VuHandle VuFindDefaultButton(VuHandle dialog);
VuHandle VuSelectMnemonicItem(VuHandle dialog, VuHandle current, uint32_t character);
int VuDismissDialog(VuHandle dialog, int32_t result);
