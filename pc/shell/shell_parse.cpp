// Line handling of the command interpreter (no machine needed).
#include "shell_parse.h"

#include <ctype.h>
#include <stdlib.h>

#include <algorithm>
#include <string.h>

// These are the lead bytes of Shift-JIS two-byte characters. The second byte can equal an ASCII
// backslash, letter or |, so scanners must step over it: 0x83 0x5C is one character, not a path
// separator. Callers cast to unsigned char, since a signed char above 0x7F would be negative.
bool ShellIsLead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// Index of the last backslash or colon, or npos if there is none. "SUB\D.TXT" gives 3 and "C:NAME"
// gives 1, so the file name starts one past the result.
size_t ShellLastSep(const std::string& path) {
    size_t last = std::string::npos;
    for (size_t i = 0; i < path.size(); i++) {
        // A lead byte at the very end has no partner and is looked at as a plain character.
        if (ShellIsLead((unsigned char)path[i]) && i + 1 < path.size()) {
            i++;
            continue;
        }
        if (path[i] == '\\' || path[i] == ':') last = i;
    }
    return last;
}

// Changes ASCII letters only, whatever the locale. Command names, variable names and labels are
// all compared in this form.
std::string ShellUpper(std::string s) {
    for (size_t i = 0; i < s.size(); i++) {
        if (ShellIsLead((unsigned char)s[i])) {
            // A second byte from 0x61 to 0x7A looks like a small letter; changing it would turn
            // the character into another one.
            i++;
            continue;
        }
        if (s[i] >= 'a' && s[i] <= 'z') s[i] = (char)(s[i] - 'a' + 'A');
    }
    return s;
}

// Line ends are stripped from the right only, blanks and tabs from both sides. A string of nothing
// but blanks gives an empty one.
std::string ShellTrim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t')) a++;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r' || s[b - 1] == '\n'))
        b--;
    return s.substr(a, b - a);
}

// One pass from left to right: inserted text is not scanned again, so a percent sign inside a
// value stays as it is. params[0] is what %0 shows before any shift.
std::string ShellExpand(const std::string& line, const std::vector<std::string>& params, int shift,
                        const std::function<const char*(const std::string&)>& getenv) {
    std::string out;
    for (size_t i = 0; i < line.size(); i++) {
        char c = line[i];
        if (c != '%') {
            out += c;
            continue;
        }
        if (i + 1 >= line.size()) break;  // a percent sign at the end is dropped
        char n = line[i + 1];
        if (n == '%') {
            out += '%';
            i++;
            continue;
        }
        if (n >= '0' && n <= '9') {
            // With shift 1, %1 reads params[2]. Past the end nothing is inserted. Only one digit
            // counts, so %10 is %1 followed by a 0.
            size_t k = (size_t)(n - '0') + (size_t)shift;
            if (k < params.size()) out += params[k];
            i++;
            continue;
        }
        size_t close = line.find('%', i + 1);
        // Only the sign is dropped and the text after it is kept: "50% off" becomes "50 off".
        if (close == std::string::npos) continue;  // lone percent sign
        std::string name = ShellUpper(line.substr(i + 1, close - i - 1));
        if (!name.empty()) {
            const char* v = getenv(name);
            // An unset variable leaves nothing behind, not even its percent signs.
            if (v) out += v;
        }
        i = close;
    }
    return out;
}

// Starts at *i and leaves *i just past the name. Quotes let blanks and redirection signs into the
// name, and a pair around the whole of it is removed. Returns false for no name at all and for an
// empty pair of quotes.
static bool ReadFileName(const std::string& s, size_t* i, std::string* name) {
    while (*i < s.size() && (s[*i] == ' ' || s[*i] == '\t')) (*i)++;
    size_t start = *i;
    bool q = false;
    while (*i < s.size()) {
        char c = s[*i];
        if (c == '"')
            q = !q;
        else if (!q && (c == ' ' || c == '\t' || c == '<' || c == '>' || c == '|'))
            break;
        (*i)++;
    }
    *name = s.substr(start, *i - start);
    if (name->size() >= 2 && (*name)[0] == '"' && name->back() == '"')
        *name = name->substr(1, name->size() - 2);
    return !name->empty();
}

