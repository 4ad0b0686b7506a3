// Code pages and double-byte text.
#include "vu_codepage.h"

#include <string.h>

#include "vu_heap.h"
#include "vu_profile.h"
#include "vu_resource.h"

// Works on byte strings that mix one-byte and two-byte characters: stepping, comparing,
// upper-casing, line breaking, bounded copying and path handling. VuSetDbcsTables fills the three
// shared tables, and until it has run every byte counts as a character of its own. Forward walks
// must start on a character boundary and consult the lead-byte table at each step, while backward
// moves rely on VuQueryByteKind. Line breaking is layered: VuCanBreakLine judges one position,
// VuFindLineBreak searches back with it, and VuWordBreakProc uses that search for both ends of a
// word.
uint8_t g_vuLeadByteTable[256];
char g_vuLineEndTable[256];
char g_vuLineStartTable[256];

namespace {

// The cast matters where char is signed: bytes from 80h up would otherwise give negative table
// indexes and spoil the shifts that build two-byte codes.
inline uint8_t At(const char* s, int32_t i) { return (uint8_t)s[i]; }

int IsWhite(uint32_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// One step back from r, as the line-break rules walk.
int32_t StepBack(const char* s, int32_t r) {
    int32_t k = VuQueryByteKind(s, r - 1);
    return (k == VU_BYTE_LEAD || k == VU_BYTE_TRAIL) && r >= 2 ? r - 2 : r - 1;
}

int32_t StepForward(const char* s, int32_t r) {
    // Unlike VuNextChar this does not stop at the terminating zero, so the caller has to bound the
    // walk.
    return VuIsLeadByte(At(s, r)) && At(s, r + 1) != 0 ? r + 2 : r + 1;
}

}  // namespace

int32_t VuQueryCodePage(AnchorBlock*) {
    return VuQueryProfileInt(VU_USER_PROFILE, "VU_ControlPanel", "CodePage", 850);
}

uint32_t VuCompareStrings(AnchorBlock*, uint32_t, uint32_t, const char* s1, const char* s2) {
    if (!s1 || !s2) return 0;
    const uint8_t* a = (const uint8_t*)s1;
    const uint8_t* b = (const uint8_t*)s2;
    while (*a && *a == *b) a++, b++;
    // The loop stops at the first difference or at a shared end, so equal bytes here mean equal
    // strings. Bytes compare unsigned: 81h sorts after 7Fh.
    if (*a == *b) return 1;
    return *a < *b ? 2 : 3;
}

char* VuPrevChar(AnchorBlock*, uint32_t, uint32_t, const char* start, const char* pos) {
    if (!start || !pos || pos < start) return nullptr;
    if (pos == start) return (char*)start;
    int32_t p = (int32_t)(pos - start);
    // The kind depends on the bytes before it, so start must lie on a character boundary. In "a"
    // 82 A0 with pos at offset 3, byte 2 is a trail byte and the result is offset 1.
    int32_t k = VuQueryByteKind(start, p - 1);
    if ((k == VU_BYTE_TRAIL || k == VU_BYTE_LEAD) && p >= 2) return (char*)pos - 2;
    return (char*)pos - 1;
}

char* VuNextChar(AnchorBlock*, uint32_t, uint32_t, const char* pos) {
    if (!pos) return nullptr;
    if (*pos == 0) return (char*)pos;
    // A lead byte in front of the terminating zero is a broken character:
    // never step over the zero.
    if (VuIsLeadByte((uint8_t)pos[0]) && pos[1] != 0) return (char*)pos + 2;
    return (char*)pos + 1;
}

uint32_t VuUpperChar(AnchorBlock*, uint32_t, uint32_t, uint32_t ch) {
    return ch >= 'a' && ch <= 'z' ? ch - 32 : ch;
}

// The second byte of a double-byte character may lie in a-z; it is left
// alone, or the character would turn into another one.
uint32_t VuUpperString(AnchorBlock*, uint32_t, uint32_t, char* s) {
    if (!s) return 0;
    uint32_t n = 0;
    while (s[n]) {
        if (VuIsLeadByte((uint8_t)s[n]) && s[n + 1]) {
            n += 2;
            continue;
        }
        if (s[n] >= 'a' && s[n] <= 'z') s[n] = (char)(s[n] - 32);
        n++;
    }
    // Counts bytes, not characters.
    return n;
}

void VuSetDbcsTables(const char* ranges, const char* lineEnd, const char* lineStart) {
    memset(g_vuLeadByteTable, 0, sizeof g_vuLeadByteTable);
    memset(g_vuLineEndTable, 0, sizeof g_vuLineEndTable);
    memset(g_vuLineStartTable, 0, sizeof g_vuLineStartTable);
    // Copying at most 255 bytes keeps the last zero from the memset, which VuFindDbcsChar needs to
    // end its walk.
    if (lineEnd) strncpy(g_vuLineEndTable, lineEnd, sizeof g_vuLineEndTable - 1);
    if (lineStart) strncpy(g_vuLineStartTable, lineStart, sizeof g_vuLineStartTable - 1);
    if (!ranges) return;
    // Each pair is an inclusive range: 81 9F E0 FC marks 81h-9Fh and E0h-FCh. The counter is wider
    // than a byte so that a range ending in FFh still terminates.
    for (const uint8_t* r = (const uint8_t*)ranges; r[0] && r[1]; r += 2)
        for (uint32_t b = r[0]; b <= r[1]; b++) g_vuLeadByteTable[b] = 1;
}

int32_t VuQueryByteKind(const char* s, int32_t pos) {
    if (!s || pos < 0) return VU_BYTE_SINGLE;
    uint8_t b = At(s, pos);
    if (b == 0) return VU_BYTE_END;
    // The run of lead-valued bytes that ends just before pos starts on a
    // character boundary, so its parity tells whether pos is a second byte.
    int32_t run = 0;
    // In 88 9F 88 A0, where 9Fh also has a lead value, position 2 has a run of 2 and starts a
    // character; position 3 has a run of 3 and is a trail byte.
    for (int32_t i = pos - 1; i >= 0 && VuIsLeadByte(At(s, i)); i--) run++;
    if (run & 1) return VU_BYTE_TRAIL;
    return VuIsLeadByte(b) ? VU_BYTE_LEAD : VU_BYTE_SINGLE;
}

int32_t VuCanBreakLine(const char* s, int32_t p) {
    if (!s || p <= 0) return 1;
    uint32_t cur = At(s, p);
    // Packs both bytes as VuFindDbcsChar does, so 81 42 becomes 8142h and can be looked up
    // directly.
    if (cur && VuIsLeadByte((uint8_t)cur) && At(s, p + 1)) cur = cur << 8 | At(s, p + 1);
    int32_t k = VuQueryByteKind(s, p - 1);
    uint32_t prev;
    if ((k == VU_BYTE_LEAD || k == VU_BYTE_TRAIL) && p >= 2)
        prev = (uint32_t)At(s, p - 2) << 8 | At(s, p - 1);
    else
        prev = At(s, p - 1);
    // Each table applies only when the character on the other side of the break is double-byte. At
    // the terminating zero cur is 0, and none of the three rules forbids a break.
    if (prev >= 256 && cur && VuFindDbcsChar(g_vuLineStartTable, cur)) return 0;
    if (cur >= 256 && VuFindDbcsChar(g_vuLineEndTable, prev)) return 0;
    if (cur >= 0x21 && cur <= 0xFF && prev < 256 && !IsWhite(cur) && !IsWhite(prev)) return 0;
    return 1;
}

int32_t VuFindLineBreak(const char* s, int32_t pos) {
    if (!s) return pos;
    for (int32_t r = pos; r > 0; r = StepBack(s, r))
        if (VuCanBreakLine(s, r)) return r;
    // With no break found, pos itself comes back, the same value as for a break exactly at pos:
    // "abcdef" at 4 gives 4.
    return pos;
}

int32_t VuWordBreakProc(uint32_t, const char* text, int32_t length, int32_t pos, int32_t* start,
                        int32_t* end, int32_t* next) {
    if (!text) {  // nothing to break: an empty word at the start
        if (start) *start = 0;
        if (end) *end = 0;
        if (next) *next = 0;
        return 0;
    }
    int32_t st = pos;
    for (int32_t r = pos;; r = StepBack(text, r)) {
        if (VuFindLineBreak(text, r) == r) {
            st = r;
            break;
        }
        if (r <= 0) break;
    }
    int32_t en = length;
    // In "one two three" with pos 5, the start is 4 and the steps 6 and 7 end the word at 7.
    // Without a hit before length, the end stays at length.
    if (pos < length) {
        for (int32_t r = StepForward(text, pos); r < length; r = StepForward(text, r))
            if (VuFindLineBreak(text, r) == r) {
                en = r;
                break;
            }
    }
    if (start) *start = st;
    if (end) *end = en;
    if (next) *next = en;
    return 1;
}

int32_t VuCopyWholeChars(uint32_t, const char* src, int32_t srcLength, char* dst, int32_t size) {
    if (!src || !dst || size <= 0) return 0;
    int32_t n = 0;
    // A length of -1 means zero-terminated text, and one byte of size is kept for the zero. With
    // size 5, "a" plus two double-byte characters stops at 3 bytes, since 5 would exceed 4.
    if (srcLength == -1) {
        while (src[n]) {
            int32_t w = VuIsLeadByte((uint8_t)src[n]) && src[n + 1] ? 2 : 1;
            if (n + w > size - 1) break;
            n += w;
        }
        memcpy(dst, src, (size_t)n);
        dst[n] = 0;
        return n;
    }
    // Counted text gets no terminating zero, so the caller must use the returned byte count.
    // Negative lengths other than -1 copy nothing.
    if (srcLength < size) {
        if (srcLength > 0) memcpy(dst, src, (size_t)srcLength);
        return srcLength < 0 ? 0 : srcLength;
    }
    while (n < srcLength) {
        int32_t w = VuIsLeadByte((uint8_t)src[n]) && n + 1 < srcLength ? 2 : 1;
        if (n + w > size) break;
        n += w;
    }
    memcpy(dst, src, (size_t)n);
    return n;
}

char* VuFindLastByte(const char* s, uint8_t byte) {
    if (!s) return nullptr;
    const char* last = nullptr;
    for (const char* p = s; *p;) {
        // Only the first byte of a character is tested, so the 5Ch in 95 5C does not pass for a
        // "\".
        if ((uint8_t)*p == byte) last = p;
        p = VuIsLeadByte((uint8_t)*p) && p[1] ? p + 2 : p + 1;
    }
    return (char*)last;
}

char* VuFindDbcsChar(const char* table, uint32_t ch) {
    if (!table) return nullptr;
    for (const char* p = table; *p;) {
        uint32_t c = (uint8_t)*p;
        int w = 1;
        if (VuIsLeadByte((uint8_t)c) && p[1]) {
            c = c << 8 | (uint8_t)p[1];
            w = 2;
        }
        if (c == ch) return (char*)p;
        p += w;
    }
    return nullptr;
}

void VuSplitPath(const char* path, char* dir, char* name) {
    if (!path) {
        if (dir) *dir = 0;
        if (name) *name = 0;
        return;
    }
    const char* sep = VuFindLastByte(path, '\\');
    // A colon counts only when there is no backslash, and it is dropped like any separator:
    // "A:FILE" gives "A" and "FILE".
    if (!sep) sep = VuFindLastByte(path, ':');
    size_t dlen = 0;
    const char* tail = path;
    if (sep) {
        dlen = (size_t)(sep - path);
        if (*sep == '\\' && dlen >= 2 && sep[-1] == ':') dlen++;  // a root keeps its "\"
        tail = sep + 1;
    }
    // Either output may be the path's own buffer: the name is copied aside
    // first and the directory written before the name.
    size_t nlen = strlen(tail);
    char small[264];
    char* copy = nlen < sizeof small ? small : (char*)VuAlloc((uint32_t)nlen + 1);
    if (name && !copy) {
        *name = 0;
        name = nullptr;
    }
    if (copy) memcpy(copy, tail, nlen + 1);
    if (dir) {
        // dir may be path itself, so the regions can overlap.
        memmove(dir, path, dlen);
        dir[dlen] = 0;
    }
    if (name) memcpy(name, copy, nlen + 1);
    if (copy && copy != small) VuFree(copy);
}

void VuJoinPath(char* dest, const char* dir, const char* name) {
    if (!dest) return;
    size_t dlen = dir ? strlen(dir) : 0;
    if (dir && dest != dir) memmove(dest, dir, dlen + 1);
    if (!dir) dest[0] = 0;
    const char* last = VuFindLastByte(dest, '\\');
    // Searching by character matters here: a directory ending in 95 5C still gets its separator.
    // An empty or null dir yields "\" before the name.
    if (!(last && last == dest + dlen - 1 && dlen > 0)) {
        dest[dlen++] = '\\';
        dest[dlen] = 0;
    }
    if (name) strcpy(dest + dlen, name);
}
