// oxmon [/hh hh]: the command tail as DOS left it in the program segment
// prefix.
#include <pc/pc.h>

#include "oxm.h"

int dos_main(int, char**) {
    PcRegs r = {};
    r.ah = 0x62;
    r.eflags = PC_FLAG_IF;
    PcInt86Real(0x21, &r);
    char tail[128];
    const uint8_t n = PcPeek8(PcSegOff(r.bx, 0x80));
    const uint8_t len = n < 127 ? n : 127;
    PcMemRead(PcSegOff(r.bx, 0x81), tail, len);
    return OxmOnRun(tail, len);
}
