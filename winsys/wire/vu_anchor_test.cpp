// Start-up and shut-down on a test PC: the display chosen by the profile,
// system values and colours, control metrics, the system classes with the
// input method's window, the desktop with and without wallpaper, reference
// counting, and what shut-down (and a failed start-up) gives back.
#include <gtest/gtest.h>
#include <pc/pc.h>
#include <pc/pctest.h>
#include <pc/pctest_files.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "font.h"
#include "gfx_driver.h"
#include "gfx_internal.h"
#include "gfx_print.h"
#include "ime.h"
#include "vu.h"
#include "vu_core_internal.h"
#include "vu_test_res.h"
#include "vu_mouse_internal.h"
#include "vu_test_system.h"
#include "vu_test_value.h"

namespace {

// A 1-bit BMP file: w x h dots, black and white, dot (x, y) (from the
// bottom row) white when white(x, y).
template <class F>
std::string Bmp1(int w, int h, F white) {
    uint32_t stride = (uint32_t)((w + 31) / 32 * 4);
    std::string bits;
    for (int y = 0; y < h; y++) {
        std::string row(stride, '\0');
        for (int x = 0; x < w; x++)
            if (white(x, y)) row[(size_t)x / 8] = (char)(row[(size_t)x / 8] | (0x80 >> (x % 8)));
        bits += row;
    }
    std::string info;
    VuTestPut32(info, 40);
    VuTestPut32(info, (uint32_t)w);
    VuTestPut32(info, (uint32_t)h);
    VuTestPut16(info, 1);
    VuTestPut16(info, 1);
    for (int i = 0; i < 6; i++) VuTestPut32(info, 0);
    std::string colours;
    VuTestPut32(colours, 0x000000);
    VuTestPut32(colours, 0xFFFFFF);
    std::string file = "BM";
    VuTestPut32(file, (uint32_t)(14 + info.size() + colours.size() + bits.size()));
    VuTestPut32(file, 0);
    VuTestPut32(file, (uint32_t)(14 + info.size() + colours.size()));
    return file + info + colours + bits;
}

// A resource module with the queues' accelerator table (one entry) and an
// empty string table block.
std::string Module() {
    std::string accel;
    for (uint32_t v : {1u, 850u, 1u, (uint32_t)'q', 100u}) VuTestPut16(accel, v);
    std::string strings(2 + 16, '\0');
    return VuTestResource(8, 1, accel) + VuTestResource(5, 1, strings);
}

uint32_t VideoMode() {
    PcRegs r = {};
    r.eax = 0x0F00;
    PcInt86(0x10, &r);
    return r.eax & 0x7F;
}

uint32_t PmVector(uint8_t intno) {
    PcRegs r = {};
    r.eax = 0x0204;
    r.ebx = intno;
    PcInt86(0x31, &r);
    return r.edx;
}

// Delivers the pending paint messages (the desktop's first).
void Paint(AnchorBlock* a) {
    MessageRec m;
    for (int n = 0; n < 1000 && VuPeekMessage(a, &m, 0, VM_PAINT, VM_PAINT, 1); n++)
        VuDispatchMessage(a, &m);
}

std::vector<uint32_t> Screen(int* w, int* h) {
    std::vector<uint32_t> rgb(1280 * 1024);
    PcTestScreen(rgb.data(), w, h);
    return rgb;
}

struct Startup : ::testing::Test {
    PcTestMachine pc;
    std::string c;
    void SetUp() override {
        ASSERT_TRUE(pc.ok);
        c = PcTestDrivePath(2);
        PcTestWriteFile(c + "/MVU.RES", Module());
        g_vu.seams.buildFontTable = [] { return 1; };  // no font files on this drive
        Ini("");
    }
    void TearDown() override {
        while (g_vu.initCount > 0) VuTerminate(g_vu.anchor);
        VuCoreSeams none = {};
        g_vu.seams = none;
    }
    void Ini(const std::string& panel) {
        PcTestWriteFile(c + "/MICROVU.INI", "[VU_ControlPanel]\r\n" + panel);
    }
};

}  // namespace

