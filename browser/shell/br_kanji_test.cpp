// Japanese conversion against glibc's iconv on every JIS X 0208 code and on
// random mixed texts, and the in-place converters on their edge cases.
#include "br_kanji.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// Converts with iconv; false when iconv refuses any of it.
bool Iconv(const char* to, const char* from, const std::string& in, std::string* out) {
    iconv_t cd = iconv_open(to, from);
    if (cd == (iconv_t)-1) return false;
    std::string buf(in.size() * 8 + 16, '\0');
    char* ip = const_cast<char*>(in.data());
    size_t il = in.size();
    char* op = buf.data();
    size_t ol = buf.size();
    bool ok = iconv(cd, &ip, &il, &op, &ol) != (size_t)-1 &&
              iconv(cd, nullptr, nullptr, &op, &ol) != (size_t)-1;
    iconv_close(cd);
    buf.resize(buf.size() - ol);
    *out = buf;
    return ok;
}

struct Code {
    uint8_t j1, j2;    // JIS row-cell bytes
    std::string utf8;  // the character
};

// Every JIS X 0208 code, as iconv's EUC-JP knows them.
const std::vector<Code>& Jis0208() {
    static std::vector<Code> codes = [] {
        std::vector<Code> v;
        for (int a = 0x21; a <= 0x7E; ++a)
            for (int b = 0x21; b <= 0x7E; ++b) {
                std::string euc = {(char)(a | 0x80), (char)(b | 0x80)}, u;
                if (Iconv("UTF-8", "EUC-JP", euc, &u)) v.push_back({(uint8_t)a, (uint8_t)b, u});
            }
        return v;
    }();
    return codes;
}

std::string Str(const char* s) { return s ? std::string(s) : std::string("(null)"); }

TEST(Kanji, ClassTable) {
    EXPECT_EQ(g_KanjiClassTable[0x8E * 2], KANJI_EUC_FIRST | KANJI_SJIS_FIRST | KANJI_SJIS_SECOND);
    EXPECT_EQ(g_KanjiClassTable[0xA0 * 2], KANJI_EUC_SECOND | KANJI_SJIS_SECOND | KANJI_KATAKANA);
    EXPECT_EQ(g_KanjiClassTable[0x7F * 2], 0);
    EXPECT_EQ(g_KanjiClassTable[0xFD * 2], KANJI_EUC_FIRST | KANJI_EUC_SECOND);
    for (int b = 0; b < 256; ++b) EXPECT_EQ(g_KanjiClassTable[b * 2 + 1], 0) << b;
}

TEST(Kanji, EveryJis0208CodeAgreesWithIconv) {
    const auto& codes = Jis0208();
    ASSERT_EQ(codes.size(), 6879u);
    for (const Code& c : codes) {
        std::string sjis, euc, jis;
        ASSERT_TRUE(Iconv("SHIFT_JIS", "UTF-8", c.utf8, &sjis));
        ASSERT_TRUE(Iconv("EUC-JP", "UTF-8", c.utf8, &euc));
        ASSERT_TRUE(Iconv("ISO-2022-JP", "UTF-8", c.utf8, &jis));
        ASSERT_EQ(sjis.size(), 2u);
        uint8_t a = c.j1, b = c.j2;
        KanjiJisPairToSjis(&a, &b);
        EXPECT_EQ(a, (uint8_t)sjis[0]) << std::hex << (int)c.j1 << (int)c.j2;
        EXPECT_EQ(b, (uint8_t)sjis[1]) << std::hex << (int)c.j1 << (int)c.j2;
        KanjiSjisPairToJis(&a, &b);
        EXPECT_EQ(a, c.j1);
        EXPECT_EQ(b, c.j2);
        a = (uint8_t)sjis[0], b = (uint8_t)sjis[1];
        KanjiSjisPairToEuc(&a, &b);
        EXPECT_EQ(std::string({(char)a, (char)b}), euc);
        EXPECT_EQ(KanjiEucPairToSjis(&a, &b), 2);
        EXPECT_EQ(std::string({(char)a, (char)b}), sjis);
        // Whole texts: one character each way.
        std::string t = sjis;
        EXPECT_EQ(Str(KanjiSjisToEuc(t.data())), euc);
        EXPECT_EQ(Str(KanjiEucToSjis(t.data())), sjis);
        char* j = KanjiSjisToJis(sjis.c_str());
        EXPECT_EQ(Str(j), jis);
        EXPECT_EQ(Str(KanjiJisToSjis(j)), sjis);
        delete[] j;
    }
}

