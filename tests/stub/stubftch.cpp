// Run as netstub's child: fetches a page from the loopback HTTP server
// whose port C:\TESTS\PORT.TXT gives, directly and through the SOCKS 4
// proxy named there, with the browser's socket layer over interrupt 7Ah;
// then checks that a receive never overruns the buffer's data area.
#include <string.h>

#include <string>

#include "br_settings.h"
#include "br_sock.h"
#include "br_stub.h"
#include "pc/dosrt.h"

namespace {

std::string Get(const char* host, int port, const char* path) {
    const int32_t s = SockConnect(host, (uint16_t)port);
    if (s < 0) return "connect failed";
    const std::string req = std::string("GET ") + path + " HTTP/1.0\r\n\r\n";
    if (!SockSendAll(s, req.data(), (int32_t)req.size())) return "send failed";
    std::string got;
    char buf[1024];
    int32_t n;
    while ((n = SockReceive(s, buf, sizeof buf)) > 0) got.append(buf, (size_t)n);
    if (n == 0) SockClose(s);
    const size_t at = got.find("\r\n\r\n");
    return got.substr(0, 12) + " | " + (at == std::string::npos ? "" : got.substr(at + 4));
}

}  // namespace

int dos_main(int, char**) {
    DOS_FILE* f = dos_fopen("C:\\TESTS\\PORT.TXT", "r");
    char line[64] = {0};
    if (!f || !dos_fgets(line, sizeof line, f)) {
        dos_printf("no port\n");
        return 1;
    }
    dos_fclose(f);
    int web = 0, socks = 0;
    char* p = line;
    while (*p >= '0' && *p <= '9') web = web * 10 + (*p++ - '0');
    while (*p == ' ') ++p;
    while (*p >= '0' && *p <= '9') socks = socks * 10 + (*p++ - '0');

    dos_printf("direct: %s", Get("127.0.0.1", web, "/PAGE.HTM").c_str());
    std::string proxy = "127.0.0.1:" + std::to_string(socks);
    g_Settings.socksserver = proxy.data();
    dos_printf("socks: %s", Get("127.0.0.1", web, "/PAGE.HTM").c_str());
    g_Settings.socksserver = nullptr;

    // A length beyond the data area: the stub takes at most 4096 bytes and
    // leaves the dial-up block behind the data area alone.
    const int32_t s = SockConnect("127.0.0.1", (uint16_t)web);
    const char req[] = "GET /BIG.BIN HTTP/1.0\r\n\r\n";
    SockSendAll(s, req, sizeof req - 1);
    const uint32_t buf = g_StubGate.bufferFlat;
    const uint32_t dial = buf + offsetof(StubBuffer, dialBlock);
    PcPoke32(dial, 0xC0FFEE11);
    int16_t most = 0;
    for (int i = 0; i < 2000; ++i) {
        PcPoke16(buf + offsetof(StubBuffer, socket), (uint16_t)s);
        PcPoke16(buf + offsetof(StubBuffer, length), 6000);
        PcPoke16(buf + offsetof(StubBuffer, flags), 0);
        StubCall(STUB_RECV);
        const int16_t n = (int16_t)g_StubGate.result;
        if (n > most) most = n;
        if (n == 0) break;
        PcPoll();
    }
    dos_printf("received: %d, never beyond the data area: %d, dial-up block kept: %d\n", most > 0,
               most <= (int16_t)STUB_DATA_SIZE, PcPeek32(dial) == 0xC0FFEE11);
    SockClose(s);
    return 0;
}
