// The copy step: the batch file's arguments for each run mode (a test
// batch file that notes them), the diskette prompts, hostile directories
// and too long directories refused, a missing or failing batch file
// reported as a failure with the settings still written, the read-only
// protocol.ini kept, double-byte directory names, and the carrying over of
// an earlier installation's data only when migrating.
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "setup_files_fixture.h"

using namespace setuptest;

namespace {

// The diskettes' batch file of the tests: notes its arguments, copies the
// diskette's protocol.ini into the target as the suite's copy would.
const char kBatch[] =
    "@ECHO OFF\r\nECHO %1 %2 %3 %4 %5 %6>>C:\\ARGS.TXT\r\n"
    "IF EXIST A:\\PROTOCOL.INI COPY A:\\PROTOCOL.INI %3\\NTSDOS\\PROTOCOL.INI\r\n";

struct Copy : SetupFiles {
    void Diskette(int n) {
        Dir(A("DISK" + std::to_string(n)));
        PcTestWriteFile(A("NQCOPY.BAT"), kBatch);
    }
    // The diskette in A: changes from `from` to `to` while the box is up.
    void SwapOnPrompt(std::string* text, int from, int to) {
        driver.On(kMessageBox, [this, text, from, to](VuHandle box) {
            *text = ItemText(box, 9906);
            rename(A("DISK" + std::to_string(from)).c_str(),
                   A("DISK" + std::to_string(to)).c_str());
            Type({KEY_ENTER});
        });
    }
    void Values(uint32_t mode, bool lan, uint32_t module) {
        g_SetupState.mode = mode;
        g_SetupState.existing = mode == SETUP_MODE_RECONFIGURE || mode == SETUP_MODE_OVERWRITE;
        strcpy(g_SetupState.connection, lan ? "LAN" : kSetupDialUp);
        strcpy(g_SetupPaths.sourceDir, "A:\\");
        strcpy(g_SetupPaths.targetDir, "C:\\NIMBRO");
        g_SetupPaths.numDisks = 2;
        g_SetupPaths.module = module;
    }
};

// Each run mode's arguments, diskette by diskette; a diskette not in the
// drive is asked for until its marker is there.
TEST_F(Copy, BatchFileGetsTheArgumentsOfEachMode) {
    struct Case {
        const char* name;
        uint32_t mode;
        bool lan;
        uint32_t module;
        bool connectionChanged, moduleChanged;
        bool prompt;  // diskette 2 asked for
        const char* args;
        uint32_t disks = 2;  // three: every marker there from the start
    } cases[] = {
        {"new", SETUP_MODE_NEW, true, 1, false, false, true,
         "1 A:\\ C:\\NIMBRO L PR N\r\n2 A:\\ C:\\NIMBRO L PR N\r\n"},
        {"overwrite", SETUP_MODE_OVERWRITE, false, 2, false, false, true,
         "1 A:\\ C:\\NIMBRO R ST N\r\n2 A:\\ C:\\NIMBRO R ST C\r\n"},
        {"migrate", SETUP_MODE_MIGRATE, true, 2, false, false, true,
         "1 A:\\ C:\\NIMBRO L ST N\r\n2 A:\\ C:\\NIMBRO L ST N\r\n"},
        {"reconfigure", SETUP_MODE_RECONFIGURE, true, 1, false, false, false,
         "2 A:\\ C:\\NIMBRO NC NC C\r\n"},
        {"reconfigure changed", SETUP_MODE_RECONFIGURE, false, 1, true, true, true,
         "2 A:\\ C:\\NIMBRO R PR C\r\n"},
        {"overwrite, three diskettes", SETUP_MODE_OVERWRITE, true, 1, false, false, false,
         "1 A:\\ C:\\NIMBRO L PR N\r\n2 A:\\ C:\\NIMBRO L PR C\r\n3 A:\\ C:\\NIMBRO L PR C\r\n", 3},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Clear();
        Diskette(1);
        Dir(C("NIMBRO"));
        Boot();
        Values(k.mode, k.lan, k.module);
        g_SetupPaths.numDisks = k.disks;
        if (k.disks == 3)
            for (const char* d : {"DISK2", "DISK3"}) Dir(A(d));
        g_SetupState.connectionChanged = k.connectionChanged;
        g_SetupState.moduleChanged = k.moduleChanged;
        std::string prompt;
        if (k.prompt) SwapOnPrompt(&prompt, 1, 2);
        EXPECT_EQ(SetupCopySuite(g_Setup.main, &g_SetupState, &g_SetupPaths), 1);
        ExpectDriverDone();
        EXPECT_EQ(prompt,
                  k.prompt ? Sjis("Nimbro ディスケット2 をドライブ A: に挿入してください。") : "");
        EXPECT_EQ(PcTestReadFile(C("ARGS.TXT")), k.args);
        Stop();
    }
}

// While a diskette is asked for, the copying page (the real one, run as
// the main window runs it) is out of sight; once the diskette is in, the
// copy goes on and the run ends complete.
TEST_F(SetupPages, CopyPageIsHiddenWhileADisketteIsAskedFor) {
    const std::string a = TestMakeDir("setupa");
    ASSERT_FALSE(a.empty());
    ASSERT_EQ(mkdir((a + "/DISK1").c_str(), 0755), 0);
    ASSERT_TRUE(TestWriteFile(a + "/NQCOPY.BAT",
                              "@ECHO OFF\r\nIF NOT EXIST %3\\NUL MD %3\r\n"
                              "IF NOT EXIST %3\\DATA\\NUL MD %3\\DATA\r\n"));
    Start("US", true, nullptr, a.c_str());
    g_SetupState.mode = SETUP_MODE_NEW;
    strcpy(g_SetupState.connection, "LAN");
    strcpy(g_SetupPaths.connection, "LAN");
    strcpy(g_SetupState.video, "VGA");
    strcpy(g_SetupPaths.sourceDir, "A:\\");
    strcpy(g_SetupPaths.targetDir, "C:\\NIMBRO");
    g_SetupPaths.numDisks = 2;
    std::vector<std::string> texts;
    std::vector<int> pageShown;
    driver.anyBox = [&](VuHandle box) {
        texts.push_back(ItemText(box, 9906));
        const VuHandle page = VuWindowFromId(VU_HWND_DESKTOP, SETUP_PAGE_COPY);
        pageShown.push_back(page && VuIsWindowVisible(page) ? 1 : 0);
        if (texts.size() == 1) rename((a + "/DISK1").c_str(), (a + "/DISK2").c_str());
        Type({KEY_ENTER});
    };
    EXPECT_EQ(Run(SETUP_PAGE_COPY), 0u);
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[0], Sjis("Nimbro ディスケット2 をドライブ A: に挿入してください。"));
    EXPECT_EQ(pageShown[0], 0);
    EXPECT_EQ(+g_Setup.exitCode, 0u) << texts.back();
    EXPECT_EQ(Posted().quits, 1);
    TearDown();
    TestRemoveDir(a);
}

