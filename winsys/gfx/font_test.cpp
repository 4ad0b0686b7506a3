// The font manager on a test PC: the font files the build made, read back and
// drawn through the test display, compared with the X11 fonts they were made
// from; double-byte glyphs through Glyph Aid and the DOS font service;
// damaged font files; measuring, fitting and GfxDrawText.
#include "font.h"

#include <gtest/gtest.h>
#include <limits.h>
#include <malloc.h>
#include <stdio.h>
#include <string.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include <png.h>

#include <pc/pctest.h>

#include "glyphaid.h"
#include "gfx_internal.h"
#include "pcf_read.h"
#include "test_display.h"
#include "vu_heap.h"
#include "vu_codepage.h"
#include "vu_profile.h"

namespace {

const char* kMisc = "/usr/share/fonts/X11/misc/";
const char* k75 = "/usr/share/fonts/X11/75dpi/";

std::string BuildDir() {
    char exe[PATH_MAX] = {};
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string p(exe, n > 0 ? (size_t)n : 0);
    return p.substr(0, p.rfind('/')) + "/../../";  // .../winsys/gfx
}

pcf::Font LoadPcf(const std::string& path) {
    pcf::Font f;
    std::vector<uint8_t> d = pcf::ReadAll(path.c_str());
    EXPECT_TRUE(!d.empty() && pcf::ParsePcf(d, &f)) << path;
    return f;
}

const char kRanges932[] = "\x81\x9F\xE0\xFC";

// The fonts of the build's font files: 3 Courier, 4 Helv, 8 Tms Rmn, 6 GOTHIC
// System, 10 MINCHO System and 3 MINCHO Proportional.
constexpr int kFileFonts = 34;

struct Fonts : ::testing::Test {
    PcTestConfig cfg{};
    PcTestMachine* pc = nullptr;
    PresSpace* ps = nullptr;
    int code_page = 932;
    bool extender = true;

    void SetUp() override {
        static std::string fonts = BuildDir() + "pc/C/NIMBRO";
        cfg.drives[3] = fonts.c_str();
        pc = new PcTestMachine(&cfg);
        ASSERT_TRUE(pc->ok);
        std::string ini = std::string(PcTestDrivePath(2)) + "/MICROVU.INI";
        FILE* f = fopen(ini.c_str(), "wb");
        fprintf(f, "[VU_ControlPanel]\r\nFontPath=D:\\\r\nCodePage=%d\r\n%s", code_page,
                ExtraProfile());
        fclose(f);
        ASSERT_EQ(VuOpenUserProfile(), 1);
        VuSetDbcsTables(code_page == 932 ? kRanges932 : nullptr, nullptr, nullptr);
        ASSERT_NE(VuAllocTransferBuffer(), 0u);
        if (extender) {
            ASSERT_NE(GaSetUp(false), 0);
        }
        AfterExtender();
        if (HasFatalFailure()) return;
        TestDisplayInstall(320, 120, 8);
        g_test_display.Clear(0);
        ASSERT_EQ(FontInitFontTable(), 1);
        FontInitGlyphCache();
        ps = TestScreenPs({0, 0, 320, 120}, {{0, 0, 320, 120}});
        // RGB colours reach the test display as their low byte.
        ps->colour_mode = CT_MODE_RGB;
        ps->chars.colour = 0xFFFFFF;
    }
    virtual const char* ExtraProfile() { return ""; }
    // Programs made resident after Glyph Aid, before the window system starts.
    virtual void AfterExtender() {}
    void TearDown() override {
        if (ps) TestScreenPsFree(ps);
        FontFreeFontTable();
        GfxResetLinks();
        TestDisplayRemove();
        VuSetDbcsTables(nullptr, nullptr, nullptr);
        VuCloseUserProfile();
        delete pc;
    }
    // Binds local id 1 to the bitmap font face/cell and selects it.
    FontRec* Use(const char* face, int32_t cell) {
        FontTable* t = g_font_table;
        for (uint16_t i = 0; i < t->count; i++) {
            const FontMetricsBlock& m = t->fonts[i].metrics;
            if (strcmp(m.face, face) == 0 && m.cell_height == cell &&
                !(m.def_flags & FONT_DEF_OUTLINE)) {
                FontAttrs a = {};
                a.length = sizeof a;
                strcpy(a.face, face);
                a.height = cell;
                a.avg_width = m.avg_width;
                EXPECT_EQ(GfxCreateLogicalFont(ps, nullptr, 1, &a), 2);
                EXPECT_EQ(GfxSetCharSet(ps, 1), 1);
                return FontCurrent(ps);
            }
        }
        ADD_FAILURE() << face << " " << cell;
        return nullptr;
    }
    bool Lit(int32_t x, int32_t y) { return g_test_display.At(x, y) != 0; }
};

// Expected pixels of a PCF glyph drawn with its origin at (x, baseline y).
void ExpectGlyph(Fonts* t, const pcf::Font& f, int code, int32_t x, int32_t y, int32_t w,
                 int32_t top, int32_t bottom, const char* what) {
    const pcf::Glyph* g = f.ByCode(code);
    ASSERT_TRUE(g) << what;
    for (int32_t py = bottom; py < top; py++)
        for (int32_t px = x; px < x + w; px++) {
            const int c = px - x - g->lsb, r = g->ascent - 1 - (py - y);
            bool want = false;
            if (c >= 0 && c < g->rsb - g->lsb && r >= 0 && r < g->ascent + g->descent)
                want = g->rows[(size_t)r * g->row_bytes + c / 8] & (0x80 >> (c % 8));
            EXPECT_EQ(t->Lit(px, py), want)
                << what << " code " << code << " at " << px << "," << py;
        }
}

TEST_F(Fonts, TableHoldsTheFilesTheirCopiesAndTheOutlineFaces) {
    FontTable* t = g_font_table;
    int bitmap = 0, outline = 0;
    for (uint16_t i = 0; i < t->count; i++) {
        if (t->fonts[i].metrics.def_flags & FONT_DEF_OUTLINE)
            outline++;
        else
            bitmap++;
    }
    EXPECT_EQ(bitmap, 2 * kFileFonts);
    EXPECT_EQ(outline, 7);
    EXPECT_EQ(t->count, 2 * kFileFonts + 7);
    // The double-size copy of the first font.
    const FontRec& a = t->fonts[0];
    const FontRec& b = t->fonts[kFileFonts];
    EXPECT_EQ(b.font_id, a.font_id + kFileFonts);
    EXPECT_EQ(b.scale, 2);
    EXPECT_EQ(b.metrics.cell_height, 2 * a.metrics.cell_height);
    EXPECT_EQ(b.sb_source, &a);
    EXPECT_GE(FontFindFace("Helv", 12), 0);
    EXPECT_EQ(FontFindFace("Nothing", 10), -1);
    const int g = FontFindFace("GOTHIC", 12);
    ASSERT_GE(g, 0);
    EXPECT_EQ(t->fonts[g].metrics.def_flags, FONT_DEF_OUTLINE_FACE);
    // Japanese bitmap fonts draw double-byte text; Latin ones do not.
    for (uint16_t i = 0; i < kFileFonts; i++) {
        const FontMetricsBlock& m = t->fonts[i].metrics;
        const bool jp = strcmp(m.family, "GOTHIC") == 0 || strcmp(m.family, "MINCHO") == 0;
        EXPECT_EQ((m.type_flags & FONT_TYPE_DBCS) == FONT_TYPE_DBCS, jp) << m.face;
    }
}

TEST_F(Fonts, LatinTextIsTheSourceFontsGlyphs) {
    const struct {
        const char* face;
        int32_t cell;
        const char* pcf;
    } cases[] = {{"Helv", 16, "helvR14-ISO8859-1.pcf.gz"},
                 {"Courier", 13, "courR12-ISO8859-1.pcf.gz"},
                 {"Tms Rmn", 19, "timR18-ISO8859-1.pcf.gz"}};
    for (const auto& c : cases) {
        g_test_display.Clear(0);
        FontRec* f = Use(c.face, c.cell);
        ASSERT_TRUE(f);
        pcf::Font src = LoadPcf(std::string(k75) + c.pcf);
        const char* text = "Hag!";
        Point at = {5, 40};
        ASSERT_EQ(GfxDrawCharStringAt(ps, &at, 4, text), 1);
        int32_t x = at.x;
        const int32_t top = at.y + f->metrics.max_ascender,
                      bottom = at.y - f->metrics.max_descender;
        int32_t widths[4];
        ASSERT_EQ(GfxQueryCharWidths(ps, 'H', 1, widths), 1);
        EXPECT_EQ(widths[0], src.ByCode('H')->width) << c.face;
        for (int i = 0; i < 4; i++) {
            const pcf::Glyph* g = src.ByCode((uint8_t)text[i]);
            ExpectGlyph(this, src, (uint8_t)text[i], x, at.y, g->width, top, bottom, c.face);
            x += g->width;
        }
        // The current position moved to the end of the string.
        EXPECT_EQ(ps->position.x, x);
        EXPECT_EQ(FontTextWidth(ps, 4, text), x - at.x);
    }
}

TEST_F(Fonts, JapaneseTextIsTheDosFontServicesGlyphs) {
    FontRec* f = Use("GOTHIC System", 16);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->glyph_size, 16);
    pcf::Font k16 = LoadPcf(std::string(kMisc) + "shnmk16.pcf.gz");
    pcf::Font kana = LoadPcf(std::string(kMisc) + "shnm8x16r.pcf.gz");
    // "日本" (kanji, requested), "あ" (preloaded), half-width "ｱ", "A".
    const char text[] =
        "\x93\xFA\x96\x7B\x82\xA0\xB1"
        "A";
    Point at = {3, 30};
    ASSERT_EQ(GfxDrawCharStringAt(ps, &at, 8, text), 1);
    const int32_t bottom = at.y - f->metrics.max_descender, top = bottom + 16;
    ExpectGlyph(this, k16, 0x467C, 3, bottom + 16 - k16.ascent, 16, top, bottom, "nichi");
    ExpectGlyph(this, k16, 0x4B5C, 19, bottom + 16 - k16.ascent, 16, top, bottom, "hon");
    ExpectGlyph(this, k16, 0x2422, 35, bottom + 16 - k16.ascent, 16, top, bottom, "a");
    ExpectGlyph(this, kana, 0xB1, 51, at.y, 8, top, bottom, "half-width a");
    Point pos[9];
    ASSERT_EQ(GfxQueryCharStringPosAt(ps, &at, 0, 8, text, nullptr, pos), 1);
    const int32_t want[9] = {3, 3, 19, 19, 35, 35, 51, 59, 67};
    for (int i = 0; i < 9; i++) EXPECT_EQ(pos[i].x, want[i]) << i;
    int32_t w[2];
    ASSERT_EQ(GfxQueryCharWidths(ps, 0x8140, 2, w), 1);
    EXPECT_EQ(w[0], 16);
    EXPECT_EQ(w[1], 16);
}

