// The Date class: a date is milliseconds since 1970 UTC (a double), read
// and written in local time through the C runtime's time calls, whose zone
// the browser sets from its timezone setting at start-up. The setting
// itself (hours x 100 + minutes east) names the zone and converts between
// zones. The runtime's time is the DOS compiler's unsigned 32-bit count, so
// a date lives between 1970 and early 2106.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "br_settings.h"
#include "js.h"
#include "js_browser.h"
#include "pc/dosrt.h"
#include "vu_heap.h"

namespace {

// The order of these numbers matters. JsDateMethod takes DM_GET_YEAR to DM_TO_STRING as the
// methods of a date, and within them everything up to DM_GET_DAY as a getter. What is left after
// the text forms goes to Set, whose default case is the seconds. A new method has to be placed to
// suit these tests.
enum : uint32_t {
    DM_GET_YEAR = 1001,
    DM_GET_MONTH = 1002,
    DM_GET_DATE = 1003,
    DM_GET_HOURS = 1004,
    DM_GET_MINUTES = 1005,
    DM_GET_SECONDS = 1006,
    DM_GET_TIME = 1007,
    DM_GET_DAY = 1008,
    DM_SET_YEAR = 1009,
    DM_SET_MONTH = 1010,
    DM_SET_DATE = 1011,
    DM_SET_HOURS = 1012,
    DM_SET_MINUTES = 1013,
    DM_SET_SECONDS = 1014,
    DM_SET_TIME = 1015,
    DM_TIMEZONE_OFFSET = 1016,
    DM_TO_GMT_STRING = 1017,
    DM_TO_LOCALE_STRING = 1018,
    DM_TO_STRING = 1019,
    DM_PARSE = 1020,
    DM_UTC = 1021,
};

struct MethodName {
    const char* name;
    uint32_t method;
};
// These go on the prototype, and the same table gives the names for error messages. "parse" and
// "UTC" are absent because they are defined on the constructor instead.
const MethodName kMethods[] = {
    {"getTimezoneOffset", DM_TIMEZONE_OFFSET},
    {"getYear", DM_GET_YEAR},
    {"getMonth", DM_GET_MONTH},
    {"getDate", DM_GET_DATE},
    {"getHours", DM_GET_HOURS},
    {"getMinutes", DM_GET_MINUTES},
    {"getSeconds", DM_GET_SECONDS},
    {"getTime", DM_GET_TIME},
    {"getDay", DM_GET_DAY},
    {"setYear", DM_SET_YEAR},
    {"setMonth", DM_SET_MONTH},
    {"setDate", DM_SET_DATE},
    {"setHours", DM_SET_HOURS},
    {"setMinutes", DM_SET_MINUTES},
    {"setSeconds", DM_SET_SECONDS},
    {"setTime", DM_SET_TIME},
    {"toGMTString", DM_TO_GMT_STRING},
    {"toLocaleString", DM_TO_LOCALE_STRING},
    {"toString", DM_TO_STRING},
};

// The division keeps the limit in seconds, the runtime's unit, so the largest date is
// 4294967295000. NaN fails the first comparison and is out of range too.
bool InRange(double v) { return v >= 0 && v / 1000 <= 4294967295.0; }

// A value the constructor may keep: below 1 counts as 0.
double Usable(double v) { return v < 1 ? 0 : v; }

// The timezone setting as a number: hours x 100 + minutes east.
int32_t Setting() { return g_Settings.timezone ? atoi(g_Settings.timezone) : 0; }

// A signed hhmm number in minutes.
int32_t Minutes(int32_t hhmm) { return hhmm / 100 * 60 + hhmm % 100; }

// A number as a calendar field, truncated toward zero; NaN becomes the
// lowest value, as the compiler's conversion of an invalid number does, so
// that the record cannot be converted.
int32_t Field(double d) { return isnan(d) ? INT32_MIN : JsTruncate(d); }

// a + b held in a field: a sum outside int saturates, which no conversion
// accepts either.
int Sum(int a, int64_t b) {
    // The sum is made in 64 bits so that it cannot overflow before it is clamped: INT32_MAX plus
    // 540 stays INT32_MAX.
    const int64_t s = (int64_t)a + b;
    return s > INT32_MAX ? INT32_MAX : s < INT32_MIN ? INT32_MIN : (int)s;
}

// Needs a value that passed InRange, since a negative or larger one does not fit the unsigned
// count. Milliseconds are dropped. The record is returned by value, so a later time call cannot
// change it under the caller.
dos_tm LocalRecord(double v) {
    const dos_time_t seconds = (dos_time_t)(v / 1000);
    return *dos_localtime(&seconds);
}

// The record converted as local time in milliseconds, or -1.
double Convert(dos_tm* tm) {
    // Daylight saving is switched off for the conversion, so the fields are taken as standard
    // time. The runtime also brings fields outside their range back into it and rewrites the
    // record, which the callers rely on for carries between minutes, hours, days and months.
    tm->tm_isdst = 0;
    const dos_time_t seconds = dos_mktime(tm);
    return seconds == (dos_time_t)-1 ? -1 : (double)seconds * 1000;
}

// An invalid date stores 0 as its number, the same as the start of 1970. Only the flag tells them
// apart, so test this before reading the value.
bool IsValid(const JsObject* date) { return !(date->valueFlags & JSF_NAN); }

// Number and flag are written together: an invalid date gets 0 with JSF_NAN, a valid one has no
// flags.
void SetValue(JsObject* date, double v, bool valid) {
    date->value.number = valid ? v : 0;
    date->valueFlags = valid ? 0 : JSF_NAN;
}

enum TextForm { TF_STRING, TF_LOCALE, TF_GMT };

// The date's text; "Invalid Date" for an invalid one.
void DateText(const JsObject* date, TextForm form, char* out, size_t size) {
    if (!IsValid(date)) {
        snprintf(out, size, "Invalid Date");
        return;
    }
    // The flag was tested above, so the value can go to LocalRecord.
    const double v = date->value.number;
    dos_tm tm = LocalRecord(v);
    if (form == TF_LOCALE) {
        dos_strftime(out, size, "%D %T", &tm);
        return;
    }
    if (form == TF_GMT) {
        // Both parts of the setting carry its sign: -330 splits into -3 and -30, so subtracting
        // adds 3 hours and 30 minutes. With a setting of 900, local 05:00 becomes hour -4, and the
        // conversion below turns that into 20:00 of the day before, with weekday, date, month and
        // year corrected as well.
        const int32_t t = Setting();
        tm.tm_hour -= t / 100;
        tm.tm_min -= t % 100;
        if (tm.tm_hour < 0 || tm.tm_hour > 23 || tm.tm_min < 0 || tm.tm_min > 59) {
            dos_tm normal = tm;
            if (Convert(&normal) >= 0) {
                tm = normal;
            } else {
                // The first hours of 1970 east of Greenwich: the UTC
                // record the conversion would have given.
                const dos_time_t seconds = (dos_time_t)(v / 1000);
                tm = *dos_gmtime(&seconds);
            }
        }
        dos_strftime(out, size, "%a, %d %b %Y %T GMT", &tm);
        return;
    }
    // The zone stands between the time and the year, so the text is made in two pieces. With a
    // setting of 900 the value 0 reads "Thu Jan 01 09:00:00 JST 1970".
    char head[24] = "", year[8] = "", zone[9];
    dos_strftime(head, sizeof head, "%a %b %d %T", &tm);
    dos_strftime(year, sizeof year, "%Y", &tm);
    JsLocalZoneName(zone);
    snprintf(out, size, "%s %s %s", head, zone, year);
}

// The current time as a date value.
double Now() { return (double)dos_time(nullptr) * 1000; }

// Every argument as a number into a new array (freed by the caller); an
// error code, or 1.
uint32_t ReadNumbers(JsContext* context, JsObject* arguments, uint32_t count, double** out) {
    *out = (double*)JsAlloc((count ? count : 1) * (uint32_t)sizeof(double));
    // The size asked for is at least one number, so a null result means lack of memory and never
    // an empty argument list.
    if (!*out) return JSE_NO_MEMORY;
    for (uint32_t i = 0; i < count; i++) {
        const uint32_t status = JsGetArgNumber(context, arguments, i, &(*out)[i]);
        // A missing argument is no error here. It becomes NaN, which Field turns into INT32_MIN,
        // and the date then fails to convert.
        if (status == JSE_MISSING_ARGUMENT) {
            (*out)[i] = NAN;
        } else if (status >= JSE_GENERIC) {
            // On an error the array is freed and the pointer cleared, so the caller frees it only
            // after a result of 1.
            VuFree(*out);
            *out = nullptr;
            return status;
        }
    }
    return 1;
}

// The number of arguments picks the form: none is the current time, one is a value to convert,
// more are calendar fields. Two are too few for JsComposeDate and give an invalid date. A bad date
// is still a successful construction; an error code comes back only when a conversion or an
// allocation fails.
uint32_t Construct(JsContext* context, JsObject* date, JsObject* arguments) {
    const uint32_t count = JsArgCount(context, arguments);
    double v = 0;
    bool valid = true;
    if (count == 0) {
        v = Now();
        valid = InRange(v);
    } else if (count == 1) {
        // The result of JsGetArg can be ignored, because a missing argument leaves the pointer
        // null and the date invalid. Only numbers, strings and dates are accepted; a boolean or
        // another object also gives an invalid date.
        JsObject* a = nullptr;
        JsGetArg(context, arguments, 0, &a);
        valid = false;
        if (a && JsIsType(a, JST_NUMBER)) {
            double d = 0;
            // The range is tested on the number as given, before Usable: 0.5 becomes 0 and is
            // valid, while -5 is invalid although Usable would turn it into 0.
            valid = JsToNumber(context, a, &d) == JSV_FINITE && InRange(d);
            v = Usable(d);
        } else if (a && JsIsType(a, JST_STRING)) {
            const char* text = nullptr;
            const uint32_t status = JsToString(context, a, &text);
            if (status != 1) return status;
            // JsParseDate writes terminators into its text, and this buffer belongs to the string
            // object, so it works on a copy.
            char* copy = JsStrDup(text ? text : "");
            if (!copy) return JSE_NO_MEMORY;
            v = JsParseDate(copy);
            VuFree(copy);
            valid = v >= 0;
        } else if (a && JsIsExactType(a, JST_DATE)) {
            // Another date is copied as a number, so milliseconds survive that a trip through text
            // would lose.
            v = a->value.number;
            valid = IsValid(a) && InRange(v);
        }
    } else {
        double* numbers = nullptr;
        const uint32_t status = ReadNumbers(context, arguments, count, &numbers);
        if (status != 1) return status;
        // The fields are local time here, whereas DM_UTC passes true.
        v = JsComposeDate(count, false, numbers);
        VuFree(numbers);
        valid = v >= 0;
    }
    JsSetNumber(date, JST_DATE, valid ? v : 0, valid ? 0 : JSF_NAN);
    return 1;
}

uint32_t Number(double d, JsObject** out) { return JsMade(JsNumberValue(d), out); }

// The longest form is the plain one: 19 characters for day and time, up to 8 for the zone, 4 for
// the year and two blanks make 33, which fits in 48 bytes.
uint32_t Text(const JsObject* date, TextForm form, JsObject** out) {
    char text[48];
    DateText(date, form, text, sizeof text);
    return JsMade(JsNewString(text), out);
}

uint32_t Get(const JsObject* date, uint32_t method, JsObject** out) {
    if (!IsValid(date)) return Number(NAN, out);
    const double v = date->value.number;
    // Answered before the record is made, because the record holds whole seconds and would lose
    // the milliseconds.
    if (method == DM_GET_TIME) return Number(v, out);
    const dos_tm tm = LocalRecord(v);
    switch (method) {
        // The record counts years from 1900. 1999 is given as 99, while 2000, held as 100, is
        // given in full as 2000.
        case DM_GET_YEAR: return Number(tm.tm_year <= 99 ? tm.tm_year : tm.tm_year + 1900, out);
        // Months count from 0, as in the record, so December is 11.
        case DM_GET_MONTH: return Number(tm.tm_mon, out);
        case DM_GET_DATE: return Number(tm.tm_mday, out);
        case DM_GET_HOURS: return Number(tm.tm_hour, out);
        case DM_GET_MINUTES: return Number(tm.tm_min, out);
        case DM_GET_SECONDS: return Number(tm.tm_sec, out);
        default: return Number(tm.tm_wday, out);
    }
}

// Changes one field of the local record and converts the whole back, so a value beyond its field
// carries over: setDate(32) in January gives 1 February. Since the record has no milliseconds, the
// field setters drop them.
uint32_t Set(JsContext* context, JsObject* date, uint32_t method, JsObject* arguments,
             JsObject** out) {
    if (!IsValid(date)) return Number(NAN, out);
    double d = NAN;
    const uint32_t status = JsGetArgNumber(context, arguments, 0, &d);
    if (status == JSE_MISSING_ARGUMENT)
        d = NAN;
    else if (status >= JSE_GENERIC)
        return status;
    // The argument is the whole value, so no record is involved. A number that is not finite or
    // out of range makes the date invalid.
    if (method == DM_SET_TIME) {
        const bool valid = isfinite(d) && InRange(d);
        // The number itself, fractions kept.
        SetValue(date, d, valid);
        return Number(valid ? date->value.number : NAN, out);
    }
    dos_tm tm = LocalRecord(date->value.number);
    int32_t field = Field(d);
    switch (method) {
        // A year from 100 up is a full year and a smaller one counts from 1900, so 1998 and 98
        // both store 98.
        case DM_SET_YEAR: tm.tm_year = field >= 100 ? field - 1900 : field; break;
        case DM_SET_MONTH: tm.tm_mon = field; break;
        case DM_SET_DATE: tm.tm_mday = field; break;
        case DM_SET_HOURS: tm.tm_hour = field; break;
        case DM_SET_MINUTES: tm.tm_min = field; break;
        default: tm.tm_sec = field; break;
    }
    const double v = Convert(&tm);
    // A failed conversion, for instance after a NaN argument, puts the date at 0 and leaves it
    // valid. Only the returned NaN tells the script.
    if (v < 0) {
        SetValue(date, 0, true);
        return Number(NAN, out);
    }
    SetValue(date, v, true);
    return Number(v, out);
}

// Null for numbers outside the table, such as DM_PARSE. The caller asks only for DM_GET_YEAR to
// DM_TO_STRING, which are all in it.
const char* MethodNameOf(uint32_t method) {
    for (const MethodName& m : kMethods)
        if (m.method == method) return m.name;
    return nullptr;
}

// ---- the parser's tables ----

const char* const kDays[] = {"sunday",   "monday", "tuesday", "wednesday",
                             "thursday", "friday", "saturday"};
// The position is the month number of the record, so the order is fixed. It also settles short
// forms, as the first match wins: "ma" is March and "ju" is June.
const char* const kMonths[] = {"january",   "february", "march",    "april",
                               "may",       "june",     "july",     "august",
                               "september", "october",  "november", "december"};
// Offsets are positive east of Greenwich and written like the setting, so -330 means 3 hours 30
// minutes west.
struct ZoneName {
    const char* name;
    int32_t offset;  // signed hhmm
};
const ZoneName kZones[] = {
    {"JST", 900},  {"UT", 0},     {"GMT", 0},    {"UTC", 0},    {"EST", -500}, {"EDT", -400},
    {"CST", -600}, {"CDT", -500}, {"MST", -700}, {"MDT", -600}, {"PST", -800}, {"PDT", -700},
    {"A", -100},   {"B", -200},   {"C", -300},   {"D", -400},   {"E", -500},   {"F", -600},
    {"G", -700},   {"H", -800},   {"I", -900},   {"K", -1000},  {"L", -1100},  {"M", -1200},
    {"N", 100},    {"O", 200},    {"P", 300},    {"Q", 400},    {"R", 500},    {"S", 600},
    {"T", 700},    {"U", 800},    {"V", 900},    {"W", 1000},   {"X", 1100},   {"Y", 1200},
};

// A text with an eleventh token is refused. The list of tokens with "/" in ReadNumericDate relies
// on the same limit.
enum : uint32_t { kMaxTokens = 10 };

// The text points into the buffer given to JsParseDate, which ends each token with a 0 in place,
// so the buffer must outlive the tokens. A step sets "used" on what it has taken, so that later
// steps pass over it.
struct Token {
    char* text;
    uint32_t length;
    bool used;
};

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c; }

