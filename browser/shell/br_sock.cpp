// Connections over the stub: name cache, direct and SOCKS 4 connects, sends
// in pieces and receives with waits.
#include "br_sock.h"

#include <string.h>

#include "br_settings.h"
#include "br_stub.h"
#include "vu_dos.h"

int32_t g_SockOpenCount;

namespace {

constexpr uint32_t kWaitMs = 100;
constexpr int32_t kSendPiece = 2000;
constexpr uint16_t kSocksPort = 1080;
constexpr int kSocksPolls = 50;    // polls without a byte before a restart
constexpr int kSocksRestarts = 2;  // restarts before a stalled proxy fails
constexpr uint16_t kErrRefused = 61;
constexpr uint16_t kErrTimedOut = 60;
constexpr uint16_t kErrNoHost = 65;

struct NameEntry {
    char name[256];
    uint32_t address;
};
NameEntry g_names[2];
int g_nameNext;

// SOCKS progress of one connection, by socket number.
struct SocksState {
    uint8_t polls;
    uint8_t restarts;
    uint8_t asked;  // the connect request went out on this connection
};
SocksState g_socks[64];
SocksState& Socks(int32_t s) { return g_socks[(uint32_t)s < 64 ? (uint32_t)s : 63]; }

void Fill(uint8_t* a, uint32_t address, uint16_t port) {
    memset(a, 0, 16);
    a[0] = 2;
    a[1] = 0;
    const uint16_t p = StubSwapPort(port);
    memcpy(a + 2, &p, 2);
    memcpy(a + 4, &address, 4);
}

typedef int32_t (*ConnectFn)(int32_t, const void*, int32_t);
int32_t Direct(int32_t s, const void* a, int32_t n) { return StubConnect(s, a, n); }
ConnectFn Routine() { return BrHasText(g_Settings.socksserver) ? SockSocksConnect : Direct; }

int32_t NewSocket() {
    const int32_t s = StubSocket(2, 1, 0);
    if (s >= 0) Socks(s) = SocksState{};
    return s;
}

// A stalled proxy's connection is started afresh a few times, then fails.
// Answers the new socket, or -1 (the old one is closed either way).
int32_t Restart(int32_t s) {
    const uint8_t restarts = Socks(s).restarts;
    SockClose(s);
    if (restarts >= kSocksRestarts) {
        g_StubError = kErrTimedOut;
        return -1;
    }
    const int32_t n = NewSocket();
    if (n >= 0) Socks(n).restarts = (uint8_t)(restarts + 1);
    return n;
}

// Waits until the socket is ready for events, at most one period, so that
// the progress callback still runs at least that often. A stub that cannot
// wait on a socket answers negative: the period then passes whole.
void Await(int32_t s, uint16_t events) {
    if (StubWaitSocket(s, events, kWaitMs) < 0) VuSleep(kWaitMs);
}

// The receive steps. The layer's own connect keeps a socket whose read
// failed open: its caller closes it, once.
int32_t Receive(int32_t s, void* buffer, int32_t room, bool closeOnFailure) {
    for (;;) {
        const int32_t n = StubRecv(s, buffer, room, 0);
        if (n >= 0) return n;
        if (g_StubError != STUB_EWOULDBLOCK) {
            if (closeOnFailure) SockClose(s);
            BrReportProgress(PC_RECV_ERROR);
            return n;
        }
        Await(s, STUB_WAIT_READ);
        if (BrReportProgress(PC_RECEIVING) != 1) {
            if (closeOnFailure) SockClose(s);
            g_LoadStatus = LS_CANCELLED;
            return -1;
        }
    }
}

int32_t ReceiveOnce(int32_t s, void* buffer, int32_t room, bool closeOnFailure) {
    const int32_t n = StubRecv(s, buffer, room, 0);
    if (n < 0 && g_StubError == STUB_EWOULDBLOCK) return 0;
    if (n < 0) {
        if (closeOnFailure) SockClose(s);
        BrReportProgress(PC_RECV_ERROR);
        // Not -1, the orderly close: the caller must not close it again.
        return -2;
    }
    return n == 0 ? -1 : n;
}

}  // namespace

void SockResetState(void) {
    memset(g_names, 0, sizeof g_names);
    g_nameNext = 0;
    memset(g_socks, 0, sizeof g_socks);
    g_SockOpenCount = 0;
}

bool SockIsDottedAddress(const char* t) {
    for (; *t; ++t)
        if (!((*t >= '0' && *t <= '9') || *t == '.' || *t == ' ')) return false;
    return true;
}

bool SockParseDotted(const char* t, uint32_t* address) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        while (*t == ' ') ++t;
        if (*t < '0' || *t > '9') return false;
        uint32_t n = 0;
        for (int digits = 0; *t >= '0' && *t <= '9'; ++t) {
            if (++digits > 3) return false;
            n = n * 10 + (uint32_t)(*t - '0');
        }
        if (n > 255) return false;
        while (*t == ' ') ++t;
        if (i < 3 && *t++ != '.') return false;
        v |= n << (8 * i);
    }
    if (*t) return false;
    *address = v;
    return true;
}

