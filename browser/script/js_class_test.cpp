// The core classes and the global functions through scripts run on a page:
// Array, Boolean, Function, Number, String, null and undefined, eval and
// the other global functions, the errors their methods report, values kept
// while a comparison function or eval runs script, and the same-origin
// check between frames of different hosts.
#include <algorithm>
#include <string>
#include <vector>

#include "br_test_net.h"
#include "doc_load.h"
#include "doc_nav.h"
#include "js_fixture.h"
#include "pc/pctest_files.h"

const int g_StubDialUp = 0;

namespace {

struct Classes : JsTest {};

struct Case {
    const char* setup;       // statements run first ("" for none)
    const char* expression;  // read back as a string
    const char* expected;
};

void RunCases(JsPage& page, const Case* cases, size_t n) {
    for (size_t i = 0; i < n; i++) {
        const Case& c = cases[i];
        if (c.setup[0]) ASSERT_TRUE(page.Run(c.setup)) << c.setup;
        EXPECT_EQ(page.Value(c.expression), c.expected) << c.setup << " | " << c.expression;
    }
    EXPECT_EQ(page.boxes, std::vector<std::string>{});
}

TEST_F(Classes, Arrays) {
    const Case cases[] = {
        // One number is the length, one string an element.
        {"", "(new Array(3)).length", "3"},
        {"", "new Array(3)", ",,"},
        {"", "(new Array(\"3\")).length", "1"},
        {"", "(new Array(\"3\"))[0]", "3"},
        {"", "new Array(1, 2)", "1,2"},
        {"", "new Array()", ""},
        {"", "(new Array(1, 2)).join(\"-\")", "1-2"},
        {"", "(new Array(1, 2)).join()", "1,2"},
        {"", "(new Array(1, 2)).toString()", "1,2"},
        {"", "(new Array(4)) * 1", "4"},
        {"", "new Array(0) ? 1 : 2", "1"},
        // Storing at or past the end moves the length; a shorter length
        // deletes the elements behind it.
        {"var a = new Array(); a[5] = 1", "a.length", "6"},
        {"", "a", ",,,,,1"},
        {"", "a[4]", "undefined"},
        {"a[2] = 7", "a.length", "6"},
        {"var t = new Array(1, 2, 3, 4); t.length = 2", "t", "1,2"},
        {"", "t[2]", "undefined"},
        {"", "t.length", "2"},
        {"t.length = 5", "t", "1,2,,,"},
        // The length is not enumerated.
        {"var names = \"\"; for (n in new Array(1, 2)) names = names + n", "names", "10"},
        // Sorting compares texts without a function, else asks it.
        {"", "(new Array(3, 1, 2)).sort()", "1,2,3"},
        {"", "(new Array(10, 9)).sort()", "10,9"},
        {"function byNumber(x, y) { return x - y }", "(new Array(10, 9)).sort(byNumber)", "9,10"},
        {"function down(x, y) { return y - x }", "(new Array(1, 3, 2, 5, 4)).sort(down)",
         "5,4,3,2,1"},
        {"var s = new Array(\"b\", \"a\"); s.sort()", "s", "a,b"},
        // Reversing moves the values among the indices there are.
        {"", "(new Array(1, 2, 3)).reverse()", "3,2,1"},
        {"var h = new Array(); h[0] = 1; h[2] = 3; h.reverse()", "h", "3,,1"},
        {"", "h[1]", "undefined"},
        {"h[3] = 4; h.reverse()", "h", "4,,1,3"},
    };
    RunCases(*this, cases, sizeof cases / sizeof cases[0]);
}

TEST_F(Classes, Strings) {
    const Case cases[] = {
        {"", "\"abc\".length", "3"},
        {"", "\"abc\".charAt(1)", "b"},
        {"", "\"abc\".charAt(5)", ""},
        {"", "\"abc\".charAt(3)", ""},
        {"", "\"abc\".charAt(-1)", ""},
        {"", "\"abc\".charAt()", "a"},
        {"", "\"abcabc\".indexOf(\"b\")", "1"},
        {"", "\"abcabc\".indexOf(\"b\", 2)", "4"},
        {"", "\"abc\".indexOf(\"c\", 5)", "-1"},
        {"", "\"abc\".indexOf(\"c\", 3)", "-1"},
        {"", "\"abc\".indexOf(\"c\", -4)", "2"},
        {"", "\"abc\".indexOf(\"abcd\")", "-1"},
        {"", "\"abcabc\".lastIndexOf(\"b\")", "4"},
        {"", "\"abcabc\".lastIndexOf(\"b\", 3)", "1"},
        {"", "\"abcabc\".lastIndexOf(\"b\", -1)", "-1"},
        {"", "\"abcabc\".lastIndexOf(\"bc\", 99)", "4"},
        {"", "\"ab\".lastIndexOf(\"abc\")", "-1"},
        // A negative start gives the empty text; reversed ends are exchanged.
        {"", "\"abcdef\".substring(1, 3)", "bc"},
        {"", "\"abcdef\".substring(3, 1)", "bc"},
        {"", "\"abcdef\".substring(2)", "cdef"},
        {"", "\"abcdef\".substring(-1, 2)", ""},
        {"", "\"abcdef\".substring(2, 2)", ""},
        {"", "\"abcdef\".substring(6)", ""},
        {"", "\"abcdef\".substring(4, 99)", "ef"},
        {"", "\"abcdef\".substr(1, 2)", "bc"},
        {"", "\"abcdef\".substr(4)", "ef"},
        {"", "\"abcdef\".substr(2, 99)", "cdef"},
        {"", "\"abcdef\".substr(3, -2)", "bc"},
        // Splitting keeps empty pieces; a separator longer than the text
        // leaves it whole.
        {"var p = \"a,b,,c\".split(\",\")", "p.length", "4"},
        {"", "p[2]", ""},
        {"", "p.join(\"|\")", "a|b||c"},
        {"", "\"abc\".split(\"\").length", "1"},
        {"", "\"abc\".split().join(\"|\")", "abc"},
        {"", "\"ab\".split(\"abcdefgh\").join(\"|\")", "ab"},
        {"", "\"a--b--\".split(\"--\").join(\"|\")", "a|b|"},
        // Tags.
        {"", "\"x\".bold()", "<B>x</B>"},
        {"", "\"x\".fontsize(3)", "<FONT SIZE=3>x</FONT>"},
        {"", "\"x\".fontsize()", "<FONT SIZE=0>x</FONT>"},
        {"", "\"x\".fontsize(-2.7)", "<FONT SIZE=-2>x</FONT>"},
        {"", "\"x\".blink() + \"x\".big() + \"x\".small()",
         "<BLINK>x</BLINK><BIG>x</BIG><SMALL>x</SMALL>"},
        {"", "\"x\".fixed() + \"x\".italics() + \"x\".strike()",
         "<TT>x</TT><I>x</I><STRIKE>x</STRIKE>"},
        {"", "\"x\".sup() + \"x\".sub()", "<SUP>x</SUP><SUB>x</SUB>"},
        {"", "\"x\".link(\"a.html\")", "<A HREF=a.html>x</A>"},
        {"", "\"x\".anchor(\"n\")", "<A NAME=n>x</A>"},
        {"", "\"x\".fontcolor(\"red\")", "<FONT COLOR=\"red\">x</FONT>"},
        {"", "\"aBc1\".toUpperCase() + \"aBc1\".toLowerCase()", "ABC1abc1"},
        // Conversions.
        {"", "new String(\"12\") * 2", "24"},
        {"", "new String(\"1e2\") - 0", "100"},
        {"", "new String(\"\") - 0", "0"},
        {"", "new String(\"12a\") - 0", "NaN"},
        {"", "new String(\"\") ? 1 : 2", "2"},
        {"", "String(12) + 1", "121"},
        {"", "String()", ""},
        {"", "(new String(\"abc\")).charAt(2)", "c"},
    };
    RunCases(*this, cases, sizeof cases / sizeof cases[0]);
}

TEST_F(Classes, NumbersBooleansAndNothing) {
    const Case cases[] = {
        {"", "(255).toString(16)", "ff"},
        {"", "(-1).toString(16)", "ffffffff"},
        {"", "(255).toString(2)", "11111111"},
        {"", "(35).toString(36)", "z"},
        {"", "(255).toString(0)", "255"},
        {"", "(255).toString()", "255"},
        {"", "(-2.5).toString(10)", "-2.5"},
        // Twenty-one significant digits.
        {"", "1 / 3", "0.33333333333333331483"},
        {"", "0.1", "0.100000000000000005551"},
        {"", "Number.MAX_VALUE", "1.79769313486231490981e+308"},
        {"", "Number.MIN_VALUE", "2.22507385850720187716e-308"},
        {"", "Number.NaN", "NaN"},
        {"", "Number.POSITIVE_INFINITY", "Infinity"},
        {"", "Number.NEGATIVE_INFINITY", "-Infinity"},
        {"", "Number(\"abc\")", "NaN"},
        {"", "new Number(\"abc\")", "NaN"},
        {"", "Number(\"12\") + 1", "13"},
        {"", "Number()", "0"},
        {"", "new Number(5) + 1", "6"},
        {"", "new Number(0) ? 1 : 2", "1"},
        {"", "new Number(Number.NaN) ? 1 : 2", "2"},
        {"", "new Object(7) * 2", "14"},
        {"", "(new Object(\"ab\")).length", "2"},
        {"", "new Boolean(false)", "false"},
        {"", "new Boolean(1)", "true"},
        {"", "new Boolean()", "false"},
        {"", "Boolean(\"x\")", "true"},
        {"", "new Boolean(false) + 1", "1"},
        {"", "new Object()", "[object Object]"},
        {"", "String(null)", "null"},
        {"var nothing", "nothing", "undefined"},
        // true, false and null are one object each for every page: a store
        // on them keeps nothing (it would outlive the page).
        {"var flag = true; flag.x = 5; false.y = 1", "flag.x", "undefined"},
        {"", "(1 == 1).x + (1 == 2).y", "undefinedundefined"},
        {"", "flag.z = 6", "6"},
    };
    RunCases(*this, cases, sizeof cases / sizeof cases[0]);
}

TEST_F(Classes, FunctionsAndGlobals) {
    const Case cases[] = {
        {"var f = new Function(\"a\", \"b\", \"return a + b\")", "f(2, 3)", "5"},
        {"", "typeof f", "object"},
        {"function named() { return 1 }", "typeof named", "function"},
        {"", "f", "\nfunction anonymous() {..}"},
        {"", "named", "\nfunction named() {..}"},
        {"", "\"\".charAt", "\nfunction () {[native code]}"},
        {"var g = new Function()", "g()", "undefined"},
        {"", "Function(\"x\")", "function anonymous() { x }"},
        {"", "escape(\" \")", "%20"},
        {"", "escape(\"a b+c/d@e_f*g-h.i,j\")", "a%20b+c/d@e_f*g-h.i%2Cj"},
        {"", "unescape(\"%41\")", "A"},
        {"", "unescape(\"%4a%4A%\")", "JJ%"},
        {"", "unescape(\"%zz%4\")", "%zz%4"},
        {"", "escape()", "undefined"},
        {"", "parseInt(\"0x1F\")", "31"},
        {"", "parseInt(\"08\")", "0"},
        {"", "parseInt(\"12abc\")", "12"},
        {"", "parseInt(\"  -42\")", "-42"},
        {"", "parseInt(\"ff\", 16)", "255"},
        {"", "parseInt(\"0x10\", 16)", "16"},
        {"", "parseInt(\"777\", 8)", "511"},
        {"", "parseInt(\"abc\")", "NaN"},
        {"", "parseInt(\"99999999999\")", "2147483647"},
        {"", "parseInt(\"-99999999999\")", "-2147483648"},
        {"", "parseFloat(\"1.5e3x\")", "1500"},
        {"", "parseFloat(\" -.5\")", "-0.5"},
        {"", "parseFloat(\"0x10\")", "0"},
        {"", "parseFloat(\"x1\")", "NaN"},
        {"", "parseFloat(\"1e999\")", "Infinity"},
        {"", "isNaN(\"abc\")", "true"},
        {"", "isNaN(\"12\")", "false"},
        {"", "isNaN()", "true"},
        {"", "taint(1)", "undefined"},
        {"", "untaint(1)", "undefined"},
        {"", "eval(\"1+2\")", "3"},
        {"var v = 7", "eval(\"v\")", "7"},
        {"v = 8", "eval(\"v\")", "8"},
        {"", "eval(\"v = v + 1\") + v", "18"},
        {"", "eval(\"var w = 4\") + w", "8"},
        // A name the text declares again keeps its value.
        {"x5 = 5; eval(\"var x5\")", "x5", "5"},
        // A sort with nothing to compare never calls its function.
        {"", "(new Array(\"a\")).sort(5)", "a"},
        {"", "eval(\"new Array(1, 2)\")", "1,2"},
        {"", "eval(\"\")", "undefined"},
        {"", "eval(12)", "12"},
        // On an object eval names that object's properties first.
        {"var o = new Object(); o.k = 5", "o.eval(\"k\")", "5"},
        {"", "o.eval(\"k * 2\")", "10"},
        {"", "Object(5) + 1", "6"},
        {"", "Object()", "[object Window]"},
        {"", "o.valueOf() == o", "true"},
        // In a function eval names its parameters.
        {"function twice(q) { return eval(\"q * 2\") }", "twice(21)", "42"},
    };
    RunCases(*this, cases, sizeof cases / sizeof cases[0]);
}

// Errors of the methods: each run ends with its own box.
TEST_F(Classes, ErrorsOfTheMethods) {
    const struct {
        const char* source;
        const char* box;
    } cases[] = {
        {"(255).toString(1)", "illegal radix 1"},
        {"(255).toString(37)", "Radix must be 2 to 36."},
        {"(255).toString(-16)", "Radix must be 2 to 36."},
        {"(255).toString(Number.NaN)", "Radix must be 2 to 36."},
        {"eval()", "eval needs a text."},
        {"function noNumber(x, y) { return \"1\" } (new Array(2, 1)).sort(noNumber)",
         "The sort function gave no number."},
        {"function nothing(x, y) { } (new Array(2, 1)).sort(nothing)",
         "The sort function gave no number."},
        {"\"abc\".substring()", "JavaScript error."},
        // A comparison "function" that is none is named by its text.
        {"(new Array(2, 1)).sort(5)", "5 is not a function."},
        {"(new Array(2, 1)).sort(\"up\")", "up is not a function."},
        // An array inside itself: its text is told once as too deep.
        {"var c = new Array(1); c[0] = c; c.join()", "Too much recursion."},
        {"var e = new Array(2); e[1] = e; \"\" + e", "Too much recursion."},
        {"var e2 = new Array(1, 2); e2[0] = e2; e2.sort()", "Too much recursion."},
        {"var str = \"abc\"; str.length = 1", "length is read only."},
        {"Number.MAX_VALUE = 1", "MAX_VALUE is read only."},
    };
    for (const auto& c : cases) {
        boxes.clear();
        EXPECT_FALSE(Run(c.source)) << c.source;
        EXPECT_EQ(boxes, std::vector<std::string>{c.box}) << c.source;
    }
    // A sort stopped by its function leaves the array as it was.
    boxes.clear();
    ASSERT_TRUE(Run("var kept = new Array(3, 1, 2); function half(x, y) { return x / 0 }"));
    EXPECT_FALSE(Run("kept.sort(half)"));
    EXPECT_EQ(boxes, std::vector<std::string>{"The sort function gave no number."});
    EXPECT_EQ(Value("kept"), "3,1,2");
    // A compile error in eval's text: the compile box, then the generic one.
    boxes.clear();
    EXPECT_FALSE(Run("eval(\"1 +\")"));
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1], "JavaScript error.");
}

