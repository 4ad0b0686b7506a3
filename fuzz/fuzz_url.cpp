// Links resolved against bases as pages and users give them, and URLs
// normalised in place. An answer is never longer than the base, the link
// and an added "http:" and "/" together; normalising never lengthens a URL
// and keeps its query (backslashes made slashes); nothing is read or written past a text.
#include <string.h>

#include <string>
#include <vector>

#include "br_url.h"
#include "fuzz_util.h"
#include "vu_heap.h"

namespace {

// A text in a block of exactly its size, so that a read past it is seen.
std::vector<char> Exact(const std::string& s) {
    std::vector<char> b(s.c_str(), s.c_str() + strlen(s.c_str()) + 1);
    return b;
}

void CheckNormalized(const std::string& text) {
    std::vector<char> b = Exact(text);
    const std::string before = b.data();
    // The query as it comes out: its backslashes are slashes (single-byte
    // code page here).
    std::string q;
    if (const char* at = strchr(before.c_str(), '?')) q = at;
    for (char& c : q)
        if (c == '\\') c = '/';
    BrNormalizeUrl(b.data());
    const std::string after = b.data();
    FUZZ_CHECK(after.size() <= before.size());
    FUZZ_CHECK(after.size() >= q.size() &&
               after.compare(after.size() - q.size(), q.size(), q) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFields f(data, size);
    const std::string base = f.Next(), link = f.Next();
    std::vector<char> b = Exact(base), l = Exact(link);
    char* r = BrResolveUrl(b.data(), l.data());
    if (r) {
        FUZZ_CHECK(strlen(r) <= strlen(b.data()) + strlen(l.data()) + 6);
        CheckNormalized(r);
        VuFree(r);
    }
    FUZZ_CHECK(!BrResolveUrl(b.data(), "") && !BrResolveUrl(b.data(), nullptr));
    CheckNormalized(base);
    CheckNormalized(link);
    return 0;
}
