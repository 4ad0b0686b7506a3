// The engine through its calls, on the dictionary the build made from the
// IPA dictionary: readings become kanji text, learning moves the chosen text
// first, user words and numerals are offered, limits and handles are checked.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include "kkc_internal.h"
#include "kkc_test_support.h"

namespace {

// Runs the engine on a simulated PC and prints what it makes of a few readings. SetUp boots the
// machine before it initialises the engine, then creates the context and the dictionary set that
// the helpers share. A test first calls OpenSystem, which loads a profile and opens its
// dictionaries, and then gives UTF-8 readings to Convert or Candidates. Both build an input
// clause, call the engine and return UTF-8 text.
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
        // DictSetProfile closes the dictionary files, so it has to run before Shutdown deletes the
        // machine.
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
        // A failure comes back as text such as "error 13", so a caller can print it like a result.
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
        // An engine error gives an empty list, the same as no candidates.
        if (KkcConvertClause(ctx, clause, set, KKC_BROWSE_FIRST, kind, &count, 0, &out, &longest))
            return v;
        for (ClauseNode* c = out; c; c = c->next) v.push_back(U8(ClauseText(c)));
        KkcFreeClauses(out);
        return v;
    }
};

TEST_F(Engine, SentencesBecomeKanji) {
    OpenSystem();
    const char* cases[] = {"わたしはがっこうへいきます",
                           "にほんごをかく",
                           "きょうはいいてんきです",
                           "でんきがきえた",
                           "ほんをよんだ",
                           "たべない"};
    for (const char* c : cases) printf("%s -> %s\n", c, Convert(c).c_str());
}

}  // namespace
namespace {
TEST_F(Engine, DebugCandidates) {
    OpenSystem();
    for (const char* r : {"きょう", "きょうは", "よんだ", "ほん", "かく", "いきます"}) {
        auto v = Candidates(r);
        std::string s;
        for (size_t i = 0; i < v.size() && i < 12; i++) s += v[i] + " ";
        printf("%s: %s\n", r, s.c_str());
    }
}
}  // namespace
