// Event-handler attributes compiled into handler functions on the window or
// an element's object, and the firing of those handlers when the user or a
// load sets them off.
#include <string.h>

#include "br_load.h"
#include "br_main.h"
#include "ctl.h"
#include "doc_element.h"
#include "doc_frame.h"
#include "doc_image.h"
#include "doc_links.h"
#include "doc_parser.h"
#include "doc_script.h"
#include "js.h"
#include "js_entry_internal.h"
#include "vu_heap.h"
#include "vu_queue.h"
#include "vu_window.h"

namespace {

// The multi-line edit's "set modified" message: answers the state before.
enum : uint32_t { kMleSetModified = 0x1BB };

// An attribute as written, its slot in the tag record and the handler's
// property name.
struct HandlerAttribute {
    // The mixed-case spelling goes to the begin call that precedes the compile. The lower-case
    // property name is the key the firing functions look up, so the two must stay in step for a
    // handler to be found.
    const char* attribute;
    // Index into the tag record's scripts array.
    int32_t slot;
    const char* property;
};

const HandlerAttribute kBlur = {"onBlur", TAG_SCRIPT_ONBLUR, "onblur"};
const HandlerAttribute kFocus = {"onFocus", TAG_SCRIPT_ONFOCUS, "onfocus"};
const HandlerAttribute kLoad = {"onLoad", TAG_SCRIPT_ONLOAD, "onload"};
const HandlerAttribute kUnload = {"onUnload", TAG_SCRIPT_ONUNLOAD, "onunload"};
const HandlerAttribute kClick = {"onClick", TAG_SCRIPT_ONCLICK, "onclick"};
const HandlerAttribute kMouseOut = {"onMouseOut", TAG_SCRIPT_ONMOUSEOUT, "onmouseout"};
const HandlerAttribute kMouseOver = {"onMouseOver", TAG_SCRIPT_ONMOUSEOVER, "onmouseover"};
const HandlerAttribute kAbort = {"onAbort", TAG_SCRIPT_ONABORT, "onabort"};
const HandlerAttribute kError = {"onError", TAG_SCRIPT_ONERROR, "onerror"};
const HandlerAttribute kReset = {"onReset", TAG_SCRIPT_ONRESET, "onreset"};
const HandlerAttribute kSubmit = {"onSubmit", TAG_SCRIPT_ONSUBMIT, "onsubmit"};
const HandlerAttribute kChange = {"onChange", TAG_SCRIPT_ONCHANGE, "onchange"};
const HandlerAttribute kSelect = {"onSelect", TAG_SCRIPT_ONSELECT, "onselect"};

// Each present attribute of the list, in its order, compiled and stored on
// the object; one that does not compile leaves no property.
void bindList(Frame* frame, LayoutElement* element, TagRecord* tag, JsObject* object,
              const HandlerAttribute* const* list, int32_t n, bool window) {
    for (int32_t i = 0; i < n; i++) {
        const char* text = tag->scripts[list[i]->slot];
        // Each slot must hold a string, because its first character is read without a null test;
        // an empty string means there is nothing to compile.
        if (!text[0]) continue;
        // The begin call has to succeed before the text is compiled. The element is used only in
        // the second branch, so window callers may pass null for it.
        const bool begun = window
                               ? JsBeginWindowHandler(frame, list[i]->attribute, object)
                               : JsBeginElementHandler(frame, element, list[i]->attribute, object);
        if (!begun) continue;
        CompileUnit* unit = JsCompileText(frame, text, true);
        // A stored handler takes over the unit. When JsDefineHandler answers false the unit still
        // belongs to this function and is freed here.
        if (unit && !JsDefineHandler(frame, object, unit, list[i]->property)) JsFreeUnit(unit);
    }
}

JsObject* windowObject(Frame* frame) { return JsWindowOf(frame); }

// The object whose handlers an image's events fire: the area under the
// pointer, else the link around the image.
JsObject* imageTarget(Frame* frame, ImageElement* image) {
    // The pointer offsets less the image's margins give the position inside the picture: an offset
    // of 30 with an hspace of 5 tests x = 25. A position that hits no area falls through to the
    // link.
    if (image->hasUsemap) {
        const int32_t x = frame->pointerOffsetX - image->hspace;
        const int32_t y = frame->pointerOffsetY - image->vspace;
        if (AreaElement* area = DocHitImageMap(frame, image, x, y)) return area->scriptObject;
    }
    return image->link ? image->link->scriptObject : nullptr;
}

// The object whose onmouseover and onmouseout an element fires.
JsObject* mouseTarget(Frame* frame, LayoutElement* e) {
    // Link text has its handlers on the link record, so two text elements sharing one record give
    // the same object.
    if (LeKind(e) == LEK_LINK_TEXT) {
        LinkRecord* link = ((LinkTextElement*)e)->link;
        return link ? link->scriptObject : nullptr;
    }
    if (LeKind(e) == LEK_IMAGE) return imageTarget(frame, (ImageElement*)e);
    return e->scriptObject;
}

// The onmouseout of the object the remembered element stood for when the
// pointer entered it (the pointer may be over another area of the same
// image now); its result goes to the status flag only when asked.
void fireMouseOut(Frame* frame, JsFrameState* s, bool storeResult) {
    // Without a remembered element there is no object to leave, and the status flag stays as it
    // was.
    if (!s->mouseElement) return;
    const int32_t r = JsFireHandler(frame, s->mouseHandler, "onmouseout", 0);
    // A handler that ran without giving a result counts as 0, the same as no handler.
    if (storeResult) g_BrMain.scriptStatusFlag = r == JS_RESULT_NONE ? 0 : r;
}

// Whether the element is still one of the frame's, and the frame still in
// the tree.
bool elementAlive(Frame* frame, const LayoutElement* element) {
    // The frame is checked first because its element list may be read only while it is in the
    // tree.
    if (!JsFrameAlive(frame)) return false;
    // Pointers are compared and the sought element is never dereferenced, so this may be asked
    // about an element a handler has already let go.
    for (const LayoutElement* e = frame->elements; e; e = e->next)
        if (e == element) return true;
    return false;
}

bool isTextControl(LayoutElement* e) {
    if (LeKind(e) != LEK_CONTROL) return false;
    const uint8_t type = ((ControlElement*)e)->type;
    return type == FCT_TEXT || type == FCT_TEXTAREA;
}

// Asks a text control whether it was edited since it was last asked (and
// clears that).
int32_t askChanged(ControlElement* c) {
    if (!c->window) return 0;
    if (c->type == FCT_TEXT) return VuSendMessage(c->window, VM_ENTRYQUERYCHANGED, 0, 0);
    if (c->type == FCT_TEXTAREA) return VuSendMessage(c->window, kMleSetModified, 0, 0);
    return 0;
}

}  // namespace

