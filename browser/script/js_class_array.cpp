// The Array class: elements are the properties named by decimal digits,
// "length" follows the stores; join, reverse and sort work on the element
// list collected from the properties.
#include <stdio.h>
#include <string.h>

#include "js.h"
#include "vu_heap.h"

enum : uint32_t { JOIN_LIMIT = 65536 };

static bool IsIndex(const char* name) {
    if (!name || !name[0]) return false;
    for (const char* p = name; *p; p++)
        if (*p < '0' || *p > '9') return false;
    return true;
}

static double IndexOf(const char* name) {
    double index = 0;
    for (const char* p = name; *p; p++) index = index * 10 + (*p - '0');
    return index;
}

// The "length" of an object as a double; 0 when it has none that is finite.
static double LengthOf(JsContext* context, JsObject* array) {
    JsProperty* p = JsFindOwnProperty(array, "length");
    double length = 0;
    if (!p || !p->value || JsToNumber(context, p->value, &length) != JSV_FINITE) return 0;
    return length;
}

static bool SetLength(JsContext* context, JsObject* array, double length) {
    JsObject* number = JsNewNumber(length, 0);
    return number && JsDefineProperty(context, array, "length", number, JSP_HIDDEN);
}

// ---- the element list ----

// Element lists of arrays inside arrays (or an array inside itself) hold
// a root each: when the roots run out, "Too much recursion." is told once
// and every list being made gives up quietly.
static int32_t s_lists;
static bool s_recursionTold;

static bool HoldList(JsObject* holder) {
    if (JsRootPush(holder)) return true;
    if (!s_recursionTold) JsReportError(JSE_RECURSION, nullptr);
    s_recursionTold = true;
    return false;
}

struct Element {
    double index;
    const char* name;  // the property's name (an atom text)
    char* text;        // a copy: a script toString may run between uses
    JsObject* value;
};

// The elements of an array sorted by index, their texts and values. The
// values are also held by a rooted holder object while the list lives, so
// that script run meanwhile (a toString, a comparison function) never
// leaves one to the collector when it takes it out of the array.
struct ElementList {
    Element* items = nullptr;
    uint32_t count = 0;
    JsObject* holder = nullptr;
    bool rooted = false;
    ElementList(const ElementList&) = delete;
    ElementList& operator=(const ElementList&) = delete;
    ElementList() {
        if (s_lists++ == 0) s_recursionTold = false;
    }
    ~ElementList() {
        for (uint32_t i = 0; i < count; i++) VuFree(items[i].text);
        VuFree(items);
        if (rooted) JsRootPop(1);
        s_lists--;
    }
};

static void SortByIndex(Element* items, uint32_t count) {
    // Shell sort: an element list may be long, and indices are unique in
    // all but lists made by hand.
    for (uint32_t gap = count / 2; gap > 0; gap /= 2) {
        for (uint32_t i = gap; i < count; i++) {
            Element e = items[i];
            uint32_t j = i;
            for (; j >= gap && items[j - gap].index > e.index; j -= gap) items[j] = items[j - gap];
            items[j] = e;
        }
    }
}

// A method's answer for a list it could not make: quiet when the failure
// was told.
static uint32_t ListResult(JsObject* made, JsObject** out) {
    if (!made && s_recursionTold) {
        *out = nullptr;
        return 1;
    }
    return JsMade(made, out);
}

// Collects the elements; 1, or an error code (1 with nothing when the heap
// bound was met or the recursion told, which ends the run quietly through
// a null out).
static uint32_t Collect(JsContext* context, JsObject* array, ElementList* list, bool* made) {
    *made = false;
    uint32_t n = 0;
    for (JsProperty* p = array->properties; p; p = p->next)
        if (IsIndex(p->name)) n++;
    JsObject* none = nullptr;
    list->holder = JsNewObjectByType(context, JST_OBJECT, 0, 0, 0);
    if (!list->holder) return JsMade(nullptr, &none);
    if (!HoldList(list->holder)) return 1;
    list->rooted = true;
    if (n) {
        list->items = (Element*)JsAlloc(n * (uint32_t)sizeof(Element));
        if (!list->items) return JSE_NO_MEMORY;
    }
    // Values first, all held before any script can run.
    for (JsProperty* p = array->properties; p && list->count < n; p = p->next) {
        if (!IsIndex(p->name)) continue;
        Element* e = &list->items[list->count];
        if (p->value && !JsAddProperty(context, list->holder, p->name, p->value))
            return JsMade(nullptr, &none);
        e->index = IndexOf(p->name);
        e->name = p->name;
        e->value = p->value;
        list->count++;
    }
    for (uint32_t i = 0; i < list->count; i++) {
        Element* e = &list->items[i];
        const char* text = "";
        if (e->value) {
            uint32_t status = JsToString(context, e->value, &text);
            if (status != 1) return s_recursionTold ? 1 : status;
        }
        e->text = JsStrDup(text);
        if (!e->text) return JSE_NO_MEMORY;
    }
    SortByIndex(list->items, list->count);
    *made = true;
    return 1;
}

