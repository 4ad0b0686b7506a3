// Shared state of the DOS layer inside the machine block.
#pragma once
#include <stdint.h>

struct PcDosShared {
    uint32_t reserved;
};
