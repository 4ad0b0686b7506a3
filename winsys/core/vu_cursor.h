// The text cursor.
#pragma once
#include "vu_types.h"
