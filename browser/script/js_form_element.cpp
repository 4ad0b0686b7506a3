// The Element class: the script objects of form controls (text and
// password fields, hidden fields, check boxes, radio buttons, buttons, text
// areas). Their properties read and change the control's layout element
// and its window on every access; a property that does not apply to the
// control's type is an ordinary property of the object.
#include <string.h>

#include "ctl.h"
#include "doc_element.h"
#include "doc_form.h"
#include "doc_frame.h"
#include "doc_links.h"
#include "doc_nav.h"
#include "doc_page.h"
#include "js.h"
#include "js_browser.h"
#include "vu.h"
#include "vu_heap.h"
#include "vu_window.h"
#include "vu_words.h"

namespace {

enum : uint32_t {
    kClick = JSM_OWN,
    kFocus = JSM_OWN + 1,
    kBlur = JSM_OWN + 2,
    kSelect = JSM_OWN + 3,
};

// The multi-line edit's transfer and selection messages.
enum : uint32_t {
    VM_MLESETIMPORTEXPORT = 0x1C2,
    VM_MLEIMPORT = 0x1C3,
    VM_MLEEXPORT = 0x1C4,
    VM_MLEDELETE = 0x1C6,
    VM_MLEQUERYLENGTH = 0x1C8,
    VM_MLESETSEL = 0x1CA,
};

enum : uint32_t {
    kSelectLength = 1024,   // the characters select() marks in a text field
    kExportChunk = 0xFFF0,  // the edit's transfer buffer is counted in 16 bits
};

const char* const kTableNames[] = {"checked", "defaultChecked", "defaultValue",  "form", "length",
                                   "name",    "options",        "selectedIndex", "type", "value"};

JsElementData* dataOf(const JsObject* object) {
    return object ? (JsElementData*)object->value.pointer : nullptr;
}

Frame* frameOf(const JsObject* object) {
    JsElementData* d = dataOf(object);
    return d ? d->frame : nullptr;
}

// The control's layout element, or null (a prototype, a control whose
// page went).
ControlElement* controlOf(const JsObject* object) {
    JsElementData* d = dataOf(object);
    if (!d || !d->frame || !d->element || LeKind(d->element) != LEK_CONTROL) return nullptr;
    return (ControlElement*)d->element;
}

// The check guards the forms of other frames: a frame's own scripts reach
// its own forms whatever its address (a local file's page has no host).
bool sameOrigin(JsContext* c, const JsObject* object, uint32_t access) {
    Frame* frame = frameOf(object);
    if (c && c->frame == frame) return true;
    return JsCheckSameOrigin(c, frame, JS_ACCESS_BOTH, access);
}

bool named(const char* name, const char* table) { return strcmp(name, table) == 0; }

bool isButton(const ControlElement* c) { return c->type == FCT_CHECKBOX || c->type == FCT_RADIO; }
bool isText(const ControlElement* c) { return c->type == FCT_TEXT || c->type == FCT_TEXTAREA; }

const char* typeName(const ControlElement* c) {
    switch (c->type) {
        case FCT_TEXT: return c->password ? "password" : "text";
        case FCT_HIDDEN: return "hidden";
        case FCT_CHECKBOX: return "checkbox";
        case FCT_RADIO: return "radio";
        case FCT_SUBMIT: return "submit";
        case FCT_RESET: return "reset";
        case FCT_TEXTAREA: return "textarea";
        case FCT_SELECT: return c->multiple ? "select-multiple" : "select-one";
        case FCT_BUTTON: return "button";
        default: return nullptr;
    }
}

// A store's truth for the buttons: a number when not 0, a boolean when
// true, a string always.
bool truthOf(const JsObject* value) {
    if (JsIsType(value, JST_NUMBER)) return value->valueFlags ? true : value->value.number != 0;
    if (JsIsType(value, JST_BOOLEAN)) return value->value.truth != 0;
    return JsIsType(value, JST_STRING);
}

// The whole text of a text field, as a new text.
char* fieldText(VuHandle window) {
    int32_t n = window ? VuQueryWindowTextLength(window) : 0;
    if (n < 0) n = 0;
    char* text = (char*)VuAlloc((uint32_t)n + 1);
    if (!text) return nullptr;
    text[0] = 0;
    if (n) VuQueryWindowText(window, n + 1, text);
    text[n] = 0;
    return text;
}

// The whole text of a text area as the edit gives it out (lines ending in
// CR LF), as a new text: exported piece after piece, since one transfer
// takes at most a 16-bit count of bytes.
char* areaText(VuHandle window) {
    int32_t n = window ? VuSendMessage(window, VM_MLEQUERYLENGTH, 0, (uint32_t)-1) : 0;
    if (n < 0) n = 0;
    char* text = (char*)VuAlloc((uint32_t)n + 1);
    if (!text) return nullptr;
    int32_t written = 0, at = 0, count = n;
    while (written < n && count > 0) {
        int32_t room = n - written + 1;
        if (room > (int32_t)kExportChunk) room = kExportChunk;
        VuSendMessage(window, VM_MLESETIMPORTEXPORT, (uint32_t)(uintptr_t)(text + written),
                      (uint32_t)room);
        const int32_t got = VuSendMessage(window, VM_MLEEXPORT, (uint32_t)(uintptr_t)&at,
                                          (uint32_t)(uintptr_t)&count);
        if (got <= 0) break;
        written += got > n - written ? n - written : got;
    }
    VuSendMessage(window, VM_MLESETIMPORTEXPORT, 0, 0);
    text[written] = 0;
    return text;
}

// A string value made from a new text (freed here); null when out of memory.
JsObject* stringOf(char* text) {
    JsObject* value = text ? JsNewString(text) : nullptr;
    VuFree(text);
    return value;
}

JsObject* valueOf(const ControlElement* c) {
    const char* v = c->value;
    switch (c->type) {
        case FCT_TEXT: return c->window ? stringOf(fieldText(c->window)) : JsNewString(v ? v : "");
        case FCT_HIDDEN:
        case FCT_BUTTON: return JsNewString(v ? v : "");
        case FCT_CHECKBOX:
        case FCT_RADIO: return JsNewString(v ? v : "on");
        case FCT_SUBMIT: return JsNewString(v ? v : "Submit Query");
        case FCT_RESET: return JsNewString(v ? v : "Reset");
        case FCT_TEXTAREA: return c->window ? stringOf(areaText(c->window)) : JsNewString("");
        default: return nullptr;
    }
}

uintptr_t construct(JsContext* c, JsObject* object) {
    ControlElement* control = controlOf(object);
    if (!control) return 1;
    for (const char* name : kTableNames)
        if (!JsDefineProperty(c, object, name, nullptr, 0)) return 0;
    JsObject* form = JsLastForm(c, object);
    if (!form || !JsSetPropertyNoCheck(c, object, "form", form)) return 0;
    if (control->name && control->name[0] && !JsRegisterFormControl(c, object, control->name))
        return 0;
    return JsDefineMethod(c, object, "click", kClick, JsElementMethod) &&
           JsDefineMethod(c, object, "focus", kFocus, JsElementMethod) &&
           JsDefineMethod(c, object, "blur", kBlur, JsElementMethod) &&
           JsDefineMethod(c, object, "select", kSelect, JsElementMethod);
}

uintptr_t get(JsContext* c, JsObject* object, const char* name, JsObject** out) {
    ControlElement* control = controlOf(object);
    if (!control) return JsObjectHandler(c, object, JSOP_GET_PROPERTY, (void*)name, out);
    if (!sameOrigin(c, object, JS_ACCESS_READ)) return 0;
    JsObject* value = nullptr;
    if (named(name, "checked") && isButton(control)) {
        const VuHandle w = control->window;
        value = JsBoolean(w && VuSendMessage(w, VM_BUTTONQUERYCHECK, 0, 0) == 1);
    } else if (named(name, "defaultChecked") && isButton(control)) {
        value = JsBoolean(control->checked != 0);
    } else if (named(name, "defaultValue") && isText(control)) {
        value = JsStringOrBlank(control->value);
    } else if (named(name, "name")) {
        value = JsStringOrBlank(control->name);
    } else if (named(name, "type") && typeName(control)) {
        value = JsNewString(typeName(control));
    } else if (named(name, "value") && control->type != FCT_SELECT) {
        value = valueOf(control);
    } else {
        return JsObjectHandler(c, object, JSOP_GET_PROPERTY, (void*)name, out);
    }
    *out = value;
    return value ? 1 : 0;
}

// A heap copy of a text to replace one of the control's (the old one
// freed); null when out of memory, and the text is then missing. The
// element is packed: its fields are assigned, never pointed at.
char* replacement(char* old, const char* text) {
    char* copy = JsStrDup(text);
    VuFree(old);
    return copy;
}

// The types whose value a store changes.
bool hasValueRow(const ControlElement* c) {
    switch (c->type) {
        case FCT_TEXT:
        case FCT_HIDDEN:
        case FCT_CHECKBOX:
        case FCT_RADIO:
        case FCT_TEXTAREA:
        case FCT_BUTTON: return true;
        default: return false;
    }
}

// A text area's text replaced: all of it deleted, the new one imported.
void setAreaText(VuHandle window, const char* text) {
    if (!window) return;
    const int32_t old = VuSendMessage(window, VM_MLEQUERYLENGTH, 0, (uint32_t)-1);
    if (old > 0) VuSendMessage(window, VM_MLEDELETE, 0, (uint32_t)old);
    const uint32_t n = (uint32_t)strlen(text);
    if (!n) return;
    int32_t at = 0;
    VuSendMessage(window, VM_MLESETIMPORTEXPORT, (uint32_t)(uintptr_t)text, n + 1);
    VuSendMessage(window, VM_MLEIMPORT, (uint32_t)(uintptr_t)&at, n);
    VuSendMessage(window, VM_MLESETIMPORTEXPORT, 0, 0);
}

// 1 done, 0 failed, 2 the row does not apply (an ordinary property).
uintptr_t putTable(JsContext* c, ControlElement* control, const char* name, JsObject* value) {
    if (named(name, "form") || named(name, "options") || named(name, "type")) {
        JsReportError(JSE_READ_ONLY, name);
        return 0;
    }
    if (named(name, "checked") && isButton(control)) {
        if (control->window)
            VuSendMessage(control->window, VM_BUTTONSETCHECK, truthOf(value) ? 1 : 0, 0);
        return 1;
    }
    if (named(name, "defaultChecked") && isButton(control)) {
        control->checked = truthOf(value) ? 1 : 0;
        return 1;
    }
    if (named(name, "selectedIndex") && control->type == FCT_SELECT) return 1;
    const bool applies = named(name, "name") || (named(name, "defaultValue") && isText(control)) ||
                         (named(name, "value") && hasValueRow(control));
    if (!applies) return 2;
    const char* text = nullptr;
    if (JsToString(c, value, &text) != 1 || !text) return 0;
    if (named(name, "name")) {
        control->name = replacement(control->name, text);
        return 1;
    }
    if (named(name, "defaultValue")) {
        control->value = replacement(control->value, text);
        return 1;
    }
    switch (control->type) {
        case FCT_TEXT:
            if (control->window) VuSetWindowText(control->window, text);
            return 1;
        case FCT_HIDDEN:
        case FCT_CHECKBOX:
        case FCT_RADIO: control->value = replacement(control->value, text); return 1;
        case FCT_TEXTAREA: setAreaText(control->window, text); return 1;
        case FCT_BUTTON:
            control->value = replacement(control->value, text);
            if (control->window) VuSetWindowText(control->window, text);
            return 1;
        default: return 2;
    }
}

uintptr_t put(JsContext* c, JsObject* object, const char* name, JsObject* value) {
    ControlElement* control = controlOf(object);
    if (control) {
        if (!sameOrigin(c, object, JS_ACCESS_WRITE)) return 0;
        const uintptr_t done = putTable(c, control, name, value);
        if (done != 2) return done;
    }
    return JsObjectHandler(c, object, JSOP_PUT_PROPERTY, (void*)name, value);
}

// The frame the control's form sends to: its target's, else the frame of
// the current navigation, else the control's own.
Frame* submitTarget(Frame* frame, const ControlElement* control) {
    const FormElement* form = control->form;
    Frame* target =
        form && form->target && form->target[0] ? DocTargetFrame(form->target) : g_DocTargetFrame;
    return target && JsFrameAlive(target) ? target : frame;
}

void click(Frame* frame, ControlElement* control) {
    switch (control->type) {
        case FCT_CHECKBOX:
        case FCT_RADIO:
        case FCT_RESET:
        case FCT_SELECT:
        case FCT_BUTTON: {
            // Activated as from the keyboard, without its onclick.
            LayoutElement* previous = frame->focusedElement;
            frame->focusedElement = control;
            DocActivateFocus(frame, 0, 1, 0);
            if (JsFrameAlive(frame)) frame->focusedElement = previous;
            break;
        }
        case FCT_SUBMIT: {
            // The post marker goes with the queued navigation, not into
            // whatever load comes next.
            const int16_t before = g_DocNextPostMarker;
            char* url = FormSubmit(frame, control, control->form, nullptr);
            const int16_t marker = g_DocNextPostMarker;
            g_DocNextPostMarker = before;
            if (!url) break;
            if (ActionNode* node = JsQueueAction(submitTarget(frame, control), VM_BRNAVIGATE, url))
                node->postMarker = marker;
            else
                VuFree(url);
            break;
        }
        default: break;
    }
}

void focus(Frame* frame, ControlElement* control) {
    if (control->type == FCT_HIDDEN) return;
    LayoutElement* previous = frame->focusAnchor ? frame->focusAnchor : frame->focusedElement;
    DocInvalidateFocus(frame);
    if (previous && previous != control) DocUnhighlightLink(previous);
    if (frame->focusedElement != control) frame->focusInnerX = frame->focusInnerY = 0;
    frame->focusedElement = control;
    DocHighlightLink(control);
    if (!frame->parserState && frame->scrolling != FRAME_SCROLLING_NO)
        DocScrollToElement(control, previous, frame, 0);
    frame->focusAnchor = control;
    DocInvalidateFocus(frame);
    DocFocusWindow(frame);
}

void selectText(ControlElement* control) {
    const VuHandle w = control->window;
    if (!w) return;
    if (control->type == FCT_TEXT) {
        VuSendMessage(w, VM_ENTRYSETSEL, (uint32_t)kSelectLength << 16, 0);
    } else if (control->type == FCT_TEXTAREA) {
        const int32_t n = VuSendMessage(w, VM_MLEQUERYLENGTH, 0, (uint32_t)-1);
        VuSendMessage(w, VM_MLESETSEL, 0, (uint32_t)(n > 0 ? n : 0));
    }
}

}  // namespace

uintptr_t JsElementHandler(JsContext* context, JsObject* object, uint32_t op, void* argument,
                           void* out) {
    switch (op) {
        case JSOP_CONSTRUCT: return construct(context, object);
        case JSOP_GET_PROPERTY: return get(context, object, (const char*)argument, (JsObject**)out);
        case JSOP_PUT_PROPERTY: return put(context, object, (const char*)argument, (JsObject*)out);
        default: return JsObjectHandler(context, object, op, argument, out);
    }
}

// Also the click, focus and blur of a select list's object (same data).
uint32_t JsElementMethod(JsContext* context, JsObject* self, uint32_t method, JsObject* arguments,
                         JsObject** out) {
    if (method < kClick || method > kSelect)
        return JsGenericMethods(context, self, method, arguments, out);
    Frame* frame = frameOf(self);
    ControlElement* control = controlOf(self);
    if (control && frame) {
        switch (method) {
            case kClick: click(frame, control); break;
            case kFocus: focus(frame, control); break;
            case kSelect: selectText(control); break;
            default: break;  // blur does nothing
        }
    }
    return JsMade(JsNewUndefined(), out);
}
