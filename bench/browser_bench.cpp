// The browser's whole fetch path (load manager, HTTP client, socket layer,
// the stub's interrupt 7Ah and the PC's socket library) beside curl in the
// same run: a 10 MB file, and 20 images of a page fetched in parallel up to
// the browser's connection limit. The stub's server is hooked in this
// process, as the stub serves its child. Pairs interleaved; the counters
// give both and their ratio.
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "bench_loopback.h"
#include "br_settings.h"
#include "br_sock.h"
#include "br_test_net.h"
#include "doc_frame.h"
#include "doc_load.h"
#include "stub.h"

const int g_StubDialUp = 0;

namespace {

constexpr size_t kBigBytes = 10u << 20;
constexpr size_t kImageBytes = 6000;
constexpr int kImages = 20;
constexpr int kConnections = 4;  // the browser's default connection limit

// HTTP/1.0: /big answers kBigBytes of text, /imgN.gif kImageBytes of a GIF
// content type; every answer closes its connection.
void ServeHttp(int c) {
    char req[1024];
    const ssize_t n = recv(c, req, sizeof req - 1, 0);
    const bool big = n > 8 && !strncmp(req, "GET /big", 8);
    const size_t body = big ? kBigBytes : kImageBytes;
    const std::string head = std::string("HTTP/1.0 200 OK\r\nContent-Type: ") +
                             (big ? "text/plain" : "image/gif") +
                             "\r\nContent-Length: " + std::to_string(body) + "\r\n\r\n";
    send(c, head.data(), head.size(), MSG_NOSIGNAL);
    BenchSendBytes(c, body);
    shutdown(c, SHUT_WR);
    while (recv(c, req, sizeof req, 0) > 0) {}
}

// One thread a connection, so that parallel fetches overlap.
struct Server {
    int listener = -1;
    uint16_t port = 0;
    std::thread thread;
    Server() {
        listener = BenchListen(64, &port);
        thread = std::thread([this] {
            for (;;) {
                const int c = accept(listener, nullptr, nullptr);
                if (c < 0) break;
                std::thread([c] {
                    ServeHttp(c);
                    close(c);
                }).detach();
            }
        });
    }
    ~Server() {
        shutdown(listener, SHUT_RDWR);
        close(listener);
        thread.join();
    }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port) + path;
    }
};

// The stub's server in this process on the real clock, and the settings the
// fetches read: no proxy, no caches (every fetch goes to the server).
struct Browser : BrTestStubPc {
    char agent[16] = "Nimbro/4.00";
    Frame frame{};
    Browser() : BrTestStubPc("", 1) {
        g_Settings.proxyserver = nullptr;
        g_Settings.socksserver = nullptr;
        g_Settings.maxconnection = kConnections;
        g_Settings.userAgent = agent;
        g_Settings.drawinterval = 1;
        g_LoadReload = 1;
        g_ProgressCallback = nullptr;
    }
    ~Browser() { g_LoadReload = 0; }
};

bool OursFetch(Browser& b, const std::string& url, size_t bytes) {
    ResponseRec* r = BrFetchSync(url.c_str(), &b.frame);
    if (!r) return false;
    const bool whole = r->size >= (int32_t)bytes;
    BrFreePageBuffer(r);
    return whole;
}

// The images queued at once, as a page's images are, and pumped until each
// has arrived.
bool OursImages(Browser& b, const std::vector<std::string>& urls) {
    g_LoadStatus = LS_LOADING;
    for (const std::string& u : urls)
        if (!BrQueueLoad(&b.frame, u.c_str(), LRK_INLINE, nullptr)) return false;
    int arrived = 0;
    while (g_LoadHead) {
        LoadRequest* r = BrPumpRequests();
        if (!r) break;
        if (r->state == LR_DONE && r->result && r->result->size >= (int32_t)kImageBytes) ++arrived;
        BrFreeRequest(r);
    }
    BrFreeAllRequests();
    g_LoadStatus = LS_DONE;
    return arrived == (int)urls.size();
}

void BM_BrowserDownload10MB(benchmark::State& state) {
    Browser b;
    Server srv;
    const std::string url = srv.Url("/big");
    double ours = 0, curl = 0;
    for (auto _ : state)
        BenchTimePair(
            state, [&] { return OursFetch(b, url, kBigBytes); }, [&] { return BenchCurl({url}); },
            &ours, &curl, "short transfer (ours)", "curl failed");
    BenchReportPair(state, (double)kBigBytes * (double)state.iterations() / 1e6, ours, curl,
                    "ours_MBps", "curl_MBps", "browser download 10 MB (reference: curl)", " MB/s");
}
BENCHMARK(BM_BrowserDownload10MB)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BrowserTwentyImages(benchmark::State& state) {
    Browser b;
    Server srv;
    std::vector<std::string> urls;
    for (int i = 0; i < kImages; ++i) urls.push_back(srv.Url("/img" + std::to_string(i) + ".gif"));
    double ours = 0, curl = 0;
    for (auto _ : state)
        BenchTimePair(
            state, [&] { return OursImages(b, urls); },
            [&] { return BenchCurl(urls, kConnections); }, &ours, &curl,
            "an image did not arrive (ours)", "curl failed");
    BenchReportPair(state, (double)kImages * (double)state.iterations(), ours, curl,
                    "ours_images_per_s", "curl_images_per_s",
                    "browser 20 images, 4 connections (reference: curl --parallel)", "/s");
}
BENCHMARK(BM_BrowserTwentyImages)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
