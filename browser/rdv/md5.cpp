// The MD5 message digest. (Being written.)
#include "crypt.h"

void Md5Init(Md5Context*) {}
void Md5Update(Md5Context*, const uint8_t*, uint32_t) {}
void Md5Final(uint8_t digest[16], Md5Context*) {
    for (int i = 0; i < 16; ++i) digest[i] = 0;
}
