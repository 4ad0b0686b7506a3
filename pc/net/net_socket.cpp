// The socket library of the TCP/IP kit: BSD calls over the host's sockets,
// with 4.3BSD error numbers. Sockets belong to the program that made them.
// Host sockets are always non-blocking; a blocking call waits here, serving
// the calls other programs post meanwhile.
#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "datafile.h"
#include "dos_impl.h"
#include "net_local.h"
#include "pc/pcsock.h"

// Turns handles 1 to 32 into slots of a per-process table, and those into host descriptors. A slot
// is filled by PcSockSocket, taken from no connection through pending to made by PcSockConnect,
// and emptied by PcSockClose; sending and receiving first settle a pending connect and then need a
// made one. Blocking is imitated in loops that poll the host descriptor and give other programs a
// turn between polls. Failures leave their number in PcSockErrno, which success does not clear, so
// it means something only after a failed call. Name look-up is separate: it collects addresses and
// lays out a 16-bit host entry in a reused DOS block.
int PcSockErrno;

namespace {

// A slot goes from NONE to PENDING to DONE, or straight to DONE when the host connects at once. A
// failed or timed-out attempt puts it back to NONE, so the next connect starts a new one.
enum : int { CONN_NONE = 0, CONN_PENDING = 1, CONN_DONE = 2 };

struct Sock {
    int fd = -1;  // host socket, -1: slot free
    // What the program asked for through PcSockIoctl. The host descriptor does not change with it;
    // the flag just decides whether a call waits or returns.
    bool nonblocking = false;
    int conn = CONN_NONE;
    int64_t started_ms = 0;  // host time the pending connect began
};
constexpr int kSockets = 32;
// A handle is the slot's index plus one, so slot 0 is handle 1 and 0 is never a valid socket.
Sock g_socks[kSockets];
pid_t g_socks_pid;

// The host entry block of this program in conventional memory.
uint16_t g_hostent_seg;
// Boot id and process id under which the block was allocated. If either differs, the segment
// belongs to another machine run or another process and must not be written.
uint32_t g_hostent_boot;
pid_t g_hostent_pid;
constexpr int kHostEntParas = 24;
constexpr int kMaxAddrs = 8;

// The monotonic clock keeps deadlines right when the host's wall clock is set.
int64_t NowMs() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (int64_t)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

// Returns -1 so that a caller can record the error and leave in one statement.
int Fail(int bsd) {
    PcSockErrno = bsd;
    return -1;
}

// Several host errors share one BSD number, and a host error with no case here becomes EINVAL.
int BsdOf(int e) {
    switch (e) {
        case EAGAIN: return PCSOCK_EWOULDBLOCK;
        case EINPROGRESS: return PCSOCK_EINPROGRESS;
        case EALREADY: return PCSOCK_EALREADY;
        case ENOTSOCK: return PCSOCK_ENOTSOCK;
        case EDESTADDRREQ: return PCSOCK_EDESTADDRREQ;
        case EMSGSIZE: return PCSOCK_EMSGSIZE;
        case EPROTOTYPE: return PCSOCK_EPROTOTYPE;
        case EPROTONOSUPPORT: return PCSOCK_EPROTONOSUPPORT;
        case EOPNOTSUPP: return PCSOCK_EOPNOTSUPP;
        case EAFNOSUPPORT: return PCSOCK_EAFNOSUPPORT;
        case EADDRINUSE: return PCSOCK_EADDRINUSE;
        case EADDRNOTAVAIL: return PCSOCK_EADDRNOTAVAIL;
        case ENETDOWN: return PCSOCK_ENETDOWN;
        case ENETUNREACH: return PCSOCK_ENETUNREACH;
        case ECONNABORTED: return PCSOCK_ECONNABORTED;
        case ECONNRESET: return PCSOCK_ECONNRESET;
        case ENOBUFS:
        case ENOMEM: return PCSOCK_ENOBUFS;
        case EISCONN: return PCSOCK_EISCONN;
        case ENOTCONN: return PCSOCK_ENOTCONN;
        case ETIMEDOUT: return PCSOCK_ETIMEDOUT;
        case ECONNREFUSED: return PCSOCK_ECONNREFUSED;
        case EHOSTUNREACH:
        case EHOSTDOWN: return PCSOCK_EHOSTUNREACH;
        case EPIPE: return PCSOCK_EPIPE;
        case EMFILE:
        case ENFILE: return PCSOCK_EMFILE;
        case EBADF: return PCSOCK_EBADF;
        default: return PCSOCK_EINVAL;
    }
}

// Checked on entry by the public calls that need the network, before they look at the handle or
// other arguments.
bool Up() { return NetDriverLoaded(PC_DRV_TCPIP); }

// Sockets a forked program inherited belong to its parent.
void OwnTable() {
    // The stored pid starts at 0, so the first call in a program also passes here and resets the
    // table. After a fork the child forgets the inherited slots without closing their descriptors.
    if (g_socks_pid == PcSelfPid()) return;
    g_socks_pid = PcSelfPid();
    for (Sock& s : g_socks) s = Sock{};
}

Sock* Of(int s) {
    // The ownership check must come before the slot is read, or a forked child would find its
    // parent's sockets.
    OwnTable();
    if (s < 1 || s > kSockets || g_socks[s - 1].fd < 0) return nullptr;
    return &g_socks[s - 1];
}

// Waits until fd is ready for events (or the time-out passes, -1: never),
// serving other programs and delivering interrupt-time work meanwhile.
bool WaitFd(int fd, short events, int64_t deadline_ms) {
    for (;;) {
        struct pollfd p = {fd, events, 0};
        // Looks once without sleeping, so a descriptor that is already ready costs no delay, even
        // when the deadline has passed. An error or hang-up counts as ready too; the caller's next
        // host call finds out which it was.
        if (poll(&p, 1, 0) > 0) return true;
        if (deadline_ms >= 0 && NowMs() >= deadline_ms) return false;
        PcPoll();
        // Serves calls and ends this program when its PC is gone.
        PcWaitStep(PcDoorbellSeen(), 0);
        p.revents = 0;
        // Sleeps at most 5 ms at a time, which limits how long other programs' calls wait to be
        // served.
        if (poll(&p, 1, 5) > 0) return true;
    }
}

// The events of want that revents makes ready: a failure or a hang-up
// readies both, since the next call answers it at once.
int ReadyOf(short revents, int want) {
    // poll reports these three even when they were not asked for.
    const short any = POLLERR | POLLHUP | POLLNVAL;
    int r = 0;
    if ((want & PCSOCK_WAIT_READ) && (revents & (POLLIN | any))) r |= PCSOCK_WAIT_READ;
    if ((want & PCSOCK_WAIT_WRITE) && (revents & (POLLOUT | any))) r |= PCSOCK_WAIT_WRITE;
    return r;
}

int ConnectTimeoutMs() {
    // The profile value is in seconds; zero or a negative value falls back to 75. A value of 1
    // gives 1000 ms.
    const int s = NetProfileInt("net", "ConnectTimeout", 75);
    return (s > 0 ? s : 75) * 1000;
}

// The pending connect's outcome: 1 made, 0 still running, -1 failed (errno
// in PcSockErrno).
int CheckPending(Sock* k) {
    struct pollfd p = {k->fd, POLLOUT, 0};
    // Nothing to report yet: a connect that ends, well or badly, makes the descriptor ready for
    // writing.
    if (poll(&p, 1, 0) <= 0) {
        if (NowMs() - k->started_ms < ConnectTimeoutMs()) return 0;
        // Given up: the host socket is still trying, so it is replaced.
        const int fresh = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fresh >= 0) {
            // dup2 closes the old descriptor and puts the fresh socket under the same number, so
            // the slot's fd stays valid and a later connect can start over.
            dup2(fresh, k->fd);
            close(fresh);
        }
        k->conn = CONN_NONE;
        PcSockErrno = PCSOCK_ETIMEDOUT;
        return -1;
    }
    int err = 0;
    socklen_t len = sizeof err;
    // Being writable does not tell success from failure; SO_ERROR does, with 0 for a made
    // connection.
    getsockopt(k->fd, SOL_SOCKET, SO_ERROR, &err, &len);
    if (err) {
        k->conn = CONN_NONE;
        PcSockErrno = BsdOf(err);
        return -1;
    }
    k->conn = CONN_DONE;
    return 1;
}

