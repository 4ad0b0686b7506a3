// CONFIG.SYS and AUTOEXEC.BAT written byte for byte: fresh files, files of
// the user's and of an earlier run rewritten (our block replaced, the
// user's lines kept, the user's adapter driver carried through a dial-up
// block), reconfiguration, the boot diskette, read-only, hidden and system
// files, a writer killed at each step, and the font driver's search.
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "setup_files_fixture.h"

using namespace setuptest;

namespace {

const std::string kStart = Sjis("REM --- 以下の行は Nimbro for DOS 用に加えられました ---");
const std::string kEnd = Sjis("REM --- 以上の行は Nimbro for DOS 用に加えられました ---");

std::string LanBlock(const std::string& d, const std::string& adapter = "") {
    return "DEVICE=" + d + "\\NTSDOS\\BIN\\PROTMAN.DOS /I:" + d + "\\NTSDOS\\\n" +
           Sjis("REM  ご使用のLANドライバーを以下のディレクトリーへコピーし，") + "\n" +
           Sjis("REM  名前を指定してください。") + "\n" +
           (adapter.empty() ? "REM DEVICE=" + d + "\\NTSDOS\\BIN\\" + Sjis("<ＬＡＮドライバー>")
                            : adapter) +
           "\nDEVICE=" + d + "\\NTSDOS\\BIN\\DARAR.URI\n";
}
std::string DialBlock(const std::string& d) {
    return "DEVICE=" + d + "\\NTSDOS\\BIN\\PROTMAN.DOS /I:" + d + "\\NTSDOS\nDEVICE=" + d +
           "\\NTSDOS\\BIN\\ZODAVA.EXE\nDEVICE=" + d + "\\NTSDOS\\BIN\\DARAR.URI\n";
}
std::string ConfigBlock(const std::string& body, bool common) {
    return CrLf(kStart + "\n" + (common ? "[common]\n" : "") + body + kEnd + "\n") + "\x1A";
}
std::string AutoexecBlock(const std::string& d) {
    return CrLf(kStart + "\nSET MVU_INI=" + d + "\\DATA\\MICROVU.INI\nSET LW_INI=" + d +
                "\\DATA\\NIMBRO.INI\nSET PATH=" + d + ";" + d +
                "\\NTSDOS\\BIN;%PATH%;\nSET SOCKET=0\n" + d + "\\NTSDOS\\BIN\\NETBIND\n" + kEnd +
                "\n") +
           "\x1A";
}

struct Startup : SetupFiles {
    void Values(uint32_t mode, bool lan, const char* target = "C:\\NIMBRO") {
        g_SetupState.mode = mode;
        strcpy(g_SetupState.connection, lan ? "LAN" : kSetupDialUp);
        strcpy(g_SetupPaths.targetDir, target);
        strcpy(g_SetupPaths.sourceDir, "A:\\");
        g_SetupPaths.numDisks = 2;
    }
};

// No start-up files at all: both are made whole, nothing is backed up and
// no message comes up (a box that did come would be answered and noted).
TEST_F(Startup, FreshDriveGetsBothFilesWithoutBackupOrMessage) {
    struct Case {
        bool lan;
        const char* version;
        bool font;
    } cases[] = {{true, "6.20", false}, {false, "6.20", true}, {true, "5.00", true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.lan ? "LAN " : "dial-up ") + k.version);
        Clear();
        if (k.font) {
            Dir(C("JDOS"));
            PcTestWriteFile(C("JDOS/$DBCS.SYS"), "font driver");
        }
        Boot('C', k.version);
        Values(SETUP_MODE_NEW, k.lan);
        AnswerBoxes(1);
        EXPECT_EQ(SetupWriteStartupFiles(&g_SetupState, &g_SetupPaths), 1);
        EXPECT_EQ(messages[0], "");
        driver.steps.clear();
        const bool common = k.version[0] > '5';
        EXPECT_EQ(
            PcTestReadFile(C("CONFIG.SYS")),
            (k.font ? std::string("DEVICE=C:\\JDOS\\$DBCS.SYS\r\n") : "") +
                ConfigBlock(k.lan ? LanBlock("C:\\NIMBRO") : DialBlock("C:\\NIMBRO"), common));
        EXPECT_EQ(PcTestReadFile(C("AUTOEXEC.BAT")), AutoexecBlock("C:\\NIMBRO"));
        EXPECT_EQ(access(C("CONFIG.NQ0").c_str(), F_OK), -1);
        EXPECT_EQ(access(C("AUTOEXEC.NQ0").c_str(), F_OK), -1);
        Stop();
    }
}

