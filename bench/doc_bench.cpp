// The document engine: parse plus layout of generated pages of 100 KB, 1 MB
// and 5 MB handed over in 5000-byte pieces as the load manager hands them
// (the frame laid out again after every piece), beside libxml2's HTML
// parser (`xmllint --html --noout`) reading the same file, runs interleaved;
// then how our time grows with the page, and the heap each HTML page under
// /usr/share/doc holds once it is parsed and laid out. The program runs in
// this process on a test PC with the ready drive's files, as it starts
// there.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench_browser.h"
#include "bench_ratio.h"
#include "br_load.h"
#include "br_main.h"
#include "doc_frameset.h"
#include "doc_html.h"
#include "doc_page.h"
#include "pc/pc.h"
#include "pc/pctest.h"
#include "test_files.h"
#include "vu.h"

namespace {

const int kSizes[] = {100 * 1024, 1024 * 1024, 5 * 1024 * 1024};
constexpr size_t kPiece = 5000;

// A page of ordinary content: headings, paragraphs with links and bold
// words, lists, small tables and preformatted blocks, repeated to size.
std::string MakePage(size_t size) {
    static const char* words[] = {"the",     "browser", "shows",  "pages", "of",     "text",
                                  "with",    "links",   "and",    "small", "tables", "while",
                                  "network", "data",    "arrive", "in",    "pieces", "layout"};
    std::string s = "<html><head><title>Generated page</title></head><body>\n";
    unsigned n = 1;
    auto word = [&] { return words[(n = n * 1103515245u + 12345u) >> 16 & 15]; };
    for (int block = 0; s.size() < size; block++) {
        s += "<h2>Section " + std::to_string(block) + "</h2>\n<p>";
        for (int w = 0; w < 120; w++) {
            if (w % 17 == 3)
                s += std::string("<a href=\"p") + std::to_string(w) + ".htm\">" + word() + "</a> ";
            else if (w % 23 == 5)
                s += std::string("<b>") + word() + "</b> ";
            else
                s += std::string(word()) + " ";
        }
        s += "</p>\n";
        if (block % 3 == 0) {
            s += "<ul>";
            for (int i = 0; i < 5; i++) s += std::string("<li>") + word() + " " + word() + "\n";
            s += "</ul>\n";
        }
        if (block % 4 == 1) s += BenchPageTable(word);
        if (block % 5 == 2) s += "<pre>  int x = 1;\n  return x + 2;\n</pre>\n";
    }
    return s + "</body></html>\n";
}

std::string g_pages[3];
std::string g_files[3];

// Parses and lays out one page in the top frame in pieces; false on a
// parser failure.
bool Engine(const std::string& page) {
    Frame* f = g_TopFrame;
    DocClear(f);
    g_LoadStatus = LS_LOADING;
    if (!HtmlBeginDocument(f, 0)) return false;
    std::string pending;
    bool ok = true;
    for (size_t at = 0; at < page.size(); at += kPiece) {
        pending.append(page, at, kPiece);
        const int last = at + kPiece >= page.size();
        const char* rest = nullptr;
        if (HtmlParse(f, pending.data(), (int32_t)pending.size(), &rest, last)) {
            ok = false;
            break;
        }
        pending = rest && !last ? pending.substr((size_t)(rest - pending.data())) : "";
        DocReformatFrame(f);
    }
    if (!HtmlEndDocument(f, ok ? 0 : 1)) ok = false;
    DocReformatFrame(f);
    g_LoadStatus = LS_DONE;
    return ok;
}

bool RunXmllint(const std::string& file) {
    const pid_t p = fork();
    if (p == 0) {
        freopen("/dev/null", "w", stdout);
        freopen("/dev/null", "w", stderr);
        execlp("xmllint", "xmllint", "--html", "--noout", "--nowarning", file.c_str(), nullptr);
        _exit(127);
    }
    int status = 0;
    waitpid(p, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) != 127;
}

void BM_Engine(benchmark::State& state) {
    const std::string& page = g_pages[state.range(0)];
    for (auto _ : state)
        if (!Engine(page)) state.SkipWithError("the page did not parse");
    state.counters["lines"] = 0;
    for (LineRecord* l = g_TopFrame->lines; l; l = l->next) state.counters["lines"] += 1;
}

void BM_Xmllint(benchmark::State& state) {
    for (auto _ : state)
        if (!RunXmllint(g_files[state.range(0)])) state.SkipWithError("xmllint did not run");
}

BENCHMARK(BM_Engine)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Xmllint)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// The heap a page holds from the start of its parse until it is cleared.
void DocHeap() {
    const std::vector<std::string> pages = TestFindFiles("/usr/share/doc", {".html", ".htm"});
    std::vector<std::pair<size_t, std::string>> held;
    for (const std::string& p : pages) {
        const std::string text = TestReadFile(p);
        DocClear(g_TopFrame);
        const size_t before = mallinfo2().uordblks;
        Engine(text);
        const size_t after = mallinfo2().uordblks;
        held.push_back({after > before ? after - before : 0, p});
    }
    DocClear(g_TopFrame);
    if (held.empty()) {
        printf("no HTML pages under /usr/share/doc\n");
        return;
    }
    std::sort(held.begin(), held.end());
    size_t over = 0;
    for (auto& h : held) over += h.first > 8u * 1024 * 1024;
    printf("\nheap held by a parsed and laid-out page, %zu pages under /usr/share/doc:\n",
           held.size());
    printf("  median %.0f KB, 90th percentile %.0f KB, largest %.0f KB (%s); %zu above 8 MB\n",
           held[held.size() / 2].first / 1024.0, held[held.size() * 9 / 10].first / 1024.0,
           held.back().first / 1024.0, held.back().second.c_str(), over);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    if (!BenchInitialize(args)) return 1;
    char dir[] = "/tmp/docbench-XXXXXX";
    if (!mkdtemp(dir)) return 1;
    for (int i = 0; i < 3; i++) {
        g_pages[i] = MakePage((size_t)kSizes[i]);
        g_files[i] = std::string(dir) + "/page" + std::to_string(i) + ".htm";
        std::ofstream(g_files[i], std::ios::binary) << g_pages[i];
    }
    auto pc = BenchStartBrowser();
    if (!pc) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto t = [&](const char* name, int i) {
        return reporter.Time(std::string(name) + "/" + std::to_string(i));
    };
    printf("\nparse and layout in 5000-byte pieces beside xmllint --html of the same file:\n");
    const char* label[] = {"100 KB", "1 MB", "5 MB"};
    for (int i = 0; i < 3; i++)
        if (t("BM_Xmllint", i) > 0)
            printf("  %-6s ours %.1f ms, xmllint %.1f ms, ratio %.2f\n", label[i],
                   t("BM_Engine", i), t("BM_Xmllint", i), t("BM_Engine", i) / t("BM_Xmllint", i));
    if (t("BM_Engine", 0) > 0 && t("BM_Engine", 1) > 0)
        printf("  growth: 1 MB / 100 KB %.1f (linear 10.2), 5 MB / 1 MB %.1f (linear 5.0)\n",
               t("BM_Engine", 1) / t("BM_Engine", 0), t("BM_Engine", 2) / t("BM_Engine", 1));
    DocHeap();
    BrEndProgram();
    pc.reset();
    system((std::string("rm -rf ") + dir).c_str());
    return 0;
}
