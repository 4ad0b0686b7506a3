// Names and path mapping of the DOS layer, on real host directories.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "dos_impl.h"

namespace {

struct TempTree {
    std::string base, root;
    TempTree() {
        char t[] = "/tmp/dosnamesXXXXXX";
        base = mkdtemp(t);
        root = base + "/drive";
        mkdir(root.c_str(), 0777);
        char* r = realpath(root.c_str(), nullptr);
        root = r;
        free(r);
    }
    ~TempTree() {
        std::string cmd = "rm -rf '" + base + "'";
        (void)system(cmd.c_str());
    }
    void File(const std::string& rel, const char* text = "x") {
        std::ofstream(root + "/" + rel) << text;
    }
    void Dir(const std::string& rel) { mkdir((root + "/" + rel).c_str(), 0777); }
};

TEST(DosNames, NormalisesComponentsTheDosWay) {
    struct {
        const char* in;
        const char* out;  // null: invalid
    } cases[] = {
        {"readme.txt", "README.TXT"},
        {"LongFileName.Text", "LONGFILE.TEX"},
        {"noext", "NOEXT"},
        {"trail.", "TRAIL"},
        {"a.b.c", nullptr},
        {".hidden", nullptr},
        {"a+b", nullptr},
        {"sp ace", nullptr},
        {"wild*.txt", nullptr},
        // A lead byte and a second byte of 40h-7Eh or 80h-FCh are one
        // character (5Ch and small letters too, never upper-cased); any
        // other byte after a lead byte makes the name invalid.
        {"\x83\x5C.txt", "\x83\x5C.TXT"},
        {"\x95\x5C\x94\x5C", "\x95\x5C\x94\x5C"},
        {"\x82\x61\x82\x7E\x81\x80\xFC\xFC", "\x82\x61\x82\x7E\x81\x80\xFC\xFC"},
        {"\x81/X", nullptr},
        {"\x81\x01", nullptr},
        {"A\xE0\x1F.T", nullptr},
        {"\x81 ", nullptr},
        {"\x81.TXT", nullptr},
        {"\x81?", nullptr},
        {"\x81\x3F", nullptr},
        {"\x81\x7F", nullptr},
        {"\x81\xFD", nullptr},
        {"\xFC", nullptr},
        {"\x82\xa0.txt", "\x82\xa0.TXT"},
        {"\x82\xa0\x82\xa0\x82\xa0\x82\xa0\x82\xa0",
         "\x82\xa0\x82\xa0\x82\xa0\x82\xa0"},  // never half a character
    };
    for (auto& c : cases) {
        char out[16] = "";
        int bad = DosNormName(c.in, strlen(c.in), out, 0);
        if (!c.out) {
            EXPECT_EQ(bad, 1) << c.in;
        } else {
            EXPECT_EQ(bad, 0) << c.in;
            EXPECT_STREQ(out, c.out) << c.in;
        }
    }
    char out[16];
    EXPECT_EQ(DosNormName("*.t?t", 5, out, 1), 0);
    EXPECT_STREQ(out, "*.T?T");
}

TEST(DosNames, HostNamesVisibleOnlyWhenTheyAre83) {
    struct {
        const char* host;
        int visible;
    } cases[] = {{"readme.txt", 1}, {"README.TXT", 1}, {"Mixed.C", 1},    {"longfilename.txt", 0},
                 {"a.text", 0},     {".profile", 0},   {"two.dots.x", 0}, {"with space", 0},
                 {"NAME.", 0},      {".", 0},          {"..", 0}};
    for (auto& c : cases) {
        char out[16];
        EXPECT_EQ(DosHostNameVisible(c.host, out), c.visible) << c.host;
    }
}

TEST(DosNames, FcbPatternsMatchAsDosDoes) {
    struct {
        const char* pattern;
        const char* name;
        int match;
    } cases[] = {
        {"*.*", "FOO.TXT", 1}, {"*.*", "FOO", 1},          {"*", "FOO", 1},
        {"*", "FOO.TXT", 0},   {"*.TXT", "A.TXT", 1},      {"*.TXT", "A.TX", 0},
        {"F?O.*", "FOO.C", 1}, {"F?O.*", "FO.C", 0},       {"FO*.C", "FOOBAR.C", 1},
        {"*.*", ".", 1},       {"*.*", "..", 1},           {"FOO", "FOO", 1},
        {"FOO", "FOOD", 0},    {"????????.???", "X.Y", 1},
    };
    for (auto& c : cases) {
        char p[11], n[11];
        DosToFcb(c.pattern, p);
        DosToFcb(c.name, n);
        EXPECT_EQ(DosFcbMatch(p, n), c.match) << c.pattern << " ~ " << c.name;
    }
}

TEST(DosNames, BuiltinDevices) {
    int unit;
    EXPECT_EQ(DosBuiltinDevice("CON", &unit), PC_DEV_CON);
    EXPECT_EQ(DosBuiltinDevice("NUL.TXT", &unit), PC_DEV_NUL);
    EXPECT_EQ(DosBuiltinDevice("COM3", &unit), PC_DEV_AUX);
    EXPECT_EQ(unit, 2);
    EXPECT_EQ(DosBuiltinDevice("LPT2", &unit), PC_DEV_PRN);
    EXPECT_EQ(unit, 1);
    EXPECT_EQ(DosBuiltinDevice("COM5", &unit), 0);
    EXPECT_EQ(DosBuiltinDevice("CONFIG.SYS", &unit), 0);
}

TEST(DosPathMap, MatchesHostNamesInAnyCase) {
    TempTree t;
    t.Dir("Sub");
    t.File("Sub/Readme.Txt");
    DosMapped m;
    ASSERT_EQ(DosMapPath(t.root.c_str(), "", "sub\\readme.txt", &m, 0), 0);
    EXPECT_TRUE(m.exists);
    EXPECT_FALSE(m.isdir);
    EXPECT_EQ(std::string(m.host), t.root + "/Sub/Readme.Txt");
    EXPECT_STREQ(m.dos, "\\SUB\\README.TXT");
    EXPECT_STREQ(m.last, "README.TXT");
    // A name that does not exist is given in upper case.
    ASSERT_EQ(DosMapPath(t.root.c_str(), "SUB", "new.txt", &m, 0), 0);
    EXPECT_FALSE(m.exists);
    EXPECT_EQ(std::string(m.host), t.root + "/Sub/NEW.TXT");
    // Slashes separate as backslashes do.
    ASSERT_EQ(DosMapPath(t.root.c_str(), "", "/SUB/README.TXT", &m, 0), 0);
    EXPECT_TRUE(m.exists);
    ASSERT_EQ(DosMapPath(t.root.c_str(), "", "\\", &m, 0), 0);
    EXPECT_TRUE(m.isdir);
    EXPECT_STREQ(m.dos, "\\");
    EXPECT_STREQ(m.last, "");
}

TEST(DosPathMap, DotDotAtTheRootStaysAtTheRoot) {
    TempTree t;
    t.Dir("A");
    t.File("x.txt");
    DosMapped m;
    ASSERT_EQ(DosMapPath(t.root.c_str(), "", "..\\..\\..\\X.TXT", &m, 0), 0);
    EXPECT_TRUE(m.exists);
    EXPECT_EQ(std::string(m.host), t.root + "/x.txt");
    ASSERT_EQ(DosMapPath(t.root.c_str(), "A", "..\\..\\x.txt", &m, 0), 0);
    EXPECT_STREQ(m.dos, "\\X.TXT");
    ASSERT_EQ(DosMapPath(t.root.c_str(), "A", "..", &m, 0), 0);
    EXPECT_STREQ(m.dos, "\\");
    EXPECT_EQ(std::string(m.host), t.root);
    ASSERT_EQ(DosMapPath(t.root.c_str(), "A", ".\\.", &m, 0), 0);
    EXPECT_STREQ(m.dos, "\\A");
}

TEST(DosPathMap, LinksOutOfTheDriveAreRefused) {
    TempTree t;
    std::string outside = t.base + "/outside";
    mkdir(outside.c_str(), 0777);
    std::ofstream(outside + "/secret.txt") << "s";
    t.Dir("In");
    t.File("In/f.txt");
    ASSERT_EQ(symlink(outside.c_str(), (t.root + "/out").c_str()), 0);
    ASSERT_EQ(symlink((outside + "/secret.txt").c_str(), (t.root + "/leak.txt").c_str()), 0);
    ASSERT_EQ(symlink("In", (t.root + "/inlink").c_str()), 0);
    ASSERT_EQ(symlink((t.base + "/nowhere").c_str(), (t.root + "/dangle").c_str()), 0);
    DosMapped m;
    EXPECT_EQ(DosMapPath(t.root.c_str(), "", "OUT\\SECRET.TXT", &m, 0), DOSERR_ACCESS);
    EXPECT_EQ(DosMapPath(t.root.c_str(), "", "OUT", &m, 0), DOSERR_ACCESS);
    EXPECT_EQ(DosMapPath(t.root.c_str(), "", "LEAK.TXT", &m, 0), DOSERR_ACCESS);
    // A dangling link could create a file anywhere.
    EXPECT_EQ(DosMapPath(t.root.c_str(), "", "DANGLE", &m, 0), DOSERR_ACCESS);
    // Links that stay inside are fine.
    ASSERT_EQ(DosMapPath(t.root.c_str(), "", "INLINK\\F.TXT", &m, 0), 0);
    EXPECT_TRUE(m.exists);
    // ".." works on the DOS path, not through the link's host parent.
    ASSERT_EQ(DosMapPath(t.root.c_str(), "", "INLINK\\..\\..\\OUT\\..\\In\\f.txt", &m, 0), 0);
    EXPECT_STREQ(m.dos, "\\IN\\F.TXT");
}

// A lead byte never swallows '/': the host path never runs through a host
// entry that DOS cannot name (here a link out named by the lone lead byte),
// whichever lead byte. Before '\' (5Ch, a valid second byte) the lead byte
// is one character with it: the name is an entry of its own, never the link.
TEST(DosPathMap, LeadBytesNeverJoinSeparators) {
    TempTree t;
    std::string outside = t.base + "/outside";
    mkdir(outside.c_str(), 0777);
    t.Dir("SUB");
    const uint8_t leads[] = {0x81, 0x9F, 0xE0, 0xFC};
    struct {
        const char* fmt;
        const char* host;  // with '\' as the second byte, after the root; null: invalid
    } forms[] = {
        {"%s%sSECRET.TXT", "/L\\SECRET.TXT"},
        {"\\%s%sSECRET.TXT", "/L\\SECRET.TXT"},
        {"SUB\\%s%sX", "/SUB/L\\X"},
        {"%s%s..\\SECRET.TXT", nullptr},
        {"%s%s", "/L\\"},
    };
    for (uint8_t lead : leads) {
        const std::string l(1, (char)lead);
        ASSERT_EQ(symlink(outside.c_str(), (t.root + "/" + l).c_str()), 0);
        ASSERT_EQ(symlink(outside.c_str(), (t.root + "/SUB/" + l).c_str()), 0);
        for (const char* sep : {"/", "\\"}) {
            for (const auto& f : forms) {
                char path[64];
                snprintf(path, sizeof path, f.fmt, l.c_str(), sep);
                DosMapped m;
                uint16_t e = DosMapPath(t.root.c_str(), "", path, &m, 0);
                EXPECT_EQ(strchr(m.dos, '/'), nullptr) << path;
                if (sep[0] == '/' || !f.host) {
                    EXPECT_NE(e, 0) << path << " maps to " << m.host;
                    continue;
                }
                std::string want = f.host;
                want.replace(want.find('L'), 1, l);
                ASSERT_EQ(e, 0) << path;
                EXPECT_EQ(std::string(m.host), t.root + want) << path;
                EXPECT_FALSE(m.exists) << path;
            }
        }
        // Not even as a search pattern.
        DosMapped m;
        EXPECT_NE(DosMapPath(t.root.c_str(), "", (l + "/*.*").c_str(), &m, 1), 0);
    }
    // A host name with a second byte 5Ch is a DOS name.
    char form[16];
    EXPECT_EQ(DosHostNameVisible("\x83\x5C.TXT", form), 1);
    EXPECT_STREQ(form, "\x83\x5C.TXT");
    EXPECT_EQ(DosHostNameVisible("\x82\xA0.TXT", form), 1);
    EXPECT_EQ(DosHostNameVisible("\x82\x3A.TXT", form), 0);
}

TEST(DosPathMap, LongNamesAreCutToEightThree) {
    TempTree t;
    t.File("longfilename.txt", "long");
    t.File("LONGFILE.TXT", "short");
    t.File("other.text");
    DosMapped m;
    // The long host name is invisible; the DOS name is cut and finds the 8.3 file.
    ASSERT_EQ(DosMapPath(t.root.c_str(), "", "longfilename.txt", &m, 0), 0);
    EXPECT_TRUE(m.exists);
    EXPECT_EQ(std::string(m.host), t.root + "/LONGFILE.TXT");
    ASSERT_EQ(DosMapPath(t.root.c_str(), "", "OTHER.TEXT", &m, 0), 0);
    EXPECT_FALSE(m.exists);
    EXPECT_EQ(std::string(m.host), t.root + "/OTHER.TEX");
}

TEST(DosPathMap, MissingOrFileDirectoriesOnTheWay) {
    TempTree t;
    t.File("plain.txt");
    DosMapped m;
    EXPECT_EQ(DosMapPath(t.root.c_str(), "", "NODIR\\X.TXT", &m, 0), DOSERR_PATH_NOT_FOUND);
    EXPECT_EQ(DosMapPath(t.root.c_str(), "", "PLAIN.TXT\\X", &m, 0), DOSERR_PATH_NOT_FOUND);
    EXPECT_EQ(DosMapPath(t.root.c_str(), "", "BAD+NAME\\X", &m, 0), DOSERR_PATH_NOT_FOUND);
    EXPECT_EQ(DosMapPath(t.root.c_str(), "", "*.TXT", &m, 0), DOSERR_PATH_NOT_FOUND);
    ASSERT_EQ(DosMapPath(t.root.c_str(), "", "*.TXT", &m, 1), 0);
    EXPECT_STREQ(m.last, "*.TXT");
    EXPECT_EQ(DosMapPath(t.root.c_str(), "", "D*\\X", &m, 1), DOSERR_PATH_NOT_FOUND);
}

TEST(DosPathMap, PrefersTheUpperCaseSpelling) {
    TempTree t;
    t.File("data.txt", "lower");
    t.File("DATA.TXT", "upper");
    DosMapped m;
    ASSERT_EQ(DosMapPath(t.root.c_str(), "", "data.txt", &m, 0), 0);
    EXPECT_EQ(std::string(m.host), t.root + "/DATA.TXT");
}

// A lead byte never takes a "/" (the host's separator) as its second byte: "\x81/NAME" is two names, so a link called \x81 that
// leads out of the drive is refused like any other.
TEST(DosPathMap, LeadByteBeforeSlashIsNoCharacter) {
    TempTree t;
    std::string outside = t.base + "/outside";
    mkdir(outside.c_str(), 0777);
    ASSERT_EQ(symlink(outside.c_str(), (t.root + "/\x81").c_str()), 0);
    DosMapped m;
    for (const char* p : {"\x81/SECRET.TXT", "\\\x81/NEW", "\x81/\x81/X"}) {
        uint16_t e = DosMapPath(t.root.c_str(), "", p, &m, 0);
        EXPECT_NE(e, 0) << p << " -> " << m.host;
    }
    EXPECT_EQ(DosMapPath(t.root.c_str(), "", "\x82/NEW.TXT", &m, 0), DOSERR_PATH_NOT_FOUND);
}

TEST(DosStamp, RoundTripsLocalTime) {
    uint16_t d = (uint16_t)((18 << 9) | (7 << 5) | 15),
             tm = (uint16_t)((13 << 11) | (45 << 5) | 10);
    int64_t u = DosUnixOf(d, tm);
    uint16_t d2, t2;
    DosStampOf(u, &d2, &t2);
    EXPECT_EQ(d2, d);
    EXPECT_EQ(t2, tm);
    DosStampOf(0, &d2, &t2);  // before 1980: the first DOS day
    EXPECT_EQ(d2, (1 << 5) | 1);
}

}  // namespace

