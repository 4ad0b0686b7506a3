// The GIF decoder on a test PC with the page view up: every GIF file of the
// machine and files made here by gifbuild and ImageMagick, decoded by us and
// by giflib and compared picture by picture (indexes read back from the
// bitmaps, colour tables, rectangles, delays, disposal, loop count); every
// cut-off length of small files; hand-made files for the damaged cases.
#include <gif_lib.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "doc_image.h"
#include "doc_page_fixture.h"
#include "gfx_bitmap.h"

namespace {

// ---- Files made by hand from the format's description ----

std::string Word(int v) { return std::string(1, (char)(v & 0xFF)) + (char)((v >> 8) & 0xFF); }

// Bytes cut into data sub-blocks, ended by the zero-length one.
std::string SubBlocks(const std::string& bytes) {
    std::string out;
    for (size_t at = 0; at < bytes.size(); at += 255) {
        const size_t n = std::min<size_t>(255, bytes.size() - at);
        out += (char)n;
        out += bytes.substr(at, n);
    }
    return out + '\0';
}

// Codes of given sizes packed least significant bit first.
struct BitWriter {
    std::string bytes;
    uint32_t acc = 0;
    int bits = 0;
    void Put(int code, int size) {
        acc |= (uint32_t)code << bits;
        bits += size;
        while (bits >= 8) {
            bytes += (char)(acc & 0xFF);
            acc >>= 8;
            bits -= 8;
        }
    }
    std::string Done() {
        if (bits) bytes += (char)(acc & 0xFF);
        acc = 0;
        bits = 0;
        return bytes;
    }
};

// The image data of explicit codes: the code-size byte, then sub-blocks.
std::string Codes(int minSize, const std::vector<std::pair<int, int>>& codes) {
    BitWriter w;
    for (auto& c : codes) w.Put(c.first, c.second);
    return std::string(1, (char)minSize) + SubBlocks(w.Done());
}

// Pixels as literals only, with a clear code often enough that the code
// size never grows.
std::string Literals(int minSize, const std::vector<int>& pixels) {
    const int clear = 1 << minSize, size = minSize + 1;
    const int run = std::max(1, clear - 2);
    BitWriter w;
    for (size_t i = 0; i < pixels.size(); i++) {
        if (i % run == 0) w.Put(clear, size);
        w.Put(pixels[i], size);
    }
    w.Put(clear + 1, size);
    return std::string(1, (char)minSize) + SubBlocks(w.Done());
}

// A colour table of 2^bits entries: entry i is (i, 2i, 3i) modulo 256.
std::string Table(int bits) {
    std::string t;
    for (int i = 0; i < 1 << bits; i++) {
        t += (char)i;
        t += (char)(2 * i);
        t += (char)(3 * i);
    }
    return t;
}

std::string Screen(int w, int h, int globalBits, const char* sig = "GIF89a") {
    std::string s = sig + Word(w) + Word(h);
    s += (char)(globalBits ? 0x80 | (globalBits - 1) : 0);
    s += std::string("\0\0", 2);
    if (globalBits) s += Table(globalBits);
    return s;
}

std::string Control(int delay, int transparent, int disposal = 0) {
    std::string s = "\x21\xF9\x04";
    s += (char)(disposal << 2 | (transparent >= 0 ? 1 : 0));
    s += Word(delay);
    s += (char)(transparent >= 0 ? transparent : 0);
    return s + '\0';
}

std::string Loop(int count) {
    return std::string("\x21\xFF\x0BNETSCAPE2.0\x03\x01", 16) + Word(count) + '\0';
}

std::string Descriptor(int left, int top, int w, int h, int localBits = 0, bool interlace = false) {
    std::string s = "," + Word(left) + Word(top) + Word(w) + Word(h);
    s += (char)((localBits ? 0x80 | (localBits - 1) : 0) | (interlace ? 0x40 : 0));
    if (localBits) s += Table(localBits);
    return s;
}

std::vector<int> Ramp(int n, int modulo) {
    std::vector<int> v;
    for (int i = 0; i < n; i++) v.push_back((i * 7 + i / 3) % modulo);
    return v;
}

// ---- What our decoder made, read back from the bitmaps ----

struct Picture {
    int32_t left = 0, top = 0, width = 0, height = 0, delay = 0, disposal = 0, transparent = -1;
    int bits = 0;
    std::vector<uint8_t> pixels;    // indexes, top row first
    std::vector<uint32_t> colours;  // 0xRRGGBB, 2^bits entries
};

struct Decoded {
    bool any = false;
    std::vector<Picture> pictures;
    int32_t loopCount = 0, transparent = -1;
    uint8_t deviceBitmap = 0;
    uint16_t firstKind = 0;
};

void FreeFrames(ImageFrame* f) {
    while (f) {
        ImageFrame* next = f->next;
        GfxDeleteBitmap(f->bitmap);
        VuFree(f);
        f = next;
    }
}

Picture ReadBack(ImageFrame* f) {
    Picture p;
    p.left = f->left;
    p.top = f->top;
    p.width = f->width;
    p.height = f->height;
    p.delay = f->delay;
    p.disposal = f->disposal;
    p.transparent = f->transparent;
    BmpInfoHeader info = {};
    info.length = sizeof info;
    EXPECT_TRUE(GfxQueryBitmapInfoHeader(f->bitmap, &info));
    EXPECT_EQ(info.width, f->width);
    EXPECT_EQ(info.height, f->height);
    p.bits = info.bit_count;
    if (f->bitmap->kind != BMK_MEMORY) return p;
    PresSpace* ps = g_PageView.memoryPs;
    BitmapRec* old = GfxSelectBitmap(ps, f->bitmap);
    alignas(4) uint8_t header[64 + 1024] = {};
    BmpInfoHeader* h = (BmpInfoHeader*)header;
    *h = {64, f->width, f->height, 1, 8};
    const uint32_t stride = GfxRowBytes(f->width, 8);
    std::vector<uint8_t> rows((size_t)stride * f->height);
    EXPECT_EQ(GfxQueryBitmapBits(ps, 0, f->height, rows.data(), h), f->height);
    GfxSelectBitmap(ps, old);
    for (int32_t y = f->height - 1; y >= 0; y--)
        for (int32_t x = 0; x < f->width; x++) p.pixels.push_back(rows[(size_t)y * stride + x]);
    for (int i = 0; i < 1 << p.bits; i++) {
        const uint8_t* c = header + 64 + 4 * i;
        p.colours.push_back((uint32_t)c[2] << 16 | c[1] << 8 | c[0]);
    }
    return p;
}

// The page view on a display driver: "VESA" 256 colours, "VGA" 16.
void StartView(PageView* v, const char* driver) {
    v->s.Start([&](std::string& ini) {
        VuSystemPc::SetKey(ini, "VideoDriver", driver);
        VuSystemPc::SetKey(ini, "BitsPerPixel", "8");
        ASSERT_TRUE(GaSetUp(false));
    });
    ASSERT_NE(v->s.anchor, nullptr);
    memset(&g_Settings, 0, sizeof g_Settings);
    g_Settings.nimbrodir = PageHeapText("D:\\NIMBRO");
    g_Settings.timezone = PageHeapText("+0900");
    g_Settings.historysize = 16;
    VuShowPointer(VU_HWND_DESKTOP, 0);
    VuRegisterClass(v->s.anchor, VuClassName("PageTestClient"), PageView::ClientProc, 0, 0);
    v->client = VuCreateWindow(VU_HWND_DESKTOP, VuClassName("PageTestClient"), nullptr,
                               VU_STYLE_VISIBLE | VU_STYLE_CLIPCHILDREN, 0, 0, 640, 440, 0,
                               VU_HWND_TOP, 0x8008, nullptr, nullptr);
    ASSERT_NE(v->client, 0u);
    g_BrMain.client = v->client;
    g_BrMain.view = v->pageArea;
    g_LoadStatus = LS_DONE;
    ASSERT_TRUE(DocStartSession());
    v->s.Drain();
}

struct GifTest : ::testing::Test {
    static PageView* view;
    static void SetUpTestSuite() {
        view = new PageView;
        StartView(view, "VESA");
    }
    static void TearDownTestSuite() {
        delete view;
        view = nullptr;
    }
    void TearDown() override { g_SettingFlags2 = 0; }

