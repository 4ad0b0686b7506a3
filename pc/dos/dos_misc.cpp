// int 21h: date and time, version, break and boot-drive queries, interrupt
// vectors, and the character functions of the console.
#include <string.h>

#include "calendar.h"
#include "dos_impl.h"
#include "machine.h"

// ---- the calendar ----

int64_t DosDaysFromCivil(int y, int m, int d) {
    return PcDaysFromCivil(y, (unsigned)m, (unsigned)d);
}

void DosCivilFromDays(int64_t z, int* y, int* m, int* d) {
    int64_t yy;
    unsigned mm, dd;
    PcCivilFromDays(z, &yy, &mm, &dd);
    *y = (int)yy;
    *m = (int)mm;
    *d = (int)dd;
}

static int DaysInMonth(int y, int m) {
    static const int k[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) return 29;
    return k[m - 1];
}

constexpr int64_t kDayUs = 86400LL * 1000000;

// DOS counts the time of day in timer ticks, so its clock moves only when the
// timer ticks (about every 55 ms, the hundredths by 5 or 6), never between.
int64_t DosLocalMicros(void) {
    PcDosShared& s = PcM()->dos;
    const uint64_t ticks = (uint64_t)((long double)PcClockMicros() * 1193182.0L / 65536.0L / 1e6L);
    const int64_t us = (int64_t)((long double)ticks * 65536.0L * 1e6L / 1193182.0L);
    return s.clock_base_us + us + s.clock_offset_us;
}

