// Algorithm objects: creation, handles, tracked blocks, the information
// registry. (Being written.)
#include "crypt.h"

int32_t CryptCreateObject(CryptObject** object) {
    if (object) *object = nullptr;
    return CRYPT_E_MEMORY;
}
void CryptDestroyObject(CryptObject** object) {
    if (object) *object = nullptr;
}
int32_t CryptSetAlgorithm(CryptObject*, CryptInfoGetter, const void*) { return CRYPT_E_BAD_OBJECT; }
