// Display-driver tests on a PC of their own: a reference screen of colour
// indexes kept by the test, bitmaps built by hand, and the comparison of the
// PC's picture with the reference through the palette the DAC holds.
#pragma once
#include <gtest/gtest.h>
#include <stdint.h>
#include <string.h>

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
};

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
};