// A program made resident after Glyph Aid hooks interrupt 15h in front of it:
// it notes every glyph request and passes it on, or, once told to, answers it
// with a failure as the extender does for a size it cannot serve.
struct GlyphRequest {
    uint16_t code, size, face;
};

struct KanaCache : Fonts {
    uint16_t tap_seg = 0;
    uint32_t prev15 = 0;
    bool refuse = false;
    std::vector<GlyphRequest> asked;

    static void Tap(PcRegs* r, void* ctx) {
        KanaCache* t = (KanaCache*)ctx;
        if (r->ax == 0x500A) {
            t->asked.push_back({r->cx, r->dx, r->di});
            if (t->refuse) {
                r->ax = 0x8600;
                r->eflags |= PC_FLAG_CF;
                return;
            }
        }
        PcFarCallReal((uint16_t)(t->prev15 >> 16), (uint16_t)t->prev15, r);
    }
    void AfterExtender() override {
        PcRegs r = {};
        r.ah = 0x48;
        r.bx = 1;
        PcInt86Real(0x21, &r);
        ASSERT_FALSE(r.eflags & PC_FLAG_CF);
        tap_seg = r.ax;
        PcPoke8(PcSegOff(tap_seg, 0), 0xCF);  // IRET
        ASSERT_TRUE(PcSetTrap(PcSegOff(tap_seg, 0), Tap, this));
        r = {};
        r.ax = 0x3515;
        PcInt86Real(0x21, &r);
        prev15 = (uint32_t)r.es << 16 | r.bx;
        r = {};
        r.ax = 0x2515;
        r.ds = tap_seg;
        r.dx = 0;
        PcInt86Real(0x21, &r);
    }
    void TearDown() override {
        if (tap_seg) {
            PcRegs r = {};
            r.ax = 0x2515;
            r.ds = (uint16_t)(prev15 >> 16);
            r.dx = (uint16_t)prev15;
            PcInt86Real(0x21, &r);
            PcClearTrap(PcSegOff(tap_seg, 0));
            r = {};
            r.ah = 0x49;
            r.es = tap_seg;
            PcInt86Real(0x21, &r);
        }
        Fonts::TearDown();
    }
    // The JIS X 0208 code of a Shift-JIS one, as the 16-dot source font is indexed.
    static int Jis(uint32_t sjis) {
        const int s1 = (int)(sjis >> 8), s2 = (int)(sjis & 0xFF);
        int row = (s1 <= 0x9F ? s1 - 0x81 : s1 - 0xC1) * 2 + 1, cell;
        if (s2 >= 0x9F) {
            row++;
            cell = s2 - 0x9F + 1;
        } else {
            cell = s2 - 0x40 + 1 - (s2 > 0x7F ? 1 : 0);
        }
        return (row + 0x20) << 8 | (cell + 0x20);
    }
    // The window as it should be: each code's source glyph in a 16-dot cell
    // from x on the rows [bottom, bottom + 16), a code of 0 a blank cell.
    std::vector<bool> Expected(const pcf::Font& k16, const std::vector<uint32_t>& codes, int32_t x,
                               int32_t bottom) {
        std::vector<bool> want(320 * 120, false);
        for (uint32_t code : codes) {
            const pcf::Glyph* g = code ? k16.ByCode(Jis(code)) : nullptr;
            EXPECT_TRUE(!code || g) << std::hex << code;
            for (int32_t py = bottom; g && py < bottom + 16; py++)
                for (int32_t px = x; px < x + 16; px++) {
                    const int c = px - x - g->lsb,
                              r = g->ascent - 1 - (py - bottom - 16 + k16.ascent);
                    if (c >= 0 && c < g->rsb - g->lsb && r >= 0 && r < g->ascent + g->descent &&
                        (g->rows[(size_t)r * g->row_bytes + c / 8] & (0x80 >> (c % 8))))
                        want[(size_t)py * 320 + px] = true;
                }
            x += 16;
        }
        return want;
    }
    // The first pixel of the window that differs, or "".
    std::string Mismatch(const std::vector<bool>& want) {
        for (int32_t y = 0; y < 120; y++)
            for (int32_t x = 0; x < 320; x++)
                if (Lit(x, y) != want[(size_t)y * 320 + x])
                    return std::to_string(x) + "," + std::to_string(y) +
                           (Lit(x, y) ? " lit" : " dark");
        return "";
    }
};