// Values the native code still holds while script runs stay alive through
// every collection: collections every few statements, and a comparison
// function that takes every element out of the array it sorts.
TEST_F(Classes, ValuesHeldWhileScriptRunsSurviveCollections) {
    // A collection every few statements (each progress tick also reads the
    // test PC's clock, which steps at every read).
    g_Settings.javascriptgarbage = 7;
    std::vector<std::string> texts;
    std::string setup =
        "var a = new Array(); var i = 0; while (i < 12) { a[i] = \"v\" + (12 - i); i++ }";
    for (int i = 0; i < 12; i++) texts.push_back("v" + std::to_string(12 - i));
    std::sort(texts.begin(), texts.end());
    std::string expected;
    for (const auto& t : texts) expected += (expected.empty() ? "" : ",") + t;
    ASSERT_TRUE(Run(setup));
    ASSERT_TRUE(
        Run("function spoil(x, y) { var k = 0; while (k < 12) { a[k] = \"junk\" + k; k++ }"
            " if (x < y) return -1; return 1 }"));
    EXPECT_EQ(Value("a.sort(spoil)"), expected);
    EXPECT_EQ(Value("a.length"), "12");
    // The array a sort works on is held only by the call.
    EXPECT_EQ(Value("(new Array(\"c\" + 1, \"a\" + 1, \"b\" + 1)).sort(spoil)"), "a1,b1,c1");
    // ... also when the comparison function takes the sort method away
    // (the method's members held the array) and itself off the window.
    ASSERT_TRUE(
        Run("function away(x, y) { Array.prototype.sort = null; away = null;"
            " var k = 0; while (k < 10) k++; if (x < y) return -1; return 1 }"));
    EXPECT_EQ(Value("(new Array(\"c\" + 1, \"a\" + 1, \"b\" + 1)).sort(away)"), "a1,b1,c1");
    // eval's result stays on the stack while the next argument runs
    // statements (and collections) of its own.
    ASSERT_TRUE(
        Run("var x = \"kept\" + 1; function busy() { var j = 0; while (j < 20) j++;"
            " return \"g\" } function pair(p, q) { return p + q }"));
    EXPECT_EQ(Value("pair(eval(\"x\"), busy())"), "kept1g");
    EXPECT_EQ(Value("pair(eval(\"x + 2\"), busy())"), "kept12g");
    EXPECT_EQ(boxes, std::vector<std::string>{});
}

