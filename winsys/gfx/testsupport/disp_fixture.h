// Display-driver tests on a PC of their own: a reference screen of colour
// indexes kept by the test, bitmaps built by hand, and the comparison of the
// PC's picture with the reference through the palette the DAC holds.
#pragma once
#include <gtest/gtest.h>
#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "gfx_bitmap.h"
#include "gfx_driver.h"
#include "pc/pc.h"
#include "pc/pctest.h"

// A screen of indexes, bottom-up coordinates as the drivers use them.
struct RefScreen {
    int32_t w = 0, h = 0;
    std::vector<uint8_t> px;  // top row first
    void Reset(int32_t width, int32_t height) {
        w = width;
        h = height;
        px.assign((size_t)w * h, 0);
    }
    uint8_t& At(int32_t x, int32_t y) { return px[(size_t)(h - 1 - y) * w + x]; }
    // What a fill does, clipped to the screen: mix 2 sets, 4 XORs, 12
    // inverts; mask keeps the indexes the display has (15 on 16 colours).
    void Fill(int32_t x, int32_t y, int32_t fw, int32_t fh, uint32_t c, int32_t mix,
              uint8_t mask = 0xFF) {
        for (int32_t j = std::max(y, 0); j < std::min(y + fh, h); j++)
            for (int32_t i = std::max(x, 0); i < std::min(x + fw, w); i++) {
                uint8_t& p = At(i, j);
                p = mix == 4    ? (uint8_t)(p ^ (c & mask))
                    : mix == 12 ? (uint8_t)(p ^ mask)
                                : (uint8_t)(c & mask);
            }
    }
    // What a screen copy does (from a copy of the screen, so overlaps hold).
    void Copy(int32_t sx, int32_t sy, int32_t tx, int32_t ty, int32_t cw, int32_t ch) {
        RefScreen old = *this;
        for (int32_t j = 0; j < ch; j++)
            for (int32_t i = 0; i < cw; i++) At(tx + i, ty + j) = old.At(sx + i, sy + j);
    }
};

// A request for w x h pixels from (sx, sy) of source to (tx, ty).
inline DriverRequest DispTestRequest(BitmapRec* source, int32_t sx, int32_t sy, int32_t tx,
                                     int32_t ty, int32_t w, int32_t h) {
    DriverRequest r = {};
    r.source = source;
    r.source_x = sx;
    r.source_y = sy;
    r.target_x = tx;
    r.target_y = ty;
    r.width = w;
    r.height = h;
    return r;
}

// A fill through the driver, and the same on the reference.
inline void DispTestFill(RefScreen& ref, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t c,
                         int32_t mix, uint8_t mask = 0xFF) {
    DriverRequest r = {};
    r.source = DRV_NO_BITMAP;
    r.target_x = x;
    r.target_y = y;
    r.width = w;
    r.height = h;
    r.fg_colour = c;
    r.fg_mix = mix;
    ASSERT_EQ(DispFillRect(&r), 0);
    ref.Fill(x, y, w, h, c, mix, mask);
}

// A screen-to-screen copy through the driver, and the same on the reference.
inline void DispTestCopy(RefScreen& ref, int32_t sx, int32_t sy, int32_t tx, int32_t ty, int32_t w,
                         int32_t h) {
    DriverRequest r = {};
    r.source = DRV_NO_BITMAP;
    r.source_x = sx;
    r.source_y = sy;
    r.target_x = tx;
    r.target_y = ty;
    r.width = w;
    r.height = h;
    ASSERT_EQ(DispCopyScreenRect(&r), 0);
    ref.Copy(sx, sy, tx, ty, w, h);
}

// Closes the driver and forgets its entries, so that the next test starts
// with none.
inline void DispTestCloseDriver() {
    DispCloseDriver();
    memset(&g_driver_table, 0, sizeof g_driver_table);
}

