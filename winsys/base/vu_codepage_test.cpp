// Code pages and double-byte text: stepping, byte kinds, comparison and
// upper-casing checked against the host's own CP932 decoder on random
// Shift-JIS strings, then the line-break rules and the path helpers.
#include "vu_codepage.h"

#include "vu_heap.h"
#include "vu_dos.h"
#include "vu_profile.h"
#include "vu_resource.h"

#include <gtest/gtest.h>
#include <iconv.h>
#include <limits.h>
#include <pc/pctest.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

namespace {

const char kRanges932[] = "\x81\x9F\xE0\xFC";
// A few characters of the usual sets: opening brackets may not end a line,
// closing brackets and small kana may not begin one.
const char kLineEnd[] = "([\x81\x69\x81\x75";                            // ( [ （ 「
const char kLineStart[] = ")]\x81\x42\x81\x41\x81\x6A\x81\x76\x82\xC1";  // ) ] 。 、 ） 」 っ

struct Cp932 : ::testing::Test {
    void SetUp() override { VuSetDbcsTables(kRanges932, kLineEnd, kLineStart); }
    void TearDown() override { VuSetDbcsTables(nullptr, nullptr, nullptr); }
};

// Character lengths of a string as the host's decoder sees them; empty when
// the decoder refuses the string.
std::vector<int> HostCharLengths(const std::string& s) {
    iconv_t cd = iconv_open("UTF-32LE", "CP932");
    EXPECT_NE(cd, (iconv_t)-1) << "the host has no CP932 converter";
    std::vector<int> lengths;
    char* in = (char*)s.data();
    size_t inLeft = s.size();
    while (inLeft > 0) {
        char out[4];
        char* op = out;
        size_t outLeft = sizeof out;  // room for exactly one character
        char* before = in;
        size_t r = iconv(cd, &in, &inLeft, &op, &outLeft);
        if (r == (size_t)-1 && errno != E2BIG) {
            lengths.clear();
            break;
        }
        if (in == before) {
            lengths.clear();
            break;
        }
        lengths.push_back((int)(in - before));
    }
    iconv_close(cd);
    return lengths;
}

std::u32string HostDecode(const std::string& s) {
    iconv_t cd = iconv_open("UTF-32LE", "CP932");
    std::u32string out(s.size() + 1, 0);
    char* in = (char*)s.data();
    size_t inLeft = s.size();
    char* op = (char*)out.data();
    size_t outLeft = out.size() * 4;
    size_t r = iconv(cd, &in, &inLeft, &op, &outLeft);
    iconv_close(cd);
    EXPECT_NE(r, (size_t)-1);
    out.resize((out.size() * 4 - outLeft) / 4);
    return out;
}

// Random text of ASCII, half-width kana and double-byte characters that the
// host decoder accepts, with trail bytes of every kind (also "\" and a-z).
std::string RandomText(std::mt19937& rng, int chars) {
    std::string s;
    std::uniform_int_distribution<int> kind(0, 9);
    while ((int)s.size() < chars * 2) {
        int k = kind(rng);
        if (k < 3) {
            s += (char)std::uniform_int_distribution<int>(0x20, 0x7E)(rng);
        } else if (k < 4) {
            s += (char)std::uniform_int_distribution<int>(0xA1, 0xDF)(rng);
        } else {
            for (;;) {
                int lead = std::uniform_int_distribution<int>(0, 1)(rng)
                               ? std::uniform_int_distribution<int>(0x81, 0x9F)(rng)
                               : std::uniform_int_distribution<int>(0xE0, 0xEA)(rng);
                int trail = std::uniform_int_distribution<int>(0x40, 0xFC)(rng);
                if (trail == 0x7F) continue;
                std::string c{(char)lead, (char)trail};
                if (HostCharLengths(c) == std::vector<int>{2}) {
                    s += c;
                    break;
                }
            }
        }
    }
    return s;
}

TEST_F(Cp932, StepsAndByteKindsAgreeWithTheHostDecoder) {
    std::mt19937 rng(1932);
    for (int round = 0; round < 300; round++) {
        std::string s = RandomText(rng, 1 + round % 40);
        std::vector<int> lengths = HostCharLengths(s);
        ASSERT_FALSE(lengths.empty());
        const char* base = s.c_str();
        int32_t p = 0;
        std::vector<int32_t> starts;
        for (int len : lengths) {
            starts.push_back(p);
            EXPECT_EQ(VuQueryByteKind(base, p), len == 2 ? VU_BYTE_LEAD : VU_BYTE_SINGLE) << round;
            if (len == 2) {
                EXPECT_EQ(VuQueryByteKind(base, p + 1), VU_BYTE_TRAIL) << round;
            }
            EXPECT_EQ(VuNextChar(nullptr, 932, 0, base + p), base + p + len) << round;
            p += len;
        }
        EXPECT_EQ(VuQueryByteKind(base, p), VU_BYTE_END);
        // Back from every character start (and the end) to the one before.
        starts.push_back(p);
        for (size_t i = 1; i < starts.size(); i++)
            EXPECT_EQ(VuPrevChar(nullptr, 932, 0, base, base + starts[i]), base + starts[i - 1])
                << round;
    }
}

TEST_F(Cp932, UpperCasingChangesOnlyAsciiLetters) {
    std::mt19937 rng(77);
    for (int round = 0; round < 300; round++) {
        std::string s = RandomText(rng, 30);
        std::string up = s;
        uint32_t n = VuUpperString(nullptr, 932, 0, up.data());
        EXPECT_EQ(n, s.size());
        std::u32string before = HostDecode(s), after = HostDecode(up);
        ASSERT_EQ(before.size(), after.size()) << "a character was broken";
        for (size_t i = 0; i < before.size(); i++) {
            char32_t want = before[i] >= U'a' && before[i] <= U'z' ? before[i] - 32 : before[i];
            EXPECT_EQ(after[i], want) << round << " at " << i;
        }
    }
}

TEST_F(Cp932, ComparisonIsUnsignedByteOrder) {
    std::mt19937 rng(5);
    for (int round = 0; round < 500; round++) {
        std::string a = RandomText(rng, 6);
        std::string b = a.substr(0, std::uniform_int_distribution<size_t>(0, a.size())(rng)) +
                        RandomText(rng, 3);
        int c = memcmp(a.c_str(), b.c_str(), std::min(a.size(), b.size()) + 1);
        uint32_t want = c == 0 ? 1 : c < 0 ? 2 : 3;
        EXPECT_EQ(VuCompareStrings(nullptr, 932, 0, a.c_str(), b.c_str()), want);
    }
    EXPECT_EQ(VuCompareStrings(nullptr, 932, 0, "\x81\x40", "\x7F"), 3u);
    EXPECT_EQ(VuCompareStrings(nullptr, 932, 0, "abc", "abc"), 1u);
    EXPECT_EQ(VuCompareStrings(nullptr, 932, 0, nullptr, "abc"), 0u);
}

TEST_F(Cp932, LastBackslashIgnoresSecondBytes) {
    // 表 is 95h 5Ch: its second byte is not a "\".
    const char path[] = "C:\\DIR\\\x95\x5C";
    EXPECT_EQ(VuFindLastByte(path, '\\'), path + 6);
    char dir[260], name[260];
    VuSplitPath(path, dir, name);
    EXPECT_STREQ(dir, "C:\\DIR");
    EXPECT_STREQ(name, "\x95\x5C");
    EXPECT_EQ(VuFindLastByte("\x95\x5C", '\\'), nullptr);
}

TEST_F(Cp932, PrevAndNextAtTheEdges) {
    const char s[] = "a\x82\xA0";
    EXPECT_EQ(VuPrevChar(nullptr, 932, 0, s, s + 3), s + 1);
    EXPECT_EQ(VuPrevChar(nullptr, 932, 0, s, s), s);
    EXPECT_EQ(VuPrevChar(nullptr, 932, 0, s + 1, s), nullptr);
    EXPECT_EQ(VuNextChar(nullptr, 932, 0, s + 3), s + 3);
    // A lead byte in front of the terminating zero does not step over it.
    const char broken[] = "\x82";
    EXPECT_EQ(VuNextChar(nullptr, 932, 0, broken), broken + 1);
}

TEST_F(Cp932, LineBreakRules) {
    struct Case {
        const char* text;
        int32_t pos;
        int32_t want;
    } cases[] = {
        {"ab", 1, 0},                // inside a word of single-byte text
        {"a b", 1, 1},               // before a blank
        {"a b", 2, 1},               // after a blank
        {"ab", 2, 1},                // on the terminating zero
        {"ab", 0, 1},                // at the start
        {"\x88\x9F\x82\xA0", 2, 1},  // between two double-byte characters
        {"\x88\x9F\x81\x42", 2, 0},  // 。 may not begin a line after a double-byte character
        {"a\x81\x42", 1, 1},         // ... but may after an ASCII letter
        {"\x81\x75\x88\x9F", 2, 0},  // nothing may follow 「 at a break
        {"(\x88\x9F", 1, 0},         // single-byte ( may not end a line before a double-byte one
        {"\x88\x9F)", 2, 0},         // ) may not begin a line after a double-byte character
        {"\x88\x9F"
         "a",
         2, 1},  // a letter after a double-byte character may break
    };
    for (const Case& c : cases)
        EXPECT_EQ(VuCanBreakLine(c.text, c.pos), c.want) << c.text << " @" << c.pos;
}

TEST_F(Cp932, FindLineBreakAndWordBreak) {
    EXPECT_EQ(VuFindLineBreak("abcdef", 4), 4);  // no break before: the position itself
    EXPECT_EQ(VuFindLineBreak("ab cdef", 5), 3);
    const char jp[] = "\x88\x9F\x88\xA0\x81\x42\x88\xA1";  // 亜唖。娃
    EXPECT_EQ(VuFindLineBreak(jp, 4), 2);                  // not in front of 。
    EXPECT_EQ(VuFindLineBreak(jp, 6), 6);
    int32_t start = -1, end = -1, next = -1;
    const char words[] = "one two three";
    EXPECT_EQ(VuWordBreakProc(0, words, 13, 5, &start, &end, &next), 1);
    EXPECT_EQ(start, 4);
    EXPECT_EQ(end, 7);
    EXPECT_EQ(next, 7);
    VuWordBreakProc(0, words, 13, 9, &start, &end, &next);
    EXPECT_EQ(start, 8);
    EXPECT_EQ(end, 13);
    // No text: refused, an empty word at 0.
    EXPECT_EQ(VuWordBreakProc(0, nullptr, 5, 3, &start, &end, &next), 0);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 0);
    EXPECT_EQ(next, 0);
}

