// The PC's TCP/IP kit as a DOS program sees it: a BSD-style socket library
// over the host's sockets. It works only while the TCP/IP driver is loaded
// (CONFIG.SYS DEVICE=...\DARAR.URI, or the profile's [drivers] Load=);
// otherwise every call fails with PCSOCK_ENETDOWN. Error numbers are
// 4.3BSD's, kept in PcSockErrno after every failing call.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// 4.3BSD error numbers.
enum {
    PCSOCK_EBADF = 9,
    PCSOCK_EINVAL = 22,
    PCSOCK_EMFILE = 24,
    PCSOCK_EPIPE = 32,
    PCSOCK_EWOULDBLOCK = 35,
    PCSOCK_EINPROGRESS = 36,
    PCSOCK_EALREADY = 37,
    PCSOCK_ENOTSOCK = 38,
    PCSOCK_EDESTADDRREQ = 39,
    PCSOCK_EMSGSIZE = 40,
    PCSOCK_EPROTOTYPE = 41,
    PCSOCK_EPROTONOSUPPORT = 43,
    PCSOCK_EOPNOTSUPP = 45,
    PCSOCK_EAFNOSUPPORT = 47,
    PCSOCK_EADDRINUSE = 48,
    PCSOCK_EADDRNOTAVAIL = 49,
    PCSOCK_ENETDOWN = 50,
    PCSOCK_ENETUNREACH = 51,
    PCSOCK_ECONNABORTED = 53,
    PCSOCK_ECONNRESET = 54,
    PCSOCK_ENOBUFS = 55,
    PCSOCK_EISCONN = 56,
    PCSOCK_ENOTCONN = 57,
    PCSOCK_ETIMEDOUT = 60,
    PCSOCK_ECONNREFUSED = 61,
    PCSOCK_EHOSTUNREACH = 65,
};

enum { PCSOCK_AF_INET = 2, PCSOCK_SOCK_STREAM = 1 };
// ioctl request that makes a socket non-blocking (argument 1) or blocking.
#define PCSOCK_FIONBIO 0x8004667Eu
// What PcSockWait waits for, and what it answers ready.
enum { PCSOCK_WAIT_READ = 1, PCSOCK_WAIT_WRITE = 2 };

// The socket address of the Internet family, 16 bytes.
#pragma pack(push, 1)
struct PcSockAddrIn {
    uint16_t family;  // PCSOCK_AF_INET
    uint16_t port;    // network order
    uint32_t addr;    // network order (first byte of the dotted text first)
    uint8_t zero[8];
};
// The 4.3BSD host entry in its 16-bit layout, in conventional memory; every
// pointer is a real-mode far pointer (offset in the low word).
struct PcHostEnt16 {
    uint32_t name;       // zero-terminated official name
    uint32_t aliases;    // list of far pointers to names, ended by 0
    uint16_t addrtype;   // PCSOCK_AF_INET
    uint16_t length;     // 4
    uint32_t addr_list;  // list of far pointers to 4-byte addresses, ended by 0
};
#pragma pack(pop)
#ifdef __cplusplus
static_assert(sizeof(PcSockAddrIn) == 16, "socket address is 16 bytes");
static_assert(sizeof(PcHostEnt16) == 16, "host entry is 16 bytes");
#endif

// The error number of the last call that failed (the program's own).
extern int PcSockErrno;

// Answers 0 while the TCP/IP driver answers, else -1 with PCSOCK_ENETDOWN.
int PcSockProbe(void);
// A stream socket of the Internet family: a small socket number, or -1.
int PcSockSocket(int domain, int type, int protocol);
int PcSockClose(int s);
// Blocking: waits for the connection (at most [net] ConnectTimeout seconds,
// default 75: PCSOCK_ETIMEDOUT). Non-blocking: -1 with PCSOCK_EWOULDBLOCK
// while the connection is being made, first call included, then -1 with
// PCSOCK_EISCONN once it is made (0 when the first call made it at once);
// a failure is answered by the call that finds it.
int PcSockConnect(int s, const PcSockAddrIn* addr, int addrlen);
// Bytes sent or received (recv: 0 when the peer closed), or -1. Non-blocking
// sockets answer PCSOCK_EWOULDBLOCK instead of waiting; before the
// connection is made they answer PCSOCK_EINPROGRESS (non-blocking connect
// still running) or PCSOCK_ENOTCONN.
int PcSockSend(int s, const void* buf, int len, int flags);
int PcSockRecv(int s, void* buf, int len, int flags);
// PCSOCK_FIONBIO with *arg 1 (non-blocking) or 0; 0 or -1.
int PcSockIoctl(int s, uint32_t request, uint32_t* arg);
// Waits until socket s is ready for what events asks (PCSOCK_WAIT_READ: a
// receive would not block, data or the peer's close or a failure waits;
// PCSOCK_WAIT_WRITE: a send would not block, or a running connect has
// ended), at most timeout_ms milliseconds of host time (0: only looks),
// serving the calls of other programs meanwhile. Answers the events that
// are ready (non-zero), 0 when the time passed first, or -1.
int PcSockWait(int s, int events, int timeout_ms);
// Dotted text to an address in network order; 0xFFFFFFFF when not one.
uint32_t PcSockInetAddr(const char* text);
// Looks the name up ([net] Hosts of the profile first, then the host's
// resolver): the real-mode far pointer (segment << 16 | offset) of the host
// entry, which stays valid until the next call, or 0 when the name is not
// known.
uint32_t PcSockGetHostByName(const char* name);

#ifdef __cplusplus
}
#endif
