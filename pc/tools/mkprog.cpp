// pc-mkprog HOSTEXE DESTFILE SIZE [DATE]: writes a program-file record for a
// DOS drive. The record is a short text naming the built host program; when
// SIZE is larger than the text it is padded with zeros to SIZE bytes, so that
// the program file has the size its users expect. DATE ("YYYY-MM-DD HH:MM:SS"
// or "YYYY-MM-DDTHH:MM:SS", local time as DOS shows it) dates the file the
// same way. The PC's exec reads it. A host program the PC would refuse to run
// (not built for the PC, say), or a SIZE smaller than the record but not 0
// (the record's own size), is refused.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "internal.h"

static int MakeDirs(const std::string& path) {
    for (size_t i = 1; i < path.size(); ++i) {
        if (path[i] != '/') continue;
        std::string d = path.substr(0, i);
        if (mkdir(d.c_str(), 0777) != 0 && errno != EEXIST) return 0;
    }
    return 1;
}

// A date DOS can show (1980 to 2107, even seconds are what it keeps) in
// local time; false when the text is not one.
static bool ParseDate(const char* s, time_t* out) {
    int y, mo, d, h, mi, sec;
    char sep, tail;
    if (sscanf(s, "%d-%d-%d%c%d:%d:%d%c", &y, &mo, &d, &sep, &h, &mi, &sec, &tail) != 7)
        return false;
    if ((sep != ' ' && sep != 'T') || y < 1980 || y > 2107 || mo < 1 || mo > 12 || d < 1 ||
        d > 31 || h < 0 || h > 23 || mi < 0 || mi > 59 || sec < 0 || sec > 59)
        return false;
    struct tm t {};
    t.tm_year = y - 1900;
    t.tm_mon = mo - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = mi;
    t.tm_sec = sec;
    t.tm_isdst = -1;
    *out = mktime(&t);
    // A day the month does not have comes back as another date.
    return *out != (time_t)-1 && t.tm_mday == d && t.tm_mon == mo - 1;
}

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        fprintf(stderr, "usage: pc-mkprog HOSTEXE DESTFILE SIZE [\"YYYY-MM-DD HH:MM:SS\"]\n");
        return 2;
    }
    time_t stamp = 0;
    if (argc == 5 && !ParseDate(argv[4], &stamp)) {
        fprintf(stderr, "pc-mkprog: bad date %s (YYYY-MM-DD HH:MM:SS, 1980 to 2107)\n", argv[4]);
        return 2;
    }
    char exe[PATH_MAX], abs[PATH_MAX];
    if (!realpath(argv[1], abs)) {
        fprintf(stderr, "pc-mkprog: %s: %s\n", argv[1], strerror(errno));
        return 1;
    }
    // A record the PC would refuse to run is no use to anybody.
    if (const char* why = PcHostProgramRefusal(abs, exe)) {
        fprintf(stderr, "pc-mkprog: %s: %s\n", argv[1], why);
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
    // SIZE 0 is the record's own size; a size between would cut it.
    if (size && size < rec.size()) {
        fprintf(stderr, "pc-mkprog: size %lu is smaller than the record (%zu bytes)\n", size,
                rec.size());
        return 2;
    }
    if (size > rec.size()) rec.resize(size, '\0');
    std::string dest = argv[2];
    if (!MakeDirs(dest)) {
        fprintf(stderr, "pc-mkprog: cannot make the directory of %s: %s\n", argv[2],
                strerror(errno));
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
    if (argc == 5) {
        struct timespec ts[2] = {{stamp, 0}, {stamp, 0}};
        if (utimensat(AT_FDCWD, tmp.c_str(), ts, 0) != 0) {
            fprintf(stderr, "pc-mkprog: cannot date %s: %s\n", tmp.c_str(), strerror(errno));
            unlink(tmp.c_str());
            return 1;
        }
    }
    if (rename(tmp.c_str(), dest.c_str()) != 0) {
        fprintf(stderr, "pc-mkprog: cannot write %s: %s\n", argv[2], strerror(errno));
        unlink(tmp.c_str());
        return 1;
    }
    return 0;
}
