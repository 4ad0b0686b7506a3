// Screen updates through the host on loopback and the page window's timers:
// every command, every run-length token, commands cut anywhere between two
// batches, rectangles at and past the screen's edges, unknown commands, the
// repaint of the changed part and the bound on bytes held for a command
// that never ends. The expected screens come from a model of the host's
// screen kept by the test, and the commands from encoders written from the
// wire's description (not from the decoder).
#include <algorithm>
#include <functional>

#include "br_stub.h"
#include "doc_layout.h"
#include "doc_page.h"
#include "gfx_bitmap.h"
#include "gfx_draw.h"
#include "rdv_fixture.h"
#include "vu_paint.h"

const int g_StubDialUp = 0;

namespace {

// The palette index of each 8-bit colour, the 4-bit and 2-bit colours, and
// the colours of a command 15 repeat run, as the wire's tables give them.
const uint8_t kEightBit[256] = {
    0,   32,  64,  224, 192, 160, 4,   36,  68,  228, 196, 164, 12,  44,  76,  236, 204, 172, 16,
    48,  80,  240, 208, 176, 24,  56,  88,  248, 216, 184, 20,  52,  84,  244, 212, 180, 1,   33,
    65,  225, 193, 161, 5,   131, 69,  229, 197, 165, 13,  45,  77,  237, 205, 173, 17,  49,  81,
    241, 209, 177, 25,  57,  89,  249, 217, 185, 21,  53,  85,  245, 213, 181, 1,   33,  65,  225,
    193, 161, 5,   37,  69,  229, 197, 165, 13,  45,  124, 237, 205, 173, 17,  49,  81,  241, 209,
    177, 25,  57,  89,  249, 217, 185, 21,  53,  85,  245, 213, 181, 3,   35,  67,  227, 195, 163,
    7,   39,  71,  231, 199, 167, 15,  47,  79,  239, 207, 175, 19,  51,  83,  127, 211, 179, 27,
    59,  91,  251, 219, 187, 23,  55,  87,  247, 215, 183, 3,   35,  67,  227, 195, 163, 7,   39,
    71,  231, 199, 167, 15,  47,  79,  239, 207, 175, 19,  51,  83,  243, 211, 179, 27,  59,  91,
    251, 137, 187, 23,  55,  87,  247, 215, 183, 2,   34,  66,  226, 194, 162, 6,   38,  70,  230,
    198, 166, 14,  46,  78,  238, 206, 174, 18,  50,  82,  242, 210, 178, 26,  58,  90,  250, 218,
    186, 22,  54,  86,  246, 214, 255, 0,   1,   1,   1,   1,   1,   1,   1,   1,   1,   3,   3,
    3,   3,   3,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,
    1,   1,   10,  12,  12,  12,  12,  12,  12,
};
const uint8_t kFourBit[16] = {0, 3, 16, 19, 96, 99, 144, 136, 128, 2, 20, 22, 160, 162, 180, 255};
const uint8_t kTwoBit[4] = {0, 128, 136, 255};
const uint8_t kRunColour15[16] = {0,   128, 136, 255, 0,  32,  64,  224,
                                  192, 160, 4,   36,  68, 228, 196, 164};

// The host's screen as palette indices, rows top first.
struct Screen {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
    Screen(int w, int h) : width(w), height(h), pixels((size_t)w * h, 0) {}
    uint8_t& At(int x, int y) { return pixels[(size_t)y * width + x]; }
    // The first n pixels of a rectangle, row after row, from colour(i).
    void Rect(int x, int y, int w, int h, const std::function<uint8_t(long)>& colour, long n = -1) {
        const long all = (long)w * h;
        if (n < 0 || n > all) n = all;
        for (long i = 0; i < n; ++i) At(x + (int)(i % w), y + (int)(i / w)) = colour(i);
    }
};

// ---- Commands, byte by byte as the wire gives them ----
// Commands in a row; the model draws them in this order too.
std::string Join(std::initializer_list<std::string> parts) {
    std::string s;
    for (const std::string& p : parts) s += p;
    return s;
}
std::string Bytes(std::initializer_list<int> b) {
    std::string s;
    for (int v : b) s += (char)(uint8_t)v;
    return s;
}
// A point or a size: low bytes, then the high nibbles (y's above x's).
std::string Pack(int x, int y) { return Bytes({x & 0xFF, y & 0xFF, (y >> 8) << 4 | x >> 8}); }
std::string Head(int command, int x, int y, int w, int h) {
    return (char)command + Pack(x, y) + Pack(w, h);
}

std::string Pixel4(Screen& s, int x, int y, int c) {
    s.At(x, y) = kFourBit[c];
    return (char)(c << 4 | 2) + Pack(x, y);
}
std::string Fill4(Screen& s, int x, int y, int w, int h, int c) {
    s.Rect(x, y, w, h, [&](long) { return kFourBit[c]; });
    return Head(c << 4 | 3, x, y, w, h);
}
std::string Raw8(Screen& s, int x, int y, int w, int h, const std::function<int(long)>& v) {
    std::string b = Head(4, x, y, w, h);
    for (long i = 0; i < (long)w * h; ++i) b += (char)v(i);
    s.Rect(x, y, w, h, [&](long i) { return kEightBit[v(i)]; });
    return b;
}
std::string Pixel8(Screen& s, int x, int y, int v) {
    s.At(x, y) = kEightBit[v];
    return (char)6 + Pack(x, y) + (char)v;
}
std::string Fill8(Screen& s, int x, int y, int w, int h, int v) {
    s.Rect(x, y, w, h, [&](long) { return kEightBit[v]; });
    return Head(7, x, y, w, h) + (char)v;
}
// One bit a pixel, least significant bit first, running on across rows.
std::string Bits(long n, const std::function<bool(long)>& bit) {
    std::string b((size_t)(n + 7) / 8, '\0');
    for (long i = 0; i < n; ++i)
        if (bit(i)) b[(size_t)i / 8] |= (char)(1 << (i % 8));
    return b;
}
std::string Bits8(Screen& s, int x, int y, int w, int h, int one, int zero,
                  const std::function<bool(long)>& bit) {
    s.Rect(x, y, w, h, [&](long i) { return kEightBit[bit(i) ? one : zero]; });
    return Head(8, x, y, w, h) + (char)one + (char)zero + Bits((long)w * h, bit);
}
std::string Bits4(Screen& s, int x, int y, int w, int h, int one, int zero,
                  const std::function<bool(long)>& bit) {
    s.Rect(x, y, w, h, [&](long i) { return kFourBit[bit(i) ? one : zero]; });
    // The 0 bits' colour is the low nibble of byte 7: a high nibble there
    // must not count.
    return Head(one << 4 | 10, x, y, w, h) + (char)(0xA0 | zero) + Bits((long)w * h, bit);
}
// Two pixels a byte, low nibble first; every row starts a new byte.
std::string Nibbles4(Screen& s, int x, int y, int w, int h, const std::function<int(long)>& c) {
    std::string b = Head(12, x, y, w, h);
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; col += 2) {
            const int low = c((long)row * w + col);
            const int high = col + 1 < w ? c((long)row * w + col + 1) : 0xF;
            b += (char)(high << 4 | low);
        }
    s.Rect(x, y, w, h, [&](long i) { return kFourBit[c(i)]; });
    return b;
}

