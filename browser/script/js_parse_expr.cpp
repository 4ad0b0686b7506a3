// The expression grammar, lowest precedence first. Each level emits its
// operands' cells and then its own, so the code comes out in postfix order;
// a call's arguments are put in front of the callee's cells.
#include "js.h"
#include "js_parse_internal.h"

// Parses one expression by recursive descent and emits its cells into the compiler's current unit.
// Control falls from JsParseExpression or JsParseAssignment through the conditional, logical and
// binary levels to Unary, Member and Primary; a binary operator is emitted once both its operands
// are in place. A level reads the current token from g_Js and, on success, leaves the one behind
// its text current. A false may come without a message, which lets the caller choose the wording.
// The depth count is shared by statements and expressions.
static int32_t s_depth;

// The count goes up even when the bound is passed, since the destructor takes one off whatever ok
// says. The 200th open level is accepted and the 201st refused; callers must test ok before going
// deeper.
JsParseDepth::JsParseDepth(JsCompiler* c) : compiler(c), ok(true) {
    if (++s_depth > JS_PARSE_DEPTH_LIMIT) {
        ok = false;
        JsParseFail(c, "Too much recursion.");
    }
}
JsParseDepth::~JsParseDepth() { --s_depth; }

static bool Stopped(const JsCompiler* c) {
    return c->state == JSCS_ERROR || c->state == JSCS_BEYOND_END;
}

bool JsParseFail(JsCompiler* compiler, const char* message) {
    if (!Stopped(compiler)) JsCompileError(compiler, message);
    return false;
}

static void Next(JsCompiler* c) { JsNextToken(c); }
static bool Op(JsCompiler* c, uint16_t code) { return JsEmit(c, JSC_OP, code, nullptr) != nullptr; }
static bool Need(JsCompiler* c, bool ok, const char* message) {
    return ok || JsParseFail(c, message);
}

static bool Conditional(JsCompiler* c);
static bool Unary(JsCompiler* c);
static bool Member(JsCompiler* c);

// A level parsed inside another one (a right side, an operand of a unary
// operator, a parenthesis): counted against the nesting bound.
typedef bool (*Level)(JsCompiler* c);
static bool Nested(JsCompiler* c, Level level) {
    JsParseDepth depth(c);
    return depth.ok && level(c);
}

bool JsParseExpression(JsCompiler* c) {
    if (!JsParseAssignment(c)) return false;
    // The comma emits no cell of its own: a, b leaves just the cells of a followed by those of b.
    while (JsToken() == JSTOK_COMMA) {
        Next(c);
        if (!Need(c, JsParseAssignment(c), "Missing expression ")) return false;
    }
    return true;
}

static bool IsAssignment(uint16_t t) {
    return t == JSTOK_ASSIGN || t == 608 || (t >= 620 && t <= 629);
}

bool JsParseAssignment(JsCompiler* c) {
    if (!Conditional(c)) return false;
    // Kept before Next replaces the global token, because the token id is also the operation code
    // emitted at the end. The right side calls this method again, so a = b = c gives <a> <b> <c>
    // [=] [=].
    const uint16_t op = JsToken();
    if (!IsAssignment(op)) return true;
    Next(c);
    if (!Need(c, Nested(c, JsParseAssignment), "Missing expression ")) return false;
    return Op(c, op);
}

// A right-recursive logical operator: <l> [label L] [op] <r> L:.
static bool Logical(JsCompiler* c, uint16_t op, Level operand, Level self) {
    if (!operand(c)) return false;
    if (JsToken() != op) return true;
    // The label has no target yet and is patched once the right side's cells are out. With self on
    // the right, a && b && c gives <a> [label L1] [609] <b> [label L2] [609] <c>, and L2 and then
    // L1 are patched to the same place behind <c>.
    CodeNode* label = JsEmitLabel(c, nullptr);
    if (!label || !Op(c, op)) return false;
    Next(c);
    if (!Need(c, Nested(c, self), "Missing expression ")) return false;
    JsPatchLabel(c, label);
    return true;
}

