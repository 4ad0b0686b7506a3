// The PC's socket library beside plain host sockets, in the same run: a
// 10 MB download from a loopback server, and one receive call that finds
// nothing. Each iteration runs ours and the host's in turn (pairs
// interleaved); the counters give both and their ratio.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "bench_loopback.h"
#include "pc/pcsock.h"
#include "pc/pctest.h"
#include "pc/pctest_net.h"

namespace {

constexpr size_t kBytes = 10u << 20;

// Sends kBytes to every connection and closes it.
struct Source : BenchLoopbackServer {
    Source() : BenchLoopbackServer(16, [](int c) { BenchSendBytes(c, kBytes); }) {}
};

// The socket driver loaded, on the real clock.
struct Pc : PcTestNetMachine {
    Pc() : PcTestNetMachine("", 1) {}
};

size_t OursDownload(uint16_t port, std::vector<char>& buf) {
    const int s = PcSockSocket(PCSOCK_AF_INET, PCSOCK_SOCK_STREAM, 0);
    PcSockAddrIn a{};
    a.family = PCSOCK_AF_INET;
    a.port = htons(port);
    a.addr = htonl(INADDR_LOOPBACK);
    if (PcSockConnect(s, &a, sizeof a) != 0) return 0;
    size_t got = 0;
    int n;
    while ((n = PcSockRecv(s, buf.data(), (int)buf.size(), 0)) > 0) got += (size_t)n;
    PcSockClose(s);
    return got;
}

size_t HostDownload(uint16_t port, std::vector<char>& buf) {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    struct sockaddr_in sa {};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(s, (struct sockaddr*)&sa, sizeof sa) != 0) return 0;
    size_t got = 0;
    ssize_t n;
    while ((n = recv(s, buf.data(), buf.size(), 0)) > 0) got += (size_t)n;
    close(s);
    return got;
}

void BM_Download10MB(benchmark::State& state) {
    Pc pc;
    Source src;
    std::vector<char> buf(8192);
    double ours = 0, host = 0;
    for (auto _ : state)
        BenchTimePair(
            state, [&] { return OursDownload(src.port, buf) == kBytes; },
            [&] { return HostDownload(src.port, buf) == kBytes; }, &ours, &host,
            "short transfer (ours)", "short transfer (host)");
    BenchReportPair(state, (double)kBytes * (double)state.iterations() / 1e6, ours, host,
                    "ours_MBps", "host_MBps");
}
BENCHMARK(BM_Download10MB)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// One call: a receive on a connected non-blocking socket with nothing to read.
void BM_RecvWouldBlock(benchmark::State& state) {
    Pc pc;
    uint16_t port;
    const int l = BenchListen(4, &port);
    struct sockaddr_in sa {};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int s = PcSockSocket(PCSOCK_AF_INET, PCSOCK_SOCK_STREAM, 0);
    PcSockAddrIn a{};
    a.family = PCSOCK_AF_INET;
    a.port = sa.sin_port;
    a.addr = sa.sin_addr.s_addr;
    PcSockConnect(s, &a, sizeof a);
    uint32_t on = 1;
    PcSockIoctl(s, PCSOCK_FIONBIO, &on);
    const int h = socket(AF_INET, SOCK_STREAM, 0);
    connect(h, (struct sockaddr*)&sa, sizeof sa);
    constexpr int kBatch = 1000;
    char b[16];
    double ours = 0, host = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < kBatch; ++i) benchmark::DoNotOptimize(PcSockRecv(s, b, sizeof b, 0));
        auto t1 = std::chrono::steady_clock::now();
        for (int i = 0; i < kBatch; ++i)
            benchmark::DoNotOptimize(recv(h, b, sizeof b, MSG_DONTWAIT));
        auto t2 = std::chrono::steady_clock::now();
        ours += BenchSeconds(t0, t1);
        host += BenchSeconds(t1, t2);
    }
    const double calls = (double)kBatch * (double)state.iterations();
    state.counters["ours_ns"] = ours / calls * 1e9;
    state.counters["host_ns"] = host / calls * 1e9;
    state.counters["time_ratio"] = ours / host;
    PcSockClose(s);
    close(h);
    close(l);
}
BENCHMARK(BM_RecvWouldBlock);

}  // namespace

BENCHMARK_MAIN();