// Three outcomes: the caller's none value when no handler could be run, JS_RESULT_NONE when one
// ran but gave no result, else the handler's own result. With none = 1, a form without onsubmit
// answers 1 and one whose handler returns false answers 0.
int32_t JsFireHandler(Frame* frame, JsObject* object, const char* property, int32_t none) {
    if (!frame || !object || !JsHasHandler(object, property)) return none;
    int32_t result = JS_RESULT_NONE;
    if (!JsCallMethodByName(frame, object, property, &result)) return none;
    return result;
}

// For an image this is the image's own object, whereas mouseTarget picks the area or link that the
// pointer events belong to.
JsObject* JsElementObject(LayoutElement* e) {
    if (!e) return nullptr;
    if (LeKind(e) == LEK_LINK_TEXT) {
        LinkRecord* link = ((LinkTextElement*)e)->link;
        return link ? link->scriptObject : nullptr;
    }
    return e->scriptObject;
}

void JsBindWindowHandlers(Frame* frame, TagRecord* tag, int32_t tagKind) {
    static const HandlerAttribute* const kBody[] = {&kBlur, &kFocus, &kLoad, &kUnload};
    static const HandlerAttribute* const kFrameset[] = {&kLoad, &kUnload};
    JsObject* window = windowObject(frame);
    if (!window || !tag) return;
    // Tags other than these two bind nothing.
    if (tagKind == TAG_BODY)
        bindList(frame, nullptr, tag, window, kBody, 4, true);
    else if (tagKind == TAG_FRAMESET)
        bindList(frame, nullptr, tag, window, kFrameset, 2, true);
}

