// Script objects: creation by type code or class name, class binding from
// the class table, the three singletons, resetting a value, destruction,
// class names and kinds, and defining a built-in class on a window.
#include <math.h>
#include <string.h>

#include "js.h"
#include "vu_heap.h"

// Creates script objects, binds them to their class, changes their value in place and destroys
// them, keeping the global list and the heap account in step throughout. Creation charges the
// account first, then allocates, binds handler and methods from the class table, appends to the
// list and, if asked, runs the class's construction. Destruction takes the object off the list,
// gives its charge back and hands it to its handler. Null, true and false are shared static
// objects that stay outside the list and the account, so the functions that alter or destroy
// objects leave them alone.
enum : uint32_t { CLASS_ROWS = sizeof(ClassTable) / sizeof(ClassTable[0]) };

// ---- class binding ----

static const JsClassRow* RowByName(const char* name) {
    uint32_t i = 0;
    for (; i < CLASS_ROWS - 1; i++)
        if (name && strcmp(ClassTable[i].name, name) == 0) break;
    return &ClassTable[i];
}

// The first row with the type wins, and an unknown type ends on the last row, as in RowByName.
static const JsClassRow* RowByType(uint32_t type) {
    uint32_t i = 0;
    for (; i < CLASS_ROWS - 1; i++)
        if (ClassTable[i].type == type) break;
    return &ClassTable[i];
}

// A name takes precedence over the type code. Name and type must therefore be final before this
// call, and it has to be repeated whenever either changes.
static void Bind(JsObject* object) {
    const JsClassRow* row = object->name ? RowByName(object->name) : RowByType(object->type);
    object->handler = row->handler;
    object->methods = row->methods;
}

// ---- singletons: static, never on the global list, never destroyed ----

static char s_nullName[] = "#Null";
static char s_booleanName[] = "#Boolean";
static JsObject s_null, s_true, s_false;

static void SetUpSingletons(void) {
    // The handler of s_null serves as the mark that the setup is done. The accessors call this
    // every time, so no start-up step is needed before JsNull, JsTrue or JsFalse.
    if (s_null.handler) return;
    s_null.name = s_nullName;
    s_null.type = JST_NULL;
    s_true.name = s_booleanName;
    s_true.type = JST_BOOLEAN_VALUE;
    s_true.value.truth = 1;
    s_false.name = s_booleanName;
    s_false.type = JST_BOOLEAN_VALUE;
    Bind(&s_true);
    Bind(&s_false);
    Bind(&s_null);  // last: it tells that all three are set up
}

static bool IsSingleton(const JsObject* object) {
    return object == &s_null || object == &s_true || object == &s_false;
}

JsObject* JsNull(void) {
    SetUpSingletons();
    return &s_null;
}
JsObject* JsTrue(void) {
    SetUpSingletons();
    return &s_true;
}
JsObject* JsFalse(void) {
    SetUpSingletons();
    return &s_false;
}
JsObject* JsBoolean(bool truth) { return truth ? JsTrue() : JsFalse(); }

// ---- the heap account of one object: what its destruction frees ----

static bool IsStringType(uint32_t type) { return type == JST_STRING || type == JST_STRING_VALUE; }

// Counts the terminator, so "gif" takes 4 bytes, an empty text 1 and a null pointer 0.
static uint32_t TextSize(const char* text) { return text ? (uint32_t)strlen(text) + 1 : 0; }

// Only an unnamed object of a string type has its value counted as text. In a named object the
// word may be anything, and reading it as a string would be wrong.
static uint32_t ValueSize(const JsObject* object) {
    return !object->name && IsStringType(object->type) ? TextSize(object->value.text) : 0;
}

// Must match what creation, resetting and property stores have charged, or the account drifts with
// each destroyed object. The objects that the properties refer to are not included, as they have
// list entries and charges of their own.
static uint32_t Footprint(const JsObject* object) {
    uint32_t bytes = sizeof(JsObject) + TextSize(object->name) + ValueSize(object);
    for (const JsProperty* p = object->properties; p; p = p->next) bytes += sizeof(JsProperty);
    return bytes;
}

// ---- the global list ----

static void Append(JsObject* object) {
    object->prev = g_Js.tail;
    object->next = nullptr;
    if (g_Js.tail)
        g_Js.tail->next = object;
    else
        g_Js.head = object;
    g_Js.tail = object;
    object->referenceCount = 0;
    g_Js.objectCount++;
}

