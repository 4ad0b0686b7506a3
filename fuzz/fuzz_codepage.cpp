// Code-page functions on hostile text: the double-byte tables made from
// hostile strings (as they come from a message module), then every position
// of a hostile string through the byte kinds, character stepping, line
// breaking, whole-character copies, searches, path splitting and joining.
//
// Input fields: lead-byte ranges, line-end table, line-start table, the
// text, a second text (for comparison, joining and table searches).
#include <string.h>

#include <string>
#include <vector>

#include "fuzz_util.h"
#include "vu_codepage.h"

namespace {

// A string in a block of its own exact size, so a read past its zero shows.
struct Exact {
    std::vector<char> b;
    explicit Exact(const std::string& s) : b(s.c_str(), s.c_str() + strlen(s.c_str()) + 1) {}
    char* p() { return b.data(); }
    int32_t len() const { return (int32_t)b.size() - 1; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFields in(data, size);
    std::string ranges = in.Next(), lineEnd = in.Next(), lineStart = in.Next();
    Exact s(in.Next()), t(in.Next());
    if (ranges.size() > 9) ranges.resize(9);  // the 10-byte buffer of string 128
    VuSetDbcsTables(ranges.c_str(), lineEnd.c_str(), lineStart.c_str());

    int32_t n = s.len();
    for (int32_t p = 0; p <= n; p++) {
        int32_t kind = VuQueryByteKind(s.p(), p);
        FUZZ_CHECK(kind >= VU_BYTE_END && kind <= VU_BYTE_TRAIL);
        FUZZ_CHECK((kind == VU_BYTE_END) == (p == n));
        char* prev = VuPrevChar(nullptr, 0, 0, s.p(), s.p() + p);
        FUZZ_CHECK(prev && prev >= s.p() && prev <= s.p() + p);
        // Line breaking walks back and forth from a position: some
        // positions of a long text are enough.
        if (p % (n / 16 + 1) != 0 && p != n) continue;
        int32_t brk = VuFindLineBreak(s.p(), p);
        FUZZ_CHECK(brk >= 0 && brk <= p);
        VuCanBreakLine(s.p(), p);
        int32_t start = -1, end = -1, next = -1;
        VuWordBreakProc(0, s.p(), n, p, &start, &end, &next);
        FUZZ_CHECK(start >= 0 && start <= p && end >= 0 && end <= n && next == end);
    }
    // Stepping forward from the start reaches the zero without passing it.
    const char* q = s.p();
    for (int32_t guard = 0; *q && guard <= n; guard++) {
        const char* r = VuNextChar(nullptr, 0, 0, q);
        FUZZ_CHECK(r > q && r <= s.p() + n);
        q = r;
    }
    FUZZ_CHECK(q == s.p() + n);

    for (int32_t cap : {1, 2, 3, 7, n, n + 1, n + 2}) {
        if (cap <= 0) continue;
        std::vector<char> dst(cap + 4, '\x55');
        int32_t c = VuCopyWholeChars(0, s.p(), -1, dst.data(), cap);
        FUZZ_CHECK(c >= 0 && c < cap && dst[c] == 0);
        c = VuCopyWholeChars(0, s.p(), n, dst.data(), cap);
        FUZZ_CHECK(c >= 0 && c <= cap && c <= n);
        for (int32_t k = cap; k < cap + 4; k++) FUZZ_CHECK(dst[k] == '\x55');
    }

    char* last = VuFindLastByte(s.p(), '\\');
    FUZZ_CHECK(!last || (last >= s.p() && last < s.p() + n && *last == '\\'));
    uint32_t ch = t.len() >= 2 ? (uint8_t)t.p()[0] * 256u + (uint8_t)t.p()[1]
                               : (t.len() ? (uint8_t)t.p()[0] : 0u);
    VuFindDbcsChar(s.p(), ch);
    VuCompareStrings(nullptr, 0, 0, s.p(), t.p());

    std::vector<char> dir(n + 2), name(n + 1);
    VuSplitPath(s.p(), dir.data(), name.data());
    FUZZ_CHECK(strlen(dir.data()) <= (size_t)n && strlen(name.data()) <= (size_t)n);
    std::vector<char> joined(s.len() + t.len() + 2);
    VuJoinPath(joined.data(), s.p(), t.p());

    std::string upper(s.p());
    VuUpperString(nullptr, 0, 0, s.p());
    FUZZ_CHECK(strlen(s.p()) == upper.size());
    VuUpperChar(nullptr, 0, 0, ch);
    VuSetDbcsTables(nullptr, nullptr, nullptr);
    return 0;
}