void JsBindElementHandlers(Frame* frame, LayoutElement* element, TagRecord* tag, JsObject* object) {
    static const HandlerAttribute* const kLink[] = {&kClick, &kMouseOut, &kMouseOver};
    static const HandlerAttribute* const kArea[] = {&kMouseOut, &kMouseOver, &kClick};
    static const HandlerAttribute* const kImage[] = {&kLoad, &kAbort, &kError};
    static const HandlerAttribute* const kForm[] = {&kReset, &kSubmit};
    static const HandlerAttribute* const kText[] = {&kClick, &kChange, &kSelect, &kBlur, &kFocus};
    static const HandlerAttribute* const kControl[] = {&kClick, &kChange, &kBlur, &kFocus};
    if (!frame || !element || !tag || !object) return;
    // The counts passed to bindList are written by hand and must match the lengths of the arrays
    // above; change both together.
    switch (LeKind(element)) {
        case LEK_LINK_TEXT: bindList(frame, element, tag, object, kLink, 3, false); break;
        case LEK_AREA: bindList(frame, element, tag, object, kArea, 3, false); break;
        case LEK_IMAGE: bindList(frame, element, tag, object, kImage, 3, false); break;
        case LEK_FORM_START: bindList(frame, element, tag, object, kForm, 2, false); break;
        case LEK_CONTROL:
            if (isTextControl(element))
                bindList(frame, element, tag, object, kText, 5, false);
            else
                bindList(frame, element, tag, object, kControl, 4, false);
            break;
        default: break;
    }
}

// Wraps the compiled unit in a function object and stores it as the property. True means the unit
// now belongs to the function; on false the caller keeps it and must free it.
bool JsDefineHandler(Frame* frame, JsObject* object, CompileUnit* unit, const char* property) {
    if (!frame || !object || !unit) return false;
    unit->owner = object;
    JsFunctionRecord* record = JsNewFunctionRecord(frame, unit, property);
    if (!record) return false;
    JsContext c = JsFrameContext(frame);
    JsObject* function = JsNewObjectByType(&c, JST_FUNCTION_VALUE, (uintptr_t)record, 0, 0);
    if (!function) {
        // Only the record and its name are released here; the unit stays with the caller, as on
        // the other failing paths.
        VuFree(record->name);
        VuFree(record);
        return false;
    }
    if (JsSetPropertyNoCheck(&c, object, property, function)) return true;
    // Not stored: the caller frees the unit, so the function left for the
    // collector must not own it.
    record->unit = nullptr;
    record->body = nullptr;
    return false;
}

// Looks at the object's own property and requires a compiled function, so a property that a script
// has overwritten with a number or string does not count as a handler.
bool JsHasHandler(JsObject* object, const char* property) {
    JsProperty* p = object ? JsFindOwnProperty(object, property) : nullptr;
    return p && JsIsCompiledFunction(p->value);
}

// An element that is no form start answers 1, just like a form without a handler.
int32_t JsFireOnSubmit(Frame* frame, LayoutElement* form) {
    if (!form || LeKind(form) != LEK_FORM_START) return 1;
    return JsFireHandler(frame, form->scriptObject, "onsubmit", 1);
}

int32_t JsFireOnReset(Frame* frame, LayoutElement* form) {
    if (!form || LeKind(form) != LEK_FORM_START) return 1;
    return JsFireHandler(frame, form->scriptObject, "onreset", 1);
}

void JsFireOnSelect(Frame* frame, LayoutElement* control) {
    if (control) JsFireHandler(frame, control->scriptObject, "onselect", 0);
}

void JsFireOnChange(Frame* frame, LayoutElement* control) {
    if (control) JsFireHandler(frame, control->scriptObject, "onchange", 0);
}

void JsFireOnUnload(Frame* frame) { JsFireHandler(frame, windowObject(frame), "onunload", 0); }

void JsFireWindowOnBlur(Frame* frame) { JsFireHandler(frame, windowObject(frame), "onblur", 0); }

void JsFireWindowOnFocus(Frame* frame) { JsFireHandler(frame, windowObject(frame), "onfocus", 0); }

int32_t JsFireOnClick(Frame* frame, LayoutElement* element) {
    if (!frame || !element) return 1;
    JsObject* object = nullptr;
    // A click on an image goes to the area or link it stands for, not to the image's own object.
    // Kinds not listed answer 1, as if no handler were there.
    switch (LeKind(element)) {
        case LEK_CONTROL: object = element->scriptObject; break;
        case LEK_LINK_TEXT: object = JsElementObject(element); break;
        case LEK_IMAGE: object = imageTarget(frame, (ImageElement*)element); break;
        default: return 1;
    }
    return JsFireHandler(frame, object, "onclick", 1);
}

