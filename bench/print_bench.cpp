// Page printing: a document of ours of about ten pages (headings, paragraphs
// in several styles, tables, pictures) printed through BrPrintPage to a
// print file in each printer language (one model of each, print to file,
// raster text; and the Japanese page printers once more with their own
// fonts, text sent as printer text), timed per page and weighed in bytes
// per page. For the PCL-like and the ESC/P-like language, netpbm's pbmtolj
// and pbmtoepson encode the same page bitmaps (our own pages, decoded back
// by the printing tests' decoders onto sheets of A4) in the same run, pairs
// interleaved: their time is the floor of a plain raster encoder, ours
// includes laying the page out for the printer, recording, banding and
// halftoning. pbmtolj takes the pages in one run; pbmtoepson reads one
// picture a run, so it runs once a page. The browser runs in this process
// on a test PC with the ready drive's files; its profiles, the page and the
// print files are on a drive of their own (E:), so that the ready drive is
// never written.
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench_browser.h"
#include "bench_ratio.h"
#include "test_files.h"
#include "br_load.h"
#include "br_main.h"
#include "br_print.h"
#include "br_settings.h"
#include "doc_page.h"
#include "gfx_print.h"
#include "pc/pc.h"
#include "pc/pctest.h"
#include "prn_decode.h"
#include "vu.h"
#include "vu_profile.h"

