// A PC inside a test process: the machine block, drives at the given (or
// fresh temporary) directories, the virtual clock, no window; the test
// process itself is the machine's first program.
#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "machine.h"
#include "pc/pctest.h"

namespace {
// Holds a path only when the boot made drive C itself, so a directory given by the caller is never
// removed.
std::string g_temp;     // the temporary drive C, removed at shutdown
std::string g_profile;  // the temporary profile, likewise
bool g_booted;

std::string TempBase() {
    // An empty TMPDIR counts as unset.
    const char* tmp = getenv("TMPDIR");
    return tmp && *tmp ? tmp : "/tmp";
}

// Writes the profile text to a fresh temporary file; empty on failure.
std::string WriteTempProfile(const char* text) {
    std::string tmpl = TempBase() + "/pcprofile-XXXXXX";
    // mkstemp puts the final name over the X's, so it needs a writable copy that ends in a zero
    // byte.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back(0);
    const int fd = mkstemp(buf.data());
    if (fd < 0) return "";
    const size_t n = strlen(text);
    const bool ok = write(fd, text, n) == (ssize_t)n;
    close(fd);
    if (!ok) {
        unlink(buf.data());
        return "";
    }
    return buf.data();
}

void RemoveTempProfile() {
    if (!g_profile.empty()) unlink(g_profile.c_str());
    g_profile.clear();
}

void RemoveTree(const std::string& dir) {
    if (DIR* d = opendir(dir.c_str())) {
        while (struct dirent* e = readdir(d)) {
            if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, "..")) continue;
            std::string p = dir + "/" + e->d_name;
            struct stat st;
            // lstat does not follow links: a symbolic link to a directory is unlinked itself, and
            // the tree it points to stays.
            if (lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
                RemoveTree(p);
            else
                unlink(p.c_str());
        }
        closedir(d);
    }
    rmdir(dir.c_str());
}
}  // namespace

// Answers 1, or 0 after undoing what was done so far: the machine is detached and the temporary
// drive and profile are removed. A null cfg means all defaults.
int PcTestBoot(const PcTestConfig* cfg) {
    PcTestConfig none{};
    if (!cfg) cfg = &none;
    // One machine at a time: the shutdown also removes the earlier temporary files before g_temp
    // and g_profile are used again.
    if (g_booted) PcTestShutdown();
    PcMachineConfig mc{};
    mc.virtual_clock = !cfg->real_clock;
    mc.clock_step_us = cfg->clock_step_us ? cfg->clock_step_us : 1000;
    mc.headless = 1;
    mc.profile_path = cfg->profile;
    // A profile path wins over profile text; the text is used only when no path is given.
    if (!cfg->profile && cfg->profile_text) {
        g_profile = WriteTempProfile(cfg->profile_text);
        if (g_profile.empty()) return 0;
        mc.profile_path = g_profile.c_str();
    }
    mc.trace = getenv("NIMBRO_PC_TRACE") != nullptr;
    if (!PcMachineCreate(&mc)) {
        RemoveTempProfile();
        return 0;
    }
    g_temp.clear();
    for (int d = 0; d < 26; ++d) {
        const char* dir = cfg->drives[d];
        // Drive C is always there, in a fresh directory if none was named. Other drives exist only
        // when the caller gives them.
        if (d == 2 && !dir) {
            std::string tmpl = TempBase() + "/pcdrive-XXXXXX";
            std::vector<char> buf(tmpl.begin(), tmpl.end());
            buf.push_back(0);
            if (!mkdtemp(buf.data())) {
                PcMachineDetach();
                RemoveTempProfile();
                return 0;
            }
            g_temp = buf.data();
            dir = g_temp.c_str();
        }
        if (dir && !PcDosSetDrive(d, dir)) {
            fprintf(stderr, "pc: drive %c: %s does not exist\n", 'A' + d, dir);
            // A bad directory for A or B fails before the temporary C is made, so g_temp may still
            // be empty here.
            if (!g_temp.empty()) RemoveTree(g_temp);
            g_temp.clear();
            PcMachineDetach();
            RemoveTempProfile();
            return 0;
        }
    }
    // current_drive counts from 1, so 3 selects C (index 2); 0 leaves the current drive alone.
    if (cfg->current_drive > 0) PcDosSetCurrentDrive(cfg->current_drive - 1);
    PcPartsStart(1);
    if (!PcProcAttachFirst(cfg->environment, "C:\\TEST.EXE")) {
        PcMachineDetach();
        if (!g_temp.empty()) RemoveTree(g_temp);
        g_temp.clear();
        RemoveTempProfile();
        return 0;
    }
    g_booted = true;
    return 1;
}

void PcTestShutdown(void) {
    if (!g_booted) return;
    // Cleared first, so a second call does nothing. The directories go last, once the programs
    // have been ended and the machine is detached.
    g_booted = false;
    PcDosProcessEnd();
    PcProcEndAll();
    PcCrtReset();
    PcMachineDetach();
    if (!g_temp.empty()) RemoveTree(g_temp);
    g_temp.clear();
    RemoveTempProfile();
}

const char* PcTestDrivePath(int drive) { return PcM() ? PcDosDrivePath(drive) : nullptr; }