// The 250 frequent kana and alphanumerics are fetched once at start-up; when
// the font service stops answering they still draw, and every other glyph
// draws blank.
TEST_F(KanaCache, PreloadedKanaDrawWhenTheFontServiceStopsAnswering) {
    std::vector<uint16_t> preload;
    for (const GlyphRequest& q : asked) {
        if (q.code < 0x824F || q.code > 0x8396) continue;
        preload.push_back(q.code);
        EXPECT_EQ(q.size, 0x1010) << std::hex << q.code;
        EXPECT_EQ(q.face, 0) << std::hex << q.code;
    }
    std::vector<uint16_t> want_preload;
    for (uint16_t c = 0x824F; c <= 0x82F1; c++) want_preload.push_back(c);
    for (uint16_t c = 0x8340; c <= 0x8396; c++) want_preload.push_back(c);
    EXPECT_EQ(preload, want_preload);

    FontRec* f = Use("GOTHIC System", 16);
    ASSERT_TRUE(f);
    ASSERT_EQ(f->glyph_size, 16);
    pcf::Font k16 = LoadPcf(std::string(kMisc) + "shnmk16.pcf.gz");
    // "０", "ん", the kanji "日", "ァ", "ヶ": the first and last code of both
    // preloaded ranges around one that is not preloaded.
    const char text[] = "\x82\x4F\x82\xF1\x93\xFA\x83\x40\x83\x96";
    EXPECT_EQ(FontTextWidth(ps, 10, text), 5 * 16);  // loads the font's glyphs
    refuse = true;
    asked.clear();
    const uint32_t live = GfxLiveBlocks();
    Point at = {3, 30};
    ASSERT_EQ(GfxDrawCharStringAt(ps, &at, 10, text), 1);
    EXPECT_EQ(GfxLiveBlocks(), live) << "a block outlived the drawing";
    const int32_t bottom = at.y - f->metrics.max_descender;
    EXPECT_EQ(Mismatch(Expected(k16, {0x824F, 0x82F1, 0, 0x8340, 0x8396}, 3, bottom)), "");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].code, 0x93FA);
}

// While the font service answers, a preloaded code is drawn without a request
// and a code just outside the ranges, or a kana at another size, is requested.
TEST_F(KanaCache, OnlyPreloadedCodesAt16DotsSkipTheRequest) {
    pcf::Font k16 = LoadPcf(std::string(kMisc) + "shnmk16.pcf.gz");
    const struct {
        const char* face;
        int32_t cell;
        uint32_t code;
        bool cached, named;
    } cases[] = {
        {"GOTHIC System", 16, 0x824F, true, true},
        {"GOTHIC System", 16, 0x82F1, true, true},
        {"GOTHIC System", 16, 0x8340, true, true},
        {"GOTHIC System", 16, 0x8396, true, true},
        {"GOTHIC System", 16, 0x824E, false, false},
        {"GOTHIC System", 16, 0x82F2, false, false},
        {"GOTHIC System", 16, 0x833F, false, false},
        {"GOTHIC System", 16, 0x8397, false, false},
        {"MINCHO System", 16, 0x82A0, true, true},
        {"GOTHIC System", 12, 0x82A0, false, false},
        // The double-size copy composes with the 16-dot font it copies.
        {"GOTHIC System", 32, 0x82A0, true, false},
    };
    for (const auto& k : cases) {
        char what[48];
        snprintf(what, sizeof what, "%s %d %04X", k.face, (int)k.cell, (unsigned)k.code);
        SCOPED_TRACE(what);
        FontRec* f = Use(k.face, k.cell);
        ASSERT_TRUE(f);
        g_test_display.Clear(0);
        asked.clear();
        const char text[2] = {(char)(k.code >> 8), (char)k.code};
        Point at = {3, 30};
        ASSERT_EQ(GfxDrawCharStringAt(ps, &at, 2, text), 1);
        if (k.cached) {
            EXPECT_TRUE(asked.empty());
        } else {
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_EQ(asked[0].code, k.code);
            EXPECT_EQ(asked[0].size, f->glyph_size * 0x101);
        }
        if (k.named) {
            EXPECT_EQ(Mismatch(Expected(k16, {k.code}, 3, at.y - f->metrics.max_descender)), "");
        }
    }
}

TEST_F(Fonts, TwentyDotGlyphsAreShrunk24DotOnes) {
    uint8_t g20[72], g24[72];
    ASSERT_EQ(FontGetDbcsGlyph(0x889F, 24, 0, g24), 0);
    ASSERT_EQ(FontGetDbcsGlyph(0x889F, 20, 0, g20), 0);
    VuShrinkGlyph24To20(g24);
    EXPECT_EQ(0, memcmp(g20, g24, 60));
    for (int r = 0; r < 20; r++) EXPECT_EQ(g20[3 * r + 2] & 0x0F, 0);
    EXPECT_NE(FontGetDbcsGlyph(0x889F, 13, 0, g20), 0);
}

TEST_F(Fonts, DoubleSizeCopyDrawsEveryPixelTwice) {
    FontRec* small = Use("Helv", 13);
    ASSERT_TRUE(small);
    Point at = {2, 20};
    GfxDrawCharStringAt(ps, &at, 2, "Ab");
    std::vector<uint8_t> one = g_test_display.fb;
    const int32_t w1 = FontTextWidth(ps, 2, "Ab");
    g_test_display.Clear(0);
    FontTable* t = g_font_table;
    const int32_t copy = (int32_t)(small - t->fonts) + kFileFonts;
    FontAttrs a = {};
    a.length = sizeof a;
    a.match = t->fonts[copy].font_id;
    strcpy(a.face, "Helv");
    ASSERT_EQ(GfxCreateLogicalFont(ps, nullptr, 2, &a), 2);
    GfxSetCharSet(ps, 2);
    Point at2 = {2, 40};
    GfxDrawCharStringAt(ps, &at2, 2, "Ab");
    EXPECT_EQ(FontTextWidth(ps, 2, "Ab"), 2 * w1);
    const int32_t d1 = small->metrics.max_descender;
    for (int32_t y = 20 - d1; y < 20 + small->metrics.max_ascender; y++)
        for (int32_t x = 2; x < 2 + w1; x++) {
            const bool lit = one[(size_t)(120 - 1 - y) * 320 + x] != 0;
            for (int k = 0; k < 4; k++)
                EXPECT_EQ(Lit(2 + 2 * (x - 2) + k % 2, 40 - 2 * d1 + 2 * (y - (20 - d1)) + k / 2),
                          lit)
                    << x << "," << y;
        }
}

