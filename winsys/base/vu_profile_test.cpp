// Profile files: lookups and edits checked byte for byte against stored
// expected files (data/test/profile), and the text rules of the format.
#include "vu_profile.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include <dirent.h>
#include <pc/pctest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>

#include <setjmp.h>

#include "vu_heap.h"
#include "vu_codepage.h"
#include "vu_dos.h"
#include "vu_test_machine.h"

namespace {

std::string FixtureDir() {
    std::string f = __FILE__;
    return f.substr(0, f.rfind('/')) + "/../../data/test/profile/";
}

std::string ReadHost(const std::string& name) {
    FILE* f = fopen(name.c_str(), "rb");
    EXPECT_TRUE(f) << name;
    std::string s;
    if (!f) return s;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    fclose(f);
    return s;
}

ProfileHandle* FromText(const std::string& text) {
    return VuProfileFromText("X.INI", text.data(), (uint32_t)text.size());
}

std::string TextOf(ProfileHandle* h) { return std::string(h->text, h->length); }

std::string Query(ProfileHandle* h, const char* sec, const char* key, const char* def = "?",
                  uint32_t size = 64) {
    std::vector<char> buf(size + 1, 'Z');
    uint32_t n = VuQueryProfileString(h, sec, key, def, buf.data(), size);
    return std::string(buf.data(), n);
}

void Close(ProfileHandle* h) {
    h->changed = 0;  // nothing to write: these profiles have no file
    VuCloseProfile(h);
}

struct Edit {
    const char* section;
    const char* key;
    const char* value;
};

struct Scenario {
    const char* name;
    std::vector<Edit> edits;
};

TEST(ProfileEdits, MatchStoredFiles) {
    const Scenario scenarios[] = {
        {"change", {{"Print", "Port", "LPT2"}, {"Display", "VideoDriver", "SVGA"}}},
        {"newkey", {{"Print", "Paper", "A4"}}},
        {"newsection", {{"Modem", "Port", "COM2"}}},
        {"noeol", {{"Print", "Copies", "3"}, {"Modem", "Port", "COM1"}}},
        {"noeolz", {{"Modem", "Speed", "9600"}}},
        {"delete", {{"Print", nullptr, "ignored"}, {"Display", "Mode", nullptr}}},
        {"noequals", {{"Print", "Port", "LPT3"}}},
        {"empty", {{"VU_ControlPanel", "CodePage", "932"}, {"VU_ControlPanel", "Country", "JP"}}},
    };
    for (const Scenario& sc : scenarios) {
        std::string in = ReadHost(FixtureDir() + sc.name + ".in.ini");
        std::string want = ReadHost(FixtureDir() + sc.name + ".out.ini");
        ProfileHandle* h = FromText(in);
        ASSERT_TRUE(h);
        for (const Edit& e : sc.edits)
            EXPECT_EQ(VuWriteProfileString(h, e.section, e.key, e.value), 1) << sc.name;
        EXPECT_EQ(TextOf(h), want) << sc.name;
        EXPECT_EQ(h->text[h->length], 0) << sc.name;
        EXPECT_EQ(h->changed, 1u);
        Close(h);
    }
}

TEST(ProfileEdits, WrittenValuesReadBack) {
    ProfileHandle* h = FromText(ReadHost(FixtureDir() + "noeol.in.ini"));
    VuWriteProfileString(h, "Print", "Copies", "3");
    VuWriteProfileString(h, "Modem", "Port", "COM1");
    // The old last line kept its value: appending did not join it.
    EXPECT_EQ(Query(h, "Print", "Port"), std::string("LPT1\0", 5));
    EXPECT_EQ(VuQueryProfileInt(h, "Print", "Copies", 0), 3);
    EXPECT_EQ(Query(h, "Modem", "Port"), std::string("COM1\0", 5));
    Close(h);
}

TEST(ProfileLookups, KeysAndSections) {
    std::string text =
        "[Print]\r\n"
        "Port =LPT1\r\n"
        "my word=1\r\n"
        "  ; Port=comment\r\n"
        "Empty=\r\n"
        "Neg= -42x\r\n"
        "Bare value\r\n"
        "[two words]\r\n"
        "k=v\r\n"
        "[Print]\r\n"
        "Port=LATER\r\n";
    ProfileHandle* h = FromText(text);
    EXPECT_EQ(Query(h, "Print", "Port"), std::string("LPT1\0", 5));
    EXPECT_EQ(Query(h, "Print", "Por"), std::string("?\0", 2));
    EXPECT_EQ(Query(h, "Print", "my"), std::string("1\0", 2));
    EXPECT_EQ(Query(h, "print", "Port"), std::string("?\0", 2));  // case matters
    EXPECT_EQ(Query(h, "two words", "k"), std::string("v\0", 2));
    EXPECT_EQ(VuQueryProfileInt(h, "Print", "Empty", 7), 0);
    EXPECT_EQ(VuQueryProfileInt(h, "Print", "Neg", 7), -42);
    EXPECT_EQ(VuQueryProfileInt(h, "Print", "Missing", 7), 7);
    // A key line without "=" carries no value: the default.
    EXPECT_EQ(Query(h, "Print", "Bare"), std::string("?\0", 2));
    // Sections list: "two words" lists as its first word; duplicates stay.
    EXPECT_EQ(Query(h, nullptr, nullptr), std::string("Print\0two\0Print\0", 16));
    // Key list of the first [Print]: the comment is skipped.
    EXPECT_EQ(Query(h, "Print", nullptr), std::string("Port\0my\0Empty\0Neg\0Bare\0", 23));
    // A missing section with a default lists the default alone.
    EXPECT_EQ(Query(h, "Nope", nullptr, "dflt"), std::string("dflt\0", 5));
    Close(h);
}

TEST(ProfileLookups, BufferLimitsAlwaysTerminate) {
    ProfileHandle* h = FromText("[S]\r\nK=ABCDEFG\r\nJ=\x88\x9F\x88\xA0\r\n");
    char buf[16];
    // One byte shorter than the buffer: the value, its zero, length + 1.
    memset(buf, 'Z', sizeof buf);
    EXPECT_EQ(VuQueryProfileString(h, "S", "K", "", buf, 8), 8u);
    EXPECT_STREQ(buf, "ABCDEFG");
    // As long as the buffer: cut and terminated, never left open.
    memset(buf, 'Z', sizeof buf);
    EXPECT_EQ(VuQueryProfileString(h, "S", "K", "", buf, 7), 7u);
    EXPECT_STREQ(buf, "ABCDEF");
    EXPECT_EQ(buf[7], 'Z');
    // The cut never leaves half a double-byte character.
    VuSetDbcsTables("\x81\x9F\xE0\xFC", nullptr, nullptr);
    memset(buf, 'Z', sizeof buf);
    EXPECT_EQ(VuQueryProfileString(h, "S", "J", "", buf, 4), 3u);
    EXPECT_STREQ(buf, "\x88\x9F");
    VuSetDbcsTables(nullptr, nullptr, nullptr);
    // A null default and nothing found: 0 and the buffer untouched.
    memset(buf, 'Z', sizeof buf);
    EXPECT_EQ(VuQueryProfileString(h, "S", "Q", nullptr, buf, 8), 0u);
    EXPECT_EQ(buf[0], 'Z');
    // A list that does not fit ends with a terminated entry.
    memset(buf, 'Z', sizeof buf);
    EXPECT_EQ(VuQueryProfileString(h, "S", nullptr, "", buf, 3), 3u);
    EXPECT_EQ(std::string(buf, 3), std::string("K\0\0", 3));
    Close(h);
}

TEST(ProfileLookups, CtrlZEndsTheText) {
    ProfileHandle* h = FromText("[S]\r\nA=1\x1A\r\nB=2\r\n[T]\r\nC=3\r\n");
    EXPECT_EQ(Query(h, "S", "A"), std::string("1\0", 2));
    EXPECT_EQ(Query(h, "S", "B"), std::string("?\0", 2));
    EXPECT_EQ(Query(h, "T", "C"), std::string("?\0", 2));
    Close(h);
}

// The sample profile of the ready drive tree reads through the profile rules
// (CR LF lines) and holds every key the window system reads.
TEST(SampleProfile, HoldsEveryKeyTheWindowSystemReads) {
    char exe[4096] = {};
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string dir(exe, n > 0 ? (size_t)n : 0);
    dir = dir.substr(0, dir.rfind('/')) + "/../../";
    ProfileHandle* h = FromText(ReadHost(dir + "pc/C/NIMBRO/MICROVU.INI"));
    ASSERT_TRUE(h);
    const char* keys[] = {"cxScreen",
                          "cyScreen",
                          "BitsPerPixel",
                          "ScanOffset24Bpp640x480",
                          "VideoCacheEnableMemorySize",
                          "VideoDriver",
                          "PointerSet",
                          "WallPaper",
                          "CodePage",
                          "Country",
                          "ResourcePath",
                          "KeyboardDelay",
                          "KeyboardRate",
                          "EnableTilde",
                          "FontPath",
                          "FontCacheSize",
                          "FontCacheBlocks",
                          "DefFontName",
                          "DefFontSize",
                          "PrintBmpSize",
                          "PrnDataPath"};
    for (const char* k : keys)
        EXPECT_NE(Query(h, "VU_ControlPanel", k, "\x01"), std::string("\x01\0", 2)) << k;
    for (const char* sec : {"VU_SPOOLER_PRINTER", "VU_SPOOLER", "PLEX_PRINTER_DRIVER"})
        EXPECT_GT(Query(h, sec, nullptr, "").size(), 1u) << sec;
    // Values end at the CR: a number reads as a number.
    EXPECT_EQ(VuQueryProfileInt(h, "VU_ControlPanel", "cxScreen", -1), 640);
    Close(h);
}

TEST(ProfileEdits, DeletingMissingThingsStillMarksChanged) {
    ProfileHandle* h = FromText("[S]\r\nA=1\r\n");
    EXPECT_EQ(VuWriteProfileString(h, "S", "Nope", nullptr), 1);
    EXPECT_EQ(h->changed, 1u);
    h->changed = 0;
    EXPECT_EQ(VuWriteProfileString(h, "Nope", nullptr, nullptr), 1);
    EXPECT_EQ(h->changed, 1u);
    EXPECT_EQ(TextOf(h), "[S]\r\nA=1\r\n");
    EXPECT_EQ(VuWriteProfileString(h, nullptr, "A", "1"), 0);
    Close(h);
}

// Names that would break the line structure are refused with the text left
// as it was (blanks and then a CR once moved memory by a negative length);
// leading blanks are skipped as lines are read, so " Port" is Port.
TEST(ProfileEdits, NamesTheTextCannotHoldAreRefused) {
    const std::string text = "[S]\r\nPort=LPT1\r\n[T]\r\nk=v\r\n";
    struct Bad {
        const char* section;
        const char* key;
        const char* value;
    } bad[] = {
        {"S", "     \r", "v"}, {"S", "  \r", "v"},        {"S", "         \x1A", "v"},
        {"S", "\x1A", "v"},    {"S", "a\r\nb", "v"},      {"S", "a\nb", "v"},
        {"S", "a=b", "v"},     {"S", " =", "v"},          {"S", ";c", "v"},
        {"S", "  [U]", "v"},   {"S\r\n[X", "k", "v"},     {"  \r", "k", "v"},
        {"S\x1A", "k", "v"},   {"S", "     \r", nullptr}, {"S\r", nullptr, nullptr},
    };
    for (const Bad& b : bad) {
        ProfileHandle* h = FromText(text);
        EXPECT_EQ(VuWriteProfileString(h, b.section, b.key, b.value), 0) << b.key;
        EXPECT_EQ(TextOf(h), text) << b.key;
        EXPECT_EQ(h->changed, 0u);
        Close(h);
    }
    ProfileHandle* h = FromText(text);
    EXPECT_EQ(VuWriteProfileString(h, "  S", "     Port", "LPT2"), 1);
    EXPECT_EQ(VuWriteProfileString(h, "\tT", " \tnew", "1"), 1);
    EXPECT_EQ(TextOf(h), "[S]\r\nPort=LPT2\r\n[T]\r\nk=v\r\nnew=1\r\n");
    EXPECT_EQ(Query(h, " S", "  Port"), std::string("LPT2\0", 5));
    EXPECT_EQ(VuQueryProfileInt(h, "T", "   new", 0), 1);
    // A section name may hold "=" and "]": the header still reads back.
    EXPECT_EQ(VuWriteProfileString(h, "a=b]", "k", "x"), 1);
    EXPECT_EQ(Query(h, "a=b]", "k"), std::string("x\0", 2));
    Close(h);
}

// A line ends two bytes after its CR, whatever the second byte is: a line
// inserted there needs no line end of its own in front, and one added would
// begin the new line with a stray byte.
TEST(ProfileEdits, InsertedLinesBeginWhereLinesBegin) {
    struct Case {
        const char* text;
        const char* key;
        const char* want;
    } cases[] = {
        {"[S]\r\nA=1\r\r", "B", "[S]\r\nA=1\r\rB=2\r\n"},
        {"[S]\r\nA\r.[T]\r\n", "", "[S]\r\nA\r.=2\r\n[T]\r\n"},
        {"[S]\r\nA=1\r", "B", "[S]\r\nA=1\r\nB=2\r\n"},
        {"[S]\r\nA=1\x1A", "B", "[S]\r\nA=1\r\nB=2\r\n\x1A"},
        // A name at the end of the text is a whole name: it is found, and
        // ending its line first does not make it a second entry.
        {"[S]\r\nB", "B", "[S]\r\nB=2"},
        {"[S]\r\nB\x1A", "B", "[S]\r\nB=2\x1A"},
        {"[S", "B", "[S\r\nB=2\r\n"},
    };
    for (const Case& c : cases) {
        ProfileHandle* h = FromText(c.text);
        EXPECT_EQ(VuWriteProfileString(h, "S", c.key, "2"), 1);
        EXPECT_EQ(TextOf(h), c.want);
        EXPECT_EQ(Query(h, "S", c.key), std::string("2\0", 2)) << c.text;
        Close(h);
    }
}

TEST(ProfileEdits, GrowingTheTextKeepsItIntact) {
    ProfileHandle* h = FromText("");
    std::string want;
    for (int i = 0; i < 200; i++) {
        std::string k = "Key" + std::to_string(i), v = std::string(i % 37, 'v');
        ASSERT_EQ(VuWriteProfileString(h, "Big", k.c_str(), v.c_str()), 1);
        want += k + "=" + v + "\r\n";
    }
    EXPECT_EQ(TextOf(h), "[Big]\r\n" + want);
    EXPECT_GE(h->capacity, h->length + 1);
    Close(h);
}

// ---- on a test PC: the files behind the profiles ----

struct ProfileFiles : ::testing::Test, VuTestMachine {
    PcTestConfig cfg{};
    void Boot() { BootMachine(&cfg); }
    void SetUp() override { Boot(); }
    void TearDown() override {
        if (g_vuUserProfile) {
            g_vuUserProfile->changed = 0;
            VuCloseUserProfile();
        }
        ShutdownMachine();
    }
    std::string Get(const std::string& rel) {
        FILE* f = fopen(C(rel).c_str(), "rb");
        if (!f) return "<missing>";
        fclose(f);
        return ReadHost(C(rel));
    }
    std::set<std::string> Files() {
        std::set<std::string> names;
        DIR* d = opendir(PcTestDrivePath(2));
        while (struct dirent* e = d ? readdir(d) : nullptr)
            if (strstr(e->d_name, ".INI") || strstr(e->d_name, ".#") || strstr(e->d_name, ".$"))
                names.insert(e->d_name);
        if (d) closedir(d);
        return names;
    }
};

TEST_F(ProfileFiles, FirstSaveCreatesTheFile) {
    ProfileHandle* h = VuOpenProfile(nullptr, "C:\\NEW.INI");
    ASSERT_TRUE(h);
    EXPECT_EQ(h->length, 0u);
    EXPECT_EQ(h->unread, 0u);
    VuWriteProfileString(h, "VU_ControlPanel", "CodePage", "932");
    VuWriteProfileString(h, "VU_ControlPanel", "Country", "JP");
    EXPECT_EQ(VuCloseProfile(h), 1);
    EXPECT_EQ(Get("NEW.INI"), ReadHost(FixtureDir() + "empty.out.ini"));
    EXPECT_EQ(Files(), (std::set<std::string>{"NEW.INI"}));
}

TEST_F(ProfileFiles, SaveReplacesTheFileByteForByte) {
    Put("P.INI", ReadHost(FixtureDir() + "change.in.ini"));
    ProfileHandle* h = VuOpenProfile(nullptr, "C:\\P.INI");
    ASSERT_TRUE(h);
    EXPECT_EQ(Query(h, "Print", "Copies"), std::string("2\0", 2));
    VuWriteProfileString(h, "Print", "Port", "LPT2");
    VuWriteProfileString(h, "Display", "VideoDriver", "SVGA");
    EXPECT_EQ(VuCloseProfile(h), 1);
    EXPECT_EQ(Get("P.INI"), ReadHost(FixtureDir() + "change.out.ini"));
    EXPECT_EQ(Files(), (std::set<std::string>{"P.INI"}));
    // Closing an unchanged profile writes nothing.
    h = VuOpenProfile(nullptr, "C:\\P.INI");
    Put("P.INI", "[Other]\r\n");
    EXPECT_EQ(VuCloseProfile(h), 1);
    EXPECT_EQ(Get("P.INI"), "[Other]\r\n");
}

TEST_F(ProfileFiles, StaleTemporaryFileIsRemovedOnOpen) {
    // Left by a save that never moved the old file: the profile is intact,
    // the temporary file is thrown away, and saves work again.
    Put("P.INI", "[S]\r\nA=1\r\n");
    Put("P.#IN", "old temporary");
    ProfileHandle* h = VuOpenProfile(nullptr, "C:\\P.INI");
    EXPECT_EQ(Files(), (std::set<std::string>{"P.INI"}));
    EXPECT_EQ(Query(h, "S", "A"), std::string("1\0", 2));
    VuWriteProfileString(h, "S", "A", "2");
    EXPECT_EQ(VuCloseProfile(h), 1);
    EXPECT_EQ(Get("P.INI"), "[S]\r\nA=2\r\n");
    EXPECT_EQ(Files(), (std::set<std::string>{"P.INI"}));
}

TEST_F(ProfileFiles, FailedReplacementKeepsTheOldFile) {
    // The old file cannot be moved aside (a directory holds the name the
    // replacement needs): the close fails, the old text stays, and the new
    // text's temporary file is removed again.
    Put("P.INI", "[S]\r\nA=1\r\n");
    mkdir(C("P.$IN").c_str(), 0755);
    ProfileHandle* h = VuOpenProfile(nullptr, "C:\\P.INI");
    VuWriteProfileString(h, "S", "A", "2");
    EXPECT_EQ(VuCloseProfile(h), 0);
    EXPECT_EQ(Get("P.INI"), "[S]\r\nA=1\r\n");
    EXPECT_EQ(Files(), (std::set<std::string>{"P.INI", "P.$IN"}));
    rmdir(C("P.$IN").c_str());
    EXPECT_EQ(VuCloseProfile(h), 1);
    EXPECT_EQ(Get("P.INI"), "[S]\r\nA=2\r\n");
    EXPECT_EQ(Files(), (std::set<std::string>{"P.INI"}));
}

// What an interrupted save leaves on disk, and what the next open makes of
// it: the old or the new text under the profile's name, nothing beside it.
TEST_F(ProfileFiles, OpenRecoversEveryInterruptedState) {
    const std::string kOld = "[S]\r\nA=old\r\n", kNew = "[S]\r\nA=new\r\n";
    struct Case {
        const char* what;
        bool name, temp, backup;
        std::string expect;  // "" : no file
    } cases[] = {
        {"moved aside, temporary complete", false, true, true, kNew},
        {"moved aside, restore pending", false, false, true, kOld},
        {"first save, temporary maybe cut", false, true, false, ""},
        {"stale temporary", true, true, false, kOld},
        {"finished but for the old copy", true, false, true, kNew},
        {"both left beside the name", true, true, true, kOld},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* n : {"P.INI", "P.#IN", "P.$IN"}) unlink(C(n).c_str());
        if (c.name) Put("P.INI", c.expect == kNew ? kNew : kOld);
        if (c.temp) Put("P.#IN", kNew);
        if (c.backup) Put("P.$IN", kOld);
        ProfileHandle* h = VuOpenProfile(nullptr, "C:\\P.INI");
        ASSERT_TRUE(h);
        EXPECT_EQ(TextOf(h), c.expect);
        EXPECT_EQ(Files(),
                  c.expect.empty() ? std::set<std::string>{} : std::set<std::string>{"P.INI"});
        VuWriteProfileString(h, "S", "A", "newer");
        EXPECT_EQ(VuCloseProfile(h), 1);
        EXPECT_EQ(Get("P.INI"), "[S]\r\nA=newer\r\n");
    }
}