static void Split(int64_t local_us, DosDateTime* t) {
    int64_t days = local_us / kDayUs;
    int64_t tod = local_us % kDayUs;
    if (tod < 0) {
        tod += kDayUs;
        --days;
    }
    DosCivilFromDays(days, &t->year, &t->month, &t->day);
    t->weekday = (int)(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
    int64_t cs = tod / 10000;                   // hundredths of the day
    t->hundredths = (int)(cs % 100);
    t->second = (int)(cs / 100 % 60);
    t->minute = (int)(cs / 6000 % 60);
    t->hour = (int)(cs / 360000);
}

void DosNow(DosDateTime* t) { Split(DosLocalMicros(), t); }

int64_t DosNowUnix(void) {
    DosDateTime t;
    DosNow(&t);
    const uint16_t date = (uint16_t)((t.year - 1980) << 9 | t.month << 5 | t.day);
    const uint16_t time = (uint16_t)(t.hour << 11 | t.minute << 5 | t.second / 2);
    return DosUnixOf(date, time);
}

// ---- the functions ----

static void GetVector(uint8_t n, uint16_t* seg, uint16_t* off) {
    *off = PcPeek16((uint32_t)n * 4);
    *seg = PcPeek16((uint32_t)n * 4 + 2);
}

static void SetVector(uint8_t n, uint16_t seg, uint16_t off) {
    PcPoke16((uint32_t)n * 4, off);
    PcPoke16((uint32_t)n * 4 + 2, seg);
}

static int ReadStdin(uint8_t* c) {
    if (DosHandleIsCon(0)) {
        *c = DosConsoleGetKey();
        return 1;
    }
    int32_t n = DosHandleRead(0, c, 1);
    return n == 1;
}

static void WriteStdout(const void* p, uint32_t n) { DosHandleWrite(1, p, n); }

// A read that looks for Ctrl-C: a ^C typed at the console raises int 23h and,
// when the program goes on, the read waits for the next key.
static void ReadChecked(const PcRegs* r, uint8_t* c) {
    for (;;) {
        if (!ReadStdin(c)) return;
        if (*c != 0x03 || !DosHandleIsCon(0)) return;
        DosRaiseBreak(r);
    }
}

int DosMiscInt21(PcRegs* r, int real) {
    PcDosShared& s = PcM()->dos;
    switch (r->ah) {
        case 0x01: {  // read a character with echo
            uint8_t c = 0;
            ReadChecked(r, &c);
            if (c) WriteStdout(&c, 1);
            r->al = c;
            return 1;
        }
        case 0x02: {  // write the character in DL
            uint8_t c = r->dl;
            WriteStdout(&c, 1);
            r->al = c;
            return 1;
        }
        case 0x06:  // direct console: DL = FFh input without wait, else output
            if (r->dl == 0xFF) {
                if (DosHandleIsCon(0) ? DosConsoleKeyReady() : 1) {
                    uint8_t c = 0;
                    if (!ReadStdin(&c)) {
                        r->eflags |= PC_FLAG_ZF;
                        r->al = 0;
                        return 1;
                    }
                    r->al = c;
                    r->eflags &= ~PC_FLAG_ZF;
                } else {
                    r->al = 0;
                    r->eflags |= PC_FLAG_ZF;
                }
            } else {
                uint8_t c = r->dl;
                WriteStdout(&c, 1);
                r->al = c;
            }
            return 1;
        case 0x07: {  // read a character, no echo (Ctrl-C too)
            uint8_t c = 0;
            ReadStdin(&c);
            r->al = c;
            return 1;
        }
        case 0x08: {
            uint8_t c = 0;
            ReadChecked(r, &c);
            r->al = c;
            return 1;
        }
        case 0x09: {  // write a string ending in '$'
            // As far as RAM goes, 64 KB at most.
            const uint32_t lim = PcArgRoom(real, r->ds, r->edx, 0x10000);
            const uint8_t* p = (const uint8_t*)PcArgBuf(real, r->ds, r->edx, lim);
            if (!p) return 1;
            uint32_t n = 0;
            while (n < lim && p[n] != '$') ++n;
            WriteStdout(p, n);
            r->al = '$';
            return 1;
        }
        case 0x0A: {  // buffered keyboard input
            // The whole buffer in RAM (the size byte, the count, then as many
            // bytes as the size says), else nothing is read.
            const uint8_t* max = (const uint8_t*)PcArgBuf(real, r->ds, r->edx, 1);
            uint8_t* p = max ? (uint8_t*)PcArgBuf(real, r->ds, r->edx, *max + 2u) : nullptr;
            if (p) DosConsoleBufferedInput(p);
            return 1;
        }
        case 0x0B:  // input status
            r->al = (DosHandleIsCon(0) ? DosConsoleKeyReady() : 1) ? 0xFF : 0x00;
            return 1;
        case 0x0C: {  // flush input, then a read function
            uint8_t f = r->al;
            DosConsoleFlushInput();
            if (f == 0x01 || f == 0x06 || f == 0x07 || f == 0x08 || f == 0x0A) {
                r->ah = f;
                if (f == 0x06 && r->dl != 0xFF) r->dl = 0xFF;
                return DosMiscInt21(r, real);
            }
            r->al = 0;
            return 1;
        }
        case 0x0D:  // disk reset: files are written through
            return 1;
        case 0x25:
            if (real) {
                SetVector(r->al, r->ds, r->dx);
            } else if (r->ds) {
                SetVector(r->al, r->ds, r->dx);
            } else {
                // A flat address of conventional memory.
                SetVector(r->al, (uint16_t)(r->edx >> 4), (uint16_t)(r->edx & 15));
            }
            return 1;
        case 0x35: {
            uint16_t seg, off;
            GetVector(r->al, &seg, &off);
            r->es = seg;
            r->ebx = off;
            return 1;
        }
        case 0x2A: {
            DosDateTime t;
            DosNow(&t);
            r->cx = (uint16_t)t.year;
            r->dh = (uint8_t)t.month;
            r->dl = (uint8_t)t.day;
            r->al = (uint8_t)t.weekday;
            return 1;
        }
        case 0x2B: {
            int y = r->cx, m = r->dh, d = r->dl;
            if (y < 1980 || y > 2099 || m < 1 || m > 12 || d < 1 || d > DaysInMonth(y, m)) {
                r->al = 0xFF;
                return 1;
            }
            int64_t now = DosLocalMicros();
            int64_t tod = ((now % kDayUs) + kDayUs) % kDayUs;
            int64_t want = DosDaysFromCivil(y, m, d) * kDayUs + tod;
            s.clock_offset_us += want - now;
            r->al = 0;
            return 1;
        }
        case 0x2C: {
            DosDateTime t;
            DosNow(&t);
            r->ch = (uint8_t)t.hour;
            r->cl = (uint8_t)t.minute;
            r->dh = (uint8_t)t.second;
            r->dl = (uint8_t)t.hundredths;
            return 1;
        }
        case 0x2D: {
            if (r->ch > 23 || r->cl > 59 || r->dh > 59 || r->dl > 99) {
                r->al = 0xFF;
                return 1;
            }
            int64_t now = DosLocalMicros();
            int64_t tod = ((now % kDayUs) + kDayUs) % kDayUs;
            int64_t want =
                ((int64_t)r->ch * 3600 + r->cl * 60 + r->dh) * 1000000 + (int64_t)r->dl * 10000;
            s.clock_offset_us += want - tod;
            r->al = 0;
            return 1;
        }
        case 0x2E: s.verify_flag = r->al ? 1 : 0; return 1;
        case 0x54: r->al = s.verify_flag; return 1;
        case 0x30: {
            uint8_t sub = r->al;
            r->al = s.version_major;
            r->ah = s.version_minor;
            r->bh = sub == 1 ? 0x00 : 0xFF;  // version flag, or the OEM number
            r->bl = 0;
            r->cx = 0;
            return 1;
        }
        case 0x33:
            switch (r->al) {
                case 0x00: r->dl = s.break_flag; return 1;
                case 0x01: s.break_flag = r->dl ? 1 : 0; return 1;
                case 0x02: {
                    uint8_t old = s.break_flag;
                    s.break_flag = r->dl ? 1 : 0;
                    r->dl = old;
                    return 1;
                }
                case 0x05: r->dl = s.boot_drive; return 1;
                case 0x06:
                    r->bl = s.version_major;
                    r->bh = s.version_minor;
                    r->dl = 0;
                    r->dh = 0;
                    return 1;
                default: r->al = 0xFF; return 1;
            }
    }
    return 0;
}