void JsFireOnFocus(Frame* frame, LayoutElement* control) {
    if (!control || LeKind(control) != LEK_CONTROL) return;
    // The answer is dropped on purpose: asking clears the edited state, so the question at blur
    // covers only edits made since this focus.
    askChanged((ControlElement*)control);
    JsFireHandler(frame, control->scriptObject, "onfocus", 0);
}

// Runs onblur first and then, if the control was edited, onchange.
void JsFireOnBlur(Frame* frame, LayoutElement* control) {
    if (!control || LeKind(control) != LEK_CONTROL) return;
    JsFireHandler(frame, control->scriptObject, "onblur", 0);
    // The handler may have let the page go with the control.
    if (!elementAlive(frame, control)) return;
    JsFireOnChangeIfEdited(frame, control);
}

void JsFireOnChangeIfEdited(Frame* frame, LayoutElement* control) {
    if (!control || LeKind(control) != LEK_CONTROL) return;
    // Asking also clears the state, so a second call with no edit in between fires nothing.
    if (askChanged((ControlElement*)control)) JsFireOnChange(frame, control);
}

// Tracks the object under the pointer in mouseElement and mouseHandler and fires only when that
// object changes. Moving from link A to link B runs A's onmouseout, then B's onmouseover; a null
// element means the pointer has left everything.
void JsFireMouseOverOut(Frame* frame, LayoutElement* element) {
    JsFrameState* s = frame ? frame->script : nullptr;
    if (!s) return;
    if (!element) {
        fireMouseOut(frame, s, true);
        // The onmouseout script may have removed the frame or its script state, so both are
        // checked and the state is read again before it is written.
        if (JsFrameAlive(frame) && (s = frame->script) != nullptr) {
            s->mouseElement = nullptr;
            s->mouseHandler = nullptr;
        }
        return;
    }
    JsObject* object = mouseTarget(frame, element);
    // Only an object with onmouseover is remembered, so one that has onmouseout alone never fires
    // it. The object left behind still gets its onmouseout.
    if (!JsHasHandler(object, "onmouseover")) {
        fireMouseOut(frame, s, false);
        if (JsFrameAlive(frame) && (s = frame->script) != nullptr) {
            s->mouseElement = nullptr;
            s->mouseHandler = nullptr;
        }
        return;
    }
    // Another element of the same object, such as a second piece of text in one link, fires
    // nothing and only replaces the remembered element.
    if (object != s->mouseHandler) {
        fireMouseOut(frame, s, false);
        if (!elementAlive(frame, element) || !(s = frame->script)) return;
        // Stored before onmouseover runs: the collector marks mouseHandler as a root, which keeps
        // the object alive while its handler makes garbage.
        s->mouseHandler = object;
        const int32_t r = JsFireHandler(frame, object, "onmouseover", 0);
        g_BrMain.scriptStatusFlag = r == JS_RESULT_NONE ? 0 : r;
        // The second script may have changed the page too, so the element is remembered only if it
        // still exists.
        if (!elementAlive(frame, element) || !(s = frame->script)) return;
    }
    s->mouseElement = element;
}

void JsFireImageLoad(Frame* frame, LayoutElement* image) {
    if (!image || LeKind(image) != LEK_IMAGE) return;
    const ImageElement* i = (const ImageElement*)image;
    // Any load status but LS_DONE ends in onabort below. A finished load gives onload or onerror,
    // and an image with no ImageRef at all gets onerror.
    if (g_LoadStatus == LS_DONE) {
        // Data that came but is no picture (a server's error page) counts
        // as missing.
        const ImageRef* r = i->image;
        if (r && r->state == IMGREF_ARRIVED && (r->firstBitmap || r->response))
            JsFireHandler(frame, image->scriptObject, "onload", 0);
        else
            JsFireOnError(frame, image);
        return;
    }
    JsFireHandler(frame, image->scriptObject, "onabort", 0);
}

void JsFireOnError(Frame* frame, LayoutElement* image) {
    if (image) JsFireHandler(frame, image->scriptObject, "onerror", 0);
}
