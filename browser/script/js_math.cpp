// The Math class: the functions and constants on the constructor. The
// functions compute with the runtime's routines, whose math-error hook is
// ours: a domain or range error never prints, it becomes a special value.
#include <math.h>

#include "js.h"
#include "js_browser.h"
#include "pc/dosrt.h"

// The ids tie script names to routines: InitConstructor defines each name with its id,
// JsMathMethod receives the id back on a call, and Compute picks the function by it. JsMathMethod
// takes the whole span MM_ABS to MM_TAN as its own, so a new id belongs between those two.
enum : uint32_t {
    MM_ABS = 1001,
    MM_ACOS,
    MM_ASIN,
    MM_ATAN,
    MM_ATAN2,
    MM_CEIL,
    MM_COS,
    MM_EXP,
    MM_FLOOR,
    MM_ROUND,
    MM_LOG,
    MM_MAX,
    MM_MIN,
    MM_POW,
    MM_RANDOM,
    MM_SIN,
    MM_SQRT,
    MM_TAN,
};

struct MathName {
    const char* name;
    uint32_t method;
};

// Each row carries its own id, so row order is free. A function missing here is never defined on
// the constructor, even if Compute handles it.
static const MathName kFunctions[] = {
    {"abs", MM_ABS},     {"acos", MM_ACOS},   {"asin", MM_ASIN},     {"atan", MM_ATAN},
    {"atan2", MM_ATAN2}, {"ceil", MM_CEIL},   {"cos", MM_COS},       {"exp", MM_EXP},
    {"floor", MM_FLOOR}, {"round", MM_ROUND}, {"log", MM_LOG},       {"max", MM_MAX},
    {"min", MM_MIN},     {"pow", MM_POW},     {"random", MM_RANDOM}, {"sin", MM_SIN},
    {"sqrt", MM_SQRT},   {"tan", MM_TAN},
};

struct MathConstant {
    const char* name;
    double value;
};

// The doubles nearest to the constants themselves, so that Math.SQRT2 is
// Math.sqrt(2).
static const MathConstant kConstants[] = {
    {"E", 2.718281828459045},        {"LN10", 2.302585092994046},   {"LN2", 0.6931471805599453},
    {"LOG10E", 0.4342944819032518},  {"LOG2E", 1.4426950408889634}, {"PI", 3.141592653589793},
    {"SQRT1_2", 0.7071067811865476}, {"SQRT2", 1.4142135623730951},
};

// The error type the library reported last (0: none), and whether its
// generator has been seeded.
static int s_pendingError;
static bool s_seeded;

// Runs inside the failing routine, so it can only leave the error type for JsMathResult to pick up
// afterwards. The nonzero return marks the error as handled, which keeps the runtime from printing
// its message.
int JsMathErrorHook(struct dos_exception* error) {
    s_pendingError = error->type;
    error->retval = 0;
    return 1;
}

// With an error pending the computed value is ignored: for exp(1000) the hook notes an overflow
// and the result becomes INFINITY, while a domain error such as sqrt(-1) gives NAN.
void JsMathResult(double computed, double* result) {
    if (!s_pendingError) {
        *result = computed;
        return;
    }
    if (s_pendingError == DOS_OVERFLOW)
        *result = INFINITY;
    else if (s_pendingError == DOS_UNDERFLOW)
        *result = 0;
    else
        *result = NAN;
    // Cleared once used, or the next good result would be replaced too.
    s_pendingError = 0;
}

// A library value: computed with no error pending from elsewhere.
typedef double (*Routine1)(double);
typedef double (*Routine2)(double, double);

static double Library(Routine1 routine, double x) {
    // The hook serves the whole runtime, so an error from a calculation elsewhere may still be
    // noted and would spoil this result.
    s_pendingError = 0;
    double result;
    JsMathResult(routine(x), &result);
    return result;
}

static double Library2(Routine2 routine, double a, double b) {
    s_pendingError = 0;
    double result;
    JsMathResult(routine(a, b), &result);
    return result;
}

// Halves go up, toward positive infinity: 2.5 gives 3 and -2.5 gives -2.
static double Round(double x) { return dos_floor(x + 0.5); }

// One argument's function by the argument's kind (JSV_*).
static double OneArgument(uint32_t method, double x, uint32_t kind) {
    if (kind == JSV_NAN) return NAN;
    const bool finite = kind == JSV_FINITE;
    // Meaningful only when kind is an infinity; for a finite x it is not used.
    const double infinity = kind == JSV_POS_INFINITY ? INFINITY : -INFINITY;
    switch (method) {
        case MM_ABS: return finite ? Library(dos_fabs, x) : INFINITY;
        case MM_ACOS: return finite ? Library(dos_acos, x) : NAN;
        case MM_ASIN: return finite ? Library(dos_asin, x) : NAN;
        case MM_COS: return finite ? Library(dos_cos, x) : NAN;
        case MM_SIN: return finite ? Library(dos_sin, x) : NAN;
        case MM_TAN:
            if (finite) return Library(dos_tan, x);
            return kind == JSV_POS_INFINITY ? INFINITY : NAN;
        case MM_SQRT:
            if (finite) return Library(dos_sqrt, x);
            return kind == JSV_POS_INFINITY ? INFINITY : NAN;
        case MM_LOG:
            if (finite) return Library(dos_log, x);
            return kind == JSV_POS_INFINITY ? INFINITY : NAN;
        case MM_EXP:
            if (finite) return Library(dos_exp, x);
            // The limits of the exponential: it grows without bound upward and falls to 0
            // downward.
            return kind == JSV_POS_INFINITY ? INFINITY : 0;
        case MM_CEIL: return finite ? Library(dos_ceil, x) : infinity;
        case MM_FLOOR: return finite ? Library(dos_floor, x) : infinity;
        case MM_ROUND: return finite ? Library(Round, x) : infinity;
        // The one function here that hands infinities to the library, since the arctangent has a
        // finite limit at both ends.
        case MM_ATAN: return Library(dos_atan, finite ? x : infinity);
        default: return NAN;
    }
}