namespace {
jmp_buf g_killed;
int g_killAt = -1;
void KillAt(int step) {
    if (step == g_killAt) longjmp(g_killed, 1);
}
}  // namespace

// The writer is stopped before each step of the save, with and without an
// old file: the next open finds the old text (or none) up to the moment the
// old file is moved aside, the new text from then on, nothing is left beside
// it, and a later save works.
TEST_F(ProfileFiles, SaveKilledAtEveryStep) {
    const std::string kOld = "[S]\r\nA=old\r\n";
    for (int hadOld = 0; hadOld < 2; hadOld++)
        for (int step = 0; step <= 6; step++) {
            SCOPED_TRACE(testing::Message() << "old file " << hadOld << ", step " << step);
            for (const char* n : {"P.INI", "P.#IN", "P.$IN"}) unlink(C(n).c_str());
            if (hadOld) Put("P.INI", kOld);
            ProfileHandle* h = VuOpenProfile(nullptr, "C:\\P.INI");
            ASSERT_TRUE(h);
            VuWriteProfileString(h, "S", "A", "a longer new value");
            std::string wanted = TextOf(h);
            g_killAt = step;
            g_vuProfileSaveStep = KillAt;
            if (setjmp(g_killed) == 0) {
                VuCloseProfile(h);
                ADD_FAILURE() << "the save ran through";
            }
            g_vuProfileSaveStep = nullptr;
            h->changed = 0;
            VuCloseProfile(h);  // frees the handle the dead writer held

            ProfileHandle* again = VuOpenProfile(nullptr, "C:\\P.INI");
            ASSERT_TRUE(again);
            // Without an old file nothing is moved aside, and a temporary
            // file alone cannot be told complete: until it takes the name
            // the profile stays as it was, absent.
            std::string before = hadOld ? kOld : "";
            EXPECT_EQ(TextOf(again), step >= (hadOld ? 5 : 6) ? wanted : before);
            std::set<std::string> left = Files();
            left.erase("P.INI");
            EXPECT_TRUE(left.empty());
            VuWriteProfileString(again, "S", "B", "1");
            EXPECT_EQ(VuCloseProfile(again), 1);
            EXPECT_EQ(Files(), (std::set<std::string>{"P.INI"}));
        }
}

