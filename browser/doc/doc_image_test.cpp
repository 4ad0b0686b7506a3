// Images: the display palettes and the candidate cube against a full
// search, JPEG pictures against the JPEG library's own djpeg on files made
// with cjpeg at test time (colour map, greyscale, progressive, truncated),
// refused and broken data, and pages of images loaded from the machine's
// drive through the load manager on the VGA and the 256-colour drivers.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <functional>

#include "doc_element.h"
#include "doc_image.h"
#include "br_msg.h"
#include "doc_display_fixture.h"
#include "gfx_bitmap.h"
#include "gfx_reduce.h"
#include "pc/pctest_files.h"

namespace {

// ---- Palettes ----

struct Rgb {
    int red, green, blue;
};

Rgb Entry(const ImgRgb& c) { return {c.red, c.green, c.blue}; }

TEST(Palette, The256ColourPaletteFollowsItsRulesAndExceptions) {
    const int blue[8] = {0, 43, 85, 128, 128, 255, 213, 170};
    const int green[8] = {0, 36, 73, 109, 146, 255, 219, 182};
    const int red[4] = {0, 85, 255, 170};
    const int greys[32] = {8,   15,  23,  31,  39,  46,  124, 139, 70,  77,  85,
                           93,  100, 108, 116, 155, 131, 62,  147, 54,  162, 170,
                           178, 185, 193, 204, 209, 216, 224, 232, 240, 247};
    for (int i = 0; i < 256; i++) {
        SCOPED_TRACE(i);
        Rgb want = {red[i % 4], green[(i / 4) % 8], blue[i / 32]};
        if (i >= 112 && i <= 143) want = {greys[i - 112], greys[i - 112], greys[i - 112]};
        if (i == 182) want = {170, 182, 170};
        if (i == 255) want = {255, 255, 255};
        const Rgb got = Entry(g_ImgPalette256[i]);
        EXPECT_EQ(got.red, want.red);
        EXPECT_EQ(got.green, want.green);
        EXPECT_EQ(got.blue, want.blue);
    }
    // A few entries by hand.
    const struct {
        int index;
        Rgb rgb;
    } kCases[] = {{0, {0, 0, 0}},         {1, {85, 0, 0}},        {2, {255, 0, 0}},
                  {4, {0, 36, 0}},        {32, {0, 0, 43}},       {111, {170, 109, 128}},
                  {112, {8, 8, 8}},       {143, {247, 247, 247}}, {144, {0, 146, 128}},
                  {182, {170, 182, 170}}, {183, {170, 255, 255}}, {254, {255, 182, 170}},
                  {255, {255, 255, 255}}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.index);
        const Rgb got = Entry(g_ImgPalette256[c.index]);
        EXPECT_EQ(got.red, c.rgb.red);
        EXPECT_EQ(got.green, c.rgb.green);
        EXPECT_EQ(got.blue, c.rgb.blue);
    }
}

