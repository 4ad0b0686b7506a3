// Graphics-engine benchmarks with pixman as the reference in the same run:
// region union and intersection of 1,000-rectangle regions, and 8-bit block
// transfers of 640 x 480. After the run the time of each of our operations
// is printed as a ratio to pixman's.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <map>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>

#include "bench_ratio.h"
#include "gfx_blit.h"
#include "gfx_region.h"

namespace {

// 1,000 disjoint rectangles: 40 rows of 25, each cell 12 x 10 with a 4 x 3
// gap; the second region is the same grid moved by half a cell.
std::vector<Rect> Grid(int dx, int dy) {
    std::vector<Rect> rs;
    for (int row = 0; row < 40; ++row)
        for (int col = 0; col < 25; ++col) {
            int l = col * 16 + dx, b = row * 13 + dy;
            rs.push_back({l, b, l + 12, b + 10});
        }
    return rs;
}

struct RegionPair {
    Region* a;
    Region* b;
    Region* out;
    pixman_region32_t pa, pb, pout;
    RegionPair() {
        std::vector<Rect> ra = Grid(0, 0), rb = Grid(8, 6);
        a = GfxNewRegion(ra.size(), ra.data(), 0);
        b = GfxNewRegion(rb.size(), rb.data(), 0);
        out = GfxNewRegion(0, nullptr, 0);
        // pixman's y grows downward: flip.
        auto boxes = [](const std::vector<Rect>& v) {
            std::vector<pixman_box32_t> bx;
            for (const Rect& r : v) bx.push_back({r.left, -r.top, r.right, -r.bottom});
            return bx;
        };
        std::vector<pixman_box32_t> ba = boxes(ra), bb = boxes(rb);
        pixman_region32_init_rects(&pa, ba.data(), (int)ba.size());
        pixman_region32_init_rects(&pb, bb.data(), (int)bb.size());
        pixman_region32_init(&pout);
    }
};

RegionPair& Regions() {
    static RegionPair p;
    return p;
}

void BM_RegionUnion_Nimbro(benchmark::State& st) {
    RegionPair& p = Regions();
    for (auto _ : st) {
        if (!GfxCombineRegion(p.out, p.a, p.b, CRGN_OR)) st.SkipWithError("combine failed");
        benchmark::DoNotOptimize(p.out->dataSize);
    }
}
void BM_RegionUnion_Pixman(benchmark::State& st) {
    RegionPair& p = Regions();
    for (auto _ : st) {
        pixman_region32_union(&p.pout, &p.pa, &p.pb);
        benchmark::DoNotOptimize(p.pout.data);
    }
}
// Building a region from N rectangles (a grid of N cells, rows of 25, plus
// the same grid moved by half a cell, so the rectangles overlap).
std::vector<Rect> BuildRects(int n) {
    std::vector<Rect> rs;
    for (int i = 0; i < n / 2; ++i) {
        int l = (i % 25) * 16, b = (i / 25) * 13;
        rs.push_back({l, b, l + 12, b + 10});
        rs.push_back({l + 8, b + 6, l + 20, b + 16});
    }
    return rs;
}

void BM_RegionBuild_Nimbro(benchmark::State& st) {
    std::vector<Rect> rs = BuildRects((int)st.range(0));
    for (auto _ : st) {
        Region* r = GfxNewRegion((uint32_t)rs.size(), rs.data(), 0);
        benchmark::DoNotOptimize(r);
        GfxFreeRegion(&r, 0);
    }
}

void BM_RegionBuild_Pixman(benchmark::State& st) {
    std::vector<Rect> rs = BuildRects((int)st.range(0));
    std::vector<pixman_box32_t> boxes;
    for (const Rect& r : rs) boxes.push_back({r.left, r.bottom, r.right, r.top});
    for (auto _ : st) {
        pixman_region32_t p;
        pixman_region32_init_rects(&p, boxes.data(), (int)boxes.size());
        benchmark::DoNotOptimize(&p);
        pixman_region32_fini(&p);
    }
}

void BM_RegionIntersect_Nimbro(benchmark::State& st) {
    RegionPair& p = Regions();
    for (auto _ : st) {
        if (!GfxCombineRegion(p.out, p.a, p.b, CRGN_AND)) st.SkipWithError("combine failed");
        benchmark::DoNotOptimize(p.out->dataSize);
    }
}
void BM_RegionIntersect_Pixman(benchmark::State& st) {
    RegionPair& p = Regions();
    for (auto _ : st) {
        pixman_region32_intersect(&p.pout, &p.pa, &p.pb);
        benchmark::DoNotOptimize(p.pout.data);
    }
}

constexpr int kW = 640, kH = 480;

// 8-bit memory bitmaps for the blitter, sharing their pixels with pixman
// images of the same size (a8: one byte a pixel, rows padded to 4 bytes).
struct Bitmap8 {
    std::vector<uint8_t> rec = std::vector<uint8_t>(sizeof(BitmapRec) + 24 + 1024, 0);
    std::vector<uint32_t> bits = std::vector<uint32_t>(kW * kH / 4 + 1, 0);
    pixman_image_t* img;
    BitmapRec* bm() { return (BitmapRec*)rec.data(); }
    explicit Bitmap8(uint8_t fill) {
        BitmapRec* b = bm();
        b->bits = (uint8_t*)bits.data();
        b->info.length = 40;
        b->info.width = kW;
        b->info.height = kH;
        b->info.planes = 1;
        b->info.bit_count = 8;
        for (size_t i = 0; i < kW * kH; ++i) b->bits[i] = (uint8_t)(fill + i * 7);
        img = pixman_image_create_bits(PIXMAN_a8, kW, kH, bits.data(), kW);
    }
};

struct Blits {
    Bitmap8 src{3}, dst{0};
    Blits() { GfxMemBltAllocBuffers(); }
};

Blits& B() {
    static Blits b;
    return b;
}

DriverRequest Request(BitmapRec* src, BitmapRec* dst, int x, int w, uint32_t rop) {
    DriverRequest r{};
    r.source = src ? src : DRV_NO_BITMAP;
    r.source_x = x;
    r.target_x = x;
    r.width = w;
    r.height = kH;
    r.fg_mix = 2;
    r.bg_mix = 2;
    r.rop = rop;
    r.pattern_colour = 0x2A;
    r.target = dst;
    return r;
}

// Copy: aligned (x 0, full width) and unaligned (x 1, width 637, so that
// every row has a head and a tail).
void BM_Blit8Copy_Nimbro(benchmark::State& st) {
    Blits& b = B();
    int x = (int)st.range(0), w = x ? kW - 3 : kW;
    for (auto _ : st) {
        DriverRequest r = Request(b.src.bm(), b.dst.bm(), x, w, MEMROP_S);
        if (GfxMemBlt(&r) != 0) st.SkipWithError("blit refused");
        benchmark::ClobberMemory();
    }
    st.SetBytesProcessed(st.iterations() * (int64_t)w * kH);
}
void BM_Blit8Copy_Pixman(benchmark::State& st) {
    Blits& b = B();
    int x = (int)st.range(0), w = x ? kW - 3 : kW;
    for (auto _ : st) {
        pixman_image_composite32(PIXMAN_OP_SRC, b.src.img, nullptr, b.dst.img, x, 0, 0, 0, x, 0, w,
                                 kH);
        benchmark::ClobberMemory();
    }
    st.SetBytesProcessed(st.iterations() * (int64_t)w * kH);
}
void BM_Blit8Fill_Nimbro(benchmark::State& st) {
    Blits& b = B();
    int x = (int)st.range(0), w = x ? kW - 3 : kW;
    for (auto _ : st) {
        DriverRequest r = Request(nullptr, b.dst.bm(), x, w, MEMROP_P);
        if (GfxMemBlt(&r) != 0) st.SkipWithError("blit refused");
        benchmark::ClobberMemory();
    }
    st.SetBytesProcessed(st.iterations() * (int64_t)w * kH);
}
void BM_Blit8Fill_Pixman(benchmark::State& st) {
    Blits& b = B();
    int x = (int)st.range(0), w = x ? kW - 3 : kW;
    for (auto _ : st) {
        pixman_fill(b.dst.bits.data(), kW / 4, 8, x, 0, w, kH, 0x2A);
        benchmark::ClobberMemory();
    }
    st.SetBytesProcessed(st.iterations() * (int64_t)w * kH);
}

// Every raster operation on 8-bit bitmaps beside the library routine for the
// same bytes (the limit): memcpy where the operation reads a source, memset
// where it reads only the target and the pattern. Arguments: the operation
// code and the starting column (0 aligned, 1 with a head and a tail a row).
constexpr bool RopReadsSource(int rop) { return rop != 0x5A && rop != 0xF0; }

void BM_Blit8Rop_Nimbro(benchmark::State& st) {
    Blits& b = B();
    int rop = (int)st.range(0), x = (int)st.range(1), w = x ? kW - 3 : kW;
    for (auto _ : st) {
        DriverRequest r =
            Request(RopReadsSource(rop) ? b.src.bm() : nullptr, b.dst.bm(), x, w, (uint32_t)rop);
        if (GfxMemBlt(&r) != 0) st.SkipWithError("blit refused");
        benchmark::ClobberMemory();
    }
    st.SetBytesProcessed(st.iterations() * (int64_t)w * kH);
}
void BM_Blit8Rop_Libc(benchmark::State& st) {
    Blits& b = B();
    int rop = (int)st.range(0), x = (int)st.range(1), w = x ? kW - 3 : kW;
    uint8_t* d = b.dst.bm()->bits + x;
    const uint8_t* s = b.src.bm()->bits + x;
    for (auto _ : st) {
        // Row by row, as the blitter goes.
        for (int y = 0; y < kH; ++y) {
            if (RopReadsSource(rop))
                memcpy(d + y * kW, s + y * kW, (size_t)w);
            else
                memset(d + y * kW, 0x2A, (size_t)w);
        }
        benchmark::ClobberMemory();
    }
    st.SetBytesProcessed(st.iterations() * (int64_t)w * kH);
}

void RopArgs(benchmark::internal::Benchmark* bm) {
    bm->ArgNames({"rop", "x"});
    for (int rop : {0x22, 0x33, 0x5A, 0x66, 0x88, 0x96, 0xCC, 0xE2, 0xEE, 0xF0})
        for (int x : {0, 1}) bm->Args({rop, x});
}
BENCHMARK(BM_Blit8Rop_Nimbro)->Apply(RopArgs);
BENCHMARK(BM_Blit8Rop_Libc)->Apply(RopArgs);

// The same on 24-bit bitmaps (three bytes a pixel, 24-bit source), where the
// pattern is a row of three-byte colours walked with the target.
struct Bitmap24 {
    std::vector<uint8_t> rec = std::vector<uint8_t>(sizeof(BitmapRec) + 24, 0);
    std::vector<uint32_t> bits = std::vector<uint32_t>(kW * 3 * kH / 4 + 1, 0);
    BitmapRec* bm() { return (BitmapRec*)rec.data(); }
    explicit Bitmap24(uint8_t fill) {
        BitmapRec* b = bm();
        b->bits = (uint8_t*)bits.data();
        b->info.length = 40;
        b->info.width = kW;
        b->info.height = kH;
        b->info.planes = 1;
        b->info.bit_count = 24;
        for (size_t i = 0; i < kW * 3 * kH; ++i) b->bits[i] = (uint8_t)(fill + i * 7);
    }
};

struct Blits24 {
    Bitmap24 src{3}, dst{0};
    Blits24() { GfxMemBltAllocBuffers(); }
};

Blits24& B24() {
    static Blits24 b;
    return b;
}

void BM_Blit24Rop_Nimbro(benchmark::State& st) {
    Blits24& b = B24();
    int rop = (int)st.range(0), x = (int)st.range(1), w = x ? kW - 3 : kW;
    for (auto _ : st) {
        DriverRequest r =
            Request(RopReadsSource(rop) ? b.src.bm() : nullptr, b.dst.bm(), x, w, (uint32_t)rop);
        r.pattern_colour = 0xFF2A4C6E;
        if (GfxMemBlt(&r) != 0) st.SkipWithError("blit refused");
        benchmark::ClobberMemory();
    }
    st.SetBytesProcessed(st.iterations() * (int64_t)w * 3 * kH);
}
void BM_Blit24Rop_Libc(benchmark::State& st) {
    Blits24& b = B24();
    int rop = (int)st.range(0), x = (int)st.range(1), w = x ? kW - 3 : kW;
    const size_t stride = kW * 3, bytes = (size_t)w * 3;
    uint8_t* d = b.dst.bm()->bits + 3 * x;
    const uint8_t* s = b.src.bm()->bits + 3 * x;
    for (auto _ : st) {
        for (int y = 0; y < kH; ++y) {
            if (RopReadsSource(rop))
                memcpy(d + y * stride, s + y * stride, bytes);
            else
                memset(d + y * stride, 0x2A, bytes);
        }
        benchmark::ClobberMemory();
    }
    st.SetBytesProcessed(st.iterations() * (int64_t)w * 3 * kH);
}
BENCHMARK(BM_Blit24Rop_Nimbro)->Apply(RopArgs);
BENCHMARK(BM_Blit24Rop_Libc)->Apply(RopArgs);

BENCHMARK(BM_RegionUnion_Nimbro);
BENCHMARK(BM_RegionUnion_Pixman);
BENCHMARK(BM_RegionBuild_Nimbro)->Arg(1000)->Arg(3000);
BENCHMARK(BM_RegionBuild_Pixman)->Arg(1000)->Arg(3000);
BENCHMARK(BM_RegionIntersect_Nimbro);
BENCHMARK(BM_RegionIntersect_Pixman);
BENCHMARK(BM_Blit8Copy_Nimbro)->Arg(0)->Arg(1);
BENCHMARK(BM_Blit8Copy_Pixman)->Arg(0)->Arg(1);
BENCHMARK(BM_Blit8Fill_Nimbro)->Arg(0)->Arg(1);
BENCHMARK(BM_Blit8Fill_Pixman)->Arg(0)->Arg(1);

}  // namespace

