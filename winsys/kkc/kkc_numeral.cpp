// Kanji numerals: full-width digit strings written in kanji, positionally
// (一万二千三百四十五) or digit by digit, with ordinary or formal digits.
#include <string.h>

#include "kkc_internal.h"

namespace {

// 〇一二三四五六七八九〇壱弐参拾十百千萬
const char kTable[] =
    "\x81\x5A\x88\xEA\x93\xF1\x8E\x4F\x8E\x6C\x8C\xDC\x98\x5A\x8E\xB5\x94\xAA\x8B\xE3"
    "\x81\x5A\x88\xEB\x93\xF3\x8E\x51\x8F\x45\x8F\x5C\x95\x53\x90\xE7\xE4\xDD";
// 万 億 兆 京 垓
const char* const kGroupUnits[6] = {"", "\x96\x9C", "\x89\xAD", "\x92\x9B", "\x8B\x9E", "\x9A\xB4"};

// Entries of kTable are two bytes wide. The caller's pointer is moved on by reference, and no room
// is checked here.
void Put(char*& o, int index) {
    *o++ = kTable[2 * index];
    *o++ = kTable[2 * index + 1];
}

// Reads two bytes, so the caller must step in whole characters. Not a digit is -1 because 0 is a
// valid digit.
int DigitAt(const char* s) {
    if ((uint8_t)s[0] == 0x82 && (uint8_t)s[1] >= 0x4F && (uint8_t)s[1] <= 0x58)
        return (uint8_t)s[1] - 0x4F;
    return -1;
}

// Returns the trail byte rather than a plain yes, so that callers can tell the decimal point ．
// (0x44) from the separators 、 (0x41) and ， (0x43).
int Mark(const char* s) {
    if ((uint8_t)s[0] != 0x81) return 0;
    uint8_t t = (uint8_t)s[1];
    return (t == 0x41 || t == 0x43 || t == 0x44) ? t : 0;
}

// Only 0 to 3 have entries in the formal part of the table, from index 10 on; 4 to 9 look the same
// in every style.
int DigitIndex(int d, int style) { return (style == 2 || style == 4) && d <= 3 ? 10 + d : d; }

}  // namespace

// Separators and points count as parts of a number, so a string of marks alone passes. Empty input
// and odd byte counts fail.
int KkcIsNumber(const char* s, int length) {
    if (length <= 0 || length % 2) return 0;
    for (int i = 0; i < length; i += 2)
        if (DigitAt(s + i) < 0 && !Mark(s + i)) return 0;
    return 1;
}

// Separators are copied and ． becomes ・. Returns the bytes written, without a terminator.
int KkcNumeralDigits(const char* s, int length, int style, char* out) {
    char* o = out;
    for (int i = 0; i + 1 < length; i += 2) {
        int d = DigitAt(s + i);
        int m = Mark(s + i);
        if (d >= 0) {
            Put(o, DigitIndex(d, style));
        } else if (m == 0x44) {
            *o++ = (char)0x81;  // ・
            *o++ = (char)0x45;
        } else if (m) {
            *o++ = s[i];
            *o++ = s[i + 1];
        }
    }
    return (int)(o - out);
}

