// Properties of script objects: lists of named nodes, newest first, whose
// names are atom texts of the top frame's atom table; finding, reading
// through the prototype chain and the class handler, and storing.
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "doc_frame.h"
#include "js.h"
#include "vu_heap.h"

// The window object of the run: the context's frame, else the innermost
// run's, else the top frame's.
static JsObject* WindowOf(JsContext* context) {
    Frame* frame = context ? context->frame : nullptr;
    if (!frame && g_Js.active) frame = g_Js.active->frame;
    if (!frame) frame = g_TopFrame;
    // With no frame at all the result is null, which JsFindOwnProperty treats as nothing found.
    return frame ? JsWindowOf(frame) : nullptr;
}

// Makes a node that is not linked yet: next and value are left to the caller, as in Store and
// JsAddProperty. The name points at the atom's text and is not copied, so the node must not
// outlive that atom.
JsProperty* JsNewProperty(const char* name, uint32_t flags) {
    if (!name) return nullptr;
    JsAtom* atom = JsAtomIntern(g_TopFrame, name, JSA_NAME);
    if (!atom) return nullptr;
    if (!JsHeapCharge(sizeof(JsProperty))) return nullptr;
    JsProperty* property = (JsProperty*)JsAlloc(sizeof(JsProperty));
    if (!property) {
        // The charge was taken before the allocation and has to be given back, or each failure
        // would leave the heap count too high.
        JsHeapRelease(sizeof(JsProperty));
        return nullptr;
    }
    property->name = atom->text;
    property->atomId = atom->id;
    property->flags = flags;
    return property;
}

// Gives back the charge made in JsNewProperty. The name is left alone, as it belongs to the atom
// table. The node must be unlinked already.
static void FreeProperty(JsProperty* property) {
    JsHeapRelease(sizeof(JsProperty));
    VuFree(property);
}

JsProperty* JsFindOwnProperty(const JsObject* object, const char* name) {
    if (!object || !name) return nullptr;
    // The list is newest first, so of two nodes with the same name the later one wins. Comparing
    // first letters spares needless strcmp calls.
    for (JsProperty* p = object->properties; p; p = p->next)
        if (p->name && p->name[0] == name[0] && strcmp(p->name, name) == 0) return p;
    return nullptr;
}

// Looks on the object itself, then on the prototype of the window's constructor that bears the
// object's class name. That is a single step and not a longer chain; JsLookupProperty adds
// window.Object.prototype as the last place.
JsProperty* JsFindProperty(JsContext* context, const JsObject* object, const char* name) {
    if (!object || !name) return nullptr;
    JsProperty* own = JsFindOwnProperty(object, name);
    if (own) return own;
    const char* className = JsClassName(object);
    if (!className) return nullptr;
    // The constructor is stored without the mark, so the class name "#Foo" is looked up as "Foo".
    if (className[0] == '#') className++;
    JsProperty* constructor = JsFindOwnProperty(WindowOf(context), className);
    if (!constructor || !constructor->value) return nullptr;
    JsProperty* prototype = JsFindOwnProperty(constructor->value, "prototype");
    if (!prototype || !prototype->value) return nullptr;
    return JsFindOwnProperty(prototype->value, name);
}

// What every object sees last: window.Object.prototype.
static JsProperty* FindOnObjectPrototype(JsContext* context, const char* name) {
    JsProperty* constructor = JsFindOwnProperty(WindowOf(context), "Object");
    if (!constructor || !constructor->value) return nullptr;
    JsProperty* prototype = JsFindOwnProperty(constructor->value, "prototype");
    if (!prototype || !prototype->value) return nullptr;
    return JsFindOwnProperty(prototype->value, name);
}

// A null object fails: a caller that means the window passes it.
uint32_t JsLookupProperty(JsContext* context, JsObject* object, const char* name, JsObject** out) {
    // The result only tells whether there was an object and a name. A property that is not found
    // still returns 1 with *out null, so callers have to test *out.
    if (out) *out = nullptr;
    if (!object || !name) return 0;
    JsProperty* p = JsFindProperty(context, object, name);
    if (!p) p = FindOnObjectPrototype(context, name);
    if (p && out) *out = p->value;
    return 1;
}

