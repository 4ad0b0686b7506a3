// DOS names and the mapping of DOS paths onto a drive's host directory.
// Nothing here touches the machine block, so it can be used (and tested) on
// its own.
#include <dirent.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>

#include <string>
#include <vector>

#include "dos_impl.h"

int DosIsLead(uint8_t c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

int DosIsTrail(uint8_t c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC); }

int DosCharLen(const char* p) {
    return DosIsLead((uint8_t)p[0]) && DosIsTrail((uint8_t)p[1]) ? 2 : 1;
}

const char* DosLastSeparator(const char* path) {
    const char* last = nullptr;
    for (const char* p = path; *p; p += DosCharLen(p))
        if (*p == '\\' || *p == '/') last = p;
    return last;
}

static int BadNameChar(uint8_t c, int allow_wild) {
    if (c <= 0x20 || c == 0x7F) return 1;
    if (c == '*' || c == '?') return !allow_wild;
    return strchr("\"+,./:;<=>[\\]|", c) != nullptr;
}

// Copies at most max bytes of a name part, never splitting a double-byte
// character; answers 1 on a bad character.
static int CopyPart(const uint8_t* p, size_t n, size_t max, int allow_wild, std::string* out,
                    size_t* taken_all) {
    size_t i = 0;
    out->clear();
    while (i < n) {
        uint8_t c = p[i];
        if (DosIsLead(c)) {
            // A lead byte without a valid second byte (one below 40h: a
            // control character, a blank, '/', '.' or a wildcard) is no
            // character.
            if (i + 1 >= n || !DosIsTrail(p[i + 1])) return 1;
            if (out->size() + 2 <= max) {
                out->push_back((char)c);
                out->push_back((char)p[i + 1]);
            } else {
                *taken_all = 0;
            }
            i += 2;
            continue;
        }
        if (BadNameChar(c, allow_wild)) return 1;
        if (out->size() + 1 <= max) {
            out->push_back((char)(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c));
        } else {
            *taken_all = 0;
        }
        ++i;
    }
    return 0;
}

// Splits name and extension at the one dot (DBCS-aware); answers 1 for two
// dots.
static int SplitDot(const uint8_t* p, size_t len, size_t* dot) {
    *dot = len;
    for (size_t i = 0; i < len; ++i) {
        if (DosIsLead(p[i]) && i + 1 < len && DosIsTrail(p[i + 1])) {
            ++i;
            continue;
        }
        if (p[i] == '.') {
            if (*dot != len) return 1;
            *dot = i;
        }
    }
    return 0;
}

static int Norm(const char* comp, size_t len, char* out, int allow_wild, int* exact) {
    const uint8_t* p = (const uint8_t*)comp;
    size_t dot;
    if (SplitDot(p, len, &dot)) return 1;
    if (dot == 0) return 1;
    std::string name, ext;
    size_t all = 1;
    if (CopyPart(p, dot, 8, allow_wild, &name, &all)) return 1;
    if (dot < len && CopyPart(p + dot + 1, len - dot - 1, 3, allow_wild, &ext, &all)) return 1;
    std::string r = name;
    if (!ext.empty()) r += "." + ext;
    memcpy(out, r.c_str(), r.size() + 1);
    if (exact) *exact = (int)all && !(dot + 1 == len);  // "NAME." is not a host name
    return 0;
}

int DosNormName(const char* comp, size_t len, char* out, int allow_wild) {
    return Norm(comp, len, out, allow_wild, nullptr);
}

int DosHostNameVisible(const char* host, char* out) {
    size_t n = strlen(host);
    if (n == 0 || n > 12) return 0;
    int exact = 0;
    if (Norm(host, n, out, 0, &exact)) return 0;
    return exact;
}

static void FcbPart(const char* s, size_t n, char* f, size_t width) {
    size_t o = 0;
    for (size_t i = 0; i < n && o < width; ++i) {
        if (s[i] == '*') {
            while (o < width) f[o++] = '?';
            return;
        }
        f[o++] = s[i];
    }
    while (o < width) f[o++] = ' ';
}

