// The String class: String objects and string values, the tag wrappers,
// searching, cutting and splitting. Offsets and lengths are in bytes.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "js.h"
#include "vu_heap.h"

// A text that stays valid while the method runs: a String's own text, or a
// copy of a converted value's text (that belongs to a temporary string the
// next collection may free, and converting an argument may run script).
struct MethodText {
    // Starts as the empty text and is not owned, so a missing argument needs no special case in
    // the methods.
    const char* text = "";
    // Set only when the text was copied; the destructor frees it, so text must not be used after
    // this object is gone.
    char* owned = nullptr;
    uint32_t length = 0;
    MethodText() = default;
    // A copied MethodText would free the same owned buffer twice.
    MethodText(const MethodText&) = delete;
    MethodText& operator=(const MethodText&) = delete;
    ~MethodText() { VuFree(owned); }
};

// Expects a freshly made MethodText, since an earlier owned buffer would be overwritten. Returns 1
// on success; on an error the length stays 0.
static uint32_t TextOf(JsContext* context, JsObject* object, MethodText* out) {
    if (JsIsType(object, JST_STRING)) {
        out->text = object->value.text ? object->value.text : "";
    } else {
        const char* text = nullptr;
        uint32_t status = JsToString(context, object, &text);
        if (status != 1) return status;
        out->owned = JsStrDup(text);
        if (!out->owned) return JSE_NO_MEMORY;
        out->text = out->owned;
    }
    out->length = (uint32_t)strlen(out->text);
    return 1;
}

// Argument index as text; the empty text when it is missing.
static uint32_t ArgText(JsContext* context, JsObject* arguments, uint32_t index, MethodText* out) {
    // Leaving out untouched is what gives the empty text. The same result follows below when
    // JsGetArg itself reports the argument as missing.
    if (JsArgCount(context, arguments) <= index) return 1;
    JsObject* value = nullptr;
    uint32_t status = JsGetArg(context, arguments, index, &value);
    if (status == JSE_MISSING_ARGUMENT) return 1;
    if (status != 1) return status;
    return TextOf(context, value, out);
}

// Argument index truncated to an integer; fallback when it is missing.
static uint32_t ArgInt(JsContext* context, JsObject* arguments, uint32_t index, int64_t fallback,
                       int64_t* out) {
    *out = fallback;
    if (JsArgCount(context, arguments) <= index) return 1;
    double d = 0;
    uint32_t status = JsGetArgNumber(context, arguments, index, &d);
    if (status == JSE_MISSING_ARGUMENT) return 1;
    // Only codes from JSE_GENERIC up stop the call; the codes for NaN and the infinities lie below
    // it.
    if (status >= JSE_GENERIC) return status;
    *out = JsTruncate(d);
    return 1;
}

// A new string of the pieces laid end to end.
static uint32_t Concat(JsObject** out, const char* const* pieces, uint32_t count) {
    // Begins at 1 for the closing zero byte. The sum is 64 bits wide so that long pieces cannot
    // wrap it below the limit.
    uint64_t total = 1;
    for (uint32_t i = 0; i < count; i++) total += strlen(pieces[i]);
    if (total > JS_HEAP_LIMIT) {
        // The charge must come before JsMade, which reads g_Js.heapReported to choose between
        // ending the run quietly and an out-of-memory error.
        JsHeapCharge((uint32_t)(total > 0xFFFFFFFFu ? 0xFFFFFFFFu : total));  // tells the bound
        return JsMade(nullptr, out);
    }
    char* buffer = (char*)VuAlloc((uint32_t)total);
    if (!buffer) return JsMade(nullptr, out);
    char* p = buffer;
    for (uint32_t i = 0; i < count; i++) {
        size_t n = strlen(pieces[i]);
        memcpy(p, pieces[i], n);
        p += n;
    }
    *p = 0;
    uint32_t status = JsMade(JsNewString(buffer), out);
    VuFree(buffer);
    return status;
}

