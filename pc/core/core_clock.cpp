// PC time, the BIOS tick count and the clock BIOS (int 1Ah).
//
// PC time runs from power-on. With the real clock it is the host's monotonic
// clock; with the virtual clock it moves only when a script or test advances
// it, and by a fixed step at each clock read, so that busy waits on the clock
// end at once and runs repeat exactly.
//
// The time of day is the DOS layer's: local time at power-on plus PC time
// plus the offset that setting the date or time leaves. The BIOS tick count
// (ticks since midnight, 40:6Ch) and the real-time clock are views of it.
#include <time.h>

#include "machine.h"

namespace {
constexpr int64_t kDayUs = 86400LL * 1000000;
// The exact rate gives about 1573042.7 ticks in 24 hours, slightly more than this, so counts taken
// in the last moments of a day are clamped to kTicksPerDay - 1.
constexpr uint32_t kTicksPerDay = 0x1800B0;

int64_t NowNs() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (int64_t)ts.tv_sec * 1000000000 + ts.tv_nsec;
}

int64_t LocalUs(uint64_t pc_us) {
    const PcDosShared& s = PcM()->dos;
    return s.clock_base_us + (int64_t)pc_us + s.clock_offset_us;
}

// Division in C++ truncates toward zero; this rounds down, so that a moment before 1970 still
// falls in the right day with a time of day that is not negative. FloorDiv(-1, 400) is -1, where
// -1 / 400 is 0.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Rounds down to whole ticks: 3600 s gives 65543.4, so 65543.
uint32_t TicksOfUs(int64_t tod_us) {
    return (uint32_t)((long double)tod_us * 1193182.0L / 65536.0L / 1e6L);
}

uint8_t Bcd(int v) { return (uint8_t)((v / 10) << 4 | (v % 10)); }
int FromBcd(uint8_t b) { return (b >> 4) * 10 + (b & 15); }

// Civil date of a day number (days since 1970-01-01) and back.
void CivilOf(int64_t days, int* y, int* m, int* d) {
    // Counts from 0000-03-01 instead, so that a leap day is the last day of its year and the month
    // arithmetic needs no leap case.
    days += 719468;
    const int64_t era = FloorDiv(days, 146097);
    const int64_t doe = days - era * 146097;
    // The terms take out the leap days before the division by 365. For 2040-02-29 (day 25626) doe
    // is 14609, and (14609 - 10) / 365 gives year 39 of the era.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March as 0, and five of them from March on hold 153 days. Day 365 of the
    // year gives month 11, February, which belongs to the next civil year.
    const int64_t mp = (5 * doy + 2) / 153;
    *d = (int)(doy - (153 * mp + 2) / 5 + 1);
    *m = (int)(mp < 10 ? mp + 3 : mp - 9);
    *y = (int)(yoe + era * 400 + (*m <= 2));
}

