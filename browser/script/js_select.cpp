// The OptionArray class: a select list of a form, at once the control and
// the array of its options. Every change to the options is made twice: in
// the option elements that follow the select element and in the list
// control that shows them.
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "ctl.h"
#include "doc_element.h"
#include "doc_frame.h"
#include "doc_layout.h"
#include "js.h"
#include "js_browser.h"
#include "js_entry_internal.h"
#include "js_select_internal.h"
#include "vu_heap.h"
#include "vu_pos.h"
#include "vu_queue.h"
#include "vu_words.h"

namespace {

// JsSelectMethod hands the click, focus and blur numbers on to JsElementMethod unchanged, so that
// method has to know them by the same values. Only the toString number is answered here.
enum : uint32_t { SM_CLICK = 1001, SM_FOCUS = 1002, SM_BLUR = 1003, SM_TO_STRING = 1004 };
const double kMaxOptions = 32767;  // what a list control holds

// The names that get, put and construct treat as the list's own. Adding a name here also needs a
// branch in put, because a table name that none of its tests catches is taken for length.
const char* const kSelectProperties[] = {
    "type",   "name",    "form",          "value",   "defaultValue",
    "length", "options", "selectedIndex", "checked", "defaultChecked"};

JsElementData* dataOf(JsObject* object) {
    return object ? (JsElementData*)object->value.pointer : nullptr;
}

// The kind is tested before the cast, because the type field belongs to ControlElement alone. Null
// means the object stands for no select element, and callers then fall back to the generic object
// code. A result that is not null also proves that dataOf gives data for the object.
ControlElement* selectOf(JsObject* object) {
    JsElementData* d = dataOf(object);
    LayoutElement* e = d ? d->element : nullptr;
    if (!e || LeKind(e) != LEK_CONTROL || ((ControlElement*)e)->type != FCT_SELECT) return nullptr;
    return (ControlElement*)e;
}

// Options are not nested under the select but follow it in the page's element chain, so the walk
// ends at the end element. Text elements between the options are passed over.
uint32_t optionCount(const LayoutElement* select) {
    uint32_t n = 0;
    for (const LayoutElement* x = select->next; x && LeKind(x) != LEK_SELECT_END; x = x->next)
        if (LeKind(x) == LEK_OPTION) n++;
    return n;
}

// putLength and putIndex ask this before they change the elements. Without an end element, a walk
// over the options would run on into whatever follows the list on the page.
bool hasEnd(const LayoutElement* select) {
    for (const LayoutElement* x = select->next; x; x = x->next)
        if (LeKind(x) == LEK_SELECT_END) return true;
    return false;
}

// The caller's buffer must hold 12 bytes. The largest index, 4294967295, takes ten digits and the
// terminator.
void indexName(char* name, uint32_t index) { snprintf(name, 12, "%u", (unsigned)index); }

// A name that reads entirely as one number that is not negative.
bool readsAsIndex(const char* name, double* index) {
    double d = 0;
    // The test is written as a negation so that a NaN is refused together with the negative
    // numbers. A fraction passes: "1.5" is accepted here and putIndex cuts it to 1.
    if (!JsReadsAsNumber(name, &d) || !(d >= 0)) return false;
    *index = d;
    return true;
}

bool wasSelected(VuHandle list, uint32_t index) {
    // The query looks for the next selected item after the one given, so asking from index - 1 and
    // getting index back means that this very item is selected. For index 2 it asks from 1 and
    // expects 2. For index 0 the subtraction wraps to the highest unsigned value, which is -1 as a
    // signed number.
    return list && VuSendMessage(list, VM_LISTQUERYSELECTION, index - 1, 0) == (int32_t)index;
}

// The frame's records that point at elements about to be freed (an option
// and the text element after it) point at their neighbours instead; the
// layout resumes from the start.
void forgetElements(Frame* f, LayoutElement* first, LayoutElement* last) {
    if (!f) return;
    LayoutForgetResume(f);
    // Tells whether x lies in the run from first to last, both included. A null pointer is never
    // inside, so records that point nowhere stay as they are.
    auto inside = [first, last](const LayoutElement* x) {
        for (const LayoutElement* y = first; y; y = y->next) {
            if (y == x) return true;
            if (y == last) break;
        }
        return false;
    };
    // Both neighbours are read while the run is still linked; the caller frees it afterwards.
    LayoutElement* const before = first->previous;
    LayoutElement* const after = last->next;
    for (LineRecord* l = f->lines; l; l = l->next) {
        // Both ends are tested before either is changed. A line wholly inside the run collapses
        // onto the element after it; a line that only begins inside now begins after the run, and
        // one that only ends inside now ends before it.
        const bool from = inside(l->first), to = inside(l->last);
        if (from && to)
            l->first = l->last = after;
        else if (from)
            l->first = after;
        else if (to)
            l->last = before;
    }
    for (LayoutElement* x = f->elements; x; x = x->next)
        if (inside(x->lineEnd)) x->lineEnd = before;
    if (inside(f->lastElement)) f->lastElement = before;
}

// Removes option i from the elements and from the list.
void removeOption(Frame* f, ControlElement* select, uint32_t index) {
    LayoutElement* e = JsSelectOptionElement(select, index);
    if (!e) return;
    const VuHandle list = select->window;
    // Asked before the item is deleted, since afterwards the index would belong to the next item.
    const bool selected = wasSelected(list, index);
    // The frame's records must let go of the option and its text element before
    // JsFreeOptionElement frees them.
    forgetElements(f, e, e->next && LeKind(e->next) == LEK_OPTION_TEXT ? e->next : e);
    JsFreeOptionElement(e);
    if (!list) return;
    VuSendMessage(list, VM_LISTDELETEITEM, index, 0);
    // Deleting the chosen item must not leave its text showing in the control.
    if (selected) VuSetWindowText(list, "");
}

// Appends one option to the elements and the list: 1, or the error to
// report (an option the list refused is taken out again).
uint32_t appendOption(ControlElement* select, const char* text, const char* value,
                      bool defaultSelected, bool selected) {
    if (!text) text = "";
    LayoutElement* e = JsInsertOptionElement(select, text, value, defaultSelected, selected);
    if (!e) return JSE_NO_MEMORY;
    if (const VuHandle list = select->window) {
        const int32_t at =
            VuSendMessage(list, VM_LISTINSERTITEM, (uint32_t)LIST_END, (uint32_t)(uintptr_t)text);
        if (at < 0) {
            JsFreeOptionElement(e);
            return JSE_GENERIC;
        }
    }
    return 1;
}

// Hides the list from painting while its items change.
struct Hidden {
    VuHandle list;
    bool shown;
    explicit Hidden(VuHandle w) : list(w), shown(w && VuIsWindowVisible(w)) {
        if (shown) VuSetVisibleFlag(list, 0);
    }
    ~Hidden() {
        if (shown) VuShowWindow(list, 1);
    }
};

// Fills the list with empty options up to count; the options added are
// taken out again when one cannot be.
bool fill(JsContext* c, Frame* f, JsObject* object, ControlElement* select, uint32_t from,
          uint32_t count) {
    for (uint32_t i = from; i < count; i++) {
        const uint32_t status = appendOption(select, "", nullptr, false, false);
        if (status != 1) {
            // Undone from the top down. With from 3 and a failure at i = 5, options 4 and 3 are
            // removed.
            for (uint32_t k = i; k > from; k--) removeOption(f, select, k - 1);
            JsReportError(status, nullptr);
            return false;
        }
    }
    for (uint32_t i = from; i < count; i++) {
        char name[12];
        indexName(name, i);
        JsObject* option = JsNewBoundOption(c, f, JsSelectOptionElement(select, i));
        if (!option || !JsSetPropertyNoCheck(c, object, name, option)) {
            JsReportError(JSE_NO_MEMORY, nullptr);
            return false;
        }
    }
    return true;
}

// A number of a store into length or selectedIndex: rounded half up.
bool storedNumber(JsContext* c, JsObject* value, double* out) {
    if (!value || JsIsUndefined(value) || JsIsType(value, JST_FUNCTION)) {
        JsReportError(JSE_NOT_INTEGER, value ? JsClassName(value) : "undefined");
        return false;
    }
    double n = 0;
    if (JsToIntegerArgument(c, value, &n) != 1) return false;
    *out = floor(n + 0.5);
    return true;
}

// The range is tested on the double, before the cast to an unsigned number, so -1 is an error
// rather than a huge length. Storing the present length succeeds without touching anything, even
// in a list without an end element.
uintptr_t putLength(JsContext* c, Frame* f, JsObject* object, ControlElement* select,
                    JsObject* value) {
    double wanted = 0;
    if (!storedNumber(c, value, &wanted)) return 0;
    if (wanted < 0 || wanted > kMaxOptions) {
        JsReportError(JSE_RANGE, nullptr);
        return 0;
    }
    const uint32_t n = (uint32_t)wanted;
    const uint32_t count = select->window
                               ? (uint32_t)VuSendMessage(select->window, VM_LISTQUERYCOUNT, 0, 0)
                               : optionCount(select);
    if (n == count) return 1;
    if (!hasEnd(select)) {
        JsReportError(JSE_GENERIC, nullptr);
        return 0;
    }
    Hidden hidden(select->window);
    if (n < count) {
        // The index stays at n because the later options move down after each removal. Going from
        // 5 options to 2 removes option 2 three times, and then the properties "4", "3" and "2"
        // are deleted.
        for (uint32_t i = n; i < count; i++) removeOption(f, select, n);
        for (uint32_t i = count; i > n; i--) {
            char name[12];
            indexName(name, i - 1);
            JsDeleteProperty(object, name);
        }
        return 1;
    }
    return fill(c, f, object, select, count, n) ? 1 : 0;
}

// An index outside the list is not an error: it clears the selection and the shown text. In an
// empty list last is -1, so every number ends up there.
uintptr_t putSelectedIndex(JsContext* c, JsObject* object, ControlElement* select,
                           JsObject* value) {
    double wanted = 0;
    if (!storedNumber(c, value, &wanted)) return 0;
    const double last = (double)optionCount(select) - 1;
    if (wanted < 0 || wanted > last) {
        if (const VuHandle list = select->window) {
            VuSendMessage(list, VM_LISTSELECTITEM, (uint32_t)-1, 1);
            VuSetWindowText(list, "");
        }
        return 1;
    }
    char name[12];
    indexName(name, (uint32_t)wanted);
    JsProperty* p = JsFindOwnProperty(object, name);
    // The choice goes through the Option object's own selected property when there is one; the
    // control is told directly only when no object is stored under the index.
    if (p && p->value) return JsPutProperty(c, p->value, "selected", JsTrue());
    if (select->window) VuSendMessage(select->window, VM_LISTSELECTITEM, (uint32_t)wanted, 1);
    return 1;
}

// The option values of a store into an index: read from any object with a
// text.
struct Given {
    const char* text = "";
    const char* value = nullptr;  // none: the option submits its text
    int32_t defaultSelected = 0;
    int32_t selected = 0;
};

// Fails only when the object has no usable text property; a value or flag that cannot be read
// falls back to its default. putIndex calls it before any change, so a bad value leaves the list
// as it was.
bool readGiven(JsContext* c, JsObject* value, Given* g) {
    JsObject* text = nullptr;
    if (!JsIsObjectValue(value) || !JsGetProperty(c, value, "text", &text) || !text ||
        JsIsUndefined(text)) {
        JsReportError(JSE_GENERIC, nullptr);
        return false;
    }
    if (JsToString(c, text, &g->text) != 1 || !g->text) g->text = "";
    // An object that stands for an option gives its element's own value, which may be null. Any
    // other object is asked for its value property. Null and "" must stay apart: with null the
    // option submits its text, with "" it submits nothing but the empty value.
    if (!JsOptionOwnValue(value, &g->value)) {
        JsObject* v = nullptr;
        g->value = nullptr;
        if (JsGetProperty(c, value, "value", &v) && v && !JsIsUndefined(v) &&
            JsToString(c, v, &g->value) != 1)
            g->value = nullptr;
    }
    if (JsGetPropertyBoolean(c, value, "defaultSelected", &g->defaultSelected) != 1)
        g->defaultSelected = 0;
    if (JsGetPropertyBoolean(c, value, "selected", &g->selected) != 1) g->selected = 0;
    return true;
}

// The object stored under the index: the Option given, bound to the element,
// or a new Option for it.
bool storeBound(JsContext* c, Frame* f, JsObject* object, const char* name, JsObject* given,
                LayoutElement* e) {
    JsObject* option = given;
    if (JsIsExactType(given, JST_OPTION))
        JsBindOption(c, given, f, e);
    else
        option = JsNewBoundOption(c, f, e);
    if (!option || !JsSetPropertyNoCheck(c, object, name, option)) {
        JsReportError(JSE_NO_MEMORY, nullptr);
        return false;
    }
    return true;
}

// Storing null removes the option; any other value replaces an option or, past the end, adds one
// with empty options filling the gap. All the checks come before the first change.
uintptr_t putIndex(JsContext* c, Frame* f, JsObject* object, ControlElement* select, double where,
                   JsObject* value) {
    const bool removal = value == JsNull() || JsIsExactType(value, JST_NULL);
    Given g;
    if (!removal && !readGiven(c, value, &g)) return 0;
    // Tested before the cast to an integer. The highest index allowed is 32766, which makes a list
    // of 32767 options, the same limit that putLength keeps. It holds for removals too.
    if (where >= kMaxOptions) {
        JsReportError(JSE_RANGE, nullptr);
        return 0;
    }
    if (!hasEnd(select)) {
        JsReportError(JSE_GENERIC, nullptr);
        return 0;
    }
    const uint32_t index = (uint32_t)where;
    const uint32_t count = optionCount(select);
    char name[12];
    indexName(name, index);
    const VuHandle list = select->window;
    if (index < count) {
        if (removal) {
            removeOption(f, select, index);
            // The options after it move down by one.
            for (uint32_t k = index; k + 1 < count; k++) {
                // Properties are copied downwards in rising order, so none is overwritten before
                // it has been moved. Removing index 0 of three copies "1" to "0" and "2" to "1";
                // the name "2" is then left over and is deleted below.
                char from[12], to[12];
                indexName(from, k + 1);
                indexName(to, k);
                JsProperty* p = JsFindOwnProperty(object, from);
                if (!JsSetPropertyNoCheck(c, object, to, p ? p->value : nullptr)) return 0;
            }
            char last[12];
            indexName(last, count - 1);
            JsDeleteProperty(object, last);
            return 1;
        }
        LayoutElement* e = JsSelectOptionElement(select, index);
        // The element takes the new contents before storeBound runs, because binding lets go of
        // the detached element the given Option held, and the option's value was read from there.
        if (!JsSetOptionContents(e, g.text, g.value, g.defaultSelected != 0, g.selected != 0)) {
            JsReportError(JSE_NO_MEMORY, nullptr);
            return 0;
        }
        if (list) {
            VuSendMessage(list, VM_LISTSETITEMTEXT, index,
                          (uint32_t)(uintptr_t)((ControlElement*)e)->optionText);
            VuSendMessage(list, VM_LISTSELECTITEM, index, g.selected ? 1u : 0u);
        }
        return storeBound(c, f, object, name, value, e) ? 1 : 0;
    }
    if (removal) return 1;  // nothing there to remove
    Hidden hidden(list);
    // With 2 options and index 5 this makes the empty options 2, 3 and 4, and the given one is
    // then appended as 5. When index equals the count there is no gap to fill.
    if (!fill(c, f, object, select, count, index)) return 0;
    const uint32_t status =
        appendOption(select, g.text, g.value, g.defaultSelected != 0, g.selected != 0);
    if (status != 1) {
        // Takes the fillers out again, from the top down. Unlike the undo in fill, it must also
        // delete their index properties, because fill had finished and stored them.
        for (uint32_t k = index; k > count; k--) {
            removeOption(f, select, k - 1);
            char filler[12];
            indexName(filler, k - 1);
            JsDeleteProperty(object, filler);
        }
        JsReportError(status, nullptr);
        return 0;
    }
    if (list) VuSendMessage(list, VM_LISTSELECTITEM, index, g.selected ? 1u : 0u);
    return storeBound(c, f, object, name, value, JsSelectOptionElement(select, index)) ? 1 : 0;
}

// The element after the select, past the text element the page's first
// option comes after, must be an option or the end of the list.
const LayoutElement* firstOption(const ControlElement* select) {
    const LayoutElement* first = select->next;
    while (first && LeKind(first) == LEK_OPTION_TEXT) first = first->next;
    if (!first || (LeKind(first) != LEK_OPTION && LeKind(first) != LEK_SELECT_END)) return nullptr;
    return first;
}

// The texts of the options joined by single blanks; null when the list is
// not as the builder makes it.
JsObject* joinedTexts(ControlElement* select) {
    const LayoutElement* first = firstOption(select);
    if (!first) return nullptr;
    // The size starts at 1 for the terminator, and every option but the first adds one for the
    // blank before it. The texts "a", "" and "c" need 1 + 1 + 1 + 2 = 5 bytes for "a  c". The
    // second walk must pick the same options as this one, or it would write past the block.
    uint32_t size = 1, n = 0;
    for (const LayoutElement* x = first; x && LeKind(x) != LEK_SELECT_END; x = x->next) {
        if (LeKind(x) != LEK_OPTION) continue;
        const char* t = ((const ControlElement*)x)->optionText;
        size += (t ? (uint32_t)strlen(t) : 0) + (n++ ? 1 : 0);
    }
    char* text = (char*)VuAlloc(size);
    if (!text) return nullptr;
    char* at = text;
    n = 0;
    for (const LayoutElement* x = first; x && LeKind(x) != LEK_SELECT_END; x = x->next) {
        if (LeKind(x) != LEK_OPTION) continue;
        const char* t = ((const ControlElement*)x)->optionText;
        if (n++) *at++ = ' ';
        const size_t length = t ? strlen(t) : 0;
        memcpy(at, t ? t : "", length);
        at += length;
    }
    *at = 0;
    JsObject* joined = JsNewString(text);
    VuFree(text);
    return joined;
}

// The options property is the object itself, so s.options and s are the same object. An object
// without a select element gets no properties, yet its construction succeeds.
uintptr_t construct(JsContext* c, JsObject* object) {
    ControlElement* select = selectOf(object);
    if (!select) return 1;
    for (const char* name : kSelectProperties) {
        JsObject* value = nullptr;
        if (!strcmp(name, "options")) value = object;
        if (!strcmp(name, "form")) value = JsLastForm(c, object);
        if (!JsDefineProperty(c, object, name, value, 0)) return 0;
    }
    if (!JsDefineMethod(c, object, "click", SM_CLICK, JsSelectMethod) ||
        !JsDefineMethod(c, object, "focus", SM_FOCUS, JsSelectMethod) ||
        !JsDefineMethod(c, object, "blur", SM_BLUR, JsSelectMethod) ||
        !JsDefineMethod(c, object, "toString", SM_TO_STRING, JsSelectMethod))
        return 0;
    // Last: a list whose construction fails is destroyed, and the form must
    // not hold it under its name then.
    if (select->name && select->name[0] && !JsRegisterFormControl(c, object, select->name))
        return 0;
    return 1;
}

bool isTableName(const char* name) {
    for (const char* p : kSelectProperties)
        if (!strcmp(p, name)) return true;
    return false;
}

// Names outside the table, indexes among them, go to the generic handler without the origin check
// made here. Table names with no branch of their own, such as form and options, pass the check
// first and are then read as ordinary properties.
uintptr_t get(JsContext* c, JsObject* object, const char* name, JsObject** out) {
    JsElementData* d = dataOf(object);
    ControlElement* select = selectOf(object);
    if (!select || !isTableName(name))
        return JsObjectHandler(c, object, JSOP_GET_PROPERTY, (void*)name, out);
    if (!JsOptionAccess(c, d->frame, JS_ACCESS_READ)) return 0;
    JsObject* value = nullptr;
    if (!strcmp(name, "length")) {
        value = JsNewNumber((double)optionCount(select), 0);
    } else if (!strcmp(name, "selectedIndex")) {
        // The first selected item is reported, so a multiple list with items 1 and 2 selected
        // reads 1. With no window or no selection the answer is -1.
        const int32_t i = select->window ? VuSendMessage(select->window, VM_LISTQUERYSELECTION,
                                                         (uint32_t)LIST_FIRST, 0)
                                         : -1;
        value = JsNewNumber((double)(i < 0 ? -1 : i), 0);
    } else if (!strcmp(name, "type")) {
        value = JsNewString(select->multiple ? "select-multiple" : "select-one");
    } else if (!strcmp(name, "name")) {
        value = JsStringOrBlank(select->name);
    } else {
        return JsObjectHandler(c, object, JSOP_GET_PROPERTY, (void*)name, out);
    }
    *out = value;
    return value ? 1 : 0;
}

// Numeric names are recognised before the table is consulted, and both kinds need write access to
// the list's frame. Other names become ordinary properties of the object.
uintptr_t put(JsContext* c, JsObject* object, const char* name, JsObject* value) {
    JsElementData* d = dataOf(object);
    ControlElement* select = selectOf(object);
    double index = 0;
    const bool indexed = readsAsIndex(name, &index);
    if (!select || (!isTableName(name) && !indexed))
        return JsObjectHandler(c, object, JSOP_PUT_PROPERTY, (void*)name, value);
    if (!JsOptionAccess(c, d->frame, JS_ACCESS_WRITE)) return 0;
    Frame* f = d->frame;
    if (indexed) return putIndex(c, f, object, select, index, value);
    // These stores succeed but are dropped, so a script that makes them goes on and still reads
    // undefined.
    if (!strcmp(name, "checked") || !strcmp(name, "defaultChecked") ||
        !strcmp(name, "defaultValue") || !strcmp(name, "value"))
        return 1;
    if (!strcmp(name, "form") || !strcmp(name, "options") || !strcmp(name, "type")) {
        JsReportError(JSE_READ_ONLY, name);
        return 0;
    }
    if (!strcmp(name, "name")) {
        const char* text = nullptr;
        if (JsToString(c, value, &text) != 1 || !text) return 0;
        // The copy is made before the old name is freed, so running out of memory leaves the list
        // with its old name.
        char* copy = JsStrDup(text);
        if (!copy) {
            JsReportError(JSE_NO_MEMORY, nullptr);
            return 0;
        }
        VuFree(select->name);
        select->name = copy;
        return 1;
    }
    if (!strcmp(name, "selectedIndex")) return putSelectedIndex(c, object, select, value);
    return putLength(c, f, object, select, value);
}

}  // namespace

