// Run as the network stub's child (or alone): every function number of
// interrupt 7Ah with its answer and word 0 of the buffer after the call,
// then the stub's own clamps of what a child writes into the buffer.
#include <string.h>

#include <string>

#include "br_stub.h"
#include "pc/dosrt.h"

namespace {

void Call(uint16_t fn) {
    const uint32_t buf = g_StubGate.bufferFlat;
    if (buf) PcPoke16(buf, 0x5A5A);  // word 0 must be written by every call
    StubCall(fn);
    dos_printf("%2u: ax %04X", fn, g_StubGate.result);
    if (fn == STUB_INET_ADDR || (fn >= STUB_CONNECT_RATE && fn <= STUB_CONNECTED_TIME))
        dos_printf(" dx %04X", g_StubGate.dx);
    if (buf) dos_printf(" word0 %u", PcPeek16(buf));
    dos_printf("\n");
}

}  // namespace

int dos_main(int, char**) {
    // The first call finds the stub; function 1 gives the buffer.
    const uint16_t init = StubInit();
    const bool present = g_StubGate.state == STUB_GATE_PRESENT;
    dos_printf("stub %s, init %04X, buffer %s\n", present ? "present" : "absent", init,
               g_StubGate.bufferFlat ? "known" : "unknown");
    static const uint16_t kFunctions[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,   9,
                                          10, 11, 32, 33, 34, 35, 36, 37, 38,  39,
                                          40, 41, 42, 43, 44, 45, 46, 47, 200, 0xFFFF};
    for (uint16_t fn : kFunctions) Call(fn);
    if (!g_StubGate.bufferFlat) return 0;
    const uint32_t buf = g_StubGate.bufferFlat;
    // A host name without its terminator: the stub ends it inside the field.
    char name[STUB_NAME_SIZE];
    memset(name, 'a', sizeof name);
    PcMemWrite(buf + offsetof(StubBuffer, host), name, sizeof name);
    PcPoke32(buf + offsetof(StubBuffer, nonBlocking), 0x61616161);
    StubCall(STUB_GETHOSTBYNAME);
    dos_printf("unterminated name: ax %04X dx %04X, ended at 255: %d, next field kept: %d\n",
               g_StubGate.result, g_StubGate.dx,
               PcPeek8(buf + offsetof(StubBuffer, host) + STUB_NAME_SIZE - 1) == 0,
               PcPeek32(buf + offsetof(StubBuffer, nonBlocking)) == 0x61616161);
    // The socket wait, served by both builds: a socket not connected yet
    // answers at once that a send would not block.
    const int16_t s = StubSocket(2, 1, 0);
    dos_printf("wait on a new socket: %d\n", StubWaitSocket(s, STUB_WAIT_WRITE, 1000));
    StubCloseSocket(s);
    // The browser side refuses a name longer than the field.
    dos_printf("long name resolves to %u\n", StubGetHostByName(std::string(300, 'b').c_str()) != 0);
    return 0;
}
