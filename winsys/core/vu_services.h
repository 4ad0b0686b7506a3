// Services for frames, dialogs and controls.
#pragma once
#include "vu_types.h"
