// The boot drive's CONFIG.SYS and AUTOEXEC.BAT: the network drivers, the
// environment, the search path and the binding the suite needs, added
// between two marker lines; the Japanese font driver's search.
#include <string.h>

#include "setup.h"
#include "setup_files.h"
#include "vu.h"
#include "vu_dos.h"

namespace {

// "REM --- 以下の行は Nimbro for DOS 用に加えられました ---"
const char kStartMarker[] =
    "REM --- \x88\xC8\x89\xBA\x82\xCC\x8Ds\x82\xCD Nimbro for DOS "
    "\x97p\x82\xC9\x89\xC1\x82\xA6\x82\xE7\x82\xEA\x82\xDC\x82\xB5\x82\xBD"
    " ---";
// "REM --- 以上の行は Nimbro for DOS 用に加えられました ---"
const char kEndMarker[] =
    "REM --- \x88\xC8\x8F\xE3\x82\xCC\x8Ds\x82\xCD Nimbro for DOS "
    "\x97p\x82\xC9\x89\xC1\x82\xA6\x82\xE7\x82\xEA\x82\xDC\x82\xB5\x82\xBD"
    " ---";
// "REM  ご使用のLANドライバーを以下のディレクトリーへコピーし，"
const char kLanRem1[] =
    "REM  \x82\xB2\x8Eg\x97p\x82\xCCLAN\x83h\x83\x89\x83"
    "C\x83o\x81[\x82\xF0\x88\xC8\x89\xBA\x82\xCC\x83"
    "f\x83"
    "B\x83\x8C\x83N\x83g\x83\x8A\x81[\x82\xD6\x83R\x83s\x81[\x82\xB5\x81"
    "C";
// "REM  名前を指定してください。"
const char kLanRem2[] =
    "REM  \x96\xBC\x91O\x82\xF0\x8Ew\x92\xE8\x82\xB5\x82\xC4\x82\xAD\x82\xBE"
    "\x82\xB3\x82\xA2\x81"
    "B";
// "<ＬＡＮドライバー>"
const char kLanDriver[] =
    "<\x82k\x82`\x82m\x83h\x83\x89\x83"
    "C\x83o\x81[>";
// "DOSブートディスケットをドライブ%c: に挿入してください。"
const char kBootDisk[] =
    "DOS\x83u\x81[\x83g\x83"
    "f\x83"
    "B\x83X\x83P\x83"
    "b\x83g\x82\xF0\x83h\x83\x89\x83"
    "C\x83u%c: \x82\xC9\x91}\x93\xFC\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3"
    "\x82\xA2\x81"
    "B";
// "%c:\CONFIG.SYS と %c:\AUTOEXEC.BAT を 更新しました。元のファイルを
// %c:\CONFIG.NQ0、%c:\AUTOEXEC.NQ0という名前でそれぞれバックアップしました。\n"
const char kBoth[] =
    "%c:\\CONFIG.SYS \x82\xC6 %c:\\AUTOEXEC.BAT \x82\xF0 "
    "\x8DX\x90V\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81"
    "B\x8C\xB3\x82\xCC\x83t\x83@\x83"
    "C\x83\x8B\x82\xF0 %c:\\CONFIG.NQ0\x81"
    "A%c:\\AUTOEXEC.NQ0\x82\xC6\x82\xA2\x82\xA4\x96\xBC\x91O\x82\xC5\x82\xBB\x82"
    "\xEA\x82\xBC\x82\xEA\x83o\x83"
    "b\x83N\x83"
    "A\x83"
    "b\x83v\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81"
    "B\n";
// "%c:\CONFIG.SYS を更新しました。 元のファイルを%c:\CONFIG.NQ0 という名前で
// バックアップしました。\n"
const char kConfigOnly[] =
    "%c:\\CONFIG.SYS \x82\xF0\x8DX\x90V\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81"
    "B \x8C\xB3\x82\xCC\x83t\x83@\x83"
    "C\x83\x8B\x82\xF0%c:\\CONFIG.NQ0 \x82\xC6\x82\xA2\x82\xA4\x96\xBC\x91O"
    "\x82\xC5\x83o\x83"
    "b\x83N\x83"
    "A\x83"
    "b\x83v\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81"
    "B\n";
// "%c:\AUTOEXEC.BAT を 更新しました。元のファイルを%c:\AUTOEXEC.NQ0という名前で
// バックアップしました。\n"
const char kAutoexecOnly[] =
    "%c:\\AUTOEXEC.BAT \x82\xF0 \x8DX\x90V\x82\xB5\x82\xDC\x82\xB5\x82\xBD"
    "\x81"
    "B\x8C\xB3\x82\xCC\x83t\x83@\x83"
    "C\x83\x8B\x82\xF0%c:\\AUTOEXEC.NQ0\x82\xC6\x82\xA2\x82\xA4\x96\xBC"
    "\x91O\x82\xC5\x83o\x83"
    "b\x83N\x83"
    "A\x83"
    "b\x83v\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81"
    "B\n";

const char kBin[] = "\\NTSDOS\\BIN\\";

struct Line {
    const char* text;
    uint32_t length;
    bool Is(const char* s) const { return strlen(s) == length && !memcmp(text, s, length); }
    bool StartsWith(const char* s) const {
        const size_t n = strlen(s);
        return n <= length && !memcmp(text, s, n);
    }
    bool EndsWith(const char* s) const {
        const size_t n = strlen(s);
        return n <= length && !memcmp(text + length - n, s, n);
    }
    const char* Find(const char* s) const {
        const size_t n = strlen(s);
        for (uint32_t i = 0; i + n <= length; i++)
            if (!memcmp(text + i, s, n)) return text + i;
        return nullptr;
    }
};

// A line "DEVICE=<dir>\NTSDOS\BIN\<name>" (prefix "DEVICE=" or "REM DEVICE="):
// the directory and the rest after the driver directory.
bool DriverLine(const Line& l, const char* prefix, const char** dir, uint32_t* dirLength,
                Line* rest) {
    if (!l.StartsWith(prefix)) return false;
    const char* bin = l.Find(kBin);
    if (!bin) return false;
    *dir = l.text + strlen(prefix);
    *dirLength = (uint32_t)(bin - *dir);
    rest->text = bin + strlen(kBin);
    rest->length = (uint32_t)(l.text + l.length - rest->text);
    return *dirLength > 0;
}

// One of the lines this program writes into CONFIG.SYS, for any directory
// (an earlier run's, with or without the marker lines around).
bool OurConfigLine(const Line& l) {
    if (l.Is(kLanRem1) || l.Is(kLanRem2) || l.Is(kStartMarker) || l.Is(kEndMarker)) return true;
    const char* dir;
    uint32_t dirLength;
    Line rest;
    if (DriverLine(l, "REM DEVICE=", &dir, &dirLength, &rest)) return rest.Is(kLanDriver);
    if (!DriverLine(l, "DEVICE=", &dir, &dirLength, &rest)) return false;
    if (rest.Is("ZODAVA.EXE") || rest.Is("DARAR.URI")) return true;
    if (!rest.StartsWith("PROTMAN.DOS /I:")) return false;
    const char* d = rest.text + 15;
    const uint32_t left = (uint32_t)(rest.text + rest.length - d);
    if (left < dirLength || memcmp(d, dir, dirLength)) return false;
    Line tail = {d + dirLength, left - dirLength};
    return tail.Is("\\NTSDOS") || tail.Is("\\NTSDOS\\");
}

// A driver the user put into our block, as the LAN block asks: the adapter
// driver copied into the driver directory and named there (commented out
// while the block is a dial-up one).
bool UserDriverLine(const Line& l) {
    const char* dir;
    uint32_t dirLength;
    Line rest;
    return !OurConfigLine(l) && (DriverLine(l, "DEVICE=", &dir, &dirLength, &rest) ||
                                 DriverLine(l, "REM DEVICE=", &dir, &dirLength, &rest));
}

// The user's driver lines of the earlier block, and whether that block was
// a dial-up one (its adapter drivers were commented out then).
struct UserDrivers {
    SetupText lines;
    bool wasDialUp;
};

// One of the lines this program writes into AUTOEXEC.BAT, for any directory.
bool OurAutoexecLine(const Line& l) {
    if (l.Is(kStartMarker) || l.Is(kEndMarker) || l.Is("SET SOCKET=0")) return true;
    if (l.StartsWith("SET MVU_INI=") && l.EndsWith("\\DATA\\MICROVU.INI")) return true;
    if (l.StartsWith("SET LW_INI=") && l.EndsWith("\\DATA\\NIMBRO.INI")) return true;
    if (l.EndsWith("\\NTSDOS\\BIN\\NETBIND") && !memchr(l.text, ' ', l.length)) return true;
    // "SET PATH=<dir>;<dir>\NTSDOS\BIN;%PATH%;"
    if (l.StartsWith("SET PATH=") && l.EndsWith("\\NTSDOS\\BIN;%PATH%;")) {
        const char* d = l.text + 9;
        const char* semi = (const char*)memchr(d, ';', l.length - 9);
        const uint32_t n = (uint32_t)(semi - d);
        return n > 0 && l.length == 9 + n + 1 + n + 19 && !memcmp(semi + 1, d, n);
    }
    return false;
}

// The marker-bounded blocks of an earlier run: for each line, whether it
// lies in one (both markers there, in order).
struct Blocks {
    const SetupText* text;
    uint32_t endOfBlock = 0;  // offset past the end marker of the block we are in
    bool Inside(uint32_t at, const Line& l) {
        if (at < endOfBlock) return true;
        if (!l.Is(kStartMarker)) return false;
        uint32_t next = at;
        Line m;
        int feed;
        while (SetupNextLine(text, &next, &m.text, &m.length, &feed)) {
            if (m.Is(kEndMarker)) {
                endOfBlock = next;
                return true;
            }
            if (m.Is(kStartMarker) && m.text != l.text) break;
        }
        return false;
    }
};

void AddLine(SetupText* out, const Line& l) {
    SetupTextAdd(out, l.text, l.length);
    SetupTextAdd(out, "\r\n", 2);
}

// The user's driver lines in the new block: a dial-up block needs no
// adapter, so they wait there commented out until the block is a LAN one
// again.
void AddUserDrivers(SetupText* out, const UserDrivers& user, bool lan) {
    uint32_t at = 0;
    Line l;
    int feed;
    while (SetupNextLine(&user.lines, &at, &l.text, &l.length, &feed)) {
        if (!l.length) continue;
        const bool commented = l.StartsWith("REM ");
        if (!lan && !commented) SetupTextPuts(out, "REM ");
        if (lan && commented && user.wasDialUp) {
            l.text += 4;
            l.length -= 4;
        }
        SetupTextAdd(out, l.text, l.length);
        SetupTextAdd(out, "\r\n", 2);
    }
}

void AddConfigBlock(SetupText* out, const char* dir, bool lan, const UserDrivers& user) {
    SetupTextPrintf(out, "%s\r\n", kStartMarker);
    if (SetupDosMajor() > 5) SetupTextPuts(out, "[common]\r\n");
    if (lan) {
        SetupTextPrintf(out, "DEVICE=%s\\NTSDOS\\BIN\\PROTMAN.DOS /I:%s\\NTSDOS\\\r\n", dir, dir);
        SetupTextPrintf(out, "%s\r\n%s\r\n", kLanRem1, kLanRem2);
        // The driver the user named here last time stays in its place.
        if (user.lines.size)
            AddUserDrivers(out, user, lan);
        else
            SetupTextPrintf(out, "REM DEVICE=%s\\NTSDOS\\BIN\\%s\r\n", dir, kLanDriver);
    } else {
        SetupTextPrintf(out, "DEVICE=%s\\NTSDOS\\BIN\\PROTMAN.DOS /I:%s\\NTSDOS\r\n", dir, dir);
        SetupTextPrintf(out, "DEVICE=%s\\NTSDOS\\BIN\\ZODAVA.EXE\r\n", dir);
        AddUserDrivers(out, user, lan);
    }
    SetupTextPrintf(out, "DEVICE=%s\\NTSDOS\\BIN\\DARAR.URI\r\n", dir);
    SetupTextPrintf(out, "%s\r\n\x1A", kEndMarker);
}

void AddAutoexecBlock(SetupText* out, const char* dir) {
    SetupTextPrintf(out, "%s\r\n", kStartMarker);
    SetupTextPrintf(out, "SET MVU_INI=%s\\DATA\\MICROVU.INI\r\n", dir);
    SetupTextPrintf(out, "SET LW_INI=%s\\DATA\\NIMBRO.INI\r\n", dir);
    SetupTextPrintf(out, "SET PATH=%s;%s\\NTSDOS\\BIN;%%PATH%%;\r\n", dir, dir);
    SetupTextPuts(out, "SET SOCKET=0\r\n");
    SetupTextPrintf(out, "%s\\NTSDOS\\BIN\\NETBIND\r\n", dir);
    SetupTextPrintf(out, "%s\r\n\x1A", kEndMarker);
}

// CONFIG.SYS anew from its old text: our block and our lines go, a menu's
// "[common]" that only headed an earlier driver line goes with it.
void RewriteConfig(const SetupText& old, SetupText* out, UserDrivers* user) {
    Blocks blocks{&old};
    bool held = false;
    Line heldLine{};
    uint32_t at = 0, lineAt = 0;
    Line l;
    int feed;
    for (; lineAt = at, SetupNextLine(&old, &at, &l.text, &l.length, &feed);) {
        if (blocks.Inside(lineAt, l)) {
            if (UserDriverLine(l)) {
                SetupTextAdd(&user->lines, l.text, l.length);
                SetupTextAdd(&user->lines, "\n", 1);
            }
            const char* dir;
            uint32_t dirLength;
            Line rest;
            if (DriverLine(l, "DEVICE=", &dir, &dirLength, &rest) && rest.Is("ZODAVA.EXE"))
                user->wasDialUp = true;
            continue;
        }
        const bool ours = OurConfigLine(l);
        if (held) {
            held = false;
            if (ours) continue;
            AddLine(out, heldLine);
        }
        if (ours) continue;
        if (feed && l.EndsWith("[common]")) {
            held = true;
            heldLine = l;
            continue;
        }
        AddLine(out, l);
    }
}

void RewriteAutoexec(const SetupText& old, SetupText* out) {
    Blocks blocks{&old};
    uint32_t at = 0, lineAt = 0;
    Line l;
    int feed;
    for (; lineAt = at, SetupNextLine(&old, &at, &l.text, &l.length, &feed);) {
        if (blocks.Inside(lineAt, l) || OurAutoexecLine(l)) continue;
        AddLine(out, l);
    }
}

void AskBootDiskette(char drive) {
    if (drive != 'A' && drive != 'B') return;
    char shell[16], text[128];
    SetupFormat(shell, sizeof shell, "%c:\\COMMAND.COM", drive);
    SetupFormat(text, sizeof text, kBootDisk, drive);
    while (!SetupFileExists(shell)) SetupMessage(text, kSetupTitle, VU_MB_OK | VU_MB_INFORMATION);
}

enum Outcome { kFailed, kCreated, kUpdated };

// Writes one start-up file: created whole (fresh) when missing, else backed
// up to its NQ0 name and rewritten from the backup by build.
Outcome WriteStartupFile(const char* path, const char* backup, const SetupText& fresh,
                         void (*build)(const SetupText& old, SetupText* out, const void* arg),
                         const void* arg) {
    // A run stopped half way through a replacement is put right first.
    SetupRecoverWhole(path, kSetupFileLetters);
    SetupRecoverWhole(backup, kSetupBackupLetters);
    SetupText raw;
    uint32_t err = SetupReadBytes(path, &raw);
    if (err == VUERR_FILE_NOT_FOUND) {
        err = fresh.ok ? SetupReplaceWhole(path, kSetupFileLetters, fresh.data, fresh.size)
                       : VUERR_NO_MEMORY;
        return err ? kFailed : kCreated;
    }
    if (err) return kFailed;
    Outcome result = kFailed;
    SetupText old, out;
    SetupTextInit(&old);
    SetupTextInit(&out);
    if (SetupReplaceWhole(backup, kSetupBackupLetters, raw.data, raw.size) == 0 &&
        SetupReadText(backup, &old) == 0) {
        build(old, &out, arg);
        if (out.ok && SetupReplaceWhole(path, kSetupFileLetters, out.data, out.size) == 0)
            result = kUpdated;
    }
    SetupTextFree(&raw);
    SetupTextFree(&old);
    SetupTextFree(&out);
    return result;
}

struct ConfigArg {
    const char* dir;
    bool lan;
};

void BuildConfig(const SetupText& old, SetupText* out, const void* arg) {
    const ConfigArg* a = (const ConfigArg*)arg;
    UserDrivers user{};
    SetupTextInit(&user.lines);
    RewriteConfig(old, out, &user);
    AddConfigBlock(out, a->dir, a->lan, user);
    if (!user.lines.ok) out->ok = 0;
    SetupTextFree(&user.lines);
}

void BuildAutoexec(const SetupText& old, SetupText* out, const void* arg) {
    RewriteAutoexec(old, out);
    AddAutoexecBlock(out, (const char*)arg);
}

}  // namespace

