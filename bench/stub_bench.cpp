// The browser's socket layer through the stub's interrupt 7Ah and the PC's
// socket library, beside curl in the same run: a 10 MB download, and
// opening connections one after another. The stub's server is hooked in
// this process, as the stub serves its child. Pairs interleaved; the
// counters give both and their ratio.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "bench_loopback.h"
#include "br_sock.h"
#include "br_stub.h"
#include "br_test_net.h"
#include "pc/pctest.h"
#include "stub.h"

const int g_StubDialUp = 0;

namespace {

constexpr size_t kBytes = 10u << 20;
constexpr int kConnections = 100;

// HTTP/1.0: /big answers kBytes, anything else a short page; every answer
// closes its connection.
void ServeHttp(int c) {
    char req[1024];
    const ssize_t n = recv(c, req, sizeof req - 1, 0);
    const bool big = n > 8 && !strncmp(req, "GET /big", 8);
    const size_t body = big ? kBytes : 16;
    const std::string head =
        "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(body) + "\r\n\r\n";
    send(c, head.data(), head.size(), MSG_NOSIGNAL);
    BenchSendBytes(c, body);
    shutdown(c, SHUT_WR);
    while (recv(c, req, sizeof req, 0) > 0) {}
}

struct Server : BenchLoopbackServer {
    Server() : BenchLoopbackServer(64, ServeHttp) {}
};

// The stub's server in this process, on the real clock.
struct Pc : BrTestStubPc {
    Pc() : BrTestStubPc("", 1) {}
};

// One GET through the socket layer; the bytes of the answer (counted, not
// kept, as curl writes them to /dev/null).
size_t OursGet(uint16_t port, const char* path, std::vector<char>& buf) {
    const int32_t s = SockConnect("127.0.0.1", port);
    if (s < 0) return 0;
    const std::string req = std::string("GET ") + path + " HTTP/1.0\r\n\r\n";
    SockSendAll(s, req.data(), (int32_t)req.size());
    size_t got = 0;
    int32_t n;
    while ((n = SockReceive(s, buf.data(), (int32_t)buf.size())) > 0) got += (size_t)n;
    if (n == 0) SockClose(s);
    return got;
}

// curl fetching the URLs in one run (each answer closes its connection).
bool Curl(uint16_t port, const char* path, int times) {
    return BenchCurl(
        std::vector<std::string>((size_t)times, "http://127.0.0.1:" + std::to_string(port) + path));
}

void BM_Download10MB(benchmark::State& state) {
    Pc pc;
    Server srv;
    std::vector<char> buf(4096);
    double ours = 0, curl = 0;
    for (auto _ : state)
        BenchTimePair(
            state, [&] { return OursGet(srv.port, "/big", buf) >= kBytes; },
            [&] { return Curl(srv.port, "/big", 1); }, &ours, &curl, "short transfer (ours)",
            "curl failed");
    BenchReportPair(state, (double)kBytes * (double)state.iterations() / 1e6, ours, curl,
                    "ours_MBps", "curl_MBps", "download 10 MB (reference: curl)", " MB/s");
}
BENCHMARK(BM_Download10MB)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Connections(benchmark::State& state) {
    Pc pc;
    Server srv;
    std::vector<char> buf(4096);
    double ours = 0, curl = 0;
    auto all = [&] {
        for (int i = 0; i < kConnections; ++i)
            if (!OursGet(srv.port, "/small", buf)) return false;
        return true;
    };
    for (auto _ : state)
        BenchTimePair(
            state, all, [&] { return Curl(srv.port, "/small", kConnections); }, &ours, &curl,
            "connection failed (ours)", "curl failed");
    BenchReportPair(state, (double)kConnections * (double)state.iterations(), ours, curl,
                    "ours_per_s", "curl_per_s", "connections (reference: curl)", "/s");
}
BENCHMARK(BM_Connections)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