// Every element property gets the value that now belongs to its index.
static void StoreBack(JsContext* context, JsObject* array, const ElementList& list) {
    for (uint32_t i = 0; i < list.count; i++)
        JsSetPropertyNoCheck(context, array, list.items[i].name, list.items[i].value);
}

// ---- join, reverse, sort ----

JsObject* JsArrayJoin(JsContext* context, JsObject* array, const char* separator) {
    if (!array) return nullptr;
    if (!separator) separator = ",";
    // The separator may be a converted value's text: keep a copy.
    char* sep = JsStrDup(separator);
    if (!sep) return nullptr;
    double length = LengthOf(context, array);
    uint32_t count = length >= (double)JOIN_LIMIT ? JOIN_LIMIT : length > 0 ? (uint32_t)length : 0;
    ElementList list;
    bool made;
    JsObject* result = nullptr;
    if (Collect(context, array, &list, &made) == 1 && made) {
        uint64_t total = 1 + (uint64_t)strlen(sep) * (count ? count - 1 : 0);
        for (uint32_t i = 0; i < list.count; i++)
            if (list.items[i].index < count) total += strlen(list.items[i].text);
        if (total > JS_HEAP_LIMIT) {
            JsHeapCharge(JS_HEAP_LIMIT + 1);  // tells the bound
        } else if (char* buffer = (char*)VuAlloc((uint32_t)total)) {
            size_t sepLength = strlen(sep);
            char* p = buffer;
            uint32_t next = 0;  // the list entry to look at
            for (uint32_t i = 0; i < count; i++) {
                if (i) {
                    memcpy(p, sep, sepLength);
                    p += sepLength;
                }
                while (next < list.count && list.items[next].index < i) next++;
                if (next < list.count && list.items[next].index == i) {
                    size_t n = strlen(list.items[next].text);
                    memcpy(p, list.items[next].text, n);
                    p += n;
                    // Entries of the same index after the first add nothing.
                    while (next < list.count && list.items[next].index == i) next++;
                }
            }
            *p = 0;
            result = JsNewString(buffer);
            VuFree(buffer);
        }
    }
    VuFree(sep);
    return result;
}

static uint32_t Reverse(JsContext* context, JsObject* array, JsObject** out) {
    ElementList list;
    bool made;
    uint32_t status = Collect(context, array, &list, &made);
    if (status != 1 || !made) return status;
    for (uint32_t i = 0, j = list.count ? list.count - 1 : 0; i < j; i++, j--) {
        JsObject* t = list.items[i].value;
        list.items[i].value = list.items[j].value;
        list.items[j].value = t;
    }
    StoreBack(context, array, list);
    *out = array;
    return 1;
}

static bool OutOfOrder(const Element& a, const Element& b) { return strcmp(a.text, b.text) > 0; }

// Whether the comparison function orders a after b; an error code when it
// gives no finite number (or fails: 1 with *stop set, the failure told).
static uint32_t Compare(JsContext* context, JsObject* function, const Element& a, const Element& b,
                        bool* after, bool* stop) {
    if (!JsIsType(function, JST_FUNCTION)) {
        // Named by its own text: the call has no name to tell.
        const char* text = nullptr;
        JsReportError(JSE_NOT_FUNCTION, JsToString(context, function, &text) == 1 ? text : "");
        *stop = true;
        return 1;
    }
    JsObject* pair[2] = {a.value ? a.value : JsNewUndefined(),
                         b.value ? b.value : JsNewUndefined()};
    JsObject* result = nullptr;
    if (!pair[0] || !pair[1] || !JsCallFunction(context, nullptr, function, pair, 2, &result)) {
        *stop = true;
        return 1;
    }
    double d = 0;
    if (!JsIsType(result, JST_NUMBER) || JsToNumber(context, result, &d) != JSV_FINITE)
        return JSE_SORT_ORDER;
    *after = d > 0;
    return 1;
}

static uint32_t Sort(JsContext* context, JsObject* array, JsObject* arguments, JsObject** out) {
    JsObject* function = nullptr;
    if (JsArgCount(context, arguments) > 0 && JsGetArg(context, arguments, 0, &function) != 1)
        function = nullptr;
    // The array and the function stay reachable while the comparisons run.
    if (s_lists == 0) s_recursionTold = false;
    if (!HoldList(array)) return 1;
    if (function && !HoldList(function)) {
        JsRootPop(1);
        return 1;
    }
    int32_t roots = function ? 2 : 1;
    uint32_t status = 1;
    {
        ElementList list;
        bool made;
        status = Collect(context, array, &list, &made);
        bool stop = status != 1 || !made;
        for (uint32_t i = 0; !stop && i < list.count; i++) {
            for (uint32_t j = i + 1; !stop && j < list.count; j++) {
                bool after = false;
                if (function) {
                    status =
                        Compare(context, function, list.items[i], list.items[j], &after, &stop);
                    if (status != 1) stop = true;
                } else {
                    after = OutOfOrder(list.items[i], list.items[j]);
                }
                if (after && !stop) {
                    Element t = list.items[i];
                    list.items[i].value = list.items[j].value;
                    list.items[i].text = list.items[j].text;
                    list.items[j].value = t.value;
                    list.items[j].text = t.text;
                }
            }
        }
        if (!stop) {
            StoreBack(context, array, list);
            *out = array;
        }
    }
    JsRootPop(roots);
    return status;
}