// The token is a prefix of the name, letter case aside.
bool PrefixOf(const Token& t, const char* name) {
    // This also keeps the loop inside the name.
    if (t.length > strlen(name)) return false;
    for (uint32_t i = 0; i < t.length; i++)
        if (Lower(t.text[i]) != Lower(name[i])) return false;
    return true;
}

// With equal lengths a prefix is the whole name, so "GM" does not pass for "GMT".
bool SameName(const Token& t, const char* name) {
    return t.length == strlen(name) && PrefixOf(t, name);
}

// The first match in table order wins, and -1 means none.
int32_t MatchName(const Token& t, const char* const* names, int32_t count) {
    for (int32_t i = 0; i < count; i++)
        if (PrefixOf(t, names[i])) return i;
    return -1;
}

// A leading sign marks a zone offset such as "-0800". The day, year and time rules leave these
// tokens for ReadZone.
bool Signed(const Token& t) { return t.text[0] == '+' || t.text[0] == '-'; }

// A run of digits as a whole (at most nine), -1 otherwise.
int32_t Digits(const char* text, uint32_t length) {
    // Nine digits reach at most 999999999, which fits an int32_t; a tenth could overflow.
    if (length == 0 || length > 9) return -1;
    int32_t n = 0;
    for (uint32_t i = 0; i < length; i++) {
        if (!IsDigit(text[i])) return -1;
        n = n * 10 + (text[i] - '0');
    }
    return n;
}

