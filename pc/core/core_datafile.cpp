// Host files the PC itself reads (datafile.h): opened without blocking,
// taken only when regular and of a bounded size.
#include "datafile.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

const char PcHostFileTooLarge[] = "larger than the PC keeps";

int PcOpenHostFile(const char* path, struct stat* st, const char** why) {
    // Without O_NONBLOCK the open of a named pipe waits for a writer.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        *why = strerror(errno);
        return -1;
    }
    const char* bad = fstat(fd, st) != 0      ? strerror(errno)
                      : !S_ISREG(st->st_mode) ? "not a file"
                                              : nullptr;
    if (bad) {
        *why = bad;
        close(fd);
        return -1;
    }
    return fd;
}

// Reads up to n bytes; answers the count, or -1.
static ssize_t ReadUpTo(int fd, char* buf, size_t n) {
    size_t got = 0;
    while (got < n) {
        const ssize_t k = read(fd, buf + got, n - got);
        if (k < 0 && errno == EINTR) continue;
        if (k < 0) return -1;
        if (k == 0) break;
        got += (size_t)k;
    }
    return (ssize_t)got;
}

int PcReadHostFile(const char* path, size_t max, std::string* out, const char** why) {
    struct stat st;
    const int fd = PcOpenHostFile(path, &st, why);
    if (fd < 0) return 0;
    int ok = 0;
    if ((uint64_t)st.st_size > max) {
        *why = PcHostFileTooLarge;
    } else {
        // One byte more than the bound: a file that grew since is refused too.
        out->resize(max + 1);
        const ssize_t n = ReadUpTo(fd, &(*out)[0], max + 1);
        if (n < 0) {
            *why = strerror(errno);
        } else if ((size_t)n > max) {
            *why = PcHostFileTooLarge;
        } else {
            out->resize((size_t)n);
            ok = 1;
        }
    }
    close(fd);
    if (!ok) out->clear();
    return ok;
}

std::vector<uint8_t>* PcReadDataFile(const std::string& path, size_t size, const char* magic) {
    struct stat st;
    const char* why = nullptr;
    const int fd = PcOpenHostFile(path.c_str(), &st, &why);
    if (fd < 0) return nullptr;
    auto* v = new std::vector<uint8_t>(size);
    const bool ok = size >= 8 && (uint64_t)st.st_size >= size &&
                    ReadUpTo(fd, (char*)v->data(), size) == (ssize_t)size &&
                    memcmp(v->data(), magic, 8) == 0;
    close(fd);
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
