// The browser profile as the setup reads and writes it, the earlier
// version's files read line by line, and a write killed at each step.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "br_settings.h"
#include "br_settings_io.h"
#include "setup.h"
#include "setup_profile_fixture.h"

namespace {

std::string Scrambled(const char* plain) {
    char b[256];
    snprintf(b, sizeof b, "%s", plain);
    CfgScramblePassword(b);
    return b;
}

bool AllZero(const char* b, size_t n) {
    for (size_t i = 0; i < n; i++)
        if (b[i]) return false;
    return true;
}

// A profile as an installation leaves it, with a section and keys the
// setup does not know.
std::string StoredProfile() {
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
        char value[64] = "untouched";
        const int found = SetupFindKey(k.line, k.key, value, sizeof value);
        EXPECT_EQ(found, k.value != nullptr) << k.line;
        if (k.value) {
            EXPECT_STREQ(value, k.value) << k.line;
        }
    }
    // Cut to the room given.
    char small[4];
    EXPECT_EQ(SetupFindKey("key=abcdef", "key", small, sizeof small), 1);
    EXPECT_STREQ(small, "abc");
}

TEST_F(Profile, StoredProfileIsReadKeyByKey) {
    Write("NIMBRO/DATA/NIMBRO.INI", StoredProfile());
    Boot({"LW_INI=C:\\NIMBRO\\DATA\\NIMBRO.INI"});
    EXPECT_EQ(SetupReadBrowserProfile(&v, &s, &p, 0), 1);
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
    const std::pair<uint32_t, uint32_t> numbers[] = {
        {v.maxmail, 250},
        {v.javascriptstacksize, 512},
        {v.keyboard, 0},
        {v.mono, 1},
        {v.serverdelete, 1},
        {v.localsave, 0},
        {v.imageinhibit, 1},
        {v.animatedindicator, 0},
        {v.javascript, 0},
        {v.quorra, 0},
        {s.port, 2},
        {s.rate, 57600},
        {s.ioAddr, 0x2F8},
        {s.irq, 3},
        {s.connectTimeout, 70},
        {s.initTimeout, 5},
        {s.hangupTimeout, 11},
        {s.dcdAlwaysOn, 1},
        {p.numDisks, 3},
        {p.module, 0},
    };
    int i = 0;
    for (const auto& [got, want] : numbers) EXPECT_EQ(got, want) << "number " << i++;
}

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
    const std::pair<uint32_t, uint32_t> numbers[] = {
        {v.maxmail, 100},
        {v.javascriptstacksize, 1024},
        {v.keyboard, 1},
        {v.mono, 0},
        {v.serverdelete, 0},
        {v.localsave, 0},
        {v.imageinhibit, 0},
        {v.animatedindicator, 1},
        {v.javascript, 1},
        {v.quorra, 1},
        {s.port, 1},
        {s.rate, 38400},
        {s.ioAddr, 0x3F8},
        {s.irq, 4},
        {s.connectTimeout, 60},
        {s.initTimeout, 4},
        {s.hangupTimeout, 10},
        {s.dcdAlwaysOn, 0},
        {p.numDisks, 2},
        {p.module, 1},
    };
    int i = 0;
    for (const auto& [got, want] : numbers) EXPECT_EQ(got, want) << "number " << i++;
}

TEST_F(Profile, EmptyValuesTakeTheInstallationsFilesAndModuleIsReadWithoutCase) {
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
        strcpy(p.targetDir, "C:\\NQ\\Dir");
        EXPECT_EQ(SetupReadBrowserProfile(&v, &s, &p, 1), 1);
        EXPECT_EQ(p.module, m.full) << m.module;
        EXPECT_STREQ(v.homepage, "file:///c:\\nq\\dir\\html\\help.htm");
        EXPECT_STREQ(v.mailfolder, "c:\\nq\\dir\\mailbox");
    }
}

// Which file is read and which written, by run mode, overwrite flag and
// LW_INI.
TEST_F(Profile, ProfileLocationsByMode) {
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
        Write("ENV.INI", "[Nimbro]\r\nproxyserver=from.env\r\n");
        Write("NIMBRO/DATA/NIMBRO.INI", "[Nimbro]\r\nproxyserver=from.target\r\n");
        if (k.env)
            Boot({"LW_INI=C:\\ENV.INI"});
        else
            Boot();
        s.mode = k.mode;
        ASSERT_EQ(SetupReadBrowserProfile(&v, &s, &p, k.overwrite), 1);
        const std::string read = v.proxyserver;
        EXPECT_EQ(read, strcmp(k.read, "ENV") == 0 ? "from.env" : "from.target") << k.mode;
        strcpy(v.proxyserver, "written.test");
        ASSERT_EQ(SetupWriteBrowserProfile(&v, &s, &p), 1);
        const bool toEnv = strcmp(k.written, "ENV") == 0;
        EXPECT_EQ(Read("ENV.INI").find("written.test") != std::string::npos, toEnv) << k.mode;
        EXPECT_EQ(Read("NIMBRO/DATA/NIMBRO.INI").find("written.test") != std::string::npos, !toEnv)
            << k.mode;
    }
}

