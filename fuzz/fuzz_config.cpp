// CONFIG.SYS as the command interpreter reads it at start-up: a hostile file
// on a test PC's drive C (SET lines fill the environment, DEVICE lines name
// drivers).
#include <string>

#include <pc/pctest.h>

#include "fuzz_util.h"
#include "internal.h"

namespace {
std::string g_config;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    PcTestConfig cfg{};
    if (!PcTestBoot(&cfg)) abort();
    g_config = std::string(PcTestDrivePath(2)) + "/CONFIG.SYS";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!FuzzWriteFile(g_config, data, size)) abort();
    // No AUTOEXEC.BAT and no command line: only CONFIG.SYS is read.
    PcShellBoot(nullptr);
    return 0;
}
