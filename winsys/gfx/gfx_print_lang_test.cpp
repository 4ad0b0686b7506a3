// Printer languages: the test decoders proven on Ghostscript's and netpbm's
// writers; every printer type printing a page to a print file that decodes
// to the page drawn directly; the control sequences byte for byte.
#include <gtest/gtest.h>
#include <limits.h>
#include <pc/pctest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "font.h"
#include "gfx_bitmap.h"
#include "gfx_blit.h"
#include "gfx_colour.h"
#include "gfx_dc.h"
#include "gfx_draw.h"
#include "gfx_internal.h"
#include "gfx_print.h"
#include "prn_decode.h"
#include "prn_fixture.h"
#include "test_display.h"

namespace {

std::vector<uint8_t> ReadHost(const std::string& path) {
    std::vector<uint8_t> v;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return v;
    uint8_t buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) v.insert(v.end(), buf, buf + n);
    fclose(f);
    return v;
}

bool WriteHost(const std::string& path, const std::string& text) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
    return true;
}

std::string TempDir(void) {
    char dir[] = "/tmp/prntest-XXXXXX";
    return mkdtemp(dir) ? dir : "/tmp";
}

// A PBM (P4) file as a picture.
bool ReadPbm(const std::vector<uint8_t>& d, PrnPicture* out) {
    size_t p = 0;
    auto token = [&]() {
        std::string t;
        while (p < d.size()) {
            if (d[p] == '#') {
                while (p < d.size() && d[p] != '\n') p++;
            } else if (isspace(d[p])) {
                if (!t.empty()) break;
                p++;
            } else {
                t += (char)d[p++];
            }
        }
        return t;
    };
    if (token() != "P4") return false;
    int w = atoi(token().c_str()), h = atoi(token().c_str());
    p++;
    size_t bpr = (size_t)(w + 7) / 8;
    if (w <= 0 || h <= 0 || p + bpr * h > d.size()) return false;
    out->Make(w, h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            if (d[p + y * bpr + x / 8] & (0x80 >> (x % 8))) out->Set(x, y);
    return true;
}

// The picture Ghostscript draws: boxes, a grey fill (its halftone gives a
// busy raster), a circle and an outline near each edge.
const char kPage[] =
    "%!PS\n"
    "newpath 100 500 moveto 200 0 rlineto 0 120 rlineto -200 0 rlineto closepath fill\n"
    "newpath 330 480 moveto 120 0 rlineto 0 200 rlineto -120 0 rlineto closepath 0.6 setgray "
    "fill\n"
    "0 setgray newpath 200 300 80 0 360 arc fill\n"
    "4 setlinewidth newpath 60 180 moveto 480 0 rlineto 0 560 rlineto -480 0 rlineto closepath "
    "stroke\n"
    "showpage\n";

struct DecoderProof : ::testing::Test {
    std::string dir;
    void SetUp() override {
        if (system("command -v gs >/dev/null 2>&1 && command -v pbmtolj >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "ghostscript or netpbm missing (tools/install-deps installs them)";
        dir = TempDir();
        ASSERT_TRUE(WriteHost(dir + "/page.ps", kPage));
    }
    void TearDown() override {
        if (!dir.empty()) system(("rm -rf " + dir).c_str());
    }
    bool Gs(const std::string& device, const std::string& res, const std::string& out) {
        std::string cmd = "gs -q -dSAFER -dBATCH -dNOPAUSE -sPAPERSIZE=a4 -sDEVICE=" + device +
                          " -r" + res + " -sOutputFile=" + dir + "/" + out + " " + dir +
                          "/page.ps >/dev/null 2>&1";
        return system(cmd.c_str()) == 0;
    }
};

struct GsCase {
    const char* device;
    const char* res;
    PrnLanguage lang;
};

TEST_F(DecoderProof, GhostscriptOutputDecodesToGhostscriptsOwnBitmap) {
    const GsCase cases[] = {
        {"ljet4", "150", PrnLanguage::Pcl},    {"ljet4", "300", PrnLanguage::Pcl},
        {"lips4", "150", PrnLanguage::Lips},   {"escpage", "150", PrnLanguage::EscPage},
        {"lq850", "180", PrnLanguage::EscP24},
    };
    for (const GsCase& c : cases) {
        SCOPED_TRACE(std::string(c.device) + " " + c.res);
        ASSERT_TRUE(Gs(c.device, c.res, "out.prn"));
        ASSERT_TRUE(Gs("pbmraw", c.res, "ref.pbm"));
        PrnPicture ref, got;
        ASSERT_TRUE(ReadPbm(ReadHost(dir + "/ref.pbm"), &ref));
        got.Make(ref.w + 200, ref.h + 200);
        std::string err;
        ASSERT_TRUE(PrnDecode(c.lang, ReadHost(dir + "/out.prn"), &got, &err)) << err;
        ASSERT_GT(got.Count(), ref.Count() / 2);
        int32_t dx = 0, dy = 0;
        size_t diff = PrnBestShift(ref, got, 3, &dx, &dy);
        // The same page, rendered at another sub-pixel offset: the edges of
        // shapes move by a pixel, nothing moves farther.
        EXPECT_LE(diff, ref.Count() / 20) << "shift " << dx << "," << dy;
        EXPECT_LE(PrnFarDiff(ref, got, dx, dy), ref.Count() / 2000) << "shift " << dx << "," << dy;
    }
}

TEST_F(DecoderProof, NetpbmOutputDecodesToItsInput) {
    ASSERT_TRUE(Gs("pbmraw", "72", "ref.pbm"));
    PrnPicture ref;
    ASSERT_TRUE(ReadPbm(ReadHost(dir + "/ref.pbm"), &ref));
    struct {
        const char* cmd;
        PrnLanguage lang;
    } cases[] = {
        {"pbmtolj", PrnLanguage::Pcl},
        {"pbmtolj -packbits", PrnLanguage::Pcl},
        {"pbmtoepson", PrnLanguage::EscP9},
        {"pbmtoepson -protocol=escp", PrnLanguage::EscP9},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.cmd);
        std::string cmd =
            std::string(c.cmd) + " " + dir + "/ref.pbm > " + dir + "/out.prn 2>/dev/null";
        ASSERT_EQ(system(cmd.c_str()), 0);
        PrnPicture got;
        got.Make(ref.w + 8, ref.h + 8);
        std::string err;
        ASSERT_TRUE(PrnDecode(c.lang, ReadHost(dir + "/out.prn"), &got, &err)) << err;
        EXPECT_EQ(PrnPictureDiff(ref, got, 0, 0), 0u);
        EXPECT_GT(ref.Count(), 1000u);
    }
}

// ---- Our drivers

std::string g_out_name = "C:\\OUT.PRN";
int SaveTo(const char*, const char*, char* buf, uint32_t size) {
    snprintf(buf, size, "%s", g_out_name.c_str());
    return 1;
}

// The user replaces an existing print file.
int32_t AnswerOk(uint32_t, const char*, uint32_t) { return 1; }

// The font files the build made (drive D: of the test PC).
std::string FontDir() {
    char exe[PATH_MAX] = {};
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string p(exe, n > 0 ? (size_t)n : 0);
    return p.substr(0, p.rfind('/')) + "/../../pc/C/NIMBRO";
}

struct LangTest : ::testing::Test {
    PcTestConfig cfg{};
    PcTestMachine* pc = nullptr;
    void SetUp() override {
        TestDisplayInstall(64, 48, 8);
        static std::string fonts = FontDir();
        cfg.drives[3] = fonts.c_str();
        pc = new PcTestMachine(&cfg);
        ASSERT_TRUE(pc->ok);
        g_prn_ui.file_dialog = SaveTo;
        g_prn_ui.message_box = AnswerOk;
        g_out_name = "C:\\OUT.PRN";
    }
    void TearDown() override {
        delete pc;
        PrnResetUi();
        PrnFreePrinterTable();
        PrnTestProfileFree();
        GfxResetLinks();
        TestDisplayRemove();
    }
    std::vector<uint8_t> Output(void) {
        return ReadHost(std::string(PcTestDrivePath(2)) + "/OUT.PRN");
    }
};

struct TypeCase {
    int type, dpi;
    PrnLanguage lang;
};

// Prints the page (boxes, a clip region and a 1-bit image, with text when
// asked) through the printer device context; answers the file.
std::vector<uint8_t> PrintPage(int type, int dpi, int paper, PrnTestImages& im, int32_t* w,
                               int32_t* h, bool text = false) {
    PrnTestProfile(PrnTestProfileText(type, dpi, paper, 0, 64));
    PrnLoadPrinterTable(3);
    if (text) {
        EXPECT_EQ(FontInitFontTable(), 1);
        FontInitGlyphCache();
    }
    const void* open[1] = {"PLEX"};
    DeviceContext* dc = GfxOpenDeviceContext(nullptr, DC_PRINTER, 0, 1, open, nullptr);
    PresSpace* ps = GfxCreatePresSpace(nullptr, dc);
    *w = dc->bounds.right;
    *h = dc->bounds.top;
    EXPECT_EQ(GfxDeviceEscape(dc, ESC_START_DOC, 0, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(PrnTestDrawPage(ps, im, true), 1);
    if (text) EXPECT_EQ(PrnTestDrawText(ps), 1);
    EXPECT_EQ(GfxDeviceEscape(dc, ESC_END_DOC, 0, nullptr, nullptr, nullptr), 1);
    GfxDestroyPresSpace(ps);
    GfxCloseDeviceContext(dc);
    return ReadHost(std::string(PcTestDrivePath(2)) + "/OUT.PRN");
}

TEST_F(LangTest, EveryPrinterTypePrintsThePageThatWasDrawn) {
    const TypeCase cases[] = {
        {0, 150, PrnLanguage::Lips},       {1, 150, PrnLanguage::Pcl},
        {2, 150, PrnLanguage::Pcl},        {3, 300, PrnLanguage::Pcl},
        {4, 240, PrnLanguage::MakerPage},  {5, 150, PrnLanguage::EscPage},
        {6, 300, PrnLanguage::EscPage},    {7, 180, PrnLanguage::MakerDot},
        {8, 180, PrnLanguage::MakerKanji}, {9, 180, PrnLanguage::EscP24},
    };
    PrnTestImages im;
    im.Make();
    for (const TypeCase& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type));
        int32_t w, h;
        std::vector<uint8_t> out = PrintPage(c.type, c.dpi, 0, im, &w, &h, true);
        ASSERT_GT(out.size(), 100u);
        // The same page drawn directly, as the printer places it.
        PrnDirectPage direct;
        direct.Make(w, h);
        ASSERT_EQ(GfxMemBltAllocBuffers(), 1);
        PrnTestDrawPage(direct.ps, im, true);
        EXPECT_EQ(PrnTestDrawText(direct.ps), 1);
        GfxMemBltFreeBuffers();
        // The text is there: ink along the plain string, and the clipped one
        // inked inside its rectangle only.
        int text_ink = 0, clipped_ink = 0, outside_clip = 0, courier_ink = 0;
        for (int32_t y = 240; y < 265; y++)
            for (int32_t x = 40; x < 200; x++) courier_ink += direct.At(x, y) != 0xFF;
        for (int32_t y = 290; y < 320; y++)
            for (int32_t x = 40; x < 200; x++) text_ink += direct.At(x, y) != 0xFF;
        for (int32_t y = 1190; y < 1235; y++)
            for (int32_t x = 0; x < 300; x++) {
                bool inside = x >= 60 && x < 260 && y >= 1195 && y < 1230;
                (inside ? clipped_ink : outside_clip) += direct.At(x, y) != 0xFF;
            }
        EXPECT_GT(text_ink, 100);
        EXPECT_GT(courier_ink, 50);
        EXPECT_GT(clipped_ink, 100);
        EXPECT_EQ(outside_clip, 0);
        FontTermGlyphCache();
        FontFreeFontTable();
        const int32_t* caps = g_printer_caps[c.type];
        bool dot = c.type >= 7;
        int32_t ox = dot ? 0 : caps[5], oy = dot ? 0 : caps[6] + (c.type == 4 ? 12 : 0);
        PrnPicture want, got;
        want.Make(w + ox + 8, h + oy + 8);
        for (int32_t y = 0; y < h; y++)
            for (int32_t x = 0; x < w; x++)
                if (direct.At(x, y) != 0xFF) want.Set(x + ox, h - 1 - y + oy);
        direct.Free();
        got.Make(want.w, want.h);
        std::string err;
        ASSERT_TRUE(PrnDecode(c.lang, out, &got, &err)) << err;
        EXPECT_GT(want.Count(), 20000u);
        EXPECT_EQ(PrnPictureDiff(want, got, 0, 0), 0u);
    }
    im.Free();
}

// With the printer's fonts on, a string in an outline face the printer has
// reaches the printer as text in the text pass: the font selection, then
// each character at its place; the bands carry no ink for it.
TEST_F(LangTest, PrinterFontStringsGoToThePrinterAsText) {
    std::string prof = PrnTestProfileText(1, 150, 0, 0, 64);
    prof.replace(prof.find("OutlineFont=0"), 13, "OutlineFont=1");
    PrnTestProfile(prof);
    PrnLoadPrinterTable(3);
    ASSERT_EQ(FontInitFontTable(), 1);
    FontInitGlyphCache();
    const void* open[1] = {"PLEX"};
    DeviceContext* dc = GfxOpenDeviceContext(nullptr, DC_PRINTER, 0, 1, open, nullptr);
    ASSERT_TRUE(dc);
    PresSpace* ps = GfxCreatePresSpace(nullptr, dc);
    ASSERT_EQ(GfxDeviceEscape(dc, ESC_START_DOC, 0, nullptr, nullptr, nullptr), 1);
    FontAttrs a = {};
    a.length = sizeof a;
    strcpy(a.face, "Courier");
    a.font_use = 4;                                          // outline
    EXPECT_EQ(GfxCreateLogicalFont(ps, nullptr, 1, &a), 2);  // the printer has it
    ASSERT_EQ(GfxSetCharSet(ps, 1), 1);
    Point at = {150, 600};
    ASSERT_EQ(GfxDrawCharStringAt(ps, &at, 5, "HELLO"), 1);
    // A box beside it goes into the raster as usual.
    ASSERT_EQ(GfxSetColor(ps, CLR_BLACK), 1);
    Point corner = {20, 20};
    ASSERT_EQ(GfxMoveTo(ps, &corner), 1);
    corner = {40, 30};
    ASSERT_EQ(GfxDrawBox(ps, BOX_FILL, &corner, 0, 0), 1);
    ASSERT_EQ(GfxSetCharSet(ps, 0), 1);
    ASSERT_EQ(GfxDeviceEscape(dc, ESC_END_DOC, 0, nullptr, nullptr, nullptr), 1);
    GfxDestroyPresSpace(ps);
    GfxCloseDeviceContext(dc);
    FontTermGlyphCache();
    FontFreeFontTable();

    std::vector<uint8_t> out = Output();
    std::string o(out.begin(), out.end());
    // Courier is selected (its typeface number in both sets) before the text.
    size_t font = o.find("\x1b(s0p5h0s0b4099T");
    ASSERT_NE(font, std::string::npos) << "no Courier selection";
    // Each character follows a cursor move "ESC*p<x>x<y>Y", left to right on
    // one line, in order.
    size_t from = font;
    int prev_x = -1, line_y = -1, first_x = -1;
    for (char ch : std::string("HELLO")) {
        size_t p = o.find("\x1b*p", from);
        ASSERT_NE(p, std::string::npos) << ch;
        int x = 0, y = 0, used = 0;
        ASSERT_EQ(sscanf(o.c_str() + p + 3, "%dx%dY%n", &x, &y, &used), 2) << ch;
        ASSERT_GT(used, 0);
        EXPECT_EQ(o[p + 3 + used], ch);
        EXPECT_GT(x, prev_x) << ch;
        if (line_y >= 0) {
            EXPECT_EQ(y, line_y) << ch;
        }
        if (first_x < 0) first_x = x;
        prev_x = x;
        line_y = y;
        from = p + 3 + used + 1;
    }
    // The string starts where it was drawn, in PCL's 300-dpi units from the
    // paper's edge (the printable area's offset added).
    EXPECT_EQ(first_x, 2 * (150 + g_printer_caps[1][5]));
    EXPECT_GT(prev_x - first_x, 2 * 4 * 8);
    // The raster holds the box alone: the printer draws the text itself.
    PrnPicture got;
    got.Make(1400, 1800);
    std::string err;
    ASSERT_TRUE(PrnDecode(PrnLanguage::Pcl, out, &got, &err)) << err;
    EXPECT_EQ(got.Count(), 21u * 11u);  // both corners inside
}

// A string of 300 characters recorded on a printer keeps its count, and
// prints: the replay draws all of it.
TEST_F(LangTest, LongStringIsRecordedWithItsWholeCount) {
    PrnTestProfile(PrnTestProfileText(9, 180, 0, 0, 64));
    PrnLoadPrinterTable(3);
    ASSERT_EQ(FontInitFontTable(), 1);
    FontInitGlyphCache();
    const void* open[1] = {"PLEX"};
    DeviceContext* dc = GfxOpenDeviceContext(nullptr, DC_PRINTER, 0, 1, open, nullptr);
    PresSpace* ps = GfxCreatePresSpace(nullptr, dc);
    ASSERT_EQ(GfxDeviceEscape(dc, ESC_START_DOC, 0, nullptr, nullptr, nullptr), 1);
    std::string text(300, 'W');
    text[299] = 'Z';
    Point at = {0, 100};
    Rect clip = {0, 0, 2000, 200};
    ASSERT_EQ(GfxDrawCharStringPosAt(ps, &at, &clip, 0, 300, text.data(), nullptr), 1);
    PrnStringOrder s;
    ASSERT_EQ(PrnParseStringOrder(dc->journal->tail, &s), 1);
    EXPECT_EQ(s.count, 300u);
    EXPECT_EQ(s.chars[299], 'Z');
    EXPECT_EQ(GfxDeviceEscape(dc, ESC_ABORT_DOC, 0, nullptr, nullptr, nullptr), 1);
    GfxDestroyPresSpace(ps);
    GfxCloseDeviceContext(dc);
    FontTermGlyphCache();
    FontFreeFontTable();
}

// A logical font made before the document started (or on an earlier page)
// prints in every page that uses it: each page carries what it needs. Every
// job prints two equal pages, each the string in Courier as drawn directly.
TEST_F(LangTest, FontsMadeBeforeThePagePrintInIt) {
    enum When { kBeforeDoc, kCurrentBeforeDoc, kOnFirstPage };
    PrnTestProfile(PrnTestProfileText(9, 180, 0, 0, 64));
    PrnLoadPrinterTable(3);
    ASSERT_EQ(FontInitFontTable(), 1);
    FontInitGlyphCache();
    const int courier = FontFindFace("Courier", 10);
    ASSERT_GE(courier, 0);
    FontAttrs a = {};
    a.length = sizeof a;
    a.match = g_font_table->fonts[courier].font_id;
    strcpy(a.face, "Courier");
    const char kText[] = "Courier, page";
    const Point at = {40, 250};
    // The page as drawn directly.
    int32_t w = 0, h = 0;
    PrnPicture want;
    {
        const void* open[1] = {"PLEX"};
        DeviceContext* dc = GfxOpenDeviceContext(nullptr, DC_PRINTER, 0, 1, open, nullptr);
        w = dc->bounds.right;
        h = dc->bounds.top;
        GfxCloseDeviceContext(dc);
        PrnDirectPage direct;
        direct.Make(w, h);
        ASSERT_EQ(GfxCreateLogicalFont(direct.ps, nullptr, 1, &a), 2);
        ASSERT_EQ(GfxSetCharSet(direct.ps, 1), 1);
        ASSERT_EQ(GfxSetColor(direct.ps, CLR_BLACK), 1);
        ASSERT_EQ(GfxDrawCharStringAt(direct.ps, &at, (int32_t)strlen(kText), kText), 1);
        want.Make(w + 8, h + 8);
        for (int32_t y = 0; y < h; y++)
            for (int32_t x = 0; x < w; x++)
                if (direct.At(x, y) != 0xFF) want.Set(x, h - 1 - y);
        direct.Free();
    }
    ASSERT_GT(want.Count(), 100u);
    for (When when : {kBeforeDoc, kCurrentBeforeDoc, kOnFirstPage}) {
        SCOPED_TRACE("case " + std::to_string(when));
        remove((std::string(PcTestDrivePath(2)) + "/OUT.PRN").c_str());
        const void* open[1] = {"PLEX"};
        DeviceContext* dc = GfxOpenDeviceContext(nullptr, DC_PRINTER, 0, 1, open, nullptr);
        PresSpace* ps = GfxCreatePresSpace(nullptr, dc);
        if (when != kOnFirstPage) {
            ASSERT_EQ(GfxCreateLogicalFont(ps, nullptr, 1, &a), 2);
            // Another font made then and dropped on the page, never used.
            ASSERT_EQ(GfxCreateLogicalFont(ps, nullptr, 2, &a), 2);
        }
        if (when == kCurrentBeforeDoc) ASSERT_EQ(GfxSetCharSet(ps, 1), 1);
        ASSERT_EQ(GfxDeviceEscape(dc, ESC_START_DOC, 0, nullptr, nullptr, nullptr), 1);
        if (when == kOnFirstPage) ASSERT_EQ(GfxCreateLogicalFont(ps, nullptr, 1, &a), 2);
        for (int page = 0; page < 2; page++) {
            ASSERT_EQ(GfxSetColor(ps, CLR_BLACK), 1);
            if (when != kCurrentBeforeDoc) ASSERT_EQ(GfxSetCharSet(ps, 1), 1);
            ASSERT_EQ(GfxDrawCharStringAt(ps, &at, (int32_t)strlen(kText), kText), 1);
            if (when != kCurrentBeforeDoc) ASSERT_EQ(GfxSetCharSet(ps, 0), 1);
            if (page == 0 && when != kOnFirstPage) ASSERT_EQ(GfxDeleteLogicalFont(ps, 2), 1);
            if (page == 0)
                EXPECT_EQ(GfxDeviceEscape(dc, ESC_NEW_PAGE, 0, nullptr, nullptr, nullptr), 1);
        }
        EXPECT_EQ(GfxDeviceEscape(dc, ESC_END_DOC, 0, nullptr, nullptr, nullptr), 1);
        GfxDestroyPresSpace(ps);
        GfxCloseDeviceContext(dc);
        const std::vector<uint8_t> out = Output();
        ASSERT_FALSE(out.empty());
        // Two pages, byte for byte the same.
        ASSERT_EQ(out.size() % 2, 0u);
        EXPECT_TRUE(std::equal(out.begin(), out.begin() + (long)out.size() / 2,
                               out.begin() + (long)out.size() / 2));
        PrnPicture got;
        got.Make(want.w, want.h);
        std::string err;
        ASSERT_TRUE(PrnDecode(PrnLanguage::EscP24, out, &got, &err)) << err;
        EXPECT_EQ(PrnPictureDiff(want, got, 0, 0), 0u);
    }
    FontTermGlyphCache();
    FontFreeFontTable();
}

// The printer's fonts as metrics records: those of the type, none with
// printer fonts off or flag 4, a count that is too small.
TEST_F(LangTest, PrinterFontQuery) {
    struct Case {
        int type, code_page, fonts_on;
        uint32_t flags;
        const char* face;
        int32_t room, written, missed;
    } cases[] = {
        {0, 932, 1, 0, "", 10, 7, 0},        {1, 850, 1, 0, "", 10, 3, 0},
        {3, 932, 1, 0, "", 10, 7, 0},        {4, 932, 1, 0, "", 10, 2, 0},
        {1, 850, 1, 0, "", 2, 2, 1},         {1, 850, 0, 0, "", 10, 0, 0},
        {0, 932, 1, PQF_NONE, "", 10, 0, 0}, {0, 932, 1, 0, "MINCHO", 10, 1, 0},
        {9, 932, 1, 0, "", 10, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type));
        std::string p = PrnTestProfileText(c.type, 300, 0, 0, 64, c.code_page);
        p.replace(p.find("OutlineFont=0"), 13, c.fonts_on ? "OutlineFont=1" : "OutlineFont=0");
        PrnTestProfile(p);
        FontMetrics m[10];
        int32_t count = c.room;
        EXPECT_EQ(PrnQueryPrinterFonts(c.flags, c.face, &count, m), c.missed);
        EXPECT_EQ(count, c.written);
        for (int32_t i = 0; i < count; i++) EXPECT_EQ(m[i].def_flags, 0x8001);
        if (c.type == 4 && count == 2) {
            EXPECT_STREQ(m[0].face, "GOTHIC");
            EXPECT_STREQ(m[1].face, "MINCHO");
        }
        if (c.face[0] && count) EXPECT_STREQ(m[0].face, c.face);
    }
}

// Control sequences as the printers define them.
std::string Esc(const char* s) { return std::string("\x1b") + s; }

TEST_F(LangTest, BeginAndEndOfJobSequences) {
    struct {
        int type, dpi, paper, dir;
        std::string begin, end;
    } cases[] = {
        {0, 300, 0, 1,
         Esc("%@") + Esc("P41;600;1J") + Esc("\\") + Esc("[0\"p") + Esc("<") + Esc("[?7;300 I") +
             Esc("[0$p") + Esc("[?1l") + Esc("[?2h") + Esc("[11h") + Esc("[?35l") + Esc("%0") +
             Esc("[1p"),
         Esc("P0J") + Esc("\\")},
        {1, 150, 2, 0,
         Esc("E") + Esc("&u300D") + Esc("&l1X") + Esc("*r0F") + Esc("&l0O") + Esc("&l2A"),
         std::string(1, '\0')},
        {2, 300, 1, 0,
         Esc("%-12345X@PJL SET PAGEPROTECT=OFF\n@PJL LPARM:PCL SET SYMSET=ROMAN8\n"
             "@PJL SET RESOLUTION=300\n@PJL ENTER LANGUAGE=PCL\n\r") +
             Esc("E") + Esc("&u300D") + Esc("&l1X") + Esc("*r0F") + Esc("&l0O") + Esc("&l100A"),
         std::string(1, '\0')},
        {4, 120, 0, 0,
         Esc("~P") + std::string("\0\1\0", 3) + Esc("~") + std::string("\x0e\0\1\x15", 4) +
             Esc("~") + std::string("\x11\0\1\0", 4) + Esc("~") +
             std::string("\x1c\0\3\3\0\xd8", 6) + Esc("~") + std::string("\x1d\0\3\3\0\x90", 6),
         ""},
        {9, 180, 0, 0, "", ""},
    };
    PrnTestImages im;
    im.Make();
    for (auto& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type));
        std::string prof = PrnTestProfileText(c.type, c.dpi, c.paper, 0, 64);
        if (c.dir) prof.replace(prof.find("Direction=0"), 11, "Direction=1");
        PrnTestProfile(prof);
        PrnLoadPrinterTable(3);
        const void* open[1] = {"PLEX"};
        DeviceContext* dc = GfxOpenDeviceContext(nullptr, DC_PRINTER, 0, 1, open, nullptr);
        // An empty document: begin job, end job.
        ASSERT_EQ(GfxDeviceEscape(dc, ESC_START_DOC, 0, nullptr, nullptr, nullptr), 1);
        ASSERT_EQ(GfxDeviceEscape(dc, ESC_END_DOC, 0, nullptr, nullptr, nullptr), 1);
        GfxCloseDeviceContext(dc);
        std::vector<uint8_t> out = Output();
        EXPECT_EQ(std::string(out.begin(), out.end()), c.begin + c.end);
    }
    im.Free();
}

