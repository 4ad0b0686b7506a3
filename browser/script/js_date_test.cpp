// Date: construction, the getters, setters and text forms in the zones the
// browser's timezone setting names, the date-text parser, the class's
// conversions, and the PC's clock behind new Date(). The zone table in
// testdata/date_zones.txt comes from Python's datetime and zoneinfo (the
// command that makes it is in date_zones.py beside it).
#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "doc_page.h"
#include "js_browser.h"
#include "js_fixture.h"
#include "pc/pctest.h"
#include "vu_heap.h"

namespace {

// The timezone setting as the settings dialog stores it, and TZ as the
// browser writes it from the setting at start-up.
void Zone(const char* setting) {
    // The setting owns its text on the heap, so the old text is freed before the pointer is
    // replaced. That lets one test call Zone as many times as it likes.
    VuFree(g_Settings.timezone);
    g_Settings.timezone = PageHeapText(setting);
    // This has to follow the assignment, because TZ is derived from the setting just stored.
    // Changing the setting without this call leaves the old TZ in force, which
    // ZoneNameOfOddSettings makes use of.
    DocSetTimeZone();
}

struct Date : JsTest {
    // Runs the statements and reads __r.
    std::string Script(const std::string& source) {
        // A script that stops must not fall through to the read below: __r could still hold the
        // result of an earlier script in the same test. The marker matches no expected text, so
        // the comparison fails and shows it.
        if (!Run(source)) return "#failed";
        return Property("__r");
    }
};

// Results are compared as text, so NaN, "Invalid Date" and plain numbers share one table, and a
// number has to match digit for digit.
struct Case {
    const char* script;
    const char* want;
};

// Runs the cases in order on one page, where globals live on from case to case. A table may
// therefore read an object made before the call, and a late case can see what an earlier one did
// to it.
void CheckValues(Date* t, const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        // Message boxes pile up in the fixture. Emptying them for each case ties a box to the
        // expression that raised it.
        t->boxes.clear();
        EXPECT_EQ(t->Value(c.script), c.want) << c.script;
        EXPECT_TRUE(t->boxes.empty()) << c.script << ": " << (t->boxes.empty() ? "" : t->boxes[0]);
    }
}

TEST_F(Date, MethodsNineHoursEast) {
    Zone("+0900");
    // The cases below share this date and none of them changes it. Months count from 0, so 11 is
    // December. 19:05:07 nine hours east is 10:05:07 UTC, which is 914061907 seconds after 1970,
    // and the script sees it in milliseconds.
    ASSERT_TRUE(Run("d = new Date(1998, 11, 19, 19, 5, 7)"));
    CheckValues(this, {
                          {"d.getYear()", "98"},
                          {"d.getMonth()", "11"},
                          {"d.getDate()", "19"},
                          {"d.getHours()", "19"},
                          {"d.getMinutes()", "5"},
                          {"d.getSeconds()", "7"},
                          {"d.getDay()", "6"},
                          {"d.getTime()", "914061907000"},
                          {"d.getTimezoneOffset()", "-540"},
                          {"d.toString()", "Sat Dec 19 19:05:07 JST 1998"},
                          {"d.toLocaleString()", "12/19/98 19:05:07"},
                          {"d.toGMTString()", "Sat, 19 Dec 1998 10:05:07 GMT"},
                          // The class's own conversions.
                          {"d", "Sat Dec 19 19:05:07 JST 1998"},
                          {"d - 0", "914061907000"},
                          {"d - new Date(1998, 11, 19, 19, 5, 0)", "7000"},
                          {"new Date(-1) ? 1 : 0", "1"},
                          {"new Date(-1) - 0", "NaN"},
                          // The constructor's members.
                          {"Date.UTC(1998, 11, 19, 10, 5, 7)", "914061907000"},
                          {"Date.UTC(98, 11, 19, 10, 5, 7, 250)", "914061907250"},
                          {"Date.UTC(1998, 11, 19)", "914025600000"},
                          {"Date.UTC(1998, 11)", "NaN"},
                          {"Date.UTC()", "NaN"},
                          {"Date.parse('Sat, 19 Dec 1998 10:05:07 GMT')", "914061907000"},
                          {"Date.parse('no date at all')", "NaN"},
                          {"Date.parse()", "NaN"},
                          {"Date.parse(d.toString())", "914061907000"},
                          {"Date.parse(d.toGMTString())", "914061907000"},
                          {"typeof Date()", "string"},
                      });
}

