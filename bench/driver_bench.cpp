// Display drivers through the PC's device models, as a user runs them: a
// full-screen fill, a 640 x 480 8-bit bitmap transfer and a 300 x 200 screen
// copy through the VGA driver and through the 256-colour driver (with and
// without the screen shadow), each beside a plain memcpy of the bytes the
// frame buffer holds for the same pixels (the limit). Pairs run interleaved
// in random order with repetitions; the ratio of the mean times is printed.
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <map>
#include <string>
#include <vector>

#include "bench_ratio.h"
#include "gfx_bitmap.h"
#include "gfx_driver.h"
#include "pc/pc.h"
#include "pc/pctest.h"

namespace {

enum Driver { kVga = 0, kSvgaShadow = 1, kSvgaPlain = 2 };

// Opens the driver (the 256-colour one with or without its screen shadow).
void Open(int d) {
    g_disp_video_cache_bytes = d == kSvgaPlain ? 0 : 3072u * 1024u;
    DisplayConfig cfg = {
        d == kVga ? DispDriverId('V', 'G') : DispDriverId('V', 'E'), 1, 8, {}, 640, 480, {}, 0};
    DispSelectDriver(&cfg);
}
// Bytes the frame buffer holds for the pixels: four planes of one bit a
// pixel on the VGA, one byte a pixel on the 256-colour screen.
size_t FrameBytes(int d, int64_t pixels) { return (size_t)(d == kVga ? pixels / 2 : pixels); }

std::vector<uint8_t> g_a(640 * 480 + 64), g_b(640 * 480 + 64);

void Memcpy(benchmark::State& st, int d, int64_t pixels) {
    size_t n = FrameBytes(d, pixels);
    for (auto _ : st) {
        memcpy(g_b.data(), g_a.data(), n);
        benchmark::DoNotOptimize(g_b.data());
        benchmark::ClobberMemory();
    }
    st.SetItemsProcessed(st.iterations() * pixels);
}

void BM_Fill_Nimbro(benchmark::State& st) {
    Open((int)st.range(0));
    DriverRequest r = {};
    r.width = 640;
    r.height = 480;
    r.fg_mix = 2;
    for (auto _ : st) {
        r.fg_colour = (r.fg_colour + 1) & 15;
        DispFillRect(&r);
    }
    st.SetItemsProcessed(st.iterations() * 640 * 480);
}
void BM_Fill_Memcpy(benchmark::State& st) { Memcpy(st, (int)st.range(0), 640 * 480); }

// A 640 x 480 8-bit bitmap in device form.
struct Picture {
    std::vector<uint8_t> rec = std::vector<uint8_t>(sizeof(BitmapRec) + 24 + 1024, 0);
    std::vector<uint8_t> bits = std::vector<uint8_t>(640 * 480 * 2);
    BitmapRec* bm() { return (BitmapRec*)rec.data(); }
    Picture() {
        bm()->info.length = 40;
        bm()->info.width = 640;
        bm()->info.height = 480;
        bm()->info.planes = 1;
        bm()->info.bit_count = 8;
        bm()->bits = bits.data();
        memcpy((uint8_t*)&bm()->info + 40, DevicePalette, 1024);
        std::vector<uint8_t> src(640 * 480);
        for (size_t i = 0; i < src.size(); i++) src[i] = (uint8_t)(i * 7 + i / 640);
        DriverRequest q = {};
        q.source = bm();
        q.width = 640;
        q.height = 480;
        q.bits = src.data();
        DispSetBitmapBits(&q);
    }
};

void BM_Put8_Nimbro(benchmark::State& st) {
    Open((int)st.range(0));
    Picture p;
    DriverRequest r = {};
    r.source = p.bm();
    r.width = 640;
    r.height = 480;
    for (auto _ : st) DispPutBitmap(&r);
    st.SetItemsProcessed(st.iterations() * 640 * 480);
}
void BM_Put8_Memcpy(benchmark::State& st) { Memcpy(st, (int)st.range(0), 640 * 480); }

// Back and forth by (3, 1) pixels: the VGA's bits move inside the bytes; by
// (8, 1) (aligned) whole bytes move through the latches.
void Copy(benchmark::State& st, int32_t step) {
    Open((int)st.range(0));
    DriverRequest r = {};
    r.source = DRV_NO_BITMAP;
    r.width = 300;
    r.height = 200;
    int k = 0;
    for (auto _ : st) {
        r.source_x = (k & 1) ? 160 + step : 160;
        r.target_x = (k & 1) ? 160 : 160 + step;
        r.source_y = (k & 1) ? 101 : 100;
        r.target_y = (k & 1) ? 100 : 101;
        k++;
        DispCopyScreenRect(&r);
    }
    st.SetItemsProcessed(st.iterations() * 300 * 200);
}
void BM_Copy_Nimbro(benchmark::State& st) { Copy(st, 3); }
void BM_CopyAligned_Nimbro(benchmark::State& st) { Copy(st, 8); }
void BM_Copy_Memcpy(benchmark::State& st) { Memcpy(st, (int)st.range(0), 300 * 200); }
void BM_CopyAligned_Memcpy(benchmark::State& st) { Memcpy(st, (int)st.range(0), 300 * 200); }

// The VGA model alone, through the A0000h window as the drivers program it:
// a full-screen fill in write mode 2 (one run of 38,400 bytes) and a
// full-screen latch copy in write mode 1 (one string move), beside memcpy of
// the four planes' 153,600 bytes.
void BM_WindowFill_Nimbro(benchmark::State& st) {
    Open(kVga);
    static uint8_t run[38400];
    PcOutPort16(0x3CE, 0x0205);
    for (auto _ : st) {
        memset(run, (int)(st.iterations() & 15), sizeof run);
        PcMemWrite(0xA0000, run, sizeof run);
    }
    PcOutPort16(0x3CE, 0x0005);
    st.SetItemsProcessed(st.iterations() * 640 * 480);
}
void BM_WindowFill_Memcpy(benchmark::State& st) { Memcpy(st, kVga, 640 * 480); }

void BM_WindowCopy_Nimbro(benchmark::State& st) {
    Open(kVga);
    PcOutPort16(0x3CE, 0x0105);
    for (auto _ : st) PcMemMove(0xA0000 + 80, 0xA0000, 38400 - 80, 1);
    PcOutPort16(0x3CE, 0x0005);
    st.SetItemsProcessed(st.iterations() * 640 * 480);
}
void BM_WindowCopy_Memcpy(benchmark::State& st) { Memcpy(st, kVga, 640 * 480); }

BENCHMARK(BM_WindowFill_Nimbro);
BENCHMARK(BM_WindowFill_Memcpy);
BENCHMARK(BM_WindowCopy_Nimbro);
BENCHMARK(BM_WindowCopy_Memcpy);

void Args(benchmark::internal::Benchmark* b) {
    b->ArgName("driver")->Arg(kVga)->Arg(kSvgaShadow)->Arg(kSvgaPlain);
}
BENCHMARK(BM_Fill_Nimbro)->Apply(Args);
BENCHMARK(BM_Fill_Memcpy)->Apply(Args);
BENCHMARK(BM_Put8_Nimbro)->Apply(Args);
BENCHMARK(BM_Put8_Memcpy)->Apply(Args);
BENCHMARK(BM_Copy_Nimbro)->Apply(Args);
BENCHMARK(BM_Copy_Memcpy)->Apply(Args);
BENCHMARK(BM_CopyAligned_Nimbro)->Apply(Args);
BENCHMARK(BM_CopyAligned_Memcpy)->Apply(Args);

}  // namespace

int main(int argc, char** argv) {
    // Interleaved, repeated runs unless the command line says otherwise.
    std::vector<char*> args(argv, argv + argc);
    if (!BenchInitialize(args)) return 1;
    PcTestMachine pc;
    if (!pc.ok) {
        fprintf(stderr, "no test machine\n");
        return 1;
    }
    RatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    DispCloseDriver();
    static const char* kNames[] = {"VGA", "256-colour, shadow", "256-colour, no shadow"};
    printf("\nTime of ours / time of memcpy of the same frame-buffer bytes\n");
    for (const auto& [name, t] : rep.times) {
        size_t at = name.find("_Nimbro");
        if (at == std::string::npos) continue;
        std::string ref = name.substr(0, at) + "_Memcpy" + name.substr(at + 7);
        auto it = rep.times.find(ref);
        if (it == rep.times.end() || it->second <= 0) continue;
        size_t d = name.find("driver:");
        int id = d == std::string::npos ? 0 : atoi(name.c_str() + d + 7);
        printf("  %-10s %-24s %10.1f\n", name.substr(3, at - 3).c_str(), kNames[id % 3],
               t / it->second);
    }
    benchmark::Shutdown();
    return 0;
}