// <l> <r> [op] with the right side parsed at the given level.
static bool Binary(JsCompiler* c, Level left, const uint16_t* ops, Level right) {
    if (!left(c)) return false;
    // At most one operator is taken here; a longer chain is picked up by the right level. For
    // BitOr, a | b | c becomes <a> <b> <c> [614] [614], grouped from the right.
    const uint16_t t = JsToken();
    for (const uint16_t* o = ops; *o; o++) {
        if (*o != t) continue;
        Next(c);
        if (!Need(c, Nested(c, right), "Missing expression ")) return false;
        return Op(c, t);
    }
    return true;
}

// Left-associative: <a> <b> [op] <c> [op].
static bool LeftBinary(JsCompiler* c, Level operand, const uint16_t* ops) {
    if (!operand(c)) return false;
    // Looping instead of recursing groups from the left: a - b - c becomes <a> <b> [603] <c>
    // [603]. The operands are not parsed through Nested, so a long sum does not use up the depth
    // bound.
    for (;;) {
        const uint16_t t = JsToken();
        const uint16_t* o = ops;
        while (*o && *o != t) o++;
        if (!*o) return true;
        Next(c);
        if (!Need(c, operand(c), "Missing expression ")) return false;
        if (!Op(c, t)) return false;
    }
}

// The operator lists end with 0, which stops the scans in LeftBinary and Binary; a list without it
// would be read past its end.
static const uint16_t kMultiplicative[] = {605, 606, 607, 0};
static const uint16_t kAdditive[] = {JSTOK_PLUS, JSTOK_MINUS, 0};
static const uint16_t kShift[] = {616, 617, 618, 0};
static const uint16_t kRelational[] = {JSTOK_LT, JSTOK_LE, JSTOK_GT, JSTOK_GE, 0};
static const uint16_t kEquality[] = {JSTOK_EQ, JSTOK_NE, 0};
static const uint16_t kBitAnd[] = {JSTOK_BIT_AND, 0};
static const uint16_t kBitXor[] = {JSTOK_BIT_XOR, 0};
static const uint16_t kBitOr[] = {JSTOK_BIT_OR, 0};

static bool Multiplicative(JsCompiler* c) { return LeftBinary(c, Unary, kMultiplicative); }
static bool Additive(JsCompiler* c) { return LeftBinary(c, Multiplicative, kAdditive); }
// Declared early because Shift leads back up to this level. That cycle is bounded, as Binary
// parses its right side through Nested.
static bool BitAnd(JsCompiler* c);
// A shift or relational operator takes its right side at the "&" level.
static bool Shift(JsCompiler* c) { return Binary(c, Additive, kShift, BitAnd); }
static bool Relational(JsCompiler* c) { return Binary(c, Shift, kRelational, BitAnd); }
static bool Equality(JsCompiler* c) { return Binary(c, Relational, kEquality, Equality); }
static bool BitAnd(JsCompiler* c) { return Binary(c, Equality, kBitAnd, BitAnd); }
static bool BitXor(JsCompiler* c) { return Binary(c, BitAnd, kBitXor, BitXor); }
static bool BitOr(JsCompiler* c) { return Binary(c, BitXor, kBitOr, BitOr); }
static bool LogicalAnd(JsCompiler* c) { return Logical(c, JSTOK_AND, BitOr, LogicalAnd); }
static bool LogicalOr(JsCompiler* c) { return Logical(c, JSTOK_OR, LogicalAnd, LogicalOr); }

