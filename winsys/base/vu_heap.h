// The program heap, and the 80-byte conventional-memory transfer buffer.
#pragma once
#include <stdint.h>

void* VuAlloc(uint32_t size);
void VuFree(void* block);

// The 80-byte conventional-memory transfer buffer of the file services.
uint32_t VuAllocTransferBuffer(void);
void VuFreeTransferBuffer(void);
uint16_t VuTransferBufferSegment(void);  // real-mode segment, 0 when none
uint16_t VuTransferBufferSelector(void);
