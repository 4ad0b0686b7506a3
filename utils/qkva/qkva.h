// qkva: tells whether the KVA display adapter is fitted and, when it is,
// whether the memory manager must be told to leave the adapter's
// memory-mapped register area alone ("X=" range).
#pragma once
#include <stdint.h>

// What the detection found.
struct QkvaFound {
    uint16_t segment;  // register area's linear address / 16; 0 when not found
    uint8_t board;     // where-found flag: 1 when the last place probed was the system board
};

// The adapter-slot search over slots 1 to 8 and the system board: 1 when
// found. Sets where->board before each probe and keeps the five
// configuration bytes of the last unit probed in pos.
int QkvaFindAdapterSlot(QkvaFound* where, uint8_t pos[5]);

// The whole detection. env is the entry "DPXSPATH=<directory>" (0 when the
// variable is unset); it names where the set-up file KVASETUP.PRO lies.
void QkvaDetectAdapter(const char* env, QkvaFound* found);

// The program: detection with DPXSPATH's value (0 when unset), one of the
// three reports on standard output; the exit code.
int QkvaRun(const char* dpxspath);
