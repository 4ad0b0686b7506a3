// Screen updates of the remote-desktop viewer: full screens of 640 x 480
// sent by the viewer tests' host (browser/rdv/testdata/rdv_host.py) on
// loopback, one for each update request, as raw pixels (command 4, 307,207
// bytes) and run-length coded (command 14, a generated desktop of runs of
// every length), taken through the whole viewer: the update request and the
// receiver of the page window's timers 700 and 701, the socket layer, the
// stub's interrupt, the PC's socket library and the decoder writing the
// frame buffer, the screen bitmap made again and the changed rectangle
// repainted. Beside it the transport floor: a plain host socket asking the
// same host for the same screens and reading their bytes, in the same run.
// Pairs interleaved; the counters give both rates and their ratio.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <random>
#include <string>

#include "bench_loopback.h"
#include "rdv_fixture.h"

const int g_StubDialUp = 0;

namespace {

constexpr int kWidth = 640, kHeight = 480;
constexpr int kUpdates = 10;  // screens a run of each side takes

std::string Rect(int command, int x, int y, int w, int h) {
    std::string s;
    s += (char)command;
    s += (char)(x & 255);
    s += (char)(y & 255);
    s += (char)((y >> 8) << 4 | (x >> 8));
    s += (char)(w & 255);
    s += (char)(h & 255);
    s += (char)((h >> 8) << 4 | (w >> 8));
    return s;
}

// A whole screen of raw pixels: a pattern of 8-bit colours, the last pixel
// (the bottom-right one) in the colour given.
std::string RawScreen(uint8_t last) {
    std::string s = Rect(4, 0, 0, kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) s += (char)((x / 8 + y / 8) % 216);
    s.back() = (char)last;
    return s;
}

// The run-length tokens of a run of one 4-bit colour, as the coding's
// table gives them (longest first).
void Run(std::vector<int>& n, int colour, int count) {
    while (count >= 345) {
        const int c = std::min(count, 4440) - 345;
        n.insert(n.end(), {0, 8, c & 15, (c >> 4) & 15, c >> 8, colour});
        count -= c + 345;
    }
    if (count >= 89) {
        const int c = count - 89;
        n.insert(n.end(), {0, 4, c & 15, c >> 4, colour});
    } else if (count >= 25) {
        const int c = count - 25;
        n.insert(n.end(), {0, (c & 3) << 2 | 2, c >> 2, colour});
    } else if (count >= 9) {
        n.insert(n.end(), {8, count - 9, colour});
    } else if (count >= 5) {
        n.insert(n.end(), {(count - 5) * 4 + 2, colour});
    } else if (count > 0) {
        n.push_back((count - 1) * 2 + 1);
        for (int i = 0; i < count; ++i) n.push_back(colour);
    }
}

// A whole screen run-length coded: rows of runs from 1 to 700 pixels long
// in random colours (the same every run), the last pixel in the colour.
std::string CodedScreen(int last) {
    std::mt19937 random(7);
    std::vector<int> n;
    int left = kWidth * kHeight - 1, colour = 0;
    while (left > 0) {
        const int kind = (int)(random() % 4);
        const int length = std::min(left, (int)(kind == 0   ? 1 + random() % 8
                                                : kind == 1 ? 9 + random() % 80
                                                : kind == 2 ? 89 + random() % 256
                                                            : 345 + random() % 356));
        colour = (colour + 1 + (int)(random() % 14)) % 16;
        if (colour == last) colour = (colour + 1) % 16;
        Run(n, colour, length);
        left -= length;
    }
    Run(n, last, 1);
    std::string s = Rect(14, 0, 0, kWidth, kHeight);
    for (size_t i = 0; i < n.size(); i += 2)
        s += (char)(n[i] | (i + 1 < n.size() ? n[i + 1] << 4 : 0));
    return s;
}

// The viewer connected to the host, its page window's timers driven by the
// benchmark alone.
struct Session : RdvTest {
    void TestBody() override {}
    bool connected = false;
    uint8_t marks[2] = {0, 0};  // the bottom-right pixel of each screen
    int next = 0;               // the screen the next request brings

