// The global functions (eval, isNaN, parseFloat, parseInt, escape,
// unescape, taint, untaint) and the same-origin check of the browser
// classes.
#include <stdlib.h>
#include <string.h>

#include "br_load.h"
#include "doc_frame.h"
#include "js.h"
#include "vu_heap.h"

static bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}
static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

uint32_t JsScanDecimal(const char* text) {
    const char* p = text;
    while (IsBlank(*p)) p++;
    if (*p == '+' || *p == '-') p++;
    uint32_t digits = 0;
    while (IsDigit(*p)) p++, digits++;
    if (*p == '.') {
        const char* q = p + 1;
        uint32_t fraction = 0;
        while (IsDigit(*q)) q++, fraction++;
        if (digits || fraction) p = q;
        digits += fraction;
    }
    if (!digits) return 0;
    if (*p == 'e' || *p == 'E') {
        const char* q = p + 1;
        if (*q == '+' || *q == '-') q++;
        if (IsDigit(*q)) {
            while (IsDigit(*q)) q++;
            p = q;
        }
    }
    return (uint32_t)(p - text);
}

// ---- eval ----

// The text runs on the caller's context: its declared names land on the
// innermost scope's object, and the last statement's value (or, for a
// plain name, a reference to it) is pushed as the call's result.
uint32_t JsEval(JsContext* context, JsObject* self, JsObject* arguments, JsObject** out) {
    *out = nullptr;
    if (!context || !context->frame) return JSE_GENERIC;
    if (JsArgCount(context, arguments) == 0) return JSE_EVAL_TEXT;
    const char* text = nullptr;
    uint32_t status = JsGetArgString(context, arguments, 0, &text);
    if (status == JSE_MISSING_ARGUMENT) return JSE_EVAL_TEXT;
    if (status != 1) return status;
    Frame* frame = context->frame;
    JsObject* window = JsWindowOf(frame);
    if (window) JsDeleteProperty(window, "##LastValue");

    JsObject* scope = context->scopes && context->scopes->object ? context->scopes->object : self;
    JsScopeNode* pushed = nullptr;
    if (self && self->type != JST_WINDOW) {
        if (!JsPushScope(context, "", self)) return JsMade(nullptr, out);
        pushed = context->scopes;
    }
    const int32_t depth = context->depth;
    auto popScope = [&]() {
        if (pushed && context->scopes == pushed) JsPopScope(context);
    };
    if (!JsPushSlot(context, JSS_EVAL, nullptr)) {  // the stack is full: told already
        popScope();
        return 1;
    }
    // The lexer's cursor belongs to the compile that may be under way.
    const char* cursor = g_Js.cursor;
    uint16_t token = g_Js.token;
    CompileUnit* unit = JsRunText(frame, text);
    g_Js.cursor = cursor;
    g_Js.token = token;
    if (!unit) {
        JsPop(context, context->depth - depth);
        popScope();
        return JSE_GENERIC;
    }
    bool ok = true;
    for (JsNameNode* n = unit->locals; n && ok && scope; n = n->next) {
        // A name the scope already has keeps its value, as a script
        // element's declarations keep the window's: a redeclaration must
        // not lose what the page stored.
        if (JsFindOwnProperty(scope, n->name)) continue;
        JsObject* undefined = JsNewUndefined();
        ok = undefined && JsSetPropertyNoCheck(context, scope, n->name, undefined);
    }
    if (ok) ok = JsExecute(context, unit->first, nullptr, nullptr);
    JsFreeCode(frame, unit);
    // A failed run keeps its stack and scopes for its own tear-down.
    if (!ok) return 1;
    if (context->depth > depth) JsPop(context, context->depth - depth);
    popScope();

    JsProperty* last = window ? JsFindOwnProperty(window, "##LastFullName") : nullptr;
    JsObject* name = last ? last->value : nullptr;
    JsProperty* held = name ? JsFindOwnProperty(name, "##") : nullptr;
    JsObject* value = held && held->value ? held->value : JsNewUndefined();
    if (!value) return 1;
    const char* nameText = JsIsType(name, JST_STRING) && name->value.text ? name->value.text : "";
    if (!nameText[0] || nameText[0] == '#' || JsIsUndefined(value)) {
        if (!JsPushValue(context, value)) return 1;
    } else {
        // The reference's name must outlive the statement's name string.
        JsAtom* atom = JsAtomIntern(frame, nameText, JSA_NAME);
        if (!atom || !JsPushReference(context, value, atom->text)) return 1;
    }
    *out = JS_OUT_NONE;
    return 1;
}