int64_t DaysOf(int y, int m, int d) {
    y -= m <= 2;
    const int64_t era = FloorDiv(y, 400);
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// Moves only the offset, never PC time, so intervals measured in PC time are not disturbed. It
// peeks, because a clock read would step the virtual clock.
void SetLocal(int64_t want_local_us) {
    PcDosShared& s = PcM()->dos;
    s.clock_offset_us += want_local_us - LocalUs(PcClockPeek());
}

void Int1A(PcRegs* r, int real) {
    uint8_t* bda = PcM()->conv + 0x400;
    switch (r->ah) {
        case 0x00: {
            PcClockMicros();  // a clock read: the virtual clock steps
            // Must come before the flag at 40:70h is read, since this is what raises it when
            // midnight has passed.
            PcBiosRefreshTicks();
            const uint32_t t = PcBiosTicksOfDay();
            r->cx = (uint16_t)(t >> 16);
            r->dx = (uint16_t)t;
            r->al = bda[0x70];
            // Reading the flag clears it, so one midnight is reported to one caller only.
            bda[0x70] = 0;
            PcWaitPoint();
            return;
        }
        case 0x01: {
            const int64_t local = LocalUs(PcClockPeek());
            const int64_t day = FloorDiv(local, kDayUs);
            uint32_t t = (uint32_t)r->cx << 16 | r->dx;
            if (t >= kTicksPerDay) t = kTicksPerDay - 1;
            // The inverse of TicksOfUs, put on the current day: setting the count leaves the date
            // alone.
            SetLocal(day * kDayUs + (int64_t)((long double)t * 65536.0L * 1e6L / 1193182.0L));
            PcBiosRefreshTicks();
            // Cleared after the refresh, which may itself have raised the flag; setting the count
            // leaves no midnight pending.
            bda[0x70] = 0;
            return;
        }
        case 0x02: {
            const int64_t tod =
                LocalUs(PcClockMicros()) - FloorDiv(LocalUs(PcClockPeek()), kDayUs) * kDayUs;
            const int64_t sec = tod / 1000000;
            r->ch = Bcd((int)(sec / 3600));
            r->cl = Bcd((int)(sec / 60 % 60));
            r->dh = Bcd((int)(sec % 60));
            r->dl = 0;
            r->eflags &= ~PC_FLAG_CF;
            return;
        }
        case 0x03: {
            const int h = FromBcd(r->ch), mi = FromBcd(r->cl), se = FromBcd(r->dh);
            // Refused before SetLocal, so a bad time leaves the clock as it was.
            if (h > 23 || mi > 59 || se > 59) {
                r->eflags |= PC_FLAG_CF;
                return;
            }
            const int64_t local = LocalUs(PcClockPeek());
            const int64_t day = FloorDiv(local, kDayUs);
            SetLocal(day * kDayUs + ((int64_t)h * 3600 + mi * 60 + se) * 1000000);
            r->eflags &= ~PC_FLAG_CF;
            return;
        }
        case 0x04: {
            int y, m, d;
            CivilOf(FloorDiv(LocalUs(PcClockPeek()), kDayUs), &y, &m, &d);
            // Century and year go in separate registers: 2040 is CH 20h, CL 40h.
            r->ch = Bcd(y / 100 % 100);
            r->cl = Bcd(y % 100);
            r->dh = Bcd(m);
            r->dl = Bcd(d);
            r->eflags &= ~PC_FLAG_CF;
            return;
        }
        case 0x05: {
            const int y = FromBcd(r->ch) * 100 + FromBcd(r->cl), m = FromBcd(r->dh),
                      d = FromBcd(r->dl);
            if (m < 1 || m > 12 || d < 1 || d > 31) {
                r->eflags |= PC_FLAG_CF;
                return;
            }
            const int64_t local = LocalUs(PcClockPeek());
            // The time of day is kept, so that only the date changes.
            const int64_t tod = local - FloorDiv(local, kDayUs) * kDayUs;
            SetLocal(DaysOf(y, m, d) * kDayUs + tod);
            r->eflags &= ~PC_FLAG_CF;
            return;
        }
        default: return;
    }
}
}  // namespace

void PcClockInit(int virtual_clock, uint32_t step_us) {
    PcCoreShared& c = PcM()->core;
    c.virtual_clock = virtual_clock ? 1 : 0;
    c.clock_step_us = step_us ? step_us : 1000;
    c.virtual_us = 0;
    c.real_base_ns = NowNs();
    // Marks that no day has been seen yet, so the first refresh cannot report a midnight.
    c.last_day = INT64_MIN;
}

uint64_t PcClockPeek(void) {
    PcMachine* m = PcM();
    if (!m) return 0;
    if (m->core.virtual_clock) return __atomic_load_n(&m->core.virtual_us, __ATOMIC_ACQUIRE);
    return (uint64_t)(NowNs() - m->core.real_base_ns) / 1000;
}

// The virtual clock answers the time after its step, so with a 500 us step two reads in a row
// differ by 500.
uint64_t PcClockMicros(void) {
    PcMachine* m = PcM();
    if (!m) return 0;
    if (m->core.virtual_clock)
        return __atomic_add_fetch(&m->core.virtual_us, (uint64_t)m->core.clock_step_us,
                                  __ATOMIC_ACQ_REL);
    return PcClockPeek();
}

