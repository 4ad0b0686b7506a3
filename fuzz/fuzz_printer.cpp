// The printer list and settings read from a hostile profile: whatever the
// text holds, the list's buffers stay terminated inside their sizes, the
// printer type and paper index only their tables, and the printable area
// follows from them.
#include <string.h>

#include "fuzz_util.h"
#include "gfx_print.h"
#include "vu_profile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    g_vuUserProfile = VuProfileFromText("FUZZ.INI", data, (uint32_t)size);
    if (!g_vuUserProfile) return 0;
    PrnLoadPrinterTable(3);
    uint8_t buf[100];
    uint32_t ret = 0, total = 0, needed = 0;
    PrnEnumPrinters(nullptr, 3, buf, sizeof buf, &ret, &total, &needed, nullptr);
    FUZZ_CHECK(ret <= 1 && total <= 1 && needed == 44 * total);
    if (total) {
        SpoolerPrinter p;
        memcpy(&p, buf, 44);
        FUZZ_CHECK(strlen(p.name) < 64 && strlen(p.driver_device) < 64);
        FUZZ_CHECK(PrnFindPrinter(p.name) != nullptr);
        if (p.job_properties) FUZZ_CHECK(p.job_properties->size == 105);
    }
    PrinterSettings s;
    PrnLoadSettings(&s);
    FUZZ_CHECK(s.printer_type >= 0 && s.printer_type < PRN_TYPE_COUNT);
    FUZZ_CHECK(s.paper >= 0 && s.paper < PRN_PAPER_COUNT);
    FUZZ_CHECK(s.resolution > 0);
    FUZZ_CHECK(memcmp(s.caps, g_printer_caps[s.printer_type], sizeof s.caps) == 0);
    PrnWritePrinterTable();
    PrnFreePrinterTable();
    g_vuUserProfile->changed = 0;
    VuCloseProfile(g_vuUserProfile);
    g_vuUserProfile = nullptr;
    return 0;
}