bool SockResolveHost(const char* host, uint32_t* address) {
    if (StubInit() != 0 || !host) {
        BrReportProgress(PC_HOST_NOT_FOUND);
        return false;
    }
    if (SockIsDottedAddress(host)) {
        // Checked here: the stub's parser takes any four numbers.
        if (!SockParseDotted(host, address)) {
            BrReportProgress(PC_HOST_NOT_FOUND);
            return false;
        }
        *address = StubParseAddress(host);
        return true;
    }
    for (const NameEntry& e : g_names) {
        if (e.name[0] && !strcmp(e.name, host)) {
            *address = e.address;
            return true;
        }
    }
    BrReportProgress(PC_RESOLVING);
    const uint32_t entry = StubGetHostByName(host);
    uint32_t list = 0, first = 0;
    if (entry) list = PcPeek32(entry + 12);
    if (list) first = PcPeek32(PcSegOff((uint16_t)(list >> 16), (uint16_t)list));
    if (!entry || !first) {
        BrReportProgress(PC_HOST_NOT_FOUND);
        return false;
    }
    uint32_t a = PcPeek32(PcSegOff((uint16_t)(first >> 16), (uint16_t)first));
    NameEntry& e = g_names[g_nameNext];
    const size_t n = strlen(host);
    if (n < sizeof e.name)
        memcpy(e.name, host, n + 1);
    else
        e.name[0] = 0;
    e.address = a;
    g_nameNext = (g_nameNext + 1) % 2;
    *address = a;
    return true;
}

int32_t SockConnect(const char* host, uint16_t port) {
    if (!StubCarrierUp() || !StubLinkOnline()) {
        BrReportProgress(PC_CONNECT_ERROR);
        return -1;
    }
    uint32_t address;
    if (!SockResolveHost(host, &address)) return -1;
    int32_t s = NewSocket();
    if (s < 0) {
        BrReportProgress(PC_SOCKET_ERROR);
        return -1;
    }
    uint8_t a[16];
    Fill(a, address, port);
    const ConnectFn connectFn = Routine();
    // Through a proxy the routine comes back only to await the reply.
    const uint16_t awaited = connectFn == Direct ? STUB_WAIT_WRITE : STUB_WAIT_READ;
    StubSetNonBlocking(s, 1);
    int32_t r = connectFn(s, a, 16);
    while (r < 0 && g_StubError == STUB_EWOULDBLOCK) {
        if (r == -2) {
            s = Restart(s);
            if (s < 0) {
                BrReportProgress(PC_CONNECT_ERROR);
                return -1;
            }
            StubSetNonBlocking(s, 1);
        }
        Await(s, awaited);
        if (BrReportProgress(PC_CONNECTING) != 1) {
            g_LoadStatus = LS_CANCELLED;
            SockClose(s);
            return -1;
        }
        StubSetNonBlocking(s, 1);
        r = connectFn(s, a, 16);
    }
    if (r >= 0 || g_StubError == STUB_EISCONN) return s;
    BrReportProgress(PC_CONNECT_ERROR);
    SockClose(s);
    return -1;
}

void SockSplitServer(const char* server, char* host, int32_t room, uint16_t* port) {
    if (const char* p = strstr(server, "://")) server = p + 3;
    size_t n = strcspn(server, "/:");
    *port = 0;
    if (server[n] == ':') {
        uint32_t v = 0;
        for (const char* d = server + n + 1; *d >= '0' && *d <= '9' && v < 65536; ++d)
            v = v * 10 + (uint32_t)(*d - '0');
        *port = v < 65536 ? (uint16_t)v : 0;
    }
    if (n > (size_t)room - 1) n = (size_t)room - 1;
    memcpy(host, server, n);
    host[n] = 0;
}

bool SockSocksGranted(const uint8_t* reply, int32_t length) {
    return length >= 8 && reply[0] == 0 && reply[1] == 90;
}

