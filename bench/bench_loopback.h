// Loopback servers and timing shared by the network benchmarks.
#pragma once

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// A listening socket on 127.0.0.1 with a port of the system's choosing.
inline int BenchListen(int backlog, uint16_t* port) {
    const int l = socket(AF_INET, SOCK_STREAM, 0);
    struct sockaddr_in sa {};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(l, (struct sockaddr*)&sa, sizeof sa);
    listen(l, backlog);
    socklen_t len = sizeof sa;
    getsockname(l, (struct sockaddr*)&sa, &len);
    *port = ntohs(sa.sin_port);
    return l;
}

// Sends n bytes of 'x'; false when the peer went away first.
inline bool BenchSendBytes(int c, size_t n) {
    static const std::vector<char> data(1 << 16, 'x');
    while (n) {
        const ssize_t k = send(c, data.data(), std::min(n, data.size()), MSG_NOSIGNAL);
        if (k <= 0) return false;
        n -= (size_t)k;
    }
    return true;
}

// Serves each accepted connection with `serve` (which closes nothing) and
// then closes it, until destroyed.
struct BenchLoopbackServer {
    int listener = -1;
    uint16_t port = 0;
    std::thread thread;
    BenchLoopbackServer(int backlog, std::function<void(int)> serve) {
        listener = BenchListen(backlog, &port);
        thread = std::thread([this, serve] {
            for (;;) {
                const int c = accept(listener, nullptr, nullptr);
                if (c < 0) break;
                serve(c);
                close(c);
            }
        });
    }
    ~BenchLoopbackServer() {
        shutdown(listener, SHUT_RDWR);
        close(listener);
        thread.join();
    }
};

inline double BenchSeconds(std::chrono::steady_clock::time_point a,
                           std::chrono::steady_clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// One pair of runs timed in turn, ours first: each adds its seconds to its
// total; a run that answers false marks the benchmark with its error.
template <class Ours, class Reference>
void BenchTimePair(benchmark::State& state, Ours ours, Reference reference, double* ours_s,
                   double* reference_s, const char* ours_error, const char* reference_error) {
    const auto t0 = std::chrono::steady_clock::now();
    if (!ours()) state.SkipWithError(ours_error);
    const auto t1 = std::chrono::steady_clock::now();
    if (!reference()) state.SkipWithError(reference_error);
    const auto t2 = std::chrono::steady_clock::now();
    *ours_s += BenchSeconds(t0, t1);
    *reference_s += BenchSeconds(t1, t2);
}

// The counters of a pair: how many units a second each (named by their
// prefixes) and the ratio of their times; the line printed when label is set.
inline void BenchReportPair(benchmark::State& state, double units, double ours_s,
                            double reference_s, const char* ours_name, const char* reference_name,
                            const char* label = nullptr, const char* unit = "") {
    state.counters[std::string(ours_name)] = units / ours_s;
    state.counters[std::string(reference_name)] = units / reference_s;
    state.counters["time_ratio"] = ours_s / reference_s;
    if (label)
        printf("%s: ours %.1f%s, reference %.1f%s, ratio ours/reference %.2f\n", label,
               units / ours_s, unit, units / reference_s, unit, ours_s / reference_s);
}

// curl fetching the URLs in one run, each to /dev/null; with parallel > 0
// at most that many at once. False when curl failed or could not run.
inline bool BenchCurl(const std::vector<std::string>& urls, int parallel = 0) {
    std::vector<std::string> args = {"curl", "-s", "--no-progress-meter"};
    if (parallel > 0) {
        args.push_back("--parallel");
        args.push_back("--parallel-max");
        args.push_back(std::to_string(parallel));
    }
    for (const std::string& u : urls) {
        args.push_back("-o");
        args.push_back("/dev/null");
        args.push_back(u);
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
