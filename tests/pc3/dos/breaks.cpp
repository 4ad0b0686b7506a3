// Ctrl-C and Ctrl-Break from the script reach the program: first through its
// own int 23h handler, which lets the read go on; then, with DOS's default
// handler back, Ctrl-Break ends the program before its last line.
#include "pc/dosrt.h"
#include "pc/pc.h"

namespace {

int g_calls;

void OnBreak(PcRegs* r, void*) {
    ++g_calls;
    r->eflags &= ~PC_FLAG_CF;  // go on
}

PcRegs Dos(uint16_t ax) {
    PcRegs r{};
    r.ax = ax;
    r.eflags = PC_FLAG_IF;
    PcInt86(0x21, &r);
    return r;
}

}  // namespace

int dos_main(int, char**) {
    PcRegs r = Dos(0x3523);
    const uint16_t old_seg = r.es, old_off = r.bx;
    r = PcRegs{};
    r.ax = 0x4800;
    r.bx = 1;
    PcInt86(0x21, &r);
    const uint16_t seg = r.ax;
    PcSetTrap(PcSegOff(seg, 0), OnBreak, nullptr);
    r = PcRegs{};
    r.ax = 0x2523;
    r.ds = seg;
    r.dx = 0;
    PcInt86Real(0x21, &r);

    dos_printf("sync %c\n", Dos(0x0700).al);  // the script types s
    const uint8_t c = Dos(0x0100).al;         // Ctrl+C, then x
    dos_printf("\nhandler ran %d, read %c\n", g_calls, c);

    r = PcRegs{};
    r.ax = 0x2523;
    r.ds = old_seg;
    r.dx = old_off;
    PcInt86Real(0x21, &r);
    dos_printf("sync %c\n", Dos(0x0700).al);  // b, then Ctrl+Break
    Dos(0x0800);
    dos_printf("not reached\n");
    return 3;
}
