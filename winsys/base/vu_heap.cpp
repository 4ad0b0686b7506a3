// The program heap, and the conventional-memory transfer buffer that the
// file services and the double-byte glyph calls pass through.
#include "vu_heap.h"

#include <stdlib.h>

#include <pc/pc.h>

static struct {
    uint16_t segment;
    uint16_t selector;
} s_transfer;

void* VuAlloc(uint32_t size) { return malloc(size ? size : 1); }
void VuFree(void* block) { free(block); }

// ---- conventional-memory transfer buffer (DPMI 0100h / 0101h) ----

uint32_t VuAllocTransferBuffer(void) {
    if (s_transfer.segment) return s_transfer.segment;
    PcRegs r = {};
    r.eax = 0x0100;
    r.ebx = 5;  // paragraphs
    PcInt86(0x31, &r);
    if ((r.eflags & PC_FLAG_CF) || !r.ax) return 0;
    s_transfer.segment = r.ax;
    s_transfer.selector = r.dx;
    return s_transfer.segment;
}

void VuFreeTransferBuffer(void) {
    if (!s_transfer.segment) return;
    PcRegs r = {};
    r.eax = 0x0101;
    r.edx = s_transfer.selector;
    PcInt86(0x31, &r);
    s_transfer.segment = 0;
    s_transfer.selector = 0;
}

uint16_t VuTransferBufferSegment(void) { return s_transfer.segment; }
uint16_t VuTransferBufferSelector(void) { return s_transfer.selector; }
