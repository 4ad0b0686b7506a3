// The interrupt flag and the delivery of interrupt-time work. Nothing is ever
// delivered from a signal or another thread: pending work (the poll hooks of
// the device models, the timer tick) runs only inside calls into the PC made
// while the program's interrupt flag is set.
//
// The timer: every 65536 / 1193182 s (about 55 ms) of PC time is a tick. At a
// delivery point each tick not yet delivered runs the vector of int 08h, whose
// ROM service brings the BIOS tick count at 40:6Ch up to date and issues
// int 1Ch (an IRET until a program hooks it).
#include "machine.h"

namespace {
int g_if = 1;
int g_in_deliver;
constexpr int kHooks = 8;
void (*g_hooks[kHooks])(void);
int g_nhooks;

// Ticks of more than this many seconds of PC time without a delivery point
// are dropped rather than replayed in a burst.
constexpr uint64_t kMaxBurst = 182;

// Ticks in us microseconds of PC time: us * 1193182 / (65536 * 10^6), in
// integers split so that no product overflows. Every call into the PC asks,
// so the answer is kept with the span of PC time it holds for, and worked out
// again only once a tick.
constexpr uint64_t kUsPerTicks = 65536ull * 1000000ull;  // for 1193182 ticks
uint64_t g_ticks, g_ticks_from, g_ticks_until;

uint64_t TicksAt(uint64_t us) {
    if (us >= g_ticks_from && us < g_ticks_until) return g_ticks;
    const uint64_t t = us / kUsPerTicks * 1193182ull + us % kUsPerTicks * 1193182ull / kUsPerTicks;
    // The first microsecond of tick t + 1, rounded up.
    const uint64_t n = t + 1;
    const uint64_t rest = n % 1193182ull * kUsPerTicks;
    g_ticks = t;
    g_ticks_from = us;
    g_ticks_until = n / 1193182ull * kUsPerTicks + rest / 1193182ull + (rest % 1193182ull != 0);
    return t;
}

void Int08(PcRegs* r, int real) {
    PcBiosRefreshTicks();
    PcRegs t{};
    PcInt86Real(0x1C, &t);
}
}  // namespace

int PcInterruptsEnabled(void) { return g_if; }
void PcSetInterruptFlag(int on) { g_if = on ? 1 : 0; }

void PcCli(void) { g_if = 0; }

void PcSti(void) {
    g_if = 1;
    PcDeliver();
}

uint32_t PcSaveFlags(void) { return 0x0002u | (g_if ? PC_FLAG_IF : 0u); }

void PcRestoreFlags(uint32_t flags) {
    g_if = (flags & PC_FLAG_IF) ? 1 : 0;
    PcDeliver();
}

void PcPoll(void) { PcDeliver(); }

void PcAddPollHook(void (*fn)(void)) {
    for (int i = 0; i < g_nhooks; ++i)
        if (g_hooks[i] == fn) return;
    if (g_nhooks < kHooks) g_hooks[g_nhooks++] = fn;
}

// Ctrl-Break interrupts the program in the foreground (DOS's current
// program), as the keyboard interrupt does on the hardware.
static void DeliverBreak(PcMachine* m) {
    if (!__atomic_load_n(&m->core.break_pending, __ATOMIC_ACQUIRE)) return;
    const int slot = PcMySlot();
    if (slot < 0 || m->core.procs[slot].psp != m->core.current_psp) return;
    if (!__atomic_exchange_n(&m->core.break_pending, 0u, __ATOMIC_ACQ_REL)) return;
    PcRegs r{};
    PcInt86(0x1B, &r);  // a protected-mode handler first, as hardware interrupts go
}

void PcDeliver(void) {
    PcMachine* m = PcM();
    if (!m || !g_if || g_in_deliver) return;
    g_in_deliver = 1;
    for (int i = 0; i < g_nhooks && g_if; ++i) g_hooks[i]();
    if (g_if) DeliverBreak(m);
    const uint64_t now = TicksAt(PcClockPeek());
    uint64_t* done = &m->core.ticks_delivered;
    for (;;) {
        uint64_t d = __atomic_load_n(done, __ATOMIC_ACQUIRE);
        if (d >= now || !g_if) break;
        uint64_t next = now - d > kMaxBurst ? now : d + 1;
        if (!__atomic_compare_exchange_n(done, &d, next, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
            continue;
        PcRegs r{};
        PcInt86Real(0x08, &r);
    }
    g_in_deliver = 0;
}

void PcIrqRegister(void) { PcRegisterService(0x08, Int08); }

void PcCoreResetIrq(void) {
    g_if = 1;
    g_ticks = g_ticks_from = g_ticks_until = 0;
    g_in_deliver = 0;
    g_nhooks = 0;
}
