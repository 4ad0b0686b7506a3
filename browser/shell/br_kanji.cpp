// Japanese code conversion between Shift-JIS, EUC-JP and ISO-2022-JP.
#include "br_kanji.h"

#include <new>
#include <string.h>

namespace {

// Converts Japanese text by arithmetic on byte pairs, with the JIS pair as the middle form between
// Shift-JIS and EUC-JP. A table built at compile time tells which roles a byte can play; the text
// converters and the encoding guess walk the bytes with it and step over both bytes of a pair at
// once. The converters that work in place look for an unfinished end before their first write, and
// their output never outgrows the input. KanjiSjisToJis adds escape sequences and so writes to a
// new buffer.
constexpr uint8_t kEsc = 0x1B;

// The roles overlap, so a byte may carry several bits: 8Eh gets EUC first, Shift-JIS first and
// Shift-JIS second, 0x0D together. Only its place in the text decides which one applies.
constexpr uint8_t ClassOf(int b) {
    uint8_t c = 0;
    if (b == 0x8E || (b >= 0x90 && b <= 0x9F) || (b >= 0xA1 && b <= 0xFE)) c |= KANJI_EUC_FIRST;
    if (b >= 0xA0 && b <= 0xFE) c |= KANJI_EUC_SECOND;
    if ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) c |= KANJI_SJIS_FIRST;
    if ((b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC)) c |= KANJI_SJIS_SECOND;
    if (b >= 0xA0 && b <= 0xDF) c |= KANJI_KATAKANA;
    return c;
}

constexpr auto MakeTable() {
    struct T {
        uint8_t v[512];
    } t{};
    // Only even entries are filled; the odd ones stay 0, which is why KanjiIsClass looks up b * 2.
    for (int b = 0; b < 256; ++b) t.v[b * 2] = ClassOf(b);
    return t;
}
constexpr auto kTable = MakeTable();

// ESC $ @ / ESC $ B open two-byte mode; ESC ( H / J / B close it. Answers 2
// for an opening, 1 for a closing sequence, 0 for none.
int EscapeAt(const uint8_t* p) {
    // Each byte is read only after the one before it has matched, so the test cannot run past the
    // terminating zero.
    if (p[0] != kEsc) return 0;
    if (p[1] == '$' && (p[2] == '@' || p[2] == 'B')) return 2;
    if (p[1] == '(' && (p[2] == 'H' || p[2] == 'J' || p[2] == 'B')) return 1;
    return 0;
}

// A pair whose arithmetic gives a 00 byte would end the text there: such a
// pair is not a code of the target encoding and is copied as it stands.
bool Converted(uint8_t a, uint8_t b) { return a && b; }

// True when the text ends with a lone first byte of the class.
bool EndsInLoneFirst(const uint8_t* p, uint8_t cls) {
    for (; *p; ++p) {
        if (!KanjiIsClass(*p, cls)) continue;
        if (!p[1]) return true;
        // Steps over the second byte, which may itself look like a first one: in 88h 9Fh both
        // bytes are of the Shift-JIS first class, yet the pair is complete.
        ++p;
    }
    return false;
}

}  // namespace

// An array cannot be initialised from another array, so the macros spell out the entries: R gives
// 2, R8 8, R64 64, and eight R64 make 512.
const uint8_t g_KanjiClassTable[512] = {
#define R(i)  kTable.v[i], kTable.v[i + 1]
#define R8(i) R(i), R(i + 2), R(i + 4), R(i + 6)
#define R64(i) \
    R8(i), R8(i + 8), R8(i + 16), R8(i + 24), R8(i + 32), R8(i + 40), R8(i + 48), R8(i + 56)
    R64(0), R64(64), R64(128), R64(192), R64(256), R64(320), R64(384), R64(448),
#undef R64
#undef R8
#undef R
};

void KanjiSjisPairToJis(uint8_t* first, uint8_t* second) {
    uint8_t s1 = *first, s2 = *second;
    // One Shift-JIS first byte covers two JIS rows; this gives the odd one. For 88h 9Fh it is 2Fh;
    // the second byte becomes 9Eh, which selects the even row, and the result is 30h 21h.
    s1 = (uint8_t)(s1 < 0xA0 ? 2 * (s1 - 113) + 1 : 2 * (s1 - 177) + 1);
    // Shift-JIS has no second byte 7Fh; moving the upper bytes down by one closes that gap.
    if (s2 >= 0x80) s2 = (uint8_t)(s2 - 1);
    if (s2 >= 0x9E) {
        s1 = (uint8_t)(s1 + 1);
        s2 = (uint8_t)(s2 - 125);
    } else {
        s2 = (uint8_t)(s2 - 31);
    }
    *first = s1;
    *second = s2;
}

