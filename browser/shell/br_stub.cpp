// The gate to the network stub through DPMI's simulated real-mode interrupt.
#include "br_stub.h"

#include <string.h>

// Carries calls to a real-mode network stub on interrupt 7Ah. A wrapper writes its arguments into
// the stub's shared buffer, StubCall issues the function number, and the answer comes back in AX,
// DX and BX through g_StubGate. The first StubCall probes for the stub and the verdict is kept
// until StubResetGate. StubInit has to learn the buffer address before arguments can be written,
// which Buffer() arranges on demand. All state is global, so a wrapper must read its result before
// another call replaces it.
StubGate g_StubGate;
uint16_t g_StubError;

namespace {

// A real-mode vector takes four bytes, offset word first and segment word second, so this one sits
// at 1E8h.
constexpr uint32_t kVector = 0x7A * 4;

// Looks for the signature two bytes past the handler's entry, where a short jump at the entry
// leaves room for it. A 0:0 vector has no handler behind it and is refused before anything is
// read.
bool Probe() {
    const uint16_t off = PcPeek16(kVector), seg = PcPeek16(kVector + 2);
    if (!off && !seg) return false;
    char sig[STUB_SIGNATURE_LEN];
    PcMemRead(PcSegOff(seg, off) + 2, sig, sizeof sig);
    return !memcmp(sig, STUB_SIGNATURE, STUB_SIGNATURE_LEN);
}

// The buffer is known: make sure, before a wrapper writes it.
bool Buffer() {
    // While the address is still 0 this makes a gate call of its own. With no stub, that call can
    // use up the single 0 answer, so StubSocket as the very first call returns 1.
    if (!g_StubGate.bufferFlat) StubInit();
    return g_StubGate.bufferFlat != 0;
}
uint32_t At(uint32_t offset) { return g_StubGate.bufferFlat + offset; }
void Put16(uint32_t offset, uint16_t v) { PcPoke16(At(offset), v); }
void Put32(uint32_t offset, uint32_t v) { PcPoke32(At(offset), v); }
// A string cut to its area, always terminated.
void PutText(uint32_t offset, uint32_t size, const char* s) {
    // One byte is held back for the terminator: 300 characters for a 128-byte area give n = 127
    // and the zero lands at index 127. A null string writes just the terminator.
    const size_t n = s ? strnlen(s, size - 1) : 0;
    PcMemWrite(At(offset), s ? s : "", n);
    PcPoke8(At(offset + (uint32_t)n), 0);
}
// Returns its argument unchanged, zero or not.
uint16_t Put16Or0(uint16_t v) { return v; }

}  // namespace

void StubResetGate(void) {
    // Back to STUB_GATE_UNPROBED with no buffer address, so the next StubCall reads the interrupt
    // vector again.
    g_StubGate = StubGate{};
    g_StubError = 0;
}

void StubCall(uint16_t function) {
    StubGate& g = g_StubGate;
    // With no stub resident the call that finds out answers 0, every later
    // one 1; nothing is issued.
    uint16_t absent = 1;
    if (g.state == STUB_GATE_UNPROBED) {
        g.state = Probe() ? STUB_GATE_PRESENT : STUB_GATE_ABSENT;
        absent = 0;
    }
    if (g.state == STUB_GATE_ABSENT) {
        g.result = absent;
        // Cleared so that wrappers joining DX and AX into 32 bits see only the 0 or 1 from AX.
        g.dx = g.bx = 0;
        return;
    }
    // The structure still holds the registers of the previous call. Zeroing it also leaves SS:SP
    // at 0, which asks the DPMI host to supply the real-mode stack.
    memset(&g.call, 0, sizeof g.call);
    g.call.eax = function;
    PcRegs r{};
    // DPMI function 0300h: BL is the interrupt to simulate and CX = 0 copies no stack words. The
    // stub's registers return in g.call, not in r.
    r.ax = 0x0300;
    r.bl = 0x7A;
    r.bh = 0;
    r.cx = 0;
    r.edi = (uint32_t)(uintptr_t)&g.call;
    PcInt86(0x31, &r);
    g.result = (uint16_t)g.call.eax;
    g.dx = (uint16_t)g.call.edx;
    g.bx = (uint16_t)g.call.ebx;
    // The error number is the buffer's first word. During the first STUB_INIT the address is not
    // known yet, so StubInit reads the word itself.
    if (g.bufferFlat) g_StubError = PcPeek16(g.bufferFlat);
}

uint16_t StubInit(void) {
    StubGate& g = g_StubGate;
    if (g.initialised) return 0;
    StubCall(STUB_INIT);
    // Without a stub nothing is usable, even when this call found that out
    // and the gate answered 0.
    if (g.state != STUB_GATE_PRESENT) return 1;
    // DX is the segment and BX the offset. The address is stored whatever AX says, but only a 0
    // answer sets initialised; after any other answer StubInit issues the function again when
    // called.
    g.bufferFlat = PcSegOff(g.dx, g.bx);
    g_StubError = PcPeek16(g.bufferFlat);
    if (g.result == 0) g.initialised = 1;
    return g.result;
}