    bool Start(const std::string& a, const std::string& b, uint8_t markA, uint8_t markB) {
        SetUpTestSuite();
        SetUp();
        if (HasFatalFailure()) return false;
        RdvScenario s;
        s.width = kWidth;
        s.height = kHeight;
        s.updates = {a, b};
        s.repeat = true;
        Scenario(s);
        Navigate(ViewerPage(Applet({}, "jdkcheck.class")));
        if (!Viewer() || !DocViewerActive(g_TopFrame)) return false;
        marks[0] = markA;
        marks[1] = markB;
        // Only the benchmark asks for screens.
        VuStopTimer(v.s.anchor, g_TopFrame->pageWindow, RDV_TIMER_REFRESH);
        VuStopTimer(v.s.anchor, g_TopFrame->pageWindow, RDV_TIMER_RECEIVE);
        connected = true;
        // The first screen, asked for at the connection's set-up.
        next = 0;
        return Take();
    }
    // Receives until the screen asked for is all drawn.
    bool Take() {
        ViewerElement* e = Viewer();
        for (long round = 0; round < 10000000; ++round) {
            VuSendMessage(g_TopFrame->pageWindow, VM_TIMER, RDV_TIMER_RECEIVE, 0);
            if (!DocViewerActive(g_TopFrame) || !e->frameBuffer) return false;
            if (e->frameBuffer[kWidth - 1] == marks[next] && e->pendingLength == 0) {
                next ^= 1;
                return true;
            }
        }
        return false;
    }
    bool Updates() {
        for (int i = 0; i < kUpdates; ++i) {
            VuSendMessage(g_TopFrame->pageWindow, VM_TIMER, RDV_TIMER_REFRESH, 0);
            if (!Take()) return false;
        }
        v.s.Drain();
        return true;
    }
    void Stop() {
        TearDown();
        TearDownTestSuite();
    }
};

// The floor: a host socket of its own on the host, through the short
// handshake, asking for each screen and reading its bytes.
struct Floor {
    int fd = -1;
    size_t sizes[2];
    int next = 0;
    Floor(const std::string& address, size_t a, size_t b) : sizes{a, b} {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(25345);
        inet_pton(AF_INET, address.c_str(), &sa.sin_addr);
        if (connect(fd, (sockaddr*)&sa, sizeof sa) != 0 || !Put(0) || !Read(3) || !Put(15) ||
            !Read(sizes[next])) {
            close(fd);
            fd = -1;
        }
        next ^= 1;
    }
    ~Floor() {
        if (fd >= 0) close(fd);
    }
    bool Put(uint8_t b) { return send(fd, &b, 1, MSG_NOSIGNAL) == 1; }
    bool Read(size_t n) {
        static char buffer[1 << 16];
        while (n) {
            const ssize_t k = recv(fd, buffer, std::min(n, sizeof buffer), 0);
            if (k <= 0) return false;
            n -= (size_t)k;
        }
        return true;
    }
    bool Updates() {
        for (int i = 0; i < kUpdates; ++i) {
            if (!Put(15) || !Read(sizes[next])) return false;
            next ^= 1;
        }
        return true;
    }
};

void Screens(benchmark::State& state, const std::string& a, const std::string& b, uint8_t markA,
             uint8_t markB, const char* label) {
    Session viewer;
    if (!viewer.Start(a, b, markA, markB)) {
        state.SkipWithError("the viewer did not connect");
        viewer.Stop();
        return;
    }
    {
        Floor floor(RdvTest::host.address, a.size(), b.size());
        if (floor.fd < 0) {
            state.SkipWithError("the plain reader did not connect");
        } else {
            double ours = 0, reference = 0;
            for (auto _ : state)
                BenchTimePair(
                    state, [&] { return viewer.Updates(); }, [&] { return floor.Updates(); }, &ours,
                    &reference, "a screen was not drawn (ours)", "the plain reader failed");
            BenchReportPair(state, (double)kUpdates * (double)state.iterations(), ours, reference,
                            "ours_per_s", "floor_per_s", label, " screens/s");
        }
    }
    viewer.Stop();
}

void BM_RawScreens(benchmark::State& state) {
    // The palette indices of 8-bit colours 1 and 2 differ (32, 64).
    Screens(state, RawScreen(1), RawScreen(2), g_RdvColourTable[1], g_RdvColourTable[2],
            "Full screens 640 x 480, raw (command 4) (reference: plain socket reader)");
}
BENCHMARK(BM_RawScreens)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_CodedScreens(benchmark::State& state) {
    Screens(state, CodedScreen(9), CodedScreen(10), g_Rdv4BitColours[9], g_Rdv4BitColours[10],
            "Full screens 640 x 480, run-length (command 14) (reference: plain socket reader)");
}
BENCHMARK(BM_CodedScreens)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
