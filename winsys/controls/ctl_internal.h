// State and operations shared by the files of the standard controls. Not for
// programs.
#pragma once
#include "vu_core_internal.h"

// A system value (0 before start-up made the anchor).
inline int32_t CtlSysValue(int32_t index) {
    return g_vu.anchor ? VuQuerySysValue(g_vu.anchor, index) : 0;
}

// Registers the system window classes of the controls at start-up; nonzero
// when every class was registered.
int CtlRegisterClasses(void);
