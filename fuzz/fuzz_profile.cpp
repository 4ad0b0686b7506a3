// Profiles: a hostile text, then reads and writes with hostile section
// names, keys and values.
//
// Input fields: the profile text, then groups of four: an operation (its
// first byte picks it, its second the buffer size), a section, a key and a
// value. After every step the text must still be a terminated block inside
// its capacity, answers must fit their buffers, and a value just written
// must read back.
#include <string.h>

#include <string>
#include <vector>

#include "fuzz_util.h"
#include "vu_codepage.h"
#include "vu_profile.h"

namespace {

void CheckText(const ProfileHandle* h) {
    FUZZ_CHECK(h->text != nullptr);
    FUZZ_CHECK(h->length < h->capacity);
    FUZZ_CHECK(h->text[h->length] == 0);
}

// A query into a buffer with guard bytes after it.
uint32_t Query(ProfileHandle* h, const char* sec, const char* key, const char* def, uint32_t size,
               std::string* out) {
    std::vector<char> buf(size + 8, '\x55');
    uint32_t n = VuQueryProfileString(h, sec, key, def, buf.data(), size);
    FUZZ_CHECK(n <= size);
    for (uint32_t i = size; i < size + 8; i++) FUZZ_CHECK(buf[i] == '\x55');
    if (out) out->assign(buf.data(), n);
    return n;
}

// The value as it reads back: up to a CR or Ctrl-Z.
std::string Readable(const std::string& v) { return v.substr(0, v.find_first_of("\r\x1A")); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFields in(data, size);
    std::string text = in.Next();
    VuSetDbcsTables(size && (data[0] & 1) ? "\x81\x9F\xE0\xFC" : nullptr, nullptr, nullptr);
    ProfileHandle* h = VuProfileFromText("FUZZ.INI", text.data(), (uint32_t)text.size());
    FUZZ_CHECK(h != nullptr);
    CheckText(h);
    for (int steps = 0; in.More() && steps < 64; steps++) {
        // The calls see zero-terminated texts.
        std::string op = in.Next(), sec = in.Next().c_str(), key = in.Next().c_str(),
                    val = in.Next().c_str();
        char kind = op.empty() ? 'q' : op[0];
        uint32_t bufSize = op.size() > 1 ? (uint8_t)op[1] : 64;
        switch (kind) {
            case 'w': {  // write: a written value reads back
                uint32_t capacity = h->capacity;
                std::string before(h->text, h->length);
                int32_t r = VuWriteProfileString(h, sec.c_str(), key.c_str(), val.c_str());
                CheckText(h);
                if (!r) {
                    // Refused: nothing changed (the text may only have grown).
                    FUZZ_CHECK(std::string(h->text, h->length) == before);
                    FUZZ_CHECK(h->capacity >= capacity);
                    break;
                }
                std::string got, want = Readable(val);
                uint32_t room = (uint32_t)want.size() + 16;
                Query(h, sec.c_str(), key.c_str(), "\x01 default", room, &got);
                FUZZ_CHECK(got == want + std::string(1, '\0'));
                break;
            }
            case 'k':  // delete a key
                VuWriteProfileString(h, sec.c_str(), key.c_str(), nullptr);
                break;
            case 's':  // delete a section
                VuWriteProfileString(h, sec.c_str(), nullptr, nullptr);
                break;
            case 'i': VuQueryProfileInt(h, sec.c_str(), key.c_str(), -1); break;
            case 'l':  // the keys of a section
                Query(h, sec.c_str(), nullptr, val.c_str(), bufSize, nullptr);
                break;
            case 'L':  // every section
                Query(h, nullptr, nullptr, val.c_str(), bufSize, nullptr);
                break;
            case 't':  // as the user profile, through the handle 0
                g_vuUserProfile = h;
                VuTestControlPanelKey(key.c_str(), val.c_str());
                Query(nullptr, sec.c_str(), key.c_str(), val.c_str(), bufSize, nullptr);
                g_vuUserProfile = nullptr;
                break;
            case 'n':  // a null default
                Query(h, sec.c_str(), key.c_str(), nullptr, bufSize, nullptr);
                break;
            default: Query(h, sec.c_str(), key.c_str(), val.c_str(), bufSize, nullptr); break;
        }
        CheckText(h);
    }
    h->changed = 0;  // nothing to write back: the profile has no file
    FUZZ_CHECK(VuCloseProfile(h) == 1);
    return 0;
}