namespace {

std::string Utf8Of(std::initializer_list<std::string> writes, bool finish = true) {
    DosUtf8Out o;
    for (auto& w : writes)
        for (unsigned char ch : w) o.Byte(ch);
    if (finish) o.Finish();
    return o.buf;
}

TEST(DosConsoleHost, ShiftJisBecomesUtf8) {
    // "日本語" in Shift-JIS, a half-width katakana "ｱ", a wave dash of CP932.
    EXPECT_EQ(Utf8Of({"\x93\xfa\x96\x7b\x8c\xea"}), "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e");
    EXPECT_EQ(Utf8Of({"\xb1"}), "\xef\xbd\xb1");
    EXPECT_EQ(Utf8Of({"\x81\x60"}), "\xef\xbd\x9e");
    // A character split over two writes.
    EXPECT_EQ(Utf8Of({"a\x93",
                      "\xfa"
                      "b"}),
              "a\xe6\x97\xa5"
              "b");
    // "ソ" has the trail byte 5Ch.
    EXPECT_EQ(Utf8Of({"\x83\x5c"}), "\xe3\x82\xbd");
}

TEST(DosConsoleHost, LineEndsAndBrokenInput) {
    EXPECT_EQ(Utf8Of({"one\r\ntwo\r", "\nthree"}), "one\ntwo\nthree");
    EXPECT_EQ(Utf8Of({"progress\rdone"}), "progress\rdone");
    EXPECT_EQ(Utf8Of({"end\r"}), "end\r");
    EXPECT_EQ(Utf8Of({"end\r"}, false), "end");  // the CR waits for the next byte
    EXPECT_EQ(Utf8Of({"\x93\x0a"}), "?\n");      // a lead byte without its trail
    EXPECT_EQ(Utf8Of({"\x80"}), "?");
}

}  // namespace