// A date holds 0 to 4294967295000 ms, the range of an unsigned 32-bit count of seconds. Nine hours
// east the first moment is 09:00:00 on 1 January 1970, so 08:59:59 is refused, and the last is
// 15:28:15 on 7 February 2106, so one second more is refused. Fields outside their usual range
// roll over first: month 23 of 1998 is December 1999, and -1 ms gives the last millisecond of the
// second before. Separate fields need at least year, month and day.
TEST_F(Date, Construction) {
    Zone("+0900");
    CheckValues(
        this, {
                  {"(new Date(1998, 11, 19, 19, 5, 7, 250)).getTime()", "914061907250"},
                  {"(new Date(98, 11, 19)).getTime()", "913993200000"},
                  {"(new Date(1998, 11, 19)).getHours()", "0"},
                  {"new Date(1998, 11)", "Invalid Date"},
                  {"(new Date(1998, 11, 19, 19, 5, 7, -1)).getTime()", "914061906999"},
                  {"new Date(1970, 0, 1, 8, 59, 59)", "Invalid Date"},
                  {"new Date(1970, 0, 1, 9, 0, 0, -1)", "Invalid Date"},
                  // The milliseconds are any number, truncated.
                  {"(new Date(1970, 0, 1, 9, 0, 0, 3000000000)).getTime()", "3000000000"},
                  {"(new Date(1970, 0, 1, 9, 0, 0, 3000000000.9)).getTime()", "3000000000"},
                  {"new Date(1970, 0, 1, 9, 0, 0, 4294967295999)", "Invalid Date"},
                  {"new Date(1970, 0, 1, 9, 0, 0, -3000000000)", "Invalid Date"},
                  {"new Date(1998, 11, 19, 19, 5, 7, 0 / 0)", "Invalid Date"},
                  {"Date.UTC(1970, 0, 1, 0, 0, 0, 3000000000)", "3000000000"},
                  {"Date.UTC(1970, 0, 1, 0, 0, 0, 4294967295999)", "NaN"},
                  {"(new Date(1970, 0, 1, 9)).getTime()", "0"},
                  {"(new Date(2106, 1, 7, 15, 28, 15)).getTime()", "4294967295000"},
                  {"new Date(2106, 1, 7, 15, 28, 16)", "Invalid Date"},
                  {"new Date(2200, 0, 1)", "Invalid Date"},
                  {"new Date(1998, 11, NaN)", "Invalid Date"},
                  {"new Date(1998, 11, 1 / 0)", "Invalid Date"},
                  {"(new Date(1998, 23, 19)).getYear()", "99"},
                  {"(new Date(1998.9, 11.9, 19.9)).getDate()", "19"},
                  {"(new Date(914061907250)).getTime()", "914061907250"},
                  {"(new Date(914061907250)).getSeconds()", "7"},
                  {"(new Date(0.5)).getTime()", "0"},
                  {"(new Date(0)).getTime()", "0"},
                  {"new Date(-1)", "Invalid Date"},
                  {"(new Date(4294967295000)).getTime()", "4294967295000"},
                  {"new Date(4294967295001)", "Invalid Date"},
                  {"new Date(0 / 0)", "Invalid Date"},
                  {"new Date(1 / 0)", "Invalid Date"},
                  {"(new Date(new Number(1000))).getTime()", "1000"},
                  {"(new Date('Sat, 19 Dec 1998 10:05:07 GMT')).getTime()", "914061907000"},
                  {"(new Date(new String('Dec 19, 1998 10:05:07 GMT'))).getTime()", "914061907000"},
                  {"new Date('tomorrow')", "Invalid Date"},
                  {"(new Date(new Date(86400000))).getTime()", "86400000"},
                  {"new Date(new Date(-1))", "Invalid Date"},
                  {"new Date(true)", "Invalid Date"},
                  {"new Date(null)", "Invalid Date"},
                  {"new Date(new Object())", "Invalid Date"},
              });
}

