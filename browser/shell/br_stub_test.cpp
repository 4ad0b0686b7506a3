// The browser's stub gate against a stand-in stub hooked on interrupt 7Ah
// of a test PC: detection, the answers with no stub, what the wrappers put
// into the buffer and take out of it.
#include "br_stub.h"

#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "br_sock.h"
#include "pc/pctest.h"

namespace {

// Runs the gate and the socket layer above it against a fake interrupt handler inside a simulated
// PC. The fixture allocates conventional memory for a tiny handler and a StubBuffer, and Hook
// points the vector at it. Each interrupt then lands in FakeStub, which logs the call in g_seen
// and answers from g_answer. Tests compare that log, the raw buffer and the wrappers' return
// values. Hook must come before the first gate call, because the probe's verdict sticks.
struct Seen {
    uint16_t fn;
    uint16_t length;
    std::vector<uint8_t> data;  // the data area as the stub found it
};
std::vector<Seen> g_seen;
uint16_t g_answer;  // AX of every call but function 1
uint16_t g_bufferSeg;

// Logs the request before changing any register. The data area is copied rather than referenced,
// because StubSend clears it as soon as the call returns.
void FakeStub(PcRegs* r, void*) {
    StubBuffer* b = (StubBuffer*)PcConvPtr(PcSegOff(g_bufferSeg, 0));
    g_seen.push_back({r->ax, b->length, std::vector<uint8_t>(b->data, b->data + sizeof b->data)});
    if (r->ax == STUB_INIT) {
        r->ax = 0;
        r->dx = g_bufferSeg;
        r->bx = 0;
    } else {
        r->ax = g_answer;
    }
    // Set on every call, so a test can tell that g_StubError was read from the buffer.
    b->error = 77;
}

struct Gate : ::testing::Test {
    PcTestMachine pc;
    uint16_t code = 0;
    StubBuffer* buf = nullptr;