// A directory that a command line would read as an operator, a
// redirection or a variable, or that is not a full path, is refused before
// any command runs; nothing on the target drive changes.
TEST_F(Copy, HostileDirectoriesAreRefused) {
    struct Case {
        const char* source;
        const char* target;
    } cases[] = {
        {"A:\\X|DEL C:\\*.*", "C:\\NIMBRO"},
        {"A:\\", "C:\\N>C:\\CONFIG.SYS"},
        {"A:\\", "C:\\N<X"},
        {"A:\\", "C:\\%COMSPEC%"},
        {"A:", "C:\\NIMBRO"},
        {"A:\\", "NIMBRO"},
    };
    Diskette(1);
    Diskette(2);
    Boot();
    const std::string before = SetupPages::DriveListing();
    for (const Case& k : cases) {
        Values(SETUP_MODE_NEW, true, 1);
        strcpy(g_SetupPaths.sourceDir, k.source);
        strcpy(g_SetupPaths.targetDir, k.target);
        std::string text;
        driver.Answer(&text, nullptr);
        EXPECT_EQ(SetupCopySuite(g_Setup.main, &g_SetupState, &g_SetupPaths), 0) << k.target;
        ExpectDriverDone();
        EXPECT_EQ(text,
                  Sjis("インストール元またはインストール先のディレクトリー名が正しくないため、"
                       "コピーできません。"))
            << k.source << " " << k.target;
    }
    EXPECT_EQ(SetupPages::DriveListing(), before);
}