// An object without a predecessor that is not the head is taken as not listed. Clearing both links
// below makes this work for an object already removed, which JsDestroyObject relies on.
static bool Unlink(JsObject* object) {
    if (object->prev)
        object->prev->next = object->next;
    else if (g_Js.head == object)
        g_Js.head = object->next;
    else
        return false;  // not on the list
    if (object->next)
        object->next->prev = object->prev;
    else
        g_Js.tail = object->prev;
    object->next = object->prev = nullptr;
    if (g_Js.objectCount) g_Js.objectCount--;
    return true;
}

// The low byte holds the value flags and the top byte the collector's flags; the two middle bytes
// are dropped. For example, 0x01000004 gives valueFlags 4 and gcFlags 1.
static void SetFlagsWord(JsObject* object, uint32_t flagsWord) {
    object->valueFlags = (uint8_t)flagsWord;
    object->reserved[0] = object->reserved[1] = 0;
    object->gcFlags = (uint8_t)(flagsWord >> 24);
}

static void SetWord(JsObject* object, uintptr_t value) {
    // The whole union is cleared first, since a number can be wider than a pointer and bytes of
    // the earlier value would otherwise remain.
    memset(&object->value, 0, sizeof(object->value));
    object->value.pointer = (void*)value;
}

// A class without a handler counts as constructed. When the handler returns 0 the object is
// destroyed here, so after false the caller must not touch it again.
static bool Construct(JsContext* context, JsObject* object, void* arguments) {
    if (!object->handler || object->handler(context, object, JSOP_CONSTRUCT, arguments, nullptr))
        return true;
    JsDestroyObject(context, object);
    return false;
}

// ---- creation ----

JsObject* JsNewObjectByType(JsContext* context, uint32_t type, uintptr_t value, uint32_t flagsWord,
                            uint32_t options) {
    if (type == JST_NULL) return JsNull();
    if (type == JST_BOOLEAN_VALUE) return JsBoolean(value != 0);
    // For a string type the value is a pointer to text that the object takes over, so its size is
    // charged along with the object. With "gif" that is sizeof(JsObject) + 4.
    uint32_t bytes = sizeof(JsObject) + (IsStringType(type) ? TextSize((const char*)value) : 0);
    if (!JsHeapCharge(bytes)) return nullptr;
    JsObject* object = (JsObject*)JsAlloc(sizeof(JsObject));
    if (!object) {
        // Every failure after the charge must give back the same number of bytes, or the bound
        // would be reached too early.
        JsHeapRelease(bytes);
        return nullptr;
    }
    SetWord(object, value);
    SetFlagsWord(object, flagsWord);
    object->type = (uint8_t)type;
    Bind(object);
    Append(object);
    if ((options & JSNEW_CONSTRUCT) && !Construct(context, object, nullptr)) return nullptr;
    return object;
}

// The object keeps its own copy of the name and gets the type JST_SCRIPT_CLASS even for a built-in
// class; its handler is then found through the name. The two names of the singletons lead to the
// shared objects and allocate nothing.
JsObject* JsNewObjectByName(JsContext* context, const char* name, uintptr_t value,
                            uint32_t flagsWord, uint32_t options) {
    if (!name) return nullptr;
    if (strcmp(name, "#Null") == 0) return JsNull();
    if (strcmp(name, "#Boolean") == 0) return JsBoolean(value != 0);
    uint32_t bytes = sizeof(JsObject) + TextSize(name);
    if (!JsHeapCharge(bytes)) return nullptr;
    JsObject* object = (JsObject*)JsAlloc(sizeof(JsObject));
    char* copy = JsStrDup(name);
    if (!object || !copy) {
        VuFree(object);
        VuFree(copy);
        JsHeapRelease(bytes);
        return nullptr;
    }
    object->name = copy;
    object->type = JST_SCRIPT_CLASS;
    SetWord(object, value);
    SetFlagsWord(object, flagsWord);
    Bind(object);
    Append(object);
    if ((options & JSNEW_CONSTRUCT) && !Construct(context, object, nullptr)) return nullptr;
    return object;
}

JsObject* JsNewObject(JsContext* context, const char* name, uint32_t type, uintptr_t nativeData,
                      uint32_t flagsWord, uint32_t options) {
    // The option is removed so that the creating function does not construct as well. Construction
    // then happens exactly once, below, after the singletons have been sorted out.
    options &= ~JSNEW_CONSTRUCT;
    JsObject* object = name ? JsNewObjectByName(context, name, nativeData, flagsWord, options)
                            : JsNewObjectByType(context, type, nativeData, flagsWord, options);
    // The singletons are never turned into anything else.
    if (!object || IsSingleton(object)) return object;
    return Construct(context, object, nullptr) ? object : nullptr;
}

