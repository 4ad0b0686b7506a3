// Time of the C runtime: the DOS clock is local time; TZ says how far that is
// from UTC, read the way the DOS compiler's library reads it.
#include <stdio.h>

#include "calendar.h"
#include "crt_local.h"

// Converts between UTC seconds since 1970, calendar records and text, with the DOS clock as the
// source of local time. ReadTz turns TZ into shared zone state: names, offsets in seconds west of
// UTC, and two daylight-saving rules. The local conversions call it first, then InDst picks the
// offset and Breakdown splits the shifted seconds into fields. dos_gmtime and dos_localtime return
// the same static record, so a caller must copy it before the next conversion.
long dos_timezone = 5 * 3600;
int dos_daylight = 1;
static char g_stdname[16] = "EST", g_dstname[16] = "EDT";
char* dos_tzname[2] = {g_stdname, g_dstname};

namespace {

// A daylight-saving transition: kind 'M' (month, week 1-5, weekday), 'J'
// (day 1-365 ignoring 29 February) or 'D' (day 0-365).
struct Rule {
    char kind;
    int month, week, wday, day;
    long secs;  // local time of day
};
long g_dst_offset = 4 * 3600;  // seconds west of UTC while daylight saving
Rule g_start{'M', 4, 1, 0, 0, 7200}, g_end{'M', 10, 5, 0, 0, 7200};
char g_last_tz[64];
bool g_tz_read;

int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) { return PcDaysFromCivil(y, m, d); }

void CivilFromDays(int64_t z, int64_t* y, unsigned* m, unsigned* d) { PcCivilFromDays(z, y, m, d); }

bool IsLeap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Rounds down where C++ rounds toward zero: FloorDiv(-1, 86400) is -1, so a moment just before
// 1970 falls on 31 December 1969.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// [+|-]hh[:mm[:ss]] in seconds; p advances.
bool ParseOffset(const char*& p, long* out) {
    // Positive is west of UTC: "-5:45" gives -(5 * 3600 + 45 * 60) = -20700, a zone to the east.
    int sign = 1;
    if (*p == '+' || *p == '-') sign = *p++ == '-' ? -1 : 1;
    if (*p < '0' || *p > '9') return false;
    // Counted wide and bounded, so that no text of digits overflows; the
    // bound leaves room for the daylight-saving hour.
    const int64_t kDigitsMax = 1000000000000LL, kOffsetMax = 2000000000;
    int64_t h = 0, m = 0, s = 0;
    auto number = [&p, kDigitsMax](int64_t& v) {
        while (*p >= '0' && *p <= '9') {
            // Digits past the bound are dropped but still consumed, so p ends after the number; v
            // stays below 10^13 and hours times 3600 still fits 64 bits.
            if (v < kDigitsMax) v = v * 10 + (*p - '0');
            p++;
        }
    };
    number(h);
    if (*p == ':') {
        p++;
        number(m);
        if (*p == ':') {
            p++;
            number(s);
        }
    }
    int64_t v = h * 3600 + m * 60 + s;
    if (v > kOffsetMax) v = kOffsetMax;
    *out = (long)(sign * v);
    return true;
}