int32_t SockSocksConnect(int32_t s, const void* target, int32_t length) {
    char host[256];
    uint16_t port;
    SockSplitServer(g_Settings.socksserver ? g_Settings.socksserver : "", host, sizeof host, &port);
    if (!port) port = kSocksPort;
    uint32_t address;
    if (!SockResolveHost(host, &address)) {
        g_StubError = kErrNoHost;
        return -1;
    }
    uint8_t proxy[16];
    Fill(proxy, address, port);
    StubSetNonBlocking(s, 1);
    // Whether the request is out is kept per connection: a connect that the
    // library finishes at once answers "connected" on its first call.
    SocksState& st = Socks(s);
    for (;;) {
        const int32_t r = StubConnect(s, proxy, 16);
        if (r >= 0) break;
        if (g_StubError == STUB_EWOULDBLOCK) {
            Await(s, STUB_WAIT_WRITE);
            if (BrReportProgress(PC_CONNECTING) != 1) {
                g_LoadStatus = LS_CANCELLED;
                g_StubError = kErrRefused;
                return -1;
            }
            continue;
        }
        if (g_StubError == STUB_EISCONN) break;
        return -1;
    }
    if (!st.asked) {
        const uint8_t* t = (const uint8_t*)target;
        uint8_t req[9] = {4, 1, 0, 0, 0, 0, 0, 0, 0};
        if (length >= 8) memcpy(req + 2, t + 2, 6);
        if (!SockSendAll(s, req, sizeof req)) {
            g_StubError = kErrRefused;
            return -1;
        }
        st.asked = 1;
    }
    // A failed read leaves the socket to the caller, which closes it.
    uint8_t reply[8];
    const int32_t got = ReceiveOnce(s, reply, 1, false);
    if (got == 0) {
        g_StubError = STUB_EWOULDBLOCK;
        if (st.polls > kSocksPolls) {
            st.polls = 0;
            return -2;
        }
        ++st.polls;
        return -1;
    }
    st.polls = 0;
    if (got < 0) {
        g_StubError = kErrRefused;
        return -1;
    }
    for (int32_t have = 1; have < 8;) {
        const int32_t n = Receive(s, reply + have, 8 - have, false);
        if (n <= 0) {
            g_StubError = kErrRefused;
            return -1;
        }
        have += n;
    }
    if (!SockSocksGranted(reply, 8)) {
        g_StubError = kErrRefused;
        return -1;
    }
    g_StubError = STUB_EISCONN;
    return 0;
}

bool SockSendAll(int32_t s, const void* data, int32_t length) {
    const uint8_t* p = (const uint8_t*)data;
    while (length > 0) {
        const int32_t piece = length < kSendPiece ? length : kSendPiece;
        const int32_t n = StubSend(s, p, piece, 0);
        if (n < 0 && g_StubError == STUB_EWOULDBLOCK) {
            // A peer that stops reading must not hold the browser: the
            // wait asks the callback like every other.
            Await(s, STUB_WAIT_WRITE);
            if (BrReportProgress(PC_POLL) != 1) {
                g_LoadStatus = LS_CANCELLED;
                return false;
            }
            continue;
        }
        if (n < 0) {
            BrReportProgress(PC_SEND_ERROR);
            return false;
        }
        p += n;
        length -= n;
    }
    return true;
}

int32_t SockReceive(int32_t s, void* buffer, int32_t room) {
    return Receive(s, buffer, room, true);
}

int32_t SockReceiveOnce(int32_t s, void* buffer, int32_t room) {
    return ReceiveOnce(s, buffer, room, true);
}

void SockClose(int32_t s) {
    StubCloseSocket(s);
    Socks(s) = SocksState{};
}

int SockOpenRequest(LoadRequest* q, const char* host, uint16_t port) {
    if (!StubCarrierUp() || !StubLinkOnline()) {
        BrReportProgress(PC_CONNECT_ERROR);
        return 1;
    }
    uint32_t address;
    if (!SockResolveHost(host, &address)) return 1;
    const int32_t s = NewSocket();
    if (s < 0) {
        BrReportProgress(PC_SOCKET_ERROR);
        return 1;
    }
    Fill(q->address, address, port);
    ++g_SockOpenCount;
    q->socket = s;
    return 1;
}

void SockCloseRequest(LoadRequest* q) {
    if (q->socket != -1) {
        SockClose(q->socket);
        --g_SockOpenCount;
    }
    q->socket = -1;
}

namespace {

// One connect round of a request: 1 settled, 0 in progress. A stalled
// proxy gets a fresh socket (the open count is unchanged) a few times.
int ConnectRound(LoadRequest* q, int laterReport) {
    StubSetNonBlocking(q->socket, 1);
    const int32_t r = Routine()(q->socket, q->address, 16);
    if (r >= 0 || g_StubError == STUB_EISCONN) {
        q->state = LR_SENDING;
        return 1;
    }
    if (g_StubError == STUB_EWOULDBLOCK) {
        if (r == -2) {
            const int32_t s = Restart(q->socket);
            q->socket = s;
            if (s < 0) {
                --g_SockOpenCount;
                BrReportProgress(laterReport);
                q->state = LR_FAILED;
                return 1;
            }
        }
        q->state = LR_CONNECTING;
        return 0;
    }
    BrReportProgress(laterReport);
    SockCloseRequest(q);
    q->state = LR_FAILED;
    return 1;
}

}  // namespace

int SockStartConnect(LoadRequest* q) {
    if (BrReportProgress(PC_CONNECTING) != 1) {
        g_LoadStatus = LS_CANCELLED;
        SockCloseRequest(q);
        return 1;
    }
    return ConnectRound(q, PC_CONNECT_ERROR);
}

int SockContinueConnect(LoadRequest* q) { return ConnectRound(q, PC_SOCKET_ERROR); }

int32_t SockReceiveRequest(LoadRequest* q, void* buffer, int32_t room) {
    const int32_t n = StubRecv(q->socket, buffer, room, 0);
    if (n < 0 && g_StubError != STUB_EWOULDBLOCK) {
        SockCloseRequest(q);
        q->state = LR_FAILED;
    }
    return n;
}
