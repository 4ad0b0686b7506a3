// Response records, heap-string slots and the resolution of links into
// absolute URLs.
#include "br_url.h"

#include <string.h>

#include "vu_codepage.h"
#include "vu_heap.h"

#ifdef NIMBRO_REDUCED_BUILD
constexpr bool kReducedBuild = true;
#else
constexpr bool kReducedBuild = false;
#endif

// The scheme table's prefixes in its order; the document engine's table
// pairs each with its handler. The reduced build knows no scripts and no
// remote desktop.
const char* const g_UrlSchemePrefixes[] = {
    "http:",
    "#",
    "file:",
    "mailto:",
    "mail:",
    "about:",
    "gopher:",
    "news:",
    "ftp:",
    kReducedBuild ? "" : "javascript:",
    kReducedBuild ? "" : "qrra:",
    "",
};

namespace {

char* CopyText(const char* text, size_t n) {
    char* copy = (char*)VuAlloc((uint32_t)n + 1);
    if (!copy) return nullptr;
    memcpy(copy, text, n);
    copy[n] = 0;
    return copy;
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? (char)(c + 32) : c; }

// Only A to Z are folded, whatever the code page. A text shorter than the prefix fails at its own
// terminator, so nothing behind it is read.
bool StartsWithNoCase(const char* text, const char* prefix) {
    for (; *prefix; ++prefix, ++text)
        if (Lower(*text) != Lower(*prefix)) return false;
    return true;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The second byte of a double-byte character is never taken for '\' or '/'.
bool DoubleByteText() { return VuQueryCodePage(nullptr) == 932; }

// The next byte that starts a character.
char* NextChar(char* p, bool dbcs) {
    // A lead byte standing last before the terminator counts as one byte; a step of two would jump
    // over the terminator and the callers' loops would run on past the text.
    return dbcs && VuIsLeadByte((uint8_t)*p) && p[1] ? p + 2 : p + 1;
}

// Resolves a link without a scheme of its own against the base.
char* ResolveRelative(const char* base, const char* link) {
    size_t baseLength = strcspn(base, "#");
    baseLength = strcspn(base, "?") < baseLength ? strcspn(base, "?") : baseLength;
    const size_t linkLength = strlen(link);
    // Base, a possible '/', the link, the terminator.
    char* out = (char*)VuAlloc((uint32_t)(baseLength + linkLength + 2));
    if (!out) return nullptr;
    memcpy(out, base, baseLength);
    out[baseLength] = 0;
    if (BrIsBareHostUrl(out)) strcat(out, "/");
    // Under code page 932 the second byte of a double-byte character is no
    // separator.
    const bool dbcs = DoubleByteText();
    char* cut;
    if (link[0] == '/' || link[0] == '\\') {
        char* host = strstr(out, "//");
        if (!host) {
            VuFree(out);
            return nullptr;
        }
        char *slash = nullptr, *back = nullptr;
        for (char* p = host + 2; *p; p = NextChar(p, dbcs)) {
            if (*p == '/' && !slash) slash = p;
            if (*p == '\\') back = p;
        }
        cut = back && (!slash || back < slash) ? back : slash;
        if (!cut) {
            VuFree(out);
            return nullptr;
        }
    } else {
        // The link replaces everything behind the last separator. A ':' counts too, so "about:"
        // with "x" gives "about:x"; a base without a separator is replaced whole.
        cut = out;
        for (char* p = out; *p; p = NextChar(p, dbcs))
            if (*p == '/' || *p == '\\' || *p == ':') cut = p + 1;
    }
    memcpy(cut, link, linkLength + 1);
    BrNormalizeUrl(out);
    return out;
}

struct Segment {
    char* start;
    size_t length;  // 0: dropped
};

bool IsDot(const Segment& s) { return s.length == 1 && s.start[0] == '.'; }
bool IsDotDot(const Segment& s) { return s.length == 2 && s.start[0] == '.' && s.start[1] == '.'; }

}  // namespace

int BrFindSchemePrefix(const char* url) {
    if (!url) return -1;
    for (int i = 0; g_UrlSchemePrefixes[i][0]; ++i)
        if (StartsWithNoCase(url, g_UrlSchemePrefixes[i])) return i;
    return -1;
}

bool BrIsBareHostUrl(const char* url) {
    int slashes = 0;
    for (; url && *url; ++url) slashes += *url == '/';
    return slashes == 2;
}

// Works in place, and the result is never longer than the input. Backslashes are turned first,
// then the path is split into segments, each ".." is paired with an earlier segment, and what is
// left is written back.
void BrNormalizeUrl(char* url) {
    if (!url || !*url) return;
    const bool dbcs = DoubleByteText();
    for (char* p = url; *p; ++p) {
        if (dbcs && VuIsLeadByte((uint8_t)*p) && p[1]) {
            ++p;
            continue;
        }
        if (*p == '\\') *p = '/';
    }
    const size_t length = strlen(url);
    // The query is kept aside; the path ends where it begins.
    char* query = strchr(url, '?');
    const size_t queryLength = query ? strlen(query) : 0;
    const size_t pathEnd = length - queryLength;
    char* work = (char*)VuAlloc((uint32_t)(length + 1));
    // A segment takes at least one character and is parted from the next by a slash, so this is
    // enough: "a/b/c" has 5 characters, 3 segments and room for 4.
    Segment* segments = (Segment*)VuAlloc((uint32_t)((pathEnd / 2 + 2) * sizeof(Segment)));
    if (!work || !segments) {
        VuFree(work);
        VuFree(segments);
        return;
    }
    memcpy(work, url, length + 1);
    work[pathEnd] = 0;
    const bool endedWithSlash = pathEnd && work[pathEnd - 1] == '/';

    size_t pathStart = 0;
    // In an absolute path ".." may remove the last real segment; in a relative one that segment
    // stays, so "a/.." is kept while "/a/.." becomes "/".
    bool absolute = false;
    if (char* scheme = strstr(work, "://")) {
        absolute = true;
        pathStart = (size_t)(scheme + 3 - work);
        if (StartsWithNoCase(work, "http:")) {
            char* slash = strchr(work + pathStart, '/');
            pathStart = slash ? (size_t)(slash + 1 - work) : pathEnd;
        }
    } else if (char* colon = strstr(work, ":/")) {
        absolute = true;
        pathStart = (size_t)(colon + 2 - work);
    }
    if (pathStart == 0 && work[0] == '/') absolute = true;
    while (work[pathStart] == '/') ++pathStart;

    // Segments; empty ones disappear.
    size_t count = 0, real = 0;
    for (char* p = work + pathStart; *p;) {
        char* end = strchr(p, '/');
        if (!end) end = p + strlen(p);
        if (end > p) {
            Segment s = {p, (size_t)(end - p)};
            if (!IsDot(s) && !IsDotDot(s))
                ++real;
            else if (IsDotDot(s) && count >= 1 && real == 0)
                absolute = true;
            segments[count++] = s;
        }
        p = *end ? end + 1 : end;
    }
    // Going backwards, the last ".." takes the nearest real segment and the one before it the
    // next: in "a/b/c/../.." first c goes, then b, and "a" is left.
    for (size_t i = count; i-- > 0;) {
        Segment& s = segments[i];
        if (IsDot(s)) {
            s.length = 0;
        } else if (IsDotDot(s)) {
            size_t j = i;
            // When no real segment is found, j wraps around to the largest size_t, so the test j <
            // i below fails and nothing is removed.
            while (j-- > 0) {
                const Segment& e = segments[j];
                if (e.length && !IsDot(e) && !IsDotDot(e)) break;
            }
            if (j < i && (absolute || real > 1)) {
                segments[j].length = 0;
                s.length = 0;
                --real;
            }
        }
    }
    // The prefix stays where it is in the URL; segments follow it.
    size_t n = pathStart;
    bool joined = false;
    for (size_t i = 0; i < count; ++i) {
        const Segment& s = segments[i];
        // A ".." that found no partner is written only behind a segment already written; at the
        // front it vanishes.
        if (!s.length || (!joined && (IsDot(s) || IsDotDot(s)))) continue;
        if (joined) url[n++] = '/';
        memcpy(url + n, s.start, s.length);
        n += s.length;
        joined = true;
    }
    if (endedWithSlash && (n == 0 || url[n - 1] != '/')) url[n++] = '/';
    // n never exceeds pathEnd, so the rewritten path has not run over the query, which still
    // stands at its old place and only moves down.
    if (query) memmove(url + n, url + pathEnd, queryLength);
    url[n + queryLength] = 0;
    VuFree(segments);
    VuFree(work);
}

// Returns a heap string the caller frees, or null for an empty link, a link with a leading slash
// whose base has no host, or lack of memory. A link that is already complete comes back trimmed
// but not normalised.
char* BrResolveUrl(const char* base, const char* link) {
    if (!link || !*link) return nullptr;
    while (IsBlank(*link)) ++link;
    size_t n = strlen(link);
    while (n && IsBlank(link[n - 1])) --n;
    char* own = CopyText(link, n);
    if (!own) return nullptr;
    if (own[0] == '#' || !base || !*base) return own;
    const int row = BrFindSchemePrefix(own);
    const char* relative = own;
    if (row >= 0) {
        const char* prefix = g_UrlSchemePrefixes[row];
        // Only "http:" and "file:" may lead a relative link: "http:c.html" goes on as "c.html". A
        // link with another known scheme is complete in itself.
        if (strcmp(prefix, "http:") && strcmp(prefix, "file:")) return own;
        const char* rest = own + strlen(prefix);
        if (rest[0] == '/' && rest[1] == '/') return own;
        relative = rest;
    } else if (own[0] == '/' && own[1] == '/') {
        char* http = (char*)VuAlloc((uint32_t)(n + 6));
        if (http) {
            memcpy(http, "http:", 5);
            memcpy(http + 5, own, n + 1);
        }
        VuFree(own);
        return http;
    }
    char* out = ResolveRelative(base, relative);
    // relative may point into own, so own must live until the resolution is done.
    VuFree(own);
    return out;
}

char* BrReplaceString(char** slot, const char* text) {
    if (text == *slot) return *slot;
    // The copy is made first: the text may lie inside the old string.
    char* copy = text ? CopyText(text, strlen(text)) : nullptr;
    // A failed copy ends like a null text: the old string is gone and the slot is null.
    VuFree(*slot);
    *slot = copy;
    return copy;
}

ResponseRec* BrNewResponse(const char* url) {
    if (!url) url = "";
    const size_t n = strlen(url);
    // The fields before the URL take 21 bytes and its terminator one; the last of the 23 is spare
    // and stays zero.
    ResponseRec* r = (ResponseRec*)VuAlloc((uint32_t)(n + 23));
    if (!r) return nullptr;
    memset(r, 0, n + 23);
    memcpy(r->url, url, n + 1);
    return r;
}

ResponseRec* BrMakePageBuffer(char* text, const char* url) {
    ResponseRec* r = text ? BrNewResponse(url) : nullptr;
    if (!r) {
        // The text is taken over in both cases: on failure it is freed here, so the caller must
        // not use it again.
        VuFree(text);
        return nullptr;
    }
    r->size = (int32_t)strlen(text);
    r->data = r->body = text;
    return r;
}

void BrFreePageBuffer(ResponseRec* response) {
    if (!response) return;
    VuFree(response->data);
    VuFree(response);
}

void BrFreeChunks(ReceiveChunk* chunks) {
    while (chunks) {
        ReceiveChunk* next = chunks->next;
        VuFree(chunks);
        chunks = next;
    }
}

ResponseRec* BrJoinChunks(int32_t total, ReceiveChunk* chunks, const char* url) {
    ResponseRec* r = total >= 0 && chunks ? BrNewResponse(url) : nullptr;
    char* data = r ? (char*)VuAlloc((uint32_t)total + 1) : nullptr;
    if (!data) {
        VuFree(r);
        BrFreeChunks(chunks);
        return nullptr;
    }
    r->kind = chunks->kind;
    // Never more than the chunks hold, nor more than the total announced.
    int32_t n = 0;
    for (ReceiveChunk* c = chunks; c && n < total; c = c->next) {
        int32_t used = c->used < 0                    ? 0
                       : c->used > RECEIVE_CHUNK_DATA ? RECEIVE_CHUNK_DATA
                                                      : c->used;
        // With a total of 2 a chunk of 3 bytes gives 2; with a total of 100 it gives 3, and the
        // size becomes 3.
        if (used > total - n) used = total - n;
        memcpy(data + n, c->data, (size_t)used);
        n += used;
    }
    data[n] = 0;
    r->size = n;
    r->data = r->body = data;
    BrFreeChunks(chunks);
    return r;
}
