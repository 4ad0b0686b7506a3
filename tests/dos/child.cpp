// The child of PARENT.EXE: checks the hook's signature, calls it, reads the
// shared buffer and writes its reply there. Exit code 7 when all went well.
#include <stdlib.h>

#include "testlib.h"

int dos_main(int argc, char** argv) {
    int vec = argc > 1 ? (int)strtol(argv[1], nullptr, 16) : 0x61;
    PcRegs r{};
    r.ah = 0x35;
    r.al = (uint8_t)vec;
    DosReal(r);
    uint32_t at = PcSegOff(r.es, r.bx);
    char sig[9] = {};
    PcMemRead(at + 2, sig, 8);
    if (PcPeek8(at) != 0xEB || strcmp(sig, "NMBRHOOK") != 0) {
        dos_printf("child: no signature at vector %02Xh\n", vec);
        return 1;
    }
    dos_printf("child: signature found at vector %02Xh\n", vec);
    r = PcRegs{};
    r.ax = 0x0001;
    r.eflags = PC_FLAG_IF;
    PcInt86Real(vec, &r);
    if (r.bx != 0x1234) {
        dos_printf("child: hook did not answer (BX=%04X)\n", r.bx);
        return 1;
    }
    char text[64] = {};
    PcMemRead(PcSegOff(r.ax, 0), text, sizeof text - 1);
    dos_printf("child: buffer says \"%s\"\n", text);
    const char reply[] = "reply from child";
    PcMemWrite(PcSegOff(r.ax, 0), reply, sizeof reply);
    return 7;
}
