// The clipboard.
#pragma once
#include "vu_types.h"
