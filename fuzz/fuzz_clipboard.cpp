// The clipboard file: "MVU.CLP" and the two files a cut-off copy leaves
// beside it, any bytes in each, on a test PC's drive C. A paste finds the
// text the interrupted copy's rules give, byte for byte up to its first zero,
// leaves nothing beside the file, and a copy after it reads back; nothing is
// leaked.
//
// Input fields: which files stand (bit 0 "MVU.CLP", bit 1 the new text
// "MVU.CL$", bit 2 the moved-aside old text "MVU.CL~"), then their contents
// in that order.
#include <string.h>
#include <unistd.h>

#include <string>

#include <pc/pctest.h>

#include "fuzz_util.h"
#include "vu_anchor.h"
#include "vu_clipboard.h"

namespace {

std::string g_dir;

std::string Path(const char* name) { return g_dir + "/" + name; }

bool Exists(const char* name) { return access(Path(name).c_str(), F_OK) == 0; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    PcTestConfig cfg{};
    if (!PcTestBoot(&cfg) || !VuAllocTransferBuffer()) abort();
    g_dir = PcTestDrivePath(2);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFields in(data, size);
    std::string which = in.Next();
    uint8_t present = which.empty() ? 1 : (uint8_t)which[0];
    const char* names[3] = {"MVU.CLP", "MVU.CL$", "MVU.CL~"};
    std::string contents[3];
    for (int i = 0; i < 3; i++) {
        contents[i] = in.Next();
        unlink(Path(names[i]).c_str());
        if (present & (1 << i))
            FUZZ_CHECK(FuzzWriteFile(Path(names[i]), contents[i].data(), contents[i].size()));
    }
    // The text a paste must find: the file itself; else the completed new
    // text once the old one stands aside; else the old one; a new text alone
    // may be cut short and is no clipboard.
    const std::string* want = nullptr;
    if (present & 1)
        want = &contents[0];
    else if ((present & 6) == 6)
        want = &contents[1];
    else if (present & 4)
        want = &contents[2];

    FUZZ_CHECK(VuOpenClipboard(nullptr) == 1);
    const char* text = VuQueryClipboardData(nullptr, VU_CF_TEXT);
    FUZZ_CHECK((text != nullptr) == (want != nullptr));
    if (want) FUZZ_CHECK(strcmp(text, want->c_str()) == 0);
    FUZZ_CHECK(VuCloseClipboard(nullptr) == 1);
    FUZZ_CHECK(Exists(names[0]) == (want != nullptr));
    FUZZ_CHECK(!Exists(names[1]) && !Exists(names[2]));

    std::string next = in.More() ? in.Next() : contents[0];
    FUZZ_CHECK(VuSetClipboardData(nullptr, next.c_str(), VU_CF_TEXT, VU_CFI_POINTER) == 1);
    text = VuQueryClipboardData(nullptr, VU_CF_TEXT);
    FUZZ_CHECK(text && strcmp(text, next.c_str()) == 0);
    FUZZ_CHECK(VuCloseClipboard(nullptr) == 1);
    return 0;
}
