// The font files of the ready drive tree answer the browser's page fonts:
// each request (face, cell height, average width; regular and bold) binds a
// bitmap font of exactly those metrics on the window system started from the
// build's drive tree, Japanese ones drawing their double-byte characters with
// a glyph of the size the font's cell calls for; and a window of sample text
// in every page font is the stored picture.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "font.h"
#include "test_png.h"
#include "gfx_colour.h"
#include "gfx_draw.h"
#include "gfx_internal.h"
#include "glyphaid.h"
#include "vu_paint.h"
#include "vu_test_system.h"

namespace {

struct PageFont {
    const char* face;
    int32_t height, avg_width;
    uint16_t registry;  // the word after the face name
    int32_t glyph;      // double-byte glyph size (Japanese fonts)
};

// The browser's page fonts, in the order its painting makes them.
const PageFont kJapanese[] = {
    {"MINCHO System", 20, 9, 0, 16},        {"MINCHO Proportional", 26, 12, 0, 24},
    {"MINCHO Proportional", 24, 11, 0, 20}, {"MINCHO Proportional", 18, 8, 0, 16},
    {"MINCHO System", 14, 6, 0, 12},
};
const PageFont kLatin[] = {
    {"Courier", 16, 9, 416, 0},  {"Tms Rmn", 35, 13, 2308, 0}, {"Tms Rmn", 27, 10, 2308, 0},
    {"Tms Rmn", 21, 7, 2308, 0}, {"Tms Rmn", 19, 6, 2308, 0},  {"Tms Rmn", 16, 5, 2308, 0},
    {"Tms Rmn", 13, 4, 2308, 0},
};

struct CodePageFonts {
    int32_t code_page;
    const PageFont* fonts;
    int count;
    const char* picture;
};
const CodePageFonts kSets[] = {
    {932, kJapanese, 5, "page_fonts_932.png"},
    {850, kLatin, 7, "page_fonts_850.png"},
};

FontAttrs Request(const PageFont& f, uint16_t sel) {
    FontAttrs a = {};
    a.length = sizeof a;
    a.sel_flags = sel;
    strcpy(a.face, f.face);
    a.registry = f.registry;
    a.height = f.height;
    a.avg_width = f.avg_width;
    a.font_use = 2;
    return a;
}

constexpr int32_t kWidth = 640, kHeight = 330;
// "Kanji" in kanji, hiragana "kana", katakana "kana", half-width "katakana".
const char kKanji[] = "\x8A\xBF";
const char kSampleJp[] =
    "\x8A\xBF\x8E\x9A\x82\xA9\x82\xC8\x83\x4A\x83\x69 \xB6\xC0\xB6\xC5 Quick \\123 ~";
const char kSampleLatin[] = "The quick brown fox \x82t\x82 \x9C 0123";

// The window system booted from the build's drive tree under a code page,
// with Glyph Aid resident as the ready drive's start-up makes it, and a plain
// window on the desktop whose paint draws the sample lines.
struct FontFiles : ::testing::Test {
    VuSystemPc s;
    VuHandle window = 0;
    static const CodePageFonts* g_set;
    static std::vector<int> g_answers;

    static int32_t Proc(VuHandle w, uint32_t msg, uint32_t p1, uint32_t p2) {
        if (msg != VM_PAINT) return VuDefWindowProc(w, msg, p1, p2);
        PresSpace* ps = VuBeginPaint(w, nullptr, nullptr);
        const Rect all = {0, 0, kWidth, kHeight};
        GfxFillRect(ps, &all, CLR_WHITE);
        GfxSetColor(ps, CLR_BLACK);
        int32_t top = kHeight - 2, id = 1;
        for (uint16_t sel : {(uint16_t)0, (uint16_t)FONT_SEL_BOLD})
            for (int i = 0; i < g_set->count; i++, id++) {
                const PageFont& f = g_set->fonts[i];
                const FontAttrs a = Request(f, sel);
                g_answers.push_back(GfxCreateLogicalFont(ps, nullptr, id, &a));
                GfxSetCharSet(ps, id);
                FontMetrics m;
                GfxQueryFontMetrics(ps, (int32_t)sizeof m, &m);
                std::string line = std::string(f.face) + " " + std::to_string(f.height) + "x" +
                                   std::to_string(f.avg_width) + (sel ? " bold " : " ") +
                                   (g_set->code_page == 932 ? kSampleJp : kSampleLatin);
                top -= m.cell_height;
                const Point at = {4, top + m.max_descender};
                GfxDrawCharStringAt(ps, &at, (int32_t)line.size(), line.c_str());
            }
        GfxSetCharSet(ps, 0);
        for (int k = 1; k < id; k++) GfxDeleteLogicalFont(ps, k);
        VuEndPaint(ps);
        return 0;
    }

