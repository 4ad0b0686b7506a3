// Algorithm objects: creation, handles, tracked blocks, the information
// registry and the setting of an information type.
#include "crypt_internal.h"

// The type tag's marker: only its address matters.
static const uint8_t s_ObjectMarker = 0;

// The live objects. A handle is looked up here before anything is read
// through it, so a freed or foreign pointer is refused without touching it
// (until the heap gives its address to a new object, which is then the
// handle's object).
enum { CRYPT_MAX_LIVE = 16 };
static CryptObject* s_Live[CRYPT_MAX_LIVE];

// The slot holding the object; a free slot for null.
static int CryptLiveSlot(const CryptObject* object) {
    for (int i = 0; i < CRYPT_MAX_LIVE; ++i)
        if (s_Live[i] == object) return i;
    return -1;
}

bool CryptValidObject(const CryptObject* object) {
    if (!object || CryptLiveSlot(object) < 0) return false;
    return object->self == object && object->tag == &s_ObjectMarker;
}

int32_t CryptCreateObject(CryptObject** object) {
    if (!object) return CRYPT_E_BAD_OBJECT;
    *object = nullptr;
    int slot = CryptLiveSlot(nullptr);
    if (slot < 0) return CRYPT_E_MEMORY;
    CryptObject* o = (CryptObject*)CryptAlloc(sizeof(CryptObject));
    if (!o) return CRYPT_E_MEMORY;
    CryptFill(o, 0, sizeof *o);
    o->tag = &s_ObjectMarker;
    o->self = o;
    s_Live[slot] = o;
    *object = o;
    return CRYPT_OK;
}

void CryptDestroyObject(CryptObject** object) {
    if (!object) return;
    CryptObject* o = *object;
    *object = nullptr;
    if (!CryptValidObject(o)) return;
    s_Live[CryptLiveSlot(o)] = nullptr;
    if (o->method.context && o->method.cleanup)
        o->method.cleanup(o->method.context, o->method.contextSize);
    if (o->working) {
        CryptDigestWorking* working = (CryptDigestWorking*)o->working;
        if (working->kind && working->kind() == CRYPT_KIND_DIGEST && working->destroy)
            working->destroy(working);
    }
    // Every block the object made, the working object and the method's
    // context among them; CryptFree clears each one.
    for (uint32_t i = 0; i < o->trackedCount; ++i) CryptFree(o->tracked[i].block);
    CryptFree(o->tracked);
    CryptFree(o->registry);
    // Clears the tag and the self pointer too.
    CryptFill(o, 0, sizeof *o);
    CryptFree(o);
}

void* CryptObjectAlloc(CryptObject* object, uint32_t size) {
    void* block = CryptAlloc(size);
    if (!block) return nullptr;
    CryptFill(block, 0, size ? size : 1);
    if (object->trackedCount == object->trackedCapacity) {
        // A new list rather than a resize: when memory runs out the old
        // list, and with it every block it tracks, must stay.
        const uint32_t capacity = object->trackedCapacity + 10;
        CryptTrackedEntry* list =
            (CryptTrackedEntry*)CryptAlloc(capacity * sizeof(CryptTrackedEntry));
        if (!list) {
            CryptFree(block);
            return nullptr;
        }
        CryptCopy(list, object->tracked, object->trackedCount * sizeof(CryptTrackedEntry));
        CryptFree(object->tracked);
        object->tracked = list;
        object->trackedCapacity = capacity;
    }
    CryptTrackedEntry* entry = &object->tracked[object->trackedCount++];
    entry->block = block;
    entry->size = size;
    entry->reserved = 0;
    return block;
}

void CryptObjectFree(CryptObject* object, void* block) {
    if (!block) return;
    for (uint32_t i = 0; i < object->trackedCount; ++i) {
        if (object->tracked[i].block != block) continue;
        object->tracked[i] = object->tracked[--object->trackedCount];
        CryptFree(block);
        return;
    }
}

int32_t CryptRegister(CryptObject* object, const CryptInfoType* type, void* data) {
    // Grown by one entry into a new array, the old one kept on failure.
    const uint32_t count = object->registryCount + 1;
    CryptRegistryPair* pairs = (CryptRegistryPair*)CryptAlloc(count * sizeof(CryptRegistryPair));
    if (!pairs) return CRYPT_E_MEMORY;
    CryptCopy(pairs, object->registry, object->registryCount * sizeof(CryptRegistryPair));
    pairs[count - 1].type = type;
    pairs[count - 1].data = data;
    CryptFree(object->registry);
    object->registry = pairs;
    object->registryCount = count;
    return CRYPT_OK;
}

// After the first type, only the further types the flags name may follow.
static bool CryptTypeAllowed(const CryptObject* object, const CryptInfoType* type) {
    if (object->registryCount == 0) return true;
    const CryptInfoType* further[3] = {nullptr, nullptr, nullptr};
    CryptValueInfo(&further[0]);
    CryptBlockInfo(&further[1]);
    CryptHandlerInfo(&further[2]);
    for (int i = 0; i < 3; ++i)
        if (type == further[i] && (object->flags & (CRYPT_FLAG_ALLOW_VALUE << i))) return true;
    return false;
}

int32_t CryptSetAlgorithm(CryptObject* object, CryptInfoGetter getter, const void* parameters) {
    if (!CryptValidObject(object)) return CRYPT_E_BAD_OBJECT;
    const CryptInfoType* type = nullptr;
    if (!getter || getter(&type) != 0 || !type || !type->ops || !type->ops->set)
        return CRYPT_E_GETTER;
    if (!CryptTypeAllowed(object, type)) return CRYPT_E_INFO_SET;
    int32_t result = type->ops->set(object, type, parameters);
    if (result != CRYPT_OK) return result;
    if (type->ops->makeWorking && !object->working) {
        result = type->ops->makeWorking(object, type);
        // Without its working object the type is taken back, so that the
        // object may be set again rather than stay unusable.
        if (result != CRYPT_OK && object->registryCount &&
            object->registry[object->registryCount - 1].type == type) {
            CryptObjectFree(object, object->registry[object->registryCount - 1].data);
            --object->registryCount;
        }
    }
    return result;
}
