// The disk cache's index file as a damaged disk or another program may
// leave it, read from a test PC's drive. What the cache keeps of it is
// written back as at most 1000 lines of at most 1023 characters, sorted by
// entry numbers that are unique and below 1000, each with a size that is
// not negative and a header length inside it, each URL found again under
// its own URL; a response stored afterwards takes a number no kept entry
// has; the written index reads back to the same text.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <string>

#include "br_settings.h"
#include "doc_cache.h"
#include "fuzz_drive.h"
#include "fuzz_util.h"
#include "vu_heap.h"

namespace {

std::string g_dir;

std::string IndexText() { return FuzzReadHostFile(g_dir + "/CACHE/NQCACHE.LST"); }

void PutIndex(const std::string& text) {
    if (!FuzzWriteFile(g_dir + "/CACHE/NQCACHE.LST", text.data(), text.size())) abort();
}

// Checks a written index line by line.
void CheckIndex(const std::string& text) {
    int last = -1;
    size_t at = 0, lines = 0;
    while (at < text.size()) {
        const size_t end = text.find("\r\n", at);
        FUZZ_CHECK(end != std::string::npos);
        const std::string line = text.substr(at, end - at);
        at = end + 2;
        FUZZ_CHECK(line.size() <= 1023 && ++lines <= CACHE_SLOTS);
        int number, lastUse, size, kind, header, used = 0;
        FUZZ_CHECK(sscanf(line.c_str(), "%d,%d,%d,%d,%d,%n", &number, &lastUse, &size, &kind,
                          &header, &used) == 5 &&
                   used > 0);
        FUZZ_CHECK(number > last && number < CACHE_SLOTS);
        FUZZ_CHECK(size >= 0 && header >= 0 && header <= size && kind >= 0 && kind <= 255);
        FUZZ_CHECK(lastUse != CACHE_FREE);
        const std::string url = line.substr((size_t)used);
        FUZZ_CHECK(!url.empty());
        FUZZ_CHECK(CacheFind(url.c_str()) != nullptr);
        last = number;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_dir = FuzzDriveBoot("cacheindex");
    mkdir((g_dir + "/CACHE").c_str(), 0755);
    g_Settings.diskcachesize = 1024;
    static char folder[] = "C:\\CACHE";
    g_Settings.diskcachefolder = folder;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    system(("rm -f '" + g_dir + "'/CACHE/*").c_str());
    PutIndex(std::string((const char*)data, size));
    CacheOpenIndex();
    CacheSaveIndex();
    const std::string written = IndexText();
    CheckIndex(written);
    // A new entry never shares a kept entry's file.
    char* text = (char*)VuAlloc(2);
    strcpy(text, "x");
    ResponseRec* r = BrMakePageBuffer(text, "http://fuzz.test/new entry");
    CacheStore(r);
    BrFreePageBuffer(r);
    FUZZ_CHECK(CacheFind("http://fuzz.test/new entry") != nullptr);
    CacheSaveIndex();
    CheckIndex(IndexText());
    CacheCloseIndex();
    // What was written reads back to the same index.
    PutIndex(written);
    CacheOpenIndex();
    CacheSaveIndex();
    FUZZ_CHECK(IndexText() == written);
    CacheCloseIndex();
    return 0;
}