int32_t TokenNumber(const Token& t) { return Digits(t.text, t.length); }

// The day rule: a free token, not signed, reading as a number below 70.
bool DayToken(const Token& t) {
    if (t.used || Signed(t)) return false;
    const int32_t n = TokenNumber(t);
    // Numbers from 70 up are years, so one limit separates days from years. A day past the end of
    // its month is let through and carries over in the conversion.
    return n >= 0 && n < 70;
}

// hh:mm:ss into the record; false when it is no such time.
bool ReadTime(const char* text, dos_tm* tm) {
    int32_t parts[3];
    const char* p = text;
    for (int i = 0; i < 3; i++) {
        const char* end = p;
        while (*end && *end != ':') end++;
        // The first two parts must end at a colon and the third at the end of the text. "10:30" is
        // refused because its second part ends too early, and "10:30:00:00" because its third ends
        // at a colon.
        if ((i < 2) != (*end == ':')) return false;
        parts[i] = Digits(p, (uint32_t)(end - p));
        if (parts[i] < 0) return false;
        p = *end ? end + 1 : end;
    }
    // The record is written only once all three parts are read, so a refused time leaves it
    // unchanged. Upper limits are not tested; the conversion carries any excess.
    tm->tm_hour = parts[0];
    tm->tm_min = parts[1];
    tm->tm_sec = parts[2];
    return true;
}

