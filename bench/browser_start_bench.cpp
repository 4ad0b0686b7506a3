// The browser's start on the ready drive beside the PC's plain boot, in the
// same run: `nimbro-pc --headless -- NIMBRO.BAT` until its picture has
// settled (the main window painted with the help page), beside
// `nimbro-pc --headless -- ECHO` to its end; runs interleaved. The settling
// wait (kSettleMs of the PC's clock with nothing changing on the screen)
// is taken off the browser's time. Then the heap the program holds after
// its start-up: the program started in this process on a test PC with the
// ready drive's files, its first page painted.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "br_main.h"
#include "pc/pc.h"
#include "pc/pctest.h"
#include "vu.h"

namespace {

constexpr int kSettleMs = 300;

std::string ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Runs nimbro-pc with args from /tmp; false when it cannot be run.
bool RunPc(std::vector<std::string> args) {
    args.insert(args.begin(), std::string(NIMBRO_PC_DIR) + "/nimbro-pc");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t p = fork();
    if (p == 0) {
        if (chdir("/tmp") != 0) _exit(126);
        freopen("/dev/null", "w", stdout);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(p, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) != 126 && WEXITSTATUS(status) != 127;
}

// The width field of a PNG's header: 640 for the browser's screen, 720 for
// the text screen it starts from.
uint32_t PngWidth(const std::string& path) {
    const std::string png = ReadFile(path);
    if (png.size() < 24) return 0;
    const auto* b = (const unsigned char*)png.data() + 16;
    return (uint32_t)b[0] << 24 | b[1] << 16 | b[2] << 8 | b[3];
}

void BM_BrowserStart(benchmark::State& state) {
    char dir[] = "/tmp/brstart-XXXXXX";
    if (!mkdtemp(dir)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string script = std::string(dir) + "/start.txt";
    const std::string shot = std::string(dir) + "/start.png";
    {
        std::ofstream f(script);
        f << "wait-idle " << kSettleMs << "\nscreenshot " << shot << "\nquit\n";
    }
    double ours = 0, echo = 0;
    for (auto _ : state) {
        remove(shot.c_str());
        const auto t0 = std::chrono::steady_clock::now();
        if (!RunPc({"--headless", "--script", script, "--", "NIMBRO.BAT"}))
            state.SkipWithError("nimbro-pc did not run");
        const auto t1 = std::chrono::steady_clock::now();
        if (!RunPc({"--headless", "--", "ECHO", "hello"})) state.SkipWithError("ECHO did not run");
        const auto t2 = std::chrono::steady_clock::now();
        if (PngWidth(shot) != 640) state.SkipWithError("the browser's screen did not come up");
        ours += std::chrono::duration<double>(t1 - t0).count() - kSettleMs / 1000.0;
        echo += std::chrono::duration<double>(t2 - t1).count();
    }
    const double n = (double)state.iterations();
    state.counters["browser_ms"] = ours / n * 1000;
    state.counters["echo_ms"] = echo / n * 1000;
    state.counters["time_ratio"] = ours / echo;
    printf("start to the first painted page: browser %.0f ms, ECHO boot %.0f ms, ratio %.2f\n",
           ours / n * 1000, echo / n * 1000, ours / echo);
    system((std::string("rm -rf ") + dir).c_str());
}
BENCHMARK(BM_BrowserStart)->Unit(benchmark::kMillisecond)->Iterations(3);

// The program started in this process as on the ready drive (its profiles
// named by LW_INI and MVU_INI, its files on drive C), its messages handled
// until none wait: the bytes of heap it holds then.
void BM_BrowserHeapAfterStart(benchmark::State& state) {
    for (auto _ : state) {
        std::string env = std::string("LW_INI=C:\\NIMBRO\\DATA\\NIMBRO.INI") + '\0' +
                          "MVU_INI=C:\\NIMBRO\\MICROVU.INI" + '\0' + '\0';
        PcTestConfig cfg{};
        cfg.drives[2] = NIMBRO_PC_DIR "/C";
        cfg.environment = env.data();
        PcTestMachine pc(&cfg);
        if (!pc.ok) {
            state.SkipWithError("no test PC");
            return;
        }
        const size_t before = mallinfo2().uordblks;
        if (!BrStartProgram(nullptr)) {
            state.SkipWithError("the browser did not start");
            return;
        }
        MessageRec m;
        for (int k = 0; k < 5000 && VuPeekMessage(g_BrMain.anchor, &m, 0, 0, 0, 1); k++)
            VuDispatchMessage(g_BrMain.anchor, &m);
        const size_t after = mallinfo2().uordblks;
        state.counters["heap_bytes"] = (double)(after - before);
        printf("heap in use after start-up: %zu bytes\n", after - before);
        BrEndProgram();
    }
}
BENCHMARK(BM_BrowserHeapAfterStart)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