TEST_F(Fonts, FittingCountsACharacterThatEndsAtTheWidth) {
    Use("Courier", 16);
    const int32_t w = FontTextWidth(ps, 1, "a");
    int32_t n = -1;
    EXPECT_EQ(FontFitText(ps, 5, "abcde", 3 * w, &n), 3 * w);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(FontFitText(ps, 5, "abcde", 3 * w - 1, &n), 2 * w);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(FontFitText(ps, 5, "abcde", 100 * w, &n), 5 * w);
    EXPECT_EQ(n, 5);
    // Never inside a double-byte character.
    Use("GOTHIC System", 16);
    EXPECT_EQ(FontFitText(ps, 4, "\x93\xFA\x96\x7B", 31, &n), 16);
    EXPECT_EQ(n, 2);
    // A lone lead byte at the end has a position and no advance.
    Point pos[4];
    Point at = {0, 0};
    ASSERT_EQ(GfxQueryCharStringPosAt(ps, &at, 0, 3,
                                      "A\x93\xFA"
                                      "\x93",
                                      nullptr, pos),
              1);
    ASSERT_EQ(GfxQueryCharStringPosAt(ps, &at, 0, 2, "A\x93", nullptr, pos), 1);
    EXPECT_EQ(pos[1].x, pos[2].x);
}

TEST_F(Fonts, ALongStringIsDrawnNotDropped) {
    Use("Courier", 13);
    std::string s(600, 'W');
    Point at = {-3000, 20};
    ASSERT_EQ(GfxDrawCharStringAt(ps, &at, (int32_t)s.size(), s.c_str()), 1);
    // The tail of the string reaches the screen.
    bool any = false;
    for (int32_t x = 0; x < 320; x++)
        for (int32_t y = 10; y < 35; y++) any |= Lit(x, y);
    EXPECT_TRUE(any);
    EXPECT_EQ(FontTextWidth(ps, (int32_t)s.size(), s.c_str()), 0);  // the measuring limit
    EXPECT_GT(ps->position.x, 0);
}

TEST_F(Fonts, StringAboveTheDeviceDrawsNothingAndKeepsThePosition) {
    Use("Helv", 16);
    ps->position = {7, 7};
    Point at = {5, 500};
    EXPECT_EQ(GfxDrawCharStringAt(ps, &at, 3, "abc"), 1);
    EXPECT_EQ(ps->position.x, 7);
    Point at2 = {5, 50};
    EXPECT_EQ(GfxDrawCharStringPosAt(ps, &at2, nullptr, CHS_LEAVEPOS, 3, "abc", nullptr), 1);
    EXPECT_EQ(ps->position.x, 7);
    EXPECT_EQ(GfxDrawCharStringPosAt(ps, &at2, nullptr, CHS_CLIP, 3, "abc", nullptr), 0);
}

TEST_F(Fonts, DrawTextMnemonicAlignmentAndWordBreak) {
    Use("Helv", 16);
    Rect r = {10, 10, 200, 60};
    EXPECT_EQ(GfxDrawText(ps, -1, "~File", &r, 7, 0, DT_MNEMONIC), 5);
    // The F is underlined: its underline rows lie under the letter.
    const int32_t wf = FontTextWidth(ps, 1, "F");
    FontMetrics fm;
    ASSERT_EQ(GfxQueryFontMetrics(ps, sizeof fm, &fm), 1);
    const int32_t base = r.top - fm.max_ascender;
    const int32_t uy = base - fm.underscore_pos - 1;
    for (int32_t x = 10; x < 10 + wf; x++) EXPECT_TRUE(Lit(x, uy)) << x;
    EXPECT_FALSE(Lit(10 + wf + 1, uy));
    // Alignment through the measuring flag.
    const int32_t w = FontTextWidth(ps, 3, "abc");
    for (uint32_t flags : {0u, (uint32_t)DT_CENTER, (uint32_t)DT_RIGHT}) {
        Rect q = {10, 10, 110, 60};
        EXPECT_EQ(GfxDrawText(ps, 3, "abc", &q, 7, 0, flags | DT_QUERYEXTENT), 3);
        const int32_t want = flags == DT_CENTER  ? 10 + (100 - w) / 2
                             : flags == DT_RIGHT ? 110 - w
                                                 : 10;
        EXPECT_EQ(q.left, want) << flags;
        EXPECT_EQ(q.right, want + w);
        EXPECT_EQ(q.top, 60);
    }
    Rect q = {10, 10, 110, 60};
    GfxDrawText(ps, 3, "abc", &q, 7, 0, DT_BOTTOM | DT_QUERYEXTENT);
    EXPECT_EQ(q.bottom, 10);
    // Word breaking: a caller looping on the result draws every word once.
    const char* text = "one two three four";
    std::string seen;
    int32_t at = 0, len = (int32_t)strlen(text), lines = 0;
    while (at < len && lines < 10) {
        Rect line = {0, 0, FontTextWidth(ps, 9, "one two t"), 20};
        const int32_t n = GfxDrawText(ps, len - at, text + at, &line, 7, 0, DT_WORDBREAK);
        ASSERT_GT(n, 0);
        seen += std::string(text + at, (size_t)n) + "|";
        at += n;
        lines++;
    }
    EXPECT_EQ(seen, "one two |three |four|");
}

// A space whose fonts are made and deleted again and again (a window's
// cached space, one paint after another, with more fonts in some rounds
// than in others) holds the same bytes after every round: the font-id table
// shrinks with its entries.
TEST_F(Fonts, DeletedLogicalFontsGiveTheirTableRoomBack) {
    FontAttrs a = {};
    a.length = sizeof a;
    strcpy(a.face, "Helv");
    a.height = 16;
    const auto round = [&](int32_t fonts) {
        for (int32_t id = 1; id <= fonts; id++)
            ASSERT_NE(GfxCreateLogicalFont(ps, nullptr, id, &a), 0);
        for (int32_t id = 1; id <= fonts; id++) ASSERT_EQ(GfxDeleteLogicalFont(ps, id), 1);
    };
    round(3);
    const size_t before = mallinfo2().uordblks;
    round(12);
    EXPECT_EQ(mallinfo2().uordblks, before);
    round(3);
    EXPECT_EQ(mallinfo2().uordblks, before);
    EXPECT_EQ(GfxFindLocalFont(ps, 0), 0);  // the default font's entry stays
}