// A numeric date's field: the digits of a piece (0 for none or anything
// else, which the month and day rules refuse).
int32_t PieceNumber(const char* from, const char* to) {
    const int32_t n = Digits(from, (uint32_t)(to - from));
    return n < 0 ? 0 : n;
}

// Step 4: the date of the tokens with "/"; false refuses the text.
bool ReadNumericDate(Token* tokens, uint32_t count, dos_tm* tm, const char** timeCandidate) {
    uint32_t slashed[kMaxTokens], n = 0;
    for (uint32_t i = 0; i < count; i++)
        if (strchr(tokens[i].text, '/')) slashed[n++] = i;
    // Up to three tokens may hold a slash: "12/25/1998" has one, "12/ 25/ 1998" has two.
    if (n == 0 || n > 3) return false;
    int32_t fields[3] = {0, 0, 0};
    uint32_t filled = 0;
    // A single token is cut at its slashes. In "12/25/1998/10:30:00" the first three pieces are
    // the date, and what follows the third slash becomes the time candidate. An empty piece still
    // takes its place as 0, so "12//1998" has day 0 and is refused below.
    if (n == 1) {
        Token& t = tokens[slashed[0]];
        t.used = true;
        char* p = t.text;
        for (int i = 0; i < 3; i++) {
            char* end = strchr(p, '/');
            char* stop = end ? end : p + strlen(p);
            fields[filled++] = PieceNumber(p, stop);
            if (!end) break;
            if (i == 2) {
                *timeCandidate = end + 1;
                break;
            }
            p = end + 1;
        }
        if (filled < 2) return false;
    } else {
        // With the date spread over several tokens, empty pieces are passed over instead of
        // counting as 0, since a slash at a token's edge only joins it to its neighbour.
        for (uint32_t k = 0; k < n && filled < 3; k++) {
            Token& t = tokens[slashed[k]];
            t.used = true;
            // Its pieces in order; one without two pieces is one whole field.
            uint32_t pieces = 0;
            for (const char* p = t.text; *p;) {
                const char* end = strchr(p, '/');
                const char* stop = end ? end : p + strlen(p);
                if (stop > p) pieces++;
                p = end ? end + 1 : stop;
            }
            if (pieces < 2) {
                const char* p = t.text;
                while (*p == '/') p++;
                const char* stop = p;
                while (*stop && *stop != '/') stop++;
                fields[filled++] = PieceNumber(p, stop);
                continue;
            }
            for (const char* p = t.text; *p && filled < 3;) {
                const char* end = strchr(p, '/');
                const char* stop = end ? end : p + strlen(p);
                if (stop > p) fields[filled++] = PieceNumber(p, stop);
                p = end ? end + 1 : stop;
            }
        }
        // "12/ 25/ 1998" has slashes in only two tokens, giving 12 and 25. The token right after
        // them supplies the missing third field, 1998.
        if (n == 2 && filled == 2 && slashed[1] + 1 < count) {
            Token& next = tokens[slashed[1] + 1];
            if (!next.used) {
                next.used = true;
                fields[filled++] = PieceNumber(next.text, next.text + next.length);
            }
        }
    }
    // The year is recognised by size: exactly one field must be 70 or more. "12/25/98" is
    // accepted, while "12/25/05" has no year and is refused.
    int32_t yearAt = -1;
    for (int i = 0; i < 3; i++) {
        if (fields[i] < 70) continue;
        if (yearAt >= 0) return false;
        yearAt = i;
    }
    // The year may stand first or last: "1998/12/25" is read as year, month, day and "12/25/1998"
    // as month, day, year. A year in the middle is refused.
    if (yearAt < 0 || yearAt == 1) return false;
    int32_t year, month, day;
    if (yearAt == 0) {
        year = fields[0];
        month = fields[1];
        day = fields[2];
    } else {
        month = fields[0];
        day = fields[1];
        year = fields[2];
    }
    if (month <= 0 || month > 12 || day <= 0) return false;
    tm->tm_year = year;
    tm->tm_mon = month - 1;
    tm->tm_mday = day;
    return true;
}

