// Pieces the C runtime's files share.
#pragma once
#include <stdint.h>
#include <string.h>

#include "pc/dosrt.h"
#include "pc/pc.h"

// A DOS call from protected mode (pointers flat in the 32-bit registers).
// Answers true when the carry flag came back clear.
static inline bool CrtDos(PcRegs& r) {
    r.eflags = PC_FLAG_IF;
    PcInt86(0x21, &r);
    return !(r.eflags & PC_FLAG_CF);
}
// A DOS call in real mode (pointers are seg:off into conventional memory).
static inline bool CrtDosReal(PcRegs& r) {
    r.eflags = PC_FLAG_IF;
    PcInt86Real(0x21, &r);
    return !(r.eflags & PC_FLAG_CF);
}
static inline uint32_t CrtFlat(const void* p) { return (uint32_t)(uintptr_t)p; }

// Records a DOS error number (and the matching C error number); answers -1.
int CrtFail(uint16_t doserr);

// Conventional memory (int 21h 48h/49h): a segment, or 0.
uint16_t CrtConvAlloc(uint16_t paras);
void CrtConvFree(uint16_t seg);

// The current program's PSP segment (int 21h 62h).
uint16_t CrtPsp(void);
// Makes an environment block for a child from dos_environ in conventional
// memory; answers its segment (0 when it cannot).
uint16_t CrtMakeEnvBlock(void);
// Flushes every stream (program exit, before running a child).
void CrtFlushAll(void);
// Start-of-program state of each part of the runtime (PcCrtReset).
void CrtResetIo(void);
void CrtResetEnv(void);
void CrtResetTime(void);
void CrtResetMath(void);
// Forgets a stream's buffered input without touching its handle (after the
// interpreter has pointed the handle somewhere else).
void CrtDropBuffers(DOS_FILE* f);
