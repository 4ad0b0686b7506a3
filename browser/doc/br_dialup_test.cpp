// The dial-up connection dialogs in the whole browser, with the dial-up
// stub's server answering interrupt 7Ah in the test process as it stands
// today (no link driver: every dial answers 69), or with no stub at all:
// Connect shows "Dialling..." and the dialer's answer as text, what the
// dial hands the stub's dialer (cut to its fields, the password copy
// cleared afterwards), Disconnect's hang-up, and the dialog module missing.
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "br_msg.h"
#include "br_program_fixture.h"
#include "br_setdlg.h"
#include "br_settings.h"
#include "br_settings_io.h"
#include "stub.h"
#include "vu.h"

const int g_StubDialUp = 1;

using namespace brtest;

namespace {

enum : uint32_t { kDialDialog = 203, kBox = 65500 };

// A password as the profile stores it.
std::string Scrambled(std::string plain) {
    CfgScramblePassword(&plain[0]);
    return plain;
}

struct DialUp : Program {
    DialogDriver driver;
    void TearDown() override {
        driver.Stop();
        Program::TearDown();
    }
};

// What the failed dial showed: the message box over dialog 203.
struct Seen {
    std::string dialText, boxText, boxTitle;
    bool dialShown = false;
};

void ExpectFailureBox(DialogDriver& driver, Seen* seen) {
    driver.On(kBox, [seen](VuHandle box) {
        VuHandle dial = VuQueryWindow(box, VU_QW_OWNER);
        seen->dialShown =
            dial && VuQueryWindowWord16(dial, VU_QWS_ID) == kDialDialog && VuIsWindowVisible(dial);
        seen->dialText = ItemText(dial, 3);
        seen->boxText = ItemText(box, 9906);
        seen->boxTitle = WindowText(box);
        Type({KEY_ENTER});
    });
}

// The dialer's answers as the user reads them, through the real gate: the
// dial-up stub without a link driver answers 69, no stub at all answers 1.
TEST_F(DialUp, ConnectShowsDiallingThenWhatTheDialerAnswered) {
    struct Case {
        bool stub;
        uint32_t text;
    } cases[] = {{true, 29}, {false, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stub ? "dial-up stub" : "no stub");
        BrowserPc one;
        ASSERT_TRUE(one.Boot("", "US", c.stub));
        ASSERT_TRUE(BrStartProgram(nullptr));
        Drain();
        EXPECT_TRUE(g_BrMain.dialup);
        for (uint32_t id : {1091u, 1092u, 1104u}) EXPECT_FALSE(Attr(id) & MIA_DISABLED) << id;
        Seen seen;
        ExpectFailureBox(driver, &seen);
        driver.Start();
        EXPECT_EQ(BrConnectDialup(), 0u);
        EXPECT_TRUE(driver.steps.empty());
        EXPECT_TRUE(seen.dialShown);
        EXPECT_EQ(seen.dialText, "Dialling...");
        EXPECT_EQ(seen.boxText, BrGetMessageText(c.text));
        EXPECT_EQ(seen.boxTitle, "Dial-up");
        // The command: the same, and no home page or clock afterwards.
        Seen again;
        ExpectFailureBox(driver, &again);
        Command(1091);
        EXPECT_TRUE(driver.steps.empty());
        EXPECT_EQ(again.boxText, BrGetMessageText(c.text));
        EXPECT_EQ(VuQueryActiveWindow(VU_HWND_DESKTOP), g_BrMain.frame);
        driver.Stop();
        BrEndProgram();
    }
}

// The dial block as the stub's dialer finds it: the settings, each cut to
// its field on a whole character, the fixed values.
TEST_F(DialUp, TheDialHandsTheSettingsCutToTheDialersFields) {
    const std::string user(200, 'u'), phone(130, '7');
    // Code page 932: a double-byte character across the password field's
    // last byte is left out whole.
    const std::string password = std::string(126, 'p') + "\x82\xA0" + "tail";
    Start("dialuserid=" + user + "\r\ndialpasswd=" + Scrambled(password) +
              "\r\ndialphoneno=" + phone +
              "\r\ndnsaddress1=10.1.2.3\r\ndnsaddress2=10.1.2.4\r\ngwaddress1=1.2.3.4\r\n"
              "subnetmask=255.255.255.0\r\nipaddress=10.0.0.9\r\ndomainname=isp.example\r\n",
          "JP", true);
    // The profile keeps 254 bytes of a setting.
    ASSERT_EQ(strlen(g_Settings.dialuserid), 200u);
    memset(&g_StubBuffer->dialBlock, 0x5A, sizeof g_StubBuffer->dialBlock);
    EXPECT_EQ(BrDialStub(), 69);
    const DialBlock& b = g_StubBuffer->dialBlock;
    EXPECT_EQ(std::string(b.user), std::string(127, 'u'));
    EXPECT_EQ(std::string(b.password), std::string(126, 'p'));
    EXPECT_EQ(std::string(b.phone), std::string(127, '7'));
    EXPECT_EQ(std::string(b.domain), "isp.example");
    EXPECT_EQ(std::string(b.init), "ATZ");
    EXPECT_EQ(std::string(b.dial), "ATDT");
    EXPECT_EQ(std::string(b.connect), "CONNECT");
    EXPECT_EQ(std::string(b.callback), "");
    EXPECT_EQ(+b.port, 1);
    EXPECT_EQ(+b.lineControl, 0);
    EXPECT_EQ(+b.bitRate, 38400u);
    EXPECT_EQ(+b.ioBase, 0x3F8);
    EXPECT_EQ(+b.irq, 4);
    EXPECT_EQ(+b.initTimeout, 4);
    EXPECT_EQ(+b.connectTimeout, 60);
    EXPECT_EQ(+b.hangupTimeout, 10);
    EXPECT_EQ(+b.protocol, 0);
    EXPECT_EQ(+b.options, 0x211u);
    EXPECT_EQ(+b.pppTimeout, 60);
    EXPECT_EQ(+b.accm[0], 0);
    EXPECT_EQ(+b.accm[1], 0x000A);
    EXPECT_EQ(+b.dns1, 3u << 24 | 2u << 16 | 1u << 8 | 10u);
    EXPECT_EQ(+b.dns2, 4u << 24 | 2u << 16 | 1u << 8 | 10u);
    EXPECT_EQ(+b.gateway1, 4u << 24 | 3u << 16 | 2u << 8 | 1u);
    EXPECT_EQ(+b.gateway2, 0u);
    EXPECT_EQ(+b.address, 9u << 24 | 10u);
    EXPECT_EQ(+b.mask, 0x00FFFFFFu);
    // Nothing is written behind a field's terminator.
    const uint8_t* user0 = (const uint8_t*)b.user;
    for (size_t i = 128; i < sizeof b.user; i++) EXPECT_EQ(user0[i], 0x5A) << i;
    EXPECT_EQ((uint8_t)b.password[127], 0x5A);
}

// The plain copy of the password made for the dial is gone once the dial
// returns: nothing of it stays in the memory the call used.
__attribute__((noinline, no_sanitize_address)) bool PasswordLeftBelow(const char* password) {
    volatile char probe[16] = {};
    (void)probe;
    char* top = (char*)__builtin_frame_address(0);
    BrDialStub();
    const size_t n = strlen(password);
    for (char* p = top - 16384; p + n < top - 64; p++)
        if (!memcmp(p, password, n)) return true;
    return false;
}

TEST_F(DialUp, ThePasswordCopyIsClearedAfterTheDial) {
    Start("dialpasswd=" + Scrambled("Very-Secret-Password-42") + "\r\n", "US", true);
    EXPECT_FALSE(PasswordLeftBelow("Very-Secret-Password-42"));
    EXPECT_EQ(std::string(g_StubBuffer->dialBlock.password), "Very-Secret-Password-42")
        << "the dialer got it";
}

TEST_F(DialUp, DisconnectHangsUpWithTheModemSettings) {
    Start("", "US", true);
    g_StubBuffer->dialBlock.escape[0] = 0;
    g_StubBuffer->dialBlock.hangup[0] = 0;
    g_StubBuffer->dialBlock.hangupTimeout = 0;
    bool shown = false;
    driver.On(kBox, [&shown](VuHandle) {
        shown = true;
        Type({KEY_ENTER});
    });
    driver.Start();
    Command(1092);
    EXPECT_FALSE(shown) << "a hang-up reports nothing";
    const DialBlock& b = g_StubBuffer->dialBlock;
    EXPECT_EQ(std::string(b.escape), "~+++~");
    EXPECT_EQ(std::string(b.hangup), "~ATH~");
    EXPECT_EQ(std::string(b.ok), "OK");
    EXPECT_EQ(+b.hangupTimeout, 10);
    EXPECT_EQ(+b.dcdAlwaysOn, 0);
    driver.steps.clear();
}

// Without the dialog module the commands do nothing: no dialog, no call of
// the stub (every call writes word 0 of its buffer).
TEST_F(DialUp, WithoutTheDialogModuleTheCommandsCallNoStub) {
    Start("", "US", true);
    BrFreeDialogModule();
    g_StubBuffer->error = 0x5A5A;
    memset(&g_StubBuffer->dialBlock, 0x5A, sizeof g_StubBuffer->dialBlock);
    for (uint32_t id : {1091u, 1092u, 1104u}) {
        Command(id);
        EXPECT_EQ(+g_StubBuffer->error, 0x5A5A) << id;
    }
    EXPECT_EQ((uint8_t)g_StubBuffer->dialBlock.escape[0], 0x5A);
    EXPECT_EQ(BrConnectDialup(), 0xFFFFu);
    EXPECT_EQ(+g_StubBuffer->error, 0x5A5A);
}

}  // namespace
