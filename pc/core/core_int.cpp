// Interrupt dispatch. The vector table at linear 0 holds real seg:off values;
// at power-on every vector points at its own stub in the ROM segment
// (F000:1000h + 4n), behind which the native service registered for that
// interrupt runs in the calling process. A program hooks a vector by storing
// the address of a trap of its own there.
//
// From protected mode (PcInt86) a vector goes first to the program's
// protected-mode handler (DPMI 0205h). Without one, the default handler of
// the extender applies: while the real-mode vector still points at its ROM
// stub the service runs directly with flat pointers (real = 0); once a
// program has hooked the real-mode vector the call is reflected there with
// the registers as they are (the hooked handler sees the caller's registers;
// no buffers are translated).
#include <unistd.h>

#include "machine.h"

namespace {
PcServiceFn g_services[256];
PcFarEntryFn g_far[PC_FAR_ENTRY_MAX];

bool Noisy(int intno, const PcRegs* r) {
    // Polls that would flood the trace.
    return intno == 0x21 || intno == 0x08 || intno == 0x1C ||
           (intno == 0x16 && (r->ah == 0x01 || r->ah == 0x11)) ||
           (intno == 0x33 && r->ax == 0x0003);
}

void TraceInt(const char* how, int intno, const PcRegs* r) {
    if (PcTraceOn() && !Noisy(intno, r))
        PcTrace("%s %02Xh AX=%04X BX=%04X CX=%04X DX=%04X\n", how, intno, r->ax, r->bx, r->cx,
                r->dx);
}

// The vector table is plain RAM at linear 0: read there directly, as every
// call looks a vector up.
uint32_t VectorLinear(int intno) {
    if (!PcM()) return 0;
    const uint8_t* v = PcM()->conv + (uint32_t)intno * 4;
    return PcSegOff((uint16_t)(v[2] | v[3] << 8), (uint16_t)(v[0] | v[1] << 8));
}
}  // namespace

void PcRegisterService(uint8_t intno, PcServiceFn fn) { g_services[intno] = fn; }

PcServiceFn PcServiceOf(uint8_t intno) { return g_services[intno]; }

void PcCoreResetServices(void) {
    for (auto& s : g_services) s = nullptr;
    for (auto& f : g_far) f = nullptr;
}

uint32_t PcFarEntryOf(int index) {
    if (index < 0 || index >= PC_FAR_ENTRY_MAX) return 0;
    return (uint32_t)PC_ROM_SEG << 16 | (uint16_t)(PC_ROM_FAR_OFF + 4 * index);
}

uint32_t PcRegisterFarEntry(int index, PcFarEntryFn fn) {
    const uint32_t far = PcFarEntryOf(index);
    if (!far) return 0;
    g_far[index] = fn;
    if (PcM()) PcM()->conv[PcSegOff(PC_ROM_SEG, (uint16_t)far)] = 0xCB;  // RETF, for the looks
    return far;
}

void PcDispatchReal(uint32_t linear, PcRegs* r, int as_int) {
    if (!PcM()) return;
    if (linear >= PC_ROM_INT_LINEAR && linear < PC_ROM_INT_LINEAR + 256 * 4) {
        uint32_t d = linear - PC_ROM_INT_LINEAR;
        if (d % 4 == 0 && g_services[d / 4]) g_services[d / 4](r, 1);
        return;  // an unused vector: an IRET
    }
    if (linear >= PC_ROM_FAR_LINEAR && linear < PC_ROM_FAR_LINEAR + PC_FAR_ENTRY_MAX * 4) {
        uint32_t d = linear - PC_ROM_FAR_LINEAR;
        if (d % 4 == 0 && g_far[d / 4]) g_far[d / 4](r);
        return;
    }
    PcTrapEntry t{};
    PcCoreLock();
    for (const PcTrapEntry& e : PcM()->core.traps)
        if (e.linear == linear && e.pid) {
            t = e;
            break;
        }
    PcCoreUnlock();
    if (!t.pid) return;  // nothing there: as an unused vector
    if (t.pid == PcSelfPid()) {
        const int was = PcInterruptsEnabled();
        if (as_int) PcSetInterruptFlag(0);
        ((PcTrapFn)(uintptr_t)t.fn)(r, (void*)(uintptr_t)t.ctx);
        PcSetInterruptFlag(was);
        return;
    }
    PcCallRemoteTrap(t.pid, t.fn, t.ctx, r, as_int ? 0 : PcInterruptsEnabled());
}

void PcInt86(int intno, PcRegs* r) {
    intno &= 0xFF;
    PcDeliver();
    TraceInt("int", intno, r);
    if (intno == 0x31) {
        PcDpmiInt31(r);
        return;
    }
    if (PcHandlerFn fn = PcPmVector((uint8_t)intno)) {
        fn(r);
        return;
    }
    PcDpmiDefaultPm((uint8_t)intno, r);
}

// The extender's default protected-mode handler of a vector.
void PcDpmiDefaultPm(uint8_t intno, PcRegs* r) {
    const uint32_t v = VectorLinear(intno);
    if (v == PC_ROM_INT_LINEAR + 4u * intno) {
        if (g_services[intno]) g_services[intno](r, 0);
        return;
    }
    PcDispatchReal(v, r, 1);
}

void PcInt86Real(int intno, PcRegs* r) {
    intno &= 0xFF;
    PcDeliver();
    TraceInt("int (real)", intno, r);
    PcDispatchReal(VectorLinear(intno), r, 1);
}

void PcFarCallReal(uint16_t seg, uint16_t off, PcRegs* r) {
    PcDeliver();
    if (!r->ss && !r->sp) {
        PcDispatchReal(PcSegOff(seg, off), r, 0);
        return;
    }
    // The return address as CALL FAR leaves it: segment, then offset.
    PcPush16(r, PC_ROM_SEG);
    PcPush16(r, 0);
    const uint16_t entry_sp = r->sp;
    PcDispatchReal(PcSegOff(seg, off), r, 0);
    if (r->sp == entry_sp) r->sp = (uint16_t)(r->sp + 4);  // a plain RETF
}

void PcPush16(PcRegs* r, uint16_t v) {
    r->sp = (uint16_t)(r->sp - 2);
    PcPoke16(PcSegOff(r->ss, r->sp), v);
}

uint16_t PcStackArg16(const PcRegs* r, int i) {
    return PcPeek16(PcSegOff(r->ss, (uint16_t)(r->sp + 4 + 2 * i)));
}

uint32_t PcStackArgFar(const PcRegs* r, int i) {
    return PcSegOff(PcStackArg16(r, i + 1), PcStackArg16(r, i));
}

void PcFarReturn(PcRegs* r, uint16_t pop_bytes) { r->sp = (uint16_t)(r->sp + 4 + pop_bytes); }