// ---- numbers ----

uint32_t JsIsNaN(JsContext* context, JsObject* self, JsObject* arguments, JsObject** out) {
    (void)self;
    *out = JsTrue();
    if (JsArgCount(context, arguments) == 0) return 1;
    double d = 0;
    uint32_t status = JsGetArgNumber(context, arguments, 0, &d);
    if (status == JSE_MISSING_ARGUMENT) return 1;
    if (status >= JSE_GENERIC) {
        *out = nullptr;
        return status;
    }
    *out = JsBoolean(status == JSV_NAN);
    return 1;
}

uint32_t JsParseFloat(JsContext* context, JsObject* self, JsObject* arguments, JsObject** out) {
    (void)self;
    *out = nullptr;
    const char* text = nullptr;
    uint32_t status = JsArgCount(context, arguments) ? JsGetArgString(context, arguments, 0, &text)
                                                     : JSE_MISSING_ARGUMENT;
    if (status == JSE_MISSING_ARGUMENT) return JsMade(JsNewNumber(0, JSF_NAN), out);
    if (status != 1) return status;
    uint32_t n = JsScanDecimal(text);
    if (!n) return JsMade(JsNewNumber(0, JSF_NAN), out);
    // Only the decimal number read: the converter would take hexadecimal too.
    char local[128];
    char* copy = n < sizeof(local) ? local : (char*)VuAlloc(n + 1);
    if (!copy) return JsMade(nullptr, out);
    memcpy(copy, text, n);
    copy[n] = 0;
    double d = strtod(copy, nullptr);
    if (copy != local) VuFree(copy);
    return JsMade(JsNumberValue(d), out);
}

static int32_t DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return 99;
}

static bool HexAt(const char* p) { return DigitValue(*p) < 16; }

// The integer at the start of the text in the radix (0: by its prefix);
// false when no digit can be read.
static bool ReadInteger(const char* text, int32_t radix, int32_t* value) {
    const char* p = text;
    while (IsBlank(*p)) p++;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    bool prefix = p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && HexAt(p + 2);
    if (radix == 0) {
        if (prefix)
            radix = 16, p += 2;
        else
            radix = p[0] == '0' ? 8 : 10;  // so "08" reads as 0
    } else if (radix == 16 && prefix) {
        p += 2;
    }
    if (radix < 2 || radix > 36) return false;
    int64_t magnitude = 0;
    uint32_t digits = 0;
    for (; DigitValue(*p) < radix; p++, digits++) {
        magnitude = magnitude * radix + DigitValue(*p);
        if (magnitude > 0x80000000ll) magnitude = 0x80000001ll;  // saturated below
    }
    if (!digits) return false;
    int64_t v = negative ? -magnitude : magnitude;
    *value = v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : (int32_t)v;
    return true;
}

uint32_t JsParseInt(JsContext* context, JsObject* self, JsObject* arguments, JsObject** out) {
    (void)self;
    *out = nullptr;
    uint32_t count = JsArgCount(context, arguments);
    if (count == 0) return JsMade(JsNewNumber(0, JSF_NAN), out);
    // The radix first: converting it may run script, the text is read after.
    int32_t radix = 0;
    if (count > 1) {
        double d = 0;
        uint32_t status = JsGetArgNumber(context, arguments, 1, &d);
        if (status >= JSE_GENERIC && status != JSE_MISSING_ARGUMENT) return status;
        if (status < JSE_GENERIC) radix = JsTruncate(d);
    }
    const char* text = nullptr;
    uint32_t status = JsGetArgString(context, arguments, 0, &text);
    if (status == JSE_MISSING_ARGUMENT) return JsMade(JsNewNumber(0, JSF_NAN), out);
    if (status != 1) return status;
    int32_t value = 0;
    if (!ReadInteger(text, radix, &value)) return JsMade(JsNewNumber(0, JSF_NAN), out);
    return JsMade(JsNewNumber(value, 0), out);
}

// ---- escape and unescape ----

static bool KeptByEscape(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '*' ||
           c == '+' || c == '-' || c == '.' || c == '/' || c == '@' || c == '_';
}

// The text of the first argument; false (out undefined) without one.
static bool TextArgument(JsContext* context, JsObject* arguments, const char** text,
                         uint32_t* status, JsObject** out) {
    *status = JsArgCount(context, arguments) ? JsGetArgString(context, arguments, 0, text)
                                             : JSE_MISSING_ARGUMENT;
    if (*status == 1) return true;
    if (*status == JSE_MISSING_ARGUMENT) *status = JsMade(JsNewUndefined(), out);
    return false;
}

