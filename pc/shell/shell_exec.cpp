// The command interpreter: internal commands, program runs, batch files and
// redirection, all through DOS calls as COMMAND.COM makes them.
#include <ctype.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "crt_local.h"
#include "internal.h"
#include "shell_parse.h"

namespace {

// Runs DOS command lines, whether they come from a caller, standard input or a batch file.
// ExecLine switches the standard handles for the line's redirections and Dispatch then runs an
// internal command or passes the name to External, which starts a program or a batch file. A batch
// file's lines come back through RunBatchLine to ExecLine, so the functions recurse. Batch holds
// the position and parameters of one running batch file and is a null pointer outside one, while
// g_sh holds what all levels share: echo state, exit code and nesting depth.
struct Batch {
    std::vector<std::string> lines;
    size_t next = 0;
    std::vector<std::string> params;  // %0 first
    int shift = 0;
    bool stop = false;
    bool chain = false;  // another batch file takes over when this one stops
    std::string chain_path, chain_name, chain_args;
};

struct Shell {
    bool echo = true;
    // Set when a program has run to its end. Internal commands and failed starts leave the earlier
    // value in place, so a later IF ERRORLEVEL still sees it.
    int errorlevel = 0;
    bool exit_requested = false;
    int depth = 0;
    bool not_run = false;  // the last program could not be started
};
Shell g_sh;

void Out(const std::string& s) { dos_fputs(s.c_str(), dos_stdout); }
// Flushes standard output first so that the message comes after the text printed before it.
// Messages go to standard error, which ApplyRedirs leaves alone, so "> file" does not swallow
// them.
void Err(const std::string& s) {
    dos_fflush(dos_stdout);
    dos_fputs(s.c_str(), dos_stderr);
    dos_fputs("\n", dos_stderr);
}

std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// The result is cut at 511 characters; text that may be longer has to be joined as strings
// instead.
std::string Format(const char* fmt, ...) {
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    return buf;
}

bool IsDir(const std::string& path) {
    int a = dos_getattr(path.c_str());
    return a >= 0 && (a & DOS_A_SUBDIR);
}

bool HasWild(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

// "C:\DIR\*.TXT" -> "C:\DIR\"
std::string DirPart(const std::string& path) {
    size_t k = ShellLastSep(path);
    return k == std::string::npos ? "" : path.substr(0, k + 1);
}

// An empty directory gives the bare name, which means the current directory; FindProgram relies on
// this for its first entry. It is tested first because size() - 1 would wrap around for an empty
// string.
std::string Join(const std::string& dir, const std::string& name) {
    if (dir.empty() || (ShellLastSep(dir) == dir.size() - 1)) return dir + name;
    return dir + "\\" + name;
}

// Function 47h gives the path without drive and leading backslash, so both are added here: drive 3
// with "DOS" becomes "C:\DOS", and the root, an empty path, becomes "C:\". An empty result means
// that DOS refused the drive, which CmdCd reports.
std::string DriveCwd(int drive) {  // drive 1 = A:
    char dir[80] = {};
    PcRegs r{};
    r.ah = 0x47;
    r.dl = (uint8_t)drive;
    r.esi = CrtFlat(dir);
    if (!CrtDos(r)) return "";
    dir[sizeof dir - 1] = 0;
    return Format("%c:\\%s", 'A' + drive - 1, dir);
}

std::string Prompt() { return DriveCwd(dos_getdrive()) + ">"; }

// Matching names of a search pattern, with the pattern's directory in front.
std::vector<std::string> Matches(const std::string& pattern) {
    // The whole list is gathered before the caller acts on it, so deleting, renaming or creating
    // files cannot disturb a search still under way.
    std::vector<std::string> out;
    dos_find_t f{};
    std::string dir = DirPart(pattern);
    for (int rc = dos_findfirst(pattern.c_str(), 0, &f); rc == 0; rc = dos_findnext(&f)) {
        // A DOS name has at most 8 + 1 + 3 = 12 characters, so this ends the string without
        // cutting a valid name.
        f.name[12] = 0;
        if (f.attrib & (DOS_A_SUBDIR | DOS_A_VOLID)) continue;
        out.push_back(dir + f.name);
    }
    return out;
}

// Text after an internal command's name: the one delimiter is dropped.
std::string Args(const std::string& rest) {
    // Just one character goes, so "DEL,A.TXT" leaves "A.TXT", but further blanks stay; callers
    // that mind them trim the result or split it into words.
    if (!rest.empty() && strchr(" \t,;=", rest[0])) return rest.substr(1);
    return rest;
}

// ---------------------------------------------------------------- redirection

struct Redirected {
    // -1 means that the handle was not switched, and RestoreRedirs then leaves it alone.
    int saved_in = -1, saved_out = -1;
};

// Can fail after standard input is already switched, when the output file cannot be opened. The
// caller must therefore call RestoreRedirs whatever the result.
bool ApplyRedirs(const ShellRedirs& rd, Redirected* s) {
    // Text still buffered belongs to the old handles and has to leave before they are switched.
    dos_fflush(nullptr);
    if (!rd.in.empty()) {
        int fd = dos_open(rd.in.c_str(), DOS_O_RDONLY);
        if (fd < 0) {
            Err("File not found");
            return false;
        }
        // The duplicate keeps the old input open while handle 0 is replaced. After dup2 the file
        // is reachable through handle 0, so its first handle can be closed.
        s->saved_in = dos_dup(0);
        dos_dup2(fd, 0);
        dos_close(fd);
        // Characters read ahead from the old input would otherwise be served before the file's
        // own.
        CrtDropBuffers(dos_stdin);
    }
    if (!rd.out.empty()) {
        // Appending opens the file without emptying it, and the seek below moves to its end; a
        // plain ">" creates it anew.
        int fd = rd.append ? dos_open(rd.out.c_str(), DOS_O_WRONLY | DOS_O_CREAT)
                           : dos_creat(rd.out.c_str(), 0);
        if (fd < 0) {
            Err("File creation error");
            return false;
        }
        if (rd.append) dos_lseek(fd, 0, DOS_SEEK_END);
        s->saved_out = dos_dup(1);
        dos_dup2(fd, 1);
        dos_close(fd);
    }
    return true;
}

void RestoreRedirs(Redirected* s) {
    // The command's buffered output must reach the redirected file before handle 1 points back to
    // the old output.
    dos_fflush(nullptr);
    if (s->saved_out >= 0) {
        dos_dup2(s->saved_out, 1);
        dos_close(s->saved_out);
    }
    if (s->saved_in >= 0) {
        dos_dup2(s->saved_in, 0);
        dos_close(s->saved_in);
        CrtDropBuffers(dos_stdin);
    }
    *s = Redirected{};
}

// ---------------------------------------------------------------- programs

void Dispatch(const std::string& cmd, Batch* b);
// Declared early because the calls form a ring: Dispatch, External, RunBatch, RunBatchLine,
// ExecLine and Dispatch again.
void RunBatch(const std::string& path, const std::string& name, const std::string& args);

// 0 not found, 1 a program, 2 a batch file.
int FindProgram(const std::string& name, std::string* found) {
    if (name.empty() || HasWild(name)) return 0;
    size_t base = ShellLastSep(name);
    bool has_dir = base != std::string::npos;
    // The dot is looked for after the last separator, so the directory in "C:\V1.0\TOOL" does not
    // count as an extension and TOOL still gets the three tried in turn.
    bool has_ext = name.find('.', base == std::string::npos ? 0 : base + 1) != std::string::npos;
    // The empty entry is the current directory, searched before those of PATH. A name with a
    // directory of its own is looked for there alone.
    std::vector<std::string> dirs{""};
    if (!has_dir) {
        const char* path = dos_getenv("PATH");
        std::string p = path ? path : "";
        size_t start = 0;
        while (start <= p.size()) {
            size_t semi = p.find(';', start);
            std::string d = ShellTrim(
                p.substr(start, semi == std::string::npos ? std::string::npos : semi - start));
            if (!d.empty()) dirs.push_back(d);
            if (semi == std::string::npos) break;
            start = semi + 1;
        }
    }
    static const char* const kExts[] = {".COM", ".EXE", ".BAT"};
    // Directories are the outer loop, so TOOL.BAT in the current directory wins over TOOL.COM
    // further along PATH; within one directory the order is .COM, .EXE, .BAT.
    for (const auto& d : dirs) {
        for (int e = 0; e < (has_ext ? 1 : 3); e++) {
            std::string cand = Join(d, name) + (has_ext ? "" : kExts[e]);
            int a = dos_getattr(cand.c_str());
            if (a < 0 || (a & (DOS_A_SUBDIR | DOS_A_VOLID))) continue;
            std::string up = ShellUpper(cand);
            size_t n = up.size();
            // Guards the substr below: for a file such as "A.B", n - 4 would wrap around and
            // substr would throw.
            if (n < 4) return 0;
            std::string ext = up.substr(n - 4);
            if (ext == ".BAT") {
                *found = cand;
                return 2;
            }
            if (ext == ".COM" || ext == ".EXE") {
                *found = cand;
                return 1;
            }
            // The first existing file of that name settles the search, even if a later PATH
            // directory holds one that could run.
            return 0;  // not a program file
        }
    }
    return 0;
}

void External(const ShellCommand& c, Batch* b, bool call) {
    std::string found;
    int kind = FindProgram(c.name, &found);
    g_sh.not_run = kind == 0;
    if (kind == 0) {
        Err("Bad command or file name");
        return;
    }
    if (kind == 2) {
        // Without CALL a batch file replaces the one that names it. The request is only noted
        // here; RunBatch takes it up once the current file has stopped, so control does not come
        // back and the nesting does not grow. With CALL, or outside a batch file, it runs nested
        // below.
        if (b && !call) {
            b->chain = true;
            b->chain_path = found;
            b->chain_name = c.name;
            b->chain_args = c.rest;
            b->stop = true;
            return;
        }
        RunBatch(found, c.name, c.rest);
        return;
    }
    // The command tail area of a DOS program has 128 bytes, of which the length byte and the
    // closing carriage return take two, leaving 126 for text.
    if (c.rest.size() > 126) {
        Err("Command line too long");
        g_sh.not_run = true;
        return;
    }
    int rc = dos_spawn(found.c_str(), c.rest.c_str());
    // A negative result means the program did not start, with the DOS error in dos_doserrno;
    // otherwise the result is its exit code.
    if (rc < 0) {
        g_sh.not_run = true;
        switch (dos_doserrno) {
            case 8: Err("Insufficient memory"); break;
            case 11: {
                const std::string why = PcExecRefusal();
                Err("Bad format of " + found + (why.empty() ? "" : ": " + why));
                break;
            }
            case 2:
            case 3: Err("Bad command or file name"); break;
            default: Err(Format("Cannot run %s (error %d)", found.c_str(), dos_doserrno)); break;
        }
        return;
    }
    g_sh.errorlevel = rc;
}

// ---------------------------------------------------------------- internal commands

void CmdEcho(const std::string& rest) {
    // Nothing but blanks after ECHO asks for the state, so it prints no empty line.
    if (rest.empty() || (strchr(" \t", rest[0]) && ShellTrim(rest).empty())) {
        Out(g_sh.echo ? "ECHO is on\n" : "ECHO is off\n");
        return;
    }
    // One delimiter is dropped and the rest kept as typed: a rest of "." prints an empty line, and
    // two blanks before a word print one.
    std::string text = strchr(" \t.,;=:/[]+\\", rest[0]) ? rest.substr(1) : rest;
    // ON and OFF count only after a blank or tab; a rest of ".ON" prints the word ON.
    if (strchr(" \t", rest[0])) {
        std::string u = ShellUpper(ShellTrim(text));
        if (u == "ON" || u == "OFF") {
            g_sh.echo = u == "ON";
            return;
        }
    }
    Out(text + "\n");
}

void CmdSet(const std::string& rest) {
    std::string a = rest;
    size_t i = 0;
    while (i < a.size() && (a[i] == ' ' || a[i] == '\t')) i++;
    a = a.substr(i);
    if (a.empty()) {
        dos_getenv("");  // makes the program's copy of the environment
        for (char** e = dos_environ; e && *e; e++) Out(std::string(*e) + "\n");
        return;
    }
    // The first "=" divides name and value, so "a=b=c" sets A to "b=c". The name is put in
    // capitals, the value keeps its case, and a line without "=" or without a name is refused.
    size_t eq = a.find('=');
    if (eq == std::string::npos || eq == 0) {
        Err("Syntax error");
        return;
    }
    std::string s = ShellUpper(a.substr(0, eq)) + "=" + a.substr(eq + 1);
    if (dos_putenv(s.c_str()) < 0) Err("Out of environment space");
}

void CmdPath(const std::string& rest) {
    std::string a = ShellTrim(Args(rest));
    if (a.empty()) {
        const char* p = dos_getenv("PATH");
        Out(p ? std::string("PATH=") + p + "\n" : "No Path\n");
        return;
    }
    // For "PATH ;" Args has dropped the blank and the semicolon is left. It empties the path,
    // after which FindProgram looks in the current directory alone.
    if (a == ";")
        dos_putenv("PATH=");
    else
        dos_setenv("PATH", ShellUpper(a).c_str(), 1);
}

void CmdCd(const std::string& rest) {
    std::string a = ShellTrim(Args(rest));
    if (a.empty()) {
        Out(DriveCwd(dos_getdrive()) + "\n");
        return;
    }
    // "CD D:" shows the current directory of drive D, number 'D' - 'A' + 1 = 4, and changes
    // nothing.
    if (a.size() == 2 && isalpha((unsigned char)a[0]) && a[1] == ':') {
        std::string cwd = DriveCwd(toupper((unsigned char)a[0]) - 'A' + 1);
        if (cwd.empty())
            Err("Invalid drive");
        else
            Out(cwd + "\n");
        return;
    }
    if (dos_chdir(a.c_str()) < 0) Err("Invalid directory");
}

void CmdMd(const std::string& rest) {
    std::string a = ShellTrim(Args(rest));
    if (a.empty())
        Err("Required parameter missing");
    else if (dos_mkdir(a.c_str()) < 0)
        Err("Unable to create directory");
}

void CmdRd(const std::string& rest) {
    std::string a = ShellTrim(Args(rest));
    if (a.empty())
        Err("Required parameter missing");
    else if (dos_rmdir(a.c_str()) < 0)
        Err("Invalid path, not directory,\nor directory not empty");
}

void CmdType(const std::string& rest) {
    std::vector<std::string> w = ShellWords(Args(rest));
    if (w.empty()) {
        Err("Required parameter missing");
        return;
    }
    int fd = dos_open(w[0].c_str(), DOS_O_RDONLY);
    if (fd < 0) {
        Err("File not found - " + w[0]);
        return;
    }
    // The loop below writes straight to handle 1, past the stream's buffer, so text waiting there
    // must go first to keep the order.
    dos_fflush(dos_stdout);
    char buf[4096];
    for (;;) {
        int n = dos_read(fd, buf, sizeof buf);
        if (n <= 0) break;
        // 1Ah (Ctrl-Z) marks the end of a DOS text file: what stands before it is shown, and the
        // reading stops there.
        char* z = (char*)memchr(buf, 0x1A, (size_t)n);
        int m = z ? (int)(z - buf) : n;
        if (m > 0) dos_write(1, buf, (unsigned)m);
        if (z) break;
    }
    dos_close(fd);
}

// Copies one file, or with append adds it to the end of an existing target, which is how CmdCopy
// joins several sources. The source is opened first so that a missing one does not empty the
// target.
bool CopyOne(const std::string& src, const std::string& dst, bool append) {
    int in = dos_open(src.c_str(), DOS_O_RDONLY);
    if (in < 0) {
        Err("File not found - " + src);
        return false;
    }
    uint16_t date = 0, time = 0;
    bool have_time = dos_getftime(in, &date, &time) == 0;
    int out =
        append ? dos_open(dst.c_str(), DOS_O_WRONLY | DOS_O_CREAT) : dos_creat(dst.c_str(), 0);
    if (out < 0) {
        dos_close(in);
        Err(dos_doserrno == 5 ? "Access denied" : "File creation error");
        return false;
    }
    if (append) dos_lseek(out, 0, DOS_SEEK_END);
    // Static to keep 16 KB off the stack; calls to this function must therefore not overlap.
    static char buf[16384];
    bool ok = true;
    for (;;) {
        int n = dos_read(in, buf, sizeof buf);
        if (n < 0) {
            Err("Read error - " + src);
            ok = false;
            break;
        }
        if (n == 0) break;
        // DOS reports a full disk by writing fewer bytes than asked, so a short count is a failure
        // as well as a negative one.
        if (dos_write(out, buf, (unsigned)n) != n) {
            Err("Insufficient disk space");
            ok = false;
            break;
        }
    }
    // The copy gets the source's date after the last write, since writing would stamp the file
    // anew. An appended target is a new mixture and keeps the time of writing.
    if (ok && have_time && !append) dos_setftime(out, date, time);
    dos_close(out);
    dos_close(in);
    // A half-written copy is removed, but an append target stays, because it holds the sources
    // joined before.
    if (!ok && !append) dos_remove(dst.c_str());
    return ok;
}

// Compares the host paths without regard to case, so different DOS spellings that lead to one path
// match. If either name has no host path they count as different.
bool SameFile(const std::string& a, const std::string& b) {
    char ha[512], hb[512];
    if (PcDosHostPath(a.c_str(), ha, sizeof ha) || PcDosHostPath(b.c_str(), hb, sizeof hb))
        return false;
    return ShellUpper(ha) == ShellUpper(hb);
}

std::string BaseName(const std::string& path) {
    size_t k = ShellLastSep(path);
    return k == std::string::npos ? path : path.substr(k + 1);
}

void CmdCopy(const std::string& rest) {
    std::vector<std::string> words;
    for (auto& w : ShellWords(Args(rest)))
        if (w[0] != '/') words.push_back(w);
    if (words.empty()) {
        Err("Required parameter missing");
        return;
    }
    if (words.size() > 2) {
        Err("Too many parameters - " + words[2]);
        return;
    }
    // Sources "A+B+C" are joined into one target.
    std::vector<std::string> patterns;
    size_t start = 0;
    const std::string& s = words[0];
    while (true) {
        size_t plus = s.find('+', start);
        std::string p =
            s.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
        // A directory as source stands for all the files in it: "DIR" becomes "DIR\*.*".
        if (!p.empty()) patterns.push_back(IsDir(p) ? Join(p, "*.*") : p);
        if (plus == std::string::npos) break;
        start = plus + 1;
    }
    std::vector<std::string> sources;
    bool wild = patterns.size() > 1;
    for (auto& p : patterns) {
        if (HasWild(p)) wild = true;
        for (auto& m : Matches(p)) sources.push_back(m);
    }
    if (sources.empty()) {
        Err("File not found - " + words[0]);
        Out("        0 file(s) copied\n");
        return;
    }
    std::string dst = words.size() > 1 ? words[1] : "";
    // Without a second word the target is the current directory. The empty case must come first
    // because dst.size() - 1 would wrap around.
    bool into_dir = dst.empty() || ShellLastSep(dst) == dst.size() - 1 || IsDir(dst);
    bool templ = !into_dir && HasWild(dst);
    // Several sources with one plain file name as target are joined: the first creates the file
    // and the others are appended. "COPY A.TXT+B.TXT C.TXT" thus makes two CopyOne calls but
    // reports 1 file copied, as only k = 0 counts.
    bool join = !into_dir && !templ && (patterns.size() > 1 || sources.size() > 1);
    int copied = 0;
    for (size_t k = 0; k < sources.size(); k++) {
        const std::string& src = sources[k];
        std::string target;
        if (into_dir)
            target = Join(dst, BaseName(src));
        else if (templ)
            target = DirPart(dst) + ShellApplyWildcard(BaseName(dst), BaseName(src));
        else
            target = dst;
        if (wild) Out(src + "\n");
        // Must come before CopyOne, which empties the target on opening it and would destroy the
        // source.
        if (SameFile(src, target)) {
            Err("File cannot be copied onto itself");
            continue;
        }
        if (CopyOne(src, target, join && k > 0) && (!join || k == 0)) copied++;
    }
    Out(Format("%9d file(s) copied\n", copied));
}

void CmdDel(const std::string& rest) {
    std::vector<std::string> words;
    for (auto& w : ShellWords(Args(rest)))
        if (w[0] != '/') words.push_back(w);
    if (words.empty()) {
        Err("Required parameter missing");
        return;
    }
    for (auto w : words) {
        // "DEL DIR" deletes the files in DIR without asking. Matches leaves out subdirectories, so
        // those and the directory itself remain.
        if (IsDir(w)) w = Join(w, "*.*");
        std::vector<std::string> files = Matches(w);
        if (files.empty()) {
            Err("File not found");
            continue;
        }
        for (auto& f : files)
            if (dos_remove(f.c_str()) < 0) Err("Access denied - " + f);
    }
}

// REN old new: the new name has no directory (the file stays where it is);
// wildcards in either name work as in COPY (REN *.TXT *.BAK).
void CmdRen(const std::string& rest) {
    std::vector<std::string> words;
    for (auto& w : ShellWords(Args(rest)))
        if (w[0] != '/') words.push_back(w);
    if (words.size() < 2) {
        Err("Required parameter missing");
        return;
    }
    if (words.size() > 2) {
        Err("Too many parameters - " + words[2]);
        return;
    }
    const std::string& to = words[1];
    if (ShellLastSep(to) != std::string::npos) {
        Err("Invalid parameter - " + to);
        return;
    }
    std::vector<std::string> files = Matches(words[0]);
    if (files.empty()) {
        Err("File not found");
        return;
    }
    for (auto& f : files) {
        const std::string name = ShellApplyWildcard(to, BaseName(f));
        // A name that stays the same apart from case is passed over, as renaming it to itself
        // could only raise a false message.
        if (ShellUpper(name) == ShellUpper(BaseName(f))) continue;
        // The old directory is put in front of the new name; a bare name would mean the current
        // directory.
        if (dos_rename(f.c_str(), (DirPart(f) + name).c_str()) < 0)
            Err("Duplicate file name or file not found");
    }
}

// A device name (any extension) in a directory: CON, NUL, AUX, PRN, COM1-COM4,
// LPT1-LPT3.
bool IsDeviceName(const std::string& base) {
    // The extension is cut off first, so "NUL.TXT" is the device too.
    std::string b = ShellUpper(base.substr(0, base.find('.')));
    if (b == "CON" || b == "NUL" || b == "AUX" || b == "PRN") return true;
    if (b.size() == 4 && b.compare(0, 3, "COM") == 0) return b[3] >= '1' && b[3] <= '4';
    if (b.size() == 4 && b.compare(0, 3, "LPT") == 0) return b[3] >= '1' && b[3] <= '3';
    return false;
}

bool Exists(const std::string& name) {
    // Devices are in every directory, so "dir\NUL" (or CON, ...) exists
    // when the directory does.
    size_t k = ShellLastSep(name);
    std::string base = k == std::string::npos ? name : name.substr(k + 1);
    if (IsDeviceName(base)) {
        if (k == std::string::npos) return true;
        std::string dir = name.substr(0, k + 1);
        // The closing backslash goes before the attribute check, "C:\DIR\" becoming "C:\DIR", but
        // stays for the roots "\" and "C:\", where it is the directory itself.
        if (dir.size() > 1 && dir.back() == '\\' && dir[dir.size() - 2] != ':') dir.pop_back();
        return IsDir(dir);
    }
    dos_find_t f{};
    return dos_findfirst(name.c_str(), 0, &f) == 0;
}

void CmdIf(const std::string& rest, Batch* b) {
    ShellIf c;
    if (!ShellParseIf(Args(rest), &c)) {
        Err("Syntax error");
        return;
    }
    bool v = false;
    switch (c.kind) {
        // True for the given level and all above it, so a batch file has to test the highest level
        // first.
        case ShellIf::ERRORLEVEL: v = g_sh.errorlevel >= c.level; break;
        case ShellIf::EXIST: v = Exists(c.a); break;
        case ShellIf::EQUAL: v = c.a == c.b; break;
    }
    // The command goes to Dispatch and not ExecLine, since the line's redirections are already in
    // force. They cover the whole IF: in "IF EXIST A ECHO x > F" the file F is created even when A
    // is missing.
    if (v != c.negate) Dispatch(c.command, b);
}

void CmdGoto(const std::string& rest, Batch* b) {
    if (!b) return;
    std::vector<std::string> w = ShellWords(Args(rest));
    int at = w.empty() ? -1 : ShellFindLabel(b->lines, w[0]);
    // A missing label ends this batch file instead of running on with the next line.
    if (at < 0) {
        Err("Label not found");
        b->stop = true;
        return;
    }
    // RunBatch has already moved next past the GOTO line; overwriting it here makes the jump, to
    // the line after the label.
    b->next = (size_t)at + 1;
}

void CmdPause() {
    Out("Press any key to continue . . .");
    // The message has no newline, so it must be flushed to be seen before the wait. The key comes
    // from the BIOS, so redirected input cannot answer it.
    dos_fflush(dos_stdout);
    PcRegs r{};
    r.ah = 0x00;
    // Interrupts stay enabled during the wait, so that the keyboard can deliver the key.
    r.eflags = PC_FLAG_IF;
    PcInt86(0x16, &r);
    Out("\n");
}

void CmdCls() {
    PcRegs r{};
    r.ah = 0x0F;
    PcInt86(0x10, &r);
    // Setting the current video mode again clears the screen. Bit 7 must go, because in a mode
    // request it tells the BIOS to keep the picture: 83h becomes 03h.
    uint8_t mode = r.al & 0x7F;
    r = PcRegs{};
    r.ah = 0x00;
    r.al = mode;
    PcInt86(0x10, &r);
}

void CmdVer() {
    PcRegs r{};
    r.ah = 0x30;
    CrtDos(r);
    Out(Format("\nNimbro PC DOS version %d.%02d\n\n", r.al, r.ah));
}

// Takes a line whose redirections are already applied. IF and CALL come back here with the command
// they contain; b is null outside a batch file, where GOTO and SHIFT do nothing.
void Dispatch(const std::string& cmdline, Batch* b) {
    std::string line = ShellTrim(cmdline);
    if (line.empty() || g_sh.exit_requested) return;
    if (line.size() == 2 && isalpha((unsigned char)line[0]) && line[1] == ':') {
        if (dos_setdrive(toupper((unsigned char)line[0]) - 'A' + 1) < 0) Err("Invalid drive");
        return;
    }
    ShellCommand c = ShellSplitCommand(line);
    const std::string& n = c.name;
    if (n.empty()) {
        Err("Bad command or file name");
        return;
    }
    if (n == "REM") return;
    if (n == "ECHO") return CmdEcho(c.rest);
    if (n == "SET") return CmdSet(c.rest);
    if (n == "PATH") return CmdPath(c.rest);
    if (n == "CD" || n == "CHDIR") return CmdCd(c.rest);
    if (n == "MD" || n == "MKDIR") return CmdMd(c.rest);
    if (n == "RD" || n == "RMDIR") return CmdRd(c.rest);
    if (n == "TYPE") return CmdType(c.rest);
    if (n == "COPY") return CmdCopy(c.rest);
    if (n == "DEL" || n == "ERASE") return CmdDel(c.rest);
    if (n == "REN" || n == "RENAME") return CmdRen(c.rest);
    if (n == "IF") return CmdIf(c.rest, b);
    if (n == "GOTO") return CmdGoto(c.rest, b);
    if (n == "PAUSE") return CmdPause();
    if (n == "CLS") return CmdCls();
    if (n == "VER") return CmdVer();
    if (n == "SHIFT") {
        if (b) b->shift++;
        return;
    }
    if (n == "EXIT") {
        // The flag ends the outer batch files and the prompt loop as well; stop alone would end
        // just the current file.
        g_sh.exit_requested = true;
        if (b) b->stop = true;
        return;
    }
    if (n == "CALL") {
        std::string what = ShellTrim(Args(c.rest));
        if (what.empty()) return;
        ShellCommand cc = ShellSplitCommand(what);
        // CALL before an internal command changes nothing; for anything else the true below makes
        // a batch file run nested and return here.
        if (ShellIsInternal(cc.name)) return Dispatch(what, b);
        return External(cc, b, true);
    }
    External(c, b, false);
}

// Runs a line with its redirections.
void ExecLine(const std::string& line, Batch* b) {
    ShellCommand first = ShellSplitCommand(line);
    // Must precede the split, or "REM a > b" would create the file b.
    if (first.name == "REM") return;  // a remark may hold any character
    std::string cmd, error;
    ShellRedirs rd;
    if (!ShellSplitRedirs(line, &cmd, &rd, &error)) {
        Err(error);
        return;
    }
    Redirected saved;
    if (ApplyRedirs(rd, &saved)) Dispatch(cmd, b);
    // Also needed when ApplyRedirs failed, since input may already be switched; with nothing saved
    // it does little more than flush.
    RestoreRedirs(&saved);
    dos_fflush(nullptr);
}

// Reads the whole file into memory and closes it, so GOTO can jump by line index and the file is
// not held open while it runs.
bool LoadBatch(const std::string& path, Batch* b) {
    DOS_FILE* f = dos_fopen(path.c_str(), "r");
    if (!f) return false;
    b->lines.clear();
    std::string cur;
    bool any = false;
    for (int c; (c = dos_fgetc(f)) != DOS_EOF;) {
        any = true;
        if (c == '\n') {
            b->lines.push_back(cur);
            cur.clear();
            any = false;
        } else if (c != '\r') {
            cur += (char)c;
        }
    }
    // Keeps a last line that has no newline: "a\nb" gives two lines, and "a\n" gives one.
    if (any) b->lines.push_back(cur);
    dos_fclose(f);
    return true;
}

void RunBatchLine(const std::string& raw, Batch* b) {
    // Expansion comes before the checks, so a variable may supply the "@" or leave the line empty,
    // and the echoed line shows the values.
    std::string line = ShellExpand(raw, b->params, b->shift, [](const std::string& n) {
        return (const char*)dos_getenv(n.c_str());
    });
    std::string t = ShellTrim(line);
    if (t.empty() || t[0] == ':') return;
    bool quiet = false;
    if (t[0] == '@') {
        quiet = true;
        t = ShellTrim(t.substr(1));
        if (t.empty()) return;
    }
    if (g_sh.echo && !quiet) Out(Prompt() + t + "\n");
    ExecLine(t, b);
}

void RunBatch(const std::string& path, const std::string& name, const std::string& args) {
    // Each nested batch file takes a round of recursion on the stack, so a file that calls itself
    // is stopped at 32 levels. Chained files reuse this call and do not count.
    if (g_sh.depth >= 32) {
        Err("Batch files nested too deep");
        return;
    }
    Batch b;
    if (!LoadBatch(path, &b)) {
        Err("Batch file missing");
        return;
    }
    b.params.push_back(name);
    for (auto& w : ShellWords(args)) b.params.push_back(w);
    g_sh.depth++;
    for (;;) {
        // The index moves on before the line runs, so that a GOTO in the line can set it.
        while (!b.stop && b.next < b.lines.size() && !g_sh.exit_requested)
            RunBatchLine(b.lines[b.next++], &b);
        if (!b.chain || g_sh.exit_requested) break;
        // The next file is loaded into a fresh Batch because b still holds its path, name and
        // arguments. The assignment then also resets position, shift and the stop and chain flags.
        Batch n;
        if (!LoadBatch(b.chain_path, &n)) {
            Err("Batch file missing");
            break;
        }
        n.params.push_back(b.chain_name);
        for (auto& w : ShellWords(b.chain_args)) n.params.push_back(w);
        b = n;
    }
    g_sh.depth--;
    // ECHO OFF in a called file stays in force for its caller; echo comes back on when the
    // outermost batch file ends.
    if (g_sh.depth == 0) g_sh.echo = true;
}

}  // namespace

int PcShellRun(const char* command_line) {
    // Cleared for each line so that an earlier failed start does not turn this line's result into
    // 1.
    g_sh.not_run = false;
    if (command_line) ExecLine(command_line, nullptr);
    dos_fflush(nullptr);
    // A program that could not be started has no exit code; the caller
    // (nimbro-pc, COMMAND /C) must still see that the line failed.
    if (g_sh.not_run && !g_sh.errorlevel) return 1;
    return g_sh.errorlevel;
}

// The path also serves as %0. The result is the exit code of the last program that ran, so a
// missing batch file shows up as a message only.
int PcShellRunBatch(const char* path) {
    RunBatch(path, path, "");
    dos_fflush(nullptr);
    return g_sh.errorlevel;
}

int PcShellRunStdin(void) {
    // The prompt appears for a device such as the keyboard; lines read from a file run without it.
    bool device = dos_isatty(0);
    std::string line;
    while (!g_sh.exit_requested) {
        if (device) {
            Out("\n" + Prompt());
            dos_fflush(dos_stdout);
        }
        line.clear();
        int c;
        while ((c = dos_fgetc(dos_stdin)) != DOS_EOF && c != '\n')
            if (c != '\r') line += (char)c;
        // Input that ends without a newline still has its last line run; the check after ExecLine
        // then leaves the loop.
        if (c == DOS_EOF && line.empty()) break;
        ExecLine(line, nullptr);
        if (c == DOS_EOF) break;
    }
    dos_fflush(nullptr);
    return g_sh.errorlevel;
}