// ---- Run-length coding (commands 14 and 15), from the token table ----
struct Coder {
    std::vector<int> nibbles;
    int half = -1;  // a 2-bit value waiting for its partner
    void Flush() {
        if (half >= 0) nibbles.push_back(half);
        half = -1;
    }
    // A token's value: a 2-bit half not yet paired is dropped with it.
    void N(int n) {
        Flush();
        nibbles.push_back(n & 15);
    }
    void Pair(int p) {
        if (half < 0) {
            half = p;
        } else {
            nibbles.push_back(half | p << 2);
            half = -1;
        }
    }
    std::string Data() {
        Flush();
        std::string b;
        for (size_t i = 0; i < nibbles.size(); i += 2)
            b += (char)(nibbles[i] | (i + 1 < nibbles.size() ? nibbles[i + 1] << 4 : 0));
        return b;
    }
};

// The token forms, each with its first count and its number of counts.
enum Form {
    kLit1,
    kRep5,
    kLit9,
    kRep9,
    kLit25,
    kRep25,
    kLit89,
    kRep89,
    kRep345,
    kLit1113,
    kRep4441,
    kLit5209,
    kRep20825,
    kLit21593,
    kLit87129,
    kRep282969,
    kForms
};
struct FormRow {
    const char* name;
    bool literal;
    long first, counts;
};
const FormRow kFormRows[kForms] = {
    {"odd N", true, 1, 8},
    {"2, 6, 10, 14", false, 5, 4},
    {"4", true, 9, 16},
    {"8", false, 9, 16},
    {"0, u & 3 = 1", true, 25, 64},
    {"0, u & 3 = 2", false, 25, 64},
    {"0, u & 3 = 3", true, 89, 1024},
    {"0, 4", false, 89, 256},
    {"0, 8", false, 345, 4096},
    {"0, 12", true, 1113, 4096},
    {"0, 0, w & 3 = 1", false, 4441, 16384},
    {"0, 0, w & 3 = 2", true, 5209, 16384},
    {"0, 0, w & 3 = 3", false, 20825, 16384},
    {"0, 0, 4", true, 21593, 65536},
    {"0, 0, 8", true, 87129, 65536},
    {"0, 0, 12", false, 282969, 65536},
};

// A token of the form for count pixels: its leading values; the caller adds
// the literal's values or the repeat's colour.
void Token(Coder& c, Form f, long count) {
    const long v = count - kFormRows[f].first;
    auto digits = [&](long x, int n) {
        for (int i = 0; i < n; ++i) c.N((int)(x >> (4 * i)));
    };
    switch (f) {
        case kLit1: c.N((int)(2 * v + 1)); break;
        case kRep5: c.N((int)(v << 2 | 2)); break;
        case kLit9: c.N(4), c.N((int)v); break;
        case kRep9: c.N(8), c.N((int)v); break;
        case kLit25:
        case kRep25:
            c.N(0), c.N((int)((v & 3) << 2 | (f == kLit25 ? 1 : 2))), c.N((int)(v >> 2));
            break;
        case kLit89: c.N(0), c.N((int)((v & 3) << 2 | 3)), digits(v >> 2, 2); break;
        case kRep89: c.N(0), c.N(4), digits(v, 2); break;
        case kRep345: c.N(0), c.N(8), digits(v, 3); break;
        case kLit1113: c.N(0), c.N(12), digits(v, 3); break;
        case kRep4441:
        case kLit5209:
        case kRep20825: {
            const int low = f == kRep4441 ? 1 : f == kLit5209 ? 2 : 3;
            c.N(0), c.N(0), c.N((int)((v & 3) << 2 | low)), digits(v >> 2, 3);
            break;
        }
        case kLit21593: c.N(0), c.N(0), c.N(4), digits(v, 4); break;
        case kLit87129: c.N(0), c.N(0), c.N(8), digits(v, 4); break;
        case kRep282969: c.N(0), c.N(0), c.N(12), digits(v, 4); break;
        default: break;
    }
}

// A literal's values and a repeat's colour, for the two commands.
int LiteralValue(bool twoBit, long i) {
    return twoBit ? (int)(i * 3 + 1) % 4 : (int)(i * 7 + 3) % 16;
}
uint8_t LiteralColour(bool twoBit, long i) {
    return twoBit ? kTwoBit[LiteralValue(true, i)] : kFourBit[LiteralValue(false, i)];
}
uint8_t RunColour(bool twoBit, int k) { return twoBit ? kRunColour15[k] : kFourBit[k]; }

