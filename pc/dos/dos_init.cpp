// The DOS layer's start: the arena, the clock and the drives at boot, the
// int 21h service in every program, and the per-program state.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "dos_impl.h"
#include "machine.h"

void DosOk(PcRegs* r) { r->eflags &= ~PC_FLAG_CF; }

void DosFail(PcRegs* r, uint16_t err) {
    r->eax = err;
    r->eflags |= PC_FLAG_CF;
}

// The machine and host process the per-process state was made for, and the
// program's own PSP. Handles are the program's own even while it serves a
// call from another program (whose descriptors it does not hold).
static uint32_t g_boot;
static pid_t g_pid;
static uint16_t g_own_psp;

void DosEnsureProcess(void) {
    if (!PcM()) return;
    if (g_boot != PcM()->dos.boot_id || g_pid != PcSelfPid()) PcDosProcessStart();
}

uint16_t DosOwnPsp(void) {
    DosEnsureProcess();
    return g_own_psp;
}

static void Int21(PcRegs* r, int real) {
    DosEnsureProcess();
    if (PcTraceOn())
        PcTrace("int 21h AX=%04X BX=%04X CX=%04X DX=%04X\n", r->ax, r->bx, r->cx, r->dx);
    DosCheckBreak(r);
    switch (r->ah) {
        case 0x00:  // terminate: as 4C00h
            r->ax = 0x4C00;
            PcProcInt21(r, real);
            return;
        case 0x31:
        case 0x4B:
        case 0x4C:
        case 0x4D:
        case 0x50:
        case 0x51:
        case 0x62: PcProcInt21(r, real); return;
        case 0x44: DosIoctlInt21(r, real); return;
    }
    if (DosMiscInt21(r, real) || DosFileInt21(r, real) || DosDirInt21(r, real) ||
        DosMemInt21(r, real))
        return;
    if (PcTraceOn()) PcTrace("int 21h AH=%02Xh not supported\n", r->ah);
    DosFail(r, DOSERR_FUNCTION);
}

static void Boot() {
    PcDosShared& s = PcM()->dos;
    s.booted = 1;
    struct timespec id;
    clock_gettime(CLOCK_MONOTONIC, &id);
    s.boot_id = (uint32_t)(id.tv_nsec ^ id.tv_sec * 2654435761u ^ (uint32_t)getpid() << 8) | 1;
    s.version_major = 6;
    s.version_minor = 20;
    if (const char* v = PcProfileValue("dos", "Version")) {
        unsigned maj = 0, min = 0;
        char extra;
        const int got = sscanf(v, "%u.%u%c", &maj, &min, &extra);
        if ((got == 2 || (got == 1 && !strchr(v, '.'))) && maj > 0 && maj < 100 && min < 100) {
            s.version_major = (uint8_t)maj;
            s.version_minor = (uint8_t)min;
        } else {
            PcTrace("dos: ignoring [dos] Version=%s\n", v);
        }
    }
    if (!s.current_set) s.current_drive = 2;  // C:
    s.boot_drive = (uint8_t)(s.current_drive + 1);
    // [dos] BootDrive=A: the drive DOS says it started from, where CONFIG.SYS
    // and AUTOEXEC.BAT are read, and the current drive unless one was chosen.
    if (const char* v = PcProfileValue("dos", "BootDrive")) {
        const int d = (v[0] & ~0x20) - 'A';
        if (d >= 0 && d < PC_DOS_DRIVES && (!v[1] || (v[1] == ':' && !v[2])) && DosDriveValid(d)) {
            s.boot_drive = (uint8_t)(d + 1);
            if (!s.current_set) s.current_drive = (uint8_t)d;
        } else {
            PcTrace("dos: ignoring [dos] BootDrive=%s (no such drive)\n", v);
        }
    }
    // The time of day starts at the host's local time, or at the profile's
    // [dos] Start=YYYY-MM-DD HH:MM:SS, so that a run on the virtual clock
    // shows the same dates and times every time.
    int64_t local_us;
    int y, mo, d, h = 0, mi = 0, sec = 0;
    const char* start = PcProfileValue("dos", "Start");
    if (start && sscanf(start, "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &sec) >= 3 && y >= 1980 &&
        y <= 2107 && mo >= 1 && mo <= 12 && d >= 1 && d <= 31 && h >= 0 && h < 24 && mi >= 0 &&
        mi < 60 && sec >= 0 && sec < 60) {
        local_us =
            ((DosDaysFromCivil(y, mo, d) * 24 + h) * 60 + mi) * 60 * 1000000LL + sec * 1000000LL;
    } else {
        if (start) PcTrace("dos: ignoring [dos] Start=%s\n", start);
        struct timespec ts;
        clock_gettime(CLOCK_REALTIME, &ts);
        struct tm lt;
        time_t now = ts.tv_sec;
        localtime_r(&now, &lt);
        local_us = ((int64_t)ts.tv_sec + lt.tm_gmtoff) * 1000000 + ts.tv_nsec / 1000;
    }
    s.clock_base_us = local_us - (int64_t)PcClockPeek();
    s.clock_offset_us = 0;
    // The CD-ROM extension's drive (the multiplex answer names the same).
    s.cdrom_drive = 0;
    if (const char* v = PcProfileValue("dos", "CDROM")) {
        char c = (char)(v[0] & ~0x20);
        if (c >= 'A' && c <= 'Z') s.cdrom_drive = (uint8_t)(c - 'A' + 1);
    }
    // The arena ends where the BIOS says conventional memory ends.
    uint16_t kb = PcPeek16(0x413);
    s.arena_end = PC_DOS_ARENA_END;
    if (kb >= 64 && kb < 640) s.arena_end = (uint16_t)(kb * 64);
    DosArena a{PcM()->conv, PC_DOS_ARENA_SEG, s.arena_end};
    DosArenaInit(&a);
}

void PcDosInit(int boot) {
    if (boot) Boot();
    PcRegisterService(0x21, Int21);
    DosBreakRegister();
}

void PcDosProcessStart(void) {
    g_boot = PcM()->dos.boot_id;
    g_pid = PcSelfPid();
    g_own_psp = PcCurrentPsp();
    DosConsoleReset();
    DosFilesProcessStart();
    DosDirProcessStart();
}

void PcDosProcessEnd(void) {
    DosConsoleFlush();
    DosFilesProcessEnd();
    g_boot = 0;
}
