// The connection attempt: the modem is initialised and dials, the link
// protocol starts (with an optional call-back), and the addresses the link
// negotiated go into the TCP/IP driver. Also the browser's modem terminal
// (stub functions 43 to 46) over the dialer's modem text channel.
#include <string.h>

#include "dial.h"

namespace {

// Results of a connection attempt.
enum : uint16_t {
    kCallbackReopen = 0,
    kAborted = 1,
    kNotReady = 19,
    kNoCommandMode = 21,
    kBadPort = 26,
    kProtocolRunning = 28,
    kPortRefused = 29,
    kBusy = 32,
    kNoReply = 33,
    kNoCarrier = 34,
    kNoDialTone = 36,
    kConnected = 46,
    kPppOutcome2 = 48,
    kPppFailed = 49,
    kCarrierMissing = 50,
    kIpcpFailed = 51,
    kNcp2Failed = 52,
    kInitFailed = 58,
    kBadParameter = 64,
    kNcp1Missing = 66,
    kNcp2Missing = 67,
    kNcp3Missing = 68,
    kNoDriver = 69,
    kNoCallback = 76,
    kNotCommandMode = 31,
};

// Indexes of the reply table; kConnectNoCarrier is the dialer's own.
enum : int {
    kReplyNone = 0,
    kReplyBusy = 1,
    kReplyNoCarrier = 2,
    kReplyNoDial = 3,
    kReplyError = 4,
    kReplyConnect = 5,
    kConnectNoCarrier = 6,
};
const char* const kReplies[] = {"", "BUSY", "NO CARRIER", "NO DIAL", "ERROR", "CONNECT", ""};

// Control record fields this side writes.
enum : uint32_t {
    kLcbLineMode = 0x32,
    kLcbOnline = 0x34,
    kLcbRate = 0x36,
    kLcbMsOnline = 0x3A,
    kLcbCaps = 0x784,
};
enum : uint16_t {
    kCapNcp1 = 0x01,
    kCapNcp2 = 0x02,
    kCapNcp3 = 0x04,
    kCapServers = 0x20,
    kCapCallback = 0x40,
};

constexpr uint32_t kDefaultRate = 19200;
const uint32_t kRates[] = {2400, 4800, 9600, 19200, 38400, 57600, 115200};

struct PortDefault {
    uint16_t ioBase, irq;
};
const PortDefault kPortDefaults[4] = {{0x3F8, 4}, {0x2F8, 3}, {0x3E8, 4}, {0x2E8, 3}};

// Strings of the dial block are the child's: each is ended inside its field
// before the dialer reads it.
template <size_t N>
const char* Field(char (&f)[N]) {
    f[N - 1] = 0;
    return f;
}

// Clears memory the compiler may not drop as a dead store.
void Wipe(void* p, size_t n) {
    volatile uint8_t* b = (volatile uint8_t*)p;
    while (n--) *b++ = 0;
}

// The first reply of the table found anywhere in the modem text, in table
// order (so an ERROR beside a CONNECT is an ERROR).
int LookUpReply() {
    for (int i = kReplyBusy; i <= kReplyConnect && kReplies[i][0]; ++i)
        if (DialModemTextHas(kReplies[i])) return i;
    return kReplyNone;
}

// Waits for a reply of the table within the connect time-out, looking once
// a second. With CONNECT, waits settle ms and then wants the carrier.
int AwaitReply(uint16_t timeout, uint32_t settle) {
    int reply = kReplyNone;
    DialStartTimeout();
    while (DialSecondsElapsed() < timeout && !g_Dial.abort) {
        DialCollectReplies();
        reply = LookUpReply();
        if (reply) break;
        DialDelay(1000);
    }
    if (reply == kReplyConnect) {
        DialDelay(settle);
        if (!DialCarrier()) reply = kConnectNoCarrier;
    }
    return reply;
}

// Sends command and waits for reply within timeout seconds. 1 when the
// reply came.
int InitModem(const char* command, uint16_t timeout, const char* reply) {
    g_Dial.abort = 0;
    DialSendCommand("");
    DialDelay(1000);
    DialCollectReplies();
    DialClearModemText();
    DialSendCommand(command);
    DialStartTimeout();
    while (!g_Dial.abort) {
        DialCollectReplies();
        if (DialModemTextHas(reply)) return 1;
        if (DialSecondsElapsed() >= timeout) break;
        DialCheckKeyboard();
    }
    return 0;
}

// Dials the number, once more after BUSY. The reply index.
int DialNumber(const DialBlock* b) {
    DialDelay(1000);
    int reply = kReplyNone;
    for (int attempt = 0; attempt < 2 && !g_Dial.abort; ++attempt) {
        DialClearModemText();
        char command[256];
        const size_t prefix = strnlen(b->dial, sizeof b->dial);
        const size_t number = strnlen(b->phone, sizeof b->phone);
        memcpy(command, b->dial, prefix);
        memcpy(command + prefix, b->phone, number);  // 127 + 127 fit
        command[prefix + number] = 0;
        DialSendCommand(command);
        reply = AwaitReply(b->connectTimeout, 1000);
        if (reply != kReplyBusy) break;
    }
    return reply;
}

// The connect rate: the decimal number starting 8 characters after
// CONNECT, read only while inside the text.
uint32_t ReadConnectRate() {
    const char* text = DialModemText();
    const char* at = strstr(text, "CONNECT");
    if (!at) return 0;
    const char* p = at;
    for (int i = 0; i < 8; ++i)
        if (!*p++) return 0;
    uint32_t rate = 0;
    while (*p >= '0' && *p <= '9' && rate < 100000000) rate = rate * 10 + (uint32_t)(*p++ - '0');
    return rate;
}

uint16_t MapProtocolResult(uint16_t r) {
    switch (r) {
        case 14: return kProtocolRunning;
        case 47: return kPppFailed;
        case 48: return kPppOutcome2;
        case 49: return kIpcpFailed;
        case 50: return kNcp2Failed;
        case 58: return kCarrierMissing;
        default: return kPppFailed;
    }
}

// The attempt's own state, from its start to its one exit.
struct Attempt {
    DialBlock* block;
    DialPortRecord port;
    int tick, breakHandler;
};

// Leaves command mode.
void Close() { DialCloseMode(DIAL_MODE_COMMAND); }

void GoOffline(const DialBlock* b) { DialGoOffline(b->escape, b->hangup, b->hangupTimeout, b->ok); }

// Closes, goes off-line and answers result, or 1 when the user aborted.
uint16_t Fail(const DialBlock* b, uint16_t result) {
    const bool aborted = g_Dial.abort;
    Close();
    GoOffline(b);
    return aborted ? (uint16_t)kAborted : result;
}

uint16_t ReplyResult(int reply) {
    switch (reply) {
        case kReplyBusy: return kBusy;
        case kReplyNoCarrier: return kNoCarrier;
        case kReplyNoDial: return kNoDialTone;
        default: return kNoReply;
    }
}

// The peer calls back: the line is hung up, the modem is told to answer
// and the link protocol starts again on the new call. 46 when the link is
// up again, else the attempt's result. Messages of this path are not
// written anywhere: the browser's screen is up meanwhile.
uint16_t AnswerCallback(Attempt* a) {
    DialBlock* b = a->block;
    GoOffline(b);
    DialDelay(250);
    if (DialOpenMode(DIAL_MODE_COMMAND)) {
        Close();
        return kCallbackReopen;
    }
    if (DialSetPort(&a->port)) return Fail(b, kPortRefused);
    g_Dial.callback = 0;
    if (!InitModem(Field(b->callbackCommand), b->initTimeout, b->ok)) return Fail(b, kInitFailed);
    g_Dial.abort = 0;
    const int reply = AwaitReply(b->connectTimeout, 2000);
    if (g_Dial.abort) return Fail(b, kAborted);
    if (reply != kReplyConnect && reply != kConnectNoCarrier) return Fail(b, ReplyResult(reply));
    const uint16_t r = DialStartLinkProtocol(g_Dial.protocol, b);
    if (g_Dial.abort) return Fail(b, kAborted);
    if (r) {
        GoOffline(b);
        return MapProtocolResult(r);
    }
    return kConnected;
}

// Fills the addresses the block left 0 from what the link negotiated and
// writes them into the TCP/IP driver.
void WriteAddresses(DialBlock* b) {
    if (!b->address) b->address = g_Dial.ownAddress;
    if (!b->gateway1) b->gateway1 = g_Dial.peerAddress;
    if (DialLcb16(kLcbCaps) & kCapServers) {
        if (!b->dns1) b->dns1 = g_Dial.dns1;
        if (!b->dns2) b->dns2 = g_Dial.dns2;
        if (!b->server1) b->server1 = g_Dial.server1;
        if (!b->server2) b->server2 = g_Dial.server2;
    }
    uint32_t addresses[8];
    memcpy(addresses, &b->dns1, sizeof addresses);
    DialWriteIpConfig(addresses, Field(b->domain));
}

uint16_t Connect(Attempt* a) {
    DialBlock* b = a->block;
    const uint16_t protocol = b->protocol;
    // Protocol 2 would leave the line in command mode with nothing that
    // hangs it up again (the hang-up wants a link protocol): refused.
    if (protocol >= DIAL_PROTO_NONE) return kBadParameter;

    DialInstallTick();
    a->tick = 1;
    if (!DialDriverReady()) return kNotReady;
    DialGetEntry();
    const uint16_t mode = DialLcb16(kLcbLineMode);
    if (mode == DIAL_MODE_SLIP || mode == DIAL_MODE_PPP) return kProtocolRunning;

    const uint16_t caps = DialLcb16(kLcbCaps);
    if (protocol == DIAL_PROTO_PPP) {
        const uint32_t ncp = b->options & 7;
        if (!ncp) return kBadParameter;
        if ((ncp & 1) && !(caps & kCapNcp1)) return kNcp1Missing;
        if ((ncp & 2) && !(caps & kCapNcp2)) return kNcp2Missing;
        if ((ncp & 4) && !(caps & kCapNcp3)) return kNcp3Missing;
    }
    g_Dial.callback = Field(b->callback)[0] != 0;
    if (g_Dial.callback && !(caps & kCapCallback)) return kNoCallback;

    if (DialOpenMode(DIAL_MODE_COMMAND)) {
        Close();
        return kNoCommandMode;
    }
    if (b->port < 1 || b->port > 4) {
        Close();
        return kBadPort;
    }
    const PortDefault& d = kPortDefaults[b->port - 1];
    const uint16_t ioBase = b->ioBase ? b->ioBase : d.ioBase;
    const uint16_t irq = b->irq ? b->irq : d.irq;
    uint32_t rate = b->bitRate ? b->bitRate : kDefaultRate;
    bool known = false;
    for (uint32_t r : kRates) known |= r == rate;
    if (irq < 3 || irq > 15 || !known) {
        Close();
        return kBadParameter;
    }
    DialPortRecord& p = a->port;
    p = DialPortRecord{};
    p.port = b->port;
    p.ioBase = ioBase;
    p.irq = (uint8_t)irq;
    p.rate = rate;
    p.dataBits = 8;
    p.parity = 0;
    p.stopBits = 1;
    p.lineControl = b->lineControl;
    p.further = 1;
    if (DialSetPort(&p)) {
        Close();
        return kPortRefused;
    }
    g_Dial.lineControl = b->lineControl;
    if (!DialInstallBreakHandler()) {
        Close();
        return kAborted;
    }
    a->breakHandler = 1;
    Field(b->escape);
    Field(b->hangup);
    Field(b->ok);

    if (!InitModem(Field(b->init), b->initTimeout, b->ok)) return Fail(b, kInitFailed);
    Field(b->dial);
    Field(b->phone);
    const int reply = DialNumber(b);
    if (g_Dial.abort) return Fail(b, kAborted);
    if (reply != kReplyConnect && reply != kConnectNoCarrier) return Fail(b, ReplyResult(reply));

    DialSetLcb32(kLcbRate, ReadConnectRate());
    const uint32_t o = b->options;
    g_Dial.chap = (o & 0x20) != 0;
    g_Dial.pap = (o & 0x10) && !g_Dial.chap;
    g_Dial.headerCompression = (o & 0x800) != 0;
    g_Dial.options80 = (o & 0x80) != 0;
    g_Dial.options100 = (o & 0x100) != 0;
    g_Dial.abort = 0;

    g_Dial.protocol = protocol;
    // Only what this link negotiates may complete the addresses.
    g_Dial.ownAddress = g_Dial.peerAddress = 0;
    g_Dial.dns1 = g_Dial.dns2 = g_Dial.server1 = g_Dial.server2 = 0;
    Field(b->user);
    Field(b->password);
    const uint16_t r = DialStartLinkProtocol(protocol, b);
    if (g_Dial.abort) return Fail(b, kAborted);
    if (r) {
        Close();
        GoOffline(b);
        return MapProtocolResult(r);
    }
    // The far end calls back only over PPP.
    if (g_Dial.callback && protocol == DIAL_PROTO_PPP) {
        const uint16_t c = AnswerCallback(a);
        if (c != kConnected) return c;
    }

    WriteAddresses(b);
    DialDelay(500);
    DialSetLcb16(kLcbOnline, (uint16_t)(DialLcb16(kLcbOnline) | 1));
    DialSetLcb32(kLcbMsOnline, 0);
    return kConnected;
}

}  // namespace