int KkcNumeralPositional(const char* digits, int length, int style, char* out) {
    char* o = out;
    int n = length / 2;
    bool groupMarked = false;
    for (int i = 0; i < n; i++) {
        int d = DigitAt(digits + 2 * i);
        if (d < 0) continue;
        // e is the power of ten, f the group of four digits and g the place within it. In １２３４５
        // the 1 has e = 4, so f = 1 and g = 0: it writes 一 and then 万.
        int e = n - 1 - i, f = e / 4, g = e % 4;
        // Every group starts unmarked: an all-zero group gets no unit.
        if (g == 3 || i == 0) groupMarked = false;
        if (d != 0) {
            // A 1 is left out before 十 and 百 but written before 千 and in the ones place: １１１０
            // gives 一千百十.
            if (!(d == 1 && (g == 1 || g == 2))) Put(o, style == 2 && d <= 3 ? 10 + d : d);
            // Entries 15 to 17 are 十, 百 and 千; entry 14 is 拾, which replaces 十 in style 2 alone.
            if (g != 0) Put(o, g == 1 && style == 2 ? 14 : 14 + g);
            // Any non-zero digit marks the group, the 1 of 一万 too.
            groupMarked = true;
        }
        // The unit is due at the group's last digit even when that digit is 0, as in 十万, where the
        // mark was set by an earlier digit.
        if (g == 0 && f > 0 && groupMarked) {
            if (f == 1 && style == 2)
                Put(o, 18);
            else if (f <= 5) {
                memcpy(o, kGroupUnits[f], 2);
                o += 2;
            }
        }
    }
    // Zeros alone write nothing above, and neither does an empty integer part: ．５ becomes 〇・五.
    if (o == out) Put(o, 0);
    return (int)(o - out);
}

uint32_t KkcNumeral(const char* s, int length, int style, char* out, int* outLength) {
    // outLength is set on success only; the error returns leave it as it was.
    if (!s || !out || !outLength || style < 1 || style > 4) return KKC_ERR_PARAMETER;
    if (!KkcIsNumber(s, length)) return KKC_ERR_PARAMETER;
    if (style >= 3) {
        *outLength = KkcNumeralDigits(s, length, style, out);
        return 0;
    }
    // Integer part without separators, then the fraction digit by digit.
    char digits[2 * KKC_INPUT_MAX] = {0};
    int nd = 0, i = 0;
    for (; i < length; i += 2) {
        if (Mark(s + i) == 0x44) break;
        if (DigitAt(s + i) >= 0) {
            digits[nd++] = s[i];
            digits[nd++] = s[i + 1];
        }
    }
    // Six groups of four digits are the most the group units name.
    if (nd / 2 > 24) return KKC_ERR_TOO_LONG;
    int n = KkcNumeralPositional(digits, nd, style, out);
    // The rest still begins with its ．, which is how the ・ gets written.
    if (i < length) n += KkcNumeralDigits(s + i, length - i, style, out + n);
    *outLength = n;
    return 0;
}

// Fills one row per accepted style, so the caller needs room for four. Lengths are in bytes and
// the texts are not terminated.
int KkcNumeralCandidates(const char* s, int length, char out[][KKC_NUMERAL_MAX], int* lengths) {
    if (!KkcIsNumber(s, length)) return 0;
    bool has1 = false, has23 = false;
    for (int i = 0; i < length; i += 2) {
        int d = DigitAt(s + i);
        if (d == 1) has1 = true;
        if (d == 2 || d == 3) has23 = true;
    }
    int chars = length / 2;
    // A single character has no places to spell out, and more than 48 bytes (24 characters, marks
    // included) is offered digit by digit only.
    int first = (chars == 1 || length > 48) ? 3 : 1;
    int count = 0;
    for (int style = first; style <= 4; style++) {
        if (style == 3 && first == 1 && !has1 && !has23) continue;
        // Without a 1, 2 or 3 the formal styles are skipped. Style 3 is skipped as well when the
        // positional form is on offer, so ５６ gives just 五十六.
        if ((style == 2 || style == 4) && !has1 && !has23) continue;
        int n = 0;
        if (KkcNumeral(s, length, style, out[count], &n) || n > KKC_NUMERAL_MAX) continue;
        bool dup = false;
        for (int k = 0; k < count; k++)
            if (lengths[k] == n && memcmp(out[k], out[count], (size_t)n) == 0) dup = true;
        // count does not move, so the next style overwrites this row. １． needs this: styles 1 and
        // 3 both give 一・, and styles 2 and 4 both give 壱・.
        if (dup) continue;
        lengths[count++] = n;
    }
    return count;
}
