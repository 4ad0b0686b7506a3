// The test pictures, drawn the way the display drivers draw: mode 12h through
// the VGA's ports and the A0000h window (write modes 0-3, set/reset, the bit
// mask, latch copies, exclusive or, the DAC), and the text page written into
// B8000h. tests/pc3/make_refs.py describes the same pictures independently.
#pragma once
#include <stdint.h>

#include "pc/pc.h"
#include "pc/pctest_textpage.h"

namespace pattern {

inline void Gc(uint8_t i, uint8_t v) { PcOutPort16(0x3CE, (uint16_t)(i | v << 8)); }

inline uint32_t Addr(int x, int y) { return 0xA0000u + (uint32_t)y * 80 + (uint32_t)x / 8; }

// Mask of the pixels [x0, x1) inside the byte holding pixel x.
inline uint8_t SpanMask(int byte, int x0, int x1) {
    uint8_t m = 0;
    for (int b = 0; b < 8; b++) {
        const int x = byte * 8 + b;
        if (x >= x0 && x < x1) m |= (uint8_t)(0x80 >> b);
    }
    return m;
}

// A span of one row with the current write mode: bit mask per byte, a read
// to load the latches, then the write.
inline void Span(int x0, int x1, int y, uint8_t data) {
    for (int byte = x0 / 8; byte <= (x1 - 1) / 8; byte++) {
        Gc(8, SpanMask(byte, x0, x1));
        (void)PcPeek8(Addr(byte * 8, y));
        PcPoke8(Addr(byte * 8, y), data);
    }
}

inline void DrawMode12() {
    PcRegs r{};
    r.ax = 0x0012;
    PcInt86(0x10, &r);
    // Background colour 1, write mode 2, whole bytes.
    Gc(5, 0x02);
    Gc(8, 0xFF);
    for (uint32_t off = 0; off < 80 * 480; off++) PcPoke8(0xA0000 + off, 1);
    // Sixteen colour bars 39 pixels wide, not byte aligned (write mode 2).
    for (int i = 0; i < 16; i++)
        for (int y = 20; y < 100; y++) Span(4 + 39 * i, 4 + 39 * i + 39, y, (uint8_t)i);
    // A rectangle in colour 14 from set/reset (write mode 0).
    Gc(5, 0x00);
    Gc(0, 14);
    Gc(1, 0x0F);
    for (int y = 120; y < 160; y++) Span(100, 300, y, 0x00);
    Gc(1, 0x00);
    // Two colours from one byte: latches preloaded with colour 2 from the
    // off-screen byte FFFEh, then colour 12 for the 1 bits (write mode 3).
    Gc(5, 0x03);
    Gc(8, 0xFF);
    Gc(0, 2);
    PcPoke8(0xA0000 + 0xFFFE, 0xFF);
    (void)PcPeek8(0xA0000 + 0xFFFE);
    Gc(0, 12);
    for (int y = 170; y < 180; y++)
        for (int b = 0; b < 80; b++) PcPoke8(Addr(b * 8, y), 0xAA);
    // Exclusive or with colour 15 (write mode 2, function 18h).
    Gc(5, 0x02);
    Gc(3, 0x18);
    Gc(8, 0xFF);
    for (int y = 200; y < 220; y++)
        for (int b = 0; b < 40; b++) {
            (void)PcPeek8(Addr(b * 8, y));
            PcPoke8(Addr(b * 8, y), 0x0F);
        }
    Gc(3, 0x00);
    // A block copied through the latches (write mode 1).
    Gc(5, 0x01);
    for (int y = 0; y < 40; y++)
        for (int b = 0; b < 20; b++) {
            (void)PcPeek8(Addr(b * 8, 20 + y));
            PcPoke8(Addr(320 + b * 8, 300 + y), 0x00);
        }
    // A diagonal, one pixel at a time through the bit mask (write mode 0).
    Gc(5, 0x00);
    Gc(0, 15);
    Gc(1, 0x0F);
    for (int i = 0; i < 100; i++) {
        const int x = 400 + i, y = 200 + i;
        Gc(8, (uint8_t)(0x80 >> (x & 7)));
        (void)PcPeek8(Addr(x, y));
        PcPoke8(Addr(x, y), 0x00);
    }
    // Colour 13 (attribute 3Dh) reprogrammed in the DAC.
    PcOutPort8(0x3C8, 0x3D);
    PcOutPort8(0x3C9, 0x3F);
    PcOutPort8(0x3C9, 0x20);
    PcOutPort8(0x3C9, 0x00);
    // The resting state.
    Gc(0, 0);
    Gc(1, 0);
    Gc(3, 0);
    Gc(5, 0);
    Gc(8, 0xFF);
}

// Mode 101h through the 64 KB window: the bank switched with int 10h 4F05h,
// or with the flat-panel controller's register 10h (a word write to 3D6h),
// in units of the granularity that 4F01h reports. Answers 0 when the mode
// cannot be set.
inline int DrawVesa101(int flat_panel) {
    PcRegs r{};
    uint8_t info[256];
    r.ax = 0x4F01;
    r.cx = 0x101;
    r.edi = (uint32_t)(uintptr_t)info;
    PcInt86(0x10, &r);
    if (r.ax != 0x004F) return 0;
    const int gran = info[4] | info[5] << 8;
    r = PcRegs{};
    r.ax = 0x4F02;
    r.bx = 0x101;
    PcInt86(0x10, &r);
    if (r.ax != 0x004F || (r.eflags & PC_FLAG_CF)) return 0;
    PcOutPort8(0x3C8, 0);
    for (int i = 0; i < 256; i++) {
        PcOutPort8(0x3C9, (uint8_t)(i >> 2));
        PcOutPort8(0x3C9, (uint8_t)(((3 * i) & 255) >> 2));
        PcOutPort8(0x3C9, (uint8_t)((255 - i) >> 2));
    }
    int bank = -1;
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++) {
            const uint32_t off = (uint32_t)y * 640 + (uint32_t)x;
            if ((int)(off >> 16) != bank) {
                bank = (int)(off >> 16);
                const uint16_t value = (uint16_t)(64 / gran * bank);
                if (flat_panel) {
                    PcOutPort16(0x3D6, (uint16_t)(0x10 | (value & 0xFF) << 8));
                } else {
                    r = PcRegs{};
                    r.ax = 0x4F05;
                    r.dx = value;
                    PcInt86(0x10, &r);
                }
            }
            PcPoke8(0xA0000 + (off & 0xFFFF), (uint8_t)((x / 2 + y) & 255));
        }
    return 1;
}

// The text page of make_refs.py's text_page(), cursor hidden.
inline void DrawText() {
    PcRegs r{};
    r.ax = 0x0003;
    PcInt86(0x10, &r);
    r = PcRegs{};
    r.ah = 0x01;
    r.cx = 0x2000;
    PcInt86(0x10, &r);
    auto put = [](int row, int col, const char* s, int n, uint8_t attr) {
        for (int i = 0; i < n; i++) {
            PcPoke8(0xB8000u + (uint32_t)(row * 80 + col + i) * 2, (uint8_t)s[i]);
            PcPoke8(0xB8000u + (uint32_t)(row * 80 + col + i) * 2 + 1, attr);
        }
    };
    PcTestTextPage(put);
}

}  // namespace pattern