// One band of known ink through each band operation.
std::string BandBytes(int type, int dpi, int32_t bw, int32_t bh, int32_t offset, int32_t page_h,
                      const std::vector<std::pair<int, int>>& ink) {
    PrintJob job = {};
    job.settings.printer_type = type;
    job.settings.resolution = dpi;
    memcpy(job.settings.caps, g_printer_caps[type], sizeof job.settings.caps);
    job.page_width = bw;
    job.page_height = page_h;
    job.band_offset = offset;
    job.settings.port = 0;
    PrnOpenOutput(&job);
    BitmapRec* bm = TestBitmap(bw, bh, 8);
    memset(bm->bits, 0xFF, GfxScanSize(bw, bh, 8));
    for (auto& p : ink) bm->bits[(size_t)p.second * GfxRowBytes(bw, 8) + p.first] = 0;
    g_prn_error_row = (int16_t*)GfxAllocZero((size_t)(bw + 1) * 2);
    EXPECT_EQ(g_printer_table[type].band(&job, bm), 0);
    GfxFree(g_prn_error_row);
    g_prn_error_row = nullptr;
    PrnCloseOutput(&job);
    GfxDeleteBitmap(bm);
    std::vector<uint8_t> out = ReadHost(std::string(PcTestDrivePath(2)) + "/OUT.PRN");
    return std::string(out.begin(), out.end());
}