// The user's files with an earlier run's block (another directory), lines
// an earlier version wrote without the markers, and lines of the user's
// own that merely name the driver directory or the suite: only ours go.
const std::string kLong(1000, 'x');
std::string UserConfig() {
    return CrLf("FILES=40\nDEVICE=C:\\NET\\NTSDOS\\BIN\\NE2000.DOS\nREM " + kLong + "\n" + kStart +
                "\n[common]\n" + LanBlock("D:\\OLD") + kEnd + "\n" +
                "[menu]\n[common]\nDEVICE=D:\\OLD\\NTSDOS\\BIN\\ZODAVA.EXE\n"
                "[common]\nBUFFERS=20\nREM Nimbro needs FILES=40\n"
                "DEVICE=D:\\OLD\\NTSDOS\\BIN\\DARAR.URI\n") +
           "LASTDRIVE=Z";
}
std::string UserConfigRewritten(const std::string& block) {
    return CrLf("FILES=40\nDEVICE=C:\\NET\\NTSDOS\\BIN\\NE2000.DOS\nREM " + kLong + "\n" +
                "[menu]\n[common]\nBUFFERS=20\nREM Nimbro needs FILES=40\nLASTDRIVE=Z\n") +
           block;
}
std::string UserAutoexec() {
    return CrLf("@ECHO OFF\nSET PATH=C:\\DOS\n" + kStart +
                "\nSET MVU_INI=D:\\OLD\\DATA\\MICROVU.INI\nSET SOCKET=0\n" + kEnd +
                "\nSET LW_INI=D:\\OLD\\DATA\\NIMBRO.INI\nSET PATH=D:\\OLD;D:\\OLD\\NTSDOS\\BIN;%"
                "PATH%;\nD:\\OLD\\NTSDOS\\BIN\\NETBIND\nC:\\NET\\NTSDOS\\BIN\\NETBIND /U\n"
                "SET LW_INI=C:\\MINE.INI\nREM Nimbro\n") +
           "\x1A" + "after the end of file";
}
std::string UserAutoexecRewritten() {
    return CrLf(
               "@ECHO OFF\nSET PATH=C:\\DOS\nC:\\NET\\NTSDOS\\BIN\\NETBIND /U\n"
               "SET LW_INI=C:\\MINE.INI\nREM Nimbro\n") +
           AutoexecBlock("C:\\NIMBRO");
}

TEST_F(Startup, UsersFilesKeepTheirLinesAndGetOneNewBlock) {
    PcTestWriteFile(C("CONFIG.SYS"), UserConfig());
    PcTestWriteFile(C("AUTOEXEC.BAT"), UserAutoexec());
    Boot();
    Values(SETUP_MODE_OVERWRITE, false);
    AnswerBoxes(2);
    EXPECT_EQ(SetupWriteStartupFiles(&g_SetupState, &g_SetupPaths), 1);
    EXPECT_EQ(messages[0],
              Sjis("C:\\CONFIG.SYS と C:\\AUTOEXEC.BAT を 更新しました。元のファイルを "
                   "C:\\CONFIG.NQ0、C:\\AUTOEXEC.NQ0という名前でそれぞれバックアップしました。\n"));
    EXPECT_EQ(messages[1], "") << "one message only";
    driver.steps.clear();
    const std::string config = UserConfigRewritten(ConfigBlock(DialBlock("C:\\NIMBRO"), true));
    EXPECT_EQ(PcTestReadFile(C("CONFIG.SYS")), config);
    EXPECT_EQ(PcTestReadFile(C("CONFIG.NQ0")), UserConfig());
    EXPECT_EQ(PcTestReadFile(C("AUTOEXEC.BAT")), UserAutoexecRewritten());
    EXPECT_EQ(PcTestReadFile(C("AUTOEXEC.NQ0")), UserAutoexec());

    // A second run changes nothing more: no block is doubled.
    AnswerBoxes(1);
    EXPECT_EQ(SetupWriteStartupFiles(&g_SetupState, &g_SetupPaths), 1);
    ExpectDriverDone();
    EXPECT_EQ(PcTestReadFile(C("CONFIG.SYS")), config);
    EXPECT_EQ(PcTestReadFile(C("AUTOEXEC.BAT")), UserAutoexecRewritten());
    EXPECT_EQ(PcTestReadFile(C("CONFIG.NQ0")), config);
}