// One run of count pixels in the form into a rectangle at (0, 0) of the
// screen that holds it (or all of the screen), ended by token 12 when the
// rectangle is larger; then a pixel of command 2, which must start on the
// byte after the coded data (none for a marker of -1).
std::string RunCommand(Screen& s, bool twoBit, Form f, long count, int k, int marker) {
    const int w = (int)std::min<long>(count, s.width);
    const int h = (int)std::min<long>((count + w - 1) / w, s.height);
    Coder c;
    Token(c, f, count);
    if (kFormRows[f].literal) {
        for (long i = 0; i < count; ++i)
            twoBit ? c.Pair(LiteralValue(true, i)) : c.N(LiteralValue(false, i));
        s.Rect(
            0, 0, w, h, [&](long i) { return LiteralColour(twoBit, i); }, count);
    } else {
        c.N(k);
        s.Rect(
            0, 0, w, h, [&](long) { return RunColour(twoBit, k); }, count);
    }
    if (count < (long)w * h) c.N(12);
    std::string b = Head(twoBit ? 15 : 14, 0, 0, w, h) + c.Data();
    if (marker >= 0) b += Pixel4(s, s.width - 1, s.height - 1, marker);
    return b;
}

// ---- The viewer's frame buffer against the model ----
::testing::AssertionResult Shows(const ViewerElement* v, const Screen& s) {
    if (!v || !v->frameBuffer) return ::testing::AssertionFailure() << "no frame buffer";
    if (v->screenWidth != s.width || v->screenHeight != s.height)
        return ::testing::AssertionFailure()
               << "screen " << v->screenWidth << " x " << v->screenHeight;
    const uint32_t row = RdvRowLength(s.width);
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            const uint8_t got = v->frameBuffer[(size_t)(s.height - 1 - y) * row + x];
            const uint8_t want = s.pixels[(size_t)y * s.width + x];
            if (got != want)
                return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is "
                                                     << (int)got << ", not " << (int)want;
        }
    return ::testing::AssertionSuccess();
}

struct DecodeTest : RdvTest {
    // Connects a viewer to a host of the size that sends the batches, one
    // on each update request, and checks the screen after each against the
    // model's state after it.
    void Play(int width, int height, const std::vector<std::string>& batches,
              const std::vector<Screen>& after) {
        RdvScenario s;
        s.width = width;
        s.height = height;
        s.updates = batches;
        Scenario(s);
        Navigate(ViewerPage());
        ViewerElement* v = Viewer();
        ASSERT_NE(v, nullptr);
        ASSERT_TRUE(DocViewerActive(g_TopFrame));
        for (size_t i = 0; i < batches.size(); ++i) {
            // The connection's set-up asked for the first batch.
            ASSERT_TRUE(i ? Update((int)i + 1) : Show(1)) << "batch " << i;
            ASSERT_TRUE(DocViewerActive(g_TopFrame)) << "batch " << i;
            ASSERT_TRUE(Shows(v, after[i])) << "batch " << i;
            ASSERT_EQ(+v->pendingLength, 0) << "batch " << i;
        }
        EXPECT_TRUE(boxes.empty());
    }
};

TEST_F(DecodeTest, EveryCommandDrawsWhatTheHostDrew) {
    // Wider and higher than 256, so that points and sizes need their high
    // nibbles; the rectangles touch every edge.
    const int W = 300, H = 272;
    Screen s(W, H);
    std::vector<std::string> batches;
    std::vector<Screen> after;
    auto add = [&](const std::string& b) {
        batches.push_back(b);
        after.push_back(s);
    };
    // 0x52 0x10 0x20 0x00: colour 5 (index 99) at (16, 32).
    s.At(16, 32) = 99;
    add(Bytes({0x52, 0x10, 0x20, 0x00}));
    add(Fill4(s, 0, 0, W, H, 9));
    add(Join({Pixel4(s, 0, 0, 15), Pixel4(s, W - 1, H - 1, 1), Pixel4(s, 257, 270, 14)}));
    // Empty rectangles change nothing, at the far corner too.
    add(Join({Fill4(s, 10, 10, 0, 5, 3), Fill4(s, 10, 10, 5, 0, 3), Fill4(s, W, H, 0, 0, 3)}));
    add(Fill4(s, W - 40, H - 20, 40, 20, 12));
    add(Raw8(s, 3, 4, 3, 2, [](long i) { return (int)(i * 41 + 7) % 256; }));
    // Every 8-bit colour, in a square at the right edge.
    add(Raw8(s, W - 16, 260 - 16, 16, 16, [](long i) { return (int)i; }));
    add(Join({Pixel8(s, W - 1, 0, 43), Pixel8(s, 0, H - 1, 215), Pixel8(s, 280, 259, 249)}));
    add(Join({Fill8(s, 0, 256, W, 16, 129), Fill8(s, 100, 0, 1, H, 172)}));
    // 27 bits: not a whole number of bytes, running across rows.
    add(Bits8(s, 1, 1, 9, 3, 200, 7, [](long i) { return (i * 5 + i / 3) % 3 == 0; }));
    add(Bits8(s, 0, 100, W, 2, 255, 250, [](long i) { return i % 7 < 3; }));
    add(Bits4(s, 5, 20, 13, 1, 14, 9, [](long i) { return i % 2 == 0; }));
    add(Bits4(s, W - 9, H - 3, 9, 3, 6, 0, [](long i) { return i % 5 == 1; }));
    // Odd widths: each row starts with a new byte.
    add(Nibbles4(s, 10, 10, 5, 3, [](long i) { return (int)(i * 3 + 1) % 16; }));
    add(Nibbles4(s, 256, 257, 4, 2, [](long i) { return (int)(15 - i); }));
    add(Nibbles4(s, W - 1, 0, 1, H, [](long i) { return (int)i % 16; }));
    // A 2 x 2 rectangle coded as the nibbles 2, 5: five pixels of colour 5,
    // the fifth dropped.
    s.Rect(40, 50, 2, 2, [](long) { return kFourBit[5]; });
    add(Head(14, 40, 50, 2, 2) + Bytes({0x52}) + Pixel4(s, 41, 52, 13));
    // Several commands in one batch.
    add(Join({Fill4(s, 60, 60, 20, 20, 4),
              Raw8(s, 62, 62, 2, 2, [](long i) { return (int)i + 40; }), Pixel8(s, 79, 79, 1)}));
    // The first batch's screen holds index 99 at (16, 32) as set above, not
    // through the colour table.
    Play(W, H, batches, after);
}

