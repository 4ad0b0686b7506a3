// The PC's DOS calls beside the host's own, on a test machine with the real
// clock: one int 21h call that makes one host system call (a seek to the
// start of an open file) beside that host call, and an 8 MB file read
// through int 21h 3Fh in 4 KB calls beside host reads of the same size. Each
// iteration runs ours and then the host's; the counters give both and their
// ratio, which is printed again at the end.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "bench_ratio.h"
#include "pc/pc.h"
#include "pc/pctest.h"

namespace {

constexpr uint32_t kFileBytes = 8u << 20;
constexpr uint32_t kChunk = 4096;
constexpr char kDosName[] = "C:\\LARGE.BIN";

std::string g_host_path;
uint16_t g_handle;
int g_fd = -1;
uint8_t* g_buf;  // in conventional memory, where a DOS program's buffers lie

bool Dos(PcRegs& r) {
    r.eflags = PC_FLAG_IF;
    PcInt86(0x21, &r);
    return !(r.eflags & PC_FLAG_CF);
}

bool DosSeekStart() {
    PcRegs r{};
    r.ax = 0x4200;
    r.bx = g_handle;
    return Dos(r);
}

uint32_t DosReadAll() {
    DosSeekStart();
    uint32_t got = 0;
    for (;;) {
        PcRegs r{};
        r.ah = 0x3F;
        r.bx = g_handle;
        r.ecx = kChunk;
        r.edx = (uint32_t)(uintptr_t)g_buf;
        if (!Dos(r) || r.ax == 0) break;
        got += r.ax;
    }
    return got;
}

uint32_t HostReadAll() {
    lseek(g_fd, 0, SEEK_SET);
    uint32_t got = 0;
    ssize_t k;
    while ((k = read(g_fd, g_buf, kChunk)) > 0) got += (uint32_t)k;
    return got;
}

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// Ours and the host's in turn in every iteration; the counters give both.
void Report(benchmark::State& st, double ours, double host, double per) {
    const double n = per * (double)st.iterations();
    st.counters["ours_ns"] = ours / n * 1e9;
    st.counters["host_ns"] = host / n * 1e9;
    st.counters["time_ratio"] = ours / host;
}

void BM_Seek(benchmark::State& st) {
    constexpr int kBatch = 1000;
    double ours = 0, host = 0;
    for (auto _ : st) {
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < kBatch; ++i)
            if (!DosSeekStart()) st.SkipWithError("seek failed");
        auto t1 = std::chrono::steady_clock::now();
        for (int i = 0; i < kBatch; ++i) benchmark::DoNotOptimize(lseek(g_fd, 0, SEEK_SET));
        auto t2 = std::chrono::steady_clock::now();
        ours += Seconds(t0, t1);
        host += Seconds(t1, t2);
    }
    Report(st, ours, host, kBatch);
}
BENCHMARK(BM_Seek);

void BM_ReadLarge(benchmark::State& st) {
    double ours = 0, host = 0;
    for (auto _ : st) {
        auto t0 = std::chrono::steady_clock::now();
        if (DosReadAll() != kFileBytes) st.SkipWithError("short read (ours)");
        auto t1 = std::chrono::steady_clock::now();
        if (HostReadAll() != kFileBytes) st.SkipWithError("short read (host)");
        auto t2 = std::chrono::steady_clock::now();
        ours += Seconds(t0, t1);
        host += Seconds(t1, t2);
    }
    Report(st, ours, host, kFileBytes / kChunk);
}
BENCHMARK(BM_ReadLarge)->Unit(benchmark::kMillisecond);

// Console output as usual; the mean time_ratio of every benchmark kept.
class CounterReporter : public benchmark::ConsoleReporter {
  public:
    std::map<std::string, double> ratios;
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            auto it = r.counters.find("time_ratio");
            if (r.error_occurred || it == r.counters.end()) continue;
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name != "mean") continue;
            ratios[r.run_name.function_name.substr(3)] = it->second;
        }
    }
};

bool Prepare() {
    g_host_path = std::string(PcTestDrivePath(2)) + "/LARGE.BIN";
    std::vector<uint8_t> data(kFileBytes);
    for (uint32_t i = 0; i < kFileBytes; ++i) data[i] = (uint8_t)(i * 131u >> 3);
    FILE* f = fopen(g_host_path.c_str(), "wb");
    if (!f || fwrite(data.data(), 1, data.size(), f) != data.size() || fclose(f) != 0) return false;
    PcRegs r{};
    r.ax = 0x3D00;
    r.edx = (uint32_t)(uintptr_t)kDosName;
    if (!Dos(r)) return false;
    g_handle = r.ax;
    r = PcRegs{};
    r.ax = 0x0100;  // DPMI: a conventional-memory block for the buffer
    r.bx = kChunk / 16;
    PcInt86(0x31, &r);
    if (r.eflags & PC_FLAG_CF) return false;
    g_buf = (uint8_t*)PcConvPtr((uint32_t)r.ax * 16);
    g_fd = open(g_host_path.c_str(), O_RDONLY | O_CLOEXEC);
    return g_buf && g_fd >= 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    if (!BenchInitialize(args)) return 1;
    PcTestConfig cfg{};
    cfg.real_clock = 1;  // as the PC runs its programs
    PcTestMachine pc(&cfg);
    if (!pc.ok || !Prepare()) {
        fprintf(stderr, "no test machine or no file to read\n");
        return 1;
    }
    CounterReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    printf("\nTime of ours / time of the host's (mean of the repetitions)\n");
    for (const auto& [name, ratio] : rep.ratios) printf("  %-12s %6.2f\n", name.c_str(), ratio);
    close(g_fd);
    benchmark::Shutdown();
    return 0;
}