// What a fresh installation writes, byte for byte; the passwords are
// stored scrambled and no longer held in clear; the browser's own reader
// takes the file.
TEST_F(Profile, FreshProfileIsWrittenByteForByte) {
    Boot();
    ASSERT_EQ(SetupReadBrowserProfile(&v, &s, &p, 0), 0);
    strcpy(v.pop3server, "pop.test");
    strcpy(v.pop3passwd, "pop secret");
    strcpy(v.dialpasswd, "~dial pass");
    strcpy(v.dnsaddress1, "192.168.1.1");
    strcpy(v.mailaddress, "me@nimbro.test");
    s.port = 3;
    strcpy(s.init, "AT&F");
    strcpy(s.connection, "LAN");
    ASSERT_EQ(SetupWriteBrowserProfile(&v, &s, &p), 1);
    EXPECT_TRUE(AllZero(v.pop3passwd, sizeof v.pop3passwd));
    EXPECT_TRUE(AllZero(v.dialpasswd, sizeof v.dialpasswd));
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
    ASSERT_TRUE(CfgReadSettingsFromText(got.data(), got.size()));
    EXPECT_STREQ(g_Settings.pop3passwd, "pop secret");
    EXPECT_STREQ(g_Settings.dialpasswd, "~dial pass");
    EXPECT_STREQ(g_Settings.homepage, "file:///c:\\nimbro\\html\\help.htm");
    EXPECT_EQ(g_Settings.IOAddr, 0x3E8);
    EXPECT_STREQ(g_Settings.Init, "AT&F");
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
        s.ioAddr = 0x123;
        s.irq = 9;
        ASSERT_EQ(SetupWriteBrowserProfile(&v, &s, &p), 1);
        const std::string got = Read("NIMBRO/DATA/NIMBRO.INI");
        EXPECT_NE(got.find("; kept\r\n[Nimbro]\r\n"), std::string::npos);
        EXPECT_NE(got.find("[Other]\r\nkept=as it was\r\n"), std::string::npos);
        EXPECT_NE(got.find("userAgent=Kept/1.0\r\n"), std::string::npos);
        EXPECT_NE(got.find(std::string("IOAddr=") + k.ioAddr + "\r\nIRQ=" + std::to_string(k.irq) +
                           "\r\n"),
                  std::string::npos)
            << k.port;
        // The values read come back as they were.
        EXPECT_NE(got.find("keyboard=off\r\nmono=on\r\n"), std::string::npos);
        EXPECT_NE(got.find("pop3passwd=" + Scrambled("pop secret") + "\r\n"), std::string::npos);
        EXPECT_NE(got.find("Init=\"AT&F\"\r\nOK=\"OK\"\r\nDial=\"ATDP\"\r\n"), std::string::npos);
        EXPECT_NE(got.find("Module=Standard\r\n"), std::string::npos);
    }
}

