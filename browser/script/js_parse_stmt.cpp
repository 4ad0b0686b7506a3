// Statements and the program: control flow as jumps to labels patched when
// their targets are emitted, "break" as a placeholder the loop turns into a
// jump to its exit, and function statements compiled into units of their own.
#include "doc_frame.h"
#include "js.h"
#include "js_parse_internal.h"

// Turns the token stream into the code of a whole script. JsParseProgram sends each top-level item
// to JsParseFunction or JsParseStatement; the latter picks the construct by its first token, and
// conditions and values go to the expression grammar. Loops share g_JsLoop, which points to the
// innermost open loop's record while its body is parsed, and break and continue rely on it.
// StateScope changes the compiler's state for some parts. A failure travels up as false, and an
// outer level adds a message only while the compile has not stopped.
JsLoop* g_JsLoop;

static bool Stopped(const JsCompiler* c) {
    return c->state == JSCS_ERROR || c->state == JSCS_BEYOND_END;
}
static void Next(JsCompiler* c) { JsNextToken(c); }
static bool Op(JsCompiler* c, uint16_t code) { return JsEmit(c, JSC_OP, code, nullptr) != nullptr; }
static bool Expect(JsCompiler* c, uint16_t token, const char* message) {
    if (JsToken() != token) return JsParseFail(c, message);
    Next(c);
    return true;
}
static bool EmitUndefined(JsCompiler* c) {
    CodeNode* cell = JsEmit(c, JSC_CONST, 0, nullptr);
    if (cell) cell->operand.constant.subkind = JSK_CONST_UNDEFINED;
    return cell != nullptr;
}

// The compiler's state while a part is parsed (2 a for header, 3 a parameter
// list, 4 after an if), put back unless the lexer ended the text or an error
// stopped the compile meanwhile.
struct StateScope {
    JsCompiler* c;
    uint8_t saved, set;
    bool active;
    StateScope(JsCompiler* compiler, uint8_t to) : c(compiler), saved(compiler->state), set(to) {
        // Only a state from the for header's to the normal one is replaced. With another state
        // saved, the scope changes nothing, neither here nor in End.
        active = saved >= JSCS_FOR_HEADER && saved <= JSCS_NORMAL;
        if (active) c->state = to;
    }
    void End() {
        // A state other than the one set means something happened inside, and it must survive.
        // Clearing active lets a caller end the scope early without the destructor doing it again.
        if (active && c->state == set) c->state = saved;
        active = false;
    }
    ~StateScope() { End(); }
};

// A statement inside another one (a loop's or an if's body, a block's).
static bool SubStatement(JsCompiler* c) {
    JsParseDepth depth(c);
    return depth.ok && JsParseStatement(c);
}

// A loop's body, with "continue" aimed at the given cell.
static bool LoopBody(JsCompiler* c, CodeNode* continueAt) {
    // The record lives on this stack frame, so g_JsLoop has to be put back before returning, on
    // failure too; otherwise it would point to a dead record.
    JsLoop loop{continueAt, g_JsLoop};
    g_JsLoop = &loop;
    const bool ok = SubStatement(c);
    g_JsLoop = loop.outer;
    return ok || JsParseFail(c, "Syntax error ");
}

// "(" expression ")" after if, while and with.
static bool Condition(JsCompiler* c) {
    if (!Expect(c, JSTOK_LPAREN, "Syntax error ")) return false;
    if (!JsParseExpression(c)) return JsParseFail(c, "Syntax error ");
    return Expect(c, JSTOK_RPAREN, "Missing Right parenthesis");
}

static bool Block(JsCompiler* c) {
    // Passes the brace without looking at it, so callers must have checked for it. An empty block
    // still emits one [677].
    Next(c);
    while (JsToken() != JSTOK_RBRACE) {
        if (Stopped(c)) return false;
        if (!SubStatement(c)) return JsParseFail(c, "Syntax error ");
    }
    Next(c);
    return Op(c, JSOPC_END_STATEMENT);
}

