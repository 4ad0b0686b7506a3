// Digest objects: the method list, init, update and final. (Being written.)
#include "crypt.h"

int32_t CryptMd5Info(const CryptInfoType** type) {
    if (type) *type = nullptr;
    return 1;
}
const CryptMethodRecord* const g_CryptMethods[] = {nullptr};
int32_t CryptDigestInit(CryptObject*, CryptObject*, const CryptMethodRecord* const*, void*) {
    return CRYPT_E_BAD_OBJECT;
}
int32_t CryptDigestUpdate(CryptObject*, const uint8_t*, uint32_t, void*) {
    return CRYPT_E_BAD_OBJECT;
}
int32_t CryptDigestFinal(CryptObject*, uint8_t*, uint32_t*, uint32_t, void*) {
    return CRYPT_E_BAD_OBJECT;
}
