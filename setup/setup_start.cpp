// The setup program's start: the checks before any window opens, the
// command line, the run mode and the pre-flight questions, the main window
// and the message loop.
#include <pc/dosrt.h>
#include <pc/pc.h>
#include <stdio.h>
#include <string.h>

#include "gfx_bitmap.h"
#include "gfx_draw.h"
#include "setup.h"
#include "vu.h"
#include "vu_paint.h"
#include "vu_pos.h"

namespace {

// Takes the setup program from the command line to its message loop and back out. SetupMain calls
// SetupStartProgram, SetupRunProgram and SetupEndProgram in that order; the first returns -1 to go
// on, or an exit code that ends the run. Problems found before the window system is up are printed
// as text, later ones are shown in message boxes. The command line sets a first run mode in
// g_SetupState, which the pre-flight questions may change before the profiles are read for that
// mode. Window handles are kept in g_Setup and the file's statics, and EndWindowSystem releases
// them.
const char kNoMvuIni[] =
    "\x8A\xC2\x8B\xAB\x95\xCF\x90\x94MVU_INI\x82\xAA\x90\xB3\x82\xB5\x82"
    "\xADSET\x82\xB3\x82\xEA\x82\xC4\x82\xA2\x82\xDC\x82\xB9\x82\xF1\x81"
    "B";
// The literals are split after some escapes because a hex escape in C++ takes in every hex digit
// that follows: "\x81" and "B" written together would be one escape, not two bytes. Keep the
// splits when editing a text.
const char kNoGlyphAid[] =
    "GLYPHAID.EXE\x82\xAA\x83\x8D\x81[\x83h\x82\xB3\x82\xEA\x82\xC4\x82\xA2"
    "\x82\xDC\x82\xB9\x82\xF1\x81"
    "B";
// By SetupCheckPath's code (0, 5: no error).
const char* const kPathErrors[] = {
    nullptr,
    "\x83p\x83X\x96\xBC\x82\xC9\x8Eg\x97p\x82\xC5\x82\xAB\x82\xC8\x82\xA2"
    "\x95\xB6\x8E\x9A\x82\xAA\x8A\xDC\x82\xDC\x82\xEA\x82\xC4\x82\xA2\x82"
    "\xDC\x82\xB7\x81"
    "B\n",
    "\x83h\x83\x89\x83"
    "C\x83u\x96\xBC\x82\xF0\x8A\xDC\x82\xDE\x81"
    "A\x8A"
    "\xAE\x91S\x82\xC8\x83p\x83X\x96\xBC\x82\xF0\x8Ew\x92\xE8\x82\xB5\x82"
    "\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2\x81"
    "B\n",
    "\x83\x8B\x81[\x83g\x81"
    "E\x83"
    "f\x83"
    "B\x83\x8C\x83N\x83g\x83\x8A"
    "\x81[\x82\xC9\x82\xCD\x83"
    "C\x83\x93\x83X\x83g\x81[\x83\x8B\x82\xC5"
    "\x82\xAB\x82\xDC\x82\xB9\x82\xF1\x81"
    "B\n",
    "\x8Ew\x92\xE8\x82\xB3\x82\xEA\x82\xBD\x83"
    "f\x83"
    "B\x83\x8C\x83N\x83"
    "g\x83\x8A\x81[\x82\xC6\x93\xAF\x96\xBC\x82\xCC\x83t\x83@\x83"
    "C\x83"
    "\x8B\x82\xAA\x91\xB6\x8D\xDD\x82\xB5\x82\xDC\x82\xB7\x81"
    "B\n\x83"
    "f"
    "\x83"
    "B\x83\x8C\x83N\x83g\x83\x8A\x81[\x82\xAA\x8D\xEC\x90\xAC\x82"
    "\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\x81"
    "B\n",
    nullptr,
    "\x83p\x83X\x96\xBC\x82\xAA\x92\xB7\x82\xB7\x82\xAC\x82\xDC\x82\xB7\x81"
    "B\n",
};
// %s receives the name of the rejected key, "TargetDir" or "SourceDir", not its value.
const char kBadInstallValue[] =
    "install.ini \x82\xCC %s \x82\xCC\x92l\x82\xAA\x90\xB3\x82\xB5\x82\xAD"
    "\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81"
    "B\n";
const char kNoModule[] =
    "\x83\x8A\x83\\\x81[\x83X\x81"
    "E\x83t\x83@\x83"
    "C\x83\x8B\x82\xAA\x93"
    "\xC7\x82\xDD\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1\x81"
    "B";
// %d receives kMemoryShownKb, a figure kept apart from the byte counts that are really tested.
const char kNoMemory[] =
    "Nimbro \x83"
    "C\x83\x93\x83X\x83g\x81[\x83\x8B\x82\xF0\x8E\xC0\x8Ds"
    "\x82\xB7\x82\xE9\x82\xC9\x82\xCD\x81"
    "A%dKB \x88\xC8\x8F\xE3\x82\xCC"
    "\x8B\xF3\x82\xAB\x83\x81\x83\x82\x83\x8A\x81[\x82\xAA\x95K\x97v\x82"
    "\xC5\x82\xB7\x81"
    "B";
const char kMigrateAsk[] =
    "\x88\xC8\x91O\x82\xCC\x83o\x81[\x83W\x83\x87\x83\x93\x82\xCC Nimbro"
    " \x82\xAA\x8C\xA9\x82\xC2\x82\xA9\x82\xE8\x82\xDC\x82\xB5\x82\xBD\x81"
    "B\x88\xC8\x91O\x82\xCC\x83"
    "C\x83\x93\x83X\x83g\x81[\x83\x8B\x8F\xEE"
    "\x95\xF1\x82\xF0\x88\xDA\x8Ds\x82\xB5\x82\xDC\x82\xB7\x82\xA9\x81H";
const char kSameDirAsk[] =
    "\x88\xC8\x91O\x82\xCC\x83o\x81[\x83W\x83\x87\x83\x93\x82\xCC Nimbro"
    " \x82\xAA\x93\xAF\x82\xB6\x83"
    "f\x83"
    "B\x83\x8C\x83N\x83g\x83\x8A"
    "\x81[\x82\xC9\x83"
    "C\x83\x93\x83X\x83g\x81[\x83\x8B\x82\xB3\x82\xEA"
    "\x82\xC4\x82\xA2\x82\xDC\x82\xB7\x81"
    "B\x8F\xE3\x8F\x91\x82\xAB\x82"
    "\xB7\x82\xE9\x82\xC6\x88\xC8\x91O\x82\xCC\x83"
    "C\x83\x93\x83X\x83g"
    "\x81[\x83\x8B\x8F\xEE\x95\xF1\x82\xCD\x82\xBB\x82\xCC\x82\xDC\x82\xDC"
    "\x88\xDA\x8Ds\x82\xB3\x82\xEA\x82\xDC\x82\xB7\x81"
    "B\x8F\xE3\x8F\x91"
    "\x82\xAB\x82\xB5\x82\xDC\x82\xB7\x82\xA9\x81H";
const char kLanNote[] =
    "\n(LAN\x90\xDA\x91\xB1\x82\xCC\x83l\x83"
    "b\x83g\x83\x8F\x81[\x83N\x81"
    "E\x83h\x83\x89\x83"
    "C\x83o\x81[\x8A\xD6\x98"
    "A\x82\xCC\x90\xDD\x92"
    "\xE8\x8F\xEE\x95\xF1\x82\xCD\x88\xDA\x8Ds\x82\xB3\x82\xEA\x82\xDC\x82"
    "\xB9\x82\xF1)";
// Takes the disk number first and the drive letter second; Preflight passes 1 and the first
// character of the source directory.
const char kInsertDisk[] =
    "Nimbro \x83"
    "f\x83"
    "B\x83X\x83P\x83"
    "b\x83g%d \x82\xF0\x83h\x83\x89"
    "\x83"
    "C\x83u %c: \x82\xC9\x91}\x93\xFC\x82\xB5\x82\xC4\x82\xAD\x82"
    "\xBE\x82\xB3\x82\xA2\x81"
    "B";
const char kNoSpace[] =
    "\x83h\x83\x89\x83"
    "C\x83u %c: \x82\xC9\x82\xCD\x8F\\\x95\xAA\x82\xC8"
    "\x8B\xF3\x82\xAB\x97"
    "e\x97\xCA\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82"
    "\xB9\x82\xF1\x81"
    "B\n";
const char kOverwriteAsk[] =
    "\x82\xB7\x82\xC5\x82\xC9 Nimbro \x82\xAA\x93\xAF\x82\xB6\x83"
    "f\x83"
    "B\x83\x8C\x83N\x83g\x83\x8A\x81[\x82\xC9\x83"
    "C\x83\x93\x83X\x83g\x81"
    "[\x83\x8B\x82\xB3\x82\xEA\x82\xC4\x82\xA2\x82\xDC\x82\xB7\x81"
    "B\x8F"
    "\xE3\x8F\x91\x82\xAB\x82\xB5\x82\xDC\x82\xB7\x82\xA9\x81H";
const char kLowSpaceAsk[] =
    "\x83h\x83\x89\x83"
    "C\x83u %c: \x82\xC9\x82\xCD\x8F\\\x95\xAA\x82\xC8"
    "\x8B\xF3\x82\xAB\x97"
    "e\x97\xCA\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82"
    "\xB9\x82\xF1\x81"
    "B\n\x91\xB1\x82\xAF\x82\xDC\x82\xB7\x82\xA9\x81H";
const char kInsertBootDisk[] =
    "DOS\x83u\x81[\x83g\x83"
    "f\x83"
    "B\x83X\x83P\x83"
    "b\x83g\x82\xF0\x83"
    "h\x83\x89\x83"
    "C\x83u%c: \x82\xC9\x91}\x93\xFC\x82\xB5\x82\xC4\x82"
    "\xAD\x82\xBE\x82\xB3\x82\xA2\x81"
    "B";
const char kOldDosAsk[] =
    "DOS \x82\xCC\x83o\x81[\x83W\x83\x87\x83\x93\x82\xAA 5.02 \x82\xE6\x82"
    "\xE8\x88\xC8\x91O\x82\xCC\x83o\x81[\x83W\x83\x87\x83\x93\x82\xC5\x82"
    "\xB7\x81"
    "B\n\x93\xAE\x8D\xEC\x82\xCC\x95\xDB\x8F\xD8\x82\xCD\x82\xC5"
    "\x82\xAB\x82\xDC\x82\xB9\x82\xF1\x81"
    "B\x91\xB1\x82\xAF\x82\xDC\x82"
    "\xB7\x82\xA9\x81H";

// Limits and identification values used by the checks below. Memory and disk sizes are in bytes,
// except kMemoryShownKb, which only goes into the message text.
enum : uint32_t {
    kQueueSize = 20,
    kMainWords = 4,
    kFrameId = 1,
    kBannerBitmap = 632,
    kBannerHeight = 100,
    kMemoryReconfigure = 195000,
    kMemoryInstall = 153000,
    kMemoryShownKb = 250,
    // A new or migrating installation is refused below this amount; exactly 3072000 free bytes
    // still pass.
    kSpaceNeeded = 3072000,
    // Used only when overwriting: below this the user is asked whether to go on, so it is no hard
    // limit.
    kSpaceLow = 512000,
    // Time, date and size together identify the stub program in HasStub. Time and date are
    // compared in the packed form that the directory search returns, and either of the two sizes
    // will do.
    kStubTime = 0x1800,
    kStubDate = 0x228F,
    kStubSizeA = 21688,
    kStubSizeB = 47888,
    kCommandComMin = 10304,
};

// The frame's own window procedure, as returned by VuSubclassWindow; FrameProc passes on to it
// whatever it does not handle.
VuWindowProc s_frameProc;
// Stays null when the module or the bitmap could not be loaded; Paint then leaves the banner out.
BitmapRec* s_banner;

// src into a field of room bytes, cut to fit.
void Copy(char* dst, size_t room, const char* src) {
    // room must be at least 1, as one byte is kept for the terminator. With room 8, "C:\NIMBRO"
    // becomes "C:\NIMB": seven characters and the zero.
    size_t n = strlen(src);
    if (n >= room) n = room - 1;
    memcpy(dst, src, n);
    dst[n] = 0;
}

// True for directories as well as files, which Preflight relies on when it waits for the DISK1
// directory.
bool Exists(const char* path) { return dos_getattr(path) != -1; }

bool IsFile(const char* path) {
    const int a = dos_getattr(path);
    return a != -1 && !(a & DOS_A_SUBDIR);
}

// dir joined with name by one backslash; false when it does not fit.
bool Join(char* out, size_t room, const char* dir, const char* name) {
    const size_t n = strlen(dir);
    const bool slash = n && dir[n - 1] == '\\';
    // snprintf returns the length the whole path would need, without the terminator, so a result
    // equal to room already means it was cut.
    return (size_t)snprintf(out, room, "%s%s%s", dir, slash ? "" : "\\", name) < room;
}

void StripSlash(char* dir) {
    // Stopping at three characters keeps a root directory intact: "C:\NIMBRO\" becomes
    // "C:\NIMBRO", but "C:\" keeps its backslash, without which it would mean the drive's current
    // directory.
    size_t n = strlen(dir);
    while (n > 3 && dir[n - 1] == '\\') dir[--n] = 0;
}

bool SameDir(const char* a, const char* b) {
    // Works on copies because StripSlash writes into its argument. The comparison is of text only,
    // without regard to case: "C:\NIMBRO\" equals "c:\nimbro", but two different spellings of one
    // directory do not match.
    char x[260], y[260];
    snprintf(x, sizeof x, "%s", a);
    snprintf(y, sizeof y, "%s", b);
    StripSlash(x);
    StripSlash(y);
    return !strcasecmp(x, y);
}

void Upper(char* s) {
    for (; *s; s++)
        if (*s >= 'a' && *s <= 'z') *s = (char)(*s - 32);
}

// One whole line, cut to room; the rest of a longer line is read and
// dropped so that it is never taken as a line of its own.
bool ReadLine(DOS_FILE* f, char* line, int room) {
    if (!dos_fgets(line, room, f)) return false;
    size_t n = strlen(line);
    // The newline is missing when the line was longer than the buffer, or when the last line of
    // the file has none. Both cases read on to the next newline or the end of the file.
    if (n && line[n - 1] == '\n') {
        line[--n] = 0;
    } else {
        int c;
        while ((c = dos_fgetc(f)) != DOS_EOF && c != '\n') {}
    }
    // Comes after the newline is removed, so "abc\r\n" ends up as "abc".
    if (n && line[n - 1] == '\r') line[--n] = 0;
    return true;
}

// "SourceDir" and "TargetDir" of an installation file or browser profile.
void ReadInstalledDirs(const char* path, char* source, char* target, size_t room) {
    DOS_FILE* f = dos_fopen(path, "r");
    // A file that cannot be opened leaves source and target as the caller set them; the callers
    // pass empty strings and test for those afterwards.
    if (!f) return;
    char line[512], value[260];
    while (ReadLine(f, line, sizeof line)) {
        const char* p = line;
        while (*p == ' ' || *p == '\t') p++;
        if (*p == '#' || *p == ';') continue;
        // Each line is tried for both keys. A later line with the same key replaces the value of
        // an earlier one.
        for (int k = 0; k < 2; k++) {
            if (!SetupFindKey(line, k ? "TargetDir" : "SourceDir", value, sizeof value)) continue;
            // A value that itself contains an equals sign is not taken, and the value found before
            // it stays.
            if (strchr(value, '=')) continue;
            snprintf(k ? target : source, room, "%s", value);
        }
    }
    dos_fclose(f);
}

// The stub program of an earlier installation in dir.
bool HasStub(const char* dir) {
    char path[260];
    // The empty directory is turned away first, since Join would make "\LUMSTUB.EXE" of it and
    // search the root of the current drive.
    if (!dir[0] || !Join(path, sizeof path, dir, "LUMSTUB.EXE")) return false;
    dos_find_t f;
    if (dos_findfirst(path, 0, &f)) return false;
    return f.wr_time == kStubTime && f.wr_date == kStubDate &&
           (f.size == kStubSizeA || f.size == kStubSizeB);
}

// The installation directory of LW_INI: the path up to its last "data".
bool LwIniDir(char* out, size_t room) {
    const char* lw = dos_getenv("LW_INI");
    if (!lw || !*lw) return false;
    // Remembers the last match, so for "C:\data\NIMBRO\data\nimbro.ini" the result is
    // "C:\data\NIMBRO\". The backslash at the end stays; callers strip it where it matters. A path
    // that starts with its only "data" gives an empty directory, which HasStub rejects.
    const char* at = nullptr;
    for (const char* p = lw; *p; p++)
        if (!strncmp(p, "data", 4) || !strncmp(p, "DATA", 4)) at = p;
    if (!at || (size_t)(at - lw) >= room) return false;
    memcpy(out, lw, (size_t)(at - lw));
    out[at - lw] = 0;
    return true;
}

uint32_t Ask(const char* text) {
    return SetupMessage(text, kSetupTitle, VU_MB_YESNO | VU_MB_QUERY);
}

void Tell(const char* text) { SetupMessage(text, kSetupTitle, VU_MB_OK | VU_MB_ERROR); }

// Until path exists; false when the user gives up.
bool AskUntil(const char* path, const char* text) {
    // Looks before asking, so nothing is shown when the path is already there. Each OK leads to
    // another look, and only another answer than OK gives up.
    while (!Exists(path))
        if (SetupMessage(text, kSetupTitle, VU_MB_OKCANCEL | VU_MB_INFORMATION) != VU_MBID_OK)
            return false;
    return true;
}

// Free bytes of the drive of path (int 21h 36h).
uint64_t FreeBytes(char drive) {
    PcRegs r{};
    r.ah = 0x36;
    // DOS counts drives from 1 here: setting bit 20h makes 'C' into 'c', and 'c' - 'a' + 1 gives
    // 3.
    r.dl = (uint8_t)((drive | 0x20) - 'a' + 1);
    PcInt86Real(0x21, &r);
    // AX is FFFFh for an invalid drive. That counts as no free space, so a new installation is
    // refused there.
    if (r.ax == 0xFFFF) return 0;
    // Sectors per cluster times free clusters times bytes per sector, multiplied in 64 bits from
    // the first factor on.
    return (uint64_t)r.ax * r.bx * r.cx;
}

bool MemoryAvailable(uint32_t bytes) {
    PcRegs r{};
    // DPMI function 0100h allocates DOS memory in paragraphs of 16 bytes, so 153000 bytes become a
    // request for 9562. The carry flag reports failure, and then there is nothing to free.
    r.ax = 0x0100;
    r.bx = (uint16_t)(bytes / 16);
    PcInt86(0x31, &r);
    if (r.eflags & PC_FLAG_CF) return false;
    // The selector must be saved before the registers are cleared, because function 0101h needs it
    // in DX to free the block. This is only a trial: the memory is given back at once and not
    // reserved for later.
    const uint16_t selector = r.dx;
    r = PcRegs{};
    r.ax = 0x0101;
    r.dx = selector;
    PcInt86(0x31, &r);
    return true;
}

bool GlyphAidResident(void) {
    PcRegs r{};
    r.ax = 0x500A;
    r.dx = 0;
    PcInt86Real(0x15, &r);
    return r.ah == 3;
}

void Print(const char* text) {
    // The text goes through "%s" so that a percent sign in it is never taken as a format.
    dos_printf("%s", text);
    dos_fflush(dos_stdout);
}

// Steps 4 of the start: the command line. -1 goes on, else the exit code.
int ReadCommandLine(int argc, char** argv) {
    SetupPaths& p = g_SetupPaths;
    // argc counts the program name, so 1 means no arguments: an existing installation is to be
    // reconfigured, and its directories have to be found from LW_INI or the program's own path.
    if (argc == 1) {
        char dir[260] = "";
        if (argv[0]) snprintf(dir, sizeof dir, "%s", argv[0]);
        char* slash = strrchr(dir, '\\');
        // Keeps the backslash: "C:\NIMBRO\SETUP.EXE" becomes "C:\NIMBRO\".
        if (slash) slash[1] = 0;
        char profile[260];
        const char* lw = dos_getenv("LW_INI");
        if (lw && *lw)
            snprintf(profile, sizeof profile, "%s", lw);
        else if (!Join(profile, sizeof profile, dir, "data\\nimbro.ini"))
            profile[0] = 0;
        if (!profile[0] || !IsFile(profile)) {
            Print(kSetupUsage);
            return 0;
        }
        char install[260], source[260] = "", target[260] = "";
        // install.ini beside the program is preferred; the browser profile is read for the
        // directories only when that file is absent. The two are never mixed.
        if (Join(install, sizeof install, dir, "install.ini") && IsFile(install))
            ReadInstalledDirs(install, source, target, sizeof source);
        else
            ReadInstalledDirs(profile, source, target, sizeof source);
        StripSlash(dir);
        // Without a TargetDir entry the program's own directory is the target. It then passes
        // through the same path check as a value read from the file.
        if (!target[0]) snprintf(target, sizeof target, "%s", dir);
        // The values go into command lines later: only full, plain paths.
        const char* bad = !SetupPathIsSafe(target)                ? "TargetDir"
                          : source[0] && !SetupPathIsSafe(source) ? "SourceDir"
                                                                  : nullptr;
        // SourceDir may be missing, as an empty one is not checked; a target is required.
        if (bad) {
            dos_printf(kBadInstallValue, bad);
            dos_fflush(dos_stdout);
            return 1;
        }
        Copy(p.sourceDir, sizeof p.sourceDir, source);
        Copy(p.targetDir, sizeof p.targetDir, target);
        StripSlash(p.targetDir);
        g_SetupState.mode = SETUP_MODE_RECONFIGURE;
        g_SetupState.existing = 1;
        return -1;
    }
    // Two or three arguments are accepted: source, target and the optional "iv".
    if (argc == 2 || argc > 4) {
        Print(kSetupUsage);
        return 0;
    }
    char source[260], target[260];
    snprintf(source, sizeof source, "%s", argv[1]);
    snprintf(target, sizeof target, "%s", argv[2]);
    int code = SetupCheckPath(source);
    // Code 3 is let through for the source but refused for the target below. The codes index
    // kPathErrors directly, so a code added to these conditions needs a text there; entries 0 and
    // 5 are null.
    if (code == 1 || code == 2 || code == 4 || code == SETUP_PATH_TOO_LONG) {
        Print(kPathErrors[code]);
        return 1;
    }
    code = SetupCheckPath(target);
    if ((code >= 1 && code <= 4) || code == SETUP_PATH_TOO_LONG) {
        Print(kPathErrors[code]);
        return 1;
    }
    Copy(p.sourceDir, sizeof p.sourceDir, source);
    Copy(p.targetDir, sizeof p.targetDir, target);
    // Upper or lower case both work, and any other third argument is ignored without a message.
    if (argc == 4 && !strcasecmp(argv[3], "iv")) g_Setup.listAllDrivers = 1;
    g_SetupState.mode = SETUP_MODE_NEW;
    return -1;
}

// Step 7: an earlier installation. false ends the run.
bool FindEarlierInstallation(bool* asked) {
    SetupPaths& p = g_SetupPaths;
    char lwDir[260] = "";
    const bool lw = LwIniDir(lwDir, sizeof lwDir) && HasStub(lwDir);
    // LW_INI's installation takes precedence, but only when it lies outside the target; otherwise
    // the target directory itself is examined for a stub.
    const bool other = lw && !SameDir(lwDir, p.targetDir);
    if (!other && !HasStub(p.targetDir)) return true;
    char dir[260];
    snprintf(dir, sizeof dir, "%s", other ? lwDir : p.targetDir);
    StripSlash(dir);
    // Set before the user answers, so it stays filled after a No. LoadValues uses it only in
    // migrate mode.
    Copy(p.oldDir, sizeof p.oldDir, dir);
    char install[260];
    // Read before the question is put together, because p.connection decides whether the LAN note
    // is added to it.
    if (Join(install, sizeof install, dir, "install.ini")) SetupReadInstallFile(install, &p);
    char text[512];
    snprintf(text, sizeof text, "%s%s", other ? kMigrateAsk : kSameDirAsk,
             !strcmp(p.connection, "LAN") ? kLanNote : "");
    *asked = true;
    const bool yes = Ask(text) == VU_MBID_YES;
    if (yes) {
        g_SetupState.mode = SETUP_MODE_MIGRATE;
        return true;
    }
    g_SetupState.mode = SETUP_MODE_NEW;
    // After a No, an installation elsewhere can be left alone and the run goes on as a new one.
    // When the old one is in the target directory itself, a No ends the run.
    return other;
}

// Step 9: room on the target drive. false ends the run.
bool CheckSpace(bool asked) {
    SetupState& s = g_SetupState;
    const SetupPaths& p = g_SetupPaths;
    // Reconfiguring needs no space check and no overwrite question.
    if (s.mode != SETUP_MODE_NEW && s.mode != SETUP_MODE_MIGRATE) return true;
    char text[256], profile[260];
    const char drive = p.targetDir[0];
    const bool installed =
        Join(profile, sizeof profile, p.targetDir, "data\\nimbro.ini") && IsFile(profile);
    const uint64_t free = FreeBytes(drive);
    // From here three cases part: a migration or an empty target needs the full space, while a
    // target that already holds a browser profile goes on to the overwrite questions.
    if (s.mode == SETUP_MODE_MIGRATE || !installed) {
        if (free >= kSpaceNeeded) return true;
        snprintf(text, sizeof text, kNoSpace, drive);
        Tell(text);
        return false;
    }
    if (!asked && Ask(kOverwriteAsk) != VU_MBID_YES) return false;
    if (free < kSpaceLow) {
        snprintf(text, sizeof text, kLowSpaceAsk, drive);
        if (Ask(text) != VU_MBID_YES) return false;
    }
    // Set only after the questions are answered with Yes. LoadValues depends on this mode to read
    // the existing profile for an overwrite.
    s.mode = SETUP_MODE_OVERWRITE;
    s.existing = 1;
    return true;
}

// Step 10. false ends the run.
bool CheckDosVersion(void) {
    PcRegs r{};
    r.ah = 0x30;
    PcInt86Real(0x21, &r);
    const uint8_t major = r.al, minor = r.ah;
    // The minor number is compared as a plain number, so 5.02 arrives as 5 and 2 and passes.
    // Version 5.01 and everything below 5.00 go straight to the question at the end.
    if (major >= 6 || (major == 5 && minor >= 2)) return true;
    if (major == 5 && minor == 0) {
        r = PcRegs{};
        r.ax = 0x3305;
        PcInt86Real(0x21, &r);
        // Function 3305h returns the boot drive in DL with 1 for A. A zero is treated as 3, which
        // gives drive C.
        const char boot = (char)('A' + (r.dl ? r.dl : 3) - 1);
        char path[16], text[128];
        bool there = true;
        // A boot diskette may have been taken out, so its CONFIG.SYS is awaited first. Cancelling
        // skips the COMMAND.COM test and leads to the old-version question.
        if (boot == 'A') {
            snprintf(path, sizeof path, "%c:\\CONFIG.SYS", boot);
            snprintf(text, sizeof text, kInsertBootDisk, boot);
            there = AskUntil(path, text);
        }
        snprintf(path, sizeof path, "%c:\\COMMAND.COM", boot);
        dos_find_t f;
        // For version 5.00, a COMMAND.COM of at least 10304 bytes on the boot drive is accepted
        // without asking.
        if (there && !dos_findfirst(path, 0, &f) && f.size >= kCommandComMin) return true;
    }
    return Ask(kOldDosAsk) == VU_MBID_YES;
}

// Step 11: the values the wizard shows.
void LoadValues(void) {
    SetupPaths& p = g_SetupPaths;
    SetupState& s = g_SetupState;
    Upper(p.sourceDir);
    Upper(p.targetDir);
    // Runs after CheckSpace because only then is the mode final; the last argument tells the
    // reader whether this is an overwrite.
    SetupReadBrowserProfile(&g_SetupValues, &s, &p, s.mode == SETUP_MODE_OVERWRITE);
    SetupReadWindowProfile(&s, &p);
    if (s.mode == SETUP_MODE_MIGRATE) {
        SetupReadOldModemFile(&s, &p);
        char install[260];
        // Repeats the reading done in FindEarlierInstallation, so that install.ini is the last
        // source read into p before the copies below.
        if (Join(install, sizeof install, p.oldDir, "install.ini"))
            SetupReadInstallFile(install, &p);
    }
    // The two fields are treated differently: a video value already in the state is kept, while a
    // connection found in the paths replaces the one there.
    if (!s.video[0]) Copy(s.video, sizeof s.video, p.video);
    if (p.connection[0]) Copy(s.connection, sizeof s.connection, p.connection);
}

// Steps 6 to 12, once the main window is up. false: the run ends.
bool Preflight(void) {
    // Copied before FindEarlierInstallation can change it. That function moves only between new
    // and migrate, so the test for reconfiguring below stays right.
    const SetupMode mode = (SetupMode)g_SetupState.mode;
    if (!MemoryAvailable(mode == SETUP_MODE_RECONFIGURE ? kMemoryReconfigure : kMemoryInstall)) {
        char text[160];
        snprintf(text, sizeof text, kNoMemory, (int)kMemoryShownKb);
        Tell(text);
        return false;
    }
    bool asked = false;
    if (mode != SETUP_MODE_RECONFIGURE) {
        if (!FindEarlierInstallation(&asked)) return false;
        char source[260], disk[260], text[160];
        Copy(source, sizeof source, g_SetupPaths.sourceDir);
        StripSlash(source);
        // The first disk is recognised by a DISK1 entry in the source directory: "A:\" gives
        // "A:\DISK1".
        if (!Join(disk, sizeof disk, source, "DISK1")) return false;
        snprintf(text, sizeof text, kInsertDisk, 1, g_SetupPaths.sourceDir[0]);
        if (!AskUntil(disk, text)) return false;
    }
    if (!CheckSpace(asked) || !CheckDosVersion()) return false;
    LoadValues();
    g_Setup.help = SetupCreateHelpWindow();
    SetupPostPage(SETUP_PAGE_OPENING);
    return true;
}

void Paint(VuHandle window) {
    PresSpace* ps = VuBeginPaint(window, nullptr, nullptr);
    if (!ps) return;
    Rect r;
    VuQueryWindowRect(window, &r);
    GfxFillRect(ps, &r, 15);
    // The banner waits until SETUP_WM_OPENING_OVER has set the flag; before that only the plain
    // background is painted.
    if (g_Setup.openingOver && s_banner) {
        BitmapParameters bp = {};
        bp.length = sizeof bp;
        GfxQueryBitmapParameters(s_banner, &bp);
        // Centred across the top, whatever the screen's width.
        Point at = {(r.right - (int32_t)bp.width) / 2, r.top - (int32_t)kBannerHeight};
        GfxDrawBitmap(ps, s_banner, nullptr, &at, 0, 15, 0);
    }
    VuEndPaint(ps);
}

// The frame hands the setup's own messages to the client.
int32_t FrameProc(VuHandle frame, uint32_t msg, uint32_t p1, uint32_t p2) {
    // g_Setup.main is the frame, so messages sent there would not reach SetupMainWndProc, the
    // client's procedure, without this.
    if (msg == SETUP_WM_OPENING_OVER || msg == SETUP_WM_RUN_PAGE)
        return VuSendMessage(VuWindowFromId(frame, FID_CLIENT), msg, p1, p2);
    return s_frameProc(frame, msg, p1, p2);
}

bool CreateMainWindow(void) {
    if (!VuRegisterClass(g_Setup.anchor, VuClassName("NimbroConfig"), SetupMainWndProc, 0,
                         kMainWords))
        return false;
    uint32_t flags = FRM_TITLE | FRM_DIALOGBORDER;
    VuHandle client = 0;
    const VuHandle frame =
        VuCreateStdWindow(VU_HWND_DESKTOP, 0, &flags, VuClassName("NimbroConfig"), kSetupTitle, 0,
                          nullptr, kFrameId, &client);
    if (!frame || !client) {
        // A frame without a client is destroyed here, because g_Setup.main is not yet set and
        // EndWindowSystem would not find it.
        if (frame) VuDestroyWindow(frame);
        return false;
    }
    g_Setup.main = frame;
    // Must come before VuSetWindowPos: FrameProc calls through s_frameProc for the messages that
    // showing the frame brings.
    s_frameProc = VuSubclassWindow(frame, FrameProc);
    Rect desk;
    VuQueryWindowRect(VU_HWND_DESKTOP, &desk);
    VuSetWindowPos(frame, VU_HWND_TOP, 0, 0, desk.right - desk.left, desk.top - desk.bottom,
                   VU_POS_SIZE | VU_POS_MOVE | VU_POS_ZORDER | VU_POS_SHOW | VU_POS_ACTIVATE);
    return true;
}

// Copes with a start that stopped half way: each part is released only if it exists. The handles
// in g_Setup and the banner are cleared as they go, so a second call does not release them again.
// Windows go before the queue, and the queue before the anchor they were all created under.
void EndWindowSystem(QueueRec* queue) {
    if (g_Setup.help) SetupDestroyHelpWindow(g_Setup.help);
    g_Setup.help = 0;
    if (s_banner) GfxDeleteBitmap(s_banner);
    s_banner = nullptr;
    if (g_Setup.main) VuDestroyWindow(g_Setup.main);
    g_Setup.main = 0;
    if (g_Setup.module) VuFreeResourceModule(g_Setup.module);
    g_Setup.module = nullptr;
    if (queue) VuDestroyQueue(queue);
    if (g_Setup.anchor) VuTerminate(g_Setup.anchor);
    g_Setup.anchor = nullptr;
}

}  // namespace

