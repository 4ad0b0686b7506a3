// The compile entries on the top frame: texts, the Function constructor's
// parameter texts, handlers defined from attribute texts, and pending
// events dropped with their frame's document.
#include <string.h>

#include <string>
#include <vector>

#include "doc_parser.h"
#include "js_fixture.h"

namespace {

struct Entries : JsTest {};

// A text of mode 5 allows no return; its names land on the window.
TEST_F(Entries, ATextRunsOnTheWindowWithoutReturn) {
    EXPECT_TRUE(Run("var a = 2; b = a * 3"));
    EXPECT_EQ(Property("b"), "6");
    EXPECT_FALSE(Run("return 1"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("Invalid return statement."), std::string::npos) << boxes[0];
}

// Every text but the last is one parameter name; a text that is not one
// name token is passed over.
TEST_F(Entries, TheFunctionConstructorsParameterTexts) {
    const char* const texts[] = {"a", "b c", "1", "d", "return a + d"};
    CompileUnit* unit = JsCompileTexts(Top(), texts, 5, true);
    ASSERT_NE(unit, nullptr);
    std::vector<std::string> names;
    for (JsNameNode* n = unit->parameters; n; n = n->next) names.push_back(n->name);
    EXPECT_EQ(names, (std::vector<std::string>{"a", "d"}));
    EXPECT_EQ(unit->parameterCount, 2u);
    JsFreeCode(Top(), unit);
    EXPECT_TRUE(Run("times = new Function(\"x\", \"y\", \"return x * y\")"));
    EXPECT_EQ(Value("times(6, 7)"), "42");
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// A predefined name is a name like any other; a keyword, an operator or a
// literal is none and is passed over.
TEST_F(Entries, TheFunctionConstructorTakesPredefinedNames) {
    EXPECT_TRUE(Run("f = new Function(\"name\", \"value\", \"return name + value\")"));
    EXPECT_EQ(Value("f(6, 7)"), "13");
    EXPECT_TRUE(Run("twice = new Function(\"length\", \"return length * 2\")"));
    EXPECT_EQ(Value("twice(4)"), "8");
    const char* const texts[] = {"text", "var",   "this", "function", "null",
                                 "+",    "\"s\"", "2",    "form",     ""};
    CompileUnit* unit = JsCompileTexts(Top(), texts, 10, true);
    ASSERT_NE(unit, nullptr) << (boxes.empty() ? "" : boxes[0]);
    std::vector<std::string> names;
    for (JsNameNode* n = unit->parameters; n; n = n->next) names.push_back(n->name);
    EXPECT_EQ(names, (std::vector<std::string>{"text", "form"}));
    EXPECT_EQ(unit->parameterCount, 2u);
    JsFreeCode(Top(), unit);
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// A handler that cannot be stored leaves its unit to the caller, who frees
// it: the function made for it no longer owns it when the page's objects go.
TEST_F(Entries, AHandlerNotStoredLeavesItsUnitToTheCaller) {
    ASSERT_TRUE(JsBeginWindowHandler(Top(), "onLoad", Window()));
    CompileUnit* unit = JsCompileText(Top(), "x = 1", true);
    ASSERT_NE(unit, nullptr);
    EXPECT_FALSE(JsDefineHandler(Top(), Window(), unit, nullptr));
    JsFreeCode(Top(), unit);
    // Every object goes, the unstored function with them.
    JsCollect(Context());
    JsResetFrame(Top());
    ASSERT_NE(JsNewWindowObject(Top()), nullptr);
    EXPECT_TRUE(Run("y = 2"));
    EXPECT_EQ(Property("y"), "2");
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// Each present attribute of a body tag becomes a handler on the window; one
// that does not compile leaves no property and the others stand.
TEST_F(Entries, WindowHandlersFromABodyTagsAttributes) {
    TagRecord* tag = (TagRecord*)calloc(1, sizeof(TagRecord));
    strcpy(tag->scripts[TAG_SCRIPT_ONLOAD], "loaded = 1");
    strcpy(tag->scripts[TAG_SCRIPT_ONUNLOAD], "left = (");
    strcpy(tag->scripts[TAG_SCRIPT_ONCLICK], "clicked = 1");  // not a body handler
    JsBindWindowHandlers(Top(), tag, TAG_BODY);
    free(tag);
    EXPECT_TRUE(JsHasHandler(Window(), "onload"));
    EXPECT_FALSE(JsHasHandler(Window(), "onunload"));
    EXPECT_FALSE(JsHasHandler(Window(), "onclick"));
    EXPECT_EQ(boxes.size(), 1u);  // the compile error of onUnload
    int32_t result = 0;
    EXPECT_TRUE(JsCallMethodByName(Top(), Window(), "onload", &result));
    EXPECT_EQ(Property("loaded"), "1");
    EXPECT_EQ(result, JS_RESULT_NONE);
}

// A handler's return value is what its firing gives: false 0, true 1,
// nothing 999.
TEST_F(Entries, AHandlersResult) {
    struct Case {
        const char* text;
        int32_t result;
    };
    const Case cases[] = {{"return false", 0}, {"return true", 1}, {"x = 1", JS_RESULT_NONE}};
    for (const Case& k : cases) {
        TagRecord* tag = (TagRecord*)calloc(1, sizeof(TagRecord));
        strcpy(tag->scripts[TAG_SCRIPT_ONFOCUS], k.text);
        JsBindWindowHandlers(Top(), tag, TAG_BODY);
        free(tag);
        int32_t result = -1;
        EXPECT_TRUE(JsCallMethodByName(Top(), Window(), "onfocus", &result)) << k.text;
        EXPECT_EQ(result, k.result) << k.text;
    }
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// The window's onload waits in the pending events and is dropped with the
// frame's document: a reset runs nothing of it later, and leaves another
// frame's events.
TEST_F(Entries, PendingEventsGoWithTheirFramesDocument) {
    ASSERT_TRUE(Run("count = 0"));
    TagRecord* tag = (TagRecord*)calloc(1, sizeof(TagRecord));
    strcpy(tag->scripts[TAG_SCRIPT_ONLOAD], "count = count + 1");
    JsBindWindowHandlers(Top(), tag, TAG_BODY);
    free(tag);
    JsQueueEvent(JSEV_WINDOW_LOAD, Top(), nullptr);
    JsFlushPendingEvents();
    EXPECT_EQ(Property("count"), "1");
    // Another frame's event stays.
    Frame other{};
    JsQueueEvent(JSEV_WINDOW_LOAD, &other, nullptr);
    JsQueueEvent(JSEV_WINDOW_LOAD, Top(), nullptr);
    JsResetFrame(Top());
    ASSERT_NE(g_Js.pending, nullptr);
    Frame* const kept = g_Js.pending->frame;  // a packed record's fields, read as values
    PendingEvent* const next = g_Js.pending->next;
    EXPECT_EQ(kept, &other);
    EXPECT_EQ(next, nullptr);
    JsDropPendingEvents();
    ASSERT_NE(JsNewWindowObject(Top()), nullptr);
    JsFlushPendingEvents();
    EXPECT_EQ(Property("count"), "#missing");
}

}  // namespace