bool JsParseVarList(JsCompiler* c, JsAtom** single) {
    const bool header = single != nullptr;
    if (header) *single = nullptr;
    Next(c);
    int32_t count = 0;
    bool plain = true;
    for (;;) {
        JsAtom* name = c->atom;
        if (!JsIsNameToken(JsToken()) || !name) return JsParseFail(c, "Syntax error ");
        if (!JsAddLocal(c, name)) return false;
        Next(c);
        // var a = 1 gives [name a] <1> [=], while a plain var a emits nothing outside a for
        // header. In a header the name's cell is needed as the <v> of a for-in loop.
        if (JsToken() == JSTOK_ASSIGN) {
            if (!JsEmit(c, JSC_NAME, 0, name)) return false;
            Next(c);
            if (!JsParseAssignment(c)) return JsParseFail(c, "Missing \"  ");
            if (!Op(c, JSTOK_ASSIGN)) return false;
            plain = false;
        } else if (header) {
            if (!JsEmit(c, JSC_NAME, 0, name)) return false;
            *single = name;
        }
        count++;
        if (JsToken() != JSTOK_COMMA) break;
        Next(c);
    }
    // Only one name without an initial value can drive a for-in loop; after var a, b or var a = 1
    // this is null and ForIn refuses.
    if (header && (count != 1 || !plain)) *single = nullptr;
    return true;
}

static bool Var(JsCompiler* c) {
    if (!JsParseVarList(c, nullptr) || !Op(c, JSOPC_END_STATEMENT)) return false;
    if (JsToken() == JSTOK_SEMICOLON) Next(c);
    return true;
}

// <c> [label L1] [665] <s1> L1:, or with else
// <c> [label L1] [665] <s1> [label L2] [667] L1: <s2> L2:.
static bool If(JsCompiler* c) {
    Next(c);
    if (!Condition(c)) return false;
    CodeNode* l1 = JsEmitLabel(c, nullptr);
    if (!l1 || !Op(c, JSOPC_JUMP_FALSE)) return false;
    StateScope state(c, JSCS_AFTER_IF);
    if (!SubStatement(c)) return JsParseFail(c, "Syntax error ");
    // A nested if has already looked for its own else, so in if (a) if (b) x; else y the else
    // belongs to the inner one.
    if (JsToken() != JSTOK_ELSE) {
        JsPatchLabel(c, l1);
        return true;
    }
    CodeNode* l2 = JsEmitLabel(c, nullptr);
    if (!l2 || !Op(c, JSOPC_JUMP)) return false;
    JsPatchLabel(c, l1);
    Next(c);
    if (!SubStatement(c)) return JsParseFail(c, "Syntax error ");
    JsPatchLabel(c, l2);
    return true;
}

// L0: <c> [label Lx] [665] <s> [label L0] [667] Lx:.
static bool While(JsCompiler* c) {
    Next(c);
    // The insertion cell becomes the first cell of the condition, so both the jump back and
    // continue test it again.
    CodeNode* l0 = c->unit->insertion;
    if (!Condition(c)) return false;
    CodeNode* lx = JsEmitLabel(c, nullptr);
    if (!lx || !Op(c, JSOPC_JUMP_FALSE)) return false;
    if (!LoopBody(c, l0)) return false;
    if (!JsEmitLabel(c, l0) || !Op(c, JSOPC_JUMP)) return false;
    JsPatchLabel(c, lx);
    // Runs after the jump back is emitted, so the exit lies behind it. Inner loops have dealt with
    // their own breaks by then, leaving those of this loop.
    JsPatchBreaks(c, l0);
    return true;
}

// <v> [661] L0: [name v] <e> [660] [label Lx] [666] <s> [label L0] [667] Lx:.
static bool ForIn(JsCompiler* c, JsAtom* variable, StateScope& state) {
    if (!variable) return JsParseFail(c, "Syntax error ");
    if (!Op(c, JSOPC_FOR_IN_START)) return false;
    // Taken behind [661], so the start runs once and each round begins again at the name.
    CodeNode* l0 = c->unit->insertion;
    if (!JsEmit(c, JSC_NAME, 0, variable)) return false;
    Next(c);
    if (!JsParseExpression(c)) return JsParseFail(c, "Syntax error ");
    if (!Expect(c, JSTOK_RPAREN, "Missing Right parenthesis")) return false;
    state.End();
    CodeNode* lx = nullptr;
    // The jump is on true here, the reverse of while: a true result from [660] leaves the loop.
    if (!Op(c, JSOPC_FOR_IN_STEP) || !(lx = JsEmitLabel(c, nullptr)) || !Op(c, JSOPC_JUMP_TRUE))
        return false;
    if (!LoopBody(c, l0)) return false;
    if (!JsEmitLabel(c, l0) || !Op(c, JSOPC_JUMP)) return false;
    JsPatchLabel(c, lx);
    JsPatchBreaks(c, l0);
    return true;
}

