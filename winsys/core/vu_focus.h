// Focus, activation and enabling.
#pragma once
#include "vu_types.h"

int VuSetActiveWindow(VuHandle desktop, VuHandle window);