// A new string of length bytes from text.
static uint32_t Piece(JsObject** out, const char* text, uint32_t length) {
    // The source needs no zero byte at length, so a piece can be cut from the middle of a text.
    // The caller must make sure that length bytes are there.
    char* buffer = (char*)VuAlloc(length + 1);
    if (!buffer) return JsMade(nullptr, out);
    memcpy(buffer, text, length);
    buffer[length] = 0;
    uint32_t status = JsMade(JsNewString(buffer), out);
    VuFree(buffer);
    return status;
}

// Indexed by method number minus SM_BLINK, so the order must follow the numbers in kMethods: bold
// is 1004, which gives index 3 and the tag B.
static const char* const kTags[] = {"BLINK", "BIG",    "SMALL", "B",  "TT",
                                    "I",     "STRIKE", "SUP",   "SUB"};

// The numbers must stay one unbroken range from SM_BLINK to SM_SPLIT, because JsStringMethods
// tests that range to tell its own methods from the generic ones.
enum : uint32_t {
    SM_BLINK = 1001,
    SM_SUB = 1009,
    SM_INDEX_OF = 1010,
    SM_LAST_INDEX_OF = 1011,
    SM_LINK = 1012,
    SM_FONT_COLOR = 1013,
    SM_TO_LOWER = 1014,
    SM_TO_UPPER = 1015,
    SM_ANCHOR = 1016,
    SM_FONT_SIZE = 1017,
    SM_CHAR_AT = 1018,
    SM_SUBSTRING = 1019,
    SM_SUBSTR = 1020,
    SM_SPLIT = 1021,
};

static uint32_t IndexOf(JsContext* context, const MethodText& self, JsObject* arguments,
                        JsObject** out) {
    MethodText pattern;
    int64_t from = 0;
    uint32_t status = ArgInt(context, arguments, 1, 0, &from);
    if (status == 1) status = ArgText(context, arguments, 0, &pattern);
    if (status != 1) return status;
    // A negative start searches from the beginning: "abc".indexOf("c", -4) gives 2.
    if (from < 0) from = 0;
    int64_t found = -1;
    // From beyond the last byte finds nothing: the search never starts past the text.
    if (from < (int64_t)self.length) {
        // The hit is measured from the start of the whole text, not from the search start.
        // "abcabc".indexOf("b", 2) searches "cabc" and gives 4. An empty pattern matches right at
        // from.
        const char* hit = strstr(self.text + from, pattern.text);
        if (hit) found = hit - self.text;
    }
    return JsMade(JsNewNumber((double)found, 0), out);
}

static uint32_t LastIndexOf(JsContext* context, const MethodText& self, JsObject* arguments,
                            JsObject** out) {
    MethodText pattern;
    int64_t from = 0;
    // Without a second argument the search starts at the last byte; for an empty text that is -1,
    // which finds nothing.
    uint32_t status = ArgInt(context, arguments, 1, (int64_t)self.length - 1, &from);
    if (status == 1) status = ArgText(context, arguments, 0, &pattern);
    if (status != 1) return status;
    int64_t found = -1;
    // A pattern longer than the text is turned away here, which also keeps last from going below
    // 0.
    if (from >= 0 && pattern.length <= self.length) {
        int64_t last = (int64_t)self.length - pattern.length;
        // Starting no later than last keeps memcmp inside the text. For "abcabc".lastIndexOf("bc",
        // 99) last is 6 - 2 = 4, and the match there is the answer.
        for (int64_t s = from < last ? from : last; s >= 0; s--) {
            if (memcmp(self.text + s, pattern.text, pattern.length) == 0) {
                found = s;
                break;
            }
        }
    }
    return JsMade(JsNewNumber((double)found, 0), out);
}

