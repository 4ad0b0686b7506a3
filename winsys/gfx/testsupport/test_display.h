// A display driver for tests: the 19 driver entries over a plain frame buffer
// of one byte a pixel (device colour indexes), with a log of the requests.
#pragma once
#include <stdint.h>

#include <vector>

#include "gfx_driver.h"

struct TestDisplayCall {
    int slot;
    DriverRequest req;
};

struct TestDisplay {
    int32_t width = 0, height = 0;
    int32_t bits = 8;         // 4: 16 colours; 8: 256; 16: for colour resolution tests
    std::vector<uint8_t> fb;  // top row first
    std::vector<TestDisplayCall> calls;
    // Pointer save area (slots 10 and 11).
    bool saved = false;
    int32_t save_x = 0, save_y = 0, save_w = 0, save_h = 0;
    uint8_t save[40 * 40] = {};

    uint8_t At(int32_t x, int32_t y) const { return fb[(size_t)(height - 1 - y) * width + x]; }
    void Set(int32_t x, int32_t y, uint8_t v) { fb[(size_t)(height - 1 - y) * width + x] = v; }
    void Clear(uint8_t v) { fb.assign((size_t)width * height, v); }
    int Count(int slot) const;
};

// The one test display. Install makes it the driver (table, palette,
// configuration) and opens it; Remove empties the table again.
extern TestDisplay g_test_display;
void TestDisplayInstall(int32_t width, int32_t height, int32_t bits = 8);
void TestDisplayRemove(void);

// Palette index -> 00RRGGBBh of the test palette (the 16 default colours at
// their 256-colour places, distinct near-greys elsewhere).
uint32_t TestDisplayPaletteRgb(uint32_t index);

struct PresSpace;
struct DeviceContext;
struct Rect;

// A window-like screen presentation space: a device context of type 0 with
// the given bounds (screen coordinates) and a visible region made of the
// given rectangles (screen coordinates). Free with TestScreenPsFree.
PresSpace* TestScreenPs(const Rect& bounds, std::vector<Rect> visible);
void TestScreenPsFree(PresSpace* ps);
// A memory presentation space (plain, or printer-compatible when printer is
// given) with the bitmap selected.
PresSpace* TestMemoryPs(struct BitmapRec* bm, DeviceContext* printer = nullptr);
void TestMemoryPsFree(PresSpace* ps);
// A bitmap in memory format with zeroed bits and an identity colour table
// for up to 8 bits (entry i = the test palette's colour i).
struct BitmapRec* TestBitmap(int32_t w, int32_t h, uint16_t bits);

// A print band as a job draws into it: an 8-bit w x h band bitmap behind a
// printer-compatible memory device context whose job the links answer with
// the band's presentation space, the memory blitter's buffers, and a clip
// region of the given rectangles. ok is false when the buffers cannot be had.
struct TestBand {
    DeviceContext* printer = nullptr;
    struct BitmapRec* bm = nullptr;
    PresSpace* ps = nullptr;
    bool ok = false;
    TestBand(int32_t w, int32_t h, const std::vector<Rect>& clip);
    ~TestBand();
    TestBand(const TestBand&) = delete;
    TestBand& operator=(const TestBand&) = delete;

  private:
    int job_token_ = 0;
};