// Killed at each step of the write, the profile then opens with the old
// values or the new ones, never without them.
TEST_F(Profile, KilledAtEachStepOfTheWriteLeavesOldOrNew) {
    const std::string old = StoredProfile();
    std::string newText;
    for (int step = 1;; ++step) {
        ASSERT_LT(step, 100);
        Write("NIMBRO/DATA/NIMBRO.INI", old);
        const int rc = KilledAt(
            step, [&] { Boot(); },
            [&] {
                s.mode = SETUP_MODE_OVERWRITE;
                if (!SetupReadBrowserProfile(&v, &s, &p, 1)) return false;
                strcpy(v.proxyserver, "new.test");
                strcpy(v.pop3passwd, "new secret");
                return SetupWriteBrowserProfile(&v, &s, &p) == 1;
            });
        ASSERT_TRUE(rc == 0 || rc == 9) << "step " << step << " rc " << rc;
        Boot();
        s.mode = SETUP_MODE_OVERWRITE;
        ASSERT_EQ(SetupReadBrowserProfile(&v, &s, &p, 1), 1) << step;
        const std::string proxy = v.proxyserver, pass = v.pop3passwd;
        if (proxy == "new.test") {
            EXPECT_EQ(pass, "new secret") << step;
        } else {
            EXPECT_EQ(proxy, "proxy.test:8080") << step;
            EXPECT_EQ(pass, "pop secret") << step;
        }
        EXPECT_STREQ(v.mailaddress, "me@nimbro.test") << step;
        EXPECT_EQ(p.numDisks, 3u) << step;
        if (rc == 0) {
            EXPECT_EQ(proxy, "new.test");
            EXPECT_GT(step, 3);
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
    s.mode = SETUP_MODE_MIGRATE;
    strcpy(p.oldDir, "C:\\OLD");
    EXPECT_EQ(SetupReadBrowserProfile(&v, &s, &p, 0), 1);
    const std::pair<const char*, const char*> texts[] = {
        {v.pop3server, "pop.old"},    {v.pop3userid, "olduser"},
        {v.pop3passwd, " =old pass"}, {v.smtpserver, "smtp.test"},
        {v.dnsaddress1, "10.1.1.1"},  {v.modemFile, "C:\\OLD\\DATA\\MODEM.INI"},
        {v.timezone, "+0100"},        {v.proxyserver, "proxy.test:8080"},
        {v.dialpasswd, " dial=1"},    {v.homepage, "http://home.test/"},
    };
    for (const auto& [got, want] : texts) EXPECT_STREQ(got, want) << want;
    EXPECT_EQ(v.maxmail, 300u);
    EXPECT_EQ(v.keyboard, 0u);
    EXPECT_EQ(v.mono, 1u);
    EXPECT_EQ(v.imageinhibit, 0u);
    EXPECT_EQ(v.serverdelete, 1u);  // not in the earlier file
}

TEST_F(Profile, MissingEarlierProfileSetsTheDefaults) {
    Write("NIMBRO/DATA/NIMBRO.INI", StoredProfile());
    Boot({"LW_INI=C:\\NIMBRO\\DATA\\NIMBRO.INI"});
    strcpy(p.oldDir, "C:\\GONE");
    ASSERT_EQ(SetupReadBrowserProfile(&v, &s, &p, 0), 1);
    EXPECT_EQ(SetupReadOldBrowserProfile(&v, &s, &p), 0);
    const std::pair<const char*, const char*> texts[] = {
        {v.homepage, "file:///c:\\nimbro\\html\\help.htm"},
        {v.help, "file:///c:\\nimbro\\html\\help.htm"},
        {v.timezone, "+0900"},
        {v.quicklist, "c:\\nimbro\\data\\quick.dat"},
        {v.mailfolder, "c:\\nimbro\\mailbox"},
        {v.diskcachefolder, "c:\\nimbro\\cache"},
        {v.modemFile, "c:\\nimbro\\data\\modem.ini"},
        {v.hsize, "1,2,2,3,4,5,5,5,6,7,7,8,9,10,10,10"},
        {v.proxyserver, "proxy.test:8080"},  // not among the defaults
    };
    for (const auto& [got, want] : texts) EXPECT_STREQ(got, want) << want;
    EXPECT_EQ(v.keyboard, 1u);
    EXPECT_EQ(v.mono + v.serverdelete + v.localsave + v.imageinhibit, 0u);
    EXPECT_EQ(v.maxmail, 100u);
}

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
    strcpy(s.init, "before");
    strcpy(s.ok, "OK");
    EXPECT_EQ(SetupReadOldModemFile(&s, &p), 1);
    EXPECT_EQ(s.port, 4u);
    EXPECT_EQ(s.rate, 19200u);
    EXPECT_STREQ(s.init, "AT&F1");
    EXPECT_STREQ(s.dial, "ATDP");
    EXPECT_STREQ(s.ok, "OK");
    EXPECT_EQ(SetupReadInstallFile("C:\\OLD\\INSTALL.INI", &p), 1);
    EXPECT_STREQ(p.video, "KVA");
    EXPECT_STREQ(p.connection, "\x83\x5F\x83\x43");
    strcpy(p.oldDir, "C:\\GONE");
    EXPECT_EQ(SetupReadOldModemFile(&s, &p), 0);
    EXPECT_EQ(SetupReadInstallFile("C:\\GONE\\INSTALL.INI", &p), 0);
    EXPECT_STREQ(p.video, "KVA");
}

// A line longer than any buffer is read whole and its value cut to the
// field.
TEST_F(Profile, LongLinesAreCutToTheField) {
    mkdir(Host("OLD").c_str(), 0755);
    Write("OLD/INSTALL.INI", "Video=" + std::string(1000, 'V') + "\r\nConnection=LAN\r\n");
    Boot();
    EXPECT_EQ(SetupReadInstallFile("C:\\OLD\\INSTALL.INI", &p), 1);
    EXPECT_EQ(std::string(p.video), std::string(15, 'V'));
    EXPECT_STREQ(p.connection, "LAN");
}

}  // namespace
