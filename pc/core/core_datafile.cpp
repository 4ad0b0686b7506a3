// The PC's own data files, read whole and checked by size and signature.
#include "datafile.h"

#include <stdio.h>
#include <string.h>
#include <unistd.h>

std::vector<uint8_t>* PcReadDataFile(const std::string& path, size_t size, const char* magic) {
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return nullptr;
    auto* v = new std::vector<uint8_t>(size);
    const bool ok =
        size >= 8 && fread(v->data(), 1, size, f) == size && memcmp(v->data(), magic, 8) == 0;
    fclose(f);
    if (ok) return v;
    delete v;
    return nullptr;
}

std::string PcExeDir(void) {
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    buf[n] = 0;
    char* slash = strrchr(buf, '/');
    if (slash) *slash = 0;
    return buf;
}