TEST_F(Fonts, LogicalFontsMatchAndDelete) {
    FontAttrs a = {};
    a.length = sizeof a;
    EXPECT_EQ(GfxCreateLogicalFont(ps, nullptr, 3, &a), 1);  // empty face: the default
    strcpy(a.face, "Helv");
    a.height = 99;
    EXPECT_EQ(GfxCreateLogicalFont(ps, nullptr, 4, &a), 1);
    EXPECT_EQ(GfxCreateLogicalFont(ps, nullptr, 255, &a), 0);
    strcpy(a.face, "MINCHO");
    a.font_use = 4;
    EXPECT_EQ(GfxCreateLogicalFont(ps, nullptr, 5, &a), 2);
    const int32_t box[2] = {16 << 16, 16 << 16};
    GfxSetCharSet(ps, 5);
    GfxSetCharBox(ps, box);
    FontRec* f = FontCurrent(ps);
    ASSERT_TRUE(f && f->sb_source && f->db_source);
    EXPECT_STREQ(f->sb_source->metrics.face, "MINCHO System");
    EXPECT_EQ(f->sb_source->metrics.cell_height, 18);  // no 20-row font: the step below
    EXPECT_EQ(GfxDeleteLogicalFont(ps, 5), 0);         // the current one
    EXPECT_EQ(GfxDeleteLogicalFont(ps, 0), 0);
    EXPECT_EQ(GfxDeleteLogicalFont(ps, 77), 0);
    EXPECT_EQ(GfxDeleteLogicalFont(ps, 4), 1);
    EXPECT_EQ(GfxFindLocalFont(ps, 4), -1);
    Point pts[6];
    EXPECT_EQ(GfxQueryTextBox(ps, 1, "a", 6, pts), 0);
    EXPECT_EQ(GfxQueryTextBox(ps, 1, "a", 5, pts), 1);
    int32_t w[10];
    GfxSetCharSet(ps, 0);
    EXPECT_EQ(GfxQueryCharWidths(ps, 250, 10, w), 1);
    // Outline metrics scale with the character box.
    GfxSetCharSet(ps, 5);
    FontMetrics fm;
    ASSERT_EQ(GfxQueryFontMetrics(ps, sizeof fm, &fm), 1);
    EXPECT_EQ(fm.em_height, 16);
    EXPECT_EQ(fm.avg_width, 8);
    EXPECT_EQ(GfxQueryFontMetrics(ps, 100, &fm), 0);
    // Drawing an outline face uses its bitmap substitutes.
    Point at = {0, 50};
    EXPECT_EQ(GfxDrawCharStringAt(ps, &at, 4,
                                  "A\x93\xFA"
                                  "b"),
              1);
    EXPECT_GT(ps->position.x, 16);
}

// A request binds the font it names, or the default font with result 1.
TEST_F(Fonts, MatchRequestBindsTheNamedFontOrTheDefault) {
    FontTable* t = g_font_table;
    const int helv = FontFindFace("Helv", 12);
    ASSERT_GE(helv, 0);
    const FontRec& h = t->fonts[helv];
    const int mincho = FontFindFace("MINCHO", 0);
    ASSERT_GE(mincho, 0);
    struct Case {
        const char* face;
        uint32_t match;
        int32_t height, width;
        uint16_t use;
        int rc;
        int index;
    } cases[] = {
        {"", 0, 0, 0, 0, 1, t->default_font},
        {"Helv", h.font_id, 0, 0, 0, 2, helv},
        {"Helv", 0, h.metrics.cell_height, h.metrics.avg_width, 0, 2, helv},
        {"Helv", 0, h.metrics.cell_height, h.metrics.avg_width + 1, 0, 1, t->default_font},
        {"Nothing", 0, 16, 8, 0, 1, t->default_font},
        {"MINCHO", 0, 0, 0, 4, 2, mincho},
        {"MINCHO", 0, 0, 0, 0, 1, t->default_font},  // no bitmap font of that face
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.face) + " " + std::to_string(c.height));
        FontAttrs a = {};
        a.length = sizeof a;
        strcpy(a.face, c.face);
        a.match = c.match;
        a.height = c.height;
        a.avg_width = c.width;
        a.font_use = c.use;
        a.sel_flags = FONT_SEL_BOLD;
        EXPECT_EQ(FontMatchRequest(ps, 7, &a), c.rc);
        EXPECT_EQ(FontOfLocalId(ps, 7), &t->fonts[c.index]);
        EXPECT_EQ(GfxSetCharSet(ps, 7), 1);
        EXPECT_EQ(FontCurrentSelFlags(ps), FONT_SEL_BOLD);
        EXPECT_EQ(GfxSetCharSet(ps, 0), 1);
    }
}

// An outline face whose single-byte and double-byte substitutes differ draws
// the same picture when the glyph cache is full of more used fonts: loading
// one substitute must not evict the other in the middle of the draw.
TEST_F(Fonts, OutlineTextUnderCachePressureKeepsBothSubstitutes) {
    FontTable* t = g_font_table;
    ASSERT_EQ(t->cache_blocks, 8);
    FontAttrs a = {};
    a.length = sizeof a;
    strcpy(a.face, "Courier");
    a.font_use = 4;
    ASSERT_EQ(GfxCreateLogicalFont(ps, nullptr, 2, &a), 2);
    ASSERT_EQ(GfxSetCharSet(ps, 2), 1);
    const int32_t box[2] = {16 << 16, 16 << 16};
    ASSERT_EQ(GfxSetCharBox(ps, box), 1);
    FontRec* face = FontCurrent(ps);
    ASSERT_TRUE(face && face->sb_source && face->db_source);
    ASSERT_NE(face->sb_source, face->db_source);
    EXPECT_STREQ(face->sb_source->metrics.face, "Courier");
    EXPECT_STREQ(face->db_source->metrics.face, "GOTHIC System");
    // With the cache nearly empty: the picture to expect.
    const Point at = {4, 40};
    ASSERT_EQ(GfxDrawCharStringAt(ps, &at, 2, "Ab"), 1);
    const std::vector<uint8_t> want = g_test_display.fb;
    size_t ink = 0;
    for (uint8_t px : want) ink += px != 0;
    EXPECT_GT(ink, 20u);
    // Eight other bitmap fonts, each used more often than either substitute.
    int others = 0;
    for (uint16_t i = 0; i < t->count && others < 8; i++) {
        FontRec& f = t->fonts[i];
        if ((f.metrics.def_flags & FONT_DEF_OUTLINE) || f.scale != 1 || &f == face->sb_source ||
            &f == face->db_source)
            continue;
        FontAttrs b = {};
        b.length = sizeof b;
        b.match = f.font_id;
        strcpy(b.face, f.metrics.face);
        ASSERT_EQ(GfxCreateLogicalFont(ps, nullptr, 3, &b), 2);
        ASSERT_EQ(GfxSetCharSet(ps, 3), 1);
        for (int k = 0; k < 3; k++) EXPECT_GT(FontTextWidth(ps, 1, "a"), 0) << f.metrics.face;
        others++;
    }
    ASSERT_EQ(others, 8);
    ASSERT_EQ(GfxSetCharSet(ps, 2), 1);
    g_test_display.Clear(0);
    ASSERT_EQ(GfxDrawCharStringAt(ps, &at, 2, "Ab"), 1);
    EXPECT_TRUE(g_test_display.fb == want) << "the pressed cache drew another picture";
}

struct ProfileChoices : Fonts {
    const char* ExtraProfile() override {
        return "DefFontName=Helv\r\nDefFontSize=20\r\nEnableTilde=On\r\n";
    }
};

TEST_F(ProfileChoices, DefaultFontByCellHeightAndTheTilde) {
    const FontRec& d = g_font_table->fonts[g_font_table->default_font];
    EXPECT_STREQ(d.metrics.face, "Helv");
    EXPECT_EQ(d.metrics.cell_height, 20);  // its cell height, not its point size
    EXPECT_EQ(FontCurrent(ps), &d);        // local id 0 of a new presentation space
    const FontMetricsBlock& jp = g_font_table->fonts[FontFindFace("GOTHIC", 12)].metrics;
    EXPECT_EQ(FontGlyphIndex('~', &jp, 932), '~');
}

