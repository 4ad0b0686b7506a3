// The element arrays of a document and a form. (Being written: forwards to Object.)
#include "js.h"
#include "js_browser.h"

uintptr_t JsArrayHandler(JsContext* context, JsObject* object, uint32_t op, void* argument,
                          void* out) {
    return JsObjectHandler(context, object, op, argument, out);
}
