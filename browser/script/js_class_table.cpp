// The class table: type code, class name, handler and method function of
// every class, searched from the top; the end row matches everything.
#include "js.h"

// Browser classes not built yet bind to the Object class until they stand.
#define JS_ROW_OBJECT(type, name) \
    { type, name, JsObjectHandler, JsGenericMethods }

// Ties each type code to the two functions that give a class its behavior: a handler for the
// engine's operations, such as construction, conversion, property access and destruction, and a
// method function for calls from script. Plain values, whose names begin with #, share both
// functions with their object classes, so the shared code must tell the two apart by type where
// they differ, as the truth test of numbers does. The row without a name must stay last, since a
// row placed after it would never be reached. The array size must grow with the rows.
const JsClassRow ClassTable[36] = {
    {JST_BOOLEAN_VALUE, "#Boolean", JsBooleanHandler, JsBooleanMethods},
    {JST_FUNCTION_VALUE, "#Function", JsFunctionHandler, JsFunctionMethods},
    {JST_NUMBER_VALUE, "#Number", JsNumberHandler, JsNumberMethods},
    {JST_STRING_VALUE, "#String", JsStringHandler, JsStringMethods},
    {JST_UNDEFINED, "#Undefined", JsUndefinedHandler, JsUndefinedMethods},
    {JST_NULL, "#Null", JsNullHandler, JsNullMethods},
    JS_ROW_OBJECT(JST_ANCHOR_ARRAY, "AnchorArray"),
    JS_ROW_OBJECT(JST_APPLET_ARRAY, "AppletArray"),
    {JST_ARRAY, "Array", JsArrayClassHandler, JsArrayClassMethods},
    {JST_BOOLEAN, "Boolean", JsBooleanHandler, JsBooleanMethods},
    JS_ROW_OBJECT(JST_DATE, "Date"),
    {JST_DOCUMENT, "Document", JsDocumentHandler, JsDocumentMethods},
    JS_ROW_OBJECT(JST_ELEMENT, "Element"),
    JS_ROW_OBJECT(JST_EMBED_ARRAY, "EmbedArray"),
    JS_ROW_OBJECT(JST_FORM, "Form"),
    JS_ROW_OBJECT(JST_FORM_ARRAY, "FormArray"),
    {JST_FUNCTION, "Function", JsFunctionHandler, JsFunctionMethods},
    JS_ROW_OBJECT(JST_HISTORY, "History"),
    JS_ROW_OBJECT(JST_IMAGE, "Image"),
    JS_ROW_OBJECT(JST_IMAGE_ARRAY, "ImageArray"),
    JS_ROW_OBJECT(JST_INPUT_ARRAY, "InputArray"),
    JS_ROW_OBJECT(JST_LINK, "Link"),
    JS_ROW_OBJECT(JST_LINK_ARRAY, "LinkArray"),
    JS_ROW_OBJECT(JST_LOCATION, "Location"),
    JS_ROW_OBJECT(JST_MATH, "Math"),
    JS_ROW_OBJECT(JST_MIME_TYPE, "MimeType"),
    JS_ROW_OBJECT(JST_MIME_TYPE_ARRAY, "MimeTypeArray"),
    JS_ROW_OBJECT(JST_NAVIGATOR, "Navigator"),
    {JST_NUMBER, "Number", JsNumberHandler, JsNumberMethods},
    {JST_OBJECT, "Object", JsObjectHandler, JsGenericMethods},
    JS_ROW_OBJECT(JST_OPTION_ARRAY, "OptionArray"),
    JS_ROW_OBJECT(JST_OPTION, "Option"),
    JS_ROW_OBJECT(JST_PLUGIN_ARRAY, "PluginArray"),
    {JST_STRING, "String", JsStringHandler, JsStringMethods},
    {JST_WINDOW, "Window", JsWindowHandler, JsWindowMethods},
    {JST_SCRIPT_CLASS, nullptr, JsObjectHandler, JsGenericMethods},
};
