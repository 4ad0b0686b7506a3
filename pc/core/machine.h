// The machine block: everything that every program of one PC must see, in one
// shared mapping. No pointers inside, only offsets and indexes, since each
// process maps it at its own address.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <span>

#include "core_lock.h"
#include "dev_state.h"
#include "dos_state.h"
#include "drv_state.h"
#include "internal.h"
#include "pc/pc.h"

constexpr uint32_t PC_MACHINE_MAGIC = 0x4E4D5043;  // "CPMN"
constexpr uint32_t PC_CONV_SIZE = 0x100000;        // the first megabyte

// ---- the core's shared section ----

// The ROM segment of the platform services: the vector of interrupt n points
// at F000:(1000h + 4n), where an IRET byte stands. A call that reaches such an
// address runs the native service registered for n in the calling process.
constexpr uint16_t PC_ROM_SEG = 0xF000;
constexpr uint16_t PC_ROM_INT_OFF = 0x1000;
// The keyboard driver's data block that int 2Fh AD80h hands out (code page
// at +24).
constexpr uint16_t PC_ROM_KBDATA_OFF = 0x0800;
constexpr uint32_t PC_ROM_INT_LINEAR = (uint32_t)PC_ROM_SEG * 16 + PC_ROM_INT_OFF;
// Far entries of stand-in drivers: F000:(2000h + 4 * index), a RETF byte
// behind which the native function registered for index runs in the calling
// process (PcRegisterFarEntry).
constexpr uint16_t PC_ROM_FAR_OFF = 0x2000;
constexpr uint32_t PC_ROM_FAR_LINEAR = (uint32_t)PC_ROM_SEG * 16 + PC_ROM_FAR_OFF;

constexpr int PC_TRAP_MAX = 512;
constexpr int PC_PROC_MAX = 32;
constexpr int PC_CALL_MAX = 64;
constexpr int PC_BEEP_MAX = 256;
constexpr int PC_PROFILE_MAX = 16384;
constexpr int PC_PROC_PATH_MAX = 80;

// A trap: native code of one process standing behind a real-mode address.
struct PcTrapEntry {
    uint32_t linear;  // 0 = free
    int32_t pid;      // owning process
    uint32_t fn;      // PcTrapFn in the owner's address space
    uint32_t ctx;
};

enum : uint32_t {
    PC_PROC_FREE = 0,
    PC_PROC_PREPARED = 1,  // the parent made the PSP; the host process starts
    PC_PROC_RUNNING = 2,
    PC_PROC_RESIDENT = 3,  // terminated and stayed resident (int 21h 31h)
    PC_PROC_ENDED = 4,     // ended; the parent collects the return code
};

// A program of the machine: one host process.
struct PcProcEntry {
    uint32_t state;               // PC_PROC_*
    int32_t pid;                  // host process id
    int32_t parent;               // slot of the parent program, -1 for the first one
    uint16_t psp;                 // its program segment prefix
    uint16_t exit_code;           // AH termination type, AL code (as int 21h 4Dh)
    uint32_t doorbell;            // futex word: bumped when something arrives for it
    uint32_t waiting;             // 1 while it sleeps in a wait step
    char path[PC_PROC_PATH_MAX];  // full DOS path, upper case
};

enum : uint32_t {
    PC_CALL_FREE = 0,
    PC_CALL_FILLING = 1,
    PC_CALL_POSTED = 2,
    PC_CALL_TAKEN = 3,
    PC_CALL_DONE = 4,
};
// A call into another process: a trap (interrupt or far call) or a
// protected-mode handler of that process.
struct PcCallRecord {
    uint32_t state;    // PC_CALL_*
    int32_t caller;    // slot
    int32_t target;    // slot
    uint32_t fn, ctx;  // PcTrapFn and ctx, or a PcHandlerFn with ctx = 0 and kind 1
    uint32_t kind;     // 0 trap, 1 protected-mode handler
    uint32_t iflag;    // the caller's interrupt flag for the callee
    PcRegs regs;
};

// The interval timer (ports 40h-43h) and the speaker gate (61h).
struct PcPitChannel {
    uint16_t reload;  // divisor, 0 = 65536
    uint16_t latch;
    uint8_t mode;
    uint8_t access;    // 1 low byte, 2 high byte, 3 low then high
    uint8_t write_hi;  // next write is the high byte
    uint8_t read_hi;   // next read is the high byte
    uint8_t latched;
    uint8_t pad[3];
    uint64_t loaded_us;  // PC time the divisor was loaded
};