// A batch file that is missing, or whose last program could not run, is
// told as a failure; the settings are written all the same, a read-only
// protocol.ini the copy step made writable is read-only again, and no
// password is left in clear.
TEST_F(Copy, FailingBatchFileIsToldButTheSettingsAreWritten) {
    const std::string user = "[TCPIP]\r\n  IPAddr = [1.2.3.4]\r\n";
    for (const char* batch : {"", "@ECHO OFF\r\nNOSUCHPRG 1\r\n"}) {
        SCOPED_TRACE(batch);
        Clear();
        Dir(A("DISK1"));
        Dir(A("DISK2"));
        if (*batch) PcTestWriteFile(A("NQCOPY.BAT"), batch);
        for (const char* d : {"NIMBRO", "NIMBRO/DATA", "NIMBRO/NTSDOS"}) Dir(C(d));
        PcTestWriteFile(C("NIMBRO/NTSDOS/PROTOCOL.INI"), user);
        Boot();
        ASSERT_EQ(SetupSetAttributes("C:\\NIMBRO\\NTSDOS\\PROTOCOL.INI", 0x21), 0u);
        Values(SETUP_MODE_OVERWRITE, true, 1);
        strcpy(g_SetupValues.pop3passwd, "mailsecret");
        strcpy(g_SetupValues.dialpasswd, "dialsecret");
        strcpy(g_SetupValues.ipaddress, "10.0.0.9");
        AnswerBoxes(1);
        EXPECT_EQ(SetupCopyAndFinish(g_Setup.main), 0);
        EXPECT_EQ(messages[0], "");
        driver.steps.clear();
        EXPECT_EQ(+g_Setup.protocolReadOnly, 0u);
        EXPECT_EQ(SetupGetAttributes("C:\\NIMBRO\\NTSDOS\\PROTOCOL.INI"), 0x21);
        EXPECT_EQ(PcTestReadFile(C("NIMBRO/NTSDOS/PROTOCOL.INI")), user);
        EXPECT_NE(PcTestReadFile(C("NIMBRO/DATA/NIMBRO.INI")).find("TargetDir=C:\\NIMBRO"),
                  std::string::npos);
        EXPECT_NE(PcTestReadFile(C("CONFIG.SYS")).find("DARAR.URI"), std::string::npos);
        EXPECT_NE(PcTestReadFile(C("AUTOEXEC.BAT")).find("NETBIND"), std::string::npos);
        EXPECT_EQ(std::string(g_SetupValues.pop3passwd, sizeof g_SetupValues.pop3passwd),
                  std::string(sizeof g_SetupValues.pop3passwd, '\0'));
        EXPECT_EQ(std::string(g_SetupValues.dialpasswd, sizeof g_SetupValues.dialpasswd),
                  std::string(sizeof g_SetupValues.dialpasswd, '\0'));
        Stop();
    }
}

// Directories too long for one command line together are refused with
// their reason before anything is copied or written.
TEST_F(Copy, TooLongCommandLineIsRefusedWithItsReason) {
    Diskette(1);
    Diskette(2);
    Boot();
    const std::string before = SetupPages::DriveListing();
    Values(SETUP_MODE_NEW, true, 1);
    strcpy(g_SetupPaths.sourceDir,
           "A:\\SOURCE01\\SOURCE02\\SOURCE03\\SOURCE04\\SOURCE05\\SOURCE06");
    strcpy(g_SetupPaths.targetDir,
           "C:\\TARGET01\\TARGET02\\TARGET03\\TARGET04\\TARGET05\\TARGET06");
    strcpy(g_SetupValues.pop3passwd, "mailsecret");
    std::string text;
    driver.Answer(&text, nullptr);
    EXPECT_EQ(SetupCopyAndFinish(g_Setup.main), 0);
    ExpectDriverDone();
    EXPECT_EQ(text,
              Sjis("インストール元とインストール先のディレクトリー名を合わせた長さが長すぎるため、"
                   "コピーできません。"));
    EXPECT_EQ(SetupPages::DriveListing(), before);
    EXPECT_EQ(g_SetupValues.pop3passwd[0], 0);
}

// A source directory whose last character ends in the byte of a backslash
// (a double-byte character): the diskette's marker is looked up inside it.
TEST_F(Copy, DoubleByteSourceDirectoryFindsItsDiskette) {
    const std::string dir = "\x95\x5C";  // 表
    Dir(A(dir));
    Dir(A(dir + "/DISK1"));
    Boot();
    strcpy(g_SetupPaths.sourceDir, ("A:\\" + dir).c_str());
    int boxes = 0;
    // Were the marker looked up beside the directory, the box would come;
    // that marker is then made so that the test ends.
    driver.anyBox = [&](VuHandle) {
        boxes++;
        Dir(A(dir + "DISK1"));
        Type({KEY_ENTER});
    };
    SetupAskDiskette(1, 0);
    EXPECT_EQ(boxes, 0);
    driver.anyBox = nullptr;
}

