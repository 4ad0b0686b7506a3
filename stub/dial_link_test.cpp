// The dialer's link side on a test PC with the stand-in link driver and
// modem: finding the driver, the status functions, starting and leaving PPP
// and SLIP through the control record, going off-line and hanging up, and
// the dial-up secret reaching only the driver's field.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "dial_test_machine.h"

const int g_StubDialUp = 1;

namespace {

uint32_t Ip(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    return (uint32_t)a | (uint32_t)b << 8 | (uint32_t)c << 16 | (uint32_t)d << 24;
}

const char kBase[] =
    "[bios]\nSerialPorts=2\n"
    "[modem]\nPort=2\nAnswerMs=3000\n"
    "[phonebook]\n5551234=28800\n5557777=33600 drop=5\n"
    "[drivers]\nLoad=ZODAVA.EXE\n";
const char kFarEnd[] =
    "[ppp]\nUser=alice\nSecret=wonderland\nAddress=10.0.0.2\nPeer=10.0.0.1\n"
    "DNS1=10.0.0.53\nDNS2=10.0.0.54\nServer1=10.0.0.80\nServer2=10.0.0.81\n";

std::string Profile(const std::string& ppp = kFarEnd) { return kBase + ppp; }

void SetText(char* field, const std::string& text) { strcpy(field, text.c_str()); }

// What a connection attempt hands over: IP with PAP as alice.
DialBlock Block(uint32_t options = 0x11, const char* user = "alice",
                const char* password = "wonderland") {
    DialBlock b{};
    b.options = options;
    b.pppTimeout = 30;
    SetText(b.user, user);
    SetText(b.password, password);
    b.accm[0] = 0x0000;  // 0x000A0000 as the browser writes it, low word first
    b.accm[1] = 0x000A;
    return b;
}

// The PPP switches a connection attempt takes from the option bits.
void Switches(const DialBlock& b, uint16_t lineControl = 0) {
    g_Dial.lineControl = lineControl;
    g_Dial.chap = (b.options & 0x20) ? 1 : 0;
    g_Dial.pap = (b.options & 0x10) && !g_Dial.chap ? 1 : 0;
    g_Dial.headerCompression = (b.options & 0x800) ? 1 : 0;
    g_Dial.options80 = (b.options & 0x80) ? 1 : 0;
    g_Dial.options100 = (b.options & 0x100) ? 1 : 0;
    g_Dial.callback = b.callback[0] ? 1 : 0;
}

// The modem dialled through the driver in command mode, as a connection
// attempt does before it starts the link protocol; 1 with the carrier.
int Connect(const char* number) {
    if (!DialFindDriver() || !DialGetEntry()) return 0;
    g_Dial.used = 1;
    DialInstallTick();
    if (DialOpenMode(DIAL_MODE_COMMAND)) return 0;
    DialPortRecord port{};
    port.port = 2;
    port.ioBase = 0x2F8;
    port.irq = 3;
    port.rate = 19200;
    port.dataBits = 8;
    port.stopBits = 1;
    port.further = 1;
    if (DialSetPort(&port)) return 0;
    DialClearModemText();
    DialSendCommand((std::string("ATDT") + number).c_str());
    DialStartTimeout();
    while (DialSecondsElapsed() < 10 && !DialModemTextHas("CONNECT")) {
        DialCollectReplies();
        DialCheckKeyboard();
    }
    DialDelay(1000);
    return DialCarrier();
}

// Linear address of the driver's control record.
uint32_t Lcb() { return PcSegOff((uint16_t)(g_Dial.lcb >> 16), (uint16_t)g_Dial.lcb); }
std::string LcbText(uint32_t at, uint32_t n) {
    std::string s(n, '\0');
    PcMemRead(Lcb() + at, s.data(), n);
    return s;
}
bool LcbZero(uint32_t from, uint32_t to) {
    for (uint32_t i = from; i < to; ++i)
        if (PcPeek8(Lcb() + i)) return false;
    return true;
}

// Every place in conventional memory where text stands.
std::vector<uint32_t> FindInMemory(const std::string& text) {
    std::vector<uint8_t> mem(0xA0000);
    PcMemRead(0, mem.data(), mem.size());
    std::vector<uint32_t> at;
    for (size_t i = 0; i + text.size() <= mem.size(); ++i)
        if (memcmp(&mem[i], text.data(), text.size()) == 0) at.push_back((uint32_t)i);
    return at;
}

TEST(DialLink, NoDriver) {
    DialTestPc m("[bios]\nSerialPorts=2\n[drivers]\nLoad=DARAR.URI\n");
    ASSERT_TRUE(m.ok);
    const uint32_t tick = PcPeek32(0x1C * 4), brk = PcPeek32(0x23 * 4);
    EXPECT_EQ(DialFindDriver(), 0);
    EXPECT_EQ(DialCarrierUp(), 0);
    EXPECT_EQ(DialLinkOnline(), 0);
    EXPECT_EQ(DialConnectRate(), 0u);
    EXPECT_EQ(DialConnectedTime(), 0u);
    EXPECT_EQ(DialResetConnectedTime(), 0);
    EXPECT_EQ(DialSetRate(9600), 0);
    DialHangUp("+++", "ATH", "OK", 5, 0);
    EXPECT_EQ(PcPeek32(0x1C * 4), tick);
    EXPECT_EQ(PcPeek32(0x23 * 4), brk);
}

TEST(DialLink, FindsTheDriverAndItsEntry) {
    DialTestPc m(Profile());
    ASSERT_TRUE(m.ok);
    ASSERT_EQ(DialFindDriver(), 1);
    EXPECT_EQ(LcbText(0, 7), "ZODAVA$");
    ASSERT_EQ(DialGetEntry(), 1);
    EXPECT_EQ(g_Dial.entry, PcPeek32(Lcb() + 0x0F));
    EXPECT_EQ(DialLcb16(0x32), DIAL_MODE_CLOSED);
    EXPECT_EQ(DialOpenMode(DIAL_MODE_COMMAND), 0);
    EXPECT_EQ(DialLcb16(0x32), DIAL_MODE_COMMAND);
    EXPECT_EQ(DialCloseMode(DIAL_MODE_COMMAND), 0);
    EXPECT_EQ(DialLcb16(0x32), DIAL_MODE_CLOSED);
    DialPortRecord bad{};
    bad.port = 1;
    bad.ioBase = 0x2F8;  // not COM1's
    EXPECT_NE(DialSetPort(&bad), 0);
}

// Under Windows with only the driver's virtual device: the record's
// address comes from the device (AX:CX) and its entry is the device's, and
// a call goes through it all the same.
TEST(DialLink, FoundThroughTheVirtualDeviceOnly) {
    DialTestPc m(Profile(std::string(kFarEnd) + "DosDriver=no\n[windows]\nEnhanced=yes\n"));
    ASSERT_TRUE(m.ok);
    ASSERT_EQ(DialFindDriver(), 1);
    EXPECT_EQ(LcbText(0, 7), "ZODAVA$");
    PcRegs r{};
    r.ax = 0x1684;
    r.bx = 0x3235;
    PcInt86Real(0x2F, &r);
    const uint32_t device = (uint32_t)r.es << 16 | r.di;
    ASSERT_NE(device, 0u);
    ASSERT_EQ(DialGetEntry(), 1);
    EXPECT_EQ(g_Dial.entry, device);
    EXPECT_NE(g_Dial.entry, PcPeek32(Lcb() + 0x0F));
    ASSERT_EQ(Connect("5551234"), 1);
    DialBlock b = Block();
    Switches(b);
    EXPECT_EQ(DialStartLinkProtocol(DIAL_PROTO_PPP, &b), 0);
    EXPECT_EQ(g_Dial.ownAddress, Ip(10, 0, 0, 2));
    DialRestoreTick();
}

// Ready: only once an attempt or a hang-up has run, not while the driver
// is busy (given up after 3 s) and not in command mode.
TEST(DialLink, DriverReady) {
    DialTestPc m(Profile());
    ASSERT_TRUE(m.ok);
    ASSERT_EQ(DialFindDriver(), 1);
    ASSERT_EQ(DialGetEntry(), 1);
    EXPECT_EQ(DialDriverReady(), 0);  // not used yet
    g_Dial.used = 1;
    EXPECT_EQ(DialDriverReady(), 1);
    EXPECT_EQ(DialTickInstalled(), 1);
    PcPoke16(Lcb() + 0x96, 1);
    const uint32_t t0 = PcPeek32(0x46C);
    EXPECT_EQ(DialDriverReady(), 0);
    const uint32_t waited = (PcPeek32(0x46C) - t0) * 55;
    EXPECT_GE(waited, 3000u - 55);  // the BIOS count may run a tick ahead
    EXPECT_LE(waited, 3200u);
    PcPoke16(Lcb() + 0x96, 0);
    DialOpenMode(DIAL_MODE_COMMAND);
    EXPECT_EQ(DialDriverReady(), 0);
    DialRestoreTick();
}

TEST(DialLink, StatusFunctions) {
    DialTestPc m(Profile());
    ASSERT_TRUE(m.ok);
    EXPECT_EQ(DialCarrierUp(), 0);
    ASSERT_EQ(Connect("5551234"), 1);
    EXPECT_EQ(DialCarrierUp(), 1);
    EXPECT_EQ(DialLinkOnline(), 0);  // no attempt has set the on-line bit
    DialSetLcb16(0x34, 1);
    EXPECT_EQ(DialLinkOnline(), 1);
    EXPECT_EQ(DialConnectRate(), 28800u);
    EXPECT_EQ(DialSetRate(9600), 46);
    EXPECT_EQ(DialConnectRate(), 9600u);
    EXPECT_EQ(DialSetRate(-1), 0);
    EXPECT_EQ(DialConnectRate(), 9600u);
    PcPoke32(Lcb() + 0x3A, 12345);
    EXPECT_EQ(DialConnectedTime(), 12345u);
    EXPECT_EQ(DialResetConnectedTime(), 1);
    EXPECT_EQ(DialConnectedTime(), 0u);
    DialRestoreTick();
}

// Starting PPP against the PC's far end: each way it ends, and what the
// dialer keeps of the negotiation.
TEST(DialLink, StartPpp) {
    const std::string noAddress =
        "[ppp]\nUser=alice\nSecret=wonderland\nPeer=10.0.0.1\nDNS1=10.0.0.53\n";
    const struct {
        const char* what;
        std::string ppp;
        uint32_t options;
        const char* user;
        const char* password;
        uint32_t propose;
        uint16_t timeout;
        uint16_t result;
        uint32_t own, dns1, server2;
    } kCases[] = {
        {"PAP", kFarEnd, 0x11, "alice", "wonderland", 0, 30, 0, Ip(10, 0, 0, 2), Ip(10, 0, 0, 53),
         Ip(10, 0, 0, 81)},
        {"PAP wrong", kFarEnd, 0x11, "alice", "wonderlanD", 0, 30, 47, 0, 0, 0},
        {"CHAP", kFarEnd, 0x21, "alice", "wonderland", 0, 30, 0, Ip(10, 0, 0, 2), Ip(10, 0, 0, 53),
         Ip(10, 0, 0, 81)},
        {"CHAP over PAP", kFarEnd, 0x31, "alice", "wonderland", 0, 30, 0, Ip(10, 0, 0, 2),
         Ip(10, 0, 0, 53), Ip(10, 0, 0, 81)},
        {"CHAP wrong", kFarEnd, 0x21, "bob", "wonderland", 0, 30, 48, 0, 0, 0},
        {"no authentication", kFarEnd, 0x01, "", "", 0, 30, 0, Ip(10, 0, 0, 2), Ip(10, 0, 0, 53),
         Ip(10, 0, 0, 81)},
        {"extended layout", kFarEnd + std::string("Capabilities=0x1031\n"), 0x11, "alice",
         "wonderland", 0, 30, 0, Ip(10, 0, 0, 2), Ip(10, 0, 0, 53), Ip(10, 0, 0, 81)},
        {"no name servers offered", kFarEnd + std::string("Capabilities=0x11\n"), 0x11, "alice",
         "wonderland", 0, 30, 0, Ip(10, 0, 0, 2), 0, 0},
        {"second protocol", kFarEnd + std::string("Capabilities=0x33\n"), 0x13, "alice",
         "wonderland", 0, 30, 50, Ip(10, 0, 0, 2), Ip(10, 0, 0, 53), Ip(10, 0, 0, 81)},
        {"no address", noAddress, 0x11, "alice", "wonderland", 0, 30, 49, 0, 0, 0},
        {"address proposed", noAddress, 0x11, "alice", "wonderland", Ip(10, 0, 0, 99), 30, 0,
         Ip(10, 0, 0, 99), Ip(10, 0, 0, 53), 0},
        {"time-out", kFarEnd, 0x11, "alice", "wonderland", 0, 0, 13, 0, 0, 0},
    };
    for (const auto& c : kCases) {
        DialTestPc m(Profile(c.ppp));
        ASSERT_TRUE(m.ok);
        ASSERT_EQ(Connect("5551234"), 1) << c.what;
        DialBlock b = Block(c.options, c.user, c.password);
        b.proposeAddress = c.propose;
        b.pppTimeout = c.timeout;
        Switches(b);
        const uint32_t t0 = PcPeek32(0x46C);
        EXPECT_EQ(DialStartLinkProtocol(DIAL_PROTO_PPP, &b), c.result) << c.what;
        // A refusal ends the watch when the link has ended, not at the
        // time-out.
        EXPECT_LT((PcPeek32(0x46C) - t0) * 55, 5000u) << c.what;
        EXPECT_EQ(g_Dial.ownAddress, c.own) << c.what;
        EXPECT_EQ(g_Dial.peerAddress, c.own ? Ip(10, 0, 0, 1) : 0) << c.what;
        EXPECT_EQ(+g_Dial.dns1, +c.dns1) << c.what;
        EXPECT_EQ(+g_Dial.server2, +c.server2) << c.what;
        EXPECT_EQ(DialLcb16(0x32), DIAL_MODE_PPP) << c.what;
        DialRestoreTick();
    }
}

// Esc while PPP is being negotiated ends the watch at once; the caller
// finds the abort flag.
TEST(DialLink, EscDuringPpp) {
    DialTestPc m(Profile());
    ASSERT_TRUE(m.ok);
    ASSERT_EQ(Connect("5551234"), 1);
    DialBlock b = Block();
    Switches(b);
    g_Dial.abort = 0;
    PcRegs r{};
    r.ah = 0x05;
    r.cx = 0x011B;
    PcInt86Real(0x16, &r);
    const uint32_t t0 = PcPeek32(0x46C);
    EXPECT_EQ(DialStartLinkProtocol(DIAL_PROTO_PPP, &b), 13);
    EXPECT_EQ(g_Dial.abort, 1);
    EXPECT_LE(PcPeek32(0x46C) - t0, 2u);
    EXPECT_EQ(g_Dial.ownAddress, 0u);
    DialRestoreTick();
}

// The control record as PPP is started: the map in network order, the
// option switches, the texts cut to the driver's fields (32 bytes, 102 in
// the extended layout, 55 for the call-back number) with nothing written
// past them.
TEST(DialLink, PppFields) {
    const std::string user(128 - 1, 'u'), password(128 - 1, 'p'), number(128 - 1, '5');
    const struct {
        const char* caps;
        uint32_t options;
        uint32_t userAt, nameAt, secretAt, header, room, end;
    } kCases[] = {
        {"0x71", 0x991, 0x255, 0, 0x276, 1, 32, 0x378},
        {"0x71", 0x9A1, 0x63D, 0x65F, 0x681, 2, 32, 0x784},
        {"0x1071", 0x991, 0x94D, 0, 0x9B4, 1, 102, 0xA1B},
        {"0x1071", 0x9A1, 0x63D, 0xA1B, 0xA83, 2, 102, 0xB00},
    };
    for (const auto& c : kCases) {
        DialTestPc m(Profile(std::string(kFarEnd) + "Capabilities=" + c.caps + "\n"));
        ASSERT_TRUE(m.ok);
        ASSERT_EQ(Connect("5551234"), 1);
        DialBlock b = Block(c.options, user.c_str(), password.c_str());
        SetText(b.callback, number);
        b.pppTimeout = 0;  // the fields only
        Switches(b);
        EXPECT_EQ(DialStartLinkProtocol(DIAL_PROTO_PPP, &b), 13);
        const bool chap = c.options & 0x20;
        EXPECT_EQ(PcPeek8(Lcb() + 0x1E1), chap ? 0 : 0xFF);
        EXPECT_EQ(PcPeek8(Lcb() + 0x1E2), chap ? 0xFF : 0);
        const auto length = [&](uint32_t at) {
            return c.header == 1 ? PcPeek8(Lcb() + at) : PcPeek16(Lcb() + at);
        };
        if (chap) {
            EXPECT_EQ(PcPeek16(Lcb() + 0x63D), 32);  // the user name's own field
            EXPECT_EQ(LcbText(0x63F, 32), user.substr(0, 32));
            EXPECT_EQ(length(c.nameAt), c.room);
            EXPECT_EQ(LcbText(c.nameAt + 2, c.room), user.substr(0, c.room));
        } else {
            EXPECT_EQ(length(c.userAt), c.room);
            EXPECT_EQ(LcbText(c.userAt + 1, c.room), user.substr(0, c.room));
        }
        EXPECT_EQ(length(c.secretAt), c.room);
        EXPECT_EQ(LcbText(c.secretAt + c.header, c.room), password.substr(0, c.room));
        EXPECT_TRUE(LcbZero(c.secretAt + c.header + c.room, c.end)) << std::hex << c.secretAt;
        // Call-back number.
        EXPECT_EQ(PcPeek8(Lcb() + 0x78E), 0xFF);
        EXPECT_EQ(PcPeek16(Lcb() + 0x7A7), 55);
        EXPECT_EQ(LcbText(0x7A9, 55), number.substr(0, 55));
        EXPECT_TRUE(LcbZero(0x7E0, 0x7F0));
        // 0x000A0000 (XON and XOFF) in network order.
        EXPECT_EQ(LcbText(0x1AE, 4), std::string("\0\x0A\0\0", 4));
        for (uint32_t at : {0x1A8u, 0x1E4u, 0x1A9u, 0x1E5u, 0x449u, 0x473u})
            EXPECT_EQ(PcPeek8(Lcb() + at), 0xFF) << std::hex << at;
        EXPECT_EQ(PcPeek16(Lcb() + 0x378), 1);
        EXPECT_EQ(PcPeek16(Lcb() + 0x4C2), 0);
        DialRestoreTick();
    }
}

// Another attempt on the same driver: switches, the call-back and the
// negotiated addresses of the one before do not carry over.
TEST(DialLink, NothingCarriesOver) {
    DialTestPc m(Profile(std::string(kFarEnd) + "Capabilities=0x71\n"));
    ASSERT_TRUE(m.ok);
    ASSERT_EQ(Connect("5551234"), 1);
    DialBlock pap = Block(0x891);
    SetText(pap.callback, "5550001");
    pap.pppTimeout = 0;
    Switches(pap);
    DialStartLinkProtocol(DIAL_PROTO_PPP, &pap);
    DialCloseMode(DIAL_MODE_PPP);
    DialBlock chap = Block(0x21);
    Switches(chap);
    ASSERT_EQ(DialStartLinkProtocol(DIAL_PROTO_PPP, &chap), 0);
    EXPECT_EQ(PcPeek8(Lcb() + 0x1E1), 0);  // PAP off: the far end checked CHAP
    EXPECT_EQ(PcPeek8(Lcb() + 0x78E), 0);
    EXPECT_EQ(PcPeek16(Lcb() + 0x7A7), 0);
    EXPECT_EQ(PcPeek8(Lcb() + 0x449), 0);
    // The link options the first attempt asked for (0x80) are off again.
    for (uint32_t at : {0x1A8u, 0x1E4u, 0x1A9u, 0x1E5u}) EXPECT_EQ(PcPeek8(Lcb() + at), 0) << at;
    EXPECT_EQ(g_Dial.ownAddress, Ip(10, 0, 0, 2));
    // A second start while PPP runs.
    EXPECT_EQ(DialStartLinkProtocol(DIAL_PROTO_PPP, &chap), 14);
    DialLeaveLinkProtocol(DIAL_PROTO_PPP);
    EXPECT_EQ(DialLcb8(0xB2), 0);
    EXPECT_EQ(DialLcb16(0x32), DIAL_MODE_COMMAND);
    EXPECT_EQ(DialCarrier(), 1);  // leaving PPP keeps the line
    // SLIP after PPP: no PPP address is kept for it.
    DialBlock slip = Block(0);
    Switches(slip);
    EXPECT_EQ(DialStartLinkProtocol(DIAL_PROTO_SLIP, &slip), 0);
    EXPECT_EQ(DialLcb16(0x32), DIAL_MODE_SLIP);
    EXPECT_EQ(g_Dial.ownAddress, 0u);
    EXPECT_EQ(g_Dial.peerAddress, 0u);
    EXPECT_EQ(+g_Dial.dns1, 0u);
    DialLeaveLinkProtocol(DIAL_PROTO_SLIP);
    EXPECT_EQ(DialLcb16(0x32), DIAL_MODE_COMMAND);
    DialRestoreTick();
}

// Without the carrier: refused unless the line-control flag says the
// carrier is not watched.
TEST(DialLink, NoCarrier) {
    DialTestPc m(Profile());
    ASSERT_TRUE(m.ok);
    ASSERT_EQ(DialFindDriver(), 1);
    ASSERT_EQ(DialGetEntry(), 1);
    g_Dial.used = 1;
    DialBlock b = Block();
    Switches(b);
    EXPECT_EQ(DialStartLinkProtocol(DIAL_PROTO_PPP, &b), 58);
    EXPECT_EQ(DialStartLinkProtocol(DIAL_PROTO_SLIP, &b), 58);
    EXPECT_EQ(DialLcb16(0x32), DIAL_MODE_CLOSED);
    EXPECT_EQ(DialStartLinkProtocol(DIAL_PROTO_NONE, &b), 0);
}

// The far end hangs up: the link ends, the on-line answer with it.
TEST(DialLink, CarrierDrop) {
    DialTestPc m(Profile());
    ASSERT_TRUE(m.ok);
    ASSERT_EQ(Connect("5557777"), 1);
    DialBlock b = Block();
    Switches(b);
    ASSERT_EQ(DialStartLinkProtocol(DIAL_PROTO_PPP, &b), 0);
    DialSetLcb16(0x34, 1);
    DialSetLcb32(0x3A, 0);
    EXPECT_EQ(DialLinkOnline(), 1);
    DialDelay(6000);
    EXPECT_EQ(DialCarrierUp(), 0);
    EXPECT_EQ(DialLinkOnline(), 0);
    EXPECT_EQ(DialLcb8(0xB2), 0);
    EXPECT_GT(DialConnectedTime(), 2000u);
    DialRestoreTick();
}

// Going off-line: without the line-control flag no modem command is sent
// (42); with it the hang-up dialogue ends the call (1), and says when it
// could not (42) or found no carrier (41).
TEST(DialLink, GoOffline) {
    const struct {
        const char* what;
        uint16_t lineControl;
        int connect;
        const char* hangup;
        const char* reply;
        uint16_t result;
    } kCases[] = {
        {"no flag", 0, 1, "ATH", "OK", 42},
        {"hung up", 1, 1, "ATH", "NO CARRIER", 1},
        {"reply seen", 1, 1, "ATH", "OK", 1},
        {"no carrier", 1, 0, "ATH", "OK", 41},
        {"modem keeps the line", 1, 1, "AT", "NEVER", 42},
    };
    for (const auto& c : kCases) {
        DialTestPc m(Profile());
        ASSERT_TRUE(m.ok);
        if (c.connect) {
            ASSERT_EQ(Connect("5551234"), 1) << c.what;
            DialBlock b = Block();
            Switches(b, c.lineControl);
            ASSERT_EQ(DialStartLinkProtocol(DIAL_PROTO_PPP, &b), 0) << c.what;
        } else {
            ASSERT_EQ(DialFindDriver(), 1);
            ASSERT_EQ(DialGetEntry(), 1);
            g_Dial.lineControl = c.lineControl;
            DialInstallTick();
        }
        EXPECT_EQ(DialGoOffline("~+++~", c.hangup, 3, c.reply), c.result) << c.what;
        // Closed and reset: the driver's reset hangs the modem up in any case.
        EXPECT_EQ(DialCarrierUp(), 0) << c.what;
        EXPECT_EQ(DialLcb16(0x32), DIAL_MODE_CLOSED) << c.what;
        EXPECT_EQ(DialLcb8(0xB2), 0) << c.what;
        EXPECT_EQ(g_Dial.abort, 0) << c.what;
        DialRestoreTick();
    }
}

// Stub function 34 after a PPP connection; with the line-control flag the
// hang-up dialogue runs and the modem hangs up, without it no command goes
// to the modem. The tick and the Ctrl-C vector are given back.
TEST(DialLink, HangUp) {
    for (uint16_t lineControl : {1, 0}) {
        setenv("NIMBRO_PC_TRACE", "1", 1);
        testing::internal::CaptureStderr();
        {
            DialTestPc m(Profile());
            ASSERT_TRUE(m.ok);
            const uint32_t tick = PcPeek32(0x1C * 4), brk = PcPeek32(0x23 * 4);
            ASSERT_EQ(Connect("5551234"), 1);
            DialBlock b = Block();
            Switches(b, lineControl);
            ASSERT_EQ(DialStartLinkProtocol(DIAL_PROTO_PPP, &b), 0);
            DialSetLcb16(0x34, 1);
            DialRestoreTick();
            DialHangUp("~+++~", "ATH0", "OK", 5, 1);
            EXPECT_EQ(DialCarrierUp(), 0);  // the driver's reset drops DTR as well
            EXPECT_EQ(DialLinkOnline(), 0);
            EXPECT_EQ(DialLcb16(0x32), DIAL_MODE_CLOSED);
            EXPECT_EQ(DialLcb8(0xB2), 0);
            EXPECT_EQ(PcPeek32(0x1C * 4), tick);
            EXPECT_EQ(PcPeek32(0x23 * 4), brk);
        }
        const std::string trace = testing::internal::GetCapturedStderr();
        unsetenv("NIMBRO_PC_TRACE");
        EXPECT_NE(trace.find("PPP closed"), std::string::npos) << lineControl;
        EXPECT_EQ(trace.find("<- ATH0") != std::string::npos, lineControl == 1) << trace;
    }
}

// The dial-up password goes from the caller's block into the driver's
// field and nowhere else: not into the PC's memory elsewhere (the dialer's
// own block included), not into the trace.
TEST(DialLink, PasswordOnlyInTheDriversField) {
    for (uint32_t options : {0x11u, 0x21u}) {
        setenv("NIMBRO_PC_TRACE", "1", 1);
        testing::internal::CaptureStderr();
        {
            DialTestPc m(Profile());
            ASSERT_TRUE(m.ok);
            ASSERT_EQ(Connect("5551234"), 1);
            DialBlock b = Block(options);
            Switches(b, 1);
            ASSERT_EQ(DialStartLinkProtocol(DIAL_PROTO_PPP, &b), 0);
            const uint32_t field = Lcb() + (options & 0x20 ? 0x683 : 0x277);
            EXPECT_EQ(FindInMemory("wonderland"), std::vector<uint32_t>{field});
            DialHangUp("~+++~", "ATH", "OK", 5, 0);
            const std::vector<uint32_t> after = FindInMemory("wonderland");
            EXPECT_LE(after.size(), 1u);
            if (!after.empty()) {
                EXPECT_EQ(after[0], field);
            }
        }
        const std::string trace = testing::internal::GetCapturedStderr();
        unsetenv("NIMBRO_PC_TRACE");
        EXPECT_NE(trace.find("PPP up"), std::string::npos);  // the trace was on
        EXPECT_EQ(trace.find("wonderland"), std::string::npos);
    }
}

}  // namespace