TEST(Kanji, RandomMixedTextsAgreeWithIconv) {
    const auto& codes = Jis0208();
    std::mt19937 rng(1234);
    for (int round = 0; round < 300; ++round) {
        std::string utf8;
        const int n = (int)(rng() % 60);
        for (int i = 0; i < n; ++i) {
            if (rng() % 3 == 0) {
                // Printable ASCII without backslash and tilde, which the
                // Shift-JIS code page maps to other characters.
                char ch;
                do ch = (char)(0x20 + rng() % 0x5F);
                while (ch == '\\' || ch == '~');
                utf8 += ch;
            } else {
                utf8 += codes[rng() % codes.size()].utf8;
            }
        }
        std::string sjis, euc, jis;
        ASSERT_TRUE(Iconv("SHIFT_JIS", "UTF-8", utf8, &sjis));
        ASSERT_TRUE(Iconv("EUC-JP", "UTF-8", utf8, &euc));
        ASSERT_TRUE(Iconv("ISO-2022-JP", "UTF-8", utf8, &jis));
        std::string t = sjis;
        ASSERT_EQ(Str(KanjiSjisToEuc(t.data())), euc);
        ASSERT_EQ(Str(KanjiEucToSjis(t.data())), sjis);
        char* j = KanjiSjisToJis(sjis.c_str());
        ASSERT_EQ(Str(j), jis);
        delete[] j;
        t = jis;
        ASSERT_EQ(Str(KanjiJisToSjis(t.data())), sjis);
        if (!sjis.empty()) {
            EXPECT_EQ(KanjiDetectEncoding(jis.data(), jis.size()),
                      jis == sjis ? KANJI_EUC : KANJI_JIS);
        }
    }
}

TEST(Kanji, HalfWidthKatakana) {
    // Shift-JIS keeps them as single bytes; EUC-JP (iconv's too) prefixes 8Eh.
    std::string t = "\xB1\xB2x";
    EXPECT_EQ(Str(KanjiSjisToEuc(t.data())), "\xB1\xB2x");
    std::string euc;
    ASSERT_TRUE(Iconv("EUC-JP", "SHIFT_JIS", "\xB1\xB2x", &euc));
    EXPECT_EQ(euc, "\x8E\xB1\x8E\xB2x");
    t = euc;
    EXPECT_EQ(Str(KanjiEucToSjis(t.data())), "\xB1\xB2x");
}

TEST(Kanji, FailingConvertersLeaveTheTextAlone) {
    // A lone first byte at the end, after a pair that would convert.
    std::string t =
        "\x88\x9F"
        "a\x88";
    EXPECT_EQ(KanjiSjisToEuc(t.data()), nullptr);
    EXPECT_EQ(t,
              "\x88\x9F"
              "a\x88");
    t = "\xB0\xA1"
        "a\xB0";
    EXPECT_EQ(KanjiEucToSjis(t.data()), nullptr);
    EXPECT_EQ(t,
              "\xB0\xA1"
              "a\xB0");
    // Two-byte mode never closed.
    t = "a\x1B$B0!";
    EXPECT_EQ(KanjiJisToSjis(t.data()), nullptr);
    EXPECT_EQ(t, "a\x1B$B0!");
    // The older opening and the Roman closing work as the usual ones.
    t = "a\x1B$@0!\x1B(Jb";
    EXPECT_EQ(Str(KanjiJisToSjis(t.data())),
              "a\x88\x9F"
              "b");
}

