// Conversion and the candidate list on the whole window system of a test
// PC: romaji typed into the PC's keyboard reach an entry field through the
// input-method window; what the composition, the line, the list box and the
// field hold is read back and set against the engine's own answers for the
// same readings (a context and dictionary set of the test's own), and
// against texts written in UTF-8 and converted with iconv.
#include <gtest/gtest.h>
#include <pc/pc.h>
#include <pc/pctest.h>
#include <pc/pctest_dos.h>
#include <pc/pctest_files.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ctl.h"
#include "glyphaid.h"
#include "ime.h"
#include "kkc_internal.h"
#include "kkc_test_support.h"
#include "vu_paint.h"
#include "vu_pos.h"
#include "vu_services.h"
#include "ime_test_fixture.h"
#include "vu_test_system.h"

namespace {

enum : uint16_t {
    kSpace = 0x3920,
    kEnter = 0x1C0D,
    kBackspace = 0x0E08,
    kEscape = 0x011B,
    kAltGrave = 0x2900,  // with Alt: activation
    kAltF1 = 0x6800,     // the kind key
    kAltF3 = 0x6A00,     // the width key
    kLeft = 0x4BE0,
    kRight = 0x4DE0,
    kUp = 0x48E0,
    kDown = 0x50E0,
    kHome = 0x47E0,
    kEnd = 0x4FE0,
    kPageUp = 0x49E0,
    kPageDown = 0x51E0,
};
enum : uint8_t { kCtrl = 4, kAlt = 8 };

std::string Reading(const ClauseNode* c) {
    std::string s;
    for (int i = 0; i < c->cellCount; i++) s += c->cells[i].ch;
    return s;
}

// The engine on its own: what the front end must show for a reading.
struct Oracle {
    KkcContext* ctx = nullptr;
    KkcDictionarySet* set = nullptr;
    void Open(const char* learning = nullptr, const char* user = nullptr) {
        ASSERT_EQ(KkcCreateContext(&ctx), 0u);
        ASSERT_EQ(KkcCreateDictionarySet(&set), 0u);
        ASSERT_EQ(KkcLoadProfile(set, "D:\\NIMBRO\\NIMBRO.DCT", learning, user), 0u);
        ASSERT_EQ(KkcOpenDictionaries(set), 0u);
    }
    void Close() {
        if (!set) return;
        KkcCloseDictionaries(set);
        DictSetProfile(set, nullptr);
        set = nullptr;
    }
    // The clauses of the string conversion: readings and texts.
    std::vector<std::pair<std::string, std::string>> Convert(const std::string& sjis) {
        ClauseNode* out = nullptr;
        EXPECT_EQ(KkcConvertString(ctx, MakeInput(sjis), set, 0x101, 0, 0, 1, 0, &out), 0u);
        std::vector<std::pair<std::string, std::string>> v;
        for (ClauseNode* c = out; c; c = c->next) v.push_back({Reading(c), ClauseText(c)});
        KkcFreeClauses(out);
        return v;
    }
    // The candidates of kind 1, then those of kind 2.
    std::vector<std::string> Candidates(const std::string& reading) {
        std::vector<std::string> v;
        for (uint16_t kind : {1, 2}) {
            uint16_t count = 512, longest = 0;
            ClauseNode* out = nullptr;
            EXPECT_EQ(KkcConvertClause(ctx, MakeInput(reading), set, KKC_BROWSE_FIRST, kind, &count,
                                       0, &out, &longest),
                      0u);
            for (ClauseNode* c = out; c; c = c->next) v.push_back(ClauseText(c));
            KkcFreeClauses(out);
        }
        return v;
    }
};

struct ImeConvert : ::testing::Test, ImePc {
    Oracle engine;

    void TearDown() override {
        Shift(0);
        Shut();
    }
    // The engine closed and the window system stopped, as a case of a
    // table ends before the next boots.
    void Shut() {
        engine.Close();
        s.Stop();
    }
    // The window system with the dictionary of the drive tree and the given
    // profile lines; files(c) writes files into drive C first. An entry
    // field of 255 bytes has the focus and the input method is active.
    template <class F>
    void Boot(const std::string& lines, F files) {
        s.Start([&](std::string& ini) {
            ASSERT_NE(GaSetUp(false), 0);
            VuSystemPc::SetKey(ini, "DictionaryProfile", "D:\\NIMBRO\\NIMBRO.DCT");
            const size_t at = ini.find("\r\n", ini.find("DictionaryProfile="));
            ini.insert(at + 2, lines);
            files(std::string(PcTestDrivePath(2)));
        });
        ASSERT_NE(s.anchor, nullptr);
        VuShowPointer(VU_HWND_DESKTOP, 0);
        ASSERT_NO_FATAL_FAILURE(OpenActiveField());
        ASSERT_NO_FATAL_FAILURE(engine.Open());
    }
    void Boot(const std::string& lines = "") {
        Boot(lines, [](const std::string&) {});
    }
    // Boot with the profile lines and C:\BAD.WLD a word file with a good
    // signature and nothing sound behind it; more(c) writes further files.
    // Drive C's host folder.
    template <class F>
    std::string BootBesideABadWordFile(const char* lines, F more) {
        std::string c;
        Boot(lines, [&](const std::string& drive) {
            c = drive;
            PcTestWriteFile(c + "/BAD.WLD", std::string("$LRNWRD\0", 8) + std::string(40, '\x7F'));
            more(c);
        });
        return c;
    }
    // The field emptied, the romaji typed and converted.
    void Retype(const char* romaji) {
        VuSetWindowText(field, "");
        Type(romaji);
        Press(kSpace);
    }