// Takes redirections out of the line wherever they stand and leaves the command text. If a
// direction is given twice the last one wins: "> A >> B" appends to B. On failure *error is set
// and *command is left alone, but *r may already hold names found earlier.
bool ShellSplitRedirs(const std::string& line, std::string* command, ShellRedirs* r,
                      std::string* error) {
    std::string cmd;
    bool q = false;
    *r = ShellRedirs{};
    for (size_t i = 0; i < line.size();) {
        char c = line[i];
        // Both bytes are copied together because the second can be 0x7C, which would otherwise
        // read as a pipe.
        if (ShellIsLead((unsigned char)c) && i + 1 < line.size()) {
            cmd += c;
            cmd += line[i + 1];
            i += 2;
            continue;
        }
        if (c == '"') {
            q = !q;
            cmd += c;
            i++;
            continue;
        }
        // Between quotes the signs are ordinary text, and the quotes themselves stay in the
        // command.
        if (q || (c != '<' && c != '>' && c != '|')) {
            cmd += c;
            i++;
            continue;
        }
        if (c == '|') {
            *error = "Pipes are not supported";
            return false;
        }
        bool append = false;
        i++;
        if (c == '>' && i < line.size() && line[i] == '>') {
            append = true;
            i++;
        }
        std::string name;
        if (!ReadFileName(line, &i, &name)) {
            *error = "Syntax error";
            return false;
        }
        if (c == '<') {
            r->in = name;
        } else {
            r->out = name;
            r->append = append;
        }
        // "PROG >NUL arg" reads as "PROG arg".
        while (!cmd.empty() && (cmd.back() == ' ' || cmd.back() == '\t')) cmd.pop_back();
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) i++;
        // One blank keeps the words on either side of the removed part apart. It isn't needed when
        // nothing came before or another redirection follows.
        if (!cmd.empty() && i < line.size() && line[i] != '<' && line[i] != '>') cmd += ' ';
    }
    // The blanks before a redirection belong to nobody.
    while (!cmd.empty() && (cmd.back() == ' ' || cmd.back() == '\t')) cmd.pop_back();
    *command = cmd;
    return true;
}

static const char* const kInternal[] = {
    "CALL", "CD",   "CHDIR",  "CLS",   "COPY",  "DEL",   "ECHO",  "ERASE",
    "EXIT", "GOTO", "IF",     "MD",    "MKDIR", "PATH",  "PAUSE", "RD",
    "REM",  "REN",  "RENAME", "RMDIR", "SET",   "SHIFT", "TYPE",  "VER",
};

// An exact comparison, so the name must already be in upper case.
bool ShellIsInternal(const std::string& n) {
    for (const char* k : kInternal)
        if (n == k) return true;
    return false;
}

// Tries the line as an internal command first, then as a program name. The rest keeps the
// character that ended the name: "CD.." gives CD and "..", and "C2.BAT x" gives C2.BAT and " x".
ShellCommand ShellSplitCommand(const std::string& line) {
    ShellCommand c;
    size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) i++;
    // An internal command's name is letters; it may be followed directly by
    // punctuation.
    size_t j = i;
    while (j < line.size() && isalpha((unsigned char)line[j])) j++;
    std::string word = ShellUpper(line.substr(i, j - i));
    // The letters must be a whole command name and end at the line's end or at one of these signs.
    // "ECHO." is therefore ECHO, while "ECHOX" goes on as a program name.
    if (!word.empty() && ShellIsInternal(word) &&
        (j == line.size() || strchr(" \t/=,;+.\\:\"[]", line[j]))) {
        c.name = word;
        c.rest = line.substr(j);
        return c;
    }
    // Start again from the first non-blank, since a program name may hold digits, dots and
    // backslashes that stopped the scan for letters.
    j = i;
    bool q = false;
    while (j < line.size()) {
        char ch = line[j];
        if (ch == '"')
            q = !q;
        else if (!q && strchr(" \t/=,;+", ch))
            break;
        j++;
    }
    c.name = ShellUpper(line.substr(i, j - i));
    // Quotes only guarded the blanks during the scan and are not part of the name.
    c.name.erase(std::remove(c.name.begin(), c.name.end(), '"'), c.name.end());
    c.rest = line.substr(j);
    return c;
}

// Separators in a row produce no empty words. A slash starts a new word and stays with it:
// "A.TXT/P/W" gives A.TXT, /P and /W. Quotes are kept, so the caller has to remove them.
std::vector<std::string> ShellWords(const std::string& args) {
    std::vector<std::string> words;
    std::string cur;
    bool q = false;
    auto flush = [&] {
        if (!cur.empty()) words.push_back(cur);
        cur.clear();
    };
    for (char c : args) {
        if (c == '"') {
            q = !q;
            cur += c;
        } else if (q) {
            cur += c;
        } else if (c == ' ' || c == '\t' || c == ',' || c == ';' || c == '=') {
            flush();
        } else if (c == '/') {
            flush();
            cur += c;
        } else {
            cur += c;
        }
    }
    // The last word has no separator behind it.
    flush();
    return words;
}

