// The learning dictionary and the user word list: names, headers, what the
// learned and user words become, write-back, and damaged files.
#include <gtest/gtest.h>
#include <stdio.h>

#include <set>

#include "kkc_internal.h"
#include "kkc_test_support.h"

namespace {

// Runs the learning dictionary and the user word list on a booted test machine, with .WLD images
// built by MakeWld and written to the host directory behind drive C. The tests open them through
// the profile calls or straight through LrnOpen and UwlOpen, look words up, learn new ones, close,
// and compare the words found or the bytes of the file. The fixture holds one dictionary set, and
// its Lookup helper takes either lookup function. Learned words reach the file only on closing, so
// the write-back tests close before they read it.
struct Learn : ::testing::Test, DictMachine {
    KkcDictionarySet* set = nullptr;
    void SetUp() override {
        Boot();
        ASSERT_EQ(KkcCreateDictionarySet(&set), 0u);
    }
    // Closes the files while the machine still runs, since closing a changed learning file writes
    // it back.
    void TearDown() override {
        KkcCloseDictionaries(set);
        DictSetProfile(set, nullptr);
        Shutdown();
    }
    std::vector<KkcWord> Lookup(uint32_t (*fn)(KkcDictionarySet*, const char*, int, uint32_t, int,
                                               KkcWord**),
                                const char* utf8, uint32_t match = MATCH_EXACT) {
        std::string s = Sj(utf8);
        KkcWord* list = nullptr;
        EXPECT_EQ(fn(set, s.data(), (int)s.size(), match, 1, &list), 0u);
        std::vector<KkcWord> v;
        // The lookups put new words at the front of the list, so inserting at the front again
        // restores the order in which they were found. The copies outlive the freed list, but
        // their next pointers must not be followed.
        for (KkcWord* w = list; w; w = w->next) v.insert(v.begin(), *w);
        KkcFreeWords(list);
        return v;
    }
};

TEST_F(Learn, NamesAndExtensions) {
    // An empty name means no learning file and counts as success, not as a wrong extension.
    EXPECT_EQ(LrnOpen(set, ""), 0u);
    EXPECT_EQ(KkcLoadProfile(set, nullptr, "C:\\L.TXT", nullptr), 87u);
    EXPECT_EQ(KkcLoadProfile(set, nullptr, nullptr, "C:\\U.DOC"), 87u);
    PcTestWriteFile(HostC("L.WLD"), MakeWld({}, {}));
    // The extension is compared without regard to case, so .wld passes where .TXT and .DOC gave
    // 87.
    EXPECT_EQ(KkcLoadProfile(set, nullptr, "c:\\l.wld", nullptr), 0u);
    EXPECT_EQ(KkcOpenDictionaries(set), 0u);
    EXPECT_EQ(KkcLoadProfile(set, nullptr, "", nullptr), 0u);  // closes it
    EXPECT_FALSE(LrnHasName(set));
}

TEST_F(Learn, HeaderWithoutSignatureIsRefusedAndTheSystemClosedAgain) {
    std::string bad = MakeWld({}, {});
    // One wrong byte in the signature is enough for ReadHeader to give the format error, 11.
    bad[0] = '#';
    PcTestWriteFile(HostC("L.WLD"), bad);
    ASSERT_EQ(KkcLoadProfile(set, "D:\\NIMBRO.DCT", "C:\\L.WLD", nullptr), 0u);
    EXPECT_EQ(KkcOpenDictionaries(set), 11u);
    EXPECT_FALSE(set->system->dicts[0].open);
}

TEST_F(Learn, LargeHeaderIsReadInFull) {
    // A header of 1500 bytes does not fit the first read of 1024, so ReadHeader has to read it a
    // second time.
    std::string wld = MakeWld({{Sj("かんじ"), Sj("漢字"), 0}}, {}, 2048, 2048, 1500);
    PcTestWriteFile(HostC("L.WLD"), wld);
    ASSERT_EQ(LrnOpen(set, "C:\\L.WLD"), 0u);
    auto v = Lookup(LrnLookup, "かんじ");
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(U8(std::string(v[0].text, v[0].textLength)), "漢字");
}

TEST_F(Learn, LearnedWordsTakeTheSystemWordsAttributes) {
    // The first text also exists as a system word, the second does not, and the third entry
    // carries flag 1, the kind that LrnAdd writes.
    PcTestWriteFile(HostC("L.WLD"), MakeWld({{Sj("かんじ"), Sj("漢字"), 0},
                                             {Sj("かんじ"), Sj("幹じ"), 0},
                                             {Sj("かく"), Sj("書"), 1}},
                                            {}));
    ASSERT_EQ(KkcLoadProfile(set, "D:\\NIMBRO.DCT", "C:\\L.WLD", nullptr), 0u);
    ASSERT_EQ(KkcOpenDictionaries(set), 0u);
    auto v = Lookup(LrnLookup, "かんじ");
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(U8(std::string(v[0].text, v[0].textLength)), "漢字");
    // Class and attributes are copied from the system word; flag 0 in the file makes the source
    // SRC_LEARN1.
    EXPECT_EQ(v[0].cls, 1);
    EXPECT_EQ(v[0].attributes, KkcTypeBit(19));
    EXPECT_EQ(v[0].source, SRC_LEARN1);
    EXPECT_EQ(U8(std::string(v[1].text, v[1].textLength)), "幹じ");
    // No system word has this text, so these are the fixed defaults that SystemMatch fills in.
    EXPECT_EQ(v[1].cls, 1);
    EXPECT_EQ(v[1].priority, 6);
    EXPECT_EQ(v[1].attributes, 0x600800u);
    EXPECT_EQ(v[1].attrWord, 24);
    // Prefix and begins-with searches.
    EXPECT_EQ(Lookup(LrnLookup, "かんじを", MATCH_PREFIX).size(), 2u);
    EXPECT_EQ(Lookup(LrnLookup, "か", MATCH_BEGINS).size(), 3u);
    // An exact search compares lengths too, so two codes do not find a key of three.
    EXPECT_TRUE(Lookup(LrnLookup, "かん").empty());
    // Search type 2 is not served.
    std::string s = Sj("かんじ");
    KkcWord* list = nullptr;
    EXPECT_EQ(LrnLookup(set, s.data(), (int)s.size(), MATCH_EXACT, 2, &list), 0u);
    EXPECT_EQ(list, nullptr);
}

TEST_F(Learn, UserWordWithThreeClassBytesGivesThreeWords) {
    PcTestWriteFile(
        HostC("U.WLD"),
        MakeWld({}, {{Sj("にんぶろ"), {{Sj("ニンブロ"), {1, 5, 12}}, {Sj("忍風"), {2}}}}}));
    ASSERT_EQ(KkcLoadProfile(set, nullptr, nullptr, "C:\\U.WLD"), 0u);
    ASSERT_EQ(KkcOpenDictionaries(set), 0u);
    auto v = Lookup(UwlLookup, "にんぶろ");
    // A word is given once per class byte: three for ニンブロ and one for 忍風 make four.
    ASSERT_EQ(v.size(), 4u);
    int ninburo = 0;
    for (auto& w : v)
        if (U8(std::string(w.text, w.textLength)) == "ニンブロ") {
            ninburo++;
            EXPECT_EQ(w.priority, 6);
            EXPECT_EQ(w.source, SRC_USER);
        }
    EXPECT_EQ(ninburo, 3);
    // The reading of five codes is searched as its first 1, 2, 3, 4 and 5 codes; the search with
    // four finds the group.
    EXPECT_EQ(Lookup(UwlLookup, "にんぶろの", MATCH_PREFIX).size(), 4u);
    EXPECT_TRUE(Lookup(UwlLookup, "にん").empty());
}

// Begins-with: the search is repeated with the reading cut to 2, 4, ...
// codes and then whole, and each group is given once.
TEST_F(Learn, UserWordsBeginningWithTheReadingCut) {
    PcTestWriteFile(HostC("U.WLD"), MakeWld({}, {{Sj("にんじゃ"), {{Sj("忍者"), {1}}}},
                                                 {Sj("にんぶろ"), {{Sj("ニンブロ"), {1}}}},
                                                 {Sj("にんぶろう"), {{Sj("任風朗"), {1}}}}}));
    ASSERT_EQ(UwlOpen(set, "C:\\U.WLD"), 0u);
    struct {
        const char* reading;
        // A multiset, so that a word given twice by the repeated searches fails the comparison.
        std::multiset<std::string> texts;
    } cases[] = {
        {"に", {"忍者", "ニンブロ", "任風朗"}},
        {"にん", {"忍者", "ニンブロ", "任風朗"}},
        {"にんぶ", {"忍者", "ニンブロ", "任風朗"}},
        {"にんぶろう", {"忍者", "ニンブロ", "任風朗"}},
        {"にす", {}},
        {"にすぶろ", {}},
        {"ぬ", {}},
    };
    // にんぶろう has five codes and is searched with 2, 4 and 5 of them. The search with にん already
    // gives all three groups, 忍者 included, and the later two must add nothing.
    for (const auto& c : cases) {
        std::multiset<std::string> got;
        for (const KkcWord& w : Lookup(UwlLookup, c.reading, MATCH_BEGINS))
            got.insert(U8(std::string(w.text, w.textLength)));
        EXPECT_EQ(got, c.texts) << c.reading;
    }
    // The whole reading alone for the other modes.
    EXPECT_EQ(Lookup(UwlLookup, "にんぶ").size(), 0u);
    // The stored readings にんぶろ and にんぶろう are leading parts of the search reading; にんじゃ is not.
    EXPECT_EQ(Lookup(UwlLookup, "にんぶろう", MATCH_PREFIX).size(), 2u);
}

TEST_F(Learn, LearningIsWrittenBackAndFoundAgain) {
    PcTestWriteFile(HostC("L.WLD"), MakeWld({}, {}));
    ASSERT_EQ(KkcLoadProfile(set, "D:\\NIMBRO.DCT", "C:\\L.WLD", nullptr), 0u);
    ASSERT_EQ(KkcOpenDictionaries(set), 0u);
    std::string r = Sj("きしゃ"), t = Sj("汽車");
    ASSERT_EQ(KkcLearn(set, r.data(), (uint16_t)r.size(), t.data(), (uint16_t)t.size()), 0u);
    // The second call writes the entry at the front again and leaves out the older copy.
    ASSERT_EQ(KkcLearn(set, r.data(), (uint16_t)r.size(), t.data(), (uint16_t)t.size()), 0u);
    // Closing is what writes the learned entry to the file, so the file is read only after it.
    ASSERT_EQ(KkcCloseDictionaries(set), 0u);
    std::string file = PcTestReadFile(HostC("L.WLD"));
    EXPECT_NE(file.find(t), std::string::npos);
    ASSERT_EQ(KkcOpenDictionaries(set), 0u);
    auto v = Lookup(LrnLookup, "きしゃ");
    ASSERT_EQ(v.size(), 1u);  // learned twice, kept once
    // LrnAdd stores flag 1, which the lookup turns into SRC_LEARN2 with priority 6.
    EXPECT_EQ(v[0].source, SRC_LEARN2);
    EXPECT_EQ(v[0].priority, 6);
}

// A file whose MRU block is half one content and half another (torn by
// something other than our write-back) still opens and is read within its
// bounds.
TEST_F(Learn, WriteBackCutShortStillOpens) {
    std::string oldFile = MakeWld({{Sj("かんじ"), Sj("漢字"), 0}}, {});
    std::string newFile =
        MakeWld({{Sj("きしゃ"), Sj("汽車"), 1}, {Sj("かんじ"), Sj("漢字"), 0}}, {});
    // Equal sizes let the two files be joined at any byte without shifting what follows.
    ASSERT_EQ(oldFile.size(), newFile.size());
    // The new list uses 2 bytes of count and two entries of 10 bytes, 22 in all, so cuts over 32
    // bytes pass through the whole of it.
    for (size_t cut = 1024; cut <= 1024 + 32; cut++) {
        std::string torn = newFile.substr(0, cut) + oldFile.substr(cut);
        PcTestWriteFile(HostC("L.WLD"), torn);
        ASSERT_EQ(LrnOpen(set, "C:\\L.WLD"), 0u) << cut;
        for (auto& w : Lookup(LrnLookup, "か", MATCH_BEGINS)) EXPECT_LE(w.textLength, 64) << cut;
        // Whether this word is found depends on the cut, so the result is not checked; the search
        // only has to return.
        Lookup(LrnLookup, "きしゃ");
        LrnClose(set);
    }
    PcTestWriteFile(HostC("L.WLD"), newFile);
    ASSERT_EQ(LrnOpen(set, "C:\\L.WLD"), 0u);
    EXPECT_EQ(Lookup(LrnLookup, "きしゃ").size(), 1u);
    LrnClose(set);
}

// The write-back replaces the file: a writer stopped dead after each of its
// file operations leaves the old file or the new one, byte for byte, once
// the file is opened again, and nothing else beside it.
TEST_F(Learn, WriteBackKilledAtEveryStepLeavesOldOrNew) {
    const std::string oldFile = MakeWld({{Sj("かんじ"), Sj("漢字"), 0}}, {}, 1024, 2048);
    std::string r = Sj("きしゃ"), t = Sj("汽車");
    // Starts again from the old file, learns one word and closes with the save told to stop after
    // the given number of operations; -1 lets it run through. Returns whether the save reached its
    // end.
    auto run = [&](int stopAfter) {
        PcTestWriteFile(HostC("L.WLD"), oldFile);
        EXPECT_EQ(LrnOpen(set, "C:\\L.WLD"), 0u);
        EXPECT_EQ(KkcLearn(set, r.data(), (uint16_t)r.size(), t.data(), (uint16_t)t.size()), 0u);
        g_lrnSaveStopAfter = stopAfter;
        LrnClose(set);
        // A count still above zero after closing means the save had operations to spare and was
        // not cut off.
        bool finished = stopAfter < 0 || g_lrnSaveStopAfter > 0;
        g_lrnSaveStopAfter = -1;
        return finished;
    };
    // An undisturbed run supplies the new file that the interrupted runs are compared with.
    ASSERT_TRUE(run(-1));
    const std::string newFile = PcTestReadFile(HostC("L.WLD"));
    ASSERT_EQ(newFile.size(), oldFile.size());
    ASSERT_NE(newFile, oldFile);
    ASSERT_EQ(newFile.substr(0, 1024), oldFile.substr(0, 1024));  // the header is kept
    int sawOld = 0, sawNew = 0, step = 0;
    // Stops one operation later in each round until a save gets through; the limit of 100 keeps a
    // save that never finishes from looping forever.
    for (;; step++) {
        ASSERT_LT(step, 100);
        bool finished = run(step);
        // Opening calls LrnRecover first, so the file is read for the comparison only after this
        // line.
        ASSERT_EQ(LrnOpen(set, "C:\\L.WLD"), 0u) << step;
        std::string now = PcTestReadFile(HostC("L.WLD"));
        ASSERT_TRUE(now == oldFile || now == newFile) << step;
        (now == oldFile ? sawOld : sawNew)++;
        EXPECT_EQ(Lookup(LrnLookup, "きしゃ").size(), now == newFile ? 1u : 0u) << step;
        EXPECT_EQ(Lookup(LrnLookup, "かんじ").size(), 1u) << step;
        LrnClose(set);
        for (const char* aside : {"L.WL$", "L.WL~"})
            EXPECT_EQ(fopen(HostC(aside).c_str(), "rb"), nullptr) << step << aside;
        if (finished) break;
    }
    // Several stops must leave the old file, which shows that they really fall inside the save and
    // before the exchange.
    EXPECT_GT(sawOld, 3);
    EXPECT_GE(sawNew, 1);
}

// A learning file that is also the user word list is written back in place.
TEST_F(Learn, LearningFileSharedWithTheUserListIsWrittenBack) {
    PcTestWriteFile(HostC("L.WLD"), MakeWld({}, {{Sj("にんぶろ"), {{Sj("ニンブロ"), {1}}}}}));
    // With both names on one file, LrnClose finds more than one reference and writes the block in
    // place instead of replacing the file.
    ASSERT_EQ(KkcLoadProfile(set, nullptr, "C:\\L.WLD", "C:\\L.WLD"), 0u);
    ASSERT_EQ(KkcOpenDictionaries(set), 0u);
    std::string r = Sj("きしゃ"), t = Sj("汽車");
    ASSERT_EQ(KkcLearn(set, r.data(), (uint16_t)r.size(), t.data(), (uint16_t)t.size()), 0u);
    ASSERT_EQ(KkcCloseDictionaries(set), 0u);
    ASSERT_EQ(KkcOpenDictionaries(set), 0u);
    EXPECT_EQ(Lookup(LrnLookup, "きしゃ").size(), 1u);
    EXPECT_EQ(Lookup(UwlLookup, "にんぶろ").size(), 1u);
}

// An MRU block that lies over the header would overwrite the header when
// written back, and the file would never open again: it is refused.
TEST_F(Learn, MruBlockOverTheHeaderIsRefused) {
    std::string wld = MakeWld({{Sj("かんじ"), Sj("漢字"), 0}}, {});
    // The header is 1024 bytes long, so 1023 is the last offset that still touches it.
    for (uint32_t at : {0u, 8u, 1023u}) {
        std::string bad = wld;
        Put32(bad, 32, at);
        PcTestWriteFile(HostC("L.WLD"), bad);
        EXPECT_EQ(LrnOpen(set, "C:\\L.WLD"), 11u) << at;
        // Closing after a refused open must not write anything; the next line compares the file
        // byte for byte.
        LrnClose(set);
        EXPECT_EQ(PcTestReadFile(HostC("L.WLD")), bad) << at;
    }
    PcTestWriteFile(HostC("L.WLD"), wld);
    EXPECT_EQ(LrnOpen(set, "C:\\L.WLD"), 0u);
}

TEST_F(Learn, DamagedFilesGiveNothingOrAFormatError) {
    std::string good =
        MakeWld({{Sj("かんじ"), Sj("漢字"), 0}}, {{Sj("にんぶろ"), {{Sj("ニンブロ"), {1}}}}});
    // A fixed seed makes the rounds repeat from run to run with the same C library.
    srand(3);
    for (int round = 0; round < 300; round++) {
        std::string s = good;
        for (int k = 0; k < 1 + rand() % 6; k++) {
            // Odd rounds damage the first 64 bytes, where the signature and header fields lie;
            // even rounds damage what follows the header.
            size_t at = round % 2 ? rand() % 64 : 1024 + rand() % (s.size() - 1024);
            s[at] = (char)rand();
        }
        // Every seventh round also cuts the file short, possibly down to no bytes at all.
        if (round % 7 == 0) s.resize(rand() % s.size());
        PcTestWriteFile(HostC("L.WLD"), s);
        uint32_t a = LrnOpen(set, "C:\\L.WLD");
        uint32_t b = UwlOpen(set, "C:\\L.WLD");
        EXPECT_TRUE(a == 0 || a == 11u) << round << " " << a;
        EXPECT_TRUE(b == 0 || b == 11u) << round << " " << b;
        // What is found is left open here; the searches only have to come back from damaged
        // lengths and counts.
        for (const char* r : {"かんじ", "にんぶろ", "か"}) {
            Lookup(LrnLookup, r, MATCH_PREFIX);
            Lookup(UwlLookup, r, MATCH_BEGINS);
        }
        LrnClose(set);
        UwlClose(set);
    }
}

}  // namespace
