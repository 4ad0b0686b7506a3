// The Option class: one option of a select list, bound to its option
// element (or, made by a script's constructor, to a detached element until
// it is stored into a list), and the element operations the select lists
// change their options with.
#include <stdio.h>
#include <string.h>

#include "ctl.h"
#include "doc_element.h"
#include "doc_frame.h"
#include "js.h"
#include "js_browser.h"
#include "js_entry_internal.h"
#include "js_select_internal.h"
#include "vu_heap.h"
#include "vu_queue.h"

namespace {

// Gives scripts Option objects whose properties read and write option elements in the page's
// linked list of elements. Each object carries a JsElementData: a frame with an element means an
// option of the page, an element without a frame a detached one the object owns, and no element an
// object left with its stored properties. JsOptionHandler routes construction, destruction, reads
// and writes, while JsNewBoundOption and JsBindOption tie objects to page elements and cut off the
// object tied there before. The functions at the end build, insert, fill, free and find the
// elements themselves.
const char* const kOptionProperties[] = {"text", "value", "defaultSelected", "selected", "index"};

// The element owns these four texts. The pointers are cleared so that a second call finds nothing
// left to free.
void freeTexts(ControlElement* o) {
    VuFree(o->name);
    VuFree(o->value);
    VuFree(o->restoredValue);
    VuFree(o->optionText);
    o->name = o->value = o->restoredValue = o->optionText = nullptr;
}

// Joins the two neighbours and clears the element's own links, so it also works at either end of
// the list and on an element in no list.
void takeOut(LayoutElement* e) {
    if (e->previous) e->previous->next = e->next;
    if (e->next) e->next->previous = e->previous;
    e->previous = e->next = nullptr;
}

JsElementData* dataOf(JsObject* object) {
    return object ? (JsElementData*)object->value.pointer : nullptr;
}

// The option element of the object, when it is one.
ControlElement* optionOf(JsObject* object) {
    JsElementData* d = dataOf(object);
    LayoutElement* e = d ? d->element : nullptr;
    // The kind is tested before the cast, since only a ControlElement has a type to read.
    if (!e || LeKind(e) != LEK_OPTION || ((ControlElement*)e)->type != FCT_OPTION) return nullptr;
    return (ControlElement*)e;
}

// The select element an option element of the page follows, or null.
ControlElement* selectBefore(LayoutElement* option, uint32_t* position) {
    // Counts the options passed on the way back to the select: the third option of a list passes
    // two, so its position is 2.
    uint32_t n = 0;
    for (LayoutElement* x = option ? option->previous : nullptr; x; x = x->previous) {
        const uint8_t kind = LeKind(x);
        if (kind == LEK_OPTION) {
            n++;
            continue;
        }
        if (kind == LEK_SELECT_END) return nullptr;  // past another list
        if (kind == LEK_CONTROL && ((ControlElement*)x)->type == FCT_SELECT) {
            // Written only when a select is found, so callers set their own default beforehand.
            if (position) *position = n;
            return (ControlElement*)x;
        }
    }
    return nullptr;
}

// Lists the property names on the object without giving them values; for a bound option, get reads
// the values from the element.
bool defineWithoutValue(JsContext* c, JsObject* object) {
    for (const char* name : kOptionProperties)
        if (!JsDefineProperty(c, object, name, nullptr, 0)) return false;
    return true;
}

// A script's Option(text, value, defaultSelected, selected).
uintptr_t constructDetached(JsContext* c, JsObject* object, JsObject* arguments) {
    const char* text = "";
    const char* value = nullptr;  // none given: the option submits its text
    int32_t defaultSelected = 0, selected = 0;
    const uint32_t count = arguments ? JsArgCount(c, arguments) : 0;
    // An argument that cannot be converted is treated as if it had not been given.
    if (count > 0 && JsGetArgString(c, arguments, 0, &text) != 1) text = "";
    if (count > 1 && JsGetArgString(c, arguments, 1, &value) != 1) value = nullptr;
    if (count > 2 && JsGetArgBoolean(c, arguments, 2, &defaultSelected) != 1) defaultSelected = 0;
    if (count > 3 && JsGetArgBoolean(c, arguments, 3, &selected) != 1) selected = 0;
    if (!text) text = "";
    JsObject* textValue = JsNewString(text);
    // The property shows "" when no value was given, but the element below receives null, so
    // JsOptionOwnValue can still tell no value from an empty one.
    JsObject* valueValue = JsNewString(value ? value : "");
    if (!textValue || !valueValue) return JSE_GENERIC;
    JsElementData* data = (JsElementData*)JsAlloc(sizeof(JsElementData));
    if (!data) return JSE_GENERIC;
    data->element = JsNewOptionElement(text, value, defaultSelected != 0, selected != 0);
    if (!data->element) {
        // The data is not attached to the object yet, so it has to be freed here.
        VuFree(data);
        return JSE_GENERIC;
    }
    // From here on the object carries the data, so the failure below frees nothing itself:
    // JSOP_DESTROY releases an element that has no frame.
    JsSetValueByType(object, JST_OPTION, (uintptr_t)data, 0);
    if (!JsSetPropertyNoCheck(c, object, "text", textValue) ||
        !JsSetPropertyNoCheck(c, object, "value", valueValue) ||
        !JsSetPropertyNoCheck(c, object, "defaultSelected", JsBoolean(defaultSelected != 0)) ||
        !JsSetPropertyNoCheck(c, object, "selected", JsBoolean(selected != 0)) ||
        !JsSetPropertyNoCheck(c, object, "index", JsNull()))
        return JSE_GENERIC;
    return 1;
}

// An option the element builder made: stored under its place among the
// options of the select being built.
uintptr_t constructOfPage(JsContext* c, JsObject* object, JsElementData* data) {
    if (!defineWithoutValue(c, object)) return 0;
    uint32_t index = 0;
    ControlElement* select = selectBefore(data->element, &index);
    // The select's script object is the list that receives the option; without a select before the
    // option, or without that object, construction fails.
    JsObject* list = select ? select->scriptObject : nullptr;
    if (!list) return 0;
    // Room enough for any 32-bit number: ten digits and the terminator take 11 bytes.
    char at[12];
    snprintf(at, sizeof at, "%u", (unsigned)index);
    // The third option is stored under the name "2".
    return JsSetPropertyNoCheck(c, list, at, object) ? 1 : 0;
}

uintptr_t get(JsContext* c, JsObject* object, const char* name, JsObject** out) {
    JsElementData* d = dataOf(object);
    bool known = false;
    // Names outside the table go straight to the plain object handler and skip the access check
    // below.
    for (const char* p : kOptionProperties) known = known || !strcmp(p, name);
    if (!known || !d) return JsObjectHandler(c, object, JSOP_GET_PROPERTY, (void*)name, out);
    // Comes before the element is touched, so a refused script learns nothing from it.
    if (!JsOptionAccess(c, d->frame, JS_ACCESS_READ)) return 0;
    // An option taken out of its list reads as an object without values.
    ControlElement* o = optionOf(object);
    if (!o) return JsObjectHandler(c, object, JSOP_GET_PROPERTY, (void*)name, out);
    JsObject* value = nullptr;
    if (!strcmp(name, "text")) {
        value = JsNewString(o->optionText ? o->optionText : "");
    } else if (!strcmp(name, "value")) {
        // A value set by script lies in restoredValue and wins over the value the page gave.
        const char* v = o->restoredValue ? o->restoredValue : o->value ? o->value : "";
        value = JsNewString(v);
    } else if (!strcmp(name, "defaultSelected")) {
        // checked holds the default selection; the current one is found in the next branch.
        value = JsBoolean(o->checked != 0);
    } else if (!strcmp(name, "selected")) {
        // Once the list has a window, the window knows the current selection; scriptSelected
        // serves only until then.
        if (o->selectWindow) {
            const int32_t index = (int32_t)JsOptionIndex(o);
            // The query is sent with the index before this one, and the option counts as selected
            // when the reply is its own index: option 2 sends 1 and expects 2. Option 0 sends -1
            // as an unsigned value.
            value = JsBoolean(VuSendMessage(o->selectWindow, VM_LISTQUERYSELECTION,
                                            (uint32_t)(index - 1), 0) == index);
        } else {
            value = JsBoolean(o->scriptSelected != 0);
        }
    } else {
        // A detached option has no frame and reads as index 0.
        value = JsNewNumber((double)(d->frame ? JsOptionIndex(o) : 0), 0);
    }
    *out = value;
    return value ? 1 : 0;
}

uintptr_t put(JsContext* c, JsObject* object, const char* name, JsObject* value) {
    JsElementData* d = dataOf(object);
    bool known = false;
    for (const char* p : kOptionProperties) known = known || !strcmp(p, name);
    if (!known || !d) return JsObjectHandler(c, object, JSOP_PUT_PROPERTY, (void*)name, value);
    if (!JsOptionAccess(c, d->frame, JS_ACCESS_WRITE)) return 0;
    if (!strcmp(name, "index")) {
        JsReportError(JSE_READ_ONLY, "index");
        return 0;
    }
    ControlElement* o = optionOf(object);
    if (o) {
        if (!strcmp(name, "text") || !strcmp(name, "value")) {
            const char* text = nullptr;
            if (JsToString(c, value, &text) != 1 || !text) return 0;
            // Copied before the old text is freed, so running out of memory leaves the option
            // unchanged.
            char* copy = JsStrDup(text);
            if (!copy) {
                JsReportError(JSE_NO_MEMORY, nullptr);
                return 0;
            }
            // Only "text" and "value" get here, so the first letter is enough to tell them apart.
            if (name[0] == 't') {
                VuFree(o->optionText);
                // Stored before the message is sent, because the message passes the element's new
                // pointer to the window.
                o->optionText = copy;
                if (o->selectWindow)
                    VuSendMessage(o->selectWindow, VM_LISTSETITEMTEXT, JsOptionIndex(o),
                                  (uint32_t)(uintptr_t)o->optionText);
            } else {
                VuFree(o->restoredValue);
                // The page's own value stays in place; reads prefer restoredValue, so it is hidden
                // rather than lost.
                o->restoredValue = copy;
            }
        } else {
            int32_t truth = 0;
            // A value that cannot be converted counts as false.
            if (JsToBoolean(c, value, &truth) != 1) truth = 0;
            if (!strcmp(name, "defaultSelected")) {
                o->checked = truth != 0;
            } else if (o->selectWindow) {
                VuSendMessage(o->selectWindow, VM_LISTSELECTITEM, JsOptionIndex(o),
                              truth ? 1u : 0u);
            } else {
                o->scriptSelected = truth != 0;
            }
        }
    }
    // A detached option reads its stored values: they follow the store.
    JsProperty* p = JsFindOwnProperty(object, name);
    // Only a property that already holds a value is updated; for the others the element alone
    // keeps what was written.
    if (p && p->value) return JsSetPropertyNoCheck(c, object, name, value);
    return 1;
}

}  // namespace

