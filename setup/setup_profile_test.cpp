// The setup's profiles: the browser profile read and written, the earlier
// version's files read line by line, the window-system profile's
// control-panel keys, the search for the input method's dictionaries and
// the dictionary profile written for them (read back by the input method's
// own reader); every write killed at each of its steps.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "br_settings.h"
#include "br_settings_io.h"
#include "kkc_internal.h"
#include "pc/pctest.h"
#include "pc/pctest_dos.h"
#include "pc/pctest_files.h"
#include "setup.h"
#include "vu_codepage.h"
#include "vu_profile.h"

namespace {

// A test PC whose drive C: is a fresh host folder holding an installation
// directory, and a writer run in a process of its own, killed at its n-th
// DOS call that changes a file.
struct SetupProfileTest : ::testing::Test {
    // SetUp creates the folder, Boot mounts it as drive C:, and the code under test and the
    // host-side helpers then see the same files. It stays empty if no folder could be made, which
    // TearDown checks.
    std::string c;  // host folder of drive C:
    // Kept as a member because Boot hands the machine's configuration a bare pointer into it.
    std::string env;
    PcTestMachine* pc = nullptr;
    // The three records are the arguments of the calls under test. Boot resets them, so a test
    // sets its mode and directories after booting, not before.
    SetupBrowserValues v{};
    SetupState s{};
    SetupPaths p{};

    void SetUp() override {
        c = PcTestTempDir("setupprof");
        // Stops before the mkdir calls, which with an empty prefix would work at the root of the
        // host.
        ASSERT_FALSE(c.empty());
        mkdir((c + "/NIMBRO").c_str(), 0755);
        // Capitals, because the host folder is found under the upper-case form of the DOS name:
        // the setup asks for data\nimbro.ini and the tests put NIMBRO/DATA/NIMBRO.INI there.
        mkdir((c + "/NIMBRO/DATA").c_str(), 0755);
    }
    void TearDown() override {
        // The machine goes first, so that nothing is still using the folder when it is removed.
        Down();
        if (!c.empty()) system(("rm -rf '" + c + "'").c_str());
    }
    // Starts the PC with the environment variables given ("NAME=value"
    // each) and fresh records for target C:\NIMBRO.
    void Boot(std::initializer_list<const char*> vars = {}) {
        // The old machine is taken down before env is rebuilt, because it was given a pointer into
        // that string.
        Down();
        env.clear();
        // Builds a DOS environment block: each string ends in a zero and one more zero closes the
        // list. {"A=1", "B=2"} becomes A=1, zero, B=2, zero, zero.
        for (const char* e : vars) env.append(e).push_back('\0');
        env.push_back('\0');
        PcTestConfig cfg{};
        // Drives are counted from A: as 0, so 2 is C:.
        cfg.drives[2] = c.c_str();
        cfg.environment = env.data();
        pc = new PcTestMachine(&cfg);
        ASSERT_TRUE(pc->ok);
        // Loops that boot once per case rely on this: a value left by the case before cannot pass
        // for one that was read.
        v = SetupBrowserValues{};
        s = SetupState{};
        p = SetupPaths{};
        strcpy(p.sourceDir, "A:\\");
        strcpy(p.targetDir, "C:\\NIMBRO");
    }
    // May be called at any time, also twice: deleting null does nothing, and the pointer is
    // cleared after each deletion.
    void Down() {
        delete pc;
        pc = nullptr;
    }
    // Takes a path relative to C: with forward slashes and in the host's spelling, not a DOS path.
    std::string Host(const std::string& rel) const { return c + "/" + rel; }
    void Write(const std::string& rel, const std::string& text) {
        PcTestWriteFile(Host(rel), text);
    }
    std::string Read(const std::string& rel) const { return PcTestReadFile(Host(rel)); }
    bool Exists(const std::string& rel) const { return access(Host(rel).c_str(), F_OK) == 0; }

