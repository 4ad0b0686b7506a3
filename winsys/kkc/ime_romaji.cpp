// Romaji to kana: a small state machine over the letters typed, answering
// the kana a letter finishes as hiragana, katakana or half-width katakana.
#include <string.h>

#include "kkc_internal.h"

namespace {

// One row per letter A to Z. A code has the base kana in its low six bits, bit 7 for voiced and
// bit 6 for semi-voiced: B's 165 is 128 + 37, は voiced to ば, and P's 101 is 64 + 37, ぱ.
struct ConsonantRow {
    uint8_t v[5];  // A I U E O; F0h+n = alone code, then small kana n
    // Bit n stands for letter n of kSecondLetters, so the mask, that string and the rows of
    // kSecond must keep the same order.
    uint8_t mask;  // second letters accepted: 1 Y, 2 H, 4 S, 8 W, 16 C
    uint8_t alone;
};
// Indexed by letter - 'A'. A vowel's row holds its kana in column 0, whatever column the vowel has
// elsewhere.
constexpr ConsonantRow kRows[26] = {
    {{12, 0, 0, 0, 0}, 0, 0},
    {{165, 166, 167, 168, 169}, 1, 167},
    {{17, 23, 19, 25, 21}, 3, 19},
    {{155, 156, 157, 158, 159}, 3, 159},
    {{15, 0, 0, 0, 0}, 0, 0},
    {{242, 243, 39, 245, 246}, 0, 39},
    {{145, 146, 147, 148, 149}, 9, 147},
    {{37, 38, 39, 40, 41}, 1, 37},
    {{13, 0, 0, 0, 0}, 0, 0},
    {{247, 151, 248, 245, 249}, 1, 151},
    {{17, 18, 19, 20, 21}, 9, 19},
    {{50, 51, 52, 53, 54}, 1, 52},
    {{42, 43, 44, 45, 46}, 1, 44},
    {{32, 33, 34, 35, 36}, 1, 56},
    {{16, 0, 0, 0, 0}, 0, 0},
    {{101, 102, 103, 104, 105}, 1, 103},
    {{242, 243, 19, 245, 246}, 8, 19},
    {{50, 51, 52, 53, 54}, 1, 52},
    {{22, 23, 24, 25, 26}, 3, 24},
    {{27, 28, 29, 30, 31}, 23, 31},
    {{14, 0, 0, 0, 0}, 0, 0},
    {{242, 243, 142, 245, 246}, 0, 142},
    {{55, 57, 14, 58, 1}, 0, 55},
    {{0, 0, 0, 0, 0}, 0, 0},
    {{47, 13, 48, 245, 49}, 0, 13},
    {{150, 151, 152, 153, 154}, 1, 152},
};
// Row by second letter, column by vowel: the kana that follows the first one. 0 means the first
// kana stands alone, as in "shi" and "tsu".
constexpr uint8_t kSecond[5][5] = {
    {7, 3, 8, 5, 9}, {7, 0, 8, 5, 9}, {2, 3, 0, 5, 6}, {11, 3, 4, 5, 6}, {17, 23, 19, 25, 21}};
constexpr uint8_t kTch[5] = {7, 0, 8, 5, 9};
constexpr char kSecondLetters[] = "YHSWC";

// Hiragana trail bytes of the base kana 1-58.
constexpr uint8_t kTrail[59] = {
    0,    0xF0, 0x9F, 0xA1, 0xA3, 0xA5, 0xA7, 0xE1, 0xE3, 0xE5, 0xC1, 0xEC, 0xA0, 0xA2, 0xA4,
    0xA6, 0xA8, 0xA9, 0xAB, 0xAD, 0xAF, 0xB1, 0xB3, 0xB5, 0xB7, 0xB9, 0xBB, 0xBD, 0xBF, 0xC2,
    0xC4, 0xC6, 0xC8, 0xC9, 0xCA, 0xCB, 0xCC, 0xCD, 0xD0, 0xD3, 0xD6, 0xD9, 0xDC, 0xDD, 0xDE,
    0xDF, 0xE0, 0xE2, 0xE4, 0xE6, 0xE7, 0xE8, 0xE9, 0xEA, 0xEB, 0xED, 0xF1, 0xEE, 0xEF};

// Pending letters live here between calls, so there is one typing stream for the whole program.
// codes and count hold only what the current call has finished.
struct RomajiState {
    uint32_t state, small;
    int consonant, second;
    uint8_t codes[4];
    int count;
} g_romaji;

// The order A I U E O is the column order of kRows, kSecond and kTch.
int VowelIndex(int letter) {
    switch (letter) {
        case 'A': return 0;
        case 'I': return 1;
        case 'U': return 2;
        case 'E': return 3;
        case 'O': return 4;
    }
    return -1;
}

// Codes past the third are dropped. Three is the most one letter finishes: the last letter of
// "tcha" gives っ, ち and ゃ.
void Emit(uint8_t code) {
    if (g_romaji.count < 3) g_romaji.codes[g_romaji.count++] = code;
}

// A table value: one code, or the row's alone code and a small kana.
void EmitValue(int row, uint8_t v) {
    // "fa" is F2h in the F row: the alone code 39 (ふ), then small kana 2 (ぁ).
    if (v >= 0xF0) {
        Emit(kRows[row].alone);
        Emit((uint8_t)(v - 0xF0));
    } else {
        Emit(v);
    }
}

// Kana without a small form come back unchanged. Small か and け (59 and 60) exist only for
// katakana, since WriteCode has no bytes for them in the other kinds.
uint8_t SmallForm(uint8_t code, uint32_t kind) {
    switch (code) {
        case 47: return 7;
        case 48: return 8;
        case 49: return 9;
        case 29: return 10;
        case 55: return 11;
    }
    if (code >= 12 && code <= 16) return (uint8_t)(code - 10);
    if (kind == 1 && code == 17) return 59;
    if (kind == 1 && code == 20) return 60;
    return code;
}

// Leaves codes and count alone, so kana already emitted in this call survive the return to state
// 0.
void Clear() {
    g_romaji.state = 0;
    g_romaji.small = 0;
    g_romaji.consonant = g_romaji.second = 0;
}

bool IsLetter(int c) { return c >= 'A' && c <= 'Z'; }

// Any other character goes through the states as a letter that continues
// nothing: what is pending comes out whole, and the character itself
// leaves nothing pending.
void Process(int letter, uint32_t kind) {
    RomajiState& s = g_romaji;
    int vowel = VowelIndex(letter);
    switch (s.state) {
        case 0:
            if (!IsLetter(letter)) {
                Clear();
                return;
            }
            if (letter == 'X') {
                // X keeps state 0 and only marks the next kana as small.
                s.small = 1;
                return;
            }
            s.consonant = letter - 'A';
            if (vowel >= 0) {
                uint8_t code = kRows[s.consonant].v[0];
                // Full vowels are 12 to 16 and small ones 2 to 6: "xa" gives 12 - 10 = 2, ぁ.
                Emit(s.small ? (uint8_t)(code - 10) : code);
                s.small = 0;
                return;
            }
            s.state = 1;
            return;
        case 1: {
            const ConsonantRow& row = kRows[s.consonant];
            if (letter - 'A' == s.consonant) {
                // "nn" is a finished ん, so nothing stays pending. Any other doubled consonant
                // gives っ and stays in state 1: in "kka" the second k emits っ and the a then
                // completes か.
                if (letter == 'N') {
                    Emit(56);
                    Clear();
                } else {
                    Emit(10);
                }
                return;
            }
            if (vowel >= 0) {
                uint8_t v = row.v[vowel];
                if (v >= 0xF0)
                    EmitValue(s.consonant, v);
                else
                    Emit(s.small ? SmallForm(v, kind) : v);
                Clear();
                return;
            }
            // The IsLetter test matters for character 0, which strchr would match at the string's
            // terminator.
            const char* p = IsLetter(letter) ? strchr(kSecondLetters, letter) : nullptr;
            if (p && (row.mask >> (p - kSecondLetters) & 1)) {
                s.second = (int)(p - kSecondLetters);
                s.state = 2;
                return;
            }
            // The consonant cannot go on, so it comes out alone and the letter starts afresh: "kt"
            // emits く and holds t. Clear must come first, so that the nested call runs from state
            // 0 and cannot recurse again.
            Emit(row.alone);
            Clear();
            Process(letter, kind);
            return;
        }
        case 2: {
            // c and row are taken before any Clear below resets the consonant to 0.
            int c = s.consonant + 'A';
            const ConsonantRow& row = kRows[s.consonant];
            uint8_t first = 0;
            switch (s.second) {
                case 0: first = c == 'C' ? 28 : row.v[1]; break;
                case 1:
                    // T and D do not form a digraph with H: "thi" is てぃ, while "tha" is simply と
                    // and は. Without a vowel, "th" comes out as とは before the new letter is
                    // processed.
                    if (c == 'D' || c == 'T') {
                        Clear();
                        if (letter == 'I') {
                            Emit(row.v[3]);
                            Emit(3);
                        } else if (vowel >= 0) {
                            Emit(row.alone);
                            Emit(kRows['H' - 'A'].v[vowel]);
                        } else {
                            Emit(row.alone);
                            Emit(37);
                            Process(letter, kind);
                        }
                        return;
                    }
                    first = c == 'C' ? 28 : row.v[1];
                    break;
                case 2:
                case 3: first = row.v[2]; break;
                case 4:
                    if (letter == 'H') {
                        // "tch" waits in state 3 for its vowel. After X the T is dropped and the
                        // state becomes that of "ch", so "xtcha" gives ちゃ.
                        if (s.small) {
                            s.consonant = 'C' - 'A';
                            s.second = 1;
                            s.small = 0;
                        } else {
                            s.state = 3;
                        }
                        return;
                    }
                    first = row.v[4];
                    break;
            }
            // No vowel came: "kyk" emits き and leaves the last k pending.
            if (vowel < 0) {
                Clear();
                EmitValue(c - 'A', first);
                Process(letter, kind);
                return;
            }
            uint8_t d = kSecond[s.second][vowel];
            // Nothing follows the first kana, so X can shrink it: "xtsu" turns つ (29) into っ (10).
            if (d == 0) {
                Emit(s.small ? SmallForm(first, kind) : first);
            } else if (!s.small) {
                Emit(first);
                Emit(d);
            } else {
                EmitValue(kSecondLetters[s.second] - 'A',
                          kRows[kSecondLetters[s.second] - 'A'].v[vowel]);
            }
            Clear();
            return;
        }
        case 3:
            Clear();
            Emit(10);
            Emit(28);
            if (vowel >= 0) {
                // "tchi" adds nothing after っち, hence the 0 in the table.
                if (kTch[vowel]) Emit(kTch[vowel]);
            } else {
                Process(letter, kind);
            }
            return;
    }
}

// Writes one internal kana code; answers the bytes written.
int WriteCode(uint8_t code, uint32_t kind, char* out) {
    int base = code & 0x3F;
    int voiced = code >> 7 & 1, semi = code >> 6 & 1;
    if (base == 0) return 0;
    if (kind == 2) {
        if (base >= 59) return 0;
        // Half-width katakana has no small ワ, ヰ or ヱ, so ワ, イ and エ stand in. The codes follow the
        // JIS X 0201 order: ア is 12 + A5h = B1h. Voicing marks are separate bytes after the kana.
        int b = base == 11 ? 55 : base == 57 ? 13 : base == 58 ? 15 : base;
        int n = 0;
        out[n++] = (char)(b + 0xA5);
        if (voiced) out[n++] = (char)0xDE;
        if (semi) out[n++] = (char)0xDF;
        return n;
    }
    if (base >= 59) {
        if (kind != 1) return 0;
        out[0] = (char)0x83;
        out[1] = (char)(base == 59 ? 0x95 : 0x96);
        return 2;
    }
    // Shift JIS has ヴ but no hiragana for it, so hiragana writes う and a separate voicing mark,
    // the only four-byte result.
    if (base == 14 && voiced) {
        if (kind == 1) {
            out[0] = (char)0x83;
            out[1] = (char)0x94;
            return 2;
        }
        memcpy(out, "\x82\xA4\x81\x4A", 4);
        return 4;
    }
    // Voiced and semi-voiced forms directly follow the plain kana: は CDh, ば CEh, ぱ CFh.
    int trail = kTrail[base] + voiced + 2 * semi;
    if (kind == 1) {
        trail -= 0x5F;
        // 7Fh is not a Shift JIS trail byte, so katakana from there on move up by one: む DEh - 5Fh
        // = 7Fh becomes 80h, ム.
        if (trail > 0x7E) trail++;
        out[0] = (char)0x83;
    } else {
        out[0] = (char)0x82;
    }
    out[1] = (char)trail;
    return 2;
}

// Punctuation typed in romaji mode: ends what is pending and stands for itself.
const char* Punctuation(int c, uint32_t kind) {
    static const struct {
        char key;
        const char* full;
        const char* half;
    } kMarks[] = {{'-', "\x81\x5B", "\xB0"}, {',', "\x81\x41", "\xA4"}, {'.', "\x81\x42", "\xA1"},
                  {'[', "\x81\x75", "\xA2"}, {']', "\x81\x76", "\xA3"}, {'/', "\x81\x45", "\xA5"}};
    for (auto& m : kMarks)
        if (m.key == c) return kind == 2 ? m.half : m.full;
    return nullptr;
}

}  // namespace

