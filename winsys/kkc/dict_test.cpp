// Dictionary profiles and system dictionaries: the profile rules, shared
// files, the file layer's paths and lines, every word the dictionary tool
// wrote found again, and damaged dictionaries that never read out of place.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "kkc_internal.h"
#include "kkc_test_support.h"

namespace {

struct Dict : ::testing::Test, DictMachine {
    KkcDictionarySet* set = nullptr;
    void SetUp() override {
        Boot();
        ASSERT_EQ(KkcCreateDictionarySet(&set), 0u);
    }
    void TearDown() override {
        DictSetProfile(set, nullptr);
        PoolFree(set);
        Shutdown();
    }
    uint32_t Profile(const std::string& text, DictProfile** p, const char* name = "C:\\T.PRO") {
        PcTestWriteFile(HostC("T.PRO"), text);
        return DictLoadProfile(name, p);
    }
};

const char kSig[] = "Profile for MicroVU FEP\r\n";

TEST_F(Dict, ProfileRules) {
    DictProfile* p = nullptr;
    EXPECT_EQ(Profile("Profile for MicroVU FEP x\r\nSYS=\"A.DCT\"\r\n", &p), 11u);
    EXPECT_EQ(Profile("Profile for MicroVU FEP \t\x81\x40\r\nSYS=\"A.DCT\"\r\n", &p), 0u);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->count, 1);
    EXPECT_STREQ(p->entries[0].path, "A.DCT");
    DictFreeProfile(p);
    EXPECT_EQ(Profile("Profile for MicroVU\r\n", &p), 11u);
    EXPECT_EQ(Profile("", &p), 11u);
    EXPECT_EQ(Profile(std::string(kSig) + "OTHER=\"x\"\r\n", &p), 11u);
    EXPECT_EQ(Profile(std::string(kSig) + "SYS=\"x\r\n", &p), 11u);
    EXPECT_EQ(Profile(std::string(kSig) + "sys=\"x\"\r\n", &p), 11u);
    EXPECT_EQ(Profile(std::string(kSig) + "DESCRIPTION=\"a\"\r\nDESCRIPTION=\"b\"\r\n", &p), 11u);
    // Comments, blank lines and leading blanks only: no dictionaries.
    EXPECT_EQ(Profile(std::string(kSig) + "* comment\r\n\r\n   \r\n* SYS=\"X\"\r\n\x1A"
                                          "SYS=\"Y\"",
                      &p),
              0u);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->count, 0);
    EXPECT_EQ(p->description, nullptr);
    DictFreeProfile(p);
    std::string sixteen = kSig, seventeen;
    sixteen += "  DESCRIPTION=\"Sixteen\" tail\r\n";
    for (int i = 0; i < 16; i++) sixteen += "SYS=\"D" + std::to_string(i) + ".DCT\"\n";
    seventeen = sixteen + "SYS=\"D16.DCT\"\r\n";
    EXPECT_EQ(Profile(sixteen, &p), 0u);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->count, 16);
    EXPECT_STREQ(p->description, "Sixteen");
    EXPECT_STREQ(p->entries[15].path, "D15.DCT");
    DictFreeProfile(p);
    EXPECT_EQ(Profile(seventeen, &p), 11u);
}

TEST_F(Dict, ProfileExtensions) {
    DictProfile* p = nullptr;
    EXPECT_EQ(Profile(std::string(kSig) + "SYS=\"A.DCT\"\r\n", &p, "c:\\t.pro"), 0u);
    DictFreeProfile(p);
    EXPECT_EQ(DictLoadProfile("C:\\T.TXT", &p), 87u);
    EXPECT_EQ(DictLoadProfile("C:\\NOPE.PRO", &p), 2u);
    ASSERT_EQ(DictLoadProfile("D:\\nimbro.dct", &p), 0u);
    EXPECT_EQ(p->count, 1);
    EXPECT_STREQ(p->entries[0].path, "D:\\nimbro.dct");
    DictFreeProfile(p);
}

