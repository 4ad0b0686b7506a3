// The printer fonts: which fonts the print layout makes by code page,
// printer and resolution (read back through the metrics of a real printer
// presentation space), the frame's font-id table for printing, the
// scalable-font flag, and the fonts deleted again.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "br_font.h"
#include "br_print.h"
#include "br_print_fixture.h"
#include "doc_page_fixture.h"
#include "doc_parser.h"
#include "font.h"
#include "gfx_dc.h"
#include "prn_fixture.h"
#include "vu_profile.h"

namespace {

struct Want {
    const char* face;
    int32_t height, width;  // 0: an outline face
};

// The window system with the page view on it, under a code page, and one
// printer "PLEX" whose type, resolution and printer fonts each case sets.
struct PrintFonts : ::testing::Test {
    PageView v;

    void Start(int codePage) { StartPlexPrinter(v, codePage, 9, 180, 0); }
    // The printer's device context and presentation space.
    void OpenPlex(DeviceContext** dc, PresSpace** ps) {
        const void* open[1] = {"PLEX"};
        *dc = GfxOpenDeviceContext(v.s.anchor, DC_PRINTER, 0, 1, open, nullptr);
        ASSERT_TRUE(*dc);
        *ps = GfxCreatePresSpace(v.s.anchor, *dc);
        ASSERT_TRUE(*ps);
    }
    void Printer(int type, int dpi, int outline) {
        char b[16];
        snprintf(b, sizeof b, "%d", type);
        VuWriteProfileString(VU_USER_PROFILE, "PLEX_PRINTER_DRIVER", "PrinterID", b);
        snprintf(b, sizeof b, "%d", dpi);
        VuWriteProfileString(VU_USER_PROFILE, "PLEX_PRINTER_DRIVER", "DPI", b);
        VuWriteProfileString(VU_USER_PROFILE, "PLEX_PRINTER_DRIVER", "OutlineFont",
                             outline ? "1" : "0");
    }

