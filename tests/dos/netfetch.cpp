// Fetches a page over HTTP through the PC's socket library from the server
// whose port the test left in C:\TESTS\PORT.TXT, blocking and then
// non-blocking, and prints what came back.
#include <string.h>

#include <string>

#include "pc/dosrt.h"
#include "pc/pcsock.h"
#include "testlib.h"

namespace {

// Reads the port, reports which network drivers are loaded, then fetches the same page once per
// socket mode. Connect hands an open socket to Fetch, which closes it; on failure Connect closes
// it itself. In both, a would-block error means PcPoll and another try, so one code path serves
// both modes.
int Connect(int port, bool nonblocking) {
    const int s = PcSockSocket(PCSOCK_AF_INET, PCSOCK_SOCK_STREAM, 0);
    if (s < 0) return -1;
    uint32_t on = nonblocking ? 1 : 0;
    PcSockIoctl(s, PCSOCK_FIONBIO, &on);
    PcSockAddrIn a{};
    a.family = PCSOCK_AF_INET;
    // Swaps the bytes into network order: 8080, 1F90h, becomes 901Fh.
    a.port = (uint16_t)((port & 0xFF) << 8 | port >> 8);
    a.addr = PcSockInetAddr("127.0.0.1");
    int r;
    while ((r = PcSockConnect(s, &a, sizeof a)) < 0 && PcSockErrno == PCSOCK_EWOULDBLOCK) PcPoll();
    // A connect repeated after the connection is made fails with EISCONN, which counts as success
    // here.
    if (r < 0 && PcSockErrno != PCSOCK_EISCONN) {
        dos_printf("connect failed: %d\n", PcSockErrno);
        PcSockClose(s);
        return -1;
    }
    return s;
}

std::string Fetch(int s, const char* path) {
    std::string req = std::string("GET ") + path + " HTTP/1.0\r\n\r\n";
    PcSockSend(s, req.data(), (int)req.size(), 0);
    std::string got;
    char buf[512];
    for (;;) {
        const int n = PcSockRecv(s, buf, sizeof buf, 0);
        if (n < 0 && PcSockErrno == PCSOCK_EWOULDBLOCK) {
            PcPoll();
            continue;
        }
        // 0 means the server closed the connection, which ends an HTTP/1.0 reply without a length.
        if (n <= 0) break;
        got.append(buf, (size_t)n);
    }
    PcSockClose(s);
    const size_t at = got.find("\r\n\r\n");
    const std::string status = got.substr(0, got.find("\r\n"));
    // Twelve characters hold "HTTP/1.0 200"; without a blank line the body is left empty.
    return status.substr(0, 12) + " | " + (at == std::string::npos ? "" : got.substr(at + 4));
}

}  // namespace

int dos_main(int, char**) {
    DOS_FILE* f = dos_fopen("C:\\TESTS\\PORT.TXT", "r");
    char line[16] = {0};
    if (!f || !dos_fgets(line, sizeof line, f)) {
        dos_printf("no port\n");
        return 1;
    }
    dos_fclose(f);
    int port = 0;
    // Stops at the line end or any other non-digit.
    for (const char* p = line; *p >= '0' && *p <= '9'; ++p) port = port * 10 + (*p - '0');
    // What the start-up files loaded: the binding, the link driver.
    PcRegs r{};
    r.ax = 0x3D00;
    r.edx = Flat("PROTMAN$");
    uint8_t bound = 0;
    if (!Dos(r)) {
        const uint16_t h = r.ax;
        r = PcRegs{};
        // Reads one byte from the device's control channel; bound stays 0 if the open failed.
        r.ax = 0x4402;
        r.bx = h;
        r.cx = 1;
        r.edx = Flat(&bound);
        Dos(r);
        r = PcRegs{};
        r.ah = 0x3E;
        r.bx = h;
        Dos(r);
    }
    int link = 0;
    for (int ah = 0xC0; ah <= 0xFF && !link; ++ah) {
        r = PcRegs{};
        r.ah = (uint8_t)ah;
        PcInt86Real(0x2F, &r);
        // ES:SI is looked at only once AL answers FFh; the first match ends the scan.
        link = r.al == 0xFF && !memcmp(PcConvPtr(PcSegOff(r.es, r.si)), "ZODAVA$", 7);
    }
    dos_printf("bound %d, link driver %d\n", bound, link);
    dos_printf("probe %d\n", PcSockProbe());
    for (bool nb : {false, true}) {
        const int s = Connect(port, nb);
        if (s < 0) return 2;
        dos_printf("%s: %s", nb ? "non-blocking" : "blocking", Fetch(s, "/PAGE.HTM").c_str());
    }
    return 0;
}
