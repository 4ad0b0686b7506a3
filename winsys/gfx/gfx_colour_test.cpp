// Colour resolution, the logical colour table and the colour setters.
#include <gtest/gtest.h>

#include <vector>

#include "gfx_colour.h"
#include "gfx_dc.h"
#include "gfx_internal.h"
#include "test_display.h"

namespace {

// Tests how colours resolve at several display depths, how the table grows, resets and fails, and
// what the setters store. The fixture's Make installs a test display and links whose beeps are
// collected here and whose system colours are predictable, then creates the screen space the tests
// work on. Tests of printer and band contexts skip Make or add a second space, and free what they
// open themselves. TearDown undoes the rest.
std::vector<uint32_t> g_beeps;
// Packs both arguments into one number, frequency in the upper 16 bits, so one comparison checks
// the pair.
void RecordBeep(uint32_t hz, uint32_t ms) { g_beeps.push_back(hz << 16 | ms); }
// The argument can be read back from the result: colour -19 arrives as 9 and gives 0x1009.
uint32_t SysColour(int32_t k) { return 0x1000 + (uint32_t)k; }

// Owns ps, which is null until Make runs. TearDown frees it if set, so a test that frees it early
// must also set it to null.
struct ColourTest : ::testing::Test {
    PresSpace* ps = nullptr;
    void Make(int bits) {
        // The display goes in before the space is created, because the default table takes its
        // device indexes from the display's palette.
        TestDisplayInstall(64, 32, bits);
        GfxLinks l = {};
        l.beep = RecordBeep;
        l.sys_colour = SysColour;
        GfxSetLinks(&l);
        // The list is global and would otherwise carry beeps over from an earlier test.
        g_beeps.clear();
        ps = TestScreenPs({0, 0, 64, 32}, {{0, 0, 64, 32}});
    }
    void TearDown() override {
        if (ps) TestScreenPsFree(ps);
        GfxResetLinks();
        TestDisplayRemove();
    }
};

// Default entry 1, 0x0000FF, shows all three outcomes: 12 in the 16-colour palette, 160 in the
// 256-colour one, and the marked RGB value at 16 bits.
TEST_F(ColourTest, DefaultTableFollowsTheDisplay) {
    struct Case {
        int bits;
        int32_t colour;
        uint32_t want;
    } cases[] = {
        {4, 1, 12},   {4, 0, 15},          {4, 15, 8},          {8, 1, 160},         {8, 7, 0},
        {8, 15, 136}, {16, 1, 0xFF0000FF}, {16, 2, 0xFFFF0000}, {16, 0, 0xFFFFFFFF},
    };
    for (const Case& c : cases) {
        Make(c.bits);
        EXPECT_EQ(GfxResolveColor(ps, c.colour, 0), c.want)
            << c.bits << " bits, colour " << c.colour;
        TestScreenPsFree(ps);
        // The next Make overwrites ps, and after the last case TearDown would free the same space
        // again.
        ps = nullptr;
    }
}

TEST_F(ColourTest, SpecialAndSystemColoursOnTheScreen) {
    Make(8);
    EXPECT_EQ(GfxResolveColor(ps, CLR_DEFAULT, 0), 0u);
    // The same CLR_DEFAULT turns white when asked for as a background.
    EXPECT_EQ(GfxResolveColor(ps, CLR_DEFAULT, 1), 0xFFu);
    EXPECT_EQ(GfxResolveColor(ps, CLR_NONE, 0), 0xFFu);
    EXPECT_EQ(GfxResolveColor(ps, CLR_WHITE, 0), 0xFFu);
    EXPECT_EQ(GfxResolveColor(ps, CLR_BLACK, 1), 0u);
    EXPECT_EQ(GfxResolveColor(ps, -10, 0), 0x1000u);
    // -50 and -51 straddle the end of the system range: the first becomes system colour 40, the
    // second matches no rule.
    EXPECT_EQ(GfxResolveColor(ps, -50, 0), 0x1000u + 40);
    EXPECT_EQ(GfxResolveColor(ps, -51, 0), (uint32_t)-51);  // not a colour: unchanged
    EXPECT_EQ(GfxResolveColor(ps, 300, 0), 300u);           // above the top index
}

TEST_F(ColourTest, RgbModeKeepsSpecialAndSystemColours) {
    Make(8);
    // Format 0 is neither pairs nor values, which is what selects RGB mode.
    ASSERT_EQ(GfxCreateColorTable(ps, 0, 0, 0, 0, nullptr), 1);
    EXPECT_EQ(ps->colour_mode, CT_MODE_RGB);
    EXPECT_EQ(GfxResolveColor(ps, 0x123456, 0), 0xFF123456u);
    // In index mode 0 would be the table's white; here it is black with the marking byte.
    EXPECT_EQ(GfxResolveColor(ps, 0, 0), 0xFF000000u);
    // The same answers as in index mode, not RGB values with the marker.
    EXPECT_EQ(GfxResolveColor(ps, CLR_DEFAULT_FG, 0), 0u);
    EXPECT_EQ(GfxResolveColor(ps, CLR_DEFAULT_BG, 0), 0xFFu);
    EXPECT_EQ(GfxResolveColor(ps, CLR_DEFAULT, 1), 0xFFu);
    EXPECT_EQ(GfxResolveColor(ps, -19, 0), 0x1000u + 9);
    EXPECT_EQ(GfxQueryRGBColor(ps, 0, 0x445566), 0x445566);
}

// Works without Make, so ps stays null and the band space is freed by hand, before the printer
// context it was made from.
TEST_F(ColourTest, BandDeviceContextKeepsIndexes) {
    TestDisplayInstall(8, 8, 8);
    DeviceContext* printer = GfxOpenDeviceContext(nullptr, DC_PRINTER, 0, 0, nullptr, nullptr);
    PresSpace* band = TestMemoryPs(nullptr, printer);
    EXPECT_EQ(GfxResolveColor(band, CLR_DEFAULT_BG, 0), 0u);
    EXPECT_EQ(GfxResolveColor(band, CLR_DEFAULT_FG, 0), 7u);
    EXPECT_EQ(GfxResolveColor(band, CLR_DEFAULT, 1), 0u);
    // On a screen of this depth index 1 would become 160; here the table is not consulted.
    EXPECT_EQ(GfxResolveColor(band, 1, 0), 1u);
    TestMemoryPsFree(band);
    GfxCloseDeviceContext(printer);
}

TEST_F(ColourTest, SetColorAboveTopBeepsAndKeepsTheValue) {
    Make(8);
    // 20 lies above the default top index of 15, so it must beep once and still reach the bundles.
    EXPECT_EQ(GfxSetColor(ps, 20), 1);
    ASSERT_EQ(g_beeps.size(), 1u);
    EXPECT_EQ(g_beeps[0], (800u << 16) | 100u);
    EXPECT_EQ(ps->line.colour, 20);
    EXPECT_EQ(ps->area.colour, 20);
    EXPECT_EQ(ps->image.colour, 20);
    EXPECT_EQ(GfxQueryColor(ps), 20);
    EXPECT_EQ(GfxResolveColor(ps, ps->area.colour, 0), 20u);
    // An index inside the table must not add a second beep.
    EXPECT_EQ(GfxSetColor(ps, 3), 1);
    EXPECT_EQ(g_beeps.size(), 1u);
    EXPECT_EQ(GfxSetColor(ps, CLR_NONE), 0);
    EXPECT_EQ(GfxSetColor(nullptr, 1), 0);
    EXPECT_EQ(GfxQueryColor(nullptr), CLR_NONE);
    EXPECT_EQ(GfxSetBackColor(ps, 4), 1);
    EXPECT_EQ(GfxQueryBackColor(ps), 4);
    EXPECT_EQ(GfxSetMix(ps, 4), 1);
    EXPECT_EQ(ps->marker.mix, 4);
    EXPECT_EQ(GfxSetBackMix(ps, 2), 1);
    EXPECT_EQ(ps->chars.back_mix, 2);
    EXPECT_EQ(GfxDefaultMix(ps, 0), 2u);
    EXPECT_EQ(GfxDefaultBackMix(ps, 0), 5u);
    EXPECT_EQ(GfxDefaultMix(ps, 12), 12u);
}

TEST_F(ColourTest, CreateTableRangeChecks) {
    Make(8);
    int32_t v[10] = {};
    // 250 + 10 = 260 passes the limit of 256; count and top index must then be as before.
    EXPECT_EQ(GfxCreateColorTable(ps, 0, CT_FORMAT_VALUES, 250, 10, v), 0);
    EXPECT_EQ(ps->colour_count, 16);
    EXPECT_EQ(ps->top_index, 15);
    // Start 256 is refused by itself, although no entries are asked for.
    EXPECT_EQ(GfxCreateColorTable(ps, 0, CT_FORMAT_VALUES, 256, 0, v), 0);
    int32_t odd[3] = {1, 2, 3};
    EXPECT_EQ(GfxCreateColorTable(ps, 0, CT_FORMAT_PAIRS, 0, 3, odd), 0);
    int32_t high[2] = {256, 0};
    EXPECT_EQ(GfxCreateColorTable(ps, 0, CT_FORMAT_PAIRS, 0, 2, high), 0);
    // 246 + 10 = 256 is the largest end allowed and fills the table to index 255.
    EXPECT_EQ(GfxCreateColorTable(ps, 0, CT_FORMAT_VALUES, 246, 10, v), 1);
    EXPECT_EQ(ps->top_index, 255);
}

TEST_F(ColourTest, GrowAndQueryTable) {
    Make(8);
    int32_t green = 0x00FF00;
    // Index 16 is one past the defaults, so the table is reallocated with 17 entries and the old
    // 16 copied over.
    ASSERT_EQ(GfxCreateColorTable(ps, 0, CT_FORMAT_VALUES, 16, 1, &green), 1);
    EXPECT_EQ(ps->top_index, 16);
    EXPECT_EQ(GfxResolveColor(ps, 16, 0), 20u);  // the palette's green
    int32_t out[20];
    EXPECT_EQ(GfxQueryColorTable(ps, 0, 0, 17, out), 17);
    EXPECT_EQ(out[0], 0xFFFFFF);
    EXPECT_EQ(out[16], 0x00FF00);
    // Three refusals: a start above the top index 16, an option other than 0 and 2, and a count
    // over 0xFFFF.
    EXPECT_EQ(GfxQueryColorTable(ps, 0, 17, 1, out), -1);
    EXPECT_EQ(GfxQueryColorTable(ps, 1, 0, 1, out), -1);
    EXPECT_EQ(GfxQueryColorTable(ps, 0, 0, 0x10000, out), -1);
    // Pairs: entries 20 and 18 defined, 17 and 19 not.
    int32_t pairs[4] = {20, 0x0000FF, 18, 0xFF0000};
    // The highest index comes first, so the new size has to come from scanning all pairs and not
    // from the last one.
    ASSERT_EQ(GfxCreateColorTable(ps, 0, CT_FORMAT_PAIRS, 0, 4, pairs), 1);
    EXPECT_EQ(ps->top_index, 20);
    // Entries 16 to 20 in plain form: the undefined 17 and 19 hold their places with -1.
    EXPECT_EQ(GfxQueryColorTable(ps, 0, 16, 5, out), 5);
    EXPECT_EQ(out[1], -1);
    EXPECT_EQ(out[2], 0xFF0000);
    EXPECT_EQ(out[3], -1);
    // Room for 7 becomes 6, exactly the three defined entries 16, 18 and 20 with their colours.
    EXPECT_EQ(GfxQueryColorTable(ps, 2, 16, 7, out), 6);  // count made even
    EXPECT_EQ(out[0], 16);
    EXPECT_EQ(out[2], 18);
    EXPECT_EQ(out[4], 20);
    EXPECT_EQ(out[5], 0x0000FF);
    EXPECT_EQ(GfxQueryRGBColor(ps, 0, 18), 0xFF0000);
    EXPECT_EQ(GfxQueryRGBColor(ps, 0, 21), -1);
    EXPECT_EQ(GfxQueryRGBColor(ps, 1, 18), -1);
    EXPECT_EQ(GfxQueryRGBColor(ps, 0, -1), -1);
}

TEST_F(ColourTest, ResetRestoresDefaultsAndLeavesRgbMode) {
    Make(8);
    int32_t red = 0xFF0000;
    // Spoils both things a reset has to undo: entry 0 turns red, then the space goes to RGB mode.
    GfxCreateColorTable(ps, 0, CT_FORMAT_VALUES, 0, 1, &red);
    GfxCreateColorTable(ps, 0, 0, 0, 0, nullptr);
    ASSERT_EQ(GfxCreateColorTable(ps, CT_OPTION_RESET, CT_FORMAT_VALUES, 0, 0, nullptr), 1);
    EXPECT_EQ(ps->colour_mode, CT_MODE_LOGICAL);
    EXPECT_EQ(GfxQueryRGBColor(ps, 0, 0), 0xFFFFFF);
    EXPECT_EQ(GfxResolveColor(ps, 0, 0), 255u);
}

TEST_F(ColourTest, ReplacedTableIsFreedInRgbModeToo) {
    Make(8);
    GfxCreateColorTable(ps, 0, 0, 0, 0, nullptr);  // RGB mode
    // Counted after the switch to RGB mode, so that only the replacement of the table is measured.
    uint32_t before = GfxLiveBlocks();
    int32_t v = 0x112233;
    // Index 40 needs 41 entries, which forces a new array: one block gained, one released.
    ASSERT_EQ(GfxCreateColorTable(ps, 0, CT_FORMAT_VALUES, 40, 1, &v), 1);
    EXPECT_EQ(GfxLiveBlocks(), before);  // new table in, old table out
    EXPECT_EQ(ps->colour_count, 41);
    EXPECT_EQ(GfxQueryRGBColor(ps, 0, 15), 0xC0C0C0);  // old entries kept
}

TEST_F(ColourTest, OutOfMemoryLeavesTheTable) {
    Make(8);
    int32_t v = 1;
    GfxFailAllocAfter(1);
    // Index 100 needs a larger array. The failed allocation must return before any field changes,
    // so the count stays 16 and entry 1 keeps its colour.
    EXPECT_EQ(GfxCreateColorTable(ps, 0, CT_FORMAT_VALUES, 100, 1, &v), 0);
    GfxFailAllocAfter(0);
    EXPECT_EQ(ps->colour_count, 16);
    EXPECT_EQ(GfxQueryRGBColor(ps, 0, 1), 0x0000FF);
}

// No document has been started, so the printer context has no journal; recording then counts as
// done and the calls return 1.
TEST_F(ColourTest, PrinterSettersAnswerWithoutAJournal) {
    TestDisplayInstall(8, 8, 8);
    DeviceContext* printer = GfxOpenDeviceContext(nullptr, DC_PRINTER, 0, 0, nullptr, nullptr);
    PresSpace* p = GfxCreatePresSpace(nullptr, printer);
    EXPECT_EQ(GfxSetColor(p, 2), 1);
    EXPECT_EQ(p->line.colour, 2);
    EXPECT_EQ(GfxSetMix(p, 4), 1);
    EXPECT_EQ(GfxCreateColorTable(p, 0, 0, 0, 0, nullptr), 1);
    GfxDestroyPresSpace(p);
    GfxCloseDeviceContext(printer);
}

TEST_F(ColourTest, RecordedColourBytes) {
    Make(8);
    struct Case {
        int32_t c;
        uint8_t b[4];
    } cases[] = {
        {-1, {0x40, 1, 0, 0}},
        {-2, {0x40, 2, 0, 0}},
        {-4, {0x40, 4, 0, 0}},
        {-255, {0x40, 4, 0, 0}},
        {-5, {0x40, 5, 0, 0}},
        {-3, {0x80, 0, 0, 0}},
        {0x0A0B0C, {0, 0x0C, 0x0B, 0x0A}},
    };
    for (const Case& c : cases) {
        uint8_t out[4];
        GfxEncodeColour(ps, c.c, out);
        EXPECT_EQ(0, memcmp(out, c.b, 4)) << c.c;
    }
    // A plain RGB value must have the same byte order in RGB mode as in index mode above.
    GfxCreateColorTable(ps, 0, 0, 0, 0, nullptr);
    uint8_t out[4];
    GfxEncodeColour(ps, 0x112233, out);
    const uint8_t want[4] = {0, 0x33, 0x22, 0x11};
    EXPECT_EQ(0, memcmp(out, want, 4));
}

}  // namespace

