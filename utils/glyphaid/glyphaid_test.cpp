// Glyph Aid on a test PC: glyphs through interrupt 15h compared with the
// source fonts' bitmaps, bolding, printer output through a port that fails,
// the keyboard watcher and the chain to earlier handlers.
#include "glyphaid.h"

#include <gtest/gtest.h>
#include <iconv.h>
#include <string.h>

#include <vector>

#include <pc/pctest.h>

#include "pcf_read.h"

namespace {

const char* kFontDir = "/usr/share/fonts/X11/misc/";

int JisToSjis(int jis) {
    const int j1 = jis >> 8, j2 = jis & 0xFF;
    const int s1 = ((j1 + 1) >> 1) + (j1 <= 0x5E ? 0x70 : 0xB0);
    const int s2 = j2 + ((j1 & 1) ? (j2 >= 0x60 ? 0x20 : 0x1F) : 0x7E);
    return s1 << 8 | s2;
}

// Unicode of a JIS code, through the C library's converter.
int UnicodeOfJis(int jis) {
    iconv_t cd = iconv_open("UTF-32LE", "EUC-JP");
    char in[2] = {(char)((jis >> 8) | 0x80), (char)((jis & 0xFF) | 0x80)};
    uint8_t out[4] = {};
    char *ip = in, *op = (char*)out;
    size_t il = 2, ol = 4;
    const size_t rc = iconv(cd, &ip, &il, &op, &ol);
    iconv_close(cd);
    return rc == (size_t)-1 ? 0 : out[0] | out[1] << 8 | out[2] << 16;
}

// The source font's glyph of a JIS code in N rows of bpr bytes.
std::vector<uint8_t> SourceGlyph(const pcf::Font& f, int jis, int n, int bpr) {
    std::vector<uint8_t> cell((size_t)n * bpr, 0);
    const pcf::Glyph* g = f.ByCode(jis);
    if (!g) return cell;
    for (int r = 0; r < g->ascent + g->descent; r++) {
        const int y = f.ascent - g->ascent + r;
        for (int c = 0; c < g->rsb - g->lsb; c++) {
            const int x = g->lsb + c;
            if (y < 0 || y >= n || x < 0 || x >= n) continue;
            if (g->rows[(size_t)r * g->row_bytes + c / 8] & (0x80 >> (c % 8)))
                cell[(size_t)y * bpr + x / 8] |= (uint8_t)(0x80 >> (x % 8));
        }
    }
    return cell;
}

pcf::Font LoadFont(const char* name) {
    pcf::Font f;
    std::vector<uint8_t> d = pcf::ReadAll((std::string(kFontDir) + name).c_str());
    EXPECT_TRUE(!d.empty() && pcf::ParsePcf(d, &f)) << name;
    return f;
}

struct GlyphAidTest : ::testing::Test {
    PcTestMachine pc;
    uint16_t buf = 0;  // a conventional buffer of 128 bytes
    void SetUp() override {
        ASSERT_TRUE(pc.ok);
        PcRegs r = {};
        r.ah = 0x48;
        r.bx = 8;
        PcInt86Real(0x21, &r);
        ASSERT_FALSE(r.eflags & PC_FLAG_CF);
        buf = r.ax;
    }
    PcRegs Glyph(uint16_t code, uint16_t dx, uint16_t di = 0) {
        PcMemWrite(PcSegOff(buf, 0), std::vector<uint8_t>(128, 0xEE).data(), 128);
        PcRegs r = {};
        r.ax = 0x500A;
        r.cx = code;
        r.dx = dx;
        r.di = di;
        r.bx = buf;
        r.si = 0;
        PcInt86Real(0x15, &r);
        return r;
    }
    std::vector<uint8_t> Buffer(size_t n) {
        std::vector<uint8_t> v(n);
        PcMemRead(PcSegOff(buf, 0), v.data(), n);
        return v;
    }
};

TEST_F(GlyphAidTest, WithoutTheExtenderTheGlyphCallFails) {
    PcRegs r = Glyph(0x8140, 0x1010);
    EXPECT_NE(r.ax, 0);
    EXPECT_TRUE(r.eflags & PC_FLAG_CF);
}

TEST_F(GlyphAidTest, GlyphsAtEachSizeAreTheSourceFontsBitmaps) {
    ASSERT_NE(GaSetUp(false), 0);
    const struct {
        const char* font;
        uint16_t dx;
        int n, bpr;
        bool unicode;
    } sizes[] = {{"shnmk12.pcf.gz", 0x0C0C, 12, 2, false},
                 {"shnmk16.pcf.gz", 0x1010, 16, 2, false},
                 {"f24.pcf.gz", 0x1818, 24, 3, true}};
    // Kana, kanji of the first and second levels, symbols, full-width Latin.
    const int codes[] = {0x2422, 0x2576, 0x3021, 0x3441, 0x4F53, 0x5021, 0x7421,
                         0x2121, 0x2142, 0x2330, 0x2341, 0x2621, 0x2721};
    for (const auto& s : sizes) {
        pcf::Font f = LoadFont(s.font);
        int checked = 0;
        for (int jis : codes) {
            const int key = s.unicode ? UnicodeOfJis(jis) : jis;
            ASSERT_TRUE(f.ByCode(key)) << s.font << " " << std::hex << jis;
            checked++;
            PcRegs r = Glyph((uint16_t)JisToSjis(jis), s.dx);
            EXPECT_EQ(r.ax, 0) << s.font << " " << std::hex << jis;
            EXPECT_FALSE(r.eflags & PC_FLAG_CF);
            EXPECT_EQ(Buffer((size_t)s.n * s.bpr), SourceGlyph(f, key, s.n, s.bpr))
                << s.font << " " << std::hex << jis;
        }
        EXPECT_EQ(checked, 13);
    }
    // The second 24-dot routine serves the same set.
    pcf::Font f24 = LoadFont("f24.pcf.gz");
    Glyph((uint16_t)JisToSjis(0x3021), 0x1818, 2);
    EXPECT_EQ(Buffer(72), SourceGlyph(f24, UnicodeOfJis(0x3021), 24, 3));
    EXPECT_EQ(UnicodeOfJis(0x3021), 0x4E9C);  // the converter maps 亜
}

TEST_F(GlyphAidTest, BadSizesAndCodes) {
    ASSERT_NE(GaSetUp(false), 0);
    for (uint16_t dx : {0x0000, 0x0C10, 0x1414, 0x0808}) {
        PcRegs r = Glyph(0x8140, dx);
        EXPECT_EQ(r.ah, 3) << dx;
        EXPECT_TRUE(r.eflags & PC_FLAG_CF);
    }
    // A code outside the character set: the routine's answer comes back.
    PcRegs r = Glyph(0x1234, 0x1010);
    EXPECT_NE(r.al, 0);
    EXPECT_EQ(Buffer(4), std::vector<uint8_t>(4, 0xEE));
}

// The bold rule pixel by pixel, as the extender documents it: n rows of n
// pixels, x = 0 leftmost. For 16 dots every pixel first sets its left
// neighbour; then each inner row gains the pixels of the row above that the
// row below lacks; the last row gains the row above it whole, and the row
// before it gains the last row's old pixels that its own upper row (as now
// bolded) lacks.
std::vector<uint8_t> BoldByRule(const std::vector<uint8_t>& glyph, int n, bool widen) {
    const int bpr = (n + 7) / 8;
    auto px = [&](const std::vector<uint8_t>& g, int y, int x) {
        return x < n && (g[(size_t)y * bpr + x / 8] & (0x80 >> (x % 8))) != 0;
    };
    std::vector<std::vector<bool>> a(n, std::vector<bool>(n));
    for (int y = 0; y < n; y++)
        for (int x = 0; x < n; x++) a[y][x] = px(glyph, y, x) || (widen && px(glyph, y, x + 1));
    std::vector<std::vector<bool>> b = a;
    for (int y = 1; y <= n - 2; y++)
        for (int x = 0; x < n; x++) b[y][x] = a[y][x] || (a[y - 1][x] && !a[y + 1][x]);
    for (int x = 0; x < n; x++) {
        b[n - 1][x] = a[n - 1][x] || a[n - 2][x];
        b[n - 2][x] = b[n - 2][x] || (a[n - 1][x] && !b[n - 3][x]);
    }
    std::vector<uint8_t> out(glyph.size(), 0);
    for (int y = 0; y < n; y++)
        for (int x = 0; x < n; x++)
            if (b[y][x]) out[(size_t)y * bpr + x / 8] |= (uint8_t)(0x80 >> (x % 8));
    return out;
}

TEST_F(GlyphAidTest, BoldAppliesTo16AndFirst24Only) {
    const uint16_t code = (uint16_t)JisToSjis(0x3021);
    Glyph(code, 0x1010);
    ASSERT_NE(GaSetUp(false), 0);
    Glyph(code, 0x1010);
    std::vector<uint8_t> plain16 = Buffer(32);
    Glyph(code, 0x0C0C);
    std::vector<uint8_t> plain12 = Buffer(24);
    Glyph(code, 0x1818, 2);
    std::vector<uint8_t> plain24b = Buffer(72);
    Glyph(code, 0x1818);
    std::vector<uint8_t> plain24 = Buffer(72);
    // A second copy, bold, in front of the first.
    ASSERT_NE(GaSetUp(true), 0);
    PcRegs r = Glyph(code, 0x0C0C);
    EXPECT_EQ(r.ax, 0);
    EXPECT_EQ(Buffer(24), plain12);
    Glyph(code, 0x1010);
    const std::vector<uint8_t> b16 = BoldByRule(plain16, 16, true);
    EXPECT_EQ(Buffer(32), b16);
    EXPECT_NE(b16, plain16);
    Glyph(code, 0x1818, 2);
    EXPECT_EQ(Buffer(72), plain24b);
    Glyph(code, 0x1818);
    const std::vector<uint8_t> b24 = BoldByRule(plain24, 24, false);
    EXPECT_EQ(Buffer(72), b24);
    EXPECT_NE(b24, plain24);
}

// A hand-drawn 16-dot glyph and its bold form: a vertical stroke, two
// horizontal ones a row apart (the gap stays open), a pixel at the left
// edge and pixels on the last two rows.
TEST(GlyphAidBold, HandDrawnGlyph) {
    const char* plain[16] = {
        "................", "....#...........", "....#...........", "....#.....####..",
        "................", "..........####..", "................", "................",
        "#...............", "................", "................", "................",
        "................", "................", "...............#", "...#............",
    };
    const char* bold[16] = {
        "................", "...##...........", "...##...........", "...##....#####..",
        "...##...........", ".........#####..", ".........#####..", "................",
        "#...............", "#...............", "................", "................",
        "................", "................", "..##..........##", "..##..........##",
    };
    auto bits = [](const char* const* rows) {
        std::vector<uint8_t> g(32, 0);
        for (int y = 0; y < 16; y++)
            for (int x = 0; x < 16; x++)
                if (rows[y][x] == '#') g[(size_t)y * 2 + x / 8] |= (uint8_t)(0x80 >> (x % 8));
        return g;
    };
    std::vector<uint8_t> g = bits(plain);
    GaBold16(g.data());
    EXPECT_EQ(g, bits(bold));
}

TEST(GlyphAidBold, SinglePixelAndGaps) {
    uint8_t g[32] = {};
    g[5 * 2] = 0x01;  // row 5, column 7
    GaBold16(g);
    EXPECT_EQ(g[5 * 2], 0x03);  // itself and its left neighbour
    EXPECT_EQ(g[6 * 2], 0x03);  // the row below gains both
    EXPECT_EQ(g[7 * 2], 0x00);
    EXPECT_EQ(g[4 * 2], 0x00);
    // Two strokes with a one-row gap: the gap is not closed.
    uint8_t h[32] = {};
    h[2 * 2] = 0x80;
    h[4 * 2] = 0x80;
    GaBold16(h);
    EXPECT_EQ(h[3 * 2], 0x00);
    // 24 dots: no widening.
    uint8_t k[72] = {};
    k[10 * 3 + 1] = 0x10;
    GaBold24(k);
    EXPECT_EQ(k[10 * 3 + 1], 0x10);
    EXPECT_EQ(k[11 * 3 + 1], 0x10);
    EXPECT_EQ(k[10 * 3 + 0], 0x00);
}

// A printer port that fails its first `fails` bytes.
int g_fails, g_calls;
std::vector<uint8_t> g_printed;
void FailingPrinter(PcRegs* r, void*) {
    g_calls++;
    if (r->ah != 0) return;
    if (g_fails > 0) {
        g_fails--;
        r->ah = 0x29;
        return;
    }
    g_printed.push_back(r->al);
    r->ah = 0x90;
}

struct PrinterTest : GlyphAidTest {
    void SetUp() override {
        GlyphAidTest::SetUp();
        const uint32_t at = PcSegOff(buf, 100);
        PcPoke8(at, 0xCF);
        ASSERT_TRUE(PcSetTrap(at, FailingPrinter, nullptr));
        PcPoke16(0x17 * 4, 100);
        PcPoke16(0x17 * 4 + 2, buf);
        g_calls = 0;
        g_printed.clear();
        ASSERT_NE(GaSetUp(false), 0);
        PcMemWrite(PcSegOff(buf, 0), "HELLO", 5);
    }
    PcRegs Print(uint16_t bx = 1) {
        PcRegs r = {};
        r.ax = 0x500B;
        r.bx = bx;
        r.cx = 5;
        r.di = buf;
        r.si = 0;
        r.dx = 0;
        r.ds = 0x1234;
        r.eflags = PC_FLAG_IF;
        PcInt86Real(0x15, &r);
        return r;
    }
};

TEST_F(PrinterTest, RetriesUpToThreeTimes) {
    const struct {
        int fails;
        uint16_t left;
        int calls;
        size_t printed;
    } cases[] = {{0, 0, 5, 5}, {1, 0, 6, 5}, {3, 0, 8, 5}, {4, 5, 4, 0}};
    for (const auto& c : cases) {
        g_fails = c.fails;
        g_calls = 0;
        g_printed.clear();
        PcRegs r = Print();
        EXPECT_EQ(r.cx, c.left) << c.fails;
        EXPECT_EQ(r.ah, 0);
        EXPECT_FALSE(r.eflags & PC_FLAG_CF);
        EXPECT_EQ(r.ds, 0x1234);
        EXPECT_EQ(r.si, 0);
        EXPECT_EQ(g_calls, c.calls) << c.fails;
        EXPECT_EQ(g_printed.size(), c.printed);
    }
    EXPECT_EQ(std::string(g_printed.begin(), g_printed.end()), "");
    g_fails = 0;
    Print();
    EXPECT_EQ(std::string(g_printed.begin(), g_printed.end()), "HELLO");
}

TEST_F(PrinterTest, OtherBxGoesToThePreviousHandler) {
    PcRegs r = Print(2);
    EXPECT_EQ(g_calls, 0);
    EXPECT_TRUE(r.eflags & PC_FLAG_CF);  // the BIOS's answer
}

// An earlier keyboard hook on interrupt 15h.
int g_earlier;
void EarlierHook(PcRegs* r, void*) {
    if (r->ah == 0x4F) g_earlier++;
    r->eflags |= PC_FLAG_CF;
}

TEST_F(GlyphAidTest, KeyboardWatcherAndTheEarlierHook) {
    const uint32_t at = PcSegOff(buf, 120);
    PcPoke8(at, 0xCF);
    ASSERT_TRUE(PcSetTrap(at, EarlierHook, nullptr));
    PcPoke16(0x15 * 4, 120);
    PcPoke16(0x15 * 4 + 2, buf);
    g_earlier = 0;
    ASSERT_NE(GaSetUp(false), 0);
    auto key = [](uint8_t scan) {
        PcRegs r = {};
        r.ah = 0x4F;
        r.al = scan;
        PcInt86Real(0x15, &r);
        EXPECT_EQ(r.al, scan);
        EXPECT_TRUE(r.eflags & PC_FLAG_CF);
    };
    auto next = []() -> int {
        PcRegs r = {};
        r.ah = 0x11;
        PcInt86Real(0x16, &r);
        if (r.eflags & PC_FLAG_ZF) return -1;
        r.ah = 0x10;
        PcInt86Real(0x16, &r);
        return r.ax;
    };
    for (uint8_t s : {0xE0, 0x5D, 0xE0, 0x5B, 0xE0, 0x5C, 0xE0, 0x1D, 0x1E}) key(s);
    EXPECT_EQ(next(), 0x0F09);
    EXPECT_EQ(next(), 0x0F00);
    EXPECT_EQ(next(), 0x0F00);
    EXPECT_EQ(next(), -1);
    // Pause: E1h and the five codes after it are skipped.
    for (uint8_t s : {0xE1, 0x1D, 0x45, 0xE1, 0xE0, 0x5D}) key(s);
    EXPECT_EQ(next(), -1);
    key(0xE0);
    key(0x5D);
    EXPECT_EQ(next(), 0x0F09);
    EXPECT_EQ(g_earlier, 17);
}

TEST_F(GlyphAidTest, FoundUnderALaterHook) {
    const uint16_t seg = GaSetUp(false);
    ASSERT_NE(seg, 0);
    EXPECT_EQ(GaFindResident(), seg);
    // Another program hooks interrupt 15h after it.
    PcPoke8(PcSegOff(buf, 120), 0xCF);
    PcPoke16(0x15 * 4, 120);
    PcPoke16(0x15 * 4 + 2, buf);
    EXPECT_EQ(GaFindResident(), seg);
}

// A later program's hook in front of the resident copy, passing every call on.
uint32_t g_later_prev;
void LaterHook(PcRegs* r, void*) {
    PcFarCallReal((uint16_t)(g_later_prev >> 16), (uint16_t)g_later_prev, r);
}

TEST_F(GlyphAidTest, RemovedUnderALaterHookTheChainKeepsWorking) {
    const uint16_t seg = GaSetUp(false);
    ASSERT_NE(seg, 0);
    g_later_prev = (uint32_t)seg << 16 | GA_HANDLER_OFF;
    const uint32_t at = PcSegOff(buf, 120);
    PcPoke8(at, 0xCF);
    ASSERT_TRUE(PcSetTrap(at, LaterHook, nullptr));
    PcPoke16(0x15 * 4, 120);
    PcPoke16(0x15 * 4 + 2, buf);
    EXPECT_EQ(Glyph(0x889F, 0x1010).ax, 0);
    // Removal finds the copy and takes it out of service; the later hook's
    // vector stays, and calls through it reach the BIOS.
    EXPECT_EQ(GaRun("/N/R", 4), GA_OK);
    EXPECT_EQ(PcPeek16(0x15 * 4 + 2), buf);
    PcRegs r = Glyph(0x889F, 0x1010);
    EXPECT_NE(r.ax, 0);
    EXPECT_TRUE(r.eflags & PC_FLAG_CF);
    // Installing again brings the same copy back instead of a second one.
    EXPECT_EQ(GaRun("/N", 2), GA_OK);
    EXPECT_EQ(GaFindResident(), seg);
    EXPECT_EQ(Glyph(0x889F, 0x1010).ax, 0);
    EXPECT_EQ(GaRun("/N", 2), GA_ALREADY);
}

TEST_F(GlyphAidTest, KvaInformationRelay) {
    ASSERT_NE(GaSetUp(false), 0);
    PcRegs r = {};
    r.ax = 0x500C;
    r.cx = 1;
    r.bx = buf;
    PcInt86Real(0x15, &r);
    EXPECT_EQ(r.ah, 0);
    EXPECT_FALSE(r.eflags & PC_FLAG_CF);
    r = {};
    r.ax = 0x500C;
    r.cx = 0;
    r.bx = buf;
    PcInt86Real(0x15, &r);
    EXPECT_EQ(r.ah, 0);
    EXPECT_NE(r.al, 0x1F);  // this PC has no KVA adapter
}

}  // namespace
