// The script fixture itself: a value read back, a box answered and its text
// kept, print's lines, objects counted on the global list.
#include "js_fixture.h"

namespace {

struct Fixture : JsTest {};

TEST_F(Fixture, ReadsAValueBack) {
    EXPECT_EQ(Value("1 + 2"), "3");
    EXPECT_EQ(Value("\"a\" + \"b\""), "ab");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Fixture, AnswersEachBoxAndKeepsItsText) {
    EXPECT_FALSE(Run("undefinedName.x = 1"));
    EXPECT_FALSE(Run("anotherName.y = 2"));
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[0].find("undefinedName"), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[1].find("anotherName"), std::string::npos) << boxes[1];
    EXPECT_EQ(titles[0], "Nimbro - JavaScript Error");
    // The page goes on: a later script runs.
    EXPECT_EQ(Value("2 * 3"), "6");
}

TEST_F(Fixture, PrintKeepsEachLine) {
    ASSERT_TRUE(DefinePrint());
    EXPECT_TRUE(Run("print(1); print(\"two\"); print(1 == 1)"));
    EXPECT_EQ(printed, (std::vector<std::string>{"1", "two", "true"}));
}

TEST_F(Fixture, CountsTheObjectsOnTheGlobalList) {
    const uint32_t before = LiveObjects();
    EXPECT_GT(before, 0u);  // the window and its classes
    EXPECT_TRUE(Run("var o = new Object()"));
    EXPECT_GT(LiveObjects(), before);
}

}  // namespace
