// The copy from the diskettes (through the batch file they carry), the
// finishing steps in their order, and the carrying over of an earlier
// installation's data.
#include <string.h>

#include "pc/dosrt.h"
#include "setup.h"
#include "setup_files.h"
#include "setup_profile_io.h"
#include "vu.h"
#include "vu_dos.h"
#include "vu_pos.h"

namespace {

// "Nimbro ディスケット%d をドライブ %c: に挿入してください。"
const char kInsertDisk[] =
    "Nimbro \x83"
    "f\x83"
    "B\x83X\x83P\x83"
    "b\x83g%d \x82\xF0\x83h\x83\x89\x83"
    "C\x83u %c: \x82\xC9\x91}\x93\xFC\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3"
    "\x82\xA2\x81"
    "B";
// "インストール元またはインストール先のディレクトリー名が正しくないため、
// コピーできません。"
const char kBadPaths[] =
    "\x83\x43\x83\x93\x83\x58\x83\x67\x81\x5B\x83\x8B\x8C\xB3\x82\xDC\x82\xBD\x82\xCD\x83\x43"
    "\x83\x93\x83\x58\x83\x67\x81\x5B\x83\x8B\x90\xE6\x82\xCC\x83\x66\x83\x42\x83\x8C\x83\x4E"
    "\x83\x67\x83\x8A\x81\x5B\x96\xBC\x82\xAA\x90\xB3\x82\xB5\x82\xAD\x82\xC8\x82\xA2\x82\xBD"
    "\x82\xDF\x81\x41\x83\x52\x83\x73\x81\x5B\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\x81\x42";

// "インストール元とインストール先のディレクトリー名を合わせた長さが長すぎるため、
// コピーできません。"
const char kLongPaths[] =
    "\x83\x43\x83\x93\x83\x58\x83\x67\x81\x5b\x83\x8b\x8c\xb3\x82\xc6\x83\x43\x83\x93"
    "\x83\x58\x83\x67\x81\x5b\x83\x8b\x90\xe6\x82\xcc\x83\x66\x83\x42\x83\x8c\x83\x4e"
    "\x83\x67\x83\x8a\x81\x5b\x96\xbc\x82\xf0\x8d\x87\x82\xed\x82\xb9\x82\xbd\x92\xb7"
    "\x82\xb3\x82\xaa\x92\xb7\x82\xb7\x82\xac\x82\xe9\x82\xbd\x82\xdf\x81\x41\x83\x52"
    "\x83\x73\x81\x5b\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1\x81\x42";

// The longest command line the command processor takes after "/C ".
const size_t kCommandRoom = 122;

int DriveNumber(const char* path) { return (path[0] | 0x20) - 'a' + 1; }

// Makes dir (a full path) the current drive and directory.
bool MakeCurrent(const char* dir) {
    if (VuSetDefaultDisk((uint32_t)DriveNumber(dir))) return false;
    return VuSetCurrentDir(dir) == 0;
}

// Runs the diskettes' batch file from dir with its arguments: true when it
// was there and ended with exit code 0.
bool RunCopyBatch(const char* dir, uint32_t disk, const SetupPaths* p, const char* connection,
                  const char* edition, const char* change) {
    char batch[96], line[200];
    if (!SetupJoinPath(batch, sizeof batch, dir, "NQCOPY.BAT") || !SetupFileExists(batch))
        return false;
    if (!SetupFormat(line, sizeof line, "nqcopy.bat %d %s %s %s %s %s >nul", (int)disk,
                     p->sourceDir, p->targetDir, connection, edition, change))
        return false;
    if (!MakeCurrent(dir)) return false;
    // A line too long for the command processor is refused (-1) whole.
    return dos_system(line) == 0;
}

// The directory that holds the batch file: the diskettes', or on a
// reconfiguration the installation's own copy first.
const char* BatchDir(const SetupState* s, const SetupPaths* p) {
    char batch[96];
    if (s->mode == SETUP_MODE_RECONFIGURE &&
        SetupJoinPath(batch, sizeof batch, p->targetDir, "NQCOPY.BAT") && SetupFileExists(batch))
        return p->targetDir;
    return p->sourceDir;
}

// The same directory in any case, with or without a closing backslash; a
// double-byte character's second byte is neither a separator nor a letter.
bool SameDir(const char* a, const char* b) {
    auto length = [](const char* s) {
        size_t n = strlen(s);
        if (n > 3 && s[n - 1] == '\\' && VuQueryByteKind(s, (int32_t)n - 1) != VU_BYTE_TRAIL) n--;
        return n;
    };
    const size_t n = length(a);
    if (n != length(b)) return false;
    for (size_t i = 0; i < n; i++) {
        char x = a[i], y = b[i];
        const bool trailX = VuQueryByteKind(a, (int32_t)i) == VU_BYTE_TRAIL;
        const bool trailY = VuQueryByteKind(b, (int32_t)i) == VU_BYTE_TRAIL;
        if (trailX != trailY) return false;
        if (!trailX && x >= 'a' && x <= 'z') x = (char)(x - 32);
        if (!trailY && y >= 'a' && y <= 'z') y = (char)(y - 32);
        if (x != y) return false;
    }
    return true;
}

// Both directories and the longest arguments fit one command line.
bool FitsCommandLine(const SetupPaths* p) {
    char line[400];
    return SetupFormat(line, sizeof line, "nqcopy.bat %d %s %s NC NC C >nul", (int)p->numDisks,
                       p->sourceDir, p->targetDir) &&
           strlen(line) <= kCommandRoom;
}

// Copies every file of the earlier mailbox into the target's.
void CopyMailbox(const char* from, const char* to) {
    char pattern[200];
    if (!SetupFormat(pattern, sizeof pattern, "%s\\*.*", from)) return;
    uint8_t buffer[VU_FINDREC_MIN_SIZE] = {};
    FindRec* rec = (FindRec*)buffer;
    uint32_t search = 0xFFFFFFFFu, count = 1;
    if (VuFindFirst(pattern, &search, 0x27, rec, sizeof buffer, &count, 1)) return;
    if (SetupGetAttributes(to) < 0) dos_mkdir(to);
    do {
        if (rec->attributes & 0x10) continue;
        char a[200], b[200];
        if (SetupFormat(a, sizeof a, "%s\\%s", from, rec->name) &&
            SetupFormat(b, sizeof b, "%s\\%s", to, rec->name))
            SetupCopyFile(a, b);
    } while (VuFindNext(search, rec, sizeof buffer, &count) == 0 && count);
    VuFindClose(search);
}

int CopyFromDiskettes(SetupState* s, SetupPaths* p);

}  // namespace

