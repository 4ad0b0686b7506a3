// int 21h memory blocks (48h-4Ah) and the arena services of the process
// layer, over the chain of memory-control blocks in conventional memory.
#include "dos_impl.h"
#include "machine.h"

// Each request builds a short-lived arena descriptor over conventional memory and passes it to the
// DosArena routines, so no state is kept here between calls. The int 21h handler uses the same
// wrappers as other callers and only moves values between them and the registers.
static DosArena Arena() {
    // Zero in arena_end selects the default end, so the limit is looked up afresh on each call.
    uint16_t end = PcM()->dos.arena_end ? PcM()->dos.arena_end : PC_DOS_ARENA_END;
    return DosArena{PcM()->conv, PC_DOS_ARENA_SEG, end};
}

uint16_t PcDosAlloc(uint16_t paras, uint16_t owner_psp, uint16_t* err, uint16_t* largest) {
    DosArena a = Arena();
    return DosArenaAlloc(&a, paras, owner_psp, err, largest);
}

uint16_t PcDosFree(uint16_t seg) {
    DosArena a = Arena();
    return DosArenaFree(&a, seg);
}

uint16_t PcDosResize(uint16_t seg, uint16_t paras, uint16_t* largest) {
    DosArena a = Arena();
    return DosArenaResize(&a, seg, paras, largest);
}

void PcDosFreeOwnedBy(uint16_t psp) {
    DosArena a = Arena();
    DosArenaFreeOwnedBy(&a, psp);
}

// Returns 1 when AH was handled, even if the call failed, and 0 for any other function.
int DosMemInt21(PcRegs* r, int real) {
    switch (r->ah) {
        case 0x48: {
            uint16_t err = 0, largest = 0;
            uint16_t seg = PcDosAlloc(r->bx, PcCurrentPsp(), &err, &largest);
            // Segment 0 means failure; BX then carries the largest size, in 16-byte paragraphs:
            // 0x10 is 256 bytes.
            if (!seg) {
                r->bx = largest;
                return DosFail(r, err), 1;
            }
            // Assigning the 16-bit segment to EAX also clears its upper half.
            r->eax = seg;
            DosOk(r);
            return 1;
        }
        case 0x49: {
            uint16_t e = PcDosFree(r->es);
            if (e) return DosFail(r, e), 1;
            DosOk(r);
            return 1;
        }
        case 0x4A: {
            uint16_t largest = 0;
            uint16_t e = PcDosResize(r->es, r->bx, &largest);
            if (e) {
                // Other errors leave the caller's BX unchanged.
                if (e == DOSERR_NO_MEMORY) r->bx = largest;
                return DosFail(r, e), 1;
            }
            DosOk(r);
            return 1;
        }
    }
    return 0;
}
