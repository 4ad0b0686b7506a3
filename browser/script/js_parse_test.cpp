// The parser and emitter: the cells of texts written out (names as their
// text, operations as their codes, "#n" an argument count, "@k" a label
// aimed at cell k), messages, function statements on the window, and what
// the grammar's shapes do when run.
#include <stdio.h>
#include <string.h>

#include "js_fixture.h"

namespace {

// Writes a chain of cells as one line of text to compare with. The cells are gathered first, so
// that a label can be written as the position of the cell it aims at: in "a @5 665 b 677 681 end"
// the label leads to cell 5, the 681. The walk stops at 1000 cells, so even a chain that loops
// back on itself gives a finite text.
std::string Cells(const CodeNode* first) {
    std::vector<const CodeNode*> order;
    for (const CodeNode* c = first; c && order.size() < 1000; c = c->next) order.push_back(c);
    auto index = [&](const CodeNode* target) -> std::string {
        for (size_t i = 0; i < order.size(); i++)
            if (order[i] == target) return std::to_string(i);
        // The target is not among the gathered cells; no expected text holds a "?", so a stray
        // label fails the comparison.
        return "?";
    };
    std::string out;
    for (const CodeNode* c : order) {
        if (!out.empty()) out += ' ';
        char buf[64];
        switch (c->kind) {
            case JSC_NAME: out += c->operand.atom ? c->operand.atom->text : "#noatom"; break;
            case JSC_OP: out += std::to_string(c->operand.op); break;
            case JSC_LABEL: out += "@" + index(c->operand.target); break;
            case JSC_CONST:
                switch (c->operand.constant.subkind) {
                    case JSK_CONST_INTEGER:
                        // The "#" tells an integer constant from a script's number, which arrives
                        // as JSK_CONST_NUMBER: f(1) has the argument 1 and then the count #1.
                        out += "#" + std::to_string(c->operand.constant.integer);
                        break;
                    case JSK_CONST_NUMBER:
                        // 17 digits are enough to tell any two doubles apart, while 1.5 still
                        // prints as 1.5 and 1e+5 as 100000.
                        snprintf(buf, sizeof buf, "%.17g", c->operand.constant.number);
                        out += buf;
                        break;
                    case JSK_CONST_BOOLEAN:
                        out += c->operand.constant.truth ? "true" : "false";
                        break;
                    case JSK_CONST_STRING:
                        out += "\"" + std::string(c->operand.constant.text) + "\"";
                        break;
                    case JSK_CONST_NULL: out += "null"; break;
                    case JSK_CONST_UNDEFINED: out += "undefined"; break;
                    default: out += "#subkind"; break;
                }
                break;
            case JSC_END: out += "end"; break;
            default: out += "#kind"; break;
        }
    }
    return out;
}

// Joins a name list with blanks, in list order and with repeated names kept; an empty list gives
// an empty text.
std::string Names(const JsNameNode* n) {
    std::string out;
    for (; n; n = n->next) out += (out.empty() ? "" : " ") + std::string(n->name);
    return out;
}

struct Parser : JsTest {
    // Gives the text of the n-th box raised so far, cut at the first blank that a line break
    // follows, or "#none" when there were fewer boxes. Just that one blank is dropped, so a
    // message with a further blank before it keeps it, as "Syntax error " in the table of
    // Messages.
    std::string Message(size_t n = 0) const {
        if (n >= boxes.size()) return "#none";
        const std::string& b = boxes[n];
        const size_t at = b.find(" \n");
        return at == std::string::npos ? b : b.substr(0, at);
    }
    // The cells of a "javascript:" text; "#error" when it did not compile.
    std::string Compile(const char* source, std::string* locals = nullptr) {
        // The unit is only read here, not passed to JsRun. Both texts are copied out before
        // JsFreeCode, as the cells and names go with the unit. After an error *locals is left as
        // it was.
        CompileUnit* unit = JsRunText(Top(), source);
        if (!unit) return "#error";
        std::string out = Cells(unit->first);
        if (locals) *locals = Names(unit->locals);
        JsFreeCode(Top(), unit);
        return out;
    }
    // The record of a function the window holds.
    JsFunctionRecord* Function(const char* name) {
        // The value must be a compiled function before its pointer may be read as a record. Null
        // also stands for a name the window lacks, so callers assert the result before they use
        // it.
        JsProperty* p = JsFindOwnProperty(Window(), name);
        if (!p || !p->value || !JsIsCompiledFunction(p->value)) return nullptr;
        return (JsFunctionRecord*)p->value->value.pointer;
    }
};

// The cells stand in the order they run, with jumps for the control flow. In "if (a) b; else c"
// the 665 in cell 2 goes to cell 7, the c, when a is false; otherwise b runs and the 667 in cell 6
// jumps over the else part to cell 9.
TEST_F(Parser, CellsOfStatements) {
    struct Case {
        const char* source;
        const char* cells;
    } cases[] = {
        {"a = 1", "a 1 619 677 681 end"},
        {";", "677 681 end"},
        {"a; b", "a 677 b 677 681 end"},
        {"a\nb", "a 677 b 677 681 end"},
        {"{ a; b }", "a 677 b 677 677 681 end"},
        {"{}", "677 681 end"},
        {"var x = 1, y", "x 1 619 677 681 end"},
        {"var y", "677 681 end"},
        {"if (a) b", "a @5 665 b 677 681 end"},
        {"if (a) b; else c", "a @7 665 b 677 @9 667 c 677 681 end"},
        {"if (a) if (b) c; else d", "a @12 665 b @10 665 c 677 @12 667 d 677 681 end"},
        {"while (a) b", "a @7 665 b 677 @0 667 681 end"},
        {"for (i = 0; i < 3; i++) s", "i 0 619 i 3 634 @15 665 s 677 677 i 602 @3 667 681 end"},
        {"for (;;) s", "677 s 677 677 677 @0 667 681 end"},
        {"for (var i = 0; ; ) s", "i 0 619 677 s 677 677 677 @3 667 681 end"},
        {"for (x in o) s", "x 661 x o 660 @11 666 s 677 @2 667 681 end"},
        {"for (var k in o) s", "k 661 k o 660 @11 666 s 677 @2 667 681 end"},
        {"while (a) { if (b) continue; c }",
         "a @14 665 b @8 665 @0 667 677 c 677 677 @0 667 681 end"},
        {"for (;;) { continue }", "677 @5 667 677 677 677 @0 667 681 end"},
        {"with (d) w", "d 655 w 677 656 681 end"},
        {"with (document) { write(1) }", "document 655 1 #1 write 663 677 677 656 681 end"},
    };
    // In "for (i = 0; i < 3; i++) s" the condition starts at cell 3 and its exit label is 15, the
    // 681. The step stands behind the body, though it is written before it, and cell 14 jumps back
    // to 3. A continue aims at the condition in a while (cell 0), but behind the body in a for
    // (cell 5 of "for (;;) { continue }").
    for (const Case& k : cases) EXPECT_EQ(Compile(k.source), k.cells) << k.source;
    // Boxes pile up over the whole table, so this one check covers every row. The macro evaluates
    // what is streamed into it only on failure, so boxes[0] is not read while the list is empty.
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// Each loop turns its own breaks into jumps to its own exit.
TEST_F(Parser, BreaksArePatchedPerLoop) {
    // The inner break (cells 6 and 7) aims at 11, the first cell after the inner loop, which here
    // is the outer break's own label. That one aims at 16, behind the outer loop.
    EXPECT_EQ(Compile("while (a) { while (b) { break } break }"),
              "a @16 665 b @11 665 @11 667 677 @3 667 @16 667 677 @0 667 681 end");
    // Without a condition there is no 665 exit, so the breaks are the only way out: the inner one
    // goes to 8, the outer one to 16.
    EXPECT_EQ(Compile("for (;;) { for (;;) break; break }"),
              "677 677 @8 667 677 677 @1 667 677 @16 667 677 677 677 @0 667 681 end");
    // The break and the loop's regular exit through 666 share the target 11. Cell 10 jumps back to
    // 2, so the opening "x 661" runs once.
    EXPECT_EQ(Compile("for (x in o) break"), "x 661 x o 660 @11 666 @11 667 @2 667 681 end");
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// Operands come before their operation, so precedence and grouping show in the order of the codes.
// "1 - 2 - 3" groups from the left (1 2 603 3 603), "a == b == c" from the right (b c 630 first).
// Here == binds tighter than <= and & tighter than <, unlike in standard JavaScript; ShapesRun
// checks the results.
TEST_F(Parser, CellsOfExpressions) {
    struct Case {
        const char* source;
        const char* cells;
    } cases[] = {
        // The levels, lowest first.
        {"a, b", "a b 677 681 end"},
        {"a = b = c", "a b c 619 619 677 681 end"},
        {"a += b -= 2", "a b 2 620 608 677 681 end"},
        {"a *= 1; a /= 1; a %= 1", "a 1 621 677 a 1 622 677 a 1 623 677 681 end"},
        {"a &= 1; a ^= 1; a |= 1", "a 1 624 677 a 1 625 677 a 1 626 677 681 end"},
        {"a <<= 1; a >>= 1; a >>>= 1", "a 1 627 677 a 1 628 677 a 1 629 677 681 end"},
        {"x = a ? b : c", "x a @7 665 b @8 667 c 619 677 681 end"},
        {"x = a || b && c", "x a @8 610 b @8 609 c 619 677 681 end"},
        {"x = a || b || c", "x a @8 610 b @8 610 c 619 677 681 end"},
        {"x = a | b ^ c & d", "x a b c d 612 615 614 619 677 681 end"},
        {"x = a | b | c", "x a b c 614 614 619 677 681 end"},
        {"x = a == b == c", "x a b c 630 630 619 677 681 end"},
        {"x = a != b", "x a b 631 619 677 681 end"},
        {"x = 1 < 2 & 0", "x 1 2 0 612 634 619 677 681 end"},
        {"x = a <= b == c", "x a b c 630 635 619 677 681 end"},
        {"x = a > b; x = a >= b", "x a b 632 619 677 x a b 633 619 677 681 end"},
        {"x = a << b == c", "x a b c 630 616 619 677 681 end"},
        {"x = a >> b; x = a >>> b", "x a b 617 619 677 x a b 618 619 677 681 end"},
        {"x = a < b << c", "x a b c 616 634 619 677 681 end"},
        {"x = 1 + 2 * 3", "x 1 2 3 605 601 619 677 681 end"},
        {"x = 1 - 2 - 3", "x 1 2 603 3 603 619 677 681 end"},
        {"x = a * b / c % d", "x a b 605 c 606 d 607 619 677 681 end"},
        {"x = (1 + 2) * 3", "x 1 2 601 3 605 619 677 681 end"},
        // Unary operators.
        {"x = !a", "x a 611 619 677 681 end"},
        {"x = ~a", "x a 613 619 677 681 end"},
        {"x = -a", "x a 670 619 677 681 end"},
        {"x = - -a", "x a 670 670 619 677 681 end"},
        {"typeof a", "a 638 677 681 end"},
        {"void a", "a 639 677 681 end"},
        {"++a", "a 671 677 681 end"},
        {"--a.b", "a b 669 672 677 681 end"},
        {"a++", "a 602 677 681 end"},
        {"a--", "a 604 677 681 end"},
        {"delete a.b", "a b 669 637 677 681 end"},
        // new.
        {"x = new Foo(1, 2)", "x 1 2 #2 Foo 636 619 677 681 end"},
        {"x = new Date", "x #0 Date 636 619 677 681 end"},
        {"x = new Array;", "x #0 Array 636 619 677 681 end"},
        {"x = new a.Foo()", "x #0 a Foo 636 619 677 681 end"},
        {"x = new this.Foo", "x #0 Foo 636 619 677 681 end"},
        {"new Image(); new Boolean; new Function; new Math; new Number",
         "#0 Image 636 677 #0 Boolean 636 677 #0 Function 636 677 #0 Math 636 677 #0 Number 636 "
         "677 681 end"},
        {"new String; new Object; new Option; new java",
         "#0 String 636 677 #0 Object 636 677 #0 Option 636 677 #0 java 636 677 681 end"},
        // Members, indexes and calls: arguments before the callee.
        {"a.b.c", "a b 669 c 669 677 681 end"},
        {"a[1]", "a 1 668 677 681 end"},
        {"a[i + 1].b", "a i 1 601 668 b 669 677 681 end"},
        {"f()", "#0 f 663 677 681 end"},
        {"a.b(x, y)", "x y #2 a b 669 663 677 681 end"},
        {"f(g(1), 2)", "1 #1 g 663 2 #2 f 663 677 681 end"},
        {"a.b(x)(y)", "y #1 x #1 a b 669 663 663 677 681 end"},
        {"x = f(a = 1)", "x a 1 619 #1 f 663 619 677 681 end"},
        {"while (f(1)) g()", "1 #1 f 663 @12 665 #0 g 663 677 @0 667 681 end"},
        {"x = (a || b)(c)", "x c #1 a @7 610 b 663 619 677 681 end"},
        {"this.x", "this x 669 677 681 end"},
        // Constants.
        {"x = null", "x null 619 677 681 end"},
        {"x = true; x = false", "x true 619 677 x false 619 677 681 end"},
        {"x = \"s\"", "x \"s\" 619 677 681 end"},
        {"x = 'q\\101'", "x \"qA\" 619 677 681 end"},
        {"x = 0x1F", "x 31 619 677 681 end"},
        {"x = 017", "x 15 619 677 681 end"},
        {"x = 08", "x 8 619 677 681 end"},
        {"x = 1.5", "x 1.5 619 677 681 end"},
        {"x = 1e+5", "x 100000 619 677 681 end"},
        {"x = .25", "x 0.25 619 677 681 end"},
        {"x = 0x7FFFFFFF", "x 2147483647 619 677 681 end"},
    };
    // In "x = a || b && c" both labels aim at cell 8, the 619, so a left operand that settles the
    // result goes straight to the assignment. Calls put the arguments and their count before the
    // callee: in "a.b(x)(y)" y comes first, although its call is the last to run.
    for (const Case& k : cases) EXPECT_EQ(Compile(k.source), k.cells) << k.source;
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// A var adds its name to the unit's list each time it is met, with or without a value, so a
// appears twice. Where JsRun takes over such a list it passes over names the window already has,
// so a repeat does no harm.
TEST_F(Parser, VarNamesAreTheUnitsLocals) {
    std::string locals;
    // The second "var a" leaves no assignment, just its statement end 677.
    EXPECT_EQ(Compile("var a = 1, b; var a", &locals), "a 1 619 677 677 681 end");
    EXPECT_EQ(locals, "a b a");
}

// Each row must fail to compile and raise exactly one box: the first error ends the compile, with
// no follow-up messages. 0x80000000 and 020000000000 are the same number, 2147483648, one more
// than the 0x7FFFFFFF accepted in CellsOfExpressions.
TEST_F(Parser, Messages) {
    struct Case {
        const char* source;
        const char* message;
    } cases[] = {
        {"x = ", "Missing expression "},
        {"x = 1 +", "Missing expression "},
        {"x = a ? b", "Syntax error "},
        {"(1", "Missing Right parenthesis"},
        {"if (a b", "Missing semicolon"},
        {"if (a", "Missing Right parenthesis"},
        {"a[1", "Missing rigth bracket ]"},
        {"a.", "Missing object/property/method after . "},
        {"a.if", "Missing object/property/method after . "},
        {"new 5", "Missing constructor "},
        {"new window()", "Missing constructor "},
        {"delete", "Expecting object "},
        {"var x = ;", "Missing \"  "},
        {"var x =", "Missing \"  "},
        {"var 1", "Syntax error "},
        {"break", "Nimbro - JavaScript Error"},
        {"continue", "Nimbro - JavaScript Error"},
        {"if (a) break", "Nimbro - JavaScript Error"},
        {"f(1,)", "Nimbro - JavaScript Error"},
        {"f(", "Nimbro - JavaScript Error"},
        {"f(1;", "Missing Right parenthesis"},
        {"{ a", "Syntax error "},
        {"{ ) }", "Syntax error "},
        {"if (a) )", "Syntax error "},
        {"while a", "Syntax error "},
        {"for (i = 0 i", "Missing semicolon"},
        {"for (i = 0; i < 1 )", "Missing semicolon"},
        {"for (;; i++ ;", "Missing Right parenthesis"},
        {"for (a.b in o) s", "Syntax error "},
        {"return 1", "Invalid return statement."},
        {"return", "Invalid return statement."},
        {"x = 0x80000000", "Out of range"},
        {"x = 020000000000", "Out of range"},
        {"function f() { return var }", "Syntax error "},
        {"function f(a b) {}", "Missing semicolon"},
        {"function f(1) {}", "Syntax error "},
        {"function f() x", "Syntax error "},
        {"function f() { break }", "Nimbro - JavaScript Error"},
    };
    for (const Case& k : cases) {
        // Message() reads box 0, so the box of the row before has to go first.
        boxes.clear();
        EXPECT_EQ(Compile(k.source), "#error") << k.source;
        EXPECT_EQ(Message(), k.message) << k.source;
        EXPECT_EQ(boxes.size(), 1u) << k.source;
    }
}

// A statement that cannot begin is skipped without a message: the compile
// goes on behind its first token.
TEST_F(Parser, AnUnparsableTokenIsSkipped) {
    // The stray ")" leaves no cells, not even a 677. This holds where an outer statement would
    // start; inside a block or as the body of an if, the same token is an error, as "{ ) }" and
    // "if (a) )" in Messages show.
    EXPECT_EQ(Compile(") a = 1"), "a 1 619 677 681 end");
    EXPECT_EQ(Compile("a = 1; ] b = 2"), "a 1 619 677 b 2 619 677 681 end");
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// Deep nesting ends with a message, not with the host's stack.
TEST_F(Parser, NestingIsBounded) {
    // The brackets are balanced, so nothing but the depth can stop this text.
    std::string deep = "x = " + std::string(100000, '(') + "1" + std::string(100000, ')');
    EXPECT_EQ(Compile(deep.c_str()), "#error");
    EXPECT_EQ(Message(), "Too much recursion.");
    boxes.clear();
    // Prefix operators nest without brackets: the operand of each is the rest of the chain.
    std::string unary = "x = " + std::string(100000, '!') + "1";
    EXPECT_EQ(Compile(unary.c_str()), "#error");
    EXPECT_EQ(Message(), "Too much recursion.");
    boxes.clear();
    std::string chain = "x = 1";
    // A flat chain counts as nesting too, as each || takes all that follows it as its right
    // operand; 20000 links are over the limit.
    for (int i = 0; i < 20000; i++) chain += " || 1";
    EXPECT_EQ(Compile(chain.c_str()), "#error");
    EXPECT_EQ(Message(), "Too much recursion.");
    boxes.clear();
    // Blocks reach the limit through statements, where the texts above reach it through
    // expressions.
    std::string blocks = std::string(50000, '{') + std::string(50000, '}');
    EXPECT_EQ(Compile(blocks.c_str()), "#error");
    EXPECT_EQ(Message(), "Too much recursion.");
    // What real pages nest still compiles.
    boxes.clear();
    // Sixty levels stay within the limit, and the brackets leave no trace in the cells.
    std::string fine = "x = " + std::string(60, '(') + "1" + std::string(60, ')');
    EXPECT_EQ(Compile(fine.c_str()), "x 1 619 677 681 end");
    EXPECT_TRUE(boxes.empty());
}

// A function statement becomes a compiled function on the window at once,
// with a prototype of its name pointing back; its body ends with a return
// of undefined.
TEST_F(Parser, FunctionStatementsGoOnTheWindow) {
    // The function's code is not among the unit's cells: only the closing 681 is left. Compile has
    // freed that unit before the record is looked at, so the body has to live in a unit of the
    // record's own.
    EXPECT_EQ(Compile("function add(a, b) { return a + b }"), "681 end");
    JsFunctionRecord* r = Function("add");
    // An ASSERT ends the test here, as the lines below read through the pointer.
    ASSERT_NE(r, nullptr);
    // The unary plus turns a field into a plain value: EXPECT_EQ takes its arguments by reference,
    // which a packed field does not allow.
    EXPECT_EQ(+r->marker, -1);
    EXPECT_STREQ(r->name, "add");
    EXPECT_EQ(+r->parameterCount, 2u);
    EXPECT_EQ(Names(r->parameters), "a b");
    EXPECT_EQ(+r->frame, Top());
    ASSERT_NE(r->unit, nullptr);
    EXPECT_EQ(+r->body, r->unit->first);
    // The written return gives "a b 601 658" and its 677. The closing "undefined 658" is added
    // even though this body never gets there; a body without a return relies on it.
    EXPECT_EQ(Cells(r->body), "a b 601 658 677 undefined 658 end");
    JsObject* f = JsFindOwnProperty(Window(), "add")->value;
    EXPECT_EQ(+f->type, JST_FUNCTION_VALUE);
    JsProperty* prototype = JsFindOwnProperty(f, "prototype");
    ASSERT_NE(prototype, nullptr);
    ASSERT_NE(prototype->value, nullptr);
    EXPECT_STREQ(prototype->value->name, "add");
    JsProperty* constructor = JsFindOwnProperty(prototype->value, "constructor");
    ASSERT_NE(constructor, nullptr);
    // The function leads to its prototype, the way JsFindProperty goes, and the prototype leads
    // back to the function.
    EXPECT_EQ(+constructor->value, f);
    // Its prototype got the Object prototype's methods.
    EXPECT_NE(JsFindOwnProperty(prototype->value, "toString"), nullptr);

    EXPECT_EQ(Compile("function f() { var v; return; }"), "681 end");
    r = Function("f");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(+r->parameterCount, 0u);
    // Locals are kept apart from the parameters, whose count stays 0.
    EXPECT_EQ(Names(r->locals), "v");
    // A bare return gives the same "undefined 658" as the added ending, so the pair shows twice.
    // The first 677 belongs to "var v", which has nothing to assign.
    EXPECT_EQ(Cells(r->body), "677 undefined 658 677 undefined 658 end");
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// Only at the outer level: inside a block the word is a plain name.
TEST_F(Parser, FunctionStatementInsideAnIfIsNotRecognised) {
    // The cells are left open here; what counts is that the text compiles and that the window gets
    // no "inner".
    EXPECT_NE(Compile("if (1) { function inner() { x = 1 } }"), "#error");
    EXPECT_EQ(JsFindOwnProperty(Window(), "inner"), nullptr);
    EXPECT_TRUE(boxes.empty()) << boxes[0];
    // Without "(" after its name the compile stops silently.
    EXPECT_EQ(Compile("function g; x = 1"), "#error");
    EXPECT_EQ(JsFindOwnProperty(Window(), "g"), nullptr);
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// What the shapes do when run.
TEST_F(Parser, ShapesRun) {
    struct Case {
        const char* expression;
        const char* value;
    } cases[] = {
        {"1 == 2 == 0", "false"},  // 1 == (2 == 0), not (1 == 2) == 0
        {"1 < 2 & 0", "false"},    // 1 < (2 & 0)
        {"2 * 3 + 4 * 5", "26"},  {"10 - 4 - 3", "3"}, {"1 ? 2 : 3", "2"},
        {"0 ? 2 : 3", "3"},       {"0 || 5", "5"},     {"1 && 0", "0"},
        {"-(2 + 3)", "-5"},       {"!0", "true"},      {"typeof 1", "number"},
    };
    for (const Case& k : cases) EXPECT_EQ(Value(k.expression), k.value) << k.expression;

    // The condition is constant, so the break alone ends the loop, after one round with n at 1.
    EXPECT_TRUE(Run("n = 0; while (true) { n = n + 1; if (n == 1) break }"));
    EXPECT_EQ(Property("n"), "1");
    EXPECT_TRUE(Run("k = 0; for (;;) { k++; if (k == 5) break }"));
    EXPECT_EQ(Property("k"), "5");
    EXPECT_TRUE(
        Run("t = 0; for (i = 0; i < 3; i++) { for (j = 0; j < 10; j++) { if (j == 2) break; t++ } "
            "if (i == 1) continue; t = t + 10 }"));
    // The inner loop adds 2 in each round of i, as it stops at j == 2. Round 0 gives 2 + 10 = 12,
    // round 1 gives 14 and skips the 10 through continue, round 2 gives 16 + 10 = 26. A break that
    // left the outer loop as well would end at 2.
    EXPECT_EQ(Property("t"), "26");
    // The arguments are evaluated before the callee is looked up.
    EXPECT_TRUE(
        RunScript("function h(a, b) { return \"h\" + a + b }\n"
                  "function f(a, b) { return \"f\" + a + b }\n"
                  "function g(x) { f = h; return x }\n"
                  "r = f(g(1), 2)"));
    // g(1) runs while the arguments are evaluated and puts h into f, so the call finds h and gives
    // "h" + 1 + 2. Looking f up first would give "f12".
    EXPECT_EQ(Property("r"), "h12");
    // The call through new has the new object as this, so x lands on p and not on the window.
    EXPECT_TRUE(RunScript("function Point(x) { this.x = x }\np = new Point(7)"));
    EXPECT_EQ(Value("p.x"), "7");
    EXPECT_EQ(Value("typeof Point"), "function");
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

}  // namespace