// substring(a, b) and substr(a, n): a reversed pair is exchanged; a negative
// start gives the empty text.
static uint32_t Cut(JsContext* context, const MethodText& self, JsObject* arguments, bool counted,
                    JsObject** out) {
    if (JsArgCount(context, arguments) == 0) return JSE_GENERIC;
    int64_t start = 0, second = 0;
    uint32_t status = ArgInt(context, arguments, 0, 0, &start);
    if (status != 1) return status;
    int64_t length = self.length;
    // The fallback reaches the end of the text in both forms. For "abcdef".substr(4) the count is
    // 6 - 4 = 2, so end becomes 6.
    status = ArgInt(context, arguments, 1, counted ? length - start : length, &second);
    if (status != 1) return status;
    int64_t end = counted ? start + second : second;
    // This also serves a negative count: "abcdef".substr(3, -2) has end 1, and the exchange gives
    // bytes 1 to 3, "bc".
    if (end < start) {
        int64_t t = start;
        start = end;
        end = t;
    }
    // Tested after the exchange, so substring(2, -1) is empty just as substring(-1, 2) is. Past
    // this line start is a valid offset.
    if (end == start || start < 0 || start >= length || end <= 0)
        return JsMade(JsNewString(""), out);
    // An end past the text is cut back, so "abcdef".substring(4, 99) gives "ef" and Piece stays
    // within the text.
    if (end > length) end = length;
    return Piece(out, self.text + start, (uint32_t)(end - start));
}

// Elements are properties named by their decimal index. A null value gives false, so callers may
// pass a new string without checking it first.
static bool SetElement(JsContext* context, JsObject* array, uint32_t index, JsObject* value) {
    char name[12];
    snprintf(name, sizeof(name), "%lu", (unsigned long)index);
    return value && JsSetPropertyNoCheck(context, array, name, value);
}

// split(separator): the pieces between the separator's occurrences, empty
// ones included; without a separator the whole text.
static uint32_t Split(JsContext* context, const MethodText& self, JsObject* arguments,
                      JsObject** out) {
    MethodText separator;
    uint32_t status = ArgText(context, arguments, 0, &separator);
    if (status != 1) return status;
    JsObject* array = JsNewObjectByType(context, JST_ARRAY, 0, 0, 0);
    if (!array) return JsMade(nullptr, out);
    uint32_t count = 0;
    // An empty separator is handled like a missing one. It must not reach the loop, where strstr
    // would match it at once and piece would never move on.
    if (separator.length == 0) {
        JsObject* whole = JsNewString(self.text);
        if (!SetElement(context, array, count++, whole)) return JsMade(nullptr, out);
    } else {
        const char* piece = self.text;
        for (;;) {
            const char* hit = strstr(piece, separator.text);
            uint32_t n = hit ? (uint32_t)(hit - piece) : (uint32_t)strlen(piece);
            JsObject* text = nullptr;
            status = Piece(&text, piece, n);
            // Piece can return 1 with no text once the heap bound has been reported. The status is
            // passed on while *out is still null, so the run ends without a second error.
            if (status != 1 || !text) return status;
            if (!SetElement(context, array, count++, text)) return JsMade(nullptr, out);
            if (!hit) break;
            // After a separator at the very end, piece points at the closing zero byte, and the
            // next round adds an empty last piece: "a--b--" gives a, b and an empty text.
            piece = hit + separator.length;
        }
    }
    JsObject* length = JsNewNumber(count, 0);
    // Hidden, so that a for-in walk over the array passes over the length, as NextProperty does
    // with hidden properties.
    if (!length || !JsDefineProperty(context, array, "length", length, JSP_HIDDEN))
        return JsMade(nullptr, out);
    *out = array;
    return 1;
}

static uint32_t Wrap(JsContext* context, const MethodText& self, JsObject* arguments,
                     const char* open, const char* middle, const char* close, JsObject** out) {
    MethodText argument;
    uint32_t status = ArgText(context, arguments, 0, &argument);
    if (status != 1) return status;
    const char* pieces[] = {open, argument.text, middle, self.text, close};
    return Concat(out, pieces, 5);
}