// Stored properties come first and the class handler is asked last. A property that exists with a
// null value counts as not found here and goes on to the handler.
uint32_t JsGetProperty(JsContext* context, JsObject* object, const char* name, JsObject** out) {
    JsObject* local = nullptr;
    // The steps below need a place for the value even when the caller wants only the result.
    if (!out) out = &local;
    *out = nullptr;
    if (!object || !name) return 0;
    JsLookupProperty(context, object, name, out);
    if (*out) return 1;
    if (!object->handler) return 0;
    return object->handler(context, object, JSOP_GET_PROPERTY, (void*)name, out) ? 1 : 0;
}

// Leaves the store to the class handler and does not touch the property list itself; without a
// handler the result is 0. Otherwise it is the handler's own answer, which JsPutAndRead takes
// apart.
uintptr_t JsPutProperty(JsContext* context, JsObject* object, const char* name, JsObject* value) {
    if (!object || !name || !object->handler) return 0;
    return object->handler(context, object, JSOP_PUT_PROPERTY, (void*)name, value);
}

uintptr_t JsPutAndRead(JsContext* context, JsObject* object, const char* name, JsObject* value,
                       JsObject** out) {
    if (out) *out = nullptr;
    uintptr_t result = JsPutProperty(context, object, name, value);
    if (!out) return result;
    // The answer has three meanings: 0 is a failure, 1 means stored, so the value is read back,
    // and any other number is itself the object to hand out.
    if (result == 1)
        JsGetProperty(context, object, name, out);
    else if (result)
        *out = (JsObject*)result;
    return result;
}

// The null, true and false values are static and outlive every page: they
// keep no properties (a store on them is taken and forgotten, as on any
// primitive value), or a node would name a freed atom after the page goes.
static bool IsSingleton(const JsObject* object) {
    return object == JsNull() || object == JsTrue() || object == JsFalse();
}

// The common body of JsSetProperty and JsSetPropertyNoCheck. With check set, a read-only property
// is refused with a message; a new name goes to the head of the list without flags.
static uint32_t Store(JsObject* object, const char* name, JsObject* value, bool check) {
    if (!object || !name) return 0;
    if (IsSingleton(object)) return 1;
    JsProperty* p = JsFindOwnProperty(object, name);
    if (p && check && (p->flags & JSP_READONLY)) {
        JsReportError(JSE_READ_ONLY, name);
        return 0;
    }
    if (!p) {
        p = JsNewProperty(name, 0);
        if (!p) return 0;
        p->next = object->properties;
        object->properties = p;
    }
    p->value = value;
    // The property is one more holder of the value. Null may be stored too and has no count.
    if (value) value->referenceCount++;
    return 1;
}

uint32_t JsSetProperty(JsContext* context, JsObject* object, const char* name, JsObject* value) {
    (void)context;
    return Store(object, name, value, true);
}

// Overwrites read-only properties as well, for the engine's own stores, such as "this" in
// JsExecute.
uint32_t JsSetPropertyNoCheck(JsContext* context, JsObject* object, const char* name,
                              JsObject* value) {
    (void)context;
    return Store(object, name, value, false);
}

uint32_t JsDefineProperty(JsContext* context, JsObject* object, const char* name, JsObject* value,
                          uint32_t flags) {
    if (!JsSetPropertyNoCheck(context, object, name, value)) return 0;
    // A store on null, true or false succeeds without making a node, so this search can come back
    // empty. The flags are added to those already set.
    if (JsProperty* p = JsFindOwnProperty(object, name)) p->flags |= flags;
    return 1;
}

// Links a new node without searching, so the caller must know that the name is absent, as
// JsPutPropertyWithFlags does; otherwise the new node would hide the old one.
JsProperty* JsAddProperty(JsContext* context, JsObject* object, const char* name, JsObject* value) {
    (void)context;
    if (!object || !name || IsSingleton(object)) return nullptr;
    JsProperty* p = JsNewProperty(name, 0);
    if (!p) return nullptr;
    p->value = value;
    if (value) value->referenceCount++;
    p->next = object->properties;
    object->properties = p;
    return p;
}

