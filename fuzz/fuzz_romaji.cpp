// Romaji to kana: hostile letters, one at a time in the three kinds. Every
// answer is the kana (a terminated text of at most six bytes, every byte
// written inside them) or the letter held back.
#include <string.h>

#include "fuzz_util.h"
#include "kkc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ImeResetRomaji();
    for (size_t i = 0; i < size; i++) {
        // The low bits give the letter, a few inputs switch the kind.
        uint32_t kind = (i + (size ? data[0] : 0)) % 3;
        if (data[i] == 0xFF && i + 1 < size) kind = data[++i] % 3;
        char out[16];
        memset(out, 0x55, sizeof out);
        uint32_t r = RomajiToKana(data[i], kind, out);
        FUZZ_CHECK(r == 0 || r == ROMAJI_HELD);
        size_t n = strnlen(out, sizeof out);
        FUZZ_CHECK(n <= 6);
        for (size_t k = 7; k < sizeof out; k++) FUZZ_CHECK(out[k] == 0x55);
        if (r == ROMAJI_HELD) FUZZ_CHECK(n == 0);
    }
    return 0;
}