int SetupFindFontDriver(char* dir) {
    char drives[2] = {SetupBootDrive(), 0};
    if (drives[0] < 'C') drives[1] = 'C';
    for (char drive : drives) {
        if (!drive) break;
        char pattern[8];
        SetupFormat(pattern, sizeof pattern, "%c:\\*.*", drive);
        uint8_t buffer[VU_FINDREC_MIN_SIZE] = {};
        FindRec* rec = (FindRec*)buffer;
        uint32_t search = 0xFFFFFFFFu, count = 1;
        if (VuFindFirst(pattern, &search, 0x37, rec, sizeof buffer, &count, 1)) continue;
        int found = 0;
        do {
            if (!strcmp(rec->name, ".") || !strcmp(rec->name, "..")) continue;
            char path[64];
            if (!SetupFormat(path, sizeof path, "%c:\\%s\\$DBCS.SYS", drive, rec->name)) continue;
            if (SetupFileExists(path)) {
                SetupFormat(dir, kSetupFontDirSize, "%c:\\%s", drive, rec->name);
                found = 1;
                break;
            }
        } while (VuFindNext(search, rec, sizeof buffer, &count) == 0 && count);
        VuFindClose(search);
        if (found) return 1;
    }
    return 0;
}

int SetupWriteStartupFiles(SetupState* s, SetupPaths* p) {
    // The directory goes into driver and command lines as it is.
    if (!SetupPathIsSafe(p->targetDir)) return 0;
    const char* dir = p->targetDir;
    const char boot = SetupBootDrive();
    const bool lan = strcmp(s->connection, kSetupDialUp) != 0;
    const bool reconfigure = s->mode == SETUP_MODE_RECONFIGURE;
    bool configUpdated = false, autoexecUpdated = false;

    if (!reconfigure || s->connectionChanged) {
        char path[16], backup[16];
        SetupFormat(path, sizeof path, "%c:\\config.sys", boot);
        SetupFormat(backup, sizeof backup, "%c:\\config.nq0", boot);
        AskBootDiskette(boot);
        SetupText fresh;
        SetupTextInit(&fresh);
        char font[kSetupFontDirSize];
        if (SetupFindFontDriver(font)) SetupTextPrintf(&fresh, "DEVICE=%s\\$DBCS.SYS\r\n", font);
        UserDrivers none{};
        SetupTextInit(&none.lines);
        AddConfigBlock(&fresh, dir, lan, none);
        ConfigArg arg = {dir, lan};
        const Outcome o = WriteStartupFile(path, backup, fresh, BuildConfig, &arg);
        SetupTextFree(&fresh);
        if (o == kFailed) return 0;
        configUpdated = o == kUpdated;
    }
    if (!reconfigure) {
        char path[16], backup[16];
        SetupFormat(path, sizeof path, "%c:\\autoexec.bat", boot);
        SetupFormat(backup, sizeof backup, "%c:\\autoexec.nq0", boot);
        AskBootDiskette(boot);
        SetupText fresh;
        SetupTextInit(&fresh);
        AddAutoexecBlock(&fresh, dir);
        const Outcome o = WriteStartupFile(path, backup, fresh, BuildAutoexec, dir);
        SetupTextFree(&fresh);
        if (o == kFailed) return 0;
        autoexecUpdated = o == kUpdated;
    }
    if (!configUpdated && !autoexecUpdated) return 1;
    if (boot == p->sourceDir[0]) SetupAskDiskette(p->numDisks, 0);
    char text[400];
    if (configUpdated && autoexecUpdated)
        SetupFormat(text, sizeof text, kBoth, boot, boot, boot, boot);
    else if (configUpdated)
        SetupFormat(text, sizeof text, kConfigOnly, boot, boot);
    else
        SetupFormat(text, sizeof text, kAutoexecOnly, boot, boot);
    SetupMessage(text, kSetupTitle, VU_MB_OK | VU_MB_INFORMATION);
    return 1;
}