TEST_F(DecodeTest, EveryRunLengthToken) {
    // Runs longer than the screen write no pixel past the rectangle.
    const int W = 640, H = 480;
    Screen s(W, H);
    std::vector<std::string> batches;
    std::vector<Screen> after;
    int k = 0;
    for (bool twoBit : {false, true})
        for (int f = 0; f < kForms; ++f) {
            const FormRow& row = kFormRows[f];
            // The first and last counts, and one whose digits all differ.
            for (long count :
                 {row.first, row.first + row.counts - 1, row.first + 0x1234567 % row.counts}) {
                batches.push_back(RunCommand(s, twoBit, (Form)f, count, k % 16, k % 16));
                after.push_back(s);
                ++k;
            }
        }
    // Empty tokens (0, 0, 0) between runs, and half a nibble dropped by the
    // token after it (command 15).
    for (bool twoBit : {false, true}) {
        Coder c;
        c.N(0), c.N(0), c.N(0);
        c.N(5);  // a literal of three
        for (int i = 0; i < 3; ++i) twoBit ? c.Pair(i + 1) : c.N(i + 1);
        c.N(0), c.N(0), c.N(0);
        c.N(2), c.N(9);  // five of colour 9
        c.N(1);          // a literal of one
        twoBit ? c.Pair(2) : c.N(2);
        s.Rect(0, 0, 9, 1, [&](long i) {
            if (i < 3) return twoBit ? kTwoBit[i + 1] : kFourBit[i + 1];
            if (i < 8) return RunColour(twoBit, 9);
            return twoBit ? kTwoBit[2] : kFourBit[2];
        });
        batches.push_back(Head(twoBit ? 15 : 14, 0, 0, 9, 1) + c.Data() + Pixel4(s, 5, 5, 6));
        after.push_back(s);
    }
    Play(W, H, batches, after);
}

// A batch of every command, cut after each of its bytes: the first piece
// comes in one update, the rest in the next, and the screen is the same as
// from the whole batch. Each cut starts on a screen filled anew.
std::vector<std::string> EveryCommand(Screen& s) {
    return {Pixel4(s, 3, 4, 7),
            Fill4(s, 2, 2, 5, 4, 11),
            Raw8(s, 10, 3, 3, 3, [](long i) { return (int)i * 29; }),
            Pixel8(s, 40, 40, 86),
            Fill8(s, 20, 20, 4, 2, 231),
            Bits8(s, 30, 1, 5, 3, 17, 230, [](long i) { return i % 3 == 0; }),
            Bits4(s, 30, 10, 6, 2, 3, 12, [](long i) { return i % 4 < 2; }),
            Nibbles4(s, 50, 5, 3, 2, [](long i) { return (int)i + 2; }),
            RunCommand(s, false, kLit25, 30, 0, -1),
            Pixel4(s, 63, 47, 8),
            RunCommand(s, true, kRep9, 20, 13, -1),
            Pixel4(s, 0, 47, 10)};
}

TEST_F(DecodeTest, ACommandCutAnywhereIsDrawnWhole) {
    const int W = 64, H = 48;
    Screen scratch(W, H);
    const std::vector<std::string> commands = EveryCommand(scratch);
    std::string all;
    std::vector<size_t> starts;  // where each command begins
    for (const std::string& c : commands) {
        starts.push_back(all.size());
        all += c;
    }
    std::vector<std::string> batches;
    std::vector<Screen> after;
    for (size_t cut = 1; cut < all.size(); ++cut) {
        Screen whole(W, H);
        const std::string fill = Fill4(whole, 0, 0, W, H, (int)cut % 16);
        EveryCommand(whole);
        batches.push_back(fill + all.substr(0, cut));
        batches.push_back(all.substr(cut));
        after.push_back(whole);
    }
    RdvScenario sc;
    sc.width = W;
    sc.height = H;
    sc.updates = batches;
    Scenario(sc);
    Navigate(ViewerPage());
    ViewerElement* v = Viewer();
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(DocViewerActive(g_TopFrame));
    for (size_t i = 0; i < batches.size(); ++i) {
        const size_t cut = i / 2 + 1;
        ASSERT_TRUE(i ? Update((int)i + 1) : Show(1)) << "cut after byte " << cut;
        ASSERT_TRUE(DocViewerActive(g_TopFrame)) << "cut after byte " << cut;
        if (i % 2) {
            ASSERT_TRUE(Shows(v, after[i / 2])) << "cut after byte " << cut;
            ASSERT_EQ(+v->pendingLength, 0) << "cut after byte " << cut;
        } else {
            // The command cut waits whole; one that was complete does not.
            const size_t begun = *(std::upper_bound(starts.begin(), starts.end(), cut) - 1);
            ASSERT_EQ(+v->pendingLength, (int32_t)(cut - begun)) << "cut after byte " << cut;
        }
    }
}