uint16_t HostEntSeg() {
    const uint32_t boot = PcM()->dos.boot_id;
    // The block is reused by later look-ups, so each successful one overwrites the entry returned
    // before it. A failed allocation leaves the segment 0, and the next look-up tries again.
    if (g_hostent_seg && g_hostent_boot == boot && g_hostent_pid == PcSelfPid())
        return g_hostent_seg;
    uint16_t err = 0, largest = 0;
    // Owned by the program itself, so that DOS frees it when it ends.
    g_hostent_seg = PcDosAlloc(kHostEntParas, DosOwnPsp(), &err, &largest);
    g_hostent_boot = boot;
    g_hostent_pid = PcSelfPid();
    return g_hostent_seg;
}

std::string Lower(const char* s) {
    // Folds ASCII letters alone, whatever the locale.
    std::string o(s);
    for (char& c : o)
        if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
    return o;
}

// [net] Hosts: lines "address name alias...", # comments. Read whole at each
// look-up, and only a regular file of at most kHostsMax bytes.
constexpr size_t kHostsMax = 1u << 20;

void LookUpHostsFile(const char* name, std::vector<uint32_t>* out) {
    const char* path = PcProfileValue("net", "Hosts");
    if (!path || !*path) return;
    std::string text;
    const char* why = nullptr;
    if (!PcReadHostFile(path, kHostsMax, &text, &why)) {
        PcTrace("net: cannot read the hosts file %s: %s\n", path, why);
        return;
    }
    const std::string want = Lower(name);
    // Whole lines however long: a piece of a long line is no line of its own.
    size_t at = 0;
    // Stops at eight addresses, the most the host entry has room for. Several lines may name the
    // same host, and each adds its address in file order.
    while (at < text.size() && out->size() < kMaxAddrs) {
        size_t end = text.find('\n', at);
        // The last line may lack a newline; at then becomes size + 1, which ends the loop.
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.resize(hash);
        char* save = nullptr;
        char* addr = strtok_r(&line[0], " \t\r\n", &save);
        if (!addr) continue;
        struct in_addr a;
        // A line whose first word is not a full dotted IPv4 address is skipped without a trace
        // message.
        if (inet_pton(AF_INET, addr, &a) != 1) continue;
        while (char* n = strtok_r(nullptr, " \t\r\n", &save))
            if (Lower(n) == want) {
                out->push_back(a.s_addr);
                // One match is enough: a name repeated on a line must not add its address twice.
                break;
            }
    }
}

}  // namespace

