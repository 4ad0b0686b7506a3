// A resident program: hooks vector 62h with a signature and a counter
// service, then stays resident with int 21h 31h.
#include "testlib.h"

static uint16_t g_count;

static void Service(PcRegs* r, void* ctx) {
    if (r->ah == 0x01) {
        r->ax = ++g_count;
        r->cx = 0x5253;
    }
}

int dos_main(int argc, char** argv) {
    PcRegs r{};
    r.ah = 0x48;
    r.bx = 1;
    if (DosReal(r)) {
        dos_printf("tsr: no memory\n");
        return 1;
    }
    uint16_t seg = r.ax;
    uint32_t h = PcSegOff(seg, 0);
    PcPoke8(h, 0xEB);
    PcPoke8(h + 1, 8);
    PcMemWrite(h + 2, "NMBRTSR1", 8);
    PcPoke8(h + 10, 0xCF);
    PcSetTrap(h, Service, nullptr);
    r = PcRegs{};
    r.ax = 0x2562;
    r.ds = seg;
    r.dx = 0;
    DosReal(r);
    dos_printf("tsr: resident at vector 62h\n");
    dos_fflush(nullptr);
    r = PcRegs{};
    r.ax = 0x3100;
    r.dx = 16;
    Dos(r);
    dos_printf("tsr: 31h returned\n");
    return 1;
}
