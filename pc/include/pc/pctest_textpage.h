// The text page of the text-mode picture tests (tests/pc3/make_refs.py's
// text_page() draws its reference independently): single-byte text,
// half-width katakana, Shift-JIS double-byte characters, a lead byte at the
// end of a row, every attribute, and blinking text, on a blank page of
// attribute 07h.
#pragma once
#include <stdint.h>

// Hands each run to put(row, col, bytes, count, attribute).
template <class Put>
inline void PcTestTextPage(Put put) {
    put(0, 0, "Nimbro PC text mode", 19, 0x07);
    put(1, 2, "ABC xyz 0123 !@#", 16, 0x1E);
    put(2, 0, "\x93\xfa\x96\x7b\x8c\xea\x83\x65\x83\x4c\x83\x58\x83\x67", 14, 0x4F);
    put(3, 10, "\xb1\xb2\xb3", 3, 0x0A);
    put(3, 79, "\x93", 1, 0x07);
    put(4, 0, "\xfa", 1, 0x07);
    for (int c = 0; c < 16; c++) {
        put(5, c * 2, "X", 1, (uint8_t)c);
        put(5, c * 2 + 1, " ", 1, (uint8_t)(c < 8 ? c << 4 : (c & 7) << 4));
    }
    put(6, 4, "\x8a", 1, 0x1F);
    put(6, 5, "\xbf", 1, 0x2E);
    put(7, 0, "Blink", 5, 0xCE);
}
