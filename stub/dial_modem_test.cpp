// The dialer's clock, keyboard and modem text channel on a test PC with the
// stand-in link driver and modem: the tick's counters against the BIOS tick
// count, delays that Esc and Ctrl-C end, command pacing and the text that
// keeps the newest characters.
#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "dial_test_machine.h"

const int g_StubDialUp = 1;

namespace {

const char kProfile[] = "[bios]\nSerialPorts=2\n[modem]\nPort=2\n[drivers]\nLoad=ZODAVA.EXE\n";

uint32_t Vector(uint8_t n) { return PcPeek32(n * 4u); }
uint32_t BiosTicks() { return PcPeek32(0x46C); }

void Key(uint16_t code) {
    PcRegs r{};
    r.ah = 0x05;
    r.cx = code;
    PcInt86Real(0x16, &r);
}
bool KeyWaiting() {
    PcRegs r{};
    r.ah = 0x01;
    PcInt86Real(0x16, &r);
    return !(r.eflags & PC_FLAG_ZF);
}

// The driver in command mode on the modem's port, the text empty.
void CommandMode() {
    ASSERT_EQ(DialFindDriver(), 1);
    ASSERT_EQ(DialGetEntry(), 1);
    ASSERT_EQ(DialOpenMode(DIAL_MODE_COMMAND), 0);
    DialPortRecord port{};
    port.port = 2;
    port.ioBase = 0x2F8;
    port.irq = 3;
    port.rate = 19200;
    port.dataBits = 8;
    port.stopBits = 1;
    port.further = 1;
    ASSERT_EQ(DialSetPort(&port), 0);
    DialClearModemText();
}

// Collects until the text holds word or ms have passed.
bool WaitFor(const char* word, uint32_t ms) {
    DialInstallTick();
    g_DialDelayMs = 0;
    while (!DialModemTextHas(word) && g_DialDelayMs < ms) {
        DialCollectReplies();
        DialIdle();
    }
    DialRestoreTick();
    return DialModemTextHas(word);
}

TEST(DialTick, CountersFollowTheTimer) {
    DialTestPc m(kProfile);
    ASSERT_TRUE(m.ok);
    const uint32_t saved = Vector(0x1C);
    DialInstallTick();
    DialInstallTick();  // once only
    EXPECT_NE(Vector(0x1C), saved);
    DialStartTimeout();
    g_DialDelayMs = 0;
    const uint32_t t0 = BiosTicks();
    while (BiosTicks() - t0 < 40) DialIdle();
    const uint32_t ticks = BiosTicks() - t0;
    // 55 ms a tick; the BIOS count may show a tick whose interrupt is
    // still to come.
    const uint32_t counted = g_DialTimeoutMs;
    EXPECT_EQ(counted % 55, 0u);
    EXPECT_GE(counted, 55 * (ticks - 1));
    EXPECT_LE(counted, 55 * ticks);
    EXPECT_EQ(g_DialDelayMs, counted);
    EXPECT_EQ(DialSecondsElapsed(), counted / 1000);
    DialRestoreTick();
    EXPECT_EQ(Vector(0x1C), saved);
    const uint32_t after = g_DialTimeoutMs;
    for (int i = 0; i < 500; ++i) DialIdle();
    EXPECT_EQ(g_DialTimeoutMs, after);  // unhooked: nothing counts
    DialRestoreTick();                  // a second restore changes nothing
    EXPECT_EQ(Vector(0x1C), saved);
}

// A delay hooks the tick for itself when no operation has: it ends, and the
// vector is as before.
TEST(DialTick, DelaysAndKeys) {
    DialTestPc m(kProfile);
    ASSERT_TRUE(m.ok);
    const uint32_t saved = Vector(0x1C);
    const struct {
        uint16_t key;  // 0: none
        int aborted;
    } kCases[] = {{0, 0}, {0x011B, 1}, {0x1E61, 0}, {0x3B00, 0}, {0x48E0, 0}};
    for (const auto& c : kCases) {
        g_Dial.abort = 0;
        if (c.key) Key(c.key);
        const uint32_t t0 = BiosTicks();
        EXPECT_EQ(DialDelay(2000), c.aborted) << std::hex << c.key;
        const uint32_t ms = (BiosTicks() - t0) * 55;
        // The BIOS count may run one tick ahead of the ticks delivered.
        if (c.aborted)
            EXPECT_LE(ms, 110u);
        else
            EXPECT_GE(ms, 2000u - 55) << std::hex << c.key;
        EXPECT_FALSE(KeyWaiting());  // the key was read
        EXPECT_EQ(Vector(0x1C), saved);
        EXPECT_EQ(DialTickInstalled(), 0);
    }
    // An abort already set ends a delay at once.
    g_Dial.abort = 1;
    const uint32_t t0 = BiosTicks();
    EXPECT_EQ(DialDelay(60000), 1);
    EXPECT_LE(BiosTicks() - t0, 1u);
}

TEST(DialTick, CtrlCIsAUserAbort) {
    DialTestPc m(kProfile);
    ASSERT_TRUE(m.ok);
    const uint32_t saved = Vector(0x23);
    ASSERT_EQ(DialInstallBreakHandler(), 1);
    EXPECT_NE(Vector(0x23), saved);
    g_Dial.abort = 0;
    PcRegs r{};
    r.eflags = PC_FLAG_CF;
    PcInt86Real(0x23, &r);  // as DOS raises it for Ctrl-C
    EXPECT_EQ(g_Dial.abort, 1);
    EXPECT_FALSE(r.eflags & PC_FLAG_CF);  // go on: the stub is not ended
    DialRemoveBreakHandler();
    EXPECT_EQ(Vector(0x23), saved);
}

TEST(DialModem, CommandsAndReplies) {
    DialTestPc m(kProfile);
    ASSERT_TRUE(m.ok);
    CommandMode();
    DialSendCommand("ATZ");
    ASSERT_TRUE(WaitFor("OK", 1000));
    EXPECT_STREQ(DialModemText(), "ATZ\r\r\nOK\r\n");  // the echo, then the reply
    EXPECT_EQ(DialModemTextLength(), 10u);
    EXPECT_EQ(DialModemTextHas("OK\r"), 1);
    EXPECT_EQ(DialModemTextHas("ERROR"), 0);
    DialClearModemText();
    EXPECT_STREQ(DialModemText(), "");
    EXPECT_EQ(DialModemTextHas("OK"), 0);
}

// "~" waits a second and is not sent; every character is followed by the
// pause (two ticks of 55 ms reach 56 ms).
TEST(DialModem, Pacing) {
    DialTestPc m(kProfile);
    ASSERT_TRUE(m.ok);
    CommandMode();
    const auto ticks = [](const char* command) {
        const uint32_t t0 = BiosTicks();
        DialSendCommand(command);
        return BiosTicks() - t0;
    };
    const uint32_t plain = ticks("ATZ");
    // Counted in BIOS ticks, which may run one ahead of those delivered.
    EXPECT_GE(plain, 3u * 2 - 1);
    EXPECT_LE(plain, 3u * 2 + 2);
    const uint32_t tilde = ticks("AT~Z");
    EXPECT_GE(tilde - plain, 19u + 2 - 2);  // 1000 ms and the pause after "~"
    EXPECT_LE(tilde - plain, 19u + 2 + 3);
    ASSERT_TRUE(WaitFor("OK\r\nATZ\r\r\nOK", 1000)) << DialModemText();
    EXPECT_EQ(DialModemTextHas("~"), 0);
}

// More than 1023 characters: the text keeps the newest 1023.
TEST(DialModem, TextKeepsTheNewest) {
    DialTestPc m(kProfile);
    ASSERT_TRUE(m.ok);
    CommandMode();
    std::string sent = "AT";
    for (int i = 0; sent.size() < 1100; ++i) sent += (char)('a' + i % 26);
    const size_t half = 600;
    DialSendText(sent.substr(0, half).c_str());  // no carriage return: only the echo
    DialCollectReplies();
    EXPECT_EQ(std::string(DialModemText()), sent.substr(0, half));
    DialSendText(sent.substr(half).c_str());
    DialCollectReplies();
    EXPECT_EQ(DialModemTextLength(), 1023u);
    EXPECT_EQ(std::string(DialModemText()), sent.substr(sent.size() - 1023));
    DialSendText("Z");
    DialCollectReplies();
    EXPECT_EQ(std::string(DialModemText()), (sent + "Z").substr(sent.size() + 1 - 1023));
}

// A zero byte from the line (here the modem's echo of one) is not kept: it
// would end the text and hide the replies behind it.
TEST(DialModem, ZeroBytesAreNotKept) {
    DialTestPc m(kProfile);
    ASSERT_TRUE(m.ok);
    CommandMode();
    DialSendByte(0);
    DialSendByte('\r');  // the line of the zero alone, which the modem passes over
    DialSendCommand("ATZ");
    ASSERT_TRUE(WaitFor("OK", 1000)) << DialModemText();
    EXPECT_STREQ(DialModemText(), "\rATZ\r\r\nOK\r\n");
    EXPECT_EQ(DialModemTextLength(), 11u);
}

}  // namespace