void DosToFcb(const char* name, char fcb[11]) {
    if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0) {
        memset(fcb, ' ', 11);
        memcpy(fcb, name, strlen(name));
        return;
    }
    const char* dot = nullptr;
    for (const char* p = name; *p; p += DosCharLen(p))
        if (*p == '.') dot = p;
    size_t nlen = dot ? (size_t)(dot - name) : strlen(name);
    FcbPart(name, nlen, fcb, 8);
    if (dot)
        FcbPart(dot + 1, strlen(dot + 1), fcb + 8, 3);
    else
        memset(fcb + 8, ' ', 3);
}

int DosFcbMatch(const char pattern[11], const char name[11]) {
    for (int i = 0; i < 11; ++i)
        if (pattern[i] != '?' && pattern[i] != name[i]) return 0;
    return 1;
}

int DosBuiltinDevice(const char* name83, int* unit) {
    char base[9];
    size_t i = 0;
    while (name83[i] && name83[i] != '.' && i < 8) {
        base[i] = name83[i];
        ++i;
    }
    base[i] = 0;
    *unit = 0;
    if (!strcmp(base, "CON")) return PC_DEV_CON;
    if (!strcmp(base, "NUL")) return PC_DEV_NUL;
    if (!strcmp(base, "AUX")) return PC_DEV_AUX;
    if (!strcmp(base, "PRN")) return PC_DEV_PRN;
    if (i == 4 && base[3] >= '1' && base[3] <= '4' && !strncmp(base, "COM", 3)) {
        *unit = base[3] - '1';
        return PC_DEV_AUX;
    }
    if (i == 4 && base[3] >= '1' && base[3] <= '3' && !strncmp(base, "LPT", 3)) {
        *unit = base[3] - '1';
        return PC_DEV_PRN;
    }
    return 0;
}

// Splits a DOS path at backslashes and slashes, as a Japanese DOS does: a
// lead byte and a valid second byte are one character, even when the second
// byte is 5Ch ('\\'). '/' (2Fh) is never a valid second byte, so a lead byte
// before it is left alone at the end of its component (which makes the name
// invalid) and no component can carry the host's separator.
static void SplitPath(const char* path, std::vector<std::string>* out) {
    std::string cur;
    for (const char* p = path; *p;) {
        const int n = DosCharLen(p);
        if (n == 1 && (*p == '\\' || *p == '/')) {
            out->push_back(cur);
            cur.clear();
        } else {
            cur.append(p, (size_t)n);
        }
        p += n;
    }
    out->push_back(cur);
}

static int Inside(const char* root, const char* real) {
    size_t n = strlen(root);
    if (strncmp(root, real, n) != 0) return 0;
    return real[n] == 0 || real[n] == '/' || (n > 0 && root[n - 1] == '/');
}

// Finds the host entry of a DOS name in a host directory: the entry whose
// DOS form equals it, preferring one spelt exactly so.
static int FindHostEntry(const std::string& dir, const char* dosname, std::string* found) {
    DIR* d = opendir(dir.c_str());
    if (!d) return 0;
    int ok = 0;
    while (struct dirent* e = readdir(d)) {
        char form[16];
        if (!DosHostNameVisible(e->d_name, form)) continue;
        if (strcmp(form, dosname) != 0) continue;
        if (!ok || strcmp(e->d_name, dosname) == 0) {
            *found = e->d_name;
            ok = 1;
        }
    }
    closedir(d);
    return ok;
}

