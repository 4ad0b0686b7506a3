// The remote screen in the page: the fixed palette, the changed part of the
// screen copied to the element's place (also on a scrolled page), and the
// last screen painted after the end.
#include <string>
#include <vector>

#include "doc_layout.h"
#include "gfx_bitmap.h"
#include "gfx_driver.h"
#include "gfx_internal.h"
#include "rdv_fixture.h"
#include "test_picture.h"

const int g_StubDialUp = 0;

namespace {

using ViewerPaint = RdvTest;

// The palette as its description gives it, written out here on its own:
// (blue, green, red) of each entry.
struct Colour {
    int b, g, r;
    bool operator==(const Colour&) const = default;
};
Colour Described(int i) {
    static const int greys[32] = {8,   15,  23,  31,  39,  46,  124, 139, 70,  77,  85,
                                  93,  100, 108, 116, 155, 131, 62,  147, 54,  162, 170,
                                  178, 185, 193, 204, 209, 216, 224, 232, 240, 247};
    if (112 <= i && i <= 143) return {greys[i - 112], greys[i - 112], greys[i - 112]};
    if (i == 182) return {170, 182, 170};
    if (i == 255) return {255, 255, 255};
    static const int blue[8] = {0, 43, 85, 128, 128, 255, 213, 170};
    static const int green[8] = {0, 36, 73, 109, 146, 255, 219, 182};
    static const int red[4] = {0, 85, 255, 170};
    return {blue[i / 32], green[i / 4 % 8], red[i % 4]};
}

TEST(ViewerPalette, EveryEntryIsTheDescribedColour) {
    // A few worked by hand from the rules.
    EXPECT_EQ(Described(0), (Colour{0, 0, 0}));
    EXPECT_EQ(Described(37), (Colour{43, 36, 85}));      // 1, 1, 1
    EXPECT_EQ(Described(111), (Colour{128, 109, 170}));  // 3, 3, 3
    EXPECT_EQ(Described(144), (Colour{128, 146, 0}));    // 4, 4, 0
    EXPECT_EQ(Described(254), (Colour{170, 182, 255}));
    uint8_t palette[256][4];
    memset(palette, 0xFF, sizeof palette);
    RdvFillPalette(palette);
    for (int i = 0; i < 256; ++i) {
        SCOPED_TRACE(i);
        const Colour want = Described(i);
        EXPECT_EQ((Colour{palette[i][0], palette[i][1], palette[i][2]}), want);
        EXPECT_EQ(palette[i][3], 0);
    }
}

// The screen of a connection: sixteen bands of the 4-bit colours, 8 pixels
// wide, on a screen of 128 x 48, its bottom half in 8-bit colour 215
// (white) but for the band of colour 0.
RdvScenario Bands() {
    RdvScenario s;
    s.width = 128;
    s.height = 48;
    std::string batch;
    for (int c = 0; c < 16; ++c)
        batch += std::string({(char)(c << 4 | 3), (char)(c * 8), 0, 0, 8, 48, 0});
    batch += std::string({7, 8, 24, 0, 120, 24, 0, (char)215});
    s.updates = {batch};
    return s;
}

::testing::AssertionResult Picture(PageView& v, const std::string& name) {
    int w = 0, h = 0;
    const std::vector<uint32_t> shot = v.Shot(v.client, &w, &h);
    return TestMatchesPicture(shot, w, h, NIMBRO_RDV_DATA, name);
}

// The whole client as it stands, and as a full repaint of the page makes it.
std::vector<uint32_t> Now(PageView& v) {
    int w = 0, h = 0;
    return v.Shot(v.client, &w, &h);
}
std::vector<uint32_t> Repainted(PageView& v) {
    VuInvalidateRect(v.client, nullptr, 1);
    v.s.Drain();
    return Now(v);
}

TEST_F(ViewerPaint, TheScreenBitmapCarriesTheFixedPalette) {
    Scenario(Bands());
    Navigate(ViewerPage());
    ViewerElement* viewer = Viewer();
    ASSERT_NE(viewer, nullptr);
    ASSERT_TRUE(viewer->bitmap != nullptr);
    BmpInfoHeader info = {};
    info.length = sizeof info;
    ASSERT_TRUE(GfxQueryBitmapInfoHeader(viewer->bitmap, &info));
    EXPECT_EQ((int)info.width, 128);
    EXPECT_EQ((int)info.height, 48);
    EXPECT_EQ((int)info.bit_count, 8);
    const uint8_t* colours = GfxBitmapColours(viewer->bitmap);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ((Colour{colours[4 * i], colours[4 * i + 1], colours[4 * i + 2]}), Described(i))
            << i;
}

// Each update is copied to the element's place at once: what the page
// window shows then is what painting the whole page shows, also with text
// above the viewer and the page scrolled. After the end the last screen
// still paints.
TEST_F(ViewerPaint, UpdatesAppearAtTheElementsPlaceAndStayAfterTheEnd) {
    RdvScenario s = Bands();
    // The second update: a rectangle of 20 x 10 at (30, 5) in colour 4.
    s.updates.push_back(std::string({0x43, 30, 5, 0, 20, 10, 0}));
    Scenario(s);
    Navigate(ViewerPage("<p>A line of text above the screen.</p>" + Applet()));
    ASSERT_TRUE(DocViewerActive(g_TopFrame));
    const std::vector<uint32_t> black = Repainted(v);
    ASSERT_TRUE(Show(1));
    const std::vector<uint32_t> first = Now(v);
    EXPECT_NE(first, black);
    EXPECT_EQ(Repainted(v), first);
    EXPECT_TRUE(Picture(v, "rdv-bands.png"));
    ASSERT_TRUE(Update(2));
    const std::vector<uint32_t> second = Now(v);
    EXPECT_EQ(Repainted(v), second);
    EXPECT_TRUE(Picture(v, "rdv-bands-updated.png"));

    // The host ends the connection; the message box is answered.
    host.Close(1);
    for (int i = 0; i < 200 && DocViewerActive(g_TopFrame); ++i) Tick(RDV_TIMER_RECEIVE);
    EXPECT_FALSE(DocViewerActive(g_TopFrame));
    EXPECT_EQ(boxes, std::vector<std::string>{Message(RDV_MSG_ENDED)});
    EXPECT_EQ(titles, std::vector<std::string>{Message(RDV_MSG_TITLE)});
    EXPECT_EQ(Repainted(v), second);
}

// On a page scrolled down the copy lands where the element now is.
TEST_F(ViewerPaint, UpdatesOfAScrolledPageAppearWhereTheElementIs) {
    RdvScenario s = Bands();
    s.updates.push_back(std::string({0x43, 30, 5, 0, 20, 10, 0}));
    Scenario(s);
    std::string above;
    for (int i = 0; i < 24; ++i) above += "<p>line " + std::to_string(i) + "</p>";
    Navigate(ViewerPage(above + Applet() + "<p>below</p>"));
    ASSERT_TRUE(DocViewerActive(g_TopFrame));
    ASSERT_TRUE(Show(1));
    PageDown(g_TopFrame);
    ASSERT_GT((int)g_TopFrame->scrollY, 0);
    const Rect at = LayoutElementRect(Viewer(), g_TopFrame);
    ASSERT_GT(at.top, 0);  // the screen is in view
    const std::vector<uint32_t> before = Repainted(v);
    // The update leaves no region or presentation space behind (the old
    // screen bitmap goes as the new one comes).
    const uint32_t gfx = GfxLiveBlocks();
    ASSERT_TRUE(Update(2));
    EXPECT_EQ(GfxLiveBlocks(), gfx);
    const std::vector<uint32_t> after = Now(v);
    EXPECT_NE(after, before);
    EXPECT_EQ(Repainted(v), after);
    // The new screen bitmap and its copy to the page window keep no heap
    // block either. They are weighed on their own, without the receive,
    // whose heap is not steady from one batch to the next; a connection's
    // blocks are weighed whole by the decoder's tests.
    ViewerElement* viewer = Viewer();
    const size_t heap = PageHeapBytes();
    ASSERT_TRUE(RdvMakeScreenBitmap(viewer));
    RdvRepaint(g_TopFrame, 0, 0, viewer->screenWidth - 1, viewer->screenHeight - 1);
    v.s.Drain();
    EXPECT_EQ(GfxLiveBlocks(), gfx);
    EXPECT_EQ(PageHeapBytes(), heap);
    EXPECT_EQ(Now(v), after);
}

// The whole screen stretched into rectangles of other sizes of the page
// window. The screen: 24 x 16 pixels, each of its own 4-bit colour, drawn
// pixel by pixel by the host. Each target pixel (x, y) takes source column
// (x - left) * 24 / width and source row (y - bottom) * 16 / height,
// counted from the bitmap's bottom row, truncating; the pixel shows the
// display's colour of that palette entry.
TEST_F(ViewerPaint, TheWholeScreenStretchesIntoATargetOfAnotherSize) {
    const int sw = 24, sh = 16;
    // The palette entries of the 4-bit colours as the wire gives them.
    static const int fourBit[16] = {0,   3, 16, 19, 96,  99,  144, 136,
                                    128, 2, 20, 22, 160, 162, 180, 255};
    static const uint32_t vga[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                     0x008080, 0x808080, 0xC0C0C0, 0xFF0000, 0x00FF00, 0xFFFF00,
                                     0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    auto colourAt = [](int x, int y) { return (x * 7 + y * 3 + x * y / 5) % 16; };
    RdvScenario s;
    s.width = sw;
    s.height = sh;
    std::string batch;
    for (int y = 0; y < sh; ++y)
        for (int x = 0; x < sw; ++x)
            batch += std::string({(char)(colourAt(x, y) << 4 | 2), (char)x, (char)y, 0});
    s.updates = {batch};
    Scenario(s);
    Navigate(ViewerPage());
    ASSERT_TRUE(DocViewerActive(g_TopFrame));
    ASSERT_TRUE(Show(1));
    ViewerElement* viewer = Viewer();
    ASSERT_NE(viewer, nullptr);
    ASSERT_EQ((int)viewer->screenWidth, sw);
    ASSERT_EQ((int)viewer->screenHeight, sh);
    const VuHandle window = g_TopFrame->pageWindow;
    // The colour the display shows for remote pixel (x, y), y from the top.
    auto shown = [&](int x, int y) {
        const Colour c = Described(fourBit[colourAt(x, y)]);
        const uint32_t rgb =
            vga[DispNearestColor((uint32_t)c.r << 16 | (uint32_t)c.g << 8 | (uint32_t)c.b) & 15];
        // As the display's 6-bit colour registers give it back.
        uint32_t out = 0;
        for (int shift = 0; shift < 24; shift += 8) {
            const uint32_t d = (rgb >> shift & 0xFF) >> 2;
            out |= (d << 2 | d >> 4) << shift;
        }
        return out;
    };

    struct Target {
        const char* name;
        int32_t left, bottom, right, top;
    };
    const Target targets[] = {
        {"twice", 40, 40, 40 + 2 * sw, 40 + 2 * sh},
        {"shrunk", 120, 40, 137, 51},
        {"uneven", 160, 40, 221, 77},
    };
    for (const Target& t : targets) {
        SCOPED_TRACE(t.name);
        int w = 0, h = 0;
        std::vector<uint32_t> model = v.Shot(window, &w, &h);
        ASSERT_GT(w, t.right);
        ASSERT_GT(h, t.top);
        for (int32_t y = t.bottom; y < t.top; ++y)
            for (int32_t x = t.left; x < t.right; ++x) {
                const int u = (y - t.bottom) * sh / (t.top - t.bottom);
                const int o = (x - t.left) * sw / (t.right - t.left);
                model[(size_t)(h - 1 - y) * w + x] = shown(o, sh - 1 - u);
            }
        const uint32_t gfx = GfxLiveBlocks();
        const size_t heap = PageHeapBytes();
        PresSpace* ps = VuGetPresSpace(window);
        ASSERT_NE(ps, nullptr);
        RdvPaintScreen(ps, viewer, t.left, t.bottom, t.right, t.top, g_TopFrame);
        VuReleasePresSpace(ps);
        EXPECT_EQ(GfxLiveBlocks(), gfx);
        EXPECT_EQ(PageHeapBytes(), heap);
        const std::vector<uint32_t> got = v.Shot(window, &w, &h);
        int bad = 0;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                const size_t i = (size_t)(h - 1 - y) * w + x;
                if (got[i] != model[i] && bad++ < 8)
                    ADD_FAILURE() << "(" << x << ", " << y << ") want " << std::hex << model[i]
                                  << " got " << got[i];
            }
        EXPECT_EQ(bad, 0);
    }
    // The three beside the screen in its own place, as the client shows them.
    EXPECT_TRUE(Picture(v, "rdv-stretched.png"));
}

}  // namespace