// o ? a : b: <o> [label L1] [665] <a> [label L2] [667] L1: <b> L2:.
static bool Conditional(JsCompiler* c) {
    if (!LogicalOr(c)) return false;
    if (JsToken() != JSTOK_QUESTION) return true;
    CodeNode* l1 = JsEmitLabel(c, nullptr);
    if (!l1 || !Op(c, JSOPC_JUMP_FALSE)) return false;
    Next(c);
    if (!Need(c, Nested(c, JsParseAssignment), "Missing expression ")) return false;
    if (JsToken() != JSTOK_COLON) return JsParseFail(c, "Syntax error ");
    CodeNode* l2 = JsEmitLabel(c, nullptr);
    if (!l2 || !Op(c, JSOPC_JUMP)) return false;
    // Patched after the jump over <b> has been emitted, so the false path lands behind that jump;
    // any earlier and it would run the jump and skip <b>.
    JsPatchLabel(c, l1);
    Next(c);
    if (!Need(c, Nested(c, Conditional), "Missing expression ")) return false;
    JsPatchLabel(c, l2);
    return true;
}

// The arguments behind "(" up to and with ")": their count, or -1 after a
// message.
static int32_t Arguments(JsCompiler* c) {
    int32_t n = 0;
    if (JsToken() == JSTOK_RPAREN) {
        Next(c);
        return 0;
    }
    for (;;) {
        // Arguments are parsed at the assignment level, so a comma separates them instead of
        // joining them into one expression. After a comma another argument must follow: f(a,)
        // fails here.
        if (!Nested(c, JsParseAssignment)) {
            JsParseFail(c, "Nimbro - JavaScript Error");
            return -1;
        }
        n++;
        if (JsToken() == JSTOK_COMMA) {
            Next(c);
            continue;
        }
        if (JsToken() == JSTOK_RPAREN) {
            Next(c);
            return n;
        }
        JsParseFail(c, "Missing Right parenthesis");
        return -1;
    }
}

static bool IsConstructorName(uint16_t id) {
    switch (id) {
        case 107:  // Image
        case 119:  // Array
        case 120:  // Boolean
        case 121:  // Date
        case 123:  // Function
        case 124:  // Math
        case 125:  // Number
        case 126:  // String
        case 127:  // Object
        case 130:  // Option
        case 239:  // java
            return true;
        default: return id >= JSTOK_FIRST_NAME;
    }
}

// new K(args): <args> [constant n] [name K] [636]; a dotted a.K gives both
// names before [636].
static bool New(JsCompiler* c) {
    Next(c);
    // A leading this and its dot are passed without a cell, so new this.K(x) gives the same code
    // as new K(x).
    if (JsToken() == JSTOK_THIS) {
        Next(c);
        if (JsToken() == JSTOK_DOT) Next(c);
    }
    enum { MAX_NAMES = 8 };
    JsAtom* names[MAX_NAMES];
    int32_t count = 0;
    for (;;) {
        if (!JsIsNameToken(JsToken()) || !c->atom || count == MAX_NAMES)
            return JsParseFail(c, "Missing constructor ");
        names[count++] = c->atom;
        Next(c);
        if (JsToken() != JSTOK_DOT) break;
        Next(c);
    }
    if (!IsConstructorName(names[count - 1]->id)) return JsParseFail(c, "Missing constructor ");
    int32_t n = 0;
    const bool arguments = JsToken() == JSTOK_LPAREN;
    if (arguments) {
        Next(c);
        n = Arguments(c);
        if (n < 0) return false;
    }
    // The count is emitted without parentheses too: new K gives [constant 0] [name K] [636], and
    // new a.K(x, y) gives <x> <y> [constant 2] [name a] [name K] [636].
    if (!JsEmit(c, JSC_CONST, (uint32_t)n, nullptr)) return false;
    for (int32_t i = 0; i < count; i++)
        if (!JsEmit(c, JSC_NAME, 0, names[i])) return false;
    if (!Op(c, JSTOK_NEW)) return false;
    if (!arguments && JsToken() == JSTOK_SEMICOLON) Next(c);
    return true;
}