// The LAN block asks the user to name the adapter driver in it; that line
// stays when the block is written again.
TEST_F(Startup, AdapterDriverNamedInOurBlockSurvivesARun) {
    const std::string mine = "DEVICE=C:\\NIMBRO\\NTSDOS\\BIN\\NE2000.DOS";
    PcTestWriteFile(C("CONFIG.SYS"),
                    CrLf("FILES=40\n") + ConfigBlock(LanBlock("C:\\NIMBRO", mine), true));
    Boot();
    Values(SETUP_MODE_RECONFIGURE, true);
    g_SetupState.connectionChanged = 1;
    AnswerBoxes(1);
    EXPECT_EQ(SetupWriteStartupFiles(&g_SetupState, &g_SetupPaths), 1);
    ExpectDriverDone();
    EXPECT_EQ(messages[0], Sjis("C:\\CONFIG.SYS を更新しました。 元のファイルを"
                                "C:\\CONFIG.NQ0 という名前でバックアップしました。\n"));
    EXPECT_EQ(PcTestReadFile(C("CONFIG.SYS")),
              CrLf("FILES=40\n") + ConfigBlock(LanBlock("C:\\NIMBRO", mine), true));
    EXPECT_EQ(access(C("AUTOEXEC.BAT").c_str(), F_OK), -1) << "never on reconfigure";
}

// The user's adapter driver in our LAN block waits commented out while the
// connection is dial-up and comes back when it is LAN again.
TEST_F(Startup, AdapterDriverSurvivesLanToDialUpAndBack) {
    const std::string mine = "DEVICE=C:\\NIMBRO\\NTSDOS\\BIN\\NE2000.DOS";
    const std::string lan = CrLf("FILES=40\n") + ConfigBlock(LanBlock("C:\\NIMBRO", mine), true);
    PcTestWriteFile(C("CONFIG.SYS"), lan);
    Boot();
    struct Step {
        bool lan;
        std::string config;
    } steps[] = {
        {false,
         CrLf("FILES=40\n") +
             ConfigBlock("DEVICE=C:\\NIMBRO\\NTSDOS\\BIN\\PROTMAN.DOS /I:C:\\NIMBRO\\NTSDOS\n"
                         "DEVICE=C:\\NIMBRO\\NTSDOS\\BIN\\ZODAVA.EXE\nREM " +
                             mine + "\nDEVICE=C:\\NIMBRO\\NTSDOS\\BIN\\DARAR.URI\n",
                         true)},
        {true, lan},
        {true, lan},
    };
    for (const Step& k : steps) {
        SCOPED_TRACE(k.lan ? "LAN" : "dial-up");
        Values(SETUP_MODE_RECONFIGURE, k.lan);
        g_SetupState.connectionChanged = 1;
        AnswerBoxes(1);
        EXPECT_EQ(SetupWriteStartupFiles(&g_SetupState, &g_SetupPaths), 1);
        ExpectDriverDone();
        EXPECT_EQ(PcTestReadFile(C("CONFIG.SYS")), k.config);
    }
}

// CONFIG.SYS rewritten under each DOS version: the menu's "[common]" held
// back at the very end goes, one before a line of the user's stays, and
// DOS 5 gets no "[common]" in the block.
TEST_F(Startup, ConfigSysEdgesOfTheRewrite) {
    struct Case {
        const char* version;
        std::string before, kept;
    } cases[] = {
        {"6.20", "FILES=40\r\n[common]\r\n", "FILES=40\r\n"},
        {"6.20", "[common]\r\nFILES=40", "[common]\r\nFILES=40\r\n"},
        {"5.00", "FILES=40\r\n", "FILES=40\r\n"},
        {"5.00", "[common]\r\nDEVICE=C:\\OLD\\NTSDOS\\BIN\\DARAR.URI\r\nFILES=40\r\n",
         "FILES=40\r\n"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.version + (" " + k.before));
        Clear();
        PcTestWriteFile(C("CONFIG.SYS"), k.before);
        Boot('C', k.version);
        Values(SETUP_MODE_RECONFIGURE, true);
        g_SetupState.connectionChanged = 1;
        AnswerBoxes(1);
        EXPECT_EQ(SetupWriteStartupFiles(&g_SetupState, &g_SetupPaths), 1);
        ExpectDriverDone();
        EXPECT_EQ(PcTestReadFile(C("CONFIG.SYS")),
                  k.kept + ConfigBlock(LanBlock("C:\\NIMBRO"), k.version[0] > '5'));
        EXPECT_EQ(PcTestReadFile(C("CONFIG.NQ0")), k.before);
        Stop();
    }
}

