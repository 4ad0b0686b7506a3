// The toolkit's records, shared by its files: the algorithm object, its
// tracked blocks and information registry, information types, the digest
// working object, method records and tables.
#pragma once
#include <stdint.h>

#include "crypt.h"

#pragma pack(push, 1)

struct CryptTrackedEntry {
    void* block;
    uint32_t size;
    uint32_t reserved;
};
static_assert(sizeof(CryptTrackedEntry) == 12, "a tracked-block entry");

struct CryptRegistryPair {
    const CryptInfoType* type;
    void* data;  // null or a tracked block kept by the type
};
static_assert(sizeof(CryptRegistryPair) == 8, "a registry pair");

struct CryptMethodTable;

// The chosen method and its context block.
struct CryptMethodSlot {
    const CryptMethodTable* table;
    void* context;
    uint32_t contextSize;
    void (*cleanup)(void* context, uint32_t size);
};
static_assert(sizeof(CryptMethodSlot) == 16, "the method slot");

enum : uint8_t {
    CRYPT_FLAG_INITIALISED = 0x01,
    CRYPT_FLAG_ALLOW_VALUE = 0x02,
    CRYPT_FLAG_ALLOW_BLOCK = 0x04,
    CRYPT_FLAG_ALLOW_HANDLER = 0x08,
};

struct CryptObject {
    CryptTrackedEntry* tracked;
    uint32_t trackedCapacity;
    uint32_t trackedCount;
    uint32_t registryCount;
    CryptRegistryPair* registry;
    CryptMethodSlot method;
    void* working;  // begins with its kind routine; null until a type makes it
    uint8_t flags;
    uint8_t reserved[3];
    const void* tag;
    CryptObject* self;
};
static_assert(sizeof(CryptObject) == 52, "the algorithm object");

struct CryptInfoOps {
    int32_t (*set)(CryptObject* object, const CryptInfoType* type, const void* parameters);
    int32_t (*makeWorking)(CryptObject* object, const CryptInfoType* type);  // may be null
    int32_t (*query)(CryptObject* object, const CryptInfoType* type, void* answer);
};
static_assert(sizeof(CryptInfoOps) == 12, "the operations of an information type");

struct CryptInfoType {
    const CryptInfoOps* ops;
};
static_assert(sizeof(CryptInfoType) == 4, "an information type");

// Method results: 0 or a method error number, translated for the caller
// by CryptMethodResult.
struct CryptMethodTable {
    uint32_t (*contextSize)(void);
    int32_t (*init)(void* context);
    int32_t (*update)(void* context, const uint8_t* data, uint32_t length);
    int32_t (*final)(void* context, uint8_t* result, uint32_t resultSize);
    uint32_t (*resultLength)(void);
};
static_assert(sizeof(CryptMethodTable) == 20, "a method table");

struct CryptMethodRecord {
    const CryptInfoType* type;
    uint32_t reserved1;
    uint32_t reserved2;
    const CryptMethodTable* table;
    uint32_t reserved3;
};
static_assert(sizeof(CryptMethodRecord) == 20, "a method record");

// What a working object is; its first field answers it.
enum : uint32_t { CRYPT_KIND_DIGEST = 1 };
typedef uint32_t (*CryptKindRoutine)(void);

struct CryptDigestWorking {
    CryptKindRoutine kind;
    CryptObject* owner;
    void (*destroy)(CryptDigestWorking* working);
    int32_t (*init)(CryptDigestWorking* working, const CryptMethodRecord* method, void* surrender);
    int32_t (*update)(CryptDigestWorking* working, const uint8_t* data, uint32_t length,
                      void* surrender);
    int32_t (*final)(CryptDigestWorking* working, uint8_t* result, uint32_t* resultLength,
                     uint32_t resultSize, void* surrender);
    int32_t (*setupMethod)(CryptDigestWorking* working, const CryptMethodTable* table);
    uint32_t values[2];  // the 8-byte value a further information type may store
    void* context;
};
static_assert(sizeof(CryptDigestWorking) == 40, "the digest working object");

#pragma pack(pop)

// True when the handle is a live algorithm object; never reads through a
// handle that is not one.
bool CryptValidObject(const CryptObject* object);

// A zeroed block entered in the object's tracked list; null when out of
// memory (nothing is left allocated then).
void* CryptObjectAlloc(CryptObject* object, uint32_t size);
// Frees a tracked block and forgets its entry.
void CryptObjectFree(CryptObject* object, void* block);

// Adds {type, data} to the registry: 0 or 518 (the registry unchanged).
int32_t CryptRegister(CryptObject* object, const CryptInfoType* type, void* data);

// A method error number as a toolkit result.
int32_t CryptMethodResult(int32_t methodError);
