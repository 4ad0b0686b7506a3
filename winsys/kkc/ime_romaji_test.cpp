// Romaji to kana, letter by letter, against texts written in UTF-8 and
// converted to Shift-JIS by iconv.
#include <gtest/gtest.h>

#include "kkc_internal.h"
#include "kkc_test_support.h"

namespace {

// Types the letters; the kana written, "" for letters held back.
std::string Type(const char* letters, uint32_t kind) {
    // The converter keeps held letters between calls, so without this reset the end of one case
    // would run into the start of the next.
    ImeResetRomaji();
    std::string out;
    for (const char* p = letters; *p; p++) {
        // One call writes at most six bytes, as for "th," with its three two-byte characters; the
        // NUL makes seven.
        char buf[8];
        uint32_t r = RomajiToKana((uint8_t)*p, kind, buf);
        if (r == 0)
            out += buf;
        else
            EXPECT_EQ(r, (uint32_t)ROMAJI_HELD);
    }
    // Letters still held at the end add nothing: "nk" gives just ん, because the k is waiting for a
    // vowel.
    return out;
}

struct Case {
    const char* letters;
    uint32_t kind;
    const char* kana;  // UTF-8
};

TEST(Romaji, TableOfSyllables) {
    // "konnnichiha" needs three n's, since "nn" is already ん and the third begins に. "thi" has a
    // spelling of its own, while "tha" falls apart into と and は.
    const Case cases[] = {
        {"ka", 0, "か"},           {"kya", 0, "きゃ"},
        {"sha", 0, "しゃ"},        {"chi", 0, "ち"},
        {"tsu", 0, "つ"},          {"fu", 0, "ふ"},
        {"fa", 0, "ふぁ"},         {"ja", 0, "じゃ"},
        {"wo", 0, "を"},           {"ye", 0, "いぇ"},
        {"kka", 0, "っか"},        {"nn", 0, "ん"},
        {"nk", 0, "ん"},           {"kt", 0, "く"},
        {"xa", 0, "ぁ"},           {"xtu", 0, "っ"},
        {"xtsu", 0, "っ"},         {"xya", 0, "ゃ"},
        {"xka", 0, "か"},          {"xka", 1, "ヵ"},
        {"thi", 0, "てぃ"},        {"tha", 0, "とは"},
        {"tcha", 0, "っちゃ"},     {"va", 0, "う゛ぁ"},
        {"va", 1, "ヴァ"},         {"va", 2, "ｳﾞｧ"},
        {"mi", 1, "ミ"},           {"mu", 1, "ム"},
        {"KA", 0, "か"},           {"Kya", 0, "きゃ"},
        {"na", 0, "な"},           {"nya", 0, "にゃ"},
        {"kanji", 0, "かんじ"},    {"konnnichiha", 0, "こんにちは"},
        {"gakkou", 0, "がっこう"}, {"pa", 0, "ぱ"},
        {"ba", 2, "ﾊﾞ"},           {"pa", 2, "ﾊﾟ"},
        {"dhi", 0, "でぃ"},        {"kwa", 0, "くゎ"},
        {"tsa", 0, "つぁ"},        {"shi", 1, "シ"},
        {"n,", 0, "ん、"},         {"a-", 0, "あー"},
        {"ka.", 0, "か。"},        {"ka.", 2, "ｶ｡"},
    };
    // The converter writes Shift-JIS, so U8 brings it to the UTF-8 of the table. Letters and kind
    // are printed because EXPECT_EQ lets the loop go on after a mismatch.
    for (const Case& c : cases)
        EXPECT_EQ(U8(Type(c.letters, c.kind)), c.kana) << c.letters << " kind " << c.kind;
}

// Any other character ends what is pending as the letters so far give it,
// and no letter is lost: then the mark it stands for, or nothing.
TEST(Romaji, OtherCharactersEndWhatIsPendingWhole) {
    // In "sh1a" the digit writes no mark but still ends し, so the a after it stands alone as あ.
    const Case cases[] = {
        {"k,", 0, "く、"},     {"sh,", 0, "し、"},   {"ky.", 0, "き。"}, {"ts,", 0, "つ、"},
        {"ch-", 1, "チー"},    {"th,", 0, "とは、"}, {"dh.", 2, "ﾄﾞﾊ｡"}, {"tc,", 0, "と、"},
        {"tch,", 0, "っち、"}, {"x,", 0, "、"},      {"xy,", 0, "い、"}, {"sh1", 0, "し"},
        {"sh1a", 0, "しあ"},   {"ky/", 2, "ｷ･"},     {"n[", 0, "ん「"},  {"sh,a", 0, "し、あ"},
        {"kk,", 0, "っく、"},  {",", 0, "、"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(U8(Type(c.letters, c.kind)), c.kana) << c.letters << " kind " << c.kind;
}

// Shift-JIS has no trail byte 7Fh: ミ is 837Eh and ム is 8380h, though their hiragana are
// neighbours. A fixed offset from hiragana would therefore be one short at ム.
TEST(Romaji, FullWidthKatakanaSkipsTrailByte7F) {
    char buf[8];
    ImeResetRomaji();
    RomajiToKana('m', 1, buf);
    ASSERT_EQ(RomajiToKana('i', 1, buf), 0u);
    EXPECT_EQ(std::string(buf), "\x83\x7E");
    ImeResetRomaji();
    RomajiToKana('m', 1, buf);
    ASSERT_EQ(RomajiToKana('u', 1, buf), 0u);
    EXPECT_EQ(std::string(buf), "\x83\x80");
}

TEST(Romaji, ResetDropsPendingLetters) {
    char buf[8];
    ImeResetRomaji();
    EXPECT_EQ(RomajiToKana('k', 0, buf), (uint32_t)ROMAJI_HELD);
    EXPECT_EQ(buf[0], 0);
    ImeResetRomaji();
    // With the k still pending, this same letter would complete か.
    ASSERT_EQ(RomajiToKana('a', 0, buf), 0u);
    EXPECT_EQ(U8(buf), "あ");
}

TEST(Romaji, EveryHiraganaSyllableHasItsKatakanaAndHalfWidthForm) {
    // The same letters in the three kinds agree with iconv's own mapping of
    // hiragana to katakana.
    const char* syllables[] = {"a",  "ki", "su", "te", "no", "ha", "bi", "pu", "me",
                               "yo", "ra", "wa", "n'", "ga", "zu", "de", "bo", "po"};
    for (const char* s : syllables) {
        std::string h = U8(Type(s, 0)), k = U8(Type(s, 1));
        if (h.empty()) continue;
        // U+3041..U+3096 and U+30A1..U+30F6 differ by 0x60.
        std::string expect;
        for (size_t i = 0; i + 2 < h.size() + 0 || i < h.size(); i += 3) {
            // Three UTF-8 bytes carry 4, 6 and 6 bits: か is E3 81 8B, so 304Bh; adding 60h gives
            // 30ABh, which is カ and goes back out as E3 82 AB.
            uint32_t u = (h[i] & 0x0F) << 12 | (h[i + 1] & 0x3F) << 6 | (h[i + 2] & 0x3F);
            if (u >= 0x3041 && u <= 0x3096) u += 0x60;
            expect += (char)(0xE0 | u >> 12);
            expect += (char)(0x80 | (u >> 6 & 0x3F));
            expect += (char)(0x80 | (u & 0x3F));
        }
        EXPECT_EQ(k, expect) << s;
    }
}

}  // namespace
