// The further information types: an 8-byte value stored into the working
// object, a copied data block, a handler call. Each may follow the first
// type only when the object's flags allow it.
#include "crypt_internal.h"

static int32_t CryptNoQuery(CryptObject*, const CryptInfoType*, void*) { return CRYPT_E_QUERY; }

static int32_t CryptValueSet(CryptObject* object, const CryptInfoType* type,
                             const void* parameters) {
    // The value lives in the working object, so an earlier type must have made one; a fresh object
    // is refused here whatever its flags.
    if (!(object->flags & CRYPT_FLAG_ALLOW_VALUE) || !object->working) return CRYPT_E_NO_WORKING;
    CryptDigestWorking* working = (CryptDigestWorking*)object->working;
    if (!working->kind || working->kind() != CRYPT_KIND_DIGEST) return CRYPT_E_WRONG_KIND;
    if (!parameters) return CRYPT_E_NO_DATA;
    // Registering comes before the copy, so a failed allocation leaves the stored value unchanged.
    const int32_t r = CryptRegister(object, type, nullptr);
    if (r != CRYPT_OK) return r;
    // Reads 8 bytes, the size of values; parameters must point to at least that many.
    CryptCopy(working->values, parameters, sizeof working->values);
    return CRYPT_OK;
}

static int32_t CryptBlockSet(CryptObject* object, const CryptInfoType* type,
                             const void* parameters) {
    const CryptBlockParameters* p = (const CryptBlockParameters*)parameters;
    // Null data is accepted with length 0. CryptAlloc then gives a 1-byte block, so a null copy
    // below still means only that memory ran out.
    if (!p || (!p->data && p->length)) return CRYPT_E_NO_DATA;
    void* copy = CryptObjectAlloc(object, p->length);
    if (!copy) return CRYPT_E_MEMORY;
    CryptCopy(copy, p->data, p->length);
    const int32_t r = CryptRegister(object, type, copy);
    // Once registered, the copy stays tracked and is freed with the object. If registering fails
    // no registry entry points to it, so it is given back at once.
    if (r != CRYPT_OK) CryptObjectFree(object, copy);
    return r;
}

static int32_t CryptHandlerSet(CryptObject* object, const CryptInfoType* type,
                               const void* parameters) {
    if (!(object->flags & CRYPT_FLAG_ALLOW_HANDLER)) return CRYPT_E_NO_WORKING;
    const CryptHandlerParameters* p = (const CryptHandlerParameters*)parameters;
    if (!p || !p->handler) return CRYPT_E_NO_DATA;
    const int32_t r = CryptRegister(object, type, nullptr);
    if (r != CRYPT_OK) return r;
    // Runs after registration, so the handler sees its own type in the registry. Its return value
    // becomes the result of the set call.
    return p->handler(object, p->argument);
}

// With a null makeWorking, CryptSetAlgorithm creates no working object. An object whose first type
// is the block type therefore gets CRYPT_E_NO_WORKING from the digest calls.
static const CryptInfoOps kValueOps = {CryptValueSet, nullptr, CryptNoQuery};
static const CryptInfoOps kBlockOps = {CryptBlockSet, nullptr, CryptNoQuery};
static const CryptInfoOps kHandlerOps = {CryptHandlerSet, nullptr, CryptNoQuery};
static const CryptInfoType kValueInfo = {&kValueOps};
static const CryptInfoType kBlockInfo = {&kBlockOps};
static const CryptInfoType kHandlerInfo = {&kHandlerOps};

// A non-zero answer makes CryptSetAlgorithm return CRYPT_E_GETTER. CryptTypeAllowed compares the
// addresses handed out here, so each getter must give the same instance every time.
static int32_t CryptAnswerType(const CryptInfoType** type, const CryptInfoType* answer) {
    if (!type) return 1;
    *type = answer;
    return 0;
}

int32_t CryptValueInfo(const CryptInfoType** type) { return CryptAnswerType(type, &kValueInfo); }
int32_t CryptBlockInfo(const CryptInfoType** type) { return CryptAnswerType(type, &kBlockInfo); }
int32_t CryptHandlerInfo(const CryptInfoType** type) {
    return CryptAnswerType(type, &kHandlerInfo);
}