namespace {

// A reset puts the 16 defaults back and is the whole change: the format of
// the call does not then switch the table to RGB mode or store values, on
// the screen as on a printer.
TEST_F(ColourTest, ResetIsTheWholeChange) {
    Make(8);
    int32_t red = 0xFF0000;
    ASSERT_EQ(GfxCreateColorTable(ps, 0, CT_FORMAT_VALUES, 0, 1, &red), 1);
    // Without the reset option, format 0 would switch the space to RGB mode.
    ASSERT_EQ(GfxCreateColorTable(ps, CT_OPTION_RESET, 0, 0, 0, nullptr), 1);
    EXPECT_EQ(ps->colour_mode, CT_MODE_LOGICAL);
    EXPECT_EQ(GfxQueryRGBColor(ps, 0, 0), 0xFFFFFF);
    // In RGB mode this would be 0xFF000001.
    EXPECT_EQ(GfxResolveColor(ps, 1, 0), 160u);  // an index, not an RGB value

    DeviceContext* pdc = GfxOpenDeviceContext(nullptr, DC_PRINTER, 0, 0, nullptr, nullptr);
    PresSpace* p = GfxCreatePresSpace(nullptr, pdc);
    ASSERT_EQ(GfxCreateColorTable(p, CT_OPTION_RESET, 0, 0, 0, nullptr), 1);
    EXPECT_EQ(p->colour_mode, ps->colour_mode);
    int32_t blue = 0x0000FF;
    // Offers blue for entry 0 along with the reset, on screen and printer; both spaces must treat
    // it alike.
    ASSERT_EQ(GfxCreateColorTable(ps, CT_OPTION_RESET, CT_FORMAT_VALUES, 0, 1, &blue), 1);
    ASSERT_EQ(GfxCreateColorTable(p, CT_OPTION_RESET, CT_FORMAT_VALUES, 0, 1, &blue), 1);
    EXPECT_EQ(GfxQueryRGBColor(ps, 0, 0), GfxQueryRGBColor(p, 0, 0));
    GfxDestroyPresSpace(p);
    GfxCloseDeviceContext(pdc);
}

}  // namespace
