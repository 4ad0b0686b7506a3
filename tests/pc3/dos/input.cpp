// Reports what reaches the program through int 16h (enhanced key words) and
// through int 33h (the event handler of a protected-mode program: a host
// function in EDX with ES = 0), in mode 12h, until Esc.
#include "pc/dosrt.h"
#include "pc/pc.h"

namespace {

struct Event {
    uint16_t ax, bx, cx, dx;
    int16_t si, di;
};
Event g_ev[64];
int g_nev;

void Handler(PcRegs* r) {
    if (g_nev < 64)
        g_ev[g_nev++] = Event{r->ax, r->bx, r->cx, r->dx, (int16_t)r->si, (int16_t)r->di};
}

PcRegs Call(int intno, uint16_t ax, uint16_t cx = 0) {
    PcRegs r{};
    r.ax = ax;
    r.cx = cx;
    r.eflags = PC_FLAG_IF;
    PcInt86(intno, &r);
    return r;
}

}  // namespace

int dos_main(int argc, char** argv) {
    Call(0x10, 0x0012);
    PcRegs r = Call(0x33, 0x0000);
    dos_printf("reset %04X %u\n", r.ax, r.bx);
    r = PcRegs{};
    r.ax = 0x0014;
    r.cx = 0x001F;
    r.es = 0;
    r.edx = (uint32_t)(uintptr_t)Handler;
    r.eflags = PC_FLAG_IF;
    PcInt86(0x33, &r);
    dos_printf("handler %04X\n", r.cx);
    uint16_t keys[64];
    uint8_t shifts[64];
    int nkeys = 0;
    for (;;) {
        r = Call(0x16, 0x1100);
        if (r.eflags & PC_FLAG_ZF) continue;
        // The shift state as it stands while the key waits in the buffer.
        const uint8_t shift = PcPeek8(0x417);
        r = Call(0x16, 0x1000);
        if (nkeys < 64) {
            shifts[nkeys] = shift;
            keys[nkeys++] = r.ax;
        }
        if (r.ax == 0x011B) break;
    }
    r = Call(0x33, 0x0003);
    const uint16_t fb = r.bx, fx = r.cx, fy = r.dx;
    // Handler off before the report.
    r = PcRegs{};
    r.ax = 0x0014;
    r.eflags = PC_FLAG_IF;
    PcInt86(0x33, &r);
    for (int i = 0; i < nkeys; i++) dos_printf("key %04X %02X\n", keys[i], shifts[i]);
    for (int i = 0; i < g_nev; i++)
        dos_printf("mouse %04X %u %u %u %d %d\n", g_ev[i].ax, g_ev[i].bx, g_ev[i].cx, g_ev[i].dx,
                   g_ev[i].si, g_ev[i].di);
    dos_printf("final %u %u %u\n", fb, fx, fy);
    Call(0x10, 0x0003);
    return 0;
}
