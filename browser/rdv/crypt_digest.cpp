// Digest objects: the MD5 information type, the digest working object, the
// method list and the init, update and final calls.
#include "crypt_internal.h"

// ---- method errors ----

struct CryptMethodErrorRow {
    int32_t methodError;
    int32_t result;
};

// Maps a method's own error number to a toolkit result: MD5_ERROR_BUFFER, 10, becomes 536. The
// rows have gaps at 2, 8 and 14.
static const CryptMethodErrorRow kMethodErrors[] = {
    {1, 519},  {3, 521},  {4, 522},  {5, 524},  {6, 525},  {7, 533},  {9, 535},  {10, 536},
    {11, 534}, {12, 528}, {13, 527}, {15, 513}, {16, 518}, {17, 547}, {18, 523},
};

// Zero is answered before the search because it has no row. A number without a row, such as 2 or
// 19, falls through the loop to CRYPT_E_METHOD.
int32_t CryptMethodResult(int32_t methodError) {
    if (methodError == 0) return CRYPT_OK;
    for (const CryptMethodErrorRow& row : kMethodErrors)
        if (row.methodError == methodError) return row.result;
    return CRYPT_E_METHOD;
}

// ---- the MD5 method ----

enum { MD5_ERROR_BUFFER = 10 };

static uint32_t CryptMd5ContextSize(void) { return sizeof(Md5Context); }
static int32_t CryptMd5Init(void* context) {
    Md5Init((Md5Context*)context);
    return 0;
}
static int32_t CryptMd5Update(void* context, const uint8_t* data, uint32_t length) {
    Md5Update((Md5Context*)context, data, length);
    return 0;
}
static int32_t CryptMd5Final(void* context, uint8_t* result, uint32_t resultSize) {
    // Checked before Md5Final runs, so a call refused for a null or 15-byte buffer leaves the
    // context as it was, and the caller can finish the same digest into 16 bytes.
    if (!result || resultSize < 16) return MD5_ERROR_BUFFER;
    Md5Final(result, (Md5Context*)context);
    return 0;
}
static uint32_t CryptMd5ResultLength(void) { return 16; }

static const CryptMethodTable kMd5Methods = {
    CryptMd5ContextSize, CryptMd5Init, CryptMd5Update, CryptMd5Final, CryptMd5ResultLength,
};

// ---- the digest working object ----

static uint32_t CryptDigestKind(void) { return CRYPT_KIND_DIGEST; }

// Reached from CryptDestroyObject. CryptObjectFree drops the tracked entry of each block it frees,
// so the sweep over the remaining entries that follows does not free the context or the working
// object a second time. The working object goes last, as its owner pointer is needed first.
static void CryptWorkingDestroy(CryptDigestWorking* working) {
    CryptObject* object = working->owner;
    CryptObjectFree(object, object->method.context);
    object->method.context = nullptr;
    object->method.table = nullptr;
    object->working = nullptr;
    CryptObjectFree(object, working);
}

// The old context goes before the new one is allocated, so running out of memory leaves none at
// all. That holds together only because CryptDigestInit clears the initialised flag first, which
// makes update and final refuse the object.
static int32_t CryptWorkingSetupMethod(CryptDigestWorking* working, const CryptMethodTable* table) {
    CryptObject* object = working->owner;
    // A second init starts afresh.
    if (object->method.context) {
        if (object->method.cleanup)
            object->method.cleanup(object->method.context, object->method.contextSize);
        CryptObjectFree(object, object->method.context);
        object->method.context = nullptr;
        working->context = nullptr;
    }
    const uint32_t size = table->contextSize();
    void* context = CryptObjectAlloc(object, size);
    if (!context) return CRYPT_E_MEMORY;
    object->method.table = table;
    object->method.context = context;
    object->method.contextSize = size;
    object->method.cleanup = nullptr;  // CryptFree clears the block
    // The same pointer as in the method slot. Update and final take the table from the slot but
    // the context from here, so the two must change together.
    working->context = context;
    return CryptMethodResult(table->init(context));
}

static int32_t CryptWorkingInit(CryptDigestWorking* working, const CryptMethodRecord* method,
                                void*) {
    return working->setupMethod(working, method->table);
}

static int32_t CryptWorkingUpdate(CryptDigestWorking* working, const uint8_t* data, uint32_t length,
                                  void*) {
    // The table is null until setupMethod has succeeded once; the initialised flag tested in
    // CryptDigestUpdate is what keeps this call from being reached earlier.
    const CryptMethodTable* table = working->owner->method.table;
    return CryptMethodResult(table->update(working->context, data, length));
}

static int32_t CryptWorkingFinal(CryptDigestWorking* working, uint8_t* result,
                                 uint32_t* resultLength, uint32_t resultSize, void*) {
    const CryptMethodTable* table = working->owner->method.table;
    const int32_t r = CryptMethodResult(table->final(working->context, result, resultSize));
    // Written only on success, so a refused call leaves the caller's length unchanged. A null
    // resultLength is accepted.
    if (r == CRYPT_OK && resultLength) *resultLength = table->resultLength();
    return r;
}

// ---- the MD5 information type ----

static int32_t CryptMd5Set(CryptObject* object, const CryptInfoType* type, const void*) {
    return CryptRegister(object, type, nullptr);
}