int PcSockProbe(void) { return Up() ? 0 : Fail(PCSOCK_ENETDOWN); }

int PcSockSocket(int domain, int type, int protocol) {
    if (!Up()) return Fail(PCSOCK_ENETDOWN);
    if (domain != PCSOCK_AF_INET) return Fail(PCSOCK_EAFNOSUPPORT);
    if (type != PCSOCK_SOCK_STREAM) return Fail(PCSOCK_EPROTOTYPE);
    // Protocol 0 means the default for the type, which is TCP for a stream.
    if (protocol != 0 && protocol != IPPROTO_TCP) return Fail(PCSOCK_EPROTONOSUPPORT);
    OwnTable();
    for (int i = 0; i < kSockets; ++i) {
        if (g_socks[i].fd >= 0) continue;
        // The host socket is non-blocking from the start, because a host call that slept would
        // keep this program from serving others.
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) return Fail(BsdOf(errno));
        g_socks[i] = Sock{};
        g_socks[i].fd = fd;
        return i + 1;
    }
    return Fail(PCSOCK_EMFILE);
}

// Does not ask for the driver, so a socket can still be closed once the network is down. The slot
// is free for reuse at once, and the same handle may then name a new socket.
int PcSockClose(int s) {
    Sock* k = Of(s);
    if (!k) return Fail(PCSOCK_EBADF);
    close(k->fd);
    *k = Sock{};
    return 0;
}

