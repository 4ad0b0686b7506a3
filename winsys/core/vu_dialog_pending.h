// Calls of the focus, mouse and alarm layers that the dialog manager uses.
#pragma once
#include "vu_types.h"

int VuSetFocus(VuHandle desktop, VuHandle window);
VuHandle VuQueryFocus(VuHandle desktop);
VuHandle VuQueryActiveWindow(VuHandle parent);
int VuIsWindowEnabled(VuHandle window);
int VuEnableWindow(VuHandle window, int enable);
int VuAlarm(VuHandle desktop, uint32_t type);
int VuQueryPointerPos(VuHandle desktop, Point* out);