// CryptSetAlgorithm calls this after the type is registered, and only while the object has no
// working object; on failure it takes the registry entry back. The block arrives zeroed, so
// context is null and values are 0 until something sets them.
static int32_t CryptMd5MakeWorking(CryptObject* object, const CryptInfoType*) {
    CryptDigestWorking* working =
        (CryptDigestWorking*)CryptObjectAlloc(object, sizeof(CryptDigestWorking));
    if (!working) return CRYPT_E_MEMORY;
    working->kind = CryptDigestKind;
    working->owner = object;
    working->destroy = CryptWorkingDestroy;
    working->init = CryptWorkingInit;
    working->update = CryptWorkingUpdate;
    working->final = CryptWorkingFinal;
    working->setupMethod = CryptWorkingSetupMethod;
    object->working = working;
    return CRYPT_OK;
}

static int32_t CryptMd5Query(CryptObject*, const CryptInfoType*, void*) { return CRYPT_E_QUERY; }

static const CryptInfoOps kMd5InfoOps = {CryptMd5Set, CryptMd5MakeWorking, CryptMd5Query};
// Types are compared by address, so the getter and kMd5Record must both point to this one
// instance.
static const CryptInfoType kMd5Info = {&kMd5InfoOps};

int32_t CryptMd5Info(const CryptInfoType** type) {
    if (!type) return 1;
    *type = &kMd5Info;
    return 0;
}

static const CryptMethodRecord kMd5Record = {&kMd5Info, 0, 0, &kMd5Methods, 0};
// The closing null ends the search in CryptDigestInit.
const CryptMethodRecord* const g_CryptMethods[] = {&kMd5Record, nullptr};

// ---- the calls ----

// The object's digest working object, or the result that refuses the call.
static int32_t CryptDigestOf(CryptObject* object, CryptDigestWorking** working) {
    // Must come first: the handle is looked up among the live objects before its working field is
    // read.
    if (!CryptValidObject(object)) return CRYPT_E_BAD_OBJECT;
    CryptDigestWorking* w = (CryptDigestWorking*)object->working;
    if (!w) return CRYPT_E_NO_WORKING;
    // The kind routine is the first field of a working object, so it can be asked before the rest
    // of the layout is relied on.
    if (!w->kind || w->kind() != CRYPT_KIND_DIGEST) return CRYPT_E_WRONG_KIND;
    *working = w;
    return CRYPT_OK;
}

int32_t CryptDigestInit(CryptObject* object, CryptObject* key,
                        const CryptMethodRecord* const* methods, void* surrender) {
    if (!CryptValidObject(object)) return CRYPT_E_BAD_OBJECT;
    // A key may be null; one that is given must be a live object, and nothing else is read from
    // it.
    if (key && !CryptValidObject(key)) return CRYPT_E_NO_REGISTRY;
    if (!object->registry) return CRYPT_E_NO_REGISTRY;
    // An array with a count of 0 can exist: when makeWorking fails, CryptSetAlgorithm lowers the
    // count from 1 to 0 but keeps the array.
    if (object->registryCount == 0) return CRYPT_E_EMPTY_REGISTRY;
    CryptDigestWorking* working = nullptr;
    int32_t r = CryptDigestOf(object, &working);
    if (r != CRYPT_OK) return r;
    // The first entry decides the method; later entries can only be the further types that the
    // flags allow.
    const CryptInfoType* type = object->registry[0].type;
    const CryptMethodRecord* chosen = nullptr;
    // Takes the first record with the same type and a table. A null list and an empty one both end
    // in CRYPT_E_NO_METHOD, before the flag is cleared, so an earlier digest in progress survives
    // that refusal.
    for (const CryptMethodRecord* const* m = methods; m && *m && !chosen; ++m)
        if ((*m)->type == type && (*m)->table) chosen = *m;
    if (!chosen) return CRYPT_E_NO_METHOD;
    // Not initialised again until the new context stands.
    object->flags &= (uint8_t)~CRYPT_FLAG_INITIALISED;
    r = working->init(working, chosen, surrender);
    if (r != CRYPT_OK) return r;
    object->flags |= CRYPT_FLAG_INITIALISED;
    return CRYPT_OK;
}

int32_t CryptDigestUpdate(CryptObject* object, const uint8_t* data, uint32_t length,
                          void* surrender) {
    CryptDigestWorking* working = nullptr;
    const int32_t r = CryptDigestOf(object, &working);
    if (r != CRYPT_OK) return r;
    if (!(object->flags & CRYPT_FLAG_INITIALISED)) return CRYPT_E_NOT_INITIALISED;
    // Null data is refused even with a length of 0; an empty piece needs a non-null pointer.
    if (!data) return CRYPT_E_NO_DATA;
    return working->update(working, data, length, surrender);
}

int32_t CryptDigestFinal(CryptObject* object, uint8_t* result, uint32_t* resultLength,
                         uint32_t resultSize, void* surrender) {
    CryptDigestWorking* working = nullptr;
    const int32_t r = CryptDigestOf(object, &working);
    if (r != CRYPT_OK) return r;
    if (!(object->flags & CRYPT_FLAG_INITIALISED)) return CRYPT_E_NOT_INITIALISED;
    return working->final(working, result, resultLength, resultSize, surrender);
}