uint16_t DialConnect(DialBlock* block, uint16_t) {
    if (!DialFindDriver()) return kNoDriver;
    g_Dial.used = 1;
    Attempt a{};
    a.block = block;
    const uint16_t result = Connect(&a);
    if (a.breakHandler) DialRemoveBreakHandler();
    if (a.tick) DialRestoreTick();
    // The password has reached the driver's field; no copy stays behind in
    // the transfer buffer.
    Wipe(block->password, sizeof block->password);
    return result;
}

uint16_t DialPollModemText(void) {
    if (!DialFindDriver()) return 0;
    DialGetEntry();
    DialCollectReplies();
    g_Dial.textPending = DialModemText()[0] != 0;
    return g_Dial.textPending;
}

uint16_t DialSendModemText(const char* text) {
    if (!DialFindDriver()) return 0;
    DialGetEntry();
    if (DialLcb16(kLcbLineMode) != DIAL_MODE_COMMAND) return kNotCommandMode;
    for (const char* p = text; *p; ++p) DialSendByte((uint8_t)*p);
    return kConnected;
}

uint16_t DialReadModemText(char* out, uint16_t room, uint16_t* count) {
    *count = 0;
    if (!g_Dial.used) return 0;
    if (!g_Dial.textPending && DialFindDriver()) {
        DialGetEntry();
        DialCollectReplies();
    }
    const char* text = DialModemText();
    const size_t n = strlen(text);
    const uint16_t give = n < room ? (uint16_t)n : room;
    memcpy(out, text, give);
    *count = give;
    DialClearModemText();
    g_Dial.textPending = 0;
    return kConnected;
}

uint16_t DialAbort(void) {
    g_Dial.abort = 1;
    return 1;
}
