// The far end's call-back, driven the way the dialer drives it: PPP with
// the call-back asked for ends with outcome FEh and the far end hanging up,
// then the modem rings and the call is taken by ATA or by S0 rings. Also a
// number that is busy once and then connects, as a redial meets it, and
// the driver's reset hanging the modem up.
#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "net_local.h"
#include "net_test_machine.h"
#include "pc/pctest.h"

namespace {

std::string Profile(int caps) {
    return std::string("[bios]\nSerialPorts=2\n[modem]\nPort=1\nAnswerMs=1000\n") +
           "[phonebook]\n5551234=28800\n5552222=busy then 9600\n" +
           "[ppp]\nUser=alice\nSecret=wonderland\nAddress=10.0.0.2\nPeer=10.0.0.1\n" +
           "CallbackMs=3000\nCapabilities=" + std::to_string(caps) +
           "\n[drivers]\nLoad=ZODAVA.EXE\n";
}

struct CallBack : NetTestMachine {
    CallBack() : NetTestMachine(16) {}
    uint32_t lcb = 0;
    uint16_t eseg = 0, eoff = 0;
    std::string text;
    std::string profile;

    void Start(int caps) {
        profile = Profile(caps);
        Boot(profile.c_str());
        PcRegs r{};
        r.ah = 0xD4;
        PcInt86Real(0x2F, &r);
        ASSERT_EQ(r.al, 0xFF);
        lcb = PcSegOff(r.es, r.bx);
        const uint32_t e = PcPeek32(lcb + 0x0F);
        eseg = (uint16_t)(e >> 16);
        eoff = (uint16_t)e;
    }
    uint16_t Call(uint16_t fn, uint16_t bx = 0, uint16_t cx = 0, uint16_t es = 0) {
        PcRegs r{};
        r.ax = fn;
        r.bx = bx;
        r.cx = cx;
        r.es = es;
        PcFarCallReal(eseg, eoff, &r);
        if (fn == 7) return r.cx ? (uint16_t)(0x100 | r.al) : 0;
        return r.ax;
    }
    void Wait(uint32_t ms) {
        for (uint32_t t = 0; t < ms; t += 10) {
            PcTestAdvanceClock(10);
            PcPoll();
        }
        for (uint16_t b; (b = Call(7)) != 0;) text += (char)(b & 0xFF);
    }
    bool WaitFor(const char* want, uint32_t ms) {
        for (uint32_t t = 0; t <= ms; t += 50) {
            if (text.find(want) != std::string::npos) return true;
            Wait(50);
        }
        return text.find(want) != std::string::npos;
    }
    void Send(const std::string& s) {
        for (char c : s) {
            PcPoke8(PcSegOff(seg, 0x40), (uint8_t)c);
            ASSERT_EQ(Call(5, 0x40, 1, seg), 0);
            Wait(56);
        }
    }
    // Dials, starts PPP with PAP and the call-back asked for, and watches
    // until the PPP phase is dead again or IP is up.
    void DialAndAskCallBack() {
        ASSERT_EQ(Call(1, 1), 0);
        uint8_t rec[21] = {1, 0, 0xF8, 0x03};
        PcMemWrite(PcSegOff(seg, 0), rec, sizeof rec);
        ASSERT_EQ(Call(3, 0, 0, seg), 0);
        Send("ATDT5551234\r");
        ASSERT_TRUE(WaitFor("CONNECT 28800", 3000)) << text;
        ASSERT_EQ(Call(1, 3), 0);
        PcPoke8(lcb + 0x1E1, 0xFF);
        PcPoke8(lcb + 0x255, 5);
        PcMemWrite(lcb + 0x256, "alice", 5);
        PcPoke8(lcb + 0x276, 10);
        PcMemWrite(lcb + 0x277, "wonderland", 10);
        PcPoke16(lcb + 0x378, 1);
        PcPoke8(lcb + 0x78E, 0xFF);
        PcPoke8(lcb + 0xB3, 0);
        PcPoke16(lcb + 0xDB, 1);
        for (int i = 0; i < 100; ++i) {
            Wait(20);
            if (PcPeek8(lcb + 0x37C) == 9 || PcPeek8(lcb + 0xB3)) break;
        }
        Wait(600);  // terminate, then dead
    }
};

TEST_F(CallBack, AcceptedHangsUpAndRingsUntilAnswered) {
    Start(0x71);
    DialAndAskCallBack();
    EXPECT_EQ(PcPeek8(lcb + 0xB3), 0xFE);
    EXPECT_EQ(PcPeek8(lcb + 0xB2), 0);         // dead
    EXPECT_EQ(PcPeek8(lcb + 0x37C), 0);        // IP never up
    EXPECT_EQ(PcPeek8(lcb + 0x4F) & 0x80, 0);  // the far end hung up
    ASSERT_EQ(Call(2, 3), 0);                  // back to command mode
    text.clear();
    Wait(1500);  // of the 3 s after the far end hung up
    EXPECT_EQ(text.find("RING"), std::string::npos) << text;
    ASSERT_TRUE(WaitFor("\r\nRING\r\n", 2000)) << text;
    Send("ATA\r");
    ASSERT_TRUE(WaitFor("CONNECT 28800", 500)) << text;
    Wait(100);
    EXPECT_EQ(PcPeek8(lcb + 0x4F) & 0x80, 0x80);
    // Answering with no call ringing gets no carrier.
    Wait(1100);  // the escape's guard time
    Send("+++");
    Wait(1200);
    text.clear();
    Send("ATH\rATA\r");
    EXPECT_TRUE(WaitFor("NO CARRIER", 500)) << text;
}

TEST_F(CallBack, SZeroRingsAnswerAndTheFarEndGivesUp) {
    struct {
        const char* setup;
        int rings;  // before CONNECT; 0: never answered
    } cases[] = {{"ATS0=2\r", 2}, {"ATS0=0\r", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setup);
        Start(0x71);
        DialAndAskCallBack();
        ASSERT_EQ(Call(2, 3), 0);
        Send(c.setup);
        text.clear();
        Wait(c.rings ? 10000 : 70000);
        size_t rings = 0;
        for (size_t at = 0; (at = text.find("RING", at)) != std::string::npos; ++at) ++rings;
        if (c.rings) {
            EXPECT_EQ(rings, (size_t)c.rings) << text;
            EXPECT_NE(text.find("RING\r\n\r\nCONNECT 28800\r\n"), std::string::npos) << text;
        } else {
            EXPECT_EQ(rings, 10u) << text;  // then it gives up
            EXPECT_EQ(text.find("CONNECT"), std::string::npos) << text;
        }
        delete pc;
        pc = nullptr;
        text.clear();
    }
}

TEST_F(CallBack, NotOfferedWithoutTheCapability) {
    Start(0x31);
    DialAndAskCallBack();
    EXPECT_EQ(PcPeek8(lcb + 0xB3), 0);
    EXPECT_EQ(PcPeek8(lcb + 0x37C), 9);  // IP up on the first call
    EXPECT_EQ(PcPeek8(lcb + 0x4F) & 0x80, 0x80);
}

TEST_F(CallBack, BusyThenConnectsOnTheNextDialOfTheNumber) {
    Start(0x31);
    ASSERT_EQ(Call(1, 1), 0);
    uint8_t rec[21] = {1, 0, 0xF8, 0x03};
    PcMemWrite(PcSegOff(seg, 0), rec, sizeof rec);
    ASSERT_EQ(Call(3, 0, 0, seg), 0);
    Send("ATE0\r");
    struct {
        const char* dial;
        const char* answer;
    } steps[] = {{"ATDT5552222\r", "\r\nBUSY\r\n"},
                 {"ATDT5552222\r", "\r\nCONNECT 9600\r\n"},
                 {"ATDT5552222\r", "\r\nBUSY\r\n"},  // busy again after a call
                 {"ATDT5551234\r", "\r\nCONNECT 28800\r\n"},
                 {"ATDT5552222\r", "\r\nBUSY\r\n"}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.dial);
        Wait(200);
        text.clear();
        Send(s.dial);
        ASSERT_TRUE(WaitFor("\r\n", 4000)) << text;
        Wait(100);
        EXPECT_EQ(text, s.answer);
        if (text.find("CONNECT") != std::string::npos) {
            Wait(1100);
            Send("+++");
            Wait(1200);
            Send("ATH\r");
        }
    }
}

TEST_F(CallBack, ResetDropsDtrAndHangsTheModemUp) {
    Start(0x31);
    ASSERT_EQ(Call(1, 1), 0);
    uint8_t rec[21] = {1, 0, 0xF8, 0x03};
    PcMemWrite(PcSegOff(seg, 0), rec, sizeof rec);
    ASSERT_EQ(Call(3, 0, 0, seg), 0);
    Send("ATDT5551234\r");
    ASSERT_TRUE(WaitFor("CONNECT 28800", 3000)) << text;
    Wait(100);
    ASSERT_EQ(PcPeek8(lcb + 0x4F) & 0x80, 0x80);
    EXPECT_EQ(Call(9), 0);
    Wait(100);
    EXPECT_EQ(PcPeek8(lcb + 0x4F) & 0x80, 0);
    EXPECT_EQ(PcPeek16(lcb + 0x32), 0);
    // The modem takes commands and dials again.
    ASSERT_EQ(Call(1, 1), 0);
    text.clear();
    Send("ATDT5551234\r");
    EXPECT_TRUE(WaitFor("CONNECT 28800", 3000)) << text;
}

}  // namespace
