// State and operations shared by the files of the standard controls. Not for
// programs.
#pragma once
#include "vu_core_internal.h"

// Registers the system window classes of the controls at start-up; nonzero
// when every class was registered.
int CtlRegisterClasses(void);