// Only AUTOEXEC.BAT existed: CONFIG.SYS is made, AUTOEXEC.BAT updated and
// its own message tells so.
TEST_F(Startup, OnlyAutoexecUpdatedHasItsOwnMessage) {
    PcTestWriteFile(C("AUTOEXEC.BAT"), "@ECHO OFF\r\n");
    Boot();
    Values(SETUP_MODE_NEW, true);
    AnswerBoxes(1);
    EXPECT_EQ(SetupWriteStartupFiles(&g_SetupState, &g_SetupPaths), 1);
    ExpectDriverDone();
    EXPECT_EQ(messages[0], Sjis("C:\\AUTOEXEC.BAT を 更新しました。元のファイルを"
                                "C:\\AUTOEXEC.NQ0という名前でバックアップしました。\n"));
    EXPECT_EQ(PcTestReadFile(C("CONFIG.SYS")), ConfigBlock(LanBlock("C:\\NIMBRO"), true));
    EXPECT_EQ(access(C("CONFIG.NQ0").c_str(), F_OK), -1);
}

// Booting from the source's drive with neither file there: both are made,
// nothing is updated, so the last diskette is not asked for again.
TEST_F(Startup, BootFromTheSourceDriveWithoutFilesAsksForNoDiskette) {
    PcTestWriteFile(A("COMMAND.COM"), "shell");
    Boot('A');
    Values(SETUP_MODE_NEW, true);
    AnswerBoxes(1);
    EXPECT_EQ(SetupWriteStartupFiles(&g_SetupState, &g_SetupPaths), 1);
    EXPECT_EQ(messages[0], "");
    driver.steps.clear();
    EXPECT_EQ(PcTestReadFile(A("CONFIG.SYS")), ConfigBlock(LanBlock("C:\\NIMBRO"), true));
    EXPECT_EQ(PcTestReadFile(A("AUTOEXEC.BAT")), AutoexecBlock("C:\\NIMBRO"));
}

// A read-only CONFIG.SYS cannot be written: the step ends with 0 and
// leaves it as it was, run after run, with nothing left beside it; a
// hidden or system one is rewritten and keeps its attribute.
TEST_F(Startup, ConfigSysAttributesAreKept) {
    struct Case {
        int attributes;
        int result;
    } cases[] = {{0x21, 0}, {0x22, 1}, {0x24, 1}};
    const std::string config = "FILES=40\r\n";
    for (const Case& k : cases) {
        SCOPED_TRACE(k.attributes);
        Clear();
        PcTestWriteFile(C("CONFIG.SYS"), config);
        Boot();
        ASSERT_EQ(SetupSetAttributes("C:\\CONFIG.SYS", (uint32_t)k.attributes), 0u);
        for (int run = 0; run < 2; run++) {
            Values(SETUP_MODE_RECONFIGURE, true);
            g_SetupState.connectionChanged = 1;
            AnswerBoxes(1);
            EXPECT_EQ(SetupWriteStartupFiles(&g_SetupState, &g_SetupPaths), k.result) << run;
            driver.steps.clear();
            EXPECT_EQ(
                PcTestReadFile(C("CONFIG.SYS")),
                k.result ? CrLf("FILES=40\n") + ConfigBlock(LanBlock("C:\\NIMBRO"), true) : config)
                << run;
            EXPECT_EQ(SetupGetAttributes("C:\\CONFIG.SYS"), k.attributes) << run;
            for (const char* side : {"CONFIG.TSY", "CONFIG.BSY"})
                EXPECT_EQ(access(C(side).c_str(), F_OK), -1) << side << " " << run;
        }
        Stop();
    }
}