// Next blank-separated token of s from *i.
static std::string Token(const std::string& s, size_t* i) {
    while (*i < s.size() && (s[*i] == ' ' || s[*i] == '\t')) (*i)++;
    size_t start = *i;
    bool q = false;
    while (*i < s.size()) {
        char c = s[*i];
        if (c == '"')
            q = !q;
        else if (!q && (c == ' ' || c == '\t'))
            break;
        (*i)++;
    }
    // Empty at the end of the string. Quotes stay in the token, and blanks between them do not end
    // it.
    return s.substr(start, *i - start);
}

// Only splits the condition from its command; testing it is left to the caller. On false, *out may
// be partly filled.
bool ShellParseIf(const std::string& args, ShellIf* out) {
    *out = ShellIf{};
    size_t i = 0;
    // Marks where the left side of a comparison begins, because reading a token to look for a
    // keyword has already moved i on.
    size_t save = i;
    std::string t = Token(args, &i);
    if (ShellUpper(t) == "NOT") {
        out->negate = true;
        save = i;
        t = Token(args, &i);
    }
    std::string u = ShellUpper(t);
    if (u == "ERRORLEVEL" || u == "EXIST") {
        std::string v = Token(args, &i);
        if (v.empty()) return false;
        if (u == "ERRORLEVEL") {
            out->kind = ShellIf::ERRORLEVEL;
            char* end;
            long n = strtol(v.c_str(), &end, 10);
            // The whole token must be a number: "5x" stops at the x and is refused, as is a
            // negative value.
            if (*end || n < 0) return false;
            out->level = (int)n;
        } else {
            out->kind = ShellIf::EXIST;
            out->a = v;
        }
    } else {
        // a==b, with blanks allowed around the "==".
        i = save;
        // The first "==" counts, even between quotes.
        size_t eq = args.find("==", i);
        if (eq == std::string::npos) return false;
        out->kind = ShellIf::EQUAL;
        out->a = ShellTrim(args.substr(i, eq - i));
        i = eq + 2;
        // Quotes are kept on both sides, so they take part in the comparison. For "alpha" ==
        // "beta" ECHO hi, a is "alpha", b is "beta", both with quotes, and the command is ECHO hi.
        out->b = Token(args, &i);
    }
    out->command = ShellTrim(args.substr(i));
    // A condition with no command after it is an error.
    return !out->command.empty();
}

// Returns the index into lines, counted from 0, or -1. The search starts at the top, so the first
// of two equal labels wins. Case is ignored, a colon in front of the wanted label is optional, and
// only the first word counts on either side.
int ShellFindLabel(const std::vector<std::string>& lines, const std::string& label) {
    std::string want = ShellUpper(ShellTrim(label));
    if (!want.empty() && want[0] == ':') want = want.substr(1);
    size_t sp = want.find_first_of(" \t");
    if (sp != std::string::npos) want = want.substr(0, sp);
    // Without this an empty label would match a line that holds just a colon.
    if (want.empty()) return -1;
    for (size_t n = 0; n < lines.size(); n++) {
        std::string l = ShellTrim(lines[n]);
        if (l.empty() || l[0] != ':') continue;
        l = l.substr(1);
        size_t e = l.find_first_of(" \t");
        // When no blank follows the label, e is npos and substr takes the whole rest.
        if (ShellUpper(l.substr(0, e)) == want) return (int)n;
    }
    return -1;
}

// One part (base or extension) of a wildcard target.
static std::string ApplyPart(const std::string& pat, const std::string& src) {
    std::string out;
    for (size_t k = 0; k < pat.size(); k++) {
        if (pat[k] == '*') {
            // The * takes the source from the same position on, not from its start: "A*" on
            // "FIRST" gives "AIRST". Pattern text after the * is ignored.
            if (k < src.size()) out += src.substr(k);
            return out;
        }
        if (pat[k] == '?') {
            // A ? beyond the end of the source adds nothing, so short names are not padded.
            if (k < src.size()) out += src[k];
        } else {
            out += pat[k];
        }
    }
    return out;
}

// Both names are cut at their first dot and the two parts are matched separately, so pass a bare
// file name without its directory. "*.BAK" on "FIRST.TXT" gives "FIRST.BAK".
std::string ShellApplyWildcard(const std::string& pattern, const std::string& name) {
    size_t pd = pattern.find('.'), nd = name.find('.');
    std::string pb = pattern.substr(0, pd),
                pe = pd == std::string::npos ? "" : pattern.substr(pd + 1);
    std::string nb = name.substr(0, nd), ne = nd == std::string::npos ? "" : name.substr(nd + 1);
    // A lone * has no extension part, so without this case "FIRST.TXT" would come out as "FIRST".
    if (pd == std::string::npos && pattern == "*") return name;
    std::string b = ApplyPart(pb, nb), e = ApplyPart(pe, ne);
    // With no extension the dot is left out too.
    return e.empty() ? b : b + "." + e;
}
