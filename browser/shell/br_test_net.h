// Test support for the browser's network layer: a test PC whose interrupt
// 7Ah the stub's server answers inside this very process, with the socket
// layer reset, and HTTP helpers over the socket layer. For the tests and
// benchmarks of the browser's layers.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

#include "br_sock.h"
#include "br_stub.h"
#include "pc/pctest.h"
#include "pc/pctest_net.h"
#include "stub.h"

// The stub's server hooked on interrupt 7Ah of the running PC: its transfer
// buffer in conventional memory, the vector, the gate and the socket layer
// reset; false when the memory or the vector could not be had.
inline bool BrTestHookStub() {
    PcRegs r{};
    r.ah = 0x48;
    r.bx = (sizeof(StubBuffer) + 15) / 16;
    PcInt86Real(0x21, &r);
    if (r.eflags & PC_FLAG_CF) return false;
    g_StubBufferSeg = r.ax;
    g_StubBuffer = (StubBuffer*)PcConvPtr(PcSegOff(r.ax, 0));
    if (StubHookVectors() != 0) return false;
    StubResetGate();
    SockResetState();
    return true;
}

// The PC (socket driver loaded, then the extra profile lines), the stub's
// transfer buffer in its conventional memory and vector 7Ah hooked; ok()
// when all of it stands. Unhooked when destroyed.
struct BrTestStubPc {
    PcTestNetMachine machine;
    bool hooked = false;
    explicit BrTestStubPc(const std::string& extra = "", int real_clock = 0,
                          uint32_t clock_step_us = 0)
        : machine(extra, real_clock, clock_step_us) {
        if (!machine.ok()) return;
        PcRegs r{};
        r.ah = 0x48;
        r.bx = (sizeof(StubBuffer) + 15) / 16;
        PcInt86Real(0x21, &r);
        if (r.eflags & PC_FLAG_CF) return;
        g_StubBufferSeg = r.ax;
        g_StubBuffer = (StubBuffer*)PcConvPtr(PcSegOff(r.ax, 0));
        hooked = StubHookVectors() == 0;
        StubResetGate();
        SockResetState();
    }
    ~BrTestStubPc() {
        if (hooked) StubUnhookVectors();
    }
    bool ok() const { return machine.ok() && hooked; }
};

// GET path on a new connection through the socket layer: the whole answer,
// or "(failed)" when the connection could not be made. A send that fails
// leaves *sent false.
inline std::string BrTestGet(const char* host, int port, const std::string& path,
                             bool* sent = nullptr) {
    const int32_t s = SockConnect(host, (uint16_t)port);
    if (s < 0) return "(failed)";
    const std::string req = "GET " + path + " HTTP/1.0\r\n\r\n";
    const bool ok = SockSendAll(s, req.data(), (int32_t)req.size());
    if (sent) *sent = ok;
    std::string got;
    std::vector<char> buf(4096);
    for (;;) {
        const int32_t n = SockReceive(s, buf.data(), (int32_t)buf.size());
        if (n <= 0) {
            if (n == 0) SockClose(s);
            break;
        }
        got.append(buf.data(), (size_t)n);
    }
    return got;
}

// The body of an HTTP answer, or "(no header)".
inline std::string BrTestBody(const std::string& answer) {
    const size_t at = answer.find("\r\n\r\n");
    return at == std::string::npos ? "(no header)" : answer.substr(at + 4);
}
