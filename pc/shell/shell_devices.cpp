// Stand-in device drivers that CONFIG.SYS can load, recognised by the file
// name of their DEVICE= line (the table is pc/net's).
#include "internal.h"

int PcDeviceLoad(const char* filename, const char* args) {
    const char* base = filename;
    for (const char* p = filename; *p; p++)
        if (*p == '\\' || *p == ':' || *p == '/') base = p + 1;
    return PcStandInLoad(base, args);
}
