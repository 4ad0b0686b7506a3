// The input script of nimbro-pc --script: a hostile file, read line by line
// as the launcher reads it, then turned into the runner's steps (text typed
// becomes key words).
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "dev_api.h"
#include "fuzz_util.h"
#include "script_impl.h"

namespace {
std::string g_file;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_file = FuzzScratchDir("script") + "/script.txt";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!FuzzWriteFile(g_file, data, size)) abort();
    std::vector<ScriptCmd> cmds;
    FUZZ_CHECK(ScriptLoad(g_file.c_str(), &cmds) == 1);
    for (const ScriptCmd& c : cmds) {
        FUZZ_CHECK(c.line >= 1);
        if (c.kind == ScriptKind::Bad) FUZZ_CHECK(!c.text.empty());
        if (c.kind == ScriptKind::Type) {
            // Key words into a buffer just large enough, then a small one.
            for (size_t max : {c.text.size() * 2 + 2, (size_t)3}) {
                std::vector<uint16_t> w(max + 2, 0x5555);
                size_t n = PcKeyWordsOfText(c.text.c_str(), w.data(), max);
                FUZZ_CHECK(n <= max && w[max] == 0x5555 && w[max + 1] == 0x5555);
            }
        }
    }
    ScriptFree(ScriptStart(cmds, "fuzz"));
    return 0;
}
