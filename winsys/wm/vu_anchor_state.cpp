// The one instance of the window system's global state.
#include "vu_core_internal.h"

VuCoreState g_vu;
