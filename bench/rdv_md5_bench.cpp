// MD5 rate of the viewer's digest: RdvDigest (the whole toolkit: object,
// information type, method, tracked blocks) and Md5Update alone, over 1 MB
// and over 24-byte blocks (the login's size), beside Python's hashlib.md5
// (OpenSSL) doing the same in one Python process kept for the whole run.
// Pairs interleaved, ours first; both sides digest the same bytes and the
// last digests are compared, so that both did the same work.
#include <benchmark/benchmark.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "bench_loopback.h"
#include "bench_mail.h"
#include "crypt.h"

namespace {

constexpr uint32_t kLarge = 1 << 20;
constexpr int kLargeCount = 8;      // 1 MB digests a run
constexpr int kSmallCount = 20000;  // 24-byte digests a run

// "large N" or "small N": N digests of the 1 MB data or of its first 24
// bytes; answers "ok HEX" with the last digest.
const char kHashlib[] = R"(
import hashlib, sys
data = bytes((i * 131 + 7) & 0xFF for i in range(1 << 20))
small = data[:24]
for line in sys.stdin:
    kind, count = line.split()
    block = data if kind == "large" else small
    md5 = hashlib.md5
    for _ in range(int(count)):
        digest = md5(block).hexdigest()
    print("ok " + digest, flush=True)
)";

const std::vector<uint8_t>& Data() {
    static std::vector<uint8_t> data = [] {
        std::vector<uint8_t> d(kLarge);
        for (uint32_t i = 0; i < kLarge; ++i) d[i] = (uint8_t)((i * 131 + 7) & 0xFF);
        return d;
    }();
    return data;
}

std::string Hex(const uint8_t digest[16]) {
    char text[33];
    for (int i = 0; i < 16; ++i) snprintf(text + 2 * i, 3, "%02x", digest[i]);
    return text;
}

bool Md5Direct(const uint8_t* data, uint32_t length, uint8_t digest[16]) {
    Md5Context context;
    Md5Init(&context);
    Md5Update(&context, data, length);
    Md5Final(digest, &context);
    return true;
}

// One benchmark: COUNT digests of LENGTH bytes by ours (digest) beside
// hashlib.
void RunPair(benchmark::State& state, bool (*digest)(const uint8_t*, uint32_t, uint8_t*),
             uint32_t length, int count, const char* label, bool perByte) {
    BenchChild hashlib({"/usr/bin/python3", "-u", "-c", kHashlib});
    const std::string request =
        std::string(length == kLarge ? "large " : "small ") + std::to_string(count) + "\n";
    const uint8_t* data = Data().data();
    std::string ours;
    double oursSeconds = 0, referenceSeconds = 0;
    for (auto _ : state)
        BenchTimePair(
            state,
            [&] {
                uint8_t result[16];
                bool ok = true;
                for (int i = 0; i < count; ++i) ok = digest(data, length, result) && ok;
                ours = "ok " + Hex(result) + "\n";
                return ok;
            },
            [&] { return hashlib.Ask(request.c_str()) == ours; }, &oursSeconds, &referenceSeconds,
            "a digest failed (ours)", "hashlib's digest differs or failed");
    const double units = (double)state.iterations() * count * (perByte ? length / 1e6 : 1.0);
    BenchReportPair(state, units, oursSeconds, referenceSeconds,
                    perByte ? "ours_MB_per_s" : "ours_digests_per_s",
                    perByte ? "hashlib_MB_per_s" : "hashlib_digests_per_s", label,
                    perByte ? " MB/s" : " digests/s");
}

void BM_RdvDigest1MB(benchmark::State& state) {
    RunPair(state, RdvDigest, kLarge, kLargeCount, "RdvDigest over 1 MB (reference: hashlib.md5)",
            true);
}
void BM_Md5Update1MB(benchmark::State& state) {
    RunPair(state, Md5Direct, kLarge, kLargeCount, "Md5Update over 1 MB (reference: hashlib.md5)",
            true);
}
void BM_RdvDigest24(benchmark::State& state) {
    RunPair(state, RdvDigest, 24, kSmallCount,
            "RdvDigest of 24-byte blocks (reference: hashlib.md5)", false);
}
void BM_Md5Update24(benchmark::State& state) {
    RunPair(state, Md5Direct, 24, kSmallCount,
            "Md5Update of 24-byte blocks (reference: hashlib.md5)", false);
}
BENCHMARK(BM_RdvDigest1MB)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_Md5Update1MB)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_RdvDigest24)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_Md5Update24)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
