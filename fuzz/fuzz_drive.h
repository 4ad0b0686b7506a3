// What the targets over files of a test PC's drive share: the machine,
// booted once, with drive C on a fresh scratch folder of the host and the
// window system's transfer buffer in its conventional memory.
#pragma once
#include <stdlib.h>

#include <string>

#include "fuzz_util.h"
#include "pc/pctest.h"
#include "vu_heap.h"

// Boots the PC (once per process) with drive C on a new scratch folder
// named after tag; answers the folder. Aborts when the machine does not
// stand.
inline std::string FuzzDriveBoot(const char* tag) {
    static std::string drive;  // the machine maps it while it runs
    drive = FuzzScratchDir(tag);
    PcTestConfig c{};
    c.drives[2] = drive.c_str();
    if (!PcTestBoot(&c) || !VuAllocTransferBuffer()) abort();
    return drive;
}