int32_t SetupMainWndProc(VuHandle window, uint32_t msg, uint32_t p1, uint32_t p2) {
    switch (msg) {
        case VM_PAINT: Paint(window); return 0;
        case SETUP_WM_OPENING_OVER: {
            // The flag is set before the area is invalidated, so the repaint that follows draws
            // the banner. Only the top 100 rows are invalidated.
            g_Setup.openingOver = 1;
            Rect r;
            VuQueryWindowRect(window, &r);
            r.bottom = r.top - (int32_t)kBannerHeight;
            VuInvalidateRect(window, &r, 0);
            return 0;
        }
        case SETUP_WM_RUN_PAGE: SetupRunPage(p1); return 0;
        default: return VuDefWindowProc(window, msg, p1, p2);
    }
}

namespace {

// These carry over from SetupStartProgram to SetupEndProgram: the queue to destroy, and the drive
// and directory to return to.
QueueRec* s_queue;
int s_drive;
char s_cwd[260];

}  // namespace

int SetupStartProgram(int argc, char** argv) {
    // Clears the state of an earlier run. It has to come before ReadCommandLine, which may set
    // listAllDrivers.
    g_Setup = SetupRun{};
    const char* mvu = dos_getenv("MVU_INI");
    if (!mvu || !*mvu || !IsFile(mvu)) {
        Print(kNoMvuIni);
        return 1;
    }
    if (!GlyphAidResident()) {
        Print(kNoGlyphAid);
        return 1;
    }
    SetupProbeDisplay(&g_SetupValues, &g_SetupState, &g_SetupPaths);
    const int early = ReadCommandLine(argc, argv);
    // Zero is also an exit code, used after the usage text, so the test is for any value from 0
    // up.
    if (early >= 0) return early;

    g_Setup.anchor = VuInitialize(0);
    if (!g_Setup.anchor) return 1;
    s_queue = VuCreateQueue(g_Setup.anchor, kQueueSize);
    if (!s_queue || !CreateMainWindow()) {
        // Takes down whatever was created and clears the anchor, which makes a later
        // SetupRunProgram return 1 and SetupEndProgram do nothing.
        EndWindowSystem(s_queue);
        s_queue = nullptr;
        return 1;
    }
    // A module that fails to load is not an error yet: SetupRunProgram reports it in a message
    // box.
    g_Setup.module = SetupLoadModule(argv[0]);
    if (g_Setup.module) s_banner = GfxLoadBitmap(nullptr, g_Setup.module, kBannerBitmap, 0, 0);
    s_drive = dos_getdrive();
    s_cwd[0] = 0;
    dos_getcwd(s_cwd, sizeof s_cwd);
    return -1;
}