TEST_F(Cp932, CopyWholeCharsNeverSplits) {
    char out[8];
    memset(out, 'Z', sizeof out);
    // "a" + two double-byte characters; 4 bytes of room for the text and zero.
    EXPECT_EQ(VuCopyWholeChars(0, "a\x88\x9F\x88\xA0", -1, out, 5), 3);
    EXPECT_STREQ(out, "a\x88\x9F");
    memset(out, 'Z', sizeof out);
    EXPECT_EQ(VuCopyWholeChars(0, "a\x88\x9F\x88\xA0", 5, out, 4), 3);
    EXPECT_EQ(out[3], 'Z');  // no zero added
    EXPECT_EQ(VuCopyWholeChars(0, "abc", 3, out, 8), 3);
}

TEST_F(Cp932, DbcsCharLookup) {
    const char* t = "ab\x81\x42\x82\xC1";
    EXPECT_EQ(VuFindDbcsChar(t, 0x8142), t + 2);
    EXPECT_EQ(VuFindDbcsChar(t, 0x82C1), t + 4);
    EXPECT_EQ(VuFindDbcsChar(t, 'b'), t + 1);
    EXPECT_EQ(VuFindDbcsChar(t, 0x42), nullptr);  // only a second byte
}

TEST(SingleByte, EverythingIsSingleByteBeforeTheTablesAreFilled) {
    VuSetDbcsTables(nullptr, nullptr, nullptr);
    EXPECT_EQ(VuQueryByteKind("\x82\xA0", 1), VU_BYTE_SINGLE);
    char s[] = "abc\xE4\xF6z";
    EXPECT_EQ(VuUpperString(nullptr, 850, 0, s), 6u);
    EXPECT_STREQ(s, "ABC\xE4\xF6Z");  // bytes 80h-FFh are left alone
    EXPECT_EQ(VuUpperChar(nullptr, 850, 0, 'q'), (uint32_t)'Q');
    EXPECT_EQ(VuUpperChar(nullptr, 850, 0, 0x82A0), 0x82A0u);
}