uint32_t StubGetHostByName(const char* name) {
    // A name that does not fit the field is not cut to another name.
    if (!name || strlen(name) >= STUB_NAME_SIZE) return 0;
    if (!Buffer()) {
        // The gate's answer is no far pointer: nothing was resolved.
        StubCall(STUB_GETHOSTBYNAME);
        return 0;
    }
    PutText(offsetof(StubBuffer, host), STUB_NAME_SIZE, name);
    StubCall(STUB_GETHOSTBYNAME);
    // The far pointer comes back as DX:AX, and 0:0 means no host entry.
    const uint16_t off = g_StubGate.result, seg = g_StubGate.dx;
    return (off || seg) ? PcSegOff(seg, off) : 0;
}

int16_t StubSocket(int domain, int type, int protocol) {
    if (Buffer()) {
        Put16(offsetof(StubBuffer, domain), (uint16_t)domain);
        Put16(offsetof(StubBuffer, type), (uint16_t)type);
        Put16(offsetof(StubBuffer, protocol), (uint16_t)protocol);
    }
    // Issued even without a buffer, so that the gate supplies the answer.
    StubCall(STUB_SOCKET);
    return (int16_t)g_StubGate.result;
}

int16_t StubCloseSocket(int socket) {
    if (Buffer()) Put16(offsetof(StubBuffer, socket), (uint16_t)socket);
    StubCall(STUB_CLOSESOCKET);
    return (int16_t)g_StubGate.result;
}

int16_t StubConnect(int socket, const void* address, int length) {
    if (Buffer()) {
        Put16(offsetof(StubBuffer, socket), (uint16_t)socket);
        // Clamped before the cast, since a negative int would turn into a huge size_t.
        if (length < 0) length = 0;
        PcMemWrite(At(offsetof(StubBuffer, address)), address, length > 16 ? 16 : (size_t)length);
        Put16(offsetof(StubBuffer, addressLength), (uint16_t)length);
    }
    StubCall(STUB_CONNECT);
    return (int16_t)g_StubGate.result;
}

int16_t StubSend(int socket, const void* data, int length, int flags) {
    // Never more than the data area holds.
    if (length < 0) length = 0;
    if (length > (int)STUB_DATA_SIZE) length = STUB_DATA_SIZE;
    if (Buffer()) {
        Put16(offsetof(StubBuffer, socket), (uint16_t)socket);
        PcMemWrite(At(offsetof(StubBuffer, data)), data, (size_t)length);
        Put16(offsetof(StubBuffer, length), (uint16_t)length);
        Put16(offsetof(StubBuffer, flags), (uint16_t)flags);
    }
    StubCall(STUB_SEND);
    // What was sent may be a secret (a login's password): it does not stay
    // behind in conventional memory once the stub has taken it.
    if (Buffer()) {
        static const uint8_t zeros[256] = {};
        // Clears in steps of 256 bytes: a length of 2000 takes seven full steps and a last one of
        // 208. It covers the length offered, not the count the stub reports.
        for (int at = 0; at < length; at += (int)sizeof zeros)
            PcMemWrite(At(offsetof(StubBuffer, data) + (uint32_t)at), zeros,
                       (size_t)(length - at < (int)sizeof zeros ? length - at : (int)sizeof zeros));
    }
    return (int16_t)g_StubGate.result;
}

int16_t StubRecv(int socket, void* buffer, int length, int flags) {
    if (length < 0) length = 0;
    if (length > (int)STUB_DATA_SIZE) length = STUB_DATA_SIZE;
    // Remembered because the same condition decides after the call whether there is a data area to
    // copy from.
    const bool known = Buffer();
    if (known) {
        Put16(offsetof(StubBuffer, socket), (uint16_t)socket);
        Put16(offsetof(StubBuffer, length), (uint16_t)length);
        Put16(offsetof(StubBuffer, flags), (uint16_t)flags);
    }
    StubCall(STUB_RECV);
    int16_t n = (int16_t)g_StubGate.result;
    // A count beyond what was asked is not trusted past the caller's room.
    if (n > length) n = (int16_t)length;
    // Zero and negative answers copy nothing and go back to the caller as they are.
    if (known && n > 0) PcMemRead(At(offsetof(StubBuffer, data)), buffer, (size_t)n);
    return n;
}

int16_t StubSetNonBlocking(int socket, uint32_t value) {
    if (Buffer()) {
        Put16(offsetof(StubBuffer, socket), (uint16_t)socket);
        Put32(offsetof(StubBuffer, nonBlocking), value);
    }
    StubCall(STUB_SET_NONBLOCKING);
    return (int16_t)g_StubGate.result;
}

int16_t StubWaitSocket(int socket, uint16_t events, uint16_t ms) {
    if (Buffer()) {
        Put16(offsetof(StubBuffer, socket), (uint16_t)socket);
        // This function has no fields of its own: the timeout travels in length and the event mask
        // in flags.
        Put16(offsetof(StubBuffer, length), ms);
        Put16(offsetof(StubBuffer, flags), events);
    }
    StubCall(STUB_WAIT_SOCKET);
    return (int16_t)g_StubGate.result;
}

