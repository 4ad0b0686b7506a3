// Helpers shared by the files of the DOS layer (dos_*.cpp).
#pragma once
#include <stddef.h>
#include <stdint.h>
#include <sys/stat.h>

#include <string>

#include "internal.h"

// DOS error numbers.
enum : uint16_t {
    DOSERR_FUNCTION = 1,
    DOSERR_FILE_NOT_FOUND = 2,
    DOSERR_PATH_NOT_FOUND = 3,
    DOSERR_TOO_MANY_OPEN = 4,
    DOSERR_ACCESS = 5,
    DOSERR_HANDLE = 6,
    DOSERR_MCB_DESTROYED = 7,
    DOSERR_NO_MEMORY = 8,
    DOSERR_BAD_BLOCK = 9,
    DOSERR_ACCESS_CODE = 12,
    DOSERR_DATA = 13,
    DOSERR_DRIVE = 15,
    DOSERR_CURRENT_DIR = 16,
    DOSERR_NOT_SAME_DEVICE = 17,
    DOSERR_NO_MORE_FILES = 18,
    DOSERR_WRITE_FAULT = 29,
    DOSERR_READ_FAULT = 30,
    DOSERR_FILE_EXISTS = 80,
};

// DOS file attributes.
enum : uint8_t {
    DOSATTR_READONLY = 0x01,
    DOSATTR_HIDDEN = 0x02,
    DOSATTR_SYSTEM = 0x04,
    DOSATTR_VOLUME = 0x08,
    DOSATTR_DIRECTORY = 0x10,
    DOSATTR_ARCHIVE = 0x20,
};

// Character devices known by name.
enum : uint8_t {
    PC_DEV_CON = 1,
    PC_DEV_NUL = 2,
    PC_DEV_AUX = 3,  // COM1-COM4 (unit 0-3)
    PC_DEV_PRN = 4,  // LPT1-LPT3 (unit 0-2)
    PC_DEV_INSTALLED = 5,
};

// ---- results of int 21h functions ----
void DosOk(PcRegs* r);
void DosFail(PcRegs* r, uint16_t err);
// A caller's buffer (PcArgBuf) that does not fit in RAM answers 5.
// Count argument: CX in real mode, ECX from protected mode.
static inline uint32_t DosCount(const PcRegs* r, int real) { return real ? r->cx : r->ecx; }

// ---- names and paths (dos_path.cpp; pure, no machine needed) ----
// Shift-JIS lead byte, and a valid second byte (40h-7Eh, 80h-FCh): the two
// are one character, as on a Japanese DOS.
int DosIsLead(uint8_t c);
int DosIsTrail(uint8_t c);
// Bytes of the character at p: 2 for a lead byte with a valid second byte.
int DosCharLen(const char* p);
// The last '\' or '/' of a DOS path that is a character of its own (never
// the second byte of a double-byte character), or null.
const char* DosLastSeparator(const char* path);
// Normalises one path component the DOS way: upper case, name cut to 8 and
// extension to 3 characters. Answers 0, or 1 for a name DOS cannot have
// (empty, bad characters, two dots, wildcards unless allowed).
int DosNormName(const char* comp, size_t len, char* out, int allow_wild);
// 1 when a host directory entry is visible to DOS (a valid 8.3 name in any
// case); out receives its DOS form.
int DosHostNameVisible(const char* host, char* out);
// FCB form of an 8.3 name: 11 characters, blank padded, '*' expanded.
void DosToFcb(const char* name83, char fcb[11]);
int DosFcbMatch(const char pattern[11], const char name[11]);
// Device code of a name (CON, NUL, AUX, COMn, PRN, LPTn), 0 if none;
// *unit receives the port number (0-based).
int DosBuiltinDevice(const char* name83, int* unit);

// Result of mapping a DOS path inside one drive.
struct DosMapped {
    char dos[132];    // "\DIR\FILE.EXT" (canonical, "\" for the root)
    char host[1100];  // host path
    char last[13];    // the last component's DOS name ("" for the root)
    int exists;       // the object exists on the host
    int isdir;        // and is a directory
};
// Maps path (without drive letter) inside a drive whose host root is root and
// whose current directory is cwd (DOS form without leading backslash). Names
// match host names case-insensitively; a name that does not exist is given in
// upper case. ".." at the root stays at the root. Answers 0, 3 (a directory
// on the way does not exist or the path is invalid), or 5 (the path would
// leave the drive through a link).
uint16_t DosMapPath(const char* root, const char* cwd, const char* path, DosMapped* out,
                    int allow_wild_last);

// ---- paths against the machine's drives (dos_path.cpp) ----
struct DosPath {
    int drive;  // 0 = A:
    DosMapped m;
    int device;  // PC_DEV_* when the last component names a device
    int device_unit;
    const struct PcDosDevice* installed;
};
uint16_t DosResolve(const char* dospath, DosPath* out, int allow_wild_last);
// 1 when a drive (0 = A:) exists.
int DosDriveValid(int drive);
const struct PcDosDevice* DosFindInstalled(const char* name83);

// ---- host operations inside a drive (dos_host.cpp) ----
// root is the drive's host root, host a path under it as DosMapPath makes
// them. Each checks, immediately before acting, that the directory holding
// the object really lies inside root, and follows a final link only to an
// object inside root. Answers as the host calls do (-1 and errno; EACCES for
// anything outside the drive or, for DosHostOpen, not a regular file).
int DosHostOpen(const char* root, const char* host, int flags);
// An O_PATH descriptor of an existing object (the root itself too); st, if
// not null, receives its status.
int DosHostPin(const char* root, const char* host, struct stat* st);
// A descriptor for reading a directory's entries.
int DosHostOpenDir(const char* root, const char* host);
int DosHostMkdir(const char* root, const char* host, int64_t mtime);
int DosHostRmdir(const char* root, const char* host);
int DosHostUnlink(const char* root, const char* host);
// Never replaces an existing name.
int DosHostRename(const char* root, const char* from, const char* to);
// A path that names exactly what a descriptor refers to, for the calls that
// only take paths (permissions, extended attributes).
std::string DosFdPath(int fd);