// An invalid date answers NaN from its getters and "Invalid Date" from its text forms. The offset
// is the exception: it depends on the zone and not on the date, so it is still -540.
TEST_F(Date, InvalidDates) {
    Zone("+0900");
    // One object serves the whole table on purpose. The last case reads it after setHours and
    // setTime have run, which shows that even a good value given to setTime does not make it valid
    // again.
    ASSERT_TRUE(Run("bad = new Date('nonsense')"));
    CheckValues(this, {
                          {"bad", "Invalid Date"},
                          {"bad.toString()", "Invalid Date"},
                          {"bad.toLocaleString()", "Invalid Date"},
                          {"bad.toGMTString()", "Invalid Date"},
                          {"bad.getYear()", "NaN"},
                          {"bad.getMonth()", "NaN"},
                          {"bad.getDate()", "NaN"},
                          {"bad.getHours()", "NaN"},
                          {"bad.getMinutes()", "NaN"},
                          {"bad.getSeconds()", "NaN"},
                          {"bad.getDay()", "NaN"},
                          {"bad.getTime()", "NaN"},
                          {"bad.getTimezoneOffset()", "-540"},
                          // Setters change nothing.
                          {"bad.setHours(1)", "NaN"},
                          {"bad.setTime(1000)", "NaN"},
                          {"bad", "Invalid Date"},
                      });
}

// A setter returns the new time, and a field beyond its range carries into the next: setMonth(12)
// on December 1998 is January 1999, setDate(0) is the last day of November, and setHours(-1) is
// 23:00 the day before. The same carrying turns 29 February 2000 into 1 March when the year
// becomes 2001. Unlike the constructor, which cuts 0.5 to 0, setTime keeps the fraction.
TEST_F(Date, Setters) {
    Zone("+0900");
    const struct {
        const char* call;
        const char* result;
        const char* text;
    } cases[] = {
        {"setMonth(12)", "916740307000", "Tue Jan 19 19:05:07 JST 1999"},
        {"setDate(0)", "912420307000", "Mon Nov 30 19:05:07 JST 1998"},
        {"setDate(32)", "915185107000", "Fri Jan 01 19:05:07 JST 1999"},
        {"setHours(-1)", "913989907000", "Fri Dec 18 23:05:07 JST 1998"},
        {"setMinutes(60)", "914065207000", "Sat Dec 19 20:00:07 JST 1998"},
        {"setSeconds(-1)", "914061899000", "Sat Dec 19 19:04:59 JST 1998"},
        {"setYear(2005)", "1134986707000", "Mon Dec 19 19:05:07 JST 2005"},
        {"setYear(99)", "945597907000", "Sun Dec 19 19:05:07 JST 1999"},
        {"setMinutes(5.9)", "914061907000", "Sat Dec 19 19:05:07 JST 1998"},
        {"setTime(86400000)", "86400000", "Fri Jan 02 09:00:00 JST 1970"},
        {"setTime(0.5)", "0.5", "Thu Jan 01 09:00:00 JST 1970"},
        {"setTime(1000.75)", "1000.75", "Thu Jan 01 09:00:01 JST 1970"},
        {"setTime(4294967295000)", "4294967295000", "Sun Feb 07 15:28:15 JST 2106"},
        // A value that cannot be made.
        {"setTime(-5)", "NaN", "Invalid Date"},
        {"setTime(4294967296000)", "NaN", "Invalid Date"},
        {"setTime(0 / 0)", "NaN", "Invalid Date"},
        // A record the conversion refuses: NaN, and the date is 0.
        {"setYear(2200)", "NaN", "Thu Jan 01 09:00:00 JST 1970"},
        {"setYear(1969)", "NaN", "Thu Jan 01 09:00:00 JST 1970"},
        {"setHours(0 / 0)", "NaN", "Thu Jan 01 09:00:00 JST 1970"},
        {"setSeconds()", "NaN", "Thu Jan 01 09:00:00 JST 1970"},
    };
    for (const auto& c : cases) {
        // Every setter changes its date, so each case starts from a fresh one.
        ASSERT_TRUE(Run("d = new Date(1998, 11, 19, 19, 5, 7)"));
        // Evaluating the call is what changes d. The text is read afterwards, so the returned
        // value and the stored date are checked separately.
        EXPECT_EQ(Value(std::string("d.") + c.call), c.result) << c.call;
        EXPECT_EQ(Value("d"), c.text) << c.call;
        // Rows that return NaN are left out because the stored time may differ from the result:
        // after setYear(2200) the call gives NaN while the date itself is 0. The text check above
        // covers those rows.
        if (std::string(c.result) != "NaN") {
            EXPECT_EQ(Value("d.getTime()"), c.result) << c.call;
        }
    }
    // Fields set one after another roll over as the local conversion does.
    EXPECT_EQ(Script("d = new Date(1998, 11, 19, 19, 5, 7); d.setYear(2000); d.setMonth(1);"
                     "d.setDate(29); __r = d + ' / '; d.setYear(2001); __r += d"),
              "Tue Feb 29 19:05:07 JST 2000 / Thu Mar 01 19:05:07 JST 2001");
    // The boxes are not emptied in the loop, so this covers every call in the test.
    EXPECT_TRUE(boxes.empty());
}

