// The input method's window (class #80): one per program, created by the
// window system at start-up as a child of the object window.
#pragma once
#include <stdint.h>

#include "vu_types.h"

// The window's state, allocated at VM_CREATE and kept in window word 0.
#pragma pack(push, 1)
struct ImeState {
    uint32_t active;  // nonzero while the input method takes keys
    VuHandle target;  // the window composed text goes to
    uint32_t reserved[6];
};
#pragma pack(pop)
static_assert(sizeof(ImeState) == 32, "the input method's state block is 8 words");

int32_t ImeWindowProc(VuHandle window, uint32_t msg, uint32_t p1, uint32_t p2);
// The state block of the input-method window, or null.
ImeState* ImeQueryState(VuHandle window);
