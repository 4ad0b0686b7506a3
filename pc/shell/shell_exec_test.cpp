// The interpreter's internal commands and batch files on a test machine,
// with output redirected to files and read back.
#include <gtest/gtest.h>

#include <string>

#include "internal.h"
#include "pc/dosrt.h"
#include "crt_machine_fixture.h"
#include "pc/pctest.h"

namespace {

// The explicit \0 plus the literal's own terminator give the two zero bytes that end a DOS
// environment block. Tests that change PATH or add variables start from this single entry.
struct ShellTest : CrtMachineTest {
    ShellTest() : CrtMachineTest("PATH=C:\\BIN\0") {}
};

// The ASSERT leaves only this helper when the open fails; the calling test carries on and fails
// later at whatever needed the file.
void Write(const char* name, const char* text) {
    DOS_FILE* f = dos_fopen(name, "w");
    ASSERT_NE(f, nullptr) << name;
    dos_fputs(text, f);
    dos_fclose(f);
}

std::string Read(const char* name, const char* mode = "r") {
    DOS_FILE* f = dos_fopen(name, mode);
    if (!f) return "<none>";
    std::string s;
    // c is an int so that DOS_EOF stays distinct from a data byte of 0xFF.
    for (int c; (c = dos_fgetc(f)) != DOS_EOF;) s += (char)c;
    dos_fclose(f);
    return s;
}

TEST_F(ShellTest, BatchParametersVariablesLabelsAndCall) {
    Write("T.BAT",
          "@ECHO OFF\n"
          "REM a remark may say > or < freely\n"
          "ECHO start %0 %1 %2 [%3]\n"
          "SET GREETING=hi there\n"
          "ECHO %GREETING%, 100%% sure\n"
          "IF \"%1\"==\"alpha\" ECHO first is alpha\n"
          "IF NOT \"%2\"==\"alpha\" ECHO second is not alpha\n"
          "IF EXIST T.BAT ECHO T exists\n"
          "IF NOT EXIST NONE.TXT ECHO NONE is missing\n"
          "CALL S.BAT one \"two three\"\n"
          "ECHO back, sub said %FROMSUB%\n"
          "SHIFT\n"
          "ECHO after shift: %0 %1\n"
          "GOTO skip\n"
          "ECHO never\n"
          ":skip\n"
          "ECHO.\n"
          "ECHO\n"
          "ECHO ON\n"
          "ECHO shown with the prompt\n"
          "@ECHO OFF\n"
          "C2.BAT x\n"
          "ECHO not reached\n");
    // The caller reads FROMSUB after the CALL, so both batches must work on one environment. GOTO
    // to a label on the last line ends the sub and control returns to T.BAT.
    Write("S.BAT", "ECHO in sub: %0 %1 %2\nSET FROMSUB=%1\nGOTO end\nECHO not here\n:end\n");
    Write("C2.BAT", "ECHO chained %1\n");
    // The redirection covers the whole run, including the called and the chained batch, so the
    // order of lines in OUT.TXT is the order of execution.
    PcShellRun("T.BAT alpha beta > OUT.TXT");
    // The missing %3 leaves "[]". After SHIFT, %0 reads the old %1 and %1 the old %2, hence "alpha
    // beta". The quoted argument stays one parameter with its quotes. ECHO with a dot writes an
    // empty line, while bare ECHO reports the state. C2.BAT is started without CALL, so control
    // does not come back and "not reached" is absent.
    EXPECT_EQ(Read("OUT.TXT"),
              "start T.BAT alpha beta []\n"
              "hi there, 100% sure\n"
              "first is alpha\n"
              "second is not alpha\n"
              "T exists\n"
              "NONE is missing\n"
              "in sub: S.BAT one \"two three\"\n"
              "back, sub said one\n"
              "after shift: alpha beta\n"
              "\n"
              "ECHO is off\n"
              "C:\\>ECHO shown with the prompt\n"
              "shown with the prompt\n"
              "chained x\n");
    // Variables set in a batch outlive it.
    EXPECT_STREQ(dos_getenv("GREETING"), "hi there");
    // Expansion belongs to batch files only.
    PcShellRun("ECHO %GREETING% > OUT.TXT");
    // The blank before the > is not part of the echoed text, so the line ends right after the
    // percent sign.
    EXPECT_EQ(Read("OUT.TXT"), "%GREETING%\n");
}

TEST_F(ShellTest, RedirectionAppendsAndReadsBack) {
    PcShellRun("ECHO first> OUT.TXT");
    PcShellRun("ECHO second >>OUT.TXT");
    PcShellRun("ECHO gone >NUL");
    // Binary mode shows one CR LF per ECHO, and no blank left over from before the >>.
    EXPECT_EQ(Read("OUT.TXT", "rb"), "first\r\nsecond\r\n");
    PcShellRun("TYPE OUT.TXT > COPY.TXT");
    // TYPE has to pass the line ends through as they are; translating them again on output would
    // give two CRs per line.
    EXPECT_EQ(Read("COPY.TXT", "rb"), "first\r\nsecond\r\n");
    // A failed redirection runs nothing.
    PcShellRun("ECHO x > NODIR\\F.TXT");
    EXPECT_EQ(Read("NODIR\\F.TXT"), "<none>");
    // The console is back afterwards: this reaches handle 1, not the file.
    PcShellRun("ECHO console");
    // COPY.TXT was the target of the last redirection that succeeded, so a handle 1 left on it
    // would add "console" here.
    EXPECT_EQ(Read("COPY.TXT", "rb"), "first\r\nsecond\r\n");
}

TEST_F(ShellTest, SetPathAndErrorLevelUntouched) {
    PcShellRun("SET NAME=value with blanks");
    EXPECT_STREQ(dos_getenv("NAME"), "value with blanks");
    PcShellRun("set lower=x");
    // SET upper-cases the name but leaves the value's case alone.
    EXPECT_STREQ(dos_getenv("LOWER"), "x");
    PcShellRun("SET NAME=");
    // An empty value removes the variable: the lookup gives null, not an empty string.
    EXPECT_EQ(dos_getenv("NAME"), nullptr);
    PcShellRun("PATH c:\\a;c:\\b");
    // Unlike SET, PATH upper-cases its value too.
    EXPECT_STREQ(dos_getenv("PATH"), "C:\\A;C:\\B");
    PcShellRun("PATH ;");
    // A lone semicolon clears the path by removing the variable.
    EXPECT_EQ(dos_getenv("PATH"), nullptr);
    PcShellRun("SET > ENV.TXT");
    std::string env = Read("ENV.TXT");
    // A search, not a comparison of the whole file, since other variables are listed as well.
    EXPECT_NE(env.find("LOWER=x\n"), std::string::npos);
    EXPECT_EQ(PcShellRun("ECHO x >NUL"), 0);
}

TEST_F(ShellTest, RenameOneFileAndByWildcards) {
    Write("A.TXT", "alpha\n");
    Write("B.TXT", "beta\n");
    Write("C.DAT", "gamma\n");
    PcShellRun("MD SUB");
    Write("SUB\\D.TXT", "delta\n");
    PcShellRun("REN A.TXT FIRST.TXT");
    EXPECT_EQ(Read("FIRST.TXT"), "alpha\n");
    EXPECT_EQ(Read("A.TXT"), "<none>");
    // For FIRST.TXT the * takes the base FIRST and BAK replaces the extension. C.DAT does not
    // match the source pattern and keeps its name.
    PcShellRun("RENAME *.TXT *.BAK");
    EXPECT_EQ(Read("FIRST.BAK"), "alpha\n");
    EXPECT_EQ(Read("B.BAK"), "beta\n");
    EXPECT_EQ(Read("B.TXT"), "<none>");
    EXPECT_EQ(Read("C.DAT"), "gamma\n");
    // The new name stays in the old one's directory.
    PcShellRun("REN SUB\\D.TXT ?X.*");
    EXPECT_EQ(Read("SUB\\DX.TXT"), "delta\n");
    // Errors: onto an existing name, no match, a directory in the new name,
    // a missing name. Nothing changes.
    struct {
        const char* line;
        const char* message;
    } bad[] = {
        {"REN B.BAK FIRST.BAK", "Duplicate file name or file not found"},
        {"REN NONE.TXT X.TXT", "File not found"},
        {"REN B.BAK SUB\\B.BAK", "Invalid parameter - SUB\\B.BAK"},
        {"REN B.BAK", "Required parameter missing"},
    };
    for (auto& k : bad) {
        // The messages go to standard error: handle 2 onto a file.
        const int saved = dos_dup(2), h = dos_creat("ERR.TXT", 0);
        ASSERT_GE(h, 0);
        dos_dup2(h, 2);
        // Handle 2 now refers to the file as well, so the first handle can go.
        dos_close(h);
        PcShellRun(k.line);
        // Putting handle 2 back closes the last handle on ERR.TXT, which must happen before Read
        // opens it.
        dos_dup2(saved, 2);
        dos_close(saved);
        EXPECT_EQ(Read("ERR.TXT"), std::string(k.message) + "\n") << k.line;
    }
    EXPECT_EQ(Read("B.BAK"), "beta\n");
    EXPECT_EQ(Read("FIRST.BAK"), "alpha\n");
}

TEST_F(ShellTest, CopyDelDirectories) {
    Write("A.TXT", "alpha\n");
    Write("B.TXT", "beta\n");
    Write("C.DAT", "gamma\n");
    PcShellRun("MD SUB");
    PcShellRun("COPY A.TXT SUB > LOG.TXT");
    // A directory as target keeps the source's name.
    EXPECT_EQ(Read("SUB\\A.TXT"), "alpha\n");
    EXPECT_EQ(Read("LOG.TXT"), "        1 file(s) copied\n");
    // Each source name is run through the target pattern: A.TXT becomes A.BAK and B.TXT becomes
    // B.BAK, both in SUB.
    PcShellRun("COPY *.TXT SUB\\*.BAK > LOG.TXT");
    EXPECT_EQ(Read("SUB\\B.BAK"), "beta\n");
    EXPECT_EQ(Read("SUB\\A.BAK"), "alpha\n");
    // Sources joined by + end up one after the other in a single target.
    PcShellRun("COPY A.TXT+B.TXT AB.TXT >NUL");
    EXPECT_EQ(Read("AB.TXT"), "alpha\nbeta\n");
    PcShellRun("COPY A.TXT A.TXT > LOG.TXT");
    EXPECT_EQ(Read("A.TXT"), "alpha\n");  // never copied onto itself
    PcShellRun("COPY NONE.* SUB > LOG.TXT");
    EXPECT_EQ(Read("LOG.TXT"), "        0 file(s) copied\n");
    PcShellRun("DEL SUB\\*.BAK");
    EXPECT_EQ(Read("SUB\\A.BAK"), "<none>");
    EXPECT_EQ(Read("SUB\\A.TXT"), "alpha\n");
    PcShellRun("RD SUB");  // not empty: stays
    // dos_getattr gives a negative result for a missing name, so zero or more means SUB is still
    // there.
    EXPECT_GE(dos_getattr("SUB"), 0);
    PcShellRun("CD SUB");
    PcShellRun("CD > ..\\CWD.TXT");
    PcShellRun("CD ..");
    EXPECT_EQ(Read("CWD.TXT"), "C:\\SUB\n");
    PcShellRun("DEL SUB");  // a directory means its files
    PcShellRun("RD SUB");
    EXPECT_LT(dos_getattr("SUB"), 0);
    PcShellRun("ERASE *.TXT");
    EXPECT_EQ(Read("A.TXT"), "<none>");
    EXPECT_EQ(Read("C.DAT"), "gamma\n");
    // NUL is found in a directory that exists and not in one that doesn't, which makes this a test
    // for the directory itself. The same batch runs before and after MD.
    Write("T.BAT", "@IF EXIST SUB\\NUL ECHO dir\n@IF NOT EXIST SUB\\NUL ECHO no dir\n");
    PcShellRun("T.BAT > R.TXT");
    EXPECT_EQ(Read("R.TXT"), "no dir\n");
    PcShellRun("MD SUB");
    PcShellRun("T.BAT > R.TXT");
    EXPECT_EQ(Read("R.TXT"), "dir\n");
}

// Installation copies program files whose date the suite checks.
TEST_F(ShellTest, CopyKeepsTheDateAndTime) {
    Write("OLD.EXE", "program");
    // DOS packs a date as years since 1980, month and day: 15, 6, 15 is 15 June 1995. A time is
    // hours, minutes and seconds halved, so the final 15 stands for 30 seconds: 10:20:30.
    const uint16_t date = (uint16_t)((15 << 9) | (6 << 5) | 15),
                   time = (uint16_t)((10 << 11) | (20 << 5) | 15);
    int fd = dos_open("OLD.EXE", DOS_O_RDWR);
    ASSERT_GE(fd, 0);
    // The stamp goes on through a handle that writes nothing, after Write has closed the file;
    // writing would set the current time.
    ASSERT_EQ(dos_setftime(fd, date, time), 0);
    dos_close(fd);
    PcShellRun("MD DEST");
    PcShellRun("COPY OLD.EXE DEST >NUL");
    // The first copy goes to a directory, this one through wildcards; both ways must carry the
    // stamp over.
    PcShellRun("COPY *.EXE DEST\\*.BIN >NUL");
    for (const char* name : {"DEST\\OLD.EXE", "DEST\\OLD.BIN"}) {
        fd = dos_open(name, DOS_O_RDONLY);
        ASSERT_GE(fd, 0) << name;
        uint16_t d = 0, t = 0;
        EXPECT_EQ(dos_getftime(fd, &d, &t), 0);
        EXPECT_EQ(d, date) << name;
        EXPECT_EQ(t, time) << name;
        dos_close(fd);
    }
    EXPECT_EQ(Read("DEST\\OLD.BIN"), "program");
}

// Devices are in every directory that exists, whatever the extension.
TEST_F(ShellTest, IfExistFindsDevicesInExistingDirectories) {
    PcShellRun("MD SUB");
    Write("T.BAT",
          "@IF EXIST CON ECHO con\n"
          "@IF EXIST SUB\\CON ECHO sub con\n"
          "@IF EXIST SUB\\NUL.TXT ECHO sub nul.txt\n"
          "@IF EXIST C:NUL ECHO c: nul\n"
          "@IF EXIST C:\\LPT1 ECHO root lpt1\n"
          "@IF EXIST \\SUB\\COM2 ECHO sub com2\n"
          "@IF EXIST NOSUCH\\NUL ECHO wrong: nosuch\n"
          "@IF EXIST Q:NUL ECHO wrong: q\n"
          "@IF EXIST SUB\\COM5 ECHO wrong: com5\n"
          "@IF NOT EXIST NOSUCH\\CON ECHO no nosuch\n");
    PcShellRun("T.BAT > R.TXT");
    // None of the "wrong" lines may appear: a missing directory, drive Q: and COM5 have no device
    // to find. The batch's last line checks the negated form.
    EXPECT_EQ(Read("R.TXT"), "con\nsub con\nsub nul.txt\nc: nul\nroot lpt1\nsub com2\nno nosuch\n");
}

TEST_F(ShellTest, BootReadsConfigSysAndAutoexec) {
    Write("C:\\CONFIG.SYS",
          "[common]\nFILES=30\nDEVICE=C:\\DRV\\NOSUCH.SYS /X\nSET FROMCONFIG=yes\n");
    Write("C:\\AUTOEXEC.BAT", "@ECHO OFF\nECHO booted > C:\\BOOT.TXT\nSET FROMAUTO=%FROMCONFIG%\n");
    // The line given here runs after AUTOEXEC.BAT, so its text is appended below "booted".
    PcShellBoot("ECHO line >> C:\\BOOT.TXT");
    EXPECT_EQ(Read("C:\\BOOT.TXT"), "booted\nline\n");
    // The value went from CONFIG.SYS into the environment and from there through %FROMCONFIG% in
    // AUTOEXEC.BAT. It also shows that the DEVICE line before it did not stop the boot.
    EXPECT_STREQ(dos_getenv("FROMAUTO"), "yes");
    // Neither startup file sets COMSPEC; the boot itself supplies it.
    EXPECT_STREQ(dos_getenv("COMSPEC"), "C:\\COMMAND.COM");
    EXPECT_EQ(PcDeviceLoad("C:\\ANY\\NOSUCH.SYS", ""), 0);
}

}  // namespace
