// The algorithm-object toolkit and its one algorithm, the MD5 message
// digest (RFC 1321), which the viewer's login uses. Results are 0 or an
// error code from 512 on; memory goes through the four hooks below.
#pragma once
#include <stdint.h>

// Toolkit results.
enum : int32_t {
    CRYPT_OK = 0,
    CRYPT_E_INFO_SET = 512,
    CRYPT_E_METHOD_15 = 513,
    CRYPT_E_NOT_INITIALISED = 514,
    CRYPT_E_NO_WORKING = 515,
    CRYPT_E_BAD_OBJECT = 516,
    CRYPT_E_WRONG_KIND = 517,
    CRYPT_E_MEMORY = 518,
    CRYPT_E_METHOD_1 = 519,
    CRYPT_E_METHOD = 520,
    CRYPT_E_EMPTY_REGISTRY = 529,
    CRYPT_E_NO_REGISTRY = 530,
    CRYPT_E_GETTER = 531,
    CRYPT_E_NO_ENTRY = 535,
    CRYPT_E_BUFFER = 536,
    CRYPT_E_QUERY = 541,
    CRYPT_E_KEY_RECORD = 542,
    CRYPT_E_NO_METHOD = 545,
    CRYPT_E_METHOD_17 = 547,
    CRYPT_E_NO_DATA = 548,
};

struct CryptObject;
struct CryptInfoType;
struct CryptMethodRecord;

// Answers the information type to set on an object; non-zero on failure.
typedef int32_t (*CryptInfoGetter)(const CryptInfoType** type);

int32_t CryptCreateObject(CryptObject** object);
// Frees the object and every block it tracks; the handle is invalid after.
void CryptDestroyObject(CryptObject** object);
int32_t CryptSetAlgorithm(CryptObject* object, CryptInfoGetter getter, const void* parameters);
int32_t CryptDigestInit(CryptObject* object, CryptObject* key,
                        const CryptMethodRecord* const* methods, void* surrender);
int32_t CryptDigestUpdate(CryptObject* object, const uint8_t* data, uint32_t length,
                          void* surrender);
int32_t CryptDigestFinal(CryptObject* object, uint8_t* result, uint32_t* resultLength,
                         uint32_t resultSize, void* surrender);

// The MD5 information type and the program's method list {MD5, null}.
int32_t CryptMd5Info(const CryptInfoType** type);

// The further information types, allowed after the first one only when
// the object's flags say so (nothing in the program sets those flags).
// The value type stores 8 bytes (parameters) into the working object; the
// block type registers a copy of a CryptBlockParameters block; the handler
// type calls the handler of a CryptHandlerParameters record.
struct CryptBlockParameters {
    const void* data;
    uint32_t length;
};
typedef int32_t (*CryptHandler)(CryptObject* object, void* argument);
struct CryptHandlerParameters {
    CryptHandler handler;
    void* argument;
};
int32_t CryptValueInfo(const CryptInfoType** type);
int32_t CryptBlockInfo(const CryptInfoType** type);
int32_t CryptHandlerInfo(const CryptInfoType** type);
extern const CryptMethodRecord* const g_CryptMethods[];

// Memory hooks.
void CryptFree(void* block);
void* CryptRealloc(void* block, uint32_t size);
void* CryptAlloc(uint32_t size);
void CryptCopy(void* target, const void* source, uint32_t length);
void CryptFill(void* block, uint8_t value, uint32_t length);

// MD5 itself.
#pragma pack(push, 1)
struct Md5Context {
    uint32_t state[4];
    uint32_t count[2];  // bits, low word first
    uint8_t buffer[64];
};
#pragma pack(pop)
static_assert(sizeof(Md5Context) == 88, "the MD5 context");
void Md5Init(Md5Context* context);
void Md5Update(Md5Context* context, const uint8_t* data, uint32_t length);
void Md5Final(uint8_t digest[16], Md5Context* context);

// The digest of data through the toolkit; true when computed.
bool RdvDigest(const uint8_t* data, uint32_t length, uint8_t result[16]);
