// The dialer's clock and keyboard: a hook on the timer tick (int 1Ch) that
// advances two millisecond counters, delays that read the keyboard so Esc
// can stop them, and a Ctrl-C handler that turns the break into a user
// abort instead of ending the stub under its child.
#include <string.h>

#include "dial.h"
#include "pc/pc.h"

DialState g_Dial;
volatile uint32_t g_DialTimeoutMs;
volatile uint32_t g_DialDelayMs;

namespace {

// The dialer's block of conventional memory: the two handlers' bytes and
// the records handed to the drivers, which reach only the first megabyte.
constexpr uint16_t kBlockParagraphs = (DIAL_SCRATCH_RECORD + DIAL_SCRATCH_RECORD_SIZE + 15) / 16;
constexpr uint16_t kTickHandler = 0x00;
constexpr uint16_t kBreakHandler = 0x08;

uint16_t g_blockSeg;
int g_tickInstalled;
uint32_t g_tickSaved;
int g_breakInstalled;
uint32_t g_breakSaved;

int Dos(PcRegs& r) {
    r.eflags = PcSaveFlags() & PC_FLAG_IF;
    PcInt86Real(0x21, &r);
    return (r.eflags & PC_FLAG_CF) ? r.ax : 0;
}

// Runs at every timer tick: only the counters, then the previous handler.
void Tick(PcRegs* r, void*) {
    g_DialTimeoutMs = g_DialTimeoutMs + 55;
    g_DialDelayMs = g_DialDelayMs + 55;
    PcRegs c = *r;
    PcFarCallReal((uint16_t)(g_tickSaved >> 16), (uint16_t)g_tickSaved, &c);
}

// Ctrl-C or Ctrl-Break during a dialer operation: the operation stops as
// if Esc had been pressed, and DOS is told to go on.
void Break(PcRegs* r, void*) {
    g_Dial.abort = 1;
    r->eflags &= ~PC_FLAG_CF;
}

}  // namespace

uint16_t DialScratchSeg(void) {
    if (g_blockSeg) return g_blockSeg;
    PcRegs r{};
    r.ah = 0x48;
    r.bx = kBlockParagraphs;
    if (Dos(r)) return 0;
    const uint16_t seg = r.ax;
    const uint32_t at = PcSegOff(seg, 0);
    for (uint32_t i = 0; i < (uint32_t)kBlockParagraphs * 16; ++i) PcPoke8(at + i, 0);
    PcPoke8(at + kTickHandler, 0xCF);   // IRET behind the trap
    PcPoke8(at + kBreakHandler, 0xCF);  // IRET behind the trap
    if (!PcSetTrap(at + kTickHandler, Tick, nullptr) ||
        !PcSetTrap(at + kBreakHandler, Break, nullptr)) {
        PcClearTrap(at + kTickHandler);
        r = PcRegs{};
        r.ah = 0x49;
        r.es = seg;
        Dos(r);
        return 0;
    }
    g_blockSeg = seg;
    return seg;
}

void DialInit(void) {
    memset(&g_Dial, 0, sizeof g_Dial);
    g_blockSeg = 0;
    g_tickInstalled = g_breakInstalled = 0;
    g_DialTimeoutMs = 0;
    g_DialDelayMs = 0;
    DialClearModemText();
    DialScratchSeg();
}

void DialInstallTick(void) {
    if (g_tickInstalled || !DialScratchSeg()) return;
    const uint32_t flags = PcSaveFlags();
    PcCli();
    g_tickSaved = StubGetVector(0x1C);
    StubSetVector(0x1C, (uint32_t)g_blockSeg << 16 | kTickHandler);
    g_tickInstalled = 1;
    PcRestoreFlags(flags);
}

void DialRestoreTick(void) {
    if (!g_tickInstalled) return;
    const uint32_t flags = PcSaveFlags();
    PcCli();
    StubSetVector(0x1C, g_tickSaved);
    g_tickInstalled = 0;
    PcRestoreFlags(flags);
}

int DialTickInstalled(void) { return g_tickInstalled; }

void DialIdle(void) {
    // A read of the BIOS tick count: the timer's work is delivered here and
    // PC time moves on.
    PcRegs r{};
    r.ah = 0x00;
    r.eflags = PC_FLAG_IF;
    PcInt86Real(0x1A, &r);
}

void DialCheckKeyboard(void) {
    DialIdle();
    PcRegs r{};
    r.ah = 0x01;
    r.eflags = PC_FLAG_IF;
    PcInt86Real(0x16, &r);
    if (r.eflags & PC_FLAG_ZF) return;
    r = PcRegs{};
    r.ah = 0x00;
    r.eflags = PC_FLAG_IF;
    PcInt86Real(0x16, &r);
    if (r.al == 0x1B) g_Dial.abort = 1;
}

int DialDelay(uint32_t ms) {
    // A delay outside an operation that hooked the tick hooks it for itself,
    // so that it always ends.
    const int own = !g_tickInstalled;
    if (own) DialInstallTick();
    g_DialDelayMs = 0;
    while (g_DialDelayMs < ms && !g_Dial.abort && g_tickInstalled) DialCheckKeyboard();
    if (own) DialRestoreTick();
    return g_Dial.abort ? 1 : 0;
}

void DialStartTimeout(void) { g_DialTimeoutMs = 0; }

uint32_t DialSecondsElapsed(void) { return g_DialTimeoutMs / 1000; }

int DialInstallBreakHandler(void) {
    if (g_breakInstalled) return 1;
    if (!DialScratchSeg()) return 0;
    g_breakSaved = StubGetVector(0x23);
    StubSetVector(0x23, (uint32_t)g_blockSeg << 16 | kBreakHandler);
    g_breakInstalled = 1;
    return 1;
}

void DialRemoveBreakHandler(void) {
    if (!g_breakInstalled) return;
    StubSetVector(0x23, g_breakSaved);
    g_breakInstalled = 0;
}
