// The viewer's digest through the toolkit. (Being written.)
#include "crypt.h"

bool RdvDigest(const uint8_t*, uint32_t, uint8_t result[16]) {
    for (int i = 0; i < 16; ++i) result[i] = 0;
    return false;
}