// True with *value null means the option has no value of its own, which differs from "", a value
// given as empty. False means the object stands for no option element.
bool JsOptionOwnValue(JsObject* option, const char** value) {
    const ControlElement* o = JsIsExactType(option, JST_OPTION) ? optionOf(option) : nullptr;
    if (!o) return false;
    *value = o->restoredValue ? o->restoredValue
             : o->value       ? o->value
             : o->valueGiven  ? ""
                              : nullptr;
    return true;
}

// Also gives 0 when no select comes before the option, so 0 alone does not prove that it is the
// first of a list.
uint32_t JsOptionIndex(const ControlElement* option) {
    uint32_t index = 0;
    selectBefore((LayoutElement*)option, &index);
    return index;
}

JsObject* JsNewBoundOption(JsContext* context, Frame* frame, LayoutElement* option) {
    JsElementData* data = (JsElementData*)JsAlloc(sizeof(JsElementData));
    if (!data) return nullptr;
    data->frame = frame;
    data->element = option;
    JsObject* object = JsNewObjectByType(context, JST_OPTION, (uintptr_t)data, 0, 0);
    if (!object) {
        // No object took the data over, so it is freed here.
        VuFree(data);
        return nullptr;
    }
    if (!defineWithoutValue(context, object)) {
        data->frame = nullptr;  // left to the collector, naming no element
        data->element = nullptr;
        return nullptr;
    }
    // The object that stood for the element before stands for nothing now.
    if (JsObject* old = option->scriptObject; old && old != object) {
        // With both fields cleared, destroying the old object later leaves the element and its new
        // link alone.
        if (JsElementData* od = dataOf(old)) od->frame = nullptr, od->element = nullptr;
    }
    option->scriptObject = object;
    return object;
}

