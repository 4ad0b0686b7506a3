// The stub's start: hook interrupt 7Ah, run the child named on the command
// line from the stub's own directory, unhook and end.
#include <string.h>

#include "pc/dosrt.h"
#include "pc/pc.h"
#include "dial.h"
#include "stub.h"

StubVectorEntry g_StubVectorTable[1] = {{0x7A, 0, 0, 0}};
StubBuffer* g_StubBuffer;
uint16_t g_StubBufferSeg;

namespace {

enum : int {
    kExitOk = 0,
    kExitUsage = 1,     // not exactly one argument
    kExitNoChild = 2,   // the child could not be started
    kExitNoMemory = 3,  // no conventional memory for the handler or buffer
    kExitTakenOver = 255,
};

constexpr uint32_t kPathSize = 256;

int DosReal(PcRegs& r) {
    r.eflags = PC_FLAG_IF;
    PcInt86Real(0x21, &r);
    return (r.eflags & PC_FLAG_CF) ? r.ax : 0;
}

uint16_t Alloc(uint16_t paragraphs) {
    PcRegs r{};
    r.ah = 0x48;
    r.bx = paragraphs;
    return DosReal(r) ? 0 : r.ax;
}

// Ctrl-C and Ctrl-Break while the child runs: DOS is told to go on, so that
// the break never ends a program while the stub still serves it.
uint32_t g_breakSaved;
uint32_t g_breakHandler;
void BreakHandler(PcRegs* r, void*) { r->eflags &= ~PC_FLAG_CF; }

// Handler code: a short jump over the signature, then IRET.
uint32_t MakeHandler(uint16_t seg) {
    const uint32_t h = PcSegOff(seg, 0);
    PcPoke8(h, 0xEB);
    PcPoke8(h + 1, STUB_SIGNATURE_LEN);
    PcMemWrite(h + 2, STUB_SIGNATURE, STUB_SIGNATURE_LEN);
    PcPoke8(h + 2 + STUB_SIGNATURE_LEN, 0xCF);
    return h;
}

}  // namespace

// With the caller's interrupt flag: the dialer sets the timer's vector with
// interrupts off.
uint32_t StubGetVector(uint8_t n) {
    PcRegs r{};
    r.ah = 0x35;
    r.al = n;
    r.eflags = PcSaveFlags() & PC_FLAG_IF;
    PcInt86Real(0x21, &r);
    return (uint32_t)r.es << 16 | r.bx;
}

void StubSetVector(uint8_t n, uint32_t v) {
    PcRegs r{};
    r.ah = 0x25;
    r.al = n;
    r.ds = (uint16_t)(v >> 16);
    r.dx = (uint16_t)v;
    r.eflags = PcSaveFlags() & PC_FLAG_IF;
    PcInt86Real(0x21, &r);
}

int StubHookVectors(void) {
    const uint16_t code = Alloc(2);  // 7Ah handler, then the break handler
    if (!code) return -1;
    const uint32_t h = MakeHandler(code);
    g_breakHandler = h + 16;
    PcPoke8(g_breakHandler, 0xCF);
    if (!PcSetTrap(h, StubInterruptHandler, nullptr) ||
        !PcSetTrap(g_breakHandler, BreakHandler, nullptr))
        return -1;
    for (StubVectorEntry& e : g_StubVectorTable) {
        e.handlerSeg = code;
        e.handlerOff = 0;
        e.saved = StubGetVector(e.intno);
        StubSetVector(e.intno, (uint32_t)e.handlerSeg << 16 | e.handlerOff);
    }
    g_breakSaved = StubGetVector(0x23);
    StubSetVector(0x23, (uint32_t)code << 16 | 16);
    return 0;
}

int StubUnhookVectors(void) {
    for (const StubVectorEntry& e : g_StubVectorTable)
        if (StubGetVector(e.intno) != ((uint32_t)e.handlerSeg << 16 | e.handlerOff)) return -1;
    for (const StubVectorEntry& e : g_StubVectorTable) StubSetVector(e.intno, e.saved);
    StubSetVector(0x23, g_breakSaved);
    return 0;
}

int StubMain(int argc, char** argv) {
    if (argc != 2) return kExitUsage;
    // The child's path: the stub's directory, then the argument.
    char path[kPathSize];
    const char* self = argv[0];
    const char* slash = strrchr(self, '\\');
    const size_t dir = slash ? (size_t)(slash - self + 1) : 0;
    const size_t arg = strlen(argv[1]);
    if (dir + arg + 1 > kPathSize) {
        dos_fprintf(dos_stderr, "path too long: %.*s%s\n", (int)dir, self, argv[1]);
        return kExitNoChild;
    }
    memcpy(path, self, dir);
    memcpy(path + dir, argv[1], arg + 1);

    g_StubBufferSeg = Alloc((uint16_t)((sizeof(StubBuffer) + 15) / 16));
    g_StubBuffer = g_StubBufferSeg ? (StubBuffer*)PcConvPtr(PcSegOff(g_StubBufferSeg, 0)) : nullptr;
    if (!g_StubBuffer) return kExitNoMemory;
    memset(g_StubBuffer, 0, sizeof(StubBuffer));
    // The dialer's own conventional-memory block is had before the child
    // may take the rest of memory.
    if (g_StubDialUp) DialInit();
    if (StubHookVectors() != 0) {
        StubUnhookVectors();
        return kExitNoMemory;
    }

    const int rc = dos_spawn(path, "");
    const int err = dos_doserrno;

    if (StubUnhookVectors() != 0) {
        // Another program's handler chains to ours: stay resident so that
        // what it reaches stays served, and say so by the exit code.
        dos_fflush(nullptr);
        PcRegs r{};
        r.ax = 0x3100 | kExitTakenOver;
        r.dx = 16;  // the PSP; the handler and buffer blocks stay owned
        r.eflags = PC_FLAG_IF;
        PcInt86(0x21, &r);
        return kExitTakenOver;
    }
    if (rc < 0) {
        dos_fprintf(dos_stderr, "cannot start %s: DOS error %d\n", path, err);
        return kExitNoChild;
    }
    return kExitOk;
}
