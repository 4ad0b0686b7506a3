// The mouse pointer, mouse input, hit testing and the capture.
#pragma once
#include "vu_types.h"

struct BitmapRec;

// The shared system pointer id (1 to 39; 1 the arrow), or with copy set a
// newly loaded copy of it.
BitmapRec* VuQuerySysPointer(VuHandle desktop, uint32_t id, uint32_t copy);
// Makes pointer the current pointer.
int VuSetPointer(VuHandle desktop, BitmapRec* pointer);
