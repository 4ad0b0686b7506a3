// The chained hash table of the atom table (and any other user): each entry
// is a node with a link header in front of its payload; the header holds the
// address of the link that points to the node, so removal needs no search.
#include "js.h"
#include "vu_heap.h"

static JsHashNode* NodeOf(void* payload) { return (JsHashNode*)payload - 1; }
static void* PayloadOf(JsHashNode* node) { return node + 1; }
// Every payload starts with its text pointer.
static const char* TextOf(const void* payload) { return *(const char* const*)payload; }

JsHashTable* JsHashCreate(uint32_t buckets, JsHashFunction hash, JsCompareFunction compare) {
    if (!buckets) buckets = 127;
    uint32_t size = (uint32_t)offsetof(JsHashTable, buckets) + buckets * sizeof(JsHashNode*);
    JsHashTable* table = (JsHashTable*)JsAlloc(size);
    if (!table) {
        JsReportError(JSE_NO_MEMORY, nullptr);
        return nullptr;
    }
    table->bucketCount = buckets;
    table->hash = hash ? hash : JsHashString;
    table->compare = compare ? compare : JsHashCompare;
    return table;
}

void* JsHashNodeAlloc(uint32_t payloadSize) {
    JsHashNode* node = (JsHashNode*)JsAlloc(sizeof(JsHashNode) + payloadSize);
    if (!node) {
        JsReportError(JSE_NO_MEMORY, nullptr);
        return nullptr;
    }
    return PayloadOf(node);
}

static JsHashNode** BucketOf(JsHashTable* table, const char* text, uint32_t kind) {
    return &table->buckets[table->hash(text ? text : "", kind) % table->bucketCount];
}

void* JsHashInsert(JsHashTable* table, void* payload, uint32_t kind) {
    if (!table || !payload) return nullptr;
    JsHashNode* node = NodeOf(payload);
    JsHashNode** head = BucketOf(table, TextOf(payload), kind);
    node->next = *head;
    if (node->next) node->next->link = &node->next;
    node->link = head;
    *head = node;
    table->entryCount++;
    return payload;
}

void* JsHashLookup(JsHashTable* table, const char* key, uint32_t kind) {
    if (!table || !key) return nullptr;
    for (JsHashNode* node = *BucketOf(table, key, kind); node; node = node->next)
        if (table->compare(key, PayloadOf(node)) == 0) return PayloadOf(node);
    return nullptr;
}

void JsHashRemove(JsHashTable* table, void* payload) {
    if (!table || !payload) return;
    JsHashNode* node = NodeOf(payload);
    if (!node->link) return;  // not linked
    *node->link = node->next;
    if (node->next) node->next->link = node->link;
    node->next = nullptr;
    node->link = nullptr;
    if (table->entryCount) table->entryCount--;
}

// The callback frees what the payload owns; the nodes and the table are
// freed here.
void JsHashFreeAll(JsHashTable* table, void (*callback)(void* payload)) {
    if (!table) return;
    for (uint32_t i = 0; i < table->bucketCount; i++) {
        JsHashNode* node = table->buckets[i];
        while (node) {
            JsHashNode* next = node->next;
            if (callback) callback(PayloadOf(node));
            VuFree(node);
            node = next;
        }
        table->buckets[i] = nullptr;
    }
    VuFree(table);
}

uint32_t JsHashString(const char* text, uint32_t kind) {
    uint32_t h = 0;
    for (const unsigned char* p = (const unsigned char*)text; p && *p; p++) h = (h * 2) ^ *p;
    return (h * 2) ^ kind;
}

int32_t JsHashCompare(const char* key, const void* payload) {
    const char* text = TextOf(payload);
    if (!key || !text) return key == text ? 0 : 1;
    const unsigned char* a = (const unsigned char*)key;
    const unsigned char* b = (const unsigned char*)text;
    while (*a && *a == *b) a++, b++;
    return (int32_t)*a - (int32_t)*b;
}
