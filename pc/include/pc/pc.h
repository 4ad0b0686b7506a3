// The stand-in PC: the only interface through which DOS programs reach the
// machine. Everything here is shaped like the real interfaces (interrupts with
// register sets, ports, linear addresses of the first megabyte), so program code
// stays the code of a DOS program.
#pragma once
#include <stddef.h>
#include <stdint.h>

// Register set for interrupts and far calls. Byte and word views alias the low
// parts of the 32-bit registers as on the processor.
#define PC_REG32(n)             \
    union {                     \
        uint32_t e##n##x;       \
        uint16_t n##x;          \
        struct {                \
            uint8_t n##l, n##h; \
        };                      \
    }
#define PC_IDX32(n)    \
    union {            \
        uint32_t e##n; \
        uint16_t n;    \
    }
struct PcRegs {
    PC_REG32(a);
    PC_REG32(b);
    PC_REG32(c);
    PC_REG32(d);
    PC_IDX32(si);
    PC_IDX32(di);
    PC_IDX32(bp);
    uint32_t eflags;
    uint16_t ds, es, fs, gs;
    // The real-mode stack of a far call whose arguments are on the stack
    // (0:0 when the call has none).
    uint16_t sp, ss;
};
#undef PC_REG32
#undef PC_IDX32

enum : uint32_t {
    PC_FLAG_CF = 0x0001,
    PC_FLAG_ZF = 0x0040,
    PC_FLAG_IF = 0x0200,
};

// Interrupts.
// PcInt86: issued from 32-bit protected mode, as under the DOS extender: pointer
// arguments are flat 32-bit addresses in the 32-bit registers (DS:EDX, ES:EDI,
// DS:ESI with the segment registers ignored), the way the extender widens the
// DOS and BIOS calls. Interrupt 31h is the DPMI host.
// PcInt86Real: issued in real mode (or through DPMI 0300h): pointer arguments
// are segment:offset pairs into conventional memory. Vectors are looked up in
// the real-mode vector table; hooked vectors reach their owner's trap.
void PcInt86(int intno, PcRegs* r);
void PcInt86Real(int intno, PcRegs* r);
// Real-mode far call to seg:off (a trap); r is updated with the results.
// When r->ss:r->sp is a stack the caller made in conventional memory (its
// arguments pushed with PcPush16), the call pushes its return address there
// as the processor does; the callee finds the arguments above it and removes
// them with PcFarReturn, a plain return removes only the return address.
void PcFarCallReal(uint16_t seg, uint16_t off, PcRegs* r);
// Stack of a far call: push a word (SP moves down by 2).
void PcPush16(PcRegs* r, uint16_t v);
// Callee side: word i of the arguments (0 = the last pushed, just above the
// far return address), and a far pointer argument at words i (offset) and
// i + 1 (segment) as a linear address.
uint16_t PcStackArg16(const PcRegs* r, int i);
uint32_t PcStackArgFar(const PcRegs* r, int i);
// Callee side: return removing pop_bytes of arguments (RETF n).
void PcFarReturn(PcRegs* r, uint16_t pop_bytes);

// DPMI real-mode call structure (DPMI 0300h/0301h, ES:EDI).
#pragma pack(push, 1)
struct PcRmcs {
    uint32_t edi, esi, ebp, reserved, ebx, edx, ecx, eax;
    uint16_t flags, es, ds, fs, gs, ip, cs, sp, ss;
};
#pragma pack(pop)
static_assert(sizeof(PcRmcs) == 0x32, "DPMI call structure is 50 bytes");

// I/O ports.
uint8_t PcInPort8(uint16_t port);
uint16_t PcInPort16(uint16_t port);
void PcOutPort8(uint16_t port, uint8_t value);
void PcOutPort16(uint16_t port, uint16_t value);

// The first megabyte by linear address. Reads and writes of the video windows
// (A0000h-BFFFFh) go to the display device models.
uint8_t PcPeek8(uint32_t linear);
uint16_t PcPeek16(uint32_t linear);
uint32_t PcPeek32(uint32_t linear);
void PcPoke8(uint32_t linear, uint8_t v);
void PcPoke16(uint32_t linear, uint16_t v);
void PcPoke32(uint32_t linear, uint32_t v);
void PcMemRead(uint32_t linear, void* dst, size_t n);
void PcMemWrite(uint32_t linear, const void* src, size_t n);
// A string move (rep movsb): n bytes, each read at src and then written at
// dst, from the first byte up, or from the last byte down when backward (the
// direction flag set). In the video window each byte is one read and one
// write of the display model, so the VGA latches copy all four planes.
void PcMemMove(uint32_t dst, uint32_t src, size_t n, int backward);
// Host pointer to conventional RAM (below A0000h), or null for any other
// address. Valid for the life of the program; shared with the machine's other
// programs.
uint8_t* PcConvPtr(uint32_t linear);
// Linear address of a host pointer into conventional RAM, or 0xFFFFFFFF.
uint32_t PcLinearOf(const void* p);
static inline uint32_t PcSegOff(uint16_t seg, uint16_t off) { return (uint32_t)seg * 16u + off; }

// The processor's interrupt flag. Interrupt-time callbacks (the mouse event
// handler, the timer tick chain) are delivered only at calls into the PC made
// while interrupts are enabled.
void PcCli(void);
void PcSti(void);
uint32_t PcSaveFlags(void);  // returns the flags (PC_FLAG_IF as set now)
void PcRestoreFlags(uint32_t flags);
// A point where pending interrupt-time callbacks may be delivered. Every other
// call into the PC is such a point as well.
void PcPoll(void);

// Traps: native code standing behind a real-mode address. A program that hooks
// a vector puts its handler bytes (a signature, for instance) in conventional
// memory, registers that linear address as a trap of its own, and stores the
// address in the vector with int 21h function 25h. Calls that reach the address
// from any program of the machine run fn in the owning program.
typedef void (*PcTrapFn)(PcRegs* r, void* ctx);
int PcSetTrap(uint32_t linear, PcTrapFn fn, void* ctx);  // 1 done, 0 table full
void PcClearTrap(uint32_t linear);

// Protected-mode handlers (DPMI 0205h, the mouse driver's event handler given
// from protected mode) are host function pointers of this type.
typedef void (*PcHandlerFn)(PcRegs* r);

// Beeps the speaker model has made, for tests and the trace.
struct PcBeep {
    uint32_t frequency;    // Hz
    uint32_t start_ms;     // PC time when the tone started
    uint32_t duration_ms;  // 0 while still sounding
};
// Copies up to max recorded beeps, oldest first; returns how many there are.
size_t PcGetBeeps(PcBeep* out, size_t max);
void PcClearBeeps(void);

// The entry point of a DOS program: the PC's start-up code attaches the
// process to its machine, builds argc/argv from the command tail of the
// program segment prefix, and calls it. Its answer is the exit code.
int dos_main(int argc, char** argv);
