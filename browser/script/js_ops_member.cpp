// Member and index references, typeof, the for-in steps and with-blocks.
#include <string.h>

#include "js.h"
#include "js_run_internal.h"
#include "vu_heap.h"

namespace {

// An index key's string and the stack depth of the reference naming it.
struct KeyNode {
    KeyNode* next;
    JsContext* context;
    // Kept alive by JsKeyMarkAll for as long as the node is listed.
    JsObject* key;
    // The stack depth just after the reference was pushed. A node with depth 5 survives a release
    // to 5 and goes with a release to 4.
    int32_t depth;
};
// One list serves all contexts, which is why each node names its own.
KeyNode* s_keys;  // newest first

// The name an error gives a slot without a name of its own: its value's text.
const char* NameForError(JsContext* context, int32_t position, JsObject* value) {
    // Prefers the slot's name when it is not empty, then the value's text; null when neither can
    // be had.
    const char* name = JsSlotName(context, position);
    if (name && *name) return name;
    const char* text = nullptr;
    if (value && JsToString(context, value, &text) == 1 && text) return text;
    return nullptr;
}

// Indexed by the JSK_ kinds in JsOpTypeof, so the order must follow their numbering.
const char* const kTypeNames[] = {"number", "boolean", "string", "function", "undefined", "object"};

}  // namespace

// Must be called after the reference is pushed, because it records the current depth. False means
// no memory, and the key is then not protected.
bool JsKeyHold(JsContext* context, JsObject* key) {
    KeyNode* node = (KeyNode*)JsAlloc(sizeof(KeyNode));
    if (!node) return false;
    node->next = s_keys;
    node->context = context;
    node->key = key;
    node->depth = context->depth;
    s_keys = node;
    return true;
}

// Frees the nodes lying above the given depth. A null context matches every context and a negative
// depth every node, so both together empty the list.
void JsKeyRelease(JsContext* context, int32_t depth) {
    // Walking the links instead of the nodes lets the first node be removed in the same way as one
    // in the middle.
    for (KeyNode** link = &s_keys; *link;) {
        KeyNode* node = *link;
        if ((!context || node->context == context) && (depth < 0 || node->depth > depth)) {
            *link = node->next;
            VuFree(node);
        } else {
            link = &node->next;
        }
    }
}

void JsKeyMarkAll(void) {
    for (KeyNode* node = s_keys; node; node = node->next) JsMark(node->key);
}

bool JsOpMember(JsContext* context, uint16_t op, CodeNode**) {
    JsObject* object = JsSlotValue(context, -2, true);
    if (!object) return false;
    // Tested before the key is looked at, so a bad object is reported without running the key's
    // conversion.
    if (object == JsNull() || JsIsUndefined(object)) {
        JsReportError(JSE_NO_PROPERTIES, NameForError(context, -2, object));
        return false;
    }
    const char* name = nullptr;
    if (op == 669) {
        // For 669 the right slot gives only its name; it is not resolved to a value, so no
        // variable of that name is looked up.
        name = JsSlotName(context, -1);
        if (!name) return false;
        JsPop(context, 2);
        return JsPushReference(context, object, name);
    }
    JsObject* key = JsSlotValue(context, -1, true);
    if (!key) return false;
    // The string object is needed, not just its text: the pushed reference is named by that text,
    // and JsKeyHold keeps the object alive for it.
    JsObject* text = (JsObject*)key->handler(context, key, JSOP_TO_STRING, nullptr, nullptr);
    if (!text || !JsIsType(text, JST_STRING) || !text->value.text) {
        JsReportCreationFailure();
        return false;
    }
    text->gcFlags |= JSGC_MARKED;  // spared by the first sweep after it
    JsPop(context, 2);
    if (!JsPushReference(context, object, text->value.text)) return false;
    if (!JsKeyHold(context, text)) {
        JsReportCreationFailure();
        return false;
    }
    return true;
}

bool JsOpTypeof(JsContext* context, uint16_t, CodeNode**) {
    JsObject* value = JsSlotValue(context, -1, true);
    if (!value) return false;
    const uint32_t kind = JsPrimitiveKind(value);
    // A kind past JSK_OBJECT takes JSK_OBJECT's name, so it does not read beyond the table.
    JsObject* result = JsNewString(kTypeNames[kind <= JSK_OBJECT ? kind : JSK_OBJECT]);
    if (!result) {
        JsReportCreationFailure();
        return false;
    }
    JsPop(context, 1);
    return JsPushValue(context, result);
}

// 661 starts the loop with the variable alone on top and sets it to null. The other code makes one
// step, with the variable at -2 and the object at -1, and pushes true when the names have run out.
bool JsOpForIn(JsContext* context, uint16_t op, CodeNode**) {
    const int32_t variable = op == 661 ? -1 : -2;
    const char* name = JsSlotName(context, variable);
    JsObject* holder = JsSlotObject(context, variable);
    const uint8_t kind = JsSlotKind(context, variable);
    if ((kind != JSS_NAME && kind != JSS_VALUE) || !name || !*name || !holder) {
        JsReportError(JSE_FOR_IN_LEFT, nullptr);
        return false;
    }
    if (op == 661) {
        if (!JsPutProperty(context, holder, name, JsNull())) return false;
        JsPop(context, 1);
        return true;
    }
    JsObject* object = JsSlotValue(context, -1, true);
    if (!object) return false;
    JsObject* current = JsSlotValue(context, -2, false);
    // The loop variable is the only record of the position: its string is handed over as the
    // previous name, and the null set by 661 means none yet. If the loop body changes the
    // variable, the next step starts from the new text.
    const char* previous =
        current && JsIsExactType(current, JST_STRING_VALUE) ? current->value.text : nullptr;
    JsObject* nextName = nullptr;
    object->handler(context, object, JSOP_NEXT_PROPERTY, (void*)previous, &nextName);
    // Both a missing result and a script null end the loop, and the variable then keeps its last
    // name.
    const bool done = !nextName || nextName == JsNull();
    if (!done && !JsPutProperty(context, holder, name, nextName)) return false;
    JsPop(context, 2);
    return JsPushValue(context, JsBoolean(done));
}

// 656 leaves the innermost with-block; the other code enters one on the object at the top of the
// stack.
bool JsOpWith(JsContext* context, uint16_t op, CodeNode**) {
    if (op == 656) {
        JsPopScope(context);
        return true;
    }
    JsObject* object = JsSlotValue(context, -1, true);
    if (!object) return false;
    if (object == JsNull() || JsIsUndefined(object)) {
        JsReportError(JSE_NO_PROPERTIES, NameForError(context, -1, object));
        return false;
    }
    const char* name = JsSlotName(context, -1);
    // An object without a name gets the scope name "". The slot is popped only after the scope
    // exists.
    if (!JsPushScope(context, name ? name : "", object)) {
        JsReportCreationFailure();
        return false;
    }
    JsPop(context, 1);
    return true;
}
