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

struct Pc {
    PcTestMachine* pc;
    Pc() {
        PcTestConfig c{};
        c.profile_text = "[drivers]\nLoad=DARAR.URI\n";
        c.real_clock = 1;
        pc = new PcTestMachine(&c);
        PcRegs r{};
        r.ah = 0x48;
        r.bx = (sizeof(StubBuffer) + 15) / 16;
        PcInt86Real(0x21, &r);
        g_StubBufferSeg = r.ax;
        g_StubBuffer = (StubBuffer*)PcConvPtr(PcSegOff(r.ax, 0));
        StubHookVectors();
        StubResetGate();
        SockResetState();
    }
    ~Pc() {
        StubUnhookVectors();
        delete pc;
    }
};

// One GET through the socket layer; the bytes of the answer.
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
    std::vector<std::string> args = {"curl", "-s", "-o", "/dev/null"};
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + path;
    for (int i = 0; i < times; ++i) {
        if (i) args.push_back("-o"), args.push_back("/dev/null");
        args.push_back(url);
    }
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t p = fork();
    if (p == 0) {
        execvp("curl", argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(p, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_Download10MB(benchmark::State& state) {
    Pc pc;
    Server srv;
    std::vector<char> buf(4096);
    double ours = 0, curl = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        if (OursGet(srv.port, "/big", buf) < kBytes) state.SkipWithError("short transfer (ours)");
        auto t1 = std::chrono::steady_clock::now();
        if (!Curl(srv.port, "/big", 1)) state.SkipWithError("curl failed");
        auto t2 = std::chrono::steady_clock::now();
        ours += BenchSeconds(t0, t1);
        curl += BenchSeconds(t1, t2);
    }
    const double mb = (double)kBytes * (double)state.iterations() / 1e6;
    state.counters["ours_MBps"] = mb / ours;
    state.counters["curl_MBps"] = mb / curl;
    state.counters["time_ratio"] = ours / curl;
    printf("download 10 MB: ours %.1f MB/s, curl %.1f MB/s, ratio ours/curl %.2f\n", mb / ours,
           mb / curl, ours / curl);
}
BENCHMARK(BM_Download10MB)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Connections(benchmark::State& state) {
    Pc pc;
    Server srv;
    std::vector<char> buf(4096);
    double ours = 0, curl = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < kConnections; ++i)
            if (!OursGet(srv.port, "/small", buf)) state.SkipWithError("connection failed (ours)");
        auto t1 = std::chrono::steady_clock::now();
        if (!Curl(srv.port, "/small", kConnections)) state.SkipWithError("curl failed");
        auto t2 = std::chrono::steady_clock::now();
        ours += BenchSeconds(t0, t1);
        curl += BenchSeconds(t1, t2);
    }
    const double n = (double)kConnections * (double)state.iterations();
    state.counters["ours_per_s"] = n / ours;
    state.counters["curl_per_s"] = n / curl;
    state.counters["time_ratio"] = ours / curl;
    printf("connections: ours %.0f/s, curl %.0f/s, ratio ours/curl %.2f\n", n / ours, n / curl,
           ours / curl);
}
BENCHMARK(BM_Connections)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
