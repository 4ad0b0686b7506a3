// The disk cache: an index of at most 1000 entries kept in a folder between
// runs, one file per entry holding the raw response.
#pragma once
#include <stdint.h>

#include "br_url.h"

enum : int32_t { CACHE_SLOTS = 1000, CACHE_FREE = 0x7FFFFFFF };

struct CacheEntry {
    int32_t number;  // names the entry's file
    char* url;       // null or empty in a free slot
    int32_t size;
    int32_t lastUse;  // seconds since 1970; CACHE_FREE marks a free slot
    uint8_t kind;
    int32_t headerLength;
};

void CacheOpenIndex(void);
CacheEntry* CacheFind(const char* url);
ResponseRec* CacheLoad(CacheEntry* entry);
int32_t CacheEntryTime(const CacheEntry* entry);
void CacheStore(const ResponseRec* response);
void CacheEvict(CacheEntry* entry);
CacheEntry* CacheEvictOldest(void);
void CacheSaveIndex(void);
void CacheCloseIndex(void);