// Drops pending letters without writing them, so the next letter starts a new syllable.
void ImeResetRomaji(void) {
    Clear();
    g_romaji.count = 0;
}

// Takes one character per call, using its low byte in either case. Returns 0 with text in out, or
// ROMAJI_HELD with out empty: for "ka" the k is held and the a returns か. The caller's buffer
// needs room for 15 bytes at most: three codes of up to four bytes, a two-byte mark and the
// terminator.
uint32_t RomajiToKana(uint32_t letter, uint32_t kind, char* out) {
    if (!out) return KKC_ERR_PARAMETER;
    out[0] = 0;
    int c = (int)(letter & 0xFF);
    if (c >= 'a' && c <= 'z') c -= 32;
    g_romaji.count = 0;
    Process(c, kind);
    const char* mark = IsLetter(c) ? nullptr : Punctuation(c, kind);
    // A digit typed with nothing pending also ends here. After k it returns く, and the digit
    // itself is not written.
    if (!g_romaji.count && !mark) return ROMAJI_HELD;
    int n = 0;
    for (int i = 0; i < g_romaji.count; i++) n += WriteCode(g_romaji.codes[i], kind, out + n);
    // The mark goes after the kana it has just ended: n and then a comma give ん followed by the
    // comma mark.
    if (mark) {
        strcpy(out + n, mark);
        n += (int)strlen(mark);
    }
    out[n] = 0;
    g_romaji.count = 0;
    return 0;
}
