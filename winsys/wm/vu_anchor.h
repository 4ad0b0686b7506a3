// Start-up, the anchor, system values, heap wrappers and shut-down.
#pragma once
#include "vu_heap.h"
#include "vu_types.h"

AnchorBlock* VuInitialize(uint32_t reserved);
int VuTerminate(AnchorBlock* anchor);
AnchorBlock* VuQueryAnchor(VuHandle window);
AnchorBlock* VuWindowRecordAnchor(WindowRec* rec);

enum { VU_SYSVALUE_COUNT = 118, VU_SYSVALUE_PUBLIC = 99 };
int32_t VuQuerySysValue(AnchorBlock* anchor, int32_t index);
int VuSetSysValue(AnchorBlock* anchor, int32_t index, int32_t value);

// Fills the double-byte tables from strings 128-130 of the message module.
void VuInitDbcsTables(void);

int32_t VuDesktopProc(VuHandle window, uint32_t msg, uint32_t p1, uint32_t p2);
