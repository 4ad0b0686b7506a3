// The REMOTE adapter's IP configuration record, read and written by the
// dialer and checked byte for byte against what the PC's TCP/IP driver
// serves over NetBIOS.
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "dial_test_machine.h"
#include "stub.h"

const int g_StubDialUp = 1;

namespace {

// Addresses in the dial block's order, as the browser builds them.
enum { DNS1, DNS2, GATEWAY, GATEWAY2, ADDRESS, SERVER1, SERVER2, MASK };

uint32_t Ip(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    return (uint32_t)a | (uint32_t)b << 8 | (uint32_t)c << 16 | (uint32_t)d << 24;
}
void Put(uint8_t* p, uint32_t v) { memcpy(p, &v, 4); }

std::string Profile(const std::string& adapters, const std::string& extra = "") {
    return "[drivers]\nLoad=DARAR.URI\n[netbios]\nAdapters=" + adapters + "\n" + extra;
}

const char kRemote[] =
    "[netbios.REMOTE]\nAddress=10.0.0.2\nMask=255.255.255.0\nGateway=10.0.0.1\n"
    "Gateway2=10.0.0.9\nDNS1=10.0.0.53\nDNS2=10.0.0.54\nServer1=10.8.8.8\n"
    "Server2=10.9.9.9\nDomain=www.example.org\n";

std::vector<uint8_t> Served(uint8_t lana) {
    std::vector<uint8_t> rec(512);
    EXPECT_EQ(DialTestNetBios(4, lana, rec.data()), 0);
    return rec;
}

TEST(DialIpConfig, ReadsTheRemoteRecord) {
    DialTestPc m(Profile("REMOTE", kRemote));
    ASSERT_TRUE(m.ok);
    uint32_t a[8] = {0};
    char domain[256];
    memset(domain, 'x', sizeof domain);
    uint16_t length = 0;
    ASSERT_EQ(DialReadIpConfig(a, domain, &length), 1);
    EXPECT_EQ(a[DNS1], Ip(10, 0, 0, 53));
    EXPECT_EQ(a[DNS2], Ip(10, 0, 0, 54));
    EXPECT_EQ(a[GATEWAY], Ip(10, 0, 0, 1));
    EXPECT_EQ(a[GATEWAY2], Ip(10, 0, 0, 9));
    EXPECT_EQ(a[ADDRESS], Ip(10, 0, 0, 2));
    EXPECT_EQ(a[SERVER1], Ip(10, 8, 8, 8));
    EXPECT_EQ(a[SERVER2], Ip(10, 9, 9, 9));
    EXPECT_EQ(a[MASK], Ip(255, 255, 255, 0));
    EXPECT_STREQ(domain, "www.example.org");
    EXPECT_EQ(length, 16);       // the dotted name and its end
    EXPECT_EQ(domain[16], 'x');  // nothing written past it
}

// Which adapter is taken: the name compared whole and without regard to
// case, adapters of other names and records that cannot be opened passed
// over (version 0 is not a valid record).
TEST(DialIpConfig, FindsTheRemoteAdapter) {
    const struct {
        const char* adapters;
        const char* extra;
        int found;
        uint32_t address;
    } kCases[] = {
        {"LAN0, REMOTE", "[netbios.REMOTE]\nAddress=10.0.0.2\n", 1, Ip(10, 0, 0, 2)},
        {"REMOTE2", "[netbios.REMOTE2]\nAddress=10.0.0.3\n", 0, 0},
        {"REMOTE2, remote", "[netbios.remote]\nAddress=10.0.0.4\n", 1, Ip(10, 0, 0, 4)},
        {"REMOT", "", 0, 0},
        {"BAD, REMOTE", "[netbios.BAD]\nVersion=0.0\n[netbios.REMOTE]\nAddress=10.0.0.5\n", 1,
         Ip(10, 0, 0, 5)},
        {"A,B,C,D,E,F,G,H,REMOTE", "[netbios.REMOTE]\nAddress=10.0.0.6\n", 1, Ip(10, 0, 0, 6)},
        {"LAN0", "", 0, 0},
    };
    for (const auto& c : kCases) {
        DialTestPc m(Profile(c.adapters, c.extra));
        ASSERT_TRUE(m.ok);
        uint32_t a[8] = {0};
        char domain[256] = "";
        uint16_t length = 0;
        EXPECT_EQ(DialReadIpConfig(a, domain, &length), c.found) << c.adapters;
        EXPECT_EQ(a[ADDRESS], +c.address) << c.adapters;
        const uint32_t w[8] = {0};
        EXPECT_EQ(DialWriteIpConfig(w, ""), c.found) << c.adapters;
    }
}

void RefuseInterrupt5C(PcRegs* r, void*) { r->al = 0x23; }

// Under Windows the NetBIOS requests go to the virtual device's entry: with
// interrupt 5Ch taken over by a program that refuses them, the record is
// still read (and is not without Windows).
TEST(DialIpConfig, ThroughTheVirtualDevice) {
    for (int windows : {1, 0}) {
        DialTestPc m(Profile("LAN0, REMOTE",
                             std::string(kRemote) + (windows ? "[windows]\nEnhanced=yes\n" : "")));
        ASSERT_TRUE(m.ok);
        PcRegs r{};
        r.ah = 0x48;
        r.bx = 1;
        PcInt86Real(0x21, &r);
        const uint16_t seg = r.ax;
        PcPoke8(PcSegOff(seg, 0), 0xCF);
        ASSERT_TRUE(PcSetTrap(PcSegOff(seg, 0), RefuseInterrupt5C, nullptr));
        r = PcRegs{};
        r.ax = 0x255C;
        r.ds = seg;
        PcInt86Real(0x21, &r);
        uint32_t a[8] = {0};
        char domain[256] = "";
        uint16_t length = 0;
        EXPECT_EQ(DialReadIpConfig(a, domain, &length), windows);
        EXPECT_EQ(a[ADDRESS], windows ? Ip(10, 0, 0, 2) : 0);
        EXPECT_EQ(DialWriteIpConfig(a, "a.b"), windows);
    }
}

TEST(DialIpConfig, NoTcpIpDriverNoRecord) {
    DialTestPc m("[netbios]\nAdapters=REMOTE\n");
    ASSERT_TRUE(m.ok);
    uint32_t a[8] = {0};
    char domain[256] = "";
    uint16_t length = 0;
    EXPECT_EQ(DialReadIpConfig(a, domain, &length), 0);
    EXPECT_EQ(DialWriteIpConfig(a, "a.b"), 0);
}

// The record as written, against the one the driver served before: only
// the fields of the write change, the gateway list only from version 2.10.
TEST(DialIpConfig, WritesTheRecordByteForByte) {
    for (const char* version : {"2.10", "1.5", "2.9"}) {
        DialTestPc m(Profile("LAN0, REMOTE", std::string(kRemote) + "Version=" + version + "\n"));
        ASSERT_TRUE(m.ok);
        std::vector<uint8_t> want = Served(1);
        const std::vector<uint8_t> lan = Served(0);
        const uint32_t a[8] = {Ip(1, 1, 1, 1),  Ip(1, 1, 1, 2),    Ip(10, 1, 0, 1),
                               Ip(10, 1, 0, 2), Ip(10, 1, 0, 77),  Ip(1, 1, 1, 3),
                               Ip(1, 1, 1, 4),  Ip(255, 255, 0, 0)};
        ASSERT_EQ(DialWriteIpConfig(a, "a.b"), 1) << version;
        Put(&want[0x1E], a[DNS1]);
        Put(&want[0x22], a[DNS2]);
        Put(&want[0x16], a[GATEWAY]);
        Put(&want[0x1A], a[GATEWAY2]);
        Put(&want[0x0E], a[ADDRESS]);
        Put(&want[0x78], a[SERVER1]);
        Put(&want[0x7C], a[SERVER2]);
        Put(&want[0x12], a[MASK]);
        const uint8_t name[] = {1, 'a', 1, 'b', 0};
        // What followed the longer name before stays behind the end.
        memcpy(&want[0x27], name, sizeof name);
        want[0x26] = sizeof name;
        if (strcmp(version, "2.10") == 0) {
            want[0x147] |= 1;
            Put(&want[0x148], a[GATEWAY]);
            Put(&want[0x14C], a[GATEWAY2]);
            Put(&want[0x150], 0);
        }
        const std::vector<uint8_t> got = Served(1);
        for (int i = 0; i < 512; ++i)
            EXPECT_EQ(got[i], want[i]) << version << " offset " << std::hex << i;
        EXPECT_EQ(Served(0), lan) << version;  // the other adapter untouched
    }
}

// A write is confirmed only by the record becoming readable again; the wait
// is bounded at 100 s also as stub function 36, where no operation has
// hooked the timer tick.
TEST(DialIpConfig, WriteWaitsForTheRebind) {
    const struct {
        const char* rebind;
        int result;
        uint32_t minMs, maxMs;
    } kCases[] = {{"0", 1, 0, 100}, {"2000", 1, 1940, 2200}, {"never", 0, 100000 - 55, 100200}};
    for (const auto& c : kCases) {
        DialTestPc m(Profile("REMOTE", std::string(kRemote) + "Rebind=" + c.rebind + "\n"));
        ASSERT_TRUE(m.ok);
        const uint32_t tick = PcPeek32(0x1C * 4);
        const uint32_t a[8] = {Ip(1, 2, 3, 4)};
        const uint32_t t0 = PcPeek32(0x46C);
        EXPECT_EQ(DialWriteIpConfig(a, "a.b"), c.result) << c.rebind;
        const uint32_t ms = (PcPeek32(0x46C) - t0) * 55;
        EXPECT_GE(ms, c.minMs) << c.rebind;
        EXPECT_LE(ms, c.maxMs) << c.rebind;
        EXPECT_EQ(PcPeek32(0x1C * 4), tick) << c.rebind;
        EXPECT_EQ(DialTickInstalled(), 0);
        // The driver has the record as written all the same.
        PcTestAdvanceClock(1000);
        const std::vector<uint8_t> rec = Served(0);
        uint32_t dns1;
        memcpy(&dns1, &rec[0x1E], 4);
        EXPECT_EQ(dns1, Ip(1, 2, 3, 4)) << c.rebind;
    }
}

// The same through the stub's interrupt 7Ah, whose service is entered with
// interrupts off: the wait still ends.
TEST(DialIpConfig, WriteThroughTheStubsInterrupt) {
    for (const char* rebind : {"2000", "never"}) {
        DialTestPc m(Profile("REMOTE", std::string(kRemote) + "Rebind=" + rebind + "\n"));
        ASSERT_TRUE(m.ok);
        PcRegs r{};
        r.ah = 0x48;
        r.bx = (uint16_t)((sizeof(StubBuffer) + 15) / 16);
        PcInt86Real(0x21, &r);
        g_StubBufferSeg = r.ax;
        g_StubBuffer = (StubBuffer*)PcConvPtr(PcSegOff(g_StubBufferSeg, 0));
        memset(g_StubBuffer, 0, sizeof *g_StubBuffer);
        ASSERT_EQ(StubHookVectors(), 0);
        g_StubBuffer->dialBlock.dns1 = Ip(1, 2, 3, 4);
        strcpy(g_StubBuffer->dialBlock.domain, "a.b");
        const uint32_t t0 = PcPeek32(0x46C);
        r = PcRegs{};
        r.ax = STUB_WRITE_IP_CONFIG;
        PcInt86Real(0x7A, &r);
        EXPECT_EQ(r.ax, strcmp(rebind, "never") ? 1 : 0) << rebind;
        const uint32_t ms = (PcPeek32(0x46C) - t0) * 55;
        EXPECT_GE(ms, strcmp(rebind, "never") ? 1900u : 100000u - 55) << rebind;
        r = PcRegs{};
        r.ax = STUB_READ_IP_CONFIG;
        PcInt86Real(0x7A, &r);
        EXPECT_EQ(r.ax, strcmp(rebind, "never") ? 1 : 0) << rebind;
        if (strcmp(rebind, "never")) {
            EXPECT_EQ(+g_StubBuffer->dialBlock.dns1, Ip(1, 2, 3, 4));
            EXPECT_STREQ(g_StubBuffer->dialBlock.domain, "a.b");
            EXPECT_EQ(g_StubBuffer->dialBlock.domainLength, 4);
        }
        EXPECT_EQ(StubUnhookVectors(), 0);
    }
}

// Domain names: the encoded form the driver keeps, and what reads back.
TEST(DialIpConfig, DomainNames) {
    const std::string l63(63, 'q'), l64(64, 'q');
    const std::string n79 = std::string(39, 'a') + "." + std::string(39, 'b');
    const std::string n80 = n79 + "c";
    const struct {
        std::string name;
        int written;
        std::vector<uint8_t> encoded;  // empty: as long as the name says
    } kCases[] = {
        {"", 1, {0, 0}},
        {"a.b", 1, {1, 'a', 1, 'b', 0}},
        {"ab", 1, {2, 'a', 'b', 0}},
        {l63 + ".x", 1, {}},
        {n79, 1, {}},
        {n80, 0, {}},         // too long for the record
        {l64 + ".x", 0, {}},  // a label over 63
        {"a..b", 0, {}},      // empty labels
        {".a", 0, {}},
        {"a.", 0, {}},
        {".", 0, {}},
    };
    for (const auto& c : kCases) {
        DialTestPc m(Profile("REMOTE", kRemote));
        ASSERT_TRUE(m.ok);
        const std::vector<uint8_t> before = Served(0);
        uint32_t a[8] = {0};
        char domain[256] = "";
        uint16_t length = 0;
        ASSERT_EQ(DialReadIpConfig(a, domain, &length), 1);
        EXPECT_EQ(DialWriteIpConfig(a, c.name.c_str()), c.written) << c.name;
        const std::vector<uint8_t> rec = Served(0);
        if (!c.written) {
            EXPECT_EQ(rec, before) << c.name;  // nothing sent
            continue;
        }
        EXPECT_EQ(rec[0x26], c.name.size() + 2) << c.name;
        if (!c.encoded.empty()) {
            EXPECT_EQ(0, memcmp(&rec[0x27], c.encoded.data(), c.encoded.size())) << c.name;
        }
        memset(domain, 'x', sizeof domain);
        ASSERT_EQ(DialReadIpConfig(a, domain, &length), 1);
        EXPECT_EQ(std::string(domain), c.name);
        EXPECT_EQ(length, c.name.size() + 1) << c.name;
    }
}

// Encoded names the driver's record may hold that do not keep to the form:
// never decoded past the caller's text or the encoded length.
TEST(DialIpConfig, MalformedRecordNames) {
    const struct {
        std::vector<uint8_t> bytes;  // 26h and on
        const char* text;            // null: not delivered
    } kCases[] = {
        {{6, 1, 'a', 2, 'b', 'c', 0}, "a.bc"},
        {{2, 0, 0}, ""},
        {{82, 1, 'a', 0}, nullptr},           // over 81
        {{5, 9, 'a', 'b', 'c', 0}, nullptr},  // a label past the length
        {{4, 1, 'a', 0, 0}, nullptr},         // the end not where the length says
        {{6, 1, 'a', 0, 1, 'b', 0}, nullptr},
        {{0, 1, 'a', 0}, nullptr},
    };
    for (const auto& c : kCases) {
        DialTestPc m(Profile("REMOTE", kRemote));
        ASSERT_TRUE(m.ok);
        std::vector<uint8_t> rec = Served(0);
        memset(&rec[0x26], 0, 82);
        memcpy(&rec[0x26], c.bytes.data(), c.bytes.size());
        ASSERT_EQ(DialTestNetBios(5, 0, rec.data()), 0);
        uint32_t a[8] = {0};
        char domain[256];
        memset(domain, 'x', sizeof domain);
        uint16_t length = 99;
        ASSERT_EQ(DialReadIpConfig(a, domain, &length), 1);
        if (c.text) {
            EXPECT_STREQ(domain, c.text);
            EXPECT_EQ(length, strlen(c.text) + 1);
        } else {
            EXPECT_EQ(domain[0], 'x') << (int)c.bytes[0];
            EXPECT_EQ(length, 0) << (int)c.bytes[0];
        }
        EXPECT_EQ(Served(0), rec);  // reading writes nothing
    }
}

}  // namespace
