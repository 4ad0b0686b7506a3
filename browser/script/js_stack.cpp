// The evaluation stack of a run: pushing and popping slots, and reading a
// slot's name, object, pointer and value. Positions count from the top (-1).
#include <string.h>

#include "js.h"

// Keeps the slots in an array whose depth is the next free index, so position -1 is index depth -
// 1. Pushes store a kind, an object, and either a name or a code pointer in the same field. Reads
// go through SlotAt, which refuses a position outside the filled part, and each reader then gives
// its own fallback. JsSlotValue looks a named slot up when asked, not when pushed.
static int32_t Capacity(const JsContext* context) {
    return context->stackSize > 0 ? context->stackSize : g_Js.stackSize;
}

bool JsPushSlot(JsContext* context, uint8_t kind, const void* nameOrPointer) {
    if (!context || !context->stack) return false;
    if (context->depth >= Capacity(context)) {
        JsReportError(JSE_STACK_OVERFLOW, nullptr);
        return false;
    }
    JsStackSlot* slot = &context->stack[context->depth];
    slot->kind = kind;
    slot->name = (const char*)nameOrPointer;
    // Only a bare name finds its scope object here; other kinds start with none, and PushValueSlot
    // fills it in after the push.
    slot->object = kind == JSS_NAME ? JsResolveScope(context, slot->name) : nullptr;
    context->depth++;
    return true;
}

static bool PushValueSlot(JsContext* context, JsObject* object, const char* name) {
    if (!JsPushSlot(context, JSS_VALUE, name)) return false;
    context->stack[context->depth - 1].object = object;
    return true;
}

bool JsPushValue(JsContext* context, JsObject* object) {
    return PushValueSlot(context, object, nullptr);
}

bool JsPushReference(JsContext* context, JsObject* object, const char* name) {
    return PushValueSlot(context, object, name);
}

void JsPop(JsContext* context, int32_t n) {
    if (!context || n <= 0) return;
    // Popping more than is there empties the stack: depth 2 and n 5 give 0, not -3.
    context->depth = n < context->depth ? context->depth - n : 0;
}

static JsStackSlot* SlotAt(JsContext* context, int32_t position) {
    // With depth 5, position -5 is index 0, while -6 is refused, as are 0 and above.
    if (!context || !context->stack || position >= 0 || -position > context->depth) return nullptr;
    return &context->stack[context->depth + position];
}

void JsRemoveSlot(JsContext* context, int32_t position) {
    JsStackSlot* slot = SlotAt(context, position);
    if (!slot) return;
    JsStackSlot* end = &context->stack[context->depth];
    // At depth 5, position -3 is index 2, so the two slots at 3 and 4 move down; at -1 nothing
    // moves.
    memmove(slot, slot + 1, (size_t)(end - slot - 1) * sizeof(JsStackSlot));
    context->depth--;
}

uint8_t JsSlotKind(JsContext* context, int32_t position) {
    JsStackSlot* slot = SlotAt(context, position);
    return slot ? slot->kind : 0xFF;
}

const char* JsSlotName(JsContext* context, int32_t position) {
    JsStackSlot* slot = SlotAt(context, position);
    return slot ? slot->name : "window";
}

JsObject* JsSlotObject(JsContext* context, int32_t position) {
    JsStackSlot* slot = SlotAt(context, position);
    if (slot) return slot->object;
    return context && context->frame ? JsWindowOf(context->frame) : nullptr;
}

void* JsSlotPointer(JsContext* context, int32_t position) {
    JsStackSlot* slot = SlotAt(context, position);
    return slot ? (void*)slot->name : nullptr;
}

JsObject* JsSlotValue(JsContext* context, int32_t position, bool report) {
    JsStackSlot* slot = SlotAt(context, position);
    if (!slot) return nullptr;
    JsObject* value = nullptr;
    if (slot->kind == JSS_VALUE || slot->kind == JSS_NAME) {
        value = slot->object;
        // Without a name the object itself is the value. A property not found gives a new
        // undefined object, which is not null and so raises no error below.
        if (slot->name) {
            JsObject* found = nullptr;
            if (JsGetProperty(context, slot->object, slot->name, &found) && found)
                value = found;
            else
                value = JsNewUndefined();
        }
    } else if (slot->kind == JSS_MEMBER) {
        value = slot->name ? JsResolveName(context, slot->name) : nullptr;
    }  // labels, frames and eval marks hold code pointers, not names
    // Only names, members and references carry a text in their name field.
    const bool named =
        slot->kind == JSS_NAME || slot->kind == JSS_MEMBER || slot->kind == JSS_VALUE;
    if (!value && report) JsReportError(JSE_NOT_DEFINED, named && slot->name ? slot->name : "");
    return value;
}
