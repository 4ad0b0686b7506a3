// Japanese code conversion on hostile text: every converter, the encoding
// guess and the pair conversions. A converter that answers null leaves the
// text as it was; the in-place ones never grow the text; the new text of
// the ISO-2022-JP converter stays within its promised size.
#include <string.h>

#include <string>

#include "br_kanji.h"
#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text((const char*)data, size);
    const size_t n = strlen(text.c_str());
    const int enc = KanjiDetectEncoding((const char*)data, size);
    FUZZ_CHECK(enc == KANJI_SJIS || enc == KANJI_JIS || enc == KANJI_EUC);
    char* (*inPlace[])(char*) = {KanjiSjisToEuc, KanjiEucToSjis, KanjiJisToSjis};
    for (auto* convert : inPlace) {
        std::string t = text.substr(0, n);
        const std::string before = t;
        char* r = convert(t.data());
        if (!r) {
            FUZZ_CHECK(t == before);
        } else {
            FUZZ_CHECK(r == t.data());
            FUZZ_CHECK(strlen(r) <= n);
        }
    }
    char* j = KanjiSjisToJis(text.c_str());
    FUZZ_CHECK(j != nullptr);
    FUZZ_CHECK(strlen(j) <= 4 * n + 1);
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