TEST_F(Dict, TwoProfilesNamingOneFileShareIt) {
    KkcDictionarySet* other = nullptr;
    ASSERT_EQ(KkcCreateDictionarySet(&other), 0u);
    ASSERT_EQ(KkcLoadProfile(set, "D:\\NIMBRO.DCT", nullptr, nullptr), 0u);
    ASSERT_EQ(KkcLoadProfile(other, "d:\\nimbro.dct", nullptr, nullptr), 0u);
    EXPECT_EQ(set->system->dicts[0].file, other->system->dicts[0].file);
    EXPECT_EQ(set->system->dicts[0].file->refs, 2);
    DictSetProfile(other, nullptr);
    EXPECT_EQ(set->system->dicts[0].file->refs, 1);
    PoolFree(other);
}

TEST_F(Dict, ProfileWithMissingDictionaries) {
    DictProfile* p = nullptr;
    ASSERT_EQ(Profile(std::string(kSig) + "SYS=\"C:\\NONE.DCT\"\r\n", &p), 0u);
    EXPECT_EQ(DictSetProfile(set, p), 515u);
    ASSERT_EQ(Profile(std::string(kSig) + "SYS=\"C:\\NONE.DCT\"\r\nSYS=\"D:\\NIMBRO.DCT\"\r\n", &p),
              0u);
    EXPECT_EQ(DictSetProfile(set, p), 516u);
    EXPECT_EQ(DictOpenSystem(set), 516u);
}

TEST_F(Dict, FullPathsAndLines) {
    char buf[260];
    ASSERT_EQ(FileFullPath(buf, "c:\\a\\.\\b\\..\\c.txt", sizeof buf), 0u);
    EXPECT_STREQ(buf, "C:\\A\\C.TXT");
    ASSERT_EQ(FileFullPath(buf, "x.pro", sizeof buf), 0u);
    EXPECT_STREQ(buf, "C:\\X.PRO");
    ASSERT_EQ(FileFullPath(buf, "D:/dir//f", sizeof buf), 0u);
    EXPECT_STREQ(buf, "D:\\DIR\\F");
    EXPECT_EQ(FileFullPath(buf, "C:\\LONGNAME.TXT", 8), 111u);
    std::string longPart(300, 'a');
    EXPECT_EQ(FileFullPath(buf, ("C:\\" + longPart).c_str(), sizeof buf), 111u);
    // A line longer than the buffer comes back in pieces.
    PcTestWriteFile(HostC("L.TXT"), "abcdefghij\r\nxy\r\n\x1Azz");
    BufferedFile* f = nullptr;
    ASSERT_EQ(FileOpenText(&f, "C:\\L.TXT", "rt"), 0u);
    char line[8];
    ASSERT_TRUE(FileReadLine(line, sizeof line, f));
    EXPECT_STREQ(line, "abcdefg");
    ASSERT_TRUE(FileReadLine(line, sizeof line, f));
    EXPECT_STREQ(line, "hij\n");
    ASSERT_TRUE(FileReadLine(line, sizeof line, f));
    EXPECT_STREQ(line, "xy\n");
    EXPECT_EQ(FileReadLine(line, sizeof line, f), nullptr);
    FileClose(f);
    EXPECT_EQ(FileOpenText(&f, "C:\\L.TXT", "a"), 87u);
    uint32_t h = 0;
    EXPECT_EQ(FileOpen(&h, "C:\\L.TXT", 4, 2, 0), 87u);
    EXPECT_EQ(FileOpen(&h, "C:\\MISSING.TXT", 1, 2, 3), 2u);
}

// Class of a word as the listing's letters give it.
int ClassOf(const std::string& letters, bool number) {
    if (letters.empty()) return number ? 6 : 1;
    switch (letters[0]) {
        case 'j': return 2;
        case 'u': return 7;
        case 'v': return 8;
        case 'x': return 9;
        case 'y': return 10;
        case 'z': return 11;
    }
    return letters[0] >= 'k' && letters[0] <= 'r' ? 5 : 0;
}