// A read-only protocol.ini of an earlier installation: the copy may
// replace it, the protocol step puts the user's text back, read-only, and
// leaves the new settings in protocol.nq0.
TEST_F(Copy, ReadOnlyProtocolIniKeepsItsContent) {
    const std::string user = "[TCPIP]\r\n  IPAddr = [1.2.3.4]\r\n";
    Diskette(1);
    PcTestWriteFile(A("PROTOCOL.INI"), "[TCPIP]\r\n  DNSAddr = []\r\n");
    Dir(C("NIMBRO"));
    Dir(C("NIMBRO/NTSDOS"));
    PcTestWriteFile(C("NIMBRO/NTSDOS/PROTOCOL.INI"), user);
    Boot();
    ASSERT_EQ(SetupSetAttributes("C:\\NIMBRO\\NTSDOS\\PROTOCOL.INI", 0x21), 0u);
    Values(SETUP_MODE_OVERWRITE, true, 1);
    g_SetupPaths.numDisks = 1;
    strcpy(g_SetupValues.dnsaddress1, "10.0.0.1");
    EXPECT_EQ(SetupCopySuite(g_Setup.main, &g_SetupState, &g_SetupPaths), 1);
    EXPECT_EQ(+g_Setup.protocolReadOnly, 1u);
    AnswerBoxes(1);
    EXPECT_EQ(SetupWriteProtocolIni(&g_SetupValues, &g_SetupState, &g_SetupPaths), 1);
    ExpectDriverDone();
    EXPECT_EQ(messages[0], Sjis("C:\\NIMBRO\\NTSDOS\\PROTOCOL.INI に書き込みができませんでした。 "
                                "C:\\NIMBRO\\NTSDOS\\PROTOCOL.NQ0 という名前で保存しました。\n"));
    EXPECT_EQ(PcTestReadFile(C("NIMBRO/NTSDOS/PROTOCOL.INI")), user);
    EXPECT_EQ(SetupGetAttributes("C:\\NIMBRO\\NTSDOS\\PROTOCOL.INI"), 0x21);
    EXPECT_EQ(PcTestReadFile(C("NIMBRO/NTSDOS/PROTOCOL.NQ0")),
              "[TCPIP]\r\n  DNSAddr          = [10.0.0.1]\r\n\x1A");
}

// The same killed at each step of the copy and of the protocol step: the
// user's text is always under one of the two names, and at the end under
// protocol.ini, read-only, with the new settings beside it.
TEST_F(Copy, KilledAtEachStepTheReadOnlyProtocolIniIsNeverLost) {
    const std::string user = "[TCPIP]\r\n  IPAddr = [1.2.3.4]\r\n";
    const std::string fresh = "[TCPIP]\r\n  DNSAddr          = [10.0.0.1]\r\n\x1A";
    for (int step = 1;; ++step) {
        ASSERT_LT(step, 200);
        Clear();
        Diskette(1);
        PcTestWriteFile(A("PROTOCOL.INI"), "[TCPIP]\r\n  DNSAddr = []\r\n");
        Dir(C("NIMBRO"));
        Dir(C("NIMBRO/NTSDOS"));
        PcTestWriteFile(C("NIMBRO/NTSDOS/PROTOCOL.INI"), user);
        const int rc = RunKilledAt(step, [this](int n) {
            Boot();
            if (SetupSetAttributes("C:\\NIMBRO\\NTSDOS\\PROTOCOL.INI", 0x21)) _exit(5);
            Values(SETUP_MODE_OVERWRITE, true, 1);
            g_SetupPaths.numDisks = 1;
            strcpy(g_SetupValues.dnsaddress1, "10.0.0.1");
            AnswerBoxes(1);
            PcTestKillAtDosStep(n);
            if (!SetupCopySuite(g_Setup.main, &g_SetupState, &g_SetupPaths)) _exit(4);
            _exit(SetupWriteProtocolIni(&g_SetupValues, &g_SetupState, &g_SetupPaths) ? 0 : 4);
        });
        ASSERT_TRUE(rc == 0 || rc == 9) << "step " << step << " rc " << rc;
        Boot('C', "6.20", false);
        SetupRecoverWhole("C:\\NIMBRO\\NTSDOS\\PROTOCOL.INI", kSetupFileLetters);
        SetupRecoverWhole("C:\\NIMBRO\\NTSDOS\\PROTOCOL.NQ0", kSetupBackupLetters);
        SetupRecoverWhole("C:\\NIMBRO\\NTSDOS\\PROTOCOL.NQ0", kSetupCopyLetters);
        const int attributes = SetupGetAttributes("C:\\NIMBRO\\NTSDOS\\PROTOCOL.INI");
        Stop();
        const std::string ini = PcTestReadFile(C("NIMBRO/NTSDOS/PROTOCOL.INI"));
        const std::string nq0 = PcTestReadFile(C("NIMBRO/NTSDOS/PROTOCOL.NQ0"));
        EXPECT_TRUE(ini == user || nq0 == user) << step;
        // The user's text is back under its name, read-only, before the new
        // settings take protocol.nq0.
        if (nq0 == fresh) {
            EXPECT_EQ(ini, user) << step;
            EXPECT_EQ(attributes & 1, 1) << step;
        }
        if (rc == 0) {
            EXPECT_EQ(ini, user);
            EXPECT_EQ(nq0, fresh);
            EXPECT_EQ(attributes, 0x21);
            break;
        }
    }
}

