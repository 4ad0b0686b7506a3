// The Navigator, MimeTypeArray and MimeType classes: which browser the
// scripts run in, and the fixed list of the content types it shows itself.
#include <stdio.h>
#include <string.h>

#include "br_settings.h"
#include "js.h"
#include "js_browser.h"

// Builds the navigator object and its MIME type list, and guards their fixed properties against
// stores by scripts. Construction goes through the JSOP_CONSTRUCT case of each handler: the
// navigator fills in its four texts and then creates the two arrays, and the MIME type array in
// turn creates and fills one object per table row. Those stores use the unchecked setter, because
// a script's own store arrives as JSOP_PUT_PROPERTY and is refused for the listed names. Whatever
// a handler does not treat itself goes on to JsObjectHandler.
enum : uint32_t { NM_JAVA_ENABLED = 1001, NM_TAINT_ENABLED = 1002 };

// The texts of the four names, from the settings or, with the compatibility
// switch on, the built-in ones.
static const char* const kTextNames[] = {"appCodeName", "appName", "appVersion", "userAgent"};
static const char* const kCompatibleTexts[] = {"Mozilla", "Netscape", "3.01 (DOS; I; )",
                                               "Mozilla/3.01 (DOS; I; )"};

// The index i must mean the same field in kTextNames, kCompatibleTexts and the local array, so a
// new text has to go into all three at the same place. A setting that is null gives an empty
// string, so the property exists in any case.
static const char* SettingText(uint32_t i) {
    if (g_SettingFlags2 & SF2_JS_NS30) return kCompatibleTexts[i];
    const char* const settings[] = {g_Settings.appCodeName, g_Settings.appName,
                                    g_Settings.appVersion, g_Settings.userAgent};
    return settings[i] ? settings[i] : "";
}

// The comparison is exact and case-sensitive. The count is passed by hand and must follow the
// length of the array given.
static bool IsOneOf(const char* name, const char* const* names, uint32_t count) {
    for (uint32_t i = 0; i < count; i++)
        if (strcmp(name, names[i]) == 0) return true;
    return false;
}

// A store into a fixed property: error 31 with "Class.name".
static uintptr_t ReadOnly(const char* className, const char* name) {
    char text[96];
    // The precision cuts a long property name at 64 characters. With the longest class name used
    // here, MimeTypeArray, that makes 13 + 1 + 64 characters and the terminator, 79 bytes of the
    // 96.
    snprintf(text, sizeof(text), "%s.%.64s", className, name);
    JsReportError(JSE_READ_ONLY, text);
    return 0;
}

// ---- Navigator ----

static const char* const kNavigatorNames[] = {"appCodeName", "appName",   "appVersion",
                                              "userAgent",   "mimeTypes", "plugins"};

// An object made by class name arrives with a name and the type JST_SCRIPT_CLASS, so it is first
// turned into the plain type code, on which the exact type test in JsNavigatorMethod depends.
// False means that some creation or store failed; the handler then reports no memory and returns
// 0.
static bool ConstructNavigator(JsContext* context, JsObject* navigator) {
    if (navigator->type != JST_NAVIGATOR || navigator->name)
        JsSetValueByType(navigator, JST_NAVIGATOR, 0, 0);
    for (uint32_t i = 0; i < 4; i++) {
        JsObject* text = JsNewString(SettingText(i));
        if (!text || !JsSetPropertyNoCheck(context, navigator, kTextNames[i], text)) return false;
    }
    JsObject* mimeTypes = JsNewObject(context, nullptr, JST_MIME_TYPE_ARRAY, 0, 0, 0);
    if (!mimeTypes || !JsSetPropertyNoCheck(context, navigator, "mimeTypes", mimeTypes))
        return false;
    JsObject* plugins = JsNewObject(context, nullptr, JST_PLUGIN_ARRAY, 0, 0, 0);
    if (!plugins || !JsSetPropertyNoCheck(context, navigator, "plugins", plugins)) return false;
    return JsDefineMethod(context, navigator, "javaEnabled", NM_JAVA_ENABLED, JsNavigatorMethod) &&
           JsDefineMethod(context, navigator, "taintEnabled", NM_TAINT_ENABLED, JsNavigatorMethod);
}

uintptr_t JsNavigatorHandler(JsContext* context, JsObject* object, uint32_t op, void* argument,
                             void* out) {
    switch (op) {
        case JSOP_CONSTRUCT:
            if (ConstructNavigator(context, object)) return 1;
            JsReportError(JSE_NO_MEMORY, nullptr);
            return 0;
        // Makes the navigator count as 0 in arithmetic, so navigator * 1 gives 0, while the case
        // below still makes it true in a condition.
        case JSOP_VALUE_OF: return (uintptr_t)JsNewNumber(0, 0);
        case JSOP_TO_BOOLEAN: return (uintptr_t)JsTrue();
        case JSOP_PUT_PROPERTY:
            // Only these six names are refused. The two methods are not among them, so a script
            // may store over javaEnabled.
            if (IsOneOf((const char*)argument, kNavigatorNames, 6))
                return ReadOnly("Navigator", (const char*)argument);
            return JsObjectHandler(context, object, op, argument, out);
        default: return JsObjectHandler(context, object, op, argument, out);
    }
}