// Two profiles in one directory (the browser's and the window system's): a
// save of one stopped at any step, then the other opened first, as a start
// does. The first still opens with its old or its new text: opening the
// other never takes the first one's half-finished save for its own.
TEST_F(ProfileFiles, ASaveStoppedBesideAnotherProfileIsNotLost) {
    const std::string kOld = "[S]\r\nA=old\r\n", kOther = "[T]\r\nB=1\r\n";
    for (int step = 0; step <= 6; step++) {
        SCOPED_TRACE(testing::Message() << "step " << step);
        for (const char* n : {"P.INI", "P.#IN", "P.$IN", "Q.INI", "Q.#IN", "Q.$IN"})
            unlink(C(n).c_str());
        Put("P.INI", kOld);
        Put("Q.INI", kOther);
        ProfileHandle* h = VuOpenProfile(nullptr, "C:\\P.INI");
        ASSERT_TRUE(h);
        VuWriteProfileString(h, "S", "A", "new");
        std::string wanted = TextOf(h);
        g_killAt = step;
        g_vuProfileSaveStep = KillAt;
        if (setjmp(g_killed) == 0) {
            VuCloseProfile(h);
            ADD_FAILURE() << "the save ran through";
        }
        g_vuProfileSaveStep = nullptr;
        h->changed = 0;
        VuCloseProfile(h);

        ProfileHandle* other = VuOpenProfile(nullptr, "C:\\Q.INI");
        ASSERT_TRUE(other);
        EXPECT_EQ(TextOf(other), kOther);
        VuCloseProfile(other);
        ProfileHandle* again = VuOpenProfile(nullptr, "C:\\P.INI");
        ASSERT_TRUE(again);
        EXPECT_EQ(TextOf(again), step >= 5 ? wanted : kOld);
        VuCloseProfile(again);
        EXPECT_EQ(Files(), (std::set<std::string>{"P.INI", "Q.INI"}));
    }
}

