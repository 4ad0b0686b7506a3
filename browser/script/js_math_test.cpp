// The Math class through scripts run on a page: the special values of every
// function, min and max, finite values against the host's C library, the
// constants and their read-only stores, the library's errors turned into
// special values without a word, and the random generator.
#include <math.h>
#include <stdio.h>

#include <functional>
#include <string>
#include <vector>

#include "js_fixture.h"
#include "pc/dosrt.h"

const int g_StubDialUp = 0;

namespace {

struct MathTest : JsTest {
    // The number an expression gives, NaN and the infinities included; a
    // value that is no number fails the test.
    double Number(const std::string& expression) {
        if (!Run("__number = " + expression)) {
            ADD_FAILURE() << expression << " failed";
            return -12345.678;
        }
        JsObject* value = nullptr;
        if (!JsGetProperty(Context(), Window(), "__number", &value) ||
            !JsIsType(value, JST_NUMBER)) {
            ADD_FAILURE() << expression << " gave no number";
            return -12345.678;
        }
        if (value->valueFlags & JSF_NAN) return NAN;
        if (value->valueFlags & JSF_POS_INFINITY) return INFINITY;
        if (value->valueFlags & JSF_NEG_INFINITY) return -INFINITY;
        return value->value.number;
    }
};

struct Case {
    const char* expression;
    const char* expected;
};

void Expect(MathTest& t, const std::vector<Case>& cases) {
    for (const Case& c : cases) EXPECT_EQ(t.Value(c.expression), c.expected) << c.expression;
    EXPECT_EQ(t.boxes, std::vector<std::string>{});
}

const char* const kNaN = "Number.NaN";
const char* const kMinus = "Number.NEGATIVE_INFINITY";
const char* const kPlus = "Number.POSITIVE_INFINITY";

// The result for NaN, -Infinity and +Infinity of each one-argument function.
struct SpecialRow {
    const char* function;
    const char* nan;
    const char* minus;
    const char* plus;
};

TEST_F(MathTest, SpecialArgumentsOfEveryFunction) {
    char atanMinus[40], atanPlus[40];
    snprintf(atanMinus, sizeof atanMinus, "%.21g", atan(-INFINITY));
    snprintf(atanPlus, sizeof atanPlus, "%.21g", atan(INFINITY));
    const SpecialRow rows[] = {
        {"abs", "NaN", "Infinity", "Infinity"},
        {"acos", "NaN", "NaN", "NaN"},
        {"asin", "NaN", "NaN", "NaN"},
        {"cos", "NaN", "NaN", "NaN"},
        {"sin", "NaN", "NaN", "NaN"},
        {"tan", "NaN", "NaN", "Infinity"},
        {"sqrt", "NaN", "NaN", "Infinity"},
        {"log", "NaN", "NaN", "Infinity"},
        {"exp", "NaN", "0", "Infinity"},
        {"ceil", "NaN", "-Infinity", "Infinity"},
        {"floor", "NaN", "-Infinity", "Infinity"},
        {"round", "NaN", "-Infinity", "Infinity"},
        {"atan", "NaN", atanMinus, atanPlus},
    };
    std::vector<Case> cases;
    std::vector<std::string> texts;
    texts.reserve(3 * sizeof rows / sizeof rows[0]);
    for (const SpecialRow& r : rows) {
        texts.push_back(std::string("Math.") + r.function + "(" + kNaN + ")");
        cases.push_back({texts.back().c_str(), r.nan});
        texts.push_back(std::string("Math.") + r.function + "(" + kMinus + ")");
        cases.push_back({texts.back().c_str(), r.minus});
        texts.push_back(std::string("Math.") + r.function + "(" + kPlus + ")");
        cases.push_back({texts.back().c_str(), r.plus});
    }
    Expect(*this, cases);
}

TEST_F(MathTest, TwoArgumentFunctions) {
    Expect(*this, {
                      // NaN in either place.
                      {"Math.pow(Number.NaN, 0)", "NaN"},
                      {"Math.pow(1, Number.NaN)", "NaN"},
                      {"Math.atan2(Number.NaN, 1)", "NaN"},
                      {"Math.atan2(1, Number.NaN)", "NaN"},
                      // Infinities go to the library as infinities.
                      {"Math.pow(2, Number.POSITIVE_INFINITY)", "Infinity"},
                      {"Math.pow(2, Number.NEGATIVE_INFINITY)", "0"},
                      {"Math.pow(0.5, Number.POSITIVE_INFINITY)", "0"},
                      {"Math.pow(Number.NEGATIVE_INFINITY, 3)", "-Infinity"},
                      {"Math.atan2(1, Number.NEGATIVE_INFINITY) == Math.PI", "true"},
                      {"Math.atan2(Number.POSITIVE_INFINITY, Number.POSITIVE_INFINITY) * 4 == "
                       "Math.PI",
                       "true"},
                      // The library's errors: domain, singularity, overflow, underflow.
                      {"Math.pow(-8, 1/3)", "NaN"},
                      {"Math.pow(0, -1)", "NaN"},
                      {"Math.pow(10, 400)", "Infinity"},
                      {"Math.pow(-10, 401)", "Infinity"},
                      {"Math.pow(10, -400)", "0"},
                      {"Math.pow(-2, 3)", "-8"},
                      {"Math.pow(0, 0)", "1"},
                      {"Math.atan2(0, 0)", "0"},
                      // Fewer than two arguments.
                      {"Math.pow(2)", "NaN"},
                      {"Math.atan2(1)", "NaN"},
                      {"Math.pow()", "NaN"},
                  });
}

TEST_F(MathTest, MinAndMax) {
    Expect(*this, {
                      {"Math.min(1)", "NaN"},
                      {"Math.max(1)", "NaN"},
                      {"Math.min()", "NaN"},
                      {"Math.min(5, 2, -100)", "2"},
                      {"Math.max(5, 2, 100)", "5"},
                      {"Math.min(2, 5)", "2"},
                      {"Math.max(2, 5)", "5"},
                      {"Math.min(-3, -7)", "-7"},
                      {"Math.min(Number.NaN, 1)", "NaN"},
                      {"Math.min(1, Number.NaN)", "NaN"},
                      {"Math.max(Number.POSITIVE_INFINITY, Number.NaN)", "NaN"},
                      {"Math.min(Number.NEGATIVE_INFINITY, Number.NaN)", "NaN"},
                      {"Math.min(Number.POSITIVE_INFINITY, Number.NEGATIVE_INFINITY)", "-Infinity"},
                      {"Math.min(4, Number.NEGATIVE_INFINITY)", "-Infinity"},
                      {"Math.min(Number.POSITIVE_INFINITY, Number.POSITIVE_INFINITY)", "Infinity"},
                      {"Math.min(Number.POSITIVE_INFINITY, 3)", "3"},
                      {"Math.min(3, Number.POSITIVE_INFINITY)", "3"},
                      {"Math.max(Number.NEGATIVE_INFINITY, Number.POSITIVE_INFINITY)", "Infinity"},
                      {"Math.max(4, Number.POSITIVE_INFINITY)", "Infinity"},
                      {"Math.max(Number.NEGATIVE_INFINITY, Number.NEGATIVE_INFINITY)", "-Infinity"},
                      {"Math.max(Number.NEGATIVE_INFINITY, 3)", "3"},
                      {"Math.max(3, Number.NEGATIVE_INFINITY)", "3"},
                      // Equal numbers give the second: 0 and -0 tell them apart.
                      {"1 / Math.min(0, -0)", "-Infinity"},
                      {"1 / Math.min(-0, 0)", "Infinity"},
                      {"1 / Math.max(0, -0)", "-Infinity"},
                      {"1 / Math.max(-0, 0)", "Infinity"},
                      // Arguments are read as numbers.
                      {"Math.max(\"10\", \"9\")", "10"},
                  });
}

TEST_F(MathTest, EdgeCases) {
    Expect(*this, {
                      {"Math.round(-2.5)", "-2"},
                      {"Math.round(2.5)", "3"},
                      {"Math.round(-2.6)", "-3"},
                      {"Math.round(0.49)", "0"},
                      // A domain error leaves nothing pending for the next call.
                      {"Math.sqrt(-1)", "NaN"},
                      {"Math.sqrt(4)", "2"},
                      {"Math.log(0)", "NaN"},
                      {"Math.log(-1)", "NaN"},
                      {"Math.abs(-3)", "3"},
                      {"Math.exp(1000)", "Infinity"},
                      {"Math.exp(-1000)", "0"},
                      {"Math.exp(Number.NEGATIVE_INFINITY)", "0"},
                      {"Math.tan(Number.NEGATIVE_INFINITY)", "NaN"},
                      {"Math.asin(2)", "NaN"},
                      {"Math.acos(-1.5)", "NaN"},
                      // No argument.
                      {"Math.sqrt()", "NaN"},
                      {"Math.abs()", "NaN"},
                      // Strings are read as numbers.
                      {"Math.sqrt(\"16\")", "4"},
                      {"Math.floor(\"x\")", "NaN"},
                      // Math itself called gives undefined.
                      {"Math(4)", "undefined"},
                      {"typeof Math.sqrt", "function"},
                  });
}

struct Finite {
    const char* function;
    double (*host1)(double);
    double (*host2)(double, double);
    double x, y;
};

TEST_F(MathTest, FiniteValuesAreTheLibrarys) {
    const Finite cases[] = {
        {"sqrt", sqrt, nullptr, 2, 0},       {"sqrt", sqrt, nullptr, 0.0625, 0},
        {"log", log, nullptr, 10, 0},        {"log", log, nullptr, 0.001, 0},
        {"exp", exp, nullptr, 2.5, 0},       {"exp", exp, nullptr, -700, 0},
        {"sin", sin, nullptr, 1, 0},         {"sin", sin, nullptr, -7.25, 0},
        {"cos", cos, nullptr, 100, 0},       {"tan", tan, nullptr, 0.5, 0},
        {"asin", asin, nullptr, 0.5, 0},     {"acos", acos, nullptr, -0.25, 0},
        {"atan", atan, nullptr, 3, 0},       {"abs", fabs, nullptr, -7.25, 0},
        {"floor", floor, nullptr, -7.25, 0}, {"ceil", ceil, nullptr, -7.25, 0},
        {"floor", floor, nullptr, 1e300, 0}, {"pow", nullptr, pow, 1.5, -2.5},
        {"pow", nullptr, pow, 2, 0.5},       {"pow", nullptr, pow, -3, 5},
        {"atan2", nullptr, atan2, 1, -1},    {"atan2", nullptr, atan2, -2, 0.5},
    };
    for (const Finite& c : cases) {
        char call[96];
        if (c.host2)
            snprintf(call, sizeof call, "Math.%s(%.17g, %.17g)", c.function, c.x, c.y);
        else
            snprintf(call, sizeof call, "Math.%s(%.17g)", c.function, c.x);
        const double want = c.host2 ? c.host2(c.x, c.y) : c.host1(c.x);
        EXPECT_EQ(Number(call), want) << call;
    }
    EXPECT_EQ(boxes, std::vector<std::string>{});
}

// round is floor(x + 0.5) of the finite value: halves go up, and a value
// just below a half that the sum rounds up gives the next integer.
TEST_F(MathTest, RoundIsTheFloorOfTheValueAndAHalf) {
    Expect(*this, {
                      {"Math.round(0.49999999999999994)", "1"},
                      {"1 / Math.round(-0.4)", "Infinity"},
                      {"Math.round(-2.5)", "-2"},
                      {"Math.round(2.5)", "3"},
                      {"Math.round(-2.6)", "-3"},
                      {"Math.round(7.25)", "7"},
                  });
}

// Standard error goes to a file while the calls run (handle 2 duplicated
// over it), and comes back as text.
std::string ErrorsOf(const std::function<void()>& calls) {
    const int fd = dos_creat("MATHERR.TXT", 0);
    EXPECT_GE(fd, 0);
    const int saved = dos_dup(2);
    EXPECT_EQ(dos_dup2(fd, 2), 0);
    calls();
    dos_fflush(dos_stderr);
    dos_dup2(saved, 2);
    dos_close(saved);
    dos_close(fd);
    std::string text;
    DOS_FILE* f = dos_fopen("MATHERR.TXT", "rb");
    for (int c; f && (c = dos_fgetc(f)) != DOS_EOF;) text += (char)c;
    if (f) dos_fclose(f);
    dos_remove("MATHERR.TXT");
    return text;
}

TEST_F(MathTest, TheLibrarysErrorsPrintNothing) {
    // Without Math's hook the library writes its line: the capture sees it.
    ASSERT_TRUE(Run("Math.abs(1)"));
    const dos_matherr_t hook = dos_set_matherr(nullptr);
    ASSERT_NE(hook, nullptr);
    EXPECT_EQ(ErrorsOf([] { dos_sqrt(-1); }), "sqrt: DOMAIN error\r\n");
    dos_set_matherr(hook);
    dos_errno = 0;
    std::string value;
    EXPECT_EQ(ErrorsOf([&] {
                  value = Value(
                      "Math.sqrt(-1) + Math.log(0) + Math.exp(1000) + Math.pow(10, -400) + "
                      "Math.asin(2) + Math.acos(-2) + Math.tan(1e300)");
              }),
              "");
    EXPECT_EQ(value, "NaN");
    // The library's own handling would have set errno.
    EXPECT_EQ(dos_errno, 0);
    // An error that the library reported to another caller is not Math's.
    dos_sqrt(-1);
    EXPECT_EQ(Value("Math.abs(-2)"), "2");
    EXPECT_EQ(dos_errno, 0);
}

struct Constant {
    const char* name;
    double value;
};

TEST_F(MathTest, ConstantsAreReadOnly) {
    const Constant constants[] = {
        {"E", M_E},         {"LN10", M_LN10}, {"LN2", M_LN2},         {"LOG10E", M_LOG10E},
        {"LOG2E", M_LOG2E}, {"PI", M_PI},     {"SQRT1_2", M_SQRT1_2}, {"SQRT2", M_SQRT2},
    };
    std::vector<std::string> expected;
    for (const Constant& c : constants) {
        const std::string name = std::string("Math.") + c.name;
        EXPECT_EQ(Number(name), c.value) << name;
        EXPECT_FALSE(Run(name + " = 3; __after = 1")) << name;
        expected.push_back(std::string(c.name) + " is read only.");
        EXPECT_EQ(Number(name), c.value) << name;
        EXPECT_EQ(Property("__after"), "#missing");
    }
    EXPECT_EQ(boxes, expected);
    EXPECT_EQ(Value("Math.SQRT2 == Math.sqrt(2)"), "true");
    EXPECT_EQ(Value("Math.LN2 == Math.log(2)"), "true");
}

// The runtime's generator as its documentation gives it.
struct Generator {
    uint32_t seed;
    int Next() {
        seed = seed * 1103515245u + 12345u;
        return (int)((seed >> 16) & 0x7FFF);
    }
    // The next value as Math.random gives it (stored, so that no excess
    // precision of the FPU takes part in a comparison).
    double NextRandom() {
        volatile double ratio = Next() / 32767.0;
        return ratio;
    }
};

// Runs first of the random tests: the generator is seeded once per program.
TEST_F(MathTest, RandomIsSeededWithTheClockOnce) {
    const dos_time_t before = dos_time(nullptr);
    ASSERT_TRUE(Run("var r1 = Math.random(); var r2 = Math.random(); var r3 = Math.random()"));
    const dos_time_t after = dos_time(nullptr);
    const double r[3] = {Number("r1"), Number("r2"), Number("r3")};
    bool found = false;
    for (dos_time_t t = before; t <= after && !found; t++) {
        Generator g{(uint32_t)t};
        found = g.NextRandom() == r[0] && g.NextRandom() == r[1] && g.NextRandom() == r[2];
    }
    EXPECT_TRUE(found) << r[0] << " " << r[1] << " " << r[2];
    // Not seeded again: the sequence goes on from a seed given meanwhile.
    dos_srand(99);
    Generator g{99};
    EXPECT_EQ(Number("Math.random()"), g.NextRandom());
    EXPECT_EQ(Number("Math.random()"), g.NextRandom());
}

TEST_F(MathTest, RandomMayGiveExactlyOne) {
    EXPECT_EQ(Value("Math.random() <= 1"), "true");  // seeded now
    uint32_t seed = 0;
    while (Generator{seed}.Next() != 32767) seed++;
    dos_srand(seed);
    EXPECT_EQ(Value("Math.random()"), "1");
    for (int i = 0; i < 200; i++) {
        const double r = Number("Math.random()");
        ASSERT_GE(r, 0);
        ASSERT_LE(r, 1);
        EXPECT_EQ(r * 32767, floor(r * 32767 + 0.5)) << r;
    }
}

}  // namespace
