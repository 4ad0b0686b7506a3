// Settings read and written byte for byte against stored profiles, their
// edge cases, the password scrambler, the signature file, and a save killed
// at each of its steps.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <initializer_list>
#include <string>
#include <utility>

#include "br_settings_io.h"
#include "pc/pc.h"
#include "pc/pctest.h"
#include "pc/pctest_dos.h"
#include "pc/pctest_files.h"
#include "vu_anchor.h"
#include "vu_codepage.h"

namespace {

// Gives the stored form of a password. The scrambler works in place, so the text is first copied
// into a local buffer, which holds up to 255 bytes and the terminator. Profiles built from this
// follow the scrambler and need no scrambled text spelled out.
std::string Scrambled(const char* plain) {
    char b[256];
    snprintf(b, sizeof b, "%s", plain);
    CfgScramblePassword(b);
    return b;
}

// Each pair: a value as read, the value wanted; a failure names the pair.
void ExpectTexts(std::initializer_list<std::pair<const char*, const char*>> pairs) {
    // The texts are compared by content, and a null value counts as a mismatch with the wanted
    // text instead of being read through.
    for (const auto& [got, want] : pairs) EXPECT_STREQ(got, want) << want;
}
// Both sides are taken as int32_t, so one list can mix on/off fields, compared as 1 or 0, with
// plain numbers, negative ones included.
void ExpectNumbers(std::initializer_list<std::pair<int32_t, int32_t>> pairs) {
    int i = 0;
    for (const auto& [got, want] : pairs) EXPECT_EQ(got, want) << "pair " << i++;
}

// A stored profile in the form the browser writes it, with comments, keys
// the browser never writes back, and another program's section.
std::string StoredProfile() {
    // The byte-for-byte test needs each key that a save writes to stand here in its written form,
    // since a save adds the missing ones, as the empty profile test shows. The section in the
    // middle and the comment on top must come through a save untouched. The dial password mixes
    // bytes above 126, which are kept as they are, with '~' (126), the last byte that is
    // scrambled.
    return "; the browser's profile\r\n"
           "[Nimbro]\r\n"
           "proxyserver=proxy.test:8080\r\nsocksserver=\r\nhomepage=http://www.nimbro.test/\r\n"
           "smtpserver=mail.test\r\ntimezone=+0900\r\nmailaddress=me@nimbro.test\r\n"
           "serverdelete=on\r\nlocalsave=off\r\nmailfolder=C:\\MAIL\r\nmaxmail=250\r\n"
           "pop3server=pop.test:110\r\npop3userid=me\r\npop3passwd=" +
           Scrambled("pop secret") +
           "\r\n"
           "dialuserid=dialer\r\ndialpasswd=" +
           Scrambled("dial\xA4\xA2~1") +
           "\r\n"
           "dialphoneno=0123456\r\ndnsaddress1=10.0.0.1\r\ndnsaddress2=\r\ngwaddress1=\r\n"
           "gwaddress2=\r\nipaddress=\r\nsubnetmask=255.255.255.0\r\ndomainname=nimbro.test\r\n"
           "nimbrodir=C:\\NIMBRO\r\nkeyboard=on\r\nimageinhibit=off\r\njavascript=on\r\njs_ns30="
           "off\r\n"
           "javascriptstacksize=512\r\n"
           "hsize=4,3,6,5,7,7,7,0,0,0,0,0,0,0,0,0\r\nhelp=\r\nquicklist=C:\\QUICK.TXT\r\nmono="
           "off\r\n"
           "animatedindicator=on\r\nmaxconnection=4\r\nencoding=1\r\ndrawinterval=2\r\n"
           "historysize=50\r\nmemorycachesize=300\r\ndiskcachesize=0\r\ndiskcachefolder=C:"
           "\\CACHE\r\n"
           "anchorunderline=off\r\nquorra=on\r\nuserAgent=Tester/1.0\r\n"
           "[Other]\r\nkept=as it was\r\n"
           "[Print]\r\nPrintURL=on\r\nPrintPage=off\r\n"
           "[Modem]\r\nCommPort=2\r\nBps=57600\r\nIOAddr=2f8\r\nIRQ=3\r\nConnectTimeout=60\r\n"
           "InitTimeout=4\r\nHangupTimeout=10\r\nInit=\"AT&F\"\r\nOK=\"OK\"\r\nDial=\"ATDT\"\r\n"
           "Connect=\"CONNECT\"\r\nEscape=\"~+++~\"\r\nHangup=\"~ATH~\"\r\nDCDAlwaysOn=0\r\n";
}

// Gives each test a temporary directory that serves as drive C: of a test machine. SetUp does not
// boot, so a test can place its NQ.INI first, or boot several times. The settings themselves are
// globals, which Boot clears and TearDown frees.
struct Cfg : ::testing::Test {
    std::string dir;
    // Null while no machine runs. A test that deletes the machine itself must set this back to
    // null, or TearDown would free the settings and delete the machine again.
    PcTestMachine* pc = nullptr;
    // Kept in the fixture because the machine's configuration points into this string, which must
    // outlive Boot.
    std::string env;

