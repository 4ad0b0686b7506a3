// The memory cache in a real arena: lookups with and without fragments,
// eviction by last use, a response larger than the arena, removal.
#include "doc_memcache.h"

#include <gtest/gtest.h>
#include <stddef.h>
#include <string.h>

#include <string>

#include "br_arena.h"
#include "vu_heap.h"

namespace {

// A heap response as the HTTP client hands it over.
struct Response {
    ResponseRec* r;
    Response(const char* url, const std::string& data, int32_t header = 0, uint8_t kind = CK_HTML) {
        char* text = (char*)VuAlloc((uint32_t)data.size() + 1);
        memcpy(text, data.data(), data.size());
        text[data.size()] = 0;
        r = BrMakePageBuffer(text, url);
        r->size = (int32_t)data.size();
        r->body = r->data + header;
        r->kind = kind;
    }
    ~Response() { BrFreePageBuffer(r); }
};

void Add(const char* url, const std::string& data, int32_t header = 0) {
    Response r(url, data, header);
    MemCacheAdd(r.r);
}

// The room one entry takes in the arena: its block header, fields, URL and data.
uint32_t EntryRoom(const char* url, size_t size) {
    return (uint32_t)(sizeof(ArenaBlock) + offsetof(MemCacheEntry, url) + strlen(url) + 1 + size);
}

struct MemCache : ::testing::Test {
    void TearDown() override { ArenaDestroyCache(); }
    static bool Has(const char* url) { return MemCacheFind(url) != nullptr; }
};

TEST_F(MemCache, LookupCopiesTheResponseWithTheUrlAsAsked) {
    ASSERT_TRUE(ArenaCreateCache(4096));
    const std::string data("HTTP/1.0 200 OK\r\n\r\n<p>x\0y", 25);
    Add("http://h/a", data, 19);
    ResponseRec* r = MemCacheLookup("http://h/a#part");
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->url, "http://h/a#part");
    EXPECT_EQ(r->size, 25);
    EXPECT_EQ(r->kind, CK_HTML);
    EXPECT_EQ(std::string(r->data, 26), data + '\0');
    EXPECT_EQ((char*)r->body, (char*)r->data + 19);
    BrFreePageBuffer(r);
    // A stored fragment is no part of the comparison either; other URLs miss.
    Add("http://h/b#one", "b");
    EXPECT_TRUE(Has("http://h/b"));
    EXPECT_TRUE(Has("http://h/b#two"));
    EXPECT_FALSE(Has("http://h/"));
    EXPECT_FALSE(Has("http://h/a/"));
    EXPECT_FALSE(Has("http://h/A"));
    EXPECT_EQ(MemCacheLookup("http://h/c"), nullptr);
}

TEST_F(MemCache, LargerThanTheArenaEmptiesItAndStoresNothing) {
    ASSERT_TRUE(ArenaCreateCache(1000));
    Add("http://h/1", std::string(100, '1'));
    Add("http://h/2", std::string(100, '2'));
    ASSERT_TRUE(Has("http://h/1") && Has("http://h/2"));
    Add("http://h/big", std::string(1000, 'b'));
    EXPECT_FALSE(Has("http://h/big"));
    EXPECT_FALSE(Has("http://h/1"));
    EXPECT_FALSE(Has("http://h/2"));
    EXPECT_EQ(MemCacheDropOldest(), -1);
    // The emptied arena takes the next entry.
    Add("http://h/3", std::string(100, '3'));
    EXPECT_TRUE(Has("http://h/3"));
}

// Three entries fill the arena exactly; each further one drops the least
// recently used.
TEST_F(MemCache, AHitOnTheOldestMakesTheSecondOldestNextToGo) {
    ASSERT_TRUE(ArenaCreateCache(3 * EntryRoom("http://h/a", 100)));
    for (const char* u : {"http://h/a", "http://h/b", "http://h/c"}) Add(u, std::string(100, u[9]));
    ASSERT_TRUE(Has("http://h/a") && Has("http://h/b") && Has("http://h/c"));
    BrFreePageBuffer(MemCacheLookup("http://h/a"));
    Add("http://h/d", std::string(100, 'd'));
    EXPECT_FALSE(Has("http://h/b"));
    EXPECT_TRUE(Has("http://h/a") && Has("http://h/c") && Has("http://h/d"));
    Add("http://h/e", std::string(100, 'e'));
    EXPECT_FALSE(Has("http://h/c"));
    EXPECT_TRUE(Has("http://h/a") && Has("http://h/d") && Has("http://h/e"));
    // A hit on the newest changes nothing: a is next.
    BrFreePageBuffer(MemCacheLookup("http://h/e"));
    Add("http://h/f", std::string(100, 'f'));
    EXPECT_FALSE(Has("http://h/a"));
    ResponseRec* r = MemCacheLookup("http://h/d");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(std::string(r->data), std::string(100, 'd'));
    BrFreePageBuffer(r);
}

TEST_F(MemCache, RemoveUnlinksOldestMiddleAndOnly) {
    ASSERT_TRUE(ArenaCreateCache(4096));
    for (const char* u : {"http://h/a", "http://h/b", "http://h/c"}) Add(u, u);
    MemCacheRemove("http://h/b");
    EXPECT_FALSE(Has("http://h/b"));
    MemCacheRemove("http://h/a#x");
    EXPECT_FALSE(Has("http://h/a"));
    EXPECT_TRUE(Has("http://h/c"));
    MemCacheRemove("http://h/none");
    MemCacheRemove("http://h/c");
    EXPECT_FALSE(Has("http://h/c"));
    EXPECT_EQ(MemCacheDropOldest(), -1);
    Add("http://h/d", "d");
    EXPECT_EQ(MemCacheDropOldest(), 0);
    EXPECT_FALSE(Has("http://h/d"));
}

TEST_F(MemCache, BlocksAreZeroFilledAndTheListGoesWithItsArena) {
    ASSERT_TRUE(ArenaCreateCache(512));
    Add("http://h/a", std::string(200, 'x'));
    MemCacheRemove("http://h/a");
    uint8_t* p = (uint8_t*)MemCacheAlloc(300);
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 300; ++i) ASSERT_EQ(p[i], 0) << i;
    ArenaFree(p);
    Add("http://h/b", "b");
    ArenaDestroyCache();
    ASSERT_TRUE(ArenaCreateCache(512));
    EXPECT_FALSE(Has("http://h/b"));
    EXPECT_EQ(MemCacheDropOldest(), -1);
    // No arena: nothing is kept.
    ArenaDestroyCache();
    Add("http://h/c", "c");
    EXPECT_FALSE(Has("http://h/c"));
    EXPECT_EQ(MemCacheAlloc(1), nullptr);
}

}  // namespace
