// The collector: what is reachable stays and nothing more, counted on the
// global object list; temporaries go every javascriptgarbage statements;
// runs nested in native methods (handlers, eval, a sort's comparison) keep
// the values of the runs around them; deep graphs are marked without host
// recursion; the heap bound stops a script and the page goes on.
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "js_fixture.h"
#include "vu_heap.h"

namespace {

struct Collector : JsTest {
    void ExpectNoBoxes() { EXPECT_TRUE(boxes.empty()) << boxes.front(); }
};

// The same run again leaves the same objects: its own garbage is gone.
TEST_F(Collector, KeepsExactlyWhatIsReachable) {
    ASSERT_TRUE(
        Run("function make() { var a = new Object(); var b = new Object(); "
            "a.b = b; b.a = a; return 1 }"));
    ASSERT_TRUE(Run("o = null; r = 1"));
    ASSERT_TRUE(Run("o = null; r = 1"));
    const uint32_t base = LiveObjects();
    // Three objects stored under a window property: three more.
    ASSERT_TRUE(Run("o = new Object(); o.next = new Object(); o.next.next = new Object(); r = 1"));
    EXPECT_EQ(LiveObjects(), base + 3);
    for (int i = 0; i < 3; i++) ASSERT_TRUE(Run("t = 0; while (t < 300) { x = \"s\" + t; t++ }"));
    ASSERT_TRUE(Run("o = o; r = 1"));
    EXPECT_EQ(LiveObjects(), base + 3 + 2);  // t and x stay on the window
    // A finished function's locals (a cycle among them) are reclaimed.
    ASSERT_TRUE(Run("r = make()"));
    EXPECT_EQ(LiveObjects(), base + 3 + 2);
    ASSERT_TRUE(Run("o = null; r = 1"));
    EXPECT_EQ(LiveObjects(), base + 2);
}

uint32_t CountLive(JsContext*, JsObject*, uint32_t, JsObject*, JsObject** out) {
    *out = JsNewNumber(JsPage::LiveObjects(), 0);
    return 1;
}

// Inside one long run the temporaries are collected at every
// javascriptgarbage-th statement end: the most objects alive at once grows
// with the setting.
TEST_F(Collector, LongLoopStaysBounded) {
    ASSERT_NE(JsDefineMethod(Context(), Window(), "live", JSM_OWN, CountLive), nullptr);
    uint32_t most[2] = {};
    const int32_t settings[2] = {100, 400};
    for (int k = 0; k < 2; k++) {
        g_Settings.javascriptgarbage = settings[k];
        ASSERT_TRUE(Run("most = 0; i = 0"));
        const uint32_t base = LiveObjects();
        ASSERT_TRUE(
            Run("while (i < 5000) { t = \"x\" + i + \"y\" + i; c = live(); "
                "if (c > most) most = c; i++ }"));
        most[k] = (uint32_t)atoi(Property("most").c_str()) - base;
    }
    EXPECT_GT(most[0], 0u);
    EXPECT_LT(most[0], 1500u) << "5000 rounds made some 50000 values";
    EXPECT_GT(most[1], 3 * most[0]);
    EXPECT_LT(most[1], 6000u);
    ExpectNoBoxes();
}

// A value of the outer run that lives only on its stack while a native
// method runs script: a handler through JsCallMethodByName, eval on a
// temporary object, a sort with a comparison function. Each nested piece
// makes garbage for several collections.
uint32_t Fire(JsContext* context, JsObject*, uint32_t, JsObject* arguments, JsObject** out) {
    JsObject* object = nullptr;
    if (JsGetArg(context, arguments, 0, &object) != 1 || !object) return JSE_MISSING_ARGUMENT;
    int32_t result = -1;
    if (!JsCallMethodByName(context->frame, object, "onclick", &result)) return JSE_GENERIC;
    *out = JsNewNumber(result, 0);
    return 1;
}

TEST_F(Collector, NestedRunsKeepTheOuterRunsValues) {
    ASSERT_NE(JsDefineMethod(Context(), Window(), "fire", JSM_OWN, Fire), nullptr);
    ASSERT_TRUE(
        Run("function busy() { var i = 0; while (i < 350) { g = \"g\" + i; i++ } }"
            "function h() { busy(); return false } "
            "function cmp(a, b) { busy(); return a - b } "
            "o = new Object(); o.onclick = h"));
    ExpectNoBoxes();
    struct Case {
        const char* expression;
        const char* value;
    };
    const Case cases[] = {
        {"\"abc\" + fire(o) + \"def\"", "abc0def"},
        {"\"abc\" + (new Object()).eval(\"busy(); 5\") + \"def\"", "abc5def"},
        {"\"abc\" + eval(\"busy(); 6\") + \"def\"", "abc6def"},
        {"\"abc\" + (new Array(5, 3, 1, 4, 2)).sort(cmp).join() + \"def\"", "abc1,2,3,4,5def"},
    };
    for (const Case& c : cases) EXPECT_EQ(Value(c.expression), c.value) << c.expression;
    ExpectNoBoxes();
}

// A chain far deeper than any host stack could recurse: marked with the
// collector's own stack.
TEST_F(Collector, MarksAMillionDeepChain) {
    const uint32_t n = 1000000;
    JsObject* objects = (JsObject*)VuAlloc(n * (uint32_t)sizeof(JsObject));
    JsProperty* links = (JsProperty*)VuAlloc(n * (uint32_t)sizeof(JsProperty));
    ASSERT_TRUE(objects && links);
    memset(objects, 0, n * sizeof(JsObject));
    memset(links, 0, n * sizeof(JsProperty));
    for (uint32_t i = 0; i + 1 < n; i++) {
        links[i].value = &objects[i + 1];
        links[i].name = "next";
        objects[i].properties = &links[i];
    }
    JsMark(&objects[0]);
    uint32_t marked = 0;
    for (uint32_t i = 0; i < n; i++) marked += (objects[i].gcFlags & JSGC_MARKED) != 0;
    EXPECT_EQ(marked, n);
    VuFree(links);
    VuFree(objects);
}

// A long chain made by a script survives the collections of the runs.
TEST_F(Collector, KeepsALongScriptChain) {
    ASSERT_TRUE(Run("c = null"));
    const uint32_t base = LiveObjects();
    ASSERT_TRUE(
        Run("i = 0; while (i < 100000) { n = new Object(); n.next = c; c = n; i++ } "
            "n = null; i = null"))
        << boxes.front();
    EXPECT_EQ(LiveObjects(), base + 100000);
    ASSERT_TRUE(Run("c = null"));
    EXPECT_EQ(LiveObjects(), base);
}

// Past the heap bound a script stops with its own message, once; the page's
// next script runs. The live objects are made a hundred per statement, so
// that the bound comes long before the run's time bound (the test PC's
// clock moves with each read).
std::string HundredNumbers() {
    std::string list;
    for (int i = 0; i < 100; i++) list += (i ? "," : "") + std::to_string(i);
    return list;
}

TEST_F(Collector, HeapBoundStopsTheScript) {
    const std::string scripts[] = {
        "s = \"0123456789abcdef\"; while (1) s = s + s",
        "c = null; while (1) { a = new Array(" + HundredNumbers() + "); a.next = c; c = a }",
    };
    for (const std::string& script : scripts) {
        boxes.clear();
        EXPECT_FALSE(Run(script)) << script;
        EXPECT_EQ(boxes, (std::vector<std::string>{"Scripts of this page use too much memory."}))
            << script;
        boxes.clear();
        EXPECT_TRUE(Run("ok = 1")) << script;
        EXPECT_EQ(Property("ok"), "1");
        EXPECT_TRUE(Run("s = null; c = null; a = null"));
        ExpectNoBoxes();
    }
    EXPECT_LT(g_Js.heapBytes, JS_HEAP_LIMIT / 4);
}

}  // namespace
