// The resource compiler: a hostile source. Image and data files are read
// from the tree's test data (data/test, and data/mvu through "../mvu/");
// a source that reaches elsewhere is skipped, so a run never reads device
// or process files of the host.
#include <string.h>

#include <string>
#include <vector>

#include "fuzz_util.h"
#include "rc.h"

namespace {

bool StaysInData(const std::string& s) {
    for (size_t p = s.find(".."); p != std::string::npos; p = s.find("..", p + 1))
        if (s.compare(p, 7, "../mvu/") != 0) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> src(data, data + size), module;
    if (!StaysInData(std::string(src.begin(), src.end()))) return 0;
    std::string error;
    if (!RcCompile(src, "fuzz.rc", NIMBRO_DATA_TEST_DIR "/", &module, &error)) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    // The module is a chain of headers that ends exactly at its end.
    size_t p = 0;
    while (p < module.size()) {
        FUZZ_CHECK(module.size() - p >= 12);
        FUZZ_CHECK(module[p] == 0xFF && module[p + 3] == 0xFF);
        uint32_t n;
        memcpy(&n, &module[p + 8], 4);
        FUZZ_CHECK(n <= module.size() - p - 12);
        p += 12 + n;
    }
    return 0;
}