// The Part's edge cases not covered by the tables above.
TEST_F(Date, EdgeCases) {
    Zone("+0900");
    EXPECT_EQ(Value("Date.parse('Sat, 19 Dec 1998 10:00:00 GMT') == "
                    "(new Date(1998, 11, 19, 19, 0, 0)).getTime()"),
              "true");
    // Slash dates carry no zone and are read as local midnight, the same moment the constructor
    // makes from the fields. The year may stand first or last.
    EXPECT_EQ(Value("Date.parse('12/25/98') == (new Date(1998, 11, 25)).getTime()"), "true");
    EXPECT_EQ(Value("Date.parse('1998/12/25') == (new Date(1998, 11, 25)).getTime()"), "true");
    EXPECT_EQ(Value("Date.parse('12/25/05')"), "NaN");
    EXPECT_EQ(Value("Date.parse('Dec 19, 1998 10:00:00 PM')"), "NaN");
    EXPECT_EQ(Value("new Date(1998, 11)"), "Invalid Date");
    EXPECT_EQ(Value("(new Date(1998, 11, 19)).toString()"), "Sat Dec 19 00:00:00 JST 1998");
    // getYear drops the century up to 1999 and gives the full year from 2000 on: 1999 is 99, 2005
    // is 2005.
    EXPECT_EQ(Value("(new Date(2005, 6, 4)).getYear()"), "2005");
    EXPECT_EQ(Value("(new Date(1999, 0, 1)).getYear()"), "99");
    // West of Greenwich the UTC text can fall on the next day: 22:00 on Saturday plus five hours
    // is 03:00 on Sunday, so the weekday and the day of the month must move with the hour.
    Zone("-0500");
    EXPECT_EQ(Value("(new Date(1998, 11, 19, 22, 0, 0)).toGMTString()"),
              "Sun, 20 Dec 1998 03:00:00 GMT");
    // An offset with no short name of its own is written as "GMT" and the offset.
    Zone("+0530");
    EXPECT_EQ(Value("(new Date(1998, 11, 19, 22, 0, 0)).toString()"),
              "Sat Dec 19 22:00:00 GMT+0530 1998");
    EXPECT_TRUE(boxes.empty());
}

