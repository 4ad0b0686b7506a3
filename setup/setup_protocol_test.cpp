// protocol.ini rewritten byte for byte for a LAN and a dial-up connection,
// the backup and the message, a missing file, and a writer killed at each
// step.
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "setup_files_fixture.h"

using namespace setuptest;

namespace {

const std::string kLong(300, 'y');

// A TCP/IP driver's file with comments, blank lines, other sections' keys,
// a key that only ends like one of ours, and a line longer than the old
// 255-byte reads.
std::string Protocol() {
    return "[PROTMAN]\r\n  DRIVERNAME = PROTMAN$\r\n\r\n# IPAddr = [9.9.9.9]\r\n"
           "; DNSAddr = [9.9.9.9]\r\n[TCPIP]\r\n  IPAddr = [1.1.1.1]\r\n"
           "  DNSAddr=[2.2.2.2]\r\n  DNSBackAddr\t= [3.3.3.3]\r\n  GatewayAddr = [4.4.4.4]\r\n"
           "  DefaultDomain = old.test\r\n  NetSubNetMask = [255.0.0.0]\r\n"
           "  MyIPAddr = [5.5.5.5]\r\n  REM " +
           kLong + "\r\n  BINDINGS = MAC\x1A";
}
std::string Rewritten(bool lan) {
    return "[PROTMAN]\r\n  DRIVERNAME = PROTMAN$\r\n\r\n# IPAddr = [9.9.9.9]\r\n"
           "; DNSAddr = [9.9.9.9]\r\n[TCPIP]\r\n" +
           std::string(lan ? "  IPAddr           = [0.0.0.0]\r\n" : "  IPAddr = [1.1.1.1]\r\n") +
           "  DNSAddr          = [10.0.0.1]\r\n  DNSBackAddr      = [0.0.0.0]\r\n" +
           (lan ? "  GatewayAddr      = [10.0.0.254]\r\n  DefaultDomain    = \r\n"
                  "  NetSubNetMask    = [255.255.255.0]\r\n"
                : "  GatewayAddr = [4.4.4.4]\r\n  DefaultDomain = old.test\r\n"
                  "  NetSubNetMask = [255.0.0.0]\r\n") +
           "  MyIPAddr = [5.5.5.5]\r\n  REM " + kLong + "\r\n  BINDINGS = MAC\x1A";
}

struct ProtocolIni : SetupFiles {
    void Layout() {
        Dir(C("NIMBRO"));
        Dir(C("NIMBRO/NTSDOS"));
        Dir(C("NIMBRO/TEMP"));
        PcTestWriteFile(C("NIMBRO/NTSDOS/PROTOCOL.INI"), Protocol());
    }
    void Values(uint32_t mode, bool lan, bool existing) {
        g_SetupState.mode = mode;
        g_SetupState.existing = existing;
        strcpy(g_SetupState.connection, lan ? "LAN" : kSetupDialUp);
        strcpy(g_SetupPaths.targetDir, "C:\\NIMBRO");
        strcpy(g_SetupValues.dnsaddress1, "10.0.0.1");
        strcpy(g_SetupValues.gwaddress1, "10.0.0.254");
        strcpy(g_SetupValues.subnetmask, "255.255.255.0");
    }
    std::string CurrentDir() {
        char dir[128] = "";
        uint32_t n = sizeof dir;
        VuQueryCurrentDir(0, dir, &n);
        return dir;
    }
};

// LAN: every key of ours replaced (an empty address as 0.0.0.0, an empty
// domain as nothing); dial-up: only the name servers. Comments and other
// lines stay as they were; the old file is the backup; the message comes
// only for an earlier installation.
TEST_F(ProtocolIni, KeysAreReplacedByConnectionType) {
    struct Case {
        bool lan;
        uint32_t mode;
        bool existing;
        const char* cwd;  // the current directory afterwards
    } cases[] = {{true, SETUP_MODE_NEW, false, "NIMBRO\\TEMP"},
                 {false, SETUP_MODE_RECONFIGURE, true, ""}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.lan ? "LAN" : "dial-up");
        Clear();
        Layout();
        Boot();
        Values(k.mode, k.lan, k.existing);
        AnswerBoxes(1);
        EXPECT_EQ(SetupWriteProtocolIni(&g_SetupValues, &g_SetupState, &g_SetupPaths), 1);
        driver.steps.clear();
        EXPECT_EQ(messages[0],
                  k.existing
                      ? Sjis("C:\\NIMBRO\\NTSDOS\\PROTOCOL.INI を更新しました。元のファイルを "
                             "C:\\NIMBRO\\NTSDOS\\PROTOCOL.NQ0 という名前でバックアップしま"
                             "した。\n")
                      : "");
        EXPECT_EQ(PcTestReadFile(C("NIMBRO/NTSDOS/PROTOCOL.INI")), Rewritten(k.lan));
        EXPECT_EQ(PcTestReadFile(C("NIMBRO/NTSDOS/PROTOCOL.NQ0")), Protocol());
        EXPECT_EQ(CurrentDir(), k.cwd);
        Stop();
    }
}

// No protocol.ini under the target: nothing is written, nothing is said.
TEST_F(ProtocolIni, MissingFileWritesNothing) {
    Dir(C("NIMBRO"));
    Boot();
    const std::string before = SetupPages::DriveListing();
    Values(SETUP_MODE_NEW, true, true);
    AnswerBoxes(1);
    EXPECT_EQ(SetupWriteProtocolIni(&g_SetupValues, &g_SetupState, &g_SetupPaths), 0);
    EXPECT_EQ(messages[0], "");
    driver.steps.clear();
    EXPECT_EQ(SetupPages::DriveListing(), before);
}

// Killed at each step: protocol.ini holds the old text or the new one, and
// the new one only once the backup holds the old.
TEST_F(ProtocolIni, KilledAtEachStepLeavesOldOrNew) {
    for (int step = 1;; ++step) {
        ASSERT_LT(step, 100);
        Clear();
        Layout();
        const int rc = RunKilledAt(step, [this](int n) {
            Boot();
            Values(SETUP_MODE_NEW, true, false);
            PcTestKillAtDosStep(n);
            _exit(SetupWriteProtocolIni(&g_SetupValues, &g_SetupState, &g_SetupPaths) ? 0 : 4);
        });
        ASSERT_TRUE(rc == 0 || rc == 9) << "step " << step << " rc " << rc;
        Boot('C', "6.20", false);
        SetupRecoverWhole("C:\\NIMBRO\\NTSDOS\\PROTOCOL.INI", kSetupFileLetters);
        SetupRecoverWhole("C:\\NIMBRO\\NTSDOS\\PROTOCOL.NQ0", kSetupBackupLetters);
        Stop();
        const std::string now = PcTestReadFile(C("NIMBRO/NTSDOS/PROTOCOL.INI"));
        EXPECT_TRUE(now == Protocol() || now == Rewritten(true)) << step;
        if (now == Rewritten(true))
            EXPECT_EQ(PcTestReadFile(C("NIMBRO/NTSDOS/PROTOCOL.NQ0")), Protocol()) << step;
        if (rc == 0) {
            EXPECT_EQ(now, Rewritten(true));
            EXPECT_GT(step, 10);
            break;
        }
    }
}

}  // namespace
