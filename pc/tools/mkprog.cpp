// pc-mkprog HOSTEXE DESTFILE SIZE: writes a program-file record for a DOS
// drive. The record is a short text naming the built host program; when SIZE
// is larger than the text it is padded with zeros to SIZE bytes, so that the
// program file has the size its users expect. The PC's exec reads it.
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

static int MakeDirs(const std::string& path) {
    for (size_t i = 1; i < path.size(); ++i) {
        if (path[i] != '/') continue;
        std::string d = path.substr(0, i);
        if (mkdir(d.c_str(), 0777) != 0 && errno != EEXIST) return 0;
    }
    return 1;
}

int main(int argc, char** argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: pc-mkprog HOSTEXE DESTFILE SIZE\n");
        return 2;
    }
    char exe[PATH_MAX];
    if (!realpath(argv[1], exe)) {
        fprintf(stderr, "pc-mkprog: %s: %s\n", argv[1], strerror(errno));
        return 1;
    }
    char* end = nullptr;
    errno = 0;
    unsigned long size = strtoul(argv[3], &end, 10);
    if (errno || !end || *end || argv[3][0] == '-') {
        fprintf(stderr, "pc-mkprog: bad size %s\n", argv[3]);
        return 2;
    }
    std::string rec = std::string("NIMBRO-PC PROGRAM\r\nHOST=") + exe + "\r\n";
    if (size > rec.size()) rec.resize(size, '\0');
    std::string dest = argv[2];
    if (!MakeDirs(dest)) {
        fprintf(stderr, "pc-mkprog: cannot make the directory of %s: %s\n", argv[2], strerror(errno));
        return 1;
    }
    // Written beside and renamed, so a running PC never sees half a record.
    std::string tmp = dest + ".tmp" + std::to_string(getpid());
    FILE* f = fopen(tmp.c_str(), "wb");
    if (!f || fwrite(rec.data(), 1, rec.size(), f) != rec.size() || fclose(f) != 0) {
        fprintf(stderr, "pc-mkprog: cannot write %s: %s\n", tmp.c_str(), strerror(errno));
        if (f) unlink(tmp.c_str());
        return 1;
    }
    if (rename(tmp.c_str(), dest.c_str()) != 0) {
        fprintf(stderr, "pc-mkprog: cannot write %s: %s\n", argv[2], strerror(errno));
        unlink(tmp.c_str());
        return 1;
    }
    return 0;
}
