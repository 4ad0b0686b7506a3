// Connection attempts through the stub's interrupt 7Ah on a test PC with the
// stand-in modem, link driver and TCP/IP driver: the replies of the modem,
// the redial after BUSY, PPP's refusals, the call-back, the parameter
// checks, the user's abort, the addresses written into the REMOTE record
// byte for byte, the modem text functions and where the password goes.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "dial_test_machine.h"
#include "stub.h"

const int g_StubDialUp = 1;

namespace {

uint32_t Ip(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    return (uint32_t)a | (uint32_t)b << 8 | (uint32_t)c << 16 | (uint32_t)d << 24;
}

const char kPassword[] = "wonderland";

std::string Profile(int caps = 0x31, const std::string& drivers = "ZODAVA.EXE DARAR.URI") {
    return "[bios]\nSerialPorts=2\n"
           "[modem]\nPort=2\nAnswerMs=3000\n"
           "[phonebook]\n5551234=28800\n5550000=busy\n5552222=busy then 9600\n"
           "5553333=no dialtone\n5554444=no carrier\n5559999=no answer\n"
           "5557777=33600 drop=1\n5558888=28800 drop=30\n"
           "[ppp]\nUser=alice\nSecret=" +
           std::string(kPassword) +
           "\nAddress=10.0.0.2\nPeer=10.0.0.1\n"
           "DNS1=10.0.0.53\nDNS2=10.0.0.54\nServer1=10.0.0.80\nServer2=10.0.0.81\n"
           "CallbackMs=3000\nCapabilities=" +
           std::to_string(caps) +
           "\n[netbios]\nAdapters=REMOTE\n"
           "[netbios.REMOTE]\nMask=255.0.0.0\nDomain=old.example\n"
           "[drivers]\nLoad=" +
           drivers + "\n";
}

template <size_t N>
void Set(char (&field)[N], const char* text) {
    memset(field, 0, N);
    strncpy(field, text, N - 1);
}

// A test PC with the stub's transfer buffer and interrupt 7Ah as the stub
// sets them up before it starts its child; the PC's trace is captured.
struct Dialer {
    std::string trace;
    DialTestPc* m = nullptr;
    bool capturing = false;

