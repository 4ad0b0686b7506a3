// Serial ports, the modem and the link driver, driven the way the dialer
// drives them: the multiplex check, the far entry, the control block.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "net_local.h"
#include "net_test_machine.h"
#include "pc/pctest.h"

namespace {

const char kProfile[] =
    "[bios]\nSerialPorts=4\n"
    "[modem]\nPort=2\nAnswerMs=3000\n"
    "[phonebook]\n5551234=28800\n5550000=busy\n5559999=no answer\n5557777=33600 drop=5\n"
    "[ppp]\nUser=alice\nSecret=wonderland\nAddress=10.0.0.2\nPeer=10.0.0.1\n"
    "DNS1=10.0.0.53\nDNS2=10.0.0.54\n"
    "[drivers]\nLoad=ZODAVA.EXE\n";

// Control block offsets the dialer uses.
enum : uint32_t {
    MODE = 0x32,
    ONLINE = 0x34,
    RATE = 0x36,
    MS = 0x3A,
    STATUS = 0x4F,
    BUSY = 0x96,
    PHASE = 0xB2,
    OUTCOME = 0xB3,
    CONTROL = 0xDB,
};

struct Link : NetTestMachine {
    Link() : NetTestMachine(16) {}
    uint32_t lcb = 0;
    uint16_t eseg = 0, eoff = 0;
    std::string text;  // modem text collected