void KanjiJisPairToSjis(uint8_t* first, uint8_t* second) {
    const unsigned j1 = *first, j2 = *second;
    // Even rows take the upper half of the second bytes, odd rows the lower half with 7Fh left
    // out: 5Fh becomes 7Eh, 60h becomes 80h. The first byte jumps likewise, from 9Fh for row 5Eh
    // to E0h for row 5Fh.
    if (!(j1 & 1))
        *second = (uint8_t)(j2 + 126);
    else
        *second = (uint8_t)(j2 >= 0x60 ? j2 + 32 : j2 + 31);
    *first = (uint8_t)(j1 <= 0x5E ? (j1 + 225) / 2 : (j1 + 353) / 2);
}

void KanjiSjisPairToEuc(uint8_t* first, uint8_t* second) {
    KanjiSjisPairToJis(first, second);
    *first = (uint8_t)(*first + 0x80);
    *second = (uint8_t)(*second + 0x80);
}

int KanjiEucPairToSjis(uint8_t* first, uint8_t* second) {
    if (*first == 0x8E) {
        *first = *second;
        return 1;
    }
    *first = (uint8_t)(*first - 0x80);
    *second = (uint8_t)(*second - 0x80);
    KanjiJisPairToSjis(first, second);
    return 2;
}

char* KanjiSjisToEuc(char* text) {
    uint8_t* p = (uint8_t*)text;
    // Once this has passed, every first byte met in the loop has a second one, so p[1] is not the
    // terminator.
    if (EndsInLoneFirst(p, KANJI_SJIS_FIRST)) return nullptr;
    for (; *p; ++p) {
        if (!KanjiIsClass(*p, KANJI_SJIS_FIRST)) continue;
        uint8_t a = p[0], b = p[1];
        KanjiSjisPairToEuc(&a, &b);
        if (Converted(a, b)) {
            p[0] = a;
            p[1] = b;
        }
        ++p;
    }
    return text;
}

char* KanjiEucToSjis(char* text) {
    const uint8_t* r = (const uint8_t*)text;
    if (EndsInLoneFirst(r, KANJI_EUC_FIRST)) return nullptr;
    uint8_t* w = (uint8_t*)text;
    while (*r) {
        if (KanjiIsClass(*r, KANJI_EUC_FIRST)) {
            uint8_t a = r[0], b = r[1];
            const int n = KanjiEucPairToSjis(&a, &b);
            // A katakana result has one byte and leaves b without meaning, so only two-byte
            // results are tested for zeros.
            if (n == 1 || Converted(a, b)) {
                *w++ = a;
                if (n == 2) *w++ = b;
            } else {
                *w++ = r[0];
                *w++ = r[1];
            }
            r += 2;
        } else {
            *w++ = *r++;
        }
    }
    *w = 0;
    return text;
}

char* KanjiJisToSjis(char* text) {
    // A first pass only follows the mode, so that a text left in two-byte
    // mode is refused before anything is changed.
    bool two = false;
    for (const uint8_t* p = (const uint8_t*)text; *p;) {
        if (const int e = EscapeAt(p)) {
            two = e == 2;
            p += 3;
        } else {
            // A following byte of 20h or less, such as a line end or the ESC of a closing
            // sequence, is not taken as a second byte. The second pass uses the same test, or the
            // two would disagree about the mode.
            p += (two && p[1] > 0x20) ? 2 : 1;
        }
    }
    if (two) return nullptr;
    const uint8_t* r = (const uint8_t*)text;
    uint8_t* w = (uint8_t*)text;
    while (*r) {
        if (const int e = EscapeAt(r)) {
            two = e == 2;
            r += 3;
        } else if (two && r[1] > 0x20) {
            uint8_t a = r[0], b = r[1];
            KanjiJisPairToSjis(&a, &b);
            if (!Converted(a, b)) a = r[0], b = r[1];
            *w++ = a;
            *w++ = b;
            r += 2;
        } else {
            *w++ = *r++;
        }
    }
    *w = 0;
    return text;
}