TEST_F(Startup, EachDisplaySettingOpensItsDriverAndShutDownGivesTextMode) {
    struct Case {
        const char* panel;
        int32_t id, cx, cy, bits;
        uint32_t mode;  // 0: not checked
    } cases[] = {
        {"", DispDriverId('V', 'G'), 640, 480, 4, 0x12},
        {"VideoDriver=VGA\r\ncxScreen=800\r\ncyScreen=600\r\n", DispDriverId('V', 'G'), 640, 480, 4,
         0x12},
        {"VideoDriver=VESA\r\nBitsPerPixel=8\r\n", DispDriverId('V', 'E'), 640, 480, 8, 0},
        {"VideoDriver=VESA\r\nBitsPerPixel=8\r\ncxScreen=800\r\ncyScreen=600\r\n",
         DispDriverId('V', 'E'), 800, 600, 8, 0},
        {"VideoDriver=XY\r\n", DispDriverId('X', 'Y'), 640, 480, 4, 0x12},  // falls back to VGA
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.panel);
        Ini(k.panel);
        AnchorBlock* a = VuInitialize(0);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(g_display_config.driver_id, k.id);
        EXPECT_EQ(g_display_config.bits_per_pixel, k.bits);
        EXPECT_EQ(VuQuerySysValue(a, 20), k.cx);
        EXPECT_EQ(VuQuerySysValue(a, 21), k.cy);
        EXPECT_EQ(V(g_vu.desktop->cx), k.cx);
        // The mouse covers the screen the driver shows.
        EXPECT_EQ(V(g_mouse.rec.screenWidth), k.cx);
        EXPECT_EQ(V(g_mouse.rec.screenHeight), k.cy);
        if (k.mode) {
            EXPECT_EQ(VideoMode(), k.mode);
        }
        EXPECT_EQ(VuTerminate(a), 1);
        EXPECT_EQ(VideoMode(), 3u);
    }
}