// Attributes of a host object (dos_path.cpp): read-only from the permission
// bits, the rest from an extended attribute, or from a note in the machine
// block where the file system keeps none.
uint8_t DosHostAttr(const char* host, int isdir, unsigned mode);
int DosHostSetAttr(const char* host, uint8_t attr);
// Before a host file goes away (its inode may come back for another file).
void DosHostForgetAttr(const char* host);
// DOS date and time of a host modification time (local time).
void DosStampOf(int64_t unix_time, uint16_t* date, uint16_t* time);
int64_t DosUnixOf(uint16_t date, uint16_t time);

// Reads an ASCIIZ name argument of a call (dos_file.cpp); 0 or a DOS error.
uint16_t DosGetName(int real, uint16_t seg, uint32_t off, char* out, size_t max);

// ---- date and time (dos_misc.cpp) ----
struct DosDateTime {
    int year, month, day, weekday, hour, minute, second, hundredths;
};
void DosNow(DosDateTime* t);
// The DOS clock's date and time (to two seconds, as DOS keeps them) as a host
// time, for dating files and directories that DOS programs make or change.
int64_t DosNowUnix(void);
// Local time in microseconds since 1970 of the PC clock.
int64_t DosLocalMicros(void);
int64_t DosDaysFromCivil(int y, int m, int d);
void DosCivilFromDays(int64_t z, int* y, int* m, int* d);

// ---- console (dos_console.cpp) ----
// Console bytes (Shift-JIS) to UTF-8 for the host's stdout: CR LF becomes LF,
// a lead byte waits for its trail byte across calls, what cannot be shown
// becomes '?'. Output collects in buf.
struct DosUtf8Out {
    void* cd = nullptr;  // the converter, made at first use
    bool tried = false;
    uint8_t lead = 0;
    bool cr = false;
    std::string buf;
    void Byte(uint8_t c);
    void Finish();  // the pending CR or lead byte goes out
    void Reset();
    ~DosUtf8Out();

  private:
    void Pair(uint8_t a, uint8_t b);
};
void DosConsoleWrite(const uint8_t* p, size_t n);
void DosConsoleFlush(void);
void DosConsoleReset(void);
// Keyboard through int 16h: waits for a key; extended keys give 0 and then
// the scan code at the next call.
uint8_t DosConsoleGetKey(void);
int DosConsoleKeyReady(void);
void DosConsoleFlushInput(void);
// Cooked line input as for handle reads from CON (echoed, ends with CR LF).
uint32_t DosConsoleReadLine(uint8_t* buf, uint32_t n);
// int 21h 0Ah at buf (max at buf[0]).
void DosConsoleBufferedInput(uint8_t* buf);

// ---- Ctrl-C and Ctrl-Break (dos_break.cpp) ----
// Takes a noted Ctrl-Break or a Ctrl-C at the head of the keyboard buffer.
int DosTakeBreak(void);
// Shows ^C and raises int 23h with the registers of the call (or none); ends
// the program when the handler says so (or is the default one).
void DosRaiseBreak(const PcRegs* r);
// The check at the entry of int 21h: console functions always, the others
// with BREAK ON.
void DosCheckBreak(const PcRegs* r);
void DosBreakRegister(void);

// ---- function groups (each answers 1 when it served AH) ----
int DosFileInt21(PcRegs* r, int real);
int DosDirInt21(PcRegs* r, int real);
int DosMemInt21(PcRegs* r, int real);
int DosMiscInt21(PcRegs* r, int real);
int DosIoctlInt21(PcRegs* r, int real);

// ---- per-process state ----
// Starts the program's DOS state unless it was started for this machine in
// this host process already (the process layer normally calls
// PcDosProcessStart once the new program's PSP is current).
void DosEnsureProcess(void);
// The program's own PSP (the current one when its DOS state was started).
uint16_t DosOwnPsp(void);
void DosFilesProcessStart(void);
void DosFilesProcessEnd(void);
void DosDirProcessStart(void);
// Writes to a handle (used by console functions that DOS routes through
// handle 1). Answers the count or a negative DOS error.
int32_t DosHandleWrite(uint16_t handle, const void* buf, uint32_t n);
int32_t DosHandleRead(uint16_t handle, void* buf, uint32_t n);
// 1 when the handle is open on the CON device.
int DosHandleIsCon(uint16_t handle);

// ---- memory arena on any byte image of conventional memory (dos_arena.cpp) ----
// mem is the first megabyte (or at least up to end*16).
struct DosArena {
    uint8_t* mem;
    uint16_t first;  // segment of the first MCB
    uint16_t end;    // first paragraph past the arena
};
void DosArenaInit(DosArena* a);
uint16_t DosArenaAlloc(DosArena* a, uint16_t paras, uint16_t owner, uint16_t* err,
                       uint16_t* largest);
uint16_t DosArenaFree(DosArena* a, uint16_t seg);
uint16_t DosArenaResize(DosArena* a, uint16_t seg, uint16_t paras, uint16_t* largest);
void DosArenaFreeOwnedBy(DosArena* a, uint16_t psp);
// 0 when the chain is sound, else 7.
uint16_t DosArenaCheck(const DosArena* a);