// <init> L0: <cond> [label Lx] [665] <s> [677] Lu: <update> [label L0] [667]
// Lx:, the body parsed last and put in front of the [677].
static bool For(JsCompiler* c) {
    Next(c);
    if (!Expect(c, JSTOK_LPAREN, "Syntax error ")) return false;
    StateScope state(c, JSCS_FOR_HEADER);
    JsAtom* variable = nullptr;
    CodeNode* initStart = c->unit->insertion;
    if (JsToken() == JSTOK_VAR) {
        if (!JsParseVarList(c, &variable)) return false;
    } else if (JsToken() != JSTOK_SEMICOLON) {
        if (!JsParseExpression(c)) return JsParseFail(c, "Syntax error ");
        // A single name may be the variable of a for-in loop.
        if (initStart->kind == JSC_NAME && initStart->next == c->unit->insertion)
            variable = initStart->operand.atom;
    }
    if (JsToken() == JSTOK_IN) return ForIn(c, variable, state);
    if (!Expect(c, JSTOK_SEMICOLON, "Missing semicolon")) return false;
    CodeNode* l0 = c->unit->insertion;
    CodeNode* lx = nullptr;
    // Without a condition lx stays null and no exit jump is made: for (;;) s gives L0: [677] <s>
    // [677] Lu: [677] [label L0] [667].
    if (JsToken() == JSTOK_SEMICOLON) {
        if (!Op(c, JSOPC_END_STATEMENT)) return false;
    } else {
        if (!JsParseExpression(c)) return JsParseFail(c, "Syntax error ");
        if (!(lx = JsEmitLabel(c, nullptr)) || !Op(c, JSOPC_JUMP_FALSE)) return false;
    }
    if (!Expect(c, JSTOK_SEMICOLON, "Missing semicolon")) return false;
    // The update stands before the body in the text but runs after it. This cell marks where the
    // body goes once the update and the jump back are emitted.
    CodeNode* bodyAt = JsEmit(c, JSC_OP, JSOPC_END_STATEMENT, nullptr);
    if (!bodyAt) return false;
    // The target of continue, so the update still runs before the next test.
    CodeNode* lu = c->unit->insertion;
    if (JsToken() == JSTOK_RPAREN) {
        if (!Op(c, JSOPC_END_STATEMENT)) return false;
    } else if (!JsParseExpression(c)) {
        return JsParseFail(c, "Syntax error ");
    }
    if (!Expect(c, JSTOK_RPAREN, "Missing Right parenthesis")) return false;
    state.End();
    if (!JsEmitLabel(c, l0) || !Op(c, JSOPC_JUMP)) return false;
    CodeNode* saved = JsMoveInsertion(c, bodyAt);
    const bool body = LoopBody(c, lu);
    // The insertion point goes back to the end before the exit is patched; otherwise the exit
    // would aim at the middle of the loop.
    JsRestoreInsertion(c, saved);
    if (!body) return false;
    if (lx) JsPatchLabel(c, lx);
    JsPatchBreaks(c, l0);
    return true;
}

// <e> [655] <s> [656].
static bool With(JsCompiler* c) {
    Next(c);
    if (!Condition(c) || !Op(c, JSTOK_WITH)) return false;
    if (!SubStatement(c)) return JsParseFail(c, "Syntax error ");
    return Op(c, JSOPC_END_WITH);
}

static bool Return(JsCompiler* c) {
    if (!c->returnAllowed) return JsParseFail(c, "Invalid return statement.");
    Next(c);
    if (JsToken() == JSTOK_SEMICOLON) {
        Next(c);
        return EmitUndefined(c) && Op(c, JSOPC_RETURN);
    }
    if (JsToken() == JSTOK_VAR) return JsParseFail(c, "Syntax error ");
    // A quiet failure means no expression follows, as in return }, and undefined is returned
    // instead; a stopped compile is passed on.
    if (!JsParseExpression(c)) {
        if (Stopped(c)) return false;
        if (!EmitUndefined(c)) return false;
    }
    if (!Op(c, JSOPC_RETURN)) return false;
    if (JsToken() == JSTOK_SEMICOLON) Next(c);
    return true;
}

static bool Break(JsCompiler* c) {
    if (!g_JsLoop) return JsParseFail(c, "Nimbro - JavaScript Error");
    // Other jumps have a label in front of [667]; here [662] holds that place, because the exit is
    // not known until the loop calls JsPatchBreaks.
    if (!Op(c, JSOPC_BREAK) || !Op(c, JSOPC_JUMP)) return false;
    Next(c);
    return true;
}

static bool Continue(JsCompiler* c) {
    if (!g_JsLoop) return JsParseFail(c, "Nimbro - JavaScript Error");
    // The target already exists, so the label needs no patching: the condition in while, the name
    // in for-in, the update in for.
    if (!JsEmitLabel(c, g_JsLoop->continueAt) || !Op(c, JSOPC_JUMP)) return false;
    Next(c);
    return true;
}