int main(int argc, char** argv) {
    // Interleaved, repeated runs unless the command line says otherwise.
    std::vector<char*> args(argv, argv + argc);
    // --vectors=N: the blitter's row loops no wider than N (0 none, 1 SSE2,
    // 2 AVX2), to measure what a processor without the wider ones gets.
    for (auto it = args.begin() + 1; it != args.end(); ++it)
        if (strncmp(*it, "--vectors=", 10) == 0) {
            printf("Row loops: vector level %d\n", GfxMemBltUseVectors(atoi(*it + 10)));
            args.erase(it);
            break;
        }
    if (!BenchInitialize(args)) return 1;
    RatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    printf("\nTime of ours / time of pixman or of the library routine (below 1: faster)\n");
    for (const auto& [name, t] : rep.times) {
        size_t at = name.find("_Nimbro");
        if (at == std::string::npos) continue;
        auto it = rep.times.find(name.substr(0, at) + "_Pixman" + name.substr(at + 7));
        if (it == rep.times.end())
            it = rep.times.find(name.substr(0, at) + "_Libc" + name.substr(at + 7));
        if (it == rep.times.end() || it->second <= 0) continue;
        printf("  %-40s %8.2f\n", (name.substr(0, at) + name.substr(at + 7)).c_str(),
               t / it->second);
    }
    benchmark::Shutdown();
    return 0;
}
