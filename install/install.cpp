// The installer: checks, the installation type, and the start of the
// diskette's batch file with the environment the setup program reads.
#include "install.h"

#include <stdio.h>
#include <string.h>

#include <pc/dosrt.h>
#include <pc/pc.h>

namespace {

// "Nimbro インストール"
const char kTitle[] =
    "Nimbro \x83"
    "C\x83\x93\x83X\x83g\x81[\x83\x8B";
// "INSTALL [ディレクトリー名]\n\n  ディレクトリー名  インストール先のディレクトリー名を指定します。\n"
const char kUsage[] =
    "INSTALL [\x83"
    "f\x83"
    "B\x83\x8C\x83N\x83g\x83\x8A\x81[\x96\xBC]\n\n  \x83"
    "f\x83"
    "B\x83\x8C\x83N\x83g\x83\x8A\x81[\x96\xBC  \x83"
    "C\x83\x93\x83X\x83g\x81[\x83\x8B\x90\xE6\x82\xCC\x83"
    "f\x83"
    "B\x83\x8C\x83N\x83g\x83\x8A\x81[\x96\xBC\x82\xF0\x8Ew\x92\xE8\x82\xB5\x82\xDC\x82\xB7\x81"
    "B\n";
// "Nimbro は C:\NIMBRO にインストールされます。よろしいですか。 (Y/N)"
const char kAskDefault[] =
    "Nimbro \x82\xCD C:\\NIMBRO \x82\xC9\x83"
    "C\x83\x93\x83X\x83g\x81[\x83\x8B\x82\xB3\x82\xEA\x82\xDC\x82\xB7\x81"
    "B\x82\xE6\x82\xEB\x82\xB5\x82\xA2\x82\xC5\x82\xB7\x82\xA9\x81"
    "B (Y/N)";
// "インストールの準備をしています。しばらくお待ち下さい。\n"
const char kPreparing[] =
    "\x83"
    "C\x83\x93\x83X\x83g\x81["
    "\x83\x8B\x82\xCC\x8F\x80\x94\xF5\x82\xF0\x82\xB5\x82\xC4\x82\xA2\x82\xDC\x82\xB7\x81"
    "B\x82\xB5\x82\xCE\x82\xE7\x82\xAD\x82\xA8\x91\xD2\x82\xBF\x89\xBA\x82\xB3\x82\xA2\x81"
    "B\n";
// "Nimbro for DOS インストールの実行には、%dKB 以上の空きメモリーが必要です。\n"
const char kNoMemory[] =
    "Nimbro for DOS \x83"
    "C\x83\x93\x83X\x83g\x81[\x83\x8B\x82\xCC\x8E\xC0\x8Ds\x82\xC9\x82\xCD\x81"
    "A%dKB "
    "\x88\xC8\x8F\xE3\x82\xCC\x8B\xF3\x82\xAB\x83\x81\x83\x82\x83\x8A\x81["
    "\x82\xAA\x95K\x97v\x82\xC5\x82\xB7\x81"
    "B\n";
// "全角文字を含まないパス名を指定してください。\n"
const char kWideChars[] =
    "\x91S\x8Ap\x95\xB6\x8E\x9A\x82\xF0\x8A\xDC\x82\xDC\x82\xC8\x82\xA2\x83p\x83X\x96\xBC\x82\xF0"
    "\x8Ew\x92\xE8\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2\x81"
    "B\n";
// "ディレクトリー名が長すぎます。ドライブ名を含めて%d文字以内で指定してください。\n"
const char kTooLong[] =
    "\x83"
    "f\x83"
    "B\x83\x8C\x83N\x83g\x83\x8A\x81[\x96\xBC\x82\xAA\x92\xB7\x82\xB7\x82\xAC\x82\xDC\x82\xB7\x81"
    "B\x83h\x83\x89\x83"
    "C\x83u\x96\xBC\x82\xF0\x8A\xDC\x82\xDF\x82\xC4%"
    "d\x95\xB6\x8E\x9A\x88\xC8\x93\xE0\x82\xC5\x8Ew\x92\xE8\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3"
    "\x82\xA2\x81"
    "B\n";
// "ドライブ名を含む、完全なパス名を指定してください。\n"
const char kIncomplete[] =
    "\x83h\x83\x89\x83"
    "C\x83u\x96\xBC\x82\xF0\x8A\xDC\x82\xDE\x81"
    "A\x8A\xAE\x91S\x82\xC8\x83p\x83X\x96\xBC\x82\xF0\x8Ew\x92\xE8\x82\xB5\x82\xC4\x82\xAD\x82\xBE"
    "\x82\xB3\x82\xA2\x81"
    "B\n";
// "パス名に使用できない文字が含まれています。\n"
const char kBadChars[] =
    "\x83p\x83X\x96\xBC\x82\xC9\x8Eg\x97p\x82\xC5\x82\xAB\x82\xC8\x82\xA2\x95\xB6\x8E\x9A\x82\xAA"
    "\x8A\xDC\x82\xDC\x82\xEA\x82\xC4\x82\xA2\x82\xDC\x82\xB7\x81"
    "B\n";
// "ルート・ディレクトリーにはインストールできません。\n"
const char kRoot[] =
    "\x83\x8B\x81[\x83g\x81"
    "E\x83"
    "f\x83"
    "B\x83\x8C\x83N\x83g\x83\x8A\x81[\x82\xC9\x82\xCD\x83"
    "C\x83\x93\x83X\x83g\x81[\x83\x8B\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\x81"
    "B\n";
// "指定されたディレクトリーと同名のファイルが存在します。\nディレクトリーが作成できません。\n"
const char kFileExists[] =
    "\x8Ew\x92\xE8\x82\xB3\x82\xEA\x82\xBD\x83"
    "f\x83"
    "B\x83\x8C\x83N\x83g\x83\x8A\x81[\x82\xC6\x93\xAF\x96\xBC\x82\xCC\x83t\x83@\x83"
    "C\x83\x8B\x82\xAA\x91\xB6\x8D\xDD\x82\xB5\x82\xDC\x82\xB7\x81"
    "B\n\x83"
    "f\x83"
    "B\x83\x8C\x83N\x83g\x83\x8A\x81["
    "\x82\xAA\x8D\xEC\x90\xAC\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\x81"
    "B\n";
// "ドライブ %c: には新規インストールのための十分な空き容量が\nありません。"
const char kNoSpace[] =
    "\x83h\x83\x89\x83"
    "C\x83u %c: \x82\xC9\x82\xCD\x90V\x8BK\x83"
    "C\x83\x93\x83X\x83g\x81["
    "\x83\x8B\x82\xCC\x82\xBD\x82\xDF\x82\xCC\x8F\\\x95\xAA\x82\xC8\x8B\xF3\x82\xAB\x97"
    "e\x97\xCA\x82\xAA\n\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81"
    "B";
// "ディスクの空き容量が %1.1fMB 以上あることを\n確認して再びインストールを行ってください。\n"
const char kNoSpace2[] =
    "\x83"
    "f\x83"
    "B\x83X\x83N\x82\xCC\x8B\xF3\x82\xAB\x97"
    "e\x97\xCA\x82\xAA %1.1fMB \x88\xC8\x8F\xE3\x82\xA0\x82\xE9\x82\xB1\x82\xC6\x82\xF0\n\x8Am\x94"
    "F\x82\xB5\x82\xC4\x8D\xC4\x82\xD1\x83"
    "C\x83\x93\x83X\x83g\x81["
    "\x83\x8B\x82\xF0\x8Ds\x82\xC1\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2\x81"
    "B\n";
// "インストールを実行できません。ディレクトリー名を確認して下さい。\n"
const char kCannotRun[] =
    "\x83"
    "C\x83\x93\x83X\x83g\x81["
    "\x83\x8B\x82\xF0\x8E\xC0\x8Ds\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\x81"
    "B\x83"
    "f\x83"
    "B\x83\x8C\x83N\x83g\x83\x8A\x81[\x96\xBC\x82\xF0\x8Am\x94"
    "F\x82\xB5\x82\xC4\x89\xBA\x82\xB3\x82\xA2\x81"
    "B\n";
// "ディスケットからのインストール"
const char kSecond[] =
    "\x83"
    "f\x83"
    "B\x83X\x83P\x83"
    "b\x83g\x82\xA9\x82\xE7\x82\xCC\x83"
    "C\x83\x93\x83X\x83g\x81[\x83\x8B";

const char kDefaultTarget[] = "C:\\NIMBRO";

// Conventional memory the setup program needs besides the installer: 16,125
// paragraphs, asked for and given back at once.
const uint16_t kMemoryParagraphs = 16125;
const int kMemoryKB = 300;

int Dos(PcRegs& r) {
    r.eflags = PC_FLAG_IF;
    PcInt86Real(0x21, &r);
    return (r.eflags & PC_FLAG_CF) ? (r.ax ? r.ax : 1) : 0;
}

bool EnoughMemory() {
    PcRegs r = {};
    r.ah = 0x48;
    r.bx = kMemoryParagraphs;
    if (Dos(r)) return false;
    const uint16_t seg = r.ax;
    r = {};
    r.ah = 0x49;
    r.es = seg;
    Dos(r);
    return true;
}

// One key from the console, echoed (DOS function 01h).
int ReadKey() {
    PcRegs r = {};
    r.ah = 0x01;
    Dos(r);
    return r.al;
}

bool IsLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

bool HasLeadByte(const char* s) {
    for (; *s; s++)
        if (IsLeadByte((unsigned char)*s)) return true;
    return false;
}

// Characters no path may hold: blanks and wildcards, and what DOS names
// cannot hold and the command processor would take as a separator, an
// operator or a redirection on the batch file's command line.
bool HasBadCharacter(const char* s) {
    for (; *s; s++) {
        const unsigned char c = (unsigned char)*s;
        if (c < 0x20 || strchr(" *?|<>\"%+=;,[]/", c)) return true;
    }
    return false;
}

bool IsFile(const char* path) {
    const int a = dos_getattr(path);
    return a >= 0 && !(a & 0x10);
}

bool Join(char* out, size_t room, const char* dir, const char* name) {
    const int n = snprintf(out, room, "%s\\%s", dir, name);
    return n > 0 && (size_t)n < room;
}

// The type of an installation found in an existing directory.
char TypeOfDirectory(const char* dir) {
    char path[96];
    if (Join(path, sizeof path, dir, "INSTALL.INI") && IsFile(path)) return 'U';
    // The suite keeps its browser profile in DATA\.
    if (Join(path, sizeof path, dir, "DATA\\NIMBRO.INI") && IsFile(path)) return 'C';
    return 'N';
}

void Usage() { dos_printf("%s", kUsage); }

int Fail(const char* message) {
    dos_printf("%s", message);
    return 1;
}

// The refusal names the type's own minimum, rounded up to a tenth of a
// megabyte so that the amount it asks for always suffices.
int RefuseSpace(char drive, char type) {
    const uint32_t tenths = (InstallMinimumSpace(type) + 99999) / 100000;
    char amount[16];
    snprintf(amount, sizeof amount, "%u.%u", (unsigned)(tenths / 10), (unsigned)(tenths % 10));
    dos_printf(kNoSpace, drive);
    // The second text's figure is formatted here, once.
    char text[sizeof kNoSpace2 + 16];
    const char* mark = strstr(kNoSpace2, "%1.1f");
    snprintf(text, sizeof text, "%.*s%s%s", (int)(mark - kNoSpace2), kNoSpace2, amount, mark + 5);
    dos_printf("%s", text);
    return 1;
}

}  // namespace

