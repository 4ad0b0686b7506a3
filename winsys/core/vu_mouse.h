// The mouse pointer, mouse input, hit testing and the capture.
#pragma once
#include "vu_types.h"