TEST_F(Startup, SystemValuesColoursAndMetrics) {
    AnchorBlock* a = VuInitialize(0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(VuQuerySysValue(a, 1), 500);
    EXPECT_EQ(VuQuerySysValue(a, 30), 22);
    // The test PC has a two-button mouse driver: the pointer shows.
    EXPECT_EQ(VuQuerySysValue(a, 43), 2);
    EXPECT_EQ(VuQuerySysValue(a, 44), 0);
    EXPECT_EQ(VuQuerySysValue(a, 48), 1);
    EXPECT_EQ(VuQuerySysValue(a, 99), 0);
    EXPECT_EQ(VuSetSysValue(a, 99, 7), 0);
    EXPECT_EQ(g_vu.sysValues[99], 0);
    EXPECT_EQ(VuSetSysValue(a, 98, 7), 1);
    EXPECT_EQ(VuQuerySysValue(a, 98), 7);
    // Colours in the driver's palette: teal, navy, white, ...
    EXPECT_EQ(DispIndexToRgb(g_vu.sysColourIndex[0]), 0x008080u);
    EXPECT_EQ(DispIndexToRgb(g_vu.sysColourIndex[1]), 0x000080u);
    EXPECT_EQ(DispIndexToRgb(g_vu.sysColourIndex[2]), 0xFFFFFFu);
    EXPECT_EQ(DispIndexToRgb(g_vu.sysColourIndex[7]), 0x000000u);
    // Without font files the system font is taken as 8 x 16 dots.
    EXPECT_EQ(g_vu.metrics.charWidth, 8);
    EXPECT_EQ(g_vu.metrics.lineHeight, 16);
    EXPECT_EQ(g_vu.metrics.sysValues[0], 1);     // value 26
    EXPECT_EQ(g_vu.metrics.sysValues[8], 22);    // value 30
    EXPECT_EQ(g_vu.metrics.sysValues[14], 640);  // value 20
    EXPECT_EQ(VuTerminate(a), 1);
}

// Started as a program starts it, from the build's modules and fonts: the
// control metrics, and with them dialog units, are those of the system font
// as GfxQueryFontMetrics reports it on a memory device context (the average
// width raised to (9 E + 11) / 22 when it is less than 9 E / 22).
TEST(StartupWithModules, ControlMetricsAreTheSystemFonts) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> keys;
    } cases[] = {
        {"shipped profile", {}},
        {"code page 850", {{"CodePage", "850"}, {"Country", "US"}}},
        {"another default font",
         {{"CodePage", "850"}, {"Country", "US"}, {"DefFontName", "Helv"}, {"DefFontSize", "13"}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        VuSystemPc s;
        s.Start([&](std::string& ini) {
            for (auto& kv : k.keys) VuSystemPc::SetKey(ini, kv.first, kv.second);
        });
        ASSERT_NE(s.anchor, nullptr);
        DeviceContext* dc = GfxOpenDeviceContext(s.anchor, DC_MEMORY, 0, 0, nullptr, nullptr);
        ASSERT_NE(dc, nullptr);
        PresSpace* ps = GfxCreatePresSpace(s.anchor, dc);
        ASSERT_NE(ps, nullptr);
        FontMetrics m;
        ASSERT_EQ(GfxQueryFontMetrics(ps, (int32_t)sizeof m, &m), 1);
        GfxDestroyPresSpace(ps);
        GfxCloseDeviceContext(dc);
        int32_t e = m.cell_height, a = m.avg_width;
        if (a < e * 9 / 22) a = (e * 9 + 11) / 22;
        EXPECT_EQ(g_vu.metrics.charWidth, a);
        EXPECT_EQ(g_vu.metrics.lineHeight, e);
        EXPECT_EQ(g_vu.metrics.externalLeading, m.external_leading);
        // Dialog units: four to the average width, eight to the line height.
        Point p[2] = {{4, 8}, {41, 83}};
        EXPECT_EQ(VuMapDialogPoints(s.anchor, p, 2, 1), 1);
        EXPECT_EQ(p[0].x, a);
        EXPECT_EQ(p[0].y, e);
        EXPECT_EQ(p[1].x, 41 * a / 4);
        EXPECT_EQ(p[1].y, 83 * e / 8);
    }
}

TEST_F(Startup, SystemClassesAndTheInputMethodsWindow) {
    AnchorBlock* a = VuInitialize(0);
    ASSERT_NE(a, nullptr);
    ClassInfo info;
    ASSERT_EQ(VuQueryClassInfo(a, VuClassId(80), &info), 1);
    EXPECT_EQ(info.style, 0x2A000014u);
    EXPECT_EQ(info.dataBytes, 4);
    EXPECT_EQ(info.proc, ImeWindowProc);
    ASSERT_EQ(VuQueryClassInfo(a, VuClassId(32766), &info), 1);
    EXPECT_EQ(info.proc, VuDesktopProc);
    EXPECT_EQ(info.style, 16u);
    ASSERT_NE(g_vu.imeWindow, nullptr);
    EXPECT_EQ(V(g_vu.imeWindow->parent), g_vu.objectWindow);
    EXPECT_NE(ImeQueryWindowData(g_vu.imeWindow->handle), nullptr);
    EXPECT_EQ(V(g_vu.desktop->handle), 0x80000001u);
    EXPECT_EQ(V(g_vu.objectWindow->handle), 0x80000002u);
    EXPECT_EQ(VuTerminate(a), 1);

    // An input method that cannot make its state: start-up goes on without
    // its window.
    VuCoreSeams seams = {};
    seams.imeWindowProc = [](VuHandle w, uint32_t m, uint32_t p1, uint32_t p2) -> int32_t {
        return m == VM_CREATE ? 1 : VuDefWindowProc(w, m, p1, p2);
    };
    VuInstallSeams(&seams);
    a = VuInitialize(0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(g_vu.imeWindow, nullptr);
    EXPECT_EQ(VuTerminate(a), 1);
}

TEST_F(Startup, PointerSetAndMessageModule) {
    PcTestWriteFile(c + "/MVU850US.RES", Module());
    struct Case {
        const char* panel;
        uint16_t arrow;
    } cases[] = {
        {"PointerSet=White\r\nCountry=USA\r\n", 101}, {"PointerSet=white\r\n", 1}, {"", 1}};
    for (const Case& k : cases) {
        Ini(k.panel);
        AnchorBlock* a = VuInitialize(0);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(g_vu.pointerResource[1], k.arrow) << k.panel;
        EXPECT_EQ(g_vu.pointerResource[4], 4);
        EXPECT_NE(g_vu.messageModule, nullptr) << k.panel;  // "MVU850US" from "USA"
        VuTerminate(a);
    }
}

// Two uses share one anchor; only the last VuTerminate takes the system
// down and gives back the vectors (earlier ones leave them while graphics
// mode lives). The anchor is a token: any value stands for it.
TEST_F(Startup, ReferenceCountingAndVectors) {
    uint32_t before = PmVector(0x1B);
    AnchorBlock* a = VuInitialize(0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(VuInitialize(1), nullptr);
    EXPECT_EQ(VuInitialize(0), a);
    AnchorBlock other{};
    EXPECT_EQ(VuTerminate(&other), 1);
    EXPECT_EQ(g_vu.initCount, 1);
    EXPECT_NE(g_vu.desktop, nullptr);
    EXPECT_NE(PmVector(0x1B), before);
    EXPECT_EQ(VideoMode(), 0x12u);
    EXPECT_EQ(VuTerminate(nullptr), 1);
    EXPECT_EQ(g_vu.initCount, 0);
    EXPECT_EQ(PmVector(0x1B), before);
    EXPECT_EQ(VideoMode(), 3u);
    EXPECT_EQ(VuTerminate(a), 0);
}

// A start-up that fails (a driver that cannot open) is undone: text mode,
// the vectors, the transfer buffer; a later start-up begins afresh.
TEST_F(Startup, FailedStartUpIsUndone) {
    uint32_t before = PmVector(0x23);
    Ini("VideoDriver=KVA\r\n");
    EXPECT_EQ(VuInitialize(0), nullptr);
    EXPECT_EQ(g_vu.initCount, 0);
    EXPECT_EQ(g_vu.anchor, nullptr);
    EXPECT_EQ(PmVector(0x23), before);
    EXPECT_EQ(VuTransferBufferSegment(), 0);
    EXPECT_EQ(VideoMode(), 3u);
    EXPECT_EQ(VuInitialize(0), nullptr);  // never an anchor that was not made
    Ini("");
    AnchorBlock* a = VuInitialize(0);
    ASSERT_NE(a, nullptr);
    EXPECT_NE(g_vu.desktop, nullptr);
    EXPECT_EQ(VuTerminate(a), 1);
}

// Shut-down gives back every block of the graphics engine start-up took
// (regions, device contexts, presentation spaces, bitmaps).
TEST_F(Startup, ShutDownFreesWhatStartUpTook) {
    PcTestWriteFile(c + "/TILE.BMP", Bmp1(8, 4, [](int x, int) { return x < 4; }));
    Ini("WallPaper=C:\\TILE.BMP\r\n");
    uint32_t before = GfxLiveBlocks();
    AnchorBlock* a = VuInitialize(0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(g_vu.wallpaper, nullptr);
    Paint(a);
    QueueRec* q = VuCreateQueue(a, 10);
    VuHandle w = VuCreateWindow(1, VuClassId(32765), "", VU_STYLE_VISIBLE, 10, 10, 50, 50, 0,
                                VU_HWND_TOP, 0, 0, 0);
    ASSERT_NE(w, 0u);
    VuGetPresSpace(w);  // goes with the window
    VuInvalidateRect(w, nullptr, 0);
    VuDestroyQueue(q);
    EXPECT_GT(GfxLiveBlocks(), before);
    EXPECT_EQ(VuTerminate(a), 1);
    EXPECT_EQ(GfxLiveBlocks(), before);
}

// The graphics engine runs out of memory at every point of start-up in
// turn (and stays out): start-up either fails and is undone, or goes on
// with less; either way shut-down leaves nothing behind and text mode.
TEST_F(Startup, OutOfMemoryAtEveryPointLeavesNothingBehind) {
    PcTestWriteFile(c + "/TILE.BMP", Bmp1(8, 4, [](int x, int) { return x < 4; }));
    Ini("WallPaper=C:\\TILE.BMP\r\n");
    uint32_t before = GfxLiveBlocks(), vector = PmVector(0x24);
    int failed = 0;
    for (uint32_t n = 1; n <= 150; n++) {
        SCOPED_TRACE(n);
        GfxFailAllocAfter(n);
        AnchorBlock* a = VuInitialize(0);
        if (a) {
            Paint(a);
            EXPECT_EQ(VuTerminate(a), 1);
        } else {
            failed++;
            EXPECT_EQ(g_vu.initCount, 0);
        }
        GfxFailAllocAfter(0);
        ASSERT_EQ(GfxLiveBlocks(), before);
        ASSERT_EQ(VideoMode(), 3u);
        ASSERT_EQ(PmVector(0x24), vector);
    }
    EXPECT_GT(failed, 0);
}

TEST_F(Startup, DesktopWithAndWithoutWallpaper) {
    // An 8 x 4 tile: white in its left half, black in its right half, with
    // a white bottom row.
    PcTestWriteFile(c + "/TILE.BMP", Bmp1(8, 4, [](int x, int y) { return x < 4 || y == 0; }));
    Ini("WallPaper=C:\\TILE.BMP\r\n");
    AnchorBlock* a = VuInitialize(0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(g_vu.wallpaper, nullptr);
    Paint(a);
    int w = 0, h = 0;
    std::vector<uint32_t> rgb = Screen(&w, &h);
    ASSERT_EQ(w, 640);
    ASSERT_EQ(h, 480);
    int wrong = 0;
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++) {
            int ty = y % 4, tx = x % 8;  // tiles from the lower-left corner
            uint32_t want = (tx < 4 || ty == 0) ? 0xFFFFFF : 0x000000;
            wrong += (rgb[(size_t)(479 - y) * 640 + x] & 0xFFFFFF) != want;
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(VuTerminate(a), 1);

    // No wallpaper, a file that is no bitmap, a bitmap whose bits run past
    // the end: the desktop is one colour.
    std::string cut = Bmp1(8, 4, [](int, int) { return true; });
    cut.resize(cut.size() - 4);
    PcTestWriteFile(c + "/CUT.BMP", cut);
    PcTestWriteFile(c + "/TEXT.BMP", "XM not a bitmap at all, not at all");
    for (const char* panel : {"", "WallPaper=C:\\TEXT.BMP\r\n", "WallPaper=C:\\CUT.BMP\r\n",
                              "WallPaper=C:\\NONE.BMP\r\n"}) {
        SCOPED_TRACE(panel);
        Ini(panel);
        a = VuInitialize(0);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(g_vu.wallpaper, nullptr);
        Paint(a);
        rgb = Screen(&w, &h);
        int other = 0;
        for (int i = 0; i < w * h; i++) other += rgb[(size_t)i] != rgb[0];
        EXPECT_EQ(other, 0);
        EXPECT_EQ(VuTerminate(a), 1);
    }
}

// A profile that cannot be written at shut-down is not carried into the
// next start-up: that one reads the file again.
TEST_F(Startup, UnwritableProfileDoesNotOutliveShutDown) {
    AnchorBlock* a = VuInitialize(0);
    ASSERT_NE(a, nullptr);
    VuWriteProfileString(VU_USER_PROFILE, "S", "K", "v");
    // A directory where the temporary file must go: the save fails.
    mkdir((c + "/MICROVU.#IN").c_str(), 0755);
    EXPECT_EQ(VuTerminate(a), 1);
    EXPECT_EQ(g_vuUserProfile, nullptr);
    rmdir((c + "/MICROVU.#IN").c_str());
    a = VuInitialize(0);
    ASSERT_NE(a, nullptr);
    char buf[8];
    EXPECT_EQ(VuQueryProfileString(VU_USER_PROFILE, "S", "K", "none", buf, sizeof buf), 5u);
    VuTerminate(a);
}

// A layer that installs its seams before start-up keeps them: start-up wires
// only what is still empty, and the install call takes only what a record
// provides.
TEST_F(Startup, SeamsInstalledFirstAreKept) {
    static int registered, ime;
    registered = ime = 0;
    VuCoreSeams first = {};
    first.registerControlClasses = [] {
        registered++;
        return 1;
    };
    first.imeWindowProc = [](VuHandle w, uint32_t m, uint32_t p1, uint32_t p2) -> int32_t {
        if (m == VM_CREATE) ime++;
        return VuDefWindowProc(w, m, p1, p2);
    };
    VuInstallSeams(&first);
    VuCoreSeams second = {};  // provides nothing: takes nothing away
    VuInstallSeams(&second);
    AnchorBlock* a = VuInitialize(0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(registered, 1);
    EXPECT_EQ(ime, 1);
    EXPECT_EQ(VuTerminate(a), 1);
    a = VuInitialize(0);  // and across start-ups
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(registered, 2);
    EXPECT_EQ(VuTerminate(a), 1);
}

// Start-up from the sample profile loads its printer list and wires the
// printer port buffer; shut-down frees the list.
TEST_F(Startup, SampleProfileLoadsThePrinterListAndShutDownFreesIt) {
    std::string src(__FILE__);
    FILE* f = fopen((src.substr(0, src.rfind('/')) + "/../../data/mvu/MICROVU.INI").c_str(), "rb");
    ASSERT_TRUE(f);
    std::string ini;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;) ini.append(buf, n);
    fclose(f);
    // A DOS text file, as the install writes it.
    std::string dos;
    for (char ch : ini) dos += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    PcTestWriteFile(c + "/MICROVU.INI", dos);
    mkdir((c + "/NIMBRO").c_str(), 0755);
    PcTestWriteFile(c + "/NIMBRO/MVU.RES", Module());
    ASSERT_EQ(PrnPrinterCount(), 0u);
    AnchorBlock* a = VuInitialize(0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(PrnPrinterCount(), 1u);
    EXPECT_NE(PrnFindPrinter("PLEX"), nullptr);
    EXPECT_EQ(g_vu.seams.allocPortBuffer, PrnAllocPortBuffer);
    EXPECT_EQ(g_vu.seams.freePortBuffer, PrnFreePortBuffer);
    EXPECT_EQ(VuTerminate(a), 1);
    EXPECT_EQ(PrnPrinterCount(), 0u);
    EXPECT_EQ(PrnFindPrinter("PLEX"), nullptr);
}