namespace {

struct Language {
    const char* name;
    int type, dpi;
    PrnLanguage lang;
    const char* netpbm;  // the netpbm encoder of the same language, or null
    int fonts;           // the printer's own fonts on: text sent as printer text
};
const Language kLanguages[] = {
    {"PCL (LaserJet III)", 1, 150, PrnLanguage::Pcl, "pbmtolj", 0},
    {"ESC/P (VP-550)", 9, 180, PrnLanguage::EscP24, "pbmtoepson", 0},
    {"LIPS IV", 0, 150, PrnLanguage::Lips, nullptr, 0},
    {"ESC/Page", 5, 150, PrnLanguage::EscPage, nullptr, 0},
    {"ZEK Pagewriter", 4, 240, PrnLanguage::MakerPage, nullptr, 0},
    {"ZEK Dotwriter", 7, 180, PrnLanguage::MakerDot, nullptr, 0},
    {"ZEK Kanji Dot", 8, 180, PrnLanguage::MakerKanji, nullptr, 0},
    // The Japanese page printers with their own fonts.
    {"LIPS IV, fonts", 0, 150, PrnLanguage::Lips, nullptr, 1},
    {"ESC/Page, fonts", 5, 150, PrnLanguage::EscPage, nullptr, 1},
    {"PCL5 J, fonts", 3, 150, PrnLanguage::Pcl, nullptr, 1},
};
constexpr int kLanguageCount = (int)(sizeof kLanguages / sizeof kLanguages[0]);

std::string g_dir;  // drive E:
struct Figures {
    int pages = 0;
    size_t bytes = 0;
    std::string pbm;                 // the pages, one PBM after the other
    std::vector<std::string> files;  // the same pages, a file each
};
Figures g_figures[kLanguageCount];
size_t g_netpbm_bytes[kLanguageCount];

// The page: sections of headings, paragraphs with bold, fixed-pitch and
// larger words, a table every third section and a picture every fourth.
std::string MakePage(int sections) {
    static const char* words[] = {"the",   "printer", "draws", "pages", "of",     "text",
                                  "with",  "tables",  "and",   "small", "images", "while",
                                  "bands", "of",      "ink",   "reach", "paper",  "slowly"};
    unsigned n = 7;
    auto word = [&] { return words[(n = n * 1103515245u + 12345u) >> 16 & 15]; };
    std::string s = "<html><head><title>Ten pages</title></head><body>\n";
    for (int k = 0; k < sections; k++) {
        s += "<h2>Section " + std::to_string(k + 1) + "</h2>\n<p>";
        for (int w = 0; w < 90; w++) {
            if (w % 19 == 4)
                s += std::string("<b>") + word() + "</b> ";
            else if (w % 23 == 9)
                s += std::string("<tt>") + word() + "</tt> ";
            else if (w % 29 == 13)
                s += std::string("<font size=+2>") + word() + "</font> ";
            else
                s += std::string(word()) + " ";
        }
        s += "</p>\n";
        if (k % 3 == 1) s += BenchPageTable(word);
        if (k % 4 == 2) s += "<p><img src=\"PICTURE.GIF\" width=160 height=80> a picture\n";
    }
    return s + "</body></html>\n";
}

// The print file the bench's print-file "dialog" names.
int ChooseFile(const char*, const char*, char* buf, uint32_t size) {
    if (size < 12) return 0;
    strcpy(buf, "E:\\OUT.PRN");
    return 1;
}

void UsePrinter(const Language& l) {
    char text[16];
    snprintf(text, sizeof text, "%d", l.type);
    VuWriteProfileString(VU_USER_PROFILE, "PLEX_PRINTER_DRIVER", "PrinterID", text);
    snprintf(text, sizeof text, "%d", l.dpi);
    VuWriteProfileString(VU_USER_PROFILE, "PLEX_PRINTER_DRIVER", "DPI", text);
    VuWriteProfileString(VU_USER_PROFILE, "PLEX_PRINTER_DRIVER", "OutlineFont",
                         l.fonts ? "1" : "0");
    VuWriteProfileString(VU_USER_PROFILE, "PLEX_PRINTER_DRIVER", "Port", "0");
}

// Pages first to last of the document to E:\OUT.PRN; the pages printed
// (0 when nothing was written).
int Print(int32_t first, int32_t last) {
    unlink((g_dir + "/OUT.PRN").c_str());
    BrListPrinters(0);
    g_BrPrint.firstPage = first;
    g_BrPrint.lastPage = last;
    BrPrintPage(g_BrMain.frame, g_TopFrame);
    if (access((g_dir + "/OUT.PRN").c_str(), R_OK) != 0) return 0;
    return g_BrPrint.page - first;
}

// The document printed whole in each language, and its pages one at a
// time, decoded into the pictures netpbm encodes.
bool Measure(void) {
    for (int i = 0; i < kLanguageCount; i++) {
        const Language& l = kLanguages[i];
        Figures& fig = g_figures[i];
        UsePrinter(l);
        fig.pages = Print(1, 9999);
        fig.bytes = TestReadFile(g_dir + "/OUT.PRN").size();
        if (fig.pages <= 0 || !fig.bytes) {
            fprintf(stderr, "%s: nothing printed\n", l.name);
            return false;
        }
        if (!l.netpbm) continue;
        for (int p = 1; p <= fig.pages; p++) {
            if (Print(p, p) != 1) {
                fprintf(stderr, "%s: page %d not printed alone\n", l.name, p);
                return false;
            }
            const std::string out = TestReadFile(g_dir + "/OUT.PRN");
            // A whole sheet of A4 at the printer's resolution: the printers
            // place the printable area inside their margins.
            PrnPicture pic;
            pic.Make(210 * l.dpi * 10 / 254, 297 * l.dpi * 10 / 254);
            std::string err;
            if (!PrnDecode(l.lang, std::vector<uint8_t>(out.begin(), out.end()), &pic, &err)) {
                fprintf(stderr, "%s: page %d does not decode: %s\n", l.name, p, err.c_str());
                return false;
            }
            std::string pbm = "P4\n" + std::to_string(pic.w) + " " + std::to_string(pic.h) + "\n";
            const size_t row = ((size_t)pic.w + 7) / 8;
            for (int32_t y = 0; y < pic.h; y++) {
                std::string bits(row, '\0');
                for (int32_t x = 0; x < pic.w; x++)
                    if (pic.At(x, y)) bits[(size_t)x / 8] |= (char)(0x80 >> (x % 8));
                pbm += bits;
            }
            fig.pbm += pbm;
            const std::string file =
                g_dir + "/page" + std::to_string(i) + "-" + std::to_string(p) + ".pbm";
            if (!TestWriteFile(file, pbm)) return false;
            fig.files.push_back(file);
        }
        if (!TestWriteFile(g_dir + "/pages-" + std::to_string(i) + ".pbm", fig.pbm)) return false;
    }
    return true;
}

void BM_Print(benchmark::State& state) {
    const int i = (int)state.range(0);
    const Language& l = kLanguages[i];
    state.SetLabel(l.name);
    UsePrinter(l);
    for (auto _ : state)
        if (Print(1, 9999) != g_figures[i].pages) state.SkipWithError("the print changed");
    state.counters["pages"] = g_figures[i].pages;
    state.counters["bytes_per_page"] = (double)g_figures[i].bytes / g_figures[i].pages;
}
BENCHMARK(BM_Print)->DenseRange(0, kLanguageCount - 1)->Unit(benchmark::kMillisecond);

// The same pages through netpbm's encoder of the language.
void BM_Netpbm(benchmark::State& state) {
    const int i = (int)state.range(0);
    const Language& l = kLanguages[i];
    state.SetLabel(l.netpbm);
    std::string cmd;
    if (l.lang == PrnLanguage::Pcl) {
        cmd = "pbmtolj -resolution " + std::to_string(l.dpi) + " " + g_dir + "/pages-" +
              std::to_string(i) + ".pbm > " + g_dir + "/netpbm.prn";
    } else {
        cmd = "(";
        for (const std::string& f : g_figures[i].files)
            cmd += "pbmtoepson -protocol=escp " + f + ";";
        cmd += ") > " + g_dir + "/netpbm.prn";
    }
    for (auto _ : state)
        if (system(cmd.c_str()) != 0) state.SkipWithError("netpbm failed");
    g_netpbm_bytes[i] = TestReadFile(g_dir + "/netpbm.prn").size();
    state.counters["pages"] = g_figures[i].pages;
    state.counters["bytes_per_page"] = (double)g_netpbm_bytes[i] / g_figures[i].pages;
}
BENCHMARK(BM_Netpbm)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// E: holds the profiles (copies of the ready drive's), the page and its
// picture; the browser starts on the page.
std::unique_ptr<PcTestMachine> StartBrowser(void) {
    const std::string nimbro = std::string(NIMBRO_PC_DIR) + "/C/NIMBRO";
    std::string mvu = TestReadFile(nimbro + "/MICROVU.INI");
    std::string lw = TestReadFile(nimbro + "/DATA/NIMBRO.INI");
    const std::string gif =
        TestReadFile(std::string(NIMBRO_SOURCE_DIR) + "/data/browser/html/nimbro.gif");
    if (mvu.empty() || lw.empty() || gif.empty() || !TestWriteFile(g_dir + "/MICROVU.INI", mvu) ||
        !TestWriteFile(g_dir + "/NIMBRO.INI", lw) || !TestWriteFile(g_dir + "/PICTURE.GIF", gif) ||
        !TestWriteFile(g_dir + "/PAGE.HTM", MakePage(110))) {
        fprintf(stderr, "the drive's files could not be made\n");
        return nullptr;
    }
    static const std::string env =
        std::string("LW_INI=E:\\NIMBRO.INI") + '\0' + "MVU_INI=E:\\MICROVU.INI" + '\0' + '\0';
    PcTestConfig cfg{};
    cfg.drives[2] = NIMBRO_PC_DIR "/C";
    cfg.drives[4] = g_dir.c_str();
    cfg.environment = env.data();
    auto pc = std::make_unique<PcTestMachine>(&cfg);
    if (!pc->ok || !BrStartProgram("file:///E:\\PAGE.HTM")) {
        fprintf(stderr, "the browser did not start\n");
        return nullptr;
    }
    MessageRec m;
    for (int k = 0; k < 20000 && VuPeekMessage(g_BrMain.anchor, &m, 0, 0, 0, 1); k++)
        VuDispatchMessage(g_BrMain.anchor, &m);
    if (!g_TopFrame || g_TopFrame->documentHeight <= 0) {
        fprintf(stderr, "the page did not load\n");
        return nullptr;
    }
    return pc;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    if (!BenchInitialize(args)) return 1;
    char dir[] = "/tmp/printbench-XXXXXX";
    if (!mkdtemp(dir)) return 1;
    g_dir = dir;
    auto pc = StartBrowser();
    if (!pc) return 1;
    // The print-file dialog answered at once; the header and footer on.
    PrnUiLinks ui = g_prn_ui;
    ui.file_dialog = ChooseFile;
    PrnInstallUi(&ui);
    g_SettingFlags1 |= SF1_PRINTURL | SF1_PRINTPAGE;
    if (!Measure()) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto t = [&](const char* name, int i) {
        return reporter.Time(std::string(name) + "/" + std::to_string(i));
    };
    printf(
        "\nPrinting the document to a print file (header and footer on; \"fonts\": the "
        "printer's own fonts):\n");
    for (int i = 0; i < kLanguageCount; i++) {
        const Figures& f = g_figures[i];
        printf("  %-20s %3d dpi %2d pages  %7.1f ms a page  %8.0f bytes a page\n",
               kLanguages[i].name, kLanguages[i].dpi, f.pages, t("BM_Print", i) / f.pages,
               (double)f.bytes / f.pages);
    }
    printf("\nBeside netpbm encoding the same page bitmaps (ours / netpbm):\n");
    for (int i = 0; i < kLanguageCount; i++) {
        if (!kLanguages[i].netpbm || t("BM_Netpbm", i) <= 0) continue;
        const Figures& f = g_figures[i];
        printf(
            "  %-20s ours %7.1f ms and %8.0f bytes a page, %-10s %7.1f ms and %8.0f bytes a "
            "page, time ratio %.2f\n",
            kLanguages[i].name, t("BM_Print", i) / f.pages, (double)f.bytes / f.pages,
            kLanguages[i].netpbm, t("BM_Netpbm", i) / f.pages, (double)g_netpbm_bytes[i] / f.pages,
            t("BM_Print", i) / t("BM_Netpbm", i));
    }
    PrnResetUi();
    BrEndProgram();
    pc.reset();
    system((std::string("rm -rf ") + dir).c_str());
    return 0;
}