TEST_F(Fonts, WithoutProfileChoicesTheDefaultIsMinchoProportional18) {
    // The double-byte system's own default: the first bitmap font of that
    // face and cell height.
    const FontRec& d = g_font_table->fonts[g_font_table->default_font];
    EXPECT_STREQ(d.metrics.face, "MINCHO Proportional");
    EXPECT_EQ(d.metrics.cell_height, 18);
    EXPECT_EQ(d.scale, 1);
    const FontMetricsBlock& jp = g_font_table->fonts[FontFindFace("GOTHIC", 12)].metrics;
    EXPECT_EQ(FontGlyphIndex('~', &jp, 932), 238);
}

struct NoExtender : Fonts {
    void SetUp() override {
        extender = false;
        Fonts::SetUp();
    }
};

TEST_F(NoExtender, JapaneseFontsAreDroppedAndGlyphsFail) {
    // Without glyphs for double-byte text the Japanese fonts are left out.
    for (uint16_t i = 0; i < g_font_table->count; i++)
        EXPECT_EQ(strstr(g_font_table->fonts[i].metrics.face, "System"), nullptr);
    uint8_t g[32];
    EXPECT_NE(FontGetDbcsGlyph(0x889F, 16, 0, g), 0);
}

// ---- the stored picture of a page of text ----

bool WritePng(const std::string& path, const TestDisplay& d) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp p = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(p);
    if (setjmp(png_jmpbuf(p))) {
        png_destroy_write_struct(&p, &info);
        fclose(f);
        return false;
    }
    png_init_io(p, f);
    png_set_IHDR(p, info, (png_uint_32)d.width, (png_uint_32)d.height, 8, PNG_COLOR_TYPE_GRAY,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(p, info);
    for (int32_t y = 0; y < d.height; y++)
        png_write_row(p, (png_const_bytep)(d.fb.data() + (size_t)y * d.width));
    png_write_end(p, info);
    png_destroy_write_struct(&p, &info);
    return fclose(f) == 0;
}

std::vector<uint8_t> ReadPng(const std::string& path, int32_t* w, int32_t* h) {
    std::vector<uint8_t> out;
    png_image img = {};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) return out;
    img.format = PNG_FORMAT_GRAY;
    out.resize(PNG_IMAGE_SIZE(img));
    if (!png_image_finish_read(&img, nullptr, out.data(), 0, nullptr)) out.clear();
    *w = (int32_t)img.width;
    *h = (int32_t)img.height;
    return out;
}

struct Scene : Fonts {
    void Line(const char* face, int32_t cell, const char* text, Rect r, uint32_t flags,
              uint16_t sel = 0) {
        FontTable* t = g_font_table;
        for (uint16_t i = 0; i < t->count; i++) {
            const FontMetricsBlock& m = t->fonts[i].metrics;
            if (strcmp(m.face, face) == 0 && m.cell_height == cell) {
                FontAttrs a = {};
                a.length = sizeof a;
                a.match = t->fonts[i].font_id;
                strcpy(a.face, face);
                a.sel_flags = sel;
                ASSERT_EQ(GfxCreateLogicalFont(ps, nullptr, 1, &a), 2) << face;
                ASSERT_EQ(GfxSetCharSet(ps, 1), 1);
                if (*text) {
                    EXPECT_GT(GfxDrawText(ps, -1, text, &r, 0xFFFFFF, 0x404040, flags), 0) << text;
                }
                return;
            }
        }
        ADD_FAILURE() << face << " " << cell;
    }
};

TEST_F(Scene, PageOfEnglishAndJapaneseTextMatchesTheStoredPicture) {
    TestScreenPsFree(ps);
    TestDisplayRemove();
    TestDisplayInstall(400, 240, 8);
    g_test_display.Clear(0);
    ps = TestScreenPs({0, 0, 400, 240}, {{0, 0, 400, 240}});
    ps->colour_mode = CT_MODE_RGB;
    Line("Helv", 16, "Hello, world: Helv 16", {4, 216, 396, 236}, 0);
    Line("Tms Rmn", 19, "Times, centred", {4, 194, 396, 216}, DT_CENTER);
    Line("Courier", 13, "Courier 13, right", {4, 178, 396, 194}, DT_RIGHT);
    Line("GOTHIC System", 16,
         "\x93\xFA\x96\x7B\x8C\xEA\x82\xCC\x83\x65\x83\x4C\x83\x58\x83\x67 GOTHIC 16",
         {4, 158, 396, 178}, 0);
    Line("MINCHO System", 18, "\x8A\xBF\x8E\x9A\x82\xC6Kana \xB6\xC0\xB6\xC5 MINCHO 18",
         {4, 136, 396, 158}, DT_ERASERECT);
    Line("GOTHIC System", 24, "\x91\xE5\x82\xAB\x82\xA2 24/11", {4, 108, 200, 136}, 0);
    Line("Helv", 20, "~File  ~Edit", {200, 108, 396, 136}, DT_MNEMONIC | DT_VCENTER);
    Line("Helv", 16, "Bold text", {4, 86, 396, 108}, 0, FONT_SEL_BOLD);
    Line("Helv", 13, "Underlined and centred vertically", {4, 60, 396, 86},
         DT_UNDERSCORE | DT_VCENTER);
    // Word breaking in a narrow column, line by line.
    const char* para = "Several words broken at word boundaries into lines";
    int32_t at = 0, len = (int32_t)strlen(para), top = 60;
    while (at < len && top > 4) {
        Rect r = {4, top - 14, 150, top};
        Line("Helv", 13, "", r, 0);  // select the font
        const int32_t n = GfxDrawText(ps, len - at, para + at, &r, 0xC0C0C0, 0, DT_WORDBREAK);
        ASSERT_GT(n, 0);
        at += n;
        top -= 14;
    }
    // An outline face drawn by its bitmap substitutes.
    FontAttrs a = {};
    a.length = sizeof a;
    strcpy(a.face, "MINCHO");
    a.font_use = 4;
    ASSERT_EQ(GfxCreateLogicalFont(ps, nullptr, 2, &a), 2);
    GfxSetCharSet(ps, 2);
    const int32_t box[2] = {16 << 16, 16 << 16};
    GfxSetCharBox(ps, box);
    Rect r = {160, 4, 396, 56};
    GfxDrawText(ps, -1, "MINCHO \x96\xBE\x92\xA9 outline", &r, 0xFFFFFF, 0, DT_BOTTOM);

    const std::string want = std::string(NIMBRO_SOURCE_DIR) + "/winsys/gfx/testdata/text_scene.png";
    const std::string got = BuildDir() + "winsys/gfx/text_scene.png";
    ASSERT_TRUE(WritePng(got, g_test_display));
    if (getenv("NIMBRO_UPDATE_REFS")) {
        ASSERT_TRUE(WritePng(want, g_test_display));
    }
    int32_t w = 0, h = 0;
    std::vector<uint8_t> ref = ReadPng(want, &w, &h);
    ASSERT_EQ(w, 400) << want;
    ASSERT_EQ(h, 240);
    size_t diff = 0;
    for (size_t i = 0; i < ref.size(); i++) diff += ref[i] != g_test_display.fb[i];
    EXPECT_EQ(diff, 0u) << "differs from " << want << "; this run's picture is " << got;
}