TEST_F(DecodeTest, PixelDataSplitAcrossTwoReceivesIsDrawnAfterTheSecond) {
    Screen s(40, 30);
    const std::string command = Raw8(s, 5, 6, 10, 8, [](long i) { return (int)(i * 13) % 256; });
    const std::string first = command.substr(0, 7 + 37), second = command.substr(7 + 37);
    RdvScenario sc;
    sc.width = 40;
    sc.height = 30;
    sc.updates = {first, second};
    Scenario(sc);
    Navigate(ViewerPage());
    ViewerElement* v = Viewer();
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(Show(1));
    // Nothing of it yet: the screen is as it started.
    EXPECT_TRUE(Shows(v, Screen(40, 30)));
    EXPECT_EQ(+v->pendingLength, (int32_t)first.size());
    ASSERT_TRUE(Update(2));
    EXPECT_TRUE(Shows(v, s));
    EXPECT_EQ(+v->pendingLength, 0);
}

}  // namespace

namespace {

// The screen bitmap the page paints, which stays after the end: its pixels
// against the model.
::testing::AssertionResult BitmapShows(const ViewerElement* v, const Screen& s) {
    const BitmapRec* bm = v ? v->bitmap : nullptr;
    if (!bm || !bm->bits) return ::testing::AssertionFailure() << "no screen bitmap";
    if (bm->info.width != s.width || bm->info.height != s.height || bm->info.bit_count != 8)
        return ::testing::AssertionFailure() << "bitmap " << bm->info.width << " x "
                                             << bm->info.height << " of " << bm->info.bit_count;
    const uint32_t row = GfxRowBytes(s.width, 8);
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            const uint8_t got = bm->bits[(size_t)(s.height - 1 - y) * row + x];
            const uint8_t want = s.pixels[(size_t)y * s.width + x];
            if (got != want)
                return ::testing::AssertionFailure()
                       << "bitmap pixel (" << x << ", " << y << ") is " << (int)got << ", not "
                       << (int)want;
        }
    return ::testing::AssertionSuccess();
}

// Only the smallest rectangle holding every changed pixel is painted again:
// the element is painted over, an update changes two places, and the page
// window shows the new screen inside their union and the paint outside.
TEST_F(DecodeTest, OnlyTheChangedUnionIsRepainted) {
    const int W = 60, H = 40;
    Screen s(W, H);
    const std::string first = Fill4(s, 0, 0, W, H, 12);
    Screen second = s;
    const std::string update = Join({Fill4(second, 10, 5, 7, 3, 1), Pixel8(second, 40, 30, 2)});
    RdvScenario sc;
    sc.width = W;
    sc.height = H;
    sc.updates = {first, update};
    Scenario(sc);
    Navigate(ViewerPage());
    ViewerElement* viewer = Viewer();
    ASSERT_NE(viewer, nullptr);
    ASSERT_TRUE(Show(1));
    Frame* f = g_TopFrame;
    const Rect at = LayoutElementRect(viewer, f);
    ASSERT_EQ(at.right - at.left, W);
    ASSERT_EQ(at.top - at.bottom, H);
    // Painted over without telling the window.
    PresSpace* ps = VuGetPresSpace(f->pageWindow);
    ASSERT_NE(ps, nullptr);
    GfxFillRect(ps, &at, 15);
    VuReleasePresSpace(ps);
    int w = 0, h = 0;
    const std::vector<uint32_t> painted = v.Shot(f->pageWindow, &w, &h);
    ASSERT_TRUE(Update(2));
    ASSERT_TRUE(Shows(viewer, second));
    const std::vector<uint32_t> shown = v.Shot(f->pageWindow, &w, &h);
    VuInvalidateWindow(f->pageWindow);
    v.s.Drain();
    const std::vector<uint32_t> whole = v.Shot(f->pageWindow, &w, &h);
    // Screen x 10 to 40, y 5 to 30.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const size_t i = (size_t)(h - at.top + y) * w + at.left + x;
            ASSERT_NE(whole[i], painted[i]) << "the paint must differ from the screen";
            const bool inside = x >= 10 && x <= 40 && y >= 5 && y <= 30;
            ASSERT_EQ(shown[i], inside ? whole[i] : painted[i]) << x << ", " << y;
        }
}

}  // namespace

