// Programs for the page-script engine generated from the input (a grammar
// walked by its bytes), compiled and run on the top frame of a page view:
// global values, up to three function statements that call only those
// before them and a recursive one whose depth the input gives, then
// statements of every kind the engine knows (assignments, if, for, while,
// for-in, with, break, continue, member and index stores, calls of the
// classes' methods and the global functions, eval of generated texts, new
// of the classes). The statements are bounded in number and every loop in
// its count (and all loops together by one guard), so each program ends.
// Errors show their message box, which is answered. A program run twice
// from its own start leaves the same values (read back through a string)
// and the same number of objects on the global list, unless it met the
// heap bound; once the frame's script state is released no object is left
// and the heap is as it was before the frame got its window object.
#include <pc/pctest.h>
#include <sanitizer/allocator_interface.h>
#include <sanitizer/lsan_interface.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "br_settings.h"
#include "doc_frame.h"
#include "fuzz_heap.h"
#include "fuzz_page.h"
#include "fuzz_util.h"
#include "js.h"
#include "js_test_box.h"
#include "vu_keyboard.h"
#include "vu_msgbox.h"
#include "vu_queue.h"
#include "vu_window.h"
#include "vu_words.h"

namespace {

AnchorBlock* g_anchor;

// ---- the generator ----

struct Gen {
    const uint8_t* p;
    const uint8_t* end;
    std::string out;
    int budget = 48;    // statements left
    int loopDepth = 0;  // loops around the statement being made
    int function = -1;  // the function being made (-1: the program)
    int functions = 0;  // functions made so far (callable ones)
    int counters = 0;   // loop counters in use

    uint8_t Byte() { return p < end ? *p++ : 0; }
    int Pick(int n) { return Byte() % n; }

    std::string Var() { return "v" + std::to_string(Pick(8)); }
    std::string Prop() { return "p" + std::to_string(Pick(4)); }

    std::string Literal() {
        static const char* const numbers[] = {"0",    "1",          "-1",         "2",   "7",
                                              "10",   "255",        "2147483647", "08",  "010",
                                              "0x1F", "4294967296", "0.5",        "1e3", "65536"};
        static const char* const texts[] = {"\"\"",      "\"a\"",    "\"abc\"",  "\"1\"",
                                            "\"08\"",    "\"0x1F\"", "\" 12 \"", "\"a,b,,c\"",
                                            "\"%41%4\"", "\"<b>\"",  "\"x y\"",  "\"\\101\\n\""};
        switch (Pick(4)) {
            case 0: return numbers[Pick(sizeof numbers / sizeof *numbers)];
            case 1: return texts[Pick(sizeof texts / sizeof *texts)];
            case 2: return Pick(2) ? "true" : "false";
            default: return Pick(2) ? "null" : "undefined";
        }
    }

    // A text for eval: numbers, the values and operators, no quotes.
    std::string EvalText(int depth) {
        if (depth <= 0 || Pick(3) == 0) return Pick(2) ? Var() : std::to_string(Pick(100));
        static const char* const ops[] = {"+", "-", "*", "%", "<", "==", "&"};
        return "(" + EvalText(depth - 1) + ops[Pick(7)] + EvalText(depth - 1) + ")";
    }

