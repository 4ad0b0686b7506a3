// document.write while the page is parsed: 1 MB of HTML written by a page's
// script in 100-byte pieces, each handed to the HTML parser at once, beside
// a page holding the same 1 MB as its own text, parsed whole; both into the
// browser's top frame (cleared, parsed, ended and laid out), interleaved in
// the same run. The ratio (written / whole) is what the writes cost beside
// the parse they feed.
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "bench_ratio.h"
#include "bench_script.h"
#include "doc_frameset.h"
#include "doc_html.h"

namespace {

// One piece: 100 bytes of ordinary markup (text, a bold run, a line end).
const char kPiece[] =
    "Some words of a page, written by its script: <b>bold text</b> and plain again. "
    "More words here.<br>\n";
static_assert(sizeof kPiece - 1 == 100, "a piece is 100 bytes");
constexpr int kPieces = 10486;  // 1,048,600 bytes

std::string g_whole;    // the page with the text as its own
std::string g_written;  // the page whose script writes it

// The page into the top frame as the load manager gives it a whole
// response: cleared, begun, parsed as the last piece, ended, laid out.
bool LoadPage(const std::string& page) {
    DocClear(g_TopFrame);
    if (HtmlBeginDocument(g_TopFrame, 0) != 1) return false;
    const char* rest = nullptr;
    if (HtmlParse(g_TopFrame, page.data(), (int32_t)page.size(), &rest, 1) != 0) return false;
    if (HtmlEndDocument(g_TopFrame, 0) != 1) return false;
    DocReformatFrame(g_TopFrame);
    return true;
}

// The elements of the frame's page (both pages must make as many).
size_t ElementCount() {
    size_t n = 0;
    for (LayoutElement* e = g_TopFrame->elements; e; e = e->next) n++;
    return n;
}

void BM_WrittenDuringParse(benchmark::State& state) {
    for (auto _ : state)
        if (!LoadPage(g_written)) state.SkipWithError("the page did not load");
    state.counters["elements"] = (double)ElementCount();
    state.SetBytesProcessed((int64_t)state.iterations() * kPieces * 100);
}

void BM_WholePage(benchmark::State& state) {
    for (auto _ : state)
        if (!LoadPage(g_whole)) state.SkipWithError("the page did not load");
    state.counters["elements"] = (double)ElementCount();
    state.SetBytesProcessed((int64_t)state.iterations() * kPieces * 100);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    if (!BenchInitialize(args)) return 1;
    std::string text;
    for (int i = 0; i < kPieces; i++) text += kPiece;
    g_whole = "<html><body>" + text + "</body></html>";
    g_written = "<html><body><script>var piece = \"" + std::string(kPiece, sizeof kPiece - 2) +
                "\\n\";\nfor (var i = 0; i < " + std::to_string(kPieces) +
                "; i++) document.write(piece)</script></body></html>";
    BenchScriptMachine machine;
    if (!machine.Start()) return 1;
    // Both pages make the same elements.
    if (!LoadPage(g_whole)) return 1;
    const size_t whole = ElementCount();
    if (!LoadPage(g_written)) return 1;
    const size_t written = ElementCount();
    if (whole != written) {
        fprintf(stderr, "the written page has %zu elements, the whole one %zu\n", written, whole);
        return 1;
    }
    benchmark::RegisterBenchmark("BM_WrittenDuringParse", BM_WrittenDuringParse)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_WholePage", BM_WholePage)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double ours = reporter.Time("BM_WrittenDuringParse/real_time");
    const double reference = reporter.Time("BM_WholePage/real_time");
    if (ours > 0 && reference > 0)
        printf(
            "\n1 MB written in 100-byte pieces: %.1f ms; the same page whole: %.1f ms; "
            "ratio %.2f\n",
            ours, reference, ours / reference);
    BenchReportBoxes();
    return 0;
}