int SetupRunProgram(void) {
    if (!g_Setup.anchor) return 1;
    if (!g_Setup.module) {
        Tell(kNoModule);
        g_Setup.exitCode = 1;
        // The failure paths post a quit message instead of returning, so they leave through the
        // same loop as a normal run.
        VuPostMessage(g_Setup.main, VM_QUIT, 0, 0);
    } else if (!Preflight()) {
        g_Setup.exitCode = 1;
        VuPostMessage(g_Setup.main, VM_QUIT, 0, 0);
    }
    MessageRec m;
    while (VuGetMessage(g_Setup.anchor, &m, 0, 0, 0)) VuDispatchMessage(g_Setup.anchor, &m);
    // Any non-zero code set during the run comes out as 1.
    return g_Setup.exitCode ? 1 : 0;
}

void SetupEndProgram(void) {
    // Nothing to undo when the start failed or this has already run, since EndWindowSystem clears
    // the anchor.
    if (!g_Setup.anchor) return;
    EndWindowSystem(s_queue);
    s_queue = nullptr;
    // The drive is restored first, then the directory, which is skipped when it could not be read
    // at the start.
    dos_setdrive(s_drive);
    if (s_cwd[0]) dos_chdir(s_cwd);
}

int SetupMain(int argc, char** argv) {
    const int early = SetupStartProgram(argc, argv);
    // SetupEndProgram is not needed on this path: either no window system was started, or
    // SetupStartProgram has already taken it down.
    if (early >= 0) return early;
    const int code = SetupRunProgram();
    SetupEndProgram();
    return code;
}