// ---- the class ----

enum : uint32_t { AM_TO_STRING = 1001, AM_JOIN = 1002, AM_REVERSE = 1003, AM_SORT = 1004 };

static uintptr_t Construct(JsContext* context, JsObject* object, JsObject* arguments) {
    JsSetValueByType(object, JST_ARRAY, 0, 0);
    uint32_t count = JsArgCount(context, arguments);
    JsObject* first = nullptr;
    if (count == 1 && JsGetArg(context, arguments, 0, &first) == 1 &&
        JsIsExactType(first, JST_NUMBER_VALUE)) {
        JsObject* length = JsNewNumber(first->value.number, first->valueFlags);
        return length && JsDefineProperty(context, object, "length", length, JSP_HIDDEN);
    }
    for (uint32_t i = 0; i < count; i++) {
        JsObject* value = nullptr;
        if (JsGetArg(context, arguments, i, &value) != 1 || !value) value = JsNewUndefined();
        char name[12];
        snprintf(name, sizeof(name), "%lu", (unsigned long)i);
        if (!value || !JsSetPropertyNoCheck(context, object, name, value)) return 0;
    }
    return SetLength(context, object, count);
}

// A store: an element at or past the end moves "length" behind it; a
// shorter "length" deletes the elements from there on.
static uintptr_t Put(JsContext* context, JsObject* array, const char* name, JsObject* value) {
    double oldLength = LengthOf(context, array);
    uintptr_t result = JsObjectHandler(context, array, JSOP_PUT_PROPERTY, (void*)name, value);
    if (!result) return result;
    if (IsIndex(name)) {
        double index = IndexOf(name);
        if (index >= oldLength && !SetLength(context, array, index + 1)) return 0;
    } else if (strcmp(name, "length") == 0) {
        double length = 0;
        if (value && JsToNumber(context, value, &length) == JSV_FINITE && length < oldLength) {
            for (JsProperty* p = array->properties; p;) {
                JsProperty* next = p->next;
                if (IsIndex(p->name) && IndexOf(p->name) >= length)
                    JsDeleteProperty(array, p->name);
                p = next;
            }
        }
    }
    return result;
}

uintptr_t JsArrayClassHandler(JsContext* context, JsObject* object, uint32_t op, void* argument,
                              void* out) {
    switch (op) {
        case JSOP_CONSTRUCT: return Construct(context, object, (JsObject*)argument);
        case JSOP_INIT_PROTOTYPE:
            return JsDefineMethod(context, object, "toString", AM_TO_STRING, nullptr) &&
                   JsDefineMethod(context, object, "join", AM_JOIN, nullptr) &&
                   JsDefineMethod(context, object, "reverse", AM_REVERSE, nullptr) &&
                   JsDefineMethod(context, object, "sort", AM_SORT, nullptr);
        case JSOP_TO_STRING: return (uintptr_t)JsArrayJoin(context, object, ",");
        case JSOP_VALUE_OF: {
            JsProperty* p = JsFindOwnProperty(object, "length");
            return (uintptr_t)(p && p->value ? p->value : JsNewNumber(0, 0));
        }
        case JSOP_TO_BOOLEAN: return (uintptr_t)JsTrue();
        case JSOP_GET_PROPERTY: {
            // A missing element reads as undefined.
            if (JsObjectHandler(context, object, op, argument, out)) return 1;
            if (!IsIndex((const char*)argument)) return 0;
            JsObject* none = JsNewUndefined();
            *(JsObject**)out = none;
            return none ? 1 : 0;
        }
        case JSOP_PUT_PROPERTY: return Put(context, object, (const char*)argument, (JsObject*)out);
        default: return JsObjectHandler(context, object, op, argument, out);
    }
}

uint32_t JsArrayClassMethods(JsContext* context, JsObject* self, uint32_t method,
                             JsObject* arguments, JsObject** out) {
    *out = nullptr;
    if (!self && method >= AM_TO_STRING && method <= AM_SORT) return JSE_GENERIC;
    switch (method) {
        case AM_TO_STRING: return ListResult(JsArrayJoin(context, self, ","), out);
        case AM_JOIN: {
            const char* separator = ",";
            if (JsArgCount(context, arguments) > 0) {
                uint32_t status = JsGetArgString(context, arguments, 0, &separator);
                if (status == JSE_MISSING_ARGUMENT)
                    separator = ",";
                else if (status != 1)
                    return status;
            }
            return ListResult(JsArrayJoin(context, self, separator), out);
        }
        case AM_REVERSE: return Reverse(context, self, out);
        case AM_SORT: return Sort(context, self, arguments, out);
        default: return JsGenericMethods(context, self, method, arguments, out);
    }
}
