// The dialer's link side on a test PC with the stand-in link driver and
// modem: finding the driver, the status functions, hanging up, starting and
// leaving PPP and SLIP through the control record.
#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "dial.h"
#include "pc/pc.h"
#include "pc/pctest.h"

const int g_StubDialUp = 1;

namespace {

const char kProfile[] =
    "[bios]\nSerialPorts=2\n"
    "[modem]\nPort=2\nAnswerMs=3000\n"
    "[phonebook]\n5551234=28800\n5557777=33600 drop=5\n"
    "[ppp]\nUser=alice\nSecret=wonderland\nAddress=10.0.0.2\nPeer=10.0.0.1\n"
    "DNS1=10.0.0.53\nDNS2=10.0.0.54\nServer1=10.0.0.80\nServer2=10.0.0.81\n"
    "[drivers]\nLoad=ZODAVA.EXE\n";

// A test PC booted from a profile; the dialer starts afresh on it, as at
// the stub's start.
struct Machine {
    PcTestConfig config{};
    PcTestMachine* pc;
    explicit Machine(const std::string& profile) {
        text = profile;
        config.profile_text = text.c_str();
        pc = new PcTestMachine(&config);
        if (pc->ok) DialInit();
    }
    ~Machine() { delete pc; }
    std::string text;
};

// The far end a connection has reached: the port set, the modem dialled
// through the driver in command mode.
bool Connect(const char* number) {
    if (!DialFindDriver() || !DialGetEntry()) return false;
    g_Dial.used = 1;
    if (DialOpenMode(DIAL_MODE_COMMAND)) return false;
    DialPortRecord port{};
    port.port = 2;
    port.ioBase = 0x2F8;
    port.irq = 3;
    port.rate = 19200;
    port.dataBits = 8;
    port.stopBits = 1;
    port.further = 1;
    if (DialSetPort(&port)) return false;
    DialSendCommand((std::string("ATDT") + number).c_str());
    DialStartTimeout();
    DialClearModemText();
    while (DialSecondsElapsed() < 10 && !DialModemTextHas("CONNECT")) {
        DialCollectReplies();
        DialCheckKeyboard();
    }
    DialDelay(1000);
    return DialCarrier();
}

TEST(DialLink, NoDriverAnswersZero) {
    Machine m("[bios]\nSerialPorts=2\n");
    ASSERT_TRUE(m.pc->ok);
    EXPECT_EQ(DialFindDriver(), 0);
    EXPECT_EQ(DialCarrierUp(), 0);
    EXPECT_EQ(DialLinkOnline(), 0);
    EXPECT_EQ(DialConnectRate(), 0u);
    EXPECT_EQ(DialConnectedTime(), 0u);
    EXPECT_EQ(DialResetConnectedTime(), 0);
    EXPECT_EQ(DialSetRate(9600), 0);
    DialHangUp("+++", "ATH", "OK", 5, 0);  // nothing to hang up
}

TEST(DialLink, ConnectsAndHangsUp) {
    Machine m(kProfile);
    ASSERT_TRUE(m.pc->ok);
    ASSERT_TRUE(Connect("5551234"));
    EXPECT_EQ(DialCarrierUp(), 1);
    EXPECT_EQ(DialConnectRate(), 28800u);
    EXPECT_EQ(DialSetRate(9600), 46);
    EXPECT_EQ(DialConnectRate(), 9600u);
    EXPECT_EQ(DialSetRate(-1), 0);
    EXPECT_EQ(DialConnectRate(), 9600u);
    g_Dial.lineControl = 1;
    DialCloseMode(DIAL_MODE_COMMAND);
    DialHangUp("~+++~", "ATH", "OK", 5, 0);
    EXPECT_EQ(DialCarrierUp(), 0);
    EXPECT_EQ(DialTickInstalled(), 0);
}

}  // namespace
