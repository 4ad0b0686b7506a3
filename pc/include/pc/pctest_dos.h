// DOS calls of a test program watched or changed on their way: a handler of
// the test's own in front of interrupt 21h of the test PC (through the DPMI
// host's protected-mode vector), and the writer killed at its n-th call that
// changes a file, as if the power went there.
#pragma once
#include <unistd.h>

#include "pc/pc.h"

// Puts fn in front of interrupt 21h; answers the handler it replaced (fn
// calls it to go on). PcTestHookDos(previous) takes fn away again.
inline PcHandlerFn PcTestHookDos(PcHandlerFn fn) {
    PcRegs r{};
    r.ax = 0x0204;
    r.bl = 0x21;
    PcInt86(0x31, &r);
    const PcHandlerFn previous = (PcHandlerFn)(uintptr_t)r.edx;
    r = PcRegs{};
    r.ax = 0x0205;
    r.bl = 0x21;
    r.edx = (uint32_t)(uintptr_t)fn;
    PcInt86(0x31, &r);
    return previous;
}

inline int g_PcTestKillAt, g_PcTestKillSteps;
inline PcHandlerFn g_PcTestKillDos;

inline void PcTestKillCountingDos(PcRegs* r) {
    switch (r->ah) {
        case 0x3C:  // create
        case 0x3E:  // close
        case 0x40:  // write
        case 0x41:  // delete
        case 0x56:  // rename
        case 0x5B:  // create new
        case 0x6C:  // extended open or create
            if (++g_PcTestKillSteps == g_PcTestKillAt) _exit(9);
    }
    g_PcTestKillDos(r);
}

// From now on the process ends with exit code 9 at its n-th DOS call that
// changes a file (create, write, close, rename, delete). For a process of
// its own, made (fork) for the write under test.
inline void PcTestKillAtDosStep(int n) {
    g_PcTestKillSteps = 0;
    g_PcTestKillAt = n;
    g_PcTestKillDos = PcTestHookDos(PcTestKillCountingDos);
}
