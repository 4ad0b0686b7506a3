/*
 * Defines the device start-up hook, which does nothing when called.
 */
#include "internal.h"

void PcDevInit(int boot) {}
