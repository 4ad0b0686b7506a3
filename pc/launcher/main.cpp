// nimbro-pc: the stand-in PC itself.
//   nimbro-pc [--drive X=DIR]... [--headless] [--virtual-clock] [--trace]
//             [--script FILE] [--screenshot FILE] [--profile FILE] [--]
//             [DOS command line]
// Makes the machine, boots its parts, becomes its first program (the command
// interpreter's process), runs CONFIG.SYS, AUTOEXEC.BAT and the command line,
// and exits with the last exit code. Power-off ends the residents.
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "frontend_impl.h"
#include "internal.h"
#include "machine.h"

namespace {

void Usage() {
    fprintf(stderr,
            "usage: nimbro-pc [--drive X=DIR]... [--headless] [--virtual-clock] [--trace]\n"
            "                 [--script FILE] [--screenshot FILE] [--profile FILE] [--] [DOS "
            "command line]\n");
}

// Gives the directory part of the running program's path, as /opt/pc for /opt/pc/nimbro-pc, or "."
// when the link cannot be read. readlink writes no terminator, so one byte of the buffer is held
// back for the zero put at buf[n].
std::string ExeDir() {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    buf[n] = 0;
    std::string s = buf;
    size_t slash = s.rfind('/');
    return slash == std::string::npos ? "." : s.substr(0, slash);
}

// Both "c=" and "C=" give 2. An empty string gives -1, so the caller's check stops before it looks
// at the second character.
int DriveIndex(const char* s) {
    char c = s[0];
    if (c >= 'a' && c <= 'z') c = (char)(c - 'a' + 'A');
    return c >= 'A' && c <= 'Z' ? c - 'A' : -1;
}

void StopFrontEnd() { PcFrontStop(); }

}  // namespace

int main(int argc, char** argv) {
    std::string drives[26];
    bool given[26] = {};
    PcMachineConfig mc{};
    PcFrontOptions fo{};
    std::string cmdline;
    int i = 1;
    for (; i < argc; ++i) {
        const char* a = argv[i];
        // Moves the option loop's own i forward, so the value is not read as an option in its
        // turn: "--script --trace" names a script file called --trace.
        auto value = [&](const char* opt) -> const char* {
            if (i + 1 >= argc) {
                fprintf(stderr, "nimbro-pc: %s needs a value\n", opt);
                exit(2);
            }
            return argv[++i];
        };
        if (!strcmp(a, "--")) {
            ++i;
            break;
        } else if (!strcmp(a, "--drive")) {
            const char* v = value(a);
            int d = DriveIndex(v);
            if (d < 0 || v[1] != '=' || !v[2]) {
                fprintf(stderr, "nimbro-pc: --drive wants X=DIR, not %s\n", v);
                return 2;
            }
            drives[d] = v + 2;
            given[d] = true;
        } else if (!strcmp(a, "--headless")) {
            mc.headless = 1;
        } else if (!strcmp(a, "--virtual-clock")) {
            mc.virtual_clock = 1;
        } else if (!strcmp(a, "--trace")) {
            mc.trace = 1;
        } else if (!strcmp(a, "--script")) {
            fo.script = value(a);
        } else if (!strcmp(a, "--screenshot")) {
            fo.screenshot = value(a);
        } else if (!strcmp(a, "--profile")) {
            mc.profile_path = value(a);
        } else if (!strcmp(a, "--help") || !strcmp(a, "-h")) {
            Usage();
            return 0;
        } else if (a[0] == '-' && a[1] == '-') {
            fprintf(stderr, "nimbro-pc: unknown option %s\n", a);
            Usage();
            return 2;
        } else {
            // The first word without a leading "--" begins the DOS command line, and options after
            // it go to that command: "DIR --trace" does not turn on tracing.
            break;
        }
    }
    for (; i < argc; ++i) {
        if (!cmdline.empty()) cmdline += ' ';
        cmdline += argv[i];
    }
    fo.headless = mc.headless;

    if (!PcMachineCreate(&mc)) return 1;
    PcProcEndOnSignals();
    // Drives: the profile's [drives] section, then the command line; C
    // defaults to the directory C beside this program.
    for (int d = 0; d < 26; ++d) {
        // A --drive from the command line wins over the profile's entry for the same letter.
        if (given[d]) continue;
        const char key[2] = {(char)('A' + d), 0};
        if (const char* v = PcProfileValue("drives", key)) {
            drives[d] = v;
            given[d] = true;
        }
    }
    if (!given[2]) {
        drives[2] = ExeDir() + "/C";
        given[2] = true;
    }
    for (int d = 0; d < 26; ++d) {
        if (!given[d]) continue;
        if (!PcDosSetDrive(d, drives[d].c_str())) {
            fprintf(stderr, "nimbro-pc: drive %c: %s is not a directory\n", 'A' + d,
                    drives[d].c_str());
            return 1;
        }
    }
    PcPartsStart(1);
    if (!PcProcAttachFirst(nullptr, "C:\\COMMAND.COM")) {
        fprintf(stderr, "nimbro-pc: no memory for the first program\n");
        return 1;
    }
    // Fails for a script that cannot be read or has a line not understood. A missing display is no
    // failure: the front end goes on headless.
    if (!PcFrontStart(&fo)) return 2;
    // Exit handlers run in reverse order, so this one comes before the handler PcFrontStart
    // registered. That one then finds the front end stopped and still gets the kept status.
    atexit(StopFrontEnd);
    const int rc = PcShellBoot(cmdline.empty() ? nullptr : cmdline.c_str());
    // Stopped before power-off so that the front end's status can be passed on. It wins when
    // nonzero: a shell result of 0 with script lines left over exits with 2.
    const int st = PcFrontStop();
    PcPowerOff(st ? st : rc);
    return st ? st : rc;
}
