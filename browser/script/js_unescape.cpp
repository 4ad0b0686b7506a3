// The escapes of a string literal, replaced in place: the result is never
// longer than the text, so it is written over it from a working copy.
#include <string.h>

#include "js.h"
#include "js_parse_internal.h"
#include "vu_heap.h"

static bool IsOctal(char c) { return c >= '0' && c <= '7'; }

bool JsUnescape(char* text) {
    if (!text) return true;
    const uint32_t n = (uint32_t)strlen(text);
    char* copy = (char*)VuAlloc(n + 1);
    if (!copy) {
        JsReportError(JSE_NO_MEMORY, nullptr);
        return true;
    }
    memcpy(copy, text, n + 1);
    const char* s = copy;
    char* out = text;
    bool ok = true;
    while (*s) {
        if (JsLexIsLead((uint8_t)*s) && s[1]) {
            *out++ = *s++;
            *out++ = *s++;
            continue;
        }
        if (*s != '\\') {
            *out++ = *s++;
            continue;
        }
        s++;  // the backslash goes
        const char c = *s;
        if (!c) break;
        if (IsOctal(c)) {
            // Of the three characters behind the backslash (fewer at the
            // end), the leading octal digits are the value; the rest follow
            // it as they are.
            uint32_t taken = 0, digits = 0, value = 0;
            while (taken < 3 && s[taken]) taken++;
            while (digits < taken && IsOctal(s[digits]))
                value = value * 8 + (uint32_t)(s[digits++] - '0');
            if (value == 0) break;
            if (value >= 256) {
                ok = false;
                break;
            }
            *out++ = (char)value;
            for (uint32_t i = digits; i < taken; i++) *out++ = s[i];
            s += taken;
            continue;
        }
        switch (c) {
            case 'b': *out++ = '\b'; break;
            case 'f': *out++ = '\f'; break;
            case 'n': *out++ = '\n'; break;
            case 'r': *out++ = '\r'; break;
            case 't': *out++ = '\t'; break;
            default:
                // Any other character stands for itself; a double-byte one
                // stays whole.
                if (JsLexIsLead((uint8_t)c) && s[1]) {
                    *out++ = *s++;
                }
                *out++ = *s;
                break;
        }
        s++;
    }
    *out = 0;
    VuFree(copy);
    return ok;
}