struct PcCoreShared {
    PcSharedLock lock;     // over traps, processes, calls, beeps
    int32_t launcher_pid;  // the PC itself (nimbro-pc or the test process)
    uint32_t powered_off;
    uint32_t trace;
    uint32_t headless;
    uint32_t virtual_clock;
    uint32_t clock_step_us;
    uint32_t break_pending;               // Ctrl-Break pressed, int 1Bh not yet raised
    alignas(8) uint64_t virtual_us;       // PC time of the virtual clock
    int64_t real_base_ns;                 // CLOCK_MONOTONIC at power-on
    alignas(8) uint64_t ticks_delivered;  // timer ticks (int 08h) delivered since power-on
    int64_t last_day;                     // day number of the last BIOS tick refresh
    uint16_t current_psp;                 // DOS's current program (int 21h 50h/51h/62h)
    uint16_t return_code;                 // int 21h 4Dh: AH type, AL code
    uint32_t paced;                       // virtual clock and a script: time passes only by grants
    uint32_t release;                     // bumped at each step of a paced script
    alignas(8) uint64_t granted_us;       // PC time the script lets pass, taken at wait points
    uint32_t keys_ended;                  // nothing will type any more (headless, script done)
    uint32_t key_starved;                 // slot + 1 of a program left waiting for a key, 0 none
    PcTrapEntry traps[PC_TRAP_MAX];
    PcProcEntry procs[PC_PROC_MAX];
    PcCallRecord calls[PC_CALL_MAX];
    PcPitChannel pit[3];
    uint8_t port61;
    uint8_t pad2[3];
    uint32_t beep_sounding;  // a beep is in progress (last entry)
    uint32_t beep_count;     // entries recorded (ring of PC_BEEP_MAX)
    PcBeep beeps[PC_BEEP_MAX];
    uint32_t profile_len;
    char profile[PC_PROFILE_MAX];  // the PC's own profile, as read at boot
};
// Fields that programs change with 64-bit atomics lie on 8-byte boundaries:
// the i386 ABI aligns uint64_t to 4, and a value split across cache lines is
// not read or written in one piece by every instruction the compiler may use.
static_assert(offsetof(PcCoreShared, virtual_us) % 8 == 0);
static_assert(offsetof(PcCoreShared, ticks_delivered) % 8 == 0);
static_assert(offsetof(PcCoreShared, granted_us) % 8 == 0);

// What lies past the first megabyte that a real-mode address can still name:
// the HMA (FFFF:0010-FFFF:FFFF, up to 10FFEFh) and a buffer of up to 64 KB
// starting there.
constexpr uint32_t PC_BEYOND_SIZE = 0x20000;

struct PcMachine {
    uint32_t magic;
    uint32_t size;
    // Sections of the machine's parts. Each is a plain record of fixed size.
    // They come before the first megabyte, so that no address counted up from
    // linear 0 ever reaches them.
    PcDosShared dos;    // dos_state.h: drives, memory arena bookkeeping, ...
    PcDevShared dev;    // dev_state.h: display adapters, VRAM, input queues, ...
    PcCoreShared core;  // this file: traps, processes, clock, timer, profile
    PcDrvShared drv;    // drv_state.h: loaded stand-in drivers and their state
    alignas(8) uint8_t conv[PC_CONV_SIZE];  // linear 0 to FFFFFh (video windows routed away)
    // Never used: what an address past 1 MB would reach if a check failed.
    uint8_t beyond[PC_BEYOND_SIZE];
};
static_assert(offsetof(PcMachine, beyond) == offsetof(PcMachine, conv) + PC_CONV_SIZE);
static_assert(sizeof(PcMachine) == offsetof(PcMachine, beyond) + PC_BEYOND_SIZE,
              "nothing follows the memory past 1 MB");

// The mapped block of this process (null before attach). Inline: every call
// into the PC asks many times.
extern PcMachine* g_pc_machine;
inline PcMachine* PcM() { return g_pc_machine; }

// ---- the core's own services between its files ----

// How a machine is made (launcher, test machine).
struct PcMachineConfig {
    int virtual_clock;
    uint32_t clock_step_us;  // 0: 1000
    int trace;
    int headless;
    const char* profile_path;  // null: none
};
// Makes a new block and maps it: clock and profile; the parts start later
// (PcPartsStart(1)), once the drives are set. Answers 1, or 0 with a message
// on stderr.
int PcMachineCreate(const PcMachineConfig* cfg);
// Maps an existing block by its descriptor (a program process); the parts
// start with PcPartsStart(0). 1 or 0.
int PcMachineAttachFd(int fd);
// Unmaps the block and forgets every process-local table.
void PcMachineDetach(void);
int PcMachineFd(void);
// A part of the machine (parts.cpp lists them in start-up order). init: boot
// = 1 once in the PC when the block is new, 0 in every program process when
// it attaches (ports, services, hooks); reset forgets its process-local
// tables. Either may be null.
struct PcPart {
    const char* name;
    void (*init)(int boot);
    void (*reset)(void);
};
std::span<const PcPart> PcParts();
// Starts every part, in table order.
void PcPartsStart(int boot);
// Forgets the process-local tables (services, ports, hooks, vectors).
void PcCoreResetLocal(void);
void PcCoreResetTraps(void);
void PcCoreResetIrq(void);
void PcCoreResetProc(void);
void PcCoreResetDpmi(void);
void PcCoreResetPorts(void);
void PcCoreResetServices(void);
void PcCoreResetBios(void);

