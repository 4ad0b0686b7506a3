// The floating-point routines of the C runtime with the math-error hook of a
// DOS compiler's library: a domain error, a singularity, an overflow or an
// underflow is offered to the program's hook first; without one, or when it
// answers 0, the library names the error on standard error and sets
// dos_errno. Either way the routine answers the record's retval, which the
// hook may have changed.
#include <float.h>
#include <math.h>

#include "crt_local.h"

static dos_matherr_t g_matherr;

dos_matherr_t dos_set_matherr(dos_matherr_t hook) {
    dos_matherr_t previous = g_matherr;
    g_matherr = hook;
    return previous;
}

void CrtResetMath(void) { g_matherr = nullptr; }

static const char* TypeName(int type) {
    switch (type) {
        case DOS_DOMAIN: return "DOMAIN";
        case DOS_SING: return "SING";
        case DOS_OVERFLOW: return "OVERFLOW";
        case DOS_UNDERFLOW: return "UNDERFLOW";
        case DOS_TLOSS: return "TLOSS";
        default: return "PLOSS";
    }
}

static double Report(int type, const char* name, double arg1, double arg2, double retval) {
    struct dos_exception e = {type, name, arg1, arg2, retval};
    if (!g_matherr || !g_matherr(&e)) {
        dos_fprintf(dos_stderr, "%s: %s error\n", name, TypeName(type));
        dos_errno = type == DOS_DOMAIN || type == DOS_SING ? DOS_EDOM : DOS_ERANGE;
    }
    return e.retval;
}

// A result of finite arguments that no double holds: too large, or below
// the smallest normal double while the true result is not 0.
static double Range(const char* name, double arg1, double arg2, double result, bool canBeZero) {
    if (isinf(result)) return Report(DOS_OVERFLOW, name, arg1, arg2, result);
    if (result == 0 ? !canBeZero : fabs(result) < DBL_MIN)
        return Report(DOS_UNDERFLOW, name, arg1, arg2, 0.0);
    return result;
}

static double Domain(const char* name, double arg1, double arg2) {
    return Report(DOS_DOMAIN, name, arg1, arg2, NAN);
}

double dos_sqrt(double x) {
    if (x < 0) return Domain("sqrt", x, 0);
    return sqrt(x);
}

double dos_log(double x) {
    if (x < 0) return Domain("log", x, 0);
    if (x == 0) return Report(DOS_SING, "log", x, 0, -HUGE_VAL);
    return log(x);
}

double dos_exp(double x) {
    if (!isfinite(x)) return exp(x);
    return Range("exp", x, 0, exp(x), false);
}

double dos_pow(double x, double y) {
    if (!isfinite(x) || !isfinite(y)) return pow(x, y);
    if (x < 0 && y != floor(y)) return Domain("pow", x, y);
    if (x == 0 && y < 0) return Report(DOS_SING, "pow", x, y, pow(x, y));
    return Range("pow", x, y, pow(x, y), x == 0);
}

double dos_sin(double x) {
    if (isinf(x)) return Domain("sin", x, 0);
    return sin(x);
}

double dos_cos(double x) {
    if (isinf(x)) return Domain("cos", x, 0);
    return cos(x);
}

double dos_tan(double x) {
    if (isinf(x)) return Domain("tan", x, 0);
    return tan(x);
}

double dos_asin(double x) {
    if (fabs(x) > 1) return Domain("asin", x, 0);
    return asin(x);
}

double dos_acos(double x) {
    if (fabs(x) > 1) return Domain("acos", x, 0);
    return acos(x);
}

double dos_atan(double x) { return atan(x); }
double dos_atan2(double y, double x) { return atan2(y, x); }
double dos_floor(double x) { return floor(x); }
double dos_ceil(double x) { return ceil(x); }
double dos_fabs(double x) { return fabs(x); }