static bool Unary(JsCompiler* c) {
    const uint16_t t = JsToken();
    switch (t) {
        case JSTOK_NEW: return New(c);
        case JSTOK_NOT:
        case JSTOK_BIT_NOT:
        case JSTOK_TYPEOF:
        case JSTOK_VOID:
        case JSTOK_MINUS:
            Next(c);
            if (!Need(c, Nested(c, Unary), "Missing expression ")) return false;
            // Minus changes its code here so that negation, 670, stays apart from subtraction,
            // 603; -a gives [name a] [670].
            return Op(c, t == JSTOK_MINUS ? (uint16_t)JSOPC_NEGATE : t);
        case JSTOK_INC:
        case JSTOK_DEC:
            Next(c);
            if (!Need(c, Member(c), "Missing expression ")) return false;
            return Op(c, t == JSTOK_INC ? JSOPC_PRE_INC : JSOPC_PRE_DEC);
        case JSTOK_DELETE:
            Next(c);
            if (!Need(c, Member(c), "Expecting object ")) return false;
            return Op(c, JSTOK_DELETE);
        default: break;
    }
    if (!Member(c)) return false;
    const uint16_t after = JsToken();
    if (after == JSTOK_INC || after == JSTOK_DEC) {
        if (!Op(c, after)) return false;
        Next(c);
    }
    return true;
}

static bool Primary(JsCompiler* c) {
    const uint16_t t = JsToken();
    if (t == JSTOK_LPAREN) {
        Next(c);
        // Parentheses leave no cell and show only in the order: a - (b - c) gives <a> <b> <c>
        // [603] [603].
        if (!Need(c, Nested(c, JsParseExpression), "Missing expression ")) return false;
        if (JsToken() != JSTOK_RPAREN) return JsParseFail(c, "Missing Right parenthesis");
        Next(c);
        return true;
    }
    if (!c->atom) return false;
    if (t == JSTOK_NULL || t == JSTOK_TRUE || t == JSTOK_FALSE || JsIsLiteralToken(t)) {
        if (!JsEmit(c, JSC_CONST, t, c->atom)) return false;
        Next(c);
        return true;
    }
    if (JsIsNameToken(t)) {
        if (!JsEmit(c, JSC_NAME, 0, c->atom)) return false;
        Next(c);
        return true;
    }
    // No message: the token starts no expression, and the caller decides whether that is an error.
    // Return takes it as a missing value.
    return false;
}

// A primary with its members, indexes and calls.
static bool Member(JsCompiler* c) {
    if (!c->unit) return false;
    // Emission fills the insertion cell and moves on, so after Primary this is the first cell of
    // the callee, where the arguments have to go.
    CodeNode* start = c->unit->insertion;
    if (!Primary(c)) return false;
    for (;;) {
        const uint16_t t = JsToken();
        if (t == JSTOK_DOT) {
            Next(c);
            if (!JsIsNameToken(JsToken()) || !c->atom)
                return JsParseFail(c, "Missing object/property/method after . ");
            if (!JsEmit(c, JSC_NAME, 0, c->atom)) return false;
            Next(c);
            if (!Op(c, JSOPC_MEMBER)) return false;
        } else if (t == JSTOK_LBRACKET) {
            Next(c);
            if (!Need(c, Nested(c, JsParseExpression), "Missing expression ")) return false;
            if (JsToken() != JSTOK_RBRACKET) return JsParseFail(c, "Missing rigth bracket ]");
            Next(c);
            if (!Op(c, JSOPC_INDEX)) return false;
        } else if (t == JSTOK_LPAREN) {
            // The arguments and their count go in front of the callee.
            Next(c);
            CodeNode* saved = JsMoveInsertion(c, start);
            const int32_t n = Arguments(c);
            // The count is emitted while the insertion point is still moved, so it lands between
            // the arguments and the callee: o.m(x) gives <x> [constant 1] [name o] [name m] [669]
            // [663].
            const bool counted = n >= 0 && JsEmit(c, JSC_CONST, (uint32_t)n, nullptr);
            // Put back before the result is tested, so a failed argument list does not leave the
            // insertion point in front of the callee.
            JsRestoreInsertion(c, saved);
            if (!counted || !Op(c, JSOPC_CALL)) return false;
        } else {
            return true;
        }
    }
}
