// The memory cache: recent responses in the memory-cache arena, in order of
// last use.
#pragma once
#include <stdint.h>

#include "br_url.h"

#pragma pack(push, 1)
struct MemCacheEntry {
    MemCacheEntry* previous;  // less recently used
    MemCacheEntry* next;      // more recently used
    int32_t size;
    uint8_t kind;
    int32_t headerLength;
    char* data;  // in the same block, right after the URL
    char url[1];
};
#pragma pack(pop)

void MemCacheAdd(const ResponseRec* response);
ResponseRec* MemCacheLookup(const char* url);
void MemCacheRemove(const char* url);
MemCacheEntry* MemCacheFind(const char* url);
int MemCacheDropOldest(void);
void* MemCacheAlloc(uint32_t bytes);