    // Asks DOS function 48h for memory in 16-byte paragraphs and returns the segment, or 0 when
    // the carry flag reports failure.
    uint16_t Alloc(uint16_t paragraphs) {
        PcRegs r{};
        r.ah = 0x48;
        r.bx = paragraphs;
        PcInt86Real(0x21, &r);
        return (r.eflags & PC_FLAG_CF) ? 0 : r.ax;
    }
    void SetUp() override {
        ASSERT_TRUE(pc.ok);
        // The gate is global and would otherwise carry the previous test's verdict and buffer
        // address into this one.
        StubResetGate();
        g_seen.clear();
        g_answer = 0;
        code = Alloc(1);
        // Rounded up to whole paragraphs, so the structure's tail is covered as well.
        g_bufferSeg = Alloc((sizeof(StubBuffer) + 15) / 16);
        ASSERT_TRUE(code && g_bufferSeg);
        buf = (StubBuffer*)PcConvPtr(PcSegOff(g_bufferSeg, 0));
        memset(buf, 0, sizeof *buf);
    }
    // Builds a nine-byte handler: a short jump over six bytes, the signature at offset 2 where
    // Probe reads it, and an IRET at offset 8. The trap on the entry runs FakeStub when the
    // interrupt arrives.
    void Hook(const char* signature) {
        const uint32_t h = PcSegOff(code, 0);
        PcPoke8(h, 0xEB);
        PcPoke8(h + 1, 6);
        PcMemWrite(h + 2, signature, 6);
        PcPoke8(h + 8, 0xCF);
        ASSERT_TRUE(PcSetTrap(h, FakeStub, nullptr));
        PcPoke16(0x7A * 4, 0);
        PcPoke16(0x7A * 4 + 2, code);
    }
};

std::vector<int> g_reports;
int Record(int code) {
    g_reports.push_back(code);
    return 1;
}

// The order of the calls matters: StubLinkOnline does not ask for the buffer, so it is the one
// that probes and receives the single 0.
TEST_F(Gate, NoStubAnswersZeroOnceThenOne) {
    // Vector 0:0 at power-on.
    EXPECT_EQ(StubLinkOnline(), 0);  // the call that finds no stub: dial-up mode
    EXPECT_EQ(StubCarrierUp(), 1);   // every later call, issuing nothing
    EXPECT_EQ(StubLinkOnline(), 1);
    EXPECT_EQ(StubSocket(2, 1, 0), 1);
    EXPECT_NE(StubInit(), 0);
    EXPECT_EQ(StubGetHostByName("example.test"), 0u);
    EXPECT_EQ(g_StubGate.bufferFlat, 0u);
    // Every request ends in host-not-found, the connect error never.
    g_reports.clear();
    g_ProgressCallback = Record;
    uint32_t a;
    EXPECT_FALSE(SockResolveHost("127.0.0.1", &a));
    EXPECT_EQ(SockConnect("127.0.0.1", 80), -1);
    LoadRequest q{};
    q.socket = -1;
    EXPECT_EQ(SockOpenRequest(&q, "www.example.test", 80), 1);
    EXPECT_EQ(q.socket, -1);
    // Removed again because the callback is global and outlasts this test.
    g_ProgressCallback = nullptr;
    // One report from each of the three socket calls above, with no other code among them.
    EXPECT_EQ(g_reports, std::vector<int>(3, PC_HOST_NOT_FOUND));
}

TEST_F(Gate, WithoutAStubInitIsNeverUsable) {
    // Also when function 1 is the call that finds no stub.
    EXPECT_EQ(StubInit(), 1);
    EXPECT_EQ(StubInit(), 1);
    EXPECT_EQ(g_StubGate.bufferFlat, 0u);
    uint32_t a;
    EXPECT_FALSE(SockResolveHost("127.0.0.1", &a));
}

TEST_F(Gate, CodeWithoutTheSignatureIsNoStub) {
    Hook("NQStuX");
    EXPECT_EQ(StubCarrierUp(), 0);
    // The handler now carries the right signature, but the state is already absent, so StubCall
    // returns before any interrupt and g_seen stays empty.
    Hook("NQStub");  // later calls do not look again
    EXPECT_NE(StubInit(), 0);
    EXPECT_TRUE(g_seen.empty());
}

TEST_F(Gate, TheBufferIsFoundAndTheErrorNumberCopied) {
    Hook("NQStub");
    g_answer = 0xFFFF;
    // Works before the buffer is known, since this wrapper passes no arguments. The error number
    // is picked up only by the StubInit that follows.
    EXPECT_EQ(StubLinkOnline(), 0xFFFF);  // the LAN stub's answer
    EXPECT_EQ(StubInit(), 0);
    EXPECT_EQ(g_StubGate.bufferFlat, PcSegOff(g_bufferSeg, 0));
    EXPECT_EQ(g_StubError, 77);
    g_seen.clear();
    EXPECT_EQ(StubInit(), 0);  // remembered: no call
    EXPECT_TRUE(g_seen.empty());
}

TEST_F(Gate, SendsAndReceivesStayInsideTheDataArea) {
    Hook("NQStub");
    std::vector<uint8_t> data(5000, 0xAB);
    memset(buf->data, 0, sizeof buf->data);
    g_answer = 2000;
    EXPECT_EQ(StubSend(3, data.data(), 2000, 0), 2000);
    EXPECT_EQ(buf->length, 2000);
    ASSERT_FALSE(g_seen.empty());
    // Checked in the logged copy, as the live data area has been wiped by now.
    EXPECT_EQ(g_seen.back().data[1999], 0xAB);
    EXPECT_EQ(g_seen.back().data[2000], 0);  // exactly 2000 bytes copied
    // Once the stub has taken them, the bytes sent are gone from the data
    // area (they may be a password).
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(buf->data[i], 0) << i;
    // A marker pattern: if the 5000-byte send spilled into the dial block, the port would no
    // longer read 1111h.
    memset(&buf->dialBlock, 0x11, sizeof buf->dialBlock);
    StubSend(3, data.data(), 5000, 0);
    EXPECT_EQ(buf->length, STUB_DATA_SIZE);
    EXPECT_EQ(buf->dialBlock.port, 0x1111);
    // A stub that answers more than was asked: no more than the room.
    std::vector<uint8_t> in(200, 0);
    g_answer = 5000;
    memset(buf->data, 0xAB, sizeof buf->data);
    EXPECT_EQ(StubRecv(3, in.data(), 100, 0), 100);
    EXPECT_EQ(buf->length, 100);
    EXPECT_EQ(in[99], 0xAB);
    EXPECT_EQ(in[100], 0);
    g_answer = 0;
    in.assign(200, 0);
    // The data area is still full of ABh, so a zero in the caller's buffer shows that an answer of
    // 0 copies nothing.
    EXPECT_EQ(StubRecv(3, in.data(), 100, 0), 0);
    EXPECT_EQ(in[0], 0);
    // Asking for 9000 with a 200-byte buffer works here only because the answer is 0; the point is
    // the length the stub is given.
    EXPECT_EQ(StubRecv(3, in.data(), 9000, 0), 0);
    EXPECT_EQ(buf->length, STUB_DATA_SIZE);
}

TEST_F(Gate, SendAllCutsPiecesOf2000) {
    Hook("NQStub");
    std::vector<uint8_t> data(4500, 1);
    g_answer = 0;  // init
    StubInit();
    // Dropping the init call from the log leaves only the sends to be counted.
    g_seen.clear();
    // The stand-in sends what it is given.
    struct Echo {
        static void Fn(PcRegs* r, void* ctx) {
            FakeStub(r, ctx);
            StubBuffer* b = (StubBuffer*)PcConvPtr(PcSegOff(g_bufferSeg, 0));
            // FakeStub has just set AX to g_answer, which is 0, so the test on fn is what picks
            // out a send and reports its full length as sent.
            if (r->ax != 0 || g_seen.back().fn == STUB_SEND) r->ax = b->length;
        }
    };
    // Replaces the trap on the same entry. The gate is already present, so no new probe takes
    // place.
    PcSetTrap(PcSegOff(code, 0), Echo::Fn, nullptr);
    EXPECT_TRUE(SockSendAll(3, data.data(), (int32_t)data.size()));
    ASSERT_EQ(g_seen.size(), 3u);
    EXPECT_EQ(g_seen[0].length, 2000);
    EXPECT_EQ(g_seen[1].length, 2000);
    // The remainder: 4500 - 2000 - 2000.
    EXPECT_EQ(g_seen[2].length, 500);
    g_seen.clear();
    EXPECT_TRUE(SockSendAll(3, data.data(), 0));
    EXPECT_TRUE(g_seen.empty());
}

TEST_F(Gate, HostNamesAreTerminatedAndNeverCut) {
    Hook("NQStub");
    // Filled with a non-zero letter so that a missing terminator would show in the comparison.
    memset(buf->host, 'x', sizeof buf->host);
    StubGetHostByName("short.test");
    EXPECT_STREQ(buf->host, "short.test");
    g_seen.clear();
    // The result is 0 here too, since the fake leaves DX:AX at 0:0. The log tells the cases apart:
    // one call for 255 characters, none for 256.
    EXPECT_EQ(StubGetHostByName(std::string(255, 'a').c_str()), 0u);  // 255 fits
    EXPECT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(buf->host[255], 0);
    g_seen.clear();
    EXPECT_EQ(StubGetHostByName(std::string(256, 'a').c_str()), 0u);
    EXPECT_TRUE(g_seen.empty());
}

TEST_F(Gate, DialArgumentsLandAtTheirOffsets) {
    Hook("NQStub");
    const std::string longText(300, 'L');
    StubDialArgs a{};
    a.port = 2;
    a.bitRate = 38400;
    a.ioBase = 0x2F8;
    a.init = "ATZ";
    a.phone = longText.c_str();
    a.options = 0x211;
    a.pppTimeout = 60;
    a.password = "secret";
    a.accm = 0x000A0000;
    a.dns1 = StubParseAddress("10.0.0.1");
    a.mask = StubParseAddress("255.255.255.0");
    a.domain = longText.c_str();
    g_answer = 46;
    EXPECT_EQ(StubDial(&a), 46);
    const uint8_t* b = (const uint8_t*)buf;
    // Assemble little-endian values from single bytes, so fields are checked at any alignment and
    // without going through the structure.
    auto w16 = [&](size_t o) { return (uint16_t)(b[o] | b[o + 1] << 8); };
    auto w32 = [&](size_t o) { return (uint32_t)w16(o) | (uint32_t)w16(o + 2) << 16; };
    // Offsets are literal numbers on purpose of the check: a field that moved in the structure
    // would fail here, whereas offsetof would move along with it.
    EXPECT_EQ(w16(4392), 2);
    EXPECT_EQ(w32(4396), 38400u);
    EXPECT_EQ(w16(4400), 0x2F8);
    EXPECT_STREQ((const char*)b + 4406, "ATZ");
    EXPECT_EQ(strlen((const char*)b + 4920), 127u);  // cut to its area
    EXPECT_EQ(w32(5440), 0x211u);
    EXPECT_EQ(w16(5444), 60);
    EXPECT_STREQ((const char*)b + 5574, "secret");
    EXPECT_EQ(w16(5702), 0x0000);
    EXPECT_EQ(w16(5704), 0x000A);
    EXPECT_EQ(w32(6098), 0x0100000Au);
    EXPECT_EQ(w32(6126), 0x00FFFFFFu);
    EXPECT_EQ(strlen((const char*)b + 6130), 255u);
    StubHangUp("+++", "ATH", "OK", 10, 1);
    EXPECT_STREQ((const char*)b + 5178, "+++");
    EXPECT_STREQ((const char*)b + 5306, "ATH");
    // The expected reply shares the ok field of the dial block.
    EXPECT_STREQ((const char*)b + 4664, "OK");
    EXPECT_EQ(w16(5434), 10);
    EXPECT_EQ(w16(5436), 1);
}

TEST(StubText, ParseAddressAndSwapPort) {
    EXPECT_EQ(StubParseAddress("10.1.2.3"),
              3u * (1u << 24) + 2u * (1u << 16) + 1u * (1u << 8) + 10u);
    EXPECT_EQ(StubParseAddress(""), 0u);
    EXPECT_EQ(StubParseAddress("1.2.3"), 0u);
    EXPECT_EQ(StubParseAddress("a.b.c.d"), 0u);
    // Blanks are skipped before each number, and the first number ends up in the lowest byte.
    EXPECT_EQ(StubParseAddress(" 1. 2. 3. 4"), 0x04030201u);
    EXPECT_EQ(StubSwapPort(0x1234), 0x3412);
}

}  // namespace
