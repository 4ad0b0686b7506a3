// Images: JPEG pictures of 320 x 240, 1024 x 768 and 2048 x 1536 decoded
// by the document engine (ImgDecode with the display's palette, as a page's
// image is) beside djpeg of the same library quantizing the same file to
// the same palette (`djpeg -map palette.ppm -bmp`), runs interleaved; and
// the palette mapping of a 640 x 480 24-bit picture through the candidate
// cube beside a plain nearest-colour loop over all 256 entries. The
// document engine runs in this process on a test PC with the ready drive's
// files, as the browser starts there.
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench_browser.h"
#include "bench_ratio.h"
#include "br_load.h"
#include "br_main.h"
#include "br_url.h"
#include "doc_frameset.h"
#include "doc_image.h"
#include "doc_page.h"
#include "pc/pc.h"
#include "pc/pctest.h"
#include "vu.h"

namespace {

// Index i of this table, of g_jpegs and of g_files means the same picture; it is also the
// benchmark argument and the suffix that main looks up in the results.
const int kSizes[][2] = {{320, 240}, {1024, 768}, {2048, 1536}};
// g_jpegs holds the encoded bytes for the decoder in this process, g_files the paths of the same
// files for djpeg, and g_map the path of the palette file. main fills all three before the
// benchmarks run.
std::string g_jpegs[3], g_files[3], g_map;
std::vector<uint8_t> g_picture;  // 640 x 480, red, green, blue

// Packs a repeatable colour as 0xRRGGBB, each channel wrapped to a byte. At (100, 60) red and
// green are both 300 & 255 = 44, and blue is (100 ^ 60) + (6000 >> 6) = 88 + 93 = 181, giving
// 0x2C2CB5.
uint32_t Pattern(int x, int y) {
    return (uint32_t)(x * 3 & 255) << 16 | (uint32_t)(y * 5 & 255) << 8 |
           (uint32_t)(((x ^ y) + (x * y >> 6)) & 255);
}

std::string Ppm(int w, int h) {
    std::string s = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    // The largest picture needs 2048 * 1536 * 3 = 9,437,184 bytes, appended one at a time, so the
    // space is taken once.
    s.reserve(s.size() + (size_t)w * h * 3);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const uint32_t c = Pattern(x, y);
            s += (char)(c >> 16);
            s += (char)(c >> 8);
            s += (char)c;
        }
    return s;
}