uint16_t StubProbeNetwork(void) {
    // Takes no arguments and therefore skips Buffer(). As the first call with no stub present it
    // returns the gate's 0, as do the status calls below.
    StubCall(STUB_PROBE_NETWORK);
    return g_StubGate.result;
}
uint16_t StubCarrierUp(void) {
    StubCall(STUB_CARRIER_UP);
    return g_StubGate.result;
}
uint16_t StubLinkOnline(void) {
    StubCall(STUB_LINK_ONLINE);
    return g_StubGate.result;
}
uint32_t StubConnectRate(void) {
    StubCall(STUB_CONNECT_RATE);
    // DX is the high half: 115200 arrives as DX = 1 and AX = C200h.
    return (uint32_t)g_StubGate.dx << 16 | g_StubGate.result;
}
uint32_t StubConnectedTime(void) {
    StubCall(STUB_CONNECTED_TIME);
    return (uint32_t)g_StubGate.dx << 16 | g_StubGate.result;
}

uint16_t StubDial(const StubDialArgs* a) {
    if (Buffer()) {
// D gives a field's offset from the start of the whole buffer, as At() expects. T takes the size
// from the field itself, so each text is cut to its own area. StubHangUp uses both macros too,
// which is why they are undefined only there.
#define D(f)    (uint32_t)(offsetof(StubBuffer, dialBlock) + offsetof(DialBlock, f))
#define T(f, v) PutText(D(f), sizeof(DialBlock::f), v)
        Put16(D(port), a->port);
        Put16(D(lineControl), a->lineControl);
        Put32(D(bitRate), a->bitRate);
        Put16(D(ioBase), a->ioBase);
        Put16(D(irq), a->irq);
        Put16(D(reserved), Put16Or0(a->reserved));
        T(init, a->init);
        Put16(D(initTimeout), a->initTimeout);
        T(ok, a->ok);
        T(dial, a->dial);
        T(phone, a->phone);
        Put16(D(connectTimeout), a->connectTimeout);
        T(connect, a->connect);
        T(escape, a->escape);
        T(hangup, a->hangup);
        Put16(D(hangupTimeout), a->hangupTimeout);
        Put16(D(dcdAlwaysOn), a->dcdAlwaysOn);
        Put16(D(protocol), a->protocol);
        Put32(D(options), a->options);
        Put16(D(pppTimeout), a->pppTimeout);
        T(user, a->user);
        T(password, a->password);
        // Stored as two words, low half first: 000A0000h puts 0000h at the field and 000Ah two
        // bytes on.
        Put16(D(accm), (uint16_t)a->accm);
        Put16(D(accm) + 2, (uint16_t)(a->accm >> 16));
        T(callback, a->callback);
        T(callbackCommand, a->callbackCommand);
        Put32(D(proposeAddress), a->proposeAddress);
        T(node, a->node);
        Put32(D(network), a->network);
        Put32(D(dns1), a->dns1);
        Put32(D(dns2), a->dns2);
        Put32(D(gateway1), a->gateway1);
        Put32(D(gateway2), a->gateway2);
        Put32(D(address), a->address);
        Put32(D(server1), a->server1);
        Put32(D(server2), a->server2);
        Put32(D(mask), a->mask);
        T(domain, a->domain);
    }
    StubCall(STUB_DIAL);
    return g_StubGate.result;
}

void StubHangUp(const char* escape, const char* hangup, const char* reply, uint16_t timeout,
                uint16_t dcdAlwaysOn) {
    if (Buffer()) {
        T(escape, escape);
        T(hangup, hangup);
        // Hanging up borrows the dial block, with the expected reply in the ok field. Fields not
        // written here keep what the last dial left in them.
        T(ok, reply);
        Put16(D(hangupTimeout), timeout);
        Put16(D(dcdAlwaysOn), dcdAlwaysOn);
#undef T
#undef D
    }
    StubCall(STUB_HANGUP);
}

uint32_t StubParseAddress(const char* s) {
    if (!s) return 0;
    long v[4];
    for (int i = 0; i < 4; ++i) {
        while (*s == ' ' || *s == '\t') ++s;
        bool neg = false;
        if (*s == '+' || *s == '-') neg = *s++ == '-';
        if (*s < '0' || *s > '9') return 0;
        long n = 0;
        while (*s >= '0' && *s <= '9') n = n * 10 + (*s++ - '0');
        v[i] = neg ? -n : n;
        // A dot must follow each of the first three numbers directly; "1.2.3" fails here on the
        // terminator. Whatever follows the fourth number is not looked at.
        if (i < 3 && *s++ != '.') return 0;
    }
    return (uint32_t)v[0] | (uint32_t)v[1] << 8 | (uint32_t)v[2] << 16 | (uint32_t)v[3] << 24;
}