    // Runs prepare (which boots the PC) and then write in a child process
    // killed at the write's step-th changing DOS call; answers the child's
    // exit code (9 killed, 0 finished and succeeded, 4 failed).
    template <typename Prepare, typename Fn>
    int KilledAt(int step, Prepare prepare, Fn write) {
        // No machine may be running at the fork, or the child would inherit it and start a second
        // beside it.
        Down();
        const pid_t child = fork();
        if (child == 0) {
            prepare();
            // Armed after prepare, so that file changes made while booting do not count as steps
            // of the write.
            PcTestKillAtDosStep(step);
            // Leaves without returning into the test framework. Otherwise the child would carry on
            // with the parent's test and run TearDown on the folder the parent still needs.
            _exit(write() ? 0 : 4);
        }
        int status = 0;
        waitpid(child, &status, 0);
        // A child ended by a signal gives 100, which is none of the expected codes, so a crash
        // cannot pass for a kill or a finished write.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
    }
};

// Builds the expected stored form with the same routine the setup uses. The tests therefore check
// where and when passwords are scrambled, not the scrambling itself.
std::string Scrambled(const char* plain) {
    char b[256];
    snprintf(b, sizeof b, "%s", plain);
    CfgScramblePassword(b);
    return b;
}

bool AllZero(const char* b, size_t n) {
    // Looks at the whole field and not just up to the first zero, since a cleared first byte could
    // leave the rest of a password behind it.
    for (size_t i = 0; i < n; i++)
        if (b[i]) return false;
    return true;
}

// A profile as an installation leaves it, with a section and keys the
// setup does not know.
std::string StoredProfile() {
    // Values such as maxmail=250 and CommPort=2 differ from the defaults 100 and 1, so a key that
    // is skipped shows up. Some flags are spelled oddly on purpose: keyboard=ON reads as off,
    // while mono=none and imageinhibit=yes on read as on.
    return "; kept\r\n"
           "[Nimbro]\r\n"
           "proxyserver=proxy.test:8080\r\nhomepage=http://home.test/\r\nsmtpserver=smtp.test\r\n"
           "timezone=-0500\r\nmailaddress=me@nimbro.test\r\npop3server=pop.test\r\n"
           "pop3userid=me\r\npop3passwd=" +
           Scrambled("pop secret") + "\r\ndialuserid=dialer\r\ndialpasswd=" + Scrambled(" dial=1") +
           "\r\ndialphoneno=0123-45\r\ndnsaddress1=10.0.0.1\r\ndnsaddress2=10.0.0.2\r\n"
           "gwaddress1=10.0.0.254\r\ngwaddress2=\r\nipaddress=10.0.0.9\r\n"
           "subnetmask=255.255.255.0\r\ndomainname=nimbro.test\r\nhelp=file:///c:\\h.htm\r\n"
           "mailfolder=C:\\MAIL\r\ndiskcachefolder=C:\\CACHE\r\nquicklist=C:\\Q.DAT\r\n"
           "hsize=4,3,6,5,7,7,7,0,0,0,0,0,0,0,0,0\r\nmaxmail=250\r\nkeyboard=ON\r\nmono=none\r\n"
           "serverdelete=on\r\nlocalsave=off\r\nimageinhibit=yes on\r\nnimbrodir=c:\\nimbro\r\n"
           "animatedindicator=off\r\njavascript=off\r\njavascriptstacksize=512\r\nquorra=off\r\n"
           "userAgent=Kept/1.0\r\n"
           "[Other]\r\nkept=as it was\r\n"
           "[Modem]\r\nCommPort=2\r\nBps=57600\r\nIOAddr=2f8\r\nIRQ=3\r\nConnectTimeout=70\r\n"
           "InitTimeout=5\r\nHangupTimeout=11\r\nInit=\"AT&F\"\r\nOK=\"OK\"\r\nDial=\"ATDP\"\r\n"
           "Connect=\"CONNECT\"\r\nEscape=\"~+++~\"\r\nHangup=\"~ATH~\"\r\nDCDAlwaysOn=1\r\n"
           "[Install]\r\nSourceDir=A:\\\r\nTargetDir=C:\\NIMBRO\r\nConnection=LAN\r\n"
           "NumofDisk=3\r\nModule=standard\r\n";
}

using Profile = SetupProfileTest;

// The table fixes the rules for a line. Blanks may come before the key, and blanks, tabs and
// equals signs, also several, part it from the value. The key must match in case and in full, so
// mypop3server and pop3serverx are both refused, and so is a key with nothing after it.
TEST(SetupFindKey, MatchesTheKeyAtTheStartOfALineOnly) {
    struct Case {
        const char* line;
        const char* key;
        const char* value;  // null: not found
    } cases[] = {
        {"pop3server=pop.test", "pop3server", "pop.test"},
        {"  \tpop3server = pop.test\r\n", "pop3server", "pop.test"},
        {"pop3server\t==\t pop.test\n", "pop3server", "pop.test"},
        {"SourceDir C:\\SRC", "SourceDir", "C:\\SRC"},
        {"pop3server=", "pop3server", ""},
        {"pop3server=with blank ", "pop3server", "with blank "},
        {"mypop3server=evil.test", "pop3server", nullptr},
        {"pop3serverx=evil.test", "pop3server", nullptr},
        {"x pop3server=evil.test", "pop3server", nullptr},
        {"pop3server", "pop3server", nullptr},
        {"#pop3server=old.test", "pop3server", nullptr},
        {";pop3server=old.test", "pop3server", nullptr},
        {"pop3server=a=b", "pop3server", nullptr},  // a value still holding "="
        {"Pop3server=pop.test", "pop3server", nullptr},
    };
    for (const Case& k : cases) {
        // The filler shows that a value was really stored: for "pop3server=" the buffer must
        // become empty, not stay as it was.
        char value[64] = "untouched";
        const int found = SetupFindKey(k.line, k.key, value, sizeof value);
        EXPECT_EQ(found, k.value != nullptr) << k.line;
        if (k.value) {
            EXPECT_STREQ(value, k.value) << k.line;
        }
    }
    // Cut to the room given.
    char small[4];
    // Four bytes hold three characters and the zero. A cut value still counts as found.
    EXPECT_EQ(SetupFindKey("key=abcdef", "key", small, sizeof small), 1);
    EXPECT_STREQ(small, "abc");
}

// Reads through LW_INI with the overwrite flag clear. Init and Dial lose their quotes, while OK,
// Connect, Escape and Hangup come back with theirs.
TEST_F(Profile, StoredProfileIsReadKeyByKey) {
    Write("NIMBRO/DATA/NIMBRO.INI", StoredProfile());
    Boot({"LW_INI=C:\\NIMBRO\\DATA\\NIMBRO.INI"});
    EXPECT_EQ(SetupReadBrowserProfile(&v, &s, &p, 0), 1);
    // The pairs point into the records, so the table shows what the read has just put there.
    const std::pair<const char*, const char*> texts[] = {
        {v.proxyserver, "proxy.test:8080"},
        {v.homepage, "http://home.test/"},
        {v.smtpserver, "smtp.test"},
        {v.timezone, "-0500"},
        {v.mailaddress, "me@nimbro.test"},
        {v.pop3server, "pop.test"},
        {v.pop3userid, "me"},
        {v.pop3passwd, "pop secret"},
        {v.dialuserid, "dialer"},
        {v.dialpasswd, " dial=1"},
        {v.dialphoneno, "0123-45"},
        {v.dnsaddress1, "10.0.0.1"},
        {v.dnsaddress2, "10.0.0.2"},
        {v.gwaddress1, "10.0.0.254"},
        {v.gwaddress2, ""},
        {v.ipaddress, "10.0.0.9"},
        {v.subnetmask, "255.255.255.0"},
        {v.domainname, "nimbro.test"},
        {v.help, "file:///c:\\h.htm"},
        {v.mailfolder, "C:\\MAIL"},
        {v.diskcachefolder, "C:\\CACHE"},
        {v.quicklist, "C:\\Q.DAT"},
        {v.hsize, "4,3,6,5,7,7,7,0,0,0,0,0,0,0,0,0"},
        {s.init, "AT&F"},
        {s.ok, "\"OK\""},
        {s.dial, "ATDP"},
        {s.connect, "\"CONNECT\""},
        {s.escape, "\"~+++~\""},
        {s.hangup, "\"~ATH~\""},
        {s.connection, "LAN"},
    };
    for (const auto& [got, want] : texts) EXPECT_STREQ(got, want) << want;
    // The unary plus makes a plain value of each field. The pair takes its arguments by reference,
    // and a member of a packed record cannot be bound to one.
    const std::pair<uint32_t, uint32_t> numbers[] = {
        {+v.maxmail, 250},
        {+v.javascriptstacksize, 512},
        {+v.keyboard, 0},
        {+v.mono, 1},
        {+v.serverdelete, 1},
        {+v.localsave, 0},
        {+v.imageinhibit, 1},
        {+v.animatedindicator, 0},
        {+v.javascript, 0},
        {+v.quorra, 0},
        {+s.port, 2},
        {+s.rate, 57600},
        {+s.ioAddr, 0x2F8},
        {+s.irq, 3},
        {+s.connectTimeout, 70},
        {+s.initTimeout, 5},
        {+s.hangupTimeout, 11},
        {+s.dcdAlwaysOn, 1},
        {+p.numDisks, 3},
        {+p.module, 0},
    };
    int i = 0;
    for (const auto& [got, want] : numbers) EXPECT_EQ(got, want) << "number " << i++;
}

// Without LW_INI and without a file in the target the answer is 0, yet the records are complete.
// The file and folder defaults show the target C:\NIMBRO in lower case.
TEST_F(Profile, MissingProfileGivesTheDefaults) {
    Boot();
    EXPECT_EQ(SetupReadBrowserProfile(&v, &s, &p, 0), 0);
    const std::pair<const char*, const char*> texts[] = {
        {v.proxyserver, ""},
        {v.pop3passwd, ""},
        {v.timezone, "+0900"},
        {v.homepage, "file:///c:\\nimbro\\html\\help.htm"},
        {v.help, "file:///c:\\nimbro\\html\\help.htm"},
        {v.mailfolder, "c:\\nimbro\\mailbox"},
        {v.diskcachefolder, "c:\\nimbro\\cache"},
        {v.quicklist, "c:\\nimbro\\data\\quick.dat"},
        {v.hsize, "1,2,2,3,4,5,5,5,6,7,7,8,9,10,10,10"},
        {s.init, "ATZ"},
        {s.ok, "OK"},
        {s.dial, "ATDT"},
        {s.connect, "CONNECT"},
        {s.escape, "~+++~"},
        {s.hangup, "~ATH~"},
        {s.connection, "LAN"},
    };
    for (const auto& [got, want] : texts) EXPECT_STREQ(got, want) << want;
    // Port 1, address 3F8 and interrupt 4 belong together, so a default port and its default
    // resources agree. The module default is the text Professional, hence 1.
    const std::pair<uint32_t, uint32_t> numbers[] = {
        {+v.maxmail, 100},
        {+v.javascriptstacksize, 1024},
        {+v.keyboard, 1},
        {+v.mono, 0},
        {+v.serverdelete, 0},
        {+v.localsave, 0},
        {+v.imageinhibit, 0},
        {+v.animatedindicator, 1},
        {+v.javascript, 1},
        {+v.quorra, 1},
        {+s.port, 1},
        {+s.rate, 38400},
        {+s.ioAddr, 0x3F8},
        {+s.irq, 4},
        {+s.connectTimeout, 60},
        {+s.initTimeout, 4},
        {+s.hangupTimeout, 10},
        {+s.dcdAlwaysOn, 0},
        {+p.numDisks, 2},
        {+p.module, 1},
    };
    int i = 0;
    for (const auto& [got, want] : numbers) EXPECT_EQ(got, want) << "number " << i++;
}

// A key without a value is treated in two ways here: homepage and mailfolder are filled from the
// target, while an empty Module is taken as it stands and gives 0.
TEST_F(Profile, EmptyValuesTakeTheInstallationsFilesAndModuleIsReadWithoutCase) {
    // The whole word must match, so "Pro" gives 0, but its case does not matter.
    const struct {
        const char* module;
        uint32_t full;
    } modules[] = {{"Professional", 1}, {"PROFESSIONAL", 1}, {"professional", 1},
                   {"Standard", 0},     {"Pro", 0},          {"", 0}};
    mkdir(Host("NQ").c_str(), 0755);
    mkdir(Host("NQ/DIR").c_str(), 0755);
    mkdir(Host("NQ/DIR/DATA").c_str(), 0755);
    for (const auto& m : modules) {
        Write("NQ/DIR/DATA/NIMBRO.INI", std::string("[Nimbro]\r\nhomepage=\r\nmailfolder=\r\n"
                                                    "[Install]\r\nModule=") +
                                            m.module + "\r\n");
        Boot();
        // A target in mixed case still finds the host folder NQ/DIR, and the values built from it
        // come out in lower case.
        strcpy(p.targetDir, "C:\\NQ\\Dir");
        // The overwrite flag makes the target's own file the one that is read.
        EXPECT_EQ(SetupReadBrowserProfile(&v, &s, &p, 1), 1);
        EXPECT_EQ(+p.module, m.full) << +m.module;
        EXPECT_STREQ(v.homepage, "file:///c:\\nq\\dir\\html\\help.htm");
        EXPECT_STREQ(v.mailfolder, "c:\\nq\\dir\\mailbox");
    }
}

// Shift-JIS directory names: a second byte 5Ch is no separator and second
// bytes are never lower-cased.
TEST_F(Profile, DoubleByteDirectoryNames) {
    // The tables are global to the process. They are set before the first path is built and put
    // back at the end of the test, so that other tests do not run with them.
    VuSetDbcsTables("\x81\x9F\xE0\xFC", nullptr, nullptr);
    mkdir(Host("\x95\x5C").c_str(), 0755);
    mkdir(Host("\x95\x5C/DATA").c_str(), 0755);
    Write("\x95\x5C/DATA/NIMBRO.INI", "[Nimbro]\r\nproxyserver=found\r\n");
    const struct {
        const char* target;
        const char* homepage;
    } cases[] = {
        {"C:\\\x95\x5C", "file:///c:\\\x95\x5C\\html\\help.htm"},
        {"C:\\\x83\x41X", "file:///c:\\\x83\x41x\\html\\help.htm"},
    };
    // In the first target the last byte has the value of a backslash but belongs to a character,
    // so a separator must still follow it. In the second, the 41h after 83h is a second byte and
    // stays, while the single-byte X after it becomes x.
    for (const auto& k : cases) {
        Boot();
        strcpy(p.targetDir, k.target);
        SetupReadBrowserProfile(&v, &s, &p, 1);
        EXPECT_STREQ(v.homepage, k.homepage) << k.target;
    }
    EXPECT_STREQ(v.proxyserver, "");  // the second target has no profile
    Boot();
    strcpy(p.targetDir, cases[0].target);
    EXPECT_EQ(SetupReadBrowserProfile(&v, &s, &p, 1), 1);
    EXPECT_STREQ(v.proxyserver, "found");
    // The same rules hold on the way out: nimbrodir is lowered and the directory's double-byte
    // character survives.
    s.mode = SETUP_MODE_OVERWRITE;
    ASSERT_EQ(SetupWriteBrowserProfile(&v, &s, &p), 1);
    EXPECT_NE(Read("\x95\x5C/DATA/NIMBRO.INI").find("nimbrodir=c:\\\x95\x5C\r\n"),
              std::string::npos);
    VuSetDbcsTables(nullptr, nullptr, nullptr);
}

// Which file is read and which written, by run mode, overwrite flag and
// LW_INI.
TEST_F(Profile, ProfileLocationsByMode) {
    // Reading depends on the overwrite flag and writing on the mode, so the two can name different
    // files: a new installation with LW_INI set takes its values from that file and stores them in
    // the target.
    const struct {
        uint32_t mode;
        int overwrite;
        bool env;
        const char* read;  // "ENV" the file LW_INI names, "TGT" the target's
        const char* written;
    } cases[] = {
        {SETUP_MODE_RECONFIGURE, 0, true, "ENV", "ENV"},
        {SETUP_MODE_RECONFIGURE, 0, false, "TGT", "TGT"},
        {SETUP_MODE_NEW, 0, true, "ENV", "TGT"},
        {SETUP_MODE_OVERWRITE, 1, true, "TGT", "TGT"},
        {SETUP_MODE_NEW, 0, false, "TGT", "TGT"},
    };
    for (const auto& k : cases) {
        // Both files are renewed for each case, because the case before has written to one of
        // them. Their different proxy names tell which one was read.
        Write("ENV.INI", "[Nimbro]\r\nproxyserver=from.env\r\n");
        Write("NIMBRO/DATA/NIMBRO.INI", "[Nimbro]\r\nproxyserver=from.target\r\n");
        if (k.env)
            Boot({"LW_INI=C:\\ENV.INI"});
        else
            Boot();
        s.mode = k.mode;
        ASSERT_EQ(SetupReadBrowserProfile(&v, &s, &p, k.overwrite), 1);
        const std::string read = v.proxyserver;
        EXPECT_EQ(read, strcmp(k.read, "ENV") == 0 ? "from.env" : "from.target") << +k.mode;
        strcpy(v.proxyserver, "written.test");
        ASSERT_EQ(SetupWriteBrowserProfile(&v, &s, &p), 1);
        const bool toEnv = strcmp(k.written, "ENV") == 0;
        // Both files are checked, so a write that reached the right file and the other one as well
        // would fail too.
        EXPECT_EQ(Read("ENV.INI").find("written.test") != std::string::npos, toEnv) << +k.mode;
        EXPECT_EQ(Read("NIMBRO/DATA/NIMBRO.INI").find("written.test") != std::string::npos, !toEnv)
            << k.mode;
    }
}

// What a fresh installation writes, byte for byte; the passwords are
// stored scrambled and no longer held in clear; the browser's own reader
// takes the file.
TEST_F(Profile, FreshProfileIsWrittenByteForByte) {
    Boot();
    // The answer 0 is expected, since there is no file yet; the call is made for the defaults it
    // leaves in the records.
    ASSERT_EQ(SetupReadBrowserProfile(&v, &s, &p, 0), 0);
    strcpy(v.pop3server, "pop.test");
    strcpy(v.pop3passwd, "pop secret");
    strcpy(v.dialpasswd, "~dial pass");
    strcpy(v.dnsaddress1, "192.168.1.1");
    strcpy(v.mailaddress, "me@nimbro.test");
    // Only the port is changed. The expected address 3e8 and interrupt 4 must therefore come from
    // the table of standard ports, not from the 3F8 read as default.
    s.port = 3;
    strcpy(s.init, "AT&F");
    strcpy(s.connection, "LAN");
    ASSERT_EQ(SetupWriteBrowserProfile(&v, &s, &p), 1);
    // The fields are wiped by a write that succeeded; the failing case has its own test.
    EXPECT_TRUE(AllZero(v.pop3passwd, sizeof v.pop3passwd));
    EXPECT_TRUE(AllZero(v.dialpasswd, sizeof v.dialpasswd));
    // The order of the keys is the order of the calls in WriteAll, so moving a line there changes
    // this text. TargetDir keeps its capitals while nimbrodir is lowered, and Init and Dial are in
    // quotes while OK is not.
    const std::string want =
        "[Nimbro]\r\nproxyserver=\r\nhomepage=file:///c:\\nimbro\\html\\help.htm\r\n"
        "smtpserver=\r\ntimezone=+0900\r\nmailaddress=me@nimbro.test\r\npop3server=pop.test\r\n"
        "pop3userid=\r\npop3passwd=" +
        Scrambled("pop secret") + "\r\ndialuserid=\r\ndialpasswd=" + Scrambled("~dial pass") +
        "\r\ndialphoneno=\r\ndnsaddress1=192.168.1.1\r\ndnsaddress2=\r\ngwaddress1=\r\n"
        "gwaddress2=\r\nipaddress=\r\nsubnetmask=\r\ndomainname=\r\n"
        "help=file:///c:\\nimbro\\html\\help.htm\r\nmailfolder=c:\\nimbro\\mailbox\r\n"
        "diskcachefolder=c:\\nimbro\\cache\r\nquicklist=c:\\nimbro\\data\\quick.dat\r\n"
        "hsize=1,2,2,3,4,5,5,5,6,7,7,8,9,10,10,10\r\nmaxmail=100\r\nkeyboard=on\r\nmono=off\r\n"
        "serverdelete=off\r\nlocalsave=off\r\nimageinhibit=off\r\nnimbrodir=c:\\nimbro\r\n"
        "animatedindicator=on\r\njavascript=on\r\njavascriptstacksize=1024\r\nquorra=on\r\n"
        "[Modem]\r\nCommPort=3\r\nBps=38400\r\nIOAddr=3e8\r\nIRQ=4\r\nConnectTimeout=60\r\n"
        "InitTimeout=4\r\nHangupTimeout=10\r\nInit=\"AT&F\"\r\nOK=OK\r\nDial=\"ATDT\"\r\n"
        "Connect=CONNECT\r\nEscape=~+++~\r\nHangup=~ATH~\r\nDCDAlwaysOn=0\r\n"
        "[Install]\r\nSourceDir=A:\\\r\nTargetDir=C:\\NIMBRO\r\nConnection=LAN\r\n"
        "NumofDisk=2\r\nModule=Professional\r\n";
    const std::string got = Read("NIMBRO/DATA/NIMBRO.INI");
    EXPECT_EQ(got, want);
    // A file that matches byte for byte must also mean the same to its reader: the passwords come
    // back in clear, the address as a number and Init without quotes.
    ASSERT_TRUE(CfgReadSettingsFromText(got.data(), got.size()));
    EXPECT_STREQ(g_Settings.pop3passwd, "pop secret");
    EXPECT_STREQ(g_Settings.dialpasswd, "~dial pass");
    EXPECT_STREQ(g_Settings.homepage, "file:///c:\\nimbro\\html\\help.htm");
    EXPECT_EQ(g_Settings.IOAddr, 0x3E8);
    EXPECT_STREQ(g_Settings.Init, "AT&F");
    // The settings read are global, so they are released before another test runs.
    CfgFreeSettings();
}

// Writing into a stored profile keeps every line the setup does not
// write; the port's address and interrupt are always the port's own.
TEST_F(Profile, WriteKeepsOtherLinesAndTakesThePortsStandardResources) {
    const struct {
        uint32_t port;
        const char* ioAddr;
        uint32_t irq;
    } ports[] = {{1, "3f8", 4}, {2, "2f8", 3}, {3, "3e8", 4}, {4, "2e8", 3}};
    for (const auto& k : ports) {
        Write("NIMBRO/DATA/NIMBRO.INI",
              StoredProfile() + "[Modem]\r\n");  // a second section of the name is not touched
        Boot();
        s.mode = SETUP_MODE_OVERWRITE;
        ASSERT_EQ(SetupReadBrowserProfile(&v, &s, &p, 1), 1);
        s.port = k.port;
        // An address and an interrupt that no standard port has. If either were written, the
        // search for the port's own pair below would fail.
        s.ioAddr = 0x123;
        s.irq = 9;
        ASSERT_EQ(SetupWriteBrowserProfile(&v, &s, &p), 1);
        // Values are kept by meaning and not by spelling: the stored keyboard=ON was read as off
        // and mono=none as on, so they are written as off and on.
        const std::string got = Read("NIMBRO/DATA/NIMBRO.INI");
        // The comment line must still stand directly before its section, so its place is checked
        // along with its text.
        EXPECT_NE(got.find("; kept\r\n[Nimbro]\r\n"), std::string::npos);
        EXPECT_NE(got.find("[Other]\r\nkept=as it was\r\n"), std::string::npos);
        EXPECT_NE(got.find("userAgent=Kept/1.0\r\n"), std::string::npos);
        EXPECT_NE(got.find(std::string("IOAddr=") + +k.ioAddr +
                           "\r\nIRQ=" + std::to_string(+k.irq) + "\r\n"),
                  std::string::npos)
            << k.port;
        // The values read come back as they were.
        EXPECT_NE(got.find("keyboard=off\r\nmono=on\r\n"), std::string::npos);
        EXPECT_NE(got.find("pop3passwd=" + Scrambled("pop secret") + "\r\n"), std::string::npos);
        // OK was read with its quotes and written without adding any, so it has one pair, just
        // like Init, whose quotes were taken off and put back.
        EXPECT_NE(got.find("Init=\"AT&F\"\r\nOK=\"OK\"\r\nDial=\"ATDP\"\r\n"), std::string::npos);
        // The profile said "standard". Only 0 or 1 is held in between, so the word comes back in
        // the setup's own spelling.
        EXPECT_NE(got.find("Module=Standard\r\n"), std::string::npos);
    }
}

// A write that cannot be made answers 0, leaves nothing behind and still
// clears the passwords.
TEST_F(Profile, FailedWritesAnswerZero) {
    Boot();
    // No such folder exists on the drive, so the profile cannot be created there.
    strcpy(p.targetDir, "C:\\MISSING");
    strcpy(v.pop3passwd, "pop secret");
    strcpy(v.dialpasswd, "dial secret");
    EXPECT_EQ(SetupWriteBrowserProfile(&v, &s, &p), 0);
    EXPECT_TRUE(AllZero(v.pop3passwd, sizeof v.pop3passwd));
    EXPECT_TRUE(AllZero(v.dialpasswd, sizeof v.dialpasswd));
    EXPECT_EQ(SetupWriteWindowProfile(&s, &p), 0);
    // The setup does not create the missing folder to make the write succeed.
    EXPECT_FALSE(Exists("MISSING"));
}

// Killed at each step of the write, the profile then opens with the old
// values or the new ones, never without them.
TEST_F(Profile, KilledAtEachStepOfTheWriteLeavesOldOrNew) {
    const std::string old = StoredProfile();
    std::string newText;
    // Each pass kills the write one step later. The first pass whose child finishes by itself has
    // gone beyond the last step and ends the loop; the limit of 100 stops a write that does not
    // end.
    for (int step = 1;; ++step) {
        ASSERT_LT(step, 100);
        // The pass before may have left the new profile, so the old one is put back each time.
        Write("NIMBRO/DATA/NIMBRO.INI", old);
        const int rc = KilledAt(
            step, [&] { Boot(); },
            [&] {
                s.mode = SETUP_MODE_OVERWRITE;
                // A failed read ends the child with code 4, which the check on rc refuses, so it
                // cannot be taken for a finished write.
                if (!SetupReadBrowserProfile(&v, &s, &p, 1)) return false;
                strcpy(v.proxyserver, "new.test");
                strcpy(v.pop3passwd, "new secret");
                return SetupWriteBrowserProfile(&v, &s, &p) == 1;
            });
        ASSERT_TRUE(rc == 0 || rc == 9) << "step " << step << " rc " << rc;
        // The profile is judged through a newly started PC and the setup's own reader, because the
        // promise is about what opens afterwards and not about the files lying in the folder.
        Boot();
        s.mode = SETUP_MODE_OVERWRITE;
        ASSERT_EQ(SetupReadBrowserProfile(&v, &s, &p, 1), 1) << step;
        const std::string proxy = v.proxyserver, pass = v.pop3passwd;
        // The proxy and the password must be of the same age. One new and one old value would mean
        // that a half-written profile was opened.
        if (proxy == "new.test") {
            EXPECT_EQ(pass, "new secret") << step;
        } else {
            EXPECT_EQ(proxy, "proxy.test:8080") << step;
            EXPECT_EQ(pass, "pop secret") << step;
        }
        // Neither value was changed by the write, and the disk count stands in the last section,
        // so a file cut off on the way would show: its default is 2, not 3.
        EXPECT_STREQ(v.mailaddress, "me@nimbro.test") << step;
        EXPECT_EQ(+p.numDisks, 3u) << step;
        if (rc == 0) {
            EXPECT_EQ(proxy, "new.test");
            // A write that finished within three steps would mean that the kills hardly tested
            // anything.
            EXPECT_GT(step, 3);
            break;
        }
    }
}

// The window-system profile lies in the same directory: opening it after a
// write of the browser profile was stopped at any step (as the next start
// of the window system does first) leaves the browser profile's old or new
// values, never none.
TEST_F(Profile, KilledWriteSurvivesTheWindowProfileOpenedNext) {
    // A small profile of known content. It is compared byte for byte at the end of each pass, to
    // show that opening it changes nothing.
    const std::string mvu = "[VU_ControlPanel]\r\ncxScreen=640\r\n";
    for (int step = 1;; ++step) {
        ASSERT_LT(step, 100);
        Write("NIMBRO/DATA/NIMBRO.INI", StoredProfile());
        Write("NIMBRO/DATA/MICROVU.INI", mvu);
        const int rc = KilledAt(
            step, [&] { Boot(); },
            [&] {
                // The child writes just the browser profile, so the window-system profile has no
                // part in the stopped write.
                s.mode = SETUP_MODE_OVERWRITE;
                if (!SetupReadBrowserProfile(&v, &s, &p, 1)) return false;
                strcpy(v.proxyserver, "new.test");
                return SetupWriteBrowserProfile(&v, &s, &p) == 1;
            });
        ASSERT_TRUE(rc == 0 || rc == 9) << "step " << step << " rc " << rc;
        Boot();
        // Opened before the browser profile on purpose: whatever this open does in the shared
        // directory must not cost the other profile its content.
        ProfileHandle* h = VuOpenProfile(nullptr, "C:\\NIMBRO\\DATA\\MICROVU.INI");
        ASSERT_NE(h, nullptr) << step;
        char width[8] = "";
        VuQueryProfileString(h, "VU_ControlPanel", "cxScreen", "", width, sizeof width);
        EXPECT_STREQ(width, "640") << step;
        VuCloseProfile(h);
        s.mode = SETUP_MODE_OVERWRITE;
        // The answer must be 1, since a lost profile would otherwise pass unnoticed as a set of
        // defaults.
        ASSERT_EQ(SetupReadBrowserProfile(&v, &s, &p, 1), 1) << step;
        const std::string proxy = v.proxyserver;
        EXPECT_TRUE(proxy == "new.test" || proxy == "proxy.test:8080") << step << " " << proxy;
        EXPECT_STREQ(v.mailaddress, "me@nimbro.test") << step;
        EXPECT_EQ(Read("NIMBRO/DATA/MICROVU.INI"), mvu) << step;
        if (rc == 0) {
            EXPECT_EQ(proxy, "new.test");
            break;
        }
    }
}

// A migration reads the earlier installation's profile line by line after
// the target's: its values win, keys it lacks keep the values read before.
TEST_F(Profile, EarlierProfileOverridesWhenMigrating) {
    mkdir(Host("OLD").c_str(), 0755);
    mkdir(Host("OLD/DATA").c_str(), 0755);
    Write("OLD/DATA/NIMBRO.INI",
          "# an earlier version's profile\n"
          "mypop3server=evil.test\n"
          "pop3server   pop.old\n"
          ";pop3userid=commented\n"
          "pop3userid\t= olduser\r\n"
          "pop3passwd=" +
              Scrambled(" =old pass") +
              "\r\n"
              "smtpserver=bad=value\r\n"
              // A password's "=" must follow its key directly.
              "dialpasswd =" +
              Scrambled("spaced") +
              "\r\n"
              "dnsaddress1 = 10.1.1.1\r\n"
              "modem=C:\\OLD\\DATA\\MODEM.INI\r\n"
              "maxmail=300\r\n"
              "keyboard=off\r\n"
              "mono=  on\r\n"
              "imageinhibit=ON\r\n"
              "timezone=+0100\x1A"
              "proxyserver=after.eof\r\n");
    Write("NIMBRO/DATA/NIMBRO.INI", StoredProfile());
    Boot({"LW_INI=C:\\NIMBRO\\DATA\\NIMBRO.INI"});
    // The mode makes SetupReadBrowserProfile go on to the earlier profile in oldDir after it has
    // read the current one.
    s.mode = SETUP_MODE_MIGRATE;
    strcpy(p.oldDir, "C:\\OLD");
    // The 1 stands for the current profile named by LW_INI.
    EXPECT_EQ(SetupReadBrowserProfile(&v, &s, &p, 0), 1);
    const std::pair<const char*, const char*> texts[] = {
        {v.pop3server, "pop.old"},    {v.pop3userid, "olduser"},
        {v.pop3passwd, " =old pass"}, {v.smtpserver, "smtp.test"},
        {v.dnsaddress1, "10.1.1.1"},  {v.modemFile, "C:\\OLD\\DATA\\MODEM.INI"},
        {v.timezone, "+0100"},        {v.proxyserver, "proxy.test:8080"},
        {v.dialpasswd, " dial=1"},    {v.homepage, "http://home.test/"},
    };
    for (const auto& [got, want] : texts) EXPECT_STREQ(got, want) << want;
    EXPECT_EQ(+v.maxmail, 300u);
    EXPECT_EQ(+v.keyboard, 0u);
    EXPECT_EQ(+v.mono, 1u);
    // The stored profile had this flag on. ON in capitals reads as off, so the earlier file's
    // value does replace it.
    EXPECT_EQ(+v.imageinhibit, 0u);
    EXPECT_EQ(+v.serverdelete, 1u);  // not in the earlier file
}

TEST_F(Profile, MissingEarlierProfileSetsTheDefaults) {
    Write("NIMBRO/DATA/NIMBRO.INI", StoredProfile());
    Boot({"LW_INI=C:\\NIMBRO\\DATA\\NIMBRO.INI"});
    // The mode is not set to a migration, so the first call leaves the stored values in place and
    // the earlier profile's reader can be tried by itself.
    strcpy(p.oldDir, "C:\\GONE");
    ASSERT_EQ(SetupReadBrowserProfile(&v, &s, &p, 0), 1);
    // A missing file is not the same as missing keys: it puts defaults over values already read,
    // such as the home page, but leaves the proxy alone. modemFile keeps the target's capitals,
    // unlike the folders.
    EXPECT_EQ(SetupReadOldBrowserProfile(&v, &s, &p), 0);
    const std::pair<const char*, const char*> texts[] = {
        {v.homepage, "file:///c:\\nimbro\\html\\help.htm"},
        {v.help, "file:///c:\\nimbro\\html\\help.htm"},
        {v.timezone, "+0900"},
        {v.quicklist, "c:\\nimbro\\data\\quick.dat"},
        {v.mailfolder, "c:\\nimbro\\mailbox"},
        {v.diskcachefolder, "c:\\nimbro\\cache"},
        {v.modemFile, "C:\\NIMBRO\\data\\modem.ini"},
        {v.hsize, "1,2,2,3,4,5,5,5,6,7,7,8,9,10,10,10"},
        {v.proxyserver, "proxy.test:8080"},  // not among the defaults
    };
    for (const auto& [got, want] : texts) EXPECT_STREQ(got, want) << want;
    EXPECT_EQ(+v.keyboard, 1u);
    // One sum stands for four flags, each of which must be off.
    EXPECT_EQ(+v.mono + +v.serverdelete + +v.localsave + +v.imageinhibit, 0u);
    EXPECT_EQ(+v.maxmail, 100u);
}

// Two more files of the earlier installation, each with lines that look like a known key and must
// not be taken for it: myInit in one, a commented Connection in the other.
TEST_F(Profile, EarlierModemFileAndInstallationFile) {
    mkdir(Host("OLD").c_str(), 0755);
    mkdir(Host("OLD/DATA").c_str(), 0755);
    Write("OLD/DATA/MODEM.INI",
          "; modem\r\nCommPort = 4\r\nBps=19200\r\nInit=\"AT&F1\"\r\nDial=ATDP\r\n"
          "myInit=\"evil\"\r\nOK=\"kept\"\r\n");
    Write("OLD/INSTALL.INI",
          "[Install]\r\nVideo=KVA\r\n#Connection=LAN\r\nConnection=\x83\x5F\x83\x43\r\n"
          "SourceDir=A:\\\r\n");
    Boot();
    strcpy(p.oldDir, "C:\\OLD");
    // The two start values are there to be told apart afterwards: init must be replaced by the
    // file, and ok must stay although the file has an OK line.
    strcpy(s.init, "before");
    strcpy(s.ok, "OK");
    EXPECT_EQ(SetupReadOldModemFile(&s, &p), 1);
    EXPECT_EQ(+s.port, 4u);
    EXPECT_EQ(+s.rate, 19200u);
    // The quotes are taken off Init, and Dial is accepted without any.
    EXPECT_STREQ(s.init, "AT&F1");
    EXPECT_STREQ(s.dial, "ATDP");
    EXPECT_STREQ(s.ok, "OK");
    EXPECT_EQ(SetupReadInstallFile("C:\\OLD\\INSTALL.INI", &p), 1);
    EXPECT_STREQ(p.video, "KVA");
    // The double-byte name arrives with its bytes unchanged.
    EXPECT_STREQ(p.connection, "\x83\x5F\x83\x43");
    strcpy(p.oldDir, "C:\\GONE");
    EXPECT_EQ(SetupReadOldModemFile(&s, &p), 0);
    EXPECT_EQ(SetupReadInstallFile("C:\\GONE\\INSTALL.INI", &p), 0);
    // A missing file answers 0 and leaves what was read before.
    EXPECT_STREQ(p.video, "KVA");
}

// A line longer than any buffer is read whole and its value cut to the
// field.
TEST_F(Profile, LongLinesAreCutToTheField) {
    mkdir(Host("OLD").c_str(), 0755);
    Write("OLD/INSTALL.INI", "Video=" + std::string(1000, 'V') + "\r\nConnection=LAN\r\n");
    Boot();
    EXPECT_EQ(SetupReadInstallFile("C:\\OLD\\INSTALL.INI", &p), 1);
    // Fifteen characters and the zero fill the field. The next line is still found, so the long
    // one was passed over as a whole.
    EXPECT_EQ(std::string(p.video), std::string(15, 'V'));
    EXPECT_STREQ(p.connection, "LAN");
}

using WinProfile = SetupProfileTest;

// The first two lines of the dictionary profile as the setup writes it. They end in a bare LF,
// unlike the CR LF of the other profiles.
const char kHead[] = "Profile for MicroVU FEP\nDESCRIPTION=\"MicroVU Dictionaries\"\n";

// The stored driver name and the one the wizard shows are different texts. The comparison minds
// the case, so "vesa" falls back to VGA like a name that is not known.
TEST_F(WinProfile, ControlPanelKeysAndDriverNames) {
    const struct {
        const char* stored;  // null: no VideoDriver key
        const char* wizard;
    } drivers[] = {{"VESA", "SVGA(VESA)"}, {"CT", "CT(MinibookM7)"}, {"KVA", "KVA"},
                   {"VGA", "VGA"},         {"vesa", "VGA"},          {"OTHER", "VGA"},
                   {nullptr, "VGA"}};
    for (const auto& d : drivers) {
        std::string text = "[VU_ControlPanel]\r\ncxScreen=800\r\ncyScreen=600\r\n";
        if (d.stored) text += std::string("VideoDriver=") + d.stored + "\r\n";
        Write("MVU.INI", text);
        Boot({"MVU_INI=C:\\MVU.INI"});
        EXPECT_EQ(SetupReadWindowProfile(&s, &p), 1);
        EXPECT_STREQ(s.video, d.wizard) << (d.stored ? d.stored : "none");
        EXPECT_EQ(+s.screenWidth, 800);
        EXPECT_EQ(+s.screenHeight, 600);
        // There is no DictionaryProfile key in this file, so there is no directory to take.
        EXPECT_STREQ(s.dictDir, "");
    }
    // A migration leaves the driver to the installation file.
    Boot({"MVU_INI=C:\\MVU.INI"});
    mkdir(Host("OLD").c_str(), 0755);
    mkdir(Host("OLD/DATA").c_str(), 0755);
    Write("OLD/DATA/MICROVU.INI", "[VU_ControlPanel]\r\nVideoDriver=KVA\r\ncxScreen=1024\r\n");
    s.mode = SETUP_MODE_MIGRATE;
    strcpy(p.oldDir, "C:\\OLD");
    // The earlier profile names KVA, yet the value set here must survive the read.
    strcpy(s.video, "SVGA(VESA)");
    EXPECT_EQ(SetupReadWindowProfile(&s, &p), 1);
    EXPECT_STREQ(s.video, "SVGA(VESA)");
    EXPECT_EQ(+s.screenWidth, 1024);
    // The earlier file has a width but no height, so the height is the default.
    EXPECT_EQ(+s.screenHeight, 480);
}

TEST_F(WinProfile, WhichFileIsReadByMode) {
    // The three files differ in their width, so the number read tells which file was used.
    Write("MVU.INI", "[VU_ControlPanel]\r\ncxScreen=1\r\n");
    Write("NIMBRO/DATA/MICROVU.INI", "[VU_ControlPanel]\r\ncxScreen=2\r\n");
    mkdir(Host("OLD").c_str(), 0755);
    mkdir(Host("OLD/DATA").c_str(), 0755);
    Write("OLD/DATA/MICROVU.INI", "[VU_ControlPanel]\r\ncxScreen=3\r\n");
    // An overwrite ignores MVU_INI and a migration goes to oldDir. In the other modes the variable
    // decides, and without it the target's file is read.
    const struct {
        uint32_t mode;
        bool env;
        int width;
    } cases[] = {{SETUP_MODE_NEW, true, 1},
                 {SETUP_MODE_RECONFIGURE, true, 1},
                 {SETUP_MODE_NEW, false, 2},
                 {SETUP_MODE_OVERWRITE, true, 2},
                 {SETUP_MODE_MIGRATE, true, 3}};
    for (const auto& k : cases) {
        if (k.env)
            Boot({"MVU_INI=C:\\MVU.INI"});
        else
            Boot();
        s.mode = k.mode;
        strcpy(p.oldDir, "C:\\OLD");
        EXPECT_EQ(SetupReadWindowProfile(&s, &p), 1);
        EXPECT_EQ(+s.screenWidth, k.width) << +k.mode;
    }
}

TEST_F(WinProfile, MissingProfileGivesVgaAt640By480) {
    Boot({"MVU_INI=C:\\NONE.INI"});
    // A directory left from before must be cleared, or the wizard would offer one that no profile
    // names.
    strcpy(s.dictDir, "C:\\STALE");
    EXPECT_EQ(SetupReadWindowProfile(&s, &p), 0);
    EXPECT_EQ(+s.screenWidth, 640);
    EXPECT_EQ(+s.screenHeight, 480);
    EXPECT_STREQ(s.video, "VGA");
    EXPECT_STREQ(s.dictDir, "");
}

// The dictionary directory is the last SYS line's directory; a missing
// dictionary profile leaves it empty.
TEST_F(WinProfile, DictionaryDirectoryFromTheDictionaryProfile) {
    // Of two SYS lines the later one wins. A name without a path gives no directory, and a path in
    // a DESCRIPTION line is not looked at.
    const struct {
        const char* profile;  // null: no such file
        const char* dir;
    } cases[] = {
        {"Profile for MicroVU FEP\r\nSYS=\"C:\\DICT\\$ZEKBASE.DCT\"\r\n", "C:\\DICT"},
        {"Profile for MicroVU FEP\r\nSYS=\"C:\\A\\X.DCT\"\r\n* c\r\nSYS=\"D:\\B\\C\\Y.DCT\"\r\n"
         "DESCRIPTION=\"d\"\r\n\x1A",
         "D:\\B\\C"},
        {"Profile for MicroVU FEP\r\nSYS=\"NOPATH.DCT\"\r\n", ""},
        {"Profile for MicroVU FEP\r\nDESCRIPTION=\"C:\\NOT\\SYS.DCT\"\r\n", ""},
        {nullptr, ""},
    };
    for (const auto& k : cases) {
        if (k.profile)
            Write("NIMBRO/DATA/MVUDCT.PRO", k.profile);
        else
            unlink(Host("NIMBRO/DATA/MVUDCT.PRO").c_str());
        Write("MVU.INI", "[VU_ControlPanel]\r\nDictionaryProfile=C:\\NIMBRO\\DATA\\MVUDCT.PRO\r\n");
        Boot({"MVU_INI=C:\\MVU.INI"});
        // The answer concerns the window-system profile, so it is 1 even when the dictionary
        // profile it names is missing.
        EXPECT_EQ(SetupReadWindowProfile(&s, &p), 1);
        EXPECT_STREQ(s.dictDir, k.dir) << (k.profile ? k.profile : "none");
    }
}

// What a fresh installation writes, byte for byte, and the dictionary
// profile the input method then reads.
TEST_F(WinProfile, ControlPanelAndDictionaryProfileWritten) {
    mkdir(Host("DOS").c_str(), 0755);
    Write("DOS/$ZEKBASE.DCT", "base");
    Write("DOS/ZEKSMALL.DCT", "small");
    // Lies beside two wanted dictionaries and must not appear in the profile.
    Write("DOS/OTHER.DCT", "not ours");
    Boot();
    s.screenWidth = 800;
    s.screenHeight = 600;
    strcpy(s.video, "SVGA(VESA)");
    // Mixed case shows which values keep it: ResourcePath and FontPath do, while the dictionary
    // profile's name is written in capitals.
    strcpy(p.targetDir, "C:\\Nimbro");
    // One call writes two files, the window-system profile and the dictionary profile it refers
    // to.
    ASSERT_EQ(SetupWriteWindowProfile(&s, &p), 1);
    EXPECT_EQ(Read("NIMBRO/DATA/MICROVU.INI"),
              "[VU_ControlPanel]\r\ncxScreen=800\r\ncyScreen=600\r\nVideoDriver=VESA\r\n"
              "ResourcePath=C:\\Nimbro\r\nFontPath=C:\\Nimbro\r\n"
              "DictionaryProfile=C:\\NIMBRO\\DATA\\MVUDCT.PRO\r\n");
    const std::string pro = Read("NIMBRO/DATA/MVUDCT.PRO");
    // The directory search's order decides the order of the lines.
    const std::string a = "SYS=\"C:\\DOS\\$ZEKBASE.DCT\"\n", b = "SYS=\"C:\\DOS\\ZEKSMALL.DCT\"\n";
    EXPECT_TRUE(pro == kHead + a + b + "\x1A" || pro == kHead + b + a + "\x1A") << pro;
    DictProfile* d = nullptr;
    // Zero means that the profile was loaded. The reader must find two entries, which also shows
    // that the closing Ctrl-Z is not taken for a line.
    ASSERT_EQ(DictLoadProfile("C:\\NIMBRO\\DATA\\MVUDCT.PRO", &d), 0u);
    ASSERT_TRUE(d);
    EXPECT_STREQ(d->description, "MicroVU Dictionaries");
    ASSERT_EQ(d->count, 2);
    std::string names = std::string(d->entries[0].path) + ";" + d->entries[1].path;
    EXPECT_TRUE(names == "C:\\DOS\\$ZEKBASE.DCT;C:\\DOS\\ZEKSMALL.DCT" ||
                names == "C:\\DOS\\ZEKSMALL.DCT;C:\\DOS\\$ZEKBASE.DCT")
        << names;
    DictFreeProfile(d);
    // What was written reads back the same.
    SetupState again{};
    EXPECT_EQ(SetupReadWindowProfile(&again, &p), 1);
    EXPECT_STREQ(again.video, "SVGA(VESA)");
    EXPECT_STREQ(again.dictDir, "C:\\DOS");
}

// Goes from the wizard's name to the stored one. "VESA" is a stored name and not one of the
// wizard's, so it is written as VGA, like an empty choice.
TEST_F(WinProfile, DriverNamesWritten) {
    const struct {
        const char* wizard;
        const char* stored;
    } drivers[] = {{"SVGA(VESA)", "VESA"},
                   {"CT(MinibookM7)", "CT"},
                   {"KVA", "KVA"},
                   {"VGA", "VGA"},
                   {"", "VGA"},
                   {"VESA", "VGA"}};
    for (const auto& d : drivers) {
        // Booting clears the records but not the drive. From the second case on, the write meets
        // the profile of the case before and must replace its driver.
        Boot();
        strcpy(s.video, d.wizard);
        ASSERT_EQ(SetupWriteWindowProfile(&s, &p), 1);
        EXPECT_NE(
            Read("NIMBRO/DATA/MICROVU.INI").find(std::string("VideoDriver=") + d.stored + "\r\n"),
            std::string::npos)
            << d.wizard;
    }
}

// No dictionary anywhere: no dictionary profile, but the window-system
// profile names it all the same. A reconfiguration writes MVU_INI's file
// and keeps its other lines.
TEST_F(WinProfile, NoDictionaryNoDictionaryProfile) {
    Write("MVU.INI", "[VU_ControlPanel]\r\nCountry=JPN\r\ncxScreen=1\r\n[Other]\r\nx=y\r\n");
    Boot({"MVU_INI=C:\\MVU.INI"});
    s.mode = SETUP_MODE_RECONFIGURE;
    s.screenWidth = 640;
    s.screenHeight = 480;
    strcpy(s.dictDir, "C:\\NODICT");
    ASSERT_EQ(SetupWriteWindowProfile(&s, &p), 1);
    EXPECT_FALSE(Exists("NIMBRO/DATA/MVUDCT.PRO"));
    EXPECT_FALSE(Exists("NIMBRO/DATA/MICROVU.INI"));
    // cxScreen is replaced where it stood. The keys that were missing are added at the end of
    // their section, before [Other], and Country stays.
    EXPECT_EQ(Read("MVU.INI"),
              "[VU_ControlPanel]\r\nCountry=JPN\r\ncxScreen=640\r\ncyScreen=480\r\n"
              "VideoDriver=VGA\r\nResourcePath=C:\\NIMBRO\r\nFontPath=C:\\NIMBRO\r\n"
              "DictionaryProfile=C:\\NIMBRO\\DATA\\MVUDCT.PRO\r\n[Other]\r\nx=y\r\n");
}

// The first of C:\, C:\DOS and the chosen directory that holds any
// dictionary file at all decides: the wanted ones found there are taken (at
// most five), and a place holding only other dictionaries gives none.
TEST_F(WinProfile, FirstPlaceHoldingDictionariesGivesThem) {
    const struct {
        std::vector<const char*> files;  // host paths under C:
        const char* dir;                 // the chosen directory, or null
        std::vector<std::string> found;  // sorted
    } cases[] = {
        {{"ZEKSMALL.DCT", "DOS/$ZEKBASE.DCT"}, nullptr, {"C:\\ZEKSMALL.DCT"}},
        {{"OTHER.DCT", "DOS/ZEKZIPC2.DCT"}, nullptr, {}},
        {{"DOS/OTHER.DCT", "DOS/ZEKZIPC2.DCT"}, nullptr, {"C:\\DOS\\ZEKZIPC2.DCT"}},
        {{"ZEKBASE.TXT", "DOS/ZEKZIPC2.DCT"}, nullptr, {"C:\\DOS\\ZEKZIPC2.DCT"}},
        {{"DICT/$ZEKBASE.DCT", "DICT/ZEKZIPC2.DCT"},
         "C:\\DICT",
         {"C:\\DICT\\$ZEKBASE.DCT", "C:\\DICT\\ZEKZIPC2.DCT"}},
        {{"DICT/$ZEKBASE.DCT"}, nullptr, {}},
        {{"DICT/NOTOURS.DCT", "ZEKBASE.TXT"}, "C:\\DICT", {}},
    };
    for (const auto& k : cases) {
        // Clears the dictionaries of the case before. The star stands outside the quotes so that
        // the shell expands it.
        system(("rm -rf '" + Host("DOS") + "' '" + Host("DICT") + "' '" + Host("") + "'*.DCT")
                   .c_str());
        mkdir(Host("DOS").c_str(), 0755);
        mkdir(Host("DICT").c_str(), 0755);
        for (const char* f : k.files) Write(f, "x");
        Boot();
        char found[5][144];
        // The filler shows that the search empties the entries it does not use; one left alone
        // would be collected below as a name.
        memset(found, 'x', sizeof found);
        // Answers 0 when nothing wanted was found, even if the search ended at a place with other
        // dictionaries.
        EXPECT_EQ(SetupFindDictionaries(k.dir, found), k.found.empty() ? 0 : 1);
        std::vector<std::string> got;
        for (auto& f : found)
            if (f[0]) got.push_back(f);
        // The order of a directory search is not fixed, so the names are compared sorted.
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, k.found) << k.files[0];
    }
}

