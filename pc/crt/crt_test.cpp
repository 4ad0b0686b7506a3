// The C runtime on a test machine: text and binary streams, seeking, the
// environment, argument splitting, time zones and the random generator.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <string>

#include "internal.h"
#include "pc/dosrt.h"
#include "crt_machine_fixture.h"
#include "pc/pctest.h"

namespace {

// Exercises the runtime through its public dos_ calls, mostly by writing files on the test machine
// and reading them back in another mode. Put writes exact bytes and Slurp reads a whole file, so a
// test can compare what is stored with what a text stream shows. The zone tests set the same TZ in
// the runtime and in the host and compare the two calendars. Argument splitting and random numbers
// run without the fixture.
struct Crt : CrtMachineTest {
    Crt() : CrtMachineTest("PATH=C:\\DOS\0FOO=bar\0") {}
};

std::string Slurp(const char* name, const char* mode) {
    DOS_FILE* f = dos_fopen(name, mode);
    // A marker, so that a missing file is not mistaken for an empty one.
    if (!f) return "<none>";
    std::string s;
    for (int c; (c = dos_fgetc(f)) != DOS_EOF;) s += (char)c;
    dos_fclose(f);
    return s;
}

void Put(const char* name, const std::string& bytes) {
    DOS_FILE* f = dos_fopen(name, "wb");
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(dos_fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    ASSERT_EQ(dos_fclose(f), 0);
}

TEST_F(Crt, TextStreamsWriteCrLfAndReadLf) {
    DOS_FILE* f = dos_fopen("T.TXT", "w");
    ASSERT_NE(f, nullptr);
    dos_fputs("a\nb", f);
    dos_fputc('\n', f);
    dos_fprintf(f, "%d\n", 42);
    dos_fclose(f);
    EXPECT_EQ(Slurp("T.TXT", "rb"), "a\r\nb\r\n42\r\n");
    EXPECT_EQ(Slurp("T.TXT", "r"), "a\nb\n42\n");
    EXPECT_EQ(Slurp("T.TXT", "rt"), "a\nb\n42\n");
}

TEST_F(Crt, CtrlZEndsTextButNotBinary) {
    // The length is given because the bytes are data: x, CR, LF, y, 1Ah, z, CR, LF make 8.
    Put("Z.TXT", std::string("x\r\ny\x1Az\r\n", 8));
    DOS_FILE* f = dos_fopen("Z.TXT", "r");
    char buf[16] = {};
    // CR LF arrives as one character and 1Ah ends the text, leaving x, newline and y.
    EXPECT_EQ(dos_fread(buf, 1, sizeof buf, f), 3u);
    EXPECT_STREQ(buf, "x\ny");
    EXPECT_TRUE(dos_feof(f));
    EXPECT_EQ(dos_fgetc(f), DOS_EOF);
    dos_fclose(f);
    EXPECT_EQ(Slurp("Z.TXT", "rb"), std::string("x\r\ny\x1Az\r\n", 8));
}

TEST_F(Crt, LoneCrAndCrLfAcrossTheBuffer) {
    // The CR LF pair straddles the first buffer of 512 bytes.
    std::string body(511, 'x');
    // The CR is the 512th byte and the LF the 513th, so the reader must look into the next buffer
    // before it can join them.
    Put("B.TXT", body + "\r\nend\rX\r");
    // A CR with no LF after it stays as it is, even as the last byte of the file.
    EXPECT_EQ(Slurp("B.TXT", "r"), body + "\nend\rX\r");
}

TEST_F(Crt, BinaryStreamsAreUntouched) {
    std::string all;
    // The 256 values include CR, LF and 1Ah, which a text stream would treat specially.
    for (int i = 0; i < 256; i++) all += (char)i;
    Put("ALL.BIN", all + all);
    EXPECT_EQ(Slurp("ALL.BIN", "rb"), all + all);
    DOS_FILE* f = dos_fopen("ALL.BIN", "rb");
    char big[600];
    EXPECT_EQ(dos_fread(big, 100, 6, f), 5u);  // 512 bytes: five whole items
    EXPECT_TRUE(dos_feof(f));
    dos_fclose(f);
}

TEST_F(Crt, SeekTellAndSwitchingDirections) {
    Put("S.TXT", "ab\r\ncd\r\n");
    DOS_FILE* f = dos_fopen("S.TXT", "r");
    char line[16];
    ASSERT_NE(dos_fgets(line, sizeof line, f), nullptr);
    EXPECT_STREQ(line, "ab\n");
    // fgets gave 3 characters, but "ab" with its CR LF takes 4 bytes in the file.
    EXPECT_EQ(dos_ftell(f), 4);  // positions count the bytes of the file
    dos_fseek(f, 0, DOS_SEEK_END);
    EXPECT_EQ(dos_ftell(f), 8);
    EXPECT_EQ(dos_fseek(f, 4, DOS_SEEK_SET), 0);
    EXPECT_EQ(dos_fgetc(f), 'c');
    // A character other than the one just read is pushed back; it is read once, and then the file
    // goes on with 'd'.
    EXPECT_EQ(dos_ungetc('Q', f), 'Q');
    EXPECT_EQ(dos_fgetc(f), 'Q');
    EXPECT_EQ(dos_fgetc(f), 'd');
    // A target before the start of the file is refused.
    EXPECT_EQ(dos_fseek(f, -1, DOS_SEEK_SET), -1);
    dos_rewind(f);
    EXPECT_EQ(dos_fgetc(f), 'a');
    dos_fclose(f);

    Put("RW.BIN", "0123456789");
    f = dos_fopen("RW.BIN", "r+b");
    char three[4] = {};
    dos_fread(three, 1, 3, f);
    EXPECT_STREQ(three, "012");
    // A seek by 0 marks the turn from reading to writing. The position must be 3, the bytes handed
    // out, however much was read ahead, so X replaces the '3'.
    dos_fseek(f, 0, DOS_SEEK_CUR);
    dos_fputc('X', f);
    // The same turn back to reading; the next byte is the '4' after the X.
    dos_fseek(f, 0, DOS_SEEK_CUR);
    EXPECT_EQ(dos_fgetc(f), '4');
    dos_fclose(f);
    EXPECT_EQ(Slurp("RW.BIN", "rb"), "012X456789");
}

TEST_F(Crt, ModesCreateTruncateAndAppend) {
    EXPECT_EQ(dos_fopen("NONE.TXT", "r"), nullptr);
    EXPECT_EQ(dos_errno, DOS_ENOENT);
    EXPECT_EQ(dos_doserrno, 2);
    EXPECT_EQ(dos_fopen("NODIR\\X.TXT", "w"), nullptr);
    // A missing directory gives DOS error 3 (path not found), unlike the 2 for a missing file
    // above.
    EXPECT_EQ(dos_doserrno, 3);
    EXPECT_EQ(dos_fopen("X.TXT", "q"), nullptr);

    Put("A.TXT", "one");
    DOS_FILE* f = dos_fopen("A.TXT", "a");
    dos_fputs("two", f);
    dos_fclose(f);
    EXPECT_EQ(Slurp("A.TXT", "rb"), "onetwo");
    f = dos_fopen("A.TXT", "a+b");
    dos_fseek(f, 0, DOS_SEEK_SET);
    EXPECT_EQ(dos_fgetc(f), 'o');
    dos_fseek(f, 0, DOS_SEEK_SET);
    dos_fputs("!", f);  // appending writes go to the end wherever the stream is
    dos_fclose(f);
    EXPECT_EQ(Slurp("A.TXT", "rb"), "onetwo!");
    f = dos_fopen("A.TXT", "w+");
    // "w+" has emptied the file, so there is nothing to read.
    EXPECT_EQ(dos_fgetc(f), DOS_EOF);
    dos_fclose(f);
    EXPECT_EQ(Slurp("A.TXT", "rb"), "");
    // Append mode creates a file that does not exist yet.
    f = dos_fopen("NEWA.TXT", "a");
    ASSERT_NE(f, nullptr);
    dos_fclose(f);
    EXPECT_EQ(dos_fputc('x', dos_fopen("A.TXT", "r")), DOS_EOF);  // not open for writing
}

TEST_F(Crt, FgetsAndLongFormattedOutput) {
    std::string longtext(2000, 'y');
    DOS_FILE* f = dos_fopen("L.TXT", "w");
    // 2000 + 1 + 5 + 1 = 2007: the newline counts once, although the file gets CR LF. The text is
    // also longer than one 512-byte stream buffer.
    EXPECT_EQ(dos_fprintf(f, "%s|%05d\n", longtext.c_str(), 7), 2007);
    dos_fclose(f);
    f = dos_fopen("L.TXT", "r");
    char small[8];
    ASSERT_NE(dos_fgets(small, sizeof small, f), nullptr);
    // Seven characters and the null fill the 8 bytes; the rest of the line stays unread.
    EXPECT_STREQ(small, "yyyyyyy");
    dos_fclose(f);
    EXPECT_EQ(Slurp("L.TXT", "r"), longtext + "|00007\n");
}

TEST_F(Crt, RemoveRenameAndTmpnam) {
    Put("R1.TXT", "r");
    EXPECT_EQ(dos_rename("R1.TXT", "R2.TXT"), 0);
    EXPECT_EQ(dos_rename("R1.TXT", "R3.TXT"), -1);
    EXPECT_EQ(dos_doserrno, 2);
    EXPECT_EQ(dos_remove("R2.TXT"), 0);
    EXPECT_EQ(dos_remove("R2.TXT"), -1);
    char a[DOS_L_tmpnam], b[DOS_L_tmpnam];
    ASSERT_NE(dos_tmpnam(a), nullptr);
    // dos_tmpnam only proposes a name, so the file is created here to make that name taken.
    Put(a, "used");
    ASSERT_NE(dos_tmpnam(b), nullptr);
    EXPECT_STRNE(a, b);
    EXPECT_LT(strlen(a), (size_t)DOS_L_tmpnam);
}

TEST_F(Crt, EnvironmentIsTheProgramsOwnCopy) {
    ASSERT_NE(dos_getenv("FOO"), nullptr);
    EXPECT_STREQ(dos_getenv("FOO"), "bar");
    EXPECT_STREQ(dos_getenv("PATH"), "C:\\DOS");
    EXPECT_EQ(dos_getenv("NOPE"), nullptr);
    EXPECT_EQ(dos_putenv("FOO=baz"), 0);
    EXPECT_STREQ(dos_getenv("FOO"), "baz");
    // With overwrite 0 an existing value is kept, and the call still answers 0.
    EXPECT_EQ(dos_setenv("FOO", "keep", 0), 0);
    EXPECT_STREQ(dos_getenv("FOO"), "baz");
    EXPECT_EQ(dos_setenv("NEW", "v", 1), 0);
    EXPECT_STREQ(dos_getenv("NEW"), "v");
    // An empty value removes the variable instead of storing an empty string.
    EXPECT_EQ(dos_putenv("FOO="), 0);
    EXPECT_EQ(dos_getenv("FOO"), nullptr);
    // An empty name is refused, and so is text without an equals sign.
    EXPECT_EQ(dos_putenv("=x"), -1);
    EXPECT_EQ(dos_putenv("noequals"), -1);
    // Many additions make the environment grow; the older PATH must survive this.
    for (int i = 0; i < 100; i++) dos_setenv(("V" + std::to_string(i)).c_str(), "x", 1);
    EXPECT_STREQ(dos_getenv("V99"), "x");
    EXPECT_STREQ(dos_getenv("PATH"), "C:\\DOS");
}

TEST(CrtArgs, TailSplitting) {
    struct Case {
        const char* tail;
        std::vector<std::string> args;
    } cases[] = {
        {"", {}},
        {"   ", {}},
        {" a b\tc", {"a", "b", "c"}},
        {" \"b c\" d", {"b c", "d"}},
        {" d\\\"e", {"d\"e"}},
        {" C:\\DIR\\ x", {"C:\\DIR\\", "x"}},
        {" a\"\"b", {"ab"}},
        {" \"open ended", {"open ended"}},
        {" /C ECHO hi\rjunk", {"/C", "ECHO", "hi"}},
    };
    for (auto& c : cases) {
        char* argv[16];
        int n = dos_parse_tail(c.tail, (int)strlen(c.tail), argv, 16);
        ASSERT_EQ(n, (int)c.args.size()) << c.tail;
        for (int i = 0; i < n; i++) EXPECT_EQ(argv[i], c.args[i]) << c.tail;
        EXPECT_EQ(argv[n], nullptr);
    }
    char* argv[3];
    EXPECT_EQ(dos_parse_tail(" a b c d", 8, argv, 3), 2);  // room for two and the null
    EXPECT_EQ(argv[2], nullptr);
}

TEST(CrtRand, CompilerLibrarySequence) {
    // This test has no fixture, so it resets the runtime itself to get the starting seed.
    PcCrtReset();
    // Without srand the seed is 1.
    EXPECT_EQ(dos_rand(), 16838);
    dos_srand(1);
    const int want[] = {16838, 5758, 10113, 17515, 31051, 5627, 23010, 7419, 16212, 4086};
    for (int w : want) EXPECT_EQ(dos_rand(), w);
    dos_srand(1);
    EXPECT_EQ(dos_rand(), 16838);
    for (int i = 0; i < 1000; i++) {
        int v = dos_rand();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, DOS_RAND_MAX);
    }
}

// The host's own time functions read the same POSIX zone strings: an
// independent check of the zone arithmetic.
void CheckAgainstHost(const char* tz) {
    std::string setting = std::string("TZ=") + tz;
    ASSERT_EQ(dos_putenv(setting.c_str()), 0);
    // setenv changes only the host's variable; tzset makes the host's C library read it.
    setenv("TZ", tz, 1);
    tzset();
    // Starts at 2000-01-01 UTC and covers about 40 years. The step is a week plus 5 hours and 77
    // seconds, so the samples drift through the hours and weekdays and fall on both sides of the
    // clock changes.
    for (int64_t t = 946684800; t < 946684800 + 40LL * 366 * 86400;
         t += 86400 * 7 + 3600 * 5 + 77) {
        time_t ht = (time_t)t;
        struct tm h;
        localtime_r(&ht, &h);
        dos_time_t dt = t;
        dos_tm d = *dos_localtime(&dt);
        ASSERT_EQ(d.tm_year, h.tm_year) << tz << " " << t;
        ASSERT_EQ(d.tm_yday, h.tm_yday) << tz << " " << t;
        ASSERT_EQ(d.tm_hour, h.tm_hour) << tz << " " << t;
        ASSERT_EQ(d.tm_min, h.tm_min) << tz << " " << t;
        ASSERT_EQ(d.tm_isdst, h.tm_isdst) << tz << " " << t;
        ASSERT_EQ(d.tm_wday, h.tm_wday) << tz << " " << t;
        // dos_mktime may change its argument, so it gets a copy; the copy carries tm_isdst, which
        // tells the two passes of a repeated hour apart.
        dos_tm back = d;
        ASSERT_EQ(dos_mktime(&back), t) << tz << " " << t;
    }
}

TEST_F(Crt, TimeZonesAsTheHostReadsThem) {
    // In these strings a positive offset lies west of UTC, so JST-9 is nine hours ahead. M3.5.0/2
    // means the last Sunday of March at 2:00, and a rule without a time means 2:00. The AEST entry
    // has summer time running across the new year.
    for (const char* tz : {"JST-9", "NQT3:30", "NQT-5:30", "NQT0", "CET-1CEST,M3.5.0/2,M10.5.0/3",
                           "AEST-10AEDT,M10.1.0,M4.1.0/3", "EST5EDT,M4.1.0,M10.5.0"})
        CheckAgainstHost(tz);
    // Takes the last zone out of the host's environment, so later tests in this process do not run
    // under it.
    unsetenv("TZ");
    tzset();
}

TEST_F(Crt, DefaultZoneAndCalendarEdges) {
    // An empty value removes TZ, which is how the test gets the default zone.
    dos_putenv("TZ=");
    dos_tzset();
    EXPECT_EQ(dos_timezone, 5 * 3600);  // EST5EDT when TZ is unset
    EXPECT_EQ(dos_daylight, 1);
    EXPECT_STREQ(dos_tzname[0], "EST");
    dos_time_t t = 0;
    dos_tm g = *dos_gmtime(&t);
    EXPECT_EQ(g.tm_year, 70);
    // 1 January 1970 was a Thursday, and weekdays count from Sunday as 0.
    EXPECT_EQ(g.tm_wday, 4);
    // 2^31 is one second more than a signed 32-bit time can hold, so it must read 03:14:08, not
    // wrap to 1901.
    t = 0x80000000LL;  // past 2038
    g = *dos_gmtime(&t);
    EXPECT_EQ(g.tm_year + 1900, 2038);
    EXPECT_EQ(g.tm_mon, 0);
    EXPECT_EQ(g.tm_mday, 19);
    EXPECT_EQ(g.tm_hour, 3);
    EXPECT_EQ(g.tm_min, 14);
    EXPECT_EQ(g.tm_sec, 8);
    t = 4107542400LL;  // 2100-03-01, the day after 28 February (no leap day)
    g = *dos_gmtime(&t);
    EXPECT_EQ(g.tm_mon, 2);
    EXPECT_EQ(g.tm_mday, 1);
    // mktime normalises its fields.
    dos_putenv("TZ=JST-9");
    dos_tm tm{};
    tm.tm_year = 124;
    tm.tm_mon = 13;   // February of the next year
    tm.tm_mday = 30;  // -> 2 March 2025
    tm.tm_hour = 9;
    // Month 13 counts from January as 0, so it carries into February 2025. That month has 28 days,
    // so day 30 becomes 2 March; the results are written back into tm.
    dos_time_t v = dos_mktime(&tm);
    EXPECT_EQ(tm.tm_mon, 2);
    EXPECT_EQ(tm.tm_mday, 2);
    EXPECT_EQ(tm.tm_year, 125);
    EXPECT_EQ(v, 1740873600LL);  // 2025-03-02 00:00 UTC
    char buf[64];
    // The answer counts the characters without the null. %j gives 061 because 31 + 28 + 2 = 61.
    EXPECT_EQ(dos_strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S %a %b %j %Z %%", &tm), 37u);
    EXPECT_STREQ(buf, "2025-03-02 09:00:00 Sun Mar 061 JST %");
    // "2025-03" needs 8 bytes with its null, so 5 are too few and the answer is 0.
    EXPECT_EQ(dos_strftime(buf, 5, "%Y-%m", &tm), 0u);
    EXPECT_STREQ(dos_asctime(&tm), "Sun Mar  2 09:00:00 2025\n");
}

TEST_F(Crt, TimeComesFromTheDosClock) {
    // 29 February 2040, 12:34:56 local, nine hours east.
    PcRegs r{};
    // Function 2Bh sets the DOS date and reports through AL, with 0 for success, so AL is checked
    // rather than the carry flag.
    r.ah = 0x2B;
    r.cx = 2040;
    r.dh = 2;
    r.dl = 29;
    PcInt86(0x21, &r);
    ASSERT_EQ(r.al, 0);
    // Cleared so that nothing left from the date call reaches the time call.
    r = PcRegs{};
    r.ah = 0x2D;
    r.ch = 12;
    r.cl = 34;
    r.dh = 56;
    r.dl = 0;
    PcInt86(0x21, &r);
    ASSERT_EQ(r.al, 0);
    dos_putenv("TZ=JST-9");
    dos_time_t out = 0;
    // The DOS clock holds local time, so nine hours come off: 12:34:56 becomes 03:34:56 UTC.
    dos_time_t t = dos_time(&out);
    EXPECT_EQ(t, out);
    const dos_time_t want = 2214099296LL;  // 2040-02-29 03:34:56 UTC
    EXPECT_GE(t, want);
    EXPECT_LE(t, want + 2);  // the virtual clock moves a little at each read
    dos_tm l = *dos_localtime(&t);
    // Converting back must restore the leap day and the hour that were set.
    EXPECT_EQ(l.tm_mday, 29);
    EXPECT_EQ(l.tm_hour, 12);
}

}  // namespace