char* KanjiSjisToJis(const char* text) {
    const size_t n = strlen(text);
    // The worst case is a single pair: 3 bytes to open, 2 of code and 3 to close, 8 for 2 bytes of
    // input.
    char* out = new (std::nothrow) char[n * 4 + 1];
    if (!out) return nullptr;
    const uint8_t* r = (const uint8_t*)text;
    uint8_t* w = (uint8_t*)out;
    bool two = false;
    while (*r) {
        uint8_t a = r[0], b = r[1];
        if (KanjiIsClass(a, KANJI_SJIS_FIRST) && b) KanjiSjisPairToJis(&a, &b);
        // Looks at r again because a and b may already hold the converted pair.
        if (KanjiIsClass(r[0], KANJI_SJIS_FIRST) && r[1] && Converted(a, b)) {
            if (!two) {
                *w++ = kEsc;
                *w++ = '$';
                *w++ = 'B';
                two = true;
            }
            *w++ = a;
            *w++ = b;
            r += 2;
        } else {
            if (two) {
                *w++ = kEsc;
                *w++ = '(';
                *w++ = 'B';
                two = false;
            }
            // A pair without a code of its own goes out whole as single
            // bytes, so its second byte cannot start a pair.
            if (KanjiIsClass(r[0], KANJI_SJIS_FIRST) && r[1]) *w++ = *r++;
            *w++ = *r++;
        }
    }
    if (two) {
        *w++ = kEsc;
        *w++ = '(';
        *w++ = 'B';
    }
    *w = 0;
    return out;
}

int KanjiDetectEncoding(const char* text, size_t n) {
    const uint8_t* t = (const uint8_t*)text;
    int eucBad = 0;
    for (size_t i = 0; i < n; ++i) {
        // Only the first n bytes count, so an escape cut off by n is not recognised.
        if (t[i] == kEsc && i + 2 < n && t[i + 1] == '$' && (t[i + 2] == '@' || t[i + 2] == 'B'))
            return KANJI_JIS;
        if (KanjiIsClass(t[i], KANJI_EUC_FIRST)) {
            if (i + 1 >= n) {
                ++eucBad;
                break;
            }
            if (!KanjiIsClass(t[i + 1], KANJI_EUC_SECOND)) ++eucBad;
            ++i;
        }
    }
    int sjisBad = 0, pairs = 0, kana = 0;
    for (size_t i = 0; i < n; ++i) {
        if (KanjiIsClass(t[i], KANJI_SJIS_FIRST)) {
            ++pairs;
            if (i + 1 >= n) {
                ++sjisBad;
                break;
            }
            if (!KanjiIsClass(t[i + 1], KANJI_SJIS_SECOND)) ++sjisBad;
            ++i;
        } else if (KanjiIsClass(t[i], KANJI_KATAKANA)) {
            ++kana;
        }
    }
    // With bad pairs on both sides the encoding with fewer wins, and a tie goes to Shift-JIS.
    if (sjisBad) return (eucBad == 0 || eucBad < sjisBad) ? KANJI_EUC : KANJI_SJIS;
    // EUC pairs often read as katakana in Shift-JIS, so many katakana speak for EUC. Plain ASCII
    // has 0 of both and also answers EUC.
    if (eucBad == 0) return kana >= pairs ? KANJI_EUC : KANJI_SJIS;
    return KANJI_SJIS;
}

void KanjiRemapRow13(uint8_t* first, uint8_t* second) {
    if (*first != 0x87) return;
    const uint8_t s = *second;
    // This run moves as a block: 54h to 5Dh become FAh 4Ah to FAh 53h. Codes found neither here
    // nor in the table stay as they are.
    if (s >= 0x54 && s <= 0x5D) {
        *first = 0xFA;
        *second = (uint8_t)(s - 10);
        return;
    }
    static constexpr struct {
        uint8_t from, first, second;
    } kRow[] = {
        {0x82, 0xFA, 0x59}, {0x84, 0xFA, 0x5A}, {0x8A, 0xFA, 0x58}, {0x90, 0x81, 0xE0},
        {0x91, 0x81, 0xDF}, {0x92, 0x81, 0xE7}, {0x95, 0x81, 0xE3}, {0x96, 0x81, 0xDB},
        {0x97, 0x81, 0xDA}, {0x9A, 0xFA, 0x5B}, {0x9B, 0x81, 0xBF}, {0x9C, 0x81, 0xBE},
    };
    for (const auto& e : kRow) {
        if (e.from == s) {
            *first = e.first;
            *second = e.second;
            return;
        }
    }
}