// Long texts: joining stays within its bound, and the heap bound is met
// with one box rather than a crash.
TEST_F(Classes, JoinKeepsItsBound) {
    EXPECT_EQ(Value("(new Array(70000)).join(\"\").length"), "0");
    EXPECT_EQ(Value("(new Array(70000)).join(\"ab\").length"), std::to_string(2 * 65535));
    EXPECT_EQ(Value("(new Array(70000)).length"), "70000");
    EXPECT_EQ(boxes, std::vector<std::string>{});
    // A megabyte separator 65535 times ends the run with the one box; the
    // page goes on.
    ASSERT_TRUE(Run("var big = \"x\"; var i = 0; while (i < 20) { big = big + big; i++ }"));
    EXPECT_EQ(Value("big.length"), "1048576");
    EXPECT_EQ(Value("(new Array(70000)).join(big)"), "#failed");
    EXPECT_EQ(boxes, std::vector<std::string>{"Scripts of this page use too much memory."});
    EXPECT_EQ(Value("big.fontsize(3).length"), "1048596");
    boxes.clear();
    EXPECT_EQ(Value("\"#\" + big.length"), "#1048576");
    EXPECT_EQ(boxes, std::vector<std::string>{});
}

// The same-origin check between the frames of a frameset whose pages come
// from two hosts (two names of the loopback server in the PC's hosts file)
// and from "about".
TEST(SameOrigin, FramesOfAnotherHostAreRefusedWhereThePropertyIsMarked) {
    const std::string dir = PcTestTempDir("jsorigin");
    ASSERT_FALSE(dir.empty());
    PcTestWriteFile(dir + "/hosts", "127.0.0.1 alpha.test beta.test\n");
    PcTestPythonServers server(std::string(PcTestQuietHandlerPython()) +
                                   "s = http.server.ThreadingHTTPServer(('127.0.0.1', 0), "
                                   "QuietHandler)\n"
                                   "print(s.server_address[1], flush=True)\n"
                                   "s.serve_forever()\n",
                               dir);
    ASSERT_EQ(server.ports.size(), 1u);
    const std::string port = std::to_string(server.ports[0]);
    auto url = [&](const char* host, const char* page) {
        return std::string("http://") + host + ":" + port + "/" + page;
    };
    PcTestWriteFile(dir + "/fs.html", "<frameset cols=\"*,*,*,*\"><frame src=\"" +
                                          url("alpha.test", "a.html") + "\"><frame src=\"" +
                                          url("beta.test", "b.html") +
                                          "\"><frame src=\"about:\"><frame src=\"c.html\">"
                                          "</frameset>");
    for (const char* page : {"a.html", "b.html", "c.html"})
        PcTestWriteFile(dir + "/" + page, std::string("<p>") + page);

    JsPage page;
    const std::string profile =
        PcTestNetProfile("[net]\nConnectTimeout=2\nHosts=" + dir + "/hosts\n");
    page.v.s.cfg.profile_text = profile.c_str();
    page.v.s.cfg.real_clock = 1;
    page.Start();
    ASSERT_TRUE(BrTestHookStub());
    g_Settings.maxconnection = 4;
    g_Settings.userAgent = PageHeapText("Nimbro/4.00");
    g_LoadStatus = LS_DONE;
    g_DocTargetFrame = g_TopFrame;
    ASSERT_EQ(DocNavigate(url("alpha.test", "fs.html").c_str()), LOAD_DONE);
    page.Drain();
    Frame* a = g_TopFrame->firstChild;
    ASSERT_NE(a, nullptr);
    Frame* b = a->nextSibling;
    ASSERT_NE(b, nullptr);
    Frame* about = b->nextSibling;
    ASSERT_NE(about, nullptr);
    Frame* c = about->nextSibling;
    ASSERT_NE(c, nullptr);
    // The frames' addresses, read by value (the frame record is packed).
    auto address = [](const Frame* f) -> std::string {
        const char* u = f->url;
        return u ? u : "(none)";
    };
    ASSERT_EQ(address(a), url("alpha.test", "a.html"));
    ASSERT_EQ(address(b), url("beta.test", "b.html"));
    ASSERT_EQ(address(c), url("alpha.test", "c.html"));
    ASSERT_EQ(address(about), "about:");

    JsContext inA{};
    inA.frame = a;
    const struct {
        Frame* target;
        uint32_t flags, access;
        bool allowed;
    } cases[] = {
        {b, 4, 4, false},           // another host, marked for reading
        {b, 12, 8, false},          // and for writing
        {b, 8, 4, true},            // marked only for writing: a read goes on
        {b, 0, 4, true},            // not marked
        {c, 12, 4, true},           // the same host
        {g_TopFrame, 12, 8, true},  // the frameset's own host
        {about, 12, 4, true},       // "about" may always be read
        {a, 12, 4, true},
    };
    for (const auto& t : cases) {
        page.boxes.clear();
        EXPECT_EQ(JsCheckSameOrigin(&inA, t.target, t.flags, t.access), t.allowed)
            << address(t.target) << " " << t.flags << " " << t.access;
        if (t.allowed)
            EXPECT_EQ(page.boxes, std::vector<std::string>{});
        else
            EXPECT_EQ(page.boxes,
                      std::vector<std::string>{"Scripts in " + url("alpha.test", "a.html") +
                                               " not allowed to access documents in "
                                               "other domains."});
    }
    // From the other host the first frame is the foreign one.
    JsContext inB{};
    inB.frame = b;
    page.boxes.clear();
    EXPECT_FALSE(JsCheckSameOrigin(&inB, a, 4, 4));
    EXPECT_EQ(page.boxes.size(), 1u);
    // A local document has no host: it may be read only while a page load
    // is under way (here: from the progress reports of reloading the
    // second frame).
    const char* driveC = PcTestDrivePath(2);
    ASSERT_NE(driveC, nullptr);
    PcTestWriteFile(std::string(driveC) + "/LOCAL.HTM", "<p>local");
    g_DocTargetFrame = c;
    ASSERT_EQ(DocNavigate("file:///C:/LOCAL.HTM"), LOAD_DONE);
    page.Drain();
    ASSERT_EQ(address(c), "file:///C:/LOCAL.HTM");
    page.boxes.clear();
    EXPECT_FALSE(JsCheckSameOrigin(&inA, c, 4, 4));
    EXPECT_EQ(page.boxes.size(), 1u);
    EXPECT_TRUE(JsCheckSameOrigin(&inA, c, 8, 4));
    static JsContext* s_in;
    static Frame* s_local;
    static int s_checks, s_allowed;
    s_in = &inA;
    s_local = c;
    s_checks = s_allowed = 0;
    g_ProgressCallback = [](int) {
        if (g_LoadStatus == LS_LOADING) {
            s_checks++;
            s_allowed += JsCheckSameOrigin(s_in, s_local, 4, 4);
        }
        return 1;
    };
    page.boxes.clear();
    g_DocTargetFrame = b;
    EXPECT_EQ(DocNavigate(url("beta.test", "b.html").c_str()), LOAD_DONE);
    g_ProgressCallback = nullptr;
    page.Drain();
    EXPECT_GT(s_checks, 0);
    EXPECT_EQ(s_allowed, s_checks);
    EXPECT_EQ(page.boxes, std::vector<std::string>{});
    // Without a running frame or a target nothing is refused.
    JsContext none{};
    EXPECT_TRUE(JsCheckSameOrigin(&none, b, 12, 4));
    EXPECT_TRUE(JsCheckSameOrigin(nullptr, b, 12, 4));
    EXPECT_TRUE(JsCheckSameOrigin(&inA, nullptr, 12, 4));
    StubUnhookVectors();
    page.Stop();
    system(("rm -rf " + dir).c_str());
}

}  // namespace
