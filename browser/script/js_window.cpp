// The Window class: the global object of a frame's scripts, its own
// properties and methods, the status texts scripts set, and the
// registration calls the other browser objects use.
#include <stdio.h>
#include <string.h>

#include <initializer_list>

#include "br_frame.h"
#include "br_main.h"
#include "doc_frame.h"
#include "doc_links.h"
#include "doc_page.h"
#include "doc_scheme.h"
#include "js.h"
#include "js_browser.h"
#include "js_entry_internal.h"
#include "vu_heap.h"
#include "vu_queue.h"

namespace {

// The built-in classes, in the order the window registers them.
const char* const kClasses[] = {"Array",  "Date",    "Document", "Object",   "String", "Math",
                                "Number", "Boolean", "Function", "Location", "Image",  "Option"};

// The window's methods, numbers 1000 on, and the global functions, 1100 on.
const char* const kMethods[] = {"alert", "blur", "clearTimeout", "close",  "confirm",
                                "focus", "open", "prompt",       "scroll", "setTimeout"};
// The position here is the contract with JsWindowMethod, whose cases add the same offset to
// JS_WINDOW_FIRST_GLOBAL: parseInt stands at index 2 and is dispatched as offset 2. Reordering one
// without the other sends calls to the wrong function.
const char* const kGlobals[] = {"escape", "unescape", "parseInt", "parseFloat",
                                "isNaN",  "taint",    "untaint"};
enum : uint32_t { kMethodCount = sizeof kMethods / sizeof kMethods[0] };
enum : uint32_t { kGlobalCount = sizeof kGlobals / sizeof kGlobals[0] };

// These follow the order of kMethods, since JsAddWindowMethods numbers each method by its index
// there. "open" is at index 6, so it is registered as 1006, and kOpen counts up to the same
// number. A new method has to go into both lists at the same place.
enum : uint32_t {
    kAlert = JS_WINDOW_FIRST_METHOD,
    kBlur,
    kClearTimeout,
    kClose,
    kConfirm,
    kFocus,
    kOpen,
    kPrompt,
    kScroll,
    kSetTimeout,
};

// The window carries its frame as a borrowed pointer. JSOP_DESTROY sets it to null, so callers
// have to be ready for a window without a frame.
Frame* frameOf(JsObject* window) { return window ? (Frame*)window->value.pointer : nullptr; }

// The string value of a text, "" for none; null when it cannot be made.
JsObject* stringOf(const char* text) { return JsNewString(text ? text : ""); }

// A copy of the value's string in the heap; null when it cannot be made
// (the conversion's status in *status).
char* copyOfString(JsContext* context, JsObject* value, uint32_t* status) {
    const char* text = nullptr;
    *status = JsToString(context, value, &text);
    if (*status != 1) return nullptr;
    // The converted text belongs to the engine, so the caller gets its own copy and releases it
    // with VuFree. Missing text becomes an empty string, which leaves null to mean failure alone.
    char* copy = JsStrDup(text ? text : "");
    if (!copy) *status = JSE_NO_MEMORY;
    return copy;
}

// One refresh of the status line at a time: the main window draws the
// script's text, else the default one, and its painter clears the mark.
void requestStatusRefresh(void) {
    if (g_BrMain.statusRefreshPending || !g_BrMain.client) return;
    // The mark is set only once the message is really queued. Were it set after a failed post, no
    // painter would come to clear it and later requests would all be dropped.
    if (VuPostMessage(g_BrMain.client, VM_BRSTATUSTEXT, 0, 0) == 1)
        g_BrMain.statusRefreshPending = 1;
}

// The sub-frame's window is its parent window's property by position and by
// name, and the parent counts it in its length.
bool linkToParent(JsContext* context, Frame* frame, JsObject* window, JsObject* above) {
    // Numbered by the parser among all the frames of the parent's document;
    // a frame it did not number takes its place among its siblings.
    int32_t position = 0;
    // frameIndex counts from 1, and 0 means that no number was given: index 3 gives position 2,
    // and so does an unnumbered frame with two siblings before it. The parent can be followed
    // without a test because construct calls this only when an ancestor was found.
    if (frame->script && frame->script->frameIndex > 0)
        position = frame->script->frameIndex - 1;
    else
        for (Frame* f = frame->parent->firstChild; f && f != frame; f = f->nextSibling) position++;
    if (frame->name && frame->name[0] && !JsSetPropertyNoCheck(context, above, frame->name, window))
        return false;
    // Twelve bytes hold the longest 32-bit decimal, a minus sign and ten digits, with its
    // terminator.
    char index[12];
    snprintf(index, sizeof index, "%d", (int)position);
    if (!JsSetPropertyNoCheck(context, above, index, window)) return false;
    double length = 0;
    // A length that is missing or not finite counts as 0, so the first linked frame makes it 1.
    if (JsGetPropertyNumber(context, above, "length", &length) != JSV_FINITE) length = 0;
    JsObject* grown = JsNewNumber(length + 1, 0);
    // The parent's own construct made length read-only, so the flag is lifted for this one update
    // and the define puts it back.
    JsClearPropertyFlags(above, "length", JSP_READONLY);
    return grown && JsDefineProperty(context, above, "length", grown, JSP_READONLY);
}

// The window's own objects of the frame: Location and Document name it.
bool defineFrameObject(JsContext* context, JsObject* window, uint32_t classCode, const char* name,
                       Frame* frame) {
    JsElementData* data = (JsElementData*)JsAlloc(sizeof(JsElementData));
    if (!data) return false;
    data->frame = frame;
    // The object owns the data from here: a failed construction freed it.
    return JsDefineObjectProperty(context, window, classCode, name, (uintptr_t)data);
}

// Fills a new window for its frame and returns false at the first step that fails. The caller,
// JsWindowHandler, then takes back the frame's link to the window.
bool construct(JsContext* context, JsObject* window) {
    Frame* frame = frameOf(window);
    JsFrameState* s = JsFrameScript(frame);
    if (!s) return false;
    // The link is set before any property is made, so code that looks up the frame's window during
    // the steps below can already find this one.
    s->window = window;
    // Declared names bypass putProperty, so those left from before must go, or they would still
    // divert assignments made to the new window.
    JsFreeDeclaredNames(frame);
    for (const char* name : kClasses) {
        if (!JsRegisterClass(context, window, name)) return false;
        JsSetPropertyFlags(window, name, JSP_HIDDEN);
    }
    // When the top frame has no window to give, this window serves as its own top.
    JsObject* top = JsWindowOf(g_TopFrame);
    JsObject* zero = JsNewNumber(0, 0);
    // Names defined with a null value here, such as status and closed, only need to exist as
    // properties: getProperty works out their values on each read. The opener comes from the
    // frame's state, where openWindow keeps it, so a later window of the same frame still receives
    // it.
    if (!zero || !JsDefineProperty(context, window, "window", window, 0) ||
        !JsDefineProperty(context, window, "self", window, 0) ||
        !JsDefineProperty(context, window, "frames", window, 0) ||
        !JsDefineProperty(context, window, "top", top ? top : window, 0) ||
        !JsDefineProperty(context, window, "closed", nullptr, 0) ||
        !JsDefineProperty(context, window, "defaultStatus", nullptr, 0) ||
        !JsDefineProperty(context, window, "name", nullptr, 0) ||
        !JsDefineProperty(context, window, "opener", s->opener ? s->opener : JsNull(), 0) ||
        !JsDefineProperty(context, window, "status", nullptr, 0) ||
        !JsDefineProperty(context, window, "length", zero, 0))
        return false;
    Frame* parent = JsParentDocumentFrame(frame);
    JsObject* above = parent ? JsWindowOf(parent) : nullptr;
    // A sub-frame's window shares the navigator object of the window above it. Without a window
    // above, it becomes its own parent and gets a navigator of its own.
    if (above) {
        JsObject* navigator = nullptr;
        if (!JsDefineProperty(context, window, "parent", above, 0) ||
            !linkToParent(context, frame, window, above) ||
            !JsGetProperty(context, above, "navigator", &navigator) || !navigator ||
            !JsDefineProperty(context, window, "navigator", navigator, 0))
            return false;
    } else if (!JsDefineProperty(context, window, "parent", window, 0) ||
               !JsDefineObjectProperty(context, window, JST_NAVIGATOR, "navigator", 0)) {
        return false;
    }
    if (!defineFrameObject(context, window, JST_LOCATION, "location", frame) ||
        !defineFrameObject(context, window, JST_DOCUMENT, "document", frame) ||
        !JsDefineObjectProperty(context, window, JST_HISTORY, "history", 0))
        return false;
    // The flags come last, after all these properties have been defined. The names that scripts
    // may assign, such as location, status and name, are left out of the list.
    for (const char* name :
         {"length", "frames", "top", "parent", "self", "document", "history", "window"})
        JsSetPropertyFlags(window, name, JSP_READONLY);
    return JsAddWindowMethods(context, window);
}

// Every frame that the window opened forgets it.
void forgetOpener(JsObject* window) {
    // The whole frame tree is walked because any frame may have been opened by this window. A link
    // left behind would point to a destroyed object, and construct would hand it to the next
    // window of that frame.
    for (Frame* f = g_TopFrame; f; f = BrNextFrame(f))
        if (f->script && f->script->opener == window) f->script->opener = nullptr;
}

// Gets (op 9) and puts (op 10) of the names the window computes; 2 when the
// name is not one of them.
enum : uintptr_t { kNotMine = 2 };

// Returns 1 with the value in *out, 0 on failure, or kNotMine, which makes the handler go on to
// the ordinary property lookup.
uintptr_t getProperty(JsContext* context, JsObject* window, const char* name, JsObject** out) {
    (void)context;
    *out = nullptr;
    if (!strcmp(name, "status")) {
        *out = stringOf(g_BrMain.scriptStatus);
    } else if (!strcmp(name, "defaultStatus")) {
        *out = g_BrMain.defaultStatus ? JsNewString(g_BrMain.defaultStatus) : JsNewUndefined();
    } else if (!strcmp(name, "closed")) {
        *out = JsBoolean(JsFrameOfWindow(window) == nullptr);
    } else if (!strcmp(name, "name")) {
        Frame* frame = frameOf(window);
        // A window whose frame has gone has no name to give: it reads
        // undefined.
        if (!frame) return 0;
        *out = stringOf(frame->name);
    } else {
        return kNotMine;
    }
    // Each branch that reaches this point tried to make a value, so null means that the object
    // could not be created.
    if (*out) return 1;
    JsReportError(JSE_NO_MEMORY, nullptr);
    return 0;
}

// Returns as getProperty does: 1 when stored, 0 when refused or failed, and kNotMine to let the
// object's ordinary storage take the value.
uintptr_t putProperty(JsContext* context, JsObject* window, const char* name, JsObject* value) {
    uint32_t status = 1;
    if (!strcmp(name, "location")) {
        const char* text = nullptr;
        JsObject* location = nullptr;
        if (JsToString(context, value, &text) != 1) return 0;
        // Assigning to location is passed on as an assignment to location.href, so the Location
        // object itself stays in place. The text is put into a string object at once, before
        // further engine calls could disturb it.
        JsObject* href = JsNewString(text ? text : "");
        if (!JsGetProperty(context, window, "location", &location) || !location || !href) return 0;
        return JsPutProperty(context, location, "href", href) ? 1 : 0;
    }
    if (!strcmp(name, "status") || !strcmp(name, "defaultStatus")) {
        // The copy is made before the old text is freed, so a failed conversion leaves the current
        // text as it was.
        char* copy = copyOfString(context, value, &status);
        if (!copy) {
            if (status != 1) JsReportError(status, nullptr);
            return 0;
        }
        // Only status and defaultStatus get here, so the first letter tells them apart.
        const bool isStatus = name[0] == 's';
        char** slot = isStatus ? &g_BrMain.scriptStatus : &g_BrMain.defaultStatus;
        VuFree(*slot);
        *slot = copy;
        // A new default text is visible only while no script text covers it, so it asks for a
        // redraw only then.
        if (isStatus || !g_BrMain.scriptStatus) requestStatusRefresh();
        return 1;
    }
    if (!strcmp(name, "closed")) {
        JsReportError(JSE_READ_ONLY, "closed");
        return 0;
    }
    if (!strcmp(name, "name")) {
        Frame* frame = frameOf(window);
        // Reading the name of a window without a frame gives undefined, but writing it is an error
        // because there is nowhere to keep the value.
        if (!frame) {
            JsReportError(JSE_GENERIC, nullptr);
            return 0;
        }
        char* copy = copyOfString(context, value, &status);
        if (!copy) {
            if (status != 1) JsReportError(status, nullptr);
            return 0;
        }
        VuFree(frame->name);
        frame->name = copy;
        return 1;
    }
    return kNotMine;
}

// window.open into a frame that stands: its location takes the URL, and
// the frame remembers who opened it.
uint32_t openWindow(JsContext* context, JsObject* self, JsObject* arguments, JsObject** out) {
    // With fewer than two arguments no frame is looked up: the call succeeds and gives undefined.
    if (JsArgCount(context, arguments) < 2) {
        *out = JsNewUndefined();
        return *out ? 1u : (uint32_t)JSE_NO_MEMORY;
    }
    const char* url = nullptr;
    const char* name = nullptr;
    uint32_t status = JsGetArgString(context, arguments, 0, &url);
    if (status != 1) return status;
    // The URL's text may go with the next conversion: keep a copy.
    char* link = JsStrDup(url ? url : "");
    if (!link) return JSE_NO_MEMORY;
    status = JsGetArgString(context, arguments, 1, &name);
    if (status != 1) {
        VuFree(link);
        return status;
    }
    Frame* target = name && name[0] ? BrFindFrameByName(name) : nullptr;
    JsObject* targetWindow = JsWindowOf(target);
    char* resolved = nullptr;
    // The tests run in this order and stop at the first that fails: the target must have a window
    // and a loaded URL, and the caller must have access to it, before the link is resolved. A
    // relative link is resolved against the calling window's frame, not the target's.
    bool ok = targetWindow && target->url && target->url[0] &&
              JsCheckSameOrigin(context, target, JS_ACCESS_BOTH, JS_ACCESS_WRITE) &&
              (resolved = BrResolveFrameUrl(frameOf(self), link)) != nullptr;
    VuFree(link);
    if (ok) {
        JsObject* location = nullptr;
        JsObject* href = JsNewString(resolved);
        ok = href && JsGetProperty(context, targetWindow, "location", &location) && location &&
             JsPutProperty(context, location, "href", href);
        VuFree(resolved);
        if (!ok) return JSE_GENERIC;
        // The opener is kept twice: in the frame's state, for windows constructed there later, and
        // as a property of the present window, for scripts that read it now.
        if (JsFrameState* s = target->script) s->opener = self;
        JsSetPropertyNoCheck(context, targetWindow, "opener", self);
        *out = targetWindow;
        return 1;
    }
    VuFree(resolved);
    // No new window is created here, so a name that matches no usable frame, or a target that may
    // not be accessed, ends in this error.
    JsReportError(JSE_NEW_WINDOW, nullptr);
    return JSE_GENERIC;
}

// window.scroll(x, y): the view moves, kept inside the document.
uint32_t scrollWindow(JsContext* context, JsObject* self, JsObject* arguments, JsObject** out) {
    Frame* frame = frameOf(self);
    if (!frame) return JSE_GENERIC;
    // Without arguments the view stays where it is and the call still succeeds.
    if (JsArgCount(context, arguments)) {
        double x = 0, y = 0;
        uint32_t status = JsGetArgNumber(context, arguments, 0, &x);
        // The statuses from JSV_FINITE to JSV_POS_INFINITY count as numbers; any other goes back
        // to the caller. Both coordinates are converted before the view moves, so a bad y does not
        // leave a half-done scroll.
        if (status < JSV_FINITE || status > JSV_POS_INFINITY) return status;
        status = JsGetArgNumber(context, arguments, 1, &y);
        if (status < JSV_FINITE || status > JSV_POS_INFINITY) return status;
        // At most the document's size less the view's, then at least 0.
        int32_t left = JsTruncate(x), top = JsTruncate(y);
        // With a document 1000 wide and a view of 600, the limit is 400 and x = 700 becomes 400.
        // With a document of only 300 the limit is -300, which is why the test against 0 has to
        // come after the one against the limit.
        const int32_t maxLeft = frame->documentWidth - frame->viewWidth;
        const int32_t maxTop = frame->documentHeight - frame->viewHeight;
        if (left > maxLeft) left = maxLeft;
        if (left < 0) left = 0;
        if (top > maxTop) top = maxTop;
        if (top < 0) top = 0;
        DocScrollTo(frame, left, top);
    }
    *out = JsNewUndefined();
    return *out ? 1u : (uint32_t)JSE_NO_MEMORY;
}

}  // namespace

