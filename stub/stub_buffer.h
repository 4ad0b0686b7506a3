// The wire of interrupt 7Ah between the browser and the network stub: the
// function numbers and the transfer buffer with the dial-up argument block,
// as both sides lay them out.
#pragma once
#include <stddef.h>
#include <stdint.h>

enum : uint16_t {
    STUB_INIT = 1,
    STUB_GETHOSTBYNAME = 2,
    STUB_SOCKET = 3,
    STUB_CLOSESOCKET = 4,
    STUB_CONNECT = 5,
    STUB_SEND = 6,
    STUB_RECV = 7,
    STUB_INET_ADDR = 8,
    STUB_SET_NONBLOCKING = 9,
    STUB_PROBE_NETWORK = 10,
    STUB_WAIT_SOCKET = 11,
    STUB_DIAL = 33,
    STUB_HANGUP = 34,
    STUB_READ_IP_CONFIG = 35,
    STUB_WRITE_IP_CONFIG = 36,
    STUB_CARRIER_UP = 37,
    STUB_LINK_ONLINE = 38,
    STUB_CONNECT_RATE = 39,
    STUB_CONNECTED_TIME = 40,
    STUB_RESET_CONNECTED_TIME = 41,
    STUB_SET_RATE = 42,
    STUB_POLL_MODEM_TEXT = 43,
    STUB_SEND_MODEM_TEXT = 44,
    STUB_READ_MODEM_TEXT = 45,
    STUB_ABORT = 46,
};

// Error numbers the browser tells apart.
enum : uint16_t { STUB_EWOULDBLOCK = 35, STUB_EISCONN = 56 };

// What STUB_WAIT_SOCKET waits for (in the flags field; the bound in
// milliseconds in the length field) and answers ready.
enum : uint16_t { STUB_WAIT_READ = 1, STUB_WAIT_WRITE = 2 };

enum : uint32_t {
    STUB_DATA_SIZE = 4096,
    STUB_NAME_SIZE = 256,
};

// The signature behind the handler's two-byte short jump.
#define STUB_SIGNATURE     "NQStub"
#define STUB_SIGNATURE_LEN 6

#pragma pack(push, 1)
struct DialBlock {
    uint16_t port;         // serial port 1-4
    uint16_t lineControl;  // carrier handling and hang-up dialogue
    uint32_t bitRate;      // also the argument of STUB_SET_RATE
    uint16_t ioBase;
    uint16_t irq;
    uint16_t reserved;
    char init[256];
    uint16_t initTimeout;  // seconds
    char ok[128];
    char dial[128];
    char phone[128];
    uint16_t connectTimeout;  // seconds
    char connect[128];
    char escape[128];
    char hangup[128];
    uint16_t hangupTimeout;  // seconds
    uint16_t dcdAlwaysOn;
    uint16_t protocol;  // 0 PPP, 1 SLIP, 2 the third mode
    uint32_t options;
    uint16_t pppTimeout;  // seconds
    char user[128];
    char password[128];
    uint16_t accm[2];
    char callback[128];
    char callbackCommand[128];
    uint32_t proposeAddress;
    char node[128];
    uint32_t network;
    uint32_t dns1, dns2, gateway1, gateway2, address, server1, server2, mask;
    char domain[256];
    uint16_t domainLength;
};

struct StubBuffer {
    uint16_t error;
    uint16_t socket;
    uint16_t domain, type, protocol;
    uint16_t hostOff, hostSeg;
    char host[STUB_NAME_SIZE];
    uint32_t nonBlocking;
    uint8_t address[16];
    uint16_t addressLength;
    uint16_t length;
    uint16_t flags;
    uint8_t data[STUB_DATA_SIZE];
    DialBlock dialBlock;
};
#pragma pack(pop)

static_assert(offsetof(StubBuffer, host) == 14);
static_assert(offsetof(StubBuffer, nonBlocking) == 270);
static_assert(offsetof(StubBuffer, address) == 274);
static_assert(offsetof(StubBuffer, addressLength) == 290);
static_assert(offsetof(StubBuffer, length) == 292);
static_assert(offsetof(StubBuffer, flags) == 294);
static_assert(offsetof(StubBuffer, data) == 296);
static_assert(offsetof(StubBuffer, dialBlock) == 4392);
#define STUB_DIAL_AT(f) (offsetof(StubBuffer, dialBlock) + offsetof(DialBlock, f))
static_assert(STUB_DIAL_AT(init) == 4406);
static_assert(STUB_DIAL_AT(initTimeout) == 4662);
static_assert(STUB_DIAL_AT(ok) == 4664);
static_assert(STUB_DIAL_AT(phone) == 4920);
static_assert(STUB_DIAL_AT(connectTimeout) == 5048);
static_assert(STUB_DIAL_AT(escape) == 5178);
static_assert(STUB_DIAL_AT(hangup) == 5306);
static_assert(STUB_DIAL_AT(hangupTimeout) == 5434);
static_assert(STUB_DIAL_AT(dcdAlwaysOn) == 5436);
static_assert(STUB_DIAL_AT(options) == 5440);
static_assert(STUB_DIAL_AT(user) == 5446);
static_assert(STUB_DIAL_AT(password) == 5574);
static_assert(STUB_DIAL_AT(accm) == 5702);
static_assert(STUB_DIAL_AT(callback) == 5706);
static_assert(STUB_DIAL_AT(proposeAddress) == 5962);
static_assert(STUB_DIAL_AT(node) == 5966);
static_assert(STUB_DIAL_AT(network) == 6094);
static_assert(STUB_DIAL_AT(dns1) == 6098);
static_assert(STUB_DIAL_AT(mask) == 6126);
static_assert(STUB_DIAL_AT(domain) == 6130);
static_assert(STUB_DIAL_AT(domainLength) == 6386);
static_assert(sizeof(DialBlock) == 1996);
static_assert(sizeof(StubBuffer) == 6388);
