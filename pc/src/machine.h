// The machine block: everything that every program of one PC must see, in one
// shared mapping. No pointers inside, only offsets and indexes, since each
// process maps it at its own address.
#pragma once
#include <stdint.h>

#include "dev_state.h"
#include "dos_state.h"

constexpr uint32_t PC_MACHINE_MAGIC = 0x4E4D5043;  // "CPMN"
constexpr uint32_t PC_CONV_SIZE = 0x100000;         // the first megabyte

struct PcMachine {
    uint32_t magic;
    uint32_t size;
    uint8_t conv[PC_CONV_SIZE];  // linear 0 to FFFFFh (video windows routed away)
    // Sections of the machine's parts. Each is a plain record of fixed size.
    PcDosShared dos;   // dos_state.h: drives, memory arena bookkeeping, ...
    PcDevShared dev;   // dev_state.h: display adapters, VRAM, input queues, ...
};

// The mapped block of this process (null before attach).
PcMachine* PcM();
