// Window words, window text and presentation parameters.
#pragma once
#include "vu_types.h"
