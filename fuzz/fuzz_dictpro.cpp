// Dictionary profiles (".PRO"): a hostile text on a test PC's drive C, read
// as the engine reads it. A profile that loads names at most sixteen
// dictionaries, each a terminated path, and a terminated description.
#include <string.h>

#include <string>

#include <pc/pctest.h>

#include "fuzz_util.h"
#include "kkc_internal.h"
#include "vu_heap.h"

namespace {
std::string g_file;  // host path of C:\FUZZ.PRO
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    PcTestConfig cfg{};
    if (!PcTestBoot(&cfg) || !VuAllocTransferBuffer()) abort();
    g_file = std::string(PcTestDrivePath(2)) + "/FUZZ.PRO";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!FuzzWriteFile(g_file, data, size)) abort();
    DictProfile* p = nullptr;
    uint32_t err = DictLoadProfile("C:\\FUZZ.PRO", &p);
    FUZZ_CHECK(err == 0 || err == KKC_ERR_FORMAT || err == KKC_ERR_TOO_LONG ||
               err == KKC_ERR_MEMORY);
    if (err) return 0;
    FUZZ_CHECK(p != nullptr);
    FUZZ_CHECK(p->count <= 16);
    for (int i = 0; i < p->count; i++) {
        FUZZ_CHECK(p->entries[i].path != nullptr);
        // A path is the text between quotes of one line (at most 511 bytes);
        // opening a longer path than DOS takes fails later, at the open.
        FUZZ_CHECK(strlen(p->entries[i].path) < 512);
    }
    if (p->description) FUZZ_CHECK(strlen(p->description) <= size);
    DictFreeProfile(p);
    return 0;
}