// Reconfiguring without a new connection type touches neither file.
TEST_F(Startup, ReconfigureWithTheSameConnectionChangesNothing) {
    PcTestWriteFile(C("CONFIG.SYS"), "FILES=40\r\n");
    PcTestWriteFile(C("AUTOEXEC.BAT"), "@ECHO OFF\r\n");
    Boot();
    const std::string before = SetupPages::DriveListing();
    Values(SETUP_MODE_RECONFIGURE, true);
    AnswerBoxes(1);
    EXPECT_EQ(SetupWriteStartupFiles(&g_SetupState, &g_SetupPaths), 1);
    EXPECT_EQ(messages[0], "");
    driver.steps.clear();
    EXPECT_EQ(SetupPages::DriveListing(), before);
}

// Boot drive A: the boot diskette is asked for until COMMAND.COM is there,
// and once a file was updated the suite's last diskette (the source is on
// A: too) until its marker is back.
TEST_F(Startup, BootDisketteAndLastSuiteDisketteAreAskedFor) {
    Dir(A("DISK2"));
    Boot('A');
    Values(SETUP_MODE_NEW, true);
    std::string boot, last, done;
    driver.Answer(&boot, nullptr);
    // Not yet: the box comes again.
    driver.On(kMessageBox, [this](VuHandle) {
        system(("rm -rf '" + a + "/DISK2'").c_str());
        PcTestWriteFile(A("COMMAND.COM"), "shell");
        PcTestWriteFile(A("CONFIG.SYS"), "FILES=30\r\n");
        Type({KEY_ENTER});
    });
    driver.Answer(&last, nullptr);
    driver.On(kMessageBox, [this](VuHandle) {
        Dir(A("DISK2"));
        Type({KEY_ENTER});
    });
    driver.Answer(&done, nullptr);
    EXPECT_EQ(SetupWriteStartupFiles(&g_SetupState, &g_SetupPaths), 1);
    ExpectDriverDone();
    EXPECT_EQ(boot, Sjis("DOSブートディスケットをドライブA: に挿入してください。"));
    EXPECT_EQ(last, Sjis("Nimbro ディスケット2 をドライブ A: に挿入してください。"));
    EXPECT_EQ(done, Sjis("A:\\CONFIG.SYS を更新しました。 元のファイルを"
                         "A:\\CONFIG.NQ0 という名前でバックアップしました。\n"));
    EXPECT_EQ(PcTestReadFile(A("CONFIG.SYS")),
              CrLf("FILES=30\n") + ConfigBlock(LanBlock("C:\\NIMBRO"), true));
    EXPECT_EQ(PcTestReadFile(A("AUTOEXEC.BAT")), AutoexecBlock("C:\\NIMBRO"));
    EXPECT_EQ(access(C("CONFIG.SYS").c_str(), F_OK), -1);
}

// A file that cannot be opened ends the step; nothing after it is written.
TEST_F(Startup, UnreadableConfigEndsTheStep) {
    Dir(C("CONFIG.SYS"));
    Boot();
    Values(SETUP_MODE_NEW, true);
    AnswerBoxes(1);
    EXPECT_EQ(SetupWriteStartupFiles(&g_SetupState, &g_SetupPaths), 0);
    EXPECT_EQ(messages[0], "");
    driver.steps.clear();
    EXPECT_EQ(access(C("AUTOEXEC.BAT").c_str(), F_OK), -1);
}

// A target directory that would break a driver or command line is refused.
TEST_F(Startup, UnsafeTargetIsRefused) {
    Boot();
    const std::string before = SetupPages::DriveListing();
    for (const char* target : {"C:\\N%PATH%", "C:\\A|B", "C:\\A>B", "NIMBRO", "C:\\A\nB"}) {
        Values(SETUP_MODE_NEW, true, target);
        EXPECT_EQ(SetupWriteStartupFiles(&g_SetupState, &g_SetupPaths), 0) << target;
    }
    EXPECT_EQ(SetupPages::DriveListing(), before);
}

