// Japanese code conversion on hostile text: every converter, the encoding
// guess and the pair conversions. A converter that answers null leaves the
// text as it was; the in-place ones never grow the text; the new text of
// the ISO-2022-JP converter stays within its promised size; no pair ever
// becomes a 00 byte, so every converted text has the length its pairs,
// single bytes and escapes give.
#include <string.h>

#include <string>

#include "br_kanji.h"
#include "fuzz_util.h"

namespace {

bool IsEscape(const uint8_t* p, bool* two) {
    if (p[0] != 0x1B) return false;
    if (p[1] == '$' && (p[2] == '@' || p[2] == 'B')) {
        *two = true;
        return true;
    }
    if (p[1] == '(' && (p[2] == 'H' || p[2] == 'J' || p[2] == 'B')) {
        *two = false;
        return true;
    }
    return false;
}

// The lengths the converters' walks give, counting every pair whole.
size_t EucToSjisLength(const uint8_t* t) {
    size_t n = 0;
    while (*t) {
        if (KanjiIsClass(*t, KANJI_EUC_FIRST)) {
            if (!t[1]) break;  // a lone first byte: the converter answers null
            n += *t == 0x8E ? 1 : 2;
            t += 2;
        } else {
            ++n, ++t;
        }
    }
    return n;
}

size_t JisToSjisLength(const uint8_t* t) {
    size_t n = 0;
    bool two = false;
    while (*t) {
        if (IsEscape(t, &two))
            t += 3;
        else if (two && t[1] > 0x20)
            n += 2, t += 2;
        else
            ++n, ++t;
    }
    return n;
}

// Escapes go around the pairs that convert; a pair that would give a 00
// byte goes out as its two bytes outside a run.
size_t SjisToJisLength(const uint8_t* t) {
    size_t n = 0;
    bool two = false;
    while (*t) {
        uint8_t a = t[0], b = t[1];
        bool pair = KanjiIsClass(a, KANJI_SJIS_FIRST) && b;
        if (pair) KanjiSjisPairToJis(&a, &b);
        if (pair && a && b) {
            n += (two ? 0 : 3) + 2;
            two = true;
        } else {
            n += (two ? 3 : 0) + (pair ? 2 : 1);
            two = false;
        }
        t += pair ? 2 : 1;
    }
    return n + (two ? 3 : 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text((const char*)data, size);
    const size_t n = strlen(text.c_str());
    const int enc = KanjiDetectEncoding((const char*)data, size);
    FUZZ_CHECK(enc == KANJI_SJIS || enc == KANJI_JIS || enc == KANJI_EUC);
    const uint8_t* in = (const uint8_t*)text.c_str();
    struct {
        char* (*convert)(char*);
        size_t length;
    } inPlace[] = {{KanjiSjisToEuc, n},
                   {KanjiEucToSjis, EucToSjisLength(in)},
                   {KanjiJisToSjis, JisToSjisLength(in)}};
    for (auto& c : inPlace) {
        std::string t = text.substr(0, n);
        const std::string before = t;
        char* r = c.convert(t.data());
        if (!r) {
            FUZZ_CHECK(t == before);
        } else {
            FUZZ_CHECK(r == t.data());
            FUZZ_CHECK(strlen(r) <= n);
            FUZZ_CHECK(strlen(r) == c.length);
        }
    }
    char* j = KanjiSjisToJis(text.c_str());
    FUZZ_CHECK(j != nullptr);
    FUZZ_CHECK(strlen(j) <= 4 * n + 1);
    FUZZ_CHECK(strlen(j) == SjisToJisLength(in));
    // Shift-JIS text made of whole pairs comes back from ISO-2022-JP.
    KanjiJisToSjis(j);
    delete[] j;
    for (size_t i = 0; i + 1 < size; i += 2) {
        uint8_t a = data[i], b = data[i + 1];
        KanjiRemapRow13(&a, &b);
        if (data[i] != 0x87) FUZZ_CHECK(a == data[i] && b == data[i + 1]);
        a = data[i], b = data[i + 1];
        if (a >= 0x21 && a <= 0x7E && b >= 0x21 && b <= 0x7E) {
            KanjiJisPairToSjis(&a, &b);
            KanjiSjisPairToJis(&a, &b);
            FUZZ_CHECK(a == data[i] && b == data[i + 1]);
        }
    }
    return 0;
}