// A file that cannot be opened gives an empty string, not an error.
std::string ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Runs a program found on the PATH and waits for it; true only for exit status 0, so a death by
// signal counts as failure.
bool Run(const std::vector<std::string>& argv) {
    const pid_t p = fork();
    if (p == 0) {
        freopen("/dev/null", "w", stdout);
        freopen("/dev/null", "w", stderr);
        std::vector<char*> a;
        // The pointers borrow from argv, which outlives the exec; execvp needs the null entry that
        // follows.
        for (const std::string& s : argv) a.push_back((char*)s.c_str());
        a.push_back(nullptr);
        execvp(a[0], a.data());
        // Reached only if execvp fails. _exit skips the exit handlers and stdio buffers the child
        // inherited, which would otherwise run or be flushed a second time.
        _exit(127);
    }
    int status = 0;
    waitpid(p, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// One decode as an arriving image's: a reference with the fetched body.
bool Decode(const std::string& jpeg) {
    Frame* f = g_TopFrame;
    ImageRef* r = ImgAddReference("bench.jpg", f, 1, 0, 0);
    if (!r) return false;
    r->response = BrNewResponse("bench.jpg");
    // The body is allocated and copied anew for each decode, so this and the clearing of the frame
    // below are part of the measured time.
    r->response->data = (char*)VuAlloc((uint32_t)jpeg.size() + 1);
    memcpy(r->response->data, jpeg.data(), jpeg.size());
    r->response->size = (int32_t)jpeg.size();
    // The body starts at the first byte of the data: no header text stands before it.
    r->response->body = r->response->data;
    r->response->kind = 4;
    ImageFrame* first = ImgDecode(r, g_PageView.memoryPs, f, 0);
    const bool ok = first != nullptr;
    ImgFreeFrames(first);
    DocClear(f);
    return ok;
}

void BM_JpegOurs(benchmark::State& state) {
    for (auto _ : state)
        if (!Decode(g_jpegs[state.range(0)])) state.SkipWithError("not decoded");
}

// Each iteration starts a new process, so program start and the reading of palette and picture are
// part of the work, unlike in BM_JpegOurs, which has the file in memory.
void BM_JpegDjpeg(benchmark::State& state) {
    for (auto _ : state)
        if (!Run(
                {"djpeg", "-map", g_map, "-bmp", "-outfile", "/dev/null", g_files[state.range(0)]}))
            state.SkipWithError("djpeg did not run");
}

BENCHMARK(BM_JpegOurs)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegDjpeg)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_MapCube(benchmark::State& state) {
    std::vector<uint8_t> out(640 * 480);
    for (auto _ : state) {
        const uint8_t* p = g_picture.data();
        for (size_t i = 0; i < out.size(); i++, p += 3) out[i] = ImgNearestColour(p[0], p[1], p[2]);
        // Nothing reads the mapped picture, so without this the optimiser could drop the loop.
        benchmark::DoNotOptimize(out.data());
    }
}

void BM_MapPlain(benchmark::State& state) {
    std::vector<uint8_t> out(640 * 480);
    for (auto _ : state) {
        const uint8_t* p = g_picture.data();
        for (size_t i = 0; i < out.size(); i++, p += 3) {
            // The start value lies above the largest distance between byte colours, 3 * 255 * 255
            // = 195,075, so entry 0 is always accepted.
            int best = 0, bestDistance = 1 << 30;
            for (int k = 0; k < 256; k++) {
                const ImgRgb& c = g_ImgPalette256[k];
                const int dr = c.red - p[0], dg = c.green - p[1], db = c.blue - p[2];
                const int d = dr * dr + dg * dg + db * db;
                // With <= the later of two equally near entries wins: at distances 4, 9, 4 the
                // third is taken. An exact match ends the search, so there the first one wins.
                if (d <= bestDistance) {
                    best = k;
                    bestDistance = d;
                    if (!d) break;
                }
            }
            out[i] = (uint8_t)best;
        }
        benchmark::DoNotOptimize(out.data());
    }
}

BENCHMARK(BM_MapCube)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapPlain)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    if (!BenchInitialize(args)) return 1;
    char dir[] = "/tmp/imagebench-XXXXXX";
    if (!mkdtemp(dir)) return 1;
    const std::string d = dir;
    for (int i = 0; i < 3; i++) {
        const std::string ppm = d + "/p" + std::to_string(i) + ".ppm";
        g_files[i] = d + "/p" + std::to_string(i) + ".jpg";
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before cjpeg opens it.
        std::ofstream(ppm, std::ios::binary) << Ppm(kSizes[i][0], kSizes[i][1]);
        if (!Run({"cjpeg", "-quality", "85", "-outfile", g_files[i], ppm})) {
            fprintf(stderr, "cjpeg did not run\n");
            return 1;
        }
        g_jpegs[i] = ReadFile(g_files[i]);
    }
    g_picture.resize(640 * 480 * 3);
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++) {
            // The xor breaks up the smooth pattern so that neighbouring pixels differ widely. At
            // (1, 0) it is 0x030001 ^ 7919 = 0x031EEE, stored as 3, 30, 238; bits above the 24th
            // are dropped.
            const uint32_t c = Pattern(x, y) ^ (uint32_t)(x * 7919 + y * 104729);
            uint8_t* p = &g_picture[((size_t)y * 640 + x) * 3];
            p[0] = (uint8_t)(c >> 16);
            p[1] = (uint8_t)(c >> 8);
            p[2] = (uint8_t)c;
        }
    auto pc = BenchStartBrowser();
    if (!pc) return 1;
    // djpeg gets the display's palette, as the page's decoder uses it.
    const int n = g_PageView.colours > 16 ? 256 : 16;
    g_map = d + "/palette.ppm";
    {
        // The palette travels as a picture one pixel high with one pixel per entry, the form in
        // which djpeg's -map takes its colours.
        std::string s = "P6\n" + std::to_string(n) + " 1\n255\n";
        for (int i = 0; i < n; i++) {
            const ImgRgb c = n == 16 ? g_ImgPalette16[i] : g_ImgPalette256[i];
            s += (char)c.red;
            s += (char)c.green;
            s += (char)c.blue;
        }
        std::ofstream(g_map, std::ios::binary) << s;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto t = [&](const std::string& name) { return reporter.Time(name); };
    printf("\nJPEG decoding to the %d-colour palette beside djpeg -map -bmp of the same file:\n",
           n);
    for (int i = 0; i < 3; i++) {
        const std::string k = "/" + std::to_string(i);
        // Skips the line when there is no positive time to divide by.
        if (t("BM_JpegDjpeg" + k) > 0)
            printf("  %4d x %-4d ours %.2f ms, djpeg %.2f ms, ratio %.2f\n", kSizes[i][0],
                   kSizes[i][1], t("BM_JpegOurs" + k), t("BM_JpegDjpeg" + k),
                   t("BM_JpegOurs" + k) / t("BM_JpegDjpeg" + k));
    }
    if (t("BM_MapPlain") > 0)
        printf("palette mapping of 640 x 480: cube %.2f ms, plain search %.2f ms, ratio %.3f\n",
               t("BM_MapCube"), t("BM_MapPlain"), t("BM_MapCube") / t("BM_MapPlain"));
    // The program is ended while the test PC it runs on still exists; only then is the PC
    // released.
    BrEndProgram();
    pc.reset();
    system(("rm -rf " + d).c_str());
    return 0;
}
