// Saving a chosen file: the content appears under its name only whole, a
// dropped or failed save leaves the old file, and a save killed at each of
// its steps leaves the old or the new content.
#include <gtest/gtest.h>
#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <string>

#include "br_file.h"
#include "pc/pctest.h"
#include "pc/pctest_dos.h"
#include "pc/pctest_files.h"
#include "vu_dos.h"

namespace {

struct SaveFile : ::testing::Test {
    std::string dir;
    PcTestMachine* pc = nullptr;

    void SetUp() override {
        char tmpl[] = "/tmp/brsave-XXXXXX";
        dir = mkdtemp(tmpl);
        mkdir((dir + "/SUB").c_str(), 0755);
        Boot();
    }
    void Boot() {
        PcTestConfig c{};
        c.drives[2] = dir.c_str();
        pc = new PcTestMachine(&c);
        ASSERT_TRUE(pc->ok);
    }
    void TearDown() override {
        delete pc;
        system(("rm -rf '" + dir + "'").c_str());
    }
    std::string Read(const char* name) { return PcTestReadFile(dir + "/" + name); }
    // The files of the directory beside the known ones, one a line.
    std::string Others(std::set<std::string> known, const std::string& sub = "") {
        std::string out;
        if (DIR* d = opendir((dir + sub).c_str())) {
            while (dirent* e = readdir(d))
                if (e->d_name[0] != '.' && !known.count(e->d_name))
                    out += e->d_name + std::string("\n");
            closedir(d);
        }
        return out;
    }
    bool Exists(const char* name) {
        struct stat st;
        return stat((dir + "/" + name).c_str(), &st) == 0;
    }
};

bool Save(const char* name, const std::string& text) {
    BrSaveFile s;
    if (!BrSaveOpen(&s, name)) return false;
    // In two pieces, as a transfer writes.
    const uint32_t half = (uint32_t)text.size() / 2;
    if (!BrSaveWrite(&s, text.data(), half) ||
        !BrSaveWrite(&s, text.data() + half, (uint32_t)text.size() - half)) {
        BrSaveDrop(&s);
        return false;
    }
    return BrSaveCommit(&s, nullptr);
}

TEST_F(SaveFile, ANewFileAndAReplacedOneHoldTheWholeContentAndNothingBeside) {
    ASSERT_TRUE(Save("C:\\SUB\\PAGE.HTM", "first"));
    EXPECT_EQ(Read("SUB/PAGE.HTM"), "first");
    ASSERT_TRUE(Save("C:\\SUB\\PAGE.HTM", std::string(5000, 'x')));
    EXPECT_EQ(Read("SUB/PAGE.HTM"), std::string(5000, 'x'));
    // A name without an extension, and one with the helpers' own extension.
    ASSERT_TRUE(Save("C:\\README", "plain"));
    EXPECT_EQ(Read("README"), "plain");
    ASSERT_TRUE(Save("C:\\KEEP.NQT", "own"));
    EXPECT_EQ(Read("KEEP.NQT"), "own");
    EXPECT_EQ(Others({"SUB", "README", "KEEP.NQT"}), "");
    EXPECT_EQ(Others({"PAGE.HTM"}, "/SUB"), "");
}

TEST_F(SaveFile, ADroppedSaveLeavesTheOldFile) {
    PcTestWriteFile(dir + "/OLD.BIN", "old content");
    BrSaveFile s;
    ASSERT_TRUE(BrSaveOpen(&s, "C:\\OLD.BIN"));
    ASSERT_TRUE(BrSaveWrite(&s, "partial", 7));
    BrSaveDrop(&s);
    EXPECT_EQ(Read("OLD.BIN"), "old content");
    EXPECT_EQ(Others({"SUB", "OLD.BIN"}), "");
    // Nothing was there before: nothing is there after.
    ASSERT_TRUE(BrSaveOpen(&s, "C:\\NEW.BIN"));
    ASSERT_TRUE(BrSaveWrite(&s, "partial", 7));
    BrSaveDrop(&s);
    EXPECT_FALSE(Exists("NEW.BIN"));
    EXPECT_EQ(Others({"SUB", "OLD.BIN"}), "");
}

TEST_F(SaveFile, NamesThatCannotBeMadeAreRefused) {
    BrSaveFile s;
    for (const char* name : {"", "C:\\NODIR\\X.HTM", "Q:\\X.HTM"})
        EXPECT_FALSE(BrSaveOpen(&s, name)) << name;
    EXPECT_FALSE(BrSaveOpen(&s, std::string(300, 'A').c_str()));
    // A device is no file to save to, whoever gives the name.
    for (const char* name : {"C:\\CON", "C:\\prn.txt", "C:\\SUB\\LPT1.HTM", "NUL", "C:AUX"}) {
        EXPECT_FALSE(BrSaveOpen(&s, name)) << name;
        EXPECT_EQ(Others({"SUB"}), "") << name;
        EXPECT_EQ(Others({}, "/SUB"), "") << name;
    }
    EXPECT_FALSE(BrSaveWrite(&s, "x", 1));  // never opened
    EXPECT_FALSE(BrSaveCommit(&s, nullptr));
}

// The helpers of a save belong to its name alone: another file of the
// same stem, or a user's file of any other name, is never taken for them.
TEST_F(SaveFile, HelpersOfOneNameAreNoOtherFiles) {
    PcTestWriteFile(dir + "/PAGE.HTM", "old page");
    PcTestWriteFile(dir + "/PAGE.NQB", "mine");
    PcTestWriteFile(dir + "/PAGE.NQT", "mine too");
    // A save of PAGE.HTM stopped in the swap: the name is missing, its old
    // content aside.
    delete pc;
    pc = nullptr;
    const pid_t child = fork();
    if (child == 0) {
        Boot();
        BrSaveFile s;
        if (!BrSaveOpen(&s, "C:\\PAGE.HTM") || !BrSaveWrite(&s, "new page", 8)) _exit(4);
        BrSaveCommit(&s, [](int step) {
            if (step == 5) _exit(9);
        });
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 9);
    Boot();
    ASSERT_FALSE(Exists("PAGE.HTM"));
    EXPECT_EQ(Read("PAGE.NQB"), "mine");
    EXPECT_EQ(Read("PAGE.NQT"), "mine too");
    // Another file of the stem is saved, new and then replaced.
    ASSERT_TRUE(Save("C:\\PAGE.GIF", "picture"));
    ASSERT_TRUE(Save("C:\\PAGE.GIF", "another picture"));
    EXPECT_EQ(Read("PAGE.GIF"), "another picture");
    // The next save of PAGE.HTM still finds what the stopped one left.
    BrSaveFile s;
    ASSERT_TRUE(BrSaveOpen(&s, "C:\\page.htm"));
    BrSaveDrop(&s);
    EXPECT_EQ(Read("PAGE.HTM"), "new page");
    EXPECT_EQ(Read("PAGE.NQB"), "mine");
    EXPECT_EQ(Read("PAGE.NQT"), "mine too");
    ASSERT_TRUE(Save("C:\\PAGE.HTM", "newer page"));
    EXPECT_EQ(Read("PAGE.HTM"), "newer page");
    EXPECT_EQ(Read("PAGE.NQB"), "mine");
    EXPECT_EQ(Read("PAGE.NQT"), "mine too");
    EXPECT_EQ(Others({"PAGE.HTM", "PAGE.GIF", "PAGE.NQB", "PAGE.NQT", "SUB"}), "");
}

TEST_F(SaveFile, KilledAtEachStepLeavesTheOldOrTheNewContent) {
    const std::string oldText = "old page", newText(3000, 'n');
    PcTestWriteFile(dir + "/PAGE.HTM", oldText);
    for (int step = 1;; ++step) {
        ASSERT_LT(step, 50);
        delete pc;
        pc = nullptr;
        const pid_t child = fork();
        if (child == 0) {
            Boot();
            PcTestKillAtDosStep(step);
            _exit(Save("C:\\PAGE.HTM", newText) ? 0 : 4);
        }
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        const int rc = WEXITSTATUS(status);
        ASSERT_TRUE(rc == 0 || rc == 9) << "step " << step << " rc " << rc;
        Boot();
        if (Exists("PAGE.HTM")) {
            const std::string now = Read("PAGE.HTM");
            EXPECT_TRUE(now == oldText || now == newText) << "step " << step;
        } else {
            // Only in the moment of the swap: the old content waits beside,
            // whole, and the next save of the name puts it back first.
            const std::string aside = Others({"SUB", "PAGE.HTM"});
            const size_t at = aside.find(".NQB\n");
            ASSERT_NE(at, std::string::npos) << "step " << step;
            EXPECT_EQ(Read(aside.substr(at - 8, 12).c_str()), oldText) << "step " << step;
        }
        BrSaveFile s;
        ASSERT_TRUE(BrSaveOpen(&s, "C:\\PAGE.HTM"));
        BrSaveDrop(&s);
        const std::string now = Read("PAGE.HTM");
        EXPECT_TRUE(now == oldText || now == newText) << "step " << step;
        EXPECT_EQ(Others({"SUB", "PAGE.HTM"}), "") << "step " << step;
        if (rc == 0) {
            EXPECT_EQ(now, newText);
            EXPECT_GT(step, 5);
            break;
        }
        PcTestWriteFile(dir + "/PAGE.HTM", oldText);
    }
}

}  // namespace
