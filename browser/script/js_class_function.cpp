// The Function class: functions made from texts at run time, compiled
// functions and native methods, and their texts.
#include <stdio.h>
#include <string.h>

#include "js.h"
#include "vu_heap.h"

// A text made with one %s filled in; null when out of memory.
static char* Format(const char* format, const char* text) {
    uint32_t n = (uint32_t)(strlen(format) + strlen(text) + 1);
    char* buffer = (char*)VuAlloc(n);
    if (buffer) snprintf(buffer, n, format, text);
    return buffer;
}

static JsObject* FormatString(const char* format, const char* text) {
    char* buffer = Format(format, text);
    if (!buffer) return nullptr;
    JsObject* string = JsNewString(buffer);
    VuFree(buffer);
    return string;
}

static void FreeTexts(char** texts, uint32_t count) {
    for (uint32_t i = 0; i < count; i++) VuFree(texts[i]);
    VuFree(texts);
}

// new Function(p1, ..., body): every argument as text, the last the body.
// The texts are copied first: converting a later argument may run script
// that collects an earlier argument's text.
static uintptr_t Construct(JsContext* context, JsObject* object, JsObject* arguments) {
    Frame* frame = context ? context->frame : nullptr;
    if (!frame) return 0;
    uint32_t count = JsArgCount(context, arguments);
    uint32_t slots = count ? count : 1;
    char** texts = (char**)JsAlloc(slots * (uint32_t)sizeof(char*));
    if (!texts) {
        JsReportError(JSE_NO_MEMORY, nullptr);
        return 0;
    }
    for (uint32_t i = 0; i < slots; i++) {
        const char* text = "";
        uint32_t status = i < count ? JsGetArgString(context, arguments, i, &text) : 1;
        if (status == JSE_MISSING_ARGUMENT)
            text = "";
        else if (status != 1) {
            FreeTexts(texts, slots);
            JsReportError(status, nullptr);
            return 0;
        }
        texts[i] = JsStrDup(text);
        if (!texts[i]) {
            FreeTexts(texts, slots);
            JsReportError(JSE_NO_MEMORY, nullptr);
            return 0;
        }
    }
    // The lexer's cursor belongs to the compile that may be under way.
    const char* cursor = g_Js.cursor;
    uint16_t token = g_Js.token;
    CompileUnit* unit = JsCompileTexts(frame, texts, slots, true);
    g_Js.cursor = cursor;
    g_Js.token = token;
    FreeTexts(texts, slots);
    if (!unit) return 0;  // the compile error is shown already
    JsFunctionRecord* record = JsNewFunctionRecord(frame, unit, "");
    if (!record) {
        JsFreeUnit(unit);
        JsReportError(JSE_NO_MEMORY, nullptr);
        return 0;
    }
    JsSetValueByType(object, JST_FUNCTION, (uintptr_t)record, 0);
    return 1;
}

static bool IsCompiled(const JsObject* object) {
    return object->value.pointer && *(const int32_t*)object->value.pointer == -1;
}

static void Destroy(JsObject* object) {
    if (!IsCompiled(object)) return;
    JsFunctionRecord* record = (JsFunctionRecord*)object->value.pointer;
    // A call's backup record borrows the called function's name and code.
    if (record->called) return;
    VuFree(record->name);
    record->name = nullptr;
    if (record->unit) JsFreeUnit(record->unit);
    record->unit = nullptr;
    record->body = nullptr;
}

static JsObject* FunctionText(const JsObject* object) {
    if (!IsCompiled(object)) return JsNewString("\nfunction () {[native code]}");
    const JsFunctionRecord* record = (const JsFunctionRecord*)object->value.pointer;
    const char* name = record->name && record->name[0] ? record->name : "anonymous";
    return FormatString("\nfunction %s() {..}", name);
}

uintptr_t JsFunctionHandler(JsContext* context, JsObject* object, uint32_t op, void* argument,
                            void* out) {
    switch (op) {
        case JSOP_CONSTRUCT: return Construct(context, object, (JsObject*)argument);
        case JSOP_DESTROY:
            Destroy(object);
            return JsObjectHandler(context, object, op, argument, out);
        case JSOP_INIT_PROTOTYPE: return JsDefineValueMethods(context, object);
        case JSOP_TO_STRING: return (uintptr_t)FunctionText(object);
        case JSOP_VALUE_OF: return (uintptr_t)JsNewNumber(0, JSF_NAN);
        case JSOP_TO_BOOLEAN: return (uintptr_t)JsTrue();
        default: return JsObjectHandler(context, object, op, argument, out);
    }
}

uint32_t JsFunctionMethods(JsContext* context, JsObject* self, uint32_t method, JsObject* arguments,
                           JsObject** out) {
    *out = nullptr;
    switch (method) {
        case JSM_TO_STRING:
            if (!self || !self->handler) return JSE_GENERIC;
            return JsMade((JsObject*)self->handler(context, self, JSOP_TO_STRING, nullptr, nullptr),
                          out);
        case JSM_CALLED: {
            // Function(text) only shows the text; it is not compiled.
            const char* text = "";
            uint32_t status = JsArgCount(context, arguments)
                                  ? JsGetArgString(context, arguments, 0, &text)
                                  : JSE_MISSING_ARGUMENT;
            if (status == JSE_MISSING_ARGUMENT)
                text = "";
            else if (status != 1)
                return status;
            return JsMade(FormatString("function anonymous() { %s }", text), out);
        }
        default: return JsGenericMethods(context, self, method, arguments, out);
    }
}