TEST_F(WinProfile, AtMostFiveDictionariesAreTaken) {
    mkdir(Host("DICT").c_str(), 0755);
    // Of these five files three are counted. A$ZEKBAS.DCT contains part of a wanted name but does
    // not start with it, and the .BAK file is no dictionary.
    for (const char* f : {"DICT/$ZEKBASE.DCT", "DICT/ZEKZIPC2.DCT", "DICT/ZEKSMALL.DCT",
                          "DICT/A$ZEKBAS.DCT", "DICT/ZEKSMALL.DCT.BAK"})
        Write(f, "x");
    Boot();
    char found[5][144];
    EXPECT_EQ(SetupFindDictionaries("C:\\DICT", found), 1);
    int n = 0;
    // Goes through all five entries, so the unused ones must have been made empty by the search.
    for (auto& f : found) n += f[0] != 0;
    EXPECT_EQ(n, 3);
}

// Killed at each step of writing both files: the window-system profile and
// the dictionary profile each open with their old content or the new.
TEST_F(WinProfile, KilledAtEachStepLeavesOldOrNew) {
    mkdir(Host("DOS").c_str(), 0755);
    Write("DOS/$ZEKBASE.DCT", "base");
    // Has no cyScreen line, so its height is read as the default; the check below therefore looks
    // at the height only when the width is the new one.
    const std::string oldIni =
        "[VU_ControlPanel]\r\ncxScreen=640\r\nDictionaryProfile=C:\\NIMBRO\\DATA\\MVUDCT.PRO\r\n";
    const std::string oldPro = "Profile for MicroVU FEP\r\nSYS=\"C:\\OLD\\$ZEKBASE.DCT\"\r\n";
    // With a single dictionary on the drive the new text has one possible form and can be compared
    // whole.
    const std::string newPro = std::string(kHead) + "SYS=\"C:\\DOS\\$ZEKBASE.DCT\"\n\x1A";
    for (int step = 1;; ++step) {
        ASSERT_LT(step, 100);
        // Both old files are put back, since the pass before may have replaced one or both.
        Write("NIMBRO/DATA/MICROVU.INI", oldIni);
        Write("NIMBRO/DATA/MVUDCT.PRO", oldPro);
        const int rc = KilledAt(
            step, [&] { Boot(); },
            [&] {
                s.screenWidth = 1024;
                s.screenHeight = 768;
                strcpy(s.video, "KVA");
                return SetupWriteWindowProfile(&s, &p) == 1;
            });
        ASSERT_TRUE(rc == 0 || rc == 9) << "step " << step << " rc " << rc;
        Boot();
        // Makes the read take the target's file, which is the one the child was writing.
        s.mode = SETUP_MODE_OVERWRITE;
        ASSERT_EQ(SetupReadWindowProfile(&s, &p), 1) << step;
        // A new width must come with the new height; a new width alone would show a mixture.
        EXPECT_TRUE(+s.screenWidth == 640 || (+s.screenWidth == 1024 && +s.screenHeight == 768))
            << step;
        // The dictionary profile is compared as it lies on the host, so it must be wholly old or
        // wholly new even before anything opens it again. Its age may differ from that of the
        // window-system profile.
        const std::string pro = Read("NIMBRO/DATA/MVUDCT.PRO");
        EXPECT_TRUE(pro == oldPro || pro == newPro) << step << pro;
        // The directory read matches the dictionary profile there.
        EXPECT_STREQ(s.dictDir, pro == oldPro ? "C:\\OLD" : "C:\\DOS") << step;
        if (rc == 0) {
            EXPECT_EQ(pro, newPro);
            EXPECT_EQ(+s.screenWidth, 1024);
            // Two files are written here, so more steps are expected than for the browser profile
            // alone.
            EXPECT_GT(step, 10);
            break;
        }
    }
}

}  // namespace
