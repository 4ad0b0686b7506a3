// The toolkit's memory hooks. (Being written.)
#include "crypt.h"

void CryptFree(void*) {}
void* CryptRealloc(void*, uint32_t) { return nullptr; }
void* CryptAlloc(uint32_t) { return nullptr; }
void CryptCopy(void*, const void*, uint32_t) {}
void CryptFill(void*, uint8_t, uint32_t) {}