void SetupAskDiskette(uint32_t n, VuHandle hide) {
    char marker[96], text[128];
    char name[16];
    SetupFormat(name, sizeof name, "DISK%d", (int)n);
    if (!SetupJoinPath(marker, sizeof marker, g_SetupPaths.sourceDir, name)) return;
    SetupFormat(text, sizeof text, kInsertDisk, (int)n, g_SetupPaths.sourceDir[0]);
    // The marker is a directory on the diskette.
    while (SetupGetAttributes(marker) < 0) {
        if (hide) VuShowWindow(hide, 0);
        SetupMessage(text, kSetupTitle, VU_MB_OK | VU_MB_INFORMATION);
        if (hide) VuShowWindow(hide, 1);
    }
}

int SetupCopySuite(VuHandle main, SetupState* s, SetupPaths* p) {
    (void)main;
    // Both directories reach a command line: nothing there may be taken as
    // an operator or a redirection.
    if (!SetupPathIsSafe(p->sourceDir) || !SetupPathIsSafe(p->targetDir)) {
        SetupMessage(kBadPaths, kSetupTitle, VU_MB_OK | VU_MB_ERROR);
        return 0;
    }
    if (!FitsCommandLine(p)) {
        SetupMessage(kLongPaths, kSetupTitle, VU_MB_OK | VU_MB_ERROR);
        return 0;
    }
    char ini[96], nq0[96];
    int iniAttributes = -1;
    if (s->existing && SetupFormat(ini, sizeof ini, "%s\\NTSDOS\\PROTOCOL.INI", p->targetDir) &&
        SetupFormat(nq0, sizeof nq0, "%s\\NTSDOS\\PROTOCOL.NQ0", p->targetDir)) {
        const int attributes = SetupGetAttributes(ini);
        // The user's read-only file is kept aside first, then made
        // writable for the copy; the protocol step puts it back.
        if (attributes >= 0 && (attributes & 1) && SetupCopyFile(ini, nq0) == 0 &&
            SetupSetAttributes(ini, (uint32_t)attributes & ~1u) == 0) {
            g_Setup.protocolReadOnly = 1;
            iniAttributes = attributes;
        }
    }
    const int copied = CopyFromDiskettes(s, p);
    // A failed copy never reaches the protocol step: the user's file gets
    // its attribute back here.
    if (!copied && iniAttributes >= 0) {
        SetupSetAttributes(ini, (uint32_t)iniAttributes);
        g_Setup.protocolReadOnly = 0;
    }
    return copied;
}

