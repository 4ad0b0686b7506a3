// The setup program's start on a test PC: the path checks, the checks and
// the command line before any window opens (their texts on standard output
// and the exit code), the pre-flight questions answered through the PC's
// keyboard in the real message boxes, and the main window's banner.
#include <gtest/gtest.h>
#include <pc/dosrt.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "setup.h"
#include "setup_test_fixture.h"
#include "test_files.h"
#include "test_png.h"

using namespace setuptest;

namespace {

// One entry of a drive's contents for Boot. A text of "/" alone makes the path a folder instead of
// a file. The path is only pointed to, so a name built on the spot has to live until Boot returns.
struct File {
    const char* path;  // on drive C, "/" between folders
    std::string text;
};

// A stub program's directory entry as the earlier version's diskettes
// left it: time 1800h, date 228Fh.
void StampStub(const char* dosPath, uint16_t date, uint16_t time) {
    // Goes through DOS calls, so a PC must be booted first. A failed open is reported but ends
    // only this helper, not the test that called it.
    const int fd = dos_open(dosPath, DOS_O_RDWR);
    ASSERT_GE(fd, 0) << dosPath;
    dos_setftime(fd, date, time);
    dos_close(fd);
}

// One test PC with its drive C. The environment and profile strings are members declared before
// pc, so they are destroyed after it and the pointers handed over in the configuration stay valid
// for the machine's whole life.
struct MainPc {
    std::string env;
    std::string profile;
    std::unique_ptr<PcTestMachine> pc;
    std::string c;

