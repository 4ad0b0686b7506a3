// The Navigator, MimeTypeArray and MimeType classes. (Being written: forwards to Object.)
#include "js.h"
#include "js_browser.h"

uintptr_t JsNavigatorHandler(JsContext* context, JsObject* object, uint32_t op, void* argument,
                          void* out) {
    return JsObjectHandler(context, object, op, argument, out);
}

uint32_t JsNavigatorMethod(JsContext* context, JsObject* self, uint32_t method, JsObject* arguments,
                        JsObject** out) {
    return JsGenericMethods(context, self, method, arguments, out);
}

uintptr_t JsMimeTypeHandler(JsContext* context, JsObject* object, uint32_t op, void* argument,
                          void* out) {
    return JsObjectHandler(context, object, op, argument, out);
}

uintptr_t JsMimeTypeArrayHandler(JsContext* context, JsObject* object, uint32_t op, void* argument,
                          void* out) {
    return JsObjectHandler(context, object, op, argument, out);
}