TEST_F(Dict, EveryWordTheToolWroteIsFound) {
    ASSERT_EQ(KkcLoadProfile(set, "D:\\NIMBRO.DCT", nullptr, nullptr), 0u);
    ASSERT_EQ(DictOpenSystem(set), 0u);
    std::ifstream in(IME_WORDS_TSV, std::ios::binary);
    ASSERT_TRUE(in.good()) << IME_WORDS_TSV;
    std::string line, lastReading;
    std::vector<KkcWord*> found;
    KkcWord* list = nullptr;
    size_t words = 0, missing = 0;
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::stringstream ss(line);
        std::string x;
        while (std::getline(ss, x, '\t')) f.push_back(x);
        ASSERT_GE(f.size(), 6u);
        if (f[0] != lastReading) {
            KkcFreeWords(list);
            list = nullptr;
            ASSERT_EQ(DictLookup(set, f[0].data(), (int)f[0].size(), MATCH_EXACT, 1, &list), 0u);
            lastReading = f[0];
        }
        words++;
        uint32_t types = (uint32_t)strtoul(f[3].c_str(), nullptr, 16);
        uint32_t attributes = 0;
        for (int t = 1; t <= 24; t++)
            if (types >> (t - 1) & 1) attributes |= KkcTypeBit(t);
        if (!attributes) attributes = 0x200000;
        int cls = ClassOf(f[2], f[4] == "1");
        bool ok = false;
        for (KkcWord* w = list; w && !ok; w = w->next)
            ok = std::string(w->text, w->textLength) == f[1] && w->cls == cls &&
                 w->attributes == attributes && w->priority == atoi(f[5].c_str()) &&
                 w->readingLength == f[0].size();
        if (!ok && ++missing < 5) ADD_FAILURE() << U8(f[0]) << " " << U8(f[1]);
    }
    KkcFreeWords(list);
    EXPECT_GT(words, 100000u);
    EXPECT_EQ(missing, 0u);
}

TEST_F(Dict, PrefixesAndOneKanaKeys) {
    ASSERT_EQ(KkcLoadProfile(set, "D:\\NIMBRO.DCT", nullptr, nullptr), 0u);
    ASSERT_EQ(DictOpenSystem(set), 0u);
    auto texts = [&](const char* utf8, uint32_t match) {
        std::string s = Sj(utf8);
        KkcWord* list = nullptr;
        EXPECT_EQ(DictLookup(set, s.data(), (int)s.size(), match, 1, &list), 0u);
        std::map<int, std::set<std::string>> byLength;
        for (KkcWord* w = list; w; w = w->next)
            byLength[w->readingLength].insert(U8(std::string(w->text, w->textLength)));
        KkcFreeWords(list);
        return byLength;
    };
    auto kanji = texts("かんじ", MATCH_PREFIX);
    EXPECT_TRUE(kanji[6].count("漢字"));
    EXPECT_TRUE(kanji[4].count("感"));
    EXPECT_TRUE(kanji[2].size() > 0);  // one kana from MONO
    auto exact = texts("かんじ", MATCH_EXACT);
    EXPECT_EQ(exact.size(), 1u);
    // ぢ is keyed as じ.
    EXPECT_EQ(texts("ぢ", MATCH_EXACT), texts("じ", MATCH_EXACT));
    EXPECT_FALSE(texts("じ", MATCH_EXACT).empty());
    EXPECT_TRUE(texts("カンジ", MATCH_EXACT).empty());
    // Begins-with: longer readings, each with its own length.
    auto longer = texts("かん", MATCH_BEGINS);
    EXPECT_TRUE(longer[6].count("漢字"));
    EXPECT_TRUE(longer[8].count("関係"));
    EXPECT_TRUE(longer[4].count("感"));
    auto one = texts("か", MATCH_BEGINS);
    EXPECT_TRUE(one[6].count("漢字"));
    EXPECT_TRUE(one[2].size() > 0);
    auto odd = texts("かんじ", MATCH_BEGINS);
    EXPECT_TRUE(odd[6].count("漢字"));
    EXPECT_TRUE(odd[8].count("肝心"));  // not 感情: じょ is a code of its own
    EXPECT_FALSE(odd[4].count("感"));
}

