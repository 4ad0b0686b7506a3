// Ctrl-C and Ctrl-Break as DOS sees them. The keyboard raises int 1Bh on
// Ctrl-Break, and DOS's handler of it notes the break; a Ctrl-C is a 03h in
// the keyboard buffer. DOS looks for either at its console functions and,
// with BREAK ON, at the other calls too; when it finds one it shows "^C" and
// raises int 23h. The default handler ends the program (int 21h 4Dh answers
// AH 1); a program's handler that returns with carry clear lets the call go
// on, with carry set ends the program as well. Only the program in the
// foreground (DOS's current program) is interrupted.
#include "dev_api.h"
#include "dos_impl.h"
#include "machine.h"

namespace {
uint16_t Rd16(const uint8_t* p) { return (uint16_t)(p[0] | p[1] << 8); }
void Wr16(uint8_t* p, uint16_t v) {
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
}

// Removes the word at the head of the BIOS keyboard buffer when keep says
// so; answers whether it did.
bool TakeHeadIf(bool (*keep)(uint16_t)) {
    uint8_t* bda = PcM()->conv + 0x400;
    uint16_t start = Rd16(bda + 0x80), end = Rd16(bda + 0x82);
    if (start < 0x1E || end <= start || end > 0x100) {
        start = 0x1E;
        end = 0x3E;
    }
    bool took = false;
    PcDevLock();
    const uint16_t head = Rd16(bda + 0x1A), tail = Rd16(bda + 0x1C);
    if (head != tail && head >= start && head < end && keep(Rd16(bda + head))) {
        const uint16_t next = (uint16_t)(head + 2 >= end ? start : head + 2);
        Wr16(bda + 0x1A, next);
        took = true;
    }
    PcDevUnlock();
    return took;
}

bool IsCtrlC(uint16_t w) { return (w & 0xFF) == 0x03; }
bool IsBreakWord(uint16_t w) { return w == 0x0000; }

// Only the program in the foreground is interrupted: a resident that calls
// DOS while it serves another program's call is not.
bool Foreground() { return DosOwnPsp() == PcCurrentPsp(); }

// DOS's own int 1Bh handler.
void Int1B(PcRegs*, int) { PcM()->dos.ctrl_break = 1; }

void Int23(PcRegs*, int) { PcProcEndByBreak(); }

// Functions that never look: the process layer's and the break flag's own.
bool Quiet(uint8_t ah) {
    switch (ah) {
        case 0x00:
        case 0x06:
        case 0x07:
        case 0x31:
        case 0x33:
        case 0x4C:
        case 0x4D:
        case 0x50:
        case 0x51:
        case 0x59:
        case 0x62: return true;
        default: return false;
    }
}
}  // namespace

int DosTakeBreak(void) {
    if (!Foreground()) return 0;
    PcDosShared& s = PcM()->dos;
    if (s.ctrl_break) {
        s.ctrl_break = 0;
        TakeHeadIf(IsBreakWord);  // the keyboard's 0000h for it
        return 1;
    }
    return TakeHeadIf(IsCtrlC) ? 1 : 0;
}

void DosRaiseBreak(const PcRegs* r) {
    if (!Foreground()) return;
    static const uint8_t kShown[] = {'^', 'C', '\r', '\n'};
    DosConsoleWrite(kShown, sizeof kShown);
    DosConsoleFlush();
    PcRegs c = r ? *r : PcRegs{};
    c.eflags &= ~PC_FLAG_CF;
    if (PcTraceOn()) PcTrace("dos: Ctrl-C, int 23h\n");
    PcInt86(0x23, &c);
    if (c.eflags & PC_FLAG_CF) PcProcEndByBreak();
}

void DosCheckBreak(const PcRegs* r) {
    if (Quiet(r->ah)) return;
    const bool console = r->ah >= 0x01 && r->ah <= 0x0C;
    if (!console && !PcM()->dos.break_flag) return;
    if (DosTakeBreak()) DosRaiseBreak(r);
}

void DosBreakRegister(void) {
    PcRegisterService(0x1B, Int1B);
    PcRegisterService(0x23, Int23);
}