    std::string Composition() const { return Text(data->compositionField); }
    std::string Line() const { return Text(data->lineField); }
    static VuHandle List() { return g_ImeConversion.list; }
    static std::vector<std::string> Items() {
        std::vector<std::string> v;
        const int32_t n = VuSendMessage(List(), VM_LISTQUERYCOUNT, 0, 0);
        for (int32_t i = 0; i < n; i++) {
            char buf[256] = {};
            VuSendMessage(List(), VM_LISTQUERYITEMTEXT, (uint32_t)i | 256u << 16,
                          (uint32_t)(uintptr_t)buf);
            v.push_back(buf);
        }
        return v;
    }
    static int32_t Selected() {
        return VuSendMessage(List(), VM_LISTQUERYSELECTION, 0xFFFFFFFFu, 0);
    }
    static int32_t Top() { return VuSendMessage(List(), VM_LISTQUERYTOPINDEX, 0, 0); }
    // Down until the item with this text is selected.
    void Choose(const std::string& text) {
        const std::vector<std::string> items = Items();
        auto at = std::find(items.begin(), items.end(), text);
        ASSERT_NE(at, items.end()) << U8(text);
        Press(kHome);
        for (auto i = items.begin(); i != at; ++i) Press(kDown);
        ASSERT_EQ(Selected(), at - items.begin());
    }
    // The width of a text as the bar draws it.
    int32_t ClauseWidth(const std::string& text) {
        PresSpace* ps = VuGetPresSpace(ime);
        ImeSelectBarFont(ps);
        const int32_t w = VuQueryTextWidth(ps, text.data(), (int32_t)text.size());
        ImeReleaseBarFont(ps);
        VuReleasePresSpace(ps);
        return w;
    }
    // The share of dark pixels in the bar's columns [x0, x1) (window x).
    double InkShare(int32_t x0, int32_t x1) {
        static std::vector<uint32_t> rgb(1280 * 1024);
        int sw = 0, sh = 0;
        EXPECT_TRUE(PcTestScreen(rgb.data(), &sw, &sh));
        PositionRec bar{};
        VuQueryWindowPos(ime, &bar);
        int dark = 0, all = 0;
        for (int32_t y = 0; y < bar.cy; y++)
            for (int32_t x = x0; x < x1; x++) {
                const uint32_t px = rgb[(size_t)(sh - 1 - (bar.y + y)) * sw + bar.x + x];
                dark += (px & 0xFF) < 0x80;
                all++;
            }
        return all ? (double)dark / all : 0;
    }
    void WalkClauses(const char* romaji, const std::string& reading, bool* laterItem);
    // The width of a text in the list box's own presentation space, where
    // it draws its items.
    static int32_t ItemWidth(const std::string& text) {
        PresSpace* ps = VuGetPresSpace(List());
        const int32_t w = VuQueryTextWidth(ps, text.data(), (int32_t)text.size());
        VuReleasePresSpace(ps);
        return w;
    }
    // The line only holds text while a composition follows it: clauses of
    // "わたしはがっこうへいきます" in turn go into it with right, the rest is
    // cancelled and the clause's reading typed again after it, until the
    // line holds at least `bytes` and the composition the whole sentence,
    // in some order.
    void FillLine(size_t bytes) {
        const std::vector<std::pair<std::string, const char*>> romaji = {
            {Sj("わたしは"), "watashiha"},
            {Sj("がっこうへ"), "gakkouhe"},
            {Sj("いきます"), "ikimasu"}};
        if (Composition().empty() && bytes) Type("watashihagakkouheikimasu");
        while (Line().size() < bytes) {
            const std::string line = Line(), reading = Composition();
            const auto clauses = engine.Convert(reading);
            ASSERT_GE(clauses.size(), 2u);
            Press(kSpace);
            ASSERT_EQ(g_Ime.state, IME_CONVERTING);
            Press(kRight);
            ASSERT_EQ(Line(), line + clauses[0].second);
            Press(kBackspace);
            ASSERT_EQ(Composition(), reading.substr(clauses[0].first.size()));
            auto it = std::find_if(romaji.begin(), romaji.end(),
                                   [&](const auto& r) { return r.first == clauses[0].first; });
            ASSERT_NE(it, romaji.end()) << U8(clauses[0].first);
            Type(it->second);
        }
        ASSERT_EQ(Text(field), "");
    }
    // The engine's candidates of a reading as the list must hold them: when
    // it has none, the reading's own conversion.
    std::vector<std::string> ListFor(const std::string& reading) {
        std::vector<std::string> v = engine.Candidates(reading);
        if (v.empty())
            for (auto& c : engine.Convert(reading)) v.push_back(c.second);
        return v;
    }
};

// Space on a composition of one clause opens the list above the bar at the
// line's cursor, with the engine's candidates and its first conversion
// selected; the composition shows that conversion; enter types it into the
// focus window and ends everything.
TEST_F(ImeConvert, SpaceOpensTheListAndEnterTypesTheChoice) {
    Boot();
    Type("gakkou");
    EXPECT_EQ(Composition(), Sj("がっこう"));
    Press(kSpace);
    ASSERT_EQ(g_Ime.state, IME_CONVERTING);
    ASSERT_NE(List(), 0u);
    const std::vector<std::string> items = Items();
    EXPECT_EQ(items, ListFor(Sj("がっこう")));
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(items[0], Sj("学校"));
    EXPECT_EQ(Selected(), 0);
    EXPECT_EQ(Composition(), Sj("学校"));
    EXPECT_EQ(Text(field), "");
    // Above the bar, 4 pixels right of the cursor cell (the line is empty:
    // the composition area's left edge), 150 high, shown.
    PositionRec bar{}, list{};
    VuQueryWindowPos(ime, &bar);
    VuQueryWindowPos(List(), &list);
    // The list box moves itself by its border and keeps whole rows.
    const int32_t bcx = VuQuerySysValue(s.anchor, 26), bcy = VuQuerySysValue(s.anchor, 27);
    EXPECT_EQ(list.x, bar.x + 64 + 4 - bcx);
    EXPECT_EQ(list.y, bar.y + bar.cy - bcy);
    EXPECT_LE(list.cy, 150 + 4 * bcy);
    EXPECT_GT(list.cy, 150 - 20);
    EXPECT_GE(list.cx, 100);
    EXPECT_TRUE(VuIsWindowVisible(List()));
    EXPECT_EQ(VuQueryWindow(List(), VU_QW_PARENT), VuQueryWindow(ime, VU_QW_PARENT));
    EXPECT_NE(VuQueryFocus(VU_HWND_DESKTOP), List());
    // The clause is shown inverted: from the composition area's left edge
    // over the width of its text, and only there.
    const int32_t clauseWidth = ClauseWidth(Sj("学校"));
    EXPECT_GT(InkShare(64 + 1, 64 + clauseWidth - 1), 0.6);
    EXPECT_LT(InkShare(64 + clauseWidth + 1, 64 + clauseWidth + 40), 0.1);
    const VuHandle box = List();
    Press(kEnter);
    EXPECT_EQ(Text(field), Sj("学校"));
    EXPECT_EQ(List(), 0u);
    EXPECT_FALSE(VuIsWindow(s.anchor, box));
    EXPECT_EQ(Composition(), "");
    EXPECT_EQ(Line(), "");
    EXPECT_EQ(g_Ime.state, IME_IDLE);
    EXPECT_EQ(g_ImeConversion.clauses, nullptr);
}

// Right accepts the current clause into the line and opens the next one's
// candidates; right on the last clause ends the conversion and the line
// reaches the focus window at once.
// Each clause's list starts at the item that is the clause's conversion,
// which need not be the first item.
TEST_F(ImeConvert, RightWalksTheClausesIntoTheLine) {
    Boot();
    struct Case {
        const char* romaji;
        const char* reading;
    } cases[] = {
        {"watashihagakkouheikimasu", "わたしはがっこうへいきます"},
        {"kyouhaiitenkidesu", "きょうはいいてんきです"},
    };
    bool laterItem = false;  // some clause started at an item after the first
    for (const Case& k : cases) {
        SCOPED_TRACE(k.romaji);
        VuSetWindowText(field, "");
        ASSERT_NO_FATAL_FAILURE(WalkClauses(k.romaji, Sj(k.reading), &laterItem));
    }
    EXPECT_TRUE(laterItem);
}

void ImeConvert::WalkClauses(const char* romaji, const std::string& reading, bool* laterItem) {
    Type(romaji);
    ASSERT_EQ(Composition(), reading);
    const auto clauses = engine.Convert(reading);
    ASSERT_GE(clauses.size(), 3u);
    std::string all;
    for (auto& c : clauses) all += c.second;
    Press(kSpace);
    EXPECT_EQ(Composition(), all);
    std::string line;
    for (size_t i = 0; i < clauses.size(); i++) {
        SCOPED_TRACE(U8(clauses[i].first));
        ASSERT_EQ(g_Ime.state, IME_CONVERTING);
        EXPECT_EQ(g_ImeConversion.clauseIndex, i);
        const std::vector<std::string> items = Items();
        EXPECT_EQ(items, ListFor(clauses[i].first));
        const auto at = std::find(items.begin(), items.end(), clauses[i].second);
        ASSERT_NE(at, items.end());
        EXPECT_EQ(Selected(), at - items.begin());
        if (at != items.begin()) *laterItem = true;
        // The list opens at the line's cursor, after what was accepted.
        PositionRec bar{}, list{};
        VuQueryWindowPos(ime, &bar);
        VuQueryWindowPos(List(), &list);
        EXPECT_EQ(list.x, bar.x + 64 + ImeCursorX(ime, data) + 4 - 1);
        std::string rest;
        for (size_t k = i; k < clauses.size(); k++) rest += clauses[k].second;
        EXPECT_EQ(Composition(), rest);
        EXPECT_EQ(Line(), line);
        EXPECT_EQ(Text(field), "");
        Press(kRight);
        line += clauses[i].second;
    }
    EXPECT_EQ(g_Ime.state, IME_IDLE);
    EXPECT_EQ(List(), 0u);
    EXPECT_EQ(Text(field), all);
    EXPECT_EQ(Line(), "");
    EXPECT_EQ(Composition(), "");
}

// Backspace and Ctrl+space cancel: the readings of the current clause and
// of those after it come back into the composition; the clauses already
// accepted stay in the line. Escape discards the conversion.
TEST_F(ImeConvert, CancelGivesTheReadingsBackAndEscapeDiscards) {
    Boot();
    const std::string reading = Sj("わたしはがっこうへいきます");
    const auto clauses = engine.Convert(reading);
    ASSERT_EQ(clauses.size(), 3u);
    struct Case {
        const char* name;
        uint16_t key;
        uint8_t shift;
    } cases[] = {{"backspace", kBackspace, 0}, {"ctrl space", kSpace, kCtrl}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Type("watashihagakkouheikimasu");
        Press(kSpace);
        Press(kRight);
        ASSERT_EQ(g_ImeConversion.clauseIndex, 1);
        const VuHandle box = List();
        Press(k.key, k.shift);
        EXPECT_EQ(g_Ime.state, IME_COMPOSING);
        EXPECT_EQ(Composition(), clauses[1].first + clauses[2].first);
        EXPECT_EQ(Line(), clauses[0].second);
        EXPECT_EQ(List(), 0u);
        EXPECT_FALSE(VuIsWindow(s.anchor, box));
        EXPECT_EQ(g_ImeConversion.clauses, nullptr);
        EXPECT_EQ(Text(field), "");
        // Converted again, the readings give the same clauses.
        Press(kSpace);
        EXPECT_EQ(Composition(), clauses[1].second + clauses[2].second);
        Press(kEnter);
        EXPECT_EQ(Text(field), clauses[0].second + clauses[1].second + clauses[2].second);
        VuSetWindowText(field, "");
    }
    Type("gakkou");
    Press(kSpace);
    const VuHandle box = List();
    Press(kEscape);
    EXPECT_EQ(g_Ime.state, IME_IDLE);
    EXPECT_EQ(Composition(), "");
    EXPECT_EQ(List(), 0u);
    EXPECT_FALSE(VuIsWindow(s.anchor, box));
    EXPECT_EQ(g_ImeConversion.clauses, nullptr);
    EXPECT_EQ(Text(field), "");
    // Nothing of it stays: the next word converts as usual.
    Type("kisha");
    Press(kSpace);
    Press(kEnter);
    EXPECT_EQ(Text(field), engine.Convert(Sj("きしゃ"))[0].second);
}

// The list's keys, each from a known selection, on a reading with more
// than 20 candidates: space wraps, up and down stop at the ends, home and
// end, and the page keys move by 8 with the list's top index following.
TEST_F(ImeConvert, ListKeysMoveTheSelection) {
    Boot();
    Type("kou");
    Press(kSpace);
    const int32_t n = (int32_t)Items().size();
    ASSERT_GE(n, 24);
    EXPECT_EQ(n, (int32_t)ListFor(Sj("こう")).size());
    const std::string composition = Composition();
    auto selectAt = [&](int32_t index) {
        Press(kHome);
        for (int32_t i = 0; i < index; i++) Press(kDown);
        ASSERT_EQ(Selected(), index);
    };
    struct Case {
        const char* name;
        int32_t from;
        uint16_t key;
        int32_t to;
    } cases[] = {
        {"down", 0, kDown, 1},
        {"up", 2, kUp, 1},
        {"up at the first", 0, kUp, 0},
        {"down at the last", n - 1, kDown, n - 1},
        {"space", 3, kSpace, 4},
        {"space on the last wraps", n - 1, kSpace, 0},
        {"home", 5, kHome, 0},
        {"end", 5, kEnd, n - 1},
        {"page down", 0, kPageDown, 8},
        {"page down again", 8, kPageDown, 16},
        {"page down near the end", n - 10, kPageDown, n - 2},
        {"page down to the last", n - 2, kPageDown, n - 1},
        {"page down on the last", n - 1, kPageDown, n - 1},
        {"page up", 17, kPageUp, 9},
        {"page up to the first", 8, kPageUp, 0},
        {"page up at the first", 0, kPageUp, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ASSERT_NO_FATAL_FAILURE(selectAt(k.from));
        Press(k.key);
        EXPECT_EQ(Selected(), k.to);
        EXPECT_EQ(g_ImeConversion.selection, k.to);
        EXPECT_EQ(g_Ime.state, IME_CONVERTING);
        // Moving through the list leaves the composition as converted.
        EXPECT_EQ(Composition(), composition);
    }
    // End shows the last eight.
    Press(kEnd);
    EXPECT_EQ(Top(), n - 8);
    // Page down from the first row turns the page: the top index moves by 8.
    Press(kHome);
    Press(kPageDown);
    EXPECT_EQ(Top(), 8);
    Press(kPageDown);
    EXPECT_EQ(Top(), 16 >= n - 1 - 8 ? n - 7 : 16);
    // Page up back over the top turns it back.
    Press(kPageUp);
    EXPECT_EQ(Selected(), 8);
    EXPECT_EQ(Top(), 8);
    // Enter takes the selected item, not the composition.
    const std::vector<std::string> items = Items();
    selectAt(3);
    Press(kEnter);
    EXPECT_EQ(Text(field), items[3]);
}

// A chosen text other than the conversion's is learned: the next
// conversion of the reading gives it first, also inside a sentence; the
// file on drive C holds it. Accepting what the conversion gave changes
// nothing on disk.
TEST_F(ImeConvert, LearningPutsTheChoiceFirstNextTime) {
    std::string host;
    Boot("LearningDictionary=C:\\LEARN.WLD\r\n", [&](const std::string& c) {
        host = c + "/LEARN.WLD";
        PcTestWriteFile(host, MakeWld({}, {}));
    });
    const std::string fresh = PcTestReadFile(host);
    Type("kisha");
    Press(kSpace);
    const std::vector<std::string> items = Items();
    ASSERT_GE(items.size(), 5u);
    const std::string first = items[0], chosen = Sj("汽車");
    ASSERT_NE(first, chosen);
    // The first one taken: nothing learned.
    Press(kEnter);
    EXPECT_EQ(Text(field), first);
    EXPECT_EQ(PcTestReadFile(host), fresh);
    Retype("kisha");
    Choose(chosen);
    Press(kEnter);
    EXPECT_EQ(Text(field), chosen);
    EXPECT_NE(PcTestReadFile(host), fresh);
    Retype("kisha");
    EXPECT_EQ(Composition(), chosen);
    EXPECT_EQ(Items()[0], chosen);
    EXPECT_EQ(Selected(), 0);
    Press(kEscape);
    Type("kishagakuru");
    Press(kSpace);
    EXPECT_EQ(Composition().rfind(chosen, 0), 0u) << U8(Composition());
    Press(kEscape);
    // What another engine reads from the file.
    Oracle other;
    ASSERT_NO_FATAL_FAILURE(other.Open("C:\\LEARN.WLD"));
    EXPECT_EQ(other.Candidates(Sj("きしゃ"))[0], chosen);
    other.Close();
    // A later clause chosen on the way with right is learned as well.
    Retype("watashihagakkouheikimasu");
    Press(kRight);
    Press(kRight);
    const std::string go = Sj("行きます");
    ASSERT_NE(Items()[0], go);
    Choose(go);
    Press(kRight);
    EXPECT_EQ(Text(field), Sj("私は学校へ行きます"));
    Retype("watashihagakkouheikimasu");
    EXPECT_EQ(Composition(), Sj("私は学校へ行きます"));
    Press(kEnter);
    EXPECT_EQ(Text(field), Sj("私は学校へ行きます"));
}

// Each learned choice is on disk as soon as it is made: a program killed
// while a later conversion is open, or at any step of writing the next
// choice, leaves a learning file that opens and still gives the earlier
// choice first.
TEST_F(ImeConvert, KilledProgramsKeepTheSavedChoices) {
    char tmpl[] = "/tmp/ime-learn-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    const std::string file = dir + "/LEARN.WLD";
    const std::string lines = "LearningDictionary=C:\\LEARN.WLD\r\n";
    auto none = [](const std::string&) {};
    bool finished = false;
    int steps = 0;
    for (int step = 0; step < 60 && !finished; step++, steps++) {
        SCOPED_TRACE(step);
        PcTestWriteFile(file, MakeWld({}, {}));
        const pid_t child = fork();
        if (child == 0) {
            s.cfg.drives[2] = dir.c_str();
            Boot(lines, none);
            if (HasFailure()) _exit(3);
            Type("kisha");
            Press(kSpace);
            Choose(Sj("汽車"));
            Press(kEnter);
            if (HasFailure() || Text(field) != Sj("汽車")) _exit(4);
            Type("gakkou");
            Press(kSpace);
            if (step == 0) _exit(9);  // killed with the list open
            Press(kDown);
            PcTestKillAtDosStep(step);
            Press(kEnter);
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        const int rc = WEXITSTATUS(status);
        ASSERT_TRUE(rc == 0 || rc == 9) << "rc " << rc;
        finished = rc == 0;
        s.cfg.drives[2] = dir.c_str();
        Boot(lines, none);
        Type("kisha");
        Press(kSpace);
        EXPECT_EQ(Composition(), Sj("汽車"));
        Press(kEscape);
        // The second choice is there or not, and the file opened either way.
        Type("gakkou");
        Press(kSpace);
        const std::vector<std::string> given = ListFor(Sj("がっこう"));
        EXPECT_TRUE(Items()[0] == given[0] || Items()[0] == given[1]) << U8(Items()[0]);
        if (finished) {
            EXPECT_EQ(Items()[0], given[1]);
        }
        Press(kEscape);
        Shut();
    }
    EXPECT_TRUE(finished);
    EXPECT_GT(steps, 10);  // the write has that many steps at least
    char cmd[300];
    snprintf(cmd, sizeof cmd, "rm -rf '%s'", dir.c_str());
    EXPECT_EQ(system(cmd), 0);
}

// Words of the user word list are offered and can be chosen.
TEST_F(ImeConvert, UserWordsAreOffered) {
    Boot("UserDictionary=C:\\USER.WLD\r\n", [](const std::string& c) {
        PcTestWriteFile(
            c + "/USER.WLD",
            MakeWld({}, {{Sj("にんぶろ"), {{Sj("ニンブロ"), {1}}, {Sj("忍風呂"), {1}}}}}));
    });
    Oracle withUser;
    ASSERT_NO_FATAL_FAILURE(withUser.Open(nullptr, "C:\\USER.WLD"));
    Type("ninburo");
    Press(kSpace);
    const std::vector<std::string> items = Items();
    EXPECT_EQ(items, withUser.Candidates(Sj("にんぶろ")));
    EXPECT_NE(std::find(items.begin(), items.end(), Sj("ニンブロ")), items.end());
    Choose(Sj("忍風呂"));
    Press(kEnter);
    EXPECT_EQ(Text(field), Sj("忍風呂"));
    withUser.Close();
}

// Digits stand as typed in the conversion; the list offers their kanji
// numerals, and the one chosen is typed.
TEST_F(ImeConvert, DigitsOfferKanjiNumerals) {
    Boot();
    Type("1230");
    EXPECT_EQ(Composition(), Sj("１２３０"));
    Press(kSpace);
    EXPECT_EQ(Composition(), Sj("１２３０"));
    const std::vector<std::string> items = Items();
    EXPECT_EQ(items, ListFor(Sj("１２３０")));
    for (const char* want : {"一千二百三十", "一二三〇"})
        EXPECT_NE(std::find(items.begin(), items.end(), Sj(want)), items.end()) << want;
    Choose(Sj("一二三〇"));
    Press(kEnter);
    EXPECT_EQ(Text(field), Sj("一二三〇"));
}

// The list is as wide as its widest item measured where the list box draws
// it (at most 41 bytes of each), plus the scroll bar and 8, so that no item
// of up to 41 bytes is cut. Near the screen's right edge it moves left so
// that it ends at the edge.
TEST_F(ImeConvert, TheListFitsItsItemsAndStaysOnTheScreen) {
    const std::string wide = Sj("あいうえおかきくけこさしすせそたちつてと");  // 40 bytes
    // The composition shows the first of these, the list is as wide as the
    // second: the list reaches further right than the bar.
    Boot("UserDictionary=C:\\USER.WLD\r\n", [&](const std::string& c) {
        PcTestWriteFile(c + "/USER.WLD", MakeWld({}, {{Sj("ぬ"), {{wide, {1}}, {Sj("沼"), {1}}}},
                                                      {Sj("ね"), {{wide, {1}}}}}));
    });
    const int32_t bcx = VuQuerySysValue(s.anchor, 26), scrollBar = VuQuerySysValue(s.anchor, 22);
    Rect screen{};
    VuQueryWindowRect(VU_HWND_DESKTOP, &screen);
    const int32_t width = screen.right - screen.left;
    struct Case {
        const char* name;
        size_t line;         // bytes at least in the line first
        const char* romaji;  // typed after what the composition holds
        const char* shown;   // the clause's conversion
    } cases[] = {{"empty line", 0, "ne", "あいうえおかきくけこさしすせそたちつてと"},
                 {"cursor near the right edge", 80, "nu", "沼"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ASSERT_NO_FATAL_FAILURE(FillLine(k.line));
        if (k.line) {
            // One more clause into the line, so that the word fits after the
            // rest of the composition.
            Press(kSpace);
            Press(kRight);
            Press(kBackspace);
        }
        Type(k.romaji);
        Press(kSpace);
        ASSERT_EQ(g_Ime.state, IME_CONVERTING) << U8(Composition());
        // Right up to the user word's clause.
        auto offered = [&] {
            const std::vector<std::string> items = List() ? Items() : std::vector<std::string>{};
            return std::find(items.begin(), items.end(), wide) != items.end();
        };
        for (int i = 0; i < 4 && List() && !offered(); i++) Press(kRight);
        ASSERT_TRUE(offered()) << U8(Composition()) << " line " << U8(Line());
        const std::string shown = Sj(k.shown);
        EXPECT_EQ(Composition(), shown);
        const std::vector<std::string> items = Items();
        int32_t widest = 0, widestWhole = 0;
        for (const std::string& item : items) {
            // 41 bytes at most, never half a character.
            size_t n = 0;
            while (n < item.size()) {
                const uint8_t b = (uint8_t)item[n];
                const size_t cl = (b >= 0x81 && b <= 0x9F) || b >= 0xE0 ? 2 : 1;
                if (n + cl > 41) break;
                n += cl;
            }
            widest = std::max(widest, ItemWidth(item.substr(0, n)));
            widestWhole = std::max(widestWhole, ItemWidth(item));
        }
        ASSERT_EQ(widest, ItemWidth(wide));
        PositionRec bar{}, list{};
        VuQueryWindowPos(ime, &bar);
        VuQueryWindowPos(List(), &list);
        // The list box adds its border to the width it is given.
        EXPECT_EQ(list.cx, std::max(widest + scrollBar + 8, 100) + 4 * bcx);
        EXPECT_GE(list.cx - 2 * bcx - scrollBar, widestWhole);
        const int32_t atCursor = bar.x + 64 + ImeCursorX(ime, data) + 4 - bcx;
        if (k.line == 0) {
            EXPECT_EQ(list.x, atCursor);
        } else {
            EXPECT_GT(atCursor + list.cx, width);
            EXPECT_EQ(list.x, width - list.cx - bcx);
        }
        EXPECT_LE(list.x + list.cx, width);
        const std::string line = Line();
        Press(kEnter);
        EXPECT_EQ(Text(field), line + shown);
        VuSetWindowText(field, "");
    }
}

// The line takes a choice only whole: right is refused when the line cannot
// take the clause, enter when it cannot take the clause and those after it.
// A refusal sounds the alarm and changes nothing; the line is never cut,
// and escape sends it whole.
TEST_F(ImeConvert, TheLineRefusesAChoiceItCannotTakeWhole) {
    Boot();
    const size_t sentence = Sj("私は学校へ行きます").size();
    ASSERT_NO_FATAL_FAILURE(FillLine(255 - sentence + 1));
    std::string line = Line();
    const auto clauses = engine.Convert(Composition());
    ASSERT_EQ(clauses.size(), 3u);
    Press(kSpace);
    ASSERT_EQ(g_Ime.state, IME_CONVERTING);
    size_t index = 0;
    int refused = 0;
    auto rest = [&] {
        std::string r;
        for (size_t i = index; i < clauses.size(); i++) r += clauses[i].second;
        return r;
    };
    auto check = [&](bool taken) {
        EXPECT_EQ(PcGetBeeps(nullptr, 0), taken ? 0u : 1u);
        refused += !taken;
        ASSERT_EQ(g_Ime.state, IME_CONVERTING);
        EXPECT_EQ(g_ImeConversion.clauseIndex, index);
        EXPECT_EQ(Line(), line);
        EXPECT_EQ(Composition(), rest());
        EXPECT_EQ(Items()[(size_t)Selected()], clauses[index].second);
        EXPECT_EQ(Text(field), "");
    };
    for (;;) {
        SCOPED_TRACE(index);
        const size_t room = 255 - Line().size();
        // Enter: every clause left must fit; here they never do.
        ASSERT_GT(rest().size(), room);
        PcClearBeeps();
        Press(kEnter);
        ASSERT_NO_FATAL_FAILURE(check(false));
        // Right: the current clause alone.
        const bool fits = clauses[index].second.size() <= room;
        PcClearBeeps();
        Press(kRight);
        if (fits) line += clauses[index++].second;
        ASSERT_NO_FATAL_FAILURE(check(fits));
        if (!fits) break;
    }
    EXPECT_EQ(refused, 2 + (int)index);
    // Escape drops the conversion; the line, whole, goes on to the field.
    Press(kEscape);
    EXPECT_EQ(g_Ime.state, IME_IDLE);
    EXPECT_EQ(Composition(), "");
    EXPECT_EQ(List(), 0u);
    EXPECT_EQ(Line(), "");
    EXPECT_EQ(Text(field), line);
}

// Katakana and full-width letters stand for themselves in the conversion;
// half-width katakana are single-byte characters that go straight to the
// focus window.
TEST_F(ImeConvert, KatakanaAndWidths) {
    Boot();
    struct Case {
        const char* name;
        std::vector<uint16_t> status;  // Alt with these keys first
        const char* romaji;
        const char* composed;  // empty: nothing composed
        const char* typed;
    } cases[] = {
        {"katakana", {kAltF1}, "kana", "カナ", "カナ"},
        {"half-width katakana", {kAltF3}, "kana", "", "ｶﾅ"},
        {"full-width letters", {kAltF1, kAltF3}, "ab", "ａｂ", "ａｂ"},
        {"hiragana again", {kAltF1}, "kana", "かな", nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        VuSetWindowText(field, "");
        for (uint16_t key : k.status) Press(key, kAlt);
        Type(k.romaji);
        EXPECT_EQ(Composition(), Sj(k.composed));
        if (!*k.composed) {
            EXPECT_EQ(g_Ime.state, IME_IDLE);
            EXPECT_EQ(Text(field), Sj(k.typed));
            continue;
        }
        Press(kSpace);
        ASSERT_EQ(g_Ime.state, IME_CONVERTING);
        const std::vector<std::string> items = Items();
        EXPECT_EQ(items, ListFor(Sj(k.composed)));
        if (!k.typed) {
            Press(kEscape);
            continue;
        }
        EXPECT_EQ(items, std::vector<std::string>{Sj(k.typed)});
        Press(kEnter);
        EXPECT_EQ(Text(field), Sj(k.typed));
    }
}

// A composition at its limit of 40 bytes converts and is accepted whole; a
// conversion longer than the composition can hold is refused with the alarm
// and leaves the reading as it was, never a part of the text.
TEST_F(ImeConvert, LimitsNeverCutAText) {
    std::string longWord;
    for (int i = 0; i < 30; i++) longWord += Sj("亜");
    Boot("UserDictionary=C:\\USER.WLD\r\n", [&](const std::string& c) {
        PcTestWriteFile(c + "/USER.WLD", MakeWld({}, {{Sj("ぬ"), {{longWord, {1}}}}}));
    });
    std::string twenty;
    for (int i = 0; i < 20; i++) twenty += Sj("か");
    Type("kakakakakakakakakakakakakakakakakakakakaka");  // 21 times
    ASSERT_EQ(Composition(), twenty);
    Press(kSpace);
    ASSERT_EQ(g_Ime.state, IME_CONVERTING);
    std::string all;
    for (auto& c : engine.Convert(twenty)) all += c.second;
    EXPECT_EQ(Composition(), all);
    Press(kEnter);
    EXPECT_EQ(Text(field), all);
    VuSetWindowText(field, "");
    // The user word is the reading's conversion, and it is 60 bytes long.
    Oracle withUser;
    ASSERT_NO_FATAL_FAILURE(withUser.Open(nullptr, "C:\\USER.WLD"));
    ASSERT_EQ(withUser.Convert(Sj("ぬ"))[0].second, longWord);
    withUser.Close();
    Type("nu");
    PcClearBeeps();
    Press(kSpace);
    EXPECT_EQ(PcGetBeeps(nullptr, 0), 1u);
    EXPECT_EQ(g_Ime.state, IME_COMPOSING);
    EXPECT_EQ(Composition(), Sj("ぬ"));
    EXPECT_EQ(List(), 0u);
    EXPECT_EQ(g_ImeConversion.clauses, nullptr);
    Press(kEnter);
    Press(kEnter);
    EXPECT_EQ(Text(field), Sj("ぬ"));
}

// A learning dictionary or user word list that cannot be opened sounds the
// alarm at start-up; the system dictionaries still convert, and nothing is
// learned or written.
TEST_F(ImeConvert, UnusableWordFilesLeaveTheSystemDictionaries) {
    struct Case {
        const char* name;
        const char* lines;
    } cases[] = {
        {"missing learning file", "LearningDictionary=C:\\NONE.WLD\r\n"},
        {"damaged user list", "UserDictionary=C:\\BAD.WLD\r\n"},
        {"both", "LearningDictionary=C:\\NONE.WLD\r\nUserDictionary=C:\\BAD.WLD\r\n"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const std::string c = BootBesideABadWordFile(k.lines, [](const std::string&) {});
        EXPECT_GE(PcGetBeeps(nullptr, 0), 1u);
        Type("kisha");
        Press(kSpace);
        const std::vector<std::string> items = Items();
        EXPECT_EQ(items, ListFor(Sj("きしゃ")));
        ASSERT_GE(items.size(), 2u);
        Press(kDown);
        Press(kEnter);
        EXPECT_EQ(Text(field), items[1]);
        Type("kisha");
        Press(kSpace);
        EXPECT_EQ(Items()[0], items[0]);
        Press(kEscape);
        EXPECT_NE(access((c + "/NONE.WLD").c_str(), F_OK), 0);
        Shut();
    }
}

// When one of the two word files cannot be opened, the other still works:
// a good learning dictionary still learns beside a damaged user word list,
// and a good user word list is still offered beside a missing learning
// dictionary.
TEST_F(ImeConvert, AWordFileThatOpensIsKeptBesideOneThatDoesNot) {
    const std::string user = MakeWld({}, {{Sj("にんぶろ"), {{Sj("忍風呂"), {1}}}}});
    struct Case {
        const char* name;
        const char* lines;
        bool learns;  // else: the user word is offered
    } cases[] = {
        {"good learning file, damaged user list",
         "LearningDictionary=C:\\LEARN.WLD\r\nUserDictionary=C:\\BAD.WLD\r\n", true},
        {"missing learning file, good user list",
         "LearningDictionary=C:\\NONE.WLD\r\nUserDictionary=C:\\USER.WLD\r\n", false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const std::string c = BootBesideABadWordFile(k.lines, [&](const std::string& drive) {
            PcTestWriteFile(drive + "/LEARN.WLD", MakeWld({}, {}));
            PcTestWriteFile(drive + "/USER.WLD", user);
        });
        EXPECT_GE(PcGetBeeps(nullptr, 0), 1u);
        if (k.learns) {
            const std::string fresh = PcTestReadFile(c + "/LEARN.WLD");
            Type("kisha");
            Press(kSpace);
            const std::vector<std::string> items = Items();
            ASSERT_GE(items.size(), 2u);
            Press(kDown);
            Press(kEnter);
            EXPECT_EQ(Text(field), items[1]);
            EXPECT_NE(PcTestReadFile(c + "/LEARN.WLD"), fresh);
            Type("kisha");
            Press(kSpace);
            EXPECT_EQ(Items()[0], items[1]);
        } else {
            Type("ninburo");
            Press(kSpace);
            const std::vector<std::string> items = Items();
            EXPECT_NE(std::find(items.begin(), items.end(), Sj("忍風呂")), items.end());
        }
        Press(kEscape);
        EXPECT_NE(access((c + "/NONE.WLD").c_str(), F_OK), 0);
        Shut();
    }
}

// Without a system dictionary the start-up sounds the alarm; a conversion
// then offers the reading itself, and enter types it.
TEST_F(ImeConvert, NoSystemDictionaryOffersTheReading) {
    s.Start([&](std::string& ini) {
        ASSERT_NE(GaSetUp(false), 0);
        VuSystemPc::SetKey(ini, "DictionaryProfile", "C:\\NONE.PRO");
    });
    ASSERT_NE(s.anchor, nullptr);
    EXPECT_EQ(PcGetBeeps(nullptr, 0), 1u);
    ime = g_vu.imeWindow ? g_vu.imeWindow->handle : 0;
    ASSERT_NE(ime, 0u);
    data = ImeQueryWindowData(ime);
    EntryCtlData ctl = {sizeof ctl, 255, 0, 0};
    field = VuCreateWindow(VU_HWND_DESKTOP, VuClassId(6), "", VU_STYLE_VISIBLE, 10, 400, 600, 24, 0,
                           VU_HWND_TOP, 1, &ctl, nullptr);
    ASSERT_EQ(VuSetFocus(VU_HWND_DESKTOP, field), 1);
    Pump();
    Press(kAltGrave, kAlt);
    ASSERT_EQ(VuSendMessage(ime, VM_IMEQUERYACTIVE, 0, 0), 1);
    Type("kisha");
    Press(kSpace);
    ASSERT_EQ(g_Ime.state, IME_CONVERTING);
    EXPECT_EQ(Items(), std::vector<std::string>{Sj("きしゃ")});
    EXPECT_EQ(Composition(), Sj("きしゃ"));
    Press(kEnter);
    EXPECT_EQ(Text(field), Sj("きしゃ"));
}

}  // namespace
