// document.write while the page is parsed: 1 MB of HTML written by a page's
// script in 100-byte pieces, each handed to the HTML parser at once, beside
// a page holding the same 1 MB as its own text, parsed whole; both into the
// browser's top frame (cleared, parsed, ended and laid out), interleaved in
// the same run. The ratio (written / whole) is what the writes cost beside
// the parse they feed.
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <string.h>

#include <memory>
#include <string>

#include "bench_ratio.h"
#include "br_load.h"
#include "br_main.h"
#include "br_settings.h"
#include "doc_frame.h"
#include "doc_frameset.h"
#include "doc_html.h"
#include "doc_page.h"
#include "glyphaid.h"
#include "js.h"
#include "js_test_box.h"
#include "pc/pc.h"
#include "pc/pctest.h"
#include "vu.h"
#include "vu_heap.h"
#include "vu_msgbox.h"

namespace {

// One piece: 100 bytes of ordinary markup (text, a bold run, a line end).
const char kPiece[] =
    "Some words of a page, written by its script: <b>bold text</b> and plain again. "
    "More words here.<br>\n";
static_assert(sizeof kPiece - 1 == 100, "a piece is 100 bytes");
constexpr int kPieces = 10486;  // 1,048,600 bytes

std::string g_whole;    // the page with the text as its own
std::string g_written;  // the page whose script writes it

// A box the engine shows is answered with Enter once it is on top, and
// counted; a timer keeps the hook called while it waits.
int g_boxes;
VuHandle g_answered;
int32_t BoxHook(AnchorBlock*, MessageRec*, uint32_t) {
    const VuHandle top = JsTestBoxToAnswer(g_answered);
    if (!top) return 0;
    g_answered = top;
    g_boxes++;
    JsTestAnswerBox(top);
    return 0;
}

char* Heap(const char* text) {
    char* p = (char*)VuAlloc((uint32_t)strlen(text) + 1);
    if (p) strcpy(p, text);
    return p;
}

// The window system on a test PC from the build's drive tree (drive D:)
// with the page view on a client window and the engine installed, as the
// script benchmarks start it; the machine keeps the real clock.
struct Machine {
    std::unique_ptr<PcTestMachine> pc;
    AnchorBlock* anchor = nullptr;
    VuHandle client = 0;
    bool Start() {
        PcTestConfig cfg{};
        cfg.drives[3] = NIMBRO_PC_DIR "/C";
        cfg.real_clock = 1;
        pc = std::make_unique<PcTestMachine>(&cfg);
        if (!pc->ok || !GaSetUp(false)) return false;
        std::string ini;
        uint32_t file = 0, action = 0, got = 0;
        if (VuOpenFile("D:\\NIMBRO\\MICROVU.INI", &file, &action, 0, 0, VU_OPEN_EXISTING,
                       VU_MODE_READ, 0))
            return false;
        char buf[4096];
        while (VuReadFile(file, buf, sizeof buf, &got) == 0 && got) ini.append(buf, got);
        VuCloseFile(file);
        for (size_t at; (at = ini.find("C:\\NIMBRO")) != std::string::npos;) ini[at] = 'D';
        if (VuOpenFile("C:\\MICROVU.INI", &file, &action, 0, 0, VU_CREATE_OR_TRUNCATE,
                       VU_MODE_WRITE, 0))
            return false;
        VuWriteFile(file, ini.data(), (uint32_t)ini.size(), &got);
        VuCloseFile(file);
        anchor = VuInitialize(0);
        if (!anchor || !VuCreateQueue(anchor, 40)) return false;
        memset(&g_Settings, 0, sizeof g_Settings);
        g_Settings.nimbrodir = Heap("D:\\NIMBRO");
        g_Settings.timezone = Heap("+0900");
        g_Settings.historysize = 16;
        g_Settings.javascriptstacksize = 256;
        g_Settings.javascriptgarbage = 100;
        g_SettingFlags2 |= SF2_JAVASCRIPT;
        VuRegisterClass(anchor, VuClassName("JsWriteBenchClient"), VuDefWindowProc, 0, 0);
        client = VuCreateWindow(VU_HWND_DESKTOP, VuClassName("JsWriteBenchClient"), nullptr,
                                VU_STYLE_VISIBLE | VU_STYLE_CLIPCHILDREN, 0, 0, 640, 440, 0,
                                VU_HWND_TOP, 0x8008, nullptr, nullptr);
        g_BrMain.client = client;
        g_BrMain.view = {0, 0, 640, 420};
        g_LoadStatus = LS_DONE;
        JsInstall();
        if (!client || !DocStartSession()) return false;
        if (!g_Js.stackSize) g_Js.stackSize = 256;
        if (!g_Js.garbage) g_Js.garbage = 100;
        if (!JsWindowOf(g_TopFrame) && !JsNewWindowObject(g_TopFrame)) return false;
        VuSetHook(anchor, nullptr, VU_HOOK_INPUT, BoxHook, 0);
        VuStartTimer(anchor, client, 77, 20);
        return true;
    }
    ~Machine() {
        if (anchor) {
            VuStopTimer(anchor, client, 77);
            VuReleaseHook(anchor, nullptr, VU_HOOK_INPUT, BoxHook, 0);
            if (g_TopFrame) JsResetFrame(g_TopFrame);
            if (g_TopFrame) DocEndSession();
            if (client) VuDestroyWindow(client);
            VuTerminate(anchor);
        }
    }
};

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
    Machine machine;
    if (!machine.Start()) {
        fprintf(stderr, "the page view did not start\n");
        return 1;
    }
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
    if (g_boxes)
        printf("\n%d scripts failed with a message box: the figures are not valid\n", g_boxes);
    return 0;
}
