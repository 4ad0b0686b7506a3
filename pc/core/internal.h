// Services that the parts of the PC give each other. Not for programs.
#pragma once
#include <stdint.h>

#include "pc/pc.h"

// ---- machine core (machine, traps, processes, BIOS clock/keyboard) ----

// The host process id of the calling process: kept after the first call, and
// asked again in a forked child (core_pid.cpp).
extern int32_t g_pc_self_pid;
int32_t PcSelfPidAsk(void);
inline int32_t PcSelfPid(void) {
    const int32_t pid = __atomic_load_n(&g_pc_self_pid, __ATOMIC_RELAXED);
    return pid ? pid : PcSelfPidAsk();
}

// Port dispatch. Device models register native handlers for a range of ports
// in every process at attach; their state lives in the machine block. A 16-bit
// access to a port without a 16-bit handler is two 8-bit accesses (low byte at
// the port, high byte at port + 1).
typedef uint8_t (*PcPortIn8Fn)(uint16_t port);
typedef void (*PcPortOut8Fn)(uint16_t port, uint8_t v);
typedef uint16_t (*PcPortIn16Fn)(uint16_t port);
typedef void (*PcPortOut16Fn)(uint16_t port, uint16_t v);
void PcRegisterPorts(uint16_t first, uint16_t last, PcPortIn8Fn in8, PcPortOut8Fn out8,
                     PcPortIn16Fn in16 = nullptr, PcPortOut16Fn out16 = nullptr);

// Platform services behind the ROM vectors (BIOS, DOS, mouse driver, ...):
// native code run in the calling process. real is 1 when the call came in
// real mode (pointers are seg:off), 0 from protected mode (flat pointers).
typedef void (*PcServiceFn)(PcRegs* r, int real);
void PcRegisterService(uint8_t intno, PcServiceFn fn);
// Functions of the system services interrupt 15h by AH that parts of the PC
// add beside the BIOS's own (the Japanese DOS's font service, AH = 50h).
void PcRegisterInt15(uint8_t ah, PcServiceFn fn);
// A caller's buffer of n bytes: seg:off16 in real mode, off32 as a flat
// address from protected mode. Its host pointer, or null when it does not
// fit: a real-mode buffer must lie wholly in conventional RAM (seg * 16 + off
// and the n bytes after it below A0000h; an address past 1 MB does not wrap
// into it), a flat one must not touch the machine block outside that RAM.
void* PcArgBuf(int real, uint16_t seg, uint32_t off32, uint32_t n);
// How many bytes, at most max, a caller's buffer at that place can have (a
// text whose end is not known yet): 0 when its first byte does not fit.
uint32_t PcArgRoom(int real, uint16_t seg, uint32_t off32, uint32_t max);
// Copies a caller's ASCIIZ text into out (max bytes with its NUL). Answers
// its length, or -1 when no NUL lies within max bytes that fit.
int PcArgString(int real, uint16_t seg, uint32_t off32, char* out, uint32_t max);

// The video memory window A0000h-BFFFFh, routed to the display model.
typedef uint8_t (*PcVideoReadFn)(uint32_t linear);
typedef void (*PcVideoWriteFn)(uint32_t linear, uint8_t v);
void PcSetVideoWindow(PcVideoReadFn rd, PcVideoWriteFn wr);
// Runs of bytes inside one 64 KB window (A0000h-AFFFFh), as the byte
// functions would do them one after the other; PcMemRead and PcMemWrite use
// them for ranges that lie inside the window.
typedef void (*PcVideoReadBlockFn)(uint32_t linear, uint8_t* dst, size_t n);
typedef void (*PcVideoWriteBlockFn)(uint32_t linear, const uint8_t* src, size_t n);
void PcSetVideoBlocks(PcVideoReadBlockFn rd, PcVideoWriteBlockFn wr);
// A string move with both ranges inside A0000h-AFFFFh (see PcMemMove).
typedef void (*PcVideoMoveFn)(uint32_t dst, uint32_t src, size_t n, int backward);
void PcSetVideoMove(PcVideoMoveFn mv);
// The handlers now installed, so that a later part can stand in front of
// them for the addresses it takes over and pass the rest on.
void PcGetVideoWindow(PcVideoReadFn* rd, PcVideoWriteFn* wr, PcVideoReadBlockFn* rd_block,
                      PcVideoWriteBlockFn* wr_block, PcVideoMoveFn* mv);
// One range [first, end) of memory-mapped device registers between C0000h
// and the end of the first megabyte (an adapter's register block in the ROM
// area); bytes there go to rd and wr instead of memory. Null handlers (or a
// range outside that area) remove it. One range a process.
void PcSetDeviceMemory(uint32_t first, uint32_t end, PcVideoReadFn rd, PcVideoWriteFn wr);