// Differs from JsNewObject in that construction runs only if the options ask for it.
JsObject* JsNewValue(JsContext* context, const char* name, uint32_t type, uintptr_t value,
                     uint32_t flagsWord, uint32_t options) {
    return name ? JsNewObjectByName(context, name, value, flagsWord, options)
                : JsNewObjectByType(context, type, value, flagsWord, options);
}

JsObject* JsNewNumber(double number, uint32_t special) {
    JsObject* object = JsNewObjectByType(nullptr, JST_NUMBER_VALUE, 0, special & 0xFF, 0);
    // The number is written after creation, because the value argument there is a pointer-sized
    // word and not a double. With a special flag such as NaN set, the flag alone carries the
    // meaning and the number is kept at 0.
    if (object) object->value.number = (special & 0xFF) ? 0.0 : number;
    return object;
}

JsObject* JsNewString(const char* text) {
    char* copy = JsStrDup(text);
    if (!copy) return nullptr;
    JsObject* object = JsNewObjectByType(nullptr, JST_STRING_VALUE, (uintptr_t)copy, 0, 0);
    // Ownership of the copy passes to the object only on success, so it is freed here when
    // creation fails, for instance at the heap bound.
    if (!object) VuFree(copy);
    return object;
}

JsObject* JsNewUndefined(void) { return JsNewObjectByType(nullptr, JST_UNDEFINED, 0, 0, 0); }

// ---- resetting a value ----

// The account follows the object's new shape; the text is already made, so
// it is counted without the bound (the next creation meets the bound).
static void Reset(JsObject* object, char* name, uint32_t type, uint32_t flagsWord) {
    // The old sizes have to be taken before the name and type are replaced, as both decide what is
    // counted. The value word is left to the caller, which sets it next.
    JsHeapRelease(TextSize(object->name) + ValueSize(object));
    VuFree(object->name);
    object->name = name;
    object->type = (uint8_t)type;
    SetFlagsWord(object, flagsWord);
    Bind(object);
}

// Must run after the new value is in place, since it measures the new text. Together with the
// release in Reset it moves the account from the old shape to the new one.
static void ChargeValue(JsObject* object) {
    uint32_t bytes = TextSize(object->name) + ValueSize(object);
    g_Js.heapBytes += bytes;
}

void JsSetValueByType(JsObject* object, uint32_t type, uintptr_t value, uint32_t flagsWord) {
    if (!object || IsSingleton(object)) return;
    Reset(object, nullptr, type, flagsWord);
    SetWord(object, value);
    ChargeValue(object);
}

void JsSetNumber(JsObject* object, uint32_t type, double number, uint32_t flagsWord) {
    if (!object || IsSingleton(object)) return;
    // No charge follows, because an unnamed number has neither name nor text to count.
    Reset(object, nullptr, type, flagsWord);
    memset(&object->value, 0, sizeof(object->value));
    object->value.number = (flagsWord & 0xFF) ? 0.0 : number;
}

void JsSetValueByName(JsObject* object, const char* name, uintptr_t value, uint32_t flagsWord) {
    if (!object || IsSingleton(object)) return;
    // Copied before Reset, which frees the old name: the caller may be passing the object's own
    // name.
    char* copy = name ? JsStrDup(name) : nullptr;
    Reset(object, copy, JST_SCRIPT_CLASS, flagsWord);
    SetWord(object, value);
    ChargeValue(object);
}

// ---- destruction ----

void JsDestroyObject(JsContext* context, JsObject* object) {
    if (!object || IsSingleton(object)) return;
    // This also stops a second destruction from giving back the same bytes twice.
    if (!Unlink(object)) return;  // not on the list: destroyed already
    // Must come before the handler is called, since measuring walks the name, the text and the
    // property list, all of which need to be intact.
    JsHeapRelease(Footprint(object));
    if (object->handler) {
        // From here the handler is responsible for the object, including its memory, so nothing
        // below may run. The loop and the frees serve only objects without a handler.
        object->handler(context, object, JSOP_DESTROY, nullptr, nullptr);
        return;
    }
    for (JsProperty* p = object->properties; p;) {
        JsProperty* next = p->next;
        VuFree(p);
        p = next;
    }
    VuFree(object->name);
    VuFree(object);
}

// ---- class names and kinds ----

const char* JsClassName(const JsObject* object) {
    if (!object) return nullptr;
    if (object->name) return object->name;
    return RowByType(object->type)->name;
}

uint32_t JsClassTypeByName(const char* name) { return RowByName(name)->type; }
JsClassHandler JsHandlerByName(const char* name) { return RowByName(name)->handler; }
JsMethodFunction JsMethodsByName(const char* name) { return RowByName(name)->methods; }

