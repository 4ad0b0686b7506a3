// Compile units: begun with an end cell, given their parameter and local
// names, ended with their closing cells, freed whole; a function
// statement's unit becomes a compiled function on the frame's window.
#include <string.h>

#include "doc_frame.h"
#include "js.h"
#include "js_parse_internal.h"
#include "vu_heap.h"

// Builds a unit as a linked list of code cells plus two name lists, while the compiler points at
// the unit being filled. JsBeginUnit puts the former unit aside and JsEndUnit brings it back,
// handing the finished one to the caller or freeing it after an error. JsRegisterFunction wraps a
// finished unit in a record and a function object. The record borrows the unit's cells and name
// lists, so the unit must outlive it.
bool JsBeginUnit(JsCompiler* compiler, const char* name, JsObject* owner) {
    if (!compiler) return false;
    CompileUnit* unit = (CompileUnit*)JsAlloc(sizeof(CompileUnit));
    CodeNode* end = (CodeNode*)JsAlloc(sizeof(CodeNode));
    char* copy = JsStrDup(name);
    if (!unit || !end || !copy) {
        VuFree(unit);
        VuFree(end);
        VuFree(copy);
        return false;
    }
    end->kind = JSC_END;
    unit->first = end;
    unit->insertion = end;
    unit->name = copy;
    unit->owner = owner;
    compiler->savedUnit = compiler->unit;
    compiler->unit = unit;
    return true;
}

static void FreeNames(JsNameNode* node) {
    while (node) {
        JsNameNode* next = node->next;
        VuFree(node->name);
        VuFree(node);
        node = next;
    }
}

// Frees the cells, both name lists and the name, but not the owner object, which the unit only
// points to. A function record made from this unit has dangling pointers afterwards.
void JsFreeUnit(CompileUnit* unit) {
    if (!unit) return;
    for (CodeNode* cell = unit->first; cell;) {
        CodeNode* next = cell->next;
        VuFree(cell);
        cell = next;
    }
    FreeNames(unit->parameters);
    FreeNames(unit->locals);
    VuFree(unit->name);
    VuFree(unit);
}

static bool AppendName(JsCompiler* compiler, JsNameNode** list, JsAtom* atom) {
    if (!compiler || !compiler->unit || !atom) return false;
    JsNameNode* node = (JsNameNode*)JsAlloc(sizeof(JsNameNode));
    // A failed node leaves the name null too, so one test covers both allocations.
    char* name = node ? JsStrDup(atom->text) : nullptr;
    if (!name) {
        VuFree(node);
        JsCompileError(compiler, "Out of Memory.");
        return false;
    }
    node->name = name;
    while (*list) list = &(*list)->next;
    *list = node;
    // The node went to the tail, so names keep the order they were added in; a repeated name gets
    // a second node.
    return true;
}

bool JsAddParameter(JsCompiler* compiler, JsAtom* atom) {
    // The unit is tested here as well, because the address of its list is taken before AppendName
    // can check anything.
    return compiler && compiler->unit && AppendName(compiler, &compiler->unit->parameters, atom);
}

bool JsAddLocal(JsCompiler* compiler, JsAtom* atom) {
    return compiler && compiler->unit && AppendName(compiler, &compiler->unit->locals, atom);
}

void JsSetParameterCount(JsCompiler* compiler, uint32_t n) {
    if (!compiler || !compiler->unit) return;
    // The count is taken as given, not from the list; JsNewFunctionRecord reads the second field.
    compiler->unit->parameterCount = n;
    compiler->unit->functionParameterCount = n;
}

// A unit that will not be run leaves the frame's list of running script
// elements before it is freed.
static void Unlink(Frame* frame, CompileUnit* unit) {
    if (!frame || !frame->script) return;
    // Walking the links rather than the units lets the first unit be taken out like any other; a
    // unit not in the list changes nothing.
    for (CompileUnit** link = &frame->script->units; *link; link = &(*link)->next) {
        if (*link == unit) {
            *link = unit->next;
            return;
        }
    }
}

