// The page-script engine beside two engines of other makers, mujs and duk
// (Debian's packages mujs and duktape, run as programs on a file holding the
// same script), interleaved: a numeric loop, string concatenation, property
// access, fib, and sorting strings, each at two or three sizes. Ours runs in
// this process on the browser's top frame (compiled, run and freed each
// time, as a "javascript:" text is); the other two are a process each, so
// their figures include their start-up, which BM_Start measures on an empty
// script and the ratios are also given without. Then the collector's time
// against the number of objects the page holds (ours alone).
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

#include <fstream>
#include <string>
#include <vector>

#include "bench_ratio.h"
#include "bench_script.h"

namespace {

struct Case {
    const char* name;
    const char* what;
    std::vector<int> sizes;
    std::string (*script)(int n);
};

std::string Loop(int n) {
    return "var s = 0;\nfor (var i = 0; i < " + std::to_string(n) +
           "; i++) s = s + i % 7 * 3 - 1;\n";
}
std::string Concat(int n) {
    return "var s = \"\";\nfor (var i = 0; i < " + std::to_string(n) +
           "; i++) s = s + \"ab\";\nvar len = s.length;\n";
}
// Ten properties; the one read most was set first, so it is the last of the
// property list.
std::string Property(int n) {
    std::string s = "var o = new Object();\n";
    for (int i = 0; i < 10; i++) s += "o.p" + std::to_string(i) + " = " + std::to_string(i) + ";\n";
    return s + "var t = 0;\nfor (var i = 0; i < " + std::to_string(n) +
           "; i++) t = t + o.p0 + o.p5;\n";
}
std::string Fib(int n) {
    return "function fib(n) {\n    if (n < 2) return n;\n    return fib(n - 1) + fib(n - 2);\n}\n"
           "var r = fib(" +
           std::to_string(n) + ");\n";
}
// n strings from a small generator (exact in doubles), sorted by text.
std::string Sort(int n) {
    return "var a = new Array();\nvar x = 1;\nfor (var i = 0; i < " + std::to_string(n) +
           "; i++) {\n    x = (x * 75 + 74) % 65537;\n    a[i] = \"s\" + x;\n}\na.sort();\n";
}

const Case kCases[] = {
    {"Loop", "numeric loop, N iterations", {10000, 100000, 300000}, Loop},
    {"Concat", "string concatenation, N appends of 2 bytes", {1000, 5000, 20000}, Concat},
    {"Property",
     "property access, N iterations reading 2 of 10 properties",
     {10000, 100000},
     Property},
    {"Fib", "fib(N), recursive", {15, 20}, Fib},
    {"Sort", "sorting N strings", {100, 1000}, Sort},
};
constexpr int kCaseCount = sizeof kCases / sizeof kCases[0];

std::string g_dir;
std::string FileOf(int c, int size) {
    return g_dir + "/" + kCases[c].name + std::to_string(size) + ".js";
}

JsContext g_context;
JsContext* Context() {
    g_context = JsContext{};
    g_context.frame = g_TopFrame;
    return &g_context;
}

bool Ours(const std::string& text) {
    CompileUnit* unit = JsRunText(g_TopFrame, text.c_str());
    if (!unit) return false;
    const bool ok = JsRun(g_TopFrame, unit, nullptr);
    JsFreeCode(g_TopFrame, unit);
    return ok;
}

// One run of the program on the file (spawned, not forked: this process
// holds the whole machine); true when it ended well.
bool Peer(const char* program, const std::string& file) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    char* const argv[] = {(char*)program, (char*)file.c_str(), nullptr};
    pid_t p = 0;
    const int failed = posix_spawn(&p, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed) return false;
    int status = 0;
    waitpid(p, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::vector<std::string> g_texts[kCaseCount];

void BM_Ours(benchmark::State& state, int c) {
    const std::string& text = g_texts[c][state.range(0)];
    for (auto _ : state)
        if (!Ours(text)) state.SkipWithError("the script failed");
}
void BM_Mujs(benchmark::State& state, int c) {
    const std::string file = FileOf(c, kCases[c].sizes[state.range(0)]);
    for (auto _ : state)
        if (!Peer("/usr/bin/mujs", file)) state.SkipWithError("mujs failed");
}
void BM_Duk(benchmark::State& state, int c) {
    const std::string file = FileOf(c, kCases[c].sizes[state.range(0)]);
    for (auto _ : state)
        if (!Peer("/usr/bin/duk", file)) state.SkipWithError("duk failed");
}
// The other two's start-up: an empty script.
void BM_Start(benchmark::State& state) {
    const std::string file = g_dir + "/empty.js";
    const char* program = state.range(0) ? "/usr/bin/duk" : "/usr/bin/mujs";
    for (auto _ : state)
        if (!Peer(program, file)) state.SkipWithError("the program failed");
}

// The collector with N objects reachable from the window: rows of 100
// objects, each holding a number, in an array of rows (a property list is
// searched from its newest node, so one array of N elements would take
// N * N / 2 steps to build).
const int kHeaps[] = {1000, 10000, 40000};
void BM_Collect(benchmark::State& state) {
    const int n = kHeaps[state.range(0)];
    const std::string build = "var heap = new Array();\nfor (var i = 0; i < " +
                              std::to_string(n / 100) +
                              "; i++) {\n    var row = new Array();\n"
                              "    for (var j = 0; j < 100; j++) {\n"
                              "        row[j] = new Object();\n        row[j].v = j;\n    }\n"
                              "    heap[i] = row;\n}\n";
    if (!Ours(build)) {
        state.SkipWithError("the heap was not built");
        return;
    }
    uint32_t objects = 0;
    for (JsObject* o = g_Js.head; o; o = o->next) objects++;
    for (auto _ : state) JsCollect(Context());
    state.counters["objects"] = objects;
    state.counters["ns_per_object"] =
        benchmark::Counter((double)objects * (double)state.iterations(),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    Ours("heap = null;\nrow = null;\n");
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    if (!BenchInitialize(args)) return 1;
    for (const char* p : {"/usr/bin/mujs", "/usr/bin/duk"})
        if (access(p, X_OK)) {
            fprintf(stderr, "%s is missing (Debian packages mujs and duktape)\n", p);
            return 1;
        }
    char dir[] = "/tmp/jsbench-XXXXXX";
    if (!mkdtemp(dir)) return 1;
    g_dir = dir;
    std::ofstream(g_dir + "/empty.js") << "";
    for (int c = 0; c < kCaseCount; c++)
        for (int size : kCases[c].sizes) {
            g_texts[c].push_back(kCases[c].script(size));
            std::ofstream(FileOf(c, size)) << g_texts[c].back();
        }
    BenchScriptMachine machine;
    if (!machine.Start()) return 1;
    // Wall-clock time throughout: the other two run in processes of their
    // own, which this process's CPU time does not see.
    for (int c = 0; c < kCaseCount; c++) {
        const int sizes = (int)kCases[c].sizes.size();
        const std::string n = kCases[c].name;
        benchmark::RegisterBenchmark(("BM_Ours" + n).c_str(), BM_Ours, c)
            ->DenseRange(0, sizes - 1)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_Mujs" + n).c_str(), BM_Mujs, c)
            ->DenseRange(0, sizes - 1)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_Duk" + n).c_str(), BM_Duk, c)
            ->DenseRange(0, sizes - 1)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("BM_Start", BM_Start)
        ->DenseRange(0, 1)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_Collect", BM_Collect)
        ->DenseRange(0, 2)
        ->Unit(benchmark::kMicrosecond);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    const double mujsStart = reporter.Time("BM_Start/0/real_time"),
                 dukStart = reporter.Time("BM_Start/1/real_time");
    printf(
        "\nours / mujs and ours / duk (time; below 1: ours faster); in brackets the same with\n"
        "their start-up taken off (an empty script: mujs %.2f ms, duk %.2f ms):\n",
        mujsStart, dukStart);
    auto net = [](double t, double start) { return t > start ? t - start : 0.0; };
    for (int c = 0; c < kCaseCount; c++) {
        printf("  %s\n", kCases[c].what);
        for (size_t i = 0; i < kCases[c].sizes.size(); i++) {
            const std::string at = "/" + std::to_string(i) + "/real_time";
            const double ours = reporter.Time(std::string("BM_Ours") + kCases[c].name + at);
            const double mujs = reporter.Time(std::string("BM_Mujs") + kCases[c].name + at);
            const double duk = reporter.Time(std::string("BM_Duk") + kCases[c].name + at);
            if (ours <= 0 || mujs <= 0 || duk <= 0) continue;
            const double mn = net(mujs, mujsStart), dn = net(duk, dukStart);
            char mr[16] = "-", dr[16] = "-";
            if (mn > 0) snprintf(mr, sizeof mr, "%.2f", ours / mn);
            if (dn > 0) snprintf(dr, sizeof dr, "%.2f", ours / dn);
            printf(
                "    N = %-7d ours %9.2f ms  mujs %8.2f ms  duk %8.2f ms  ratio %6.2f (%s)  "
                "%6.2f (%s)\n",
                kCases[c].sizes[i], ours, mujs, duk, ours / mujs, mr, ours / duk, dr);
        }
    }
    printf("\nthe collector (one JsCollect) against the objects on the global list:\n");
    for (int i = 0; i < 3; i++) {
        const double t = reporter.Time("BM_Collect/" + std::to_string(i));
        if (t > 0) printf("  %6d objects in the page's rows:  %9.1f us\n", kHeaps[i], t);
    }
    BenchReportBoxes();
    system(("rm -rf " + g_dir).c_str());
    return 0;
}
