// A client of TSR.EXE: finds the resident's signature at vector 62h and
// calls its counter service twice.
#include "testlib.h"

int dos_main(int argc, char** argv) {
    PcRegs r{};
    r.ax = 0x3562;
    DosReal(r);
    char sig[9] = {};
    PcMemRead(PcSegOff(r.es, r.bx) + 2, sig, 8);
    if (strcmp(sig, "NMBRTSR1") != 0) {
        dos_printf("client: resident not found\n");
        return 1;
    }
    for (int i = 0; i < 2; i++) {
        r = PcRegs{};
        r.ah = 0x01;
        r.eflags = PC_FLAG_IF;
        PcInt86Real(0x62, &r);
        dos_printf("client: count %u, signature %04X\n", r.ax, r.cx);
    }
    return 0;
}
