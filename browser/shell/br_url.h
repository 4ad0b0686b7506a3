// Responses as they travel from a handler, the HTTP client or a cache to the
// document engine, and the resolution of links into absolute URLs.
#pragma once
#include <stdint.h>

#include "br_load.h"

// Content kinds of a response.
enum : uint8_t {
    CK_UNKNOWN = 0,
    CK_TEXT = 1,
    CK_HTML = 2,
    CK_GIF = 3,
    CK_JPEG = 4,
};

#pragma pack(push, 1)
// One heap block of the URL's length + 23 bytes, zero-filled.
struct ResponseRec {
    int32_t size;  // bytes of data, an HTTP header included
    uint8_t kind;
    int32_t noCache;  // 1: must not be cached
    uint8_t reserved[4];
    char* data;  // zero-terminated, a heap block owned by the record
    char* body;  // where the document starts inside the data
    char url[1];
};
#pragma pack(pop)
static_assert(sizeof(void*) == 4, "responses are laid out for 32-bit pointers");
static_assert(__builtin_offsetof(ResponseRec, url) == 21, "the URL follows the body pointer");

// The scheme table's prefixes in the table's order, ended by an empty one:
// resolution needs to know them, the document engine gives them handlers.
extern const char* const g_UrlSchemePrefixes[];
// The index of the first prefix that begins the URL (letters in any case),
// or -1.
int BrFindSchemePrefix(const char* url);

char* BrResolveUrl(const char* base, const char* link);  // heap, or null
void BrNormalizeUrl(char* url);
bool BrIsBareHostUrl(const char* url);
char* BrReplaceString(char** slot, const char* text);
// A zero-filled response record carrying a copy of the URL (null: empty),
// without data; null when out of memory.
ResponseRec* BrNewResponse(const char* url);
ResponseRec* BrMakePageBuffer(char* text, const char* url);
void BrFreePageBuffer(ResponseRec* response);
// Joins received chunks into one response (content kind of the first chunk);
// the chunks are freed in both cases.
ResponseRec* BrJoinChunks(int32_t total, ReceiveChunk* chunks, const char* url);
void BrFreeChunks(ReceiveChunk* chunks);
