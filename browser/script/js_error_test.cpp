// The script error reporter through the real message box: every row's text,
// the generic text for codes without one, a name put into the text.
#include <string>

#include "js_fixture.h"

namespace {

struct Errors : JsTest {};

struct Row {
    uint32_t code;
    const char* text;
};

// Each code's text as the box shows it without a name ("%s" as is).
const Row kRows[] = {
    {8, "Missing Left parenthesis"},
    {9, "Missing Right parenthesis"},
    {10, "Missing left bracket ["},
    {11, "Missing rigth bracket ]"},
    {12, "Missing object/property/method after . "},
    {13, "Missing expression "},
    {14, "Missing constructor "},
    {15, "Expecting object "},
    {16, "%s is not an object."},
    {17, "%s is not a function."},
    {18, "%s is not a number."},
    {19, "%s has no properties."},
    {20, "Source is a const value."},
    {21, "Missing semicolon"},
    {22, "Syntax error "},
    {23, "Missing \"  "},
    {24, "Out of Memory."},
    {25, "Incorrect number of arguments."},
    {26, "%s is not defined."},
    {27, "Stack overflow."},
    {28, "Too much recursion."},
    {29, "Scripts in %s not allowed to access documents in other domains."},
    {30, "Invalid for/in left side."},
    {31, "%s is read only."},
    {32, "Invalid assignment."},
    {33, "Invalid return statement."},
    {34, "%s is called on incompatible object."},
    {35, "illegal radix 1"},
    {36, "Cannot open new window"},
    {37, "Out of range"},
    {38, "cannot convert %s to an integer"},
    {JSE_MISSING_ARGUMENT, "Missing argument."},
    {JSE_EVAL_TEXT, "eval needs a text."},
    {JSE_SORT_ORDER, "The sort function gave no number."},
    {JSE_TIMERS, "Too many timers."},
    {JSE_TOO_LONG, "A script ran too long and was stopped."},
    {JSE_HEAP, "Scripts of this page use too much memory."},
    {JSE_RADIX, "Radix must be 2 to 36."},
    // No text of their own: the generic one.
    {0, "JavaScript error."},
    {1, "JavaScript error."},
    {2, "JavaScript error."},
    {3, "JavaScript error."},
    {4, "JavaScript error."},
    {JSE_GENERIC, "JavaScript error."},
    {6, "JavaScript error."},
    {46, "JavaScript error."},
    {200, "JavaScript error."},
    {0x100 + 24, "Out of Memory."},  // the low byte is the code
};

TEST_F(Errors, EveryRowShowsItsText) {
    std::vector<std::string> expected;
    for (const Row& r : kRows) {
        JsReportError(r.code, nullptr);
        expected.push_back(r.text);
    }
    EXPECT_EQ(boxes, expected);
    for (const std::string& t : titles) EXPECT_EQ(t, "Nimbro - JavaScript Error");
    EXPECT_EQ(titles.size(), expected.size());
}

TEST_F(Errors, ANameGoesIntoTheText) {
    struct Case {
        uint32_t code;
        const char* name;
        const char* text;
    } cases[] = {
        {JSE_READ_ONLY, "History.length", "History.length is read only."},
        {JSE_NOT_DEFINED, "x", "x is not defined."},
        {JSE_NO_PROPERTIES, "", " has no properties."},
        {JSE_OTHER_DOMAIN, "http://a.example/p.html",
         "Scripts in http://a.example/p.html not allowed to access documents in other domains."},
        {JSE_NOT_INTEGER, "abc", "cannot convert abc to an integer"},
        // A text without %s ignores the name.
        {JSE_STACK_OVERFLOW, "f", "Stack overflow."},
        {JSE_GENERIC, "f", "JavaScript error."},
        // The compile row's other conversions are never filled from a name.
        {JSE_COMPILE, "f", "%s \n near line %d : %s\n"},
        // A name that holds a conversion is shown as it is.
        {JSE_NOT_FUNCTION, "%s%d%n", "%s%d%n is not a function."},
    };
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        JsReportError(c.code, c.name);
        expected.push_back(c.text);
    }
    EXPECT_EQ(boxes, expected);
}

TEST_F(Errors, ALongNameIsShownWhole) {
    std::string name(3000, 'n');
    JsReportError(JSE_NOT_DEFINED, name.c_str());
    ASSERT_EQ(boxes.size(), 1u);
    // The box's text may be cut by its window, never garbled.
    const std::string whole = name + " is not defined.";
    EXPECT_EQ(whole.compare(0, boxes[0].size(), boxes[0]), 0);
}

TEST_F(Errors, TheBoxIsAnsweredAndTheScriptGoesOn) {
    EXPECT_FALSE(Run("notThere()"));
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(titles[0], "Nimbro - JavaScript Error");
    EXPECT_EQ(Value("1 + 1"), "2");
}

}  // namespace