void PcClockAdvance(uint64_t micros) {
    PcMachine* m = PcM();
    if (m && m->core.virtual_clock)
        __atomic_add_fetch(&m->core.virtual_us, micros, __ATOMIC_ACQ_REL);
}

namespace {
// The step of a grant taken at one wait point: small beside a timer tick.
constexpr uint64_t kGrantStepUs = 10000;
}  // namespace

void PcClockPace(int on) {
    PcMachine* m = PcM();
    if (!m) return;
    // Drops what is left of an earlier grant before pacing is switched, so it cannot be spent in
    // the new run.
    __atomic_store_n(&m->core.granted_us, 0ull, __ATOMIC_RELEASE);
    __atomic_store_n(&m->core.paced, on && m->core.virtual_clock ? 1u : 0u, __ATOMIC_RELEASE);
    PcClockRelease();
}

void PcClockRelease(void) {
    if (!PcM()) return;
    __atomic_add_fetch(&PcM()->core.release, 1u, __ATOMIC_ACQ_REL);
    PcRingForeground();
}

int PcClockPaced(void) { return PcM() && __atomic_load_n(&PcM()->core.paced, __ATOMIC_ACQUIRE); }

// Replaces what is left of the previous grant; it does not add to it.
void PcClockGrant(uint64_t micros) {
    if (PcM()) __atomic_store_n(&PcM()->core.granted_us, micros, __ATOMIC_RELEASE);
}

uint64_t PcClockGranted(void) {
    return PcM() ? __atomic_load_n(&PcM()->core.granted_us, __ATOMIC_ACQUIRE) : 0;
}

// Spends one step of the grant: 25000 us go as 10000, 10000 and 5000, then it answers 0.
int PcClockTakeGrant(void) {
    if (!PcClockPaced()) return 0;
    uint64_t* g = &PcM()->core.granted_us;
    uint64_t have = __atomic_load_n(g, __ATOMIC_ACQUIRE);
    for (;;) {
        if (!have) return 0;
        const uint64_t take = have < kGrantStepUs ? have : kGrantStepUs;
        // A failed exchange reloads have, so the loop tries again with the current remainder and
        // no part of a grant is spent twice.
        if (__atomic_compare_exchange_n(g, &have, have - take, false, __ATOMIC_ACQ_REL,
                                        __ATOMIC_ACQUIRE)) {
            PcClockAdvance(take);
            return 1;
        }
    }
}

uint32_t PcBiosTicksOfDay(void) {
    if (!PcM()) return 0;
    const int64_t local = LocalUs(PcClockPeek());
    const int64_t tod = local - FloorDiv(local, kDayUs) * kDayUs;
    uint32_t t = TicksOfUs(tod);
    return t < kTicksPerDay ? t : kTicksPerDay - 1;
}

void PcBiosRefreshTicks(void) {
    PcMachine* m = PcM();
    if (!m) return;
    const int64_t day = FloorDiv(LocalUs(PcClockPeek()), kDayUs);
    // Only a later day raises the flag; it is set, not counted, so several days passed at once
    // still read as 1.
    if (m->core.last_day != INT64_MIN && day > m->core.last_day) m->conv[0x470] = 1;
    m->core.last_day = day;
    const uint32_t t = PcBiosTicksOfDay();
    uint8_t* p = m->conv + 0x46C;
    p[0] = (uint8_t)t;
    p[1] = (uint8_t)(t >> 8);
    p[2] = (uint8_t)(t >> 16);
    p[3] = (uint8_t)(t >> 24);
}

void PcClockRegister(void) { PcRegisterService(0x1A, Int1A); }

// Widened before multiplying, as more than 4294967 ms would overflow 32 bits in microseconds.
void PcTestAdvanceClock(uint32_t ms) { PcClockAdvance((uint64_t)ms * 1000); }
