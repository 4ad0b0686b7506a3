// Reading key codes: one byte per kana, by which the dictionaries are keyed,
// and the error filter every engine answer passes through.
#include <string.h>

#include "kkc_internal.h"

namespace {

// Codes 114-123: the marks, in code order.
constexpr uint16_t kMarks[10] = {0x814A, 0x814B, 0x815B, 0x8144, 0x8143,
                                 0x8145, 0x8192, 0x8141, 0x817C, 0x815E};
// Kana that combine with a following small ゃ ゅ ょ (codes 144-179).
constexpr uint8_t kCombining[12] = {0xAB, 0xAC, 0xB5, 0xB6, 0xBF, 0xC0,
                                    0xC9, 0xD0, 0xD1, 0xD2, 0xDD, 0xE8};

// The position matters as well as the match: KeyCodeOf gives each of these kana three consecutive
// codes from 144, and KeyToText divides them back, so reordering the table would change the key
// codes.
int CombiningIndex(uint8_t trail) {
    for (int i = 0; i < 12; i++)
        if (kCombining[i] == trail) return i;
    return -1;
}

int SmallIndex(uint8_t trail) {
    return trail == 0xE1 ? 0 : trail == 0xE3 ? 1 : trail == 0xE5 ? 2 : -1;
}

}  // namespace

// Tries the longest match first, so a four-byte pair becomes one code and never two. Returns 0 for
// single-byte characters and for a lead byte cut off at the end, leaving *code unset.
int KeyCodeOf(const uint8_t* s, int length, uint8_t* code, int system) {
    if (length < 2 || !KkcIsLead(s[0])) return 0;
    uint16_t ch = (uint16_t)(s[0] << 8 | s[1]);
    if (ch >= 0x829F && ch <= 0x82F1) {
        uint8_t t = s[1];
        // Done before the pair test, so ぢゃ follows じゃ to code 153; with system 0 it keeps its own
        // code, 159.
        if (system && t == 0xC0) t = 0xB6;  // ぢ as じ
        if (system && t == 0xC3) t = 0xB8;  // づ as ず
        if (length >= 4 && s[2] == 0x82) {
            // For しょ (82B5 82E5) k is 2 and m is 2, giving 144 + 6 + 2 = 152.
            int k = CombiningIndex(t), m = SmallIndex(s[3]);
            if (k >= 0 && m >= 0) {
                *code = (uint8_t)(144 + 3 * k + m);
                return 4;
            }
        }
        if (t == 0xA4 && length >= 4 && s[2] == 0x81 && s[3] == 0x4A) {
            *code = KEY_VU;
            return 4;
        }
        *code = (uint8_t)(t - 0x80);
        return 2;
    }
    for (int i = 0; i < 10; i++)
        if (kMarks[i] == ch) {
            *code = (uint8_t)(114 + i);
            return 2;
        }
    if (ch >= 0x824F && ch <= 0x8258) {
        *code = (uint8_t)(207 + ch - 0x824F);
        return 2;
    }
    if (ch >= 0x8260 && ch <= 0x8279) {
        *code = (uint8_t)(224 + ch - 0x8260);
        return 2;
    }
    // Small letters share the codes of the capitals, so KeyToText returns ａ as Ａ.
    if (ch >= 0x8281 && ch <= 0x829A) {
        *code = (uint8_t)(224 + ch - 0x8281);
        return 2;
    }
    return 0;
}

// Empty text gives 0. On -1 the codes stored before the failure stay in the buffer.
int KeyFromText(const char* text, int length, uint8_t* codes, int capacity, int system) {
    int n = 0;
    for (int i = 0; i < length;) {
        uint8_t c;
        // Passing the bytes that remain keeps the look-ahead for a pair inside the text.
        int used = KeyCodeOf((const uint8_t*)text + i, length - i, &c, system);
        if (!used || n >= capacity) return -1;
        codes[n++] = c;
        i += used;
    }
    return n;
}

// Writes no terminating NUL; the caller must use the returned length.
int KeyToText(const uint8_t* codes, int count, char* out, int capacity) {
    int n = 0;
    for (int i = 0; i < count; i++) {
        uint8_t c = codes[i];
        uint16_t a = 0, b = 0;
        if (c >= 31 && c <= 113)
            a = (uint16_t)(0x8200 | (c + 0x80));
        else if (c >= 114 && c <= 123)
            a = kMarks[c - 114];
        else if (c >= 144 && c <= 179) {
            // Reverses the pair formula: 152 - 144 = 8, and 8 / 3 = 2 selects し while 8 % 3 = 2
            // selects ょ.
            a = (uint16_t)(0x8200 | kCombining[(c - 144) / 3]);
            b = (uint16_t)(0x8200 | (0xE1 + 2 * ((c - 144) % 3)));
        } else if (c == KEY_VU) {
            a = 0x82A4;
            b = 0x814A;
        } else if (c >= 207 && c <= 216)
            a = (uint16_t)(0x824F + c - 207);
        else if (c >= 224 && c <= 249)
            a = (uint16_t)(0x8260 + c - 224);
        else
            return -1;
        // b is nonzero only for pairs; checking both characters together means a pair is never
        // half written.
        if (n + (b ? 4 : 2) > capacity) return -1;
        out[n++] = (char)(a >> 8);
        out[n++] = (char)a;
        if (b) {
            out[n++] = (char)(b >> 8);
            out[n++] = (char)b;
        }
    }
    return n;
}

uint32_t KkcFilterError(uint32_t error) {
    // The known numbers in descending order, then one entry that is not one.
    static const uint16_t kKnown[64] = {
        288, 233, 231, 230, 206, 187, 161, 132, 131, 123, 122, 121, 112, 111, 110, 109,
        108, 107, 106, 105, 103, 102, 101, 100, 95,  87,  84,  82,  80,  36,  35,  34,
        33,  32,  31,  30,  29,  27,  26,  25,  24,  23,  22,  21,  20,  19,  18,  17,
        16,  15,  13,  12,  11,  10,  9,   8,   7,   6,   5,   4,   3,   2,   1,   4608};
    // Zero is not in the table, so without this test success would come out as KKC_ERR_OTHER.
    if (error == 0) return 0;
    // The engine's own numbers for dictionary sets reach the caller as they are.
    if (error == KKC_ERR_NO_DICTIONARY || error == KKC_ERR_SOME_DICTIONARIES) return error;
    // Stops at 63 to leave the closing 4608 out of the comparison.
    for (int i = 0; i < 63; i++)
        if (kKnown[i] == error) return error;
    return KKC_ERR_OTHER;
}