int PcSockConnect(int s, const PcSockAddrIn* addr, int addrlen) {
    if (!Up()) return Fail(PCSOCK_ENETDOWN);
    Sock* k = Of(s);
    if (!k) return Fail(PCSOCK_EBADF);
    if (!addr || addrlen < (int)sizeof(PcSockAddrIn)) return Fail(PCSOCK_EINVAL);
    if (addr->family != PCSOCK_AF_INET) return Fail(PCSOCK_EAFNOSUPPORT);
    if (k->conn == CONN_DONE) return Fail(PCSOCK_EISCONN);
    // With a connect already pending, the address is checked above but not used: the call just
    // asks about the running attempt.
    if (k->conn == CONN_NONE) {
        struct sockaddr_in sa {};
        sa.sin_family = AF_INET;
        // Port and address are already in network byte order and are copied unswapped.
        sa.sin_port = addr->port;
        sa.sin_addr.s_addr = addr->addr;
        if (connect(k->fd, (const struct sockaddr*)&sa, sizeof sa) == 0) {
            k->conn = CONN_DONE;
            return 0;
        }
        // An immediate failure leaves the slot at NONE, so the program may try again on the same
        // socket.
        if (errno != EINPROGRESS) return Fail(BsdOf(errno));
        k->conn = CONN_PENDING;
        k->started_ms = NowMs();
    }
    if (k->nonblocking) {
        // The non-blocking protocol: -1 with EWOULDBLOCK while the attempt runs, then -1 with
        // EISCONN from the call that finds it made. Zero comes back just when the host connects at
        // once.
        const int r = CheckPending(k);
        if (r < 0) return -1;
        return Fail(r > 0 ? PCSOCK_EISCONN : PCSOCK_EWOULDBLOCK);
    }
    // The deadline counts from the start of the attempt, so a connect begun non-blocking and then
    // made blocking waits the remainder. The result can be ignored because CheckPending polls
    // again and handles the time-out.
    WaitFd(k->fd, POLLOUT, k->started_ms + ConnectTimeoutMs());
    const int r = CheckPending(k);
    if (r > 0) return 0;
    return r < 0 ? -1 : Fail(PCSOCK_ETIMEDOUT);
}

