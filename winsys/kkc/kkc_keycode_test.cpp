// Reading key codes: the round trip of every kana and mark, the combined
// codes, the system dictionaries' folding of ぢ and づ, and the error filter.
#include <gtest/gtest.h>

#include "kkc_internal.h"
#include "kkc_test_support.h"

namespace {

// Hiragana share the lead byte 0x82, and their code is the trail byte less 0x80: ぁ (0x9F) gives 31
// and ん (0xF1) gives 113, so the marks can start at 114.
TEST(KeyCode, EveryHiraganaRoundTrips) {
    for (int t = 0x9F; t <= 0xF1; t++) {
        char s[2] = {(char)0x82, (char)t};
        uint8_t code = 0;
        ASSERT_EQ(KeyCodeOf((const uint8_t*)s, 2, &code, 0), 2) << t;
        EXPECT_EQ(code, t - 0x80);
        char back[8];
        ASSERT_EQ(KeyToText(&code, 1, back, 8), 2);
        EXPECT_EQ(memcmp(back, s, 2), 0) << t;
    }
}

// Each expected code is the first of its row plus the position in the string. The strings are
// Shift-JIS with two bytes per character, hence the offsets of 2 * i.
TEST(KeyCode, MarksDigitsAndLettersRoundTrip) {
    // The marks row in code order 114-123; 115 is the handakuten, the one
    // mark the row's order leaves between ゛ and ー.
    const char* marks = "゛゜ー．，・￡、－／";
    std::string sj = Sj(marks);
    for (int i = 0; i < 10; i++) {
        uint8_t code = 0;
        ASSERT_EQ(KeyCodeOf((const uint8_t*)sj.data() + 2 * i, 2, &code, 0), 2) << i;
        EXPECT_EQ(code, 114 + i);
        char back[4];
        ASSERT_EQ(KeyToText(&code, 1, back, 4), 2);
        EXPECT_EQ(std::string(back, 2), sj.substr(2 * i, 2));
    }
    std::string digits = Sj("０１２３４５６７８９"), upper = Sj("ＡＺ"), lower = Sj("ａｚ");
    uint8_t codes[16];
    // KeyFromText takes a length in bytes but returns a count of codes: twenty bytes of digits
    // give ten codes, 207 for ０ up to 216 for ９.
    ASSERT_EQ(KeyFromText(digits.data(), (int)digits.size(), codes, 16, 0), 10);
    EXPECT_EQ(codes[0], 207);
    EXPECT_EQ(codes[9], 216);
    ASSERT_EQ(KeyFromText(upper.data(), 4, codes, 16, 0), 2);
    EXPECT_EQ(codes[0], 224);
    EXPECT_EQ(codes[1], 249);
    ASSERT_EQ(KeyFromText(lower.data(), 4, codes, 16, 0), 2);
    EXPECT_EQ(codes[0], 224);  // both cases share their codes
}

// A head kana and its small kana are four bytes that give a single code. Each head owns three
// codes in a row: きゃ is 144, きょ is 146 and りょ is 144 + 33 + 2 = 179, so う゛ follows at 180.
TEST(KeyCode, SmallYaYuYoCombineAndRoundTrip) {
    const char* heads = "きぎしじちぢにひびぴみり";
    const char* smalls[3] = {"ゃ", "ゅ", "ょ"};
    std::string h = Sj(heads);
    for (int k = 0; k < 12; k++)
        for (int m = 0; m < 3; m++) {
            std::string s = h.substr(2 * k, 2) + Sj(smalls[m]);
            uint8_t code = 0;
            // The return value is the number of bytes consumed, so 4 proves that the small kana
            // was taken in along with its head.
            ASSERT_EQ(KeyCodeOf((const uint8_t*)s.data(), 4, &code, 0), 4);
            EXPECT_EQ(code, 144 + 3 * k + m);
            char back[8];
            ASSERT_EQ(KeyToText(&code, 1, back, 8), 4);
            EXPECT_EQ(std::string(back, 4), s);
        }
    std::string vu = Sj("う゛");
    uint8_t code = 0;
    ASSERT_EQ(KeyCodeOf((const uint8_t*)vu.data(), 4, &code, 0), 4);
    EXPECT_EQ(code, 180);
    // A kana outside the list does not combine: two codes.
    std::string ka = Sj("かゃ");
    uint8_t codes[4];
    // か heads no combined code, so ゃ keeps a code of its own and the text is not rejected.
    EXPECT_EQ(KeyFromText(ka.data(), 4, codes, 4, 0), 2);
}

// The last argument selects the folding: 1 gives ぢ the code of じ, also inside a combined code, and
// 0 keeps them apart.
TEST(KeyCode, SystemDictionariesKeyDiAsJiAndDuAsZu) {
    std::string di = Sj("ぢ"), ji = Sj("じ"), du = Sj("づ"), zu = Sj("ず"), dya = Sj("ぢゃ"),
                jya = Sj("じゃ");
    uint8_t a, b;
    KeyCodeOf((const uint8_t*)di.data(), 2, &a, 1);
    KeyCodeOf((const uint8_t*)ji.data(), 2, &b, 1);
    EXPECT_EQ(a, b);
    KeyCodeOf((const uint8_t*)du.data(), 2, &a, 1);
    KeyCodeOf((const uint8_t*)zu.data(), 2, &b, 1);
    EXPECT_EQ(a, b);
    KeyCodeOf((const uint8_t*)dya.data(), 4, &a, 1);
    KeyCodeOf((const uint8_t*)jya.data(), 4, &b, 1);
    EXPECT_EQ(a, b);
    KeyCodeOf((const uint8_t*)di.data(), 2, &a, 0);
    EXPECT_EQ(a, 0xC0 - 0x80);  // the learning files keep ぢ
}

// The result is -1 in both directions, not a shortened key or text. 200 lies in the gap between う゛
// at 180 and ０ at 207.
TEST(KeyCode, CharactersWithoutACodeStopTheKey) {
    std::string kata = Sj("カ");
    uint8_t codes[4];
    EXPECT_EQ(KeyFromText(kata.data(), 2, codes, 4, 0), -1);
    uint8_t bad = 200;
    char out[4];
    EXPECT_EQ(KeyToText(&bad, 1, out, 4), -1);
}

// The numbers that pass do not form one range: 13 and 15 come through while 14 between them turns
// into 31, so a simple comparison of limits cannot replace the filter.
TEST(ErrorFilter, KnownNumbersPassOthersBecome31) {
    EXPECT_EQ(KkcFilterError(0), 0u);
    for (uint32_t n : {1u, 13u, 15u, 27u, 29u, 36u, 80u, 87u, 111u, 112u, 123u, 288u})
        EXPECT_EQ(KkcFilterError(n), n);
    for (uint32_t n : {14u, 28u, 37u, 4608u, 999u, 0xFFFFFFFFu}) EXPECT_EQ(KkcFilterError(n), 31u);
}

}  // namespace
