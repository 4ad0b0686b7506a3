// The launcher's tests read back the keys their input sent, as a program
// reads them from the BIOS.
#pragma once
#include <stdint.h>

#include "pc/pc.h"

// The next key from the BIOS (AH 10h), or 0 when none waits (AH 11h).
inline uint16_t LauncherTestReadKey() {
    PcRegs r{};
    r.ah = 0x11;
    r.eflags = PC_FLAG_IF;
    PcInt86(0x16, &r);
    if (r.eflags & PC_FLAG_ZF) return 0;
    r = PcRegs{};
    r.ah = 0x10;
    r.eflags = PC_FLAG_IF;
    PcInt86(0x16, &r);
    return r.ax;
}