// A writer killed at each step of both edits leaves, for each file, the old
// content or the new one (once any half-done replacement is put right, as
// the next run does first), and the new one only with its backup there.
TEST_F(Startup, KilledAtEachStepLeavesOldOrNewFiles) {
    const std::string config = "FILES=40\r\n", autoexec = "@ECHO OFF\r\n";
    const std::string newConfig = CrLf("FILES=40\n") + ConfigBlock(LanBlock("C:\\NIMBRO"), true);
    const std::string newAutoexec = CrLf("@ECHO OFF\n") + AutoexecBlock("C:\\NIMBRO");
    // A plain CONFIG.SYS and a hidden one (which stays hidden at every step).
    for (const int attributes : {0x20, 0x22}) {
        SCOPED_TRACE(attributes);
        for (int step = 1;; ++step) {
            ASSERT_LT(step, 200);
            Clear();
            PcTestWriteFile(C("CONFIG.SYS"), config);
            PcTestWriteFile(C("AUTOEXEC.BAT"), autoexec);
            const int rc = RunKilledAt(step, [this, attributes](int n) {
                Boot();
                if (SetupSetAttributes("C:\\CONFIG.SYS", (uint32_t)attributes)) _exit(5);
                Values(SETUP_MODE_NEW, true);
                AnswerBoxes(1);
                PcTestKillAtDosStep(n);
                _exit(SetupWriteStartupFiles(&g_SetupState, &g_SetupPaths) == 1 ? 0 : 4);
            });
            ASSERT_TRUE(rc == 0 || rc == 9) << "step " << step << " rc " << rc;
            Boot('C', "6.20", false);
            SetupRecoverWhole("C:\\CONFIG.SYS", kSetupFileLetters);
            SetupRecoverWhole("C:\\AUTOEXEC.BAT", kSetupFileLetters);
            SetupRecoverWhole("C:\\CONFIG.NQ0", kSetupBackupLetters);
            SetupRecoverWhole("C:\\AUTOEXEC.NQ0", kSetupBackupLetters);
            const int now = SetupGetAttributes("C:\\CONFIG.SYS");
            Stop();
            const std::string nowConfig = PcTestReadFile(C("CONFIG.SYS"));
            const std::string nowAutoexec = PcTestReadFile(C("AUTOEXEC.BAT"));
            EXPECT_TRUE(nowConfig == config || nowConfig == newConfig) << step;
            EXPECT_TRUE(nowAutoexec == autoexec || nowAutoexec == newAutoexec) << step;
            EXPECT_EQ(now & 0x07, attributes & 0x07) << step;
            if (nowConfig == newConfig) EXPECT_EQ(PcTestReadFile(C("CONFIG.NQ0")), config) << step;
            if (nowAutoexec == newAutoexec)
                EXPECT_EQ(PcTestReadFile(C("AUTOEXEC.NQ0")), autoexec) << step;
            if (rc == 0) {
                EXPECT_EQ(nowConfig, newConfig);
                EXPECT_EQ(nowAutoexec, newAutoexec);
                EXPECT_GT(step, 20);  // two backups and two files, each replaced in steps
                break;
            }
        }
    }
}

// The font driver: the first directory of the boot drive's root holding
// it; the root itself is not searched; from a diskette boot drive C: is
// searched after it.
TEST_F(Startup, FontDriverIsFoundInADirectoryOfTheRoot) {
    struct Case {
        char boot;
        std::vector<std::string> files;  // host paths of drive C (c/...) or A (a/...)
        int found;
        const char* dir;
    } cases[] = {
        {'C', {"c/JDOS/$DBCS.SYS"}, 1, "C:\\JDOS"},
        {'C', {"c/$DBCS.SYS"}, 0, ""},
        {'C', {"c/DOS/OTHER.SYS"}, 0, ""},
        {'A', {"c/FONT/$DBCS.SYS"}, 1, "C:\\FONT"},
        {'A', {"a/JP/$DBCS.SYS", "c/FONT/$DBCS.SYS"}, 1, "A:\\JP"},
    };
    for (const Case& k : cases) {
        Clear();
        for (const std::string& f : k.files) {
            const std::string host = (f[0] == 'c' ? c : a) + f.substr(1);
            Dir(host.substr(0, host.rfind('/')));
            PcTestWriteFile(host, "driver");
        }
        Boot(k.boot, "6.20", false);
        char dir[80] = "";
        EXPECT_EQ(SetupFindFontDriver(dir), k.found) << k.files[0];
        EXPECT_STREQ(dir, k.dir) << k.files[0];
        Stop();
    }
}

}  // namespace