// "GMT" with the setting's text fills at most the zone name's 9 bytes,
// however long or odd the setting, and toString stays within 34 characters.
TEST_F(Date, ZoneNameOfOddSettings) {
    // The longest names fit exactly: "GMT+0930" is 8 characters, and its terminator is the ninth
    // byte. Text after the fifth character of a setting is dropped, as in "+0930xyz".
    const struct {
        const char* setting;
        const char* zone;
    } cases[] = {
        {"+0900", "JST"},      {"-0800", "PST"},         {"-0700", "MST"},
        {"-0600", "CST"},      {"-0500", "EST"},         {"+0000", "GMT"},
        {"", "GMT"},           {"junk", "GMT"},          {"+0100", "GMT+0100"},
        {"-0030", "GMT-0030"}, {"+0930xyz", "GMT+0930"}, {"+093000000", "GMT+0930"},
        {"9", "GMT9"},
    };
    // Larger than the 9 bytes the name may use, so that a write beyond them lands inside the array
    // and can be seen.
    char zone[16];
    for (const auto& c : cases) {
        // The setting is replaced without DocSetTimeZone, so TZ stays as it was. The names
        // expected here thus have to come from the setting's text.
        VuFree(g_Settings.timezone);
        g_Settings.timezone = PageHeapText(c.setting);
        // Filled anew for each case, so byte 9 still holds 'x' unless this very call wrote there.
        memset(zone, 'x', sizeof zone);
        JsLocalZoneName(zone);
        EXPECT_STREQ(zone, c.zone) << c.setting;
        EXPECT_EQ(zone[9], 'x') << c.setting << ": written past the 9 bytes";
        const std::string text = Value("new Date(1998, 11, 19)");
        // With a four-digit year and the longest zone name the text has 33 characters, as in "Sat
        // Dec 19 00:00:00 GMT+0930 1998".
        EXPECT_LE(text.size(), 34u) << c.setting;
        // The spaces on both sides make the whole name match. Without them a wanted "GMT" would
        // also be found in "GMT+0100".
        EXPECT_NE(text.find(std::string(" ") + c.zone + " "), std::string::npos)
            << c.setting << ": " << text;
    }
    // Even with TZ following a setting of 9 digits (hours that move the
    // local time by decades).
    Zone("+093000000");
    // The date and hour are not compared, since such an offset makes them meaningless. What must
    // hold is the length and the zone name.
    const std::string text = Value("new Date(2000000000000)");
    EXPECT_LE(text.size(), 34u) << text;
    EXPECT_NE(text.find(" GMT+0930 "), std::string::npos) << text;
}

// The parser, nine hours east: texts read and texts refused.
TEST_F(Date, ParserTable) {
    // The setting decides what a text without a zone means: "19 Dec 1998" is midnight nine hours
    // east, 15:00 UTC the day before.
    Zone("+0900");
    // Many of the rows write one moment, 10:00 UTC on 19 December 1998, in different ways. If
    // several zones follow each other the last one counts: six offsets ending in +0600 make
    // midnight 18:00 UTC of the day before, while a seventh offset has the text refused. Day and
    // month names may be shortened, though "S" is too short, and runs of commas and spaces count
    // as separators.
    const struct {
        const char* text;
        const char* want;
    } cases[] = {
        {"Sat, 19 Dec 1998 10:00:00 GMT", "914061600000"},
        {"19 Dec 1998 10:00:00 GMT", "914061600000"},
        {"Saturday, December 19, 1998 10:00:00 GMT", "914061600000"},
        {"Dec 19 1998 10:00:00 GMT", "914061600000"},
        {"sat dec 19 10:00:00 1998 gmt", "914061600000"},
        {"SAT DECEM 19 1998 10:00:00 UT", "914061600000"},
        {"Sat Dec 19 19:00:00 JST 1998", "914061600000"},
        {"  ,, Sat,,19  Dec,1998 10:00:00 UTC", "914061600000"},
        {"Dec 19 1998 05:00:00 EST", "914061600000"},
        {"Dec 19 1998 02:00:00 PST", "914061600000"},
        {"Dec 19 1998 03:00:00 PDT", "914061600000"},
        {"Dec 19 1998 05:00:00 CDT", "914061600000"},
        {"Dec 19 1998 10:00:00 GMT+0000", "914061600000"},
        {"Dec 19 1998 19:00:00 GMT+0900", "914061600000"},
        {"Dec 19 1998 05:00:00 gmt-0500", "914061600000"},
        {"Dec 19 1998 05:00:00 -0500", "914061600000"},
        {"Dec 19 1998 10:00:00 +0100 +0000", "914061600000"},
        {"19 Dec 1998", "913993200000"},
        {"19 Dec 98", "913993200000"},
        {"Dec 19 1998 00:00:00 +0100 +0200 +0300 +0400 +0500 +0600", "914004000000"},
        {"12/25/98", "914511600000"},
        {"1998/12/25", "914511600000"},
        {"98/12/25", "914511600000"},
        {"12/25/1998 10:20:30", "914548830000"},
        {"12/25/98/10:20:30", "914548830000"},
        {"12/ 25/ 98", "914511600000"},
        {"12/ 25/98", "914511600000"},
        {"1998/12/25 10:20:30 GMT+0900", "914548830000"},
        {"1998/12/25 01:20:30 GMT", "914548830000"},
        {"1998/12/25 10:20:30 +0900", "914548830000"},
        {"Jan 1 1970 09:00:00", "0"},
        {"Feb 7 2106 15:28:15", "4294967295000"},
        // Refused.
        {"Dec 19", "NaN"},
        {"1/1/98", "NaN"},
        {"12/25/05", "NaN"},
        {"12/98/25", "NaN"},
        {"99/1998/1", "NaN"},
        {"1998/0/25", "NaN"},
        {"1998/12/0", "NaN"},
        // The month is 1-12 as written.
        {"25/12/98", "NaN"},
        {"13/25/98", "NaN"},
        {"1998/13/25", "NaN"},
        {"12/31/98", "915030000000"},
        {"12/25", "NaN"},
        {"12/25/98 1/1/98 2/2/98 3/3/98", "NaN"},
        {"Dec 19 1998 10:00:00 PM", "NaN"},
        {"Dec 19 1998 10:00:00 GMT Dec", "914061600000"},
        {"Dec 19 1998 10:00:00 XYZ", "NaN"},
        {"Dec 19 1998 10:00:00 JSTX", "NaN"},
        {"Dec 19 1998 10:00:00 GMT+09:00", "NaN"},
        {"Dec 19 1998 10:00:00 GMTX0900", "NaN"},
        {"S Dec 19 1998", "NaN"},
        {"Sat Dec 19 1998 Z", "NaN"},
        {"December 1998", "NaN"},
        {"19 December", "NaN"},
        {"Dec 19 1998 10:00", "NaN"},
        {"Dec 19 1998 10:00:00:00", "NaN"},
        {"Dec 19 1998 10:0x:00", "NaN"},
        {"12/25/98/10:20", "NaN"},
        {"Dec 19 2200", "NaN"},
        {"Jan 1 1970 08:59:59", "NaN"},
        {"Feb 7 2106 15:28:16", "NaN"},
        {"Dec 19 1998 00:00:00 +0100 +0200 +0300 +0400 +0500 +0600 +0700", "NaN"},
    };
    // The text is placed between single quotes in the script, so a row added to the table must not
    // contain one.
    for (const auto& c : cases)
        EXPECT_EQ(Value(std::string("Date.parse('") + c.text + "')"), c.want) << c.text;
    EXPECT_TRUE(boxes.empty());
}

