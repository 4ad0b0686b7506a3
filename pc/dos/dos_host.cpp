// Host operations on a drive. Mapping a DOS name checks links on the way,
// but the host may change between that and the operation, and a fault in the
// name parser must not open the way out either: so every call here that
// makes, opens, renames or removes an object opens the directory that holds
// it first, checks where that directory really is against the drive's root,
// and reaches the last component from that descriptor. A final link is
// followed only when what it reaches lies inside the root. Only regular
// files are opened: a named pipe, socket or device node would block the PC
// or reach outside it.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "dos_impl.h"

namespace {

bool Inside(const char* root, const char* real) {
    size_t n = strlen(root);
    if (n == 0 || strncmp(root, real, n) != 0) return false;
    return real[n] == 0 || real[n] == '/' || root[n - 1] == '/';
}

// Where a descriptor really is, by the kernel's own account.
bool FdInside(int fd, const char* root) {
    char link[32], real[PATH_MAX];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, real, sizeof real - 1);
    if (n <= 0) return false;
    real[n] = 0;
    return Inside(root, real);
}

struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    ~Fd() {
        if (fd >= 0) close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Release() {
        int f = fd;
        fd = -1;
        return f;
    }
};

int Refuse(int err = EACCES) {
    errno = err;
    return -1;
}

// A descriptor (O_PATH) of the directory that holds host, checked to lie
// inside root; *leaf receives the last component.
int ParentOf(const char* root, const char* host, std::string* leaf) {
    size_t n = strlen(root);
    if (n == 0 || strncmp(host, root, n) != 0 || (host[n] != '/' && root[n - 1] != '/'))
        return Refuse();
    const char* slash = strrchr(host, '/');
    *leaf = slash + 1;
    if (leaf->empty() || *leaf == "." || *leaf == ".." || (size_t)(slash - host) < n - 1)
        return Refuse();
    std::string dir(host, (size_t)(slash - host));
    if (dir.empty()) dir = "/";
    int fd = open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    if (!FdInside(fd, root)) {
        close(fd);
        return Refuse();
    }
    return fd;
}

// A descriptor (O_PATH) of the existing object leaf in dir; a link is
// followed only to something inside root, a link to nothing is refused.
int PinAt(const char* root, int dir, const char* leaf, struct stat* st) {
    Fd fd(openat(dir, leaf, O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (fd.fd < 0) return -1;
    if (fstat(fd.fd, st) != 0) return -1;
    if (!S_ISLNK(st->st_mode)) return fd.Release();
    Fd to(openat(dir, leaf, O_PATH | O_CLOEXEC));
    if (to.fd < 0) return Refuse();
    if (!FdInside(to.fd, root) || fstat(to.fd, st) != 0) return Refuse();
    return to.Release();
}

}  // namespace

std::string DosFdPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

int DosHostPin(const char* root, const char* host, struct stat* st) {
    struct stat local;
    if (!st) st = &local;
    if (strcmp(root, host) == 0) {
        // The root itself.
        int fd = open(root, O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0 && fstat(fd, st) != 0) {
            close(fd);
            return -1;
        }
        return fd;
    }
    std::string leaf;
    Fd dir(ParentOf(root, host, &leaf));
    if (dir.fd < 0) return -1;
    return PinAt(root, dir.fd, leaf.c_str(), st);
}

int DosHostOpen(const char* root, const char* host, int flags) {
    std::string leaf;
    Fd dir(ParentOf(root, host, &leaf));
    if (dir.fd < 0) return -1;
    if (flags & O_CREAT) {
        // A new file is made right here, never through a link.
        int fd = openat(dir.fd, leaf.c_str(), (flags & ~O_TRUNC) | O_EXCL | O_NOFOLLOW, 0666);
        if (fd >= 0 || errno != EEXIST || (flags & O_EXCL)) return fd;
    }
    struct stat st;
    Fd pin(PinAt(root, dir.fd, leaf.c_str(), &st));
    if (pin.fd < 0) return -1;
    if (!S_ISREG(st.st_mode)) return Refuse(S_ISDIR(st.st_mode) ? EISDIR : EACCES);
    // Opened again through the pinned descriptor: the very file checked.
    return open(DosFdPath(pin.fd).c_str(), flags & ~(O_CREAT | O_EXCL | O_NOFOLLOW));
}

int DosHostOpenDir(const char* root, const char* host) {
    struct stat st;
    Fd pin(DosHostPin(root, host, &st));
    if (pin.fd < 0) return -1;
    if (!S_ISDIR(st.st_mode)) return Refuse(ENOTDIR);
    return open(DosFdPath(pin.fd).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

int DosHostMkdir(const char* root, const char* host, int64_t mtime) {
    std::string leaf;
    Fd dir(ParentOf(root, host, &leaf));
    if (dir.fd < 0) return -1;
    if (mkdirat(dir.fd, leaf.c_str(), 0777) != 0) return -1;
    struct timespec ts[2] = {{0, UTIME_OMIT}, {(time_t)mtime, 0}};
    utimensat(dir.fd, leaf.c_str(), ts, AT_SYMLINK_NOFOLLOW);
    return 0;
}

int DosHostRmdir(const char* root, const char* host) {
    std::string leaf;
    Fd dir(ParentOf(root, host, &leaf));
    if (dir.fd < 0) return -1;
    return unlinkat(dir.fd, leaf.c_str(), AT_REMOVEDIR);
}

int DosHostUnlink(const char* root, const char* host) {
    std::string leaf;
    Fd dir(ParentOf(root, host, &leaf));
    if (dir.fd < 0) return -1;
    return unlinkat(dir.fd, leaf.c_str(), 0);
}

int DosHostRename(const char* root, const char* from, const char* to) {
    std::string la, lb;
    Fd a(ParentOf(root, from, &la));
    if (a.fd < 0) return -1;
    Fd b(ParentOf(root, to, &lb));
    if (b.fd < 0) return -1;
    // Never onto an existing name (DOS answers 5 for that before it comes
    // here, but the host may have made one since).
    if (renameat2(a.fd, la.c_str(), b.fd, lb.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return -1;
    if (faccessat(b.fd, lb.c_str(), F_OK, AT_SYMLINK_NOFOLLOW) == 0) return Refuse(EEXIST);
    return renameat(a.fd, la.c_str(), b.fd, lb.c_str());
}