// Takes letters, or a name in angle brackets that may hold digits and signs: "<+09>-9" gives "+09"
// and leaves p at "-9". A name too long for out is cut, but p still passes all of it. An empty
// name fails.
bool ParseName(const char*& p, char* out, size_t size) {
    size_t n = 0;
    if (*p == '<') {
        p++;
        while (*p && *p != '>') {
            if (n + 1 < size) out[n++] = *p;
            p++;
        }
        if (*p == '>') p++;
    } else {
        while ((*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z')) {
            if (n + 1 < size) out[n++] = *p;
            p++;
        }
    }
    out[n] = 0;
    return n > 0;
}

int ParseNum(const char*& p) {
    int v = 0;
    while (*p >= '0' && *p <= '9') v = v * 10 + (*p++ - '0');
    return v;
}

// Reads one transition and leaves p after it. On failure r may be partly filled. Without "/time"
// the change comes at 02:00, 7200 seconds.
bool ParseRule(const char*& p, Rule* r) {
    r->secs = 7200;
    if (*p == 'M') {
        p++;
        r->kind = 'M';
        r->month = ParseNum(p);
        if (*p++ != '.') return false;
        r->week = ParseNum(p);
        if (*p++ != '.') return false;
        r->wday = ParseNum(p);
        if (r->month < 1 || r->month > 12 || r->week < 1 || r->week > 5 || r->wday > 6)
            return false;
    } else if (*p == 'J') {
        p++;
        r->kind = 'J';
        r->day = ParseNum(p);
        if (r->day < 1 || r->day > 365) return false;
    } else if (*p >= '0' && *p <= '9') {
        r->kind = 'D';
        r->day = ParseNum(p);
        if (r->day > 365) return false;
    } else {
        return false;
    }
    if (*p == '/') {
        p++;
        if (!ParseOffset(p, &r->secs)) return false;
    }
    return true;
}

void ReadTz() {
    const char* tz = dos_getenv("TZ");
    if (!tz || !*tz) tz = "EST5EDT";
    // Comparing the text lets each local conversion call this and still follow a TZ changed since
    // the last parse.
    if (g_tz_read && strcmp(tz, g_last_tz) == 0) return;
    g_tz_read = true;
    snprintf(g_last_tz, sizeof g_last_tz, "%s", tz);

    // Anything unreadable leaves UTC without daylight saving.
    dos_timezone = 0;
    dos_daylight = 0;
    strcpy(g_stdname, "UTC");
    g_dstname[0] = 0;
    const char* p = tz;
    char name[16];
    long off;
    // A name without an offset, such as "ABC", keeps the UTC defaults set above.
    if (!ParseName(p, name, sizeof name) || !ParseOffset(p, &off)) return;
    strcpy(g_stdname, name);
    dos_timezone = off;
    if (!ParseName(p, name, sizeof name)) return;
    strcpy(g_dstname, name);
    dos_daylight = 1;
    // Daylight time is one hour less west unless TZ gives its own offset: EST5EDT has 18000 and
    // 14400.
    g_dst_offset = off - 3600;
    if (*p && *p != ',') {
        long d;
        if (ParseOffset(p, &d)) g_dst_offset = d;
    }
    g_start = Rule{'M', 4, 1, 0, 0, 7200};
    g_end = Rule{'M', 10, 5, 0, 0, 7200};
    if (*p == ',') {
        p++;
        Rule s, e;
        // Both rules are read into locals and stored together, so one bad rule keeps the default
        // pair.
        if (ParseRule(p, &s) && *p == ',' && ParseRule(++p, &e)) {
            g_start = s;
            g_end = e;
        }
    }
}

// Seconds from 1 January of year (local) to the rule's moment.
int64_t RuleSeconds(const Rule& r, int64_t year) {
    int64_t jan1 = DaysFromCivil(year, 1, 1), day;
    if (r.kind == 'J') {
        day = r.day - 1;
        // Kind 'J' gives 1 March the number 60 in each year: index 59 in a common year, moved to
        // 60 in a leap year to step over 29 February.
        if (IsLeap(year) && r.day >= 60) day++;
    } else if (r.kind == 'D') {
        day = r.day;
    } else {
        static const int mdays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        int64_t first = DaysFromCivil(year, (unsigned)r.month, 1);
        int wd1 = (int)((first % 7 + 11) % 7);  // 1970-01-01 was a Thursday
        // First matching weekday, then whole weeks on. For the last Sunday of October 1998 the 1st
        // is a Thursday (wd1 = 4): 1 + 3 + 28 = 32 is past 31, so the loop steps back to 25.
        int64_t dom = 1 + (r.wday - wd1 + 7) % 7 + (r.week - 1) * 7;
        int len = mdays[r.month - 1] + (r.month == 2 && IsLeap(year));
        while (dom > len) dom -= 7;
        day = first + dom - 1 - jan1;
    }
    return day * 86400 + r.secs;
}

bool InDst(int64_t utc) {
    if (!dos_daylight) return false;
    int64_t y;
    unsigned m, d;
    // The year is taken in standard time, since near New Year the UTC year can differ from the
    // local one whose rules apply.
    CivilFromDays(FloorDiv(utc - dos_timezone, 86400), &y, &m, &d);
    int64_t jan1 = DaysFromCivil(y, 1, 1) * 86400;
    int64_t start = jan1 + RuleSeconds(g_start, y) + dos_timezone;  // given in standard time
    int64_t end = jan1 + RuleSeconds(g_end, y) + g_dst_offset;      // given in daylight time
    // When start comes after end, as in the southern hemisphere, daylight time spans New Year and
    // covers both ends of the year.
    if (start < end) return utc >= start && utc < end;
    return utc >= start || utc < end;
}

// Splits seconds that the caller has already shifted to the wanted zone. Rounding down keeps secs
// within 0-86399: t = -18000 gives day -1 and 68400 seconds, 19:00 on 31 December 1969. tm_isdst
// is cleared, so dos_localtime sets it afterwards.
void Breakdown(int64_t t, dos_tm* tm) {
    int64_t days = FloorDiv(t, 86400), secs = t - days * 86400;
    int64_t y;
    unsigned m, d;
    CivilFromDays(days, &y, &m, &d);
    tm->tm_year = (int)(y - 1900);
    tm->tm_mon = (int)m - 1;
    tm->tm_mday = (int)d;
    tm->tm_hour = (int)(secs / 3600);
    tm->tm_min = (int)(secs / 60 % 60);
    tm->tm_sec = (int)(secs % 60);
    tm->tm_wday = (int)((days % 7 + 11) % 7);
    tm->tm_yday = (int)(days - DaysFromCivil(y, 1, 1));
    tm->tm_isdst = 0;
}

dos_tm g_tm;

}  // namespace