uint32_t JsNavigatorMethod(JsContext* context, JsObject* self, uint32_t method, JsObject* arguments,
                           JsObject** out) {
    if (method != NM_JAVA_ENABLED && method != NM_TAINT_ENABLED)
        return JsGenericMethods(context, self, method, arguments, out);
    *out = nullptr;
    // A script can copy the method to another object and call it there, so self need not be a
    // navigator. The result was cleared before this test, which leaves *out null on the error
    // path.
    if (!JsIsExactType(self, JST_NAVIGATOR)) {
        JsReportError(JSE_INCOMPATIBLE, method == NM_JAVA_ENABLED ? "Navigator.javaEnabled"
                                                                  : "Navigator.taintEnabled");
        return JSE_GENERIC;
    }
    *out = JsFalse();
    return 1;
}

// ---- MimeTypeArray and MimeType ----

struct MimeTypeRow {
    const char* type;
    const char* description;
    const char* suffixes;
};

// The row order is what scripts see as index 0 to 3. Another row also needs its index in
// kMimeArrayNames and a higher count in the JSOP_PUT_PROPERTY case, or its index could be
// overwritten.
static const MimeTypeRow kMimeTypes[] = {
    {"image/jpeg", "JPEG Image", "jpeg, jpg, jpe, jfif, pjpeg, pjp"},
    {"image/gif", "GIF Image", "gif"},
    {"text/html", "Hypertext Markup Language", "html, htm"},
    {"text/plain", "Plain Text", "txt, text"},
};
enum : uint32_t { MIME_TYPES = sizeof(kMimeTypes) / sizeof(kMimeTypes[0]) };

static const char* const kMimeTypeNames[] = {"description", "enabledPlugin", "suffixes", "type"};
static const char* const kMimeArrayNames[] = {"0", "1", "2", "3", "length"};

static bool SetText(JsContext* context, JsObject* object, const char* name, const char* text) {
    JsObject* value = JsNewString(text);
    return value && JsSetPropertyNoCheck(context, object, name, value);
}

// Each MIME object is stored twice, under its type and under its index, so mimeTypes[1] and
// mimeTypes["image/gif"] are one and the same object. The length comes last, as a plain number
// that does not follow later stores.
static bool ConstructMimeTypes(JsContext* context, JsObject* array) {
    if (array->type != JST_MIME_TYPE_ARRAY || array->name)
        JsSetValueByType(array, JST_MIME_TYPE_ARRAY, 0, 0);
    for (uint32_t i = 0; i < MIME_TYPES; i++) {
        const MimeTypeRow& row = kMimeTypes[i];
        JsObject* mime = JsNewObject(context, nullptr, JST_MIME_TYPE, 0, 0, 0);
        // Room for three digits and the terminator, enough for indexes up to 999.
        char index[4];
        snprintf(index, sizeof(index), "%u", (unsigned)i);
        if (!mime || !SetText(context, mime, "type", row.type) ||
            !SetText(context, mime, "description", row.description) ||
            !SetText(context, mime, "suffixes", row.suffixes) ||
            !JsSetPropertyNoCheck(context, mime, "enabledPlugin", JsNull()) ||
            !JsSetPropertyNoCheck(context, array, row.type, mime) ||
            !JsSetPropertyNoCheck(context, array, index, mime))
            return false;
    }
    JsObject* length = JsNewNumber(MIME_TYPES, 0);
    return length && JsSetPropertyNoCheck(context, array, "length", length);
}

uintptr_t JsMimeTypeArrayHandler(JsContext* context, JsObject* object, uint32_t op, void* argument,
                                 void* out) {
    switch (op) {
        case JSOP_CONSTRUCT:
            if (ConstructMimeTypes(context, object)) return 1;
            JsReportError(JSE_NO_MEMORY, nullptr);
            return 0;
        case JSOP_PUT_PROPERTY:
            // The indexes and the length are fixed, but the type names are not: a store to
            // mimeTypes["image/gif"] replaces that entry and leaves mimeTypes[1] as it was.
            if (IsOneOf((const char*)argument, kMimeArrayNames, 5))
                return ReadOnly("MimeTypeArray", (const char*)argument);
            return JsObjectHandler(context, object, op, argument, out);
        default: return JsObjectHandler(context, object, op, argument, out);
    }
}

uintptr_t JsMimeTypeHandler(JsContext* context, JsObject* object, uint32_t op, void* argument,
                            void* out) {
    switch (op) {
        case JSOP_CONSTRUCT:
            // Only the type is settled here. The four properties are put in by ConstructMimeTypes
            // after the object is created, so a MimeType constructed by any other path starts
            // without them.
            if (object->type != JST_MIME_TYPE || object->name)
                JsSetValueByType(object, JST_MIME_TYPE, 0, 0);
            return 1;
        case JSOP_PUT_PROPERTY:
            if (IsOneOf((const char*)argument, kMimeTypeNames, 4))
                return ReadOnly("MimeType", (const char*)argument);
            return JsObjectHandler(context, object, op, argument, out);
        default: return JsObjectHandler(context, object, op, argument, out);
    }
}