bool JsParseStatement(JsCompiler* c) {
    if (Stopped(c) || !c->unit) return false;
    switch (JsToken()) {
        case JSTOK_SEMICOLON:
            if (!Op(c, JSOPC_END_STATEMENT)) return false;
            Next(c);
            return true;
        case JSTOK_LBRACE: return Block(c);
        case JSTOK_VAR: return Var(c);
        case JSTOK_IF: return If(c);
        case JSTOK_WHILE: return While(c);
        case JSTOK_FOR: return For(c);
        case JSTOK_WITH: return With(c);
        case JSTOK_RETURN: return Return(c);
        case JSTOK_BREAK: return Break(c);
        case JSTOK_CONTINUE: return Continue(c);
        default: break;
    }
    if (!JsParseExpression(c) || !Op(c, JSOPC_END_STATEMENT)) return false;
    if (JsToken() == JSTOK_SEMICOLON) Next(c);
    return true;
}

// A function's name or a parameter's: any token but these.
static bool IsFunctionName(JsCompiler* c) {
    const uint16_t t = JsToken();
    return c->atom && t != JSTOK_FUNCTION && t != JSTOK_THIS && t != JSTOK_EOF && t != JSTOK_NULL &&
           t != JSTOK_TRUE && t != JSTOK_FALSE && !JsIsLiteralToken(t);
}

static bool Parameters(JsCompiler* c) {
    StateScope state(c, JSCS_PARAMETERS);
    uint32_t n = 0;
    if (JsToken() != JSTOK_RPAREN) {
        for (;;) {
            if (!IsFunctionName(c)) return JsParseFail(c, "Syntax error ");
            if (!JsAddParameter(c, c->atom)) return false;
            n++;
            Next(c);
            if (JsToken() == JSTOK_RPAREN) break;
            if (!Expect(c, JSTOK_COMMA, "Syntax error ")) return false;
        }
    }
    Next(c);
    state.End();
    JsSetParameterCount(c, n);
    return true;
}

bool JsParseFunction(JsCompiler* c) {
    Next(c);
    if (!IsFunctionName(c)) return JsParseFail(c, "Syntax error ");
    JsAtom* name = c->atom;
    Next(c);
    if (JsToken() != JSTOK_LPAREN) {
        // Not a function statement after all: the compile stops.
        if (!Stopped(c)) c->state = JSCS_ERROR;
        // Setting the state without JsParseFail keeps this silent, and as the compile then counts
        // as stopped, callers add no message either. The end token halts the loop in
        // JsParseProgram.
        g_Js.token = JSTOK_EOF;
        return false;
    }
    Next(c);
    // Its own unit, compiled as a function body: return allowed.
    const uint8_t mode = c->mode;
    const uint32_t returnAllowed = c->returnAllowed;
    const char* unitName = c->name;
    CompileUnit* outerSaved = c->savedUnit;
    JsLoop* loop = g_JsLoop;
    if (!JsBeginUnit(c, name->text, nullptr)) return JsParseFail(c, "Out of Memory.");
    c->mode = JSCM_FUNCTION;
    c->returnAllowed = 1;
    c->name = name->text;
    // A break or continue in the body must not reach a loop outside it, whose cells are in another
    // unit.
    g_JsLoop = nullptr;
    bool ok = Parameters(c);
    if (ok && JsToken() != JSTOK_LBRACE) ok = JsParseFail(c, "Syntax error ");
    if (ok) ok = Block(c);
    if (!ok && !Stopped(c)) JsParseFail(c, "Syntax error ");
    const bool stopped = Stopped(c);
    // Reached on failure too, so the unit is closed and the outer values are put back whether or
    // not the body parsed.
    CompileUnit* unit = JsEndUnit(c->frame, c, true, false);
    c->savedUnit = outerSaved;
    c->mode = mode;
    c->returnAllowed = returnAllowed;
    c->name = unitName;
    g_JsLoop = loop;
    if (!ok || stopped || !unit) {
        JsFreeUnit(unit);  // an error beyond the text's end leaves it
        return false;
    }
    return JsRegisterFunction(c, unit, name->text);
}

void JsParseProgram(JsCompiler* compiler) {
    if (!compiler) return;
    g_JsLoop = nullptr;
    // The first token must already have been read, as nothing here calls Next before testing it.
    // Within these statements, functions are recognised only in this loop; JsParseStatement has no
    // case for them.
    while (JsToken() != JSTOK_EOF && !Stopped(compiler)) {
        const bool ok =
            JsToken() == JSTOK_FUNCTION ? JsParseFunction(compiler) : JsParseStatement(compiler);
        if (!ok) return;
    }
}
