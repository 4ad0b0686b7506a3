// The Option class. (Being written: forwards to Object.)
#include "js.h"
#include "js_browser.h"

uintptr_t JsOptionHandler(JsContext* context, JsObject* object, uint32_t op, void* argument,
                          void* out) {
    return JsObjectHandler(context, object, op, argument, out);
}