uintptr_t JsPutPropertyWithFlags(JsContext* context, JsObject* object, const char* name,
                                 JsObject* value, uint32_t flags) {
    if (!object || !name) return 0;
    JsProperty* p = JsFindOwnProperty(object, name);
    // Tested before the handler is called, so a refused store never reaches it.
    if (p && (p->flags & JSP_READONLY)) {
        JsReportError(JSE_READ_ONLY, name);
        return 0;
    }
    uintptr_t result = JsPutProperty(context, object, name, value);
    if (!result) return 0;
    if (IsSingleton(object)) return result;
    // Searched again, as the handler may have stored the property itself. If it did not, the
    // property is added here, so that a node exists to carry the flags.
    p = JsFindOwnProperty(object, name);
    if (!p) p = JsAddProperty(context, object, name, value);
    if (!p) return 0;
    p->flags |= flags;
    return result;
}

uint32_t JsSetPropertyFlags(JsObject* object, const char* name, uint32_t bits) {
    JsProperty* p = JsFindOwnProperty(object, name);
    if (!p) return 0;
    p->flags |= bits;
    return 1;
}

// Takes away just the given bits: once JSP_READONLY is cleared, JsSetProperty can store again.
uint32_t JsClearPropertyFlags(JsObject* object, const char* name, uint32_t bits) {
    JsProperty* p = JsFindOwnProperty(object, name);
    if (!p) return 0;
    p->flags &= ~bits;
    return 1;
}

// Unlinks the newest node of that name. The result is 1 even when there was none; 0 means a
// missing object or name.
uint32_t JsDeleteProperty(JsObject* object, const char* name) {
    if (!object || !name) return 0;
    // The list head is a packed field: no pointer to it is taken.
    JsProperty* previous = nullptr;
    for (JsProperty* p = object->properties; p; previous = p, p = p->next) {
        if (p->name && p->name[0] == name[0] && strcmp(p->name, name) == 0) {
            if (previous)
                previous->next = p->next;
            else
                object->properties = p->next;
            // The loop has to end after this, as its step would read p->next from the freed node.
            FreeProperty(p);
            break;
        }
    }
    return 1;
}

// Wraps a small record in a function value and stores it as a hidden property. The duty to free
// the record changes on the way: it lies here until the value exists, and then with
// JsDestroyObject.
JsObject* JsDefineMethod(JsContext* context, JsObject* object, const char* name, uint32_t method,
                         JsMethodFunction function) {
    if (!object || !name) return nullptr;
    JsNativeFunction* native = (JsNativeFunction*)JsAlloc(sizeof(JsNativeFunction));
    if (!native) return nullptr;
    native->method = method;
    // Without a function of its own the method uses the object's shared one, with the method
    // number kept beside it.
    native->function = function ? function : object->methods;
    JsObject* value = JsNewObjectByType(context, JST_FUNCTION_VALUE, (uintptr_t)native, 0, 0);
    if (!value) {
        VuFree(native);
        return nullptr;
    }
    if (!JsDefineProperty(context, object, name, value, JSP_HIDDEN)) {
        JsDestroyObject(context, value);  // frees the record with the value
        return nullptr;
    }
    return value;
}

// NaN and the infinities are passed on with a flag as well: minus infinity gets JSF_NEG_INFINITY,
// while 2.5 gets 0. A read-only property of that name is overwritten.
uint32_t JsDefineNumber(JsContext* context, JsObject* object, const char* name, double number) {
    uint32_t special = 0;
    if (isnan(number))
        special = JSF_NAN;
    else if (isinf(number))
        special = number > 0 ? JSF_POS_INFINITY : JSF_NEG_INFINITY;
    JsObject* value = JsNewNumber(number, special);
    if (!value) return 0;
    return JsSetPropertyNoCheck(context, object, name, value);
}