// Step 7: the zone's offset (signed hhmm); 0 refuses the text, 1 without a
// zone, 2 with one.
int ReadZone(Token* tokens, uint32_t count, int32_t* offset) {
    // The first free word decides alone. If it is no zone, the whole text is refused, which is why
    // weekday and month names must be marked as used before this runs. A zone name also ends the
    // search, so a separate offset after it is not read.
    for (uint32_t i = 0; i < count; i++) {
        Token& t = tokens[i];
        if (t.used || t.length < 2 || !IsLetter(t.text[0])) continue;
        t.used = true;
        for (const ZoneName& z : kZones)
            if (SameName(t, z.name)) {
                *offset = z.offset;
                return 2;
            }
        // The joined form: "GMT+0900" gives 900 and "GMT-0330" gives -330.
        if (t.length == 8 && (t.text[3] == '+' || t.text[3] == '-')) {
            Token gmt = {t.text, 3, false};
            const int32_t digits = Digits(t.text + 4, 4);
            if (SameName(gmt, "GMT") && digits >= 0) {
                *offset = t.text[3] == '-' ? -digits : digits;
                return 2;
            }
        }
        return 0;
    }
    // Reached only when no free word was found. The search runs from the end, so the last offset
    // of a sign and four digits counts.
    for (uint32_t i = count; i-- > 0;) {
        Token& t = tokens[i];
        if (t.used || t.length != 5 || !Signed(t)) continue;
        const int32_t digits = Digits(t.text + 1, 4);
        if (digits < 0) continue;
        t.used = true;
        *offset = t.text[0] == '-' ? -digits : digits;
        return 2;
    }
    return 1;
}

}  // namespace