// Moves an existing object onto a page element, as when a script stores its option into a list.
// Binding it again to the same element frees nothing.
void JsBindOption(JsContext* context, JsObject* object, Frame* frame, LayoutElement* option) {
    JsElementData* d = dataOf(object);
    if (!d) return;
    if (d->element && d->element != option) {
        // Without a frame the old element belongs to this object alone and is freed before its
        // pointer is overwritten. An element of the page stays, and loses its link only if that
        // still names this object.
        if (!d->frame)
            JsFreeOptionElement(d->element);  // the constructor's detached element
        else if (d->element->scriptObject == object)
            d->element->scriptObject = nullptr;
    }
    // The object another store bound to the element stands for it no more.
    if (JsObject* old = option->scriptObject; old && old != object) {
        if (JsElementData* od = dataOf(old)) od->frame = nullptr, od->element = nullptr;
    }
    d->frame = frame;
    d->element = option;
    option->scriptObject = object;
    // Its values are read from the element from now on.
    defineWithoutValue(context, object);
}

uintptr_t JsOptionHandler(JsContext* context, JsObject* object, uint32_t op, void* argument,
                          void* out) {
    switch (op) {
        case JSOP_CONSTRUCT: {
            JsElementData* d = dataOf(object);
            // Data with an element already in place means the element builder made the object;
            // otherwise a script called the constructor.
            if (d && d->element) return constructOfPage(context, object, d);
            return constructDetached(context, object, (JsObject*)argument);
        }
        case JSOP_DESTROY: {
            if (JsElementData* d = dataOf(object)) {
                // Frees only a detached element. One of the page outlives its object and just
                // drops the link, unless another object has taken it over.
                if (d->element && !d->frame)
                    JsFreeOptionElement(d->element);
                else if (d->element && d->element->scriptObject == object)
                    d->element->scriptObject = nullptr;
                d->element = nullptr;
            }
            return JsObjectHandler(context, object, op, argument, out);
        }
        case JSOP_GET_PROPERTY: return get(context, object, (const char*)argument, (JsObject**)out);
        case JSOP_PUT_PROPERTY: return put(context, object, (const char*)argument, (JsObject*)out);
        default: return JsObjectHandler(context, object, op, argument, out);
    }
}