static uint32_t Methods(JsContext* context, const MethodText& self, uint32_t method,
                        JsObject* arguments, JsObject** out) {
    // The nine tag methods share one path and take no argument from the script.
    if (method >= SM_BLINK && method <= SM_SUB) {
        const char* tag = kTags[method - SM_BLINK];
        const char* pieces[] = {"<", tag, ">", self.text, "</", tag, ">"};
        return Concat(out, pieces, 7);
    }
    switch (method) {
        case JSM_TO_STRING:
        case JSM_VALUE_OF: return JsMade(JsNewString(self.text), out);
        case SM_INDEX_OF: return IndexOf(context, self, arguments, out);
        case SM_LAST_INDEX_OF: return LastIndexOf(context, self, arguments, out);
        case SM_LINK: return Wrap(context, self, arguments, "<A HREF=", ">", "</A>", out);
        case SM_FONT_COLOR:
            return Wrap(context, self, arguments, "<FONT COLOR=\"", "\">", "</FONT>", out);
        case SM_ANCHOR: return Wrap(context, self, arguments, "<A NAME=", ">", "</A>", out);
        case SM_FONT_SIZE: {
            int64_t size = 0;
            uint32_t status = ArgInt(context, arguments, 0, 0, &size);
            if (status != 1) return status;
            char number[24];
            snprintf(number, sizeof(number), "%ld", (long)size);
            const char* pieces[] = {"<FONT SIZE=", number, ">", self.text, "</FONT>"};
            return Concat(out, pieces, 5);
        }
        case SM_TO_LOWER:
        case SM_TO_UPPER: {
            char* copy = JsStrDup(self.text);
            if (!copy) return JsMade(nullptr, out);
            for (char* p = copy; *p; p++) {
                // Only the ASCII letters change, whose two cases lie 32 apart; other bytes stay as
                // they are.
                if (method == SM_TO_LOWER && *p >= 'A' && *p <= 'Z') *p = (char)(*p + 32);
                if (method == SM_TO_UPPER && *p >= 'a' && *p <= 'z') *p = (char)(*p - 32);
            }
            uint32_t status = JsMade(JsNewString(copy), out);
            VuFree(copy);
            return status;
        }
        case SM_CHAR_AT: {
            int64_t i = 0;
            uint32_t status = ArgInt(context, arguments, 0, 0, &i);
            if (status != 1) return status;
            // An index outside the text gives an empty string, not an error. A missing argument
            // counts as 0 and gives the first byte.
            if (i < 0 || i >= (int64_t)self.length) return JsMade(JsNewString(""), out);
            return Piece(out, self.text + i, 1);
        }
        case SM_SUBSTRING: return Cut(context, self, arguments, false, out);
        case SM_SUBSTR: return Cut(context, self, arguments, true, out);
        case SM_SPLIT: return Split(context, self, arguments, out);
        default: return 0;
    }
}

uint32_t JsStringMethods(JsContext* context, JsObject* self, uint32_t method, JsObject* arguments,
                         JsObject** out) {
    *out = nullptr;
    // String(x) converts its argument and never looks at self, so it is answered before the text
    // of self is fetched.
    if (method == JSM_CALLED) {
        MethodText text;
        uint32_t status = ArgText(context, arguments, 0, &text);
        if (status != 1) return status;
        return JsMade(JsNewString(text.text), out);
    }
    bool own = method == JSM_TO_STRING || method == JSM_VALUE_OF ||
               (method >= SM_BLINK && method <= SM_SPLIT);
    if (!own) return JsGenericMethods(context, self, method, arguments, out);
    MethodText text;
    // The text of self is held in a local until Methods returns, because the methods go on reading
    // it after converting their arguments.
    uint32_t status = self ? TextOf(context, self, &text) : 1;
    if (status != 1) return status;
    return Methods(context, text, method, arguments, out);
}

