// What the select list and its options share beside the element operations.
#pragma once
#include <stdint.h>

#include "js.h"
#include "js_browser.h"

struct ControlElement;

// The option's position among its select's options (0 when it follows none).
uint32_t JsOptionIndex(const ControlElement* option);
// The value an Option object's element submits as its own (its script
// value, else its page value, "" for an empty one), or null when it has none
// and submits its text; false when the object stands for no option.
bool JsOptionOwnValue(JsObject* option, const char** value);
// A new Option object standing for an option element of the frame's page.
JsObject* JsNewBoundOption(JsContext* context, Frame* frame, LayoutElement* option);
// The object stands for the option element from now on; a detached element
// it held goes, and an object that stood for the element before stands for
// nothing.
void JsBindOption(JsContext* context, JsObject* object, Frame* frame, LayoutElement* option);

// The same-origin check of a list's or an option's frame: a script reaches
// the lists of its own frame (also of a page without a host) and a
// script's option not in any list.
inline bool JsOptionAccess(JsContext* context, Frame* frame, uint32_t access) {
    if (!frame || (context && context->frame == frame)) return true;
    return JsCheckSameOrigin(context, frame, JS_ACCESS_BOTH, access);
}
