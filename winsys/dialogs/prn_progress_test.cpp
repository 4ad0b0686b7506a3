// The print progress window on the whole window system of a test PC, started
// from the build's drive tree in English (code page 850) and in Japanese
// (code page 932 with Glyph Aid resident): the whole frame is the stored
// picture, title, page text, bar and Cancel button seen, nothing drawn
// outside it, and its paint leaves no block behind.
#include <gtest/gtest.h>

// The test needs the build's drive tree, Glyph Aid and the picture files'
// support linked in (the folder's build file wires them).
#if defined(NIMBRO_DRIVE_C) && defined(NIMBRO_SOURCE_DIR) && \
    __has_include("glyphaid.h") && __has_include("test_png.h")
#include <malloc.h>

#include <string>
#include <vector>

#include "gfx_colour.h"
#include "gfx_draw.h"
#include "gfx_internal.h"
#include "gfx_print.h"
#include "glyphaid.h"
#include "prn_dialogs.h"
#include "test_png.h"
#include "vu_paint.h"
#include "vu_pos.h"
#include "vu_test_system.h"

namespace {

struct Language {
    int32_t code_page;
    const char* country;
    const char* picture;
};
const Language kLanguages[] = {
    {850, "US", "progress_850.png"},
    {932, "JP", "progress_932.png"},
};

// A window under the progress window filling the screen in one colour, so
// that anything drawn outside the frame shows.
int32_t BackProc(VuHandle w, uint32_t msg, uint32_t p1, uint32_t p2) {
    if (msg != VM_PAINT) return VuDefWindowProc(w, msg, p1, p2);
    PresSpace* ps = VuBeginPaint(w, nullptr, nullptr);
    Rect r;
    VuQueryWindowRect(w, &r);
    GfxFillRect(ps, &r, CLR_BLACK);
    VuEndPaint(ps);
    return 0;
}

struct ProgressPicture : ::testing::Test {
    VuSystemPc s;
    VuHandle back = 0;
    PrintJob job{};

    void Boot(const Language& l) {
        s.Start([&](std::string& ini) {
            VuSystemPc::SetKey(ini, "CodePage", std::to_string(l.code_page));
            VuSystemPc::SetKey(ini, "Country", l.country);
            if (l.code_page == 932) {
                ASSERT_NE(GaSetUp(false), 0);
            }
        });
        ASSERT_NE(s.anchor, nullptr);
        VuShowPointer(VU_HWND_DESKTOP, 0);
        VuRegisterClass(s.anchor, VuClassName("ProgressBack"), BackProc, 0, 0);
        Rect screen;
        VuQueryWindowRect(VU_HWND_DESKTOP, &screen);
        back =
            VuCreateWindow(VU_HWND_DESKTOP, VuClassName("ProgressBack"), nullptr, VU_STYLE_VISIBLE,
                           0, 0, screen.right, screen.top, 0, VU_HWND_TOP, 1, nullptr, nullptr);
        ASSERT_NE(back, 0u);
        s.Drain();
    }
    void TearDown() override {
        if (job.progress_window) PrnCloseProgressWindow(&job);
        if (back && s.anchor) VuDestroyWindow(back);
        back = 0;
        s.Stop();
    }

    // The screen's pixels, rows top first.
    static std::vector<uint32_t> Screen(int* w, int* h) {
        std::vector<uint32_t> rgb(1280 * 1024);
        EXPECT_TRUE(PcTestScreen(rgb.data(), w, h));
        rgb.resize((size_t)*w * *h);
        return rgb;
    }
    // The frame's rectangle on the screen, top row from the top.
    static void FrameBox(VuHandle frame, int sh, int* x, int* top, int* cx, int* cy) {
        Point p = {0, 0};
        VuMapWindowPoints(frame, VU_HWND_DESKTOP, &p, 1);
        Rect r;
        VuQueryWindowRect(frame, &r);
        *x = p.x, *cx = r.right, *cy = r.top;
        *top = sh - (p.y + r.top);
    }
};

// The window shows its title, "page 2" and the bar 40 % done above the
// Cancel button, whole and as stored, in English and in Japanese; the rest of
// the screen keeps the window beneath; painting again leaves no region,
// presentation space or heap block behind. PROGRESS_PICTURE_DIR=dir writes
// what it shows there instead, to be looked at and stored.
TEST_F(ProgressPicture, WholeWindowIsTheStoredPicture) {
    for (const Language& l : kLanguages) {
        SCOPED_TRACE(l.code_page);
        Boot(l);
        if (HasFatalFailure()) return;
        ASSERT_EQ(PrnOpenProgressWindow(&job), 1);
        ASSERT_TRUE(job.progress_window);
        const VuHandle frame = VuQueryWindow(job.progress_window, VU_QW_PARENT);
        PrnProgressTell(&job, 2, 40);
        s.Drain();
        // The frame is the active window: its title in the active colours.
        EXPECT_EQ(VuQueryActiveWindow(VU_HWND_DESKTOP), frame);

        // The first paint may fill caches; a second leaves the count of
        // blocks as it found it.
        VuInvalidateRect(frame, nullptr, 1);
        s.Drain();
        const uint32_t gfx = GfxLiveBlocks();
        const size_t heap = mallinfo2().uordblks;
        VuInvalidateRect(frame, nullptr, 1);
        s.Drain();
        EXPECT_EQ(GfxLiveBlocks(), gfx) << "a graphics block outlived the paint";
        EXPECT_EQ(mallinfo2().uordblks, heap) << "a heap block outlived the paint";

        int sw = 0, sh = 0;
        const std::vector<uint32_t> screen = Screen(&sw, &sh);
        int fx = 0, ftop = 0, fcx = 0, fcy = 0;
        FrameBox(frame, sh, &fx, &ftop, &fcx, &fcy);
        EXPECT_EQ(fcx, 360);
        EXPECT_EQ(fcy, 200);
        std::vector<uint32_t> got;
        int outside = 0;
        for (int y = 0; y < sh; y++)
            for (int x = 0; x < sw; x++) {
                const uint32_t px = screen[(size_t)y * sw + x];
                if (x >= fx && x < fx + fcx && y >= ftop && y < ftop + fcy)
                    got.push_back(px);
                else if (px != 0x000000)
                    outside++;
            }
        EXPECT_EQ(outside, 0) << "pixels drawn outside the progress window";

        if (const char* dir = getenv("PROGRESS_PICTURE_DIR")) {
            EXPECT_TRUE(TestWritePng(std::string(dir) + "/" + l.picture, got, fcx, fcy));
        } else {
            const std::string want =
                std::string(NIMBRO_SOURCE_DIR) + "/winsys/dialogs/testdata/" + l.picture;
            std::vector<uint32_t> ref;
            int w = 0, h = 0;
            ASSERT_TRUE(TestReadPng(want, &ref, &w, &h)) << want;
            ASSERT_EQ(w, fcx);
            ASSERT_EQ(h, fcy);
            int bad = 0;
            for (size_t i = 0; i < got.size(); i++)
                if (got[i] != ref[i] && bad++ < 5)
                    ADD_FAILURE() << "(" << i % w << "," << i / w << ") " << std::hex << got[i]
                                  << " stored " << ref[i];
            EXPECT_EQ(bad, 0) << "pixels differ from " << want;
        }
        PrnCloseProgressWindow(&job);
        EXPECT_FALSE(VuIsWindow(s.anchor, frame));
        TearDown();
    }
}

}  // namespace

#else

TEST(ProgressPicture, WholeWindowIsTheStoredPicture) {
    GTEST_SKIP() << "not wired to the drive tree, Glyph Aid and the picture support";
}

#endif