TEST(Kanji, SjisToJisClosesAnOpenRunAndCopiesALoneFirstByte) {
    char* j = KanjiSjisToJis("a\x88\x9F");
    EXPECT_EQ(Str(j), "a\x1B$B0!\x1B(B");
    delete[] j;
    j = KanjiSjisToJis("a\x88");
    EXPECT_EQ(Str(j), "a\x88");
    delete[] j;
}

// Pairs whose arithmetic gives a 00 byte: each is copied as it stands and
// the text after it converts as usual.
TEST(Kanji, PairsThatWouldGiveA00ByteAreCopiedAndTheRestKept) {
    enum Conv { S2E, E2S, J2S, S2J };
    struct {
        Conv conv;
        const char* in;
        const char* want;
    } cases[] = {
        // Shift-JIS to EUC: a second byte FEh; F0h with 9Fh-FFh.
        {S2E, "\x81\xFE\x88\x9Fz", "\x81\xFE\xB0\xA1z"},
        {S2E, "\xF0\x9F\x88\x9Fz", "\xF0\x9F\xB0\xA1z"},
        {S2E, "\xF0\xFC\x88\x9Fz", "\xF0\xFC\xB0\xA1z"},
        {S2E, "\xF0\xFF\x88\x9Fz", "\xF0\xFF\xB0\xA1z"},
        // EUC to Shift-JIS: second byte 60h after an odd row, 02h after an even one.
        {E2S, "\xB1\x60\xB0\xA1z", "\xB1\x60\x88\x9Fz"},
        {E2S, "\xB0\x02\xB0\xA1z", "\xB0\x02\x88\x9Fz"},
        // JIS to Shift-JIS: first byte 9Fh or A0h; second byte E0h after an
        // odd row, 82h after an even one.
        {J2S, "\x1B$B\x9F!0!\x1B(Bz", "\x9F!\x88\x9Fz"},
        {J2S, "\x1B$B\xA0!0!\x1B(Bz", "\xA0!\x88\x9Fz"},
        {J2S,
         "\x1B$B!\xE0"
         "0!\x1B(Bz",
         "!\xE0\x88\x9Fz"},
        {J2S,
         "\x1B$B\"\x82"
         "0!\x1B(Bz",
         "\"\x82\x88\x9Fz"},
        // Shift-JIS to JIS: second byte 1Fh, outside a run and ending one
        // (which keeps its closing escape).
        {S2J, "\x81\x1F\x88\x9Fz", "\x81\x1F\x1B$B0!\x1B(Bz"},
        {S2J, "\x88\x9F\x81\x1F", "\x1B$B0!\x1B(B\x81\x1F"},
        {S2J, "\x88\x9F\x81\x1F\x88\x9F", "\x1B$B0!\x1B(B\x81\x1F\x1B$B0!\x1B(B"},
    };
    for (const auto& c : cases) {
        std::string t = c.in;
        char* j = nullptr;
        std::string got;
        switch (c.conv) {
            case S2E: got = Str(KanjiSjisToEuc(t.data())); break;
            case E2S: got = Str(KanjiEucToSjis(t.data())); break;
            case J2S: got = Str(KanjiJisToSjis(t.data())); break;
            case S2J:
                j = KanjiSjisToJis(c.in);
                got = Str(j);
                delete[] j;
                break;
        }
        EXPECT_EQ(got, c.want) << c.conv << " " << c.in;
    }
    // F0h with 9Fh-FCh are user-defined characters of the code page: whole
    // characters, which the conversion keeps.
    for (int b = 0x9F; b <= 0xFC; ++b) {
        std::string u;
        EXPECT_TRUE(Iconv("UTF-8", "CP932", std::string({'\xF0', (char)b}), &u)) << b;
    }
}