// ---- A dictionary made by hand ------------------------------------------
//
// Three blocks of 1024 bytes, laid out byte by byte from the file format:
// INDEX (header and sections), MONO (one-kana keys き and じ) and one POLY
// block (かな, かん and かんじ). Reading key codes: hiragana trail byte - 80h.
std::string HandMadeDictionary() {
    std::string f(3 * 1024, '\0');
    auto put = [&](size_t at, std::initializer_list<int> bytes) {
        for (int b : bytes) f[at++] = (char)b;
    };
    // Header: format 2 (entries carry their priority), block size 1024 and
    // searches of kind 2 allowed, data from block 1, two data blocks.
    put(128, {0x02, 0x10});
    Put16(f, 130, 1);
    Put16(f, 132, 2);
    Put16(f, 134, 152), Put16(f, 136, 73);  // section 1: key summary
    Put16(f, 138, 225), Put16(f, 140, 0);   // section 2: none
    Put16(f, 142, 225), Put16(f, 144, 4);   // section 3: MONO reference
    Put16(f, 146, 229), Put16(f, 148, 8);   // section 4: POLY key table
    // Section 1: one-kana keys from 2Bh (き) to 36h (じ); longer keys begin
    // with 29h (か), second codes 48h (な) to 71h (ん); longest key 3.
    put(152 + 2, {0x2B, 0x36});
    for (int i = 4; i < 72; i++) f[152 + i] = (char)0xFF;
    auto clear = [&](int map, int code) { f[152 + map + code / 8] &= (char)~(0x80 >> (code % 8)); };
    clear(4, 0x2B), clear(4, 0x36), clear(40, 0x29);
    put(152 + 36, {0x29, 0x48, 0x29, 0x71});
    f[152 + 72] = 3;
    // Section 3: MONO is block 1, 23 bytes. Section 4: POLY from block 2,
    // one block, keys of one pair; its first key is かな.
    Put16(f, 225, 1), Put16(f, 227, 23);
    Put16(f, 229, 2), Put16(f, 231, 1);
    put(233, {1, 0, 0x29, 0x48});
    // MONO: root node of two keys (code, 0): き -> 木, じ -> 字.
    const size_t m = 1024;
    put(m, {0x02, 0x10, 2, 0x2B, 0, 0x36, 0});
    Put16(f, m + 7, 0x8000 | 11), Put16(f, m + 9, 0x8000 | 17);
    put(m + 11, {6, 0x96, 0xD8, 0x00, 0x06, 0x00});  // 木, priority 6
    put(m + 17, {6, 0x8E, 0x9A, 0x00, 0x01, 0x00});  // 字, priority 1
    // POLY: root node かな (entries) and かん (entries and a child).
    const size_t p = 2048;
    put(p, {0x02, 0x10, 2, 0x29, 0x48, 0x29, 0x71});
    Put16(f, p + 7, 0x8000 | 11), Put16(f, p + 9, 0xC000 | 35);
    // かな: 仮名 (list A "z", priority 2); a variant カナ (80h first), which
    // only searches of kind 2 take; 化な, marked by bit 6, never taken.
    put(p + 11, {24,   0x09, 0xBC, 0x96, 0xBC, 0x40, 0x02, 0x00, 'z',  0x80, 0x03, 0x4A,
                 0x83, 0x69, 0x00, 0x01, 0x00, 0x49, 0xBB, 0x82, 0xC8, 0x00, 0x01, 0x00});
    // かん: 缶, list B of one 3-byte unit: code 1, value 8000h = type 1.
    put(p + 35, {9, 0x8A, 0xCA, 0x30, 0x04, 0x00, 0x01, 0x00, 0x80});
    // Its child: the odd last code じ as (36h, 0): 漢字 (no lists, priority
    // 3) and 感じ (list A "k", priority 5).
    put(p + 44, {1, 0x36, 0});
    Put16(f, p + 47, 0x8000 | 49);
    put(p + 49, {16, 0x0A, 0xBF, 0x8E, 0x9A, 0x00, 0x03, 0x00, 0x0A, 0xB4, 0x82, 0xB6, 0x40, 0x05,
                 0x00, 'k'});
    return f;
}

