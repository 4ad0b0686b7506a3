// Registers for a test's calls into the PC.
#pragma once
#include <stdint.h>

#include "pc/pc.h"

// All registers zero but EAX, as a test starts each call.
inline PcRegs PcTestRegs(uint32_t eax) {
    PcRegs r{};
    r.eax = eax;
    return r;
}