// Gives milliseconds, or -1 for a text it refuses, and changes the text. "Fri, 25 Dec 1998
// 10:30:00 GMT" splits into six tokens: weekday, day, month, year, time and zone. With a setting
// of 900 the minutes become 30 + 540 = 570, which the conversion turns into 19:30 local time.
double JsParseDate(char* text) {
    if (!text || strlen(text) <= 6) return -1;
    // Step 1: tokens at runs of blanks and commas.
    Token tokens[kMaxTokens];
    uint32_t count = 0;
    for (char* p = text; *p;) {
        while (*p == ' ' || *p == ',') p++;
        if (!*p) break;
        if (count == kMaxTokens) return -1;
        char* start = p;
        while (*p && *p != ' ' && *p != ',') p++;
        tokens[count++] = Token{start, (uint32_t)(p - start), false};
        // Ends the token in place and steps past the separator. At the end of the text there is
        // nothing to step over.
        if (*p) *p++ = 0;
    }
    // Step 2: weekdays.
    int32_t weekdayAt = -1;
    for (uint32_t i = 0; i < count; i++) {
        Token& t = tokens[i];
        if (!IsLetter(t.text[0])) continue;
        // A word of one letter refuses the text before it could match a weekday or month by its
        // first letter.
        if (t.length == 1) return -1;
        // The weekday is only set aside and never compared with the date.
        if (MatchName(t, kDays, 7) < 0) continue;
        t.used = true;
        if (weekdayAt < 0) weekdayAt = (int32_t)i;
    }
    dos_tm tm{};
    const char* timeCandidate = nullptr;
    // Step 3: a month name, with the day beside it and the year.
    int32_t monthAt = -1;
    for (uint32_t i = 0; i < count && monthAt < 0; i++) {
        Token& t = tokens[i];
        if (t.used || !IsLetter(t.text[0])) continue;
        const int32_t month = MatchName(t, kMonths, 12);
        if (month < 0) continue;
        t.used = true;
        tm.tm_mon = month;
        monthAt = (int32_t)i;
    }
    if (monthAt >= 0) {
        int32_t dayAt = -1;
        // A day before the month is preferred, as in "25 Dec 1998"; otherwise the token after it
        // is tried, as in "Dec 25 1998". Without either the text is refused.
        if (monthAt > 0 && monthAt - 1 != weekdayAt && DayToken(tokens[monthAt - 1]))
            dayAt = monthAt - 1;
        else if ((uint32_t)monthAt + 1 < count && DayToken(tokens[monthAt + 1]))
            dayAt = monthAt + 1;
        if (dayAt < 0) return -1;
        tokens[dayAt].used = true;
        tm.tm_mday = TokenNumber(tokens[dayAt]);
        int32_t year = -1;
        for (uint32_t i = 0; i < count && year < 0; i++) {
            Token& t = tokens[i];
            if (t.used || Signed(t)) continue;
            const int32_t n = TokenNumber(t);
            // The year may stand anywhere among the free tokens. Tokens that are no number read as
            // -1 and are passed over here too.
            if (n < 70) continue;
            t.used = true;
            year = n;
        }
        if (year < 0) return -1;
        tm.tm_year = year;
    } else if (!ReadNumericDate(tokens, count, &tm, &timeCandidate)) {
        return -1;
    }
    // Step 5: four-digit years are taken as written.
    if (tm.tm_year > 99) tm.tm_year -= 1900;
    // Step 6: the time.
    if (!timeCandidate)
        for (uint32_t i = 0; i < count && !timeCandidate; i++) {
            // The time is optional: without one the zeroed record stands for midnight. Once a
            // token with a colon is chosen, though, it must read as a full time.
            Token& t = tokens[i];
            if (t.used || Signed(t) || !strchr(t.text, ':')) continue;
            t.used = true;
            timeCandidate = t.text;
        }
    if (timeCandidate && !ReadTime(timeCandidate, &tm)) return -1;
    // Steps 7 and 8: a zone turns the time into local time, in minutes so
    // that every zone and setting meet exactly.
    int32_t offset = 0;
    const int zone = ReadZone(tokens, count, &offset);
    if (zone == 0) return -1;
    // The difference between the two zones is added. For "10:00:00 EST" and a setting of 900 that
    // is 540 - (-300) = 840 minutes, giving midnight at the start of the next day. Without a zone
    // the time is already local.
    if (zone == 2) tm.tm_min = Sum(tm.tm_min, (int64_t)Minutes(Setting()) - Minutes(offset));
    // Step 9.
    return Convert(&tm);
}

