// Profile files.
//
// The text is kept exactly as read; lookups walk it line by line (a line ends
// with CR LF, a Ctrl-Z ends the text) and edits splice bytes in place, so a
// rewritten file differs from the original only where a value changed.
#include "vu_profile.h"

#include <string.h>

#include <pc/dosrt.h>

#include "vu_heap.h"
#include "vu_codepage.h"
#include "vu_dos.h"

ProfileHandle* g_vuUserProfile;
void (*g_vuProfileSaveStep)(int step);
char g_vuUserProfilePath[260];

namespace {

// The marks of the names a save writes beside the profile (below).
const char kTempMark = '#';
const char kBackupMark = '$';
const uint8_t kCtrlZ = 0x1A;

inline int IsBlank(uint8_t c) { return c == ' ' || c == '\t'; }
inline int IsWhite(uint8_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Lines are classified after their leading blanks, so a name's own leading
// blanks can never stand in front of it: a name is looked up and written
// without them.
const char* SkipNameBlanks(const char* name) {
    if (name)
        while (IsBlank((uint8_t)*name)) name++;
    return name;
}

// A name the text cannot hold on one line as a name: a line end or Ctrl-Z
// would break the line, an "=" in a key would start its value, and a key
// beginning with ";" or "[" would make a comment or a header.
bool NameFits(const char* name, bool key) {
    if (key && (*name == ';' || *name == '[')) return false;
    for (const char* p = name; *p; p++) {
        uint8_t c = (uint8_t)*p;
        if (c == '\r' || c == '\n' || c == kCtrlZ || (key && c == '=')) return false;
    }
    return true;
}

ProfileHandle* Resolve(ProfileHandle* h) {
    if (h == nullptr || h == VU_USER_PROFILE) return g_vuUserProfile;
    return h;
}

struct Text {
    ProfileHandle* h;
    uint8_t At(uint32_t p) const { return p < h->length ? (uint8_t)h->text[p] : 0; }
    // A line that begins at the end or at a Ctrl-Z ends every search.
    bool Stop(uint32_t p) const { return p >= h->length || At(p) == kCtrlZ; }
    uint32_t SkipBlanks(uint32_t p) const {
        while (p < h->length && IsBlank(At(p))) p++;
        return p;
    }
    // The next line begins two bytes after the next CR; a Ctrl-Z before any
    // CR ends the text there.
    uint32_t NextLine(uint32_t p) const {
        while (p < h->length) {
            uint8_t c = At(p);
            if (c == '\r') return p + 2 <= h->length ? p + 2 : h->length;
            if (c == kCtrlZ) return p;
            p++;
        }
        return h->length;
    }
    // Whether p begins a line as lines are stepped from the start: two bytes
    // after a CR, whatever the byte after the CR is.
    bool BeginsLine(uint32_t p) const {
        uint32_t q = 0;
        while (q < p) {
            while (q < p && At(q) != '\r') q++;
            if (q >= p) return false;
            q += 2;
        }
        return q == p;
    }
    bool NameAt(uint32_t p, const char* name, bool section) const {
        size_t n = strlen(name);
        if (p + n > h->length || memcmp(h->text + p, name, n) != 0) return false;
        // The end of the text and a Ctrl-Z end a name as a line end does: a
        // line end is put there before anything is appended.
        if (p + n == h->length) return true;
        uint8_t next = At((uint32_t)(p + n));
        if (next == kCtrlZ) return true;
        if (section) return next == ']' || IsWhite(next);
        return next == '=' || IsWhite(next);
    }
    // Section lookup: the position of the header line's first byte. On a
    // miss, *stop is where the walk ended (the end or a Ctrl-Z).
    bool FindSection(const char* name, uint32_t from, uint32_t* pos, uint32_t* stop) const {
        uint32_t p = from;
        while (!Stop(p)) {
            uint32_t q = SkipBlanks(p);
            if (At(q) == '[') {
                if (!name || NameAt(SkipBlanks(q + 1), name, true)) {
                    *pos = p;
                    return true;
                }
            }
            p = NextLine(p);
        }
        if (stop) *stop = p;
        return false;
    }
    // Key lookup from the line after the header at sec. On a miss, *stop is
    // the next header line or the place where the text ends.
    bool FindKey(uint32_t sec, const char* key, uint32_t* pos, uint32_t* stop) const {
        uint32_t p = NextLine(sec);
        while (!Stop(p)) {
            uint32_t q = SkipBlanks(p);
            uint8_t c = At(q);
            if (c == '[') break;
            if (c != ';' && (!key || NameAt(q, key, false))) {
                *pos = p;
                return true;
            }
            p = NextLine(p);
        }
        if (stop) *stop = p;
        return false;
    }
    // The first "=" of the line; false when the line has none.
    bool FindEquals(uint32_t line, uint32_t* eq) const {
        for (uint32_t p = line; p < h->length; p++) {
            uint8_t c = At(p);
            if (c == '\r' || c == kCtrlZ) return false;
            if (c == '=') {
                *eq = p;
                return true;
            }
        }
        return false;
    }
    uint32_t ValueEnd(uint32_t p) const {
        while (p < h->length && At(p) != '\r' && At(p) != kCtrlZ) p++;
        return p;
    }
    // End of a listed name: "=", a white-space byte or the end.
    uint32_t NameEnd(uint32_t p, bool section) const {
        while (p < h->length) {
            uint8_t c = At(p);
            if (IsWhite(c) || c == kCtrlZ || (section ? c == ']' : c == '=')) break;
            p++;
        }
        return p;
    }
};

// Copies n bytes into a buffer of m bytes, always terminated: a text that
// does not fit is cut at a character boundary. Answers the bytes placed,
// the zero included.
uint32_t CopyOut(const char* src, uint32_t n, char* buf, uint32_t m) {
    if (m == 0) return 0;
    if (n < m) {
        memcpy(buf, src, n);
        buf[n] = 0;
        return n + 1;
    }
    uint32_t k = 0;
    while (k < m - 1) {
        uint32_t w = (VuIsLeadByte((uint8_t)src[k]) && k + 1 < n) ? 2 : 1;
        if (k + w > m - 1) break;
        k += w;
    }
    memcpy(buf, src, k);
    buf[k] = 0;
    return k + 1;
}

bool Reserve(ProfileHandle* h, uint32_t extra) {
    if (h->length + extra + 1 <= h->capacity) return true;
    uint32_t cap = h->length + extra + 257;
    char* t = (char*)VuAlloc(cap);
    if (!t) return false;
    memcpy(t, h->text, h->length + 1);
    VuFree(h->text);
    h->text = t;
    h->capacity = cap;
    return true;
}

// Replaces bytes [at, at + removed) by the given bytes; room is reserved.
void Splice(ProfileHandle* h, uint32_t at, uint32_t removed, const char* bytes, uint32_t n) {
    memmove(h->text + at + n, h->text + at + removed, h->length - at - removed + 1);
    if (n) memcpy(h->text + at, bytes, n);
    h->length = h->length - removed + n;
}

// Inserts the line a + b + c at p, first ending the line before it when p
// does not begin a line (so that new text never joins an unterminated last
// line or the text in front of a Ctrl-Z).
// Answers where the inserted line begins. Room is reserved.
uint32_t InsertLine(ProfileHandle* h, uint32_t p, const char* a, uint32_t na, const char* b,
                    uint32_t nb, const char* c, uint32_t nc) {
    if (!Text{h}.BeginsLine(p)) {
        if (h->text[p - 1] == '\r') {
            Splice(h, p, 0, "\n", 1);
            p += 1;
        } else {
            Splice(h, p, 0, "\r\n", 2);
            p += 2;
        }
    }
    Splice(h, p, 0, a, na);
    Splice(h, p + na, 0, b, nb);
    Splice(h, p + na + nb, 0, c, nc);
    return p;
}

ProfileHandle* NewHandle(const char* fileName) {
    size_t n = strlen(fileName);
    ProfileHandle* h = (ProfileHandle*)VuAlloc((uint32_t)(sizeof(ProfileHandle) + n));
    if (!h) return nullptr;
    memset(h, 0, sizeof *h);
    memcpy(h->fileName, fileName, n + 1);
    return h;
}

bool SetText(ProfileHandle* h, const void* text, uint32_t length) {
    h->text = (char*)VuAlloc(length + 1);
    if (!h->text) return false;
    if (length) memcpy(h->text, text, length);
    h->text[length] = 0;
    h->capacity = length + 1;
    h->length = length;
    return true;
}

void FreeHandle(ProfileHandle* h) {
    if (g_vuUserProfile == h) g_vuUserProfile = nullptr;
    VuFree(h->text);
    VuFree(h);
}

enum ReadResult { READ_OK, READ_MISSING, READ_FAILED, READ_NO_MEMORY };

// Reads the whole file (the profile's own, or the one named) into a new
// text block.
ReadResult ReadWhole(ProfileHandle* h, const char* name = nullptr) {
    uint32_t f = 0, action = 0;
    uint32_t err =
        VuOpenFile(name ? name : h->fileName, &f, &action, 0, 0, VU_OPEN_EXISTING, VU_MODE_READ, 0);
    if (err == VUERR_FILE_NOT_FOUND || err == VUERR_PATH_NOT_FOUND) return READ_MISSING;
    if (err) return READ_FAILED;
    ReadResult res = READ_FAILED;
    uint32_t size = 0, pos = 0, got = 0;
    if (VuSetFilePointer(f, 0, 2, &size) == 0 && VuSetFilePointer(f, 0, 0, &pos) == 0) {
        char* text = size + 1 > size ? (char*)VuAlloc(size + 1) : nullptr;
        if (!text) {
            res = READ_NO_MEMORY;
        } else if (VuReadFile(f, text, size, &got) == 0 && got == size) {
            text[size] = 0;
            h->text = text;
            h->capacity = size + 1;
            h->length = size;
            res = READ_OK;
        } else {
            VuFree(text);
        }
    }
    VuCloseFile(f);
    return res;
}

// A save stopped part way (the program ended, the machine went off) is
// seen at the next step it would have taken; tests stop it at each one.
void SaveStep(int step) {
    if (g_vuProfileSaveStep) g_vuProfileSaveStep(step);
}

// The name of a file beside the profile's file.
// A save's temporary file and the old file moved aside take the profile's
// name with the extension made the mark and its first two characters
// (NIMBRO.INI: NIMBRO.#IN and NIMBRO.$IN): each profile's names are its own,
// so that opening one profile never takes another's half-finished save in
// the same directory for stale and removes its only copy.
bool SiblingName(const char* fileName, char mark, char* out) {
    size_t n = strlen(fileName);
    if (n + 3 >= 260) return false;
    memcpy(out, fileName, n + 1);
    char* sep = VuFindLastByte(out, '\\');
    if (!sep) sep = VuFindLastByte(out, ':');
    char* leaf = sep ? sep + 1 : out;
    char* dot = VuFindLastByte(leaf, '.');
    char ext[2] = {0, 0};
    char* end = out + n;
    if (dot) {
        for (int k = 0; k < 2 && dot[1 + k]; k++) ext[k] = dot[1 + k];
        end = dot;
    }
    *end++ = '.';
    *end++ = mark;
    for (int k = 0; k < 2 && ext[k]; k++) *end++ = ext[k];
    *end = 0;
    return true;
}

// Replaces the profile's file by the text, so that the old or the new text
// is on disk at every moment (RecoverSave puts it back under its name).
bool WriteBack(ProfileHandle* h) {
    char temp[260], backup[260];
    if (!SiblingName(h->fileName, kTempMark, temp) ||
        !SiblingName(h->fileName, kBackupMark, backup))
        return false;
    return VuReplaceFile(h->fileName, temp, backup, h->text, h->length, SaveStep) == 0;
}

void RecoverSave(const char* fileName) {
    char temp[260], backup[260];
    if (!SiblingName(fileName, kTempMark, temp) || !SiblingName(fileName, kBackupMark, backup))
        return;
    VuRecoverReplacedFile(fileName, temp, backup);
}

uint32_t CopyDefault(const char* def, char* buf, uint32_t size) {
    if (!def || !buf) return 0;
    return CopyOut(def, (uint32_t)strlen(def), buf, size);
}

}  // namespace

ProfileHandle* VuProfileFromText(const char* fileName, const void* text, uint32_t length) {
    if (!fileName) return nullptr;
    ProfileHandle* h = NewHandle(fileName);
    if (!h) return nullptr;
    if (!SetText(h, text, length)) {
        VuFree(h);
        return nullptr;
    }
    return h;
}

ProfileHandle* VuOpenProfile(AnchorBlock*, const char* fileName) {
    if (!fileName) return nullptr;
    ProfileHandle* h = NewHandle(fileName);
    if (!h) return nullptr;
    RecoverSave(h->fileName);
    ReadResult r = ReadWhole(h);
    if (r == READ_FAILED) h->unread = 1;
    // A missing file starts empty; so does one that is there but cannot be
    // read, which is then never replaced (a save would destroy it).
    if (r == READ_NO_MEMORY || (r != READ_OK && !SetText(h, "", 0))) {
        VuFree(h);
        return nullptr;
    }
    return h;
}

int32_t VuOpenUserProfile(void) {
    const char* name = dos_getenv("MVU_INI");
    if (!name || !*name) name = "MICROVU.INI";
    if (VuMakeFullPath(name, g_vuUserProfilePath, sizeof g_vuUserProfilePath)) {
        strncpy(g_vuUserProfilePath, name, sizeof g_vuUserProfilePath - 1);
        g_vuUserProfilePath[sizeof g_vuUserProfilePath - 1] = 0;
    }
    g_vuUserProfile = VuOpenProfile(nullptr, g_vuUserProfilePath);
    return g_vuUserProfile != nullptr;
}

int32_t VuCloseProfile(ProfileHandle* handle) {
    ProfileHandle* h = Resolve(handle);
    if (!h) return 0;
    if (h->changed) {
        if (h->unread) return 0;
        if (!WriteBack(h)) return 0;
    }
    FreeHandle(h);
    return 1;
}

int32_t VuCloseUserProfile(void) { return VuCloseProfile(VU_USER_PROFILE); }

int32_t VuQueryProfileInt(ProfileHandle* handle, const char* section, const char* key,
                          int32_t def) {
    ProfileHandle* h = Resolve(handle);
    if (!h || !section || !key) return def;
    section = SkipNameBlanks(section);
    key = SkipNameBlanks(key);
    Text t{h};
    uint32_t sec, line, eq;
    if (!t.FindSection(section, 0, &sec, nullptr) || !t.FindKey(sec, key, &line, nullptr) ||
        !t.FindEquals(line, &eq))
        return def;
    uint32_t p = eq + 1, end = t.ValueEnd(p);
    while (p < end && IsWhite(t.At(p))) p++;
    bool neg = false;
    if (p < end && (t.At(p) == '+' || t.At(p) == '-')) neg = t.At(p++) == '-';
    uint32_t v = 0;
    while (p < end && t.At(p) >= '0' && t.At(p) <= '9') v = v * 10 + (uint32_t)(t.At(p++) - '0');
    return (int32_t)(neg ? 0u - v : v);
}

uint32_t VuQueryProfileString(ProfileHandle* handle, const char* section, const char* key,
                              const char* def, char* buffer, uint32_t size) {
    ProfileHandle* h = Resolve(handle);
    if (!h || !buffer) return CopyDefault(def, buffer, size);
    section = SkipNameBlanks(section);
    key = SkipNameBlanks(key);
    Text t{h};
    if (section && key) {
        uint32_t sec, line, eq;
        if (!t.FindSection(section, 0, &sec, nullptr) || !t.FindKey(sec, key, &line, nullptr) ||
            !t.FindEquals(line, &eq))
            return CopyDefault(def, buffer, size);
        uint32_t end = t.ValueEnd(eq + 1);
        return CopyOut(h->text + eq + 1, end - eq - 1, buffer, size);
    }
    uint32_t total = 0;
    if (section) {
        uint32_t sec;
        if (!t.FindSection(section, 0, &sec, nullptr)) return CopyDefault(def, buffer, size);
        uint32_t line = sec;
        while (total < size && t.FindKey(line, nullptr, &line, nullptr)) {
            uint32_t q = t.SkipBlanks(line);
            uint32_t e = t.NameEnd(q, false);
            uint32_t room = size - total;
            uint32_t placed = CopyOut(h->text + q, e - q, buffer + total, room);
            total += placed;
            if (placed < e - q + 1) break;  // cut: the buffer is full
        }
    } else {
        uint32_t p = 0, sec;
        while (total < size && t.FindSection(nullptr, p, &sec, nullptr)) {
            uint32_t q = t.SkipBlanks(t.SkipBlanks(sec) + 1);
            uint32_t e = t.NameEnd(q, true);
            uint32_t placed = CopyOut(h->text + q, e - q, buffer + total, size - total);
            total += placed;
            if (placed < e - q + 1) break;
            p = t.NextLine(sec);
        }
    }
    if (total < size) buffer[total] = 0;
    return total;
}

int32_t VuWriteProfileString(ProfileHandle* handle, const char* section, const char* key,
                             const char* value) {
    ProfileHandle* h = Resolve(handle);
    if (!h || !section) return 0;
    section = SkipNameBlanks(section);
    key = SkipNameBlanks(key);
    if (!NameFits(section, false) || (key && !NameFits(key, true))) return 0;
    Text t{h};
    uint32_t sec, stop, line;
    if (!key) {
        if (t.FindSection(section, 0, &sec, nullptr)) {
            uint32_t next;
            uint32_t end = t.FindSection(nullptr, t.NextLine(sec), &next, &stop) ? next : stop;
            Splice(h, sec, end - sec, nullptr, 0);
        }
        h->changed = 1;
        return 1;
    }
    if (!value) {
        if (t.FindSection(section, 0, &sec, nullptr) && t.FindKey(sec, key, &line, nullptr))
            Splice(h, line, t.NextLine(line) - line, nullptr, 0);
        h->changed = 1;
        return 1;
    }
    uint32_t ls = (uint32_t)strlen(section), lk = (uint32_t)strlen(key),
             lv = (uint32_t)strlen(value);
    // Header and key line (7 bytes of brackets, "=" and line ends), up to two
    // line ends added in front of an unterminated last line, and an "=" for
    // a key line that lacks one.
    if (!Reserve(h, ls + lk + lv + 7 + 4 + 1)) return 0;
    if (!t.FindSection(section, 0, &sec, &stop))
        sec = InsertLine(h, stop, "[", 1, section, ls, "]\r\n", 3);
    if (!t.FindKey(sec, key, &line, &stop)) line = InsertLine(h, stop, key, lk, "=\r\n", 3, "", 0);
    uint32_t eq;
    if (t.FindEquals(line, &eq)) {
        uint32_t end = t.ValueEnd(eq + 1);
        Splice(h, eq + 1, end - eq - 1, value, lv);
    } else {
        // A key line without "=": the rest of the line becomes "=" value.
        uint32_t after = t.SkipBlanks(line) + lk;
        uint32_t end = t.ValueEnd(after);
        Splice(h, after, end - after, "=", 1);
        Splice(h, after + 1, 0, value, lv);
    }
    h->changed = 1;
    return 1;
}

int32_t VuQueryProfileNames(AnchorBlock*, ProfileNames* names) {
    if (!names) return 0;
    names->userNameLength = 0;
    names->userName = nullptr;
    names->systemName = g_vuUserProfilePath;
    names->systemNameLength = (uint32_t)strlen(g_vuUserProfilePath);
    return 1;
}

int32_t VuResetProfile(AnchorBlock*, ProfileNames* names) {
    if (!names || !names->systemName) return 1;
    if (g_vuUserProfile && !VuCloseProfile(g_vuUserProfile)) return 0;
    g_vuUserProfile = VuOpenProfile(nullptr, names->systemName);
    return g_vuUserProfile != nullptr;
}

int32_t VuTestControlPanelKey(const char* key, const char* value) {
    if (!key || !value) return 0;
    char buf[32];
    VuQueryProfileString(VU_USER_PROFILE, "VU_ControlPanel", key, "", buf, sizeof buf);
    const char* a = buf;
    const char* b = value;
    for (;; a++, b++) {
        char x = *a, y = *b;
        if (x >= 'a' && x <= 'z') x = (char)(x - 32);
        if (y >= 'a' && y <= 'z') y = (char)(y - 32);
        if (x != y) return 0;
        if (!x) return 1;
    }
}
