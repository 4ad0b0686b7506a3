// The PC's path mapping: hostile DOS paths (as programs pass them to int 21h
// and the interpreter to its commands) mapped to host paths on a test PC
// whose drive C is a scratch tree with links inside and out of the drive,
// a dangling link, a loop, mixed-case and long host names. Whatever the path,
// a mapping that succeeds names a host path inside the drive whose existing
// part, links resolved, stays inside the drive.
//
// Input fields: a path (mapped first; its DOS form becomes the current
// directory, as after CD), a second path mapped from there, and flags.
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include <pc/pctest.h>

#include "dos_impl.h"
#include "fuzz_util.h"

namespace {

std::string g_root;  // host directory of drive C, links resolved

void Make(const std::string& rel, bool dir) {
    std::string p = g_root + "/" + rel;
    if (dir ? mkdir(p.c_str(), 0755) != 0 : !FuzzWriteFile(p, "x", 1)) abort();
}
void Link(const char* target, const std::string& rel) {
    if (symlink(target, (g_root + "/" + rel).c_str()) != 0) abort();
}

bool Inside(const std::string& real) {
    return real == g_root || real.compare(0, g_root.size() + 1, g_root + "/") == 0;
}

// The deepest part of a host path that exists, links resolved, stays in the
// drive.
void CheckHost(const char* host) {
    std::string h = host;
    FUZZ_CHECK(h == g_root || h.compare(0, g_root.size() + 1, g_root + "/") == 0);
    for (;;) {
        if (char* real = realpath(h.c_str(), nullptr)) {
            std::string r = real;
            free(real);
            FUZZ_CHECK(Inside(r));
            return;
        }
        struct stat st;
        // A create would follow a dangling link wherever it points.
        FUZZ_CHECK(!(lstat(h.c_str(), &st) == 0 && S_ISLNK(st.st_mode)));
        size_t slash = h.rfind('/');
        if (slash == std::string::npos || slash < g_root.size()) return;
        h.resize(slash);
    }
}

void CheckMapped(uint16_t err, const DosMapped& m) {
    FUZZ_CHECK(err == 0 || err == DOSERR_PATH_NOT_FOUND || err == DOSERR_ACCESS ||
               err == DOSERR_FILE_NOT_FOUND);
    if (err) return;
    FUZZ_CHECK(m.dos[0] == '\\' && memchr(m.dos, 0, sizeof m.dos));
    FUZZ_CHECK(memchr(m.host, 0, sizeof m.host) && memchr(m.last, 0, sizeof m.last));
    // One host name for every DOS name: no separator inside a name.
    std::string dos = m.dos, host = m.host + g_root.size();
    size_t dosNames = 0;
    for (size_t i = 0; i < dos.size(); i++) {
        if (DosIsLead((uint8_t)dos[i]) && i + 1 < dos.size())
            i++;
        else if (dos[i] == '\\' && dos != "\\")
            dosNames++;
    }
    FUZZ_CHECK((size_t)std::count(host.begin(), host.end(), '/') == dosNames);
    CheckHost(m.host);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string top = FuzzScratchDir("path");
    std::string drive = top + "/drive", outside = top + "/outside";
    if (mkdir(drive.c_str(), 0755) || mkdir(outside.c_str(), 0755)) abort();
    char* real = realpath(drive.c_str(), nullptr);
    g_root = real;
    free(real);
    Make("DIR", true);
    Make("DIR/SUB", true);
    Make("DIR/FILE.TXT", false);
    Make("lower.txt", false);
    Make("Mixed.Dat", false);
    Make("a-host-name-too-long-for-dos.text", false);
    Link("DIR", "IN");
    Link("../DIR/FILE.TXT", "DIR/SUB/UP.TXT");
    Link("../outside", "OUT");
    Link(outside.c_str(), "ABSOUT");
    Link("../outside/NEW", "NEWOUT");
    Link("nowhere", "DANGLE");
    Link("LOOP", "LOOP");
    if (!FuzzWriteFile(outside + "/SECRET.TXT", "s", 1)) abort();
    PcTestConfig cfg{};
    cfg.drives[2] = g_root.c_str();
    if (!PcTestBoot(&cfg)) abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFields in(data, size);
    std::string first = in.Next(), second = in.Next(), flags = in.Next();
    int wild = !flags.empty() && (flags[0] & 1);

    // Straight on the drive's root, then from the directory it named.
    DosMapped m;
    uint16_t err = DosMapPath(g_root.c_str(), "", first.c_str(), &m, wild);
    CheckMapped(err, m);
    std::string cwd = err == 0 && m.isdir ? std::string(m.dos + 1) : std::string();
    err = DosMapPath(g_root.c_str(), cwd.c_str(), second.c_str(), &m, wild);
    CheckMapped(err, m);

    // Through the machine's drive table, with and without a drive letter.
    for (const std::string& p : {first, "C:" + first, second}) {
        DosPath dp;
        err = DosResolve(p.c_str(), &dp, wild);
        if (err == DOSERR_DRIVE) continue;
        if (err == 0 && dp.device) continue;
        CheckMapped(err, dp.m);
        char host[64], full[16];
        PcDosHostPath(p.c_str(), host, sizeof host);
        if (PcDosFullPath(p.c_str(), full, sizeof full) == 0)
            FUZZ_CHECK(strlen(full) < sizeof full);
    }

    // The name rules on their own.
    char nm[16], fcb[11], pat[11];
    int unit = 0;
    if (DosNormName(first.data(), first.size(), nm, wild) == 0) {
        FUZZ_CHECK(strlen(nm) <= 12);
        DosBuiltinDevice(nm, &unit);
        DosToFcb(nm, fcb);
        if (DosNormName(second.data(), second.size(), nm, 1) == 0) {
            DosToFcb(nm, pat);
            DosFcbMatch(pat, fcb);
        }
    }
    if (DosHostNameVisible(first.c_str(), nm)) FUZZ_CHECK(strlen(nm) <= 12);
    return 0;
}