TEST_F(LangTest, BandSequences) {
    PrnTestProfile(PrnTestProfileText(9, 180, 0, 0, 64));
    // The maker's page printer at 120 dpi: 16 x 2 pixels become 32 x 4, 16
    // data bytes after n = 21.
    std::string page = BandBytes(4, 120, 16, 2, 100, 200, {{0, 1}, {15, 0}});
    // x' = 18, y' = 200 + 12 - (100 + 2) = 110, 12 units of 1/1440 inch a
    // pixel.
    std::string want = Esc("~") + std::string("\x1c\0\3\3", 4) + std::string("\x00\xd8", 2) +
                       Esc("~") + std::string("\x1d\0\3\3", 4) + std::string("\x05\x28", 2) +
                       Esc("~") + std::string("\x84\x00\x15\x00\x00\x20\x00\x04", 8);
    // Rows top first, each twice: the top row has the pixel at 0, the
    // bottom row the pixel at 15 (the last two bits).
    std::string rows = std::string("\xc0\x00\x00\x00", 4) + std::string("\xc0\x00\x00\x00", 4) +
                       std::string("\x00\x00\x00\x03", 4) + std::string("\x00\x00\x00\x03", 4);
    want += rows + Esc("~") + std::string("\x1d\0\3\4\x00\x18", 6);
    EXPECT_EQ(page, want);

    // ESC/P, 1000 columns: ESC * 27h E8h 03h, 3000 data bytes, CR ESC J 18h.
    std::string escp = BandBytes(9, 180, 1000, 24, 0, 24, {{999, 23}});
    ASSERT_EQ(escp.size(), 5u + 3000 + 4);
    EXPECT_EQ(escp.substr(0, 5), Esc("*'") + std::string("\xe8\x03", 2));
    EXPECT_EQ((uint8_t)escp[5 + 3 * 999], 0x80);
    EXPECT_EQ(escp.substr(5 + 3000), std::string("\r\x1bJ\x18"));
    // An all-white band sends only the trailer.
    EXPECT_EQ(BandBytes(9, 180, 64, 24, 0, 24, {}), std::string("\r\x1bJ\x18"));
    EXPECT_EQ(BandBytes(7, 180, 64, 24, 0, 24, {}),
              Esc("[\\") + std::string("\4\0\0\0\0\xb4\r\x1bJ\x18", 10));
    EXPECT_EQ(BandBytes(8, 180, 64, 24, 0, 24, {}), std::string("\r\x1b%5\0\x10", 6));

    // PCL type 1 at 150 dpi: positions doubled (300 units).
    std::string pcl = BandBytes(1, 150, 16, 1, 10, 100, {{8, 0}});
    EXPECT_EQ(pcl, Esc("*p0080x0178Y") + Esc("*t150R") + Esc("*r1A") + Esc("*b0001W") + "\x80" +
                       Esc("*rB"));
    // LIPS: cursor, then the header with the band's size and resolution.
    std::string lips = BandBytes(0, 300, 16, 2, 0, 50, {{1, 0}});
    EXPECT_EQ(lips, Esc("[00060;00018f") + Esc("[00000002;00000001;300;0;0002;0008;01;00;0;0.r") +
                        std::string("\x00\x40", 2));
    std::string ep = BandBytes(5, 150, 16, 2, 0, 50, {{1, 0}});
    EXPECT_EQ(ep,
              "\x1d"
              "0018X\x1d"
              "0060Y\x1d"
              "000002;0008;0002;000bi{I" +
                  std::string("\x00\x40", 2));
}