void dos_tzset(void) { ReadTz(); }

// Makes the next ReadTz parse again even if TZ still holds the same text.
void CrtResetTime(void) { g_tz_read = false; }

struct dos_tm* dos_gmtime(const dos_time_t* t) {
    Breakdown(*t, &g_tm);
    return &g_tm;
}

struct dos_tm* dos_localtime(const dos_time_t* t) {
    ReadTz();
    bool dst = InDst(*t);
    Breakdown(*t - (dst ? g_dst_offset : dos_timezone), &g_tm);
    g_tm.tm_isdst = dst ? 1 : 0;
    return &g_tm;
}

dos_time_t dos_mktime(struct dos_tm* tm) {
    ReadTz();
    // Normalise month into the year, then count everything else in seconds.
    int64_t mon = tm->tm_mon, year = (int64_t)tm->tm_year + 1900;
    // Month -1 of 2000 becomes month 11 of 1999. The other fields need no such step, as they carry
    // by themselves in the sum.
    year += FloorDiv(mon, 12);
    mon -= FloorDiv(mon, 12) * 12;
    int64_t local = (DaysFromCivil(year, (unsigned)mon + 1, 1) + tm->tm_mday - 1) * 86400 +
                    (int64_t)tm->tm_hour * 3600 + (int64_t)tm->tm_min * 60 + tm->tm_sec;
    // tm_isdst says which of the two readings of a local time is meant; when
    // negative the zone's rules decide.
    int64_t utc = local + dos_timezone;
    // With negative tm_isdst, an hour that occurs twice when daylight time ends is taken as
    // daylight time, because one reading inside the daylight period is enough.
    if (dos_daylight) {
        if (tm->tm_isdst > 0)
            utc = local + g_dst_offset;
        else if (tm->tm_isdst < 0 && (InDst(utc) || InDst(local + g_dst_offset)))
            utc = local + g_dst_offset;
    }
    // The compiler's time is an unsigned 32-bit count: a moment it cannot
    // hold fails and leaves the record as it was.
    if (utc < 0 || utc > (int64_t)DOS_TIME_MAX) return (dos_time_t)-1;
    dos_tm* out = dos_localtime(&utc);
    *tm = *out;
    return utc;
}

// Reads date, time and date again, because a date from before midnight paired with a time from
// after it would be nearly a day early. DOS answers in local time without saying whether daylight
// saving holds, so tm_isdst is -1 and dos_mktime decides.
dos_time_t dos_time(dos_time_t* t) {
    PcRegs d{}, h{}, d2{};
    d.ah = 0x2A;
    CrtDos(d);
    h.ah = 0x2C;
    CrtDos(h);
    d2.ah = 0x2A;
    CrtDos(d2);
    if (d2.cx != d.cx || d2.dx != d.dx) {  // midnight passed between the calls
        d = d2;
        h = PcRegs{};
        h.ah = 0x2C;
        CrtDos(h);
    }
    dos_tm tm{};
    tm.tm_year = d.cx - 1900;
    tm.tm_mon = d.dh - 1;
    tm.tm_mday = d.dl;
    tm.tm_hour = h.ch;
    tm.tm_min = h.cl;
    tm.tm_sec = h.dh;
    tm.tm_isdst = -1;
    dos_time_t v = dos_mktime(&tm);
    if (t) *t = v;
    return v;
}

static const char* const kDays[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                     "Thursday", "Friday", "Saturday"};
static const char* const kMonths[12] = {"January",   "February", "March",    "April",
                                        "May",       "June",     "July",     "August",
                                        "September", "October",  "November", "December"};