// A bitmap record with a 40-byte header, a 256-entry table and its own bits.
struct TestBm {
    std::vector<uint8_t> rec = std::vector<uint8_t>(sizeof(BitmapRec) + 24 + 1024 + 64, 0xEE);
    std::vector<uint8_t> bits;
    BitmapRec* bm() { return (BitmapRec*)rec.data(); }
    uint8_t* table() { return (uint8_t*)&bm()->info + 40; }
    TestBm(int32_t w, int32_t h, uint16_t bit_count, size_t bytes) {
        memset(rec.data(), 0, sizeof(BitmapRec) + 24);
        bm()->info.length = 40;
        bm()->info.width = w;
        bm()->info.height = h;
        bm()->info.planes = 1;
        bm()->info.bit_count = bit_count;
        bits.assign(bytes, 0);
        bm()->bits = bits.data();
    }
    void SetColour(uint32_t i, uint32_t rgb) {
        uint8_t* e = table() + 4 * i;
        e[0] = (uint8_t)rgb;
        e[1] = (uint8_t)(rgb >> 8);
        e[2] = (uint8_t)(rgb >> 16);
        e[3] = 0;
    }
};

// A 6-bit DAC component as the display shows it.
inline uint32_t DispTestWiden(uint32_t rgb) {
    auto w = [](uint32_t c) {
        uint32_t v = (c & 0xFF) >> 2;
        return (v << 2) | (v >> 4);
    };
    return w(rgb >> 16) << 16 | w(rgb >> 8) << 8 | w(rgb);
}

// Compares the picture with the reference through colours[index] (00RRGGBBh
// palette entries, widened as the DAC shows them).
inline ::testing::AssertionResult DispTestMatches(const RefScreen& ref, const uint32_t* colours) {
    static std::vector<uint32_t> rgb(1280 * 1024);
    int w = 0, h = 0;
    if (!PcTestScreen(rgb.data(), &w, &h)) return ::testing::AssertionFailure() << "no picture";
    if (w != ref.w || h != ref.h)
        return ::testing::AssertionFailure() << "picture " << w << "x" << h;
    int bad = 0;
    ::testing::AssertionResult out = ::testing::AssertionFailure();
    for (int32_t r = 0; r < h; r++)
        for (int32_t x = 0; x < w; x++) {
            uint8_t i = ref.px[(size_t)r * w + x];
            uint32_t want = DispTestWiden(colours[i]);
            uint32_t got = rgb[(size_t)r * w + x];
            if (got != want && bad++ < 5)
                out << "(" << x << "," << (h - 1 - r) << ") index " << (int)i << " want "
                    << std::hex << want << " got " << got << std::dec << "; ";
        }
    if (!bad) return ::testing::AssertionSuccess();
    return out << bad << " pixels differ";
}

// A pointer image (1-bit AND/XOR halves and a 4-bit colour image) of w x h.
struct TestPointer {
    std::unique_ptr<TestBm> b;
    uint32_t rb, crb;
    int32_t w, h;
    template <class Rng>
    TestPointer(int32_t width, int32_t height, Rng& rng) : w(width), h(height) {
        rb = ((uint32_t)w + 31) / 32 * 4;
        crb = ((uint32_t)w + 7) / 8 * 4;
        b = std::make_unique<TestBm>(w, 2 * h, 1, rb * 2 * h + crb * h);
        for (auto& v : b->bits) v = (uint8_t)rng();
    }
    bool Opaque(int32_t ic, int32_t iy) const {
        const uint8_t* a = b->bits.data() + rb * (uint32_t)h + (size_t)iy * rb;
        return !(a[ic / 8] >> (7 - ic % 8) & 1);
    }
    uint8_t Colour(int32_t ic, int32_t iy) const {
        const uint8_t* c = b->bits.data() + rb * 2 * (uint32_t)h + (size_t)iy * crb;
        return (uint8_t)((ic & 1) ? c[ic / 2] & 0x0F : c[ic / 2] >> 4);
    }
    // Its opaque pixels from (sx, sy), w x h of them, onto s at (tx, ty):
    // colour c as index map[c], or as index c where there is no map.
    void Draw(RefScreen& s, int32_t sx, int32_t sy, int32_t tx, int32_t ty, int32_t dw, int32_t dh,
              const uint8_t* map = nullptr) const {
        for (int32_t j = 0; j < dh; j++)
            for (int32_t i = 0; i < dw; i++)
                if (Opaque(sx + i, sy + j)) {
                    const uint8_t c = Colour(sx + i, sy + j);
                    s.At(tx + i, ty + j) = map ? map[c] : c;
                }
    }
};