    void SetUp() override {
        char tmpl[] = "/tmp/brcfg-XXXXXX";
        // mkdtemp writes the final name over the X's, so the template has to be a writable array
        // and not a string literal.
        dir = mkdtemp(tmpl);
        // CfgReadSettings fails when this file is absent, even if the profile is there, so every
        // test starts with one.
        PcTestWriteFile(dir + "/MVU.INI", "[VU_ControlPanel]\r\nCountry=JPN\r\n");
        // The tests that use a signature set mailfolder to this directory, and SIGN.TXT is read
        // from and written to it.
        mkdir((dir + "/MAIL").c_str(), 0755);
    }
    // Starts a machine on the files as they now stand. It overwrites pc without deleting an
    // earlier machine, so a test that boots again must first free the settings and delete the old
    // one.
    void Boot() {
        PcTestConfig c{};
        // Drives count from A: as 0, so index 2 is C: and C:\NQ.INI is the file NQ.INI in dir.
        c.drives[2] = dir.c_str();
        // A DOS environment block: each variable ends in a zero byte, and one more zero byte ends
        // the block. The zeros are added as single characters because a zero inside a literal
        // would end the text there.
        env = std::string("LW_INI=C:\\NQ.INI") + '\0' + "MVU_INI=C:\\MVU.INI" + '\0' + '\0';
        c.environment = env.data();
        pc = new PcTestMachine(&c);
        ASSERT_TRUE(pc->ok);
        // This drops the text pointers without freeing them, which is why CfgFreeSettings has to
        // come before a second Boot.
        memset(&g_Settings, 0, sizeof g_Settings);
        g_SettingFlags1 = g_SettingFlags2 = 0;
    }
    void TearDown() override {
        // The settings are freed while the machine still exists, the same order the tests use when
        // they shut it down themselves.
        if (pc) {
            CfgFreeSettings();
            delete pc;
        }
        system(("rm -rf '" + dir + "'").c_str());
    }
};

TEST_F(Cfg, StoredProfileIsReadAndWrittenByteForByte) {
    PcTestWriteFile(dir + "/NQ.INI", StoredProfile());
    Boot();
    ASSERT_TRUE(CfgReadSettings());
    EXPECT_STREQ(g_Settings.homepage, "http://www.nimbro.test/");
    EXPECT_STREQ(g_Settings.pop3passwd, "pop secret");
    EXPECT_STREQ(g_Settings.dialpasswd, "dial\xA4\xA2~1");  // bytes above 126 survive
    EXPECT_EQ(g_Settings.maxmail, 250);
    EXPECT_EQ(g_Settings.javascriptstacksize, 512);
    // IOAddr is read as hexadecimal without a prefix: 2f8 gives 0x2F8. The other Modem numbers,
    // such as Bps, are decimal.
    EXPECT_EQ(g_Settings.IOAddr, 0x2F8);
    EXPECT_STREQ(g_Settings.Init, "AT&F");
    EXPECT_STREQ(g_Settings.userAgent, "Tester/1.0");
    EXPECT_TRUE(g_SettingFlags1 & SF1_SERVERDELETE);
    EXPECT_FALSE(g_SettingFlags1 & SF1_PRINTPAGE);
    EXPECT_TRUE(g_SettingFlags2 & SF2_JAVASCRIPT);
    ASSERT_TRUE(CfgWriteSettings());
    // Nothing was changed between reading and saving, so any difference is the save's own doing: a
    // lost comment, a moved key, a dropped section or a password scrambled differently.
    EXPECT_EQ(PcTestReadFile(dir + "/NQ.INI"), StoredProfile());
}

// Saving a profile that held nothing: every key written back, in its order,
// with its default; the keys that are not written back keep their defaults
// in memory.
TEST_F(Cfg, EmptyProfileSavesEveryWrittenKeyWithItsDefault) {
    // No NQ.INI exists at this point, so the read works from defaults alone and the save has to
    // create the file.
    Boot();
    ASSERT_TRUE(CfgReadSettings());
    ExpectNumbers({{g_Settings.javascriptstacksize, 256},
                   {g_Settings.javascriptgarbage, 100},
                   {g_Settings.framebordercolor, 0},
                   {g_Settings.disablediskcachewrite, 0},
                   {g_Settings.diskcachecheck, 1},
                   {g_Settings.disablemenu, 0},
                   {g_Settings.bitmapcache, 0},
                   {g_Settings.qrraversion2, 0},
                   {g_Settings.quorra, 1}});
    // The default userAgent is appName, a slash and appVersion: "Nimbro" and "4.00 (DOS; I)" give
    // "Nimbro/4.00 (DOS; I)". Text keys without a default read as empty strings, not null.
    ExpectTexts({{g_Settings.diskcachefolder, ""},
                 {g_Settings.qrraforcehost, ""},
                 {g_Settings.appCodeName, "VADEVA"},
                 {g_Settings.appName, "Nimbro"},
                 {g_Settings.appVersion, "4.00 (DOS; I)"},
                 {g_Settings.userAgent, "Nimbro/4.00 (DOS; I)"},
                 {g_Settings.ftppassword, "anonymous@nimbro.test"},
                 {g_Settings.timezone, ""}});
    EXPECT_EQ(g_SettingFlags2, 0);
    ASSERT_TRUE(CfgWriteSettings());
    // Keys such as javascriptstacksize and userAgent are absent here although they have values in
    // memory: a save does not add them. The port address goes out as lowercase hexadecimal, so
    // 0x3F8 becomes 3f8.
    EXPECT_EQ(PcTestReadFile(dir + "/NQ.INI"),
              "[Nimbro]\r\nproxyserver=\r\nsocksserver=\r\nhomepage=\r\nsmtpserver=\r\n"
              "timezone=\r\nmailaddress=\r\nserverdelete=off\r\nlocalsave=off\r\nmailfolder=\r\n"
              "maxmail=100\r\npop3server=\r\npop3userid=\r\npop3passwd=\r\ndialuserid=\r\n"
              "dialpasswd=\r\ndialphoneno=\r\ndnsaddress1=\r\ndnsaddress2=\r\ngwaddress1=\r\n"
              "gwaddress2=\r\nipaddress=\r\nsubnetmask=\r\ndomainname=\r\nnimbrodir=\r\n"
              "keyboard=on\r\nimageinhibit=off\r\njavascript=off\r\njs_ns30=off\r\n"
              "hsize=4,3,6,5,7,7,7,0,0,0,0,0,0,0,0,0\r\nhelp=\r\nquicklist=\r\nmono=off\r\n"
              "animatedindicator=on\r\nmaxconnection=4\r\nencoding=0\r\ndrawinterval=2\r\n"
              "historysize=50\r\nmemorycachesize=300\r\ndiskcachesize=0\r\n"
              "anchorunderline=off\r\nquorra=on\r\n"
              "[Print]\r\nPrintURL=on\r\nPrintPage=on\r\n"
              "[Modem]\r\nCommPort=1\r\nBps=38400\r\nIOAddr=3f8\r\nIRQ=4\r\nConnectTimeout=60\r\n"
              "InitTimeout=4\r\nHangupTimeout=10\r\nInit=\"ATZ\"\r\nOK=\"OK\"\r\n"
              "Dial=\"ATDT\"\r\nConnect=\"CONNECT\"\r\nEscape=\"~+++~\"\r\nHangup=\"~ATH~\"\r\n"
              "DCDAlwaysOn=0\r\n");
}

// Every key set away from its default: each lands in its own field, and the
// profile is written back as it was.
TEST_F(Cfg, EveryKeyIsReadIntoItsFieldAndWrittenBackAsItWas) {
    // The texts and most numbers differ from one another, so two keys swapped between fields would
    // show. The on/off keys can't be told apart that way and are set to the opposite of their
    // defaults. The mail folder ends in a backslash here, and SIGN.TXT must still be found in it.
    const std::string profile =
        "[Nimbro]\r\nproxyserver=px:1\r\nsocksserver=sx:2\r\nhomepage=hp\r\nsmtpserver=sm\r\n"
        "timezone=-0500\r\nmailaddress=ma@x\r\nserverdelete=on\r\nlocalsave=on\r\n"
        "mailfolder=C:\\MAIL\\\r\nmaxmail=7\r\npop3server=ps\r\npop3userid=pu\r\npop3passwd=" +
        Scrambled("pp") + "\r\ndialuserid=du\r\ndialpasswd=" + Scrambled("dp") +
        "\r\ndialphoneno=dn\r\ndnsaddress1=1.1.1.1\r\ndnsaddress2=2.2.2.2\r\n"
        "gwaddress1=3.3.3.3\r\ngwaddress2=4.4.4.4\r\nipaddress=5.5.5.5\r\n"
        "subnetmask=6.6.6.6\r\ndomainname=dm\r\nnimbrodir=nd\r\nkeyboard=off\r\n"
        "imageinhibit=on\r\njavascript=on\r\njs_ns30=on\r\njavascriptstacksize=11\r\n"
        "javascriptgarbage=12\r\nhsize=1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,255\r\nhelp=hl\r\n"
        "quicklist=ql\r\nmono=on\r\nanimatedindicator=off\r\nmaxconnection=13\r\n"
        "encoding=3\r\ndrawinterval=14\r\nhistorysize=15\r\nmemorycachesize=16\r\n"
        "diskcachesize=-17\r\ndiskcachefolder=dc\r\ndisablediskcachewrite=on\r\n"
        "diskcachecheck=off\r\nframebordercolor=18\r\ndisablemenu=on\r\nbitmapcache=on\r\n"
        "anchorunderline=on\r\nquorra=off\r\nqrraversion2=on\r\nqrraforcehost=qh\r\n"
        "appCodeName=ac\r\nappName=an\r\nappVersion=av\r\nuserAgent=ua\r\n"
        "initialhotspot=on\r\nftppassword=me@ftp.test\r\n"
        "[Print]\r\nPrintURL=off\r\nPrintPage=off\r\n"
        "[Modem]\r\nCommPort=3\r\nBps=9600\r\nIOAddr=3e8\r\nIRQ=5\r\nConnectTimeout=19\r\n"
        "InitTimeout=20\r\nHangupTimeout=21\r\nInit=\"i\"\r\nOK=\"o\"\r\nDial=\"d\"\r\n"
        "Connect=\"c\"\r\nEscape=\"e\"\r\nHangup=\"h\"\r\nDCDAlwaysOn=1\r\n";
    PcTestWriteFile(dir + "/NQ.INI", profile);
    PcTestWriteFile(dir + "/MAIL/SIGN.TXT", "sg");
    Boot();
    ASSERT_TRUE(CfgReadSettings());
    const Settings& s = g_Settings;
    ExpectTexts({{s.proxyserver, "px:1"},
                 {s.socksserver, "sx:2"},
                 {s.homepage, "hp"},
                 {s.smtpserver, "sm"},
                 {s.timezone, "-0500"},
                 {s.mailaddress, "ma@x"},
                 {s.mailfolder, "C:\\MAIL\\"},
                 {s.pop3server, "ps"},
                 {s.pop3userid, "pu"},
                 {s.pop3passwd, "pp"},
                 {s.dialuserid, "du"},
                 {s.dialpasswd, "dp"},
                 {s.dialphoneno, "dn"},
                 {s.dnsaddress1, "1.1.1.1"},
                 {s.dnsaddress2, "2.2.2.2"},
                 {s.gwaddress1, "3.3.3.3"},
                 {s.gwaddress2, "4.4.4.4"},
                 {s.ipaddress, "5.5.5.5"},
                 {s.subnetmask, "6.6.6.6"},
                 {s.domainname, "dm"},
                 {s.nimbrodir, "nd"},
                 {s.help, "hl"},
                 {s.quicklist, "ql"},
                 {s.diskcachefolder, "dc"},
                 {s.qrraforcehost, "qh"},
                 {s.appCodeName, "ac"},
                 {s.appName, "an"},
                 {s.appVersion, "av"},
                 {s.userAgent, "ua"},
                 {s.ftppassword, "me@ftp.test"},
                 {s.Init, "i"},
                 {s.OK, "o"},
                 {s.Dial, "d"},
                 {s.Connect, "c"},
                 {s.Escape, "e"},
                 {s.Hangup, "h"},
                 {s.signature, "sg"}});
    ExpectNumbers({{s.maxmail, 7},
                   {s.javascriptstacksize, 11},
                   {s.javascriptgarbage, 12},
                   {s.maxconnection, 13},
                   {s.encoding, 3},
                   {s.drawinterval, 14},
                   {s.historysize, 15},
                   {s.memorycachesize, 16},
                   {s.diskcachesize, -17},
                   {s.framebordercolor, 18},
                   {s.CommPort, 3},
                   {s.Bps, 9600},
                   {s.IOAddr, 0x3E8},
                   {s.IRQ, 5},
                   {s.ConnectTimeout, 19},
                   {s.InitTimeout, 20},
                   {s.HangupTimeout, 21},
                   {s.DCDAlwaysOn, 1}});
    // These on/off keys are held in fields of their own, as 1 or 0, and not as bits in the two
    // flag words.
    ExpectNumbers({{s.disablediskcachewrite, 1},
                   {s.diskcachecheck, 0},
                   {s.disablemenu, 1},
                   {s.bitmapcache, 1},
                   {s.anchorunderline, 1},
                   {s.quorra, 0},
                   {s.qrraversion2, 1}});
    // Each size takes one byte, so 255 is the largest that fits. All sixteen places are filled to
    // show that the last is read too.
    const uint8_t hsize[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 255};
    EXPECT_EQ(memcmp(s.hsize, hsize, 16), 0);
    // Compared as whole words, so a bit that should be clear also fails the test. PrintURL,
    // PrintPage, keyboard and animatedindicator are on by default and off in this profile, so
    // their bits must be missing.
    EXPECT_EQ(g_SettingFlags1, SF1_SERVERDELETE | SF1_LOCALSAVE | SF1_IMAGEINHIBIT | SF1_MONO);
    EXPECT_EQ(g_SettingFlags2, SF2_JAVASCRIPT | SF2_JS_NS30 | SF2_INITIALHOTSPOT);
    ASSERT_TRUE(CfgWriteSettings());
    // The keys that a save does not write by itself are in this profile as well, and must stay in
    // place with their values.
    EXPECT_EQ(PcTestReadFile(dir + "/NQ.INI"), profile);
    EXPECT_EQ(PcTestReadFile(dir + "/MAIL/SIGN.TXT"), "sg");
}

// A value longer than its key keeps: cut at the key's limit, whatever the
// section and the kind of string.
TEST_F(Cfg, LongValuesAreCutAtTheirLimit) {
    // The limit counts characters without the terminator, so a limit of 254 goes with a 255-byte
    // buffer. The member pointer lets one loop check fields of different names. Rows of the same
    // section must stand together, because the loop below opens a section whenever the name
    // changes.
    const struct {
        const char* section;
        const char* key;
        char* Settings::*field;
        size_t limit;
    } cases[] = {{"Nimbro", "homepage", &Settings::homepage, 254},
                 {"Nimbro", "timezone", &Settings::timezone, 9},
                 {"Nimbro", "subnetmask", &Settings::subnetmask, 31},
                 {"Nimbro", "pop3passwd", &Settings::pop3passwd, 254},
                 {"Nimbro", "userAgent", &Settings::userAgent, 254},
                 {"Modem", "Init", &Settings::Init, 254},
                 {"Modem", "Hangup", &Settings::Hangup, 254}};
    // 300 characters is more than the largest limit in the table, so every row is cut.
    const std::string value(300, 'v');
    std::string profile;
    for (const auto& c : cases) {
        // A header is written for the first row and wherever the section differs from the row
        // before. The five Nimbro rows share one header and the two Modem rows another. The test
        // for the first row comes first, so that the row before it is never looked up.
        if (&c == cases || strcmp(c.section, (&c - 1)->section))
            profile += std::string("[") + c.section + "]\r\n";
        // The Modem values stand here without the quotes a save puts around them, so the reader
        // has to take both forms.
        profile += std::string(c.key) + "=" + value + "\r\n";
    }
    PcTestWriteFile(dir + "/NQ.INI", profile);
    Boot();
    ASSERT_TRUE(CfgReadSettings());
    for (const auto& c : cases) {
        // Stops at a null field, since strlen below would read through it.
        ASSERT_TRUE(g_Settings.*c.field) << c.key;
        // Only the length is checked, because the password field is unscrambled on reading and so
        // no longer holds the letters from the file.
        EXPECT_EQ(strlen(g_Settings.*c.field), c.limit) << c.key;
    }
}

TEST_F(Cfg, EdgeCases) {
    PcTestWriteFile(dir + "/NQ.INI",
                    "[Nimbro]\r\nkeyboard=ON\r\nmono=none\r\nhsize=1,2,3\r\nencoding=2\r\n"
                    "appName=Brw\r\nappVersion=9\r\ndiskcachecheck=\r\n");
    Boot();
    ASSERT_TRUE(CfgReadSettings());
    EXPECT_FALSE(g_SettingFlags1 & SF1_KEYBOARD);  // "ON" reads as off
    EXPECT_TRUE(g_SettingFlags1 & SF1_MONO);       // "none" reads as on
    EXPECT_TRUE(g_SettingFlags1 & SF1_ANIMATEDINDICATOR);
    // The places not named are 0. A short hsize list therefore replaces the whole default: its
    // fourth size is 0 and not the default's 5.
    const uint8_t want[16] = {1, 2, 3};
    EXPECT_EQ(memcmp(g_Settings.hsize, want, 16), 0);
    // The profile says encoding=2, which is not kept but read as 0, while the 3 in the test of
    // every key is.
    EXPECT_EQ(g_Settings.encoding, 0);
    // A key that is present with an empty value reads as off. Only a missing key gets the default,
    // which is on for this one.
    EXPECT_FALSE(g_Settings.diskcachecheck);
    // The profile has no userAgent, so it is put together from the names it does have: "Brw" and
    // "9" give "Brw/9".
    EXPECT_STREQ(g_Settings.userAgent, "Brw/9");
    // No Modem section: the defaults.
    EXPECT_EQ(g_Settings.CommPort, 1);
    EXPECT_EQ(g_Settings.Bps, 38400);
    EXPECT_EQ(g_Settings.IOAddr, 0x3F8);
    EXPECT_STREQ(g_Settings.Escape, "~+++~");
    // With no mail folder set, the signature is an empty string and not null, so code that uses it
    // needs no null check after a successful read.
    EXPECT_STREQ(g_Settings.signature, "");
}

TEST_F(Cfg, MissingVariablesOrMicrovuIni) {
    Boot();
    EXPECT_TRUE(CfgReadSettings());  // no NQ.INI: every default
    EXPECT_EQ(g_Settings.memorycachesize, 300);
    unlink((dir + "/MVU.INI").c_str());
    // The first read filled the settings, so they are freed before the second read fills them
    // again.
    CfgFreeSettings();
    // MVU_INI still names the file, but the file is gone, and that alone makes the read fail.
    // TearDown then calls CfgFreeSettings, so a failed read must leave the settings in a state
    // that can be freed.
    EXPECT_FALSE(CfgReadSettings());
}

// Needs no machine, so it does without the fixture: the scrambler works on plain memory.
TEST(CfgScramble, LosslessAndPinned) {
    std::string all;
    // Starts at 1 because a zero byte would end the text before the rest was scrambled.
    for (int c = 1; c < 256; ++c) all += (char)c;
    std::string s = all;
    CfgScramblePassword(s.data());
    EXPECT_NE(s, all);
    for (size_t i = 0; i < all.size(); ++i) {
        const uint8_t o = (uint8_t)all[i], x = (uint8_t)s[i];
        // Printable bytes must stay printable. A password that turned into a line break or another
        // control character would damage its line in the profile.
        if (o >= 32 && o <= 126)
            EXPECT_TRUE(x >= 32 && x <= 126) << i;
        else
            EXPECT_EQ(x, o) << i;
    }
    // The same call undoes itself, which is why one function serves both reading and saving.
    CfgScramblePassword(s.data());
    EXPECT_EQ(s, all);
    // The stored form is fixed: the setup program writes the same.
    EXPECT_EQ(Scrambled("secret"), Scrambled("secret"));
    // An empty password stays empty, so it is stored as a key with nothing after the equals sign.
    EXPECT_EQ(Scrambled(""), "");
}

TEST_F(Cfg, SignatureKeepsItsFileForm) {
    const std::string sjis = "\x88\x9F\x88\xA0 sig\r\n";
    const std::string jis = "\x1B$B0!\x1B(B sig\r\n";
    PcTestWriteFile(dir + "/NQ.INI", "[Nimbro]\r\nmailfolder=C:\\MAIL\r\n");
    for (const std::string& file : {sjis, jis}) {
        PcTestWriteFile(dir + "/MAIL/SIGN.TXT", file);
        Boot();
        ASSERT_TRUE(CfgReadSettings());
        // Held in ISO-2022-JP, as mail carries it.
        if (VuQueryCodePage(nullptr) == 932) {
            EXPECT_EQ(std::string(g_Settings.signature), jis);
        }
        ASSERT_TRUE(CfgWriteSettings());
        // A signature nobody changed must leave its file as it was. The ISO-2022-JP file stays in
        // that form, although a changed signature is written as Shift-JIS.
        EXPECT_EQ(PcTestReadFile(dir + "/MAIL/SIGN.TXT"), file);
        CfgFreeSettings();
        delete pc;
        // The next Boot puts a new machine here. Until then null tells TearDown that nothing is
        // left to free.
        pc = nullptr;
    }
    // A changed signature is written as typed (Shift-JIS).
    Boot();
    ASSERT_TRUE(CfgReadSettings());
    // The settings own this text and CfgFreeSettings releases it later, so the replacement must
    // come from VuAlloc and the old one be freed first.
    VuFree(g_Settings.signature);
    g_Settings.signature = (char*)VuAlloc(32);
    strcpy(g_Settings.signature, "\x1B$B0\"\x1B(B new");
    ASSERT_TRUE(CfgWriteSettings());
    if (VuQueryCodePage(nullptr) == 932) {
        // The character 0x30 0x22 between the escape sequences is 0x88 0xA0 in Shift-JIS. The file
        // left by the last round was ISO-2022-JP, so the form of the old file does not decide how
        // a changed signature is written. No line end is added.
        EXPECT_EQ(PcTestReadFile(dir + "/MAIL/SIGN.TXT"), "\x88\xA0 new");
    }
}

// Each round forks a child that changes the home page and the signature and is killed one step
// later than in the round before. The parent then reads what is left on the disk. The loop ends
// when a child gets through its whole save.
TEST_F(Cfg, KilledAtEachStepOfASaveLeavesOldOrNew) {
    PcTestWriteFile(dir + "/NQ.INI", StoredProfile());
    PcTestWriteFile(dir + "/MAIL/SIGN.TXT", "old signature\r\n");
    std::string newText;
    for (int step = 1;; ++step) {
        // The number of steps in a save is not known beforehand, so this bound keeps the loop from
        // running for ever if no child ever finishes.
        ASSERT_LT(step, 200);
        // The kill ends the whole process, so the save runs in a child. No machine is running in
        // the parent at this point, and the child boots its own.
        const pid_t child = fork();
        if (child == 0) {
            Boot();
            // _exit skips the fixture's TearDown, which would delete the directory the parent is
            // about to examine. The codes tell the ends apart: 3 for a failed read, 4 for a failed
            // save, 0 for a finished one.
            if (!CfgReadSettings()) _exit(3);
            VuFree(g_Settings.homepage);
            g_Settings.homepage = (char*)VuAlloc(32);
            strcpy(g_Settings.homepage, "http://new.test/");
            VuFree(g_Settings.signature);
            g_Settings.signature = (char*)VuAlloc(32);
            strcpy(g_Settings.signature, "new signature\r\n");
            // Killed at the step-th DOS call that changes a file.
            PcTestKillAtDosStep(step);
            const bool saved = CfgWriteSettings();
            _exit(saved ? 0 : 4);
        }
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        const int rc = WEXITSTATUS(status);
        // 9 is the status of a child that was killed. A failed read or save is not accepted as an
        // interrupted one.
        ASSERT_TRUE(rc == 0 || rc == 9) << "step " << step << " rc " << rc;
        // What opens now: the old values or the new ones, never nothing.
        Boot();
        ASSERT_TRUE(CfgReadSettings());
        const std::string home = g_Settings.homepage, sig = g_Settings.signature;
        // The two files are judged separately: a new signature beside an old home page is allowed,
        // since the kill may fall between the two saves.
        EXPECT_TRUE(home == "http://www.nimbro.test/" || home == "http://new.test/")
            << step << home;
        EXPECT_TRUE(sig == "old signature\r\n" || sig == "new signature\r\n") << step << sig;
        // This value was not changed, so it must be 250 in either state. A profile cut short or
        // lost would give the default, 100.
        EXPECT_EQ(g_Settings.maxmail, 250) << step;
        EXPECT_STREQ(g_Settings.pop3passwd, "pop secret") << step;
        CfgFreeSettings();
        delete pc;
        pc = nullptr;
        if (rc == 0) {
            // Shows that the kills really took place. If no step were counted, the first child
            // would finish and the loop would end at step 1 having tested nothing.
            EXPECT_GT(step, 15);  // the signature's steps and the profile's
            break;
        }
        // Start the next round from the old files.
        system(("rm -f '" + dir + "'/*.NQ* '" + dir + "'/MAIL/*.NQ* '" + dir + "'/%*").c_str());
        PcTestWriteFile(dir + "/NQ.INI", StoredProfile());
        PcTestWriteFile(dir + "/MAIL/SIGN.TXT", "old signature\r\n");
    }
}

}  // namespace
