// Keyboard input, hooks, accelerators and the alarm.
#pragma once
#include "vu_types.h"