// The numbers are year, month from 0, day, hours, minutes, seconds and milliseconds. The first
// three are required, later ones default to 0 and those past the seventh are ignored. Gives -1
// when no date results.
double JsComposeDate(uint32_t count, bool utc, const double* numbers) {
    if (count < 3 || !numbers) return -1;
    dos_tm tm{};
    const int32_t year = Field(numbers[0]);
    tm.tm_year = year >= 100 ? year - 1900 : year;
    tm.tm_mon = Field(numbers[1]);
    tm.tm_mday = Field(numbers[2]);
    if (count > 3) tm.tm_hour = Field(numbers[3]);
    if (count > 4) tm.tm_min = Field(numbers[4]);
    if (count > 5) tm.tm_sec = Field(numbers[5]);
    // The conversion expects local time, so UTC fields are moved east by the setting: hour 0
    // becomes 9 for 900. Sum keeps a huge or invalid field from wrapping round into a usable one.
    if (utc) {
        const int32_t t = Setting();
        tm.tm_hour = Sum(tm.tm_hour, t / 100);
        tm.tm_min = Sum(tm.tm_min, t % 100);
    }
    // Failure must be caught before the milliseconds are added, or -1 plus 1000 would pass for the
    // date 999.
    double v = Convert(&tm);
    if (v < 0) return -1;
    // The milliseconds truncated as a number: no field limits them.
    if (count > 6) v += trunc(numbers[6]);
    // Tested again because the milliseconds may push the value over either limit. A NaN among them
    // fails here as well.
    return InRange(v) ? v : -1;
}

// The buffer must hold 9 bytes. A setting of "+0530" matches no case and gives "GMT+0530", which
// fills them exactly.
void JsLocalZoneName(char* buffer) {
    switch (Setting()) {
        case -800: strcpy(buffer, "PST"); return;
        case -700: strcpy(buffer, "MST"); return;
        case -600: strcpy(buffer, "CST"); return;
        case -500: strcpy(buffer, "EST"); return;
        case 0: strcpy(buffer, "GMT"); return;
        case 900: strcpy(buffer, "JST"); return;
        default:
            // The setting's own text, as much as the 9 bytes hold.
            snprintf(buffer, 9, "GMT%s", g_Settings.timezone ? g_Settings.timezone : "");
            return;
    }
}

