// Draws the display test picture through a display driver ("DRAW VG" the
// VGA driver, "DRAW VE" the 256-colour driver, "DRAW KV" the KVA adapter's
// driver, whose picture is the 256-colour driver's): fills with each mix, a
// two-colour bitmap opaque and transparent, a colour bitmap, an overlapping
// screen copy and the mouse pointer; then waits for a key so that the script
// can take the screenshot, and closes the display. make_refs.py draws the
// same picture on its own.
#include <string.h>

#include "gfx_bitmap.h"
#include "gfx_driver.h"
#include "pc/pc.h"

namespace {

const uint8_t kVga[10] = {0, 15, 12, 9, 10, 11, 13, 14, 4, 6};
const uint8_t k256[10] = {0, 255, 160, 2, 20, 22, 162, 180, 96, 144};
const uint8_t* g_colours;

void Fill(int32_t x, int32_t y, int32_t w, int32_t h, int k, int32_t mix) {
    DriverRequest r = {};
    r.source = DRV_NO_BITMAP;
    r.target_x = x;
    r.target_y = y;
    r.width = w;
    r.height = h;
    r.fg_colour = g_colours[k];
    r.fg_mix = mix;
    DispFillRect(&r);
}

// A bitmap record with its header, a 256-entry table and the bits.
struct Bitmap {
    uint8_t rec[sizeof(BitmapRec) + 24 + 1024] = {};
    BitmapRec* bm() { return (BitmapRec*)rec; }
    uint8_t* table() { return (uint8_t*)&bm()->info + 40; }
    Bitmap(int32_t w, int32_t h, uint16_t bits, uint8_t* data) {
        bm()->info.length = 40;
        bm()->info.width = w;
        bm()->info.height = h;
        bm()->info.planes = 1;
        bm()->info.bit_count = bits;
        bm()->bits = data;
    }
};

void WaitKey() {
    PcRegs r = {};
    r.ah = 0x00;
    r.eflags = PC_FLAG_IF;
    PcInt86(0x16, &r);
}

}  // namespace

int dos_main(int argc, char** argv) {
    const bool kva = argc >= 2 && strcmp(argv[1], "KV") == 0;
    const bool vga = !kva && (argc < 2 || strcmp(argv[1], "VE") != 0);
    g_colours = vga ? kVga : k256;
    DisplayConfig cfg = {};
    cfg.driver_id = kva   ? DispDriverId('K', 'V')
                    : vga ? DispDriverId('V', 'G')
                          : DispDriverId('V', 'E');
    cfg.planes = 1;
    cfg.bits_per_pixel = 8;
    cfg.screen_width = 640;
    cfg.screen_height = 480;
    if (DispOpenDriver(&cfg) != 0) return 1;

    Fill(0, 0, 640, 480, 1, 2);
    Fill(5, 7, 100, 50, 2, 2);
    Fill(77, 33, 3, 90, 3, 2);
    Fill(250, 120, 131, 61, 4, 2);
    Fill(255, 100, 40, 40, 5, 4);
    Fill(400, 300, 97, 77, 6, 12);

    // Two colours: bit (x, y) is set where (3 x + 5 y) mod 7 < 3.
    static uint8_t mono[8 * 13];
    for (int y = 0; y < 13; y++)
        for (int x = 0; x < 45; x++)
            if ((3 * x + 5 * y) % 7 < 3) mono[y * 8 + x / 8] |= (uint8_t)(0x80 >> (x % 8));
    Bitmap one(45, 13, 1, mono);
    DriverRequest r = {};
    r.source = one.bm();
    r.target_x = 101;
    r.target_y = 201;
    r.width = 45;
    r.height = 13;
    r.fg_colour = g_colours[7];
    r.bg_colour = g_colours[8];
    DispPutBitmap(&r);
    r.source_x = 3;
    r.target_x = 203;
    r.width = 42;
    r.fg_colour = g_colours[9];
    r.bg_mix = 5;
    DispPutBitmap(&r);

    // Colours: on the VGA 16 table entries (value (x + 2 y) mod 16 is VGA
    // colour of that number); on the 256-colour screen the device palette
    // itself (value (7 x + 3 y) mod 256).
    static const uint32_t kVgaRgb[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                         0x008080, 0x808080, 0xC0C0C0, 0xFF0000, 0x00FF00, 0xFFFF00,
                                         0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    static uint8_t pixels[72 * 30], device[72 * 30 * 2];
    for (int y = 0; y < 30; y++)
        for (int x = 0; x < 70; x++)
            pixels[y * 72 + x] = (uint8_t)(vga ? (x + 2 * y) % 16 : (7 * x + 3 * y) % 256);
    Bitmap col(70, 30, 8, device);
    for (int i = 0; i < 256; i++) {
        uint32_t c = vga ? kVgaRgb[i % 16] : DevicePalette[i];
        col.table()[4 * i] = (uint8_t)c;
        col.table()[4 * i + 1] = (uint8_t)(c >> 8);
        col.table()[4 * i + 2] = (uint8_t)(c >> 16);
    }
    DriverRequest q = {};
    q.source = col.bm();
    q.width = 70;
    q.height = 30;
    q.bits = pixels;
    DispSetBitmapBits(&q);
    q = {};
    q.source = col.bm();
    q.target_x = 300;
    q.target_y = 50;
    q.width = 70;
    q.height = 30;
    DispPutBitmap(&q);

    DriverRequest c = {};
    c.source = DRV_NO_BITMAP;
    c.source_x = 240;
    c.source_y = 110;
    c.target_x = 243;
    c.target_y = 108;
    c.width = 150;
    c.height = 80;
    DispCopyScreenRect(&c);

    // The pointer: a disc of radius about 17 whose colour changes every 5
    // pixels.
    static uint8_t ptr[8 * 80 + 20 * 40];
    memset(ptr, 0xFF, 8 * 80);
    for (int y = 0; y < 40; y++)
        for (int x = 0; x < 40; x++) {
            if ((x - 20) * (x - 20) + (y - 20) * (y - 20) < 300)
                ptr[8 * 40 + y * 8 + x / 8] &= (uint8_t) ~(0x80 >> (x % 8));
            uint8_t v = (uint8_t)((x / 5 + y / 5) % 16);
            uint8_t& b = ptr[8 * 80 + y * 20 + x / 2];
            b = (x & 1) ? (uint8_t)((b & 0xF0) | v) : (uint8_t)((b & 0x0F) | v << 4);
        }
    Bitmap pointer(40, 80, 1, ptr);
    DriverRequest p = {};
    p.source = pointer.bm();
    p.target_x = 500;
    p.target_y = 20;
    p.width = 40;
    p.height = 40;
    DispDrawPointer(&p);

    WaitKey();
    DispRemovePointer(&p);
    DispCloseDriver();
    return 0;
}