TEST(Paths, SplitAndJoin) {
    struct Case {
        const char* path;
        const char* dir;
        const char* name;
    } cases[] = {
        {"A:\\FILE", "A:\\", "FILE"},
        {"A:\\DIR\\FILE", "A:\\DIR", "FILE"},
        {"FILE.TXT", "", "FILE.TXT"},
        {"A:FILE", "A", "FILE"},
    };
    for (const Case& c : cases) {
        char dir[260], name[260];
        VuSplitPath(c.path, dir, name);
        EXPECT_STREQ(dir, c.dir) << c.path;
        EXPECT_STREQ(name, c.name) << c.path;
    }
    // The name (or the directory) written over the path itself.
    for (const Case& c : cases) {
        char buf[260], dir[260];
        strcpy(buf, c.path);
        VuSplitPath(buf, dir, buf);
        EXPECT_STREQ(dir, c.dir) << c.path;
        EXPECT_STREQ(buf, c.name) << c.path;
        char name[260];
        strcpy(buf, c.path);
        VuSplitPath(buf, buf, name);
        EXPECT_STREQ(buf, c.dir) << c.path;
        EXPECT_STREQ(name, c.name) << c.path;
    }
    char out[260];
    VuJoinPath(out, "C:\\DIR\\", "X.RES");
    EXPECT_STREQ(out, "C:\\DIR\\X.RES");
    VuJoinPath(out, "C:\\DIR", "X.RES");
    EXPECT_STREQ(out, "C:\\DIR\\X.RES");
    VuJoinPath(out, "", "X.RES");
    EXPECT_STREQ(out, "\\X.RES");
}

}  // namespace
