// The History class: the length of the navigation history, and back,
// forward and go as the main window's Back, Forward and Reload commands
// (they run when the main window's queue delivers them).
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "br_main.h"
#include "doc_hist.h"
#include "js.h"
#include "js_browser.h"
#include "vu_msgs.h"
#include "vu_queue.h"

namespace {

// The ids run on without gaps in the order of kMethods: construction registers kToString + i for
// name i, and the error text finds the name again as method - kToString. A new method needs its
// place in both.
enum : uint32_t { kToString = 1001, kBack = 1002, kForward = 1003, kGo = 1004 };
enum : uint32_t { kCommandBack = 1010, kCommandForward = 1020, kCommandReload = 1040 };

const char* const kMethods[] = {"toString", "back", "forward", "go"};
const char* const kProperties[] = {"current", "length", "next", "previous"};

// The four properties and every name made only of digits are the
// history's own.
bool isOwnName(const char* name) {
    if (!name || !name[0]) return false;
    for (const char* p : kProperties)
        if (!strcmp(p, name)) return true;
    // An empty name would pass this loop as all digits, which is why it is turned away first.
    for (const char* c = name; *c; c++)
        if (*c < '0' || *c > '9') return false;
    return true;
}

void postCommand(uint32_t command) { VuPostMessage(g_BrMain.client, VM_COMMAND, command, 0); }

uint32_t go(JsContext* context, JsObject* arguments) {
    // Without an argument nothing is posted, and the script still gets undefined as from any
    // successful call.
    if (JsArgCount(context, arguments) == 0) return 1;
    double steps = 0;
    if (JsGetArgNumber(context, arguments, 0, &steps) != JSV_FINITE) return JSE_GENERIC;
    // A count with a fraction goes as many whole steps.
    steps = trunc(steps);
    // Clamping to the history's length bounds the number of posted commands and keeps the later
    // cast to int32_t in range. With a length of 5, go(-9) becomes -5 and posts five Back
    // commands; go(0.7) has already become 0 and reloads.
    const double n = (double)HistLength();
    if (steps > n) steps = n;
    if (steps < -n) steps = -n;
    if (steps == 0) {
        postCommand(kCommandReload);
        return 1;
    }
    const uint32_t command = steps < 0 ? kCommandBack : kCommandForward;
    for (int32_t i = (int32_t)fabs(steps); i > 0; i--) postCommand(command);
    return 1;
}

}  // namespace

uintptr_t JsHistoryHandler(JsContext* context, JsObject* object, uint32_t op, void* argument,
                           void* out) {
    const char* name = (const char*)argument;
    switch (op) {
        case JSOP_CONSTRUCT:
            for (const char* p : kProperties)
                if (!JsDefineProperty(context, object, p, nullptr, 0)) return 0;
            for (uint32_t i = 0; i < 4; i++)
                if (!JsDefineMethod(context, object, kMethods[i], kToString + i, JsHistoryMethod))
                    return 0;
            return 1;
        case JSOP_TO_STRING: return (uintptr_t)JsNewString("[object History]");
        case JSOP_VALUE_OF: return (uintptr_t)JsNewNumber(0, 0);
        case JSOP_TO_BOOLEAN: return (uintptr_t)JsTrue();
        case JSOP_GET_PROPERTY:
            // Of the own names only length carries a value, counted anew on each read; current,
            // next, previous and names such as "12" read as an empty string.
            if (!isOwnName(name)) break;
            *(JsObject**)out =
                !strcmp(name, "length") ? JsNewNumber((double)HistLength(), 0) : JsNewString("");
            return *(JsObject**)out ? 1 : 0;
        case JSOP_PUT_PROPERTY: {
            if (!isOwnName(name)) break;
            char text[48];
            // A name of digits can be any length, so at most 32 characters are taken: 8 for
            // "History.", 32 and the terminator make 41 of the 48 bytes.
            snprintf(text, sizeof text, "History.%.32s", name);
            JsReportError(JSE_READ_ONLY, text);
            return 0;
        }
        default: break;
    }
    return JsObjectHandler(context, object, op, argument, out);
}

uint32_t JsHistoryMethod(JsContext* context, JsObject* self, uint32_t method, JsObject* arguments,
                         JsObject** out) {
    // Past this check the id is one of the four, so it is a valid index into kMethods and the
    // default case below can only be kGo.
    if (method < kToString || method > kGo)
        return JsGenericMethods(context, self, method, arguments, out);
    if (!JsIsExactType(self, JST_HISTORY)) {
        char name[32];
        snprintf(name, sizeof name, "History.%s", kMethods[method - kToString]);
        JsReportError(JSE_INCOMPATIBLE, name);
        return JSE_GENERIC;
    }
    uint32_t status = 1;
    switch (method) {
        case kToString: return JsMade(JsNewString("[object History]"), out);
        case kBack: postCommand(kCommandBack); break;
        case kForward: postCommand(kCommandForward); break;
        default: status = go(context, arguments); break;
    }
    // A failed go leaves here with its status, before any result object is made.
    if (status != 1) return status;
    return JsMade(JsNewUndefined(), out);
}