// A whole copy and finish on a fresh target: the batch file lays out the
// target, the profiles, protocol.ini and both start-up files are written.
TEST_F(Copy, CopyAndFinishConfiguresAFreshTarget) {
    Dir(A("DISK1"));
    PcTestWriteFile(A("NQCOPY.BAT"),
                    "@ECHO OFF\r\nMD %3\r\nMD %3\\DATA\r\nMD %3\\NTSDOS\r\n"
                    "MD %3\\TEMP\r\nMD %3\\MAILBOX\r\n"
                    "COPY A:\\PROTOCOL.INI %3\\NTSDOS\\PROTOCOL.INI\r\n");
    PcTestWriteFile(A("PROTOCOL.INI"), "[TCPIP]\r\n  IPAddr = []\r\n");
    Boot();
    Values(SETUP_MODE_NEW, true, 1);
    g_SetupPaths.numDisks = 1;
    strcpy(g_SetupValues.ipaddress, "192.168.0.2");
    AnswerBoxes(1);
    EXPECT_EQ(SetupCopyAndFinish(g_Setup.main), 1);
    EXPECT_EQ(messages[0], "");
    driver.steps.clear();
    EXPECT_EQ(PcTestReadFile(C("NIMBRO/NTSDOS/PROTOCOL.INI")),
              "[TCPIP]\r\n  IPAddr           = [192.168.0.2]\r\n\x1A");
    EXPECT_NE(PcTestReadFile(C("NIMBRO/DATA/NIMBRO.INI")), "");
    EXPECT_NE(PcTestReadFile(C("CONFIG.SYS")).find("DEVICE=C:\\NIMBRO\\NTSDOS\\BIN\\DARAR.URI"),
              std::string::npos);
    EXPECT_NE(PcTestReadFile(C("AUTOEXEC.BAT")).find("SET LW_INI=C:\\NIMBRO\\DATA\\NIMBRO.INI"),
              std::string::npos);
}

// The quick list and the mailbox come over only on a migration the user
// agreed to, from another directory; the installation's leftovers go in
// every mode.
TEST_F(Copy, EarlierDataIsCarriedOverOnlyWhenMigrating) {
    struct Case {
        uint32_t mode;
        const char* oldDir;
        bool copied;
    } cases[] = {{SETUP_MODE_MIGRATE, "C:\\OLD", true},
                 {SETUP_MODE_NEW, "C:\\OLD", false},
                 {SETUP_MODE_MIGRATE, "c:\\nimbro\\", false},
                 {SETUP_MODE_MIGRATE, "", false},
                 {SETUP_MODE_NEW, "", false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.mode) + " " + k.oldDir);
        Clear();
        for (const char* d : {"OLD", "OLD/DATA", "OLD/MAILBOX", "NIMBRO", "NIMBRO/DATA"}) Dir(C(d));
        PcTestWriteFile(C("OLD/DATA/QUICK.DAT"), "quick list");
        PcTestWriteFile(C("OLD/MAILBOX/INBOX.MBX"), "mail 1");
        PcTestWriteFile(C("OLD/MAILBOX/SENT.MBX"), "mail 2");
        for (const char* f : {"NIMBRO/DATA/MODEM.INI", "NIMBRO/INSTALL.INI", "NIMBRO/MVU932.RES"})
            PcTestWriteFile(C(f), "left over");
        Boot('C', "6.20", false);
        g_SetupState.mode = k.mode;
        strcpy(g_SetupPaths.oldDir, k.oldDir);
        strcpy(g_SetupPaths.targetDir, "C:\\NIMBRO");
        EXPECT_EQ(SetupMigrateData(&g_SetupPaths), 1);
        EXPECT_EQ(PcTestReadFile(C("NIMBRO/DATA/QUICK.DAT")), k.copied ? "quick list" : "");
        EXPECT_EQ(PcTestReadFile(C("NIMBRO/MAILBOX/INBOX.MBX")), k.copied ? "mail 1" : "");
        EXPECT_EQ(PcTestReadFile(C("NIMBRO/MAILBOX/SENT.MBX")), k.copied ? "mail 2" : "");
        for (const char* f : {"NIMBRO/DATA/MODEM.INI", "NIMBRO/INSTALL.INI", "NIMBRO/MVU932.RES"})
            EXPECT_EQ(access(C(f).c_str(), F_OK), -1) << f;
        Stop();
    }
}

