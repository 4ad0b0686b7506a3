// A viewer page laid out for the printer: the viewer element scaled by the
// printer's resolution, and its screen size and the page's picture given
// back afterwards.
#include <string.h>

#include <string>
#include <vector>

#include "br_font.h"
#include "br_print.h"
#include "br_print_space_fixture.h"
#include "doc_layout.h"
#include "doc_page.h"
#include "font.h"
#include "gfx_dc.h"
#include "rdv_fixture.h"

// The network stub of a local network: the dial-up disconnect only hangs up.
const int g_StubDialUp = 0;

namespace {

using RdvPrint = RdvTest;

TEST_F(RdvPrint, TheViewerScaledForThePrinterAndItsScreenSizeBack) {
    RdvScenario s;
    s.width = 96;
    s.height = 64;
    s.updates = {std::string("\x93\x00\x00\x00\x60\x40\x00", 7)};
    Scenario(s);
    ASSERT_EQ(Navigate(ViewerPage("<p>before</p>" + Applet({{"Keyboard", "ZEK"}}))), LOAD_DONE);
    ASSERT_TRUE(DocViewerActive(g_TopFrame));
    ASSERT_TRUE(Show(1));
    v.s.Drain();
    ViewerElement* e = Viewer();
    ASSERT_NE(e, nullptr);
    const int32_t w = e->width, h = e->height;
    ASSERT_GT(w, 0);
    ASSERT_GT(h, 0);
    const auto picture = [&] {
        VuInvalidateRect(v.client, nullptr, 1);
        v.s.Drain();
        int pw = 0, ph = 0;
        return v.Shot(g_TopFrame->pageWindow, &pw, &ph);
    };
    const std::vector<uint32_t> before = picture();

    // The profile's printer: ESC/P at 180 dpi, set up as page printing does.
    DeviceContext* dc = nullptr;
    PresSpace* ps = nullptr;
    OpenPrintSpace(v.s.anchor, 180, &dc, &ps);
    if (HasFatalFailure()) return;
    BrScaleLayout(ps, g_TopFrame);
    EXPECT_EQ(+e->width, w * 180 / 100);
    EXPECT_EQ(+e->height, h * 180 / 100);
    BrDeletePrinterFonts(ps);
    GfxDestroyPresSpace(ps);
    GfxCloseDeviceContext(dc);

    // Back on the screen, laid out again as page printing does.
    RestoreScreenLayout();
    if (HasFatalFailure()) return;
    EXPECT_EQ(+e->width, w);
    EXPECT_EQ(+e->height, h);
    EXPECT_TRUE(DocViewerActive(g_TopFrame));
    EXPECT_TRUE(picture() == before);
}

}  // namespace
