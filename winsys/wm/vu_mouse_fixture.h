// Test support for the mouse layer: pointer resources made by hand in the
// layout the resource compiler writes, and a test PC whose mouse driver
// calls the window system's event handler, drawing on the test display.
#pragma once
#include <gtest/gtest.h>
#include <pc/pc.h>
#include <pc/pctest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gfx_bitmap.h"
#include "gfx_driver.h"
#include "test_display.h"
#include "vu_mouse_internal.h"
#include "vu_test_spine.h"

inline void PutLE(std::string& s, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; i++) s += (char)(v >> (8 * i));
}

// A pointer of w x h pixels (w a multiple of 8, both at most 40) with its
// hot spot from the lower-left corner; pixel (x, y), y from the bottom, is
// transparent when clear(x, y), else drawn in VGA colour colour(x, y).
struct PointerArt {
    int32_t w = 40, h = 40, hx = 0, hy = 0;
    std::function<bool(int32_t, int32_t)> clear;
    std::function<uint8_t(int32_t, int32_t)> colour;
};

// Offsets the tests damage.
enum { PTR_SECOND = 62, PTR_BITS = 188 };

inline std::string PointerResourceBytes(const PointerArt& a) {
    auto info = [](std::string& s, uint32_t w, uint32_t h, uint32_t bits, uint32_t colours) {
        PutLE(s, 40, 4);
        PutLE(s, w, 4);
        PutLE(s, h, 4);
        PutLE(s, 1, 2);
        PutLE(s, bits, 2);
        for (uint32_t v : {0u, 0u, 2835u, 2835u, colours, 0u}) PutLE(s, v, 4);
    };
    std::string s = "CP";
    PutLE(s, PTR_SECOND, 4);
    PutLE(s, (uint32_t)a.hx, 2);
    PutLE(s, (uint32_t)a.hy, 2);
    PutLE(s, PTR_BITS, 4);
    info(s, (uint32_t)a.w, (uint32_t)(2 * a.h), 1, 2);
    PutLE(s, 0x000000, 4);
    PutLE(s, 0xFFFFFF, 4);
    s += "BA";
    PutLE(s, 8 + 14 + 40 + 64, 4);
    PutLE(s, 0, 2);
    s += "CP";
    PutLE(s, 14 + 40 + 64, 4);
    PutLE(s, (uint32_t)a.hx, 2);
    PutLE(s, (uint32_t)a.hy, 2);
    PutLE(s, 0, 4);
    info(s, (uint32_t)a.w, (uint32_t)a.h, 4, 16);
    s.append(64, '\0');
    const uint32_t rb = ((uint32_t)a.w + 31) / 32 * 4, crb = (uint32_t)a.w / 2;
    std::string xorRows(rb * a.h, '\0'), andRows(rb * a.h, '\0'), colours(crb * a.h, '\0');
    for (int32_t y = 0; y < a.h; y++)
        for (int32_t x = 0; x < a.w; x++) {
            if (a.clear(x, y)) {
                andRows[y * rb + x / 8] = (char)(andRows[y * rb + x / 8] | (0x80 >> (x % 8)));
                continue;
            }
            uint8_t c = a.colour(x, y) & 15;
            char& b = colours[y * crb + x / 2];
            b = (char)(b | (x % 2 ? c : c << 4));
        }
    return s + xorRows + andRows + colours;
}

// A pointer of every colour but 0 with a transparent diagonal band.
inline PointerArt TestArt(int32_t hx, int32_t hy) {
    PointerArt a;
    a.hx = hx;
    a.hy = hy;
    a.clear = [](int32_t x, int32_t y) { return (x + 2 * y) % 7 == 0; };
    a.colour = [](int32_t x, int32_t y) { return (uint8_t)(1 + (x * 3 + y) % 15); };
    return a;
}

// The reference picture: the background with the pointer's opaque pixels
// wherever they fall on the screen, its hot spot on (x, y).
// The pointer's colours are VGA colours, mapped to the 256-colour palette
// unless vga is set.
inline std::vector<uint8_t> WithPointer(const std::vector<uint8_t>& background, const PointerArt& a,
                                        int32_t x, int32_t y, bool vga = false) {
    std::vector<uint8_t> s = background;
    for (int32_t j = 0; j < a.h; j++)
        for (int32_t i = 0; i < a.w; i++) {
            int32_t sx = x - a.hx + i, sy = y - a.hy + j;
            if (sx < 0 || sy < 0 || sx >= 640 || sy >= 480 || a.clear(i, j)) continue;
            uint8_t c = a.colour(i, j) & 15;
            s[(size_t)(479 - sy) * 640 + sx] = vga ? c : g_disp_pointer_colours[c];
        }
    return s;
}

// Screen points (y upward) as the host pointer's picture pixels.
inline void HostMouse(int32_t x, int32_t y, unsigned buttons) {
    PcTestMouse(x, 479 - y, 640, 480, buttons);
    PcPoll();  // the handler runs here, interrupts being on
}

// Mode 12h on the PC's display, so that the mouse driver works in pixels
// (in text mode it rounds to character cells).
inline void SetGraphicsMode(void) {
    PcRegs r = {};
    r.eax = 0x0012;
    PcInt86(0x10, &r);
}

struct MouseFixture : ::testing::Test {
    std::unique_ptr<PcTestMachine> pc;
    std::unique_ptr<BareSpine> spine;
    PointerArt art = TestArt(3, 36);
    BitmapRec* pointer = nullptr;
    std::vector<uint8_t> background;

    void SetUp() override {
        pc = std::make_unique<PcTestMachine>();
        ASSERT_TRUE(pc->ok);
        spine = std::make_unique<BareSpine>();
        g_vu.sysValues[1] = 500;
        g_vu.sysValues[2] = g_vu.sysValues[3] = 4;
        TestDisplayInstall(640, 480, 8);
        for (int32_t y = 0; y < 480; y++)
            for (int32_t x = 0; x < 640; x++) g_test_display.Set(x, y, (uint8_t)(x / 16 + y / 8));
        background = g_test_display.fb;
        SetGraphicsMode();
        ASSERT_EQ(VuMouseSetUp(640, 480), 2);
        std::string bytes = PointerResourceBytes(art);
        pointer = VuPointerFromResource((const uint8_t*)bytes.data(), (uint32_t)bytes.size());
        ASSERT_NE(pointer, nullptr);
        VuSetPointer(VU_HWND_DESKTOP, pointer);
        VuShowPointer(VU_HWND_DESKTOP, 1);
    }
    void TearDown() override {
        VuMouseShutDown();
        VuSetPointer(VU_HWND_DESKTOP, nullptr);
        VuDestroyPointer(pointer);
        TestDisplayRemove();
        DriverBusyFlag = 0;
        spine.reset();
        pc.reset();
    }
    // The picture holds the pointer at (x, y), or only the background.
    ::testing::AssertionResult ShowsPointerAt(int32_t x, int32_t y) {
        if (g_test_display.fb == WithPointer(background, art, x, y))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "the picture lacks the pointer at " << x << "," << y;
    }
    ::testing::AssertionResult ShowsNoPointer() {
        if (g_test_display.fb == background) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "pointer pixels left on the screen";
    }
};