// Directories named in double-byte characters whose second bytes differ
// only as a letter's case would are two directories: the data come over.
TEST_F(Copy, DoubleByteDirectoriesAreComparedByteForByte) {
    const std::string oldDir = "\x83\x61", target = "\x83\x41";  // ヂ, ア
    for (const std::string& d : {oldDir, oldDir + "/DATA", target, target + "/DATA"}) Dir(C(d));
    PcTestWriteFile(C(oldDir + "/DATA/QUICK.DAT"), "quick list");
    Boot();
    g_SetupState.mode = SETUP_MODE_MIGRATE;
    strcpy(g_SetupPaths.oldDir, ("C:\\" + oldDir).c_str());
    strcpy(g_SetupPaths.targetDir, ("C:\\" + target).c_str());
    SetupMigrateData(&g_SetupPaths);
    EXPECT_EQ(PcTestReadFile(C(target + "/DATA/QUICK.DAT")), "quick list");
}

// A carried-over file is replaced whole: killed at each step, each of the
// target's files (two of them of one name with other extensions) is the
// one it had or the earlier installation's.
TEST_F(Copy, KilledAtEachStepOfTheCarryingOverLeavesOldOrNew) {
    const char* const files[] = {"DATA/QUICK.DAT", "MAILBOX/INBOX.IDX", "MAILBOX/INBOX.MBX"};
    const char* const dosFiles[] = {"C:\\NIMBRO\\DATA\\QUICK.DAT", "C:\\NIMBRO\\MAILBOX\\INBOX.IDX",
                                    "C:\\NIMBRO\\MAILBOX\\INBOX.MBX"};
    for (int step = 1;; ++step) {
        ASSERT_LT(step, 100);
        Clear();
        for (const char* d :
             {"OLD", "OLD/DATA", "OLD/MAILBOX", "NIMBRO", "NIMBRO/DATA", "NIMBRO/MAILBOX"})
            Dir(C(d));
        for (const char* f : files) {
            PcTestWriteFile(C(std::string("OLD/") + f), std::string("earlier ") + f);
            PcTestWriteFile(C(std::string("NIMBRO/") + f), std::string("target ") + f);
        }
        const int rc = RunKilledAt(step, [this](int n) {
            Boot('C', "6.20", false);
            g_SetupState.mode = SETUP_MODE_MIGRATE;
            strcpy(g_SetupPaths.oldDir, "C:\\OLD");
            strcpy(g_SetupPaths.targetDir, "C:\\NIMBRO");
            PcTestKillAtDosStep(n);
            SetupMigrateData(&g_SetupPaths);
            _exit(0);
        });
        ASSERT_TRUE(rc == 0 || rc == 9) << "step " << step << " rc " << rc;
        Boot('C', "6.20", false);
        // The last copied first: each file's recovery touches its own names only.
        for (int i = 2; i >= 0; i--) SetupRecoverWhole(dosFiles[i], "CD");
        Stop();
        for (const char* f : files) {
            const std::string now = PcTestReadFile(C(std::string("NIMBRO/") + f));
            EXPECT_TRUE(now == std::string("target ") + f || now == std::string("earlier ") + f)
                << step << " " << f << " " << now;
            if (rc == 0) EXPECT_EQ(now, std::string("earlier ") + f);
        }
        if (rc == 0) break;
    }
}

}  // namespace
