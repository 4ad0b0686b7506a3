// File names as the file dialog and "file:" URLs give them: the device-name
// test, the validation of a chosen name and the DOS path made from a file:
// URL's path, under a single-byte code page (checked against a plain model
// of the rules) or code page 932 (nothing read past the text). A path
// handed on never holds a slash, a control character, a device name or a
// refused character, and fits its buffer.
#include <string.h>

#include <string>
#include <vector>

#include "br_file.h"
#include "fuzz_util.h"
#include "vu_codepage.h"
#include "vu_profile.h"

namespace {

ProfileHandle *g_western, *g_japanese;

char Upper(char c) { return c >= 'a' && c <= 'z' ? (char)(c - 32) : c; }

// The rules, byte by byte: a component (split at '.', '\', '/', ':') that is
// a device in any case; a refused character after the first '\'.
bool ModelDevice(const std::string& p) {
    static const char* const kDevices[] = {"CLOCK$", "CON",  "AUX",  "COM1", "COM2", "COM3",
                                           "COM4",   "LPT1", "LPT2", "LPT3", "NUL",  "PRN"};
    size_t start = 0;
    for (size_t i = 0; i <= p.size(); ++i) {
        if (i < p.size() && !strchr(".\\/:", p[i])) continue;
        std::string part = p.substr(start, i - start);
        for (char& c : part) c = Upper(c);
        for (const char* d : kDevices)
            if (part == d) return true;
        start = i + 1;
    }
    return false;
}

bool ModelValid(const std::string& p) {
    if (ModelDevice(p)) return false;
    const size_t first = p.find('\\');
    return first == std::string::npos ||
           p.find_first_of("[]:*<>|+;,?", first + 1) == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static const char western[] = "[VU_ControlPanel]\r\nCodePage=850\r\n";
    static const char japanese[] = "[VU_ControlPanel]\r\nCodePage=932\r\n";
    g_western = VuProfileFromText("MVU.INI", western, sizeof western - 1);
    g_japanese = VuProfileFromText("MVU.INI", japanese, sizeof japanese - 1);
    if (!g_western || !g_japanese) abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFields f(data, size);
    const std::string path = f.Next();
    const std::string room = f.Next();
    const bool dbcs = f.More();
    g_vuUserProfile = dbcs ? g_japanese : g_western;
    VuSetDbcsTables(dbcs ? "\x81\x9F\xE0\xFC" : nullptr, nullptr, nullptr);
    // The text in a block of exactly its size, so that a read past it is seen.
    std::vector<char> p(path.c_str(), path.c_str() + strlen(path.c_str()) + 1);
    const std::string text = p.data();
    const bool device = BrIsDeviceName(p.data());
    const bool valid = BrIsValidFileName(p.data());
    FUZZ_CHECK(!device || !valid);
    if (!dbcs) {
        FUZZ_CHECK(device == ModelDevice(text));
        FUZZ_CHECK(valid == ModelValid(text));
    }
    // The DOS path of a file: URL's path, into a buffer of a size the input
    // chooses (the rest of the block is watched).
    const size_t n = room.empty() ? 260 : (uint8_t)room[0];
    std::vector<char> out(n + 16, '\x55');
    const bool made = BrLocalFilePath(p.data(), out.data(), n);
    for (size_t i = n; i < out.size(); ++i) FUZZ_CHECK(out[i] == '\x55');
    if (made) {
        const std::string dos(out.data(), strnlen(out.data(), n));
        FUZZ_CHECK(dos.size() < n && dos.size() == text.size());
        for (size_t i = 0; i < dos.size(); ++i) {
            FUZZ_CHECK((uint8_t)dos[i] >= 0x20 && dos[i] != 0x7F && dos[i] != '/');
            FUZZ_CHECK(dos[i] == (text[i] == '/' ? '\\' : text[i]));
        }
        FUZZ_CHECK(!BrIsDeviceName(dos.c_str()) && BrIsValidFileName(dos.c_str()));
    }
    FUZZ_CHECK(!BrIsDeviceName(nullptr) && !BrIsValidFileName(nullptr));
    return 0;
}