TEST(Palette, The16ColourPaletteIsTheStandardOne) {
    const Rgb want[16] = {{0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                          {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {128, 128, 128},
                          {192, 192, 192}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                          {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
    for (int i = 0; i < 16; i++) {
        const Rgb got = Entry(g_ImgPalette16[i]);
        EXPECT_EQ(got.red, want[i].red) << i;
        EXPECT_EQ(got.green, want[i].green) << i;
        EXPECT_EQ(got.blue, want[i].blue) << i;
    }
}

// The rule written out: smallest squared distance over all 256 entries,
// the later entry on ties, stopping at an exact match.
int FullSearch(int r, int g, int b) {
    int best = 0, bestDistance = 1 << 30;
    for (int i = 0; i < 256; i++) {
        const Rgb p = Entry(g_ImgPalette256[i]);
        const int d =
            (p.red - r) * (p.red - r) + (p.green - g) * (p.green - g) + (p.blue - b) * (p.blue - b);
        if (d <= bestDistance) {
            best = i;
            bestDistance = d;
            if (!d) break;
        }
    }
    return best;
}

TEST(Palette, TheCubeFindsWhatAFullSearchFinds) {
    // Every colour of a grid of step 3 (the cells' edges among them) and
    // every palette colour itself.
    int checked = 0, wrong = 0;
    for (int r = 0; r < 256; r += 3)
        for (int g = 0; g < 256; g += 3)
            for (int b = 0; b < 256; b += 3) {
                checked++;
                if (ImgNearestColour((uint8_t)r, (uint8_t)g, (uint8_t)b) != FullSearch(r, g, b) &&
                    wrong++ < 5)
                    ADD_FAILURE() << r << "," << g << "," << b;
            }
    for (int k = 0; k < 32 * 32 * 32; k++) {
        const int r = (k >> 10) * 8 + 7, g = ((k >> 5) & 31) * 8 + 7, b = (k & 31) * 8 + 7;
        if (ImgNearestColour((uint8_t)r, (uint8_t)g, (uint8_t)b) != FullSearch(r, g, b) &&
            wrong++ < 5)
            ADD_FAILURE() << r << "," << g << "," << b;
    }
    for (int i = 0; i < 256; i++) {
        const ImgRgb& c = g_ImgPalette256[i];
        EXPECT_EQ(ImgNearestColour(c.red, c.green, c.blue), i);
    }
    EXPECT_EQ(wrong, 0) << "of " << checked;
}

TEST(Palette, MappingReplacesTheTableAndRewritesEveryPixel) {
    // A 5 x 2 picture (rows padded to 8 bytes) with a table of its own.
    uint8_t block[16 + 1024] = {};
    BmpInfoHeader* h = (BmpInfoHeader*)block;
    h->length = 16;
    h->width = 5;
    h->height = 2;
    h->planes = 1;
    h->bit_count = 8;
    uint8_t* table = block + 16;
    const struct {
        int index;
        Rgb colour;
        int want;  // palette entry
    } kCases[] = {
        {0, {0, 0, 0}, 0},
        {1, {255, 255, 255}, 255},
        {2, {255, 0, 0}, 2},
        {3, {9, 9, 9}, 112},
        {4, {170, 182, 170}, 182},
        {5, {255, 255, 250}, 255},
        {6, {0, 0, 130}, 96},
        // 124 (entry 118) and 116 (entry 126) are as near: the later wins.
        {7, {120, 120, 120}, 126},
    };
    for (const auto& c : kCases) {
        table[4 * c.index] = (uint8_t)c.colour.blue;
        table[4 * c.index + 1] = (uint8_t)c.colour.green;
        table[4 * c.index + 2] = (uint8_t)c.colour.red;
    }
    uint8_t map[256];
    ImgMapToPalette(h, map);
    for (const auto& c : kCases) {
        EXPECT_EQ(map[c.index], FullSearch(c.colour.red, c.colour.green, c.colour.blue)) << c.index;
        EXPECT_EQ(map[c.index], c.want) << c.index;
    }
    for (int i = 0; i < 256; i++) {
        EXPECT_EQ(table[4 * i], g_ImgPalette256[i].blue);
        EXPECT_EQ(table[4 * i + 1], g_ImgPalette256[i].green);
        EXPECT_EQ(table[4 * i + 2], g_ImgPalette256[i].red);
        EXPECT_EQ(table[4 * i + 3], 0);
    }
    uint8_t bits[16] = {0, 1, 2, 3, 4, 99, 99, 99, 5, 6, 7, 0, 1, 99, 99, 99};
    ImgRemapPixels(5, 2, bits, map);
    const uint8_t want[16] = {0, 255, 2, 112, 182, 99, 99, 99, 255, 96, 126, 0, 255, 99, 99, 99};
    EXPECT_EQ(0, memcmp(bits, want, 16));
}

// ---- JPEG against djpeg ----

std::string g_dir;

std::string Run(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char b[65536];
        size_t n;
        while ((n = fread(b, 1, sizeof b, p)) > 0) out.append(b, n);
        pclose(p);
    }
    return out;
}

// A picture of portable-anymap bytes (P5 grey or P6 colour) as RGB rows,
// top first.
bool ParsePnm(const std::string& s, int* w, int* h, std::vector<uint32_t>* px) {
    if (s.size() < 2 || s[0] != 'P' || (s[1] != '5' && s[1] != '6')) return false;
    const bool grey = s[1] == '5';
    size_t at = 2;
    int numbers[3];
    for (int& n : numbers) {
        while (at < s.size() && (isspace((unsigned char)s[at]) || s[at] == '#')) {
            if (s[at] == '#')
                while (at < s.size() && s[at] != '\n') at++;
            else
                at++;
        }
        n = atoi(s.c_str() + at);
        while (at < s.size() && isdigit((unsigned char)s[at])) at++;
    }
    at++;
    *w = numbers[0];
    *h = numbers[1];
    const size_t need = (size_t)*w * *h * (grey ? 1 : 3);
    if (s.size() < at + need) return false;
    px->clear();
    for (size_t i = 0; i < (size_t)*w * *h; i++) {
        const uint8_t* p = (const uint8_t*)s.data() + at + i * (grey ? 1 : 3);
        px->push_back(grey ? (uint32_t)p[0] * 0x010101u
                           : (uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2]);
    }
    return true;
}

std::string Ppm(int w, int h, const std::function<uint32_t(int, int)>& colour) {
    std::string s = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const uint32_t c = colour(x, y);
            s += (char)(c >> 16);
            s += (char)(c >> 8);
            s += (char)c;
        }
    return s;
}

// Colour gradients and stripes: every part of the palettes is met.
uint32_t Pattern(int x, int y) {
    return (uint32_t)(x * 4 & 255) << 16 | (uint32_t)(y * 7 & 255) << 8 |
           (uint32_t)((x * y + 40) & 255);
}

// A JPEG file made by cjpeg from a picture, kept in the test's folder.
std::string MakeJpeg(const std::string& name, const std::string& ppm, const std::string& options) {
    const std::string in = g_dir + "/" + name + ".ppm", out = g_dir + "/" + name;
    PcTestWriteFile(in, ppm);
    Run("cjpeg " + options + " -outfile '" + out + "' '" + in + "'");
    return PcTestReadFile(out);
}

// djpeg's picture of a JPEG's bytes with the given options.
bool Djpeg(const std::string& jpeg, const std::string& options, int* w, int* h,
           std::vector<uint32_t>* px) {
    const std::string in = g_dir + "/djpeg-in.jpg";
    PcTestWriteFile(in, jpeg);
    return ParsePnm(Run("djpeg " + options + " -pnm '" + in + "' 2>/dev/null"), w, h, px);
}

// A memory bitmap's pixels as RGB, top row first.
std::vector<uint32_t> Pixels(BitmapRec* bm, int* w, int* h) {
    std::vector<uint32_t> out;
    *w = bm->info.width;
    *h = bm->info.height;
    // Device bitmaps of the 256-colour driver hold its palette's indexes.
    const bool device = bm->kind == BMK_DEVICE;
    const uint32_t bitCount = bm->info.bit_count;
    EXPECT_TRUE(!device || (bitCount == 8 && g_PageView.colours == 256));
    const uint32_t stride = GfxRowBytes(*w, bitCount);
    const uint8_t* colours = GfxBitmapColours(bm);
    for (int y = *h - 1; y >= 0; y--)
        for (int x = 0; x < *w; x++) {
            const uint8_t* row = bm->bits + (size_t)y * stride;
            if (bitCount == 24) {
                const uint8_t* p = row + 3 * x;
                out.push_back((uint32_t)p[2] << 16 | (uint32_t)p[1] << 8 | p[0]);
            } else if (device) {
                out.push_back(GfxIndexToRgb(row[x]) & 0xFFFFFF);
            } else {
                const uint8_t* c = colours + 4 * row[x];
                out.push_back((uint32_t)c[2] << 16 | (uint32_t)c[1] << 8 | c[0]);
            }
        }
    return out;
}

// The window system with the page view on a driver ("VGA": 16 colours,
// "VESA": 256).
struct ImageView : DisplayView {
    void Start(const char* driver, const char* bits = "8") {
        DisplaySetup d;
        d.driver = driver;
        d.bitsPerPixel = bits;
        d.codePage = 0;
        d.controlSizes = false;
        StartDisplay(d);
        g_Settings.maxconnection = 4;
    }
};

// A file on the machine's drive C.
void PutFile(const char* name, const std::string& bytes) {
    uint32_t f = 0, action = 0, written = 0;
    ASSERT_EQ(VuOpenFile(name, &f, &action, 0, 0, VU_CREATE_OR_TRUNCATE, VU_MODE_WRITE, 0), 0u);
    VuWriteFile(f, bytes.data(), (uint32_t)bytes.size(), &written);
    VuCloseFile(f);
}

struct Display {
    const char* name;
    const char* driver;
    int colours;
    const char* bits;
};
const Display kDisplays[] = {{"vga", "VGA", 16, "8"}, {"256", "VESA", 256, "8"}};

// Test names that begin with a letter, as ctest lists them.
std::string DisplayName(const ::testing::TestParamInfo<Display>& i) {
    return std::string("on_") + i.param.name;
}

struct Images : ::testing::TestWithParam<Display> {
    ImageView v;
    static void SetUpTestSuite() { g_dir = PcTestTempDir("brimage"); }
    static void TearDownTestSuite() { system(("rm -rf '" + g_dir + "'").c_str()); }
    void SetUp() override {
        v.Start(GetParam().driver, GetParam().bits);
        ASSERT_EQ(g_PageView.colours, GetParam().colours);
    }

    // The palette of the display as a PPM for djpeg's -map.
    std::string PaletteMap() {
        const int n = GetParam().colours;
        const std::string path = g_dir + "/palette" + std::to_string(n) + ".ppm";
        PcTestWriteFile(path, Ppm(n, 1, [&](int x, int) {
                            const ImgRgb c = n == 16 ? g_ImgPalette16[x] : g_ImgPalette256[x];
                            return (uint32_t)c.red << 16 | (uint32_t)c.green << 8 | c.blue;
                        }));
        return path;
    }

    // The reference's data decoded as an element that gave a size would
    // have it (a memory bitmap); null when nothing came of it.
    ImageFrame* Decode(const std::string& bytes, uint8_t kind, ImageRef** out = nullptr) {
        ImageRef* r = ImgAddReference("pic", g_TopFrame, 1, 0, 0);
        EXPECT_NE(r, nullptr);
        if (!r) return nullptr;
        r->response = BrNewResponse("pic");
        r->response->data = (char*)VuAlloc((uint32_t)bytes.size() + 1);
        memcpy(r->response->data, bytes.data(), bytes.size());
        r->response->data[bytes.size()] = 0;
        r->response->size = (int32_t)bytes.size();
        r->response->body = r->response->data;
        r->response->kind = kind;
        if (out) *out = r;
        PresSpace* ps = VuGetPresSpace(g_TopFrame->pageWindow);
        ImageFrame* f = ImgDecode(r, ps, g_TopFrame, 0);
        VuReleasePresSpace(ps);
        EXPECT_EQ(+r->response, nullptr);
        return f;
    }

    void ExpectLikeDjpeg(const std::string& jpeg, const std::string& options) {
        int dw = 0, dh = 0;
        std::vector<uint32_t> want;
        ASSERT_TRUE(Djpeg(jpeg, options, &dw, &dh, &want)) << options;
        ImageFrame* f = Decode(jpeg, 4);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(+f->next, nullptr);
        EXPECT_EQ(+f->left, 0);
        EXPECT_EQ(+f->top, 0);
        EXPECT_EQ(+f->width, dw);
        EXPECT_EQ(+f->height, dh);
        EXPECT_EQ(+f->delay, 0);
        EXPECT_EQ(+f->transparent, -1);
        EXPECT_EQ(+f->bitmap->info.bit_count, 8);
        int w = 0, h = 0;
        const std::vector<uint32_t> got = Pixels(f->bitmap, &w, &h);
        EXPECT_EQ(w, dw);
        EXPECT_EQ(h, dh);
        int bad = 0;
        for (size_t i = 0; i < got.size() && i < want.size(); i++)
            if (got[i] != want[i] && bad++ < 5)
                ADD_FAILURE() << "pixel " << i % w << "," << i / w << " " << std::hex << got[i]
                              << " want " << want[i];
        EXPECT_EQ(bad, 0);
        ImgFreeFrames(f);
    }
};

TEST_P(Images, ColourJpegsMatchDjpegWithTheDisplayPalette) {
    const std::string ppm = Ppm(61, 37, Pattern);
    const std::string map = "-map '" + PaletteMap() + "'";
    ExpectLikeDjpeg(MakeJpeg("base.jpg", ppm, "-quality 80"), map);
    ExpectLikeDjpeg(MakeJpeg("prog.jpg", ppm, "-progressive"), map);
    ExpectLikeDjpeg(MakeJpeg("opt.jpg", ppm, "-optimize -restart 1"), map);
}

TEST_P(Images, GreyscaleJpegsTakeTheLibrarysGreyRamp) {
    const std::string jpeg = MakeJpeg("grey.jpg", Ppm(40, 30, Pattern), "-grayscale");
    ExpectLikeDjpeg(jpeg, "-colors " + std::to_string(GetParam().colours));
    // The table's three components are the ramp's one row.
    ImageFrame* f = Decode(jpeg, 4);
    ASSERT_NE(f, nullptr);
    const uint8_t* c = GfxBitmapColours(f->bitmap);
    for (int i = 0; i < GetParam().colours; i++) {
        EXPECT_EQ(c[4 * i], c[4 * i + 1]) << i;
        EXPECT_EQ(c[4 * i], c[4 * i + 2]) << i;
    }
    EXPECT_EQ(c[0], 0);
    EXPECT_EQ(c[4 * (GetParam().colours - 1)], 255);
    ImgFreeFrames(f);
}

TEST_P(Images, ATruncatedJpegShowsTheRowsDecodedSoFar) {
    const std::string jpeg = MakeJpeg("cut.jpg", Ppm(64, 64, Pattern), "-quality 90");
    const std::string map = "-map '" + PaletteMap() + "'";
    for (size_t keep : {jpeg.size() / 2, jpeg.size() * 3 / 4, jpeg.size() - 2}) {
        SCOPED_TRACE(keep);
        ExpectLikeDjpeg(jpeg.substr(0, keep), map);
    }
}

// Above 256 colours a colour picture keeps its 24 bits, blue, green, red
// as the library delivers them, like djpeg's plain output; a greyscale one
// still takes the library's ramp of 256 levels.
TEST(DeepDisplay, ColourJpegsKeepTheir24BitsLikeDjpeg) {
    ImageView v;
    v.Start("VESA", "24");
    ASSERT_EQ(g_PageView.colours, 1 << 24);
    g_dir = PcTestTempDir("brimage-deep");
    const std::string ppm = Ppm(45, 29, Pattern);
    for (const auto& file : {MakeJpeg("d.jpg", ppm, ""), MakeJpeg("dp.jpg", ppm, "-progressive"),
                             MakeJpeg("dg.jpg", ppm, "-grayscale")}) {
        int dw = 0, dh = 0;
        std::vector<uint32_t> want;
        const bool grey = file.find(std::string("\xFF\xC0\x00\x0B", 4)) != std::string::npos;
        ASSERT_TRUE(Djpeg(file, grey ? "-colors 256" : "", &dw, &dh, &want));
        ImageRef* r = ImgAddReference("pic", g_TopFrame, 0, 0, 0);
        r->response = BrNewResponse("pic");
        r->response->data = (char*)VuAlloc((uint32_t)file.size() + 1);
        memcpy(r->response->data, file.data(), file.size());
        r->response->size = (int32_t)file.size();
        r->response->body = r->response->data;
        r->response->kind = 4;
        PresSpace* ps = VuGetPresSpace(g_TopFrame->pageWindow);
        // As an element that gave a size: a memory bitmap to read.
        r->sizeGiven = 1;
        ImageFrame* f = ImgDecode(r, ps, g_TopFrame, 0);
        VuReleasePresSpace(ps);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(+f->bitmap->info.bit_count, grey ? 8 : 24);
        int w = 0, h = 0;
        EXPECT_EQ(Pixels(f->bitmap, &w, &h), want);
        ImgFreeFrames(f);
        DocClear(g_TopFrame);
    }
    system(("rm -rf '" + g_dir + "'").c_str());
}

// With the mono setting a colour picture is mapped to a grey ramp of the
// display's colour count, level i at i x (255 / (n - 1)).
TEST_P(Images, TheMonoSettingMapsToAGreyRamp) {
    const int n = GetParam().colours;
    const std::string ramp = g_dir + "/ramp" + std::to_string(n) + ".ppm";
    PcTestWriteFile(
        ramp, Ppm(n, 1, [&](int x, int) { return (uint32_t)(x * (255 / (n - 1))) * 0x010101u; }));
    const uint8_t flags = g_SettingFlags1;
    g_SettingFlags1 |= SF1_MONO;
    ExpectLikeDjpeg(MakeJpeg("mono.jpg", Ppm(33, 21, Pattern), ""), "-map '" + ramp + "'");
    g_SettingFlags1 = flags;
}

// What the library refuses ends through its error exit with nothing made
// and every block given back; a GIF decoder that knows nothing of the data
// makes nothing either.
TEST_P(Images, RefusedDataMakesNothingAndLeavesNothing) {
    const std::string good = MakeJpeg("small.jpg", Ppm(8, 8, Pattern), "");
    // The frame header's height and width (big-endian after the marker,
    // length and precision) set to sizes no bitmap can hold.
    auto sized = [&](int w, int h) {
        std::string s = good;
        const size_t sof = s.find("\xFF\xC0");
        EXPECT_NE(sof, std::string::npos);
        s[sof + 5] = (char)(h >> 8);
        s[sof + 6] = (char)h;
        s[sof + 7] = (char)(w >> 8);
        s[sof + 8] = (char)w;
        return s;
    };
    const struct {
        const char* what;
        std::string bytes;
    } kCases[] = {
        {"empty", ""},
        {"not a picture", "<html>no picture here</html>"},
        {"the start marker alone", "\xFF\xD8"},
        {"header only", good.substr(0, 20)},
        {"65535 x 65535", sized(65535, 65535)},
        {"30000 x 30000", sized(30000, 30000)},
        {"32767 x 32767", sized(32767, 32767)},
        {"1 x 0", sized(1, 0)},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        // Once first, for what the library's and the decoders' first use of
        // such data keeps.
        ImgFreeFrames(Decode(c.bytes, 4));
        DocClear(g_TopFrame);
        const size_t heap = PageHeapBytes();
        const uint32_t gfx = GfxLiveBlocks();
        ImageFrame* made = Decode(c.bytes, 4);
        DocClear(g_TopFrame);
        const size_t after = PageHeapBytes();
        EXPECT_EQ(made, nullptr);
        EXPECT_EQ(after, heap);
        EXPECT_EQ(GfxLiveBlocks(), gfx);
    }
    const size_t heap = PageHeapBytes();
    // A content kind neither decoder reads: the data is dropped undecoded.
    ImageRef* r = nullptr;
    EXPECT_EQ(Decode(good, 2, &r), nullptr);
    DocClear(g_TopFrame);
    EXPECT_EQ(PageHeapBytes(), heap);
}

// ---- Pages of images ----

// One picture of a GIF file: its place on the logical screen, delay
// (hundredths), disposal, transparent index (-1 none) and pixels, top row
// first, indexes into the file's four colours.
struct GifPicture {
    int left, top, width, height, delay, disposal, transparent;
    std::vector<uint8_t> pixels;
};

int AppendBytes(GifFileType* g, const GifByteType* b, int n) {
    ((std::string*)g->UserData)->append((const char*)b, (size_t)n);
    return n;
}

// A GIF89a file written by giflib: four global colours, a loop block when
// loop >= 0.
std::string MakeGif(int width, int height, const uint32_t colours[4],
                    const std::vector<GifPicture>& pictures, int loop = -1) {
    std::string out;
    int error = 0;
    GifFileType* g = EGifOpen(&out, AppendBytes, &error);
    EXPECT_NE(g, nullptr);
    if (!g) return out;
    EGifSetGifVersion(g, true);
    GifColorType c[4];
    for (int i = 0; i < 4; i++)
        c[i] = {(GifByteType)(colours[i] >> 16), (GifByteType)(colours[i] >> 8),
                (GifByteType)colours[i]};
    ColorMapObject* map = GifMakeMapObject(4, c);
    EGifPutScreenDesc(g, width, height, 2, 0, map);
    if (loop >= 0) {
        EGifPutExtensionLeader(g, APPLICATION_EXT_FUNC_CODE);
        EGifPutExtensionBlock(g, 11, "NETSCAPE2.0");
        const GifByteType sub[3] = {1, (GifByteType)loop, (GifByteType)(loop >> 8)};
        EGifPutExtensionBlock(g, 3, sub);
        EGifPutExtensionTrailer(g);
    }
    for (const GifPicture& p : pictures) {
        GraphicsControlBlock gcb = {};
        gcb.DisposalMode = p.disposal;
        gcb.DelayTime = p.delay;
        gcb.TransparentColor = p.transparent;
        GifByteType ext[4];
        EGifGCBToExtension(&gcb, ext);
        EGifPutExtension(g, GRAPHICS_EXT_FUNC_CODE, 4, ext);
        EGifPutImageDesc(g, p.left, p.top, p.width, p.height, false, nullptr);
        for (int y = 0; y < p.height; y++)
            EGifPutLine(g, (GifPixelType*)p.pixels.data() + (size_t)y * p.width, p.width);
    }
    EGifCloseFile(g, &error);
    GifFreeMapObject(map);
    return out;
}

GifPicture Filled(int left, int top, int width, int height, uint8_t index, int delay = 0,
                  int disposal = 0, int transparent = -1) {
    return {left,  top,      width,       height,
            delay, disposal, transparent, std::vector<uint8_t>((size_t)width * height, index)};
}

// Colours both displays show as they are.
const uint32_t kColours[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};

std::vector<ImageElement*> ImagesOf(Frame* f) {
    std::vector<ImageElement*> out;
    for (ImageElement* e = f->firstImage; e; e = e->nextImage) out.push_back(e);
    return out;
}

// What the load manager and the decoder report while a page loads: image
// decodes (progress 116) and the most image loads queued at once.
int g_decodes, g_mostInline;
int Watch(int code) {
    if (code == 116) g_decodes++;
    int inline_ = 0;
    for (LoadRequest* q = g_LoadHead; q; q = q->next) inline_ += q->kind == LRK_INLINE;
    if (inline_ > g_mostInline) g_mostInline = inline_;
    return 1;
}

struct ImagePages : Images {
    void SetUp() override {
        Images::SetUp();
        g_decodes = g_mostInline = 0;
        g_ProgressCallback = Watch;
    }
    void TearDown() override {
        g_ProgressCallback = nullptr;
        EXPECT_EQ(g_LoadHead, nullptr);
    }
    void Open(const std::string& html) {
        PutFile("C:\\PAGE.HTM", html);
        g_DocTargetFrame = g_TopFrame;
        ASSERT_EQ(DocNavigate("file:///C:\\PAGE.HTM"), LOAD_DONE);
        // The tests step the animation timer themselves.
        DocStopTimers(g_TopFrame);
        v.s.Drain();
    }
    // The pixel of the screen at a window point of the page window (y up).
    uint32_t PagePixel(int x, int y) {
        int w = 0, h = 0;
        const std::vector<uint32_t> px = v.Shot(g_TopFrame->pageWindow, &w, &h);
        return px[(size_t)(h - 1 - y) * w + x];
    }
    // The page window's pixels, top row first.
    std::vector<uint32_t> PageShot(int* w, int* h) { return v.Shot(g_TopFrame->pageWindow, w, h); }
    // An element's box on the screen: left and top in page-shot rows.
    void BoxOf(const ImageElement* e, int* left, int* top) {
        int w = 0, h = 0;
        PageShot(&w, &h);
        const Rect r = LayoutElementRect(e, g_TopFrame);
        *left = r.left + e->hspace;
        *top = h - (r.top - e->vspace);
    }
};

TEST_P(ImagePages, OneUrlInThreeTagsIsFetchedAndDecodedOnceAndReleasedAfterTheThird) {
    PutFile("C:\\A.JPG", MakeJpeg("a.jpg", Ppm(20, 10, Pattern), ""));
    const std::string page =
        "<img src=A.JPG width=20 height=10><img src=A.JPG width=40><img src=A.JPG height=5>";
    for (int i = 0; i < 2; i++) {  // first, for what the fonts, windows and caches keep
        // The test framework's trace list keeps the room it grew to.
        SCOPED_TRACE("before");
        Open(page);
        DocClear(g_TopFrame);
        v.s.Drain();
    }
    g_decodes = g_mostInline = 0;
    const size_t heap = PageHeapBytes();
    const uint32_t gfx = GfxLiveBlocks();
    Open(page);
    EXPECT_EQ(g_mostInline, 1);
    EXPECT_EQ(g_decodes, 1);
    ImageRef* r = g_TopFrame->images;
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(+r->next, nullptr);
    EXPECT_EQ(+r->state, IMGREF_ARRIVED);
    EXPECT_EQ(+r->useCount, 0);
    EXPECT_EQ(+r->firstBitmap, nullptr);
    EXPECT_EQ(+r->response, nullptr);
    {
        const std::vector<ImageElement*> images = ImagesOf(g_TopFrame);
        ASSERT_EQ(images.size(), 3u);
        const int sizes[3][2] = {{20, 10}, {40, 20}, {10, 5}};
        for (int i = 0; i < 3; i++) {
            SCOPED_TRACE(i);
            EXPECT_EQ(+images[i]->image, r);
            ASSERT_NE(+images[i]->bitmap, nullptr);
            EXPECT_EQ(+images[i]->bitmap->info.width, sizes[i][0]);
            EXPECT_EQ(+images[i]->bitmap->info.height, sizes[i][1]);
            EXPECT_EQ(+images[i]->width, sizes[i][0]);
            EXPECT_EQ(+images[i]->height, sizes[i][1]);
            EXPECT_EQ(+images[i]->drawState, IMG_DRAW_PAINTED);
        }
    }
    DocClear(g_TopFrame);
    v.s.Drain();
    EXPECT_EQ(PageHeapBytes(), heap);
    EXPECT_EQ(GfxLiveBlocks(), gfx);
}

TEST_P(ImagePages, AGifServedAsAJpegIsStillDecoded) {
    const uint32_t colours[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    PutFile("C:\\G.JPG", MakeGif(6, 4, colours, {Filled(0, 0, 6, 4, 2)}));
    Open("<img src=G.JPG>");
    const std::vector<ImageElement*> images = ImagesOf(g_TopFrame);
    ASSERT_EQ(images.size(), 1u);
    ASSERT_NE(+images[0]->bitmap, nullptr);
    EXPECT_EQ(+images[0]->width, 6);
    EXPECT_EQ(+images[0]->height, 4);
    int left = 0, top = 0, w = 0, h = 0;
    BoxOf(images[0], &left, &top);
    const std::vector<uint32_t> shot = PageShot(&w, &h);
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 6; x++)
            EXPECT_EQ(shot[(size_t)(top + y) * w + left + x], 0x0000FFu) << x << "," << y;
}

// A picture opened as a page becomes a page of one image that shows it.
TEST_P(ImagePages, APictureOpenedAsAPageShowsIt) {
    PutFile("C:\\SHOW.GIF", MakeGif(7, 5, kColours, {Filled(0, 0, 7, 5, 1)}));
    g_DocTargetFrame = g_TopFrame;
    ASSERT_EQ(DocNavigate("file:///C:\\SHOW.GIF"), LOAD_DONE);
    DocStopTimers(g_TopFrame);
    v.s.Drain();
    const std::vector<ImageElement*> images = ImagesOf(g_TopFrame);
    ASSERT_EQ(images.size(), 1u);
    ASSERT_NE(+images[0]->bitmap, nullptr);
    int left = 0, top = 0, w = 0, h = 0;
    BoxOf(images[0], &left, &top);
    const std::vector<uint32_t> shot = PageShot(&w, &h);
    EXPECT_EQ(shot[(size_t)top * w + left], 0x00FF00u);
    EXPECT_EQ(shot[(size_t)(top + 4) * w + left + 6], 0x00FF00u);
}

TEST_P(ImagePages, AOneByOneBackgroundGifColoursThePage) {
    PutFile("C:\\DOT.GIF", MakeGif(1, 1, kColours, {Filled(0, 0, 1, 1, 1)}));
    Open("<body background=DOT.GIF><p>text");
    EXPECT_EQ(+g_TopFrame->backgroundColour, 0x00FF00u);
    EXPECT_EQ(+g_TopFrame->backgroundBitmap, nullptr);
    EXPECT_EQ(PagePixel(300, 20), 0x00FF00u);
    EXPECT_EQ(PagePixel(2, 2), 0x00FF00u);
}

// A picture with transparent pixels on a tiled background image shows the
// tiles where it is transparent: the same pixels as the page without it.
TEST_P(ImagePages, ATransparentGifIsComposedOverTheBackgroundImage) {
    GifPicture tile = Filled(0, 0, 5, 3, 3);
    for (int i = 0; i < 15; i += 2) tile.pixels[(size_t)i] = 0;
    PutFile("C:\\TILE.GIF", MakeGif(5, 3, kColours, {tile}));
    GifPicture picture = Filled(0, 0, 12, 9, 2, 0, 0, 1);
    for (int y = 0; y < 9; y++)
        for (int x = 0; x < 12; x++)
            if ((x + y) % 3 == 0) picture.pixels[(size_t)y * 12 + x] = 1;
    PutFile("C:\\HOLE.GIF", MakeGif(12, 9, kColours, {picture}));
    Open("<body background=TILE.GIF><img src=HOLE.GIF>");
    const std::vector<ImageElement*> images = ImagesOf(g_TopFrame);
    ASSERT_EQ(images.size(), 1u);
    ASSERT_NE(+images[0]->bitmap, nullptr);
    int left = 0, top = 0, w = 0, h = 0;
    BoxOf(images[0], &left, &top);
    const std::vector<uint32_t> with = PageShot(&w, &h);
    Open("<body background=TILE.GIF>");
    const std::vector<uint32_t> without = PageShot(&w, &h);
    int transparent = 0;
    for (int y = 0; y < 9; y++)
        for (int x = 0; x < 12; x++) {
            const size_t at = (size_t)(top + y) * w + left + x;
            const bool hole = (x + y) % 3 == 0;
            transparent += hole;
            EXPECT_EQ(with[at], hole ? without[at] : 0x0000FFu) << x << "," << y;
        }
    EXPECT_GT(transparent, 0);
    // Outside the picture both pages are the same.
    EXPECT_EQ(with[(size_t)(top + 20) * w + left + 30],
              without[(size_t)(top + 20) * w + left + 30]);
}

// A picture whose load fails shows the failed placeholder (another inside
// a link); one that waited for a background image that never comes is
// composed over the background colour.
TEST_P(ImagePages, FailedLoadsShowTheirPlaceholderAndReleaseWaitingPictures) {
    GifPicture picture = Filled(0, 0, 12, 9, 2, 0, 0, 1);
    for (int i = 0; i < 12 * 9; i += 2) picture.pixels[(size_t)i] = 1;
    PutFile("C:\\HOLE.GIF", MakeGif(12, 9, kColours, {picture}));
    Open(
        "<body bgcolor=#ffffff background=GONE.GIF><img src=NONE.GIF> <a href=x><img "
        "src=NONE.GIF></a> <img src=HOLE.GIF>");
    const std::vector<ImageElement*> images = ImagesOf(g_TopFrame);
    ASSERT_EQ(images.size(), 3u);
    ASSERT_NE(+g_TopFrame->backgroundImage, nullptr);
    EXPECT_EQ(+g_TopFrame->backgroundImage->state, IMGREF_FAILED);
    EXPECT_EQ(+images[0]->image->state, IMGREF_FAILED);
    EXPECT_EQ(+images[0]->bitmap, nullptr);
    // 105 outside a link, 106 inside: two different pictures.
    int w = 0, h = 0, l0 = 0, t0 = 0, l1 = 0, t1 = 0, l2 = 0, t2 = 0;
    BoxOf(images[0], &l0, &t0);
    BoxOf(images[1], &l1, &t1);
    BoxOf(images[2], &l2, &t2);
    const std::vector<uint32_t> shot = PageShot(&w, &h);
    bool differ = false;
    for (int y = 0; y < images[0]->height; y++)
        for (int x = 0; x < images[0]->width; x++)
            differ |= shot[(size_t)(t0 + y) * w + l0 + x] != shot[(size_t)(t1 + y) * w + l1 + x];
    EXPECT_TRUE(differ);
    ASSERT_NE(+images[2]->bitmap, nullptr);
    for (int y = 0; y < 9; y++)
        for (int x = 0; x < 12; x++)
            EXPECT_EQ(shot[(size_t)(t2 + y) * w + l2 + x], (y * 12 + x) % 2 ? 0x0000FFu : 0xFFFFFFu)
                << x << "," << y;
}

// A picture the loader refuses to fetch (a link within the page) fails at
// once: the element shows the failed placeholder, and pictures waiting for
// such a background image are composed over the background colour.
TEST_P(ImagePages, PicturesThatCannotBeFetchedFailAtOnce) {
    GifPicture picture = Filled(0, 0, 12, 9, 2, 0, 0, 1);
    for (int i = 0; i < 12 * 9; i += 2) picture.pixels[(size_t)i] = 1;
    PutFile("C:\\HOLE.GIF", MakeGif(12, 9, kColours, {picture}));
    Open(
        "<body bgcolor=#ffffff background=#top><img src=#here> <img src=NONE.GIF> "
        "<img src=HOLE.GIF>");
    const std::vector<ImageElement*> images = ImagesOf(g_TopFrame);
    ASSERT_EQ(images.size(), 3u);
    int w = 0, h = 0, l0 = 0, t0 = 0, l1 = 0, t1 = 0, l2 = 0, t2 = 0;
    BoxOf(images[0], &l0, &t0);
    BoxOf(images[1], &l1, &t1);
    BoxOf(images[2], &l2, &t2);
    const std::vector<uint32_t> shot = PageShot(&w, &h);
    // The same picture as a load that failed.
    ASSERT_EQ(+images[0]->width, +images[1]->width);
    ASSERT_EQ(+images[0]->height, +images[1]->height);
    for (int y = 0; y < images[0]->height; y++)
        for (int x = 0; x < images[0]->width; x++)
            EXPECT_EQ(shot[(size_t)(t0 + y) * w + l0 + x], shot[(size_t)(t1 + y) * w + l1 + x])
                << x << "," << y;
    ASSERT_NE(+images[2]->bitmap, nullptr);
    for (int y = 0; y < 9; y++)
        for (int x = 0; x < 12; x++)
            EXPECT_EQ(shot[(size_t)(t2 + y) * w + l2 + x], (y * 12 + x) % 2 ? 0x0000FFu : 0xFFFFFFu)
                << x << "," << y;
}

// Button 2 over a picture offers to save and to open it, the second item
// naming its file; elsewhere on a page with a background image the menu
// offers the background. Each pop-up replaces the items of the last.
TEST_P(ImagePages, ThePopUpMenuOffersThePictureOrTheBackground) {
    PutFile("C:\\TILE.GIF", MakeGif(5, 3, kColours, {Filled(0, 0, 5, 3, 3)}));
    PutFile("C:\\HOLE.GIF", MakeGif(12, 9, kColours, {Filled(0, 0, 12, 9, 2)}));
    Open("<body background=TILE.GIF><p>text<p><img src=HOLE.GIF>");
    const std::vector<ImageElement*> images = ImagesOf(g_TopFrame);
    ASSERT_EQ(images.size(), 1u);
    const VuHandle menu = g_PageView.popupMenu;
    ASSERT_NE(menu, 0u);
    const int32_t before = VuSendMessage(menu, VM_MENUQUERYITEMCOUNT, 0, 0);
    auto has = [&](uint16_t id) {
        MenuItem item = {};
        return VuSendMessage(menu, VM_MENUQUERYITEM, id, (uint32_t)(uintptr_t)&item) != 0;
    };
    auto text = [&](uint16_t id) {
        char t[256] = {};
        VuSendMessage(menu, VM_MENUQUERYITEMTEXT, id | 255u << 16, (uint32_t)(uintptr_t)t);
        return std::string(t);
    };
    auto message = [](uint32_t n) {
        const char* t = BrGetMessageText(n);
        return std::string(t ? t : "");
    };
    const Rect r = LayoutElementRect(images[0], g_TopFrame);
    auto press = [&](int x, int y) {
        VuSendMessage(g_TopFrame->pageWindow, VM_MOUSE2DOWN, (uint32_t)x | (uint32_t)y << 16, 0);
        v.s.Drain();
        VuSendMessage(menu, VM_MENUDISMISS, 0, 0);
        v.s.Drain();
    };
    for (int round = 0; round < 2; round++) {
        press(r.left + 3, r.top - 3);
        EXPECT_TRUE(has(1111));
        EXPECT_TRUE(has(1112));
        EXPECT_TRUE(has(1113));
        EXPECT_FALSE(has(1121));
        EXPECT_EQ(g_DocPopupImage, images[0]);
        // Message 199 names the file where it says %s.
        std::string want = message(199);
        if (want.find("%s") != std::string::npos) want.replace(want.find("%s"), 2, "HOLE.GIF");
        EXPECT_EQ(text(1113), want);
        EXPECT_EQ(text(1112), message(198));
        EXPECT_EQ(VuSendMessage(menu, VM_MENUQUERYITEMCOUNT, 0, 0), before + 3 + 2);

        press(r.right + 40, r.top - 3);
        EXPECT_TRUE(has(1111));
        EXPECT_FALSE(has(1112));
        EXPECT_FALSE(has(1113));
        EXPECT_TRUE(has(1121));
        EXPECT_EQ(text(1121), message(200));
        EXPECT_EQ(g_DocPopupImage, nullptr);
        EXPECT_EQ(VuSendMessage(menu, VM_MENUQUERYITEMCOUNT, 0, 0), before + 2 + 2);
    }
}

// The page view ends with the pop-up menu still open: the menu goes before
// the presentation space the page windows under it repaint through.
TEST_P(ImagePages, ThePageViewEndsWithThePopUpMenuOpen) {
    PutFile("C:\\TILE.GIF", MakeGif(5, 3, kColours, {Filled(0, 0, 5, 3, 3)}));
    PutFile("C:\\HOLE.GIF", MakeGif(12, 9, kColours, {Filled(0, 0, 12, 9, 2)}));
    Open("<body background=TILE.GIF><p>text<p><img src=HOLE.GIF>");
    const std::vector<ImageElement*> images = ImagesOf(g_TopFrame);
    ASSERT_EQ(images.size(), 1u);
    const Rect r = LayoutElementRect(images[0], g_TopFrame);
    const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
    VuSendMessage(g_TopFrame->pageWindow, VM_MOUSE2DOWN, (uint32_t)x | (uint32_t)y << 16, 0);
    v.s.Drain();
    v.Stop();
    EXPECT_EQ(+g_TopFrame, nullptr);
}

// The pictures an animation shows, composed in the test from the rules of
// the disposal methods on a white page.
std::vector<std::vector<uint32_t>> Compose(int width, int height,
                                           const std::vector<GifPicture>& pictures) {
    std::vector<std::vector<uint32_t>> out;
    std::vector<uint32_t> now((size_t)width * height, 0xFFFFFF), saved;
    const GifPicture* previous = nullptr;
    for (const GifPicture& p : pictures) {
        if (previous && previous->disposal == 2)
            for (int y = previous->top; y < previous->top + previous->height; y++)
                for (int x = previous->left; x < previous->left + previous->width; x++)
                    now[(size_t)y * width + x] = 0xFFFFFF;
        else if (previous && previous->disposal == 3)
            now = saved;
        saved = now;
        for (int y = 0; y < p.height; y++)
            for (int x = 0; x < p.width; x++) {
                const uint8_t i = p.pixels[(size_t)y * p.width + x];
                if (i != p.transparent) now[(size_t)(p.top + y) * width + p.left + x] = kColours[i];
            }
        out.push_back(now);
        previous = &p;
    }
    return out;
}

TEST_P(ImagePages, AnAnimationIsComposedWithItsDisposalsAndSteppedByTheTimer) {
    const std::vector<GifPicture> pictures = {
        Filled(0, 0, 16, 12, 0, 20, 1),    // red, left
        Filled(4, 2, 8, 6, 1, 30, 2),      // green, then the page again
        Filled(0, 0, 4, 4, 2, 10, 3),      // blue, then what was before it
        Filled(10, 6, 6, 6, 1, 10, 1, 1),  // all transparent
    };
    PutFile("C:\\ANIM.GIF", MakeGif(16, 12, kColours, pictures, 2));
    Open("<body bgcolor=#ffffff><img src=ANIM.GIF>");
    const std::vector<ImageElement*> images = ImagesOf(g_TopFrame);
    ASSERT_EQ(images.size(), 1u);
    ImageElement* e = images[0];
    ASSERT_NE(+e->image, nullptr);
    EXPECT_EQ(+e->image->loopCount, 2);
    EXPECT_EQ(+e->image->totalDelay, 2 + 3 + 1 + 1);
    EXPECT_EQ(+e->width, 16);
    EXPECT_EQ(+e->height, 12);
    const std::vector<std::vector<uint32_t>> want = Compose(16, 12, pictures);
    int n = 0;
    for (ImageFrame* p = e->frames; p; p = p->next, n++) {
        SCOPED_TRACE(n);
        ASSERT_LT(n, 4);
        int w = 0, h = 0;
        EXPECT_EQ(Pixels(p->bitmap, &w, &h), want[(size_t)n]);
        EXPECT_EQ(+p->delay, pictures[(size_t)n].delay / 10);
    }
    EXPECT_EQ(n, 4);
    // The ticks of timer 109: picture k shows while the delays before it
    // are passed; after two rounds it stays on the last one shown.
    DocStartTimers(g_TopFrame);
    VuStopTimer(g_PageView.anchor, g_TopFrame->pageWindow, DOC_TIMER_ANIMATION);
    int left = 0, top = 0;
    BoxOf(e, &left, &top);
    const int expected[] = {-1, 0, 1, 1, 1, 2, 3, 0, 0, 1, 1, 1, 2, 3, 3, 3};
    for (int t = 1; t <= 15; t++) {
        SCOPED_TRACE(t);
        VuSendMessage(g_TopFrame->pageWindow, VM_TIMER, DOC_TIMER_ANIMATION, 0);
        v.s.Drain();
        EXPECT_EQ(+e->currentFrame, expected[t]);
        int w = 0, h = 0;
        const std::vector<uint32_t> shot = PageShot(&w, &h);
        std::vector<uint32_t> box;
        for (int y = 0; y < 12; y++)
            for (int x = 0; x < 16; x++) box.push_back(shot[(size_t)(top + y) * w + left + x]);
        EXPECT_EQ(box, want[(size_t)e->currentFrame]);
    }
    EXPECT_EQ(+e->image->loopCount, 0);
    DocStopTimers(g_TopFrame);
}

// Pictures and frames without pixels, and target sizes that come out at
// zero or below, leave the element without a bitmap or at the picture's
// own size: nothing divides by them.
TEST_P(ImagePages, EmptyPicturesAndSizesDivideByNothing) {
    PutFile("C:\\A.JPG", MakeJpeg("z.jpg", Ppm(20, 10, Pattern), ""));
    PutFile("C:\\ZERO.GIF", MakeGif(0, 0, kColours, {Filled(0, 0, 0, 0, 1)}));
    PutFile("C:\\ZEROS.GIF",
            MakeGif(0, 0, kColours, {Filled(0, 0, 0, 0, 1, 10), Filled(0, 0, 0, 0, 2, 10)}, 0));
    Open(
        "<img src=ZERO.GIF width=10><img src=ZERO.GIF height=7><img src=ZEROS.GIF>"
        "<img src=ZEROS.GIF width=9 height=9><img src=A.JPG width=1% hspace=40>");
    const std::vector<ImageElement*> images = ImagesOf(g_TopFrame);
    ASSERT_EQ(images.size(), 5u);
    for (int i = 0; i < 4; i++) {
        SCOPED_TRACE(i);
        EXPECT_GE(+images[(size_t)i]->width, 0);
        EXPECT_GE(+images[(size_t)i]->height, 0);
    }
    // The percent width less the spaces is below zero: the picture's own.
    ASSERT_NE(+images[4]->bitmap, nullptr);
    EXPECT_EQ(+images[4]->bitmap->info.width, 20);
    EXPECT_EQ(+images[4]->bitmap->info.height, 10);
    // Ticks over frames of no delay or size draw nothing and stop nothing.
    DocStartTimers(g_TopFrame);
    VuStopTimer(g_PageView.anchor, g_TopFrame->pageWindow, DOC_TIMER_ANIMATION);
    for (int t = 0; t < 5; t++)
        VuSendMessage(g_TopFrame->pageWindow, VM_TIMER, DOC_TIMER_ANIMATION, 0);
    DocStopTimers(g_TopFrame);
    v.s.Drain();
}

// Blinking text is hidden on the tenth tick of every eighteen and shown
// again on the eighteenth: the tick repaints its rectangle.
TEST_P(ImagePages, BlinkingTextIsHiddenAndShownByTheTick) {
    Open("<body bgcolor=#ffffff><blink>blinking words</blink> steady");
    DocStartTimers(g_TopFrame);
    VuStopTimer(g_PageView.anchor, g_TopFrame->pageWindow, DOC_TIMER_ANIMATION);
    LayoutElement* text = g_TopFrame->elements;
    while (text && !(LeIsText(text) && (((TextElement*)text)->bits & TEXT_BLINK_MASK)))
        text = text->next;
    ASSERT_NE(text, nullptr);
    int w = 0, h = 0;
    const Rect r = LayoutElementRect(text, g_TopFrame);
    PageShot(&w, &h);
    // Dark pixels of the blinking words' box.
    auto ink = [&] {
        const std::vector<uint32_t> shot = PageShot(&w, &h);
        int n = 0;
        for (int y = h - r.top; y < h - r.bottom; y++)
            for (int x = r.left; x < r.right; x++) n += shot[(size_t)y * w + x] != 0xFFFFFF;
        return n;
    };
    const int shown = ink();
    EXPECT_GT(shown, 0);
    for (int t = 1; t <= 18; t++) {
        SCOPED_TRACE(t);
        VuSendMessage(g_TopFrame->pageWindow, VM_TIMER, DOC_TIMER_ANIMATION, 0);
        v.s.Drain();
        EXPECT_EQ(ink(), t >= 10 && t < 18 ? 0 : shown);
    }
    DocStopTimers(g_TopFrame);
}

// ---- Whole pictures ----

TEST_P(ImagePages, APageOfGifAndJpegPicturesMatchesItsPicture) {
    PutFile("C:\\PHOTO.JPG", MakeJpeg("photo.jpg", Ppm(96, 64, Pattern), "-quality 85"));
    PutFile("C:\\GREY.JPG", MakeJpeg("greyp.jpg", Ppm(64, 48, Pattern), "-grayscale"));
    GifPicture ring = Filled(0, 0, 24, 24, 3, 0, 0, 3);
    for (int y = 0; y < 24; y++)
        for (int x = 0; x < 24; x++) {
            const int d = (x - 12) * (x - 12) + (y - 12) * (y - 12);
            if (d < 144 && d >= 64) ring.pixels[(size_t)y * 24 + x] = (uint8_t)(x < 12 ? 0 : 2);
        }
    PutFile("C:\\RING.GIF", MakeGif(24, 24, kColours, {ring}));
    Open(
        "<body bgcolor=#c0c0c0><h3>Pictures</h3><p><img src=PHOTO.JPG> <img src=GREY.JPG "
        "width=128> <img src=RING.GIF hspace=4 vspace=4> <a href=x><img src=RING.GIF "
        "width=48 height=12></a><p><img src=MISSING.GIF alt=\"gone\"> end");
    const std::string name = std::string("image-page-") + GetParam().name + ".png";
    EXPECT_TRUE(MatchesPicture(v, name));
    // Painting again leaves no region, presentation space or heap block.
    EXPECT_TRUE(v.RepaintLeavesNothing());
    EXPECT_TRUE(MatchesPicture(v, name));
}

INSTANTIATE_TEST_SUITE_P(Display, ImagePages, ::testing::ValuesIn(kDisplays), DisplayName);

INSTANTIATE_TEST_SUITE_P(Display, Images, ::testing::ValuesIn(kDisplays), DisplayName);

}  // namespace