static double Smaller(double a, double b) {
    // NaN must be tested first, because comparisons with it are false and the last line would then
    // return b.
    if (isnan(a) || isnan(b)) return NAN;
    if (a == -INFINITY || b == -INFINITY) return -INFINITY;
    if (a == INFINITY) return b;
    if (b == INFINITY) return a;
    return a < b ? a : b;
}

static double Larger(double a, double b) {
    if (isnan(a) || isnan(b)) return NAN;
    if (a == INFINITY || b == INFINITY) return INFINITY;
    if (a == -INFINITY) return b;
    if (b == -INFINITY) return a;
    return a > b ? a : b;
}

static double TwoArguments(uint32_t method, double a, double b) {
    switch (method) {
        case MM_MIN: return Smaller(a, b);
        case MM_MAX: return Larger(a, b);
        // The NaN test comes before the library, so pow(NaN, 0) is NaN here, where C's pow gives
        // 1.
        case MM_POW: return isnan(a) || isnan(b) ? NAN : Library2(dos_pow, a, b);
        case MM_ATAN2: return isnan(a) || isnan(b) ? NAN : Library2(dos_atan2, a, b);
        default: return NAN;
    }
}

static double Random(void) {
    // Seeded once per process, at first use; seeding on every call would repeat the same number
    // while the clock reads the same.
    if (!s_seeded) {
        dos_srand((unsigned)dos_time(nullptr));
        s_seeded = true;
    }
    return dos_rand() / 32767.0;
}

// An argument as a number: JSV_* (the double set, NaN and the infinities
// included), or the failing conversion's status.
static uint32_t Argument(JsContext* context, JsObject* arguments, uint32_t index, double* x) {
    uint32_t kind = JsGetArgNumber(context, arguments, index, x);
    // TwoArguments gets the doubles without their kinds, so NaN has to be in the double itself.
    if (kind == JSV_NAN) *x = NAN;
    return kind;
}

// Relies on the JSV_* kinds being consecutive from JSV_FINITE to JSV_POS_INFINITY, with failure
// statuses outside that range.
static bool IsKind(uint32_t status) { return status >= JSV_FINITE && status <= JSV_POS_INFINITY; }

// Returns 1 when a result was made, NaN included, and otherwise the status of the failed
// conversion.
static uint32_t Compute(JsContext* context, uint32_t method, JsObject* arguments, double* result) {
    *result = NAN;
    if (method == MM_RANDOM) {
        *result = Random();
        return 1;
    }
    const bool two = method == MM_ATAN2 || method == MM_MAX || method == MM_MIN || method == MM_POW;
    // Too few arguments is no error: Math.max(3) is NaN, and nothing is converted. Extra ones are
    // ignored, so Math.max(1, 2, 3) is 2.
    if (JsArgCount(context, arguments) < (two ? 2u : 1u)) return 1;
    double a = 0, b = 0;
    uint32_t kind = Argument(context, arguments, 0, &a);
    // A failed first conversion ends the call before the second argument is converted.
    if (!IsKind(kind)) return kind;
    if (!two) {
        *result = OneArgument(method, a, kind);
        return 1;
    }
    uint32_t second = Argument(context, arguments, 1, &b);
    if (!IsKind(second)) return second;
    *result = TwoArguments(method, a, b);
    return 1;
}

// The Math functions never look at self, so one stored on another object still works there.
uint32_t JsMathMethod(JsContext* context, JsObject* self, uint32_t method, JsObject* arguments,
                      JsObject** out) {
    if (method == JSM_CALLED) return JsMade(JsNewUndefined(), out);
    if (method < MM_ABS || method > MM_TAN)
        return JsGenericMethods(context, self, method, arguments, out);
    *out = nullptr;
    double result;
    uint32_t status = Compute(context, method, arguments, &result);
    if (status != 1) return status;
    return JsMade(JsNumberValue(result), out);
}

static bool InitConstructor(JsContext* context, JsObject* constructor) {
    // Installed before any function is defined, so no script can reach a routine without the hook.
    dos_set_matherr(JsMathErrorHook);
    for (const MathName& f : kFunctions)
        if (!JsDefineMethod(context, constructor, f.name, f.method, JsMathMethod)) return false;
    for (const MathConstant& c : kConstants) {
        JsObject* value = JsNewNumber(c.value, 0);
        // A constant that can't be allocated or defined fails the whole setup; what was defined
        // before it stays.
        if (!value || !JsDefineProperty(context, constructor, c.name, value, JSP_READONLY))
            return false;
    }
    return true;
}

uintptr_t JsMathHandler(JsContext* context, JsObject* object, uint32_t op, void* argument,
                        void* out) {
    switch (op) {
        case JSOP_CONSTRUCT: JsSetValueByType(object, JST_MATH, 0, 0); return 1;
        case JSOP_INIT_CONSTRUCTOR: return InitConstructor(context, object);
        case JSOP_TO_BOOLEAN: return (uintptr_t)JsTrue();
        default: return JsObjectHandler(context, object, op, argument, out);
    }
}