// The engine's entry for operations on a window. Cases that return have dealt with the operation
// in full; those that break let JsObjectHandler do the ordinary object work as well.
uintptr_t JsWindowHandler(JsContext* context, JsObject* object, uint32_t op, void* argument,
                          void* out) {
    switch (op) {
        case JSOP_CONSTRUCT: {
            if (construct(context, object)) return 1;
            // The frame must not keep a window whose construction failed. The link is cleared only
            // if it names this object, so another window of the frame is left alone.
            Frame* frame = frameOf(object);
            if (frame && frame->script && frame->script->window == object)
                frame->script->window = nullptr;
            return 0;
        }
        case JSOP_DESTROY: {
            // The value is the frame, which the object does not own. Opener
            // links go whether or not the frame still stands.
            forgetOpener(object);
            // The frame may already have a newer window, so its link is cleared only when it still
            // names this one.
            Frame* frame = frameOf(object);
            if (frame && frame->script && frame->script->window == object)
                frame->script->window = nullptr;
            // Cleared before the general destroy step runs, so that step sees no pointer to a
            // frame it does not own.
            object->value.pointer = nullptr;
            break;
        }
        case JSOP_NEXT_PROPERTY: {
            // The engine's own "##" names are not the script's to see.
            JsObject** next = (JsObject**)out;
            const char* previous = (const char*)argument;
            for (;;) {
                *next = nullptr;
                // Each round asks for the name after the previous one and goes on while names
                // begin with "##". The loop ends with 1 at the first other name, or with *next
                // null when the properties run out.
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
        case JSOP_GET_PROPERTY: {
            uintptr_t r = getProperty(context, object, (const char*)argument, (JsObject**)out);
            if (r != kNotMine) return r;
            break;
        }
        case JSOP_PUT_PROPERTY: {
            const char* name = (const char*)argument;
            // A declared name goes straight to ordinary storage, even when it is status or
            // location, so assigning to such a variable neither changes the status line nor
            // touches the Location object.
            if (JsIsDeclaredName(frameOf(object), name)) break;
            // For a put, out carries the value coming in rather than a place for a result.
            uintptr_t r = putProperty(context, object, name, (JsObject*)out);
            if (r != kNotMine) return r;
            break;
        }
        default: break;
    }
    return JsObjectHandler(context, object, op, argument, out);
}

// The single native function behind the window's methods and the global functions, told apart by
// number. Numbers below the window's range belong to the methods shared by all objects.
uint32_t JsWindowMethod(JsContext* context, JsObject* self, uint32_t method, JsObject* arguments,
                        JsObject** out) {
    if (method < JS_WINDOW_FIRST_METHOD)
        return JsGenericMethods(context, self, method, arguments, out);
    *out = nullptr;
    // Only the window's methods need a real Window as self; the global functions skip this test.
    // Calling method 1006 on another object reports "Window.open", and a number past the table
    // leaves the part after the dot empty.
    if (method < JS_WINDOW_FIRST_GLOBAL && !JsIsExactType(self, JST_WINDOW)) {
        char name[32];
        const uint32_t i = method - JS_WINDOW_FIRST_METHOD;
        snprintf(name, sizeof name, "%s.%s", "Window", i < kMethodCount ? kMethods[i] : "");
        JsReportError(JSE_INCOMPATIBLE, name);
        return JSE_GENERIC;
    }
    switch (method) {
        case kAlert: return JsAlert(context, self, arguments, out);
        case kBlur: *out = JsFalse(); return 1;
        case kClearTimeout: return JsClearTimeout(context, self, arguments, out);
        case kClose: *out = JsNewUndefined(); return *out ? 1u : (uint32_t)JSE_NO_MEMORY;
        case kConfirm: return JsConfirm(context, self, arguments, out);
        case kFocus: {
            Frame* frame = frameOf(self);
            if (!frame) return JSE_GENERIC;
            DocActivateFrame(frame);
            *out = JsNewUndefined();
            return *out ? 1u : (uint32_t)JSE_NO_MEMORY;
        }
        case kOpen: return openWindow(context, self, arguments, out);
        case kPrompt: return JsPrompt(context, self, arguments, out);
        case kScroll: return scrollWindow(context, self, arguments, out);
        case kSetTimeout: return JsSetTimeout(context, self, arguments, out);
        case JS_WINDOW_FIRST_GLOBAL + 0: return JsGlobalEscape(context, self, arguments, out);
        case JS_WINDOW_FIRST_GLOBAL + 1: return JsGlobalUnescape(context, self, arguments, out);
        case JS_WINDOW_FIRST_GLOBAL + 2: return JsParseInt(context, self, arguments, out);
        case JS_WINDOW_FIRST_GLOBAL + 3: return JsParseFloat(context, self, arguments, out);
        case JS_WINDOW_FIRST_GLOBAL + 4: return JsIsNaN(context, self, arguments, out);
        case JS_WINDOW_FIRST_GLOBAL + 5: return JsTaint(context, self, arguments, out);
        case JS_WINDOW_FIRST_GLOBAL + 6: return JsUntaint(context, self, arguments, out);
        default: return JSE_GENERIC;
    }
}

// Creates an object of the given class and stores it under the name. If storing fails, the object
// is destroyed here together with what it owns, so the caller must not release nativeData
// afterwards.
bool JsDefineObjectProperty(JsContext* context, JsObject* object, uint32_t classCode,
                            const char* name, uintptr_t nativeData) {
    JsObject* made = JsNewObject(context, nullptr, classCode, nativeData, 0, 0);
    if (!made) return false;
    if (JsSetPropertyNoCheck(context, object, name, made)) return true;
    JsDestroyObject(context, made);
    return false;
}

// Each function gets its range's first number plus its table index, which JsWindowMethod later
// switches on. The first failure stops the registration, and construct then fails too.
bool JsAddWindowMethods(JsContext* context, JsObject* window) {
    for (uint32_t i = 0; i < kMethodCount; i++)
        if (!JsDefineMethod(context, window, kMethods[i], JS_WINDOW_FIRST_METHOD + i,
                            JsWindowMethod))
            return false;
    for (uint32_t i = 0; i < kGlobalCount; i++)
        if (!JsDefineMethod(context, window, kGlobals[i], JS_WINDOW_FIRST_GLOBAL + i,
                            JsWindowMethod))
            return false;
    return true;
}

// Compares addresses without reading the window itself, so it also answers for a window whose
// frame has gone: the result is null, and closed reads true.
Frame* JsFrameOfWindow(JsObject* window) {
    if (!window) return nullptr;
    for (Frame* f = g_TopFrame; f; f = BrNextFrame(f))
        if (f->script && f->script->window == window) return f;
    return nullptr;
}

// Finds the nearest ancestor that has a URL, passing over those without one. If the direct parent
// has none but the grandparent does, the grandparent is returned; null means there is no such
// ancestor.
Frame* JsParentDocumentFrame(Frame* frame) {
    Frame* p = frame ? frame->parent : nullptr;
    while (p && !(p->url && p->url[0])) p = p->parent;
    return p;
}