// The value of a text that is one decimal number as a whole; the empty
// text is 0.
static JsObject* TextNumber(const char* text) {
    if (!text[0]) return JsNewNumber(0, 0);
    // The whole text must be a decimal number: "12a" scans 2 bytes of 3 and becomes NaN. The scan
    // comes before strtod, which would also accept forms such as hexadecimal.
    if (JsScanDecimal(text) != strlen(text)) return JsNewNumber(0, JSF_NAN);
    return JsNumberValue(strtod(text, nullptr));
}

// Script names and tags differ in places: fixed writes TT and italics writes I. A new method needs
// a row here as well as a case in Methods.
static const struct {
    const char* name;
    uint32_t method;
} kMethods[] = {
    {"toString", JSM_TO_STRING},
    {"valueOf", JSM_VALUE_OF},
    {"blink", 1001},
    {"big", 1002},
    {"small", 1003},
    {"bold", 1004},
    {"fixed", 1005},
    {"italics", 1006},
    {"strike", 1007},
    {"sup", 1008},
    {"sub", 1009},
    {"indexOf", SM_INDEX_OF},
    {"lastIndexOf", SM_LAST_INDEX_OF},
    {"link", SM_LINK},
    {"fontcolor", SM_FONT_COLOR},
    {"toLowerCase", SM_TO_LOWER},
    {"toUpperCase", SM_TO_UPPER},
    {"anchor", SM_ANCHOR},
    {"fontsize", SM_FONT_SIZE},
    {"charAt", SM_CHAR_AT},
    {"substring", SM_SUBSTRING},
    {"substr", SM_SUBSTR},
    {"split", SM_SPLIT},
};

static bool DefineMethods(JsContext* context, JsObject* prototype) {
    for (const auto& m : kMethods)
        if (!JsDefineMethod(context, prototype, m.name, m.method, nullptr)) return false;
    return true;
}

uintptr_t JsStringHandler(JsContext* context, JsObject* object, uint32_t op, void* argument,
                          void* out) {
    const char* text = object && object->value.text ? object->value.text : "";
    switch (op) {
        case JSOP_CONSTRUCT: {
            MethodText first;
            uint32_t status = ArgText(context, (JsObject*)argument, 0, &first);
            if (status != 1) {
                JsReportError(status, nullptr);
                return 0;
            }
            // The object needs a copy of its own, since first is released at the end of this
            // block. JsObjectHandler frees the copy when the object is destroyed.
            char* copy = JsStrDup(first.text);
            if (!copy) {
                JsReportError(JSE_NO_MEMORY, nullptr);
                return 0;
            }
            JsSetValueByType(object, JST_STRING, (uintptr_t)copy, 0);
            return 1;
        }
        case JSOP_INIT_PROTOTYPE: return DefineMethods(context, object);
        case JSOP_TO_STRING: return (uintptr_t)JsNewString(text);
        // This is the numeric conversion, so new String("12") * 2 gives 24; the script method
        // valueOf returns the text instead.
        case JSOP_VALUE_OF: return (uintptr_t)TextNumber(text);
        case JSOP_TO_BOOLEAN: return (uintptr_t)JsBoolean(text[0] != 0);
        case JSOP_GET_PROPERTY:
            // The length is counted at each read and not stored as a property; writing to it is
            // refused below.
            if (argument && strcmp((const char*)argument, "length") == 0) {
                JsObject* length = JsNewNumber((double)strlen(text), 0);
                *(JsObject**)out = length;
                return length ? 1 : 0;
            }
            return JsObjectHandler(context, object, op, argument, out);
        case JSOP_PUT_PROPERTY:
            if (argument && strcmp((const char*)argument, "length") == 0) {
                JsReportError(JSE_READ_ONLY, "length");
                return 0;
            }
            return JsObjectHandler(context, object, op, argument, out);
        default: return JsObjectHandler(context, object, op, argument, out);
    }
}
