// Interrupt 7Ah: one routine per function number over the socket library
// and the dialer; the library's error number goes to word 0 after each.
#include <string.h>

#include "pc/pc.h"
#include "pc/pcsock.h"
#include "stub.h"

namespace {

// Serves the child's calls through one shared record, g_StubBuffer: the function number arrives in
// AX, the arguments in the buffer's fields, and most answers return in AX, with DX as the high
// word of 32-bit ones. The handler offers each number to SocketCall first and turns to DialCall
// only in the dial-up build. Both work on the buffer in place, so what they store there is what
// the child reads after the interrupt.
constexpr uint16_t kUnknown = 0xFFFF;

// Fields the child wrote are clamped to their areas before use.
int Length(const StubBuffer* b) {
    // A length of STUB_DATA_SIZE + 1 becomes STUB_DATA_SIZE; smaller ones, 0 included, pass
    // unchanged.
    return b->length > STUB_DATA_SIZE ? (int)STUB_DATA_SIZE : (int)b->length;
}
// The terminator is written into the shared buffer itself, so a name that fills the whole field
// loses its last character.
const char* Name(StubBuffer* b) {
    b->host[STUB_NAME_SIZE - 1] = 0;
    return b->host;
}

// 0x12345678 leaves 0x5678 in AX and 0x1234 in DX.
void Set32(PcRegs* r, uint32_t v) {
    r->ax = (uint16_t)v;
    r->dx = (uint16_t)(v >> 16);
}

// Sockets, served by both builds. Answers false for a number it does not
// serve.
bool SocketCall(uint16_t fn, StubBuffer* b, PcRegs* r) {
    switch (fn) {
        case STUB_INIT:
            // The socket-only build answers 0 without asking the dialer. DX carries the buffer's
            // segment even when AX reports no link, so the child can still reach the buffer to
            // dial.
            r->ax = (!g_StubDialUp || (DialCarrierUp() && DialLinkOnline())) ? 0 : 0xFFFF;
            r->dx = g_StubBufferSeg;
            r->bx = 0;
            return true;
        case STUB_GETHOSTBYNAME: {
            // The far pointer has its offset in the low word and its segment in the high word.
            const uint32_t far = PcSockGetHostByName(Name(b));
            b->hostOff = (uint16_t)far;
            b->hostSeg = (uint16_t)(far >> 16);
            r->ax = b->hostOff;
            r->dx = b->hostSeg;
            return true;
        }
        case STUB_SOCKET:
            // The casts through int16_t keep the sign: a 16-bit 0xFFFF reaches the library as -1,
            // and a result of -1 goes back as 0xFFFF.
            b->socket =
                (uint16_t)PcSockSocket((int16_t)b->domain, (int16_t)b->type, (int16_t)b->protocol);
            r->ax = b->socket;
            return true;
        case STUB_CLOSESOCKET: r->ax = (uint16_t)PcSockClose((int16_t)b->socket); return true;
        case STUB_CONNECT: {
            PcSockAddrIn a;
            memcpy(&a, b->address, sizeof a);
            // Keeps the library from reading past the local copy when the child gives a longer
            // address length.
            const int len = b->addressLength > sizeof a ? (int)sizeof a : (int)b->addressLength;
            r->ax = (uint16_t)PcSockConnect((int16_t)b->socket, &a, len);
            return true;
        }
        case STUB_SEND:
            r->ax = (uint16_t)PcSockSend((int16_t)b->socket, b->data, Length(b), (int16_t)b->flags);
            return true;
        case STUB_RECV:
            r->ax = (uint16_t)PcSockRecv((int16_t)b->socket, b->data, Length(b), (int16_t)b->flags);
            return true;
        case STUB_INET_ADDR: Set32(r, PcSockInetAddr(Name(b))); return true;
        // Flags and length are plain arguments here. No data area is passed, so the length is not
        // clamped.
        case STUB_WAIT_SOCKET:
            r->ax = (uint16_t)PcSockWait((int16_t)b->socket, b->flags, b->length);
            return true;
        case STUB_SET_NONBLOCKING: {
            // Only exactly 1 turns non-blocking on; 2, for instance, selects blocking.
            uint32_t on = b->nonBlocking == 1 ? 1 : 0;
            r->ax = (uint16_t)PcSockIoctl((int16_t)b->socket, PCSOCK_FIONBIO, &on);
            return true;
        }
        default: return false;
    }
}

// The network probe and the dialer: the dial-up build only.
bool DialCall(uint16_t fn, StubBuffer* b, PcRegs* r) {
    DialBlock& d = b->dialBlock;
    switch (fn) {
        case STUB_PROBE_NETWORK: r->ax = (uint16_t)PcSockProbe(); return true;
        case STUB_DIAL:
            // The attempt's delays and time-outs count timer ticks: it runs
            // with interrupts on (the dispatch puts the caller's flag back).
            PcSti();
            r->ax = DialConnect(&d, 0);
            return true;
        case STUB_HANGUP:
            d.escape[sizeof d.escape - 1] = d.hangup[sizeof d.hangup - 1] = d.ok[sizeof d.ok - 1] =
                0;
            DialHangUp(d.escape, d.hangup, d.ok, d.hangupTimeout, d.dcdAlwaysOn);
            return true;
        case STUB_READ_IP_CONFIG: {
            // Eight dwords, 32 bytes, are copied as one run from dns1 on, so these fields must
            // stay adjacent and in order in DialBlock.
            uint32_t a[8];
            memcpy(a, &d.dns1, sizeof a);
            uint16_t len = d.domainLength;
            r->ax = DialReadIpConfig(a, d.domain, &len);
            memcpy(&d.dns1, a, sizeof a);
            d.domainLength = len;
            return true;
        }
        case STUB_WRITE_IP_CONFIG: {
            uint32_t a[8];
            memcpy(a, &d.dns1, sizeof a);
            d.domain[sizeof d.domain - 1] = 0;
            r->ax = DialWriteIpConfig(a, d.domain);
            return true;
        }
        case STUB_CARRIER_UP: r->ax = DialCarrierUp(); return true;
        case STUB_LINK_ONLINE: r->ax = DialLinkOnline(); return true;
        case STUB_CONNECT_RATE: Set32(r, DialConnectRate()); return true;
        case STUB_CONNECTED_TIME: Set32(r, DialConnectedTime()); return true;
        case STUB_RESET_CONNECTED_TIME: r->ax = DialResetConnectedTime(); return true;
        case STUB_SET_RATE: r->ax = DialSetRate((int32_t)d.bitRate); return true;
        case STUB_POLL_MODEM_TEXT: r->ax = DialPollModemText(); return true;
        case STUB_SEND_MODEM_TEXT:
            b->data[STUB_DATA_SIZE - 1] = 0;
            r->ax = DialSendModemText((const char*)b->data);
            return true;
        case STUB_READ_MODEM_TEXT: {
            const uint16_t room = (uint16_t)Length(b);
            uint16_t count = 0;
            r->ax = DialReadModemText((char*)b->data, room, &count);
            // AX holds the dialer's result, so the byte count returns in flags, never above the
            // room offered: 120 with room for 100 gives 100.
            b->flags = count > room ? room : count;
            return true;
        }
        case STUB_ABORT: r->ax = DialAbort(); return true;
        default: return false;
    }
}

}  // namespace

void StubInterruptHandler(PcRegs* r, void*) {
    StubBuffer* b = g_StubBuffer;
    // Saved first because the routines overwrite AX with their result.
    const uint16_t fn = r->ax;
    if (!SocketCall(fn, b, r) && !(g_StubDialUp && DialCall(fn, b, r))) r->ax = kUnknown;
    b->error = (uint16_t)PcSockErrno;
}