    std::string Expr(int depth) {
        if (depth <= 0) return Pick(2) ? Literal() : Var();
        const int d = depth - 1;
        switch (Pick(16)) {
            case 0: return Literal();
            case 1: return Var();
            case 2: {
                static const char* const ops[] = {"+",  "-",  "*",  "/",   "%",  "&",  "|",
                                                  "^",  "<<", ">>", ">>>", "==", "!=", "<",
                                                  "<=", ">",  ">=", "&&",  "||"};
                return "(" + Expr(d) + " " + ops[Pick(19)] + " " + Expr(d) + ")";
            }
            case 3: {
                static const char* const ops[] = {"-", "!", "~", "typeof ", "void "};
                return "(" + std::string(ops[Pick(5)]) + "(" + Expr(d) + "))";
            }
            case 4: return "(" + Expr(d) + " ? " + Expr(d) + " : " + Expr(d) + ")";
            case 5:
                if (function > 0 || (function < 0 && functions > 0)) {
                    const int limit = function < 0 ? functions : function;
                    return "f" + std::to_string(Pick(limit)) + "(" + Expr(d) + ", " + Expr(d) + ")";
                }
                return "rec(" + std::to_string(Pick(40)) + ")";
            case 6: {
                const std::string self = "(" + Expr(d) + ")";
                switch (Pick(12)) {
                    case 0: return self + ".toString()";
                    case 1: return self + ".charAt(" + Expr(d) + ")";
                    case 2: return self + ".indexOf(" + Expr(d) + ")";
                    case 3: return self + ".lastIndexOf(" + Expr(d) + ")";
                    case 4: return self + ".substring(" + Expr(d) + ", " + Expr(d) + ")";
                    case 5: return self + ".substr(" + Expr(d) + ")";
                    case 6: return self + ".split(" + Expr(d) + ")";
                    case 7: return self + ".length";
                    case 8: return self + ".toUpperCase()";
                    case 9: return self + ".join(" + Expr(d) + ")";
                    case 10: return self + ".valueOf()";
                    default: return self + ".toString(" + Expr(d) + ")";
                }
            }
            case 7:
                switch (Pick(8)) {
                    case 0: return "new Array(" + Expr(d) + ", " + Expr(d) + ")";
                    case 1: return "new Array(" + Expr(d) + ")";
                    case 2: return "new Object()";
                    case 3: return "new String(" + Expr(d) + ")";
                    case 4: return "new Number(" + Expr(d) + ")";
                    case 5: return "new Boolean(" + Expr(d) + ")";
                    case 6: return "new Function(\"a\", \"return a + 1\")";
                    default: return "new Array()";
                }
            case 8: {
                static const char* const fns[] = {"parseInt", "parseFloat", "escape",
                                                  "unescape", "isNaN",      "String",
                                                  "Number",   "Boolean",    "parseInt"};
                const int f = Pick(9);
                if (f == 8) return "parseInt(" + Expr(d) + ", " + Expr(d) + ")";
                return std::string(fns[f]) + "(" + Expr(d) + ")";
            }
            case 9: return "eval(\"" + EvalText(2) + "\")";
            case 10: return Var() + "." + Prop();
            case 11: return Var() + "[" + Expr(d) + "]";
            case 12: return "(" + Var() + " = " + Expr(d) + ")";
            case 13: return Pick(2) ? Var() + "++" : "--" + Var();
            case 14: return "(" + Expr(d) + ", " + Expr(d) + ")";
            default: return Var();
        }
    }

    std::string Block(int n) {
        std::string s = "{\n";
        for (int i = 0; i < n && budget > 0; i++) s += Stmt();
        return s + "}\n";
    }
    // A loop's body: the guard first.
    std::string Guarded(int n) { return "{\nif (G++ > 400) break;\n" + Block(n) + "}\n"; }

