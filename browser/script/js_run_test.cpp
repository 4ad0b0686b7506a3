// The interpreter through scripts: every operation's value, the special
// numbers, equality and order, typeof, calls and recursion, construction,
// with-blocks and the scope order, handlers' results, the errors a run
// stops with, and its time bound on the machine's clock.
#include <string>
#include <vector>

#include "js_fixture.h"
#include "pc/pctest.h"
#include "vu_dos.h"

namespace {

// Runs small scripts through the fixture's page and checks the text of the results, the window's
// properties and the message boxes left behind. Expression tables go through one helper that also
// requires that no box appeared, while the error tests compare the whole box list, so an
// additional message fails them too. Scripts within one test share the page: globals and functions
// set by an earlier run are read by later ones, so the order of the steps matters. Further down,
// small native functions are defined on the window so that script can nest host calls or move the
// test clock.
struct Interpreter : JsTest {};

struct Case {
    const char* expression;
    // The result as text, so a number 12 and a string "12" look the same in these tables.
    const char* value;
};

// The cases are run in order on one page, and a failing one does not stop the rest. The first box
// is streamed only when the check fails, which means the list has an entry by then, so front() is
// not reached on an empty list.
void ExpectValues(JsPage& page, const std::vector<Case>& cases) {
    for (const Case& c : cases) EXPECT_EQ(page.Value(c.expression), c.value) << c.expression;
    EXPECT_TRUE(page.boxes.empty()) << page.boxes.front();
}

TEST_F(Interpreter, Arithmetic) {
    // With "+", undefined is joined as text ("undefined1") while null counts as 0 and true as 1.
    // One string operand turns the sum into a join from that point on, left to right: "a" + 1 + 2
    // is "a12", but 1 + 2 + "a" adds first and gives "3a". The other operators convert strings to
    // numbers, and text that is no number gives NaN. The remainder takes the sign of the dividend.
    ExpectValues(*this, {
                            {"1 + 2", "3"},
                            {"1 + \"2\"", "12"},
                            {"\"1\" + 2", "12"},
                            {"\"3\" * \"4\"", "12"},
                            {"undefinedName + 1", "undefined1"},
                            {"void 0 + 1", "undefined1"},
                            {"null + 1", "1"},
                            {"1 + true", "2"},
                            {"\"a\" + 1 + 2", "a12"},
                            {"1 + 2 + \"a\"", "3a"},
                            {"2 - \"5\"", "-3"},
                            {"\"a\" - 1", "NaN"},
                            {"10 - 2 - 3", "5"},
                            {"1 + 2 * 3", "7"},
                            {"(1 + 2) * 3", "9"},
                            {"7 / 2", "3.5"},
                            {"7 % 3", "1"},
                            {"-7 % 3", "-1"},
                            {"5.5 % 2", "1.5"},
                            {"1 % 0", "NaN"},
                            {"(1 / 0) % 2", "NaN"},
                            {"(1 / 0) - (1 / 0)", "NaN"},
                            {"(1 / 0) + (-1 / 0)", "NaN"},
                            {"(1 / 0) + 1", "Infinity"},
                            {"(1 / 0) * -1", "-Infinity"},
                            {"0 * (1 / 0)", "NaN"},
                            {"-(1 / 0)", "-Infinity"},
                            {"-\"3\"", "-3"},
                            {"-(0 / 0)", "NaN"},
                        });
}

// Division follows IEEE: a zero divisor gives an infinity signed by the
// dividend, NaN for a zero or NaN dividend.
TEST_F(Interpreter, DivisionFollowsIeee) {
    ExpectValues(*this, {
                            {"1 / 0", "Infinity"},
                            {"-1 / 0", "-Infinity"},
                            {"0 / 0", "NaN"},
                            {"(0 / 0) / 0", "NaN"},
                            {"(-1 / 0) / 0", "-Infinity"},
                            {"(1 / 0) / 0", "Infinity"},
                            {"1 / (1 / 0)", "0"},
                            {"(1 / 0) / (1 / 0)", "NaN"},
                            {"6 / 3", "2"},
                        });
}

TEST_F(Interpreter, BitwiseAndShifts) {
    // Shift counts are taken modulo 32, so 1 << 33 shifts by 1 and gives 2. Operands wrap to 32
    // bits: 4294967297 is 2^32 + 1 and becomes 1. The result of >>> is shown as a signed number,
    // hence -1 >>> 0 stays -1, while one shift clears the top bit and gives 2147483647. NaN or an
    // infinity as an operand makes the result NaN instead of counting as 0.
    ExpectValues(*this, {
                            {"6 & 3", "2"},
                            {"6 | 3", "7"},
                            {"6 ^ 3", "5"},
                            {"~5", "-6"},
                            {"1 << 3", "8"},
                            {"1 << 33", "2"},
                            {"-16 >> 2", "-4"},
                            {"-1 >>> 0", "-1"},
                            {"-1 >>> 1", "2147483647"},
                            {"-16 >>> 28", "15"},
                            {"4294967297 | 0", "1"},
                            {"(1 / 0) & 1", "NaN"},
                            {"1 << (0 / 0)", "NaN"},
                            {"\"12\" & 10", "8"},
                        });
}

TEST_F(Interpreter, EqualityAndOrder) {
    // Two separate objects with equal content: o == p has to be false because objects compare by
    // identity.
    ASSERT_TRUE(Run("o = new Object(); p = new Object()"));
    // Two strings are ordered as text, so "10" comes before "9"; as soon as one side is a number
    // both are compared as numbers, and 10 < "9" is false. An undeclared name reads as undefined
    // and equals null, but null does not equal 0 although null < 1 holds. Every order comparison
    // with NaN here is false, also >= with itself. The last row expects false, which is what comes
    // out when & is applied before <.
    ExpectValues(*this, {
                            {"1 == 1", "true"},
                            {"1 == \"1\"", "true"},
                            {"\"a\" == \"a\"", "true"},
                            {"\"a\" == \"b\"", "false"},
                            {"(0 / 0) == (0 / 0)", "false"},
                            {"(0 / 0) != (0 / 0)", "true"},
                            {"null == undefinedName", "true"},
                            {"null == 0", "false"},
                            {"true == 1", "true"},
                            {"(1 / 0) == (1 / 0)", "true"},
                            {"(1 / 0) == (-1 / 0)", "false"},
                            {"o == o", "true"},
                            {"o == p", "false"},
                            {"1 != 2", "true"},
                            {"\"10\" < \"9\"", "true"},
                            {"10 < \"9\"", "false"},
                            {"2 > 1", "true"},
                            {"1 >= 1", "true"},
                            {"1 <= 0", "false"},
                            {"\"b\" > \"a\"", "true"},
                            {"\"ab\" >= \"ab\"", "true"},
                            {"null < 1", "true"},
                            {"(0 / 0) < 1", "false"},
                            {"(0 / 0) >= (0 / 0)", "false"},
                            {"(1 / 0) > 1e308", "true"},
                            {"(-1 / 0) < -1e308", "true"},
                            {"(1 / 0) >= (1 / 0)", "true"},
                            {"1 < 2 & 0", "false"},
                        });
}

TEST_F(Interpreter, LogicalAndConditional) {
    // || and && yield the operand that decided the outcome, not a boolean: 0 || "x" is "x", and 0
    // && 1 is the 0 itself.
    ExpectValues(*this, {
                            {"0 || \"x\"", "x"},
                            {"\"y\" || 0", "y"},
                            {"1 && 2", "2"},
                            {"0 && 1", "0"},
                            {"!0", "true"},
                            {"!\"a\"", "false"},
                            {"!\"\"", "true"},
                            {"1 ? 2 : 3", "2"},
                            {"0 ? 2 : 3", "3"},
                        });
}

TEST_F(Interpreter, AssignmentsAndIncrements) {
    struct Step {
        const char* script;
        const char* name;
        const char* value;
    };
    // Each step works on what the previous ones left, so rows cannot be moved or dropped alone. x
    // runs 5, 7, 4, 24, 6, 2, 16, 8, 11, 10, 5. For -8 >>> 1 the bits FFFFFFF8 become 7FFFFFFC,
    // which is 2147483644. i goes from 5 to 6 with i++ (j keeps the old 5), to 7 with ++i, and
    // back to 5 through i-- and --i. An increment of null gives NaN, unlike null + 1, which is 1.
    const Step steps[] = {
        {"x = 5", "x", "5"},
        {"x += 2", "x", "7"},
        {"x -= 3", "x", "4"},
        {"x *= 6", "x", "24"},
        {"x /= 4", "x", "6"},
        {"x %= 4", "x", "2"},
        {"x <<= 3", "x", "16"},
        {"x >>= 1", "x", "8"},
        {"x |= 3", "x", "11"},
        {"x &= 14", "x", "10"},
        {"x ^= 15", "x", "5"},
        {"x = -8", "x", "-8"},
        {"x >>>= 1", "x", "2147483644"},
        {"s = \"a\"", "s", "a"},
        {"s += 1", "s", "a1"},
        {"i = 5; j = i++", "j", "5"},
        {"k = i", "k", "6"},
        {"j = ++i", "j", "7"},
        {"j = i--", "j", "7"},
        {"j = --i", "j", "5"},
        {"y = z = 3", "y", "3"},
        {"n = \"4\"; n++", "n", "5"},
        {"q = null; q++", "q", "NaN"},
        {"u = void 0; u++", "u", "NaN"},
    };
    // The property is read back from the window in a separate step, so the check covers the store
    // and not just the value the expression yields.
    for (const Step& s : steps) {
        EXPECT_TRUE(Run(s.script)) << s.script;
        EXPECT_EQ(Property(s.name), s.value) << s.script;
    }
    EXPECT_EQ(Value("w = 9"), "9");  // an assignment yields the stored value
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Interpreter, TypeofNamesTheKind) {
    ASSERT_TRUE(Run("function f() { return 1 }"));
    // A declared function reports "function", but one made with new Function reports "object", the
    // same as null and plain objects.
    ExpectValues(*this, {
                            {"typeof 1", "number"},
                            {"typeof \"a\"", "string"},
                            {"typeof true", "boolean"},
                            {"typeof void 0", "undefined"},
                            {"typeof null", "object"},
                            {"typeof new Object()", "object"},
                            {"typeof f", "function"},
                            {"typeof new Function(\"return 1\")", "object"},
                        });
}

// An empty key is a key like any other.
TEST_F(Interpreter, EmptyKey) {
    ASSERT_TRUE(Run("o = new Object(); o[\"\"] = 5"));
    EXPECT_EQ(Value("o[\"\"]"), "5");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Interpreter, MembersIndexesAndForIn) {
    // The property set with the number 3 is later read as o[1 + 2] and as o["3"]: an index names a
    // property by its text, so all three forms reach the same one.
    ASSERT_TRUE(Run("o = new Object(); o.a = 1; o[\"b\"] = 2; o[3] = \"c\"; k = \"a\""));
    ExpectValues(*this, {
                            {"o.a", "1"},
                            {"o[\"a\"]", "1"},
                            {"o[k]", "1"},
                            {"o.b", "2"},
                            {"o[1 + 2]", "c"},
                            {"o[\"3\"]", "c"},
                            {"o.missing", "undefined"},
                        });
    // The walk's order is left open. Each of the three names is one character long, so a length of
    // 3 together with finding "a", "b" and "3" proves that each was visited exactly once.
    ASSERT_TRUE(Run("names = \"\"; for (n in o) names = names + n"));
    const std::string names = Property("names");
    EXPECT_EQ(names.size(), 3u) << names;
    for (const char* n : {"a", "b", "3"}) EXPECT_NE(names.find(n), std::string::npos) << names;
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Interpreter, LoopsAndBreaks) {
    // The break at 5 leaves 0 + 1 + 2 + 3 + 4 = 10.
    ASSERT_TRUE(Run("t = 0; for (i = 0; i < 10; i++) { if (i == 5) break; t += i }"));
    EXPECT_EQ(Property("t"), "10");
    // continue skips the odd values, which leaves 2 + 4 + 6 + 8 + 10 = 30. i is raised before the
    // test, so skipping cannot stall the loop.
    ASSERT_TRUE(Run("t = 0; i = 0; while (i < 10) { i++; if (i % 2) continue; t += i }"));
    EXPECT_EQ(Property("t"), "30");
    // With no condition in the for, only the break ends it: t is raised for i = 0 to 3, giving 4.
    ASSERT_TRUE(Run("t = 0; for (i = 0; ; i++) { if (i > 3) break; t++ }"));
    EXPECT_EQ(Property("t"), "4");
    EXPECT_TRUE(boxes.empty());
}

// Each activation sees its own arguments; after a call returns the caller
// sees its own again, also parameters swapped through a recursive call.
TEST_F(Interpreter, RecursionKeepsEachActivation) {
    // The left operand n is read before the recursive call and must still hold this activation's
    // value when the product is made; the next function reads n only after the call came back.
    ASSERT_TRUE(Run("function fact(n) { if (n <= 1) return 1; return n * fact(n - 1) }"));
    ASSERT_TRUE(Run("function after(n) { if (n > 0) after(n - 1); return n }"));
    // count(2, 10) goes down through (1, 11) and (0, 12), yet the outermost call must still report
    // its own 2:10:2, through arguments as well as through the named parameter.
    ASSERT_TRUE(
        Run("function count(a, b) { if (a > 0) count(a - 1, b + 1); "
            "return arguments[0] + \":\" + b + \":\" + arguments.length }"));
    // Both arguments have to be evaluated before either parameter is bound. swap(1, 2, 1) calls
    // swap(2, 1, 0) and gives "21"; if a were overwritten first, b would pick up the new a and the
    // result would be "22". With a depth of 2 the values are swapped back to "12".
    ASSERT_TRUE(
        Run("function swap(a, b, d) { if (d > 0) return swap(b, a, d - 1); "
            "return a + \"\" + b }"));
    // caller must name the function whose call is running at that moment, so the comparison holds
    // only when who is entered from outer.
    ASSERT_TRUE(
        Run("function who() { return who.caller == outer } "
            "function outer() { return who() }"));
    ExpectValues(*this, {
                            {"fact(5)", "120"},
                            {"after(3)", "3"},
                            {"count(2, 10)", "2:10:2"},
                            {"swap(1, 2, 1)", "21"},
                            {"swap(1, 2, 2)", "12"},
                            {"outer()", "true"},
                        });
}

TEST_F(Interpreter, CallsAndConstruction) {
    ASSERT_TRUE(
        Run("function Point(x, y) { this.x = x; this.y = y } "
            "function show() { return this.x + \",\" + this.y } "
            "function none() { }"));
    // show is placed on the prototype before the object is made, and the call p.show() has to find
    // it there while this is still p.
    ASSERT_TRUE(Run("Point.prototype.show = show; p = new Point(1, 2)"));
    // An array of three unset elements prints as two commas. The constructor may be a plain name,
    // a member of the window or, below, a property holding Array under another name.
    ExpectValues(*this, {
                            {"p.x", "1"},
                            {"p.show()", "1,2"},
                            {"typeof p", "object"},
                            {"none()", "undefined"},
                            {"(new Point(3, 4)).y", "4"},
                            {"new Object(5) + 1", "6"},
                            {"new Array(3)", ",,"},
                            {"new window.Array(3)", ",,"},
                        });
    ASSERT_TRUE(Run("o = new Object(); o.P = Array"));
    EXPECT_EQ(Value("new o.P(2)"), ",");
    // The last argument is the body and those before it are parameter names, so f(6, 7) gives 42.
    ASSERT_TRUE(Run("f = new Function(\"a\", \"b\", \"return a * b\")"));
    EXPECT_EQ(Value("f(6, 7)"), "42");
}

// A name is found in the newest with-object, then on the window; after the
// block it resolves on the window again. Inside a function the caller's
// with-objects are not seen.
TEST_F(Interpreter, WithBlocksAndScopeOrder) {
    // seen() is called while o is on the scope chain and still has to read the window's v. in1 and
    // inner are not members of o, so assigning them inside the block lands on the window, where
    // the checks look for them.
    ASSERT_TRUE(
        Run("v = \"window\"; o = new Object(); o.v = \"o\"; in1 = \"\"; "
            "function seen() { return v } "
            "with (o) { in1 = v; inner = seen() } after = v"));
    EXPECT_EQ(Property("in1"), "o");
    EXPECT_EQ(Property("inner"), "window");
    EXPECT_EQ(Property("after"), "window");
    // w is found in the inner object b; v is missing there, so the search goes on outwards to a
    // and does not jump to the window's v.
    ASSERT_TRUE(
        Run("a = new Object(); a.v = \"a\"; b = new Object(); b.w = \"b\"; "
            "with (a) { with (b) { r1 = v + w } }"));
    EXPECT_EQ(Property("r1"), "ab");
    // Inside a function its own members come before the window.
    ASSERT_TRUE(Run("function own(v) { return v } r2 = own(\"param\")"));
    EXPECT_EQ(Property("r2"), "param");
    EXPECT_TRUE(boxes.empty());
}

// Operands stay while the other side's conversion runs script (its
// statement ends collect): a fresh value of a property read included.
TEST_F(Interpreter, OperandsOutliveAConversion) {
    // The 400 rounds give each conversion many statement ends, and so many chances to collect,
    // while the other operand is held only by the running operation. V returns 3, the length of
    // "abc", and T returns "abd", which sorts after "abc"; a lost or reused operand would change
    // the outcomes.
    ASSERT_TRUE(
        Run("function V() { var i = 0; while (i < 400) { i = i + 1 } return 3 } "
            "function T() { var i = 0; while (i < 400) { i = i + 1 } return \"abd\" } "
            "o = new Object(); o.valueOf = V; p = new Object(); p.toString = T; "
            "s = \"abc\""));
    ExpectValues(*this, {
                            {"o == s.length", "true"},
                            {"o != s.length", "false"},
                            {"o < s.length + 1", "true"},
                            {"o + s.length", "6"},
                            {"p > s.substring(0, 3)", "true"},
                        });
}

// A page's second script element declaring a name with var keeps the value
// the first gave it.
TEST_F(Interpreter, RedeclaredGlobalKeepsItsValue) {
    ASSERT_TRUE(RunScript("var x = 5; function f() { return 1 }"));
    ASSERT_TRUE(RunScript("var x; var f; var y; __v = \"\" + x + f() + y"));
    EXPECT_EQ(Property("__v"), "51undefined");
    EXPECT_TRUE(boxes.empty());
}

// A handler's result through JsCallMethodByName: false 0, true 1, no return
// 999, a number truncated.
TEST_F(Interpreter, HandlerResults) {
    ASSERT_TRUE(
        Run("o = new Object(); "
            "function no() { return false } function yes() { return true } "
            "function nothing() { } function num() { return 7.9 }"));
    JsObject* o = nullptr;
    // The second half of the condition matters: the lookup can succeed and still hand back no
    // object.
    ASSERT_TRUE(JsGetProperty(Context(), Window(), "o", &o) && o);
    struct Row {
        const char* function;
        int32_t result;
    };
    for (const Row& r : {Row{"no", 0}, Row{"yes", 1}, Row{"nothing", 999}, Row{"num", 7}}) {
        ASSERT_TRUE(Run(std::string("o.onclick = ") + r.function));
        // -5 is none of the expected results, so a call that leaves the result untouched is
        // noticed.
        int32_t result = -5;
        // The script stores the handler as onclick while the call asks for onClick: the lookup has
        // to work across this difference in case.
        EXPECT_TRUE(JsCallMethodByName(Top(), o, "onClick", &result)) << r.function;
        EXPECT_EQ(result, r.result) << r.function;
    }
    EXPECT_TRUE(boxes.empty());
}

struct ErrorCase {
    const char* source;
    // The complete text of the one box the run may show.
    const char* box;
};

TEST_F(Interpreter, ErrorsEndTheRun) {
    // The message repeats the expression as the script wrote it: a variable holding null is told
    // by its name, the literal as null. An undeclared name gives the same kind of message on a
    // property access as one holding undefined.
    const ErrorCase cases[] = {
        {"null.x", "null has no properties."},
        {"y.z = 1", "y has no properties."},
        {"u = void 0; u[1]", "u has no properties."},
        {"n = null; n.m = 2", "n has no properties."},
        {"f()", "f is not a function."},
        {"x1 = 1; x1()", "x1 is not a function."},
        {"new nothingHere()", "nothingHere is not a function."},
        {"with (null) { a = 1 }", "null has no properties."},
    };
    for (const ErrorCase& c : cases) {
        // Boxes pile up over runs, so the list is emptied first; otherwise the comparison would
        // include the message of the previous case.
        boxes.clear();
        EXPECT_FALSE(Run(c.source)) << c.source;
        EXPECT_EQ(boxes, (std::vector<std::string>{c.box})) << c.source;
    }
    boxes.clear();
    EXPECT_EQ(Value("2 * 3"), "6");  // the page goes on
}

// A missing component of a dotted path is told and the path fails; it never
// reads the window in its place.
TEST_F(Interpreter, MissingPathComponentFails) {
    ASSERT_TRUE(Run("top1 = new Object(); top1.inner = new Object(); top1.inner.leaf = 5"));
    EXPECT_EQ(Property("top1"), "[object Object]");
    // The path is given in full from "window" on. The result is then turned into text by the
    // engine's own conversion, where 1 means success.
    JsObject* value = JsResolveName(Context(), "window.top1.inner.leaf");
    ASSERT_NE(value, nullptr);
    const char* text = nullptr;
    ASSERT_EQ(JsToString(Context(), value, &text), 1u);
    EXPECT_STREQ(text, "5");
    EXPECT_TRUE(boxes.empty());

    JsObject* object = nullptr;
    const char* last = nullptr;
    EXPECT_FALSE(JsResolvePath(Context(), "window.nothere.leaf", &object, &last));
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(JsResolveName(Context(), "window.top1.gone.leaf"), nullptr);
    // Each failing path tells one box, with the bare name of the component that was missing. The
    // walk stops there, so leaf is never complained about.
    EXPECT_EQ(boxes, (std::vector<std::string>{"nothere is not defined.", "gone is not defined."}));
}

// Script recursion ends on the bounded evaluation stack; nothing is left
// open: a later call of the same function works.
TEST_F(Interpreter, DeepRecursionEndsWithStackOverflow) {
    // The "+ 1" after the call leaves work pending in each activation, so the calls have to stack
    // up. The second function has the same shape but ends, which shows afterwards that ordinary
    // recursion still works.
    ASSERT_TRUE(
        Run("function down(n) { return down(n + 1) + 1 } "
            "function ok(n) { if (n == 0) return 0; return ok(n - 1) + 1 }"));
    EXPECT_FALSE(Run("down(0)"));
    EXPECT_EQ(boxes, (std::vector<std::string>{"Stack overflow."}));
    boxes.clear();
    EXPECT_EQ(Value("ok(20)"), "20");
    EXPECT_TRUE(boxes.empty());
}

// A native method that runs script: its nesting is bounded.
uint32_t CallArgument(JsContext* context, JsObject*, uint32_t, JsObject* arguments,
                      JsObject** out) {
    JsObject* function = nullptr;
    if (JsGetArg(context, arguments, 0, &function) != 1 || !function) return JSE_MISSING_ARGUMENT;
    // A failed call and a call without a value both end as an error code. The test below allows
    // just one box for the whole nest, so handing that code up through the levels must not add
    // further messages.
    return JsCallFunction(context, nullptr, function, nullptr, 0, out) && *out ? 1 : JSE_GENERIC;
}

// Runs the object's onclick handler from native code and returns its integer result to script,
// giving a second way to nest script inside a native call.
uint32_t FireClick(JsContext* context, JsObject*, uint32_t, JsObject* arguments, JsObject** out) {
    JsObject* object = nullptr;
    if (JsGetArg(context, arguments, 0, &object) != 1 || !object) return JSE_MISSING_ARGUMENT;
    int32_t result = -1;
    if (!JsCallMethodByName(context->frame, object, "onclick", &result)) {
        *out = nullptr;
        return 1;  // the nested run told its failure
    }
    *out = JsNewNumber(result, 0);
    return 1;
}

TEST_F(Interpreter, NativeNestingEndsWithTooMuchRecursion) {
    ASSERT_NE(JsDefineMethod(Context(), Window(), "callIt", JSM_OWN, CallArgument), nullptr);
    ASSERT_NE(JsDefineMethod(Context(), Window(), "fire", JSM_OWN, FireClick), nullptr);
    // Three routes into nested runs are tried: a function called from native code, a handler fired
    // by name, and eval. Each recurses without end and must stop at the nesting bound with the
    // same single message, not with the evaluation stack's overflow.
    const ErrorCase cases[] = {
        {"function again() { return callIt(again) } again()", "Too much recursion."},
        {"o = new Object(); function click() { return fire(this) } o.onclick = click; fire(o)",
         "Too much recursion."},
        {"function ev() { return eval(\"ev()\") } ev()", "Too much recursion."},
    };
    for (const ErrorCase& c : cases) {
        boxes.clear();
        EXPECT_FALSE(Run(c.source)) << c.source;
        EXPECT_EQ(boxes, (std::vector<std::string>{c.box})) << c.source;
    }
    boxes.clear();
    // The depth must have been counted back down after the failures: one more nested call
    // succeeds.
    EXPECT_EQ(Value("callIt(new Function(\"return 4\"))"), "4");
    EXPECT_TRUE(boxes.empty());
}

// The progress tick comes every javascriptgarbage steps of a run (without a
// main window there is no field to swing: the count still moves).
TEST_F(Interpreter, ProgressTicksEveryGarbageSteps) {
    const char* loop = "i = 0; while (i < 2000) { t = i * 2; i++ }";
    uint32_t ticks[2];
    const int32_t settings[2] = {100, 25};
    for (int k = 0; k < 2; k++) {
        g_Settings.javascriptgarbage = settings[k];
        // The counter is not set back for a run, so only its growth across the run is measured.
        const uint32_t before = g_Js.ticks;
        ASSERT_TRUE(Run(loop));
        ticks[k] = g_Js.ticks - before;
    }
    EXPECT_GT(ticks[0], 100u);  // some 20000 steps
    // The loop is identical in both runs and 25 is a quarter of 100, so four times as many ticks
    // are due, with one tick of slack either way.
    EXPECT_GE(ticks[1], 4 * ticks[0] - 1);
    EXPECT_LE(ticks[1], 4 * ticks[0] + 1);
    EXPECT_TRUE(boxes.empty());
}

// Lets a script move the test machine's clock forward by a number of milliseconds; anything but a
// finite number is refused as a missing argument.
uint32_t Advance(JsContext* context, JsObject*, uint32_t, JsObject* arguments, JsObject** out) {
    double ms = 0;
    if (JsGetArgNumber(context, arguments, 0, &ms) != JSV_FINITE) return JSE_MISSING_ARGUMENT;
    PcTestAdvanceClock((uint32_t)ms);
    *out = JsNewUndefined();
    return 1;
}

// A run past the time bound (on the machine's clock, read every so many
// cells) ends; the next script runs. An honest long loop on a test machine,
// whose clock moves a step with each read, is not cut short.
TEST_F(Interpreter, LongRunEndsAtTheTimeBound) {
    ASSERT_NE(JsDefineMethod(Context(), Window(), "advance", JSM_OWN, Advance), nullptr);
    // Every round adds 500 ms, so the endless loop reaches the bound after few rounds.
    EXPECT_FALSE(Run("n = 0; while (1) { advance(500); n++ }"));
    EXPECT_EQ(boxes, (std::vector<std::string>{"A script ran too long and was stopped."}));
    // At least JS_RUN_LIMIT_MS / 500 rounds must have been finished, which proves the run was not
    // stopped early. More are allowed, since the clock is not read in each cell.
    EXPECT_GE(atoi(Property("n").c_str()), (int)(JS_RUN_LIMIT_MS / 500));
    boxes.clear();
    EXPECT_TRUE(Run("i = 0; while (i < 500000) { t = i * 2; i++ }"));
    EXPECT_EQ(Property("i"), "500000");
    // Under the bound a run goes on, also across midnight.
    DateTimeRec dt = {};
    // The present date is read first and only the time of day replaced, so the record set back is
    // complete.
    VuGetDateTime(&dt);
    dt.hours = 23;
    dt.minutes = 59;
    dt.seconds = 55;
    dt.hundredths = 0;
    VuSetDateTime(&dt);
    // The jump of 10 seconds from 23:59:55 wraps the time of day to about 00:00:05. A plain
    // difference of the two readings would be negative, or huge when unsigned, and end the run.
    // The jump comes halfway, so the clock is read on both sides of midnight.
    EXPECT_TRUE(Run("m = 0; while (m < 30000) { if (m == 15000) advance(10000); m++ }"));
    EXPECT_EQ(Property("m"), "30000");
    EXPECT_TRUE(boxes.empty());
}

}  // namespace
