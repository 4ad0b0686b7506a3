// Hook chains; the loop calls the input hooks.
#include "vu_core_internal.h"

int VuCallInputHooks(AnchorBlock*, MessageRec*, uint32_t) { return 0; }