// Despite the name, nothing is rounded: 1.5 comes out as 1.5, and storedNumber does the rounding.
// Only a finite number succeeds; otherwise out is 0 and the error has been reported.
uint32_t JsToIntegerArgument(JsContext* context, JsObject* value, double* out) {
    double n = 0;
    const uint32_t kind = value ? JsToNumber(context, value, &n) : JSV_NAN;
    if (kind == JSV_FINITE) {
        *out = n;
        return 1;
    }
    *out = 0;
    const char* shown = value ? JsClassName(value) : "undefined";
    const char* text = nullptr;
    // The message shows what the script wrote where it can: the text of a string, or the kind of
    // number that is not finite, as Infinity for 1/0. Other values are shown by their class name.
    if (value && JsIsType(value, JST_STRING) && JsToString(context, value, &text) == 1 && text)
        shown = text;
    else if (value && JsIsType(value, JST_NUMBER))
        shown = kind == JSV_POS_INFINITY   ? "Infinity"
                : kind == JSV_NEG_INFINITY ? "-Infinity"
                                           : "NaN";
    JsReportError(JSE_NOT_INTEGER, shown ? shown : "");
    return 0;
}

// The last two parameters change meaning with the operation: a read gets the name in argument and
// a place for the result in out, while a store gets the new value itself in out. The string
// operation returns its object, or null, as the result.
uintptr_t JsSelectHandler(JsContext* context, JsObject* object, uint32_t op, void* argument,
                          void* out) {
    switch (op) {
        case JSOP_CONSTRUCT: return construct(context, object);
        case JSOP_TO_STRING: {
            ControlElement* select = selectOf(object);
            if (!select) return JsObjectHandler(context, object, op, argument, out);
            return (uintptr_t)joinedTexts(select);
        }
        case JSOP_GET_PROPERTY: return get(context, object, (const char*)argument, (JsObject**)out);
        case JSOP_PUT_PROPERTY: return put(context, object, (const char*)argument, (JsObject*)out);
        default: return JsObjectHandler(context, object, op, argument, out);
    }
}

uint32_t JsSelectMethod(JsContext* context, JsObject* self, uint32_t method, JsObject* arguments,
                        JsObject** out) {
    switch (method) {
        case SM_CLICK:
        case SM_FOCUS:
        case SM_BLUR: return JsElementMethod(context, self, method, arguments, out);
        case SM_TO_STRING: {
            ControlElement* select = selectOf(self);
            if (!select) return JsGenericMethods(context, self, JSM_TO_STRING, arguments, out);
            *out = nullptr;
            // The layout is tested separately so that a malformed list gives a status of its own;
            // a null from joinedTexts after this has some other cause.
            if (!firstOption(select)) return JSE_GENERIC;
            return JsMade(joinedTexts(select), out);
        }
        default: return JsGenericMethods(context, self, method, arguments, out);
    }
}
