// The resource compiler as a function: mistakes come back as messages with
// their line (the tool used to exit from inside the parser), and a file it
// cannot read is refused, never taken as empty.
#include "rc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

bool Compile(const std::string& src, std::vector<uint8_t>* out, std::string* error) {
    std::vector<uint8_t> s(src.begin(), src.end());
    return RcCompile(s, "t.rc", NIMBRO_DATA_TEST_DIR "/", out, error);
}

TEST(RcCompile, MistakesAreReportedWithTheirLine) {
    const struct {
        const char* src;
        const char* message;
    } cases[] = {
        {"STRINGS {\n 1 \"a\n}\n", "t.rc:2: unterminated string"},
        {"\n\nNOPE 1\n", "t.rc:3: unknown statement NOPE"},
        {"STRINGS { 1 \"a\" }\nSTRINGS { 70000 \"c\" }", "t.rc:2: identifier 70000"},
        {"STRINGS { 1 \"a\" 1 \"b\" }", "t.rc:1: string 1 given twice"},
        {"RESOURCE 9 1 \"missing.bin\"", "t.rc:1: cannot read missing.bin"},
        // A directory opens as a file but cannot be read.
        {"RESOURCE 9 1 \"profile\"", "t.rc:1: cannot read profile"},
        {"MENU 1 { ITEM \"x\" 1", "t.rc:1: "},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> out{1, 2, 3};
        std::string error;
        EXPECT_FALSE(Compile(c.src, &out, &error)) << c.src;
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << c.src << " gave " << error;
        EXPECT_EQ(out, (std::vector<uint8_t>{1, 2, 3})) << c.src;  // untouched
    }
}

TEST(RcCompile, ASourceBecomesAModule) {
    std::vector<uint8_t> out;
    std::string error;
    ASSERT_TRUE(Compile("STRINGS { 0 \"zero\" }\nRESOURCE 9 7 \"tiny.png\"\n", &out, &error))
        << error;
    // The data resource first (source order), then string block 1.
    ASSERT_GE(out.size(), 24u);
    EXPECT_EQ(out[0], 0xFF);
    EXPECT_EQ(out[1] | out[2] << 8, 9);
    EXPECT_EQ(out[4] | out[5] << 8, 7);
}

}  // namespace