// ---- element operations ----

LayoutElement* JsNewOptionElement(const char* text, const char* value, bool defaultSelected,
                                  bool selected) {
    ControlElement* o = (ControlElement*)VuAlloc(sizeof(ControlElement));
    if (!o) return nullptr;
    // Cleared first because JsSetOptionContents frees the texts it replaces, and uninitialised
    // pointers would be freed with them.
    memset(o, 0, sizeof *o);
    o->kind = LEK_OPTION;
    o->type = FCT_OPTION;
    if (!JsSetOptionContents(o, text, value, defaultSelected, selected)) {
        // A failed JsSetOptionContents has stored nothing in the element, so freeing the element
        // alone is enough.
        VuFree(o);
        return nullptr;
    }
    return o;
}

// Adds the option as the last of the select, just before its end element; null when there is no
// end or no memory. The list window is not told here, so its own entries are left to the caller.
LayoutElement* JsInsertOptionElement(LayoutElement* select, const char* text, const char* value,
                                     bool defaultSelected, bool selected) {
    if (!select) return nullptr;
    LayoutElement* end = select->next;
    while (end && LeKind(end) != LEK_SELECT_END) end = end->next;
    if (!end) return nullptr;
    ControlElement* o = (ControlElement*)JsNewOptionElement(text, value, defaultSelected, selected);
    if (!o) return nullptr;
    const ControlElement* s = (const ControlElement*)select;
    o->form = s->form;
    // Gives the option the select's window, through which get and put reach the visible list.
    o->selectWindow = s->window;
    o->align = end->align;
    o->previous = end->previous;
    o->next = end;
    // end->previous exists, since the search started after the select. This link must be set
    // before the next line overwrites end->previous.
    end->previous->next = o;
    end->previous = o;
    return o;
}

