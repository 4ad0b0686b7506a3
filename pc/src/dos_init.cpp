/*
 * Defines the DOS start-up hook, which does nothing when called.
 */
#include "internal.h"

void PcDosInit(int boot) {}
