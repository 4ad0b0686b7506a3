// Small helpers of the whole-PC test programs: DOS calls with registers.
#pragma once
#include <string.h>

#include "pc/dosrt.h"
#include "pc/pc.h"

// int 21h from protected mode; answers the DOS error number, 0 for success.
static inline int Dos(PcRegs& r) {
    r.eflags = PC_FLAG_IF;
    PcInt86(0x21, &r);
    return (r.eflags & PC_FLAG_CF) ? r.ax : 0;
}
static inline int DosReal(PcRegs& r) {
    r.eflags = PC_FLAG_IF;
    PcInt86Real(0x21, &r);
    return (r.eflags & PC_FLAG_CF) ? r.ax : 0;
}
static inline uint32_t Flat(const void* p) { return (uint32_t)(uintptr_t)p; }