    void Boot(const CodePageFonts& set) {
        g_set = &set;
        s.Start([&](std::string& ini) {
            VuSystemPc::SetKey(ini, "CodePage", std::to_string(set.code_page));
            VuSystemPc::SetKey(ini, "Country", set.code_page == 932 ? "JP" : "US");
            ASSERT_NE(GaSetUp(false), 0);
        });
        ASSERT_NE(s.anchor, nullptr);
        VuShowPointer(VU_HWND_DESKTOP, 0);
        VuRegisterClass(s.anchor, VuClassName("FontFilesTest"), Proc, 0, 0);
        window =
            VuCreateWindow(VU_HWND_DESKTOP, VuClassName("FontFilesTest"), nullptr, VU_STYLE_VISIBLE,
                           0, 480 - kHeight, kWidth, kHeight, 0, VU_HWND_TOP, 1, nullptr, nullptr);
        ASSERT_NE(window, 0u);
    }
    void TearDown() override {
        if (window) VuDestroyWindow(window);
        window = 0;
        s.Stop();
        g_answers.clear();
    }

    // The window's pixels, top row first.
    std::vector<uint32_t> Shot() {
        static std::vector<uint32_t> rgb(1280 * 1024);
        int sw = 0, sh = 0;
        EXPECT_TRUE(PcTestScreen(rgb.data(), &sw, &sh));
        std::vector<uint32_t> out;
        for (int y = 0; y < kHeight; y++)
            for (int x = 0; x < kWidth; x++) out.push_back(rgb[(size_t)y * sw + x]);
        return out;
    }
};
const CodePageFonts* FontFiles::g_set;
std::vector<int> FontFiles::g_answers;

bool WritePng(const std::string& path, const std::vector<uint32_t>& px) {
    return TestWritePng(path, px, kWidth, kHeight);
}

std::vector<uint32_t> ReadPng(const std::string& path) {
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    if (!TestReadPng(path, &px, &w, &h) || w != kWidth || h != kHeight) return {};
    return px;
}

// Every page font request, regular and bold, is an exact match with the
// face, cell height and average width asked for; a Japanese font draws a
// kanji as a glyph of the size its cell calls for, centred in the cell, and
// advances by its double-byte width.
TEST_F(FontFiles, EveryPageFontIsAnExactMatch) {
    for (const CodePageFonts& set : kSets) {
        SCOPED_TRACE(set.code_page);
        Boot(set);
        if (HasFatalFailure()) return;
        s.Drain();
        PresSpace* ps = VuGetPresSpace(window);
        ASSERT_NE(ps, nullptr);
        for (uint16_t sel : {(uint16_t)0, (uint16_t)FONT_SEL_BOLD})
            for (int i = 0; i < set.count; i++) {
                const PageFont& f = set.fonts[i];
                SCOPED_TRACE(std::string(f.face) + " " + std::to_string(f.height) +
                             (sel ? " bold" : ""));
                const FontAttrs a = Request(f, sel);
                const int answer = GfxCreateLogicalFont(ps, nullptr, 1, &a);
                EXPECT_EQ(answer, 2);
                if (!answer) continue;
                ASSERT_EQ(GfxSetCharSet(ps, 1), 1);
                FontMetrics m;
                ASSERT_EQ(GfxQueryFontMetrics(ps, (int32_t)sizeof m, &m), 1);
                EXPECT_STREQ(m.face, f.face);
                EXPECT_EQ(m.cell_height, f.height);
                EXPECT_EQ(m.avg_width, f.avg_width);
                EXPECT_EQ(m.def_flags & FONT_DEF_OUTLINE, 0);
                if (f.glyph) {
                    // The kanji on white, its dark pixels' box measured.
                    const Rect cell = {0, 0, 40, f.height};
                    GfxFillRect(ps, &cell, CLR_WHITE);
                    GfxSetColor(ps, CLR_BLACK);
                    const Point at = {0, m.max_descender};
                    ASSERT_EQ(GfxDrawCharStringAt(ps, &at, 2, kKanji), 1);
                    const int32_t bold = sel ? 1 : 0;
                    const bool fixed = (m.type_flags & FONT_TYPE_FIXED) != 0;
                    EXPECT_EQ(ps->position.x, fixed ? 2 * (f.avg_width + bold) : f.glyph + bold);
                    const std::vector<uint32_t> px = Shot();
                    int x0 = kWidth, x1 = -1, y0 = kHeight, y1 = -1;  // y from the top
                    for (int y = kHeight - f.height; y < kHeight; y++)
                        for (int x = 0; x < 40; x++)
                            if (px[(size_t)y * kWidth + x] != 0xFFFFFF) {
                                x0 = std::min(x0, x), x1 = std::max(x1, x);
                                y0 = std::min(y0, y), y1 = std::max(y1, y);
                            }
                    ASSERT_GE(x1, 0) << "no glyph drawn";
                    // Mostly as tall and as wide as the glyph size, not more.
                    EXPECT_LE(y1 - y0 + 1, f.glyph);
                    EXPECT_GE(y1 - y0 + 1, f.glyph * 3 / 4);
                    EXPECT_LE(x1 - x0 + 1, f.glyph + bold);
                    EXPECT_GE(x1 - x0 + 1, f.glyph * 3 / 4);
                    // Centred in the cell: as many blank rows above as below, give or take two.
                    const int above = y0 - (kHeight - f.height), below = kHeight - 1 - y1;
                    EXPECT_LE(abs(above - below), 2) << above << " above, " << below << " below";
                }
                ASSERT_EQ(GfxSetCharSet(ps, 0), 1);
                ASSERT_EQ(GfxDeleteLogicalFont(ps, 1), 1);
            }
        VuReleasePresSpace(ps);
        TearDown();
    }
}

// A window of sample text in every page font, regular then bold, is the
// stored picture; its paint binds each font exactly and leaves no block of
// the graphics engine behind. PAGE_SHOT_DIR keeps a picture that differs.
TEST_F(FontFiles, SampleTextInEveryPageFontIsTheStoredPicture) {
    for (const CodePageFonts& set : kSets) {
        SCOPED_TRACE(set.code_page);
        Boot(set);
        if (HasFatalFailure()) return;
        s.Drain();
        EXPECT_EQ(g_answers, std::vector<int>((size_t)set.count * 2, 2));
        // The first paint loaded glyphs into the cache; a second leaves the
        // count of blocks as it found it.
        const uint32_t live = GfxLiveBlocks();
        VuInvalidateWindow(window);
        s.Drain();
        EXPECT_EQ(GfxLiveBlocks(), live) << "a block outlived the paint";
        const std::vector<uint32_t> got = Shot();
        const std::string want =
            std::string(NIMBRO_SOURCE_DIR) + "/winsys/wire/testdata/" + set.picture;
        const std::vector<uint32_t> ref = ReadPng(want);
        const bool same = ref == got;
        const char* dir = getenv("PAGE_SHOT_DIR");
        if (!same && dir) {
            EXPECT_TRUE(WritePng(std::string(dir) + "/" + set.picture, got));
        }
        EXPECT_TRUE(same) << "differs from " << want;
        TearDown();
    }
}

}  // namespace
