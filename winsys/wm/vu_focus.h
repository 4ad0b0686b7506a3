// Focus, activation and enabling.
#pragma once
#include "vu_types.h"

struct FrameData;

// Flags in the high half of VM_FOCUSNOTIFY's p2: the steps the windows below
// have already taken as the message climbs to the frames.
enum : uint32_t {
    VU_FOCUS_GAINANNOUNCED = 0x01,
    VU_FOCUS_LOSSANNOUNCED = 0x02,
    VU_FOCUS_ACTIVATED = 0x04,
    VU_FOCUS_DEACTIVATED = 0x08,
    VU_FOCUS_SELECTED = 0x10,
    VU_FOCUS_DESELECTED = 0x20,
};

// VM_CHAINQUERY codes (low 16 bits of p1; p2 is the other window).
enum : uint32_t {
    VU_CHAIN_NEXTUP = 1,      // the next window up
    VU_CHAIN_ATLEVEL = 2,     // the window of the chain whose parent is other
    VU_CHAIN_FRAME = 3,       // the nearest frame ancestor
    VU_CHAIN_FOCUSATTOP = 4,  // where a frame's saved focus lies at the frame's level
    VU_CHAIN_ISONCHAIN = 5,   // 1 when other is on the chain up from the window
};

// 0 as window means the desktop.
int VuSetFocus(VuHandle desktop, VuHandle window);
int VuSetFocusFlags(VuHandle desktop, VuHandle window, uint32_t flags);
VuHandle VuQueryFocus(VuHandle desktop);
VuHandle VuQueryChainWindow(VuHandle window, uint32_t code, VuHandle other);
// The frame procedure's handling of VM_FOCUSNOTIFY: savedFocus is the frame's
// focus-child field, flags and gaining the halves of p2.
int32_t VuFrameFocusChange(VuHandle frame, VuHandle other, VuHandle* savedFocus, FrameData* data,
                           uint32_t flags, uint32_t gaining);

int VuSetActiveWindow(VuHandle desktop, VuHandle window);
VuHandle VuQueryActiveWindow(VuHandle parent);
int VuActivateNextWindow(VuHandle window, int flag);
int VuSwitchToNextWindow(VuHandle window, int flag);

int VuIsWindowEnabled(VuHandle window);
int VuEnableWindow(VuHandle window, int enable);