// A zone in the text turns its time into local time for every setting,
// also where the two differ by a part of an hour (whole minutes, either
// sign).
TEST_F(Date, ParserZonesAgainstEverySetting) {
    // 19 December 1998 10:00 in each text's zone, from Python's datetime.
    const struct {
        // A text that names its zone means one moment whatever the setting. For +0545, 10:00 is
        // 04:15 UTC, or 914040900 seconds. In GMT-0030 the hour part is zero, so the sign has to
        // reach the minutes: 10:00 there is 10:30 UTC.
        const char* text;
        const char* want;
    } texts[] = {
        {"Sat, 19 Dec 1998 10:00:00 GMT", "914061600000"},
        {"Sat, 19 Dec 1998 10:00:00 JST", "914029200000"},
        {"Sat, 19 Dec 1998 10:00:00 EST", "914079600000"},
        {"Sat, 19 Dec 1998 10:00:00 PDT", "914086800000"},
        {"Sat, 19 Dec 1998 10:00:00 GMT+0530", "914041800000"},
        {"Sat, 19 Dec 1998 10:00:00 GMT+0930", "914027400000"},
        {"Sat, 19 Dec 1998 10:00:00 GMT-0030", "914063400000"},
        {"Sat, 19 Dec 1998 10:00:00 +0545", "914040900000"},
        {"Sat, 19 Dec 1998 10:00:00 +0030", "914059800000"},
    };
    // Every setting is paired with every text, so the difference between the two zones takes whole
    // hours, half hours and quarters in both directions.
    for (const char* setting : {"+0900", "-0500", "+0530", "+0545", "+0030", "-0030"}) {
        Zone(setting);
        for (const auto& t : texts)
            EXPECT_EQ(Value(std::string("Date.parse('") + t.text + "')"), t.want)
                << setting << ": " << t.text;
    }
}