// Every two bytes, before a guard byte (which a first byte among them may
// take as its second) and a pair the converter knows: no 00 byte comes out
// where the input had none, and the text after them is kept.
TEST(Kanji, NoTwoBytesEndTheText) {
    int bad[4] = {0, 0, 0, 0};
    for (int a = 1; a < 256; ++a)
        for (int b = 1; b < 256; ++b) {
            const std::string ab = {(char)a, (char)b};
            auto ends = [](const std::string& s, const std::string& tail) {
                return s.size() >= tail.size() &&
                       s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
            };
            std::string t = ab + "z\x88\x9Fz";
            if (!ends(Str(KanjiSjisToEuc(t.data())), "\xB0\xA1z")) ++bad[0];
            t = ab + "z\xB0\xA1z";
            if (!ends(Str(KanjiEucToSjis(t.data())), "\x88\x9Fz")) ++bad[1];
            t = "\x1B$B" + ab + "\x1B(Bz\x1B$B0!\x1B(Bz";
            if (!ends(Str(KanjiJisToSjis(t.data())), "z\x88\x9Fz")) ++bad[2];
            t = ab + "z\x88\x9Fz";
            char* j = KanjiSjisToJis(t.c_str());
            if (!ends(Str(j), "0!\x1B(Bz")) ++bad[3];
            delete[] j;
        }
    EXPECT_EQ(bad[0], 0) << "Shift-JIS to EUC";
    EXPECT_EQ(bad[1], 0) << "EUC to Shift-JIS";
    EXPECT_EQ(bad[2], 0) << "JIS to Shift-JIS";
    EXPECT_EQ(bad[3], 0) << "Shift-JIS to JIS";
}

TEST(Kanji, Detection) {
    struct {
        const char* text;
        int want;
    } cases[] = {
        {"plain ascii", KANJI_EUC},       {"", KANJI_EUC}, {"x\x1B$Bmore", KANJI_JIS},
        {"\x88\x9F\x88\xA0", KANJI_SJIS},  // valid Shift-JIS, 88h 9Fh is no EUC pair
        {"\xB0\xA1\xB0\xA2", KANJI_EUC},   // both valid: 4 katakana, no Shift-JIS pair
        {"\xB1\xB2\xB3", KANJI_SJIS},      // katakana; EUC ends in a lone first byte
        {"\x82\xA0\x82\xA2", KANJI_SJIS},  // Shift-JIS hiragana
        {"\xA4\xA2\xA4\xA4", KANJI_EUC},   // EUC-JP hiragana
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KanjiDetectEncoding(c.text, strlen(c.text)), c.want) << c.text;
    }
    // Judged on the first n bytes only.
    EXPECT_EQ(KanjiDetectEncoding("ab\x1B$B", 3), KANJI_EUC);
}

TEST(Kanji, Row13RemapAgreesWithIconv) {
    // Every code of the NEC row whose character also has a code outside the
    // row is moved to one; the others stay.
    std::map<std::string, int> outside;
    for (int f = 0x81; f <= 0xFC; ++f) {
        if (f == 0x87 || (f > 0x9F && f < 0xE0)) continue;
        for (int s = 0x40; s <= 0xFC; ++s) {
            std::string u;
            if (s != 0x7F && Iconv("UTF-8", "CP932", std::string({(char)f, (char)s}), &u))
                outside.emplace(u, f << 8 | s);
        }
    }
    int moved = 0;
    for (int s = 0x40; s <= 0xFC; ++s) {
        uint8_t a = 0x87, b = (uint8_t)s;
        KanjiRemapRow13(&a, &b);
        std::string u;
        if (s == 0x7F || !Iconv("UTF-8", "CP932", std::string({'\x87', (char)s}), &u) ||
            !outside.count(u)) {
            EXPECT_TRUE(a == 0x87 && b == s) << std::hex << s;
            continue;
        }
        std::string u2;
        ASSERT_NE(a, 0x87) << "not moved: " << std::hex << s;
        ASSERT_TRUE(Iconv("UTF-8", "CP932", std::string({(char)a, (char)b}), &u2));
        EXPECT_EQ(u2, u) << std::hex << s;
        ++moved;
    }
    EXPECT_EQ(moved, 22);
    uint8_t a = 0x88, b = 0x54;
    KanjiRemapRow13(&a, &b);
    EXPECT_TRUE(a == 0x88 && b == 0x54);
}

}  // namespace