TEST_F(ProfileFiles, AProfileThatCannotBeReadIsNeverReplaced) {
    // A directory stands where the profile should be: it cannot be read, so
    // it opens empty, and the close refuses to write over it.
    mkdir(C("P.INI").c_str(), 0755);
    ProfileHandle* h = VuOpenProfile(nullptr, "C:\\P.INI");
    ASSERT_TRUE(h);
    EXPECT_EQ(h->unread, 1u);
    EXPECT_EQ(h->length, 0u);
    EXPECT_EQ(Query(h, "S", "A", "dflt"), std::string("dflt\0", 5));
    VuWriteProfileString(h, "S", "A", "1");
    EXPECT_EQ(VuCloseProfile(h), 0);
    struct stat st;
    ASSERT_EQ(stat(C("P.INI").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(Files(), (std::set<std::string>{"P.INI"}));
    h->changed = 0;
    EXPECT_EQ(VuCloseProfile(h), 1);  // unchanged: just freed
}

TEST_F(ProfileFiles, UserProfileByDefaultName) {
    Put("MICROVU.INI", "[VU_ControlPanel]\r\nCodePage=932\r\nVideoDriver=VGA\r\n");
    EXPECT_EQ(VuOpenUserProfile(), 1);
    EXPECT_STREQ(g_vuUserProfilePath, "C:\\MICROVU.INI");
    EXPECT_EQ(VuQueryProfileInt(VU_USER_PROFILE, "VU_ControlPanel", "CodePage", 850), 932);
    EXPECT_EQ(VuQueryProfileInt(nullptr, "VU_ControlPanel", "CodePage", 850), 932);
    EXPECT_EQ(VuTestControlPanelKey("VideoDriver", "vga"), 1);
    EXPECT_EQ(VuTestControlPanelKey("VideoDriver", "VGA2"), 0);
    EXPECT_EQ(VuTestControlPanelKey("PointerSet", ""), 1);  // missing reads as empty
    // Flushing through the names record writes the file and reopens it.
    VuWriteProfileString(VU_USER_PROFILE, "VU_ControlPanel", "Country", "JP");
    ProfileNames names{};
    EXPECT_EQ(VuQueryProfileNames(nullptr, &names), 1);
    EXPECT_EQ(names.systemNameLength, strlen("C:\\MICROVU.INI"));
    EXPECT_EQ(names.userNameLength, 0u);
    EXPECT_EQ(VuResetProfile(nullptr, &names), 1);
    EXPECT_EQ(Get("MICROVU.INI"),
              "[VU_ControlPanel]\r\nCodePage=932\r\nVideoDriver=VGA\r\nCountry=JP\r\n");
    ASSERT_TRUE(g_vuUserProfile);
    EXPECT_EQ(g_vuUserProfile->changed, 0u);
    EXPECT_EQ(VuResetProfile(nullptr, nullptr), 1);
    EXPECT_EQ(VuCloseUserProfile(), 1);
    EXPECT_EQ(g_vuUserProfile, nullptr);
    EXPECT_EQ(VuCloseUserProfile(), 0);
    // Without a user profile queries give their defaults.
    EXPECT_EQ(VuQueryProfileInt(VU_USER_PROFILE, "VU_ControlPanel", "CodePage", 850), 850);
    EXPECT_EQ(VuWriteProfileString(VU_USER_PROFILE, "S", "K", "V"), 0);
}

struct UserProfileFromEnvironment : ProfileFiles {
    void SetUp() override {
        cfg.environment = "MVU_INI=C:\\CFG\\MY.INI\0\0";
        Boot();
    }
};

TEST_F(UserProfileFromEnvironment, NamedByMvuIni) {
    mkdir(C("CFG").c_str(), 0755);
    mkdir(C("ELSE").c_str(), 0755);
    EXPECT_EQ(VuOpenUserProfile(), 1);
    EXPECT_STREQ(g_vuUserProfilePath, "C:\\CFG\\MY.INI");
    // A later change of directory does not move the profile.
    VuSetCurrentDir("\\ELSE");
    VuWriteProfileString(VU_USER_PROFILE, "VU_ControlPanel", "CodePage", "850");
    EXPECT_EQ(VuCloseUserProfile(), 1);
    EXPECT_EQ(Get("CFG/MY.INI"), "[VU_ControlPanel]\r\nCodePage=850\r\n");
}

}  // namespace