// The pointer drawn from r (its part of the image at its place) and put
// back: the picture with it, the pointer entries refusing and changing
// nothing while another entry runs, then the screen as it was.
inline void DispTestPointerRoundTrip(RefScreen& ref, const TestPointer& ptr, DriverRequest r,
                                     const uint32_t* colours, const uint8_t* map) {
    SCOPED_TRACE(::testing::Message() << "pointer at " << r.target_x << "," << r.target_y);
    const RefScreen before = ref;
    r.source = ptr.b->bm();
    ASSERT_EQ(DispDrawPointer(&r), 0);
    ptr.Draw(ref, r.source_x, r.source_y, r.target_x, r.target_y, r.width, r.height, map);
    ASSERT_TRUE(DispTestMatches(ref, colours));
    DriverBusyFlag = 1;
    EXPECT_EQ(DispRemovePointer(&r), 1);
    EXPECT_EQ(DispDrawPointer(&r), 1);
    DriverBusyFlag = 0;
    ASSERT_TRUE(DispTestMatches(ref, colours));
    ASSERT_EQ(DispRemovePointer(&r), 0);
    ref = before;
    ASSERT_TRUE(DispTestMatches(ref, colours)) << "restore";
}

// A mouse handler that moves a 40 x 40 pointer at interrupt time on a
// 640 x 480 screen. An event that comes while an entry runs is refused (the
// entry holds the busy flag) and counted; the next one moves it.
struct DispTestMouse {
    static inline TestPointer* ptr;
    static inline int moved, refused;
    static inline int32_t x, y;
    static void Handler(PcRegs* r) {
        DriverRequest q = DispTestRequest(ptr->b->bm(), 0, 0, r->cx, 479 - r->dx - 39, 40, 40);
        if (DispRemovePointer(&q) != 0) {
            refused++;
            return;
        }
        DispDrawPointer(&q);
        x = q.target_x;
        y = q.target_y;
        moved++;
    }
    // Resets the mouse and hands its movements to Handler.
    static void Hook(TestPointer* p) {
        ptr = p;
        moved = refused = 0;
        PcRegs m = {};
        PcInt86(0x33, &m);
        m = {};
        m.ax = 0x14;
        m.cx = 1;
        m.edx = (uint32_t)(uintptr_t)Handler;
        PcInt86(0x33, &m);
    }
    // Hooks p and draws it at (px, py), where the handler takes it from;
    // q is the request that drew it.
    static void Show(TestPointer* p, int32_t px, int32_t py, DriverRequest* q) {
        Hook(p);
        *q = DispTestRequest(p->b->bm(), 0, 0, x = px, y = py, 40, 40);
        ASSERT_EQ(DispDrawPointer(q), 0);
    }
    static void Unhook() {
        PcRegs m = {};
        PcInt86(0x33, &m);
    }
};

// The 16-colour driver's default palette.
inline const uint32_t kDispTestVga[16] = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0x808080,
    0xC0C0C0, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

// A PC of its own with the 16-colour driver at 640 x 480 and a reference
// screen of its size.
struct DispVgaTest : ::testing::Test {
    std::unique_ptr<PcTestMachine> pc;
    RefScreen ref;
    uint32_t colours[256] = {};
    void SetUp() override {
        pc = std::make_unique<PcTestMachine>();
        ASSERT_TRUE(pc->ok);
        DisplayConfig cfg = {};
        cfg.driver_id = DispDriverId('V', 'G');
        cfg.screen_width = 640;
        cfg.screen_height = 480;
        ASSERT_EQ(DispSelectDriver(&cfg), 0);
        ref.Reset(640, 480);
        for (int i = 0; i < 16; i++) colours[i] = kDispTestVga[i];
    }
    void TearDown() override {
        DispTestCloseDriver();
        pc.reset();
    }
};