namespace {

int CopyFromDiskettes(SetupState* s, SetupPaths* p) {
    const bool lan = strcmp(s->connection, kSetupDialUp) != 0;
    const VuHandle page = VuWindowFromId(VU_HWND_DESKTOP, SETUP_PAGE_COPY);
    if (s->mode == SETUP_MODE_RECONFIGURE) {
        const char* connection = !s->connectionChanged ? "NC" : lan ? "L" : "R";
        const char* edition = !s->moduleChanged ? "NC" : p->module == 1 ? "PR" : "ST";
        if (s->moduleChanged) SetupAskDiskette(p->numDisks, page);
        return RunCopyBatch(BatchDir(s, p), p->numDisks, p, connection, edition, "C") ? 1 : 0;
    }
    const char* connection = lan ? "L" : "R";
    const char* edition = p->module == 1 ? "PR" : "ST";
    bool ok = true;
    for (uint32_t disk = 1; disk <= p->numDisks; disk++) {
        SetupAskDiskette(disk, page);
        const char* change = s->mode == SETUP_MODE_OVERWRITE && disk > 1 ? "C" : "N";
        if (!RunCopyBatch(BatchDir(s, p), disk, p, connection, edition, change)) ok = false;
        if (!ok) break;
    }
    return ok ? 1 : 0;
}

}  // namespace

int SetupMigrateData(SetupPaths* p) {
    // Only a migration the user agreed to carries the old data over.
    if (g_SetupState.mode == SETUP_MODE_MIGRATE && p->oldDir[0] &&
        !SameDir(p->oldDir, p->targetDir)) {
        char from[200], to[200];
        if (SetupFormat(from, sizeof from, "%s\\DATA\\QUICK.DAT", p->oldDir) &&
            SetupFormat(to, sizeof to, "%s\\DATA\\QUICK.DAT", p->targetDir) &&
            SetupFileExists(from))
            SetupCopyFile(from, to);
        if (SetupFormat(from, sizeof from, "%s\\MAILBOX", p->oldDir) &&
            SetupFormat(to, sizeof to, "%s\\MAILBOX", p->targetDir))
            CopyMailbox(from, to);
    }
    static const char* const kLeftovers[] = {"DATA\\MODEM.INI", "INSTALL.INI", "MVU932.RES"};
    int removed = 0;
    for (const char* name : kLeftovers) {
        char path[120];
        removed = 0;
        if (SetupFormat(path, sizeof path, "%s\\%s", p->targetDir, name) && SetupFileExists(path))
            removed = VuDeleteFile(path) == 0;
    }
    return removed;
}

int SetupFinish(VuHandle main, SetupBrowserValues* v, SetupState* s, SetupPaths* p) {
    (void)main;
    int ok = SetupWriteBrowserProfile(v, s, p);
    ok &= SetupWriteWindowProfile(s, p);
    // A missing protocol.ini is none of the caller's failures.
    char ini[96];
    const int hadIni = SetupFormat(ini, sizeof ini, "%s\\NTSDOS\\PROTOCOL.INI", p->targetDir) &&
                       SetupFileExists(ini);
    if (!SetupWriteProtocolIni(v, s, p) && hadIni) ok = 0;
    SetupMigrateData(p);
    ok &= SetupWriteStartupFiles(s, p);
    return ok ? 1 : 0;
}

int SetupCopyAndFinish(VuHandle main) {
    int ok = SetupCopySuite(main, &g_SetupState, &g_SetupPaths);
    // Unsafe or too long directories: nothing may reach a file or a command.
    if (ok || (SetupPathIsSafe(g_SetupPaths.sourceDir) && SetupPathIsSafe(g_SetupPaths.targetDir) &&
               FitsCommandLine(&g_SetupPaths))) {
        // The settings are written even when the copy failed; the answer
        // still tells the failure.
        if (!SetupFinish(main, &g_SetupValues, &g_SetupState, &g_SetupPaths)) ok = 0;
    }
    // Whatever happened, no password stays in clear.
    SetupWipe(g_SetupValues.pop3passwd, sizeof g_SetupValues.pop3passwd);
    SetupWipe(g_SetupValues.dialpasswd, sizeof g_SetupValues.dialpasswd);
    return ok ? 1 : 0;
}