// Returns the length without the terminator, or 0 when the text does not fit; s must then not be
// used. Unknown conversions are copied with their percent sign, and a lone % at the end is
// dropped.
size_t dos_strftime(char* s, size_t max, const char* fmt, const struct dos_tm* tm) {
    size_t n = 0;
    auto put = [&](const char* text) {
        for (; *text; text++) {
            if (n + 1 >= max) return false;
            s[n++] = *text;
        }
        return true;
    };
    char tmp[64];
    // The remainder is made non-negative to stay inside the name tables: weekday -1 becomes 6.
    int wday = ((tm->tm_wday % 7) + 7) % 7, mon = ((tm->tm_mon % 12) + 12) % 12;
    for (const char* p = fmt; *p; p++) {
        if (*p != '%') {
            char one[2] = {*p, 0};
            if (!put(one)) return 0;
            continue;
        }
        p++;
        if (!*p) break;
        tmp[0] = 0;
        switch (*p) {
            case 'a': snprintf(tmp, sizeof tmp, "%.3s", kDays[wday]); break;
            case 'A': snprintf(tmp, sizeof tmp, "%s", kDays[wday]); break;
            case 'b':
            case 'h': snprintf(tmp, sizeof tmp, "%.3s", kMonths[mon]); break;
            case 'B': snprintf(tmp, sizeof tmp, "%s", kMonths[mon]); break;
            case 'c':
                snprintf(tmp, sizeof tmp, "%.3s %.3s %2d %02d:%02d:%02d %d", kDays[wday],
                         kMonths[mon], tm->tm_mday, tm->tm_hour, tm->tm_min, tm->tm_sec,
                         tm->tm_year + 1900);
                break;
            case 'd': snprintf(tmp, sizeof tmp, "%02d", tm->tm_mday); break;
            case 'D':
                snprintf(tmp, sizeof tmp, "%02d/%02d/%02d", mon + 1, tm->tm_mday,
                         (tm->tm_year + 1900) % 100);
                break;
            case 'e': snprintf(tmp, sizeof tmp, "%2d", tm->tm_mday); break;
            case 'H': snprintf(tmp, sizeof tmp, "%02d", tm->tm_hour); break;
            case 'I': snprintf(tmp, sizeof tmp, "%02d", (tm->tm_hour + 11) % 12 + 1); break;
            case 'j': snprintf(tmp, sizeof tmp, "%03d", tm->tm_yday + 1); break;
            case 'm': snprintf(tmp, sizeof tmp, "%02d", mon + 1); break;
            case 'M': snprintf(tmp, sizeof tmp, "%02d", tm->tm_min); break;
            case 'p': snprintf(tmp, sizeof tmp, "%s", tm->tm_hour < 12 ? "AM" : "PM"); break;
            case 'S': snprintf(tmp, sizeof tmp, "%02d", tm->tm_sec); break;
            // Days before the first Sunday are week 0. Sunday 2 January 2000 has yday 1 and wday
            // 0: (1 + 7 - 0) / 7 = 1, while %W, counting from Monday, gives (1 + 7 - 6) / 7 = 0.
            case 'U': snprintf(tmp, sizeof tmp, "%02d", (tm->tm_yday + 7 - wday) / 7); break;
            case 'W':
                snprintf(tmp, sizeof tmp, "%02d", (tm->tm_yday + 7 - (wday + 6) % 7) / 7);
                break;
            case 'w': snprintf(tmp, sizeof tmp, "%d", wday); break;
            case 'x':
                snprintf(tmp, sizeof tmp, "%02d/%02d/%02d", mon + 1, tm->tm_mday,
                         (tm->tm_year + 1900) % 100);
                break;
            case 'T':
            case 'X':
                snprintf(tmp, sizeof tmp, "%02d:%02d:%02d", tm->tm_hour, tm->tm_min, tm->tm_sec);
                break;
            case 'y': snprintf(tmp, sizeof tmp, "%02d", (tm->tm_year + 1900) % 100); break;
            case 'Y': snprintf(tmp, sizeof tmp, "%d", tm->tm_year + 1900); break;
            case 'Z':
                // The record may not come from dos_localtime, so the zone names may not have been
                // read yet.
                ReadTz();
                snprintf(tmp, sizeof tmp, "%s", dos_tzname[tm->tm_isdst > 0 ? 1 : 0]);
                break;
            case '%': strcpy(tmp, "%"); break;
            default: snprintf(tmp, sizeof tmp, "%%%c", *p); break;
        }
        if (!put(tmp)) return 0;
    }
    if (n >= max) return 0;
    s[n] = 0;
    return n;
}

// The text lives in one static buffer that the next call replaces; dos_ctime shares it.
char* dos_asctime(const struct dos_tm* tm) {
    static char buf[32];
    dos_strftime(buf, sizeof buf, "%a %b %e %H:%M:%S %Y\n", tm);
    return buf;
}

char* dos_ctime(const dos_time_t* t) { return dos_asctime(dos_localtime(t)); }