// Every field and text against Python's datetime, for the six zones and
// moments from 1970 to 2106.
TEST_F(Date, AgainstPythonDatetime) {
    std::ifstream in(NIMBRO_SCRIPT_DATA "/date_zones.txt");
    // Without the table the loop would run no checks, so a missing file ends the test here.
    ASSERT_TRUE(in.good());
    std::string line, zone;
    int rows = 0;
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::stringstream s(line);
        // Splits the row at the bars. Field 0 is the zone, 1 the milliseconds, 2 to 8 the local
        // year, month from 0, day, hour, minute, second and weekday, 9 to 14 the same in UTC up to
        // the second, 15 to 17 the three texts and 18 the offset in minutes.
        for (std::string part; std::getline(s, part, '|');) f.push_back(part);
        // Later lines index up to f[18], so a short row must stop the test before they read past
        // the end.
        ASSERT_EQ(f.size(), 19u) << line;
        // The zone is set again just when it differs from the row before. The inner assignment
        // remembers it and also supplies the text for the call.
        if (f[0] != zone) Zone((zone = f[0]).c_str());
        const std::string& ms = f[1];
        const int year = atoi(f[2].c_str());
        // The table has the full year, while getYear shortens it up to 1999: 1999 gives 99, but
        // 2000 would give 100 and so stays 2000.
        const std::string getYear = std::to_string(year - 1900 <= 99 ? year - 1900 : year);
        // The milliseconds stand four times because the script gets back to the moment in four
        // ways: from the local fields, through Date.UTC, and by parsing its own two texts. None of
        // these carries milliseconds, so a row's time has to be a whole second.
        const std::string want = getYear + "|" + f[3] + "|" + f[4] + "|" + f[5] + "|" + f[6] + "|" +
                                 f[7] + "|" + f[8] + "|" + f[15] + "|" + f[16] + "|" + f[17] + "|" +
                                 f[18] + "|" + ms + "|" + ms + "|" + ms + "|" + ms;
        // Builds one script for the whole row, with its parts in the same order as in the wanted
        // text. A new column has to be added to both.
        const std::string script =
            "d = new Date(" + ms +
            "); __r = d.getYear() + '|' + d.getMonth() + '|' + d.getDate() + '|' + "
            "d.getHours() + '|' + d.getMinutes() + '|' + d.getSeconds() + '|' + d.getDay() + "
            "'|' + d + '|' + d.toGMTString() + '|' + d.toLocaleString() + '|' + "
            "d.getTimezoneOffset() + '|' + (new Date(" +
            f[2] + ", " + f[3] + ", " + f[4] + ", " + f[5] + ", " + f[6] + ", " + f[7] +
            ")).getTime() + '|' + Date.UTC(" + f[9] + ", " + f[10] + ", " + f[11] + ", " + f[12] +
            ", " + f[13] + ", " + f[14] +
            ") + '|' + Date.parse(d.toString()) + '|' + Date.parse(d.toGMTString())";
        EXPECT_EQ(Script(script), want) << line;
        rows++;
    }
    // Guards against a table that is empty or cut short, which would otherwise pass with few
    // checks or none.
    EXPECT_GT(rows, 200);
    EXPECT_TRUE(boxes.empty());
}

