// Style sizes and text measuring against the graphics engine itself: a test
// PC whose drive D holds the font files the build made, a screen
// presentation space on the test display, bitmap and outline fonts.
#include "br_font.h"

#include <gtest/gtest.h>
#include <string.h>

#include <map>
#include <string>

#include <pc/dosrt.h>
#include <pc/pctest.h>

#include "font.h"
#include "gfx_internal.h"
#include "test_display.h"
#include "vu_anchor.h"
#include "vu_profile.h"

namespace {

// Compares BrMeasureText, BrStylePoints and BrSetFontSize with what the graphics engine answers
// for the same text. The fixture brings up a test PC, a user profile, a display, the font table
// and the glyph cache, and then the presentation space the tests draw on. A test creates logical
// fonts, enters their ids under style numbers in ids, measures through set and repeats the
// measurement straight on ps. The chosen font and character box stay behind on ps between calls,
// so the order of calls within a test matters.
struct StyleFonts : ::testing::Test {
    PcTestConfig cfg{};
    PcTestMachine* pc = nullptr;
    PresSpace* ps = nullptr;
    uint16_t ids[FRAME_FONT_STYLES] = {};
    // Points at ids, so an entry a test writes later is seen without building the set again.
    BrFontSet set = {ids, 0};

    void SetUp() override {
        // Counting from A as 0, index 3 is drive D, which FontPath names below.
        cfg.drives[3] = NIMBRO_FONT_DIR;
        pc = new PcTestMachine(&cfg);
        ASSERT_TRUE(pc->ok);
        // The profile has to be written and closed before VuOpenUserProfile, so that font path and
        // code page are there when the font table is built.
        DOS_FILE* f = dos_fopen("C:\\MICROVU.INI", "wb");
        ASSERT_NE(f, nullptr);
        dos_fputs("[VU_ControlPanel]\r\nFontPath=D:\\\r\nCodePage=850\r\n", f);
        dos_fclose(f);
        ASSERT_EQ(VuOpenUserProfile(), 1);
        TestDisplayInstall(640, 480, 8);
        ASSERT_EQ(FontInitFontTable(), 1);
        FontInitGlyphCache();
        ps = TestScreenPs({0, 0, 640, 480}, {{0, 0, 640, 480}});
        ASSERT_NE(ps, nullptr);
    }
    void TearDown() override {
        // After a fatal failure in SetUp gtest still runs TearDown, so ps may be null here.
        if (ps) TestScreenPsFree(ps);
        FontTermGlyphCache();
        FontFreeFontTable();
        GfxResetLinks();
        TestDisplayRemove();
        VuCloseUserProfile();
        delete pc;
    }
    // Logical font id for face; outline faces are scalable.
    void Font(int32_t id, const char* face, int32_t height, bool outline) {
        FontAttrs a = {};
        a.length = sizeof a;
        strcpy(a.face, face);
        a.height = height;
        if (outline) a.font_use = 4;
        ASSERT_GE(GfxCreateLogicalFont(ps, nullptr, id, &a), 1) << face;
    }
    // What the engine itself gives for text in font id.
    Rect Direct(int32_t id, const char* text) {
        GfxSetCharSet(ps, id);
        Point p[5];
        GfxQueryTextBox(ps, (int32_t)strlen(text), text, 5, p);
        // Three of the five points fix the rectangle: p[0] gives left and top, p[1] the bottom,
        // p[2] the right.
        return {p[0].x, p[1].y, p[2].x, p[0].y};
    }
    int32_t Dpi() {
        int32_t dpi = 0;
        EXPECT_EQ(GfxQueryDeviceCaps(GfxQueryDeviceContext(ps), 37, 1, &dpi), 1);
        return dpi;
    }
};

bool Same(const Rect& a, const Rect& b) {
    return a.left == b.left && a.bottom == b.bottom && a.right == b.right && a.top == b.top;
}

TEST(BrFontSizes, EveryStyleByTheTable) {
    const std::map<int, int> points = {{16, 7},  {17, 7},  {32, 8},   {33, 8},   {48, 9},  {49, 9},
                                       {64, 10}, {65, 10}, {128, 10}, {129, 10}, {80, 12}, {81, 12},
                                       {96, 15}, {97, 15}, {112, 19}, {113, 19}};
    for (int s = 0; s < 256; ++s) {
        // A style missing from the map must give 0: 0x20 is 8 points, 0x22 is none.
        auto it = points.find(s);
        EXPECT_EQ(BrStylePoints((uint8_t)s), it == points.end() ? 0 : it->second) << s;
    }
}

TEST_F(StyleFonts, BitmapFontsMeasureAsTheEngine) {
    Font(1, "Helv", 16, false);
    Font(2, "Courier", 16, false);
    Font(3, "Tms Rmn", 20, false);
    ids[0x40] = 1;
    ids[0x81] = 2;
    ids[0x70] = 3;
    ids[0x10] = 77;  // no such font: the engine's answer stands
    const char* texts[] = {"E", "Hello, world", "iiiiWWWW", ""};
    struct {
        uint8_t style;
        int32_t id;
    } cases[] = {{0x40, 1}, {0x81, 2}, {0x70, 3}, {0, 0}};
    for (const auto& c : cases)
        for (const char* t : texts) {
            // Starts with odd values, so a call that leaves the box unfilled shows up in the
            // comparison.
            Rect box = {1, 2, 3, 4};
            const int32_t w = BrMeasureText(&set, ps, t, c.style, &box);
            const Rect want = Direct(c.id, t);
            EXPECT_TRUE(Same(box, want)) << (int)c.style << " " << t;
            EXPECT_EQ(w, want.right - want.left) << (int)c.style << " " << t;
            EXPECT_EQ(GfxQueryCharSet(ps), c.id);
        }
    Rect box;
    EXPECT_EQ(BrMeasureText(&set, ps, nullptr, 0x40, &box), 0);
    EXPECT_GT(BrMeasureText(&set, ps, "Hello", 0x40, &box),
              BrMeasureText(&set, ps, "Hel", 0x40, &box));
    // Style 0 is the default font even when the table's first entry is set.
    ids[0] = 2;
    BrMeasureText(&set, ps, "x", 0, &box);
    EXPECT_EQ(GfxQueryCharSet(ps), 0);
    // A style past the table reads no stray entry.
    BrMeasureText(&set, ps, "x", 200, &box);
    EXPECT_EQ(GfxQueryCharSet(ps), 0);
}

TEST_F(StyleFonts, ScalableFontsTakeTheStyleSize) {
    const int32_t dpi = Dpi();
    ASSERT_GT(dpi, 0);
    Font(4, "Helvetica", 0, true);
    // One font under five styles: a difference in width can only come from the style's size.
    for (uint8_t s : {0x10, 0x41, 0x60, 0x71, 0x81}) ids[s] = 4;
    set.scalable = 1;
    for (uint8_t s : {0x10, 0x41, 0x60, 0x71, 0x81}) {
        Rect box;
        const int32_t w = BrMeasureText(&set, ps, "Sized text", s, &box);
        int32_t cell[2];
        // Reads the box BrMeasureText left on ps, so it must come before the box is set by hand
        // below.
        ASSERT_EQ(GfxQueryCharBox(ps, cell), 1);
        // The box is 16.16 fixed point. Dividing last keeps the fraction: 7 points at 96 dpi are
        // 9.33 pixels, stored as 611669.
        const int32_t want = (int32_t)((int64_t)BrStylePoints(s) * dpi * 65536 / 72);
        EXPECT_EQ(cell[0], want) << (int)s;
        EXPECT_EQ(cell[1], want) << (int)s;
        // Set by hand, the engine measures the same.
        GfxSetCharSet(ps, 4);
        const int32_t hand[2] = {want, want};
        GfxSetCharBox(ps, hand);
        Point p[5];
        GfxQueryTextBox(ps, 10, "Sized text", 5, p);
        EXPECT_EQ(w, p[2].x - p[0].x) << (int)s;
        EXPECT_EQ(box.top, p[0].y) << (int)s;
    }
    // Bigger sizes measure wider.
    Rect box;
    EXPECT_LT(BrMeasureText(&set, ps, "Sized text", 0x10, &box),
              BrMeasureText(&set, ps, "Sized text", 0x71, &box));
    // Not scalable: the box is left as it is.
    const int32_t before[2] = {5 << 16, 5 << 16};
    GfxSetCharBox(ps, before);
    set.scalable = 0;
    BrMeasureText(&set, ps, "x", 0x71, &box);
    int32_t cell[2];
    GfxQueryCharBox(ps, cell);
    EXPECT_EQ(cell[0], 5 << 16);
}

TEST_F(StyleFonts, SetFontSizeBoxIsPointsTimesResolutionOver72) {
    const int32_t dpi = Dpi();
    for (int s = 0; s < 256; ++s) {
        // set.scalable is still 0 here, yet the box is expected to follow the style: this call
        // sizes whatever the flag says, and styles without points get a box of 0.
        ASSERT_EQ(BrSetFontSize(ps, &set, (uint8_t)s), 1);
        int32_t cell[2];
        GfxQueryCharBox(ps, cell);
        // Worked out in floating point as a second route; the cast below drops the fraction as
        // integer division does.
        const double exact = BrStylePoints((uint8_t)s) * (double)dpi / 72.0 * 65536.0;
        EXPECT_EQ(cell[0], (int32_t)exact) << s;
        EXPECT_EQ(cell[1], cell[0]) << s;
    }
}

}  // namespace