// Replaces all contents or none: both copies are made before an old text is freed, so a failure
// changes nothing, and the arguments may even point at the element's own texts.
bool JsSetOptionContents(LayoutElement* option, const char* text, const char* value,
                         bool defaultSelected, bool selected) {
    if (!option) return false;
    ControlElement* o = (ControlElement*)option;
    char* t = JsStrDup(text);
    // An empty value given is kept: the option then submits "", not its text.
    char* v = value ? JsStrDup(value) : nullptr;
    // A null v is a failure only when a value was asked for.
    if (!t || (value && !v)) {
        VuFree(t);
        VuFree(v);
        return false;
    }
    // A script's option gives its own value, or none: the page's value goes.
    VuFree(o->optionText);
    VuFree(o->restoredValue);
    VuFree(o->value);
    o->value = nullptr;
    // With this cleared too, an option given no value reads as having none in JsOptionOwnValue,
    // whatever the page had said.
    o->valueGiven = 0;
    o->optionText = t;
    o->restoredValue = v;
    o->checked = defaultSelected;
    o->scriptSelected = selected;
    return true;
}

void JsFreeOptionElement(LayoutElement* option) {
    if (!option) return;
    // A text element directly after the option belongs to it and is freed with it.
    LayoutElement* text = option->next;
    if (text && LeKind(text) == LEK_OPTION_TEXT) {
        takeOut(text);
        VuFree(text);
    }
    if (JsObject* object = option->scriptObject) {
        // The script object lives on, so its pointers are cleared, but only if it still stands for
        // this option and not for another.
        if (JsElementData* d = dataOf(object); d && d->element == option) {
            d->frame = nullptr;
            d->element = nullptr;
        }
    }
    // Unlinked before it is freed, or its neighbours would keep pointing at released memory.
    takeOut(option);
    freeTexts((ControlElement*)option);
    VuFree(option);
}

// The counterpart of JsOptionIndex, counting from 0: for n 2 the first two options are passed and
// the third is returned. Null when the select has no such option.
LayoutElement* JsSelectOptionElement(LayoutElement* select, uint32_t n) {
    uint32_t k = 0;
    for (LayoutElement* x = select ? select->next : nullptr; x; x = x->next) {
        const uint8_t kind = LeKind(x);
        if (kind == LEK_SELECT_END) break;
        if (kind != LEK_OPTION) continue;
        if (k++ == n) return x;
    }
    return nullptr;
}
