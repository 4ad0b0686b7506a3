// The KVA adapter's database readers: a set-up text against an adapter
// information chain, the mode records of a monitor file's section, and the
// monitor-database string.
//
// Input fields: the set-up text, the adapter information block, the monitor
// data, the database string list. After the set-up pass the instance is one
// the chain lists (or the first record's) and the monitor file name keeps its
// shape; every command list found lies inside the data; the directory stays
// a terminated string inside its buffer.
#include <string.h>

#include <string>

#include "fuzz_util.h"
#include "gfx_driver.h"
#include "gfx_kva.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFields f(data, size);
    const std::string setup = f.Next(), info = f.Next(), monitor = f.Next(), list = f.Next();

    DispKvaReset();
    memcpy(g_kva.info, info.data(), info.size() < KVA_INFO_BYTES ? info.size() : KVA_INFO_BYTES);
    g_kva_work.info_len = info.size() < KVA_INFO_BYTES ? (uint32_t)info.size() : KVA_INFO_BYTES;
    g_kva.instance = g_kva.info[2];
    const uint16_t first_instance = g_kva.instance;
    // The text sits at the end of a guarded buffer so that a read past the
    // bytes it was given shows.
    const uint32_t n = setup.size() < KVA_SETUP_BYTES ? (uint32_t)setup.size() : KVA_SETUP_BYTES;
    memset(g_kva_work.setup, 'x', sizeof g_kva_work.setup);
    memcpy(g_kva_work.setup, setup.data(), n);
    g_kva_work.setup_len = n;
    DispKvaParseSetupFile();
    FUZZ_CHECK(g_kva.instance == first_instance || DispKvaInfoRecord(g_kva.instance) >= 0);
    FUZZ_CHECK(memcmp(g_kva.monitor_name, "MON", 3) == 0);
    FUZZ_CHECK(memcmp(g_kva.monitor_name + 7, ".QDB", 5) == 0);
    for (int i = 3; i < 7; i++) {
        const char c = g_kva.monitor_name[i];
        FUZZ_CHECK((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || c == 'x');
    }
    for (uint32_t k = 0; k < 8; k++) {
        const int32_t off = DispKvaInfoRecord(k);
        FUZZ_CHECK(off < 0 || (uint32_t)off + 0x16 <= g_kva_work.info_len);
    }

    const uint32_t len =
        monitor.size() < KVA_MONITOR_BYTES ? (uint32_t)monitor.size() : KVA_MONITOR_BYTES;
    memcpy(g_kva.monitor, monitor.data(), len);
    static const uint32_t kSizes[][2] = {
        {640, 480}, {640, 400}, {800, 600}, {1024, 768}, {1280, 1024}};
    for (const auto& s : kSizes) {
        uint32_t first = 0, end = 0;
        if (DispKvaFindMode(g_kva.monitor, len, s[0], s[1], &first, &end))
            FUZZ_CHECK(first <= end && (end <= len || first == end));
    }

    char buf[DISP_DPXSPATH_BUFFER];
    memset(buf, 0, sizeof buf);
    memcpy(buf, list.data(), list.size() < sizeof buf ? list.size() : sizeof buf);
    DispKvaMonitorDirectory(buf);
    FUZZ_CHECK(memchr(g_kva_work.dir, 0, sizeof g_kva_work.dir) != nullptr);
    return 0;
}
