// Whether a property name is an index: the name read as a number, and only
// a decimal one (no "inf", "nan" or hexadecimal, which the host's library
// would read as numbers too).
#include <math.h>
#include <stdio.h>

#include "js.h"

bool JsReadsAsNumber(const char* name, double* number) {
    if (!name || !number) return false;
    const uint32_t length = JsScanDecimal(name);
    if (!length || name[length]) return false;
    double d = 0;
    if (sscanf(name, "%lf", &d) != 1 || !isfinite(d)) return false;
    *number = d;
    return true;
}