// A font directory of its own on drive C: good files beside damaged ones.
struct OwnFontDir : Fonts {
    const char* ExtraProfile() override { return ""; }
    void SetUp() override {}
    void Boot(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& files) {
        pc = new PcTestMachine(&cfg);
        ASSERT_TRUE(pc->ok);
        const std::string c = PcTestDrivePath(2);
        mkdir((c + "/F").c_str(), 0755);
        for (const auto& f : files) {
            FILE* o = fopen((c + "/F/" + f.first).c_str(), "wb");
            fwrite(f.second.data(), 1, f.second.size(), o);
            fclose(o);
        }
        FILE* f = fopen((c + "/MICROVU.INI").c_str(), "wb");
        fprintf(f, "[VU_ControlPanel]\r\nFontPath=C:\\F\r\nCodePage=850\r\nFontCacheBlocks=2\r\n");
        fclose(f);
        ASSERT_EQ(VuOpenUserProfile(), 1);
        ASSERT_NE(VuAllocTransferBuffer(), 0u);
        TestDisplayInstall(320, 120, 8);
        g_test_display.Clear(0);
        FontInitGlyphCache();
        ps = nullptr;
    }
};

std::vector<uint8_t> ReadHost(const std::string& path);

TEST_F(OwnFontDir, DamagedFilesAreSkippedAndCutFontsFailToDraw) {
    const std::vector<uint8_t> helv = ReadHost(BuildDir() + "pc/C/NIMBRO/HELV.FON");
    const std::vector<uint8_t> cour = ReadHost(BuildDir() + "pc/C/NIMBRO/COURIER.FON");
    ASSERT_GT(helv.size(), 1000u);
    std::vector<uint8_t> no_dir(helv.begin(), helv.begin() + 100);  // directory cut
    std::vector<uint8_t> cut = cour;
    cut.resize(cour.size() - 50);  // the last font resource cut short
    std::vector<uint8_t> count = helv;
    count[12 + 2] = 0xFF;  // the directory claims 255 fonts
    Boot({{"HELV.FON", helv}, {"NODIR.FON", no_dir}, {"COUNT.FON", count}, {"CUT.FON", cut}});
    ASSERT_EQ(FontInitFontTable(), 1);
    int helv_fonts = 0, cour_fonts = 0;
    for (uint16_t i = 0; i < g_font_table->count; i++) {
        if (g_font_table->fonts[i].scale != 1) continue;
        helv_fonts += strcmp(g_font_table->fonts[i].metrics.face, "Helv") == 0;
        cour_fonts += strcmp(g_font_table->fonts[i].metrics.face, "Courier") == 0;
    }
    EXPECT_EQ(helv_fonts, 4);
    // A file cut inside its last resource is no resource module at all.
    EXPECT_EQ(cour_fonts, 0);
    // No outline metric files here: no outline faces.
    EXPECT_EQ(g_font_table->count, 8);
    ps = TestScreenPs({0, 0, 320, 120}, {{0, 0, 320, 120}});
    // The glyph cache keeps two fonts besides the one just loaded: a fourth
    // font evicts the least used of the others.
    const int uses[4] = {3, 2, 1, 1};
    for (int k = 0; k < 4; k++) {
        FontAttrs a = {};
        a.length = sizeof a;
        a.match = g_font_table->fonts[k].font_id;
        strcpy(a.face, "Helv");
        ASSERT_EQ(GfxCreateLogicalFont(ps, nullptr, 1 + k, &a), 2);
        GfxSetCharSet(ps, 1 + k);
        for (int u = 0; u < uses[k]; u++) EXPECT_GT(FontTextWidth(ps, 1, "a"), 0);
    }
    EXPECT_TRUE(g_font_table->fonts[0].glyphs);
    EXPECT_TRUE(g_font_table->fonts[1].glyphs);
    EXPECT_FALSE(g_font_table->fonts[2].glyphs);
    EXPECT_TRUE(g_font_table->fonts[3].glyphs);
    // A font whose resource no longer matches the file cannot be drawn.
    FontRec& f3 = g_font_table->fonts[3];
    FontFreeGlyphs(&f3);
    f3.resource_id = 99;
    FontAttrs a = {};
    a.length = sizeof a;
    a.match = f3.font_id;
    strcpy(a.face, "Helv");
    GfxCreateLogicalFont(ps, nullptr, 9, &a);
    GfxSetCharSet(ps, 9);
    Point at = {0, 50};
    EXPECT_EQ(GfxDrawCharStringAt(ps, &at, 1, "a"), 0);
}

// A directory entry whose default glyph lies past its glyph table would send
// every unknown code past the table: the font is left out.
TEST_F(OwnFontDir, ADefaultGlyphPastTheTableDropsTheFont) {
    std::vector<uint8_t> helv = ReadHost(BuildDir() + "pc/C/NIMBRO/HELV.FON");
    ASSERT_GT(helv.size(), 1000u);
    const size_t m = 12 + FONT_DIR_HEADER + 2;  // the first entry's metrics
    FontMetricsBlock b;
    memcpy(&b, helv.data() + m, sizeof b);
    b.default_glyph = (int16_t)(b.last_glyph + 1);
    memcpy(helv.data() + m, &b, sizeof b);
    Boot({{"HELV.FON", helv}});
    ASSERT_EQ(FontInitFontTable(), 1);
    int helv_fonts = 0;
    for (uint16_t i = 0; i < g_font_table->count; i++) {
        const FontRec& f = g_font_table->fonts[i];
        if (f.scale != 1) continue;
        helv_fonts++;
        for (uint32_t c = 0; c < 256; c++) {
            const int32_t g = FontGlyphIndex(c, &f.metrics, 850);
            EXPECT_LE(g, f.metrics.first_glyph + f.metrics.last_glyph + (c == 0));
        }
    }
    EXPECT_EQ(helv_fonts, 3);
}

// ---- readers of damaged bytes ----

std::vector<uint8_t> ReadHost(const std::string& path) {
    std::vector<uint8_t> b;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return b;
    int c;
    while ((c = fgetc(f)) != EOF) b.push_back((uint8_t)c);
    fclose(f);
    return b;
}

// The directory and the first font resource of a font file.
struct FonParts {
    std::vector<uint8_t> dir, res;
};
FonParts Split(const std::vector<uint8_t>& file) {
    FonParts p;
    size_t at = 0;
    while (at + 12 <= file.size()) {
        const uint16_t type = (uint16_t)(file[at + 1] | file[at + 2] << 8);
        const uint32_t size = (uint32_t)file[at + 8] | file[at + 9] << 8 | file[at + 10] << 16 |
                              (uint32_t)file[at + 11] << 24;
        std::vector<uint8_t> data(file.begin() + (long)at + 12,
                                  file.begin() + (long)(at + 12 + size));
        if (type == 6 && p.dir.empty()) p.dir = data;
        if (type == 7 && p.res.empty()) p.res = data;
        at += 12 + size;
    }
    return p;
}

