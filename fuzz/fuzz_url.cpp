// Links resolved against bases as pages and users give them, and URLs
// normalised in place, under a single-byte code page or (with a third
// field) code page 932. An answer is never longer than the base, the link
// and an added "http:" and "/" together; normalising never lengthens a URL
// and keeps its query (backslashes made slashes, but for the second byte of
// a double-byte character); nothing is read or written past a text.
#include <string.h>

#include <string>
#include <vector>

#include "br_url.h"
#include "fuzz_util.h"
#include "vu_codepage.h"
#include "vu_heap.h"
#include "vu_profile.h"

namespace {

// A text in a block of exactly its size, so that a read past it is seen.
std::vector<char> Exact(const std::string& s) {
    std::vector<char> b(s.c_str(), s.c_str() + strlen(s.c_str()) + 1);
    return b;
}

ProfileHandle *g_western, *g_japanese;

void CheckNormalized(const std::string& text, bool dbcs) {
    std::vector<char> b = Exact(text);
    const std::string before = b.data();
    // The query as it comes out: its backslashes are slashes, except the
    // second bytes of double-byte characters (read from the start: a
    // character may span the '?').
    std::string converted = before;
    for (size_t i = 0; i < converted.size(); ++i) {
        if (dbcs && VuIsLeadByte((uint8_t)converted[i]) && i + 1 < converted.size()) {
            ++i;
            continue;
        }
        if (converted[i] == '\\') converted[i] = '/';
    }
    std::string q;
    if (const char* at = strchr(converted.c_str(), '?')) q = at;
    BrNormalizeUrl(b.data());
    const std::string after = b.data();
    FUZZ_CHECK(after.size() <= before.size());
    FUZZ_CHECK(after.size() >= q.size() &&
               after.compare(after.size() - q.size(), q.size(), q) == 0);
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
    const std::string base = f.Next(), link = f.Next();
    const bool dbcs = f.More();
    g_vuUserProfile = dbcs ? g_japanese : g_western;
    VuSetDbcsTables(dbcs ? "\x81\x9F\xE0\xFC" : nullptr, nullptr, nullptr);
    std::vector<char> b = Exact(base), l = Exact(link);
    char* r = BrResolveUrl(b.data(), l.data());
    if (r) {
        FUZZ_CHECK(strlen(r) <= strlen(b.data()) + strlen(l.data()) + 6);
        CheckNormalized(r, dbcs);
        VuFree(r);
    }
    FUZZ_CHECK(!BrResolveUrl(b.data(), "") && !BrResolveUrl(b.data(), nullptr));
    CheckNormalized(base, dbcs);
    CheckNormalized(link, dbcs);
    return 0;
}
