// The standard controls: window procedures of the system classes and the
// messages they answer.
#pragma once
#include "vu_types.h"

// Title bar (class #9).
enum : uint32_t {
    VM_TITLEBARSETHILITE = 0x1E3,
    VM_TITLEBARQUERYHILITE = 0x1E4,
};
int32_t CtlTitleBarProc(VuHandle window, uint32_t msg, uint32_t p1, uint32_t p2);

// Frame window (class #1).
int32_t CtlFrameProc(VuHandle window, uint32_t msg, uint32_t p1, uint32_t p2);
