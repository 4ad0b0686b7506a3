// The algorithm-object toolkit through its calls: the calling-order and
// handle checks as a table (null, foreign, freed, fresh, never initialised,
// initialised objects), the result buffer and data checks, the further
// information types, the memory hooks, and RdvDigest leaving nothing on the
// heap.
#include <gtest/gtest.h>
#include <malloc.h>
#include <string.h>

#include <string>
#include <vector>

#include "crypt.h"

// Sanitizer builds: an allocation the heap cannot give answers null, as it
// does in the program, instead of stopping the test.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

namespace {

// Bytes in use on the heap (the sanitizer's own heap in sanitizer builds).
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CRYPT_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(CRYPT_TEST_ASAN)
extern "C" size_t __sanitizer_get_current_allocated_bytes(void);
size_t HeapBytes() { return __sanitizer_get_current_allocated_bytes(); }
#else
size_t HeapBytes() { return mallinfo2().uordblks; }
#endif

const uint8_t kAbc[] = {'a', 'b', 'c'};
const uint8_t kAbcDigest[16] = {0x90, 0x01, 0x50, 0x98, 0x3c, 0xd2, 0x4f, 0xb0,
                                0xd6, 0x96, 0x3f, 0x7d, 0x28, 0xe1, 0x7f, 0x72};

// The handles the calls are tried on. Each case makes its own.
enum HandleKind { NULL_HANDLE, FOREIGN, FREED, FRESH, NOT_INITIALISED, INITIALISED };
const char* const kHandleNames[] = {"null",  "foreign",         "freed",
                                    "fresh", "not initialised", "initialised"};

// A foreign record that looks like an object: its self pointer is right.
struct Foreign {
    uint32_t words[13];
};

CryptObject* MakeHandle(HandleKind kind, Foreign* foreign) {
    CryptObject* object = nullptr;
    switch (kind) {
        case NULL_HANDLE: return nullptr;
        case FOREIGN:
            memset(foreign, 0, sizeof *foreign);
            foreign->words[12] = (uint32_t)(uintptr_t)foreign;
            return (CryptObject*)foreign;
        case FREED: {
            EXPECT_EQ(CryptCreateObject(&object), CRYPT_OK);
            EXPECT_EQ(CryptSetAlgorithm(object, CryptMd5Info, nullptr), CRYPT_OK);
            EXPECT_EQ(CryptDigestInit(object, nullptr, g_CryptMethods, nullptr), CRYPT_OK);
            CryptObject* freed = object;
            CryptDestroyObject(&object);
            EXPECT_EQ(object, nullptr);
            return freed;
        }
        case FRESH: EXPECT_EQ(CryptCreateObject(&object), CRYPT_OK); return object;
        case NOT_INITIALISED:
            EXPECT_EQ(CryptCreateObject(&object), CRYPT_OK);
            EXPECT_EQ(CryptSetAlgorithm(object, CryptMd5Info, nullptr), CRYPT_OK);
            return object;
        case INITIALISED:
            EXPECT_EQ(CryptCreateObject(&object), CRYPT_OK);
            EXPECT_EQ(CryptSetAlgorithm(object, CryptMd5Info, nullptr), CRYPT_OK);
            EXPECT_EQ(CryptDigestInit(object, nullptr, g_CryptMethods, nullptr), CRYPT_OK);
            return object;
    }
    return nullptr;
}

enum CallKind { SET, INIT, UPDATE, FINAL };
const char* const kCallNames[] = {"CryptSetAlgorithm", "CryptDigestInit", "CryptDigestUpdate",
                                  "CryptDigestFinal"};

int32_t Call(CallKind call, CryptObject* object) {
    uint8_t result[16];
    uint32_t length = 0;
    switch (call) {
        case SET: return CryptSetAlgorithm(object, CryptMd5Info, nullptr);
        case INIT: return CryptDigestInit(object, nullptr, g_CryptMethods, nullptr);
        case UPDATE: return CryptDigestUpdate(object, kAbc, 3, nullptr);
        case FINAL: return CryptDigestFinal(object, result, &length, sizeof result, nullptr);
    }
    return -1;
}

TEST(Crypt, CallingOrderAndHandleChecks) {
    static const struct {
        HandleKind handle;
        int32_t expected[4];  // set, init, update, final
    } kCases[] = {
        {NULL_HANDLE, {516, 516, 516, 516}},
        {FOREIGN, {516, 516, 516, 516}},
        {FREED, {516, 516, 516, 516}},
        // No information type: no registry for init, no working object.
        {FRESH, {0, 530, 515, 515}},
        // A second type is not one the flags allow.
        {NOT_INITIALISED, {512, 0, 514, 514}},
        {INITIALISED, {512, 0, 0, 0}},
    };
    for (const auto& c : kCases) {
        for (int call = SET; call <= FINAL; ++call) {
            Foreign foreign;
            CryptObject* object = MakeHandle(c.handle, &foreign);
            EXPECT_EQ(Call((CallKind)call, object), c.expected[call])
                << kCallNames[call] << " on a " << kHandleNames[c.handle] << " object";
            if (c.handle >= FRESH) CryptDestroyObject(&object);
        }
    }
}

// Destroying what is not a live object touches nothing and clears the
// caller's handle.
TEST(Crypt, DestroyOfNoObjectIsHarmless) {
    for (HandleKind kind : {NULL_HANDLE, FOREIGN, FREED}) {
        Foreign foreign;
        CryptObject* object = MakeHandle(kind, &foreign);
        Foreign before = foreign;
        CryptDestroyObject(&object);
        EXPECT_EQ(object, nullptr) << kHandleNames[kind];
        if (kind == FOREIGN) {
            EXPECT_EQ(memcmp(&before, &foreign, sizeof foreign), 0);
        }
    }
    CryptDestroyObject(nullptr);
}

TEST(Crypt, DigestThroughTheCalls) {
    CryptObject* object = MakeHandle(INITIALISED, nullptr);
    // Fed in pieces, an empty one among them.
    EXPECT_EQ(CryptDigestUpdate(object, kAbc, 1, nullptr), CRYPT_OK);
    EXPECT_EQ(CryptDigestUpdate(object, kAbc + 1, 0, nullptr), CRYPT_OK);
    EXPECT_EQ(CryptDigestUpdate(object, kAbc + 1, 2, nullptr), CRYPT_OK);
    uint8_t result[20];
    memset(result, 0xEE, sizeof result);
    uint32_t length = 0;
    EXPECT_EQ(CryptDigestFinal(object, result, &length, sizeof result, nullptr), CRYPT_OK);
    EXPECT_EQ(length, 16u);
    EXPECT_EQ(memcmp(result, kAbcDigest, 16), 0);
    EXPECT_EQ(result[16], 0xEE);  // nothing written past the digest
    CryptDestroyObject(&object);
}

// A result buffer of 15 bytes is refused without spoiling the digest: the
// same data then finishes into 16 bytes.
TEST(Crypt, ResultBufferOfFifteenBytes) {
    CryptObject* object = MakeHandle(INITIALISED, nullptr);
    ASSERT_EQ(CryptDigestUpdate(object, kAbc, 3, nullptr), CRYPT_OK);
    uint8_t result[16];
    memset(result, 0xEE, sizeof result);
    uint32_t length = 99;
    EXPECT_EQ(CryptDigestFinal(object, result, &length, 15, nullptr), CRYPT_E_BUFFER);
    EXPECT_EQ(length, 99u);
    EXPECT_EQ(result[0], 0xEE);
    EXPECT_EQ(CryptDigestFinal(object, nullptr, &length, 16, nullptr), CRYPT_E_BUFFER);
    EXPECT_EQ(CryptDigestFinal(object, result, &length, 16, nullptr), CRYPT_OK);
    EXPECT_EQ(memcmp(result, kAbcDigest, 16), 0);
    CryptDestroyObject(&object);
}

TEST(Crypt, UpdateWithoutData) {
    CryptObject* object = MakeHandle(INITIALISED, nullptr);
    EXPECT_EQ(CryptDigestUpdate(object, nullptr, 3, nullptr), CRYPT_E_NO_DATA);
    EXPECT_EQ(CryptDigestUpdate(object, nullptr, 0, nullptr), CRYPT_E_NO_DATA);
    // The refused updates added nothing.
    ASSERT_EQ(CryptDigestUpdate(object, kAbc, 3, nullptr), CRYPT_OK);
    uint8_t result[16];
    uint32_t length = 0;
    EXPECT_EQ(CryptDigestFinal(object, result, &length, 16, nullptr), CRYPT_OK);
    EXPECT_EQ(memcmp(result, kAbcDigest, 16), 0);
    CryptDestroyObject(&object);
    uint8_t digest[16];
    memset(digest, 0xEE, sizeof digest);
    EXPECT_FALSE(RdvDigest(nullptr, 0, digest));
    const uint8_t zero[16] = {};
    EXPECT_EQ(memcmp(digest, zero, 16), 0) << "a failed digest leaves no half result";
}

int32_t FailingGetter(const CryptInfoType** type) {
    *type = nullptr;
    return 1;
}

TEST(Crypt, InitAndSetArguments) {
    CryptObject* object = MakeHandle(NOT_INITIALISED, nullptr);
    Foreign foreign;
    CryptObject* notAnObject = MakeHandle(FOREIGN, &foreign);
    CryptObject* freed = MakeHandle(FREED, nullptr);
    const CryptMethodRecord* const none[] = {nullptr};
    EXPECT_EQ(CryptDigestInit(object, notAnObject, g_CryptMethods, nullptr), CRYPT_E_NO_REGISTRY);
    EXPECT_EQ(CryptDigestInit(object, freed, g_CryptMethods, nullptr), CRYPT_E_NO_REGISTRY);
    EXPECT_EQ(CryptDigestInit(object, nullptr, none, nullptr), CRYPT_E_NO_METHOD);
    EXPECT_EQ(CryptDigestInit(object, nullptr, nullptr, nullptr), CRYPT_E_NO_METHOD);
    EXPECT_EQ(CryptDigestUpdate(object, kAbc, 3, nullptr), CRYPT_E_NOT_INITIALISED);
    EXPECT_EQ(CryptSetAlgorithm(object, FailingGetter, nullptr), CRYPT_E_GETTER);
    EXPECT_EQ(CryptSetAlgorithm(object, nullptr, nullptr), CRYPT_E_GETTER);
    // A valid key object is accepted; init twice starts afresh.
    CryptObject* key = MakeHandle(FRESH, nullptr);
    EXPECT_EQ(CryptDigestInit(object, key, g_CryptMethods, nullptr), CRYPT_OK);
    EXPECT_EQ(CryptDigestUpdate(object, kAbc, 2, nullptr), CRYPT_OK);
    EXPECT_EQ(CryptDigestInit(object, nullptr, g_CryptMethods, nullptr), CRYPT_OK);
    EXPECT_EQ(CryptDigestUpdate(object, kAbc, 3, nullptr), CRYPT_OK);
    uint8_t result[16];
    uint32_t length = 0;
    EXPECT_EQ(CryptDigestFinal(object, result, &length, 16, nullptr), CRYPT_OK);
    EXPECT_EQ(memcmp(result, kAbcDigest, 16), 0);
    CryptDestroyObject(&key);
    CryptDestroyObject(&object);
}

// The further types: none may follow the first without its flag (which
// nothing sets), the value and handler types need their flag even first,
// and the block type keeps a copy of its data.
TEST(Crypt, FurtherInformationTypes) {
    uint8_t value[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    bool called = false;
    CryptHandlerParameters handler = {[](CryptObject*, void* argument) -> int32_t {
                                          *(bool*)argument = true;
                                          return 0;
                                      },
                                      &called};
    CryptBlockParameters block = {value, sizeof value};
    static const struct {
        CryptInfoGetter getter;
        int32_t first;  // as the first type of a fresh object
        int32_t afterMd5;
    } kTypes[] = {
        {CryptValueInfo, CRYPT_E_NO_WORKING, CRYPT_E_INFO_SET},
        {CryptBlockInfo, CRYPT_OK, CRYPT_E_INFO_SET},
        {CryptHandlerInfo, CRYPT_E_NO_WORKING, CRYPT_E_INFO_SET},
    };
    const void* parameters[] = {value, &block, &handler};
    for (int i = 0; i < 3; ++i) {
        CryptObject* object = MakeHandle(FRESH, nullptr);
        EXPECT_EQ(CryptSetAlgorithm(object, kTypes[i].getter, parameters[i]), kTypes[i].first)
            << "type " << i;
        CryptDestroyObject(&object);
        object = MakeHandle(INITIALISED, nullptr);
        EXPECT_EQ(CryptSetAlgorithm(object, kTypes[i].getter, parameters[i]), kTypes[i].afterMd5)
            << "type " << i;
        CryptDestroyObject(&object);
    }
    EXPECT_FALSE(called);
    // A block type first: MD5 may not follow, and the object has no digest.
    CryptObject* object = MakeHandle(FRESH, nullptr);
    ASSERT_EQ(CryptSetAlgorithm(object, CryptBlockInfo, &block), CRYPT_OK);
    EXPECT_EQ(CryptSetAlgorithm(object, CryptMd5Info, nullptr), CRYPT_E_INFO_SET);
    EXPECT_EQ(CryptDigestInit(object, nullptr, g_CryptMethods, nullptr), CRYPT_E_NO_WORKING);
    EXPECT_EQ(CryptDigestUpdate(object, kAbc, 3, nullptr), CRYPT_E_NO_WORKING);
    CryptDestroyObject(&object);
}

// A tracked block that cannot be had answers 518 and leaves the object
// whole: it still works and its destruction gives everything back.
TEST(Crypt, FailedTrackedBlockLeavesTheObjectConsistent) {
    const size_t before = HeapBytes();
    CryptObject* object = MakeHandle(FRESH, nullptr);
    static const uint8_t byte = 7;
    CryptBlockParameters huge = {&byte, 0xF0000000u};
    EXPECT_EQ(CryptSetAlgorithm(object, CryptBlockInfo, &huge), CRYPT_E_MEMORY);
    EXPECT_EQ(CryptSetAlgorithm(object, CryptMd5Info, nullptr), CRYPT_OK);
    EXPECT_EQ(CryptDigestInit(object, nullptr, g_CryptMethods, nullptr), CRYPT_OK);
    EXPECT_EQ(CryptDigestUpdate(object, kAbc, 3, nullptr), CRYPT_OK);
    uint8_t result[16];
    uint32_t length = 0;
    EXPECT_EQ(CryptDigestFinal(object, result, &length, 16, nullptr), CRYPT_OK);
    EXPECT_EQ(memcmp(result, kAbcDigest, 16), 0);
    CryptDestroyObject(&object);
    EXPECT_EQ(HeapBytes(), before);
}

// Sixteen objects can be live at once; a seventeenth is refused until one
// goes, and no slot stays taken by a destroyed object.
TEST(Crypt, LiveObjectLimit) {
    std::vector<CryptObject*> objects(16, nullptr);
    for (CryptObject*& o : objects) ASSERT_EQ(CryptCreateObject(&o), CRYPT_OK);
    CryptObject* extra = nullptr;
    EXPECT_EQ(CryptCreateObject(&extra), CRYPT_E_MEMORY);
    EXPECT_EQ(extra, nullptr);
    uint8_t digest[16];
    EXPECT_FALSE(RdvDigest(kAbc, 3, digest));
    CryptDestroyObject(&objects[5]);
    EXPECT_TRUE(RdvDigest(kAbc, 3, digest));
    EXPECT_EQ(memcmp(digest, kAbcDigest, 16), 0);
    EXPECT_EQ(CryptCreateObject(&extra), CRYPT_OK);
    CryptDestroyObject(&extra);
    for (CryptObject*& o : objects) CryptDestroyObject(&o);
    EXPECT_EQ(CryptCreateObject(nullptr), CRYPT_E_BAD_OBJECT);
}

// Each digest destroys its object with all its blocks: the heap is the
// same after a thousand digests, and all sixteen live slots are free.
TEST(Crypt, RdvDigestLeavesNoHeapBlock) {
    uint8_t block[24];
    for (int i = 0; i < 24; ++i) block[i] = (uint8_t)(i * 7);
    uint8_t digest[16];
    ASSERT_TRUE(RdvDigest(block, sizeof block, digest));
    const size_t before = HeapBytes();
    for (int i = 0; i < 1000; ++i) ASSERT_TRUE(RdvDigest(block, sizeof block, digest));
    EXPECT_FALSE(RdvDigest(nullptr, 24, digest));
    EXPECT_EQ(HeapBytes(), before);
    std::vector<CryptObject*> objects(16, nullptr);
    for (CryptObject*& o : objects) EXPECT_EQ(CryptCreateObject(&o), CRYPT_OK);
    for (CryptObject*& o : objects) CryptDestroyObject(&o);
}

TEST(Crypt, MemoryHooks) {
    // A size of 0 counts as 1: a block of its own that can be written.
    uint8_t* a = (uint8_t*)CryptAlloc(0);
    uint8_t* b = (uint8_t*)CryptAlloc(0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    a[0] = 1;
    b[0] = 2;
    CryptFree(b);
    // A resize keeps the contents, growing and shrinking; 0 counts as 1.
    a = (uint8_t*)CryptRealloc(a, 100);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a[0], 1);
    for (int i = 0; i < 100; ++i) a[i] = (uint8_t)i;
    a = (uint8_t*)CryptRealloc(a, 10);
    ASSERT_NE(a, nullptr);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(a[i], i);
    a = (uint8_t*)CryptRealloc(a, 0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a[0], 0);
    CryptFree(a);
    // A null block allocates.
    uint8_t* c = (uint8_t*)CryptRealloc(nullptr, 8);
    ASSERT_NE(c, nullptr);
    CryptFree(c);
    CryptFree(nullptr);
    EXPECT_EQ(CryptAlloc(0xFFFFFFFFu), nullptr);
    // Copy and fill with length 0 touch nothing.
    uint8_t target[4] = {9, 9, 9, 9};
    const uint8_t source[4] = {1, 2, 3, 4};
    CryptCopy(target, source, 0);
    CryptFill(target, 0, 0);
    EXPECT_EQ(target[0], 9);
    CryptCopy(target, source, 3);
    CryptFill(target + 1, 0x55, 2);
    const uint8_t expected[4] = {1, 0x55, 0x55, 9};
    EXPECT_EQ(memcmp(target, expected, 4), 0);
}

// A resize that fails frees the old block (so its caller must not): the
// heap is back where it was before the block was made.
TEST(Crypt, FailedReallocFreesTheOldBlock) {
    const size_t before = HeapBytes();
    void* block = CryptAlloc(5000);
    ASSERT_NE(block, nullptr);
    EXPECT_GT(HeapBytes(), before);
    EXPECT_EQ(CryptRealloc(block, 0xF0000000u), nullptr);
    EXPECT_EQ(HeapBytes(), before);
}

}  // namespace
