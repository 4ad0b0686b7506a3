// The atom table: every name, keyword, operator and literal of a page's
// scripts interned once, owned by the top frame and shared by its sub-frames.
#include <string.h>

#include "doc_frame.h"
#include "js.h"
#include "vu_heap.h"

enum : uint32_t { ATOM_BUCKETS = 384 };

static Frame* TopOf(Frame* frame) {
    while (frame && frame->parent) frame = frame->parent;
    return frame;
}

JsHashTable* JsAtomTable(Frame* frame) {
    Frame* top = TopOf(frame);
    return top && top->script ? top->script->atoms : nullptr;
}

// An atom lives as long as the page: its node and text count in the heap
// the page's scripts hold, or new literals (eval in a loop) would grow the
// table without bound.
static uint32_t AtomBytes(const char* text) {
    return (uint32_t)(sizeof(JsHashNode) + sizeof(JsAtom) + strlen(text) + 1);
}

static void FreeAtom(void* payload) {
    JsAtom* atom = (JsAtom*)payload;
    if (atom->text) JsHeapRelease(AtomBytes(atom->text));
    VuFree(atom->text);
    atom->text = nullptr;
}

bool JsInitAtoms(Frame* frame) {
    Frame* top = TopOf(frame);
    if (!top) return false;
    JsFrameState* topState = JsFrameScript(top);
    if (!topState) return false;
    if (!topState->atoms) {
        JsHashTable* table = JsHashCreate(ATOM_BUCKETS, JsHashString, JsHashCompare);
        if (!table) return false;
        for (const JsPredefinedName* row = PredefinedNameTable; row->id; row++) {
            JsAtom* atom = JsAtomAdd(top, table, row->text, JSA_NAME);
            if (!atom) {
                JsHashFreeAll(table, FreeAtom);
                return false;
            }
            atom->id = row->id;
        }
        topState->atoms = table;
    }
    if (frame != top) {
        JsFrameState* state = JsFrameScript(frame);
        if (!state) return false;
        state->atoms = topState->atoms;
    }
    return true;
}

JsAtom* JsAtomAdd(Frame* frame, JsHashTable* table, const char* text, uint32_t kind) {
    (void)frame;
    if (!table || !text) return nullptr;
    if (!JsHeapCharge(AtomBytes(text))) return nullptr;  // reported
    JsAtom* atom = (JsAtom*)JsHashNodeAlloc(sizeof(JsAtom));
    if (!atom) {
        JsHeapRelease(AtomBytes(text));
        return nullptr;  // reported
    }
    atom->text = JsStrDup(text);
    if (!atom->text) {
        JsHeapRelease(AtomBytes(text));
        VuFree((JsHashNode*)atom - 1);
        JsReportError(JSE_NO_MEMORY, nullptr);
        return nullptr;
    }
    atom->kind = kind;
    JsHashInsert(table, atom, kind);
    return atom;
}

// The kind is compared too: a string literal "1" is not the number 1 even in
// a table small enough for both to share a bucket.
JsAtom* JsAtomLookup(JsHashTable* table, const char* text, uint32_t kind) {
    if (!table || !text) return nullptr;
    JsHashNode* node = table->buckets[table->hash(text, kind) % table->bucketCount];
    for (; node; node = node->next) {
        JsAtom* atom = (JsAtom*)(node + 1);
        if (atom->kind == kind && table->compare(text, atom) == 0) return atom;
    }
    return nullptr;
}

// Ids are 16 bits: a new name past the last id would wrap into the ids of
// keywords and operators, so it is refused.
JsAtom* JsAtomIntern(Frame* frame, const char* text, uint32_t kind) {
    if (!text) return nullptr;
    JsHashTable* table = JsAtomTable(frame);
    if (!table) {
        if (!JsInitAtoms(frame)) return nullptr;
        table = JsAtomTable(frame);
        if (!table) return nullptr;
    }
    JsAtom* atom = JsAtomLookup(table, text, kind);
    if (atom) return atom;
    if (table->counter > (uint32_t)JS_ATOM_ID_LIMIT - JSTOK_FIRST_NAME) {
        JsReportError(JSE_NO_MEMORY, nullptr);
        return nullptr;
    }
    atom = JsAtomAdd(frame, table, text, kind);
    if (!atom) return nullptr;
    atom->id = (uint16_t)(JSTOK_FIRST_NAME + table->counter++);
    return atom;
}

static void ForgetTable(Frame* frame, JsHashTable* table) {
    for (; frame; frame = frame->nextSibling) {
        if (frame->script && frame->script->atoms == table) frame->script->atoms = nullptr;
        ForgetTable(frame->firstChild, table);
    }
}

void JsFreeAtoms(void) {
    Frame* top = g_TopFrame;
    if (!top || !top->script || !top->script->atoms) return;
    JsHashTable* table = top->script->atoms;
    ForgetTable(top, table);
    JsHashFreeAll(table, FreeAtom);
}
