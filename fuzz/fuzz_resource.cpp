// Resource modules: a hostile module file on a test PC's drive C, loaded,
// every resource read and every string of its string tables loaded into
// buffers of several sizes. The same bytes also go through the directory
// reader from memory.
#include <string.h>

#include <string>
#include <vector>

#include <pc/pctest.h>

#include "fuzz_util.h"
#include "vu_anchor.h"
#include "vu_codepage.h"
#include "vu_resource.h"

namespace {

std::string g_module;  // host path of C:\FUZZ.RES

struct Memory {
    const uint8_t* data;
    uint32_t size;
};

uint32_t ReadMemory(void* ctx, uint32_t offset, void* buffer, uint32_t length, uint32_t* got) {
    const Memory* m = (const Memory*)ctx;
    uint32_t n = offset < m->size ? m->size - offset : 0;
    if (n > length) n = length;
    if (n) memcpy(buffer, m->data + offset, n);
    *got = n;
    return 0;
}

void CheckStrings(ResourceModule* m, uint32_t block) {
    static const uint32_t sizes[] = {1, 2, 3, 8, 300};
    for (uint32_t i = 0; i < 16; i++) {
        uint32_t id = (block - 1) * 16 + i;
        for (uint32_t size : sizes) {
            std::vector<char> buf(size + 4, '\x55');
            int16_t n = VuLoadString(nullptr, m, id, size, buf.data());
            FUZZ_CHECK(n >= 0 && (uint32_t)n < size);
            // Terminated, or left alone when the string is not there.
            if (!memchr(buf.data(), 0, size))
                FUZZ_CHECK(n == 0 && std::string(buf.data(), size) == std::string(size, '\x55'));
            for (uint32_t k = size; k < size + 4; k++) FUZZ_CHECK(buf[k] == '\x55');
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    PcTestConfig cfg{};
    if (!PcTestBoot(&cfg) || !VuAllocTransferBuffer()) abort();
    g_module = std::string(PcTestDrivePath(2)) + "/FUZZ.RES";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    VuSetDbcsTables(size && (data[0] & 1) ? "\x81\x9F\xE0\xFC" : nullptr, nullptr, nullptr);

    Memory mem{data, (uint32_t)size};
    ResourceModule* dir = nullptr;
    if (VuReadResourceDirectory(ReadMemory, &mem, (uint32_t)size, &dir) == 0) {
        for (uint32_t i = 0; i < dir->count; i++) {
            const ResourceEntry& e = dir->entries[i];
            FUZZ_CHECK(e.offset >= 12 && e.offset <= size);
            FUZZ_CHECK(e.header.size <= size - e.offset);
            if (e.header.type == VU_RT_STRING) {
                for (uint32_t k = 0; k < 16; k++) {
                    const uint8_t* text = nullptr;
                    uint32_t n = 0;
                    if (VuStringFromBlock(data + e.offset, e.header.size, k, &text, &n))
                        FUZZ_CHECK(text >= data + e.offset &&
                                   text + n <= data + e.offset + e.header.size);
                }
            }
        }
        VuFreeResourceModule(dir);
    }

    if (!FuzzWriteFile(g_module, data, size)) abort();
    char error[16];
    ResourceModule* m = nullptr;
    uint32_t err = VuLoadResourceModule(error, sizeof error, "C:\\FUZZ", &m);
    if (err) return 0;
    for (uint32_t i = 0; i < m->count; i++) {
        const ResourceHeader& h = m->entries[i].header;
        uint32_t n = 0;
        FUZZ_CHECK(VuQueryResourceSize(m, h.type, h.id, &n) == 0);
        void* block = nullptr;
        if (VuGetResource(m, h.type, h.id, &block) == 0) {
            // The first entry of that type and id wins; its bytes are read.
            volatile uint8_t sum = 0;
            for (uint32_t k = 0; k < n; k++) sum = (uint8_t)(sum + ((uint8_t*)block)[k]);
            VuFreeResource(block);
        }
        if (h.type == VU_RT_STRING) CheckStrings(m, h.id);
    }
    VuFreeResourceModule(m);
    return 0;
}
