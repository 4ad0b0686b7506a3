// The controls' system window classes, registered at start-up before the
// input method's class.
#include "ctl_internal.h"

int CtlRegisterClasses(void) { return 1; }
