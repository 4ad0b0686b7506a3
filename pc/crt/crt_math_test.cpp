// The runtime's floating-point routines: their values against the host's C
// library, the errors they report to the math-error hook, and the library's
// own handling (a line on standard error, dos_errno) without one.
#include <float.h>
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

#include <string>
#include <vector>

#include "crt_machine_fixture.h"
#include "pc/dosrt.h"

namespace {

// Runs the dos_ floating-point routines on the fixture's test machine and compares answer, report
// and default handling with fixed expectations. Hook installs Record, which logs each report in
// g_seen and gives back g_answer, so a test chooses whether an error counts as handled. These
// variables are shared by the whole file, so a test calls Hook before it relies on the log.
// ErrorsOf catches what the library prints by pointing handle 2 at a file.
struct CrtMath : CrtMachineTest {
    CrtMath() : CrtMachineTest("PATH=C:\\\0") {}
};

// The name is copied into a string, and the numbers by value, since Report's record is a local
// that ends with the call.
struct Seen {
    int type;
    std::string name;
    double arg1, arg2, retval;
};
std::vector<Seen> g_seen;
int g_answer = 1;
double g_replace = 0;
bool g_doReplace = false;

int Record(struct dos_exception* e) {
    // Logged before any replacement, so g_seen keeps the retval the library offered, not the one
    // the hook put in.
    g_seen.push_back({e->type, e->name, e->arg1, e->arg2, e->retval});
    if (g_doReplace) e->retval = g_replace;
    return g_answer;
}

// Also switches replacement off, so a test that wants g_replace used must set g_doReplace after
// this call.
void Hook(int answer) {
    g_seen.clear();
    g_answer = answer;
    g_doReplace = false;
    dos_set_matherr(Record);
}

// Same double: NaN matches NaN, and 0 keeps its sign.
bool Same(double a, double b) {
    // NaN is unequal to itself, so == alone would fail the rows that expect NAN.
    if (isnan(a) || isnan(b)) return isnan(a) && isnan(b);
    // 0.0 == -0.0 holds, so only signbit tells them apart; the ceil(-0.5) row depends on it.
    return a == b && signbit(a) == signbit(b);
}

// Just one of ours1 and ours2 is set in a row; one-argument rows leave y at 0.
struct Row {
    const char* name;
    double (*ours1)(double);
    double (*ours2)(double, double);
    double x, y;
    int type;         // 0: no report
    double expected;  // the answer (the record's retval when reported)
};

const double kInf = INFINITY;

std::vector<Row> Rows() {
    // exp(-700) is about 1e-304, above DBL_MIN (about 2.2e-308), so it passes; exp(-740) is not 0
    // yet lies below it, so it is reported as an underflow and answers 0. Infinite arguments may
    // give infinity or 0 without a report, because dos_exp and dos_pow skip Range for them.
    return {
        {"sqrt", dos_sqrt, nullptr, 2, 0, 0, sqrt(2.0)},
        {"sqrt", dos_sqrt, nullptr, -0.0, 0, 0, -0.0},
        {"sqrt", dos_sqrt, nullptr, kInf, 0, 0, kInf},
        {"sqrt", dos_sqrt, nullptr, -1, 0, DOS_DOMAIN, NAN},
        {"sqrt", dos_sqrt, nullptr, -kInf, 0, DOS_DOMAIN, NAN},
        {"log", dos_log, nullptr, 10, 0, 0, log(10.0)},
        {"log", dos_log, nullptr, kInf, 0, 0, kInf},
        {"log", dos_log, nullptr, 0, 0, DOS_SING, -HUGE_VAL},
        {"log", dos_log, nullptr, -0.0, 0, DOS_SING, -HUGE_VAL},
        {"log", dos_log, nullptr, -1, 0, DOS_DOMAIN, NAN},
        {"exp", dos_exp, nullptr, 1, 0, 0, exp(1.0)},
        {"exp", dos_exp, nullptr, -700, 0, 0, exp(-700.0)},
        {"exp", dos_exp, nullptr, -kInf, 0, 0, 0},
        {"exp", dos_exp, nullptr, kInf, 0, 0, kInf},
        {"exp", dos_exp, nullptr, 710, 0, DOS_OVERFLOW, HUGE_VAL},
        {"exp", dos_exp, nullptr, -740, 0, DOS_UNDERFLOW, 0},  // the host gives a subnormal
        {"exp", dos_exp, nullptr, -1000, 0, DOS_UNDERFLOW, 0},
        {"pow", nullptr, dos_pow, 2, 10, 0, 1024},
        {"pow", nullptr, dos_pow, -2, 3, 0, -8},
        {"pow", nullptr, dos_pow, 1.5, -2.5, 0, pow(1.5, -2.5)},
        {"pow", nullptr, dos_pow, 0, 2, 0, 0},
        {"pow", nullptr, dos_pow, 0, 0, 0, 1},
        {"pow", nullptr, dos_pow, 2, kInf, 0, kInf},
        {"pow", nullptr, dos_pow, 0.5, kInf, 0, 0},
        {"pow", nullptr, dos_pow, -kInf, 3, 0, -kInf},
        {"pow", nullptr, dos_pow, -8, 1.0 / 3, DOS_DOMAIN, NAN},
        {"pow", nullptr, dos_pow, 0, -1, DOS_SING, kInf},
        {"pow", nullptr, dos_pow, 10, 400, DOS_OVERFLOW, kInf},
        {"pow", nullptr, dos_pow, -10, 401, DOS_OVERFLOW, -kInf},
        {"pow", nullptr, dos_pow, 10, -400, DOS_UNDERFLOW, 0},
        {"sin", dos_sin, nullptr, 1, 0, 0, sin(1.0)},
        {"sin", dos_sin, nullptr, 1e22, 0, 0, sin(1e22)},
        {"sin", dos_sin, nullptr, kInf, 0, DOS_DOMAIN, NAN},
        {"cos", dos_cos, nullptr, 1, 0, 0, cos(1.0)},
        {"cos", dos_cos, nullptr, -kInf, 0, DOS_DOMAIN, NAN},
        {"tan", dos_tan, nullptr, 1, 0, 0, tan(1.0)},
        {"tan", dos_tan, nullptr, kInf, 0, DOS_DOMAIN, NAN},
        {"asin", dos_asin, nullptr, 0.5, 0, 0, asin(0.5)},
        {"asin", dos_asin, nullptr, 1, 0, 0, asin(1.0)},
        {"asin", dos_asin, nullptr, 1.5, 0, DOS_DOMAIN, NAN},
        {"acos", dos_acos, nullptr, -1, 0, 0, acos(-1.0)},
        {"acos", dos_acos, nullptr, -1.0000001, 0, DOS_DOMAIN, NAN},
        {"acos", dos_acos, nullptr, kInf, 0, DOS_DOMAIN, NAN},
        {"atan", dos_atan, nullptr, 1, 0, 0, atan(1.0)},
        {"atan", dos_atan, nullptr, -kInf, 0, 0, atan(-kInf)},
        {"atan2", nullptr, dos_atan2, 1, -1, 0, atan2(1.0, -1.0)},
        {"atan2", nullptr, dos_atan2, 0, 0, 0, 0},
        {"atan2", nullptr, dos_atan2, kInf, kInf, 0, atan2(kInf, kInf)},
        {"floor", dos_floor, nullptr, -2.5, 0, 0, -3},
        {"ceil", dos_ceil, nullptr, -2.5, 0, 0, -2},
        {"ceil", dos_ceil, nullptr, -0.5, 0, 0, -0.0},
        {"fabs", dos_fabs, nullptr, -3, 0, 0, 3},
    };
}

std::string Describe(const Row& r) {
    char text[96];
    snprintf(text, sizeof text, "%s(%g, %g)", r.name, r.x, r.y);
    return text;
}

// Standard error goes to a file for the test (handle 2 duplicated over it).
std::string ErrorsOf(void (*calls)()) {
    int fd = dos_creat("ERR.TXT", 0);
    EXPECT_GE(fd, 0);
    // Keeps the original standard error open under another handle, so that it can be put back
    // after the calls.
    int saved = dos_dup(2);
    EXPECT_EQ(dos_dup2(fd, 2), 0);
    calls();
    // Text still buffered in the stream must reach the file while handle 2 points there.
    dos_fflush(dos_stderr);
    dos_dup2(saved, 2);
    dos_close(saved);
    dos_close(fd);
    std::string text;
    DOS_FILE* f = dos_fopen("ERR.TXT", "rb");
    // c is an int so that DOS_EOF stays distinct from the byte 0xFF; a failed open leaves the text
    // empty.
    for (int c; f && (c = dos_fgetc(f)) != DOS_EOF;) text += (char)c;
    if (f) dos_fclose(f);
    return text;
}

TEST_F(CrtMath, RoutinesAnswerAndReportAsTheTableSays) {
    for (const Row& r : Rows()) {
        // Installed anew for each row, so the log holds this row's reports alone.
        Hook(1);
        const int errnoBefore = dos_errno = 0;
        const double got = r.ours1 ? r.ours1(r.x) : r.ours2(r.x, r.y);
        EXPECT_TRUE(Same(got, r.expected)) << Describe(r) << " gave " << got;
        EXPECT_EQ(dos_errno, errnoBefore) << Describe(r) << ": a handled error sets no errno";
        if (!r.type) {
            // The message reads g_seen[0] only when the check fails, which is when the log has an
            // entry.
            EXPECT_TRUE(g_seen.empty()) << Describe(r) << " reported type " << g_seen[0].type;
            continue;
        }
        // An ASSERT, because the checks below index g_seen[0].
        ASSERT_EQ(g_seen.size(), 1u) << Describe(r);
        EXPECT_EQ(g_seen[0].type, r.type) << Describe(r);
        EXPECT_EQ(g_seen[0].name, r.name) << Describe(r);
        EXPECT_TRUE(Same(g_seen[0].arg1, r.x)) << Describe(r);
        if (r.ours2) {
            EXPECT_TRUE(Same(g_seen[0].arg2, r.y)) << Describe(r);
        }
        // One expected value serves for both the offered retval and the answer, since Record
        // changes nothing here.
        EXPECT_TRUE(Same(g_seen[0].retval, r.expected)) << Describe(r);
    }
}

TEST_F(CrtMath, TheHooksAnswerIsWhatTheRoutineGives) {
    Hook(1);
    g_doReplace = true;
    g_replace = 42;
    EXPECT_EQ(dos_sqrt(-4), 42);
    EXPECT_EQ(dos_exp(1e6), 42);
    EXPECT_EQ(g_seen.size(), 2u);
    // A hook that answers 0 still chose the value; the library names the error.
    Hook(0);
    g_doReplace = true;
    g_replace = -7;
    // Static, because ErrorsOf takes a plain function pointer and a lambda with captures does not
    // convert to one.
    static double answer;
    // Record writes -7 into the record and answers 0: Report then prints the line but still
    // returns the record's -7.
    EXPECT_EQ(ErrorsOf([] { answer = dos_log(0); }), "log: SING error\r\n");
    EXPECT_EQ(answer, -7);
}

TEST_F(CrtMath, SetMatherrAnswersTheHookBefore) {
    // The fixture's PcCrtReset has cleared the hook, so the first call finds none.
    EXPECT_EQ(dos_set_matherr(Record), nullptr);
    EXPECT_EQ(dos_set_matherr(nullptr), Record);
    EXPECT_EQ(dos_set_matherr(nullptr), nullptr);
}

struct Default {
    const char* what;
    double (*call)();
    int dosErrno;
    const char* line;
    double answer;
};

TEST_F(CrtMath, WithoutAHookTheLibraryNamesTheErrorAndSetsErrno) {
    const Default cases[] = {
        {"sqrt(-1)", [] { return dos_sqrt(-1); }, DOS_EDOM, "sqrt: DOMAIN error\r\n", NAN},
        {"log(0)", [] { return dos_log(0); }, DOS_EDOM, "log: SING error\r\n", -HUGE_VAL},
        {"exp(1000)", [] { return dos_exp(1000); }, DOS_ERANGE, "exp: OVERFLOW error\r\n",
         HUGE_VAL},
        {"pow(10,-400)", [] { return dos_pow(10, -400); }, DOS_ERANGE, "pow: UNDERFLOW error\r\n",
         0},
        {"asin(2)", [] { return dos_asin(2); }, DOS_EDOM, "asin: DOMAIN error\r\n", NAN},
    };
    // The lambda below reaches the current case through this static pointer, as it cannot capture
    // c.
    static const Default* current;
    static double answer;
    for (int hooked = 0; hooked < 2; hooked++) {
        for (const Default& c : cases) {
            // No hook, then a hook that declines: the same handling.
            if (hooked)
                Hook(0);
            else
                dos_set_matherr(nullptr);
            dos_errno = 0;
            current = &c;
            EXPECT_EQ(ErrorsOf([] { answer = current->call(); }), c.line) << c.what;
            EXPECT_EQ(dos_errno, c.dosErrno) << c.what;
            EXPECT_TRUE(Same(answer, c.answer)) << c.what;
        }
    }
    // A value in range says nothing and leaves errno alone.
    dos_set_matherr(nullptr);
    dos_errno = 0;
    EXPECT_EQ(ErrorsOf([] { answer = dos_sqrt(9); }), "");
    EXPECT_EQ(answer, 3);
    EXPECT_EQ(dos_errno, 0);
}

TEST_F(CrtMath, AHandledErrorPrintsNothing) {
    Hook(1);
    EXPECT_EQ(ErrorsOf([] { dos_sqrt(-1), dos_log(-1), dos_exp(-1000); }), "");
    // Shows that the calls did report (two domain errors and an underflow), so the empty text
    // comes from the hook's answer.
    EXPECT_EQ(g_seen.size(), 3u);
}

TEST_F(CrtMath, TheHookGoesWithTheProgram) {
    Hook(1);
    // Reaches CrtResetMath, which clears the hook, so the next call answers null instead of
    // Record.
    PcCrtReset();
    EXPECT_EQ(dos_set_matherr(nullptr), nullptr);
}

}  // namespace