    // Opens the printer, makes the printer fonts and checks fonts 1 to 7,
    // the font-id table and the scalable flag; then deletes the fonts and
    // checks that nothing of them is left.
    void Check(const Want (&want)[7], int scalable) {
        const uint32_t blocks = GfxLiveBlocks();
        DeviceContext* dc = nullptr;
        PresSpace* ps = nullptr;
        OpenPlex(&dc, &ps);
        if (!dc || !ps) return;
        g_PageView.printerFonts = (uint8_t)!scalable;
        EXPECT_EQ(BrSetupPrinterFonts(ps, g_TopFrame), 1);
        EXPECT_EQ(g_PageView.printerFonts, scalable);
        // Made again on the same space (page printing does, once for the
        // layout and once for the pages): the same fonts below.
        EXPECT_EQ(BrSetupPrinterFonts(ps, g_TopFrame), 1);
        EXPECT_EQ(g_PageView.printerFonts, scalable);
        for (int id = 1; id <= 7; id++) {
            const Want& w = want[id - 1];
            SCOPED_TRACE(std::string("font ") + std::to_string(id) + " " + w.face);
            ASSERT_EQ(GfxSetCharSet(ps, id), 1);
            FontMetrics m = {};
            ASSERT_EQ(GfxQueryFontMetrics(ps, sizeof m, &m), 1);
            EXPECT_STREQ(m.face, w.face);
            EXPECT_EQ((m.def_flags & FONT_DEF_OUTLINE) != 0, w.height == 0);
            if (w.height) {
                EXPECT_EQ(m.cell_height, w.height);
                EXPECT_EQ(m.avg_width, w.width);
            }
        }
        // Styles by size code, plain and bold alike; every other style 0.
        for (uint32_t style = 0; style < FRAME_FONT_STYLES; style++) {
            const uint32_t size = style >> 4;
            const uint16_t id = (style & 0x0E) || size < 1 || size > 8 ? 0
                                : size == 8                            ? 1
                                : size <= 2                            ? 7
                                                                       : (uint16_t)(9 - size);
            EXPECT_EQ(g_TopFrame->fontTable[style], id) << style;
        }
        GfxSetCharSet(ps, 3);
        BrDeletePrinterFonts(ps);
        EXPECT_EQ(g_PageView.printerFonts, 0);
        for (int id = 1; id <= 7; id++) EXPECT_EQ(GfxSetCharSet(ps, id), 0) << id;
        GfxDestroyPresSpace(ps);
        GfxCloseDeviceContext(dc);
        EXPECT_EQ(GfxLiveBlocks(), blocks);
    }
    // Check for each printer of a table (type, dpi, outline, want, scalable).
    template <class Case, size_t N>
    void CheckEach(const Case (&cases)[N]) {
        for (const Case& c : cases) {
            SCOPED_TRACE("type " + std::to_string(c.type) + " at " + std::to_string(c.dpi) +
                         (c.outline ? " with printer fonts" : ""));
            Printer(c.type, c.dpi, c.outline);
            Check(c.want, c.scalable);
        }
    }
};

TEST_F(PrintFonts, WesternCodePageByPrinterAndResolution) {
    Start(850);
    const Want small[7] = {{"Courier", 16, 9},  {"Tms Rmn", 42, 14}, {"Tms Rmn", 38, 12},
                           {"Tms Rmn", 32, 10}, {"Tms Rmn", 27, 10}, {"Tms Rmn", 21, 7},
                           {"Tms Rmn", 19, 6}};
    const Want large[7] = {{"Courier", 32, 18}, {"Tms Rmn", 70, 26}, {"Tms Rmn", 54, 20},
                           {"Tms Rmn", 42, 14}, {"Tms Rmn", 42, 14}, {"Tms Rmn", 38, 12},
                           {"Tms Rmn", 38, 12}};
    const Want outline[7] = {{"Courier", 0, 0},         {"Times New Roman", 0, 0},
                             {"Times New Roman", 0, 0}, {"Times New Roman", 0, 0},
                             {"Times New Roman", 0, 0}, {"Times New Roman", 0, 0},
                             {"Times New Roman", 0, 0}};
    const struct {
        int type, dpi, outline;
        const Want (&want)[7];
        int scalable;
    } cases[] = {
        {9, 180, 0, small, 0},    // the dot-matrix printer has no fonts of its own
        {1, 150, 0, small, 0},    // PCL with its fonts off
        {1, 180, 0, small, 0},    // the last resolution of the small set
        {1, 181, 0, large, 0},    // the first of the large one
        {1, 300, 0, large, 0},    //
        {9, 360, 1, large, 0},    // printer fonts on, but none to have
        {1, 300, 1, outline, 1},  // PCL's Courier: outline faces throughout
        {0, 150, 1, outline, 1},  // LIPS
    };
    CheckEach(cases);
}

TEST_F(PrintFonts, JapaneseCodePageByPrinterAndResolution) {
    Start(932);
    ASSERT_TRUE(HtmlIsDbcs(g_TopFrame));
    const Want low[7] = {{"GOTHIC System", 24, 11}, {"MINCHO System", 32, 14},
                         {"MINCHO System", 28, 13}, {"MINCHO System", 24, 11},
                         {"MINCHO System", 20, 9},  {"MINCHO System", 18, 8},
                         {"MINCHO System", 16, 7}};
    const Want mid[7] = {{"GOTHIC System", 24, 11}, {"MINCHO System", 36, 16},
                         {"MINCHO System", 32, 14}, {"MINCHO System", 28, 13},
                         {"MINCHO System", 24, 11}, {"MINCHO System", 20, 9},
                         {"MINCHO System", 18, 8}};
    const Want high[7] = {{"GOTHIC System", 36, 16}, {"MINCHO System", 56, 26},
                          {"MINCHO System", 48, 22}, {"MINCHO System", 40, 18},
                          {"MINCHO System", 36, 16}, {"MINCHO System", 32, 14},
                          {"MINCHO System", 28, 13}};
    const Want proportional[7] = {{"GOTHIC", 0, 0},
                                  {"MINCHO Proportional", 0, 0},
                                  {"MINCHO Proportional", 0, 0},
                                  {"MINCHO Proportional", 0, 0},
                                  {"MINCHO Proportional", 0, 0},
                                  {"MINCHO Proportional", 0, 0},
                                  {"MINCHO Proportional", 0, 0}};
    const Want fixed[7] = {{"GOTHIC", 0, 0}, {"MINCHO", 0, 0}, {"MINCHO", 0, 0}, {"MINCHO", 0, 0},
                           {"MINCHO", 0, 0}, {"MINCHO", 0, 0}, {"MINCHO", 0, 0}};
    const struct {
        int type, dpi, outline;
        const Want (&want)[7];
        int scalable;
    } cases[] = {
        {9, 180, 0, mid, 0},   // the shipped printer: ESC/P at 180 dpi
        {9, 151, 0, mid, 0},   // the first resolution above 150
        {9, 150, 0, low, 0},   //
        {0, 181, 0, high, 0},  // LIPS with its fonts off
        {7, 360, 1, high, 0},  // a dot-matrix printer has none
        {0, 300, 1, proportional, 1}, {3, 300, 1, proportional, 1},  // the Japanese PCL printer
        {5, 300, 1, fixed, 1},  // ESC/Page: GOTHIC and MINCHO only
    };
    CheckEach(cases);
}

// Without GOTHIC as a printer font on a 180-dpi printer, body text of size
// 3 prints in the 20 x 9 MINCHO System font, and fixed-pitch text at its own
// 24 rows in GOTHIC System (not in the window system's default font).
TEST_F(PrintFonts, BodyTextOnTheShippedPrinter) {
    Start(932);
    Printer(9, 180, 0);
    DeviceContext* dc = nullptr;
    PresSpace* ps = nullptr;
    OpenPlex(&dc, &ps);
    if (!dc || !ps) return;
    ASSERT_EQ(BrSetupPrinterFonts(ps, g_TopFrame), 1);
    const struct {
        uint8_t style;
        Want want;
    } cases[] = {
        {0x30, {"MINCHO System", 20, 9}},
        {0x31, {"MINCHO System", 20, 9}},
        {0x80, {"GOTHIC System", 24, 11}},
        {0x81, {"GOTHIC System", 24, 11}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        ASSERT_EQ(GfxSetCharSet(ps, g_TopFrame->fontTable[c.style]), 1);
        FontMetrics m = {};
        ASSERT_EQ(GfxQueryFontMetrics(ps, sizeof m, &m), 1);
        EXPECT_STREQ(m.face, c.want.face);
        EXPECT_EQ(m.cell_height, c.want.height);
        EXPECT_EQ(m.avg_width, c.want.width);
    }
    BrDeletePrinterFonts(ps);
    GfxDestroyPresSpace(ps);
    GfxCloseDeviceContext(dc);
}

// A request answers 2 for a font the build has, 1 where the window system
// gave the default font, and binds the identifier either way.
TEST_F(PrintFonts, RequestAnswers) {
    Start(850);
    Printer(1, 300, 1);
    DeviceContext* dc = nullptr;
    PresSpace* ps = nullptr;
    OpenPlex(&dc, &ps);
    if (!dc || !ps) return;
    const struct {
        const char* face;
        int32_t height, width;
        uint16_t registry, use;
        int32_t answer;
    } cases[] = {
        {"Times New Roman", 0, 0, 0, 12, 2},  // a printer font
        {"GOTHIC", 0, 0, 0, 12, 1},           // not on this printer
        {"Tms Rmn", 27, 10, 2308, 2, 2},      // a bitmap font of the build
        {"Tms Rmn", 27, 11, 2308, 2, 1},      // not at that width
        {"Tms Rmn", 54, 20, 2308, 2, 2},      // a double-size copy
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.face);
        EXPECT_EQ(BrRequestFont(ps, 9, c.face, c.height, c.width, c.registry, 0, c.use), c.answer);
        FontAttrs a = {};
        ASSERT_EQ(GfxQueryLogicalFont(ps, 9, nullptr, &a, sizeof a), 1);
        if (c.answer == 2) {
            EXPECT_STREQ(a.face, c.face);
        }
    }
    GfxSetCharSet(ps, 0);
    EXPECT_EQ(GfxDeleteLogicalFont(ps, 9), 1);
    GfxDestroyPresSpace(ps);
    GfxCloseDeviceContext(dc);
}

// The printer sizes the font build makes of other fonts' glyphs, glyph by
// glyph against those fonts as the window system draws them on the same
// baseline: MINCHO System 28 x 13 is the 12-row font doubled (the window
// system's 24 x 12 copy of it) under 4 rows more, flush left in its advance;
// the 24 x 11 fonts are the 18-row ones one column right in the wider
// advance, under 6 rows more.
TEST_F(PrintFonts, MadeSizesAreTheirSourcesGlyphsDoubledOrPadded) {
    Start(932);
    struct Font {
        int32_t height, width;
    };
    const struct {
        const char* face;
        Font made, source;
        int32_t right;  // columns the made glyphs stand right of the source's
    } cases[] = {
        {"MINCHO System", {28, 13}, {24, 12}, 0},
        {"MINCHO System", {24, 11}, {18, 9}, 1},
        {"GOTHIC System", {24, 11}, {18, 9}, 1},
    };
    for (const auto& c : cases) {
        for (const char* glyph : {"A", "g", "W", "|", "\xB1", "\xDE"}) {
            SCOPED_TRACE(std::string(c.face) + " " + std::to_string(c.made.height) + " '" + glyph +
                         "'");
            PrnDirectPage p;
            p.Make(200, 80);
            const Font fonts[2] = {c.made, c.source};
            const Point at[2] = {{10, 20}, {110 + c.right, 20}};
            for (int k = 0; k < 2; k++) {
                ASSERT_EQ(
                    BrRequestFont(p.ps, k + 1, c.face, fonts[k].height, fonts[k].width, 2308, 0, 2),
                    2);
                ASSERT_EQ(GfxSetCharSet(p.ps, k + 1), 1);
                ASSERT_EQ(GfxDrawCharStringAt(p.ps, &at[k], 1, glyph), 1);
            }
            GfxSetCharSet(p.ps, 0);
            size_t ink = 0, differ = 0;
            for (int32_t y = 0; y < 80; y++)
                for (int32_t x = 0; x < 100; x++) {
                    const uint8_t made = p.At(x, y), source = p.At(x + 100, y);
                    ink += made != 0xFF;
                    differ += made != source;
                }
            EXPECT_GT(ink, 4u);  // the voiced mark has 6 dots at 18 rows
            EXPECT_EQ(differ, 0u);
            for (int k = 1; k <= 2; k++) GfxDeleteLogicalFont(p.ps, k);
            p.Free();
        }
    }
}

}  // namespace
