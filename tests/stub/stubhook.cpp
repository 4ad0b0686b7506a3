// Run as the stub's child: hooks interrupt 7Ah after the stub and ends
// without putting it back.
#include "pc/dosrt.h"
#include "pc/pc.h"

namespace {
void Handler(PcRegs* r, void*) { r->ax = 0xFFFF; }
}  // namespace

int dos_main(int, char**) {
    PcRegs r{};
    r.ah = 0x48;
    r.bx = 1;
    r.eflags = PC_FLAG_IF;
    PcInt86Real(0x21, &r);
    const uint16_t seg = r.ax;
    PcPoke8(PcSegOff(seg, 0), 0xCF);
    PcSetTrap(PcSegOff(seg, 0), Handler, nullptr);
    r = PcRegs{};
    r.ax = 0x257A;
    r.ds = seg;
    r.dx = 0;
    r.eflags = PC_FLAG_IF;
    PcInt86Real(0x21, &r);
    dos_printf("vector 7Ah taken over\n");
    return 0;
}