namespace {

// A batch that ends the connection: what it draws first (into the model),
// then the command that ends it; a pixel after that is never drawn.
struct EndCase {
    const char* name;
    std::function<std::string(Screen&)> drawn;
    std::function<std::string()> ending;
};

// Run-length data for 25 pixels of one colour.
std::string Runs25() {
    Coder c;
    Token(c, kRep25, 25);
    c.N(7);
    return c.Data();
}

const int kW = 50, kH = 40;
std::vector<EndCase> EndCases() {
    auto none = [](Screen&) { return std::string(); };
    auto fill = [](Screen& s) { return Fill4(s, 0, 0, kW, kH, 4); };
    return {
        {"Pixel4Right", [](Screen& s) { return Pixel4(s, kW - 1, kH - 1, 3); },
         [] { return (char)0x32 + Pack(kW, 0); }},
        {"Pixel4Below", fill, [] { return (char)0x32 + Pack(0, kH); }},
        {"Fill4Right", [](Screen& s) { return Fill4(s, 40, 30, 10, 10, 5); },
         [] { return Head(0x53, 41, 30, 10, 10); }},
        {"Fill4Below", fill, [] { return Head(0x53, 40, 31, 10, 10); }},
        {"Raw8Right",
         [](Screen& s) { return Raw8(s, 45, 35, 5, 5, [](long i) { return (int)i * 9; }); },
         [] { return Head(4, 46, 35, 5, 5) + std::string(25, '\x11'); }},
        {"Raw8Below", fill, [] { return Head(4, 45, 36, 5, 5) + std::string(25, '\x11'); }},
        {"Pixel8Right", [](Screen& s) { return Pixel8(s, kW - 1, 0, 100); },
         [] { return (char)6 + Pack(kW, 39) + '\x05'; }},
        {"Pixel8Below", fill, [] { return (char)6 + Pack(49, kH) + '\x05'; }},
        {"Fill8Right", [](Screen& s) { return Fill8(s, 0, 0, kW, kH, 30); },
         [] { return Head(7, 0, 0, kW + 1, kH) + '\x05'; }},
        {"Fill8Below", fill, [] { return Head(7, 0, 0, kW, kH + 1) + '\x05'; }},
        {"Bits8Right",
         [](Screen& s) { return Bits8(s, 42, 32, 8, 8, 1, 2, [](long i) { return i % 3 == 0; }); },
         [] { return Head(8, 43, 32, 8, 8) + std::string(10, '\x55'); }},
        {"Bits8Below", fill, [] { return Head(8, 42, 33, 8, 8) + std::string(10, '\x55'); }},
        {"Bits4Right",
         [](Screen& s) { return Bits4(s, 0, 39, 50, 1, 2, 3, [](long i) { return i % 2 == 1; }); },
         [] { return Head(0x2A, 1, 39, 50, 1) + std::string(8, '\x33'); }},
        {"Bits4Below", fill, [] { return Head(0x2A, 0, 39, 50, 2) + std::string(14, '\x33'); }},
        {"Nibbles4Right",
         [](Screen& s) { return Nibbles4(s, 47, 0, 3, 40, [](long i) { return (int)i % 16; }); },
         [] { return Head(12, 48, 0, 3, 40) + std::string(80, '\x21'); }},
        {"Nibbles4Below", fill, [] { return Head(12, 47, 1, 3, 40) + std::string(80, '\x21'); }},
        {"Runs14Right", fill, [] { return Head(14, 46, 35, 5, 5) + Runs25(); }},
        {"Runs14Below", fill, [] { return Head(14, 45, 36, 5, 5) + Runs25(); }},
        {"Runs15Right", fill, [] { return Head(15, 46, 35, 5, 5) + Runs25(); }},
        {"Runs15Below", fill, [] { return Head(15, 45, 36, 5, 5) + Runs25(); }},
        // The largest sizes the wire can give, from the far corner too.
        {"LargestFill", fill, [] { return Head(0x13, 0, 0, 4095, 4095); }},
        {"LargestFromFarCorner", fill, [] { return Head(7, 4095, 4095, 4095, 4095) + '\x01'; }},
        {"LargestRaw", fill, [] { return Head(4, 0, 0, 4095, 4095) + std::string(100, '\1'); }},
        // Numbers the viewer does not know.
        {"Command0", fill, [] { return Head(0x10, 0, 0, 1, 1) + '\0'; }},
        {"Command1", fill, [] { return Head(0x21, 0, 0, 1, 1) + '\0'; }},
        {"Command5", fill, [] { return Head(0x35, 0, 0, 1, 1) + '\0'; }},
        {"Command9", fill, [] { return Head(0x49, 0, 0, 1, 1) + '\0'; }},
        {"Command11", fill, [] { return Head(0x5B, 0, 0, 1, 1) + '\0'; }},
        {"Command13", none, [] { return Head(0x6D, 0, 0, 1, 1) + '\0'; }},
    };
}

struct EndTest : RdvTest, ::testing::WithParamInterface<EndCase> {};

// The connection ends with text 146 under 147; the host sees the disconnect
// byte; what was drawn before stays on the screen bitmap; nothing of the
// connection is left.
TEST_P(EndTest, ACommandOutsideTheScreenOrUnknownEndsTheConnection) {
    Screen s(kW, kH);
    std::string batch = GetParam().drawn(s);
    batch += GetParam().ending();
    Screen never = s;
    batch += Pixel4(never, 0, 0, 15);
    RdvScenario sc;
    sc.width = kW;
    sc.height = kH;
    sc.updates = {batch};
    Scenario(sc);
    const std::string page = ViewerPage();
    const int sockets = RdvOpenSockets();
    Navigate(page);
    ViewerElement* viewer = Viewer();
    ASSERT_NE(viewer, nullptr);
    ASSERT_TRUE(DocViewerActive(g_TopFrame));
    ASSERT_EQ(RdvOpenSockets(), sockets + 1);
    ASSERT_TRUE(Show(1));
    EXPECT_FALSE(DocViewerActive(g_TopFrame));
    EXPECT_EQ(RdvOpenSockets(), sockets);
    EXPECT_EQ(boxes, std::vector<std::string>{Message(RDV_MSG_ENDED)});
    EXPECT_EQ(titles, std::vector<std::string>{Message(RDV_MSG_TITLE)});
    EXPECT_TRUE(BitmapShows(viewer, s));
    const RdvRecord r = WaitClosed(1);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.events, (std::vector<std::string>{"offer 2 80", "update", "disconnect", "closed"}));
    EXPECT_EQ(+viewer->connection, -1);
    EXPECT_TRUE(viewer->frameBuffer == nullptr);
    EXPECT_TRUE(viewer->pending == nullptr);
    EXPECT_EQ(ViewerTimers(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, EndTest, ::testing::ValuesIn(EndCases()),
                         [](const ::testing::TestParamInfo<EndCase>& i) { return i.param.name; });

TEST_F(DecodeTest, TheHostClosingEndsTheConnectionAfterItsLastScreen) {
    Screen s(kW, kH);
    RdvScenario sc;
    sc.width = kW;
    sc.height = kH;
    sc.updates = {Join({Fill4(s, 0, 0, kW, kH, 6), Pixel8(s, 3, 3, 200)})};
    sc.closeAfter = true;
    Scenario(sc);
    Navigate(ViewerPage());
    ViewerElement* viewer = Viewer();
    ASSERT_NE(viewer, nullptr);
    ASSERT_TRUE(Show(1));
    for (int i = 0; i < 100 && DocViewerActive(g_TopFrame); ++i) Tick(RDV_TIMER_RECEIVE);
    EXPECT_FALSE(DocViewerActive(g_TopFrame));
    EXPECT_EQ(boxes, std::vector<std::string>{Message(RDV_MSG_ENDED)});
    EXPECT_TRUE(BitmapShows(viewer, s));
    EXPECT_EQ(+viewer->connection, -1);
    EXPECT_EQ(ViewerTimers(), 0);
}

// A host that never completes a command cannot make the viewer hold more
// than the longest command the screen can take: past it the connection
// ends. Empty run-length tokens (zero bytes) keep a command 14 open for ever.
TEST_F(DecodeTest, PendingBytesPastTheLongestCommandEndTheConnection) {
    const uint32_t longest = RdvLongestCommand(kW, kH);
    const std::string open = Head(14, 0, 0, 10, 10);
    const std::string zeros(longest / 2, '\0');
    RdvScenario sc;
    sc.width = kW;
    sc.height = kH;
    sc.updates = {open + zeros, zeros, zeros};
    Scenario(sc);
    Navigate(ViewerPage());
    ViewerElement* viewer = Viewer();
    ASSERT_NE(viewer, nullptr);
    ASSERT_TRUE(Show(1));
    ASSERT_TRUE(DocViewerActive(g_TopFrame));
    EXPECT_EQ(+viewer->pendingLength, (int32_t)(open.size() + zeros.size()));
    ASSERT_TRUE(Update(2));
    EXPECT_FALSE(DocViewerActive(g_TopFrame));
    EXPECT_EQ(boxes, std::vector<std::string>{Message(RDV_MSG_ENDED)});
    EXPECT_TRUE(viewer->pending == nullptr);
    EXPECT_EQ(+viewer->pendingLength, 0);
    EXPECT_TRUE(WaitClosed(1).ok);
}

}  // namespace

namespace {

// More than the longest command in one go is not all taken in one tick:
// the rest waits in the socket, the bytes held stay within the bound, and
// every command is drawn in the end.
TEST_F(DecodeTest, ABatchLargerThanATicksShareIsDrawnOverSeveralTicks) {
    const uint32_t longest = RdvLongestCommand(kW, kH);
    Screen s(kW, kH);
    std::string batch;
    for (int i = 0; batch.size() < 4 * longest; ++i)
        batch += Raw8(s, 0, 0, kW, kH, [i](long p) { return (int)(p + i) % 256; });
    batch += Pixel4(s, 1, 2, 3);
    RdvScenario sc;
    sc.width = kW;
    sc.height = kH;
    sc.updates = {batch};
    Scenario(sc);
    Navigate(ViewerPage());
    ViewerElement* viewer = Viewer();
    ASSERT_NE(viewer, nullptr);
    ASSERT_TRUE(host.Wait(1, 0, false, 1).ok);
    int ticks = 0;
    for (; ticks < 100 && !(Shows(viewer, s) && viewer->pendingLength == 0); ++ticks) {
        Tick(RDV_TIMER_RECEIVE);
        ASSERT_TRUE(DocViewerActive(g_TopFrame));
        ASSERT_LE((uint32_t)viewer->pendingLength, longest);
    }
    EXPECT_TRUE(Shows(viewer, s));
    EXPECT_GT(ticks, 1);
}

// The progress callback runs the message loop while a receive waits: a
// tick of timer 701 that comes then returns at once, and a navigation that
// ends the connection then leaves the receive nothing to touch.
int g_reentered = 0;
void ReceiveAgain() {
    ++g_reentered;
    VuSendMessage(g_TopFrame->pageWindow, VM_TIMER, RDV_TIMER_RECEIVE, 0);
}
std::string g_awayUrl;
void NavigateAway() {
    g_DocTargetFrame = g_TopFrame;
    DocNavigate(g_awayUrl.c_str());
}

// A literal run longer than what is left of its rectangle: the values past
// the last pixel are read and not drawn, and the next command follows them.
// Command 14 at (0, 0), command 15 beside it, each 2 x 2 with a literal of
// eight, then a pixel of command 2.
TEST_F(DecodeTest, ALiteralRunPastTheRectangleIsReadWhole) {
    Screen s(kW, kH);
    std::string batch;
    for (const bool twoBit : {false, true}) {
        Coder c;
        Token(c, kLit1, 8);
        for (long i = 0; i < 8; ++i)
            twoBit ? c.Pair(LiteralValue(true, i)) : c.N(LiteralValue(false, i));
        const int x = twoBit ? 2 : 0;
        s.Rect(x, 0, 2, 2, [&](long i) { return LiteralColour(twoBit, i); });
        batch += Head(twoBit ? 15 : 14, x, 0, 2, 2) + c.Data();
    }
    batch += Pixel4(s, kW - 1, kH - 1, 9);
    Play(kW, kH, {batch}, {s});
    EXPECT_TRUE(DocViewerActive(g_TopFrame));
}

// A host that resets the connection: the receive that failed has closed
// the socket, so nothing closes its number again -- a socket opened as the
// failure is reported takes that number and stays open.
int16_t g_openedOnError = -1;
void OpenASocket() { g_openedOnError = StubSocket(2, 1, 0); }

TEST_F(DecodeTest, AHostResettingTheConnectionHasItsSocketClosedOnce) {
    Screen s(kW, kH);
    RdvScenario sc;
    sc.width = kW;
    sc.height = kH;
    sc.updates = {Fill4(s, 0, 0, kW, kH, 6)};
    sc.closeAfter = true;
    sc.reset = true;
    Scenario(sc);
    const int sockets = RdvOpenSockets();
    Navigate(ViewerPage());
    ViewerElement* viewer = Viewer();
    ASSERT_NE(viewer, nullptr);
    ASSERT_TRUE(WaitClosed(1).ok);
    g_openedOnError = -1;
    g_NavProgress.hookCode = PC_RECV_ERROR;
    g_NavProgress.hook = OpenASocket;
    for (int i = 0; i < 100 && DocViewerActive(g_TopFrame); ++i) Tick(RDV_TIMER_RECEIVE);
    EXPECT_FALSE(DocViewerActive(g_TopFrame));
    EXPECT_EQ(boxes, std::vector<std::string>{Message(RDV_MSG_ENDED)});
    EXPECT_EQ(+viewer->connection, -1);
    EXPECT_EQ(ViewerTimers(), 0);
    ASSERT_GE(g_openedOnError, 0) << "no failed receive";
    EXPECT_EQ(RdvOpenSockets(), sockets + 1);  // the one opened on the failure
    EXPECT_EQ(StubCloseSocket(g_openedOnError), 0) << "the viewer closed it";
    EXPECT_EQ(RdvOpenSockets(), sockets);
}

TEST_F(DecodeTest, AReceiveEnteredAgainFromTheProgressCallbackReturnsAtOnce) {
    Screen s(kW, kH);
    RdvScenario sc;
    sc.width = kW;
    sc.height = kH;
    sc.updates = {Join({Fill4(s, 0, 0, kW, kH, 13), Pixel4(s, 4, 4, 1)})};
    Scenario(sc);
    Navigate(ViewerPage());
    ViewerElement* viewer = Viewer();
    ASSERT_NE(viewer, nullptr);
    ASSERT_TRUE(host.Wait(1, 0, false, 1).ok);
    g_reentered = 0;
    g_NavProgress.hookCode = PC_RECEIVING;
    g_NavProgress.hook = ReceiveAgain;
    Tick(RDV_TIMER_RECEIVE);
    EXPECT_EQ(g_reentered, 1);
    EXPECT_TRUE(Shows(viewer, s));
    EXPECT_EQ(+viewer->pendingLength, 0);
    EXPECT_TRUE(DocViewerActive(g_TopFrame));
}

TEST_F(DecodeTest, AConnectionEndedFromTheProgressCallbackIsLeftAlone) {
    Page("away.html", "<p>away</p>");
    g_awayUrl = Url("away.html");
    RdvScenario sc;
    sc.width = kW;
    sc.height = kH;
    std::string fills;
    for (int i = 0; i < 800; ++i) fills += Head(i % 16 << 4 | 3, 0, 0, kW, kH);
    sc.updates = {fills};
    Scenario(sc);
    Navigate(ViewerPage());
    ASSERT_NE(Viewer(), nullptr);
    ASSERT_TRUE(host.Wait(1, 0, false, 1).ok);
    g_NavProgress.hookCode = PC_RECEIVING;
    g_NavProgress.hook = NavigateAway;
    Tick(RDV_TIMER_RECEIVE);
    EXPECT_FALSE(DocViewerActive(g_TopFrame));
    EXPECT_EQ(RdvViewer(g_TopFrame), nullptr);
    const RdvRecord r = WaitClosed(1);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.events, (std::vector<std::string>{"offer 2 80", "update", "disconnect", "closed"}));
    EXPECT_TRUE(boxes.empty());
}

// Nothing of a connection outlives its end, whatever ended it: a command
// past the screen, a command cut across two batches then the page left,
// pending bytes past the bound.
void EndOnRaw8Right(RdvTest& t) {
    Screen s(kW, kH);
    RdvScenario sc;
    sc.width = kW;
    sc.height = kH;
    std::string batch = Raw8(s, 45, 35, 5, 5, [](long i) { return (int)i * 9; });
    sc.updates = {batch + Head(4, 46, 35, 5, 5) + std::string(25, '\x11')};
    t.Scenario(sc);
    t.Navigate(RdvTest::ViewerPage());
    ASSERT_TRUE(t.Show(1));
    EXPECT_FALSE(DocViewerActive(g_TopFrame));
    EXPECT_TRUE(t.WaitClosed(1).ok);
}
void CutThenLeave(RdvTest& t) {
    Screen s(kW, kH);
    std::string fill = Fill8(s, 0, 0, kW, kH, 30);
    fill += Raw8(s, 0, 0, 7, 3, [](long i) { return (int)i; });
    RdvScenario sc;
    sc.width = kW;
    sc.height = kH;
    sc.updates = {fill.substr(0, fill.size() - 5), fill.substr(fill.size() - 5)};
    t.Scenario(sc);
    t.Page("away.html", "<p>away</p>");
    t.Navigate(RdvTest::ViewerPage());
    ASSERT_TRUE(t.Show(1));
    EXPECT_GT(+RdvViewer(g_TopFrame)->pendingLength, 0);
    ASSERT_TRUE(t.Update(2));
    EXPECT_EQ(+RdvViewer(g_TopFrame)->pendingLength, 0);
    EXPECT_TRUE(Shows(RdvViewer(g_TopFrame), s));
    EXPECT_EQ(t.Navigate(t.Url("away.html")), LOAD_DONE);
    EXPECT_TRUE(t.WaitClosed(1).ok);
}
void PastTheBound(RdvTest& t) {
    const std::string zeros(RdvLongestCommand(kW, kH) / 2, '\0');
    RdvScenario sc;
    sc.width = kW;
    sc.height = kH;
    sc.updates = {Head(14, 0, 0, 10, 10) + zeros, zeros, zeros};
    t.Scenario(sc);
    t.Navigate(RdvTest::ViewerPage());
    ASSERT_TRUE(t.Show(1));
    ASSERT_TRUE(t.Update(2));
    EXPECT_FALSE(DocViewerActive(g_TopFrame));
    EXPECT_TRUE(t.WaitClosed(1).ok);
}

TEST(DecodeHeap, EveryEndGivesBackEveryBlock) {
    EXPECT_TRUE(RdvHeapSettles(EndOnRaw8Right));
    EXPECT_TRUE(RdvHeapSettles(CutThenLeave));
    EXPECT_TRUE(RdvHeapSettles(PastTheBound));
}

}  // namespace
