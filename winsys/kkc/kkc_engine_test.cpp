// The engine through its calls, on the dictionary the build made from the
// IPA dictionary: readings become kanji text, learning moves the chosen text
// first, user words and numerals are offered, limits and handles are checked.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include "kkc_internal.h"
#include "kkc_test_support.h"

namespace {

struct Engine : ::testing::Test, DictMachine {
    KkcContext* ctx = nullptr;
    KkcDictionarySet* set = nullptr;
    void SetUp() override {
        Boot();
        ASSERT_EQ(KkcInitialize(), 0u);
        ASSERT_EQ(KkcCreateContext(&ctx), 0u);
        ASSERT_EQ(KkcCreateDictionarySet(&set), 0u);
    }
    void TearDown() override {
        KkcCloseDictionaries(set);
        KkcLoadProfile(set, nullptr, "", nullptr);
        DictSetProfile(set, nullptr);
        Shutdown();
    }
    void OpenSystem() {
        ASSERT_EQ(KkcLoadProfile(set, "D:\\NIMBRO.DCT", nullptr, nullptr), 0u);
        ASSERT_EQ(KkcOpenDictionaries(set), 0u);
    }
    std::string Convert(const std::string& utf8, uint16_t cursor = 0) {
        ClauseNode* out = nullptr;
        uint32_t e = KkcConvertString(ctx, MakeInput(Sj(utf8)), set, 0x101, 0, cursor, 1, 0, &out);
        if (e) return "error " + std::to_string(e);
        std::string s = Joined(out);
        KkcFreeClauses(out);
        return s;
    }
    std::vector<std::string> Candidates(const std::string& utf8, uint16_t kind = 1) {
        ClauseNode* clause = MakeInput(Sj(utf8));
        uint16_t count = 0, longest = 0;
        ClauseNode* out = nullptr;
        std::vector<std::string> v;
        if (KkcConvertClause(ctx, clause, set, KKC_BROWSE_FIRST, kind, &count, 0, &out, &longest))
            return v;
        for (ClauseNode* c = out; c; c = c->next) v.push_back(U8(ClauseText(c)));
        KkcFreeClauses(out);
        return v;
    }
};

TEST_F(Engine, ReadingsBecomeKanjiText) {
    OpenSystem();
    EXPECT_EQ(Convert("わたしは"), "私は");
    EXPECT_EQ(Convert("がっこうへ"), "学校へ");
    EXPECT_EQ(Convert("たべない"), "食べない");
    EXPECT_EQ(Convert("わたしはがっこうへいきます").rfind("私は|学校へ|", 0), 0u);
    std::string s = Convert("でんきがきえた");
    EXPECT_NE(s.find("消えた"), std::string::npos) << s;
}

TEST_F(Engine, TheProfileOfTheReadyTreeWorks) {
    // MVUDCT.PRO names C:\NIMBRO\NIMBRO.DCT: a machine whose C: is the tree.
    Shutdown();
    PcTestConfig cfg{};
    std::string tree = std::string(IME_DICT_DIR) + "/..";
    cfg.drives[2] = tree.c_str();
    ASSERT_NO_FATAL_FAILURE(BootMachine(&cfg));
    ASSERT_EQ(KkcLoadProfile(set, "C:\\NIMBRO\\MVUDCT.PRO", "", ""), 0u);
    ASSERT_EQ(KkcOpenDictionaries(set), 0u);
    EXPECT_EQ(Convert("がっこう"), "学校");
}

TEST_F(Engine, WithoutDictionariesTheReadingStands) {
    EXPECT_EQ(Convert("かなのまま"), "かなのまま");
    EXPECT_EQ(KkcLoadProfile(set, "C:\\NONE.PRO", nullptr, nullptr), 2u);
    EXPECT_EQ(Convert("かな"), "かな");
}

// The class of the character before a run decides how the run starts: a
// digit before ねん makes it a counter. The kana before the digit end in a
// trail byte that lies in the lead-byte range (ゃ 82E1h, ょ 82E5h, ゅ 82E3h,
// ぁ 829Fh), which must not make the digit part of a double-byte character.
TEST_F(Engine, TheCharacterBeforeARunIsReadWhole) {
    OpenSystem();
    const struct {
        const char* before;
        const char* reading;
        const char* text;
    } cases[] = {
        {"1", "ねん", "年"},
        {"1", "じ", "時"},
        {"1", "びょう", "秒"},
        {"$", "かい", "回"},
    };
    for (const char* kana : {"か", "きゃ", "しょ", "ちゅ", "ふぁ"})
        for (const auto& c : cases) {
            std::string s = Convert(std::string(kana) + c.before + c.reading);
            const std::string after = std::string("|") + c.before + "|";
            size_t at = s.find(after);
            ASSERT_NE(at, std::string::npos) << s;
            EXPECT_EQ(s.substr(at + after.size()), c.text) << kana << c.before << c.reading;
        }
}

TEST_F(Engine, OneCharacterIsOneClause) {
    OpenSystem();
    for (const char* r : {"き", "ね", "ん", "ー", "・"}) {
        std::string s = Convert(r);
        EXPECT_EQ(s.find('|'), std::string::npos) << r << ": " << s;
    }
    EXPECT_EQ(Convert("・"), "・");
}

TEST_F(Engine, SmallKanaNeverStartAClause) {
    OpenSystem();
    const char* never[] = {"ぁ", "ぃ", "ぅ", "ぇ", "ぉ", "ゃ", "ゅ", "ょ", "っ", "を", "ん", "ー"};
    const char* readings[] = {"きょうはいいてんきです",
                              "がっこうへいった",
                              "ほんをよんだ",
                              "らーめんをたべたい",
                              "しんぶんをよみながらこーひーをのんだ",
                              "ちょっとまってください",
                              "きっぷをかう"};
    for (const char* r : readings) {
        ClauseNode* out = nullptr;
        ASSERT_EQ(KkcConvertString(ctx, MakeInput(Sj(r)), set, 0x101, 0, 0, 1, 0, &out), 0u);
        for (ClauseNode* c = out; c; c = c->next) {
            if (c == out) continue;
            std::string first = U8(c->cells[0].ch);
            for (const char* n : never) EXPECT_NE(first, n) << r << ": " << Joined(out);
        }
        KkcFreeClauses(out);
    }
}

TEST_F(Engine, ClausesKeepTheCallersCells) {
    OpenSystem();
    ClauseNode* in = MakeInput(Sj("わたしはがっこうへいきます"));
    ClauseNode* out = nullptr;
    ASSERT_EQ(KkcConvertString(ctx, in, set, 0x101, 0, 0, 1, 0, &out), 0u);
    int n = 0;
    for (ClauseNode* c = out; c; c = c->next) {
        EXPECT_EQ(c->kind, 2);
        for (int i = 0; i < c->cellCount; i++, n++) {
            EXPECT_STREQ(c->cells[i].ch, in->cells[n].ch);
            EXPECT_EQ(c->cells[i].user[0], n);
        }
        EXPECT_LE(c->stemCount, c->cellCount);
        EXPECT_LE(c->wordTextLength, c->textLength);
    }
    EXPECT_EQ(n, in->cellCount);
    KkcFreeClauses(out);
}

TEST_F(Engine, NoClauseSpansTheCursor) {
    OpenSystem();
    std::string r = "がっこうへいきます";
    for (uint16_t cursor = 2; cursor < 9; cursor++) {
        ClauseNode* out = nullptr;
        ASSERT_EQ(KkcConvertString(ctx, MakeInput(Sj(r)), set, 0x101, 0, cursor, 1, 0, &out), 0u);
        int pos = 0;
        bool boundary = false;
        for (ClauseNode* c = out; c; c = c->next) {
            pos += c->cellCount;
            if (pos == cursor) boundary = true;
            EXPECT_FALSE(pos - c->cellCount < cursor && pos > cursor)
                << cursor << ": " << Joined(out);
        }
        EXPECT_TRUE(boundary) << cursor << ": " << Joined(out);
        KkcFreeClauses(out);
    }
}

TEST_F(Engine, LongInputIsConvertedWhole) {
    // More clauses than a path holds: the first ones are fixed on the way.
    OpenSystem();
    std::string r;
    for (int i = 0; i < 4; i++) r += "わたしはがっこうへいきます";
    ClauseNode* out = nullptr;
    ASSERT_EQ(KkcConvertString(ctx, MakeInput(Sj(r)), set, 0x101, 0, 0, 1, 0, &out), 0u);
    int clauses = 0, cells = 0;
    std::string reading;
    for (ClauseNode* c = out; c; c = c->next, clauses++) {
        cells += c->cellCount;
        for (int i = 0; i < c->cellCount; i++) reading += c->cells[i].ch;
    }
    EXPECT_GT(clauses, 6);
    EXPECT_EQ(U8(reading), r);
    EXPECT_NE(Joined(out).find("私は|学校へ"), std::string::npos);
    KkcFreeClauses(out);
}

TEST_F(Engine, CandidatesOfOneClause) {
    OpenSystem();
    auto v = Candidates("かんじ");
    ASSERT_FALSE(v.empty());
    EXPECT_NE(std::find(v.begin(), v.end(), "漢字"), v.end());
    EXPECT_NE(std::find(v.begin(), v.end(), "感じ"), v.end());
    for (size_t i = 0; i < v.size(); i++)
        for (size_t j = i + 1; j < v.size(); j++) EXPECT_NE(v[i], v[j]);  // no duplicates
    // Browsing: next after the current text, and a limited count.
    ClauseNode* clause = MakeInput(Sj("かんじ"));
    std::string cur = Sj(v[0]);
    clause->text = cur.data();
    clause->textLength = (uint16_t)cur.size();
    uint16_t count = 2, longest = 0;
    ClauseNode* out = nullptr;
    ASSERT_EQ(KkcConvertClause(ctx, clause, set, KKC_BROWSE_NEXT, 1, &count, 0, &out, &longest),
              0u);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(U8(ClauseText(out)), v[1]);
    EXPECT_EQ(out->kind, 3);
    EXPECT_GE(longest, out->textLength);
    KkcFreeClauses(out);
    clause->text = nullptr;
    clause->textLength = 0;
}

TEST_F(Engine, NumbersAreOfferedInKanji) {
    OpenSystem();
    auto v = Candidates("１２３");
    EXPECT_NE(std::find(v.begin(), v.end(), "百二十三"), v.end());
    EXPECT_NE(std::find(v.begin(), v.end(), "一二三"), v.end());
    EXPECT_EQ(Convert("１２３"), "１２３");  // the string conversion leaves digits as typed
}

TEST_F(Engine, LearningPutsTheChosenTextFirst) {
    PcTestWriteFile(HostC("LEARN.WLD"), MakeWld({}, {}));
    ASSERT_EQ(KkcLoadProfile(set, "D:\\NIMBRO.DCT", "C:\\LEARN.WLD", nullptr), 0u);
    ASSERT_EQ(KkcOpenDictionaries(set), 0u);
    std::string before = Convert("きしゃ");
    auto cands = Candidates("きしゃ");
    ASSERT_GE(cands.size(), 2u);
    std::string other;
    for (const std::string& c : cands)
        if (c != before && c != "きしゃ" && c != "キシャ") {
            other = c;
            break;
        }
    ASSERT_FALSE(other.empty());
    std::string r = Sj("きしゃ"), t = Sj(other);
    ASSERT_EQ(KkcLearn(set, r.data(), (uint16_t)r.size(), t.data(), (uint16_t)t.size()), 0u);
    EXPECT_EQ(Convert("きしゃ"), other) << "before " << before;
    EXPECT_EQ(Candidates("きしゃ")[0], other);
    EXPECT_EQ(Candidates("きしゃ", 2), std::vector<std::string>{other});
    std::string sentence = Convert("きしゃがくる");
    EXPECT_EQ(sentence.rfind(other, 0), 0u) << sentence;
}

TEST_F(Engine, UserWordsAreConverted) {
    PcTestWriteFile(HostC("USER.WLD"), MakeWld({}, {{Sj("にんぶろ"), {{Sj("ニンブロ"), {1}}}}}));
    ASSERT_EQ(KkcLoadProfile(set, "D:\\NIMBRO.DCT", nullptr, "C:\\USER.WLD"), 0u);
    ASSERT_EQ(KkcOpenDictionaries(set), 0u);
    EXPECT_EQ(Candidates("にんぶろ", 2), std::vector<std::string>{"ニンブロ"});
    auto v = Candidates("にんぶろ");
    EXPECT_NE(std::find(v.begin(), v.end(), "ニンブロ"), v.end());
}

TEST_F(Engine, LimitsAndHandles) {
    OpenSystem();
    // 240 bytes are accepted (the work block has room for its terminator);
    // one character more is too long.
    std::string r;
    for (int i = 0; i < 120; i++) r += Sj("あ");
    ClauseNode* out = nullptr;
    EXPECT_EQ(KkcConvertString(ctx, MakeInput(r), set, 0x101, 0, 0, 1, 0, &out), 0u);
    KkcFreeClauses(out);
    EXPECT_EQ(KkcConvertString(ctx, MakeInput(r + Sj("あ")), set, 0x101, 0, 0, 1, 0, &out), 111u);
    EXPECT_EQ(out, nullptr);
    // Not final with option 1: nothing is done.
    EXPECT_EQ(KkcConvertString(ctx, MakeInput(Sj("かな")), set, 0x101, 0, 0, 0, 0, &out), 0u);
    EXPECT_EQ(out, nullptr);
    // A clause of 62 bytes, and of 64.
    std::string c62, c64;
    for (int i = 0; i < 31; i++) c62 += Sj("か");
    c64 = c62 + Sj("か");
    uint16_t count = 0;
    EXPECT_EQ(KkcConvertClause(ctx, MakeInput(c62), set, 1, 1, &count, 0, &out, nullptr), 0u);
    KkcFreeClauses(out);
    count = 0;
    EXPECT_EQ(KkcConvertClause(ctx, MakeInput(c64), set, 1, 1, &count, 0, &out, nullptr), 111u);
    // Handles.
    EXPECT_EQ(KkcConvertString(nullptr, MakeInput(Sj("か")), set, 0x101, 0, 0, 1, 0, &out), 6u);
    KkcDictionarySet forged{};
    memcpy(forged.tag, "$HANDLX", 8);
    EXPECT_EQ(KkcLoadProfile(&forged, "D:\\NIMBRO.DCT", nullptr, nullptr), 6u);
    EXPECT_EQ(KkcOpenDictionaries(&forged), 6u);
    // Both conversions refuse a missing or forged dictionary set, and leave
    // no result.
    for (KkcDictionarySet* bad : {(KkcDictionarySet*)nullptr, &forged}) {
        out = MakeInput(Sj("か"));
        EXPECT_EQ(KkcConvertString(ctx, MakeInput(Sj("か")), bad, 0x101, 0, 0, 1, 0, &out), 6u);
        EXPECT_EQ(out, nullptr);
        out = MakeInput(Sj("か"));
        count = 0;
        EXPECT_EQ(KkcConvertClause(ctx, MakeInput(Sj("か")), bad, 1, 1, &count, 0, &out, nullptr),
                  6u);
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(count, 0);
    }
    EXPECT_EQ(KkcOpenDictionaries(nullptr), 6u);
}

TEST_F(Engine, LongerInputKeepsTheClausesItBeginsWith) {
    OpenSystem();
    auto run = [&](const char* utf8, uint16_t options) {
        ClauseNode* out = nullptr;
        EXPECT_EQ(KkcConvertString(ctx, MakeInput(Sj(utf8)), set, options, 0, 0, 1, 0, &out), 0u);
        std::string s = Joined(out);
        KkcFreeClauses(out);
        return s;
    };
    ASSERT_EQ(run("わたしはがっこうへ", 0), "私は|学校へ");
    // Mark the kept clause: it comes back unchanged, not converted again.
    ASSERT_TRUE(ctx->previous);
    ctx->previous->text[0] = 'X';
    ctx->previous->textLength = 1;
    std::string s = run("わたしはがっこうへいきます", 0);
    EXPECT_EQ(s.rfind("X|学校へ|", 0), 0u) << s;
    // A last kept clause shorter than six characters inside a run that now
    // goes on is converted again with the rest.
    ASSERT_EQ(run("わたしは", 0x101), "私は");
    ctx->previous->text[0] = 'X';
    ctx->previous->textLength = 1;
    s = run("わたしはがっこう", 0);
    EXPECT_EQ(s, "私は|学校");
    // Option 1 starts afresh.
    run("わたしはがっこうへ", 0x101);
    ctx->previous->text[0] = 'X';
    ctx->previous->textLength = 1;
    EXPECT_EQ(run("わたしはがっこうへいきます", 0x101).rfind("私は|学校へ|", 0), 0u);
}

// Calls that are not final: the clauses the text already decides are fixed
// and kept, and the final call goes on after them.
struct Steps : Engine {
    // A step with options 0: answers the bytes fixed so far.
    int Step(const std::string& utf8) {
        ClauseNode* out = nullptr;
        EXPECT_EQ(KkcConvertString(ctx, MakeInput(Sj(utf8)), set, 0, 0, 0, 0, 0, &out), 0u);
        EXPECT_EQ(out, nullptr);
        return ctx->stepBytes;
    }
    std::string Final(const std::string& utf8) {
        ClauseNode* out = nullptr;
        uint32_t e = KkcConvertString(ctx, MakeInput(Sj(utf8)), set, 0, 0, 0, 1, 0, &out);
        if (e) return "error " + std::to_string(e);
        std::string s = Joined(out);
        KkcFreeClauses(out);
        return s;
    }
};

const char kSentence[] = "きょうはとてもいいてんきなのでがっこうのともだちとこうえんへいきました";

TEST_F(Steps, TypedCharacterByCharacterTheFixedClausesStand) {
    OpenSystem();
    std::string whole = Sj(kSentence), typed;
    int fixedOnce = 0, last = 0;
    for (size_t i = 0; i < whole.size(); i += 2) {
        typed = whole.substr(0, i + 2);
        int fixed = Step(U8(typed));
        EXPECT_GE(fixed, last) << i;  // a fixed clause is never taken back
        // Twelve characters at least follow the last fixed clause.
        if (fixed) {
            EXPECT_LE(fixed, (int)typed.size() - 2 * 12) << i;
        }
        if (fixed > last) fixedOnce++;
        last = fixed;
    }
    EXPECT_GT(fixedOnce, 0);
    ASSERT_GT(last, 0);
    // The fixed clauses begin the final result unchanged.
    KkcResult* fixedClauses = ctx->results;
    std::string fixedText;
    int covered = 0;
    for (KkcResult* r = fixedClauses; r; r = r->next) {
        fixedText += U8(std::string(r->text, r->textLength)) + "|";
        covered += r->readingLength;
    }
    EXPECT_EQ(covered, last);
    std::string result = Final(kSentence);
    EXPECT_EQ(result.rfind(fixedText, 0), 0u) << result << " / " << fixedText;
    // And the whole sentence in one call gives the same clauses.
    EXPECT_EQ(Convert(kSentence), result);
}

TEST_F(Steps, ShortTextFixesNothing) {
    OpenSystem();
    EXPECT_EQ(Step("わたしはがっこうへいく"), 0);
    EXPECT_EQ(ctx->results, nullptr);
    EXPECT_EQ(Final("わたしはがっこうへいく"), Convert("わたしはがっこうへいく"));
}

TEST_F(Steps, AWordLongerThanTheTextKeepsItsStartOpen) {
    // 31 kana: one user word; the text typed so far is 30 of them.
    const std::string word = "あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほま";
    const std::string typed = word.substr(0, word.size() - 3);
    OpenSystem();
    EXPECT_GT(Step(typed), 0);  // without the word, the start is fixed
    KkcCloseDictionaries(set);
    PcTestWriteFile(HostC("LONG.WLD"), MakeWld({}, {{Sj(word), {{Sj("長語"), {1}}}}}));
    ASSERT_EQ(KkcLoadProfile(set, "D:\\NIMBRO.DCT", nullptr, "C:\\LONG.WLD"), 0u);
    ASSERT_EQ(KkcOpenDictionaries(set), 0u);
    Final("あ");  // a fresh conversion
    EXPECT_EQ(Step(typed), 0);
    EXPECT_EQ(Candidates(word, 2), std::vector<std::string>{"長語"});
    std::string stepped = Final(word);
    EXPECT_EQ(stepped, Convert(word));
}

TEST_F(Steps, ChangedTextStartsAfresh) {
    OpenSystem();
    ASSERT_GT(Step(kSentence), 0);
    const char other[] = "あしたはあめがふるのでうちでほんをよんですごすつもりです";
    Step(other);
    EXPECT_EQ(Final(other), Convert(other));
}

// Two candidates of equal cost for the second clause: the learned words of
// the second kind collocate (code 7), so the path through the one of the
// second kind has the larger history and wins, whichever is listed first.
TEST_F(Engine, EqualCostsGoToTheLargerHistory) {
    for (bool secondKindFirst : {false, true}) {
        std::vector<WldEntry> mru = {{Sj("ぬぽ"), Sj("奴歩"), 1}};
        WldEntry one{Sj("ぺぬ"), Sj("屁奴"), 0}, two{Sj("ぺぬ"), Sj("辺奴"), 1};
        if (secondKindFirst)
            mru.insert(mru.begin(), {two, one});
        else
            mru.insert(mru.begin(), {one, two});
        PcTestWriteFile(HostC("TIE.WLD"), MakeWld(mru, {}));
        ASSERT_EQ(KkcLoadProfile(set, "D:\\NIMBRO.DCT", "C:\\TIE.WLD", nullptr), 0u);
        ASSERT_EQ(KkcOpenDictionaries(set), 0u);
        EXPECT_EQ(Convert("ぬぽぺぬ"), "奴歩|辺奴") << secondKindFirst;
        // Alone they tie with equal histories too, and the order decides:
        // the other one stands when the second kind is listed first.
        EXPECT_EQ(Convert("ぺぬ"), secondKindFirst ? "屁奴" : "辺奴");
        KkcCloseDictionaries(set);
    }
}

// Collocation codes from lists B and C, on the cases of each rule.
TEST(Grammar, CollocationsOfListsBAndC) {
    struct Case {
        const char* what;
        KkcCItem xc, yc;  // flags 0 = no list C
        uint16_t xb, yb;  // semantic list B value, 0 = none
        uint8_t xParticle, yParticle, xStart, xEnd, yStart, xEndings;
        int adjacent, code;
    };
    const Case cases[] = {
        // Rule 2, x with flag 4 and the modifier test (particle 7, start 1, y start 2).
        {"C/C modifier", {4, 0, 77}, {1, 3, 77}, 0, 0, 7, 255, 1, 0, 2, 1, 1, 4},
        {"C/C modifier, values differ", {4, 0, 77}, {1, 3, 78}, 0, 0, 7, 255, 1, 0, 2, 1, 1, 0},
        {"C/C modifier, not adjacent", {4, 0, 77}, {1, 3, 77}, 0, 0, 7, 255, 1, 0, 2, 1, 0, 0},
        {"C/C modifier, long endings", {4, 0, 77}, {1, 3, 77}, 0, 0, 7, 255, 1, 0, 2, 5, 1, 0},
        // Rule 2, y with flag 4 and the case test (case equals the particle).
        {"C/C case", {1, 0, 9}, {4, 3, 9}, 0, 0, 3, 255, 0, 0, 0, 1, 0, 6},
        {"C/C case 7 and 8", {1, 0, 9}, {4, 8, 9}, 0, 0, 7, 255, 0, 0, 0, 1, 0, 6},
        {"C/C case fails", {1, 0, 9}, {4, 5, 9}, 0, 0, 3, 255, 0, 0, 0, 1, 0, 0},
        {"C/C x flag 2 skipped", {2 | 4, 0, 9}, {1, 3, 9}, 0, 0, 7, 255, 1, 0, 2, 1, 1, 0},
        // Rule 3: x list C with flag 2, y list B.
        {"C/B case", {2, 3, 40}, {0, 0, 0}, 0, 40, 3, 255, 0, 0, 0, 1, 0, 5},
        {"C/B case, no B value", {2, 3, 40}, {0, 0, 0}, 0, 41, 3, 255, 0, 0, 0, 1, 0, 0},
        {"C/B modifier", {2 | 4, 2, 40}, {0, 0, 0}, 0, 40, 255, 1, 0, 5, 1, 0, 1, 4},
        // Rule 4: x list B, y list C with flag 2.
        {"B/C modifier", {0, 0, 0}, {2, 2, 50}, 50, 0, 255, 1, 0, 6, 2, 0, 1, 4},
        {"B/C modifier, case 0", {0, 0, 0}, {2, 0, 50}, 50, 0, 255, 1, 0, 6, 2, 0, 1, 0},
        {"B/C case", {0, 0, 0}, {2 | 4, 0, 50}, 50, 0, 9, 255, 0, 0, 0, 0, 1, 5},
        // Rule 5: both list B, adjacent, particle 6.
        {"B/B", {0, 0, 0}, {0, 0, 0}, 60, 60, 6, 255, 0, 0, 0, 1, 1, 3},
        {"B/B not adjacent", {0, 0, 0}, {0, 0, 0}, 60, 60, 6, 255, 0, 0, 0, 1, 0, 0},
    };
    for (const Case& c : cases) {
        KkcWord xw{}, yw{};
        xw.source = yw.source = SRC_SYSTEM;
        // Every word with list B has its type item first: never a tie by itself.
        xw.b[xw.bCount++] = {3, 0, 0};
        yw.b[yw.bCount++] = {3, 0, 0};
        if (c.xb) xw.b[xw.bCount++] = {4, 0, c.xb};
        if (c.yb) yw.b[yw.bCount++] = {5, 0, c.yb};
        if (c.xc.flags) xw.c[xw.cCount++] = c.xc;
        if (c.yc.flags) yw.c[yw.cCount++] = c.yc;
        KkcNode x{}, y{};
        x.word = &xw;
        y.word = &yw;
        x.particle = c.xParticle;
        y.particle = c.yParticle;
        x.startClass = c.xStart;
        x.endClass = c.xEnd;
        y.startClass = c.yStart;
        x.endingChars = c.xEndings;
        EXPECT_EQ(KkcCollocation(&x, &y, c.adjacent), c.code) << c.what;
    }
    // Type items alone tie nothing.
    KkcWord a{}, b{};
    a.b[a.bCount++] = {3, 0, 0};
    b.b[b.bCount++] = {3, 0, 0};
    KkcNode x{}, y{};
    x.word = &a;
    y.word = &b;
    x.particle = 6;
    EXPECT_EQ(KkcCollocation(&x, &y, 1), 0);
}

TEST(Grammar, EdgeCases) {
    KkcWord noun{}, stem{};
    noun.cls = 1;
    noun.attributes = KkcTypeBit(19);
    stem.cls = 1;
    stem.attributes = KkcTypeBit(11);
    int wo = -1;
    for (int i = 0; i < g_kkcEndingSourceCount; i++) {
        int n = 0;
        KkcEndingsFor(0, &n);
    }
    std::string o = Sj("を");
    uint8_t code = 0;
    KeyCodeOf((const uint8_t*)o.data(), 2, &code, 0);
    int n = 0;
    const uint16_t* list = KkcEndingsFor(code, &n);
    for (int i = 0; i < n; i++)
        if (g_kkcEndings[list[i]].group == 3 && g_kkcEndings[list[i]].count == 1) wo = list[i];
    ASSERT_GE(wo, 0);
    EXPECT_EQ(KkcAcceptWord(&noun, 19, wo), 0);
    EXPECT_EQ(KkcAcceptWord(&stem, 11, wo), 1);
    EXPECT_EQ(KkcAcceptWord(&noun, 0, wo), -1);
    EXPECT_EQ(KkcAcceptWord(&noun, 19, -1), 0);  // a noun may end a clause
    // End class 13 before start class 1 or 2: rule 52; before 0 or 15: 10.
    KkcWord g{};
    g.attrWord = 0x10;
    KkcNode x{}, y{};
    x.endClass = 13;
    y.startClass = 1;
    y.word = &g;
    EXPECT_EQ(KkcConnectionCost(&x, &y), 0);  // G has 10h: no +10
    g.attrWord = 0;
    EXPECT_EQ(KkcConnectionCost(&x, &y), 10);
    y.startClass = 0;
    EXPECT_EQ(KkcConnectionCost(&x, &y), 10);
    y.startClass = 15;
    EXPECT_EQ(KkcConnectionCost(&x, &y), 10);
    // Two middle dots, the first ending in class 8: rule 84.
    KkcWord f{};
    f.attrWord = 0x40;
    g.attrWord = 0x20;
    x.word = &f;
    x.startClass = 14;
    x.endClass = 8;
    y.startClass = 14;
    EXPECT_EQ(KkcConnectionCost(&x, &y), -7);
    // Exact end before a comma (class 4).
    EXPECT_EQ(KkcEndValue(4, 4, 1), 5);
    EXPECT_EQ(KkcEndValue(4, 3, 1), -5);
    EXPECT_EQ(KkcEndValue(4, 0, 0), 12);
    EXPECT_EQ(KkcCharClass("\x81\x41"), 4);
    EXPECT_EQ(KkcCharClass("\x83\x41"), 2);
    EXPECT_EQ(KkcCharClass(""), 255);
}

}  // namespace
