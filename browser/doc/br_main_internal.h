// What the main window's files share among themselves.
#pragma once
#include <stdint.h>

#include "vu_types.h"

// The frame's menu bar (child 0x8005), or 0.
VuHandle BrMenuBar(void);
// Greys or enables a menu item, searching the pull-downs too.
void BrSetItemDisabled(uint32_t id, int disabled);
void BrRecomputeView(VuHandle window);
void BrMeasureStatusFont(VuHandle window);
// True when opening the home page needs the dial-up link.
bool BrHomeNeedsLink(const char* home);
int32_t BrMainCommand(VuHandle window, uint32_t msg, uint32_t p1, uint32_t p2);
int32_t BrMainKey(VuHandle window, uint32_t msg, uint32_t p1, uint32_t p2);
// Selects the whole text of an entry field.
enum : uint32_t { BR_ENTRY_SELECT_ALL = 0x7FFF0000 };
