// Stand-in device drivers that CONFIG.SYS can load, recognised by the file
// name of their DEVICE= line. Each entry switches on a built-in model.
#include <string.h>
#include <strings.h>

#include "internal.h"

namespace {

struct KnownDriver {
    const char* file;  // upper case, without directory
    int (*load)(const char* args);
};

// Drivers the PC models (none yet); later devices add their lines here.
const KnownDriver kDrivers[] = {
    {nullptr, nullptr},
};

}  // namespace

int PcDeviceLoad(const char* filename, const char* args) {
    const char* base = filename;
    for (const char* p = filename; *p; p++)
        if (*p == '\\' || *p == ':' || *p == '/') base = p + 1;
    for (const KnownDriver& d : kDrivers)
        if (d.file && strcasecmp(d.file, base) == 0) return d.load(args ? args : "") ? 1 : -1;
    return 0;
}
