// Kanji numerals in the four styles and the candidates the engine offers.
#include <gtest/gtest.h>

#include "kkc_internal.h"
#include "kkc_test_support.h"

namespace {

// An error comes back as "<error>", so a failing case shows up as a text mismatch in the table's
// own output.
std::string Num(const char* utf8, int style) {
    std::string s = Sj(utf8);
    char out[1024];
    int n = 0;
    if (KkcNumeral(s.data(), (int)s.size(), style, out, &n)) return "<error>";
    return U8(std::string(out, (size_t)n));
}

TEST(Numeral, Table) {
    struct {
        const char* in;
        int style;
        const char* out;
    } cases[] = {
        {"０", 1, "〇"},
        {"１０", 1, "十"},
        {"１１０", 1, "百十"},
        {"１０００", 1, "一千"},
        {"２０００", 1, "二千"},
        {"１２３４５", 1, "一万二千三百四十五"},
        {"１２３４５", 2, "壱萬弐千参百四拾五"},
        {"１００００００００", 1, "一億"},
        {"１，０００", 1, "一千"},
        {"１，０００", 3, "一，〇〇〇"},
        {"１、０００", 3, "一、〇〇〇"},
        {"３．１４", 1, "三・一四"},
        {"１２３", 4, "壱弐参"},
        {"１００２０００３", 1, "一千二万三"},
        {"１００００００００００００", 1, "一兆"},
    };
    // In １００２０００３ the leading 1 is in the thousands of the second group and the 2 in its ones, so
    // one 万 closes both: 一千二万三.
    for (auto& c : cases) EXPECT_EQ(Num(c.in, c.style), c.out) << c.in << " style " << c.style;
}

TEST(Numeral, TenThousandGetsItsGroupUnit) {
    // A lone 1 at the start of a group writes 一 and marks the group.
    EXPECT_EQ(Num("１００００", 1), "一万");
    EXPECT_EQ(Num("１００００", 2), "壱萬");
    EXPECT_EQ(Num("１０００１００００", 1), "一億一万");
    // The 1 before 十 is dropped, yet it still marks the group, so the 0 in the ones place brings
    // out 万.
    EXPECT_EQ(Num("１０００００", 1), "十万");
}

TEST(Numeral, LongNumbersAreNotCut) {
    // Twenty-four digits give more than forty bytes of kanji: all of it.
    std::string digits;
    // Each group of nines takes seven kanji; six groups and five group units make 47 kanji, or 94
    // bytes of Shift-JIS.
    for (int i = 0; i < 24; i++) digits += "９";
    std::string out = Num(digits.c_str(), 1);
    EXPECT_EQ(out,
              "九千九百九十九垓九千九百九十九京九千九百九十九兆九千九百九十九億九千九百九十九万九千"
              "九百九十九");
    std::string sj = Sj(digits);
    char texts[4][KKC_NUMERAL_MAX];
    int lengths[4];
    int n = KkcNumeralCandidates(sj.data(), (int)sj.size(), texts, lengths);
    ASSERT_GE(n, 1);
    // 48 bytes is the longest input that still gets the positional style, which comes first in the
    // list.
    EXPECT_EQ(U8(std::string(texts[0], (size_t)lengths[0])), out);
}

TEST(Numeral, OfferedStyles) {
    // Joins the candidates in the order offered, so the expectations below check order and count
    // as well as text.
    auto offered = [](const char* utf8) {
        std::string s = Sj(utf8);
        char texts[4][KKC_NUMERAL_MAX];
        int lengths[4];
        int n = KkcNumeralCandidates(s.data(), (int)s.size(), texts, lengths);
        std::string all;
        for (int i = 0; i < n; i++)
            all += (i ? "|" : "") + U8(std::string(texts[i], (size_t)lengths[i]));
        return all;
    };
    EXPECT_EQ(offered("５"), "五");
    // All four styles appear, in order 1 to 4, because the number holds a 1 and a 2.
    EXPECT_EQ(offered("１２"), "十二|拾弐|一二|壱弐");
    EXPECT_EQ(offered("５６"), "五十六");
    EXPECT_EQ(offered("あ"), "");
    std::string longer;
    // One digit more than the positional style takes, which makes 50 bytes.
    for (int i = 0; i < 25; i++) longer += "５";
    EXPECT_EQ(offered(longer.c_str()).find("万"), std::string::npos);  // digit by digit
}

TEST(Numeral, NotANumber) {
    // The half-width letter makes three bytes, so the odd length alone is enough to refuse it.
    std::string s = Sj("１a");
    char out[16];
    int n;
    EXPECT_EQ(KkcNumeral(s.data(), (int)s.size(), 1, out, &n), 87u);
    EXPECT_EQ(KkcIsNumber(s.data(), (int)s.size()), 0);
}

}  // namespace