TEST(FontBytes, DamagedFontResourcesAreRefused) {
    FonParts p = Split(ReadHost(BuildDir() + "pc/C/NIMBRO/HELV.FON"));
    ASSERT_FALSE(p.dir.empty());
    ASSERT_FALSE(p.res.empty());
    FontMetricsBlock m;
    memcpy(&m, p.dir.data() + 8, sizeof m);
    uint16_t widths[256];
    uint8_t* ok = FontBuildGlyphBlock(&m, p.res.data(), (uint32_t)p.res.size(), 850, widths);
    ASSERT_TRUE(ok);
    // Code 0 maps one past the glyph table: a blank of no width.
    EXPECT_EQ(FontGlyphIndex(0, &m, 850), m.first_glyph + m.last_glyph + 1);
    EXPECT_EQ(widths[0], 0);
    EXPECT_GT(widths['A'], 0);
    GfxFree(ok);
    uint16_t n = 0;
    EXPECT_EQ(FontCheckDirectory(p.dir.data(), (uint32_t)p.dir.size(), &n), 1);
    EXPECT_EQ(n, 4);
    EXPECT_EQ(FontCheckDirectory(p.dir.data(), (uint32_t)p.dir.size() - 1, &n), 0);
    auto refused = [&](std::vector<uint8_t> res, FontMetricsBlock mm, const char* what) {
        uint8_t* b = FontBuildGlyphBlock(&mm, res.data(), (uint32_t)res.size(), 850, widths);
        EXPECT_EQ(b, nullptr) << what;
        GfxFree(b);
    };
    std::vector<uint8_t> r = p.res;
    refused(std::vector<uint8_t>(r.begin(), r.begin() + 300), m, "cut in the definitions");
    refused(std::vector<uint8_t>(r.begin(), r.end() - 1), m, "last bitmap cut");
    FontMetricsBlock big = m;
    big.last_glyph = 30000;
    refused(r, big, "more glyphs than definitions");
    std::vector<uint8_t> off = r;
    const size_t d = 216 + 'A' * 6;
    off[d + 3] = 0x7F;  // glyph offset far past the end
    refused(off, m, "offset past the end");
    std::vector<uint8_t> wide = r;
    wide[d + 4] = 0xFF;
    wide[d + 5] = 0x7F;  // a huge width
    refused(wide, m, "width past the end");
    FontMetricsBlock tall = m;
    tall.cell_height = 250;
    refused(r, tall, "a cell taller than the bitmaps");
    // Glyph offsets are 16-bit: a block past 64 KB is refused, not wrapped.
    std::vector<uint8_t> huge(216 + 256 * 6 + 2 * 250, 0);
    FontMetricsBlock hm = m;
    hm.first_glyph = 0;
    hm.last_glyph = 255;
    hm.cell_height = 250;
    for (int i = 0; i < 256; i++) {
        const uint32_t at = 216 + 256 * 6;
        memcpy(&huge[216 + i * 6], &at, 4);
        huge[216 + i * 6 + 4] = 16;
    }
    refused(huge, hm, "glyph block over 64 KB");
}

TEST(FontBytes, DamagedOutlineMetricsAreRefused) {
    std::vector<uint8_t> f = ReadHost(BuildDir() + "pc/C/NIMBRO/helv.ofm");
    ASSERT_GT(f.size(), 0xACu);
    FontRec rec = {};
    uint16_t widths[256];
    rec.widths = widths;
    ASSERT_EQ(FontParseOutlineMetrics(&rec, f.data(), (uint32_t)f.size(), 850), 1);
    EXPECT_STREQ(rec.metrics.face, "Helvetica");
    EXPECT_EQ(rec.widths['a'], 556);  // NimbusSans-Regular.afm: C 97 ; WX 556
    EXPECT_EQ(rec.widths[' '], 278);
    auto bad = [&](std::vector<uint8_t> d, const char* what) {
        FontRec r = {};
        r.widths = widths;
        EXPECT_EQ(FontParseOutlineMetrics(&r, d.data(), (uint32_t)d.size(), 850), 0) << what;
    };
    bad(std::vector<uint8_t>(f.begin(), f.begin() + 0x80), "short header");
    std::vector<uint8_t> c = f;
    c[0x93] = 0x10;  // entry count far too large
    bad(c, "count");
    c = f;
    c[0x17] = 0x40;  // name record past the end
    bad(c, "name offset");
    c = f;
    c.resize(f.size() - 1);  // the family name loses its terminator
    bad(c, "unterminated name");
}

TEST(FontBytes, GlyphIndexAndSize) {
    FontMetricsBlock m = {};
    m.first_glyph = 0;
    m.last_glyph = 832;
    m.default_glyph = 32;
    EXPECT_EQ(FontGlyphIndex(0, &m, 932), 833);
    EXPECT_EQ(FontGlyphIndex(161, &m, 932), 770);
    EXPECT_EQ(FontGlyphIndex(223, &m, 932), 832);
    EXPECT_EQ(FontGlyphIndex(92, &m, 932), 190);
    EXPECT_EQ(FontGlyphIndex(126, &m, 932), 238);
    EXPECT_EQ(FontGlyphIndex(200, &m, 850), 200);
    EXPECT_EQ(FontGlyphIndex(20, &m, 850), 244);
    m.last_glyph = 255;
    EXPECT_EQ(FontGlyphIndex(161, &m, 932), 32);  // past the font: the default glyph
    const struct {
        int h, w, fixed, size;
    } sizes[] = {{11, 5, 0, 0},  {14, 7, 1, 12}, {16, 8, 1, 16},  {30, 9, 1, 16},
                 {19, 9, 0, 16}, {20, 9, 0, 20}, {26, 13, 1, 24}, {16, 5, 1, 0}};
    for (const auto& s : sizes) {
        FontMetricsBlock k = {};
        k.cell_height = (int16_t)s.h;
        k.avg_width = (int16_t)s.w;
        k.type_flags = (uint16_t)s.fixed;
        EXPECT_EQ(FontGlyphSize(&k), s.size) << s.h << " " << s.w;
    }
}

TEST(FontBits, MergeShrinkAndDouble) {
    uint8_t strip[8 * 4] = {};
    const uint8_t glyph[1] = {0xA0};
    GlyphBlit g = {glyph, 8, 1, strip, 64, 4, 0, 2, FONT_SEL_BOLD};
    VuMergeGlyphBits(&g);
    EXPECT_EQ(strip[2 * 8], 0xD0);
    // Shifted by three bits across a byte boundary, merged with what is there.
    memset(strip, 0, sizeof strip);
    strip[0] = 0x80;
    const uint8_t two[2] = {0xFF, 0x80};
    GlyphBlit h = {two, 9, 1, strip, 64, 4, 3, 0, 0};
    VuMergeGlyphBits(&h);
    EXPECT_EQ(strip[0], 0x9F);
    EXPECT_EQ(strip[1], 0xF0);
    // 24 to 20 dots: rows 1 and 2 merge; a two-pixel stroke keeps its weight.
    uint8_t s[72] = {};
    s[1 * 3] = 0x80;                                   // row 1, column 0
    s[2 * 3] = 0x40;                                   // row 2, column 1
    for (int r = 5; r < 12; r++) s[r * 3 + 1] = 0xC0;  // columns 8 and 9
    VuShrinkGlyph24To20(s);
    EXPECT_EQ(s[1 * 3], 0xC0);
    // Column 9 moves to 8 (after c2 and c8 go); column 7 is set as well.
    for (int r = 5; r < 10; r++) EXPECT_EQ(s[r * 3] & 0x03, 0x01 | 0x02) << r;
    // Doubling: each bit twice, each row twice.
    uint8_t src[4] = {0xA0, 0, 0, 0};
    uint8_t dst[16] = {};
    GlyphDoubling d = {src, 32, 1, dst};
    FontDoubleGlyphs(&d);
    EXPECT_EQ(dst[0], 0xCC);
    EXPECT_EQ(dst[8], 0xCC);
}

}  // namespace
