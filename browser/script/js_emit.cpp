// The code emitter: cells are written at the unit's insertion point, which
// moves along behind each new cell. What the insertion cell held moves to a
// new cell behind it, so a pointer taken to the insertion cell before an
// expression was parsed points at the expression's first cell afterwards,
// and cells can be put in front of it later.
#include <stdlib.h>
#include <string.h>

#include "js.h"
#include "js_parse_internal.h"
#include "vu_heap.h"

// A hexadecimal or octal literal as an integer: false when it passes the
// 32-bit signed range.
static bool ReadInteger(const char* text, uint32_t base, double* out) {
    const char* p = text;
    if (base == 16 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) p += 2;
    uint64_t value = 0;
    for (; *p; p++) {
        uint32_t digit;
        if (*p >= '0' && *p <= '9')
            digit = (uint32_t)(*p - '0');
        else if (*p >= 'a' && *p <= 'f')
            digit = (uint32_t)(*p - 'a' + 10);
        else if (*p >= 'A' && *p <= 'F')
            digit = (uint32_t)(*p - 'A' + 10);
        else
            break;
        if (digit >= base) break;
        value = value * base + digit;
        if (value > 0x7FFFFFFFu) return false;
    }
    *out = (double)value;
    return true;
}

// A constant cell's operand from a literal's atom.
static bool SetConstant(JsCompiler* compiler, CodeNode* cell, JsAtom* atom, uint16_t id) {
    CodeOperand& o = cell->operand;
    switch (id) {
        case JSTOK_NULL: o.constant.subkind = JSK_CONST_NULL; return true;
        case JSTOK_TRUE:
        case JSTOK_FALSE:
            o.constant.subkind = JSK_CONST_BOOLEAN;
            o.constant.truth = id == JSTOK_TRUE;
            return true;
        case JSTOK_DECIMAL_POINT:
        case JSTOK_DECIMAL_EXPONENT:
        case JSTOK_INTEGER:
            o.constant.subkind = JSK_CONST_NUMBER;
            o.constant.number = strtod(atom->text, nullptr);
            return true;
        case JSTOK_HEX:
        case JSTOK_OCTAL: {
            double value = 0;
            if (!ReadInteger(atom->text, id == JSTOK_HEX ? 16 : 8, &value)) {
                JsCompileError(compiler, "Out of range");
                return false;
            }
            o.constant.subkind = JSK_CONST_NUMBER;
            o.constant.number = value;
            return true;
        }
        case JSTOK_STRING:
            o.constant.subkind = JSK_CONST_STRING;
            o.constant.text = atom->text;
            return true;
        default: o.constant.subkind = JSK_CONST_UNDEFINED; return true;
    }
}

CodeNode* JsEmit(JsCompiler* compiler, uint8_t kind, uint32_t value, JsAtom* atom) {
    if (!compiler || compiler->state == JSCS_ERROR || !compiler->unit) return nullptr;
    CompileUnit* unit = compiler->unit;
    CodeNode* at = unit->insertion;
    if (!at) return nullptr;
    CodeNode* moved = (CodeNode*)VuAlloc(sizeof(CodeNode));
    if (!moved) {
        JsCompileError(compiler, "Out of Memory.");
        return nullptr;
    }
    memcpy(moved, at, sizeof(CodeNode));
    memset(at, 0, sizeof(CodeNode));
    at->next = moved;
    at->kind = kind;
    unit->insertion = moved;
    switch (kind) {
        case JSC_NAME: at->operand.atom = atom; break;
        case JSC_OP: at->operand.op = (uint16_t)value; break;
        case JSC_CONST:
            if (atom) {
                // The value, when given, is the literal's token id (its
                // class); else the atom's id tells it.
                uint16_t id = value ? (uint16_t)value : atom->id;
                if (atom->kind == JSA_STRING) id = JSTOK_STRING;
                if (!SetConstant(compiler, at, atom, id)) return nullptr;
            } else {
                at->operand.constant.subkind = JSK_CONST_INTEGER;
                at->operand.constant.integer = (int32_t)value;
            }
            break;
        default: break;
    }
    return at;
}

CodeNode* JsEmitLabel(JsCompiler* compiler, CodeNode* target) {
    CodeNode* cell = JsEmit(compiler, JSC_LABEL, 0, nullptr);
    if (cell) cell->operand.target = target;
    return cell;
}

void JsPatchLabel(JsCompiler* compiler, CodeNode* label) {
    if (!label || !compiler || !compiler->unit) return;
    label->operand.target = compiler->unit->insertion;
}

void JsPatchBreaks(JsCompiler* compiler, CodeNode* from) {
    if (!compiler || !compiler->unit) return;
    CodeNode* exit = compiler->unit->insertion;
    for (CodeNode* cell = from; cell && cell->kind != JSC_END; cell = cell->next) {
        if (cell->kind == JSC_OP && cell->operand.op == JSOPC_BREAK) {
            memset(&cell->operand, 0, sizeof cell->operand);
            cell->kind = JSC_LABEL;
            cell->operand.target = exit;
        }
    }
}

CodeNode* JsMoveInsertion(JsCompiler* compiler, CodeNode* cell) {
    if (!compiler || !compiler->unit) return nullptr;
    CodeNode* previous = compiler->unit->insertion;
    compiler->unit->insertion = cell;
    return previous;
}

void JsRestoreInsertion(JsCompiler* compiler, CodeNode* saved) {
    if (compiler && compiler->unit && saved) compiler->unit->insertion = saved;
}
