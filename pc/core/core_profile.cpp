// The PC's own profile: a small INI file ("[section]", "key=value", lines
// starting with ';' or '#' are comments) read once at boot and kept in the
// machine block, so that every program of the PC sees the same values.
// Section and key names are matched without regard to case.
#include <string.h>
#include <strings.h>

#include <deque>
#include <string>

#include "machine.h"

namespace {
struct Entry {
    std::string section, key, value;
};
// Entries of earlier boots stay allocated: answers are valid for the life of
// the process.
std::deque<Entry> g_all;
size_t g_first, g_end;

std::string Trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r')) ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r')) --b;
    return s.substr(a, b - a);
}

void Parse(const char* text, size_t len) {
    g_first = g_all.size();
    std::string section;
    size_t i = 0;
    while (i < len) {
        size_t e = i;
        while (e < len && text[e] != '\n') ++e;
        std::string line = Trim(std::string(text + i, e - i));
        i = e + 1;
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line[0] == '[') {
            size_t close = line.find(']');
            section =
                Trim(line.substr(1, close == std::string::npos ? std::string::npos : close - 1));
            continue;
        }
        size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        g_all.push_back(Entry{section, Trim(line.substr(0, eq)), Trim(line.substr(eq + 1))});
    }
    g_end = g_all.size();
}
}  // namespace

void PcProfileLoadText(const char* text, uint32_t len) {
    PcCoreShared& c = PcM()->core;
    if (len >= PC_PROFILE_MAX) len = PC_PROFILE_MAX - 1;
    memcpy(c.profile, text, len);
    c.profile[len] = 0;
    c.profile_len = len;
    Parse(c.profile, len);
}

void PcProfileReparse(void) {
    const PcCoreShared& c = PcM()->core;
    Parse(c.profile, c.profile_len < PC_PROFILE_MAX ? c.profile_len : 0);
}

const char* PcProfileDriveValue(int drive, const char* key) {
    if (drive < 0 || drive >= 26 || !key) return nullptr;
    const std::string k = std::string(1, (char)('A' + drive)) + "." + key;
    return PcProfileValue("drives", k.c_str());
}

namespace {
int FlagOf(const char* v, int dflt) {
    if (!v) return dflt;
    for (const char* yes : {"yes", "on", "true", "1"})
        if (strcasecmp(v, yes) == 0) return 1;
    for (const char* no : {"no", "off", "false", "0"})
        if (strcasecmp(v, no) == 0) return 0;
    return dflt;
}
}  // namespace

int PcProfileFlag(const char* section, const char* key, int dflt) {
    return FlagOf(PcProfileValue(section, key), dflt);
}

int PcProfileDriveFlag(int drive, const char* key, int dflt) {
    return FlagOf(PcProfileDriveValue(drive, key), dflt);
}

const char* PcProfileValue(const char* section, const char* key) {
    if (!section || !key) return nullptr;
    // The last of repeated keys wins.
    const char* found = nullptr;
    for (size_t i = g_first; i < g_end; ++i) {
        const Entry& e = g_all[i];
        if (strcasecmp(e.section.c_str(), section) == 0 && strcasecmp(e.key.c_str(), key) == 0)
            found = e.value.c_str();
    }
    return found;
}