// Hooks run at every call into the PC made with interrupts enabled (event
// handler delivery). At most a handful per process.
void PcAddPollHook(void (*fn)(void));

// PC time in microseconds since power-on. With the virtual clock each read
// advances it by the configured step.
uint64_t PcClockMicros(void);
// Same without advancing (for device models and the front ends).
uint64_t PcClockPeek(void);
// Advances the virtual clock (scripts, tests); no effect on the real clock.
void PcClockAdvance(uint64_t micros);

// Value of the PC's own profile ("[section]" / "key=value"), or null. The
// profile is read at boot; valid for the life of the process.
const char* PcProfileValue(const char* section, const char* key);
// A yes/no value of the profile (yes, on, true, 1 / no, off, false, 0);
// dflt when the key is missing or says something else.
int PcProfileFlag(const char* section, const char* key, int dflt);
// A value of the drive's own keys in [drives] ("C.FreeKB"), or null.
const char* PcProfileDriveValue(int drive, const char* key);
int PcProfileDriveFlag(int drive, const char* key, int dflt);

// Trace output (--trace) to the host's stderr.
int PcTraceOn(void);
void PcTrace(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// ---- more of the machine core ----
// Ends the PC: every other program of the machine (residents included) is
// ended, then this process exits with status (atexit handlers run, so the
// launcher's front end can write its screenshot). In the launcher.
void PcPowerOff(int status);
// A point where a program waits by polling (keyboard status, the clock):
// serves calls from other programs and runs the wait hook. Cheap.
void PcWaitPoint(void);
// Functions of the multiplex interrupt 2Fh by AH (the core answers AD80h,
// 15h and 16h itself; stand-in drivers add their installation checks).
void PcRegisterMultiplex(uint8_t ah, PcServiceFn fn);
// Calls a protected-mode handler (a host function pointer) that belongs to
// the process pid: directly when that is this process, else through its
// mailbox. Answers 1, or 0 when that process is gone.
int PcCallHandlerIn(int32_t pid, PcHandlerFn fn, PcRegs* r);
// Process id of the running program's owner of a trap address, or 0.
int32_t PcTrapOwner(uint32_t linear);
// Native far entries of stand-in drivers: a far pointer that programs receive
// and call (PcFarCallReal, DPMI 0301h); fn runs in the calling process, as
// the ROM services do. The index is fixed by the driver, so that the pointer
// is the same in every process; registered at attach. Answers the far
// pointer (segment << 16 | offset), 0 for a bad index. Indexes: 0-15 the
// network kit's drivers (net_local.h), 16-19 the DOS font service's glyph
// routines (kanji_font.cpp).
constexpr int PC_FAR_ENTRY_MAX = 64;
typedef void (*PcFarEntryFn)(PcRegs* r);
uint32_t PcRegisterFarEntry(int index, PcFarEntryFn fn);
// The far pointer of entry index (registered or not), 0 for a bad index.
uint32_t PcFarEntryOf(int index);

// Why the PC would refuse to run the host program exe (a program-file
// record's HOST=), or null when it runs it; real_exe (PATH_MAX bytes) gets the
// resolved path. Whether it lies inside a drive is not asked here.
const char* PcHostProgramRefusal(const char* exe, char* real_exe);
// Whether the open file fd is an ELF file carrying the start-up code's marker.
bool PcHostCarriesMarker(int fd);
// Ends this program after Ctrl-C (int 21h 4Dh answers AH 1), as DOS's
// default int 23h does; the PC's own interpreter (the first program) goes on.
void PcProcEndByBreak(void);
// Why the last int 21h 4B00h of this process answered 11, or "".
const char* PcExecRefusal(void);

// ---- lifecycle of the parts, listed in the table of parts (parts.cpp) ----
// boot = 1 once in the PC itself when the machine block is new; boot = 0 in
// every program process when it attaches (register ports, services, hooks).
void PcDosInit(int boot);        // dos_*.cpp
void PcKanjiFontInit(int boot);  // bios/kanji_font.cpp
void PcDevInit(int boot);        // device models

// ---- between the DOS layer and the process layer ----
// The process functions of int 21h (31h, 4Bh, 4Ch, 4Dh, 50h, 51h, 62h) are
// served by the process layer; the DOS dispatcher hands them over.
void PcProcInt21(PcRegs* r, int real);
// Conventional-memory arena (memory-control blocks). Answer the segment of the
// block's first paragraph, or 0 with *err a DOS error (8 and *largest the
// largest free block).
uint16_t PcDosAlloc(uint16_t paras, uint16_t owner_psp, uint16_t* err, uint16_t* largest);
uint16_t PcDosFree(uint16_t seg);                                       // 0 or DOS error
uint16_t PcDosResize(uint16_t seg, uint16_t paras, uint16_t* largest);  // 0 or error
void PcDosFreeOwnedBy(uint16_t psp);  // at program exit (not for residents)
// Maps a DOS path (drive optional, relative to the current directory) to the
// host path inside its drive. Returns 0 or a DOS error (3 path not found,
// 15 invalid drive, 5 when it would leave the drive).
uint16_t PcDosHostPath(const char* dospath, char* host, uint32_t hostsize);
// Opens an existing regular file of a drive by its DOS path through the
// drive's checks (never outside the drive, never a pipe or device): a host
// descriptor, or -1 with *err the DOS error (2, 3, 5, 15).
int PcDosOpenFile(const char* dospath, int flags, uint16_t* err);
// The current process's PSP segment (process layer).
uint16_t PcCurrentPsp(void);
// Per-process DOS state (handle table, DTA, current drive and directories)
// for a new program: inherited from the parent where DOS inherits it.
void PcDosProcessStart(void);
void PcDosProcessEnd(void);
// Drive table (the launcher's --drive X=DIR, the test machine's drives).
// drive 0 = A:. hostdir null removes the drive. Call after the machine block
// exists (before or after PcDosInit(1)). Answers 1, or 0 when the directory
// does not exist.
int PcDosSetDrive(int drive, const char* hostdir);
void PcDosSetCurrentDrive(int drive);  // 0 = A:
// Host directory of a drive (0 = A:), or null.
const char* PcDosDrivePath(int drive);
// Canonical DOS form of a path ("C:\DIR\FILE.EXT", upper case, relative
// parts resolved against the current drive and directory). 0 or DOS error.
uint16_t PcDosFullPath(const char* dospath, char* out, uint32_t outsize);
// Console output as the BIOS teletype into the text screen (B8000h, cursor
// in the BIOS data area 40:50h): CR, LF, BS, scrolling; the bell is silent.
// Screen only.
void PcConsoleTeletype(uint8_t ch);
// Character devices opened by name (installed stand-in drivers). Registered
// in every process at attach; the name is upper case without a colon.
// Functions answer the byte count, or a negative DOS error. Without read or
// write the device answers 30 or 29 (read or write fault); without a control
// channel IOCTL 02h/03h answer 1 (invalid function).
struct PcDosDevice {
    const char* name;
    uint16_t info;  // device information word (IOCTL 4400h), bit 7 set
    int32_t (*read)(void* buf, uint32_t n);
    int32_t (*write)(const void* buf, uint32_t n);
    int32_t (*ioctl_read)(void* buf, uint32_t n);         // IOCTL 4402h
    int32_t (*ioctl_write)(const void* buf, uint32_t n);  // IOCTL 4403h
};
void PcDosRegisterDevice(const PcDosDevice* dev);
// 1 when the PC runs without a window (console output also goes to the
// host's stdout). Machine configuration.
int PcHeadless(void);

// ---- the command interpreter (shell_*.cpp) ----
// Boots the PC: CONFIG.SYS, AUTOEXEC.BAT, then command_line when given;
// answers the last exit code.
int PcShellBoot(const char* command_line);
// Runs one command line as the interpreter would (COMSPEC /C).
int PcShellRun(const char* command_line);
// Runs a batch file as if typed at the prompt; answers the last exit code.
int PcShellRunBatch(const char* path);
// Runs command lines read from standard input until its end or EXIT (the
// interpreter started without /C); answers the last exit code.
int PcShellRunStdin(void);
// CONFIG.SYS DEVICE= line: switches on the built-in stand-in driver known by
// the file name (directory ignored). 1 loaded, 0 no such driver, -1 failed.
int PcDeviceLoad(const char* filename, const char* args);
// The stand-in driver table (pc/net): loads the driver of that file name
// (upper or lower case, no directory): 1 loaded (or already), 0 no such
// driver, -1 failed.
int PcStandInLoad(const char* file, const char* args);
// Resets the drivers' shared state and loads the profile's (boot = 1), and
// registers the loaded drivers' services in this process (every attach).
void PcDriversInit(int boot);
// Forgets the character devices registered in this process.
void PcDosForgetDevices(void);

// ---- the C runtime's start-up (crt_*.cpp) ----
// argc/argv of the current program: argv[0] its full path from the
// environment block, then the command tail split as dos_parse_tail does
// (declared in pc/dosrt.h). The start-up code then ends the program with
// dos_exit(dos_main(argc, argv)) so that the streams are flushed.
int PcCrtMakeArgs(char*** argv);
// Forgets the runtime's program state (streams, environment copy, TZ, random
// seed, atexit list): for a test process that makes one machine after
// another (PcTestBoot / PcTestShutdown).
void PcCrtReset(void);

// ---- the launcher's front end (launcher/) ----
// Called while a program of this process waits (for a child, a cross-process
// call, a keystroke, a busy wait on the clock), so the screen and the script
// keep going. Null in program processes.
void PcSetWaitHook(void (*fn)(void));