    void SetUp() override { Boot(kProfile); }
    // The dialer's search: AH C0h-FFh, AL 0.
    bool Find() {
        for (int ah = 0xC0; ah <= 0xFF; ++ah) {
            PcRegs r{};
            r.ah = (uint8_t)ah;
            PcInt86Real(0x2F, &r);
            if (r.al != 0xFF) continue;
            char sig[8] = {0};
            PcMemRead(PcSegOff(r.es, r.si), sig, 7);
            if (strcmp(sig, "ZODAVA$") != 0) continue;
            lcb = PcSegOff(r.es, r.bx);
            const uint32_t e = PcPeek32(lcb + 0x0F);
            eseg = (uint16_t)(e >> 16);
            eoff = (uint16_t)e;
            return true;
        }
        return false;
    }
    PcRegs Call(uint16_t fn, uint16_t bx = 0, uint16_t cx = 0, uint16_t es = 0) {
        PcRegs r{};
        r.ax = fn;
        r.bx = bx;
        r.cx = cx;
        r.es = es;
        PcFarCallReal(eseg, eoff, &r);
        return r;
    }
    void SetPort(uint16_t port, uint16_t base) {
        uint8_t rec[21] = {0};
        rec[0] = (uint8_t)port;
        rec[2] = (uint8_t)base;
        rec[3] = (uint8_t)(base >> 8);
        PcMemWrite(PcSegOff(seg, 0), rec, sizeof rec);
    }
    void Collect() {
        for (;;) {
            PcRegs r = Call(7);
            if (!r.cx) break;
            text += (char)r.al;
        }
    }
    // Sends bytes through the driver with the dialer's pacing (56 ms).
    void Send(const std::string& s) {
        for (char c : s) {
            PcPoke8(PcSegOff(seg, 0x40), (uint8_t)c);
            EXPECT_EQ(Call(5, 0x40, 1, seg).ax, 0);
            Wait(56);
        }
    }
    void Wait(uint32_t ms) {
        for (uint32_t t = 0; t < ms; t += 10) {
            PcTestAdvanceClock(10);
            PcPoll();
        }
        Collect();
    }
    // Waits up to ms for text to appear in the modem text.
    bool WaitFor(const char* want, uint32_t ms) {
        for (uint32_t t = 0; t <= ms; t += 100) {
            if (text.find(want) != std::string::npos) return true;
            Wait(100);
        }
        return text.find(want) != std::string::npos;
    }
    uint8_t B(uint32_t off) { return PcPeek8(lcb + off); }
    uint16_t W(uint32_t off) { return PcPeek16(lcb + off); }
    uint32_t D(uint32_t off) { return PcPeek32(lcb + off); }
    void Dial(const char* number) {
        ASSERT_TRUE(Find());
        EXPECT_EQ(Call(1, 1).ax, 0);  // command mode
        SetPort(2, 0x2F8);
        EXPECT_EQ(Call(3, 0, 0, seg).ax, 0);
        Send("ATZ\r");
        ASSERT_TRUE(WaitFor("OK", 1000)) << text;
        text.clear();
        Send(std::string("ATDT") + number + "\r");
    }
    void SetPap(const char* user, const char* pass) {
        PcPoke8(lcb + 0x1E1, 0xFF);
        PcPoke8(lcb + 0x255, (uint8_t)strlen(user));
        PcMemWrite(lcb + 0x256, user, strlen(user));
        PcPoke8(lcb + 0x276, (uint8_t)strlen(pass));
        PcMemWrite(lcb + 0x277, pass, strlen(pass));
    }
    void SetChap(const char* user, const char* secret) {
        PcPoke8(lcb + 0x1E2, 0xFF);
        PcPoke16(lcb + 0x65F, (uint16_t)strlen(user));
        PcMemWrite(lcb + 0x661, user, strlen(user));
        PcPoke16(lcb + 0x681, (uint16_t)strlen(secret));
        PcMemWrite(lcb + 0x683, secret, strlen(secret));
    }
    // Starts PPP and polls until it is up or has ended; the phases seen.
    std::vector<int> StartPpp() {
        PcPoke16(lcb + 0x378, 1);  // IP wanted
        EXPECT_EQ(Call(1, 3).ax, 0);
        PcPoke16(lcb + CONTROL, 1);
        std::vector<int> phases;
        for (int i = 0; i < 400; ++i) {
            Wait(20);
            const int ph = B(PHASE);
            if (phases.empty() || phases.back() != ph) phases.push_back(ph);
            if (B(0x37C) == 9 || (i > 5 && ph == 0)) break;
        }
        return phases;
    }
};

TEST_F(Link, InstallationCheckAndControlBlock) {
    ASSERT_TRUE(Find());
    EXPECT_EQ(D(0x07), D(0x0F));
    EXPECT_EQ(W(MODE), 0);
    EXPECT_EQ(W(BUSY), 0);
    EXPECT_EQ(W(0x784) & 0x21, 0x21);  // IP and name servers offered
    EXPECT_EQ(Call(0x55).ax, 0xFFFF);  // no such function
    EXPECT_EQ(Call(1, 3).ax, 1);       // PPP needs a port
    SetPort(3, 0x2F8);                 // base of another port
    EXPECT_EQ(Call(3, 0, 0, seg).ax, 1);
    // The BIOS data area lists the four ports.
    EXPECT_EQ(PcPeek16(0x400), 0x3F8);
    EXPECT_EQ(PcPeek16(0x404), 0x3E8);
    EXPECT_EQ(PcPeek16(0x406), 0x2E8);
}

// DPMI 0101h and 0102h take only the blocks 0100h gave the caller: not the
// link driver's control block (DOS's), not a block of int 21h 48h, not the
// program's own PSP, not a block already freed. The refused block is left as
// it was and the driver goes on answering.
TEST_F(Link, DpmiFreesOnlyBlocksItGaveTheCaller) {
    ASSERT_TRUE(Find());
    const uint16_t lcb_seg = (uint16_t)(lcb >> 4);
    const uint16_t lcb_paras = PcPeek16((uint32_t)(lcb_seg - 1) * 16 + 3);
    auto dpmi = [](uint16_t ax, uint16_t dx, uint16_t bx = 0) {
        PcRegs r{};
        r.ax = ax;
        r.bx = bx;
        r.dx = dx;
        PcInt86(0x31, &r);
        return (r.eflags & PC_FLAG_CF) ? (int)r.ax : 0;
    };
    PcRegs r{};
    r.ax = 0x0100;
    r.bx = 4;
    PcInt86(0x31, &r);
    ASSERT_FALSE(r.eflags & PC_FLAG_CF);
    const uint16_t mine = r.dx;
    r = PcRegs{};
    r.ah = 0x62;
    PcInt86(0x21, &r);
    const uint16_t psp = r.bx;
    struct {
        const char* what;
        uint16_t sel;
    } refused[] = {
        {"control block", lcb_seg}, {"int 21h 48h block", seg}, {"own PSP", psp}, {"nothing", 0}};
    for (const auto& k : refused) {
        EXPECT_EQ(dpmi(0x0102, k.sel, 1), 0x8022) << k.what;
        EXPECT_EQ(dpmi(0x0101, k.sel), 0x8022) << k.what;
    }
    EXPECT_EQ(PcPeek16((uint32_t)(lcb_seg - 1) * 16 + 1), 8);  // still DOS's
    EXPECT_EQ(PcPeek16((uint32_t)(lcb_seg - 1) * 16 + 3), lcb_paras);
    EXPECT_EQ(dpmi(0x0102, mine, 2), 0);
    EXPECT_EQ(dpmi(0x0101, mine), 0);
    EXPECT_EQ(dpmi(0x0101, mine), 0x8022);  // freed already
    // The driver answers from its block as before.
    lcb = 0;
    ASSERT_TRUE(Find());
    EXPECT_EQ(lcb >> 4, lcb_seg);
    EXPECT_EQ(Call(0x55).ax, 0xFFFF);
}

TEST_F(Link, ScriptedDialBringsPppUpAndHangsUp) {
    Dial("555-1234");
    EXPECT_FALSE(B(STATUS) & 0x80);
    ASSERT_TRUE(WaitFor("CONNECT 28800", 6000)) << text;
    Wait(100);
    EXPECT_TRUE(B(STATUS) & 0x80);  // carrier
    EXPECT_EQ(D(RATE), 28800u);
    SetPap("alice", "wonderland");
    const std::vector<int> phases = StartPpp();
    EXPECT_EQ(phases, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(B(0x37C), 9);
    EXPECT_EQ(B(OUTCOME), 0);
    EXPECT_EQ(D(0x466), 10u | 0u << 8 | 0u << 16 | 2u << 24);
    EXPECT_EQ(D(0x494), 10u | 1u << 24);
    EXPECT_EQ(D(0x7E0), 10u | 53u << 24);
    EXPECT_EQ(D(0x7E4), 10u | 54u << 24);
    // The dialer marks the link on-line and zeroes the counter; the driver
    // counts while the program polls.
    PcPoke16(lcb + ONLINE, 1);
    PcPoke32(lcb + MS, 0);
    Wait(1000);
    EXPECT_GE(D(MS), 990u);
    EXPECT_LE(D(MS), 1100u);
    // Leaving PPP: close bit, then back to command mode.
    PcPoke16(lcb + CONTROL, 2);
    Wait(500);
    EXPECT_EQ(B(PHASE), 0);
    EXPECT_EQ(Call(2, 3).ax, 0);
    EXPECT_EQ(W(MODE), 1);
    // Hang-up dialogue: guard time, +++, guard time, ATH.
    text.clear();
    Wait(1100);
    Send("+++");
    Wait(1100);
    EXPECT_NE(text.find("OK"), std::string::npos) << text;
    EXPECT_TRUE(B(STATUS) & 0x80);  // still on the line
    text.clear();
    Send("ATH\r");
    EXPECT_TRUE(WaitFor("OK", 500)) << text;
    Wait(100);
    EXPECT_FALSE(B(STATUS) & 0x80);
    EXPECT_EQ(Call(2, 1).ax, 0);
    EXPECT_EQ(W(MODE), 0);
    EXPECT_EQ(Call(9).ax, 0);
    EXPECT_EQ(W(ONLINE) & 1, 0);
}

TEST_F(Link, EscapeWithoutGuardTimeStaysInData) {
    Dial("5551234");
    ASSERT_TRUE(WaitFor("CONNECT", 6000));
    text.clear();
    Send("x+++");  // no silence before the escape
    Wait(1500);
    EXPECT_EQ(text.find("OK"), std::string::npos) << text;
    Send("ATH\r");  // data: no answer
    Wait(500);
    EXPECT_EQ(text.find("OK"), std::string::npos) << text;
    EXPECT_TRUE(B(STATUS) & 0x80);
}

TEST_F(Link, DialResultsFromThePhoneBook) {
    struct {
        const char* number;
        const char* want;
        uint32_t ms;
    } cases[] = {
        {"5550000", "BUSY", 3000},
        {"5559999", "NO ANSWER", 52000},
        {"1234", "NO CARRIER", 52000},  // not in the book
    };
    for (const auto& c : cases) {
        text.clear();
        Dial(c.number);
        EXPECT_TRUE(WaitFor(c.want, c.ms)) << c.number << ": " << text;
        EXPECT_FALSE(B(STATUS) & 0x80);
        Call(9);
    }
    EXPECT_EQ(NetDrv()->modem.dials, 3u);
}

TEST_F(Link, ModemCommands) {
    ASSERT_TRUE(Find());
    Call(1, 1);
    SetPort(2, 0x2F8);
    Call(3, 0, 0, seg);
    struct {
        const char* cmd;
        const char* want;
    } cases[] = {
        {"AT\r", "AT\r\r\nOK\r\n"},  // echo on after a reset
        {"ATE0\r", "ATE0\r\r\nOK\r\n"},
        {"ATS7=30\r", "\r\nOK\r\n"},
        {"ATS7?\r", "\r\n030\r\n\r\nOK\r\n"},
        {"ATJ\r", "\r\nERROR\r\n"},
        {"AT&F&C1&D2\\N3X4L0M1\r", "\r\nOK\r\n"},  // an init string
        {"ATS99=1\r", "\r\nERROR\r\n"},
        {"hello\r", ""},  // not a command
        {"ATV0\r", "0\r"},
        {"ATV1Q1\r", ""},
        {"ATQ0O\r", "\r\nNO CARRIER\r\n"},  // no call to go back to
        {"ATZ\r", "\r\nOK\r\n"},
    };
    for (const auto& c : cases) {
        text.clear();
        Send(c.cmd);
        Wait(100);
        EXPECT_EQ(text, c.want) << c.cmd;
    }
}

TEST_F(Link, NoDialTone) {
    delete pc;
    Boot((std::string(kProfile) + "[modem]\nDialTone=no\n").c_str());
    Dial("5551234");
    EXPECT_TRUE(WaitFor("NO DIALTONE", 3000)) << text;
}

TEST_F(Link, WrongSecretsEndPppWithTheOutcome) {
    for (int chap = 0; chap < 2; ++chap) {
        text.clear();
        Dial("5551234");
        ASSERT_TRUE(WaitFor("CONNECT", 6000));
        Wait(100);
        if (chap)
            SetChap("alice", "guess");
        else
            SetPap("alice", "wonderland!");
        const std::vector<int> phases = StartPpp();
        EXPECT_EQ(phases, (std::vector<int>{1, 2, 4, 0})) << chap;
        EXPECT_EQ(B(OUTCOME), chap ? 2 : 1);
        EXPECT_NE(B(0x37C), 9);
        Call(9);
        PcPoke8(lcb + 0x1E1, 0);
        PcPoke8(lcb + 0x1E2, 0);
        Call(1, 1);
        text.clear();
        Wait(1100);
        Send("+++");
        Wait(1100);
        Send("ATH\r");
        Wait(200);
    }
    // The right CHAP secret passes.
    text.clear();
    Dial("5551234");
    ASSERT_TRUE(WaitFor("CONNECT", 6000));
    Wait(100);
    SetChap("alice", "wonderland");
    EXPECT_EQ(StartPpp(), (std::vector<int>{1, 2, 3}));
}

TEST_F(Link, ASecretRunningPastTheControlBlockIsRefused) {
    // The extended layout's CHAP secret (at A83h) with a length that runs
    // past the block's end (B00h): the bytes after the block were compared.
    delete pc;
    const std::string secret(200, 'x');
    Boot((std::string(kProfile) + "[ppp]\nSecret=" + secret + "\nCapabilities=0x1031\n").c_str());
    Dial("5551234");
    ASSERT_TRUE(WaitFor("CONNECT", 6000));
    Wait(100);
    PcPoke8(lcb + 0x1E2, 0xFF);
    PcPoke16(lcb + 0xA1B, 5);
    PcMemWrite(lcb + 0xA1D, "alice", 5);
    PcPoke16(lcb + 0xA83, (uint16_t)secret.size());
    std::vector<uint8_t> after(0x100);
    PcMemRead(lcb + 0xB00, after.data(), after.size());
    PcMemWrite(lcb + 0xA85, secret.data(), secret.size());
    EXPECT_EQ(StartPpp(), (std::vector<int>{1, 2, 4, 0}));
    EXPECT_EQ(B(OUTCOME), 2);
    PcMemWrite(lcb + 0xB00, after.data(), after.size());  // the memory after the block
}

TEST_F(Link, CarrierDropEndsTheLink) {
    Dial("5557777");
    ASSERT_TRUE(WaitFor("CONNECT 33600", 6000)) << text;
    Wait(100);
    EXPECT_EQ(D(RATE), 33600u);
    EXPECT_EQ(StartPpp(), (std::vector<int>{1, 3}));  // no authentication asked
    PcPoke16(lcb + ONLINE, 1);
    text.clear();
    Wait(5200);
    EXPECT_FALSE(B(STATUS) & 0x80);
    EXPECT_EQ(B(PHASE), 0);
    EXPECT_EQ(B(0x37C), 0);
    EXPECT_EQ(W(ONLINE) & 1, 0);
    const uint32_t ms = D(MS);
    Wait(500);
    EXPECT_EQ(D(MS), ms);  // no longer counting
    // Back in command mode the modem's word is there to read.
    EXPECT_EQ(Call(2, 3).ax, 0);
    Collect();
    EXPECT_NE(text.find("NO CARRIER"), std::string::npos) << text;
}

TEST_F(Link, UartPortsShowTheModem) {
    // The same modem through the UART's own registers.
    const uint16_t base = 0x2F8;
    PcOutPort8(base + 4, 0x03);                   // DTR, RTS
    EXPECT_EQ(PcInPort8(base + 6) & 0xB0, 0x30);  // CTS, DSR, no carrier
    for (char c : std::string("AT\r")) PcOutPort8(base, (uint8_t)c);
    std::string got;
    while (PcInPort8(base + 5) & 1) got += (char)PcInPort8(base);
    EXPECT_EQ(got, "AT\r\r\nOK\r\n");
    EXPECT_EQ(PcInPort8(0x3F8 + 6) & 0xB0, 0);  // no modem on COM1
    EXPECT_EQ(PcInPort8(0x3E8 + 5), 0x60);      // COM3: empty, ready to send
}

TEST_F(Link, AbsentUnlessLoaded) {
    delete pc;
    std::string p = kProfile;
    p.resize(p.find("[drivers]"));
    Boot(p.c_str());
    EXPECT_FALSE(Find());
    EXPECT_EQ(PcDeviceLoad("ZODAVA.EXE", ""), 1);
    EXPECT_TRUE(Find());
}

}  // namespace
