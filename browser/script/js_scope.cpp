// The scope chain of a run: named scope objects, the object in which a plain
// name lives, the engine's dotted paths, and the scopes of a handler's
// owner (a form, a form element).
#include <string.h>

#include "doc_frame.h"
#include "js.h"
#include "js_run_internal.h"
#include "vu_heap.h"

namespace {

// Keeps a context's scope objects in a linked list, newest first, and finds where a plain or
// dotted name lives. A plain name is searched from the newest scope down to the first node without
// an object, then falls to the current window; a dotted path ignores the list and walks
// properties. For a form or form element, the document, the form and the element are pushed in
// that order, so the innermost is searched first. Each push either completes or leaves the list as
// it was.
char* Join(const char* a, const char* separator, const char* b) {
    const size_t la = strlen(a), ls = strlen(separator), lb = strlen(b);
    char* text = (char*)JsAlloc((uint32_t)(la + ls + lb + 1));
    if (!text) return nullptr;
    memcpy(text, a, la);
    memcpy(text + la, separator, ls);
    memcpy(text + la + ls, b, lb + 1);
    return text;
}

// The joined text can be freed at once, because JsPushScope keeps a copy of its own.
bool PushJoined(JsContext* context, const char* a, const char* separator, const char* b,
                JsObject* object) {
    char* name = Join(a, separator, b);
    if (!name) return false;
    const bool ok = JsPushScope(context, name, object);
    VuFree(name);
    return ok;
}

// The name of the oldest property of the holder whose value is the object.
const char* NameIn(const JsObject* holder, const JsObject* object) {
    const char* name = nullptr;
    for (const JsProperty* p = holder ? holder->properties : nullptr; p; p = p->next)
        if (p->value == object) name = p->name;  // newest first: the last match is the oldest
    return name;
}

// The document kept in the frame's script state is preferred; the window's property is asked only
// without one. Null when neither gives a document.
JsObject* DocumentOf(JsContext* context) {
    JsFrameState* state = context->frame ? context->frame->script : nullptr;
    if (state && state->document) return state->document;
    JsObject* document = nullptr;
    JsObject* window = JsCurrentWindow(context);
    if (window) JsGetProperty(context, window, "document", &document);
    return document;
}

bool PushFormScopes(JsContext* context, JsObject* form) {
    JsObject* document = DocumentOf(context);
    JsObject* forms = nullptr;
    if (!document || !JsGetProperty(context, document, "forms", &forms) || !forms) return false;
    // The name is looked up before anything is pushed, so a form that is not in the list needs no
    // undoing.
    const char* name = NameIn(forms, form);
    if (!name) return false;
    if (!JsPushScope(context, "window.document", document)) return false;
    // The form goes on top of the document, under a name such as "window.document.forms.login". On
    // success exactly two scopes have been added.
    if (!PushJoined(context, "window.document.forms.", "", name, form)) {
        JsPopScope(context);
        return false;
    }
    return true;
}

}  // namespace

bool JsPushScope(JsContext* context, const char* name, JsObject* object) {
    JsScopeNode* node = (JsScopeNode*)JsAlloc(sizeof(JsScopeNode));
    if (!node) return false;
    const size_t length = strlen(name ? name : "");
    node->name = (char*)JsAlloc((uint32_t)length + 1);
    if (!node->name) {
        VuFree(node);
        return false;
    }
    if (length) memcpy(node->name, name, length);
    node->object = object;
    node->next = context->scopes;
    context->scopes = node;
    return true;
}

// Frees the node and its name but not the object, which the list only refers to. Does nothing on
// an empty list.
void JsPopScope(JsContext* context) {
    JsScopeNode* node = context->scopes;
    if (!node) return;
    context->scopes = node->next;
    VuFree(node->name);
    VuFree(node);
}

void JsPopAllScopes(JsContext* context) {
    while (context->scopes) JsPopScope(context);
}

JsObject* JsResolveScope(JsContext* context, const char* name) {
    for (JsScopeNode* n = context->scopes; n; n = n->next) {
        if (!n->object) break;  // a call's marker: the caller's scopes are not seen
        if (JsFindProperty(context, n->object, name)) return n->object;
    }
    return JsCurrentWindow(context);
}

// Walks all but the last component and hands that one back unread. The first component is not
// looked up: it only selects the start. "window.top1.leaf" begins at the window, reads top1 and
// returns it with "leaf". A path without a dot succeeds with a null object, leaving the choice of
// object to the caller.
bool JsResolvePath(JsContext* context, const char* path, JsObject** object, const char** lastName) {
    *object = nullptr;
    *lastName = path;
    const char* dot = path ? strchr(path, '.') : nullptr;
    if (!dot) return true;
    const char* last = strrchr(path, '.') + 1;
    JsObject* reached = path[0] == '#' ? context->activation : JsCurrentWindow(context);
    char local[64];
    for (const char* start = dot + 1; start < last;) {
        // A dot is certain to follow, since start is still before the last component.
        const char* end = strchr(start, '.');
        const size_t length = (size_t)(end - start);
        char* component = length < sizeof local ? local : (char*)JsAlloc((uint32_t)length + 1);
        if (!component) return false;
        memcpy(component, start, length);
        component[length] = 0;
        JsObject* found = nullptr;
        // Null and undefined count as missing, because the walk could not read a property from
        // them.
        const bool ok = reached && JsGetProperty(context, reached, component, &found) && found &&
                        found != JsNull() && !JsIsUndefined(found);
        if (!ok) JsReportError(JSE_NOT_DEFINED, component);
        if (component != local) VuFree(component);
        if (!ok) return false;
        reached = found;
        start = end + 1;
    }
    if (!reached) return false;
    *object = reached;
    *lastName = last;
    return true;
}

// Null means that the path itself failed; a missing last component gives undefined instead.
JsObject* JsResolveName(JsContext* context, const char* path) {
    JsObject* object = nullptr;
    const char* last = nullptr;
    if (!JsResolvePath(context, path, &object, &last)) return nullptr;  // told already
    if (!object) object = JsCurrentWindow(context);
    JsObject* value = nullptr;
    if (!object || !JsGetProperty(context, object, last, &value) || !value) return JsNewUndefined();
    return value;
}

bool JsPushOwnerScopes(JsContext* context, JsObject* owner) {
    switch (JsWrapperKind(owner)) {
        case JSW_FORM: return PushFormScopes(context, owner);
        case JSW_FORM_ELEMENT: {
            JsObject* form = nullptr;
            if (!JsGetProperty(context, owner, "form", &form) || !form) return false;
            if (JsWrapperKind(form) != JSW_FORM || !PushFormScopes(context, form)) return false;
            const char* name = NameIn(form, owner);
            // The newest scope is the form just pushed, so its name is the prefix for the
            // element's. Should this fail, both scopes of the form are taken off again.
            if (!name || !PushJoined(context, context->scopes->name, ".", name, owner)) {
                JsPopScope(context);
                JsPopScope(context);
                return false;
            }
            return true;
        }
        default: return true;
    }
}