    std::string Stmt() {
        if (budget <= 0) return ";\n";
        budget--;
        const int d = 3;
        switch (Pick(14)) {
            case 0: return Var() + " = " + Expr(d) + ";\n";
            case 1: {
                static const char* const ops[] = {
                    "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "<<=", ">>=", ">>>="};
                return Var() + " " + ops[Pick(11)] + " " + Expr(d) + ";\n";
            }
            case 2: {
                std::string s = "if (" + Expr(d) + ") " + Block(1 + Pick(3));
                if (Pick(2)) s += "else " + Block(1 + Pick(3));
                return s;
            }
            case 3:
            case 4: {
                // The program's counters are names of their own that nothing
                // else stores to; a function's are its locals. Every loop also
                // counts on one guard, so that no program runs long.
                if (loopDepth >= (function < 0 ? 3 : 1)) return Expr(d) + ";\n";
                const std::string c = (function < 0 ? "L" : "c") + std::to_string(counters++);
                const std::string local = function < 0 ? "" : "var ";
                const std::string n = std::to_string(1 + Pick(function < 0 ? 6 : 4));
                loopDepth++;
                std::string s;
                if (Pick(2))
                    s = "for (" + local + c + " = 0; " + c + " < " + n + "; " + c + "++) " +
                        Guarded(1 + Pick(3));
                else
                    s = local + c + " = 0;\nwhile (" + c + " < " + n + ") {\n" + c + "++;\n" +
                        Guarded(1 + Pick(3)) + "}\n";
                loopDepth--;
                counters--;
                return s;
            }
            case 5: {
                if (loopDepth >= 3) return Expr(d) + ";\n";
                loopDepth++;
                const std::string s = "for (var k" + std::to_string(loopDepth) + " in " + Var() +
                                      ") " + Guarded(1 + Pick(2));
                loopDepth--;
                return s;
            }
            case 6: return "with (" + Var() + ") " + Block(1 + Pick(2));
            case 7:
                if (loopDepth) return Pick(2) ? "break;\n" : "continue;\n";
                return Expr(d) + ";\n";
            case 8: return Var() + "." + Prop() + " = " + Expr(d) + ";\n";
            case 9: return Var() + "[" + Expr(d) + "] = " + Expr(d) + ";\n";
            case 10: return Var() + (Pick(2) ? ".sort();\n" : ".reverse();\n");
            case 11:
                if (function >= 0) return "return " + Expr(d) + ";\n";
                return Var() + " = rec(" + std::to_string(Pick(4) * 300) + ");\n";
            default: return Expr(d) + ";\n";
        }
    }

    std::string Program() {
        out =
            "function rec(n) {\n    if (n <= 0) return 0;\n    return rec(n - 1) + 1;\n}\n"
            "var v0 = 0;\nvar v1 = \"s\";\nvar v2 = new Array(3, 1, 2);\nvar v3 = new Object();\n"
            "v3.p0 = 1;\nvar v4 = true;\nG = 0;\nvar v5 = null;\nvar v6 = \"a,b\";\nvar v7 = 7;\n";
        const int count = Pick(4);
        for (function = 0; function < count; function++) {
            out += "function f" + std::to_string(function) + "(a, b) {\nvar t = a;\n";
            const int statements = 1 + Pick(4);
            for (int i = 0; i < statements && budget > 0; i++) out += Stmt();
            out += "return t;\n}\n";
            functions = function + 1;
        }
        function = -1;
        while (budget > 0 && p < end) out += Stmt();
        return out;
    }
};

// ---- the engine on the page view ----

JsContext g_context;
JsContext* Context() {
    g_context = JsContext{};
    g_context.frame = g_TopFrame;
    return &g_context;
}

// A box the engine shows is answered with Enter once it is on top (a timer
// keeps the hook called while it waits); an answered box's title is cleared
// so that a new box under the same handle is told from it.
VuHandle g_answered;
int32_t BoxHook(AnchorBlock*, MessageRec*, uint32_t) {
    const VuHandle top = JsTestBoxToAnswer(g_answered);
    if (!top) return 0;
    g_answered = top;
    JsTestAnswerBox(top);
    return 0;
}

bool Run(const std::string& text) {
    CompileUnit* unit = JsRunText(g_TopFrame, text.c_str());
    if (!unit) return false;
    const bool ok = JsRun(g_TopFrame, unit, nullptr);
    JsFreeCode(g_TopFrame, unit);
    return ok;
}

uint32_t LiveObjects() {
    uint32_t n = 0;
    for (JsObject* o = g_Js.head; o; o = o->next) n++;
    return n;
}

// The program's values as one text, read back from the window.
std::string Digest() {
    if (!Run("__digest = \"\" + typeof v0 + v0 + \"|\" + v1 + \"|\" + typeof v2 + \"|\" + "
             "typeof v3 + \"|\" + v4 + \"|\" + v5 + \"|\" + v6 + \"|\" + v7"))
        return "#failed";
    JsObject* value = nullptr;
    const char* text = nullptr;
    if (!JsGetProperty(Context(), JsWindowOf(g_TopFrame), "__digest", &value) || !value ||
        !JsToString(Context(), value, &text) || !text)
        return "#missing";
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    __lsan_disable();
    HeapWatch::Install();
    g_anchor = FuzzStartPageView();
    g_SettingFlags2 |= SF2_JAVASCRIPT;
    g_Settings.javascriptstacksize = 256;
    g_Settings.javascriptgarbage = 100;
    if (!g_Js.stackSize) g_Js.stackSize = 256;
    if (!g_Js.garbage) g_Js.garbage = 100;
    JsInstall();
    VuSetHook(g_anchor, nullptr, VU_HOOK_INPUT, BoxHook, 0);
    VuStartTimer(g_anchor, g_BrMain.client, 77, 20);
    // A first program and a box, so that what their first use makes for
    // good (the atoms' table sizes, the box's module resources) is not
    // taken for an input's.
    if (!JsNewWindowObject(g_TopFrame)) abort();
    Run("var warm = new Array(1, 2); warm.sort(); warm = \"\" + warm.join() + (1 / 3);");
    Run("warm.x.y = 1;");
    JsResetFrame(g_TopFrame);
    FuzzDrain(g_anchor);
    __lsan_enable();
    return 0;
}

namespace {

// The program on a new window object, twice, then the frame's script state
// released; the digest and object checks as the header says.
void Steps(const std::string& program) {
    if (!JsNewWindowObject(g_TopFrame)) abort();
    {
        // A run that met the heap bound stopped where the garbage left at
        // that moment put it, which the statement-end collections (every
        // javascriptgarbage statements of all runs) decide: the two runs are
        // compared only when neither met it.
        Run(program);
        bool bounded = g_Js.heapReported != 0;
        const std::string first = Digest();
        const uint32_t objects = LiveObjects();
        Run(program);
        bounded = bounded || g_Js.heapReported != 0;
        if (!bounded) {
            FUZZ_CHECK(Digest() == first);
            FUZZ_CHECK(LiveObjects() == objects);
        }
    }
    JsResetFrame(g_TopFrame);
    FUZZ_CHECK(g_Js.head == nullptr && g_Js.tail == nullptr);
    FuzzDrain(g_anchor);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Gen gen{data, data + size};
    const std::string program = gen.Program();
    // FUZZ_JS_PRINT=1: the program on standard error, to turn a found input
    // into a test.
    static const bool print = getenv("FUZZ_JS_PRINT") != nullptr;
    if (print) fprintf(stderr, "---- program\n%s----\n", program.c_str());
    // The allocator's own count first: every number is an object, and the
    // watch's table of blocks would make a long program slow. What the steps
    // keep for good the first time (a buffer grown to a new high-water
    // mark) is not the input's: when the heap did not come back, the steps
    // run again and must leave it as they found it, and a third time under
    // the watch, which shows what stayed, when they do not.
    size_t before = __sanitizer_get_current_allocated_bytes();
    Steps(program);
    if (__sanitizer_get_current_allocated_bytes() != before) {
        before = __sanitizer_get_current_allocated_bytes();
        Steps(program);
        if (__sanitizer_get_current_allocated_bytes() != before) {
            before = __sanitizer_get_current_allocated_bytes();
            HeapWatch::Start();
            Steps(program);
            HeapWatch::Stop();
            FUZZ_CHECK(__sanitizer_get_current_allocated_bytes() == before);
        }
    }
    return 0;
}
