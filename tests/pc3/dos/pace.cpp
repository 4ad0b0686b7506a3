// Reports, for each of six keys, how many times it polled the keyboard
// before the key came, the BIOS tick count and the DOS time: numbers that
// show every difference in when the script's steps and PC time reached it.
// A timer hook counts the ticks delivered. Text mode, so the report is on
// the screen and on stdout.
#include "pc/dosrt.h"
#include "pc/pc.h"

namespace {

unsigned g_ticks;
uint16_t g_old_seg, g_old_off;

void Timer(PcRegs* r, void*) {
    ++g_ticks;
    PcRegs c = *r;
    PcFarCallReal(g_old_seg, g_old_off, &c);
}

PcRegs Call(int intno, uint16_t ax) {
    PcRegs r{};
    r.ax = ax;
    r.eflags = PC_FLAG_IF;
    PcInt86(intno, &r);
    return r;
}

}  // namespace

int dos_main(int, char**) {
    // The timer hook: handler bytes in conventional memory behind vector 1Ch.
    PcRegs r = Call(0x21, 0x4800);
    r = PcRegs{};
    r.ah = 0x48;
    r.ebx = 1;
    r.eflags = PC_FLAG_IF;
    PcInt86Real(0x21, &r);
    const uint16_t seg = r.ax;
    PcPoke8(PcSegOff(seg, 0), 0xCF);
    PcSetTrap(PcSegOff(seg, 0), Timer, nullptr);
    r = Call(0x21, 0x351C);
    g_old_seg = r.es;
    g_old_off = r.bx;
    r = PcRegs{};
    r.ax = 0x251C;
    r.ds = seg;
    r.edx = 0;
    PcInt86Real(0x21, &r);

    for (int k = 0; k < 6; ++k) {
        unsigned polls = 0;
        while (Call(0x16, 0x0100).eflags & PC_FLAG_ZF) ++polls;
        const uint16_t key = Call(0x16, 0x0000).ax;
        const uint32_t ticks = PcPeek32(0x46C);
        PcRegs t = Call(0x21, 0x2C00);
        dos_printf("key %04X after %u polls, %u timer ticks, BIOS ticks %lu, %02u:%02u:%02u.%02u\n",
                   key, polls, g_ticks, (unsigned long)ticks, t.ch, t.cl, t.dh, t.dl);
    }
    r = PcRegs{};
    r.ax = 0x251C;
    r.ds = g_old_seg;
    r.edx = g_old_off;
    PcInt86Real(0x21, &r);
    return 0;
}
