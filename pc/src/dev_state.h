// Shared state of the device models (display, keyboard, mouse, printers)
// inside the machine block.
#pragma once
#include <stdint.h>

struct PcDevShared {
    uint32_t reserved;
};