// A setting of ten digits (the most the profile keeps) and minutes of the
// time token that together overflow a field: the text is refused.
TEST_F(Date, ParserZoneOfAHugeSetting) {
    // 2147483647 is the largest 32-bit signed integer. With this setting even the ordinary time in
    // the last text is refused.
    Zone("2147483647");
    for (const char* text : {"Dec 19 1998 10:999999999:00 GMT", "Dec 19 1998 10:2147483647:00 GMT",
                             "Dec 19 1998 10:00:00 GMT"})
        EXPECT_EQ(Value(std::string("Date.parse('") + text + "')"), "NaN") << text;
    // The same towards the negative end, with both the setting and the minutes below zero.
    Zone("-999999999");
    EXPECT_EQ(Value("Date.parse('Dec 19 1998 10:-2147483647:00 GMT')"), "NaN");
    // The message is built when the check fails, and then there is at least one box, so boxes[0]
    // exists.
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// Each method of a date needs a date as this: error 34 names the class
// with the method, and the script stops with the generic box.
TEST_F(Date, MethodsOnOtherObjects) {
    Zone("+0900");
    for (const char* method :
         {"getYear", "getMonth", "getDate", "getHours", "getMinutes", "getSeconds", "getTime",
          "getDay", "setYear", "setMonth", "setDate", "setHours", "setMinutes", "setSeconds",
          "setTime", "toGMTString", "toLocaleString", "toString"}) {
        // Emptied for each method because the exact list of two boxes is compared below.
        boxes.clear();
        // The method is taken from a real date and stored on a plain object, so the call o.f(1)
        // runs with that object as its this. The assignment to __after would take place if the
        // script went on past the error.
        EXPECT_FALSE(Run(std::string("o = new Object(); o.f = (new Date(0)).") + method +
                         "; o.f(1); __after = 1"))
            << method;
        EXPECT_EQ(boxes, (std::vector<std::string>{
                             std::string("Date.") + method + " is called on incompatible object.",
                             "JavaScript error."}))
            << method;
        // "#missing" is what Property gives for a name that was never set, which shows that the
        // script ended at the call.
        EXPECT_EQ(Property("__after"), "#missing") << method;
    }
    // The prototype is a date of its own (0).
    boxes.clear();
    EXPECT_EQ(Value("Date.prototype.getTime()"), "0");
    EXPECT_TRUE(boxes.empty());
}

// new Date() reads the DOS clock, which the test PC's virtual clock drives.
struct DateClock : ::testing::Test, JsPage {
    using JsPage::Run;
    // The start time goes into the profile before Start(), so that the machine comes up with its
    // clock already there.
    void SetUp() override {
        // The DOS clock's local time at power-on: 4 March 2026 05:06:07, nine
        // hours east (20:06:07 UTC on the 3rd, 1772568367 seconds).
        v.s.cfg.profile_text = "[dos]\r\nStart=2026-03-04 05:06:07\r\n";
        Start();
    }
    void TearDown() override { Stop(); }
    double Now() {
        // A failed script gives -1, which lies below every bound the test sets and so fails it.
        // Run means the page's own here: the using line above settles the name, since
        // testing::Test has a Run too.
        if (!Run("__t = (new Date()).getTime()")) return -1;
        // A double holds whole milliseconds of this size exactly, so nothing is lost on the way
        // through the text.
        return atof(Property("__t").c_str());
    }
};

TEST_F(DateClock, NewDateFollowsThePcClock) {
    // DOS keeps local time without a zone, so the setting must be in place before the first
    // reading. Otherwise 05:06:07 would not be taken as nine hours east and the start would be
    // hours off.
    Zone("+0900");
    const double start = 1772568367000.0;
    const double first = Now();
    EXPECT_GE(first, start);
    EXPECT_LT(first, start + 60000) << "the machine's start-up takes a few virtual seconds";
    // A date made from the clock is a whole second, with no milliseconds.
    EXPECT_EQ(Value("(new Date()).getTime() % 1000"), "0");
    // Moves the virtual clock on by one hour, 3600000 ms, without waiting for it.
    PcTestAdvanceClock(3600 * 1000);
    const double later = Now();
    // DOS counts the time of day in ticks of about 55 ms.
    EXPECT_GE(later - first, 3600 * 1000 - 1000);
    // The upper bound leaves five seconds for the virtual time that passes while the scripts run.
    EXPECT_LT(later - first, 3600 * 1000 + 5000);
    // Date() as a function: the text of the same moment.
    EXPECT_EQ(Value("typeof Date()"), "string");
    // The text is taken before the second reading, so it can't be later than now. It names its
    // zone, which lets the parser bring it back to the same second.
    const double text = atof(Value("Date.parse(Date())").c_str());
    const double now = Now();
    EXPECT_LE(text, now);
    EXPECT_GT(text, now - 5000);
    // In "Wed Mar 04 06:06:07 JST 2026" the day, date and time with their spaces fill places 0 to
    // 19, so the zone name begins at 20.
    EXPECT_EQ(Value("Date().substring(20, 23)"), "JST");
    EXPECT_TRUE(boxes.empty());
}

}  // namespace
