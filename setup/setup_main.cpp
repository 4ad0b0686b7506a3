// The setup program's records and run state, its shared texts, and the
// checks of the directories it is given.
#include <pc/dosrt.h>
#include <string.h>

#include "setup.h"

SetupPaths g_SetupPaths;
SetupState g_SetupState;
SetupBrowserValues g_SetupValues;
SetupRun g_Setup;

const char kSetupDialUp[] =
    "\x83_\x83"
    "C\x83"
    "A\x83\x8B\x83"
    "A\x83"
    "b\x83v";

const char kSetupTitle[] =
    "Nimbro \x82\xCC\x83"
    "C\x83\x93\x83X\x83g\x81[\x83\x8B";

const char kSetupUsage[] =
    "\nNimbro \x82\xF0\x83"
    "C\x83\x93\x83X\x83g\x81[\x83\x8B\x82\xB5\x82"
    "\xDC\x82\xB7\x81"
    "B\n\nNQCONFIG [\x83"
    "f\x83"
    "B\x83\x8C\x83N\x83"
    "g\x83\x8A\x81[\x96\xBC 1] [\x83"
    "f\x83"
    "B\x83\x8C\x83N\x83g\x83\x8A"
    "\x81[\x96\xBC 2]\n\n  \x83"
    "f\x83"
    "B\x83\x8C\x83N\x83g\x83\x8A\x81"
    "[\x96\xBC 1 - \x83"
    "C\x83\x93\x83X\x83g\x81[\x83\x8B\x8C\xB3\x82\xCC"
    "\x83"
    "f\x83"
    "B\x83\x8C\x83N\x83g\x83\x8A\x81[\x96\xBC\x82\xF0\x8E"
    "w\x92\xE8\x82\xB5\x82\xDC\x82\xB7\x81"
    "B\n  \x83"
    "f\x83"
    "B\x83\x8C"
    "\x83N\x83g\x83\x8A\x81[\x96\xBC 2 - \x83"
    "C\x83\x93\x83X\x83g\x81["
    "\x83\x8B\x90\xE6\x82\xCC\x83"
    "f\x83"
    "B\x83\x8C\x83N\x83g\x83\x8A\x81"
    "[\x96\xBC\x82\xF0\x8Ew\x92\xE8\x82\xB5\x82\xDC\x82\xB7\x81"
    "B\n";

namespace {

// Characters a command line of the interpreter would take as something
// other than a path, or that no DOS name holds.
const char kUnsafeChars[] = " \"*?|<>%+=;,[]/";

// A Shift-JIS lead byte: paths of double-byte characters are refused, as
// the installer refuses them, so that no second byte is ever taken for a
// backslash, a letter to upper-case or an operator of a command line.
bool IsWideLead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

void StripSlash(char* dir) {
    size_t n = strlen(dir);
    while (n > 3 && dir[n - 1] == '\\') dir[--n] = 0;
}

}  // namespace

int SetupPathIsSafe(const char* path) {
    if (!path) return 0;
    const size_t n = strlen(path);
    if (n < 3 || n >= sizeof g_SetupPaths.targetDir) return 0;
    const char d = (char)(path[0] | 0x20);
    if (d < 'a' || d > 'z' || path[1] != ':' || path[2] != '\\') return 0;
    for (size_t i = 2; i < n; i++) {
        const unsigned char c = (unsigned char)path[i];
        if (c < 0x20 || c == ':' || strchr(kUnsafeChars, c) || IsWideLead(c)) return 0;
    }
    return 1;
}

int SetupCheckPath(char* dir) {
    if (!dir || !dir[0]) return 2;
    for (const char* p = dir; *p; p++)
        if (strchr(kUnsafeChars, *p) || (unsigned char)*p < 0x20 || IsWideLead((unsigned char)*p))
            return 1;
    // Only a full path with its drive fits what the suite later runs.
    if (!SetupPathIsSafe(dir)) {
        if (strlen(dir) >= sizeof g_SetupPaths.targetDir) return SETUP_PATH_TOO_LONG;
        return strchr(dir + 2, ':') ? 1 : 2;
    }
    if (strlen(dir) == 3) return 3;
    StripSlash(dir);
    const int a = dos_getattr(dir);
    if (a == -1) return 0;
    return (a & DOS_A_SUBDIR) ? 5 : 4;
    return 0;
}