uint32_t InstallMinimumSpace(char type) {
    switch (type) {
        case 'C': return 1536000;
        case 'U': return 2000000;
        default: return 4096000;
    }
}

const char* InstallCheckPath(char* target, char* type, int* create) {
    *create = 0;
    *type = 'N';
    if (!target[0]) return kIncomplete;
    if (HasBadCharacter(target)) return kBadChars;
    if (target[1] != ':' || target[2] != '\\') return kIncomplete;
    if (!target[3]) return kRoot;
    if (target[3] == '\\') return kIncomplete;
    size_t n = strlen(target);
    if (target[n - 1] == '\\') target[--n] = 0;
    const int a = dos_getattr(target);
    if (a < 0) {
        // Nothing there yet: a new installation, whatever another
        // installation elsewhere may be.
        *create = 1;
        return nullptr;
    }
    if (!(a & 0x10)) return kFileExists;
    *type = TypeOfDirectory(target);
    return nullptr;
}

void InstallMakeDirectories(const char* path) {
    char part[96];
    const size_t n = strlen(path);
    if (n >= sizeof part) return;
    // From after "X:\" on, each backslash ends one directory of the path.
    for (size_t i = 3; i <= n; i++) {
        if (path[i] != '\\' && path[i] != 0) continue;
        memcpy(part, path, i);
        part[i] = 0;
        if (dos_getattr(part) >= 0) continue;
        if (dos_mkdir(part) != 0) return;
    }
}

