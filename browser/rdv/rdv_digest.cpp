// The viewer's digest through the toolkit: one object per digest, made and
// destroyed here on every path.
#include "crypt.h"

bool RdvDigest(const uint8_t* data, uint32_t length, uint8_t result[16]) {
    CryptObject* object = nullptr;
    uint32_t resultLength = 0;
    bool ok = CryptCreateObject(&object) == CRYPT_OK &&
              CryptSetAlgorithm(object, CryptMd5Info, nullptr) == CRYPT_OK &&
              CryptDigestInit(object, nullptr, g_CryptMethods, nullptr) == CRYPT_OK &&
              CryptDigestUpdate(object, data, length, nullptr) == CRYPT_OK &&
              CryptDigestFinal(object, result, &resultLength, 16, nullptr) == CRYPT_OK &&
              resultLength == 16;
    // Frees every block the object tracks, the MD5 context among them.
    CryptDestroyObject(&object);
    if (!ok) CryptFill(result, 0, 16);
    return ok;
}