// The meaning of the result depends on the operation: a status for construction and set-up, an
// object cast to an integer for the conversions.
uintptr_t JsDateHandler(JsContext* context, JsObject* object, uint32_t op, void* argument,
                        void* out) {
    switch (op) {
        case JSOP_CONSTRUCT: return Construct(context, object, (JsObject*)argument);
        case JSOP_DESTROY:
            // The value is a number, not a block to free.
            memset(&object->value, 0, sizeof(object->value));
            return JsObjectHandler(context, object, op, argument, out);
        // One method that cannot be defined makes the whole set-up fail with 0.
        case JSOP_INIT_PROTOTYPE:
            for (const MethodName& m : kMethods)
                if (!JsDefineMethod(context, object, m.name, m.method, nullptr)) return 0;
            return 1;
        case JSOP_INIT_CONSTRUCTOR:
            return JsDefineMethod(context, object, "parse", DM_PARSE, JsDateMethod) &&
                   JsDefineMethod(context, object, "UTC", DM_UTC, JsDateMethod);
        case JSOP_TO_STRING: {
            char text[48];
            DateText(object, TF_STRING, text, sizeof text);
            return (uintptr_t)JsNewString(text);
        }
        // An invalid date gives a number with JSF_NAN, which JsToNumber reports as JSV_NAN, so
        // arithmetic on it does not see the stored 0.
        case JSOP_VALUE_OF:
            return (uintptr_t)JsNewNumber(IsValid(object) ? object->value.number : 0,
                                          IsValid(object) ? 0 : JSF_NAN);
        // A date is true whatever its value, even when it is invalid or 0.
        case JSOP_TO_BOOLEAN: return (uintptr_t)JsTrue();
        default: return JsObjectHandler(context, object, op, argument, out);
    }
}

// Calls that need no date are answered first, then the type of self is checked, and only then do
// the text forms, getters and setters read its value.
uint32_t JsDateMethod(JsContext* context, JsObject* self, uint32_t method, JsObject* arguments,
                      JsObject** out) {
    *out = nullptr;
    switch (method) {
        // Date called as a function gives the current time as text. The object on the stack only
        // carries value and flags to DateText and never reaches script.
        case JSM_CALLED: {
            JsObject now = {};
            SetValue(&now, Now(), true);
            if (!InRange(now.value.number)) SetValue(&now, 0, false);
            return Text(&now, TF_STRING, out);
        }
        case DM_PARSE: {
            const char* text = nullptr;
            const uint32_t status = JsGetArgString(context, arguments, 0, &text);
            if (status == JSE_MISSING_ARGUMENT) return Number(NAN, out);
            if (status != 1) return status;
            char* copy = JsStrDup(text ? text : "");
            if (!copy) return JSE_NO_MEMORY;
            const double v = JsParseDate(copy);
            VuFree(copy);
            // The parser's -1 becomes NaN for script.
            return Number(v < 0 ? NAN : v, out);
        }
        case DM_UTC: {
            const uint32_t count = JsArgCount(context, arguments);
            double* numbers = nullptr;
            const uint32_t status = ReadNumbers(context, arguments, count, &numbers);
            if (status != 1) return status;
            const double v = JsComposeDate(count, true, numbers);
            VuFree(numbers);
            return Number(v < 0 ? NAN : v, out);
        }
        case DM_TIMEZONE_OFFSET: {
            const int32_t t = Setting();
            // Script expects minutes west of Greenwich, the opposite sign of the setting: 900
            // gives -540 and -330 gives 180 + 30 = 210.
            return Number(t / 100 * -60 - t % 100, out);
        }
        default: break;
    }
    if (method < DM_GET_YEAR || method > DM_TO_STRING)
        return JsGenericMethods(context, self, method, arguments, out);
    // The getters and setters read the value as a number, so an object of another class is turned
    // away with an error naming the method, such as "Date.getYear".
    if (!JsIsExactType(self, JST_DATE)) {
        char name[32];
        snprintf(name, sizeof name, "Date.%s", MethodNameOf(method));
        JsReportError(JSE_INCOMPATIBLE, name);
        return JSE_GENERIC;
    }
    switch (method) {
        case DM_TO_GMT_STRING: return Text(self, TF_GMT, out);
        case DM_TO_LOCALE_STRING: return Text(self, TF_LOCALE, out);
        case DM_TO_STRING: return Text(self, TF_STRING, out);
        default: break;
    }
    // The text forms have returned by now, so whatever lies above DM_GET_DAY is a setter.
    if (method <= DM_GET_DAY) return Get(self, method, out);
    return Set(context, self, method, arguments, out);
}