uint32_t InstallFreeSpace(const char* path) {
    char letter = path[0];
    if (letter >= 'a' && letter <= 'z') letter = (char)(letter - 32);
    if (letter < 'A' || letter > 'Z') return 0;
    PcRegs r = {};
    r.ah = 0x36;
    r.dl = (uint8_t)(letter - 'A' + 1);
    Dos(r);
    if (r.ax == 0xFFFF) return 0;
    const uint64_t bytes = (uint64_t)r.bx * r.ax * r.cx;
    return bytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)bytes;
}

int InstallRun(int argc, char** argv) {
    dos_printf("\n%s\n%s\n", kTitle, kSecond);

    // The command line: nothing, a directory, or a directory and "/iv".
    bool iv = false;
    if (argc == 3) {
        char sw[8] = {};
        const size_t n = strlen(argv[2]);
        for (size_t i = 0; i < n && i < sizeof sw - 1; i++)
            sw[i] = (argv[2][i] >= 'A' && argv[2][i] <= 'Z') ? (char)(argv[2][i] + 32) : argv[2][i];
        if (n >= sizeof sw || strcmp(sw, "/iv") != 0) {
            Usage();
            return 1;
        }
        iv = true;
    } else if (argc > 3) {
        Usage();
        return 1;
    }
    char target[96];
    const bool given = argc >= 2;
    if (given) {
        if (strlen(argv[1]) >= sizeof target) {
            dos_printf(kTooLong, INSTALL_MAX_TARGET);
            return 1;
        }
        strcpy(target, argv[1]);
    } else {
        dos_printf("%s", kAskDefault);
        const int c = ReadKey();
        if (c != 'y' && c != 'Y') {
            dos_printf("\n");
            Usage();
            return argc;
        }
        strcpy(target, kDefaultTarget);
        dos_printf("\n");
    }
    dos_printf("%s", kPreparing);

    if (!EnoughMemory()) {
        dos_printf(kNoMemory, kMemoryKB);
        return 1;
    }
    if (given && HasLeadByte(target)) return Fail(kWideChars);
    if (strlen(target) > INSTALL_MAX_TARGET) {
        dos_printf(kTooLong, INSTALL_MAX_TARGET);
        return 1;
    }
    char type = 'N';
    int create = 0;
    if (const char* refused = InstallCheckPath(target, &type, &create)) return Fail(refused);

    // The space is looked at before anything is made on the drive.
    if (InstallFreeSpace(target) < InstallMinimumSpace(type)) return RefuseSpace(target[0], type);

    // The batch file lies beside the program.
    const char* self = argv[0] ? argv[0] : "";
    const char* name = nullptr;
    for (const char* p = strstr(self, "INSTALL.EXE"); p; p = strstr(p + 1, "INSTALL.EXE")) name = p;
    if (!name || name == self) return Fail(kCannotRun);
    char dir[96], batch[112];
    const size_t dirLen = (size_t)(name - self);
    if (dirLen >= sizeof dir) return Fail(kCannotRun);
    memcpy(dir, self, dirLen);
    dir[dirLen] = 0;
    snprintf(batch, sizeof batch, "%sINSTALL0.BAT", dir);
    if (dirLen > 0 && dir[dirLen - 1] == '\\') dir[dirLen - 1] = 0;

    // Nothing is made for an installation that cannot go on.
    if (!IsFile(batch)) return Fail(kCannotRun);
    if (create) InstallMakeDirectories(target);

    char var[128];
    if (type == 'N') {
        snprintf(var, sizeof var, "LW_INI=%s\\TEMP\\DATA\\NIMBRO.INI", target);
        dos_putenv(var);
    }
    snprintf(var, sizeof var, "MVU_INI=%s\\TEMP\\DATA\\MICROVU.INI", target);
    dos_putenv(var);

    char line[200];
    const int n = snprintf(line, sizeof line, "%s %s %c%c %s %c %s", batch, dir, target[0],
                           target[1], target, type, iv ? "iv" : "N");
    if (n <= 0 || (size_t)n >= sizeof line || dos_system(line) < 0) return Fail(kCannotRun);
    return 0;
}
