// The keyboard's tables: virtual keys of the BIOS key words, the unshifted
// characters of the scan codes, and code page 860 typed for a program on 850.
#include "vu_core_internal.h"

namespace {

struct KeyWordRow {
    uint16_t virtualKey;
    uint16_t words[4];  // key words of the key (0xFFFF: none)
};

// Plain, Shift, Alt and Ctrl forms where a key has them. The entries of the
// virtual keys the BIOS never reports (shift, ctrl and alt come from the
// shift state) are left out: their key word FFFFh never matches.
const KeyWordRow kKeyWords[] = {
    {VU_VK_BREAK, {0x0000, 0xFFFF, 0xFFFF, 0xFFFF}},
    {VU_VK_BACKSPACE, {0x0E08, 0x0E00, 0x0E7F, 0xFFFF}},
    {VU_VK_TAB, {0x0F09, 0xA500, 0x9400, 0xFFFF}},
    {VU_VK_BACKTAB, {0x0F00, 0xFFFF, 0xFFFF, 0xFFFF}},
    {VU_VK_NEWLINE, {0x1C0D, 0x1C00, 0x1C0A, 0xFFFF}},
    {14, {0xB300, 0xB500, 0xB400, 0xFFFF}},
    {VU_VK_ESC, {0x011B, 0x0100, 0xFFFF, 0xFFFF}},
    {VU_VK_SPACE, {0x3920, 0x0020, 0xFFFF, 0xFFFF}},
    // The grey keys: the plain key, its E0h form, Alt and Ctrl. Alt with a
    // grey key gives the scan code with character 0 (the BIOS's A100h for
    // Alt+PgDn as for the others).
    {VU_VK_PAGEUP, {0x4900, 0x49E0, 0x9900, 0x84E0}},
    {VU_VK_PAGEDOWN, {0x5100, 0x51E0, 0xA100, 0x76E0}},
    {VU_VK_END, {0x4F00, 0x4FE0, 0x9F00, 0x75E0}},
    {VU_VK_HOME, {0x4700, 0x47E0, 0x9700, 0x77E0}},
    {VU_VK_LEFT, {0x4B00, 0x4BE0, 0x9B00, 0x73E0}},
    {VU_VK_UP, {0x4800, 0x48E0, 0x9800, 0x8DE0}},
    {VU_VK_RIGHT, {0x4D00, 0x4DE0, 0x9D00, 0x74E0}},
    {VU_VK_DOWN, {0x5000, 0x50E0, 0xA000, 0x91E0}},
    {VU_VK_PRINTSCRN, {0x7200, 0xFFFF, 0xFFFF, 0xFFFF}},
    {VU_VK_INSERT, {0x5200, 0x52E0, 0xA200, 0x92E0}},
    {VU_VK_DELETE, {0x5300, 0x53E0, 0xA300, 0x93E0}},
    {VU_VK_ENTER, {0xE00D, 0xA600, 0xE00A, 0xFFFF}},
    {VU_VK_F11, {0x8500, 0x8700, 0x8B00, 0x8900}},
    {VU_VK_F12, {0x8600, 0x8800, 0x8C00, 0x8A00}},
};

// Code page 860 characters that code page 850 has at another code, and
// those it lacks (FFh); every other code is the same character in both.
struct CodeRow {
    uint8_t from, to;
};
const CodeRow kCp860To850[] = {
    {0x84, 0xC6}, {0x86, 0xB5}, {0x89, 0xD2}, {0x8B, 0xD6}, {0x8C, 0xE2}, {0x8E, 0xC7},
    {0x8F, 0xB6}, {0x91, 0xB7}, {0x92, 0xD4}, {0x94, 0xE4}, {0x96, 0xE9}, {0x98, 0xDE},
    {0x99, 0xE5}, {0x9B, 0xBD}, {0x9D, 0xEB}, {0x9F, 0xE0}, {0xA9, 0xE3},
};
struct CodeRange {
    uint8_t first, last;
};
// Box drawing and Greek letters 850 does not have. E6h (micro sign) and
// F8h (degree sign) stand at the same code in both pages.
const CodeRange kCp860Missing[] = {
    {0x9E, 0x9E}, {0xB5, 0xB8}, {0xBD, 0xBE}, {0xC6, 0xC7}, {0xCF, 0xD8},
    {0xDD, 0xDE}, {0xE0, 0xE0}, {0xE2, 0xE5}, {0xE7, 0xF0}, {0xF2, 0xF5},
    {0xF7, 0xF7}, {0xF9, 0xF9}, {0xFB, 0xFC},
};

}  // namespace

uint32_t VuVirtualKeyOf(uint16_t keyWord) {
    for (const KeyWordRow& row : kKeyWords)
        for (uint16_t w : row.words)
            if (w == keyWord && w != 0xFFFF) return row.virtualKey;
    // F1 to F10: plain, Shift, Alt and Ctrl forms.
    uint8_t scan = (uint8_t)(keyWord >> 8);
    if ((keyWord & 0xFF) == 0) {
        static const uint8_t kBase[4] = {0x3A, 0x53, 0x67, 0x5D};
        for (uint8_t base : kBase)
            if (scan > base && scan <= base + 10) return VU_VK_F1 + (scan - base - 1);
    }
    return 0;
}

uint8_t VuUnshiftedChar(uint8_t scan) {
    static const char kRow1[] = "1234567890-^";  // 02h to 0Dh
    static const char kRow2[] = "qwertyuiop[]";  // 10h to 1Bh
    static const char kRow3[] = "asdfghjkl;:";   // 1Eh to 28h
    static const char kRow4[] = "zxcvbnm,./";    // 2Ch to 35h
    if (scan >= 0x02 && scan <= 0x0D) return (uint8_t)kRow1[scan - 0x02];
    if (scan >= 0x10 && scan <= 0x1B) return (uint8_t)kRow2[scan - 0x10];
    if (scan >= 0x1E && scan <= 0x28) return (uint8_t)kRow3[scan - 0x1E];
    if (scan >= 0x2C && scan <= 0x35) return (uint8_t)kRow4[scan - 0x2C];
    switch (scan) {
        case 0x29: return '@';
        case 0x2B: return '\\';
        case 0x0E: return 0x08;
        case 0x0F:
        case 0xA5:
        case 0x94: return 0x09;
        case 0x1C: return 0x0D;
        case 0x01: return 0x1B;
        case 0x96: return '*';
        case 0x95: return '/';
        case 0x93: return '.';
        case 0x8E: return '-';
        case 0x90: return '+';
        default: return 0;
    }
}

uint8_t VuCp860To850(uint8_t ch) {
    for (const CodeRow& row : kCp860To850)
        if (row.from == ch) return row.to;
    for (const CodeRange& r : kCp860Missing)
        if (ch >= r.first && ch <= r.last) return 0xFF;
    return ch;
}