uint16_t DosMapPath(const char* root, const char* cwd, const char* path, DosMapped* out,
                    int allow_wild_last) {
    memset(out, 0, sizeof *out);
    std::vector<std::string> parts, comps;
    if (path[0] != '\\' && path[0] != '/' && cwd && cwd[0]) SplitPath(cwd, &comps);
    SplitPath(path, &parts);
    // Components that are empty only come from doubled or outer separators.
    std::vector<std::string> given;
    for (auto& s : parts)
        if (!s.empty()) given.push_back(s);
    std::vector<std::string> names;
    for (auto& c : comps)
        if (!c.empty()) names.push_back(c);
    for (size_t i = 0; i < given.size(); ++i) {
        const std::string& s = given[i];
        if (s == ".") continue;
        if (s == "..") {
            if (!names.empty()) names.pop_back();
            continue;
        }
        char nm[16];
        int wild = allow_wild_last && i + 1 == given.size();
        if (DosNormName(s.data(), s.size(), nm, wild)) return DOSERR_PATH_NOT_FOUND;
        names.push_back(nm);
    }
    std::string dos;
    for (auto& n : names) dos += "\\" + n;
    if (dos.empty()) dos = "\\";
    if (dos.size() >= sizeof out->dos) return DOSERR_PATH_NOT_FOUND;
    memcpy(out->dos, dos.c_str(), dos.size() + 1);

    std::string host = root;
    out->exists = 1;
    out->isdir = 1;
    for (size_t i = 0; i < names.size(); ++i) {
        const char* nm = names[i].c_str();
        int last = i + 1 == names.size();
        if (last) snprintf(out->last, sizeof out->last, "%s", nm);
        std::string entry;
        if (last && strpbrk(nm, "*?")) {
            host += "/" + names[i];
            out->exists = 0;
            out->isdir = 0;
            break;
        }
        if (!FindHostEntry(host, nm, &entry)) {
            if (!last) return DOSERR_PATH_NOT_FOUND;
            host += "/" + names[i];
            out->exists = 0;
            out->isdir = 0;
            break;
        }
        host += "/" + entry;
        struct stat st;
        if (lstat(host.c_str(), &st) != 0) return DOSERR_PATH_NOT_FOUND;
        if (S_ISLNK(st.st_mode)) {
            // A link may point anywhere inside the drive, never out of it.
            char* real = realpath(host.c_str(), nullptr);
            if (!real) return last ? DOSERR_ACCESS : DOSERR_PATH_NOT_FOUND;
            int in = Inside(root, real);
            free(real);
            if (!in) return DOSERR_ACCESS;
            if (stat(host.c_str(), &st) != 0) return DOSERR_PATH_NOT_FOUND;
        }
        int isdir = S_ISDIR(st.st_mode);
        if (!last && !isdir) return DOSERR_PATH_NOT_FOUND;
        if (last) out->isdir = isdir;
    }
    if (host.size() >= sizeof out->host) return DOSERR_PATH_NOT_FOUND;
    memcpy(out->host, host.c_str(), host.size() + 1);
    return 0;
}

// ---- time stamps of host objects ----

void DosStampOf(int64_t unix_time, uint16_t* date, uint16_t* tm_) {
    time_t t = (time_t)unix_time;
    struct tm lt;
    if (!localtime_r(&t, &lt) || lt.tm_year < 80) {
        *date = (1 << 5) | 1;
        *tm_ = 0;
        return;
    }
    if (lt.tm_year > 207) {
        *date = (uint16_t)((127 << 9) | (12 << 5) | 31);
        *tm_ = (uint16_t)((23 << 11) | (59 << 5) | 29);
        return;
    }
    *date = (uint16_t)(((lt.tm_year - 80) << 9) | ((lt.tm_mon + 1) << 5) | lt.tm_mday);
    *tm_ = (uint16_t)((lt.tm_hour << 11) | (lt.tm_min << 5) | (lt.tm_sec / 2));
}

int64_t DosUnixOf(uint16_t date, uint16_t tm_) {
    struct tm lt {};
    lt.tm_year = (date >> 9) + 80;
    lt.tm_mon = ((date >> 5) & 15) - 1;
    lt.tm_mday = date & 31;
    lt.tm_hour = tm_ >> 11;
    lt.tm_min = (tm_ >> 5) & 63;
    lt.tm_sec = (tm_ & 31) * 2;
    lt.tm_isdst = -1;
    return (int64_t)mktime(&lt);
}
