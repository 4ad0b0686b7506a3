// The test a host program passes before the PC runs it: an ELF executable,
// named by absolute path, that carries the start-up code's marker. The
// launcher's exec and pc-mkprog both ask it, so that a record the build
// writes is one the PC runs. Whether the program lies inside a drive is the
// exec's own test (it knows the drives).
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "internal.h"
#include "machine.h"

namespace {
// The marker kept scrambled here, so that the library alone (linked by tools
// and tests as well) does not carry it.
struct Scrambled {
    char c[sizeof kPcProgramMarker];
    constexpr Scrambled() : c{} {
        for (size_t i = 0; i < sizeof c; ++i) c[i] = (char)(kPcProgramMarker[i] ^ 0x5A);
    }
};
constexpr Scrambled kScrambledMarker;

}  // namespace

bool PcHostCarriesMarker(int fd) {
    char marker[sizeof kPcProgramMarker];
    for (size_t i = 0; i < sizeof marker; ++i) marker[i] = (char)(kScrambledMarker.c[i] ^ 0x5A);
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 4) return false;
    void* m = mmap(nullptr, (size_t)st.st_size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (m == MAP_FAILED) return false;
    const bool ok = memcmp(m,
                           "\x7F"
                           "ELF",
                           4) == 0 &&
                    memmem(m, (size_t)st.st_size, marker, sizeof marker - 1) != nullptr;
    munmap(m, (size_t)st.st_size);
    return ok;
}

const char* PcHostProgramRefusal(const char* exe, char* real_exe) {
    if (!exe || exe[0] != '/') return "the host program is not named by an absolute path";
    if (!realpath(exe, real_exe)) return "the host program does not exist";
    if (access(real_exe, X_OK) != 0) return "the host program is not executable";
    const int fd = open(real_exe, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "the host program cannot be read";
    const bool ok = PcHostCarriesMarker(fd);
    close(fd);
    return ok ? nullptr : "the host program is not built for the PC";
}
