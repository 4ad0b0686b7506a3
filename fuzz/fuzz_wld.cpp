// ".WLD" files: hostile bytes opened as the learning dictionary and as the
// user word list, every search mode on a few readings, then a word learned
// and the file written back and opened again. Words found carry texts
// inside their field; a file that opened before the write-back opens after
// it, with the header as it was.
#include <string.h>

#include <fstream>
#include <sstream>
#include <string>

#include <pc/pctest.h>

#include "fuzz_util.h"
#include "kkc_internal.h"
#include "vu_heap.h"

namespace {

std::string g_file;  // host path of C:\FUZZ.WLD
KkcDictionarySet* g_set;

std::string HostRead(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

void Search(uint32_t (*fn)(KkcDictionarySet*, const char*, int, uint32_t, int, KkcWord**),
            const std::string& reading) {
    for (uint32_t match : {MATCH_EXACT, MATCH_PREFIX, MATCH_BEGINS}) {
        KkcWord* list = nullptr;
        uint32_t e = fn(g_set, reading.data(), (int)reading.size(), match, 1, &list);
        FUZZ_CHECK(e == 0 || e == KKC_ERR_MEMORY);
        for (KkcWord* w = list; w; w = w->next) {
            FUZZ_CHECK(w->textLength <= KKC_TEXT_MAX);
            FUZZ_CHECK(w->readingLength <= 2 * KKC_CLAUSE_MAX + 2);
        }
        KkcFreeWords(list);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    PcTestConfig cfg{};
    if (!PcTestBoot(&cfg) || !VuAllocTransferBuffer()) abort();
    g_file = std::string(PcTestDrivePath(2)) + "/FUZZ.WLD";
    if (KkcCreateDictionarySet(&g_set)) abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!FuzzWriteFile(g_file, data, size)) abort();
    // かんじ, か, きしゃ, にんぶろ in Shift-JIS.
    static const char* const kReadings[] = {"\x82\xa9\x82\xf1\x82\xb6", "\x82\xa9",
                                            "\x82\xab\x82\xb5\x82\xe1",
                                            "\x82\xc9\x82\xf1\x82\xd4\x82\xeb"};
    uint32_t user = UwlOpen(g_set, "C:\\FUZZ.WLD");
    FUZZ_CHECK(user == 0 || user == KKC_ERR_FORMAT || user == KKC_ERR_MEMORY);
    for (const char* r : kReadings) Search(UwlLookup, r);
    UwlClose(g_set);

    uint32_t learn = LrnOpen(g_set, "C:\\FUZZ.WLD");
    FUZZ_CHECK(learn == 0 || learn == KKC_ERR_FORMAT || learn == KKC_ERR_MEMORY);
    for (const char* r : kReadings) Search(LrnLookup, r);
    if (learn) return 0;
    std::string before = HostRead(g_file);
    std::string r = kReadings[2], t = "\x8b\x44\x8e\xd4";  // 汽車
    uint32_t e = LrnAdd(g_set, r.data(), (int)r.size(), t.data(), (int)t.size());
    FUZZ_CHECK(e == 0 || e == KKC_ERR_TOO_LONG || e == KKC_ERR_MEMORY);
    FUZZ_CHECK(LrnClose(g_set) == 0);
    std::string after = HostRead(g_file);
    FUZZ_CHECK(after.size() >= before.size());
    uint32_t hs = before.size() >= 10 ? ((uint8_t)before[8] | (uint8_t)before[9] << 8) : 0;
    FUZZ_CHECK(after.compare(0, hs, before, 0, hs) == 0);
    FUZZ_CHECK(LrnOpen(g_set, "C:\\FUZZ.WLD") == 0);
    for (const char* rd : kReadings) Search(LrnLookup, rd);
    LrnClose(g_set);
    return 0;
}
