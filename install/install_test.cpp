// The installer's checks on a test PC: the target rules in their order, the
// type an existing directory gives, the free space the drive reports, and
// the directories made along a target.
#include "install.h"

#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include <pc/dosrt.h>
#include <pc/pc.h>
#include <pc/pctest.h>

namespace {

void MakeFile(const char* path, int attributes = 0) {
    DOS_FILE* f = dos_fopen(path, "w");
    ASSERT_TRUE(f) << path;
    dos_fputs("x\n", f);
    dos_fclose(f);
    if (attributes) {
        PcRegs r = {};
        r.eax = 0x4301;
        r.ecx = (uint32_t)attributes;
        r.edx = (uint32_t)(uintptr_t)path;
        PcInt86(0x21, &r);
        ASSERT_FALSE(r.eflags & PC_FLAG_CF) << path;
    }
}

// The first words of a refusal, enough to tell which one it is.
std::string Head(const char* message) {
    if (!message) return "";
    return std::string(message, strcspn(message, "\n")).substr(0, 12);
}

struct PathCase {
    const char* name;
    const char* target;
    const char* refused;  // the expected message's start, "" when accepted
    const char* after;    // the target after the check
    char type;
    int create;
};

// Message starts, Shift-JIS: "ドライブ名を含む" (incomplete), "パス名に使用"
// (characters), "ルート・ディ" (root), "指定されたデ" (a file of the name).
const char kIncomplete[] =
    "\x83h\x83\x89\x83"
    "C\x83u\x96\xBC\x82\xF0\x8A\xDC";
const char kChars[] = "\x83p\x83X\x96\xBC\x82\xC9\x8Eg\x97p\x82\xC5";
const char kRoot[] =
    "\x83\x8B\x81[\x83g\x81"
    "E\x83"
    "f\x83"
    "B";
const char kFile[] =
    "\x8Ew\x92\xE8\x82\xB3\x82\xEA\x82\xBD\x83"
    "f";

const PathCase kPaths[] = {
    {"empty", "", kIncomplete, "", 'N', 0},
    {"blank", "C:\\MY DIR", kChars, "C:\\MY DIR", 'N', 0},
    {"star", "C:\\A*", kChars, "C:\\A*", 'N', 0},
    {"question mark", "C:\\A?", kChars, "C:\\A?", 'N', 0},
    {"redirection", "C:\\A>B", kChars, "C:\\A>B", 'N', 0},
    {"separator", "C:\\A;B", kChars, "C:\\A;B", 'N', 0},
    {"no drive", "\\NIMBRO", kIncomplete, "\\NIMBRO", 'N', 0},
    {"no backslash", "C:NIMBRO", kIncomplete, "C:NIMBRO", 'N', 0},
    {"drive root", "C:\\", kRoot, "C:\\", 'N', 0},
    {"two backslashes", "C:\\\\NIMBRO", kIncomplete, "C:\\\\NIMBRO", 'N', 0},
    {"nothing there", "C:\\NEW\\NIMBRO", "", "C:\\NEW\\NIMBRO", 'N', 1},
    {"trailing backslash", "C:\\NEW\\", "", "C:\\NEW", 'N', 1},
    {"plain file", "C:\\PLAIN", kFile, "C:\\PLAIN", 'N', 0},
    {"read-only file", "C:\\RDONLY", kFile, "C:\\RDONLY", 'N', 0},
    {"hidden file", "C:\\HIDDEN\\", kFile, "C:\\HIDDEN", 'N', 0},
    {"system file", "C:\\SYSTEM", kFile, "C:\\SYSTEM", 'N', 0},
    {"empty directory", "C:\\EMPTY", "", "C:\\EMPTY", 'N', 0},
    {"this version", "C:\\UPD", "", "C:\\UPD", 'U', 0},
    {"earlier version", "C:\\OLD", "", "C:\\OLD", 'C', 0},
    // The browser profile counts only where the suite keeps it.
    {"profile outside DATA", "C:\\STRAY", "", "C:\\STRAY", 'N', 0},
};

void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

struct CheckPath : ::testing::TestWithParam<PathCase> {};

TEST_P(CheckPath, RuleAndType) {
    const PathCase& c = GetParam();
    // An installation elsewhere that LW_INI names does not make this one.
    PcTestConfig cfg{};
    cfg.environment = "LW_INI=C:\\ELSE\\DATA\\NIMBRO.INI\0";
    PcTestMachine pc(&cfg);
    ASSERT_TRUE(pc.ok);
    MakeFile("C:\\PLAIN");
    MakeFile("C:\\RDONLY", 0x01);
    MakeFile("C:\\HIDDEN", 0x02);
    MakeFile("C:\\SYSTEM", 0x04);
    for (const char* d : {"C:\\EMPTY", "C:\\UPD", "C:\\UPD\\DATA", "C:\\OLD", "C:\\OLD\\DATA",
                          "C:\\STRAY", "C:\\ELSE", "C:\\ELSE\\DATA"})
        ASSERT_EQ(dos_mkdir(d), 0) << d;
    MakeFile("C:\\UPD\\INSTALL.INI");
    MakeFile("C:\\UPD\\DATA\\NIMBRO.INI");
    MakeFile("C:\\OLD\\DATA\\NIMBRO.INI");
    MakeFile("C:\\STRAY\\NIMBRO.INI");
    MakeFile("C:\\ELSE\\INSTALL.INI");
    MakeFile("C:\\ELSE\\DATA\\NIMBRO.INI");

    char target[96];
    strcpy(target, c.target);
    char type = 'X';
    int create = -1;
    const char* refused = InstallCheckPath(target, &type, &create);
    EXPECT_EQ(Head(refused), Head(c.refused[0] ? c.refused : nullptr));
    EXPECT_STREQ(target, c.after);
    if (!refused) {
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(create, c.create);
    }
    // The check itself makes nothing.
    EXPECT_LT(dos_getattr("C:\\NEW"), 0);
}

INSTANTIATE_TEST_SUITE_P(Targets, CheckPath, ::testing::ValuesIn(kPaths),
                         [](const ::testing::TestParamInfo<PathCase>& i) {
                             std::string n = i.param.name;
                             for (char& ch : n)
                                 if (!isalnum((unsigned char)ch)) ch = '_';
                             return n;
                         });

TEST(MinimumSpace, ByType) {
    EXPECT_EQ(InstallMinimumSpace('N'), 4096000u);
    EXPECT_EQ(InstallMinimumSpace('C'), 1536000u);
    EXPECT_EQ(InstallMinimumSpace('U'), 2000000u);
}

// The drive's free space as DOS reports it: clusters x sectors x bytes (a
// whole number of the largest clusters, 32 KB, so that no rounding enters).
TEST(FreeSpace, FromTheDriveOfThePath) {
    PcTestConfig cfg{};
    cfg.profile_text = "[drives]\nC.FreeKB=3904\n";
    PcTestMachine pc(&cfg);
    ASSERT_TRUE(pc.ok);
    EXPECT_EQ(InstallFreeSpace("C:\\NIMBRO"), 3904u * 1024u);
    EXPECT_EQ(InstallFreeSpace("c:\\nimbro"), 3904u * 1024u);
    EXPECT_EQ(InstallFreeSpace("Q:\\NIMBRO"), 0u);  // no such drive
    EXPECT_EQ(InstallFreeSpace("\\NIMBRO"), 0u);
}

TEST(MakeDirectories, EveryLevelThatIsMissing) {
    PcTestMachine pc;
    ASSERT_TRUE(pc.ok);
    ASSERT_EQ(dos_mkdir("C:\\A"), 0);
    InstallMakeDirectories("C:\\A\\B\\C");
    EXPECT_EQ(dos_getattr("C:\\A\\B\\C") & 0x10, 0x10);
    // A file in the way stops the creation there.
    MakeFile("C:\\F");
    InstallMakeDirectories("C:\\F\\G\\H");
    EXPECT_LT(dos_getattr("C:\\F\\G"), 0);
}

}  // namespace
