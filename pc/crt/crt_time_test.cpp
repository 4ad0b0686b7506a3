// The C runtime's time over the zones the browser writes into TZ from its
// timezone setting and over the whole range of the compiler's unsigned
// 32-bit time (1970 to 2106).
#include <gtest/gtest.h>

#include <string>

#include "crt_machine_fixture.h"
#include "internal.h"
#include "pc/dosrt.h"

namespace {

// Checks zone parsing, the conversions both ways and dos_strftime against fixed values. Each test
// sets TZ through Zone, which also calls dos_tzset because some tests read dos_timezone directly,
// before a conversion has parsed the new text. Records from dos_localtime are copied at once, as
// the next conversion overwrites them. The zones used name no daylight time, so one offset holds
// all year.
struct CrtTime : CrtMachineTest {
    CrtTime() : CrtMachineTest("PATH=C:\\DOS\0") {}
    void Zone(const char* tz) {
        const std::string setting = std::string("TZ=") + tz;
        ASSERT_EQ(dos_putenv(setting.c_str()), 0);
        dos_tzset();
    }
};

// The browser's settings +0900, -0500, +0545, +0030 and -0030 as it writes
// them into TZ.
TEST_F(CrtTime, BrowserZoneTexts) {
    // TZ counts west as positive, the opposite of the browser's setting: +0900 is NQT-9 and gives
    // -32400 seconds.
    const struct {
        const char* tz;
        long west;
    } cases[] = {
        {"NQT-9", -9 * 3600}, {"NQT5", 5 * 3600}, {"NQT-5:45", -(5 * 3600 + 45 * 60)},
        {"NQT-0:30", -1800},  {"NQT0:30", 1800},
    };
    for (const auto& c : cases) {
        Zone(c.tz);
        EXPECT_EQ(dos_timezone, c.west) << c.tz;
        EXPECT_EQ(dos_daylight, 0) << c.tz;
        EXPECT_STREQ(dos_tzname[0], "NQT") << c.tz;
    }
}

// A zone of absurd hours (a setting of ten digits) is bounded, not
// overflowed, and the zone's time still converts both ways.
TEST_F(CrtTime, HugeZoneOffsetsAreBounded) {
    // NQT596523:14:07 comes to exactly 2147483647, the largest signed 32-bit value, and is still
    // cut to the bound; NQT555555 comes to 555555 * 3600 = 1999998000, just under it, and must
    // stay exact.
    const struct {
        const char* tz;
        long west;
    } cases[] = {
        {"NQT3333333:33", 2000000000L},           {"NQT-3333333:33", -2000000000L},
        {"NQT99999999999999999999", 2000000000L}, {"NQT0:99999999999999:99", 2000000000L},
        {"NQT596523:14:07", 2000000000L},         {"NQT555555", 1999998000L},
    };
    for (const auto& c : cases) {
        Zone(c.tz);
        EXPECT_EQ(dos_timezone, c.west) << c.tz;
        // Only the UTC moment has to fit the unsigned range. With 2000000000 seconds west, moment
        // 0 reads as a local date in 1906, and dos_mktime must still return 0.
        for (dos_time_t t : {0LL, 2000000000LL, 4294967295LL}) {
            dos_tm l = *dos_localtime(&t);
            const dos_time_t back = dos_mktime(&l);
            EXPECT_EQ(back, t) << c.tz << " " << t;
        }
    }
}

// Made with Python's datetime:
//   datetime.fromtimestamp(t, timezone(timedelta(minutes=east)))
// giving year, month - 1, day, hour, minute, second, weekday (Sunday 0) and
// day of the year - 1.
struct Moment {
    const char* tz;
    int64_t t;
    int f[8];
};
// Each zone meets the same five moments: 0; 00:59:59 UTC on the leap day of 2000; 2147483648, the
// first past a signed 32-bit count; 1 March 2100, after a February without a 29th; and 4294967295,
// the last that fits.
const Moment kMoments[] = {
    {"NQT-9", 0LL, {1970, 0, 1, 9, 0, 0, 4, 0}},
    {"NQT-9", 951785999LL, {2000, 1, 29, 9, 59, 59, 2, 59}},
    {"NQT-9", 2147483648LL, {2038, 0, 19, 12, 14, 8, 2, 18}},
    {"NQT-9", 4107542400LL, {2100, 2, 1, 9, 0, 0, 1, 59}},
    {"NQT-9", 4294967295LL, {2106, 1, 7, 15, 28, 15, 0, 37}},
    {"NQT5", 0LL, {1969, 11, 31, 19, 0, 0, 3, 364}},
    {"NQT5", 951785999LL, {2000, 1, 28, 19, 59, 59, 1, 58}},
    {"NQT5", 2147483648LL, {2038, 0, 18, 22, 14, 8, 1, 17}},
    {"NQT5", 4107542400LL, {2100, 1, 28, 19, 0, 0, 0, 58}},
    {"NQT5", 4294967295LL, {2106, 1, 7, 1, 28, 15, 0, 37}},
    {"NQT-5:45", 0LL, {1970, 0, 1, 5, 45, 0, 4, 0}},
    {"NQT-5:45", 951785999LL, {2000, 1, 29, 6, 44, 59, 2, 59}},
    {"NQT-5:45", 2147483648LL, {2038, 0, 19, 8, 59, 8, 2, 18}},
    {"NQT-5:45", 4107542400LL, {2100, 2, 1, 5, 45, 0, 1, 59}},
    {"NQT-5:45", 4294967295LL, {2106, 1, 7, 12, 13, 15, 0, 37}},
    {"NQT-0:30", 0LL, {1970, 0, 1, 0, 30, 0, 4, 0}},
    {"NQT-0:30", 951785999LL, {2000, 1, 29, 1, 29, 59, 2, 59}},
    {"NQT-0:30", 2147483648LL, {2038, 0, 19, 3, 44, 8, 2, 18}},
    {"NQT-0:30", 4107542400LL, {2100, 2, 1, 0, 30, 0, 1, 59}},
    {"NQT-0:30", 4294967295LL, {2106, 1, 7, 6, 58, 15, 0, 37}},
    {"NQT0:30", 0LL, {1969, 11, 31, 23, 30, 0, 3, 364}},
    {"NQT0:30", 951785999LL, {2000, 1, 29, 0, 29, 59, 2, 59}},
    {"NQT0:30", 2147483648LL, {2038, 0, 19, 2, 44, 8, 2, 18}},
    {"NQT0:30", 4107542400LL, {2100, 1, 28, 23, 30, 0, 0, 58}},
    {"NQT0:30", 4294967295LL, {2106, 1, 7, 5, 58, 15, 0, 37}},
};

TEST_F(CrtTime, LocalTimeAndBackOverTheWholeRange) {
    for (const Moment& m : kMoments) {
        Zone(m.tz);
        const dos_time_t t = m.t;
        const dos_tm l = *dos_localtime(&t);
        const int got[8] = {l.tm_year + 1900, l.tm_mon, l.tm_mday, l.tm_hour,
                            l.tm_min,         l.tm_sec, l.tm_wday, l.tm_yday};
        for (int i = 0; i < 8; i++) EXPECT_EQ(got[i], m.f[i]) << m.tz << " " << m.t << " #" << i;
        EXPECT_EQ(l.tm_isdst, 0);
        dos_tm back = l;
        EXPECT_EQ(dos_mktime(&back), t) << m.tz << " " << m.t;
    }
}

// Builds a record with mon counted from 0 and tm_isdst 0. Nothing is range-checked, so a test can
// pass 60 seconds or month 1284 to see them carry.
dos_tm Local(int year, int mon, int mday, int hour, int min, int sec) {
    dos_tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = mon;
    tm.tm_mday = mday;
    tm.tm_hour = hour;
    tm.tm_min = min;
    tm.tm_sec = sec;
    tm.tm_wday = 99;  // tells whether the record was normalised
    tm.tm_yday = 999;
    return tm;
}

TEST_F(CrtTime, MktimeFailsOutsideTheUnsignedRange) {
    // The zone shifts the accepted local range: in NQT-9 it runs from 09:00:00 on 1 January 1970
    // to 15:28:15 on 7 February 2106. 08:59:59 would be moment -1, the same value as the failure,
    // so the record check below tells them apart. The case of 24 * 365 * 107 hours is 3374352000
    // seconds, which needs 64-bit arithmetic.
    const struct {
        const char* tz;
        dos_tm tm;
        dos_time_t want;
    } cases[] = {
        {"NQT-9", Local(1970, 0, 1, 9, 0, 0), 0},
        {"NQT-9", Local(1970, 0, 1, 8, 0, 0), -1},
        {"NQT-9", Local(1970, 0, 1, 8, 59, 59), -1},
        {"NQT-9", Local(2106, 1, 7, 15, 28, 15), 4294967295LL},
        {"NQT-9", Local(2106, 1, 7, 15, 28, 16), -1},
        {"NQT-9", Local(2200, 0, 1, 0, 0, 0), -1},
        {"NQT-9", Local(1900, 0, 1, 0, 0, 0), -1},
        {"NQT5", Local(1969, 11, 31, 19, 0, 0), 0},
        {"NQT5", Local(1969, 11, 31, 18, 0, 0), -1},
        {"NQT5", Local(2106, 1, 7, 1, 28, 15), 4294967295LL},
        {"NQT5", Local(2106, 1, 7, 2, 0, 0), -1},
        {"NQT0:30", Local(1969, 11, 31, 23, 30, 0), 0},
        {"NQT0:30", Local(1969, 11, 31, 23, 0, 0), -1},
        {"NQT-5:45", Local(2106, 1, 7, 12, 13, 15), 4294967295LL},
        {"NQT-5:45", Local(2106, 1, 7, 12, 14, 15), -1},
        // Normalising fields that carry past either end.
        {"NQT-9", Local(1970, 0, 1, 9, 0, -1), -1},
        {"NQT-9", Local(1970, 0, 1, 9, 0, 60), 60},
        {"NQT-9", Local(2000, 12 * 107, 1, 0, 0, 0), -1},
        {"NQT-9", Local(2000, 0, 1, 24 * 365 * 107, 0, 0), -1},
    };
    for (const auto& c : cases) {
        Zone(c.tz);
        dos_tm tm = c.tm;
        EXPECT_EQ(dos_mktime(&tm), c.want)
            << c.tz << " " << c.tm.tm_year << "-" << c.tm.tm_mon << "-" << c.tm.tm_mday << " "
            << c.tm.tm_hour << ":" << c.tm.tm_min << ":" << c.tm.tm_sec;
        // Comparing the whole record shows that even the marks 99 and 999 survive a failure.
        if (c.want == -1) {
            EXPECT_EQ(memcmp(&tm, &c.tm, sizeof tm), 0) << "the record is left as it was";
        } else {
            EXPECT_NE(tm.tm_wday, 99) << "the record is normalised";
        }
    }
}

TEST_F(CrtTime, StrftimeTimeAndDate) {
    Zone("NQT-9");
    const dos_time_t t = 913978800;  // 1998-12-18 11:00:00 UTC, 20:00 here
    dos_tm tm = *dos_localtime(&t);
    // One-digit values show the zero padding.
    tm.tm_min = 5;
    tm.tm_sec = 7;
    const struct {
        const char* fmt;
        const char* want;
    } cases[] = {
        {"%T", "20:05:07"},
        {"%D", "12/18/98"},
        {"%D %T", "12/18/98 20:05:07"},
        {"%a %b %d %T", "Fri Dec 18 20:05:07"},
        {"%a, %d %b %Y %T GMT", "Fri, 18 Dec 1998 20:05:07 GMT"},
    };
    char buf[64];
    for (const auto& c : cases) {
        EXPECT_EQ(dos_strftime(buf, sizeof buf, c.fmt, &tm), strlen(c.want)) << c.fmt;
        EXPECT_STREQ(buf, c.want) << c.fmt;
    }
    // 2005: the two-digit year of %D; a short buffer gives 0.
    tm.tm_year = 105;
    // %D reads only month, day and year, so the weekday left from 1998 does not matter.
    tm.tm_mon = 0;
    tm.tm_mday = 2;
    EXPECT_EQ(dos_strftime(buf, sizeof buf, "%D", &tm), 8u);
    EXPECT_STREQ(buf, "01/02/05");
    // "20:05:07" has 8 characters and needs a ninth byte for the terminator, so 8 bytes fail and 9
    // just suffice.
    EXPECT_EQ(dos_strftime(buf, 8, "%T", &tm), 0u);
    EXPECT_EQ(dos_strftime(buf, 9, "%T", &tm), 8u);
}

}  // namespace