    // Decodes a file as the image decoder's caller does: the body behind
    // an HTTP header in the response's data.
    static Decoded Decode(const std::string& file, uint8_t sizeGiven = 1, int background = 0,
                          uint8_t backgroundPresent = 0) {
        Decoded out;
        const std::string head = "HTTP/1.0 200 OK\r\n\r\n";
        for (int pass = 0; pass < 2; pass++) {
            // The first pass only decodes and frees: the heap must be as
            // it was; the second reads the pictures back.
            const size_t heap = PageHeapBytes();
            ResponseRec* r = (ResponseRec*)VuAlloc(sizeof(ResponseRec));
            memset(r, 0, sizeof *r);
            // Exactly the file's bytes: a decoder reading past them trips
            // the sanitizer.
            r->size = (int32_t)(head.size() + file.size());
            r->data = (char*)VuAlloc((uint32_t)r->size);
            memcpy(r->data, head.data(), head.size());
            memcpy(r->data + head.size(), file.data(), file.size());
            r->body = r->data + head.size();
            r->kind = 3;
            ImageRef ref = {};
            ref.response = r;
            ref.transparent = -1;
            ref.sizeGiven = sizeGiven;
            ref.backgroundPresent = backgroundPresent;
            Frame* f = g_TopFrame;
            PresSpace* ps = VuGetPresSpace(f->pageWindow);
            ImageFrame* first = ImgDecodeGif(ps, &ref, f, background);
            VuReleasePresSpace(ps);
            if (pass == 1) {
                out.any = first != nullptr;
                if (first) out.firstKind = first->bitmap->kind;
                for (ImageFrame* i = first; i; i = i->next) out.pictures.push_back(ReadBack(i));
                out.loopCount = ref.loopCount;
                out.transparent = ref.transparent;
                out.deviceBitmap = ref.deviceBitmap;
            }
            FreeFrames(first);
            VuFree(r->data);
            VuFree(r);
            if (f->backgroundBitmap) GfxDeleteBitmap(f->backgroundBitmap);
            f->backgroundBitmap = nullptr;
            if (pass == 0) {
                EXPECT_EQ(PageHeapBytes(), heap) << "heap after freeing the frames";
            }
        }
        return out;
    }
};
PageView* GifTest::view = nullptr;

// The same on the 16-colour display.
struct GifVgaTest : GifTest {
    static void SetUpTestSuite() {
        view = new PageView;
        StartView(view, "VGA");
    }
};

// ---- giflib's reading of the same file ----

struct Oracle {
    bool ok = false;
    int screenWidth = 0, screenHeight = 0;
    std::vector<Picture> pictures;
    int loopCount = -1;  // -1: no loop block
    bool zeroSized = false;
};

struct MemorySource {
    const std::string* file;
    size_t at;
};

int ReadMemory(GifFileType* gif, GifByteType* out, int n) {
    MemorySource* s = (MemorySource*)gif->UserData;
    const size_t left = s->file->size() - s->at;
    const size_t k = std::min<size_t>(left, (size_t)n);
    memcpy(out, s->file->data() + s->at, k);
    s->at += k;
    return (int)k;
}

void LoopFrom(const ExtensionBlock* blocks, int count, int* loop) {
    for (int i = 0; i + 1 < count; i++)
        if (blocks[i].Function == APPLICATION_EXT_FUNC_CODE && blocks[i].ByteCount == 11 &&
            !memcmp(blocks[i].Bytes, "NETSCAPE2.0", 11) &&
            blocks[i + 1].Function == CONTINUE_EXT_FUNC_CODE && blocks[i + 1].ByteCount >= 3 &&
            blocks[i + 1].Bytes[0] == 1)
            *loop = blocks[i + 1].Bytes[1] | blocks[i + 1].Bytes[2] << 8;
}

Oracle Giflib(const std::string& file) {
    Oracle o;
    MemorySource src = {&file, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&src, ReadMemory, &error);
    if (!gif) return o;
    o.ok = DGifSlurp(gif) == GIF_OK;
    if (o.ok) {
        o.screenWidth = gif->SWidth;
        o.screenHeight = gif->SHeight;
        int delay = 0, disposal = 0;
        for (int i = 0; i < gif->ImageCount; i++) {
            const SavedImage& s = gif->SavedImages[i];
            LoopFrom(s.ExtensionBlocks, s.ExtensionBlockCount, &o.loopCount);
            Picture p;
            p.left = s.ImageDesc.Left;
            p.top = s.ImageDesc.Top;
            p.width = s.ImageDesc.Width;
            p.height = s.ImageDesc.Height;
            if (!p.width || !p.height) o.zeroSized = true;
            GraphicsControlBlock gcb;
            int transparent = -1;
            for (int k = 0; k < s.ExtensionBlockCount; k++)
                if (s.ExtensionBlocks[k].Function == GRAPHICS_EXT_FUNC_CODE &&
                    DGifExtensionToGCB(s.ExtensionBlocks[k].ByteCount, s.ExtensionBlocks[k].Bytes,
                                       &gcb) == GIF_OK) {
                    // A control's delay and disposal hold for the pictures
                    // after it until the next control.
                    delay = gcb.DelayTime;
                    disposal = gcb.DisposalMode;
                    transparent = gcb.TransparentColor;
                }
            p.delay = delay > 9 ? delay / 10 : 1;
            p.disposal = disposal;
            const ColorMapObject* map =
                s.ImageDesc.ColorMap ? s.ImageDesc.ColorMap : gif->SColorMap;
            const int colourBits = map ? map->BitsPerPixel : 8;
            const int depth = colourBits == 1 ? 1 : colourBits <= 4 ? 4 : 8;
            p.bits = depth == 4 ? 4 : 8;
            for (int c = 0; c < 1 << p.bits; c++) {
                uint32_t rgb = 0;
                if (map && c < map->ColorCount)
                    rgb =
                        map->Colors[c].Red << 16 | map->Colors[c].Green << 8 | map->Colors[c].Blue;
                else if (!map && c)
                    rgb = 0xFFFFFF;
                p.colours.push_back(rgb);
            }
            for (int k = 0; k < p.width * p.height; k++) {
                const int v = s.RasterBits[k];
                p.pixels.push_back(v < 1 << depth ? (uint8_t)v : 0);
            }
            if (transparent >= 0 && transparent < 1 << p.bits) {
                p.colours[transparent] = g_TopFrame->backgroundColour & 0xFFFFFF;
                const int stride8 = (p.width + 3) & ~3;
                for (int y = 0; y < p.height && p.transparent < 0; y++)
                    for (int x = 0; x < p.width; x++)
                        if (p.pixels[(size_t)(p.height - 1 - y) * p.width + x] == transparent) {
                            p.transparent = y * stride8 + x;
                            break;
                        }
            }
            o.pictures.push_back(p);
        }
        LoopFrom(gif->ExtensionBlocks, gif->ExtensionBlockCount, &o.loopCount);
    }
    DGifCloseFile(gif, &error);
    return o;
}

// Ours against giflib's; a still file is its first picture.
::testing::AssertionResult SameAsGiflib(const Decoded& ours, const Oracle& o) {
    const size_t want = o.pictures.size() > 1 ? o.pictures.size() : 1;
    if (ours.pictures.size() != want)
        return ::testing::AssertionFailure()
               << ours.pictures.size() << " pictures, giflib " << o.pictures.size();
    for (size_t i = 0; i < want; i++) {
        const Picture &a = ours.pictures[i], &b = o.pictures[i];
        if (a.left != b.left || a.top != b.top || a.width != b.width || a.height != b.height)
            return ::testing::AssertionFailure() << "picture " << i << " rectangle";
        if (a.bits != b.bits) return ::testing::AssertionFailure() << "picture " << i << " bits";
        if (a.delay != b.delay || a.disposal != b.disposal)
            return ::testing::AssertionFailure()
                   << "picture " << i << " delay " << a.delay << "/" << b.delay << " disposal "
                   << a.disposal << "/" << b.disposal;
        if (a.transparent != b.transparent)
            return ::testing::AssertionFailure()
                   << "picture " << i << " transparent " << a.transparent << "/" << b.transparent;
        if (a.colours != b.colours)
            return ::testing::AssertionFailure() << "picture " << i << " colours";
        if (a.pixels != b.pixels) {
            size_t k = 0;
            while (a.pixels[k] == b.pixels[k]) k++;
            return ::testing::AssertionFailure() << "picture " << i << " pixel " << k << ": "
                                                 << +a.pixels[k] << " giflib " << +b.pixels[k];
        }
    }
    if (o.pictures.size() > 1 && ours.loopCount != (o.loopCount >= 0 ? o.loopCount : 1))
        return ::testing::AssertionFailure() << "loop count " << ours.loopCount;
    if (o.pictures.size() == 1 && o.loopCount >= 0 && ours.loopCount != o.loopCount)
        return ::testing::AssertionFailure() << "loop count " << ours.loopCount;
    if (ours.transparent != ours.pictures[0].transparent)
        return ::testing::AssertionFailure() << "reference's transparent position";
    return ::testing::AssertionSuccess();
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Shell(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

struct ScratchDir {
    std::string path;
    ScratchDir() {
        char t[] = "/tmp/gif_test_XXXXXX";
        path = mkdtemp(t);
    }
    ~ScratchDir() { Shell("rm -rf '" + path + "'"); }
};

// ---- The machine's GIF files and files made by the tools ----

TEST_F(GifTest, EveryGifOfTheMachineAsGiflibReadsIt) {
    std::istringstream list(
        Shell("find / \\( -path /proc -o -path /sys -o -path /work -o -path /tmp \\) -prune -o "
              "-name '*.gif' -type f -print 2>/dev/null"));
    int compared = 0;
    for (std::string path; std::getline(list, path);) {
        const std::string file = ReadFile(path);
        const Oracle o = Giflib(file);
        if (!o.ok || o.pictures.empty() || o.zeroSized) continue;
        EXPECT_TRUE(SameAsGiflib(Decode(file), o)) << path;
        compared++;
    }
    EXPECT_GT(compared, 0);
    printf("%d files compared\n", compared);
}

struct ToolCase {
    const char* name;
    const char* command;  // run in the scratch directory, writes out.gif
};

const ToolCase kToolCases[] = {
    // Palettes of 2 to 256 colours: code sizes 2 to 8 (1-bit pictures use 2).
    {"colours2", "convert-im6.q16 -seed 1 -size 37x23 plasma:fractal -colors 2 out.gif"},
    {"colours4", "convert-im6.q16 -seed 2 -size 37x23 plasma:fractal -colors 4 out.gif"},
    {"colours8", "convert-im6.q16 -seed 3 -size 37x23 plasma:fractal -colors 8 out.gif"},
    {"colours16", "convert-im6.q16 -seed 4 -size 37x23 plasma:fractal -colors 16 out.gif"},
    {"colours32", "convert-im6.q16 -seed 5 -size 37x23 plasma:fractal -colors 32 out.gif"},
    {"colours64", "convert-im6.q16 -seed 6 -size 61x47 plasma:fractal -colors 64 out.gif"},
    {"colours128", "convert-im6.q16 -seed 7 -size 61x47 plasma:fractal -colors 128 out.gif"},
    {"colours256", "convert-im6.q16 -seed 8 -size 200x150 plasma:fractal -colors 256 out.gif"},
    {"interlaced",
     "convert-im6.q16 -seed 9 -size 45x29 plasma:fractal -colors 64 -interlace GIF "
     "out.gif"},
    {"transparent",
     "convert-im6.q16 -size 21x17 xc:white -fill red -draw 'circle 10,8 14,8' "
     "-transparent white out.gif"},
    {"animated",
     "convert-im6.q16 -seed 10 -loop 3 -delay 5 -dispose Background -size 30x20 "
     "plasma:fractal -colors 16 -delay 250 -dispose Previous -size 30x20 "
     "plasma:fractal -colors 200 -delay 0 -dispose None -size 30x20 xc:blue "
     "out.gif"},
    {"local tables",
     "convert-im6.q16 -size 16x12 xc:red xc:green gradient:yellow-navy "
     "+remap out.gif"},
    {"frames offset",
     "convert-im6.q16 -seed 11 -size 40x30 plasma:fractal -colors 32 "
     "-coalesce -layers OptimizeFrame -page 40x30+5+7 -size 9x11 xc:red "
     "-layers Optimize out.gif"},
    {"gifbuild",
     "printf 'screen width 6\\nscreen height 3\\nscreen map\\nrgb 0 0 0 is a\\n"
     "rgb 255 255 255 is b\\nend\\nnetscape loop 0\\nimage\\nimage interlaced\\n"
     "image map\\nrgb 10 20 30 is a\\nrgb 40 50 60 is b\\nrgb 70 80 90 is c\\nend\\n"
     "image bits 6 by 3\\nabcabc\\nccbbaa\\nbacbac\\ngraphics control\\n"
     "disposal mode 3\\ndelay 250\\ntransparent index 2\\nend\\nimage\\n"
     "image left 1\\nimage top 1\\nimage bits 3 by 2\\nabb\\nbaa\\n' | gifbuild > "
     "out.gif"},
};

void CompareToolFiles() {
    ScratchDir dir;
    for (const ToolCase& c : kToolCases) {
        Shell("cd '" + dir.path + "' && rm -f out.gif && " + c.command + " 2>/dev/null");
        const std::string file = ReadFile(dir.path + "/out.gif");
        ASSERT_FALSE(file.empty()) << c.name;
        const Oracle o = Giflib(file);
        ASSERT_TRUE(o.ok) << c.name;
        EXPECT_TRUE(SameAsGiflib(GifTest::Decode(file), o)) << c.name;
    }
}

TEST_F(GifTest, FilesMadeByTheToolsAsGiflibReadsThem) { CompareToolFiles(); }
TEST_F(GifVgaTest, FilesMadeByTheToolsAsGiflibReadsThem) { CompareToolFiles(); }

// Each cut of a file: never a read past its end, and every picture kept
// holds the full file's pixels up to where the data stopped, index 0 after.
TEST_F(GifTest, EveryTruncationKeepsWhatWasDecoded) {
    ScratchDir dir;
    const char* commands[] = {
        "convert-im6.q16 -seed 12 -size 23x9 plasma:fractal -colors 16 out.gif",
        "convert-im6.q16 -seed 13 -delay 20 -size 12x7 plasma:fractal -colors 8 xc:red "
        "out.gif",
    };
    for (const char* command : commands) {
        Shell("cd '" + dir.path + "' && rm -f out.gif && " + command + " 2>/dev/null");
        const std::string file = ReadFile(dir.path + "/out.gif");
        ASSERT_FALSE(file.empty()) << command;
        const Decoded full = Decode(file);
        ASSERT_TRUE(full.any);
        for (size_t n = 0; n < file.size(); n++) {
            const Decoded cut = Decode(file.substr(0, n));
            ASSERT_LE(cut.pictures.size(), full.pictures.size()) << n;
            for (size_t i = 0; i < cut.pictures.size(); i++) {
                const std::vector<uint8_t>&a = cut.pictures[i].pixels, &b = full.pictures[i].pixels;
                ASSERT_EQ(a.size(), b.size());
                size_t k = 0;
                while (k < a.size() && a[k] == b[k]) k++;
                for (; k < a.size(); k++) ASSERT_EQ(a[k], 0) << "cut " << n << " pixel " << k;
            }
        }
    }
}

// ---- The decoder's own rules ----

TEST_F(GifTest, DelaysInTenthsOfASecond) {
    const struct {
        int hundredths, tenths;
    } cases[] = {{5, 1}, {250, 25}, {0, 1}, {9, 1}, {10, 1}, {19, 1}, {65535, 6553}};
    for (auto& c : cases) {
        const std::string f = Screen(4, 1, 2) + Control(c.hundredths, -1) + Descriptor(0, 0, 4, 1) +
                              Literals(2, {0, 1, 2, 3}) + ";";
        const Decoded d = Decode(f);
        ASSERT_EQ(d.pictures.size(), 1u);
        EXPECT_EQ(d.pictures[0].delay, c.tenths) << c.hundredths;
    }
}

TEST_F(GifTest, TransparentIndexBeyondTheTableIsIgnored) {
    g_TopFrame->backgroundColour = 0x123456;
    // 4-bit picture, index 20: ignored; index 3: the background's colour.
    for (int index : {20, 3}) {
        const std::string f = Screen(4, 2, 4) + Control(0, index) + Descriptor(0, 0, 4, 2) +
                              Literals(4, {1, 2, 3, 4, 5, 3, 7, 8}) + ";";
        const Decoded d = Decode(f);
        ASSERT_EQ(d.pictures.size(), 1u);
        const Picture& p = d.pictures[0];
        EXPECT_EQ(p.bits, 4);
        if (index == 20) {
            EXPECT_EQ(p.transparent, -1);
            EXPECT_EQ(p.colours[3], 0x030609u);
        } else {
            // Bottom row first: (1, 1) of the bottom row is the first 3.
            EXPECT_EQ(p.transparent, 1);
            EXPECT_EQ(d.transparent, 1);
            EXPECT_EQ(p.colours[3], 0x123456u);
        }
    }
    // A 1-bit picture is widened to 8 bits: any index stands.
    const std::string f =
        Screen(3, 1, 1) + Control(0, 200) + Descriptor(0, 0, 3, 1) + Literals(2, {1, 0, 1}) + ";";
    const Decoded d = Decode(f);
    ASSERT_EQ(d.pictures.size(), 1u);
    EXPECT_EQ(d.pictures[0].bits, 8);
    EXPECT_EQ(d.pictures[0].colours[200], 0x123456u);
    EXPECT_EQ(d.pictures[0].transparent, -1);  // no pixel has it
    g_TopFrame->backgroundColour = 0xC0C0C0;
}

TEST_F(GifTest, InterlacedPictureOfThreeRows) {
    // Passes: row 0, (row 4 skipped), row 2, row 1.
    const std::string f =
        Screen(2, 3, 2) + Descriptor(0, 0, 2, 3, 0, true) + Literals(2, {1, 1, 3, 3, 2, 2}) + ";";
    const Decoded d = Decode(f);
    ASSERT_EQ(d.pictures.size(), 1u);
    EXPECT_EQ(d.pictures[0].pixels, (std::vector<uint8_t>{1, 1, 2, 2, 3, 3}));
}

TEST_F(GifTest, OneBitPictureBecomesEightBits) {
    const std::string f =
        Screen(9, 2, 1, "GIF87a") + Descriptor(0, 0, 9, 2) + Literals(1, Ramp(18, 2)) + ";";
    const Decoded d = Decode(f);
    ASSERT_EQ(d.pictures.size(), 1u);
    const Picture& p = d.pictures[0];
    EXPECT_EQ(p.bits, 8);
    std::vector<uint8_t> want;
    for (int v : Ramp(18, 2)) want.push_back((uint8_t)v);
    EXPECT_EQ(p.pixels, want);
    EXPECT_EQ(p.colours[0], 0u);
    EXPECT_EQ(p.colours[1], 0x010203u);
    for (int i = 2; i < 256; i++) EXPECT_EQ(p.colours[i], 0u) << i;
}

TEST_F(GifTest, LoopCountAndAnimation) {
    const std::string pic = Descriptor(0, 0, 2, 1) + Literals(2, {1, 2});
    // One picture with the loop block: one frame, the block's count.
    Decoded d = Decode(Screen(2, 1, 2) + Loop(7) + pic + ";");
    EXPECT_EQ(d.pictures.size(), 1u);
    EXPECT_EQ(d.loopCount, 7);
    // Two pictures without it: animated, played once.
    d = Decode(Screen(2, 1, 2) + pic + Control(30, -1, 2) + pic + ";");
    ASSERT_EQ(d.pictures.size(), 2u);
    EXPECT_EQ(d.loopCount, 1);
    EXPECT_EQ(d.pictures[1].delay, 3);
    EXPECT_EQ(d.pictures[1].disposal, 2);
    // Loop block between the pictures, count 0 (forever, as the file says).
    d = Decode(Screen(2, 1, 2) + pic + Loop(0) + pic + ";");
    EXPECT_EQ(d.pictures.size(), 2u);
    EXPECT_EQ(d.loopCount, 0);
}

TEST_F(GifTest, CodeSizeNineAndNoColourTables) {
    // Neither table: 8 bits, index 0 black and the rest white; literals of
    // code size 9 beyond 255 store index 0.
    const std::string f =
        Screen(4, 1, 0) + Descriptor(0, 0, 4, 1) + Literals(9, {5, 300, 255, 511}) + ";";
    const Decoded d = Decode(f);
    ASSERT_EQ(d.pictures.size(), 1u);
    EXPECT_EQ(d.pictures[0].bits, 8);
    EXPECT_EQ(d.pictures[0].pixels, (std::vector<uint8_t>{5, 0, 255, 0}));
    EXPECT_EQ(d.pictures[0].colours[0], 0u);
    EXPECT_EQ(d.pictures[0].colours[1], 0xFFFFFFu);
    EXPECT_EQ(d.pictures[0].colours[255], 0xFFFFFFu);
}

TEST_F(GifTest, WhereTheBitmapIsMade) {
    ASSERT_EQ(g_PageView.colours, 256);
    g_TopFrame->backgroundColour = 0xC0C0C0;
    const std::string still =
        Screen(4, 1, 2) + Descriptor(0, 0, 4, 1) + Literals(2, {0, 1, 2, 3}) + ";";
    const std::string clear =
        Screen(4, 1, 2) + Control(0, 1) + Descriptor(0, 0, 4, 1) + Literals(2, {0, 1, 2, 3}) + ";";
    const bool sixteen = g_PageView.colours <= 16;
    // A still opaque picture no element sized: the page's, shared.
    Decoded d = Decode(still, 0);
    EXPECT_EQ(d.deviceBitmap, sixteen ? 0 : 1);
    EXPECT_EQ(d.firstKind, sixteen ? BMK_MEMORY : BMK_DEVICE);
    // Sized, with scripting on, or transparent over a background: memory.
    EXPECT_EQ(Decode(still, 1).deviceBitmap, 0);
    EXPECT_EQ(Decode(clear, 0, 0, 1).deviceBitmap, 0);
    EXPECT_EQ(Decode(clear, 0, 0, 0).deviceBitmap, sixteen ? 0 : 1);
    g_SettingFlags2 = SF2_JAVASCRIPT;
    EXPECT_EQ(Decode(still, 0).deviceBitmap, 0);
}

TEST_F(GifVgaTest, WhereTheBitmapIsMade) {
    ASSERT_EQ(g_PageView.colours, 16);

    g_TopFrame->backgroundColour = 0xC0C0C0;
    const std::string still =
        Screen(4, 1, 2) + Descriptor(0, 0, 4, 1) + Literals(2, {0, 1, 2, 3}) + ";";
    const std::string clear =
        Screen(4, 1, 2) + Control(0, 1) + Descriptor(0, 0, 4, 1) + Literals(2, {0, 1, 2, 3}) + ";";
    const bool sixteen = g_PageView.colours <= 16;
    // A still opaque picture no element sized: the page's, shared.
    Decoded d = Decode(still, 0);
    EXPECT_EQ(d.deviceBitmap, sixteen ? 0 : 1);
    EXPECT_EQ(d.firstKind, sixteen ? BMK_MEMORY : BMK_DEVICE);
    // Sized, with scripting on, or transparent over a background: memory.
    EXPECT_EQ(Decode(still, 1).deviceBitmap, 0);
    EXPECT_EQ(Decode(clear, 0, 0, 1).deviceBitmap, 0);
    EXPECT_EQ(Decode(clear, 0, 0, 0).deviceBitmap, sixteen ? 0 : 1);
    g_SettingFlags2 = SF2_JAVASCRIPT;
    EXPECT_EQ(Decode(still, 0).deviceBitmap, 0);
}

TEST_F(GifTest, BackgroundDecoding) {
    Frame* f = g_TopFrame;
    f->backgroundColour = 0xC0C0C0;
    // 1 x 1: the frame's colour (entry 2 of the table is (2, 4, 6)).
    const std::string dot = Screen(1, 1, 2) + Descriptor(0, 0, 1, 1) + Literals(2, {2}) + ";";
    Decoded d = Decode(dot, 0, 1);
    EXPECT_EQ(d.pictures.size(), 1u);
    EXPECT_EQ(d.firstKind, BMK_MEMORY);
    EXPECT_EQ(+f->backgroundColour, 0x020406u);
    f->backgroundColour = 0xC0C0C0;
    // Any other size: the frame's background bitmap for painting.
    const std::string tile =
        Screen(2, 2, 2) + Descriptor(0, 0, 2, 2) + Literals(2, {1, 2, 3, 0}) + ";";
    const size_t heap = PageHeapBytes();
    ImageRef ref = {};
    ResponseRec r = {};
    r.data = (char*)tile.data();
    r.body = r.data;
    r.size = (int32_t)tile.size();
    ref.response = &r;
    PresSpace* ps = VuGetPresSpace(f->pageWindow);
    ImageFrame* first = ImgDecodeGif(ps, &ref, f, 1);
    VuReleasePresSpace(ps);
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(f->backgroundBitmap != nullptr);
    BmpInfoHeader info = {};
    info.length = sizeof info;
    EXPECT_TRUE(GfxQueryBitmapInfoHeader(f->backgroundBitmap, &info));
    EXPECT_EQ(info.width, 2);
    EXPECT_EQ(info.height, 2);
    EXPECT_EQ(+f->backgroundColour, 0xC0C0C0u);
    FreeFrames(first);
    GfxDeleteBitmap(f->backgroundBitmap);
    f->backgroundBitmap = nullptr;
    EXPECT_EQ(PageHeapBytes(), heap);
}

// ---- Damaged files ----

TEST_F(GifTest, NotAGifOrCutBeforeAPictureGivesNothing) {
    const std::string good = Screen(2, 1, 2) + Descriptor(0, 0, 2, 1) + Literals(2, {1, 2}) + ";";
    const std::string cases[] = {
        "",
        "GIF88a" + good.substr(6),
        "GIF8",
        good.substr(0, 12),     // screen descriptor cut
        good.substr(0, 20),     // global table cut
        Screen(2, 1, 2) + ";",  // no picture
        Screen(2, 1, 2) + Descriptor(0, 0, 2, 1).substr(0, 6),
        Screen(2, 1, 2) + Descriptor(0, 0, 2, 1, 3).substr(0, 15),              // local table cut
        Screen(2, 1, 2) + Descriptor(0, 0, 2, 1) + "\x0C" + SubBlocks("\x01"),  // code size 12
        Screen(2, 1, 2) + Descriptor(0, 0, 2, 1) + std::string("\0", 1) + SubBlocks("\x01"),
        Screen(2, 1, 2) + Descriptor(0, 0, 0, 1) + Literals(2, {}) + ";",  // no pixels
    };
    for (const std::string& c : cases) EXPECT_FALSE(Decode(c).any) << testing::PrintToString(c);
}

TEST_F(GifTest, AbsurdSizeIsRefused) {
    // 65535 x 65535 at 4 bits: rows of 32 KB, 2 GB in all.
    std::string f =
        Screen(65535, 65535, 4) + Descriptor(0, 0, 65535, 65535) + Literals(4, {1, 2, 3}) + ";";
    EXPECT_FALSE(Decode(f).any);
    // At 8 bits: rows of 64 KB, 4 GB in all.
    f = Screen(65535, 65535, 8) + Descriptor(0, 0, 65535, 65535) + Literals(8, {1, 2, 3}) + ";";
    EXPECT_FALSE(Decode(f).any);
    f = Screen(40000, 1, 8) + Descriptor(0, 0, 40000, 1) + Literals(8, {1, 2, 3}) + ";";
    EXPECT_FALSE(Decode(f).any);
    // A picture after a good one ends the list there.
    const std::string pic = Descriptor(0, 0, 2, 1) + Literals(2, {1, 2});
    f = Screen(2, 1, 2) + pic + Descriptor(0, 0, 65535, 65535) + Literals(2, {1}) + ";";
    EXPECT_EQ(Decode(f).pictures.size(), 1u);
}

TEST_F(GifTest, PixelsFitTheirDepth) {
    // A 16-colour picture coded with 8-bit codes: 200 and 16 store 0 and
    // leave their neighbours' nibbles alone.
    const std::string f =
        Screen(5, 1, 4) + Descriptor(0, 0, 5, 1) + Literals(8, {15, 200, 15, 16, 9}) + ";";
    const Decoded d = Decode(f);
    ASSERT_EQ(d.pictures.size(), 1u);
    EXPECT_EQ(d.pictures[0].bits, 4);
    EXPECT_EQ(d.pictures[0].pixels, (std::vector<uint8_t>{15, 0, 15, 0, 9}));
    // A 2-colour picture with 4-colour codes: index 2 and 3 store 0.
    const Decoded e =
        Decode(Screen(4, 1, 1) + Descriptor(0, 0, 4, 1) + Literals(2, {1, 2, 3, 1}) + ";");
    ASSERT_EQ(e.pictures.size(), 1u);
    EXPECT_EQ(e.pictures[0].pixels, (std::vector<uint8_t>{1, 0, 0, 1}));
}

TEST_F(GifTest, CodeBeyondTheNextFreeEndsThePicture) {
    // Code size 2: clear 4, end 5, first free 6. After 1, 2 the table holds
    // 6 = (1, 2) and the next free is 7: 7 is the repeat case, 8 is beyond.
    const std::string head = Screen(8, 1, 2) + Descriptor(0, 0, 8, 1);
    Decoded d = Decode(head + Codes(2, {{4, 3}, {1, 3}, {2, 3}, {7, 3}, {5, 4}}) + ";");
    ASSERT_EQ(d.pictures.size(), 1u);
    // 7 = 2 + first of 2: (2, 2).
    EXPECT_EQ(d.pictures[0].pixels, (std::vector<uint8_t>{1, 2, 2, 2, 0, 0, 0, 0}));
    d = Decode(head + Codes(2, {{4, 3}, {1, 3}, {2, 3}, {6, 3}, {10, 4}, {1, 4}, {5, 4}}) + ";");
    ASSERT_EQ(d.pictures.size(), 1u);
    EXPECT_EQ(d.pictures[0].pixels, (std::vector<uint8_t>{1, 2, 1, 2, 0, 0, 0, 0}));
    // The rows so far are kept and the next picture still reads.
    const std::string pic = Descriptor(0, 0, 2, 1) + Literals(2, {3, 3});
    d = Decode(Screen(8, 1, 2) + pic + Descriptor(0, 0, 8, 1) +
               Codes(2, {{4, 3}, {1, 3}, {7, 3}, {2, 3}, {5, 3}}) + pic + ";");
    ASSERT_EQ(d.pictures.size(), 3u);
    EXPECT_EQ(d.pictures[1].pixels, (std::vector<uint8_t>{1, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(d.pictures[2].pixels, (std::vector<uint8_t>{3, 3}));
}

TEST_F(GifTest, FirstCodeAfterAClearMustBeALiteral) {
    // Code size 3: clear 8, end 9. After the clear, 10 (the next free code)
    // is not a literal: the picture ends, nothing stored.
    const std::string head = Screen(4, 1, 4) + Descriptor(0, 0, 4, 1);
    Decoded d = Decode(head + Codes(3, {{8, 4}, {10, 4}, {3, 4}, {3, 4}, {9, 4}}) + ";");
    ASSERT_EQ(d.pictures.size(), 1u);
    EXPECT_EQ(d.pictures[0].pixels, (std::vector<uint8_t>(4, 0)));
    // The same after a clear in the middle.
    d = Decode(head + Codes(3, {{8, 4}, {6, 4}, {8, 4}, {11, 4}, {3, 4}, {9, 4}}) + ";");
    ASSERT_EQ(d.pictures.size(), 1u);
    EXPECT_EQ(d.pictures[0].pixels, (std::vector<uint8_t>{6, 0, 0, 0}));
    // The data may begin without a clear: a literal first.
    d = Decode(head + Codes(3, {{6, 4}, {5, 4}, {9, 4}}) + ";");
    ASSERT_EQ(d.pictures.size(), 1u);
    EXPECT_EQ(d.pictures[0].pixels, (std::vector<uint8_t>{6, 5, 0, 0}));
}

TEST_F(GifTest, ExtensionsReadByTheirSizeBytes) {
    const std::string pic = Descriptor(0, 0, 3, 1) + Literals(2, {1, 2, 3}) + ";";
    const std::vector<uint8_t> want = {1, 2, 3};
    g_TopFrame->backgroundColour = 0xC0C0C0;
    struct Case {
        const char* name;
        std::string blocks;
        int delay, transparent;
    } cases[] = {
        // A control of 6 bytes whose extra bytes look like a descriptor
        // and a trailer.
        {"long control", std::string("\x21\xF9\x06\x01\xFA\x00\x02,;\x00", 10), 25, 2},
        // A short control: not understood, skipped.
        {"short control", std::string("\x21\xF9\x02\x01\xFA\x00", 6), 1, -1},
        // A control followed by a second sub-block.
        {"control with more", Control(50, 3).substr(0, 7) + std::string("\x02,;\x00", 4), 5, 3},
        // An application block of 255 bytes, then its sub-blocks.
        {"long application",
         "\x21\xFF\xFF" + std::string(255, ',') + SubBlocks(std::string(300, ';')), 1, -1},
        // A loop block whose sub-block is longer than the count.
        {"long loop", std::string("\x21\xFF\x0BNETSCAPE2.0\x06\x01\x04\x00,,;\x00", 22), 1, -1},
        // A loop block with a sub-block of another kind.
        {"other loop", std::string("\x21\xFF\x0BNETSCAPE2.0\x03\x02\x04\x00\x00", 19), 1, -1},
        // Comments and unknown labels skipped by their sub-blocks.
        {"comment", "\x21\xFE" + SubBlocks(",;,;") + "\x21\x01" + SubBlocks(std::string(20, ',')),
         1, -1},
    };
    for (const Case& c : cases) {
        const Decoded d = Decode(Screen(3, 1, 2) + c.blocks + pic);
        ASSERT_EQ(d.pictures.size(), 1u) << c.name;
        EXPECT_EQ(d.pictures[0].pixels, want) << c.name;
        EXPECT_EQ(d.pictures[0].delay, c.delay) << c.name;
        const int position = c.transparent < 0 ? -1 : c.transparent - 1;
        EXPECT_EQ(d.pictures[0].transparent, position) << c.name;
    }
    EXPECT_EQ(Decode(Screen(3, 1, 2) + cases[4].blocks + pic).loopCount, 4);
    // Blocks cut in the middle: nothing.
    for (const Case& c : cases)
        for (size_t n = 1; n < c.blocks.size(); n++)
            EXPECT_FALSE(Decode(Screen(3, 1, 2) + c.blocks.substr(0, n)).any) << c.name << n;
}

}  // namespace
