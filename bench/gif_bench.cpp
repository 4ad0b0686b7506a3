// The GIF decoder beside giflib's DGifSlurp on the same files, runs
// interleaved: a large photo-like picture of 256 colours, an animation of
// twelve pictures and small icons (the pictures of the tree's pages). Ours
// decodes into the frames' bitmaps as an arriving image does and frees
// them; giflib decodes into its saved images and closes. The files are made
// by ImageMagick at the start; the program runs in this process on a test
// PC with the ready drive's files, as the browser starts there.
#include <benchmark/benchmark.h>
#include <gif_lib.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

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
#include "doc_image.h"
#include "doc_page.h"
#include "gfx_bitmap.h"
#include "pc/pc.h"
#include "pc/pctest.h"
#include "vu.h"
#include "vu_paint.h"

namespace {

struct Sample {
    const char* name;
    std::vector<std::string> files;
};
Sample g_samples[3] = {{"photo 800x600", {}}, {"animation 12x160x120", {}}, {"icons", {}}};

std::string ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// One file through our decoder into bitmaps; the number of pictures.
int Ours(const std::string& file) {
    ResponseRec r = {};
    r.data = (char*)file.data();
    r.body = r.data;
    r.size = (int32_t)file.size();
    ImageRef ref = {};
    ref.response = &r;
    ref.transparent = -1;
    ref.sizeGiven = 1;
    PresSpace* ps = VuGetPresSpace(g_TopFrame->pageWindow);
    ImageFrame* first = ImgDecodeGif(ps, &ref, g_TopFrame, 0);
    VuReleasePresSpace(ps);
    int n = 0;
    while (first) {
        ImageFrame* next = first->next;
        GfxDeleteBitmap(first->bitmap);
        VuFree(first);
        first = next;
        n++;
    }
    return n;
}

struct Source {
    const std::string* file;
    size_t at;
};

int ReadMemory(GifFileType* gif, GifByteType* out, int n) {
    Source* s = (Source*)gif->UserData;
    const size_t k = std::min<size_t>((size_t)n, s->file->size() - s->at);
    memcpy(out, s->file->data() + s->at, k);
    s->at += k;
    return (int)k;
}

int Giflib(const std::string& file) {
    Source s = {&file, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&s, ReadMemory, &error);
    if (!gif) return 0;
    const int n = DGifSlurp(gif) == GIF_OK ? gif->ImageCount : 0;
    DGifCloseFile(gif, &error);
    return n;
}

void BM_Ours(benchmark::State& state) {
    const Sample& s = g_samples[state.range(0)];
    for (auto _ : state)
        for (const std::string& f : s.files)
            if (!Ours(f)) state.SkipWithError("no picture");
}

void BM_Giflib(benchmark::State& state) {
    const Sample& s = g_samples[state.range(0)];
    for (auto _ : state)
        for (const std::string& f : s.files)
            if (!Giflib(f)) state.SkipWithError("giflib refused the file");
}

BENCHMARK(BM_Ours)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Giflib)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

bool MakeFiles(const std::string& dir) {
    const std::string im = "cd '" + dir + "' && convert-im6.q16 ";
    if (system((im + "-seed 1 -size 800x600 plasma:fractal -blur 0x1 -colors 256 photo.gif")
                   .c_str()) ||
        system((im + "-seed 2 -delay 10 -size 160x120 plasma:fractal -colors 64 -duplicate 11 "
                     "-roll +13+7 -loop 0 anim.gif")
                   .c_str()))
        return false;
    g_samples[0].files.push_back(ReadFile(dir + "/photo.gif"));
    g_samples[1].files.push_back(ReadFile(dir + "/anim.gif"));
    for (const char* name : {"nimbro.gif", "nqtitle1.gif", "nqtitle2.gif", "nqtitle3.gif"})
        g_samples[2].files.push_back(
            ReadFile(std::string(NIMBRO_SOURCE_DIR) + "/data/browser/html/" + name));
    for (const Sample& s : g_samples)
        for (const std::string& f : s.files)
            if (f.empty()) return false;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    if (!BenchInitialize(args)) return 1;
    char dir[] = "/tmp/gifbench-XXXXXX";
    if (!mkdtemp(dir) || !MakeFiles(dir)) {
        fprintf(stderr, "the files could not be made\n");
        return 1;
    }
    auto pc = BenchStartBrowser();
    if (!pc) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto t = [&](const char* name, int i) {
        return reporter.Time(std::string(name) + "/" + std::to_string(i));
    };
    printf(
        "\nGIF decoding, ours (into bitmaps) beside giflib's DGifSlurp, display of %d colours:\n",
        g_PageView.colours);
    for (int i = 0; i < 3; i++)
        if (t("BM_Giflib", i) > 0)
            printf("  %-22s ours %.1f us, giflib %.1f us, ratio %.2f\n", g_samples[i].name,
                   t("BM_Ours", i), t("BM_Giflib", i), t("BM_Ours", i) / t("BM_Giflib", i));
    BrEndProgram();
    pc.reset();
    system((std::string("rm -rf ") + dir).c_str());
    return 0;
}