int PcSockSend(int s, const void* buf, int len, int flags) {
    if (!Up()) return Fail(PCSOCK_ENETDOWN);
    Sock* k = Of(s);
    if (!k) return Fail(PCSOCK_EBADF);
    if (len < 0 || (len && !buf)) return Fail(PCSOCK_EINVAL);
    // Settles a pending connect first. If it is still running the answer is EINPROGRESS; if it
    // just failed, CheckPending has already set PcSockErrno and reset the state, so -1 is returned
    // as it is.
    if (k->conn == CONN_PENDING && CheckPending(k) <= 0)
        return k->conn == CONN_PENDING ? Fail(PCSOCK_EINPROGRESS) : -1;
    if (k->conn != CONN_DONE) return Fail(PCSOCK_ENOTCONN);
    // MSG_NOSIGNAL turns a broken connection into EPIPE instead of a SIGPIPE that would kill the
    // process. Of the caller's flags, MSG_OOB alone is passed on.
    const int hflags = MSG_NOSIGNAL | MSG_DONTWAIT | (flags & MSG_OOB);
    int done = 0;
    // A blocking send goes on until the whole buffer is taken: if the host takes 4000 of 10000
    // bytes, the loop sends the other 6000, where a non-blocking one returns 4000. The second
    // condition lets a zero-length send reach the host once.
    while (done < len || len == 0) {
        const ssize_t n = send(k->fd, (const char*)buf + done, (size_t)(len - done), hflags);
        if (n >= 0) {
            done += (int)n;
            if (len == 0 || k->nonblocking) break;
            continue;
        }
        if (errno == EINTR) continue;
        // Bytes already taken must be reported, so an error after partial progress returns the
        // count and leaves PcSockErrno alone.
        if (errno != EAGAIN) return done ? done : Fail(BsdOf(errno));
        if (k->nonblocking) return done ? done : Fail(PCSOCK_EWOULDBLOCK);
        WaitFd(k->fd, POLLOUT, -1);
    }
    return done;
}

int PcSockRecv(int s, void* buf, int len, int flags) {
    if (!Up()) return Fail(PCSOCK_ENETDOWN);
    Sock* k = Of(s);
    if (!k) return Fail(PCSOCK_EBADF);
    if (len < 0 || (len && !buf)) return Fail(PCSOCK_EINVAL);
    if (k->conn == CONN_PENDING && CheckPending(k) <= 0)
        return k->conn == CONN_PENDING ? Fail(PCSOCK_EINPROGRESS) : -1;
    if (k->conn != CONN_DONE) return Fail(PCSOCK_ENOTCONN);
    const int hflags = MSG_DONTWAIT | (flags & (MSG_OOB | MSG_PEEK));
    for (;;) {
        const ssize_t n = recv(k->fd, buf, (size_t)len, hflags);
        // Unlike sending, receiving returns whatever is there without filling the buffer. Zero for
        // a non-empty buffer means the peer has closed.
        if (n >= 0) return (int)n;
        if (errno == EINTR) continue;
        if (errno != EAGAIN) return Fail(BsdOf(errno));
        if (k->nonblocking) return Fail(PCSOCK_EWOULDBLOCK);
        WaitFd(k->fd, POLLIN, -1);
    }
}

int PcSockIoctl(int s, uint32_t request, uint32_t* arg) {
    if (!Up()) return Fail(PCSOCK_ENETDOWN);
    Sock* k = Of(s);
    if (!k) return Fail(PCSOCK_EBADF);
    if (request != PCSOCK_FIONBIO || !arg) return Fail(PCSOCK_EINVAL);
    // Takes effect from the next call, also for a connect that is already pending.
    k->nonblocking = *arg != 0;
    return 0;
}

int PcSockWait(int s, int events, int timeout_ms) {
    if (!Up()) return Fail(PCSOCK_ENETDOWN);
    if (!Of(s)) return Fail(PCSOCK_EBADF);
    if (!events || (events & ~(PCSOCK_WAIT_READ | PCSOCK_WAIT_WRITE)) || timeout_ms < 0)
        return Fail(PCSOCK_EINVAL);
    const short want = (short)(((events & PCSOCK_WAIT_READ) ? POLLIN : 0) |
                               ((events & PCSOCK_WAIT_WRITE) ? POLLOUT : 0));
    // The first pass polls with a zero slice, so a time-out of 0 is a single look. With 30 ms,
    // later passes sleep up to 5 ms each, and the last is cut to what is left.
    const int64_t deadline = NowMs() + timeout_ms;
    for (int slice = 0;;) {
        // Interrupt-time work run meanwhile may have closed the socket.
        const Sock* k = Of(s);
        if (!k) return Fail(PCSOCK_EBADF);
        struct pollfd p = {k->fd, want, 0};
        if (poll(&p, 1, slice) > 0) {
            if (const int r = ReadyOf(p.revents, events)) return r;
        }
        const int64_t left = deadline - NowMs();
        if (left <= 0) return 0;
        PcPoll();
        // Serves calls and ends this program when its PC is gone.
        PcWaitStep(PcDoorbellSeen(), 0);
        slice = left < 5 ? (int)left : 5;
    }
}