// The text pass's operations: select font, character size and text.
struct TextOut {
    PrintJob job = {};
    explicit TextOut(int type, int dpi) {
        job.settings.printer_type = type;
        job.settings.resolution = dpi;
        memcpy(job.settings.caps, g_printer_caps[type], sizeof job.settings.caps);
        job.page_height = 1000;
        PrnOpenOutput(&job);
    }
    std::string Done(void) {
        PrnCloseOutput(&job);
        std::vector<uint8_t> out = ReadHost(std::string(PcTestDrivePath(2)) + "/OUT.PRN");
        return std::string(out.begin(), out.end());
    }
};

TEST_F(LangTest, PrinterFontSequences) {
    PrnTestProfile(PrnTestProfileText(9, 180, 0, 0, 64));
    EXPECT_EQ(PrnPrinterFontIndex("MINCHO"), 5);
    EXPECT_EQ(PrnPrinterFontIndex("Arial"), 0);
    g_prn_code_page = 850;
    {
        // PCL: an average width of 0 divides as 1, never by zero.
        TextOut t(1, 150);
        PrnFont f = {0, 25, 0, 1, 1};
        PrnPclSelectFont(&t.job, &f);
        uint8_t a = 'A', ctl = 7;
        PrnChar c = {10, 900, 12, 25, &a, 1, 12, 0};
        PrnPclText(&t.job, &c);
        c.bytes = &ctl;
        PrnPclText(&t.job, &c);
        c.y = -1;
        PrnPclText(&t.job, &c);  // below the page: nothing
        EXPECT_EQ(t.Done(), Esc("(0U") + Esc("(s0p5h0s0b4099T") + Esc(")12U") +
                                Esc(")s0p5h0s0b4099T") + Esc("(s3B") + Esc(")s3B") +
                                Esc("(s012.00V") + Esc(")s012.00V") + Esc("(s150.00H") +
                                Esc(")s150.00H") + Esc("*p0084x0200Y") + "A" + Esc("*p0084x0200Y") +
                                Esc("&p1X") + "\x07");
    }
    {
        // LIPS: the pitch divides by the average width, guarded the same way
        // (300 x 100 / 1 in four digits).
        TextOut t(0, 300);
        PrnFont f = {1, 40, 0, 0, 1};
        PrnLipsSelectFont(&t.job, &f);
        EXPECT_TRUE(t.job.flags & PJF_NARROW_FONT);
        EXPECT_FALSE(t.job.flags & PJF_DBCS_FONT);
        uint8_t minus = '-';
        uint8_t kanji[2] = {0x88, 0x9F};
        PrnChar c = {0, 988, 30, 40, &minus, 1, 30, 0};
        PrnLipsText(&t.job, &c);
        PrnChar k = {0, 988, 30, 40, kanji, 2, 30, 0};
        PrnLipsText(&t.job, &k);  // no double-byte font selected: nothing
        std::string g1p = std::string("\x0f") + Esc("(J") + Esc("[?0000 K") + Esc("[0040C") +
                          Esc("[23m") + Esc("[22m") + Esc("[04;10y");
        std::string want = Esc("n") + Esc("$*@") + Esc("[?1350 K") + Esc("[020 C") + Esc("[23m") +
                           Esc("[22m") + Esc("[04;10y") + "\x0e" + Esc(")I") + Esc("[?1350 K") +
                           Esc("[020 C") + Esc("[23m") + Esc("[22m") + Esc("[81;10y") + g1p + g1p +
                           "\x0f" + Esc("[0040 C") + Esc("n") + Esc("[22m") + "\x0e" + Esc("[22m") +
                           "\x0f" + Esc("[22m");
        // The character: cursor, then size and pitch for each shift (h = 40
        // - 6), "-" at half width.
        want += Esc("[00024;00018f");
        want += Esc("n") + Esc("[0030 C") + Esc("[?1000 K") + "\x0e" + Esc("[0030 C") +
                Esc("[?1000 K") + "\x0f" + Esc("[0030 C") + Esc("[?1000 K");
        want += Esc("[100;50 B") + "-" + Esc("[100;100 B");
        EXPECT_EQ(t.Done(), want);
    }
    {
        // ESC/Page: a double-byte character goes as its JIS code.
        TextOut t(5, 300);
        PrnFont f = {5, 30, 30, 0, 0};
        PrnEscPageSelectFont(&t.job, &f);
        uint8_t a[2] = {0x82, 0xA0};  // JIS 2422
        PrnChar c = {100, 500, 30, 30, a, 2, 30, 0};
        PrnEscPageText(&t.job, &c);
        std::string out = t.Done();
        std::string tail =
            "\x1d"
            "1;3mcF\x1d"
            "0118X\x1d"
            "0515Y\x1d"
            "030wmF\x1d"
            "030hmF\x24\x22";
        ASSERT_GT(out.size(), tail.size());
        EXPECT_EQ(out.substr(0, 5),
                  "\x1d"
                  "0weF");
        EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
    }
    {
        // The maker's page printers at 240 dpi: a single-byte character.
        TextOut t(4, 240);
        PrnFont f = {2, 24, 12, 0, 0};
        PrnPageSelectFont(&t.job, &f);
        uint8_t a = 'x';
        PrnChar c = {100, 500, 12, 24, &a, 1, 12, 0};
        PrnPageText(&t.job, &c);
        // x = 100 + 18 + 6 - 4 = 120, y = 1000 + 12 - 500 - 12 - 8 = 492 (x6).
        EXPECT_EQ(t.Done(), Esc("~s") + std::string("\0\3\x12\0\0", 5) + Esc("~") +
                                std::string("\x1c\0\3\3\x02\xd0", 6) + Esc("~") +
                                std::string("\x1d\0\3\3\x0b\x88", 6) + Esc("~t") +
                                std::string("\0\5\1\x00\x90\x00\x90x", 8));
    }
    g_prn_code_page = 932;
}

}  // namespace
