// DOS device names: a path whose last component names a device opens the
// device, never a file.
#include <string.h>

#include <initializer_list>

#include "vu_codepage.h"
#include "vu_dos.h"

namespace {

// The last component of a path: after its last backslash or "/", else after a
// drive "X:".
const char* lastComponent(const char* path) {
    const char* back = VuFindLastByte(path, '\\');
    const char* slash = VuFindLastByte(path, '/');  // DOS takes both
    if (back || slash) return (back > slash ? back : slash) + 1;
    return path[0] && path[1] == ':' ? path + 2 : path;
}

// A component's base name (before its first "."), upper-cased, and without
// the ":" DOS also accepts after a device name; "" when longer than any
// device name.
void baseName(const char* last, char* out, size_t size) {
    size_t n = 0;
    while (last[n] && last[n] != '.' && n + 1 < size) {
        char c = last[n];
        out[n++] = (c >= 'a' && c <= 'z') ? (char)(c - 32) : c;
    }
    if (last[n] && last[n] != '.') n = 0;
    if (n && out[n - 1] == ':') n--;
    out[n] = 0;
}

bool isNumberedDevice(const char* base, const char* stem) {
    return strlen(base) == 4 && strncmp(base, stem, 3) == 0 && base[3] >= '1' && base[3] <= '9';
}

}  // namespace

int VuIsDeviceComponent(const char* name) {
    char base[9];
    baseName(name, base, sizeof base);
    for (const char* d : {"CON", "PRN", "AUX", "NUL", "CLOCK$"})
        if (strcmp(base, d) == 0) return 1;
    return isNumberedDevice(base, "LPT") || isNumberedDevice(base, "COM");
}

int VuIsDeviceName(const char* path) { return VuIsDeviceComponent(lastComponent(path)); }

int VuFileDlgIsConsole(const char* path) {
    char base[9];
    baseName(lastComponent(path), base, sizeof base);
    return strcmp(base, "CON") == 0;
}
