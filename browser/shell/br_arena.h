// Arenas: one fixed block per use (the memory cache, the history) carved by
// a best-fit allocator. The arena never evicts; its users drop their oldest
// entries and try again.
#pragma once
#include <stddef.h>
#include <stdint.h>

struct Arena {
    uint8_t* start;  // null: no memory
    uint8_t* end;    // start + size
};

// A block header in front of each piece of data; blocks tile the arena.
#pragma pack(push, 1)
struct ArenaBlock {
    uint32_t next;  // address of the next block; 0 for the last one
    uint8_t used;   // 0 free, 1 used
};
#pragma pack(pop)
static_assert(sizeof(ArenaBlock) == 5, "arena block header is 5 bytes");

extern Arena g_ArenaCache;
extern Arena g_ArenaHistory;

bool ArenaCreateCache(uint32_t bytes);
bool ArenaCreateHistory(uint32_t bytes);
void* ArenaAllocCache(uint32_t n);
void* ArenaAllocHistory(uint32_t n);
void ArenaFree(void* data);
void ArenaDestroyCache(void);
void ArenaDestroyHistory(void);

// The allocator on any arena (the two above use it).
bool ArenaCreate(Arena* a, uint32_t bytes);
void* ArenaAlloc(Arena* a, uint32_t n);
void ArenaDestroy(Arena* a);
// Clears the history that lives in the history arena before it goes; the
// history sets it when it is built.
extern void (*g_ArenaHistoryClear)(void);
// The same for the memory cache and its arena (destroyed, or made anew).
extern void (*g_ArenaCacheClear)(void);