    // environment: "NAME=value" entries; MVU_INI=C:\MICROVU.INI comes
    // first unless noMvu.
    bool Boot(const std::vector<std::string>& environment, const std::vector<File>& files,
              const std::string& pcProfile = "", bool glyphAid = true, bool noMvu = false) {
        // The window system's profile is taken from the shared drive and adapted to this PC;
        // without it Boot fails at once.
        std::string ini = TestReadFile(NIMBRO_DRIVE_C "/NIMBRO/MICROVU.INI");
        if (ini.empty()) return false;
        // The shared drive is mounted as D here, so only the drive letter of each such path is
        // overwritten. The loop ends because a changed path no longer matches.
        for (size_t at; (at = ini.find("C:\\NIMBRO")) != std::string::npos;) ini[at] = 'D';
        const size_t k = ini.find("Country=");
        // Country and code page are fixed to US and 850 so that results don't depend on the shared
        // profile. The 8 and 9 added are the lengths of "Country=" and "CodePage=", and the value
        // is replaced up to its line end.
        if (k != std::string::npos) ini.replace(k + 8, ini.find("\r\n", k) - k - 8, "US");
        const size_t p = ini.find("CodePage=");
        if (p != std::string::npos) ini.replace(p + 9, ini.find("\r\n", p) - p - 9, "850");
        for (const char* key : {"DefFontName=", "DefFontSize="}) {
            const size_t at = ini.find(key);
            // Removes the whole line; the 2 added takes its CR LF along, so no blank line stays
            // behind.
            if (at != std::string::npos) ini.erase(at, ini.find("\r\n", at) + 2 - at);
        }
        env.clear();
        // The std::string is needed here: adding a character to a bare literal would only move a
        // pointer.
        if (!noMvu) env += std::string("MVU_INI=C:\\MICROVU.INI") + '\0';
        for (const std::string& e : environment) env += e + '\0';
        // Each entry ends in a null, and this further null ends the whole block.
        env += '\0';
        profile = pcProfile;
        PcTestConfig cfg{};
        // Index 3 is drive D, as index 2 below is drive C.
        cfg.drives[3] = NIMBRO_DRIVE_C;
        cfg.environment = env.data();
        // An empty profile is passed as a null pointer and not as an empty text.
        cfg.profile_text = profile.empty() ? nullptr : profile.c_str();
        pc = std::make_unique<PcTestMachine>(&cfg);
        if (!pc->ok) return false;
        c = PcTestDrivePath(2);
        if (!TestWriteFile(c + "/MICROVU.INI", ini)) return false;
        for (const File& f : files) {
            const std::string path = c + "/" + f.path;
            // Makes each folder above the file in turn: INST/DATA/NIMBRO.INI makes INST, then
            // INST/DATA. Folders that already exist make mkdir fail, which is ignored on purpose,
            // as several files share a folder.
            for (size_t s = c.size() + 1; (s = path.find('/', s)) != std::string::npos; s++)
                mkdir(path.substr(0, s).c_str(), 0755);
            if (f.text == "/") {
                mkdir(path.c_str(), 0755);
            } else if (!TestWriteFile(path, f.text)) {
                return false;
            }
        }
        // With glyphAid false the service is simply never set up, which is the state the "no glyph
        // service" case needs.
        if (glyphAid && !GaSetUp(false)) return false;
        return true;
    }
};

// Standard output of the calls, through a file on drive C.
std::string OutputOf(const std::function<void()>& calls) {
    const int fd = dos_creat("C:\\STDOUT.TXT", 0);
    EXPECT_GE(fd, 0);
    // Handle 1 is kept in a duplicate, so that it can be put back after the calls.
    const int saved = dos_dup(1);
    EXPECT_EQ(dos_dup2(fd, 1), 0);
    calls();
    // Flushed while handle 1 still leads to the file; text left in the buffer would otherwise come
    // out on the restored output and be missing from the result.
    dos_fflush(dos_stdout);
    dos_dup2(saved, 1);
    dos_close(saved);
    // Both handles on the file are closed by now, handle 1 through the dos_dup2 above, so the host
    // reads a finished file.
    dos_close(fd);
    return TestReadFile(std::string(PcTestDrivePath(2)) + "/STDOUT.TXT");
}

// Takes the arguments by value, since argv points into the strings themselves and the program may
// write to them. The closing null isn't counted in argc.
int RunMain(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    return SetupMain((int)args.size(), argv.data());
}

// The program as started from drive D, used by the cases that name directories. The reconfigure
// cases pass C:\INST\NQCONFIG.EXE as their only argument instead.
const char kProgram[] = "D:\\NIMBRO\\NQCONFIG.EXE";

// The longest path the 67-byte fields hold, and one byte more.
const std::string kLong66 = "C:\\" + std::string(54, 'A') + "\\" + std::string(8, 'B');
// 3 + 54 + 1 + 8 makes 66 characters, which with the closing null fill 67 bytes. One more B gives
// a length of 67, the first that SetupPathIsSafe refuses.
const std::string kLong67 = kLong66 + "B";

// Standard output is a text stream: each line ends in CR LF.
std::string Crlf(std::string s) {
    // The step of 2 passes the CR just put in and its LF: "a\nb" turns into "a\r\nb" and the
    // search goes on at index 3. With a smaller step the same LF would be found again and again.
    for (size_t at = 0; (at = s.find('\n', at)) != std::string::npos; at += 2) s.insert(at, "\r");
    return s;
}

// Texts as the user reads them, made Shift-JIS by iconv.
const std::string kUsage = Sjis(
    "\nNimbro をインストールします。\n\nNQCONFIG [ディレクトリー名 1] [ディレクトリー名 2]\n\n"
    "  ディレクトリー名 1 - インストール元のディレクトリー名を指定します。\n"
    "  ディレクトリー名 2 - インストール先のディレクトリー名を指定します。\n");
// The title each pre-flight message box must carry.
const std::string kTitle = Sjis("Nimbro のインストール");

// Walks through each result of SetupCheckPath: 0 for a new directory, 1 for a character refused, 2
// for a path that isn't full, 3 for a root, 4 for a file, 5 for an existing directory, and the
// code for too long. It needs a booted PC because the last step asks DOS for the attributes.
// C:\A:B gives 1 and C:NIMBRO gives 2 because the search for a stray colon starts after the
// drive's own.
TEST(SetupMain, CheckPathCodes) {
    MainPc pc;
    ASSERT_TRUE(pc.Boot({}, {{"FILE.TXT", "x"}, {"DIR", "/"}}));
    struct Case {
        std::string dir;
        int code;
        const char* after;  // the text once checked (the trailing backslash gone)
    } cases[] = {
        {"", 2, ""},
        {"C:\\A B", 1, nullptr},
        {"C:\\*", 1, nullptr},
        {"C:\\DIR?", 1, nullptr},
        {"C:\\X|Y", 1, nullptr},
        {"C:\\X>NUL", 1, nullptr},
        {"C:\\%PATH%", 1, nullptr},
        {"C:\\A+B", 1, nullptr},
        {"C:\\A:B", 1, nullptr},
        // Double-byte names (as the installer refuses them): ツール, whose
        // second byte 5Bh is no bracket, and ソ, whose second byte 5Ch is no
        // backslash, are refused rather than cut or changed.
        {"C:\\\x83\x63\x81\x5B\x83\x8B", 1, nullptr},
        {"C:\\\x83\x5C", 1, nullptr},
        {"NIMBRO", 2, nullptr},
        {"C:NIMBRO", 2, nullptr},
        {"\\NIMBRO", 2, nullptr},
        {"C:\\", 3, "C:\\"},
        {"C:\\FILE.TXT", 4, "C:\\FILE.TXT"},
        {"C:\\DIR", 5, "C:\\DIR"},
        {"C:\\DIR\\", 5, "C:\\DIR"},
        {"C:\\NEW", 0, "C:\\NEW"},
        {"C:\\NEW\\SUB\\", 0, "C:\\NEW\\SUB"},
        // 66 characters fit the 67-byte fields, 67 do not.
        {kLong66, 0, nullptr},
        {kLong67, SETUP_PATH_TOO_LONG, nullptr},
    };
    for (const Case& c : cases) {
        // A writable copy, since SetupCheckPath cuts trailing backslashes in place. 128 bytes hold
        // even the path of 67 characters whole, so the length check sees its real length.
        char dir[128];
        snprintf(dir, sizeof dir, "%s", c.dir.c_str());
        EXPECT_EQ(SetupCheckPath(dir), c.code) << c.dir;
        // A null in the table means that the text afterwards isn't looked at.
        if (c.after) EXPECT_STREQ(dir, c.after) << c.dir;
    }
}

// A check of the text alone, so no PC is booted. Unlike SetupCheckPath it leaves a trailing
// backslash in place and accepts a root. A double-byte name is refused at its lead byte, before a
// second byte of 5Ch could pass for a backslash.
TEST(SetupMain, PathIsSafeOnlyForFullPlainPaths) {
    struct Case {
        std::string path;
        int safe;
    } cases[] = {
        {"C:\\NIMBRO", 1},
        {"a:\\", 1},
        {"D:\\NQ\\DISK1", 1},
        {"C:\\NIMBRO\\", 1},
        {"", 0},
        {"C:", 0},
        {"NIMBRO", 0},
        {"C:NIMBRO", 0},
        {"1:\\X", 0},
        {"C:\\X Y", 0},
        {"C:\\X|DEL C:\\*.*", 0},
        {"C:\\X<IN", 0},
        {"C:\\X>OUT", 0},
        {"C:\\%COMSPEC%", 0},
        {"C:\\X\"Y", 0},
        {"C:\\X;Y", 0},
        {"C:\\X,Y", 0},
        {"C:\\X=Y", 0},
        {"C:\\X/Y", 0},
        {"C:\\X\tY", 0},
        {"C:\\X\rY", 0},
        {"C:\\X:Y", 0},
        {"C:\\\x83\x65\x81\x5B\x83\x5E", 0},  // データ
        {"C:\\\x95\x5C", 0},                  // 表
        {kLong66, 1},
        {kLong67, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(SetupPathIsSafe(c.path.c_str()), c.safe) << c.path;
    // Tested apart from the table, whose std::string can't hold a null pointer.
    EXPECT_EQ(SetupPathIsSafe(nullptr), 0);
}

// Each case must end in SetupMain's checks, with its message on standard output and its exit code.
// Usage texts end with 0, refusals with 1. The install.ini cases matter most to keep: values with
// a pipe, a redirection or no drive must be turned down just as they are on the command line.
TEST(SetupMain, ChecksBeforeAnyWindowPrintAndEnd) {
    const std::string kProfile = "[Nimbro]\r\nnimbrodir=C:\\INST\r\n";
    struct Case {
        const char* name;
        std::vector<std::string> env;
        std::vector<File> files;
        // noMvu leaves out Boot's own MVU_INI entry. The second case needs this too, so that the
        // MVU_INI in its env list is the only one.
        bool glyphAid, noMvu;
        std::vector<std::string> args;
        int code;
        std::string out;
    } cases[] = {
        {"no MVU_INI",
         {},
         {},
         true,
         true,
         {kProgram, "C:\\SRC", "C:\\NEW"},
         1,
         Sjis("環境変数MVU_INIが正しくSETされていません。")},
        {"MVU_INI names no file",
         {"MVU_INI=C:\\NONE.INI"},
         {},
         true,
         true,
         {kProgram, "C:\\SRC", "C:\\NEW"},
         1,
         Sjis("環境変数MVU_INIが正しくSETされていません。")},
        {"no glyph service",
         {},
         {},
         false,
         false,
         {kProgram, "C:\\SRC", "C:\\NEW"},
         1,
         Sjis("GLYPHAID.EXEがロードされていません。")},
        {"one argument", {}, {}, true, false, {kProgram, "C:\\SRC"}, 0, kUsage},
        {"source with a wildcard",
         {},
         {},
         true,
         false,
         {kProgram, "C:\\S*", "C:\\NEW"},
         1,
         Sjis("パス名に使用できない文字が含まれています。\n")},
        {"relative source",
         {},
         {},
         true,
         false,
         {kProgram, "SRC", "C:\\NEW"},
         1,
         Sjis("ドライブ名を含む、完全なパス名を指定してください。\n")},
        {"source naming a file",
         {},
         {{"SRC", "x"}},
         true,
         false,
         {kProgram, "C:\\SRC", "C:\\NEW"},
         1,
         Sjis("指定されたディレクトリーと同名のファイルが存在します。\nディレクトリーが作成できま"
              "せん。\n")},
        {"target the root",
         {},
         {},
         true,
         false,
         {kProgram, "A:\\", "C:\\"},
         1,
         Sjis("ルート・ディレクトリーにはインストールできません。\n")},
        {"target naming a file",
         {},
         {{"NEW", "x"}},
         true,
         false,
         {kProgram, "A:\\", "C:\\NEW"},
         1,
         Sjis("指定されたディレクトリーと同名のファイルが存在します。\nディレクトリーが作成できま"
              "せん。\n")},
        {"target with a pipe",
         {},
         {},
         true,
         false,
         {kProgram, "A:\\", "C:\\N|DEL"},
         1,
         Sjis("パス名に使用できない文字が含まれています。\n")},
        {"target too long",
         {},
         {},
         true,
         false,
         {kProgram, "A:\\", kLong67},
         1,
         Sjis("パス名が長すぎます。\n")},
        {"reconfigure without a profile",
         {},
         {},
         true,
         false,
         {"C:\\INST\\NQCONFIG.EXE"},
         0,
         kUsage},
        {"reconfigure, install.ini target with a pipe",
         {},
         {{"INST/DATA/NIMBRO.INI", kProfile},
          {"INST/INSTALL.INI", "SourceDir=A:\\\r\nTargetDir=C:\\INST|DEL C:\\*.*\r\n"}},
         true,
         false,
         {"C:\\INST\\NQCONFIG.EXE"},
         1,
         Sjis("install.ini の TargetDir の値が正しくありません。\n")},
        {"reconfigure, install.ini source with a redirection",
         {},
         {{"INST/DATA/NIMBRO.INI", kProfile},
          {"INST/INSTALL.INI", "SourceDir=A:\\>C:\\CONFIG.SYS\r\nTargetDir=C:\\INST\r\n"}},
         true,
         false,
         {"C:\\INST\\NQCONFIG.EXE"},
         1,
         Sjis("install.ini の SourceDir の値が正しくありません。\n")},
        {"reconfigure, relative target in the profile",
         {"LW_INI=C:\\INST\\DATA\\NIMBRO.INI"},
         {{"INST/DATA/NIMBRO.INI", kProfile + "[Install]\r\nTargetDir=INST\r\n"}},
         true,
         false,
         {"C:\\INST\\NQCONFIG.EXE"},
         1,
         Sjis("install.ini の TargetDir の値が正しくありません。\n")},
        {"reconfigure, target too long",
         {},
         {{"INST/DATA/NIMBRO.INI", kProfile},
          {"INST/INSTALL.INI", "TargetDir=" + kLong67 + "\r\n"}},
         true,
         false,
         {"C:\\INST\\NQCONFIG.EXE"},
         1,
         Sjis("install.ini の TargetDir の値が正しくありません。\n")},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh PC for each case, so no file or setting carries over from the one before.
        MainPc pc;
        ASSERT_TRUE(pc.Boot(c.env, c.files, "", c.glyphAid, c.noMvu));
        // Preset to -1, a value no case expects, so that a call that never sets it shows up as a
        // failure.
        int code = -1;
        const std::string out = OutputOf([&] { code = RunMain(c.args); });
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(out, Crlf(c.out));
        // A null anchor after the run shows that the window system was not left open.
        EXPECT_EQ(g_Setup.anchor, nullptr);
    }
}

// A run up to the pre-flight questions, their boxes answered by the steps;
// the run is ended by the test once the opening page shows.
struct Preflight {
    DialogDriver driver;
    bool opened = false;
    std::vector<std::string> texts, titles;

    // Queues the answer to one message box, so the calls must come in the order the boxes appear.
    // Text and title are recorded first, then the optional action runs while the box is still up,
    // and the key is typed last.
    void Answer(uint16_t key, std::function<void()> before = nullptr) {
        driver.On(kMessageBox, [this, key, before](VuHandle box) {
            texts.push_back(ItemText(box, 9906));
            char t[256] = "";
            VuQueryWindowText(box, sizeof t, t);
            titles.push_back(t);
            if (before) before();
            Type({key});
        });
    }
    // Returns SetupRunProgram's code, or 100 and more when the program ended before its windows:
    // an early exit code of 1 comes back as 101. The answers have to be queued before this call.
    int Run(std::vector<std::string> args) {
        // Queued behind the answers. Reaching the opening page proves that the questions were
        // passed; the page is then dismissed and a quit message ends the message loop.
        driver.On(SETUP_PAGE_OPENING, [this](VuHandle page) {
            opened = true;
            VuDismissDialog(page, 0);
            VuPostMessage(g_Setup.main, VM_QUIT, 0, 0);
        });
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(&a[0]);
        argv.push_back(nullptr);
        const int early = SetupStartProgram((int)args.size(), argv.data());
        // A negative result means that the program is up and running. On an early end the driver
        // is never started, as there may be no anchor to start it on.
        if (early >= 0) return 100 + early;
        driver.Start(g_Setup.anchor);
        const int code = SetupRunProgram();
        // The opening page's step is left only when the run ended before it.
        EXPECT_EQ(driver.steps.size(), code == 0 || opened ? 0u : 1u);
        // The driver uses the anchor, so it is stopped before SetupEndProgram closes the program
        // down.
        driver.Stop(g_Setup.anchor);
        SetupEndProgram();
        return code;
    }
};

// The scan code is in the high byte and the character in the low one: 15h is the Y key and 79h the
// letter.
const uint16_t KEY_YES = 0x1579;  // "y"
const uint16_t KEY_NO = 0x316E;   // "n"

// An earlier version is recognized by its stub's size, date and time together. The last three
// cases each miss one of them by one and must raise no question. A refusal ends the run only when
// the stub is in the target directory itself; elsewhere the setup goes on as a new one, with
// oldDir still filled. The note on network drivers belongs to the question only for a LAN
// connection.
TEST(SetupMain, EarlierInstallationByItsStubProgram) {
    const std::string stub(21688, 'S');
    struct Case {
        const char* name;
        const char* where;  // folder of the stub on C
        uint16_t date, time;
        size_t size;
        const char* connection;
        uint16_t answer;  // 0: no question expected
        int code;
        uint32_t mode;
        const char* oldDir;
        std::string text;
    } cases[] = {
        {"another directory, migrate", "OLD", 0x228F, 0x1800, 21688, "LAN", KEY_YES, 0,
         SETUP_MODE_MIGRATE, "C:\\OLD",
         Sjis("以前のバージョンの Nimbro が見つかりました。以前のインストール情報を移行しますか？"
              "\n(LAN接続のネットワーク・ドライバー関連の設定情報は移行されません)")},
        {"another directory, the larger stub, refused", "OLD", 0x228F, 0x1800, 47888,
         "\x83_\x83"
         "C\x83"
         "A\x83\x8B\x83"
         "A\x83"
         "b\x83v",
         KEY_NO, 0, SETUP_MODE_NEW, "C:\\OLD",
         Sjis(
             "以前のバージョンの Nimbro が見つかりました。以前のインストール情報を移行しますか？")},
        {"the target itself, overwritten", "NEW", 0x228F, 0x1800, 21688, "LAN", KEY_YES, 0,
         SETUP_MODE_MIGRATE, "C:\\NEW",
         Sjis("以前のバージョンの Nimbro が同じディレクトリーにインストールされています。上書きす"
              "ると以前のインストール情報はそのまま移行されます。上書きしますか？\n(LAN接続のネッ"
              "トワーク・ドライバー関連の設定情報は移行されません)")},
        {"the target itself, refused", "NEW", 0x228F, 0x1800, 21688, "", KEY_NO, 1, SETUP_MODE_NEW,
         "C:\\NEW",
         Sjis("以前のバージョンの Nimbro が同じディレクトリーにインストールされています。上書きす"
              "ると以前のインストール情報はそのまま移行されます。上書きしますか？")},
        {"another size", "OLD", 0x228F, 0x1800, 21687, "LAN", 0, 0, SETUP_MODE_NEW, "", ""},
        {"another date", "OLD", 0x2290, 0x1800, 21688, "LAN", 0, 0, SETUP_MODE_NEW, "", ""},
        {"another time", "OLD", 0x228F, 0x1801, 21688, "LAN", 0, 0, SETUP_MODE_NEW, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MainPc pc;
        const std::string dir = c.where;
        // LW_INI names C:\OLD in every case, also when the stub is in the target, so the expected
        // oldDir depends on where the stub really is.
        ASSERT_TRUE(pc.Boot({"LW_INI=C:\\OLD\\DATA\\NIMBRO.INI"},
                            {{"SRC/DISK1", "1"},
                             {(dir + "/LUMSTUB.EXE").c_str(), std::string(c.size, 'S')},
                             {(dir + "/INSTALL.INI").c_str(),
                              std::string("Video=VGA\r\nConnection=") + c.connection + "\r\n"}}));
        // Stamped after Boot, because writing the file gives it a time of its own.
        StampStub(("C:\\" + dir + "\\LUMSTUB.EXE").c_str(), c.date, c.time);
        Preflight run;
        if (c.answer) run.Answer(c.answer);
        EXPECT_EQ(run.Run({kProgram, "C:\\SRC", "C:\\NEW"}), c.code);
        EXPECT_EQ(run.opened, c.code == 0);
        // The plus passes a plain value, since EXPECT_EQ binds its arguments by reference and the
        // field itself might not allow that.
        EXPECT_EQ(+g_SetupState.mode, +c.mode);
        EXPECT_STREQ(g_SetupPaths.oldDir, c.oldDir);
        // Stops here on a wrong count, so that the index 0 below is valid.
        ASSERT_EQ(run.texts.size(), c.answer ? 1u : 0u);
        if (c.answer) {
            EXPECT_EQ(run.texts[0], c.text);
            EXPECT_EQ(run.titles[0], kTitle);
        }
    }
}

// The questions in their order, with the free room, the DOS version and the diskette varied. The
// values bracket the limits: a new installation passes with 3100 KB and fails with 2900, an
// existing one passes with 600 and is asked about 390. Low room ends a new installation outright,
// while over an existing one the user may go on.
TEST(SetupMain, SpaceDiskAndDosVersionQuestions) {
    const std::string kNoSpace = Sjis("ドライブ C: には十分な空き容量がありません。\n");
    const std::string kOverwrite =
        Sjis("すでに Nimbro が同じディレクトリーにインストールされています。上書きしますか？");
    const std::string kLowSpace =
        Sjis("ドライブ C: には十分な空き容量がありません。\n続けますか？");
    const std::string kOldDos = Sjis(
        "DOS のバージョンが 5.02 より以前のバージョンです。\n動作の保証はできません。続けますか？");
    const std::string kInsert = Sjis("Nimbro ディスケット1 をドライブ C: に挿入してください。");
    // This file in the target is what makes the setup take it as already installed.
    const File kInstalled = {"NEW/DATA/NIMBRO.INI", "[Nimbro]\r\n"};
    const File kDisk = {"SRC/DISK1", "1"};
    struct Answer {
        std::string text;
        uint16_t key;
    };
    struct Case {
        const char* name;
        std::string profile;
        std::vector<File> files;
        std::vector<Answer> answers;
        int code;
        // Compared only for runs that end with 0. A stopped run's mode is listed but not checked.
        uint32_t mode;
    } cases[] = {
        {"room enough", "[drives]\nC.FreeKB=3100\n", {kDisk}, {}, 0, SETUP_MODE_NEW},
        {"too little room",
         "[drives]\nC.FreeKB=2900\n",
         {kDisk},
         {{kNoSpace, KEY_ENTER}},
         1,
         SETUP_MODE_NEW},
        {"installed, low room, go on",
         "[drives]\nC.FreeKB=390\n",
         {kDisk, kInstalled},
         {{kOverwrite, KEY_YES}, {kLowSpace, KEY_YES}},
         0,
         SETUP_MODE_OVERWRITE},
        {"installed, low room, stop",
         "[drives]\nC.FreeKB=390\n",
         {kDisk, kInstalled},
         {{kOverwrite, KEY_YES}, {kLowSpace, KEY_NO}},
         1,
         SETUP_MODE_NEW},
        {"installed, not overwritten",
         "[drives]\nC.FreeKB=8000\n",
         {kDisk, kInstalled},
         {{kOverwrite, KEY_NO}},
         1,
         SETUP_MODE_NEW},
        {"installed, room enough",
         "[drives]\nC.FreeKB=600\n",
         {kDisk, kInstalled},
         {{kOverwrite, KEY_YES}},
         0,
         SETUP_MODE_OVERWRITE},
        {"DOS 5.00, small COMMAND.COM",
         "[dos]\nVersion=5.00\n",
         {kDisk, {"COMMAND.COM", std::string(10303, 'c')}},
         {{kOldDos, KEY_NO}},
         1,
         SETUP_MODE_NEW},
        {"DOS 5.00, small COMMAND.COM, go on",
         "[dos]\nVersion=5.00\n",
         {kDisk, {"COMMAND.COM", std::string(10303, 'c')}},
         {{kOldDos, KEY_YES}},
         0,
         SETUP_MODE_NEW},
        {"DOS 5.00, full COMMAND.COM",
         "[dos]\nVersion=5.00\n",
         {kDisk, {"COMMAND.COM", std::string(10304, 'c')}},
         {},
         0,
         SETUP_MODE_NEW},
        {"DOS 5.01",
         "[dos]\nVersion=5.01\n",
         {kDisk, {"COMMAND.COM", std::string(20000, 'c')}},
         {{kOldDos, KEY_NO}},
         1,
         SETUP_MODE_NEW},
        {"DOS 4.01", "[dos]\nVersion=4.01\n", {kDisk}, {{kOldDos, KEY_NO}}, 1, SETUP_MODE_NEW},
        {"DOS 5.02", "[dos]\nVersion=5.02\n", {kDisk}, {}, 0, SETUP_MODE_NEW},
        {"no diskette, then given", "", {}, {{kInsert, KEY_ENTER}}, 0, SETUP_MODE_NEW},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        MainPc pc;
        ASSERT_TRUE(pc.Boot({}, c.files, c.profile));
        Preflight run;
        // Queued in the order of the table, which is therefore also the order the boxes must
        // appear in.
        for (const Answer& a : c.answers) {
            // The diskette goes in while its question is up.
            std::function<void()> insert;
            if (a.text == kInsert)
                insert = [&pc] { ASSERT_TRUE(TestWriteFile(pc.c + "/SRC/DISK1", "1")); };
            run.Answer(a.key, insert);
        }
        // The source directory has to exist without its DISK1 file, so that the question is about
        // the diskette and not about the path. Boot made nothing here, as the case lists no files.
        if (c.name == std::string("no diskette, then given")) mkdir((pc.c + "/SRC").c_str(), 0755);
        EXPECT_EQ(run.Run({kProgram, "C:\\SRC", "C:\\NEW"}), c.code);
        // A box too few or too many stops the test before the texts are compared by index.
        ASSERT_EQ(run.texts.size(), c.answers.size());
        for (size_t i = 0; i < c.answers.size(); i++)
            EXPECT_EQ(run.texts[i], c.answers[i].text) << i;
        EXPECT_EQ(run.opened, c.code == 0);
        if (c.code == 0) EXPECT_EQ(+g_SetupState.mode, +c.mode);
    }
}

// With 64 KB the window system itself may fail to start, and then there is no message box to
// check. Run reports that as 100 or more, and the test is skipped instead of failed.
TEST(SetupMain, TooLittleMemoryIsRefused) {
    MainPc pc;
    ASSERT_TRUE(pc.Boot({}, {{"SRC/DISK1", "1"}}, "[bios]\nMemoryKB=64\n"));
    Preflight run;
    run.Answer(KEY_ENTER);
    const int code = run.Run({kProgram, "C:\\SRC", "C:\\NEW"});
    if (code >= 100) GTEST_SKIP() << "the window system does not start in 64 KB";
    EXPECT_EQ(code, 1);
    ASSERT_EQ(run.texts.size(), 1u);
    EXPECT_EQ(run.texts[0],
              Sjis("Nimbro インストールを実行するには、250KB 以上の空きメモリーが必要です。"));
}

TEST(SetupMain, ReconfigureReadsTheInstalledDirectories) {
    MainPc pc;
    // The program and its module in the installed directory.
    ASSERT_TRUE(
        pc.Boot({}, {{"INST/DATA/NIMBRO.INI", "[Nimbro]\r\n"},
                     {"INST/NQCFGUS.RES", TestReadFile(NIMBRO_DRIVE_C "/NIMBRO/NQCFGUS.RES")},
                     {"INST/INSTALL.INI",
                      "# SourceDir=C:\\NOT\r\n; TargetDir=C:\\NOT\r\n"
                      "SourceDir = a:\\\r\nTargetDir\t=c:\\inst\r\n"}}));
    Preflight run;
    std::string cmd = "C:\\INST\\NQCONFIG.EXE";
    EXPECT_EQ(run.Run({cmd}), 0);
    EXPECT_TRUE(run.texts.empty());
    EXPECT_EQ(+g_SetupState.mode, (uint32_t)SETUP_MODE_RECONFIGURE);
    EXPECT_EQ(+g_SetupState.existing, 1u);
    EXPECT_STREQ(g_SetupPaths.sourceDir, "A:\\");
    EXPECT_STREQ(g_SetupPaths.targetDir, "C:\\INST");
}

TEST(SetupMain, CommandLineFillsThePathsInCapitals) {
    MainPc pc;
    ASSERT_TRUE(pc.Boot({}, {{"SRC/DISK1", "1"}}));
    Preflight run;
    EXPECT_EQ(run.Run({kProgram, "c:\\src\\", "c:\\nimbro\\", "IV"}), 0);
    EXPECT_STREQ(g_SetupPaths.sourceDir, "C:\\SRC");
    EXPECT_STREQ(g_SetupPaths.targetDir, "C:\\NIMBRO");
    EXPECT_EQ(+g_Setup.listAllDrivers, 1u);
    EXPECT_EQ(+g_SetupState.mode, (uint32_t)SETUP_MODE_NEW);
}

// A colour as the display's 6-bit palette shows it.
uint32_t Dac(uint32_t rgb) {
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        // Keeps the upper six bits of each colour byte.
        const uint32_t c6 = (rgb >> shift & 0xFF) >> 2;
        // The top two of the six bits are repeated at the bottom so that white stays white: FFh
        // gives 3Fh and again FFh, while C0h gives 30h and comes out as C3h.
        out |= (c6 << 2 | c6 >> 4) << shift;
    }
    return out;
}

// The main window once the opening page is over: the banner across the top
// 100 pixels of the client, white below; nothing of the paint outlives it.
TEST(SetupMain, BannerOnceTheOpeningIsOver) {
    // Drives the program by hand instead of through Run, which would end at the opening page and
    // close the window before a picture could be taken.
    MainPc pc;
    ASSERT_TRUE(pc.Boot({}, {{"SRC/DISK1", "1"}}));
    Preflight run;
    std::vector<uint32_t> shot;
    int w = 0, h = 0;
    // Page 513 is let through; the next page ends the run.
    run.driver.steps.clear();
    // Enter leaves the opening page the way a user does, so the program itself goes on to the next
    // page.
    run.driver.On(SETUP_PAGE_OPENING, [](VuHandle) { Type({KEY_ENTER}); });
    run.driver.On(SETUP_PAGE_WELCOME, [](VuHandle page) {
        VuDismissDialog(page, 0);
        VuPostMessage(g_Setup.main, VM_QUIT, 0, 0);
    });
    std::vector<std::string> args = {kProgram, "C:\\SRC", "C:\\NEW"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(&a[0]);
    // Must be -1, the sign that the program started; the driver needs the anchor made here.
    ASSERT_EQ(SetupStartProgram(3, argv.data()), -1);
    run.driver.Start(g_Setup.anchor);
    EXPECT_EQ(SetupRunProgram(), 0);
    // Only the driver stops here. The program is ended after the comparison, because the picture
    // needs the main window alive.
    run.driver.Stop(g_Setup.anchor);
    EXPECT_EQ(+g_Setup.openingOver, 1u);
    // What the page covered is painted again.
    MessageRec m;
    while (VuPeekMessage(g_Setup.anchor, &m, 0, 0, 0, 1)) VuDispatchMessage(g_Setup.anchor, &m);
    // The pointer is moved off first, so that it doesn't show in the picture.
    MouseAway();
    const VuHandle client = VuWindowFromId(g_Setup.main, FID_CLIENT);
    shot = Shot(client, &w, &h);
    std::vector<uint32_t> banner;
    int bw = 0, bh = 0;
    ASSERT_TRUE(TestReadPng(NIMBRO_SETUP_DATA "/../res/banner.png", &banner, &bw, &bh));
    ASSERT_EQ(bh, 100);
    // Centred: a client narrower than the banner shows its middle.
    const int x0 = (w - bw) / 2;
    // Saves the picture before the comparison when the variable names a file, so a failing one can
    // be looked at.
    if (const char* keep = getenv("SETUP_KEEP_SHOT")) TestWritePng(keep, shot, w, h);
    int wrong = 0;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            // The client's own fill, light grey, below and beside the banner.
            uint32_t want = 0xC0C0C0;
            // Only where the banner has a pixel; the test on both sides keeps the index inside the
            // picture for either sign of x0.
            if (y < bh && x - x0 >= 0 && x - x0 < bw) want = banner[(size_t)y * bw + (x - x0)];
            // Both sources pass through the palette's rounding, so the grey C0C0C0h is expected as
            // C3C3C3h.
            want = Dac(want);
            // The top byte isn't colour and is masked off. The count goes up with every wrong
            // pixel, but only the first five are printed.
            if ((shot[(size_t)y * w + x] & 0xFFFFFF) != want && wrong++ < 5)
                ADD_FAILURE() << "pixel " << x << "," << y << " " << std::hex
                              << shot[(size_t)y * w + x] << " not " << want;
        }
    EXPECT_EQ(wrong, 0);
    SetupEndProgram();
}

}  // namespace
