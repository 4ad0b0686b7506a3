// The host files of the KVA tests: profiles and database fixtures written
// before or beside the PC (test harness code, not suite code).
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kva_fixture.h"

std::string KvaTempProfile(const std::string& text) {
    char p[] = "/tmp/kva-profile-XXXXXX";
    const int fd = mkstemp(p);
    if (fd < 0) return "";
    const bool ok = write(fd, text.data(), text.size()) == (ssize_t)text.size();
    close(fd);
    if (!ok) unlink(p);
    return ok ? p : "";
}

void KvaRemoveHostFile(const std::string& path) { unlink(path.c_str()); }

bool KvaWriteHostFile(const std::string& path, const void* data, size_t n) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = fwrite(data, 1, n, f) == n;
    return fclose(f) == 0 && ok;
}

void KvaMakeHostDir(const std::string& path) { mkdir(path.c_str(), 0755); }
