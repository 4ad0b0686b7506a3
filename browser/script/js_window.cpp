// The Window class, as far as the page's scripts need it now: the global
// object of a frame's scripts with the built-in classes, "window" and
// "self", the global functions and the frame's document. The window's own
// properties, methods and timers come with the rest of the browser objects.
#include <stdio.h>
#include <string.h>

#include "doc_frame.h"
#include "js.h"
#include "js_browser.h"

namespace {

// The global functions, method numbers 1100 on, in this order.
const char* const kGlobals[] = {"escape", "unescape", "parseInt", "parseFloat",
                                "isNaN",  "taint",    "untaint"};
enum : uint32_t { kFirstGlobal = 1100, kFirstWindowMethod = 1000 };

// The built-in classes that stand, in the order the window registers them.
const char* const kClasses[] = {"Array",  "Document", "Object",  "String",
                                "Number", "Boolean",  "Function"};

// The nearest frame above with a document of its own (frames that only
// group a nested frameset are passed over).
Frame* parentDocumentFrame(Frame* frame) {
    Frame* p = frame ? frame->parent : nullptr;
    while (p && !(p->url && p->url[0])) p = p->parent;
    return p;
}

// A sub-frame's window is its parent window's property by position and by
// name, so that it lives as long as the page does.
bool linkToParent(JsContext* context, Frame* frame, JsObject* window) {
    Frame* parent = parentDocumentFrame(frame);
    JsObject* above = parent ? JsWindowOf(parent) : nullptr;
    JsObject* top = JsWindowOf(g_TopFrame);
    if (!JsDefineProperty(context, window, "top", top ? top : window, JSP_READONLY) ||
        !JsDefineProperty(context, window, "parent", above ? above : window, JSP_READONLY))
        return false;
    if (!above) return true;
    // Numbered by the parser among all the frames of the parent's document;
    // a frame it did not number takes its place among its siblings.
    int32_t position = 0;
    if (frame->script && frame->script->frameIndex > 0)
        position = frame->script->frameIndex - 1;
    else
        for (Frame* f = frame->parent->firstChild; f && f != frame; f = f->nextSibling) position++;
    char index[12];
    snprintf(index, sizeof index, "%d", (int)position);
    if (!JsSetPropertyNoCheck(context, above, index, window)) return false;
    return !frame->name || !frame->name[0] ||
           JsSetPropertyNoCheck(context, above, frame->name, window);
}

bool construct(JsContext* context, JsObject* window) {
    Frame* frame = (Frame*)window->value.pointer;
    JsFrameState* s = JsFrameScript(frame);
    if (!s) return false;
    s->window = window;
    for (const char* name : kClasses)
        if (!JsRegisterClass(context, window, name)) return false;
    if (!JsDefineProperty(context, window, "window", window, JSP_READONLY) ||
        !JsDefineProperty(context, window, "self", window, JSP_READONLY))
        return false;
    if (!linkToParent(context, frame, window)) return false;
    JsElementData* data = (JsElementData*)JsAlloc(sizeof(JsElementData));
    if (!data) return false;
    data->frame = frame;
    JsObject* document = JsNewObject(context, nullptr, JST_DOCUMENT, (uintptr_t)data, 0, 0);
    if (!document || !JsDefineProperty(context, window, "document", document, JSP_READONLY))
        return false;
    for (uint32_t i = 0; i < sizeof kGlobals / sizeof kGlobals[0]; i++)
        if (!JsDefineMethod(context, window, kGlobals[i], kFirstGlobal + i, JsWindowMethod))
            return false;
    return true;
}

}  // namespace

uintptr_t JsWindowHandler(JsContext* context, JsObject* object, uint32_t op, void* argument,
                          void* out) {
    switch (op) {
        case JSOP_CONSTRUCT: {
            if (construct(context, object)) return 1;
            Frame* frame = (Frame*)object->value.pointer;
            if (frame && frame->script && frame->script->window == object)
                frame->script->window = nullptr;
            return 0;
        }
        case JSOP_DESTROY: {
            // The value is the frame, which the object does not own.
            Frame* frame = (Frame*)object->value.pointer;
            if (frame && frame->script && frame->script->window == object)
                frame->script->window = nullptr;
            object->value.pointer = nullptr;
            break;
        }
        case JSOP_NEXT_PROPERTY: {
            // The engine's own "##" names are not the script's to see.
            JsObject** next = (JsObject**)out;
            const char* previous = (const char*)argument;
            for (;;) {
                *next = nullptr;
                if (!JsObjectHandler(context, object, op, (void*)previous, next)) return 0;
                const char* name = nullptr;
                if (!*next || !JsToString(context, *next, &name) || !name ||
                    strncmp(name, "##", 2) != 0)
                    return 1;
                previous = name;
            }
        }
        case JSOP_VALUE_OF: return (uintptr_t)JsNewNumber(0, 0);
        case JSOP_TO_BOOLEAN: return (uintptr_t)JsTrue();
        default: break;
    }
    return JsObjectHandler(context, object, op, argument, out);
}

uint32_t JsWindowMethod(JsContext* context, JsObject* self, uint32_t method, JsObject* arguments,
                        JsObject** out) {
    if (method < kFirstWindowMethod) return JsGenericMethods(context, self, method, arguments, out);
    switch (method) {
        case kFirstGlobal + 0: return JsGlobalEscape(context, self, arguments, out);
        case kFirstGlobal + 1: return JsGlobalUnescape(context, self, arguments, out);
        case kFirstGlobal + 2: return JsParseInt(context, self, arguments, out);
        case kFirstGlobal + 3: return JsParseFloat(context, self, arguments, out);
        case kFirstGlobal + 4: return JsIsNaN(context, self, arguments, out);
        case kFirstGlobal + 5: return JsTaint(context, self, arguments, out);
        case kFirstGlobal + 6: return JsUntaint(context, self, arguments, out);
        default: break;
    }
    // The window's own methods (1000 to 1099) come with the Window class.
    return JSE_GENERIC;
}