void PcCoreLock(void);
void PcCoreUnlock(void);
// Futexes on words of the shared block (process-shared).
void PcFutexWake(uint32_t* word);
void PcFutexWait(uint32_t* word, uint32_t seen, int timeout_ms);
// Bumps a process's doorbell (slot) and wakes it.
void PcRing(int slot);

// Processes.
// Text that the start-up code of every DOS program carries; exec runs only
// host programs that contain it.
#define kPcProgramMarker "NIMBRO-PC DOS PROGRAM START-UP 1"
int PcMySlot(void);  // -1 before the program is attached
// Attaches this process as the machine's first program (the launcher, the
// test process) with a PSP and an environment ("A=B\0...\0\0", null for the
// default) and program path.
int PcProcAttachFirst(const char* env, const char* path);
// A program process: attaches to the machine named in the host environment.
// Answers 1, or 0 when the process was not started by the PC.
int PcProcAttachFromEnvironment(void);
// Ends every other program of the machine (residents, a running child).
void PcProcEndAll(void);
// In the PC's own process: the signals that end it end its programs first.
// (Programs also end by themselves when the PC dies in any other way.)
void PcProcEndOnSignals(void);
// 1 while the process of slot is alive and a program of the machine.
int PcProcAlive(int slot);
int PcSlotOfPid(int32_t pid);
// Runs body in a forked process attached as a child program of this one
// (PSP, environment copy); the parent waits as int 21h 4B00h waits, serving
// its traps. Answers the return code (int 21h 4Dh) or -1. For tests.
int PcProcForkProgram(int (*body)(void* arg), void* arg);

// Calls and traps.
// Runs whatever stands behind a real-mode address: a ROM service, a trap of
// this or another process; nothing for an unused address. as_int: reached
// through an interrupt vector (the handler runs with interrupts disabled).
void PcDispatchReal(uint32_t linear, PcRegs* r, int as_int);
// Serves the calls other processes have posted to this one.
void PcServeCalls(void);
// The doorbell of this program, read before checking what a wait waits for;
// then one step of the wait: serve incoming calls, run the wait hook, sleep
// until the doorbell moves from seen, for at most timeout_ms.
uint32_t PcDoorbellSeen(void);
void PcWaitStep(uint32_t seen, int timeout_ms);
// A trap of another process (fn, ctx valid there): 1 done, 0 gone.
int PcCallRemoteTrap(int32_t pid, uint32_t fn, uint32_t ctx, PcRegs* r, int iflag);
// Drops the call records a program posted or was sent, when it ends.
void PcForgetCallsOf(int slot);
// Removes every trap of a process.
void PcClearTrapsOf(int32_t pid);
// Native service registered for interrupt n in this process, or null.
PcServiceFn PcServiceOf(uint8_t intno);

// Interrupt flag and delivery.
int PcInterruptsEnabled(void);
void PcSetInterruptFlag(int on);
// Delivers pending interrupt-time work when interrupts are enabled.
void PcDeliver(void);

// Keyboard input that can no longer come: the front end says so
// (headless, no script lines left), and a program that then waits for a key
// with none in the buffer is recorded; the front end powers off.
void PcKeysEnded(void);
int PcKeyStarvedSlot(void);  // the slot of such a program, or -1

// Clock.
void PcClockInit(int virtual_clock, uint32_t step_us);
// Paced runs (the virtual clock driven by a script): PC time passes only by
// the script's grants and the fixed step of clock reads. The program in the
// foreground takes granted time in small steps at its wait points, so the
// same script gives the same run. PcClockPaced: 1 in such a run.
void PcClockPace(int on);
int PcClockPaced(void);
void PcClockGrant(uint64_t micros);  // replaces what is left of the grant
uint64_t PcClockGranted(void);       // left of the grant
// At a wait point of the foreground program: one step of the grant moves
// the clock. 1 when time passed.
int PcClockTakeGrant(void);
// The foreground program: the one running that has no running child.
int PcForegroundSlot(void);
// The program a paced run paces: the foreground program, or the program
// serving the call it waits for.
int PcPacedSlot(void);
// The foreground program has stopped at a wait point (or is this process,
// whose wait hook is running): what it shows is what it will show until
// something arrives.
int PcForegroundSettled(void);
void PcRingForeground(void);
// A paced script did a step: the parked foreground program goes on.
void PcClockRelease(void);
// The BIOS tick count of the time of day into 40:6Ch (midnight flag 40:70h).
void PcBiosRefreshTicks(void);
uint32_t PcBiosTicksOfDay(void);

// BIOS.
void PcBiosBoot(void);      // vectors, BIOS data area, ROM at power-on
void PcBiosRegister(void);  // services in this process
void PcDpmiInt31(PcRegs* r);
void PcDpmiDefaultPm(uint8_t intno, PcRegs* r);
PcHandlerFn PcPmVector(uint8_t intno);  // null: the default (reflect to real mode)

// Profile: parses the text kept in the block.
void PcProfileLoadText(const char* text, uint32_t len);
void PcProfileReparse(void);