uint32_t PcSockInetAddr(const char* text) {
    struct in_addr a;
    // The result is in network byte order. Failure is all ones and does not touch PcSockErrno.
    if (!text || !inet_aton(text, &a)) return 0xFFFFFFFFu;
    return a.s_addr;
}

uint32_t PcSockGetHostByName(const char* name) {
    if (!Up()) {
        PcSockErrno = PCSOCK_ENETDOWN;
        return 0;
    }
    // With the 255 limit the name and its terminator take at most 256 bytes, offsets 16 to 271,
    // which end just before the alias list at 272. This refusal and an unknown name return 0
    // without setting PcSockErrno.
    if (!name || !*name || strlen(name) > 255) return 0;
    std::vector<uint32_t> addrs;
    struct in_addr dotted;
    // Dotted text needs no look-up. Otherwise the hosts file goes first, and the host's resolver
    // is asked when it gives no address.
    if (inet_aton(name, &dotted))
        addrs.push_back(dotted.s_addr);
    else
        LookUpHostsFile(name, &addrs);
    if (addrs.empty()) {
        struct addrinfo hints {
        }, *res = nullptr;
        // IPv4 alone makes the sockaddr_in cast below valid; asking for one socket type keeps an
        // address from being listed once per type.
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        if (getaddrinfo(name, nullptr, &hints, &res) == 0) {
            for (struct addrinfo* a = res; a && addrs.size() < kMaxAddrs; a = a->ai_next)
                addrs.push_back(((struct sockaddr_in*)a->ai_addr)->sin_addr.s_addr);
            freeaddrinfo(res);
        }
    }
    if (addrs.empty()) return 0;
    const uint16_t seg = HostEntSeg();
    if (!seg) {
        PcSockErrno = PCSOCK_ENOBUFS;
        return 0;
    }
    // The entry, the name, an empty alias list, the address list, the
    // addresses: all far pointers into this block.
    const uint32_t base = (uint32_t)seg * 16;
    // Segment in the high word, offset in the low: segment 1234h with offset 276 (114h) gives
    // 12340114h.
    auto far = [&](uint16_t off) { return (uint32_t)seg << 16 | off; };
    constexpr uint16_t kName = 16, kAliases = 272, kList = 276, kAddrs = 312;
    PcHostEnt16 h{};
    h.name = far(kName);
    h.aliases = far(kAliases);
    h.addrtype = PCSOCK_AF_INET;
    h.length = 4;
    h.addr_list = far(kList);
    PcMemWrite(base, &h, sizeof h);
    PcMemWrite(base + kName, name, strlen(name) + 1);
    PcPoke32(base + kAliases, 0);
    for (size_t i = 0; i < addrs.size(); ++i) {
        // List slot i points at address i: for i = 1 the slot at 280 holds a far pointer to offset
        // 316.
        PcPoke32(base + kList + 4 * (uint32_t)i, far((uint16_t)(kAddrs + 4 * i)));
        PcMemWrite(base + kAddrs + 4 * (uint32_t)i, &addrs[i], 4);
    }
    // A null pointer ends the list; with two addresses it goes to 284. Eight addresses put it at
    // 308, so the list ends exactly where the addresses begin at 312.
    PcPoke32(base + kList + 4 * (uint32_t)addrs.size(), 0);
    static_assert(kAddrs + 4 * kMaxAddrs <= kHostEntParas * 16, "host entry block");
    static_assert(kList + 4 * (kMaxAddrs + 1) <= kAddrs, "address list");
    return far(0);
}