TEST_F(Dict, HandMadeDictionaryIsReadAsTheFormatSays) {
    PcTestWriteFile(HostC("HAND.DCT"), HandMadeDictionary());
    ASSERT_EQ(KkcLoadProfile(set, "C:\\HAND.DCT", nullptr, nullptr), 0u);
    ASSERT_EQ(DictOpenSystem(set), 0u);
    struct Want {
        const char* text;
        int readingLength, cls, priority;
        uint32_t attributes;
    };
    const Want ki{"木", 2, 1, 6, 0x200000}, ji{"字", 2, 1, 1, 0x200000},
        kana{"仮名", 4, 11, 2, 0x200000}, kanaVariant{"カナ", 4, 1, 1, 0x200000},
        kan{"缶", 4, 1, 4, KkcTypeBit(1)}, kanji{"漢字", 6, 1, 3, 0x200000},
        kanjiFeel{"感じ", 6, 5, 5, 0x200000};
    struct {
        const char* reading;
        uint32_t match;
        int kind;
        std::vector<Want> words;
    } cases[] = {
        {"き", MATCH_EXACT, 1, {ki}},
        {"じ", MATCH_EXACT, 1, {ji}},
        {"ぢ", MATCH_EXACT, 1, {ji}},  // keyed as じ
        {"かな", MATCH_EXACT, 1, {kana}},
        {"かな", MATCH_EXACT, 2, {kana, kanaVariant}},
        {"かん", MATCH_EXACT, 1, {kan}},
        {"かんじ", MATCH_EXACT, 1, {kanji, kanjiFeel}},
        {"かんじき", MATCH_PREFIX, 1, {kan, kanji, kanjiFeel}},
        {"か", MATCH_BEGINS, 1, {kana, kan, kanji, kanjiFeel}},
        {"かん", MATCH_BEGINS, 1, {kan, kanji, kanjiFeel}},
        {"き", MATCH_BEGINS, 1, {ki}},
        {"かに", MATCH_EXACT, 1, {}},
        {"か", MATCH_EXACT, 1, {}},
        {"かんじ", MATCH_EXACT, 2, {kanji, kanjiFeel}},
    };
    for (const auto& c : cases) {
        std::string r = Sj(c.reading);
        KkcWord* list = nullptr;
        ASSERT_EQ(DictLookup(set, r.data(), (int)r.size(), c.match, c.kind, &list), 0u)
            << c.reading;
        std::multiset<std::string> got, want;
        for (KkcWord* w = list; w; w = w->next)
            got.insert(U8(std::string(w->text, w->textLength)) + " " +
                       std::to_string(w->readingLength) + " " + std::to_string(w->cls) + " " +
                       std::to_string(w->priority) + " " + std::to_string(w->attributes));
        for (const Want& w : c.words)
            want.insert(std::string(w.text) + " " + std::to_string(w.readingLength) + " " +
                        std::to_string(w.cls) + " " + std::to_string(w.priority) + " " +
                        std::to_string(w.attributes));
        KkcFreeWords(list);
        EXPECT_EQ(got, want) << c.reading << " " << std::hex << c.match << " kind " << c.kind;
    }
    // And through the engine: the candidates of one clause.
    KkcContext* ctx = nullptr;
    ASSERT_EQ(KkcCreateContext(&ctx), 0u);
    uint16_t count = 0;
    ClauseNode* out = nullptr;
    ASSERT_EQ(KkcConvertClause(ctx, MakeInput(Sj("かんじ")), set, KKC_BROWSE_FIRST, 1, &count, 0,
                               &out, nullptr),
              0u);
    std::set<std::string> texts;
    for (ClauseNode* c = out; c; c = c->next) texts.insert(U8(ClauseText(c)));
    KkcFreeClauses(out);
    EXPECT_TRUE(texts.count("漢字") && texts.count("感じ")) << count;
    DictCloseSystem(set);
    PoolFree(ctx);
}

// ---- Damaged dictionaries --------------------------------------------------

std::string SmallDictionary() {
    // A few words in the source format, through the tool.
    std::string csv;
    const char* rows[] = {
        "漢字,1285,1285,3000,名詞,一般,*,*,*,*,漢字,カンジ,カンジ",
        "感じ,1285,1285,4000,名詞,一般,*,*,*,*,感じ,カンジ,カンジ",
        "木,1285,1285,3000,名詞,一般,*,*,*,*,木,キ,キ",
        "書く,679,679,7325,動詞,自立,*,*,五段・カ行イ音便,基本形,書く,カク,カク",
        "学校,1285,1285,1624,名詞,一般,*,*,*,*,学校,ガッコウ,ガッコー",
        "とても,1281,1281,4000,副詞,一般,*,*,*,*,とても,トテモ,トテモ",
    };
    for (const char* r : rows) csv += IconvTo("EUC-JP", "UTF-8", r) + "\n";
    std::string dir = PcTestDrivePath(2);
    PcTestWriteFile(dir + "/small.csv", csv);
    std::string cmd =
        std::string(MKDICT) + " -o " + dir + "/SMALL.DCT " + dir + "/small.csv 2>/dev/null";
    EXPECT_EQ(system(cmd.c_str()), 0);
    return PcTestReadFile(dir + "/SMALL.DCT");
}