// The value types have kinds of their own, while null, a null pointer and wrapper objects all
// count as objects. That is why typeof gives "object" for a property holding null.
uint32_t JsPrimitiveKind(const JsObject* object) {
    switch (object ? (uint32_t)object->type : (uint32_t)JST_OBJECT) {
        case JST_NUMBER_VALUE: return JSK_NUMBER;
        case JST_BOOLEAN_VALUE: return JSK_BOOLEAN;
        case JST_STRING_VALUE: return JSK_STRING;
        case JST_FUNCTION_VALUE: return JSK_FUNCTION;
        case JST_UNDEFINED: return JSK_UNDEFINED;
        default: return JSK_OBJECT;
    }
}

// Only the object types are listed, so a plain value such as JST_NUMBER_VALUE gives JSW_OTHER, as
// does a null pointer.
uint32_t JsWrapperKind(const JsObject* object) {
    switch (object ? (uint32_t)object->type : (uint32_t)JST_OBJECT) {
        case JST_NUMBER: return JSW_NUMBER;
        case JST_BOOLEAN: return JSW_BOOLEAN;
        case JST_STRING: return JSW_STRING;
        case JST_DATE: return JSW_DATE;
        case JST_WINDOW: return JSW_WINDOW;
        case JST_DOCUMENT: return JSW_DOCUMENT;
        case JST_NAVIGATOR: return JSW_NAVIGATOR;
        case JST_HISTORY: return JSW_HISTORY;
        case JST_LOCATION: return JSW_LOCATION;
        case JST_NULL: return JSW_NULL;
        case JST_FORM: return JSW_FORM;
        case JST_ELEMENT:
        case JST_OPTION:
        case JST_OPTION_ARRAY: return JSW_FORM_ELEMENT;
        default: return JSW_OTHER;
    }
}

// Accepts the given code and the one after it, so one question covers a class and its value form
// when the two codes are neighbours. For a class without such a partner the next code is a
// different class, and JsIsExactType is the one to use.
bool JsIsType(const JsObject* object, uint32_t type) {
    return object && (object->type == type || object->type == type + 1);
}

bool JsIsExactType(const JsObject* object, uint32_t type) { return object && object->type == type; }

bool JsIsObjectValue(const JsObject* object) {
    if (!object) return false;
    // For a named object the name decides: a leading # marks a value such as #Null or #Boolean,
    // and other names are objects.
    if (object->name) return object->name[0] != '#';
    switch (object->type) {
        case JST_BOOLEAN_VALUE:
        case JST_FUNCTION_VALUE:
        case JST_NUMBER_VALUE:
        case JST_NULL:
        case JST_STRING_VALUE:
        case JST_UNDEFINED: return false;
        default: return true;
    }
}

bool JsIsUndefined(const JsObject* object) { return object && object->type == JST_UNDEFINED; }

// A compiled function is told by the first 32-bit word of the data it points to, which is -1. The
// pointer is tested before that word is read.
bool JsIsCompiledFunction(const JsObject* object) {
    return JsIsType(object, JST_FUNCTION) && object->value.pointer &&
           *(const int32_t*)object->value.pointer == -1;
}

// ---- defining a built-in class on a window ----

bool JsRegisterClass(JsContext* context, JsObject* window, const char* className) {
    if (!window || !className) return false;
    const JsClassRow* row = RowByName(className);
    if (!row->name) return false;  // no such class
    JsObject* constructor = JsDefineMethod(context, window, className, JSM_CALLED, row->methods);
    if (!constructor) return false;
    JsObject* prototype = JsNewObjectByType(context, row->type, 0, 0, 0);
    bool ok = prototype && JsSetPropertyNoCheck(context, constructor, "prototype", prototype);
    if (ok) {
        // The table row's handler is called directly, because the constructor is a method object
        // created by JsDefineMethod and not an instance of this class. The result is ignored here,
        // whereas a 0 from JSOP_INIT_PROTOTYPE makes the registration fail.
        row->handler(context, constructor, JSOP_INIT_CONSTRUCTOR, nullptr, nullptr);
        ok = row->handler(context, prototype, JSOP_INIT_PROTOTYPE, constructor, nullptr) != 0 &&
             JsSetPropertyNoCheck(context, prototype, "constructor", constructor);
    }
    if (ok) return true;
    // The window's property goes first, so that the window does not keep a reference to a
    // destroyed constructor. The prototype may be null here, which JsDestroyObject accepts.
    JsDeleteProperty(window, className);
    JsDestroyObject(context, prototype);
    JsDestroyObject(context, constructor);
    return false;
}