    explicit Dialer(const std::string& profile) {
        setenv("NIMBRO_PC_TRACE", "1", 1);
        m = new DialTestPc(profile);
        unsetenv("NIMBRO_PC_TRACE");
        if (!m->ok) return;
        PcRegs r{};
        r.ah = 0x48;
        r.bx = (uint16_t)((sizeof(StubBuffer) + 15) / 16);
        r.eflags = PC_FLAG_IF;
        PcInt86Real(0x21, &r);
        g_StubBufferSeg = r.ax;
        g_StubBuffer = (StubBuffer*)PcConvPtr(PcSegOff(g_StubBufferSeg, 0));
        memset(g_StubBuffer, 0, sizeof *g_StubBuffer);
        EXPECT_EQ(StubHookVectors(), 0);
        Defaults();
        testing::internal::CaptureStderr();
        capturing = true;
    }
    ~Dialer() {
        Trace();
        if (m->ok) StubUnhookVectors();
        delete m;
    }
    // What the PC traced so far.
    const std::string& Trace() {
        if (capturing) {
            trace += testing::internal::GetCapturedStderr();
            capturing = false;
        }
        return trace;
    }
    DialBlock& B() { return g_StubBuffer->dialBlock; }
    // A dial block as the browser fills it, with the port's base, IRQ and
    // rate left to their defaults.
    void Defaults() {
        DialBlock& b = B();
        memset(&b, 0, sizeof b);
        b.port = 2;
        Set(b.init, "ATZ");
        b.initTimeout = 10;
        Set(b.ok, "OK");
        Set(b.dial, "ATDT");
        Set(b.phone, "5551234");
        b.connectTimeout = 60;
        Set(b.escape, "~+++~");
        Set(b.hangup, "ATH");
        b.hangupTimeout = 10;
        b.protocol = 0;
        b.options = 0x211;
        b.pppTimeout = 60;
        Set(b.user, "alice");
        Set(b.password, kPassword);
        b.accm[1] = 0x000A;
        b.mask = Ip(255, 255, 255, 0);
        Set(b.domain, "dial.example");
    }
    PcRegs Call(uint16_t fn) {
        PcRegs r{};
        r.ax = fn;
        r.eflags = PC_FLAG_IF;
        PcInt86Real(0x7A, &r);
        return r;
    }
    uint16_t Dial() { return Call(STUB_DIAL).ax; }
    uint32_t Lcb() {
        PcRegs r{};
        r.ah = 0xD4;
        PcInt86Real(0x2F, &r);
        return r.al == 0xFF ? PcSegOff(r.es, r.bx) : 0;
    }
    uint16_t LineMode() { return PcPeek16(Lcb() + 0x32); }
    // The dial commands the modem has taken for number since the last count.
    size_t counted = 0;
    int Dials(const char* number) {
        const std::string& t = Trace();
        const std::string want = std::string("modem: dialling ") + number + "\n";
        int n = 0;
        for (size_t at = counted; (at = t.find(want, at)) != std::string::npos; at += want.size())
            ++n;
        counted = t.size();
        testing::internal::CaptureStderr();
        capturing = true;
        return n;
    }
};

std::vector<uint8_t> Record() {
    std::vector<uint8_t> rec(512);
    EXPECT_EQ(DialTestNetBios(4, 0, rec.data()), 0);
    return rec;
}
void Put(std::vector<uint8_t>& rec, uint32_t at, uint32_t v) { memcpy(&rec[at], &v, 4); }

// Where text stands in the first 640 KB.
std::vector<uint32_t> Find(const char* text) {
    std::vector<uint32_t> at;
    const size_t n = strlen(text);
    const uint8_t* mem = PcConvPtr(0);
    for (uint32_t i = 0; i + n <= 0xA0000; ++i)
        if (memcmp(mem + i, text, n) == 0) at.push_back(i);
    return at;
}

// Connected through the PC's modem and PPP: the REMOTE record gets the
// eight addresses (own and gateway, the name servers and further servers
// from PPP where the block has 0 and the driver negotiates servers), the
// rate and link state show, and the hang-up takes the line down.
TEST(DialConnect, ConnectsAndWritesTheAddresses) {
    struct {
        const char* name;
        int caps;
        uint32_t own, gateway, dns1;
        uint32_t wantOwn, wantGateway, wantDns1, wantDns2, wantServer1;
    } cases[] = {
        {"negotiated", 0x31, 0, 0, 0, Ip(10, 0, 0, 2), Ip(10, 0, 0, 1), Ip(10, 0, 0, 53),
         Ip(10, 0, 0, 54), Ip(10, 0, 0, 80)},
        {"the block's own", 0x31, Ip(192, 168, 1, 5), Ip(192, 168, 1, 1), Ip(192, 168, 1, 53),
         Ip(192, 168, 1, 5), Ip(192, 168, 1, 1), Ip(192, 168, 1, 53), Ip(10, 0, 0, 54),
         Ip(10, 0, 0, 80)},
        {"no server negotiation", 0x11, 0, 0, 0, Ip(10, 0, 0, 2), Ip(10, 0, 0, 1), 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Dialer d(Profile(c.caps));
        ASSERT_TRUE(d.m->ok);
        std::vector<uint8_t> want = Record();
        DialBlock& b = d.B();
        b.address = c.own;
        b.gateway1 = c.gateway;
        b.dns1 = c.dns1;
        ASSERT_EQ(d.Dial(), 46);
        EXPECT_EQ(d.Dials("5551234"), 1);
        EXPECT_EQ(d.Call(STUB_CARRIER_UP).ax, 1);
        EXPECT_EQ(d.Call(STUB_LINK_ONLINE).ax, 1);
        const PcRegs rate = d.Call(STUB_CONNECT_RATE);
        EXPECT_EQ((uint32_t)rate.dx << 16 | rate.ax, 28800u);
        EXPECT_EQ(d.LineMode(), DIAL_MODE_PPP);
        // The record as its format lays the addresses and the name out;
        // version 2.10 also has the gateway list.
        Put(want, 0x0E, c.wantOwn);
        Put(want, 0x12, Ip(255, 255, 255, 0));
        Put(want, 0x16, c.wantGateway);
        Put(want, 0x1A, 0);
        Put(want, 0x1E, c.wantDns1);
        Put(want, 0x22, c.wantDns2);
        Put(want, 0x78, c.wantServer1);
        Put(want, 0x7C, c.wantServer1 ? Ip(10, 0, 0, 81) : 0);
        const uint8_t name[] = {4, 'd', 'i', 'a', 'l', 7, 'e', 'x', 'a', 'm', 'p', 'l', 'e', 0};
        want[0x26] = sizeof name;
        memcpy(&want[0x27], name, sizeof name);
        want[0x147] |= 1;
        Put(want, 0x148, c.wantGateway);
        Put(want, 0x14C, 0);
        Put(want, 0x150, 0);
        EXPECT_EQ(Record(), want);

        // The hang-up: the line down, the modem free for the next call.
        d.Call(STUB_HANGUP);
        EXPECT_EQ(d.Call(STUB_CARRIER_UP).ax, 0);
        EXPECT_EQ(d.Call(STUB_LINK_ONLINE).ax, 0);
        EXPECT_EQ(d.LineMode(), DIAL_MODE_CLOSED);
        d.Defaults();
        EXPECT_EQ(d.Dial(), 46);
        EXPECT_EQ(d.Dials("5551234"), 1);
    }
}

// What the modem answers the dial, through the reply table: each failure
// closes the line.
TEST(DialConnect, ModemRepliesGiveTheirResults) {
    struct {
        const char* name;
        const char* dial;
        const char* phone;
        uint16_t result;
        int dials;  // of phone
    } cases[] = {
        {"busy twice", "ATDT", "5550000", 32, 2},
        {"busy, then connected", "ATDT", "5552222", 46, 2},
        {"no carrier", "ATDT", "5554444", 34, 1},
        {"no dial tone", "ATDT", "5553333", 36, 1},
        {"no answer: no reply of the table", "ATDT", "5559999", 33, 1},
        {"error", "ATS99=1DT", "5551234", 33, 0},
        // The echo holds CONNECT, the answer ERROR: the table's order wins.
        {"error beside connect", "ATS99=1", "CONNECT", 33, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Dialer d(Profile());
        ASSERT_TRUE(d.m->ok);
        Set(d.B().dial, c.dial);
        Set(d.B().phone, c.phone);
        EXPECT_EQ(d.Dial(), c.result);
        EXPECT_EQ(d.Dials(c.phone), c.dials);
        if (c.result != 46) {
            EXPECT_EQ(d.LineMode(), DIAL_MODE_CLOSED);
            EXPECT_EQ(d.Call(STUB_CARRIER_UP).ax, 0);
        }
    }
}

// The steps before the modem is dialled, and PPP's refusals after CONNECT.
TEST(DialConnect, ParametersAndLinkFailures) {
    struct {
        const char* name;
        int caps;
        void (*set)(DialBlock&);
        uint16_t result;
    } cases[] = {
        {"link protocol 3", 0x31, [](DialBlock& b) { b.protocol = 3; }, 64},
        {"no link protocol (2)", 0x31, [](DialBlock& b) { b.protocol = 2; }, 64},
        {"port 0", 0x31, [](DialBlock& b) { b.port = 0; }, 26},
        {"port 5", 0x31, [](DialBlock& b) { b.port = 5; }, 26},
        {"IRQ 2", 0x31, [](DialBlock& b) { b.irq = 2; }, 64},
        {"IRQ 16", 0x31, [](DialBlock& b) { b.irq = 16; }, 64},
        {"14400 bit/s", 0x31, [](DialBlock& b) { b.bitRate = 14400; }, 64},
        {"no network protocol", 0x31, [](DialBlock& b) { b.options = 0x210; }, 64},
        {"second protocol not offered", 0x31, [](DialBlock& b) { b.options = 0x213; }, 67},
        {"third protocol not offered", 0x31, [](DialBlock& b) { b.options = 0x215; }, 68},
        {"call-back not offered", 0x31, [](DialBlock& b) { Set(b.callback, "5550001"); }, 76},
        {"port 1 at port 2's base", 0x31,
         [](DialBlock& b) {
             b.port = 1;
             b.ioBase = 0x2F8;
         },
         29},
        {"38400 bit/s, base and IRQ given", 0x31,
         [](DialBlock& b) {
             b.bitRate = 38400;
             b.ioBase = 0x2F8;
             b.irq = 3;
         },
         46},
        {"init not answered", 0x31, [](DialBlock& b) { Set(b.init, "ATS99=1"); }, 58},
        {"PAP password wrong", 0x31, [](DialBlock& b) { Set(b.password, "wonderlant"); }, 49},
        {"CHAP password wrong", 0x31,
         [](DialBlock& b) {
             b.options = 0x221;
             Set(b.password, "wonder");
         },
         48},
        {"CHAP", 0x31, [](DialBlock& b) { b.options = 0x231; }, 46},
        {"carrier gone before PPP", 0x31, [](DialBlock& b) { Set(b.phone, "5557777"); }, 50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Dialer d(Profile(c.caps));
        ASSERT_TRUE(d.m->ok);
        c.set(d.B());
        EXPECT_EQ(d.Dial(), c.result);
        if (c.result != 46) {
            EXPECT_EQ(d.LineMode(), DIAL_MODE_CLOSED);
        }
    }
}

TEST(DialConnect, NoDriverAndLinkAlreadyUp) {
    {
        Dialer d(Profile(0x31, "DARAR.URI"));
        ASSERT_TRUE(d.m->ok);
        EXPECT_EQ(d.Dial(), 69);
        EXPECT_EQ(d.Call(STUB_POLL_MODEM_TEXT).ax, 0);
        EXPECT_EQ(d.Call(STUB_SEND_MODEM_TEXT).ax, 0);
    }
    Dialer d(Profile());
    ASSERT_TRUE(d.m->ok);
    ASSERT_EQ(d.Dial(), 46);
    d.Defaults();
    EXPECT_EQ(d.Dial(), 28);
    EXPECT_EQ(d.Dials("5551234"), 1);
    EXPECT_EQ(d.Call(STUB_LINK_ONLINE).ax, 1);  // the first link stays
    // The far end hangs up later: the link goes down with the carrier.
    d.Call(STUB_HANGUP);
    d.Defaults();
    Set(d.B().phone, "5558888");
    ASSERT_EQ(d.Dial(), 46);
    for (int i = 0; i < 40 && d.Call(STUB_CARRIER_UP).ax; ++i) {
        PcTestAdvanceClock(1000);
        PcPoll();
    }
    EXPECT_EQ(d.Call(STUB_CARRIER_UP).ax, 0);
    EXPECT_EQ(d.Call(STUB_LINK_ONLINE).ax, 0);
}

// The call-back: PPP is accepted for a call-back, the line hung up, the
// modem told to answer, and PPP runs again on the call that comes in. Its
// messages never reach the screen.
TEST(DialConnect, CallBack) {
    struct {
        const char* name;
        const char* command;
        uint16_t result;
    } cases[] = {
        {"answered", "ATS0=1", 46},
        {"answer command refused", "ATS99=1", 58},
        {"never answered", "ATS0=0", 33},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Dialer d(Profile(0x71));
        ASSERT_TRUE(d.m->ok);
        std::vector<uint8_t> screen(4000);
        PcMemRead(0xB8000, screen.data(), screen.size());
        Set(d.B().callback, "5550001");
        Set(d.B().callbackCommand, c.command);
        d.B().connectTimeout = 20;
        EXPECT_EQ(d.Dial(), c.result);
        const std::string& t = d.Trace();
        EXPECT_NE(t.find("link: call-back accepted"), std::string::npos);
        if (c.result == 46) {
            EXPECT_EQ(d.Call(STUB_LINK_ONLINE).ax, 1);
            // PPP came up once, on the second call.
            const size_t up = t.find("link: PPP up");
            EXPECT_NE(up, std::string::npos);
            EXPECT_GT(up, t.find("modem: RING"));
            EXPECT_EQ(t.find("link: PPP up", up + 1), std::string::npos);
        } else {
            EXPECT_EQ(d.LineMode(), DIAL_MODE_CLOSED);
        }
        std::vector<uint8_t> after(4000);
        PcMemRead(0xB8000, after.data(), after.size());
        EXPECT_EQ(after, screen);
    }
}

// SLIP with a call-back number: the far end calls back only over PPP, so
// the SLIP link that is up stays up (no hang-up for a call that never comes).
TEST(DialConnect, NoCallBackOverSlip) {
    Dialer d(Profile(0x71));
    ASSERT_TRUE(d.m->ok);
    Set(d.B().callback, "5550001");
    Set(d.B().callbackCommand, "ATS0=1");
    d.B().protocol = DIAL_PROTO_SLIP;
    d.B().connectTimeout = 20;
    EXPECT_EQ(d.Dial(), 46);
    EXPECT_EQ(d.LineMode(), DIAL_MODE_SLIP);
    EXPECT_EQ(d.Trace().find("modem: RING"), std::string::npos);
}

// A keyboard stuffer on the timer tick: types Esc once, when the modem
// text holds the word or, for an empty word, when PPP has started.
const char* g_escWhen;
uint32_t g_escSaved;
void EscStuffer(PcRegs* r, void*) {
    if (g_escWhen) {
        bool now = false;
        if (*g_escWhen)
            now = DialModemTextHas(g_escWhen);
        else if (g_Dial.lcb)
            now = PcPeek8(PcSegOff((uint16_t)(g_Dial.lcb >> 16), (uint16_t)g_Dial.lcb) + 0xB2) != 0;
        if (now) {
            g_escWhen = nullptr;
            PcRegs k{};
            k.ah = 0x05;
            k.cx = 0x011B;
            PcInt86Real(0x16, &k);
        }
    }
    PcRegs c = *r;
    PcFarCallReal((uint16_t)(g_escSaved >> 16), (uint16_t)g_escSaved, &c);
}

TEST(DialConnect, EscAbortsEveryStep) {
    struct {
        const char* name;
        const char* when;
    } cases[] = {
        {"while the modem is initialised", "ATZ"},
        {"while dialling", "ATDT5551234"},
        {"while PPP starts", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Dialer d(Profile());
        ASSERT_TRUE(d.m->ok);
        PcRegs r{};
        r.ah = 0x48;
        r.bx = 1;
        PcInt86Real(0x21, &r);
        const uint32_t at = PcSegOff(r.ax, 0);
        PcPoke8(at, 0xCF);
        ASSERT_TRUE(PcSetTrap(at, EscStuffer, nullptr));
        r = PcRegs{};
        r.ax = 0x351C;
        PcInt86Real(0x21, &r);
        g_escSaved = (uint32_t)r.es << 16 | r.bx;
        r = PcRegs{};
        r.ax = 0x251C;
        r.ds = (uint16_t)(at >> 4);
        r.dx = 0;
        PcInt86Real(0x21, &r);
        g_escWhen = c.when;
        EXPECT_EQ(d.Dial(), 1);
        EXPECT_EQ(g_escWhen, nullptr);  // typed
        EXPECT_EQ(d.LineMode(), DIAL_MODE_CLOSED);
        EXPECT_EQ(d.Call(STUB_CARRIER_UP).ax, 0);
        r = PcRegs{};
        r.ax = 0x251C;
        r.ds = (uint16_t)(g_escSaved >> 16);
        r.dx = (uint16_t)g_escSaved;
        PcInt86Real(0x21, &r);
        PcClearTrap(at);
    }
    // Function 46 sets the flag; the next attempt's first step clears it.
    Dialer d(Profile());
    ASSERT_TRUE(d.m->ok);
    EXPECT_EQ(d.Call(STUB_ABORT).ax, 1);
    EXPECT_EQ(d.Dial(), 46);
}

// The browser's modem terminal: nothing before the dialer has run, then the
// text the modem sent, cut to the room asked for.
TEST(DialConnect, ModemTextFunctions) {
    Dialer d(Profile());
    ASSERT_TRUE(d.m->ok);
    StubBuffer* s = g_StubBuffer;
    s->length = 100;
    PcRegs r = d.Call(STUB_READ_MODEM_TEXT);
    EXPECT_EQ(r.ax, 0);
    EXPECT_EQ(s->flags, 0);
    Set(d.B().phone, "5550000");
    ASSERT_EQ(d.Dial(), 32);
    // What the second dial left: the echo and BUSY.
    EXPECT_EQ(d.Call(STUB_POLL_MODEM_TEXT).ax, 1);
    s->length = 4;
    r = d.Call(STUB_READ_MODEM_TEXT);
    EXPECT_EQ(r.ax, 46);
    EXPECT_EQ(s->flags, 4);
    EXPECT_EQ(std::string((const char*)s->data, 4), "ATDT");
    EXPECT_EQ(d.Call(STUB_POLL_MODEM_TEXT).ax, 0);  // the rest is gone
    s->length = 100;
    r = d.Call(STUB_READ_MODEM_TEXT);
    EXPECT_EQ(r.ax, 46);
    EXPECT_EQ(s->flags, 0);
    // Not in command mode: closed, then with PPP up.
    strcpy((char*)s->data, "ATI");
    EXPECT_EQ(d.Call(STUB_SEND_MODEM_TEXT).ax, 31);
    d.Defaults();
    ASSERT_EQ(d.Dial(), 46);
    strcpy((char*)s->data, "ATI");
    EXPECT_EQ(d.Call(STUB_SEND_MODEM_TEXT).ax, 31);
}

// The password reaches the driver's field and nothing else: not the
// transfer buffer after the call, no other place in conventional memory,
// not the modem text, not the PC's trace.
TEST(DialConnect, PasswordOnlyInTheDriversField) {
    struct {
        const char* name;
        uint32_t options;
        uint32_t field;  // of the control record
        uint16_t result;
    } cases[] = {
        {"PAP", 0x211, 0x277, 46},
        {"CHAP", 0x231, 0x683, 46},
        {"refused", 0x231, 0x683, 48},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Dialer d(Profile());
        ASSERT_TRUE(d.m->ok);
        d.B().options = c.options;
        const char* password = c.result == 46 ? kPassword : "mockturtle";
        Set(d.B().password, password);
        EXPECT_EQ(d.Dial(), c.result);
        EXPECT_EQ(Find(password), std::vector<uint32_t>{d.Lcb() + c.field});
        EXPECT_EQ(strstr(DialModemText(), password), nullptr);
        EXPECT_EQ(d.Trace().find(password), std::string::npos);
        EXPECT_EQ(std::string(d.B().password), "");
        d.Call(STUB_HANGUP);
        EXPECT_EQ(Find(password), std::vector<uint32_t>{d.Lcb() + c.field});
    }
}

}  // namespace
