// The files an interrupted print leaves beside its print file "OUT.PRN":
// the temporary file, the backup and the note, any bytes in each, on a test
// PC's drive C. Recovery touches only what a whole note of the sink names:
// with no such note every file stays byte for byte; with one, the print file
// holds one of the contents that stood (the old or the new), the side files
// are gone and so is the note.
//
// Input fields: which files stand (bit 0 "OUT.PRN", bit 1 "OUT.$PT", bit 2
// "OUT.$PB", bit 3 "OUT.$PR"), a flag (bit 0: the note is the sink's own for
// these names), then the four contents in that order.
#include <stdio.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <pc/pctest.h>

#include "fuzz_util.h"
#include "gfx_print.h"
#include "vu_heap.h"

namespace {

std::string g_dir;

std::string Path(const char* name) { return g_dir + "/" + name; }

bool Read(const char* name, std::string* out) {
    FILE* f = fopen(Path(name).c_str(), "rb");
    if (!f) return false;
    out->clear();
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out->append(buf, n);
    fclose(f);
    return true;
}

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
    std::string flags = in.Next();
    const uint8_t present = which.empty() ? 1 : (uint8_t)which[0];
    const bool own_note = !flags.empty() && (flags[0] & 1);
    const char* names[4] = {"OUT.PRN", "OUT.$PT", "OUT.$PB", "OUT.$PR"};
    std::string contents[4];
    for (int i = 0; i < 4; i++) {
        contents[i] = in.Next();
        if (i == 3 && own_note)
            contents[i] = "Print file replacement note 1\nC:\\OUT.PRN\nC:\\OUT.$PT\nC:\\OUT.$PB\n";
        unlink(Path(names[i]).c_str());
        if (present & (1 << i))
            FUZZ_CHECK(FuzzWriteFile(Path(names[i]), contents[i].data(), contents[i].size()));
    }
    PrnRecoverPrintFile("C:\\OUT.PRN");
    std::string got;
    if (!(own_note && (present & 8))) {
        // No note of the sink's: nobody's file is touched.
        for (int i = 0; i < 4; i++) {
            const bool there = Read(names[i], &got);
            FUZZ_CHECK(there == ((present >> i) & 1));
            if (there) FUZZ_CHECK(got == contents[i]);
        }
        return 0;
    }
    for (int i = 1; i < 4; i++) FUZZ_CHECK(!Read(names[i], &got));
    if (Read(names[0], &got)) {
        bool known = false;
        for (int i = 0; i < 3; i++) known |= ((present >> i) & 1) && got == contents[i];
        FUZZ_CHECK(known);
    } else {
        // No print file was left only when nothing but a temporary file (cut
        // short) stood beside the note.
        FUZZ_CHECK((present & 7) == 0 || (present & 7) == 2);
    }
    return 0;
}