// A result buffer of the given size, within the heap bound.
static char* ResultBuffer(uint64_t size) {
    if (size > JS_HEAP_LIMIT) {
        JsHeapCharge(JS_HEAP_LIMIT + 1);  // tells the bound
        return nullptr;
    }
    return (char*)VuAlloc((uint32_t)size);
}

static uint32_t BufferResult(char* buffer, JsObject** out) {
    if (!buffer) return JsMade(nullptr, out);
    uint32_t status = JsMade(JsNewString(buffer), out);
    VuFree(buffer);
    return status;
}

uint32_t JsGlobalEscape(JsContext* context, JsObject* self, JsObject* arguments, JsObject** out) {
    (void)self;
    *out = nullptr;
    const char* text = nullptr;
    uint32_t status;
    if (!TextArgument(context, arguments, &text, &status, out)) return status;
    static const char kHex[] = "0123456789ABCDEF";
    char* buffer = ResultBuffer(strlen(text) * 3ull + 1);
    if (buffer) {
        char* p = buffer;
        for (const unsigned char* s = (const unsigned char*)text; *s; s++) {
            if (KeptByEscape(*s)) {
                *p++ = (char)*s;
            } else {
                *p++ = '%';
                *p++ = kHex[*s >> 4];
                *p++ = kHex[*s & 15];
            }
        }
        *p = 0;
    }
    return BufferResult(buffer, out);
}

uint32_t JsGlobalUnescape(JsContext* context, JsObject* self, JsObject* arguments, JsObject** out) {
    (void)self;
    *out = nullptr;
    const char* text = nullptr;
    uint32_t status;
    if (!TextArgument(context, arguments, &text, &status, out)) return status;
    char* buffer = ResultBuffer(strlen(text) + 1ull);
    if (buffer) {
        char* p = buffer;
        for (const char* s = text; *s;) {
            // A percent sign without two hexadecimal digits stays as it is.
            if (s[0] == '%' && HexAt(s + 1) && HexAt(s + 2)) {
                *p++ = (char)(DigitValue(s[1]) * 16 + DigitValue(s[2]));
                s += 3;
            } else {
                *p++ = *s++;
            }
        }
        *p = 0;
    }
    return BufferResult(buffer, out);
}

// taint and untaint do nothing; the script sees undefined.
uint32_t JsTaint(JsContext* context, JsObject* self, JsObject* arguments, JsObject** out) {
    (void)context, (void)self, (void)arguments;
    return JsMade(JsNewUndefined(), out);
}

uint32_t JsUntaint(JsContext* context, JsObject* self, JsObject* arguments, JsObject** out) {
    (void)context, (void)self, (void)arguments;
    return JsMade(JsNewUndefined(), out);
}

// ---- same origin ----

// The host of a frame's document: the one kept at its load, else the host
// part of its address ("about" for an about: page, empty for a local file).
static void HostOf(const Frame* frame, const char** host, size_t* length) {
    if (frame->hostName) {
        *host = frame->hostName;
        *length = strlen(frame->hostName);
        return;
    }
    const char* s = frame->url ? frame->url : "";
    while (*s == ' ' || *s == '\t') s++;
    const char* scheme = strstr(s, "://");
    const char* start = scheme ? scheme + 3 : s;
    const char* q = strchr(s, '?');
    if (!q) q = s + strlen(s);
    const char* h = strchr(start, '#');
    if (!h || h > q) h = q;
    const char* p = strchr(start, '/');
    if (!p || p > q) p = h;
    const char* c = strchr(start, ':');
    if (!c || c > p) c = p;
    *host = start;
    *length = c > start ? (size_t)(c - start) : 0;
}

bool JsCheckSameOrigin(JsContext* context, Frame* target, uint32_t flags, uint32_t access) {
    if (!context || !context->frame || !target) return true;
    const Frame* running = context->frame;
    const char* targetHost;
    size_t targetLength;
    HostOf(target, &targetHost, &targetLength);
    bool allowed;
    if (targetLength) {
        const char* runningHost;
        size_t runningLength;
        HostOf(running, &runningHost, &runningLength);
        allowed =
            (runningLength == targetLength && memcmp(runningHost, targetHost, targetLength) == 0) ||
            (targetLength == 5 && memcmp(targetHost, "about", 5) == 0);
    } else {
        allowed = g_LoadStatus == LS_LOADING;
    }
    if (allowed || !(flags & access)) return true;
    JsReportError(JSE_OTHER_DOMAIN, running->url ? running->url : "");
    return false;
}
