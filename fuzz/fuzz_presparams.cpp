// Presentation-parameter blocks from outside (window creation, templates):
// a hostile block in a buffer of its own exact size. The check never reads
// past the bytes it is given; a block it accepts is copied to a window,
// where every entry reads back as the first of its id, and a value set on
// top of it reads back too.
#include <string.h>

#include <vector>

#include "fuzz_util.h"
#include "vu_test_spine.h"

namespace {

uint32_t Get32(const uint8_t* p) {
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    uint8_t* block = (uint8_t*)malloc(size ? size : 1);
    if (size) memcpy(block, data, size);
    uint32_t checked = VuCheckPresParams(block, (uint32_t)size);
    FUZZ_CHECK(checked <= size);
    if (checked) {
        FUZZ_CHECK(checked == 4 + Get32(block));
        BareSpine s;
        VuHandle w = s.Make(1, 0, 0, 10, 10);
        FUZZ_CHECK(VuSetPresParamBlock(VuLookupHandle(w), block) == 1);
        std::vector<uint32_t> seen;
        for (uint32_t at = 4; at < checked;) {
            uint32_t id = Get32(block + at), length = Get32(block + at + 4);
            FUZZ_CHECK(length <= checked - at - 8);
            bool first = true;
            for (uint32_t s2 : seen) first = first && s2 != id;
            seen.push_back(id);
            if (first) {
                std::vector<uint8_t> out(length + 1, 0xEE);
                uint32_t found = 0;
                int32_t n =
                    VuQueryPresParam(w, id, id, &found, length + 1, out.data(), VU_QPF_NOINHERIT);
                FUZZ_CHECK(n == (int32_t)length && found == id);
                FUZZ_CHECK(memcmp(out.data(), block + at + 8, length) == 0);
                FUZZ_CHECK(out[length] == 0xEE);
            }
            at += 8 + length;
        }
        uint32_t id = seen.empty() ? 1 : seen[0];
        FUZZ_CHECK(VuSetPresParam(w, id, 3, "new") == 1);
        char out[4] = {};
        FUZZ_CHECK(VuQueryPresParam(w, id, id, nullptr, sizeof out, out, VU_QPF_NOINHERIT) == 3);
        FUZZ_CHECK(memcmp(out, "new", 3) == 0);
        FUZZ_CHECK(VuCheckPresParams(VuLookupHandle(w)->presParams, 0xFFFFFFFFu) != 0);
    }
    free(block);
    return 0;
}