struct Damaged : Dict {
    std::string good;
    void SetUp() override {
        Dict::SetUp();
        good = SmallDictionary();
        ASSERT_GT(good.size(), 8192u);
    }
    // Opens the damaged copy and looks up every reading: the answers.
    std::pair<uint32_t, uint32_t> Try(const std::string& bytes) {
        PcTestWriteFile(HostC("BAD.DCT"), bytes);
        DictSetProfile(set, nullptr);
        uint32_t open = KkcLoadProfile(set, "C:\\BAD.DCT", nullptr, nullptr);
        if (!open) open = DictOpenSystem(set);
        uint32_t worst = 0;
        for (const char* r : {"かんじ", "き", "か", "がっこう", "とても", "かんじき"}) {
            std::string s = Sj(r);
            KkcWord* list = nullptr;
            for (uint32_t match : {MATCH_PREFIX, MATCH_BEGINS}) {
                uint32_t e = DictLookup(set, s.data(), (int)s.size(), match, 1, &list);
                KkcFreeWords(list);
                list = nullptr;
                if (e) worst = e;
            }
        }
        DictSetProfile(set, nullptr);
        return {open, worst};
    }
};

uint16_t Get16(const std::string& s, size_t at) {
    return (uint16_t)((uint8_t)s[at] | (uint8_t)s[at + 1] << 8);
}
void Set16(std::string& s, size_t at, uint16_t v) {
    s[at] = (char)v;
    s[at + 1] = (char)(v >> 8);
}

TEST_F(Damaged, TheGoodCopyWorks) { EXPECT_EQ(Try(good), std::make_pair(0u, 0u)); }

TEST_F(Damaged, BadIndexMakesTheDictionarySkipped) {
    std::vector<std::string> bad;
    std::string s = good;
    Set16(s, 150, 1);  // must be 0
    bad.push_back(s);
    s = good;
    s[128] = 0x01;  // format below 2
    bad.push_back(s);
    s = good;
    Set16(s, 136, Get16(s, 136) + 1);  // sections no longer meet
    bad.push_back(s);
    s = good;
    Set16(s, 148, 60000);  // key table beyond the INDEX
    bad.push_back(s);
    s = good;
    Set16(s, 132, Get16(s, 132) + 5);  // more data blocks than POLY blocks end at
    bad.push_back(s);
    s = good;
    s[Get16(s, 134) + 72] = 40;  // longest key over 31
    bad.push_back(s);
    s = good.substr(0, 8192 + 100);  // MONO cut short
    bad.push_back(s);
    s = good.substr(0, 100);  // not even a header
    bad.push_back(s);
    for (size_t i = 0; i < bad.size(); i++) EXPECT_EQ(Try(bad[i]).first, 515u) << i;
}

TEST_F(Damaged, BadBlocksAreInvalidData) {
    size_t o4 = Get16(good, 146);
    size_t polyFirst = Get16(good, o4);
    size_t poly = polyFirst * 8192;
    std::string s = good;
    s[poly] = 0x7F;  // leading bytes of a POLY block
    EXPECT_EQ(Try(s), std::make_pair(0u, 13u));
    s = good;
    // Every link of the root node pointing back at the node itself.
    size_t count = (uint8_t)s[poly + 2];
    for (size_t i = 0; i < count; i++) Set16(s, poly + 3 + 2 * count + 2 * i, 0x4000 | 2);
    EXPECT_EQ(Try(s).second, 13u);
    s = good;
    s[poly + 2] = 0;  // node count 0 + 16-bit count
    Set16(s, poly + 3, 60000);
    EXPECT_EQ(Try(s).second, 13u);
    s = good;
    s.resize(poly + 100);  // POLY block missing from the file
    Try(s);
}

TEST_F(Damaged, RandomDamageNeverReadsOutOfPlace) {
    // Under the sanitizers this shows any read past a block; here, that
    // nothing but 0, 11, 13 or 515 comes back and nothing hangs.
    srand(7);
    for (int round = 0; round < 300; round++) {
        std::string s = good;
        int flips = 1 + rand() % 8;
        for (int k = 0; k < flips; k++) {
            size_t at = (round % 3 == 0) ? 128 + rand() % 200 : 8192 + rand() % (s.size() - 8192);
            s[at] = (char)rand();
        }
        auto [open, worst] = Try(s);
        EXPECT_TRUE(open == 0 || open == 515u) << round;
        EXPECT_TRUE(worst == 0 || worst == 13u) << round;
    }
}

}  // namespace