CompileUnit* JsEndUnit(Frame* frame, JsCompiler* compiler, bool valueFlag, bool releaseFlag) {
    if (!compiler) return nullptr;
    CompileUnit* unit = compiler->unit;
    if (unit && compiler->state != JSCS_ERROR) {
        // The closing cells go at the end, wherever the insertion point was.
        CodeNode* end = unit->first;
        while (end->next) end = end->next;
        unit->insertion = end;
        if (valueFlag) {
            // A body that runs off its end meets these two cells and returns undefined.
            if (CodeNode* cell = JsEmit(compiler, JSC_CONST, 0, nullptr))
                cell->operand.constant.subkind = JSK_CONST_UNDEFINED;
            JsEmit(compiler, JSC_OP, JSOPC_RETURN, nullptr);
        } else {
            JsEmit(compiler, JSC_OP, JSOPC_END_SCRIPT, nullptr);
            // Without a value to return, each return cell already emitted is turned into an end of
            // script.
            for (CodeNode* cell = unit->first; cell; cell = cell->next)
                if (cell->kind == JSC_OP && cell->operand.op == JSOPC_RETURN)
                    cell->operand.op = JSOPC_END_SCRIPT;
        }
    }
    CompileUnit* result = unit;
    // The state is read again here, so an error raised while the closing cells were emitted also
    // discards the unit. The caller then gets null and must not use an older pointer to it.
    if (unit && compiler->state == JSCS_ERROR) {
        Unlink(frame, unit);
        JsFreeUnit(unit);
        result = nullptr;
    }
    compiler->unit = compiler->savedUnit;
    if (releaseFlag) {
        // The frame lets go of the compiler before it is freed, but only if it is this one;
        // another compiler stays in place.
        if (frame && frame->script && frame->script->compiler == compiler)
            frame->script->compiler = nullptr;
        VuFree(compiler);
    }
    return result;
}

JsFunctionRecord* JsNewFunctionRecord(Frame* frame, CompileUnit* unit, const char* name) {
    if (!unit) return nullptr;
    JsFunctionRecord* record = (JsFunctionRecord*)JsAlloc(sizeof(JsFunctionRecord));
    char* copy = record ? JsStrDup(name ? name : "") : nullptr;
    if (!copy) {
        VuFree(record);
        return nullptr;
    }
    record->marker = -1;
    record->name = copy;
    record->parameterCount = unit->functionParameterCount;
    // Only the name is a copy; the lists and the body still belong to the unit.
    record->parameters = unit->parameters;
    record->locals = unit->locals;
    record->body = unit->first;
    record->frame = frame;
    record->unit = unit;
    return record;
}

bool JsRegisterFunction(JsCompiler* compiler, CompileUnit* unit, const char* name) {
    Frame* frame = compiler->frame;
    JsObject* window = JsWindowOf(frame);
    JsFunctionRecord* record = window ? JsNewFunctionRecord(frame, unit, name) : nullptr;
    JsContext context{};
    context.frame = frame;
    JsObject* function =
        record ? JsNewObjectByType(&context, JST_FUNCTION_VALUE, (uintptr_t)record, 0, 0) : nullptr;
    // Until the function object exists, the record and the unit are freed here, so after this
    // failure the caller must not free the unit again. Later failures free neither, as the
    // function object carries the record.
    if (!function) {
        if (record) VuFree(record->name);
        VuFree(record);
        JsFreeUnit(unit);
        JsCompileError(compiler, "Out of Memory.");
        return false;
    }
    if (!JsSetPropertyNoCheck(&context, window, name, function)) {
        JsCompileError(compiler, "Out of Memory.");
        return false;
    }
    // Its prototype, an object of the function's name: instances made with
    // "new" see what the script puts on it.
    JsObject* prototype = JsNewObjectByName(&context, name, 0, 0, 0);
    if (!prototype) {
        JsCompileError(compiler, "Out of Memory.");
        return false;
    }
    if (prototype->handler) {
        // The function is set up first, then passed to the prototype's own setup.
        prototype->handler(&context, function, JSOP_INIT_CONSTRUCTOR, nullptr, nullptr);
        prototype->handler(&context, prototype, JSOP_INIT_PROTOTYPE, function, nullptr);
    }
    // The two are linked both ways: the function's "prototype" and the prototype's "constructor".
    if (!JsSetPropertyNoCheck(&context, function, "prototype", prototype) ||
        !JsSetPropertyNoCheck(&context, prototype, "constructor", function)) {
        JsCompileError(compiler, "Out of Memory.");
        return false;
    }
    return true;
}
